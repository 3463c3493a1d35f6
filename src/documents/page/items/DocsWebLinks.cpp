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

#include <QLineEdit>

namespace pelidor {

QString TDocsPage::WebLinkLine(const TDocRef& ref) const
{
    return WebLinkLineText(ref.WebUrl);
}

bool TDocsPage::FindWebLinkRef(const QString& webId, TDocRef& ref) const
{
    // The shown collection as ShownCollIndex finds it, without moving its remembered index.
    QString shownId = FCollKey;
    if (shownId.isEmpty() && FCollNo >= 0 && FCollNo < FProfile->Collections.size())
        shownId = FProfile->Collections[FCollNo].Id;
    return FindWebLinkIn(*FProfile, shownId, webId, ref);
}

QStringList TDocsPage::MatchingWebLinks(const QString& text) const
{
    return MatchWebLinks(FProfile->Collections, text);
}

// ---- opening ----------------------------------------------------------------------------------

void TDocsPage::OpenWebLink(const QString& id)
{
    TDocRef ref;
    if (!FindWebLinkRef(id, ref)) {
        ShowStatus(WebLinkGoneText(), true);
        return;
    }
    const QString title = WebLinkTitle(ref);
    ShowStatus(OpeningWebLinkText(title), false);
    OpenWebsite(FAlive, ref.WebUrl, [this, title](const QString& outcome) {
        if (outcome.isEmpty())
            ShowStatus(OpenedWebLinkText(title), false);
        else
            ShowStatus(WebLinkFailedText(title, outcome), true);
    });
}

// ---- making and changing ----------------------------------------------------------------------

void TDocsPage::AddWebLink(const QString& collId, const QString& address, const QString& name,
                           const QString& linkFile)
{
    const qint32 coll = FProfile->CollectionIndex(collId);
    if (coll < 0 || CollLocked(coll))
        return;
    TDocRef ref;
    ref.WebId = NewGuidText();
    ref.WebName = WebLinkName(name, address);
    ref.WebUrl = address;
    ref.At = docprofile::NowDays();
    PutInCollection(collId, ref);
    if (linkFile.isEmpty())
        return;
    const qint32 now = FProfile->CollectionIndex(collId);
    if (now >= 0 && WebLinkItemIndex(FProfile->Collections[now], ref.WebId) >= 0)
        ShowStatus(WebLinkFromFileText(WebLinkTitle(ref), FProfile->Collections[now].Name, linkFile), false);
}

void TDocsPage::AskWebLink(const QString& collId, const QString& webId)
{
    const qint32 coll = FProfile->CollectionIndex(collId);
    if (coll < 0 || CollLocked(coll))
        return;
    QString start, oldName;
    if (webId.isEmpty()) {
        start = WebLinkStartText(ClipboardText());
    } else {
        const TDocCollection& c = FProfile->Collections[coll];
        const qint32 item = WebLinkItemIndex(c, webId);
        if (item < 0)
            return;
        start = c.Items[item].WebUrl;
        oldName = c.Items[item].WebName;
    }
    ShowAsk(WebAddressQuestion(), start, [this, collId, webId, oldName](const QString& answer) {
        QString url;
        if (!TryWebAddress(PathFromPastedText(answer), url)) {
            ShowStatus(NotAWebAddressText(), true);
            return;
        }
        // The ask bar is still closing this question: the next one comes on a later turn.
        Later([this, collId, webId, oldName, url] {
            const QString host = WebHostOf(url);
            ShowAsk(
                WebLinkNameQuestion(host), oldName.isEmpty() ? host : oldName,
                [this, collId, webId, url](const QString& name) {
                    if (webId.isEmpty()) {
                        AddWebLink(collId, url, name, {});
                        return;
                    }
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

void TDocsPage::ChangeWebLinkItem(const QString& collId, const QString& webId,
                                  const std::function<void(TDocRef&)>& change, QString (*doneText)(const QString&))
{
    const qint32 coll = FProfile->CollectionIndex(collId);
    if (coll < 0 || FProfile->IsLocked(coll))
        return;
    TDocCollection record = FProfile->Collections[coll];
    const qint32 item = WebLinkItemIndex(record, webId);
    if (item < 0)
        return;
    change(record.Items[item]);
    FProfile->Collections[coll] = record;
    SaveProfile();
    ShowStatus(doneText(WebLinkTitle(record.Items[item])), false);
    ShowCurrent();
    FocusSearch();
}

// ---- the row menu -----------------------------------------------------------------------------

void TDocsPage::ShowWebLinkMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll)
{
    if (!FHost.TextMenu)
        return;
    const QString id = WebLinkRefId(path);
    const qint32 c = CollOrShown(coll);
    const bool inShown = CollectionShown() && list == olCollection && c >= 0 && c < FProfile->Collections.size() &&
                         index >= 0 && index < FProfile->Collections[c].Items.size() && !FProfile->IsLocked(c) &&
                         !id.isEmpty() &&
                         FProfile->Collections[c].Items[index].WebId.compare(id, Qt::CaseInsensitive) == 0;
    TDocRef ref;
    QString collId;
    if (inShown) {
        ref = FProfile->Collections[c].Items[index];
        collId = FProfile->Collections[c].Id;
    } else if (!FindWebLinkRef(id, ref)) {
        return;
    }
    QStringList captions;
    TPageActions actions;
    for (const TWebMenuEntry& entry : WebLinkMenuEntries(inShown)) {
        std::function<void()> action;
        switch (entry.Do) {
        case TWebDo::Open: action = [this, id] { OpenWebLink(id); }; break;
        case TWebDo::Copy:
            action = [this, url = ref.WebUrl] {
                CopyText(url);
                ShowStatus(CopiedWebLinkText(url), false);
                FocusSearch();
            };
            break;
        case TWebDo::Rename:
            action = [this, collId, id, title = WebLinkTitle(ref)] {
                ShowAsk(
                    WebLinkRenameQuestion(), title,
                    [this, collId, id](const QString& answer) {
                        ChangeWebLinkItem(
                            collId, id, [&](TDocRef& item) { item.WebName = WebLinkName(answer, item.WebUrl); },
                            RenamedWebLinkText);
                    },
                    true);
            };
            break;
        case TWebDo::ChangeAddress: action = [this, collId, id] { AskWebLink(collId, id); }; break;
        case TWebDo::PutInAnother:
            action = [this, ref, at] { Later([this, ref, at] { ShowWebLinkPicker(ref, at); }); };
            break;
        case TWebDo::TakeOut: action = [this, index, c] { TakeOutItem(index, c); }; break;
        }
        captions << entry.Caption;
        actions << action;
    }
    AddMoveToItem(captions, actions, list, index, at, coll);
    AddMoveItems(captions, actions, list, index);
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(at)));
}

void TDocsPage::ShowWebLinkPicker(const TDocRef& ref, const QPoint& at)
{
    if (!FHost.TextMenu)
        return;
    QStringList captions{PutWebLinkHeading()};
    TPageActions actions{nullptr};
    AddPickerCollections(captions, actions, [&](const QString& id) { return PickAction(id, ref); });
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(at)));
}

// ---- linked folders ---------------------------------------------------------------------------

void TDocsPage::ResolveLinks()
{
    if (FLinkToken)
        FLinkToken->Kill();
    FLinkToken.reset();
    if (FProfile->Links.isEmpty()) {
        FLinkPaths.clear();
        return;
    }
    const IAlivePtr token = NewAlive();
    FLinkToken = token;
    const QList<TDocRoot> links = FProfile->Links;
    const IAlivePtr alive = FAlive;
    RunThread([this, token, alive, links] {
        QList<QPair<QString, QString>> found;
        if (!ResolveLinkPaths(links, token, found))
            return;
        DeliverToUi(alive, [this, token, links, found] {
            if (token->IsAlive())
                LinksResolved(links, found);
        });
    });
}

void TDocsPage::LinksResolved(const QList<TDocRoot>& asked, const QList<QPair<QString, QString>>& found)
{
    // A folder linked while the resolution ran keeps the path it was linked with.
    QSet<QString> askedIds;
    for (const TDocRoot& link : asked)
        askedIds.insert(AsciiLower(link.Id));
    QHash<QString, QString> paths;
    for (const TDocRoot& link : FProfile->Links) {
        const QString key = AsciiLower(link.Id);
        if (!askedIds.contains(key) && FLinkPaths.contains(key))
            paths.insert(key, FLinkPaths.value(key));
    }
    for (const auto& [id, path] : found)
        paths.insert(AsciiLower(id), path);
    FLinkPaths = paths;
    FillFavorites();
    MergeRecent();
    if (CollectionShown() || FSearch->text().trimmed().isEmpty())
        ShowCurrent();
}

}  // namespace pelidor
