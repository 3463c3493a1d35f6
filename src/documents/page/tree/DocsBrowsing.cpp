// Browsing any folder or file from the Documents page: the Browse button and its menu, the
// folder and file dialogs, a browsed folder shown through the search box, the folder
// tree's pick and menu, adding a browsed folder to the Places, and the tree column.

#include "documents/page/tree/DocsBrowsing.h"

#include "documents/page/panes/DocsSidesRules.h"

#include "documents/page/DocsPage.h"

#include "core/Basics.h"
#include "documents/page/tree/DocsBrowseRules.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/tree/FolderTree.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/items/DocsChecklists.h"
#include "documents/page/opening/DocsDocMenu.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/settings/DocsSettingsSection.h"
#include "documents/page/DocsPathRules.h"
#include "documents/page/pointer/DocsPointerRules.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>

namespace pelidor {

using namespace docs;

TDocsBrowsing::TDocsBrowsing(TDocsPage& page) : FPage(page) {}

// ---- the Browse button and the dialogs --------------------------------------------------------

std::function<QString(QWidget*, bool, const QString&, const QString&)>& TDocsBrowsing::BrowseDialogSeam()
{
    // The function lives in one static and is handed out by reference, so whatever is assigned to
    // it serves later dialogs of the whole program until it is put back.
    static std::function<QString(QWidget*, bool, const QString&, const QString&)> ask =
        [](QWidget* parent, bool folder, const QString& caption, const QString& start) {
            if (folder)
                return QFileDialog::getExistingDirectory(parent, caption, start);
            // The typed name is not checked; the file and its folder must exist.
            QFileDialog dialog(parent, caption, start);
            // ExistingFile lets the dialog hand back a single file, so first() is the whole
            // answer. Cancelling or an empty selection gives an empty string, the same "nothing
            // picked" answer that the folder dialog gives.
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setSizeGripEnabled(true);
            return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                       ? dialog.selectedFiles().first()
                       : QString();
        };
    return ask;
}

QPushButton* TDocsBrowsing::BrowseButton() const
{
    return FPage.FUi.BrowseBtn;
}

QPoint TDocsBrowsing::BrowseMenuPoint() const
{
    return FPage.FUi.BrowseBtn->mapToGlobal(QPoint(0, FPage.FUi.BrowseBtn->height()));
}

void TDocsBrowsing::BrowseClick()
{
    // The host may give no text menu. The click then goes straight to the folder dialog, and the
    // menu's other entries are not offered.
    if (!FPage.FHost.TextMenu) {
        BrowseFolder();
        return;
    }
    QStringList captions;
    TPageActions actions;
    // Captions and actions are two lists paired by position. A new TBrowseDo value needs its own
    // case here, or captions grows alone and the entries after it run the wrong action. The
    // entries depend on whether the tree is visible at this moment.
    for (const TBrowseMenuEntry& entry : BrowseMenu(FPage.FUi.Tree && FPage.FUi.Tree->isVisible())) {
        captions << entry.Caption;
        switch (entry.Do) {
        case TBrowseDo::BrowseFolder: actions << [this] { BrowseFolder(); }; break;
        case TBrowseDo::PickFile: actions << [this] { PickAnyFile(); }; break;
        case TBrowseDo::HideTree: actions << [this] { SetTreeShown(false); }; break;
        case TBrowseDo::ShowTree: actions << [this] { ShowTree(); }; break;
        }
    }
    // BrowseMenuPoint is global, but the host is given a point in the coordinates of the page's
    // window, so it is mapped back first.
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(BrowseMenuPoint())));
}

QString TDocsBrowsing::BrowseStartFolder(const QString& path, const QString& fallback) const
{
    // LastBrowse is read afresh at each call, so a folder that BrowseTo has just stored counts for
    // the next dialog.
    return BrowseStartFolderOf(path, fallback, Stored(QStringLiteral("LastBrowse")));
}

QString TDocsBrowsing::AskBrowsePath(bool folder, const QString& caption, const QString& start)
{
    // The seam is called inside the lambda, so an exception from the dialog is caught and logged
    // by DialogPath. Capturing by reference works because DialogPath runs the lambda before it
    // returns.
    return DialogPath(caption, [&] { return BrowseDialogSeam()(&FPage, folder, caption, start); });
}

