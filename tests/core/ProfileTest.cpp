/*
 * Checks the document profile with GoogleTest: its defaults, the helpers for ids and reference
 * keys, the lookups and the notes. The tests fill a TDocProfile in memory, often through the small
 * builders Coll, Note and Root, call a method and compare the result, so no profile passes from
 * one test to the next. Some rules come back in many cases: ids match in any letter case while
 * relative paths do not, the first of several matches wins, and an own entry goes before one
 * received from another owner. Tests that look at time stamps put a hand-driven clock in place
 * first, so the expected value is exact.
 */
#include "core/Profile.h"

#include "platform/DateTime.h"
#include "support/TestEnv.h"

#include <QRegularExpression>
#include <QSet>
#include <ostream>

using namespace pelidor;
using namespace pelidor::test;

// GoogleTest finds this overload by argument-dependent lookup when it prints a failed comparison.
// It has to stay in the global namespace beside QString; inside the unnamed namespace below it
// would not be found, and a failure would show the text as a container of characters.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// An empty name is replaced by the id, so tests about the tree can leave it out, while tests about
// paths pass one.
TDocCollection Coll(const QString& id, const QString& parent = {}, const QString& name = {})
{
    TDocCollection c;
    c.Id = id;
    c.ParentId = parent;
    c.Name = name.isEmpty() ? id : name;
    return c;
}

// An empty owner makes an own note, a filled one a note received from that person. Size, FileTime
// and Ref.At keep their defaults, so a test that needs them sets them afterwards.
TDocNote Note(const QString& root, const QString& rel, const QString& text, const QString& owner = {})
{
    TDocNote n;
    n.Ref.RootId = root;
    n.Ref.RelPath = rel;
    n.Text = text;
    n.Owner = owner;
    return n;
}

// Serves for both Roots and Links, which hold the same type. The label only matters for the
// removable kind.
TDocRoot Root(const QString& id, TRootKind kind, const QString& sub, const QString& full, const QString& label = {})
{
    TDocRoot r;
    r.Id = id;
    r.Kind = kind;
    r.SubPath = sub;
    r.FullPath = full;
    r.VolumeLabel = label;
    return r;
}

}  // namespace

// ---- data model -----------------------------------------------------------------------

TEST(DocProfile, NewAndClearedProfilesHoldTheDefaults)
{
    TDocProfile fresh;
    EXPECT_EQ(fresh.ExtMode, emAll);
    EXPECT_TRUE(fresh.MarkFolders);
    EXPECT_FALSE(fresh.MatchFolders);
    EXPECT_FALSE(fresh.OpenDoubleClick);
    EXPECT_FALSE(fresh.NotesInFiles);
    EXPECT_EQ(fresh.SortBy, QStringLiteral("best"));
    EXPECT_FALSE(fresh.SortDesc);
    EXPECT_EQ(fresh.MaxResults, 200);

    // Gives the fields values other than their defaults, so that a field forgotten in Clear shows
    // up below. A new profile field should be set here too, or the test cannot notice that it
    // survives.
    TDocProfile used;
    used.Roots.append(Root(QStringLiteral("r"), rkFolder, {}, QStringLiteral("/x")));
    used.Collections.append(Coll(QStringLiteral("c")));
    used.Ticks.insert(QStringLiteral("k"), QStringLiteral("v"));
    used.ShareSync.insert(QStringLiteral("k"), TShareSync{1, {}, {}});
    used.ForeignNotes.append(Note(QStringLiteral("r"), QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("o")));
    used.ExtMode = emCustom;
    used.CustomExts = QStringLiteral(".pdf");
    used.MarkFolders = false;
    used.HiddenTypes = QStringLiteral("video");
    used.MatchFolders = used.OpenDoubleClick = used.NotesInFiles = used.SortDesc = true;
    used.SortBy = QStringLiteral("name");
    used.MaxResults = 50;
    used.Clear();
    // Comparing the written texts covers the saved fields in one step. ForeignNotes gets its own
    // check, so the result does not depend on whether ToText writes received notes.
    EXPECT_EQ(used.ToText(), fresh.ToText());
    EXPECT_TRUE(used.ForeignNotes.isEmpty());
}

