#include "documents/index/IndexSearch.h"

#include "core/Basics.h"
#include "documents/index/DriveCheck.h"
#include "documents/index/IndexJobs.h"
#include "documents/index/MatchLevel.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <sys/stat.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
    const unsigned cores = unsigned(AllowedCores());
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
    return text.find(word) != std::string_view::npos;
}

// DocMatchLevel on UTF-8 bytes (the same rule, MatchLevelOf): the same levels for the same texts.
class TMatcher {
public:
    explicit TMatcher(const TByteQuery& q) : FQuery(q) {}

    int Level(std::string_view lowName, std::string_view folder, bool withFolder)
    {
        FName = lowName;
        FFolder = folder;
        FHaveFull = false;
        return MatchLevelOf(
            lowName, folder, withFolder, FQuery.Includes, FQuery.Excludes,
            [](std::string_view text, const TWord& w) { return Holds(text, w.Text); },
            [](const TWord& w) { return w.Path; }, [this] { return Full(); });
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

// The word that every match holds in its folded name, when there is one: the longest
// word of a query of one group matched against names alone; empty otherwise.
std::string KeyWord(const TByteQuery& q, bool withFolder)
{
    if (withFolder || q.Includes.size() != 1)
        return {};
    const TWord* best = nullptr;
    for (const TWord& w : q.Includes[0])
        if (!best || w.Text.size() > best->Text.size())
            best = &w;
    return best ? best->Text : std::string();
}

// A query's words, each one bit, with the bits of each group and of the excluded words;
// for queries whose words hold no path mark.
struct TWordMasks {
    std::vector<std::string> Words;
    std::vector<quint32> Groups;
    quint32 Excludes = 0;

    // TMatcher::Level from the words the name holds and those the name or the folder hold.
    int Level(quint32 name, quint32 any) const
    {
        if (any & Excludes)
            return 0;
        if (Groups.empty())
            return 1;
        int result = 0;
        for (const quint32 group : Groups) {
            if ((name & group) == group)
                return 2;
            if ((any & group) == group)
                result = 1;
        }
        return result;
    }
};

// False where the query does not suit masks: a word with a path mark, an empty word, or
// more words than bits.
bool MakeWordMasks(const TByteQuery& q, TWordMasks& out)
{
    const auto bit = [&out](const TWord& w) -> quint32 {
        if (w.Path || w.Text.empty())
            return 0;
        const auto it = std::find(out.Words.begin(), out.Words.end(), w.Text);
        if (it != out.Words.end())
            return 1u << (it - out.Words.begin());
        if (out.Words.size() >= 32)
            return 0;
        out.Words.push_back(w.Text);
        return 1u << (out.Words.size() - 1);
    };
    for (const std::vector<TWord>& group : q.Includes) {
        quint32 mask = 0;
        for (const TWord& w : group) {
            const quint32 b = bit(w);
            if (b == 0)
                return false;
            mask |= b;
        }
        if (mask == 0)
            return false;
        out.Groups.push_back(mask);
    }
    for (const TWord& w : q.Excludes) {
        const quint32 b = bit(w);
        if (b == 0)
            return false;
        out.Excludes |= b;
    }
    return true;
}

#if defined(__x86_64__)
// FindKey's loop on 32 bytes at once, for processors that have AVX2: the key's first and
// last bytes are compared at 32 places at once and the rest only where both agree.
// Returns where it stopped looking, or the hit.
__attribute__((target("avx2"))) size_t FindKeyWide(const char* text, size_t from, size_t end, const std::string& key,
                                                    bool& found)
{
    const size_t k = key.size();
    const __m256i first = _mm256_set1_epi8(key[0]);
    const __m256i last = _mm256_set1_epi8(key[k - 1]);
    size_t i = from;
    for (; i + k - 1 + 32 <= end; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + k - 1));
        unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        while (mask) {
            const unsigned bit = unsigned(__builtin_ctz(mask));
            if (std::memcmp(text + i + bit + 1, key.data() + 1, k - 2) == 0) {
                found = true;
                return i + bit;
            }
            mask &= mask - 1;
        }
    }
    found = false;
    return i;
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

// The first place of the key in text[from, end), or end: FindKeyWide where the processor
// has AVX2 (several times faster than memmem for short keys), memmem for the rest.
size_t FindKey(const char* text, size_t from, size_t end, const std::string& key)
{
    const size_t k = key.size();
    if (k == 0 || end - from < k)
        return end;
    if (k >= 2) {
#if defined(__x86_64__)
        if (kHaveAvx2) {
            bool found = false;
            from = FindKeyWide(text, from, end, key, found);
            if (found)
                return from;
        }
#endif
        if (end - from < k)
            return end;
    }
    const void* hit = ::memmem(text + from, end - from, key.data(), k);
    return hit ? size_t(static_cast<const char*>(hit) - text) : end;
}

// The entries from..to-1 whose folded names hold the key, in order: one pass of FindKey
// over their part of the pool of folded names (where they follow one another in entry
// order), so that names without the key cost no call of their own. Calls take(i) for
// each; false when stopped.
template <class Take>
bool ScanForKey(const TDocSnapshot& snap, const std::string& key, qint32 from, qint32 to, const IAlivePtr& token, Take&& take)
{
    if (from >= to)
        return true;
    const char* pool = snap.LowPool.data();
    const TGrowArray<TDocEntry>& entries = snap.Entries;
    size_t pos = entries[size_t(from)].LowAt;
    const size_t end = size_t(entries[size_t(to - 1)].LowAt) + entries[size_t(to - 1)].LowLen;
    qint32 i = from;
    qint32 nextCheck = from + kStopEvery;
    while (pos < end) {
        const size_t at = FindKey(pool, pos, end, key);
        if (at >= end)
            break;
        // The entry whose folded name holds the hit: the last one that starts at or before
        // it, looked for in steps that double from the last one found (hits lie close).
        qint32 step = 1;
        while (i + step < to && entries[size_t(i + step)].LowAt <= at)
            step *= 2;
        i = qint32(std::upper_bound(entries.begin() + i + step / 2, entries.begin() + std::min(i + step, to), at,
                                    [](size_t v, const TDocEntry& e) { return v < e.LowAt; })
                   - entries.begin() - 1);
        if (i >= nextCheck) {
            if (Stopped(token))
                return false;
            nextCheck = i + kStopEvery;
        }
        const TDocEntry& e = entries[size_t(i)];
        const size_t lowEnd = size_t(e.LowAt) + e.LowLen;
        if (at >= lowEnd) {
            pos = at + 1;
            continue;
        }
        if (at + key.size() <= lowEnd)
            take(i);
        pos = lowEnd;
    }
    return true;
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
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &st) == 0;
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
    // Queries of several groups, excluded words or words that may match folders: each word
    // is looked for once in the pool of names and once in each folder's path, and an entry's
    // level is worked out from which words its name and its folder hold.
    TWordMasks masks;
    const bool byMasks = KeyWord(q, withFolder).empty() && MakeWordMasks(q, masks);
    const std::vector<std::string>* folded = nullptr;
    std::vector<quint32> dirMasks;
    if (withFolder && byMasks) {
        dirMasks.assign(size_t(snap.DirCount), 0);
        const std::vector<std::string>& paths = snap.FoldedDirs();
        for (size_t d = 0; d < paths.size(); ++d)
            for (size_t w = 0; w < masks.Words.size(); ++w)
                if (Holds(paths[d], masks.Words[w]))
                    dirMasks[d] |= 1u << w;
    } else if (withFolder) {
        folded = &snap.FoldedDirs();
    }
    // Long lists are read in slices on a few threads; the slices' matches are joined in list order, so the
    // result is the one a single pass gives.
    const std::string key = KeyWord(q, withFolder);
    // A query of the key alone: every entry that holds it matches fully.
    const bool keyOnly = !key.empty() && q.Excludes.empty() && q.Includes[0].size() == 1;
    // The order of the matches kept; equal ones keep the list's order.
    const auto better = [](const TMatch& a, const TMatch& b) {
        if (a.Score != b.Score)
            return a.Score > b.Score;
        return a.Modified != b.Modified ? a.Modified > b.Modified : a.Index < b.Index;
    };
    const size_t most = size_t(std::max(max, 1));
    // Where nearly every entry matches, a slice keeps only its best matches as it goes,
    // counting the rest; a match no better than the best one dropped is not kept at all.
    struct TKept {
        std::vector<TMatch>& Out;
        qint32& Dropped;
        std::optional<TMatch> Bar;
    };
    const auto keepMatch = [&](TKept& kept, const TMatch& m) {
        if (kept.Bar && !better(m, *kept.Bar)) {
            ++kept.Dropped;
            return;
        }
        kept.Out.push_back(m);
        if (kept.Out.size() < 8 * most)
            return;
        std::nth_element(kept.Out.begin(), kept.Out.begin() + qsizetype(most), kept.Out.end(), better);
        kept.Bar = kept.Out[most];
        kept.Dropped += qint32(kept.Out.size() - most);
        kept.Out.resize(most);
    };
    const auto matchSlice = [&](qint32 from, qint32 to, std::vector<TMatch>& out, qint32& dropped) {
        TMatcher matcher(q);
        TShownCache shown(hidden);
        if (!key.empty()) {
            if (Stopped(token))
                return false;
            return ScanForKey(snap, key, from, to, token, [&](qint32 i) {
                const TDocEntry& e = snap.Entries[size_t(i)];
                if (root >= 0 && snap.DirRoot[size_t(e.Dir)] != root)
                    return;
                if (!hidden.empty() && !shown.Shown(snap.NameBytes(e)))
                    return;
                const int level = keyOnly ? 2 : matcher.Level(snap.LowBytes(e), {}, false);
                if (level > 0)
                    out.push_back({i, level, e.Modified});
            });
        }
        if (byMasks) {
            std::vector<quint32> nameMasks(size_t(to - from), 0);
            // Without folders or excluded words only a name that holds a word can match:
            // those alone are looked at, not the whole slice.
            const bool sparse = !withFolder && masks.Excludes == 0 && !masks.Groups.empty();
            std::vector<qint32> held;
            for (size_t w = 0; w < masks.Words.size(); ++w) {
                if (!ScanForKey(snap, masks.Words[w], from, to, token, [&](qint32 i) {
                        quint32& mask = nameMasks[size_t(i - from)];
                        if (sparse && mask == 0)
                            held.push_back(i);
                        mask |= 1u << w;
                    }))
                    return false;
            }
            if (sparse)
                std::sort(held.begin(), held.end());
            TKept kept{out, dropped, std::nullopt};
            const qint32 count = sparse ? qint32(held.size()) : to - from;
            for (qint32 k = 0; k < count; ++k) {
                const qint32 i = sparse ? held[size_t(k)] : from + k;
                const TDocEntry& e = snap.Entries[size_t(i)];
                const quint32 name = nameMasks[size_t(i - from)];
                const int level = masks.Level(name, withFolder ? name | dirMasks[size_t(e.Dir)] : name);
                if (level == 0)
                    continue;
                if (root >= 0 && snap.DirRoot[size_t(e.Dir)] != root)
                    continue;
                if (!hidden.empty() && !shown.Shown(snap.NameBytes(e)))
                    continue;
                keepMatch(kept, {i, level, e.Modified});
            }
            return true;
        }
        for (qint32 i = from; i < to; ++i) {
            if ((i - from) % kStopEvery == 0 && Stopped(token))
                return false;
            const TDocEntry& e = snap.Entries[size_t(i)];
            if (root >= 0 && snap.DirRoot[size_t(e.Dir)] != root)
                continue;
            if (!hidden.empty() && !shown.Shown(snap.NameBytes(e)))
                continue;
            const int level = withFolder ? matcher.Level(snap.LowBytes(e), (*folded)[size_t(e.Dir)], true)
                                         : matcher.Level(snap.LowBytes(e), {}, false);
            if (level > 0)
                out.push_back({i, level, e.Modified});
        }
        return true;
    };
    const qint32 slices = SliceCount(snap.Count);
    std::vector<std::vector<TMatch>> found(static_cast<size_t>(slices));
    std::vector<qint32> dropped(static_cast<size_t>(slices), 0);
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
                    finished[size_t(k)] = matchSlice(from, to, found[size_t(k)], dropped[size_t(k)]);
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
    const size_t keep = std::min(matches.size(), most);
    std::partial_sort(matches.begin(), matches.begin() + qsizetype(keep), matches.end(), better);
    QList<TDocHit> hits;
    hits.reserve(qsizetype(keep));
    for (size_t k = 0; k < keep; ++k) {
        const TDocEntry& e = snap.Entries[size_t(matches[k].Index)];
        const QString name = snap.Name(matches[k].Index);
        hits.append({JoinPath(snap.Dir(e.Dir), name), name, e.Modified, e.Size});
    }
    total = qint32(matches.size());
    for (const qint32 n : dropped)
        total += n;
    return hits;
}

void StartSearch(IAlivePtr token, IDocSnapshot snap, const QString& query, qint32 root, qint32 max, TSearchDone done,
                 const std::vector<bool>& hidden, bool folders)
{
    // Counted as background work, as every other job of the index, so that waiting for the
    // page's jobs includes the search.
    RunOnThread(QStringLiteral("Documents"), [token, snap = std::move(snap), query, root, max, done = std::move(done),
                                              hidden, folders]() mutable {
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
    });
}

void StartCheckFiles(IAlivePtr token, const QStringList& paths, TFilesChecked done)
{
    RunOnThread(QStringLiteral("Documents"), [token, paths, done = std::move(done)]() {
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
    RunOnThread(QStringLiteral("Documents"), [token, paths, done = std::move(done)]() {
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
    RunOnThread(QStringLiteral("Documents"), [token, paths, done = std::move(done)]() {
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
