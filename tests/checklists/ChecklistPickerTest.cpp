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

// A long list is read a slice at a time between the events: a computer that changes while it is
// read, before or after its slice, shows as it is now, and a list replaced meanwhile is read anew.
TEST_F(ChecklistPickerTest, ALongListIsReadInSlicesAndWhatChangesMeanwhileShowsAsItIsNow)
{
    pelidor::testing::SetPickGatherSlice(0);
    const auto many = [](int count, const char* customer) {
        QList<JsonValue> computers;
        for (int id = 1; id <= count; ++id)
            computers << Computer(id, QStringLiteral("PC%1").arg(id, 4, 10, QLatin1Char('0')), customer, true);
        return ListOf(computers);
    };
    ComputerStore().Replace(many(1500, "Gamma"));
    Picker->Open(QStringLiteral("Onboarding"), {});
    QCoreApplication::processEvents();
    ASSERT_TRUE(Picker->Preparing()) << "the list is read in more than one slice";
    for (const int id : {2, 1400}) {  // one read already, one not yet
        JsonValue* record = ComputerStore().Find(id);
        ASSERT_NE(record, nullptr);
        record->Set(QStringLiteral("name"), JsonValue::String(QStringLiteral("Renamed%1").arg(id)));
        ComputerStore().ComputerChanged(id);
    }
    ASSERT_TRUE(WaitUntil([this] { return !Picker->Preparing(); }));
    QCoreApplication::processEvents();
    const auto found = [this](const char* search) {
        Picker->SearchBox()->setText(QLatin1String(search));
        QStringList names = ComputerNames(Picker->Rows());
        names.sort();
        return names;
    };
    EXPECT_EQ(found("renamed"), (QStringList{"Renamed1400", "Renamed2"}));
    EXPECT_EQ(found("pc0002"), QStringList{"Renamed2"}) << "one row, by its host name, under its new name";
    EXPECT_EQ(found("pc1400"), QStringList{"Renamed1400"});
    EXPECT_EQ(found("pc1499"), QStringList{"PC1499"}) << "the last slice was read";
    Picker->SearchBox()->clear();

    // A list replaced while the one before is read: only the new one shows.
    ComputerStore().Replace(many(1200, "Delta"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(Picker->Preparing());
    ComputerStore().Replace(many(700, "Epsilon"));
    ASSERT_TRUE(WaitUntil([this] { return !Picker->Preparing(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Picker->Shown(), 700);
    pelidor::testing::SetPickGatherSlice(6);
}

// A list the window prepared brings the picker's part. A closed picker does nothing with the
// store's notice of a new list, not even look for the part; it takes the part when it opens,
// and nothing is prepared again. A computer that changed alone then takes its sorted place.
TEST_F(ChecklistPickerTest, TheWindowsPartIsTakenAtTheOpeningAndAChangedComputerTakesItsPlace)
{
    const JsonValue list = SmallList();
    std::shared_ptr<const TListPart> part = MakePickerListPart(JArr(list, u"computers"));
    int asked = 0;
    Picker->ListPart = [&part, &asked](TListPartChanges&) {
        ++asked;
        return std::dynamic_pointer_cast<const TPickListPart>(part);
    };
    ComputerStore().Replace(list);  // the part was made from this list
    ComputerStore().Replace(list);  // and again: a closed picker still only hears of it
    EXPECT_EQ(asked, 0);
    Picker->Open(QStringLiteral("Onboarding"), {});
    EXPECT_EQ(asked, 1);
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

// ---- the prepared computers, without the panel ------------------------------------------------

namespace {

// The rows a search gives over the list's computers, with nothing ticked.
QStringList NamesFound(const TPickSources& sources, const QString& search, bool onlineOnly = false)
{
    TPickInput input;
    input.Sources = &sources;
    input.Search = search;
    input.OnlineOnly = onlineOnly;
    qint32 shown = 0;
    return ComputerNames(FillPickRows(input, shown));
}

// The record with a screen-connect key in the given case (the asset key keeps it).
JsonValue KeyedComputer(int id, const QString& name, const QString& customer, const QString& key, const QString& os)
{
    JsonValue r = Computer(id, name, customer, false, os);
    r.Add(QStringLiteral("screenconnect_key"), JsonValue::String(key));
    return r;
}

}  // namespace

// Case is ignored as lower-casing says, accents are not, and a word may run over the blank
// between name, customer, host name and system; characters of two and three bytes, pairs
// of surrogates and a surrogate alone match only where their UTF-16 forms do.
TEST(PickSources, WordsMatchWhereTheyOccurInTheLowerCaseTextAsBefore)
{
    const QString pair = QString::fromUcs4(U"\U0001F600");  // two UTF-16 units
    const QString lone(QChar(0xD83D));
    // As the records would give them (a text read from JSON holds no surrogate alone).
    const auto facts = [](int id, const QString& name, const QString& customer, bool online, const QString& os) {
        return TPickFacts{QStringLiteral("id:%1").arg(id), name, customer,
                          name.toLower() + QStringLiteral(".lan ") + os, online, id};
    };
    const TPickSources sources = TPickSources::Pack({
        facts(1, QStringLiteral("Müller-PC"), QStringLiteral("ÅRHUS Kommune"), true, QStringLiteral("Windows 11")),
        facts(2, QStringLiteral("Straße"), QStringLiteral("Café €"), false, QStringLiteral("Windows 10")),
        facts(3, QStringLiteral("Smile") + pair, QStringLiteral("Acme"), true, QStringLiteral("Ubuntu")),
        facts(4, QStringLiteral("Half") + lone + QStringLiteral("x"), QStringLiteral("Acme"), false, QString()),
        facts(5, QStringLiteral("\u0130stanbul"), QStringLiteral("Acme"), false, QString()),
    });
    struct Case {
        QString Search;
        QStringList Names;
    } cases[] = {
        {QStringLiteral("müller"), {"Müller-PC"}},
        {QStringLiteral("MÜLLER-pc århus"), {"Müller-PC"}},
        {QStringLiteral("muller"), {}},  // accents count
        {QStringLiteral("pc århus"), {"Müller-PC"}},  // over the blank between name and customer
        {QStringLiteral("STRASSE"), {}},  // lower-casing keeps "ß"
        {QStringLiteral("straße café"), {"Straße"}},
        {QStringLiteral("€ straße.lan"), {"Straße"}},
        {QStringLiteral("\u00E9 \u20AC"), {"Straße"}},
        {pair, {"Smile" + pair}},
        {QString(QChar(0xDE00)), {"Smile" + pair}},  // the pair's second unit alone
        {QStringLiteral("\u0130STANBUL"), {"\u0130stanbul"}},
        {QStringLiteral("acme ubuntu"), {"Smile" + pair}},
        {QStringLiteral("windows"), {"Straße", "Müller-PC"}},  // customers: Acme, Café €, ÅRHUS
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamesFound(sources, c.Search), c.Names) << c.Search.toStdString();
    // Where lower-casing itself treats a surrogate alone as it will, the words still match
    // exactly where the UTF-16 texts hold them.
    for (const QString& search : {lone, lone + QStringLiteral("x"), QStringLiteral("\uFFFD"), QStringLiteral("f") + lone}) {
        QStringList expected;
        const QStringList words = search.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i < sources.Count(); ++i) {
            const QString text = (sources.Name(i) + QLatin1Char(' ') + sources.Customer(i) + QLatin1Char(' ') +
                                  sources.Name(i).toLower() + QStringLiteral(".lan "))
                                     .toLower();
            if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w); }))
                expected << sources.Name(i);
        }
        EXPECT_EQ(NamesFound(sources, search), expected) << search.size();
    }
    EXPECT_EQ(NamesFound(sources, QStringLiteral("acme"), true), (QStringList{"Smile" + pair}));
}

// Every text of the block comes back as it went in, surrogates alone too.
TEST(PickSources, TextsComeBackUnitForUnit)
{
    const QString texts[] = {QString(), QStringLiteral("ascii"), QStringLiteral("\u00FF\u0100\u07FF\u0800\uFFFF"),
                             QString::fromUcs4(U"a\U0010FFFFb"), QString(QChar(0xDFFF)) + QChar(0xD800)};
    for (const QString& text : texts)
        EXPECT_EQ(TPickSources::Decode(TPickSources::Encode(text)), text);
    const JsonValue list = ListOf({KeyedComputer(1, QString::fromUcs4(U"PC\U0001F600"), QStringLiteral("\u00C5s"),
                                                 QStringLiteral("AbC"), QString())});
    const TPickSources sources = PreparePickSources(JArr(list, u"computers"));
    ASSERT_EQ(sources.Count(), 1);
    EXPECT_EQ(sources.Name(0), QString::fromUcs4(U"PC\U0001F600"));
    EXPECT_EQ(sources.Customer(0), QStringLiteral("\u00C5s"));
    EXPECT_EQ(sources.Key(0), QStringLiteral("screenconnect:AbC"));
    EXPECT_EQ(TPickSources::Decode(sources.LowerKey(0)), QStringLiteral("screenconnect:abc"));
    EXPECT_EQ(sources.Id(0), 1);
}

// A key in upper case is ticked and known as started by its lower-case form; the order is
// customer ignoring case, then exactly, then name; a computer placed again goes after the
// ones it ties with, and copies of the list do not see it.
TEST(PickSources, KeysTicksAndPlacesFollowTheListsOrder)
{
    JsonValue list = ListOf({KeyedComputer(1, QStringLiteral("b"), QStringLiteral("acme"), QStringLiteral("KEY-B"), {}),
                             KeyedComputer(2, QStringLiteral("A"), QStringLiteral("Acme"), QStringLiteral("KEY-A"), {}),
                             KeyedComputer(3, QStringLiteral("c"), QStringLiteral("Acme"), QStringLiteral("key-c"), {})});
    TPickSources sources = PreparePickSources(JArr(list, u"computers"));
    TPickedList picked;
    picked.Add(QStringLiteral("ScreenConnect:key-b"), QStringLiteral("b"));
    TPickInput input;
    input.Sources = &sources;
    input.Picked = &picked;
    input.Open = {QStringLiteral("screenconnect:key-a")};
    qint32 shown = 0;
    QList<TPickRow> rows = FillPickRows(input, shown);
    EXPECT_EQ(ComputerNames(rows), (QStringList{"A", "c", "b"}));
    EXPECT_EQ(CustomerTags(rows), (QStringList{"cust:Acme", "cust:acme"}));
    EXPECT_FALSE(rows[1].Enabled);  // A has an open run
    EXPECT_EQ(rows[4].Tag, "screenconnect:KEY-B=b");
    EXPECT_TRUE(rows[4].Ticked);

    const TPickSources before = sources;
    JsonValue& c = JArr(&list, u"computers")->At(2);
    c.Set(QStringLiteral("name"), JsonValue::String(QStringLiteral("A")));
    PlacePickSource(sources, 3, &c);
    PlacePickSource(sources, 1, nullptr);
    input.Open.clear();
    EXPECT_EQ(ComputerNames(FillPickRows(input, shown)), (QStringList{"A", "A"}));
    EXPECT_EQ(sources.Id(1), 3);  // after the A it ties with
    input.Sources = &before;
    EXPECT_EQ(ComputerNames(FillPickRows(input, shown)), (QStringList{"A", "c", "b"}));
}
