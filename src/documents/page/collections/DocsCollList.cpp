// The collections list of the Documents page: the collections as an indented tree, each
// with its coloured tile, its count line and its sharing badge, then "New collection..."
// and the Deleted row; folding (kept per computer in "Collapsed"), the fold keys over the
// list, and moving a collection among its siblings. The rules live in DocsCollListRules.h.

#include "documents/page/DocsPage.h"

#include "core/SharedItems.h"
#include "documents/page/collections/DocsCollListRules.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"
#include "look/Zoom.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextEdit>

namespace pelidor {

using namespace docs;

namespace {

constexpr qint32 kCollTag = 100000;
constexpr int kTrashDays = 30;

// The sharing badge of a row: its glyphs as the icon font draws them, or its words where
// the font has no such glyphs.
void SetShareBadge(TRowCollTile& tile, bool mine, const QString& owner, bool edit, QString& hint)
{
    const TShareBadge badge = ShareBadgeLook(mine, owner, edit);
    tile.Share = badge.Text;
    tile.ShareFont = badge.FontFamily;
    tile.ShareSize = badge.FontSize;
    tile.ShareWidth = badge.Width;
    tile.ShareColor = badge.Color;
    hint = badge.Hint;
    if (badge.FontFamily.isEmpty())
        return;
    QString drawn;
    for (const QChar c : badge.Text) {
        const QChar shown = IconFontChar(c.unicode());
        if (shown.isNull()) {
            tile.Share = (mine ? QStringLiteral("sharing") : QStringLiteral("shared")) +
                         (edit ? QStringLiteral(", edit") : QString());
            tile.ShareFont.clear();
            tile.ShareSize = 9;
            tile.ShareWidth = edit ? 66 : 44;
            return;
        }
        drawn += shown;
    }
    tile.Share = drawn;
}

}  // namespace

// ---- the rows ---------------------------------------------------------------------------------

void TDocsPage::CollectionOrder(QList<qint32>& order, QList<qint32>& depths) const
{
    CollectionOrderOf(FProfile->Collections, order, depths);
}

void TDocsPage::AddCollTile(TDocRow& row, qint32 coll, qint32 depth, int fold) const
{
    const TAlphaColor fill = TileColor(coll);
    row.Coll.On = true;
    row.Coll.Depth = depth;
    row.Coll.Fill = fill;
    row.Coll.Ink = ReadableTextColor(fill);
    row.Coll.Initials = TileInitials(FProfile->Collections[coll].Name);
    row.Coll.Fold = fold;
}

void TDocsPage::FillCollections()
{
    if (!FColls)
        return;
    const QList<TDocCollection>& colls = FProfile->Collections;
    // A shown collection is never hidden inside a folded one.
    const qint32 shown = ShownCollIndex();
    if (shown >= 0 && shown < colls.size()) {
        bool opened = false;
        for (const qint32 up : AncestorsOf(colls, shown))
            opened = FCollapsed.remove(colls[up].Id.toLower()) || opened;
        if (opened)
            SaveFolded();
    }
    QList<qint32> order, depths;
    CollectionOrder(order, depths);
    // Which collections have collections inside, found once for the whole list.
    QSet<QString> parents;
    for (const TDocCollection& c : colls)
        if (!c.ParentId.isEmpty())
            parents.insert(c.ParentId.toLower());
    QList<TDocRow> rows;
    rows.reserve(order.size() + 2);
    int skipDepth = -1;
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qint32 i = order[k];
        const qint32 depth = depths[k];
        if (skipDepth >= 0) {
            if (depth > skipDepth)
                continue;
            skipDepth = -1;
        }
        const TDocCollection& c = colls[i];
        const bool inside = !c.Id.isEmpty() && parents.contains(c.Id.toLower());
        const bool folded = inside && FCollapsed.contains(c.Id.toLower());
        if (folded)
            skipDepth = depth;
        TDocRow row;
        row.Tag = kCollTag + i;
        row.Title = c.Name;
        row.Detail = CollLineText(*FProfile, i, folded);
        const bool foreign = !c.Owner.isEmpty();
        if (foreign || c.Shared) {
            SetShareBadge(row.Coll, !foreign, c.Owner, foreign ? c.CanEdit : c.ShareEdit, row.Hint);
            const QString now = ShareLine(i);
            if (!now.isEmpty())
                row.Hint += QStringLiteral("\n\nNow: ") + now + QStringLiteral(".");
        }
        AddCollTile(row, i, depth, inside ? int(folded) : -1);
        rows << std::move(row);
    }
    TDocRow add;
    add.Tag = -3;
    add.Title = QStringLiteral("New collection...");
    add.Dimmed = true;
    if (colls.isEmpty())
        add.Detail = QStringLiteral("A group of documents by purpose, such as Phone Service");
    rows << add;
    if (!FProfile->Trash.isEmpty()) {
        TDocRow trash;
        trash.Tag = -4;
        trash.Title = QStringLiteral("Deleted (") + QString::number(FProfile->Trash.size()) + QStringLiteral(")");
        trash.Detail = QStringLiteral("Put back what you deleted in the last ") + QString::number(kTrashDays) +
                       QStringLiteral(" days");
        trash.Dimmed = !FTrashShown;
        trash.Hint = QStringLiteral("Collections and checklists you deleted, kept ") + QString::number(kTrashDays) +
                     QStringLiteral(" days: click to see them and put one back");
        rows << trash;
    }
    {
        const QSignalBlocker quiet(FColls->selectionModel());
        ShowRows(FColls, *FCollModel, rows, dvDetails, 48);
        FColls->clearSelection();
    }
    qint32 select = -1;
    if (FTrashShown && !FProfile->Trash.isEmpty())
        select = FCollModel->Count() - 1;
    if (shown >= 0 && shown < colls.size())
        select = FCollModel->RowOfTag(kCollTag + shown);
    if (select >= 0) {
        const QModelIndex index = FCollModel->index(select);
        FColls->setCurrentIndex(index);
        FColls->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    }
}

