#pragma once
// The folder tree that the Documents page can show at its left edge: Quick access (the
// GTK bookmarks), the cloud folders, and This PC with the user folders and the drives,
// each folder opening into its sub-folders. A click on a folder hands its path to the
// page (OnPick); a right click asks the page for a menu (OnMenu).
//
// The top entries and each folder's sub-folders are read on threads of their own
// (RunOnThread, "Folder tree" in the log); their answers are taken on the UI thread only while the tree lives and
// only for the generation they were asked in, so a Reload drops every read still under
// way. The rules (nodes, rows, clicks, "TreeOpen") live in FolderTreeRules.h.

#include "documents/page/tree/FolderTreeRules.h"

#include "core/Async.h"

#include <QWidget>
#include <functional>

class QLabel;
class QListView;
class QPushButton;

namespace pelidor {

class TFolderTreeModel;

// The desktop's own context menu of a folder with the caller's items on top. There is
// none on this system: the answer is always "not shown" (picked -1), and the caller shows
// its own menu instead.
bool ShowShellMenu(const QString& path, const QStringList& items, int& picked);

class TFolderTree final : public QWidget {
public:
    explicit TFolderTree(QWidget* parent);
    ~TFolderTree() override;

    // Reads the top entries again; open folders are opened and read again.
    void Reload();
    // Highlights the row of a folder (empty: none).
    void SelectPath(const QString& path);
    bool HasSelection() const;
    // A right press at a global point: true when the tree is visible and holds the point;
    // OnMenu first when the point is on a row with a path.
    bool RightClickAt(const QPoint& global);
    // The click handler: a left button released at x (units from the row's left) on a row.
    void RowClick(int row, double x);

    std::function<void(const QString& path)> OnPick;
    std::function<void(const QString& path, const QPoint& global)> OnMenu;
    std::function<void()> OnHide;

    // Where the tree reads from (tests replace it; empty members read this computer).
    struct TReader {
        std::function<QList<TTreeEntry>()> Tops;
        std::function<QStringList(const QString& path)> Kids;
    };
    static TReader& Reader();

    // What tests look at.
    QListView* List() const { return FList; }
    QPushButton* HideButton() const { return FHideBtn; }
    QPushButton* ReloadButton() const { return FReloadBtn; }
    QLabel* Title() const { return FTitle; }
    const TFolderTreeState& State() const { return FState; }
    const QList<TTreeRow>& Rows() const { return FRows; }
    qint32 RowOfPath(const QString& path) const;
    QString SelectedKey() const { return FSelKey; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load(const QStringList& keys);
    void RebuildRows();
    void SaveOpen();
    void SetExpanded(TFolderNode& node, bool open);

    IAlivePtr FAlive;
    int FGen = 0;
    TFolderTreeState FState;
    QList<TTreeRow> FRows;
    QString FSelKey;
    QString FLastClickKey;
    quint64 FLastClickTick = 0;
    QLabel* FTitle = nullptr;
    QPushButton* FHideBtn = nullptr;
    QPushButton* FReloadBtn = nullptr;
    QListView* FList = nullptr;
    TFolderTreeModel* FModel = nullptr;
};

}  // namespace pelidor
