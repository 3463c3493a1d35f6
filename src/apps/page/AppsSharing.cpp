// The programs and websites that colleagues share through the program's server, and
// publishing the technician's own shared ones.

#include "apps/page/AppsPage.h"

namespace pelidor {

void TAppsPage::LoadShared(bool force)
{
    Q_UNUSED(force);
}

void TAppsPage::PublishShared() {}

void TAppsPage::SetAppShared(int index, bool shared)
{
    Q_UNUSED(index);
    Q_UNUSED(shared);
}

void TAppsPage::CopySharedApp(int index)
{
    Q_UNUSED(index);
}

}  // namespace pelidor
