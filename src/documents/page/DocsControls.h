#pragma once
// The controls of the Documents page: what the page builds when it is made and what its
// parts draw into. The page owns them through Qt's parents; these are plain pointers to them,
// null until the page has built them. The page's state lives in the page and its parts.

#include <QList>

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSplitter;
class QTimer;
class QWidget;

namespace pelidor {

class TChecklistView;
class TDocRowModel;
class TFilePreview;

struct TDocsControls {
    // The toolbar and its search box.
    QWidget* Toolbar = nullptr;
    QLineEdit* SearchBox = nullptr;
    QWidget* ToolButtons = nullptr;  // "?", Browse and Refresh folders, beside or under the search box
    QPushButton* ReindexBtn = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QLabel* Info = nullptr;

    // The folder tree and its folded strip; the bars above the lists (password, ask, Disk
    // needed, file-type chips).
    QFrame* TreeStrip = nullptr;
    QWidget* TreeStripBox = nullptr;
    // The handles of Places and Favorites where they are folded (in their boxes with margins).
    QFrame* PlacesFold = nullptr;
    QWidget* PlacesFoldBox = nullptr;
    QFrame* FavFold = nullptr;
    QWidget* FavFoldBox = nullptr;
    QWidget* Tree = nullptr;
    QWidget* PwBar = nullptr;
    QWidget* AskBar = nullptr;
    QWidget* PlugBar = nullptr;
    QWidget* TypeRow = nullptr;

    // The row of columns: Places with the collections, the middle with the list and the
    // preview (or a checklist), Favorites.
    QWidget* PlacesSide = nullptr;
    QWidget* FavSide = nullptr;
    QWidget* Mid = nullptr;
    QWidget* ListRow = nullptr;
    QWidget* TitleRow = nullptr;  // the list's title alone, where the buttons beside it would cut it
    QSplitter* Body = nullptr;
    QSplitter* CollSplit = nullptr;
    QSplitter* MidSplit = nullptr;
    TFilePreview* Preview = nullptr;
    TChecklistView* Checklist = nullptr;

    // The lists, their models and the drop markers drawn over them while dragging.
    QListView* Colls = nullptr;
    QListView* Places = nullptr;
    QListView* FavList = nullptr;
    QListView* List = nullptr;
    TDocRowModel* ListModel = nullptr;
    TDocRowModel* PlacesModel = nullptr;
    TDocRowModel* FavModel = nullptr;
    TDocRowModel* CollModel = nullptr;
    QFrame* DropLine = nullptr;
    QFrame* DropBox = nullptr;

    // The buttons over the list and Favorites: title, view, tile size, sort, preview.
    QLabel* ListTitle = nullptr;
    QPushButton* ViewBtn = nullptr;
    QPushButton* FavViewBtn = nullptr;
    QPushButton* TileMinus = nullptr;
    QPushButton* TilePlus = nullptr;
    QPushButton* FavTileMinus = nullptr;
    QPushButton* FavTilePlus = nullptr;
    QWidget* SortBox = nullptr;
    QList<QPushButton*> SortBtns;
    QWidget* SortRow = nullptr;  // the sort buttons' own row under the title, where its row has no room
    QPushButton* CollSortBtn = nullptr;
    QPushButton* PreviewBtn = nullptr;

    // The page's timers (tests drive the ticks themselves).
    QTimer* TileSaveTimer = nullptr;
    QTimer* StartTimer = nullptr;
    QTimer* SearchTimer = nullptr;
    QTimer* ReindexTimer = nullptr;
    QTimer* WatchTimer = nullptr;
    QTimer* CheckTimer = nullptr;
    QTimer* ChangeTimer = nullptr;
};

}  // namespace pelidor
