/*
 * Describes the columns of the computers table and computes its cell texts, its layout text and
 * its row order. A column is known by its tag, the index of its row in the column table, and
 * layout, cells and sorting all go by that number. For sorting, TableSortInput copies the wanted
 * keys out of the list's keys, or makes them itself, SortTableRows turns them into list indexes,
 * and TTableOrder holds the result, which SortedRows narrows to the shown computers. Offline time
 * is keyed by the time last seen and becomes seconds only when sorted.
 */
#include "workbench/computers/ComputersTable.h"

#include "computers/ComputerFacts.h"
#include "computers/SortKeys.h"
#include "core/Basics.h"
#include "platform/DateTime.h"
#include "platform/Text.h"
#include "sources/ComputerRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelidor {

namespace {

struct TColumnRow {
    const char* Title;
    int Width;
    const char* Hint;
};

// The position of a row is its tag, which the layout text, the switches on tag and the ranges such
// as 7 to 11 rely on. Moving a row would change what an existing layout text means. A new column
// belongs at the end, with TableColumnCount, the default order and the cell switch following.
const TColumnRow kColumns[TableColumnCount] = {
    {"Name", 160, "The name in Syncro (a host name or a friendly name)"},
    {"Hostname", 120, "The computer's own name, as its Syncro agent reports it"},
    {"Customer", 150, "The Syncro customer"},
    {"Location", 100, "The location from the Syncro custom field set up for it"},
    {"Status", 70, "Online or offline, from the Syncro agent"},
    {"OS", 160, "Operating system"},
    {"CPU", 170, "Processor"},
    {"RAM", 60, "Memory"},
    {"Total disk", 75, "Size of all fixed disks together"},
    {"Free disk", 75, "Free space on all fixed disks together"},
    {"Last seen", 120, "When the Syncro agent last checked in"},
    {"Offline for", 90, "How long the computer has been offline (sorts by the real time)"},
    {"Favorite", 60, "A star for your favorites"},
    {"Syncro remote", 95, "Yes when Syncro remote access can be used"},
    {"ScreenConnect", 95, "Yes when the computer has a ScreenConnect GUID in Syncro"},
    {"Splashtop", 75, "Yes when the computer has a Splashtop UUID in Syncro"},
    {"RustDesk", 70, "Yes when the computer has RustDesk details in Syncro"},
    {"BitLocker key", 95,
     "Yes when Syncro has a BitLocker recovery key for the computer, ? while not checked yet"},
    {"BitLocker status", 130, "Whether BitLocker protection is on, from Syncro's BitLocker data"},
    {"TPM", 170, "The TPM chip status and version from Syncro"},
    {"ScreenConnect name", 190,
     "The name in ScreenConnect, often with more than the host name (from the imported ScreenConnect reports; empty "
     "when the computer is not in ScreenConnect)"},
    {"Sources", 150, "Where the device is known: Syncro, ScreenConnect or both"},
    {"In Syncro", 80,
     "Yes when the device is in Syncro; Check when several Syncro computers could be it (decide on the Alerts page, "
     "Missing from a source)"},
    {"In ScreenConnect", 120, "Yes when the device is in ScreenConnect"},
    {"#", 44, "Row number, 1 at the top, whatever the sort order"},
};

// Guards each index into kColumns and the seen array, as tags also come from text.
bool ValidTag(int tag)
{
    return tag >= 0 && tag < TableColumnCount;
}

// Indexed by tag - 7, so the order must stay that of the columns RAM, Total disk and Free disk.
const char16_t* const kByteMembers[3] = {u"ram_bytes", u"disk_total_bytes", u"disk_free_bytes"};

QString YesNo(bool yes)
{
    return yes ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Width of an item: a number with "." as the decimal separator, at least 30; else the default.
int ItemWidth(QStringView text, int tag)
{
    bool ok = false;
    // The text may hold spaces around the number or read as infinity or "nan", hence the trim and
    // the finite test. "120.6" gives 121, while "29.9" is under the limit and gives the default
    // width. The upper limit also keeps the rounded value inside an int.
    const double width = QStringView(TrimText(text)).toDouble(&ok);
    // A width past any screen is as unusable as a missing one.
    if (!ok || !std::isfinite(width) || width < 30 || width > 100000)
        return TableColumnDefaultWidth(tag);
    return int(std::lround(width));
}

}  // namespace

QString TableColumnTitle(int tag)
{
    return ValidTag(tag) ? QString::fromUtf8(kColumns[tag].Title) : QString();
}

int TableColumnDefaultWidth(int tag)
{
    return ValidTag(tag) ? kColumns[tag].Width : 0;
}

QString TableColumnHint(int tag)
{
    return ValidTag(tag) ? QString::fromUtf8(kColumns[tag].Hint) : QString();
}

// RAM, Total disk, Free disk, Last seen and Offline for: the same tags that TableSortValue
// computes a value for and TableSortColumns keys by number.
bool IsNumberColumn(int tag)
{
    return tag >= 7 && tag <= 11;
}

const std::array<int, TableColumnCount>& DefaultColumnOrder()
{
    // Must hold each tag exactly once: MakeTableColumns takes the columns its text does not name
    // from here, so a tag left out would be missing from the default layout.
    static const std::array<int, TableColumnCount> order = {24, 0, 1, 20, 2, 3, 4, 21, 22, 23, 5, 6, 7,
                                                            8,  9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    return order;
}

// ---- the layout ----------------------------------------------------------------------

TTableLayout MakeTableColumns(const QString& text)
{
    // Items that cannot be read are skipped one by one, and the result still has all the columns.
    // "-5:200,1" gives OS hidden at 200, Hostname shown at its default 120, then the others,
    // shown, in default order, apart from the row number, which goes in front.
    TTableLayout layout;
    bool seen[TableColumnCount] = {};
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString trimmed = TrimText(raw);
        QStringView item(trimmed);
        if (item.isEmpty())
            continue;
        TTableColumn column;
        // The minus is a mark for hidden, not a sign, and is taken off before the number is read.
        // That way "-0:160" can hide the Name column, whose tag is 0.
        if (item.startsWith(QLatin1Char('-'))) {
            column.Visible = false;
            item = item.mid(1);
        }
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        qint32 tag = -1;
        // The order of the tests matters: seen may be indexed only after ValidTag has passed. When
        // a tag is repeated, its first item counts.
        if (!TextToInt32(TrimText(colon >= 0 ? item.left(colon) : item), tag) || !ValidTag(tag) || seen[tag])
            continue;
        seen[tag] = true;
        column.Tag = tag;
        column.Width = colon >= 0 ? ItemWidth(item.mid(colon + 1), tag) : TableColumnDefaultWidth(tag);
        layout.push_back(column);
    }
    // Columns the text does not name are added as visible, so a layout text that lacks a column
    // cannot make it unreachable.
    for (const int tag : DefaultColumnOrder()) {
        if (seen[tag])
            continue;
        const TTableColumn column{tag, TableColumnDefaultWidth(tag), true};
        if (tag == TableNumberTag)
            layout.insert(layout.begin(), column);
        else
            layout.push_back(column);
    }
    return layout;
}

TTableLayout DefaultTableColumns()
{
    // Empty text splits into one empty item, which is skipped, so all columns come from the
    // default order.
    return MakeTableColumns(QString());
}

QString TableColumnsText(const TTableLayout& layout)
{
    // MakeTableColumns reads this back to the same layout when each column is there once and the
    // widths are from 30 to 100000; another width comes back as the default. A hidden OS column
    // 200 wide is written as "-5:200".
    QString text;
    for (const TTableColumn& column : layout) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        if (!column.Visible)
            text += QLatin1Char('-');
        text += QString::number(column.Tag) + QLatin1Char(':') + QString::number(column.Width);
    }
    return text;
}

