/*
 * Keeps one user's documents profile in memory and answers questions about it, with small helpers
 * for ids, reference keys, link titles and extension lists. Callers may edit the public lists
 * directly; the methods add the rules that keep them consistent, such as own records winning over
 * received ones. The index lookups share one linear scan, and the other methods build on them:
 * notes go through NoteIndex, the path of a collection through CollectionIndex. They return
 * positions, which hold only until the list in question changes.
 */
#include "core/Profile.h"
#include "platform/Text.h"

#include "core/Basics.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Json.h"

#include <QSet>
#include <QUuid>
#include <algorithm>

namespace pelidor {

using docprofile::DocKey;
using docprofile::SamePath;

// ---- comparison rules --------------------------------------------------------

namespace docprofile {

// The zero character keeps the two parts apart, so id "ab" with path "c" and id "a" with path "bc"
// give different keys. The folding follows the same rule as NoteIndex, so a set of these keys and
// a scan of the list agree on what the same document is.
QString DocKey(const QString& rootId, const QString& relPath)
{
    return AsciiLower(rootId) + QChar(u'\0') + relPath;
}

double NowDays()
{
    return DaysFromDateTime(CurrentClock()->Now());
}

}  // namespace docprofile

// ---- ids, kinds and reference keys --------------------------------------------

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// Indexed by the value of TRootKind, so the order must follow the enum. Both functions below use
// rkRemovable as the last valid index; a kind added after it needs a text here and a new bound in
// both.
static const char* const kRootKindTexts[] = {
    "folder", "dropbox", "dropbox-business", "onedrive", "onedrive-work",
    "documents", "desktop", "downloads", "removable",
};

QString RootKindText(TRootKind kind)
{
    const int i = int(kind);
    return (i >= 0 && i <= int(rkRemovable)) ? QString::fromLatin1(kRootKindTexts[i]) : QStringLiteral("folder");
}

// An unknown text gives rkFolder, just as RootKindText gives "folder" for a value outside the
// enum, so a bad value ends up as a plain folder in both directions.
TRootKind RootKindOf(const QString& text)
{
    for (int i = 0; i <= int(rkRemovable); ++i)
        if (SameTextAscii(text, QString::fromLatin1(kRootKindTexts[i])))
            return TRootKind(i);
    return rkFolder;
}

static bool StartsWithAZ(const QString& text, QStringView prefix)
{
    return text.size() >= prefix.size() && SameTextAscii(QStringView(text).left(prefix.size()), prefix);
}

bool IsComputersRef(const QString& text)
{
    return StartsWithAZ(text, u"computers:");
}

QString ComputersRef(const QString& filterId)
{
    return QStringLiteral("computers:") + filterId;
}

// 10 is the length of "computers:". The prefix matches in any case of A to Z, and the rest keeps
// its case: "Computers:Ab" gives "Ab". A bare prefix gives an empty text just as a foreign text
// does; only IsComputersRef tells the two apart.
QString ComputersRefKey(const QString& text)
{
    return IsComputersRef(text) ? text.mid(10) : QString();
}

bool IsWebLinkRef(const QString& text)
{
    return StartsWithAZ(text, u"weblink:");
}

QString WebLinkRef(const QString& webId)
{
    return QStringLiteral("weblink:") + webId;
}

// 8 is the length of "weblink:", so the number must change together with the prefix.
QString WebLinkRefId(const QString& text)
{
    return IsWebLinkRef(text) ? text.mid(8) : QString();
}

QString FilterWhatOf(const TDocRef& ref)
{
    if (ref.Filter.isEmpty())
        return {};
    // A text that cannot be parsed counts as having no description, so callers need no handler for
    // a damaged filter.
    try {
        const JsonValue v = JsonValue::Parse(ref.Filter);
        return v.IsObject() ? JStr(v, u"what") : QString();
    } catch (const Exception&) {
        return {};
    }
}

QString WebLinkTitle(const TDocRef& ref)
{
    const QString name = TrimText(ref.WebName);
    if (!name.isEmpty())
        return name;
    QString rest = ref.WebUrl;
    const qsizetype scheme = rest.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        rest = rest.mid(scheme + 3);
    // The earliest of the three characters ends the host part. Starting at the full size means
    // that an address with none of them is kept whole.
    qsizetype cut = rest.size();
    for (const QChar c : {QChar(u'/'), QChar(u'?'), QChar(u'#')}) {
        const qsizetype at = rest.indexOf(c);
        if (at >= 0 && at < cut)
            cut = at;
    }
    rest.truncate(cut);
    // Looked for only after the cut, so an "@" in the path or query does not count: "host/a@b" is
    // already down to "host" here.
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0)
        rest = rest.mid(at + 1);
    return rest.isEmpty() ? QStringLiteral("Web link") : rest;
}

