#pragma once
// The computer detail panel: one computer of the computer store with its head (name,
// state, warning chips, actions, five tabs) and one page per tab. The Computers page
// holds one at the right of its list; every computer window holds one more.
//
// The panel listens to the computer store and redraws its computer after every change;
// a redraw keeps what the user is typing into the tags, description and branch-tag
// boxes and the reading place in the Details text. UI thread only.

#include "core/Async.h"
#include "platform/Json.h"
#include "workbench/detail/DetailTexts.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace pelidor {

class TAppSettings;
class TNotesTab;
class TWorkPart;

namespace detaillayout {  // the panel's own layouts (DetailPanel.cpp)
class TDockLayout;
class TFlowLayout;
}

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

    // The selected tab. Selecting one shows its page from the top and keeps it in the
    // settings' DetailTab.
    TDetailTab Tab() const { return FTab; }
    void SelectTab(TDetailTab tab);
    // The branch pick list as hover rows and a hover drop-down of "Pick"; nothing without
    // a helper or the button (WorkbenchHover.cpp).
    void RegisterHover(class THoverHelper* hover);

    std::function<void(int id)> OnOpenWindow;
    std::function<void(const JsonValue* record)> OnRefresh;

protected:
    friend class TNotesTab;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- construction
    void BuildHead();
    void BuildPages();
    void BuildOverview();
    void BuildSecurity();
    void BuildDetails();
    void BuildNotes();
    void BuildBranchBox(QWidget* page);
    void BuildNotesBox(QWidget* page);
    void BuildActions();
    QPushButton* AddActionButton(const QString& caption, const QString& hint, int button);
    QLabel* AddRemoteTile(const QString& caption, const QString& hint, int button);

    // ---- drawing
    void Redraw(bool fresh);
    void ShowFacts(const JsonValue* record);
    void ShowWarnings(const JsonValue* record);
    void AddWarnChip(const TWarnChip& chip);
    void ShowSecuritySummary(const JsonValue* record);
    void SetInfoText(const QString& text, bool keepPlace);
    QString IdsText(const JsonValue* record) const;
    void StoreChanged(int id);
    void PanelResized();
    void ZoomChanged();

    // ---- sizing
    void SizeFlows();
    // A title wider than the room beside its buttons takes a row of its own above them;
    // true when its place or height changed.
    bool FitTitle();
    void SizeSecurityText();
    int PageHeight(TDetailTab tab) const;
    void FitBody();
    void FitTabWidth(QPushButton* button);

    // ---- custom fields and the key
    void LoadFields();
    QString FieldValue(const QString& name) const;
    QString SplashtopUuid() const;
    QString ScreenConnectKey() const;
    void ForgetFieldsAndKey();
    void ForgetKey();
    int KeyHistoryCount();
    // The key box (KeyBox.cpp) and the remote-control buttons (RemoteButtons.cpp).
    bool UsesServer() const;
    QString KeyUnavailableReason() const;
    void FetchBitLockerKey(bool copyWhenDone);
    void ReportKeyAccess(const QString& action);
    void FitKeyButton(QPushButton* button);
    // The key field's prompt: in the field where it fits, else whole under it.
    bool KeyPromptFits() const;
    void FitKeyPrompt();

    void Status(const QString& text, bool isError);
    void FavoriteClick();
    void OpenWindowClick();

    // ---- filled in by later work on the panel
    void ShowWork(const JsonValue* record);
    void RefreshWork(const JsonValue* record);
    void RefreshRemoteButtons();
    void RemoteClick(int button);
    void RefreshKeyBox();
    void RevealClick();
    void CopyKeyClick();
    void KeyHistoryClick();
    void RefreshBranchPlacement();
    void SaveNotesClick();
    void SaveBranchTags();
    void PickClick();
    void FixClick();
    void UndoFixClick();
    void FixUseClick();
    void FixCancelClick();
    void SuggestionClick(int index);
    void PickListItemClick(int row);
    void BranchEditChanging();
    void ShowPickList(bool show);
    void ShowFixBox(bool show);

    TAppSettings* FSettings = nullptr;
    TStatusProc FStatus;
    IAlivePtr FAlive;
    int FListener = 0;
    bool FInWindow = false;
    int FId = 0;
    QString FSyncroId;
    QString FShownTags;
    QString FShownDesc;
    std::unique_ptr<JsonValue> FFields;
    int FFieldsFor = 0;
    QString FBitLockerKey;
    int FBitLockerFor = 0;
    bool FBitLockerLoading = false;
    bool FRevealed = false;
    QString FKeySig;

    bool FBuilt = false;
    detaillayout::TDockLayout* FRoot = nullptr;
    QWidget* FHead = nullptr;
    detaillayout::TDockLayout* FHeadLayout = nullptr;
    QWidget* FTitleAbove = nullptr;  // the title's own row, shown while it holds the title
    detaillayout::TDockLayout* FTitleAboveLayout = nullptr;
    QWidget* FTitleRow = nullptr;
    detaillayout::TDockLayout* FTitleRowLayout = nullptr;
    QLabel* FTitle = nullptr;
    QLabel* FSubLine = nullptr;
    QWidget* FWarnRow = nullptr;
    detaillayout::TFlowLayout* FWarnFlow = nullptr;
    QString FWarnSig;
    QStringList FWarnLines;
    QWidget* FTabRow = nullptr;
    detaillayout::TFlowLayout* FTabFlow = nullptr;
    std::array<QPushButton*, DetailTabCount> FTabs{};
    TDetailTab FTab = TDetailTab::dtOverview;
    bool FLow = false;
    QScrollArea* FScroll = nullptr;
    QWidget* FBody = nullptr;
    detaillayout::TDockLayout* FBodyLayout = nullptr;
    std::array<QWidget*, DetailTabCount> FPages{};
    std::array<detaillayout::TDockLayout*, DetailTabCount> FPageLayouts{};
    std::array<QWidget*, FactRowCount> FFactRows{};
    std::array<QLabel*, FactRowCount> FFactVals{};
    QLabel* FSyncroTitle = nullptr;
    QPlainTextEdit* FSyncroMemo = nullptr;
    QLabel* FSecText = nullptr;
    QWidget* FFieldsRow = nullptr;
    QPushButton* FFavButton = nullptr;
    QPushButton* FWindowButton = nullptr;
    QPushButton* FFieldsButton = nullptr;
    QPlainTextEdit* FInfo = nullptr;
    QString FInfoText;  // the text last put into FInfo
    QWidget* FActions = nullptr;
    detaillayout::TFlowLayout* FActionsFlow = nullptr;
    QPushButton* FBtnSyncro = nullptr;
    QPushButton* FBtnSyncroRemote = nullptr;
    QPushButton* FBtnCopyRustDeskId = nullptr;
    QPushButton* FBtnCopyRustDeskPassword = nullptr;
    QLabel* FBtnScreenConnect = nullptr;
    QLabel* FBtnScreenConnectOptions = nullptr;
    QLabel* FBtnSplashtop = nullptr;
    QLabel* FBtnRustDesk = nullptr;
    QWidget* FKeyBox = nullptr;
    QLineEdit* FKeyEdit = nullptr;
    QPushButton* FBtnReveal = nullptr;
    QPushButton* FBtnCopyKey = nullptr;
    QPushButton* FBtnKeyHistory = nullptr;
    QLabel* FKeyPrompt = nullptr;
    QString FKeyPromptText;  // the prompt of the empty key field
    QWidget* FNotesBox = nullptr;
    TWorkPart* FWork = nullptr;
    QLineEdit* FTagsEdit = nullptr;
    QPlainTextEdit* FDescMemo = nullptr;
    QWidget* FBranchBox = nullptr;
    detaillayout::TDockLayout* FBranchBoxLayout = nullptr;
    QPlainTextEdit* FBranchEdit = nullptr;
    QWidget* FBranchRow = nullptr;
    detaillayout::TDockLayout* FBranchRowLayout = nullptr;
    QPushButton* FBranchSaveButton = nullptr;
    QWidget* FSuggestRow = nullptr;
    detaillayout::TFlowLayout* FSuggestFlow = nullptr;
    std::array<QPushButton*, 4> FBranchSuggest{};
    QPushButton* FPickButton = nullptr;
    bool FSizingFlows = false;
    QLabel* FBranchPlaced = nullptr;
    QString FShownBranchTags;
    QListWidget* FBranchPickList = nullptr;
    QPushButton* FBranchFixButton = nullptr;
    QPushButton* FBranchUndoButton = nullptr;
    QWidget* FFixBox = nullptr;
    QLabel* FFixLabel = nullptr;
    QPushButton* FFixUse = nullptr;
    QPushButton* FFixCancel = nullptr;
    QList<int> FUndoBranches;
    std::unique_ptr<TNotesTab> FNotesTab;
};

}  // namespace pelidor
