/*
 * Drives the Computers page inside a real main window and checks what a user would see: rows,
 * count line, selection, scroll place, detail panel and saved settings. The first tests use 11
 * sample computers and reach the page by key events, clicks and direct calls. The later ones use a
 * synthetic list of 400 saved to the cache, which the window reads in the background, and compare
 * the page with rows worked out afresh in the test. That comparison shows whether orders, filters
 * and rows reused by the page still match a full rebuild. The window, the computer store and the
 * branch database are shared state, so the fixture resets them around each test and waits for
 * background work before it does.
 */
#include "workbench/computers/ComputersPage.h"

#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "app/settings/SettingsPage.h"
#include "computers/AssetKey.h"
#include "computers/BranchDb.h"
#include "computers/ComputerStore.h"
#include "computers/SortKeys.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "core/ServerState.h"
#include "look/SearchHelp.h"
#include "platform/Clock.h"
#include "platform/Env.h"
#include "sources/LocalBackend.h"
#include "sources/ComputerRecord.h"
#include "sources/MainHooks.h"
#include "sources/SyncroCache.h"
#include "fixtures/SyntheticComputers.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/SampleWindow.h"
#include "workbench/computers/ComputersTable.h"
#include "workbench/computers/ComputersTableView.h"
#include "workbench/computers/TreeListPart.h"
#include "workbench/computers/TreeModel.h"
#include "workbench/Workbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <utility>

// GoogleTest finds this overload through the namespace of QString, which is the global one, so it
// has to stay outside the anonymous namespace below. With it a failed comparison shows the two
// texts in quotes.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::WaitUntil;

namespace {

// Holds the window for one test and the small helpers that play the user. The window lives in the
// fixture rather than in the test body, so that TearDown decides when it goes, also after a failed
// ASSERT has left the test early.
class ComputersPageTest : public EnvTest {
protected:
    // Resets before installing, so that the backend and the workbench start from clean state
    // whatever ran earlier in the process. The hook that does nothing takes the place of the error
    // box, so an error report does not stop the run waiting for a click.
    void SetUp() override
    {
        Reset();
        InstallLocalBackend();
        InstallWorkbench();
        pelidor::testing::SetErrorBoxHook([](const QString&) {});
    }
    // The order matters. The window goes first so that it starts no more work, then running work
    // gets up to five seconds to end, and then the shared state is reset. Resetting earlier would
    // let a late worker write into the state the next test starts from.
    void TearDown() override
    {
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        Reset();
        pelidor::testing::SetErrorBoxHook({});
    }
    // Called from both SetUp and TearDown, so a test neither inherits state nor leaves some
    // behind.
    static void Reset() { pelidor::test::ResetWindowState(); }
    // A main window on the sample data, its list loaded, the Computers page in front.
    TComputersPage& Open(const std::function<void(TAppSettings&)>& change = {})
    {
        // The change callback edits the settings the window is opened with. Form owns the window
        // and with it the page, so the reference returned here is good until TearDown resets Form.
        TComputersPage* page = pelidor::test::OpenSampleWindow(Form, change);
        EXPECT_NE(page, nullptr);
        Form->ShowPage(piComputers);
        return *page;
    }
    // Sends one key press for each character, with key code 0, so that the receiver has to go by
    // the event's text. sendEvent delivers at once and ignores the focus: when this returns, the
    // target has handled the keys and no timer has had a chance to fire.
    static void Type(QWidget* target, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
    }
    // The counterpart of Type for keys that carry no text, such as Return, Esc and Down; the
    // receiver sees the key code and an empty string.
    static void Press(QWidget* target, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    // Looks the name up in the store's current list, matching case and blanks exactly, and takes
    // the first hit. It gives 0 when there is no list or no such name; 0 is also what RowIds holds
    // for a group row, so it never stands for a real computer in these tests.
    static int IdNamed(const QString& name)
    {
        const JsonValue* list = ComputerStore().Computers();
        for (int i = 0; list && i < list->Count(); ++i)
            if (JStr(list->At(i), u"name") == name)
                return JInt(list->At(i), u"id");
        return 0;
    }
    // Empty until Open or OpenThroughTheWindowsRoad fills it.
    std::unique_ptr<TMainForm> Form;
};

// The 14 rows are 3 group rows plus 4 + 4 + 3 computers. The groups therefore stand at 0, at 0 + 1
// + 4 = 5 and at 5 + 1 + 4 = 10. A group row has id 0 and a key made of "c:" and the customer's
// name in capitals.
TEST_F(ComputersPageTest, SampleDataShowsThreeOpenCustomerGroups)
{
    TComputersPage& page = Open();
    const QStringList& rows = page.Model()->Texts();
    ASSERT_EQ(rows.size(), 14);
    EXPECT_EQ(rows[0], QStringLiteral("\u25BE Berg Bygg AS  (4)"));
    EXPECT_EQ(rows[5], QStringLiteral("\u25BE Fjord Dental AS  (4)"));
    EXPECT_EQ(rows[10], QStringLiteral("\u25BE Nordlys Regnskap  (3)"));
    // Computer rows are indented by eight blanks; the expected texts in later tests count on the
    // same indent.
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("        BB-")));
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("All 11 computers"));
    EXPECT_EQ(page.RowIds().size(), 14);
    EXPECT_EQ(page.RowIds()[0], 0);
    EXPECT_EQ(page.RowKeys()[0], QStringLiteral("c:BERG BYGG AS"));
}

// At start the list is asked for while the Computers page may still wait to be built: the
// table's columns are keyed on the worker all the same, not by the UI thread when the page
// first sorts.
TEST_F(ComputersPageTest, AListPreparedBeforeAnyTableIsMadeIsKeyedForEveryTableColumn)
{
    // SetUp has already run InstallWorkbench, so its columns are wiped here and installed a second
    // time. No window is opened in this test, which leaves InstallWorkbench as the step that must
    // supply the columns before PrepareList runs.
    SetListSortColumns({});  // as in a program that has made no table yet
    InstallWorkbench();
    TPreparedList prepared = TComputerStore::PrepareList(DemoComputerData(), ComputerStore().TakeSnapshot());
    ASSERT_TRUE(prepared.SortKeys);
    // Must not be empty, or the loop below would pass without checking a column.
    const TSortColumns columns = TableSortColumns();
    ASSERT_FALSE(columns.empty());
    // A column sorts either by text keys or by numbers, so one of the two has to be there for its
    // tag.
    for (const TSortColumn& column : columns)
        EXPECT_TRUE(prepared.SortKeys->TextKeys(column.Tag) || prepared.SortKeys->Numbers(column.Tag)) << column.Tag;
}

// Each case gives the rows of the tree, groups included, and the count line, which counts
// computers alone. A customer with no match loses its group row: "fd-" gives 4 computers + 1 group
// = 5 rows, "bb-srv01 | nr-pc01" gives 2 + 2 = 4, and "!bb-" gives 7 + 2 = 9.
TEST_F(ComputersPageTest, SearchesAndFavouritesPickTheShownComputers)
{
    TComputersPage& page = Open();
    // The one favourite among the 11, which the cases with the box ticked rely on: ticked without
    // a search gives its row and its group's, so 2 rows.
    ComputerStore().SetFavorite(IdNamed(QStringLiteral("FD-XRAY")), true);
    const struct {
        const char* Search;
        bool OnlyFav;
        int Rows;
        const char* Count;
    } cases[] = {
        {"", false, 14, "All 11 computers"},
        {"fd-", false, 5, "4 of 11 computers"},
        {"bb-srv01 | nr-pc01", false, 4, "2 of 11 computers"},
        {"!bb-", false, 9, "7 of 11 computers"},
        {"nothing-like-this", false, 0, "0 of 11 computers"},
        {"", true, 2, "1 of 11 computers (only favorites)"},
        {"bb-", true, 0, "0 of 11 computers (only favorites)"},
    };
    for (const auto& c : cases) {
        page.Search()->setText(QLatin1String(c.Search));
        page.OnlyFav()->setChecked(c.OnlyFav);
        // Called directly so that the checks see the new search and tick without waiting for the
        // typing pause.
        page.BuildTree();
        EXPECT_EQ(page.Model()->rowCount(), c.Rows) << c.Search;
        EXPECT_EQ(page.CountLabel()->text(), QLatin1String(c.Count)) << c.Search;
    }
    // The last case left the favourites box ticked, so with the search emptied the tree holds one
    // group and FD-XRAY under it. The star stands between the indent and the name.
    page.Search()->clear();
    page.BuildTree();
    ASSERT_EQ(page.Model()->rowCount(), 2);
    EXPECT_EQ(page.Model()->Texts()[1], QStringLiteral("        \u2605 FD-XRAY   [offline]"));
}

