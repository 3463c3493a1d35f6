/*
 * Exercises how a TDocProfile shares collection trees: who owns and may edit what, how a tree is
 * written as a JSON body, how a received body is read, and how a returned body is merged into the
 * own tree. Small builders make refs, collections, roots and notes, leaving the remaining fields
 * at their defaults. Writing tests compare or re-read what CollectionShareBody returns, and
 * reading tests feed raw JSON to ReadShareBody. Merge tests start from MergeBase, change a copy of
 * the matching BodyParts, turn it into text and hand that to ApplyShareBody on a fresh profile.
 * Ids match regardless of letter case, so many cases deliberately spell an id in lower case.
 */
#include "core/SharedCollections.h"

#include "core/ProfileText.h"
#include "platform/DateTime.h"
#include "support/TestEnv.h"

#include <functional>
#include <ostream>

using namespace pelidor;
using namespace pelidor::test;
using namespace pelidor::ProfileJson;

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in the
// namespace of QString, the global one in a default Qt build. Moved into the unnamed namespace
// below, it would no longer be found and failures would print strings less readably.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A file or folder is addressed by root id plus relative path. At is left unset here, which the
// body writer turns into "at":"".
TDocRef Doc(const QString& root, const QString& path, bool folder = false)
{
    TDocRef r;
    r.RootId = root;
    r.RelPath = path;
    r.IsFolder = folder;
    return r;
}

// A checklist entry in a collection has neither root nor path. Both are still written, as empty
// strings, and it is the "checklist" key that tells it from a file.
TDocRef ChecklistItem(const QString& id)
{
    TDocRef r;
    r.ChecklistId = id;
    return r;
}

TDocRef Web(const QString& id, const QString& name, const QString& url)
{
    TDocRef r;
    r.WebId = id;
    r.WebName = name;
    r.WebUrl = url;
    return r;
}

// An empty owner makes the collection an own one; a name makes it received. Color keeps its
// default, which appears as -1 in the expected body of ShareBodyOfAnOwnTree.
TDocCollection Coll(const QString& id, const QString& name, const QString& parent, QList<TDocRef> items = {},
                    const QString& owner = {})
{
    TDocCollection c;
    c.Id = id;
    c.Name = name;
    c.ParentId = parent;
    c.Items = std::move(items);
    c.Owner = owner;
    return c;
}

// VolumeLabel and Marked stay at their defaults, written as "" and false. A test that needs a
// marked root sets the flag afterwards.
TDocRoot Root(const QString& id, const QString& name, TRootKind kind, const QString& sub, const QString& full)
{
    TDocRoot r;
    r.Id = id;
    r.Name = name;
    r.Kind = kind;
    r.SubPath = sub;
    r.FullPath = full;
    return r;
}

// The time goes into Ref.At as a count of days with a fraction. 0 means no time and is written as
// an empty string, which the merge tests rely on to get a note without a time. An empty owner
// marks an own note.
TDocNote Note(const QString& root, const QString& rel, const QString& text, double at = 0, const QString& by = {},
              const QString& owner = {})
{
    TDocNote n;
    n.Ref = Doc(root, rel);
    n.Ref.At = at;
    n.Text = text;
    n.By = by;
    n.Owner = owner;
    return n;
}

// Keeps list order, so comparing the result checks the placement of collections as well as their
// presence.
QStringList Ids(const QList<TDocCollection>& list)
{
    QStringList ids;
    for (const TDocCollection& c : list)
        ids.append(c.Id);
    return ids;
}

// Writes what it is given without selecting or checking anything, unlike CollectionShareBody,
// which picks the records that belong to a tree. That lets a test build bodies that a regular
// writer would not produce, such as repeated ids or notes on files outside the tree.
QString Body(const QList<TDocCollection>& collections, const QList<TChecklist>& checklists = {},
             const QList<TDocRoot>& roots = {}, const QList<TDocNote>& notes = {})
{
    JsonValue body = JsonValue::Object();
    JsonValue a = JsonValue::Array();
    for (const TDocCollection& c : collections)
        a.Append(CollectionToJson(c));
    body.Add(QStringLiteral("collections"), std::move(a));
    // The array was moved into the body just before, so it needs a new value before anything is
    // appended again. The same holds for the two assignments further down.
    a = JsonValue::Array();
    for (const TChecklist& c : checklists)
        a.Append(ChecklistToJson(c));
    body.Add(QStringLiteral("checklists"), std::move(a));
    a = JsonValue::Array();
    for (const TDocRoot& r : roots)
        a.Append(RootToJson(r));
    body.Add(QStringLiteral("folders"), std::move(a));
    a = JsonValue::Array();
    for (const TDocNote& n : notes)
        a.Append(NoteToJson(n));
    body.Add(QStringLiteral("notes"), std::move(a));
    return body.ToCompactText();
}

}  // namespace

// ---- ownership -------------------------------------------------------------------------------

TEST(SharedCollections, OwnershipAndLocks)
{
    TDocProfile p;
    p.Collections = {Coll(QStringLiteral("own"), {}, {}), Coll(QStringLiteral("ro"), {}, {}, {}, QStringLiteral("Ben")),
                     Coll(QStringLiteral("rw"), {}, {}, {}, QStringLiteral("Ben"))};
    // Makes "rw" the received collection that may be edited. It is therefore foreign but not
    // locked, while "ro" is both.
    p.Collections[2].CanEdit = true;
    const struct {
        qint32 index;
        bool foreign;
        bool locked;
    } cases[] = {{0, false, false}, {1, true, true}, {2, true, false}, {-1, false, false}, {3, false, false}};
    // The indexes -1 and 3 lie just outside the three collections. Both queries must answer false
    // there instead of reading the list.
    for (const auto& c : cases) {
        EXPECT_EQ(p.IsForeign(c.index), c.foreign) << c.index;
        EXPECT_EQ(p.IsLocked(c.index), c.locked) << c.index;
        // The static variant takes a collection, not an index, so the test itself has to keep the
        // out-of-range cases away from the list.
        if (c.index >= 0 && c.index < 3) {
            EXPECT_EQ(TDocProfile::IsLockedCollection(p.Collections[c.index]), c.locked);
        }
    }
}

