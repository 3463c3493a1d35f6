/*
 * Exercises the customers page at three depths: plain functions over customer lists, a page
 * standing alone that is clicked by coordinates, and a whole main window reading its data from a
 * cache or a fixture server. The page draws on process-wide stores of computers and visit items,
 * so a test fills those first, makes the page, acts on it and then reads the rows, the store, the
 * status texts or the recorded menus. Much of it guards one rule: a page that keeps its rows, or
 * takes rows prepared elsewhere, must show what a newly made page would show. As the stores, the
 * window state and the hooks outlive a test, the fixtures put the window state and hooks back
 * before and after.
 */
#include "workbench/customers/CustomersPage.h"

#include "app/EmbeddedPages.h"
#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "computers/AssetKey.h"
#include "computers/BranchDb.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "core/ServerState.h"
#include "core/Settings.h"
#include "fixtures/FixtureServer.h"
#include "support/TestEnv.h"
#include "sources/LocalBackend.h"
#include "support/WindowState.h"
#include "workbench/SampleWindow.h"
#include "sources/SyncroCache.h"
#include "fixtures/SyntheticComputers.h"
#include "workbench/VisitTestKit.h"
#include "workbench/Workbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <memory>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// Gives an open item keyed by the customer's name alone, so "Acme" goes under name:ACME and never
// under a customer:7 key. The default creation day, 1 March 2026, lies before the test clock's 14
// March. No computer is attached; a test that needs one sets AssetKey and AssetName itself.
TVisitItem Item(const QString& id, const QString& customer, const QString& title, double createdAt = Day(2026, 3, 1))
{
    TVisitItem item;
    item.Id = id;
    item.CustomerName = customer;
    item.CustomerKey = MakeCustomerKey(0, customer);
    item.Title = title;
    item.Status = QStringLiteral("open");
    item.CreatedAt = createdAt;
    item.CreatedBy = QStringLiteral("tech1");
    return item;
}

// The status stays "open": an item counts as waiting because its day is still ahead of the clock,
// as 1 April is on 14 March. The item is taken by value so the call can be wrapped around Item().
TVisitItem Waiting(TVisitItem item, double notBefore)
{
    item.NotBefore = notBefore;
    return item;
}

// Sets the status together with the day and the person, as a ticked item has them. The day matters
// to the tests, since done items are listed with the latest first.
TVisitItem Done(TVisitItem item, double doneAt)
{
    item.Status = QStringLiteral("done");
    item.DoneAt = doneAt;
    item.DoneBy = QStringLiteral("tech2");
    return item;
}

// Computers of the list; a customer without an id is keyed by its name.
void SetComputers(const QByteArray& computers)
{
    // The argument is the inside of a JSON array, objects parted by commas without the brackets.
    // The whole list is replaced, and a page made by these tests hears of it only when
    // ComputersChanged is called on it.
    ComputerStore().Replace(JsonValue::Parse(QByteArray("{\"computers\":[") + computers + "]}"));
}

// Reads from the store and not from the page, so a check sees what was really saved. An unknown id
// fails the test but still returns a default item, because a function with a return value can use
// EXPECT and not ASSERT.
TVisitItem Stored(const QString& id)
{
    TVisitItem item;
    EXPECT_TRUE(FindVisitItem(id, item)) << id.toStdString();
    return item;
}

// One menu the page asked for. A caption and its action share an index, so Actions[3] is what a
// click on Captions[3] would run.
struct TMenuCall {
    QStringList Captions;
    TMenuActions Actions;
};

// Holds one page and records what it sends out: status lines go to Statuses and menus to Menus,
// where a test can run an action by hand instead of clicking in a real popup.
class CustomersPageTest : public EnvTest {
protected:
    void SetUp() override
    {
        ResetWindowState();
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
    }
    void TearDown() override
    {
        // The page goes first, while the lists its callbacks write to still exist. Left to the
        // destructor it would go after them, since members are destroyed in reverse order and Page
        // is declared before Statuses and Menus.
        Page.reset();
        SettleWindows();
        // A test may have set this hook to a lambda that refers to its own local variables, which
        // are gone by now.
        OnVisitOpenComputer = nullptr;
        ResetWindowState();
    }

    // Call it after the stores are set: the page fills itself while it is made. It is shown at a
    // fixed size and the events are run, so that row points asked for afterwards come from a
    // finished layout.
    TCustomersPage* NewPage()
    {
        Page = std::make_unique<TCustomersPage>(
            nullptr, [this](const QString& text, bool isError) { Statuses.append({text, isError}); },
            [this](const QStringList& captions, const TMenuActions& actions, const QPoint&) {
                Menus.append({captions, actions});
            });
        Page->resize(1100, 760);
        Page->show();
        QApplication::processEvents();
        return Page.get();
    }
    // The row of a customer in the list (0 is "All customers").
    int CustomerRow(const QString& name) const
    {
        // Compares the exact name and gives -1 when no row has it, so a test can also check that a
        // customer is absent. The index fits the list widget as well, which has one item per row.
        const QList<TCustRow>& rows = Page->CustomerRowsShown();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).Name == name)
                return i;
        return -1;
    }
    void ClickCustomer(const QString& name)
    {
        // The ASSERT leaves only this helper when the name is missing; the calling test goes on
        // and fails at its own checks.
        const int row = CustomerRow(name);
        ASSERT_GE(row, 0) << name.toStdString();
        Page->CustListMouseUp(Qt::LeftButton, Page->CustomerRowPoint(row, 60));
    }
    // The x decides what the click means. In a row with a computer, 36 still ticks the item, 37
    // opens the editor, and 20 pixels from the right edge opens the computer.
    void ClickItem(int row, int x) { Page->ItemsMouseUp(Qt::LeftButton, Page->ItemRowPoint(row, x)); }
    // Finds a widget by object name and type and gives null when either does not fit, so renaming
    // an object in the page breaks the tests that look for it.
    template <class W>
    W* Child(const char* name) const
    {
        return Page->findChild<W*>(QLatin1String(name));
    }
    // With no status yet the index is -1, and QList::value then answers an empty text and false
    // instead of failing.
    std::pair<QString, bool> LastStatus() const { return Statuses.value(Statuses.size() - 1); }
    QString Log() const { return QString::fromUtf8(ReadFileBytes(Env.Path(QStringLiteral("pelidor.log")))); }

    ClockScope Clock{std::make_shared<ManualClock>()};  // 14 Mar 2026
    // Fixes how short dates are read and written whatever the machine is set to: 4/2/2026 is 2
    // April here, not 4 February.
    LocaleScope Locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    std::unique_ptr<TCustomersPage> Page;
    QList<std::pair<QString, bool>> Statuses;
    QList<TMenuCall> Menus;
};

// ---- the customer list -------------------------------------------------------------------------

