/*
 * Tests the JSON text form of a documents profile: how TDocProfile is written by ToText and read
 * back by FromText, and how single references, collections and dates are converted. FullProfile
 * builds in memory what the fixture file holds as text, and the tests compare the two in both
 * directions or start from the full profile to see what a read replaces. Dates are kept as a
 * double of days in local wall-clock time, so a test that compares date text first sets a
 * ZoneScope and only then calls At or FullProfile. The damaged-text test runs a table of JSON
 * snippets, each with its own check, through one loop.
 */
#include "core/ProfileText.h"

#include "platform/DateTime.h"
#include "support/TestEnv.h"

#include <functional>
#include <ostream>
#include <time.h>

using namespace pelidor;
using namespace pelidor::test;
using namespace pelidor::ProfileJson;

// GoogleTest finds PrintTo by argument-dependent lookup, so this overload stands in the global
// namespace, where QString is declared, and not in the unnamed one below. It makes a failed
// comparison show the string as quoted text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {


// PELIDOR_TEST_FIXTURES has to be a string literal, because it is joined to the file name at
// compile time. A missing or empty file is reported with EXPECT, as ASSERT cannot be used in a
// function that returns a value; the caller then goes on with an empty string.
QString FixtureText()
{
    const QString path = QStringLiteral(PELIDOR_TEST_FIXTURES "/profile-full.json");
    const QByteArray bytes = ReadFileBytes(path);
    EXPECT_FALSE(bytes.isEmpty()) << "missing fixture " << path.toStdString();
    return QString::fromUtf8(bytes);
}

// Gives a local date and time as the profile's day number. QDateTime takes the process's current
// time zone here, so call this after the ZoneScope of the test has been set.
double At(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return DaysFromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)));
}

// Ids in upper case and braces. The records of FullProfile point at each other through them: c2
// names C1 as its parent, and the runs name B1 as their checklist. Changing one also changes the
// text that has to match the fixture.
const QString R1 = QStringLiteral("{A0000000-0000-0000-0000-000000000001}");
const QString R2 = QStringLiteral("{A0000000-0000-0000-0000-000000000002}");
const QString L1 = QStringLiteral("{A0000000-0000-0000-0000-000000000003}");
const QString C1 = QStringLiteral("{C0000000-0000-0000-0000-000000000001}");
const QString C2 = QStringLiteral("{C0000000-0000-0000-0000-000000000002}");
const QString C9 = QStringLiteral("{C0000000-0000-0000-0000-000000000009}");
const QString B1 = QStringLiteral("{B0000000-0000-0000-0000-000000000001}");
const QString B9 = QStringLiteral("{B0000000-0000-0000-0000-000000000009}");
const QString D1 = QStringLiteral("{D0000000-0000-0000-0000-000000000001}");
const QString D2 = QStringLiteral("{D0000000-0000-0000-0000-000000000002}");

// A file or folder below a root. An At of 0 means no date and is written as an empty "at".
TDocRef Doc(const QString& root, const QString& path, double at, bool folder = false)
{
    TDocRef r;
    r.RootId = root;
    r.RelPath = path;
    r.At = at;
    r.IsFolder = folder;
    return r;
}

// A reference that is a checklist: only the checklist id and the date are set, while root and path
// stay at their defaults.
TDocRef ChecklistItem(const QString& id, double at)
{
    TDocRef r;
    r.ChecklistId = id;
    r.At = at;
    return r;
}

// A reference that is a web page. The name may be empty, as in the intranet item of collection c1,
// and must then come back empty.
TDocRef Web(const QString& id, const QString& name, const QString& url, double at)
{
    TDocRef r;
    r.WebId = id;
    r.WebName = name;
    r.WebUrl = url;
    r.At = at;
    return r;
}