// Stars set through the store reach the page within the SetFavorite call: the count line is read
// on the next line with no wait and no BuildTree.
TEST_F(ComputersPageTest, OnlyFavoritesFollowsAStarSetOrTakenWhileTicked)
{
    TComputersPage& page = Open();
    ComputerStore().SetFavorite(IdNamed(QStringLiteral("FD-XRAY")), true);
    page.OnlyFav()->setChecked(true);
    page.BuildTree();
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("1 of 11 computers (only favorites)"));
    const int id = IdNamed(QStringLiteral("BB-SRV01"));
    ComputerStore().SetFavorite(id, true);
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("2 of 11 computers (only favorites)"));
    EXPECT_GE(page.RowIndexOfId(id), 0);
    // Two favourites were shown; taking this star leaves BB-SRV01 alone, and the row has to leave
    // the list although nothing was clicked on the page.
    ComputerStore().SetFavorite(IdNamed(QStringLiteral("FD-XRAY")), false);
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("1 of 11 computers (only favorites)"));
    // A whole new list takes its favourites afresh.
    Form->RefreshComputers();
    // The id is looked up again on each poll, because the refresh may put a new list in the store
    // while this waits.
    EXPECT_TRUE(WaitUntil([&] { return page.CountLabel()->text() == QStringLiteral("1 of 11 computers (only favorites)") &&
                                       page.RowIndexOfId(IdNamed(QStringLiteral("BB-SRV01"))) >= 0; }));
}

// BuildCount is what tells one rebuild from several: three keys add 1 after the pause, Return adds
// 1 at once and Esc adds 1 at once, so the count ends at before + 3.
TEST_F(ComputersPageTest, TypingRebuildsOnceAfterAPauseAndEnterRebuildsAtOnce)
{
    TComputersPage& page = Open();
    const int before = page.BuildCount();
    Type(page.Search(), QStringLiteral("fd-"));
    EXPECT_EQ(page.Search()->text(), QStringLiteral("fd-"));
    EXPECT_TRUE(page.SearchTimer()->isActive());
    // The keys were delivered without running the event loop, so the timer is armed but cannot
    // have fired yet.
    EXPECT_EQ(page.BuildCount(), before);
    EXPECT_TRUE(WaitUntil([&] { return page.BuildCount() == before + 1; }, 2000));
    EXPECT_FALSE(page.SearchTimer()->isActive());
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("4 of 11 computers"));

    Type(page.Search(), QStringLiteral("x"));
    Press(page.Search(), Qt::Key_Return);
    // The search is now "fd-x", which leaves FD-XRAY. Return has to stop the timer as well as
    // rebuild; a timer left running would build the same rows a second time after the pause.
    EXPECT_EQ(page.BuildCount(), before + 2);
    EXPECT_FALSE(page.SearchTimer()->isActive());
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("1 of 11 computers"));

    // Esc empties the search and shows the whole list at once.
    Press(page.Search(), Qt::Key_Escape);
    EXPECT_TRUE(page.Search()->text().isEmpty());
    EXPECT_EQ(page.BuildCount(), before + 3);
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("All 11 computers"));
}

// The keys go to the window itself and not to the search box, so this covers the forwarding. The
// "nr" set beforehand shows that a forwarded key is added to the text rather than replacing it.
TEST_F(ComputersPageTest, AKeyTypedIntoTheWindowGoesToTheSearch)
{
    TComputersPage& page = Open();
    Form->ShowPage(piComputers);
    page.Search()->setText(QStringLiteral("nr"));
    Type(Form.get(), QStringLiteral("-"));
    EXPECT_EQ(page.Search()->text(), QStringLiteral("nr-"));
    EXPECT_TRUE(page.SearchTimer()->isActive());
    // Alt alone or Ctrl alone does not type.
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    QApplication::sendEvent(Form.get(), &ctrl);
    EXPECT_EQ(page.Search()->text(), QStringLiteral("nr-"));
}

// Search text is not part of the saved filters, while chips are. The first half compares the raw
// bytes of the settings file, which would also show a save that wrote other values; the second
// half clears a chip and expects the file to follow.
TEST_F(ComputersPageTest, ClearSavesTheFiltersOnlyWhenThereWereChips)
{
    TComputersPage& page = Open();
    const QString file = Env.ConfigFolder() + QStringLiteral("/settings.ini");
    // Read after the window has opened, so that whatever opening writes is already in the bytes
    // compared.
    const QByteArray before = pelidor::test::ReadFileBytes(file);
    page.Search()->setText(QStringLiteral("fd-"));
    page.ClearSearchClick();
    EXPECT_TRUE(page.Search()->text().isEmpty());
    EXPECT_EQ(pelidor::test::ReadFileBytes(file), before);

    // The 0 names no computer to select. The chip is kept in the settings as one string: "on" for
    // an active chip, then its field and its value, split by bars.
    page.ShowComputersFor(TTodayGo::tgOffline, 0);
    EXPECT_EQ(Form->Settings().Filters, QStringList{QStringLiteral("on|Status|offline")});
    EXPECT_EQ(Form->Tabs()->currentIndex(), int(piComputers));
    // The first 12 characters are "Computers" and the separator; what follows describes the filter
    // and is left unchecked.
    EXPECT_EQ(Form->PageHeaders()[piComputers]->text().left(12), QStringLiteral("Computers - "));
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("3 of 11 computers"));
    page.ClearSearchClick();
    EXPECT_TRUE(page.Chips().isEmpty());
    // A second settings object loaded from disk shows that the change was saved, which the
    // window's own copy in memory could not prove.
    TAppSettings stored;
    stored.Load();
    EXPECT_TRUE(stored.Filters.isEmpty());
    EXPECT_EQ(Form->PageHeaders()[piComputers]->text(), QStringLiteral("Computers"));
}

TEST_F(ComputersPageTest, OneChangedComputerRewritesItsRowInPlaceUnlessFiltered)
{
    TComputersPage& page = Open();
    const int id = IdNamed(QStringLiteral("NR-PC02"));
    page.Search()->setText(QStringLiteral("   "));  // blanks only: not filtered
    page.BuildTree();
    // Taken after the explicit build, so that the counts below cover what the star and the new
    // list cause and nothing else.
    const int builds = page.BuildCount();
    const int row = page.RowIndexOfId(id);
    ASSERT_GT(row, 0);
    ComputerStore().SetFavorite(id, true);
    // Unfiltered, a star cannot add or remove a row, so the page rewrites the text of one row and
    // the build count stays as it was.
    EXPECT_EQ(page.BuildCount(), builds);
    EXPECT_EQ(page.Model()->Texts()[row], QStringLiteral("        \u2605 NR-PC02   [offline]"));

    // Filtered, the same change rebuilds the list; a whole new list always does.
    page.Search()->setText(QStringLiteral("nr-"));
    ComputerStore().SetFavorite(id, false);
    EXPECT_EQ(page.BuildCount(), builds + 1);
    Form->RefreshComputers();
    // The 2 is the rebuild for the star taken away under a filter plus the one for the new list.
    // The list comes from a background read, so this one has to be waited for.
    EXPECT_TRUE(WaitUntil([&] { return page.BuildCount() == builds + 2; }));
}

TEST_F(ComputersPageTest, ARenamedComputerKeepsItsRowUntilTheNextRebuildSortsIt)
{
    TComputersPage& page = Open();
    const int id = IdNamed(QStringLiteral("NR-PC02"));
    const int row = page.RowIndexOfId(id);
    const int builds = page.BuildCount();
    // The record is edited in place in the store's list; ComputerChanged then tells the page which
    // id to draw again. Until a rebuild, the row's place no longer follows the sort order, which
    // the page accepts so that rows do not jump under the user.
    ComputerStore().Find(id)->Set(QStringLiteral("name"), JsonValue::String(QStringLiteral("AA-NEW")));
    ComputerStore().ComputerChanged(id);
    EXPECT_EQ(page.BuildCount(), builds);
    EXPECT_EQ(page.RowIndexOfId(id), row);
    EXPECT_EQ(page.Model()->Texts()[row], QStringLiteral("        AA-NEW   [offline]"));
    page.BuildTree();
    // Rows 0 to 4 are the first customer and 5 to 9 the second, so the third group row is 10 and
    // its first computer 11. "AA-NEW" sorts before the other two names there.
    EXPECT_EQ(page.RowIndexOfId(id), 11);  // first under "Nordlys Regnskap"
    EXPECT_EQ(page.Model()->Texts()[11], QStringLiteral("        AA-NEW   [offline]"));
}

