/*
 * Checks how things are put into collections, at two levels. The rule functions PutOutcome,
 * PlanLink and RefPathForm are called directly with tables of cases, without a page. The other
 * tests drive a loaded page through Page->CollAdd() and read the outcome from the profile, the
 * status messages, the log and the store. The fixture's one document folder is docs/, so a path
 * under it becomes a reference at once, while a path under elsewhere/ first has to be linked. That
 * linking ends later, so tests that need its result call WaitFor or Settle before they look at the
 * profile.
 */
#include "DocsCollAddSupport.h"

#include "checklists/ChecklistEditRules.h"
#include "core/Remote.h"
#include "documents/page/collections/DocsCollAddRules.h"
#include "support/FakeVolumes.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollMenuRules.h"
#include "documents/page/reading/DocsSearch.h"

#include <QFile>

using namespace pelidor;
using namespace pelidor::test;

namespace {

TDocRef WebRef(const QString& id, const QString& name, const QString& url)
{
    TDocRef ref;
    ref.WebId = id;
    ref.WebName = name;
    ref.WebUrl = url;
    return ref;
}

// The name is stored as given, blanks included, so the cases can show that trimming happens when
// the message is built.
TDocRef ShortcutRef(const QString& id, const QString& name)
{
    TDocRef ref;
    ref.FilterId = id;
    ref.FilterName = name;
    return ref;
}

// Carries nothing but the id. The messages about it therefore say "That checklist" or "the
// checklist" and give no title.
TDocRef ChecklistRef(const QString& id)
{
    TDocRef ref;
    ref.ChecklistId = id;
    return ref;
}

// An empty owner makes it one of the profile's own checklists. The title is fixed because the
// tests using this helper look at owners.
TChecklist Checklist(const QString& id, const QString& owner)
{
    TChecklist checklist;
    checklist.Id = id;
    checklist.Title = QStringLiteral("Phone");
    checklist.Owner = owner;
    return checklist;
}

// A profile with the document folder "Office" and the collection "Tools" holding one thing of
// each kind.
TDocProfile ToolsProfile()
{
    // The ids and texts here are spelled so that the cases can differ from them in letter case or
    // blanks alone: "{R1}" against "{r1}", "Example.com" against "example.com", "  Servers "
    // against " Servers ". Changing a spelling here can turn a duplicate case into a plain equal
    // one without any test failing.
    TDocProfile profile;
    TDocRoot root;
    root.Id = QStringLiteral("{R1}");
    root.Name = QStringLiteral("Office");
    profile.Roots << root;
    TDocCollection tools = Collection(QStringLiteral("{T}"), QStringLiteral("Tools"));
    tools.Items << DocRef(QStringLiteral("{R1}"), QStringLiteral("a/Plan.docx"))
                << DocRef(QStringLiteral("{R1}"), QStringLiteral("Costs.xlsx"), QStringLiteral("Year"),
                          QStringLiteral("B2"))
                << WebRef(QStringLiteral("{W1}"), QStringLiteral("Wiki"), QStringLiteral("https://Example.com/wiki"))
                << ShortcutRef(QStringLiteral("{F1}"), QStringLiteral("  Servers "))
                << ChecklistRef(QStringLiteral("{C1}"));
    profile.Collections << tools;
    return profile;
}

}  // namespace

// ---- the rules of putting into a collection -------------------------------------------------------

