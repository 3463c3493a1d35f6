#pragma once
// The checklist view: one checklist inside the Documents page, with a header (Back, the
// title, "...", History, Add step), an info line (ticks counted, the last completion and
// "Completed" once every step is ticked) and a body that is thrown away and built again
// whenever something changes: one card per step, or the history of completions. A run for
// a computer kept on the server is worked by the steps the run holds as well: a colleague's
// copy of a shared checklist may lack one, and "Completed" waits until every one is ticked.
//
// The view builds no menu, question or picker of its own: it hands captions, actions and
// prompts to its host through the events below, each of which may be unset (the action
// that needs it is then skipped). The technician's own ticks and the completions recorded
// here live in the documents profile; after changing it the view calls OnChanged, and the
// host saves. Completions wait in the profile until the server takes them (SendPending).
//
// Everything runs on the UI thread; server reads and sends, and the pictures, run on the
// checklist-run and picture services and come back only while the view lives. Rebuilds
// asked for by ticks, pictures, fonts and resizes are queued and coalesced. A rebuild makes
// the step cards down to the bottom of the room shown at once; those below follow a slice
// at a time in later turns of the event loop, so a long checklist opens without one long
// stop of the UI thread (a newer rebuild drops the slices of the body before).
//
// A step picture is fetched and decoded off the UI thread, scaled down to the screen's
// size (the largest the picture overlay can show it) and kept so; its card picture is
// scaled once for the card's size and kept too, so a rebuild only places it again.
//
// Sizes are units: positions in the body are converted with the window's zoom, fonts and
// fixed sizes are scaled by the zoom keeper; a settled zoom change builds the body again.

#include "core/Async.h"
#include "core/Profile.h"
#include "core/ProfileStores.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

namespace pelidor {

class TComputerPicker;

using TRefPicked = std::function<void(const TDocRef& ref)>;
using TCheckAction = std::function<void()>;
using TCheckMenuProc = std::function<void(const QStringList& captions, const QList<TCheckAction>& actions,
                                          const QPointF& at)>;
using TCheckAskProc = std::function<void(const QString& prompt, const QString& text,
                                         std::function<void(const QString&)> answer, bool emptyOk)>;
using TCheckAskLinesProc = std::function<void(const QString& prompt, const QString& text,
                                              std::function<void(const QString&)> answer, bool emptyOk, bool code)>;
using TCheckPickProc = std::function<void(bool folder, TRefPicked picked)>;
using TCheckSheetProc = std::function<void(const TDocRef& link, const QPointF& at,
                                           std::function<void(const QString& sheet, const QString& cell)> chosen)>;
using TCheckMakeRefProc = std::function<void(const QString& path, TRefPicked picked)>;
using TCheckFileDialog = std::function<QString(const QString& title, const QString& filter)>;

// Which checklist and step a menu action, question or picture was made for: it finds them
// again by these ids when it runs and does nothing when either is gone.
struct TStepKey {
    QString List;
    QString Step;
};

class TChecklistView : public QWidget {
public:
    TChecklistView(QWidget* owner, TDocProfile* profile);
    ~TChecklistView() override;

    // A store whose pictures folder differs from the old one's forgets the loaded pictures.
    void SetStore(IProfileStorePtr store);
    // The shown checklist's id while the view is visible, else empty.
    QString ShownId() const;
    void ShowChecklist(const QString& id);
    void Refresh();
    void SendPending();
    // Closes the picture, the picker or the history, in that order; false when none was open.
    bool StepBack();
    void PressBack();

    // ---- the thirteen events -------------------------------------------------------------
    TCheckMenuProc OnMenu;
    TCheckAskProc OnAsk;
    TCheckAskLinesProc OnAskLines;
    TCheckPickProc OnPick;
    TCheckSheetProc OnPickSheet;
    std::function<void(const TDocRef&)> OnOpenRef;
    std::function<QString(const TDocRef&)> OnRefName;
    std::function<void(const QString& text, bool isError)> OnStatus;
    std::function<void()> OnChanged;
    std::function<void()> OnBack;
    std::function<void(bool opening)> OnDialog;
    std::function<QString(const TDocRef&)> OnRefPath;
    TCheckMakeRefProc OnMakeRef;