// A stored 3 opens as the customers view, whose own number is 0. The branches view is stored as 1,
// which the file read back below shows.
TEST_F(ComputersPageTest, TheViewIsReadFromTheSettingsAndSavedWhenSwitched)
{
    TComputersPage& page = Open([](TAppSettings& s) { s.ComputerView = 3; });
    EXPECT_EQ(page.ViewIndex(), int(cvCustomers));
    EXPECT_TRUE(page.ViewButtons()[0]->isChecked());
    page.ViewButtonClick(cvBranches);
    EXPECT_FALSE(page.ViewButtons()[0]->isChecked());
    EXPECT_TRUE(page.ViewButtons()[1]->isChecked());
    TAppSettings stored;
    // Switching the view saves at once; the window is still open when the file is read.
    stored.Load();
    EXPECT_EQ(stored.ComputerView, 1);
    // No branches yet: every computer is in the no-branch group.
    EXPECT_EQ(page.Model()->Texts().first(), QStringLiteral("\u25BE (Not in any branch)  (11)"));
}

// The selection follows the computer's id, not its row number. With "fd-" the groups above it are
// gone and the row moves up, so RowIndexOfId is asked again after the rebuild.
TEST_F(ComputersPageTest, TheDetailComputerStaysSelectedWhileShownAndGoesWhenHidden)
{
    TComputersPage& page = Open();
    const int id = IdNamed(QStringLiteral("FD-LAPTOP3"));
    const int row = page.RowIndexOfId(id);
    page.TreeItemClick(row);
    EXPECT_EQ(page.Detail()->ComputerId(), id);
    page.Search()->setText(QStringLiteral("fd-"));
    page.BuildTree();
    EXPECT_EQ(page.Detail()->ComputerId(), id);
    EXPECT_EQ(page.List()->currentIndex().row(), page.RowIndexOfId(id));
    page.Search()->setText(QStringLiteral("bb-"));
    page.BuildTree();
    // With "bb-" the computer has no row left; the panel is emptied, and 0 is the id it then
    // reports.
    EXPECT_EQ(page.Detail()->ComputerId(), 0);
}

// Closing the first group hides its 4 computers and keeps its own row, so 14 becomes 10, and the
// mark at the start of the text turns from open to closed.
TEST_F(ComputersPageTest, AGroupRowClickOpensAndClosesIt)
{
    TComputersPage& page = Open();
    page.TreeItemClick(0);
    EXPECT_EQ(page.Model()->Texts()[0], QStringLiteral("\u25B8 Berg Bygg AS  (4)"));
    EXPECT_EQ(page.Model()->rowCount(), 10);
    page.TreeItemClick(0);
    EXPECT_EQ(page.Model()->rowCount(), 14);
}

}  // namespace

namespace {

// Three outcomes are told apart: a name that is not in the list, a name that is, and no list at
// all. The name is trimmed before it is quoted in the message, and its case does not matter when
// it is looked up.
TEST_F(ComputersPageTest, ShowSyncroFieldsNamesWhatItCannotFind)
{
    TComputersPage& page = Open();
    page.ShowSyncroFieldsFor(QStringLiteral("  NOBODY-PC "));
    EXPECT_EQ(Form->StatusText(), QStringLiteral("No computer called \"NOBODY-PC\" in the list."));
    page.ShowSyncroFieldsFor(QStringLiteral("nr-sbc"));
    EXPECT_EQ(page.Detail()->ComputerId(), IdNamed(QStringLiteral("NR-SBC")));
    // Empties the store behind the open page. The name found a moment ago must now give the
    // message about the missing list, and not the one about an unknown computer.
    pelidor::testing::ResetComputerStore();
    page.ShowSyncroFieldsFor(QStringLiteral("nr-sbc"));
    EXPECT_EQ(Form->StatusText(), QStringLiteral("The computer list is not loaded yet. Press Sync now first."));
}

// The Settings page's button reaches the Computers page with the text of its computer box.
TEST_F(ComputersPageTest, TheSettingsButtonShowsTheFieldsOfTheComputerItsBoxNames)
{
    // Has to come before Open, so that the Settings page is among those the window is made with.
    InstallSettingsPage();
    TComputersPage& page = Open();
    Form->ShowPage(piSettings);
    TSettingsPage* settings = SettingsPageOf(*Form);
    ASSERT_NE(settings, nullptr);
    QPushButton* fields = nullptr;
    // The button is found by its caption, so a changed caption shows up as the failed ASSERT below
    // and not as a crash on the click.
    for (QPushButton* button : Form->findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Show Syncro fields"))
            fields = button;
    ASSERT_NE(fields, nullptr);
    settings->FFieldsComputerEdit->setText(QStringLiteral(" nr-sbc "));
    fields->click();
    EXPECT_EQ(page.Detail()->ComputerId(), IdNamed(QStringLiteral("NR-SBC")));
    settings->FFieldsComputerEdit->setText(QStringLiteral("NOBODY-PC"));
    fields->click();
    EXPECT_EQ(Form->StatusText(), QStringLiteral("No computer called \"NOBODY-PC\" in the list."));
    // A name that is not found leaves the computer shown before in the panel.
    EXPECT_EQ(page.Detail()->ComputerId(), IdNamed(QStringLiteral("NR-SBC")));
}

// Keys with text pass from the list to the search box, while keys without text stay with the list
// for moving about.
TEST_F(ComputersPageTest, LettersTypedInTheListGoToTheSearch)
{
    TComputersPage& page = Open();
    Form->ShowPage(piComputers);  // the list has the focus only on its page
    Type(page.List(), QStringLiteral("bb"));
    EXPECT_EQ(page.Search()->text(), QStringLiteral("bb"));
    Press(page.List(), Qt::Key_Down);  // no text: the list moves as usual
    EXPECT_EQ(page.Search()->text(), QStringLiteral("bb"));
}

TEST_F(ComputersPageTest, ClosingTheWindowKeepsTheDetailWidth)
{
    TComputersPage& page = Open([](TAppSettings& s) { s.DetailWidth = 420; });
    Form->show();
    // The panel has no width worth comparing until the window is shown and laid out.
    EXPECT_TRUE(WaitUntil([&] { return page.Detail()->width() > 0; }));
    // The test compares with the width the panel really got, not with the 420 asked for, since the
    // layout may give another. It has to be read before the window closes, because closing is the
    // step under test that saves it.
    const int width = page.Detail()->width();
    EXPECT_GE(width, 260);
    Form->close();
    TAppSettings stored;
    stored.Load();
    EXPECT_EQ(stored.DetailWidth, width);
}

}  // namespace

namespace {

// The page is first put in a state that would hide the computer or show it elsewhere: another
// view, a search and the favourites tick. Going to a computer has to clear all of these, or its
// row might not exist to be selected.
TEST_F(ComputersPageTest, ATodayCardOpensThePageWithItsChipViewAndComputer)
{
    TComputersPage& page = Open([](TAppSettings& s) { s.ComputerView = 1; });
    page.Search()->setText(QStringLiteral("bb-"));
    page.OnlyFav()->setChecked(true);
    const int id = IdNamed(QStringLiteral("NR-SBC"));
    page.ShowComputersFor(TTodayGo::tgCustomers, id);
    EXPECT_EQ(page.ViewIndex(), int(cvCustomers));
    // The new view also reaches the settings, so it is the one the page opens with next time.
    EXPECT_EQ(Form->Settings().ComputerView, 0);
    EXPECT_TRUE(page.Search()->text().isEmpty());
    EXPECT_FALSE(page.OnlyFav()->isChecked());
    EXPECT_TRUE(page.Chips().isEmpty());
    EXPECT_EQ(page.Detail()->ComputerId(), id);
    EXPECT_EQ(page.List()->currentIndex().row(), page.RowIndexOfId(id));
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("All 11 computers"));