TEST_F(CustomersPageTest, MergesTheThreeSourcesWithTheListWinning)
{
    // The two records with id 7 fall together under customer:7 with the trimmed name "Acme" and a
    // count of 2. Borka has no id and so gets the key name:BORKA.
    SetComputers(R"({"id":1,"name":"PC-1","customer":" Acme ","customer_id":7},
                    {"id":2,"name":"PC-2","customer":"Acme","customer_id":7},
                    {"id":3,"name":"PC-3","customer":"Borka"})");
    // The fields are key, name, open items and computers. The first entry meets customer:7 from
    // the computer list and loses both its name and its 40; the second is known to the server
    // alone and comes through whole.
    const QList<TCustEntry> server = {{QStringLiteral("customer:7"), QStringLiteral("Acme Ltd (server)"), 0, 40},
                                      {QStringLiteral("customer:9"), QStringLiteral("Zeta"), 0, 12}};
    // Only Caldor's item counts as open. Borka's two do not, one waiting until 1 April and the
    // other done, so Borka stays at 0 open.
    const QList<TVisitItem> items = {Item(QStringLiteral("a"), QStringLiteral("Caldor"), QStringLiteral("Toner")),
                                     Waiting(Item(QStringLiteral("b"), QStringLiteral("Borka"), QStringLiteral("Later")),
                                             Day(2026, 4, 1)),
                                     Done(Item(QStringLiteral("c"), QStringLiteral("Borka"), QStringLiteral("Old")),
                                          Day(2026, 3, 2))};
    const QList<TCustEntry> merged = MergeCustomers(ComputerStore().Computers(), server, items);
    // The result is in name order across the sources, not source by source: Caldor, known from an
    // item alone, stands between Borka and the server's Zeta.
    const QList<TCustEntry> expected = {{QStringLiteral("customer:7"), QStringLiteral("Acme"), 0, 2},
                                        {QStringLiteral("name:BORKA"), QStringLiteral("Borka"), 0, 1},
                                        {QStringLiteral("name:CALDOR"), QStringLiteral("Caldor"), 1, 0},
                                        {QStringLiteral("customer:9"), QStringLiteral("Zeta"), 0, 12}};
    EXPECT_EQ(merged, expected);

    // Row 0 is "All customers", so merged entry i stands at row i + 1 and four customers give five
    // rows. The selected key is given in another case on purpose: NAME:borka must still mark
    // name:BORKA, at row 2. The two numbers are the totals for the hint of row 0.
    const QList<TCustRow> rows = CustomerRows(merged, QStringLiteral("NAME:borka"), 1, 1);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].Hint, QStringLiteral("1 open item at 1 customer"));
    EXPECT_EQ(CustomerRows(merged, QString(), 3, 2)[0].Hint, QStringLiteral("3 open items at 2 customers"));
    EXPECT_FALSE(rows[0].Selected);
    EXPECT_TRUE(rows[2].Selected);
    EXPECT_EQ(rows[3].Badge, QStringLiteral("1"));
    EXPECT_EQ(rows[3].Hint, QStringLiteral("Caldor: 1 open, 0 computers"));
    EXPECT_EQ(rows[2].Hint, QStringLiteral("Borka: nothing open, 1 computer"));
    // No open items means an empty badge, not "0".
    EXPECT_EQ(rows[4].Badge, QString());
    EXPECT_EQ(rows[4].Hint, QStringLiteral("Zeta: nothing open, 12 computers"));
    EXPECT_EQ(CustomerRows({}, QString(), 0, 0)[0].Hint, QStringLiteral("Every open item of every customer"));
}

TEST_F(CustomersPageTest, FilterKeepsTheSelectedCustomerAndIgnoresAccents)
{
    // Only Borka has open items here, two of them. The other two tell apart a customer kept by the
    // search from one kept because it is selected.
    const QList<TCustEntry> entries = {{QStringLiteral("name:CAFE"), QStringLiteral("Café Müller"), 0, 3},
                                       {QStringLiteral("name:BORKA"), QStringLiteral("Borka"), 2, 1},
                                       {QStringLiteral("name:ZETA"), QStringLiteral("Zeta"), 0, 1}};
    auto names = [](const QList<TCustEntry>& shown) {
        QStringList out;
        for (const TCustEntry& e : shown)
            out << e.Name;
        return out;
    };
    // A search of blanks counts as no search, so nothing is filtered out.
    EXPECT_EQ(names(FilterCustomers(entries, QStringLiteral("  "), false, {})), QStringList({"Café Müller", "Borka", "Zeta"}));
    // Case and accents are both folded: "cafe MULL" finds "Café Müller".
    EXPECT_EQ(names(FilterCustomers(entries, QStringLiteral("cafe MULL"), false, {})), QStringList({"Café Müller"}));
    // With only open items wanted, Borka passes by its count and Zeta, with none, passes because
    // it is selected; the key is again compared without regard to case. Café Müller has neither
    // and drops out.
    EXPECT_EQ(names(FilterCustomers(entries, QString(), true, QStringLiteral("name:zeta"))), QStringList({"Borka", "Zeta"}));
}

TEST_F(CustomersPageTest, ServerAnswerSkipsMalformedElements)
{
    // An id may come as text: "12" gives customer:12. "x" is no number, so that entry is keyed by
    // its name, trimmed and in capitals for the key while the name itself stays as sent. A blank
    // name, a null name and elements that are not objects are dropped without losing the rest.
    const JsonValue answer = JsonValue::Parse(QByteArray(
        R"({"customers":[{"id":"12","name":"Acme","computers":5},{"id":"x","name":" Borka "},{"id":0,"name":"  "},
                         7,null,{"name":null}]})"));
    const QList<TCustEntry> entries = CustomersFromServer(answer);
    const QList<TCustEntry> expected = {{QStringLiteral("customer:12"), QStringLiteral("Acme"), 0, 5},
                                        {QStringLiteral("name:BORKA"), QStringLiteral(" Borka "), 0, 0}};
    EXPECT_EQ(entries, expected);
    // An object where the array belongs gives no customers rather than an error.
    EXPECT_TRUE(CustomersFromServer(JsonValue::Parse(QByteArray(R"({"customers":{}})"))).isEmpty());
}

TEST_F(CustomersPageTest, ServerCustomersArriveInServerModeAndFailuresAreOnlyLogged)
{
    FixtureServer server;
    // The item list gets a proper empty answer throughout, so the failure below comes from the
    // customers route alone.
    server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/customer-items"), FixtureAnswer::Json(200, R"({"items":[]})"));
    server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/customers"),
              FixtureAnswer::Json(200, R"({"customers":[{"id":4,"name":"Server Only","computers":9}]})"));
    SetServerLink(true, server.BaseUrl(), QStringLiteral("tech-key"));
    NewPage();
    Page->PageShown();
    SettleWindows();
    // ASSERT and not EXPECT, because the next check uses the row as an index and -1 would be out
    // of range.
    ASSERT_GE(CustomerRow(QStringLiteral("Server Only")), 0);
    EXPECT_EQ(Page->CustomerRowsShown()[CustomerRow(QStringLiteral("Server Only"))].Hint,
              QStringLiteral("Server Only: nothing open, 9 computers"));

    server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/customers"), FixtureAnswer::Json(500, R"({"detail":"down"})"));
    // Emptied so that the check for no status text covers the failed read alone.
    Statuses.clear();
    Page->PageShown();
    SettleWindows();
    EXPECT_GE(CustomerRow(QStringLiteral("Server Only")), 0);  // the earlier answer stays
    EXPECT_TRUE(Log().contains(QStringLiteral("Customers: the server's customer list was not read: ")));
    EXPECT_TRUE(Statuses.isEmpty());

    // Out of server mode the server's customers must go at the next showing. Nothing is waited for
    // here, so the page has to drop them within PageShown itself.
    SetServerLink(false, {}, {});
    Page->PageShown();
    EXPECT_EQ(CustomerRow(QStringLiteral("Server Only")), -1);
}

