// The frame of the checklist view: header, info line, body, picture overlay; the modes and
// how they switch; the rebuild and the info line.

#include "checklists/ChecklistView.h"

#include "checklists/ChecklistRules.h"
#include "checklists/ChecklistRunRules.h"
#include "checklists/ChecklistWidgets.h"
#include "checklists/server/ChecklistPictures.h"
#include "core/LookServices.h"
#include "core/ServerState.h"
#include "look/IconGlyphs.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/TextFit.h"
#include "look/Zoom.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace pelidor {

using namespace checklist;

namespace {

bool ServerActive()
{
    // Read afresh at each call, so a server link that comes or goes changes the view's answers at
    // once; nothing here caches it.
    return GetServerLink().Active;
}

}  // namespace

// The profile is borrowed as a bare pointer and used without a null check, so it has to be there
// whenever the view is asked to show something. The timers are set up here but not started:
// Rebuild and showEvent start the poll.
TChecklistView::TChecklistView(QWidget* owner, TDocProfile* profile)
    : QWidget(owner), FAlive(NewAlive()), FProfile(profile)
{
    setObjectName(QStringLiteral("ChecklistView"));
    // Room for the header, a step and the computer picker's controls with a few rows: a
    // page too low for it scrolls.
    setMinimumHeight(360);
    BuildHeader();
    FPollTimer = new QTimer(this);
    FPollTimer->setInterval(20000);
    connect(FPollTimer, &QTimer::timeout, this, [this] { PollTimerFired(); });
    FSliceTimer = new QTimer(this);
    // Single shot with interval 0: it fires once, on a coming turn of the event loop, so input and
    // painting get their turn between two slices.
    FSliceTimer->setSingleShot(true);
    FSliceTimer->setInterval(0);
    connect(FSliceTimer, &QTimer::timeout, this, [this] {
        // A slice is built only for the body it was planned for; a rebuild in between has raised
        // FRebuilds. Each slice reaches one viewport further down, the pixels turned into units:
        // with Top 900 and a viewport of 600 pixels at scale 1.5, it builds to 900 + 400 = 1300.
        if (FPending.Body == FRebuilds)
            BuildCardSlice(FPending.Top + FScroll->viewport()->height() / BodyScale());
    });
    connect(&UiFontsBroadcaster(), &TUiFontsBroadcaster::UiFontsChangedMessage, this, [this] {
        if (isVisible())
            QueueRebuild();
    });
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, [this](bool settled) {
        if (settled && isVisible())
            QueueRebuild();
    });
}

TChecklistView::~TChecklistView()
{
    // Code that still holds the token, such as a rebuild in the event queue, finds it dead and
    // leaves the view alone.
    FAlive->Kill();
}

QPushButton* TChecklistView::MakeHeadButton(QWidget* parent, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    // A fixed width is also the minimum width, and FitHeader adds up these minimums to decide
    // whether the header fits one row.
    button->setFixedWidth(int(MeasureTextWidth(caption, 24, 44, false)));
    return button;
}

