#include "support/WindowState.h"

#include "app/MainForm.h"
#include "computers/ComputerStore.h"
#include "computers/NextVisit.h"
#include "core/Basics.h"
#include "core/ProfileStores.h"
#include "core/ServerState.h"
#include "sources/MainHooks.h"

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

}  // namespace pelidor::test
