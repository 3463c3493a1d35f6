/*
 * Tests how the Computers page turns its filters, search and view into a shortcut text, reads such
 * a text back, and stores or opens it. The text tests work on plain values: a state is written as
 * JSON, read again, summarised, and its chips are held against a small list of computers. The
 * picker tests check the rows of the save menu and how folding changes them. The window tests then
 * run the whole path: the save button shows the menu, a picked row opens the ask bar, and a fake
 * Documents page records what arrives. Windows popped out on the way are deleted before the base
 * fixture takes down the rest.
 */
#include "workbench/computers/ComputersShortcut.h"

#include "app/menus/CompAsk.h"
#include "app/EmbeddedPages.h"
#include "app/PopOutWindow.h"
#include "app/menus/PopupMenu.h"
#include "app/ShortcutTargets.h"
#include "core/Basics.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/ComputersTableView.h"
#include "workbench/SampleWindow.h"
#include "workbench/computers/ShortcutSave.h"

#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the global
// namespace next to QString. Inside the anonymous namespace below it would not be found, and a
// failed comparison would no longer show readable text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;
using pelidor::test::SampleWindowTest;

namespace {

// ---- builders ------------------------------------------------------------------------------

// An active or a paused chip.
TFilterChip On(TFilterKind kind, const QString& value, TChipMatch match = TChipMatch::cmGroup)
{
    // The third member is what makes the chip active; Off differs in that flag alone. The match
    // defaults to cmGroup, which the written text marks with no prefix, while cmContains is
    // written with "~".
    return {kind, value, true, match};
}
// A paused chip is still saved and read back, but the summary and the gap report pass over it.
TFilterChip Off(TFilterKind kind, const QString& value, TChipMatch match = TChipMatch::cmGroup)
{
    return {kind, value, false, match};
}

// Gives an object with a "computers" array, the shape the store takes in Replace. Ids count from 1
// and each record runs Windows 11 Pro, so two customers give PC-1 and PC-2, and a filter on
// another Windows finds nothing.
JsonValue Computers(std::initializer_list<const char*> customers)
{
    JsonValue list = JsonValue::Array();
    int id = 0;
    for (const char* customer : customers) {
        JsonValue record = JsonValue::Object();
        // The id is raised here, before the name is built from it; swapping the two lines would
        // pair id 1 with PC-0.
        record.Add(QStringLiteral("id"), JsonValue::Number(qint64(++id)));
        record.Add(QStringLiteral("name"), JsonValue::String(QStringLiteral("PC-%1").arg(id)));
        record.Add(QStringLiteral("customer"), JsonValue::String(QString::fromUtf8(customer)));
        record.Add(QStringLiteral("os"), JsonValue::String(QStringLiteral("Windows 11 Pro")));
        list.Append(std::move(record));
    }
    JsonValue root = JsonValue::Object();
    root.Add(QStringLiteral("computers"), std::move(list));
    return root;
}

// Fills the four parallel lists of the save picker from depth and fold pairs. A collection's
// children are the deeper entries that directly follow it, so the order of the pairs is the tree.
TShortcutTargets Targets(std::initializer_list<std::pair<int, bool>> depthsFolded)
{
    TShortcutTargets targets;
    int n = 0;
    for (const auto& [depth, folded] : depthsFolded) {
        targets.Ids << QStringLiteral("id%1").arg(n);
        // The counter moves on here, after the id has used it, so that id0 belongs to C0. Tests
        // that pick a row rely on this pairing.
        targets.Names << QStringLiteral("C%1").arg(n++);
        targets.Depths << depth;
        targets.Folded << folded;
    }
    return targets;
}

// "caption/fold/depth" per row, for comparing whole pickers at a glance.
QStringList RowsText(const QList<TPickerRow>& rows)
{
    // As the expected rows show, the fold number is 1 for an open collection with deeper ones, 0
    // for a folded one, -1 for a collection with nothing under it and -2 for rows that are no
    // collection.
    QStringList lines;
    for (const TPickerRow& row : rows)
        lines << QStringLiteral("%1/%2/%3").arg(row.Caption).arg(row.Fold).arg(row.Depth);
    return lines;
}

// ---- the text --------------------------------------------------------------------------------

TEST(ComputersShortcutText, KeepsThePageStateInMemberOrder)
{
    // The state differs from a plain one in each member the text carries, so a member that is
    // dropped or swapped shows up in the comparison below.
    TComputersState state;
    state.Chips = {On(TFilterKind::fkCustomer, QStringLiteral("Berg Bygg AS")),
                   Off(TFilterKind::fkOs, QStringLiteral("Windows 1"), TChipMatch::cmContains)};
    state.Search = QStringLiteral("desk ");
    state.Areas = TSearchAreas{TSearchArea::saName, TSearchArea::saHostname};
    state.OnlyFavorites = true;
    state.View = 2;
    state.SortCol = 3;
    state.SortDesc = true;
    // The whole text is compared, which also pins the order of the members. The search keeps its
    // trailing blank in "search" but is trimmed in "what", and the paused OS chip is left out of
    // "what". The areas number 8193 is 1 + 8192, one bit for each of the two areas.
    EXPECT_EQ(ComputersShortcutJson(state),
              QStringLiteral("{\"v\":1,\"chips\":[\"on|Customer|Berg Bygg AS\",\"off|OS|~Windows 1\"],"
                             "\"search\":\"desk \",\"areas\":8193,\"fav\":true,\"view\":2,\"sort\":3,\"desc\":true,"
                             "\"what\":\"Customer: Berg Bygg AS, search \\\"desk\\\", only favorites, Table\"}"));

    TShortcutRead read;
    ASSERT_TRUE(ReadComputersShortcut(ComputersShortcutJson(state), read));
    EXPECT_EQ(read.Chips, state.Chips);
    EXPECT_EQ(read.Search, QStringLiteral("desk "));
    // Areas is an optional, empty when the text has no "areas" member. Reading it without a check
    // is fine here because the text above was written with one.
    EXPECT_EQ(SearchAreasToInt(*read.Areas), 8193);
    EXPECT_TRUE(read.OnlyFavorites);
    EXPECT_EQ(read.View, 2);
    EXPECT_EQ(read.SortCol, 3);
    EXPECT_TRUE(read.SortDesc);
}

// Letters beyond ASCII and control characters have to leave as JSON escapes and come back as the
// same characters, in the chips as well as in the search.
TEST(ComputersShortcutText, IsPlainAsciiAndReadsBackUnchanged)
{
    TComputersState state;
    state.Chips = {On(TFilterKind::fkCustomer, QStringLiteral("Caf\u00e9 R\u00f8d"))};
    // The tab at the end covers the control characters: written raw it would fail the lower limit
    // of 32 in the loop below.
    state.Search = QStringLiteral("\u00e9t\u00e9\t");
    const QString text = ComputersShortcutJson(state);
    EXPECT_TRUE(text.contains(QStringLiteral("on|Customer|Caf\\u00E9 R\\u00F8d"))) << text.toStdString();
    for (const QChar c : text)
        EXPECT_TRUE(c.unicode() >= 32 && c.unicode() < 128);
    TShortcutRead read;
    ASSERT_TRUE(ReadComputersShortcut(text, read));
    EXPECT_EQ(read.Chips, state.Chips);
    EXPECT_EQ(read.Search, state.Search);
}

// The summary lists the active filters first and the view last. With no active chip and no search
// the first part reads "All computers".
TEST(ComputersShortcutText, SummaryNamesTheFiltersOrAllComputers)
{
    TComputersState state;
    EXPECT_EQ(ShortcutSummary(state), QStringLiteral("All computers, Customers view"));
    state.View = 1;
    // A search of blanks counts as no search, so the summary below still says "All computers".
    state.Search = QStringLiteral("   ");
    state.Chips = {Off(TFilterKind::fkOs, QStringLiteral("Windows 10"))};  // paused: not named
    EXPECT_EQ(ShortcutSummary(state), QStringLiteral("All computers, Branches view"));
    // The paused Windows 10 chip stays in the list, so this also shows that one active chip is
    // picked out from beside a paused one. The "(all)" comes from the group match on an OS; a
    // customer chip with the same match gets no such ending.
    state.Chips << On(TFilterKind::fkOs, QStringLiteral("Windows 11"));
    EXPECT_EQ(ShortcutSummary(state), QStringLiteral("OS: Windows 11 (all), Branches view"));
}

// One damaged or unfamiliar part must not cost the rest of a shortcut. Chips that can't be
// understood are counted in Unknown, while wrong values elsewhere fall back without being counted.
TEST(ComputersShortcutText, ReadsWhatItUnderstandsAndCountsTheRest)
{
    // An empty optional in View or Sort means that the text did not set it, which is different
    // from 0. Views 7 and -1 do give 0, so the page then changes to the first view, while a
    // missing "view" leaves it alone.
    struct {
        const char* Name;
        const char* Text;
        int Chips;
        int Unknown;
        std::optional<int> View;
        bool HasAreas;
        std::optional<int> Sort;
    } cases[] = {
        {"a kind no version knows", R"({"chips":["on|Customer|Berg","on|Colour|red"]})", 1, 1, {}, false, {}},
        {"elements that are no text", R"({"chips":[7,null,{"a":1},"off|OS|~Win"]})", 1, 3, {}, false, {}},
        {"repeats are kept", R"({"chips":["on|OS|=Windows 11","on|OS|=Windows 11"]})", 2, 0, {}, false, {}},
        {"chips not an array", R"({"chips":"on|OS|Windows 11"})", 0, 0, {}, false, {}},
        {"a view out of range", R"({"view":7})", 0, 0, 0, false, {}},
        {"a negative view", R"({"view":-1})", 0, 0, 0, false, {}},
        {"a view as text", R"({"view":"1"})", 0, 0, 1, false, {}},
        {"areas and sort", R"({"areas":0,"sort":4})", 0, 0, {}, true, 4},
        {"a later version", R"({"v":2,"what":"x","more":[1]})", 0, 0, {}, false, {}},
    };
    // The checks at the end of the loop hold for the whole table because no case sets "search",
    // "fav" or "desc". A new case that does needs columns of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShortcutRead read;
        ASSERT_TRUE(ReadComputersShortcut(QString::fromUtf8(c.Text), read));
        EXPECT_EQ(read.Chips.size(), c.Chips);
        EXPECT_EQ(read.Unknown, c.Unknown);
        // Both sides are optionals, so an empty one equals just another empty one: a missing view
        // that was read as 0 would fail here.
        EXPECT_EQ(read.View, c.View);
        EXPECT_EQ(read.Areas.has_value(), c.HasAreas);
        EXPECT_EQ(read.SortCol, c.Sort);
        EXPECT_FALSE(read.SortDesc);
        EXPECT_FALSE(read.OnlyFavorites);
        EXPECT_TRUE(read.Search.isEmpty());
    }
    TShortcutRead read;
    // The areas number is a set of bits, and 0 has none. The result 32767 is 2^15 - 1, the fifteen
    // areas together, so a shortcut can't leave the search with nowhere to look.
    ASSERT_TRUE(ReadComputersShortcut(QStringLiteral(R"({"areas":0})"), read));
    EXPECT_EQ(SearchAreasToInt(*read.Areas), 32767);  // no valid bit: every area
    // Reading fails when the text is not a JSON object at all. That covers broken text as well as
    // proper JSON with another root, such as [1,2], a string or null.
    for (const char* bad : {"", "nope", "[1,2]", "\"text\"", "{\"chips\":", "null"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ReadComputersShortcut(QString::fromUtf8(bad), read));
    }
}