// Builds the whole frame, not just the header, once and from the constructor. The rows go into one
// column from top to bottom; the picture overlay is a child outside that column, so resizeEvent
// has to give it its place.
void TChecklistView::BuildHeader()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    FHead = new QWidget(this);
    FHead->setFixedHeight(34);
    auto* head = new QHBoxLayout(FHead);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(0);
    FBack = MakeHeadButton(FHead, QStringLiteral("Back"), QStringLiteral("Back to the collection"));
    FAddStep = MakeHeadButton(FHead, QStringLiteral("Add step"), QStringLiteral("Add a step at the end of the checklist"));
    FHistoryBtn = MakeHeadButton(FHead, QStringLiteral("History"),
                                 QStringLiteral("Every time the checklist was completed: when and by whom"));
    FMore = MakeHeadButton(FHead, QStringLiteral("..."), QStringLiteral("More: rename the checklist, clear my ticks"));
    FMore->setFixedWidth(36);
    auto* title = new TCheckLabel(FHead, QString(), 16, ThemeTextColor(), true);
    title->SetHint(QStringLiteral(
        "The checklist. Tick each step as you do it; Completed appears when all are ticked."));
    // Kept as a QLabel but made as a TCheckLabel: Rebuild casts it back without a check, so the
    // type made here must stay. The same holds for FInfo and UpdateInfo.
    FTitle = title;
    // In a column too narrow for the title beside the buttons, "Back" and the title take a
    // row of their own above the others (FitHeader) and the gap keeps those at the right.
    FHeadGap = new QWidget(FHead);
    FHeadGap->hide();
    head->addWidget(FBack);
    head->addSpacing(8);
    head->addWidget(FTitle, 1);
    head->addWidget(FHeadGap, 1);
    // From the right edge leftwards: Add step, History, "...".
    head->addSpacing(8);
    head->addWidget(FMore);
    head->addSpacing(8);
    head->addWidget(FHistoryBtn);
    head->addSpacing(8);
    head->addWidget(FAddStep);
    FHead->installEventFilter(this);
    FTitleRow = new QWidget(this);
    FTitleRow->setFixedHeight(34);
    auto* titleRow = new QHBoxLayout(FTitleRow);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    // Whether this row is hidden is also the record of the layout in use: hidden means one row,
    // shown means compact. FitHeader reads it as its flag, so nothing else should show or hide it.
    FTitleRow->hide();
    column->addWidget(FTitleRow);
    column->addWidget(FHead);
    column->addSpacing(4);
    connect(FBack, &QPushButton::clicked, this, [this] { BackClick(); });
    connect(FHistoryBtn, &QPushButton::clicked, this, [this] { HistoryClick(); });
    connect(FMore, &QPushButton::clicked, this, [this] { MoreClick(); });
    connect(FAddStep, &QPushButton::clicked, this, [this] {
        // The index is that of the last step in the profile's own checklist: 3 steps give 2, and
        // an empty checklist gives -1, which puts the new step at the top.
        const TChecklist* checklist = Shown();
        if (checklist)
            AddStep(qint32(checklist->Steps.size()) - 1);
    });

    // The info line wraps rather than cutting a run's facts or a server error; the row grows.
    FInfoRow = new QWidget(this);
    FInfoRow->setMinimumHeight(32);
    auto* info = new QHBoxLayout(FInfoRow);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(8);
    auto* infoLabel = new TCheckLabel(FInfoRow, QString(), 12, ThemeMutedTextColor(), false);
    infoLabel->SetHint(QStringLiteral("How many steps you ticked, and when the checklist was last completed"));
    infoLabel->SetWrap(true);
    FitWrappedHeight(infoLabel, 0);
    FInfo = infoLabel;
    FDone = new QPushButton(QStringLiteral("Completed"), FInfoRow);
    FDone->setFixedWidth(int(MeasureTextWidth(QStringLiteral("Completed"), 36, 100, true)));
    FDone->setToolTip(QStringLiteral("Every step is ticked: record that the checklist was completed now, by you. The "
                                     "ticks are then cleared for the next time."));
    FDone->setFocusPolicy(Qt::NoFocus);
    FDone->hide();
    connect(FDone, &QPushButton::clicked, this, [this] { DoneClick(); });
    info->addWidget(FInfo, 1, Qt::AlignVCenter);
    info->addWidget(FDone, 0, Qt::AlignVCenter);
    column->addWidget(FInfoRow);
    column->addSpacing(6);

    FRunsRow = new QWidget(this);
    FRunsRow->setFixedHeight(36);
    FRunsRow->setToolTip(QStringLiteral("Runs of this checklist for computers: click one to work on it"));
    FRunsRow->hide();
    column->addWidget(FRunsRow);

    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("ChecklistBody"));
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size its builders give it; the scroll area does not stretch it to the
    // viewport.
    FScroll->setWidgetResizable(false);
    FContent = new QWidget;
    FScroll->setWidget(FContent);
    column->addWidget(FScroll, 1);

    // Made after the rows, so it is stacked above them and covers them when shown.
    FZoom = new TCardBox(this, 0, ThemePanelColor(), ThemeLineColor());
    static_cast<TCardBox*>(FZoom)->OnClick([this] { ZoomClick(); });
    FZoom->setCursor(Qt::ArrowCursor);
    FZoom->setToolTip(QStringLiteral("Click to close the picture"));
    auto* zoomColumn = new QVBoxLayout(FZoom);
    zoomColumn->setContentsMargins(12, 12, 12, 12);
    auto* image = new TCheckLabel(FZoom, QString(), 12, ThemeTextColor(), false);
    // A fixed height sets minimum and maximum alike; putting the minimum back to 0 on the next
    // line leaves the label free to take any height.
    image->setFixedHeight(QWIDGETSIZE_MAX);
    image->setMinimumHeight(0);
    // With its size hint ignored, a large picture cannot push the overlay's layout beyond the
    // view.
    image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    image->setAlignment(Qt::AlignCenter);
    image->OnClick([this] { ZoomClick(); });
    image->setCursor(Qt::ArrowCursor);
    image->setToolTip(QStringLiteral("Click to close the picture"));
    FZoomImg = image;
    zoomColumn->addWidget(FZoomImg);
    FZoom->hide();

    // ShowChecklist, StepBack and resizeEvent use FPick without a null check, so the picker has to
    // exist before the constructor ends.
    BuildPicker();
}

