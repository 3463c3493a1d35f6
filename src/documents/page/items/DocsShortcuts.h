#pragma once
// The Computers shortcuts in the collections of the Documents page: the part answers the
// Computers page (the collections a shortcut may be saved into, and saving one), opens a
// shortcut in a Computers window through the window, renames it and shows its row menu.
// It holds no state of its own: the shortcuts live in the page's profile.
//
// Everything runs on the UI thread. What acts later (the rename's answer, the second menu)
// finds its collection and shortcut again by id and does nothing when either is gone or
// the collection became locked. The part draws nothing itself: its rows and menus are the
// page's lists and menus.

#include "app/ShortcutTargets.h"
#include "core/Profile.h"
#include "documents/page/pointer/DocsPointerRules.h"

#include <QPoint>

namespace pelidor {

class TDocsPage;

class TDocsShortcuts {
public:
    explicit TDocsShortcuts(TDocsPage& page) : FPage(page) {}
    TDocsShortcuts(const TDocsShortcuts&) = delete;
    TDocsShortcuts& operator=(const TDocsShortcuts&) = delete;

    // The collections the Computers page may save a shortcut into.
    TShortcutTargets ShortcutTargets();
    // Saves a shortcut into the collection (or a new one named newCollection): the name of
    // the collection it went into, empty when it could not be saved.
    QString SaveShortcut(const QString& collId, const QString& newCollection, const QString& name,
                         const QString& filter);
    // The shortcut with that id (any case): in the shown collection's tree first, then in all
    // collections; false with an empty reference when there is none.
    bool FindShortcutRef(const QString& id, TDocRef& ref);
    // Opens the shortcut with that id in a Computers window.
    void OpenShortcut(const QString& key);
    // Asks for a new name of the collection's item (the shown collection for a negative one).
    void RenameShortcut(qint32 index, qint32 coll);
    // The menu of a shortcut row of a list (an item of a collection with index and coll, else -1).
    void ShowShortcutMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll);

private:
    // SaveShortcut's work on a loaded profile.
    QString PutShortcut(const QString& collId, const QString& newCollection, const QString& name,
                        const QString& filter);
    // The second menu of a shortcut row: a copy of the item into another collection.
    void ShowShortcutCopyMenu(const TDocRef& ref, const QPoint& at);

    TDocsPage& FPage;
};

}  // namespace pelidor
