#pragma once
// The rules of the pointer, the keys and the file-type chips of the Documents page, as
// plain data beside the widget (DocsPage.h) that only forwards events to them.
//
// A click on a row is judged in the row's own units against the rectangles of RowLayout,
// the one function that also paints the row: the star, the "..." mark and the picture each
// own a zone that is a little wider than what is drawn, so that a click just beside a mark
// still counts. Which action a click on a main-list row starts follows from the row's kind,
// the button and the zone (ListRowAction); the double-click rule is asked only where a left
// click would open something, because asking it remembers the click.
//
// The hidden file-type families are stored in the profile as their keys joined by ","
// ("excel,pdf"); reading takes commas and blanks, any case, and ignores unknown words.

#include "documents/page/DocsPageRules.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <functional>
#include <vector>

namespace pelidor {

// ---- file-type chips ----------------------------------------------------------------------

// The twelve flags of a stored HiddenTypes text.
std::vector<bool> ParseHiddenTypes(const QString& text);
// The keys of the hidden families, lower case, joined by "," in family order.
QString HiddenTypesText(const std::vector<bool>& hidden);
bool AnyTypeHidden(const std::vector<bool>& hidden);
// The hint of a family's chip.
QString TypeChipHint(int family);

// A row of controls that flows onto further lines: each control keeps its width; the gap
// before a control is dropped at the start of a line. A control that would pass the row's
// width starts a new line lineStep lower, unless it is the first on its line (or the row
// has no width yet). Positions in the row's units; height: the last line's top + the
// controls' height.
struct TChipFlow {
    QList<QPointF> Places;
    double Height = 0;
};
TChipFlow FlowChipRow(const QList<double>& widths, const QList<double>& gaps, double rowWidth, double lineStep,
                      double controlHeight);

// ---- hit zones of a row -------------------------------------------------------------------

// Where a point of a row lies, in the row's units (0,0 its top left). moreShown: the "..."
// mark is drawn now (the hovered row).
struct TRowZones {
    bool OnStar = false;
    bool OnMore = false;
    bool OnPicture = false;
};
TRowZones RowZonesAt(const TRowParts& parts, const QPointF& at, bool moreShown);
// Whether a point at x (the row's units) lies on the row's picture (its part "tile"), or
// at most 3 right of it; false for a row without one.
bool InTilePicture(const TRowParts& parts, double x);

// ---- a click on a main-list row -------------------------------------------------------------

// The list a row's item belongs to, for menus and moves.
enum TOrderList { olNone, olCollection, olFavorites, olCollections };

enum class TRowKind { Document, Checklist, Shortcut, WebLink, BrowsedFolder, FolderItem };
// The kind of a main-list path: the checklist, shortcut and web-link keys first, then a
// sub-folder of the browsed folder (only while no collection is shown), then a folder item
// of the shown collection.
TRowKind RowKindOf(const QString& path, bool browsedFolder, bool collectionShown, bool folderItem);

enum class TRowDo {
    Nothing,
    ChecklistMenu,
    OpenChecklist,
    ShortcutMenu,
    OpenShortcut,
    WebLinkMenu,
    OpenWebLink,
    FolderMenu,
    BrowseTo,
    OpenFolder,
    DocMenu,
    AppDrop,
    ToggleFavorite,
    Open,
};
struct TRowClick {
    TRowKind Kind = TRowKind::Document;
    Qt::MouseButton Button = Qt::LeftButton;
    TRowZones Zones;
    bool HasMore = false;  // the row has a "..." mark at all
};
// The first matching line of the click table; secondClick is asked only for a left click
// that would open something.
TRowDo ListRowAction(const TRowClick& click, const std::function<bool()>& secondClick);

// What a queued row action carries: everything taken at the click.
struct TRowAction {
    TRowDo Do = TRowDo::Nothing;
    QString Path;
    QPoint At;  // global
    TOrderList List = olNone;
    qint32 Index = -1;
    qint32 Coll = -1;
    QString Sheet;
    QString Cell;
};

// ---- the double-click rule ----------------------------------------------------------------

// The first click of a possible double click. Paths are compared exactly (two files that
// differ only in case are two files here).
class TClickMemory {
public:
    // True when the click opens: always with one-click opening; with double-click opening when
    // it is the second click on the same path within doubleMs of the first (the memory is then
    // cleared); otherwise the click is remembered.
    bool IsSecondClick(const QString& path, bool doubleClickMode, quint64 now, int doubleMs);
    void Clear() { FPath.clear(); }
    QString Path() const { return FPath; }

private:
    QString FPath;
    quint64 FTick = 0;
};

// ---- keys of the search box ---------------------------------------------------------------

// The number of tile columns of a list: its width over the width of a grid cell, at least
// 1.
int TileColumns(int listWidth, int cellWidth);
// The rows PageUp and PageDown move over: the rows (lines of tiles, times the columns) that
// the list's visible height holds whole, at least 1.
int PageRows(int viewHeight, int rowHeight, int columns);

}  // namespace pelidor
