// A collection shown in the main list: its rows breadth first, the per-row tables, muted
// rows of items that are not here, and opening a folder item.

#include "documents/open/SheetLinks.h"
#include "documents/page/DocsCollSupport.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/page/reading/DocsSearch.h"

#include <QLineEdit>
#include <limits>
#include <gtest/gtest.h>

using namespace pelidor;
using namespace pelidor::test;

namespace {

class DocsCollShowTest : public DocsCollFixture {};

TEST_F(DocsCollShowTest, SubCollectionsFollowBreadthFirstUnderTheirHeadings)
{
    // A has B and C, B has D; E below C holds nothing and gets no heading.
    TDocProfile& p = Page->Profile();
    p.Collections = {Coll("{A}", "A", {}, {Doc("a.pdf")}), Coll("{B}", "B", "{A}", {Doc("b.pdf")}),
                     Coll("{C}", "C", "{A}", {Doc("c.pdf")}), Coll("{D}", "D", "{B}", {Doc("d.pdf")}),
                     Coll("{E}", "E", "{C}")};
    Show("{A}");
    EXPECT_EQ(Titles(), QStringList({"a.pdf", "In A > B", "b.pdf", "In A > C", "c.pdf", "In A > B > D", "d.pdf"}));
    EXPECT_EQ(Page->ListKind(), QStringLiteral("Collection"));
    EXPECT_EQ(Page->ListTitle(), QStringLiteral("A"));
    EXPECT_EQ(Page->Shown(), QStringList({Docs + "/a.pdf", Docs + "/b.pdf", Docs + "/c.pdf", Docs + "/d.pdf"}));
    EXPECT_EQ(Page->CollShow().CollTables().CollOf, QList<qint32>({0, 1, 2, 3}));
    // The first item row is picked.
    EXPECT_EQ(Page->SelectedRow(), 0);

    // Shown from B: its own items have no heading.
    Show("{B}");
    EXPECT_EQ(Titles(), QStringList({"b.pdf", "In A > B > D", "d.pdf"}));
    EXPECT_EQ(Page->ListTitle(), QStringLiteral("A > B"));
}

TEST_F(DocsCollShowTest, EmptyCollectionsSayNothingIsHereYetOrShowOnlyTheirSubCollections)
{
    TDocProfile& p = Page->Profile();
    p.Collections = {Coll("{A}", "A"), Coll("{B}", "B", "{A}", {Doc("b.pdf")}), Coll("{Z}", "Z")};
    Show("{Z}");
    ASSERT_EQ(Page->ListModel().Count(), 1);
    const TDocRow none = Page->ListModel().Row(0);
    EXPECT_EQ(none.Title, QStringLiteral("Nothing here yet"));
    EXPECT_TRUE(none.Detail.startsWith(QStringLiteral("Right-click a document (or use its ...) and choose Add")));
    EXPECT_EQ(none.Tag, -1);
    EXPECT_TRUE(none.Dimmed);
    EXPECT_EQ(Page->SelectedRow(), -1);

    Show("{A}");
    EXPECT_EQ(Titles(), QStringList({"In A > B", "b.pdf"}));
}

TEST_F(DocsCollShowTest, OneDocumentInTwoSubCollectionsIsListedTwiceWithItsOwnPlaces)
{
    TDocProfile& p = Page->Profile();
    p.Collections = {Coll("{A}", "A"), Coll("{B}", "B", "{A}", {Doc("x.txt"), Doc("same.pdf")}),
                     Coll("{C}", "C", "{A}", {Doc("same.pdf")})};
    File(QStringLiteral("same.pdf"));
    Show("{A}");
    EXPECT_EQ(Titles(), QStringList({"In A > B", "x.txt", "same.pdf", "In A > C", "same.pdf"}));
    EXPECT_EQ(Page->Shown().value(1), Page->Shown().value(2));
    EXPECT_EQ(Page->CollShow().CollTables().CollOf, QList<qint32>({1, 1, 2}));
    EXPECT_EQ(Page->CollShow().CollTables().CollItem, QList<qint32>({0, 1, 0}));
    // The document rows' dates and sizes arrive afterwards, in each row.
    EXPECT_TRUE(WaitFor([&] { return RowRight(RowTitled(QStringLiteral("same.pdf"))).trimmed().size() > 0; }));
}

// The place lines, dates and sizes of a collection's rows are made when the rows are drawn:
// they are the same in every view, and a collection shown while the dates of the one before
// are still being read gets its own.
TEST_F(DocsCollShowTest, RowTextsAreRightInEveryViewAndFollowTheCollectionShownLast)
{
    const auto write = [this](const QString& rel, const QByteArray& bytes) {
        const QString path = File(rel);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    const QString a = write(QStringLiteral("a.pdf"), "1");
    const QString book = write(QStringLiteral("Sub/book.xlsx"), "22");
    const QString b = write(QStringLiteral("Sub/Deep/b.docx"), "55555");
    TDocRef atSheet = Doc(QStringLiteral("Sub/book.xlsx"));
    atSheet.Sheet = QStringLiteral("Costs");
    Page->Profile().Collections = {
        Coll("{A}", "A", {}, {Doc(QStringLiteral("a.pdf")), FolderRef(QStringLiteral("Sub/Deep/")), atSheet}),
        Coll("{B}", "B", {}, {Doc(QStringLiteral("Sub/Deep/b.docx")), Doc(QStringLiteral("gone.pdf"))})};
    const QString label = SheetCellLabel(QStringLiteral("Costs"), {});
    const auto place = [this](const QString& path) { return Page->Search().LocationText(path); };
    const auto known = [this](const QString& title) { return RowRight(RowTitled(title)).trimmed().size() > 0; };

    Show("{A}");
    for (const TDocView view : {dvDetails, dvTiles, dvPictures, dvNames}) {
        SCOPED_TRACE(int(view));
        Page->SetView(false, view);
        const QString bookTitle = view == dvDetails ? QStringLiteral("book.xlsx")
                                                    : QStringLiteral("book.xlsx  (") + label + QLatin1Char(')');
        ASSERT_TRUE(WaitFor([&] { return known(QStringLiteral("a.pdf")) && known(bookTitle); }));
        EXPECT_EQ(RowDetail(RowTitled(QStringLiteral("a.pdf"))), place(a));
        EXPECT_EQ(RowDetail(RowTitled(QStringLiteral("Deep"))), QStringLiteral("Folder") + kCrumbSeparator +
                                                                   place(Docs + QStringLiteral("/Sub/Deep")));
        EXPECT_EQ(RowDetail(RowTitled(bookTitle)), label + QStringLiteral("   ") + place(book));
        EXPECT_EQ(RowRight(RowTitled(QStringLiteral("a.pdf"))), Page->StatText(a));
        EXPECT_TRUE(RowRight(RowTitled(QStringLiteral("a.pdf"))).endsWith(DocSizeText(1)));
        EXPECT_TRUE(RowRight(RowTitled(bookTitle)).endsWith(DocSizeText(2)));
        EXPECT_EQ(RowRight(RowTitled(QStringLiteral("Deep"))), QString());  // a folder has no date
    }

    // B is shown before the dates of A (shown again) come back: its rows get their own.
    Page->SetView(false, dvDetails);
    Show("{A}");
    Show("{B}");
    ASSERT_TRUE(WaitFor([&] { return known(QStringLiteral("b.docx")); }));
    Settle();
    EXPECT_EQ(Titles(), QStringList({"b.docx", "gone.pdf"}));
    EXPECT_EQ(RowDetail(RowTitled(QStringLiteral("b.docx"))), place(b));
    EXPECT_EQ(RowRight(RowTitled(QStringLiteral("b.docx"))), Page->StatText(b));
    EXPECT_TRUE(RowRight(RowTitled(QStringLiteral("b.docx"))).endsWith(DocSizeText(5)));
    EXPECT_EQ(RowRight(RowTitled(QStringLiteral("gone.pdf"))), QStringLiteral(" "));  // no such file
    EXPECT_EQ(RowDetail(RowTitled(QStringLiteral("gone.pdf"))), place(Docs + QStringLiteral("/gone.pdf")));

    // The document folder is found elsewhere: the same collection shown again has its new keys.
    const QString moved = Env.Path(QStringLiteral("moved"));
    auto snapshot = std::make_unique<TDocSnapshot>();
    TFoundRoot found;
    found.Id = QStringLiteral("{R1}");
    found.Name = QStringLiteral("Docs");
    found.Path = moved;
    snapshot->Roots = {found};
    Page->SetOwnSnapshot(MakeSnapshotRef(std::move(snapshot)));
    Show("{B}");
    EXPECT_EQ(Page->Shown(), QStringList({moved + "/Sub/Deep/b.docx", moved + "/gone.pdf"}));
}

TEST_F(DocsCollShowTest, AWorkbookAtASheetCarriesItsSheetAndCell)
{
    TDocRef at = Doc(QStringLiteral("book.xlsx"));
    at.Sheet = QStringLiteral("Costs");
    TDocRef text = Doc(QStringLiteral("notes.txt"));
    text.Sheet = QStringLiteral("Ignored");  // no workbook: no sheet
    Page->Profile().Collections = {Coll("{A}", "A", {}, {at, text})};
    const QString label = SheetCellLabel(QStringLiteral("Costs"), {});
    Show("{A}");
    const TDocRow book = Page->ListModel().Row(0);
    EXPECT_EQ(book.Title, QStringLiteral("book.xlsx"));
    EXPECT_EQ(book.Detail, label + QStringLiteral("   ") + Page->Search().LocationText(Docs + "/book.xlsx"));
    QString cell = QStringLiteral("x");
    EXPECT_EQ(Page->Opening().RowSheetCell(0, cell), QStringLiteral("Costs"));
    EXPECT_EQ(cell, QString());
    EXPECT_EQ(Page->Opening().RowSheetCell(1, cell), QString());

    Page->SetView(false, dvTiles);
    Show("{A}");
    EXPECT_EQ(Page->ListModel().Row(0).Title, QStringLiteral("book.xlsx  (") + label + QLatin1Char(')'));
    EXPECT_EQ(Page->ListModel().Row(1).Title, QStringLiteral("notes.txt"));
}

TEST_F(DocsCollShowTest, ItemsNotHereStayAsMutedRowsThatOnlyOwnCollectionsCanHandle)
{
    TDocProfile& p = Page->Profile();
    TDocRoot stick;
    stick.Id = QStringLiteral("{S}");
    stick.Name = QStringLiteral("Stick");
    stick.Kind = rkRemovable;
    stick.VolumeLabel = QStringLiteral("BLUE");
    TDocRoot cloud;
    cloud.Id = QStringLiteral("{O}");
    cloud.Kind = rkOneDrive;
    TDocRoot far;
    far.Id = QStringLiteral("{F}");
    far.FullPath = QStringLiteral("/srv/far");
    p.Roots << stick << cloud << far;
    TDocRef gone;
    gone.ChecklistId = QStringLiteral("{GONE}");
    const QList<TDocRef> items{Doc(QStringLiteral("Plans/map.pdf"), QStringLiteral("{S}")),
                               FolderRef(QStringLiteral("Team"), QStringLiteral("{O}")),
                               FolderRef(QStringLiteral("old/x"), QStringLiteral("{F}")),
                               FolderRef({}, QStringLiteral("{S}")),
                               FolderRef(QStringLiteral("lost"), QStringLiteral("{NOWHERE}")), gone,
                               Doc(QStringLiteral("here.pdf"))};
    TDocCollection theirs = Coll("{T}", "Theirs", {}, items);
    theirs.Owner = QStringLiteral("Robin");
    p.Collections = {Coll("{M}", "Mine", {}, items), theirs};

    // The folders of a disk, the cloud and another computer are not here.
    Show("{M}");
    struct TCase {
        const char* Title;
        const char* Detail;
    };
    const TCase cases[] = {
        {"map.pdf", "Not found on this computer (was Plans/map.pdf)"},
        {"Team", "Folder not found on this computer (in OneDrive, Team)"},
        {"x", "Folder not found on this computer (was /srv/far, old/x)"},
        {"Stick", "Folder not found on this computer (on the disk \"BLUE\")"},
        {"lost", "Folder not found on this computer (was lost)"},
        {"Checklist not found", "It may be in a shared collection that is not shared any more."},
    };
    const QList<TDocRow> rows = Page->ListModel().Rows();
    ASSERT_EQ(rows.size(), 7);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i].Title, QString::fromUtf8(cases[i].Title));
        EXPECT_EQ(rows[i].Detail, QString::fromUtf8(cases[i].Detail)) << cases[i].Title;
        EXPECT_TRUE(rows[i].Dimmed) << cases[i].Title;
        EXPECT_EQ(rows[i].Tag, -1000 - i) << cases[i].Title;
    }
    EXPECT_EQ(Page->CollShow().CollTables().MissItem, QList<qint32>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Page->CollShow().CollTables().MissColl, QList<qint32>(6, 0));
    EXPECT_EQ(rows[6].Tag, 0);
    EXPECT_EQ(Page->SelectedRow(), 6);

    // Somebody else's read-only collection: the same rows, none of them handled here.
    Show("{T}");
    const QList<TDocRow> locked = Page->ListModel().Rows();
    ASSERT_EQ(locked.size(), 7);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(locked[i].Tag, -1) << locked[i].Title.toStdString();
    EXPECT_EQ(locked[5].Detail, QString());  // a colleague's missing checklist says nothing
    EXPECT_TRUE(Page->CollShow().CollTables().MissColl.isEmpty());
    EXPECT_EQ(Page->CollShow().CollTables().CollItem, QList<qint32>({-1}));
    EXPECT_EQ(Page->CollShow().CollTables().CollOf, QList<qint32>({1}));
}

