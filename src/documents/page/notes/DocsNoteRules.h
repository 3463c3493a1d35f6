#pragma once
// Descriptions of documents as plain data: the lookup table the lists and the search use,
// the line and hint shown under a described row, the ask bar's prompts and the page's
// sentences, and the background check that notices edited and renamed described files.
//
// A description's key is the document's folder id (A to Z folded) and its exact relative
// path. The page keeps one TNoteIndex over the profile's descriptions so that a list of
// many rows looks each row up in a hash instead of walking every description, and so that
// a keystroke's search matches texts folded once.

#include "core/Profile.h"
#include "documents/index/DocIndex.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace pelidor {

inline constexpr int kNoteMaxChars = 500;

// The descriptions of a profile, looked up by key and folded for the search.
struct TNoteIndex {
    QHash<QString, qint32> Own;      // key -> index in TDocProfile::Notes (the first one)
    QHash<QString, qint32> Foreign;  // key -> index in TDocProfile::ForeignNotes (the first one)
    struct TEntry {
        TDocRef Ref;
        QString Name;    // folded: the text, a blank and the file name
        QString Folder;  // folded: the folder part of the relative path
        double At = 0;
    };
    QList<TEntry> Search;            // AllNotes order
    bool Empty() const { return Own.isEmpty() && Foreign.isEmpty(); }
};
TNoteIndex BuildNoteIndex(const TDocProfile& profile);
// The own description under the key, else (with a folder id) a colleague's; the same
// answer as TDocProfile::NoteInfo through the index.
const TDocNote* FindNote(const TDocProfile& profile, const TNoteIndex& index, const QString& rootId,
                         const QString& relPath);
// True when a description (own or a colleague's) lies under the key.
bool HasNoteUnder(const TNoteIndex& index, const QString& rootId, const QString& relPath);
// The key of a path split into folder id and relative path: a split with a folder id under
// which no description lies gives way to (empty id, whole path) when one lies there.
void NoteKeyRule(const TNoteIndex& index, const QString& path, QString& rootId, QString& relPath);

// The search's matching descriptions, each with its reference (in AllNotes order).
QList<TNoteIndex::TEntry> MatchingNotes(const TNoteIndex& index, const QString& text, bool matchFolders);
// The same as indexes into index.Search, without copies of the entries.
std::vector<qint32> MatchingNoteEntries(const TNoteIndex& index, const QString& text, bool matchFolders);

// ---- the line under a row ---------------------------------------------------------------------

// The description on one line: line breaks (CR LF, then LF) become two blanks.
QString NoteLineText(const QString& text);
// The hover text of the line: the text; "Edited <time>" and " by <name>"; for a colleague's
// description where it comes from and who may change it.
QString NoteHintText(const TDocNote& note, bool everybodyEdits);

// ---- editing ---------------------------------------------------------------------------------

// The ask bar's question for a file: own (or none), a colleague's in a collection everybody
// may change, or a colleague's that only he may change.
QString NotePrompt(const QString& fileName, const QString& owner, bool colleagueOnly, bool everybodyEdits);
// The answer cut to kNoteMaxChars; cut tells whether it was longer.
QString CutNote(const QString& answer, bool& cut);
// "Saved the description of ...", "... (cut to 500 characters).", "Took the description off ...".
QString NoteSavedText(const QString& fileName, bool cut, bool removed);

// ---- writing into files ------------------------------------------------------------------------

struct TNoteWriteResult {
    qint32 Written = 0;     // written, taken out or already there
    qint32 LeftAlone = 0;
    QString LastMessage;    // the last path's fragment, with its detail in brackets
    QStringList Logged;     // the log lines of other failures
};
// Writes each path's new text over its old one (WriteFileComment); the lists are parallel.
TNoteWriteResult WriteNotes(const QStringList& paths, const QStringList& texts, const QStringList& oldTexts);
// The status after writing: counts for several paths, the one file's message for one.
QString NoteWriteStatus(const QStringList& paths, const TNoteWriteResult& result);

// ---- checking the described files --------------------------------------------------------------

struct TNoteCheckItem {
    QString RootId;
    QString RelPath;
    QString Path;
    qint64 Size = -1;
    double FileTime = 0;  // day count; 0 not known
};
struct TNoteCheckResult {
    struct TChanged {
        QString RootId;
        QString RelPath;
        qint64 Size = -1;
        double FileTime = 0;
    };
    struct TRenamed {
        QString RootId;
        QString RelPath;
        QString NewName;
    };
    QList<TChanged> Changed;
    QList<TRenamed> Renamed;
};
// In the background: an existing file whose size or time (beyond 2 seconds) differs is
// changed; a vanished file with a known stamp whose folder still holds exactly one file of
// the same size and time (not itself described) is renamed to it.
TNoteCheckResult CheckNoteItems(const QList<TNoteCheckItem>& items, const QSet<QString>& described);
// The new relative path of a renamed file: the old one's folder part and the new name.
QString RenamedRelPath(const QString& relPath, const QString& newName);
// True when the reference names the same document (folder id A to Z folded, exact path)
// and is a document (no checklist, shortcut or web link, no folder).
bool IsSameDocRef(const TDocRef& ref, const QString& rootId, const QString& relPath);

}  // namespace pelidor