// Decides by what is not set; RootId and RelPath are not looked at, so an empty TDocRef passes
// too.
bool IsPlainFileRef(const TDocRef& ref)
{
    return ref.ChecklistId.isEmpty() && ref.FilterId.isEmpty() && ref.WebId.isEmpty() && !ref.IsFolder;
}

// ---- records -------------------------------------------------------------------

qint32 TCompRun::StepIndex(const QString& stepId) const
{
    for (qsizetype i = 0; i < Steps.size(); ++i)
        if (SameTextAscii(Steps[i].StepId, stepId))
            return qint32(i);
    return -1;
}

// Counted afresh from Steps; the stored StepsDone is neither read nor updated.
qint32 TCompRun::TickedCount() const
{
    return qint32(std::count_if(Steps.begin(), Steps.end(), [](const TRunStep& s) { return s.Ticked; }));
}

// ---- the profile -----------------------------------------------------------------

TDocProfile::TDocProfile()
{
    // Needed although most options have initializers in the class: SortBy has none and would stay
    // empty instead of "best".
    Clear();
}

TDocProfile::~TDocProfile() = default;

// Resets received records along with own ones. A field added to the class needs a line here as
// well, or its old value survives a Clear.
void TDocProfile::Clear()
{
    Roots.clear();
    Favorites.clear();
    Recent.clear();
    OpenWith.clear();
    Collections.clear();
    Links.clear();
    Checklists.clear();
    Ticks.clear();
    Runs.clear();
    CompRuns.clear();
    Trash.clear();
    ShareSync.clear();
    Notes.clear();
    ForeignNotes.clear();
    ExtMode = emAll;
    CustomExts.clear();
    MarkFolders = true;
    HiddenTypes.clear();
    MatchFolders = false;
    OpenDoubleClick = false;
    NotesInFiles = false;
    SortBy = QStringLiteral("best");
    SortDesc = false;
    MaxResults = 200;
}

// ---- lookups ---------------------------------------------------------------------

template <typename T, typename Pred>
static qint32 FirstIndex(const QList<T>& list, Pred pred)
{
    // List order decides between duplicates: the first match is returned and later ones stay out
    // of reach of the lookups.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (pred(list[i]))
            return qint32(i);
    return -1;
}

qint32 TDocProfile::RootIndex(const QString& id) const
{
    return FirstIndex(Roots, [&](const TDocRoot& r) { return SameTextAscii(r.Id, id); });
}

qint32 TDocProfile::LinkIndex(const QString& id) const
{
    return FirstIndex(Links, [&](const TDocRoot& r) { return SameTextAscii(r.Id, id); });
}

qint32 TDocProfile::ChecklistIndex(const QString& id) const
{
    return FirstIndex(Checklists, [&](const TChecklist& c) { return SameTextAscii(c.Id, id); });
}

qint32 TDocProfile::CollectionIndex(const QString& id) const
{
    return FirstIndex(Collections, [&](const TDocCollection& c) { return SameTextAscii(c.Id, id); });
}

