/*
 * Checks how the Documents page browses folders: listing them, picking them in the tree or a
 * dialog, and adding them to Places. Each page test works on a temporary disk folder and drives
 * the page through Browsing(), then reads the status text, the search box, the shown folder or the
 * values stored for this computer. The search box ties these together, as it holds the browsed
 * path followed by the filter words. The tree's reader and the browse dialog are replaced through
 * static seams, which outlive a test and so are put back in TearDown. Menus and listings arrive
 * later through the event loop, so tests wait for them or let the page settle.
 */
#include "documents/page/DocsPage.h"

#include "core/ComputerSettings.h"
#include "documents/page/tree/DocsBrowseRules.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/tree/FolderTree.h"

#include "DocsPageFixture.h"
#include "documents/page/tree/DocsBrowsing.h"
#include "documents/page/reading/DocsSearch.h"

#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>

using namespace pelidor;

namespace {

QString Profile(const QString& officePath, bool markFolders)
{
    // The path goes into the JSON unescaped, so it must hold no quote or backslash. Both values
    // are filled in by one arg() call, which keeps a "%1" inside the path from being replaced.
    return QStringLiteral("{\"markFolders\":%1,\"folders\":[{\"id\":\"{R1}\",\"name\":\"Office\",\"kind\":\"folder\","
                          "\"fullPath\":\"%2\"}]}")
        .arg(markFolders ? QStringLiteral("true") : QStringLiteral("false"), officePath);
}

// Describes the same root as Profile(), with the same id, name and path, but lists no files under
// it. The two must be kept in step.
IDocSnapshot OfficeSnapshot(const QString& officePath)
{
    auto snap = std::make_unique<TDocSnapshot>();
    TFoundRoot office;
    office.Id = QStringLiteral("{R1}");
    office.Name = QStringLiteral("Office");
    office.Path = officePath;
    snap->Roots = {office};
    snap->Trim();
    return MakeSnapshotRef(std::move(snap));
}

QString Stored(const char* key)
{
    return ReadComputerValue(QStringLiteral("Documents"), QLatin1String(key));
}

// A page over an office folder (a document folder) and an outside folder, each with a
// sub-folder and a file; the tree reads nothing of this computer.
class DocsBrowseTest : public DocsPageFixture {
protected:
    // Puts the disk folders, the tree reader and the host's callbacks in place before a test makes
    // its page.
    void SetUp() override
    {
        DocsPageFixture::SetUp();
        Office = Dir.path() + QStringLiteral("/office");
        Outside = Dir.path() + QStringLiteral("/outside");
        // mkpath() makes the missing parents too, so office and outside themselves come into being
        // here.
        for (const QString& folder : {Office + "/Jobs", Outside + "/Sub"})
            QDir().mkpath(folder);
        // Opening for writing creates an empty file, and the temporary QFile closes it at the end
        // of the statement.
        for (const QString& file : {Office + "/plan.docx", Outside + "/price list.xlsx"})
            QFile(file).open(QIODevice::WriteOnly);
        // Counts the reads and returns no entries, so the tree stays empty unless a test sets a
        // reader of its own before making the page.
        TFolderTree::Reader().Tops = [this] {
            ++TreeReads;
            return QList<TTreeEntry>{};
        };
        Listen();
        // Captions and actions are lists of the same order: the action for a caption stands at the
        // caption's index.
        Host.TextMenu = [this](const QStringList& items, const TPageActions& actions, const QPointF&) {
            Menu = items;
            MenuActions = actions;
        };
    }
    void TearDown() override
    {
        // The base goes first, while the replaced reader and dialog are still in place. Those may
        // capture this fixture or a test's locals, so they must be gone before the next test.
        DocsPageFixture::TearDown();
        TFolderTree::Reader() = {};
        TDocsBrowsing::BrowseDialogSeam() = Dialog;
    }
    // The fixture leaves the host without a status line once a page is made.
    void Listen()
    {
        Host.Status = [this](const QString& text, bool problem) {
            Said = text;
            Problem = problem;
        };
    }
    // Makes a loaded page in the order it needs: status callback and stored profile first, then
    // the page, then its snapshot. Tests that compare the whole status text pass false for
    // markFolders, which keeps the sentence about the hidden marker file out of it.
    TDocsPage& Ready(bool markFolders = true)
    {
        Listen();
        Store->Text = Profile(Office, markFolders);
        Store->Has = true;
        TDocsPage& page = Loaded();
        page.SetOwnSnapshot(OfficeSnapshot(Office));
        return page;
    }
    // "Add to Places" of the tree's menu for the folder.
    void AddToPlaces(TDocsPage& page, const QString& folder)
    {
        // The menu is queued, so the old captions are cleared first; otherwise the wait would end
        // at once on a menu from an earlier call.
        Menu.clear();
        page.Browsing().FolderTree()->OnMenu(folder, QPoint(10, 10));
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(WaitFor([&] { return !Menu.isEmpty(); }));
        const qsizetype add = Menu.indexOf(QStringLiteral("Add to Places"));
        ASSERT_GE(add, 0);
        MenuActions[add]();
    }
    void WaitShown(TDocsPage& page, const QString& folder)
    {
        // Waits for the folder to become the shown one and then lets the remaining queued work
        // run, so that the rows can be checked afterwards.
        EXPECT_TRUE(WaitFor([&] { return page.ShownFolder() == folder; })) << page.ShownFolder().toStdString();
        Settle();
    }
    QTemporaryDir Dir;
    QString Office, Outside;
    // How often the tree has asked for its top entries, used to prove that it reads only when it
    // has to.
    int TreeReads = 0;
    QString Said;
    bool Problem = false;
    QStringList Menu;
    TPageActions MenuActions;
    // Initialised with the fixture, before a test can replace the dialog, so it holds the original
    // that TearDown puts back.
    std::function<QString(QWidget*, bool, const QString&, const QString&)> Dialog = TDocsBrowsing::BrowseDialogSeam();
};

}  // namespace

