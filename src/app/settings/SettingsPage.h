#pragma once
// The Settings page of the main window: a head that chooses where Pelidorion works
// (Standalone or Server), a row of nine tabs (the mode's own, then those common to both)
// and one scroll area per tab. Check boxes and choice buttons store and save at once;
// the text boxes are taken over together by ApplySettingsPage when the page is left, on
// "Save and test" and before the buttons that use them.
//
// InstallSettingsPage switches the page on; the window builds it and calls it directly
// (WindowParts.h). The page builds the sections of the app's own parts itself (install and
// updates, About, appearance, people, text and fonts; install and updates only where
// SettingsParts() says the process has them); what the layers above app answer (the
// Documents section, the ScreenConnect and Syncro-fields buttons) reaches it through
// SettingsHooks(), and an empty hook leaves its place empty or its button doing nothing.
// What the computer pages redraw after a change (the detail panels, the health colours)
// they hear as the window's TWindowEvents signals.

#include "app/settings/SettingsPageRules.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QWidget;

namespace pelidor {

class JsonValue;
class TMainForm;
class TPageWindow;
class TSettingsColumns;
class TStackBox;

// Upward calls of the page into the layers above app, so hooks: filled by the workbench
// (InstallWorkbench: the ScreenConnect and Syncro fields buttons, which take the window as a TPageWindow) and
// the Documents page (TDocsPage::JoinSettings: its section, while a Documents page lives).
struct TSettingsHooks {
    // Tab 4: the Documents settings in the tab's scroll area; answers the section's
    // columns (may be none). Set only while the Documents page exists.
    std::function<TSettingsColumns*(TPageWindow&, QScrollArea* scroll)> BuildDocumentsSection;
    // Buttons whose work the workbench does.
    std::function<void(TPageWindow&)> ReadScreenConnectNow;
    std::function<void(TPageWindow&)> ForgetScSecret;
    // Show Syncro fields, after the boxes are applied: the computer box's text (may be empty).
    std::function<void(TPageWindow&, const QString& computerText)> ShowSyncroFields;
};
TSettingsHooks& SettingsHooks();

// The app's own parts that a process may leave out of the page, as the tests of other parts
// do: InstallSelfInstall switches the install section on, InstallUpdates the Updates and
// About sections and their refresh.
struct TSettingsParts {
    bool Install = false;  // tab 1, left column
    bool Updates = false;  // tab 1, right column
};
TSettingsParts& SettingsParts();

// Switches the Settings page on (TMainFormParts::Settings).
void InstallSettingsPage();
// The window's Settings page, in a new tab (the window's page step, WindowParts.h).
void BuildSettingsPage(TMainForm& form);
// The mode section of the window's Settings page shows the mode and the connection (the
// connection label alone while the page is not built); nothing while the Settings part is
// off (TMainFormParts::Settings).
void RefreshSettingsMode(TMainForm& form);
// The Settings page's Syncro "Sync now" (nothing while the page is not built).
void SettingsSyncroSync(TMainForm& form);

class TSettingsPage : public QObject {
public:
    explicit TSettingsPage(TMainForm& form);
    TMainForm& Form() { return FForm; }

    // ---- the frame (SettingsPage.cpp) -------------------------------------------------
    void BuildSettings();
    void SelectSettingsTab(int tab);
    void SettingsTabClick(QPushButton* button);
    void ApplySettingsTabs();
    void LayOutSettingsTabRow();
    void ApplySettingsPage();
    void RemoteEditExit();
    void SaveSettingsClick();
    void UpdateSyncroTokenPrompt();
    void UpdateScSecretPrompt();
    QLineEdit* AddSettingEdit(QWidget* parent, const QString& caption, const QString& value);
    // An edit box's number, held to the range and shown as taken.
    static int EditIntInRange(QLineEdit* edit, int fallback, int minimum, int maximum);

    // ---- where Pelidorion works (SettingsPageMode.cpp) -------------------------------
    void BuildModeSection(QWidget* head, QWidget* tab);
    void RefreshModeSection();
    void ModeButtonClick(int tag);
    void ConnectClick();
    void ShowModeAsk(bool toServer);
    void ModeAskSwitchClick();
    void ModeAskCancelClick();
    void DataButtonClick(const QString& key);

    // ---- the Start, Computers and Syncro test tabs (SettingsPageTabs.cpp) -------------
    void BuildStartTab(TSettingsColumns* columns);
    void BuildComputersTab(TSettingsColumns* columns);
    void BuildSyncroTab(QWidget* stack);
    void TabKeyClick(int tag);
    void StartPageClick(int tag);
    void ShowStartPageButtons();
    void SyncroTestClick();
    void SyncroSyncClick();
    void StartSyncroDownload(bool quiet);
    void RemoveSyncroToken();