    // ---- what the tests and the page look at ------------------------------------------------
    QWidget* Body() const;
    QLabel* TitleLabel() const { return FTitle; }
    QLabel* InfoLabel() const { return FInfo; }
    QPushButton* BackButton() const { return FBack; }
    QPushButton* MoreButton() const { return FMore; }
    QPushButton* HistoryButton() const { return FHistoryBtn; }
    QPushButton* AddStepButton() const { return FAddStep; }
    QPushButton* DoneButton() const { return FDone; }
    QWidget* RunsRow() const { return FRunsRow; }
    QWidget* PictureOverlay() const { return FZoom; }
    QWidget* PickerPanel() const { return FPick; }
    QTimer* PollTimer() const { return FPollTimer; }
    bool HistoryOn() const { return FHistory; }
    qint32 RebuildCount() const { return FRebuilds; }
    const QHash<QString, QImage>& Pictures() const { return FPictures; }
    const QHash<QString, QString>& Asked() const { return FAsked; }
    // The completions of the shown checklist, newest first.
    QList<TCheckRun> AllRuns() const;
    // The runs for computers of the shown checklist.
    QList<TCompRun> ShownCompRuns() const;
    // Clicks as a person makes them.
    void HistoryClick();
    void DoneClick();
    void MoreClick();
    void TickChanged(qint32 step, bool ticked);
    void PictureClick(qint32 tag);
    void ZoomClick();
    void LinkClick(qint32 tag);
    void WebClick(qint32 tag);
    // A card's small buttons: step x 10 + action (0 copy the note, 1 the script, 2 the script
    // and tick the step).
    void StepButtonClick(qint32 tag);

    // ---- editing (ChecklistEditing.cpp) ------------------------------------------------------
    // A right click at a point of the window (its own coordinates, as menus take them): true
    // when it lies on the visible view (taken, whether or not a menu opens).
    bool RightClickAt(const QPointF& at);
    void ShowStepMenu(qint32 step, const QPointF& at);
    void ShowTextMenu(qint32 step, bool script, const QPointF& at);
    // The deferred action of a step menu entry (kinds in ChecklistEditRules.h).
    TCheckAction StepAction(qint32 kind, qint32 step);
    void Rename();
    // Asks for a new step and puts it after index after (-1: at the top).
    void AddStep(qint32 after);
    void EditStepText(qint32 step);
    void EditStepNote(qint32 step);
    void EditStepScript(qint32 step);
    void AskLines(const QString& prompt, const QString& text, std::function<void(const QString&)> answer, bool code);
    void DeleteStep(qint32 step);
    void MoveStep(qint32 from, qint32 to);
    // Copies the note or the script (line breaks as CR LF); with tick, ticks the step first.
    void CopyStepText(qint32 step, bool script, bool tick);
    void SetTick(qint32 step, bool ticked);
    void ClearTicks();
    // The index of the step with that id (case ignored), -1 when none.
    static qint32 StepIndexOf(const TChecklist& checklist, const QString& id);