TEST_F(DocsCollShowTest, ChecklistsShortcutsAndWebLinksGetTheirRows)
{
    TDocProfile& p = Page->Profile();
    TChecklist checklist;
    checklist.Id = QStringLiteral("{K}");
    checklist.Title = QStringLiteral("New laptop");
    p.Checklists = {checklist};
    TDocRef check;
    check.ChecklistId = QStringLiteral("{k}");
    TDocRef all;
    all.FilterId = QStringLiteral("{V}");
    all.FilterName = QStringLiteral("  ");
    TDocRef web;
    web.WebId = QStringLiteral("{W}");
    web.WebUrl = QStringLiteral("https://user@example.org/path?q");
    p.Collections = {Coll("{A}", "A", {}, {check, all, web, FolderRef(QStringLiteral("Shared/"))})};
    Show("{A}");
    const QList<TDocRow> rows = Page->ListModel().Rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].Title, QStringLiteral("New laptop"));
    EXPECT_EQ(rows[0].Ext, QStringLiteral("<checklist>"));
    EXPECT_EQ(rows[1].Title, QStringLiteral("Computers"));
    EXPECT_EQ(rows[1].Detail, QStringLiteral("Computers \u00BB All computers"));
    EXPECT_EQ(rows[1].Hint, QStringLiteral("Computers\nOpens a Computers window that shows: All computers"));
    EXPECT_EQ(rows[2].Title, QStringLiteral("example.org"));
    EXPECT_EQ(rows[2].Hint, QStringLiteral("example.org\nhttps://user@example.org/path?q\nOpens in your web browser."));
    EXPECT_EQ(rows[3].Title, QStringLiteral("Shared"));
    EXPECT_TRUE(rows[3].Detail.startsWith(QStringLiteral("Folder \u00BB ")));
    for (const TDocRow& row : rows) {
        EXPECT_TRUE(row.More) << row.Title.toStdString();
        EXPECT_FALSE(row.Star) << row.Title.toStdString();  // only documents can be favourites
    }
    EXPECT_EQ(Page->Shown(),
              QStringList({"checklist:{k}", ComputersRef("{V}"), WebLinkRef("{W}"), Docs + "/Shared/"}));
}

