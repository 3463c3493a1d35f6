#include "documents/index/IndexSearch.h"

#include "core/Basics.h"
#include "documents/index/DriveCheck.h"
#include "documents/index/IndexJobs.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <sys/stat.h>

namespace pelidor {

namespace {

std::mutex gProbeLock;
std::function<void(const QString&)> gProbe;

constexpr qint32 kStopEvery = 16384;

// Lists shorter than this are read on the calling thread alone.
constexpr qint32 kSliceFrom = 100000;
constexpr unsigned kMostSlices = 4;

qint32 SliceCount(qint32 count)
{
    if (count < kSliceFrom)
        return 1;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return qint32(std::min({cores, kMostSlices, unsigned(count / (kSliceFrom / 2))}));
}

struct TWord {
    std::string Text;  // folded, UTF-8
    bool Path = false; // holds a path mark
};

// The parsed query with its words as UTF-8.
struct TByteQuery {
    std::vector<std::vector<TWord>> Includes;
    std::vector<TWord> Excludes;
};

TWord ByteWord(const QString& w)
{
    return {w.toStdString(), w.contains(u'/') || w.contains(u'\\')};
}

TByteQuery ByteQuery(const TSearchQuery& q)
{
    TByteQuery out;
    for (const QStringList& group : q.Includes) {
        std::vector<TWord> words;
        for (const QString& w : group)
            words.push_back(ByteWord(w));
        out.Includes.push_back(std::move(words));
    }
    for (const QString& w : q.Excludes)
        out.Excludes.push_back(ByteWord(w));
    return out;
}

bool Holds(std::string_view text, const std::string& word)
{
    return word.empty() || (text.size() >= word.size() && ::memmem(text.data(), text.size(), word.data(), word.size()));
}

// DocMatchLevel on UTF-8 bytes: the same levels for the same texts.
class TMatcher {
public:
    explicit TMatcher(const TByteQuery& q) : FQuery(q) {}

    int Level(std::string_view lowName, std::string_view folder, bool withFolder)
    {
        FName = lowName;
        FFolder = folder;
        FHaveFull = false;
        for (const TWord& w : FQuery.Excludes)
            if (Holds(lowName, w.Text) || (withFolder && Holds(folder, w.Text)) || (w.Path && Holds(Full(), w.Text)))
                return 0;
        if (FQuery.Includes.empty())
            return 1;
        int result = 0;
        for (const std::vector<TWord>& group : FQuery.Includes) {
            bool nameOnly = true;
            bool groupOk = true;
            for (const TWord& w : group) {
                if (w.Path && Holds(Full(), w.Text)) {
                    nameOnly = false;
                } else if (Holds(lowName, w.Text)) {
                } else {
                    nameOnly = false;
                    if (!(withFolder && Holds(folder, w.Text))) {
                        groupOk = false;
                        break;
                    }
                }
            }
            if (groupOk && nameOnly)
                return 2;
            if (groupOk)
                result = 1;
        }
        return result;
    }

private:
    std::string_view Full()
    {
        if (!FHaveFull) {
            FFull.assign(FFolder);
            if (!FFolder.empty() && FFolder.back() != '/')
                FFull.push_back('/');
            FFull.append(FName);
            FHaveFull = true;
        }
        return FFull;
    }