    // Without an id the card selects no computer and leaves one chip that narrows the list.
    page.ShowComputersFor(TTodayGo::tgNotInScreenConnect, 0);
    ASSERT_EQ(page.Chips().size(), 1);
    EXPECT_EQ(FilterChipText(page.Chips().first()), QStringLiteral("on|In ScreenConnect|No"));
}

}  // namespace

namespace {

TEST_F(ComputersPageTest, ARebuildKeepsTheScrollPlace)
{
    TComputersPage& page = Open();
    test::TSyntheticOptions few;
    few.CustomerCount = 5;
    // Put straight into the store, with no file and no background read; the page shows it on the
    // Replace call's own path.
    ComputerStore().Replace(test::SyntheticComputerList(300, few));  // five open groups, 305 rows
    Form->ShowPage(piComputers);
    Form->show();
    QScrollBar* bar = page.List()->verticalScrollBar();
    // The scroll range stays 0 until the view has laid out its rows, and setting a value before
    // that would be cut to 0.
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    const int place = bar->value();
    // A place of 0 would prove nothing, since a rebuild that jumps to the top would end there too.
    ASSERT_GT(place, 0);
    page.BuildTree();
    // The condition is never true, so this simply lets 50 ms pass.
    WaitUntil([] { return false; }, 50);  // the view lays its rows out again
    EXPECT_EQ(bar->value(), place);
}

}  // namespace

namespace {

TEST_F(ComputersPageTest, F1InTheSearchOpensItsHelpAndEscClosesItFirst)
{
    TComputersPage& page = Open();
    Form->ShowPage(piComputers);
    Form->show();
    // Focus works within the active window, so the window is made active before the search box is
    // given the focus.
    QApplication::setActiveWindow(Form.get());
    page.Search()->setFocus();
    // The text shows which Esc did what: the first closes the help and leaves "kept", the second
    // empties the box.
    page.Search()->setText(QStringLiteral("kept"));
    Press(page.Search(), Qt::Key_F1);
    ASSERT_TRUE(SearchHelpShown());
    Press(page.Search(), Qt::Key_Escape);
    EXPECT_FALSE(SearchHelpShown());
    EXPECT_EQ(page.Search()->text(), QStringLiteral("kept"));
    Press(page.Search(), Qt::Key_Escape);
    EXPECT_TRUE(page.Search()->text().isEmpty());
}

}  // namespace

namespace {

// A list of 400 computers read through the window's road, with the pages' parts.
TComputersPage& OpenThroughTheWindowsRoad(std::unique_ptr<TMainForm>& form)
{
    // The later tests make lists with these same options, 12 customers and 400 computers, to get
    // the same computers back and then change a few.
    test::TSyntheticOptions options;
    options.CustomerCount = 12;
    // Saved before the window opens, because the "syncro" setting makes the window read its list
    // from this cache. This is the way a list comes with its parts, such as the orders and rows
    // prepared along with it.
    SaveSyncroCache(test::SyntheticComputerList(400, options));
    TComputersPage* page = test::OpenSampleWindow(
        form, [](TAppSettings& s) { s.StandaloneData = QStringLiteral("syncro"); });
    // Waits for the first load to end, so that a list arriving late cannot disturb the build
    // counts and serials the tests take next.
    EXPECT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));
    form->ShowPage(piComputers);
    QApplication::processEvents();
    EXPECT_EQ(ComputerStore().Computers()->Count(), 400);
    return *page;
}

// The rows a whole rebuild gives for the page's state of now: a filter and an order made
// here, over the list as it is.
TTreeRows RowsMadeHere(TComputersPage& page, const TAppSettings& settings)
{
    // Takes the inputs from the page (search, chips, tick, view, open groups) but makes the filter
    // anew and hands over none of the page's kept orders. If the page reused something stale, the
    // two results differ.
    const JsonValue* computers = ComputerStore().Computers();
    TComputerFilter filter;
    filter.Build(computers, page.Areas());
    const TSearchQuery query = ParseSearchQuery(page.Search()->text(), true);
    const bool onlyFavorites = page.OnlyFav()->isChecked();
    const std::vector<char> favorites = FavoriteMask(filter);
    TTreeInput input;
    input.View = page.ViewIndex();
    input.Computers = computers;
    // A null mask means that favourites do not matter; the mask is passed on when the box is
    // ticked.
    input.Shown = ShownComputers(filter, query, page.Chips(), onlyFavorites ? &favorites : nullptr);
    // Has to follow the same three sources as the shown computers above: the tick, the search and
    // an active chip. It tells the tree builder that the list is narrowed.
    input.Filtered = onlyFavorites || !query.IsEmpty() || AnyChipActive(page.Chips());
    input.OnlyFavorites = onlyFavorites;
    input.HideEmptyBranches = settings.HideEmptyBranches;
    input.Branches = BranchDb().Tree();
    input.RowText = [](const JsonValue& record) { return ComputerRowText(record, ComputerStore().IsFavorite(&record)); };
    // A copy, so that building rows here does not touch the state of the page being checked.
    TTreeState state = page.TreeState();
    return BuildTreeRows(state, input);
}

// The rows a whole rebuild gives; for the table, the shown computers sorted here.
void ExpectRowsMadeHere(TComputersPage& page, const TAppSettings& settings)
{
    // In the tree views the rows, ids and count line can be compared as they are. For the table
    // the tree rows serve to tell which computers are shown, and the order is worked out
    // separately below.
    const TTreeRows here = RowsMadeHere(page, settings);
    if (page.ViewIndex() == cvTable) {
        const JsonValue* computers = ComputerStore().Computers();
        TTableOrder order;
        // Sorted by the table's present column and direction. The favourite test and the present
        // time are passed in as well, since they can bear on the order.
        order.Build(computers, page.Table()->SortCol(), page.Table()->SortDesc(),
                    [computers](int index) { return ComputerStore().IsFavorite(&computers->At(index)); },
                    CurrentClock()->Now());
        std::vector<int> shown;
        // Entries that are not objects are left out before their id is read. The vector holds
        // places in the list, not ids, because SortedRows works on places.
        for (int index = 0; index < computers->Count(); ++index)
            if (computers->At(index).IsObject() && here.ShownIds.contains(JInt(computers->At(index), u"id")))
                shown.push_back(index);
        QList<int> ids;
        // Turns the sorted places back into ids, the form in which the table reports its rows.
        for (const int index : SortedRows(order, shown, computers->Count()))
            ids << JInt(computers->At(index), u"id");
        EXPECT_EQ(page.Table()->RowIds(), ids);
        EXPECT_EQ(page.CountLabel()->text(), here.CountLine);
        return;
    }
    EXPECT_EQ(page.Model()->Texts(), here.Texts);
    EXPECT_EQ(page.RowIds(), here.Ids);
    EXPECT_EQ(page.CountLabel()->text(), here.CountLine);
}

// The tree's orders of a new list are sorted while the list is prepared: the page takes
// them and shows the rows a sort here gives, in both tree views; once a computer no longer
// sorts where it stood, the page sorts the list itself.
TEST_F(ComputersPageTest, ANewListBringsTheTreeOrdersThePageShows)
{
    TComputersPage& page = OpenThroughTheWindowsRoad(Form);
    const auto part = Form->ListPart<TTreeListPart>(kTreeListPart);
    ASSERT_TRUE(part);
    const JsonValue* computers = ComputerStore().Computers();
    // Orders[1] belongs to the branches view and Orders[0] to the customers view.
    for (const int view : {cvBranches, cvCustomers}) {
        SCOPED_TRACE(view);
        page.ViewButtonClick(view);
        ASSERT_NE(page.KeptOrder(view), nullptr);
        // Compares addresses: the page must hold the very order prepared with the list, not an
        // equal one it sorted itself.
        EXPECT_EQ(page.KeptOrder(view), part->Orders[view == cvBranches ? 1 : 0].get());
        // The contents are checked against a fresh sort too, since the right object could still
        // hold a wrong order.
        TTreeOrder here;
        here.Build(computers, view);
        EXPECT_EQ(page.KeptOrder(view)->Order, here.Order);
        EXPECT_EQ(page.KeptOrder(view)->Group, here.Group);
        EXPECT_EQ(page.KeptOrder(view)->GroupKeys, here.GroupKeys);
        ExpectRowsMadeHere(page, Form->Settings());
    }

    // The new customer name sorts before the others, so this computer's place in the customers
    // order is no longer right.
    JsonValue& moved = ComputerStore().Computers()->At(200);
    ReplaceMember(moved, QStringLiteral("customer"), JsonValue::String(QStringLiteral("AAA First customer")));
    ComputerStore().ComputerChanged(JInt(moved, u"id"));
    page.BuildTree();
    ASSERT_NE(page.KeptOrder(cvCustomers), nullptr);
    // A different address shows that the page dropped the prepared order and sorted the list
    // itself. The new customer's group then stands first, with its key in capitals.
    EXPECT_NE(page.KeptOrder(cvCustomers), part->Orders[0].get());
    EXPECT_EQ(page.RowKeys().value(0), QStringLiteral("c:AAA FIRST CUSTOMER"));
    ExpectRowsMadeHere(page, Form->Settings());
}

