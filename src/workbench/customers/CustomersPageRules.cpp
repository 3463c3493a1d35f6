/*
 * Works out what a customers page shows, with no widgets involved: the customer list, the column
 * of visit items, their captions and hints, day texts, and which part of an item row was hit. The
 * customer list is built in steps: computers are grouped by customer key, customers from the
 * server and from visit items are merged in, the result is filtered, then turned into display
 * rows. An empty customer key stands for all customers throughout the item side. The functions
 * keep no state between calls; the year shown in day texts depends on CurrentClock and several
 * texts on the default locale.
 */
#include "workbench/customers/CustomersPageRules.h"

#include "core/Basics.h"
#include "look/Palette.h"
#include "platform/Clock.h"
#include "platform/Text.h"

#include <QHash>
#include <QSet>
#include <QLocale>
#include <algorithm>

namespace pelidor {

namespace {

// Day numbers count whole days from this date, so day 1 is 31 December 1899 and day 45292 is 1
// January 2024. DateOfDay and DayOfDate must share it, or a parsed day would be displayed as a
// different one.
const QDate kDayZero(1899, 12, 30);

QDate DateOfDay(double day)
{
    // The cast drops the fraction, so a time of day carried in the number does not matter:
    // 45292.75 still gives 1 January 2024.
    return kDayZero.addDays(qint64(day));
}

double DayOfDate(const QDate& date)
{
    return double(kDayZero.daysTo(date));
}

bool NameBefore(const TCustEntry& a, const TCustEntry& b)
{
    return CompareTextAscii(a.Name, b.Name) < 0;
}

}  // namespace

// Shared by the detail and info texts, so both separate their parts in the same way.
const QString kVisitSeparator = QStringLiteral("   \u00B7   ");

// ---- the customer list -------------------------------------------------------------------

QList<TCustEntry> MergeCustomers(const JsonValue* computers, const QList<TCustEntry>& server,
                                 const QList<TVisitItem>& items)
{
    return MergeCustomersOf(ComputerCustomers(computers), server, items);
}

// Groups the computer array into one entry per customer key, in order of first appearance. Null or
// a non-array gives an empty list; elements that are not objects or have no key are skipped.
QList<TCustEntry> ComputerCustomers(const JsonValue* computers)
{
    QList<TCustEntry> entries;
    // Maps a key to its position in entries, which stays valid because entries are only appended
    // here.
    QHash<QString, qsizetype> index;
    if (computers && computers->IsArray())
        for (int i = 0; i < computers->Count(); ++i) {
            const JsonValue& computer = computers->At(i);
            if (!computer.IsObject())
                continue;
            const QString key = CustomerKeyOf(computer);
            if (key.isEmpty())
                continue;
            auto found = index.constFind(key);
            if (found != index.constEnd()) {
                ++entries[*found].Computers;
                continue;
            }
            index.insert(key, entries.size());
            // The first computer of a customer fixes the displayed name; later ones only raise the
            // count. Three computers with the same key therefore give one entry with Computers at
            // 3 and Open at 0.
            entries.append({key, JStr(computer, u"customer").trimmed(), 0, 1});
        }
    return entries;
}

QList<TCustEntry> MergeCustomersOf(const QList<TCustEntry>& ofComputers, const QList<TCustEntry>& server,
                                   const QList<TVisitItem>& items)
{
    return MergeCustomerMarks(ofComputers, server, VisitMarks(items));
}

// Reduces items to what the customer list needs. Waiting and done items get a mark too, with Due
// false, so their customer still appears in the list without adding to its open count.
QList<TVisitMark> VisitMarks(const QList<TVisitItem>& items)
{
    QList<TVisitMark> marks;
    marks.reserve(items.size());
    for (const TVisitItem& item : items)
        marks.append({item.CustomerKey, item.CustomerName, item.IsOpen() && !item.IsWaiting()});
    return marks;
}

// Returns the number of due marks and sets customers to the number of distinct keys among them.
// Due marks for A, A and B give 3 with customers at 2; whatever customers held before is
// overwritten.
qint32 DueVisitCounts(const QList<TVisitMark>& marks, qint32& customers)
{
    qint32 count = 0;
    QSet<QString> keys;
    for (const TVisitMark& mark : marks)
        if (mark.Due) {
            ++count;
            keys.insert(mark.Key);
        }
    customers = qint32(keys.size());
    return count;
}

// Merges three sources in order of precedence: computers, then server, then marks. A key that is
// already present keeps its name and computer count, and a later source adds only customers still
// unknown. Each due mark then adds one to Open, so two due marks and one waiting mark raise it by
// 2.
QList<TCustEntry> MergeCustomerMarks(const QList<TCustEntry>& ofComputers, const QList<TCustEntry>& server,
                                     const QList<TVisitMark>& marks)
{
    QList<TCustEntry> entries = ofComputers;
    QHash<QString, qsizetype> index;
    index.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        index.insert(entries[i].Key, i);
    // Finds or creates the entry for a key. The reference points into entries, so it must be used
    // before the next append, which may move the elements.
    auto entryFor = [&](const QString& key, const QString& name) -> TCustEntry& {
        auto found = index.constFind(key);
        if (found != index.constEnd())
            return entries[*found];
        index.insert(key, entries.size());
        entries.append({key, name, 0, 0});
        return entries.last();
    };
    for (const TCustEntry& entry : server)
        if (!index.contains(entry.Key)) {
            index.insert(entry.Key, entries.size());
            entries.append(entry);
        }
    for (const TVisitMark& mark : marks) {
        TCustEntry& entry = entryFor(mark.Key, mark.Name);
        if (mark.Due)
            ++entry.Open;
    }
    // Sorting must come last, since it moves entries and makes the positions in index wrong. Being
    // stable, it leaves customers with equal names in the order the sources were merged.
    std::stable_sort(entries.begin(), entries.end(), NameBefore);
    return entries;
}

QList<TCustEntry> FilterCustomers(const QList<TCustEntry>& entries, const QString& search, bool onlyOpen,
                                  const QString& selectedKey)
{
    const QString folded = FoldText(search.trimmed());
    QList<TCustEntry> shown;
    for (const TCustEntry& entry : entries) {
        // The selected customer stays visible under the open-only filter even with nothing open,
        // so finishing its last item does not make it vanish from the list. The search below makes
        // no such exception.
        if (onlyOpen && entry.Open == 0 && !SameTextAscii(entry.Key, selectedKey))
            continue;
        if (!folded.isEmpty() && !FoldText(entry.Name).contains(folded))
            continue;
        shown.append(entry);
    }
    return shown;
}

// The result holds pointers into the computers value, not copies, so that value must outlive the
// list and stay unchanged while it is used. An empty key finds nothing here, unlike in
// ItemOfCustomer, where it matches everything.
QList<const JsonValue*> ComputersOfCustomer(const JsonValue* computers, const QString& key)
{
    QList<const JsonValue*> found;
    if (!computers || !computers->IsArray() || key.isEmpty())
        return found;
    for (int i = 0; i < computers->Count(); ++i) {
        const JsonValue& computer = computers->At(i);
        if (computer.IsObject() && SameTextAscii(CustomerKeyOf(computer), key))
            found.append(&computer);
    }
    std::stable_sort(found.begin(), found.end(), [](const JsonValue* a, const JsonValue* b) {
        return CompareTextAscii(JStr(a, u"name"), JStr(b, u"name")) < 0;
    });
    return found;
}

namespace {

// "1 computer", "3 computers": a count with its noun in the form the number takes.
QString Counted(qint32 count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

}  // namespace

// Puts the "All customers" row first, so shown entry i ends up at row i + 1. The two totals are
// passed in rather than summed from shown, which may be filtered. With 3 open items at 1 customer
// the hint reads "3 open items at 1 customer".
QList<TCustRow> CustomerRows(const QList<TCustEntry>& shown, const QString& selectedKey, qint32 openCount,
                             qint32 openCustomers)
{
    QList<TCustRow> rows;
    rows.reserve(shown.size() + 1);
    TCustRow all;
    all.Name = QStringLiteral("All customers");
    all.Badge = openCount < 1 ? QString() : QString::number(openCount);
    all.Hint = openCount < 1 ? QStringLiteral("Every open item of every customer")
                             : Counted(openCount, "open item", "open items") + QStringLiteral(" at ") +
                                   Counted(openCustomers, "customer", "customers");
    all.Bold = true;
    all.Selected = selectedKey.isEmpty();
    rows.append(all);
    for (int i = 0; i < shown.size(); ++i) {
        const TCustEntry& entry = shown.at(i);
        TCustRow row;
        // Tag is the position in shown, not in the returned rows; the first row keeps the default
        // Tag of TCustRow.
        row.Tag = i;
        row.Name = entry.Name;
        row.Badge = entry.Open < 1 ? QString() : QString::number(entry.Open);
        row.Hint = entry.Open < 1
                       ? entry.Name + QStringLiteral(": nothing open, ") + Counted(entry.Computers, "computer", "computers")
                       : QStringLiteral("%1: %2 open, ").arg(entry.Name).arg(entry.Open) +
                             Counted(entry.Computers, "computer", "computers");
        row.Selected = !selectedKey.isEmpty() && SameTextAscii(entry.Key, selectedKey);
        rows.append(row);
    }
    return rows;
}

// ---- the item column -----------------------------------------------------------------------

bool ItemOfCustomer(const TVisitItem& item, const QString& key)
{
    return key.isEmpty() || SameTextAscii(item.CustomerKey, key);
}

// Splits the matching items into three groups, sorts each by its own date and joins them: open
// ones oldest first, waiting ones by the day they become due, done ones latest first.
QList<TVisitItem> ShownVisitItems(const QList<TVisitItem>& all, const QString& key, bool showDone)
{
    QList<TVisitItem> open, waiting, done;
    for (const TVisitItem& item : all) {
        if (!ItemOfCustomer(item, key))
            continue;
        // Waiting has to be tested before open, because an item can be both; the other way round
        // it would land among the open ones. CountVisitItems uses the same order, so its numbers
        // agree with the list.
        if (item.IsWaiting())
            waiting.append(item);
        else if (item.IsOpen())
            open.append(item);
        else if (showDone)
            done.append(item);
    }
    std::stable_sort(open.begin(), open.end(),
                     [](const TVisitItem& a, const TVisitItem& b) { return a.CreatedAt < b.CreatedAt; });
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const TVisitItem& a, const TVisitItem& b) { return a.NotBefore < b.NotBefore; });
    std::stable_sort(done.begin(), done.end(),
                     [](const TVisitItem& a, const TVisitItem& b) { return a.DoneAt > b.DoneAt; });
    return open + waiting + done;
}

