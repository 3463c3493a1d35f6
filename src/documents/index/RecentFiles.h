#pragma once
// The documents opened recently anywhere on this computer, for the Documents page:
// the desktop's list of recently used files ($XDG_DATA_HOME/recently-used.xbel, file
// URIs with the time each was visited or changed) and Office's recent-file lists,
// merged newest first, one hit per path, up to a maximum.
//
// Office keeps its lists in a registry this system does not have; they are read
// through a small source (IOfficeRecentSource) whose system side has no keys, so that
// the rules stay in one place and tests fill the source. An Office entry that points to
// a OneDrive web address becomes the local copy in the OneDrive folder when that copy
// exists. A path on a network file system is taken without looking at it.

#include "core/Async.h"
#include "documents/index/IndexSearch.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace pelidor {

using TRecentDone = std::function<void(const QList<TDocHit>& hits)>;

// One value of a key of Office's recent-file lists.
struct TMruValue {
    QString Name;
    bool PlainString = true;  // false for an expandable string or any other type
    QString Text;
};

class IOfficeRecentSource {
public:
    virtual ~IOfficeRecentSource() = default;
    // The key's sub-keys in the order the store lists them.
    virtual QStringList SubKeys(const QString& key) const = 0;
    // False when the key does not open.
    virtual bool Values(const QString& key, QList<TMruValue>& values) const = 0;
};

// The source in force (never null); a null argument restores the system's (no keys).
std::shared_ptr<IOfficeRecentSource> OfficeRecentSource();
void SetOfficeRecentSource(std::shared_ptr<IOfficeRecentSource> source);

// The two OneDrive web hosts.
inline const QString kPersonalOneDrivePrefix = QStringLiteral("https://d.docs.live.net/");
inline const QString kWorkOneDriveSites = QStringLiteral("-my.sharepoint.com/personal/");

// The path of the desktop's recently used list.
QString RecentListPath();
// The bookmarks of an xbel list: file paths (local files only) with their times (local
// day counts: visited, else modified), in file order.
struct TRecentLink {
    QString Path;
    double At = 0;
};
QList<TRecentLink> ParseRecentList(const QByteArray& xml);

// The recently used list's hits: newest first, at most 601 bookmarks looked at.
QList<TDocHit> ReadRecentLinks(const IAlivePtr& token, const QStringList& exts, qint32 max);
// Office's lists, in reading order (duplicates kept).
QList<TDocHit> ReadOfficeRecent(const QStringList& exts);
void ReadMruKey(const IOfficeRecentSource& source, const QString& key, QList<TDocHit>& hits, const QStringList& exts);
// "[F00000000][T01D9...]*C:\path": false without "*" or with an empty path.
bool ParseMruItem(const QString& text, QString& path, double& time);
// The local copy of a OneDrive web address, or empty.
QString OneDriveLocalPath(const QString& address);
// Newest first, one hit per path, at most max.
QList<TDocHit> MergeHits(const QList<TDocHit>& a, const QList<TDocHit>& b, qint32 max);

void StartReadRecent(IAlivePtr token, const QStringList& exts, qint32 max, TRecentDone done);

}  // namespace pelidor