// Branch tags read again (a branch made or renamed) keep the orders the page holds and
// follow the computers whose tags changed in the search: the rows are those of a whole
// rebuild.
TEST_F(ComputersPageTest, BranchTagsReadAgainKeepTheOrdersAndShowWhatAWholeRebuildShows)
{
    TComputersPage& page = OpenThroughTheWindowsRoad(Form);
    page.ViewButtonClick(cvBranches);
    page.Search()->setText(QStringLiteral("lagerhall"));
    page.BuildTree();
    // Kept as an address to compare with later: new tags must not cost a new sort of the whole
    // list.
    const TTreeOrder* branches = page.KeptOrder(cvBranches);
    ASSERT_NE(branches, nullptr);
    const int builds = page.BuildCount();
    const JsonValue* computers = ComputerStore().Computers();
    // Parent 0 puts a branch at the top level; the id that comes back is the parent for the next
    // one.
    const qint32 top = BranchDb().AddBranch(0, QStringLiteral("Lagerhall"));
    BranchDb().AddBranch(top, QStringLiteral("Hylle"));
    BranchDb().SetTags(AssetKeyOf(computers->At(3)), QStringLiteral("Lagerhall > Hylle"));
    BranchDb().SetTags(AssetKeyOf(computers->At(250)), QStringLiteral("Lagerhall"));
    // Announces the tags set above in one go, so three changes to the branches and tags cost a
    // single rebuild, done within the call.
    ComputerStore().BranchesChanged();
    EXPECT_EQ(page.BuildCount(), builds + 1);
    EXPECT_EQ(page.KeptOrder(cvBranches), branches);
    const QList<int> ids = page.RowIds();
    // The search was "lagerhall" before any tag existed. Both computers turning up shows that the
    // filter took in the new tag texts.
    EXPECT_TRUE(ids.contains(JInt(computers->At(3), u"id")));
    EXPECT_TRUE(ids.contains(JInt(computers->At(250), u"id")));
    ExpectRowsMadeHere(page, Form->Settings());

    // A rename follows the tags everywhere; the rows follow it.
    BranchDb().RenameBranch(top, QStringLiteral("Lagerhallen"));
    BranchDb().RenameTagsEverywhere(QStringLiteral("Lagerhall"), QStringLiteral("Lagerhallen"));
    ComputerStore().BranchesChanged();
    // Just the part of the path that names the renamed branch changes; the branch below it stays.
    EXPECT_EQ(JStr(computers->At(3), u"branch_tags"), QStringLiteral("Lagerhallen > Hylle"));
    ExpectRowsMadeHere(page, Form->Settings());
    page.ViewButtonClick(cvCustomers);
    ExpectRowsMadeHere(page, Form->Settings());
}

// Behind another page the page builds nothing on new lists, on computers that change or on
// branch tags read again, but takes the search filter made with each list; brought to the
// front it shows at once, in each view, the rows of a whole rebuild of the newest list.
TEST_F(ComputersPageTest, BehindAnotherPageTheRowsWaitForThePageToBeShown)
{
    TComputersPage& page = OpenThroughTheWindowsRoad(Form);
    for (const int view : {cvCustomers, cvBranches, cvTable}) {
        SCOPED_TRACE(view);
        page.ViewButtonClick(view);
        Form->ShowPage(piAlerts);
        const int builds = page.BuildCount();
        // FiltersBuiltHere counts search filters the page had to make itself; it has to stand
        // still if the page takes those that come with the lists.
        const int filters = page.FiltersBuiltHere();
        // Two lists come in while the page is hidden, so the test can tell that the second one is
        // shown and that the first caused no build.
        for (const int count : {380, 390}) {
            SaveSyncroCache(test::SyntheticComputerList(count, [] {
                test::TSyntheticOptions options;
                options.CustomerCount = 12;
                return options;
            }()));
            // The serial is read before the refresh is asked for. Waiting for it to change, and
            // for the background work to end, is how these tests know that the new list is in the
            // store.
            const quint64 serial = ComputerStore().ListSerial();
            Form->RefreshComputers();
            ASSERT_TRUE(WaitUntil([serial] { return ComputerStore().ListSerial() != serial && BackgroundWorkCount() == 0; }));
        }
        JsonValue& moved = ComputerStore().Computers()->At(7);
        ReplaceMember(moved, QStringLiteral("customer"), JsonValue::String(QStringLiteral("AAA First customer")));
        ComputerStore().ComputerChanged(JInt(moved, u"id"));
        BranchDb().SetTags(AssetKeyOf(ComputerStore().Computers()->At(9)), QStringLiteral("Kunder > Lager"));
        ComputerStore().BranchesChanged();
        EXPECT_EQ(page.BuildCount(), builds);
        EXPECT_TRUE(page.BuildWaiting());

        Form->ShowPage(piComputers);
        // Two lists, one changed computer and one change of tags add up to a single build, made
        // inside ShowPage.
        EXPECT_EQ(page.BuildCount(), builds + 1);
        EXPECT_FALSE(page.BuildWaiting());
        EXPECT_EQ(page.FiltersBuiltHere(), filters) << "the filter made with the list was taken";
        ExpectRowsMadeHere(page, Form->Settings());
        // Leaving and coming back with nothing new must not build again.
        Form->ShowPage(piAlerts);
        Form->ShowPage(piComputers);
        EXPECT_EQ(page.BuildCount(), builds + 1) << "nothing waited";
    }
}

// A new list shown with its parts gives the rows a whole rebuild gives in both tree views:
// customers with a group opened by hand, branches, computers in no branch; the computer in
// the detail panel stays selected across the swap.
TEST_F(ComputersPageTest, ANewListShownWithItsPartsGivesTheRowsAndSelectionOfAWholeRebuild)
{
    TComputersPage& page = OpenThroughTheWindowsRoad(Form);
    const qint32 top = BranchDb().AddBranch(0, QStringLiteral("Lagerhall"));
    BranchDb().AddBranch(top, QStringLiteral("Hylle"));
    const JsonValue* computers = ComputerStore().Computers();
    BranchDb().SetTags(AssetKeyOf(computers->At(3)), QStringLiteral("Lagerhall > Hylle"));
    BranchDb().SetTags(AssetKeyOf(computers->At(250)), QStringLiteral("Lagerhall"));
    ComputerStore().BranchesChanged();
    // Kept as an id because the computers pointer belongs to the list about to be replaced, and
    // removing a computer below shifts the places of those after it.
    const int selected = JInt(computers->At(250), u"id");
    page.Detail()->ShowComputer(selected);
    page.ViewButtonClick(cvCustomers);
    ASSERT_FALSE(page.RowKeys().value(2).isEmpty());  // twelve customers: the groups start closed
    page.TreeItemClick(1);
    ASSERT_TRUE(page.RowKeys().value(2).isEmpty());  // the second group opened

    // The same computers, one renamed and one gone: shown anew.
    test::TSyntheticOptions options;
    options.CustomerCount = 12;
    JsonValue next = test::SyntheticComputerList(400, options);
    JsonValue* nextComputers = JArr(&next, u"computers");
    ASSERT_TRUE(nextComputers);
    // Both edits are made at places before the selected computer, so its place changes while its
    // id does not.
    ReplaceMember(nextComputers->At(10), QStringLiteral("name"), JsonValue::String(QStringLiteral("AAA renamed")));
    nextComputers->RemoveAt(20);
    SaveSyncroCache(next);
    const quint64 serial = ComputerStore().ListSerial();
    Form->RefreshComputers();
    ASSERT_TRUE(WaitUntil([serial] { return ComputerStore().ListSerial() != serial && BackgroundWorkCount() == 0; }));
    const auto part = Form->ListPart<TTreeListPart>(kTreeListPart);
    ASSERT_TRUE(part);
    EXPECT_EQ(page.KeptOrder(cvCustomers), part->Orders[0].get());
    // Computer rows have an empty key, so an empty key in row 2 means that the second group is
    // still open after the swap.
    EXPECT_TRUE(page.RowKeys().value(2).isEmpty());
    ExpectRowsMadeHere(page, Form->Settings());
    EXPECT_EQ(page.Detail()->ComputerId(), selected);

    page.ViewButtonClick(cvBranches);
    EXPECT_EQ(page.KeptOrder(cvBranches), part->Orders[1].get());
    ExpectRowsMadeHere(page, Form->Settings());
    // The key of the group for computers without a branch, which must be there since just two
    // computers were tagged.
    EXPECT_TRUE(page.RowKeys().contains(QStringLiteral("b:none")));
    const int row = page.List()->currentIndex().row();
    ASSERT_GE(row, 0);
    EXPECT_EQ(page.RowIds().value(row), selected);
    EXPECT_EQ(page.Detail()->ComputerId(), selected);
}