TEST_F(DocsCollShowTest, FolderItemsAreKnownInAnyCaseWhileTheCollectionIsShown)
{
    Page->Profile().Collections = {Coll("{A}", "A", {}, {FolderRef(QStringLiteral("Team")), Doc("a.pdf")})};
    Show("{A}");
    const QString team = Docs + QStringLiteral("/Team");
    EXPECT_TRUE(Page->CollShow().CollectionShown());
    EXPECT_TRUE(Page->CollShow().IsFolderItem(team.toUpper()));
    EXPECT_FALSE(Page->CollShow().IsFolderItem(Docs + QStringLiteral("/a.pdf")));
    EXPECT_FALSE(Page->CollShow().IsFolderItem(QString()));
    EXPECT_TRUE(Page->CollShow().IsFolderItem(qint32(0)));
    EXPECT_FALSE(Page->CollShow().IsFolderItem(qint32(1)));
    // Opening the row opens the folder in the file manager.
    QDir().mkpath(team);
    Page->Opening().OpenPath(team);
    EXPECT_TRUE(WaitFor([&] { return !Statuses.isEmpty(); }));
    EXPECT_EQ(Statuses, QStringList({"Opened the folder Team in the file manager."}));
    // Text in the search box: the list shows results, not the collection.
    Page->Ui().SearchBox->setText(QStringLiteral("plan"));
    EXPECT_FALSE(Page->CollShow().CollectionShown());
    EXPECT_FALSE(Page->CollShow().IsFolderItem(team));
    Page->Ui().SearchBox->setText(QStringLiteral("  "));
    EXPECT_TRUE(Page->CollShow().CollectionShown());
    Page->SetShownCollIndex(5);
    EXPECT_FALSE(Page->CollShow().CollectionShown());
}

