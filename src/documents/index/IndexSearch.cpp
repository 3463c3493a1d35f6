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
#include <atomic>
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
std::function<void()> gEndProbe;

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

// A word looked for in the names, with its bit in a name's word bits.
struct TScanWord {
    std::string Text;  // not empty
    quint32 Bit;
};

// An entry whose folded name holds one of the words looked for, and the bits of those it holds.
struct THeld {
    qint32 Index;
    quint32 Bits;
};

// Where a word was found in the pool of folded names: its offset and the word's index.
struct TPlace {
    quint32 At;
    quint32 Word;
};

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i Load32(const char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Calls found(place, w) for every place in [from, end) of the pool of folded names where
// word w (of at most 32) starts and ends before end, in the order of the places (words
// at one place in the order of the words); stops when found gives false. For processors
// that have AVX2: 64 bytes at a time, the first two and the last byte of every word are
// compared at 64 places at once, and a whole word only where those agree. The last bytes
// of the pool, where that would read past it, are looked at place by place.
// kWords: the number of words where it is known when compiling (the loops over them are
// then laid out word by word), else 0.
template <size_t kWords, class Found>
__attribute__((target("avx2"))) void ScanWideOf(const TBytePool& low, size_t from, size_t end,
                                                const std::vector<TScanWord>& words, Found&& found)
{
    constexpr size_t kMostWords = kWords ? kWords : 32;
    struct TKey {
        __m256i First, Second, Last, Whole;
        unsigned WholeBits;  // the bytes of Whole that hold the word (words up to 32 bytes)
        size_t Size;
        bool Two;  // the word has a second byte
    };
    TKey keys[kMostWords];
    const size_t n = kWords ? kWords : std::min(words.size(), kMostWords);
    size_t longest = 0;
    for (size_t w = 0; w < n; ++w) {
        const std::string& text = words[w].Text;
        TKey& key = keys[w];
        key.Size = text.size();
        key.Two = text.size() >= 2;
        key.First = _mm256_set1_epi8(text.front());
        key.Second = _mm256_set1_epi8(text[key.Two ? 1 : 0]);
        key.Last = _mm256_set1_epi8(text.back());
        char whole[32] = {};
        std::memcpy(whole, text.data(), std::min<size_t>(32, text.size()));
        key.Whole = Load32(whole);
        key.WholeBits = text.size() >= 32 ? ~0u : (1u << text.size()) - 1;
        longest = std::max(longest, text.size());
    }
    const char* pool = low.data();
    size_t i = from;
    // A step reads up to 96 + longest bytes from i.
    for (; i < end && i + 96 + longest <= low.size(); i += 64) {
        const __m256i a0 = Load32(pool + i), a1 = Load32(pool + i + 32), s0 = Load32(pool + i + 1),
                      s1 = Load32(pool + i + 33);
        quint64 places[kMostWords];
        quint64 any = 0;
        for (size_t w = 0; w < n; ++w) {
            const TKey& key = keys[w];
            const size_t k = key.Size;
            const __m256i c0 = _mm256_and_si256(
                _mm256_and_si256(_mm256_cmpeq_epi8(a0, key.First), _mm256_cmpeq_epi8(key.Two ? s0 : a0, key.Second)),
                _mm256_cmpeq_epi8(Load32(pool + i + k - 1), key.Last));
            const __m256i c1 = _mm256_and_si256(
                _mm256_and_si256(_mm256_cmpeq_epi8(a1, key.First), _mm256_cmpeq_epi8(key.Two ? s1 : a1, key.Second)),
                _mm256_cmpeq_epi8(Load32(pool + i + 32 + k - 1), key.Last));
            places[w] = quint64(quint32(_mm256_movemask_epi8(c0))) | (quint64(quint32(_mm256_movemask_epi8(c1))) << 32);
            any |= places[w];
        }
        while (any) {
            const unsigned bit = unsigned(__builtin_ctzll(any));
            any &= any - 1;
            const size_t place = i + bit;
            for (size_t w = 0; w < n; ++w) {
                if (!((places[w] >> bit) & 1))
                    continue;
                const TKey& key = keys[w];
                if (place + key.Size > end)
                    continue;
                const bool whole =
                    key.Size <= 32
                        ? (unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(Load32(pool + place), key.Whole))) & key.WholeBits)
                              == key.WholeBits
                        : std::memcmp(pool + place, words[w].Text.data(), key.Size) == 0;
                if (whole && !found(place, w))
                    return;
            }
        }
    }
    for (; i < end; ++i)
        for (size_t w = 0; w < n; ++w)
            if (i + keys[w].Size <= end && std::memcmp(pool + i, words[w].Text.data(), keys[w].Size) == 0
                && !found(i, w))
                return;
}

