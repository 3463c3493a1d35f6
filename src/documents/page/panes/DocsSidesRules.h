#pragma once
// The rules of the Documents page's preview pane and side columns, without widgets: what
// the preview shows for a row of the main list, how wide the sort buttons are and where
// they and the list's title stand.
// The columns' own widths are FitSideWidths (DocsPageRules.h).

#include <QString>

namespace pelidor {

// The page's five splitters: beside the folder tree, Places and Favorites, and under the
// collections list and over the preview pane.
enum class TSideSplit { Tree, Places, Favorites, Collections, Preview };

// The sizes the user gave the side columns, in units (read from and saved to the settings),
// and which of the three columns was sized last (-1: none yet; FitSideWidths keeps it).
struct TSideSizes {
    int Tree = 220;
    int Places = 240;
    int Favorites = 300;
    int Collections = 260;
    int Preview = 260;
    int SizedFirst = -1;
};

// The side columns in the row's order: the folder tree, Places (with Collections), Favorites.
enum TSideColumnIndex { scTree = 0, scPlaces = 1, scFavorites = 2 };

// The list keeps its room first. Its room holds a 30-character name with its date and size
// and the list's header (title, sort buttons, view and Preview buttons); its least room only
// the header's title and buttons, the sort buttons having given way.
constexpr double kListRoom = 630;
constexpr double kListLeastRoom = 330;
// A folded column's handle with its margin, and the splitter beside a shown column.
constexpr double kFoldHandleRoom = 24;
constexpr double kColumnHandle = 14;
// The padding of a column painted as a Windows 11 card.
constexpr double kCardPadding = 8;

// Which side columns stand beside the list; the others are folded into their handles.
struct TFoldInput {
    double Row = 0;                      // the page's width (units)
    bool Wanted[3] = {true, true, true}; // the tree only while the user shows it
    double Least[3] = {120, 160, 160};
    int Kept = -1;                       // the column the user brought back last
};
struct TFoldResult {
    bool Shown[3] = {false, false, false};
    double Middle = 0;  // the room left for the list beside the shown columns at their least
};
// Columns fold, Favorites first, then the tree, then Places, until the list has its room;
// the column the user brought back last folds only where not even the list's least room
// would be left beside it. A column folded or not wanted keeps its handle.
TFoldResult FoldSideColumns(const TFoldInput& input);

// A row of the main list as the preview sees it.
struct TPreviewRowInput {
    qint32 Tag = -1;
    qint32 ShownCount = 0;        // the paths the list shows (valid tags are below it)
    QString Path;                 // the shown path of the tag
    bool Folder = false;          // a folder row: a sub-folder, a folder item or a folder hit
};
// What the preview gets: nothing changes, or a pick (a path, or a title and note).
struct TPreviewPick {
    bool Change = false;
    QString Path;
    QString Title;
    QString Note;
};
TPreviewPick PreviewOfRow(const TPreviewRowInput& row);

// The width of each of the four sort buttons, where left is what the list's top row has
// beside its other buttons (units) and least the width their captions ask (at least 64):
// a quarter of what is left after 90 for the title, minus 2, from least up to 94 (or least
// when that is more); less than least only where even that does not fit beside the other
// buttons and the title's own least room (titleLeast).
int SortButtonWidth(double left, int least, double titleLeast = 0);
// The list's title keeps this much room (units) beside the buttons of its row: a short title
// whole, a longer one its first words; the tile-size buttons give way before it, and the
// sort buttons move to a row of their own before they take it.
constexpr double kListTitleLeast = 100;

// Where the four sort buttons stand and how wide each is (units). beside: what the list's
// title row leaves beside its other buttons; whole: the row's whole width; least: the
// width their captions ask (at least 64). They stand in the title row while each gets
// least there and the title keeps kListTitleLeast; else in a row of their own under the
// title, right-aligned, a quarter of that row each, from least up to 94; where even that
// row is too narrow for four of least, in two rows of two.
struct TSortPlace {
    bool OwnRow = false;
    int Width = 0;
    int PerRow = 4;
};
TSortPlace PlaceSortButtons(double beside, double whole, int least, double titleLeast = kListTitleLeast);

// Where the list's title stands. beside and whole as above; title: the width the whole
// title needs (units); sortLeast: the sort buttons' least width, 0 where none are shown.
// The sort buttons stand beside the title while it shows whole beside them, else in their
// own row under it; where the title does not show whole even beside the other buttons
// alone, it takes a row of its own above them, and the sort buttons join the buttons' row
// where they fit there (else their own row, as above).
struct THeaderPlace {
    bool TitleAbove = false;
    TSortPlace Sort;
};
THeaderPlace PlaceListHeader(double beside, double whole, double title, int sortLeast);

}  // namespace pelidor