// ---- the gaps --------------------------------------------------------------------------------

TEST(ComputersShortcutGaps, NamesActiveChipsThatFindNothing)
{
    const JsonValue list = Computers({"Berg Bygg AS", "Fjord Dental AS"});
    // The pointer leads into the list above, which therefore has to live as long as the checks use
    // it.
    const JsonValue* computers = JArr(list, u"computers");
    // Five chips for five outcomes: one that matches, one that finds nothing, a paused one, a
    // "contains" chip that finds nothing and an OS group without a computer. The second and the
    // last are gaps; a "contains" chip is not reported even when it finds nothing.
    const QList<TFilterChip> chips = {
        On(TFilterKind::fkCustomer, QStringLiteral("Berg Bygg AS")),
        On(TFilterKind::fkCustomer, QStringLiteral("Nowhere AS")),
        Off(TFilterKind::fkCustomer, QStringLiteral("Paused AS")),
        On(TFilterKind::fkCustomer, QStringLiteral("zzz"), TChipMatch::cmContains),
        On(TFilterKind::fkOs, QStringLiteral("Windows 7")),
    };
    EXPECT_EQ(ShortcutGaps(computers, chips),
              (QStringList{QStringLiteral("Customer: Nowhere AS"), QStringLiteral("OS: Windows 7 (all)")}));
    // Without a list nothing can match, so even the chip that was found above becomes a gap. The
    // page has to hold its report back until there is data, or it would name good filters.
    EXPECT_EQ(ShortcutGaps(nullptr, {chips[0]}), QStringList{QStringLiteral("Customer: Berg Bygg AS")});

    EXPECT_EQ(ShortcutGapsText(QStringLiteral("North"), {QStringLiteral("Customer: Nowhere AS")}, 0),
              QStringLiteral("North: No computer here matches Customer: Nowhere AS. The customer or source may not "
                             "be in this Pelidorion. The other filters still work; remove that one to see more."));
    // The two sentences are independent: with no gap just the count of left-out filters is told.
    EXPECT_EQ(ShortcutGapsText(QStringLiteral("North"), {}, 1),
              QStringLiteral("North: 1 filter(s) of this shortcut come from a newer Pelidorion and were left out."));
    // An empty name drops the "name: " in front, and several gaps are joined with commas in the
    // order of the chips.
    EXPECT_EQ(ShortcutGapsText(QString(), {QStringLiteral("A"), QStringLiteral("B")}, 2),
              QStringLiteral("No computer here matches A, B. The customer or source may not be in this Pelidorion. "
                             "The other filters still work; remove that one to see more. 2 filter(s) of this shortcut "
                             "come from a newer Pelidorion and were left out."));
    // An empty text is the sign that there is nothing to report, even when the shortcut has a
    // name.
    EXPECT_TRUE(ShortcutGapsText(QStringLiteral("North"), {}, 0).isEmpty());
}