TEST(DocsPutRules, EachKindIsKeptOnceAndTheMessageSaysWhatHappened)
{
    // PutOutcome answers what would happen and adds nothing to this const profile, so the cases
    // are independent of each other: one with Add true doesn't make a later one a duplicate.
    const TDocProfile profile = ToolsProfile();
    // Same root and path as the document already in Tools, but flagged as a folder. It is still
    // expected to be a duplicate, so IsFolder takes no part in the comparison.
    TDocRef folder = DocRef(QStringLiteral("{R1}"), QStringLiteral("a/Plan.docx"));
    folder.IsFolder = true;
    // An empty RelPath stands for the document folder itself. There is no file name to show then,
    // so the message takes "Office" from the profile's roots.
    TDocRef rootFolder = DocRef(QStringLiteral("{R1}"), QString());
    rootFolder.IsFolder = true;
    // What counts as the same thing differs by kind. Ids match whatever their letter case, and so
    // do sheet and cell: "year" and "b2" equal "Year" and "B2". Sheet and cell belong to the
    // identity, so Costs.xlsx at Month A1, or with no sheet, goes in beside the one at Year B2. A
    // web link is a duplicate if either its address or its id matches: {W2} is caught by its
    // address, {w1} by its id though its address is new.
    const struct {
        TDocRef Ref;
        bool Add;
        QString Message;
    } cases[] = {
        {DocRef(QStringLiteral("{r1}"), QStringLiteral("a/Plan.docx")), false,
         QStringLiteral("Plan.docx is in Tools already.")},
        // Paths are compared exactly: another case is another file here.
        {DocRef(QStringLiteral("{R1}"), QStringLiteral("a/plan.docx")), true,
         QStringLiteral("Added plan.docx to Tools.")},
        {folder, false, QStringLiteral("Plan.docx is in Tools already.")},
        {DocRef(QStringLiteral("{R1}"), QStringLiteral("Costs.xlsx"), QStringLiteral("year"), QStringLiteral("b2")),
         false, QStringLiteral("Costs.xlsx is in Tools already.")},
        {DocRef(QStringLiteral("{R1}"), QStringLiteral("Costs.xlsx"), QStringLiteral("Month"), QStringLiteral("A1")),
         true, QStringLiteral("Added Costs.xlsx to Tools. It opens at sheet Month, cell A1.")},
        {DocRef(QStringLiteral("{R1}"), QStringLiteral("Costs.xlsx")), true,
         QStringLiteral("Added Costs.xlsx to Tools. To make it open at a sheet, right-click it there (or click its "
                        "...) and choose Open at a sheet and cell...")},
        {DocRef(QString(), QStringLiteral("/mnt/x/Notes.txt")), true,
         QStringLiteral("Added Notes.txt to Tools. It is in none of your Documents folders, so other computers look "
                        "for it at the same path.")},
        // A whole document folder is named by the folder's name.
        {rootFolder, true, QStringLiteral("Added Office to Tools.")},
        {WebRef(QStringLiteral("{W2}"), QStringLiteral("Other"), QStringLiteral("https://example.com/WIKI")), false,
         QStringLiteral("Wiki (https://Example.com/wiki) is in Tools already.")},
        {WebRef(QStringLiteral("{w1}"), QString(), QStringLiteral("https://new.example.org/")), false,
         QStringLiteral("Wiki (https://Example.com/wiki) is in Tools already.")},
        {WebRef(QStringLiteral("{W3}"), QString(), QStringLiteral("https://new.example.org/page")), true,
         QStringLiteral("Put the web link new.example.org in Tools.")},
        {ShortcutRef(QStringLiteral("{f1}"), QStringLiteral(" Servers ")), false,
         QStringLiteral("Servers is in Tools already.")},
        {ShortcutRef(QStringLiteral("{F2}"), QStringLiteral(" ")), true,
         QStringLiteral("Put the Computers shortcut Computers in Tools.")},
        {ChecklistRef(QStringLiteral("{c1}")), false, QStringLiteral("That checklist is in Tools already.")},
        {ChecklistRef(QStringLiteral("{C2}")), true, QStringLiteral("Put the checklist in Tools.")},
    };
    for (const auto& c : cases) {
        const TPutOutcome outcome = PutOutcome(profile, profile.Collections[0], c.Ref);
        EXPECT_EQ(outcome.Add, c.Add) << c.Message.toStdString();
        EXPECT_EQ(outcome.Message, c.Message);
    }
}

// The owner rule asks whether the checklist and the collection both have an owner or both have
// none. Ann's checklist may therefore go into Bob's collection, but not into an own one. The
// checklist is looked up by id without regard to letter case, which "{own}" against "{OWN}"
// covers.
TEST(DocsPutRules, AChecklistGoesOnlyIntoACollectionOfTheSameKindOfOwner)
{
    TDocProfile profile;
    profile.Checklists << Checklist(QStringLiteral("{OWN}"), QString())
                       << Checklist(QStringLiteral("{ANNS}"), QStringLiteral("ann@example.com"));
    const TDocCollection own = Collection(QStringLiteral("{A}"), QStringLiteral("Mine"));
    const TDocCollection bobs =
        Collection(QStringLiteral("{B}"), QStringLiteral("Bob's"), QStringLiteral("bob@example.com"), true);
    const QString refused = QStringLiteral("A checklist can only go into collections of the same owner.");
    const struct {
        // Points at the local collections above, which outlive the table.
        const TDocCollection* Into;
        QString Checklist;
        bool Add;
    } cases[] = {
        {&own, QStringLiteral("{own}"), true},
        {&bobs, QStringLiteral("{OWN}"), false},
        {&own, QStringLiteral("{ANNS}"), false},
        // Only whether each has an owner counts, not who it is.
        {&bobs, QStringLiteral("{ANNS}"), true},
        // A checklist that is not there is not held to the rule.
        {&bobs, QStringLiteral("{GONE}"), true},
    };
    for (const auto& c : cases) {
        const TPutOutcome outcome = PutOutcome(profile, *c.Into, ChecklistRef(c.Checklist));
        EXPECT_EQ(outcome.Add, c.Add) << c.Checklist.toStdString() << " into " << c.Into->Name.toStdString();
        // Checks both directions in one line: the refusal text must appear when Add is false and
        // must not appear when it is true.
        EXPECT_EQ(outcome.Message == refused, !c.Add);
    }
}

