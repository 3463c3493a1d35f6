#pragma once
// The document index: the in-memory file-name index of the document places (the
// snapshot), the twelve document type families, and matching a search text against
// file names and folders.
//
// A snapshot keeps every file name folded (FoldText) in one contiguous byte pool, and as
// the file system gives it in a second pool where folding changes it, so that millions
// of entries stay compact and a search reads one run of bytes, touches no file system
// and folds nothing. Folders are stored once, each as the rest of its path after its
// parent, and entries refer to them by number. What searches read besides (every
// folder's folded path, and the summary: where each name starts, the newest time of each
// block of entries and the runs of entries of one folder) is made once and kept: the
// summary when the snapshot is handed out, the folded paths on the first search that
// needs them.
//
// A snapshot is built by one thread; once handed out (IDocSnapshot) it is never changed
// again, any thread may read it and whichever thread drops the last reference frees it.

#include "core/SearchQuery.h"
#include "documents/index/GrowArray.h"
#include "platform/FileNames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pelidor {

// One indexed file. Its folded name lies in the snapshot's pool of folded names (LowLen
// bytes at LowAt), where the folded names of all entries follow one another in entry
// order; the name itself lies in the name pool (NameLen bytes at NameAt) only where
// folding changes it, NameLen 0 meaning that the folded name is the name.
struct TDocEntry {
    qint64 Size = 0;        // bytes
    double Modified = 0;    // last write time, local day count
    quint32 LowAt = 0;      // offset in TDocSnapshot::LowPool
    quint32 NameAt = 0;     // offset in TDocSnapshot::NamePool
    qint32 Dir = 0;         // index into the snapshot's folder arrays
    quint16 NameLen = 0;    // bytes; 0 when the name is the folded name
    quint16 LowLen = 0;     // bytes of the folded name
};

// One document place as the reading found it on this computer.
struct TFoundRoot {
    QString Id;
    QString Name;
    QString Path;            // empty when the place was not found here
    qint32 Files = 0;        // entries of the snapshot that belong to the place
    bool Counted = false;    // read completely in the reading that made the snapshot
    // The last complete reading of the place (not saved; zero in a loaded snapshot).
    qint32 Folders = 0;
    qint32 AllFiles = 0;     // hidden ones not counted
    qint32 OtherTypes = 0;   // extension not wanted
    qint32 HiddenFiles = 0;
    qint32 SkippedFolders = 0;
    qint32 FailedFolders = 0;
    QString TopOther;        // "ext count, ext count, ..."
    bool Offline = false;    // not reachable; entries taken over from an earlier snapshot
};

// The longest name a snapshot holds, in bytes (file systems here allow 255).
constexpr int kMaxNameBytes = 65535;

// Names and folders are kept as the file system gives them, as bytes; a name that is
// not UTF-8 is kept too. Their text form (Name, Dir, Path) is DecodeFileName's
// (platform/FileNames.h), so that EncodeFileName gives the same bytes back and the file
// opens.

// Every folder's folded path, one after another in folder order in one block (so that
// reading them in order reads one run of memory).
class TFoldedDirs {
public:
    std::string_view operator[](size_t d) const { return std::string_view(FPool).substr(FAt[d], FAt[d + 1] - FAt[d]); }
    size_t size() const { return FAt.size() - 1; }
    void Append(std::string_view path)
    {
        FPool.append(path);
        FAt.push_back(FPool.size());
    }

private:
    std::string FPool;
    std::vector<size_t> FAt{0};  // where each path starts; the last one ends the pool
};

// A value worked out from a snapshot once, on first use, for the state the snapshot had
// then (a count of its folders or entries): asked again for another count, it is made
// again. A copy of the snapshot starts without it (the copy may grow).
template <class T>
class TMadeOnce {
public:
    TMadeOnce() = default;
    TMadeOnce(const TMadeOnce&) {}
    TMadeOnce& operator=(const TMadeOnce&) { return *this; }
    // The value made for that count; make() gives it when it is not made yet.
    template <class Make>
    const T& Get(qint32 count, Make&& make)
    {
        std::lock_guard guard(FLock);
        if (FFor != count) {
            FValue = make();
            FFor = count;
        }
        return FValue;
    }

private:
    std::mutex FLock;
    qint32 FFor = -1;
    T FValue;
};

