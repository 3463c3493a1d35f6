/*
 * Checks the computers table from its parts up to the working window. The first tests take the
 * functions alone: the settings text becomes a column layout, records become cell texts and sort
 * values, and an order is built from them. The window tests open a form, put three known computers
 * in the store and drive the table through title clicks, menus, zoom and searches. Columns are
 * named by tag and not by place, since places change when columns move. A changed search or list
 * reaches the rows through BuildTree, and what was saved is read back from the settings file.
 */
#include "workbench/computers/ComputersTable.h"
#include "workbench/computers/ComputersTableView.h"

#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/settings/SettingsPage.h"
#include "computers/ComputerStore.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "core/Settings.h"
#include "look/Zoom.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "sources/LocalBackend.h"
#include "fixtures/SyntheticComputers.h"
#include "support/TestEnv.h"
#include "support/TestRecords.h"
#include "support/WindowState.h"
#include "workbench/SampleWindow.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QTimeZone>
#include <QLabel>
#include <QTableView>

// It has to be in the global namespace, where argument-dependent lookup for QString finds it;
// GoogleTest uses it to print the strings of a failed comparison.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::WaitUntil;

namespace {

// The functions under test take the time as an argument. With this fixed one an age such as "59
// minutes" comes out the same on each run.
const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);

// A computer record with the members the table reads; more members as name/text pairs.
JsonValue Record(int id, const QString& name, std::initializer_list<std::pair<const char*, QString>> more = {})
{
    // The id is a number, but the further members are texts, even byte counts and times. The table
    // has to read its sort numbers out of such texts.
    JsonValue record = JsonValue::Object();
    record.Add(QStringLiteral("id"), JsonValue::Number(qint64(id)));
    record.Add(QStringLiteral("name"), JsonValue::String(name));
    for (const auto& [member, text] : more)
        record.Add(QString::fromLatin1(member), JsonValue::String(text));
    return record;
}

JsonValue ListOf(std::initializer_list<JsonValue> records)
{
    return test::JsonArrayOf(records);
}

// Iso(90) is 11:58:30 on the day of kNow. A negative count gives a time ahead of it: Iso(-600) is
// 12:10.
QString Iso(qint64 secondsBeforeNow)
{
    return kNow.addSecs(-secondsBeforeNow).toString(Qt::ISODate);
}

// Turns the indexes of an order into names. The indexes point into the list the order was built
// from, so the same list must be passed.
QStringList NamesInOrder(const JsonValue& list, const TTableOrder& order)
{
    QStringList names;
    for (const int index : order.Order())
        names << JStr(list.At(index), u"name");
    return names;
}

QList<int> Tags(const TTableLayout& layout)
{
    QList<int> tags;
    for (const TTableColumn& column : layout)
        tags << column.Tag;
    return tags;
}

TTableColumn ColumnOf(const TTableLayout& layout, int tag)
{
    for (const TTableColumn& column : layout)
        if (column.Tag == tag)
            return column;
    // Tag -1 stands for a column that isn't there. Its width of 0 matches no case in the tests, so
    // a missing column fails the comparison instead of passing unseen.
    return {-1, 0, false};
}

}  // namespace

// ---- the TableColumns text ---------------------------------------------------------------

TEST(TableColumns, TextsGiveTheirColumns)
{
    // An empty text gives the complete default layout, with "#" (tag 24) in front. The layouts
    // below are measured against this order, because columns a text leaves out follow in it.
    const TTableLayout defaults = MakeTableColumns(QString());
    ASSERT_EQ(defaults.size(), size_t(TableColumnCount));
    EXPECT_EQ(Tags(defaults).mid(0, 4), (QList<int>{24, 0, 1, 20}));
    for (const TTableColumn& column : defaults) {
        EXPECT_TRUE(column.Visible);
        EXPECT_EQ(column.Width, TableColumnDefaultWidth(column.Tag));
    }

    // The long text has one entry for each reading rule. Tags 30 and 25 don't exist and "x" is no
    // number, so these are skipped; "-1:40" is column 1, hidden; "7:abc" and "10" get their
    // default widths. 75.6 is rounded to 76, but 29.6 gives the default of 60: the limit of 30 is
    // tested before rounding. In the last case "#" is named in the text and so stays in second
    // place.
    const struct {
        const char* Text;
        QList<int> Front;  // the first tags in display order
        int Tag;           // a column to look at
        int Width;
        bool Visible;
    } cases[] = {
        // Below 30 gives the default width; the repeated tag is skipped; "#" goes in front.
        {"5:10,5:200", {24, 5, 0, 1}, 5, 160, true},
        {"0:100,-20:190", {24, 0, 20, 1}, 20, 190, false},
        {"0:100,-20:190", {24, 0, 20, 1}, 0, 100, true},
        {" 3:80 , ,x:50,30:90,25:40,-1:40,7:abc,12:29.6, 9:75.6 ,10", {24, 3, 1, 7, 12, 9, 10, 0}, 9, 76, true},
        {" 3:80 , ,x:50,30:90,25:40,-1:40,7:abc,12:29.6, 9:75.6 ,10", {24, 3, 1, 7, 12, 9, 10, 0}, 7, 60, true},
        {" 3:80 , ,x:50,30:90,25:40,-1:40,7:abc,12:29.6, 9:75.6 ,10", {24, 3, 1, 7, 12, 9, 10, 0}, 12, 60, true},
        {" 3:80 , ,x:50,30:90,25:40,-1:40,7:abc,12:29.6, 9:75.6 ,10", {24, 3, 1, 7, 12, 9, 10, 0}, 10, 120, true},
        {" 3:80 , ,x:50,30:90,25:40,-1:40,7:abc,12:29.6, 9:75.6 ,10", {24, 3, 1, 7, 12, 9, 10, 0}, 1, 40, false},
        {"2:1e9,24:44", {2, 24, 0, 1}, 2, 150, true},
    };
    // Whatever the text says, the layout has the full number of columns, so a damaged setting
    // can't lose one for good.
    for (const auto& c : cases) {
        const TTableLayout layout = MakeTableColumns(QString::fromUtf8(c.Text));
        EXPECT_EQ(layout.size(), size_t(TableColumnCount)) << c.Text;
        EXPECT_EQ(Tags(layout).mid(0, int(c.Front.size())), c.Front) << c.Text;
        const TTableColumn column = ColumnOf(layout, c.Tag);
        EXPECT_EQ(column.Width, c.Width) << c.Text << " tag " << c.Tag;
        EXPECT_EQ(column.Visible, c.Visible) << c.Text << " tag " << c.Tag;
    }
}

