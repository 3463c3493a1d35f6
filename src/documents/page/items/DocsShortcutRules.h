#pragma once
// The Computers shortcuts kept in collections, without widgets: a shortcut's name, where one
// is found by its id, the collections one may be saved into, a new shortcut item, and the
// entries of a shortcut row's menu.
//
// The shortcut's filter text belongs to the Computers page: it is stored as it came and
// handed back unchanged; only its "what" member is read here, for the row's detail line.
// Shortcut ids are compared without regard to the case of A to Z; copies of one shortcut in
// several collections share its id.

#include "app/ShortcutTargets.h"
#include "core/Profile.h"

#include <QList>
#include <QString>
#include <functional>

namespace pelidor {

// The trimmed name, or "Computers" for a shortcut saved without one.
QString ShortcutName(const TDocRef& ref);

// The first shortcut item with the id: in the collections named by firstIds (in that order),
// then in all collections in profile order. False with an empty reference when there is none.
bool FindShortcutIn(const TDocProfile& profile, const QStringList& firstIds, const QString& id, TDocRef& ref);

// Every collection in tree order that is not locked, with its depth and whether it shows
// folded (folded answers that for a profile index).
TShortcutTargets ShortcutTargetsOf(const TDocProfile& profile, const std::function<bool(qint32)>& folded);

// A shortcut item: a new id, the trimmed name, the filter text as it came, made at the time.
TDocRef NewShortcutRef(const QString& name, const QString& filter, double at);

enum class TShortcutDo { Open, Rename, CopyTo, TakeOut };
struct TShortcutMenuEntry {
    QString Caption;
    TShortcutDo Do;
};
// Renaming and taking out are offered only for an item of the shown collection that may be
// changed; the move entries of the row's list follow the entries.
QList<TShortcutMenuEntry> ShortcutMenuEntries(bool itemOfShown);

inline const QString kShortcutGoneText = QStringLiteral("That Computers shortcut is not here any more.");
inline const QString kNoComputersWindowsText = QStringLiteral("Computers windows cannot be opened from here.");
inline const QString kRenameShortcutQuestion = QStringLiteral("New name of the Computers shortcut:");
inline const QString kPutShortcutHeading = QStringLiteral("Put the shortcut in:");
QString RenamedShortcutText(const QString& name);

}  // namespace pelidor
