// A computer list from outside into the store: any JSON object is taken without an
// error of any kind, every record is found again by its id, and the facts and search
// texts of every record can be made (a chip kind always gives at least one value, a
// search text is already folded).

#include "computers/ComputerFacts.h"
#include "computers/ComputerFilter.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JsonValue list;
    if (!fuzz::OwnErrorsOnly([&] { list = JsonValue::Parse(fuzz::Bytes(data, size)); }) || !list.IsObject())
        return 0;

    testing::ResetComputerStore();
    TComputerStore& store = ComputerStore();
    try {
        store.Replace(std::move(list));
        JsonValue* computers = store.Computers();
        for (int i = 0; computers && i < computers->Count() && i < 64; ++i) {
            const JsonValue* record = &computers->At(i);
            const int id = JInt(record, u"id");
            if (id != 0) {
                const JsonValue* found = store.Find(id);
                fuzz::Require(found && JInt(found, u"id") == id, "a record is found by its id");
            }
            const QString search = SearchTextOf(record, AllSearchAreas);
            fuzz::Require(FoldText(search) == search, "a search text is folded", search);
            for (const TFilterKind kind : FilterKindOrder) {
                fuzz::Require(!ChipValuesOf(record, kind).isEmpty(), "a chip kind gives at least one value");
                ChipTextOf(record, kind);
                ChipGroupValueOf(record, kind);
            }
            ComputerStatus(record);
            ComputerKind(record);
            BitLockerKeyText(record);
            BitLockerProblemText(record);
            TpmText(record);
            TagsTextOf(record);
            BytesTextOf(record, u"ram_bytes");
            TimeTextOf(record, u"last_seen");
            store.IsFavorite(record);
        }
    } catch (const std::exception& e) {
        fuzz::Require(false, "any list object is taken", QString::fromUtf8(e.what()));
    }
    return 0;
}