// ---- rules ------------------------------------------------------------------------------------

TEST(DocsBrowseRulesTest, TreePicksKeepTheFilterWordsButNoPathLikeWord)
{
    // For a path, the shown folder is cut from the front and words with a slash or backslash are
    // dropped: "/srv/a report a/b c\d" leaves "report". A path that does not begin with the shown
    // folder yields nothing. Text that is no path is kept whole.
    struct Case {
        const char* Text;
        const char* Shown;
        bool IsPath;
        const char* Want;
    } cases[] = {
        {"/srv/a report 2024", "/srv/a", true, "report 2024"},
        {"/srv/a report a/b c\\d", "/srv/a", true, "report"},
        {"/srv/abc report", "/srv/a", true, ""},    // another folder, not followed by a blank
        {"/srv/a", "/srv/a", true, ""},
        {"invoice march", "", false, "invoice march"},
        {"invoice", "/srv/a", false, "invoice"},
        {"/elsewhere/x words", "/srv/a", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TreePickWords(QString::fromUtf8(c.Text), QString::fromUtf8(c.Shown), c.IsPath),
                  QString::fromUtf8(c.Want))
            << c.Text;
}

TEST(DocsBrowseRulesTest, TheBrowseBaseStaysForItsSubFoldersAndTheStartFolderFallsBack)
{
    // The base is the folder where a browse began. It stays for itself and for folders below it,
    // but "/ab" only shares letters with "/a" and so becomes a new base. The last argument forces
    // a new base even for a sub-folder.
    EXPECT_EQ(NextBrowseBase({}, "/a/b", false), "/a/b");
    EXPECT_EQ(NextBrowseBase("/a", "/a/b", false), "/a");
    EXPECT_EQ(NextBrowseBase("/a", "/a", false), "/a");
    EXPECT_EQ(NextBrowseBase("/a", "/ab", false), "/ab");
    EXPECT_EQ(NextBrowseBase("/a", "/a/b", true), "/a/b");

    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/x.txt");
    QFile(file).open(QIODevice::WriteOnly);
    // The first candidate that exists wins, and a file stands for the folder it is in. If none
    // exists, the result is empty.
    EXPECT_EQ(BrowseStartFolderOf(file, "/nowhere", {}), dir.path());
    EXPECT_EQ(BrowseStartFolderOf("/nowhere", dir.path(), {}), dir.path());
    EXPECT_EQ(BrowseStartFolderOf({}, "/nowhere", dir.path()), dir.path());
    EXPECT_EQ(BrowseStartFolderOf({}, {}, "/nowhere"), QString());
}

// ---- showing a browsed folder -----------------------------------------------------------------

TEST_F(DocsBrowseTest, ABrowsedFolderIsExplainedAsInOrOutsideTheDocumentFolders)
{
    TDocsPage& page = Ready(false);
    // The second argument starts a new browse base and the last one asks for the explanation. The
    // closing slash is dropped, so both the search box and the stored LastBrowse end in "/Jobs".
    page.Browsing().BrowseTo(Office + QStringLiteral("/Jobs/"), true, {}, true);
    EXPECT_EQ(Said, QStringLiteral("This folder is in your Documents folders. Click a sub-folder to go in, type "
                                   "after the path to filter, Back to go back."));
    EXPECT_EQ(page.Ui().SearchBox->text(), Office + QStringLiteral("/Jobs"));
    EXPECT_EQ(Stored("LastBrowse"), Office + QStringLiteral("/Jobs"));
    page.Browsing().BrowseTo(Office, true, {}, true);  // the document folder itself
    EXPECT_TRUE(Said.startsWith(QStringLiteral("This folder is in your Documents folders.")));

    page.Browsing().BrowseTo(Outside, true, {}, true);
    EXPECT_EQ(Said, QStringLiteral("This folder is not one of your Documents folders: its files are read from the "
                                   "disk, it is not added. Star a file or put it in a collection and Pelidorion "
                                   "remembers it, so your other computers find it too."));
    EXPECT_FALSE(Problem);
    // Switched on in the loaded profile, so the next browse of the same folder adds the sentence
    // about the marker file, naming that folder.
    page.Profile().MarkFolders = true;
    page.Browsing().BrowseTo(Outside, true, {}, true);
    EXPECT_TRUE(Said.endsWith(QStringLiteral(" The first time, Pelidorion puts a small hidden file "
                                             ".pelidor-folder.json in ") +
                              Outside +
                              QStringLiteral(" to find the folder (not on CDs/DVDs or read-only places; Settings > "
                                             "Documents can turn this off).")));
    // Emptied so that silence can be told apart from the text left by the browse before.
    Said.clear();
    page.Browsing().BrowseTo(Outside + QStringLiteral("/Sub"), false, {}, false);  // going in within the browse: no explanation
    EXPECT_TRUE(Said.isEmpty());
    EXPECT_EQ(page.Browsing().BrowsedBase(), Outside);
}

TEST_F(DocsBrowseTest, BrowsingListsTheFolderWithItsSubFoldersAndLeavesACollection)
{
    TDocsPage& page = Ready();
    page.Profile().Collections = {test::Coll(QStringLiteral("{C1}"), QStringLiteral("Jobs"))};
    // Starts inside a collection; browsing has to leave it, which shows as index -1 below.
    page.SetShownCollIndex(0);
    page.Browsing().BrowseTo(Outside, true, QStringLiteral("price"), false);
    WaitShown(page, Outside);
    EXPECT_EQ(page.ShownCollIndex(), -1);
    EXPECT_EQ(page.Ui().SearchBox->text(), Outside + QStringLiteral(" price"));
    // The page filled in the box itself and has already listed the folder, so no delayed search
    // for typed text may be left waiting.
    EXPECT_FALSE(page.Ui().SearchTimer->isActive());
    page.Browsing().BrowseTo(Outside, true, {}, false);  // the words would leave the sub-folder out
    WaitShown(page, Outside);
    // True for a folder that is a row of the current listing. Office lies beside Outside and is no
    // row there.
    EXPECT_TRUE(page.Browsing().BrowsedFolder(Outside + QStringLiteral("/Sub")));
    EXPECT_FALSE(page.Browsing().BrowsedFolder(Office));

    // A sub-folder row goes in; the base stays.
    page.Browsing().BrowseTo(Outside + QStringLiteral("/Sub"), false, {}, false);
    WaitShown(page, Outside + QStringLiteral("/Sub"));
    EXPECT_EQ(page.Browsing().BrowsedBase(), Outside);
    EXPECT_TRUE(page.Browsing().BrowsedFolder(Outside));  // the up row

    // A collection shown: no row is a browsed folder.
    page.Ui().SearchBox->clear();
    page.SetShownCollIndex(0);
    EXPECT_FALSE(page.Browsing().BrowsedFolder(Outside));
}

TEST_F(DocsBrowseTest, AFolderListedBesideTheTreeGetsItsSubFoldersWhenTheTreeFoldsAway)
{
    // Replaces the empty reader from SetUp before the page is made, because this test needs an
    // entry in the tree that can be selected.
    TFolderTree::Reader().Tops = [this] {
        ++TreeReads;
        return QList<TTreeEntry>{TTreeEntry{QStringLiteral("outside"), Outside, kGlyphFolder, false, 0, {}}};
    };
    TDocsPage& page = Ready();
    page.resize(1600, 800);
    page.show();
    page.PageShown();
    // The pick below can select the folder only once the tree has its top entries.
    ASSERT_TRUE(WaitFor([&] { return TreeReads > 0; }));
    Settle();
    // At every width, listed from Recent (no sort buttons yet) and after the columns gave way
    // to the list's sort buttons, the sub-folder is either in the tree or in the list.
    for (int width = 1500; width >= 700; width -= 20) {
        page.Ui().SearchBox->clear();
        page.Search().ShowCurrent();
        page.resize(width, 800);
        Settle();
        page.Browsing().TreePicked(Outside);
        WaitShown(page, Outside);
        Settle();
        // A visible tree counts only if the picked folder is selected in it; otherwise the list
        // itself has to offer the sub-folder.
        EXPECT_TRUE((page.Browsing().FolderTree()->isVisible() && page.Browsing().FolderTree()->HasSelection()) ||
                    page.Browsing().BrowsedFolder(Outside + QStringLiteral("/Sub")))
            << "width " << width;
    }
}

TEST_F(DocsBrowseTest, APickInTheTreeKeepsTheWordsAfterTheShownFolder)
{
    TDocsPage& page = Ready();
    page.Browsing().BrowseTo(Office, true, QStringLiteral("plan"), false);
    WaitShown(page, Office);
    page.Ui().SearchBox->setText(Office + QStringLiteral(" plan a/b"));
    // From " plan a/b" the word "plan" stays and "a/b" goes because it looks like a path. The pick
    // also drops its closing slash and makes Outside the new browse base.
    page.Browsing().TreePicked(Outside + QStringLiteral("/"));
    EXPECT_EQ(page.Ui().SearchBox->text(), Outside + QStringLiteral(" plan"));
    EXPECT_EQ(page.Browsing().BrowsedBase(), Outside);
    WaitShown(page, Outside);

    page.Ui().SearchBox->setText(QStringLiteral("price"));  // words without a path are kept whole
    page.Browsing().TreePicked(Office);
    EXPECT_EQ(page.Ui().SearchBox->text(), Office + QStringLiteral(" price"));
    // An empty pick is ignored and leaves the text alone.
    page.Browsing().TreePicked({});
    EXPECT_EQ(page.Ui().SearchBox->text(), Office + QStringLiteral(" price"));
}

// ---- Places -----------------------------------------------------------------------------------

TEST_F(DocsBrowseTest, AddingToPlacesWaitsForTheProfileAndKnowsAFolderThatIsThereAlready)
{
    Store->Text = Profile(Office, false);
    Store->Has = true;
    // Holds up the load of the profile, so it must be set before LoadProfile(). Adding a place now
    // would change settings that have not arrived, hence the refusal, reported as a problem.
    Store->Block = true;
    Listen();
    TDocsPage& early = Make();
    early.LoadProfile();
    AddToPlaces(early, Outside);
    EXPECT_EQ(Said, QStringLiteral("Documents: the settings are still loading. Try again in a moment."));
    EXPECT_TRUE(Problem);
    // The load is released and the first page dropped before a second one is made over the same
    // Store.
    Store->Block = false;
    Page.reset();
    Settle();

    TDocsPage& page = Ready(false);
    ASSERT_TRUE(page.ProfileLoaded());
    // The closing slash must not make a known folder look new. Being there already is plain
    // information, not a problem.
    AddToPlaces(page, Office + QStringLiteral("/"));
    EXPECT_EQ(Said, QStringLiteral("Documents: ") + Office + QStringLiteral(" is in Places already."));
    EXPECT_FALSE(Problem);
    AddToPlaces(page, Outside + QStringLiteral("/"));
    // The place is added later, so the test waits for the second root. It is stored without the
    // closing slash.
    ASSERT_TRUE(WaitFor([&] { return page.Profile().Roots.size() == 2; }));
    EXPECT_EQ(page.Profile().Roots[1].FullPath, Outside);
}

// ---- the Browse button, the dialogs and the tree column ---------------------------------------

TEST_F(DocsBrowseTest, TheBrowseMenuOffersTheDialogsAndTheTreeAndAFileIsShownInItsFolder)
{
    // Stored before the page is made; the file dialog has to start in this folder.
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("LastBrowse"), Outside);
    QStringList captions;
    TPageActions actions;
    Host.TextMenu = [&](const QStringList& items, const TPageActions& acts, const QPointF&) {
        captions = items;
        actions = acts;
    };
    QList<bool> dialog;
    // Records that the host hears true before a dialog opens and false after it closes, once each.
    Host.Dialog = [&](bool open) { dialog << open; };
    TDocsPage& page = Ready(false);
    page.resize(1200, 700);
    page.show();
    page.Browsing().BrowseClick();
    EXPECT_EQ(captions, (QStringList{"Browse a folder...", "Pick a file...", "Hide the folder tree"}));

    QString start;
    const QString file = Outside + QStringLiteral("/price list.xlsx");
    // Stands in for the system dialog: it records the start folder and returns the chosen path. An
    // empty return, used further down, means cancelled.
    TDocsBrowsing::BrowseDialogSeam() = [&](QWidget*, bool folder, const QString& caption, const QString& from) {
        EXPECT_FALSE(folder);
        EXPECT_EQ(caption, QStringLiteral("Pick a file (anywhere; it is not added to your Documents folders)"));
        start = from;
        return file;
    };
    // The actions follow the captions checked above: 0 browses for a folder, 1 picks a file, 2
    // hides the tree.
    actions[1]();
    EXPECT_EQ(start, Outside);  // the last browsed folder
    EXPECT_EQ(dialog, (QList<bool>{true, false}));
    EXPECT_EQ(page.Ui().SearchBox->text(), file);
    EXPECT_EQ(Said, QStringLiteral("Picked price list.xlsx. Choose what to do with it: open it, add it to favorites "
                                   "or a collection, or copy it as a link for a checklist step. Pelidorion keeps it "
                                   "so your other computers find it too."));

    // A cancelled folder dialog changes nothing.
    TDocsBrowsing::BrowseDialogSeam() = [&](QWidget*, bool folder, const QString&, const QString&) {
        EXPECT_TRUE(folder);
        return QString();
    };
    actions[0]();
    EXPECT_EQ(page.Ui().SearchBox->text(), file);

    // Hiding the tree keeps "0" and offers it again.
    actions[2]();
    EXPECT_EQ(Stored("TreeShown"), QStringLiteral("0"));
    // isHidden() reads the widget's own state rather than whether it is on screen. The strip
    // appears as the tree goes, so there is still something to bring it back with.
    EXPECT_TRUE(page.Browsing().FolderTree()->isHidden());
    EXPECT_FALSE(page.Ui().TreeStripBox->isHidden());
    page.Browsing().BrowseClick();
    EXPECT_EQ(captions.last(), QStringLiteral("Show the folder tree"));
}