TEST_F(CustomersPageTest, SelectingAnotherCustomerClosesTheEditorAndForgetsTheComputer)
{
    SetComputers(R"({"id":1,"name":"PC-1","customer":"Acme"},{"id":2,"name":"PC-2","customer":"Borka"})");
    SetVisitItems({Item(QStringLiteral("a1"), QStringLiteral("Acme"), QStringLiteral("Toner"))});
    NewPage();
    const JsonValue* pc1 = ComputerStore().Find(1);
    // One call selects the customer, fills in the computer for a new item and opens the item in
    // the editor. These are the three things the steps below keep or clear.
    Page->ShowCustomer(QStringLiteral("name:ACME"), QStringLiteral("Acme"), pc1, QStringLiteral("a1"));
    EXPECT_EQ(Page->EditId(), QStringLiteral("a1"));
    EXPECT_EQ(Page->NewComputerKey(), QStringLiteral("id:1"));
    EXPECT_EQ(Child<QPushButton>("NewComputer")->text(), QStringLiteral("Computer: PC-1"));

    // The same customer, its key in other case: nothing is forgotten.
    Page->ShowCustomer(QStringLiteral("name:acme"), QStringLiteral("Acme"), nullptr, QString());
    // A null computer and an empty item id mean "leave as it is" while the customer stays the
    // same; they do not clear the computer or close the editor.
    EXPECT_EQ(Page->EditId(), QStringLiteral("a1"));
    EXPECT_EQ(Page->NewComputerKey(), QStringLiteral("id:1"));

    // A real change of customer must clear both. Otherwise a new item for Borka could carry Acme's
    // PC-1.
    ClickCustomer(QStringLiteral("Borka"));
    EXPECT_EQ(Page->CustomerKey(), QStringLiteral("name:BORKA"));
    EXPECT_TRUE(Page->EditId().isEmpty());
    EXPECT_TRUE(Child<QWidget>("ItemEditor")->isHidden());
    EXPECT_TRUE(Page->NewComputerKey().isEmpty());
    EXPECT_EQ(Child<QPushButton>("NewComputer")->text(), QStringLiteral("Computer: none"));

    // ShowCustomer with a computer fills it in also for the customer already selected.
    Page->ShowCustomer(QStringLiteral("name:BORKA"), QStringLiteral("Borka"), ComputerStore().Find(2), QString());
    EXPECT_EQ(Page->NewComputerKey(), QStringLiteral("id:2"));

    // "All customers" is selected by its empty key, which is why other tests read an empty
    // CustomerKey as no customer picked.
    ClickCustomer(QStringLiteral("All customers"));
    EXPECT_TRUE(Page->CustomerKey().isEmpty());
}

TEST_F(CustomersPageTest, OnlyOpenKeepsTheSelectionAndARebuildKeepsTheScrollPlace)
{
    QByteArray computers;
    // One computer for each of 80 customers makes the list longer than the page, so there is
    // something to scroll. The number is padded to two digits to keep name order equal to number
    // order: i = 5 gives id 6, "PC-6" and "Customer 05".
    for (int i = 0; i < 80; ++i)
        computers += QStringLiteral(R"(%1{"id":%2,"name":"PC-%2","customer":"Customer %3"})")
                         .arg(i ? "," : "")
                         .arg(i + 1)
                         .arg(i, 2, 10, QLatin1Char('0'))
                         .toUtf8();
    SetComputers(computers);
    SetVisitItems({Item(QStringLiteral("a"), QStringLiteral("Customer 05"), QStringLiteral("Toner"))});
    NewPage();
    auto* list = Child<QListWidget>("CustomerList");
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    const int place = list->verticalScrollBar()->value();
    // Without a place above 0 the next check would prove nothing, since a list thrown back to the
    // top would pass it too.
    ASSERT_GT(place, 0);
    Page->ComputersChanged();
    EXPECT_EQ(list->verticalScrollBar()->value(), place);

    ClickCustomer(QStringLiteral("Customer 40"));
    Child<QCheckBox>("OnlyOpen")->setChecked(true);
    QStringList names;
    for (const TCustEntry& e : Page->ShownCustomers())
        names << e.Name;
    // Customer 05 has the one open item; Customer 40 has none and stays because it is selected.
    EXPECT_EQ(names, QStringList({"Customer 05", "Customer 40"}));
}

// Branch tags read again change no customer: the rows stay, as a whole rebuild makes them,
// and are not made again; a list the page has not filled from is filled whatever the store
// says of it.
TEST_F(CustomersPageTest, BranchTagsReadAgainLeaveTheRowsAsARebuildMakesThem)
{
    // Turns a row into one line of its tag, name, badge, hint and two flags, so two pages can be
    // compared by what their rows show.
    const auto rowsText = [](const QList<TCustRow>& rows) {
        QStringList lines;
        for (const TCustRow& r : rows)
            lines << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(r.Tag).arg(r.Name, r.Badge, r.Hint).arg(r.Bold).arg(r.Selected);
        return lines;
    };
    SetComputers(R"({"id":1,"name":"PC-1","customer":"Acme","customer_id":"7"},
                    {"id":2,"name":"PC-2","customer":"Bolt"},{"id":3,"name":"PC-3","customer":"Acme","customer_id":"7"})");
    SetVisitItems({Item(QStringLiteral("a"), QStringLiteral("Bolt"), QStringLiteral("Toner"))});
    NewPage();
    // Passes on only notices with id 0, those about the list as a whole, and not ones for a single
    // computer. The lambda holds the fixture, so it must be unsubscribed before the test ends.
    const int listener = ComputerStore().Subscribe([this](int id) {
        if (id == 0)
            Page->ComputersChanged();
    });
    ClickCustomer(QStringLiteral("Bolt"));
    auto* list = Child<QListWidget>("CustomerList");
    // Kept for its address alone. The same pointer afterwards shows that the row's item was not
    // made again; it is compared and never read through.
    const QListWidgetItem* first = list->item(1);
    for (int id = 1; id <= 3; ++id)
        BranchDb().SetTags(AssetKeyOf(*ComputerStore().Find(id)), QStringLiteral("Kunder > Lager %1").arg(id));
    ComputerStore().BranchesChanged();
    EXPECT_EQ(list->item(1), first);  // not made again
    const QStringList kept = rowsText(Page->CustomerRowsShown());
    // A second page without callbacks fills itself from the same stores. Giving it the same
    // customer makes the selected flag agree too, so its rows are the measure for the ones that
    // were kept.
    TCustomersPage rebuilt(nullptr, {}, {});
    rebuilt.ShowCustomer(Page->CustomerKey(), QStringLiteral("Bolt"), nullptr, QString());
    EXPECT_EQ(kept, rowsText(rebuilt.CustomerRowsShown()));

    // A new list the page did not hear of: filled from it at the next notice.
    ComputerStore().Unsubscribe(listener);
    // With the listener gone the page still shows Acme and Bolt while the store holds Crane. The
    // notice that follows speaks of branches only, so the page must find out by itself that its
    // rows come from an older list.
    SetComputers(R"({"id":4,"name":"PC-4","customer":"Crane"})");
    const int again = ComputerStore().Subscribe([this](int id) {
        if (id == 0)
            Page->ComputersChanged();
    });
    ComputerStore().BranchesChanged();
    EXPECT_NE(CustomerRow(QStringLiteral("Crane")), -1);
    EXPECT_EQ(CustomerRow(QStringLiteral("Acme")), -1);
    ComputerStore().Unsubscribe(again);
    // The branch tags live outside the fixture and would otherwise reach the tests that run later.
    pelidor::testing::ResetBranchDb();
}

// A new list of the same customers (renamed computers) leaves the rows and their items as
// they are; a list with another customer fills them again.
TEST_F(CustomersPageTest, ANewListOfTheSameCustomersKeepsTheRowsAndAnotherFillsThem)
{
    SetComputers(R"({"id":1,"name":"PC-1","customer":"Acme"},{"id":2,"name":"PC-2","customer":"Bolt"})");
    NewPage();
    ClickCustomer(QStringLiteral("Bolt"));
    auto* list = Child<QListWidget>("CustomerList");
    const QListWidgetItem* first = list->item(1);
    // Only the computers' names differ. Keys, customer names and counts are the same, so there is
    // nothing to redraw in the customer list.
    SetComputers(R"({"id":1,"name":"Desk-1","customer":"Acme"},{"id":2,"name":"Desk-2","customer":"Bolt"})");
    Page->ComputersChanged();
    EXPECT_EQ(list->item(1), first);
    EXPECT_EQ(list->count(), 3);

    SetComputers(R"({"id":1,"name":"Desk-1","customer":"Acme"},{"id":3,"name":"PC-3","customer":"Crane"})");
    Page->ComputersChanged();
    // Crane takes Bolt's place and the count stays at three, so the names have to be checked: the
    // count alone could not tell a refilled list from an old one.
    EXPECT_NE(CustomerRow(QStringLiteral("Crane")), -1);
    EXPECT_EQ(CustomerRow(QStringLiteral("Bolt")), -1);
    EXPECT_EQ(list->count(), 3);
}

}  // namespace

