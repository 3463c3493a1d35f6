/*
 * Maps the targets of the Today page to a hint and, where one fits, to a filter chip. Both
 * functions are switches over the same enum, so a new target needs a look at each.
 */
#include "workbench/TodayGo.h"

#include "computers/HealthFindings.h"

namespace pelidor {

QString TodayGoHint(TTodayGo go)
{
    // There is no default here, so a compiler that warns about unhandled enum values can point at
    // a target without a hint. The return after the switch serves values outside the enum.
    switch (go) {
    case TTodayGo::tgNone: return {};
    case TTodayGo::tgAll: return QStringLiteral("Click to see all computers (search and filters cleared)");
    case TTodayGo::tgOnline: return QStringLiteral("Click to see the computers that are online");
    case TTodayGo::tgOffline: return QStringLiteral("Click to see the computers that are offline");
    case TTodayGo::tgCustomers: return QStringLiteral("Click to see the computers grouped by customer");
    case TTodayGo::tgDisk: return QStringLiteral("Click to see the computers with low disk space");
    case TTodayGo::tgRam:
        return QStringLiteral("Click to see the computers with little memory for their Windows version");
    case TTodayGo::tgBitLocker:
        return QStringLiteral("Click to see the Windows computers without a BitLocker recovery key");
    case TTodayGo::tgNotInSyncro: return QStringLiteral("Click to see the devices that are not in Syncro");
    case TTodayGo::tgNotInScreenConnect: return QStringLiteral("Click to see the devices that are not in ScreenConnect");
    case TTodayGo::tgOfflineLong: return QStringLiteral("Click to see the computers offline a long time");
    case TTodayGo::tgOldWindows: return QStringLiteral("Click to see the computers with an old Windows");
    }
    return {};
}

bool TodayGoChip(TTodayGo go, TFilterChip& chip)
{
    // Fills the chip and answers true in one step, so that each case below stays a single return.
    auto set = [&chip](TFilterKind kind, const QString& value) {
        chip = TFilterChip{kind, value, true, TChipMatch::cmGroup};
        return true;
    };
    switch (go) {
    case TTodayGo::tgOnline: return set(TFilterKind::fkStatus, QStringLiteral("online"));
    case TTodayGo::tgOffline: return set(TFilterKind::fkStatus, QStringLiteral("offline"));
    case TTodayGo::tgDisk: return set(TFilterKind::fkProblem, HealthKindNames(THealthKind::hkDisk));
    case TTodayGo::tgRam: return set(TFilterKind::fkProblem, HealthKindNames(THealthKind::hkRam));
    case TTodayGo::tgBitLocker: return set(TFilterKind::fkProblem, HealthKindNames(THealthKind::hkBitLocker));
    case TTodayGo::tgNotInSyncro: return set(TFilterKind::fkSyncro, QStringLiteral("No"));
    case TTodayGo::tgNotInScreenConnect: return set(TFilterKind::fkScreenConnect, QStringLiteral("No"));
    // Not the same as tgOffline: that one filters by the status "offline", this one by the health
    // finding hkOffline.
    case TTodayGo::tgOfflineLong: return set(TFilterKind::fkProblem, HealthKindNames(THealthKind::hkOffline));
    case TTodayGo::tgOldWindows: return set(TFilterKind::fkProblem, HealthKindNames(THealthKind::hkOs));
    // tgNone, tgAll and tgCustomers end here. The caller's chip keeps its old content, so it may
    // be used only after true.
    default: return false;
    }
}

}  // namespace pelidor
