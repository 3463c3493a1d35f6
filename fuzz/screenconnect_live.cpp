// The body of a ScreenConnect GetSessionsByFilter answer: any bytes give machines or
// EScreenConnectReport; every machine has a key and a last-seen time in the fixed UTC
// form, and every session time read gives that form or nothing.
// Input: the body, then (after a NUL byte) the filter it was asked with.

#include "fuzz/FixedUtc.h"
#include "fuzz/FuzzSupport.h"
#include "sources/ScreenConnectLive.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = fuzz::SplitInput(data, size, 2);
    const QString filter = QString::fromUtf8(parts[1]);

    JsonValue machines;
    if (fuzz::OwnErrorsOnly([&] { machines = SessionsAnswerToMachines(parts[0], filter); })) {
        fuzz::Require(machines.IsArray(), "the machines are an array");
        for (int i = 0; i < machines.Count(); ++i) {
            const JsonValue& machine = machines.At(i);
            const JsonValue* key = machine.Find(u"key");
            fuzz::Require(key && !key->Text().isEmpty(), "every machine has a key", machine.ToCompactText());
            if (const JsonValue* seen = machine.Find(u"last_seen"))
                fuzz::RequireFixedUtc(seen->Text(), "a machine's last-seen time has the fixed UTC form");
        }
    }

    // The session times of every session object, read on their own.
    JsonValue answer;
    if (!fuzz::OwnErrorsOnly([&] { answer = JsonValue::Parse(parts[0]); }) || !answer.IsArray())
        return 0;
    for (int i = 0; i < answer.Count() && i < 32; ++i) {
        const JsonValue& session = answer.At(i);
        for (int j = 0; j < session.Count() && session.IsObject(); ++j)
            if (session.At(j).IsString())
                fuzz::RequireFixedUtc(NormalizeSessionTime(session.At(j).Text()), "a session time has the fixed UTC form");
        TReportRow row;
        if (SessionToRow(session, row)) {
            fuzz::Require(!row.Values[rgName].isEmpty() || !row.Values[rgHost].isEmpty(),
                          "a usable session has a name or a host");
            fuzz::RequireFixedUtc(row.Seen, "a session's newest time has the fixed UTC form");
        }
        SessionFieldList(session);
    }
    return 0;
}
