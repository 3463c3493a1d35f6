#pragma once
// Web links in the collections of the Documents page: the part makes them (typed or from a
// link file), opens them in the browser, answers their row menu, finds them by id and by
// the search text, and owns the running look for where the profile's linked folders lie on
// this computer (a newer look kills an older one). The links live in the page's profile;
// the found paths of the linked folders are the page's, shared with its other parts.
//
// Everything runs on the UI thread but for the look for the linked folders, which answers
// on the UI thread only while the page lives and while it is the newest look. The part
// draws nothing itself: its rows and menus are the page's lists and menus.

#include "core/Async.h"
#include "core/Profile.h"
#include "documents/page/pointer/DocsPointerRules.h"

#include <QPoint>
#include <QStringList>
#include <functional>

namespace pelidor {

class TDocsPage;

class TDocsWebLinks {
public:
    explicit TDocsWebLinks(TDocsPage& page) : FPage(page) {}
    TDocsWebLinks(const TDocsWebLinks&) = delete;
    TDocsWebLinks& operator=(const TDocsWebLinks&) = delete;

    // The web links that match a search text (ids, profile order).
    QStringList MatchingWebLinks(const QString& text) const;
    // The web link with that id in any collection; false when there is none.
    bool FindWebLinkRef(const QString& webId, TDocRef& ref) const;
    // The detail line of a web link row.
    QString WebLinkLine(const TDocRef& ref) const;
    // Opens the link with that id in the browser and says how it went.
    void OpenWebLink(const QString& id);
    // Puts a new link into the collection (nothing when it is gone or locked); linkFile
    // names the link file it came from, for the status line.
    void AddWebLink(const QString& collId, const QString& address, const QString& name, const QString& linkFile);
    // The ask bar for a new link's address (webId empty) or a link's new address, then its name.
    void AskWebLink(const QString& collId, const QString& webId);
    // Looks for where the profile's linked folders lie on this computer, in the background;
    // a newer look drops the result of an older one.
    void ResolveLinks();
    // The menu of a web link row (global point); the changes only for an item of the shown
    // collection that is not locked, else the link found by its id.
    void ShowWebLinkMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll);

private:
    // Changes the first item with the web id in the collection (found again; nothing when it
    // is gone or locked), saves, says doneText of its title and shows the list again.
    void ChangeWebLinkItem(const QString& collId, const QString& webId, const std::function<void(TDocRef&)>& change,
                           QString (*doneText)(const QString&));
    // The second menu of a web link row: the collections it may be put into too.
    void ShowWebLinkPicker(const TDocRef& ref, const QPoint& at);
    void LinksResolved(const QList<TDocRoot>& asked, const QList<QPair<QString, QString>>& found);

    TDocsPage& FPage;
    IAlivePtr FLinkToken;  // the running look for the linked folders
};

}  // namespace pelidor