TEST(SharedCollections, TreeTopAndSameOwnerTree)
{
    TDocProfile p;
    // Three shapes of tree: B2 below B1 through a parent id in another letter case, B3 whose
    // parent does not exist, and L1 and L2 that are each other's parent. O1 and O2 are the own
    // pair to compare against.
    p.Collections = {Coll(QStringLiteral("B1"), {}, {}, {}, QStringLiteral("Ben")),
                     Coll(QStringLiteral("B2"), {}, QStringLiteral("b1"), {}, QStringLiteral("Ben")),
                     Coll(QStringLiteral("B3"), {}, QStringLiteral("gone"), {}, QStringLiteral("Ben")),
                     Coll(QStringLiteral("O1"), {}, {}),
                     Coll(QStringLiteral("O2"), {}, QStringLiteral("O1")),
                     Coll(QStringLiteral("L1"), {}, QStringLiteral("L2"), {}, QStringLiteral("Cleo")),
                     Coll(QStringLiteral("L2"), {}, QStringLiteral("L1"), {}, QStringLiteral("Cleo"))};
    EXPECT_EQ(p.TreeTopOf(QStringLiteral("b2")), QStringLiteral("B1"));
    EXPECT_EQ(p.TreeTopOf(QStringLiteral("B3")), QStringLiteral("B3"));  // a dangling parent
    EXPECT_EQ(p.TreeTopOf(QStringLiteral("none")), QString());
    EXPECT_EQ(p.TreeTopOf(QString()), QString());
    // A loop ends after Count + 1 steps: 8 steps from L1 end on L2.
    EXPECT_EQ(p.TreeTopOf(QStringLiteral("L1")), QStringLiteral("L2"));

    // Both collections need the same owner and the same top. B1 and B3 (0, 2) are both Ben's, but
    // B3 is its own top because its parent is missing. L1 and L2 (5, 6) fail too: with the fixed
    // step count L1 ends on L2 and L2 ends on L1, so the tops differ. Index 7 is one past the end,
    // and -1 is before the start.
    const struct {
        qint32 a, b;
        bool same;
    } cases[] = {{0, 1, true}, {0, 2, false}, {3, 4, true}, {0, 3, false}, {4, 1, false}, {5, 6, false}, {0, 7, false}, {-1, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(p.SameOwnerTree(c.a, c.b), c.same) << c.a << "," << c.b;
}

TEST(SharedCollections, SharedTopOfTakesTheHighestOwnSharedCollection)
{
    TDocProfile p;
    p.Collections = {Coll(QStringLiteral("F"), {}, {}, {}, QStringLiteral("Ben")),
                     Coll(QStringLiteral("A"), {}, QStringLiteral("F")),
                     Coll(QStringLiteral("B"), {}, QStringLiteral("A")),
                     Coll(QStringLiteral("C"), {}, QStringLiteral("B"))};
    // F is Ben's, so its Shared flag must not count: the walk up from C through B and A finds no
    // own shared collection and the result is empty.
    p.Collections[0].Shared = true;
    EXPECT_EQ(p.SharedTopOf(QStringLiteral("C")), QString());
    // Now B is the nearest shared one above C. Once A is shared as well, the answer moves up to A,
    // so the walk must not stop at the first hit.
    p.Collections[2].Shared = true;
    EXPECT_EQ(p.SharedTopOf(QStringLiteral("c")), QStringLiteral("B"));
    p.Collections[1].Shared = true;
    EXPECT_EQ(p.SharedTopOf(QStringLiteral("C")), QStringLiteral("A"));  // stops below the received F
    EXPECT_EQ(p.SharedTopOf(QString()), QString());
}

// ---- writing a body ----------------------------------------------------------------------------

TEST(SharedCollections, ShareBodyOfAnOwnTree)
{
    TDocProfile p;
    // The top uses this root under two spellings, {r1} and {R1}. The expected text keeps both
    // spellings in the items but lists the folder once, under the spelling stored here.
    p.Roots = {Root(QStringLiteral("{R1}"), QStringLiteral("Docs"), rkDocuments, QStringLiteral("Sub"),
                    QStringLiteral("/home/a/Documents/Sub"))};
    p.Roots[0].Marked = true;
    p.Links = {Root(QStringLiteral("{L1}"), QStringLiteral("Scans"), rkFolder, {}, QStringLiteral("/srv/scans"))};
    // Roots passed in by the caller, in addition to the profile's own Roots and Links. {X1} is
    // known from nowhere else, so its folder entry proves that this list is searched.
    const QList<TDocRoot> extra = {Root(QStringLiteral("{X1}"), QStringLiteral("Theirs"), rkFolder, {}, QStringLiteral("/mnt/x"))};
    // The parent {P} is outside the shared tree, so the body must show the top with an empty
    // parent. a.txt is listed twice on purpose: both items are written, its note once.
    TDocCollection top = Coll(QStringLiteral("{T}"), QStringLiteral("Team"), QStringLiteral("{P}"),
                              {Doc(QStringLiteral("{r1}"), QStringLiteral("a.txt")), ChecklistItem(QStringLiteral("{K}")),
                               Doc(QStringLiteral("{R1}"), QStringLiteral("a.txt")), Doc(QStringLiteral("{R1}"), QStringLiteral("Folder"), true),
                               Web(QStringLiteral("{W}"), QStringLiteral("Wiki"), QStringLiteral("https://wiki.example.com"))});
    // Neither sharing flag appears in the expected text; they are local settings of the sender.
    top.Shared = true;
    top.ShareEdit = true;
    top.Color = 3;
    // {P} itself must not be written, although it is the parent of the top. {MISSING} is a root
    // that no list knows: its item is still written, but there is no folder entry for it.
    p.Collections = {Coll(QStringLiteral("{P}"), QStringLiteral("Parent"), {}), top,
                     Coll(QStringLiteral("{S}"), QStringLiteral("Sub"), QStringLiteral("{T}"),
                          {Doc(QStringLiteral("{X1}"), QStringLiteral("x.txt")), Doc(QStringLiteral("{MISSING}"), QStringLiteral("m.txt"))})};
    TCheckStep step;
    step.Id = QStringLiteral("{D}");
    step.Text = QStringLiteral("Do");
    // A root can be needed by a checklist step alone. No collection item uses {L1}, yet the
    // folders must include it.
    step.Links = {Doc(QStringLiteral("{L1}"), QStringLiteral("scan.pdf"))};
    // {K2} is opened by no item in the tree, so the body leaves it out.
    p.Checklists = {TChecklist{QStringLiteral("{K}"), QStringLiteral("Check"), {step}, 0, 0, {}, false},
                    TChecklist{QStringLiteral("{K2}"), QStringLiteral("Unused"), {}, 0, 0, {}, false}};
    p.Notes = {Note(QStringLiteral("{R1}"), QStringLiteral("a.txt"), QStringLiteral("note a"), 0, QStringLiteral("Anna")),
               Note(QStringLiteral("{X1}"), QStringLiteral("x.txt"), QStringLiteral("note x"))};
    // A note received from someone else on a file that the tree does list. Since the tree is an
    // own one, the expected notes do not contain it.
    p.ForeignNotes = {Note(QStringLiteral("{MISSING}"), QStringLiteral("m.txt"), QStringLiteral("theirs"), 0, {}, QStringLiteral("Ben"))};

    // The comparison is on exact text, so the order of keys counts too. Optional keys appear only
    // when they carry something: "folder" on the folder item, "by" on the note that has an author.
    // The adjacent raw strings join into one text without line breaks.
    const QString expected = QStringLiteral(
        R"({"collections":[{"id":"{T}","name":"Team","parent":"","color":3,"items":[{"root":"{r1}","path":"a.txt","at":""},)"
        R"({"root":"","path":"","at":"","checklist":"{K}"},{"root":"{R1}","path":"a.txt","at":""},)"
        R"({"root":"{R1}","path":"Folder","at":"","folder":true},{"root":"","path":"","at":"","id":"{W}","name":"Wiki","url":"https://wiki.example.com"}]},)"
        R"({"id":"{S}","name":"Sub","parent":"{T}","color":-1,"items":[{"root":"{X1}","path":"x.txt","at":""},{"root":"{MISSING}","path":"m.txt","at":""}]}],)"
        R"("checklists":[{"id":"{K}","title":"Check","created":"","changed":"","steps":[{"id":"{D}","text":"Do","links":[{"root":"{L1}","path":"scan.pdf","at":""}],"images":[]}]}],)"
        R"("folders":[{"id":"{R1}","name":"Docs","kind":"documents","sub":"Sub","fullPath":"/home/a/Documents/Sub","volumeLabel":"","marked":true},)"
        R"({"id":"{X1}","name":"Theirs","kind":"folder","sub":"","fullPath":"/mnt/x","volumeLabel":"","marked":false},)"
        R"({"id":"{L1}","name":"Scans","kind":"folder","sub":"","fullPath":"/srv/scans","volumeLabel":"","marked":false}],)"
        R"("notes":[{"root":"{R1}","path":"a.txt","at":"","text":"note a","by":"Anna"},{"root":"{X1}","path":"x.txt","at":"","text":"note x"}]})");
    EXPECT_EQ(p.CollectionShareBody(QStringLiteral("{T}"), extra).toStdString(), expected.toStdString());
}

TEST(SharedCollections, ShareBodyOfAReceivedTreeCarriesTheOthersRecords)
{
    TDocProfile p;
    p.Collections = {Coll(QStringLiteral("{F}"), QStringLiteral("Theirs"), {},
                          {Doc(QStringLiteral("{R}"), QStringLiteral("a.txt")), Doc(QStringLiteral("{R}"), QStringLiteral("b.txt")),
                           ChecklistItem(QStringLiteral("{KB}"))},
                          QStringLiteral("Ben"))};
    p.Checklists = {TChecklist{QStringLiteral("{KB}"), QStringLiteral("Theirs"), {}, 0, 0, QStringLiteral("Ben"), false}};
    // a.txt has both an own note and one from Ben, b.txt only Ben's. The body may carry one note
    // per file, so "mine" has to win for a.txt and "theirs b" fills in for b.txt, which gives the
    // two notes checked below.
    p.Notes = {Note(QStringLiteral("{R}"), QStringLiteral("a.txt"), QStringLiteral("mine"))};
    p.ForeignNotes = {Note(QStringLiteral("{R}"), QStringLiteral("a.txt"), QStringLiteral("theirs a"), 0, {}, QStringLiteral("Ben")),
                      Note(QStringLiteral("{R}"), QStringLiteral("b.txt"), QStringLiteral("theirs b"), 0, {}, QStringLiteral("Ben"))};
    QList<TDocCollection> colls;
    QList<TDocRoot> roots;
    QList<TChecklist> checklists;
    QList<TDocNote> notes;
    // Reads the body back instead of comparing text, which also shows that the writer and the
    // reader agree on the format.
    ReadShareBody(p.CollectionShareBody(QStringLiteral("{F}"), {}), QStringLiteral("Ben"), false, colls, roots, checklists, notes);
    EXPECT_EQ(Ids(colls), QStringList{QStringLiteral("{F}")});
    ASSERT_EQ(checklists.size(), 1);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].Text, QStringLiteral("mine"));
    EXPECT_EQ(notes[1].Text, QStringLiteral("theirs b"));

    // The same checklist is not written for an own tree.
    p.Collections[0].Owner.clear();
    // With the owner cleared the collection counts as own while the checklist still belongs to
    // Ben. The collection is named "Theirs" as well, but a collection's name is written under
    // "name", so searching for the "title" key can only hit the checklist.
    EXPECT_FALSE(p.CollectionShareBody(QStringLiteral("{F}"), {}).contains(QLatin1String("\"title\":\"Theirs\"")));
}

