#pragma once
// The rules of the Apps page's shared apps, without widgets or threads. Colleagues share
// programs and websites through the program's server as items of the kinds "app" and
// "website"; ReadSharedApps turns the server's list into their entries and the ids of the
// technician's own items. What the server holds of the own ones is kept as share id ->
// share text ("published"); PlanShareRound compares the list's shared apps with it and
// says what one publishing sends, updating it at once so that the next publishing already
// sees the new state.
//
// Another person's item is data from outside: a website whose address is not http or
// https is dropped, as is a program without its file or a website without its address.

#include "apps/AppsList.h"
#include "apps/page/AppsPageRules.h"
#include "core/SharedItems.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace pelidor {

struct TSharedAppsRead {
    QList<TAppEntry> Foreign;  // colleagues' apps, ids "shared." + the item's id
    QStringList Mine;          // share ids of the technician's own items
};
// Whether the shared apps are read again: forced, never read, or read 2 whole minutes or
// more ago (day counts).
bool SharedReadDue(double lastAt, double now, bool force);

// Items of other kinds than "app" and "website" (any case) are left out.
TSharedAppsRead ReadSharedApps(const QList<TSharedItem>& items);

// After a read: each own item the server lists gets the share text of the list's shared
// entry under that share id, or an empty text when the list no longer shares it (so that
// the next publishing withdraws it). Other keys stay.
void TakeMineAsPublished(const TAppsProfile& profile, const QStringList& mine, QHash<QString, QString>& published);

struct TSharePut {
    QString Key;   // NormalShareId of the entry's id
    QString Kind;  // "app" or "website"
    QString Name;
    QString Text;  // SharedAppText
    bool operator==(const TSharePut&) const = default;
};
struct TShareRound {
    QList<TSharePut> Puts;
    QStringList Stops;
    bool IsEmpty() const { return Puts.isEmpty() && Stops.isEmpty(); }
};
// Puts of every own shared program or website whose text differs from the published one
// (or is not published), stops of every published key no longer wanted; published takes
// both at once.
TShareRound PlanShareRound(const TAppsProfile& profile, QHash<QString, QString>& published);

// An own program or website: the only apps that can be shared.
bool CanShareApp(const TShownApp& app);
// The copy of another person's app that becomes the technician's own.
TAppEntry OwnCopyOf(const TAppEntry& foreign, const QString& newId, const QDateTime& now);

QString SharedStatusText(const QString& name, bool shared);
QString CopiedStatusText(const QString& name);
QString PublishFailedText(const QString& message);

}  // namespace pelidor