// ---- cells ---------------------------------------------------------------------------

QString TableCellText(const JsonValue& record, int tag, bool favorite, const QDateTime& now)
{
    // The row number column, tag 24, has no case and gives an empty text, because the number
    // depends on the place in the sorted order and not on the record.
    switch (tag) {
    case 0: return JStr(record, u"name");
    case 1: return JStr(record, u"hostname");
    case 2: return JStr(record, u"customer");
    case 3: return JStr(record, u"location");
    case 4: return ComputerStatus(&record);
    case 5: return JStr(record, u"os");
    case 6: return JStr(record, u"cpu");
    case 7:
    case 8:
    case 9: return FormatBytes(RecordBytes(record, kByteMembers[tag - 7], 0));
    case 10: {
        QDateTime when;
        // Shown in the local time zone; a time that is missing or does not parse leaves the cell
        // empty.
        return ParseIso8601(JStr(record, u"last_seen"), when)
                   ? when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                   : QString();
    }
    case 11: return OfflineForText(record, now);
    case 12: return favorite ? QStringLiteral("\u2605") : QString();
    case 13:
    case 14:
    case 15:
    // Tags 13 to 16 become the tool numbers 0 to 3, so these four columns must stay together and
    // in the order HasRemoteTool counts in.
    case 16: return YesNo(HasRemoteTool(&record, tag - 13));
    case 17: return BitLockerKeyYesNo(&record);
    case 18: return BitLockerProtectionText(&record);
    case 19: return TpmText(&record);
    case 20: return JStr(record, u"screenconnect_name");
    case 21: return JStr(record, u"sources");
    case 22: return PresenceLabel(&record, QStringLiteral("syncro"));
    case 23: return PresenceLabel(&record, QStringLiteral("screenconnect"));
    default: return {};
    }
}

