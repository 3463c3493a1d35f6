/*
 * Turns inotify events under the watched folders into a shared list of folders to read again. In a
 * watch thread, Run opens an inotify instance and sets the watches, ReadLoop translates event
 * masks into action numbers, HandleChange picks the folder an event concerns, and NoteChange
 * merges it into the pending list under FLock until TakePending empties it. When a watch ends, Run
 * sets it up again after kWatchRetryMs and notes the root as changed. Stopping takes a flag and a
 * write to an eventfd, and the thread's state is shared, so that a detached thread may outlive its
 * TWatchThread.
 */
#include "documents/index/DocWatcher.h"

#include "core/Basics.h"
#include "documents/index/DocIndex.h"
#include "documents/index/DriveCheck.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pelidor {

namespace {

// IN_ONLYDIR and IN_DONT_FOLLOW make inotify_add_watch fail for a file or a symbolic link, so a
// folder swapped for one after it was listed gets no watch. The kernel sends IN_IGNORED,
// IN_Q_OVERFLOW and IN_UNMOUNT without being asked.
constexpr quint32 kWatchMask = IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM
                               | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

QString SystemText(int error)
{
    return QString::fromLocal8Bit(::strerror(error)).trimmed();
}

QString ParentOf(const QString& path)
{
    // "/docs/a.pdf" gives "/docs"; "/a.pdf", with its slash at 0, gives "/" and not an empty path.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString Join(const QString& folder, const QString& name)
{
    // The watched folder itself has the empty relative name, so it joins to its own path.
    if (name.isEmpty())
        return folder;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

// ---- shared pending list -----------------------------------------------------------

void TWatchShared::NoteChange(const QString& path, bool deep, bool gone, bool force)
{
    std::lock_guard guard(FLock);
    auto it = FPending.find(path);
    // A folder already listed is merged even when the list is full, since it takes no more room.
    // Deep stays once set; Gone holds only while every note says so: removed (true) and then
    // created again (false) gives false, because the path exists again.
    if (it != FPending.end()) {
        it->Path = path;
        it->Deep = it->Deep || deep;
        it->Gone = it->Gone && gone;
        return;
    }
    // With 2,000 folders held, the next new one only sets the flag. ReadLoop then notes the whole
    // watched folder with force, which may go past the cap.
    if (FPending.size() >= kMaxPendingFolders && !force) {
        FFlooded = true;
        return;
    }
    FPending.insert(path, {path, deep, gone});
}

QList<TChangedFolder> TWatchShared::TakePending()
{
    // Copying and clearing under one lock puts a change noted meanwhile either in this list or in
    // the next, never in neither.
    std::lock_guard guard(FLock);
    QList<TChangedFolder> out = FPending.values();
    FPending.clear();
    FFlooded = false;
    return out;
}

bool TWatchShared::Flooded()
{
    std::lock_guard guard(FLock);
    return FFlooded;
}

bool TWatchShared::Wanted(const QString& fileName) const
{
    return !FExts || FExts->contains(DocExtOf(fileName));
}

bool IsIgnoredChange(const QString& name)
{
    // One matching part is enough: "a/.git/x" is ignored for its second part. The name must be
    // relative to the watched folder, or a dot folder above that folder would hide everything in
    // it.
    for (const QString& part : name.split(u'/')) {
        if (part.startsWith(u'.') || part.startsWith(u'$') || part.startsWith(QLatin1String("~$")))
            return true;
        for (const char* skipped : {"node_modules", "__pycache__", "System Volume Information"})
            if (part.compare(QLatin1String(skipped), Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

void HandleChange(TWatchShared& shared, const QString& folder, int action, const QString& name)
{
    if (IsIgnoredChange(name))
        return;
    const QString full = Join(folder, name);
    const bool wanted = shared.Wanted(full.mid(full.lastIndexOf(u'/') + 1));
    switch (action) {
    case 1:
    case 3:
    case 5:
        // Only the file system can tell a folder from a file here. If the path is already gone
        // again, stat fails and the name is treated as a file's.
        if (struct stat st {}; ::stat(EncodeFileName(full).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // A new or moved-in folder may arrive with content that raised no events of its own,
            // so its whole tree is noted.
            if (action != 3)
                shared.NoteChange(full, true, false, false);
        } else if (wanted) {
            // For a file, its folder is read again without the folders below: "a/b.pdf" under
            // "/docs" notes "/docs/a".
            shared.NoteChange(ParentOf(full), false, false, false);
        }
        break;
    case 2:
    case 4:
        // What was removed can no longer be asked for its kind, so the name decides: a wanted
        // extension notes the parent, anything else is noted as a tree that may be gone.
        if (wanted)
            shared.NoteChange(ParentOf(full), false, false, false);
        else
            shared.NoteChange(full, true, true, false);
        break;
    default:
        break;
    }
}

// ---- one watch thread --------------------------------------------------------------

struct TWatchThread::TState {
    std::shared_ptr<TWatchShared> Shared;
    QString Path;
    bool Subtree = true;
    int Buffer = 256 * 1024;
    int StopFd = -1;
    std::atomic<bool> Terminated{false};
    std::mutex EndLock;
    std::condition_variable EndSignal;
    bool Ended = false;

    ~TState()
    {
        // Runs when both the TWatchThread and its thread have let go of the state, so the
        // descriptor is not closed while either may still use it.
        if (StopFd >= 0)
            ::close(StopFd);
    }

    void Run();
    // Waits for the clock's time or a stop; true when stopped.
    bool WaitStop(int milliseconds);
    // Watches the folder (relative name) and every indexed folder below it.
    void AddTree(int fd, const QString& relative, QHash<int, QString>& dirs);
    // Reads notifications until the watch ends or the thread stops.
    void ReadLoop(int fd, int rootWd, QHash<int, QString>& dirs);
};

// The end is judged by the clock, not by poll's timeout, so a clock that jumps ahead ends the wait
// at its next check, after about 50 ms. A write to StopFd ends the poll at once.
bool TWatchThread::TState::WaitStop(int milliseconds)
{
    const std::shared_ptr<Clock> clock = CurrentClock();
    const QDateTime until = clock->Now().addMSecs(milliseconds);
    while (!Terminated.load()) {
        if (clock->Now() >= until)
            return false;
        pollfd p{StopFd, POLLIN, 0};
        ::poll(&p, 1, 50);
    }
    return true;
}

void TWatchThread::TState::AddTree(int fd, const QString& relative, QHash<int, QString>& dirs)
{
    // Listed by bytes, so that folders whose names are not UTF-8 are watched too.
    const QByteArray folder = EncodeFileName(Join(Path, relative));
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return;
    // Subfolders are collected and the listing closed before going deeper, so that a deep tree
    // does not hold one open directory per level.
    std::vector<QString> children;
    while (const dirent* d = ::readdir(listing)) {
        const std::string_view name(d->d_name);
        if (name == "." || name == "..")
            continue;
        bool isDir = d->d_type == DT_DIR;
        // Some file systems do not give the type with the listing. The link itself is examined,
        // not its target, in line with IN_DONT_FOLLOW.
        if (d->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = ::fstatat(::dirfd(listing), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir)
            children.push_back(DecodeFileName(name));
    }
    ::closedir(listing);
    for (const QString& child : children) {
        if (Terminated.load())
            return;
        const QString rel = relative.isEmpty() ? child : relative + u'/' + child;
        if (IsIgnoredChange(rel))
            continue;
        // The watch is set before the folder is listed, so a subfolder created in between shows up
        // in the listing, as an event, or both. Both does no harm: inotify gives the same number
        // for a folder already watched, and the insert replaces its entry.
        const int wd = ::inotify_add_watch(fd, EncodeFileName(Join(Path, rel)).constData(), kWatchMask);
        if (wd < 0)
            continue;
        dirs.insert(wd, rel);
        AddTree(fd, rel, dirs);
    }
}

void TWatchThread::TState::ReadLoop(int fd, int rootWd, QHash<int, QString>& dirs)
{
    std::vector<char> buffer(static_cast<size_t>(Buffer));
    while (!Terminated.load()) {
        // Waits without a timeout for events or a stop. After an interrupted poll the read finds
        // nothing and gives EAGAIN, which leads back here.
        pollfd p[2] = {{fd, POLLIN, 0}, {StopFd, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR)
            return;
        if (Terminated.load() || (p[1].revents & POLLIN))
            return;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            WriteLog(QStringLiteral("Documents: watching %1 stopped (%2).").arg(Path, SystemText(errno)));
            return;
        }
        bool lost = false;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // Records vary in length, since len counts the name with its zero padding: "a.pdf"
            // padded to 16 bytes after the 16-byte header moves at by 32.
            at += ssize_t(sizeof(inotify_event) + e->len);
            // The kernel dropped events and does not say for which folders, so the whole watched
            // folder is noted.
            if (e->mask & IN_Q_OVERFLOW) {
                WriteLog(QStringLiteral("Documents: too many changes at once in ") + Path + QStringLiteral("; reading it again quietly."));
                Shared->NoteChange(Path, Subtree, false, false);
                continue;
            }
            // The watched folder itself is gone, moved or unmounted. Several such events can come
            // together, such as IN_DELETE_SELF and then IN_IGNORED; lost keeps it to one log line,
            // and the rest of the batch is still handled.
            if (e->wd == rootWd && (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))) {
                if (!lost)
                    WriteLog(QStringLiteral("Documents: watching %1 stopped (%2).")
                                 .arg(Path, SystemText((e->mask & IN_UNMOUNT) ? ENODEV : ENOENT)));
                lost = true;
                continue;
            }
            // The kernel has removed this watch, for instance because the folder was deleted, so
            // its number no longer names a folder.
            if (e->mask & IN_IGNORED) {
                dirs.remove(e->wd);
                continue;
            }
            const auto dir = dirs.constFind(e->wd);
            // An event without a name is about the watched subfolder itself; the watch on its
            // parent reports the same change with the name.
            if (dir == dirs.constEnd() || e->len == 0)
                continue;
            const QString name = DecodeFileName(e->name);
            const QString rel = dir->isEmpty() ? name : *dir + u'/' + name;
            int action = 0;
            if (e->mask & IN_CREATE)
                action = 1;
            else if (e->mask & IN_MOVED_TO)
                action = 5;
            else if (e->mask & IN_DELETE)
                action = 2;
            else if (e->mask & IN_MOVED_FROM)
                action = 4;
            else if (e->mask & (IN_MODIFY | IN_CLOSE_WRITE))
                action = 3;
            // inotify does not cover subfolders by itself, so a new folder and its tree get
            // watches here. This comes before HandleChange notes the folder, so what is created
            // after the reading still raises events.
            if (Subtree && (e->mask & IN_ISDIR) && (action == 1 || action == 5) && !IsIgnoredChange(rel)) {
                const int wd = ::inotify_add_watch(fd, EncodeFileName(Join(Path, rel)).constData(), kWatchMask);
                if (wd >= 0) {
                    dirs.insert(wd, rel);
                    AddTree(fd, rel, dirs);
                }
            }
            HandleChange(*Shared, Path, action, rel);
        }
        // Checked once per batch: folders dropped at the cap are covered by reading the whole
        // watched folder.
        if (Shared->Flooded())
            Shared->NoteChange(Path, Subtree, false, true);
        if (lost)
            return;
    }
}

void TWatchThread::TState::Run()
{
    ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 1);
    bool openedBefore = false;
    bool failing = false;
    while (!Terminated.load()) {
        int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // errno is saved at once, because later calls such as close may change it.
        int error = fd < 0 ? errno : 0;
        int rootWd = -1;
        QHash<int, QString> dirs;
        if (fd >= 0) {
            rootWd = ::inotify_add_watch(fd, EncodeFileName(Path).constData(), kWatchMask);
            if (rootWd < 0) {
                error = errno;
                ::close(fd);
                fd = -1;
            } else {
                dirs.insert(rootWd, QString());
                if (Subtree)
                    AddTree(fd, QString(), dirs);
            }
        }
        // AddTree leaves early on a stop, so the watches may be incomplete; nothing is logged or
        // noted then.
        if (Terminated.load()) {
            if (fd >= 0)
                ::close(fd);
            break;
        }
        if (fd < 0) {
            if (!failing)
                WriteLog(QStringLiteral("Documents: cannot watch %1 for changes (%2); trying again every minute.")
                             .arg(Path, SystemText(error)));
            failing = true;
            if (WaitStop(kWatchRetryMs))
                break;
            continue;
        }
        // Changes made while no watch stood raised no events, so everything is read again. A first
        // opening that succeeds at once notes nothing.
        if (openedBefore || failing) {
            WriteLog(QStringLiteral("Documents: watching ") + Path + QStringLiteral(" for changes again."));
            Shared->NoteChange(Path, Subtree, false, false);
        }
        openedBefore = true;
        failing = false;
        ReadLoop(fd, rootWd, dirs);
        ::close(fd);
        // Waiting also after a watch that had worked keeps a removed folder from being tried in a
        // tight loop.
        if (!Terminated.load() && WaitStop(kWatchRetryMs))
            break;
    }
}

TWatchThread::TWatchThread(std::shared_ptr<TWatchShared> shared, const QString& path, bool subtree)
    : FState(std::make_shared<TState>())
{
    FState->Shared = std::move(shared);
    FState->Path = path;
    FState->Subtree = subtree;
    FState->Buffer = IsNetworkPath(path) ? 64 * 1024 : 256 * 1024;
    FState->StopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The thread starts after all fields are set and holds its own reference to the state. Ended
    // is set under EndLock, so WaitEnded cannot miss the signal between its check and its wait.
    std::thread([state = FState]() {
        state->Run();
        std::lock_guard guard(state->EndLock);
        state->Ended = true;
        state->EndSignal.notify_all();
    }).detach();
}

TWatchThread::~TWatchThread()
{
    // Only asks the thread to end and does not wait; StopWatchThreads does the waiting.
    StopSoon();
}

const QString& TWatchThread::Path() const
{
    return FState->Path;
}

bool TWatchThread::Subtree() const
{
    return FState->Subtree;
}

int TWatchThread::BufferSize() const
{
    return FState->Buffer;
}

void TWatchThread::StopSoon()
{
    // The flag is set before the write, so a thread woken by it finds the flag set. Nothing reads
    // the eventfd, so it stays readable and later polls return at once too.
    FState->Terminated.store(true);
    const quint64 one = 1;
    if (FState->StopFd >= 0)
        (void)!::write(FState->StopFd, &one, sizeof one);
}

bool TWatchThread::WaitEnded(int milliseconds)
{
    std::unique_lock lock(FState->EndLock);
    return FState->EndSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return FState->Ended; });
}

void StopWatchThreads(std::vector<std::unique_ptr<TWatchThread>>& threads)
{
    // Asking all first lets them end side by side: three threads needing 1 s each take about 1 s,
    // not 3. Threads that do not end cost 2,000 ms each, one after another.
    for (const std::unique_ptr<TWatchThread>& t : threads)
        t->StopSoon();
    for (const std::unique_ptr<TWatchThread>& t : threads)
        t->WaitEnded(kWatchStopWaitMs);  // a thread still running keeps its own state
    threads.clear();
}

// ---- the watcher -------------------------------------------------------------------

TDocWatcher::TDocWatcher(const QStringList& exts) : FShared(std::make_shared<TWatchShared>())
{
    SetExts(exts);
}

TDocWatcher::~TDocWatcher()
{
    StopAll();
}

void TDocWatcher::SetExts(const QStringList& exts)
{
    std::optional<QSet<QString>> set;
    if (!exts.isEmpty())
        set = QSet<QString>(exts.begin(), exts.end());
    {
        std::lock_guard guard(FShared->FLock);
        if (FThreads.empty()) {
            FShared->FExts = set;
            return;
        }
    }
    // The lock is released by now: a running thread needs it in NoteChange and could not end while
    // StopAll waits for it. The watches are gone afterwards until SetFolders is called again.
    if (set) {
        StopAll();
        FShared->FExts = set;
    }
}

void TDocWatcher::SetFolders(const QList<TWatchFolder>& folders)
{
    std::vector<std::unique_ptr<TWatchThread>> stop;
    // Going backwards, an erase moves only entries already looked at. A thread is kept, with its
    // watches, when both path and Subtree match; a changed Subtree means a new thread.
    for (size_t i = FThreads.size(); i-- > 0;) {
        bool keep = false;
        for (const TWatchFolder& f : folders)
            keep = keep || (f.Path == FThreads[i]->Path() && f.Subtree == FThreads[i]->Subtree());
        if (!keep) {
            stop.push_back(std::move(FThreads[i]));
            FThreads.erase(FThreads.begin() + qsizetype(i));
        }
    }
    StopWatchThreads(stop);
    // Stopped threads have left FThreads, so their paths count as not watched here. A path listed
    // twice gets one thread, since the first one is found by then.
    for (const TWatchFolder& f : folders)
        if (!Watching(f.Path))
            FThreads.push_back(std::make_unique<TWatchThread>(FShared, f.Path, f.Subtree));
}

bool TDocWatcher::Watching(const QString& path) const
{
    for (const std::unique_ptr<TWatchThread>& t : FThreads)
        if (t->Path() == path)
            return true;
    return false;
}

void TDocWatcher::StopAll()
{
    // Changes already noted stay in the pending list and can still be taken.
    StopWatchThreads(FThreads);
}

QList<const TWatchThread*> TDocWatcher::Threads() const
{
    // The pointers are borrowed and hold only until SetFolders, SetExts or StopAll drops the
    // thread.
    QList<const TWatchThread*> out;
    for (const std::unique_ptr<TWatchThread>& t : FThreads)
        out.append(t.get());
    return out;
}

}  // namespace pelidor
