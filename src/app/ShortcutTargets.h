#pragma once
// What the Computers shortcuts need of the Documents page's collections: the collections a
// shortcut can be saved into, and saving one. The Documents page (an embedded page of the
// window, EmbeddedPages.h) implements IDocsShortcuts beside TEmbeddedPage; while a window
// has no such page the "Save to collection" button says that shortcuts need the Documents
// page. An opened shortcut comes back through the page's host (TPageHost::OpenComputers),
// which the window binds to OpenComputersShortcutSeam (EmbeddedPages.h).

#include <QList>
#include <QString>
#include <QStringList>

namespace pelidor {

// The collections of the documents profile in tree order that are not locked.
struct TShortcutTargets {
    QStringList Ids;
    QStringList Names;
    QList<int> Depths;   // in the collection tree, 0 at the top
    QList<bool> Folded;  // shown folded on the Documents page
};

class IDocsShortcuts {
public:
    virtual ~IDocsShortcuts() = default;
    virtual TShortcutTargets ShortcutTargets() = 0;
    // With a non-empty trimmed newCollection, first adds a top-level collection of that
    // name and uses it instead of collectionId. Adds a shortcut item (a new id, the
    // trimmed name, the JSON text, the time now) when the collection exists and may be
    // changed, and returns the collection's name once the item is found in it; else an
    // empty text.
    virtual QString SaveShortcut(const QString& collectionId, const QString& newCollection, const QString& name,
                                 const QString& filterJson) = 0;
};

}  // namespace pelidor
