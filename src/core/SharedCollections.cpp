/*
 * Turns a tree of collections into a JSON share body, reads such a body back, and merges one into
 * the profile. Ownership rests on the Owner field throughout: empty means the profile's own,
 * anything else marks data received from others. CollectionShareBody walks a tree and gathers the
 * checklists, folders and notes its items refer to. ReadShareBody is the way back and filters
 * references as it reads; ApplyShareBody builds on it to update an own tree, while
 * SetForeignCollections swaps the received collections. Ids and document keys are compared in
 * folded form in the lookup sets.
 */
#include "platform/Text.h"
#include "core/SharedCollections.h"

#include "core/Basics.h"
#include "core/ProfileText.h"
#include "platform/Json.h"

#include <QMap>
#include <QSet>
#include <algorithm>

namespace pelidor {

using docprofile::DocKey;
using namespace ProfileJson;

// ---- outside data ------------------------------------------------------------------

bool IsWebLinkAddress(const QString& url)
{
    const QString lower = AsciiLower(url);
    return lower.startsWith(QLatin1String("https://")) || lower.startsWith(QLatin1String("http://"));
}

// Judges the text alone and never touches the disk. An empty path passes, which stands for the
// root itself.
bool IsContainedRelPath(const QString& relPath)
{
    if (relPath.startsWith(QLatin1Char('/')) || relPath.startsWith(QLatin1Char('\\')))
        return false;
    // Also catches "C:temp", which has no slash after the colon yet is still resolved against a
    // drive.
    if (relPath.size() >= 2 && relPath.at(1) == u':')
        return false;  // a drive ("C:...")
    // Splitting at both separators finds a parent step in mixed paths: "a/b\..\c" gives "a", then
    // "b", ".." and "c", and is refused. Whole pieces are compared, so a name such as "a..b" is
    // accepted.
    for (const QStringView part : QStringView(relPath).tokenize(u'/')) {
        for (const QStringView piece : part.tokenize(u'\\'))
            if (piece == u"..")
                return false;
    }
    return true;
}

// Whether a reference from a body may be kept: a web link needs an http(s) address, a
// document or folder a path inside its root.
static bool AcceptableRef(const TDocRef& ref)
{
    if (!ref.FilterId.isEmpty())
        return true;
    // A web link is judged by its address alone; its RelPath plays no part.
    if (!ref.WebId.isEmpty())
        return IsWebLinkAddress(ref.WebUrl);
    // A reference with an empty RelPath, such as one that just names a checklist, passes here.
    return IsContainedRelPath(ref.RelPath);
}

// Appends to the four lists without clearing them, so a caller can collect several bodies. Text
// that does not parse, or whose root is not an object, leaves the lists as they were and raises
// nothing. Owner and edit right come from the arguments, not from the body.
void ReadShareBody(const QString& body, const QString& owner, bool canEdit, QList<TDocCollection>& collections,
                   QList<TDocRoot>& roots, QList<TChecklist>& checklists, QList<TDocNote>& notes)
{
    JsonValue root;
    try {
        root = JsonValue::Parse(body);
    } catch (const Exception&) {
        return;
    }
    if (!root.IsObject())
        return;
    const DateScope dates;
    // An empty Owner would make the received entries count as the profile's own, so a nameless
    // sender needs some text here.
    const QString who = owner.isEmpty() ? QStringLiteral("someone") : owner;
    // Runs fn over the objects of one named array. A missing array counts as empty and elements
    // that are not objects are skipped, so one odd entry does not spoil the rest.
    const auto each = [&](QStringView name, const auto& fn) {
        const JsonValue* array = JArr(root, name);
        if (!array)
            return;
        for (int i = 0, n = array->Count(); i < n; ++i)
            if (array->At(i).IsObject())
                fn(array->At(i));
    };

    each(u"collections", [&](const JsonValue& e) {
        TDocCollection c = CollectionFromJson(e);
        // Sharing flags describe the sender's side, so whatever the body says about them is
        // overwritten.
        c.Shared = false;
        c.ShareEdit = false;
        c.CanEdit = canEdit;
        c.Owner = who;
        // Drops the single unacceptable reference; the collection and its other items stay.
        c.Items.removeIf([](const TDocRef& ref) { return !AcceptableRef(ref); });
        // Collections are found by id later on, so one without an id could not be addressed.
        if (!c.Id.isEmpty())
            collections.append(c);
    });
    each(u"folders", [&](const JsonValue& e) {
        TDocRoot r = RootFromJson(e);
        if (!r.Id.isEmpty())
            roots.append(r);
    });
    each(u"checklists", [&](const JsonValue& e) {
        TChecklist c = ChecklistFromJson(e);
        c.Owner = who;
        c.CanEdit = canEdit;
        // The step itself survives even when all its links are removed.
        for (TCheckStep& step : c.Steps)
            step.Links.removeIf([](const TDocRef& ref) { return !AcceptableRef(ref); });
        if (!c.Id.isEmpty())
            checklists.append(c);
    });
    each(u"notes", [&](const JsonValue& e) {
        TDocNote n = NoteFromJson(e);
        n.Owner = who;
        // A note is tied to its document by root and path, so one without a path has nothing to
        // attach to.
        if (!n.Text.isEmpty() && !n.Ref.RelPath.isEmpty() && IsContainedRelPath(n.Ref.RelPath))
            notes.append(n);
    });
}

// ---- ownership ------------------------------------------------------------------------

bool TDocProfile::IsForeign(qint32 index) const
{
    return index >= 0 && index < Collections.size() && !Collections[index].Owner.isEmpty();
}

// IsForeign also checks the range, so the index is valid by the time CanEdit is read. An index out
// of range gives false.
bool TDocProfile::IsLocked(qint32 index) const
{
    return IsForeign(index) && !Collections[index].CanEdit;
}

// The same rule for a collection that is at hand without its index.
bool TDocProfile::IsLockedCollection(const TDocCollection& collection)
{
    return !collection.Owner.isEmpty() && !collection.CanEdit;
}

// Climbs the ParentId chain and returns the last collection found. An unknown id gives an empty
// text; a parent that is not in the profile makes its child the top.
QString TDocProfile::TreeTopOf(const QString& id) const
{
    QString result;
    QString current = id;
    qsizetype steps = 0;
    // The step count ends a chain that loops. With two collections that name each other as parent,
    // the walk stops after three lookups.
    while (!current.isEmpty() && steps <= Collections.size()) {
        ++steps;
        const qint32 at = CollectionIndex(current);
        if (at < 0)
            break;
        result = Collections[at].Id;
        current = Collections[at].ParentId;
    }
    return result;
}

// Own collections count as one group, whichever trees they are in. Received ones match by the top
// of their tree, not by owner name, so two trees from the same person are still different.
bool TDocProfile::SameOwnerTree(qint32 a, qint32 b) const
{
    const qsizetype count = Collections.size();
    if (a < 0 || a >= count || b < 0 || b >= count)
        return false;
    const bool ownA = Collections[a].Owner.isEmpty();
    const bool ownB = Collections[b].Owner.isEmpty();
    if (ownA && ownB)
        return true;
    if (ownA || ownB)
        return false;
    return SameTextAscii(TreeTopOf(Collections[a].Id), TreeTopOf(Collections[b].Id));
}

// Finds the outermost shared collection above or at id. The climb goes on after a hit: with A
// shared, B below it and C shared below B, asking for C gives A. A received collection ends the
// climb, and the limit of 100 levels ends a loop of parents.
QString TDocProfile::SharedTopOf(const QString& id) const
{
    QString result;
    QString current = id;
    for (int step = 0; step < 100 && !current.isEmpty(); ++step) {
        const qint32 at = CollectionIndex(current);
        if (at < 0 || !Collections[at].Owner.isEmpty())
            break;
        if (Collections[at].Shared)
            result = Collections[at].Id;
        current = Collections[at].ParentId;
    }
    return result;
}

// ---- the share body --------------------------------------------------------------------

// First index per document key.
static QHash<QString, qsizetype> FirstNoteIndex(const QList<TDocNote>& notes)
{
    QHash<QString, qsizetype> index;
    index.reserve(notes.size());
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const QString key = DocKey(notes[i].Ref.RootId, notes[i].Ref.RelPath);
        // Keeping the first index gives the same note as a search from the front when a document
        // has several.
        if (!index.contains(key))
            index.insert(key, i);
    }
    return index;
}

