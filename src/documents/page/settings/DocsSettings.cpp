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
#include "documents/page/items/DocsWebLinks.h"
#include "documents/page/notes/DocsNotes.h"
#include "documents/page/settings/DocsSettingsSection.h"
#include "look/Palette.h"
#include "look/SettingsColumns.h"
#include "documents/page/DocsFollowing.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/page/pointer/DocsPointer.h"
#include "documents/page/pointer/DocsTypeChips.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/page/sharing/DocsSharing.h"
#include "documents/page/reading/DocsReadingRules.h"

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
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace pelidor {

using namespace docs;

namespace {

// The settings controls are built once by BuildSettings and then filled again from the profile,
// the snapshot and this computer's settings whenever one of these changes. FFilling is set during
// a fill, so that setting a control does not act like a click of the user. A click that changes
// the profile follows the same path: change it, save it, fill the controls and places, and start a
// reading where the set of files may differ. Slow steps get copies on a worker and come back
// through OnPage, while FDiskLooking and FPlaceMoving keep a second search or move from starting.
const QString kStillLoading = QStringLiteral("Documents: still loading, try again in a moment.");

// The name box: Enter renames, and the key goes no further.
class TRootNameEdit final : public QLineEdit {
public:
    TRootNameEdit(QWidget* parent, std::function<void()> enter) : QLineEdit(parent), FEnter(std::move(enter)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Qt has separate codes for the main Enter key and the one on the number pad. The base
        // class does not see either, so it sends no returnPressed or editingFinished for them.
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
    // The texts may hold paths and names, and as plain text a "<" in them is shown as it is.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumHeight(0);
    // Lifts any height limit from NewLabel, so that the label can grow with its wrapped lines.
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void ClearChildren(QWidget* box)
{
    // The loop runs over a list collected beforehand, so deleting children does not disturb it.
    // Only direct children are named, as each one deletes its own.
    for (QWidget* child : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

// Runs a step on the UI thread while the page lives; a failure of it is logged.
void OnPage(const IAlivePtr& alive, QPointer<TDocsPage> page, std::function<void(TDocsPage&)> step)
{
    DeliverToUi(alive, [page, step = std::move(step)] {
        // A second guard beside the alive token: the pointer becomes null when the page object is
        // destroyed.
        if (!page)
            return;
        // The step is called from the event loop, and Qt does not allow an exception to pass
        // through it.
        try {
            step(*page);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Documents: Settings: ") + QString::fromUtf8(e.what()));
        }
    });
}

}  // namespace

// Returns a reference to the function that asks for a folder, so it can be replaced by another.
// The default opens the system's dialog, which gives an empty text when the user cancels.
std::function<QString(QWidget* parent, const QString& caption)>& TDocsPage::PickFolderSeam()
{
    static std::function<QString(QWidget*, const QString&)> pick = [](QWidget* parent, const QString& caption) {
        return QFileDialog::getExistingDirectory(parent, caption);
    };
    return pick;
}

QListView* TDocsSettingsSection::SettingsRoots() const { return FSetRoots; }
const TDocRowModel* TDocsSettingsSection::SettingsRootsModel() const { return FSetRootsModel; }
QLineEdit* TDocsSettingsSection::SettingsName() const { return FSetName; }
QWidget* TDocsSettingsSection::SettingsDisks() const { return FSetDisks; }
QWidget* TDocsSettingsSection::SettingsSuggest() const { return FSetSuggest; }
QWidget* TDocsSettingsSection::SettingsReadBar() const { return FSetReadBar; }
QLabel* TDocsSettingsSection::SettingsReadLabel() const { return FSetReadLbl; }

// The main window's page offers the section while it lives.
void TDocsPage::JoinSettings()
{
    // A follower does not offer the section; its leader does.
    if (FFollower)
        return;
    // The hook looks up the page in the given window at each call rather than holding on to this
    // one. It returns null when that window has no documents page.
    SettingsHooks().BuildDocumentsSection = [](TPageWindow& form, QScrollArea* scroll) -> TSettingsColumns* {
        auto* page = dynamic_cast<TDocsPage*>(EmbeddedPage(form, piDocuments));
        return page ? page->SettingsSection().BuildSettings(scroll) : nullptr;
    };
    // A Settings page built before this page gets the section now.
    QPointer<TDocsPage> self(this);
    // Queued, so it runs from the event loop after the present call has finished. By then the page
    // may be gone, hence the guarded pointer.
    QMetaObject::invokeMethod(
        this,
        [self] {
            TPageWindow* form = self ? self->FHost.Window : nullptr;
            TSettingsPage* settings = form ? SettingsPageOf(*form) : nullptr;
            // Builds nothing if the settings page does not exist yet, has the section already or
            // belongs to a window that embeds another documents page. The hook serves the first
            // case later.
            if (!settings || settings->FSetCols[stDocuments] || EmbeddedPage(*form, piDocuments) != self)
                return;
            settings->FSetCols[stDocuments] = self->SettingsSection().BuildSettings(settings->FSetPages[stDocuments]);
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

QPushButton* TDocsSettingsSection::SettingsFlowButton(QWidget* parent, const QString& caption, double minimum,
                                                      const QString& hint)
{
    QPushButton* button = MakeButton(parent, caption, hint, 28, minimum);
    // The caption doubles as the object name, by which a button can be found among the children.
    button->setObjectName(caption);
    button->setFixedHeight(30);
    return button;
}

// Creates all controls first and fills them last, because filling needs the list, the reading row
// and the options to exist. The columns are returned to the settings page.
TSettingsColumns* TDocsSettingsSection::BuildSettings(QScrollArea* scroll)
{
    FSetCols = TSettingsColumns::CreateIn(scroll, scroll, QStringLiteral("Documents"), 50);
    // FSetBox is what the fill methods test to see whether the section has been built.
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
        new TDocRowDelegate(model, [this](const TDocRow& row, int size) { return FPage.RowIcon(row, size); },
                            FSetRoots));
    FSetRoots->setObjectName(QStringLiteral("SettingsRoots"));
    FSetRoots->setFrameShape(QFrame::StyledPanel);
    FSetRoots->setToolTip(
        QStringLiteral("The folders and disks searched on the Documents page. Click one to rename or remove it."));
    // The page is the context object of this and the following connections, so Qt drops them when
    // the page is destroyed.
    QObject::connect(FSetRoots, &QListView::clicked, &FPage,
                     [this](const QModelIndex& index) { SettingsRootClick(index.row()); });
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
    // Starts hidden. ShowRootRows takes the bar's visibility as the sign that a reading runs.
    FSetReadBar->hide();
    readLayout->addWidget(FSetReadBar, 0, Qt::AlignVCenter);
    FSetReadLbl = MakeLabel(FSetReadRow, QString(), 12, ThemeMutedTextColor(), false);
    FSetReadLbl->setObjectName(QStringLiteral("SettingsReadLabel"));
    FSetReadLbl->setFixedHeight(22);
    // The label must receive mouse events, or its tooltip would not appear.
    FSetReadLbl->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FSetReadLbl->setToolTip(QStringLiteral("How far the reading of the file names got"));
    readLayout->addWidget(FSetReadLbl, 1);

    auto* buttons = new TFlowRow(left, 8, 4);
    buttons->setObjectName(QStringLiteral("SettingsRootButtons"));
    SetStackMargins(buttons, 0, 0, 0, 8);
    QPushButton* addFolder = SettingsFlowButton(
        buttons, QStringLiteral("Add folder..."), 110,
        QStringLiteral("Pick a folder to search, for example your Dropbox, OneDrive or a USB drive"));
    QObject::connect(addFolder, &QPushButton::clicked, &FPage, [this] { AddFolderClick(); });
    QPushButton* addDisk = SettingsFlowButton(
        buttons, QStringLiteral("Add removable disk..."), 150,
        QStringLiteral("Lists the USB disks, memory cards and CDs/DVDs in the drives now (on the right); click one to "
                       "add it. It is known by its label (the sticker), not by its drive letter."));
    QObject::connect(addDisk, &QPushButton::clicked, &FPage, [this] { AddDiskClick(); });
    QPushButton* remove = SettingsFlowButton(
        buttons, QStringLiteral("Remove"), 90,
        QStringLiteral("Stops searching the folder picked in the list (nothing is deleted)"));
    QObject::connect(remove, &QPushButton::clicked, &FPage, [this] { RemoveRootClick(); });
    QPushButton* again = SettingsFlowButton(
        buttons, QStringLiteral("Look for them again"), 140,
        QStringLiteral("Finds the folders on this computer again and lists their files (CDs and DVDs too: they are "
                       "only read again with this button)"));
    QObject::connect(again, &QPushButton::clicked, &FPage, [this] { FindRootsAgainClick(); });

    auto* nameRow = new QWidget(left);
    nameRow->setObjectName(QStringLiteral("SettingsNameRow"));
    nameRow->setFixedHeight(30);
    auto* nameLayout = new QHBoxLayout(nameRow);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(8);
    QLabel* nameCaption = NewLabel(nameRow, QStringLiteral("Name:"), 13, ThemeTextColor(), false);
    nameCaption->setFixedWidth(int(MeasureTextWidth(nameCaption->text(), 8, 40, false)));
    nameLayout->addWidget(nameCaption);
    // Enter in the box and the Rename button both lead to RenameRootClick.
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
    QObject::connect(rename, &QPushButton::clicked, &FPage, [this] { RenameRootClick(); });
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
    // No search for disks is started here. Until one was asked for, the row shows the hint to
    // click the button.
    FillDiskButtons();
    BuildOptions(right);

    // 4.
    FillSettingsRoots();
    return FSetCols;
}

// ---- filling ------------------------------------------------------------------------------

void TDocsSettingsSection::FillSettingsRoots()
{
    // The hidden types are loaded even when the section has not been built, so this must stay
    // above the test of FSetBox.
    FPage.TypeChips().LoadHiddenTypes();
    if (!FSetBox)
        return;
    // Setting a check box sends its toggled signal, and the handlers return while this flag is
    // set. Without it a fill would save the profile again.
    FPage.FFilling = true;
    try {
        ShowRootRows();
        FillSuggestions();
        FPage.Notes().FillNotesBox();
        FillOptions();
    } catch (...) {
        // The flag must also fall on failure, or later clicks on the options would be ignored. The
        // layout is brought up to date before the error goes on.
        FPage.FFilling = false;
        FSetCols->Relayout();
        throw;
    }
    FPage.FFilling = false;
    FSetCols->Relayout();
}

// The small fill: only the rows of the list are renewed. Suggestions, options and the text being
// typed in the file types box stay as they are.
void TDocsSettingsSection::FillSettingsRootRows()
{
    if (!FSetBox)
        return;
    FPage.FFilling = true;
    try {
        ShowRootRows();
    } catch (...) {
        FPage.FFilling = false;
        throw;
    }
    FPage.FFilling = false;
}

void TDocsSettingsSection::ShowRootRows()
{
    TSettingsRootsInput in;
    in.Roots = FPage.Profile().Roots;
    in.Loaded = FPage.ProfileLoaded();
    // isVisibleTo asks whether the bar itself is switched on within its row. isVisible would be
    // false whenever the Settings page is not on screen, even during a reading.
    in.Reading = FSetReadBar->isVisibleTo(FSetReadRow);  // shown while a reading runs
    // A bare pointer is enough, since the rows are built before this method returns.
    in.Snapshot = FPage.FOwnSnap.get();
    in.Catalog = [this](const QString& id) { return FPage.Reading().CatalogText(id); };
    FPage.ShowRows(FSetRoots, *FSetRootsModel, BuildSettingsRootRows(in), dvDetails, 48);
    // This clears the selection, but the view keeps its current index. Callers that want a row
    // picked must select it after the fill.
    FSetRoots->clearSelection();
}

void TDocsSettingsSection::FillSuggestions()
{
    // The buttons are made anew each time, so a place that has since been added to the profile is
    // no longer offered.
    ClearChildren(FSetSuggest);
    for (const TFoundKind& place : SuggestedPlaces(FPage.FKinds, FPage.Profile().Roots)) {
        QPushButton* button = SettingsFlowButton(FSetSuggest, QStringLiteral("Add ") + RootKindName(place.Kind), 90,
                                                 QDir::toNativeSeparators(place.Path));
        button->setProperty("tag", int(place.Kind));
        // The button keeps the kind, not an index into the list, so a list that changes later
        // cannot lead it to another place.
        QObject::connect(button, &QPushButton::clicked, &FPage,
                         [this, kind = int(place.Kind)] { SuggestionClick(kind); });
        // A widget added to a parent that is already visible stays hidden until it is shown.
        button->show();
    }
    static_cast<TFlowRow*>(FSetSuggest.data())->Arrange();
}

void TDocsSettingsSection::FillDiskButtons()
{
    if (!FSetDisks)
        return;
    ClearChildren(FSetDisks);
    // Empty both before the first search and after a search that found nothing; the row shows the
    // same hint for either.
    if (FDisks.isEmpty()) {
        QLabel* none = NewLabel(FSetDisks, QStringLiteral("Click Add removable disk to list them."), 12,
                                ThemeMutedTextColor(), false);
        none->setFixedSize(int(MeasureTextWidth(none->text(), 8, 100, false)), 30);
        none->show();
    }
    for (qint32 i = 0; i < FDisks.size(); ++i) {
        // A disk already in the profile keeps its button, but the button is disabled. FindDiskRoot
        // gives a negative number when the disk is not there.
        const TDiskButton shown = DiskButtonOf(FDisks[i], FindDiskRoot(FPage.Profile().Roots, FDisks[i]) >= 0);
        QPushButton* button = MakeButton(FSetDisks, shown.Caption, shown.Hint, 28, 110);
        button->setFixedHeight(30);
        button->setProperty("tag", i);
        button->setEnabled(!shown.Added);
        // The index fits FDisks because the search sets the list and calls this method in the same
        // step on the UI thread.
        QObject::connect(button, &QPushButton::clicked, &FPage, [this, i] { DiskButtonClick(i); });
        button->show();
    }
    if (FSetCols)
        FSetCols->Relayout();
    static_cast<TFlowRow*>(FSetDisks.data())->Arrange();
}

void TDocsSettingsSection::SetReadRowMode(bool quiet, bool only, qint64 expect)
{
    // Sets the kind of reading that the next progress reports describe, and starts the step count
    // again at 0.
    FReadMode = {quiet, only, expect};
    FReadStep = 0;
}

void TDocsSettingsSection::ShowReadProgress(qint64 files, qint64 folders, const QString& folder)
{
    // The row's visibility, bar value and text come from ReadRowOf together, so the three belong
    // to the same report.
    const TReadRow row = ReadRowOf(FReadMode, files, folders, folder, FReadStep);
    if (!FSetReadBar || !FSetReadLbl)
        return;
    FSetReadBar->setVisible(row.Shown);
    FSetReadBar->setValue(row.Value);
    // The cast needs a label that really is a TFitLabel; the field is filled by MakeLabel in
    // BuildSettings.
    static_cast<TFitLabel*>(FSetReadLbl.data())->SetFullText(row.Text);
}

// ---- the list's rows ------------------------------------------------------------------------

qint32 TDocsSettingsSection::SelectedSettingsRoot() const
{
    // Returns the index in the profile's list of folders, not the row number, or -1 when nothing
    // usable is picked.
    if (!FSetRoots)
        return -1;
    const QModelIndex index = FSetRoots->currentIndex();
    // Both tests are needed: after a fill the view may still have a current index although no row
    // is selected.
    if (!index.isValid() || !FSetRoots->selectionModel()->isSelected(index))
        return -1;
    const qint32 tag = FSetRootsModel->TagAt(index.row());
    // The tag is checked against the present list, since a row may stand for something else than a
    // folder or be older than the profile.
    return tag >= 0 && tag < FPage.Profile().Roots.size() ? tag : -1;
}

// Picks the row of a folder by its index in the profile. If no row carries the tag, the selection
// stays as it is.
void TDocsSettingsSection::SelectSettingsRoot(qint32 tag)
{
    const qint32 row = FSetRootsModel->RowOfTag(tag);
    if (row < 0)
        return;
    const QModelIndex index = FSetRootsModel->index(row);
    FSetRoots->setCurrentIndex(index);
    // Sets the selection as well as the current index, because SelectedSettingsRoot asks for both.
    FSetRoots->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

void TDocsSettingsSection::SettingsRootClick(qint32 row)
{
    if (!FSetRoots || row < 0 || row >= FSetRootsModel->Count())
        return;
    const QModelIndex index = FSetRootsModel->index(row);
    FSetRoots->setCurrentIndex(index);
    FSetRoots->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    const qint32 tag = FSetRootsModel->TagAt(row);
    // Only the row of a real folder puts its name in the box; for another row the text there
    // stays.
    if (tag >= 0 && tag < FPage.Profile().Roots.size())
        FSetName->setText(FPage.Profile().Roots[tag].Name);
}

// ---- adding folders -------------------------------------------------------------------------

void TDocsSettingsSection::AddFolderClick()
{
    // A folder added before the profile is loaded would go into a list that the loaded one may
    // replace, so the user is asked to wait.
    if (!FPage.ProfileLoaded()) {
        FPage.ShowStatus(kStillLoading, false);
        return;
    }
    // Tells the host that a dialog is open. The call with false must follow on every way out, so
    // it stands both in the handler below and after the dialog.
    if (FPage.FHost.Dialog)
        FPage.FHost.Dialog(true);
    QString folder;
    try {
        folder = TDocsPage::PickFolderSeam()(&FPage, QStringLiteral("Pick a folder to search on the Documents page"));
    } catch (...) {
        if (FPage.FHost.Dialog)
            FPage.FHost.Dialog(false);
        throw;
    }
    if (FPage.FHost.Dialog)
        FPage.FHost.Dialog(false);
    // An empty text means that the user cancelled.
    if (!folder.trimmed().isEmpty())
        AddRootFromPath(folder);
}

// Takes the first place of the kind. If it is no longer among the places found, the click does
// nothing.
void TDocsSettingsSection::SuggestionClick(int kind)
{
    for (const TFoundKind& place : FPage.FKinds)
        if (int(place.Kind) == kind) {
            AddRootFromPath(place.Path);
            return;
        }
}

void TDocsSettingsSection::AddRootFromPath(const QString& path)
{
    const bool mark = FPage.Profile().MarkFolders;
    // A copy for the worker, which must not read the profile itself. RootMade checks again against
    // the live list, as this copy can be out of date by then.
    const QList<TDocRoot> known = FPage.Profile().Roots;
    FPage.ShowStatus(QStringLiteral("Documents: adding ") + path + QStringLiteral("..."), false);
    const IAlivePtr alive = FPage.FAlive;
    const QPointer<TDocsPage> self(&FPage);
    RunOnThread(QStringLiteral("Documents"), [path, mark, known, alive, self] {
        TDocRoot root = RootFromPath(path);
        QString error;
        const QString marker = ReadFolderMarker(root.FullPath);
        // A marker in the folder carries the ID given to it earlier, perhaps by another computer,
        // and it replaces the ID just made. The folder is then the same entry wherever it is
        // found.
        if (!marker.isEmpty()) {
            root.Id = marker;
            root.Marked = true;
        }
        // A folder the list holds already keeps what it carries: a marker with a new id
        // would hide it from its own folder.
        if (DuplicateRootIndex(known, root) < 0) {
            // A marker is written only if there is none, the option is on and the folder is not on
            // an optical disc. A failure leaves Marked false and a reason in the error text, and
            // the folder is still added.
            if (marker.isEmpty() && mark && !root.Optical)
                root.Marked = WriteFolderMarker(root.FullPath, root.Id, root.Name, error);
            // Remembers where this folder lies on this computer. CheckAwayRoots reads the path
            // back by the same ID.
            SetFolderPath(root.Id, root.FullPath);
        }
        OnPage(alive, self, [root, error](TDocsPage& page) { page.SettingsSection().RootMade(root, error); });
    });
}

// Finishes adding a folder on the UI thread: adds it, saves, starts its reading and then fills the
// lists.
void TDocsSettingsSection::RootMade(const TDocRoot& root, const QString& markerError)
{
    // Two clicks can each have a worker running for the same folder, both started before it was in
    // the list. The second to arrive ends here.
    if (DuplicateRootIndex(FPage.Profile().Roots, root) >= 0) {
        FPage.ShowStatus(QStringLiteral("Documents: ") + root.Name + QStringLiteral(" is in the list already."), false);
        return;
    }
    FPage.Profile().Roots << root;
    FPage.SaveProfile();
    // Without a marker the folder stays in the list and the user is told how it is found. An empty
    // error means that no marker was asked for or needed, which is no problem.
    if (!root.Marked && !markerError.isEmpty())
        FPage.ShowStatus(QStringLiteral("Documents: added ") + root.Name +
                       QStringLiteral(", but the small marker file could not be written (") + markerError +
                       QStringLiteral("). It is still found by its kind and path."),
                   true);
    else
        FPage.Reading().AnnounceReading(root.Id,
                                        QStringLiteral("Documents: added ") + root.Name + QStringLiteral(". Reading its files..."));
    // The last argument names the new folder alone.
    FPage.Reading().StartIndexing(false, {}, {root.Id});
    FillSettingsRoots();
    FPage.FillPlaces();
}

// ---- disks --------------------------------------------------------------------------------

void TDocsSettingsSection::AddDiskClick()
{
    if (!FPage.ProfileLoaded()) {
        FPage.ShowStatus(kStillLoading, false);
        return;
    }
    // A second click while the drives are being looked at is ignored.
    if (FDiskLooking)
        return;
    FDiskLooking = true;
    FPage.ShowStatus(QStringLiteral("Documents: looking for disks and discs in the drives..."), false);
    const IAlivePtr alive = FPage.FAlive;
    const QPointer<TDocsPage> self(&FPage);
    RunOnThread(QStringLiteral("Documents"), [alive, self] {
        QList<TDiskInfo> disks;
        try {
            disks = ListDisks();
        } catch (...) {
            // The search may be asked for again.
            OnPage(alive, self, [](TDocsPage& page) { page.SettingsSection().FDiskLooking = false; });
            throw;
        }
        OnPage(alive, self, [disks](TDocsPage& page) {
            // The flag, the list and the buttons change in one step, so no click can fall between
            // the new list and the old buttons.
            page.SettingsSection().FDiskLooking = false;
            page.SettingsSection().FDisks = disks;
            page.SettingsSection().FillDiskButtons();
            page.ShowStatus(DisksFoundText(qint32(disks.size())), false);
        });
    });
}

void TDocsSettingsSection::DiskButtonClick(int index)
{
    if (index >= 0 && index < FDisks.size())
        AddDisk(FDisks[index]);
}

// Adds a disk found in the drives, with its drive as the path on this computer. Unlike
// AddRootFromPath it needs no worker, as the facts about the disk were gathered by the search.
void TDocsSettingsSection::AddDisk(const TDiskInfo& disk)
{
    if (!FPage.ProfileLoaded())
        return;
    if (FindDiskRoot(FPage.Profile().Roots, disk) >= 0) {
        FPage.ShowStatus(QStringLiteral("Documents: that disk is in the list already."), false);
        return;
    }
    const bool shared = AppendDiskRoot(FPage.Profile().Roots, RootFromDisk(disk), disk);
    // Read back from the list, so it is the entry as AppendDiskRoot put it there. It is a copy and
    // stays valid if the list changes.
    const TDocRoot root = FPage.Profile().Roots.last();
    SetFolderPath(root.Id, disk.Drive);
    FPage.SaveProfile();
    FPage.Reading().StartIndexing(false, {}, {root.Id});
    FillSettingsRoots();
    // The disk is in the profile now, so its button is made again as disabled.
    FillDiskButtons();
    FPage.FillPlaces();
    if (FSetRoots) {
        // Must come after the fill, which clears the selection. With three folders in the list the
        // new one has index 2.
        SelectSettingsRoot(qint32(FPage.Profile().Roots.size()) - 1);
        FSetName->setText(root.Name);
    }
    bool problem = false;
    const QString text = DiskAddedText(root, disk, shared, problem);
    if (problem)
        FPage.ShowStatus(text, true);
    else
        FPage.Reading().AnnounceReading(root.Id, text);
    // When the added disk needs attention, its name is selected in the box, so the user can type
    // over it and press Enter at once.
    if (problem && FSetName) {
        FSetName->setFocus();
        FSetName->selectAll();
    }
}

// ---- rename, remove, read again ---------------------------------------------------------------

void TDocsSettingsSection::RenameRootClick()
{
    if (!FPage.ProfileLoaded() || !FSetName)
        return;
    // The index is kept for the whole method, and no folder is added or removed in between, so it
    // can pick the same row again at the end.
    const qint32 i = SelectedSettingsRoot();
    if (i < 0) {
        FPage.ShowStatus(QStringLiteral("Documents: click a folder or disk in the list first, then type its name."),
                         false);
        return;
    }
    const QString name = FSetName->text().trimmed();
    // An empty name is not taken; the old one stays and no message is shown.
    if (name.isEmpty())
        return;
    TDocRoot& root = FPage.Profile().Roots[i];
    root.Name = name;
    // Copied because the change of the snapshot runs later and must not refer to the profile's
    // entry.
    const QString id = root.Id;
    FPage.SaveProfile();
    // The snapshot is shared with the workers that search it: the new name goes into a copy,
    // made off the UI thread.
    TDocsPage* owner = FPage.FLeader ? FPage.FLeader.data() : &FPage;
    if (owner->FOwnSnap) {
        const qint32 k = pelidor::FoundRootIndex(owner->FOwnSnap.get(), id);
        // No copy of the snapshot is made when it does not hold the folder or shows the name
        // already.
        if (k >= 0 && owner->FOwnSnap->Roots[k].Name != name) {
            // Set only if this page follows another. The guarded pointer is needed since the
            // follower may close before the leader's change is done.
            const QPointer<TDocsPage> follower = owner != &FPage ? &FPage : nullptr;
            owner->Reading().ChangePlaces(
                [id, name](QList<TFoundRoot>& places) {
                    for (TFoundRoot& found : places)
                        if (found.Id.compare(id, Qt::CaseInsensitive) == 0)
                            found.Name = name;
                },
                [owner, follower] {
                    // The leader has a new snapshot by now, and the follower takes the same one
                    // instead of keeping the list with the old name.
                    if (follower)
                        follower->FOwnSnap = owner->FOwnSnap;
                });
        }
    }
    FPage.ShowStatus(QStringLiteral("Documents: renamed to ") + name + QStringLiteral("."), false);
    FillSettingsRoots();
    FPage.FillPlaces();
    // The fill cleared the selection, so the row is picked again and the folder can be renamed
    // once more without a click.
    SelectSettingsRoot(i);
}

void TDocsSettingsSection::RemoveRootClick()
{
    if (!FPage.ProfileLoaded())
        return;
    const qint32 i = SelectedSettingsRoot();
    if (i < 0) {
        FPage.ShowStatus(QStringLiteral("Documents: click a folder in the list first, then Remove."), false);
        return;
    }
    // The name is taken before the entry is removed, as the message below still needs it.
    const QString name = FPage.Profile().Roots[i].Name;
    FPage.Profile().Roots.removeAt(i);
    // Removing an entry shifts the later ones: with index 1 removed, the folder at 2 moves to 1. A
    // shown place kept by its old index could then mean another folder, so it is reset.
    FPage.SetShownPlaceIndex(-1);
    FPage.SaveProfile();
    FPage.ShowStatus(QStringLiteral("Documents: ") + name +
                         QStringLiteral(" is no longer searched. Nothing was deleted."),
                     false);
    FillSettingsRoots();
    FillDiskButtons();  // a disk that was in the list may be added again
    FPage.FillPlaces();
    // No discs are named here, so this reading does not ask for them to be read again as
    // FindRootsAgainClick does.
    FPage.Reading().StartIndexing(false);
}

void TDocsSettingsSection::FindRootsAgainClick()
{
    if (!FPage.ProfileLoaded())
        return;
    QStringList discs;
    // Discs are collected by ID and passed along, because they are read again only when asked for
    // with this button.
    for (const TDocRoot& root : FPage.Profile().Roots)
        if (root.Optical)
            discs << root.Id;
    FPage.Reading().StartIndexing(false, discs);
    FPage.Reading().StartRecent();
    FPage.FocusSearch();
}

// ---- the right column: options, file types and the profile's place ---------------------------

namespace {

// The texts of one file type button. Name is a plain literal, as it serves only as the object
// name.
struct TOptionText {
    const char* Name;
    QString Caption;
    QString Hint;
};

// Makes a check box whose caption wraps in the narrow column. The last argument is the space below
// it.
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

// Makes the controls and connects them without setting any values; FillOptions does that later
// under FFilling.
void TDocsSettingsSection::BuildOptions(QWidget* right)
{
    FSetMark = OptionBox(right, "SettingsMark",
                         QStringLiteral("Put a small hidden file (.pelidor-folder.json) in each folder I add, so my "
                                        "other computers find it for sure"),
                         QStringLiteral("The file only holds the folder's ID. It is hidden and read-only, and safe to "
                                        "delete."),
                         2);
    QObject::connect(FSetMark, &QCheckBox::toggled, &FPage, [this] { MarkOptionChange(); });
    FSetDouble = OptionBox(right, "SettingsDouble",
                           QStringLiteral("Open documents with a double click (off: one click opens them)"),
                           QStringLiteral("On: one click only picks the document, a second click right after opens it. "
                                          "The guard against opening the same file twice works either way."),
                           2);
    QObject::connect(FSetDouble, &QCheckBox::toggled, &FPage, [this] { DoubleClickOptionChange(); });
    FPage.Notes().BuildNotesBox(right);
    SetStackMargins(FPage.Notes().SettingsNotesBox(), 0, 0, 0, 2);
    // No signal is connected here, as the box is handed to the preview pane.
    FPage.PreviewPane().AttachPreviewBox(OptionBox(
        right, "SettingsPreview", QStringLiteral("Show a preview of the picked file under the list"),
        QStringLiteral("Pictures, text and PDF files are shown by Pelidorion itself; other kinds of file have no "
                       "preview on this system. Files only in the cloud are not "
                       "downloaded for it. The same as the Preview button above the list. This computer only."),
        2));
    FSetPatrol = OptionBox(right, "SettingsPatrol",
                           QStringLiteral("Read all folders again every 10 minutes (more disk and network use)"),
                           QStringLiteral("Off: all folders are read once when Pelidorion starts; after that only the "
                                          "folders you opened files from, and Desktop, Downloads and Documents, are "
                                          "read again every few minutes. Search results are always checked. This "
                                          "computer only."),
                           10);
    QObject::connect(FSetPatrol, &QCheckBox::toggled, &FPage, [this] { PatrolOptionChange(); });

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
    // The mode is also the index into the texts and into the list of buttons, so the order of the
    // three entries must follow the order of the modes.
    for (int mode = emAll; mode <= emCustom; ++mode) {
        QPushButton* button = MakeButton(typeRow, typeTexts[mode].Caption, typeTexts[mode].Hint, 24, 90);
        button->setObjectName(QLatin1String(typeTexts[mode].Name));
        button->setFixedHeight(30);
        button->setCheckable(true);
        button->setProperty("tag", mode);
        QObject::connect(button, &QPushButton::clicked, &FPage, [this, mode] { TypeModeClick(mode); });
        FSetTypeBtns << button;
    }
    FSetCustom = new QLineEdit(right);
    FSetCustom->setObjectName(QStringLiteral("SettingsCustomTypes"));
    FSetCustom->setFixedSize(260, 30);
    FSetCustom->setPlaceholderText(QStringLiteral(".xlsx .docx .pdf"));
    FSetCustom->setToolTip(QStringLiteral("The file types searched with Only these, for example .xlsx .docx .pdf"));
    SetStackMargins(FSetCustom, 0, 0, 0, 10);
    // Qt sends this when the box loses the focus as well as on Enter, also if nothing was typed.
    // The handler therefore compares before it acts.
    QObject::connect(FSetCustom, &QLineEdit::editingFinished, &FPage, [this] { CustomTypesExit(); });

    FSetProfileLbl = WrappedLabel(right, QString(), 12, ThemeTextColor());
    FSetProfileLbl->setObjectName(QStringLiteral("SettingsProfilePlace"));
    FSetProfileLbl->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FSetProfileLbl->setToolTip(QStringLiteral("Where the Documents settings are kept"));
    FSetProfileRow = new TFlowRow(right, 8, 4);
    FSetProfileRow->setObjectName(QStringLiteral("SettingsProfileRow"));
}

void TDocsSettingsSection::FillOptions()
{
    // Nothing to fill until BuildOptions has made the controls; the first of them stands for all.
    if (!FSetMark)
        return;
    // Called only inside the fill: the change handlers stay silent.
    FSetMark->setChecked(FPage.Profile().MarkFolders);
    FSetDouble->setChecked(FPage.Profile().OpenDoubleClick);
    if (FPage.FSetPreview)
        FPage.FSetPreview->setChecked(TDocsPreviewPane::PreviewSetting());
    // This option belongs to the computer, not to the profile, so it is read from the computer's
    // own settings.
    FSetPatrol->setChecked(PatrolAllValue(Stored(QStringLiteral("PatrolAll"))));
    ShowTypeMode();
    FSetCustom->setText(FPage.Profile().CustomExts);
    // The box shows its types in every mode but can be edited only while the page searches just
    // these types.
    FSetCustom->setEnabled(FPage.Profile().ExtMode == emCustom);

    const IProfileStorePtr store = FPage.Store();
    const TProfilePlaceView view =
        ProfilePlaceViewOf(bool(store), store && store->OnServer(), store ? store->Where() : QString(), FPage.FKinds);
    FSetProfileLbl->setText(view.Text);  // plain text: nothing in it is read as a mark
    ClearChildren(FSetProfileRow);
    FSetProfileRow->setVisible(view.RowShown);
    for (const TPlaceButton& place : view.Buttons) {
        QPushButton* button = SettingsFlowButton(FSetProfileRow, place.Caption, 110, place.Hint);
        button->setProperty("tag", place.Tag);
        QObject::connect(button, &QPushButton::clicked, &FPage, [this, tag = place.Tag] { ProfilePlaceClick(tag); });
        button->ensurePolished();  // zoomed now, so that the row is measured at its zoomed height
        button->show();
    }
    static_cast<TFlowRow*>(FSetProfileRow.data())->Arrange();
}

void TDocsSettingsSection::ShowTypeMode()
{
    for (qsizetype mode = 0; mode < FSetTypeBtns.size(); ++mode)
        if (FSetTypeBtns[mode])
            FSetTypeBtns[mode]->setChecked(mode == FPage.Profile().ExtMode);
}

void TDocsSettingsSection::MarkOptionChange()
{
    // Returns during a fill, when the box was set by the program, and before the profile is
    // loaded, when saving would store an unfinished one.
    if (FPage.Filling() || !FPage.ProfileLoaded() || !FSetMark)
        return;
    FPage.Profile().MarkFolders = FSetMark->isChecked();
    FPage.SaveProfile();
}

void TDocsSettingsSection::DoubleClickOptionChange()
{
    if (FPage.Filling() || !FPage.ProfileLoaded() || !FSetDouble)
        return;
    FPage.Profile().OpenDoubleClick = FSetDouble->isChecked();
    // The remembered click is dropped, so a click made under the old setting is not paired with
    // one made under the new.
    FPage.Pointer().ForgetClick();
    FPage.SaveProfile();
}

void TDocsSettingsSection::PatrolOptionChange()
{
    // The loaded profile is not asked for, since the value goes to this computer's settings and
    // not into the profile.
    if (FPage.Filling() || !FSetPatrol)
        return;
    WriteComputerValue(kSection, QStringLiteral("PatrolAll"), FSetPatrol->isChecked() ? QStringLiteral("1")
                                                                                       : QStringLiteral("0"));
}

void TDocsSettingsSection::TypeModeClick(int mode)
{
    if (FPage.Filling())
        return;
    // Pressing the button of the present mode changes nothing and starts no reading. The range is
    // tested before the number is turned into a mode.
    if (FPage.ProfileLoaded() && mode >= emAll && mode <= emCustom && mode != FPage.Profile().ExtMode) {
        FPage.Profile().ExtMode = TExtMode(mode);
        // The first change to "Only these:" with no types typed yet fills in a starting list, so
        // the search is not left without any type.
        if (FPage.Profile().ExtMode == emCustom && TrimText(FPage.Profile().CustomExts).isEmpty())
            FPage.Profile().CustomExts = kFirstCustomExts;
        TypesChanged();
    }
    ShowTypeMode();  // the pressed button stays pressed, and only it
}

void TDocsSettingsSection::CustomTypesExit()
{
    if (FPage.Filling() || !FPage.ProfileLoaded() || !FSetCustom)
        return;
    // The typed text is compared in its stored form. If only the spacing differs, both sides are
    // equal and nothing is saved or read again.
    const QString kept = CustomExtsText(FSetCustom->text());
    if (kept == FPage.Profile().CustomExts)
        return;
    FPage.Profile().CustomExts = kept;
    // In the other modes the typed list does not affect what is searched, so it is saved without a
    // new reading.
    if (FPage.Profile().ExtMode == emCustom)
        TypesChanged();
    else
        FPage.SaveProfile();
}

void TDocsSettingsSection::TypesChanged()
{
    // Saves first, then renews the controls and starts the recent list and the full reading, since
    // both depend on the file types.
    FPage.SaveProfile();
    FillSettingsRoots();
    FPage.Reading().StartRecent();
    FPage.Reading().StartIndexing(false);
}

void TDocsSettingsSection::ProfilePlaceClick(int tag)
{
    // One move at a time: a second one could finish in the other order and leave the page on the
    // wrong store.
    if (!FPage.ProfileLoaded() || FPlaceMoving)
        return;
    const TPlaceTarget target = PlaceTargetOf(tag, FPage.FKinds, QFileInfo(TAppSettings::FileName()).path());
    // The place behind the button is no longer among those found, so there is nowhere to move to.
    if (target.Folder.isEmpty())
        return;
    if (FPage.Store() && KeptThere(FPage.Store()->Where(), target.Folder)) {
        FPage.ShowStatus(QStringLiteral("Documents: your settings are kept there already."), false);
        return;
    }
    FPlaceMoving = true;
    // The text is made here on the UI thread, so the worker does not touch the profile.
    const QString text = FPage.Profile().ToText();
    const IAlivePtr alive = FPage.FAlive;
    const QPointer<TDocsPage> self(&FPage);
    RunOnThread(QStringLiteral("Documents"), [target, text, alive, self] {
        const TPlaceMove move = MoveProfileTo(target, text);
        OnPage(alive, self,
               [move, name = target.Name](TDocsPage& page) { page.SettingsSection().PlaceMoved(move, name); });
    });
}

void TDocsSettingsSection::PlaceMoved(const TPlaceMove& move, const QString& placeName)
{
    // Cleared for every outcome, also a failed one, so that the user can try again.
    FPlaceMoving = false;
    bool problem = false;
    const QString text = PlaceMoveText(move, placeName, problem);
    // Without a store the move did not finish. The page keeps its present store and profile and
    // only shows the reason.
    if (!move.Store) {
        FPage.ShowStatus(text, problem);
        return;
    }
    FPage.FStore = move.Store;
    // The store and its time change together, so the time kept belongs to the file now in use.
    FPage.FProfileAt = move.At;
    // The new place holds what the page now has: saves go there from now on.
    FPage.FSaves.Release();
    FPage.FHoldTold = false;
    if (move.Found) {
        // The settings found there replace those of the page. Profile is set whenever Found is, so
        // the pointer can be followed here.
        FPage.Profile() = *move.Profile;
        FPage.Sharing().ApplyForeignItems();  // colleagues' items stay as the server gave them
        FPage.ShowStatus(text, problem);
        FPage.WebLinks().ResolveLinks();
        // Folders, file types and favourites may all differ now, so the whole page is brought up
        // to date before the readings start.
        FPage.AfterProfileChange();
        FPage.Reading().StartRecent();
        FPage.Reading().StartIndexing(false);
    } else {
        FPage.ShowStatus(text, problem);
        // The profile itself is the same as before, so no reading is needed. The fill renews the
        // text that tells where the settings are kept.
        FillSettingsRoots();
        FPage.FillPlaces();
        FPage.FillFavorites();
    }
    // Comes last, when this page already has its new store and profile.
    FPage.Following().NotifyOtherWindows(&FPage, &FPage);
}

// ---- the page's forwarders for the other parts' callers ----------------------------------------


}  // namespace pelidor
