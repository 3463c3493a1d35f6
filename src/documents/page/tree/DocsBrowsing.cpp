// Browsing any folder or file from the Documents page: the Browse button and its menu, the
// folder and file dialogs, a browsed folder shown through the search box, the folder
// tree's pick and menu, adding a browsed folder to the Places, and the tree column.

#include "documents/page/DocsPage.h"

#include "core/Basics.h"
#include "documents/page/tree/DocsBrowseRules.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/tree/FolderTree.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>

namespace pelidor {

using namespace docs;

// ---- the Browse button and the dialogs --------------------------------------------------------

std::function<QString(QWidget*, bool, const QString&, const QString&)>& TDocsPage::BrowseDialogSeam()
{
    static std::function<QString(QWidget*, bool, const QString&, const QString&)> ask =
        [](QWidget* parent, bool folder, const QString& caption, const QString& start) {
            if (folder)
                return QFileDialog::getExistingDirectory(parent, caption, start);
            // The typed name is not checked; the file and its folder must exist.
            QFileDialog dialog(parent, caption, start);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setSizeGripEnabled(true);
            return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                       ? dialog.selectedFiles().first()
                       : QString();
        };
    return ask;
}

QPoint TDocsPage::BrowseMenuPoint() const
{
    return FBrowseBtn->mapToGlobal(QPoint(0, FBrowseBtn->height()));
}

void TDocsPage::BrowseClick()
{
    if (!FHost.TextMenu) {
        BrowseFolder();
        return;
    }
    QStringList captions;
    TPageActions actions;
    for (const TBrowseMenuEntry& entry : BrowseMenu(FTree && FTree->isVisible())) {
        captions << entry.Caption;
        switch (entry.Do) {
        case TBrowseDo::BrowseFolder: actions << [this] { BrowseFolder(); }; break;
        case TBrowseDo::PickFile: actions << [this] { PickAnyFile(); }; break;
        case TBrowseDo::HideTree: actions << [this] { SetTreeShown(false); }; break;
        case TBrowseDo::ShowTree: actions << [this] { ShowTree(); }; break;
        }
    }
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(BrowseMenuPoint())));
}

QString TDocsPage::BrowseStartFolder(const QString& path, const QString& fallback) const
{
    return BrowseStartFolderOf(path, fallback, Stored(QStringLiteral("LastBrowse")));
}

QString TDocsPage::AskBrowsePath(bool folder, const QString& caption, const QString& start)
{
    return DialogPath(caption, [&] { return BrowseDialogSeam()(this, folder, caption, start); });
}

QString TDocsPage::DialogPath(const QString& caption, const std::function<QString()>& ask)
{
    if (FHost.Dialog)
        FHost.Dialog(true);
    QString path;
    try {
        path = ask();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Documents: the dialog \"") + caption + QStringLiteral("\" failed: ") +
                 QString::fromUtf8(e.what()));
        path.clear();
    }
    if (FHost.Dialog)
        FHost.Dialog(false);
    return path.trimmed().isEmpty() ? QString() : path;
}

void TDocsPage::BrowseFolder()
{
    const QString start = BrowseStartFolder(TypedPath(FSearch->text().trimmed()), FBrowseBase);
    const QString folder =
        AskBrowsePath(true, QStringLiteral("Pick a folder to look through (it is not added to your Documents folders)"),
                      start);
    if (folder.isEmpty()) {
        FSearch->setFocus();
        return;
    }
    BrowseTo(folder, true, {}, true);
}

void TDocsPage::PickAnyFile()
{
    const QString start = BrowseStartFolder(TypedPath(FSearch->text().trimmed()), FBrowseBase);
    const QString file = AskBrowsePath(
        false, QStringLiteral("Pick a file (anywhere; it is not added to your Documents folders)"), start);
    if (file.isEmpty()) {
        FSearch->setFocus();
        return;
    }
    BrowseTo(file, true, {}, true);
    const QFileInfo info(file);
    QString rootId, rel;
    const bool outside = !PathToRef(file, rootId, rel, true) || rootId.isEmpty();
    ShowStatus(PickedFileText(info.fileName(), outside && FProfile->MarkFolders, info.path()), false);
    if (FHost.TextMenu)
        Later([this, file] { ShowDocMenu(file, BrowseMenuPoint(), olNone, -1, {}, {}, -1); });
}

// ---- showing a browsed folder -----------------------------------------------------------------

void TDocsPage::BrowseTo(const QString& path)
{
    BrowseTo(path, false, {}, false);
}

