/*
 * Turns checklists, their runs and their completion records into the lists, texts, hints and
 * picture positions that a view shows. The functions keep no state between calls: they work on
 * what they are given, and only RemoveAcceptedRuns and SortCompRuns change a caller's list. A
 * completion starts in NewCompletion as unsent, is picked out by QueuedRuns and leaves the list
 * through RemoveAcceptedRuns, while AllCompletions merges such local records with the server's and
 * with finished computer runs. InfoLine sums up the present state, and the line and hint functions
 * word single entries.
 */
#include "checklists/ChecklistRules.h"

#include "core/SharedItems.h"
#include "documents/open/DocOpen.h"
#include "documents/open/SheetLinks.h"
#include "platform/DateTime.h"

#include <QLocale>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace pelidor::checklist {

namespace {

// Ids match whatever their case. Two empty ids also match, so callers for which an empty id means
// "none" have to test for that themselves.
bool SameId(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString RunDateText(double at)
{
    // Exactly 0 stands for an unknown time and never reaches the date conversion.
    if (at == 0)
        return QStringLiteral("(time not known)");
    const QDateTime when = DateTimeFromDays(at);
    const QLocale locale;
    return locale.toString(when, QStringLiteral("ddd d MMM yyyy, ")) +
           locale.toString(when.time(), QLocale::ShortFormat);
}

QString LastCompletedText(const QList<TCheckRun>& runs)
{
    if (runs.isEmpty())
        return {};
    // The list may be in any order, as the whole of it is searched. With equal times the earlier
    // entry stays, because only a strictly later one replaces it.
    const TCheckRun* latest = &runs.first();
    for (const TCheckRun& run : runs)
        if (run.At > latest->At)
            latest = &run;
    return QStringLiteral("Last completed ") + RunDateText(latest->At) + QStringLiteral(" by ") + latest->ByName;
}

QString TitleText(const TChecklist& checklist)
{
    if (checklist.Owner.isEmpty())
        return checklist.Title;
    return checklist.Title + QStringLiteral("   (shared by ") + checklist.Owner +
           (checklist.CanEdit ? QStringLiteral(", everybody can edit)") : QStringLiteral(")"));
}

// No checklist counts as read-only. One without an owner can be edited whatever CanEdit says; the
// flag matters only for a shared one.
bool IsReadOnly(const TChecklist* checklist)
{
    return !checklist || (!checklist->Owner.isEmpty() && !checklist->CanEdit);
}

// ---- runs ---------------------------------------------------------------------------------------

QList<TCompRun> ShownCompRuns(bool serverActive, const QList<TCompRun>& read, const QString& readFor,
                              const QList<TCompRun>& profileRuns, const QString& checklistId)
{
    // The runs read from the server belong to the checklist they were read for. After a switch to
    // another checklist the result is empty until its own runs are read, rather than the previous
    // one's. The empty test is needed because SameId takes two empty ids as equal.
    if (serverActive)
        return SameId(readFor, checklistId) && !checklistId.isEmpty() ? read : QList<TCompRun>();
    QList<TCompRun> runs;
    for (const TCompRun& run : profileRuns)
        if (SameId(run.ChecklistId, checklistId))
            runs << run;
    return runs;
}

// Gives the index in this very list, or -1. Both ids are normalised before comparing, and a wanted
// id that normalises to nothing finds no run, not even one whose own id does the same.
qint32 FindCompRun(const QList<TCompRun>& runs, const QString& id)
{
    const QString wanted = NormalShareId(id);
    if (wanted.isEmpty())
        return -1;
    for (qint32 i = 0; i < runs.size(); ++i)
        if (SameId(NormalShareId(runs[i].Id), wanted))
            return i;
    return -1;
}

QList<TCheckRun> AllCompletions(const TRunSources& sources, const QString& checklistId)
{
    QList<TCheckRun> list;
    // The server's records are used only if they were read for this checklist; local ones are
    // filtered one by one below.
    if (!checklistId.isEmpty() && SameId(sources.RunsFor, checklistId))
        list = sources.ServerRuns;
    for (const TCheckRun& run : sources.LocalRuns)
        if (SameId(run.ChecklistId, checklistId))
            list << run;
    // These runs are not compared with checklistId, so the caller has to pass runs of this
    // checklist, as ShownCompRuns returns them. Open runs are left out.
    for (const TCompRun& comp : sources.CompRuns) {
        if (!comp.Done)
            continue;
        const QString id = NormalShareId(comp.Id);
        auto same = std::find_if(list.begin(), list.end(),
                                 [&](const TCheckRun& run) { return NormalShareId(run.Id) == id; });
        // A completion already in the list is kept as it is and gains only the computer's name if
        // it had none, so one run does not appear twice. The search also covers runs added earlier
        // in this loop.
        if (same != list.end()) {
            if (same->InstanceKey.isEmpty())
                same->InstanceKey = comp.ComputerName;
            continue;
        }
        // The values go in by position, so they depend on the order of TCheckRun's members. The
        // last one marks the record as sent, which keeps it out of QueuedRuns.
        list << TCheckRun{comp.Id,          comp.ChecklistId, comp.Title,     comp.CompletedBy, QString(),
                          comp.CompletedAt, comp.ComputerName, comp.StepsDone, comp.StepsTotal, true};
    }
    // Newest first. Equal times keep the order of merging: server, local, then computer runs.
    std::stable_sort(list.begin(), list.end(), [](const TCheckRun& a, const TCheckRun& b) { return a.At > b.At; });
    return list;
}

QList<TCheckRun> QueuedRuns(const QList<TCheckRun>& runs)
{
    QList<TCheckRun> queued;
    for (const TCheckRun& run : runs)
        if (!run.Sent)
            queued << run;
    return queued;
}

// Removes every run with a listed id and returns how many entries went, not how many ids matched:
// runs A, B, a with the id A leave B and return 2.
qint32 RemoveAcceptedRuns(QList<TCheckRun>& runs, const QStringList& ids)
{
    qint32 removed = 0;
    // Going backwards keeps the indexes still to be visited valid after removeAt.
    for (const QString& id : ids)
        for (qsizetype i = runs.size() - 1; i >= 0; --i)
            if (SameId(runs[i].Id, id)) {
                runs.removeAt(i);
                ++removed;
            }
    return removed;
}

TCheckRun NewCompletion(const TChecklist& checklist, qint32 done, const QString& by, const QString& computer,
                        double at)
{
    TCheckRun run;
    run.Id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    run.ChecklistId = checklist.Id;
    run.Title = checklist.Title;
    run.ByName = by;
    run.Computer = computer;
    run.At = at;
    run.StepsDone = done;
    // The total is fixed at this moment, so steps added to the checklist later do not alter the
    // record.
    run.StepsTotal = qint32(checklist.Steps.size());
    // Unsent is what makes QueuedRuns pick the record up and CompletionLineText mark it while a
    // server is active.
    run.Sent = false;
    return run;
}

QString CompletionStatusText(const TCheckRun& run)
{
    return QStringLiteral("Completed \"") + run.Title + QStringLiteral("\": recorded ") + RunDateText(run.At) +
           QStringLiteral(" by ") + run.ByName +
           QStringLiteral(". The ticks are cleared for the next time; History lists every completion.");
}

// ---- info line ----------------------------------------------------------------------------------

TInfoLine InfoLine(const TInfoFacts& facts)
{
    TInfoLine line;
    if (!facts.Checklist)
        return line;
    const qint32 steps = qint32(facts.Checklist->Steps.size());
    // Without the test for steps, an empty checklist would count as fully ticked with 0 of 0.
    const bool allTicked = steps > 0 && facts.Ticked == steps && !facts.History;
    if (const TCompRun* run = facts.Run) {
        const QString c = run->ComputerName;
        if (run->Done) {
            // A finished run shows the figures stored with it, not the present ticks and steps,
            // which may have changed since.
            line.Text = c + QStringLiteral(": completed ") + RunDateText(run->CompletedAt) + QStringLiteral(" by ") +
                        run->CompletedBy +
                        QStringLiteral(", %1 of %2 steps ticked").arg(run->StepsDone).arg(run->StepsTotal);
        } else {
            line.Text = c + QStringLiteral(": ") + QStringLiteral("%1 of %2 steps ticked").arg(facts.Ticked).arg(steps) +
                        kSeparator + QStringLiteral("started ") + RunDateText(run->StartedAt) +
                        QStringLiteral(" by ") + run->StartedBy;
            line.ShowDone = allTicked;
            line.DoneHint = QStringLiteral("Every step is ticked: record that this checklist was completed for ") + c +
                            QStringLiteral(", now, by you. The ticks and results stay with the run (History).");
        }
        // Only the fact of an error is shown; its own text is not.
        if (!facts.CompError.isEmpty())
            line.Text += kSeparator + QStringLiteral("the server could not be reached just now");
        line.Hint = QStringLiteral("This run of the checklist is for ") + c +
                    QStringLiteral(". Its ticks and results are the same for everybody working on it.");
        // A computer's run ends here, so the last completion of the checklist as a whole is not
        // added to its line.
        return line;
    }
    line.Hint = QStringLiteral("How many steps you ticked, and when the checklist was last completed");
    line.DoneHint = QStringLiteral("Every step is ticked: record that the checklist was completed now, by you. The "
                                   "ticks are then cleared for the next time.");
    line.Text = steps == 0 ? QStringLiteral("No steps yet")
                           : QStringLiteral("%1 of %2 steps ticked").arg(facts.Ticked).arg(steps);
    // A known last completion is shown even while the history is still loading; "never completed
    // yet" appears only when nothing is known and nothing is being read.
    if (!facts.LastCompleted.isEmpty())
        line.Text += kSeparator + facts.LastCompleted;
    else if (facts.RunsLoading)
        line.Text += kSeparator + QStringLiteral("reading the history...");
    else
        line.Text += kSeparator + QStringLiteral("never completed yet");
    line.ShowDone = allTicked;
    return line;
}

// ---- history ------------------------------------------------------------------------------------

QString CompletionLineText(const TCheckRun& run, bool serverActive)
{
    QString text = RunDateText(run.At) + QStringLiteral("   ") + run.ByName;
    if (!run.Computer.isEmpty())
        text += QStringLiteral(" (on ") + run.Computer + QStringLiteral(")");
    // The step count appears only for a partial completion, and not where the total is unknown
    // (0).
    if (run.StepsTotal > 0 && run.StepsDone != run.StepsTotal)
        text += QStringLiteral("   %1 of %2 steps").arg(run.StepsDone).arg(run.StepsTotal);
    if (!run.InstanceKey.isEmpty())
        text += QStringLiteral("   for ") + run.InstanceKey;
    // Without an active server the sent flag says nothing useful to the reader, so the mark is
    // left out.
    if (serverActive && !run.Sent)
        text += kNotOnServer;
    return text;
}

QString CompRunLineText(const TCompRun& run)
{
    if (run.Done)
        return RunDateText(run.CompletedAt) + QStringLiteral("   ") + run.ComputerName +
               QStringLiteral("   completed by ") + run.CompletedBy +
               QStringLiteral("   %1 of %2 steps").arg(run.StepsDone).arg(run.StepsTotal);
    return RunDateText(run.StartedAt) + QStringLiteral("   ") + run.ComputerName + QStringLiteral("   open (started by ") +
           run.StartedBy + QStringLiteral(")   %1 steps ticked").arg(run.TickedCount());
}

QString CompRunLineHint(const TCompRun& run)
{
    return run.Done ? QStringLiteral("Click to see the ticks and results for ") + run.ComputerName
                    : QStringLiteral("Click to carry on with the run for ") + run.ComputerName;
}

void SortCompRuns(QList<TCompRun>& runs)
{
    // Sorts by the same time that CompRunLineText puts first, so the dates run downwards even with
    // open and finished runs mixed.
    const auto when = [](const TCompRun& run) { return run.Done ? run.CompletedAt : run.StartedAt; };
    std::stable_sort(runs.begin(), runs.end(),
                     [&](const TCompRun& a, const TCompRun& b) { return when(a) > when(b); });
}

// ---- step cards ---------------------------------------------------------------------------------

qint32 PicturesPerRow(double width)
{
    // Each picture takes 158 across, after 66 on the left and 10 on the right: a width of 550
    // gives 474 / 158 = 3, and 549 gives 2. The minimum of 1 covers narrow or negative widths and
    // keeps PicturePlaces from dividing by zero.
    return std::max<qint32>(1, qint32(std::floor((width - 66 - 10) / 158)));
}

QList<QPoint> PicturePlaces(qint32 count, double width, int top)
{
    const qint32 perRow = PicturesPerRow(width);
    QList<QPoint> places;
    for (qint32 m = 0; m < count; ++m) {
        // A new row starts at each multiple of perRow except the first picture. With 3 pictures,
        // width 400 and top 20 there are 2 per row: (66, 20), (224, 20), (66, 124).
        if (m > 0 && m % perRow == 0)
            top += 96 + 8;
        places << QPoint((m % perRow) * 158 + 66, top);
    }
    return places;
}

QString LinkLineText(const TDocRef& link, const QString& name)
{
    QString text = (link.IsFolder ? QStringLiteral("Folder: ") : QStringLiteral("Document: ")) + name;
    // A folder never shows a sheet, even if the link carries one.
    if (!link.IsFolder && !link.Sheet.isEmpty())
        text += QStringLiteral("   (") + SheetCellLabel(link.Sheet, link.Cell) + QStringLiteral(")");
    return text;
}

QString LinkHint(const TDocRef& link)
{
    // The folder test comes first, so a folder whose name looks like a workbook's still gets the
    // folder hint.
    if (link.IsFolder)
        return QStringLiteral("Click to open the folder in the file manager (right-click to copy its path or the link, "
                              "or to take the link out)");
    if (IsWorkbookFile(link.RelPath))
        return QStringLiteral("Click to open the workbook in Excel (right-click to pick the sheet and cell it opens "
                              "at, copy its path or the link, or take the link out)");
    return QStringLiteral(
        "Click to open the document (right-click to copy its path or the link, or to take the link out)");
}

QString WebLineText(const TWebLink& web)
{
    // A link without a title shows its host; the full address is in WebHint.
    return QStringLiteral("Website: ") + (web.Title.isEmpty() ? WebHostOf(web.Url) : web.Title);
}

QString WebHint(const TWebLink& web)
{
    return QStringLiteral("Click to open ") + web.Url +
           QStringLiteral(" in your browser (right-click to copy the address or the link, change it or take it out)");
}

QString NoStepsText(const TChecklist& checklist)
{
    // Readers who cannot edit are not told to add a step.
    return IsReadOnly(&checklist) ? QStringLiteral("This checklist has no steps yet.")
                                  : QStringLiteral("No steps yet. Click Add step (top right) for the first one.");
}

}  // namespace pelidor::checklist
