// The three calculators' readers of typed (and stored) text: any text reads without an
// error or a crash; a subnet that reads is consistent and its prefix within 0..32; a
// number that evaluates writes in every base and reads back from its hex form; an
// amount that reads is finite, and its plain form reads back to the same 10 digits.

#include "apps/tools/NumberCalc.h"
#include "apps/tools/SubnetCalc.h"
#include "apps/tools/Units.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));

    TSubnetInfo info;
    QString message;
    if (ParseSubnet(text, info, message)) {
        fuzz::Require(info.Prefix >= 0 && info.Prefix <= 32, "a read subnet has a prefix of 0 to 32", text);
        fuzz::Require(SubnetContains(info, info.Address) && info.Total >= info.Usable && info.Total > 0,
                      "a read subnet holds its own address and counts consistently", text);
    } else {
        fuzz::Require(!message.isEmpty(), "a subnet that does not read says why", text);
    }
    (void)ParseSplitSize(text);

    for (TNumBase base : {nbDec, nbHex, nbBin, nbOct}) {
        int64_t value = 0;
        if (!EvaluateNumber(text, base, value, message)) {
            fuzz::Require(!message.isEmpty(), "a sum that does not evaluate says why", text);
            continue;
        }
        int64_t again = 0;
        const QString hex = FormatInBase(value, nbHex, 64, false);
        fuzz::Require(EvaluateNumber(hex, nbHex, again, message) && again == value,
                      "a value reads back from its hex form", text);
        for (int width : {8, 16, 32, 64})
            (void)FormatInBase(value, nbDec, width, true);
    }

    double amount = 0;
    if (ParseAmount(text, amount)) {
        fuzz::Require(std::isfinite(amount), "a read amount is finite", text);
        const QString plain = FormatAmount(amount);
        double back = 0;
        fuzz::Require(ParseAmount(plain, back), "a written amount reads again", plain);
        fuzz::Require(amount == 0 || std::abs(back - amount) <= std::abs(amount) * 1e-9,
                      "a written amount keeps its first 10 digits", plain);
        (void)FormatAmountForDisplay(amount);
    }
    return 0;
}