    // ---- links, websites and pictures (ChecklistLinks.cpp) ------------------------------------
    void ShowLinkMenu(qint32 step, qint32 link, const QPointF& at);
    void ShowWebMenu(qint32 step, qint32 web, const QPointF& at);
    void ShowPictureMenu(qint32 step, qint32 picture, const QPointF& at);
    // The open-file dialog for pictures; Qt's own unless a test replaces it.
    TCheckFileDialog FileDialog;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The header's buttons grew (the look's icons and fonts): the header fits itself again.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The poll of the shown run stops while the view is hidden (with its page or on its own)
    // and, once it is shown again, reads at once and goes on.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // ---- frame (ChecklistView.cpp) ---------------------------------------------------------
    void BuildHeader();
    // The room the title keeps beside the header's buttons, in units; less puts it above them.
    static constexpr double kTitleRoom = 120;
    void FitHeader();
    QPushButton* MakeHeadButton(QWidget* parent, const QString& caption, const QString& hint);
    qint32 ShownIndex() const;
    const TChecklist* Shown() const;
    // The steps the cards, the counts and "Completed" go by: with the server and a run
    // shown, the shown checklist with the run's own steps it lacks (RunChecklist), kept in
    // keep; else the shown checklist. Null when the checklist is missing.
    const TChecklist* StepsShown(TChecklist& keep) const;
    bool IsReadOnly() const;
    void StoreChecklist(const TChecklist& checklist);
    void NotifyChanged();
    void ShowStatus(const QString& text, bool isError);
    bool IsOwnTicked(const QString& stepId) const;
    bool IsStepTicked(const QString& stepId) const;
    const TCompRun* CurrentRun(TCompRun& keep) const;
    void Rebuild();
    void QueueRebuild();
    void UpdateInfo();
    void BackClick();
    void PollTimerFired();
    // A run is shown, with the server, outside the history, and the view can be seen.
    bool PollWanted() const;
    double BodyScale() const;
    int Px(double units) const;

    // ---- step cards (ChecklistSteps.cpp) ------------------------------------------------------
    void BuildSteps(const TChecklist& checklist, double width);
    // The cards of a body still to be built: those below the room shown come a slice at a
    // time once the body is shown, each slice a piece of its own on the UI thread.
    struct TPendingCards {
        qint32 Body = -1;  // FRebuilds of the body they belong to; -1: none
        TChecklist Checklist;
        TCompRun Run;
        bool RunMode = false;
        double Width = 0;
        qint32 Next = 0;
        double Top = 0;  // in units, where the next card goes
    };
    // Builds cards from the next one on until one passes bottom (units) and at least
    // kSliceCards are built, sizes the body to them and, while cards remain, asks for the
    // next slice.
    void BuildCardSlice(double bottom);
    static constexpr qint32 kSliceCards = 8;
    double BuildCard(const TChecklist& checklist, qint32 i, double width, double top, bool runMode,
                     const TCompRun* run);
    void RecordCompletion();
    void AskPicture(const QString& name);
    // The picture scaled to fit the card's room, made once per picture and room.
    const QPixmap& CardPicture(const QString& name, const QImage& picture, QSize room);
    void OpenWeb(qint32 step, qint32 web);

    // ---- editing (ChecklistEditing.cpp) --------------------------------------------------------
    TStepKey KeyOf(qint32 step) const;
    // A copy of the checklist and the step's index now; false when either is gone.
    bool FindStep(const TStepKey& key, TChecklist& checklist, qint32& index) const;
    QWidget* FindTaggedPart(QWidget* container, const QPoint& at) const;
    QPointF BelowOf(QWidget* widget) const;
    void RunStepKind(qint32 kind, const TStepKey& key);
    void SetStepText(const TStepKey& key, const QString& answer, int field);

    // ---- links, websites and pictures (ChecklistLinks.cpp) ----------------------------------------
    void AddStepLink(const TStepKey& key, const TDocRef& link);
    void AddStepWebsite(const TStepKey& key, const TWebLink& web);
    void LinkFromText(const TStepKey& key, const QString& text);
    void PasteLink(const TStepKey& key);
    void AddLink(const TStepKey& key, bool folder);
    void CopyLinkPath(const TStepKey& key, const TDocRef& link, qint32 kind);
    void CopyLinkForPaste(const TDocRef& link);
    void SetLinkSheet(const TStepKey& key, const TDocRef& link, const QString& sheet, const QString& cell);
    void RemoveLink(const TStepKey& key, const TDocRef& link);
    void AddWebsite(const TStepKey& key);
    void AskWebsite(const TStepKey& key, const std::optional<TWebLink>& old);
    void RemoveWebsite(const TStepKey& key, const TWebLink& web);
    void RemovePicture(const TStepKey& key, const QString& name);
    void PastePicture(const TStepKey& key);
    void AddPictureFile(const TStepKey& key);
    void PictureAnswer(const TStepKey& key, bool screenshot, const QString& name, const QString& message);
    void AddPictureToStep(const TStepKey& key, const QString& name);