// ---- where a path outside the document folders is anchored -----------------------------------------

TEST(DocsLinkRules, AFileLiesInItsFolderUnlessAFolderAboveItIsBrowsed)
{
    // Base is the folder being browsed, if there is one. When it lies above the path it becomes
    // the link's folder and Rel is the rest: /srv/x/sub/a.txt browsed from /srv/x/ gives /srv/x
    // and sub/a.txt. Otherwise a file is anchored in its own parent folder and a folder in itself
    // with an empty Rel. The comparison has to stop at a separator, or /srv/xy would pass as lying
    // inside /srv/x.
    const struct {
        const char* Path;
        bool Folder;
        const char* Base;
        const char* LinkFolder;
        const char* Rel;
        // True when somebody picked the link's folder, either by picking the folder itself or by
        // browsing it. It is false when the folder is just the parent of a picked file; the page
        // tests below expect no marker file in such a folder.
        bool Chosen;
    } cases[] = {
        {"/srv/x/sub/a.txt", false, "", "/srv/x/sub", "a.txt", false},
        {"/srv/x/sub", true, "", "/srv/x/sub", "", true},
        {"/srv/x/sub/a.txt", false, "/srv/x/", "/srv/x", "sub/a.txt", true},
        {"/srv/x/sub", true, "/srv/x", "/srv/x", "sub", true},
        // The browsed folder itself, a folder beside it and the whole disk anchor nothing.
        {"/srv/x", true, "/srv/x", "/srv/x", "", true},
        {"/srv/xy/a.txt", false, "/srv/x", "/srv/xy", "a.txt", false},
        {"/srv/a.txt", false, "/", "/srv", "a.txt", false},
        {"/a.txt", false, "", "/", "a.txt", false},
    };
    for (const auto& c : cases) {
        const TLinkPlan plan = PlanLink(QString::fromUtf8(c.Path), c.Folder, QString::fromUtf8(c.Base));
        EXPECT_EQ(plan.Folder, QString::fromUtf8(c.LinkFolder)) << c.Path;
        EXPECT_EQ(plan.Rel, QString::fromUtf8(c.Rel)) << c.Path;
        EXPECT_EQ(plan.Chosen, c.Chosen) << c.Path;
    }
    // Trailing slashes are cut off, but the root must keep its single slash, as cutting that too
    // would leave an empty path.
    EXPECT_EQ(RefPathForm(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(RefPathForm(QStringLiteral("/media/disc//")), QStringLiteral("/media/disc"));
}

// ---- the page: putting into a collection -----------------------------------------------------------

TEST_F(DocsCollAddTest, TheSameDocumentTwiceIsRefusedButAnotherSheetOfItGoesIn)
{
    // The book lies in docs/, so all three calls finish before they return and no waiting is
    // needed. The second call spells the collection id "{t}" and still has to find "{T}",
    // otherwise there would be no refusal message to compare.
    AddCollection(Collection(QStringLiteral("{T}"), QStringLiteral("Tools")));
    const QString book = File(QStringLiteral("docs/Costs.xlsx"));
    Page->CollAdd().AddDocToCollection(QStringLiteral("{T}"), book, QStringLiteral("Year"), QStringLiteral("B2"));
    Page->CollAdd().AddDocToCollection(QStringLiteral("{t}"), book, QStringLiteral("Year"), QStringLiteral("B2"));
    Page->CollAdd().AddDocToCollection(QStringLiteral("{T}"), book, QStringLiteral("Month"));
    EXPECT_EQ(StatusTexts(), QStringList({QStringLiteral("Added Costs.xlsx to Tools. It opens at sheet Year, cell B2."),
                                          QStringLiteral("Costs.xlsx is in Tools already."),
                                          QStringLiteral("Added Costs.xlsx to Tools. It opens at sheet Month.")}));
    const QList<TDocRef>& items = Profile().Collections[0].Items;
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].RootId, kOfficeId);
    EXPECT_EQ(items[0].RelPath, QStringLiteral("Costs.xlsx"));
    EXPECT_EQ(items[1].Sheet, QStringLiteral("Month"));
    // The references made from a path carry no time of their own in this test, so a value above
    // zero shows that adding stamps the item.
    EXPECT_GT(items[0].At, 0);
    // Saved() waits for pending writes first. Reading the store's text directly could miss a
    // change that is already in the profile.
    EXPECT_TRUE(Saved().contains(QStringLiteral("Month")));
}

