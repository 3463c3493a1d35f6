/*
 * Tests the filter chips and the search area panel of the computers page at two levels. Tests of
 * the free functions pass in plain values and compare captions, stored texts, rectangles and
 * heights, with no window open. The page tests open a sample window, send it presses and keys, and
 * then read the result from the widgets, the page's chips and freshly loaded settings. Work that
 * the page queues shows up once events have been processed, so several tests look both before and
 * after that call. The expected computer counts depend on the list in use: 11 computers in the
 * sample, or the six that SmallList builds.
 */
#include "workbench/computers/FilterChips.h"

#include "app/MainForm.h"
#include "computers/ComputerStore.h"
#include "core/Settings.h"
#include "look/Zoom.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/SampleWindow.h"
#include "workbench/computers/TreeModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

// GoogleTest finds this by argument lookup in the namespace of QString, so it has to stay at
// global scope; inside the anonymous namespace below it would not be found, and failures would no
// longer print the text in quotes.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;

namespace {

// The defaults give an active group chip, so a caller names just what differs from that.
TFilterChip Chip(TFilterKind kind, const QString& value, bool active = true, TChipMatch match = TChipMatch::cmGroup)
{
    TFilterChip chip;
    chip.Kind = kind;
    chip.Value = value;
    chip.Active = active;
    chip.Match = match;
    return chip;
}

// Reduces pick rows to their captions, in order, so that one comparison covers wording, counts,
// tick marks and sequence together.
QStringList Captions(const QList<TChipPickRow>& rows)
{
    QStringList captions;
    for (const TChipPickRow& row : rows)
        captions << row.Caption;
    return captions;
}

// A small list: four Windows 11 computers written three ways, one Windows 10, one Linux,
// and a customer with "&" in its name.
QByteArray SmallList()
{
    const char* const rows[][3] = {
        {"Acme AS", "Microsoft Windows 11 Pro", "AC-01"},  {"Acme AS", "microsoft windows 11 pro", "AC-02"},
        {"Acme AS", "Microsoft Windows 11 Home", "AC-03"}, {"Smith & Sons", "Windows 11", "SS-01"},
        {"Smith & Sons", "Windows 10 Pro", "SS-02"},       {"Berg", "Ubuntu 22.04", "BE-01"},
    };
    // The JSON is put together as text with no escaping, so the values in the table must not
    // contain a quote or a backslash.
    QByteArray list = "{\"computers\":[";
    int id = 0;
    for (const auto& row : rows) {
        ++id;
        if (id > 1)
            list += ',';
        // The id is filled in first; the three texts then go in through one call, which replaces
        // %2 to %4 in a single pass, so a percent sign in a value would not be taken for a place
        // marker. The table's column order is customer, OS, name, hence row[2] for the name.
        list += QStringLiteral(R"({"id":%1,"name":"%2","customer":"%3","os":"%4"})")
                    .arg(id)
                    .arg(QLatin1String(row[2]), QLatin1String(row[0]), QLatin1String(row[1]))
                    .toUtf8();
    }
    return list + "]}";
}

// ---- the rules ---------------------------------------------------------------------

TEST(FilterChipRulesTest, CountValuesKeepsTheFirstFormOfTextsThatDifferInCase)
{
    // Eight texts go in and seven are counted, as the empty one is skipped. "A" and "a" make one
    // entry with count 2 that keeps the spelling met first, and "b" and "B" do the same. The
    // result comes back sorted, not in input order.
    const QList<TValueCount> values =
        CountValues({QStringLiteral("b"), QStringLiteral("A"), QString(), QStringLiteral("a"), QStringLiteral("B"),
                     QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u00c9T\u00c9"), QStringLiteral("ab")});
    const QList<TValueCount> expected = {{QStringLiteral("A"), 2},
                                         {QStringLiteral("ab"), 1},
                                         {QStringLiteral("b"), 2},
                                         // only ASCII letters are folded
                                         {QStringLiteral("\u00c9T\u00c9"), 1},
                                         {QStringLiteral("\u00e9t\u00e9"), 1}};
    EXPECT_EQ(values, expected);
}

TEST(FilterChipRulesTest, PickRowsForTypedTextsAndChips)
{
    const JsonValue list = JsonValue::Parse(SmallList());
    const TPickValues os = GatherPickValues(list.Find(u"computers"), TFilterKind::fkOs);
    // These three chips decide the tick marks below. The active group chip ticks "Windows 11
    // (all)" in spite of its lower case. The exact chip ticks its own row although it is paused,
    // and leaves the "Windows 10 (all)" row alone. The customer chip has the text of an OS group
    // but is of another kind, so the Linux row stays unticked.
    const QList<TFilterChip> chips = {Chip(TFilterKind::fkOs, QStringLiteral("windows 11")),
                                      Chip(TFilterKind::fkOs, QStringLiteral("Windows 10 Pro"), false,
                                           TChipMatch::cmExact),
                                      Chip(TFilterKind::fkCustomer, QStringLiteral("Linux"))};
    // Typed text is trimmed and matched without regard to case, and it adds a "Contains" row on
    // top; with nothing typed that row is absent. "WINDOWS 11 H" drops the group row, since
    // "Windows 11" does not contain it, and keeps the Home row. The group count 4 is two Pro, one
    // Home and one plain "Windows 11"; that last value gets no indented row of its own, as it
    // equals the group's name.
    const struct {
        const char* Typed;
        TFilterKind Kind;
        const TPickValues* Values;
        QStringList Captions;
    } cases[] = {
        {" win ", TFilterKind::fkOs, &os,
         {QStringLiteral("Contains: win"), QStringLiteral("Windows 10 (all)   (1)"),
          QStringLiteral("\u2713 Windows 11 (all)   (4)"), QStringLiteral("      Microsoft Windows 11 Home   (1)"),
          QStringLiteral("      Microsoft Windows 11 Pro   (2)"), QStringLiteral("\u2713       Windows 10 Pro   (1)")}},
        {"", TFilterKind::fkOs, &os,
         {QStringLiteral("Linux (all)   (1)"), QStringLiteral("Windows 10 (all)   (1)"),
          QStringLiteral("\u2713 Windows 11 (all)   (4)"), QStringLiteral("      Microsoft Windows 11 Home   (1)"),
          QStringLiteral("      Microsoft Windows 11 Pro   (2)"), QStringLiteral("      Ubuntu 22.04   (1)"),
          QStringLiteral("\u2713       Windows 10 Pro   (1)")}},
        {"WINDOWS 11 H", TFilterKind::fkOs, &os,
         {QStringLiteral("Contains: WINDOWS 11 H"), QStringLiteral("      Microsoft Windows 11 Home   (1)")}},
    };
    for (const auto& c : cases) {
        const QList<TChipPickRow> rows = PickRows(c.Kind, QString::fromUtf8(c.Typed), *c.Values, chips);
        EXPECT_EQ(Captions(rows), c.Captions) << c.Typed;
    }
    const QList<TChipPickRow> rows = PickRows(TFilterKind::fkOs, QStringLiteral("win"), os, chips);
    // A row carries the match and the bare value for the chip it makes. The caption's tick,
    // indent, " (all)" and count are display text and must not get into Value.
    EXPECT_EQ(rows[0].Match, TChipMatch::cmContains);
    EXPECT_EQ(rows[0].Value, QStringLiteral("win"));
    EXPECT_EQ(rows[2].Match, TChipMatch::cmGroup);
    EXPECT_EQ(rows[2].Value, QStringLiteral("Windows 11"));
    EXPECT_EQ(rows[4].Match, TChipMatch::cmExact);
    EXPECT_EQ(rows[4].Value, QStringLiteral("Microsoft Windows 11 Pro"));

    // No computers: only the typed text, or nothing to pick.
    const TPickValues none = GatherPickValues(nullptr, TFilterKind::fkCustomer);
    EXPECT_EQ(Captions(PickRows(TFilterKind::fkCustomer, QStringLiteral("ac"), none, {})),
              QStringList{QStringLiteral("Contains: ac")});
    const QList<TChipPickRow> nothing = PickRows(TFilterKind::fkCustomer, QString(), none, {});
    // The message takes up a row of its own, and HasValue being false tells it apart from a row
    // that can be picked.
    ASSERT_EQ(nothing.size(), 1);
    EXPECT_EQ(nothing[0].Caption, QStringLiteral("Nothing matches"));
    EXPECT_FALSE(nothing[0].HasValue);
    // Group rows of other kinds carry no " (all)"; a value with "&" shows it once.
    const TPickValues customers = GatherPickValues(list.Find(u"computers"), TFilterKind::fkCustomer);
    EXPECT_EQ(Captions(PickRows(TFilterKind::fkCustomer, QStringLiteral("&"), customers, {})),
              (QStringList{QStringLiteral("Contains: &"), QStringLiteral("Smith & Sons   (2)")}));
    // A row is 24 high and the panel adds 8, so one row gives 32. The height stops growing at 12
    // rows, which is why 40 rows give 296.
    EXPECT_EQ(PickPanelHeight(1), 32);
    EXPECT_EQ(PickPanelHeight(40), 12 * 24 + 8);
}

TEST(FilterChipRulesTest, APickAddsRemovesOrResumesTheChip)
{
    QList<TFilterChip> chips;
    // Text that is blank after trimming is refused: the call returns false and the list stays as
    // it was.
    EXPECT_FALSE(PickChipInto(chips, TFilterKind::fkOs, QStringLiteral("  "), TChipMatch::cmContains));
    EXPECT_TRUE(chips.isEmpty());
    ASSERT_TRUE(PickChipInto(chips, TFilterKind::fkOs, QStringLiteral("win"), TChipMatch::cmContains));
    // The stored form is state, kind and value, split by bars. A "~" before the value marks a
    // contains chip, "=" an exact one, and a group value has no mark.
    EXPECT_EQ(ChipTexts(chips), QStringList{QStringLiteral("on|OS|~win")});
    // The same text as a group value is another chip.
    PickChipInto(chips, TFilterKind::fkOs, QStringLiteral("WIN"), TChipMatch::cmGroup);
    EXPECT_EQ(chips.size(), 2);
    // Picking an active chip again removes it, and the comparison ignores case: "WIN" takes away
    // the chip stored as "~win" and leaves the group chip.
    PickChipInto(chips, TFilterKind::fkOs, QStringLiteral("WIN"), TChipMatch::cmContains);
    EXPECT_EQ(ChipTexts(chips), QStringList{QStringLiteral("on|OS|WIN")});
    // A paused chip that is picked goes back on instead of being removed, and it keeps its own
    // spelling "WIN" although "win" was picked.
    chips[0].Active = false;
    PickChipInto(chips, TFilterKind::fkOs, QStringLiteral("win"), TChipMatch::cmGroup);
    EXPECT_EQ(ChipTexts(chips), QStringList{QStringLiteral("on|OS|WIN")});
}

TEST(FilterChipRulesTest, KeptChipsLoadWithOldStatusValuesTurnedAndDuplicatesDropped)
{
    // Nine texts give five chips. The two old Status values become "In Syncro" chips with the
    // values No and Check, each keeping its on or off state, while "online" remains a Status
    // value. An unknown kind and a text without the three parts are dropped. Duplicates are judged
    // after the old values are turned, and the first one wins.
    const QList<TFilterChip> chips = LoadChipTexts({
        QStringLiteral("on|Status|not in Syncro"),
        QStringLiteral("off|Status|CHECK"),
        QStringLiteral("on|Status|online"),
        QStringLiteral("on|OS|=Windows 11"),
        QStringLiteral("off|OS|windows 11"),  // same kind and value as the exact chip
        QStringLiteral("on|Nonsense|x"),
        QStringLiteral("garbage"),
        QStringLiteral("on|In Syncro|no"),  // the turned Status chip came first
        QStringLiteral("on|Customer|~Smith & Sons"),
    });
    EXPECT_EQ(ChipTexts(chips), (QStringList{QStringLiteral("on|In Syncro|No"), QStringLiteral("off|In Syncro|Check"),
                                             QStringLiteral("on|Status|online"), QStringLiteral("on|OS|=Windows 11"),
                                             QStringLiteral("on|Customer|~Smith & Sons")}));
}

TEST(FilterChipRulesTest, PillsWrapIntoRowsThirtyApartNeverNarrowerThan200)
{
    // A pill is 64 wider than its text, so 50 gives 114, and its width is capped at 420.
    EXPECT_EQ(PillWidth(50), 114);
    EXPECT_EQ(PillWidth(1000), 420);
    // Pills in a row stand 6 apart, the first row starts at 2, and the height is 30 for each row
    // plus 4. Three pills of 100 need 312 with their gaps: they fit in 400 but wrap at 300. In the
    // fourth case the width 10 counts as 200, so 150 + 6 + 40 = 196 fits and the next pill wraps.
    const struct {
        QList<int> Widths;
        int Width;
        QList<QPoint> Places;
        int Height;
    } cases[] = {
        {{100, 100, 100}, 400, {{0, 2}, {106, 2}, {212, 2}}, 34},
        {{100, 100, 100}, 300, {{0, 2}, {106, 2}, {0, 32}}, 64},
        {{150, 150, 100}, 50, {{0, 2}, {0, 32}, {0, 62}}, 94},   // 200 at least: never one per row for 100
        {{150, 40, 100}, 10, {{0, 2}, {156, 2}, {0, 32}}, 64},
        {{420}, 100, {{0, 2}}, 34},  // alone in its row even when wider
    };
    for (const auto& c : cases) {
        const TChipPlaces places = PlaceChips(c.Widths, c.Width);
        EXPECT_EQ(places.Places, c.Places) << c.Width;
        EXPECT_EQ(places.Height, c.Height) << c.Width;
    }
}

TEST(FilterChipRulesTest, AreaCaptionsStoredFormAndPanelPlaces)
{
    EXPECT_EQ(AreaButtonCaption({}), QStringLiteral("Search in: nothing"));
    EXPECT_EQ(AreaButtonCaption(AllSearchAreas), QStringLiteral("Search in: all"));
    EXPECT_EQ(AreaButtonCaption({TSearchArea::saName, TSearchArea::saHostname}), QStringLiteral("Search in: 2 of 15"));
    // One bit stands for one area, and 8193 is 1 + 8192, the bits of Name and Hostname: an empty
    // choice is stored as those two. The full set of 15 areas gives 32767.
    EXPECT_EQ(StoredAreas({}), 8193);
    EXPECT_EQ(StoredAreas(AllSearchAreas), 32767);
    // Boxes fill two columns from left to right, with rows 28 apart starting at 8. Index 14 is row
    // 7 in the left column, so its top is 8 + 7 * 28 = 204; index 13 is row 6 in the right column,
    // at 176.
    EXPECT_EQ(AreaBoxRect(14), QRect(10, 204, 135, 24));
    EXPECT_EQ(AreaBoxRect(13), QRect(155, 176, 135, 24));
    EXPECT_EQ(AreaPanelWidth(), 300);
    // A wider box moves the right column and widens the panel with it: 10 + 160 + 10 = 180 for the
    // left edge, and 10 + 160 + 10 + 160 + 10 = 350 for the panel.
    EXPECT_EQ(AreaBoxRect(13, 160), QRect(180, 176, 160, 24));
    EXPECT_EQ(AreaPanelWidth(160), 350);
    EXPECT_EQ(AreaButtonRect(TAreaButton::abClose), QRect(198, 236, 84, 26));
    // The panel normally starts at the left edge of its button. From 600 a panel of 300 would end
    // at 900, past the width 792, so it lines up with the button's right edge instead: 750 - 300 =
    // 450.
    EXPECT_EQ(DropDownLeft(100, 250, 300, 792), 100);
    EXPECT_EQ(DropDownLeft(600, 750, 300, 792), 450);
}

// ---- on the Computers page ------------------------------------------------------------

class FilterChipsPageTest : public pelidor::test::SampleWindowTest {
protected:
    // Opens the sample with the settings changed by the caller, if a change is given, and
    // processes events before returning, so that work queued by showing the page is done before a
    // test starts to measure or press.
    TComputersPage& OpenShown(const std::function<void(TAppSettings&)>& change = {})
    {
        TComputersPage& page = OpenSample(change);
        Form->show();
        Form->ShowPage(piComputers);
        QApplication::processEvents();
        return page;
    }
    // sendEvent delivers the press before it returns, so the caller can look at the outcome on the
    // next line, and the event may live on the stack.
    static void Key(QWidget* target, int key, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
    }
    // Sends one press per character with key code 0; the edit takes its input from the event's
    // text, so no key codes are needed.
    static void Type(QWidget* target, const QString& text)
    {
        for (const QChar c : text)
            Key(target, 0, QString(c));
    }
    // The edits are indexed by the kind's number, so their order on the page object has to follow
    // TFilterKind.
    QLineEdit* Edit(TComputersPage& page, TFilterKind kind) { return page.PickEdits()[int(kind)]; }
    static QStringList ListRows(TComputersPage& page)
    {
        QStringList rows;
        for (int i = 0; i < page.PickList()->count(); ++i)
            rows << page.PickList()->item(i)->text();
        return rows;
    }
    // The holder can be null, which counts as no pills. The names "ChipTick", "ChipRemove" and
    // "ClearFilters" tie these tests to the object names set on the page's widgets.
    static QList<QCheckBox*> Ticks(TComputersPage& page)
    {
        return page.ChipHolder() ? page.ChipHolder()->findChildren<QCheckBox*>(QStringLiteral("ChipTick"))
                                 : QList<QCheckBox*>{};
    }
    // Loads a new settings object on each call, so the tests see what was really stored and not
    // what the page holds in memory.
    static QStringList StoredFilters()
    {
        TAppSettings settings;
        settings.Load();
        return settings.Filters;
    }
    // Within the page tests this name hides the free StoredAreas that turns a set of areas into a
    // number; this one reads the number back from the settings.
    static int StoredAreas()
    {
        TAppSettings settings;
        settings.Load();
        return settings.SearchAreas;
    }
    // Swaps the list under a page that is already open, then processes events so the page can take
    // it up before counts are read.
    void UseSmallList()
    {
        ComputerStore().Replace(JsonValue::Parse(SmallList()));
        QApplication::processEvents();
    }
};

TEST_F(FilterChipsPageTest, UntickingEveryAreaThenClosingSearchesNameAndHostname)
{
    TComputersPage& page = OpenShown();
    EXPECT_EQ(page.AreaButton()->text(), QStringLiteral("Search in: all"));
    pelidor::test::ClickMiddle(page.AreaButton());
    ASSERT_TRUE(page.AreaPanelShown());
    QWidget* panel = page.AreaPanel();
    const QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
    // The buttons are used by position below: 0 is All, 1 is Clear all, 2 is Close. These pointers
    // and those of the boxes are used again after the panel has been closed and reopened, so the
    // panel must keep its children.
    ASSERT_EQ(buttons.size(), 3);
    const QList<QCheckBox*> boxes = panel->findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 15);
    EXPECT_EQ(boxes[10]->text(), QStringLiteral("Description and notes"));
    for (QCheckBox* box : boxes) {
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
        EXPECT_TRUE(panel->rect().contains(box->geometry())) << box->text().toStdString();
    }

    // A press on a box flips its area; the list is rebuilt after the press.
    page.Search()->setText(QStringLiteral("berg bygg"));
    const int builds = page.BuildCount();
    pelidor::test::ClickMiddle(boxes[1]);  // Customer
    EXPECT_FALSE(boxes[1]->isChecked());
    EXPECT_EQ(page.AreaButton()->text(), QStringLiteral("Search in: 14 of 15"));
    EXPECT_EQ(page.BuildCount(), builds);
    QApplication::processEvents();
    EXPECT_GT(page.BuildCount(), builds);
    // The search text is found through the Customer area alone: with that area off nothing is
    // left, and with every area on again the same text finds 4 of 11 further down.
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("0 of 11 computers"));

    pelidor::test::ClickMiddle(buttons[1]);  // Clear all
    EXPECT_TRUE(page.AreaPanelShown());
    EXPECT_EQ(page.AreaButton()->text(), QStringLiteral("Search in: nothing"));
    // The number stored is already that of Name and Hostname while the button still says
    // "nothing", so closing the panel changes the caption but not the stored value.
    EXPECT_EQ(StoredAreas(), 8193);
    // A press elsewhere in the window closes the panel: Name and Hostname come back.
    pelidor::test::ClickMiddle(page.List()->viewport());
    EXPECT_FALSE(page.AreaPanelShown());
    EXPECT_EQ(page.AreaButton()->text(), QStringLiteral("Search in: 2 of 15"));
    EXPECT_EQ(StoredAreas(), 8193);

    pelidor::test::ClickMiddle(page.AreaButton());
    EXPECT_TRUE(boxes[0]->isChecked());
    EXPECT_FALSE(boxes[1]->isChecked());
    pelidor::test::ClickMiddle(buttons[0]);  // All
    EXPECT_EQ(page.AreaButton()->text(), QStringLiteral("Search in: all"));
    EXPECT_EQ(StoredAreas(), 32767);
    QApplication::processEvents();
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("4 of 11 computers"));
    pelidor::test::ClickMiddle(buttons[2]);  // Close
    EXPECT_FALSE(page.AreaPanelShown());