// ---- the save picker -------------------------------------------------------------------------

TEST(ShortcutSavePicker, FoldedCollectionsHideTheDeeperOnesAfterThem)
{
    // C0 > (C1 > C2), C3 at the top, C4 > C5.
    const auto tree = [](bool f0, bool f1, bool f4) {
        // Depths 0, 1, 2, 0, 0, 1 give the tree above. The flags go to the three collections that
        // hold deeper ones; C2, C3 and C5 stay unfolded in each variant.
        return Targets({{0, f0}, {1, f1}, {2, false}, {0, false}, {0, f4}, {1, false}});
    };
    const QString head = QStringLiteral("Save a shortcut to these computers in:/-2/0");
    // "Open all" and "Fold all" belong to a tree that has something to fold. The two cases without
    // any deeper collection therefore end at "New collection..." and spell out their rows instead
    // of adding this tail.
    const QStringList tail = {QStringLiteral("New collection.../-2/0"), QStringLiteral("Open all/-2/0"),
                              QStringLiteral("Fold all/-2/0")};
    struct {
        const char* Name;
        TShortcutTargets Targets;
        QStringList Rows;
    } cases[] = {
        {"all open", tree(false, false, false),
         QStringList{head, "C0/1/0", "C1/1/1", "C2/-1/2", "C3/-1/0", "C4/1/0", "C5/-1/1"} + tail},
        {"outer folded", tree(true, false, false), QStringList{head, "C0/0/0", "C3/-1/0", "C4/1/0", "C5/-1/1"} + tail},
        {"inner folded", tree(false, true, false),
         QStringList{head, "C0/1/0", "C1/0/1", "C3/-1/0", "C4/1/0", "C5/-1/1"} + tail},
        {"both folded", tree(true, true, true), QStringList{head, "C0/0/0", "C3/-1/0", "C4/0/0"} + tail},
        {"a folded leaf hides nothing", Targets({{0, true}, {0, false}}),
         QStringList{head, "C0/-1/0", "C1/-1/0", "New collection.../-2/0"}},
        {"no collections", TShortcutTargets(), QStringList{head, "New collection.../-2/0"}},
    };
    // In "both folded" C1 is folded inside the folded C0: it is hidden along with C2, and the rows
    // go on at C3, the next one at depth 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RowsText(SavePickerRows(c.Targets)), c.Rows);
    }

    // Folding by row flips the collection behind it; "Open all" opens every one.
    TShortcutTargets targets = tree(false, false, false);
    // The rows are the heading at 0, C0 to C5 at 1 to 6 and "New collection..." at 7. Rows without
    // a collection behind them make FoldPickerRow return false and change nothing.
    QList<TPickerRow> rows = SavePickerRows(targets);
    EXPECT_FALSE(FoldPickerRow(targets, rows, 0));  // the heading
    EXPECT_FALSE(FoldPickerRow(targets, rows, 7));  // "New collection..."
    ASSERT_TRUE(FoldPickerRow(targets, rows, 1));
    // Rows must be built anew after each fold, since FoldPickerRow goes from a row to its
    // collection through them. With C0 folded, row 3 is C4 and no longer C2.
    rows = SavePickerRows(targets);
    EXPECT_EQ(RowsText(rows), QStringList({head, "C0/0/0", "C3/-1/0", "C4/1/0", "C5/-1/1"}) + tail);
    ASSERT_TRUE(FoldPickerRow(targets, rows, 3));  // C4
    // The flags count collections and not rows: row 3 changed flag 4, and C1 keeps its own flag
    // while it is hidden under C0.
    EXPECT_EQ(targets.Folded, QList<bool>({true, false, false, false, true, false}));
    SetAllFolded(targets, false);
    EXPECT_EQ(RowsText(SavePickerRows(targets)), RowsText(SavePickerRows(tree(false, false, false))));

    // Short lists from the page: missing depths are 0, missing flags false.
    TShortcutTargets ragged;
    // Two ids with one name and no depths or flags: the number of ids decides how many rows there
    // are, and a missing name gives an empty caption.
    ragged.Ids = {QStringLiteral("a"), QStringLiteral("b")};
    ragged.Names = {QStringLiteral("A")};
    EXPECT_EQ(RowsText(SavePickerRows(ragged)), QStringList({head, "A/-1/0", "/-1/0", "New collection.../-2/0"}));
    // Row 2 is the second collection, which has no flag yet. The list is filled up with false
    // before the flip, and a collection with nothing under it can be flipped as well.
    EXPECT_TRUE(FoldPickerRow(ragged, SavePickerRows(ragged), 2));
    EXPECT_EQ(ragged.Folded, QList<bool>({false, true}));
}