    const TByteQuery& FQuery;
    std::string_view FName, FFolder;
    std::string FFull;
    bool FHaveFull = false;
};

struct TMatch {
    qint32 Index;
    qint32 Score;
    double Modified;
};

bool Stopped(const IAlivePtr& token)
{
    return ShuttingDown() || (token && !token->IsAlive());
}

// Whether entries of each extension are shown, worked out once per extension.
class TShownCache {
public:
    explicit TShownCache(const std::vector<bool>& hidden) : FHidden(hidden) {}
    bool Shown(std::string_view name)
    {
        const size_t dot = name.rfind('.');
        const std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
        const auto it = FKnown.constFind(ext);
        if (it != FKnown.constEnd())
            return *it;
        const bool shown = IsTypeShown(QString::fromStdString(ext.empty() ? std::string("x") : ext), FHidden);
        FKnown.insert(ext, shown);
        return shown;
    }

private:
    const std::vector<bool>& FHidden;
    QHash<std::string, bool> FKnown;
};

QString JoinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool IsWebAddress(const QString& path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

double ModifiedOf(const struct stat& st)
{
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return DaysFromDateTime(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime());
}

bool StatPath(const QString& path, struct stat& st)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

QList<TDocHit> SearchSnapshot(const TDocSnapshot& snap, const QString& query, qint32 root, qint32 max,
                              const std::vector<bool>& hidden, bool folders, const IAlivePtr& token, qint32& total)
{
    {
        std::function<void(const QString&)> probe;
        {
            std::lock_guard guard(gProbeLock);
            probe = gProbe;
        }
        if (probe)
            probe(query);
    }
    const TSearchQuery parsed = ParseDocQuery(query);
    const TByteQuery q = ByteQuery(parsed);
    const bool withFolder = folders || QueryHasPath(parsed);
    std::vector<std::string> folded;
    if (withFolder) {
        folded.reserve(size_t(snap.DirCount));
        for (qint32 d = 0; d < snap.DirCount; ++d)
            folded.push_back(FoldText(snap.Dirs[d]).toStdString());
    }
    // Long lists are read in slices on a few threads; the slices' matches are joined in list order, so the
    // result is the one a single pass gives.
    const auto matchSlice = [&](qint32 from, qint32 to, std::vector<TMatch>& out) {
        TMatcher matcher(q);
        TShownCache shown(hidden);
        for (qint32 i = from; i < to; ++i) {
            if ((i - from) % kStopEvery == 0 && Stopped(token))
                return false;
            const TDocEntry& e = snap.Entries[size_t(i)];
            if (root >= 0 && snap.DirRoot[size_t(e.Dir)] != root)
                continue;
            if (!hidden.empty() && !shown.Shown(snap.NameBytes(e)))
                continue;
            const int level = withFolder ? matcher.Level(snap.LowBytes(e), folded[size_t(e.Dir)], true)
                                         : matcher.Level(snap.LowBytes(e), {}, false);
            if (level > 0)
                out.push_back({i, level, e.Modified});
        }
        return true;
    };
    const qint32 slices = SliceCount(snap.Count);
    std::vector<std::vector<TMatch>> found(static_cast<size_t>(slices));
    std::vector<char> finished(static_cast<size_t>(slices), 0);
    std::vector<std::exception_ptr> failures(static_cast<size_t>(slices));
    {
        std::vector<std::jthread> workers;
        for (qint32 k = 0; k < slices; ++k) {
            const qint32 from = qint32(qint64(snap.Count) * k / slices);
            const qint32 to = qint32(qint64(snap.Count) * (k + 1) / slices);
            found[size_t(k)].reserve(1024);
            const auto run = [&, k, from, to] {
                try {
                    finished[size_t(k)] = matchSlice(from, to, found[size_t(k)]);
                } catch (...) {  // out of memory: raised on the calling thread below
                    failures[size_t(k)] = std::current_exception();
                }
            };
            if (k + 1 < slices)
                workers.emplace_back(run);
            else
                run();
        }
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    if (std::find(finished.begin(), finished.end(), 0) != finished.end())
        throw EAbort();
    std::vector<TMatch> matches = std::move(found[0]);
    for (size_t k = 1; k < found.size(); ++k)
        matches.insert(matches.end(), found[k].begin(), found[k].end());
    const size_t keep = std::min(matches.size(), size_t(std::max(max, 1)));
    const auto better = [](const TMatch& a, const TMatch& b) {
        return a.Score != b.Score ? a.Score > b.Score : a.Modified > b.Modified;
    };
    std::partial_sort(matches.begin(), matches.begin() + qsizetype(keep), matches.end(), better);
    QList<TDocHit> hits;
    hits.reserve(qsizetype(keep));
    for (size_t k = 0; k < keep; ++k) {
        const TDocEntry& e = snap.Entries[size_t(matches[k].Index)];
        const QString name = QString::fromUtf8(snap.NameBytes(e));
        hits.append({JoinPath(snap.Dirs[e.Dir], name), name, e.Modified, e.Size});
    }
    total = qint32(matches.size());
    return hits;
}

void StartSearch(IAlivePtr token, IDocSnapshot snap, const QString& query, qint32 root, qint32 max, TSearchDone done,
                 const std::vector<bool>& hidden, bool folders)
{
    std::thread([token, snap = std::move(snap), query, root, max, done = std::move(done), hidden, folders]() mutable {
        QList<TDocHit> hits;
        qint32 total = 0;
        try {
            if (snap)
                hits = SearchSnapshot(*snap, query, root, max, hidden, folders, token, total);
        } catch (const EAbort&) {
            return;
        } catch (const std::exception& e) {
            hits.clear();
            total = 0;
            WriteLog(QStringLiteral("Documents: searching failed: ") + ExceptionMessage(e));
        }
        snap.reset();
        DeliverToUi(token, [done, hits, total]() { done(hits, total); });
    }).detach();
}

void StartCheckFiles(IAlivePtr token, const QStringList& paths, TFilesChecked done)
{
    RunCacheThread([token, paths, done = std::move(done)]() {
        std::vector<double> times(size_t(paths.size()), 0);
        TDriveCache drives;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (Stopped(token))
                return;
            try {
                struct stat st {};
                if (StatPath(paths[i], st))
                    times[size_t(i)] = ModifiedOf(st);
                else if (!paths[i].isEmpty() && drives.Reachable(paths[i]))
                    times[size_t(i)] = -1;
            } catch (const std::exception&) {
                times[size_t(i)] = 0;
            }
        }
        DeliverToUi(token, [done, times]() { done(times); });
    });
}

void StartFileSizes(IAlivePtr token, const QStringList& paths, TSizesDone done)
{
    RunCacheThread([token, paths, done = std::move(done)]() {
        std::vector<qint64> sizes(size_t(paths.size()), -1);
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (Stopped(token))
                return;
            struct stat st {};
            if (IsWebAddress(paths[i]) || !StatPath(paths[i], st))
                continue;
            sizes[size_t(i)] = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
        }
        DeliverToUi(token, [done, sizes]() { done(sizes); });
    });
}

void StartFileStats(IAlivePtr token, const QStringList& paths, TStatsDone done)
{
    RunCacheThread([token, paths, done = std::move(done)]() {
        std::vector<double> times(size_t(paths.size()), 0);
        std::vector<qint64> sizes(size_t(paths.size()), -1);
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (Stopped(token))
                return;
            struct stat st {};
            if (IsWebAddress(paths[i]) || !StatPath(paths[i], st) || S_ISDIR(st.st_mode))
                continue;
            sizes[size_t(i)] = qint64(st.st_size);
            times[size_t(i)] = ModifiedOf(st);
        }
        DeliverToUi(token, [done, times, sizes]() { done(times, sizes); });
    });
}

namespace testing {

void SetSearchProbe(std::function<void(const QString& query)> probe)
{
    std::lock_guard guard(gProbeLock);
    gProbe = std::move(probe);
}

}  // namespace testing

}  // namespace pelidor