TEST_F(DocsCollAddTest, ASheetIsKeptOnlyForAWorkbookAndALinkFileIsNoDocument)
{
    // The sheet is passed along with a .docx on purpose: it has to be dropped, since an item with
    // a sheet would count as different from the same document without one.
    AddCollection(Collection(QStringLiteral("{T}"), QStringLiteral("Tools")));
    Page->CollAdd().AddDocToCollection(QStringLiteral("{T}"), File(QStringLiteral("docs/Plan.docx")), QStringLiteral("Year"));
    // Written by hand because File() fills its files with the word "text", and this one needs an
    // address to read.
    const QString link = Env.Path(QStringLiteral("docs/Wiki.url"));
    WriteFileBytes(link, "[InternetShortcut]\r\nURL=https://example.com/wiki\r\n");
    Page->CollAdd().AddDocToCollection(QStringLiteral("{T}"), link);
    const QList<TDocRef>& items = Profile().Collections[0].Items;
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].RelPath, QStringLiteral("Plan.docx"));
    EXPECT_TRUE(items[0].Sheet.isEmpty());
    EXPECT_TRUE(items[1].RootId.isEmpty());  // the link file's address, not the file
    EXPECT_EQ(items[1].WebUrl, QStringLiteral("https://example.com/wiki"));
}

TEST_F(DocsCollAddTest, ALockedOrMissingCollectionTakesNothing)
{
    // An owner together with the default canEdit of false makes the collection locked.
    AddCollection(Collection(QStringLiteral("{K}"), QStringLiteral("Ann's"), QStringLiteral("ann@example.com")));
    // Loading the page may already have written the profile, so the test compares with this count
    // and not with zero.
    const int writes = Store->Writes;
    Page->CollAdd().PutInCollection(QStringLiteral("{K}"), DocRef(kOfficeId, QStringLiteral("Plan.docx")));
    Page->CollAdd().PutInCollection(QStringLiteral("{NONE}"), DocRef(kOfficeId, QStringLiteral("Plan.docx")));
    // Lets a write that was started by mistake reach the store before the count is compared.
    Settle();
    EXPECT_TRUE(Profile().Collections[0].Items.isEmpty());
    EXPECT_EQ(Store->Writes, writes);
}

TEST_F(DocsCollAddTest, PickActionPutsTheReferenceWhenChosen)
{
    // PickAction hands back a function for later use. The collection must still be empty after it
    // is made and change once it is called.
    AddCollection(Collection(QStringLiteral("{T}"), QStringLiteral("Tools")));
    const std::function<void()> action =
        Page->CollAdd().PickAction(QStringLiteral("{T}"), DocRef(kOfficeId, QStringLiteral("a/Plan.docx")));
    EXPECT_TRUE(Profile().Collections[0].Items.isEmpty());
    action();
    EXPECT_EQ(LastStatus(), QStringLiteral("Added Plan.docx to Tools."));
    EXPECT_EQ(Profile().Collections[0].Items.size(), 1);
}

// ---- the page: references and linked folders ------------------------------------------------------

TEST_F(DocsCollAddTest, AFileOutsideBecomesALinkedFolderOfItsFolderWithoutAMarker)
{
    // The file lies outside docs/, so its folder has to become a link first. The adding message is
    // the last status straight after the call, and the item appears once the linking has ended.
    AddCollection(Collection(QStringLiteral("{T}"), QStringLiteral("Tools")));
    const QString file = File(QStringLiteral("elsewhere/Notes.txt"));
    Page->CollAdd().AddDocToCollection(QStringLiteral("{T}"), file);
    EXPECT_EQ(LastStatus(), QStringLiteral("Documents: adding Notes.txt..."));
    ASSERT_TRUE(WaitFor([&] { return !Profile().Collections[0].Items.isEmpty(); }));
    ASSERT_EQ(Profile().Links.size(), 1);
    const TDocRoot link = Profile().Links[0];
    EXPECT_EQ(link.FullPath, Env.Path(QStringLiteral("elsewhere")));
    const TDocRef ref = Profile().Collections[0].Items[0];
    EXPECT_EQ(ref.RootId, link.Id);
    EXPECT_EQ(ref.RelPath, QStringLiteral("Notes.txt"));
    // Takes the reference back to a path. Together with the checks above it shows that link id
    // plus relative path lead to the very file that was put in.
    EXPECT_EQ(Page->Search().RefPath(ref), file);
    EXPECT_EQ(LastStatus(), QStringLiteral("Added Notes.txt to Tools."));
    // Not chosen as a folder: no marker, though MarkFolders is on.
    EXPECT_TRUE(Profile().MarkFolders);
    EXPECT_TRUE(ReadFolderMarker(link.FullPath).isEmpty());
    // FolderPathOf is given just the id and no profile, so the new link must also be known to that
    // lookup and not merely be listed in Links.
    EXPECT_EQ(FolderPathOf(link.Id), link.FullPath);
}

