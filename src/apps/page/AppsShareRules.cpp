/*
 * Compares what the technician's list shares with what the server is taken to hold, and sorts the
 * items that come back. ReadSharedApps splits a server list in two; the ids of the own items go to
 * TakeMineAsPublished, which fills the published map, and PlanShareRound then turns the difference
 * between that map and the list into puts and stops. Nothing is sent here. The map is changed in
 * place, so a caller must take back the keys whose sending failed.
 */
#include "apps/page/AppsShareRules.h"

#include "core/SharedCollections.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QSet>
#include <cmath>

namespace pelidor {

namespace {

bool IsAppKindWord(const QString& kind)
{
    return SameTextAscii(kind, u"app") || SameTextAscii(kind, u"website");
}

// Own programs and websites that the list shares (never a colleague's).
bool WantsSharing(const TAppEntry& entry)
{
    return entry.Shared && entry.Owner.isEmpty() &&
           (entry.Kind == TAppKind::akProgram || entry.Kind == TAppKind::akWebsite);
}

// The name the server lists: the entry's own, else its program's file name or its address.
QString ShareNameOf(const TAppEntry& entry)
{
    if (!entry.Name.isEmpty())
        return entry.Name;
    return entry.Kind == TAppKind::akWebsite ? entry.Url : QFileInfo(entry.Exe).completeBaseName();
}

}  // namespace

bool SharedReadDue(double lastAt, double now, bool force)
{
    if (force || lastAt <= 0)
        return true;
    // Rounded to milliseconds before whole seconds are taken: a gap stored as 119.9999999 seconds
    // becomes 120000 ms and is due, while 119.999 seconds stays at 119 and is not. A clock set
    // back gives a negative gap, which is not due.
    const qint64 ms = std::llround((now - lastAt) * 86400000.0);  // a day count holds no exact second
    return ms / 1000 >= 2 * 60;
}

TSharedAppsRead ReadSharedApps(const QList<TSharedItem>& items)
{
    TSharedAppsRead out;
    QSet<QString> ids;
    for (const TSharedItem& item : items) {
        if (!IsAppKindWord(item.Kind))
            continue;
        if (item.Mine) {
            out.Mine << item.Id;
            continue;
        }
        const TAppEntry entry = SharedAppEntry(item.Id, item.Body, item.OwnerName);
        // Ids are compared in lower case, so of two items whose ids differ only in case the first
        // one stays.
        if (entry.Id.isEmpty() || ids.contains(entry.Id.toLower()))
            continue;
        if (entry.Kind == TAppKind::akWebsite && !IsWebLinkAddress(entry.Url.trimmed()))
            continue;
        ids.insert(entry.Id.toLower());
        out.Foreign << entry;
    }
    return out;
}

void TakeMineAsPublished(const TAppsProfile& profile, const QStringList& mine, QHash<QString, QString>& published)
{
    for (const QString& id : mine) {
        QString text;
        for (const TAppEntry& entry : profile.Entries)
            if (entry.Shared && SameTextAscii(NormalShareId(entry.Id), id)) {
                text = SharedAppText(entry);
                break;
            }
        published.insert(id, text);
    }
}

TShareRound PlanShareRound(const TAppsProfile& profile, QHash<QString, QString>& published)
{
    TShareRound round;
    QSet<QString> wanted;
    for (const TAppEntry& entry : profile.Entries) {
        if (!WantsSharing(entry))
            continue;
        const QString key = NormalShareId(entry.Id);
        // Of entries with the same share id only the first counts. Otherwise two different texts
        // would replace each other in the map and be sent again at every round.
        if (wanted.contains(key))
            continue;
        wanted.insert(key);
        const QString text = SharedAppText(entry);
        const auto at = published.constFind(key);
        if (at != published.constEnd() && *at == text)
            continue;
        round.Puts << TSharePut{key,
                                entry.Kind == TAppKind::akWebsite ? QStringLiteral("website") : QStringLiteral("app"),
                                ShareNameOf(entry), text};
        published.insert(key, text);
    }
    // Whatever is left in the map without a wanted entry is withdrawn, including the empty texts
    // from TakeMineAsPublished. Erasing returns the next position, so the iterator only steps on
    // itself when the key is kept.
    for (auto it = published.begin(); it != published.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        round.Stops << it.key();
        it = published.erase(it);
    }
    round.Stops.sort();  // the hash's order is no order
    return round;
}

bool CanShareApp(const TShownApp& app)
{
    return app.Owner.isEmpty() && (app.Kind == TAppKind::akProgram || app.Kind == TAppKind::akWebsite);
}

TAppEntry OwnCopyOf(const TAppEntry& foreign, const QString& newId, const QDateTime& now)
{
    TAppEntry copy = foreign;
    copy.Id = newId;
    copy.Owner.clear();
    copy.Shared = false;
    copy.Hidden = false;
    copy.Added = now;
    return copy;
}

QString SharedStatusText(const QString& name, bool shared)
{
    if (shared)
        return QStringLiteral("Shared ") + name +
               QStringLiteral(" with everybody. It shows in their Apps; only you can change it.");
    return QStringLiteral("Stopped sharing ") + name + QStringLiteral(". It stays in your apps.");
}

QString CopiedStatusText(const QString& name)
{
    return QStringLiteral("Copied ") + name + QStringLiteral(" to your own apps. Changes to your copy are yours only.");
}

QString PublishFailedText(const QString& message)
{
    return QStringLiteral("Apps: could not update your shared apps on the server: ") + message;
}

}  // namespace pelidor
