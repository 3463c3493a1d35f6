#pragma once
// Where a card or a row of the Today page leads: the Computers page with the search
// emptied and the filter chip that matches the card.

#include "computers/ComputerFilter.h"

#include <QString>

namespace pelidor {

enum class TTodayGo {
    tgNone, tgAll, tgOnline, tgOffline, tgCustomers, tgDisk, tgRam, tgBitLocker,
    tgNotInSyncro, tgNotInScreenConnect, tgOfflineLong, tgOldWindows
};
constexpr int TodayGoCount = 12;

// The hint of a clickable card; empty for tgNone.
QString TodayGoHint(TTodayGo go);
// The chip the Computers page sets for the target (active, group match); false when the
// target sets none.
bool TodayGoChip(TTodayGo go, TFilterChip& chip);

}  // namespace pelidor
