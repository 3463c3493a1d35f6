#pragma once
// The Alerts page of the main window: two views chosen by two toggle buttons.
// "BitLocker keys" lists the Windows computers without a BitLocker recovery key (filter,
// CSV export, the server's key access log). "Missing from a source" lists the devices
// that Syncro or ScreenConnect lacks and those to check, and lets the technician link a
// device only ScreenConnect knows to its Syncro computer, separate a wrong match or undo
// such decisions; it also brings ScreenConnect machines in, from report files or read
// live (AlertsPageRead.cpp).
//
// Decisions, imports and reads go to the program's server when the computer list carries
// ScreenConnect data from it (ScreenConnectFromSource), else to the local ScreenConnect
// store. The rules are in AlertsPageBitLocker.h and AlertsPageSources.h; this class
// draws them and carries out the clicks. One page per window; a pop-out window builds
// one too but the computer store never refills it. A new list fills only the view shown
// while the page is in front; a view not shown then is filled when it is shown. The rows
// of a new list are made while the window prepares it, for the page's state then (the
// list's part); the UI thread only takes them while that state is still the page's.

#include "platform/Json.h"
#include "workbench/alerts/AlertsPageSources.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace pelidor {

class TPageWindow;
struct TMainFormParts;
class TTextGridModel;
struct TAlertsFillState;

class TAlertsPage : public QWidget {
public:
    // Adds the page's tab and body to the window and builds the page.
    static TAlertsPage* Build(TPageWindow& form);
    TPageWindow& Form() const { return FForm; }

    // ---- the page ---------------------------------------------------------------------
    // 0: BitLocker keys, 1: Missing from a source.
    void AlertViewClick(int view);
    int View() const { return FView; }
    // The page became the shown page: the shown view is filled (the window reads a list
    // first when it has none).
    void PageShown();
    // The computer store changed: 0 for a whole new list, else one computer's id.
    // alertsShown: the Alerts page is the window's active page. A new list fills the view
    // shown; a view not shown then is filled when it is shown (PageShown, AlertViewClick).
    void StoreChanged(int id, bool alertsShown);
    // What the fills read besides the list (filters, source, "all").
    TAlertsFillState FillState() const;

    // ---- the BitLocker view -------------------------------------------------------------
    void FillAlerts();
    void OpenAlertRow(int row);
    void ExportAlertsCsv();
    void AccessLogClick();

    // ---- the Missing-from-a-source view --------------------------------------------------
    TScSource ScSource() const;
    QList<const JsonValue*> ScAttentionItems() const;
    void FillScGrid();
    // The server's machines, or the locally stored ones.
    const JsonValue* ScMachines() const;
    int ScMachineCount(const QString& match) const;
    void ScReloadFromBackend();
    const JsonValue* ScSelectedDevice() const;
    // "link", "separate" or "auto".
    void ScDecide(const QString& decision);
    void ScSendDecision(const QString& body, const QString& label, const QString& decision);
    void OpenScRow(int row);
    void ExportScCsv();

    // ---- bringing ScreenConnect machines in (AlertsPageRead.cpp) ------------------------
    void ScImportClick();
    // The files picked for an import.
    void ImportScReports(const QStringList& paths);
    void StartScreenConnectPull(bool quiet);
    bool ScPulling() const { return FScPulling; }
    // Stores a local import ("Imported") or read ("Read"), matches, reports, refills.
    void ScStoreMachines(JsonValue machines, const QString& verb);

    // ---- parts, for the tests -------------------------------------------------------------
    QLineEdit* AlertFilter() const { return FAlertFilter; }
    QLabel* AlertCount() const { return FAlertCount; }
    QTableView* AlertGrid() const { return FAlertGrid; }
    const QList<int>& AlertIds() const { return FAlertIds; }
    QComboBox* ScSourceBox() const { return FScSource; }
    QLineEdit* ScFilter() const { return FScFilter; }
    QCheckBox* ScAll() const { return FScAll; }
    QLineEdit* ScLinkEdit() const { return FScLinkEdit; }
    QLabel* ScCount() const { return FScCount; }
    QTableView* ScGrid() const { return FScGrid; }
    const QList<int>& ScIds() const { return FScIds; }
    QWidget* BitLockerBox() const { return FBitLockerBox; }
    QWidget* ScBox() const { return FScBox; }
    QList<QPushButton*> ViewButtons() const { return FViewButtons; }
    // The cells of a grid row (0: BitLocker, 1: Missing from).
    QStringList RowCells(int grid, int row) const;
    // How many fills of each grid have run.
    int AlertFills() const { return FAlertFills; }
    int ScFills() const { return FScFills; }

private:
    TAlertsPage(TPageWindow& form, QWidget* parent);
    void BuildParts();
    QWidget* BuildBitLockerBox();
    QWidget* BuildScBox();
    void ZoomChanged();
    // The server took reports or read ScreenConnect: the list and its machines are read
    // again and the outcome shown.
    void ServerScDone(const QString& status);

    TPageWindow& FForm;
    int FView = 0;
    QList<QPushButton*> FViewButtons;
    QWidget* FBitLockerBox = nullptr;
    QWidget* FScBox = nullptr;
    // BitLocker keys.
    QLineEdit* FAlertFilter = nullptr;
    QLabel* FAlertCount = nullptr;
    QTableView* FAlertGrid = nullptr;
    TTextGridModel* FAlertModel = nullptr;
    QList<int> FAlertIds;
    int FAlertFills = 0;
    // Missing from a source.
    QComboBox* FScSource = nullptr;
    QLineEdit* FScFilter = nullptr;
    QLabel* FScCount = nullptr;
    QCheckBox* FScAll = nullptr;
    QLineEdit* FScLinkEdit = nullptr;
    QTableView* FScGrid = nullptr;
    TTextGridModel* FScModel = nullptr;
    QList<int> FScIds;
    JsonValue FScBackend;  // the server's machines; null until read
    int FScFills = 0;
    bool FScStale = false;  // filled for an older list: filled when next shown
    bool FScPulling = false;

    friend class TAlertsPageTestAccess;
};

// The Alerts page of the window; null before it is built.
TAlertsPage* AlertsPageOf(TPageWindow& form);
// Registers the Alerts page's factory and fills the window's hooks that the page answers (the
// fill when it is shown, the ScreenConnect read and the reload of the server's machines).
void InstallAlertsPage(TMainFormParts& parts);

// The report files the technician picks for an import; empty when cancelled. The main
// window is marked as showing a modal dialog meanwhile. Tests replace it.
using TScReportPicker = std::function<QStringList(TPageWindow& form)>;
TScReportPicker& ScReportPicker();

// ---- the Settings page's ScreenConnect controls ----------------------------------------
// The Settings page keeps the secret edit (a password field that never holds the stored
// secret) and calls these with it (nullptr while it has none).

// "Read ScreenConnect now" (and the box's "Read from ScreenConnect"): a typed secret is
// applied first, then a read starts. Without an edit given, the window's edit named
// "ScSecretEdit" is used when there is one.
void ScReadClick(TPageWindow& form, QLineEdit* secretEdit);
// The edit's prompt says whether a secret is saved.
void UpdateScSecretPrompt(TPageWindow& form, QLineEdit* secretEdit);
// "Forget secret": the secret leaves the settings and the edit.
void ForgetScSecretClick(TPageWindow& form, QLineEdit* secretEdit);

}  // namespace pelidor