// The profile that tests/fixtures/profile-full.json holds: every record kind, own data only.
TDocProfile FullProfile()
{
    // W and S lie on either side of the clock change, so the fixture holds both offsets. J is one
    // millisecond after midnight, so a conversion that loses milliseconds would show up in the
    // text.
    const double W = At(2026, 3, 14, 9, 26, 53, 120);  // winter: +01:00 in Prague
    const double S = At(2025, 7, 1, 18, 5, 0, 0);      // summer: +02:00
    const double J = At(2026, 1, 2, 0, 0, 0, 1);

    TDocProfile p;
    TDocRoot r1;
    r1.Id = R1;
    r1.Name = QStringLiteral("Customer documents");
    r1.Kind = rkDocuments;
    r1.SubPath = QStringLiteral("Customers");
    r1.FullPath = QStringLiteral("/home/tech/Documents/Customers");
    r1.Marked = true;
    TDocRoot r2;
    r2.Id = R2;
    r2.Name = QStringLiteral("Install stick");
    r2.Kind = rkRemovable;
    r2.SubPath = QStringLiteral("Drivers");
    r2.FullPath = QStringLiteral("/media/tech/INSTALL/Drivers");
    r2.VolumeLabel = QStringLiteral("INSTALL");
    r2.VolumeSerial = QStringLiteral("1A2B-3C4D");
    r2.BySerial = true;
    r2.Optical = true;
    p.Roots = {r1, r2};

    // Carries a sheet as well as a cell, because a cell without a sheet is not written (see
    // ReferenceFormsWhenWritten).
    TDocRef sheet = Doc(R1, QStringLiteral("Budget.xlsx"), S);
    sheet.Sheet = QStringLiteral("Summary");
    sheet.Cell = QStringLiteral("B7");
    p.Favorites = {Doc(R1, QStringLiteral("M\u00FCller/Offers"), W, true), sheet};

    // A stored search. Its Filter is itself JSON, kept as a plain string, so its quotes have to be
    // escaped in the profile text and come back unchanged.
    TDocRef search;
    search.FilterId = QStringLiteral("{F0000000-0000-0000-0000-000000000001}");
    search.FilterName = QStringLiteral("Offline servers");
    search.Filter = QStringLiteral(R"({"what":"Servers offline for a week","q":"server offline>7d"})");
    p.Recent = {Doc(R2, QStringLiteral("Readme.txt"), J), search,
                Web(QStringLiteral("{E0000000-0000-0000-0000-000000000001}"), QStringLiteral("Vendor portal"),
                    QStringLiteral("https://portal.example.com/login?x=1"), W)};

    // The extension is in lower case because the reader lowers it: ".PDF" comes back as ".pdf",
    // and a capital here would break the round trip.
    p.OpenWith = {TOpenWithApp{QStringLiteral(".pdf"), QStringLiteral("Document viewer"), QStringLiteral("/usr/bin/evince")}};

    TDocCollection c1;
    c1.Id = C1;
    c1.Name = QStringLiteral("Onboarding \u2013 \u00C4rzte");
    c1.Color = 16744448;
    c1.Shared = true;
    // ShareEdit counts only together with Shared; without it the writer leaves it out and the
    // reader gives false.
    c1.ShareEdit = true;
    // One item of each form a collection can hold here: a file, a checklist, a web page without a
    // name and a folder. Their order is part of the comparison.
    c1.Items = {Doc(R1, QStringLiteral("Welcome.docx"), W), ChecklistItem(B1, S),
                Web(QStringLiteral("{E0000000-0000-0000-0000-000000000002}"), {}, QStringLiteral("http://intranet.example.com/wiki"), J),
                Doc(R2, QStringLiteral("Drivers"), J, true)};
    // Nested in c1 through ParentId and otherwise left at its defaults, so the colour is written
    // as -1.
    TDocCollection c2;
    c2.Id = C2;
    c2.Name = QStringLiteral("Laptops");
    c2.ParentId = C1;
    p.Collections = {c1, c2};

    TDocNote n1;
    n1.Ref = Doc(R1, QStringLiteral("Welcome.docx"), W);
    // A line break and quotes here, and a tab and a backslash in n2, are characters that JSON must
    // escape.
    n1.Text = QStringLiteral("Send on day one.\nPrinted copy in the \"blue\" folder.");
    n1.By = QStringLiteral("Anna");
    n1.Size = 52311;
    n1.FileTime = S;
    TDocNote n2;
    n2.Ref = Doc(R2, QStringLiteral("Readme.txt"), J);
    n2.Text = QStringLiteral("Tab\there \\ backslash");
    // 0 is a real size and must stay apart from -1, which the reader gives for a size it cannot
    // read.
    n2.Size = 0;
    p.Notes = {n1, n2};

    TDocRoot l1;
    l1.Id = L1;
    l1.Name = QStringLiteral("Scans");
    l1.FullPath = QStringLiteral("/srv/scans");
    p.Links = {l1};

    TCheckStep s1;
    s1.Id = D1;
    s1.Text = QStringLiteral("Install updates");
    s1.Note = QStringLiteral("Reboot twice.");
    s1.Script = QStringLiteral("sudo apt-get update\nsudo apt-get upgrade");
    s1.Links = {Doc(R1, QStringLiteral("Guides/Updates.pdf"), 0)};
    s1.Images = {QStringLiteral("step1.png"), QStringLiteral("step1b.png")};
    s1.Webs = {TWebLink{QStringLiteral("https://example.com/updates"), QStringLiteral("Update guide")},
               TWebLink{QStringLiteral("http://intranet.example.com/"), {}}};
    TCheckStep s2;
    s2.Id = D2;
    s2.Text = QStringLiteral("Hand over");
    p.Checklists = {TChecklist{B1, QStringLiteral("New laptop"), {s1, s2}, S, W, {}, false}};

    // The key is B1 in lower case and the value is the ids of the ticked steps joined by commas.
    // The round trip must keep the key as it stands, because the maps are compared with ==.
    p.Ticks.insert(QStringLiteral("{b0000000-0000-0000-0000-000000000001}"), D1 + QLatin1Char(',') + D2);

    p.Runs = {TCheckRun{QStringLiteral("{A1000000-0000-0000-0000-000000000001}"), B1, QStringLiteral("New laptop"),
                        QStringLiteral("Anna"), QStringLiteral("LAPTOP-07"), W, QStringLiteral("ticket-4711"), 2, 2, false},
              TCheckRun{QStringLiteral("{A1000000-0000-0000-0000-000000000002}"), B1, QStringLiteral("New laptop"),
                        QStringLiteral("Ben"), QStringLiteral("PC-1"), J, {}, 1, 2, false}};

    TCompRun run1;
    run1.Id = QStringLiteral("run-1");
    run1.ChecklistId = B1;
    run1.Title = QStringLiteral("New laptop");
    run1.AssetKey = QStringLiteral("syncro:4711");
    run1.ComputerName = QStringLiteral("LAPTOP-07");
    run1.Done = true;
    run1.StartedAt = S;
    run1.StartedBy = QStringLiteral("Anna");
    run1.CompletedAt = W;
    run1.CompletedBy = QStringLiteral("Ben");
    run1.StepsDone = 2;
    run1.StepsTotal = 2;
    run1.Steps = {TRunStep{D1, QStringLiteral("Install updates"), true, QStringLiteral("Anna"), QStringLiteral("42 updates"),
                           QStringLiteral("Anna")},
                  TRunStep{D2, QStringLiteral("Hand over"), false, {}, {}, {}}};
    // The sparse counterpart of run1: not done, with no asset key, dates or steps, so the empty
    // forms of these members are written and read too.
    TCompRun run2;
    run2.Id = QStringLiteral("run-2");
    run2.ChecklistId = B1;
    run2.Title = QStringLiteral("New laptop");
    run2.ComputerName = QStringLiteral("PC-1");
    run2.StepsTotal = 2;
    p.CompRuns = {run1, run2};

    TDocCollection old;
    old.Id = C9;
    old.Name = QStringLiteral("Old stuff");
    old.ParentId = C1;
    old.Color = 255;
    old.Items = {ChecklistItem(B9, S)};
    // A trash entry carries the deleted records themselves: the collection and also the checklist
    // B9 that its one item points to. The entry's own id is that of the deleted collection.
    TTrashEntry t1;
    t1.Id = C9;
    t1.Kind = QStringLiteral("collection");
    t1.Name = QStringLiteral("Old stuff");
    t1.DeletedAt = W;
    t1.WasShared = true;
    t1.CollectionId = C1;
    t1.Collections = {old};
    t1.Checklists = {TChecklist{B9, QStringLiteral("Retired"), {}, 0, 0, {}, false}};
    TTrashEntry t2;
    t2.Id = B9;
    t2.Kind = QStringLiteral("checklist");
    t2.Name = QStringLiteral("Retired");
    t2.DeletedAt = J;
    t2.Checklists = {TChecklist{B9, QStringLiteral("Retired"), {}, S, S, {}, false}};
    p.Trash = {t1, t2};

    // These keys are lower case and without braces, unlike the collection ids. The second one
    // matches no collection of this profile and still has to survive, with version 1 and both
    // texts empty.
    p.ShareSync.insert(QStringLiteral("c0000000-0000-0000-0000-000000000001"),
                       TShareSync{3, QStringLiteral(R"({"collections":[]})"), QStringLiteral(R"({"collections":[1]})")});
    p.ShareSync.insert(QStringLiteral("c0000000-0000-0000-0000-000000000005"), TShareSync{1, {}, {}});

    // The options are moved away from the defaults where the tests show them: MarkFolders is true
    // by default, MatchFolders false, MaxResults 200 and ExtMode emAll. An option that the reader
    // skipped would fall back and fail the comparison. CustomExts keeps its mixed separators and
    // capitals exactly as typed.
    p.ExtMode = emCustom;
    p.CustomExts = QStringLiteral("*.PDF; docx | .txt");
    p.MarkFolders = false;
    p.HiddenTypes = QStringLiteral("video,audio");
    p.MatchFolders = true;
    p.OpenDoubleClick = true;
    p.NotesInFiles = true;
    p.SortBy = QStringLiteral("name");
    p.SortDesc = true;
    p.MaxResults = 500;
    return p;
}

