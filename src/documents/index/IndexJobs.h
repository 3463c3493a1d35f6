#pragma once
// The background jobs that make snapshots of the document index: loading the saved
// index at start, reading the places into a new snapshot, and reading changed folders
// again and merging them into the current snapshot.
//
// Every job returns at once and works on a thread of its own. It takes copies of what
// it is given and holds the base snapshot until it ends. At its end it queues one call
// to the UI thread; that call runs the done callback only while the caller's token
// lives and the program is not shutting down, otherwise the result is dropped. A then
// call, when given, is queued right after it from the same thread, so it runs after the
// done callback in a turn of its own; it runs whatever the token says (the result may have
// been taken before the token was killed) and checks for itself what it needs. Errors
// are logged and become an empty result; none reaches the UI thread.

#include "core/Async.h"
#include "core/Profile.h"
#include "documents/index/DocIndex.h"
#include "documents/index/IndexBuilder.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

using TIndexDone = std::function<void(IDocSnapshot snapshot)>;
using TRefreshDone = std::function<void(IDocSnapshot snapshot, qint32 changes)>;
using TThenCall = std::function<void()>;

struct TRefreshFolder {
    QString Path;
    bool Deep = false;  // the folder with everything below it; else its own files only
    bool operator==(const TRefreshFolder&) const = default;
};


void StartLoadIndexCache(IAlivePtr token, const QList<TDocRoot>& roots, const QStringList& exts, TIndexDone done);
// force: ids of optical places to read again; only: when not empty, the places to read
// (the others keep their saved files).
void StartIndex(IAlivePtr token, const QList<TDocRoot>& roots, const QStringList& exts, TIndexProgress progress,
                TIndexDone done, bool gentle, IDocSnapshot base, const QStringList& force, const QStringList& only,
                TThenCall then = {});
// Delivers in every case: the merged snapshot (none when nothing changed) and the
// number of changes.
void StartRefreshFolders(IAlivePtr token, IDocSnapshot base, const QList<TRefreshFolder>& folders,
                         const QList<TDocRoot>& roots, const QStringList& exts, TRefreshDone done, bool gentle,
                         TThenCall then = {});

// ---- the rules of the jobs --------------------------------------------------

// The place keeps its saved entries instead of being read.
bool KeepSavedRoot(const TDocRoot& place, const QString& folder, const TDocSnapshot* base, const QStringList& force,
                   const QStringList& only);
// Places of the new snapshot without a folder take the base's folder and go offline;
// the folders and entries the base knew of offline places are carried over. baseRoots
// are the base's places (a private copy with their folders worked out).
void KeepOfflineRoots(TDocSnapshot& fresh, const TDocSnapshot& base, const QList<TFoundRoot>& baseRoots);

// Trailing "/" removed, empty paths dropped, folders inside a deep one dropped, equal
// ones merged (deep when either is).
QList<TRefreshFolder> CleanRefreshList(const QList<TRefreshFolder>& folders);
bool InRefreshSet(const QString& folder, const QList<TRefreshFolder>& done);
// Changed, new and gone files of the refreshed folders.
qint32 CountChanges(const TDocSnapshot& base, const TDocSnapshot& fresh, const QList<TRefreshFolder>& done);
// The base without the refreshed folders, then everything of the fresh reading.
std::unique_ptr<TDocSnapshot> MergeRefresh(const TDocSnapshot& base, const TDocSnapshot& fresh,
                                           const QList<TRefreshFolder>& done);

}  // namespace pelidor
