#pragma once
// Which health finding colours which column of the Computers table. The table tints
// and hints its cells by it, and the Settings page names the columns its health
// colours belong to.

#include "computers/HealthFindings.h"

namespace pelidor {

// The columns of the Computers table that carry a health finding: 5 OS, 7 RAM, 9 Free
// disk, 11 Offline for, 17 BitLocker key. False for every other column tag.
bool ColumnHealthKind(int tag, THealthKind& kind);

}  // namespace pelidor