TEST(TableColumns, TheWrittenTextReadsBackToTheSameLayout)
{
    // The columns left out of the text are added in the default order, so the written text is
    // longer than the one read. "#" is named third here and must not be pulled to the front.
    TTableLayout layout = MakeTableColumns(QStringLiteral("0:100,-20:190,24:50"));
    const QString text = TableColumnsText(layout);
    EXPECT_TRUE(text.startsWith(QStringLiteral("0:100,-20:190,24:50,1:120,2:150,")));
    // One comma fewer than there are columns: each column is written, hidden ones included.
    EXPECT_EQ(text.count(QLatin1Char(',')), TableColumnCount - 1);
    EXPECT_EQ(MakeTableColumns(text), layout);
}

// ---- sorting ----------------------------------------------------------------------------------

TEST(TableOrder, BlanksLastAndNameBreaksTiesInBothDirections)
{
    // By index the list is delta, Alpha, charlie, bravo and echo. The names are out of order and
    // mixed in case, so a tie that fell back to the place in the list would give another result
    // than one broken by name.
    const JsonValue list = ListOf({
        Record(1, QStringLiteral("delta"), {{"disk_free_bytes", QStringLiteral("300")}, {"customer", QStringLiteral("Acme")}}),
        Record(2, QStringLiteral("Alpha"), {{"customer", QStringLiteral("acme")}}),
        Record(3, QStringLiteral("charlie"), {{"disk_free_bytes", QStringLiteral("100")}, {"customer", QStringLiteral("Zeta")}}),
        Record(4, QStringLiteral("bravo"), {{"disk_free_bytes", QStringLiteral("0")}, {"customer", QStringLiteral("  ")}}),
        Record(5, QStringLiteral("echo"), {{"disk_free_bytes", QStringLiteral("200")}, {"customer", QStringLiteral("ACME")}}),
    });
    // Favorites are asked for by list index: 4 is echo and 2 is charlie.
    const auto favorite = [&](int index) { return index == 4 || index == 2; };
    // Descending turns just the comparison of the values. By customer, Zeta moves to the front,
    // but Alpha, delta and echo, who share Acme in different cases, stay in name order, and bravo
    // with its blank customer stays last.
    const struct {
        int Tag;
        bool Desc;
        const char* Names;
    } cases[] = {
        // Free disk: no data (missing, 0) last both ways, by name.
        {9, false, "charlie echo delta Alpha bravo"},
        {9, true, "delta echo charlie Alpha bravo"},
        // Favorite: stars first both ways, by name.
        {12, false, "charlie echo Alpha bravo delta"},
        {12, true, "charlie echo Alpha bravo delta"},
        // Equal customers (any case) keep name order in both directions; a blank one is last.
        {2, false, "Alpha delta echo charlie bravo"},
        {2, true, "charlie Alpha delta echo bravo"},
        // "#" sorts nothing: by name.
        {24, false, "Alpha bravo charlie delta echo"},
    };
    for (const auto& c : cases) {
        TTableOrder order;
        order.Build(&list, c.Tag, c.Desc, favorite, kNow);
        EXPECT_EQ(NamesInOrder(list, order).join(QLatin1Char(' ')), QLatin1String(c.Names)) << c.Tag << " " << c.Desc;
    }
}

TEST(TableOrder, AKeystrokeWalksTheKeptOrderForTheShownComputers)
{
    // The text at index 1 is no computer. It is left out of the order but still takes up an index,
    // so the computers keep 0, 2 and 3.
    const JsonValue list = ListOf({Record(1, QStringLiteral("c")), JsonValue::String(QStringLiteral("not a record")),
                                   Record(2, QStringLiteral("a")), Record(3, QStringLiteral("b"))});
    TTableOrder order;
    order.Build(&list, 0, false, {}, kNow);
    EXPECT_EQ(order.Order(), (std::vector<int>{2, 3, 0}));
    // An order remembers its list, column and direction, and may be used again as long as these
    // are the same. Turning the direction asks for a new one.
    EXPECT_TRUE(order.IsFor(&list, 0, false));
    EXPECT_FALSE(order.IsFor(&list, 0, true));
    // The shown computers come in as list indexes, 0 (c) and 3 (b), and leave in the kept order, b
    // before c, without being sorted again. The count passed is that of the whole list, since the
    // indexes reach up to it.
    EXPECT_EQ(SortedRows(order, {0, 3}, list.Count()), (std::vector<int>{3, 0}));
    EXPECT_TRUE(SortedRows(order, {}, list.Count()).empty());
}