// Picks the items whose notes travel with a share: documents inside a root, not folders or
// checklists.
static bool IsPlainFileItem(const TDocRef& item)
{
    return !item.RootId.isEmpty() && item.ChecklistId.isEmpty() && !item.IsFolder;
}

// Builds the body for the tree at id without changing the profile. extraRoots serves for folders
// that neither Roots nor Links knows. When the top itself is a received collection, checklists and
// notes of others are included too; for an own tree they are left out.
QString TDocProfile::CollectionShareBody(const QString& id, const QList<TDocRoot>& extraRoots) const
{
    const DateScope dates;
    const QStringList tree = CollectionTree(id);
    const qint32 topAt = CollectionIndex(id);
    const bool foreignTop = topAt >= 0 && !Collections[topAt].Owner.isEmpty();

    // Sorted id sets (A to Z folded key -> the id as first met).
    QMap<QString, QString> rootIds;
    QMap<QString, QString> checklistIds;
    QList<qint32> treeIndexes;

    JsonValue collections = JsonValue::Array();
    for (const QString& treeId : tree) {
        const qint32 at = CollectionIndex(treeId);
        if (at < 0)
            continue;
        // Remembered for the notes, which are written after the collections and follow the same
        // order.
        treeIndexes.append(at);
        // Works on a copy, because the sharing flags and the parent are changed for the body
        // alone.
        TDocCollection c = Collections[at];
        c.Shared = false;
        c.ShareEdit = false;
        // The parent lies outside the shared tree, so the receiver could not find it.
        if (treeId == id)
            c.ParentId.clear();
        collections.Append(CollectionToJson(c));
        for (const TDocRef& item : c.Items) {
            if (!item.RootId.isEmpty()) {
                const QString key = AsciiLower(item.RootId);
                if (!rootIds.contains(key))
                    rootIds.insert(key, item.RootId);
            } else if (!item.ChecklistId.isEmpty()) {
                const QString key = AsciiLower(item.ChecklistId);
                if (!checklistIds.contains(key))
                    checklistIds.insert(key, item.ChecklistId);
            }
        }
    }

    // The profile's own folders win over linked ones, and those over extraRoots. A null result
    // means that the folder is left out of the body.
    const auto findRoot = [&](const QString& rootId) -> const TDocRoot* {
        qint32 at = RootIndex(rootId);
        if (at >= 0)
            return &Roots[at];
        at = LinkIndex(rootId);
        if (at >= 0)
            return &Links[at];
        for (const TDocRoot& r : extraRoots)
            if (SameTextAscii(r.Id, rootId))
                return &r;
        return nullptr;
    };

    // Iterating the map writes the folders in the order of their folded ids, so the order of the
    // items does not affect this part.
    JsonValue folders = JsonValue::Array();
    for (const QString& rootId : std::as_const(rootIds))
        if (const TDocRoot* r = findRoot(rootId))
            folders.Append(RootToJson(*r));

    JsonValue checklists = JsonValue::Array();
    for (const TChecklist& c : Checklists) {
        // Walks the profile's list, so checklists come out in profile order and not in the order
        // the items name them.
        if ((!c.Owner.isEmpty() && !foreignTop) || !checklistIds.contains(AsciiLower(c.Id)))
            continue;
        checklists.Append(ChecklistToJson(c));
        for (const TCheckStep& step : c.Steps)
            for (const TDocRef& link : step.Links) {
                // The folders of the items are already written at this point, so a folder that
                // just a checklist link uses has to be added here. Recording the id first keeps a
                // second link to it from adding it again.
                if (link.RootId.isEmpty())
                    continue;
                const QString key = AsciiLower(link.RootId);
                if (rootIds.contains(key))
                    continue;
                rootIds.insert(key, link.RootId);
                if (const TDocRoot* r = findRoot(link.RootId))
                    folders.Append(RootToJson(*r));
            }
    }

    JsonValue notes = JsonValue::Array();
    const QHash<QString, qsizetype> own = FirstNoteIndex(Notes);
    const QHash<QString, qsizetype> others = foreignTop ? FirstNoteIndex(ForeignNotes) : QHash<QString, qsizetype>();
    QSet<QString> written;
    for (const qint32 at : treeIndexes)
        for (const TDocRef& item : Collections[at].Items) {
            if (!IsPlainFileItem(item))
                continue;
            const QString key = DocKey(item.RootId, item.RelPath);
            const auto mine = own.constFind(key);
            // An own note hides the note of others on the same document, even where both could be
            // sent.
            if (mine != own.constEnd()) {
                // The same document can sit in several collections of the tree, but its note is
                // written once.
                if (!written.contains(key)) {
                    notes.Append(NoteToJson(Notes[*mine]));
                    written.insert(key);
                }
            } else if (foreignTop) {
                const auto theirs = others.constFind(key);
                if (theirs != others.constEnd() && !written.contains(key)) {
                    notes.Append(NoteToJson(ForeignNotes[*theirs]));
                    written.insert(key);
                }
            }
        }

    JsonValue body = JsonValue::Object();
    body.Add(QStringLiteral("collections"), std::move(collections));
    body.Add(QStringLiteral("checklists"), std::move(checklists));
    body.Add(QStringLiteral("folders"), std::move(folders));
    body.Add(QStringLiteral("notes"), std::move(notes));
    return QString::fromLatin1(body.ToCompact());
}

