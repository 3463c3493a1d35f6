/*
 * Makes snapshots of the document index on background threads and hands the results to the UI
 * thread. A full reading settles a folder for each place, reads the folders that are neither
 * nested nor kept, and then copies the files of places it did not read from the base snapshot. A
 * refresh reads a few folders into a small snapshot, counts the differences from the base and
 * merges the two when there are some. The base is shared and is not changed: a job fills a
 * snapshot of its own, saves it while it is still private, and turns it into a shared reference
 * last.
 */
#include "documents/index/IndexJobs.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "documents/index/DriveCheck.h"
#include "documents/index/IndexFile.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FileNames.h"
#include "platform/Errors.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <thread>

namespace pelidor {

namespace {

QString Seconds1(double seconds)
{
    return QString::number(seconds, 'f', 1);
}

QString ErrorText(const std::exception& e)
{
    return QStringLiteral("%1: %2").arg(ExceptionClassName(e), ExceptionMessage(e));
}

// Ids compare without regard to case, in line with IndexSignature, which lower-cases them.
bool SameId(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// An empty list holds no id, so a caller for whom an empty list means "no restriction" has to test
// for that first, as KeepSavedRoot does with only.
bool HoldsId(const QStringList& ids, const QString& id)
{
    for (const QString& x : ids)
        if (SameId(x, id))
            return true;
    return false;
}

// Trailing "/" removed while the path is longer than "/".
QString TrimFolderSlashes(QString path)
{
    // "/home/a//" becomes "/home/a", while "/" stays as it is; an empty path stays empty.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool FolderExists(const QString& path)
{
    return IsFolderPath(path);
}

// The prefix of everything below a folder.
QString BelowPrefix(const QString& folder)
{
    // The closing "/" keeps a prefix test from matching siblings: "/a/" is a prefix of "/a/b" but
    // not of "/ab". The root folder already ends in one and must not become "//".
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Runs on a job thread: the thread's lower priority for the reading jobs.
void LowerPriority(bool gentle)
{
    EnterBackgroundMode(gentle);
}

}  // namespace

// ---- loading the saved index --------------------------------------------------

void StartLoadIndexCache(IAlivePtr token, const QList<TDocRoot>& roots, const QStringList& exts, TIndexDone done)
{
    // The signature ties the file to the current places and extensions; a list saved for others is
    // not loaded and the result stays empty.
    const QString signature = IndexSignature(roots, exts);
    RunOnThread(QStringLiteral("Documents"), [token, roots, signature, done = std::move(done)]() {
        QElapsedTimer watch;
        watch.start();
        IDocSnapshot result;
        try {
            bool damaged = false;
            // A damaged file also gives no snapshot, so the flag is what tells it from a missing
            // or foreign one, which passes without a log line.
            std::unique_ptr<TDocSnapshot> snap = LoadIndex(signature, damaged);
            if (snap)
                FixRootPaths(*snap, roots);
            if (damaged)
                WriteLog(QStringLiteral("Documents: the saved file list is damaged; the next reading makes a new one."));
            if (snap) {
                // The counts are taken before the move, which leaves snap null.
                const qint32 count = snap->Count, dirs = snap->DirCount;
                result = MakeSnapshotRef(std::move(snap));
                WriteLog(QStringLiteral("Documents: saved file list loaded: %1 files in %2 folders in %3 s.")
                             .arg(count)
                             .arg(dirs)
                             .arg(Seconds1(watch.elapsed() / 1000.0)));
            }
        } catch (const std::exception& e) {
            result.reset();
            WriteLog(QStringLiteral("Documents: the saved file list could not be read (") + ErrorText(e)
                     + QStringLiteral("); the next reading makes a new one."));
        }
        // Queued in every case, so a missing, damaged or unreadable file reaches the callback as
        // an empty snapshot.
        DeliverToUi(token, [done, result]() { done(result); });
    });
}

// ---- reading the places -------------------------------------------------------

bool KeepSavedRoot(const TDocRoot& place, const QString& folder, const TDocSnapshot* base, const QStringList& force,
                   const QStringList& only)
{
    // Without a base there are no saved files to keep, so the place has to be read.
    if (!base)
        return false;
    // Two cases can spare a place the reading. With only = {"a"}, place "b" is a candidate because
    // it is left out; place "a" is one only if it is optical and not in force. So naming an
    // optical place in only is not enough to have it read again; it must be in force too.
    bool candidate = false;
    if (!only.isEmpty() && !HoldsId(only, place.Id))
        candidate = true;
    else if (place.Optical && !HoldsId(force, place.Id))
        candidate = true;
    // A folder that cannot be found is refused here, so that Run reaches its own branch for
    // unreachable places and leaves the place offline.
    if (!candidate || !FolderExists(folder))
        return false;
    // The saved files count only when they came from this same folder and there is at least one. A
    // place that moved, or had no files, is read even when only leaves it out.
    const QString want = NormalFolder(folder);
    for (const TFoundRoot& saved : base->Roots)
        if (SameId(saved.Id, place.Id) && saved.Files > 0 && NormalFolder(saved.Path) == want)
            return true;
    return false;
}

// Works in two steps: it finds which places are offline, then copies their folders and entries.
// Places are matched by id because their positions may differ between the two snapshots, and
// folder numbers are translated through newDir. It adds to fresh in place, so fresh must not be
// shared yet.
void KeepOfflineRoots(TDocSnapshot& fresh, const TDocSnapshot& base, const QList<TFoundRoot>& baseRoots)
{
    // The base's place of each place of the new snapshot.
    QList<qint32> fromBase(fresh.Roots.size(), -1);
    // The first base place with the same id wins; -1 marks a place the base does not know.
    for (qint32 i = 0; i < fresh.Roots.size(); ++i)
        for (qint32 j = 0; j < baseRoots.size(); ++j)
            if (SameId(baseRoots[j].Id, fresh.Roots[i].Id)) {
                fromBase[i] = j;
                break;
            }
    bool anyOffline = false;
    for (qint32 i = 0; i < fresh.Roots.size(); ++i) {
        TFoundRoot& place = fresh.Roots[i];
        const qint32 j = fromBase[i];
        // A place without a folder borrows the base's only if the base had files there. A place
        // that Run already marked offline keeps its own path and takes part below just the same.
        if (place.Path.isEmpty() && j >= 0 && !baseRoots[j].Path.isEmpty() && baseRoots[j].Files > 0) {
            place.Path = baseRoots[j].Path;
            place.Offline = true;
        }
        anyOffline = anyOffline || place.Offline;
    }
    if (!anyOffline)
        return;
    // The new snapshot's place of each offline base place.
    QList<qint32> toFresh(baseRoots.size(), -1);
    // Each base place hands its files to one place at most, the first offline one with its id, so
    // entries are not copied twice.
    for (qint32 i = 0; i < fresh.Roots.size(); ++i)
        if (fresh.Roots[i].Offline && fromBase[i] >= 0 && toFresh[fromBase[i]] < 0)
            toFresh[fromBase[i]] = i;
    // Folders the new reading already holds, perhaps through another place. They are compared as
    // bytes because a file system name need not be valid UTF-8.
    QSet<QByteArray> have;
    for (qint32 d = 0; d < fresh.DirCount; ++d)
        have.insert(QByteArray::fromStdString(fresh.DirBytes(d)));
    std::vector<qint32> newDir(size_t(base.DirCount), -1);
    // A folder keeps -1 in newDir when its place is not offline, its place number is out of range,
    // or the new snapshot already has it. The entry loop then skips its files, so the newly read
    // ones stand.
    for (qint32 d = 0; d < base.DirCount; ++d) {
        const qint32 root = base.DirRoot[size_t(d)];
        if (root < 0 || root >= toFresh.size() || toFresh[root] < 0)
            continue;
        const std::string path = base.DirBytes(d);
        if (!have.contains(QByteArray::fromStdString(path)))
            newDir[size_t(d)] = fresh.AddDirBytes(path, toFresh[root]);
    }
    for (qint32 e = 0; e < base.Count; ++e) {
        const TDocEntry& entry = base.Entries[size_t(e)];
        const qint32 d = newDir[size_t(entry.Dir)];
        if (d < 0)
            continue;
        fresh.AddEntryFolded(base.NameBytes(entry), base.LowBytes(entry), d, entry.Modified, entry.Size);
        ++fresh.Roots[fresh.DirRoot[size_t(d)]].Files;
    }
    // Comes after the last addition; the early return above skips it because nothing was added.
    fresh.Trim();
}

namespace {

// Holds all that the thread needs after StartIndex has returned. The checkpoint callback in Run
// captures this object, so it must outlive the builder.
struct TIndexJob {
    IAlivePtr Token;
    QList<TDocRoot> Roots;
    QStringList Exts;
    TIndexProgress Progress;
    TIndexDone Done;
    bool Gentle = false;
    // May be empty, as when there is no earlier snapshot. The builder gets a bare pointer to it,
    // so it has to be held until Run returns.
    IDocSnapshot Base;
    QStringList Force;
    QStringList Only;

    // Reads the places; none when stopped.
    IDocSnapshot Run(bool& deliver);
};

// Returns the finished, saved snapshot. When the reading was stopped it returns none and clears
// deliver, so that nobody takes the empty result for a failed reading.
IDocSnapshot TIndexJob::Run(bool& deliver)
{
    TIndexBuilder builder(Token, Exts, Progress);
    builder.FGentle = Gentle;
    builder.FBase = Base.get();
    // Saves a partial copy while the builder goes on. The save is not forced, so it gives way when
    // the program shuts down; the branch for stopped readings below then does a forced one.
    builder.FCheckpoint = [this, &builder]() {
        std::unique_ptr<TDocSnapshot> partial = builder.PartialSnapshot();
        SaveIndex(*partial, Roots, Exts, false);
        WriteLog(QStringLiteral("Documents: saved what is known so far: %1 files in %2 folders.")
                     .arg(partial->Count)
                     .arg(partial->DirCount));
    };
    QElapsedTimer watch;
    watch.start();

    TDocSnapshot& snap = builder.Snap();
    QStringList missing;
    // Adds one entry per place in the same order, also for places without a folder, so that an
    // index into snap.Roots is valid for Roots too. The reading loop relies on this.
    for (const TDocRoot& place : Roots) {
        if (builder.Stopped())
            break;
        TFoundRoot found;
        found.Id = place.Id;
        found.Name = place.Name;
        found.Path = ResolveRootPath(place, FolderPathOf(place.Id));
        if (found.Path.isEmpty() && place.Marked)
            missing.append(place.Id);
        snap.Roots.append(found);
    }
    // Marked places still without a folder are looked up together, in one search for all of them.
    if (!missing.isEmpty() && !builder.Stopped()) {
        const QHash<QString, QString> marked = FindMarkedFolders(missing);
        for (TFoundRoot& found : snap.Roots)
            if (found.Path.isEmpty() && marked.contains(found.Id))
                found.Path = marked.value(found.Id);
    }
    // Counts the places that have a folder. The branches below that read nothing call
    // CountRootDone, so that their places count towards this total as well.
    qint32 toDo = 0;
    for (const TFoundRoot& found : snap.Roots)
        if (!found.Path.isEmpty()) {
            SetFolderPath(found.Id, found.Path);
            ++toDo;
        }
    builder.FRootsToDo = toDo;

    // Places that keep their saved files although their folder is there. They are marked offline
    // for a while so that KeepOfflineRoots copies their files, and the mark is taken back
    // afterwards.
    QSet<qint32> kept;
    for (qint32 i = 0; i < snap.Roots.size(); ++i) {
        const QString folder = snap.Roots[i].Path;
        if (folder.isEmpty())
            continue;
        // A place inside another is not read on its own, since the outer one covers it: with
        // "/home/a" and "/home/a/docs" the second is nested. When two places share a folder, only
        // the later one counts as nested; otherwise both would be skipped.
        bool nested = false;
        QString rel;
        for (qint32 j = 0; j < snap.Roots.size() && !nested; ++j) {
            const QString other = snap.Roots[j].Path;
            if (j == i || other.isEmpty())
                continue;
            const bool same = NormalFolder(other) == NormalFolder(folder);
            nested = same ? j < i : RelPathUnder(folder, other, rel);
        }
        if (builder.Stopped())
            break;
        if (!nested && KeepSavedRoot(Roots[i], folder, Base.get(), Force, Only)) {
            kept.insert(i);
            snap.Roots[i].Offline = true;
            builder.CountRootDone();
            if (Roots[i].Optical)
                WriteLog(QStringLiteral("Documents: ") + folder + QStringLiteral(" is a CD/DVD read before; keeping its saved files."));
        } else if (nested) {
            builder.CountRootDone();
        } else if (FolderExists(folder)) {
            NoteReadMountPoint(DriveOf(folder));
            builder.IndexRoot(i, folder);
        } else {
            // Unlike a kept place, this one is not put in kept, so it is still offline in the
            // finished snapshot.
            snap.Roots[i].Offline = true;
            builder.CountRootDone();
            WriteLog(QStringLiteral("Documents: ") + folder + QStringLiteral(" is not reachable; keeping its saved files."));
        }
    }

    if (builder.Stopped()) {
        deliver = false;
        // Only a shutdown saves the partial result, and only if it holds files. The save is forced
        // because an unforced one would stop for that same shutdown.
        if (ShuttingDown() && builder.Snap().Count > 0) {
            std::unique_ptr<TDocSnapshot> partial = builder.PartialSnapshot();
            SaveIndex(*partial, Roots, Exts, true);
            WriteLog(QStringLiteral("Documents: quitting during a reading; saved what is known: %1 files in %2 folders.")
                         .arg(partial->Count)
                         .arg(partial->DirCount));
        }
        return nullptr;
    }

    std::unique_ptr<TDocSnapshot> fresh = builder.TakeSnapshot();
    if (Base) {
        // The folders are worked out on a copy, because other threads may be reading the base.
        QList<TFoundRoot> baseRoots = Base->Roots;
        FixRootPaths(baseRoots, *Base, Roots);
        KeepOfflineRoots(*fresh, *Base, baseRoots);
        // Takes back the borrowed offline mark; this must follow KeepOfflineRoots, which selects
        // places by it.
        for (qint32 i : kept)
            fresh->Roots[i].Offline = false;
    }
    // Both values are part of the saved file, so they are set before SaveIndex.
    fresh->BuiltAt = DaysFromDateTime(CurrentClock()->Now());
    fresh->Seconds = watch.elapsed() / 1000.0;
    // SaveIndex may change the snapshot's places, so it has to run before MakeSnapshotRef shares
    // it.
    SaveIndex(*fresh, Roots, Exts, false);
    WriteLog((Gentle ? QStringLiteral("Documents: quiet patrol: %1 files in %2 folders in %3 s.")
                     : QStringLiteral("Documents: indexed %1 files in %2 folders in %3 s."))
                 .arg(fresh->Count)
                 .arg(fresh->DirCount)
                 .arg(Seconds1(fresh->Seconds)));
    ReportRoots(*fresh, builder, !Gentle);
    return MakeSnapshotRef(std::move(fresh));
}

}  // namespace

void StartIndex(IAlivePtr token, const QList<TDocRoot>& roots, const QStringList& exts, TIndexProgress progress,
                TIndexDone done, bool gentle, IDocSnapshot base, const QStringList& force, const QStringList& only,
                TThenCall then)
{
    auto job = std::make_shared<TIndexJob>(
        TIndexJob{token, roots, exts, std::move(progress), std::move(done), gentle, std::move(base), force, only});
    // Called before the thread starts, so there is no moment in which the job exists but is not
    // counted.
    BeginBackgroundWork();
    std::thread([job, then = std::move(then)]() {
        LowerPriority(job->Gentle);
        IDocSnapshot result;
        bool deliver = true;
        try {
            result = job->Run(deliver);
        } catch (const std::exception& e) {
            result.reset();
            // Run may have cleared deliver before it threw, for instance while saving a partial
            // result. A failure is still reported, as an empty snapshot.
            deliver = true;
            WriteLog(QStringLiteral("Documents: indexing failed: ") + ErrorText(e));
        }
        // Lets go of the base before the result is queued; the queued call copies just the
        // callback and the result, so it does not keep the old snapshot in memory.
        job->Base.reset();
        // A stopped reading queues neither done nor then; a finished or failed one queues done,
        // and then if given.
        if (deliver) {
            DeliverToUi(job->Token, [done = job->Done, result]() { done(result); });
            if (then)
                DeliverToUi(nullptr, then);
        }
        EndBackgroundWork();
    }).detach();
}

// ---- refreshing folders -------------------------------------------------------

QList<TRefreshFolder> CleanRefreshList(const QList<TRefreshFolder>& folders)
{
    // Trimming comes first so that "/a/" and "/a" compare as equal. For example "/a/" shallow,
    // "/a" deep and "/a/b" shallow end as the single entry "/a" deep.
    QList<TRefreshFolder> trimmed;
    for (const TRefreshFolder& f : folders) {
        const QString path = TrimFolderSlashes(f.Path);
        // An empty deep path must not stay: its prefix would be "/", and it would swallow every
        // absolute path.
        if (!path.isEmpty())
            trimmed.append({path, f.Deep});
    }
    QList<TRefreshFolder> taken;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const TRefreshFolder& f = trimmed[i];
        bool inside = false;
        // Tests against the whole trimmed list and not just the entries taken so far, so a deep
        // folder that comes later still absorbs this one. Equal paths are left to the merge below.
        for (qsizetype j = 0; j < trimmed.size() && !inside; ++j)
            inside = j != i && trimmed[j].Deep && trimmed[j].Path != f.Path
                     && f.Path.startsWith(BelowPrefix(trimmed[j].Path));
        if (inside)
            continue;
        bool merged = false;
        for (TRefreshFolder& t : taken)
            if (t.Path == f.Path) {
                t.Deep = t.Deep || f.Deep;
                merged = true;
                break;
            }
        if (!merged)
            taken.append(f);
    }
    return taken;
}

// Expects paths without a trailing "/". A deep "/a" covers "/a" and "/a/b" but not "/ab"; a
// shallow "/a" covers just itself.
bool InRefreshSet(const QString& folder, const QList<TRefreshFolder>& done)
{
    for (const TRefreshFolder& f : done)
        if (folder == f.Path || (f.Deep && folder.startsWith(BelowPrefix(f.Path))))
            return true;
    return false;
}

namespace {

struct TEntryValue {
    double Modified = 0;
    qint64 Size = 0;
    bool operator==(const TEntryValue& o) const
    {
        // Times are compared as text with 15 significant digits, so a difference in the last bits
        // of a double is not a change: 45000.12345678901 and 45000.12345678902 are equal here.
        return Size == o.Size && QString::number(Modified, 'g', 15) == QString::number(o.Modified, 'g', 15);
    }
};

// Identifies a file across two snapshots, whose folder and entry numbers do not match. A file in
// "/" gets the key "//name", which does no harm as keys are only compared with each other.
QString EntryKey(const TDocSnapshot& s, qint32 i)
{
    const TDocEntry& e = s.Entries[size_t(i)];
    return TrimFolderSlashes(s.Dir(e.Dir)) + u'/' + DecodeFileName(s.LowBytes(e));
}

// Which folders of the snapshot lie in the refreshed set.
std::vector<bool> RefreshedDirs(const TDocSnapshot& s, const QList<TRefreshFolder>& done)
{
    // Tests each folder once, so that the loops over entries need just a lookup by folder number.
    std::vector<bool> in(size_t(s.DirCount));
    for (qint32 d = 0; d < s.DirCount; ++d)
        in[size_t(d)] = InRefreshSet(TrimFolderSlashes(s.Dir(d)), done);
    return in;
}

}  // namespace

// Known files of the refreshed folders are struck off as the fresh ones are met; what remains is
// gone. With a, b and c known, and a unchanged, b of another size and d read, the count is 1 for
// b, 1 for d and 1 for the leftover c: 3.
qint32 CountChanges(const TDocSnapshot& base, const TDocSnapshot& fresh, const QList<TRefreshFolder>& done)
{
    const std::vector<bool> in = RefreshedDirs(base, done);
    QHash<QString, TEntryValue> known;
    for (qint32 i = 0; i < base.Count; ++i) {
        const TDocEntry& e = base.Entries[size_t(i)];
        if (in[size_t(e.Dir)])
            known.insert(EntryKey(base, i), {e.Modified, e.Size});
    }
    qint32 changes = 0;
    for (qint32 i = 0; i < fresh.Count; ++i) {
        const TDocEntry& e = fresh.Entries[size_t(i)];
        const auto it = known.find(EntryKey(fresh, i));
        if (it == known.end()) {
            ++changes;
            continue;
        }
        if (!(it.value() == TEntryValue{e.Modified, e.Size}))
            ++changes;
        // Removed also when it differs, or a changed file would be counted a second time as gone.
        known.erase(it);
    }
    return changes + qint32(known.size());
}

// Both snapshots must number their places alike, because place numbers are copied from fresh
// unchanged. TRefreshJob::Run sees to this by giving its builder the base's places.
std::unique_ptr<TDocSnapshot> MergeRefresh(const TDocSnapshot& base, const TDocSnapshot& fresh,
                                           const QList<TRefreshFolder>& done)
{
    auto m = std::make_unique<TDocSnapshot>();
    m->Roots = base.Roots;
    // The counts start again from zero because copy counts each entry it adds.
    for (TFoundRoot& r : m->Roots)
        r.Files = 0;
    const std::vector<bool> in = RefreshedDirs(base, done);
    std::vector<qint32> fromBase(size_t(base.DirCount), -1);
    // Refreshed folders stay at -1 and lose their entries; one that no longer exists has no fresh
    // counterpart and so disappears.
    for (qint32 d = 0; d < base.DirCount; ++d)
        if (!in[size_t(d)])
            fromBase[size_t(d)] = m->AddDirBytes(base.DirBytes(d), base.DirRoot[size_t(d)]);
    std::vector<qint32> fromFresh(size_t(fresh.DirCount), -1);
    for (qint32 d = 0; d < fresh.DirCount; ++d)
        fromFresh[size_t(d)] = m->AddDirBytes(fresh.DirBytes(d), fresh.DirRoot[size_t(d)]);
    auto copy = [&m](const TDocSnapshot& s, const std::vector<qint32>& map) {
        for (qint32 i = 0; i < s.Count; ++i) {
            const TDocEntry& e = s.Entries[size_t(i)];
            const qint32 d = map[size_t(e.Dir)];
            if (d < 0)
                continue;
            m->AddEntryFolded(s.NameBytes(e), s.LowBytes(e), d, e.Modified, e.Size);
            const qint32 root = m->DirRoot[size_t(d)];
            if (root >= 0 && root < m->Roots.size())
                ++m->Roots[root].Files;
        }
    };
    copy(base, fromBase);
    copy(fresh, fromFresh);
    m->Trim();
    // Only some folders were read again, so the time and length of the last full reading stay, as
    // do its flags.
    m->BuiltAt = base.BuiltAt;
    m->Seconds = base.Seconds;
    m->Truncated = base.Truncated;
    m->FromCache = base.FromCache;
    m->Partial = base.Partial;
    return m;
}

namespace {

struct TRefreshJob {
    IAlivePtr Token;
    IDocSnapshot Base;
    QList<TRefreshFolder> Folders;
    QList<TDocRoot> Roots;
    QStringList Exts;
    bool Gentle = false;

    IDocSnapshot Run(qint32& changes);
};

// Returns none when stopped, when no folder could be checked, or when nothing changed. Base must
// be set; the thread function checks that first.
IDocSnapshot TRefreshJob::Run(qint32& changes)
{
    const TDocSnapshot& b = *Base;
    const QList<TRefreshFolder> folders = CleanRefreshList(Folders);
    TIndexBuilder builder(Token, Exts, nullptr);
    builder.FGentle = Gentle;
    // With the base's places in the same order, owner is a valid place number in the base, the
    // builder and the merged snapshot.
    builder.Snap().Roots = b.Roots;
    QList<TRefreshFolder> done;
    QSet<qint32> backOnline;
    TDriveCache drives;
    for (const TRefreshFolder& f : folders) {
        if (builder.Stopped())
            break;
        // The place with the longest matching path owns the folder: with places "/home/a" and
        // "/home/a/docs", "/home/a/docs/x" belongs to the second. A folder outside all places is
        // skipped.
        qint32 owner = -1;
        qsizetype longest = -1;
        QString rel;
        for (qint32 r = 0; r < b.Roots.size(); ++r) {
            const QString& path = b.Roots[r].Path;
            if (!path.isEmpty() && path.size() > longest && RelPathUnder(f.Path, path, rel)) {
                owner = r;
                longest = path.size();
            }
        }
        if (owner < 0)
            continue;
        const bool exists = FolderExists(f.Path);
        // A missing folder on a reachable drive has been removed: it goes into done with nothing
        // read, so its known files count as gone. If the drive cannot be reached, the folder is
        // left out of done and its files are kept.
        if (!exists && !drives.Reachable(f.Path))
            continue;
        done.append(f);
        if (!exists)
            continue;
        const bool ownFolder = f.Deep && TrimFolderSlashes(b.Roots[owner].Path) == f.Path;
        if (ownFolder)
            backOnline.insert(owner);
        // One builder serves all the folders, so these three are set anew before each reading.
        builder.FRoot = owner;
        builder.FShallow = !f.Deep;
        builder.FRootLost = false;
        builder.ReadFolder(f.Path, 0);
        if (ownFolder && !builder.Stopped() && !builder.FRootLost)
            MarkCataloged(b.Roots[owner].Id);
    }
    // After a stop, files not read yet would look deleted, so the whole result is dropped.
    if (builder.Stopped() || done.isEmpty())
        return nullptr;
    changes = CountChanges(b, builder.Snap(), done);
    // A place that is back counts as a change even if its files are the same; otherwise no
    // snapshot would be delivered and it would go on showing as offline.
    for (qint32 r : backOnline)
        if (b.Roots[r].Offline)
            ++changes;
    if (changes == 0)
        return nullptr;
    std::unique_ptr<TDocSnapshot> fresh = builder.TakeSnapshot();
    std::unique_ptr<TDocSnapshot> merged = MergeRefresh(b, *fresh, done);
    for (qint32 r : backOnline)
        merged->Roots[r].Offline = false;
    SaveIndex(*merged, Roots, Exts, false);
    return MakeSnapshotRef(std::move(merged));
}

}  // namespace

void StartRefreshFolders(IAlivePtr token, IDocSnapshot base, const QList<TRefreshFolder>& folders,
                         const QList<TDocRoot>& roots, const QStringList& exts, TRefreshDone done, bool gentle,
                         TThenCall then)
{
    auto job = std::make_shared<TRefreshJob>(TRefreshJob{token, std::move(base), folders, roots, exts, gentle});
    BeginBackgroundWork();
    std::thread([job, done = std::move(done), then = std::move(then)]() {
        LowerPriority(job->Gentle);
        IDocSnapshot result;
        qint32 changes = 0;
        try {
            // Thrown inside the try so that a missing base ends like any other failure: logged,
            // with an empty result and no changes.
            if (!job->Base)
                throw Exception(QStringLiteral("There is no snapshot to refresh."));
            result = job->Run(changes);
        } catch (const std::exception& e) {
            result.reset();
            // Run may have set the count before a later step threw; an empty result must not come
            // with changes.
            changes = 0;
            WriteLog(QStringLiteral("Documents: checking folders failed: ") + ErrorText(e));
        }
        job->Base.reset();
        // Unlike in StartIndex this is not conditional: a stopped refresh also queues its call,
        // with no snapshot.
        DeliverToUi(job->Token, [done, result, changes]() { done(result, changes); });
        if (then)
            DeliverToUi(nullptr, then);
        EndBackgroundWork();
    }).detach();
}

}  // namespace pelidor
