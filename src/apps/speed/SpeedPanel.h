#pragma once
// The speed-test panel that fills the speed tool's window: the mode buttons (internet or
// local network), the other computer's name, Start/Stop and Copy results; the box that
// lets other computers test against this one; the dial with the four values (ping,
// jitter, download, upload) in a card; and the graph. It starts and stops tests, shows
// their notes, and reports what happened through its status callback. The values shown
// belong to the last test: a change of mode clears them, and the copied results name the
// test that gave them. The panel stores nothing: the tool window keeps its mode and host.

#include "apps/speed/SpeedTest.h"
#include "apps/tools/ToolWindow.h"

#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace pelidor {

class TSpeedGauge;
class TSpeedGraph;
class TSpeedSpinner;

using TSpeedStatusProc = std::function<void(const QString& text, bool isError)>;
// Starts a test; StartSpeedTest unless a test replaces it.
using TSpeedStarter = std::function<ISpeedTestPtr(const QString& host, TSpeedNotify notify)>;

class TSpeedPanel final : public QWidget, public IToolSpeedPanel {
public:
    TSpeedPanel(QWidget* parent, TSpeedStatusProc status);
    ~TSpeedPanel() override;

    bool Local() const override { return FLocal; }
    void SetLocal(bool local) override;
    QString Host() const override;
    void SetHost(const QString& host) override;
    bool Running() const { return FRunning; }

    void FocusFirst() override;
    void StartTest();
    void StopTest();
    void HandleNote(const TSpeedNote& note);
    QString ResultsText() const;
    void CopyResults();
    // Ticks or clears the partner box as the user would.
    void SetPartnerBox(bool on);

    // What the panel shows, for its callers and tests.
    QString ValueText(int column) const;
    bool SpinnerShown(int column) const;
    bool CopyEnabled() const;
    QString StartCaption() const;
    bool PartnerBoxOn() const;
    QString PartnerInfo() const;
    QString ServerText() const;
    const TSpeedGauge* Gauge() const { return FGauge; }
    const TSpeedGraph* Graph() const { return FGraph; }
    bool TimerActive() const;
    void GlideTimer();

    void SetStarter(TSpeedStarter starter) { FStarter = std::move(starter); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTopRow(QWidget* row);
    void BuildPartnerRow(QWidget* row);
    QWidget* BuildCard();
    void UpdateMode();
    // Empties the values, the dial, the graph and the server line; Copy results is off.
    void ClearResults();
    void ModeButtonClick(bool local);
    void ShowSpinners(int column);
    void FinishTest(const QString& text, bool isError);
    void PartnerBoxChange();
    void UpdatePartnerInfo();
    void SetValue(int column, const QString& text);
    void Report(const QString& text, bool isError);

    TSpeedStatusProc FStatus;
    TSpeedStarter FStarter;
    bool FLocal = false;
    ISpeedTestPtr FTest;
    bool FRunning = false;
    bool FPartnerChanging = false;
    QTimer* FTimer = nullptr;

    QPushButton* FInternetBtn = nullptr;
    QPushButton* FLocalBtn = nullptr;
    QLineEdit* FHostEdit = nullptr;
    QPushButton* FStartBtn = nullptr;
    QPushButton* FCopyBtn = nullptr;
    QWidget* FPartnerRow = nullptr;
    QWidget* FPartnerGap = nullptr;
    QCheckBox* FPartnerBox = nullptr;
    QLabel* FPartnerInfo = nullptr;
    QLabel* FTitle = nullptr;
    QLabel* FServer = nullptr;
    TSpeedGauge* FGauge = nullptr;
    TSpeedGraph* FGraph = nullptr;
    std::array<QLabel*, 4> FValues{};
    std::array<TSpeedSpinner*, 4> FSpinners{};

    double FPing = 0, FJitter = 0, FDown = 0, FUp = 0;
    bool FHasPing = false, FHasDown = false, FHasUp = false;
    QString FServerText;
    bool FResultLocal = false;  // the mode and host of the test the values are from
    QString FResultHost;
    QString FLastError;
};

// Plugs the speed panel and the shutdown of the speed tests into the tool windows.
void InstallSpeedTest();

// The partner box's caption, which several hints quote.
inline const QString kPartnerCaption = QStringLiteral("Let other computers test against this one");

}  // namespace pelidor