QString TDocsBrowsing::DialogPath(const QString& caption, const std::function<QString()>& ask)
{
    // The host hears true before the dialog and false after it. The catch below turns a
    // std::exception into an empty path instead of leaving the function, so the closing call still
    // follows a failed dialog.
    if (FPage.FHost.Dialog)
        FPage.FHost.Dialog(true);
    QString path;
    try {
        path = ask();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Documents: the dialog \"") + caption + QStringLiteral("\" failed: ") +
                 QString::fromUtf8(e.what()));
        path.clear();
    }
    if (FPage.FHost.Dialog)
        FPage.FHost.Dialog(false);
    // A path of nothing but spaces counts as no pick. Any other path is returned untrimmed,
    // because spaces at its ends may belong to the name.
    return path.trimmed().isEmpty() ? QString() : path;
}

void TDocsBrowsing::BrowseFolder()
{
    // The dialog's start comes from a path typed in the search box, with the running browse's base
    // as the fallback.
    const QString start = BrowseStartFolder(FPage.TypedPath(FPage.FUi.SearchBox->text().trimmed()), FBrowseBase);
    const QString folder =
        AskBrowsePath(true, QStringLiteral("Pick a folder to look through (it is not added to your Documents folders)"),
                      start);
    // A cancelled or failed dialog leaves the list and the browse base as they were and only gives
    // the focus back to the search box.
    if (folder.isEmpty()) {
        FPage.FUi.SearchBox->setFocus();
        return;
    }
    BrowseTo(folder, true, {}, true);
}

void TDocsBrowsing::PickAnyFile()
{
    const QString start = BrowseStartFolder(FPage.TypedPath(FPage.FUi.SearchBox->text().trimmed()), FBrowseBase);
    const QString file = AskBrowsePath(
        false, QStringLiteral("Pick a file (anywhere; it is not added to your Documents folders)"), start);
    if (file.isEmpty()) {
        FPage.FUi.SearchBox->setFocus();
        return;
    }
    // BrowseTo gives no explanation for a file, even with explain set, so the status line is
    // written here, after the list has changed.
    BrowseTo(file, true, {}, true);
    const QFileInfo info(file);
    QString rootId, rel;
    // A file counts as outside the Documents folders when it resolves to no reference or to one
    // without a root id. The status text mentions this only if the profile marks folders.
    const bool outside = !FPage.Search().PathToRef(file, rootId, rel, true) || rootId.isEmpty();
    FPage.ShowStatus(PickedFileText(info.fileName(), outside && FPage.FProfile->MarkFolders, info.path()), false);
    // The path is captured by value, because the menu is opened through Later and must not depend
    // on this function's locals.
    if (FPage.FHost.TextMenu)
        FPage.Later([this, file] { FPage.DocMenu().ShowDocMenu(file, BrowseMenuPoint(), olNone, -1, {}, {}, -1); });
}

// ---- showing a browsed folder -----------------------------------------------------------------

void TDocsBrowsing::BrowseTo(const QString& path)
{
    BrowseTo(path, false, {}, false);
}