// ---- on a window ---------------------------------------------------------------------------

// A Documents page that keeps what it is asked to save.
class TFakeDocs : public TEmbeddedPage, public IDocsShortcuts {
public:
    using TEmbeddedPage::TEmbeddedPage;
    // What the page is offered when the save menu opens. Tests set it before they click the
    // button.
    TShortcutTargets Targets;
    // Stands for the name of the collection that took the shortcut, which the status line repeats.
    // An empty answer means that the save was refused.
    QString Answer = QStringLiteral("Customers to check");
    QStringList Saved;  // collection id | new collection | name | JSON
    TShortcutTargets ShortcutTargets() override { return Targets; }
    QString SaveShortcut(const QString& id, const QString& newCollection, const QString& name,
                         const QString& filterJson) override
    {
        // The request is noted whatever the answer will be, so a refused save appears in the list
        // too. For an existing collection the second field is empty, for a new one the first.
        Saved << id + QLatin1Char('|') + newCollection + QLatin1Char('|') + name + QLatin1Char('|') + filterJson;
        return Answer;
    }
};

// Adds pop-out windows and the fake Documents page to the sample window, with helpers that work
// the menu by row number and read it back as text.
class ComputersShortcutWindow : public SampleWindowTest {
protected:
    void SetUp() override
    {
        SampleWindowTest::SetUp();
        InstallPopOuts();
    }
    void TearDown() override
    {
        // A window taken away takes its own top-level windows along: each is looked at only
        // while it is still there.
        QList<QPointer<QWidget>> windows;
        // Taken as guarded pointers before anything is deleted: deleting one window can take
        // others with it, and a plain pointer to such a window would dangle in the second loop.
        for (QWidget* widget : QApplication::topLevelWidgets())
            windows << widget;
        // A guarded pointer is null once its widget is gone, and the cast of null gives null, so
        // those entries are skipped. The main window is no pop-out and stays for the base class.
        for (const QPointer<QWidget>& widget : windows)
            if (auto* form = dynamic_cast<TMainForm*>(widget.data()); form && form->IsPopOut())
                delete form;
        SampleWindowTest::TearDown();
    }
    // A Documents page for the shown window (its menus show only on a shown window).
    TFakeDocs& AddDocs()
    {
        Form->show();
        pelidor::test::SettleWindows();
        // The form is the parent and therefore deletes the page. The reference returned is good
        // until the form is reset.
        auto* docs = new TFakeDocs(Form.get());
        docs->hide();
        // This entry is how the Computers page comes to know of a Documents page. Without it the
        // save button just explains in the status line why it can't save.
        EmbeddedPagesOf(*Form).Docs = docs;
        return *docs;
    }
    // Returns the caption of each menu row, whether it is kept in the list item or drawn by a
    // widget on it. In a widget the last label with text wins, apart from the fold mark.
    QStringList MenuRows() const
    {
        QStringList rows;
        QListWidget* list = MenuWidgetsOf(*Form).List;
        // With no menu list the condition fails at once and the result is empty.
        for (int i = 0; list && i < list->count(); ++i) {
            QWidget* row = list->itemWidget(list->item(i));
            QString text = list->item(i)->text();
            if (row)
                for (QLabel* label : row->findChildren<QLabel*>())
                    if (label->objectName() != QStringLiteral("MenuFold") && !label->text().isEmpty())
                        text = label->text();
            rows << text;
        }
        return rows;
    }
    // Picks the row and then runs the waiting events, so that what the choice set off has happened
    // before the test looks.
    void Choose(int row)
    {
        ChooseMenuRow(*Form, row);
        QApplication::processEvents();
    }
    void Key(QWidget* target, int key)
    {
        // Sent straight to the widget, so the key arrives at once and doesn't depend on which
        // window has the focus. sendEvent doesn't take ownership, which is why the event can live
        // on the stack.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
};

TEST_F(ComputersShortcutWindow, TheSaveButtonNeedsTheDocumentsPage)
{
    TComputersPage& page = OpenSample();
    page.SaveFilterButton()->click();
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Shortcuts are kept in Documents collections, and the Documents page "
                                                 "is not there for this account."));
    EXPECT_FALSE(MenuShown(*Form));
}

