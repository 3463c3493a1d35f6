#pragma once
// The computer detail panel: one computer of the computer store with its head (name,
// state, warning chips, actions, five tabs) and one page per tab. The Computers page
// holds one at the right of its list; every computer window holds one more.

#include "core/Async.h"
#include "platform/Json.h"

#include <QWidget>
#include <functional>

namespace pelidor {

class TAppSettings;

enum class TDetailTab { dtOverview, dtNotes, dtWork, dtSecurity, dtDetails };
constexpr int DetailTabCount = 5;

class TDetailPanel : public QWidget {
public:
    // settings: the window's settings (not owned, may be null); status may be empty.
    TDetailPanel(QWidget* parent, TAppSettings* settings, TStatusProc status, bool inWindow);
    ~TDetailPanel() override;

    // The "id" of the shown computer; 0 when none.
    int ComputerId() const { return FId; }
    // Shows the computer with that id; 0 shows none.
    void ShowComputer(int id);
    void SettingsChanged();
    // The RMM fields report of the shown computer in a text window.
    void ShowSyncroFields();

    std::function<void(int id)> OnOpenWindow;
    std::function<void(const JsonValue* record)> OnRefresh;

private:
    TAppSettings* FSettings = nullptr;
    TStatusProc FStatus;
    IAlivePtr FAlive;
    int FListener = 0;
    bool FInWindow = false;
    int FId = 0;
};

}  // namespace pelidor
