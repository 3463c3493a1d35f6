// Settings > Documents: the folders and disks the page searches. The section is built in
// the Settings page's Documents tab; its left column lists the folders with their state
// on this computer and holds the buttons that add, rename, remove and read them again,
// the reading row shows how far the reading got, and the right column offers the disks in
// the drives and the well-known places found here, then the options, the file types the
// page lists and the place of the documents profile.
//
// Probing a folder or the drives and moving the profile run on a worker; what touches the
// profile, the store, the controls or the snapshot runs on the UI thread, and only while
// the page lives.

#include "documents/page/DocsPage.h"

#include "app/PageWindow.h"
#include "look/Widgets.h"
#include "app/settings/SettingsPage.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/Settings.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"
#include "look/Palette.h"
#include "look/SettingsColumns.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

namespace pelidor {

using namespace docs;

namespace {

const QString kStillLoading = QStringLiteral("Documents: still loading, try again in a moment.");

// The name box: Enter renames, and the key goes no further.
class TRootNameEdit final : public QLineEdit {
public:
    TRootNameEdit(QWidget* parent, std::function<void()> enter) : QLineEdit(parent), FEnter(std::move(enter)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            FEnter();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    std::function<void()> FEnter;
};

QLabel* WrappedLabel(QWidget* parent, const QString& text, int size, TAlphaColor colour)
{
    QLabel* label = NewLabel(parent, text, size, colour, false);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumHeight(0);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void ClearChildren(QWidget* box)
{
    for (QWidget* child : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

// Runs a step on the UI thread while the page lives; a failure of it is logged.
void OnPage(const IAlivePtr& alive, QPointer<TDocsPage> page, std::function<void(TDocsPage&)> step)
{
    QMetaObject::invokeMethod(
        qApp,
        [alive, page, step = std::move(step)] {
            if (!alive->IsAlive() || !page)
                return;
            try {
                step(*page);
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("Documents: Settings: ") + QString::fromUtf8(e.what()));
            }
        },
        Qt::QueuedConnection);
}

}  // namespace

std::function<QString(QWidget* parent, const QString& caption)>& TDocsPage::PickFolderSeam()
{
    static std::function<QString(QWidget*, const QString&)> pick = [](QWidget* parent, const QString& caption) {
        return QFileDialog::getExistingDirectory(parent, caption);
    };
    return pick;
}

QListView* TDocsPage::SettingsRoots() const { return FSetRoots; }
const TDocRowModel* TDocsPage::SettingsRootsModel() const { return FSetRootsModel; }
QLineEdit* TDocsPage::SettingsName() const { return FSetName; }
QWidget* TDocsPage::SettingsDisks() const { return FSetDisks; }
QWidget* TDocsPage::SettingsSuggest() const { return FSetSuggest; }
QWidget* TDocsPage::SettingsReadBar() const { return FSetReadBar; }
QLabel* TDocsPage::SettingsReadLabel() const { return FSetReadLbl; }

// The main window's page offers the section while it lives.
void TDocsPage::JoinSettings()
{
    if (FFollower)
        return;
    SettingsHooks().BuildDocumentsSection = [](TPageWindow& form, QScrollArea* scroll) -> TSettingsColumns* {
        auto* page = dynamic_cast<TDocsPage*>(EmbeddedPage(form, piDocuments));
        return page ? page->BuildSettings(scroll) : nullptr;
    };
    // A Settings page built before this page gets the section now.
    QPointer<TDocsPage> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            TPageWindow* form = self ? self->FHost.Window : nullptr;
            TSettingsPage* settings = form ? SettingsPageOf(*form) : nullptr;
            if (!settings || settings->FSetCols[stDocuments] || EmbeddedPage(*form, piDocuments) != self)
                return;
            settings->FSetCols[stDocuments] = self->BuildSettings(settings->FSetPages[stDocuments]);
            settings->ApplySettingsTabs();
        },
        Qt::QueuedConnection);
}

void TDocsPage::ForgetSettingsHook()
{
    // Called while this page is still whole and already out of the registry: the section
    // stays offered while a leader page remains.
    for (const TDocsPage* page : PageRegistry())
        if (!page->FFollower)
            return;
    SettingsHooks().BuildDocumentsSection = nullptr;
}

// ---- building -----------------------------------------------------------------------------

QPushButton* TDocsPage::SettingsFlowButton(QWidget* parent, const QString& caption, double minimum, const QString& hint)
{
    QPushButton* button = MakeButton(parent, caption, hint, 28, minimum);
    button->setObjectName(caption);
    button->setFixedHeight(30);
    return button;
}

TSettingsColumns* TDocsPage::BuildSettings(QScrollArea* scroll)
{
    FSetCols = TSettingsColumns::CreateIn(scroll, scroll, QStringLiteral("Documents"), 50);
    FSetBox = FSetCols->Box();

    // 1. The head.
    QWidget* head = FSetCols->Head();
    QLabel* title = NewLabel(head, QStringLiteral("Documents"), 18, ThemeTextColor(), true);
    title->setFixedHeight(32);
    SetStackMargins(title, 0, 8, 0, 0);
    QLabel* intro = WrappedLabel(
        head,
        QStringLiteral("The folders searched on the Documents page. Pelidorion knows each folder by an ID, so it finds "
                       "it on your other computers too: Dropbox or OneDrive under another user name, a USB disk or DVD "
                       "under any letter (by its label)."),
        12, ThemeMutedTextColor());
    SetStackMargins(intro, 0, 0, 0, 8);

    // 2. The left column: the list, then the reading row, the buttons and the name row.
    QWidget* left = FSetCols->Left();
    auto* model = new TDocRowModel(left, upPlaces);
    FSetRootsModel = model;
    FSetRoots = MakeList(left, model, nullptr);
    FSetRoots->setItemDelegate(
        new TDocRowDelegate(model, [this](const TDocRow& row, int size) { return RowIcon(row, size); }, FSetRoots));
    FSetRoots->setObjectName(QStringLiteral("SettingsRoots"));
    FSetRoots->setFrameShape(QFrame::StyledPanel);
    FSetRoots->setToolTip(
        QStringLiteral("The folders and disks searched on the Documents page. Click one to rename or remove it."));
    connect(FSetRoots, &QListView::clicked, this, [this](const QModelIndex& index) { SettingsRootClick(index.row()); });
    FSetCols->SetFill(FSetRoots);
    FSetCols->SetFillMin(220);

    FSetReadRow = new QWidget(left);
    FSetReadRow->setObjectName(QStringLiteral("SettingsReadRow"));
    FSetReadRow->setFixedHeight(22);
    SetStackMargins(FSetReadRow, 0, 8, 0, 4);
    auto* readLayout = new QHBoxLayout(FSetReadRow);
    readLayout->setContentsMargins(0, 0, 0, 0);
    readLayout->setSpacing(8);
    FSetReadBar = new QProgressBar(FSetReadRow);
    FSetReadBar->setObjectName(QStringLiteral("SettingsReadBar"));
    FSetReadBar->setRange(0, 100);
    FSetReadBar->setTextVisible(false);
    FSetReadBar->setFixedSize(160, 12);
    FSetReadBar->setToolTip(QStringLiteral("Pelidorion is reading the file names. Search works meanwhile with what is "
                                           "known so far."));
    FSetReadBar->hide();
    readLayout->addWidget(FSetReadBar, 0, Qt::AlignVCenter);
    FSetReadLbl = MakeLabel(FSetReadRow, QString(), 12, ThemeMutedTextColor(), false);
    FSetReadLbl->setObjectName(QStringLiteral("SettingsReadLabel"));
    FSetReadLbl->setFixedHeight(22);
    FSetReadLbl->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FSetReadLbl->setToolTip(QStringLiteral("How far the reading of the file names got"));
    readLayout->addWidget(FSetReadLbl, 1);

    auto* buttons = new TFlowRow(left, 8, 4);
    buttons->setObjectName(QStringLiteral("SettingsRootButtons"));
    SetStackMargins(buttons, 0, 0, 0, 8);
    connect(SettingsFlowButton(buttons, QStringLiteral("Add folder..."), 110,
                               QStringLiteral("Pick a folder to search, for example your Dropbox, OneDrive or a USB "
                                              "drive")),
            &QPushButton::clicked, this, [this] { AddFolderClick(); });
    connect(SettingsFlowButton(buttons, QStringLiteral("Add removable disk..."), 150,
                               QStringLiteral("Lists the USB disks, memory cards and CDs/DVDs in the drives now (on the "
                                              "right); click one to add it. It is known by its label (the sticker), "
                                              "not by its drive letter.")),
            &QPushButton::clicked, this, [this] { AddDiskClick(); });
    connect(SettingsFlowButton(buttons, QStringLiteral("Remove"), 90,
                               QStringLiteral("Stops searching the folder picked in the list (nothing is deleted)")),
            &QPushButton::clicked, this, [this] { RemoveRootClick(); });
    connect(SettingsFlowButton(buttons, QStringLiteral("Look for them again"), 140,
                               QStringLiteral("Finds the folders on this computer again and lists their files (CDs and "
                                              "DVDs too: they are only read again with this button)")),
            &QPushButton::clicked, this, [this] { FindRootsAgainClick(); });

    auto* nameRow = new QWidget(left);
    nameRow->setObjectName(QStringLiteral("SettingsNameRow"));
    nameRow->setFixedHeight(30);
    auto* nameLayout = new QHBoxLayout(nameRow);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(8);
    QLabel* nameCaption = NewLabel(nameRow, QStringLiteral("Name:"), 13, ThemeTextColor(), false);
    nameCaption->setFixedWidth(int(MeasureTextWidth(nameCaption->text(), 8, 40, false)));
    nameLayout->addWidget(nameCaption);
    FSetName = new TRootNameEdit(nameRow, [this] { RenameRootClick(); });
    FSetName->setObjectName(QStringLiteral("SettingsRootName"));
    FSetName->setFixedHeight(30);
    FSetName->setPlaceholderText(QStringLiteral("Click a folder or disk in the list"));
    FSetName->setToolTip(QStringLiteral("The name shown on the Documents page for the folder or disk picked in the "
                                        "list. Give a disc with a label like DVD_VIDEO your own name."));
    nameLayout->addWidget(FSetName, 1);
    QPushButton* rename = SettingsFlowButton(
        nameRow, QStringLiteral("Rename"), 90,
        QStringLiteral("Gives the folder or disk picked in the list the name typed on the left"));
    connect(rename, &QPushButton::clicked, this, [this] { RenameRootClick(); });
    nameLayout->addWidget(rename);

    // 3. The right column: the disks in the drives and the places found here.
    QWidget* right = FSetCols->Right();
    WrappedLabel(right, QStringLiteral("Disks and discs in the drives now (click one to add it):"), 12, ThemeTextColor());
    FSetDisks = new TFlowRow(right, 8, 4);
    FSetDisks->setObjectName(QStringLiteral("SettingsDisks"));
    SetStackMargins(FSetDisks, 0, 0, 0, 10);
    WrappedLabel(right, QStringLiteral("Found on this computer (click to add):"), 12, ThemeTextColor());
    FSetSuggest = new TFlowRow(right, 8, 4);
    FSetSuggest->setObjectName(QStringLiteral("SettingsSuggest"));
    SetStackMargins(FSetSuggest, 0, 0, 0, 10);
    FillDiskButtons();
    BuildOptions(right);

    // 4.
    FillSettingsRoots();
    return FSetCols;
}

// ---- filling ------------------------------------------------------------------------------

void TDocsPage::FillSettingsRoots()
{
    LoadHiddenTypes();
    if (!FSetBox)
        return;
    FFilling = true;
    try {
        TSettingsRootsInput in;
        in.Roots = FProfile->Roots;
        in.Loaded = FProfileLoaded;
        in.Reading = FSetReadBar->isVisibleTo(FSetReadRow);  // shown while a reading runs
        in.Snapshot = FOwnSnap.get();
        in.Catalog = [this](const QString& id) { return CatalogText(id); };
        ShowRows(FSetRoots, *FSetRootsModel, BuildSettingsRootRows(in), dvDetails, 48);
        FSetRoots->clearSelection();
        FillSuggestions();
        FillNotesBox();
        FillOptions();
    } catch (...) {
        FFilling = false;
        FSetCols->Relayout();
        throw;
    }
    FFilling = false;
    FSetCols->Relayout();
}

void TDocsPage::FillSuggestions()
{
    ClearChildren(FSetSuggest);
    for (const TFoundKind& place : SuggestedPlaces(FKinds, FProfile->Roots)) {
        QPushButton* button = SettingsFlowButton(FSetSuggest, QStringLiteral("Add ") + RootKindName(place.Kind), 90,
                                                 QDir::toNativeSeparators(place.Path));
        button->setProperty("tag", int(place.Kind));
        connect(button, &QPushButton::clicked, this, [this, kind = int(place.Kind)] { SuggestionClick(kind); });
        button->show();
    }
    static_cast<TFlowRow*>(FSetSuggest.data())->Arrange();
}

void TDocsPage::FillDiskButtons()
{
    if (!FSetDisks)
        return;
    ClearChildren(FSetDisks);
    if (FDisks.isEmpty()) {
        QLabel* none = NewLabel(FSetDisks, QStringLiteral("Click Add removable disk to list them."), 12,
                                ThemeMutedTextColor(), false);
        none->setFixedSize(int(MeasureTextWidth(none->text(), 8, 100, false)), 30);
        none->show();
    }
    for (qint32 i = 0; i < FDisks.size(); ++i) {
        const TDiskButton shown = DiskButtonOf(FDisks[i], FindDiskRoot(FProfile->Roots, FDisks[i]) >= 0);
        QPushButton* button = MakeButton(FSetDisks, shown.Caption, shown.Hint, 28, 110);
        button->setFixedHeight(30);
        button->setProperty("tag", i);
        button->setEnabled(!shown.Added);
        connect(button, &QPushButton::clicked, this, [this, i] { DiskButtonClick(i); });
        button->show();
    }
    if (FSetCols)
        FSetCols->Relayout();
    static_cast<TFlowRow*>(FSetDisks.data())->Arrange();
}

void TDocsPage::SetReadRowMode(bool quiet, bool only, qint64 expect)
{
    FReadMode = {quiet, only, expect};
    FReadStep = 0;
}

void TDocsPage::ShowReadProgress(qint64 files, qint64 folders, const QString& folder)
{
    const TReadRow row = ReadRowOf(FReadMode, files, folders, folder, FReadStep);
    if (!FSetReadBar || !FSetReadLbl)
        return;
    FSetReadBar->setVisible(row.Shown);
    FSetReadBar->setValue(row.Value);
    static_cast<TFitLabel*>(FSetReadLbl.data())->SetFullText(row.Text);
}

// ---- the list's rows ------------------------------------------------------------------------

qint32 TDocsPage::SelectedSettingsRoot() const
{
    if (!FSetRoots)
        return -1;
    const QModelIndex index = FSetRoots->currentIndex();
    if (!index.isValid() || !FSetRoots->selectionModel()->isSelected(index))
        return -1;
    const qint32 tag = FSetRootsModel->TagAt(index.row());
    return tag >= 0 && tag < FProfile->Roots.size() ? tag : -1;
}

void TDocsPage::SelectSettingsRoot(qint32 tag)
{
    const qint32 row = FSetRootsModel->RowOfTag(tag);
    if (row < 0)
        return;
    const QModelIndex index = FSetRootsModel->index(row);
    FSetRoots->setCurrentIndex(index);
    FSetRoots->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

void TDocsPage::SettingsRootClick(qint32 row)
{
    if (!FSetRoots || row < 0 || row >= FSetRootsModel->Count())
        return;
    const QModelIndex index = FSetRootsModel->index(row);
    FSetRoots->setCurrentIndex(index);
    FSetRoots->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    const qint32 tag = FSetRootsModel->TagAt(row);
    if (tag >= 0 && tag < FProfile->Roots.size())
        FSetName->setText(FProfile->Roots[tag].Name);
}

// ---- adding folders -------------------------------------------------------------------------

void TDocsPage::AddFolderClick()
{
    if (!FProfileLoaded) {
        ShowStatus(kStillLoading, false);
        return;
    }
    if (FHost.Dialog)
        FHost.Dialog(true);
    QString folder;
    try {
        folder = PickFolderSeam()(this, QStringLiteral("Pick a folder to search on the Documents page"));
    } catch (...) {
        if (FHost.Dialog)
            FHost.Dialog(false);
        throw;
    }
    if (FHost.Dialog)
        FHost.Dialog(false);
    if (!folder.trimmed().isEmpty())
        AddRootFromPath(folder);
}

void TDocsPage::SuggestionClick(int kind)
{
    for (const TFoundKind& place : FKinds)
        if (int(place.Kind) == kind) {
            AddRootFromPath(place.Path);
            return;
        }
}

void TDocsPage::AddRootFromPath(const QString& path)
{
    const bool mark = FProfile->MarkFolders;
    const QList<TDocRoot> known = FProfile->Roots;
    ShowStatus(QStringLiteral("Documents: adding ") + path + QStringLiteral("..."), false);
    const IAlivePtr alive = FAlive;
    const QPointer<TDocsPage> self(this);
    RunThread([path, mark, known, alive, self] {
        TDocRoot root = RootFromPath(path);
        QString error;
        const QString marker = ReadFolderMarker(root.FullPath);
        if (!marker.isEmpty()) {
            root.Id = marker;
            root.Marked = true;
        }
        // A folder the list holds already keeps what it carries: a marker with a new id
        // would hide it from its own folder.
        if (DuplicateRootIndex(known, root) < 0) {
            if (marker.isEmpty() && mark && !root.Optical)
                root.Marked = WriteFolderMarker(root.FullPath, root.Id, root.Name, error);
            SetFolderPath(root.Id, root.FullPath);
        }
        OnPage(alive, self, [root, error](TDocsPage& page) { page.RootMade(root, error); });
    });
}

void TDocsPage::RootMade(const TDocRoot& root, const QString& markerError)
{
    if (DuplicateRootIndex(FProfile->Roots, root) >= 0) {
        ShowStatus(QStringLiteral("Documents: ") + root.Name + QStringLiteral(" is in the list already."), false);
        return;
    }
    FProfile->Roots << root;
    SaveProfile();
    if (!root.Marked && !markerError.isEmpty())
        ShowStatus(QStringLiteral("Documents: added ") + root.Name +
                       QStringLiteral(", but the small marker file could not be written (") + markerError +
                       QStringLiteral("). It is still found by its kind and path."),
                   true);
    else
        ShowStatus(QStringLiteral("Documents: added ") + root.Name + QStringLiteral(". Reading its files..."), false);
    StartIndexing(false, {}, {root.Id});
    FillSettingsRoots();
    FillPlaces();
}

// ---- disks --------------------------------------------------------------------------------

void TDocsPage::AddDiskClick()
{
    if (!FProfileLoaded) {
        ShowStatus(kStillLoading, false);
        return;
    }
    if (FDiskLooking)
        return;
    FDiskLooking = true;
    ShowStatus(QStringLiteral("Documents: looking for disks and discs in the drives..."), false);
    const IAlivePtr alive = FAlive;
    const QPointer<TDocsPage> self(this);
    RunThread([alive, self] {
        QList<TDiskInfo> disks;
        try {
            disks = ListDisks();
        } catch (...) {
            // The search may be asked for again.
            OnPage(alive, self, [](TDocsPage& page) { page.FDiskLooking = false; });
            throw;
        }
        OnPage(alive, self, [disks](TDocsPage& page) {
            page.FDiskLooking = false;
            page.FDisks = disks;
            page.FillDiskButtons();
            page.ShowStatus(DisksFoundText(qint32(disks.size())), false);
        });
    });
}

void TDocsPage::DiskButtonClick(int index)
{
    if (index >= 0 && index < FDisks.size())
        AddDisk(FDisks[index]);
}

void TDocsPage::AddDisk(const TDiskInfo& disk)
{
    if (!FProfileLoaded)
        return;
    if (FindDiskRoot(FProfile->Roots, disk) >= 0) {
        ShowStatus(QStringLiteral("Documents: that disk is in the list already."), false);
        return;
    }
    const bool shared = AppendDiskRoot(FProfile->Roots, RootFromDisk(disk), disk);
    const TDocRoot root = FProfile->Roots.last();
    SetFolderPath(root.Id, disk.Drive);
    SaveProfile();
    StartIndexing(false, {}, {root.Id});
    FillSettingsRoots();
    FillDiskButtons();
    FillPlaces();
    if (FSetRoots) {
        SelectSettingsRoot(qint32(FProfile->Roots.size()) - 1);
        FSetName->setText(root.Name);
    }
    bool problem = false;
    const QString text = DiskAddedText(root, disk, shared, problem);
    ShowStatus(text, problem);
    if (problem && FSetName) {
        FSetName->setFocus();
        FSetName->selectAll();
    }
}

// ---- rename, remove, read again ---------------------------------------------------------------

void TDocsPage::RenameRootClick()
{
    if (!FProfileLoaded || !FSetName)
        return;
    const qint32 i = SelectedSettingsRoot();
    if (i < 0) {
        ShowStatus(QStringLiteral("Documents: click a folder or disk in the list first, then type its name."), false);
        return;
    }
    const QString name = FSetName->text().trimmed();
    if (name.isEmpty())
        return;
    TDocRoot& root = FProfile->Roots[i];
    root.Name = name;
    const QString id = root.Id;
    SaveProfile();
    // The snapshot is shared with the workers that search it: the new name goes into a copy.
    TDocsPage* owner = FLeader ? FLeader.data() : this;
    if (owner->FOwnSnap) {
        const qint32 k = pelidor::FoundRootIndex(owner->FOwnSnap.get(), id);
        if (k >= 0 && owner->FOwnSnap->Roots[k].Name != name) {
            auto copy = std::make_unique<TDocSnapshot>(*owner->FOwnSnap);
            copy->Roots[k].Name = name;
            owner->SetOwnSnapshot(MakeSnapshotRef(std::move(copy)));
            if (owner != this)
                FOwnSnap = owner->FOwnSnap;
        }
    }
    ShowStatus(QStringLiteral("Documents: renamed to ") + name + QStringLiteral("."), false);
    FillSettingsRoots();
    FillPlaces();
    SelectSettingsRoot(i);
}

void TDocsPage::RemoveRootClick()
{
    if (!FProfileLoaded)
        return;
    const qint32 i = SelectedSettingsRoot();
    if (i < 0) {
        ShowStatus(QStringLiteral("Documents: click a folder in the list first, then Remove."), false);
        return;
    }
    const QString name = FProfile->Roots[i].Name;
    FProfile->Roots.removeAt(i);
    SetShownPlaceIndex(-1);
    SaveProfile();
    ShowStatus(QStringLiteral("Documents: ") + name + QStringLiteral(" is no longer searched. Nothing was deleted."),
               false);
    FillSettingsRoots();
    FillDiskButtons();  // a disk that was in the list may be added again
    FillPlaces();
    StartIndexing(false);
}

void TDocsPage::FindRootsAgainClick()
{
    if (!FProfileLoaded)
        return;
    QStringList discs;
    for (const TDocRoot& root : FProfile->Roots)
        if (root.Optical)
            discs << root.Id;
    StartIndexing(false, discs);
    StartRecent();
    FocusSearch();
}

// ---- the right column: options, file types and the profile's place ---------------------------

namespace {

struct TOptionText {
    const char* Name;
    QString Caption;
    QString Hint;
};

QCheckBox* OptionBox(QWidget* parent, const char* name, const QString& caption, const QString& hint, int bottom)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(hint);
    box->setMinimumHeight(0);
    MakeWrappingCheckBox(box);
    SetStackMargins(box, 0, 0, 0, bottom);
    return box;
}

}  // namespace

void TDocsPage::BuildOptions(QWidget* right)
{
    FSetMark = OptionBox(right, "SettingsMark",
                         QStringLiteral("Put a small hidden file (.pelidor-folder.json) in each folder I add, so my "
                                        "other computers find it for sure"),
                         QStringLiteral("The file only holds the folder's ID. It is hidden and read-only, and safe to "
                                        "delete."),
                         2);
    connect(FSetMark, &QCheckBox::toggled, this, [this] { MarkOptionChange(); });
    FSetDouble = OptionBox(right, "SettingsDouble",
                           QStringLiteral("Open documents with a double click (off: one click opens them)"),
                           QStringLiteral("On: one click only picks the document, a second click right after opens it. "
                                          "The guard against opening the same file twice works either way."),
                           2);
    connect(FSetDouble, &QCheckBox::toggled, this, [this] { DoubleClickOptionChange(); });
    BuildNotesBox(right);
    SetStackMargins(FSetNotesInFiles, 0, 0, 0, 2);
    AttachPreviewBox(OptionBox(
        right, "SettingsPreview", QStringLiteral("Show a preview of the picked file under the list"),
        QStringLiteral("Pictures and text are shown by Pelidorion itself; Word, Excel, PowerPoint, PDF and others by the "
                       "preview Windows Explorer uses, when one is installed. Files only in the cloud are not "
                       "downloaded for it. The same as the Preview button above the list. This computer only."),
        2));
    FSetPatrol = OptionBox(right, "SettingsPatrol",
                           QStringLiteral("Read all folders again every 10 minutes (more disk and network use)"),
                           QStringLiteral("Off: all folders are read once when Pelidorion starts; after that only the "
                                          "folders you opened files from, and Desktop, Downloads and Documents, are "
                                          "read again every few minutes. Search results are always checked. This "
                                          "computer only."),
                           10);
    connect(FSetPatrol, &QCheckBox::toggled, this, [this] { PatrolOptionChange(); });

    QLabel* types = NewLabel(right, QStringLiteral("File types to search"), 12, ThemeTextColor(), false);
    types->setFixedHeight(20);
    auto* typeRow = new TFlowRow(right, 2, 4);
    typeRow->setObjectName(QStringLiteral("SettingsTypes"));
    SetStackMargins(typeRow, 0, 0, 0, 10);
    const TOptionText typeTexts[3] = {
        {"SettingsTypeAll", QStringLiteral("All files"), QStringLiteral("Every file (*.*)")},
        {"SettingsTypeCommon", QStringLiteral("Common documents"),
         QStringLiteral("Office, PDF, text and similar: ") + CommonExtList},
        {"SettingsTypeCustom", QStringLiteral("Only these:"),
         QStringLiteral("Only the types typed in the box, for example .xlsx .docx .pdf")}};
    FSetTypeBtns.clear();
    for (int mode = emAll; mode <= emCustom; ++mode) {
        QPushButton* button = MakeButton(typeRow, typeTexts[mode].Caption, typeTexts[mode].Hint, 24, 90);
        button->setObjectName(QLatin1String(typeTexts[mode].Name));
        button->setFixedHeight(30);
        button->setCheckable(true);
        button->setProperty("tag", mode);
        connect(button, &QPushButton::clicked, this, [this, mode] { TypeModeClick(mode); });
        FSetTypeBtns << button;
    }
    FSetCustom = new QLineEdit(right);
    FSetCustom->setObjectName(QStringLiteral("SettingsCustomTypes"));
    FSetCustom->setFixedSize(260, 30);
    FSetCustom->setPlaceholderText(QStringLiteral(".xlsx .docx .pdf"));
    FSetCustom->setToolTip(QStringLiteral("The file types searched with Only these, for example .xlsx .docx .pdf"));
    SetStackMargins(FSetCustom, 0, 0, 0, 10);
    connect(FSetCustom, &QLineEdit::editingFinished, this, [this] { CustomTypesExit(); });

    FSetProfileLbl = WrappedLabel(right, QString(), 12, ThemeTextColor());
    FSetProfileLbl->setObjectName(QStringLiteral("SettingsProfilePlace"));
    FSetProfileLbl->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FSetProfileLbl->setToolTip(QStringLiteral("Where the Documents settings are kept"));
    FSetProfileRow = new TFlowRow(right, 8, 4);
    FSetProfileRow->setObjectName(QStringLiteral("SettingsProfileRow"));
}

void TDocsPage::FillOptions()
{
    if (!FSetMark)
        return;
    // Called only inside the fill: the change handlers stay silent.
    FSetMark->setChecked(FProfile->MarkFolders);
    FSetDouble->setChecked(FProfile->OpenDoubleClick);
    if (FSetPreview)
        FSetPreview->setChecked(PreviewSetting());
    FSetPatrol->setChecked(PatrolAllValue(Stored(QStringLiteral("PatrolAll"))));
    ShowTypeMode();
    FSetCustom->setText(FProfile->CustomExts);
    FSetCustom->setEnabled(FProfile->ExtMode == emCustom);

    const TProfilePlaceView view =
        ProfilePlaceViewOf(bool(FStore), FStore && FStore->OnServer(), FStore ? FStore->Where() : QString(), FKinds);
    FSetProfileLbl->setText(view.Text);  // plain text: nothing in it is read as a mark
    ClearChildren(FSetProfileRow);
    FSetProfileRow->setVisible(view.RowShown);
    for (const TPlaceButton& place : view.Buttons) {
        QPushButton* button = SettingsFlowButton(FSetProfileRow, place.Caption, 110, place.Hint);
        button->setProperty("tag", place.Tag);
        connect(button, &QPushButton::clicked, this, [this, tag = place.Tag] { ProfilePlaceClick(tag); });
        button->ensurePolished();  // zoomed now, so that the row is measured at its zoomed height
        button->show();
    }
    static_cast<TFlowRow*>(FSetProfileRow.data())->Arrange();
}

void TDocsPage::ShowTypeMode()
{
    for (qsizetype mode = 0; mode < FSetTypeBtns.size(); ++mode)
        if (FSetTypeBtns[mode])
            FSetTypeBtns[mode]->setChecked(mode == FProfile->ExtMode);
}

void TDocsPage::MarkOptionChange()
{
    if (FFilling || !FProfileLoaded || !FSetMark)
        return;
    FProfile->MarkFolders = FSetMark->isChecked();
    SaveProfile();
}

void TDocsPage::DoubleClickOptionChange()
{
    if (FFilling || !FProfileLoaded || !FSetDouble)
        return;
    FProfile->OpenDoubleClick = FSetDouble->isChecked();
    ForgetClick();
    SaveProfile();
}

void TDocsPage::PatrolOptionChange()
{
    if (FFilling || !FSetPatrol)
        return;
    WriteComputerValue(kSection, QStringLiteral("PatrolAll"), FSetPatrol->isChecked() ? QStringLiteral("1")
                                                                                       : QStringLiteral("0"));
}

void TDocsPage::TypeModeClick(int mode)
{
    if (FFilling)
        return;
    if (FProfileLoaded && mode >= emAll && mode <= emCustom && mode != FProfile->ExtMode) {
        FProfile->ExtMode = TExtMode(mode);
        if (FProfile->ExtMode == emCustom && TrimText(FProfile->CustomExts).isEmpty())
            FProfile->CustomExts = kFirstCustomExts;
        TypesChanged();
    }
    ShowTypeMode();  // the pressed button stays pressed, and only it
}

void TDocsPage::CustomTypesExit()
{
    if (FFilling || !FProfileLoaded || !FSetCustom)
        return;
    const QString kept = CustomExtsText(FSetCustom->text());
    if (kept == FProfile->CustomExts)
        return;
    FProfile->CustomExts = kept;
    if (FProfile->ExtMode == emCustom)
        TypesChanged();
    else
        SaveProfile();
}

void TDocsPage::TypesChanged()
{
    SaveProfile();
    FillSettingsRoots();
    StartRecent();
    StartIndexing(false);
}

void TDocsPage::ProfilePlaceClick(int tag)
{
    if (!FProfileLoaded || FPlaceMoving)
        return;
    const TPlaceTarget target = PlaceTargetOf(tag, FKinds, QFileInfo(TAppSettings::FileName()).path());
    if (target.Folder.isEmpty())
        return;
    if (FStore && KeptThere(FStore->Where(), target.Folder)) {
        ShowStatus(QStringLiteral("Documents: your settings are kept there already."), false);
        return;
    }
    FPlaceMoving = true;
    const QString text = FProfile->ToText();
    const IAlivePtr alive = FAlive;
    const QPointer<TDocsPage> self(this);
    RunThread([target, text, alive, self] {
        const TPlaceMove move = MoveProfileTo(target, text);
        OnPage(alive, self, [move, name = target.Name](TDocsPage& page) { page.PlaceMoved(move, name); });
    });
}

void TDocsPage::PlaceMoved(const TPlaceMove& move, const QString& placeName)
{
    FPlaceMoving = false;
    bool problem = false;
    const QString text = PlaceMoveText(move, placeName, problem);
    if (!move.Store) {
        ShowStatus(text, problem);
        return;
    }
    FStore = move.Store;
    FProfileAt = move.At;
    // The new place holds what the page now has: saves go there from now on.
    FSaves.Release();
    FHoldTold = false;
    if (move.Found) {
        *FProfile = *move.Profile;
        ApplyForeignItems();  // colleagues' items stay as the server gave them
        ShowStatus(text, problem);
        ResolveLinks();
        AfterProfileChange();
        StartRecent();
        StartIndexing(false);
    } else {
        ShowStatus(text, problem);
        FillSettingsRoots();
        FillPlaces();
        FillFavorites();
    }
    NotifyOtherWindows(this, this);
}

}  // namespace pelidor