double TableSortValue(const JsonValue& record, int tag, const QDateTime& now)
{
    // The result is -1 for no value and for columns that do not sort by number. Sizes are in
    // bytes, and a size of 0 counts as not known; times are in seconds.
    switch (tag) {
    case 7:
    case 8:
    case 9: {
        const qint64 bytes = RecordBytes(record, kByteMembers[tag - 7], 0);
        return bytes > 0 ? double(bytes) : -1;
    }
    case 10: {
        qint64 when = 0;
        return IsoTimeMsecs(JStr(record, u"last_seen"), when) ? double(when) / 1000.0 : -1;
    }
    case 11: return OfflineSeconds(record, now);
    default: return -1;
    }
}

double OfflineSeconds(const JsonValue& record, const QDateTime& now)
{
    return OfflineSecondsAt(record, now.toMSecsSinceEpoch());
}

double OfflineSecondsAt(const JsonValue& record, qint64 nowMs)
{
    // Tested before the time, so an online computer counts as 0 seconds however old its last
    // check-in is.
    if (SameTextAscii(ComputerStatus(&record), u"online"))
        return 0;
    qint64 when = 0;
    if (!IsoTimeMsecs(JStr(record, u"last_seen"), when))
        return NeverSeenSeconds;
    const double seconds = double(nowMs - when) / 1000.0;
    // A last seen time later than now, as when two clocks differ, counts as 0 and not as a
    // negative duration.
    return seconds > 0 ? seconds : 0;
}

QString CountWithUnit(qint64 count, const QString& unit)
{
    return QString::number(count) + QLatin1Char(' ') + unit + (count == 1 ? QString() : QStringLiteral("s"));
}

// Each unit is cut down, not rounded: 3599 seconds are "59 minutes". The test for never seen has
// to come first, since that marker would otherwise be worded as a number of years.
QString OfflineForSecondsText(double s)
{
    if (s >= NeverSeenSeconds)
        return QStringLiteral("never seen");
    if (s < 60)
        return QStringLiteral("under a minute");
    if (s < 3600)
        return CountWithUnit(qint64(s / 60), QStringLiteral("minute"));
    // Hours run up to two days, so 172799 seconds are "47 hours" and 172800 are "2 days"; "1 day"
    // does not occur.
    if (s < 172800)
        return CountWithUnit(qint64(s / 3600), QStringLiteral("hour"));
    const double d = s / 86400;
    if (d < 60)
        return CountWithUnit(qint64(d), QStringLiteral("day"));
    // Uses the mean month length: 60 days are 1.97 months and give "1 month", 61 days give "2
    // months", and 364 days give "11 months".
    if (d < 365)
        return CountWithUnit(qint64(d / 30.44), QStringLiteral("month"));
    // 365 days are 0.9993 of 365.25: still a year, not "0 years".
    return CountWithUnit(std::max<qint64>(1, qint64(d / 365.25)), QStringLiteral("year"));
}

