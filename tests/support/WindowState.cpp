#include "support/WindowState.h"

#include "app/MainForm.h"
#include "computers/ComputerStore.h"
#include "computers/NextVisit.h"
#include "core/Basics.h"
#include "core/ProfileStores.h"
#include "core/ServerState.h"
#include "sources/MainHooks.h"
#include "support/TestEnv.h"

#include <QApplication>

namespace pelidor::test {

void ResetWindowState()
{
    MainFormParts() = TMainFormParts();
    pelidor::testing::ResetProcessState();
    pelidor::testing::ResetComputerStore();
    pelidor::testing::ResetServerState();
    pelidor::testing::ResetNextVisit();
    SetSignedInName(QString());
    ServerRefusedVersion().store(false);
    SetSyncroFirstLoadPending(true);
    SetLogPath(QString());
}

void SettleWindows()
{
    for (int round = 0; round < 2; ++round) {
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        WaitUntil([] { return false; }, 100);
    }
    QApplication::processEvents();
}

}  // namespace pelidor::test
