#include "documents/index/IndexBuilder.h"

#include "core/Async.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"

#include <QFile>
#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sched.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pelidor {

namespace {

std::mutex gProbeLock;
std::function<int(const QString&)> gProbe;
std::atomic<qint32> gEntryLimit{kMaxIndexEntries};

std::mutex gReportLock;
QString gLastRootReport;

std::atomic<bool> gHaveProbe{false};

// 0, or the error a test makes the listing of the folder fail with.
int Probe(std::string_view folder)
{
    if (!gHaveProbe.load(std::memory_order_relaxed))
        return 0;
    std::function<int(const QString&)> probe;
    {
        std::lock_guard guard(gProbeLock);
        probe = gProbe;
    }
    return probe ? probe(DecodeFileName(folder)) : 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < b.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        if (c != b[i])
            return false;
    }
    return true;
}

bool IsSkippedFolderName(std::string_view name)
{
    return name[0] == '.' || name[0] == '$' || EqualsNoCase(name, "system volume information")
        || EqualsNoCase(name, "node_modules") || EqualsNoCase(name, "__pycache__");
}

// Hidden files (a name beginning with "."), Office lock files, the folder marker,
// desktop.ini and thumbs.db.
bool IsSkippedFileName(std::string_view name)
{
    return name[0] == '.' || (name.size() >= 2 && name[0] == '~' && name[1] == '$')
        || EqualsNoCase(name, "desktop.ini") || EqualsNoCase(name, "thumbs.db");
}

// The extension from the last dot, A to Z lower-cased, into the buffer; empty without
// a dot (or one too long for the buffer, which no file system here allows).
template <size_t N>
std::string_view ExtOf(std::string_view name, char (&buffer)[N])
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot > N)
        return {};
    const size_t n = name.size() - dot;
    for (size_t i = 0; i < n; ++i) {
        const char c = name[dot + i];
        buffer[i] = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    }
    return {buffer, n};
}

// An extension of at most eight bytes (dot included) as one number, so that it is
// compared in one step; 0 for a longer one or none.
quint64 ExtKey(std::string_view ext)
{
    if (ext.empty() || ext.size() > 8)
        return 0;
    quint64 key = 0;
    std::memcpy(&key, ext.data(), ext.size());
    return key;
}

// Local day count of a file time, through a small per-thread cache of UTC offsets by
// quarter hour (time zone changes fall on quarter hours).
double LocalDays(qint64 seconds, qint64 nanoseconds)
{
    struct TSlot {
        qint64 Quarter = LLONG_MIN;
        qint64 Offset = 0;
    };
    thread_local TSlot cache[256];
    const qint64 quarter = seconds >= 0 ? seconds / 900 : (seconds - 899) / 900;
    TSlot& slot = cache[size_t(quarter) & 255];
    if (slot.Quarter != quarter) {
        const time_t t = time_t(seconds);
        struct tm parts {};
        localtime_r(&t, &parts);
        slot.Quarter = quarter;
        slot.Offset = parts.tm_gmtoff;
    }
    const qint64 ms = (seconds + slot.Offset) * 1000 + nanoseconds / 1000000;
    const qint64 dayMs = 86400000;
    const qint64 day = ms >= 0 ? ms / dayMs : (ms - dayMs + 1) / dayMs;
    return double(day + 25569) + double(ms - day * dayMs) / double(dayMs);
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + name.size() + 1);
    path.append(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path.append(name);
    return path;
}

QString SystemMessage(int code)
{
    char buffer[256];
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text).trimmed();
}

// Opens a folder for listing; a path longer than the system's limit is opened piece by
// piece. Subfolders are never opened through a link.
int OpenFolder(const std::string& path, bool followLink)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    if (path.size() < PATH_MAX - 1)
        return ::open(path.c_str(), flags);
    const bool absolute = path[0] == '/';
    int dir = ::open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t from = absolute ? 1 : 0;
    while (dir >= 0 && from < path.size()) {
        size_t to = std::min<size_t>(path.size(), from + PATH_MAX - 2);
        if (to < path.size()) {
            const size_t slash = path.rfind('/', to);
            if (slash == std::string::npos || slash <= from) {
                ::close(dir);
                errno = ENAMETOOLONG;
                return -1;
            }
            to = slash;
        }
        const std::string piece = path.substr(from, to - from);
        const int next = ::openat(dir, piece.c_str(), to < path.size() ? (O_RDONLY | O_DIRECTORY | O_CLOEXEC) : flags);
        const int saved = errno;
        ::close(dir);
        errno = saved;
        dir = next;
        from = to + 1;
    }
    return dir;
}

