#pragma once
// Shared collections: the share body of a collection tree and the ownership rules of
// own and received collections. The operations on a profile are members of TDocProfile
// (IsForeign, IsLocked, TreeTopOf, SameOwnerTree, SharedTopOf, CollectionShareBody,
// ApplyShareBody, SetForeignCollections); reading a body is the function below.
//
// Share body: one JSON object with the arrays "collections" (top first, then the tree
// in CollectionTree order), "checklists", "folders" and "notes", written compact.
//
// A body comes from other users. What it holds is data to show: its folder definitions
// are never opened or resolved because a body says so, a web link keeps only an http or
// https address, and a document path must stay inside its folder.

#include "core/Profile.h"

namespace pelidor {

// Reads a share body and appends its records to the four lists (none is cleared).
// Collections, checklists and notes are marked with the owner ("someone" when empty)
// and the edit right. A body that is no JSON object adds nothing; nothing raises.
// Dropped on the way in: records without an id, notes without text or path, web links
// whose address is not http or https, and references or notes whose path is absolute
// or climbs out of its folder ("..").
void ReadShareBody(const QString& body, const QString& owner, bool canEdit, QList<TDocCollection>& collections,
                   QList<TDocRoot>& roots, QList<TChecklist>& checklists, QList<TDocNote>& notes);

// Whether a web address has a scheme a web link may have: http or https.
bool IsWebLinkAddress(const QString& url);
// Whether a relative path from outside stays inside its folder: not absolute, no drive,
// no ".." part ('/' and '\' both separate parts).
bool IsContainedRelPath(const QString& relPath);

}  // namespace pelidor