TEST(DocProfile, NewGuidTextIsAnUpperCaseBraceGuidAndFresh)
{
    // Anchored at both ends, so missing braces, lower-case hex digits or extra characters fail the
    // match.
    static const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString id = NewGuidText();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // The set drops duplicates, so a size of 50 after 50 rounds means that no id came twice.
    EXPECT_EQ(seen.size(), 50);
}

TEST(DocProfile, RootKindOfMatchesTheTextsInAnyCase)
{
    // A text that names no kind gives rkFolder instead of an error. The match is on the whole
    // text: "dropbox-business" is a kind, "dropbox business" with a space is not.
    const struct {
        const char* text;
        TRootKind kind;
    } cases[] = {
        {"folder", rkFolder}, {"dropbox", rkDropbox}, {"DROPBOX-BUSINESS", rkDropboxBusiness},
        {"OneDrive", rkOneDrive}, {"onedrive-work", rkOneDriveWork}, {"documents", rkDocuments},
        {"Desktop", rkDesktop}, {"downloads", rkDownloads}, {"REMOVABLE", rkRemovable},
        {"", rkFolder}, {"usb", rkFolder}, {"dropbox business", rkFolder},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RootKindOf(QString::fromUtf8(c.text)), c.kind) << c.text;
        // The way back through RootKindText is checked only for the special kinds. For the empty
        // and unknown texts rkFolder is just the fallback, so a round trip would say nothing about
        // them.
        if (*c.text && c.kind != rkFolder) {
            EXPECT_EQ(RootKindOf(RootKindText(c.kind)), c.kind);
        }
    }
}