template <class Found>
void ScanWide(const TBytePool& low, size_t from, size_t end, const std::vector<TScanWord>& words, Found&& found)
{
    if (words.size() == 1)
        ScanWideOf<1>(low, from, end, words, found);
    else if (words.size() == 2)
        ScanWideOf<2>(low, from, end, words, found);
    else
        ScanWideOf<0>(low, from, end, words, found);
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

// Off: the names are looked at one by one as on processors without AVX2 (tests only).
std::atomic<bool> gWideScan{true};

bool WideScan()
{
#if defined(__x86_64__)
    return kHaveAvx2 && gWideScan.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

#if defined(__x86_64__)
// The last entry from from on whose folded name starts at or before at in the pool,
// given where each name starts (count + 1 values, ascending) and that entry from's does.
// The next 32 starts are compared eight at a time (a word found a few names on, as where
// a word is in every tenth name, costs a compare or two and no branch that guesses
// wrong); a place further on is found by steps that double and then by halving, so that
// one far on reads few more.
__attribute__((target("avx2"))) qint32 EntryAt(const quint32* starts, qint32 count, qint32 from, size_t at)
{
    // Unsigned order through signed compares: both sides with the top bit flipped.
    const __m256i flip = _mm256_set1_epi32(INT32_MIN);
    const __m256i place = _mm256_xor_si256(_mm256_set1_epi32(qint32(quint32(at))), flip);
    for (int k = 0; k < 4 && from + 8 <= count; ++k) {
        const __m256i next = _mm256_xor_si256(Load32(reinterpret_cast<const char*>(starts + from + 1)), flip);
        const unsigned after = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(next, place))));
        if (after)
            return from + qint32(__builtin_ctz(after));
        from += 8;
    }
    qint32 low = from;  // starts at or before at
    qint32 step = 1;
    qint32 high = from + 1;
    while (high < count && starts[high] <= at) {
        low = high;
        high += step;
        step *= 2;
    }
    high = std::min(high, count);  // the entries from high on start after at
    return qint32(std::upper_bound(starts + low + 1, starts + high, at) - starts) - 1;
}
#endif

// Calls held(i, bits, name) for the entries i from..to-1 (to > from) whose folded names
// hold one of the words (at most 32, none empty), in entry order, with the bits of the
// words it holds and its folded name, while the name's bytes are still at hand. Where the
// processor has AVX2, one pass over the entries' part of the pool (where their names
// follow one another) gives each word found to the entry whose name holds it, found in
// the column of the names' starts without reading the entries; elsewhere each name is
// looked at on its own.
template <class Held>
void HeldWords(const TDocSnapshot& snap, const std::vector<TScanWord>& words, qint32 from, qint32 to, Held&& held)
{
    if (words.empty() || from >= to)
        return;
    const TDocEntry* entries = snap.Entries.data();
#if defined(__x86_64__)
    if (WideScan()) {
        const TEntrySummary& summary = snap.Summary();
        const quint32* starts = summary.LowAt.data();
        // Where name i ends, read from the entry only where bytes of no name may follow it.
        const auto endOf = [&summary, starts, entries](qint32 i) {
            return summary.NamesFollow ? size_t(starts[i + 1]) : size_t(starts[i]) + entries[i].LowLen;
        };
        // The entry the places found so far lie in, and the bits of the words its name holds.
        qint32 cur = from;
        size_t curEnd = endOf(from);
        quint32 bits = 0;
        const char* pool = snap.LowPool.data();
        ScanWide(snap.LowPool, starts[from], endOf(to - 1), words, [&](size_t at, size_t w) {
            if (at >= curEnd) {
                if (bits)
                    held(cur, bits, std::string_view(pool + starts[cur], curEnd - starts[cur]));
                bits = 0;
                cur = EntryAt(starts, snap.Count, cur, at);
                curEnd = endOf(cur);
            }
            if (at + words[w].Text.size() <= curEnd)
                bits |= words[w].Bit;
            return true;
        });
        if (bits)
            held(cur, bits, std::string_view(pool + starts[cur], curEnd - starts[cur]));
        return;
    }
#endif
    for (qint32 i = from; i < to; ++i) {
        const std::string_view name = snap.LowBytes(entries[i]);
        quint32 bits = 0;
        for (const TScanWord& w : words)
            if (name.find(w.Text) != std::string_view::npos)
                bits |= w.Bit;
        if (bits)
            held(i, bits, name);
    }
}