// Leaves the view shown so far, puts the path and the filter words into the search box and lets
// the search fill the list from that text. Both dialogs and the tree's pick end here with newBase
// set; the one-argument form passes neither a new base nor words.
void TDocsBrowsing::BrowseTo(const QString& rawPath, bool newBase, const QString& filter, bool explain)
{
    const QString path = NormalFolderPath(rawPath);
    // Both checks come before the page is touched: an empty path or one that GuardOpen stops
    // leaves the view, the browse base and LastBrowse unchanged.
    if (path.isEmpty() || FPage.Opening().GuardOpen(path))
        return;
    FPage.FUi.CollSortBtn->hide();
    const QFileInfo info(path);
    const bool isFile = info.isFile();
    // For a file the base and LastBrowse take its folder, while the search text is built from the
    // file's own path. With /home/docs/a.txt the folder is /home/docs.
    const QString folder = isFile ? info.path() : path;

    FPage.NavChanged();
    FPage.StepBack(true);
    if (FPage.ChecklistShown())
        FPage.Checklists().HideChecklist();
    // The Deleted list, the collection and the place are all unset before the list is filled.
    // IsBrowsedFolder, for one, answers false for as long as the Deleted list or a collection is
    // shown.
    FPage.FTrashShown = false;
    FPage.SetShownCollIndex(-1);
    FPage.SetShownPlaceIndex(-1);

    FBrowseBase = NextBrowseBase(FBrowseBase, folder, newBase);
    WriteComputerValue(kSection, QStringLiteral("LastBrowse"), folder);

    // The text is set without starting a search: the listing below shows it at once.
    FPage.FUi.SearchTimer->stop();
    // setText emits textChanged at once, so its handlers run inside the call. The key tick is
    // therefore saved before and put back after, and the timer is stopped a second time, so that
    // text set by code does not pass for typing.
    const quint64 lastKey = FPage.FLastKeyTick;
    FPage.FUi.SearchBox->setText(BrowseSearchText(path, isFile, filter));
    FPage.FUi.SearchTimer->stop();
    FPage.FLastKeyTick = lastKey;

    // Places and the list are filled only now, when the indexes, the base and the search text have
    // their final values.
    FPage.FillPlaces();
    FPage.Search().ShowCurrent();
    FPage.FUi.SearchBox->setFocus();
    // The cursor goes to the end without selecting anything, so words typed next are added after
    // the path instead of replacing it.
    FPage.FUi.SearchBox->end(false);

    if (!newBase || !explain || isFile)
        return;
    QString rootId, rel;
    // The question is asked for a made-up child: for /docs/a it is /docs/a/x, which lies inside a
    // root whenever /docs/a does. The loop then compares the folder with each root itself; with a
    // one-element list, index 0 means a match.
    bool inDocs = FPage.Search().PathToRef(folder + QStringLiteral("/x"), rootId, rel, false) && !rootId.isEmpty();
    for (const TDocRoot& root : FPage.FProfile->Roots)
        inDocs = inDocs || SamePlaceIndex(folder, {FPage.Search().RootPath(root.Id)}) == 0;
    FPage.ShowStatus(BrowseExplanation(inDocs, FPage.FProfile->MarkFolders, folder), false);
}

bool TDocsBrowsing::IsBrowsedFolder(const QString& path) const
{
    if (path.isEmpty() || FPage.FTrashShown || FPage.CollShow().CollectionShown())
        return false;
    // Paths are lowered both here and in SetBrowsedFolders, so the lookup ignores case. Both sides
    // must keep the same form or no row would be found.
    return FBrowseDirs.contains(path.toLower());
}

void TDocsBrowsing::SetBrowsedFolders(const QStringList& folders)
{
    // The new list replaces the old set, so rows of the folder listed before no longer count.
    // Empty paths are left out.
    FBrowseDirs.clear();
    for (const QString& folder : folders)
        if (!folder.isEmpty())
            FBrowseDirs.insert(folder.toLower());
}

QString TDocsBrowsing::BrowseBase() const
{
    return FBrowseBase;
}

// ---- the folder tree's pick and menu ----------------------------------------------------------

void TDocsBrowsing::TreePicked(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString text = FPage.FUi.SearchBox->text().trimmed();
    // Words typed after the old path are carried over as the filter of the picked folder. A pick
    // starts a new base but shows no explanation.
    BrowseTo(path, true, TreePickWords(text, FPage.FShownFolder, !FPage.TypedPath(text).isEmpty()), false);
}

void TDocsBrowsing::ShowTreeMenu(const QString& path, const QPoint& at)
{
    FPage.Later([this, path, at] {
        int picked = -1;
        bool shown = false;
        try {
            // picked is an index into this list, 0 for Places and 1 for a collection, so the
            // branches below must follow its order.
            shown = ShowShellMenu(path, {QStringLiteral("Add to Places"), QStringLiteral("Add to a collection...")},
                                  picked);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Documents: the folder menu for ") + path + QStringLiteral(" failed: ") +
                     QString::fromUtf8(e.what()));
            // A menu that failed is treated like one that was not shown, so the page's own folder
            // menu opens instead.
            shown = false;
        }
        if (!FPage.FAlive->IsAlive())
            return;
        if (!shown) {
            FPage.CollAdd().ShowFolderMenu(path, at, olNone, -1, -1, true);
        } else if (picked == 0) {
            AddToPlaces(path);
        } else if (picked == 1) {
            FPage.CollAdd().ShowCollectionPicker(path, true, at);
        }
    });
}

