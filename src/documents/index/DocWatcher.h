#pragma once
// Watching the document folders for changes, so that the Documents page reads again
// only the folders that changed instead of walking every place.
//
// One thread per watched folder, each with its own inotify instance: a watch on the
// folder and, for a subtree, on every folder below it that the index reads (new ones
// are added as they appear). Every change becomes a pending entry that names a folder
// to read again; changes of files the index does not hold are dropped in the thread.
// The page collects the entries every few seconds (TakePending). The pending list has a
// cap of 2,000 folders; past it new folders are dropped and the watched folder itself
// is noted instead. A folder that cannot be watched (an unplugged stick, a lost share)
// is tried again every minute, through the clock, with one log line per series.
//
// The pending list, its lock and the wanted extensions live in one reference-counted
// object that every thread holds too, so a thread that outlives its 2,000 ms of waiting
// when the watcher stops never reaches a destroyed watcher.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

namespace pelidor {

struct TWatchFolder {
    QString Path;
    bool Subtree = true;
};

struct TChangedFolder {
    QString Path;
    bool Deep = false;  // read the whole tree below the path again
    bool Gone = false;  // the path itself may have been removed
    bool operator==(const TChangedFolder&) const = default;
};

constexpr int kMaxPendingFolders = 2000;
constexpr int kWatchRetryMs = 60000;
constexpr int kWatchStopWaitMs = 2000;

// What the watcher and its threads share.
class TWatchShared {
public:
    void NoteChange(const QString& path, bool deep, bool gone, bool force);
    QList<TChangedFolder> TakePending();
    bool Flooded();
    // No set: every extension is wanted. Lookups use the extension with its dot, lower-case.
    bool Wanted(const QString& fileName) const;

    std::mutex FLock;
    QHash<QString, TChangedFolder> FPending;
    bool FFlooded = false;
    std::optional<QSet<QString>> FExts;  // replaced only while no thread runs
};

// Nothing of the index is read below such a name ("/"-separated, relative).
bool IsIgnoredChange(const QString& name);

class TWatchThread;

class TDocWatcher {
public:
    explicit TDocWatcher(const QStringList& exts);
    ~TDocWatcher();
    TDocWatcher(const TDocWatcher&) = delete;
    TDocWatcher& operator=(const TDocWatcher&) = delete;

    void SetExts(const QStringList& exts);
    void SetFolders(const QList<TWatchFolder>& folders);
    bool Watching(const QString& path) const;
    int Count() const { return int(FThreads.size()); }
    QList<TChangedFolder> TakePending() { return FShared->TakePending(); }
    void NoteChange(const QString& path, bool deep, bool gone, bool force) { FShared->NoteChange(path, deep, gone, force); }
    void StopAll();
    // The threads in order (tests compare them across SetFolders).
    QList<const TWatchThread*> Threads() const;

private:
    std::shared_ptr<TWatchShared> FShared;
    std::vector<std::unique_ptr<TWatchThread>> FThreads;
};

// Stops the threads: StopSoon on all first, then up to 2,000 ms of waiting for each; a
// thread still running after that is left to end on its own. Empties the list.
void StopWatchThreads(std::vector<std::unique_ptr<TWatchThread>>& threads);

class TWatchThread {
public:
    TWatchThread(std::shared_ptr<TWatchShared> shared, const QString& path, bool subtree);
    ~TWatchThread();
    TWatchThread(const TWatchThread&) = delete;
    TWatchThread& operator=(const TWatchThread&) = delete;

    const QString& Path() const;
    bool Subtree() const;
    // 256 KiB for a folder on a local disk, 64 KiB on a network file system.
    int BufferSize() const;
    void StopSoon();
    // True when the thread ended within the time (then it is joined).
    bool WaitEnded(int milliseconds);

    struct TState;

private:
    std::shared_ptr<TState> FState;
    bool FJoined = false;
};

// Turns one change under the folder into pending entries. action: 1 added, 2 removed,
// 3 modified, 4 old name of a rename, 5 new name of a rename.
void HandleChange(TWatchShared& shared, const QString& folder, int action, const QString& name);

}  // namespace pelidor
