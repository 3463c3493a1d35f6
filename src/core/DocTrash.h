#pragma once
// The documents trash: deleted collection trees and checklists wait in the profile's
// Trash list, newest first, until they are restored or purged. The operations are
// members of TDocProfile (TrashCollection, TrashChecklist, RestoreTrash, PurgeTrash);
// this header names the trash's constants.

#include "core/Profile.h"

namespace pelidor {

// An entry deleted more than this many days ago is purged.
inline constexpr double TrashKeepDays = 30.0;

// The kinds of trash entry.
inline const QString TrashKindCollection = QStringLiteral("collection");
inline const QString TrashKindChecklist = QStringLiteral("checklist");

// The name of the collection made to hold a restored checklist whose collection is gone.
inline const QString RestoredCollectionName = QStringLiteral("Restored");

}  // namespace pelidor
