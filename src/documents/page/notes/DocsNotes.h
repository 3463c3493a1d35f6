#pragma once
// The descriptions of documents on the Documents page: the part owns the lookup table of
// the profile's descriptions (made again when the page's profile changes them), whether a
// check of the described files runs, and the Settings box that writes descriptions into
// the files' comments. The profile itself, the lists and the ask bar stay the page's.
//
// Everything here runs on the UI thread but for the two background jobs: writing the
// texts into the files and checking the described files. Each answers on the UI thread
// only while the page lives (the page's liveness token); the part lives as long as the
// page. The description line under a row is laid out in content units: it follows the
// zoom with the row it belongs to.

#include "documents/index/IndexSearch.h"
#include "documents/page/DocsPageRules.h"
#include "documents/page/notes/DocsNoteRules.h"

#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QListView;
class QWidget;

namespace pelidor {

class TDocsPage;
class TRefPaths;

// The documents whose descriptions match the search text, as hits (their folders' paths
// from paths; a document whose folder is not here is left out). Runs on any thread.
QList<TDocHit> NoteSearchHits(const TNoteIndex& index, const QString& text, bool matchFolders, const TRefPaths& paths);

class TDocsNotes {
public:
    explicit TDocsNotes(TDocsPage& page) : FPage(page) {}
    TDocsNotes(const TDocsNotes&) = delete;
    TDocsNotes& operator=(const TDocsNotes&) = delete;

    // The documents whose descriptions match a search text.
    QList<TDocHit> SearchNotes(const QString& text) const;
    // The document's description: whether the technician wrote one, its text (own first,
    // else a colleague's), and the ask bar that edits it.
    bool HasOwnNote(const QString& path) const;
    QString NoteText(const QString& path) const;
    void EditNote(const QString& path);
    // The key of a path's description (folder id and relative path; an empty id for a file
    // described by its whole path).
    void NoteKeyOf(const QString& path, QString& rootId, QString& relPath) const;
    // The description line under a row of the path (nothing while there are no descriptions).
    void AddNoteLineFor(TDocRow& row, const QString& path) const;
    // The description line under a row of a document known by its folder id and path.
    void NoteLine(TDocRow& row, const QString& rootId, const QString& relPath) const;
    // Writes the new texts over the old ones into the files' comments, in the background.
    void WriteNotesToFiles(const QStringList& paths, const QStringList& texts, const QStringList& oldTexts);
    // Checks the described files in the background and follows edited and renamed ones.
    void CheckNoteFiles();
    // The work of that check for a worker the caller runs (empty when no check is due); the
    // check counts as running from now until its answer comes back.
    std::function<void()> TakeNoteCheck();
    bool NoteCheckRunning() const { return FNoteCheck; }
    // The Settings box "Also write my document descriptions into the files themselves":
    // built into the section's right column, filled with it, and its change.
    void BuildNotesBox(QWidget* parent);
    void FillNotesBox();
    void NotesInFilesChanged();
    QCheckBox* SettingsNotesBox() const;
    // The hover text of a row's description line at a point of the list's viewport.
    QString NoteHintAt(QListView* list, qint32 row, const QPoint& at) const;
    // The hover text of a row's description line.
    QString NoteHintOf(const TDocRow& row) const;
    // The lookup table of the descriptions, made again after the page changed them.
    const TNoteIndex& NoteIndex() const;
    void ForgetNoteIndex() { FNoteIndex.reset(); }

private:
    void FollowRenamedNotes(const TNoteCheckResult& result);
    void SaveNote(const QString& rootId, const QString& relPath, const QString& path, const QString& text,
                  const QString& oldText, bool cut);

    TDocsPage& FPage;
    struct TNoteIndexCache {
        TNoteIndex Index;
        const void* Profile = nullptr;
        const void* Own = nullptr;
        const void* Foreign = nullptr;
        qsizetype OwnCount = 0;
        qsizetype ForeignCount = 0;
    };
    mutable std::shared_ptr<TNoteIndexCache> FNoteIndex;
    bool FNoteCheck = false;
    QPointer<QCheckBox> FSetNotesInFiles;
};

}  // namespace pelidor
