/*
 * Makes the texts, numbers and lists that a reading of the document folders shows or acts on,
 * nearly all from the values passed in and with no state kept between calls. Results of file
 * checks pass through CheckChangesHits, which tells whether a list needs showing again, and
 * DropGone, which makes that list. Folder changes are gathered by JoinChange and turned into a
 * refresh by RefreshFromChanges. Times are doubles counted in days, a checked time of -1 means the
 * file is gone, and a place with an empty Path was not found. The disk and the mounts are
 * consulted only for the saved watched folders and by TLocalDrives.
 */
#include "documents/page/reading/DocsReadingRules.h"

#include "core/DocPlaces.h"
#include "documents/index/DriveCheck.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace pelidor {

// ---- progress ---------------------------------------------------------------------------

QString CountText(qint64 n)
{
    // Written by the default locale, with its digit grouping, so the result is for showing and not
    // for reading back.
    return QLocale().toString(n);
}

QString FilesText(qint64 n)
{
    return CountOf(n, u"file", u"files");
}

QString FoldersText(qint64 n)
{
    return CountOf(n, u"folder", u"folders");
}

double ScanFraction(qint64 folders, qint64 expected, qint64 done, qint64 toDo)
{
    double fraction = 0;
    if (expected > 0)
        fraction = double(folders) / double(expected);
    else if (toDo > 0)
        fraction = double(done) / double(toDo);
    // The expected count is only an estimate and can be passed: 250 folders of 200 give 1.25,
    // shown as 0.99.
    return std::clamp(fraction, 0.0, 0.99);
}

QString ScanProgressText(bool quiet, qint64 folders, qint64 expected, qint64 files)
{
    QString text = quiet ? QStringLiteral("Checking the document folders again quietly: ")
                         : QStringLiteral("Reading the file names in your document folders: ");
    if (expected > 0)
        text += QStringLiteral("%1 of about %2, %3 so far")
                    .arg(CountText(folders), FoldersText(expected), FilesText(files));
    else
        text += QStringLiteral("%1, %2 so far").arg(FoldersText(folders), FilesText(files));
    return text;
}

int ReadBarValue(int last, qint64 folders, qint64 expected)
{
    // A percentage held within 0 to 99: 30 folders of 120 give 25, and 130 of 120 give 99.
    if (expected > 0)
        return int(std::min<qint64>(99, std::max<qint64>(0, folders * 100 / expected)));
    // With no total the bar just keeps moving, 7 on from its last value and round again: 91, 98,
    // then 105 % 100 = 5.
    return (last + 7) % 100;
}