// ---- merging the server's body of an own shared tree ------------------------------------

void TDocProfile::ApplyShareBody(const QString& id, const QString& body)
{
    const qint32 topAt = CollectionIndex(id);
    // Merging is for own trees; an unknown id or a received top leaves the profile untouched.
    if (topAt < 0 || !Collections[topAt].Owner.isEmpty())
        return;
    // A copy, not a reference, since trashing and replacing below change the list while the local
    // values are still needed.
    const TDocCollection localTop = Collections[topAt];

    QList<TDocCollection> inCollections;
    QList<TDocRoot> inRoots;
    QList<TChecklist> inChecklists;
    QList<TDocNote> inNotes;
    // The "-" is a placeholder owner that is cleared again before anything is stored. Edit right
    // is passed as false because it has no meaning for own data.
    ReadShareBody(body, QStringLiteral("-"), false, inCollections, inRoots, inChecklists, inNotes);
    // The list keeps the order of the body for placing the block later; the set answers whether an
    // id is present.
    QStringList incomingIds;
    QSet<QString> incomingKeys;
    for (const TDocCollection& c : inCollections) {
        incomingIds.append(c.Id);
        incomingKeys.insert(AsciiLower(c.Id));
    }
    // Has to come before any change: a body that failed to parse gives no collections, and going
    // on would trash all sub-collections of the tree.
    if (!incomingKeys.contains(AsciiLower(id)))
        return;

    // The tree and the checklists its items opened before the merge.
    const QStringList oldTree = CollectionTree(id);
    // Gathered now because the items are about to be replaced, and with them the trace of what
    // they opened.
    QStringList oldChecklists;
    for (const QString& treeId : oldTree) {
        const qint32 at = CollectionIndex(treeId);
        if (at < 0)
            continue;
        for (const TDocRef& item : Collections[at].Items)
            if (!item.ChecklistId.isEmpty())
                oldChecklists.append(item.ChecklistId);
    }

    // Sub-collections the body no longer lists go to the trash with what lies below them.
    for (const QString& treeId : oldTree)
        if (!SameTextAscii(treeId, id) && !incomingKeys.contains(AsciiLower(treeId)) && CollectionIndex(treeId) >= 0)
            TrashCollection(treeId);

    // Take in the body's collections; the top keeps its local name, place and sharing.
    for (TDocCollection c : inCollections) {
        c.Owner.clear();
        c.Shared = false;
        c.ShareEdit = false;
        c.CanEdit = false;
        // The body carries the top without its parent and sharing flags, so taking it over as it
        // is would detach the tree and end its sharing.
        if (SameTextAscii(c.Id, id)) {
            c.Id = localTop.Id;
            c.Name = localTop.Name;
            c.ParentId = localTop.ParentId;
            c.Shared = localTop.Shared;
            c.ShareEdit = localTop.ShareEdit;
        }
        const qint32 at = CollectionIndex(c.Id);
        if (at < 0)
            Collections.append(c);
        else if (Collections[at].Owner.isEmpty())
            Collections[at] = c;
        // A collection of others with that id stays as it is.
    }

    // The own collections of the body stand together where the top was, in body order.
    // An id the body repeats is placed once.
    QList<TDocCollection> block;
    QSet<QString> placed;
    for (const QString& inId : std::as_const(incomingIds)) {
        const QString key = AsciiLower(inId);
        if (placed.contains(key))
            continue;
        placed.insert(key);
        const qint32 at = CollectionIndex(inId);
        // Reads the merged entry back from Collections, so entries of others that kept their place
        // are left out of the block.
        if (at >= 0 && Collections[at].Owner.isEmpty())
            block.append(Collections[at]);
    }
    qsizetype p = CollectionIndex(id);
    // Runs from the end so that removals do not shift entries still to be visited. Each removal in
    // front of p moves it down: with the tree at indexes 1 and 3 and the top at 3, p ends at 2,
    // behind the two entries that stay.
    for (qsizetype i = Collections.size() - 1; i >= 0; --i) {
        const TDocCollection& c = Collections[i];
        if (c.Owner.isEmpty() && incomingKeys.contains(AsciiLower(c.Id))) {
            Collections.removeAt(i);
            if (i < p)
                --p;
        }
    }
    p = std::clamp<qsizetype>(p, 0, Collections.size());
    for (qsizetype i = 0; i < block.size(); ++i)
        Collections.insert(p + i, block[i]);

    // Checklists: own ones are replaced or added; those of others stay.
    for (TChecklist c : inChecklists) {
        c.Owner.clear();
        c.CanEdit = false;
        const qint32 at = ChecklistIndex(c.Id);
        if (at < 0)
            Checklists.append(c);
        else if (Checklists[at].Owner.isEmpty())
            Checklists[at] = c;
    }

    // Checklists that only removed items opened go to the trash.
    // (Trashing one checklist removes only its own items, so the set of used ids holds.)
    QSet<QString> used;
    // Looks through the whole profile, received collections included, so a checklist still opened
    // elsewhere is kept.
    for (const TDocCollection& c : std::as_const(Collections))
        for (const TDocRef& item : c.Items)
            if (!item.ChecklistId.isEmpty())
                used.insert(AsciiLower(item.ChecklistId));
    // oldChecklists can name the same checklist twice, hence the test that it is still there.
    for (const QString& checklistId : std::as_const(oldChecklists))
        if (!used.contains(AsciiLower(checklistId)) && ChecklistIndex(checklistId) >= 0)
            TrashChecklist(checklistId, id);

    // Folders the items refer to that this profile does not know yet.
    for (const TDocRoot& r : std::as_const(inRoots))
        if (RootIndex(r.Id) < 0 && LinkIndex(r.Id) < 0)
            Links.append(r);

    // Notes on the tree's plain files follow the body. This is SetNote (own note, else a
    // note of others, compared with the body's text) over indexes built once.
    QHash<QString, QList<qsizetype>> own;  // key -> indexes into Notes, ascending
    for (qsizetype i = 0; i < Notes.size(); ++i)
        own[DocKey(Notes[i].Ref.RootId, Notes[i].Ref.RelPath)].append(i);
    const QHash<QString, qsizetype> others = FirstNoteIndex(ForeignNotes);
    const QHash<QString, qsizetype> incoming = FirstNoteIndex(inNotes);
    // Removals are put off until the end, because removing at once would shift the indexes held in
    // own.
    QList<qsizetype> removed;
    const auto ownAt = [&](const QString& key) -> qsizetype {
        const auto it = own.constFind(key);
        return (it == own.constEnd() || it->isEmpty()) ? -1 : it->first();
    };
    // Needs ownAt(key) to be 0 or more. A further own note on the same document then becomes the
    // first.
    const auto removeOwn = [&](const QString& key) {
        removed.append(ownAt(key));
        own[key].removeFirst();
    };
    const double now = docprofile::NowDays();

    // The tree is computed afresh, since the merge may have added, removed or moved collections.
    for (const QString& treeId : CollectionTree(id)) {
        const qint32 at = CollectionIndex(treeId);
        if (at < 0)
            continue;
        for (const TDocRef& item : Collections[at].Items) {
            if (!IsPlainFileItem(item))
                continue;
            const QString key = DocKey(item.RootId, item.RelPath);
            const qsizetype mine = ownAt(key);
            const auto in = incoming.constFind(key);
            // No note in the body means it was deleted there, so the own one goes too.
            if (in == incoming.constEnd()) {
                if (mine >= 0)
                    removeOwn(key);
                continue;
            }
            const TDocNote& theirs = inNotes[*in];
            QString here;
            if (mine >= 0)
                here = Notes[mine].Text;
            else if (const auto o = others.constFind(key); o != others.constEnd())
                here = ForeignNotes[*o].Text;
            // Equal text changes nothing, so author and time stay. It also avoids an own copy of a
            // note that others already supply.
            if (here == theirs.Text)
                continue;
            // ReadShareBody lets a note of blanks through, as its text is not empty. Trimmed to
            // nothing, it counts as a deletion here.
            const QString text = TrimText(theirs.Text);
            if (text.isEmpty()) {
                if (mine >= 0)
                    removeOwn(key);
                continue;
            }
            // Starting from the present note keeps the fields that are not set below.
            TDocNote note = mine >= 0 ? Notes[mine] : TDocNote();
            note.Ref.RootId = item.RootId;
            note.Ref.RelPath = item.RelPath;
            // A body without a usable time gets the time of this merge.
            note.Ref.At = theirs.Ref.At > 0 ? theirs.Ref.At : now;
            note.Ref.IsFolder = false;
            note.Ref.ChecklistId.clear();
            note.Text = text;
            if (!theirs.By.isEmpty())
                note.By = theirs.By;
            note.Owner.clear();
            if (mine >= 0) {
                Notes[mine] = note;
            } else {
                Notes.append(note);
                // Registers the new note so that a second item for the same document finds it and
                // does not append another.
                own[key].append(Notes.size() - 1);
            }
        }
    }
    // Removing from the highest index down keeps the lower ones valid: for 5 and 2, note 5 goes
    // first. The other way round, 5 would already mean the next note.
    std::sort(removed.begin(), removed.end());
    for (qsizetype i = removed.size() - 1; i >= 0; --i)
        Notes.removeAt(removed[i]);
}

// ---- received collections ----------------------------------------------------------------

void TDocProfile::SetForeignCollections(const QList<TDocCollection>& collections)
{
    // Replaces the whole received set; own collections keep their order. The new ones are appended
    // as given, so they need a non-empty Owner to count as received and be replaced by the next
    // call.
    Collections.removeIf([](const TDocCollection& c) { return !c.Owner.isEmpty(); });
    QSet<QString> ids;
    for (const TDocCollection& c : Collections)
        ids.insert(AsciiLower(c.Id));
    for (const TDocCollection& c : collections) {
        const QString key = AsciiLower(c.Id);
        // An own collection wins over a received one with the same id, and the first of two
        // received ones wins.
        if (ids.contains(key))
            continue;
        ids.insert(key);
        Collections.append(c);
    }
}

}  // namespace pelidor