    // The page's controls, for the window's other parts and the tests.
    int FSetTab = 0;
    float FSettingsY = 0;
    std::array<QPushButton*, kSettingsTabCount> FSetTabBtns{};
    std::array<QScrollArea*, kSettingsTabCount> FSetPages{};
    std::array<TSettingsColumns*, kSettingsTabCount> FSetCols{};
    QStackedWidget* FPagesBox = nullptr;
    QLabel* FSetModeCap = nullptr;
    QLabel* FSetCommonCap = nullptr;
    QWidget* FSetTabRow = nullptr;
    QWidget* FSetGroupLine = nullptr;
    TStackBox* FSetHead = nullptr;
    QLabel* FLastSettingLabel = nullptr;
    // Tab 2.
    QLineEdit* FHotkeyEdit = nullptr;
    std::array<QPushButton*, 7> FStartPageButtons{};
    std::array<QPushButton*, 4> FTabKeyButtons{};
    // Tab 5.
    QCheckBox* FHealthBox = nullptr;
    QLineEdit* FDiskPctEdit = nullptr;
    QLineEdit* FDiskGbEdit = nullptr;
    QLineEdit* FOfflineDaysEdit = nullptr;
    QLineEdit* FRamWinEdit = nullptr;
    QLineEdit* FRamServerEdit = nullptr;
    QLineEdit* FRamOldEdit = nullptr;
    QLineEdit* FSubdomainEdit = nullptr;
    QLineEdit* FScreenConnectEdit = nullptr;
    QLineEdit* FScSecretEdit = nullptr;
    QLineEdit* FFieldScEdit = nullptr;
    QLineEdit* FFieldStEdit = nullptr;
    QLineEdit* FFieldRdConnectEdit = nullptr;
    QLineEdit* FFieldRdIdEdit = nullptr;
    QLineEdit* FFieldRdPasswordEdit = nullptr;
    QLineEdit* FFieldBitLockerEdit = nullptr;
    // Tab 6.
    QLineEdit* FSyncroTokenEdit = nullptr;
    QLineEdit* FRefreshEdit = nullptr;
    QLineEdit* FFieldsComputerEdit = nullptr;
    QLineEdit* FOnlineMinutesEdit = nullptr;
    // The mode section.
    QLineEdit* FUrlEdit = nullptr;
    QLineEdit* FTokenEdit = nullptr;
    std::array<QPushButton*, 2> FModeBtns{};
    std::array<QPushButton*, 3> FDataBtns{};
    QList<QWidget*> FServerCtrls;
    QList<QWidget*> FStandaloneCtrls;
    QLabel* FModeNote = nullptr;
    QWidget* FModeRow = nullptr;
    QWidget* FModeAskRow = nullptr;
    QLabel* FModeAskLabel = nullptr;
    QPushButton* FModeAskYesBtn = nullptr;
    bool FModeAskToServer = false;
    QString FModeAskUrl;
    QString FModeAskToken;
    // Seams the tests replace: reading the computer list and rebuilding it, and the Switch
    // to Standalone's question of which stores hold changes not yet uploaded.
    std::function<void()> ReadList;
    std::function<void()> RebuildList;
    std::function<QString()> NotUploaded;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RelayoutTab(int tab);
    // The head is as high as the mode section needs (122 at least, more with the ask row).
    void FitHead();
    void HideModeAsk();
    QCheckBox* AddCheck(QWidget* parent, const QString& caption, bool checked, const QString& hint,
                        std::function<void(bool)> change);
    QLabel* AddHeading(QWidget* parent, const QString& text);
    QPushButton* AddButton(QWidget* parent, const QString& caption, int width, const QString& hint);
    void SaveReported(const QString& what);
    void DownloadDone(const JsonValue* result, bool quiet);

    TMainForm& FForm;
    bool FFittingHead = false;
};

// A row of buttons side by side (units), for a stack.
QWidget* SettingsButtonRow(QWidget* parent, int height, int bottomMargin, int gap);
// A row of buttons in a stack that wraps its buttons onto further rows where the stack is too
// narrow for them side by side (a zoomed or small window), instead of laying them over one
// another; the stack gives it the height its rows take. height: the room of one row, the
// part of it below a button kept as a margin.
QWidget* SettingsWrapRow(QWidget* parent, int height, int bottomMargin, int gap);
// A button of the page, 30 high, named by its caption; into the parent's layout when it has one.
QPushButton* SettingsButton(QWidget* parent, const QString& caption, int width, const QString& hint);

// The window's Settings page; none before it was built.
TSettingsPage* SettingsPageOf(TPageWindow& form);

}  // namespace pelidor