TEST_F(ComputersShortcutWindow, SavesTheStateShownWhenTheCollectionIsPicked)
{
    TComputersPage& page = OpenSample();
    TFakeDocs& docs = AddDocs();
    // C0 holds C1, and the folded C2 holds C3. The menu below therefore lists C2 without C3.
    docs.Targets = Targets({{0, false}, {1, false}, {0, true}, {1, false}});
    // Changing the chips directly draws nothing, so the bar and the list are brought up to date by
    // hand in the next lines.
    page.Chips() = {On(TFilterKind::fkCustomer, QStringLiteral("Berg Bygg AS"))};
    page.FillChipBar();
    page.BuildTree();

    page.SaveFilterButton()->click();
    ASSERT_TRUE(MenuShown(*Form));
    EXPECT_EQ(MenuRows(), QStringList({"Save a shortcut to these computers in:", "C0", "C1", "C2", "New collection...",
                                       "Open all", "Fold all"}));
    Choose(2);  // C1
    // The reference is used to the end of the test, because the same bar asks each of the later
    // questions.
    const TCompAsk& ask = CompAskOf(*Form);
    ASSERT_TRUE(ask.Bar && ask.Bar->isVisible());
    EXPECT_EQ(ask.Bar->objectName(), QStringLiteral("SaveFilterAsk"));
    EXPECT_EQ(ask.Label->text(), QStringLiteral("Name of the shortcut (shown in the collection):"));
    EXPECT_EQ(ask.Edit->text(), QStringLiteral("Computers - Berg Bygg AS"));
    // The text is selected once the events have run. With all of it selected, typing replaces the
    // proposed name.
    QApplication::processEvents();
    EXPECT_EQ(ask.Edit->selectedText(), ask.Edit->text());

    // What is saved is the state at the moment of picking, not at OK.
    const QString json = page.ComputersShortcutJson();
    page.Search()->setText(QStringLiteral("later"));
    ask.Edit->setText(QStringLiteral("  Berg  "));
    Key(ask.Edit, Qt::Key_Return);
    EXPECT_FALSE(ask.Bar->isVisible());
    // The row picked was C1, so the id is id1. The blanks around the name are gone, and the JSON
    // is the one from before the search changed.
    EXPECT_EQ(docs.Saved, QStringList{QStringLiteral("id1||Berg|") + json});
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Saved the shortcut Berg in the collection Customers to check. Click "
                                                 "it on the Documents page to open these computers in a new window."));

    // A refusal, and a new collection asked for first.
    docs.Answer.clear();
    page.SaveFilterButton()->click();
    // The menu has the heading at 0 and C0, C1 and C2 at 1 to 3, which puts "New collection..." at
    // 4.
    Choose(4);  // "New collection..."
    EXPECT_EQ(ask.Label->text(), QStringLiteral("Name of the new collection (for example Customers to check):"));
    EXPECT_TRUE(ask.Edit->text().isEmpty());
    Key(ask.Edit, Qt::Key_Return);  // nothing typed: the bar stays
    EXPECT_TRUE(ask.Bar->isVisible());
    ask.Edit->setText(QStringLiteral("Later visits"));
    Key(ask.Edit, Qt::Key_Return);
    // The first answer leads to a second question in the same bar; the fake page is not called
    // before both names are known.
    ASSERT_TRUE(ask.Bar->isVisible());
    EXPECT_EQ(ask.Label->text(), QStringLiteral("Name of the shortcut (shown in the collection):"));
    ask.Edit->setText(QStringLiteral("Berg later"));
    Key(ask.Edit, Qt::Key_Return);
    ASSERT_EQ(docs.Saved.size(), 2);
    EXPECT_TRUE(docs.Saved[1].startsWith(QStringLiteral("|Later visits|Berg later|{")));
    // This menu was opened after the search changed, so the new text is part of what is saved this
    // time.
    EXPECT_TRUE(docs.Saved[1].contains(QStringLiteral("\"search\":\"later\"")));
    EXPECT_EQ(Form->StatusText(), QStringLiteral("The shortcut could not be saved there (see the Documents page)."));
}