// Compares member by member so that a failure names the member that differs. A member added to
// TDocProfile has to be added here by hand, otherwise no test that relies on this function would
// notice its loss.
void ExpectSameProfile(const TDocProfile& a, const TDocProfile& b)
{
    EXPECT_TRUE(a.Roots == b.Roots);
    EXPECT_TRUE(a.Favorites == b.Favorites);
    EXPECT_TRUE(a.Recent == b.Recent);
    EXPECT_TRUE(a.OpenWith == b.OpenWith);
    EXPECT_TRUE(a.Collections == b.Collections);
    EXPECT_TRUE(a.Links == b.Links);
    EXPECT_TRUE(a.Checklists == b.Checklists);
    EXPECT_TRUE(a.Ticks == b.Ticks);
    EXPECT_TRUE(a.Runs == b.Runs);
    EXPECT_TRUE(a.CompRuns == b.CompRuns);
    EXPECT_TRUE(a.Trash == b.Trash);
    EXPECT_TRUE(a.ShareSync == b.ShareSync);
    EXPECT_TRUE(a.Notes == b.Notes);
    EXPECT_TRUE(a.ForeignNotes == b.ForeignNotes);
    EXPECT_EQ(a.NotesInFiles, b.NotesInFiles);
    EXPECT_EQ(a.ExtMode, b.ExtMode);
    EXPECT_EQ(a.CustomExts, b.CustomExts);
    EXPECT_EQ(a.MarkFolders, b.MarkFolders);
    EXPECT_EQ(a.HiddenTypes, b.HiddenTypes);
    EXPECT_EQ(a.MatchFolders, b.MatchFolders);
    EXPECT_EQ(a.OpenDoubleClick, b.OpenDoubleClick);
    EXPECT_EQ(a.SortBy, b.SortBy);
    EXPECT_EQ(a.SortDesc, b.SortDesc);
    EXPECT_EQ(a.MaxResults, b.MaxResults);
}

}  // namespace

// ---- the whole text ---------------------------------------------------------------------------

TEST(ProfileText, EveryRecordKindRoundTripsByteForByteAgainstTheFixture)
{
    // Must come before FullProfile(), whose dates are local, and stay alive until ToText() has
    // run, since the offsets in the text depend on the zone.
    pelidor::test::ZoneScope zone("Europe/Prague");
    const QString fixture = FixtureText();
    const TDocProfile built = FullProfile();
    EXPECT_EQ(built.ToText().toStdString(), fixture.toStdString());

    // Reading is checked on its own against the built profile. Writing the result once more then
    // shows that nothing in the fixture's text was lost or reordered.
    TDocProfile read;
    read.FromText(fixture);
    ExpectSameProfile(read, built);
    EXPECT_EQ(read.ToText().toStdString(), fixture.toStdString());
}