// The order a title click gives, straight from the cells: blanks last, numbers by value,
// texts by their upper-cased form (reversed when descending), then the name, then the place.
std::vector<int> OrderFromCells(const JsonValue& list, int tag, bool descending)
{
    std::vector<int> order;
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i).IsObject())
            order.push_back(i);
    // Says which computers have nothing to sort by. Column 11 has a value even for a computer
    // never seen, number columns mark missing data with a value below 0, and "#" is blank for each
    // row, which leaves the names to decide.
    const auto blank = [&](int i) {
        if (tag == 11)
            return false;
        if (IsNumberColumn(tag))
            return TableSortValue(list.At(i), tag, kNow) < 0;
        return tag == TableNumberTag || TrimText(TableCellText(list.At(i), tag, false, kNow)).isEmpty();
    };
    // The sort is stable, so computers that are equal in value and name keep their places in the
    // list. That is the last rule of the order, and std::sort would not keep it.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // Settled before the direction is looked at, which keeps blanks at the end both ways.
        if (blank(a) != blank(b))
            return blank(b);
        if (!blank(a)) {
            int c = 0;
            if (IsNumberColumn(tag)) {
                const double x = TableSortValue(list.At(a), tag, kNow), y = TableSortValue(list.At(b), tag, kNow);
                c = x < y ? -1 : x > y ? 1 : 0;
            } else {
                c = AsciiUpper(TableCellText(list.At(a), tag, false, kNow))
                        .compare(AsciiUpper(TableCellText(list.At(b), tag, false, kNow)));
            }
            // Turns the result for the values alone; the names below are compared upwards in both
            // directions.
            if (descending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        // Reached by two blanks or by equal values. Just ASCII letters are folded, so "pc-10" and
        // "Pc-10" are equal here while "Åse" and "åse" are not.
        return AsciiUpper(JStr(list.At(a), u"name")) < AsciiUpper(JStr(list.At(b), u"name"));
    });
    return order;
}

// Runs on the test environment without a window: the store is all that these keys need.
class TableKeysTest : public EnvTest {};

// The keys a new list brings from its preparing (and keeps in step with a changed
// computer) sort as the cells read, for names and texts that fold alike or nearly, byte
// counts and times that read or do not.
TEST_F(TableKeysTest, TheKeysMadeWithTheListSortAsTheCellsRead)
{
    pelidor::testing::ResetComputerStore();
    // "pc-10" and "Pc-10" fold to the same key and "zed " nearly to that of "Zed". The empty name
    // and the single blank both count as blank, and the accented letters lie outside ASCII
    // folding.
    const QStringList names = {QStringLiteral("pc-10"), QStringLiteral("PC-9"), QStringLiteral("Pc-10"),
                               QStringLiteral(""),      QStringLiteral(" "),    QStringLiteral("Åse"),
                               QStringLiteral("åse"),   QStringLiteral("ase"),  QStringLiteral("_lab"),
                               QStringLiteral("Zed"),   QStringLiteral("zed "), QStringLiteral("émile"),
                               QStringLiteral("Emile"), QStringLiteral("a1"),   QStringLiteral("A10")};
    // Besides plain numbers there is a missing value, zero, a negative one, a text, one too large
    // for 32 bits and one with a plus sign.
    const QStringList bytes = {QStringLiteral("100"), QString(), QStringLiteral("0"), QStringLiteral("-5"),
                               QStringLiteral("abc"), QStringLiteral("99999999999"), QStringLiteral("+7")};
    // Among these are a time ahead of kNow, a text that is no time, one before 1970 and one with
    // an offset: noon at +01:00 is 11:00 UTC, an hour before kNow.
    const QStringList times = {Iso(30),       Iso(-3600), QStringLiteral("yesterday"), QStringLiteral("1969-12-31T23:59:59Z"),
                               Iso(86400 * 3), QString(),  QStringLiteral("2026-03-14T12:00:00+01:00")};
    JsonValue data = JsonValue::Object();
    JsonValue computers = JsonValue::Array();
    for (int i = 0; i < names.size(); ++i) {
        // The steps 4 and 7 share no factor with the 15 names, so each name is used once as
        // hostname and once as customer. Record 2, for example, gets name 9, "Zed", as hostname
        // and name 14, "A10", as customer.
        computers.Append(Record(i + 1, names[i],
                                {{"hostname", names[(i * 4 + 1) % names.size()]},
                                 {"customer", names[(i * 7) % names.size()]},
                                 {"ram_bytes", bytes[i % bytes.size()]},
                                 {"last_seen", times[i % times.size()]},
                                 {"status", i % 4 == 0 ? QStringLiteral("Online") : QStringLiteral("offline")}}));
        // The odd entry lands at index 4, so from there on the list index is one higher than i.
        // The keys must stay lined up with the list and not with the computers in it.
        if (i == 3)
            computers.Append(JsonValue::String(QStringLiteral("not a record")));
    }
    data.Add(QStringLiteral("computers"), std::move(computers));
    // Has to come before PrepareList, which makes the sort keys together with the list.
    RegisterTableSortColumns();
    TPreparedList prepared = TComputerStore::PrepareList(std::move(data), ComputerStore().TakeSnapshot());
    ASSERT_TRUE(ComputerStore().Adopt(prepared));
    // This is the list inside the store. The changes further down are made to it in place.
    JsonValue* list = ComputerStore().Computers();
    ASSERT_TRUE(list);
    // Compares both directions of text, number and time columns, of "Offline for" and of "#". The
    // favorite column is not among them, as no favorite function is passed.
    const auto checkAll = [&](const char* when) {
        for (const int tag : {0, 1, 2, 4, 7, 10, 11, 24})
            for (const bool descending : {false, true}) {
                TTableOrder order;
                // Takes the keys kept by the store, whereas OrderFromCells reads the records again
                // for each comparison. Keys that have gone stale therefore show as a difference.
                order.Build(list, ComputerStore().SortKeys(), tag, descending, {}, kNow);
                EXPECT_EQ(order.Order(), OrderFromCells(*list, tag, descending)) << when << " " << tag << " " << descending;
            }
    };
    checkAll("as prepared");
    // A renamed computer and one gone online sort by what they hold now.
    list->At(2).Set(QStringLiteral("name"), JsonValue::String(QStringLiteral("PC-9")));
    // Writing to the record doesn't renew its keys; this call does, and it finds the computer by
    // id. Without it the second round would sort by the old name.
    ComputerStore().ComputerChanged(JInt(list->At(2), u"id"));
    list->At(6).Set(QStringLiteral("status"), JsonValue::String(QStringLiteral("online")));
    list->At(6).Set(QStringLiteral("hostname"), JsonValue::String(QStringLiteral("zzz")));
    // One call after both changes is enough for the status and the hostname. Index 6 is the record
    // made with i = 5, which was offline until now.
    ComputerStore().ComputerChanged(JInt(list->At(6), u"id"));
    checkAll("after changes");
}

