/*
 * Counts the computer records that pass a test, one test per figure. The public functions hand
 * their test to CountRecords, which does the loop and the guards against a missing list or an
 * entry that is no object.
 */
#include "workbench/ComputerCounts.h"

#include "computers/ComputerFacts.h"
#include "core/Basics.h"

namespace pelidor {

namespace {

// Calls the test for every JSON object of the array and counts those it accepts.
template <typename TTest>
int CountRecords(const JsonValue* computers, TTest test)
{
    if (!computers || !computers->IsArray())
        return 0;
    int count = 0;
    for (int i = 0; i < computers->Count(); ++i) {
        const JsonValue& record = computers->At(i);
        if (record.IsObject() && test(&record))
            ++count;
    }
    return count;
}

}  // namespace

int HealthCount(const JsonValue* computers, THealthKind kind, const TAppSettings* settings)
{
    // CheckHealth takes this as an argument; only the level it returns matters here.
    QString text;
    return CountRecords(computers, [&](const JsonValue* record) {
        return !JBool(record, u"deleted_in_syncro") &&
               CheckHealth(record, kind, settings, text) != THealthLevel::hlNone;
    });
}

int MissingKeyCount(const JsonValue* computers)
{
    return CountRecords(computers, [](const JsonValue* record) { return MissesBitLockerKey(record); });
}

int UnknownKeyCount(const JsonValue* computers)
{
    return CountRecords(computers, [](const JsonValue* record) {
        return !JBool(record, u"deleted_in_syncro") && IsBitLockerOs(JStr(record, u"os")) &&
               BitLockerKeyYesNo(record) == u"?";
    });
}

int NotInSourceCount(const JsonValue* computers, const QString& source)
{
    // Set while CountRecords runs, so it may be read only afterwards. Presences "no", "no", "yes"
    // give 2; without the "yes" the two others give 0.
    bool anyYes = false;
    const int missing = CountRecords(computers, [&](const JsonValue* record) {
        const QString presence = PresenceIn(record, source);
        anyYes = anyYes || presence == u"yes";
        return presence == u"no";
    });
    return anyYes ? missing : 0;
}

}  // namespace pelidor
