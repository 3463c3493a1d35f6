/*
 * Decides how web links kept in collections are named, found, searched and offered in menus, and
 * builds the texts the user reads about them. These functions work from their arguments and change
 * no profile. An item counts as a web link when its WebId is not empty, and its address is what
 * makes two links the same in a search. The exception is ResolveLinkPaths, which looks for linked
 * folders, can be cancelled through a token and records each path it finds with SetFolderPath.
 */
#include "documents/page/items/DocsWebLinkRules.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "documents/index/DocIndex.h"
#include "documents/open/DocOpen.h"
#include "documents/page/DocsPageRules.h"

#include <QSet>

namespace pelidor {

namespace {

// Shared by the question for an address and the refusal of a wrong one, so both show the same
// examples.
const QString kHostExample = QStringLiteral("www.example.com");
const QString kPathExample = QStringLiteral("https://example.com/support/contact");

bool SameId(const QString& a, const QString& b)
{
    // An empty id equals nothing, not even another empty one; otherwise a search for an empty id
    // would hit items that are not web links.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString WebLinkLineText(const QString& url)
{
    QString rest = url;
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")}) {
        if (rest.startsWith(scheme, Qt::CaseInsensitive)) {
            rest = rest.mid(scheme.size());
            break;
        }
    }
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    return QStringLiteral("Web link") + kCrumbSeparator + rest;
}

QString WebLinkName(const QString& name, const QString& url)
{
    const QString trimmed = name.trimmed();
    // A name that only repeats the host is stored as empty, so it does not go on showing an old
    // host after the address changes. If WebHostOf gives "example.com", the name " Example.com "
    // becomes empty and "Help desk" stays.
    return trimmed.compare(WebHostOf(url), Qt::CaseInsensitive) == 0 ? QString() : trimmed;
}

QString WebLinkStartText(const QString& clipboard)
{
    const QString text = PathFromPastedText(clipboard);
    // Clipboard text that does not look like an address gives an empty start, so unrelated text is
    // not offered.
    return LooksLikeWebAddress(text) ? text : QString();
}

qint32 WebLinkItemIndex(const TDocCollection& collection, const QString& webId)
{
    for (qsizetype i = 0; i < collection.Items.size(); ++i)
        if (SameId(collection.Items[i].WebId, webId))
            return qint32(i);
    return -1;
}

bool FindWebLinkIn(const TDocProfile& profile, const QString& shownCollId, const QString& webId, TDocRef& ref)
{
    ref = {};
    if (webId.isEmpty())
        return false;
    // Holds the shown collection's tree first and then every collection in profile order. With
    // four collections and a shown tree of 2 and 3, the order is 2, 3, 0, 1, 2, 3; the repeats are
    // reached only when they held no match the first time.
    QList<qint32> order;
    if (!shownCollId.isEmpty() && profile.CollectionIndex(shownCollId) >= 0)
        for (const QString& id : profile.CollectionTree(shownCollId))
            order << profile.CollectionIndex(id);
    for (qint32 i = 0; i < profile.Collections.size(); ++i)
        order << i;
    for (const qint32 coll : order) {
        // An id from the tree that has no collection was added as a negative index and is passed
        // over here.
        if (coll < 0)
            continue;
        const qint32 item = WebLinkItemIndex(profile.Collections[coll], webId);
        if (item >= 0) {
            ref = profile.Collections[coll].Items[item];
            return true;
        }
    }
    return false;
}

QStringList MatchWebLinks(const QList<TDocCollection>& collections, const QString& text)
{
    const TSearchQuery query = ParseDocQuery(text);
    // An empty query finds nothing here, not everything.
    if (query.IsEmpty())
        return {};
    QStringList ids;
    QSet<QString> matched;
    for (const TDocCollection& collection : collections) {
        for (const TDocRef& item : collection.Items) {
            if (item.WebId.isEmpty())
                continue;
            // Links are told apart by address without regard to case, so one address kept in three
            // collections gives one result, with the id of the first item that matched.
            const QString address = item.WebUrl.toLower();
            if (matched.contains(address))
                continue;
            // Title and address are joined with a space, so a query can match in either and the
            // end of one does not run into the start of the other.
            const QString folded = FoldText(WebLinkTitle(item) + QLatin1Char(' ') + item.WebUrl);
            if (DocMatchLevel(folded, {}, query, false) > 0) {
                // The address is marked only after a match. If a first copy is named "Help" and a
                // second "Support", a search for "support" passes over the first and still finds
                // the second.
                matched.insert(address);
                ids << item.WebId;
            }
        }
    }
    return ids;
}

// ---- the row menu -----------------------------------------------------------------------------

QList<TWebMenuEntry> WebLinkMenuEntries(bool inShown)
{
    // Outside the shown collection the menu has Open, Copy and PutInAnother. With inShown, Rename
    // and ChangeAddress follow Copy and TakeOut comes last, six entries in all.
    QList<TWebMenuEntry> entries{{QStringLiteral("Open in the web browser"), TWebDo::Open},
                                 {QStringLiteral("Copy web link"), TWebDo::Copy}};
    if (inShown)
        entries << TWebMenuEntry{QStringLiteral("Rename..."), TWebDo::Rename}
                << TWebMenuEntry{QStringLiteral("Change the address..."), TWebDo::ChangeAddress};
    entries << TWebMenuEntry{QStringLiteral("Put it in another collection too..."), TWebDo::PutInAnother};
    if (inShown)
        entries << TWebMenuEntry{QStringLiteral("Remove from this collection"), TWebDo::TakeOut};
    return entries;
}

QString PutWebLinkHeading()
{
    return QStringLiteral("Put the web link in:");
}

// ---- linked folders ---------------------------------------------------------------------------

bool ResolveLinkPaths(const QList<TDocRoot>& links, const IAlivePtr& token, QList<QPair<QString, QString>>& found)
{
    found.clear();
    for (const TDocRoot& link : links) {
        // Asked before each link, since looking for a folder can take time. On a cancel, found
        // keeps the links done so far and their recorded paths stay, so the caller has to go by
        // the result. A null token means it cannot be cancelled.
        if (token && !token->IsAlive())
            return false;
        QString path;
        try {
            // The path known so far goes into the search along with the link.
            path = ResolveRootPath(link, FolderPathOf(link.Id));
        } catch (const std::exception&) {
            path.clear();  // a folder that cannot be looked for is not here
        }
        // A folder that was not found is left out of the result, and its recorded path is not
        // overwritten with an empty one.
        if (path.isEmpty())
            continue;
        SetFolderPath(link.Id, path);
        found << qMakePair(link.Id, path);
    }
    // Asked once more, as a cancel during the last link would otherwise pass for success. An empty
    // list gives true unless the token is already cancelled.
    return !token || token->IsAlive();
}

// ---- texts ------------------------------------------------------------------------------------

QString WebLinkGoneText()
{
    return QStringLiteral("That web link is not here any more.");
}

QString OpeningWebLinkText(const QString& title)
{
    return QStringLiteral("Opening ") + title + QStringLiteral(" in your web browser...");
}

QString OpenedWebLinkText(const QString& title)
{
    return QStringLiteral("Opened ") + title + QStringLiteral(" in your web browser.");
}

QString WebLinkFailedText(const QString& title, const QString& reason)
{
    // No full stop is added, so the text ends the way the reason ends.
    return title + QStringLiteral(" did not open: ") + reason;
}

QString WebLinkFromFileText(const QString& title, const QString& collection, const QString& fileName)
{
    return QStringLiteral("Put ") + title + QStringLiteral(" in ") + collection +
           QStringLiteral(" as a web link, made from the shortcut file ") + fileName +
           QStringLiteral(". The collection keeps the address itself, so it does not need that file.");
}

QString WebAddressQuestion()
{
    return QStringLiteral("Web address (for example ") + kHostExample + QStringLiteral(" or ") + kPathExample +
           QStringLiteral("):");
}

QString NotAWebAddressText()
{
    return QStringLiteral("That is not a web address. Type it like ") + kHostExample + QStringLiteral(" or ") +
           kPathExample + QStringLiteral(" (only http and https addresses).");
}

QString WebLinkNameQuestion(const QString& host)
{
    return QStringLiteral("Name to show for ") + host + QStringLiteral(" (empty shows the site's name):");
}

QString WebLinkRenameQuestion()
{
    return QStringLiteral("New name of the web link (empty shows the site's name):");
}

QString ChangedWebLinkText(const QString& title)
{
    return QStringLiteral("Changed the web link ") + title + QStringLiteral(".");
}

QString RenamedWebLinkText(const QString& title)
{
    return QStringLiteral("Renamed the web link to ") + title + QStringLiteral(".");
}

QString CopiedWebLinkText(const QString& address)
{
    return QStringLiteral("Copied ") + address + QStringLiteral(".");
}

}  // namespace pelidor