// What a search needs to know of the entries without reading them one by one: where each
// entry's folded name starts in the pool (so that a word found in the pool is given to its
// entry without reading the entries), the newest time in each block of kBlock entries (a
// block none of whose times can beat the worst match kept is only counted), and the runs of
// entries of one folder. 4 MB per 1,000,000 entries for the starts, 500 KB for the times,
// and 8 bytes per run (a run per folder where a folder's files follow one another).
struct TEntrySummary {
    static constexpr qint32 kBlock = 16;
    // Per entry TDocEntry::LowAt (ascending), and one more: where the last name ends.
    TGrowArray<quint32> LowAt;
    // Every name ends where the next one starts (so LowAt[i + 1] ends name i): true for the
    // pools the index builds; false where bytes of no name lie between two.
    bool NamesFollow = true;
    std::vector<double> Newest;    // per block; times that are not numbers left out
    std::vector<qint32> RunStart;  // the first entry of each run, ascending (the first 0)
    std::vector<qint32> RunDir;    // each run's folder

    // The run that holds entry i (0 <= i < the count).
    size_t RunOf(qint32 i) const
    {
        return size_t(std::upper_bound(RunStart.begin(), RunStart.end(), i) - RunStart.begin()) - 1;
    }
};

class TDocSnapshot {
public:
    QList<TFoundRoot> Roots;
    std::vector<qint32> DirRoot;   // index in Roots of each folder's place
    qint32 DirCount = 0;
    TGrowArray<TDocEntry> Entries;
    TBytePool LowPool;             // folded names, see TDocEntry
    TBytePool NamePool;            // names that folding changes
    qint32 Count = 0;
    double BuiltAt = 0;            // local day count
    double Seconds = 0;
    bool Truncated = false;
    bool FromCache = false;
    bool Partial = false;

    // The entry's name and folded name.
    std::string_view LowBytes(const TDocEntry& e) const { return {LowPool.data() + e.LowAt, e.LowLen}; }
    std::string_view NameBytes(const TDocEntry& e) const
    {
        return e.NameLen ? std::string_view(NamePool.data() + e.NameAt, e.NameLen) : LowBytes(e);
    }
    QString Name(qint32 i) const;
    QString LowName(qint32 i) const;
    QString Path(qint32 i) const;  // the folder, "/" and the name

    // A folder's full path.
    std::string DirBytes(qint32 d) const;
    QString Dir(qint32 d) const;
    // Every folder's path, in order.
    QStringList DirList() const;
    // Every folder's folded path (as FoldName folds it), in order; made once and kept,
    // since every search with folder names needs them.
    const TFoldedDirs& FoldedDirs() const;
    // The summary of the entries for searches; made once and kept, as FoldedDirs.
    const TEntrySummary& Summary() const;
    // The folder with the path, or -1.
    qint32 FindDir(std::string_view path) const;
    // The folder added before d whose path d's path continues (its folded path is the
    // start of d's), or -1.
    qint32 DirParent(qint32 d) const { return FDirParent[size_t(d)]; }