// Appends the places in the names of entries from..to-1 (to > from) where one of the words
// (at most 32, none empty) starts, in pool order, for a caller that reads every entry
// anyway and gives the places to the names itself: a place counts for the name it lies
// in when the word ends in it too. Where the processor lacks AVX2, each name is looked at
// on its own, and a word it holds is given at the name's start.
void WordPlaces(const TDocSnapshot& snap, const std::vector<TScanWord>& words, qint32 from, qint32 to,
                std::vector<TPlace>& out)
{
    if (words.empty() || from >= to)
        return;
    const TDocEntry* entries = snap.Entries.data();
#if defined(__x86_64__)
    if (WideScan()) {
        ScanWide(snap.LowPool, entries[from].LowAt, size_t(entries[to - 1].LowAt) + entries[to - 1].LowLen, words,
                 [&out](size_t at, size_t w) {
                     out.push_back({quint32(at), quint32(w)});
                     return true;
                 });
        return;
    }
#endif
    for (qint32 i = from; i < to; ++i) {
        const std::string_view name = snap.LowBytes(entries[i]);
        for (size_t w = 0; w < words.size(); ++w)
            if (name.find(words[w].Text) != std::string_view::npos)
                out.push_back({entries[i].LowAt, quint32(w)});
    }
}

// The bits of the words each folder's folded path holds, worked out for every folder
// before the reader threads start, in folder order (so that the paths are read as one run
// of memory rather than one jump per folder met). A folder's path continues its parent's
// (a folder added before it) after a "/": it holds the words its parent's holds, and the
// others only in its own part, since a word without a path mark never spans the "/".
class TFolderWords {
public:
    TFolderWords(const TDocSnapshot& snap, const std::vector<std::string>& words) : FBits(size_t(snap.DirCount))
    {
        const TFoldedDirs& paths = snap.FoldedDirs();
        for (qint32 d = 0; d < snap.DirCount; ++d) {
            const qint32 parent = snap.DirParent(d);
            const size_t own = parent >= 0 ? paths[size_t(parent)].size() : 0;
            quint32 bits = parent >= 0 ? FBits[size_t(parent)] : 0;
            const std::string_view path = paths[size_t(d)];
            for (size_t w = 0; w < words.size(); ++w)
                if (!(bits & (1u << w)) && path.find(words[w], own) != std::string_view::npos)
                    bits |= 1u << w;
            FBits[size_t(d)] = bits;
        }
    }