namespace pelidor {
// Lets a test put server customers into a page without a server or a wait. The field alone changes
// nothing on screen, so the setter also fills the list, as an arriving answer would need to.
class TCustomersPageAccess {
public:
    static void SetServerCustomers(TCustomersPage& page, const QList<TCustEntry>& server)
    {
        page.FServerCustomers = server;
        page.FillCustomers();
    }
    static const QList<TCustEntry>& ServerCustomers(const TCustomersPage& page) { return page.FServerCustomers; }
};
}  // namespace pelidor

namespace {

// A new list prepared with the page's part: the rows, their order, the selection, the item
// column and the editor come out as a page filled from scratch in the same state shows
// them, whether the page takes the part's rows, keeps its own or (its state changed while
// the list was on its way) makes them again.
enum class TRowsFrom { Kept, Part, Page };
// One run of the handover of prepared rows. From says whose rows must end up on the page: its own
// old ones, the part's, or new ones the page makes because the part was prepared for a state that
// no longer holds.
struct TListPartCase {
    const char* Name;
    const char* Search;
    bool OnlyOpen;
    bool Server;
    bool Visits;
    const char* NewList;
    // Runs after the part is made and before the page is told of the new list, the one moment at
    // which the part can go stale.
    std::function<void(TCustomersPage&)> OnTheWay;  // while the list is prepared
    bool Hidden;                                    // the new list comes while the page is hidden
    TRowsFrom From;
};

// The starting point for the four lists below: Acme with two computers under id 7, Bolt and Crane
// with one each and keyed by name.
const char* const kBaseList = R"({"id":1,"name":"PC-1","customer":"Acme","customer_id":7},
    {"id":2,"name":"PC-2","customer":"Acme","customer_id":7},{"id":3,"name":"PC-3","customer":"Bolt"},
    {"id":4,"name":"PC-4","customer":"Crane"})";
const char* const kSameCustomers = R"({"id":1,"name":"Desk-1","customer":"Acme","customer_id":7},
    {"id":2,"name":"Desk-2","customer":"Acme","customer_id":7},{"id":3,"name":"Desk-3","customer":"Bolt"},
    {"id":4,"name":"Desk-4","customer":"Crane"})";
// Borders is new and, like Bolt, matches the search "bo". PC-2 is gone as well, so Acme's count
// falls from 2 to 1.
const char* const kAdded = R"({"id":1,"name":"PC-1","customer":"Acme","customer_id":7},
    {"id":3,"name":"PC-3","customer":"Bolt"},{"id":4,"name":"PC-4","customer":"Crane"},
    {"id":5,"name":"PC-5","customer":"Borders"})";
const char* const kRemoved = R"({"id":1,"name":"PC-1","customer":"Acme","customer_id":7},
    {"id":3,"name":"PC-3","customer":"Bolt"})";
// The id stays 7 while the name changes, so the key customer:7 is the same and only the name shows
// that the row must be redone.
const char* const kRenamed = R"({"id":1,"name":"PC-1","customer":"Acme Group","customer_id":7},
    {"id":3,"name":"PC-3","customer":"Bolt"},{"id":4,"name":"PC-4","customer":"Crane"})";

QString BoltKey()
{
    return MakeCustomerKey(0, QStringLiteral("Bolt"));
}

TEST_F(CustomersPageTest, ANewListWithThePagesPartShowsWhatAFillFromScratchShows)
{
    const QList<TCustEntry> server = {{QStringLiteral("customer:7"), QStringLiteral("Acme Ltd (server)"), 0, 40},
                                      {QStringLiteral("customer:9"), QStringLiteral("Zeta"), 0, 12}};
    // Makes an action that types into the search box; setText sends textChanged when the text
    // differs, so the page reacts as to a user. The lambda keeps the bare pointer, so the text has
    // to be a literal or something else that lives as long.
    const auto typeSearch = [](const char* text) {
        return [text](TCustomersPage& page) {
            page.findChild<QLineEdit*>(QStringLiteral("CustomerSearch"))->setText(QString::fromUtf8(text));
        };
    };
    // The later cases change what the part was made for. For example, Crane has only a waiting
    // item when the part is made under "only open"; the item added on the way gives it an open
    // one, so rows taken from the part would leave Crane out.
    const std::vector<TListPartCase> cases = {
        {"same customers", "", false, false, false, kSameCustomers, {}, false, TRowsFrom::Kept},
        {"same customers, server and visits, only open", "", true, true, true, kSameCustomers, {}, false,
         TRowsFrom::Kept},
        {"a customer added under a search", "bo", false, false, true, kAdded, {}, false, TRowsFrom::Part},
        {"a customer removed, server customers", "", false, true, false, kRemoved, {}, false, TRowsFrom::Part},
        {"a customer renamed, visits", "", false, false, true, kRenamed, {}, false, TRowsFrom::Part},
        {"a search typed on the way", "", false, false, true, kAdded, typeSearch("cr"), false, TRowsFrom::Page},
        {"the search cleared on the way", "bo", false, true, false, kAdded, typeSearch(""), false, TRowsFrom::Page},
        {"an item added on the way", "", true, false, true, kRenamed,
         [](TCustomersPage&) { AddVisitItem(Item(QStringLiteral("e"), QStringLiteral("Crane"), QStringLiteral("Cable"))); },
         false, TRowsFrom::Page},
        {"another customer picked on the way", "", false, false, true, kRemoved,
         [](TCustomersPage& page) { page.ShowCustomer(QString(), QString(), nullptr, QString()); }, false,
         TRowsFrom::Page},
        {"the server's customers arrive on the way", "", false, false, false, kAdded,
         [server](TCustomersPage& page) { TCustomersPageAccess::SetServerCustomers(page, server); }, false,
         TRowsFrom::Page},
        {"hidden, then shown", "", false, true, true, kAdded, {}, true, TRowsFrom::Part},
        {"hidden, a search typed, then shown", "", false, false, true, kRemoved, typeSearch("a"), true,
         TRowsFrom::Page},
    };
    for (const TListPartCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetComputers(kBaseList);
        SetVisitItems(c.Visits ? QList<TVisitItem>{Item(QStringLiteral("a"), QStringLiteral("Bolt"), QStringLiteral("Toner")),
                                                   Waiting(Item(QStringLiteral("b"), QStringLiteral("Crane"),
                                                                QStringLiteral("Later")),
                                                           Day(2026, 4, 1)),
                                                   Done(Item(QStringLiteral("c"), QStringLiteral("Acme"),
                                                             QStringLiteral("Old")),
                                                        Day(2026, 3, 2)),
                                                   Item(QStringLiteral("d"), QStringLiteral("Dunmore"),
                                                        QStringLiteral("Keys"))}
                               : QList<TVisitItem>{});
        NewPage();
        if (c.Server)
            TCustomersPageAccess::SetServerCustomers(*Page, server);
        // Bolt is selected in every case, with its item "a" in the editor when there are visits,
        // so the handover is also seen to leave the selection and the editor alone.
        Page->ShowCustomer(BoltKey(), QStringLiteral("Bolt"), nullptr, c.Visits ? QStringLiteral("a") : QString());
        Child<QLineEdit>("CustomerSearch")->setText(QString::fromUtf8(c.Search));
        Child<QCheckBox>("OnlyOpen")->setChecked(c.OnlyOpen);
        auto* list = Child<QListWidget>("CustomerList");
        // Taken after the search and the check box are set, since both can fill the list again and
        // replace its items.
        const QListWidgetItem* firstItem = list->item(0);
        const QList<TCustRow> before = Page->CustomerRowsShown();

        // The window asks for a list: the maker copies the page's state; the list is prepared.
        const TCustomersListAsk ask = Page->ListAsk();
        // The order matters: the state is copied while the old list is still in place, then the
        // list is replaced, then the part is made from the new computers and the copied state. The
        // page itself knows of none of this yet.
        SetComputers(c.NewList);
        const std::shared_ptr<const TCustomersListPart> part = MakeCustomersListPart(ComputerStore().Computers(), &ask);
        Page->SetListPart([part] { return part; });
        if (c.OnTheWay)
            c.OnTheWay(*Page);
        if (c.Hidden) {
            Page->hide();
            // Copied after the change on the way, because typing a search may already have altered
            // the rows. What must not alter them is the notice that comes while the page is
            // hidden.
            const QList<TCustRow> shownHidden = Page->CustomerRowsShown();
            Page->ComputersChanged();
            EXPECT_EQ(Page->CustomerRowsShown(), shownHidden);  // waits for the page's showing
            Page->show();
        } else {
            Page->ComputersChanged();
        }

        switch (c.From) {
        case TRowsFrom::Kept:
            // Compares addresses, not contents. A QList shares its buffer when copied, so equal
            // addresses mean the part handed back the very rows the page had passed in with its
            // state.
            EXPECT_EQ(part->Rows.constData(), ask.Shown.constData());
            EXPECT_EQ(Page->CustomerRowsShown(), before);
            EXPECT_EQ(list->item(0), firstItem);
            break;
        case TRowsFrom::Part:
            EXPECT_NE(Page->CustomerRowsShown(), before);
            // The same buffer again: the page took the part's rows over instead of making equal
            // ones itself.
            EXPECT_EQ(Page->CustomerRowsShown().constData(), part->Rows.constData());
            break;
        case TRowsFrom::Page:
            // A different buffer shows that the page refused the part. Whether the rows it made
            // are right is settled by the comparison with the fresh page below.
            EXPECT_NE(Page->CustomerRowsShown().constData(), part->Rows.constData());
            break;
        }

        // A page in the same state filled from scratch.
        TCustomersPage fresh(nullptr, {}, {});
        // The fresh page reads the stores while it is made; what the stores do not hold, namely
        // server customers, search, check box, selection and open item, is copied over from the
        // page under test.
        TCustomersPageAccess::SetServerCustomers(fresh, TCustomersPageAccess::ServerCustomers(*Page));
        fresh.findChild<QLineEdit*>(QStringLiteral("CustomerSearch"))->setText(Child<QLineEdit>("CustomerSearch")->text());
        fresh.findChild<QCheckBox*>(QStringLiteral("OnlyOpen"))->setChecked(Child<QCheckBox>("OnlyOpen")->isChecked());
        // Two names are enough, as the cases leave either Bolt selected or nobody.
        const QString name = Page->CustomerKey().isEmpty() ? QString() : QStringLiteral("Bolt");
        fresh.ShowCustomer(Page->CustomerKey(), name, nullptr, Page->EditId());
        EXPECT_EQ(Page->CustomerRowsShown(), fresh.CustomerRowsShown());
        EXPECT_EQ(Page->ShownCustomers(), fresh.ShownCustomers());
        EXPECT_EQ(Page->CustomerKey(), fresh.CustomerKey());
        EXPECT_EQ(Page->EditId(), fresh.EditId());
        if (!Page->EditId().isEmpty()) {
            EXPECT_EQ(Child<QLineEdit>("EdTitle")->text(), fresh.findChild<QLineEdit*>(QStringLiteral("EdTitle"))->text());
        }
        EXPECT_EQ(Page->ShownItems().size(), fresh.ShownItems().size());
        // An ASSERT, since the loop uses the widget's count to index the page's rows.
        ASSERT_EQ(list->count(), Page->CustomerRowsShown().size());
        for (int i = 0; i < list->count(); ++i)
            EXPECT_EQ(list->item(i)->text(), Page->CustomerRowsShown()[i].Name);
        // Gone before the next case sets its items, which this page would otherwise react to.
        Page.reset();
    }
}