// ---- reading a body -------------------------------------------------------------------------------

TEST(SharedCollections, ReadShareBodyMarksOwnerAndEditRightAndAppends)
{
    // Each of the four lists holds one usable entry beside broken ones: a missing or empty id, a
    // number in place of an object, a note without a path, a note without text. A broken entry is
    // skipped alone and must not cost the good one next to it. The collection also claims shared
    // and shareEdit, which the reader has to ignore.
    const QString body = QStringLiteral(
        R"({"collections":[{"id":"{C}","name":"C","shared":true,"shareEdit":true,"items":[]},{"name":"no id"},7],)"
        R"("folders":[{"id":"{R}","fullPath":"/srv/x"},{"id":""}],)"
        R"("checklists":[{"id":"{K}","title":"K"},{"title":"no id"}],)"
        R"("notes":[{"root":"{R}","path":"a.txt","text":"n"},{"root":"{R}","path":"","text":"no path"},{"root":"{R}","path":"b.txt","text":""}]})");
    // An empty owner name cannot be stored as it is, because an empty Owner marks a record as own.
    // The reader puts "someone" in its place, so the records stay foreign.
    const struct {
        const char* owner;
        bool edit;
        const char* marked;
    } cases[] = {{"Ben", true, "Ben"}, {"Ben", false, "Ben"}, {"", true, "someone"}, {"", false, "someone"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        // Starts with one entry to show that the reader appends to the caller's list and does not
        // clear it first.
        QList<TDocCollection> colls = {Coll(QStringLiteral("kept"), {}, {})};
        QList<TDocRoot> roots;
        QList<TChecklist> checklists;
        QList<TDocNote> notes;
        ReadShareBody(body, QString::fromUtf8(c.owner), c.edit, colls, roots, checklists, notes);
        ASSERT_EQ(Ids(colls), QStringList({QStringLiteral("kept"), QStringLiteral("{C}")}));
        const TDocCollection& read = colls[1];
        EXPECT_EQ(read.Owner, QString::fromUtf8(c.marked));
        EXPECT_EQ(read.CanEdit, c.edit);
        // The flags describe sharing by the profile's own user. Taken over from the body, they
        // would present a received collection as one shared from here.
        EXPECT_FALSE(read.Shared);
        EXPECT_FALSE(read.ShareEdit);
        ASSERT_EQ(roots.size(), 1);
        EXPECT_EQ(roots[0].FullPath, QStringLiteral("/srv/x"));
        ASSERT_EQ(checklists.size(), 1);
        EXPECT_EQ(checklists[0].Owner, QString::fromUtf8(c.marked));
        EXPECT_EQ(checklists[0].CanEdit, c.edit);
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes[0].Owner, QString::fromUtf8(c.marked));
    }

    // An empty text, text that is not JSON, an array at the top level, and an object where the
    // list of collections should be. In each case the four lists stay untouched.
    for (const char* bad : {"", "not json", "[{\"collections\":[]}]", "{\"collections\":{\"id\":\"x\"}}"}) {
        QList<TDocCollection> colls;
        QList<TDocRoot> roots;
        QList<TChecklist> checklists;
        QList<TDocNote> notes;
        ReadShareBody(QString::fromUtf8(bad), QStringLiteral("Ben"), true, colls, roots, checklists, notes);
        EXPECT_TRUE(colls.isEmpty() && roots.isEmpty() && checklists.isEmpty() && notes.isEmpty()) << bad;
    }
}

