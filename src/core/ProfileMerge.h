#pragma once
// Joins two Documents profiles that grew apart from one earlier text: the one saved on
// this computer ("mine") and a newer one the server holds, saved from another computer
// meanwhile ("theirs"). Records are matched by what names them: roots, folder links,
// collections, checklists, runs and trash entries by id, references (favourites, recent
// documents, collection items) by the saved search, web link, checklist or document they
// open, notes by their document, programs by file type, ticks and share states by key.
//
// With the earlier text ("base") a record one side changed and the other left alone takes
// the change, one that only one side added or removed is added or removed, and where
// both changed the same record this computer's change wins; a collection changed on both
// sides keeps the items of both. Without it (empty base, nothing known) nothing is
// removed: every record of either side is kept. The options follow the same rule.
//
// Raises EProfileText when a text is no profile.

#include <QString>

namespace pelidor {

QString MergeProfileTexts(const QString& base, const QString& mine, const QString& theirs);

}  // namespace pelidor
