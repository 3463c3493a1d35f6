#pragma once
// The rules of reading and watching the document folders, without widgets: the texts of
// a reading's progress and of the info line, the Recent list made of the profile's and
// the desktop's recent files, when the check of shown hits runs and whether its answer
// changes the list, the list of watched folders kept in "watched-folders.txt", which
// folders the watcher follows, and how reported changes become one refresh.
//
// The watched folders are a file of at most 100 lines, most recent first: UTF-8 with a
// byte-order mark, each line ended by CR LF. It is written only when its order changes.
//
// Paths are keys exactly as they are (two files that differ only in case are two files
// here); only the watched folders' lines are matched without regard to case, as the
// list a person keeps.

#include "core/DocPlaces.h"
#include "core/Profile.h"
#include "documents/index/DocIndex.h"
#include "documents/index/DocWatcher.h"
#include "documents/index/IndexJobs.h"
#include "documents/index/IndexSearch.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

// ---- progress ---------------------------------------------------------------------------

// "#,##0" in the user's format.
QString CountText(qint64 n);
// "1 file", "1,204 files"; "1 folder", "3 folders".
QString FilesText(qint64 n);
QString FoldersText(qint64 n);
// The fraction the window's scan box shows: folders / expected when a count is expected,
// else done / toDo when toDo is above 0, else 0; never above 0.99.
double ScanFraction(qint64 folders, qint64 expected, qint64 done, qint64 toDo);
// "Checking the document folders again quietly: " or "Reading the file names in your
// document folders: ", then the folders and files so far.
QString ScanProgressText(bool quiet, qint64 folders, qint64 expected, qint64 files);
// The Settings reading row's bar: folders * 100 / expected (at most 99) with a count,
// else the last value moved on by 7, modulo 100.
int ReadBarValue(int last, qint64 folders, qint64 expected);
// The Settings reading row's label, "&" doubled.
QString ReadRowText(bool quiet, bool only, qint64 files, qint64 folders, const QString& folder);

// ---- the info line and the summary --------------------------------------------------------

struct TIndexState {
    bool ProfileLoaded = false;
    bool HasFolders = false;      // the profile has document folders
    bool Reading = false;
    bool Quiet = false;
    qint64 Files = 0;             // so far in the running reading
    qint64 Folders = 0;
    const TDocSnapshot* Snapshot = nullptr;
    bool operator==(const TIndexState&) const = default;
};
// The status when the reading of a place just added has ended: how many of its files
// were read, or that it was not found (found is its entry in the new list, or null).
QString ReadingEndedText(const QString& name, const TFoundRoot* found);

// The info line under the search box (the first of six cases that applies).
QString IndexInfoText(const TIndexState& state);
// One line on the reading for the window's status row.
QString IndexSummaryText(const TIndexState& state);
// The hint of a document folder: its count and, after a complete reading, what the
// reading saw (lines joined by CR LF).
QString RootCountText(const TFoundRoot& root);

// ---- Recent -----------------------------------------------------------------------------

constexpr qint32 kMaxRecent = 300;
// The Recent list: the profile's entries (already as paths; each hit's Modified is when
// it was opened), then the desktop's that are not there yet; each path once, gone ones
// and the profile's of unwanted types left out; newest first, at most kMaxRecent. The
// profile's time wins over the desktop's for the same file.
QList<TDocHit> MergeRecentLists(const QList<TDocHit>& own, const QList<TDocHit>& desktop, const QSet<QString>& gone,
                                const QStringList& exts);
// The text begins with the letters "http" in any case: a web address, never checked.
bool StartsWithHttp(const QString& path);
// The places of two lists are found alike (the same ones in the same order, with the same
// names, folders and offline marks): the paths of references, the favourites and Recent
// come out the same from either.
bool SamePlaces(const QList<TFoundRoot>& a, const QList<TFoundRoot>& b);

// ---- checking shown hits --------------------------------------------------------------------

