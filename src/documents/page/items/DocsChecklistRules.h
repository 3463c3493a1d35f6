#pragma once
// The rules of checklists as items of collections on the Documents page, as plain data beside
// the widget (DocsChecklists.cpp draws them): the detail line of a checklist row, the
// checklists a search text finds, the run a computer's details ask for, and the entries of a
// checklist row's menu.
//
// A checklist row's menu keeps only ids from the moment it was built: the entries that act
// later (the second menus) find the checklist and the collection again by id.

#include "core/Profile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace pelidor {

// "Checklist » 3 steps", then "» shared by " and the owner for a colleague's checklist, then
// "» " and the checklist view's LastCompletedText of the runs of this checklist (its id in any case) when there
// are any.
QString ChecklistLineText(const TChecklist& checklist, const QList<TCheckRun>& runs);

// The text a search looks through, not yet folded: the title, and each step's text, note and
// script and its websites' titles and hosts.
QString ChecklistSearchText(const TChecklist& checklist);
// The ids of the checklists whose text matches the search text, in list order; none for an
// empty query.
QStringList MatchingChecklistIds(const QList<TChecklist>& checklists, const QString& text);

// MatchingChecklistIds for every keystroke: each checklist's folded text is kept while the
// checklist stays the same, since building and folding the texts is most of the time a
// search takes.
class TChecklistMatcher {
public:
    QStringList Matching(const QList<TChecklist>& checklists, const QString& text);

private:
    struct TKept {
        TChecklist Checklist;  // shares its texts with the profile's while they are unchanged
        QString Folded;
    };
    QHash<QString, TKept> FKept;  // by checklist id
};

// The index of the checklist a run names: its id compared as a share id (trimmed, without
// braces, any case); the last match; -1 when none.
qint32 ChecklistOfRun(const QList<TChecklist>& checklists, const QString& checklistId);

// How many items of own collections (no owner) open the checklist (its id in any case).
qint32 OwnChecklistItems(const TDocProfile& profile, const QString& checklistId);

// ---- the row menu ---------------------------------------------------------------------------

enum class TCheckDo { Open, PutElsewhere, Delete, TakeOut };

struct TCheckMenuEntry {
    QString Caption;
    TCheckDo Do = TCheckDo::Open;
};

struct TCheckMenuFacts {
    QString Owner;          // empty for an own checklist
    bool CanEdit = false;   // a colleague's checklist that everybody may change
    bool InShown = false;   // the row is an item of the shown collection, which may be changed
    qint32 OwnItems = 0;    // OwnChecklistItems
};

QList<TCheckMenuEntry> ChecklistMenuEntries(const TCheckMenuFacts& facts);

QString DeleteChecklistYesCaption(const QString& title);
inline const QString kPutChecklistIn = QStringLiteral("Put the checklist in:");
inline const QString kChecklistGoneText = QStringLiteral("That checklist is not here any more.");
inline const QString kRunChecklistGoneText =
    QStringLiteral("That checklist is not in your collections (or in one shared with you).");
inline const QString kDeletedChecklistText = QStringLiteral(
    "Deleted the checklist. You can put it back from Deleted, at the bottom of Collections, for 30 days.");

}  // namespace pelidor
