#include "checklists/ChecklistPicker.h"
#include "checklists/ChecklistTestSupport.h"

#include "checklists/ChecklistRunRules.h"
#include "checklists/ChecklistWidgets.h"
#include "computers/AssetKey.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "fixtures/SyntheticComputers.h"
#include "platform/Json.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace pelidor;
using namespace pelidor::checklist;
using namespace pelidor::test;

namespace {

JsonValue Computer(int id, const QString& name, const QString& customer, bool online, const QString& os = QString())
{
    JsonValue r = JsonValue::Object();
    r.Add(QStringLiteral("id"), JsonValue::Number(qint64(id)));
    r.Add(QStringLiteral("name"), JsonValue::String(name));
    r.Add(QStringLiteral("hostname"), JsonValue::String(name.toLower() + QStringLiteral(".lan")));
    r.Add(QStringLiteral("customer"), JsonValue::String(customer));
    r.Add(QStringLiteral("online"), JsonValue::Bool(online));
    r.Add(QStringLiteral("os"), JsonValue::String(os));
    return r;
}

JsonValue ListOf(const QList<JsonValue>& records)
{
    JsonValue computers = JsonValue::Array();
    for (const JsonValue& r : records)
        computers.Append(r);
    JsonValue list = JsonValue::Object();
    list.Add(QStringLiteral("computers"), std::move(computers));
    return list;
}

// Reception (Acme, online, Windows 11), Server01 (Acme, offline, Server 2022), Till (no
// customer), Laptop7 (acme in lower case), Kiosk (Beta & Sons, online).
JsonValue SmallList()
{
    return ListOf({Computer(1, "Reception", "Acme", true, "Microsoft Windows 11 Pro"),
                   Computer(2, "Server01", "Acme", false, "Microsoft Windows Server 2022 Standard"),
                   Computer(3, "Till", "", false, "Microsoft Windows 10 Pro"),
                   Computer(4, "Laptop7", "acme", false, "Microsoft Windows 11 Home"),
                   Computer(5, "Kiosk", "Beta & Sons", true, "Microsoft Windows 11 Pro")});
}


QStringList CustomerTags(const QList<TPickRow>& rows)
{
    QStringList tags;
    for (const TPickRow& row : rows)
        if (row.RowKind == TPickRow::Customer)
            tags << row.Tag;
    return tags;
}

class ChecklistPickerTest : public EnvTest {
protected:
    void SetUp() override
    {
        pelidor::testing::ResetComputerStore();
        ComputerStore().Replace(SmallList());
        Picker = std::make_unique<TComputerPicker>(nullptr);
        Picker->resize(700, 500);
        Picker->OnStart = [this](const QStringList& keys, const QStringList& names) {
            StartedKeys = keys;
            StartedNames = names;
        };
        Picker->OnAsk = [this](const QString&, std::function<void(const QString&)> answer) {
            answer(Answer);
        };
    }
    void TearDown() override
    {
        Picker.reset();
        pelidor::testing::ResetComputerStore();
    }
    qint32 RowOf(const QString& name) const
    {
        const QList<TPickRow>& rows = Picker->Rows();
        for (qint32 i = 0; i < rows.size(); ++i)
            if (rows[i].RowKind == TPickRow::Computer && rows[i].Text.trimmed().startsWith(name))
                return i;
        return -1;
    }
    QString CountText() const { return static_cast<TCheckLabel*>(Picker->CountLabel())->FullText(); }
    // Opens the picker and waits until the computers are prepared off the UI thread.
    void Open(const QStringList& openKeys = {})
    {
        Picker->Open(QStringLiteral("Onboarding"), openKeys);
        EXPECT_TRUE(WaitUntil([this] { return !Picker->Preparing(); }));
    }
    void Key(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(to, &press);
    }

    std::unique_ptr<TComputerPicker> Picker;
    QStringList StartedKeys, StartedNames;
    QString Answer;
};

}  // namespace