struct TDirent64 {
    quint64 Ino;
    qint64 Off;
    unsigned short RecLen;
    unsigned char Type;
    char Name[1];
};

}  // namespace

// ---- listing -----------------------------------------------------------------------

// The wanted extensions (lower case, with dot).
struct TWantedExts {
    std::vector<quint64> Keys;       // ExtKey of the short ones
    std::vector<std::string> Long;   // the others

    explicit TWantedExts(const std::vector<std::string>& exts)
    {
        for (const std::string& ext : exts)
            if (const quint64 key = ExtKey(ext))
                Keys.push_back(key);
            else
                Long.push_back(ext);
    }
    bool Has(std::string_view ext, quint64 key) const
    {
        if (key)
            return std::find(Keys.begin(), Keys.end(), key) != Keys.end();
        return std::find(Long.begin(), Long.end(), ext) != Long.end();
    }
};

// What the listing of one folder found, in listing order.
struct TListing {
    int Error = 0;        // errno of a failed listing
    bool Cut = false;     // a stop ended it early
    qint32 AllFiles = 0;
    qint32 HiddenFiles = 0;
    // The wanted files as the snapshot keeps them (TDocSnapshot::AddEntries), the
    // folder not yet set.
    std::vector<TDocEntry> Files;
    std::string Low;    // folded names
    std::string Names;  // names that folding changes
    std::vector<std::pair<std::string, qint32>> OtherExts;  // unwanted files by extension; "(no type)" without a dot
    std::vector<quint64> OtherKeys;                         // ExtKey of each of OtherExts
    qint32 OtherFiles = 0;
    std::vector<std::pair<bool, std::string>> Skipped;  // (a link, the name)
};

namespace {
// Folders opened ahead of their listing, in all readings of the process; beyond the
// limit a folder is opened by its path when it is listed.
constexpr int kMaxHeldFolders = 256;
std::atomic<int> gHeldFolders{0};
// Folders of all readings of the process that are in memory, their listings included.
std::atomic<qint32> gFoldersInMemory{0};
}  // namespace

struct TIndexBuilder::TWalkNode {
    std::string Path;  // as the file system has it
    int Depth = 0;
    int State = 0;  // 0 waiting, 1 being listed, 2 listed (guarded by the lister's lock)
    // The lister's queue of waiting folders, a stack linked through its nodes so that the
    // walk takes out the one it lists itself (guarded by the lister's lock).
    bool Queued = false;
    TWalkNode* Below = nullptr;
    TWalkNode* Above = nullptr;
    int Fd = -1;    // the folder, opened from its parent's listing; -1: open it by its path
    dev_t Device = 0;  // its file system when Fd was looked at (0: unknown)
    TListing L;
    std::vector<std::unique_ptr<TWalkNode>> Children;

    TWalkNode() { gFoldersInMemory.fetch_add(1, std::memory_order_relaxed); }
    TWalkNode(const TWalkNode&) = delete;
    TWalkNode& operator=(const TWalkNode&) = delete;
    ~TWalkNode()
    {
        gFoldersInMemory.fetch_sub(1, std::memory_order_relaxed);
        if (const int fd = TakeFd(); fd >= 0)
            ::close(fd);
    }
    // The held descriptor, no longer held (-1 for none).
    int TakeFd()
    {
        const int fd = std::exchange(Fd, -1);
        if (fd >= 0)
            gHeldFolders.fetch_sub(1);
        return fd;
    }
};

namespace {

struct TListContext {
    const TWantedExts* Exts = nullptr;  // null: every file is wanted
    const std::atomic<bool>* Stop = nullptr;
    const std::atomic<bool>* Quit = nullptr;        // may be null
    bool Deep = true;                               // make the subfolders' nodes
};

bool ShouldQuit(const TListContext& ctx)
{
    return ctx.Stop->load(std::memory_order_relaxed) || (ctx.Quit && ctx.Quit->load(std::memory_order_relaxed));
}

}  // namespace