// ---- folding ----------------------------------------------------------------------------------

bool TDocsPage::HasSubCollections(qint32 coll) const
{
    return HasSubCollectionsIn(FProfile->Collections, coll);
}

bool TDocsPage::IsFolded(qint32 coll) const
{
    return coll >= 0 && coll < FProfile->Collections.size() &&
           FCollapsed.contains(FProfile->Collections[coll].Id.toLower()) && HasSubCollections(coll);
}

void TDocsPage::SaveFolded()
{
    WriteComputerValue(kSection, QStringLiteral("Collapsed"), CollapsedText(FCollapsed));
}

void TDocsPage::SetFolded(qint32 coll, bool folded)
{
    if (coll < 0 || coll >= FProfile->Collections.size())
        return;
    const QString id = FProfile->Collections[coll].Id;
    if (folded)
        FCollapsed.insert(id.toLower());
    else
        FCollapsed.remove(id.toLower());
    SaveFolded();
    const qint32 shown = ShownCollIndex();
    if (folded && shown >= 0 && shown != coll && shown < FProfile->Collections.size()) {
        const QString shownId = FProfile->Collections[shown].Id;
        const QStringList inside = FProfile->CollectionTree(id);
        const bool within = std::any_of(inside.begin(), inside.end(),
                                        [&](const QString& each) { return each.compare(shownId, Qt::CaseInsensitive) == 0; });
        if (within) {
            SetShownCollIndex(coll);
            FillCollections();
            ShowCurrent();
            return;
        }
    }
    FillCollections();
}

void TDocsPage::FoldAll(bool fold)
{
    FCollapsed.clear();
    const QList<TDocCollection>& colls = FProfile->Collections;
    if (fold)
        for (qint32 i = 0; i < colls.size(); ++i)
            if (HasSubCollections(i))
                FCollapsed.insert(colls[i].Id.toLower());
    SaveFolded();
    const qint32 shown = ShownCollIndex();
    if (fold && shown >= 0 && shown < colls.size() && !colls[shown].ParentId.isEmpty()) {
        const QList<qint32> up = AncestorsOf(colls, shown);
        const qint32 top = up.isEmpty() ? shown : up.last();
        if (top != shown) {
            SetShownCollIndex(top);
            FillCollections();
            ShowCurrent();
            return;
        }
    }
    FillCollections();
}

void TDocsPage::AddCollapseItems(QStringList& captions, TPageActions& actions, qint32 coll)
{
    const QPointer<TDocsPage> self(this);
    if (HasSubCollections(coll)) {
        const bool folded = IsFolded(coll);
        const QString id = FProfile->Collections[coll].Id;
        captions << (folded ? QStringLiteral("Show the collections inside") : QStringLiteral("Hide the collections inside"));
        actions << [self, id, folded] {
            if (!self)
                return;
            self->SetFolded(self->FProfile->CollectionIndex(id), !folded);
            self->FocusSearch();
        };
    }
    captions << QStringLiteral("Fold all collections") << QStringLiteral("Open all collections");
    for (const bool fold : {true, false})
        actions << [self, fold] {
            if (!self)
                return;
            self->FoldAll(fold);
            self->FocusSearch();
        };
}