TEST_F(DocsCollShowTest, OpeningAFolderNamesItByItsLastPart)
{
    const QString team = Docs + QStringLiteral("/Team/");
    QDir().mkpath(team);
    Page->CollShow().OpenFolder(team);
    EXPECT_TRUE(WaitFor([&] { return !Statuses.isEmpty(); }));
    EXPECT_EQ(Statuses, QStringList({"Opened the folder Team in the file manager."}));
    EXPECT_EQ(Shell->OpenedCopy(), QStringList({team}));

    Statuses.clear();
    Shell->RunAnswer = QStringLiteral("no program for folders");
    Page->CollShow().OpenFolder(team);
    EXPECT_TRUE(WaitFor([&] { return !Statuses.isEmpty(); }));
    EXPECT_EQ(Statuses, QStringList({"!Could not open the folder Team: no program for folders"}));

    // Nothing for an empty path.
    Statuses.clear();
    Page->CollShow().OpenFolder(QString());
    Settle();
    EXPECT_TRUE(Statuses.isEmpty());
    EXPECT_EQ(Shell->OpenedCopy().size(), 2);
}

// ---- a collection of many items, built on a worker -----------------------------------------------

// A collection A of more items than are built on the UI thread (documents here and not here, a
// workbook at a sheet, a favourite, one with a description, a folder, a checklist, a shortcut
// and a web link) with a sub-collection B; a collection C of a few documents.
class DocsBigCollTest : public DocsCollFixture {
protected:
    void SetUp() override
    {
        DocsCollFixture::SetUp();
        TDocProfile& p = Page->Profile();
        TChecklist checklist;
        checklist.Id = QStringLiteral("{K}");
        checklist.Title = QStringLiteral("New laptop");
        p.Checklists = {checklist};
        TDocRef check;
        check.ChecklistId = QStringLiteral("{K}");
        TDocRef filter;
        filter.FilterId = QStringLiteral("{V}");
        TDocRef web;
        web.WebId = QStringLiteral("{W}");
        web.WebUrl = QStringLiteral("https://example.org/path");
        TDocRef atSheet = Doc(QStringLiteral("book.xlsx"));
        atSheet.Sheet = QStringLiteral("Costs");
        QList<TDocRef> items = {check, filter, web, FolderRef(QStringLiteral("Sub/")), atSheet,
                                Doc(QStringLiteral("far.pdf"), QStringLiteral("{R9}"))};
        for (qint32 i = 0; i < kCollRowsOnWorker; ++i)
            items << Doc(QStringLiteral("d%1.pdf").arg(i));
        p.Collections = {Coll("{A}", "A", {}, items), Coll("{B}", "B", "{A}", {Doc(QStringLiteral("b.pdf"))}),
                         Coll("{C}", "C", {}, {Doc(QStringLiteral("c1.pdf")), Doc(QStringLiteral("c2.pdf"))})};
        p.Favorites = {Doc(QStringLiteral("d7.pdf"))};
        TDocNote note;
        note.Ref = Doc(QStringLiteral("d5.pdf"));
        note.Text = QStringLiteral("the signed one");
        p.Notes = {note};
        File(QStringLiteral("d1.pdf"));
        File(QStringLiteral("book.xlsx"));
    }

