#include "apps/tools/ToolPanels.h"

#include <QLineEdit>

namespace pelidor {

void TToolWindow::BuildSubnet()
{
    FSubnet = std::make_unique<TSubnetFields>();
    FSubnet->Addr = MakeToolEdit(AddToolRow(36), QString(), QString());
    FSubnet->Check = MakeToolEdit(AddToolRow(36), QString(), QString());
    FSubnet->Split = MakeToolEdit(AddToolRow(36), QString(), QString());
}

void TToolWindow::RecalcSubnet() {}

}  // namespace pelidor
