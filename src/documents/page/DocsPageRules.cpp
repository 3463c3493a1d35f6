/*
 * Turns stored values, hits, folders and found roots into the texts, rows and rectangles of the
 * documents page. Stored strings are parsed with a fallback for bad input, and each view takes its
 * size limits from one table. BuildListRows records the order of the main list and TListRows::Row
 * makes a row when it is asked for; RowHeight and RowLayout then give that row its height and its
 * parts. A row's Tag ties it to its entry in the shown paths, and moving through the list skips
 * rows whose Tag is negative. Apart from TSaveGate and the place cache in TListRows, results come
 * from the arguments, the locale and the file system.
 */
#include "documents/page/DocsPageRules.h"

#include "documents/page/reading/DocsReadingRules.h"
#include "platform/DateTime.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace pelidor {

namespace {

// Blanks around the number are accepted, but "48.5", an empty text or a number too big for int
// fails. toInt writes 0 into value on failure, so callers must set their own default after a false
// result and not before the call.
bool WholeNumber(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

// Trailing slashes are dropped first, so "C:/Docs/" gives "Docs" and not an empty name. The loop
// stops at one character, which lets the root "/" come back as "/" itself. Backslashes are not
// treated as separators.
QString FolderName(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const int at = p.lastIndexOf(QLatin1Char('/'));
    const QString name = at >= 0 ? p.mid(at + 1) : p;
    return name.isEmpty() ? p : name;
}

}  // namespace

// ---- small texts -------------------------------------------------------------------------

QString DoubleAmpersands(const QString& text)
{
    // Qt reads a single & in a button or menu text as the mark of a shortcut key and shows && as
    // one &, so "R&D" has to become "R&&D". Run it once per text: a second pass would double the
    // signs again.
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

QString ChooseText(bool flag, const QString& first, const QString& second)
{
    return flag ? second : first;
}

// Both dates are cut to whole days, so the calendar day decides and not the hours between: 23:50
// last night is group 1 at 00:10 today. Two to six days back give 2, seven or more give 3, and a
// date in the future counts as today.
int AgeGroup(double date, double today)
{
    const double days = std::floor(today) - std::floor(date);
    if (days <= 0)
        return 0;
    if (days < 2)
        return 1;
    if (days < 7)
        return 2;
    return 3;
}

QString AgeGroupText(int group)
{
    switch (group) {
    case 0: return QStringLiteral("Today");
    case 1: return QStringLiteral("Yesterday");
    case 2: return QStringLiteral("This week");
    default: return QStringLiteral("Older");
    }
}

// Zero or a negative date stands for no date and gives an empty text.
QString DateText(double date)
{
    if (date <= 0)
        return {};
    const QDateTime when = DateTimeFromDays(date);
    const QLocale locale;
    // The short time of the locale, to the minute.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    // The locale's own pattern is kept and the seconds are cut out together with the separator
    // before them, so "h:mm:ss AP" becomes "h:mm AP". A pattern without seconds passes unchanged.
    QString time = locale.timeFormat(QLocale::ShortFormat);
    time.remove(seconds);
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(when.time(), time);
}

// ---- stored values ------------------------------------------------------------------------

int OpenGuardMs(const QString& stored)
{
    // A value outside 1 to 60 is dropped for the default of 3 seconds, not moved to the nearest
    // limit: "5" gives 5000, while "0", "61" and "abc" all give 3000.
    int seconds = 0;
    if (!WholeNumber(stored, seconds) || seconds < 1 || seconds > 60)
        seconds = 3;
    return seconds * 1000;
}

int WatchMinutes(const QString& stored)
{
    // Unlike the open guard, a readable number is pulled into the range and only unreadable text
    // gets the default: "0" gives 1, "500" gives 240, "abc" gives 30.
    int minutes = 0;
    if (!WholeNumber(stored, minutes))
        minutes = 30;
    return std::clamp(minutes, 1, 240);
}

// Out of range counts as unreadable and gives def. def itself is not checked against the limits,
// so the caller must pass one that fits.
int ReadSizeSetting(const QString& stored, int def, int minimum, int maximum)
{
    int value = 0;
    if (!WholeNumber(stored, value) || value < minimum || value > maximum)
        return def;
    return value;
}

// Only an exact "0" hides the tree; a value that was never stored is empty and therefore means
// shown.
bool TreeShownValue(const QString& stored)
{
    return stored != QLatin1String("0");
}

// ---- navigation state ---------------------------------------------------------------------

QString NavStateText(const TNavInfo& nav)
{
    // One name=value pair per line, in the form ParseNavState reads back. The names here and there
    // must stay the same, or a stored state loses that part. The query is trimmed on the way out,
    // so its outer blanks do not survive a round trip.
    return QStringList{QStringLiteral("place=") + nav.Place, QStringLiteral("coll=") + nav.Coll,
                       QStringLiteral("trash=") + (nav.Trash ? QStringLiteral("1") : QStringLiteral("0")),
                       QStringLiteral("check=") + nav.Check, QStringLiteral("query=") + nav.Query.trimmed()}
        .join(QLatin1Char('\n'));
}

// Reads the lines in whatever order they come. Lines without "=" and unknown names are skipped, a
// name that is missing leaves its field at the default, and a repeated name takes the last value.
TNavInfo ParseNavState(const QString& text)
{
    TNavInfo nav;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // The split is at the first "=", so a query such as "a=b" keeps its own sign: "query=a=b"
        // gives "a=b".
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        QString value = line.mid(eq + 1);
        // Text with Windows line ends leaves a carriage return on each value after the split at
        // the line feed; left there, "1\r" would not match "1" and trash would read as off.
        if (value.endsWith(QLatin1Char('\r')))
            value.chop(1);
        if (name == QLatin1String("place"))
            nav.Place = value;
        else if (name == QLatin1String("coll"))
            nav.Coll = value;
        else if (name == QLatin1String("trash"))
            nav.Trash = value == QLatin1String("1");
        else if (name == QLatin1String("check"))
            nav.Check = value;
        else if (name == QLatin1String("query"))
            nav.Query = value;
    }
    return nav;
}

// ---- where the profile lives ----------------------------------------------------------------

TProfilePlace ChooseProfilePlace(const QString& stored, const QList<TFoundKind>& places,
                                 const QString& settingsFolder)
{
    TProfilePlace place;
    // The stored value is either a folder or the mark "*local", which rules out the cloud folders
    // and leads straight to settingsFolder. A stored folder that does not exist now is passed
    // over, and the search goes on as if nothing were stored.
    const bool local = stored == QLatin1String("*local");
    if (!stored.isEmpty() && !local && QFileInfo(stored).isDir()) {
        place.Folder = stored;
        return place;
    }
    if (!local) {
        // The order of this list decides, not the order of places: a Dropbox profile wins over a
        // OneDrive one even if OneDrive was found first. Among several places of one kind the
        // first that fits is taken.
        for (TRootKind kind : {rkDropbox, rkDropboxBusiness, rkOneDrive, rkOneDriveWork}) {
            for (const TFoundKind& found : places) {
                if (found.Kind != kind || found.Path.isEmpty())
                    continue;
                const QString folder = QDir(found.Path).filePath(kCloudProfileFolder);
                // A cloud folder counts only if a profile file is already in it; an empty one is
                // never chosen here.
                if (!QFileInfo(QDir(folder).filePath(kProfileFileName)).isFile())
                    continue;
                place.Folder = folder;
                place.Info = QStringLiteral("Documents: using your settings from ") + RootKindName(kind) +
                             QLatin1Char('.');
                // Set for a profile found by the search, and not for a stored folder or the
                // settings folder.
                place.WriteBack = true;
                return place;
            }
        }
    }
    place.Folder = settingsFolder;
    return place;
}

// Tells whether the stored profile is newer than the one held, by at least two whole seconds. Both
// times are in days. Equal times, an older stored time and a missing one (zero or less) are
// refused.
bool ProfileChangeTaken(double storedAt, double heldAt)
{
    if (storedAt <= 0 || heldAt > storedAt)
        return false;
    // 86400 turns days into seconds. The added thousandth makes up for rounding in the day
    // fractions: a real gap of 2 seconds can come out as 1.9999995, which floor would otherwise
    // turn into 1.
    const double seconds = std::floor((storedAt - heldAt) * 86400.0 + 1e-3);
    return seconds >= 2;
}

// True tells the caller to start a save now, and the caller must then call Done() when it ends, or
// later requests only wait. Before loading or while held the answer is false and the request is
// not remembered.
bool TSaveGate::Request()
{
    if (!FLoaded || FHeld)
        return false;
    if (FSaving) {
        // However many requests come during a save, they are folded into a single repeat.
        FAgain = true;
        return false;
    }
    FSaving = true;
    FAgain = false;
    return true;
}

// Ends the running save. True means that a request came in meanwhile and the gate has already been
// taken again, so the caller must save once more and call Done() again.
bool TSaveGate::Done()
{
    FSaving = false;
    if (!FAgain)
        return false;
    // FSaving had to be cleared first, or Request() would take this for another waiting request
    // and the repeat would never start. Going through Request() also checks again that the gate is
    // loaded and not held.
    return Request();
}

// ---- views and tiles ----------------------------------------------------------------------

namespace {
struct TViewDef {
    const char* Text;
    const char* Caption;
    const char* Description;
    int Def, Min, Max;
};
// The entries stand in the order of the TDocView values, because Def() and the loops below use the
// value as an index. A new view needs its entry at the same position, and the fixed 3 and 4 in
// those places must grow with it.
const TViewDef kViews[] = {
    {"details", "Details", "name, folder, date and size, description", 48, 32, 160},
    {"tiles", "Tiles", "big icons, the name under them", 48, 32, 160},
    {"pictures", "Pictures", "the pictures themselves (photos, videos, PDF and Office files)", 128, 64, 400},
    {"names", "Names only", "one short line each, small icons", 48, 32, 160},
};
const TViewDef& Def(TDocView view)
{
    return kViews[std::clamp(int(view), 0, 3)];
}
}  // namespace

// Letter case is ignored, and unknown or empty text falls back to the details view.
TDocView ViewFromText(const QString& text)
{
    for (int i = 0; i < 4; ++i)
        if (text.compare(QLatin1String(kViews[i].Text), Qt::CaseInsensitive) == 0)
            return TDocView(i);
    return dvDetails;
}

QString ViewText(TDocView view) { return QString::fromLatin1(Def(view).Text); }
QString ViewCaption(TDocView view) { return QString::fromLatin1(Def(view).Caption); }
QString ViewDescription(TDocView view) { return QString::fromLatin1(Def(view).Description); }
bool IsTileView(TDocView view) { return view == dvTiles || view == dvPictures; }
int DefaultTileSize(TDocView view) { return Def(view).Def; }
int MinTileSize(TDocView view) { return Def(view).Min; }
int MaxTileSize(TDocView view) { return Def(view).Max; }

// kind is ignored for favorites, which share one size per view. The key is built from the caption,
// for example "TileSizeFavoritesTiles", so a changed or translated caption would lose the sizes
// already stored under the old key.
QString TileSizeKey(bool favorites, const QString& kind, TDocView view)
{
    return favorites ? QStringLiteral("TileSizeFavorites") + ViewCaption(view)
                     : QStringLiteral("TileSize") + kind + ViewCaption(view);
}

// Unreadable text gives the view's default, while a number beyond the limits is pulled to the
// nearest one: for pictures "abc" gives 128 and "500" gives 400.
int ReadTileSize(const QString& stored, TDocView view)
{
    int value = 0;
    if (!WholeNumber(stored, value))
        value = DefaultTileSize(view);
    return std::clamp(value, MinTileSize(view), MaxTileSize(view));
}

int ClampTileSize(double size, TDocView view)
{
    return std::clamp(int(std::lround(size)), MinTileSize(view), MaxTileSize(view));
}

// Qt reports 120 for one notch of a common wheel. A notch forward gives 1.12 and a notch back
// 1/1.12, so the two cancel out; finer wheels with smaller deltas get a matching part of the step.
double WheelTileFactor(int delta)
{
    return std::pow(1.12, delta / 120.0);
}

// The 124 keeps room for the name under small icons: a tile of 48 would give 72 and gets 124, one
// of 128 gives 152.
int TileItemWidth(double tile)
{
    return std::max(124, int(std::lround(tile)) + 24);
}

// The position of an item is the value of its view, so a chosen index can be cast back to
// TDocView.
QStringList ViewMenuItems(TDocView current)
{
    QStringList items;
    for (int i = 0; i < 4; ++i) {
        const TDocView view = TDocView(i);
        items << (view == current ? QStringLiteral("\u2713 ") : QStringLiteral("     ")) + ViewCaption(view) +
                     QStringLiteral(":  ") + ViewDescription(view);
    }
    return items;
}

// ---- rows ---------------------------------------------------------------------------------

QString RowRight(const TDocRow& row)
{
    // With StatRight the text is made from When and Size at each call, and Right is not looked at.
    return row.StatRight ? HitRightText(row.When, row.Size) : row.Right;
}

void SetRowStat(TDocRow& row, double when, qint64 size)
{
    row.StatRight = when > 0;
    row.When = when;
    row.Size = size;
    // Without a date a single blank is kept in place of an empty text: RowLayout tests Right for
    // being empty, so the blank still holds the space of the right column, while RowHint trims it
    // away.
    row.Right = row.StatRight ? QString() : QStringLiteral(" ");
}

QString RowDetail(const TDocRow& row)
{
    if (row.FolderDetail)
        return PlainLocationText(row.Path);
    // PlaceOf names a path whose location is added behind Detail. TListRows::Row does this itself
    // and clears PlaceOf, so that the location does not appear twice.
    return row.PlaceOf.isEmpty() ? row.Detail : row.Detail + PlainLocationText(row.PlaceOf);
}

// Answers from the fields without building the text, which keeps height and layout cheap. It must
// follow the same cases as RowDetail.
bool RowHasDetail(const TDocRow& row)
{
    return row.FolderDetail || !row.Detail.isEmpty() || !row.PlaceOf.isEmpty();
}

bool RowShownIn(const TDocRow& row, TDocView view)
{
    return row.Style != TRowStyle::Heading || !IsTileView(view);
}

bool RowHasKind(const TDocRow& row)
{
    return row.File || !row.Ext.isEmpty();
}

// Rows that are neither a file nor carry an Ext, such as headings and plain texts, are laid out as
// details whatever view is chosen.
TDocView RowView(const TDocRow& row, TDocView view)
{
    return RowHasKind(row) ? view : dvDetails;
}

// A hint set on the row wins. In the details view there is none otherwise, as the row itself shows
// these texts; the tile and name views leave them out, so the hint gathers title, detail and right
// text.
QString RowHint(const TDocRow& row, TDocView view)
{
    if (!row.Hint.isEmpty())
        return row.Hint;
    if (RowView(row, view) == dvDetails)
        return {};
    QString hint = row.Title;
    const QString detail = RowDetail(row);
    const QString right = RowRight(row);
    if (!detail.trimmed().isEmpty())
        hint += QStringLiteral("\r\n") + detail;
    if (!right.trimmed().isEmpty())
        hint += QStringLiteral("\r\n") + right;
    return hint;
}

// The heights must agree with the places RowLayout hands out. Text rows grow with the font scale,
// but never below 8; tiles do not.
int RowHeight(const TDocRow& row, TDocView view, double tile, const TRowScale& scale)
{
    auto tracked = [](double height, double ratio) { return std::max(8, int(std::lround(height * ratio))); };
    if (row.Style == TRowStyle::Heading)
        return tracked(30, scale.Headings);
    switch (RowView(row, view)) {
    case dvTiles:
    // The 64 is the 20 of the strip above the icon plus 44 below it, where RowLayout puts a title
    // of 38 with 4 above and 2 under it. A tile of 48 gives 112.
    case dvPictures: return int(std::lround(tile)) + 64;
    case dvNames: return tracked(26, scale.Main);
    case dvDetails: break;
    }
    return tracked(RowHasDetail(row) ? 48 : 30, std::max(scale.Main, scale.Details)) +
           int(std::lround(RowNoteHeight(row, view, scale)));
}

// Zero unless an item row with a note is shown as details. RowHeight adds this amount and
// RowLayout takes it off the bottom again, so both must ask here.
double RowNoteHeight(const TDocRow& row, TDocView view, const TRowScale& scale)
{
    if (row.Note.isEmpty() || row.Style != TRowStyle::Item || RowView(row, view) != dvDetails)
        return 0;
    return 18 * scale.Details;
}

int RowIconSize(const TDocRow& row, TDocView view)
{
    if (RowView(row, view) == dvNames)
        return 16;
    return RowHasDetail(row) ? 32 : 20;
}

// The limit of 40 leaves out single-line rows, whose badge is too low for the mark. The names in
// angle brackets are row kinds that stand in Ext in place of a real file extension.
bool RowHasOpenWithMark(const TDocRow& row, TDocView view, double height)
{
    return RowView(row, view) == dvDetails && height >= 40 && RowHasKind(row) &&
           row.Ext != QLatin1String("<folder>") && row.Ext != QLatin1String("<checklist>") &&
           row.Ext != QLatin1String("<computers>") && row.Ext != QLatin1String("<web>");
}

// Returns the rectangles by name, in the coordinates of cell. A part that the row does not have is
// missing from the result, so callers must look before they use one.
TRowParts RowLayout(const TDocRow& row, TDocView view, const QRectF& cell, double tile, const TRowScale& scale,
                    bool hasIcon)
{
    TRowParts parts;
    // A description line takes the bottom of the row; the rest is laid out above it.
    const double noteHeight = std::min(RowNoteHeight(row, view, scale), cell.height());
    const QRectF rect = cell.adjusted(0, 0, 0, -noteHeight);
    if (row.Style == TRowStyle::Heading) {
        parts.insert(QStringLiteral("title"), rect.adjusted(6, 6, 0, 0));
        return parts;
    }
    const TDocView shown = RowView(row, view);
    if (IsTileView(shown)) {
        parts.insert(QStringLiteral("tilecell"), rect);
        const QRectF strip(rect.left(), rect.top(), rect.width(), 20);
        parts.insert(QStringLiteral("strip"), strip);
        const QRectF box(rect.left(), strip.bottom(), rect.width(), tile);
        parts.insert(QStringLiteral("iconbox"), box);
        parts.insert(QStringLiteral("title"), QRectF(rect.left() + 4, box.bottom() + 4, rect.width() - 8,
                                                     std::max(0.0, rect.bottom() - box.bottom() - 6)));
        if (row.More)
            parts.insert(QStringLiteral("more"), QRectF(strip.right() - 22, strip.top(), 20, 20));
        // In a tile the star keeps its place whether or not there is a "more" mark; in a text row
        // further down it moves right into the free place.
        if (row.Star)
            parts.insert(QStringLiteral("star"), QRectF(strip.right() - 44, strip.top(), 20, 20));
        return parts;
    }
    const bool names = shown == dvNames;
    const bool low = rect.height() < 40;
    QRectF text = rect;
    if (row.Coll.On) {
        // Each level moves the row 16 to the right. At depth 2 the tile starts at 18 + 32 = 50,
        // and the fold mark takes the 16 just before it, from 34 to 50.
        const double indent = 16.0 * row.Coll.Depth;
        const QRectF tile(rect.left() + 18 + indent, rect.top() + 8, 34, std::max(0.0, rect.height() - 16));
        parts.insert(QStringLiteral("tile"), tile);
        if (row.Coll.Fold >= 0)
            parts.insert(QStringLiteral("fold"), QRectF(rect.left() + indent + 2, rect.top(), 16, rect.height()));
        text.setLeft(tile.right() + 4);
        if (!row.Coll.Share.isEmpty()) {
            // The share text gets at most half of the room right of the tile, so the title keeps
            // the other half in a narrow column.
            const double width = std::min<double>(row.Coll.ShareWidth, std::max(0.0, rect.right() - text.left()) / 2);
            parts.insert(QStringLiteral("share"), QRectF(rect.right() - 6 - width, rect.top(), width, rect.height()));
            text.setRight(rect.right() - 6 - width);
        }
    } else if (RowHasKind(row)) {
        const int icon = RowIconSize(row, shown);
        // The 12 beside the icon is the strip that "openwith" takes: with an icon of 32 the badge
        // is 44 wide and the mark covers its last 12.
        const double width = names ? 18 : (hasIcon ? icon + 12 : 34);
        const QMarginsF m = names || low ? QMarginsF(6, 5, 4, 5) : QMarginsF(6, 8, 4, 8);
        const QRectF badge(rect.left() + m.left(), rect.top() + m.top(), width,
                           std::max(0.0, rect.height() - m.top() - m.bottom()));
        parts.insert(QStringLiteral("tile"), badge);
        if (hasIcon && !names && RowHasOpenWithMark(row, shown, rect.height()))
            parts.insert(QStringLiteral("openwith"),
                         QRectF(badge.left() + icon, badge.top(), std::max(0.0, badge.width() - icon), badge.height()));
        text.setLeft(badge.right() + m.right());
    }
    const double titleHeight = 22 * scale.Main;
    const double lineHeight = 18 * scale.Details;
    const bool hasDetail = RowHasDetail(row) && shown == dvDetails;
    const bool hasRight = row.StatRight || !row.Right.isEmpty();
    // The right text either stands in a column of its own over the full height or at the end of
    // the detail line. The two conditions exclude each other, and RightBeside without a detail
    // line falls back to the column.
    const bool rightAcross = hasRight && (!row.RightBeside || !hasDetail) && shown == dvDetails;
    const bool rightBeside = hasRight && row.RightBeside && hasDetail;
    double marks = 0;
    if (row.More || row.Star)
        marks = (row.More ? 24 : 0) + (row.Star ? 24 : 0);
    if (rightAcross) {
        // 190 wide; in a narrow list the title keeps more than half of the room.
        const double width = std::min(190.0, std::max(0.0, (rect.right() - 8 - marks - text.left()) * 0.45));
        const QRectF right(rect.right() - 8 - marks - width, rect.top(), width, rect.height());
        parts.insert(QStringLiteral("right"), right);
        text.setRight(right.left());
    } else if (!row.Coll.On || row.Coll.Share.isEmpty()) {
        // Not reached for a collection row with a share text, whose right edge was already set
        // above; setting it here would run the title under that text.
        text.setRight(rect.right() - marks);
    }
    if (row.More)
        parts.insert(QStringLiteral("more"), QRectF(rect.right() - 24, rect.top() + 4, 22, 22));
    if (row.Star)
        parts.insert(QStringLiteral("star"),
                     QRectF(rect.right() - (row.More ? 48 : 24), rect.top() + 4, 22, 22));
    text.setLeft(text.left() + 8);
    // The title and its second line stand together in the middle of the row.
    const double block = titleHeight + (hasDetail ? lineHeight : 0);
    // At scale 1 a row of 48 has a block of 22 + 18 = 40, so the title starts at 4 and the detail
    // at 26. A single-line row of 30 also gives 4, and a names row of 26 gives 2, which is why its
    // lower limit is smaller.
    const double titleTop = hasDetail ? std::max(4.0, (rect.height() - block) / 2)
                                      : std::max(names ? 2.0 : 4.0, (rect.height() - titleHeight) / 2);
    parts.insert(QStringLiteral("title"),
                 QRectF(text.left(), rect.top() + titleTop, std::max(0.0, text.width()), titleHeight));
    if (hasDetail) {
        QRectF line(text.left(), rect.top() + titleTop + titleHeight, std::max(0.0, text.width()), lineHeight);
        if (rightBeside) {
            // The width is estimated at 6 per character plus 8 and not measured: 20 characters ask
            // for 128. The detail text keeps at least 40 as long as the line is that wide.
            const double w = std::max(0.0, std::min(line.width() - 40, 8.0 + 6.0 * RowRight(row).size()));
            parts.insert(QStringLiteral("right"), QRectF(line.right() - w - 4, line.top(), w, line.height()));
            line.setRight(line.right() - w - 4);
        }
        parts.insert(QStringLiteral("detail"), line);
    }
    // rect was shortened by the note at the start, so its bottom is the top of the note. The note
    // runs to the edge of the cell, below the marks and the right column.
    if (noteHeight > 0)
        parts.insert(QStringLiteral("note"), QRectF(text.left(), rect.bottom(), std::max(0.0, cell.right() - 8 - text.left()),
                                                    noteHeight));
    return parts;
}

// ---- the widths of the side columns -----------------------------------------------------------

double MiddleRoom(double viewButton, double previewButton, bool sortButtons)
{
    // With buttons of 80 and 70 the sum is 240, so the 300 applies; with the sort buttons it
    // becomes 504.
    return std::max(300.0, 90 + viewButton + previewButton + (sortButtons ? 264 : 0));
}

// Shrinks the side columns until the middle has its room. Hidden columns take no part, but still
// get a width in the result. If the row is too narrow even with the visible columns at their
// minimums, they stay there and the rest of the overflow remains.
std::vector<int> FitSideWidths(const TSideFit& fit)
{
    double want[3];
    double overflow = fit.Fixed + fit.MiddleRoom - fit.RowWidth;
    for (int i = 0; i < 3; ++i) {
        want[i] = std::max(fit.Columns[i].Want, fit.Columns[i].Minimum);
        if (fit.Columns[i].Visible)
            overflow += want[i];
    }
    // The first pass spares the column SizedFirst; the second takes from it too if that was not
    // enough. Wants of 200, 200 and 300, minimums of 100, 100 and 200 and an overflow of 100 with
    // the third spared: the slack is 200, so the first two give 50 each and the result is 150,
    // 150, 300.
    for (int pass = 0; pass < 2 && overflow > 0; ++pass) {
        double slack = 0;
        for (int i = 0; i < 3; ++i)
            if (fit.Columns[i].Visible && (pass == 1 || i != fit.SizedFirst))
                slack += want[i] - fit.Columns[i].Minimum;
        // Guards the division below. It must go on and not leave the loop, since the spared column
        // may still have something to give in the second pass.
        if (slack <= 0)
            continue;
        const double amount = std::min(overflow, slack);
        for (int i = 0; i < 3; ++i)
            if (fit.Columns[i].Visible && (pass == 1 || i != fit.SizedFirst))
                want[i] -= (want[i] - fit.Columns[i].Minimum) * amount / slack;
        overflow -= amount;
    }
    std::vector<int> widths(3);
    for (int i = 0; i < 3; ++i)
        widths[size_t(i)] = int(std::lround(want[i]));
    return widths;
}

// ---- the main list ------------------------------------------------------------------------

QString WebLinkHint(const TDocRef& ref)
{
    return WebLinkTitle(ref) + QLatin1Char('\n') + ref.WebUrl + QStringLiteral("\nOpens in your web browser.");
}

// A negative size means not known yet, and then the date stands alone.
QString HitRightText(double modified, qint64 size)
{
    QString text = DateText(modified);
    if (size >= 0)
        text += QStringLiteral("   ") + DocSizeText(size);
    return text;
}

QString PlainLocationText(const QString& path)
{
    return QFileInfo(path).path();
}

// Makes one row from its entry in Order: zero or more is an index into Hits, a negative value
// stands for Extras[-1 - value], so -1 is the first extra. r must be within the list; it is not
// checked here.
TDocRow TListRows::Row(qint32 r) const
{
    const qint32 at = Order[size_t(r)];
    if (at < 0) {
        TDocRow row = Extras[-1 - at];
        if (!row.PlaceOf.isEmpty()) {
            auto place = Places.constFind(row.PlaceOf);
            // The location is worked out once per path and kept in Places, since rows are made
            // again each time they are asked for.
            if (place == Places.constEnd())
                place = Places.insert(row.PlaceOf, Location ? Location(row.PlaceOf) : PlainLocationText(row.PlaceOf));
            row.Detail += *place;
            row.PlaceOf.clear();
        }
        return row;
    }
    const TDocHit& hit = Hits[at];
    TDocRow row;
    row.Tag = at;
    row.Title = hit.Name;
    row.Path = hit.Path;
    row.StatRight = true;
    row.When = hit.Modified;
    row.Size = hit.Size;
    // Without a Location function the row is only marked, and RowDetail derives the folder from
    // Path when the text is needed.
    if (Location)
        row.Detail = Location(hit.Path);
    else
        row.FolderDetail = true;
    row.Ext = DocExtOf(hit.Name);
    row.File = true;
    row.Star = true;
    row.StarOn = !Favorites.isEmpty() && Favorites.contains(hit.Path);
    row.More = true;
    if (Note)
        Note(row, hit.Path);
    return row;
}

// Takes an index into Hits, not a row number. Note is tried on an empty row, so it must not count
// on the title or other fields being filled.
bool TListRows::HitHasNote(qint32 hit) const
{
    if (!Note || hit < 0 || hit >= Hits.size())
        return false;
    TDocRow probe;
    Note(probe, Hits[hit].Path);
    return !probe.Note.isEmpty();
}

// Gives the tag without making the row, which lets StepRow pass over a long list without calling
// Location or Note.
qint32 TListRows::TagAt(qint32 r) const
{
    const qint32 at = Order[size_t(r)];
    return at >= 0 ? at : Extras[-1 - at].Tag;
}

QList<TDocRow> TListRows::All() const
{
    QList<TDocRow> rows;
    rows.reserve(Count());
    for (qint32 r = 0; r < Count(); ++r)
        rows << Row(r);
    return rows;
}

// Wraps finished rows as a list without hits: the entries -1, -2, -3 point to the extras in their
// given order.
TListRows TListRows::FromRows(QList<TDocRow> rows)
{
    TListRows out;
    out.Order.reserve(size_t(rows.size()));
    for (qint32 i = 0; i < rows.size(); ++i)
        out.Order.push_back(-1 - i);
    out.Extras = std::move(rows);
    return out;
}

TListRows BuildListRows(const TListInput& in)
{
    TListRows out;
    const qint32 hits = qint32(in.Hits.size());
    out.Hits = in.Hits;
    out.Favorites = in.Favorites;
    out.Order.reserve(size_t(hits + in.Folders.size() + in.Checklists.size() + in.WebLinks.size() + 16));
    const bool headings = !IsTileView(in.View);
    auto add = [&](TDocRow row) {
        // The index must be taken before the row is appended, while the size of Extras is still
        // the position the row will get.
        out.Order.push_back(-1 - qint32(out.Extras.size()));
        out.Extras << std::move(row);
    };
    auto heading = [&](const QString& text) {
        if (!headings)
            return;
        TDocRow row;
        row.Style = TRowStyle::Heading;
        row.Title = text;
        add(std::move(row));
    };
    // Slots: the hits, the checklists, the web links, then the up folder and the folders.
    out.Shown.reserve(hits + in.Folders.size() + in.Checklists.size() + in.WebLinks.size() + 1);
    for (const TDocHit& hit : in.Hits)
        out.Shown << hit.Path;
    // Empty places hold the slots, so that each Tag can be worked out from its kind and index
    // alone. With 3 hits, 2 checklists and 1 link the hits have 0 to 2, the checklists 3 and 4,
    // the link 5, the up folder 6 and the folders 7 onward, although folders are displayed first.
    for (qint32 i = 0; i < in.Checklists.size() + in.WebLinks.size(); ++i)
        out.Shown << QString();
    bool folderRows = false;
    if (!in.UpFolder.isEmpty()) {
        TDocRow row;
        row.Tag = qint32(out.Shown.size());
        out.Shown << in.UpFolder;
        row.Title = QStringLiteral(".. Up one folder");
        row.Detail = in.UpFolder;
        row.Ext = QStringLiteral("<folder>");
        add(std::move(row));
        folderRows = true;
    }
    if (!in.Folders.isEmpty()) {
        heading(QStringLiteral("Folders (%1)").arg(in.Folders.size()));
        for (const QString& folder : in.Folders) {
            TDocRow row;
            row.Tag = qint32(out.Shown.size());
            out.Shown << folder;
            row.Title = FolderName(folder);
            row.Detail = QStringLiteral("Folder: click to see what is in it");
            row.Ext = QStringLiteral("<folder>");
            row.More = true;  // a folder row has the "..." mark only
            add(std::move(row));
        }
        folderRows = true;
        if (hits > 0)
            heading(QStringLiteral("Files"));
    }
    if (!in.Checklists.isEmpty()) {
        heading(QStringLiteral("Checklists"));
        for (qint32 i = 0; i < in.Checklists.size(); ++i) {
            const TListExtra& c = in.Checklists[i];
            out.Shown[hits + i] = c.Key;
            TDocRow row;
            row.Tag = hits + i;
            row.Title = c.Title;
            row.Detail = c.Line;
            row.Ext = QStringLiteral("<checklist>");
            add(std::move(row));
        }
    }
    if (!in.WebLinks.isEmpty()) {
        heading(QStringLiteral("Web links"));
        const qint32 base = hits + qint32(in.Checklists.size());
        for (qint32 i = 0; i < in.WebLinks.size(); ++i) {
            const TListExtra& w = in.WebLinks[i];
            if (w.Key.isEmpty())
                continue;  // the link is gone: its slot stays empty
            out.Shown[base + i] = w.Key;
            TDocRow row;
            row.Tag = base + i;
            row.Title = w.Title;
            row.Detail = w.Line;
            row.Hint = w.Hint;
            row.Ext = QStringLiteral("<web>");
            add(std::move(row));
        }
    }
    if ((!in.Checklists.isEmpty() || !in.WebLinks.isEmpty()) && hits > 0)
        heading(QStringLiteral("Documents"));
    out.Location = in.Location;
    out.Note = in.Note;
    // AgeGroup gives 0 to 3, so -1 makes the first hit open a group. A heading is added at each
    // change of group, so the hits must come sorted by date or a heading appears more than once.
    int lastGroup = -1;
    for (qint32 i = 0; i < hits; ++i) {
        const TDocHit& hit = in.Hits[i];
        if (in.Grouped) {
            const int group = AgeGroup(hit.Modified, in.Today);
            if (group != lastGroup)
                heading(AgeGroupText(group));
            lastGroup = group;
        }
        // Keeps the indexes of hits whose size is still unknown; HitRightText leaves the size out
        // for them.
        if (hit.Size < 0)
            out.MissingSize << i;
        out.Order.push_back(i);
    }
    // Folders do not count, so a folder that holds nothing but folders still gets the empty text
    // below them.
    const bool nothing = hits == 0 && in.Checklists.isEmpty() && in.WebLinks.isEmpty();
    if (nothing && !in.EmptyText.isEmpty()) {
        TDocRow row;
        row.Style = TRowStyle::Text;
        row.Title = in.EmptyText;
        row.Dimmed = true;
        add(std::move(row));
    }
    out.Selected = StepRow(out, -1, 1);
    // Starting from the top would select the up row or a folder; when there are hits, the first of
    // them is selected instead. Entries of zero or more in Order are the hits.
    if (folderRows && hits > 0) {
        for (qint32 r = 0; r < out.Count(); ++r) {
            if (out.Order[size_t(r)] >= 0) {
                out.Selected = r;
                break;
            }
        }
        out.ScrollTop = true;
    }
    return out;
}

namespace {
// Counts only rows with a tag of zero or more. Running off either end gives -1 and not the last
// row reached. With tags -1, 0, 1, -1, 2, two steps down from row 1 lead to row 4, and three give
// -1. from may be -1 or count to start outside the list; a delta of 0 returns it unchanged.
qint32 StepBy(qint32 count, const std::function<qint32(qint32)>& tagAt, qint32 from, qint32 delta)
{
    if (delta == 0)
        return from;
    const qint32 step = delta > 0 ? 1 : -1;
    qint32 left = std::abs(delta);
    qint32 at = from;
    qint32 found = -1;
    while (left > 0) {
        at += step;
        while (at >= 0 && at < count && tagAt(at) < 0)
            at += step;
        if (at < 0 || at >= count)
            return -1;
        found = at;
        --left;
    }
    return found;
}
}  // namespace

qint32 StepRow(const QList<TDocRow>& rows, qint32 from, qint32 delta)
{
    return StepBy(qint32(rows.size()), [&rows](qint32 r) { return rows[r].Tag; }, from, delta);
}

qint32 StepRow(const TListRows& rows, qint32 from, qint32 delta)
{
    return StepBy(rows.Count(), [&rows](qint32 r) { return rows.TagAt(r); }, from, delta);
}

// StepRow gives -1 when a page reaches past the end, and the jump then stops at the first or last
// selectable row. With no such row the result is -1. A page below 1 is raised to 1, because a
// delta of 0 would not move.
qint32 JumpRow(const TListRows& rows, qint32 from, TListJump jump, qint32 page)
{
    const qint32 first = StepRow(rows, -1, 1);
    const qint32 last = StepRow(rows, rows.Count(), -1);
    page = std::max(1, page);
    switch (jump) {
    case TListJump::Home: return first;
    case TListJump::End: return last;
    case TListJump::PageUp: {
        const qint32 to = from >= 0 ? StepRow(rows, from, -page) : -1;
        return to >= 0 ? to : first;
    }
    case TListJump::PageDown: {
        const qint32 to = StepRow(rows, std::min(from, rows.Count()), page);
        return to >= 0 ? to : last;
    }
    }
    return -1;
}

// ---- Places and Favorites ---------------------------------------------------------------------

qint32 FoundRootIndex(const TDocSnapshot* snapshot, const QString& id)
{
    // No snapshot yet gives the same -1 as an unknown id, so callers need one test for both, and a
    // result of zero or more proves that the snapshot is there.
    if (!snapshot)
        return -1;
    for (qint32 i = 0; i < snapshot->Roots.size(); ++i)
        if (snapshot->Roots[i].Id.compare(id, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Tag 0 is Recent, root i has the tag i + 1, and -2 is the row for adding a folder, which StepRow
// passes over. selected is set to a row number, or -1 if no row fits.
QList<TDocRow> BuildPlaceRows(const TPlacesInput& in, qint32& selected)
{
    QList<TDocRow> rows;
    TDocRow recent;
    recent.Tag = 0;
    recent.Title = QStringLiteral("Recent");
    recent.Detail = QStringLiteral("Documents opened lately");
    rows << recent;
    for (qint32 i = 0; i < in.Roots.size(); ++i) {
        const TDocRoot& root = in.Roots[i];
        TDocRow row;
        row.Tag = i + 1;
        row.Title = root.Name;
        // k counts in the snapshot and i in the configured roots; the two orders need not match,
        // so tags use i and lookups in the snapshot use k.
        const qint32 k = FoundRootIndex(in.Snapshot, root.Id);
        if (k < 0) {
            row.Detail = in.Reading ? QStringLiteral("Reading its files now...") : QStringLiteral("Looking for it...");
        } else {
            const TFoundRoot& found = in.Snapshot->Roots[k];
            if (found.Path.isEmpty()) {
                row.Detail = QStringLiteral("Not found on this computer");
                row.Dimmed = true;
            } else {
                row.Detail = found.Path;
                if (root.Kind == rkRemovable && in.CatalogText)
                    row.Detail += QStringLiteral("  ") + in.CatalogText(root.Id);
                row.Right = QLocale().toString(found.Files);
                row.Hint = RootCountText(found);
                if (found.Offline) {
                    if (in.OfflineText)
                        row.Detail += QStringLiteral("  ") + in.OfflineText(k);
                    row.Dimmed = true;
                    // Replaces the file count hint set just above, while the count itself stays in
                    // the right column.
                    row.Hint = QStringLiteral(
                        "This folder (or its drive) is not here right now. Its files from the last reading are kept "
                        "and still found by the search. Opening one asks for the drive. Pelidorion looks every "
                        "minute and reads it again when it is back.");
                }
            }
        }
        rows << std::move(row);
    }
    TDocRow add;
    add.Tag = -2;
    add.Title = QStringLiteral("Add a folder...");
    add.Detail = QStringLiteral("Opens Settings > Documents");
    add.Dimmed = true;
    rows << add;
    selected = -1;
    if (!in.CollectionShown) {
        // ShownPlace is one less than the tag: -1 selects Recent and 0 the first root. While a
        // collection is shown nothing is selected here.
        for (qint32 r = 0; r < rows.size(); ++r)
            if (rows[r].Tag == in.ShownPlace + 1)
                selected = r;
    }
    return rows;
}

// Only puts the path together and does not test whether the file exists. An unknown root or one
// without a path gives an empty text; an empty RelPath means the root folder itself.
QString SnapshotRefPath(const TDocSnapshot* snapshot, const TDocRef& ref)
{
    const qint32 k = FoundRootIndex(snapshot, ref.RootId);
    if (k < 0 || snapshot->Roots[k].Path.isEmpty())
        return {};
    const QString base = snapshot->Roots[k].Path;
    return ref.RelPath.isEmpty() ? base : QDir(base).filePath(ref.RelPath);
}

QList<TDocRow> BuildFavoriteRows(const TFavoritesInput& in, QStringList& shown)
{
    QList<TDocRow> rows;
    shown.clear();
    for (qint32 i = 0; i < in.Favorites.size(); ++i) {
        const TDocRef& ref = in.Favorites[i];
        const QString path = in.RefPath ? in.RefPath(ref) : QString();
        // Added even when the path is empty, so that shown, the favorites and the tags keep the
        // same index.
        shown << path;
        TDocRow row;
        row.Tag = i;
        row.Title = FolderName(ref.RelPath);
        const int dot = row.Title.lastIndexOf(QLatin1Char('.'));
        // The dot must not be the first character: "Report.PDF" gives ".pdf", while ".profile" has
        // no extension.
        row.Ext = ref.IsFolder ? QStringLiteral("<folder>") : (dot > 0 ? row.Title.mid(dot).toLower() : QString());
        row.File = !ref.IsFolder;
        if (!path.isEmpty()) {
            row.Detail = in.Location ? in.Location(path) : PlainLocationText(path);
            row.Right = in.StatText ? in.StatText(path) : QStringLiteral(" ");
            row.RightBeside = true;
            row.Path = path;
        } else {
            // Without a snapshot the root may still turn up, so the text says that the search is
            // going on; once there is one, a missing path is final for this reading.
            if (!ref.RootId.isEmpty() && !in.HaveSnapshot)
                row.Detail = QStringLiteral("Looking for its folder...");
            else
                row.Detail = QStringLiteral("Not found on this computer");
            row.Dimmed = true;
        }
        row.Star = true;
        row.StarOn = true;
        row.More = true;
        rows << std::move(row);
    }
    if (rows.isEmpty()) {
        TDocRow none;
        // The negative tag keeps this row from being reached by StepRow; shown has no entry for
        // it.
        none.Tag = -1;
        none.Title = QStringLiteral("No favorites yet");
        none.Detail = QStringLiteral("Right-click a document: Add to favorites");
        none.Dimmed = true;
        rows << none;
    }
    return rows;
}

}  // namespace pelidor