// Only the root id and the path are compared. Entries of another sort with both fields empty would
// match empty arguments, so pass a real document.
qint32 TDocProfile::FavoriteIndex(const QString& rootId, const QString& relPath) const
{
    return FirstIndex(Favorites,
                      [&](const TDocRef& r) { return SameTextAscii(r.RootId, rootId) && SamePath(r.RelPath, relPath); });
}

qint32 TDocProfile::NoteIndex(const QString& rootId, const QString& relPath) const
{
    return FirstIndex(Notes, [&](const TDocNote& n) {
        return SameTextAscii(n.Ref.RootId, rootId) && SamePath(n.Ref.RelPath, relPath);
    });
}

qint32 TDocProfile::SameLinkIndex(const TDocRoot& root) const
{
    // The tests run link by link, so an earlier link with the same path is found before a later
    // one with the same id.
    return FirstIndex(Links, [&](const TDocRoot& l) {
        if (SameTextAscii(l.Id, root.Id))
            return true;
        // rkFolder is left out because it has no well-known place for SubPath to lie below; such
        // links are told apart by FullPath. A removable drive also needs its label, since two
        // drives can hold the same SubPath.
        if (l.Kind == root.Kind && l.Kind != rkFolder && SamePath(l.SubPath, root.SubPath)
            && (l.Kind != rkRemovable || SameTextAscii(l.VolumeLabel, root.VolumeLabel)))
            return true;
        return SamePath(l.FullPath, root.FullPath);
    });
}

QList<TDocRoot> TDocProfile::RootsArray() const
{
    return Roots;
}

QStringList TDocProfile::CollectionTree(const QString& id) const
{
    // Children by parent id (A to Z folded), in list order.
    QHash<QString, QList<qsizetype>> children;
    children.reserve(Collections.size());
    // Top collections are left out, so an empty id does not collect them as its children.
    for (qsizetype i = 0; i < Collections.size(); ++i)
        if (!Collections[i].ParentId.isEmpty())
            children[AsciiLower(Collections[i].ParentId)].append(i);

    // The result is also the work queue: read marks the next id whose children are to be added. If
    // A holds B and C, and B holds D, the list grows from A to A, B, C and then A, B, C, D. The id
    // itself is listed even when no collection has it.
    QStringList result{id};
    QSet<QString> seen{id.toCaseFolded()};
    qsizetype read = 0;
    while (read < result.size() && result.size() <= Collections.size()) {
        const QString current = result[read++];
        const auto found = children.constFind(AsciiLower(current));
        if (found == children.constEnd())
            continue;
        for (const qsizetype i : *found) {
            const QString& child = Collections[i].Id;
            const QString key = child.toCaseFolded();
            // Stops parent ids that form a ring, such as A below B below A, from adding an id
            // twice.
            if (seen.contains(key))
                continue;
            seen.insert(key);
            result.append(child);
        }
    }
    return result;
}

QString TDocProfile::CollectionPath(const QString& id) const
{
    QString result;
    qint32 index = CollectionIndex(id);
    qsizetype names = 0;
    // Climbs from the collection to its parents, putting each name in front: "C", "B > C", "A > B
    // > C". A parent id that matches no collection ends the climb, and the count of names ends it
    // when parent ids form a ring.
    while (index >= 0 && names <= Collections.size()) {
        const TDocCollection& c = Collections[index];
        result = result.isEmpty() ? c.Name : c.Name + QStringLiteral(" > ") + result;
        ++names;
        index = CollectionIndex(c.ParentId);
    }
    return result;
}

// The id must not be empty: document items have an empty ChecklistId and would match it.
bool TDocProfile::ChecklistUsed(const QString& id) const
{
    for (const TDocCollection& c : Collections)
        for (const TDocRef& item : c.Items)
            if (SameTextAscii(item.ChecklistId, id))
                return true;
    return false;
}

