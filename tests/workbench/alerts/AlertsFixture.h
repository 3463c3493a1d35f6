#pragma once
// The computer list of the Alerts page's tests: computers without a BitLocker key (one
// customer in accented capitals), one whose key is not checked yet, ones that do not
// count (Home edition, deleted), a device only ScreenConnect knows, one to check, and an
// RMM computer with two ScreenConnect machines.

#include "platform/Json.h"
#include "support/TestRecords.h"

#include <initializer_list>
#include <utility>

namespace pelidor::test {

inline JsonValue AlertRecord(int id, const char* name, const char* customer, const char* os,
                             std::initializer_list<std::pair<const char*, JsonValue>> more = {})
{
    JsonValue record = JsonValue::Object();
    record.Add(QStringLiteral("id"), JsonValue::Number(qint64(id)));
    record.Add(QStringLiteral("name"), JsonValue::String(QString::fromUtf8(name)));
    record.Add(QStringLiteral("customer"), JsonValue::String(QString::fromUtf8(customer)));
    record.Add(QStringLiteral("os"), JsonValue::String(QString::fromUtf8(os)));
    for (const auto& [member, value] : more)
        record.Set(QString::fromLatin1(member), value);
    return record;
}

inline std::pair<const char*, JsonValue> Member(const char* name, const char* text)
{
    return {name, JsonValue::String(QString::fromUtf8(text))};
}

inline std::pair<const char*, JsonValue> Flag(const char* name)
{
    return {name, JsonValue::Bool(true)};
}

inline std::pair<const char*, JsonValue> Presence(const char* syncro, const char* screenConnect)
{
    JsonValue presence = JsonValue::Object();
    presence.Add(QStringLiteral("syncro"), JsonValue::String(QString::fromLatin1(syncro)));
    presence.Add(QStringLiteral("screenconnect"), JsonValue::String(QString::fromLatin1(screenConnect)));
    return {"presence", presence};
}

// Ids: 1, 2 miss a key; 3 is not checked; 4 Home; 5 deleted; -5 only in ScreenConnect;
// -6 to check; 8 in both sources with two ScreenConnect machines.
inline JsonValue AlertsComputers()
{
    const auto noKey = Member("bitlocker_state", "no key");
    return JsonArrayOf({
        AlertRecord(2, "pc-02", "Zeta", "Windows 10 Pro",
                    {noKey, Member("hostname", "PC02"), Member("serial", "S2"), Member("syncro_id", "902"),
                     Member("last_seen", "2026-03-14T08:05:00Z"), Presence("yes", "no")}),
        AlertRecord(1, "PC-01", "ÉMILE SA", "Windows 11 Pro",
                    {noKey, Member("hostname", "PC01"), Member("syncro_id", "901"), Presence("yes", "no")}),
        AlertRecord(3, "PC-03", "Alpha", "Windows 11 Pro", {Presence("yes", "no")}),
        AlertRecord(4, "HOME-1", "Alpha", "Windows 11 Home", {noKey, Presence("yes", "no")}),
        AlertRecord(5, "OLD-1", "Alpha", "Windows 11 Pro", {noKey, Flag("deleted_in_syncro"), Presence("yes", "no")}),
        AlertRecord(-5, "SC-LAPTOP", "Alpha", "Windows 11 Pro",
                    {Flag("not_in_syncro"), Member("screenconnect_name", "SC-LAPTOP"),
                     Member("screenconnect_key", "id:aaa"), Member("screenconnect_keys", "id:aaa"),
                     Member("sources", "ScreenConnect"), Presence("no", "yes")}),
        AlertRecord(-6, "Front desk", "Zeta", "Windows 10 Pro",
                    {Flag("not_in_syncro"), Member("screenconnect_name", "FRONTDESK-SC"),
                     Member("screenconnect_key", "id:bbb"), Member("screenconnect_keys", "id:bbb"),
                     Member("match_note", "two computers fit"), Member("sources", "ScreenConnect"),
                     Presence("check", "yes")}),
        AlertRecord(8, "NAS-PC", "Beta", "Windows 11 Pro",
                    {Member("bitlocker_state", "key"), Member("screenconnect_name", "nas-sc"),
                     Member("screenconnect_keys", "id:c1,,id:c2"), Member("sources", "Syncro, ScreenConnect"),
                     Presence("yes", "yes")}),
        JsonValue::String(QStringLiteral("not a computer")),
    });
}

}  // namespace pelidor::test
