#include "apps/tools/ToolPanels.h"

#include <QLineEdit>

namespace pelidor {

void TToolWindow::BuildNumbers()
{
    FNumbers = std::make_unique<TNumberFields>();
    FNumbers->Expr = MakeToolEdit(AddToolRow(36), QString(), QString());
}

void TToolWindow::RecalcNumbers() {}

void TToolWindow::ArrangeNumberRows() {}

}  // namespace pelidor