    quint32 Bits(qint32 d) const { return FBits[size_t(d)]; }

private:
    std::vector<quint32> FBits;
};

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
    // Queries without path words: one pass over the names gives each name the bits of the
    // words it holds, each folder's path is looked at once, and an entry's level is worked
    // out from which words its name and its folder hold.
    TWordMasks masks;
    const bool byMasks = MakeWordMasks(q, masks);
    // Without folders or excluded words only a name that holds every word of a group can
    // match: those are the only names looked at. With one group, only its longest word (the
    // rarest, as a rule) is looked for in the pool, and the others in the names that hold it.
    const bool sparse = !withFolder && masks.Excludes == 0 && !masks.Groups.empty();
    // Only excluded words, looked for in the names alone.
    const bool onlyExcluded = byMasks && !withFolder && masks.Groups.empty() && masks.Excludes != 0;
    std::vector<TScanWord> scanned, checked;
    for (size_t w = 0; w < masks.Words.size(); ++w)
        scanned.push_back({masks.Words[w], 1u << w});
    if (sparse && masks.Groups.size() == 1 && scanned.size() > 1) {
        std::stable_sort(scanned.begin(), scanned.end(),
                         [](const TScanWord& a, const TScanWord& b) { return a.Text.size() > b.Text.size(); });
        checked.assign(scanned.begin() + 1, scanned.end());
        scanned.resize(1);
    }
    // The order of the matches: level, then newest first, then list order. It is total, so
    // the best matches do not depend on which thread read which entries.
    const auto better = [](const TMatch& a, const TMatch& b) {
        if (a.Score != b.Score)
            return a.Score > b.Score;
        return a.Modified != b.Modified ? a.Modified > b.Modified : a.Index < b.Index;
    };
    const size_t most = size_t(std::max(max, 1));
    // What one thread keeps. Where nearly every entry matches, it keeps only its best
    // matches as it goes, counting the rest; a match no better than the best one dropped is
    // not kept at all. Each on cache lines of its own: a thread counts into it at every
    // match, which would otherwise take the line from the thread beside it each time.
    struct alignas(64) TReader {
        std::vector<TMatch> Out;
        qint32 Dropped = 0;
        std::optional<TMatch> Bar;
        std::exception_ptr Failure;
    };
    const auto keepMatch = [&](TReader& kept, const TMatch& m) {
        if (kept.Bar && !better(m, *kept.Bar)) {
            ++kept.Dropped;
            return;
        }
        kept.Out.push_back(m);
        if (kept.Out.size() < 2 * most)
            return;
        std::nth_element(kept.Out.begin(), kept.Out.begin() + qsizetype(most), kept.Out.end(), better);
        kept.Bar = kept.Out[most];
        kept.Dropped += qint32(kept.Out.size() - most);
        kept.Out.resize(most);
    };
    // No entry from..to-1 at this level, the newest of them at newest, is better than the
    // reader's bar: each would be counted and dropped.
    const auto cannotBeat = [](const TReader& kept, int level, qint32 from, double newest) {
        if (!kept.Bar || kept.Bar->Score < level)
            return false;
        return kept.Bar->Score > level || newest < kept.Bar->Modified
               || (newest == kept.Bar->Modified && from > kept.Bar->Index);
    };
    // Made before the threads start, for the forms that pass or count entries by blocks.
    const TEntrySummary* summary = byMasks ? &snap.Summary() : nullptr;
    // Shared by the reader threads, as each folder is met by most of them.
    std::optional<const TFolderWords> folderWords;
    if (withFolder && byMasks)
        folderWords.emplace(snap, masks.Words);
    // The next entries a thread reads, and whether one was stopped.
    const qint32 threads = SliceCount(snap.Count);
    constexpr qint32 kRun = 2 * kStopEvery;
    std::atomic<qint64> nextRun{0};
    std::atomic<bool> halted{false};
    const auto read = [&](TReader& reader) {
        TMatcher matcher(q);
        TShownCache shown(hidden);
        const TFoldedDirs* folded = withFolder && !byMasks ? &snap.FoldedDirs() : nullptr;
        const auto take = [&](qint32 i, quint32 name) {
            const TDocEntry& e = snap.Entries[size_t(i)];
            const int level = masks.Level(name, folderWords ? name | folderWords->Bits(e.Dir) : name);
            if (level == 0)
                return;
            if (root >= 0 && snap.DirRoot[size_t(e.Dir)] != root)
                return;
            if (!hidden.empty() && !shown.Shown(snap.NameBytes(e)))
                return;
            const TMatch m{i, level, e.Modified};
            if (reader.Bar && !better(m, *reader.Bar))  // most of them where nearly every entry matches
                ++reader.Dropped;
            else
                keepMatch(reader, m);
        };
        std::vector<THeld> held;
        std::vector<TPlace> places;
        // Entries from..to-1 that match at one level unless held (their names were looked at
        // on their own): where hidden types need no name, a block whose newest time cannot
        // beat the worst match kept is only counted; the others are compared one by one. h
        // is the first of held not before from, and ends at the first not before to.
        const auto readSpan = [&](qint32 from, qint32 to, int level, size_t& h) {
            constexpr qint32 kBlock = TEntrySummary::kBlock;
            while (h < held.size() && held[h].Index < from)
                ++h;
            for (qint32 s = from; s < to;) {
                const qint32 t = std::min(to, (s / kBlock + 1) * kBlock);
                const size_t firstHeld = h;
                while (h < held.size() && held[h].Index < t)
                    ++h;
                if (hidden.empty() && cannotBeat(reader, level, s, summary->Newest[size_t(s / kBlock)])) {
                    reader.Dropped += (t - s) - qint32(h - firstHeld);
                    s = t;
                    continue;
                }
                for (size_t k = firstHeld; s < t; ++s) {
                    if (k < h && held[k].Index == s) {
                        ++k;
                        continue;
                    }
                    const TDocEntry& e = snap.Entries[size_t(s)];
                    if (hidden.empty() || shown.Shown(snap.NameBytes(e)))
                        keepMatch(reader, {s, level, e.Modified});
                }
            }
        };
        // Calls read(from, to, folder) for each run of entries of one folder in at..end-1.
        const auto forFolderRuns = [&](qint32 at, qint32 end, auto&& read) {
            const std::vector<qint32>& starts = summary->RunStart;
            for (size_t r = summary->RunOf(at); r < starts.size() && starts[r] < end; ++r)
                read(std::max(at, starts[r]), std::min(end, r + 1 < starts.size() ? starts[r + 1] : end),
                     summary->RunDir[r]);
        };
        // Keeps an entry that HeldWords gives; its record is fetched while the scan goes on.
        const auto hold = [&](qint32 i, quint32 bits) {
            __builtin_prefetch(&snap.Entries[size_t(i)]);
            held.push_back({i, bits});
        };
        // A match at this level that cannot beat the worst one kept by the newest time of its
        // block, where neither places nor hidden types can leave it out: counted without
        // reading its entry.
        const auto countedByBlock = [&](qint32 i, int level) {
            if (root >= 0 || !hidden.empty()
                || !cannotBeat(reader, level, i, summary->Newest[size_t(i / TEntrySummary::kBlock)]))
                return false;
            ++reader.Dropped;
            return true;
        };
        // With folder words: the names that hold a word are taken first, and then the rest
        // folder by folder, where the folder alone gives them all one level.
        const auto readWithFolders = [&](qint32 at, qint32 end) {
            held.clear();
            // A name that holds every word of a group matches at the top level whatever its
            // folder holds, unless an excluded word may be in the folder. One counted already
            // stays in the list without bits, so that its folder's run passes it too.
            HeldWords(snap, scanned, at, end, [&](qint32 i, quint32 bits, std::string_view) {
                if (masks.Excludes == 0 && masks.Level(bits, bits) == 2 && countedByBlock(i, 2))
                    held.push_back({i, 0});
                else
                    hold(i, bits);
            });
            for (const THeld& h : held)
                if (h.Bits)
                    take(h.Index, h.Bits);
            size_t h = 0;
            forFolderRuns(at, end, [&](qint32 from, qint32 to, qint32 dir) {
                const int level = masks.Level(0, folderWords->Bits(dir));
                if (level > 0 && (root < 0 || snap.DirRoot[size_t(dir)] == root))
                    readSpan(from, to, level, h);
            });
        };
        // One run of entries, checking the token every kStopEvery entries; false when stopped.
        const auto readRun = [&](qint32 from, qint32 to) {
            for (qint32 at = from; at < to; at += kStopEvery) {
                if (Stopped(token))
                    return false;
                const qint32 end = std::min(to, at + kStopEvery);
                if (!byMasks) {
                    for (qint32 i = at; i < end; ++i) {
                        const TDocEntry& e = snap.Entries[size_t(i)];
                        if (root >= 0 && snap.DirRoot[size_t(e.Dir)] != root)
                            continue;
                        if (!hidden.empty() && !shown.Shown(snap.NameBytes(e)))
                            continue;
                        const int level = folded ? matcher.Level(snap.LowBytes(e), (*folded)[size_t(e.Dir)], true)
                                                 : matcher.Level(snap.LowBytes(e), {}, false);
                        if (level > 0)
                            keepMatch(reader, {i, level, e.Modified});
                    }
                    continue;
                }
                if (folderWords) {
                    readWithFolders(at, end);
                    continue;
                }
                if (onlyExcluded) {
                    // Every entry whose name holds no excluded word matches, at one level:
                    // the names that hold one are found first, and the rest are compared
                    // with the bar by their times, or counted a block at a time.
                    held.clear();
                    HeldWords(snap, scanned, at, end,
                              [&held](qint32 i, quint32 bits, std::string_view) { held.push_back({i, bits}); });
                    size_t h = 0;
                    if (root < 0)
                        readSpan(at, end, 1, h);
                    else
                        forFolderRuns(at, end, [&](qint32 from, qint32 to, qint32 dir) {
                            if (snap.DirRoot[size_t(dir)] == root)
                                readSpan(from, to, 1, h);
                        });
                    continue;
                }
                if (!sparse) {
                    places.clear();
                    WordPlaces(snap, scanned, at, end, places);
                    size_t k = 0;
                    for (qint32 i = at; i < end; ++i) {
                        const TDocEntry& e = snap.Entries[size_t(i)];
                        const size_t lowEnd = size_t(e.LowAt) + e.LowLen;
                        quint32 name = 0;
                        for (; k < places.size() && places[k].At < lowEnd; ++k)
                            if (places[k].At >= e.LowAt && places[k].At + scanned[places[k].Word].Text.size() <= lowEnd)
                                name |= scanned[places[k].Word].Bit;
                        take(i, name);
                    }
                    continue;
                }
                // The names that hold the scanned word are checked for the others while their
                // bytes are at hand.
                held.clear();
                HeldWords(snap, scanned, at, end, [&](qint32 i, quint32 bits, std::string_view low) {
                    for (const TScanWord& w : checked) {
                        if (low.find(w.Text) == std::string_view::npos)
                            return;
                        bits |= w.Bit;
                    }
                    const int level = masks.Level(bits, bits);
                    if (level > 0 && !countedByBlock(i, level))
                        hold(i, bits);
                });
                for (const THeld& h : held)
                    take(h.Index, h.Bits);
            }
            return true;
        };
        try {
            for (qint64 from = nextRun.fetch_add(kRun); from < snap.Count && !halted; from = nextRun.fetch_add(kRun))
                if (!readRun(qint32(from), qint32(std::min<qint64>(snap.Count, from + kRun))))
                    halted = true;
        } catch (...) {  // out of memory: raised on the calling thread below
            reader.Failure = std::current_exception();
            halted = true;
        }
    };
    // Long lists are read by a few threads, each taking the next run of entries until none
    // is left, so that a thread that starts late on a busy machine reads less instead of
    // holding up the answer; the calling thread is one of them.
    // Each starts on another core than the thread that starts it, which reads at once.
    std::vector<TReader> readers(static_cast<size_t>(threads));
    {
        std::vector<std::unique_ptr<TOtherCoreThread>> others;
        for (qint32 k = 1; k < threads; ++k)
            others.push_back(std::make_unique<TOtherCoreThread>([&read, &readers, k] { read(readers[size_t(k)]); }));
        read(readers[0]);
    }
    for (const TReader& reader : readers)
        if (reader.Failure)
            std::rethrow_exception(reader.Failure);
    if (halted)
        throw EAbort();
    std::vector<TMatch> matches = std::move(readers[0].Out);
    for (size_t k = 1; k < readers.size(); ++k)
        matches.insert(matches.end(), readers[k].Out.begin(), readers[k].Out.end());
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
    for (const TReader& reader : readers)
        total += reader.Dropped;
    return hits;
}

void StartSearch(IAlivePtr token, IDocSnapshot snap, const QString& query, qint32 root, qint32 max, TSearchDone done,
                 const std::vector<bool>& hidden, bool folders)
{
    // Counted as background work, as every other job of the index, so that waiting for the
    // page's jobs includes the search. It starts on another core than the caller's, which
    // matches the descriptions and Recent meanwhile.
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
        {
            std::lock_guard guard(gProbeLock);
            if (gEndProbe)
                gEndProbe();
        }
        DeliverToUi(token, [done, hits, total]() { done(hits, total); });
    }, true);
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

void SetSearchEndProbe(std::function<void()> probe)
{
    std::lock_guard guard(gProbeLock);
    gEndProbe = std::move(probe);
}

void SetWideScan(bool on)
{
    gWideScan = on;
}

}  // namespace testing

}  // namespace pelidor
