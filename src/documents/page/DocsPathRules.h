#pragma once
// The Documents page's rules for paths, folder listings and search results, without
// widgets: whether a typed text names a path (a folder, a quoted folder with words, a
// file:/// address or a place line), the place line of a row, splitting a path by the
// document folder that holds it, listing one folder from the disk, joining and sorting
// hit lists, the titles of listings and searches, and the four sort buttons.
//
// A path here is split by the longest document folder that lies above it: a folder is
// never tied to itself, so a document folder typed as a path stays a plain path.
//
// Folder listings read the disk through one reader that tests may replace, so that a
// folder of 150,000 files costs a test nothing.

#include "documents/index/IndexSearch.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace pelidor {

class TDocSnapshot;

// ---- paths --------------------------------------------------------------------------------

// Blanks at the end cut, then a trailing "/"; "/" stays itself.
QString NormalFolderPath(const QString& path);
// The path a search text names, or empty when it names none: "/..." (also in double
// quotes, or a quoted folder followed by words, given back as the folder, a blank and the
// words), a file:/// address (URL-decoded), or a place line "Folder » sub » sub" of a
// document folder that the snapshot found here (snapshot may be null).
QString TypedPathOf(const QString& text, const TDocSnapshot* snapshot);

// A folder a path may lie below: a document folder or a linked folder.
struct TPathBase {
    QString Id;
    QString Path;
};
// The base with the longest path that holds the path (below it, not equal to it): its id
// and the part below it. False, with an empty id and the whole path, when none does.
bool SplitByBases(const QString& path, const QList<TPathBase>& bases, QString& id, QString& rel);

// The place line of a web address: up to its last "/", URL-decoded, without the scheme,
// each "/" shown as " » ".
QString WebLocationText(const QString& url);
// The place line of a file in a document folder: the folder's name, then each folder of
// the relative path after " » ".
QString RootLocationText(const QString& rootName, const QString& relPath);

// ---- hit lists ----------------------------------------------------------------------------

// The hits of first and then of second, each path once (the first kept).
QList<TDocHit> JoinHitLists(const QList<TDocHit>& first, const QList<TDocHit>& second);

// Early hits (descriptions and Recent) and the index's hits as one result: every early
// hit first, each path once, an early hit taking the index's time and size when the index
// found its file and the file has not been checked (checked: paths known from a check of
// the disk); then the index's hits while fewer than max are listed. split: the number of
// early hits.
QList<TDocHit> MergeEarlyHits(const QList<TDocHit>& early, const QList<TDocHit>& found,
                              const std::function<bool(const QString& path)>& checked, qint32 max, qint32& split);

// ---- sorting --------------------------------------------------------------------------------

struct TSortKey {
    QString Key;
    QString Caption;
    QString Hint;
    bool FirstDesc = false;  // the direction the first click chooses
};
// The four sort buttons, left to right: "best", "name", "date", "size".
const QList<TSortKey>& SortKeys();
// The index of the sort key (ASCII case ignored), -1 for none of the four.
int SortKeyIndex(const QString& sortBy);
// A copy sorted by the order; "best" and unknown keys keep the given order.
QList<TDocHit> SortHitList(const QList<TDocHit>& hits, const QString& sortBy, bool desc);
// The button's caption ("Date ↓") and whether it shows pressed.
QString SortButtonCaption(int index, const QString& sortBy, bool desc);
bool SortButtonPressed(int index, const QString& sortBy);
// A click on the button: the new order. False (nothing changed) for an index outside 0..3.
bool SortButtonClick(int index, QString& sortBy, bool& desc);

// ---- titles -----------------------------------------------------------------------------------

// " (first 200 of 5,000)" when fewer are shown than found, else "".
QString FirstOfNote(qint32 shown, qint64 found);
// The title of a search: the given one, else by the query, the root's name and the shown
// collection's name (empty when none).
QString SearchTitle(const QString& given, const QString& query, const QString& rootName, const QString& collName);
// "Files in /x with "w" (first 200 of 100,000)" and its likes.
QString FolderListTitle(const QString& folder, const QString& words, qint32 shown, qint64 found);

// ---- listing a typed path ---------------------------------------------------------------------

struct TScoredHit {
    TDocHit Hit;
    int Score = 1;
};

struct TFolderEntry {
    QString Name;
    bool Folder = false;
    double Modified = 0;  // local day count; 0 when not read
    qint64 Size = -1;     // -1 when not read
};
// Reads a folder's entries in the file system's order, "." and ".." left out, until take
// answers false.
using TFolderReader = std::function<void(const QString& folder, const std::function<bool(const TFolderEntry&)>& take)>;

enum class TListingKind { Nothing, File, Folder };

struct TFolderListing {
    TListingKind Kind = TListingKind::Nothing;
    QString Path;        // the normalised path; the folder when words were split off
    QString Words;       // search words after the folder, trimmed
    QString Parent;      // the folder above; empty for "/"
    QList<TDocHit> Files;  // best score first, then by name
    QStringList Folders;   // full paths, by name
};

constexpr qint32 kListFilesMost = 100000;
constexpr qint32 kListFoldersMost = 2000;

// A typed path listed from the disk: a file alone, a folder (or a folder followed by
// search words) with its files of shown types and its sub-folders, or nothing.
TFolderListing ListTypedPath(const QString& path, const std::vector<bool>& hidden);

namespace testing {
// Replaces how folders are read (nullptr: the disk).
void SetFolderReader(TFolderReader reader);
}

}  // namespace pelidor