TEST(ProfileText, ReceivedRecordsAndMemoryOnlyStateAreNotWritten)
{
    pelidor::test::ZoneScope zone("Europe/Prague");
    TDocProfile p = FullProfile();
    TDocCollection theirs;
    theirs.Id = QStringLiteral("{C0000000-0000-0000-0000-0000000000FF}");
    theirs.Owner = QStringLiteral("Ben");
    theirs.CanEdit = true;
    // Placed between the two own collections, so that skipping it must not disturb the order or
    // the separators around it.
    p.Collections.insert(1, theirs);
    p.Checklists.append(TChecklist{QStringLiteral("{B0000000-0000-0000-0000-0000000000FF}"), QStringLiteral("Theirs"), {}, 0, 0,
                                   QStringLiteral("Ben"), true});
    TDocNote note;
    note.Ref = Doc(R1, QStringLiteral("x.txt"), 0);
    note.Text = QStringLiteral("theirs");
    note.Owner = QStringLiteral("Ben");
    p.ForeignNotes.append(note);
    // Sent and a tick entry with an empty value are state that the text leaves out, so the result
    // must still equal the unchanged fixture.
    p.Runs[0].Sent = true;
    p.Ticks.insert(QStringLiteral("{empty}"), QString());
    EXPECT_EQ(p.ToText().toStdString(), FixtureText().toStdString());
}

