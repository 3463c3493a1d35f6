/*
 * Builds a lookup table over a profile's descriptions, answers lookups and searches from it, words
 * the texts shown around them, writes descriptions into files and compares described files with
 * their recorded stamps. The table holds positions in the profile's lists, not the descriptions
 * themselves, so it must be rebuilt when those lists change and used with the profile it was built
 * from. Searches run over a separate list of folded texts. No function keeps state between calls:
 * results go back to the caller, and the check only reports changes and renames without applying
 * them.
 */
#include "documents/page/notes/DocsNoteRules.h"

#include "core/Basics.h"
#include "documents/note/FileNote.h"
#include "platform/DateTime.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QLocale>
#include <cmath>

namespace pelidor {

namespace {

// Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole text is the name. For
// "a/b.pdf" the slash is at 1 and the name starts at 2.
QString NameOf(const QString& relPath)
{
    return relPath.mid(relPath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FolderPartOf(const QString& relPath)
{
    const qsizetype slash = relPath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relPath.left(slash);
}

}  // namespace

// ---- the index ----------------------------------------------------------------------------------

TNoteIndex BuildNoteIndex(const TDocProfile& profile)
{
    TNoteIndex index;
    // The first of equal keys wins, as in the profile's own lookups.
    index.Own.reserve(profile.Notes.size());
    // Positions are visited in rising order and a key already present is left alone, so a
    // duplicate never replaces the earlier description.
    auto first = [](QHash<QString, qint32>& hash, const TDocRef& ref, qint32 i) {
        const QString key = docprofile::DocKey(ref.RootId, ref.RelPath);
        if (!hash.contains(key))
            hash.insert(key, i);
    };
    for (qint32 i = 0; i < profile.Notes.size(); ++i)
        first(index.Own, profile.Notes[i].Ref, i);
    for (qint32 i = 0; i < profile.ForeignNotes.size(); ++i) {
        const TDocRef& ref = profile.ForeignNotes[i].Ref;
        // A colleague's description without a folder id is left out of the lookup. FindNote and
        // HasNoteUnder likewise consult Foreign only when a folder id is given.
        if (!ref.RootId.isEmpty())
            first(index.Foreign, ref, i);
    }
    const QList<TDocNote> all = profile.AllNotes();
    index.Search.reserve(all.size());
    // Folding happens here once per description. The text "Final offer" on "sales/2024/a.pdf" is
    // searched as the folded "Final offer a.pdf", with the folded "sales/2024" kept apart so that
    // folder matching can be switched off.
    for (const TDocNote& note : all)
        index.Search << TNoteIndex::TEntry{note.Ref, FoldText(note.Text + QLatin1Char(' ') + NameOf(note.Ref.RelPath)),
                                           FoldText(FolderPartOf(note.Ref.RelPath)), note.Ref.At};
    return index;
}

// The result points into the profile's own lists, so it must not be kept beyond a change to them.
const TDocNote* FindNote(const TDocProfile& profile, const TNoteIndex& index, const QString& rootId,
                         const QString& relPath)
{
    if (index.Empty())
        return nullptr;
    const QString key = docprofile::DocKey(rootId, relPath);
    // A position beyond the end of the list counts as not found, and the lookup goes on to the
    // colleagues' descriptions.
    if (const auto own = index.Own.constFind(key); own != index.Own.constEnd() && *own < profile.Notes.size())
        return &profile.Notes[*own];
    if (rootId.isEmpty())
        return nullptr;
    if (const auto other = index.Foreign.constFind(key);
        other != index.Foreign.constEnd() && *other < profile.ForeignNotes.size())
        return &profile.ForeignNotes[*other];
    return nullptr;
}

bool HasNoteUnder(const TNoteIndex& index, const QString& rootId, const QString& relPath)
{
    const QString key = docprofile::DocKey(rootId, relPath);
    return index.Own.contains(key) || (!rootId.isEmpty() && index.Foreign.contains(key));
}

// The split is changed only when nothing lies under it and an own description lies under the whole
// path. With a description under both keys, or under neither, it stays as it came, so a new
// description is filed under the folder id. An empty folder id always pairs with the whole path.
void NoteKeyRule(const TNoteIndex& index, const QString& path, QString& rootId, QString& relPath)
{
    if (rootId.isEmpty()) {
        relPath = path;
        return;
    }
    if (!HasNoteUnder(index, rootId, relPath) && HasNoteUnder(index, QString(), path)) {
        rootId.clear();
        relPath = path;
    }
}

std::vector<qint32> MatchingNoteEntries(const TNoteIndex& index, const QString& text, bool matchFolders)
{
    std::vector<qint32> found;
    const TSearchQuery query = ParseDocQuery(text);
    // An empty query finds nothing instead of everything.
    if (query.IsEmpty())
        return found;
    for (qint32 i = 0; i < index.Search.size(); ++i) {
        const TNoteIndex::TEntry& entry = index.Search[i];
        if (DocMatchLevel(entry.Name, entry.Folder, query, matchFolders) > 0)
            found.push_back(i);
    }
    return found;
}

QList<TNoteIndex::TEntry> MatchingNotes(const TNoteIndex& index, const QString& text, bool matchFolders)
{
    QList<TNoteIndex::TEntry> found;
    for (const qint32 i : MatchingNoteEntries(index, text, matchFolders))
        found << index.Search[i];
    return found;
}

// ---- the line under a row ---------------------------------------------------------------------

QString NoteLineText(const QString& text)
{
    QString line = text;
    // CR LF must be replaced before the single LF. The other way round, the LF would be gone from
    // each pair and a stray CR would stay in the line.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
    line.replace(QLatin1Char('\n'), QStringLiteral("  "));
    return line;
}

QString NoteHintText(const TDocNote& note, bool everybodyEdits)
{
    QString hint = note.Text;
    // A time of 0 means none is known and drops the "Edited" part. The name below is tested
    // separately, so either can appear without the other.
    if (note.Ref.At > 0)
        hint += QStringLiteral("\r\n\r\nEdited ") +
                QLocale().toString(DateTimeFromDays(note.Ref.At), QStringLiteral("d MMM yyyy hh:mm"));
    if (!note.By.isEmpty())
        hint += QStringLiteral(" by ") + note.By;
    if (!note.Owner.isEmpty()) {
        hint += QStringLiteral("\r\nFrom ") + note.Owner;
        // The + binds tighter than the ?:, so the whole "only ... can change it." sentence is the
        // second choice, and nothing is added after the "everybody" one.
        hint += everybodyEdits ? QStringLiteral("'s shared collection; everybody can change it.")
                               : QStringLiteral("'s shared collection; only ") + note.Owner +
                                     QStringLiteral(" can change it.");
    }
    return hint;
}

// ---- editing ---------------------------------------------------------------------------------

QString NotePrompt(const QString& fileName, const QString& owner, bool colleagueOnly, bool everybodyEdits)
{
    // Both flags are tested together first, since the next test would also catch this case.
    // everybodyEdits alone has no effect: without colleagueOnly the last prompt is used.
    if (colleagueOnly && everybodyEdits)
        return QStringLiteral("The description of ") + fileName + QStringLiteral(" in ") + owner +
               QStringLiteral("'s shared collection. Everybody can edit it; your change is shared with everybody:");
    if (colleagueOnly)
        return owner + QStringLiteral(" described ") + fileName +
               QStringLiteral(" in a shared collection. Type your own description (only you see it, instead of "
                              "theirs):");
    return QStringLiteral("A short description of ") + fileName + QStringLiteral(" (up to ") +
           QString::number(kNoteMaxChars) +
           QStringLiteral(" characters; shown under it and found by the search box. Leave it empty and press OK to "
                          "take it away):");
}

QString CutNote(const QString& answer, bool& cut)
{
    // The limit itself still fits: 500 characters pass unchanged, 501 are cut to 500. QString
    // counts UTF-16 units, so a character outside the basic plane counts as two.
    cut = answer.size() > kNoteMaxChars;
    return cut ? answer.left(kNoteMaxChars) : answer;
}

QString NoteSavedText(const QString& fileName, bool cut, bool removed)
{
    // Removal is tested first, so it is reported even if cut is set as well.
    if (removed)
        return QStringLiteral("Took the description off ") + fileName + QStringLiteral(".");
    if (cut)
        return QStringLiteral("Saved the description of ") + fileName + QStringLiteral(" (cut to ") +
               QString::number(kNoteMaxChars) + QStringLiteral(" characters).");
    return QStringLiteral("Saved the description of ") + fileName + QStringLiteral(".");
}

// ---- writing into files ------------------------------------------------------------------------

TNoteWriteResult WriteNotes(const QStringList& paths, const QStringList& texts, const QStringList& oldTexts)
{
    TNoteWriteResult result;
    for (qint32 i = 0; i < paths.size(); ++i) {
        QString detail;
        // value(i) gives an empty string where texts or oldTexts is shorter than paths, so a short
        // list does not read out of range.
        const TCommentResult code = WriteFileComment(paths[i], texts.value(i), oldTexts.value(i), detail);
        if (code == crWritten || code == crRemoved || code == crAlreadyThere)
            ++result.Written;
        else
            ++result.LeftAlone;
        // Overwritten on each round, so it ends up describing the last path only. NoteWriteStatus
        // therefore shows it for a single path and gives counts otherwise.
        result.LastMessage = FileCommentResultText(code);
        if (!detail.isEmpty())
            result.LastMessage += QStringLiteral(" (") + detail + QStringLiteral(")");
        // Other refusals count as left alone but are not logged. One file written, one already
        // there and one failed give Written 2, LeftAlone 1 and one log line.
        if (code == crFailed)
            result.Logged << QStringLiteral("Documents: description of ") + NameOf(paths[i]) + QLatin1Char(' ') +
                                 result.LastMessage;
    }
    return result;
}

QString NoteWriteStatus(const QStringList& paths, const TNoteWriteResult& result)
{
    if (paths.size() == 1)
        return QStringLiteral("Description of ") + NameOf(paths[0]) + QStringLiteral(": ") + result.LastMessage +
               QStringLiteral(".");
    return QStringLiteral("Descriptions in the files: %1 written or already there, %2 left alone (open in a program, "
                          "read-only, only in the cloud, own comment, or on a drive that cannot hold a comment).")
        .arg(result.Written)
        .arg(result.LeftAlone);
}

// ---- checking the described files --------------------------------------------------------------

TNoteCheckResult CheckNoteItems(const QList<TNoteCheckItem>& items, const QSet<QString>& described)
{
    TNoteCheckResult result;
    for (const TNoteCheckItem& item : items) {
        qint64 size = -1;
        QDateTime time;
        // A file that still answers under its path can only be reported as changed. The search for
        // a new name is for files whose stamp could not be read.
        if (GetFileStamp(item.Path, size, time)) {
            const double days = DaysFromDateTime(time.toLocalTime());
            // Times are day counts, so the difference times 86400000 is in milliseconds: 0.00001
            // days is 864 ms and within the 2 seconds, 0.00003 days is 2592 ms and counts as
            // moved. An unknown recorded time always counts as moved, so the result carries a
            // first stamp.
            const bool timeMoved =
                item.FileTime <= 0 || std::abs(days - item.FileTime) * 86400000.0 > double(kStampToleranceMs);
            if (size != item.Size || timeMoved)
                result.Changed << TNoteCheckResult::TChanged{item.RootId, item.RelPath, size, days};
            continue;
        }
        // Without a recorded size and time there is nothing to recognise the file by under another
        // name.
        if (item.Size < 0 || item.FileTime <= 0)
            continue;
        const QString folder = QFileInfo(item.Path).path();
        // If the folder is gone too, as with a drive that is not connected, nothing is reported
        // and the description keeps its path.
        if (!QFileInfo(folder).isDir())
            continue;
        QStringList names = FilesWithStamp(folder, item.Size, DateTimeFromDays(item.FileTime).toUTC());
        // Files that already have a description are no candidates. The comparison is exact, so
        // described must hold full paths spelled as here, with forward slashes.
        names.removeIf([&](const QString& name) { return described.contains(folder + QLatin1Char('/') + name); });
        // Two remaining candidates are ambiguous and are passed over. Two matches of which one is
        // described leave one, and that is taken as the new name.
        if (names.size() == 1)
            result.Renamed << TNoteCheckResult::TRenamed{item.RootId, item.RelPath, names[0]};
    }
    return result;
}

QString RenamedRelPath(const QString& relPath, const QString& newName)
{
    const QString folder = FolderPartOf(relPath);
    // "a/old.pdf" with "new.pdf" gives "a/new.pdf". A file at the top gets the bare name, because
    // a leading slash would make a different key.
    return folder.isEmpty() ? newName : folder + QLatin1Char('/') + newName;
}

bool IsSameDocRef(const TDocRef& ref, const QString& rootId, const QString& relPath)
{
    // The kind is tested before the key, so a web link, checklist, shortcut or folder never passes
    // for a document, even with an equal folder id and path.
    return ref.ChecklistId.isEmpty() && ref.FilterId.isEmpty() && ref.WebId.isEmpty() && !ref.IsFolder &&
           SameTextAscii(ref.RootId, rootId) && docprofile::SamePath(ref.RelPath, relPath);
}

}  // namespace pelidor
