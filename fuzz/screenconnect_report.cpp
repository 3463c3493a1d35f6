// ScreenConnect CSV reports: any file gives machines or EScreenConnectReport, never a
// crash; every machine has a key of a known form, MAC keys of 12 upper-case hex digits,
// and a last-seen time in the fixed UTC form. Every cell read as a report time gives
// that form or nothing.

#include "fuzz/FixedUtc.h"
#include "fuzz/FuzzSupport.h"
#include "sources/ScreenConnectReport.h"

#include <QRegularExpression>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

void RequireMachine(const JsonValue& machine)
{
    static const QRegularExpression keyForm(QStringLiteral("^(id|host|name):"));
    static const QRegularExpression macForm(QStringLiteral("^[0-9A-F]{12}$"));
    fuzz::Require(machine.IsObject(), "a machine is an object");
    const JsonValue* key = machine.Find(u"key");
    fuzz::Require(key && keyForm.match(key->Text()).hasMatch(), "a machine key starts id:, host: or name:",
                  machine.ToCompactText());
    if (const JsonValue* macs = machine.Find(u"macs"); macs && !macs->Text().isEmpty())
        for (const QString& mac : macs->Text().split(u','))
            fuzz::Require(macForm.match(mac).hasMatch(), "a MAC key is 12 upper-case hex digits", macs->Text());
    if (const JsonValue* seen = machine.Find(u"last_seen"))
        fuzz::RequireFixedUtc(seen->Text(), "a machine's last-seen time has the fixed UTC form");
    if (const JsonValue* online = machine.Find(u"online"))
        fuzz::Require(online->Text() == QLatin1String("yes") || online->Text() == QLatin1String("no"),
                      "online is yes or no", online->Text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::Bytes(data, size);
    const QString path = fuzz::TempRoot() + QStringLiteral("/report.csv");
    fuzz::WriteFile(path, input);

    JsonValue machines;
    if (fuzz::OwnErrorsOnly([&] { machines = ImportScreenConnectReports({path}); })) {
        fuzz::Require(machines.IsArray() && machines.Count() > 0, "an import that works gives machines");
        for (int i = 0; i < machines.Count(); ++i)
            RequireMachine(machines.At(i));
    }

    // Every cell read as a report time, the way the last-seen columns are read.
    const QList<QStringList> table = ParseCsv(ReadUtf8File(path));
    int cells = 0;
    for (const QStringList& row : table)
        for (const QString& cell : row)
            if (++cells <= 64)
                fuzz::RequireFixedUtc(NormalizeReportTime(cell), "a report time has the fixed UTC form");
    return 0;
}
