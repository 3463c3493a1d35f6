/*
 * Maps table column tags to the health finding shown there.
 */
#include "computers/ColumnHealth.h"

namespace pelidor {

// kind is written only on true, so callers must test the result first.
bool ColumnHealthKind(int tag, THealthKind& kind)
{
    switch (tag) {
    case 5: kind = THealthKind::hkOs; return true;
    case 7: kind = THealthKind::hkRam; return true;
    case 9: kind = THealthKind::hkDisk; return true;
    case 11: kind = THealthKind::hkOffline; return true;
    case 17: kind = THealthKind::hkBitLocker; return true;
    default: return false;
    }
}

}  // namespace pelidor
