/*
 * Checks the plain rules behind the Documents page: reading a typed path, splitting a path by
 * known folders, joining hit lists, wording titles, sorting and listing a folder. Most tests walk
 * a table of inputs with the exact text or order expected, and need neither a window nor files.
 * The listing tests build a small real folder, and put in a folder reader of their own where the
 * disk would be too small or too unpredictable. Hits are mostly compared by name, so the order of
 * a list is checked along with its contents.
 */
#include "documents/page/DocsPathRules.h"

#include "documents/index/DocIndex.h"
#include "support/TestEnv.h"

#include "DocsPageFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pelidor;

namespace {

TFoundRoot FoundRoot(const QString& id, const QString& name, const QString& path)
{
    TFoundRoot root;
    root.Id = id;
    root.Name = name;
    root.Path = path;
    return root;
}

// With no size given the hit keeps -1, which lets the merge test see whether a later step has
// written a real size into it.
TDocHit Hit(const QString& path, double modified = 0, qint64 size = -1)
{
    return MakeHit(path, modified, size);
}

// Keeps order, letter case and repeats, so one comparison shows sorting, dropped doubles and
// left-out files. Folders are not in it: two hits of the same name in different folders look alike
// here.
QStringList Names(const QList<TDocHit>& hits)
{
    QStringList names;
    for (const TDocHit& hit : hits)
        names << hit.Name;
    return names;
}

// The folder must exist already. The one byte written is what the listing test expects as the
// size. A failed assertion leaves only this helper, so the calling SetUp goes on with the next
// file.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

// A folder of files and sub-folders to list: "Budget 2024.xlsx", "budget.txt",
// "notes.docx", ".hidden budget.txt", "Budget old/", "Other/" and ".cache/".
class ListFolderTest : public ::testing::Test {
protected:
    // The root's name holds a space on purpose: typed with a word after it, the path can only be
    // split by looking at which folder exists. The sub-folders come first because making them also
    // makes the root the files are written to.
    void SetUp() override
    {
        Root = Dir.path() + QStringLiteral("/My Files");
        QDir().mkpath(Root + QStringLiteral("/Budget old"));
        QDir().mkpath(Root + QStringLiteral("/Other"));
        QDir().mkpath(Root + QStringLiteral("/.cache"));
        for (const char* name : {"Budget 2024.xlsx", "budget.txt", "notes.docx", ".hidden budget.txt"})
            Touch(Root + QLatin1Char('/') + QLatin1String(name));
    }
    // The reader is set for the whole process, and the one in the limits test refers to that
    // test's local variables, so it must not outlive the test.
    void TearDown() override { pelidor::testing::SetFolderReader(nullptr); }
    // Deletes the folder and everything in it when the fixture goes; each test gets a fixture, and
    // so a folder, of its own.
    QTemporaryDir Dir;
    QString Root;
};

}  // namespace

// ---- typed paths ------------------------------------------------------------------------------