// ---- cells ----------------------------------------------------------------------------------

TEST(TableCells, OfflineForTextsAndSortNumbers)
{
    // Each text is cut off and not rounded: 3599 seconds are 59 minutes. Hours run up to 47 and
    // days up to 59; 60 days then read as 1 month, and 364 days are still 11 months.
    const struct {
        qint64 Seconds;
        const char* Text;
    } cases[] = {
        {30, "under a minute"},  {90, "1 minute"},         {3599, "59 minutes"},     {24 * 3600, "24 hours"},
        {47 * 3600, "47 hours"}, {48 * 3600, "2 days"},    {59 * 86400, "59 days"},  {60 * 86400, "1 month"},
        {364 * 86400, "11 months"}, {365 * 86400, "1 year"}, {800 * 86400, "2 years"},
    };
    for (const auto& c : cases) {
        const JsonValue record = Record(1, QStringLiteral("pc"), {{"status", QStringLiteral("offline")},
                                                                  {"last_seen", Iso(c.Seconds)}});
        EXPECT_EQ(OfflineForText(record, kNow), QLatin1String(c.Text)) << c.Seconds;
        // The column sorts by the exact seconds, so two computers that both read "2 days" still
        // have an order between them.
        EXPECT_EQ(TableSortValue(record, 11, kNow), double(c.Seconds)) << c.Seconds;
    }
    // An online computer counts as 0 seconds offline although it was last seen 9000 seconds ago.
    // The status is read in any letter case.
    const JsonValue online = Record(1, QStringLiteral("pc"), {{"status", QStringLiteral("Online")}, {"last_seen", Iso(9000)}});
    EXPECT_EQ(TableCellText(online, 11, false, kNow), QStringLiteral("online"));
    EXPECT_EQ(OfflineSeconds(online, kNow), 0);
    // A time that can't be read counts as never seen. It has a sort value of its own instead of
    // being blank, while the "last seen" cell of the same computer stays empty.
    const JsonValue never = Record(1, QStringLiteral("pc"), {{"status", QStringLiteral("offline")}, {"last_seen", QStringLiteral("soon")}});
    EXPECT_EQ(OfflineForText(never, kNow), QStringLiteral("never seen"));
    EXPECT_EQ(OfflineSeconds(never, kNow), NeverSeenSeconds);
    EXPECT_EQ(TableCellText(never, 10, false, kNow), QString());
    // A last-seen time ahead of the clock gives 0 and not a negative number, which the sort would
    // take for missing data.
    const JsonValue ahead = Record(1, QStringLiteral("pc"), {{"status", QStringLiteral("offline")}, {"last_seen", Iso(-600)}});
    EXPECT_EQ(OfflineSeconds(ahead, kNow), 0);
    EXPECT_EQ(CountWithUnit(1, QStringLiteral("day")), QStringLiteral("1 day"));
    EXPECT_EQ(CountWithUnit(0, QStringLiteral("day")), QStringLiteral("0 days"));
}

TEST(TableCells, MenuLinesAndFitting)
{
    // Cut to the four columns named in the text, so the places below are 0 for "#", 1 for Name, 2
    // for the hidden one and 3 for Customer.
    TTableLayout layout = MakeTableColumns(QStringLiteral("24:44,0:160,-20:190,2:150"));
    layout.resize(4);
    EXPECT_EQ(ColumnMenuLines(layout), (QStringList{QStringLiteral("\u2713 #"), QStringLiteral("\u2713 Name"),
                                                    QStringLiteral("     ScreenConnect name"),
                                                    QStringLiteral("\u2713 Customer")}));
    // Searches from a place in the given direction and returns -1 when no shown column is left
    // there.
    EXPECT_EQ(NextVisiblePlace(layout, 1, +1), 3);  // past the hidden one
    EXPECT_EQ(NextVisiblePlace(layout, 3, +1), -1);
    EXPECT_EQ(NextVisiblePlace(layout, 0, -1), -1);
    layout[3].Visible = false;
    EXPECT_EQ(NextVisiblePlace(layout, 1, +1), -1);  // only hidden columns right of it

    // The widths 0 to 99 make index and value the same, so the result shows directly which entry
    // was taken. Leaving out the widest few keeps one very long text from setting the column
    // width.
    std::vector<int> widths(100);
    for (int i = 0; i < 100; ++i)
        widths[size_t(i)] = i;
    EXPECT_EQ(WidthPercentile97(widths), 96);  // index trunc(99 * 0.97)
    EXPECT_EQ(WidthPercentile97({}), 0);
    EXPECT_EQ(FittedColumnWidth(96, 50, 900), 116);
    EXPECT_EQ(FittedColumnWidth(10, 30, 900), 64);    // the title + 14 wins
    EXPECT_EQ(FittedColumnWidth(900, 30, 600), 400);  // at most two thirds of the grid
    EXPECT_EQ(FittedColumnWidth(900, 30, 60), 920);   // a tiny grid sets no limit
    EXPECT_EQ(FittedColumnWidth(0, 0, 900), 40);
}