    // ---- history (ChecklistHistory.cpp) -----------------------------------------------------
    void LoadRuns();
    void BuildHistory(double width);


    IAlivePtr FAlive;
    TDocProfile* FProfile;
    IProfileStorePtr FStore;
    QString FId;
    bool FHistory = false;
    QList<TCheckRun> FServerRuns;
    QString FRunsFor;
    bool FRunsLoading = false;
    QString FRunsError;
    bool FSending = false;
    QHash<QString, QImage> FPictures;
    // The card-sized picture of each loaded picture and the size it was made for.
    struct TCardPicture {
        QSize Room;
        QPixmap Picture;
    };
    QHash<QString, TCardPicture> FCardPictures;
    QHash<QString, QString> FAsked;
    int FLastWidth = 0;
    bool FRebuildQueued = false;
    QWidget* FHead = nullptr;
    QPushButton* FBack = nullptr;
    QLabel* FTitle = nullptr;
    QWidget* FHeadGap = nullptr;
    QWidget* FTitleRow = nullptr;
    QPushButton* FMore = nullptr;
    QPushButton* FHistoryBtn = nullptr;
    QPushButton* FAddStep = nullptr;
    QWidget* FInfoRow = nullptr;
    QLabel* FInfo = nullptr;
    QPushButton* FDone = nullptr;
    QScrollArea* FScroll = nullptr;
    QWidget* FContent = nullptr;
    QWidget* FZoom = nullptr;
    QLabel* FZoomImg = nullptr;
    QString FRunId;
    QList<TCompRun> FCompRuns;
    QString FCompFor;
    bool FCompLoading = false;
    quint64 FCompChanges = 0;  // runs completed, started or taken away here (server)
    QString FCompError;
    QWidget* FRunsRow = nullptr;
    QTimer* FPollTimer = nullptr;
    QWidget* FPick = nullptr;
    qint32 FRebuilds = 0;
    qint32 FQueuedAfter = 0;  // FRebuilds when a queued rebuild was last asked for
    TPendingCards FPending;
    QTimer* FSliceTimer = nullptr;

    // ---- runs for computers (ChecklistRuns.cpp) and the computer picker ----------------------
public:
    void ShowChecklistRun(const QString& checklistId, const QString& runId);
    void SelectRun(const QString& id);
    QString ShownRunId() const { return FRunId; }
    void LoadCompRuns(bool quiet);
    void SetRunTick(qint32 step, bool ticked);
    void SetRunResult(qint32 step, const QString& text, bool append);
    void EditResult(qint32 step);
    void PasteResult(qint32 step);
    void CopyResult(qint32 step);
    void ShowResultMenu(qint32 step, const QPointF& at);
    void CompleteRun();
    void CancelRun();
    void CopyRunReport();
    void ShowPicker();
    void StartRuns(const QStringList& keys, const QStringList& names);
    TComputerPicker* Picker() const { return FPicker; }

private:
    void StoreCompRun(const TCompRun& run);
    void RemoveCompRun(const QString& id);
    QString CompSignature() const;
    void BuildRunsRow();
    void BuildRunReport(double width);
    int BuildResultRows(QWidget* card, const TCompRun& run, qint32 step, int width, int y);
    void RunStepButton(qint32 tag);
    // Changes one step of the shown open run (made on demand), keeps the run, shows it at once
    // or queued, and sends the body the change returns.
    void ChangeRunStep(qint32 step, const std::function<QString(TRunStep&, const TCheckStep&)>& change,
                       const QString& failed, bool atOnce);
    void AddRunMenuEntries(QStringList& captions, QList<TCheckAction>& actions, const TCompRun* run);
    void AddPickerMenuEntries(QStringList& captions, QList<TCheckAction>& actions);
    void BuildPicker();
    QString FCompSig;
    QScrollArea* FRunsBox = nullptr;  // in FRunsRow: the run buttons, scrolled sideways when too many
    TComputerPicker* FPicker = nullptr;
};

}  // namespace pelidor
