// The key access log answer of the server and the CSV fields of the Alerts exports: any
// answer gives the log's text (its three head lines first, every line ended by CR LF,
// an entry line per object entry or the "nobody" line), and any field becomes one
// quoted CSV field that no spreadsheet reads as a formula.

#include "core/Basics.h"
#include "fuzz/FuzzSupport.h"
#include "workbench/alerts/AlertsPageBitLocker.h"
#include "workbench/alerts/AlertsPageCsv.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::Bytes(data, size);

    JsonValue answer;
    const bool parsed = fuzz::OwnErrorsOnly([&] { answer = JsonValue::Parse(input); });
    const QString text = AccessLogText(parsed ? &answer : nullptr);
    fuzz::Require(text.startsWith(QStringLiteral("Who revealed or copied a BitLocker recovery key in the app, newest "
                                                 "first.\r\nThe keys themselves are never written to this log.\r\n\r\n")),
                  "the log starts with its three head lines", text.left(200));
    fuzz::Require(text.endsWith(QStringLiteral("\r\n")), "every log line ends with CR LF", text.right(50));
    const int lines = int(text.count(QStringLiteral("\r\n")));
    const JsonValue* entries = JArr(answer, u"entries");
    int objects = 0;
    for (int i = 0; entries && i < entries->Count(); ++i)
        objects += entries->At(i).IsObject() ? 1 : 0;
    if (entries && entries->Count() > 0)
        fuzz::Require(lines >= 3 + objects, "one line at least per object entry", text.left(200));
    else
        fuzz::Require(text.endsWith(QStringLiteral("Nobody has looked at a key yet.\r\n")), "an empty log says so");

    const QString field = QString::fromUtf8(input);
    const QString quoted = CsvQuote(field);
    fuzz::Require(quoted.size() >= 2 && quoted.startsWith(u'"') && quoted.endsWith(u'"'), "a field is quoted", quoted);
    const QString inner = quoted.mid(1, quoted.size() - 2);
    fuzz::Require(!inner.isEmpty() || field.isEmpty(), "only an empty field is empty");
    if (!inner.isEmpty())
        fuzz::Require(!QStringView(u"=+-@\t\r").contains(inner.front()), "no field starts a formula", quoted.left(80));
    QString undoubled = inner;
    undoubled.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    fuzz::Require(undoubled == field || undoubled == QLatin1Char('\'') + field, "the field comes back whole",
                  quoted.left(80));
    return 0;
}
