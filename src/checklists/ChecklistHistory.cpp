// The history of a checklist: the server's completions read per checklist, this computer's
// completions sent when the server can take them, and the History body.

#include "checklists/ChecklistRules.h"
#include "checklists/ChecklistView.h"
#include "checklists/ChecklistWidgets.h"
#include "checklists/server/ChecklistRuns.h"
#include "core/Basics.h"
#include "core/LookServices.h"
#include "core/ServerState.h"
#include "look/Palette.h"

#include <QScrollArea>
#include <cmath>

namespace pelidor {

using namespace checklist;

// Reads the server's completions of the shown checklist into FServerRuns. One read runs at a time:
// FRunsLoading turns away further calls until the answer clears it.
void TChecklistView::LoadRuns()
{
    if (!GetServerLink().Active || FId.isEmpty() || FRunsLoading)
        return;
    FRunsLoading = true;
    // FId may change before the answer comes, so the id asked for is kept and the answer is filed
    // under that one.
    const QString asked = FId;
    UpdateInfo();  // "reading the history..." rather than "never completed yet" while it is read
    StartLoadRuns(FAlive, asked, [this, asked](const QList<TCheckRun>& runs, const QString& error) {
        FRunsLoading = false;
        if (!error.isEmpty()) {
            FRunsError = error;
            WriteLog(QStringLiteral("Checklists: history not loaded: ") + error);
        } else {
            // A good answer clears the error of an earlier one. A failed read leaves FServerRuns
            // and FRunsFor as they were.
            FRunsError.clear();
            FServerRuns = runs;
            FRunsFor = asked;
        }
        // An answer for a checklist that is no longer shown is stored but redraws nothing. Ids
        // compare without regard to case.
        if (asked.compare(FId, Qt::CaseInsensitive) == 0) {
            UpdateInfo();
            if (FHistory)
                Rebuild();
        }
    });
}

void TChecklistView::SendPending()
{
    if (!GetServerLink().Active || FSending)
        return;
    // Runs leave the profile by the ids in the answer, so a run the server did not accept stays
    // there for a later call.
    const QList<TCheckRun> queued = QueuedRuns(FProfile->Runs);
    if (queued.isEmpty())
        return;
    FSending = true;
    StartSendRuns(FAlive, queued, [this](const QStringList& ids) {
        FSending = false;
        if (RemoveAcceptedRuns(FProfile->Runs, ids) == 0)
            return;
        NotifyChanged();
        // The rows held were read before the server took these runs, so they lose their checklist
        // id and are read again.
        FRunsFor.clear();
        LoadRuns();
    });
}

void TChecklistView::BuildHistory(double width)
{
    const int W = int(width);
    double y = 0;
    const auto line = [&](const QString& text, double size, TAlphaColor color, bool bold, int height) {
        auto* label = new TCheckLabel(FContent, text, size, color, bold);
        // Qt holds setGeometry within a widget's size limits, so both limits are lifted before the
        // size is set.
        label->setMinimumSize(0, 0);
        label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        label->setGeometry(Px(4), Px(y), Px(W), Px(height));
        return label;
    };
    const QList<TCheckRun> completions = AllRuns();
    QList<TCompRun> runs = ShownCompRuns();
    if (!runs.isEmpty()) {
        SortCompRuns(runs);
        line(QStringLiteral("Runs for computers, newest first"), 14, ThemeTextColor(), true, 28);
        y += 30;
        for (const TCompRun& run : runs) {
            auto* label = line(CompRunLineText(run), 13, ThemeAccentColor(), false, 24);
            label->SetUnderline(true);
            label->setProperty(kPartProperty, run.Id);
            label->setToolTip(CompRunLineHint(run));
            // The id is captured by value because runs is gone by the time of a click.
            label->OnClick([this, id = run.Id] { SelectRun(id); });
            y += 26;
        }
        y += 14;
    }
    line(QStringLiteral("Completions, newest first"), 14, ThemeTextColor(), true, 28);
    y += 30;
    if (!FRunsError.isEmpty()) {
        line(kHistoryFailed, 12, ThemeBadColor(), false, 24);
        y += 24;
    }
    if (completions.isEmpty()) {
        line(FRunsLoading ? QStringLiteral("Reading the history...") : QStringLiteral("Not completed yet."), 13,
             ThemeMutedTextColor(), false, 26);
        y += 26;
    } else {
        const bool server = GetServerLink().Active;
        for (const TCheckRun& run : completions) {
            auto* label = line(CompletionLineText(run, server), 13, ThemeTextColor(), false, 24);
            label->SetHint(QStringLiteral("Completed \"") + run.Title + QLatin1Char('"'));
            y += 26;
        }
    }
    // y counts unscaled units and Px scales them here. One completion and nothing else gives 30 +
    // 26 = 56, so the height is Px(64).
    FContent->resize(Px(W + 8), Px(y + 8));
}

}  // namespace pelidor