    // Every text the list draws of its rows and what the page keeps of them.
    QStringList ListState() const
    {
        QStringList state;
        for (const TDocRow& row : Page->ListModel().Rows())
            state << QStringList{row.Title, RowDetail(row), RowRight(row), row.Ext, row.Path, row.Note, row.Hint,
                                 QString::number(row.Tag), QString::number(int(row.Style)),
                                 QString::number(row.Dimmed), QString::number(row.StarOn)}
                         .join(QLatin1Char('|'));
        const TCollRowTables& tables = Page->CollShow().CollTables();
        state << Page->Shown().join(QLatin1Char('|'));
        for (const QList<qint32>& table : {tables.CollItem, tables.CollOf, tables.MissColl, tables.MissItem})
            state << QString::number(table.size()) + QLatin1Char(':') + QString::number(table.value(5));
        state << QString::number(tables.FolderRows.size()) << QString::number(Page->SelectedRow());
        return state;
    }

    // Waits for the rows on their way and for their dates and sizes.
    void Built()
    {
        EXPECT_TRUE(WaitFor([this] { return !Page->CollShow().Building(); }));
        EXPECT_TRUE(WaitForBackgroundQuiet());
        Settle();
    }
};

TEST_F(DocsBigCollTest, RowsBuiltOnAWorkerAreThoseOfThePlainBuildInEveryView)
{
    for (const TDocView view : {dvDetails, dvTiles, dvPictures, dvNames}) {
        SCOPED_TRACE(int(view));
        Page->CollShow().SetWorkerFrom(std::numeric_limits<qint32>::max());
        Page->SetView(false, view);
        Show("{A}");
        EXPECT_FALSE(Page->CollShow().Building());
        Built();
        const QStringList plain = ListState();
        ASSERT_GT(plain.size(), kCollRowsOnWorker);

        Page->CollShow().SetWorkerFrom(kCollRowsOnWorker);
        Show("{A}");
        // Meanwhile the list is empty under the collection's title.
        EXPECT_TRUE(Page->CollShow().Building());
        EXPECT_EQ(Page->ListModel().Count(), 0);
        EXPECT_EQ(Page->ListTitle(), QStringLiteral("A"));
        Built();
        EXPECT_EQ(ListState(), plain);
    }
}