TEST(SharedCollections, ReadShareBodyReadsBesideDeepNestingAndQuietlySkipsTooDeepText)
{
    // The deep brackets sit under a key the reader does not use, after a valid collection. At 1000
    // levels the collection is still read. At 1000000 the text as a whole is refused, so even the
    // collection that comes before the brackets is not returned.
    const struct {
        int levels;
        qsizetype read;
    } cases[] = {{1000, 1}, {1000000, 0}};
    for (const auto& c : cases) {
        const QString body = QStringLiteral(R"({"collections":[{"id":"{C}","name":"C","items":[]}],"later":)")
                             + QString(c.levels, QLatin1Char('[')) + QString(c.levels, QLatin1Char(']'))
                             + QLatin1Char('}');
        QList<TDocCollection> colls;
        QList<TDocRoot> roots;
        QList<TChecklist> checklists;
        QList<TDocNote> notes;
        ReadShareBody(body, QStringLiteral("Ben"), true, colls, roots, checklists, notes);
        EXPECT_EQ(colls.size(), c.read) << c.levels;
    }
}

TEST(SharedCollections, ReadShareBodyKeepsOnlySafeLinksAndContainedPaths)
{
    // The doubled backslashes are JSON escapes: docs\\..\\..\\x in the raw string reaches the
    // reader as docs\..\..\x. Web addresses pass only with http or https in any letter case, so
    // the leading space in w5 already rules it out. A path fails if it is absolute, has a drive
    // prefix or contains a ".." segment, but "..notes/a..b.txt" passes because its dots are part
    // of longer names.
    const QString body = QStringLiteral(
        R"({"collections":[{"id":"{C}","items":[)"
        R"({"id":"w1","url":"https://ok.example.com"},{"id":"w2","url":"HTTP://ok.example.com"},)"
        R"({"id":"w3","url":"javascript:alert(0)+1"},{"id":"w4","url":"file:///home/a/.ssh/id_rsa"},{"id":"w5","url":" https://x"},)"
        R"({"root":"{R}","path":"docs/a.txt"},{"root":"{R}","path":"../../etc/passwd"},{"root":"{R}","path":"/etc/passwd"},)"
        R"({"root":"{R}","path":"docs\\..\\..\\x"},{"root":"{R}","path":"C:\\Windows"},{"root":"{R}","path":"..notes/a..b.txt"},)"
        R"({"root":"","path":"","checklist":"{K}"},{"root":"","path":"","id":"s","computers":"{}"}]}],)"
        R"("checklists":[{"id":"{K}","steps":[{"id":"s","links":[{"root":"{R}","path":"ok.pdf"},{"root":"{R}","path":"..\\up.pdf"},)"
        R"({"id":"w","url":"ftp://files"}],"webs":[{"url":"vbscript:x"},{"url":"https://fine"}]}]}],)"
        R"("notes":[{"root":"{R}","path":"docs/a.txt","text":"fine"},{"root":"{R}","path":"../a.txt","text":"outside"}]})");
    QList<TDocCollection> colls;
    QList<TDocRoot> roots;
    QList<TChecklist> checklists;
    QList<TDocNote> notes;
    ReadShareBody(body, QStringLiteral("Ben"), true, colls, roots, checklists, notes);
    ASSERT_EQ(colls.size(), 1);
    QStringList kept;
    // Picks the one identifier that is set for the kind of item. An entry with "id" and "url" is
    // read into WebId, one with "id" and "computers" into FilterId, and a plain file is left with
    // its path.
    for (const TDocRef& r : colls[0].Items)
        kept.append(!r.WebId.isEmpty() ? r.WebId : !r.FilterId.isEmpty() ? r.FilterId : !r.ChecklistId.isEmpty() ? r.ChecklistId : r.RelPath);
    EXPECT_EQ(kept, QStringList({QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("docs/a.txt"),
                                 QStringLiteral("..notes/a..b.txt"), QStringLiteral("{K}"), QStringLiteral("s")}));
    ASSERT_EQ(checklists.size(), 1);
    ASSERT_EQ(checklists[0].Steps[0].Links.size(), 1);
    EXPECT_EQ(checklists[0].Steps[0].Links[0].RelPath, QStringLiteral("ok.pdf"));
    ASSERT_EQ(checklists[0].Steps[0].Webs.size(), 1);
    // Notes go through the path rule too, so the one on ../a.txt is dropped.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].Text, QStringLiteral("fine"));
}

