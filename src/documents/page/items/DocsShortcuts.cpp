// The Computers shortcuts in the collections of the Documents page: the collections the
// Computers page may save a shortcut into, saving one, opening one in a Computers window
// through the window, renaming it and its row menu.
//
// What acts later (the rename's answer, the second menu) finds its collection and shortcut
// again by id and does nothing when either is gone or the collection became locked.

#include "core/Basics.h"
#include "documents/page/DocsPage.h"
#include "documents/page/items/DocsShortcutRules.h"
#include "platform/Text.h"

namespace pelidor {

TShortcutTargets TDocsPage::ShortcutTargets()
{
    return ShortcutTargetsOf(*FProfile, [this](qint32 coll) { return IsFolded(coll); });
}

QString TDocsPage::SaveShortcut(const QString& collId, const QString& newCollection, const QString& name,
                                const QString& filter)
{
    // Anything put into a profile that has not been read yet would be lost when it arrives.
    if (!FProfileLoaded)
        return {};
    // The Computers page hears of a failure only through the empty answer.
    try {
        return PutShortcut(collId, newCollection, name, filter);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Documents: saving a Computers shortcut failed: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

QString TDocsPage::PutShortcut(const QString& collId, const QString& newCollection, const QString& name,
                               const QString& filter)
{
    QString target = collId;
    const QString made = newCollection.trimmed();
    if (!made.isEmpty()) {
        TDocCollection collection;
        collection.Id = NewGuidText();
        collection.Name = made;
        FProfile->Collections << collection;
        target = collection.Id;
    }
    const qint32 coll = FProfile->CollectionIndex(target);
    if (coll < 0 || CollLocked(coll))
        return {};
    const TDocRef ref = NewShortcutRef(name, filter, docprofile::NowDays());
    PutInCollection(target, ref);
    const qint32 now = FProfile->CollectionIndex(target);
    if (now < 0)
        return {};
    for (const TDocRef& item : FProfile->Collections[now].Items)
        if (SameTextAscii(item.FilterId, ref.FilterId))
            return FProfile->Collections[now].Name;
    return {};
}

bool TDocsPage::FindShortcutRef(const QString& id, TDocRef& ref)
{
    const qint32 shown = ShownCollIndex();
    QStringList first;
    if (shown >= 0 && shown < FProfile->Collections.size())
        first = FProfile->CollectionTree(FProfile->Collections[shown].Id);
    return FindShortcutIn(*FProfile, first, id, ref);
}

void TDocsPage::OpenShortcut(const QString& key)
{
    TDocRef ref;
    if (!FindShortcutRef(key, ref)) {
        ShowStatus(kShortcutGoneText, true);
        return;
    }
    if (!FHost.OpenComputers) {
        ShowStatus(kNoComputersWindowsText, true);
        return;
    }
    FHost.OpenComputers(ShortcutName(ref), ref.Filter);
}

void TDocsPage::RenameShortcut(qint32 index, qint32 coll)
{
    const qint32 c = CollOrShown(coll);
    if (c < 0 || c >= FProfile->Collections.size() || CollLocked(c) || index < 0 ||
        index >= FProfile->Collections[c].Items.size())
        return;
    const QString collId = FProfile->Collections[c].Id;
    const TDocRef& item = FProfile->Collections[c].Items[index];
    const QString id = item.FilterId;
    ShowAsk(kRenameShortcutQuestion, ShortcutName(item), [this, collId, id](const QString& answer) {
        const qint32 again = FProfile->CollectionIndex(collId);
        if (again < 0 || FProfile->IsLocked(again))
            return;
        TDocCollection record = FProfile->Collections[again];
        const QString name = answer.trimmed();
        for (TDocRef& each : record.Items) {
            if (SameTextAscii(each.FilterId, id)) {
                each.FilterName = name;
                FProfile->Collections[again] = record;
                SaveProfile();
                ShowStatus(RenamedShortcutText(name), false);
                ShowCurrent();
                return;
            }
        }
    });
}

void TDocsPage::ShowShortcutMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll)
{
    if (!FHost.TextMenu)
        return;
    const QString id = ComputersRefKey(path);
    const qint32 c = CollOrShown(coll);
    const QList<TDocCollection>& colls = FProfile->Collections;
    const bool itemOfShown = CollectionShown() && list == olCollection && c >= 0 && c < colls.size() &&
                             index >= 0 && index < colls[c].Items.size() && !FProfile->IsLocked(c) &&
                             SameTextAscii(colls[c].Items[index].FilterId, id);
    TDocRef ref;
    if (itemOfShown)
        ref = colls[c].Items[index];
    else if (!FindShortcutRef(id, ref))
        return;
    QStringList captions;
    TPageActions actions;
    for (const TShortcutMenuEntry& entry : ShortcutMenuEntries(itemOfShown)) {
        captions << entry.Caption;
        switch (entry.Do) {
        case TShortcutDo::Open: actions << [this, id] { OpenShortcut(id); }; break;
        case TShortcutDo::Rename: actions << [this, index, c] { RenameShortcut(index, c); }; break;
        case TShortcutDo::CopyTo:
            actions << [this, ref, at] { Later([this, ref, at] { ShowShortcutCopyMenu(ref, at); }); };
            break;
        case TShortcutDo::TakeOut: actions << [this, index, c] { TakeOutItem(index, c); }; break;
        }
    }
    AddMoveToItem(captions, actions, list, index, at, coll);
    AddMoveItems(captions, actions, list, index);
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(at)));
}

void TDocsPage::ShowShortcutCopyMenu(const TDocRef& ref, const QPoint& at)
{
    if (!FHost.TextMenu)
        return;
    QStringList captions{kPutShortcutHeading};
    TPageActions actions{nullptr};
    QList<qint32> order, depths;
    CollectionOrder(order, depths);
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qint32 coll = order[k];
        if (FProfile->IsLocked(coll))
            continue;
        captions << PickerCaption(FProfile->Collections[coll].Name, depths[k]);
        actions << PickAction(FProfile->Collections[coll].Id, ref);
    }
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(at)));
}

}  // namespace pelidor