    // Kept for the next window.
    pelidor::test::ClickMiddle(page.AreaButton());
    pelidor::test::ClickMiddle(boxes[4]);  // OS
    // The form goes away without the panel being closed first, so the new choice must not depend
    // on that step to be stored.
    Form.reset();
    TComputersPage& again = OpenShown();
    EXPECT_EQ(again.AreaButton()->text(), QStringLiteral("Search in: 14 of 15"));
    EXPECT_FALSE(again.Areas().Contains(TSearchArea::saOS));
}

TEST_F(FilterChipsPageTest, TypedTextAndEnterAddAContainsChipThatASecondPickRemoves)
{
    TComputersPage& page = OpenShown();
    UseSmallList();
    QLineEdit* os = Edit(page, TFilterKind::fkOs);
    os->setFocus();
    Type(os, QStringLiteral("win"));
    ASSERT_TRUE(page.PickPanelShown());
    EXPECT_EQ(page.PickKind(), TFilterKind::fkOs);
    EXPECT_EQ(ListRows(page),
              (QStringList{QStringLiteral("Contains: win"), QStringLiteral("Windows 10 (all)   (1)"),
                           QStringLiteral("Windows 11 (all)   (4)"),
                           QStringLiteral("      Microsoft Windows 11 Home   (1)"),
                           QStringLiteral("      Microsoft Windows 11 Pro   (2)"),
                           QStringLiteral("      Windows 10 Pro   (1)")}));
    EXPECT_EQ(page.PickList()->currentRow(), 0);
    // Six rows of 24 plus 8 make 152; the fixed numbers hold at 100% zoom.
    EXPECT_EQ(page.PickPanel()->height(), 6 * 24 + 8);
    // Down goes to row 1, the first Up back to row 0, and the second Up stays there instead of
    // wrapping round to the last row. Return then picks the "Contains" row.
    Key(os, Qt::Key_Down);
    Key(os, Qt::Key_Up);
    Key(os, Qt::Key_Up);
    EXPECT_EQ(page.PickList()->currentRow(), 0);
    Key(os, Qt::Key_Return);
    EXPECT_FALSE(page.PickPanelShown());
    // The edit is emptied by the pick, which lets the text typed next start afresh.
    EXPECT_TRUE(os->text().isEmpty());
    EXPECT_EQ(StoredFilters(), QStringList{QStringLiteral("on|OS|~win")});
    // The Ubuntu computer is the one left out; the other five have "win" in their OS text in some
    // case.
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("5 of 6 computers"));
    ASSERT_EQ(Ticks(page).size(), 1);
    EXPECT_EQ(Ticks(page)[0]->text(), QStringLiteral("OS contains: win"));

    // The row now carries a tick; picking it again removes the chip.
    Type(os, QStringLiteral("win"));
    EXPECT_EQ(ListRows(page).value(0), QStringLiteral("\u2713 Contains: win"));
    // Enter on the number pad is a key code of its own and has to pick just as Return does.
    Key(os, Qt::Key_Enter);
    EXPECT_TRUE(page.Chips().isEmpty());
    EXPECT_TRUE(StoredFilters().isEmpty());
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("All 6 computers"));
    EXPECT_TRUE(page.ChipBox()->isHidden());

    // Down opens the list for the edit, Esc closes it.
    Key(os, Qt::Key_Down);
    EXPECT_TRUE(page.PickPanelShown());
    Key(os, Qt::Key_Escape);
    EXPECT_FALSE(page.PickPanelShown());
}

