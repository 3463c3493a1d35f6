#pragma once
// The rules of the Documents page as plain data, beside the widget (DocsPage.h) that only
// draws them: stored per-computer values and how bad ones are replaced or clamped, the
// navigation state a window's page history keeps, where the documents profile lives and
// when a stored text is newer than the one held, how saves are merged (one write at a
// time, then exactly one more), the four views and their tile sizes, and the rows of the
// main list, Places and Favorites.
//
// A row is data (TDocRow), never a widget: its Tag ties it to the page's shown paths
// (0 and up), marks headings and text rows (-1) and the special Places rows (0 Recent,
// -2 "Add a folder..."). The row's parts are named rectangles of one layout function
// (RowLayout) that painting, hit tests and tests all use.
//
// Paths are compared and used as keys exactly as they are (two files that differ only in
// case are two files here); folder ids keep their own rule (ASCII case ignored).

#include "core/DocPlaces.h"
#include "core/ProfileStores.h"
#include "core/Profile.h"
#include "documents/index/DocIndex.h"
#include "documents/index/IndexSearch.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace pelidor {

// ---- small texts -------------------------------------------------------------------------

// Every "&" doubled: for captions Qt reads as mnemonics (buttons, check boxes).
QString DoubleAmpersands(const QString& text);
inline const QString kCrumbSeparator = QStringLiteral(" \u00BB ");
QString ChooseText(bool flag, const QString& first, const QString& second);
// Calendar days between today and the date (day counts): 0 or fewer 0, 1 1, 2..6 2, 7+ 3.
int AgeGroup(double date, double today);
QString AgeGroupText(int group);  // "Today", "Yesterday", "This week", "Older"
// The locale's short date, a blank and its short time; empty for a date of 0 or less.
QString DateText(double date);

// ---- stored values ------------------------------------------------------------------------

// "OpenGuardSeconds" in milliseconds: a whole number 1..60, else 3 s (not clamped).
int OpenGuardMs(const QString& stored);
// "WatchMinutes": a whole number (30 when it is none) clamped into 1..240.
int WatchMinutes(const QString& stored);
// A whole number within minimum..maximum; the default for a missing, bad or out of range
// value (replaced, not clamped).
int ReadSizeSetting(const QString& stored, int def, int minimum, int maximum);
// "TreeShown": shown unless "0".
bool TreeShownValue(const QString& stored);

// ---- navigation state ---------------------------------------------------------------------

struct TNavInfo {
    QString Place;   // the shown document folder's id
    QString Coll;    // the shown collection's id
    bool Trash = false;
    QString Check;   // the checklist shown in the checklist view
    QString Query;   // the search box, trimmed
    bool operator==(const TNavInfo&) const = default;
};
// Five lines joined by a line feed, always all of them in this order.
QString NavStateText(const TNavInfo& nav);
// Lines of name=value; a missing line is empty, unknown names are ignored.
TNavInfo ParseNavState(const QString& text);

// ---- where the profile lives ----------------------------------------------------------------

inline const QString kCloudProfileFolder = QStringLiteral("Pelidor");

struct TProfilePlace {
    QString Folder;
    QString Info;          // "Documents: using your settings from OneDrive." or empty
    bool WriteBack = false;  // Folder goes into "ProfileFolder"
};
// stored: "ProfileFolder"; places: FindKnownPlaces (only the four cloud kinds are looked
// at, in the given order); settingsFolder: the folder of settings.ini.
TProfilePlace ChooseProfilePlace(const QString& stored, const QList<TFoundKind>& places,
                                 const QString& settingsFolder);

// A stored text with change time storedAt is taken over the held one (heldAt) when it
// is known, not older, and at least 2 whole seconds newer.
bool ProfileChangeTaken(double storedAt, double heldAt);

