// Runs of a checklist for computers in the checklist view: where they live (the server's
// list read for the shown checklist, or the documents profile without a server link), the
// read and the 20-second poll, the runs row, ticks and results of the shown run, completing
// and taking it away, the report of a completed run, and the computer picker's start.

#include "checklists/ChecklistPicker.h"
#include "checklists/ChecklistRules.h"
#include "checklists/ChecklistRunRules.h"
#include "checklists/ChecklistView.h"
#include "checklists/ChecklistWidgets.h"
#include "checklists/server/ChecklistRuns.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "core/ServerState.h"
#include "core/SharedItems.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace pelidor {

using namespace checklist;

namespace {

// Asked afresh by each method that stores, reads or removes runs. When true, the runs live in
// FCompRuns, a copy of the server's list for one checklist; when false, they live in the documents
// profile.
bool ServerActive()
{
    return GetServerLink().Active;
}

// Both ids go through NormalShareId first, so one spelling with braces or blanks and one without
// still meet. Used for the server's list; the profile's runs are compared without it.
bool SameRunId(const QString& a, const QString& b)
{
    return NormalShareId(a).compare(NormalShareId(b), Qt::CaseInsensitive) == 0;
}

// Read through CurrentClock instead of from Qt directly, in the form PlanRuns and CompleteRunHere
// take.
double Now()
{
    return DaysFromDateTime(CurrentClock()->Now());
}

// Takes units and gives the widget pixels. Position and size are rounded one by one, halves away
// from zero: x = 66 at scale 1.25 is 82.5 and becomes 83.
void PlaceAt(QWidget* widget, double x, double y, double w, double h, double scale)
{
    // setGeometry keeps within the widget's size limits, so limits set earlier would clamp the new
    // size; they are lifted first.
    widget->setMinimumSize(0, 0);
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    widget->setGeometry(int(std::lround(x * scale)), int(std::lround(y * scale)), int(std::lround(w * scale)),
                        int(std::lround(h * scale)));
}

// Without a focus policy, a click on the button leaves the keyboard focus where it was.
QPushButton* RowButton(QWidget* parent, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// ---- keeping runs -------------------------------------------------------------------------------

void TChecklistView::StoreCompRun(const TCompRun& run)
{
    if (ServerActive()) {
        // Tells a read under way that its answer may be older than this change; LoadCompRuns
        // compares the count it started with.
        ++FCompChanges;
        // FCompRuns holds the runs of one checklist only. When it still belongs to another one, it
        // is emptied before this run goes in, so the two never mix.
        if (FCompFor.compare(FId, Qt::CaseInsensitive) != 0) {
            FCompFor = FId;
            FCompRuns.clear();
        }
        for (TCompRun& kept : FCompRuns)
            if (SameRunId(kept.Id, run.Id)) {
                // Replaced in its place, so the order of the runs stays as it was; only an unknown
                // run goes to the end.
                kept = run;
                return;
            }
        FCompRuns << run;
        return;
    }
    // Without a server the run is replaced or appended in the profile, and this branch alone sends
    // the two notifications below.
    bool replaced = false;
    for (TCompRun& kept : FProfile->CompRuns)
        if (kept.Id.compare(run.Id, Qt::CaseInsensitive) == 0) {
            kept = run;
            replaced = true;
            break;
        }
    if (!replaced)
        FProfile->CompRuns << run;
    NotifyChanged();
    NotifyRunChanges();
}

void TChecklistView::RemoveCompRun(const QString& id)
{
    if (ServerActive()) {
        // Raised even when no run has the id, so a read started before the removal cannot bring
        // the run back: its answer is dropped and asked for again.
        ++FCompChanges;
        FCompRuns.removeIf([&](const TCompRun& run) { return SameRunId(run.Id, id); });
        return;
    }
    FProfile->CompRuns.removeIf([&](const TCompRun& run) { return run.Id.compare(id, Qt::CaseInsensitive) == 0; });
    NotifyChanged();
    NotifyRunChanges();
}

// BuildRunsRow keeps this value in FCompSig as the mark of what is drawn; a quiet read compares
// against it to see whether anything changed.
QString TChecklistView::CompSignature() const
{
    return checklist::CompSignature(ShownCompRuns());
}

// ---- reading --------------------------------------------------------------------------------------

void TChecklistView::LoadCompRuns(bool quiet)
{
    // One read at a time: a call made while another read is under way is dropped, not queued.
    // Without a server there is nothing to read, as the profile already holds the runs.
    if (!ServerActive() || FId.isEmpty() || FCompLoading)
        return;
    // FId may change before the answer comes, so the id asked for is kept for comparing then.
    const QString asked = FId;
    FCompLoading = true;
    const quint64 changes = FCompChanges;
    StartLoadChecklistCompRuns(FAlive, asked, [this, asked, quiet, changes](const QList<TCompRun>& runs,
                                                                             const QString& error) {
        // Cleared before anything else, since the repeated read further down would otherwise be
        // turned away by the guard at the top.
        FCompLoading = false;
        const bool stillShown = asked.compare(FId, Qt::CaseInsensitive) == 0;
        if (!error.isEmpty()) {
            // A failed read leaves FCompRuns as it was, so the runs already known stay on screen
            // beside the error.
            FCompError = error;
            WriteLog(QStringLiteral("Checklists: runs for computers not loaded: ") + error);
            if (stillShown)
                UpdateInfo();
            return;
        }
        FCompError.clear();
        if (!stillShown)
            return;
        // A run was completed, started or taken away here while the runs were read: the
        // answer may hold it as it was before, so they are read again.
        if (changes != FCompChanges) {
            // The new call takes the present count. Started at 4, with one tick stored meanwhile,
            // the count is 5: this answer is dropped and the next read compares against 5. It
            // repeats until no change falls into a read.
            LoadCompRuns(quiet);
            return;
        }
        FCompRuns = runs;
        FCompFor = asked;
        if (!quiet) {
            Rebuild();
            return;
        }
        // A quiet read rebuilds only when the runs differ from the drawn ones, so one that brings
        // nothing new leaves the view and its widgets alone.
        if (CompSignature() != FCompSig) {
            NotifyRunChanges();
            Rebuild();
        }
    });
}

// ---- the runs row ---------------------------------------------------------------------------------

void TChecklistView::BuildRunsRow()
{
    // Taken before the early return below, so it is up to date also when the row is hidden.
    FCompSig = CompSignature();
    // The scroll area is made on the first call and kept; later calls only exchange the widget
    // inside it.
    if (!FRunsBox) {
        auto* row = new QHBoxLayout(FRunsRow);
        row->setContentsMargins(0, 0, 0, 0);
        FRunsBox = new QScrollArea(FRunsRow);
        FRunsBox->setFrameShape(QFrame::NoFrame);
        FRunsBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FRunsBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The buttons sit in a row of their own widths; the box scrolls sideways past its width.
        FRunsBox->setWidgetResizable(true);
        FRunsBox->viewport()->setAutoFillBackground(false);
        row->addWidget(FRunsBox);
    }
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    if (QWidget* old = FRunsBox->takeWidget()) {  // a button of it may be the one clicked
        old->hide();
        old->setParent(nullptr);
        // takeWidget hands the old content over to this method. Deleting it at once could destroy
        // a button whose clicked handler is still running, so it waits for the event loop.
        old->deleteLater();
    }
    const TChecklist* checklist = Shown();
    FRunsRow->setVisible(!FHistory && checklist);
    // isHidden tells whether the row itself was hidden. isVisible would also be false while only a
    // parent is not shown yet, and the buttons would then be left out.
    if (FRunsRow->isHidden()) {
        // The empty content is put in all the same: it gets an owner, and the next call finds it
        // with takeWidget.
        FRunsBox->setWidget(content);
        return;
    }
    // In units: the zoom keeper scales the buttons, the gaps and the row alike.
    auto* buttons = new QHBoxLayout(content);
    buttons->setContentsMargins(0, 2, 0, 2);
    buttons->setSpacing(6);
    // The width all buttons take, in units. Each adds its own width and a gap of 6, the last one
    // too: 60, 80 and 120 give 278.
    double need = 0;
    const auto add = [&](QPushButton* button, double padding, double minimum) {
        // A caption with a glyph needs room for the icon beside its text, which the last argument
        // asks for.
        const double w = ButtonUnits(button, padding, minimum, GlyphForCaption(button->text()) != 0);
        button->setFixedSize(int(w), 30);
        buttons->addWidget(button);
        need += w + 6;
    };
    // RunButtons gives nothing when no run is open and none is shown; the row then holds only the
    // start button.
    for (const TRunButton& run : RunButtons(*checklist, ShownCompRuns(), FRunId, ServerActive())) {
        auto* button = RowButton(content, run.Caption, run.Hint);
        button->setCheckable(true);
        // Qt toggles a checkable button on a click by itself; the lasting state comes from here,
        // when SelectRun rebuilds the row from FRunId.
        button->setChecked(run.Pressed);
        add(button, 24, 60);
        // The id is copied into the handler, as the list of run buttons is gone once the loop
        // ends.
        connect(button, &QPushButton::clicked, this, [this, id = run.Id] { SelectRun(id); });
    }
    auto* start = RowButton(content, QStringLiteral("Start for computers..."),
                            QStringLiteral("Run this checklist for one or more computers (for example Onboarding for "
                                           "every new PC): each computer gets its own ticks and a result per step"));
    add(start, 28, 120);
    // Takes up the free width, so the buttons stay together at the left.
    buttons->addStretch(1);
    connect(start, &QPushButton::clicked, this, [this] { ShowPicker(); });
    FRunsBox->setWidget(content);
    // Room for the sideways scroll bar only when the buttons do not fit.
    const double scale = BodyScale();
    // The row's width is in pixels and need in units, so it is divided first: 900 pixels at scale
    // 1.5 are 600 units, and a need of 640 does not fit.
    const bool fits = need <= FRunsRow->width() / scale;
    // Rounded up so the bar is not cut: 17 pixels at scale 1.5 are 11.33 units and become 12,
    // which makes the row 48 high instead of 36.
    const int bar = int(std::ceil(FRunsBox->horizontalScrollBar()->sizeHint().height() / scale));
    const int height = 36 + (fits ? 0 : bar);
    // Only the height is fixed; the width limits are handed back as they were.
    SetSizeUnits(FRunsRow, MinimumSizeUnits(FRunsRow).width(), height, MaximumSizeUnits(FRunsRow).width(), height);
}

// An empty id stands for the technician's own ticks. The view is drawn at once from the runs
// already known, and for a run a quiet read follows, which redraws only if the server's list
// differs.
void TChecklistView::SelectRun(const QString& id)
{
    FRunId = id;
    FHistory = false;
    Rebuild();
    if (!id.isEmpty())
        LoadCompRuns(true);
}

// The run is set after ShowChecklist, so runId holds whatever that call does to the shown run; the
// second Rebuild then draws it.
void TChecklistView::ShowChecklistRun(const QString& checklistId, const QString& runId)
{
    ShowChecklist(checklistId);
    FRunId = runId;
    Rebuild();
}

// ---- ticks and results ----------------------------------------------------------------------------

void TChecklistView::ChangeRunStep(qint32 step, const std::function<QString(TRunStep&, const TCheckStep&)>& change,
                                   const QString& failed, bool atOnce)
{
    // StepsShown may give back a pointer into this list, so it has to live as long as the pointer
    // is used.
    TChecklist steps;
    const TChecklist* checklist = StepsShown(steps);
    // A copy of the run: changes to it count only once StoreCompRun has put it back.
    TCompRun run;
    if (!checklist || step < 0 || step >= checklist->Steps.size() || !CurrentRun(run) || run.Done)
        return;
    // Copied, because the step is still needed after StoreCompRun and Rebuild, when the checklist
    // pointer may no longer hold.
    const TCheckStep s = checklist->Steps[step];
    // EnsureRunStep adds the run step if the run lacks one. The callback then changes it in place
    // and returns the server's body, so the run kept here and the request carry the same values.
    // Without a server the body goes unused.
    const QString body = change(run.Steps[EnsureRunStep(run, s)], s);
    // Stored before the server has answered, so the change shows without waiting; a failure is
    // dealt with in the answer below.
    StoreCompRun(run);
    if (atOnce) {
        Rebuild();
    } else {
        UpdateInfo();
        QueueRebuild();
    }
    if (!ServerActive())
        return;
    StartRunStepChange(FAlive, run.Id, s.Id, body, [this, failed](const QString& error) {
        if (error.isEmpty())
            return;
        ShowStatus(failed + error, true);
        // Reads the server's list and rebuilds whatever it holds, so the refused change gives way
        // to the server's state.
        LoadCompRuns(false);
    });
}

void TChecklistView::SetRunTick(qint32 step, bool ticked)
{
    ChangeRunStep(
        step,
        [ticked, step](TRunStep& runStep, const TCheckStep& s) {
            runStep.Ticked = ticked;
            // Unticking also clears the name, so no step is left unticked with a technician beside
            // it. The result is not touched.
            runStep.TickedBy = ticked ? TechnicianName() : QString();
            return RunTickBody(ticked, s.Text, step);
        },
        QStringLiteral("The tick could not be saved on the server: "), false);
}

void TChecklistView::SetRunResult(qint32 step, const QString& text, bool append)
{
    // The callback runs before ChangeRunStep returns, never from the server's answer, which is why
    // text can be held by reference.
    ChangeRunStep(
        step,
        [&text, append, step](TRunStep& runStep, const TCheckStep& s) {
            runStep.Result = NewResult(runStep.Result, text, append);
            runStep.ResultBy = TechnicianName();
            // Built after the assignment, so the whole new result is sent, not just the added
            // part. Appending "done" to "ok" sends both with an empty line between; without append
            // only "done" is sent.
            return RunResultBody(runStep.Result, s.Text, step);
        },
        QStringLiteral("The result could not be saved on the server: "), true);
}

void TChecklistView::EditResult(qint32 step)
{
    TChecklist steps;
    const TChecklist* checklist = StepsShown(steps);
    TCompRun run;
    if (!checklist || step < 0 || step >= checklist->Steps.size() || !CurrentRun(run) || run.Done || !OnAskLines)
        return;
    // Negative when nothing was ever ticked or entered for this step; the question then opens with
    // an empty text.
    const qint32 index = run.StepIndex(checklist->Steps[step].Id);
    // The step is counted from 0 inside and from 1 in the question. The answer replaces the old
    // result, and SetRunResult checks the step and the run again, since time has passed by then.
    OnAskLines(QStringLiteral("Result of step %1 for ").arg(step + 1) + run.ComputerName +
                   QStringLiteral(" (empty takes it away):"),
               index >= 0 ? run.Steps[index].Result : QString(),
               [this, step](const QString& answer) { SetRunResult(step, answer, false); }, true, true);
}

void TChecklistView::PasteResult(qint32 step)
{
    const QString text = TrimResultEnd(ClipboardText());
    // Only blanks count as no text, but what is stored is the text trimmed at its end alone, so
    // the indentation of the first line of a script's output survives.
    if (text.trimmed().isEmpty()) {
        ShowStatus(kNoClipboardText, true);
        return;
    }
    TCompRun run;
    if (!CurrentRun(run))
        return;
    SetRunResult(step, text, true);
    ShowStatus(QStringLiteral("Pasted the result of step %1 for ").arg(step + 1) + run.ComputerName +
                   QStringLiteral("."),
               false);
}

// Done is not checked here, as copying changes nothing and completed runs have results to copy
// too.
void TChecklistView::CopyResult(qint32 step)
{
    TChecklist steps;
    const TChecklist* checklist = StepsShown(steps);
    TCompRun run;
    if (!checklist || step < 0 || step >= checklist->Steps.size() || !CurrentRun(run))
        return;
    const qint32 index = run.StepIndex(checklist->Steps[step].Id);
    if (index < 0 || run.Steps[index].Result.isEmpty())
        return;
    CopyText(CrLf(run.Steps[index].Result));
    ShowStatus(QStringLiteral("Copied the result of step %1 for ").arg(step + 1) + run.ComputerName +
                   QStringLiteral("."),
               false);
}

void TChecklistView::ShowResultMenu(qint32 step, const QPointF& at)
{
    TCompRun run;
    if (!OnMenu || !CurrentRun(run))
        return;
    // Captions and actions belong together by position, so an entry must be added to both lists at
    // the same place.
    QStringList captions{QStringLiteral("Copy the result")};
    QList<TCheckAction> actions{[this, step] { CopyResult(step); }};
    // A completed run offers copying only; the other three entries would change it.
    if (!run.Done) {
        captions << QStringLiteral("Change the result...") << QStringLiteral("Paste the clipboard under it")
                 << QStringLiteral("Take the result away");
        actions << [this, step] { EditResult(step); } << [this, step] { PasteResult(step); }
                << [this, step] { SetRunResult(step, QString(), false); };
    }
    OnMenu(captions, actions, at);
}

// A tag is the step times 10 plus the action, as BuildResultRows makes it: 24 is step 2 with
// action 4 and opens EditResult(2). Other last digits do nothing here.
void TChecklistView::RunStepButton(qint32 tag)
{
    switch (tag % 10) {
    case 3: PasteResult(tag / 10); break;
    case 4: EditResult(tag / 10); break;
    case 5: CopyResult(tag / 10); break;
    default: break;
    }
}

// Draws one step's result and its buttons on the card from y downwards, in units, and returns the
// y where the next content can start. A step that is not in the shown list draws nothing and gives
// y back unchanged.
int TChecklistView::BuildResultRows(QWidget* card, const TCompRun& run, qint32 step, int width, int y)
{
    TChecklist steps;
    const TChecklist* checklist = StepsShown(steps);
    if (!checklist || step < 0 || step >= checklist->Steps.size())
        return y;
    const double scale = BodyScale();
    const qint32 index = run.StepIndex(checklist->Steps[step].Id);
    const QString result = index >= 0 ? run.Steps[index].Result : QString();
    const QString by = index >= 0 ? run.Steps[index].ResultBy : QString();
    const QString& computer = run.ComputerName;
    y += 2;
    if (!result.isEmpty()) {
        auto* caption =
            new TCheckLabel(card, QStringLiteral("Result (") + by + QStringLiteral("):"), 11, ThemeMutedTextColor(), false);
        PlaceAt(caption, 66, y, width, 18, scale);
        y += 18;
        const QString fixed = FixedFamily();
        // Measured at the width and font the text label gets below; another width would wrap
        // differently and cut the text or leave a gap. For a width of 400 the text has 384, which
        // is 8 free on each side.
        const int height = int(MeasureTextHeight(result, width - 16, 12, false, false, fixed));
        auto* box = new TCardBox(card, 4, ThemeCardColor(), ThemeGoodColor());
        SetTags(box, step, QStringLiteral("result"));
        box->setToolTip(QStringLiteral("The result for ") + computer +
                        QStringLiteral(". Click to copy it (right-click for more)"));
        box->OnClick([this, step] { CopyResult(step); });
        // The 12 are 6 above and 6 below the text. A text 40 high makes a box of 52, and y moves
        // on by 56 with the gap of 4.
        PlaceAt(box, 66, y, width, height + 12, scale);
        auto* text = new TCheckLabel(box, result, 12, ThemeTextColor(), false);
        text->SetWrap(true);
        text->SetFamily(fixed);
        PlaceAt(text, 8, 6, width - 16, height, scale);
        y += height + 12 + 4;
    }
    struct Button {
        QString Caption;
        double Minimum;
        qint32 Action;
        QString Hint;
    };
    QList<Button> buttons{{QStringLiteral("Paste result"), 90, 3,
                           QStringLiteral("Put what is on the clipboard (for example what the script printed) here as "
                                          "the result for ") +
                               computer},
                          {result.isEmpty() ? QStringLiteral("Write result...") : QStringLiteral("Change result..."),
                           100, 4, QStringLiteral("Type the result of this step for ") + computer}};
    if (!result.isEmpty())
        buttons << Button{QStringLiteral("Copy result"), 90, 5, QStringLiteral("Copy the result")};
    // They wrap below one another where the column has no room beside.
    QList<TFlowButton> row;
    for (const Button& b : buttons) {
        auto* button = new QPushButton(b.Caption, card);
        button->setToolTip(b.Hint);
        button->setFocusPolicy(Qt::NoFocus);
        // One number for step and action, which limits Action to a single digit.
        SetTags(button, step * 10 + b.Action);
        // Room for the icon the look's caption table puts at the left of some captions.
        row << TFlowButton{button, ButtonUnits(button, 24, b.Minimum, GlyphForCaption(b.Caption) != 0)};
        connect(button, &QPushButton::clicked, this, [this, tag = step * 10 + b.Action] { StepButtonClick(tag); });
    }
    // Adds the height of one button row, 26, and a gap of 6 to where FlowButtons ended.
    return int(FlowButtons(row, 66, 66 + width, y, 26, 8, scale)) + 26 + 6;
}

// ---- completing and taking away -------------------------------------------------------------------

void TChecklistView::CompleteRun()
{
    TChecklist steps;
    const TChecklist* checklist = StepsShown(steps);
    TCompRun run;
    if (!checklist || !CurrentRun(run) || run.Done)
        return;
    // Title and name are copied because the server's answer comes after this method has returned.
    const QString title = checklist->Title;
    const QString computer = run.ComputerName;
    if (ServerActive()) {
        // The count sent is that of the list StepsShown gave, the same list the ticks are made
        // against.
        StartCompleteCompRun(FAlive, run.Id, qint32(checklist->Steps.size()),
                             [this, title, computer](const QList<TCompRun>& runs, const QString& error) {
                                 if (!error.isEmpty()) {
                                     ShowStatus(QStringLiteral("The run for ") + computer +
                                                    QStringLiteral(" could not be completed on the server: ") + error,
                                                true);
                                     return;
                                 }
                                 // The completed run as the server returned it takes the place of
                                 // the open one. Storing it also raises FCompChanges, so a read
                                 // under way cannot put the open one back.
                                 if (!runs.isEmpty())
                                     StoreCompRun(runs.first());
                                 // Cleared only after success: a refused run stays shown and open.
                                 // Rebuild comes last, to draw the own ticks.
                                 FRunId.clear();
                                 ShowStatus(CompletedRunText(title, computer), false);
                                 Rebuild();
                             });
        return;
    }
    // Fills in the copy, so it has to come before StoreCompRun, which saves it.
    CompleteRunHere(run, *checklist, Now(), TechnicianName());
    StoreCompRun(run);
    FRunId.clear();
    WriteLog(QStringLiteral("Checklists: completed a run for a computer."));
    ShowStatus(CompletedRunText(title, computer), false);
    Rebuild();
}

void TChecklistView::CancelRun()
{
    TCompRun run;
    if (!OnMenu || !CurrentRun(run) || run.Done)
        return;
    const QString id = run.Id;
    const QString computer = run.ComputerName;
    // Shared by both ways: called directly without a server, and with one only after the server
    // has agreed, so a refused removal leaves the run in the list.
    const auto removed = [this, id, computer] {
        RemoveCompRun(id);
        FRunId.clear();
        ShowStatus(QStringLiteral("Took the run for ") + computer + QStringLiteral(" away."), false);
        Rebuild();
    };
    const QPoint at = FMore->mapToGlobal(QPoint(0, FMore->height()));
    // The question is a menu with a single entry; nothing is removed unless it is chosen. "R&D-PC"
    // is written "R&&D-PC" here, while the status text above keeps the plain name.
    OnMenu({QStringLiteral("Yes, take the run for ") + DoubleAmps(computer) +
            QStringLiteral(" away (its ticks and results go too)")},
           {[this, id, removed] {
               if (!ServerActive()) {
                   removed();
                   return;
               }
               StartCancelCompRun(FAlive, id, [this, removed](const QString& error) {
                   if (!error.isEmpty())
                       ShowStatus(QStringLiteral("The run could not be taken away: ") + error, true);
                   else
                       removed();
               });
           }},
           QPointF(at));
}

// ---- the report -----------------------------------------------------------------------------------

void TChecklistView::BuildRunReport(double width)
{
    const TChecklist* checklist = Shown();
    TCompRun run;
    if (!checklist || !CurrentRun(run))
        return;
    const double scale = BodyScale();
    const double W = width;
    double y = 0;
    const QString copyCaption = QStringLiteral("Copy as text");
    auto* copy = new QPushButton(copyCaption, FContent);
    copy->setFocusPolicy(Qt::NoFocus);
    copy->setToolTip(QStringLiteral(
        "Copy the whole report (steps, ticks and results) to paste it into a ticket or an e-mail"));
    SetButtonIcon(copy, GlyphForText(QStringLiteral("copy")));
    PlaceAt(copy, 4, y, ButtonUnits(copy, 28, 100, true), 26, scale);
    connect(copy, &QPushButton::clicked, this, [this] { CopyRunReport(); });
    y += 34;
    // With false, checklist steps without a run step are left out, so the list can be empty even
    // for a checklist with many steps.
    const QList<TRunStep> steps = ReportSteps(*checklist, run, false);
    if (steps.isEmpty()) {
        auto* none = new TCheckLabel(FContent, QStringLiteral("No step was ticked or given a result in this run."), 13,
                                     ThemeMutedTextColor(), false);
        PlaceAt(none, 4, y, W, 22, scale);
        y += 24;
    }
    for (const TRunStep& step : steps) {
        const QString text = step.Ticked ? QStringLiteral("\u2714  ") + step.Text
                                         : QStringLiteral("\u2610  ") + step.Text + QStringLiteral("   (not ticked)");
        auto* label =
            new TCheckLabel(FContent, text, 13, step.Ticked ? ThemeTextColor() : ThemeMutedTextColor(), false);
        label->SetWrap(true);
        label->SetHint(step.Ticked ? QStringLiteral("Ticked by ") + step.TickedBy
                                   : QStringLiteral("Not ticked when the run was completed"));
        // Measured with "(not ticked)" for ticked steps too, and with extra blanks making up for
        // the mark in front, so the height is enough for either form. One line gets at least 22.
        const double height =
            std::max(22.0, MeasureTextHeight(step.Text + QStringLiteral("      (not ticked)"), W, 13, false, false));
        PlaceAt(label, 4, y, W, height, scale);
        y += height + 2;
        if (!step.Result.isEmpty()) {
            const QString fixed = FixedFamily();
            const double textHeight = MeasureTextHeight(step.Result, W - 56, 12, false, false, fixed);
            auto* box = new TCardBox(FContent, 4, ThemeCardColor(), ThemeGoodColor());
            box->setToolTip(QStringLiteral("Result by ") + step.ResultBy + QStringLiteral(". Click to copy it"));
            // The result is copied into the handler, as the list of steps is gone when the click
            // comes.
            box->OnClick([this, result = step.Result] {
                CopyText(CrLf(result));
                ShowStatus(QStringLiteral("Copied the result."), false);
            });
            // With W = 600 the box runs from 28 to 588 and its text is 544 wide, the width its
            // height was measured at.
            PlaceAt(box, 28, y, W - 40, textHeight + 12, scale);
            auto* result = new TCheckLabel(box, step.Result, 12, ThemeTextColor(), false);
            result->SetWrap(true);
            result->SetFamily(fixed);
            result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            PlaceAt(result, 8, 6, W - 56, textHeight, scale);
            y += textHeight + 12 + 6;
        }
        y += 6;
    }
    // The widgets are placed by hand and no layout makes FContent grow, so its size is set here
    // from the last y.
    FContent->resize(Px(W + 8), Px(y + 8));
}

// Looks up the checklist and the run again at the click, so nothing is kept from the time the
// report was drawn.
void TChecklistView::CopyRunReport()
{
    const TChecklist* checklist = Shown();
    TCompRun run;
    if (!checklist || !CurrentRun(run))
        return;
    CopyText(RunReportText(*checklist, run));
    ShowStatus(QStringLiteral("Copied the report for ") + run.ComputerName +
                   QStringLiteral(" (steps, ticks and results)."),
               false);
}

// ---- the More menu's run entries ------------------------------------------------------------------

void TChecklistView::AddRunMenuEntries(QStringList& captions, QList<TCheckAction>& actions, const TCompRun* run)
{
    // No run is shown, so there are no entries for one.
    if (!run)
        return;
    const QString computer = DoubleAmps(run->ComputerName);
    if (run->Done) {
        captions << QStringLiteral("Copy this report as text");
        actions << [this] { CopyRunReport(); };
    } else {
        captions << QStringLiteral("Complete the run for ") + computer + QStringLiteral(" now")
                 << QStringLiteral("Take the run for ") + computer + QStringLiteral(" away...");
        actions << [this] { CompleteRun(); } << [this] { CancelRun(); };
    }
    captions << QStringLiteral("Back to my own ticks");
    actions << [this] { SelectRun(QString()); };
}

void TChecklistView::AddPickerMenuEntries(QStringList& captions, QList<TCheckAction>& actions)
{
    captions << QStringLiteral("Start for computers...");
    actions << [this] { ShowPicker(); };
    // Without a server LoadCompRuns returns at once, so the entry would do nothing.
    if (ServerActive()) {
        captions << QStringLiteral("Read the runs again");
        actions << [this] { LoadCompRuns(false); };
    }
}

// ---- the picker and starting runs -----------------------------------------------------------------

void TChecklistView::BuildPicker()
{
    FPicker = new TComputerPicker(this);
    FPick = FPicker;
    // OnAsk is looked at when the picker asks, not now, so it may be set after the picker is
    // built. While it is empty the question is dropped and answer is not called.
    FPicker->OnAsk = [this](const QString& prompt, std::function<void(const QString&)> answer) {
        if (OnAsk)
            OnAsk(prompt, QString(), std::move(answer), false);
    };
    FPicker->OnStart = [this](const QStringList& keys, const QStringList& names) { StartRuns(keys, names); };
}

void TChecklistView::ShowPicker()
{
    const TChecklist* checklist = Shown();
    if (!checklist)
        return;
    if (checklist->Steps.isEmpty()) {
        ShowStatus(kNoStepsToStart, true);
        return;
    }
    // The asset keys the picker is to treat as already running. Completed runs do not count, so
    // their computers can be started again, and a run without a key has nothing to match by.
    QStringList open;
    for (const TCompRun& run : ShownCompRuns())
        if (!run.Done && !run.AssetKey.isEmpty())
            open << run.AssetKey;
    FPicker->Open(checklist->Title, open);
}

void TChecklistView::StartRuns(const QStringList& keys, const QStringList& names)
{
    const TChecklist* checklist = Shown();
    if (!checklist)
        return;
    // Computers with an open run get no second one: of A, B and C with B already open, two runs
    // are planned and Skipped names B.
    const TStartPlan plan = PlanRuns(*checklist, ShownCompRuns(), keys, names, Now(), TechnicianName());
    if (plan.Runs.isEmpty()) {
        ShowStatus(kNothingStarted + plan.Skipped, true);
        return;
    }
    const QString title = checklist->Title;
    if (ServerActive()) {
        const QString skipped = plan.Skipped;
        StartCreateCompRuns(FAlive, checklist->Id, title, plan.Runs, checklist->Steps,
                            [this, title, skipped](const QList<TCompRun>& runs, const QString& error) {
                                if (!error.isEmpty()) {
                                    ShowStatus(QStringLiteral("The runs could not be started on the server: ") + error,
                                               true);
                                    return;
                                }
                                // The runs of the answer are stored, not the planned ones, so the
                                // list and FRunId carry what the server returned.
                                for (const TCompRun& run : runs)
                                    StoreCompRun(run);
                                if (!runs.isEmpty())
                                    FRunId = runs.first().Id;
                                ShowStatus(StartedRunsText(title, qint32(runs.size()), skipped, true), false);
                                Rebuild();
                            });
        return;
    }
    for (const TCompRun& run : plan.Runs)
        StoreCompRun(run);
    // There is at least one run here, since an empty plan returned above. The first one started is
    // opened.
    FRunId = plan.Runs.first().Id;
    ShowStatus(StartedRunsText(title, qint32(plan.Runs.size()), plan.Skipped, false), false);
    Rebuild();
}

}  // namespace pelidor