// ---- merging a body into an own shared tree ----------------------------------------------------------

namespace {

// Collections in order: O1 (own, elsewhere), T (own shared top), X (Ben's), S1 (below T), S2 (below S1).
TDocProfile MergeBase()
{
    TDocProfile p;
    p.Roots = {Root(QStringLiteral("{R}"), QStringLiteral("Docs"), rkFolder, {}, QStringLiteral("/docs"))};
    // The placement of checklists matters to the trash cases: K1 is opened only by the top and K2
    // only by S1, so removing one of those openers leaves the checklist without any.
    TDocCollection top = Coll(QStringLiteral("{T}"), QStringLiteral("Team"), {},
                              {Doc(QStringLiteral("{R}"), QStringLiteral("a.txt")), ChecklistItem(QStringLiteral("{K1}")),
                               Doc(QStringLiteral("{R}"), QStringLiteral("c.txt"))});
    top.Shared = true;
    top.ShareEdit = true;
    top.Color = 1;
    // X sits between the top and its sub-collections, so the tree is not one block to begin with
    // and the merge has something to gather. Unchanged and several checks pick collections by
    // index, so a change of order here has to be followed there.
    p.Collections = {Coll(QStringLiteral("{O1}"), QStringLiteral("Other"), {}),
                     top,
                     Coll(QStringLiteral("{X}"), QStringLiteral("Theirs"), {}, {Doc(QStringLiteral("{R}"), QStringLiteral("x.txt"))},
                          QStringLiteral("Ben")),
                     Coll(QStringLiteral("{S1}"), QStringLiteral("Sub one"), QStringLiteral("{T}"),
                          {Doc(QStringLiteral("{R}"), QStringLiteral("b.txt")), ChecklistItem(QStringLiteral("{K2}"))}),
                     Coll(QStringLiteral("{S2}"), QStringLiteral("Sub two"), QStringLiteral("{S1}"))};
    p.Checklists = {TChecklist{QStringLiteral("{K1}"), QStringLiteral("One"), {}, 0, 0, {}, false},
                    TChecklist{QStringLiteral("{K2}"), QStringLiteral("Two"), {}, 0, 0, {}, false},
                    TChecklist{QStringLiteral("{KX}"), QStringLiteral("Theirs"), {}, 0, 0, QStringLiteral("Ben"), false}};
    // a.txt and b.txt are files of the tree, z.txt is in no collection. A merge may touch the
    // first two notes but never the third.
    p.Notes = {Note(QStringLiteral("{R}"), QStringLiteral("a.txt"), QStringLiteral("old a"), 46000.5, QStringLiteral("Anna")),
               Note(QStringLiteral("{R}"), QStringLiteral("b.txt"), QStringLiteral("old b"), 46001.5, QStringLiteral("Anna")),
               Note(QStringLiteral("{R}"), QStringLiteral("z.txt"), QStringLiteral("old z"), 46002.5)};
    // c.txt is in the top's items but has only a note from Ben. It serves to show when a merge
    // creates an own note over someone else's.
    p.ForeignNotes = {Note(QStringLiteral("{R}"), QStringLiteral("c.txt"), QStringLiteral("theirs c"), 46000, QStringLiteral("Ben"),
                           QStringLiteral("Ben"))};
    return p;
}

// Returns a reference into the profile, valid only while p lives and its list is not changed. A
// missing id reports a failure and yields an empty static collection, so the caller does not index
// with -1. ASSERT_GE is no option here, since it needs a function returning void.
const TDocCollection& Find(const TDocProfile& p, const QString& id)
{
    static const TDocCollection none;
    const qint32 at = p.CollectionIndex(id);
    EXPECT_GE(at, 0) << id.toStdString();
    return at >= 0 ? p.Collections[at] : none;
}

QString NoteText(const TDocProfile& p, const QString& rel)
{
    const qint32 at = p.NoteIndex(QStringLiteral("{R}"), rel);
    return at >= 0 ? p.Notes[at].Text : QStringLiteral("<none>");
}

// The body the server would send back unchanged, with its collections, checklists and notes.
struct BodyParts {
    QList<TDocCollection> Collections;
    QList<TChecklist> Checklists;
    // Left empty by Unchanged; the case about unknown roots fills it.
    QList<TDocRoot> Roots;
    QList<TDocNote> Notes;
};

BodyParts Unchanged()
{
    const TDocProfile p = MergeBase();
    BodyParts b;
    // The top and its two sub-collections by their index in MergeBase. O1 is outside the tree and
    // X is Ben's, so neither belongs in the body.
    b.Collections = {p.Collections[1], p.Collections[3], p.Collections[4]};
    // A shared body has no parent for its top. MergeBase already gives the top none, so this only
    // matters if that changes.
    b.Collections[0].ParentId.clear();
    b.Checklists = {p.Checklists[0], p.Checklists[1]};
    // The note on z.txt is left out because no collection in the tree lists that file.
    b.Notes = {p.Notes[0], p.Notes[1]};
    return b;
}

QString BodyOf(const BodyParts& b)
{
    return Body(b.Collections, b.Checklists, b.Roots, b.Notes);
}

}  // namespace

TEST(SharedCollectionsMerge, BodiesThatMustChangeNothing)
{
    // A clock under the test's control, so that a time stamped by the merge can be predicted and
    // does not vary between runs.
    auto clock = std::make_shared<ManualClock>();
    ClockScope scope(clock);
    BodyParts withoutTop = Unchanged();
    withoutTop.Collections.removeFirst();
    // The body does contain {X} as its top, so nothing is wrong with the body itself. It must be
    // refused because the profile's {X} belongs to Ben.
    BodyParts foreignTop = Unchanged();
    foreignTop.Collections.append(Coll(QStringLiteral("{X}"), QStringLiteral("Renamed"), {}));
    const struct {
        const char* what;
        const char* id;
        QString body;
    } cases[] = {
        {"the body lacks the top", "{T}", BodyOf(withoutTop)},
        {"an id the profile does not have", "{NEW}", BodyOf(Unchanged())},
        {"a tree of others", "{X}", BodyOf(foreignTop)},
        {"no JSON", "{T}", QStringLiteral("{\"collections\":[")},
        {"a JSON array", "{T}", QStringLiteral("[") + BodyOf(Unchanged()) + QStringLiteral("]")},
        {"an empty body", "{T}", QString()},
    };
    // List comparison includes order. X still standing between T and S1 shows that a refused body
    // does not even regroup the tree, which an accepted but identical body would do.
    const TDocProfile base = MergeBase();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDocProfile p = MergeBase();
        p.ApplyShareBody(QString::fromUtf8(c.id), c.body);
        EXPECT_TRUE(p.Collections == base.Collections);
        EXPECT_TRUE(p.Checklists == base.Checklists);
        EXPECT_TRUE(p.Notes == base.Notes);
        EXPECT_TRUE(p.Links.isEmpty());
        EXPECT_TRUE(p.Trash.isEmpty());
    }
}