// Saves of the profile: at most one write in flight; any number of requests while it
// runs lead to exactly one more write. Nothing is written before a load was applied, nor
// while the held text is not known to be what the store holds (a read that failed).
class TSaveGate {
public:
    void SetLoaded() { FLoaded = true; }
    bool Loaded() const { return FLoaded; }
    // A read of the store failed: saves are held until a read succeeds.
    void Hold() { FHeld = true; }
    void Release() { FHeld = false; }
    bool Held() const { return FHeld; }
    bool Saving() const { return FSaving; }
    // True when a write starts now (the caller writes); else nothing or a later write.
    bool Request();
    // The write ended; true when another write starts now.
    bool Done();

private:
    bool FLoaded = false;
    bool FHeld = false;
    bool FSaving = false;
    bool FAgain = false;
};

// ---- views and tiles ----------------------------------------------------------------------

enum TDocView { dvDetails = 0, dvTiles, dvPictures, dvNames };
TDocView ViewFromText(const QString& text);
QString ViewText(TDocView view);     // "details" ...
QString ViewCaption(TDocView view);  // "Details", "Tiles", "Pictures", "Names only"
QString ViewDescription(TDocView view);
bool IsTileView(TDocView view);
int DefaultTileSize(TDocView view);
int MinTileSize(TDocView view);
int MaxTileSize(TDocView view);
// "TileSize" + kind + caption, or "TileSizeFavorites" + caption.
QString TileSizeKey(bool favorites, const QString& kind, TDocView view);
// The stored whole number (the default when missing or bad) clamped into the view's range.
int ReadTileSize(const QString& stored, TDocView view);
// round(size) clamped into the view's range.
int ClampTileSize(double size, TDocView view);
// The factor of a Ctrl+wheel turn: 1.12 to the power of delta / 120.
double WheelTileFactor(int delta);
int TileItemWidth(double tile);  // the larger of 124 and tile + 24
// The view menu's captions in view order, the current one marked.
QStringList ViewMenuItems(TDocView current);

// ---- rows ---------------------------------------------------------------------------------

enum class TRowStyle { Item, Heading, Text };

// What a row of the collections list draws left of its title and beside it: the coloured
// tile with the collection's initials, indented by its depth in the tree, the fold mark of a
// collection with collections inside, and the sharing badge.
struct TRowCollTile {
    bool On = false;
    int Depth = 0;
    quint32 Fill = 0;    // the tile's colour (#AARRGGBB)
    quint32 Ink = 0;     // the initials' colour
    QString Initials;
    int Fold = -1;       // -1 no mark, 0 open, 1 folded
    QString Share;       // the badge's text; empty for none
    QString ShareFont;   // the badge's font family; empty for the row's
    int ShareSize = 9;
    int ShareWidth = 44;
    quint32 ShareColor = 0;
    bool operator==(const TRowCollTile&) const = default;
};

struct TDocRow {
    qint32 Tag = -1;
    TRowStyle Style = TRowStyle::Item;
    QString Title;
    QString Detail;
    QString Right;
    QString Ext;   // ".pdf", "<folder>", "<checklist>", "<computers>", "<web>", or empty
    // A file's row: drawn in the view's form also when the name has no extension (README).
    bool File = false;
    QString Path;  // where the icon comes from; empty for none
    QString Hint;
    bool Dimmed = false;
    bool RightBeside = false;
    bool Star = false;     // the strip's star (a favourite when StarOn)
    bool StarOn = false;
    bool More = false;     // the strip's "..."
    // Texts made when the row is drawn, so that a list of many rows is built quickly:
    // the right text from When and Size (HitRightText), the detail from Path's folder, or
    // Detail followed by the place line of PlaceOf (made by the list, else PlaceOf's folder).
    bool StatRight = false;
    double When = 0;
    qint64 Size = -1;
    bool FolderDetail = false;
    QString PlaceOf;
    TRowCollTile Coll;     // collections list rows only
    // The document's description, on one line under the row in Details, and its key (folder
    // id and relative path), which finds its hover text when the pointer is over the line.
    QString Note;
    QString NoteRootId;
    QString NoteRelPath;
    bool operator==(const TDocRow&) const = default;
};
// The row's right text and detail as shown.
QString RowRight(const TDocRow& row);
// Gives a document's row its file's date and size (a date of 0 or less: not known, a blank).
void SetRowStat(TDocRow& row, double when, qint64 size);
QString RowDetail(const TDocRow& row);
bool RowHasDetail(const TDocRow& row);