// ---- the table in a window ----------------------------------------------------------------

namespace {

// Gives each test a shown window on three small computers. In name order they are Alpha (12),
// charlie (13) and delta (11), which is the row order many checks count on.
class ComputersTableTest : public test::SampleWindowTest {
protected:
    // A main window on the sample data in the Table view, then the small list below.
    TComputersTable& Open(const std::function<void(TAppSettings&)>& change = {})
    {
        // The test's own change runs after the Table view is chosen, so it could also override
        // that.
        OpenSample([&](TAppSettings& settings) {
            settings.ComputerView = cvTable;
            if (change)
                change(settings);
        });
        JsonValue list = JsonValue::Object();
        list.Add(QStringLiteral("computers"),
                 ListOf({Record(11, QStringLiteral("delta"), {{"disk_free_bytes", QStringLiteral("300")},
                                                              {"customer", QStringLiteral("Acme")},
                                                              {"os", QStringLiteral("Windows 7 Pro")}}),
                         Record(12, QStringLiteral("Alpha"), {{"customer", QStringLiteral("acme")}}),
                         Record(13, QStringLiteral("charlie"), {{"disk_free_bytes", QStringLiteral("100")},
                                                                {"customer", QStringLiteral("Zeta")}})}));
        ComputerStore().Replace(std::move(list));
        Form->show();
        Form->ShowPage(piComputers);
        // The new list is in the store by now, but the rows still have to be built from it. The
        // table belongs to the window, so the reference returned ends with Form.
        Page->BuildTree();
        return *Page->Table();
    }
    // Reads a column by tag through the model, so hidden columns can be read as well.
    QStringList Column(TComputersTable& table, int tag)
    {
        QStringList texts;
        for (int row = 0; row < table.RowCount(); ++row)
            texts << table.Model()->CellText(row, tag);
        return texts;
    }
    // The settings file as the next start reads it.
    static TAppSettings Saved()
    {
        // Loaded anew from the file and not taken from the form, so a change that was never
        // written makes the check fail.
        TAppSettings settings;
        settings.Load();
        return settings;
    }

};

}  // namespace