// A file whose name is not UTF-8 (its text holds the byte 0xE9 as U+DC80 + 0x69) keeps
// its bytes through the profile's text, so that it opens from Recent, Favorites or a
// collection; a name that is UTF-8 is written as it always was, and a text written
// before, with U+FFFD in the name, still reads.
TEST(ProfileText, ANameThatIsNotUtf8KeepsItsBytesAndOthersTheirText)
{
    const QString odd = QStringLiteral("Caf") + QChar(0xDC80 + 0xE9 - 0x80) + QStringLiteral(".txt");
    const QString cafe = QStringLiteral("Caf\u00E9.txt");
    TDocProfile p;
    p.Recent = {Doc(R1, odd, 0), Doc(R1, cafe, 0)};
    p.Favorites = {Doc(R1, odd, 0)};
    TDocCollection collection;
    collection.Id = QStringLiteral("{C0000000-0000-0000-0000-000000000001}");
    collection.Items = {Doc(R1, odd, 0)};
    p.Collections = {collection};
    const QString text = p.ToText();
    EXPECT_TRUE(text.contains(QStringLiteral(R"("path": "Caf\uDCE9.txt")"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(R"("path": "Caf\u00E9.txt")"))) << text.toStdString();
    TDocProfile read;
    read.FromText(text);
    ASSERT_EQ(read.Recent.size(), 2);
    EXPECT_EQ(read.Recent[0].RelPath, odd);
    EXPECT_EQ(read.Recent[1].RelPath, cafe);
    ASSERT_EQ(read.Favorites.size(), 1);
    EXPECT_EQ(read.Favorites[0].RelPath, odd);
    ASSERT_EQ(read.Collections.size(), 1);
    ASSERT_EQ(read.Collections[0].Items.size(), 1);
    EXPECT_EQ(read.Collections[0].Items[0].RelPath, odd);
    EXPECT_EQ(read.ToText(), text);

    TDocProfile older;
    // The doubled backslash again means the six characters of the escape. Every odd name in the
    // copy becomes one with U+FFFD, from which the byte can't be recovered, but the entry must
    // still be read.
    older.FromText(QString(text).replace(QStringLiteral("\\uDCE9"), QStringLiteral("\\uFFFD")));
    ASSERT_EQ(older.Recent.size(), 2);
    EXPECT_EQ(older.Recent[0].RelPath, QStringLiteral("Caf\uFFFD.txt"));
}

TEST(ProfileText, ComputerRunsAreWrittenOnlyWhenThereAreSome)
{
    TDocProfile p;
    const QString empty = p.ToText();
    // An empty "checklistRuns" or "trash" is still written as [], whereas "computerRuns" is left
    // out altogether when there are no runs.
    EXPECT_FALSE(empty.contains(QLatin1String("computerRuns")));
    EXPECT_LT(empty.indexOf(QLatin1String("\"checklistRuns\": []")), empty.indexOf(QLatin1String("\"trash\": []")));
    TCompRun run;
    run.Id = QStringLiteral("r");
    run.ChecklistId = QStringLiteral("c");
    p.CompRuns.append(run);
    const QString text = p.ToText();
    // Once there is a run, the member has a fixed place: after "checklistRuns" and before "trash".
    const qsizetype runs = text.indexOf(QLatin1String("\"checklistRuns\""));
    const qsizetype comp = text.indexOf(QLatin1String("\"computerRuns\""));
    EXPECT_GT(comp, runs);
    EXPECT_LT(comp, text.indexOf(QLatin1String("\"trash\"")));
}

TEST(ProfileText, EmptyTextGivesTheDefaults)
{
    for (const char* text : {"", "  \r\n\t "}) {
        // Starts from a full profile, so the comparison shows that blank text resets every member
        // and does not merely leave an empty profile empty. The text "null" is different: it
        // raises, as the next test shows.
        TDocProfile p = FullProfile();
        p.FromText(QString::fromUtf8(text));
        ExpectSameProfile(p, TDocProfile());
    }
}

TEST(ProfileText, TextThatIsNoJsonObjectRaisesAndKeepsTheProfile)
{
    // The first text breaks off inside an array and the last is no JSON; those between are valid
    // JSON, but not objects. All of them must be refused in the same way.
    for (const char* text : {"{\"folders\": [", "[1, 2]", "42", "\"text\"", "null", "not json at all"}) {
        TDocProfile p = FullProfile();
        // FullProfile has no foreign notes, so one is added to show that a failed read keeps this
        // unwritten state as well.
        p.ForeignNotes.append(TDocNote{Doc(R1, QStringLiteral("a"), 0), QStringLiteral("t"), {}, -1, 0, QStringLiteral("Ben")});
        const TDocProfile before = p;
        try {
            p.FromText(QString::fromUtf8(text));
            // Reached only if FromText returns normally. Without it, a text that was wrongly
            // accepted would be noticed only through the comparison below.
            ADD_FAILURE() << "no error for " << text;
        } catch (const EProfileText& e) {
            EXPECT_TRUE(e.Message().startsWith(QLatin1String("The documents settings could not be read because")))
                << e.what();
            EXPECT_TRUE(e.Message().endsWith(QLatin1String("nothing was changed."))) << e.what();
        }
        ExpectSameProfile(p, before);
    }
}

// Each damaged text is read whole: later members are still read (the "sortBy" at the
// end), and nothing of the profile read before survives.
TEST(ProfileText, DamagedTextsGiveTheReadersValuesAndNeverAPartialProfile)
{
    // The "dates" case expects +01:00 for a March morning and needs this zone.
    pelidor::test::ZoneScope zone("Europe/Prague");
    using Check = std::function<void(const TDocProfile&)>;
    // Each row holds a label for failure messages, JSON members without the outer braces, and a
    // check on the profile read from them. The loop below adds the braces and a closing member.
    const struct {
        const char* what;
        const char* members;
        Check check;
    } cases[] = {
        {"no members", "", [](const TDocProfile& p) {
             EXPECT_TRUE(p.Roots.isEmpty());
             EXPECT_TRUE(p.MarkFolders);
             EXPECT_FALSE(p.MatchFolders);
             // 200 also replaces a value outside 20 to 2000, with no clamping: 19, 2001, -5 and
             // "many" all give 200 in the rows below, while 20 and the text "2000" are accepted.
             EXPECT_EQ(p.MaxResults, 200);
             EXPECT_EQ(p.ExtMode, emAll);
         }},
        {"arrays of the wrong type", R"("folders": {"id": "x"}, "favorites": "x", "notes": 5, "checklistTicks": [1], "shareSync": "x")",
         [](const TDocProfile& p) {
             EXPECT_TRUE(p.Roots.isEmpty());
             EXPECT_TRUE(p.Favorites.isEmpty());
             EXPECT_TRUE(p.Notes.isEmpty());
             EXPECT_TRUE(p.Ticks.isEmpty());
             EXPECT_TRUE(p.ShareSync.isEmpty());
         }},
        {"elements that are no objects or lack an id", R"("folders": [1, "x", null, {"id": ""}, {"name": "n"}, {"id": "a", "kind": 7}])",
         [](const TDocProfile& p) {
             // ASSERT leaves only this lambda, so it guards the index below and the loop still
             // goes on to the next case. Five of the six elements are dropped; the one with id "a"
             // stays, and its unusable kind becomes rkFolder.
             ASSERT_EQ(p.Roots.size(), 1);
             EXPECT_EQ(p.Roots[0].Kind, rkFolder);
         }},
        {"colour beyond 32 bits", R"("collections": [{"id": "c1", "color": 4294967296}, {"id": "c2", "color": -2147483649},
             {"id": "c3", "color": 2147483647}, {"id": "c4", "color": 1.5}, {"id": "c5", "color": "12"}, {"id": "c6", "color": 1e3}])",
         [](const TDocProfile& p) {
             ASSERT_EQ(p.Collections.size(), 6);
             // Only 2147483647, the largest qint32, is kept. One below the smallest qint32, 2^32,
             // a fraction, a number in quotes and even 1e3, which is a whole number, all give -1.
             const qint32 expected[] = {-1, -1, 2147483647, -1, -1, -1};
             for (int i = 0; i < 6; ++i)
                 EXPECT_EQ(p.Collections[i].Color, expected[i]) << i;
         }},
        {"size beyond 64 bits", R"("notes": [{"root": "r", "path": "a", "text": "t", "size": 9223372036854775808},
             {"root": "r", "path": "b", "text": "t", "size": 9223372036854775807}, {"root": "r", "path": "c", "text": "t", "size": "12"},
             {"root": "r", "path": "d", "text": "t", "size": 2.5}, {"root": "r", "path": "e", "text": "t", "size": -7}])",
         [](const TDocProfile& p) {
             ASSERT_EQ(p.Notes.size(), 5);
             // 9223372036854775807 must arrive exactly, which rules out reading it through a
             // double, as that would round it to 2^63. One more than that overflows and gives -1.
             // A readable negative such as -7 is kept as it is.
             const qint64 expected[] = {-1, std::numeric_limits<qint64>::max(), -1, -1, -7};
             for (int i = 0; i < 5; ++i)
                 EXPECT_EQ(p.Notes[i].Size, expected[i]) << i;
         }},
        {"notes without text or path", R"("notes": [{"root": "r", "path": "", "text": "t"}, {"root": "r", "path": "a"},
             {"root": "", "path": "a", "text": "kept without root"}])",
         [](const TDocProfile& p) {
             // A note needs a path and a text, so the first two are dropped. An empty root is no
             // reason to drop one.
             ASSERT_EQ(p.Notes.size(), 1);
             EXPECT_EQ(p.Notes[0].Text, QStringLiteral("kept without root"));
         }},
        {"maxResults 19", R"("maxResults": 19)", [](const TDocProfile& p) { EXPECT_EQ(p.MaxResults, 200); }},
        {"maxResults 2001", R"("maxResults": 2001)", [](const TDocProfile& p) { EXPECT_EQ(p.MaxResults, 200); }},
        {"maxResults -5", R"("maxResults": -5)", [](const TDocProfile& p) { EXPECT_EQ(p.MaxResults, 200); }},
        {"maxResults text", R"("maxResults": "many")", [](const TDocProfile& p) { EXPECT_EQ(p.MaxResults, 200); }},
        {"maxResults 20", R"("maxResults": 20)", [](const TDocProfile& p) { EXPECT_EQ(p.MaxResults, 20); }},
        {"maxResults 2000 as text", R"("maxResults": "2000")", [](const TDocProfile& p) { EXPECT_EQ(p.MaxResults, 2000); }},
        {"markFolders false", R"("markFolders": false, "matchFolders": true)", [](const TDocProfile& p) {
             // A missing "markFolders" gives true, so the reader has to tell an absent member from
             // a false one. In the rows below, "TRUE" as text counts as true and null as false.
             EXPECT_FALSE(p.MarkFolders);
             EXPECT_TRUE(p.MatchFolders);
         }},
        {"markFolders as capital text", R"("markFolders": "TRUE")", [](const TDocProfile& p) { EXPECT_TRUE(p.MarkFolders); }},
        {"markFolders null", R"("markFolders": null)", [](const TDocProfile& p) { EXPECT_FALSE(p.MarkFolders); }},
        {"options of other types", R"("fileTypes": "COMMON", "sortBy": "", "openDoubleClick": 1, "notesInFiles": "True")",
         [](const TDocProfile& p) {
             // The file type name and the text "True" are matched in any letter case, but the
             // number 1 does not count as true. FullProfile had OpenDoubleClick set, so false must
             // come from the read.
             EXPECT_EQ(p.ExtMode, emCommon);
             EXPECT_FALSE(p.OpenDoubleClick);
             EXPECT_TRUE(p.NotesInFiles);
         }},
        {"done as a string in a computer run", R"("computerRuns": [{"id": "r", "checklist": "c", "done": "true",
             "steps": [{"id": "", "text": "dropped"}, {"id": "s", "ticked": "true"}, {"id": "t", "ticked": true}]},
             {"id": "", "checklist": "c"}, {"id": "r2"}], "folders": [{"id": "f", "marked": "true"}])",
         [](const TDocProfile& p) {
             // Computer runs are stricter than folders: "done" and "ticked" need a real JSON true,
             // while a folder's "marked" also takes the text "true". A run without an id or a
             // checklist is dropped, and so is a step with an empty id.
             ASSERT_EQ(p.CompRuns.size(), 1);
             EXPECT_FALSE(p.CompRuns[0].Done);
             ASSERT_EQ(p.CompRuns[0].Steps.size(), 2);
             EXPECT_FALSE(p.CompRuns[0].Steps[0].Ticked);
             EXPECT_TRUE(p.CompRuns[0].Steps[1].Ticked);
             EXPECT_TRUE(p.Roots[0].Marked);
         }},
        {"dates", R"("recent": [{"root": "r", "path": "a", "at": "yesterday"}, {"root": "r", "path": "b", "at": "2026-03-14T08:26:53.5Z"},
             {"root": "r", "path": "c", "at": 45000}])",
         [](const TDocProfile& p) {
             // A date that can't be read becomes 0 and the entry stays. In the second one .5 means
             // 500 ms, and 08:26 UTC is 09:26 in Prague, which is still on winter time on 14
             // March.
             ASSERT_EQ(p.Recent.size(), 3);
             EXPECT_EQ(p.Recent[0].At, 0);
             EXPECT_EQ(ProfileDateText(p.Recent[1].At), QStringLiteral("2026-03-14T09:26:53.500+01:00"));
             EXPECT_EQ(p.Recent[2].At, 0);
         }},
        {"repeated favourites, links and checklists", R"("favorites": [{"root": "{R}", "path": "a"}, {"root": "{r}", "path": "a"},
             {"root": "{r}", "path": "A"}], "folderLinks": [{"id": "{L}", "name": "1"}, {"id": "{l}", "name": "2"}],
             "checklists": [{"id": "{K}", "title": "1"}, {"id": "{k}", "title": "2"}, {"title": "no id"}])",
         [](const TDocProfile& p) {
             // Ids are compared without regard to letter case, so {R} and {r} with path "a" are
             // one favourite. The first of the repeated entries wins, and a checklist without an
             // id is dropped.
             ASSERT_EQ(p.Favorites.size(), 2);  // a path in other letter case is another file here
             EXPECT_EQ(p.Favorites[1].RelPath, QStringLiteral("A"));
             ASSERT_EQ(p.Links.size(), 1);
             EXPECT_EQ(p.Links[0].Name, QStringLiteral("1"));
             ASSERT_EQ(p.Checklists.size(), 1);
             EXPECT_EQ(p.Checklists[0].Title, QStringLiteral("1"));
         }},
        {"favourites that are searches, links or checklists", R"("favorites": [{"root": "", "path": "", "id": "{S1}", "computers": "a"},
             {"root": "", "path": "", "id": "{S2}", "computers": "b"}, {"root": "", "path": "", "id": "{s1}", "computers": "c"},
             {"root": "", "path": "", "id": "{W1}", "url": "https://a"}, {"root": "", "path": "", "id": "{W2}", "url": "https://b"},
             {"root": "", "path": "", "checklist": "{K1}"}, {"root": "", "path": "", "checklist": "{K2}"}, {"root": "", "path": ""}])",
         [](const TDocProfile& p) {
             // None of these has a root or a path, so comparing only those would fold them into
             // one. They are told apart by their own ids: {s1} repeats {S1} and is dropped even
             // though its "computers" differs, and the entry with nothing set stays as "". Joining
             // the three ids works because no entry has more than one.
             QStringList ids;
             for (const TDocRef& r : p.Favorites)
                 ids << r.FilterId + r.WebId + r.ChecklistId;
             EXPECT_EQ(ids, (QStringList{"{S1}", "{S2}", "{W1}", "{W2}", "{K1}", "{K2}", ""}));
         }},
        {"references of every form", R"("recent": [{"root": "", "path": "", "computers": null, "name": "s"},
             {"id": "{X}", "computers": "{}", "url": "https://a"}, {"id": "", "url": "https://b", "sheet": "", "cell": "A1"},
             {"root": "r", "path": "a", "cell": "A1", "checklist": "k", "folder": "yes"}])",
         [](const TDocProfile& p) {
             ASSERT_EQ(p.Recent.size(), 4);
             // 38 is the length of a GUID in braces: the entry had no id, so the reader gave it
             // one. The mere presence of "computers", even as null, makes it a search.
             EXPECT_EQ(p.Recent[0].FilterId.size(), 38);
             EXPECT_EQ(p.Recent[0].Filter, QString());
             EXPECT_EQ(p.Recent[1].FilterId, QStringLiteral("{X}"));
             // With both "computers" and "url" present the search wins and the web part is
             // ignored.
             EXPECT_TRUE(p.Recent[1].WebId.isEmpty());
             EXPECT_TRUE(p.Recent[1].WebUrl.isEmpty());
             EXPECT_EQ(p.Recent[2].WebId.size(), 38);
             // A cell is dropped when its sheet is empty or missing, here and in the next entry.
             EXPECT_TRUE(p.Recent[2].Cell.isEmpty());
             EXPECT_TRUE(p.Recent[3].Cell.isEmpty());
             EXPECT_FALSE(p.Recent[3].IsFolder);
             EXPECT_EQ(p.Recent[3].ChecklistId, QStringLiteral("k"));
         }},
        {"steps and their parts", R"("checklists": [{"id": "k", "steps": [{"text": "no id", "images": ["", 5, "a.png"],
             "webs": [{"url": "HTTPS://ok"}, {"url": "file:///etc/passwd"}, {"url": "javascript:alert(0)+1"}, "x"], "links": [1, {"root": "r"}]}]}])",
         [](const TDocProfile& p) {
             const TCheckStep& s = p.Checklists[0].Steps[0];
             // A step without an id is kept and given a new one, unlike a checklist or a folder,
             // which is dropped.
             EXPECT_EQ(s.Id.size(), 38);
             EXPECT_EQ(s.Images, QStringList{QStringLiteral("a.png")});
             // Only http and https addresses are kept, in any letter case and with their spelling
             // unchanged; the file: and javascript: ones and the bare "x" are dropped.
             ASSERT_EQ(s.Webs.size(), 1);
             EXPECT_EQ(s.Webs[0].Url, QStringLiteral("HTTPS://ok"));
             EXPECT_EQ(s.Links.size(), 1);
         }},
        {"open-with, ticks, runs and share state", R"("openWith": [{"ext": ".PDF", "exe": "/usr/bin/x"}, {"ext": ".txt", "exe": ""}],
             "checklistTicks": {"{K}": "s1", "n": 5, "{K}": "s2"}, "checklistRuns": [{"id": "a", "checklist": "k", "done": "3"}, {"id": "b"}],
             "shareSync": {"x": {"version": 0}, "y": {"version": 2, "base": "b"}, "z": 5})",
         [](const TDocProfile& p) {
             // An application without an exe is dropped. For ticks, the later of two equal keys
             // wins and a value that is no text is ignored. A run's "done" may be a number in
             // quotes, so "3" gives 3. Share state needs an object with a version other than 0,
             // which leaves only "y".
             ASSERT_EQ(p.OpenWith.size(), 1);
             EXPECT_EQ(p.OpenWith[0].Ext, QStringLiteral(".pdf"));
             EXPECT_EQ(p.Ticks.size(), 1);
             EXPECT_EQ(p.Ticks.value(QStringLiteral("{K}")), QStringLiteral("s2"));
             ASSERT_EQ(p.Runs.size(), 1);
             EXPECT_EQ(p.Runs[0].StepsDone, 3);
             ASSERT_EQ(p.ShareSync.size(), 1);
             EXPECT_EQ(p.ShareSync.value(QStringLiteral("y")).Base, QStringLiteral("b"));
         }},
        {"trash entries", R"("trash": [{"id": "", "kind": "collection"}, {"id": "t", "kind": "collection", "collections": [{"id": "c", "color": 99999999999}], "checklists": {}}])",
         [](const TDocProfile& p) {
             // Records inside a trash entry follow the same rules as those outside: the colour
             // beyond 32 bits becomes -1, and an object where the checklists array belongs gives
             // none.
             ASSERT_EQ(p.Trash.size(), 1);
             ASSERT_EQ(p.Trash[0].Collections.size(), 1);
             EXPECT_EQ(p.Trash[0].Collections[0].Color, -1);
             EXPECT_TRUE(p.Trash[0].Checklists.isEmpty());
         }},
    };
    for (const auto& c : cases) {
        // Adds the label to each failure in this round, including those inside the lambda, which
        // would otherwise not say which case they belong to.
        SCOPED_TRACE(c.what);
        QString text = QStringLiteral("{") + QString::fromUtf8(c.members);
        // The comma is added only after real members; for the empty case it would give "{," and
        // the text would be refused as broken JSON.
        if (*c.members)
            text += QLatin1Char(',');
        text += QStringLiteral(R"("hiddenTypes": "reached the end"})");
        // Starting from a full profile with a foreign note shows that the read replaces
        // everything: below, neither the note nor the first root may be left, and HiddenTypes must
        // change from "video,audio" to the closing member's value.
        TDocProfile p = FullProfile();
        p.ForeignNotes.append(TDocNote{Doc(R1, QStringLiteral("a"), 0), QStringLiteral("t"), {}, -1, 0, QStringLiteral("Ben")});
        ASSERT_NO_THROW(p.FromText(text));
        EXPECT_EQ(p.HiddenTypes, QStringLiteral("reached the end"));
        EXPECT_TRUE(p.ForeignNotes.isEmpty());
        EXPECT_FALSE(p.Roots.contains(FullProfile().Roots[0]));
        c.check(p);
    }
}

