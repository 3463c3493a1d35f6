#pragma once
// The windows of the built-in tools (subnet calculator, number calculator, units
// converter, speed test). Each tool opens in a free-standing, frameless window of its
// own, at most one per tool, with its own title bar ("Stay on top" and a close button),
// a status line and a size grip. A window's body is a column of fixed-height rows
// (AddToolRow) followed by one area that fills the rest (a result list, the units area,
// the speed panel).
//
// What the user typed, the options and the window's place are kept in "tools.ini" beside
// "settings.ini": fields and place are written when a window closes (or when all close on
// quit), "OnTop" as soon as it changes. The file is always read and written whole; an
// unreadable file gives the defaults and is never replaced.
//
// The speed tool's body lives in the speed library, which plugs it in through two hook
// points: BuildSpeedHook() makes the panel (until it is set the window shows only its
// intro) and ShutdownSpeedTestsHook() ends running tests when all tool windows close.

#include "look/Palette.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;
class QSpacerItem;

namespace pelidor {

class THoverHelper;
class TToolWindow;

// ---- "tools.ini" ----------------------------------------------------------------------

// "tools.ini" in the folder of the settings file.
QString ToolsIniPath();
// The stored value; the default for a missing file, section or key, and on any failure.
QString ReadToolValue(const QString& section, const QString& key, const QString& def);
// Reads the file whole, sets the values in the section and writes it back under a
// temporary name; the folder is made when missing. A file that exists but cannot be read
// is left alone (the write is dropped); any failure is ignored. keys and values pair up.
void WriteToolValues(const QString& section, const QStringList& keys, const QStringList& values);

// ---- the speed tool's hook points ----------------------------------------------------------

// What the window asks of the speed panel the hook makes (the panel's widget implements it).
class IToolSpeedPanel {
public:
    virtual ~IToolSpeedPanel() = default;
    virtual bool Local() const = 0;
    virtual void SetLocal(bool local) = 0;
    virtual QString Host() const = 0;
    virtual void SetHost(const QString& host) = 0;
    virtual void FocusFirst() = 0;
};

// Makes the speed panel with body as its parent and answers it (the window places it
// below the intro, filling the rest). The panel reports through window.SetToolStatus. A
// widget that also derives from IToolSpeedPanel gets "Mode" and "Host" from "tools.ini"
// and has them saved on closing. Unset: the speed window shows its intro only.
using TBuildSpeed = std::function<QWidget*(TToolWindow& window, QWidget* body)>;
TBuildSpeed& BuildSpeedHook();
// Ends running speed tests and the partner listener, waiting at most ms. Unset: nothing.
using TShutdownSpeedTests = std::function<void(int ms)>;
TShutdownSpeedTests& ShutdownSpeedTestsHook();

// ---- opening and closing ----------------------------------------------------------------

// Opens the tool's window or brings it forward; false (and nothing opens) for a key that
// is not in the tool catalogue. The key is matched without regard to case.
bool OpenToolWindow(const QString& key);
// Saves and frees every tool window (one that fails does not stop the others), then
// stops the speed tests (3000 ms).
void CloseAllToolWindows();
// The open window of a key (lower case), or null.
TToolWindow* FindToolWindow(const QString& key);
// Sets the main window's CloseAllToolWindowsHook.
void InstallToolWindows();

// ---- the window ---------------------------------------------------------------------------

class TToolWindow : public QWidget {
    Q_OBJECT
public:
    // key: a catalogue key in lower case. Use OpenToolWindow.
    explicit TToolWindow(const QString& key);
    ~TToolWindow() override;

    const QString& Key() const { return FKey; }

    // ---- building blocks of the panels ----
    // A row of the given height (units) below the last one.
    QWidget* AddToolRow(int height);
    // The intro row: wrapped muted text whose height follows the body's width.
    void AddToolIntro(const QString& text);
    // An edit box filling the row.
    QLineEdit* MakeToolEdit(QWidget* row, const QString& prompt, const QString& hint);
    QListWidget* MakeResultList(QWidget* parent);
    // The window's result list: a click on a line copies it.
    QListWidget* MakeToolResults(QWidget* parent, const QString& hint);
    // Places a widget below the rows, filling the rest of the body.
    void AddToolFill(QWidget* widget);
    // Adds a line to the result list; a click copies copyText when it is not empty.
    void AddToolResult(const QString& name, const QString& value, const QString& copyText,
                       const QString& hint = {}, bool highlighted = false);
    void SetToolStatus(const QString& text, bool isError);
    QString StatusText() const;

    QWidget* Body() const { return FBody; }
    QListWidget* Results() const { return FResults; }
    QCheckBox* OnTopBox() const { return FOnTop; }
    QLabel* Intro() const { return FIntro; }

    // The hover helper of this window (made on building).
    THoverHelper* Hover() const { return FHover; }

    // Saving, as closing does it.
    void SavePlacement();
    void SaveToolFields();

    // The result line's copy text at a row.
    QString ResultCopyText(int row) const;
    // Every result line as "name value" with CR LF after each, as "Copy all" copies them.
    QString ResultLinesText() const;
    void ToolResultClick(int row);

    // The tool panels' own parts (each made only in its own tool's window).
    struct TSubnetFields;
    struct TNumberFields;
    struct TUnitsFields;
    TSubnetFields* Subnet() const { return FSubnet.get(); }
    TNumberFields* Numbers() const { return FNumbers.get(); }
    TUnitsFields* Units() const { return FUnits.get(); }

    bool Updating() const { return FUpdating; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend void CloseAllToolWindows();

    void BuildTitleBar(const QString& caption);
    void BuildStatusBar();
    void SetGripHot(bool hot);
    void TitleMouseDown();
    void OnTopChange(bool checked);
    void ToolShow();
    void BodyResize();
    void ApplyStoredPlacement();
    void FocusFirst();

    void BuildSubnet();
    void BuildNumbers();
    void BuildUnits();
    void BuildSpeed();
    void Recalc();

    // subnet
    void RecalcSubnet();
    QLabel* MakeRowCaption(QWidget* row, const QString& text, const QString& widest);
    void StepPrefixClick(int step);
    void CopyAllClick();
    // numbers
    void RecalcNumbers();
    void ArrangeNumberRows();
    void BaseButtonClick(int base);
    void BitsButtonClick(int bits);
    void ShowNumberButtons();
    // units
    void RecalcUnits();
    void FillFromList();
    void CategoryChange();
    void FromUnitChange();

    QString FKey;
    THoverHelper* FHover = nullptr;
    QWidget* FFrame = nullptr;
    QVBoxLayout* FBodyLayout = nullptr;
    QWidget* FBody = nullptr;
    QLabel* FStatus = nullptr;
    int FNextY = 0;
    bool FUpdating = false;
    bool FPlaced = false;
    QListWidget* FResults = nullptr;
    QLabel* FIntro = nullptr;
    QWidget* FIntroRow = nullptr;
    QCheckBox* FOnTop = nullptr;
    QWidget* FCloseBtn = nullptr;
    QLabel* FCloseGlyph = nullptr;
    QWidget* FTitleBar = nullptr;
    QWidget* FDragArea = nullptr;
    QWidget* FGripDots = nullptr;  // the 12 dots of the drag area
    QLabel* FCaption = nullptr;
    QSpacerItem* FRest = nullptr;
    int FRowCount = 0;
    QWidget* FSpeed = nullptr;
    std::unique_ptr<TSubnetFields> FSubnet;
    std::unique_ptr<TNumberFields> FNumbers;
    std::unique_ptr<TUnitsFields> FUnits;
};

}  // namespace pelidor
