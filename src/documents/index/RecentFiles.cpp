/*
 * Collects recent-file hits from two sources and merges them on a worker thread. StartReadRecent
 * runs the desktop list first, then the Office lists, and hands one merged list to the callback.
 * Each source is guarded on its own, so a failure in one still leaves the other's hits. Within a
 * source, text is parsed into a path and a time, then filtered by extension and existence. The
 * Office source is the only shared state here; it sits behind a mutex and can be swapped while a
 * read is running.
 */
#include "documents/index/RecentFiles.h"

#include "core/Basics.h"
#include "core/DocPlaces.h"
#include "documents/index/DriveCheck.h"
#include "documents/index/IndexBuilder.h"
#include "documents/index/IndexJobs.h"
#include "platform/DateTime.h"
#include "platform/Env.h"
#include "platform/Errors.h"
#include "platform/FileNames.h"
#include "platform/Files.h"

#include <QFileInfo>
#include <QSet>
#include <QTimeZone>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <mutex>

namespace pelidor {

namespace {

// Caps the bookmarks looked at, counting those that are skipped, so a list full of vanished files
// cannot cause endless disk checks. Indexes 0 to 600 are examined.
constexpr qint32 kMostLinks = 601;
// The desktop's list of recently used files, written by every program; a list of many
// thousand entries still fits.
constexpr qint64 kMaxRecentList = 32 * 1024 * 1024;

// Answers as a store without keys, so ReadOfficeRecent can use its source without a null test and
// simply finds nothing.
class TNoOfficeSource final : public IOfficeRecentSource {
public:
    QStringList SubKeys(const QString&) const override { return {}; }
    bool Values(const QString&, QList<TMruValue>&) const override { return false; }
};

// Guards gSource, which is read on the worker thread and may be set from another.
std::mutex gSourceLock;
std::shared_ptr<IOfficeRecentSource> gSource;

bool IsExistingFile(const QString& path)
{
    const TPathFacts info = PathFacts(path);
    return info.Exists && !info.IsFolder;
}

// A network path is taken without touching the network; any other must be a file.
bool MayTake(const QString& path)
{
    return IsNetworkPath(path) || IsExistingFile(path);
}

QString FileNameOf(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

// An invalid time becomes 0, which puts the entry behind every dated one in the newest-first
// sorts.
double LocalDays(const QDateTime& when)
{
    return when.isValid() ? DaysFromDateTime(when.toLocalTime()) : 0;
}

}  // namespace

std::shared_ptr<IOfficeRecentSource> OfficeRecentSource()
{
    // The pointer is returned by value, so a reader keeps its source alive even if
    // SetOfficeRecentSource replaces it meanwhile. A null left there is turned into the empty
    // source here, on the next read.
    std::lock_guard guard(gSourceLock);
    if (!gSource)
        gSource = std::make_shared<TNoOfficeSource>();
    return gSource;
}

void SetOfficeRecentSource(std::shared_ptr<IOfficeRecentSource> source)
{
    std::lock_guard guard(gSourceLock);
    gSource = std::move(source);
}

QString RecentListPath()
{
    return Env::DataRoot() + QStringLiteral("/recently-used.xbel");
}

// Malformed XML ends the loop, because the reader reports its end after an error; the bookmarks
// read before that point are still returned.
QList<TRecentLink> ParseRecentList(const QByteArray& xml)
{
    QList<TRecentLink> out;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("bookmark"))
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        const QUrl url(a.value(QLatin1String("href")).toString());
        if (!url.isLocalFile())
            continue;
        QDateTime at = QDateTime::fromString(a.value(QLatin1String("visited")).toString(), Qt::ISODateWithMs);
        if (!at.isValid())
            at = QDateTime::fromString(a.value(QLatin1String("modified")).toString(), Qt::ISODateWithMs);
        const QString path = url.toLocalFile();
        if (!path.startsWith(u'/'))
            continue;  // "file:a.pdf" and the like name no file of their own
        out.append({path, LocalDays(at)});
    }
    return out;
}

