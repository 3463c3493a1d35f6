#pragma once
// The document index: the in-memory file-name index of the document places (the
// snapshot), the twelve document type families, and matching a search text against
// file names and folders.
//
// A snapshot keeps every file name twice, as the file system gives it and folded
// (FoldText), both as UTF-8 in one contiguous byte pool, so that millions of entries
// stay compact and a search touches no file system and folds nothing. Folders are
// stored once and entries refer to them by number.
//
// A snapshot is built by one thread; once handed out (IDocSnapshot) it is never changed
// again, any thread may read it and whichever thread drops the last reference frees it.

#include "computers/SearchQuery.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelidor {

// One indexed file. The name and its folded form lie in the snapshot's name pool:
// NameLen bytes of the name at NameAt, followed at once by LowLen bytes of the folded
// name.
struct TDocEntry {
    qint64 Size = 0;        // bytes
    double Modified = 0;    // last write time, local day count
    quint64 NameAt = 0;     // offset in TDocSnapshot::NamePool
    qint32 Dir = 0;         // index into the snapshot's folder arrays
    quint16 NameLen = 0;    // UTF-8 bytes
    quint16 LowLen = 0;     // UTF-8 bytes of the folded name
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

// The longest name a snapshot holds, in UTF-8 bytes (file systems here allow 255).
constexpr int kMaxNameBytes = 65535;

class TDocSnapshot {
public:
    QList<TFoundRoot> Roots;
    QStringList Dirs;              // full folder paths
    QStringList DirsLow;           // Dirs with A to Z lower-cased
    std::vector<qint32> DirRoot;   // index in Roots of each folder's place
    qint32 DirCount = 0;
    std::vector<TDocEntry> Entries;
    std::string NamePool;          // UTF-8 names and folded names, see TDocEntry
    qint32 Count = 0;
    double BuiltAt = 0;            // local day count
    double Seconds = 0;
    bool Truncated = false;
    bool FromCache = false;
    bool Partial = false;

    // The entry's name and folded name.
    std::string_view NameBytes(const TDocEntry& e) const { return {NamePool.data() + e.NameAt, e.NameLen}; }
    std::string_view LowBytes(const TDocEntry& e) const { return {NamePool.data() + e.NameAt + e.NameLen, e.LowLen}; }
    QString Name(qint32 i) const;
    QString LowName(qint32 i) const;
    QString Path(qint32 i) const;  // the folder, "/" and the name

    // Appends a folder; returns its index.
    qint32 AddDir(const QString& path, qint32 root);
    // Appends an entry, folding the name; a name longer than kMaxNameBytes is cut.
    void AddEntry(std::string_view utf8Name, qint32 dir, double modified, qint64 size);
    // Appends an entry whose folded name is known (copying between snapshots).
    void AddEntryFolded(std::string_view utf8Name, std::string_view utf8Low, qint32 dir, double modified, qint64 size);
    // Cuts every array to its count.
    void Trim();

private:
    void AddRecord(size_t at, quint16 nameLen, quint16 lowLen, qint32 dir, double modified, qint64 size);
};

// Shared, immutable ownership of a finished snapshot.
using IDocSnapshot = std::shared_ptr<const TDocSnapshot>;
// Takes over the snapshot (nullptr gives an empty reference).
IDocSnapshot MakeSnapshotRef(std::unique_ptr<TDocSnapshot> snapshot);

// The folded form of a UTF-8 file name, as UTF-8 (FoldText).
QByteArray FoldName(std::string_view utf8Name);
// Appends the folded form to out; false, with nothing appended, when the name is not
// valid UTF-8.
bool AppendFoldedName(std::string_view utf8Name, std::string& out);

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