TEST_F(ComputersShortcutWindow, FoldingThePickerShowsItAgainInPlace)
{
    TComputersPage& page = OpenSample();
    TFakeDocs& docs = AddDocs();
    docs.Targets = Targets({{0, false}, {1, false}, {0, false}});
    page.SaveFilterButton()->click();
    const QPoint at = MenuWidgetsOf(*Form).Panel->pos();
    EXPECT_EQ(MenuRows().size(), 7);
    // With three collections shown, "New collection...", "Open all" and "Fold all" are rows 4, 5
    // and 6.
    Choose(6);  // "Fold all"
    ASSERT_TRUE(MenuShown(*Form));
    // Folding all sets the flag on collections without deeper ones too; that hides nothing, as C2
    // shows by staying in the menu.
    EXPECT_EQ(page.PickTargets().Folded, QList<bool>({true, true, true}));
    EXPECT_EQ(MenuRows(), QStringList({"Save a shortcut to these computers in:", "C0", "C2", "New collection...",
                                       "Open all", "Fold all"}));
    EXPECT_EQ(MenuWidgetsOf(*Form).Panel->pos(), at);
    // C1 is gone from the menu, which moves "Open all" up from row 5 to row 4.
    Choose(4);  // "Open all"
    EXPECT_EQ(MenuRows().size(), 7);
    EXPECT_TRUE(docs.Saved.isEmpty());
}

