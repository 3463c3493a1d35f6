/*
 * Shows a folder tree as a flat list whose indents and arrows are painted by a delegate. Reload
 * reads the top entries and Load the sub-folders on worker threads; the answers return to the UI
 * thread, go into FState, and RebuildRows turns that into FRows and the model's rows. Left clicks
 * reach RowClick through the event filter and either open or close a node or hand its path to
 * OnPick. Rows point at nodes of FState, so the rows must be rebuilt after FState changes. FGen
 * ties each answer to the Reload it belongs to, and FAlive drops answers that come after the tree
 * is gone.
 */
#include "documents/page/tree/FolderTree.h"


#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/LookServices.h"
#include "documents/page/DocsPageWidgets.h"
#include "look/IconGlyphs.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/Pointer.h"
#include "look/Zoom.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <typeinfo>

namespace pelidor {

using docs::kSection;

namespace {

const QString kTreeHint = QStringLiteral(
    "Every folder on this computer, like the side panel of the file manager. Click a folder to see its files in the middle "
    "(read straight from the disk; the file type buttons and words typed after the path filter them). Click the "
    "small arrow or double-click to open or close a folder. Right-click for the folder menu.");

// The row height in units before zoom, growing with the tree's font. At a font ratio of 1 and a
// zoom of 1.5 a row is 26 * 1.5 = 39 pixels high.
double RowUnits()
{
    return 26 * UiFontRatio(upTree);
}

}  // namespace

bool ShowShellMenu(const QString&, const QStringList&, int& picked)
{
    picked = -1;
    return false;
}

// ---- the rows as model data -------------------------------------------------------------------

class TFolderTreeModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void SetRows(const QList<TTreeRow>& rows)
    {
        // A full reset makes the view lay out its rows again and also clears its selection, so
        // callers highlight the kept key again afterwards.
        beginResetModel();
        FRows = rows;
        endResetModel();
    }
    // The model is flat: a valid parent has no children, and the depth is seen only in the
    // painting.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(FRows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= FRows.size())
            return {};
        const TFolderNode* node = FRows[index.row()].Node;
        switch (role) {
        case Qt::DisplayRole: return node->Name;
        case Qt::ToolTipRole:
            return node->Group ? node->Name + QStringLiteral(": click to open or close") : node->Path;
        default: return {};
        }
    }
    // The index is not checked here; the caller must have compared it with rowCount first.
    const TTreeRow& Row(int r) const { return FRows[r]; }

private:
    QList<TTreeRow> FRows;
};

class TFolderTreeDelegate final : public QStyledItemDelegate {
public:
    TFolderTreeDelegate(TFolderTreeModel* model, QObject* parent) : QStyledItemDelegate(parent), FModel(model) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The height does not depend on the row, which is what lets the list use uniform item
        // sizes.
        return {option.rect.width(), int(std::lround(RowUnits() * ContentZoomScale()))};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.isValid() || index.row() >= FModel->rowCount({}))
            return;
        const TTreeRow& row = FModel->Row(index.row());
        const TFolderNode& node = *row.Node;
        p->save();
        p->setRenderHint(QPainter::TextAntialiasing);
        if (option.state & QStyle::State_Selected) {
            p->fillRect(option.rect, ToQColor(ThemeAccentTintColor()));
        } else if (option.state & QStyle::State_MouseOver) {
            QColor hover = ToQColor(ThemeAccentTintColor());
            hover.setAlpha(hover.alpha() / 2);
            p->fillRect(option.rect, hover);
        }
        const double zoom = ContentZoomScale();
        // The move comes before the scaling, so the row's position stays in pixels. The other way
        // round, it would be multiplied by the zoom too. From here on everything is measured in
        // units, which is why height and width are divided by the zoom.
        p->translate(option.rect.topLeft());
        p->scale(zoom, zoom);
        const double height = option.rect.height() / zoom;
        const double width = option.rect.width() / zoom;
        const double ratio = UiFontRatio(upTree);
        // At depth 2 the arrow's box starts at 2 * 14 + 2 = 30 and is 16 wide, the icon's starts
        // at 46 and is 20 wide, and the name starts at 70. The click rules get their x in these
        // same units, so a change to these widths has to be matched there.
        double x = node.Depth * 14 + 2;
        QFont font = option.font;
        // Qt does not accept a pixel size of 0 or less, so a very small ratio still gives 1.
        font.setPixelSize(std::max(1, int(std::lround(11 * ratio))));
        font.setBold(false);
        p->setFont(font);
        p->setPen(ToQColor(ThemeMutedTextColor()));
        p->drawText(QRectF(x, 0, 16, height), Qt::AlignCenter, row.Arrow);
        x += 16;
        // Without an icon font, or without a glyph, no space is kept for the icon and the name
        // moves 20 units to the left.
        const QString glyph = IconFontName().isEmpty() ? QString() : IconFontText(node.Glyph);
        if (!glyph.isEmpty()) {
            QFont icon(IconFontName());
            icon.setPixelSize(std::max(1, int(std::lround(14 * ratio))));
            p->setFont(icon);
            p->setPen(ToQColor(node.Glyph == kGlyphFolder ? ThemeWarnColor() : ThemeAccentColor()));
            p->drawText(QRectF(x, 0, 20, height), Qt::AlignCenter, glyph);
            x += 20;
        }
        x += 4;
        QFont name = option.font;
        const QString family = UiFontFamily(upTree);
        if (!family.isEmpty())
            name.setFamily(family);
        name.setPixelSize(std::max(1, int(std::lround(12 * ratio))));
        name.setBold(node.Group);
        p->setFont(name);
        p->setPen(ToQColor(ThemeTextColor()));
        // In a column narrower than the indent the rest would be negative, so the width stops at
        // 0. Longer names are cut with an ellipsis at the right.
        const QRectF nameRect(x, 0, std::max(0.0, width - x - 2), height);
        p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(name).elidedText(node.Name, Qt::ElideRight, int(nameRect.width())));
        p->restore();
    }