void TDocsPage::BrowseTo(const QString& rawPath, bool newBase, const QString& filter, bool explain)
{
    const QString path = NormalFolderPath(rawPath);
    if (path.isEmpty() || GuardOpen(path))
        return;
    FCollSortBtn->hide();
    const QFileInfo info(path);
    const bool isFile = info.isFile();
    const QString folder = isFile ? info.path() : path;

    NavChanged();
    StepBack(true);
    if (ChecklistShown())
        HideChecklist();
    FTrashShown = false;
    SetShownCollIndex(-1);
    SetShownPlaceIndex(-1);

    FBrowseBase = NextBrowseBase(FBrowseBase, folder, newBase);
    WriteComputerValue(kSection, QStringLiteral("LastBrowse"), folder);

    // The text is set without starting a search: the listing below shows it at once.
    FSearchTimer->stop();
    const quint64 lastKey = FLastKeyTick;
    FSearch->setText(BrowseSearchText(path, isFile, filter));
    FSearchTimer->stop();
    FLastKeyTick = lastKey;

    FillPlaces();
    ShowCurrent();
    FSearch->setFocus();
    FSearch->end(false);

    if (!newBase || !explain || isFile)
        return;
    QString rootId, rel;
    bool inDocs = PathToRef(folder + QStringLiteral("/x"), rootId, rel, false) && !rootId.isEmpty();
    for (const TDocRoot& root : FProfile->Roots)
        inDocs = inDocs || SamePlaceIndex(folder, {RootPath(root.Id)}) == 0;
    ShowStatus(BrowseExplanation(inDocs, FProfile->MarkFolders, folder), false);
}

bool TDocsPage::IsBrowsedFolder(const QString& path) const
{
    if (path.isEmpty() || FTrashShown || const_cast<TDocsPage*>(this)->CollectionShown())
        return false;
    return FBrowseDirs.contains(path.toLower());
}

QString TDocsPage::BrowseBase() const
{
    return FBrowseBase;
}

// ---- the folder tree's pick and menu ----------------------------------------------------------

void TDocsPage::TreePicked(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString text = FSearch->text().trimmed();
    BrowseTo(path, true, TreePickWords(text, FShownFolder, !TypedPath(text).isEmpty()), false);
}

void TDocsPage::ShowTreeMenu(const QString& path, const QPoint& at)
{
    Later([this, path, at] {
        int picked = -1;
        bool shown = false;
        try {
            shown = ShowShellMenu(path, {QStringLiteral("Add to Places"), QStringLiteral("Add to a collection...")},
                                  picked);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Documents: the Windows menu for ") + path + QStringLiteral(" failed: ") +
                     QString::fromUtf8(e.what()));
            shown = false;
        }
        if (!FAlive->IsAlive())
            return;
        if (!shown) {
            WriteLog(QStringLiteral("Documents: the Windows menu could not be shown for ") + path +
                     QStringLiteral("; the app menu instead."));
            ShowFolderMenu(path, at, olNone, -1, -1, true);
        } else if (picked == 0) {
            AddToPlaces(path);
        } else if (picked == 1) {
            ShowCollectionPicker(path, true, at);
        }
    });
}

void TDocsPage::AddToPlaces(const QString& path)
{
    if (!FProfileLoaded) {
        ShowStatus(kStillLoadingText, true);
        return;
    }
    const QString normal = NormalFolderPath(path);
    QStringList roots;
    for (const TDocRoot& root : FProfile->Roots)
        roots << RootPath(root.Id);
    if (SamePlaceIndex(normal, roots) >= 0) {
        ShowStatus(AlreadyInPlacesText(normal), false);
        return;
    }
    AddRootFromPath(normal);
}

// ---- the tree column --------------------------------------------------------------------------

bool TDocsPage::TreeRightClickAt(const QPoint& global)
{
    return FFolderTree && FFolderTree->RightClickAt(global);
}

void TDocsPage::TreeSelectPath(const QString& path)
{
    if (FFolderTree)
        FFolderTree->SelectPath(path);
}

bool TDocsPage::TreeHasSelection() const
{
    return FFolderTree && FFolderTree->HasSelection();
}

void TDocsPage::SetTreeShown(bool shown)
{
    if (!FTree)
        return;
    FTreeShown = shown;
    FTree->setVisible(shown);
    FTreeStripBox->setVisible(!shown);
    OrderLeftSide();
    FitSides();
    WriteComputerValue(kSection, QStringLiteral("TreeShown"), shown ? QStringLiteral("1") : QStringLiteral("0"));
}

void TDocsPage::ShowTree()
{
    SetTreeShown(true);
    if (!FTreeLoaded && FFolderTree) {
        FTreeLoaded = true;
        FFolderTree->Reload();
    }
}

void TDocsPage::LoadShownTree()
{
    // The tree the page shows (it may not be on screen yet while the window opens).
    if (FFolderTree && FTreeShown && !FTreeLoaded) {
        FTreeLoaded = true;
        FFolderTree->Reload();
    }
}

void TDocsPage::OrderLeftSide()
{
    // The strip stands left of the row of columns; in the row the tree comes first, then
    // Places (its splitter handle sits between them).
    if (FTree && FBody && FBody->indexOf(FTree) > 0)
        FBody->insertWidget(0, FTree);
}

}  // namespace pelidor