TEST_F(CustomersPageTest, RightClickAnswersOnlyOnItemRows)
{
    SetComputers(R"({"id":1,"name":"PC-1","customer":"Acme"})");
    SetVisitItems({Item(QStringLiteral("a"), QStringLiteral("Acme"), QStringLiteral("Toner"))});
    NewPage();
    // A right click on a customer row or far outside the page must be answered with false and open
    // no menu.
    EXPECT_FALSE(Page->RightClickAt(Page->CustomerRowPoint(1, 40)));
    EXPECT_FALSE(Page->RightClickAt(QPoint(-5000, -5000)));
    ASSERT_TRUE(Page->RightClickAt(Page->ItemRowPoint(0, 100)));
    ASSERT_EQ(Menus.size(), 1);
    EXPECT_EQ(Menus[0].Captions, QStringList({"Done", "Change...", "Copy text", "Remove"}));

    // The selection changes while the menu is still open, so Remove has to work without leaning on
    // the row it was opened from.
    ClickCustomer(QStringLiteral("Acme"));
    Menus[0].Actions[3]();  // Remove, from the item copied when the menu opened
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("Removed from the list: Toner"), false));
    EXPECT_FALSE(Page->RightClickAt(Page->ItemRowPoint(0, 100)));  // the message row
}

// ---- the item column -----------------------------------------------------------------------------

TEST_F(CustomersPageTest, ClicksInARowTickOpenTheEditorOrOpenTheComputer)
{
    SetComputers(R"({"id":1,"name":"PC-1","customer":"Acme"})");
    TVisitItem withPc = Item(QStringLiteral("a"), QStringLiteral("Acme"), QStringLiteral("Toner"));
    // Key and name together give the row a computer to open; the key has the form the store's
    // computer 1 gets, id:1.
    withPc.AssetKey = QStringLiteral("id:1");
    withPc.AssetName = QStringLiteral("PC-1");
    SetVisitItems({withPc});
    QStringList opened;
    OnVisitOpenComputer = [&opened](const QString& key, const QString& name, bool onPage) {
        opened << key + QLatin1Char('|') + name + (onPage ? "|page" : "|window");
    };
    NewPage();
    ClickCustomer(QStringLiteral("Acme"));
    const int width = Child<QListWidget>("VisitItems")->viewport()->width();
    ClickItem(0, width - 20);
    EXPECT_EQ(opened, QStringList({"id:1|PC-1|window"}));
    // Opening the computer must not tick the item as well.
    EXPECT_TRUE(Stored(QStringLiteral("a")).IsOpen());

    ClickItem(0, 37);
    EXPECT_EQ(Page->EditId(), QStringLiteral("a"));
    EXPECT_FALSE(Child<QWidget>("EdOpenComputer")->isHidden());

    // One pixel left of the click before: 36 is still the tick area and 37 already the text. The
    // two clicks pin the border between them.
    ClickItem(0, 36);
    EXPECT_FALSE(Stored(QStringLiteral("a")).IsOpen());
    // A tick in the row asks for no note, so the note stays empty, unlike Done in the editor,
    // which takes one along.
    EXPECT_TRUE(Stored(QStringLiteral("a")).DoneNote.isEmpty());
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("Done: Toner"), false));
}