TEST_F(FilterChipsPageTest, AGroupChipPausesWhenUntickedAndGoesQueued)
{
    TComputersPage& page = OpenShown();
    UseSmallList();
    QLineEdit* customer = Edit(page, TFilterKind::fkCustomer);
    pelidor::test::ClickMiddle(customer);
    ASSERT_TRUE(page.PickPanelShown());
    EXPECT_EQ(ListRows(page), (QStringList{QStringLiteral("Acme AS   (3)"), QStringLiteral("Berg   (1)"),
                                           QStringLiteral("Smith & Sons   (2)")}));
    // A value with "&" shows it once in the list and on the pill.
    page.PickList()->itemClicked(page.PickList()->item(2));
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("2 of 6 computers"));
    ASSERT_EQ(Ticks(page).size(), 1);
    QCheckBox* tick = Ticks(page)[0];
    // A check box reads a single "&" as the mark of a shortcut letter, so the pill's text doubles
    // it to show one. List items have no such marks and keep the value as it is.
    EXPECT_EQ(tick->text(), QStringLiteral("Customer: Smith && Sons"));
    EXPECT_GE(tick->width(), tick->sizeHint().width());

    tick->click();
    EXPECT_FALSE(page.Chips()[0].Active);
    EXPECT_EQ(StoredFilters(), QStringList{QStringLiteral("off|Customer|Smith & Sons")});
    EXPECT_EQ(page.CountLabel()->text(), QStringLiteral("All 6 computers"));
    // The same check box must still be there, because it is the one sending the click: rebuilding
    // the bar at this point would replace it in the middle of its own signal.
    EXPECT_EQ(Ticks(page).value(0), tick);  // the bar is not rebuilt

    // Picking the paused chip's row resumes it.
    pelidor::test::ClickMiddle(page.List()->viewport());
    pelidor::test::ClickMiddle(customer);
    // A paused chip still has its tick in the list, so the mark says that a chip exists, not that
    // it is filtering.
    EXPECT_EQ(ListRows(page).value(2), QStringLiteral("\u2713 Smith & Sons   (2)"));
    page.PickList()->itemClicked(page.PickList()->item(2));
    EXPECT_EQ(StoredFilters(), QStringList{QStringLiteral("on|Customer|Smith & Sons")});

    // "x" and "Clear filters" do their work after the click.
    pelidor::test::ClickMiddle(customer);
    page.PickList()->itemClicked(page.PickList()->item(0));
    ASSERT_EQ(page.Chips().size(), 2);
    page.ChipHolder()->findChildren<QPushButton*>(QStringLiteral("ChipRemove")).value(0)->click();
    // Both chips are still there right after the click. The removal waits for the event loop, so
    // the button is not taken away inside its own click.
    EXPECT_EQ(page.Chips().size(), 2);
    QApplication::processEvents();
    EXPECT_EQ(ChipTexts(page.Chips()), QStringList{QStringLiteral("on|Customer|Acme AS")});
    page.ChipHolder()->findChild<QPushButton*>(QStringLiteral("ClearFilters"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(page.Chips().isEmpty());
    EXPECT_TRUE(StoredFilters().isEmpty());
}

TEST_F(FilterChipsPageTest, KeptChipsLoadAndPanelsCloseOnPressesPagesAndTheBackStep)
{
    // The second and third texts have the same kind and value, "windows 11". The earlier one is
    // kept although it is paused and the later one is on, and its exact match stays too.
    TComputersPage& page = OpenShown([](TAppSettings& settings) {
        settings.Filters = {QStringLiteral("on|Status|not in Syncro"), QStringLiteral("off|OS|=Windows 11"),
                            QStringLiteral("on|OS|windows 11")};
    });
    EXPECT_EQ(ChipTexts(page.Chips()),
              (QStringList{QStringLiteral("on|In Syncro|No"), QStringLiteral("off|OS|=Windows 11")}));
    EXPECT_EQ(Ticks(page).size(), 2);

    QLineEdit* status = Edit(page, TFilterKind::fkStatus);
    pelidor::test::ClickMiddle(status);
    ASSERT_TRUE(page.PickPanelShown());
    // A press on another pick edit switches the list to that kind.
    pelidor::test::ClickMiddle(Edit(page, TFilterKind::fkCpu));
    EXPECT_TRUE(page.PickPanelShown());
    EXPECT_EQ(page.PickKind(), TFilterKind::fkCpu);
    pelidor::test::ClickMiddle(page.CountLabel());
    EXPECT_FALSE(page.PickPanelShown());

    pelidor::test::ClickMiddle(status);
    // CloseOverlays returns true when it had a panel to close and false when none was open. The
    // third call below relies on both panels being gone.
    EXPECT_TRUE(Form->CloseOverlays());
    EXPECT_FALSE(page.PickPanelShown());
    pelidor::test::ClickMiddle(page.AreaButton());
    EXPECT_TRUE(Form->CloseOverlays());
    EXPECT_FALSE(page.AreaPanelShown());
    EXPECT_FALSE(Form->CloseOverlays());

    pelidor::test::ClickMiddle(status);
    Form->ShowPage(piToday);
    EXPECT_FALSE(page.PickPanelShown());
}

TEST_F(FilterChipsPageTest, PromptsAndPillsAreWholeInTheSmallestWindowAndZoomed)
{
    TComputersPage& page = OpenShown([](TAppSettings& settings) {
        settings.Filters = {QStringLiteral("on|In ScreenConnect|No"), QStringLiteral("on|Customer|~Fjord Dental AS"),
                            QStringLiteral("off|Problem|Low disk space")};
    });
    const struct {
        QSize Size;
        int Zoom;
    } cases[] = {{{800, 600}, 100}, {{1200, 760}, 100}, {{800, 600}, 200}, {{1200, 760}, 150}};
    for (const auto& c : cases) {
        // The order matters: the zoom is set and applied, the window resized, and its layout left
        // to settle, before a width is read. The pointers to the pills are fetched afresh in each
        // round for the same reason.
        SetContentZoom(c.Zoom);
        ApplyZoomEverywhere(true);
        Form->resize(c.Size);
        pelidor::test::SettleWindows();
        const QString where = QStringLiteral("%1 wide at %2%").arg(c.Size.width()).arg(c.Zoom);
        for (QLineEdit* edit : page.PickEdits()) {
            // The prompt must fit with 12 pixels to spare, measured in the edit's own font, which
            // covers a font that changes with the zoom.
            EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + 12)
                << (edit->placeholderText() + QLatin1Char(' ') + where).toStdString();
            // The right edge is checked just where the edit can fit in its parent at all; in a
            // small window at high zoom the parent may be the narrower one.
            if (edit->parentWidget()->width() >= edit->width()) {
                EXPECT_LE(edit->geometry().right(), edit->parentWidget()->width()) << where.toStdString();
            }
        }
        const QList<QCheckBox*> ticks = Ticks(page);
        ASSERT_EQ(ticks.size(), 3);
        for (QCheckBox* tick : ticks) {
            EXPECT_GE(tick->width(), tick->sizeHint().width()) << (tick->text() + QLatin1Char(' ') + where).toStdString();
            if (page.ChipBox()->width() >= tick->parentWidget()->width()) {
                EXPECT_LE(tick->parentWidget()->geometry().right(), page.ChipBox()->width()) << where.toStdString();
            }
        }
        // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the lower
        // edge. The margin of 6 below the pills is scaled with the zoom.
        EXPECT_EQ(page.ChipBox()->height(), page.ChipHolder()->childrenRect().bottom() + 1 + ToPixels(6)) << where.toStdString();
    }
    // The zoom is set through free functions and not on this form, so it is put back to 100 for
    // tests that run later in the same process.
    SetContentZoom(100);
    ApplyZoomEverywhere(true);
}

