/*
 * Drives the Documents page through its search box and checks what the list then shows. A typical
 * test takes a page from Loaded(), gives it a made-up file list with SetOwnSnapshot and calls
 * Type, which puts in the text, fires the search timer and waits for the expected title. Title,
 * rows, shown folder and sort buttons are compared only after that, because answers can come in
 * later than the call that asked for them. The snapshot has to be set after the load, or the page
 * would not be left with the list the test built. The last test needs no page: it joins folder
 * references with TRefPaths and holds the results against QDir.
 */
#include "documents/page/DocsPage.h"

#include "documents/page/DocsRowModel.h"
#include "support/TestEnv.h"

#include "DocsPageFixture.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/DocsPathRules.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

using namespace pelidor;

namespace {

// The three folders stand for three states once Snapshot() is set. {R1} has a path there, {R2} is
// there without a path (not found on this computer), and {R3} is not in it at all (still being
// read). Tests pick them as place 0, 1 and 2, so the order in this text matters.
const QString kOfficeProfile = QStringLiteral(
    "{\"folders\":[{\"id\":\"{R1}\",\"name\":\"Office\",\"kind\":\"folder\",\"fullPath\":\"/nowhere\"},"
    "{\"id\":\"{R2}\",\"name\":\"Stick\",\"kind\":\"folder\",\"fullPath\":\"/nowhere2\"},"
    "{\"id\":\"{R3}\",\"name\":\"New\",\"kind\":\"folder\",\"fullPath\":\"/nowhere3\"}]}");

// Holds bare pointers and owns nothing, so the text behind Folder and Name has to outlive the
// TFile. String literals do; built names need a holder, as in ManyMatchesAreCutToTheMostResults.
struct TFile {
    const char* Folder;  // below the office folder
    const char* Name;
    // A larger value is newer: a file with 46020 is expected ahead of one with 46010 when the list
    // goes by date.
    double Modified;
    qint64 Size;
};

// A snapshot with the office folder at officePath ("{R1}"), a folder not found here
// ("{R2}") and the files given.
IDocSnapshot Snapshot(const QString& officePath, const QList<TFile>& files)
{
    auto snap = std::make_unique<TDocSnapshot>();
    TFoundRoot office;
    office.Id = QStringLiteral("{R1}");
    office.Name = QStringLiteral("Office");
    office.Path = officePath;
    TFoundRoot stick;
    stick.Id = QStringLiteral("{R2}");
    stick.Name = QStringLiteral("Stick");
    snap->Roots = {office, stick};
    // Maps a folder path to the index AddDir gave for it, so a folder with several files is added
    // once. With two files in "/b", the second one reuses the index of the first.
    QHash<QString, qint32> dirs;
    for (const TFile& f : files) {
        // The two parts are simply put together, so Folder has to begin with a slash: "/Old" under
        // ".../office" gives ".../office/Old".
        const QString folder = officePath + QLatin1String(f.Folder);
        if (!dirs.contains(folder))
            dirs.insert(folder, snap->AddDir(folder, 0));
        snap->AddEntry(f.Name, dirs.value(folder), f.Modified, f.Size);
    }
    // Comes after the last AddEntry and before the snapshot is handed out as a shared reference;
    // nothing is added to it from here on.
    snap->Trim();
    return MakeSnapshotRef(std::move(snap));
}

// Collects the titles of the file rows alone. Rows with a negative tag, such as "No recent
// document matches.", and rows of sub-folders are left out, so a list that holds just a message
// gives an empty result.
QStringList HitNames(const TDocsPage& page)
{
    QStringList names;
    for (const TDocRow& row : page.ListModel().Rows())
        if (row.Tag >= 0 && row.Ext != QLatin1String("<folder>"))
            names << row.Title;
    return names;
}

class DocsSearchTest : public DocsPageFixture {
protected:
    void SetUp() override
    {
        DocsPageFixture::SetUp();
        // Has to be in place before a test calls Loaded(), which reads the profile.
        // PathsReferencesAndFavorites replaces the text once more, also before its load.
        Store->Text = kOfficeProfile;
        Store->Has = true;
    }
    void TearDown() override
    {
        // Takes out the folder reader that the huge-folder test puts in. It is not a member of the
        // fixture, so without this the next tests would go on listing from it.
        pelidor::testing::SetFolderReader(nullptr);
        DocsPageFixture::TearDown();
    }
    // Types the text and lets the search timer fire; waits for the title.
    void Type(TDocsPage& page, const QString& text, const QString& title, int ms = 3000)
    {
        page.Ui().SearchBox->setText(text);
        // Fires the timer by hand, so the test does not depend on the delay between typing and
        // searching.
        page.Search().SearchTimerFired();
        // The title is the sign that the answer has come, so callers look at the rows only after
        // this returns. A title that does not come within ms is reported together with the one
        // shown, and the test goes on.
        EXPECT_TRUE(WaitFor([&] { return page.ListTitle() == title; }, ms)) << text.toStdString() << "\n  shows "
                                                                         << page.ListTitle().toStdString();
    }
    // Fixes the digit grouping, so that titles such as "first 200 of 5,000" read the same on a
    // machine with another locale.
    test::LocaleScope Locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    QTemporaryDir Dir;
};

}  // namespace