TEST_F(DocsBigCollTest, OnlyTheListShownLastIsFilled)
{
    const QStringList c = {"c1.pdf", "c2.pdf"};
    // A small collection shown while the big one is being built.
    Show("{A}");
    ASSERT_TRUE(Page->CollShow().Building());
    Show("{C}");
    EXPECT_EQ(Titles(), c);
    Built();
    EXPECT_EQ(Titles(), c);
    EXPECT_EQ(Page->Shown(), QStringList({Docs + "/c1.pdf", Docs + "/c2.pdf"}));
    EXPECT_EQ(Page->ListTitle(), QStringLiteral("C"));

    // A big one shown while another big one is being built: only the second's rows come.
    Page->Profile().Collections[2].Items = Page->Profile().Collections[0].Items;
    Page->Profile().Collections[2].Items.removeAt(0);  // the checklist
    Show("{A}");
    Show("{C}");
    Built();
    EXPECT_EQ(Titles().value(0), QStringLiteral("Computers"));
    EXPECT_EQ(Page->ListModel().Count(), kCollRowsOnWorker + 5);
    EXPECT_EQ(Page->ListTitle(), QStringLiteral("C"));

    // The search box filled the list meanwhile: the rows are dropped.
    Show("{A}");
    const_cast<QLineEdit*>(Page->Ui().SearchBox)->setText(QStringLiteral("zz"));
    Page->Search().ShowCurrent();
    Built();
    EXPECT_NE(Page->ListKind(), QStringLiteral("Collection"));
    EXPECT_FALSE(Titles().contains(QStringLiteral("d0.pdf")));
}

TEST_F(DocsBigCollTest, ThePickAndItsPreviewSurviveTheBuild)
{
    Show("{A}");
    Built();
    const QString picked = Docs + QStringLiteral("/d1.pdf");
    Page->MoveSelectionTo(Page->ListModel().RowOfTag(qint32(Page->Shown().indexOf(picked))));
    ASSERT_GT(Page->SelectedRow(), 0);
    ASSERT_EQ(Page->PreviewPane().PickPath(), picked);

    // Shown again in another view, and again before its rows came.
    Page->SetView(false, dvTiles);
    Show("{A}");
    EXPECT_EQ(Page->PreviewPane().PickPath(), picked);  // the preview stays while the rows are on their way
    Built();
    EXPECT_EQ(Page->Shown().value(Page->ListModel().TagAt(Page->SelectedRow())), picked);
    EXPECT_EQ(Page->PreviewPane().PickPath(), picked);

    // An item moved to the top is the pick once the rows come.
    Page->Moving().MoveInOrder(olCollection, 8, 0, 0);  // d2.pdf
    Built();
    EXPECT_EQ(Page->SelectedRow(), 0);
    EXPECT_EQ(Page->Shown().value(Page->ListModel().TagAt(0)), Docs + QStringLiteral("/d2.pdf"));
    EXPECT_EQ(Page->PreviewPane().PickPath(), Docs + QStringLiteral("/d2.pdf"));
}

}  // namespace
