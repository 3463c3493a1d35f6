// Descriptions of documents on the Documents page: the line under a described row, the
// search over the descriptions, the ask bar that edits one, writing them into the files'
// comments, and following described files that were edited or renamed.

#include "checklists/server/ChecklistRuns.h"
#include "core/Basics.h"
#include "documents/index/IndexJobs.h"
#include "documents/page/opening/DocsOpenRules.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/notes/DocsNotes.h"
#include "look/SettingsColumns.h"
#include "look/Zoom.h"
#include "platform/Text.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/sharing/DocsSharing.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QListView>

namespace pelidor {

namespace {

// New storage for the lists of descriptions after a change in place, so that every page
// sharing the profile sees that its lookup table is out of date.
void RenewNotes(TDocProfile& profile)
{
    // Copying through iterators allocates a fresh buffer while the old one is still held, so a
    // list that isn't empty must end up at another address. A plain assignment of the QList to
    // itself or from a copy would share the buffer, and NoteIndex(), which compares addresses and
    // counts, would go on using the old table.
    profile.Notes = QList<TDocNote>(profile.Notes.cbegin(), profile.Notes.cend());
}

}  // namespace

// ---- lookups ------------------------------------------------------------------------------------

const TNoteIndex& TDocsNotes::NoteIndex() const
{
    // The table is rebuilt on demand, and the test costs five comparisons however long the lists
    // are. It looks at where the lists are stored and how long they are, not at their texts: a
    // text changed in place passes as unchanged unless RenewNotes or ForgetNoteIndex follows.
    const TDocProfile& p = FPage.Profile();
    const auto same = [&](const TNoteIndexCache& c) {
        return c.Profile == &p && c.Own == p.Notes.constData() && c.OwnCount == p.Notes.size() &&
               c.Foreign == p.ForeignNotes.constData() && c.ForeignCount == p.ForeignNotes.size();
    };
    if (!FNoteIndex || !same(*FNoteIndex)) {
        auto cache = std::make_shared<TNoteIndexCache>();
        cache->Index = BuildNoteIndex(p);
        // These are remembered after the build as the marks the next call compares. The pointers
        // are just compared, not read through, so they may outlive the buffers they came from.
        cache->Profile = &p;
        cache->Own = p.Notes.constData();
        cache->OwnCount = p.Notes.size();
        cache->Foreign = p.ForeignNotes.constData();
        cache->ForeignCount = p.ForeignNotes.size();
        FNoteIndex = std::move(cache);
    }
    // The reference points into the cached object. A later call that finds the lists changed, or
    // ForgetNoteIndex, drops that object, so callers use the table at once and do not keep it
    // across a change to the profile.
    return FNoteIndex->Index;
}

void TDocsNotes::NoteKeyOf(const QString& path, QString& rootId, QString& relPath) const
{
    // The key is made in two steps: the search part splits the path into a folder id and relative
    // path, then NoteKeyRule settles it with the table of descriptions at hand. Every lookup by
    // path in this class comes through here, so that reading, marking and editing agree on one key
    // for one document.
    FPage.Search().PathToRef(path, rootId, relPath, true);
    NoteKeyRule(NoteIndex(), path, rootId, relPath);
}

bool TDocsNotes::HasOwnNote(const QString& path) const
{
    // Leaving early saves both resolving the path and building the table. The answer covers just
    // the technician's own list; a document described by a colleague alone gives false, which the
    // Document menu relies on to tell the two apart.
    if (path.isEmpty() || FPage.Profile().Notes.isEmpty())
        return false;
    QString rootId, rel;
    NoteKeyOf(path, rootId, rel);
    return NoteIndex().Own.contains(docprofile::DocKey(rootId, rel));
}

QString TDocsNotes::NoteText(const QString& path) const
{
    // Either list can supply the text, so both must be empty before the lookup is skipped. An
    // empty result stands for no path as well as for no description.
    if (path.isEmpty() || (FPage.Profile().Notes.isEmpty() && FPage.Profile().ForeignNotes.isEmpty()))
        return {};
    QString rootId, rel;
    NoteKeyOf(path, rootId, rel);
    const TDocNote* note = FindNote(FPage.Profile(), NoteIndex(), rootId, rel);
    return note ? note->Text : QString();
}

// ---- the line under a row -----------------------------------------------------------------------

void TDocsNotes::NoteLine(TDocRow& row, const QString& rootId, const QString& relPath) const
{
    // A row without a description is left untouched. Its empty Note is then the sign that there is
    // no line, and NoteHintAt and NoteHintOf both stop on it.
    const TNoteIndex& index = NoteIndex();
    if (index.Empty())
        return;
    const TDocNote* note = FindNote(FPage.Profile(), index, rootId, relPath);
    if (!note)
        return;
    row.Note = NoteLineText(note->Text);
    row.NoteRootId = rootId;  // the hover text is made when it is shown
    row.NoteRelPath = relPath;
}

void TDocsNotes::AddNoteLineFor(TDocRow& row, const QString& path) const
{
    // Checked ahead of NoteKeyOf, although NoteLine has a test of its own, because resolving the
    // path for each row would be wasted work while nobody has described anything.
    if (path.isEmpty() || (FPage.Profile().Notes.isEmpty() && FPage.Profile().ForeignNotes.isEmpty()))
        return;
    QString rootId, rel;
    NoteKeyOf(path, rootId, rel);
    NoteLine(row, rootId, rel);
}

QString TDocsNotes::NoteHintAt(QListView* list, qint32 row, const QPoint& at) const
{
    // A list showing some other kind of model gives null here and simply has no hint. The row is
    // checked against the model's present count, since the caller's number may be -1 or out of
    // date.
    const auto* model = dynamic_cast<const TDocRowModel*>(list->model());
    if (!model || row < 0 || row >= model->Count())
        return {};
    const TDocRow shown = model->Row(row);
    if (shown.Note.isEmpty())
        return {};
    // The cell and the point are in viewport pixels, while the row is laid out in content units,
    // so both are divided by the zoom. At a zoom of 1.5 a cell of 600 by 60 is laid out as 400 by
    // 40, and a point 30 right and 45 down from its corner is tested at 20, 30. Leaving out either
    // division would shift the hover area away from the line drawn.
    const double zoom = ContentZoomScale();
    const QRect cell = list->visualRect(model->index(row));
    const TRowParts parts = RowLayout(shown, model->View(), QRectF(0, 0, cell.width() / zoom, cell.height() / zoom),
                                      model->Tile(), model->Scale());
    return parts.value(QStringLiteral("note")).contains(QPointF(at - cell.topLeft()) / zoom) ? NoteHintOf(shown)
                                                                                             : QString();
}

QString TDocsNotes::NoteHintOf(const TDocRow& row) const
{
    if (row.Note.isEmpty())
        return {};
    // The description is looked up again by the key NoteLine stored, so the hint shows the present
    // text, and nothing if the description has gone since the row was made. The share is only
    // asked about when the description has an owner, that is, when it is a colleague's.
    const TDocNote* note = FindNote(FPage.Profile(), NoteIndex(), row.NoteRootId, row.NoteRelPath);
    return note ? NoteHintText(
                      *note, !note->Owner.isEmpty() && FPage.Sharing().InEditableShare(row.NoteRootId, row.NoteRelPath))
                : QString();
}

// ---- searching ----------------------------------------------------------------------------------

QList<TDocHit> NoteSearchHits(const TNoteIndex& index, const QString& text, bool matchFolders, const TRefPaths& paths)
{
    // Everything needed comes in as arguments and no page or profile is read, which is what allows
    // a worker to call it with a table and paths of its own.
    QList<TDocHit> hits;
    for (const qint32 i : MatchingNoteEntries(index, text, matchFolders)) {
        const TNoteIndex::TEntry& entry = index.Search[i];
        const QString path = paths.Path(entry.Ref);
        if (path.isEmpty())
            continue;  // its folder is not known here
        TDocHit hit;
        hit.Path = path;
        hit.Name = FileNameOf(path);
        // The time is the one kept in the table entry, not one read from the file here. The size
        // gets -1, which no real file can have.
        hit.Modified = entry.At;
        hit.Size = -1;
        hits << hit;
    }
    return hits;
}

QList<TDocHit> TDocsNotes::SearchNotes(const QString& text) const
{
    // Without descriptions there is nothing to match, so neither the table nor the folder paths
    // are fetched.
    if (FPage.Profile().Notes.isEmpty() && FPage.Profile().ForeignNotes.isEmpty())
        return {};
    return NoteSearchHits(NoteIndex(), text, FPage.Profile().MatchFolders, FPage.Search().RefPathsNow());
}

// ---- editing ------------------------------------------------------------------------------------

void TDocsNotes::EditNote(const QString& path)
{
    if (!FPage.ProfileLoaded() || path.isEmpty())
        return;
    QString rootId, rel;
    NoteKeyOf(path, rootId, rel);
    // A negative index means the technician has not described this document. The old text is taken
    // from the own list alone: it later tells the file writer which text is being replaced, and a
    // colleague's wording must not be passed off as that.
    const qint32 own = FPage.Profile().NoteIndex(rootId, rel);
    const QString oldText = own >= 0 ? FPage.Profile().Notes[own].Text : QString();
    TDocNote shown;
    const bool described = FPage.Profile().NoteInfo(rootId, rel, shown);
    // A colleague's description counts only when there is no own one. Its text still fills the ask
    // bar, so it can serve as the starting point, but the answer is saved under the technician's
    // name.
    const bool colleague = own < 0 && described && !shown.Owner.isEmpty();
    const QString name = FileNameOf(path);
    const QString prompt =
        NotePrompt(name, shown.Owner, colleague, colleague && FPage.Sharing().InEditableShare(rootId, rel));
    FPage.AskBar().ShowAsk(
        prompt, described ? shown.Text : QString(),
        [this, path, rootId, rel, oldText](const QString& answer) {
            bool cut = false;
            const QString text = CutNote(answer, cut);
            // A file outside the document folders gets its folder linked first.
            if (rootId.isEmpty() && !TrimText(text).isEmpty() && oldText.isEmpty() && QFileInfo(path).isFile()) {
                // Reached just for a first, non-blank description of an existing file that has no
                // folder id. The reference may be answered after the page has closed, so the
                // liveness token is tested before anything of the page is touched. The old text is
                // passed as empty because this branch requires that there was none.
                const IAlivePtr alive = FPage.FAlive;
                FPage.CollAdd().MakeRef(
                    path, false,
                    [this, alive, path, text, cut](const TDocRef& ref) {
                        if (alive->IsAlive())
                            SaveNote(ref.RootId, ref.RelPath, path, text, {}, cut);
                    },
                    {});
                return;
            }
            SaveNote(rootId, rel, path, text, oldText, cut);
        },
        true);
}

void TDocsNotes::SaveNote(const QString& rootId, const QString& relPath, const QString& path, const QString& text,
                          const QString& oldText, bool cut)
{
    // Blank input counts as an empty text, and the trimmed form is used throughout: for the
    // profile, the message and the file.
    const QString trimmed = TrimText(text);
    FPage.Profile().SetNote(rootId, relPath, trimmed, TechnicianName());
    // Has to come before the lists are filled again below, or they could still draw their lines
    // from the old table.
    RenewNotes(FPage.Profile());
    FPage.SaveProfile();
    FPage.ShowStatus(NoteSavedText(FileNameOf(path), cut, trimmed.isEmpty()), false);
    // The check of the files follows the write instead of running beside it, since writing a
    // comment changes the file's time; WriteNotesToFiles starts the check itself when done. An
    // emptied description still goes to the file if there was an old text to replace. With both
    // texts empty there is nothing to write and the check runs directly.
    if (FPage.Profile().NotesInFiles && (!oldText.isEmpty() || !trimmed.isEmpty()))
        WriteNotesToFiles({path}, {trimmed}, {oldText});
    else
        CheckNoteFiles();
    FPage.FillFavorites();
    FPage.Search().ShowCurrent();
    FPage.FocusSearch();
}

// ---- writing into files -------------------------------------------------------------------------

void TDocsNotes::WriteNotesToFiles(const QStringList& paths, const QStringList& texts, const QStringList& oldTexts)
{
    // The three lists run in parallel: the entries at one position belong to the same file, so a
    // caller that skips a file must skip it in all of them.
    if (paths.isEmpty())
        return;
    const IAlivePtr alive = FPage.FAlive;
    // The lists are captured by value because the caller's are gone by the time the worker reads
    // them. The worker writes files and log lines only; the status and the next check are handed
    // back to the UI thread.
    RunOnThread(QStringLiteral("Documents"), [this, alive, paths, texts, oldTexts] {
        const TNoteWriteResult result = WriteNotes(paths, texts, oldTexts);
        for (const QString& line : result.Logged)
            WriteLog(line);
        DeliverToUi(alive, [this, paths, result] {
            FPage.ShowStatus(NoteWriteStatus(paths, result), false);
            CheckNoteFiles();
        });
    });
}

// ---- checking the described files ---------------------------------------------------------------

void TDocsNotes::CheckNoteFiles()
{
    if (std::function<void()> work = TakeNoteCheck())
        RunOnThread(QStringLiteral("Documents"), std::move(work));
}

std::function<void()> TDocsNotes::TakeNoteCheck()
{
    // A request made while a check is running is dropped, not queued.
    if (FNoteCheck || !FPage.ProfileLoaded() || FPage.Profile().Notes.isEmpty())
        return {};
    // Set on the UI thread before the work is handed out, so two quick calls cannot both get a
    // job. Whoever takes the work must run it: the flag is cleared only in FollowRenamedNotes, and
    // work thrown away would block later checks.
    FNoteCheck = true;
    const IAlivePtr alive = FPage.FAlive;
    // The described files' paths are made on the worker too: a thousand descriptions take a
    // while to join with their folders.
    return [this, alive, notes = FPage.Profile().Notes, paths = FPage.Search().RefPathsNow()] {
        // The worker goes through the copies captured above, so the profile can be edited
        // meanwhile. Each item carries its folder id and relative path, not its position, since
        // positions may have moved by the time the answer arrives.
        QList<TNoteCheckItem> items;
        QSet<QString> described;
        for (const TDocNote& note : notes) {
            const QString path = paths.Path(note.Ref);
            if (path.isEmpty())
                continue;
            items << TNoteCheckItem{note.Ref.RootId, note.Ref.RelPath, path, note.Size, note.FileTime};
            described.insert(path);
        }
        TNoteCheckResult result;
        try {
            if (!items.isEmpty())
                result = CheckNoteItems(items, described);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Documents: checking the described files: ") + QString::fromLocal8Bit(e.what()));
        }
        // Always answered, so that the next check can run.
        DeliverToUi(alive, [this, result] { FollowRenamedNotes(result); });
    };
}

void TDocsNotes::FollowRenamedNotes(const TNoteCheckResult& result)
{
    // Cleared before any early return, so that an answer without changes also lets the next check
    // start.
    FNoteCheck = false;
    bool changed = false;
    QString moved;
    for (const TNoteCheckResult::TChanged& c : result.Changed) {
        // Looked up again by key, as the description may have been removed or moved while the
        // worker was busy.
        const qint32 i = FPage.Profile().NoteIndex(c.RootId, c.RelPath);
        if (i < 0)
            continue;
        // The new size and time become what the next check compares the file with. Without storing
        // them, the same edit would be reported again each time.
        FPage.Profile().Notes[i].Size = c.Size;
        FPage.Profile().Notes[i].FileTime = c.FileTime;
        changed = true;
    }
    for (const TNoteCheckResult::TRenamed& r : result.Renamed) {
        const QString newRel = RenamedRelPath(r.RelPath, r.NewName);
        // If the description cannot be moved, the whole rename is skipped, favorites and
        // collections included, so these references do not change without it.
        if (!FPage.Profile().MoveNote(r.RootId, r.RelPath, r.RootId, newRel))
            continue;
        const QString oldName = FileNameOf(r.RelPath);
        WriteLog(QStringLiteral("Documents: the description of ") + oldName + QStringLiteral(" now goes with ") +
                 r.NewName + QStringLiteral(" (renamed)."));
        // Each rename overwrites this message, while the log gets a line for each one: after three
        // renames the log has three lines and the status names the last.
        moved = QStringLiteral("The description of ") + oldName + QStringLiteral(" now goes with ") + r.NewName +
                QStringLiteral(" (the file was renamed).");
        // Every reference to the old file follows it.
        for (QList<TDocRef>* refs : {&FPage.Profile().Favorites, &FPage.Profile().Recent})
            for (TDocRef& ref : *refs)
                if (SameTextAscii(ref.RootId, r.RootId) && docprofile::SamePath(ref.RelPath, r.RelPath))
                    ref.RelPath = newRel;
        for (TDocCollection& coll : FPage.Profile().Collections) {
            // A collection with an owner belongs to somebody else and keeps its references as they
            // are.
            if (!coll.Owner.isEmpty())
                continue;
            for (TDocRef& item : coll.Items)
                if (IsSameDocRef(item, r.RootId, r.RelPath))
                    item.RelPath = newRel;
        }
        changed = true;
    }
    // A check that found nothing neither saves the profile nor makes the table out of date.
    if (!changed)
        return;
    RenewNotes(FPage.Profile());
    FPage.SaveProfile();
    // When only sizes or times were updated, nothing visible has changed, so the profile is saved
    // quietly and the lists are not filled again.
    if (moved.isEmpty())
        return;
    FPage.ShowStatus(moved, false);
    FPage.FillFavorites();
    FPage.Search().ShowCurrent();
}

// ---- the setting --------------------------------------------------------------------------------

void TDocsNotes::BuildNotesBox(QWidget* parent)
{
    FSetNotesInFiles = new QCheckBox(QStringLiteral("Also write my document descriptions into the files themselves "
                                                    "(the comment that file managers show)"),
                                     parent);
    FSetNotesInFiles->setObjectName(QStringLiteral("SettingsNotesInFiles"));
    FSetNotesInFiles->setToolTip(QStringLiteral(
        "Pelidorion keeps the descriptions anyway; this is only an extra copy in the file, for example for the file "
        "manager. Works for every kind of file on a drive that can hold a comment. Files "
        "open in a program, read-only, only in the cloud, or with their own comment are left alone. Writing changes "
        "the file's change time."));
    MakeWrappingCheckBox(FSetNotesInFiles);
    SetStackMargins(FSetNotesInFiles, 0, 0, 0, 10);
    // The page is the context object, so Qt drops the connection when the page goes. The signal
    // also fires when code changes the box, which is why the handler asks whether the page is
    // being filled.
    QObject::connect(FSetNotesInFiles, &QCheckBox::toggled, &FPage, [this] { NotesInFilesChanged(); });
}

QCheckBox* TDocsNotes::SettingsNotesBox() const
{
    return FSetNotesInFiles;
}

void TDocsNotes::FillNotesBox()
{
    // The box may not be built yet, or its window may be gone; the QPointer is null in both cases.
    // Call this while the page counts as filling, otherwise a changed tick is taken for the user's
    // own choice and can start writing files.
    if (FSetNotesInFiles)
        FSetNotesInFiles->setChecked(FPage.Profile().NotesInFiles);
}

void TDocsNotes::NotesInFilesChanged()
{
    if (FPage.Filling() || !FPage.ProfileLoaded() || !FSetNotesInFiles)
        return;
    const bool on = FSetNotesInFiles->isChecked();
    // Stored before the files are dealt with, so the choice holds even if no file can be written.
    FPage.Profile().NotesInFiles = on;
    FPage.SaveProfile();
    if (!on) {
        FPage.ShowStatus(
            QStringLiteral("Descriptions are no longer written into files. What was written stays in them."), false);
        return;
    }
    // Descriptions whose folder has no path here are skipped in both lists at once, which keeps
    // path and text paired.
    QStringList paths, texts;
    for (const TDocNote& note : FPage.Profile().Notes) {
        const QString path = FPage.Search().RefPath(note.Ref);
        if (path.isEmpty())
            continue;
        paths << path;
        texts << note.Text;
    }
    if (paths.isEmpty()) {
        FPage.ShowStatus(QStringLiteral("Descriptions you write from now on also go into the files (where the drive "
                                        "can hold a comment)."),
                         false);
        return;
    }
    FPage.ShowStatus(QStringLiteral("Writing your descriptions into the files..."), false);
    // The same texts go in as new and as old, because no wording is being replaced here: the
    // current one is all the profile has.
    WriteNotesToFiles(paths, texts, texts);
}

// ---- the page's forwarders for the other parts' callers ----------------------------------------


}  // namespace pelidor