// ---- typed paths ------------------------------------------------------------------------------

TEST_F(DocsSearchTest, TypedPathsAreListedFromTheDisk)
{
    const QString office = Dir.path() + QStringLiteral("/office");
    const QString files = office + QStringLiteral("/My Files");
    // A sub-folder whose name also contains "budget". The cases below expect two matches for that
    // word, so it must not be counted among the files.
    QDir().mkpath(files + QStringLiteral("/Budget old"));
    for (const char* name : {"Budget 2024.xlsx", "budget.txt", "notes 2024.docx"}) {
        QFile file(files + QLatin1Char('/') + QLatin1String(name));
        // Opening for writing is enough to create the empty file; the destructor closes it at the
        // end of each round.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TDocsPage& page = Loaded();
    // The one file in the snapshot does not exist on the disk, and the three files on the disk are
    // not in the snapshot. So a listing of "My Files" can only come from the disk, and
    // "nothing.pdf" can only come from the snapshot.
    page.SetOwnSnapshot(Snapshot(office, {{"/Old", "nothing.pdf", 46000, 1}}));
    // The same path as a file link, with the space written as %20. The check below makes sure that
    // the case really tests an encoded link.
    const QString notes = QUrl::fromLocalFile(files + QStringLiteral("/notes 2024.docx")).toString(QUrl::FullyEncoded);
    ASSERT_TRUE(notes.contains(QLatin1String("%20")));
    // The folder name has a space itself, so the path does not simply end at the first one:
    // ".../My Files budget" has to give the folder "My Files" and the word "budget". That finds
    // "Budget 2024.xlsx" and "budget.txt" in any case and leaves out "notes 2024.docx". Shown is
    // empty where no folder is listed: for a single file, and when a missing path falls back to a
    // search for its file name.
    const struct {
        QString Text;
        QString Title;
        QStringList Hits;
        QString Shown;  // the folder listed
    } cases[] = {
        {files + QStringLiteral(" budget"), QStringLiteral("Files in %1 with \"budget\" (2)").arg(files),
         {QStringLiteral("Budget 2024.xlsx"), QStringLiteral("budget.txt")}, files},
        {QStringLiteral("\"%1\" budget").arg(files), QStringLiteral("Files in %1 with \"budget\" (2)").arg(files),
         {QStringLiteral("Budget 2024.xlsx"), QStringLiteral("budget.txt")}, files},
        {notes, QStringLiteral("This file, in ") + files, {QStringLiteral("notes 2024.docx")}, QString()},
        {QStringLiteral("Office \u00BB My Files"), QStringLiteral("Files in %1 (3)").arg(files),
         {QStringLiteral("Budget 2024.xlsx"), QStringLiteral("budget.txt"), QStringLiteral("notes 2024.docx")}, files},
        {office + QStringLiteral("/Old/nothing.pdf"),
         QStringLiteral("Nothing at that path. Files called \"nothing.pdf\" elsewhere:"), {QStringLiteral("nothing.pdf")},
         QString()},
    };
    for (const auto& c : cases) {
        Type(page, c.Text, c.Title);
        EXPECT_EQ(HitNames(page), c.Hits) << c.Text.toStdString();
        EXPECT_EQ(page.ShownFolder(), c.Shown) << c.Text.toStdString();
    }
    // A folder listing shows its sub-folders and the folder above, and the sort buttons.
    Type(page, files, QStringLiteral("Files in %1 (3)").arg(files));
    EXPECT_EQ(page.ListKind(), QStringLiteral("Folder"));
    EXPECT_FALSE(page.Ui().SortBox->isHidden());
    QStringList folderRows;
    for (const TDocRow& row : page.ListModel().Rows())
        if (row.Ext == QLatin1String("<folder>"))
            folderRows << row.Title;
    // The way up comes first, then the sub-folders. Both carry the folder mark in Ext, which is
    // why HitNames skips them and the title still says 3.
    EXPECT_EQ(folderRows, (QStringList{QStringLiteral(".. Up one folder"), QStringLiteral("Budget old")}));

    // Text that is no path empties the shown folder.
    Type(page, QStringLiteral("n"), QStringLiteral("Recent documents with \"n\""));
    EXPECT_TRUE(page.ShownFolder().isEmpty());
    EXPECT_TRUE(page.Ui().SortBox->isHidden());
}

TEST_F(DocsSearchTest, AHugeFolderTheTopOfTheTreeAndNothingWithoutASnapshot)
{
    const QString big = Dir.path();
    // Stands in for the disk and offers 150,000 names for this one folder, more than the page
    // takes. The reader has to stop once take returns false. The path is captured by value, as the
    // reader is still installed when the test body has returned.
    pelidor::testing::SetFolderReader([big](const QString& folder, const std::function<bool(const TFolderEntry&)>& take) {
        if (folder != big)
            return;
        for (int i = 0; i < 150000; ++i)
            if (!take(TFolderEntry{QStringLiteral("offer %1.pdf").arg(i), false, 46000, 10}))
                return;
    });
    TDocsPage& page = Loaded();
    // The reading that the loaded profile starts can outlast the fixture's settling on a busy
    // machine; its list would then arrive after the one taken away here.
    ASSERT_TRUE(WaitFor([&] { return !page.Reading().Indexing(); }, 30000));
    page.SetOwnSnapshot(nullptr);  // the folders' reading has ended; the page is left without a list
    // A hundred thousand names take seconds under the address sanitizer on a busy machine.
    Type(page, big, QStringLiteral("Files in %1 (first 200 of 100,000)").arg(big), 30000);
    // Two limits show here: the reading stops at 100,000 of the 150,000 names, and of those the
    // first 200 become rows.
    EXPECT_EQ(HitNames(page).size(), 200);

    // There is no folder above the top, so the row that leads up must be missing. The reader above
    // gives nothing for "/", which is why the title carries no count.
    Type(page, QStringLiteral("/"), QStringLiteral("Files in /"));
    for (const TDocRow& row : page.ListModel().Rows())
        EXPECT_NE(row.Title, QStringLiteral(".. Up one folder"));

    // Without a snapshot there is nothing to search for the file name "x.pdf", so the page says
    // that the path was not found, where the typed-path test offered files of that name elsewhere.
    const QString gone = Dir.path() + QStringLiteral("/gone/x.pdf");
    Type(page, gone, QStringLiteral("Not found: ") + gone);
    EXPECT_EQ(page.ListModel().Rows().value(0).Title, QStringLiteral("There is no file or folder at this path."));
}

// ---- searching ------------------------------------------------------------------------------------

TEST_F(DocsSearchTest, WhatTheListShowsForTheTextAndTheShownFolder)
{
    TDocsPage& page = Loaded();
    page.SetOwnSnapshot(nullptr);  // the folders' reading has ended; the page is left without a list
    // Without a snapshot, two letters search Recent only.
    Type(page, QStringLiteral("pl"), QStringLiteral("Recent documents with \"pl\""));
    EXPECT_EQ(page.ListModel().Rows().value(0).Title, QStringLiteral("No recent document matches."));

    // The dates run 46020 for offer, 46010 for Plan 2024 and 46000 for plan old, so the
    // newest-first order differs from the order in this list.
    QList<TFile> files = {{"/a", "Plan 2024.docx", 46010, 5}, {"/b", "plan old.docx", 46000, 7},
                          {"/b", "offer.pdf", 46020, 9}};
    page.SetOwnSnapshot(Snapshot(Dir.path(), files));
    // Place is an index into the profile's folders, and -1 means no place. One letter searches
    // Recent even with a snapshot, while "plan" searches the files. An empty box with place 0
    // lists that folder by date: offer.pdf, Plan 2024.docx, plan old.docx.
    const struct {
        const char* Text;
        qint32 Place;
        const char* Title;
        QStringList Hits;
    } cases[] = {
        {"p", -1, "Recent documents with \"p\"", {}},
        {"plan", -1, "Matches for \"plan\"", {"Plan 2024.docx", "plan old.docx"}},
        {"", 0, "Recently changed in Office", {"offer.pdf", "Plan 2024.docx", "plan old.docx"}},
        {"plan", 0, "Matches for \"plan\" in Office", {"Plan 2024.docx", "plan old.docx"}},
        {"zzz", 0, "Matches for \"zzz\" in Office", {}},
        {"", 1, "Stick", {}},
        {"", 2, "New", {}},
    };
    for (const auto& c : cases) {
        // Set before the text, because the search that Type starts depends on the place shown at
        // that moment.
        page.SetShownPlaceIndex(c.Place);
        Type(page, QString::fromUtf8(c.Text), QString::fromUtf8(c.Title));
        EXPECT_EQ(HitNames(page), c.Hits) << c.Title;
    }
    // The loop ends on place 2, whose {R3} is not in the snapshot, so it counts as still being
    // read. Place 1 below is in the snapshot with an empty path, which counts as not found.
    EXPECT_EQ(page.ListModel().Rows().value(0).Title, QStringLiteral("Still reading this folder..."));
    page.SetShownPlaceIndex(1);
    Type(page, QString(), QStringLiteral("Stick"));
    EXPECT_EQ(page.ListModel().Rows().value(0).Title, QStringLiteral("This folder was not found on this computer."));

    // A collection shown and words typed: the search runs in all folders.
    page.SetShownPlaceIndex(-1);
    TDocCollection team;
    team.Id = QStringLiteral("{C1}");
    team.Name = QStringLiteral("Team");
    page.Profile().Collections << team;
    page.SetShownCollIndex(0);
    Type(page, QStringLiteral("offer"),
         QStringLiteral("Matches for \"offer\" in all folders (clear the box to see Team again)"));
    EXPECT_EQ(HitNames(page), QStringList{QStringLiteral("offer.pdf")});
}

// A search still on its way when the user turns to a collection, Recent or the trash never
// fills the list over what is shown since.
TEST_F(DocsSearchTest, ASearchOnItsWayDoesNotReplaceWhatWasShownSince)
{
    TDocsPage& page = Loaded();
    // Both files match "plan", so an answer that came too late would have rows and a title to put
    // over the list.
    page.SetOwnSnapshot(Snapshot(Dir.path(), {{"/a", "Plan 2024.docx", 46010, 5}, {"/b", "plan old.docx", 46000, 7}}));
    TDocCollection team;
    team.Id = QStringLiteral("{C1}");
    team.Name = QStringLiteral("Team");
    page.Profile().Collections << team;
    // The strings are navigation states: "coll={C1}" shows the collection added above, and the
    // empty one shows Recent.
    const struct {
        const char* Nav;
        const char* Title;
    } cases[] = {
        {"coll={C1}", "Team"},
        {"", "Recent (the times are when you opened the files)"},
    };
    for (const auto& c : cases) {
        page.RestoreNav(QStringLiteral("query=plan"));  // the search starts; its answer comes later
        // Follows at once, with no waiting in between, so the answer to the query is still
        // outstanding when the page turns to something else.
        page.RestoreNav(QString::fromUtf8(c.Nav));
        EXPECT_TRUE(test::WaitForBackgroundQuiet());
        // The condition is never met on purpose: this just lets events run for 50 ms, so that an
        // answer already queued for the page is delivered before the title is checked.
        WaitFor([] { return false; }, 50);
        EXPECT_EQ(page.ListTitle().toStdString(), std::string(c.Title)) << c.Nav;
    }
}

TEST_F(DocsSearchTest, DescriptionsAreFoundInAllFoldersAndInTheShownPlace)
{
    TDocsPage& page = Loaded();
    page.SetOwnSnapshot(Snapshot(Dir.path(), {{"/b", "offer.pdf", 46020, 9}, {"/b", "plan.docx", 46010, 5}}));
    // Writes a note straight into the profile. A file in a known folder takes the folder's id and
    // a path without a leading slash; a file outside takes an empty id and its full path.
    const auto describe = [&page](const QString& rootId, const QString& relPath) {
        TDocNote note;
        note.Ref.RootId = rootId;
        note.Ref.RelPath = relPath;
        note.Ref.At = 46030;
        note.Text = QStringLiteral("quote signed by Miller");
        page.Profile().Notes << note;
    };
    describe(QStringLiteral("{R1}"), QStringLiteral("b/offer.pdf"));
    describe(QString(), QStringLiteral("/elsewhere/miller memo.txt"));  // a file outside the places
    // "offer.pdf" does not have the word in its name, so it can only be found by its description.
    // With place 0 the note without a folder id drops out.
    const struct {
        qint32 Place;
        const char* Title;
        QStringList Hits;
    } cases[] = {
        {-1, "Matches for \"miller\"", {"miller memo.txt", "offer.pdf"}},
        {0, "Matches for \"miller\" in Office", {"offer.pdf"}},
    };
    for (const auto& c : cases) {
        page.SetShownPlaceIndex(c.Place);
        Type(page, QStringLiteral("miller"), QString::fromUtf8(c.Title));
        // Sorted here because the order of the matches is not what this test is about.
        QStringList hits = HitNames(page);
        hits.sort(Qt::CaseInsensitive);
        EXPECT_EQ(hits, c.Hits) << c.Title;
    }
}

TEST_F(DocsSearchTest, ManyMatchesAreCutToTheMostResults)
{
    TDocsPage& page = Loaded();
    QList<TFile> files;
    // TFile keeps only pointers, so the bytes need an owner that outlives the page and its
    // background work; static keeps them after the test body ends.
    static std::vector<QByteArray> names;
    names.clear();
    for (int i = 0; i < 5000; ++i)
        names.push_back(QStringLiteral("report %1.pdf").arg(i).toUtf8());
    // Each file is newer than the one before it: report 0 gets 46000 and report 4999 gets 50999,
    // so the last one has to come first.
    for (int i = 0; i < 5000; ++i)
        files << TFile{"/r", names[size_t(i)].constData(), 46000.0 + i, 1};
    page.SetOwnSnapshot(Snapshot(Dir.path(), files));
    Type(page, QStringLiteral("report"), QStringLiteral("Matches for \"report\" (first 200 of 5,000)"));
    const QStringList hits = HitNames(page);
    ASSERT_EQ(hits.size(), 200);
    EXPECT_EQ(hits.first(), QStringLiteral("report 4999.pdf"));  // newest first
}

// ---- sorting ------------------------------------------------------------------------------------

TEST_F(DocsSearchTest, TheSortButtonsOrderTheResultsAndAreSaved)
{
    TDocsPage& page = Loaded();
    // An order the page does not know, as a profile might hold. It must act like the best match
    // until a button is clicked.
    page.Profile().SortBy = QStringLiteral("weird");
    // Sizes 300, 100 and 200 for b, a and c give b, c, a from the largest down, an order that
    // neither the names nor the dates give in either direction.
    page.SetOwnSnapshot(Snapshot(Dir.path(), {{"/a", "b plan.docx", 46010, 300}, {"/a", "a plan.docx", 46000, 100},
                                              {"/a", "c plan.docx", 46020, 200}}));
    Type(page, QStringLiteral("plan"), QStringLiteral("Matches for \"plan\""));
    const QList<QPushButton*> buttons = page.Ui().SortBtns;
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_FALSE(page.Ui().SortBox->isHidden());
    // An unknown order keeps the best-match order (newest first) and shows "Best match" pressed.
    EXPECT_EQ(HitNames(page), (QStringList{QStringLiteral("c plan.docx"), QStringLiteral("b plan.docx"),
                                           QStringLiteral("a plan.docx")}));
    EXPECT_TRUE(buttons[0]->isChecked());

    // The clicks build on one another. Name starts upwards, Date with the newest and Size with the
    // largest; a second click on Name or Date turns the order round. Best match has no direction,
    // so its second click leaves captions and order as they were.
    const struct {
        int Button;
        const char* Captions;
        int Pressed;
        const char* Order;
    } clicks[] = {
        {1, "Best match|Name \u2191|Date|Size", 1, "a plan.docx,b plan.docx,c plan.docx"},
        {1, "Best match|Name \u2193|Date|Size", 1, "c plan.docx,b plan.docx,a plan.docx"},
        {2, "Best match|Name|Date \u2193|Size", 2, "c plan.docx,b plan.docx,a plan.docx"},
        {2, "Best match|Name|Date \u2191|Size", 2, "a plan.docx,b plan.docx,c plan.docx"},
        {3, "Best match|Name|Date|Size \u2193", 3, "b plan.docx,c plan.docx,a plan.docx"},
        {0, "Best match|Name|Date|Size", 0, "c plan.docx,b plan.docx,a plan.docx"},
        {0, "Best match|Name|Date|Size", 0, "c plan.docx,b plan.docx,a plan.docx"},
    };
    int writes = Store->Writes;
    for (const auto& c : clicks) {
        buttons[c.Button]->click();
        QStringList captions;
        for (QPushButton* button : buttons)
            captions << button->text();
        EXPECT_EQ(captions.join(QLatin1Char('|')), QString::fromUtf8(c.Captions));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(buttons[i]->isChecked(), i == c.Pressed) << c.Captions << " " << i;
        // The rows may change later than the captions, so the order is waited for, while captions
        // and pressed states are expected at once after the click.
        EXPECT_TRUE(WaitFor([&] { return HitNames(page).join(QLatin1Char(',')) == QString::fromUtf8(c.Order); }))
            << c.Captions << ": " << HitNames(page).join(QLatin1Char(',')).toStdString();
        // Lets the save finish before the counter is read. Each click is expected to write, even
        // the last one, which changes nothing.
        Settle();
        EXPECT_GT(Store->Writes, writes) << c.Captions;
        writes = Store->Writes;
    }
    EXPECT_EQ(page.Profile().SortBy, QStringLiteral("best"));
}

// ---- references, place lines and favourites --------------------------------------------------------

TEST_F(DocsSearchTest, PathsReferencesAndFavorites)
{
    // Favorites 0 and 1 name the same file, once by folder id and once by full path. Number 2 lies
    // inside the folder but is written as a plain path, 3 is the folder itself, and 4 lies
    // elsewhere.
    Store->Text = QStringLiteral(
        "{\"folders\":[{\"id\":\"{R1}\",\"name\":\"Office\",\"kind\":\"folder\",\"fullPath\":\"/srv/office\"}],"
        "\"favorites\":[{\"root\":\"{R1}\",\"path\":\"Plan.docx\"},{\"path\":\"/srv/office/Plan.docx\"},"
        "{\"path\":\"/srv/office/Kunden/Offer.pdf\"},{\"path\":\"/srv/office\"},{\"path\":\"/elsewhere/a.pdf\"}]}");
    TDocsPage& page = Loaded();
    ASSERT_EQ(page.Profile().Favorites.size(), 5);
    // The description is filed under the plain path, with no folder id, so that the tidying has to
    // carry it over to the new reference.
    page.Profile().SetNote(QString(), QStringLiteral("/srv/office/Kunden/Offer.pdf"), QStringLiteral("signed"),
                           QStringLiteral("me"));
    page.SetOwnSnapshot(Snapshot(QStringLiteral("/srv/office"), {}));

    // The file name is dropped and the folder's path is replaced by its name:
    // /srv/office/Kunden/2024/a.pdf becomes Office, Kunden, 2024. Outside the known folders the
    // plain folder path is shown.
    EXPECT_EQ(page.Search().LocationText(QStringLiteral("/srv/office/Kunden/2024/a.pdf")),
              QStringLiteral("Office \u00BB Kunden \u00BB 2024"));
    EXPECT_EQ(page.Search().LocationText(QStringLiteral("/srv/office/a.pdf")), QStringLiteral("Office"));
    EXPECT_EQ(page.Search().LocationText(QStringLiteral("/srv/other/a.pdf")), QStringLiteral("/srv/other"));
    // The main list's rows carry the same place lines.
    page.FillList(QStringLiteral("Results"),
                  {MakeHit(QStringLiteral("/srv/office/Kunden/2024/a.pdf"), 46000, 1),
                   MakeHit(QStringLiteral("/srv/other/b.pdf"), 46000, 1)},
                  false, QString());
    QStringList details;
    for (const TDocRow& row : page.ListModel().Rows())
        details << row.Detail;
    EXPECT_EQ(details, (QStringList{QStringLiteral("Office \u00BB Kunden \u00BB 2024"), QStringLiteral("/srv/other")}));
    // Ids are matched in any case. {R2} is in the snapshot as well, but without a path, so its
    // result is empty.
    EXPECT_EQ(page.Search().RootPath(QStringLiteral("{r1}")), QStringLiteral("/srv/office"));
    EXPECT_TRUE(page.Search().RootPath(QStringLiteral("{R2}")).isEmpty());

    // The same file twice: the later one goes; a plain path inside a folder is tied to
    // it with its description; the folder itself and a path elsewhere stay plain.
    const int writes = Store->Writes;
    page.FillFavorites();
    Settle();
    EXPECT_GT(Store->Writes, writes);
    const QList<TDocRef>& favorites = page.Profile().Favorites;
    // Of the five, number 1 goes as a repeat of number 0. The offer moves up to 1, now tied to
    // {R1}, the folder itself to 2 and the path elsewhere to 3.
    ASSERT_EQ(favorites.size(), 4);
    EXPECT_EQ(favorites[1].RootId, QStringLiteral("{R1}"));
    EXPECT_EQ(favorites[1].RelPath, QStringLiteral("Kunden/Offer.pdf"));
    EXPECT_EQ(page.Profile().NoteOf(QStringLiteral("{R1}"), QStringLiteral("Kunden/Offer.pdf")),
              QStringLiteral("signed"));
    EXPECT_TRUE(favorites[2].RootId.isEmpty());
    EXPECT_EQ(favorites[2].RelPath, QStringLiteral("/srv/office"));
    EXPECT_TRUE(favorites[3].RootId.isEmpty());

    // Looked up by full path, whether the favorite is kept by folder id (0 and 1) or as a plain
    // path (3).
    EXPECT_EQ(page.Search().FavoriteIndexOf(QStringLiteral("/srv/office/Plan.docx")), 0);
    EXPECT_EQ(page.Search().FavoriteIndexOf(QStringLiteral("/srv/office/Kunden/Offer.pdf")), 1);
    EXPECT_EQ(page.Search().FavoriteIndexOf(QStringLiteral("/elsewhere/a.pdf")), 3);
    EXPECT_FALSE(page.IsFavorite(QStringLiteral("/srv/office/Other.docx")));
    // Nothing more to tidy.
    EXPECT_FALSE(page.Search().TidyFavorites());
}

TEST_F(DocsSearchTest, TheSortButtonsFitBesideTheListButtonsOrTakeARowUnderThem)
{
    TDocsPage& page = Loaded();
    page.resize(1400, 800);
    page.show();
    Type(page, Dir.path(), QStringLiteral("Files in ") + Dir.path());
    // Gives x in window coordinates, because the view button and the sort buttons can have
    // different parents and their own x values could then not be compared.
    const auto rightOf = [](QWidget* widget) { return widget->mapTo(widget->window(), QPoint(widget->width(), 0)).x(); };
    const auto leftOf = [](QWidget* widget) { return widget->mapTo(widget->window(), QPoint(0, 0)).x(); };
    for (int width : {1400, 1000, 900, 800, 600}) {
        page.resize(width, 800);
        WaitFor([] { return false; }, 150);
        // The columns have settled: the tree stays folded or shown.
        const bool tree = page.Ui().Tree->isVisible();
        // Waits a second time and looks again: a layout in which folding the tree makes room to
        // show it again would give a different answer here.
        WaitFor([] { return false; }, 100);
        EXPECT_EQ(page.Ui().Tree->isVisible(), tree) << width;
        const QList<QPushButton*> buttons = page.Ui().SortBtns;
        ASSERT_TRUE(page.Ui().SortBox->isVisible()) << width;
        // Beside one another with their whole captions, left of the view button in the
        // title row, or in a row of their own under it.
        for (int i = 1; i < 4; ++i) {
            // Edges are compared only for neighbours in the same row, so the check also holds
            // where the buttons wrap.
            if (buttons[i - 1]->y() == buttons[i]->y()) {
                EXPECT_LE(rightOf(buttons[i - 1]), leftOf(buttons[i])) << width;
            }
            // 0x2026 is the ellipsis, the sign of a caption that was cut to fit.
            EXPECT_FALSE(buttons[i]->text().contains(QChar(0x2026))) << width;
        }
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("Best match")) << width;
        // The parent tells which of the two layouts is in use. Inside the title row the last
        // button must end before the view button; otherwise the box must begin at or below the
        // lower edge of that row.
        if (page.Ui().SortBox->parentWidget() == page.Ui().ListRow)
            EXPECT_LE(rightOf(buttons[3]), leftOf(page.ViewButton(false))) << width;
        else
            EXPECT_GE(page.Ui().SortBox->mapTo(&page, QPoint(0, 0)).y(),
                      page.Ui().ListRow->mapTo(&page, QPoint(0, page.Ui().ListRow->height())).y())
                << width;
    }
}