QString OfflineForText(const JsonValue& record, const QDateTime& now)
{
    if (SameTextAscii(ComputerStatus(&record), u"online"))
        return QStringLiteral("online");
    return OfflineForSecondsText(OfflineSeconds(record, now));
}

// ---- the sorted order --------------------------------------------------------------------

namespace {

// The number kept for "Offline for": the time last seen, or one of these.
constexpr qint64 kSinceOnline = std::numeric_limits<qint64>::max();
// One above the lowest value, which is kNoNumber, so that a computer never seen and a missing
// number stay distinct keys.
constexpr qint64 kSinceNever = std::numeric_limits<qint64>::min() + 1;
// A number column's key for no value (sorted with the blanks).
constexpr qint64 kNoNumber = std::numeric_limits<qint64>::min();

// Keeps the moment and not the seconds passed, so that a key stays valid as time goes on;
// SortTableRows brings in the current time.
qint64 OfflineSince(const JsonValue& record)
{
    if (SameTextAscii(ComputerStatus(&record), u"online"))
        return kSinceOnline;
    qint64 when = 0;
    return IsoTimeMsecs(JStr(record, u"last_seen"), when) ? when : kSinceNever;
}

// The seconds OfflineSecondsAt gives for a kept time.
double OfflineSecondsSince(qint64 since, qint64 nowMs)
{
    // Both markers must be caught before the subtraction, which would overflow for kSinceNever
    // with a present-day nowMs.
    if (since == kSinceOnline)
        return 0;
    if (since == kSinceNever)
        return NeverSeenSeconds;
    const double seconds = double(nowMs - since) / 1000.0;
    return seconds > 0 ? seconds : 0;
}

}  // namespace