// ---- public operations --------------------------------------------------------------------------

void TChecklistView::SetStore(IProfileStorePtr store)
{
    // The folders are compared before the move, which empties the argument. Two stores with the
    // same folder keep the decoded pictures, and the first store set clears nothing.
    if (FStore && ChecklistPicturesDir(FStore.get()) != ChecklistPicturesDir(store.get())) {
        FAsked.clear();
        FPictures.clear();
        FCardPictures.clear();
    }
    FStore = std::move(store);
}

QString TChecklistView::ShownId() const
{
    // This asks for the view's own hidden flag: when just the page around it is out of sight, the
    // id is still returned.
    return isHidden() ? QString() : FId;
}

void TChecklistView::ShowChecklist(const QString& id)
{
    // Showing the same checklist again, whatever the case of its id, keeps the history mode, the
    // chosen run and the lists already read. For another one, the lists go together with the ids
    // that say whose they are (FRunsFor, FCompFor).
    if (id.compare(FId, Qt::CaseInsensitive) != 0) {
        FHistory = false;
        FServerRuns.clear();
        FRunsFor.clear();
        FRunsError.clear();
        FRunId.clear();
        FCompRuns.clear();
        FCompFor.clear();
        FCompError.clear();
        FPick->hide();
    }
    FId = id;
    FZoom->hide();
    show();
    // The host lays the view out once it is shown: its width is settled before the cards
    // are built for it, and the rebuild the resize asks for is then already done.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // What is already held is drawn first, so the view does not wait for the server; the reads and
    // the send follow.
    Rebuild();
    LoadRuns();
    LoadCompRuns(false);
    SendPending();
}

void TChecklistView::Refresh()
{
    if (!isHidden())
        Rebuild();
}

// Undoes one layer per call. The picture and the picker lie over the body, so hiding them is
// enough, while leaving the history needs another body. Unlike BackClick it neither leaves a
// finished run's report nor calls OnBack: false leaves that to the caller.
bool TChecklistView::StepBack()
{
    if (isHidden())
        return false;
    if (!FZoom->isHidden()) {
        FZoom->hide();
        return true;
    }
    if (!FPick->isHidden()) {
        FPick->hide();
        return true;
    }
    if (FHistory) {
        FHistory = false;
        Rebuild();
        return true;
    }
    return false;
}