// ---- records and dates -------------------------------------------------------------------------

TEST(ProfileText, ReferenceFormsWhenWritten)
{
    // Set up as a search and a web page at once. The search form wins on writing, and the url, the
    // folder flag and the sheet are left out.
    TDocRef both;
    both.FilterId = QStringLiteral("{F}");
    both.Filter = QStringLiteral("{}");
    both.WebId = QStringLiteral("{W}");
    both.WebUrl = QStringLiteral("https://x");
    both.IsFolder = true;
    both.Sheet = QStringLiteral("S");
    EXPECT_EQ(RefToJson(both).ToCompact(), QByteArray(R"({"root":"","path":"","at":"","id":"{F}","name":"","computers":"{}"})"));
    const TDocRef back = RefFromJson(RefToJson(both));
    EXPECT_EQ(back.FilterId, QStringLiteral("{F}"));
    EXPECT_TRUE(back.WebId.isEmpty());

    TDocRef cellOnly;
    cellOnly.RootId = QStringLiteral("r");
    cellOnly.RelPath = QStringLiteral("b.xlsx");
    cellOnly.Cell = QStringLiteral("A1");
    EXPECT_EQ(RefToJson(cellOnly).ToCompact(), QByteArray(R"({"root":"r","path":"b.xlsx","at":""})"));

    // Sharing rights without Shared, and the owner and CanEdit of a received collection, must not
    // reach the text. The reader keeps the same rule when "shareEdit" stands alone.
    TDocCollection editNotShared;
    editNotShared.Id = QStringLiteral("c");
    editNotShared.ShareEdit = true;
    editNotShared.Owner = QStringLiteral("Ben");
    editNotShared.CanEdit = true;
    EXPECT_EQ(CollectionToJson(editNotShared).ToCompact(),
              QByteArray(R"({"id":"c","name":"","parent":"","color":-1,"items":[]})"));
    const TDocCollection read = CollectionFromJson(JsonValue::Parse(QByteArray(R"({"id":"c","shareEdit":true})")));
    EXPECT_FALSE(read.ShareEdit);
    EXPECT_EQ(read.Color, -1);
}