private:
    TFolderTreeModel* FModel;
};

// ---- the tree ---------------------------------------------------------------------------------

TFolderTree::TReader& TFolderTree::Reader()
{
    // Both functions start out empty, which makes Reload and Load read the real folders. The
    // object is shared by all trees of the program.
    static TReader reader;
    return reader;
}

// The open keys are known before any folder has been read, so the first Reload can open the same
// folders again as their entries arrive.
TFolderTree::TFolderTree(QWidget* parent)
    : QWidget(parent), FAlive(NewAlive()), FState(ReadOpenKeys(ReadComputerValue(kSection, QStringLiteral("TreeOpen"))))
{
    setObjectName(QStringLiteral("FolderTree"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* head = new QWidget(this);
    head->setFixedHeight(28);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 2);
    headRow->setSpacing(0);
    FTitle = docs::MakeLabel(head, QStringLiteral("Folders"), 15, ThemeTextColor(), true);
    // A label that lets mouse events through would get no tooltip, so this is turned off for the
    // hint.
    FTitle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FTitle->setToolTip(kTreeHint);
    TrackUiText(FTitle, upPanelTitle, 15, true);
    FReloadBtn = docs::MakeButton(head, QStringLiteral("\u21BB"),
                                  QStringLiteral("Read the tree again: a disk plugged in, a new cloud folder, a new Quick "
                                                 "access folder. (Closing and opening a folder reads its sub-folders "
                                                 "again.)"),
                                  0, 28);
    FHideBtn = docs::MakeButton(head, QStringLiteral("\u00AB"),
                                QStringLiteral("Hide the folder tree (the thin bar on the left shows it again)"), 0, 28);
    for (QPushButton* button : {FReloadBtn, FHideBtn})
        button->setProperty("tagText", QStringLiteral("no-icon"));
    connect(FReloadBtn, &QPushButton::clicked, this, [this] { Reload(); });
    connect(FHideBtn, &QPushButton::clicked, this, [this] {
        // OnHide is looked at when the button is clicked, so the owner can set it after the tree
        // is made.
        if (OnHide)
            OnHide();
    });
    headRow->addWidget(FTitle, 1);
    headRow->addWidget(FReloadBtn);
    headRow->addSpacing(4);
    headRow->addWidget(FHideBtn);
    column->addWidget(head);

    FModel = new TFolderTreeModel(this);
    FList = new QListView(this);
    FList->setObjectName(QStringLiteral("FolderTreeList"));
    FList->setModel(FModel);
    FList->setItemDelegate(new TFolderTreeDelegate(FModel, FList));
    // Clicks in the tree leave the keyboard focus where it was, for example in a search box.
    FList->setFocusPolicy(Qt::NoFocus);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setMouseTracking(true);
    FList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FList->setFrameShape(QFrame::NoFrame);
    // The list may measure one row and use that height for all of them.
    FList->setUniformItemSizes(true);
    FList->setToolTip(kTreeHint);
    // Mouse events over the rows go to the list's viewport, not to the list itself, so the filter
    // has to sit there.
    FList->viewport()->installEventFilter(this);
    column->addWidget(FList, 1);
    // The rows are measured again when the zoom or the tree's font changes.
    const auto remeasure = [this] {
        // The rows are the same, but the reset makes the list ask for their height again. It also
        // loses the highlight, which the next line restores.
        FModel->SetRows(FRows);
        SelectPath(FSelKey);
    };
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, remeasure);
    connect(&UiFontsBroadcaster(), &TUiFontsBroadcaster::UiFontsChangedMessage, this, remeasure);
}