// Milliseconds to wait before checking the shown hits: 0 when no key was typed or the
// last one is 980 ms old or more, else the rest of one second since it. Ticks are
// milliseconds counted modulo 2^32.
int ShownCheckDelay(quint32 now, quint32 lastKey);
// An answered check: any file gone, or a time more than 2 seconds off the hit's.
bool CheckChangesHits(const QList<TDocHit>& hits, const QHash<QString, double>& checked);
// The hits without the gone ones; with takeTimes a hit takes its checked time.
QList<TDocHit> DropGone(const QList<TDocHit>& hits, const QHash<QString, double>& checked, bool takeTimes);

// ---- when the folders are read again ------------------------------------------------------------

// "PatrolAll": "1" is on, anything else off.
bool PatrolAllValue(const QString& stored);
// Showing the page reads the folders quietly unless the last list (a day count, 0 for
// none) is less than 10 whole minutes old.
bool PatrolDue(double lastAt, double now);

// ---- watched folders --------------------------------------------------------------------------

constexpr int kMaxWatchedFolders = 100;
constexpr int kMaxWatchedSingles = 30;
// The file's lines (CR LF, LF or CR), a byte-order mark honoured; at most 100 taken.
QStringList ParseWatchedFolders(const QByteArray& bytes);
QByteArray WatchedFoldersBytes(const QStringList& folders);
// Reads the file; a missing or unreadable one gives no folders.
QStringList LoadWatchedFolders(const QString& fileName);
// Writes the file whole under a temporary name (its folder made first); false on failure.
bool SaveWatchedFolders(const QString& fileName, const QStringList& folders);
// Puts the folder first (already first without regard to case: false, nothing changes),
// removing it where it was and keeping at most 100.
bool PutWatchedFirst(QStringList& folders, const QString& folder);

// What the watcher follows: the snapshot's found folders that are on a local drive and
// exist, with their subtree, unless inside another such folder (or the same as an earlier
// one); then, without subtree, the watched lines that are not on a local drive and lie in
// a found folder, at most 30.
struct TWatchInput {
    QList<TFoundRoot> Roots;
    QStringList Watched;
    std::function<bool(const QString&)> IsLocal;
    std::function<bool(const QString&)> Exists;
};
QList<TWatchFolder> WatchFolderList(const TWatchInput& in);

// The path is on a fixed or removable volume of this computer, not on a network mount.
bool IsLocalDrivePath(const QString& path);
// The same for many paths from one look at the volumes and mounts.
class TLocalDrives {
public:
    TLocalDrives();
    bool IsLocal(const QString& path) const;

private:
    QList<TVolumeEntry> FVolumes;
    QStringList FNetwork;
};

// ---- changes ------------------------------------------------------------------------------------

constexpr int kMaxDirtyFolders = 5000;
// Takes a change into the waiting ones: an entry for the same folder is joined (Deep
// when either is, Gone only when both are); a new folder is added while fewer than 5000
// wait.
void JoinChange(QHash<QString, TChangedFolder>& dirty, const TChangedFolder& change);
// The waiting changes as folders to read again: a gone entry that is no folder of the
// snapshot is left out; gentle when any taken entry is deep and not gone.
QList<TRefreshFolder> RefreshFromChanges(const QHash<QString, TChangedFolder>& dirty,
                                         const std::function<bool(const QString&)>& isIndexedDir, bool& gentle);
// The key of a folder in the set of the snapshot's folders: a trailing "/" removed, "/"
// itself kept.
QString DirKey(const QString& folder);
// Every folder of the list by its DirKey.
QSet<QString> DirKeySet(const TDocSnapshot& snapshot);

// ---- offline folders ------------------------------------------------------------------------------

// root null: no folder of the profile has the id.
QString OfflineRootTextFor(const TDocRoot* root);
// "cataloged 14 Mar 2026, 09:26" or "not cataloged yet" (at: a day count, 0 for none).
QString CatalogTextAt(double at);

}  // namespace pelidor