void TDocProfile::AddRecent(const QString& rootId, const QString& relPath)
{
    // Removing first moves a document opened again to the front instead of listing it twice.
    Recent.removeIf([&](const TDocRef& r) { return SameTextAscii(r.RootId, rootId) && SamePath(r.RelPath, relPath); });
    TDocRef ref;
    ref.RootId = rootId;
    ref.RelPath = relPath;
    ref.At = docprofile::NowDays();
    Recent.prepend(ref);
    while (Recent.size() > 100)
        Recent.removeLast();
}

// Written in the form ParseExtList reads, so ExtList treats it like a user's own list. The extern
// declaration in the header is what makes this const visible to other modules.
const QString CommonExtList = QStringLiteral(
    ".doc .docx .docm .dot .dotx .rtf .odt .xls .xlsx .xlsm .xlsb .xltx .csv .ods .ppt .pptx .pptm .odp .pdf "
    ".txt .md .vsd .vsdx .msg .eml .one .xml .json .htm .html .zip .7z .rar .arj .tar .gz .tgz .mp4 .m4v .mkv "
    ".avi .mov .wmv .webm .mpg .mpeg .mp3 .wav .flac .m4a .aac .wma .ogg .iso .nrg .img .cue .mdf .mds .vhd "
    ".vhdx .vmdk");

// For example "*.PDF; doc,.Doc *.*" gives ".doc" and ".pdf": the separators become blanks, the
// leading "*" goes, a missing dot is added, and the doubled entry and the wildcard drop out.
QStringList ParseExtList(const QString& text)
{
    QString spaced = text;
    for (QChar& c : spaced)
        if (c == u',' || c == u';' || c == u'|')
            c = u' ';
    QStringList result;
    for (const QString& piece : spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString part = AsciiLower(TrimText(piece));
        if (part.startsWith(QLatin1Char('*')))
            part.remove(0, 1);
        if (part.isEmpty())
            continue;
        if (!part.startsWith(QLatin1Char('.')))
            part.prepend(QLatin1Char('.'));
        // Tested after the dot is added, so it catches "**" as well as "*.*". A list of nothing
        // but wildcards comes out empty, the same result ExtList gives for emAll.
        if (part == QLatin1String(".*"))
            continue;
        result.append(part);
    }
    const auto less = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    std::stable_sort(result.begin(), result.end(), less);
    const auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    // std::unique drops only neighbouring duplicates, so the list must already be sorted by the
    // same case rule.
    result.erase(std::unique(result.begin(), result.end(), same), result.end());
    return result;
}

// A blank CustomExts also gives an empty list, which callers cannot tell from emAll by the result
// alone.
QStringList TDocProfile::ExtList() const
{
    switch (ExtMode) {
    case emCommon: return ParseExtList(CommonExtList);
    case emCustom: return ParseExtList(CustomExts);
    case emAll: break;
    }
    return {};
}