void TChecklistView::PressBack()
{
    if (!isHidden())
        BackClick();
}

QWidget* TChecklistView::Body() const
{
    return FContent;
}

// ---- shared operations --------------------------------------------------------------------------

qint32 TChecklistView::ShownIndex() const
{
    // Looked up by id at each call, since an index kept from earlier could point at another
    // checklist once the profile's list has changed.
    return FId.isEmpty() ? -1 : FProfile->ChecklistIndex(FId);
}

const TChecklist* TChecklistView::Shown() const
{
    const qint32 index = ShownIndex();
    // Points into the profile's list: use it before anything changes that list, or take a copy as
    // Rebuild does.
    return index < 0 ? nullptr : &FProfile->Checklists[index];
}

// The result points either into the profile or at keep, so keep must live as long as the result is
// used.
const TChecklist* TChecklistView::StepsShown(TChecklist& keep) const
{
    const TChecklist* checklist = Shown();
    TCompRun run;
    if (!checklist || !ServerActive() || !CurrentRun(run))
        return checklist;
    keep = RunChecklist(*checklist, run);
    return &keep;
}

bool TChecklistView::IsReadOnly() const
{
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // argument. ShownCompRuns below has the same need.
    return checklist::IsReadOnly(Shown());
}

void TChecklistView::StoreChecklist(const TChecklist& checklist)
{
    // By its own id: an answer that arrives late goes to the checklist that asked.
    const qint32 index = FProfile->ChecklistIndex(checklist.Id);
    if (index < 0)
        return;
    // The time stamp goes on a copy; the caller's object stays as it was. The whole entry is then
    // replaced, so the caller must pass a complete checklist, not just the changed part.
    TChecklist changed = checklist;
    changed.Changed = DaysFromDateTime(CurrentClock()->Now());
    FProfile->Checklists[index] = changed;
    NotifyChanged();
    // An answer for a checklist no longer shown is stored and reported, but the body on screen is
    // left as it is.
    if (index == ShownIndex())
        Rebuild();
}

void TChecklistView::NotifyChanged()
{
    if (OnChanged)
        OnChanged();
}

void TChecklistView::ShowStatus(const QString& text, bool isError)
{
    if (OnStatus)
        OnStatus(text, isError);
}

bool TChecklistView::IsOwnTicked(const QString& stepId) const
{
    return FProfile->TicksOf(FId).contains(stepId, Qt::CaseInsensitive);
}

bool TChecklistView::IsStepTicked(const QString& stepId) const
{
    // With a run chosen, its ticks alone count. While that run cannot be found, each step reads as
    // unticked rather than falling back to the technician's own ticks, which belong to work
    // outside the run.
    if (FRunId.isEmpty())
        return IsOwnTicked(stepId);
    TCompRun run;
    if (!CurrentRun(run))
        return false;
    const qint32 index = run.StepIndex(stepId);
    // A step the run holds no record of counts as not ticked.
    return index >= 0 && run.Steps[index].Ticked;
}

QList<TCompRun> TChecklistView::ShownCompRuns() const
{
    return checklist::ShownCompRuns(ServerActive(), FCompRuns, FCompFor, FProfile->CompRuns, FId);
}

const TCompRun* TChecklistView::CurrentRun(TCompRun& keep) const
{
    if (FRunId.isEmpty())
        return nullptr;
    const QList<TCompRun> runs = ShownCompRuns();
    const qint32 index = FindCompRun(runs, FRunId);
    if (index < 0)
        return nullptr;
    // The list is a local one, so the run is copied out before it goes. When null is returned,
    // keep is left untouched.
    keep = runs[index];
    return &keep;
}

QList<TCheckRun> TChecklistView::AllRuns() const
{
    return AllCompletions({FServerRuns, FRunsFor, FProfile->Runs, ShownCompRuns()}, FId);
}

// ---- rebuild ------------------------------------------------------------------------------------