namespace {

void ListFolder(TIndexBuilder::TWalkNode& node, const TListContext& ctx)
{
    TListing& L = node.L;
    if (const int error = Probe(node.Path)) {
        L.Error = error;
        return;
    }
    const int held = node.TakeFd();
    const int fd = held >= 0 ? held : OpenFolder(node.Path, node.Depth == 0);
    if (fd < 0) {
        L.Error = errno;
        return;
    }
    dev_t device = held >= 0 ? node.Device : 0;
    if (device == 0) {
        struct stat own {};
        device = ::fstat(fd, &own) == 0 ? own.st_dev : 0;
    }
    // Made on a thread's first listing: a buffer in the thread's static storage would be
    // cleared at the start of every thread of the program, listing or not.
    constexpr size_t kBufferSize = 64 * 1024;
    static thread_local std::unique_ptr<char[]> listingBuffer;
    if (!listingBuffer)
        listingBuffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    char* const buffer = listingBuffer.get();
    char extBuffer[NAME_MAX + 1];
    bool done = false;
    while (!done) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, kBufferSize);
        if (n < 0) {
            L.Error = errno;
            break;
        }
        if (n == 0)
            break;
        for (long at = 0; at < n;) {
            const TDirent64* d = reinterpret_cast<const TDirent64*>(buffer + at);
            at += d->RecLen;
            if (ShouldQuit(ctx)) {
                L.Cut = true;
                done = true;
                break;
            }
            const std::string_view name(d->Name);
            if (name == "." || name == "..")
                continue;
            unsigned char type = d->Type;
            struct stat st {};
            bool haveStat = false;
            if (type == DT_UNKNOWN) {
                if (::fstatat(fd, d->Name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                haveStat = true;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_LNK) {
                // A link to a folder is noted; a link to a file stands for its target; a
                // dangling link is left out.
                if (::fstatat(fd, d->Name, &st, 0) != 0)
                    continue;
                haveStat = true;
                if (S_ISDIR(st.st_mode)) {
                    L.Skipped.emplace_back(true, name);
                    continue;
                }
                if (!S_ISREG(st.st_mode))
                    continue;
                type = DT_REG;
            }
            if (type == DT_DIR) {
                if (IsSkippedFolderName(name)) {
                    L.Skipped.emplace_back(false, name);
                    continue;
                }
                // Opened here (never through a link) while few folders are held: its
                // listing then needs no walk along its path.
                int childFd = -1;
                if (ctx.Deep && gHeldFolders.fetch_add(1) < kMaxHeldFolders) {
                    childFd = ::openat(fd, d->Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (childFd >= 0 && ::fstat(childFd, &st) == 0)
                        haveStat = true;
                }
                if (childFd < 0) {
                    if (ctx.Deep)
                        gHeldFolders.fetch_sub(1);
                    if (!haveStat && ::fstatat(fd, d->Name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                        haveStat = true;
                }
                auto child = std::make_unique<TIndexBuilder::TWalkNode>();
                child->Fd = childFd;
                if (childFd >= 0 && haveStat)
                    child->Device = st.st_dev;
                if (haveStat && device != 0 && st.st_dev != device) {
                    L.Skipped.emplace_back(true, name);  // another file system's mount point
                    continue;
                }
                if (ctx.Deep) {
                    child->Path = JoinPath(node.Path, name);
                    child->Depth = node.Depth + 1;
                    node.Children.push_back(std::move(child));
                }
                continue;
            }
            if (type != DT_REG)
                continue;
            if (IsSkippedFileName(name)) {
                ++L.HiddenFiles;
                continue;
            }
            ++L.AllFiles;
            if (ctx.Exts) {
                const std::string_view ext = ExtOf(name, extBuffer);
                const quint64 key = ExtKey(ext);
                if (!ctx.Exts->Has(ext, key)) {
                    ++L.OtherFiles;
                    // A name without a dot counts under 1, which no extension packs to.
                    const quint64 other = ext.empty() ? 1 : key;
                    size_t i = 0;
                    if (other)
                        i = size_t(std::find(L.OtherKeys.begin(), L.OtherKeys.end(), other) - L.OtherKeys.begin());
                    else
                        while (i < L.OtherExts.size() && (L.OtherKeys[i] != 0 || L.OtherExts[i].first != ext))
                            ++i;
                    if (i < L.OtherExts.size()) {
                        ++L.OtherExts[i].second;
                    } else {
                        L.OtherExts.emplace_back(ext.empty() ? std::string("(no type)") : std::string(ext), 1);
                        L.OtherKeys.push_back(other);
                    }
                    continue;
                }
            }
            if (!haveStat && ::fstatat(fd, d->Name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // The folded name, then the name as it is (UTF-8 or not) where folding changes it.
            if (L.Low.capacity() < size_t(n)) {
                L.Low.reserve(size_t(n));
                L.Names.reserve(size_t(n));
                L.Files.reserve(size_t(n) / 24);  // the smallest record of a listing
            }
            TDocEntry e;
            e.LowAt = quint32(L.Low.size());
            AppendFoldedName(name, L.Low);
            const size_t low = L.Low.size() - e.LowAt;
            if (name.size() > size_t(kMaxNameBytes) || low > size_t(kMaxNameBytes)) {
                L.Low.resize(e.LowAt);
                continue;
            }
            e.LowLen = quint16(low);
            e.NameAt = quint32(L.Names.size());
            if (low != name.size() || std::memcmp(L.Low.data() + e.LowAt, name.data(), low) != 0) {
                L.Names.append(name);
                e.NameLen = quint16(name.size());
            }
            e.Modified = LocalDays(qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec));
            e.Size = qint64(st.st_size);
            L.Files.push_back(e);
        }
    }
    ::close(fd);
}

}  // namespace

// ---- listing ahead on several threads ------------------------------------------------

// Lists the folders of a walk on worker threads, deepest first (the order in which the
// walk will want them); the walk claims each listing when it reaches the folder, and
// lists it itself when no worker has started it yet. The workers hand over each folder's
// names already folded and laid out as the snapshot keeps them, so the walk only appends.
class TFolderLister {
public:
    TFolderLister(TListContext ctx, int threads, TIndexBuilder::TWalkNode* root) : FCtx(ctx)
    {
        FCtx.Quit = &FQuit;
        Push(root);
        for (int i = 0; i < threads; ++i)
            FThreads.emplace_back([this] { Work(); });
    }

    ~TFolderLister()
    {
        {
            std::lock_guard guard(FLock);
            FQuit = true;
        }
        FWake.notify_all();
        for (std::thread& t : FThreads)
            t.join();
    }

    // Returns once the node is listed. While a worker lists it, the walk lists the next
    // queued folders itself rather than sleep.
    void Claim(TIndexBuilder::TWalkNode& node)
    {
        std::unique_lock lock(FLock);
        while (node.State != 2) {
            TIndexBuilder::TWalkNode* next = &node;
            if (node.State == 0) {
                Unlink(node);
            } else {
                next = Pop();
                if (!next) {
                    FAwaited = &node;
                    FDone.wait(lock, [&] { return node.State == 2; });
                    FAwaited = nullptr;
                    return;
                }
            }
            next->State = 1;
            lock.unlock();
            ListFolder(*next, FCtx);
            lock.lock();
            Finish(*next);
        }
    }

private:
    void Work()
    {
        std::unique_lock lock(FLock);
        for (;;) {
            ++FIdle;
            FWake.wait(lock, [&] { return FQuit || FTop; });
            --FIdle;
            if (FQuit)
                return;
            TIndexBuilder::TWalkNode* node = Pop();
            node->State = 1;
            lock.unlock();
            ListFolder(*node, FCtx);
            lock.lock();
            Finish(*node);
        }
    }

    // The queue, under the lock: the last folder pushed is listed first.
    void Push(TIndexBuilder::TWalkNode* node)
    {
        node->Queued = true;
        node->Below = FTop;
        node->Above = nullptr;
        if (FTop)
            FTop->Above = node;
        FTop = node;
    }
    TIndexBuilder::TWalkNode* Pop()
    {
        TIndexBuilder::TWalkNode* node = FTop;
        if (node)
            Unlink(*node);
        return node;
    }
    void Unlink(TIndexBuilder::TWalkNode& node)
    {
        if (!node.Queued)
            return;
        (node.Above ? node.Above->Below : FTop) = node.Below;
        if (node.Below)
            node.Below->Above = node.Above;
        node.Queued = false;
        node.Below = node.Above = nullptr;
    }

    // Under the lock. Wakes only threads that wait: the walk when it waits for this
    // listing, and as many idle workers as there are new folders.
    void Finish(TIndexBuilder::TWalkNode& node)
    {
        node.State = 2;
        const bool more = !node.Children.empty() && node.Children.front()->Depth <= kMaxFolderDepth;
        if (more)
            for (auto it = node.Children.rbegin(); it != node.Children.rend(); ++it)
                Push(it->get());
        if (FAwaited == &node)
            FDone.notify_one();
        if (more)
            for (int i = std::min<int>(FIdle, int(node.Children.size())); i > 0; --i)
                FWake.notify_one();
    }

    TListContext FCtx;
    std::atomic<bool> FQuit{false};
    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FDone;
    TIndexBuilder::TWalkNode* FTop = nullptr;  // the queue's last folder
    std::vector<std::thread> FThreads;
    int FIdle = 0;           // workers waiting for a folder
    TIndexBuilder::TWalkNode* FAwaited = nullptr;  // the listing the walk waits for
};

// ---- builder -------------------------------------------------------------------------

int AllowedCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return CPU_COUNT(&cores);
    return std::max(1, int(std::thread::hardware_concurrency()));
}

int DefaultListingThreads()
{
    return std::min(AllowedCores(), 8);
}

TIndexBuilder::TIndexBuilder(IAlivePtr token, const QStringList& extensions, TIndexProgress progress)
    : FSnap(std::make_unique<TDocSnapshot>()), FToken(std::move(token)), FProgress(std::move(progress))
{
    FLastProgress = Ticks();
    FLastSave = FLastProgress;
    if (!extensions.isEmpty()) {
        std::vector<std::string> exts;
        for (const QString& ext : extensions)
            exts.push_back(ext.toStdString());
        FExts = std::make_unique<TWantedExts>(exts);
    }
}

TIndexBuilder::~TIndexBuilder() = default;

qint64 TIndexBuilder::Ticks()
{
    return CurrentClock()->Now().toMSecsSinceEpoch();
}

bool TIndexBuilder::Stopped()
{
    if (FStopped.load())
        return true;
    if (ShuttingDown() || (FToken && !FToken->IsAlive())) {
        FStopped.store(true);
        return true;
    }
    return false;
}

void TIndexBuilder::IndexRoot(qint32 root, const QString& folder)
{
    FRoot = root;
    FOtherExts.clear();
    FRootLost = false;
    ReadFolder(folder, 0);
    TFoundRoot& place = FSnap->Roots[root];
    if (FRootLost) {
        place.Offline = true;
        place.Counted = false;
    } else if (!Stopped()) {
        place.Counted = true;
        place.TopOther = TopOtherText();
        MarkCataloged(place.Id);
    }
    ++FRootsDone;
    Report(-1, true);
}

void TIndexBuilder::ReadFolder(const QString& folder, int depth)
{
    TWalkNode node;
    node.Path = EncodeFileName(folder).toStdString();
    node.Depth = depth;
    if (FThreads > 1 && !FGentle && !FShallow && depth <= kMaxFolderDepth && !FSnap->Truncated && !Stopped() && !FRootLost) {
        TListContext ctx;
        ctx.Exts = FExts.get();
        ctx.Stop = &FStopped;
        FLister = std::make_unique<TFolderLister>(ctx, FThreads, &node);
    }
    Walk(node, depth);
    FLister.reset();
}

void TIndexBuilder::Walk(TWalkNode& node, int depth)
{
    if (FSnap->Truncated || Stopped() || FRootLost)
        return;
    TFoundRoot& place = FSnap->Roots[FRoot];
    if (depth > kMaxFolderDepth) {
        ++place.SkippedFolders;
        AddSkipNote(QStringLiteral("Skipped (more than 40 folders deep)"), DecodeFileName(node.Path));
        return;
    }
    const qint32 dir = FSnap->AddDirBytes(node.Path, FRoot);
    ++place.Folders;
    Report(dir, false);
    FOpenDir = dir;

    qint64 elapsed = 0;  // the listing's own time, which a gentle reading pauses for
    if (FLister) {
        FLister->Claim(node);
    } else {
        TListContext ctx;
        ctx.Exts = FExts.get();
        ctx.Stop = &FStopped;
        ctx.Deep = !FShallow;
        const std::shared_ptr<Clock> clock = FGentle ? CurrentClock() : nullptr;
        const qint64 started = clock ? clock->SteadyMs() : 0;
        ListFolder(node, ctx);
        if (clock)
            elapsed = clock->SteadyMs() - started;
    }
    TListing& L = node.L;
    place.AllFiles += L.AllFiles;
    place.HiddenFiles += L.HiddenFiles;
    place.OtherTypes += L.OtherFiles;
    for (const auto& [ext, count] : L.OtherExts) {
        const QByteArray key(ext.data(), qsizetype(ext.size()));
        auto it = FOtherExts.find(key);
        if (it != FOtherExts.end())
            it.value() += count;
        else if (FOtherExts.size() < kMaxOtherExts)
            FOtherExts.insert(key, count);
    }
    for (const auto& [link, name] : L.Skipped) {
        ++place.SkippedFolders;
        AddSkipNote(link ? QStringLiteral("Skipped (a link to another folder)")
                         : QStringLiteral("Skipped (hidden, system or a name starting with . or $)"),
                    DecodeFileName(JoinPath(node.Path, name)));
    }
    if (!L.Files.empty() && !FStopped.load(std::memory_order_relaxed))
        AddFound(dir, L);
    const int error = L.Error;
    if (L.Cut)
        Stopped();
    {
        const TListing spent = std::move(node.L);  // an empty one assigned would keep the strings' buffers
    }
    const bool stopped = FStopped.load();

    if (!stopped && error != 0) {
        struct stat st {};
        if (!place.Path.isEmpty() && ::stat(EncodeFileName(place.Path).constData(), &st) != 0) {
            FRootLost = true;
            AddNote(QStringLiteral("Went away during the reading (kept the saved files)"), place.Path);
            return;
        }
        if (error != ENOENT) {
            ++place.FailedFolders;
            AddNote(QStringLiteral("Could not read (%1, code %2)").arg(SystemMessage(error)).arg(error),
                    DecodeFileName(node.Path));
        }
    }
    if (!stopped)
        FOpenDir = -1;
    Pause(elapsed);
    if (FShallow)
        return;
    if (!FStopped.load() && FCheckpoint && Ticks() - FLastSave > 300000) {
        FCheckpoint();
        FLastSave = Ticks();
    }
    for (std::unique_ptr<TWalkNode>& child : node.Children) {
        if (FStopped.load() || FRootLost)
            break;
        Walk(*child, depth + 1);
        // A folder read to its end, with all below it, is in no queue and no lister's hands:
        // its memory goes now rather than with the place's last folder.
        if (!FStopped.load() && !FRootLost && !FSnap->Truncated)
            child.reset();
    }
}

void TIndexBuilder::AddFound(qint32 dir, const TListing& listing)
{
    if (FSnap->Truncated)
        return;
    const qint32 before = FSnap->Count;
    const qint32 room = std::max(0, gEntryLimit.load() - before);
    const qint32 added = FSnap->AddEntries(listing.Files, listing.Low, listing.Names, dir, room);
    if (size_t(added) < listing.Files.size())
        FSnap->Truncated = true;
    FSnap->Roots[FRoot].Files += added;
    if (FSnap->Count / 4096 != before / 4096 && !Stopped())
        Report(dir, false);
}

void TIndexBuilder::AddNote(const QString& reason, const QString& path)
{
    ++FNoteCount;
    if (FNotes.size() < kMaxNotes)
        FNotes.append(reason + QStringLiteral(": ") + path);
}

void TIndexBuilder::AddSkipNote(const QString& reason, const QString& path)
{
    auto it = std::find_if(FSkipNotes.begin(), FSkipNotes.end(), [&](const TSkipNote& n) { return n.Reason == reason; });
    if (it == FSkipNotes.end())
        it = FSkipNotes.insert(FSkipNotes.end(), TSkipNote{reason, 0, {}});
    ++it->Count;
    if (it->First.size() < kSkipPathsShown)
        it->First << path;
}

void TIndexBuilder::Report(qint32 dir, bool force)
{
    if (!FProgress)
        return;
    const qint64 now = Ticks();
    if (!force && now - FLastProgress < 500)
        return;
    FLastProgress = now;
    const qint32 files = FSnap->Count;
    const qint32 folders = FSnap->DirCount;
    const qint32 done = FRootsDone;
    const qint32 toDo = FRootsToDo;
    const QString folder = dir >= 0 && dir < FSnap->DirCount ? FSnap->Dir(dir) : QString();
    DeliverToUi(FToken, [progress = FProgress, files, folders, done, toDo, folder] {
        progress(files, folders, done, toDo, folder);
    });
}

void TIndexBuilder::Pause(qint64 elapsedMs)
{
    if (!FGentle)
        return;
    qint64 wait = std::clamp<qint64>(elapsedMs * 3, 15, 300);
    const std::shared_ptr<Clock> clock = CurrentClock();
    while (wait > 0 && !Stopped()) {
        const int slice = int(std::min<qint64>(wait, 50));
        clock->SleepMs(slice);
        wait -= slice;
    }
}

QString TIndexBuilder::TopOtherText() const
{
    std::vector<std::pair<QByteArray, qint32>> pairs;
    pairs.reserve(size_t(FOtherExts.size()));
    for (auto it = FOtherExts.cbegin(); it != FOtherExts.cend(); ++it)
        pairs.emplace_back(it.key(), it.value());
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QStringList parts;
    const QLocale locale;
    for (size_t i = 0; i < pairs.size() && i < 10; ++i)
        parts.append(QString::fromUtf8(pairs[i].first) + u' ' + locale.toString(pairs[i].second));
    return parts.join(QStringLiteral(", "));
}

std::unique_ptr<TDocSnapshot> TIndexBuilder::TakeSnapshot()
{
    FSnap->Trim();
    std::unique_ptr<TDocSnapshot> result = std::move(FSnap);
    FSnap = std::make_unique<TDocSnapshot>();
    return result;
}

std::unique_ptr<TDocSnapshot> TIndexBuilder::PartialSnapshot() const
{
    auto s = std::make_unique<TDocSnapshot>();
    s->Partial = true;
    const TDocSnapshot& own = *FSnap;
    QHash<QString, qint32> placeOf;
    for (qint32 i = 0; i < own.Roots.size(); ++i) {
        TFoundRoot r = own.Roots[i];
        r.Files = 0;
        r.Counted = false;
        s->Roots.append(r);
        placeOf.insert(r.Id.toLower(), i);
    }
    QHash<QByteArray, qint32> dirOf;
    for (qint32 d = 0; d < own.DirCount; ++d) {
        const std::string path = own.DirBytes(d);
        s->AddDirBytes(path, own.DirRoot[size_t(d)]);
        dirOf.insert(QByteArray::fromStdString(path), d);
    }
    // The unfinished folder's entries come from the base when the base knows the folder.
    qint32 openInBase = -1;
    if (FOpenDir >= 0 && FBase)
        openInBase = FBase->FindDir(own.DirBytes(FOpenDir));
    for (const TDocEntry& e : own.Entries) {
        if (openInBase >= 0 && e.Dir == FOpenDir)
            continue;
        s->AddEntryFolded(own.NameBytes(e), own.LowBytes(e), e.Dir, e.Modified, e.Size);
        ++s->Roots[s->DirRoot[size_t(e.Dir)]].Files;
    }
    if (FBase) {
        std::vector<qint32> map(size_t(FBase->DirCount), -1);
        for (qint32 d = 0; d < FBase->DirCount; ++d) {
            if (d == openInBase) {
                map[size_t(d)] = FOpenDir;
                continue;
            }
            const QByteArray path = QByteArray::fromStdString(FBase->DirBytes(d));
            if (dirOf.contains(path))
                continue;
            const qint32 baseRoot = FBase->DirRoot[size_t(d)];
            if (baseRoot < 0 || baseRoot >= FBase->Roots.size())
                continue;
            const qint32 place = placeOf.value(FBase->Roots[baseRoot].Id.toLower(), -1);
            if (place < 0)
                continue;
            map[size_t(d)] = s->AddDirBytes(std::string_view(path.constData(), size_t(path.size())), place);
            dirOf.insert(path, map[size_t(d)]);
        }
        for (const TDocEntry& e : FBase->Entries) {
            const qint32 to = e.Dir >= 0 && e.Dir < FBase->DirCount ? map[size_t(e.Dir)] : -1;
            if (to < 0)
                continue;
            s->AddEntryFolded(FBase->NameBytes(e), FBase->LowBytes(e), to, e.Modified, e.Size);
            ++s->Roots[s->DirRoot[size_t(to)]].Files;
        }
    }
    s->Trim();
    s->BuiltAt = DaysFromDateTime(CurrentClock()->Now());
    s->Truncated = own.Truncated;
    return s;
}

// ---- report --------------------------------------------------------------------------

void ReportRoots(const TDocSnapshot& snapshot, const TIndexBuilder& builder, bool force)
{
    const QLocale locale;
    const auto n = [&](qint32 v) { return locale.toString(v); };
    QStringList lines;
    for (const TFoundRoot& r : snapshot.Roots) {
        if (!r.Counted)
            continue;
        lines.append(QStringLiteral("Documents: %1 (%2): %3 folders, %4 files seen, %5 in the list, %6 of other types, "
                                    "%7 hidden or system files, %8 folders skipped, %9 could not be read.")
                         .arg(r.Path, r.Name, n(r.Folders), n(r.AllFiles), n(r.Files), n(r.OtherTypes), n(r.HiddenFiles),
                              n(r.SkippedFolders), n(r.FailedFolders)));
        if (!r.TopOther.isEmpty())
            lines.append(QStringLiteral("Documents:   most common other types there: ") + r.TopOther);
    }
    for (const TSkipNote& skip : builder.SkipNotes()) {
        QString line = QStringLiteral("Documents:   %1: %2 %3: %4")
                           .arg(skip.Reason, n(skip.Count), skip.Count == 1 ? QStringLiteral("folder") : QStringLiteral("folders"),
                                skip.First.join(QStringLiteral(", ")));
        if (skip.Count > skip.First.size())
            line += QStringLiteral(" and %1 more").arg(n(skip.Count - qint32(skip.First.size())));
        lines.append(line);
    }
    for (const QString& note : builder.Notes())
        lines.append(QStringLiteral("Documents:   ") + note);
    if (builder.NoteCount() > builder.Notes().size())
        lines.append(QStringLiteral("Documents:   ... and %1 more unreadable folders.")
                         .arg(builder.NoteCount() - builder.Notes().size()));
    const QString text = lines.join(u'\n');
    {
        std::lock_guard guard(gReportLock);
        if (!force && text == gLastRootReport)
            return;
        gLastRootReport = text;
    }
    for (const QString& line : lines)
        WriteLog(line);
}

QString LastRootReport()
{
    std::lock_guard guard(gReportLock);
    return gLastRootReport;
}

void EnterBackgroundMode(bool gentle)
{
    const pid_t thread = pid_t(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, id_t(thread), 10);
    if (gentle) {
        constexpr int kWhoProcess = 1, kClassIdle = 3, kClassShift = 13;
        ::syscall(SYS_ioprio_set, kWhoProcess, 0, kClassIdle << kClassShift);
    }
}

namespace testing {

void SetListingProbe(std::function<int(const QString& folder)> probe)
{
    std::lock_guard guard(gProbeLock);
    gHaveProbe.store(bool(probe));
    gProbe = std::move(probe);
}

void SetEntryLimit(qint32 limit)
{
    gEntryLimit.store(limit > 0 ? limit : kMaxIndexEntries);
}

void ResetLastRootReport()
{
    std::lock_guard guard(gReportLock);
    gLastRootReport.clear();
}

qint32 FoldersInMemory()
{
    return gFoldersInMemory.load();
}

}  // namespace testing

}  // namespace pelidor
