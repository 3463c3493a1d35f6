/*
 * Works out, from the JSON array of computers, which devices Syncro or ScreenConnect lacks, and
 * the texts, CSV lines and decisions that go with them. A TScSource drives the rest: its Key
 * selects the presence read from each record, its Name goes into the texts. ScAttentionItems
 * returns pointers into the array, which ScRowCells and ScCsvLines turn into text, so the array
 * must outlive that list. PlanScDecision checks a decision and collects its keys; ScDecisionBody,
 * ScLinkValue and ScDecisionDoneText word the outcome.
 */
#include "workbench/alerts/AlertsPageSources.h"

#include "computers/ComputerFacts.h"
#include "core/Basics.h"
#include "platform/Text.h"
#include "workbench/alerts/AlertsPageBitLocker.h"
#include "workbench/alerts/AlertsPageCsv.h"
#include "workbench/computers/ComputerTree.h"

#include <QLocale>
#include <algorithm>

namespace pelidor {

namespace {

// Lower ranks come first in the list. A presence other than "no" or "check", "yes" included, gets
// the last rank.
int PresenceRank(const QString& presence)
{
    if (presence == u"no")
        return 0;
    if (presence == u"check")
        return 1;
    return 2;
}

// Returns a pointer into the array, valid only as long as the array is. An id of 0 means that no
// computer was found, so it is refused before it could match a record whose id reads as 0.
const JsonValue* RecordWithId(const JsonValue* computers, int id)
{
    if (!computers || !computers->IsArray() || id == 0)
        return nullptr;
    for (int i = 0; i < computers->Count(); ++i) {
        const JsonValue& c = computers->At(i);
        if (c.IsObject() && JInt(c, u"id") == id)
            return &c;
    }
    return nullptr;
}

}  // namespace

TScSource ScSourceAt(int index)
{
    if (index == 1)
        return {QStringLiteral("screenconnect"), QStringLiteral("ScreenConnect")};
    return {QStringLiteral("syncro"), QStringLiteral("Syncro")};
}

QStringList ScSourceNames()
{
    return {ScSourceAt(0).Name, ScSourceAt(1).Name};
}

QList<const JsonValue*> ScAttentionItems(const JsonValue* computers, const QString& sourceKey,
                                         const QString& filter, bool showAll)
{
    std::vector<TSortedRecord> items;
    if (computers && computers->IsArray()) {
        const QLocale locale;
        // Both sides of the comparison are lowered by the same locale. A filter of blanks only is
        // trimmed to nothing and then keeps every device.
        const QString wanted = locale.toLower(TrimText(filter));
        for (int i = 0; i < computers->Count(); ++i) {
            const JsonValue& c = computers->At(i);
            if (!c.IsObject() || JBool(c, u"deleted_in_syncro"))
                continue;
            const QString presence = PresenceIn(&c, sourceKey);
            // Only "yes" hides a device, so an unexpected presence text still shows up, ranked
            // after the "check" ones.
            if (!showAll && presence == u"yes")
                continue;
            TSortedRecord item{&c, PresenceRank(presence), JStr(c, u"customer"), JStr(c, u"name")};
            // A hit anywhere in one of the four texts is enough: the filter "lap" finds the host
            // name LAP-07 and the name Old laptop.
            if (!wanted.isEmpty() && !locale.toLower(item.Customer).contains(wanted) &&
                !locale.toLower(item.Name).contains(wanted) && !locale.toLower(JStr(c, u"hostname")).contains(wanted) &&
                !locale.toLower(JStr(c, u"screenconnect_name")).contains(wanted))
                continue;
            items.push_back(std::move(item));
        }
    }
    return SortedRecords(items);
}

QStringList ScRowCells(const JsonValue* record, const TScSource& source)
{
    const QString presence = PresenceIn(record, source.Key);
    // The note stays empty for any other presence; the reason in match_note is shown only for
    // "check".
    QString note;
    if (presence == u"check")
        note = QStringLiteral("Check: ") + JStr(record, u"match_note");
    else if (presence == u"no")
        note = QStringLiteral("Not in ") + source.Name;
    return {JStr(record, u"customer"),
            JStr(record, u"name"),
            JStr(record, u"hostname"),
            JStr(record, u"screenconnect_name"),
            JStr(record, u"os"),
            FormatIsoStamp(JStr(record, u"last_seen")),
            JStr(record, u"sources"),
            note};
}

TScCounts ScCounts(const JsonValue* computers, const QString& sourceKey)
{
    TScCounts counts;
    if (computers && computers->IsArray()) {
        for (int i = 0; i < computers->Count(); ++i) {
            const JsonValue& c = computers->At(i);
            if (!c.IsObject())
                continue;
            // Each object lands in exactly one of the three groups, so All equals Missing + Check
            // + Rest. Neither the filter nor deleted_in_syncro is looked at here.
            ++counts.All;
            const QString presence = PresenceIn(&c, sourceKey);
            if (presence == u"no")
                ++counts.Missing;
            else if (presence == u"check")
                ++counts.Check;
            else
                ++counts.Rest;
        }
    }
    return counts;
}

QString ScCountLine(const JsonValue* computers, const TScSource& source, const QString& filter, int shown,
                    const QString& readStamp)
{
    return ScCountLine(ScCounts(computers, source.Key), source, filter, shown, readStamp);
}

QString ScCountLine(const TScCounts& counts, const TScSource& source, const QString& filter, int shown,
                    const QString& readStamp)
{
    const int all = counts.All;
    const int missing = counts.Missing;
    const int check = counts.Check;
    const int rest = counts.Rest;
    // Rest above 0 shows that the source has data. If all 40 devices are "no" or "check", the
    // source is taken as not loaded yet, and a hint replaces a line that would call nearly
    // everything missing.
    if (rest > 0) {
        QString line;
        if (!TrimText(filter).isEmpty())
            line = QStringLiteral("%1 shown. ").arg(shown);
        // With 12 missing, 3 to check and 40 in all this reads "12 not in Syncro, 3 to check, of
        // 40 devices".
        line += QStringLiteral("%1 not in %2, %3 to check, of %4 devices").arg(missing).arg(source.Name).arg(check).arg(all);
        if (!readStamp.isEmpty())
            line += QStringLiteral(" (ScreenConnect read ") + readStamp + QLatin1Char(')');
        return line;
    }
    if (source.Key == u"screenconnect")
        return QStringLiteral("No ScreenConnect machines yet: press Read from ScreenConnect, or Import reports and "
                              "pick the Machine Inventory and Access Session List exports.");
    return QStringLiteral("No devices from ") + source.Name + QStringLiteral(" loaded yet.");
}

QList<QStringList> ScCsvLines(const QList<const JsonValue*>& devices, const TScSource& source)
{
    QList<QStringList> lines;
    lines.reserve(devices.size() + 1);
    // The titles must keep the order of the cells below. Unlike the grid, the file has a presence
    // column, and its note is the bare match_note without the "Check: " or "Not in" wording.
    lines << QStringList{QStringLiteral("Customer"), QStringLiteral("Name"),      QStringLiteral("Hostname"),
                         QStringLiteral("ScreenConnect name"), QStringLiteral("OS"), QStringLiteral("Last seen"),
                         QStringLiteral("Sources"),  QStringLiteral("In ") + source.Name, QStringLiteral("Note")};
    for (const JsonValue* d : devices)
        lines << QStringList{JStr(d, u"customer"),
                             JStr(d, u"name"),
                             JStr(d, u"hostname"),
                             JStr(d, u"screenconnect_name"),
                             JStr(d, u"os"),
                             FormatIsoStamp(JStr(d, u"last_seen")),
                             JStr(d, u"sources"),
                             PresenceLabel(d, source.Key),
                             JStr(d, u"match_note")};
    return lines;
}

QString ScCsvName(const TScSource& source, const QDateTime& now)
{
    return QStringLiteral("Missing from ") + source.Name + QLatin1Char(' ') + FileNameStamp(now) +
           QStringLiteral(".csv");
}

int CountMachinesMatching(const JsonValue* machines, const QString& match)
{
    if (!machines || !machines->IsArray())
        return 0;
    int count = 0;
    for (int i = 0; i < machines->Count(); ++i)
        if (machines->At(i).IsObject() && JStr(machines->At(i), u"match") == match)
            ++count;
    return count;
}

TScDecision PlanScDecision(const JsonValue* computers, const JsonValue* device, const QString& decision,
                           const QString& linkText)
{
    TScDecision plan;
    if (!device) {
        plan.Error = QStringLiteral("Pick a device in the list first.");
        return plan;
    }
    plan.Label = JStr(device, u"name");
    if (decision == u"link") {
        const QString key = JStr(device, u"screenconnect_key");
        // Only a device that is absent from Syncro and carries a ScreenConnect key of its own can
        // be linked.
        if (!JBool(device, u"not_in_syncro") || key.isEmpty()) {
            plan.Error = QStringLiteral(
                "Link is for a device only ScreenConnect knows. Pick one of those (In Syncro No or Check).");
            return plan;
        }
        plan.Keys = {key};
        const int id = ComputerIdFromText(computers, TrimText(linkText));
        const JsonValue* target = RecordWithId(computers, id);
        // Finding an id is not enough: the record must exist and be known to Syncro, so two
        // ScreenConnect-only devices can't be linked to each other.
        if (id == 0 || !target || JBool(target, u"not_in_syncro")) {
            plan.Error = QStringLiteral(
                "Type the name of a Syncro computer (as in the Computers table) in the box next to Link first.");
            // The key was stored before the target was checked; a refused plan must not carry it.
            plan.Keys.clear();
            return plan;
        }
        plan.TargetId = id;
        plan.Label += QStringLiteral(" = ") + JStr(target, u"name");
        return plan;
    }
    // Decisions other than "link" cover all the device's machines at once. Empty pieces are
    // dropped: "a,,b" gives the keys a and b. An empty text splits into one empty piece, which
    // leaves Keys empty and leads to the refusal below.
    for (const QString& part : JStr(device, u"screenconnect_keys").split(QLatin1Char(',')))
        if (!part.isEmpty())
            plan.Keys << part;
    if (plan.Keys.isEmpty())
        plan.Error = QStringLiteral("This device has no ScreenConnect machine to decide about.");
    return plan;
}

QString ScDecisionBody(const QString& key, const QString& decision, int targetId)
{
    JsonValue body = JsonValue::Object();
    body.Add(QStringLiteral("key"), JsonValue::String(key));
    body.Add(QStringLiteral("decision"), JsonValue::String(decision));
    if (decision == u"link")
        body.Add(QStringLiteral("computer_id"), JsonValue::Number(qint64(targetId)));
    return body.ToCompactText();
}

QString ScLinkValue(const QString& decision, int targetId)
{
    if (decision == u"link")
        return QString::number(targetId);
    if (decision == u"separate")
        return QStringLiteral("separate");
    return {};
}

QString ScDecisionDoneText(const QString& decision, const QString& label)
{
    if (decision == u"link")
        return QStringLiteral("Linked: ") + label;
    if (decision == u"separate")
        return QStringLiteral("Not the same: ") + label + QStringLiteral(" (its ScreenConnect machine is now a device of its own)");
    return QStringLiteral("Matched by the rules again: ") + label;
}

}  // namespace pelidor