double TChecklistView::BodyScale() const
{
    // Other methods divide by this, so a scale of zero or less becomes 1.
    const double scale = ZoomScaleOf(window());
    return scale > 0 ? scale : 1;
}

int TChecklistView::Px(double units) const
{
    // Rounds to the nearest pixel: 34 units at scale 1.25 are 42.5 and give 43.
    return int(std::lround(units * BodyScale()));
}

void TChecklistView::Rebuild()
{
    // The count serves as the body's number: the slice timer and QueueRebuild compare it to learn
    // whether a newer body has been built meanwhile.
    ++FRebuilds;
    FPending = TPendingCards();  // the slices still to come of the body before
    FSliceTimer->stop();
    FLastWidth = width();
    // The body is made anew: the old one goes with everything in it.
    QWidget* old = FScroll->takeWidget();
    // Deleted later, not at once, because the rebuild may have been started by a widget inside
    // this very body, whose handler is still running.
    if (old)
        old->deleteLater();
    FContent = new QWidget;
    FContent->setObjectName(QStringLiteral("ChecklistBodyContent"));
    const TChecklist* checklist = Shown();
    // The checklist is gone from the profile: the title says so, Back stays usable, and an empty
    // body of one pixel takes the place of the cards.
    if (!checklist) {
        static_cast<TCheckLabel*>(FTitle)->SetFullText(kGoneTitle);
        FAddStep->hide();
        FMore->hide();
        FHistoryBtn->hide();
        FRunsRow->hide();
        FPollTimer->stop();
        FContent->resize(1, 1);
        FScroll->setWidget(FContent);
        UpdateInfo();
        FitHeader();
        return;
    }
    TCompRun keep;
    // A run that is no longer in the lists is let go, and the view falls back to the plain steps.
    // While the lists are still being read the id is kept, so that the answer can bring the run
    // up.
    if (!FRunId.isEmpty() && !CurrentRun(keep) && !FCompLoading)
        FRunId.clear();
    static_cast<TCheckLabel*>(FTitle)->SetFullText(TitleText(*checklist));
    FAddStep->setVisible(!FHistory && !checklist::IsReadOnly(checklist));
    FMore->setVisible(!FHistory);
    FHistoryBtn->setVisible(true);
    FHistoryBtn->setText(FHistory ? QStringLiteral("Steps") : QStringLiteral("History"));
    FHistoryBtn->setToolTip(FHistory ? QStringLiteral("Back to the steps")
                                     : QStringLiteral("Every time the checklist was completed: when and by whom"));
    // In units, at the zoom shown now, with room for the icon the look may have put beside
    // the caption.
    const int historyWidth =
        int(MeasureTextWidth(FHistoryBtn->text(), 24, 44, false)) + (ButtonIconLabel(FHistoryBtn) ? 22 : 0);
    // The caption changes between "Steps" and "History", so the width fixed when the button was
    // made no longer fits. Minimum and maximum get the same width, and the heights stay.
    SetSizeUnits(FHistoryBtn, historyWidth, MinimumSizeUnits(FHistoryBtn).height(), historyWidth,
                 MaximumSizeUnits(FHistoryBtn).height());

    const double scale = BodyScale();
    // Pixels to units, less 24: a viewport of 924 pixels at scale 1.5 gives 616 - 24 = 592. A
    // result under 200 is replaced by one from the view's own width, with 200 as the floor: a view
    // 180 units wide gives 156, so 200 is used.
    double width = FScroll->viewport()->width() / scale - 24;
    if (width < 200)
        width = std::max(this->width() / scale - 24, 200.0);
    BuildRunsRow();
    TChecklist steps;
    const TChecklist copy = *StepsShown(steps);  // the body's builders may change the profile
    const TCompRun* run = CurrentRun(keep);
    // The history goes before a finished run's report, and the report before the cards; a finished
    // run takes no new steps, so "Add step" goes away with it.
    if (FHistory) {
        BuildHistory(width);
    } else if (run && run->Done) {
        FAddStep->hide();
        BuildRunReport(width);
    } else {
        BuildSteps(copy, width);
    }
    FScroll->setWidget(FContent);
    // Has to come after setWidget, which turns the background filling on. The show below is needed
    // too: a widget given to a scroll area already on screen stays hidden until shown.
    FContent->setAutoFillBackground(false);  // the body shows the scroll box's own colour
    FContent->show();
    // Starting a running timer begins its interval anew, so each rebuild puts the next poll a full
    // 20 seconds off.
    if (PollWanted())
        FPollTimer->start();
    else
        FPollTimer->stop();
    UpdateInfo();
    FitHeader();
}

