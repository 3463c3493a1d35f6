/*
 * Joins ScreenConnect machines to a computer list and gives machines whose "match" is "none" or
 * "ambiguous" a row of their own. ApplyScreenConnectStore works on the live store and keeps the
 * result in FromSource; ApplyScreenConnectMachines does the work without touching that flag, so a
 * caller that runs it on copies hands the result over with SetScreenConnectFromSource. The order
 * within a pass matters: the test for source data comes before the first change, and the matching
 * comes before AddScreenConnectRows, which goes by the "match" text of the machines. Both sides
 * change in place: computers gain members and rows, machines gain "device_id".
 */
#include "sources/ScreenConnectRows.h"

#include "core/Basics.h"
#include "sources/ComputerRecord.h"
#include "sources/ScreenConnectMatch.h"
#include "sources/ScreenConnectStore.h"

#include <QHash>
#include <QSet>
#include <vector>

namespace pelidor {

namespace {

bool FromSource = false;

JsonValue Text(const QString& text)
{
    return JsonValue::String(text);
}

// A distinct customer name of the list, prepared once so that the comparison with each machine's
// company does not prepare it again. IdText comes from the first computer that bears the name.
struct TListCustomer {
    QString Name;
    QString IdText;
    TCustomerText Prepared;
};

}  // namespace

bool ScreenConnectFromSource()
{
    return FromSource;
}

qint32 ScreenConnectRowId(const QString& key)
{
    quint32 hash = 2166136261u;
    for (const QChar c : key) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    // For "a" (one code unit, 0x61) the hash is 0xE40C292C, its low 30 bits are 604,776,748 and
    // the id is -604,776,749. The subtraction is done in qint64 because -1 minus an unsigned
    // 32-bit value would be worked out unsigned.
    return qint32(-1 - qint64(hash & 0x3FFFFFFFu));
}

void ApplyScreenConnectStore(JsonValue* computers)
{
    // Cleared first, so a missing or unusable list does not leave the answer of the list before
    // it.
    FromSource = false;
    if (!computers || !computers->IsArray())
        return;
    FromSource = ApplyScreenConnectMachines(computers, nullptr, nullptr);
}

void SetScreenConnectFromSource(bool fromSource)
{
    FromSource = fromSource;
}

bool ApplyScreenConnectMachines(JsonValue* computers, JsonValue* givenMachines, const JsonValue* links)
{
    if (!computers || !computers->IsArray())
        return false;
    // A single computer with "screenconnect_name" and no true "screenconnect_local" is enough to
    // leave the whole list as it came, which is why this runs before anything is changed.
    for (int i = 0; i < computers->Count(); ++i) {
        const JsonValue& c = computers->At(i);
        if (c.IsObject() && c.Find(u"screenconnect_name") && !JBool(c, u"screenconnect_local"))
            return true;
    }
    // Backwards, because a removal moves the later elements down and a forward walk would step
    // over one.
    for (int i = computers->Count() - 1; i >= 0; --i)
        if (computers->At(i).IsObject() && JBool(computers->At(i), u"not_in_syncro"))
            computers->RemoveAt(i);
    for (int i = 0; i < computers->Count(); ++i) {
        JsonValue& c = computers->At(i);
        if (!c.IsObject())
            continue;
        // Set on each object even when no machines are stored, as the test above goes by this
        // mark.
        ReplaceMember(c, QStringLiteral("screenconnect_local"), JsonValue::Bool(true));
        if (!c.Find(u"sources"))
            c.Add(QStringLiteral("sources"), Text(QStringLiteral("Syncro")));
        if (!c.Find(u"presence")) {
            JsonValue presence = JsonValue::Object();
            presence.Add(QStringLiteral("syncro"), Text(QStringLiteral("yes")));
            presence.Squeeze();  // one member in every record of a large list: no room for more
            c.Add(QStringLiteral("presence"), std::move(presence));
        }
    }
    // The links decide which machines are used: with links the given ones, where nullptr means
    // none; without links the stored ones, and givenMachines is ignored.
    JsonValue* machines = links ? givenMachines : StoredScreenConnectMachines();
    if (machines) {
        if (links)
            MatchScreenConnect(machines, computers, *links);
        else
            MatchScreenConnect(machines, computers);
        AddScreenConnectRows(computers, machines);
    }
    return false;
}

void AddScreenConnectRows(JsonValue* computers)
{
    AddScreenConnectRows(computers, StoredScreenConnectMachines());
}

// Works in three passes: collect the customers and ids of the list, append the rows, then hand the
// device ids on to duplicates. It does not look for rows from an earlier call, so a second call on
// the same list would append them again under other ids.
void AddScreenConnectRows(JsonValue* computers, JsonValue* machines)
{
    if (!computers || !computers->IsArray() || !machines || !machines->IsArray())
        return;

    std::vector<TListCustomer> customers;
    QSet<QString> seenCustomers;
    QSet<qint32> usedIds;
    for (int i = 0; i < computers->Count(); ++i) {
        const JsonValue& c = computers->At(i);
        if (!c.IsObject())
            continue;
        usedIds.insert(JInt(c, u"id"));
        const QString customer = JStr(c, u"customer");
        if (!customer.isEmpty() && !seenCustomers.contains(customer)) {
            seenCustomers.insert(customer);
            customers.push_back({customer, JStr(c, u"customer_id"), PrepareCustomer(customer)});
        }
    }

    for (int i = 0; i < machines->Count(); ++i) {
        JsonValue& m = machines->At(i);
        if (!m.IsObject())
            continue;
        const QString match = JStr(m, u"match");
        if (match != QLatin1String("none") && match != QLatin1String("ambiguous"))
            continue;

        const QString company = JStr(m, u"company");
        const TCompanyText prepared = PrepareCompany(company);
        // Points into customers, which no longer grows here, so the pointer stays valid. It only
        // counts when fits is 1: with two fitting customers it names just the second one, and the
        // row keeps the company text instead.
        const TListCustomer* fitting = nullptr;
        int fits = 0;
        if (prepared.Real) {
            for (const TListCustomer& customer : customers) {
                if (CompanyFits(prepared, customer.Prepared)) {
                    fitting = &customer;
                    if (++fits > 1)
                        break;  // only "exactly one" counts
                }
            }
        }

        // The hash can hit an id already in use, so the id steps down until it is free: if -500 is
        // taken, the machine gets -501. A machine's id can therefore depend on the rows and
        // machines before it.
        qint32 id = ScreenConnectRowId(JStr(m, u"key"));
        while (usedIds.contains(id))
            --id;
        usedIds.insert(id);
        m.Set(QStringLiteral("device_id"), JsonValue::Number(qint64(id)));

        const QString name = JStr(m, u"name");
        const QString host = JStr(m, u"host");
        const QString location = JStr(m, u"location");
        const QString session = JStr(m, u"session_id");
        const QString online = JStr(m, u"online");
        const QString key = JStr(m, u"key");

        JsonValue row = JsonValue::Object();
        row.Add(QStringLiteral("id"), JsonValue::Number(qint64(id)));
        row.Add(QStringLiteral("name"), Text(name.isEmpty() ? host : name));
        row.Add(QStringLiteral("hostname"), Text(host));
        // Without exactly one fitting customer the row has no "customer_id"; an id text that is
        // not a number gives 0.
        if (fits == 1 && !fitting->IdText.isEmpty()) {
            bool ok = false;
            const qint64 customerId = fitting->IdText.toLongLong(&ok);
            row.Add(QStringLiteral("customer_id"), JsonValue::Number(ok ? customerId : qint64(0)));
        }
        row.Add(QStringLiteral("customer"), Text(fits == 1 ? fitting->Name
                                                 : !company.isEmpty() ? company
                                                                      : QStringLiteral("(No customer)")));
        row.Add(QStringLiteral("location"), Text(location.isEmpty() ? QStringLiteral("(No location)") : location));
        row.Add(QStringLiteral("purpose_code"), Text(QString()));
        row.Add(QStringLiteral("purpose"), Text(QStringLiteral("(No purpose yet)")));
        row.Add(QStringLiteral("purpose_overridden"), JsonValue::Bool(false));
        for (const char16_t* member : {u"os", u"serial", u"macs", u"cpu"})
            row.Add(QString::fromUtf16(member), Text(JStr(m, member)));
        // Widened before the multiplication: 16384 MB is 17,179,869,184 bytes, beyond 32 bits.
        row.Add(QStringLiteral("ram_bytes"), JsonValue::Number(qint64(JInt(m, u"ram_mb")) * 1048576));
        row.Add(QStringLiteral("last_seen"), Text(JStr(m, u"last_seen")));
        row.Add(QStringLiteral("online"), JsonValue::Bool(online == QLatin1String("yes")));
        // "online" is false both for "no" and for an empty text, so "status" marks the rows whose
        // state is not known.
        if (online.isEmpty())
            row.Add(QStringLiteral("status"), Text(QStringLiteral("unknown")));
        JsonValue presence = JsonValue::Object();
        // An ambiguous match does not prove that Syncro lacks the machine, so it gives "check"
        // instead of "no".
        presence.Add(QStringLiteral("syncro"),
                     Text(match == QLatin1String("ambiguous") ? QStringLiteral("check") : QStringLiteral("no")));
        presence.Add(QStringLiteral("screenconnect"), Text(QStringLiteral("yes")));
        row.Add(QStringLiteral("presence"), std::move(presence));
        row.Add(QStringLiteral("deleted_in_syncro"), JsonValue::Bool(false));
        row.Add(QStringLiteral("tags"), JsonValue::Array());
        row.Add(QStringLiteral("description"), Text(QString()));
        row.Add(QStringLiteral("branch_tags"), Text(QString()));
        row.Add(QStringLiteral("screenconnect_name"), Text(name));
        row.Add(QStringLiteral("screenconnect_company"), Text(company));
        row.Add(QStringLiteral("screenconnect_session"), Text(session));
        JsonValue remote = JsonValue::Object();
        remote.Add(QStringLiteral("screenconnect"), JsonValue::Bool(!session.isEmpty()));
        row.Add(QStringLiteral("remote"), std::move(remote));
        row.Add(QStringLiteral("screenconnect_key"), Text(key));
        row.Add(QStringLiteral("screenconnect_keys"), Text(key));
        row.Add(QStringLiteral("match_note"), Text(JStr(m, u"match_note")));
        row.Add(QStringLiteral("sources"), Text(QStringLiteral("ScreenConnect")));
        row.Add(QStringLiteral("not_in_syncro"), JsonValue::Bool(true));
        computers->Append(std::move(row));
    }

    // Every session of one machine leads to the same row.
    QHash<QString, int> firstByKey;
    // Backwards, so that for a repeated key the lowest index is inserted last and stays.
    for (int i = machines->Count() - 1; i >= 0; --i)
        if (machines->At(i).IsObject())
            firstByKey.insert(JStr(machines->At(i), u"key"), i);
    for (int i = 0; i < machines->Count(); ++i) {
        JsonValue& m = machines->At(i);
        if (!m.IsObject() || JStr(m, u"match") != QLatin1String("duplicate"))
            continue;
        const auto head = firstByKey.constFind(JStr(m, u"same_as"));
        if (head == firstByKey.constEnd())
            continue;
        // Must follow the row pass, which gives the unmatched machines their "device_id". A head
        // without one (0) or an unknown "same_as" leaves the duplicate as it was.
        const qint32 deviceId = JInt(machines->At(*head), u"device_id");
        if (deviceId != 0)
            m.Set(QStringLiteral("device_id"), JsonValue::Number(qint64(deviceId)));
    }
}

namespace testing {

void ResetScreenConnectFromSource()
{
    FromSource = false;
}

}  // namespace testing

}  // namespace pelidor