TEST(SharedCollectionsMerge, MergeTable)
{
    auto clock = std::make_shared<ManualClock>();
    ClockScope scope(clock);
    using Edit = std::function<void(BodyParts&)>;
    using Check = std::function<void(const TDocProfile&)>;
    // Read once before the cases run. The clock does not move on its own in this test, so a stamp
    // made by the merge can be compared for exact equality.
    const double now = DaysFromDateTime(clock->Now());
    // Each row edits the parts of an unchanged body and then checks the merged profile. The checks
    // return void so that ASSERT macros work in them; a failed one leaves only that check, and the
    // loop goes on with the next row.
    const struct {
        const char* what;
        Edit edit;
        Check check;
    } cases[] = {
        {"the same tree gathers the own collections at the top's place",
         [](BodyParts&) {},
         [](const TDocProfile& p) {
             // The tree now forms one block where the top was, and X moves behind it. O1, which
             // stood before the top, keeps its place.
             EXPECT_EQ(Ids(p.Collections), QStringList({QStringLiteral("{O1}"), QStringLiteral("{T}"), QStringLiteral("{S1}"),
                                                        QStringLiteral("{S2}"), QStringLiteral("{X}")}));
             const TDocProfile base = MergeBase();
             EXPECT_TRUE(Find(p, QStringLiteral("{T}")) == base.Collections[1]);
             EXPECT_TRUE(p.Checklists == base.Checklists);
             EXPECT_TRUE(p.Notes == base.Notes);  // equal texts keep their times
             EXPECT_TRUE(p.Trash.isEmpty());
         }},
        {"a renamed top keeps its local name, place and sharing but takes items and colour",
         [](BodyParts& b) {
             TDocCollection& top = b.Collections[0];
             // The lower-case id still has to match {T}, and the stored spelling has to survive.
             // The new name and parent are ignored because where the top is filed and what it is
             // called is the local user's affair.
             top.Id = QStringLiteral("{t}");
             top.Name = QStringLiteral("Renamed");
             top.ParentId = QStringLiteral("{O1}");
             top.Color = 5;
             top.Items = {Doc(QStringLiteral("{R}"), QStringLiteral("new.txt"))};
         },
         [](const TDocProfile& p) {
             const TDocCollection& top = Find(p, QStringLiteral("{T}"));
             EXPECT_EQ(top.Id, QStringLiteral("{T}"));
             EXPECT_EQ(top.Name, QStringLiteral("Team"));
             EXPECT_EQ(top.ParentId, QString());
             EXPECT_TRUE(top.Shared);
             EXPECT_TRUE(top.ShareEdit);
             EXPECT_EQ(top.Color, 5);
             ASSERT_EQ(top.Items.size(), 1);
             EXPECT_EQ(top.Items[0].RelPath, QStringLiteral("new.txt"));
             // K1 was opened only by the old items: trashed, remembering the shared top.
             ASSERT_EQ(p.Trash.size(), 1);
             EXPECT_EQ(p.Trash[0].Kind, QStringLiteral("checklist"));
             EXPECT_EQ(p.Trash[0].Id, QStringLiteral("{K1}"));
             EXPECT_EQ(p.Trash[0].CollectionId, QStringLiteral("{T}"));
             EXPECT_EQ(p.ChecklistIndex(QStringLiteral("{K1}")), -1);
             EXPECT_EQ(NoteText(p, QStringLiteral("a.txt")), QStringLiteral("old a"));  // no longer in the tree
         }},
        {"a sub-collection the body no longer lists goes to the trash with what is below it",
         [](BodyParts& b) {
             // After the first removal S2 has moved up to index 1, so the same call removes S1 and
             // then S2.
             b.Collections.removeAt(1);
             b.Collections.removeAt(1);
             b.Checklists.removeAt(1);  // the body's writer leaves out K2, which only S1 opened
         },
         [](const TDocProfile& p) {
             EXPECT_EQ(Ids(p.Collections), QStringList({QStringLiteral("{O1}"), QStringLiteral("{T}"), QStringLiteral("{X}")}));
             // One entry for the whole branch, not one for each collection. K2 goes inside that
             // entry with its opener, whereas K1 in the case above, whose opener stays, gets an
             // entry of its own.
             ASSERT_EQ(p.Trash.size(), 1);
             EXPECT_EQ(p.Trash[0].Id, QStringLiteral("{S1}"));
             EXPECT_EQ(Ids(p.Trash[0].Collections), QStringList({QStringLiteral("{S1}"), QStringLiteral("{S2}")}));
             ASSERT_EQ(p.Trash[0].Checklists.size(), 1);
             EXPECT_EQ(p.Trash[0].Checklists[0].Id, QStringLiteral("{K2}"));
             EXPECT_EQ(NoteText(p, QStringLiteral("b.txt")), QStringLiteral("old b"));
         }},
        {"a new sub-collection joins the block in body order",
         [](BodyParts& b) {
             // Owner and CanEdit are set only to show that they are not taken over: what joins an
             // own tree becomes own, whatever the body's author had set. Inserted at index 1, it
             // has to end up between T and S1.
             TDocCollection n = Coll(QStringLiteral("{N}"), QStringLiteral("New"), QStringLiteral("{T}"));
             n.Owner = QStringLiteral("ignored");
             n.CanEdit = true;
             b.Collections.insert(1, n);
         },
         [](const TDocProfile& p) {
             EXPECT_EQ(Ids(p.Collections), QStringList({QStringLiteral("{O1}"), QStringLiteral("{T}"), QStringLiteral("{N}"),
                                                        QStringLiteral("{S1}"), QStringLiteral("{S2}"), QStringLiteral("{X}")}));
             EXPECT_TRUE(Find(p, QStringLiteral("{N}")).Owner.isEmpty());
             EXPECT_FALSE(Find(p, QStringLiteral("{N}")).CanEdit);
         }},
        {"a collection of others with an incoming id stays as it is",
         [](BodyParts& b) { b.Collections.append(Coll(QStringLiteral("{x}"), QStringLiteral("Hijacked"), QStringLiteral("{T}"))); },
         [](const TDocProfile& p) {
             // {x} matches Ben's {X}, so the entry is neither merged into it nor added as a sixth
             // collection.
             EXPECT_EQ(Ids(p.Collections), QStringList({QStringLiteral("{O1}"), QStringLiteral("{T}"), QStringLiteral("{S1}"),
                                                        QStringLiteral("{S2}"), QStringLiteral("{X}")}));
             EXPECT_TRUE(Find(p, QStringLiteral("{X}")) == MergeBase().Collections[2]);
         }},
        {"an own collection outside the tree that the body names joins the block",
         [](BodyParts& b) { b.Collections.append(Coll(QStringLiteral("{O1}"), QStringLiteral("Moved in"), QStringLiteral("{S2}"))); },
         [](const TDocProfile& p) {
             // O1 stood before the top and now follows S2, its place in the body. It also takes
             // the new parent from the body, as a sub-collection does and the top does not.
             EXPECT_EQ(Ids(p.Collections), QStringList({QStringLiteral("{T}"), QStringLiteral("{S1}"), QStringLiteral("{S2}"),
                                                        QStringLiteral("{O1}"), QStringLiteral("{X}")}));
             EXPECT_EQ(Find(p, QStringLiteral("{O1}")).ParentId, QStringLiteral("{S2}"));
         }},
        {"an id the body repeats is placed once",
         [](BodyParts& b) { b.Collections.append(b.Collections[1]); b.Collections.last().Name = QStringLiteral("Second copy"); },
         [](const TDocProfile& p) {
             // The repeated id keeps the position of its first mention but ends up with the data
             // of the last one, hence the name "Second copy" in the old place of S1.
             EXPECT_EQ(Ids(p.Collections), QStringList({QStringLiteral("{O1}"), QStringLiteral("{T}"), QStringLiteral("{S1}"),
                                                        QStringLiteral("{S2}"), QStringLiteral("{X}")}));
             EXPECT_EQ(Find(p, QStringLiteral("{S1}")).Name, QStringLiteral("Second copy"));
         }},
        {"checklists: own ones replaced, new ones added, others' kept",
         [](BodyParts& b) {
             b.Checklists[0].Title = QStringLiteral("One v2");
             // Differs from Ben's {KX} only in letter case, so it must neither replace his
             // checklist nor be added beside it.
             b.Checklists.append(TChecklist{QStringLiteral("{kx}"), QStringLiteral("Hijacked"), {}, 0, 0, {}, false});
             // No collection in the body opens {KN}, yet it is added. Three checklists plus this
             // one make the four expected below.
             b.Checklists.append(TChecklist{QStringLiteral("{KN}"), QStringLiteral("New"), {}, 0, 0, {}, false});
         },
         [](const TDocProfile& p) {
             ASSERT_EQ(p.Checklists.size(), 4);
             EXPECT_EQ(p.Checklists[0].Title, QStringLiteral("One v2"));
             EXPECT_EQ(p.Checklists[2].Title, QStringLiteral("Theirs"));
             EXPECT_EQ(p.Checklists[2].Owner, QStringLiteral("Ben"));
             EXPECT_EQ(p.Checklists[3].Id, QStringLiteral("{KN}"));
             EXPECT_TRUE(p.Checklists[3].Owner.isEmpty());
         }},
        {"roots the profile does not know become links, once",
         [](BodyParts& b) {
             // {r} is the known root {R}, so its different path is ignored and /docs stays. {NEW}
             // becomes a link, and {new} is the same id again, so the first of the two wins.
             b.Roots = {Root(QStringLiteral("{r}"), QStringLiteral("Known"), rkFolder, {}, QStringLiteral("/elsewhere")),
                        Root(QStringLiteral("{NEW}"), QStringLiteral("New"), rkFolder, {}, QStringLiteral("/mnt/new")),
                        Root(QStringLiteral("{new}"), QStringLiteral("Again"), rkFolder, {}, QStringLiteral("/mnt/again"))};
         },
         [](const TDocProfile& p) {
             ASSERT_EQ(p.Links.size(), 1);
             EXPECT_EQ(p.Links[0].Name, QStringLiteral("New"));
             EXPECT_EQ(p.Roots[0].FullPath, QStringLiteral("/docs"));
         }},
        {"notes follow the body on the tree's files",
         [](BodyParts& b) {
             // Four outcomes in one body: a.txt has a new text and is replaced with its time and
             // author, b.txt has the same text so its newer time is ignored, c.txt repeats Ben's
             // note so no own copy is made, and z.txt is outside the tree so its note is not
             // touched. The quarter and half days are exact in binary, so the times can be
             // compared with EXPECT_EQ.
             b.Notes = {Note(QStringLiteral("{r}"), QStringLiteral("a.txt"), QStringLiteral("new a"), 46003.25, QStringLiteral("Cleo")),
                        Note(QStringLiteral("{R}"), QStringLiteral("b.txt"), QStringLiteral("old b"), 46010),
                        Note(QStringLiteral("{R}"), QStringLiteral("c.txt"), QStringLiteral("theirs c"), 46010),
                        Note(QStringLiteral("{R}"), QStringLiteral("z.txt"), QStringLiteral("not in the tree"), 46010)};
         },
         [](const TDocProfile& p) {
             const qint32 a = p.NoteIndex(QStringLiteral("{R}"), QStringLiteral("a.txt"));
             ASSERT_GE(a, 0);
             EXPECT_EQ(p.Notes[a].Text, QStringLiteral("new a"));
             EXPECT_EQ(p.Notes[a].By, QStringLiteral("Cleo"));
             EXPECT_EQ(p.Notes[a].Ref.At, 46003.25);
             const qint32 b = p.NoteIndex(QStringLiteral("{R}"), QStringLiteral("b.txt"));
             ASSERT_GE(b, 0);
             EXPECT_EQ(p.Notes[b].Ref.At, 46001.5);  // same text: untouched
             EXPECT_EQ(p.NoteIndex(QStringLiteral("{R}"), QStringLiteral("c.txt")), -1);  // equals the others' note
             EXPECT_EQ(NoteText(p, QStringLiteral("z.txt")), QStringLiteral("old z"));
         }},
        {"a changed note without a time gets the time of the merge",
         [](BodyParts& b) {
             // The time 0 is written as an empty string, so the merge has no time to take over for
             // the changed texts.
             b.Notes = {Note(QStringLiteral("{R}"), QStringLiteral("a.txt"), QStringLiteral("new a"), 0),
                        Note(QStringLiteral("{R}"), QStringLiteral("b.txt"), QStringLiteral("old b")),
                        Note(QStringLiteral("{R}"), QStringLiteral("c.txt"), QStringLiteral("changed c"), 0, QStringLiteral("Ben"))};
         },
         [now](const TDocProfile& p) {
             const qint32 a = p.NoteIndex(QStringLiteral("{R}"), QStringLiteral("a.txt"));
             ASSERT_GE(a, 0);
             EXPECT_EQ(p.Notes[a].Ref.At, now);
             // The body names no author for this note, so the one already stored stays.
             EXPECT_EQ(p.Notes[a].By, QStringLiteral("Anna"));
             const qint32 c = p.NoteIndex(QStringLiteral("{R}"), QStringLiteral("c.txt"));
             ASSERT_GE(c, 0);  // an own note now stands over the others' one
             EXPECT_EQ(p.Notes[c].Text, QStringLiteral("changed c"));
             EXPECT_EQ(p.Notes[c].By, QStringLiteral("Ben"));
             EXPECT_EQ(p.Notes[c].Size, -1);
         }},
        {"notes absent from the body are removed from the tree's files",
         [](BodyParts& b) { b.Notes.clear(); },
         [](const TDocProfile& p) {
             // For the tree's files the body is complete, so a missing note counts as deleted.
             // z.txt is outside the tree and keeps its note, and Ben's note on c.txt remains in
             // its separate list.
             EXPECT_EQ(NoteText(p, QStringLiteral("a.txt")), QStringLiteral("<none>"));
             EXPECT_EQ(NoteText(p, QStringLiteral("b.txt")), QStringLiteral("<none>"));
             EXPECT_EQ(NoteText(p, QStringLiteral("z.txt")), QStringLiteral("old z"));
             EXPECT_EQ(p.ForeignNotes.size(), 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BodyParts parts = Unchanged();
        c.edit(parts);
        TDocProfile p = MergeBase();
        p.ApplyShareBody(QStringLiteral("{T}"), BodyOf(parts));
        c.check(p);
        // Holds after each row: apart from Ben's X, everything in the profile is still own, so a
        // merge never turns an own collection into a received one.
        for (const TDocCollection& coll : p.Collections)
            if (coll.Id != QLatin1String("{X}")) {
                EXPECT_TRUE(coll.Owner.isEmpty());
                EXPECT_FALSE(coll.CanEdit);
            }
    }
}

TEST(SharedCollectionsMerge, AColleaguesWebLinkWithAnotherSchemeIsNotTakenIn)
{
    BodyParts parts = Unchanged();
    parts.Collections[0].Items.append(Web(QStringLiteral("{W1}"), QStringLiteral("ok"), QStringLiteral("https://ok.example.com")));
    parts.Collections[0].Items.append(Web(QStringLiteral("{W2}"), QStringLiteral("bad"), QStringLiteral("file:///etc/shadow")));
    parts.Collections[0].Items.append(Doc(QStringLiteral("{R}"), QStringLiteral("../../.ssh/id_rsa")));
    TDocProfile p = MergeBase();
    p.ApplyShareBody(QStringLiteral("{T}"), BodyOf(parts));
    const TDocCollection& top = Find(p, QStringLiteral("{T}"));
    // The top's three items plus {W1}. The file: address and the path climbing out of the root are
    // dropped, so the merge filters items just as ReadShareBody does.
    ASSERT_EQ(top.Items.size(), 4);
    EXPECT_EQ(top.Items[3].WebId, QStringLiteral("{W1}"));
}

TEST(SharedCollections, SetForeignCollectionsNeverReplacesAnOwnOne)
{
    TDocProfile p;
    p.Collections = {Coll(QStringLiteral("{OLD}"), QStringLiteral("old"), {}, {}, QStringLiteral("Ben")),
                     Coll(QStringLiteral("{A}"), QStringLiteral("own"), {})};
    // The new list replaces the received collections, so {OLD} goes because it is no longer in it.
    // {a} collides with the own {A} and is skipped, and {b} repeats {B}, so the first one stays
    // even though the second has another owner.
    p.SetForeignCollections({Coll(QStringLiteral("{a}"), QStringLiteral("theirs"), {}, {}, QStringLiteral("Ben")),
                             Coll(QStringLiteral("{B}"), QStringLiteral("first"), {}, {}, QStringLiteral("Ben")),
                             Coll(QStringLiteral("{b}"), QStringLiteral("second"), {}, {}, QStringLiteral("Cleo"))});
    ASSERT_EQ(p.Collections.size(), 2);
    EXPECT_EQ(p.Collections[0].Name, QStringLiteral("own"));
    EXPECT_EQ(p.Collections[1].Name, QStringLiteral("first"));
}

TEST(SharedCollections, ContainedRelPaths)
{
    // A ".." segment is refused wherever it stands, even in a\..\b, which would still end inside
    // the root. Backslashes count as separators, and a drive prefix is refused even without a
    // path, as in "c:". An empty path and "." segments pass, and so do names that merely contain
    // dots, such as "..a".
    const struct {
        const char* path;
        bool contained;
    } cases[] = {
        {"a.txt", true}, {"docs/a.txt", true}, {"", true}, {"..a/b..", true}, {"a/./b", true},
        {"..", false}, {"../a", false}, {"a/../../b", false}, {"a\\..\\b", false}, {"/etc/passwd", false},
        {"\\\\server\\share", false}, {"C:\\x", false}, {"c:", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsContainedRelPath(QString::fromUtf8(c.path)), c.contained) << c.path;
    // The scheme is compared without regard to letter case; a scheme other than http or https,
    // such as mailto, is not a web link.
    EXPECT_TRUE(IsWebLinkAddress(QStringLiteral("HTTPS://x")));
    EXPECT_FALSE(IsWebLinkAddress(QStringLiteral("mailto:a@b")));
}
