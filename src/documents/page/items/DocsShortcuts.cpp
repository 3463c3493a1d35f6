// The Computers shortcuts in the collections of the Documents page: the collections the
// Computers page may save a shortcut into, saving one, opening one in a Computers window
// through the window, renaming it and its row menu.
//
// What acts later (the rename's answer, the second menu) finds its collection and shortcut
// again by id and does nothing when either is gone or the collection became locked.

#include "core/Basics.h"
#include "documents/page/DocsPage.h"
#include "documents/page/items/DocsShortcutRules.h"
#include "documents/page/items/DocsShortcuts.h"
#include "platform/Text.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollList.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/collections/DocsCollMenuRules.h"

namespace pelidor {

TShortcutTargets TDocsShortcuts::ShortcutTargets()
{
    // Folding is a matter of the page's list and not of the profile, so it is passed in as a
    // function that is asked once for each unlocked collection.
    return ShortcutTargetsOf(FPage.Profile(), [this](qint32 coll) { return FPage.CollList().IsFolded(coll); });
}

QString TDocsShortcuts::SaveShortcut(const QString& collId, const QString& newCollection, const QString& name,
                                     const QString& filter)
{
    // Anything put into a profile that has not been read yet would be lost when it arrives.
    if (!FPage.ProfileLoaded())
        return {};
    // The Computers page hears of a failure only through the empty answer.
    try {
        // The work is a separate method so that one try covers all of it; an exception is logged
        // and becomes the same empty answer as a refused save.
        return PutShortcut(collId, newCollection, name, filter);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Documents: saving a Computers shortcut failed: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

QString TDocsShortcuts::PutShortcut(const QString& collId, const QString& newCollection, const QString& name,
                                    const QString& filter)
{
    QString target = collId;
    const QString made = newCollection.trimmed();
    // A new name that is not blank wins over collId: the collection is made at the end of the
    // profile and becomes the target. A name of spaces only is ignored and collId is used.
    if (!made.isEmpty()) {
        TDocCollection collection;
        collection.Id = NewGuidText();
        collection.Name = made;
        FPage.Profile().Collections << collection;
        target = collection.Id;
    }
    // Covers an id that is unknown or empty as well as a locked collection, before an item is
    // made.
    const qint32 coll = FPage.Profile().CollectionIndex(target);
    if (coll < 0 || FPage.CollAdd().CollLocked(coll))
        return {};
    const TDocRef ref = NewShortcutRef(name, filter, docprofile::NowDays());
    FPage.CollAdd().PutInCollection(target, ref);
    // Success is judged by the outcome: the collection is looked up again, as the call above may
    // have changed the list, and must now hold an item with the new id. Its name is returned only
    // then, so a put that did not happen gives the empty answer.
    const qint32 now = FPage.Profile().CollectionIndex(target);
    if (now < 0)
        return {};
    for (const TDocRef& item : FPage.Profile().Collections[now].Items)
        if (SameTextAscii(item.FilterId, ref.FilterId))
            return FPage.Profile().Collections[now].Name;
    return {};
}

bool TDocsShortcuts::FindShortcutRef(const QString& id, TDocRef& ref)
{
    // Copies of a shortcut share one id, but renaming changes just one of them. Searching the
    // shown tree first therefore finds the copy the user is looking at: if the shown collection
    // calls it "Lab" and an earlier one "Office", the answer is "Lab".
    const qint32 shown = FPage.ShownCollIndex();
    QStringList first;
    if (shown >= 0 && shown < FPage.Profile().Collections.size())
        first = FPage.Profile().CollectionTree(FPage.Profile().Collections[shown].Id);
    return FindShortcutIn(FPage.Profile(), first, id, ref);
}

void TDocsShortcuts::OpenShortcut(const QString& key)
{
    TDocRef ref;
    // This is tested before the host's function, so a shortcut that is gone is reported as gone
    // even where no windows can be opened.
    if (!FindShortcutRef(key, ref)) {
        FPage.ShowStatus(kShortcutGoneText, true);
        return;
    }
    if (!FPage.FHost.OpenComputers) {
        FPage.ShowStatus(kNoComputersWindowsText, true);
        return;
    }
    // ShortcutName and not the stored name, so a shortcut without a name opens under "Computers".
    FPage.FHost.OpenComputers(ShortcutName(ref), ref.Filter);
}

void TDocsShortcuts::RenameShortcut(qint32 index, qint32 coll)
{
    const qint32 c = FPage.Moving().CollOrShown(coll);
    // The order matters: the collection index is checked before it is used for the lock and the
    // items, and the item index before it is used below.
    if (c < 0 || c >= FPage.Profile().Collections.size() || FPage.CollAdd().CollLocked(c) || index < 0 ||
        index >= FPage.Profile().Collections[c].Items.size())
        return;
    // Both ids are copied because the answer comes later, when the reference and the indexes may
    // no longer fit the profile.
    const QString collId = FPage.Profile().Collections[c].Id;
    const TDocRef& item = FPage.Profile().Collections[c].Items[index];
    const QString id = item.FilterId;
    FPage.AskBar().ShowAsk(kRenameShortcutQuestion, ShortcutName(item), [this, collId, id](const QString& answer) {
        const qint32 again = FPage.Profile().CollectionIndex(collId);
        if (again < 0 || FPage.Profile().IsLocked(again))
            return;
        // The change is made in a copy of the collection, which then replaces the stored one as a
        // whole. The loop runs over the copy, so the assignment does not disturb it.
        TDocCollection record = FPage.Profile().Collections[again];
        const QString name = answer.trimmed();
        for (TDocRef& each : record.Items) {
            // Searching by id finds the item even when it has moved within the collection since
            // the question was asked. The first match is renamed and the loop ends there.
            if (SameTextAscii(each.FilterId, id)) {
                each.FilterName = name;
                FPage.Profile().Collections[again] = record;
                FPage.SaveProfile();
                FPage.ShowStatus(RenamedShortcutText(name), false);
                FPage.Search().ShowCurrent();
                return;
            }
        }
    });
}

void TDocsShortcuts::ShowShortcutMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index,
                                      qint32 coll)
{
    if (!FPage.FHost.TextMenu)
        return;
    const QString id = ComputersRefKey(path);
    const qint32 c = FPage.Moving().CollOrShown(coll);
    const QList<TDocCollection>& colls = FPage.Profile().Collections;
    // The row may be treated as an item only when the index still leads to this shortcut, so the
    // id at that position is compared too. With three items, index 3 already fails the range test,
    // and index 1 fails if another shortcut now stands there. A locked collection also gives
    // false, which leaves out Rename and TakeOut.
    const bool itemOfShown = FPage.CollShow().CollectionShown() && list == olCollection && c >= 0 && c < colls.size() &&
                             index >= 0 && index < colls[c].Items.size() && !FPage.Profile().IsLocked(c) &&
                             SameTextAscii(colls[c].Items[index].FilterId, id);
    TDocRef ref;
    // The item itself is taken where possible, so that a copy made from this row gets this row's
    // name and filter and not those of another item with the same id.
    if (itemOfShown)
        ref = colls[c].Items[index];
    else if (!FindShortcutRef(id, ref))
        return;
    QStringList captions;
    TPageActions actions;
    for (const TShortcutMenuEntry& entry : ShortcutMenuEntries(itemOfShown)) {
        captions << entry.Caption;
        switch (entry.Do) {
        // Opening goes by id, while renaming and taking out go by position. Those two capture c,
        // already resolved, so showing another collection in the meantime does not redirect them.
        case TShortcutDo::Open: actions << [this, id] { OpenShortcut(id); }; break;
        case TShortcutDo::Rename: actions << [this, index, c] { RenameShortcut(index, c); }; break;
        case TShortcutDo::CopyTo:
            // The whole item is captured by value, so the second menu can still offer it if the
            // original has been removed by then.
            actions << [this, ref, at] { FPage.Later([this, ref, at] { ShowShortcutCopyMenu(ref, at); }); };
            break;
        case TShortcutDo::TakeOut: actions << [this, index, c] { FPage.Moving().TakeOutItem(index, c); }; break;
        }
    }
    // The move entries come last and extend both lists together, which keeps captions and actions
    // aligned.
    FPage.Moving().AddMoveToItem(captions, actions, list, index, at, coll);
    FPage.Moving().AddMoveItems(captions, actions, list, index);
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

void TDocsShortcuts::ShowShortcutCopyMenu(const TDocRef& ref, const QPoint& at)
{
    if (!FPage.FHost.TextMenu)
        return;
    // The heading cannot be chosen: its action is null, and it keeps the positions of both lists
    // equal.
    QStringList captions{kPutShortcutHeading};
    TPageActions actions{nullptr};
    QList<qint32> order, depths;
    FPage.CollList().CollectionOrder(order, depths);
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qint32 coll = order[k];
        if (FPage.Profile().IsLocked(coll))
            continue;
        captions << PickerCaption(FPage.Profile().Collections[coll].Name, depths[k]);
        // The item is passed on with its FilterId unchanged, so what is put elsewhere is another
        // copy of the same shortcut. The collection goes by id, which still fits if indexes shift
        // before a choice is made.
        actions << FPage.CollAdd().PickAction(FPage.Profile().Collections[coll].Id, ref);
    }
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

// ---- the page's answers to the Computers page, and its forwarders for the other parts' callers ----

TShortcutTargets TDocsPage::ShortcutTargets() { return Shortcuts().ShortcutTargets(); }
QString TDocsPage::SaveShortcut(const QString& collId, const QString& newCollection, const QString& name,
                                const QString& filter)
{
    return Shortcuts().SaveShortcut(collId, newCollection, name, filter);
}
}  // namespace pelidor