TEST_F(ComputersShortcutWindow, ApplyingSetsThePageWithoutSavingAndReportsGapsOnce)
{
    TComputersPage& page = OpenSample([](TAppSettings& settings) { settings.ComputerView = 2; });
    // The settings file is kept as bytes to show at the end that applying a shortcut wrote nothing
    // to it.
    const QByteArray before = [] {
        QFile file(TAppSettings::FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    int built = page.BuildCount();
    // A row opened or closed by hand before the shortcut, so that the check below can see such
    // marks being cleared.
    page.TreeState().Toggled = {QStringLiteral("c:BERG BYGG AS")};
    // Of the five chips four are understood. Only Nowhere AS becomes a gap: Windows 7 is paused
    // and "~zzz" is a "contains" chip. The unknown kind gives the count of 1 in the message.
    page.ApplyComputersShortcut(
        QStringLiteral(R"({"chips":["on|Customer|Berg Bygg AS","on|Customer|Nowhere AS","off|OS|Windows 7",)"
                       R"("on|Customer|~zzz","on|Colour|red"],"search":"bb- ","areas":1,"fav":false,"sort":4,"desc":true})"),
        QStringLiteral("North"));
    EXPECT_EQ(page.Chips().size(), 4);
    EXPECT_EQ(page.Search()->text(), QStringLiteral("bb- "));
    EXPECT_FALSE(page.SearchTimer()->isActive());  // no typing handler ran
    EXPECT_EQ(SearchAreasToInt(page.Areas()), 1);
    EXPECT_EQ(page.AreaButton()->text(), QStringLiteral("Search in: 1 of 15"));
    EXPECT_EQ(page.ViewIndex(), 2);  // no "view": as the window opened
    EXPECT_EQ(page.Table()->SortCol(), 4);
    EXPECT_TRUE(page.Table()->SortDesc());
    EXPECT_TRUE(page.TreeState().Toggled.isEmpty());
    // Exactly one rebuild for the whole shortcut: chips, search, areas and sort are set together
    // and not built one by one.
    EXPECT_EQ(page.BuildCount(), built + 1);
    EXPECT_FALSE(page.ShortcutCheckDue());
    EXPECT_EQ(Form->StatusText(),
              QStringLiteral("North: No computer here matches Customer: Nowhere AS. The customer or source may not be "
                             "in this Pelidorion. The other filters still work; remove that one to see more. 1 "
                             "filter(s) of this shortcut come from a newer Pelidorion and were left out."));
    EXPECT_EQ(Form->windowTitle().contains(QStringLiteral("North")), false);  // not a pop-out
    QFile file(TAppSettings::FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);

    // The report runs once; "view" 7 gives the Customers view; a text that is no object
    // leaves the page as it was.
    Form->ShowStatus(QStringLiteral("other"), false);
    page.BuildTree();
    EXPECT_EQ(Form->StatusText(), QStringLiteral("other"));
    page.ApplyComputersShortcut(QStringLiteral(R"({"view":7,"fav":true,"chips":["on|Customer|Berg Bygg AS"]})"),
                                QStringLiteral("Berg"));
    EXPECT_EQ(page.ViewIndex(), 0);
    EXPECT_TRUE(page.ViewButtons()[0]->isChecked());
    EXPECT_FALSE(page.ViewButtons()[2]->isChecked());
    EXPECT_TRUE(page.OnlyFav()->isChecked());
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Showing the Computers shortcut Berg."));
    // An array is valid JSON but no shortcut. The chip from the shortcut before stays, yet the
    // page takes over the new name.
    page.ApplyComputersShortcut(QStringLiteral("[1]"), QStringLiteral("Broken"));
    EXPECT_EQ(Form->StatusText(), QStringLiteral("The shortcut Broken could not be read, so all computers are shown."));
    EXPECT_EQ(page.Chips().size(), 1);
    EXPECT_EQ(page.ShortcutName(), QStringLiteral("Broken"));
}

TEST_F(ComputersShortcutWindow, ReportsOnlyOnceTheListHasData)
{
    TComputersPage& page = OpenSample();
    // Emptied after the window opened, to give the page a shortcut while it has no computers to
    // compare with.
    pelidor::testing::ResetComputerStore();
    ASSERT_FALSE(ComputerStore().HasData());
    page.ApplyComputersShortcut(QStringLiteral(R"({"chips":["on|Customer|Nowhere AS","on|Customer|~Now"]})"),
                                QStringLiteral("Early"));
    // A rebuild without data leaves the check due; otherwise the report would be used up before
    // the list arrives.
    page.BuildTree();
    EXPECT_TRUE(page.ShortcutCheckDue());
    EXPECT_FALSE(Form->StatusText().contains(QStringLiteral("No computer")));

    // The first list with data settles the check at the next rebuild. Nowhere AS is then named,
    // and "~Now" is not, being a "contains" chip.
    ComputerStore().Replace(Computers({"Berg Bygg AS"}));
    page.BuildTree();
    EXPECT_FALSE(page.ShortcutCheckDue());
    EXPECT_TRUE(Form->StatusText().startsWith(QStringLiteral("Early: No computer here matches Customer: Nowhere AS.")));
}

TEST_F(ComputersShortcutWindow, OpensTheShortcutInAComputersWindow)
{
    OpenSample();
    // The seam is called on the next line, so the test stops here if nothing is installed behind
    // it.
    ASSERT_TRUE(OpenComputersShortcutSeam());
    OpenComputersShortcutSeam()(*Form, QStringLiteral("Berg desks"),
                                QStringLiteral(R"({"chips":["on|Customer|Berg Bygg AS"],"view":2})"));
    // The new window is not handed back, so it is looked up among the top-level windows; the
    // sample window is passed over because it is no pop-out. TearDown deletes it.
    TMainForm* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TMainForm*>(widget); form && form->IsPopOut())
            window = form;
    ASSERT_TRUE(window);
    TComputersPage* page = WorkbenchOf(*window).Computers;
    ASSERT_TRUE(page);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Berg desks - Pelidorion"));
    EXPECT_EQ(page->ViewIndex(), 2);
    ASSERT_EQ(page->Chips().size(), 1);
    // The four sample computers of this customer: the filter was applied to the rows and not just
    // shown as a chip.
    EXPECT_EQ(page->Table()->RowCount(), 4);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Showing the Computers shortcut Berg desks."));
}

// Pictures of the save picker and the ask bar for a person to look at, in two looks at the
// smallest window size: written when PELIDOR_SHOTS names a folder.
TEST_F(ComputersShortcutWindow, PicturesForReview)
{
    const QString folder = qEnvironmentVariable("PELIDOR_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "PELIDOR_SHOTS is not set";
    QDir().mkpath(folder);
    for (const QString& look : {QStringLiteral("classic"), QStringLiteral("graphite")}) {
        // The window of the look before has to go first, together with its fake Documents page,
        // since AddDocs makes a new one for each form.
        Form.reset();
        TComputersPage& page = OpenSample([&](TAppSettings& settings) { settings.Theme = look; });
        Form->resize(800, 600);
        TFakeDocs& docs = AddDocs();
        Form->ShowPage(piComputers);
        pelidor::test::SettleWindows();
        // Three levels with a folded one in the middle, so the picture shows both fold marks. "Old
        // servers" is hidden under the folded "Servers", and the "&" in a name shows how captions
        // draw that character.
        docs.Targets = Targets({{0, false}, {1, false}, {1, true}, {2, false}, {0, false}});
        docs.Targets.Names = {QStringLiteral("Customers to check"), QStringLiteral("North & South"),
                              QStringLiteral("Servers"), QStringLiteral("Old servers"), QStringLiteral("Visits")};
        page.Chips() = {On(TFilterKind::fkCustomer, QStringLiteral("Berg Bygg AS")),
                        Off(TFilterKind::fkOs, QStringLiteral("Windows 1"), TChipMatch::cmContains)};
        page.FillChipBar();
        page.BuildTree();
        page.SaveFilterButton()->click();
        QApplication::processEvents();
        EXPECT_TRUE(Form->grab().save(folder + QStringLiteral("/save-picker-%1.png").arg(look)));
        // Row 2 is "North & South", an existing collection, so the bar asks for the name of the
        // shortcut straight away.
        Choose(2);
        QApplication::processEvents();
        EXPECT_TRUE(Form->grab().save(folder + QStringLiteral("/save-ask-%1.png").arg(look)));
        HideCompAsk(*Form);
    }
}

}  // namespace
