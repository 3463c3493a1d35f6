#pragma once
// The Branches bar of the Computers page: shown above the list in the Branches view, it
// edits the technician's branch tree. A name typed in the Branch box is added at the top
// level, inside the selected branch or inside each branch under it; a name may hold the
// variables %Customer%, %FormFactor%, %Manufacturer% and %Model%, which make one branch
// per value found among the computers. "Undo add" takes the branches of the last add
// away again; the selected branch can be renamed (with or without the branch tags that
// use its name) and deleted with everything under it.
//
// Questions are asked in the bar's own ask row, one at a time (TBranchAskMode); results
// and refusals go to the window's status line. The bar keeps the plan of the add that
// waits for its question and the ids of the last add. The planning and the texts are
// plain functions below the widget; the widget reaches its window through
// TBranchBarHost, so that tests can drive it without one. UI thread only.

#include "platform/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <exception>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace pelidor {

class TAppSettings;
class TBranchDb;
class TBranchTree;
struct TTreeState;

// ---- planning ------------------------------------------------------------------------

// The names a typed name with variables stands for: for each variable it uses, one name
// per distinct non-empty value among the computers, every combination of two or more
// variables (also combinations no single computer has); trimmed, without empty names
// or repeats in any letter case, sorted ignoring case.
QStringList ExpandBranchNames(const JsonValue* computers, const QString& name);

// Branches to add: one parent and one name per entry (parent 0: the top level).
struct TBranchPlan {
    QList<qint32> Parents;
    QStringList Names;
    int AlreadyThere = 0;  // names that exist or were planned under that parent already
    int LeftOut = 0;       // names ValidBranchName refuses
    QString Refusal;       // the message of the last refused name
    int Count() const { return int(Names.size()); }
};
// Each name under each parent, parents first, in order.
TBranchPlan PlanBranches(TBranchDb& db, const QList<qint32>& parents, const QStringList& names);

// ---- texts -----------------------------------------------------------------------------

// The error status for a plan with nothing in it.
QString EmptyPlanText(const TBranchPlan& plan);
// The ask row's question for a plan; where: "at the top level", "inside ..." etc.
QString PlanQuestion(const TBranchPlan& plan, const QString& where);
QString AddedText(int count, bool hideEmpty);
// The rename question for n computers whose tags use the old name and the number of
// other branches that share it.
QString RenameQuestion(int tagsUsing, const QString& oldName, const QString& newName, int others);
QString DeleteQuestion(const QString& path, int below);
// "Selected: ...", or what to do first.
QString BranchSelectionText(TBranchDb& db, int selectedId);
// The bar's height for a main row, a variables row and an ask row of those heights
// (0: the row is hidden).
int BranchBarHeight(int mainRow, int varRow, int askRow);

// ---- the bar -----------------------------------------------------------------------------

// What the ask row asks.
enum TBranchAskMode { bamNone = 0, bamRename = 1, bamDelete = 2, bamAdd = 3, bamUndo = 4 };

// The bar's ways into its window.
struct TBranchBarHost {
    std::function<void(const QString& text, bool isError)> Status;
    std::function<void(const QString& what, const std::exception& e)> ReportError;
    TAppSettings* Settings = nullptr;
    std::function<void()> SaveSettings;  // raises when the file cannot be written
    std::function<void()> BuildTree;
    TTreeState* Tree = nullptr;          // the selected branch and the open nodes
};

class TBranchBarRow;

class TBranchBar : public QWidget {
public:
    TBranchBar(QWidget* parent, TBranchBarHost host);

    void ShowBranchSelection();
    void LayOutBranchBar();

    void BranchVarsClick();
    void BranchVarClick(int index);
    void HideEmptyBranchesChange();
    void AddAtTopClick();
    void AddInsideClick();
    void AddInEachChildClick();
    void UndoAddClick();
    void RenameBranchClick();
    void DeleteBranchClick();
    void ShowBranchAsk(TBranchAskMode mode, const QString& question, const QString& first, const QString& second);
    void HideBranchAsk();
    // tag: 1 or 2, the answer button pressed.
    void BranchAskClick(int tag);
    // The window's back step: closes an open ask row; true when one was open.
    bool CloseAsk();

    // ---- parts, for the window and the tests
    QLineEdit* NameEdit() const { return FNameEdit; }
    QLabel* PathLabel() const { return FPathLabel; }
    QPushButton* VarsButton() const { return FVarsButton; }
    QCheckBox* HideEmptyBox() const { return FHideEmptyBox; }
    QWidget* VarRow() const { return FVarRow; }
    QWidget* AskRow() const { return FAskRow; }
    QLabel* AskLabel() const { return FAskLabel; }
    QPushButton* AskButton(int tag) const { return tag == 1 ? FAskBtn1 : FAskBtn2; }
    TBranchAskMode AskMode() const { return FAskMode; }
    const QList<qint32>& LastAdded() const { return FLastAdded; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMainRow();
    void BuildVarRow();
    void BuildAskRow();
    QPushButton* AddBarButton(TBranchBarRow* row, const QString& caption, int width, const QString& hint);
    int SelectedId() const;
    void SetSelectedId(int id);
    void PlanBranchAdd(const QList<qint32>& parents, const QString& where);
    void AddPlannedBranches();
    bool CheckBranchName(qint32 parent, qint32 exceptId);
    void OpenBranchNode(qint32 id);
    void BranchDone(const QString& text);
    void Status(const QString& text, bool isError);
    // Runs an action; an exception goes to the window's report with what.
    void Guarded(const QString& what, const std::function<void()>& action);

    // Narrower than this, the rows keep this width and the bar scrolls sideways.
    static constexpr int LeastWidth = 460;

    TBranchBarHost FHost;
    QScrollArea* FScroll = nullptr;
    QWidget* FContent = nullptr;
    TBranchBarRow* FMainRow = nullptr;
    QWidget* FMainRowWidget = nullptr;
    QLineEdit* FNameEdit = nullptr;
    QLabel* FPathLabel = nullptr;
    // The tree and the selection the path label was last written for.
    std::shared_ptr<const TBranchTree> FShownTree;
    int FShownSelected = 0;
    QPushButton* FVarsButton = nullptr;
    QCheckBox* FHideEmptyBox = nullptr;
    QWidget* FVarRow = nullptr;
    TBranchBarRow* FVarRowLayout = nullptr;
    QWidget* FAskRow = nullptr;
    TBranchBarRow* FAskRowLayout = nullptr;
    QLabel* FAskLabel = nullptr;
    QPushButton* FAskBtn1 = nullptr;
    QPushButton* FAskBtn2 = nullptr;
    TBranchAskMode FAskMode = bamNone;
    QString FAskName;
    TBranchPlan FPlan;
    QList<qint32> FLastAdded;
};

}  // namespace pelidor