// The editor and the title rows at page widths that give a wide and a narrow item column:
// no caption runs into its box, the person's box shows its prompt, Close sits beside Save,
// Done and Remove where they fit, no gap stands above the buttons, the title stays whole
// and "Show done" sits beside "Copy list".
TEST_F(CustomersPageTest, TheEditorAndTheTitleKeepEverythingWholeInWideAndNarrowColumns)
{
    SetVisitItems({Item(QStringLiteral("a"), QStringLiteral("Acme"), QStringLiteral("Toner")),
                   Waiting(Item(QStringLiteral("w"), QStringLiteral("Acme"), QStringLiteral("Later")), Day(2026, 6, 1))});
    NewPage();
    ClickCustomer(QStringLiteral("Acme"));
    ClickItem(0, 200);
    ASSERT_EQ(Page->EditId(), QStringLiteral("a"));
    auto* editor = Child<QWidget>("ItemEditor");
    for (int width : {1400, 1100, 800, 640, 520}) {
        SCOPED_TRACE(width);
        // The new size reaches the children through events, so the windows are settled before
        // anything is measured.
        Page->resize(width, 760);
        SettleWindows();
        auto* person = Child<QLineEdit>("EdPerson");
        if (width >= 1400) {
            EXPECT_EQ(person->width(), 220);  // beside the computer and the day
        }
        EXPECT_GE(person->width(), person->fontMetrics().horizontalAdvance(person->placeholderText()) + 12);
        // The captions share one object name, so they are found together. The hidden ones are
        // skipped because their width says nothing about the layout.
        for (QLabel* caption : editor->findChildren<QLabel*>(QStringLiteral("EditorCaption")))
            if (caption->isVisibleTo(editor)) {
                EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()) + 4)
                    << caption->text().toStdString();
            }
        // Brings the widgets into the editor's own coordinates, so that they can be compared
        // whatever parent they sit in.
        const auto inEditor = [editor](QWidget* w) { return QRect(w->mapTo(editor, QPoint(0, 0)), w->size()); };
        const QRect save = inEditor(Child<QWidget>("EdSave"));
        const QRect remove = inEditor(Child<QWidget>("EdRemove"));
        const QRect close = inEditor(Child<QWidget>("EdClose"));
        const QRect info = inEditor(Child<QWidget>("EdInfo"));
        EXPECT_TRUE(editor->rect().contains(close));
        // Below 800 pixels Close may move to a line of its own; it then only has to stay inside
        // the editor.
        if (width >= 800) {
            EXPECT_EQ(close.top(), save.top()) << "Close beside the others";
            EXPECT_GT(close.left(), remove.right());
        }
        // QRect::bottom() is the last pixel row inside, so touching widgets differ by 1 and a
        // limit of 12 allows a gap of 11. The check between "Copy list" and "Show done" works the
        // same way, 16 allowing 15.
        EXPECT_LE(save.top() - info.bottom(), 12) << "no gap above the buttons";
        EXPECT_GE(editor->height() - close.bottom(), 4);
        auto* title = Child<QLabel>("VisitTitle");
        EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text())) << "the title whole";
        auto* count = Child<QLabel>("VisitCount");
        // Measures the room left inside the label's margins, which is what the text really gets.
        EXPECT_GE(count->contentsRect().width(), count->fontMetrics().horizontalAdvance(count->text()));
        // The check box's caption folds rather than being cut by a narrow customer list.
        auto* onlyOpen = Child<QCheckBox>("OnlyOpen");
        // Measured line by line because the caption may be folded; the 20 pixels leave room for
        // the box itself. Simplifying the text turns the line breaks back into blanks, which shows
        // that folding lost no word.
        for (const QString& line : onlyOpen->text().split(QLatin1Char('\n')))
            EXPECT_LE(onlyOpen->fontMetrics().horizontalAdvance(line) + 20, onlyOpen->width());
        EXPECT_EQ(onlyOpen->text().simplified(), QStringLiteral("Only customers with open items"));
        const QWidget* copy = Child<QWidget>("CopyList");
        const QWidget* done = Child<QWidget>("ShowDone");
        EXPECT_EQ(copy->y(), done->y());
        EXPECT_LE(done->x() - copy->geometry().right(), 16) << "Show done beside Copy list";
    }

    // Only waiting items: the list head says so as the count beside the title does.
    SetVisitItems({Waiting(Item(QStringLiteral("w"), QStringLiteral("Acme"), QStringLiteral("Later")), Day(2026, 6, 1))});
    SettleWindows();
    EXPECT_EQ(Child<QLabel>("VisitCount")->text(), QStringLiteral("0 open, 1 waiting for a later day"));
    EXPECT_EQ(Child<QLabel>("ListHead")->text(), QStringLiteral("On the list \u00B7 1 waiting"));
}

TEST_F(CustomersPageTest, DoneInTheEditorSavesChangedTextsButNeverTheDay)
{
    SetVisitItems({Item(QStringLiteral("a"), QStringLiteral("Acme"), QStringLiteral("Toner")),
              Item(QStringLiteral("b"), QStringLiteral("Acme"), QStringLiteral("Backup"))});
    NewPage();
    Page->ShowCustomer(QStringLiteral("name:ACME"), QStringLiteral("Acme"), nullptr, QStringLiteral("a"));
    Child<QLineEdit>("EdTitle")->setText(QStringLiteral(" Toner upstairs "));
    // A valid day, so it is not left out for being unreadable: Done takes over the title and the
    // note but must leave the day at 0.
    Child<QLineEdit>("EdNotBefore")->setText(QStringLiteral("2027-01-15"));
    Child<QLineEdit>("EdDoneNote")->setText(QStringLiteral("  new cartridge "));
    Child<QPushButton>("EdDone")->click();
    TVisitItem a = Stored(QStringLiteral("a"));
    EXPECT_EQ(a.Title, QStringLiteral("Toner upstairs"));
    EXPECT_EQ(a.NotBefore, 0);
    EXPECT_EQ(a.DoneNote, QStringLiteral("new cartridge"));
    EXPECT_FALSE(a.IsOpen());
    // The status names the title as just saved and trimmed, not the one the item had before.
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("Done: Toner upstairs"), false));
    EXPECT_TRUE(Page->EditId().isEmpty());

    // An emptied title still ticks it; the old title stays.
    Page->ShowCustomer(QStringLiteral("name:ACME"), QStringLiteral("Acme"), nullptr, QStringLiteral("b"));
    Child<QLineEdit>("EdTitle")->setText(QStringLiteral("   "));
    Child<QPushButton>("EdDone")->click();
    EXPECT_EQ(Stored(QStringLiteral("b")).Title, QStringLiteral("Backup"));
    EXPECT_FALSE(Stored(QStringLiteral("b")).IsOpen());
}

TEST_F(CustomersPageTest, SaveRefusesAnEmptyTitleAndADayThatDoesNotExist)
{
    SetVisitItems({Item(QStringLiteral("a"), QStringLiteral("Acme"), QStringLiteral("Toner"))});
    NewPage();
    Page->ShowCustomer(QStringLiteral("name:ACME"), QStringLiteral("Acme"), nullptr, QStringLiteral("a"));
    Child<QLineEdit>("EdTitle")->setText(QString());
    Child<QPushButton>("EdSave")->click();
    EXPECT_EQ(LastStatus(),
              std::make_pair(QStringLiteral("What is to be done cannot be empty (Remove takes the item away)."), true));
    Child<QLineEdit>("EdTitle")->setText(QStringLiteral("Toner"));
    // Well formed, yet February 2027 has 28 days. The day must be refused, not moved on into
    // March.
    Child<QLineEdit>("EdNotBefore")->setText(QStringLiteral("2027-02-30"));
    Child<QPushButton>("EdSave")->click();
    EXPECT_EQ(LastStatus(),
              std::make_pair(QStringLiteral("\"Not before\" takes a day such as 2027-01-15, or nothing."), true));
    EXPECT_EQ(Page->EditId(), QStringLiteral("a"));  // still open with what was typed

    // The locale's short form is taken as well as the ISO one, and this save succeeds with the
    // same editor that was refused twice.
    Child<QLineEdit>("EdNotBefore")->setText(QStringLiteral("4/2/2026"));
    Child<QPlainTextEdit>("EdNotes")->setPlainText(QStringLiteral("upstairs\nleft"));
    Child<QPushButton>("EdSave")->click();
    EXPECT_EQ(Stored(QStringLiteral("a")).NotBefore, Day(2026, 4, 2));
    EXPECT_EQ(Stored(QStringLiteral("a")).Notes, QStringLiteral("upstairs\nleft"));
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("Saved: Toner"), false));
}

