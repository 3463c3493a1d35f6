// Checklists as items of collections: opening one in place of the main list and leaving it,
// the runs a computer's details open and read, the detail line of a checklist row, the
// checklists a search finds, and a checklist row's menu.
//
// The checklist itself shows in the checklist view (TChecklistView), which the page answers.

#include "computers/ChecklistRuns.h"
#include "core/Basics.h"
#include "core/DocTrash.h"
#include "documents/page/items/DocsChecklistRules.h"
#include "documents/page/collections/DocsCollMenuRules.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageWidgets.h"

#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QTimer>

namespace pelidor {

// ---- opening and leaving ------------------------------------------------------------------------

void TDocsPage::OpenChecklist(const QString& id)
{
    const qint32 index = FProfile->ChecklistIndex(id);
    if (index < 0) {
        ShowStatus(kChecklistGoneText, true);
        return;
    }
    const QString found = FProfile->Checklists[index].Id;
    if (CheckViewShownId().compare(found, Qt::CaseInsensitive) != 0)
        NavChanged();
    if (!FSearch->text().isEmpty()) {
        FSearchTimer->stop();
        const QSignalBlocker quiet(FSearch);
        FSearch->clear();
    }
    FListRow->hide();
    FList->hide();
    SyncPreview();
    CheckViewShow(found);
    WriteLog(QStringLiteral("Documents: a checklist was opened."));
}

void TDocsPage::HideChecklist()
{
    if (FCheck->isHidden())
        return;
    FCheckId.clear();
    FCheckRunId.clear();
    FCheck->hide();
    FListRow->show();
    FList->show();
    SyncPreview();
}

void TDocsPage::OpenChecklistRun(const QString& checklistId, const QString& runId)
{
    const qint32 index = ChecklistOfRun(FProfile->Checklists, checklistId);
    if (index < 0) {
        ShowStatus(kRunChecklistGoneText, true);
        return;
    }
    const QString id = FProfile->Checklists[index].Id;
    OpenChecklist(id);
    CheckViewShowRun(id, runId);
}

QList<TCompRun> TDocsPage::ComputerRuns()
{
    return FProfile->CompRuns;
}

// ---- the checklist view ------------------------------------------------------------------------

void TDocsPage::CheckViewShow(const QString& id)
{
    const qint32 index = FProfile->ChecklistIndex(id);
    if (index < 0)
        return;
    const QString found = FProfile->Checklists[index].Id;
    if (FCheckId.compare(found, Qt::CaseInsensitive) != 0)
        FCheckRunId.clear();
    FCheckId = found;
    FCheck->ShowChecklist(found);
}

void TDocsPage::CheckViewShowRun(const QString& checklistId, const QString& runId)
{
    CheckViewShow(checklistId);
    FCheckRunId = runId;
    if (FProfile->ChecklistIndex(checklistId) >= 0)
        FCheck->ShowChecklistRun(FCheckId, runId);
}

void TDocsPage::RefreshChecklist()
{
    FCheck->Refresh();
}

// ---- the row's line and search ------------------------------------------------------------------

QString TDocsPage::ChecklistLine(const TChecklist& checklist) const
{
    return ChecklistLineText(checklist, FProfile->Runs);
}

QStringList TDocsPage::MatchingChecklists(const QString& text) const
{
    return FCheckMatch.Matching(FProfile->Checklists, text);
}

// ---- the row menu -------------------------------------------------------------------------------

void TDocsPage::ShowChecklistRowMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index,
                                     qint32 coll)
{
    if (!FHost.TextMenu)
        return;
    const qint32 found = FProfile->ChecklistIndex(ChecklistIdOfKey(path));
    if (found < 0)
        return;
    const TChecklist& checklist = FProfile->Checklists[found];
    const QString id = checklist.Id;
    const qint32 shown = CollOrShown(coll);
    TCheckMenuFacts facts;
    facts.Owner = checklist.Owner;
    facts.CanEdit = checklist.CanEdit;
    facts.InShown = list == olCollection && CollectionShown() && shown >= 0 &&
                    shown < FProfile->Collections.size() && !FProfile->IsLocked(shown);
    facts.OwnItems = OwnChecklistItems(*FProfile, id);
    const QString collId = shown >= 0 && shown < FProfile->Collections.size() ? FProfile->Collections[shown].Id
                                                                                : QString();
    QStringList captions;
    TPageActions actions;
    for (const TCheckMenuEntry& entry : ChecklistMenuEntries(facts)) {
        std::function<void()> action;
        switch (entry.Do) {
        case TCheckDo::Open: action = [this, id] { OpenChecklist(id); }; break;
        case TCheckDo::PutElsewhere:
            action = [this, id, at] { Later([this, id, at] { ShowPutChecklistMenu(id, at); }); };
            break;
        case TCheckDo::Delete:
            action = [this, id, collId, at] { Later([this, id, collId, at] { ConfirmDeleteChecklist(id, collId, at); }); };
            break;
        case TCheckDo::TakeOut: action = TakeOutAction(path, index, coll); break;
        }
        captions << entry.Caption;
        actions << action;
    }
    AddMoveToItem(captions, actions, list, index, at, coll);
    AddMoveItems(captions, actions, list, index);
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(at)));
}

void TDocsPage::ShowPutChecklistMenu(const QString& id, const QPoint& at)
{
    if (!FHost.TextMenu || FProfile->ChecklistIndex(id) < 0)
        return;
    TDocRef ref;
    ref.ChecklistId = id;
    ref.At = docprofile::NowDays();
    QStringList captions{kPutChecklistIn};
    TPageActions actions{nullptr};
    QList<qint32> order, depths;
    CollectionOrder(order, depths);
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qint32 coll = order[k];
        if (coll < 0 || coll >= FProfile->Collections.size() || !FProfile->Collections[coll].Owner.isEmpty())
            continue;
        captions << PickerCaption(FProfile->Collections[coll].Name, depths.value(k));
        actions << PickAction(FProfile->Collections[coll].Id, ref);
    }
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(at)));
}

void TDocsPage::ConfirmDeleteChecklist(const QString& id, const QString& collId, const QPoint& at)
{
    const qint32 index = FProfile->ChecklistIndex(id);
    if (!FHost.TextMenu || index < 0)
        return;
    const QStringList captions{DeleteChecklistYesCaption(FProfile->Checklists[index].Title),
                               QStringLiteral("No, keep it")};
    const TPageActions actions{[this, id, collId] { DeleteChecklist(id, collId); }, [this] { FocusSearch(); }};
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(at)));
}

void TDocsPage::DeleteChecklist(const QString& id, const QString& collId)
{
    // The checklist may have gone (or become a colleague's) while the question was open.
    const qint32 index = FProfile->ChecklistIndex(id);
    if (index < 0 || !FProfile->Checklists[index].Owner.isEmpty())
        return;
    FProfile->TrashChecklist(FProfile->Checklists[index].Id, collId);
    SaveProfile();
    FillPlaces();
    ShowCurrent();
    ShowStatus(kDeletedChecklistText, false);
    FocusSearch();
}

}  // namespace pelidor