// A new list shown while a filter, the Branches view or the table is shown gives, for a
// table of states, the rows, counts and selection of a whole rebuild: made with the list
// for the state it was asked with, and made here when the state, or for the Branches view
// the branch tree, changed before the list came.
TEST_F(ComputersPageTest, ANewListShowsTheRowsOfAWholeRebuildInEveryState)
{
    TComputersPage& page = OpenThroughTheWindowsRoad(Form);
    // Favourites for the states that tick the box, so that they have rows to show.
    for (const int index : {3, 17, 40, 41, 250})
        ComputerStore().SetFavorite(JInt(ComputerStore().Computers()->At(index), u"id"), true);
    // Branches with computers in them, and tags that place computers only while the branch
    // the tree gains or loses meanwhile is there.
    const qint32 top = BranchDb().AddBranch(0, QStringLiteral("Lagerhall"));
    BranchDb().AddBranch(top, QStringLiteral("Hylle"));
    BranchDb().AddBranch(0, QStringLiteral("Tom"));
    // Tags one computer in three. Odd places go to the lower branch, such as 3; even ones, such as
    // 6, get two tags, of which "Nyhall" names no branch until the test adds it.
    for (int index = 0; index < ComputerStore().Computers()->Count(); index += 3)
        BranchDb().SetTags(AssetKeyOf(ComputerStore().Computers()->At(index)),
                           index % 2 ? QStringLiteral("Lagerhall > Hylle") : QStringLiteral("Nyhall; Lagerhall"));
    ComputerStore().BranchesChanged();
    // The id of the extra branch, or 0 while it does not exist. It lives outside the loops because
    // each branch round flips it: one adds the branch, the next deletes it.
    qint32 meanwhileBranch = 0;
    using K = TFilterKind;
    const TFilterChip online{K::fkStatus, ChipGroupValueOf(&ComputerStore().Computers()->At(0), K::fkStatus), true,
                             TChipMatch::cmGroup};
    const TFilterChip windows{K::fkOs, QStringLiteral("windows"), true, TChipMatch::cmContains};
    // One way the page can stand when a new list is asked for. The sort fields matter for the
    // table; the tree states carry column 0, ascending.
    struct TState {
        int View;
        const char* Search;
        QList<TFilterChip> Chips;
        bool OnlyFavorites;
        int SortCol;
        bool SortDesc;
    };
    const std::vector<TState> states = {
        {cvCustomers, "laptop", {}, false, 0, false},
        {cvCustomers, "", {online}, false, 0, false},
        {cvCustomers, "", {}, true, 0, false},
        {cvCustomers, "printer | finance !spare", {windows, online}, false, 0, false},
        {cvBranches, "laptop", {online}, false, 0, false},
        {cvBranches, "", {}, true, 0, false},
        {cvBranches, "", {}, false, 0, false},
        {cvTable, "", {}, false, 5, true},
        {cvTable, "printer", {online}, false, 12, false},
        {cvTable, "", {windows}, true, 2, true},
    };
    // What changes between asking for a list and its arrival.
    enum TMeanwhile { mwNothing, mwSearch, mwOtherSearch, mwBranch };
    // Counts the lists that came with rows made for them. With 10 states and 4 changes each, it
    // has to reach 40.
    int made = 0;
    for (size_t at = 0; at < states.size(); ++at)
        for (const TMeanwhile meanwhile : {mwNothing, mwSearch, mwOtherSearch, mwBranch}) {
            const TState& state = states[at];
            SCOPED_TRACE(::testing::Message() << "state " << at << ", changed meanwhile: " << int(meanwhile));
            // A status chip names the first computer's status of now.
            page.Chips() = state.Chips;
            for (TFilterChip& chip : page.Chips())
                if (chip.Kind == K::fkStatus)
                    chip.Value = ChipGroupValueOf(&ComputerStore().Computers()->At(0), K::fkStatus);
            page.FillChipBar();
            page.Search()->setText(QString::fromUtf8(state.Search));
            page.OnlyFav()->setChecked(state.OnlyFavorites);
            page.Table()->SetSort(state.SortCol, state.SortDesc);
            page.ViewButtonClick(state.View);
            const QList<int> ids = page.ViewIndex() == cvTable ? page.Table()->RowIds() : page.RowIds();
            // Takes the first real computer; group rows have id 0 and are passed over.
            const auto computer = std::find_if(ids.cbegin(), ids.cend(), [](int id) { return id != 0; });
            ASSERT_NE(computer, ids.cend()) << page.RowKeys().join(u',').toStdString() << " / "
                                            << page.CountLabel()->text().toStdString();
            // Shown in the panel first, so that the build after it selects the computer's row and
            // the new list has a selection to keep.
            page.Detail()->ShowComputer(*computer);
            page.BuildTree();

            // The same computers, one renamed: shown anew.
            test::TSyntheticOptions options;
            options.CustomerCount = 12;
            JsonValue next = test::SyntheticComputerList(400, options);
            // The name differs in each round, so the list does too, and the refresh really brings
            // a new one.
            ReplaceMember(JArr(&next, u"computers")->At(int(at) + 5), QStringLiteral("name"),
                          JsonValue::String(QStringLiteral("Renamed %1 %2").arg(at).arg(int(meanwhile))));
            SaveSyncroCache(next);
            const quint64 serial = ComputerStore().ListSerial();
            Form->RefreshComputers();
            // RefreshComputers has taken the page's state and works in the background, so these
            // edits land after the asking and before the list is shown.
            if (meanwhile == mwSearch) {  // the same search, written otherwise
                page.Search()->setText(page.Search()->text() + QStringLiteral(" "));
            } else if (meanwhile == mwOtherSearch) {  // another search, which still shows the computer
                const JsonValue* shown = ComputerStore().Computers();
                for (int index = 0; index < shown->Count(); ++index)
                    if (JInt(shown->At(index), u"id") == *computer)
                        page.Search()->setText(page.Search()->text() + QStringLiteral(" ")
                                               + JStr(shown->At(index), u"hostname"));
            } else if (meanwhile == mwBranch) {  // the branch that "Nyhall" names comes or goes
                // exchange hands the id to DeleteBranch and clears the variable in one step, so
                // the next branch round adds the branch again.
                if (meanwhileBranch)
                    BranchDb().DeleteBranch(std::exchange(meanwhileBranch, 0));
                else
                    meanwhileBranch = BranchDb().AddBranch(top, QStringLiteral("Nyhall"));
            }
            ASSERT_TRUE(WaitUntil([serial] { return ComputerStore().ListSerial() != serial && BackgroundWorkCount() == 0; }));
            QApplication::processEvents();
            const auto part = Form->ListPart<TTreeListPart>(kTreeListPart);
            ASSERT_TRUE(part);
            // Rows made with the list can be used when nothing changed, or when the branch tree
            // changed and the view does not read it. A blank added to the search counts as a
            // change although it finds the same computers, because the state asked with is no
            // longer the page's.
            const bool stillHolds =
                meanwhile == mwNothing || (meanwhile == mwBranch && page.ViewIndex() != cvBranches);
            EXPECT_EQ(part->HasRows && part->State == page.ListState(), stillHolds);
            // Adds 1 for each list that brought rows, whether or not the page could still use
            // them.
            made += part->HasRows;
            ExpectRowsMadeHere(page, Form->Settings());
            if (meanwhile == mwOtherSearch) {  // the search typed meanwhile shows other rows
                EXPECT_NE(page.ViewIndex() == cvTable ? page.Table()->RowIds() : page.RowIds(), ids);
            }
            EXPECT_EQ(page.Detail()->ComputerId(), *computer);
            // The table and the tree keep separate selections, so the one on show is asked.
            if (page.ViewIndex() == cvTable) {
                EXPECT_EQ(page.Table()->RowId(page.Table()->Grid()->currentIndex().row()), *computer);
            } else {
                EXPECT_EQ(page.RowIds().value(page.List()->currentIndex().row()), *computer);
            }
            page.Search()->setText(QString::fromUtf8(state.Search));
        }
    EXPECT_EQ(made, int(4 * states.size()));
}

