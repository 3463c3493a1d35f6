/*
 * Turns parsed JSON into the texts that the Alerts page shows or exports. MissingKeyComputers
 * picks the records and hands them to SortedRecords for their order; AlertRowCells and
 * AlertsCsvLines then read their cells from the result. The lists hold pointers into the caller's
 * JSON, not copies, so that JSON must outlive them. Times pass through FormatIsoStamp, which takes
 * its separator from TimeSeparator. Apart from the separator kept per thread, the functions here
 * hold no state.
 */
#include "workbench/alerts/AlertsPageBitLocker.h"

#include "computers/ComputerFacts.h"
#include "core/Basics.h"
#include "platform/DateTime.h"
#include "platform/Text.h"
#include "workbench/alerts/AlertsPageCsv.h"

#include <QLocale>
#include <algorithm>

namespace pelidor {

QString TimeSeparator()
{
    // Kept for the locale last asked about: grids ask once per row.
    thread_local QLocale cachedFor(QLocale::C);
    // Empty means nothing is kept yet; what gets stored below is at least ":", so the test on
    // emptiness is enough.
    thread_local QString cached;
    const QLocale locale;
    if (!cached.isEmpty() && locale == cachedFor)
        return cached;
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    // For "HH.mm" the search stops at 0, the loop below steps over both hour letters and "." is
    // collected up to the "m".
    qsizetype at = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    if (at < 0)
        return QStringLiteral(":");
    while (at < format.size() && (format[at] == u'h' || format[at] == u'H'))
        ++at;
    QString separator;
    // A letter or a quote ends the separator too: "HH'h'mm" yields nothing here and falls back to
    // ":".
    while (at < format.size() && format[at] != u'm' && !format[at].isLetter() && format[at] != u'\'')
        separator += format[at++];
    cachedFor = locale;
    cached = separator.isEmpty() ? QStringLiteral(":") : separator;
    return cached;
}

QString FormatIsoStamp(const QString& iso, bool seconds)
{
    // Empty input and input that does not parse give the same empty text, so a caller that needs
    // to tell them apart must keep the original, as AccessLogText does.
    QDateTime local;
    if (iso.isEmpty() || !ParseIso8601(iso, local))
        return {};
    const QString sep = TimeSeparator();
    // With "." as separator, a local time of 14:07:09 on 5 March 2024 becomes "2024-03-05 14.07",
    // or "2024-03-05 14.07.09" with seconds.
    QString text = local.toString(QStringLiteral("yyyy-MM-dd HH")) + sep + local.toString(QStringLiteral("mm"));
    if (seconds)
        text += sep + local.toString(QStringLiteral("ss"));
    return text;
}

QList<const JsonValue*> MissingKeyComputers(const JsonValue* computers, const QString& filter)
{
    QList<const JsonValue*> out;
    if (!computers || !computers->IsArray())
        return out;
    const QLocale locale;
    const QString wanted = locale.toLower(TrimText(filter));
    std::vector<TSortedRecord> kept;
    for (int i = 0; i < computers->Count(); ++i) {
        const JsonValue& record = computers->At(i);
        // The type is tested first, so MissesBitLockerKey is asked about objects only.
        if (!record.IsObject() || !MissesBitLockerKey(&record))
            continue;
        // The rank is 0 for all records here, which leaves customer and name to decide the order.
        // Both are read once and serve the filter as well as the sort.
        TSortedRecord item{&record, 0, JStr(record, u"customer"), JStr(record, u"name")};
        // Customer and name are searched separately: "acme" finds customer "Acme", but "acme pc1"
        // does not find computer "PC1" of that customer, because no single field holds the whole
        // text.
        if (!wanted.isEmpty() && !locale.toLower(item.Customer).contains(wanted) &&
            !locale.toLower(item.Name).contains(wanted))
            continue;
        kept.push_back(std::move(item));
    }
    return SortedRecords(kept);
}

QList<const JsonValue*> SortedRecords(std::vector<TSortedRecord>& items)
{
    // Each key decides only when the ones before it are equal. Records equal in all three keep
    // their input order, so the rows do not jump between refreshes of an unchanged list.
    std::stable_sort(items.begin(), items.end(), [](const TSortedRecord& a, const TSortedRecord& b) {
        if (a.Rank != b.Rank)
            return a.Rank < b.Rank;
        const int byCustomer = CompareTextAscii(a.Customer, b.Customer);
        if (byCustomer != 0)
            return byCustomer < 0;
        return CompareTextAscii(a.Name, b.Name) < 0;
    });
    QList<const JsonValue*> out;
    out.reserve(qsizetype(items.size()));
    for (const TSortedRecord& item : items)
        out << item.Record;
    return out;
}

QString UncheckedKeyNote(int unknown, const QString& backendUrl)
{
    if (unknown <= 0)
        return {};
    if (SameTextAscii(TrimText(backendUrl), u"syncro"))
        return QStringLiteral("  (%1 Windows computers not checked yet, shown as ? in the table. Each Syncro refresh "
                              "checks up to 150 more; Reveal checks one right away.)")
            .arg(unknown);
    return QStringLiteral("  (%1 Windows computers not checked yet, shown as ? in the table. Run a sync on the "
                          "backend to check them.)")
        .arg(unknown);
}

QString AlertsCountLine(bool hasList, const QString& filter, int shown, int missing, const QString& note)
{
    // This has to be tested first: without a list the count is 0 too, and the last return would
    // report that there are no alerts.
    if (!hasList)
        return QStringLiteral("Loading the computer list...");
    // With a filter the line reads "0 of 12" even when nothing matches, and the note is left out.
    if (!TrimText(filter).isEmpty())
        return QStringLiteral("%1 of %2 computers without a BitLocker key").arg(shown).arg(missing);
    if (shown > 0)
        return QStringLiteral("%1 computers without a BitLocker key").arg(shown) + note;
    // The note follows here as well, because computers that are not checked yet are not covered by
    // this sentence.
    return QStringLiteral("No alerts: every Windows computer checked has a BitLocker key.") + note;
}

QStringList AlertRowCells(const JsonValue* record)
{
    // TTextGridModel finds a cell by its column number, so this order must stay that of the grid's
    // columns.
    return {JStr(record, u"customer"),         JStr(record, u"name"),   JStr(record, u"os"),
            BitLockerProblemText(record),      BitLockerProtectionText(record), TpmText(record),
            FormatIsoStamp(JStr(record, u"last_seen"))};
}

QList<QStringList> AlertsCsvLines(const QList<const JsonValue*>& computers)
{
    QList<QStringList> lines;
    lines.reserve(computers.size() + 1);
    // Header and rows are paired by position alone; a column added here needs its value at the
    // same place in the loop below.
    lines << QStringList{QStringLiteral("Customer"),         QStringLiteral("Computer"), QStringLiteral("Hostname"),
                         QStringLiteral("OS"),               QStringLiteral("Serial"),   QStringLiteral("Problem"),
                         QStringLiteral("BitLocker status"), QStringLiteral("TPM"),      QStringLiteral("Last seen"),
                         QStringLiteral("Syncro asset id")};
    for (const JsonValue* c : computers)
        lines << QStringList{JStr(c, u"customer"),
                             JStr(c, u"name"),
                             JStr(c, u"hostname"),
                             JStr(c, u"os"),
                             JStr(c, u"serial"),
                             BitLockerProblemText(c),
                             BitLockerProtectionText(c),
                             TpmText(c),
                             FormatIsoStamp(JStr(c, u"last_seen")),
                             JStr(c, u"syncro_id")};
    return lines;
}

QString AlertsCsvName(const QString& filter, const QDateTime& now)
{
    QString name = QStringLiteral("BitLocker missing keys");
    const QString trimmed = TrimText(filter);
    // Filter "A/B" at 14:07 on 5 March 2024 gives "BitLocker missing keys-A-B 2024-03-05
    // 1407.csv". Only the filter needs FileNameSafe, as the other parts hold no forbidden
    // characters.
    if (!trimmed.isEmpty())
        name += QLatin1Char('-') + FileNameSafe(trimmed);
    return name + QLatin1Char(' ') + FileNameStamp(now) + QStringLiteral(".csv");
}

QString AccessLogText(const JsonValue* answer)
{
    QStringList lines{QStringLiteral("Who revealed or copied a BitLocker recovery key in the app, newest first."),
                      QStringLiteral("The keys themselves are never written to this log."), QString()};
    const JsonValue* entries = JArr(answer, u"entries");
    if (entries && entries->Count() > 0) {
        for (int i = 0; i < entries->Count(); ++i) {
            const JsonValue& entry = entries->At(i);
            if (!entry.IsObject())
                continue;
            const QString at = JStr(entry, u"at");
            QString when = FormatIsoStamp(at, true);
            // A time that does not parse is shown as the server sent it, so the entry keeps its
            // time.
            if (when.isEmpty())
                when = at;
            QString action = JStr(entry, u"action");
            // "old keys" has exactly the 8 characters to which actions are padded. A longer action
            // is not cut; it pushes the rest of its line to the right.
            if (action == u"history")
                action = QStringLiteral("old keys");
            const QString line = when + QStringLiteral("   ") + action.leftJustified(8) + QStringLiteral("  ") +
                                 JStr(entry, u"user_name") + QStringLiteral("   ") + JStr(entry, u"computer") +
                                 QStringLiteral(" (") + JStr(entry, u"customer") + QStringLiteral(")   ") +
                                 JStr(entry, u"detail") + QStringLiteral("   ") + JStr(entry, u"client_ip");
            // The last fields may be empty, which would leave the spacing between them at the end
            // of the line.
            lines << TrimTextRight(line);
        }
    } else {
        lines << QStringLiteral("Nobody has looked at a key yet.");
    }
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

}  // namespace pelidor
