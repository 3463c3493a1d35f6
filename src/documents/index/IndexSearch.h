#pragma once
// Searching a snapshot and checking files, off the UI thread.
//
// A search reads only the snapshot: it matches the folded names as UTF-8 bytes (the
// fold keeps UTF-8 self-synchronising, so a byte match is a text match), looks for all
// words of a query in one pass over the pool of folded names, looks at a folder's path
// only when words may match it and then once per folder, and keeps only an index, a level
// and a time per match; hits are built for the returned ones alone. A long list is read
// by as many threads as the process may use (at most four), each taking the next run of
// entries until none is left; each starts on another core than the thread that starts it. A word found in the pool goes to its entry through the
// snapshot's column of where each name starts, without reading the entries between. A
// thread that already holds its best matches counts the matches whose block of entries
// has no time that can beat them (a whole block where nearly every entry matches) without
// reading their entries.
// Matches rank by level (2: all words of a group in the name; 1: through the folder or
// path), then newest first.
//
// The file checks answer per path and ask each drive once per job (DriveCheck.h), so a
// list of paths on a missing drive does not wait once per path.
//
// Each job returns at once, runs on a thread of its own and delivers one result to the
// UI thread while the caller's token lives and the program is not shutting down. The
// search's thread starts on another core than the caller's, so that it does not wait for
// what the caller does meanwhile.

#include "core/Async.h"
#include "documents/index/DocIndex.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace pelidor {

struct TDocHit {
    QString Path;   // the full path (or a web address)
    QString Name;
    double Modified = 0;
    qint64 Size = -1;  // -1 when not read
    bool operator==(const TDocHit&) const = default;
};

using TSearchDone = std::function<void(const QList<TDocHit>& hits, qint32 total)>;
// Per path: the last write time (local day count); -1 gone (its drive answers); 0 not
// known (the drive does not answer, or the check failed).
using TFilesChecked = std::function<void(const std::vector<double>& times)>;
using TSizesDone = std::function<void(const std::vector<qint64>& sizes)>;
using TStatsDone = std::function<void(const std::vector<double>& times, const std::vector<qint64>& sizes)>;

// The search itself, on the calling thread: the best hits up to max and the number of
// all matches. root: the index of one place (places nested in it included), or
// negative for all; hidden: type families to leave out (may be empty); folders: words
// may also match folder paths (a word with a path mark always may). Raises EAbort when
// stopped (token dead or program shutting down), checked before entry 0 and every
// 16,384 entries.
QList<TDocHit> SearchSnapshot(const TDocSnapshot& snap, const QString& query, qint32 root, qint32 max,
                              const std::vector<bool>& hidden, bool folders, const IAlivePtr& token, qint32& total);

void StartSearch(IAlivePtr token, IDocSnapshot snap, const QString& query, qint32 root, qint32 max, TSearchDone done,
                 const std::vector<bool>& hidden, bool folders);
void StartCheckFiles(IAlivePtr token, const QStringList& paths, TFilesChecked done);
void StartFileSizes(IAlivePtr token, const QStringList& paths, TSizesDone done);
void StartFileStats(IAlivePtr token, const QStringList& paths, TStatsDone done);

namespace testing {
// Called with the query at the start of every search (nullptr: none); an exception it
// raises fails the search. Only tests set it.
void SetSearchProbe(std::function<void(const QString& query)> probe);
// Called on the search's thread when a search's answer is ready to go to the UI thread
// (nullptr: none); a bench times the answer's way back with it.
void SetSearchEndProbe(std::function<void()> probe);
// Off: names are looked at one by one, the way processors without AVX2 do it; on by default.
void SetWideScan(bool on);
}

}  // namespace pelidor