TEST_F(ComputersTableTest, TheTableShowsTheSortedListWithRowNumbers)
{
    TComputersTable& table = Open();
    ASSERT_TRUE(table.isVisible());
    EXPECT_FALSE(Page->List()->isVisible());
    EXPECT_EQ(Column(table, 0), (QStringList{"Alpha", "charlie", "delta"}));
    // The numbers belong to the places and not to the computers: they read 1, 2, 3 again after
    // each sort.
    EXPECT_EQ(Column(table, 24), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Page->CountLabel()->text(), QStringLiteral("All 3 computers"));
    EXPECT_EQ(table.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name \u25B2"));

    // A title click sorts, a second one turns the order; "#" changes nothing.
    table.TableHeaderClick(9);
    // Free disk upwards is charlie with 100, then delta with 300; Alpha has no value and stays
    // last in both directions.
    EXPECT_EQ(Column(table, 0), (QStringList{"charlie", "delta", "Alpha"}));
    table.TableHeaderClick(9);
    EXPECT_EQ(Column(table, 0), (QStringList{"delta", "charlie", "Alpha"}));
    EXPECT_EQ(table.Model()->headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Free disk \u25BC"));
    table.TableHeaderClick(TableNumberTag);
    EXPECT_EQ(Column(table, 0), (QStringList{"delta", "charlie", "Alpha"}));
    EXPECT_EQ(Column(table, 24), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Saved().TableSortColumn, 9);
    EXPECT_TRUE(Saved().TableSortDesc);

    // Hiding the sorted column keeps the sort on it.
    table.HeaderMenu(9);
    // HideThisColumn acts on the column whose title menu was opened last, so HeaderMenu has to be
    // called first.
    table.HideThisColumn();
    EXPECT_TRUE(table.Header()->isSectionHidden(9));
    // The letter occurs in each of the three names, so the rows are built again without any being
    // filtered out. BuildTree is called directly instead of waiting for the typing delay.
    Page->Search()->setText(QStringLiteral("a"));
    Page->BuildTree();
    EXPECT_EQ(table.SortCol(), 9);
    EXPECT_EQ(Column(table, 0), (QStringList{"delta", "charlie", "Alpha"}));
    // A minus in front of the tag marks a hidden column; its width of 75 is kept for when it is
    // shown again.
    EXPECT_TRUE(Saved().TableColumns.contains(QStringLiteral(",-9:75")));

    // The search narrows the rows; the count line reads as in the tree.
    Page->Search()->setText(QStringLiteral("zeta"));
    // "zeta" is the customer of charlie and part of no name, so the search looks beyond the Name
    // column.
    Page->BuildTree();
    EXPECT_EQ(Column(table, 0), (QStringList{"charlie"}));
    EXPECT_EQ(Page->CountLabel()->text(), QStringLiteral("1 of 3 computers"));
}

TEST_F(ComputersTableTest, AnOrderSortedOnThePoolIsThePlainSortAndComesInLater)
{
    TComputersTable& table = Open();
    // Lowered so that a list of 300 is already sorted on the pool; a list this short would
    // otherwise be sorted on the spot.
    pelidor::testing::SetTableSortInBackgroundFrom(1);
    // Puts the limit back when the test ends, also when an ASSERT leaves it early. Later tests
    // would otherwise find their rows unsorted right after a rebuild.
    struct Restore {
        ~Restore() { pelidor::testing::SetTableSortInBackgroundFrom(20000); }
    } restore;
    ComputerStore().Replace(test::SyntheticComputerList(300));
    const JsonValue* computers = ComputerStore().Computers();
    // Two favorites well inside the list, so that sorting by the favorite column has something to
    // move.
    ComputerStore().SetFavorite(JInt(computers->At(5), u"id"), true);
    ComputerStore().SetFavorite(JInt(computers->At(9), u"id"), true);
    Page->BuildTree();
    // The same sort done at once on this thread, as the measure for the pool's result. It returns
    // ids, since the rows are compared by id and not by list index.
    const auto plainIds = [&](int tag, bool descending) {
        TTableOrder order;
        order.Build(ComputerStore().Computers(), ComputerStore().SortKeys(), tag, descending,
                    [](int index) { return ComputerStore().IsFavorite(&ComputerStore().Computers()->At(index)); },
                    CurrentClock()->Now());
        QList<int> ids;
        for (const int index : order.Order())
            ids << ComputerStore().SortKeys().Id(index);
        return ids;
    };
    const QList<int> byName = plainIds(0, false);
    // A finished sort comes in through the event loop, so the events have to be run while waiting.
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return table.RowIds() == byName;
    }));
    // Text, number, time, "Offline for", favourite and yes/no columns, both ways.
    for (const int tag : {2, 5, 9, 10, 11, 12, 13, 20})
        for (const bool descending : {false, true}) {
            // Remembered before the sort changes: right after BuildTree the new order is still
            // being made, and the table must go on showing the old one instead of empty or
            // half-sorted rows.
            const QList<int> before = table.RowIds();
            table.SetSort(tag, descending);
            Page->BuildTree();
            EXPECT_EQ(table.RowIds(), before) << "the rows keep their order until the sort is back";
            const QList<int> plain = plainIds(tag, descending);
            EXPECT_TRUE(WaitUntil([&] {
                QCoreApplication::processEvents();
                return table.RowIds() == plain;
            })) << tag << (descending ? " down" : " up");
        }
    // A sort that comes back after the list changed is dropped; the new list is sorted anew.
    table.SetSort(6, false);
    Page->BuildTree();
    // Replaced while the sort for the 300 computers may still be running. Its indexes belong to
    // the old list and could point past the end of the 250 new ones.
    ComputerStore().Replace(test::SyntheticComputerList(250));
    Page->BuildTree();
    const QList<int> plain = plainIds(6, false);
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return table.RowIds() == plain;
    }));
    EXPECT_EQ(table.RowCount(), 250);
}

TEST_F(ComputersTableTest, TheSelectionFollowsTheDetailPanelAcrossRebuilds)
{
    TComputersTable& table = Open();
    // Computer 13 is charlie, in row 1 of the name order. The table takes its selection from the
    // detail panel when the rows are built.
    Page->Detail()->ShowComputer(13);
    Page->BuildTree();
    EXPECT_EQ(table.Grid()->currentIndex().row(), 1);
    table.TableHeaderClick(2);  // Customer: Alpha, delta, charlie
    // The row is turned into an id here because charlie has moved to the last row: the selection
    // is tied to the computer and not to the row number.
    EXPECT_EQ(table.RowId(table.Grid()->currentIndex().row()), 13);
    EXPECT_EQ(Page->Detail()->ComputerId(), 13);
    // A computer that is no longer shown leaves the detail panel empty.
    Page->Search()->setText(QStringLiteral("alpha"));
    // "alpha" leaves out charlie, so the panel lets go of it; 0 means that no computer is shown.
    Page->BuildTree();
    EXPECT_EQ(Page->Detail()->ComputerId(), 0);
}