TEST_F(DocsCollAddTest, AChosenFolderGetsTheMarkerWhenMarkingIsOn)
{
    // Picking a folder itself counts as choosing it, which is what allows the marker file.
    AddCollection(Collection(QStringLiteral("{T}"), QStringLiteral("Tools")));
    const QString marked = Folder(QStringLiteral("elsewhere/Customers"));
    const QString plain = Folder(QStringLiteral("elsewhere/Old"));
    // The trailing slash checks that the path is brought to its plain form: the link is expected
    // to hold the path without it.
    Page->CollAdd().AddFolderToCollection(QStringLiteral("{T}"), marked + QStringLiteral("/"));
    // Nothing waits again before the checks below, so by the time the link is seen, the item, the
    // marker and both reports must be in place.
    ASSERT_TRUE(WaitFor([&] { return Profile().Links.size() == 1; }));
    const TDocRoot link = Profile().Links[0];
    EXPECT_EQ(link.FullPath, marked);
    EXPECT_TRUE(link.Marked);
    EXPECT_EQ(ReadFolderMarker(marked), link.Id);
    const TDocRef ref = Profile().Collections[0].Items[0];
    EXPECT_TRUE(ref.IsFolder);
    EXPECT_TRUE(ref.RelPath.isEmpty());
    EXPECT_TRUE(StatusTexts().contains(QStringLiteral("Added Customers to Tools.")));
    EXPECT_EQ(LastStatus(), QStringLiteral("Put a small hidden file .pelidor-folder.json in ") + marked +
                                QStringLiteral(" so your other computers find this folder."));
    EXPECT_TRUE(Log().contains(QStringLiteral("Documents: put the marker file .pelidor-folder.json in ") + marked +
                               QStringLiteral(".")));

    // Turned off for the second folder, whose link is still made and whose item is still added,
    // but unmarked.
    Profile().MarkFolders = false;
    Page->CollAdd().AddFolderToCollection(QStringLiteral("{T}"), plain);
    ASSERT_TRUE(WaitFor([&] { return Profile().Links.size() == 2; }));
    EXPECT_FALSE(Profile().Links[1].Marked);
    EXPECT_TRUE(ReadFolderMarker(plain).isEmpty());
}

TEST_F(DocsCollAddTest, AMarkerThatCannotBeWrittenIsToldAndTheFolderStillLinked)
{
    AddCollection(Collection(QStringLiteral("{T}"), QStringLiteral("Tools")));
    const QString gone = Env.Path(QStringLiteral("elsewhere/Unplugged"));  // no such folder to write into
    Page->CollAdd().AddFolderToCollection(QStringLiteral("{T}"), gone);
    ASSERT_TRUE(WaitFor([&] { return Profile().Collections[0].Items.size() == 1; }));
    // The item is already there, but the report about the marker comes after it, so the remaining
    // work has to end before the statuses are compared. The comparison leaves out the first
    // status, which precedes the report of the adding.
    Settle();
    EXPECT_FALSE(Profile().Links[0].Marked);
    // The report of the marker follows the report of the adding.
    EXPECT_EQ(StatusTexts().mid(1),
              QStringList({QStringLiteral("Added Unplugged to Tools."),
                           QStringLiteral("Could not put the hidden marker file in ") + gone +
                               QStringLiteral(" (read-only?), so other computers look for the folder by where it is "
                                              "(Dropbox, OneDrive, USB disk or the same path).")}));
    EXPECT_TRUE(
        Log().contains(QStringLiteral("Documents: could not put the marker file in ") + gone + QStringLiteral(": ")));
}

TEST_F(DocsCollAddTest, AFolderWithAMarkerKeepsItsIdAndALinkedFolderIsTakenAgain)
{
    const QString folder = Folder(QStringLiteral("elsewhere/Customers"));
    QString error;
    // Stands for a folder that another computer has marked already. The id in the marker has to
    // win over a newly made one, or the two computers would know the folder by different ids.
    ASSERT_TRUE(WriteFolderMarker(folder, QStringLiteral("{MARKED}"), QStringLiteral("Customers"), error));
    TDocRef first, second;
    // The callback runs when the linking ends and writes into a local, so the test waits until the
    // id is filled in.
    Page->CollAdd().MakeRef(folder, true, [&](const TDocRef& ref) { first = ref; }, {});
    ASSERT_TRUE(WaitFor([&] { return !first.RootId.isEmpty(); }));
    Page->CollAdd().MakeRef(File(QStringLiteral("elsewhere/Customers/List.txt")), false,
                  [&](const TDocRef& ref) { second = ref; }, {});
    // Inside a linked folder the reference is made at once.
    EXPECT_TRUE(SameTextAscii(second.RootId, QStringLiteral("{MARKED}"))) << second.RootId.toStdString();
    EXPECT_EQ(second.RelPath, QStringLiteral("List.txt"));
    EXPECT_EQ(first.RootId, QStringLiteral("{MARKED}"));
    // The file inside the folder used the existing link; a second entry here would mean that each
    // document brings its own link.
    ASSERT_EQ(Profile().Links.size(), 1);
    EXPECT_TRUE(Profile().Links[0].Marked);
    EXPECT_EQ(ReadFolderMarker(folder), QStringLiteral("{MARKED}"));
}