// A row as the view shows it: heading rows only in Details and Names only; rows without
// a kind are drawn as plain rows; outside Details the hint carries the detail and date.
bool RowShownIn(const TDocRow& row, TDocView view);
QString RowHint(const TDocRow& row, TDocView view);
// The view a row is drawn in: Details for rows without a kind.
TDocView RowView(const TDocRow& row, TDocView view);
// A row with a kind: a file (with or without an extension), a folder, a checklist, a
// Computers shortcut or a web link. Rows without one (Places, texts) are plain rows.
bool RowHasKind(const TDocRow& row);
// How much the interface fonts of a list have grown (current size / default size): the
// list's own part, the second lines and the headings. Heights follow them: a Details row
// the larger of the first two, a Names only row the first, a heading the third.
struct TRowScale {
    double Main = 1;
    double Details = 1;
    double Headings = 1;
};
int RowHeight(const TDocRow& row, TDocView view, double tile, const TRowScale& scale = {});
// The icon size of a Details or Names only row: 16 in Names only, else 32 with a second
// line and 20 without.
int RowIconSize(const TDocRow& row, TDocView view);
// The height a description line adds to a row: 18 in Details, else none.
double RowNoteHeight(const TDocRow& row, TDocView view, const TRowScale& scale = {});
// A Details row of 40 or more that is no folder shows the open-with mark "\u25BE" in its badge.
bool RowHasOpenWithMark(const TDocRow& row, TDocView view, double height);

// The named parts of a row in a rectangle: "tilecell", "strip", "iconbox" (tile views);
// "tile" (the type badge; icon size + 12 wide in Details when the row has an icon, its
// "openwith" mark right of the icon), "right", "title", "detail" (all views where shown);
// "star" and "more" in the strip or at the right end of the title; "note" (the description
// line) across the bottom of a Details row's text column. A collection row has its
// "tile" 18 + 16 x depth in, its "fold" mark at 16 x depth + 2 (16 wide, the full height) and
// its "share" badge at the right end.
using TRowParts = QHash<QString, QRectF>;
TRowParts RowLayout(const TDocRow& row, TDocView view, const QRectF& rect, double tile, const TRowScale& scale = {},
                    bool hasIcon = false);

// ---- the widths of the side columns ---------------------------------------------------------

// The columns beside the main list: the folder tree, Places and Favorites, each with the
// width it wants (as built or as last dragged) and its least width.
struct TSideColumn {
    bool Visible = true;
    double Want = 0;
    double Minimum = 0;
};
struct TSideFit {
    double RowWidth = 0;     // the row of columns
    double Fixed = 0;        // splitters and the tree strip, margins included
    double MiddleRoom = 300; // kept for the main list
    TSideColumn Columns[3];  // tree, Places, Favorites
    int SizedFirst = -1;     // the column resized last (keeps its width while others give way)
};
// The widths the three columns get: where they do not all fit beside the middle's room,
// they give way in proportion to what they have above their least width, the column
// resized last only in a second pass; none goes below its least width.
std::vector<int> FitSideWidths(const TSideFit& fit);
// The room kept for the middle: 90, the view and Preview buttons (width and margins, 0 for
// none) and 264 with the sort buttons; at least 300.
double MiddleRoom(double viewButton, double previewButton, bool sortButtons);

// ---- the main list ------------------------------------------------------------------------

// A matching checklist or web link of the main list (found by the page's collections).
struct TListExtra {
    QString Key;    // "checklist:" + id, "weblink:" + id
    QString Title;
    QString Line;
    QString Hint;
};

struct TListInput {
    QList<TDocHit> Hits;
    bool Grouped = false;      // day headings (Recent)
    QString EmptyText;
    QStringList Folders;       // sub-folders shown above the files
    QString UpFolder;          // the parent folder, or empty
    QList<TListExtra> Checklists;
    QList<TListExtra> WebLinks;
    TDocView View = dvDetails;
    double Today = 0;          // day count
    std::function<QString(const QString& path)> Location;    // the place line (empty: the folder)
    QSet<QString> Favorites;   // paths whose star is on
    std::function<void(TDocRow& row, const QString& path)> Note;  // the description line (none: none)
};