TEST(FilterRowPacking, PickersShareAsFewRowsAsTheirLeastWidthsAllowAndFillEachRow)
{
    struct TCase {
        int Width;
        QList<int> Least;
        int Rows;
    };
    // In the first case the first six widths add up to 500, or 540 with five gaps of 8, which fits
    // in 550; the other three need 351, so two rows are enough. In the last case 150 is wider than
    // the row of 100, and 60 goes to a second row.
    const TCase cases[] = {
        {550, {115, 80, 60, 65, 85, 95, 95, 150, 90}, 2},  // three rows at their usual widths
        {2000, {115, 80, 60}, 1},
        {100, {150, 60}, 2},  // one wider than the row still gets a row of its own
    };
    for (const TCase& c : cases) {
        const TFilterRowPlaces places = PackFilterRow(c.Width, c.Least);
        ASSERT_EQ(places.Rects.size(), c.Least.size());
        // Rows start 34 apart and are 30 high, so two rows give 64.
        EXPECT_EQ(places.Height, (c.Rows - 1) * 34 + 30) << c.Width;
        for (int i = 0; i < c.Least.size(); ++i) {
            const QRect& r = places.Rects[i];
            EXPECT_GE(r.width(), c.Least[i]) << i;
            // A rectangle ends its row when it is the last one or when the next has another top.
            // This works because the places come back in the order of the widths passed in.
            const bool last = i + 1 == c.Least.size() || places.Rects[i + 1].y() != r.y();
            if (last && c.Least[i] <= c.Width) {
                // The spare width is given out up to the row's end: the three pickers that need
                // 271 with their gaps are stretched to 2000. A picker with a least width above the
                // row's is left out here, as it cannot end at the row's edge.
                EXPECT_EQ(r.right() + 1, c.Width) << c.Width << " " << i;  // the row is filled
            } else if (!last) {
                EXPECT_EQ(places.Rects[i + 1].x(), r.right() + 1 + 8);
            }
        }
    }
}

}  // namespace
