// The stored place of a computer window: a value that reads as a place is written back
// as a value that reads as the same place. Input: the stored value.

#include "fuzz/FuzzSupport.h"
#include "workbench/detail/ComputerWindowPlace.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QRect rect;
    bool maximised = false;
    if (!ParsePlacement(QString::fromUtf8(fuzz::Bytes(data, size)), rect, maximised))
        return 0;
    const QString written = PlacementText(rect, maximised);
    QRect again;
    bool maximisedAgain = !maximised;
    fuzz::Require(ParsePlacement(written, again, maximisedAgain), "a written place reads back", written);
    fuzz::Require(again == rect && maximisedAgain == maximised, "a written place reads back the same", written);
    return 0;
}