// Done items are counted whether or not they are shown, which lets VisitHead put their number in
// the caption of the switch that reveals them.
TVisitCounts CountVisitItems(const QList<TVisitItem>& all, const QString& key)
{
    TVisitCounts counts;
    for (const TVisitItem& item : all) {
        if (!ItemOfCustomer(item, key))
            continue;
        if (item.IsWaiting())
            ++counts.Waiting;
        else if (item.IsOpen())
            ++counts.Open;
        else
            ++counts.Done;
    }
    return counts;
}

// Builds the captions around the item column from the counts. For a selected customer with 3 open
// and 2 waiting, Count reads "3 open, 2 waiting for a later day" and ListHead ends in "3 open, 2
// waiting". ListHead leaves out a zero count, while Count always names the open ones.
TVisitHead VisitHead(const QString& key, const QString& name, const TVisitCounts& counts, bool showDone)
{
    TVisitHead head;
    const bool selected = !key.isEmpty();
    if (selected) {
        head.Title = QStringLiteral("Next visit: ") + name;
        head.TitleHint = QStringLiteral("Small jobs for the next time someone is at ") + name;
    } else {
        head.Title = QStringLiteral("Next visit: all customers");
        head.TitleHint = QStringLiteral("Every open Next visit item, of every customer");
    }
    head.Count = counts.Waiting == 0
                     ? QStringLiteral("%1 open").arg(counts.Open)
                     : QStringLiteral("%1 open, %2 waiting for a later day").arg(counts.Open).arg(counts.Waiting);
    head.DoneCaption = counts.Done == 0 ? QStringLiteral("Show done") : QStringLiteral("Show done (%1)").arg(counts.Done);
    if (!selected)
        head.ListHead = QStringLiteral("Open items at all customers");
    else if (showDone)
        head.ListHead = QStringLiteral("On the list (open, then done)");
    else
        head.ListHead = QStringLiteral("On the list");
    // The same numbers as the count beside the title: waiting items are not open ones.
    QStringList listed;
    if (counts.Open > 0)
        listed << QStringLiteral("%1 open").arg(counts.Open);
    if (counts.Waiting > 0)
        listed << QStringLiteral("%1 waiting").arg(counts.Waiting);
    if (selected && !listed.isEmpty())
        head.ListHead += QStringLiteral(" \u00B7 ") + listed.join(QStringLiteral(", "));
    head.Prompt = selected ? QStringLiteral("Something for the next visit, then Enter")
                           : QStringLiteral("Pick a customer on the left to add an item");
    return head;
}