TEST_F(ChecklistPickerTest, EveryWordMustOccurInNameCustomerHostOrSystemInAnyOrder)
{
    Open();
    struct Case {
        const char* Search;
        QStringList Names;
    } cases[] = {
        {"", {"Till", "Reception", "Server01", "Laptop7", "Kiosk"}},
        {"  11   acme ", {"Reception", "Laptop7"}},
        {"ACME 11", {"Reception", "Laptop7"}},
        {"server01.lan", {"Server01"}},
        {"2022 acme", {"Server01"}},
        {"beta & sons", {"Kiosk"}},
        {"acme beta", {}},
    };
    for (const Case& c : cases) {
        Picker->SearchBox()->setText(QString::fromUtf8(c.Search));
        EXPECT_EQ(ComputerNames(Picker->Rows()), c.Names) << c.Search;
        EXPECT_EQ(Picker->Shown(), c.Names.size()) << c.Search;
    }
    // A search that finds nothing shows no note; an empty list without search would.
    EXPECT_TRUE(Picker->Rows().isEmpty());
    Picker->OnlineBox()->setChecked(true);
    Picker->SearchBox()->clear();
    EXPECT_EQ(ComputerNames(Picker->Rows()), (QStringList{"Reception", "Kiosk"}));
}

TEST_F(ChecklistPickerTest, GroupsSortNoCustomerFirstAndEachSpellingIsOneGroup)
{
    Answer = QStringLiteral("acme-pc07");
    Open();
    Picker->PickTypeClick();
    // Customers ignoring case, then exactly: "Acme" before "acme", each once.
    EXPECT_EQ(CustomerTags(Picker->Rows()), (QStringList{"cust:(no customer)", "cust:(typed by hand)", "cust:Acme",
                                                          "cust:acme", "cust:Beta & Sons"}));
    const QList<TPickRow>& rows = Picker->Rows();
    EXPECT_EQ(rows[0].Text, QStringLiteral("(no customer)   \u00B7   1 computer"));
    EXPECT_EQ(rows[2].Text, "(typed by hand)   \u00B7   1 computer, 1 ticked");
    EXPECT_TRUE(rows[2].Ticked);
    const TPickRow& typed = rows[3];
    EXPECT_EQ(typed.Tag, "name:ACME-PC07=acme-pc07");
    EXPECT_TRUE(typed.Ticked);
    EXPECT_EQ(rows[4].Tag, "cust:Acme");
    const TPickRow& reception = rows[5];
    EXPECT_EQ(reception.Group, 3);
    EXPECT_EQ(reception.Text, QStringLiteral("      Reception   \u00B7   online"));
    EXPECT_EQ(reception.Tag, "id:1=Reception");
    EXPECT_EQ(reception.Hint, "Tick to start the checklist for Reception");
    // The same name again in other case is kept once.
    Answer = QStringLiteral("ACME-pc07");
    Picker->PickTypeClick();
    EXPECT_EQ(Picker->Picked().Count(), 1);
    EXPECT_EQ(ComputerNames(Picker->Rows()).count("acme-pc07"), 1);
    // A blank answer adds nothing.
    Answer = QStringLiteral("   ");
    Picker->PickTypeClick();
    EXPECT_EQ(Picker->Picked().Count(), 1);
}

TEST_F(ChecklistPickerTest, TickedComputersStayListedAndTickedOnlyListsExactlyThem)
{
    Answer = QStringLiteral("Spare");
    Open();
    Picker->SetPicked(RowOf("Server01"), true);
    Picker->PickTypeClick();
    Picker->SearchBox()->setText(QStringLiteral("kiosk"));
    EXPECT_EQ(ComputerNames(Picker->Rows()), (QStringList{"Spare", "Server01", "Kiosk"}));
    Picker->OnlineBox()->setChecked(true);  // Server01 is offline but ticked
    EXPECT_EQ(ComputerNames(Picker->Rows()), (QStringList{"Spare", "Server01", "Kiosk"}));
    Picker->TickedOnlyBox()->setChecked(true);
    EXPECT_EQ(ComputerNames(Picker->Rows()), (QStringList{"Spare", "Server01"}));
    EXPECT_EQ(Picker->StartButton()->text(), "Start for 2 computers");
    EXPECT_TRUE(Picker->StartButton()->isEnabled());
    EXPECT_EQ(CountText(), "2 computers shown   \u00B7   2 ticked");
    // Unticking a typed computer forgets it.
    Picker->SetPicked(RowOf("Spare"), false);
    Picker->Fill();
    EXPECT_EQ(ComputerNames(Picker->Rows()), (QStringList{"Server01"}));
}