TFolderTree::~TFolderTree()
{
    // The worker lambdas capture this but use it only in the answers given to DeliverToUi. Killing
    // the token here keeps those answers from running on a destroyed tree.
    FAlive->Kill();
}

void TFolderTree::Reload()
{
    // Raising the generation makes every answer still under way stale. If Reload runs twice, as 4
    // and then 5, the answer for 4 finds FGen at 5 and is dropped, whichever arrives first.
    const int gen = ++FGen;
    if (!FState.HasTops())
        FList->setToolTip(kTreeHint);
    const IAlivePtr alive = FAlive;
    // The reader is copied on the UI thread, so the worker does not touch the shared object.
    const auto tops = Reader().Tops;
    RunOnThread(QStringLiteral("Folder tree"), [this, alive, gen, tops] {
        QList<TTreeEntry> entries;
        if (tops) {
            entries = tops();
        } else {
            TTreeTopSources sources;
            // If the sources can't be read they stay empty and the failure is logged; the tree is
            // still built from what BuildTopEntries makes of empty sources.
            try {
                sources = TreeTopSources();
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("Folder tree: Quick access could not be read: ") + QString::fromUtf8(e.what()));
            }
            entries = BuildTopEntries(sources);
        }
        DeliverToUi(alive, [this, gen, entries] {
            if (gen != FGen)
                return;
            QStringList loads;
            // SetTops fills loads with the keys to be read next. Load only starts those reads, so
            // the top rows appear at once and the sub-folders follow.
            FState.SetTops(entries, loads);
            Load(loads);
            RebuildRows();
        });
    });
}

void TFolderTree::Load(const QStringList& keys)
{
    const IAlivePtr alive = FAlive;
    // The generation is taken over, not raised: reading one folder must not drop the other reads
    // of the same Reload.
    const int gen = FGen;
    const auto kids = Reader().Kids;
    for (const QString& key : keys) {
        const TFolderNode* node = FState.Find(key);
        if (!node)
            continue;
        // The path is copied before the thread starts, because the node belongs to FState, which
        // the UI thread may change meanwhile.
        const QString path = node->Path;
        RunOnThread(QStringLiteral("Folder tree"), [this, alive, gen, key, path, kids] {
            const QStringList folders = kids ? kids(path) : SubFolders(path);
            DeliverToUi(alive, [this, gen, key, folders] {
                if (gen != FGen)
                    return;
                QStringList loads;
                // When SetKids does not take the answer, the rows are left as they are.
                if (!FState.SetKids(key, folders, loads))
                    return;
                // Open folders come back level by level: the answer for one folder names the
                // sub-folders to be read next, and each of those answers can do the same.
                Load(loads);
                RebuildRows();
            });
        });
    }
}

// Changes the state and starts the reads it needs, but leaves the rows alone; the caller has to
// save the open keys and rebuild the rows.
void TFolderTree::SetExpanded(TFolderNode& node, bool open)
{
    QStringList loads;
    FState.SetExpanded(node, open, loads);
    Load(loads);
}

void TFolderTree::RebuildRows()
{
    // The reset would lose the scroll position, so it is saved first and set again once the new
    // rows are in. With updates off, the steps between are not painted.
    const int scroll = FList->verticalScrollBar()->value();
    FList->setUpdatesEnabled(false);
    FRows = FState.Rows();
    FModel->SetRows(FRows);
    SelectPath(FSelKey);
    FList->verticalScrollBar()->setValue(scroll);
    FList->horizontalScrollBar()->setValue(0);
    FList->setUpdatesEnabled(true);
}