TEST(DocsPathRules, TypedPathsAndPlaceLines)
{
    TDocSnapshot snap;
    // Three kinds of root: one without a path here, one whose path ends in a slash, and the top of
    // the tree. The last two must not give a doubled slash: "/srv/office/" with "Kunden" and
    // "2024" becomes "/srv/office/Kunden/2024".
    snap.Roots = {FoundRoot(QStringLiteral("{N}"), QStringLiteral("Offline"), QString()),
                  FoundRoot(QStringLiteral("{A}"), QStringLiteral("Office"), QStringLiteral("/srv/office/")),
                  FoundRoot(QStringLiteral("{R}"), QStringLiteral("Whole disk"), QStringLiteral("/"))};
    // An empty expected path means the text is to be taken as search words. A place line needs a
    // separator and a root with a path: "Office" alone is a word, while "office" before a
    // separator finds the root in spite of its small letter, and the empty part in the middle is
    // skipped.
    const struct {
        const char* Text;
        const char* Path;
    } cases[] = {
        {"/srv/office budget", "/srv/office budget"},              // a folder and a word: split when listed
        {"  /tmp/  ", "/tmp/"},
        {"/", "/"},
        {"\"/srv/my files\"", "/srv/my files"},
        {"\"/srv/my files\" report", "/srv/my files report"},      // a quoted folder and a word
        {"\" /srv/my files \"  report 2024 ", "/srv/my files report 2024"},
        {"file:///srv/my%20files/Plan%202024.pdf", "/srv/my files/Plan 2024.pdf"},
        {"FILE:///tmp/a.txt", "/tmp/a.txt"},
        {"Office \u00BB Kunden \u00BB 2024", "/srv/office/Kunden/2024"},  // a place line
        {"office\u00BB  \u00BB x", "/srv/office/x"},
        {"Office", ""},
        {"Whole disk \u00BB etc", "/etc"},
        {"Whole disk \u00BB ", "/"},
        {"Offline \u00BB x", ""},                                  // not found here
        {"Nowhere \u00BB x", ""},
        {"budget", ""},
        {"\"budget\"", ""},
        {"srv/office", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypedPathOf(QString::fromUtf8(c.Text), &snap), QString::fromUtf8(c.Path)) << c.Text;
    // Without a snapshot a place line is no path.
    EXPECT_EQ(TypedPathOf(QStringLiteral("Office \u00BB Kunden"), nullptr), QString());
    // A path from the top of the tree needs no roots to be understood.
    EXPECT_EQ(TypedPathOf(QStringLiteral("/srv"), nullptr), QStringLiteral("/srv"));

    // Trailing slashes and blanks go, except that the top folder keeps its only slash, as it would
    // otherwise become an empty path.
    EXPECT_EQ(NormalFolderPath(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(NormalFolderPath(QStringLiteral("/a/b/  ")), QStringLiteral("/a/b"));
    EXPECT_EQ(NormalFolderPath(QStringLiteral("/a/b")), QStringLiteral("/a/b"));
}

TEST(DocsPathRules, PathsSplitByTheLongestFolderAboveThem)
{
    // The bases overlap, and the one with an empty path must never match.
    // "/srv/office/Kunden/2024/a.pdf" lies under {A}, {B} and {R}; {B} has the longest path, so
    // "2024/a.pdf" is left.
    const QList<TPathBase> bases = {{QStringLiteral("{A}"), QStringLiteral("/srv/office")},
                                    {QStringLiteral("{B}"), QStringLiteral("/srv/office/Kunden")},
                                    {QStringLiteral("{C}"), QString()},
                                    {QStringLiteral("{R}"), QStringLiteral("/")}};
    // A base counts only up to a whole folder name: "/srv/office2/x.pdf" begins with the letters
    // of {A}'s path but belongs to {R}. Where nothing lies above the path, the id is empty and the
    // path comes back whole.
    const struct {
        const char* Path;
        const char* Id;
        const char* Rel;
    } cases[] = {
        {"/srv/office/Plan.docx", "{A}", "Plan.docx"},
        {"/srv/office/Kunden/2024/a.pdf", "{B}", "2024/a.pdf"},
        {"/srv/office/Kunden", "{A}", "Kunden"},   // a folder is not tied to itself
        {"/srv/office2/x.pdf", "{R}", "srv/office2/x.pdf"},
        {"/", "", "/"},
    };
    for (const auto& c : cases) {
        QString id, rel;
        const bool split = SplitByBases(QString::fromUtf8(c.Path), bases, id, rel);
        EXPECT_EQ(id, QString::fromUtf8(c.Id)) << c.Path;
        EXPECT_EQ(rel, QString::fromUtf8(c.Rel)) << c.Path;
        EXPECT_EQ(split, *c.Id != 0) << c.Path;
    }
    // Starts with a stale id to show that a failed split clears it rather than leaving the caller
    // with the old one.
    QString id = QStringLiteral("old"), rel;
    EXPECT_FALSE(SplitByBases(QStringLiteral("/srv/office"), {bases[0]}, id, rel));
    EXPECT_TRUE(id.isEmpty());
    EXPECT_EQ(rel, QStringLiteral("/srv/office"));

    // The scheme and the file's own name are dropped, and "%20" is shown as a blank.
    EXPECT_EQ(WebLocationText(QStringLiteral("https://intranet.example/Team%20A/docs/Plan.pdf")),
              QStringLiteral("intranet.example \u00BB Team A \u00BB docs"));
    EXPECT_EQ(RootLocationText(QStringLiteral("Office"), QStringLiteral("Kunden/2024/a.pdf")),
              QStringLiteral("Office \u00BB Kunden \u00BB 2024"));
    // A file directly in the root leaves no folder to add after the root's name.
    EXPECT_EQ(RootLocationText(QStringLiteral("Office"), QStringLiteral("a.pdf")), QStringLiteral("Office"));
}

// ---- hit lists ----------------------------------------------------------------------------------

TEST(DocsPathRules, EarlyHitsComeFirstWithTheIndexTimeOfUncheckedFiles)
{
    // Paths are compared with their letter case: the second "y.pdf" is dropped, while "X.pdf"
    // stays beside "x.pdf".
    EXPECT_EQ(Names(JoinHitLists({Hit(QStringLiteral("/a/x.pdf")), Hit(QStringLiteral("/a/y.pdf"))},
                                 {Hit(QStringLiteral("/a/y.pdf")), Hit(QStringLiteral("/a/X.pdf"))})),
              (QStringList{QStringLiteral("x.pdf"), QStringLiteral("y.pdf"), QStringLiteral("X.pdf")}));

    // A recent file the index found too: once, among the early hits, with the index's time
    // and size; a checked one keeps its own.
    const QList<TDocHit> early = {Hit(QStringLiteral("/d/recent.docx"), 10), Hit(QStringLiteral("/d/checked.docx"), 11),
                                  Hit(QStringLiteral("/d/recent.docx"), 12)};
    const QList<TDocHit> found = {Hit(QStringLiteral("/d/new.docx"), 50, 5), Hit(QStringLiteral("/d/recent.docx"), 40, 4),
                                  Hit(QStringLiteral("/d/checked.docx"), 30, 3)};
    // The count of early hits at the head of the list is written here; -1 cannot be mistaken for a
    // result.
    qint32 split = -1;
    const QList<TDocHit> list = MergeEarlyHits(
        early, found, [](const QString& path) { return path == QLatin1String("/d/checked.docx"); }, 200, split);
    // Three early hits go in, but "recent.docx" is there twice, so two are left. "new.docx"
    // follows them although its time, 50, is the latest: the merge does not sort by time.
    EXPECT_EQ(split, 2);
    ASSERT_EQ(Names(list), (QStringList{QStringLiteral("recent.docx"), QStringLiteral("checked.docx"),
                                        QStringLiteral("new.docx")}));
    EXPECT_EQ(list[0].Modified, 40);
    EXPECT_EQ(list[0].Size, 4);
    EXPECT_EQ(list[1].Modified, 11);
    EXPECT_EQ(list[1].Size, -1);

    // 200 at most: three early hits and 197 of the index's.
    QList<TDocHit> many;
    for (int i = 0; i < 200; ++i)
        many << Hit(QStringLiteral("/d/f%1.pdf").arg(i));
    // "f5.pdf" is in both lists and counts as an early hit, so the index's part starts with
    // "f0.pdf" at place 3, directly after the three early ones.
    const QList<TDocHit> cut =
        MergeEarlyHits({Hit(QStringLiteral("/e/1.pdf")), Hit(QStringLiteral("/e/2.pdf")), Hit(QStringLiteral("/d/f5.pdf"))},
                       many, [](const QString&) { return false; }, 200, split);
    EXPECT_EQ(cut.size(), 200);
    EXPECT_EQ(split, 3);
    EXPECT_EQ(cut[3].Path, QStringLiteral("/d/f0.pdf"));
    // More early hits than the list may show: the first 150 of them alone.
    const QList<TDocHit> early300 = MergeEarlyHits(many + many.mid(0, 100), {}, [](const QString&) { return false; }, 150, split);
    EXPECT_EQ(early300.size(), 150);
    EXPECT_EQ(split, 150);
}

TEST(DocsPathRules, TitlesOfSearchesAndListings)
{
    // The counts in the titles are grouped by the locale, so the expected "5,000" needs one with a
    // comma.
    test::LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    // A given title wins over everything. Otherwise a root is named before a collection, and a
    // collection is mentioned only when words are searched without a root, because the search then
    // reaches beyond it.
    const struct {
        const char* Given;
        const char* Query;
        const char* Root;
        const char* Coll;
        const char* Title;
    } cases[] = {
        {"", "", "Office", "", "Recently changed in Office"},
        {"", "plan", "Office", "Team", "Matches for \"plan\" in Office"},
        {"", "plan", "", "", "Matches for \"plan\""},
        {"", "plan", "", "Team", "Matches for \"plan\" in all folders (clear the box to see Team again)"},
        {"Given", "plan", "Office", "", "Given"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchTitle(QString::fromUtf8(c.Given), QString::fromUtf8(c.Query), QString::fromUtf8(c.Root),
                              QString::fromUtf8(c.Coll)),
                  QString::fromUtf8(c.Title))
            << c.Title;
    // The note appears only when the list is cut; 12 of 12 gives an empty text.
    EXPECT_EQ(FirstOfNote(200, 5000), QStringLiteral(" (first 200 of 5,000)"));
    EXPECT_EQ(FirstOfNote(12, 12), QString());
    EXPECT_EQ(FolderListTitle(QStringLiteral("/x"), QString(), 200, 100000),
              QStringLiteral("Files in /x (first 200 of 100,000)"));
    // A complete list shows its single count, and an empty one shows none.
    EXPECT_EQ(FolderListTitle(QStringLiteral("/x"), QStringLiteral("budget"), 1200, 1200),
              QStringLiteral("Files in /x with \"budget\" (1,200)"));
    EXPECT_EQ(FolderListTitle(QStringLiteral("/x"), QString(), 0, 0), QStringLiteral("Files in /x"));
}

// ---- sorting ------------------------------------------------------------------------------------

TEST(DocsPathRules, SortOrders)
{
    // The three hits stand in a different order by rank, name, date and size, so a mixed-up key
    // shows. "best" and an unknown key keep the given order whatever the direction, and the key's
    // letter case does not matter.
    const QList<TDocHit> hits = {Hit(QStringLiteral("/b/beta.pdf"), 20, 300), Hit(QStringLiteral("/a/Alpha.pdf"), 30, 100),
                                 Hit(QStringLiteral("/c/gamma.pdf"), 10, 200)};
    const struct {
        const char* SortBy;
        bool Desc;
        const char* Order;
    } cases[] = {
        {"best", false, "beta.pdf,Alpha.pdf,gamma.pdf"},  {"best", true, "beta.pdf,Alpha.pdf,gamma.pdf"},
        {"weird", false, "beta.pdf,Alpha.pdf,gamma.pdf"}, {"NAME", false, "Alpha.pdf,beta.pdf,gamma.pdf"},
        {"name", true, "gamma.pdf,beta.pdf,Alpha.pdf"},   {"date", true, "Alpha.pdf,beta.pdf,gamma.pdf"},
        {"date", false, "gamma.pdf,beta.pdf,Alpha.pdf"},  {"size", true, "beta.pdf,gamma.pdf,Alpha.pdf"},
        {"size", false, "Alpha.pdf,gamma.pdf,beta.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(SortHitList(hits, QString::fromUtf8(c.SortBy), c.Desc)).join(QLatin1Char(',')),
                  QString::fromUtf8(c.Order))
            << c.SortBy << c.Desc;
    // Equal sizes fall back to the names, the direction reversing both.
    const QList<TDocHit> same = {Hit(QStringLiteral("/b.pdf"), 1, 5), Hit(QStringLiteral("/a.pdf"), 1, 5)};
    EXPECT_EQ(Names(SortHitList(same, QStringLiteral("size"), true)),
              (QStringList{QStringLiteral("b.pdf"), QStringLiteral("a.pdf")}));
}

TEST(DocsPathRules, SortButtonClicks)
{
    // Each step: the button clicked, then the order and the four captions and pressed states.
    QString sortBy = QStringLiteral("weird");
    bool desc = true;
    // Reads the order by reference at each call, so it shows the state after the latest click. A
    // star marks a pressed button.
    const auto shown = [&] {
        QStringList out;
        for (int i = 0; i < 4; ++i)
            out << SortButtonCaption(i, sortBy, desc) + (SortButtonPressed(i, sortBy) ? QStringLiteral("*") : QString());
        return out.join(QLatin1Char('|'));
    };
    EXPECT_EQ(shown(), QStringLiteral("Best match*|Name|Date|Size"));
    // The rows build on each other and must stay in this order. A click on another button takes
    // that key's own first direction: names rising, dates and sizes falling. A second click on the
    // same button turns it round, so "date" goes from falling to rising. Best match has no
    // direction and stays as it is.
    const struct {
        int Button;
        const char* SortBy;
        bool Desc;
        const char* Shown;
    } steps[] = {
        {1, "name", false, "Best match|Name \u2191*|Date|Size"},
        {2, "date", true, "Best match|Name|Date \u2193*|Size"},
        {2, "date", false, "Best match|Name|Date \u2191*|Size"},
        {3, "size", true, "Best match|Name|Date|Size \u2193*"},
        {0, "best", false, "Best match*|Name|Date|Size"},
        {0, "best", false, "Best match*|Name|Date|Size"},
        {1, "name", false, "Best match|Name \u2191*|Date|Size"},
        {1, "name", true, "Best match|Name \u2193*|Date|Size"},
    };
    for (const auto& s : steps) {
        // A click on a real button returns true even when, as with the second one on Best match,
        // the order does not change.
        EXPECT_TRUE(SortButtonClick(s.Button, sortBy, desc));
        EXPECT_EQ(sortBy, QString::fromUtf8(s.SortBy)) << s.Shown;
        EXPECT_EQ(desc, s.Desc) << s.Shown;
        EXPECT_EQ(shown(), QString::fromUtf8(s.Shown));
    }
    // A number outside 0 to 3 is refused and leaves the order of the last step, name falling,
    // untouched.
    EXPECT_FALSE(SortButtonClick(4, sortBy, desc));
    EXPECT_FALSE(SortButtonClick(-1, sortBy, desc));
    EXPECT_EQ(sortBy, QStringLiteral("name"));
    EXPECT_TRUE(desc);
}

// ---- listing a typed path ---------------------------------------------------------------------

TEST_F(ListFolderTest, AFolderAFolderWithWordsAFileAndNothing)
{
    // The slash and the blank at the end are not taken for search words. An empty list of hidden
    // types hides nothing.
    TFolderListing all = ListTypedPath(Root + QStringLiteral("/ "), {});
    EXPECT_EQ(all.Kind, TListingKind::Folder);
    EXPECT_EQ(all.Path, Root);
    EXPECT_EQ(all.Parent, Dir.path());
    EXPECT_TRUE(all.Words.isEmpty());
    EXPECT_EQ(Names(all.Files),
              (QStringList{QStringLiteral("Budget 2024.xlsx"), QStringLiteral("budget.txt"), QStringLiteral("notes.docx")}));
    EXPECT_EQ(all.Files[0].Path, Root + QStringLiteral("/Budget 2024.xlsx"));
    EXPECT_EQ(all.Files[0].Size, 1);
    // The time differs from run to run, so only a lower bound can be checked.
    EXPECT_GT(all.Files[0].Modified, 40000);
    EXPECT_EQ(all.Folders, (QStringList{Root + QStringLiteral("/Budget old"), Root + QStringLiteral("/Other")}));

    // The folder "My Files" followed by a word (no folder "My Files budget" exists).
    TFolderListing words = ListTypedPath(Root + QStringLiteral(" budget  "), {});
    EXPECT_EQ(words.Kind, TListingKind::Folder);
    EXPECT_EQ(words.Path, Root);
    EXPECT_EQ(words.Words, QStringLiteral("budget"));
    // The word matches in spite of the capital in "Budget", and it filters sub-folders as well as
    // files. ".hidden budget.txt" has the word too but stays out, as dot files do.
    EXPECT_EQ(Names(words.Files), (QStringList{QStringLiteral("Budget 2024.xlsx"), QStringLiteral("budget.txt")}));
    EXPECT_EQ(words.Folders, QStringList{Root + QStringLiteral("/Budget old")});

    // Hidden types are left out.
    std::vector<bool> hidden(DocTypeCount, false);
    // The list has one flag for each document type, at the type's own number; the name "x.xlsx"
    // serves only to find that number.
    hidden[size_t(DocTypeOf(u"x.xlsx"))] = true;
    EXPECT_EQ(Names(ListTypedPath(Root + QStringLiteral(" budget"), hidden).Files),
              QStringList{QStringLiteral("budget.txt")});

    TFolderListing file = ListTypedPath(Root + QStringLiteral("/notes.docx"), {});
    EXPECT_EQ(file.Kind, TListingKind::File);
    ASSERT_EQ(file.Files.size(), 1);
    EXPECT_EQ(file.Files[0].Name, QStringLiteral("notes.docx"));
    EXPECT_EQ(file.Files[0].Size, 1);

    // Neither the file nor its folder exists, so no split helps, and the path comes back as typed.
    TFolderListing none = ListTypedPath(Dir.path() + QStringLiteral("/Nothing here/x.pdf"), {});
    EXPECT_EQ(none.Kind, TListingKind::Nothing);
    EXPECT_EQ(none.Path, Dir.path() + QStringLiteral("/Nothing here/x.pdf"));

    // The top of the tree has no parent.
    pelidor::testing::SetFolderReader([](const QString&, const std::function<bool(const TFolderEntry&)>&) {});
    // The reader put in above offers no entries, which keeps the test off the machine's real top
    // folder; an empty folder is still a folder.
    TFolderListing top = ListTypedPath(QStringLiteral("/"), {});
    EXPECT_EQ(top.Kind, TListingKind::Folder);
    EXPECT_EQ(top.Path, QStringLiteral("/"));
    EXPECT_TRUE(top.Parent.isEmpty());
}

TEST_F(ListFolderTest, AtMostAHundredThousandFilesAndTwoThousandFolders)
{
    // Counts entries handed over, whether taken or not, to show where the reading ended.
    qint64 offered = 0;
    pelidor::testing::SetFolderReader([&](const QString& folder, const std::function<bool(const TFolderEntry&)>& take) {
        EXPECT_EQ(folder, Root);
        // More folders than the list may keep, offered before the files: the surplus must be
        // dropped without ending the reading, or no file would be reached.
        for (int i = 0; i < 3000; ++i) {
            ++offered;
            if (!take(TFolderEntry{QStringLiteral("sub %1").arg(i), true, 0, -1}))
                return;
        }
        for (int i = 0; i < 150000; ++i) {
            ++offered;
            if (!take(TFolderEntry{QStringLiteral("report %1.pdf").arg(i), false, 46000, 10}))
                return;
        }
    });
    const TFolderListing listing = ListTypedPath(Root, {});
    EXPECT_EQ(listing.Files.size(), kListFilesMost);
    EXPECT_EQ(listing.Folders.size(), kListFoldersMost);
    // All 3000 folders were offered though fewer were kept. The refusal comes with the file that
    // fills the list, not with the one after it, so the count has no extra entry.
    EXPECT_EQ(offered, 3000 + kListFilesMost);  // the reading stops at the last file taken
}
