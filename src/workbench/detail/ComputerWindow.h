#pragma once
// Computer windows: a free window per computer with the whole detail panel, so that a
// technician can keep several computers open beside the main window. There is at most
// one window per computer id; asking again brings it forward. New windows cascade from
// the main window's corner (80 right and 60 down, 30 more for each window opened since
// the start, repeating every ten), unless the computer's place from last time applies;
// either way wholly inside a screen's work area (PlaceCascaded, SetNormalPlacement).
//
// Each window keeps its normal rectangle and maximised state per computer in
// "computer-windows.ini" beside the settings file, section [ComputerWindows], key the
// record's "syncro_id" (else "id" and the computer's id), value "left,top,right,bottom,
// maximised" with maximised 1 or 0. The place is read once, when the window first
// shows, and written when the window closes; a stored rectangle narrower than 200,
// lower than 150 or on no screen is not applied. A file that exists but cannot be read
// is left as it is. UI thread only.

#include "platform/Json.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace pelidor {

class TAppSettings;
class TDetailPanel;

class TComputerWindow : public QWidget {
public:
    ~TComputerWindow() override;

    int ComputerId() const { return FId; }
    QString PlaceKey() const { return FPlaceKey; }
    TDetailPanel* Panel() const { return FPanel; }
    QString StatusText() const;
    // Writes the window's place into "computer-windows.ini"; every failure is swallowed.
    void SavePlacement();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend TComputerWindow* OpenComputerWindow(int id, TAppSettings* settings);
    TComputerWindow(int id, TAppSettings* settings);  // the computer must be in the store
    void FormShow();
    void ApplyStoredPlacement();
    void SetStatus(const QString& text, bool isError);
    void CaptionUpdate(const JsonValue* record);

    int FId = 0;
    QString FPlaceKey;
    TDetailPanel* FPanel = nullptr;
    QLabel* FStatus = nullptr;
    bool FPlaced = false;
};

// Opens the window of the computer with that id, or brings its window forward; the
// window's panel uses the settings (not owned; they must outlive the window). Does
// nothing, not even a log line, for 0 or an id the computer store does not hold.
// Returns the window, or null.
TComputerWindow* OpenComputerWindow(int id, TAppSettings* settings);
// Saves the place of every open window and closes them all.
void CloseAllComputerWindows();
// Every open window's panel takes the changed settings.
void ComputerWindowsSettingsChanged();
int ComputerWindowCount();
// The status line's word on that many open windows: "1 computer window open (click here to
// close it)", "3 computer windows open (click here to close them all)".
QString ComputerWindowsOpenText(int count);
// The open window of that computer, or null.
TComputerWindow* ComputerWindowOf(int id);
QString ComputerWindowsFileName();

namespace testing {
// Closes every window without saving and starts the cascade again.
void ResetComputerWindows();
}

}  // namespace pelidor