TEST_F(ComputersTableTest, HealthTintsHintsAndTheKeyFollowHealthColors)
{
    InstallSettingsPage();  // whose box switches the colours
    TComputersTable& table = Open();
    // Looked up by id, so the test doesn't depend on the row order. indexOf gives -1 for a missing
    // id, which the next line catches before it is used as a row.
    const int row = table.RowIds().indexOf(11);  // Windows 7: old Windows
    ASSERT_GE(row, 0);
    EXPECT_TRUE(table.ColourKey()->isVisible());
    // Column 5 holds the Windows of this computer and is tinted. Column 6 of the same row is not:
    // the tint belongs to a cell and not to the whole row.
    EXPECT_NE(table.Model()->CellTint(row, 5), 0u);
    EXPECT_EQ(table.Model()->CellTint(row, 6), 0u);
    EXPECT_FALSE(table.Model()->data(table.Model()->index(row, 5), Qt::ToolTipRole).toString().isEmpty());
    EXPECT_EQ(table.Model()->headerData(11, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("How long the computer has been offline (sorts by the real time)"));

    auto* box = Form->findChild<QCheckBox*>(QStringLiteral("HealthColors"));
    ASSERT_NE(box, nullptr);
    // Changing the box runs its handler, which stores the setting and redraws the table at once;
    // no BuildTree is needed.
    box->setChecked(false);
    EXPECT_FALSE(Saved().HealthColors);
    EXPECT_FALSE(table.ColourKey()->isVisible());
    // Goes through each cell, hidden columns included, so no tint or tooltip can be left behind in
    // one that isn't drawn.
    for (int r = 0; r < table.RowCount(); ++r)
        for (int tag = 0; tag < TableColumnCount; ++tag) {
            EXPECT_EQ(table.Model()->CellTint(r, tag), 0u) << r << " " << tag;
            EXPECT_FALSE(table.Model()->data(table.Model()->index(r, tag), Qt::ToolTipRole).isValid());
        }
    // The hint is asked for by a point in the window and not in the grid, hence the mapping from
    // the viewport to the form. This cell had a hint while the colours were on.
    const QRect cell = table.Grid()->visualRect(table.Model()->index(row, 5));
    EXPECT_TRUE(table.TableCellHint(table.Grid()->viewport()->mapTo(Form.get(), cell.center())).isEmpty());
}

// The Settings page's box stores its value itself: also while the Computers page, which
// draws the colours, still waits to be built.
TEST_F(ComputersTableTest, TheHealthColoursBoxIsSavedBeforeTheComputersPageIsBuilt)
{
    InstallSettingsPage();
    // Has to be set before the window opens: it makes the start leave pages unbuilt until
    // FinishStart, which is the state this test is about.
    MainFormParts().FinishAfterFirstPicture = true;
    test::OpenSampleWindow(
        Form,
        [](TAppSettings& s) {
            s.StartPage = piSettings;
            s.HealthColors = true;
        },
        Parts);
    // Makes sure that the Computers page is really still waiting; otherwise the test would pass
    // without showing anything.
    ASSERT_TRUE(Form->PageWaits(piComputers));
    auto* box = Form->findChild<QCheckBox*>(QStringLiteral("HealthColors"));
    ASSERT_NE(box, nullptr);
    box->setChecked(false);
    EXPECT_FALSE(Saved().HealthColors);
    // Builds the waiting page. The check after it shows that the page, on being built, doesn't
    // bring back the old value.
    Form->FinishStart();
    EXPECT_FALSE(Form->PageWaits(piComputers));
    EXPECT_FALSE(Form->Settings().HealthColors);
}

TEST_F(ComputersTableTest, TheTitleMenuListsTheColumnsAndActsOnThem)
{
    TComputersTable& table = Open([](TAppSettings& s) { s.TableColumns = QStringLiteral("24:44,0:160,-20:190"); });
    const TTextMenu menu = table.HeaderMenu(0);
    // Five commands, the heading, one line for each column and "Reset columns" at the end.
    ASSERT_EQ(menu.Items.size(), 5 + 1 + TableColumnCount + 1);
    EXPECT_EQ(menu.Items.mid(0, 9),
              (QStringList{"Fit this column to its contents", "Fit all columns", "Hide this column", "Move left",
                           "Move right", "Columns to show (click to switch):", "\u2713 #", "\u2713 Name",
                           "     ScreenConnect name"}));
    EXPECT_EQ(menu.Items.last(), QStringLiteral("Reset columns"));
    // The heading at index 5 has an empty action, so choosing it does nothing.
    EXPECT_FALSE(menu.Actions[5]);
    EXPECT_TRUE(menu.Actions[6]);

    // Move right steps past the hidden ScreenConnect name to Hostname's place; Move left
    // takes the place of the next shown column on the left.
    menu.Actions[4]();
    EXPECT_EQ(Tags(table.Layout()).mid(0, 4), (QList<int>{24, 20, 1, 0}));
    // The menu is opened again because its commands belong to the column it was opened on. From
    // 24, 20, 1, 0 the name takes the place of column 1.
    table.HeaderMenu(0).Actions[3]();
    EXPECT_EQ(Tags(table.Layout()).mid(0, 4), (QList<int>{24, 20, 0, 1}));
    EXPECT_TRUE(Saved().TableColumns.startsWith(QStringLiteral("24:44,-20:190,0:160,1:120")));

    // Only Name and "#" left: Copy row copies just the name.
    for (const TTableColumn& column : table.Layout())
        if (column.Tag != 0 && column.Tag != TableNumberTag && column.Visible)
            table.ToggleColumn(column.Tag);
    EXPECT_EQ(table.VisibleColumnCount(), 2);
    // Row 1 is charlie. The place is asked for after the columns were hidden, since hiding them
    // moves the cells.
    const QRect cell = table.Grid()->visualRect(table.Model()->index(1, 0));
    TTextMenu cellMenu = table.GridMouseUp(cell.center());
    EXPECT_EQ(cellMenu.Items, (QStringList{"Copy cell", "Copy row (one value per line)",
                                           "Reload this device from all its sources"}));
    // The right click made this row the current one, and the copy command then works on it.
    EXPECT_EQ(table.Grid()->currentIndex().row(), 1);
    cellMenu.Actions[1]();
    // The row number is shown but not copied, as it says nothing about the computer.
    EXPECT_EQ(ClipboardText(), QStringLiteral("charlie"));
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Copied the row of charlie"));

    // Move right at the end does nothing; the last visible column cannot go.
    table.HeaderMenu(0);
    // The text holds order, widths and visibility, so comparing it shows that nothing at all was
    // changed.
    const QString before = TableColumnsText(table.Layout());
    table.MoveColumn(+1);
    EXPECT_EQ(TableColumnsText(table.Layout()), before);
    // With "#" hidden, Name is the last column left. The two ways of hiding it, the title menu and
    // the switch, must both refuse.
    table.ToggleColumn(TableNumberTag);
    table.HeaderMenu(0);
    table.HideThisColumn();
    table.ToggleColumn(0);
    EXPECT_EQ(table.VisibleColumnCount(), 1);
    EXPECT_FALSE(table.Header()->isSectionHidden(0));

    // Fit changes the width; Reset puts back order, widths and every column.
    table.FitThisColumn();
    EXPECT_NE(ColumnOf(table.Layout(), 0).Width, 160);
    // The last action is "Reset columns". It also brings back the columns that were hidden above.
    table.HeaderMenu(0).Actions.last()();
    EXPECT_EQ(table.Layout(), DefaultTableColumns());
    EXPECT_EQ(Saved().TableColumns, TableColumnsText(DefaultTableColumns()));
}

// The columns keep their widths in units: a zoom step scales them with their titles and
// texts, and the settings keep the widths at 100 %.
TEST_F(ComputersTableTest, TheColumnsScaleWithTheZoomAndKeepTheirWidthsAtOneHundredPercent)
{
    TComputersTable& table = Open([](TAppSettings& s) { s.TableColumns = QStringLiteral("24:44,0:160,1:120,9:75"); });
    const TTableLayout stored = table.Layout();
    // The condition of the wait never holds, so it simply lets the events run for a short while
    // until the new zoom has reached the widths.
    const auto zoom = [](int percent) {
        SetContentZoom(percent);
        ApplyZoomEverywhere(true);
        WaitUntil([] { return false; }, 30);
    };
    zoom(200);
    QHeaderView* header = table.Header();
    // Sections are addressed by tag, so they are found wherever the column stands. At 200 % column
    // 9 with its stored 75 has to be 150 wide.
    for (int tag : {24, 0, 1, 9}) {
        EXPECT_EQ(header->sectionSize(tag), 2 * ColumnOf(stored, tag).Width) << tag;
        // Every title fits its column (a title cut short shows "Iostname").
        QFont bold = header->font();
        // Measured in bold, which is wider than the plain header font, so a title that fits here
        // fits in both.
        bold.setBold(true);
        EXPECT_GT(header->sectionSize(tag), QFontMetrics(bold).horizontalAdvance(TableColumnTitle(tag))) << tag;
    }
    // The zoom changes what is drawn and not the layout; otherwise widths would grow with each
    // zoom step and be saved that way.
    EXPECT_EQ(table.Layout(), stored);

    // A width dragged at 200 % is kept as what it is at 100 %; a fitted one too.
    header->resizeSection(1, 300);
    // 300 on the screen at 200 % is 150 in the layout. Without dividing, the column would come
    // back twice as wide after a restart.
    EXPECT_EQ(ColumnOf(table.Layout(), 1).Width, 150);
    table.HeaderMenu(0);
    table.FitThisColumn();
    const int fitted = ColumnOf(table.Layout(), 0).Width;
    EXPECT_EQ(header->sectionSize(0), 2 * fitted);
    EXPECT_TRUE(Saved().TableColumns.contains(QStringLiteral(",1:150,")));

    zoom(100);
    // Back at 100 % the sections are as wide as the layout says, so going there and back has added
    // no rounding error.
    EXPECT_EQ(header->sectionSize(1), 150);
    EXPECT_EQ(header->sectionSize(0), fitted);
    EXPECT_EQ(header->sectionSize(24), 44);
}

TEST_F(ComputersTableTest, ACellMenuBelowTheRowsCopiesTheCurrentRowButNoCell)
{
    TComputersTable& table = Open();
    table.Grid()->selectRow(2);
    // Two pixels above the lower edge of the grid, where three rows don't reach, so the click
    // meets no cell.
    const QPoint below(5, table.Grid()->viewport()->height() - 2);
    TTextMenu menu = table.GridMouseUp(below);
    // No cell was hit, so there is no column, but the row falls back to the current one. Copying a
    // cell is therefore turned down while copying the row works.
    EXPECT_EQ(table.CtxCol(), -1);
    EXPECT_EQ(table.CtxRow(), 2);
    menu.Actions[0]();
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Right-click the cell to copy."));
    menu.Actions[1]();
    // Row 2 is delta in name order. The values are separated by line ends, and the row number is
    // again left out.
    EXPECT_TRUE(ClipboardText().startsWith(QStringLiteral("delta\r\n")));

    // The right button on a grid with no current row leaves nothing to act on.
    Page->Search()->setText(QStringLiteral("nothing-like-this"));
    Page->BuildTree();
    menu = table.GridMouseUp(below);
    // The search leaves no row and so no current one to fall back on. Each command then has to
    // explain itself in the status line instead of reading row -1.
    EXPECT_EQ(table.CtxRow(), -1);
    menu.Actions[1]();
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Right-click the row to copy."));
    menu.Actions[2]();
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Right-click the device to read again."));
}

TEST_F(ComputersTableTest, TheColumnsAndSortComeBackAfterARestart)
{
    TComputersTable& first = Open();
    first.TableHeaderClick(2);
    first.HeaderMenu(6);
    first.HideThisColumn();
    // Moves column 3 to the second place the way dragging its title would. A section's logical
    // index is its tag, so just the visual place changes.
    first.Header()->moveSection(first.Header()->visualIndex(3), 1);
    // Closes the first window; the reference first must not be used after this.
    Form.reset();

    // Opens on the settings the first window left behind, as no change is passed that would set
    // the columns or the sort.
    TComputersTable& table = Open();
    EXPECT_EQ(table.SortCol(), 2);
    EXPECT_TRUE(table.Header()->isSectionHidden(6));
    EXPECT_EQ(table.Header()->logicalIndex(1), 3);
    // Sorted by customer from the start: Alpha and delta share Acme and go by name, and Zeta's
    // charlie comes last.
    EXPECT_EQ(Column(table, 0), (QStringList{"Alpha", "delta", "charlie"}));
}