TEST(DocProfile, ReferenceKeyTexts)
{
    EXPECT_EQ(ComputersRef(QStringLiteral("{X}")), QStringLiteral("computers:{X}"));
    EXPECT_EQ(WebLinkRef(QStringLiteral("{W}")), QStringLiteral("weblink:{W}"));
    // The colon belongs to the prefix: "computer:abc" and "weblinks:{W}" are no references.
    // "computers:" alone is one, with an empty key, so an empty key does not show that the text is
    // no reference; ask IsComputersRef for that.
    const struct {
        const char* text;
        bool computers;
        const char* computersKey;
        bool web;
        const char* webKey;
    } cases[] = {
        {"computers:{X}", true, "{X}", false, ""},
        {"COMPUTERS:abc", true, "abc", false, ""},
        {"computer:abc", false, "", false, ""},
        {"computers:", true, "", false, ""},
        {"WebLink:{W}", false, "", true, "{W}"},
        {"weblinks:{W}", false, "", false, ""},
        {"", false, "", false, ""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(IsComputersRef(text), c.computers) << c.text;
        EXPECT_EQ(ComputersRefKey(text), QString::fromUtf8(c.computersKey)) << c.text;
        EXPECT_EQ(IsWebLinkRef(text), c.web) << c.text;
        EXPECT_EQ(WebLinkRefId(text), QString::fromUtf8(c.webKey)) << c.text;
    }
}

TEST(DocProfile, WebLinkTitleFallsBackToTheHost)
{
    // A name counts only after trimming, so three blanks fall through to the address. From the
    // address the scheme and the user part go, the port stays, and the host ends at the first
    // slash, question mark or hash. When no host is left, the fixed text "Web link" is used.
    const struct {
        const char* name;
        const char* url;
        const char* title;
    } cases[] = {
        {"  Vendor portal ", "https://x.example.com", "Vendor portal"},
        {"   ", "https://user:pw@portal.example.com:8443/a/b?q=1#top", "portal.example.com:8443"},
        {"", "portal.example.com/login", "portal.example.com"},
        {"", "http://host?x=1", "host"},
        {"", "https://me@host#frag", "host"},
        {"", "", "Web link"},
        {"", "https:///path", "Web link"},
    };
    for (const auto& c : cases) {
        TDocRef ref;
        ref.WebName = QString::fromUtf8(c.name);
        ref.WebUrl = QString::fromUtf8(c.url);
        EXPECT_EQ(WebLinkTitle(ref), QString::fromUtf8(c.title)) << c.url;
    }
}

TEST(DocProfile, FilterWhatOfReadsOnlyAnObject)
{
    // The text must be a JSON object with a string under "what". A null value, a missing key, an
    // array, broken JSON and an empty text all give an empty result, so callers need no check of
    // their own beforehand.
    const struct {
        const char* filter;
        const char* what;
    } cases[] = {
        {R"({"what":"Servers offline","q":"x"})", "Servers offline"},
        {R"({"what":null})", ""},
        {R"({"q":"x"})", ""},
        {R"(["what"])", ""},
        {"not json", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        TDocRef ref;
        ref.Filter = QString::fromUtf8(c.filter);
        EXPECT_EQ(FilterWhatOf(ref), QString::fromUtf8(c.what)) << c.filter;
    }
}

TEST(DocProfile, IsPlainFileRefOnlyForDocuments)
{
    TDocRef file;
    file.RootId = QStringLiteral("r");
    file.RelPath = QStringLiteral("a.txt");
    EXPECT_TRUE(IsPlainFileRef(file));
    // Each copy differs from the plain file in one field only, which shows that any one of these
    // marks is enough to rule a reference out, even with RootId and RelPath filled.
    TDocRef folder = file, checklist = file, web = file, search = file;
    folder.IsFolder = true;
    checklist.ChecklistId = QStringLiteral("c");
    web.WebId = QStringLiteral("w");
    search.FilterId = QStringLiteral("f");
    for (const TDocRef& r : {folder, checklist, web, search})
        EXPECT_FALSE(IsPlainFileRef(r));
}

TEST(DocProfile, CompRunStepIndexIgnoresLetterCase)
{
    TCompRun run;
    EXPECT_EQ(run.StepIndex(QStringLiteral("a")), -1);
    EXPECT_EQ(run.TickedCount(), 0);
    // The third value of a step is its tick. "{CD}" and "{cd}" are the same id to StepIndex, so
    // looking for "{cd}" gives 1, the earlier one, and not 2, the exact spelling. TickedCount goes
    // by entries and not by ids: steps 0 and 2 are ticked, which makes 2.
    run.Steps = {TRunStep{QStringLiteral("{ab}"), {}, true, {}, {}, {}}, TRunStep{QStringLiteral("{CD}"), {}, false, {}, {}, {}},
                 TRunStep{QStringLiteral("{cd}"), {}, true, {}, {}, {}}};
    EXPECT_EQ(run.StepIndex(QStringLiteral("{cd}")), 1);
    EXPECT_EQ(run.StepIndex(QStringLiteral("{AB}")), 0);
    EXPECT_EQ(run.StepIndex(QStringLiteral("{ef}")), -1);
    EXPECT_EQ(run.TickedCount(), 2);
}

// ---- lookups ------------------------------------------------------------------------------

TEST(DocProfileLookups, IndexesFindTheFirstMatchIgnoringTheCaseOfIds)
{
    TDocProfile p;
    // On an empty profile the index lookups answer -1, so callers must test for it before they use
    // the result as a position.
    EXPECT_EQ(p.RootIndex(QStringLiteral("x")), -1);
    EXPECT_EQ(p.LinkIndex(QStringLiteral("x")), -1);
    EXPECT_EQ(p.ChecklistIndex(QStringLiteral("x")), -1);
    EXPECT_EQ(p.CollectionIndex(QStringLiteral("x")), -1);
    EXPECT_EQ(p.FavoriteIndex(QStringLiteral("x"), QStringLiteral("y")), -1);
    EXPECT_EQ(p.NoteIndex(QStringLiteral("x"), QStringLiteral("y")), -1);

    p.Roots = {Root(QStringLiteral("{0A}"), rkFolder, {}, QStringLiteral("/a")),
               Root(QStringLiteral("{0B}"), rkFolder, {}, QStringLiteral("/b")),
               Root(QStringLiteral("{0b}"), rkFolder, {}, QStringLiteral("/c"))};
    EXPECT_EQ(p.RootIndex(QStringLiteral("{0a}")), 0);
    // Entry 2 has exactly this spelling, yet entry 1 comes first and wins; there is no preference
    // for an exact match.
    EXPECT_EQ(p.RootIndex(QStringLiteral("{0b}")), 1);
    p.Collections = {Coll(QStringLiteral("{FE}")), Coll(QStringLiteral("{fe}"))};
    EXPECT_EQ(p.CollectionIndex(QStringLiteral("{fE}")), 0);
    // Only A to Z fold: a non-ASCII letter in another case is another id.
    p.Checklists = {TChecklist{QStringLiteral("\u00C9"), {}, {}, 0, 0, {}, false}};
    EXPECT_EQ(p.ChecklistIndex(QStringLiteral("\u00E9")), -1);

    p.Notes = {Note(QStringLiteral("{R}"), QStringLiteral("Doc.txt"), QStringLiteral("one")),
               Note(QStringLiteral("{r}"), QStringLiteral("Doc.txt"), QStringLiteral("two"))};
    EXPECT_EQ(p.NoteIndex(QStringLiteral("{r}"), QStringLiteral("Doc.txt")), 0);
    // Paths are file names of this system: letter case makes another file.
    EXPECT_EQ(p.NoteIndex(QStringLiteral("{r}"), QStringLiteral("doc.txt")), -1);
}

TEST(DocProfileLookups, SameLinkIndexRules)
{
    TDocProfile p;
    // One link for each way of matching: a known folder kind, a plain folder and a removable drive
    // with a label.
    p.Links = {Root(QStringLiteral("{L1}"), rkDocuments, QStringLiteral("Offers"), QStringLiteral("/home/a/Documents/Offers")),
               Root(QStringLiteral("{L2}"), rkFolder, QStringLiteral("Scans"), QStringLiteral("/srv/scans")),
               Root(QStringLiteral("{L3}"), rkRemovable, QStringLiteral("Drivers"), QStringLiteral("/media/a/STICK/Drivers"),
                    QStringLiteral("STICK"))};
    // The id decides first, even when the kind differs. A documents link then matches by kind and
    // sub path, whatever the full path is, so the same folder under another home is found. A
    // removable one also needs the same label, in any case. A plain folder never matches by sub
    // path. The full path still counts when these fail: the last case has the wrong label but the
    // same path and gives 2.
    const struct {
        const char* what;
        TDocRoot root;
        qint32 index;
    } cases[] = {
        {"same id in other case", Root(QStringLiteral("{l2}"), rkDesktop, {}, {}), 1},
        {"documents kind, same sub, other id and path",
         Root(QStringLiteral("{N}"), rkDocuments, QStringLiteral("Offers"), QStringLiteral("/home/b/Documents/Offers")), 0},
        {"documents kind, sub in other case",
         Root(QStringLiteral("{N}"), rkDocuments, QStringLiteral("offers"), QStringLiteral("/x")), -1},
        {"folder kind matches by sub never", Root(QStringLiteral("{N}"), rkFolder, QStringLiteral("Scans"), QStringLiteral("/y")), -1},
        {"folder kind by full path", Root(QStringLiteral("{N}"), rkFolder, {}, QStringLiteral("/srv/scans")), 1},
        {"removable with same label",
         Root(QStringLiteral("{N}"), rkRemovable, QStringLiteral("Drivers"), QStringLiteral("/media/b/X"), QStringLiteral("stick")), 2},
        {"removable with another label",
         Root(QStringLiteral("{N}"), rkRemovable, QStringLiteral("Drivers"), QStringLiteral("/media/b/X"), QStringLiteral("OTHER")), -1},
        {"removable with another label but same path",
         Root(QStringLiteral("{N}"), rkRemovable, QStringLiteral("Drivers"), QStringLiteral("/media/a/STICK/Drivers"),
              QStringLiteral("OTHER")), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.SameLinkIndex(c.root), c.index) << c.what;
}

// The tree lists a collection and everything below it, each id once.
TEST(DocProfileLookups, CollectionTreeGoesLevelByLevelAndSurvivesCycles)
{
    TDocProfile p;
    // A2 names its parent as "a", so parent ids match in any case too. The order is by level, and
    // within a level by parent and then by place in the list: A, then A2 and A1, then A21 before
    // A11, although A11 stands earlier in Collections, because A2 came before A1.
    p.Collections = {Coll(QStringLiteral("A")), Coll(QStringLiteral("A2"), QStringLiteral("a")),
                     Coll(QStringLiteral("B")), Coll(QStringLiteral("A1"), QStringLiteral("A")),
                     Coll(QStringLiteral("A11"), QStringLiteral("A1")), Coll(QStringLiteral("A21"), QStringLiteral("A2"))};
    EXPECT_EQ(p.CollectionTree(QStringLiteral("A")),
              QStringList({QStringLiteral("A"), QStringLiteral("A2"), QStringLiteral("A1"), QStringLiteral("A21"),
                           QStringLiteral("A11")}));
    // An unknown id is not checked against the profile; it comes back as a tree of one.
    EXPECT_EQ(p.CollectionTree(QStringLiteral("nobody")), QStringList{QStringLiteral("nobody")});

    // X and Y are each other's parent. Both walks must end here: a loop that only followed
    // ParentId would hang on such data.
    TDocProfile cycle;
    cycle.Collections = {Coll(QStringLiteral("X"), QStringLiteral("Y")), Coll(QStringLiteral("Y"), QStringLiteral("X"))};
    EXPECT_EQ(cycle.CollectionTree(QStringLiteral("X")), QStringList({QStringLiteral("X"), QStringLiteral("Y")}));
    // The path goes upwards and puts each name in front: X, then Y, then X again, where it stops.
    // Unlike the tree, it shows the starting collection twice.
    EXPECT_EQ(cycle.CollectionPath(QStringLiteral("X")), QStringLiteral("X > Y > X"));
}

TEST(DocProfileLookups, CollectionPathJoinsNamesFromTheTop)
{
    TDocProfile p;
    // Collection 4 points to a parent that does not exist. It is treated as a top-level one and
    // shows its own name alone, whereas an unknown id, such as 5 below, gives an empty path.
    p.Collections = {Coll(QStringLiteral("1"), {}, QStringLiteral("Customers")),
                     Coll(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("M\u00FCller")),
                     Coll(QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("Offers")),
                     Coll(QStringLiteral("4"), QStringLiteral("gone"), QStringLiteral("Orphan"))};
    EXPECT_EQ(p.CollectionPath(QStringLiteral("1")), QStringLiteral("Customers"));
    EXPECT_EQ(p.CollectionPath(QStringLiteral("3")), QStringLiteral("Customers > M\u00FCller > Offers"));
    EXPECT_EQ(p.CollectionPath(QStringLiteral("4")), QStringLiteral("Orphan"));
    EXPECT_EQ(p.CollectionPath(QStringLiteral("5")), QString());
}

TEST(DocProfileLookups, ChecklistUsedLooksAtOwnAndReceivedCollections)
{
    TDocProfile p;
    // Received collections sit in the same list as own ones and differ by their Owner. A checklist
    // that only a received collection refers to still counts as used.
    TDocCollection foreign = Coll(QStringLiteral("f"));
    foreign.Owner = QStringLiteral("Ben");
    TDocRef item;
    item.ChecklistId = QStringLiteral("{CL}");
    foreign.Items.append(item);
    p.Collections = {Coll(QStringLiteral("own")), foreign};
    EXPECT_TRUE(p.ChecklistUsed(QStringLiteral("{cl}")));
    EXPECT_FALSE(p.ChecklistUsed(QStringLiteral("{other}")));
}

TEST(DocProfileLookups, AddRecentMovesToTheFrontAndKeepsAHundred)
{
    // This clock moves only through Advance, so the stamp that AddRecent writes can be compared
    // with clock->Now() further down.
    auto clock = std::make_shared<ManualClock>();
    ClockScope scope(clock);
    TDocProfile p;
    for (int i = 0; i < 100; ++i)
        p.AddRecent(QStringLiteral("{R}"), QStringLiteral("doc%1.txt").arg(i));
    // The newest entry stands first: after 100 different files doc99 is at the front and doc0 at
    // the end, and the list is just full.
    ASSERT_EQ(p.Recent.size(), 100);
    EXPECT_EQ(p.Recent.first().RelPath, QStringLiteral("doc99.txt"));

    clock->Advance(60000);
    // doc0 is already in the list under "{R}", so it moves instead of being added: the size stays
    // 100 and doc1 becomes the last. The entry takes the new spelling of the root id and a new
    // time.
    p.AddRecent(QStringLiteral("{r}"), QStringLiteral("doc0.txt"));
    ASSERT_EQ(p.Recent.size(), 100);
    EXPECT_EQ(p.Recent.first().RelPath, QStringLiteral("doc0.txt"));
    EXPECT_EQ(p.Recent.first().RootId, QStringLiteral("{r}"));
    EXPECT_DOUBLE_EQ(p.Recent.first().At, DaysFromDateTime(clock->Now()));
    EXPECT_EQ(p.Recent.last().RelPath, QStringLiteral("doc1.txt"));

    p.AddRecent(QStringLiteral("{R}"), QStringLiteral("new.txt"));
    EXPECT_EQ(p.Recent.size(), 100);
    EXPECT_EQ(p.Recent.last().RelPath, QStringLiteral("doc2.txt"));  // the oldest went
}

TEST(DocProfileLookups, ExtListPerMode)
{
    TDocProfile p;
    // The default mode emAll gives an empty list, which therefore stands for no limit on
    // extensions and not for "nothing matches".
    EXPECT_TRUE(p.ExtList().isEmpty());
    p.ExtMode = emCustom;
    // Semicolon, bar and comma all separate. Each part is trimmed, loses a leading star, gets a
    // dot if it has none and becomes lower case; "*.*" and empty parts drop out. "*.PDF" and
    // ".pdf" thus become one entry, and the list comes back sorted.
    p.CustomExts = QStringLiteral("*.PDF; docx |.TxT, *.*  ;;  .pdf");
    EXPECT_EQ(p.ExtList(), QStringList({QStringLiteral(".docx"), QStringLiteral(".pdf"), QStringLiteral(".txt")}));
    // Custom mode with nothing but blanks gives the same empty list as emAll.
    p.CustomExts = QStringLiteral("  ");
    EXPECT_TRUE(p.ExtList().isEmpty());

    p.ExtMode = emCommon;
    const QStringList common = p.ExtList();
    // The count is fixed on purpose of comparison: adding or removing a common extension means
    // changing this number as well, and the list must stay sorted and unique in spelling.
    EXPECT_EQ(common.size(), 62);
    QStringList sorted = common;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(common, sorted);
    EXPECT_TRUE(common.contains(QStringLiteral(".7z")));
}

TEST(DocProfileLookups, TicksAreKeptUnderTheLowerCaseId)
{
    TDocProfile p;
    // The key is stored in lower case, so the map needs no case-blind search; code that reads
    // Ticks directly has to use the lower-case id. The step ids are joined with commas.
    p.SetTicks(QStringLiteral("{AB-CD}"), {QStringLiteral("s1"), QStringLiteral("s2")});
    EXPECT_EQ(p.Ticks.value(QStringLiteral("{ab-cd}")), QStringLiteral("s1,s2"));
    EXPECT_EQ(p.TicksOf(QStringLiteral("{ab-cd}")), QStringList({QStringLiteral("s1"), QStringLiteral("s2")}));
    // Writes the stored form directly, to show that TicksOf skips the empty parts between commas.
    p.Ticks[QStringLiteral("{ab-cd}")] = QStringLiteral(",s3,,");
    EXPECT_EQ(p.TicksOf(QStringLiteral("{AB-CD}")), QStringList{QStringLiteral("s3")});
    // An empty list removes the entry instead of storing an empty text, so a checklist without
    // ticks leaves nothing behind in the map.
    p.SetTicks(QStringLiteral("{Ab-Cd}"), {});
    EXPECT_TRUE(p.Ticks.isEmpty());
    EXPECT_TRUE(p.TicksOf(QStringLiteral("{ab-cd}")).isEmpty());
}

TEST(DocProfileLookups, SetForeignChecklistsNeverReplacesAnOwnOne)
{
    TDocProfile p;
    TChecklist own{QStringLiteral("{A}"), QStringLiteral("own"), {}, 0, 0, {}, false};
    TChecklist oldForeign{QStringLiteral("{OLD}"), QStringLiteral("old"), {}, 0, 0, QStringLiteral("Ben"), false};
    // The old received checklist stands before the own one, so its removal must shift the own one
    // from place 1 to 0 without losing it.
    p.Checklists = {oldForeign, own};
    TChecklist sameAsOwn{QStringLiteral("{a}"), QStringLiteral("theirs"), {}, 0, 0, QStringLiteral("Ben"), true};
    TChecklist b1{QStringLiteral("{B}"), QStringLiteral("first"), {}, 0, 0, QStringLiteral("Ben"), true};
    TChecklist b2{QStringLiteral("{b}"), QStringLiteral("second"), {}, 0, 0, QStringLiteral("Cleo"), true};
    // The call replaces the whole received set: "{OLD}" goes because it is not in the new list.
    // "{a}" is dropped as it equals the own "{A}", and "{b}" as it equals "{B}", which came first.
    // That leaves own and first.
    p.SetForeignChecklists({sameAsOwn, b1, b2});
    ASSERT_EQ(p.Checklists.size(), 2);
    EXPECT_EQ(p.Checklists[0].Title, QStringLiteral("own"));
    EXPECT_EQ(p.Checklists[1].Title, QStringLiteral("first"));
}

// ---- notes ------------------------------------------------------------------------------------

TEST(DocProfileNotes, SetNoteAddsChangesAndRemoves)
{
    auto clock = std::make_shared<ManualClock>();
    ClockScope scope(clock);
    TDocProfile p;
    p.SetNote(QStringLiteral("{R}"), QStringLiteral("a.txt"), QStringLiteral("\t Check the toner \n"), QStringLiteral("Anna"));
    ASSERT_EQ(p.Notes.size(), 1);
    EXPECT_EQ(p.Notes[0].Text, QStringLiteral("Check the toner"));
    EXPECT_EQ(p.Notes[0].By, QStringLiteral("Anna"));
    // A new note starts with size -1 and file time 0; SetNote takes no file data.
    EXPECT_EQ(p.Notes[0].Size, -1);
    EXPECT_EQ(p.Notes[0].FileTime, 0);
    EXPECT_DOUBLE_EQ(p.Notes[0].Ref.At, DaysFromDateTime(clock->Now()));

    // Sets fields that SetNote does not receive. They must survive the next call, which proves
    // that the note is changed in place and not built anew.
    p.Notes[0].Size = 1234;
    p.Notes[0].Ref.Sheet = QStringLiteral("kept");
    clock->Advance(5000);
    p.SetNote(QStringLiteral("{r}"), QStringLiteral("a.txt"), QStringLiteral("Toner ordered"), QString());
    ASSERT_EQ(p.Notes.size(), 1);
    EXPECT_EQ(p.Notes[0].Text, QStringLiteral("Toner ordered"));
    EXPECT_EQ(p.Notes[0].By, QStringLiteral("Anna"));  // an empty author keeps the old one
    EXPECT_EQ(p.Notes[0].Size, 1234);
    EXPECT_EQ(p.Notes[0].Ref.Sheet, QStringLiteral("kept"));
    EXPECT_EQ(p.Notes[0].Ref.RootId, QStringLiteral("{r}"));
    EXPECT_DOUBLE_EQ(p.Notes[0].Ref.At, DaysFromDateTime(clock->Now()));

    // Text that is empty after trimming deletes the note, so an empty own note is never stored
    // this way.
    p.SetNote(QStringLiteral("{R}"), QStringLiteral("a.txt"), QStringLiteral(" \n "), QStringLiteral("Anna"));
    EXPECT_TRUE(p.Notes.isEmpty());
}

TEST(DocProfileNotes, NoteInfoPrefersOwnAndNeedsARootForReceived)
{
    TDocProfile p;
    p.ForeignNotes = {Note({}, QStringLiteral("a.txt"), QStringLiteral("theirs, no root"), QStringLiteral("Ben")),
                      Note(QStringLiteral("{R}"), QStringLiteral("b.txt"), QStringLiteral("theirs b"), QStringLiteral("Ben")),
                      Note(QStringLiteral("{R}"), QStringLiteral("b.txt"), QStringLiteral("theirs b again"), QStringLiteral("Cleo"))};
    // The received note has the same path and the same empty root id, yet it is not returned:
    // without a root, a path does not say which file is meant.
    EXPECT_EQ(p.NoteOf({}, QStringLiteral("a.txt")), QString());
    TDocNote note;
    // Two people sent a note for this file; the one that stands first in ForeignNotes is given,
    // here Ben's.
    EXPECT_TRUE(p.NoteInfo(QStringLiteral("{r}"), QStringLiteral("b.txt"), note));
    EXPECT_EQ(note.Owner, QStringLiteral("Ben"));
    p.Notes = {Note(QStringLiteral("{R}"), QStringLiteral("b.txt"), QStringLiteral("mine"))};
    EXPECT_EQ(p.NoteOf(QStringLiteral("{R}"), QStringLiteral("b.txt")), QStringLiteral("mine"));
    // The variable still holds Ben's note from the call above. NoteInfo has to empty it on
    // failure, or a caller that ignores the result would show a note of another file.
    EXPECT_FALSE(p.NoteInfo(QStringLiteral("{R}"), QStringLiteral("c.txt"), note));
    EXPECT_TRUE(note.Text.isEmpty());
}

TEST(DocProfileNotes, AllNotesTakesReceivedNotesOnlyWhereNoOwnNoteIs)
{
    TDocProfile p;
    p.Notes = {Note(QStringLiteral("{R}"), QStringLiteral("a.txt"), QStringLiteral("mine a"))};
    // The first one is hidden by the own note, since "{r}" and "{R}" are the same root. Both notes
    // for b.txt stay, unlike in NoteInfo, which gives only the first. "A.txt" is another file than
    // "a.txt", so it stays as well.
    p.ForeignNotes = {Note(QStringLiteral("{r}"), QStringLiteral("a.txt"), QStringLiteral("theirs a"), QStringLiteral("Ben")),
                      Note(QStringLiteral("{R}"), QStringLiteral("b.txt"), QStringLiteral("theirs b"), QStringLiteral("Ben")),
                      Note(QStringLiteral("{R}"), QStringLiteral("b.txt"), QStringLiteral("theirs b too"), QStringLiteral("Cleo")),
                      Note(QStringLiteral("{R}"), QStringLiteral("A.txt"), QStringLiteral("other file"), QStringLiteral("Cleo"))};
    QStringList texts;
    for (const TDocNote& n : p.AllNotes())
        texts.append(n.Text);
    EXPECT_EQ(texts, QStringList({QStringLiteral("mine a"), QStringLiteral("theirs b"), QStringLiteral("theirs b too"),
                                  QStringLiteral("other file")}));
}

TEST(DocProfileNotes, MoveNoteOnlyOntoADocumentWithoutANote)
{
    TDocProfile p;
    p.Notes = {Note(QStringLiteral("{R}"), QStringLiteral("old.txt"), QStringLiteral("a")),
               Note(QStringLiteral("{R}"), QStringLiteral("taken.txt"), QStringLiteral("b"))};
    // A fixed time, so that the check after the move can tell a kept stamp from a new one.
    p.Notes[0].Ref.At = 45000.5;
    // The target already has a note, found although the root id is spelled differently. The move
    // is refused and the note stays where it was, which the successful move from old.txt below
    // relies on.
    EXPECT_FALSE(p.MoveNote(QStringLiteral("{R}"), QStringLiteral("old.txt"), QStringLiteral("{r}"), QStringLiteral("taken.txt")));
    EXPECT_FALSE(p.MoveNote(QStringLiteral("{R}"), QStringLiteral("none.txt"), QStringLiteral("{R}"), QStringLiteral("new.txt")));
    EXPECT_TRUE(p.MoveNote(QStringLiteral("{r}"), QStringLiteral("old.txt"), QStringLiteral("{S}"), QStringLiteral("sub/new.txt")));
    EXPECT_EQ(p.Notes[0].Ref.RootId, QStringLiteral("{S}"));
    EXPECT_EQ(p.Notes[0].Ref.RelPath, QStringLiteral("sub/new.txt"));
    // A move changes only where the note belongs. Unlike SetNote it writes no new time, because
    // the text has not been edited.
    EXPECT_EQ(p.Notes[0].Ref.At, 45000.5);
    EXPECT_EQ(p.Notes[0].Text, QStringLiteral("a"));
}