TEST_F(DocsCollAddTest, AFolderLinkedBeforeIsReusedAndItsMarkerNamesThatLink)
{
    const QString folder = Folder(QStringLiteral("elsewhere/Customers"));
    TDocRoot old;
    old.Id = QStringLiteral("{LINKED}");
    old.Name = QStringLiteral("Customers");
    old.FullPath = folder;
    // Linked in the profile but without a marker on disk, the opposite of the test before. Here
    // the profile's id wins, and the marker takes it over.
    Profile().Links << old;
    TDocRef made;
    Page->CollAdd().MakeRef(folder, true, [&](const TDocRef& ref) { made = ref; }, {});
    ASSERT_TRUE(WaitFor([&] { return !made.RootId.isEmpty(); }));
    EXPECT_EQ(made.RootId, QStringLiteral("{LINKED}"));
    EXPECT_EQ(Profile().Links.size(), 1);
    // The marker written now names the link the profile keeps, so other computers find it.
    EXPECT_EQ(ReadFolderMarker(folder), QStringLiteral("{LINKED}"));
}

TEST_F(DocsCollAddTest, AFolderOnADiscNeverGetsAMarker)
{
    auto volumes = std::make_shared<FakeVolumes>();
    const QString disc = Folder(QStringLiteral("cdrom"));
    // The volume begins at cdrom, one level above the folder that gets linked. The link must be
    // recognised as lying on the disc by the volume around it, not by its own path being the
    // volume.
    volumes->Set({Volume(disc, TDriveType::Optical, QStringLiteral("PHOTOS"), QStringLiteral("1234ABCD"))});
    SetVolumeProvider(volumes);
    TDocRef made;
    Page->CollAdd().MakeRef(Folder(QStringLiteral("cdrom/2024")), true, [&](const TDocRef& ref) { made = ref; }, {});
    ASSERT_TRUE(WaitFor([&] { return !made.RootId.isEmpty(); }));
    SetVolumeProvider(nullptr);
    ASSERT_EQ(Profile().Links.size(), 1);
    // The kind follows from the volume under the path. MarkFolders is not touched in this test, so
    // it is the optical drive that keeps the marker away.
    EXPECT_EQ(Profile().Links[0].Kind, rkRemovable);
    EXPECT_FALSE(Profile().Links[0].Marked);
    EXPECT_TRUE(ReadFolderMarker(Env.Path(QStringLiteral("cdrom/2024"))).isEmpty());
}

TEST_F(DocsCollAddTest, ADocumentFolderItselfAndPathsInItNeedNoLink)
{
    // The last argument of MakeRef is the text to report on success: "Done." is shown for the
    // first call, and the empty one of the second call shows nothing. Neither call announces any
    // adding, as there is no link to make.
    TDocRef whole, file;
    Page->CollAdd().MakeRef(
        Env.Path(QStringLiteral("docs/")), true, [&](const TDocRef& ref) { whole = ref; }, QStringLiteral("Done."));
    // This file is never created. MakeRef works from the path alone and leaves the question
    // whether it exists to its callers.
    Page->CollAdd().MakeRef(Env.Path(QStringLiteral("docs/a/Plan.docx")), false, [&](const TDocRef& ref) { file = ref; }, {});
    EXPECT_EQ(whole.RootId, kOfficeId);
    EXPECT_TRUE(whole.RelPath.isEmpty());
    EXPECT_TRUE(whole.IsFolder);
    EXPECT_EQ(file.RootId, kOfficeId);
    EXPECT_EQ(file.RelPath, QStringLiteral("a/Plan.docx"));
    EXPECT_EQ(StatusTexts(), QStringList{QStringLiteral("Done.")});
    EXPECT_TRUE(Profile().Links.isEmpty());
}

TEST_F(DocsCollAddTest, ALinkFinishedAfterThePageWentIsDropped)
{
    bool called = false;
    // Outside docs/ on purpose: within it the callback would run before MakeRef returns, and the
    // page could not go away in between.
    Page->CollAdd().MakeRef(Folder(QStringLiteral("elsewhere/Late")), true, [&](const TDocRef&) { called = true; }, {});
    Page.reset();
    // Gives the unfinished linking the chance to end with the page gone. Without this the test
    // would pass before anything could go wrong.
    Settle();
    EXPECT_FALSE(called);
}

// ---- the page: dialogs, checklists and step links --------------------------------------------------

