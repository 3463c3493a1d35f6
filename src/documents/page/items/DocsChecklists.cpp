// Checklists as items of collections: opening one in place of the main list and leaving it,
// the runs a computer's details open and read, the detail line of a checklist row, the
// checklists a search finds, and a checklist row's menu.
//
// The checklist itself shows in the checklist view (TChecklistView), which the page answers.

#include "checklists/server/ChecklistRuns.h"
#include "core/Basics.h"
#include "core/DocTrash.h"
#include "documents/page/items/DocsChecklistRules.h"
#include "documents/page/items/DocsChecklists.h"
#include "documents/page/collections/DocsCollMenuRules.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageWidgets.h"
#include "checklists/ChecklistView.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollList.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/page/reading/DocsSearch.h"

#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QTimer>

namespace pelidor {

// ---- opening and leaving ------------------------------------------------------------------------

void TDocsChecklists::OpenChecklist(const QString& id)
{
    // The lookup comes before anything on the page is touched, so an id that is gone leaves the
    // list, the search text and the view as they were.
    const qint32 index = FPage.Profile().ChecklistIndex(id);
    if (index < 0) {
        FPage.ShowStatus(kChecklistGoneText, true);
        return;
    }
    // From here on the id is the one stored in the profile, so later steps do not depend on how
    // the caller wrote it.
    const QString found = FPage.Profile().Checklists[index].Id;
    // Opening the checklist that is already shown is no navigation, even when its id differs in
    // case. The test has to come before CheckViewShow, which overwrites the id compared here.
    if (CheckViewShownId().compare(found, Qt::CaseInsensitive) != 0)
        FPage.NavChanged();
    // Leaving the search takes both steps: stopping the timer drops a search still waiting to run,
    // and the blocker keeps clear() from sending the box's change signals, which would act as if
    // the user had emptied it. The blocker lasts to the end of this block.
    if (!FPage.FUi.SearchBox->text().isEmpty()) {
        FPage.FUi.SearchTimer->stop();
        const QSignalBlocker quiet(FPage.FUi.SearchBox);
        FPage.FUi.SearchBox->clear();
    }
    FPage.FUi.ListRow->hide();
    FPage.FUi.List->hide();
    FPage.PreviewPane().SyncPreview();
    CheckViewShow(found);
    WriteLog(QStringLiteral("Documents: a checklist was opened."));
}

void TDocsChecklists::HideChecklist()
{
    // isHidden asks about the widget's own flag, not whether it is on screen, so this works while
    // the page or its window is not visible. With isVisible the call would return early then and
    // the list would stay hidden.
    if (FPage.FUi.Checklist->isHidden())
        return;
    // Both ids go together, since a run id means nothing without its checklist. With the shown id
    // empty, opening the same checklist again counts as navigation in OpenChecklist.
    FPage.FCheckId.clear();
    FCheckRunId.clear();
    FPage.FUi.Checklist->hide();
    FPage.FUi.ListRow->show();
    FPage.FUi.List->show();
    FPage.PreviewPane().SyncPreview();
}

void TDocsChecklists::OpenChecklistRun(const QString& checklistId, const QString& runId)
{
    // ChecklistOfRun does this lookup instead of ChecklistIndex. Both calls below use the id of
    // the checklist it found, not the argument.
    const qint32 index = ChecklistOfRun(FPage.Profile().Checklists, checklistId);
    if (index < 0) {
        FPage.ShowStatus(kRunChecklistGoneText, true);
        return;
    }
    const QString id = FPage.Profile().Checklists[index].Id;
    // OpenChecklist swaps the list for the view and forgets the remembered run when the checklist
    // changes, so the run has to be set after it. CheckViewShowRun then shows the same checklist
    // once more and goes to the run.
    OpenChecklist(id);
    CheckViewShowRun(id, runId);
}

QList<TCompRun> TDocsChecklists::ComputerRuns()
{
    return FPage.Profile().CompRuns;
}

// ---- the checklist view ------------------------------------------------------------------------

QString TDocsChecklists::CheckViewShownId() const
{
    return FPage.FCheckId;
}

void TDocsChecklists::CheckViewShow(const QString& id)
{
    const qint32 index = FPage.Profile().ChecklistIndex(id);
    // An unknown id changes nothing: the view and both remembered ids stay.
    if (index < 0)
        return;
    const QString found = FPage.Profile().Checklists[index].Id;
    // A remembered run belongs to one checklist, so it is dropped when another one comes up and
    // kept when the same one is shown again. For example, "a1" shown and "A1" found are the same
    // checklist, and the run stays.
    if (FPage.FCheckId.compare(found, Qt::CaseInsensitive) != 0)
        FCheckRunId.clear();
    // The id is stored before the view is told, so a call back into the page from ShowChecklist
    // would already get the new one.
    FPage.FCheckId = found;
    FPage.FUi.Checklist->ShowChecklist(found);
}

void TDocsChecklists::CheckViewShowRun(const QString& checklistId, const QString& runId)
{
    CheckViewShow(checklistId);
    // Set after CheckViewShow, which would clear it again on a change of checklist.
    FCheckRunId = runId;
    // CheckViewShow does not report an unknown id, so the lookup is repeated here. When it
    // succeeds, FCheckId holds the profile's own form of the id.
    if (FPage.Profile().ChecklistIndex(checklistId) >= 0)
        FPage.FUi.Checklist->ShowChecklistRun(FPage.FCheckId, runId);
}

void TDocsChecklists::RefreshChecklist()
{
    FPage.FUi.Checklist->Refresh();
}

// ---- the row's line and search ------------------------------------------------------------------

QString TDocsChecklists::ChecklistLine(const TChecklist& checklist) const
{
    return ChecklistLineText(checklist, FPage.Profile().Runs);
}

QStringList TDocsChecklists::MatchingChecklists(const QString& text) const
{
    // The matcher keeps lookups between searches and may rebuild them here, which is why the field
    // is mutable in a const method.
    return FCheckMatch.Matching(FPage.Profile().Checklists, text);
}

// ---- the row menu -------------------------------------------------------------------------------

void TDocsChecklists::ShowChecklistRowMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index,
                                           qint32 coll)
{
    // TextMenu is a function the host may leave unset; without it there is no menu to fill.
    if (!FPage.FHost.TextMenu)
        return;
    const qint32 found = FPage.Profile().ChecklistIndex(ChecklistIdOfKey(path));
    if (found < 0)
        return;
    const TChecklist& checklist = FPage.Profile().Checklists[found];
    // The actions run after this method has returned, so they capture this copy of the id and not
    // the reference or the index, which a changed profile could make wrong.
    const QString id = checklist.Id;
    const qint32 shown = FPage.Moving().CollOrShown(coll);
    TCheckMenuFacts facts;
    facts.Owner = checklist.Owner;
    facts.CanEdit = checklist.CanEdit;
    // True only for a row of the shown collection's list whose collection is not locked; a row in
    // Favorites gives false. The range tests stand before IsLocked so that it gets a valid index.
    facts.InShown = list == olCollection && FPage.CollShow().CollectionShown() && shown >= 0 &&
                    shown < FPage.Profile().Collections.size() && !FPage.Profile().IsLocked(shown);
    facts.OwnItems = OwnChecklistItems(FPage.Profile(), id);
    // Used only by the deletion. Unlike InShown it is also filled for a locked collection or a row
    // of another list, and it is empty when the index is out of range.
    const QString collId = shown >= 0 && shown < FPage.Profile().Collections.size()
                               ? FPage.Profile().Collections[shown].Id
                               : QString();
    QStringList captions;
    TPageActions actions;
    // ChecklistMenuEntries decides what is offered; the switch only ties an action to each entry.
    // Captions and actions must grow in step, since an action belongs to the caption at the same
    // position.
    for (const TCheckMenuEntry& entry : ChecklistMenuEntries(facts)) {
        std::function<void()> action;
        switch (entry.Do) {
        case TCheckDo::Open: action = [this, id] { OpenChecklist(id); }; break;
        case TCheckDo::PutElsewhere:
            // This entry and Delete lead to a second menu, which is handed to Later instead of
            // being opened from inside the first menu's action. The point is captured so that it
            // comes up in the same place.
            action = [this, id, at] { FPage.Later([this, id, at] { ShowPutChecklistMenu(id, at); }); };
            break;
        case TCheckDo::Delete:
            action = [this, id, collId, at] {
                FPage.Later([this, id, collId, at] { ConfirmDeleteChecklist(id, collId, at); });
            };
            break;
        case TCheckDo::TakeOut: action = FPage.Moving().TakeOutAction(path, index, coll); break;
        }
        captions << entry.Caption;
        actions << action;
    }
    FPage.Moving().AddMoveToItem(captions, actions, list, index, at, coll);
    FPage.Moving().AddMoveItems(captions, actions, list, index);
    // The point is in screen coordinates, while the menu is placed in those of the window.
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

void TDocsChecklists::ShowPutChecklistMenu(const QString& id, const QPoint& at)
{
    if (!FPage.FHost.TextMenu || FPage.Profile().ChecklistIndex(id) < 0)
        return;
    // The item carries the checklist's id and the time, not its contents, so all collections it is
    // put into refer to the same checklist.
    TDocRef ref;
    ref.ChecklistId = id;
    ref.At = docprofile::NowDays();
    // The first caption is a heading, so its action is null to keep the two lists aligned.
    QStringList captions{kPutChecklistIn};
    TPageActions actions{nullptr};
    QList<qint32> order, depths;
    // Fills order with profile indexes in tree order and depths with the matching levels. With
    // order {2, 0} and depths {0, 1}, Collections[2] comes first and Collections[0] follows one
    // level deeper.
    FPage.CollList().CollectionOrder(order, depths);
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qint32 coll = order[k];
        // Collections with an Owner are left out, so the picker lists just those whose Owner is
        // empty.
        if (coll < 0 || coll >= FPage.Profile().Collections.size() ||
            !FPage.Profile().Collections[coll].Owner.isEmpty())
            continue;
        // value() gives 0 when there is no depth for the position, where an index past the end
        // would be an error.
        captions << PickerCaption(FPage.Profile().Collections[coll].Name, depths.value(k));
        actions << FPage.CollAdd().PickAction(FPage.Profile().Collections[coll].Id, ref);
    }
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

void TDocsChecklists::ConfirmDeleteChecklist(const QString& id, const QString& collId, const QPoint& at)
{
    const qint32 index = FPage.Profile().ChecklistIndex(id);
    if (!FPage.FHost.TextMenu || index < 0)
        return;
    const QStringList captions{DeleteChecklistYesCaption(FPage.Profile().Checklists[index].Title),
                               QStringLiteral("No, keep it")};
    // Only the first answer deletes, and it goes by id because the question can stay open for a
    // while. The second just puts the focus back.
    const TPageActions actions{[this, id, collId] { DeleteChecklist(id, collId); }, [this] { FPage.FocusSearch(); }};
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

void TDocsChecklists::DeleteChecklist(const QString& id, const QString& collId)
{
    // The checklist may have gone (or become a colleague's) while the question was open.
    const qint32 index = FPage.Profile().ChecklistIndex(id);
    if (index < 0 || !FPage.Profile().Checklists[index].Owner.isEmpty())
        return;
    // The change and the save come first; the places and the current list are then filled again
    // from a profile that no longer has the checklist.
    FPage.Profile().TrashChecklist(FPage.Profile().Checklists[index].Id, collId);
    FPage.SaveProfile();
    FPage.FillPlaces();
    FPage.Search().ShowCurrent();
    FPage.ShowStatus(kDeletedChecklistText, false);
    FPage.FocusSearch();
}

// ---- the page's answers to the computer details, and its forwarders for the other parts' callers ----

void TDocsPage::OpenChecklistRun(const QString& checklistId, const QString& runId)
{
    Checklists().OpenChecklistRun(checklistId, runId);
}
QList<TCompRun> TDocsPage::ComputerRuns() { return Checklists().ComputerRuns(); }
}  // namespace pelidor