void TFolderTree::SaveOpen()
{
    // Written after every toggle, in the form that the constructor reads back.
    WriteComputerValue(kSection, QStringLiteral("TreeOpen"), OpenKeysText(FState.OpenKeys()));
}

qint32 TFolderTree::RowOfPath(const QString& path) const
{
    const QString key = TreePathKey(path);
    // Rows without a path, such as headings, are passed over. When the same folder stands in
    // several places of the tree, the topmost row is the answer.
    for (qint32 r = 0; r < FRows.size(); ++r)
        if (!FRows[r].Node->Path.isEmpty() && FRows[r].Node->PathKey == key)
            return r;
    return -1;
}

void TFolderTree::SelectPath(const QString& path)
{
    // The key is kept even when no row has it yet; a later RebuildRows highlights the folder once
    // its row exists. Callers also pass FSelKey itself, and RowOfPath makes a key of it once more,
    // so TreePathKey must leave a finished key unchanged.
    FSelKey = path.isEmpty() ? QString() : TreePathKey(path);
    FList->clearSelection();
    if (FSelKey.isEmpty())
        return;
    const qint32 row = RowOfPath(FSelKey);
    if (row >= 0)
        FList->selectionModel()->select(FModel->index(row), QItemSelectionModel::ClearAndSelect);
}

bool TFolderTree::HasSelection() const
{
    // This tells whether a row is highlighted now. It can be false while FSelKey holds a folder
    // whose parent is closed.
    return FList->selectionModel()->hasSelection();
}

void TFolderTree::RowClick(int r, double x)
{
    if (r < 0 || r >= FRows.size())
        return;
    TFolderNode* node = FRows[r].Node;
    const quint64 now = TickCount();
    // Compared with the click before, so this must come before the two fields are overwritten. A
    // click at 1000 and one on the same row at 1499 make a double click; at 1500 the second would
    // count as a new single one.
    const bool second = FLastClickKey == node->Key && now - FLastClickTick <= 499;
    FLastClickKey = node->Key;
    FLastClickTick = now;
    const TTreeClick click = TreeClickOf(*node, x, second);
    if (click == TTreeClick::Toggle || click == TTreeClick::ToggleAndSelect) {
        // Forgetting the click after a toggle keeps a quick third click from counting as the
        // second half of another double click.
        FLastClickKey.clear();
        // The path is copied first, because the rows and their node pointers are renewed before it
        // is needed.
        const QString path = node->Path;
        SetExpanded(*node, !node->Expanded);
        SaveOpen();
        RebuildRows();
        if (click == TTreeClick::ToggleAndSelect)
            SelectPath(path);
        return;
    }
    FSelKey = node->PathKey;
    // The clicked row is highlighted directly, not through SelectPath, which would light the
    // topmost row when the same folder is shown twice.
    FList->selectionModel()->select(FModel->index(r), QItemSelectionModel::ClearAndSelect);
    if (OnPick)
        OnPick(node->Path);
}

bool TFolderTree::RightClickAt(const QPoint& global)
{
    if (!isVisible() || !rect().contains(mapFromGlobal(global)))
        return false;
    // The global point is mapped twice: to the tree for the bounds test above and to the viewport
    // here, since indexAt expects viewport coordinates.
    const QModelIndex index = FList->indexAt(FList->viewport()->mapFromGlobal(global));
    if (index.isValid() && index.row() < FRows.size() && !FRows[index.row()].Node->Path.isEmpty() && OnMenu)
        OnMenu(FRows[index.row()].Node->Path, global);
    // A press inside the tree counts as handled even on empty space or on a row without a path, so
    // the caller opens no other menu there.
    return true;
}

bool TFolderTree::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == FList->viewport() && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        // The list selects nothing of its own: a row is highlighted by the click rules.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            return true;
    }
    // A double click brings two releases, and RowClick gets both; it finds the double click by its
    // own timing, not from Qt's event.
    if (watched == FList->viewport() && type == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint at = mouse->position().toPoint();
            const QModelIndex index = FList->indexAt(at);
            // Pixels become the units used in painting: 60 pixels from the row's left edge at a
            // zoom of 2 give x = 30.
            if (index.isValid())
                RowClick(index.row(), (at.x() - FList->visualRect(index).left()) / ContentZoomScale());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pelidor