TEST_F(DocsCollAddTest, PickingAFolderForACollectionTellsTheWindowOfTheDialogEvenWhenItFails)
{
    AddCollection(Collection(QStringLiteral("{T}"), QStringLiteral("Tools")));
    QString caption;
    const QString folder = Folder(QStringLiteral("docs/Contracts"));
    // Replaces the real folder dialog, which would wait for a user. TearDown puts the old function
    // back, so the references to locals don't outlive the test.
    TDocsPage::PickFolderSeam() = [&](QWidget*, const QString& text) {
        caption = text;
        return folder;
    };
    Page->CollAdd().PickFolderFor(QStringLiteral("{T}"));
    EXPECT_EQ(caption, QStringLiteral("Pick a folder for the collection Tools"));
    // True is sent when the dialog opens and false when it closes, so the window knows when it is
    // covered.
    EXPECT_EQ(Dialogs, QList<bool>({true, false}));
    ASSERT_EQ(Profile().Collections[0].Items.size(), 1);
    EXPECT_EQ(Profile().Collections[0].Items[0].RelPath, QStringLiteral("Contracts"));
    EXPECT_TRUE(Profile().Collections[0].Items[0].IsFolder);

    // The exception must stay inside PickFolderFor and the closing false must still be sent;
    // otherwise the window would go on believing that a dialog is open.
    TDocsPage::PickFolderSeam() = [](QWidget*, const QString&) -> QString { throw std::runtime_error("no portal"); };
    Page->CollAdd().PickFolderFor(QStringLiteral("{T}"));
    EXPECT_EQ(Dialogs, QList<bool>({true, false, true, false}));
    EXPECT_EQ(Profile().Collections[0].Items.size(), 1);
}

TEST_F(DocsCollAddTest, PickedLinksAndExistingPathsBecomeReferences)
{
    QString caption;
    TDocsCollAdd::PickFileSeam() = [&](QWidget*, const QString& text) {
        caption = text;
        return Env.Path(QStringLiteral("docs/Plan.docx"));
    };
    TDocRef picked, folder;
    Page->CollAdd().PickLink(false, [&](const TDocRef& ref) { picked = ref; });
    EXPECT_EQ(caption, QStringLiteral("Pick the document to link"));
    // The picked file doesn't exist on disk, yet a reference is made: what the dialog answers is
    // not looked up again.
    EXPECT_EQ(picked.RelPath, QStringLiteral("Plan.docx"));
    EXPECT_EQ(Dialogs, QList<bool>({true, false}));

    Folder(QStringLiteral("docs/Contracts"));
    // MakeLinkRef isn't told whether the path is a folder. It finds out from the disk, so unlike
    // MakeRef it needs the path to exist and reports a problem when it does not.
    Page->CollAdd().MakeLinkRef(Env.Path(QStringLiteral("docs/Contracts")), [&](const TDocRef& ref) { folder = ref; });
    EXPECT_TRUE(folder.IsFolder);
    EXPECT_EQ(folder.RelPath, QStringLiteral("Contracts"));
    // The callback must not run at all for a missing path, so reaching it fails the test.
    Page->CollAdd().MakeLinkRef(Env.Path(QStringLiteral("docs/Gone.txt")), [](const TDocRef&) { ADD_FAILURE(); });
    ASSERT_FALSE(Statuses.isEmpty());
    EXPECT_EQ(Statuses.last().Text,
              QStringLiteral("Not found on this computer: ") + Env.Path(QStringLiteral("docs/Gone.txt")));
    EXPECT_TRUE(Statuses.last().Problem);
}

TEST_F(DocsCollAddTest, ANewChecklistTakesItsCollectionsOwnerSoTheOwnerRuleHolds)
{
    // Has an owner but can be edited, so it takes new items while the owner rule still applies.
    AddCollection(Collection(QStringLiteral("{B}"), QStringLiteral("Bob's"), QStringLiteral("bob@example.com"), true));
    Page->CollAdd().NewChecklistNamed(QStringLiteral("{B}"), QStringLiteral("  New phone  "));
    ASSERT_EQ(Profile().Checklists.size(), 1);
    const TChecklist made = Profile().Checklists[0];
    EXPECT_EQ(made.Title, QStringLiteral("New phone"));
    // If the new checklist had no owner, the rule would refuse to put it into Bob's collection and
    // it would belong to no collection. Taking over the owner before it is put in avoids that.
    EXPECT_EQ(made.Owner, QStringLiteral("bob@example.com"));
    EXPECT_TRUE(made.CanEdit);
    EXPECT_GT(made.Created, 0);
    ASSERT_EQ(Profile().Collections[0].Items.size(), 1);
    EXPECT_EQ(Profile().Collections[0].Items[0].ChecklistId, made.Id);
    EXPECT_EQ(StatusTexts(),
              QStringList({QStringLiteral("Put the checklist in Bob's."),
                           QStringLiteral("Made the checklist New phone. Click Add step for its first step.")}));
}

