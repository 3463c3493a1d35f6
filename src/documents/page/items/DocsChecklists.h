#pragma once
// Checklists as items of the collections of the Documents page: the part opens a checklist
// in place of the main list and leaves it, opens the run a computer's details ask for,
// gives a checklist row its detail line, finds checklists by the search text (with the
// matcher's lookups, made again when the checklists change) and answers a checklist row's
// menu. It owns the run the checklist view was asked to show; the checklist view itself,
// and the id of the checklist it shows, are the page's.
//
// Everything runs on the UI thread. What acts later (the second menus, the confirmed
// deletion) finds its checklist again by id and does nothing when it is gone. The part
// draws nothing itself: the checklist view follows the zoom on its own.

#include "core/Profile.h"
#include "documents/page/items/DocsChecklistRules.h"
#include "documents/page/pointer/DocsPointerRules.h"

#include <QPoint>
#include <QStringList>

namespace pelidor {

class TDocsPage;

class TDocsChecklists {
public:
    explicit TDocsChecklists(TDocsPage& page) : FPage(page) {}
    TDocsChecklists(const TDocsChecklists&) = delete;
    TDocsChecklists& operator=(const TDocsChecklists&) = delete;

    // Shows the checklist in place of the main list (a problem status when it is gone).
    void OpenChecklist(const QString& id);
    // The main list again in place of the checklist view.
    void HideChecklist();
    void RefreshChecklist();
    // A run of a checklist, for the computer details: the checklist opened at the run.
    void OpenChecklistRun(const QString& checklistId, const QString& runId);
    QList<TCompRun> ComputerRuns();
    // The detail line of a checklist row.
    QString ChecklistLine(const TChecklist& checklist) const;
    // The checklists that match a search text (ids, profile order).
    QStringList MatchingChecklists(const QString& text) const;
    // The menu of a checklist row of the main list or Favorites (index and coll: the item
    // in the shown collection's tree, -1 when the row is none).
    void ShowChecklistRowMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll);
    // The run the checklist view was asked to show (tests look at it).
    QString ShownChecklistRun() const { return FCheckRunId; }

private:
    // What the checklist view does itself once it is built: the id it shows, showing a
    // checklist, and showing one of its runs.
    QString CheckViewShownId() const;
    void CheckViewShow(const QString& id);
    void CheckViewShowRun(const QString& checklistId, const QString& runId);
    // The second menus of a checklist row, and the deletion they confirm.
    void ShowPutChecklistMenu(const QString& id, const QPoint& at);
    void ConfirmDeleteChecklist(const QString& id, const QString& collId, const QPoint& at);
    void DeleteChecklist(const QString& id, const QString& collId);

    TDocsPage& FPage;
    QString FCheckRunId;
    mutable TChecklistMatcher FCheckMatch;
};

}  // namespace pelidor
