#pragma once
// The rules of web links in collections, as plain data beside the widget (DocsWebLinks.cpp
// draws them): the row's detail line, the name kept for an address, where a link is found by
// its id, which links a search text finds, the row menu's entries and the status texts.
//
// A web link keeps no name that only repeats the host of its address: the row then shows the
// host, and a later change of address shows the new host instead of a stale name.

#include "core/Async.h"
#include "core/Profile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace pelidor {

// "Web link", the crumb separator and the address without "https://" or "http://" (any case)
// in front and without one "/" at the end.
QString WebLinkLineText(const QString& url);
// The name kept for a link: trimmed, and empty when it equals the host of the address (any case).
QString WebLinkName(const QString& name, const QString& url);
// The starting text of the address question for a new link: the pasted text cleaned like a
// pasted path when it looks like a web address, else empty.
QString WebLinkStartText(const QString& clipboard);

// The web link with the id (any case): first in the shown collection and the collections below
// it, then in every collection in profile order. False with an empty reference when none.
bool FindWebLinkIn(const TDocProfile& profile, const QString& shownCollId, const QString& webId, TDocRef& ref);
// The first item of the collection that is the web link with the id (any case); -1 when none.
qint32 WebLinkItemIndex(const TDocCollection& collection, const QString& webId);
// The ids of the web links whose title and address match the search text, in profile order,
// each address (any case) once with its first item. An empty query matches nothing.
QStringList MatchWebLinks(const QList<TDocCollection>& collections, const QString& text);

// ---- the row menu -----------------------------------------------------------------------------

enum class TWebDo { Open, Copy, Rename, ChangeAddress, PutInAnother, TakeOut };

struct TWebMenuEntry {
    QString Caption;
    TWebDo Do = TWebDo::Open;
};

// inShown: the row is an item of the shown collection, which may be changed.
QList<TWebMenuEntry> WebLinkMenuEntries(bool inShown);
QString PutWebLinkHeading();

// ---- linked folders ---------------------------------------------------------------------------

// Where each linked folder lies on this computer, as (folder id, path) pairs in the links'
// order; each found path is remembered for this computer. Stops without a result (false) as
// soon as the token dies.
bool ResolveLinkPaths(const QList<TDocRoot>& links, const IAlivePtr& token, QList<QPair<QString, QString>>& found);

// ---- texts ------------------------------------------------------------------------------------

QString WebLinkGoneText();
QString OpeningWebLinkText(const QString& title);
QString OpenedWebLinkText(const QString& title);
QString WebLinkFailedText(const QString& title, const QString& reason);
QString WebLinkFromFileText(const QString& title, const QString& collection, const QString& fileName);
QString WebAddressQuestion();
QString NotAWebAddressText();
QString WebLinkNameQuestion(const QString& host);
QString WebLinkRenameQuestion();
QString ChangedWebLinkText(const QString& title);
QString RenamedWebLinkText(const QString& title);
QString CopiedWebLinkText(const QString& address);

}  // namespace pelidor