// The rows of a list: every row that is not a hit is kept whole; a hit's row is made from
// the hit when it is asked for, so that many hits cost little more than the hits.
struct TListRows {
    QList<TDocRow> Extras;
    QList<TDocHit> Hits;
    // The place line of a hit's path, made when its row is asked for; without it the folder.
    // It also makes the place line of a kept row's PlaceOf, once per path.
    std::function<QString(const QString& path)> Location;
    mutable QHash<QString, QString> Places;  // the PlaceOf lines made so far
    QSet<QString> Favorites;
    // The description line of a hit's path, added when its row is asked for; without it none.
    std::function<void(TDocRow& row, const QString& path)> Note;
    std::vector<qint32> Order;    // per row: a hit index (0 and up) or -1 - an index of Extras
    QStringList Shown;            // per slot: the path or key the tag stands for
    QList<qint32> MissingSize;    // hit indexes whose size is not known
    qint32 Selected = -1;         // row index
    bool ScrollTop = false;

    qint32 Count() const { return qint32(Order.size()); }
    TDocRow Row(qint32 r) const;
    qint32 TagAt(qint32 r) const;
    // Whether the hit's row gets a description line (its height differs).
    bool HitHasNote(qint32 hit) const;
    // Every row, made (for tests and small lists).
    QList<TDocRow> All() const;
    // Plain rows kept whole.
    static TListRows FromRows(QList<TDocRow> rows);
};
TListRows BuildListRows(const TListInput& in);
// The right text of a hit: its date, and three blanks and its size when known.
QString HitRightText(double modified, qint64 size);
// The hint of a web link's row: its title, its address, and where it opens.
QString WebLinkHint(const TDocRef& ref);
// The next row from "from" in steps of delta whose tag is 0 or more; -1 when the steps
// leave the list.
qint32 StepRow(const QList<TDocRow>& rows, qint32 from, qint32 delta);
qint32 StepRow(const TListRows& rows, qint32 from, qint32 delta);
// Where Home, End, PageUp and PageDown move the pick from the row "from" (-1 for none): the
// first or the last row whose tag is 0 or more, or page such rows up or down, stopping at
// the first or the last one; -1 when no row has a tag of 0 or more.
enum class TListJump { Home, End, PageUp, PageDown };
qint32 JumpRow(const TListRows& rows, qint32 from, TListJump jump, qint32 page);

// ---- Places and Favorites ---------------------------------------------------------------------

struct TPlacesInput {
    QList<TDocRoot> Roots;
    const TDocSnapshot* Snapshot = nullptr;  // may be null
    bool Reading = false;
    qint32 ShownPlace = -1;
    bool CollectionShown = false;
    // What an offline found place needs (by its index), and when a disk was last read
    // whole (by the place's id); either may be empty.
    std::function<QString(qint32 found)> OfflineText;
    std::function<QString(const QString& id)> CatalogText;
};
// Rows and the selected row index (-1 none).
QList<TDocRow> BuildPlaceRows(const TPlacesInput& in, qint32& selected);
// The index of the snapshot's found place with the id (ASCII case ignored), else -1.
qint32 FoundRootIndex(const TDocSnapshot* snapshot, const QString& id);

struct TFavoritesInput {
    QList<TDocRef> Favorites;
    bool HaveSnapshot = false;
    std::function<QString(const TDocRef& ref)> RefPath;       // empty result: not here
    std::function<QString(const QString& path)> Location;
    std::function<QString(const QString& path)> StatText;
};
// Rows; shown: per favourite the path (empty when not here).
QList<TDocRow> BuildFavoriteRows(const TFavoritesInput& in, QStringList& shown);

// The path of a reference through the snapshot's found places (ids with ASCII case
// ignored); empty when its folder is not here.
QString SnapshotRefPath(const TDocSnapshot* snapshot, const TDocRef& ref);
// The folder a path lies in, as a place line.
QString PlainLocationText(const QString& path);

}  // namespace pelidor