TEST_F(DocsCollAddTest, ANewChecklistAnsweredAfterItsCollectionWentIsNotMade)
{
    // Three reasons for making nothing: an unknown collection, a locked one and a title that is
    // blank after trimming. The locked one is placed second so that the single expected status
    // can't be explained by the order of the calls alone.
    AddCollection(Collection(QStringLiteral("{T}"), QStringLiteral("Tools")));
    AddCollection(Collection(QStringLiteral("{K}"), QStringLiteral("Ann's"), QStringLiteral("ann@example.com")));
    Page->CollAdd().NewChecklistNamed(QStringLiteral("{GONE}"), QStringLiteral("Phone"));
    Page->CollAdd().NewChecklistNamed(QStringLiteral("{K}"), QStringLiteral("Phone"));
    Page->CollAdd().NewChecklistNamed(QStringLiteral("{T}"), QStringLiteral("   "));
    EXPECT_TRUE(Profile().Checklists.isEmpty());
    // Only the lock of the colleague's collection is explained.
    EXPECT_EQ(StatusTexts(), QStringList({ExplainLockedText(QStringLiteral("Ann's"), QStringLiteral("ann@example.com"))}));
}

TEST_F(DocsCollAddTest, AStepLinkIsCopiedWithItsSheetOrAsTheFolder)
{
    const QString book = File(QStringLiteral("docs/Costs.xlsx"));
    // The function returned is run at once by the second pair of brackets.
    Page->CollAdd().CopyStepLinkAction(book, false, QStringLiteral("Year's"), QStringLiteral("B2"))();
    // In the copied text the sheet is put in single quotes and a quote within it is doubled, so
    // Year's with cell B2 becomes #'Year''s'!B2. The checklists' own copy keeps the plain name
    // Year's.
    EXPECT_EQ(ClipboardText(), book + QStringLiteral("#'Year''s'!B2"));
    // The checklists' own copied link, which "Paste link" in a step offers.
    EXPECT_EQ(checklist::CopiedLink().Kind, checklist::TCopiedKind::Document);
    EXPECT_EQ(checklist::CopiedLink().Ref.Sheet, QStringLiteral("Year's"));
    EXPECT_EQ(checklist::CopiedLink().Name, QStringLiteral("Costs.xlsx"));
    EXPECT_EQ(LastStatus(), QStringLiteral("Copied the link to Costs.xlsx. In a checklist, open a step's ... menu and "
                                           "pick \"Paste link\"."));
    const QString folder = Folder(QStringLiteral("docs/Contracts"));
    // The trailing slash has to go before the name is taken, as the part after the last slash
    // would be empty and not "Contracts".
    Page->CollAdd().CopyStepLinkAction(folder + QStringLiteral("/"), true)();
    EXPECT_EQ(ClipboardText(), folder);
    EXPECT_EQ(LastStatus(), QStringLiteral("Copied the link to Contracts. In a checklist, open a step's ... menu and "
                                           "pick \"Paste link\"."));
}

TEST_F(DocsCollAddTest, ALinksCaptionSaysWhereItIsOrThatItIsNotHere)
{
    // Gets no FullPath: a link the profile knows, but whose folder isn't on this computer.
    TDocRoot stick;
    stick.Id = QStringLiteral("{STICK}");
    stick.Name = QStringLiteral("Stick");
    Profile().Links << stick;
    // A place that is found is spelled out as root name and folders, so a/b/Plan.docx in Office
    // gives Office, a and b. If it isn't found, the caption keeps the file name or, with an empty
    // path, the name of the link. An id the profile doesn't know has no name either and shows "?".
    const struct {
        TDocRef Ref;
        QString Caption;
    } cases[] = {
        {DocRef(kOfficeId, QStringLiteral("a/b/Plan.docx")), QStringLiteral("Plan.docx   (Office \u00BB a \u00BB b)")},
        {DocRef(QStringLiteral("{STICK}"), QStringLiteral("x/Plan.docx")),
         QStringLiteral("Plan.docx   (not found on this computer)")},
        {DocRef(QStringLiteral("{STICK}"), QString()), QStringLiteral("Stick   (not found on this computer)")},
        {DocRef(QStringLiteral("{NONE}"), QString()), QStringLiteral("?   (not found on this computer)")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Page->CollAdd().LinkCaption(c.Ref), c.Caption);
}

TEST_F(DocsCollAddTest, OpeningAReferenceThatIsNotHereIsAProblem)
{
    // The id belongs to no root and no link, so there is no path to open, and one status marked as
    // a problem is expected.
    Page->CollAdd().OpenRef(DocRef(QStringLiteral("{NONE}"), QStringLiteral("Plan.docx")));
    ASSERT_EQ(Statuses.size(), 1);
    EXPECT_EQ(Statuses[0].Text, QStringLiteral("That is not found on this computer."));
    EXPECT_TRUE(Statuses[0].Problem);
    TDocRef folder = DocRef(kOfficeId, QStringLiteral("Contracts"));
    folder.IsFolder = true;
    Folder(QStringLiteral("docs/Contracts"));
    Page->CollAdd().OpenRef(folder);
    // The folder reaches the shell after OpenRef has returned, hence the wait.
    EXPECT_TRUE(WaitFor([&] { return Shell->OpenedCopy().contains(Env.Path(QStringLiteral("docs/Contracts"))); }));
}
