// One RMM asset: any JSON turns into a computer record without an error of any kind,
// and the asset's field report never shows a recovery key.

#include "fuzz/FuzzSupport.h"
#include "sources/SyncroAsset.h"
#include "sources/SyncroFieldReport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JsonValue asset;
    if (!fuzz::OwnErrorsOnly([&] { asset = JsonValue::Parse(fuzz::Bytes(data, size)); }))
        return 0;

    TCustomerNames customers;
    customers.insert(7, QStringLiteral("Acme"));
    JsonValue record;
    try {
        record = AssetToComputer(asset, customers);
    } catch (const std::exception& e) {
        fuzz::Require(false, "an asset always becomes a record", QString::fromUtf8(e.what()));
    }
    fuzz::Require(record.IsObject(), "a record is an object");
    fuzz::ParseWritten(record.ToCompact(), "a record is written as JSON that reads back");

    QStringList lines;
    try {
        lines = AssetReportLines(asset);
    } catch (const std::exception& e) {
        fuzz::Require(false, "every asset has a field report", QString::fromUtf8(e.what()));
    }
    for (const QString& line : lines)
        fuzz::Require(!HoldsRecoveryKey(line), "the field report never shows a recovery key", line);
    return 0;
}