// The table through new lists: a list of the same computers keeps the rows, the scroll
// place and the detail panel's computer selected in its first column, whatever cell was
// current; a list without that computer selects nothing and empties the panel, as a reset
// of the grid does.
TEST_F(ComputersPageTest, TheTableKeepsTheSelectionAndScrollOfAWholeRebuildAcrossNewLists)
{
    TComputersPage& page = OpenThroughTheWindowsRoad(Form);
    Form->ShowPage(piComputers);
    Form->show();
    page.Table()->SetSort(5, true);
    page.Search()->setText(QStringLiteral("!printer"));
    page.ViewButtonClick(cvTable);
    QTableView* grid = page.Table()->Grid();
    QScrollBar* bar = grid->verticalScrollBar();
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > 0; }));
    const int row = 30;
    const int selected = page.Table()->RowId(row);
    ASSERT_NE(selected, 0);
    // Moving the current cell also shows that row's computer in the panel. Column 3 is chosen to
    // differ from the first column, where the selection should land after the new list.
    grid->setCurrentIndex(page.Table()->Model()->index(row, 3));  // a cell of another column
    ASSERT_EQ(page.Detail()->ComputerId(), selected);
    // A place in the middle, so that a jump to either end would be seen.
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();
    const QList<int> ids = page.Table()->RowIds();
    // Builds the same 400 computers, applies one edit, saves them as the cache and waits until the
    // window has read them. A failed ASSERT in here leaves the lambda and not the test.
    const auto showNext = [&](const std::function<void(JsonValue& computers)>& edit) {
        test::TSyntheticOptions options;
        options.CustomerCount = 12;
        JsonValue next = test::SyntheticComputerList(400, options);
        edit(*JArr(&next, u"computers"));
        SaveSyncroCache(next);
        const quint64 serial = ComputerStore().ListSerial();
        Form->RefreshComputers();
        ASSERT_TRUE(WaitUntil([serial] { return ComputerStore().ListSerial() != serial && BackgroundWorkCount() == 0; }));
        QApplication::processEvents();
    };

    // A member no column reads makes the list another one.
    showNext([](JsonValue& computers) { computers.At(0).Add(QStringLiteral("x_note"), JsonValue::String("new")); });
    EXPECT_EQ(page.Table()->RowIds(), ids);
    // logicalIndex(0) gives the column shown first, which need not be model column 0 if the
    // columns have been moved.
    EXPECT_EQ(grid->currentIndex(), page.Table()->Model()->index(row, page.Table()->Header()->logicalIndex(0)));
    ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid->selectionModel()->selectedRows()[0].row(), row);
    EXPECT_EQ(page.Detail()->ComputerId(), selected);
    EXPECT_EQ(bar->value(), place);
    ExpectRowsMadeHere(page, Form->Settings());

    // The panel showing a computer the table does not show (opened elsewhere): the same rows
    // of a new list select nothing.
    const JsonValue* computers = ComputerStore().Computers();
    // Finds a computer that "!printer" keeps out of the table, to stand for one opened from
    // another place.
    int hidden = 0;
    for (int index = 0; index < computers->Count() && !hidden; ++index)
        if (computers->At(index).IsObject() && !ids.contains(JInt(computers->At(index), u"id")))
            hidden = JInt(computers->At(index), u"id");
    ASSERT_NE(hidden, 0);
    page.Detail()->ShowComputer(hidden);
    // The note's text differs from the one before, so this again counts as a new list while the
    // rows stay the same.
    showNext([](JsonValue& computers) { computers.At(0).Add(QStringLiteral("x_note"), JsonValue::String("newer")); });
    EXPECT_EQ(page.Table()->RowIds(), ids);
    EXPECT_FALSE(grid->currentIndex().isValid());
    EXPECT_FALSE(grid->selectionModel()->hasSelection());
    // Keeping the rows in place must still act like a full rebuild here: a computer without a row
    // leaves the panel.
    EXPECT_EQ(page.Detail()->ComputerId(), 0);
    page.Detail()->ShowComputer(selected);

    showNext([selected](JsonValue& computers) {
        for (int index = 0; index < computers.Count(); ++index)
            if (JInt(computers.At(index), u"id") == selected) {
                // Removing shifts the places after it, so the loop stops at once.
                computers.RemoveAt(index);
                return;
            }
        ADD_FAILURE() << "no computer " << selected;
    });
    EXPECT_FALSE(page.Table()->RowIds().contains(selected));
    EXPECT_FALSE(grid->currentIndex().isValid());
    EXPECT_FALSE(grid->selectionModel()->hasSelection());
    EXPECT_EQ(page.Detail()->ComputerId(), 0);
    ExpectRowsMadeHere(page, Form->Settings());
}

