/*
 * Holds the id of the shown computer and an alive token that the destructor kills, so that code
 * holding the token can notice the panel's end.
 */
#include "workbench/DetailPanel.h"

namespace pelidor {

TDetailPanel::TDetailPanel(QWidget* parent, TAppSettings* settings, TStatusProc status, bool inWindow)
    : QWidget(parent), FSettings(settings), FStatus(std::move(status)), FAlive(NewAlive()), FInWindow(inWindow)
{
}

TDetailPanel::~TDetailPanel()
{
    FAlive->Kill();
}

void TDetailPanel::ShowComputer(int id)
{
    FId = id;
}

void TDetailPanel::SettingsChanged() {}

void TDetailPanel::ShowSyncroFields() {}

}  // namespace pelidor