void TDocsBrowsing::AddToPlaces(const QString& path)
{
    // Until the profile is loaded its roots can't be compared, so the request is turned down with
    // a message rather than queued.
    if (!FPage.FProfileLoaded) {
        FPage.ShowStatus(kStillLoadingText, true);
        return;
    }
    const QString normal = NormalFolderPath(path);
    QStringList roots;
    for (const TDocRoot& root : FPage.FProfile->Roots)
        roots << FPage.Search().RootPath(root.Id);
    // The normalised path is compared with the resolved path of every root, and any match stops
    // the adding, so the same folder does not become a second place.
    if (SamePlaceIndex(normal, roots) >= 0) {
        FPage.ShowStatus(AlreadyInPlacesText(normal), false);
        return;
    }
    FPage.SettingsSection().AddRootFromPath(normal);
}

// ---- the tree column --------------------------------------------------------------------------

bool TDocsBrowsing::TreeRightClickAt(const QPoint& global)
{
    // FFolderTree can be null even when the page has a tree column, so the three calls passed on
    // to it test it first and answer false or do nothing without it.
    return FFolderTree && FFolderTree->RightClickAt(global);
}

void TDocsBrowsing::TreeSelectPath(const QString& path)
{
    if (FFolderTree)
        FFolderTree->SelectPath(path);
}

bool TDocsBrowsing::TreeHasSelection() const
{
    return FFolderTree && FFolderTree->HasSelection();
}

void TDocsBrowsing::SetTreeShown(bool shown)
{
    // Without a tree column nothing is changed and nothing is stored, so the saved TreeShown value
    // survives.
    if (!FPage.FUi.Tree)
        return;
    FPage.FTreeShown = shown;
    // A hidden tree must not stay the column that the others give way to, so the mark is cleared
    // before FitSides shares out the width.
    if (!shown && FPage.FKeptColumn == scTree)
        FPage.FKeptColumn = -1;
    FPage.FUi.Tree->setVisible(shown);
    FPage.FUi.TreeStripBox->setVisible(!shown);
    OrderLeftSide();
    FPage.FitSides();
    WriteComputerValue(kSection, QStringLiteral("TreeShown"), shown ? QStringLiteral("1") : QStringLiteral("0"));
}

void TDocsBrowsing::ShowTree()
{
    FPage.FKeptColumn = scTree;  // asked for: the other columns give way to it first
    // FKeptColumn has to be set before this call, because FitSides runs inside it.
    SetTreeShown(true);
    if (!FTreeLoaded && FFolderTree) {
        // The flag is set when the read is asked for, not when it arrives, and LoadShownTree
        // shares it. Whichever of the two runs first starts the one automatic read; hiding and
        // showing the tree later keeps its rows.
        FTreeLoaded = true;
        FFolderTree->Reload();
    }
}

void TDocsBrowsing::LoadShownTree()
{
    // The tree the page shows (it may not be on screen yet while the window opens).
    if (FFolderTree && FPage.FTreeShown && !FTreeLoaded) {
        FTreeLoaded = true;
        FFolderTree->Reload();
    }
}

// An index of 0 means the tree is already first and -1 that it is not in this splitter; both leave
// the row alone. For a widget the splitter already holds, insertWidget moves it.
void TDocsBrowsing::OrderLeftSide()
{
    // The strip stands left of the row of columns; in the row the tree comes first, then
    // Places (its splitter handle sits between them).
    if (FPage.FUi.Tree && FPage.FUi.Body && FPage.FUi.Body->indexOf(FPage.FUi.Tree) > 0)
        FPage.FUi.Body->insertWidget(0, FPage.FUi.Tree);
}

}  // namespace pelidor