// A new list that gives the rows the tree shows keeps them in place (no reset of the view;
// the rows on screen are drawn again): in both tree views, filtered or not, the
// texts, count line, scroll place and selection are a whole rebuild's, also where the
// current row had been moved onto a group, or the detail panel shows a computer not shown.
// A list that moves a row is shown anew.
TEST_F(ComputersPageTest, TheTreeKeepsRowsANewListGivesAgainAsAWholeRebuildShowsThem)
{
    TComputersPage& page = OpenThroughTheWindowsRoad(Form);
    Form->ShowPage(piComputers);
    // A low window, so that the rows do not all fit and there is a place to scroll to.
    Form->resize(1100, 420);
    Form->show();
    BranchDb().AddBranch(0, QStringLiteral("Lagerhall"));
    for (int index = 0; index < ComputerStore().Computers()->Count(); index += 4)
        BranchDb().SetTags(AssetKeyOf(ComputerStore().Computers()->At(index)), QStringLiteral("Lagerhall"));
    ComputerStore().BranchesChanged();
    int resets = 0;
    // A reset makes the view drop its selection and rows, so counting the signal tells rows kept
    // in place from rows made anew.
    QObject::connect(page.Model(), &QAbstractItemModel::modelReset, page.Model(), [&resets] { ++resets; });
    int round = 0;
    QSet<int> gone;  // the computers each list leaves out
    const auto showNext = [&](const std::function<void(JsonValue& computers)>& edit) {
        test::TSyntheticOptions options;
        options.CustomerCount = 12;
        JsonValue next = test::SyntheticComputerList(400, options);
        JsonValue& computers = *JArr(&next, u"computers");
        // Each list is made from scratch, so computers removed in earlier rounds have to be taken
        // out again. Going from the end keeps the places still to be visited right.
        for (int index = computers.Count() - 1; index >= 0; --index)
            if (gone.contains(JInt(computers.At(index), u"id")))
                computers.RemoveAt(index);
        // The counter goes up with each list, so two lists in a row are never equal even when the
        // edit does nothing.
        computers.At(0).Add(QStringLiteral("x_note"), JsonValue::String(QString::number(++round)));
        edit(computers);
        SaveSyncroCache(next);
        const quint64 serial = ComputerStore().ListSerial();
        // Cleared just before the refresh, so that resets from setting up the state are not
        // counted.
        resets = 0;
        Form->RefreshComputers();
        ASSERT_TRUE(WaitUntil([serial] { return ComputerStore().ListSerial() != serial && BackgroundWorkCount() == 0; }));
        QApplication::processEvents();
    };
    // Pending paint events are handled first, so the picture shows what the window has really
    // drawn.
    const auto WindowImage = [this] {
        QApplication::processEvents();
        return Form->screen()->grabWindow(Form->winId()).toImage();
    };
    // Expects the computer's row to be both the current and the one selected row, or nothing
    // current and nothing selected when it has no row. Passing 0 asks for the second case.
    const auto expectSelected = [&](int id) {
        QItemSelectionModel* selection = page.List()->selectionModel();
        const int row = page.RowIndexOfId(id);
        if (row < 0) {
            EXPECT_FALSE(selection->currentIndex().isValid());
            EXPECT_FALSE(selection->hasSelection());
            return;
        }
        EXPECT_EQ(selection->currentIndex().row(), row);
        ASSERT_EQ(selection->selectedIndexes().size(), 1);
        EXPECT_EQ(selection->selectedIndexes()[0].row(), row);
    };
    struct TState {
        int View;
        const char* Search;
        bool OpenAll;  // every customer group opened by hand
    };
    for (const TState& state : {TState{cvCustomers, "", true}, TState{cvCustomers, "laptop", false},
                                TState{cvBranches, "", false}}) {
        SCOPED_TRACE(::testing::Message() << "view " << state.View << ", search " << state.Search);
        page.Search()->setText(QString::fromUtf8(state.Search));
        page.ViewButtonClick(state.View);
        // rowCount is read again on each pass because opening a group adds rows below it. Groups
        // that are already open are skipped, since a click would close them.
        for (int row = 0; state.OpenAll && row < page.Model()->rowCount(); ++row)
            if (page.RowKeys().value(row).startsWith(u"c:") && !page.Model()->Texts()[row].startsWith(u"\u25BE"))
                page.TreeItemClick(row);
        const QList<int> ids = page.RowIds();
        int selected = 0;
        // Searches from the end for the last computer, which puts the scroll place well away from
        // the top.
        for (int row = int(ids.size()) - 1; row >= 0 && !selected; --row)
            selected = ids[row];
        ASSERT_NE(selected, 0);
        page.Detail()->ShowComputer(selected);
        // Waits out a build still pending from the search text, so that it cannot run later and be
        // taken for one caused by the new list.
        ASSERT_TRUE(WaitUntil([&page] { return !page.SearchTimer()->isActive(); }));
        page.BuildTree();
        QScrollBar* bar = page.List()->verticalScrollBar();
        ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > 0; }));
        page.List()->scrollTo(page.Model()->index(page.RowIndexOfId(selected)));
        const int place = bar->value();
        ASSERT_GT(place, 0);

        // A member no row reads, and the shown computer's name in small letters (it keeps its
        // place: the orders fold the case): what the window shows is what the list draws anew.
        const QString text = page.Model()->Texts().value(page.RowIndexOfId(selected));
        showNext([selected](JsonValue& computers) {
            for (int index = 0; index < computers.Count(); ++index)
                if (JInt(computers.At(index), u"id") == selected)
                    ReplaceMember(computers.At(index), QStringLiteral("name"),
                                  JsonValue::String(JStr(computers.At(index), u"name").toLower()));
        });
        EXPECT_EQ(resets, 0);
        // The picture taken as the window stands must equal the one after a forced repaint. If the
        // changed text had not been drawn again by itself, the two would differ.
        const QImage shown = WindowImage();
        page.List()->viewport()->repaint();
        EXPECT_TRUE(WindowImage() == shown) << "the rows are drawn again";
        EXPECT_EQ(page.RowIds(), ids);
        EXPECT_NE(page.Model()->Texts().value(page.RowIndexOfId(selected)), text);
        ExpectRowsMadeHere(page, Form->Settings());
        EXPECT_EQ(bar->value(), place);
        expectSelected(selected);
        EXPECT_EQ(page.Detail()->ComputerId(), selected);

        // The current row moved onto a group: the same rows select the panel's computer again.
        const int group = int(page.RowIds().indexOf(0));
        ASSERT_GE(group, 0);
        page.List()->setCurrentIndex(page.Model()->index(group));
        // Landing on a group leaves the panel's computer alone, so the current row and the panel
        // now disagree, which is the case tested next.
        ASSERT_EQ(page.Detail()->ComputerId(), selected);
        showNext([](JsonValue&) {});
        EXPECT_EQ(resets, 0);
        expectSelected(selected);

        // The panel showing a computer the tree does not show (where one is hidden): nothing
        // selected.
        int hidden = 0;
        // With all groups open and no search there is no computer without a row, so hidden can
        // stay 0 and the block is skipped.
        for (int index = 0; index < ComputerStore().Computers()->Count() && !hidden; ++index)
            if (page.RowIndexOfId(JInt(ComputerStore().Computers()->At(index), u"id")) < 0)
                hidden = JInt(ComputerStore().Computers()->At(index), u"id");
        if (hidden) {
            page.List()->setCurrentIndex(page.Model()->index(group));
            page.Detail()->ShowComputer(hidden);
            showNext([](JsonValue&) {});
            EXPECT_EQ(resets, 0);
            expectSelected(0);
            ExpectRowsMadeHere(page, Form->Settings());
        }

        // The computer gone: the rows are made anew.
        page.Detail()->ShowComputer(selected);
        page.BuildTree();
        gone.insert(selected);
        showNext([](JsonValue&) {});
        // One row fewer cannot be shown in place, so the model is reset, and once is enough.
        EXPECT_EQ(resets, 1);
        EXPECT_FALSE(page.RowIds().contains(selected));
        ExpectRowsMadeHere(page, Form->Settings());
        expectSelected(0);
    }
}

// Branch tags read again rebuild nothing where no shown row reads them, and a search in the
// branch tags asked later finds the tags as read again: the rows are a whole rebuild's.
TEST_F(ComputersPageTest, BranchTagsReadAgainRebuildOnlyWhereTheRowsReadThem)
{
    TComputersPage& page = OpenThroughTheWindowsRoad(Form);
    const JsonValue* computers = ComputerStore().Computers();
    BranchDb().AddBranch(0, QStringLiteral("Lagerhall"));
    // All search areas except the branch tags, for the cases where a tag cannot decide whether a
    // computer is found.
    TSearchAreas noTags = AllSearchAreas;
    noTags.Exclude(TSearchArea::saBranchTags);
    struct TCase {
        int View;
        const char* Search;
        bool TagsSearched;
        bool Rebuilds;
    };
    // Rows depend on tags in two ways: the branches view groups by them, and a search may look in
    // them. So customers without a search and a table search that leaves tags out need no build,
    // while the other three cases do.
    const TCase cases[] = {
        {cvCustomers, "", true, false},
        {cvTable, "laptop", false, false},
        {cvTable, "laptop", true, true},
        {cvBranches, "", true, true},
        {cvCustomers, "lagerhall", true, true},
    };
    // Moves on by 50 for each case (3, 53, 103, 153, 203), so that each one tags a computer not
    // tagged before.
    int tagged = 3;
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.View << " " << c.Search << " " << c.TagsSearched);
        page.SetSearchAreas(c.TagsSearched ? AllSearchAreas : noTags);
        QApplication::processEvents();
        page.Search()->setText(QString::fromUtf8(c.Search));
        page.ViewButtonClick(c.View);
        // Read after the areas, search and view are set, so that the difference below comes from
        // BranchesChanged alone.
        const int builds = page.BuildCount();
        BranchDb().SetTags(AssetKeyOf(computers->At(tagged)), QStringLiteral("Lagerhall"));
        tagged += 50;
        ComputerStore().BranchesChanged();
        EXPECT_EQ(page.BuildCount(), builds + (c.Rebuilds ? 1 : 0));
        ExpectRowsMadeHere(page, Form->Settings());
        // Searched later, the tags read again are found.
        page.Search()->setText(QStringLiteral("lagerhall"));
        page.BuildTree();
        // Also needed where nothing was rebuilt above: the page skipped the work then, and must
        // still find the new tag texts now.
        ExpectRowsMadeHere(page, Form->Settings());
        if (c.TagsSearched) {
            EXPECT_FALSE(page.RowIds().isEmpty() && page.Table()->RowIds().isEmpty());
        }
    }
}

}  // namespace