    // Appends a folder; returns its index.
    qint32 AddDir(const QString& path, qint32 root);
    qint32 AddDirBytes(std::string_view path, qint32 root);
    // Appends an entry, folding the name; a name longer than kMaxNameBytes is cut. False,
    // with nothing added, once a pool is full (4 GiB).
    bool AddEntry(std::string_view name, qint32 dir, double modified, qint64 size);
    // Appends an entry whose folded name is known (copying between snapshots).
    bool AddEntryFolded(std::string_view name, std::string_view low, qint32 dir, double modified, qint64 size);
    // Appends the first max entries of one folder's listing: LowAt and NameAt are
    // offsets into low and names, laid out as the pools lay them out; each entry gets
    // the folder. Returns how many it took (fewer once a pool is full).
    qint32 AddEntries(const std::vector<TDocEntry>& entries, std::string_view low, std::string_view names, qint32 dir,
                      qint32 max);
    // Cuts every array to its count.
    void Trim();
    // The memory the entries, names and folders take.
    qint64 MemoryBytes() const;

private:
    TFoldedDirs MakeFoldedDirs() const;
    TEntrySummary MakeSummary() const;
    void AddRecord(size_t lowAt, size_t lowLen, size_t nameAt, size_t nameLen, qint32 dir, double modified, qint64 size);

    // A folder is kept as the rest of its path after a folder added before it that holds
    // it (its parent, -1 for none), so that a deep tree keeps each name once.
    std::string FDirPool;
    std::vector<quint32> FDirAt;      // start in FDirPool; the next folder's start ends it
    std::vector<qint32> FDirParent;
    std::vector<quint32> FDirLength;  // bytes of the full path
    // The last folder added and its path: where the next folder's parent is looked for.
    std::string FLastDirPath;
    qint32 FLastDir = -1;
    mutable TMadeOnce<TFoldedDirs> FFoldedDirs;
    mutable TMadeOnce<TEntrySummary> FSummary;
};

// Shared, immutable ownership of a finished snapshot.
using IDocSnapshot = std::shared_ptr<const TDocSnapshot>;
// Takes over the snapshot (nullptr gives an empty reference) and makes its summary, which
// every search reads, so that the first search does not wait for it; called by the thread
// that made the snapshot.
IDocSnapshot MakeSnapshotRef(std::unique_ptr<TDocSnapshot> snapshot);

// The folded form of a file name (FoldText of its UTF-8 parts; bytes that are not UTF-8
// stay as they are).
QByteArray FoldName(std::string_view name);
// Appends the folded form to out.
void AppendFoldedName(std::string_view name, std::string& out);
void AppendFoldedName(std::string_view name, TBytePool& out);

// ---- type families ---------------------------------------------------------------

constexpr int DocTypeCount = 12;
constexpr int DocTypeOther = 11;
// "excel", "word", ... "other"; "Excel", "Word", ... "Other"; ".xls .xlsx ..." (empty for 11).
QString DocTypeKeys(int family);
QString DocTypeNames(int family);
QString DocTypeExts(int family);

// The extension of a file name from its last dot (dot included), A to Z lower-cased;
// empty when the name has no dot.
QString DocExtOf(QStringView name);
// The family of a file name, 0 to 11.
int DocTypeOf(QStringView name);
// False when hidden has an element for the name's family and it is true.
bool IsTypeShown(QStringView name, const std::vector<bool>& hidden);
// True when extensions is empty or holds the name's extension exactly.
bool HasWantedExt(QStringView name, const QStringList& extensions);

// ---- queries ---------------------------------------------------------------------

// The trimmed, folded text split at blanks and tabs.
QStringList QueryWords(const QString& text);
// Every word occurs in the text (true for no words).
bool HasAllWords(QStringView text, const QStringList& words);
// The folded text parsed into groups and excluded words; "\" in a word is taken as "/",
// the folder separator here.
TSearchQuery ParseDocQuery(const QString& text);
// Any word holds "/" or "\" (a word that names part of a path).
bool QueryHasPath(const TSearchQuery& query);
// 2: every word of one group is in the folded name; 1: a match that needs the folder or
// the path, or a query of excluded words only; 0: no match. folder is the folded full
// folder path (may be empty); withFolder lets words match it.
int DocMatchLevel(QStringView lowName, QStringView folder, const TSearchQuery& query, bool withFolder);

// "", "0 B", "1023 B", "1 KB", "1.0 MB", "1.0 GB" (the user's decimal separator).
QString DocSizeText(qint64 bytes);

}  // namespace pelidor