TEST_F(CustomersPageTest, ItemsListOpenThenWaitingThenDoneWithTheirCounts)
{
    // Given out of order on purpose. Open items come oldest first (1 February, 10 March), waiting
    // ones by their day (1 April, 1 June) and done ones latest first (5 March, 1 March). Borka's
    // item must show up nowhere.
    SetVisitItems({Item(QStringLiteral("new"), QStringLiteral("Acme"), QStringLiteral("New"), Day(2026, 3, 10)),
              Item(QStringLiteral("old"), QStringLiteral("Acme"), QStringLiteral("Old"), Day(2026, 2, 1)),
              Waiting(Item(QStringLiteral("w2"), QStringLiteral("Acme"), QStringLiteral("W2")), Day(2026, 6, 1)),
              Waiting(Item(QStringLiteral("w1"), QStringLiteral("Acme"), QStringLiteral("W1")), Day(2026, 4, 1)),
              Done(Item(QStringLiteral("d1"), QStringLiteral("Acme"), QStringLiteral("D1")), Day(2026, 3, 1)),
              Done(Item(QStringLiteral("d2"), QStringLiteral("Acme"), QStringLiteral("D2")), Day(2026, 3, 5)),
              Item(QStringLiteral("x"), QStringLiteral("Borka"), QStringLiteral("Other"))});
    NewPage();
    ClickCustomer(QStringLiteral("Acme"));
    auto ids = [this] {
        QStringList out;
        for (const TVisitItem& item : Page->ShownItems())
            out << item.Id;
        return out;
    };
    EXPECT_EQ(ids(), QStringList({"old", "new", "w1", "w2"}));
    EXPECT_EQ(Child<QLabel>("VisitCount")->text(), QStringLiteral("2 open, 2 waiting for a later day"));
    EXPECT_EQ(Child<QPushButton>("ShowDone")->text(), QStringLiteral("Show done (2)"));
    EXPECT_EQ(Child<QLabel>("ListHead")->text(), QStringLiteral("On the list \u00B7 2 open, 2 waiting"));
    // The badge counts the two open items and leaves the two waiting ones out.
    EXPECT_EQ(Page->CustomerRowsShown()[CustomerRow(QStringLiteral("Acme"))].Badge, QStringLiteral("2"));

    Child<QPushButton>("ShowDone")->click();
    EXPECT_EQ(ids(), QStringList({"old", "new", "w1", "w2", "d2", "d1"}));
    EXPECT_EQ(Child<QLabel>("ListHead")->text(), QStringLiteral("On the list (open, then done) \u00B7 2 open, 2 waiting"));
    // Index 2 is "w1". Both days fall in the clock's year, so they are written without it.
    EXPECT_EQ(VisitDetailText(Page->ShownItems()[2], true),
              QStringLiteral("not before 1 Apr   \u00B7   added 1 Mar by tech1"));

    // Copy list: waiting ones, never done ones, in the order shown.
    Child<QPushButton>("CopyList")->click();
    // Four are the two open and two waiting items, although six rows are shown while the done ones
    // are visible.
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("Copied 4 items. Paste them into a note or an email."), false));
    const QString copied = ClipboardText();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("Next visit: Acme (14 Mar 2026)")));
    EXPECT_LT(copied.indexOf(QStringLiteral("Old")), copied.indexOf(QStringLiteral("W2")));
    EXPECT_FALSE(copied.contains(QStringLiteral("D1")));

    // "Show done" is still on, so a row remains on screen; with nothing open or waiting there is
    // still nothing to copy, and that is not reported as an error.
    SetVisitItems({Done(Item(QStringLiteral("d1"), QStringLiteral("Acme"), QStringLiteral("D1")), Day(2026, 3, 1))});
    Child<QPushButton>("CopyList")->click();
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("Nothing open to copy."), false));
}

TEST_F(CustomersPageTest, OpeningAnItemFromAllCustomersKeepsAllAndFromAnotherSwitches)
{
    SetVisitItems({Item(QStringLiteral("a"), QStringLiteral("Acme"), QStringLiteral("Toner")),
              Item(QStringLiteral("b"), QStringLiteral("Borka"), QStringLiteral("Backup"))});
    NewPage();
    ClickItem(0, 100);
    EXPECT_EQ(Page->EditId(), QStringLiteral("a"));
    EXPECT_TRUE(Page->CustomerKey().isEmpty());
    // Without a customer selected the editor cannot offer a choice of computer; the last check of
    // this test shows the button enabled once Borka is selected.
    EXPECT_FALSE(Child<QPushButton>("EdComputer")->isEnabled());

    ClickCustomer(QStringLiteral("Acme"));
    // The two arguments disagree: Acme is asked for, but item "b" is Borka's. The item wins, so
    // the editor never shows an item of a customer who is not the selected one.
    Page->ShowCustomer(QStringLiteral("name:ACME"), QStringLiteral("Acme"), nullptr, QStringLiteral("b"));
    EXPECT_EQ(Page->CustomerKey(), QStringLiteral("name:BORKA"));
    EXPECT_EQ(Page->EditId(), QStringLiteral("b"));
    EXPECT_TRUE(Child<QPushButton>("EdComputer")->isEnabled());
}

TEST_F(CustomersPageTest, AddingKeepsPersonAndComputerAndRefusesWithoutText)
{
    SetComputers(R"({"id":1,"name":"PC-1","customer":"Acme"})");
    SetVisitItems({});
    NewPage();
    EXPECT_FALSE(Child<QWidget>("AddRow")->isEnabled());  // no customer picked

    Page->ShowCustomer(QStringLiteral("name:ACME"), QStringLiteral("Acme"), ComputerStore().Find(1), QString());
    // Blanks count as no text, so the item is refused with an error status. The single item found
    // later shows that this attempt stored nothing.
    Child<QLineEdit>("NewText")->setText(QStringLiteral("  "));
    Child<QPushButton>("AddItem")->click();
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("Type what is to be done on the next visit first."), true));

    Child<QLineEdit>("NewText")->setText(QStringLiteral(" Toner "));
    Child<QLineEdit>("NewPerson")->setText(QStringLiteral("Tovrin"));
    Child<QPushButton>("AddItem")->click();
    EXPECT_EQ(LastStatus(), std::make_pair(QStringLiteral("Added to the Next visit list of Acme: Toner"), false));
    ASSERT_EQ(AllVisitItems().size(), 1);
    const TVisitItem added = AllVisitItems()[0];
    EXPECT_EQ(added.Title, QStringLiteral("Toner"));
    EXPECT_EQ(added.PersonName, QStringLiteral("Tovrin"));
    EXPECT_EQ(added.AssetKey, QStringLiteral("id:1"));
    // Only the text is cleared. Person and computer stay, so several things for the same desk can
    // be typed one after another.
    EXPECT_TRUE(Child<QLineEdit>("NewText")->text().isEmpty());
    EXPECT_EQ(Child<QLineEdit>("NewPerson")->text(), QStringLiteral("Tovrin"));
    EXPECT_EQ(Page->NewComputerKey(), QStringLiteral("id:1"));
}

TEST_F(CustomersPageTest, ComputerPickMenuOfACustomerWithoutComputers)
{
    SetComputers(R"({"id":2,"name":"pc-b","customer":"Acme"},{"id":1,"name":"PC-A","customer":"Acme"})");
    // Borka is known through this item alone, which makes a customer in the list who has no
    // computers.
    SetVisitItems({Item(QStringLiteral("x"), QStringLiteral("Borka"), QStringLiteral("Toner"))});
    NewPage();
    ClickCustomer(QStringLiteral("Borka"));
    Child<QPushButton>("NewComputer")->click();
    ASSERT_EQ(Menus.size(), 1);
    EXPECT_EQ(Menus[0].Captions, QStringList({"No computer", "Borka has no computers in the list"}));
    // The second line is a message and not a choice, so its action is empty.
    EXPECT_FALSE(bool(Menus[0].Actions[1]));

    ClickCustomer(QStringLiteral("Acme"));
    Child<QPushButton>("NewComputer")->click();
    // The names are sorted: PC-A comes first although the list gives pc-b first. "No computer"
    // takes index 0, so index 2 is pc-b with id 2.
    EXPECT_EQ(Menus[1].Captions, QStringList({"No computer", "PC-A", "pc-b"}));
    Menus[1].Actions[2]();
    EXPECT_EQ(Child<QPushButton>("NewComputer")->text(), QStringLiteral("Computer: pc-b"));
    EXPECT_EQ(Page->NewComputerKey(), QStringLiteral("id:2"));
}

