#pragma once
// The index builder: walks document folders into a new snapshot.
//
// One builder serves one job thread. It reads the places one after the other
// (IndexRoot), leaves out what does not belong in the index (folders whose name begins
// with "." or "$", "System Volume Information", "node_modules", "__pycache__", links to
// folders and folders on another file system; hidden files, Office lock files "~$...",
// the folder marker, "desktop.ini" and "thumbs.db"), counts and notes what it left out,
// reports progress to the UI thread at most every 500 ms, and stops promptly when its
// job is no longer wanted.
//
// Folders are listed through directory descriptors, so no path is too long. A normal
// reading lists folders on several threads ahead of the walk; the walk itself takes the
// listings in the order of a one-thread walk, so the snapshot, counts and notes are the
// same. A gentle reading lists on its own thread only and pauses after every folder.

#include "core/Async.h"
#include "documents/index/DocIndex.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelidor {

// Files, folders, places done, places to do, the folder being read (empty at the end of
// a place). Runs on the UI thread.
using TIndexProgress = std::function<void(qint32 files, qint32 folders, qint32 done, qint32 toDo, const QString& folder)>;

constexpr qint32 kMaxIndexEntries = 6000000;
constexpr int kMaxFolderDepth = 40;
constexpr int kMaxNotes = 200;
constexpr int kSkipPathsShown = 5;

// The folders skipped for one reason: how many, and the first few paths (the log gives
// each reason one line).
struct TSkipNote {
    QString Reason;
    qint32 Count = 0;
    QStringList First;
};
constexpr int kMaxOtherExts = 5000;

class TFolderLister;
struct TWantedExts;
struct TListing;

// The cores this process may run on (its affinity, not the machine's count).
int AllowedCores();
// The listing threads of a normal reading: AllowedCores, at most 8.
int DefaultListingThreads();

class TIndexBuilder {
public:
    // extensions: the wanted ones (lower case, with dot); empty means every file.
    TIndexBuilder(IAlivePtr token, const QStringList& extensions, TIndexProgress progress);
    ~TIndexBuilder();
    TIndexBuilder(const TIndexBuilder&) = delete;
    TIndexBuilder& operator=(const TIndexBuilder&) = delete;

    // Set by the job before reading.
    TDocSnapshot& Snap() { return *FSnap; }
    bool FGentle = false;
    const TDocSnapshot* FBase = nullptr;   // not owned
    std::function<void()> FCheckpoint;
    qint32 FRootsToDo = 0;
    bool FShallow = false;
    qint32 FRoot = 0;
    bool FRootLost = false;
    // Listing threads of a normal reading (1 = the job thread alone).
    int FThreads = DefaultListingThreads();

    // Reads one place completely.
    void IndexRoot(qint32 root, const QString& folder);
    // Reads one folder and, unless FShallow, its subfolders (depth 0 = a place's folder).
    void ReadFolder(const QString& folder, int depth);
    bool Stopped();
    // The snapshot with its arrays cut to size; the builder no longer owns it.
    std::unique_ptr<TDocSnapshot> TakeSnapshot();
    // A new snapshot of what is known now, the unfinished folder's entries taken from
    // the base (see Partial).
    std::unique_ptr<TDocSnapshot> PartialSnapshot() const;

    qint32 OpenDir() const { return FOpenDir; }
    const QStringList& Notes() const { return FNotes; }
    const QList<TSkipNote>& SkipNotes() const { return FSkipNotes; }
    qint32 NoteCount() const { return FNoteCount; }
    qint32 RootsDone() const { return FRootsDone; }
    // Counts a place as done without reading it.
    void CountRootDone() { ++FRootsDone; }

    struct TWalkNode;  // one folder of a walk and its listing

private:
    friend class TFolderLister;

    void Walk(TWalkNode& node, int depth);
    void AddNote(const QString& reason, const QString& path);
    void AddSkipNote(const QString& reason, const QString& path);
    void Report(qint32 dir, bool force);
    void Pause(qint64 elapsedMs);
    // Takes a folder's wanted files into the snapshot, up to the entry limit.
    void AddFound(qint32 dir, const TListing& listing);
    QString TopOtherText() const;
    static qint64 Ticks();

    std::unique_ptr<TDocSnapshot> FSnap;
    std::unique_ptr<TWantedExts> FExts;  // null: every file is wanted
    IAlivePtr FToken;
    TIndexProgress FProgress;
    qint64 FLastProgress = 0;
    qint64 FLastSave = 0;
    qint32 FRootsDone = 0;
    std::atomic<bool> FStopped{false};
    qint32 FOpenDir = -1;
    QHash<QByteArray, qint32> FOtherExts;
    QStringList FNotes;
    qint32 FNoteCount = 0;
    QList<TSkipNote> FSkipNotes;
    std::unique_ptr<TFolderLister> FLister;
};

// Writes the reading's report to the log: one line per place read completely, its most
// common other types, and the notes. Unless forced, a report equal to the last one
// written in this process is not written again.
void ReportRoots(const TDocSnapshot& snapshot, const TIndexBuilder& builder, bool force);
// The report last written (one text for the whole process).
QString LastRootReport();

// Lowers the calling thread's priority (nice 10); gentle also gives it the idle I/O
// class. Threads it starts afterwards inherit both.
void EnterBackgroundMode(bool gentle);

namespace testing {
// Called with each folder just before it is listed (nullptr: none); a result other than
// 0 is taken as the error the listing failed with. Only tests set it.
void SetListingProbe(std::function<int(const QString& folder)> probe);
// The entry limit (0 restores 6,000,000); only tests lower it.
void SetEntryLimit(qint32 limit);
void ResetLastRootReport();
// The folders of all readings in this process that are held in memory now.
qint32 FoldersInMemory();
}

}  // namespace pelidor