// References joined off the UI thread give the paths QDir gives, for odd folder and file
// paths too; a folder not given, or given without a path, gives none.
TEST(DocsRefPathsTest, ReferencesJoinAsQDirJoinsThem)
{
    struct TCase {
        const char* Base;
        const char* Rel;
    };
    const TCase cases[] = {
        {"/srv/office", "Kunden/Offer.pdf"}, {"/srv/office/", "a.pdf"},      {"/", "etc/a.pdf"},
        {"/srv//office", "a b/c.pdf"},       {"/srv/office", "../up.pdf"},   {"/srv/office", "/abs/a.pdf"},
        {"/srv/office", "c:/x.pdf"},         {"/srv/office", ":/res/a.pdf"}, {"relative", "a.pdf"},
        {"/srv/office", "./a.pdf"},
    };
    // Each case takes a fresh TRefPaths, because a second AddRoot with the same id would not
    // replace the first. The id is asked for in the other case on purpose.
    for (const TCase& c : cases) {
        TRefPaths paths;
        paths.AddRoot(QStringLiteral("{R1}"), QString::fromUtf8(c.Base));
        TDocRef ref;
        ref.RootId = QStringLiteral("{r1}");
        ref.RelPath = QString::fromUtf8(c.Rel);
        // The expected path is worked out by QDir and not written down. For an absolute path such
        // as /abs/a.pdf it gives that path back and does not put it under /srv/office.
        EXPECT_EQ(paths.Path(ref), QDir(QString::fromUtf8(c.Base)).filePath(ref.RelPath)) << c.Base << " " << c.Rel;
    }
    TRefPaths paths;
    paths.AddRoot(QStringLiteral("{R1}"), QStringLiteral("/srv/office"));
    paths.AddRoot(QStringLiteral("{R2}"), QString());
    paths.AddRoot(QStringLiteral("{r1}"), QStringLiteral("/elsewhere"));  // the first one stays
    TDocRef ref;
    ref.RootId = QStringLiteral("{R1}");
    EXPECT_EQ(paths.Path(ref), QStringLiteral("/srv/office"));  // the folder itself
    ref.RelPath = QStringLiteral("a.pdf");
    EXPECT_EQ(paths.Path(ref), QStringLiteral("/srv/office/a.pdf"));
    ref.RootId = QStringLiteral("{R2}");
    EXPECT_TRUE(paths.Path(ref).isEmpty());
    ref.RootId = QStringLiteral("{R9}");
    EXPECT_TRUE(paths.Path(ref).isEmpty());
    ref.RootId.clear();
    ref.RelPath = QStringLiteral("/plain/a.pdf");
    EXPECT_EQ(paths.Path(ref), QStringLiteral("/plain/a.pdf"));
    ref.RootId = QStringLiteral("{R1}");
    // A web id decides over the folder id and the relative path: the result is then the key of
    // NonFileRefKey and no path on the disk.
    ref.WebId = QStringLiteral("w1");
    EXPECT_EQ(paths.Path(ref), NonFileRefKey(ref));
}
