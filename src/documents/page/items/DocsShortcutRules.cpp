/*
 * Answers questions about Computers shortcuts from a profile handed in: the name to show, where an
 * id is found, which collections can take one and what a row's menu offers. Nothing here changes
 * the profile or keeps state between calls; TDocsShortcuts does the saving and showing with the
 * results. An item counts as a shortcut when its FilterId is not empty, and lookups hand out a
 * copy that stays valid when the profile changes.
 */
#include "documents/page/items/DocsShortcutRules.h"

#include "documents/page/collections/DocsCollListRules.h"
#include "platform/Text.h"

namespace pelidor {

QString ShortcutName(const TDocRef& ref)
{
    // A name of nothing but spaces counts as none.
    const QString name = ref.FilterName.trimmed();
    return name.isEmpty() ? QStringLiteral("Computers") : name;
}

bool FindShortcutIn(const TDocProfile& profile, const QStringList& firstIds, const QString& id, TDocRef& ref)
{
    ref = {};
    if (id.isEmpty())
        return false;
    const auto findIn = [&](const TDocCollection& collection) {
        for (const TDocRef& item : collection.Items) {
            if (!item.FilterId.isEmpty() && SameTextAscii(item.FilterId, id)) {
                ref = item;
                return true;
            }
        }
        return false;
    };
    // Ids that no longer name a collection are passed over. The second loop visits these
    // collections again, which cannot change the result as they held no match.
    for (const QString& first : firstIds) {
        const qint32 coll = profile.CollectionIndex(first);
        if (coll >= 0 && findIn(profile.Collections[coll]))
            return true;
    }
    for (const TDocCollection& collection : profile.Collections)
        if (findIn(collection))
            return true;
    return false;
}

TShortcutTargets ShortcutTargetsOf(const TDocProfile& profile, const std::function<bool(qint32)>& folded)
{
    TShortcutTargets targets;
    QList<qint32> order, depths;
    CollectionOrderOf(profile.Collections, order, depths);
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qint32 coll = order[k];
        if (profile.IsLocked(coll))
            continue;
        // The four lists grow in step, so one position describes one collection in all of them.
        targets.Ids << profile.Collections[coll].Id;
        targets.Names << profile.Collections[coll].Name;
        targets.Depths << depths[k];
        // Without a folded function every collection is reported as not folded.
        targets.Folded << (folded && folded(coll));
    }
    return targets;
}

TDocRef NewShortcutRef(const QString& name, const QString& filter, double at)
{
    TDocRef ref;
    ref.FilterId = NewGuidText();
    ref.FilterName = name.trimmed();
    ref.Filter = filter;
    ref.At = at;
    return ref;
}

QList<TShortcutMenuEntry> ShortcutMenuEntries(bool itemOfShown)
{
    // For an item of the shown collection this gives Open, Rename, CopyTo, TakeOut; otherwise just
    // Open and CopyTo.
    QList<TShortcutMenuEntry> entries{{QStringLiteral("Open in a Computers window"), TShortcutDo::Open}};
    if (itemOfShown)
        entries << TShortcutMenuEntry{QStringLiteral("Rename..."), TShortcutDo::Rename};
    entries << TShortcutMenuEntry{QStringLiteral("Put it in another collection too..."), TShortcutDo::CopyTo};
    if (itemOfShown)
        entries << TShortcutMenuEntry{QStringLiteral("Remove from this collection"), TShortcutDo::TakeOut};
    return entries;
}

QString RenamedShortcutText(const QString& name)
{
    return QStringLiteral("Renamed the Computers shortcut to ") + name + QLatin1Char('.');
}

}  // namespace pelidor