void TChecklistView::QueueRebuild()
{
    // A rebuild that runs at once after this one was asked for does its work.
    FQueuedAfter = FRebuilds;
    if (FRebuildQueued)
        return;
    FRebuildQueued = true;
    std::weak_ptr<IAlive> alive = FAlive;
    QMetaObject::invokeMethod(
        this,
        [this, alive] {
            const IAlivePtr token = alive.lock();
            if (!token || !token->IsAlive())
                return;
            // Cleared before the rebuild, so a request made while it runs queues a new one instead
            // of being lost.
            FRebuildQueued = false;
            if (FRebuilds == FQueuedAfter)
                Rebuild();
        },
        Qt::QueuedConnection);
}

void TChecklistView::UpdateInfo()
{
    TChecklist steps;
    const TChecklist* checklist = StepsShown(steps);
    TInfoFacts facts;
    facts.Checklist = checklist;
    TCompRun keep;
    facts.Run = CurrentRun(keep);
    facts.History = FHistory;
    facts.RunsLoading = FRunsLoading;
    facts.CompError = FCompError;
    if (checklist) {
        // Counts over StepsShown, so steps that just the run holds are included and the count
        // agrees with the test in DoneClick.
        for (const TCheckStep& step : checklist->Steps)
            if (IsStepTicked(step.Id))
                ++facts.Ticked;
        if (!facts.Run)
            facts.LastCompleted = LastCompletedText(AllRuns());
    }
    const TInfoLine line = InfoLine(facts);
    auto* info = static_cast<TCheckLabel*>(FInfo);
    info->SetFullText(line.Text);
    // The label wraps, so its height has to be fitted again after each change of text.
    FitWrappedHeight(info, 0);
    info->setToolTip(line.Hint);
    FDone->setVisible(line.ShowDone);
    // An empty hint leaves the button's tooltip from before in place.
    if (!line.DoneHint.isEmpty())
        FDone->setToolTip(line.DoneHint);
}

// ---- mode switches ------------------------------------------------------------------------------

void TChecklistView::HistoryClick()
{
    FHistory = !FHistory;
    if (FHistory) {
        FRunsFor.clear();
        LoadRuns();
    }
    Rebuild();
}

// Goes up one level per click. From a finished run's report the first click opens the history, the
// second the steps, and the third leaves through OnBack. The run id is dropped on the first, or
// leaving the history would lead back to the report in a circle.
void TChecklistView::BackClick()
{
    if (FHistory) {
        FHistory = false;
        Rebuild();
        return;
    }
    TCompRun keep;
    const TCompRun* run = CurrentRun(keep);
    if (run && run->Done) {
        FRunId.clear();
        FHistory = true;
        Rebuild();
        return;
    }
    if (OnBack)
        OnBack();
}

void TChecklistView::DoneClick()
{
    if (FRunId.isEmpty()) {
        RecordCompletion();
        return;
    }
    // "Completed" means every step of the run is ticked: one the server holds counts too.
    TChecklist steps;
    const TChecklist* checklist = StepsShown(steps);
    TCompRun run;
    // The test for an empty list matters: with no steps, 0 ticked of 0 would otherwise count as
    // complete. When a step is still open, the info line is brought up to date instead.
    if (checklist && CurrentRun(run) && !checklist->Steps.isEmpty() &&
        TickedStepsOf(*checklist, run) == checklist->Steps.size())
        CompleteRun();
    else
        UpdateInfo();
}