bool TDocsPage::CollectionsKey(QWidget* focused, const QPoint& mouse, int& key, QString& text,
                               Qt::KeyboardModifiers shift)
{
    TFoldKeyInput in;
    in.Key = key;
    in.Text = text;
    in.Modifiers = shift;
    if (FColls && FColls->isVisible()) {
        const QRect area(FColls->mapTo(FColls->window(), QPoint(0, 0)), FColls->size());
        in.OverList = area.contains(mouse);
    }
    if (focused == FSearch)
        in.EditWantsKeys = !FSearch->text().isEmpty();
    else
        in.EditWantsKeys = qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused) ||
                           qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused);
    const TFoldKey what = FoldKeyOf(in, FFoldKeyChar);
    if (what == TFoldKey::None)
        return false;
    key = 0;
    text.clear();
    if (what != TFoldKey::Swallow)
        FoldAll(what == TFoldKey::Fold);
    return true;
}

// ---- order among siblings ---------------------------------------------------------------------

QList<qint32> TDocsPage::SiblingCollections(qint32 coll) const
{
    return SiblingsOf(FProfile->Collections, coll);
}

void TDocsPage::MoveCollection(qint32 from, qint32 target, bool after)
{
    QList<TDocCollection>& colls = FProfile->Collections;
    if (from < 0 || from >= colls.size() || target < 0 || target >= colls.size() || from == target)
        return;
    if (CollLocked(from) || CollLocked(target))
        return;
    if (!FProfile->SameOwnerTree(from, target))
        return;
    if (!colls[from].Owner.isEmpty() && colls[from].ParentId.isEmpty())
        return;  // a colleague's top stays where the colleague put it
    const qint32 shown = ShownCollIndex();
    const QString shownId = shown >= 0 && shown < colls.size() ? colls[shown].Id : QString();
    if (!MoveCollectionIn(colls, from, target, after))
        return;
    if (!shownId.isEmpty())
        SetShownCollIndex(FProfile->CollectionIndex(shownId));
    SaveProfile();
    FillCollections();
}

std::function<void()> TDocsPage::CollMoveAction(qint32 from, qint32 target, bool after)
{
    // The two are found again by their ids when the action runs: the list may have changed
    // meanwhile (another window, a reload); when one is gone nothing moves.
    const QList<TDocCollection>& colls = FProfile->Collections;
    if (from < 0 || from >= colls.size() || target < 0 || target >= colls.size())
        return [] {};
    const QPointer<TDocsPage> self(this);
    return [self, fromId = colls[from].Id, targetId = colls[target].Id, after] {
        if (!self)
            return;
        const qint32 now = self->FProfile->CollectionIndex(fromId);
        const qint32 to = self->FProfile->CollectionIndex(targetId);
        if (now >= 0 && to >= 0)
            self->MoveCollection(now, to, after);
        self->FocusSearch();
    };
}

qint32 TDocsPage::CollDropSpot(qint32 dragged, const QPoint& global, bool& after, double& y) const
{
    after = false;
    y = 0;
    if (!FColls || !FColls->isVisible())
        return -1;
    QWidget* port = FColls->viewport();
    const QPoint origin = port->mapToGlobal(QPoint(0, 0));
    if (!QRect(FColls->mapToGlobal(QPoint(0, 0)), FColls->size()).contains(global))
        return -1;
    QList<TCollDropRow> rows;
    for (qint32 r = 0; r < FCollModel->Count(); ++r) {
        const qint32 tag = FCollModel->TagAt(r);
        if (tag < kCollTag)
            continue;
        const QRect cell = FColls->visualRect(FCollModel->index(r));
        if (!cell.isValid())
            continue;
        rows << TCollDropRow{tag - kCollTag, double(origin.y() + cell.top()), double(origin.y() + cell.bottom() + 1)};
    }
    return CollDropSpotOf(FProfile->Collections, dragged, rows, global.y(), after, y);
}

QString TDocsPage::CollHintAt(const QPoint& at) const
{
    const QModelIndex index = FColls->indexAt(at);
    if (!index.isValid())
        return {};
    const TDocRow row = FCollModel->Row(index.row());
    if (row.Tag == -4)
        return row.Hint;
    if (row.Tag < kCollTag || row.Coll.Share.isEmpty())
        return {};
    const double zoom = ContentZoomScale();
    const QRect cell = FColls->visualRect(index);
    const TRowParts parts = RowLayout(row, dvDetails, QRectF(0, 0, cell.width() / zoom, cell.height() / zoom), 48,
                                      FCollModel->Scale());
    return parts.value(QStringLiteral("share")).contains(QPointF(at - cell.topLeft()) / zoom) ? row.Hint : QString();
}

// ---- what tests look at -----------------------------------------------------------------------

const TDocRowModel& TDocsPage::CollectionsModel() const
{
    return *FCollModel;
}

}  // namespace pelidor