TEST_F(ChecklistPickerTest, TickAllShownTicksOnlyTheSearchedClearAllClearsEveryTick)
{
    Answer = QStringLiteral("Spare");
    Open();
    Picker->PickTypeClick();
    Picker->SearchBox()->setText(QStringLiteral("acme"));
    Picker->TickAllShown();
    EXPECT_EQ(Picker->Picked().Lines(), (QStringList{"id:1=Reception", "id:2=Server01", "id:4=Laptop7",
                                                     "name:SPARE=Spare"}));
    Picker->SearchBox()->setText(QStringLiteral("reception"));
    Picker->ClearPicked();
    EXPECT_EQ(Picker->Picked().Count(), 0);
    EXPECT_EQ(ComputerNames(Picker->Rows()), (QStringList{"Reception"}));
    EXPECT_EQ(Picker->StartButton()->text(), "Start (tick computers first)");
    EXPECT_FALSE(Picker->StartButton()->isEnabled());
}

TEST_F(ChecklistPickerTest, ACustomerRowTicksItsGroupAndIsOffWhenEveryComputerIsStarted)
{
    Open({QStringLiteral("ID:1"), QStringLiteral("id:2")});
    QList<TPickRow> rows = Picker->Rows();
    const qint32 acme = qint32(CustomerTags(rows).indexOf("cust:Acme"));
    ASSERT_GE(acme, 0);
    qint32 acmeRow = -1;
    for (qint32 i = 0; i < rows.size(); ++i)
        if (rows[i].Tag == "cust:Acme")
            acmeRow = i;
    EXPECT_EQ(rows[acmeRow].Text, "Acme   \u00B7   0 computers, 2 already started");
    EXPECT_FALSE(rows[acmeRow].Enabled);
    EXPECT_FALSE(rows[acmeRow + 1].Enabled);
    EXPECT_TRUE(rows[acmeRow + 1].Tag.isEmpty());
    EXPECT_EQ(rows[acmeRow + 1].Text, "      Reception   \u00B7   online   \u00B7   already started (open run)");
    EXPECT_EQ(CountText(), "5 computers shown   \u00B7   0 ticked   \u00B7   2 already started");
    // Ticking "Beta & Sons" ticks its computer; the list's own tick change goes the same way.
    qint32 beta = -1;
    for (qint32 i = 0; i < rows.size(); ++i)
        if (rows[i].Tag == "cust:Beta & Sons")
            beta = i;
    Picker->List()->model()->setData(Picker->List()->model()->index(beta, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(Picker->Picked().Lines(), QStringList{"id:5=Kiosk"});
    EXPECT_TRUE(Picker->Rows()[beta].Ticked);
    EXPECT_EQ(Picker->Rows()[beta].Text, "Beta & Sons   \u00B7   1 computer, 1 ticked");
    // Rows with open runs are not ticked by "Tick all shown".
    Picker->TickAllShown();
    EXPECT_FALSE(Picker->Picked().HasKey("id:1"));
    EXPECT_EQ(Picker->Picked().Count(), 3);
}

TEST_F(ChecklistPickerTest, AtMostAThousandComputerRowsWithTheNoteOnlyBeyond)
{
    struct Case {
        int Count;
        bool Note;
    } cases[] = {{1000, false}, {1001, true}};
    for (const Case& c : cases) {
        ComputerStore().Replace(SyntheticComputerList(c.Count));
        Open();
        EXPECT_EQ(Picker->Shown(), 1000) << c.Count;
        const TPickRow& last = Picker->Rows().last();
        EXPECT_EQ(last.RowKind == TPickRow::Note, c.Note) << c.Count;
        if (c.Note) {
            EXPECT_EQ(last.Text, "Only the first 1000 are shown: type to narrow the list.");
            EXPECT_FALSE(last.Enabled);
        }
    }
}

TEST_F(ChecklistPickerTest, AnEmptyComputerListSendsTheUserToTypeAName)
{
    ComputerStore().Replace(ListOf({}));
    Open();
    ASSERT_EQ(Picker->Rows().size(), 1);
    EXPECT_EQ(Picker->Rows()[0].Text, kNoComputersNote);
    EXPECT_FALSE(Picker->Rows()[0].Enabled);
    EXPECT_EQ(Picker->Shown(), 0);
}

TEST_F(ChecklistPickerTest, KeysTickClearAndStartFromTheListAndTheSearchBox)
{
    Open();
    Picker->SearchBox()->setText(QStringLiteral("acme"));
    Key(Picker->SearchBox(), Qt::Key_Down);
    ASSERT_TRUE(Picker->List()->currentIndex().isValid());
    EXPECT_EQ(Picker->List()->currentIndex().row(), 0);  // the first enabled row: Acme's customer row
    Key(Picker->List(), Qt::Key_Space);
    EXPECT_EQ(Picker->Picked().Count(), 2);
    Key(Picker->List(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Picker->Picked().Count(), 0);
    Key(Picker->List(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Picker->Picked().Count(), 3);
    Key(Picker->SearchBox(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(StartedKeys, (QStringList{"id:1", "id:2", "id:4"}));
    EXPECT_EQ(StartedNames, (QStringList{"Reception", "Server01", "Laptop7"}));
    EXPECT_TRUE(Picker->isHidden());
}

TEST(PickedList, KeepsLinesSortedOnePerKeyIgnoringCase)
{
    TPickedList picked;
    picked.Add(QStringLiteral("id:2"), QStringLiteral("b"));
    picked.Add(QStringLiteral("ID:1"), QStringLiteral("a"));
    picked.Add(QStringLiteral("id:1"), QStringLiteral("again"));
    picked.AddLine(QStringLiteral("name:X=x"));
    picked.AddLine(QStringLiteral("NAME:x=X"));
    EXPECT_EQ(picked.Lines(), (QStringList{"ID:1=a", "id:2=b", "name:X=x"}));
    picked.RemoveKey(QStringLiteral("Id:1"));
    EXPECT_FALSE(picked.HasKey(QStringLiteral("id:1")));
    EXPECT_EQ(picked.Count(), 2);
}

// The computers' search texts are made off the UI thread: a list that came without the
// window's part is prepared on the picker's own thread (the list shows nothing and no note
// until then), and a preparation for a list that was replaced meanwhile is dropped.
TEST_F(ChecklistPickerTest, AListWithoutItsPartIsPreparedOffTheUiThreadAndAnOutdatedOneIsDropped)
{
    Picker->Open(QStringLiteral("Onboarding"), {});
    EXPECT_TRUE(Picker->Preparing());
    EXPECT_TRUE(Picker->Rows().isEmpty());  // nor the note that the list is empty
    ASSERT_TRUE(WaitUntil([this] { return !Picker->Preparing(); }));
    EXPECT_EQ(Picker->Shown(), 5);

    // A new list while the picker is open: the one prepared for the older list never shows.
    ComputerStore().Replace(ListOf({Computer(7, "Alpha", "Gamma", true)}));
    ComputerStore().Replace(ListOf({Computer(8, "Beta", "Gamma", true), Computer(9, "Delta", "Gamma", true)}));
    ASSERT_TRUE(WaitUntil([this] { return !Picker->Preparing(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ComputerNames(Picker->Rows()), (QStringList{"Beta", "Delta"}));
}

// A list the window prepared brings the picker's part: the store's notice swaps it in and
// nothing is prepared again; a computer that changed alone then takes its sorted place.
TEST_F(ChecklistPickerTest, TheWindowsPartIsSwappedInAndAChangedComputerTakesItsPlace)
{
    const JsonValue list = SmallList();
    std::shared_ptr<const TListPart> part = MakePickerListPart(JArr(list, u"computers"));
    Picker->ListPart = [&part](TListPartChanges&) { return std::dynamic_pointer_cast<const TPickListPart>(part); };
    ComputerStore().Replace(list);  // the part was made from this list
    part.reset();                   // the picker keeps what it took while the store told of the list
    Picker->Open(QStringLiteral("Onboarding"), {});
    EXPECT_FALSE(Picker->Preparing());
    EXPECT_EQ(ComputerNames(Picker->Rows()), (QStringList{"Till", "Reception", "Server01", "Laptop7", "Kiosk"}));

    // Reception is renamed and moves to Beta & Sons.
    JsonValue* reception = ComputerStore().Find(1);
    ASSERT_NE(reception, nullptr);
    reception->Set(QStringLiteral("name"), JsonValue::String(QStringLiteral("Lobby")));
    reception->Set(QStringLiteral("customer"), JsonValue::String(QStringLiteral("Beta & Sons")));
    ComputerStore().ComputerChanged(1);
    EXPECT_FALSE(Picker->Preparing());
    EXPECT_EQ(ComputerNames(Picker->Rows()), (QStringList{"Till", "Server01", "Laptop7", "Kiosk", "Lobby"}));
    Picker->SearchBox()->setText(QStringLiteral("lobby beta"));
    EXPECT_EQ(ComputerNames(Picker->Rows()), (QStringList{"Lobby"}));
}