TEST_F(DocsBrowseTest, TheTreeIsReadOnceTheFirstTimeItIsShown)
{
    // Must be stored before the page is made, so that the page starts with its tree hidden.
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeShown"), QStringLiteral("0"));
    TDocsPage& page = Ready();
    page.resize(1200, 700);
    page.show();
    page.PageShown();
    Settle();
    EXPECT_EQ(TreeReads, 0);  // hidden: not read
    // Showing, hiding and showing again must cost one read in all, because the entries are kept
    // while the tree is hidden.
    page.Browsing().ShowTree();
    page.Browsing().SetTreeShown(false);
    page.Browsing().ShowTree();
    Settle();
    EXPECT_EQ(TreeReads, 1);
    EXPECT_EQ(Stored("TreeShown"), QStringLiteral("1"));
    // After being hidden and shown, the tree must still be the first part of the splitter.
    EXPECT_EQ(page.Ui().Body->indexOf(page.Ui().Tree), 0);
}

TEST_F(DocsBrowseTest, TheTreeMenuIsQueuedAndAPageThatWentShowsNone)
{
    TDocsPage& page = Ready();
    page.Browsing().FolderTree()->OnMenu(Outside, QPoint(10, 10));
    EXPECT_TRUE(Menu.isEmpty());  // queued after the click
    ASSERT_TRUE(WaitFor([&] { return !Menu.isEmpty(); }));
    EXPECT_TRUE(Menu.contains(QStringLiteral("Add to Places")));

    Menu.clear();
    page.Browsing().FolderTree()->OnMenu(Outside, QPoint(10, 10));
    // The page goes while its menu is still queued. Settle() then runs the queue, and the pending
    // call must do nothing instead of reaching for the page.
    Page.reset();
    Settle();
    EXPECT_TRUE(Menu.isEmpty());
}

TEST_F(DocsBrowseTest, AShownTreeIsReadWhenThePageIsShownEvenBeforeTheWindowIs)
{
    TDocsPage& page = Ready();
    // show() is never called in this test, so the read cannot depend on the widget being visible.
    // The second call proves that being shown again does not read the tree twice.
    page.PageShown();  // the window shows the page before it is on screen
    page.PageShown();
    Settle();
    EXPECT_EQ(TreeReads, 1);
}
