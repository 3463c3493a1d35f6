// The app menu and the group menu of the Apps page, and the small menus and editors behind
// them: the copy this computer starts, the group picker, renaming, arguments, a website's
// address, hiding, removing, and the order of the groups.

#include "apps/page/AppsPage.h"

namespace pelidor {

void TAppsPage::ShowAppMenu(int index, const QPointF& at)
{
    Q_UNUSED(index);
    FMenuAt = at;
}

void TAppsPage::ShowCopiesMenu(int index, const QPointF& at)
{
    Q_UNUSED(index);
    Q_UNUSED(at);
}

void TAppsPage::UseCopy(const QString& id, const QString& path)
{
    Q_UNUSED(id);
    Q_UNUSED(path);
}

void TAppsPage::ShowGroupPicker(int index, const QPointF& at)
{
    Q_UNUSED(index);
    Q_UNUSED(at);
}

void TAppsPage::MoveToGroup(int index, const QString& group)
{
    Q_UNUSED(index);
    Q_UNUSED(group);
}

void TAppsPage::RenameApp(int index)
{
    Q_UNUSED(index);
}

void TAppsPage::EditArgs(int index)
{
    Q_UNUSED(index);
}

void TAppsPage::EditAddress(int index)
{
    Q_UNUSED(index);
}

void TAppsPage::SetHidden(int index, bool hidden)
{
    Q_UNUSED(index);
    Q_UNUSED(hidden);
}

void TAppsPage::RemoveApp(int index)
{
    Q_UNUSED(index);
}

void TAppsPage::ShowGroupMenu(const QString& group, const QPointF& at)
{
    Q_UNUSED(group);
    Q_UNUSED(at);
}

void TAppsPage::RenameGroup(const QString& group)
{
    Q_UNUSED(group);
}

void TAppsPage::MoveGroup(const QString& group, int delta)
{
    Q_UNUSED(group);
    Q_UNUSED(delta);
}

int TAppsPage::ProfileIndexOf(int index)
{
    Q_UNUSED(index);
    return -1;
}

}  // namespace pelidor
