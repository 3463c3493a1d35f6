#pragma once
// The rules of putting things into collections and favourites, as plain functions beside the
// page (DocsCollAdd.cpp) that runs them: whether a reference may go into a collection and the
// sentence that says what happened, where a path outside every document folder gets its
// linked folder, and the texts of favourites, new checklists and links for checklist steps.
//
// A collection holds each thing once, by kind: a checklist by its id, a Computers shortcut by
// its id, a web link by its id or its address, a document or folder by its folder id, path,
// sheet and cell (so one workbook may be in a collection once per sheet). Ids, addresses,
// sheets and cells are compared ignoring the case of A to Z; paths exactly.
//
// A checklist goes only into a collection of the same kind of owner: own with own, received
// with received. Only whether each has an owner counts, not who it is.

#include "core/Profile.h"

#include <QString>

namespace pelidor {

// ---- putting into a collection -------------------------------------------------------------

struct TPutOutcome {
    bool Add = false;   // the reference goes in
    QString Message;    // said either way (never a problem)
};
// What putting the reference into the collection comes to.
TPutOutcome PutOutcome(const TDocProfile& profile, const TDocCollection& collection, const TDocRef& ref);

// The name a document or folder reference is known by: the last part of its path, else the
// name of its linked folder or document folder, else "?".
QString RefShownName(const TDocProfile& profile, const TDocRef& ref);

// ---- linked folders ------------------------------------------------------------------------

// The path as a reference takes it: trimmed of a trailing "/", but for "/" itself.
QString RefPathForm(const QString& path);

// Where a path outside every document folder is anchored.
struct TLinkPlan {
    QString Folder;       // the linked folder
    QString Rel;          // the path below it; empty for the folder itself
    bool Chosen = false;  // the folder was picked as such: it may get the marker
};
// A folder is its own linked folder, a file lies in its folder; under the browsed folder
// (not empty, not "/") the browsed folder is the linked one, and counts as chosen.
TLinkPlan PlanLink(const QString& path, bool folder, const QString& browseBase);

// How the marker of a new linked folder went.
struct TMarkerOutcome {
    bool Wrote = false;   // written by this link
    QString Error;        // why writing failed; empty when it was not tried or went well
};
// The status after a linked folder was made: the done text and what became of the marker.
QString LinkMadeStatus(const QString& doneText, const QString& folder, const TMarkerOutcome& marker);
// The log line about the marker; empty when none was tried.
QString LinkMadeLog(const QString& folder, const TMarkerOutcome& marker);

// ---- favourites, checklists and step links -------------------------------------------------

QString FavoriteAddedText(const QString& name, bool inDocFolder);
QString FavoriteRemovedText(const QString& name);
QString NewChecklistQuestion(const QString& collectionName);
QString ChecklistMadeText(const QString& title);

// What a checklist step's link to a document or folder is called and copied as.
struct TStepLink {
    QString Name;
    QString Text;
};
TStepLink StepLinkOf(const QString& path, bool folder, const QString& sheet, const QString& cell);
QString StepLinkCopiedText(const QString& name);

// A step link's caption: the name and, in brackets, where it is; or the name known from the
// profile and "(not found on this computer)".
QString FoundLinkCaption(const QString& path, const QString& location);
QString MissingLinkCaption(const QString& name);

}  // namespace pelidor