TEST(ProfileText, DatesAreLocalIsoTextWithTheOffset)
{
    {
        // In UTC the offset is written as Z, not as +00:00. The inner block ends this scope before
        // the New York one begins.
        pelidor::test::ZoneScope zone("UTC");
        EXPECT_EQ(ProfileDateText(At(2026, 3, 14, 9, 26, 53, 7)), QStringLiteral("2026-03-14T09:26:53.007Z"));
    }
    pelidor::test::ZoneScope zone("America/New_York");
    // 0 and the empty text stand for "no date" in both directions. Text in a form other than ISO
    // also gives 0 and raises no error.
    EXPECT_EQ(ProfileDateText(0), QString());
    EXPECT_EQ(ProfileDateValue(QString()), 0);
    EXPECT_EQ(ProfileDateValue(QStringLiteral("14.03.2026")), 0);
    const double winter = At(2026, 1, 5, 23, 59, 59, 999);
    EXPECT_EQ(ProfileDateText(winter), QStringLiteral("2026-01-05T23:59:59.999-05:00"));
    // The doubles are compared exactly, so the reader must arrive at the very value At gave.
    // Below, 23:59:59.999 at -05:00 is the same moment as 04:59:59.999 UTC on the next day.
    EXPECT_EQ(ProfileDateValue(ProfileDateText(winter)), winter);
    EXPECT_EQ(ProfileDateValue(QStringLiteral("2026-01-06T04:59:59.999Z")), winter);
}

