// Web links in collections on the Documents page: making one by typing it or from a link
// file, opening it in the browser, its row menu (rename, change the address, copy, put it in
// another collection, take it out), finding links by the search text, and finding where the
// profile's linked folders lie on this computer.
//
// What acts later (an ask bar's answer, a second menu) finds its collection again by id and
// does nothing when it is gone or has become locked meanwhile.

#include "core/Basics.h"
#include "core/Remote.h"
#include "documents/index/IndexJobs.h"
#include "documents/open/DocOpen.h"
#include "documents/page/DocsPage.h"
#include "documents/page/items/DocsWebLinkRules.h"
#include "documents/page/items/DocsWebLinks.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/page/reading/DocsSearch.h"

#include <QLineEdit>

namespace pelidor {

QString TDocsWebLinks::WebLinkLine(const TDocRef& ref) const
{
    return WebLinkLineText(ref.WebUrl);
}

// The search starts in the shown collection, so a web link put into several collections resolves
// to the shown one's item first. That matters where the copies differ in name or address.
bool TDocsWebLinks::FindWebLinkRef(const QString& webId, TDocRef& ref) const
{
    // The shown collection as ShownCollIndex finds it, without moving its remembered index.
    QString shownId = FPage.FCollKey;
    // The collection key wins. The shown index is used only when the key is empty, and only after
    // a range check; with neither, shownId stays empty and no collection is preferred.
    if (shownId.isEmpty() && FPage.FCollNo >= 0 && FPage.FCollNo < FPage.Profile().Collections.size())
        shownId = FPage.Profile().Collections[FPage.FCollNo].Id;
    return FindWebLinkIn(FPage.Profile(), shownId, webId, ref);
}

QStringList TDocsWebLinks::MatchingWebLinks(const QString& text) const
{
    return MatchWebLinks(FPage.Profile().Collections, text);
}

// ---- opening ----------------------------------------------------------------------------------

void TDocsWebLinks::OpenWebLink(const QString& id)
{
    TDocRef ref;
    if (!FindWebLinkRef(id, ref)) {
        FPage.ShowStatus(WebLinkGoneText(), true);
        return;
    }
    // The title is worked out before the browser is asked, because ref is a local and the answer
    // may arrive after this method has returned. The callback therefore holds its own copy.
    const QString title = WebLinkTitle(ref);
    FPage.ShowStatus(OpeningWebLinkText(title), false);
    OpenWebsite(FPage.FAlive, ref.WebUrl, [this, title](const QString& outcome) {
        // An empty outcome means the website was opened. Any other text is the reason, and goes
        // into the failure status.
        if (outcome.isEmpty())
            FPage.ShowStatus(OpenedWebLinkText(title), false);
        else
            FPage.ShowStatus(WebLinkFailedText(title, outcome), true);
    });
}

// ---- making and changing ----------------------------------------------------------------------

void TDocsWebLinks::AddWebLink(const QString& collId, const QString& address, const QString& name,
                               const QString& linkFile)
{
    const qint32 coll = FPage.Profile().CollectionIndex(collId);
    if (coll < 0 || FPage.CollAdd().CollLocked(coll))
        return;
    TDocRef ref;
    // Each call makes a new id, so adding the same address twice gives two items that can be
    // renamed and changed separately.
    ref.WebId = NewGuidText();
    ref.WebName = WebLinkName(name, address);
    ref.WebUrl = address;
    ref.At = docprofile::NowDays();
    FPage.CollAdd().PutInCollection(collId, ref);
    // Only a link that came from a link file gets the sentence below; a typed one ends here.
    if (linkFile.isEmpty())
        return;
    // PutInCollection returns nothing, so success is read from the profile: the collection is
    // looked up again by id, and the new web id must be among its items. Without this check the
    // status could report a link that was not added.
    const qint32 now = FPage.Profile().CollectionIndex(collId);
    if (now >= 0 && WebLinkItemIndex(FPage.Profile().Collections[now], ref.WebId) >= 0)
        FPage.ShowStatus(WebLinkFromFileText(WebLinkTitle(ref), FPage.Profile().Collections[now].Name, linkFile),
                         false);
}

// Asks two questions in a row, the address and then the name, and writes nothing itself. An empty
// webId ends in AddWebLink, a filled one in ChangeWebLinkItem. Both look the collection up again,
// so this first check only spares the user a question that could lead nowhere.
void TDocsWebLinks::AskWebLink(const QString& collId, const QString& webId)
{
    const qint32 coll = FPage.Profile().CollectionIndex(collId);
    if (coll < 0 || FPage.CollAdd().CollLocked(coll))
        return;
    QString start, oldName;
    if (webId.isEmpty()) {
        start = WebLinkStartText(ClipboardText());
    } else {
        const TDocCollection& c = FPage.Profile().Collections[coll];
        const qint32 item = WebLinkItemIndex(c, webId);
        if (item < 0)
            return;
        start = c.Items[item].WebUrl;
        oldName = c.Items[item].WebName;
    }
    // The answer comes after this method has returned, so the callback takes copies of the ids and
    // the old name, never the item number or a reference into the profile, which could have moved
    // by then.
    FPage.AskBar().ShowAsk(WebAddressQuestion(), start, [this, collId, webId, oldName](const QString& answer) {
        QString url;
        // The answer is cleaned like a pasted path before it is tested. A refused one ends the
        // whole chain with a status; neither the name question nor the address question follows.
        if (!TryWebAddress(PathFromPastedText(answer), url)) {
            FPage.ShowStatus(NotAWebAddressText(), true);
            return;
        }
        // The ask bar is still closing this question: the next one comes on a later turn.
        FPage.Later([this, collId, webId, oldName, url] {
            // The host comes from the new address, not the old one. A link called "Wiki" is
            // offered "Wiki" again, while a link without a name is offered the new host. Accepting
            // that host unchanged makes WebLinkName return an empty name, so the row goes on
            // following the address.
            const QString host = WebHostOf(url);
            FPage.AskBar().ShowAsk(
                WebLinkNameQuestion(host), oldName.isEmpty() ? host : oldName,
                [this, collId, webId, url](const QString& name) {
                    if (webId.isEmpty()) {
                        AddWebLink(collId, url, name, {});
                        return;
                    }
                    // The change captures url and name by reference. This holds only because
                    // ChangeWebLinkItem runs it before returning; if it were kept for later, the
                    // references would dangle.
                    ChangeWebLinkItem(
                        collId, webId,
                        [&](TDocRef& item) {
                            item.WebUrl = url;
                            item.WebName = WebLinkName(name, url);
                        },
                        ChangedWebLinkText);
                },
                true);
        });
    });
}

// The one place where an existing link is edited; renaming and changing the address differ only in
// the change and the sentence passed in. The order counts: the record goes back into the profile
// before saving, and the list is shown again after that, so both see the new values.
void TDocsWebLinks::ChangeWebLinkItem(const QString& collId, const QString& webId,
                                      const std::function<void(TDocRef&)>& change, QString (*doneText)(const QString&))
{
    const qint32 coll = FPage.Profile().CollectionIndex(collId);
    if (coll < 0 || FPage.Profile().IsLocked(coll))
        return;
    // The edit is made on a copy of the collection, which then replaces the stored one as a whole.
    TDocCollection record = FPage.Profile().Collections[coll];
    const qint32 item = WebLinkItemIndex(record, webId);
    if (item < 0)
        return;
    change(record.Items[item]);
    FPage.Profile().Collections[coll] = record;
    FPage.SaveProfile();
    // The title is taken from the changed record, so after a rename the status names the new
    // title.
    FPage.ShowStatus(doneText(WebLinkTitle(record.Items[item])), false);
    FPage.Search().ShowCurrent();
    FPage.FocusSearch();
}

// ---- the row menu -----------------------------------------------------------------------------

void TDocsWebLinks::ShowWebLinkMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll)
{
    if (!FPage.FHost.TextMenu)
        return;
    const QString id = WebLinkRefId(path);
    const qint32 c = FPage.Moving().CollOrShown(coll);
    // True only when the row is still the item at that place in the shown, unlocked collection.
    // The range checks must stay ahead of the indexing, since && stops at the first false. The id
    // comparison catches an index that now points at another item, for example after the list
    // changed.
    const bool inShown = FPage.CollShow().CollectionShown() && list == olCollection && c >= 0 &&
                         c < FPage.Profile().Collections.size() && index >= 0 &&
                         index < FPage.Profile().Collections[c].Items.size() && !FPage.Profile().IsLocked(c) &&
                         !id.isEmpty() &&
                         FPage.Profile().Collections[c].Items[index].WebId.compare(id, Qt::CaseInsensitive) == 0;
    TDocRef ref;
    QString collId;
    // collId is filled only here. The rename and address actions need it to find their collection,
    // so their entries belong only in a menu built with inShown true.
    if (inShown) {
        ref = FPage.Profile().Collections[c].Items[index];
        collId = FPage.Profile().Collections[c].Id;
    } else if (!FindWebLinkRef(id, ref)) {
        return;
    }
    // The two lists run in parallel: the action at a position belongs to the caption at the same
    // position, so every entry must be appended to both.
    QStringList captions;
    TPageActions actions;
    for (const TWebMenuEntry& entry : WebLinkMenuEntries(inShown)) {
        std::function<void()> action;
        switch (entry.Do) {
        case TWebDo::Open: action = [this, id] { OpenWebLink(id); }; break;
        case TWebDo::Copy:
            action = [this, url = ref.WebUrl] {
                CopyText(url);
                FPage.ShowStatus(CopiedWebLinkText(url), false);
                FPage.FocusSearch();
            };
            break;
        case TWebDo::Rename:
            action = [this, collId, id, title = WebLinkTitle(ref)] {
                FPage.AskBar().ShowAsk(
                    WebLinkRenameQuestion(), title,
                    [this, collId, id](const QString& answer) {
                        // The typed name is compared with the address the item has when the answer
                        // arrives, not the one it had when the menu opened.
                        ChangeWebLinkItem(
                            collId, id, [&](TDocRef& item) { item.WebName = WebLinkName(answer, item.WebUrl); },
                            RenamedWebLinkText);
                    },
                    true);
            };
            break;
        case TWebDo::ChangeAddress: action = [this, collId, id] { AskWebLink(collId, id); }; break;
        case TWebDo::PutInAnother:
            // The picker is a second menu, so it opens on a later turn instead of from inside the
            // first menu's action. The link and the point are copied for that.
            action = [this, ref, at] { FPage.Later([this, ref, at] { ShowWebLinkPicker(ref, at); }); };
            break;
        case TWebDo::TakeOut: action = [this, index, c] { FPage.Moving().TakeOutItem(index, c); }; break;
        }
        captions << entry.Caption;
        actions << action;
    }
    FPage.Moving().AddMoveToItem(captions, actions, list, index, at, coll);
    FPage.Moving().AddMoveItems(captions, actions, list, index);
    // The point arrives in global coordinates, while the host's menu is given one relative to the
    // page's window.
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

void TDocsWebLinks::ShowWebLinkPicker(const TDocRef& ref, const QPoint& at)
{
    if (!FPage.FHost.TextMenu)
        return;
    // The heading is a caption without an action. Its null entry keeps the actions aligned with
    // the captions that follow.
    QStringList captions{PutWebLinkHeading()};
    TPageActions actions{nullptr};
    FPage.CollAdd().AddPickerCollections(captions, actions,
                                         [&](const QString& id) { return FPage.CollAdd().PickAction(id, ref); });
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

// ---- linked folders ---------------------------------------------------------------------------

void TDocsWebLinks::ResolveLinks()
{
    // The older look is killed before the check for an empty list. Otherwise, after the last
    // folder was unlinked, its late result could fill the cleared paths again.
    if (FLinkToken)
        FLinkToken->Kill();
    FLinkToken.reset();
    if (FPage.Profile().Links.isEmpty()) {
        FPage.FLinkPaths.clear();
        return;
    }
    const IAlivePtr token = NewAlive();
    FLinkToken = token;
    // The links are copied on the UI thread, so the worker does not read the profile while the
    // page may be changing it.
    const QList<TDocRoot> links = FPage.Profile().Links;
    const IAlivePtr alive = FPage.FAlive;
    RunOnThread(QStringLiteral("Documents"), [this, token, alive, links] {
        QList<QPair<QString, QString>> found;
        if (!ResolveLinkPaths(links, token, found))
            return;
        DeliverToUi(alive, [this, token, links, found] {
            // Checked once more because a newer look may have started after the worker finished
            // but before this turn. Killing and checking both happen on the UI thread, so the
            // answer cannot change halfway through.
            if (token->IsAlive())
                LinksResolved(links, found);
        });
    });
}

void TDocsWebLinks::LinksResolved(const QList<TDocRoot>& asked, const QList<QPair<QString, QString>>& found)
{
    // A folder linked while the resolution ran keeps the path it was linked with.
    QSet<QString> askedIds;
    for (const TDocRoot& link : asked)
        askedIds.insert(AsciiLower(link.Id));
    QHash<QString, QString> paths;
    // The map is built anew, not patched. If A and B were asked, only A was found and C was linked
    // meanwhile, then A gets its found path, B loses its old one and C keeps its own.
    for (const TDocRoot& link : FPage.Profile().Links) {
        const QString key = AsciiLower(link.Id);
        if (!askedIds.contains(key) && FPage.FLinkPaths.contains(key))
            paths.insert(key, FPage.FLinkPaths.value(key));
    }
    for (const auto& [id, path] : found)
        paths.insert(AsciiLower(id), path);
    FPage.FLinkPaths = paths;
    FPage.FillFavorites();
    FPage.Reading().MergeRecent();
    // While a search text is typed and no collection is shown, the list is left as it is.
    if (FPage.CollShow().CollectionShown() || FPage.FUi.SearchBox->text().trimmed().isEmpty())
        FPage.Search().ShowCurrent();
}

// ---- the page's forwarders for the other parts' callers ----------------------------------------

}  // namespace pelidor