// Gives each column either a Number or a Text function, and TableSortInput later looks for the
// keys under the same tag.
TSortColumns TableSortColumns()
{
    TSortColumns columns;
    for (int tag = 0; tag < TableColumnCount; ++tag) {
        // Name and Customer are keyed with every list; Favorite follows the favourites.
        if (tag == 0 || tag == 2 || tag == 12 || tag == TableNumberTag)
            continue;
        TSortColumn column;
        column.Tag = tag;
        if (tag >= 7 && tag <= 9) {
            // The tag is captured by value because the function is called after this loop has
            // ended.
            column.Number = [tag](const JsonValue& record) {
                const qint64 bytes = RecordBytes(record, kByteMembers[tag - 7], 0);
                return bytes > 0 ? bytes : kNoNumber;
            };
        } else if (tag == 10) {
            column.Number = [](const JsonValue& record) {
                qint64 when = 0;
                // Times before 1970 are treated as missing, like times that do not parse.
                return IsoTimeMsecs(JStr(record, u"last_seen"), when) && when >= 0 ? when : kNoNumber;
            };
        } else if (tag == 11) {
            column.Number = OfflineSince;
        } else {
            // The false and the null time are mere fillers: only the cells of Favorite and Offline
            // for read them, and neither column gets here.
            column.Text = [tag](const JsonValue& record) { return TableCellText(record, tag, false, QDateTime()); };
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

void RegisterTableSortColumns()
{
    // TableSortInput also works with list keys that lack these columns, at the cost of keying the
    // wanted one on each call.
    SetListSortColumns(TableSortColumns());
}

void TTableOrder::Build(const JsonValue* computers, int tag, bool descending,
                        const std::function<bool(int index)>& favorite, const QDateTime& now)
{
    // These keys carry no extra columns, so for a column such as OS the call below keys the list
    // again with that column added.
    TListSortKeys keys;
    keys.Build(computers, {});
    Build(computers, keys, tag, descending, favorite, now);
}

TTableSortInput TableSortInput(const JsonValue* computers, const TListSortKeys& listKeys, int tag, bool descending,
                               const std::function<bool(int index)>& favorite, const QDateTime& now)
{
    // The input holds copies of the keys, so SortTableRows needs neither the list nor its keys. A
    // null list gives no names and thus an empty order.
    TTableSortInput input;
    input.Tag = tag;
    input.Descending = descending;
    input.NowMs = now.toMSecsSinceEpoch();
    if (!computers)
        return input;
    // A column the list's keys lack, or keys of another list: keyed here.
    TListSortKeys own;
    const TListSortKeys* keys = &listKeys;
    // Name, Customer, Favorite and the row number need no added column. Keys of another list are
    // noticed only by their count, so the caller has to pass keys that belong to this list.
    const bool keyed = tag == 0 || tag == 2 || tag == 12 || tag == TableNumberTag || keys->TextKeys(tag)
                       || keys->Numbers(tag);
    if (keys->Count() != computers->Count() || !keyed) {
        own.Build(computers, {});
        for (const TSortColumn& column : TableSortColumns())
            if (column.Tag == tag)
                own.AddColumn(computers, column);
        // The pointer refers to own until the values are copied below, which is why own is
        // declared outside this block.
        keys = &own;
    }
    input.Names = keys->Names();
    // For Name nothing is copied here, since SortTableRows takes the name keys as its texts.
    if (const std::vector<int>* texts = tag == 2 ? &keys->Customers() : tag == 0 ? nullptr : keys->TextKeys(tag))
        input.Texts = *texts;
    else if (const std::vector<qint64>* numbers = keys->Numbers(tag))
        input.Numbers = *numbers;
    else if (tag == 12) {
        // The callback is asked only about entries with a name key of 0 or more, the ones
        // SortTableRows keeps. Without a callback no row is a favorite.
        input.Favorites.assign(input.Names.size(), 0);
        for (size_t i = 0; i < input.Names.size(); ++i)
            input.Favorites[i] = input.Names[i] >= 0 && favorite && favorite(int(i)) ? 1 : 0;
    }
    return input;
}

std::vector<int> SortTableRows(const TTableSortInput& input)
{
    // Either Number or Text is filled and the other stays 0, so one comparison serves all columns.
    // Blank starts as true: for the row number column nothing fills it, and the rows come out by
    // name.
    struct TKey {
        double Number = 0;
        int Text = 0;
        int Name = 0;
        int Index = 0;
        bool Blank = true;
    };
    const int tag = input.Tag;
    const bool descending = input.Descending;
    const std::vector<int>& names = input.Names;
    // Name sorts by the name keys themselves.
    const std::vector<int>* texts = tag == 0 ? &names : input.Texts.empty() ? nullptr : &input.Texts;
    const std::vector<qint64>* numbers = input.Numbers.empty() ? nullptr : &input.Numbers;
    std::vector<TKey> sortKeys;
    sortKeys.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        // Entries with a negative name key get no row, so the order can be shorter than the list.
        if (names[i] < 0)
            continue;
        TKey key;
        key.Index = int(i);
        key.Name = TListSortKeys::Rank(names[i]);
        if (numbers) {
            const qint64 value = (*numbers)[i];
            // Offline for has no blanks: online gives 0 seconds and never seen gives
            // NeverSeenSeconds, and both take part in the sort as values.
            key.Number = tag == 11 ? OfflineSecondsSince(value, input.NowMs) : double(value);
            key.Blank = tag != 11 && value == kNoNumber;
        } else if (texts) {
            key.Text = TListSortKeys::Rank((*texts)[i]);
            key.Blank = TListSortKeys::Blank((*texts)[i]);
        } else if (tag == 12) {
            // Favorites all compare equal and the others are blank, so favorites stay on top in
            // both directions, each group by name.
            key.Blank = input.Favorites.empty() || !input.Favorites[i];
        }
        sortKeys.push_back(key);
    }
    std::sort(sortKeys.begin(), sortKeys.end(), [descending](const TKey& a, const TKey& b) {
        // Decided before the direction is applied, so blanks stay at the bottom when descending
        // too.
        if (a.Blank != b.Blank)
            return b.Blank;
        if (!a.Blank) {
            int c = a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : a.Text < b.Text ? -1 : a.Text > b.Text ? 1 : 0;
            // Only the column's own comparison is turned round. Two computers with the same RAM
            // stay in ascending name order either way.
            if (descending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        if (a.Name != b.Name)
            return a.Name < b.Name;
        // The list index settles equal names; std::sort does not keep the order of equal elements,
        // so without it such rows could change places between sorts.
        return a.Index < b.Index;
    });
    std::vector<int> order;
    order.reserve(sortKeys.size());
    for (const TKey& key : sortKeys)
        order.push_back(key.Index);
    return order;
}

void TTableOrder::Build(const JsonValue* computers, const TListSortKeys& listKeys, int tag, bool descending,
                        const std::function<bool(int index)>& favorite, const QDateTime& now)
{
    Take(computers, tag, descending,
         computers ? SortTableRows(TableSortInput(computers, listKeys, tag, descending, favorite, now))
                   : std::vector<int>());
}

void TTableOrder::Take(const JsonValue* computers, int tag, bool descending, std::vector<int> order)
{
    Share(computers, tag, descending, std::make_shared<const std::vector<int>>(std::move(order)));
}

void TTableOrder::Share(const JsonValue* computers, int tag, bool descending,
                        std::shared_ptr<const std::vector<int>> order)
{
    // The order is shared and const, so several holders can use it without a copy. The list
    // pointer, tag and direction record what it was made for; the list is not owned. A null order
    // still counts as built.
    FOrder = std::move(order);
    FBuilt = true;
    FFor = computers;
    FTag = tag;
    FDescending = descending;
}

const std::vector<int>& TTableOrder::Order() const
{
    // Gives callers a valid reference when there is no order yet. A reference to a real order may
    // end with the next Share, so it should not be kept.
    static const std::vector<int> none;
    return FOrder ? *FOrder : none;
}

std::vector<int> SortedRows(const TTableOrder& order, const std::vector<int>& shown, int listCount)
{
    // Marking the shown indexes first keeps this to one pass over each list. With the order 3, 1,
    // 0, 2 and 0 and 3 shown, the rows are 3, 0. An index shown twice gives one row, and one that
    // the order lacks gives none.
    std::vector<char> mask(size_t(std::max(listCount, 0)), 0);
    for (const int index : shown)
        if (index >= 0 && index < listCount)
            mask[size_t(index)] = 1;
    std::vector<int> rows;
    rows.reserve(shown.size());
    for (const int index : order.Order())
        if (index >= 0 && index < listCount && mask[size_t(index)])
            rows.push_back(index);
    return rows;
}

// ---- menus -------------------------------------------------------------------------------

QStringList ColumnMenuLines(const TTableLayout& layout)
{
    // Hidden columns get a line too, with spaces in place of the check mark, so a line's position
    // is the column's place in the layout.
    QStringList lines;
    for (const TTableColumn& column : layout)
        lines << (column.Visible ? QStringLiteral("\u2713 ") : QStringLiteral("     ")) + TableColumnTitle(column.Tag);
    return lines;
}

int NextVisiblePlace(const TTableLayout& layout, int place, int direction)
{
    // The place itself is not tested, so -1 with direction 1 finds the first visible column. The
    // direction must not be 0, or the loop would stay on a hidden column forever.
    for (int at = place + direction; at >= 0 && at < int(layout.size()); at += direction)
        if (layout[size_t(at)].Visible)
            return at;
    return -1;
}

int WidthPercentile97(std::vector<int> widths)
{
    if (widths.empty())
        return 0;
    std::sort(widths.begin(), widths.end());
    // The index is cut down: of 100 widths it is 96, so the three widest do not count, and of two
    // widths the smaller is taken.
    return widths[size_t(double(widths.size() - 1) * 0.97)];
}

int FittedColumnWidth(int cells97, int titleWidth, int gridWidth)
{
    // The title gets 14 more than its text before it is compared with the cells. Cells of 100 and
    // a title of 60 give 120.
    int width = std::max(cells97, titleWidth + 14) + 20;
    const int twoThirds = gridWidth * 2 / 3;
    // In a grid 300 wide, a column that wants 420 gets 200. The cap is left out for a grid so
    // narrow that two thirds of it are 60 or less.
    if (twoThirds > 60 && width > twoThirds)
        width = twoThirds;
    return std::max(width, 40);
}

}  // namespace pelidor
