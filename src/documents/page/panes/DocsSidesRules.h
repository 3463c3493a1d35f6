#pragma once
// The rules of the Documents page's preview pane and side columns, without widgets: what
// the preview shows for a row of the main list, and how wide the sort buttons are.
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
// beside its other buttons (units) and least the width their captions ask (64 to 94):
// a quarter of what is left after 90 for the title, minus 2, from least up to 94; less
// than least only where even that does not fit beside the other buttons.
int SortButtonWidth(double left, int least);

}  // namespace pelidor
