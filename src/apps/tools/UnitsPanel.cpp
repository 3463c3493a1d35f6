#include "apps/tools/ToolPanels.h"

#include <QLineEdit>

namespace pelidor {

void TToolWindow::BuildUnits()
{
    FUnits = std::make_unique<TUnitsFields>();
    FUnits->Amount = MakeToolEdit(AddToolRow(36), QString(), QString());
}

void TToolWindow::RecalcUnits() {}

}  // namespace pelidor