TEST(ProfileText, DatesOnDaysWhenTheClocksChangeKeepTheirWallClockTime)
{
    // In Prague the clocks go forward at 02:00 on 29 March 2026 and back at 03:00 on 25 October.
    // The zone is set before the table because At runs while the table is being filled.
    pelidor::test::ZoneScope zone("Europe/Prague");
    const struct {
        double days;
        const char* text;
    } cases[] = {
        {At(2026, 3, 29, 12, 0, 0, 0), "2026-03-29T12:00:00.000+02:00"},
        {At(2026, 3, 29, 1, 59, 59, 999), "2026-03-29T01:59:59.999+01:00"},
        {At(2026, 10, 25, 12, 0, 0, 0), "2026-10-25T12:00:00.000+01:00"},
        {At(2026, 10, 24, 23, 30, 0, 0), "2026-10-24T23:30:00.000+02:00"},
        {At(2026, 7, 1, 0, 0, 0, 0), "2026-07-01T00:00:00.000+02:00"},
        {At(1950, 1, 1, 8, 0, 0, 0), "1950-01-01T08:00:00.000+01:00"},
    };
    // The same answers one date at a time and inside a scope that remembers each day.
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass runs without a scope, the second with one. The table asks for noon on 29
        // March (+02:00) before 01:59:59.999 on the same day (+01:00), so an offset remembered for
        // the whole day would give a wrong answer there.
        std::unique_ptr<DateScope> scope(pass ? new DateScope : nullptr);
        for (const auto& c : cases) {
            EXPECT_EQ(ProfileDateText(c.days), QString::fromUtf8(c.text)) << pass;
            EXPECT_EQ(ProfileDateValue(QString::fromUtf8(c.text)), c.days) << c.text << " " << pass;
        }
        // Texts in other zones or forms take the general reader.
        EXPECT_EQ(ProfileDateValue(QStringLiteral("2026-03-29T10:00:00.000Z")), At(2026, 3, 29, 12, 0, 0, 0)) << pass;
        // Midnight at +01:00 is 23:00 UTC on the day before, which is 01:00 in Prague's summer
        // time. The next line has the local offset but no milliseconds.
        EXPECT_EQ(ProfileDateValue(QStringLiteral("2026-07-01T00:00:00.000+01:00")), At(2026, 7, 1, 1, 0, 0, 0)) << pass;
        EXPECT_EQ(ProfileDateValue(QStringLiteral("2026-07-01T00:00:00+02:00")), At(2026, 7, 1, 0, 0, 0, 0)) << pass;
        // A day that does not exist gives 0 and is not carried over into March.
        EXPECT_EQ(ProfileDateValue(QStringLiteral("2026-02-30T00:00:00.000+01:00")), 0) << pass;
    }
}