// ---- day texts ---------------------------------------------------------------------------------------

TEST_F(CustomersPageTest, DayTextsReadStrictIsoOrTheLocaleShortForm)
{
    struct Case {
        const char* Text;
        bool Ok;
        double Day;
    };
    // Blank text is a valid answer and means no day, which is 0. A two-digit year is read as this
    // century, so 1/15/27 is 2027. A text that starts like an ISO day but has a letter in it is
    // refused.
    const Case cases[] = {
        {"", true, 0},
        {"  ", true, 0},
        {"2027-01-15", true, Day(2027, 1, 15)},
        {"2027-02-30", false, 0},
        {"2027-1x-15", false, 0},
        {"1/15/2027", true, Day(2027, 1, 15)},
        {"1/15/27", true, Day(2027, 1, 15)},
        {"next week", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that a blank text passes only if the function really writes the 0.
        double day = -1;
        EXPECT_EQ(ParseVisitDay(QString::fromUtf8(c.Text), day), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(day, c.Day) << c.Text;
        }
    }
    {
        // German for this block only; the day texts checked after it are written in English again.
        LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
        double day = 0;
        EXPECT_TRUE(ParseVisitDay(QStringLiteral("15.01.27"), day));
        EXPECT_EQ(day, Day(2027, 1, 15));
    }
    // The year is left out when it is the clock's own, 2026, and written otherwise. No day, 0,
    // gives an empty text.
    EXPECT_EQ(FormatVisitDay(Day(2026, 4, 2)), QStringLiteral("2 Apr"));
    EXPECT_EQ(FormatVisitDay(Day(2027, 4, 2)), QStringLiteral("2 Apr 2027"));
    EXPECT_EQ(FormatVisitDay(0), QString());
}

// ---- in the window: the Next visit list when the server comes back -----------------------------

class CustomersWindowTest : public EnvTest {
protected:
    // The backend and the pages are installed before a test makes the form. The error hook takes
    // the text and does nothing, so that no message box waits for a click during the run.
    void SetUp() override
    {
        ResetWindowState();
        InstallLocalBackend();
        InstallWorkbench();
        InstallEmbeddedPages();
        pelidor::testing::SetErrorBoxHook([](const QString&) {});
    }
    void TearDown() override
    {
        Form.reset();
        SettleWindows();
        ResetWindowState();
        pelidor::testing::SetErrorBoxHook({});
    }
    std::unique_ptr<TMainForm> Form;
};

// The window's new list comes with the Customers page's part made for the page's state of
// the moment: the page in front shows the part's rows, which are those a fill from scratch
// gives; a page behind takes them when it comes to the front.
TEST_F(CustomersWindowTest, TheWindowsNewListBringsTheRowsThePageShows)
{
    // Writes 60 made-up computers, spread over the given number of customers, to the cache that
    // the window reads in the standalone mode chosen below.
    const auto saveList = [](int customers) {
        test::TSyntheticOptions options;
        options.CustomerCount = customers;
        SaveSyncroCache(test::SyntheticComputerList(60, options));
    };
    saveList(8);
    test::OpenSampleWindow(Form, [](TAppSettings& s) { s.StandaloneData = QStringLiteral("syncro"); });
    Form->show();
    Form->ShowPage(piCustomers);
    TCustomersPage* page = WorkbenchOf(*Form).Customers;
    ASSERT_NE(page, nullptr);
    auto* search = page->findChild<QLineEdit*>(QStringLiteral("CustomerSearch"));
    search->setText(QStringLiteral("kunde"));
    // The serial is read before the refresh, so the wait cannot mistake the old list for the new
    // one. It also waits until no background work is left, because the rows are compared straight
    // afterwards.
    const auto readAgain = [&](int customers) {
        saveList(customers);
        const quint64 serial = ComputerStore().ListSerial();
        Form->RefreshComputers();
        EXPECT_TRUE(WaitUntil([&] { return ComputerStore().ListSerial() != serial && BackgroundWorkCount() == 0; }));
        SettleWindows();
    };
    readAgain(9);
    const auto part = Form->ListPart<TCustomersListPart>(kCustomersListPart);
    ASSERT_TRUE(part);
    ASSERT_TRUE(part->HasRows);
    // The part carries the search that stood in the page when it was asked for. If this differed
    // from the box, the page would have to make its own rows and the address check below would
    // fail.
    EXPECT_EQ(part->State.Search, QStringLiteral("kunde"));
    EXPECT_EQ(page->CustomerRowsShown().constData(), part->Rows.constData());
    EXPECT_EQ(page->ShownCustomers(), part->ShownCustomers);
    TCustomersPage fresh(nullptr, {}, {});
    fresh.findChild<QLineEdit*>(QStringLiteral("CustomerSearch"))->setText(QStringLiteral("kunde"));
    EXPECT_EQ(page->CustomerRowsShown(), fresh.CustomerRowsShown());
    EXPECT_EQ(page->CustomerRowsShown().size(), 10);  // "All customers" and the nine

    // Behind another page the list waits; brought to the front, the page shows it at once.
    Form->ShowPage(piComputers);
    // Ten customers are now in the store, yet the page behind keeps its 10 rows, "All customers"
    // and the earlier nine. Coming to the front brings 11, and the shared buffer shows that they
    // were the part's rows.
    readAgain(10);
    EXPECT_EQ(page->CustomerRowsShown().size(), 10);
    Form->ShowPage(piCustomers);
    EXPECT_EQ(page->CustomerRowsShown().size(), 11);
    EXPECT_EQ(page->CustomerRowsShown().constData(),
              Form->ListPart<TCustomersListPart>(kCustomersListPart)->Rows.constData());
}

TEST_F(CustomersWindowTest, TheListsErrorGoesOnceTheServerAnswersAgain)
{
    FixtureServer server;
    // Holds for requests without an answer of their own, so the list and the connection check fail
    // alike.
    server.SetDefault(FixtureAnswer::Dropped());  // no answer at all
    TAppSettings settings;
    settings.Load();
    settings.Mode = QStringLiteral("server");
    settings.ServerUrl = server.BaseUrl();
    settings.ServerToken = QStringLiteral("tech-key");
    // Saved before the form is made, so that the window starts in server mode with this address.
    settings.Save();
    Form = std::make_unique<TMainForm>();
    Form->ShowPage(piCustomers);
    auto* note = Form->findChild<QLabel*>(QStringLiteral("VisitNote"));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return note->text().startsWith(QLatin1String("Cannot reach the backend at ")); }));
    SettleWindows();
    EXPECT_FALSE(note->isHidden());

    // From here the server answers everything, with an empty object where no route is set. The
    // item list needs its own answer to be read as an empty list.
    server.SetDefault(FixtureAnswer::Json(200, "{}"));
    server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/customer-items"), FixtureAnswer::Json(200, R"({"items":[]})"));
    server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FixtureAnswer::Json(200, R"({"name":"Ana"})"));
    // Checks the connection at once instead of waiting for the window to do it in its own time.
    // Nothing else is touched: coming online must by itself make the page read the list again and
    // hide the note.
    Form->ConnCheckNow();
    ASSERT_TRUE(WaitUntil([] { return GetServerConn().State == ssOnline; }));
    EXPECT_TRUE(WaitUntil([&] { return note->isHidden(); }));
    // The stored error must be gone too, not just the label hidden, or the note could come back at
    // the next refresh.
    EXPECT_EQ(VisitItemsError(), QString());
}

}  // namespace