QList<TDocHit> ReadRecentLinks(const IAlivePtr& token, const QStringList& exts, qint32 max)
{
    QList<TRecentLink> links = ParseRecentList(ReadRegularFile(RecentListPath(), kMaxRecentList));
    // The file order says nothing about age, so sorting must come before the limits below;
    // otherwise the newest links could be cut off. Being stable, it keeps file order among equal
    // times.
    std::stable_sort(links.begin(), links.end(), [](const TRecentLink& a, const TRecentLink& b) { return a.At > b.At; });
    QList<TDocHit> hits;
    QSet<QString> taken;
    for (qsizetype i = 0; i < links.size() && hits.size() < max; ++i) {
        // Stopping early returns the hits gathered so far. A null token means that only shutdown
        // or the limits end the loop.
        if (i >= kMostLinks || ShuttingDown() || (token && !token->IsAlive()))
            break;
        const QString path = links[i].Path.trimmed();
        const QString name = FileNameOf(path);
        if (path.isEmpty() || DocExtOf(name).isEmpty())
            continue;
        // The tests that need no disk come first, so MayTake looks at the disk only for new paths
        // with a wanted extension.
        if (taken.contains(path) || !HasWantedExt(path, exts) || !MayTake(path))
            continue;
        taken.insert(path);
        hits.append({path, name, links[i].At, -1});
    }
    return hits;
}

// Splits at the first star, so later stars stay in the path. The time mark counts only when it
// stands before that star; without a readable one the item is still accepted, with time 0.
bool ParseMruItem(const QString& text, QString& path, double& time)
{
    const qsizetype star = text.indexOf(u'*');
    if (star < 0)
        return false;
    path = text.mid(star + 1).trimmed();
    if (path.isEmpty())
        return false;
    time = 0;
    const qsizetype t = text.indexOf(QLatin1String("[T"));
    if (t >= 0 && t < star) {
        bool ok = false;
        // Sixteen hex digits give a count of 100-nanosecond steps since 1601 in UTC; dividing by
        // 10,000 makes milliseconds. For example 000000C92A69C000 is 864,000,000,000 steps, or
        // 86,400,000 ms: exactly one day, giving 2 January 1601 UTC before the change to local
        // time.
        const quint64 ticks = text.mid(t + 2, 16).toULongLong(&ok, 16);
        if (ok && ticks > 0) {
            const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
            time = LocalDays(epoch.addMSecs(qint64(ticks / 10000)));
        }
    }
    return true;
}

// Maps the address onto the folder named by an environment variable and returns it only if a file
// exists there. Percent signs are decoded first, since local names hold the plain characters.
QString OneDriveLocalPath(const QString& address)
{
    const QString d = QUrl::fromPercentEncoding(address.toUtf8());
    const QString low = d.toLower();
    QString rest, root;
    if (low.startsWith(kPersonalOneDrivePrefix)) {
        // The first part after the host is dropped: "ab12/Docs/a.docx" leaves "Docs/a.docx".
        const QString after = d.mid(kPersonalOneDrivePrefix.size());
        const qsizetype slash = after.indexOf(u'/');
        if (slash < 0)
            return {};
        rest = after.mid(slash + 1);
        root = EnvText("OneDriveConsumer");
        if (root.isEmpty())
            root = EnvText("OneDrive");
    } else if (low.contains(kWorkOneDriveSites)) {
        // Parts 0 to 5 are the scheme, an empty part, the host, "personal", the user and the
        // library. With "personal/u/Documents/A/b.docx" after the host, the rest is "A/b.docx".
        // Fewer than seven parts leave no file to name.
        const QStringList parts = d.split(u'/');
        if (parts.size() < 7)
            return {};
        rest = parts.mid(6).join(u'/');
        root = EnvText("OneDriveCommercial");
    } else {
        return {};
    }
    if (root.isEmpty() || rest.isEmpty())
        return {};
    const QString candidate = (root.endsWith(u'/') ? root : root + u'/') + rest;
    return IsExistingFile(candidate) ? candidate : QString();
}