bool TChecklistView::PollWanted() const
{
    return ServerActive() && !FRunId.isEmpty() && !FHistory && Shown() && isVisible();
}

void TChecklistView::PollTimerFired()
{
    // With the picker open the timer is stopped, not just skipped; it runs again after the next
    // Rebuild or show that finds a poll wanted.
    if (PollWanted() && FPick->isHidden())
        LoadCompRuns(true);
    else
        FPollTimer->stop();
}

void TChecklistView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A running timer means polling is already under way, so no extra read is made.
    if (FPollTimer->isActive() || !PollWanted() || !FPick->isHidden())
        return;
    FPollTimer->start();
    LoadCompRuns(true);
}

void TChecklistView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    FPollTimer->stop();
}

void TChecklistView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlays lie in no layout, so they are stretched over the whole view by hand at each
    // resize.
    FZoom->setGeometry(rect());
    FitHeader();
    FPick->setGeometry(rect());
    // Measured from the width of the last build, so small steps add up: built at 600, a resize to
    // 603 keeps the body and a further one to 606 queues a rebuild. A change of height alone
    // queues none.
    if (!isHidden() && std::abs(width() - FLastWidth) > 4)
        QueueRebuild();
}

void TChecklistView::FitHeader()
{
    auto* head = static_cast<QHBoxLayout*>(FHead->layout());
    auto* titleRow = static_cast<QHBoxLayout*>(FTitleRow->layout());
    // Sums the title's room, the visible buttons and the gaps. At scale 1, with buttons of 70, 36,
    // 80 and 90, that is 120 + 276 + 4 x 8 = 428, so a view 420 wide turns compact.
    int need = Px(kTitleRoom);
    for (int i = 0; i < head->count(); ++i) {
        QLayoutItem* item = head->itemAt(i);
        if (QWidget* widget = item->widget()) {
            // The title and the gap stretch, so their widths are not counted; the title has its
            // room in kTitleRoom already.
            if (widget != FTitle && widget != FHeadGap && !widget->isHidden())
                need += widget->minimumWidth();
        } else if (item->spacerItem()) {
            need += item->spacerItem()->sizeHint().width();
        }
    }
    // Compact, the title row holds "Back" and the title, and the buttons row the others.
    if (!FTitleRow->isHidden())
        need += FBack->minimumWidth() + Px(8);
    const bool compact = width() < need;
    // Stops when the layout is already the right one. Moving widgets makes the header ask for a
    // layout again, which comes back here through eventFilter, so without this the two would keep
    // calling each other.
    if (compact == !FTitleRow->isHidden())
        return;
    if (compact) {
        head->removeWidget(FBack);
        head->removeWidget(FTitle);
        titleRow->addWidget(FBack);
        titleRow->addSpacing(8);
        titleRow->addWidget(FTitle, 1);
        FHeadGap->show();
        FTitleRow->show();
    } else {
        // (The items are the layout's: taking one hands it over, its widget stays.)
        while (QLayoutItem* item = titleRow->takeAt(0))
            delete item;
        head->insertWidget(0, FBack);
        // Inserted just before the gap, which restores the order Back, spacing, title, gap; the
        // spacing after "Back" never left the header row.
        head->insertWidget(head->indexOf(FHeadGap), FTitle, 1);
        FHeadGap->hide();
        FTitleRow->hide();
    }
}

bool TChecklistView::eventFilter(QObject* watched, QEvent* event)
{
    // Looks on without taking the event: it still goes to the header, whose layout needs it.
    if (watched == FHead && event->type() == QEvent::LayoutRequest)
        FitHeader();
    return QWidget::eventFilter(watched, event);
}

}  // namespace pelidor