// Builds the line of details for an item, leaving out empty parts so no separator stands alone.
// The customer name is included only when no customer is selected, as it would otherwise repeat on
// every row.
QString VisitDetailText(const TVisitItem& item, bool customerSelected)
{
    QStringList parts;
    auto add = [&parts](const QString& part) {
        if (!part.isEmpty())
            parts.append(part);
    };
    if (!customerSelected)
        add(item.CustomerName);
    if (!item.PersonName.isEmpty())
        add(QStringLiteral("for ") + item.PersonName);
    if (item.IsOpen()) {
        if (item.IsWaiting())
            add(QStringLiteral("not before ") + FormatVisitDay(item.NotBefore));
        QString added = QStringLiteral("added ") + FormatVisitDay(item.CreatedAt);
        if (!item.CreatedBy.isEmpty())
            added += QStringLiteral(" by ") + item.CreatedBy;
        add(added);
    } else {
        add(QStringLiteral("done ") + FormatVisitDay(item.DoneAt) + QStringLiteral(" by ") + item.DoneBy);
        add(item.DoneNote);
    }
    const QString notes = item.Notes.trimmed();
    if (!notes.isEmpty()) {
        QString flat = notes;
        // The pair is replaced before the single line feed; in the reverse order each Windows line
        // break would leave a stray carriage return in the one-line text.
        flat.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        add(QStringLiteral("notes: ") + flat);
    }
    return parts.join(kVisitSeparator);
}

