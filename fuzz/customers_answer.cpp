// The server's customer list as the Customers page reads it: any answer gives entries
// whose keys are never empty and are made from the element's id and name, with no open
// items, and never more entries than the "customers" array has elements.

#include "core/Basics.h"
#include "fuzz/FuzzSupport.h"
#include "workbench/customers/CustomersPageRules.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JsonValue answer;
    if (!fuzz::OwnErrorsOnly([&] { answer = JsonValue::Parse(fuzz::Bytes(data, size)); }))
        return 0;
    const QList<TCustEntry> entries = CustomersFromServer(answer);
    const JsonValue* list = JArr(answer, u"customers");
    fuzz::Require(entries.size() <= (list ? list->Count() : 0), "at most one entry per element");
    for (const TCustEntry& entry : entries) {
        fuzz::Require(!entry.Key.isEmpty(), "no entry without a key", entry.Name);
        fuzz::Require(entry.Key.startsWith(QStringLiteral("customer:")) || entry.Key.startsWith(QStringLiteral("name:")),
                      "a key is an id or a name key", entry.Key);
        fuzz::Require(entry.Open == 0, "server customers have nothing open", entry.Key);
    }
    return 0;
}