QStringList TDocProfile::TicksOf(const QString& checklistId) const
{
    return Ticks.value(AsciiLower(checklistId)).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Step ids are joined without escaping, so an id must not contain a comma or TicksOf would read it
// back as two. No ticks means no entry, which TicksOf reads as an empty list.
void TDocProfile::SetTicks(const QString& checklistId, const QStringList& steps)
{
    const QString key = AsciiLower(checklistId);
    if (steps.isEmpty())
        Ticks.remove(key);
    else
        Ticks.insert(key, steps.join(QLatin1Char(',')));
}

void TDocProfile::SetForeignChecklists(const QList<TChecklist>& list)
{
    // The old received checklists go first, so the ids gathered next are those of own ones alone
    // and block a received checklist with the same id.
    Checklists.removeIf([](const TChecklist& c) { return !c.Owner.isEmpty(); });
    QSet<QString> ids;
    for (const TChecklist& c : Checklists)
        ids.insert(AsciiLower(c.Id));
    for (const TChecklist& c : list) {
        const QString key = AsciiLower(c.Id);
        if (ids.contains(key))
            continue;
        ids.insert(key);
        // Appended as given: a record needs a non-empty Owner, or it counts as an own checklist
        // and the next call will not remove it.
        Checklists.append(c);
    }
}

// ---- notes -------------------------------------------------------------------------

bool TDocProfile::NoteInfo(const QString& rootId, const QString& relPath, TDocNote& note) const
{
    const qint32 own = NoteIndex(rootId, relPath);
    if (own >= 0) {
        note = Notes[own];
        return true;
    }
    // Cleared before the search, so a caller that gets false holds an empty note and not its
    // earlier contents.
    note = TDocNote();
    if (rootId.isEmpty())
        return false;
    for (const TDocNote& n : ForeignNotes)
        if (SameTextAscii(n.Ref.RootId, rootId) && SamePath(n.Ref.RelPath, relPath)) {
            note = n;
            return true;
        }
    return false;
}

QString TDocProfile::NoteOf(const QString& rootId, const QString& relPath) const
{
    TDocNote note;
    return NoteInfo(rootId, relPath, note) ? note.Text : QString();
}

void TDocProfile::SetNote(const QString& rootId, const QString& relPath, const QString& text, const QString& by)
{
    const QString trimmed = TrimText(text);
    const qint32 index = NoteIndex(rootId, relPath);
    // Only the own note goes; a received note on the same document stays and is what NoteInfo then
    // finds.
    if (trimmed.isEmpty()) {
        if (index >= 0)
            Notes.removeAt(index);
        return;
    }
    // Starts from the existing note so that Size, FileTime and, when by is empty, the earlier By
    // are kept.
    TDocNote note = index >= 0 ? Notes[index] : TDocNote();
    note.Ref.RootId = rootId;
    note.Ref.RelPath = relPath;
    note.Ref.At = docprofile::NowDays();
    note.Ref.IsFolder = false;
    note.Ref.ChecklistId.clear();
    note.Text = trimmed;
    if (!by.isEmpty())
        note.By = by;
    note.Owner.clear();
    if (index >= 0)
        Notes[index] = note;
    else
        Notes.append(note);
}

QList<TDocNote> TDocProfile::AllNotes() const
{
    QList<TDocNote> result;
    result.reserve(Notes.size() + ForeignNotes.size());
    result = Notes;
    if (ForeignNotes.isEmpty())
        return result;
    // Received notes are checked against a set instead of calling NoteIndex for each, which would
    // scan Notes every time. Several received notes on one document all stay in the result, while
    // NoteInfo gives just the first.
    QSet<QString> own;
    own.reserve(Notes.size());
    for (const TDocNote& n : Notes)
        own.insert(DocKey(n.Ref.RootId, n.Ref.RelPath));
    for (const TDocNote& n : ForeignNotes)
        if (!own.contains(DocKey(n.Ref.RootId, n.Ref.RelPath)))
            result.append(n);
    return result;
}

bool TDocProfile::MoveNote(const QString& oldRoot, const QString& oldRel, const QString& newRoot, const QString& newRel)
{
    const qint32 from = NoteIndex(oldRoot, oldRel);
    // An own note at the target is never overwritten; moving a note onto its own place therefore
    // also gives false. The time of the note stays, as its text has not changed.
    if (from < 0 || NoteIndex(newRoot, newRel) >= 0)
        return false;
    Notes[from].Ref.RootId = newRoot;
    Notes[from].Ref.RelPath = newRel;
    return true;
}

void TDocProfile::SetForeignNotes(const QList<TDocNote>& notes)
{
    // Stored without checking for own notes on the same documents; NoteInfo and AllNotes settle
    // that on reading, so a received note reappears once the own one is removed.
    ForeignNotes = notes;
}

}  // namespace pelidor