QString VisitRowHint(const TVisitItem& item, bool customerSelected)
{
    QString hint = item.Title;
    const QString detail = VisitDetailText(item, customerSelected);
    if (!detail.isEmpty())
        hint += QStringLiteral("\r\n") + detail;
    if (!item.AssetKey.isEmpty())
        hint += QStringLiteral("\r\nComputer: ") + item.AssetName + QStringLiteral(" (click the blue name to open it)");
    return hint;
}

QString EmptyItemsText(const QString& key, const QString& name)
{
    if (key.isEmpty())
        return QStringLiteral("Nothing open at any customer.");
    return QStringLiteral("Nothing on the list for ") + name +
           QStringLiteral(" yet. Type above what to do on the next visit.");
}

QString VisitInfoText(const TVisitItem& item)
{
    QString info = item.CustomerName + kVisitSeparator + QStringLiteral("added ") + FormatVisitDay(item.CreatedAt);
    if (!item.CreatedBy.isEmpty())
        info += QStringLiteral(" by ") + item.CreatedBy;
    if (!item.UpdatedBy.isEmpty())
        info += kVisitSeparator + QStringLiteral("last changed by ") + item.UpdatedBy;
    if (!item.IsOpen())
        info += kVisitSeparator + QStringLiteral("done ") + FormatVisitDay(item.DoneAt) + QStringLiteral(" by ") +
                item.DoneBy;
    return info;
}

