#pragma once
// Browsing any folder or file from the Documents page: the Browse button's menu, the folder
// and file dialogs, a browsed folder shown in the main list through the search box, and the
// folder tree column (its pick, its menu, shown or folded into its strip).
//
// The part owns the folder tree it made (null where a seam made another tree), whether the
// tree was read yet, the base folder of the running browse and the sub-folder and up rows
// of the listed folder. The Browse button, the tree's column and its strip are the page's
// controls; the rules (the menu, the start folder, the texts) live in DocsBrowseRules.h.
// Everything runs on the UI thread; the tree reads its folders on workers of its own. The
// part draws nothing itself: the tree and the page's controls follow the zoom.

#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QPushButton;
class QWidget;

namespace pelidor {

class TDocsPage;
class TFolderTree;

class TDocsBrowsing {
public:
    explicit TDocsBrowsing(TDocsPage& page);
    TDocsBrowsing(const TDocsBrowsing&) = delete;
    TDocsBrowsing& operator=(const TDocsBrowsing&) = delete;

    // The Browse button's click: its menu, or without a menu the folder dialog at once.
    void BrowseClick();
    // The folder a dialog starts in (see BrowseStartFolderOf), with [Documents] LastBrowse.
    QString BrowseStartFolder(const QString& path, const QString& fallback) const;
    void BrowseFolder();
    void PickAnyFile();
    // Shows a folder, or a file's folder, in the main list through the search box; a new base
    // starts a browse, filter words follow the path, explain says what the folder is.
    void BrowseTo(const QString& path, bool newBase, const QString& filter, bool explain);
    void BrowseTo(const QString& path);
    // A sub-folder or up row of the listed folder (not while a collection or the Deleted
    // list is shown).
    bool IsBrowsedFolder(const QString& path) const;
    // The listed folder's sub-folder and up rows, as the main list was filled.
    void SetBrowsedFolders(const QStringList& folders);
    // The base folder of the running browse.
    QString BrowseBase() const;
    void TreePicked(const QString& path);
    void ShowTreeMenu(const QString& path, const QPoint& at);
    void AddToPlaces(const QString& path);
    // The folder tree and its splitter, or the "\u00BB" strip in their place; kept in "TreeShown".
    void SetTreeShown(bool shown);
    // The tree column: shown and, the first time, read.
    void ShowTree();
    // PageShown's part: a shown tree is read the first time.
    void LoadShownTree();
    void OrderLeftSide();
    bool TreeRightClickAt(const QPoint& global);
    void TreeSelectPath(const QString& path);
    bool TreeHasSelection() const;
    // A platform dialog's picked path (empty when none or when it failed, which is logged),
    // with the window told of the dialog before and after.
    QString DialogPath(const QString& caption, const std::function<QString()>& ask);
    // The platform's folder or file dialog starting in a folder: the picked path, empty when
    // none (tests replace it).
    static std::function<QString(QWidget* parent, bool folder, const QString& caption, const QString& start)>&
    BrowseDialogSeam();
    // What tests look at.
    TFolderTree* FolderTree() const { return FFolderTree; }
    QPushButton* BrowseButton() const;
    bool TreeLoaded() const { return FTreeLoaded; }
    bool BrowsedFolder(const QString& path) const { return IsBrowsedFolder(path); }
    QString BrowsedBase() const { return FBrowseBase; }

private:
    friend class TDocsPage;  // the page's layout makes the tree
    // The Browse button's bottom-left corner, global.
    QPoint BrowseMenuPoint() const;
    QString AskBrowsePath(bool folder, const QString& caption, const QString& start);

    TDocsPage& FPage;
    TFolderTree* FFolderTree = nullptr;
    bool FTreeLoaded = false;
    QString FBrowseBase;
    QSet<QString> FBrowseDirs;  // lower-case paths of the shown sub-folder and up rows
};

}  // namespace pelidor