void ReadMruKey(const IOfficeRecentSource& source, const QString& key, QList<TDocHit>& hits, const QStringList& exts)
{
    QList<TMruValue> values;
    if (!source.Values(key, values))
        return;
    for (const TMruValue& v : values) {
        if (!v.Name.startsWith(QLatin1String("Item ")) || !v.PlainString)
            continue;
        QString path;
        double time = 0;
        if (!ParseMruItem(v.Text, path, time))
            continue;
        // A web address without a local copy is kept as the address itself, with no existence
        // check; other paths must pass MayTake.
        if (path.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
            const QString local = OneDriveLocalPath(path);
            if (!local.isEmpty())
                path = local;
        } else if (!MayTake(path)) {
            continue;
        }
        // Tested again because the path may have become local above. Only a name cut from a web
        // address still needs its percent signs decoded.
        const QString name = path.startsWith(QLatin1String("http"), Qt::CaseInsensitive)
                                 ? QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(u'/') + 1).toUtf8())
                                 : FileNameOf(path);
        if (!name.isEmpty() && HasWantedExt(name, exts))
            hits.append({path, name, time, -1});
    }
}

// Visits the plain list of each program and then one list per user sub-key. The same document can
// turn up in several of them; MergeHits removes the repeats.
QList<TDocHit> ReadOfficeRecent(const QStringList& exts)
{
    const std::shared_ptr<IOfficeRecentSource> source = OfficeRecentSource();
    QList<TDocHit> hits;
    for (const char* version : {"16.0", "15.0"})
        for (const char* app : {"Excel", "Word", "PowerPoint"}) {
            const QString base = QStringLiteral("Software\\Microsoft\\Office\\%1\\%2").arg(QLatin1String(version), QLatin1String(app));
            ReadMruKey(*source, base + QStringLiteral("\\File MRU"), hits, exts);
            for (const QString& sub : source->SubKeys(base + QStringLiteral("\\User MRU")))
                ReadMruKey(*source, base + QStringLiteral("\\User MRU\\") + sub + QStringLiteral("\\File MRU"), hits, exts);
        }
    return hits;
}

// Sorting before removing repeats makes the newest entry of a path win: A at 5, B at 3 and A at 2
// with max 2 give A at 5, then B. On equal times the entries of a come first.
QList<TDocHit> MergeHits(const QList<TDocHit>& a, const QList<TDocHit>& b, qint32 max)
{
    QList<TDocHit> all = a + b;
    std::stable_sort(all.begin(), all.end(), [](const TDocHit& x, const TDocHit& y) { return x.Modified > y.Modified; });
    QList<TDocHit> out;
    QSet<QString> taken;
    for (const TDocHit& h : all) {
        if (out.size() >= max)
            break;
        if (taken.contains(h.Path))
            continue;
        taken.insert(h.Path);
        out.append(h);
    }
    return out;
}

void StartReadRecent(IAlivePtr token, const QStringList& exts, qint32 max, TRecentDone done)
{
    RunOnThread(QStringLiteral("Documents"), [token, exts, max, done = std::move(done)]() {
        EnterBackgroundMode(false);
        QList<TDocHit> hits;
        try {
            hits = ReadRecentLinks(token, exts, max);
        } catch (const std::exception& e) {
            hits.clear();
            WriteLog(QStringLiteral("Documents: reading the desktop's recent files failed: ") + ExceptionMessage(e));
        }
        try {
            // hits is assigned only once reading and merging have both succeeded, so an exception
            // leaves the desktop's hits in place, already limited to max.
            hits = MergeHits(ReadOfficeRecent(exts), hits, max);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Documents: reading Office recent files failed: ") + ExceptionMessage(e));
        }
        DeliverToUi(token, [done, hits]() { done(hits); });
    });
}

}  // namespace pelidor