QString ReadRowText(bool quiet, bool only, qint64 files, qint64 folders, const QString& folder)
{
    QString text = quiet  ? QStringLiteral("Checking the folders again quietly: ")
                   : only ? QStringLiteral("Reading the new folder or disk: ")
                          : QStringLiteral("Reading the folders: ");
    text += QStringLiteral("%1 in %2 so far").arg(FilesText(files), FoldersText(folders));
    if (!folder.isEmpty())
        text += QStringLiteral(". Now in ") + folder;
    // A single & in a label or button text marks a shortcut key and would vanish. Doubled last, so
    // that those in the folder's name are covered too.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// ---- the info line and the summary --------------------------------------------------------

namespace {

qint32 FoundCount(const TDocSnapshot& snap)
{
    // Counts all places of the snapshot, also those with an empty Path; IndexInfoText names the
    // missing ones separately.
    return qint32(snap.Roots.size());
}

QString ReadAtText(const TDocSnapshot& snap)
{
    return QStringLiteral("%1 in %2, read at %3.")
        .arg(FilesText(snap.Count), FoldersText(FoundCount(snap)),
             QLocale().toString(DateTimeFromDays(snap.BuiltAt).time(), QLocale::ShortFormat));
}

QString HourText(double days)
{
    return DateTimeFromDays(days).toString(QStringLiteral("hh:mm"));
}

}  // namespace

QString IndexInfoText(const TIndexState& state)
{
    // The order of the cases matters: each one relies on those above having been ruled out, and
    // snap may be null until the check further down.
    const TDocSnapshot* snap = state.Snapshot;
    if (!state.ProfileLoaded)
        return QStringLiteral("Loading your Documents settings...");
    if (!state.HasFolders)
        return QStringLiteral(
            "No folders to search yet: add them in Settings > Documents. Recent documents show meanwhile.");
    // A quiet reading without a list falls through to the plain reading text, as there is no
    // earlier count to show.
    if (state.Reading && state.Quiet && snap)
        return ReadAtText(*snap) + QStringLiteral(" Checking the folders again quietly in the background...");
    if (state.Reading) {
        QString text = QStringLiteral("Reading your folders... %1 so far.").arg(FilesText(state.Files));
        if (snap)
            text += QStringLiteral(" The search uses the previous list meanwhile.");
        return text;
    }
    if (!snap)
        return {};
    QString text = ReadAtText(*snap);
    qint32 missing = 0;
    for (const TFoundRoot& root : snap->Roots)
        if (root.Path.isEmpty())
            ++missing;
    if (missing > 0)
        text += QStringLiteral(" %1 not found on this computer.").arg(missing);
    if (snap->Truncated)
        text += QStringLiteral(" Stopped at the limit of files; pick fewer folders or file types.");
    return text;
}

QString ReadingEndedText(const QString& name, const TFoundRoot* found)
{
    const QString added = QStringLiteral("Documents: added ") + name;
    // Null means that the list has no such place, so neither a count nor a reason can be given. An
    // empty Path means it is listed but was not found.
    if (!found)
        return added + QLatin1Char('.');
    if (found->Path.isEmpty())
        return added + QStringLiteral(", but it was not found on this computer.");
    return added + QStringLiteral(". ") + FilesText(found->Files) + QStringLiteral(" read.");
}

QString IndexSummaryText(const TIndexState& state)
{
    const TDocSnapshot* snap = state.Snapshot;
    if (state.Reading) {
        QString text = QStringLiteral("Reading files: %1, %2 so far")
                           .arg(FoldersText(state.Folders), FilesText(state.Files));
        if (snap)
            text += QStringLiteral(" (last done ") + HourText(snap->BuiltAt) + QLatin1Char(')');
        return text;
    }
    if (!snap)
        return {};
    // The total over all file types is known only if every place that was found has been counted.
    // Places without a Path are passed over and do not spoil it; a list with no places starts as
    // false.
    bool allCounted = !snap->Roots.isEmpty();
    qint64 all = 0;
    for (const TFoundRoot& root : snap->Roots) {
        if (root.Path.isEmpty())
            continue;
        allCounted = allCounted && root.Counted;
        all += root.AllFiles;
    }
    // The total is added only when it says more: 40 files in the list and 100 seen give "40 files
    // of your types (100 in all)", while 100 and 100 give the shorter text.
    if (allCounted && snap->Count < all)
        return QStringLiteral("Files read %1: %2, %3 of your types (%4 in all)")
            .arg(HourText(snap->BuiltAt), FoldersText(snap->DirCount), FilesText(snap->Count), CountText(all));
    return QStringLiteral("Files read %1: %2, %3")
        .arg(HourText(snap->BuiltAt), FoldersText(snap->DirCount), FilesText(snap->Count));
}

QString RootCountText(const TFoundRoot& root)
{
    QString text =
        QStringLiteral("%1 of the types chosen in Settings > Documents %2 in the list.")
            .arg(FilesText(root.Files), root.Files == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    // Without a full count the figures below are not shown, only the number of files in the list.
    if (!root.Counted)
        return text + QStringLiteral(" The full count follows when the next reading of the folders finishes.");
    QStringList lines{text};
    lines << QStringLiteral("The last reading saw %1 in %2:").arg(FilesText(root.AllFiles), FoldersText(root.Folders));
    if (root.OtherTypes > 0) {
        lines << QStringLiteral("- %1 of other types (not chosen)").arg(CountText(root.OtherTypes));
        if (!root.TopOther.isEmpty())
            lines << QStringLiteral("  most: ") + root.TopOther;
    }
    if (root.HiddenFiles > 0)
        lines << QStringLiteral("- %1 left out").arg(CountOf(root.HiddenFiles, u"hidden or system file",
                                                             u"hidden or system files"));
    if (root.SkippedFolders > 0)
        lines << QStringLiteral("- %1 skipped (hidden, system, links)").arg(FoldersText(root.SkippedFolders));
    if (root.FailedFolders > 0)
        lines << QStringLiteral("- %1 could not be read").arg(FoldersText(root.FailedFolders));
    // Points to the log only when folders were skipped or failed; hidden files alone do not add
    // this line.
    if (root.SkippedFolders > 0 || root.FailedFolders > 0)
        lines << QStringLiteral("Which ones: see pelidor.log in the settings folder (shown at the bottom of Settings).");
    return lines.join(QStringLiteral("\r\n"));
}

// ---- Recent -----------------------------------------------------------------------------

QList<TDocHit> MergeRecentLists(const QList<TDocHit>& own, const QList<TDocHit>& desktop, const QSet<QString>& gone,
                                const QStringList& exts)
{
    QList<TDocHit> list;
    QSet<QString> seen;
    // The own list goes first, so a path in both lists keeps the own entry with its time. Paths
    // are compared exactly, case included.
    for (const TDocHit& hit : own) {
        if (hit.Path.isEmpty() || gone.contains(hit.Path) || !HasWantedExt(hit.Name, exts) || seen.contains(hit.Path))
            continue;
        seen.insert(hit.Path);
        list << hit;
    }
    // File types are not tested here, unlike above, so the desktop's list has to come already
    // limited to the wanted ones.
    for (const TDocHit& hit : desktop) {
        if (hit.Path.isEmpty() || gone.contains(hit.Path) || seen.contains(hit.Path))
            continue;
        seen.insert(hit.Path);
        list << hit;
    }
    // Newest first. The stable sort keeps own entries ahead of desktop ones with the same time,
    // and the cut comes afterwards so that it takes off the oldest.
    std::stable_sort(list.begin(), list.end(),
                     [](const TDocHit& a, const TDocHit& b) { return a.Modified > b.Modified; });
    if (list.size() > kMaxRecent)
        list.resize(kMaxRecent);
    return list;
}

bool StartsWithHttp(const QString& path)
{
    return path.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
}

// ---- checking shown hits --------------------------------------------------------------------

int ShownCheckDelay(quint32 now, quint32 lastKey)
{
    // 0 stands for no key pressed yet, so there is nothing to wait for.
    if (lastKey == 0)
        return 0;
    // Unsigned subtraction stays right when the tick counter wraps: lastKey 0xFFFFFF00 and now
    // 0x00000100 give 512, so the wait is 488.
    const quint32 since = now - lastKey;
    // The wait fills up one second: 300 after the key gives 700. From 980 on the rest is too short
    // to be worth a timer, so the result is 0.
    return since < 980 ? int(1000 - since) : 0;
}

bool CheckChangesHits(const QList<TDocHit>& hits, const QHash<QString, double>& checked)
{
    // Two seconds as a part of a day. Smaller differences don't count as a change, so the list is
    // not filled again for mere rounding of file times.
    constexpr double kTwoSeconds = 2.0 / 86400.0;
    for (const TDocHit& hit : hits) {
        const auto it = checked.constFind(hit.Path);
        if (it == checked.constEnd())
            continue;
        // Either a file is gone or its time has really moved. A result of 0 is neither, so it
        // leaves the hit as it is.
        if (*it == -1 || (*it > 0 && std::abs(*it - hit.Modified) > kTwoSeconds))
            return true;
    }
    return false;
}

QList<TDocHit> DropGone(const QList<TDocHit>& hits, const QHash<QString, double>& checked, bool takeTimes)
{
    QList<TDocHit> kept;
    kept.reserve(hits.size());
    // Copied on purpose: the time may be changed below, and the caller's list must stay untouched.
    for (TDocHit hit : hits) {
        // A path that was never checked gives 0, so its hit is kept with the time it had.
        const double at = checked.value(hit.Path, 0);
        if (at == -1)
            continue;
        if (takeTimes && at > 0)
            hit.Modified = at;
        kept << hit;
    }
    return kept;
}

// ---- when the folders are read again ------------------------------------------------------------

bool PatrolAllValue(const QString& stored)
{
    return stored == QLatin1String("1");
}

bool PatrolDue(double lastAt, double now)
{
    // Due at once if there was no reading yet, otherwise after ten full minutes: 1440 turns days
    // into minutes, and 9 minutes 59 seconds floors to 9. The tiny addend lifts a product that
    // rounding left just short of a whole minute. A clock set back gives a negative number, which
    // is not due.
    return lastAt <= 0 || std::floor((now - lastAt) * 1440.0 + 1e-9) >= 10;
}

// ---- watched folders --------------------------------------------------------------------------

QStringList ParseWatchedFolders(const QByteArray& bytes)
{
    const QString text = DecodeFileText(bytes);
    QStringList lines;
    qsizetype at = 0;
    while (at < text.size() && text[at] == QChar(0xFEFF))  // marks written twice; no path begins so
        ++at;
    // Breaks at \r\n, \r or \n. Blank lines between others are kept as empty strings, but a break
    // at the very end adds no line. Reading stops at kMaxWatchedFolders.
    while (at < text.size() && lines.size() < kMaxWatchedFolders) {
        qsizetype end = at;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines << text.mid(at, end - at);
        // The pair \r\n counts as one break; without this step each such line would be followed by
        // an empty one.
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n')
            ++end;
        at = end + 1;
    }
    return lines;
}

QByteArray WatchedFoldersBytes(const QStringList& folders)
{
    // Starts with the UTF-8 byte order mark and ends each folder with a line break, the form that
    // ParseWatchedFolders reads back.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& folder : folders)
        bytes += folder.toUtf8() + "\r\n";
    return bytes;
}

QStringList LoadWatchedFolders(const QString& fileName)
{
    QFile file(fileName);
    // A file that is missing and one that can't be opened look the same to the caller: no folders.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseWatchedFolders(file.readAll());
}

bool SaveWatchedFolders(const QString& fileName, const QStringList& folders)
{
    // The settings folder may not exist at the first save, so it is made before the file is
    // written.
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    return SaveFileSafely(fileName, WatchedFoldersBytes(folders));
}

bool PutWatchedFirst(QStringList& folders, const QString& folder)
{
    // False tells the caller that the list is unchanged: the folder is empty or already first,
    // whatever its case.
    if (folder.isEmpty() || (!folders.isEmpty() && folders.first().compare(folder, Qt::CaseInsensitive) == 0))
        return false;
    // Goes backwards so that a removal does not shift the entries still to be looked at. With A,
    // B, C in the list, putting c first gives c, A, B.
    for (qsizetype i = folders.size() - 1; i >= 0; --i)
        if (folders[i].compare(folder, Qt::CaseInsensitive) == 0)
            folders.removeAt(i);
    folders.prepend(folder);
    while (folders.size() > kMaxWatchedFolders)
        folders.removeLast();
    return true;
}

QList<TWatchFolder> WatchFolderList(const TWatchInput& in)
{
    QStringList local;
    for (const TFoundRoot& root : in.Roots)
        if (!root.Path.isEmpty() && in.IsLocal(root.Path) && in.Exists(root.Path))
            local << NormalFolder(root.Path);
    QList<TWatchFolder> list;
    for (qsizetype i = 0; i < local.size(); ++i) {
        bool skip = false;
        // Leaves out a folder that lies under another, since the outer one covers it. Of equal
        // folders only later ones are skipped, or each would rule out the other: /Docs, /docs/sub
        // and /docs leave just /Docs.
        for (qsizetype k = 0; k < local.size() && !skip; ++k) {
            QString rel;
            if (k == i)
                continue;
            if (local[k].compare(local[i], Qt::CaseInsensitive) == 0)
                skip = k < i;  // the first of equal folders stays
            else
                skip = RelPathUnder(local[i].toLower(), local[k].toLower(), rel);
        }
        if (!skip)
            list << TWatchFolder{local[i], true};
    }
    // Folders that are not local can't be covered by a whole root above, so those the user watches
    // are added one by one, marked false, up to kMaxWatchedSingles.
    int singles = 0;
    for (const QString& line : in.Watched) {
        if (singles >= kMaxWatchedSingles)
            break;
        if (line.isEmpty() || in.IsLocal(line))
            continue;
        for (const TFoundRoot& root : in.Roots) {
            QString rel;
            // The line must lie in one of the places found. The break keeps it from being added
            // twice when places overlap.
            if (!root.Path.isEmpty() && RelPathUnder(NormalFolder(line), NormalFolder(root.Path), rel)) {
                list << TWatchFolder{line, false};
                ++singles;
                break;
            }
        }
    }
    return list;
}

namespace {

bool IsUnderMount(const QString& path, const QString& mount)
{
    QString rel;
    return !mount.isEmpty() && RelPathUnder(path, mount, rel);
}

}  // namespace

// Volumes and network mounts are read once, here. One object therefore answers for many paths from
// the same picture and does not notice a disk mounted later.
TLocalDrives::TLocalDrives() : FVolumes(VolumeProvider()->Volumes()), FNetwork(CurrentMountPoints().Network) {}

bool TLocalDrives::IsLocal(const QString& path) const
{
    // Only absolute paths can be local; two leading slashes are refused as well.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")))
        return false;
    for (const QString& mount : FNetwork)
        if (IsUnderMount(path, mount))
            return false;
    // Mounts can lie inside each other, so the longest matching root decides: /media/disk/a
    // belongs to /media/disk and not to /. A path that no volume holds counts as local.
    const TVolumeEntry* holder = nullptr;
    for (const TVolumeEntry& volume : FVolumes)
        if (IsUnderMount(path, volume.Root) && (!holder || volume.Root.size() > holder->Root.size()))
            holder = &volume;
    return !holder || (holder->Type != TDriveType::Network && holder->Type != TDriveType::Optical);
}

bool IsLocalDrivePath(const QString& path)
{
    // Reads the volumes and mounts anew at each call; for many paths it is cheaper to keep one
    // TLocalDrives.
    return TLocalDrives().IsLocal(path);
}

// ---- changes ------------------------------------------------------------------------------------

QString DirKey(const QString& folder)
{
    QString key = folder;
    // Takes off every trailing slash but leaves a lone one, so "/docs//" becomes "/docs" and "/"
    // stays "/".
    while (key.size() > 1 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

QSet<QString> DirKeySet(const TDocSnapshot& snapshot)
{
    QSet<QString> keys;
    keys.reserve(snapshot.DirCount);
    for (const QString& dir : snapshot.DirList())
        keys.insert(DirKey(dir));
    return keys;
}

void JoinChange(QHash<QString, TChangedFolder>& dirty, const TChangedFolder& change)
{
    const QString key = DirKey(change.Path);
    const auto it = dirty.find(key);
    if (it != dirty.end()) {
        // Two changes of one folder become one: deep if either was deep, gone only if both say so.
        // A folder deleted and then made again is therefore read again as present.
        it->Deep = it->Deep || change.Deep;
        // The limit below holds for new folders only; those already noted keep taking in changes
        // when the table is full.
        it->Gone = it->Gone && change.Gone;
    } else if (dirty.size() < kMaxDirtyFolders) {
        dirty.insert(key, change);
    }
}

QList<TRefreshFolder> RefreshFromChanges(const QHash<QString, TChangedFolder>& dirty,
                                         const std::function<bool(const QString&)>& isIndexedDir, bool& gentle)
{
    QList<TRefreshFolder> folders;
    gentle = false;
    for (const TChangedFolder& change : dirty) {
        // A folder that is gone and was never in the list has nothing to be taken out, so it needs
        // no refresh.
        if (change.Gone && !isIndexedDir(change.Path))
            continue;
        folders << TRefreshFolder{change.Path, change.Deep};
        // One deep change of a folder that still exists makes the whole refresh gentle; a deep
        // change of a gone folder does not.
        if (change.Deep && !change.Gone)
            gentle = true;
    }
    // QHash has no fixed order, so sorting gives the same changes the same list each time, with a
    // parent ahead of its subfolders.
    std::sort(folders.begin(), folders.end(),
              [](const TRefreshFolder& a, const TRefreshFolder& b) { return a.Path < b.Path; });
    return folders;
}

// ---- offline folders ------------------------------------------------------------------------------

QString OfflineRootTextFor(const TDocRoot* root)
{
    // A null root is one the profile no longer has; it gets the same general text as a place that
    // is not a removable disk.
    if (!root || root->Kind != rkRemovable)
        return QStringLiteral("(not reachable: saved list)");
    if (root->Optical)
        return QStringLiteral("(put in disc ") + DiskRootText(*root) + QLatin1Char(')');
    return QStringLiteral("(plug in disk ") + DiskRootText(*root) + QLatin1Char(')');
}

QString CatalogTextAt(double at)
{
    // 0 or less stands for no time recorded and must not be turned into a date.
    if (at <= 0)
        return QStringLiteral("not cataloged yet");
    return QStringLiteral("cataloged ") + QLocale().toString(DateTimeFromDays(at), QStringLiteral("d MMM yyyy, hh:mm"));
}

bool SamePlaces(const QList<TFoundRoot>& a, const QList<TFoundRoot>& b)
{
    // Places must match in order as well as in number: with both ends given, std::equal returns
    // false for lists of different length. File and folder counts are not compared, so a reading
    // that changed only those still gives the same places.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TFoundRoot& x, const TFoundRoot& y) {
        return x.Id == y.Id && x.Name == y.Name && x.Path == y.Path && x.Offline == y.Offline;
    });
}

}  // namespace pelidor