// The year is always written out here, unlike in FormatVisitDay, so a copied list remains clear
// when read in a later year.
QString CopyListHeading(const QString& key, const QString& name, const QDate& today)
{
    const QString day = QLocale().toString(today, QStringLiteral("d MMM yyyy"));
    if (!key.isEmpty())
        return QStringLiteral("Next visit: ") + name + QStringLiteral(" (") + day + QLatin1Char(')');
    return QStringLiteral("Next visit, all customers (") + day + QLatin1Char(')');
}

// ---- day texts -------------------------------------------------------------------------------

QString FormatVisitDay(double day)
{
    if (day == 0)
        return {};
    const QDate date = DateOfDay(day);
    const bool thisYear = date.year() == CurrentClock()->Now().date().year();
    return QLocale().toString(date, thisYear ? QStringLiteral("d MMM") : QStringLiteral("d MMM yyyy"));
}

// Blank text is accepted and gives day 0, meaning no date. Since day is also 0 after a failure,
// only the return value tells the two apart.
bool ParseVisitDay(const QString& text, double& day)
{
    day = 0;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    // Text with dashes in these two places is read as year, month, day before the locale is tried,
    // and never falls through to it: "2024-02-30" is refused outright.
    if (t.size() == 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-')) {
        bool okY = false, okM = false, okD = false;
        const int y = t.mid(0, 4).toInt(&okY);
        const int m = t.mid(5, 2).toInt(&okM);
        const int d = t.mid(8, 2).toInt(&okD);
        const QDate date(y, m, d);
        if (!okY || !okM || !okD || !date.isValid())
            return false;
        day = DayOfDate(date);
        return true;
    }
    // The locale's short form; a two-digit year form also takes four digits, and reads
    // two digits as this century.
    const QLocale locale;
    const QString shortForm = locale.dateFormat(QLocale::ShortFormat);
    // The four-letter form must be ruled out first, because "yyyy" also contains "yy".
    const bool twoDigitYear = !shortForm.contains(QStringLiteral("yyyy")) && shortForm.contains(QStringLiteral("yy"));
    QDate date = locale.toDate(t, shortForm);
    // Qt reads a two-digit year as 19xx, so "24" arrives as 1924 and becomes 2024 here. The
    // four-digit attempt comes after this step, so a year typed in full is not shifted.
    if (date.isValid() && twoDigitYear && date.year() < 2000)
        date = date.addYears(100);
    if (!date.isValid() && twoDigitYear)
        date = locale.toDate(t, QString(shortForm).replace(QStringLiteral("yy"), QStringLiteral("yyyy")));
    if (!date.isValid())
        return false;
    day = DayOfDate(date);
    return true;
}

// ---- hits in an item row -----------------------------------------------------------------------

int ItemLinkWidth(const TVisitItem& item)
{
    // The link is as wide as its text, up to 220; ItemHitAt relies on this width to find the
    // link's left edge.
    return int(std::min(220.0, MeasureTextWidth(item.AssetName, 24, 60, false)));
}

// The link is tested first, so it wins where it overlaps the tick area in a narrow row. With a row
// width of 400 and a link width of 120, x from 270 up to but not including 390 hits the link, x up
// to 36 hits the tick, and the rest opens the item. Without an asset key there is no link area.
TItemHit ItemHitAt(const TVisitItem& item, double rowWidth, double x)
{
    if (!item.AssetKey.isEmpty()) {
        const double right = rowWidth - 10;
        if (x >= right - ItemLinkWidth(item) && x < right)
            return TItemHit::ihLink;
    }
    return x <= 36 ? TItemHit::ihTick : TItemHit::ihOpen;
}

}  // namespace pelidor
