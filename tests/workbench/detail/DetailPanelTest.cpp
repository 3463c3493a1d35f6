/*
 * Tests of the detail panel that draw real widgets off the shared computer store and read the
 * result back from child widgets by object name. A typical test puts JSON records into the store
 * with Replace(), makes a panel with NewPanel(), picks a computer with ShowComputer(), and lets
 * Settle() run the event loop before it measures sizes or counts chips. Later store changes reach
 * the panel through the store's own notifications, so many tests change the store and then look at
 * the panel without calling it. Status messages land in one list on the fixture. The time zone,
 * clock and locale are pinned because expected texts hold dates and day counts. Work done in the
 * background is awaited with WaitUntil(), since Settle() handles just the events that are already
 * due.
 */
#include "workbench/detail/DetailPanel.h"

#include "computers/BranchDb.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "core/Settings.h"
#include "look/Palette.h"
#include "look/TextFit.h"
#include "look/Zoom.h"
#include "fixtures/SyncroFixture.h"
#include "sources/LocalBackend.h"
#include "sources/ScreenConnectRows.h"
#include "sources/ScreenConnectStore.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/TextWindow.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace pelidor;

// GoogleTest finds this overload by argument-dependent lookup, so it stands in the global
// namespace, where QString lives, and not in the unnamed one below. With it a failed comparison
// prints the text itself.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Windows 10 with 4 GB, offline since 1 February: three findings (memory, offline, old Windows).
const char* const kSample = R"({"id":1,"syncro_id":5501,"name":"ACME-FRONT-01","hostname":"acme-front-01",
  "customer":"Acme Dental","location":"Main office","purpose":"Reception","manufacturer":"Dell Inc.",
  "model":"OptiPlex 7050","os":"Microsoft Windows 10 Pro","serial":"7XK2J3","last_user":"ACME\\anna",
  "cpu":"Intel Core i5-7500","ram_bytes":4294967296,"disk_total_bytes":274877906944,
  "disk_free_bytes":107374182400,"online":false,"last_seen":"2026-02-01T08:30:00Z",
  "syncro_notes":"Front desk PC.\r\nPrinter on USB.","bitlocker_state":"key","bitlocker_drives":"C:",
  "bitlocker_volumes":[{"mount_point":"C:","protection_status":"On","encryption_status":"FullyEncrypted",
                        "encryption_percentage":"100"}],
  "tpm_status":"Ready","tpm_version":"2.0","bitlocker_history_count":1,"sources":"Syncro",
  "tags":["reception","printer"],"description":"New power supply in 2025."})";

// Has its own tags and description and no notes from Syncro, so a test can tell from the boxes
// which of the two computers they were filled from.
const char* const kSecond = R"({"id":2,"syncro_id":5502,"name":"ACME-BACK-02","customer":"Acme Dental",
  "os":"Microsoft Windows 11 Pro","online":true,"tags":["office"],"description":"Back office."})";

// Owns what a panel borrows: the settings it points to, the list its status callback writes to,
// and the panels themselves. The stores are shared by the whole process, so they are emptied on
// both sides of a test.
class DetailPanelTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override
    {
        // A default-constructed QLocale is a copy of the current default, so it has to be taken
        // before setDefault() replaces it. Expected dates such as 2/1/26 are month first and
        // depend on the US locale.
        FOldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ResetStores();
        Settings.LoadDefaults();
        // Cleared after LoadDefaults() so that the tests start without a back end. The one that
        // needs custom fields sets the address itself.
        Settings.BackendUrl.clear();
    }
    void TearDown() override
    {
        // Panels go first, while the settings, the status list and the stores they work with are
        // still as the test left them. Left to the member destructors, they would outlive the
        // clock and the zone, which are declared after them and so are destroyed earlier.
        Panels.clear();
        // Report windows are not kept in Panels, so they are looked up among the top-level
        // widgets. topLevelWidgets() returns a list of its own, which lets the loop delete windows
        // while it walks on. A window left over would upset the window counts of the next test.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (dynamic_cast<TTextWindow*>(window))
                delete window;
        ResetStores();
        QLocale::setDefault(FOldLocale);
        ResetZoom();
    }
    static void ResetStores()
    {
        pelidor::testing::ResetComputerStore();
        pelidor::testing::ResetBranchDb();
        pelidor::testing::ResetScreenConnectStores();
        pelidor::testing::ResetScreenConnectFromSource();
    }

    // The returned pointer is borrowed and lasts until Panels is cleared. A growing vector moves
    // the unique_ptrs and not the panels, so pointers from earlier calls stay valid when a test
    // makes a second panel. The panel is shown because the tests read real heights, which come
    // from a finished layout.
    TDetailPanel* NewPanel(bool inWindow = false, int width = 520, int height = 700)
    {
        auto panel = std::make_unique<TDetailPanel>(
            nullptr, &Settings, [this](const QString& text, bool isError) { Statuses.append({text, isError}); },
            inWindow);
        panel->resize(width, height);
        panel->show();
        Settle();
        Panels.push_back(std::move(panel));
        return Panels.back().get();
    }
    // Handling one event can post the next, as when a resize asks for a new layout, so a single
    // pass may stop halfway. Three passes let such follow-ups run; a result still being worked out
    // on another thread is not waited for.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // Takes the inside of the JSON array, so several records are passed as one text joined with
    // commas. Their order in the text is their order in the list.
    static void Replace(const QByteArray& computers)
    {
        ComputerStore().Replace(JsonValue::Parse(QByteArray("{\"computers\":[") + computers + "]}"));
    }

    // Searches the whole tree below the panel, so parts on pages that are not in front are found
    // too. T may be a base class: QWidget matches a part of whatever kind, which is enough for
    // size, enabled and hidden checks.
    template <class T>
    static T* Part(TDetailPanel* panel, const char* name)
    {
        T* part = panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(part, nullptr) << name;
        return part;
    }
    static QString Label(TDetailPanel* panel, const char* name) { return Part<QLabel>(panel, name)->text(); }
    static QString Info(TDetailPanel* panel) { return Part<QPlainTextEdit>(panel, "Info")->toPlainText(); }
    // Takes direct children alone, in the order they were created, so that an index such as
    // value(1) means the second chip.
    static QList<QLabel*> ChipLabels(TDetailPanel* panel)
    {
        return Part<QWidget>(panel, "WarnRow")->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    }
    static QStringList Chips(TDetailPanel* panel)
    {
        QStringList captions;
        for (QLabel* chip : ChipLabels(panel))
            captions.append(chip->text());
        return captions;
    }
    // Asks isHidden() and not isVisible(): a row on a page that is not in front is invisible
    // without having been hidden itself, and it must still count as shown here. The temporary byte
    // array with the name lives until the end of the full expression, long enough for constData().
    static QList<int> ShownFacts(TDetailPanel* panel)
    {
        QList<int> rows;
        for (int r = 0; r < FactRowCount; ++r)
            if (!Part<QWidget>(panel, QStringLiteral("Fact%1").arg(r).toLatin1().constData())->isHidden())
                rows.append(r);
        return rows;
    }
    static void ClickLabel(QWidget* widget) { pelidor::test::ClickMiddle(widget); }
    // Finds the report windows by their type, since the panel hands out no pointer to them. The
    // order of the list is not something to rely on.
    static QList<TTextWindow*> TextWindows()
    {
        QList<TTextWindow*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* text = dynamic_cast<TTextWindow*>(window))
                windows.append(text);
        return windows;
    }
    // The RMM client speaks to the fixture; "ACME-FRONT-01" has asset id 5501 there.
    void UseSyncroFixture(pelidor::test::SyncroFixture& fixture, const QByteArray& asset)
    {
        // The answer and the credentials are in place before the store is filled, because
        // Replace() already wakes panels that exist. The caller owns the fixture and has to keep
        // it alive while requests run.
        fixture.SetAssetAnswer(5501, pelidor::test::FixtureAnswer::Json(200, asset));
        Settings.SyncroSubdomain = pelidor::test::SyncroFixture::Subdomain();
        Settings.SyncroToken = pelidor::test::SyncroFixture::Token();
        Replace(kSample);
    }
    // Searches the whole log, so a message from an earlier step of the same test also matches.
    // Tests that need the newest message read the last entry or clear the list first.
    bool SawStatus(const QString& text, bool isError) const
    {
        return Statuses.contains(std::make_pair(text, isError));
    }

    TAppSettings Settings;
    QList<std::pair<QString, bool>> Statuses;
    std::vector<std::unique_ptr<TDetailPanel>> Panels;
    // Turns the UTC times of the records into Berlin time: 08:30Z on 1 February is shown as 09:30,
    // one hour ahead in winter.
    pelidor::test::ZoneScope Zone{"Europe/Berlin"};
    pelidor::test::ClockScope ClockInUse{std::make_shared<pelidor::test::ManualClock>()};  // 14 March 2026 09:26:53

private:
    QLocale FOldLocale;
};

}  // namespace

// Id 0 stands for no selection. The panel keeps its full set of controls in this state and turns
// them off or hides them, so later code can look parts up by name without a computer being shown.
TEST_F(DetailPanelTest, WithoutAComputerEverythingIsEmptyAndOff)
{
    TDetailPanel* panel = NewPanel();
    EXPECT_EQ(panel->ComputerId(), 0);
    EXPECT_EQ(Label(panel, "Title"), QStringLiteral("Select a computer to see its details"));
    EXPECT_EQ(Label(panel, "SubLine"), QString());
    EXPECT_EQ(Info(panel), QStringLiteral("Select a computer to see its details."));
    auto* star = Part<QPushButton>(panel, "FavButton");
    EXPECT_EQ(star->text(), QStringLiteral("\u2606"));
    EXPECT_FALSE(star->isEnabled());
    EXPECT_FALSE(Part<QPushButton>(panel, "WindowButton")->isEnabled());
    EXPECT_FALSE(Part<QPushButton>(panel, "FieldsButton")->isEnabled());
    for (const char* box : {"NotesBox", "BranchBox", "KeyBox"})
        EXPECT_FALSE(Part<QWidget>(panel, box)->isEnabled()) << box;
    EXPECT_TRUE(ShownFacts(panel).isEmpty());
    EXPECT_TRUE(Chips(panel).isEmpty());
    EXPECT_TRUE(Part<QWidget>(panel, "SyncroMemo")->isHidden());
    EXPECT_EQ(Label(panel, "SecText"), QString());
    // The row has to give its space back when it holds no chips; an empty row with a height would
    // leave a gap under the title.
    EXPECT_EQ(Part<QWidget>(panel, "WarnRow")->height(), 0);

    // Every remote-control control is built and hidden.
    const QWidget* actions = Part<QWidget>(panel, "Actions");
    // Direct children alone are counted, so the parts inside a composite control do not add to the
    // eight. A control added to the row changes this number.
    EXPECT_EQ(actions->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 8);
    for (const QWidget* control : actions->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(control->isHidden());
    EXPECT_EQ(actions->height(), 0);

    // A panel in a computer window has no "Open in window".
    TDetailPanel* inWindow = NewPanel(true);
    // Hidden and disabled are different states: in a computer window the button is gone, while in
    // the main panel without a computer it stays in place and is merely off.
    EXPECT_TRUE(Part<QWidget>(inWindow, "WindowButton")->isHidden());
    EXPECT_FALSE(Part<QWidget>(panel, "WindowButton")->isHidden());
}

// Runs the records through one and the same panel. The first five share id 1, so whatever the
// panel fails to clear from the record before, such as chips, fact rows or Syncro notes, shows up
// in the next case.
TEST_F(DetailPanelTest, TextsAndChipsOfSampleAndEdgeRecords)
{
    // Facts holds the row numbers expected to be shown. Rows 0 to 3 appear even for a record with
    // just an id and a name; the others need data, for example row 6 the operating system and rows
    // 7 and 8 the model. Day counts are whole days: from 1 February 09:30 to 14 March 09:26 is a
    // few minutes short of 41, so 40, and from 1 January 13:00 it is short of 72, so 71. A record
    // without a memory size gives no memory finding.
    const struct {
        const char* Name;
        const char* Json;
        const char* Title;
        const char* SubLine;
        QList<int> Facts;
        QStringList Chips;
        const char* Security;
        bool RmmParts;  // "Syncro fields" and the key box are usable
        bool SyncroNotes;
    } cases[] = {
        {"sample", kSample, "ACME-FRONT-01",
         "offline, last seen 2/1/26 09:30  \u00B7  Acme Dental  \u00B7  Microsoft Windows 10 Pro",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {"Little memory", "Offline for 40 days", "Windows 10 support ended in October 2025"},
         "BitLocker key: Key in Syncro (C:)\n  C: On, FullyEncrypted, 100%\nTPM: Ready (2.0)\n"
         "Old keys kept: 1 (press History)",
         true, true},
        {"only id and name", R"({"id":1,"name":"LONELY"})", "LONELY", "offline, last seen never", {0, 1, 2, 3}, {},
         "BitLocker key: Not checked yet", true, false},
        {"no OS", R"({"id":1,"name":"NOOS","model":"Latitude 5420","online":true})", "NOOS", "online",
         {0, 1, 2, 3, 7, 8}, {}, "BitLocker key: Not checked yet", true, false},
        {"no BitLocker data", R"({"id":1,"name":"W11","os":"Microsoft Windows 11 Pro","online":true})", "W11",
         "online  \u00B7  Microsoft Windows 11 Pro", {0, 1, 2, 3, 6}, {}, "BitLocker key: Not checked yet", true, false},
        {"offline for days", R"({"id":1,"name":"GONE","online":false,"last_seen":"2026-01-01T12:00:00Z"})", "GONE",
         "offline, last seen 1/1/26 13:00", {0, 1, 2, 3}, {"Offline for 71 days"}, "BitLocker key: Not checked yet",
         true, false},
        {"ScreenConnect only", R"({"id":-3,"name":"SC-ONLY","screenconnect_name":"RECEPTION-PC","not_in_syncro":true,
            "online":true,"online_from":"screenconnect","screenconnect_session":"ab12-cd34","sources":"ScreenConnect"})",
         "SC-ONLY", "online", {0, 1, 2, 3}, {},
         "BitLocker data comes from Syncro. This computer is not in Syncro (yet).", false, false},
    };
    TDetailPanel* panel = NewPanel();
    for (const auto& c : cases) {
        Replace(c.Json);
        // The id comes from the stored record and not from the table, which also covers the
        // negative id of the computer known from ScreenConnect alone.
        const int id = JInt(ComputerStore().Computers()->At(0), u"id");
        panel->ShowComputer(id);
        Settle();
        EXPECT_EQ(panel->ComputerId(), id) << c.Name;
        EXPECT_EQ(Label(panel, "Title"), QString::fromUtf8(c.Title)) << c.Name;
        EXPECT_EQ(Label(panel, "SubLine"), QString::fromUtf8(c.SubLine)) << c.Name;
        EXPECT_EQ(ShownFacts(panel), c.Facts) << c.Name;
        EXPECT_EQ(Chips(panel), c.Chips) << c.Name;
        EXPECT_EQ(Part<QWidget>(panel, "WarnRow")->height() > 0, !c.Chips.isEmpty()) << c.Name;
        EXPECT_EQ(Label(panel, "SecText"), QString::fromUtf8(c.Security)) << c.Name;
        EXPECT_EQ(Part<QWidget>(panel, "FieldsButton")->isEnabled(), c.RmmParts) << c.Name;
        EXPECT_EQ(Part<QWidget>(panel, "KeyBox")->isEnabled(), c.RmmParts) << c.Name;
        EXPECT_TRUE(Part<QWidget>(panel, "NotesBox")->isEnabled()) << c.Name;
        EXPECT_EQ(!Part<QWidget>(panel, "SyncroMemo")->isHidden(), c.SyncroNotes) << c.Name;
        EXPECT_TRUE(Info(panel).startsWith(QString::fromUtf8(c.Title) + QStringLiteral("\n\n"))) << c.Name;
    }

    // The last one: the ScreenConnect-only machine.
    EXPECT_TRUE(Info(panel).contains(QStringLiteral("\nIn Syncro: No. When it is a Syncro computer")));
    EXPECT_TRUE(Info(panel).endsWith(QStringLiteral("\nSources: ScreenConnect\nIDs:\n  ScreenConnect: ab12-cd34")))
        << Info(panel).toStdString();
}

// Follows one record into the three places that show it: the fact rows, the edit boxes and the
// details text. Line breaks stored as CR LF come out as a plain LF in both the notes box and the
// details.
TEST_F(DetailPanelTest, SampleShowsFactsNotesAndDetails)
{
    Replace(QByteArray(kSample) + "," + kSecond);
    TDetailPanel* panel = NewPanel();
    panel->ShowComputer(1);
    Settle();
    // The position in this array is the row number, so the entries must keep the order of the fact
    // rows and there must be one for each of them. "Desktop" is not in the record as such; the
    // panel derives it.
    const char* const values[] = {"acme-front-01", "offline", "2/1/26 09:30", "Acme Dental", "Main office",
                                  "Reception", "Microsoft Windows 10 Pro", "Desktop", "Dell Inc. OptiPlex 7050",
                                  "7XK2J3", "ACME\\anna"};
    for (int r = 0; r < FactRowCount; ++r)
        EXPECT_EQ(Label(panel, QStringLiteral("FactValue%1").arg(r).toLatin1().constData()), QString::fromUtf8(values[r]));
    EXPECT_EQ(Part<QPlainTextEdit>(panel, "SyncroMemo")->toPlainText(), QStringLiteral("Front desk PC.\nPrinter on USB."));
    EXPECT_EQ(Part<QLineEdit>(panel, "TagsEdit")->text(), QStringLiteral("reception, printer"));
    EXPECT_EQ(Part<QPlainTextEdit>(panel, "DescMemo")->toPlainText(), QStringLiteral("New power supply in 2025."));
    const QString info = Info(panel);
    EXPECT_TRUE(info.startsWith(QStringLiteral("ACME-FRONT-01\n\nWorth a look:\n- Little memory")));
    EXPECT_TRUE(info.contains(QStringLiteral("\nNotes from Syncro:\nFront desk PC.\nPrinter on USB.\n\nHostname: ")));
    // Sizes are counted in units of 1024: 4294967296 bytes are 4 GB, 274877906944 are 256 GB and
    // 107374182400 are 100 GB.
    EXPECT_TRUE(info.contains(QStringLiteral("\nRAM: 4 GB\nDisk: 256 GB, free 100 GB\n")));
    // The custom fields are not read without a back end's answer: the note stays.
    EXPECT_TRUE(info.endsWith(QStringLiteral("IDs:\n  Syncro: 5501\n  (RustDesk and Splashtop: reading Syncro's fields...)")));

    int opened = 0;
    panel->OnOpenWindow = [&opened](int id) { opened = id; };
    Part<QPushButton>(panel, "WindowButton")->click();
    EXPECT_EQ(opened, 1);
}

// The selection is an id, not a row or a record. When the id drops out of the list the panel keeps
// it, shows a notice and switches its controls off; when the id comes back the computer reappears
// without a new ShowComputer().
TEST_F(DetailPanelTest, SelectionOutlivesAListWithoutTheComputer)
{
    Replace(QByteArray(kSample) + "," + kSecond);
    TDetailPanel* panel = NewPanel();
    int refreshes = 0;
    const JsonValue* lastRecord = nullptr;
    panel->OnRefresh = [&](const JsonValue* record) {
        ++refreshes;
        // The record is read straight after the refresh that delivered it. Replacing the list
        // brings another call, with null when the computer is missing, so a listener must not
        // count on having a record.
        lastRecord = record;
    };
    panel->ShowComputer(2);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(JStr(lastRecord, u"name"), QStringLiteral("ACME-BACK-02"));

    Replace(kSample);
    EXPECT_EQ(panel->ComputerId(), 2);
    EXPECT_EQ(Label(panel, "Title"), QStringLiteral("This computer is no longer in the list"));
    EXPECT_EQ(Info(panel), QStringLiteral("This computer is no longer in the list."));
    EXPECT_FALSE(Part<QWidget>(panel, "FavButton")->isEnabled());
    EXPECT_FALSE(Part<QWidget>(panel, "NotesBox")->isEnabled());
    EXPECT_TRUE(ShownFacts(panel).isEmpty());
    EXPECT_EQ(lastRecord, nullptr);

    // The order of the records is swapped on purpose: computer 2 is now first, and the panel has
    // to find it by its id.
    Replace(QByteArray(kSecond) + "," + kSample);
    EXPECT_EQ(Label(panel, "Title"), QStringLiteral("ACME-BACK-02"));
    EXPECT_TRUE(Info(panel).startsWith(QStringLiteral("ACME-BACK-02\n")));
    EXPECT_TRUE(Part<QWidget>(panel, "FavButton")->isEnabled());
    EXPECT_EQ(Part<QLineEdit>(panel, "TagsEdit")->text(), QStringLiteral("office"));
    // One refresh for selecting, one for the list without the computer and one for its return.
    EXPECT_EQ(refreshes, 3);
}

// Separates two costs: a redraw, counted through OnRefresh, and a new read of the custom fields,
// counted through the "Loading..." status. A change to one computer redraws without reading; a
// change to the whole list does both.
TEST_F(DetailPanelTest, NotificationsRedrawOnlyTheShownComputer)
{
    Replace(QByteArray(kSample) + "," + kSecond);
    TDetailPanel* panel = NewPanel();
    panel->ShowComputer(1);
    int refreshes = 0;
    // Set after ShowComputer() so that the first drawing is not counted. The loads are compared
    // with a starting value for the same reason, as selecting a computer may already have logged
    // some.
    panel->OnRefresh = [&refreshes](const JsonValue*) { ++refreshes; };
    const auto loads = [this] { return Statuses.count(std::make_pair(QStringLiteral("Loading..."), false)); };
    const qsizetype loadsBefore = loads();

    ComputerStore().ComputerChanged(2);
    EXPECT_EQ(refreshes, 0);
    ComputerStore().ComputerChanged(1);  // redrawn, custom fields not read again
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(loads(), loadsBefore);
    ComputerStore().BranchesChanged();  // the whole list: custom fields read again
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(loads(), loadsBefore + 1);

    // A computer only ScreenConnect knows asks for no custom fields.
    Replace(R"({"id":-3,"name":"SC-ONLY","not_in_syncro":true})");
    panel->ShowComputer(-3);
    EXPECT_EQ(loads(), loadsBefore + 2);  // only the one for the list above
    EXPECT_FALSE(Info(panel).contains(QStringLiteral("reading Syncro's fields")));
}

// Covers the rule for unsaved input: a box whose text differs from what the panel last wrote there
// is left alone on a redraw, and an untouched one takes the store's value. Tags and description
// are judged together as one pair, branch tags on their own. Moving to another computer drops the
// input.
TEST_F(DetailPanelTest, TypedNotesSurviveARedrawButNotAnotherComputer)
{
    Replace(QByteArray(kSample) + "," + kSecond);
    ComputerStore().SetBranchTags(1, QStringLiteral("Customers > Acme"));
    TDetailPanel* panel = NewPanel();
    panel->ShowComputer(1);
    auto* tags = Part<QLineEdit>(panel, "TagsEdit");
    auto* desc = Part<QPlainTextEdit>(panel, "DescMemo");
    auto* branch = Part<QPlainTextEdit>(panel, "BranchEdit");
    EXPECT_EQ(branch->toPlainText(), QStringLiteral("Customers > Acme"));

    tags->setText(QStringLiteral("typed"));
    // The store now holds "server" and a new description. Had the description been refreshed
    // alone, the boxes would mix typed tags with a text from elsewhere.
    ComputerStore().ApplyNotes(1, {QStringLiteral("server")}, QStringLiteral("From elsewhere."));
    EXPECT_EQ(tags->text(), QStringLiteral("typed"));
    EXPECT_EQ(desc->toPlainText(), QStringLiteral("New power supply in 2025."));  // untouched but kept with the tags
    panel->ShowComputer(1);  // the same computer again
    EXPECT_EQ(tags->text(), QStringLiteral("typed"));

    // Branch tags that differ only in spacing and line breaks are replaced ...
    branch->setPlainText(QStringLiteral("  Customers > Acme  \n\n"));
    ComputerStore().SetBranchTags(1, QStringLiteral("Servers"));
    EXPECT_EQ(branch->toPlainText(), QStringLiteral("Servers"));
    // ... real edits stay.
    branch->setPlainText(QStringLiteral("Customers > Other"));
    ComputerStore().SetBranchTags(1, QStringLiteral("Laptops"));
    EXPECT_EQ(branch->toPlainText(), QStringLiteral("Customers > Other"));

    panel->ShowComputer(2);
    EXPECT_EQ(tags->text(), QStringLiteral("office"));
    EXPECT_EQ(desc->toPlainText(), QStringLiteral("Back office."));
    EXPECT_EQ(branch->toPlainText(), QString());

    // Without edits a redraw writes what the store holds.
    ComputerStore().ApplyNotes(2, {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("Line one\r\nLine two"));
    EXPECT_EQ(tags->text(), QStringLiteral("a, b"));
    EXPECT_EQ(desc->toPlainText(), QStringLiteral("Line one\nLine two"));
    // The edit box turned the CR LF of the description into LF. Compared character by character,
    // that would pass for typing and the tags would stay at "a, b", because both boxes are judged
    // as a pair.
    ComputerStore().ApplyNotes(2, {QStringLiteral("c")}, QStringLiteral("Line one\r\nLine two"));
    EXPECT_EQ(tags->text(), QStringLiteral("c"));  // a CR LF description does not look like an edit
}

// A click goes to the store and the store tells the panels, so a panel that was not clicked
// changes as well. The second one is built as a window panel to cover both kinds.
TEST_F(DetailPanelTest, TheStarFollowsTheStoreInEveryPanel)
{
    Replace(kSample);
    TDetailPanel* first = NewPanel();
    TDetailPanel* second = NewPanel(true);
    first->ShowComputer(1);
    second->ShowComputer(1);
    Part<QPushButton>(first, "FavButton")->click();
    EXPECT_TRUE(ComputerStore().IsFavorite(1));
    EXPECT_EQ(Part<QPushButton>(first, "FavButton")->text(), QStringLiteral("\u2605"));
    EXPECT_EQ(Part<QPushButton>(second, "FavButton")->text(), QStringLiteral("\u2605"));
    EXPECT_TRUE(Info(second).startsWith(QStringLiteral("ACME-FRONT-01  \u2605\n")));
    Part<QPushButton>(second, "FavButton")->click();
    EXPECT_EQ(Part<QPushButton>(first, "FavButton")->text(), QStringLiteral("\u2606"));
}

// The limit is a panel height of 420: at 419 the chips shrink to a single one with a count and the
// line under the title goes away, at 420 both return. This leaves more height for the pages.
TEST_F(DetailPanelTest, LowPanelsCollapseTheChips)
{
    Replace(kSample);
    TDetailPanel* panel = NewPanel(false, 520, 500);
    panel->ShowComputer(1);
    Settle();
    EXPECT_EQ(Chips(panel).size(), 3);
    EXPECT_FALSE(Part<QWidget>(panel, "SubLine")->isHidden());
    const int headHigh = Part<QWidget>(panel, "Head")->height();

    panel->resize(520, 419);
    Settle();
    EXPECT_EQ(Chips(panel), QStringList{QStringLiteral("3 things worth a look")});
    EXPECT_TRUE(Part<QWidget>(panel, "SubLine")->isHidden());
    EXPECT_LT(Part<QWidget>(panel, "Head")->height(), headHigh);
    // A QPointer turns null when its label is deleted, which shows whether the row was rebuilt.
    // Below the limit the same label has to survive another resize; crossing the limit has to
    // replace it.
    const QPointer<QLabel> chip = ChipLabels(panel).value(0);
    EXPECT_TRUE(chip->toolTip().startsWith(QStringLiteral("Little memory: 4 GB")));
    // The tool tip has one line per finding, so three findings mean two line breaks.
    EXPECT_EQ(chip->toolTip().count(QLatin1Char('\n')), 2);

    panel->resize(520, 300);  // still low: nothing is rebuilt
    Settle();
    EXPECT_FALSE(chip.isNull());

    // A chip opens the tab of its worst finding; the first of equals is the memory one.
    ClickLabel(chip);
    EXPECT_EQ(panel->Tab(), TDetailTab::dtDetails);

    panel->resize(520, 420);
    Settle();
    EXPECT_TRUE(chip.isNull());
    EXPECT_EQ(Chips(panel).size(), 3);
    EXPECT_FALSE(Part<QWidget>(panel, "SubLine")->isHidden());
    EXPECT_EQ(Part<QWidget>(panel, "Head")->height(), headHigh);

    // A single chip opens the tab of its own finding.
    ClickLabel(ChipLabels(panel).value(1));  // offline
    EXPECT_EQ(panel->Tab(), TDetailTab::dtOverview);
}

// Checks wrapped text and a one-line box in narrow panels under two looks, because the look can
// change fonts and margins and with them the height a text needs.
TEST_F(DetailPanelTest, NarrowPanelsKeepTheSecurityTextAndTheBranchTagsWhole)
{
    QDir().mkpath(Env.ConfigFolder());
    for (const char* look : {"classic", "graphite"}) {
        // The look is chosen from the settings file at startup, so the order matters: write the
        // file, forget the current look, then apply the startup look, and build the panel after
        // that.
        pelidor::test::WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"),
                                      QByteArray("[View]\nTheme=") + look + "\n");
        pelidor::testing::ResetLook();
        ApplyStartupLook();
        Replace(R"({"id":-3,"name":"SC-ONLY","screenconnect_name":"RECEPTION-PC","not_in_syncro":true,
            "online":true,"online_from":"screenconnect","screenconnect_session":"ab12-cd34","sources":"ScreenConnect"})");
        TDetailPanel* panel = NewPanel(false, 300, 700);
        panel->ShowComputer(-3);
        panel->SelectTab(TDetailTab::dtSecurity);
        Settle();
        auto* security = Part<QLabel>(panel, "SecText");
        ASSERT_EQ(security->text(),
                  QLatin1String("BitLocker data comes from Syncro. This computer is not in Syncro (yet)."))
            << look << " " << (ComputerStore().Find(-3) != nullptr);
        // Goes narrower and then wide again, so the label's height has to follow the width in both
        // directions. heightForWidth() gives the height the wrapped text needs; a smaller label
        // would cut off its last line.
        for (int width : {300, 260, 520}) {
            panel->resize(width, 700);
            Settle();
            EXPECT_GE(security->height(), security->heightForWidth(security->width())) << look << " " << width;
        }

        // The one-line box of branch tags has no scroll bar inside it.
        panel->SelectTab(TDetailTab::dtNotes);
        Settle();
        auto* tags = Part<QPlainTextEdit>(panel, "BranchEdit");
        EXPECT_FALSE(tags->verticalScrollBar()->isVisible()) << look;
    }
    // The look belongs to the whole process and is reset here, since TearDown() does not do it.
    pelidor::testing::ResetLook();
}

// The setting is read when a panel is built and written when a tab is chosen. Number 3 is
// Security, 1 is Notes and 0 is Overview.
TEST_F(DetailPanelTest, TabsFollowAndWriteTheSetting)
{
    Settings.DetailTab = 3;
    TDetailPanel* panel = NewPanel();
    EXPECT_EQ(panel->Tab(), TDetailTab::dtSecurity);
    EXPECT_FALSE(Part<QWidget>(panel, "PageSecurity")->isHidden());
    EXPECT_TRUE(Part<QWidget>(panel, "PageOverview")->isHidden());
    EXPECT_TRUE(Part<QPushButton>(panel, "TabSecurity")->isChecked());

    Part<QPushButton>(panel, "TabNotes")->click();
    EXPECT_EQ(Settings.DetailTab, 1);
    EXPECT_EQ(panel->Tab(), TDetailTab::dtNotes);
    EXPECT_FALSE(Part<QPushButton>(panel, "TabSecurity")->isChecked());
    EXPECT_TRUE(Part<QPushButton>(panel, "TabNotes")->isChecked());
    EXPECT_FALSE(Part<QWidget>(panel, "PageNotes")->isHidden());

    // Clicking the pressed tab keeps it pressed.
    Part<QPushButton>(panel, "TabNotes")->click();
    EXPECT_TRUE(Part<QPushButton>(panel, "TabNotes")->isChecked());

    // No tab has the number 7. The panel falls back to Overview and also writes 0 into the
    // setting, so the bad number does not stay there.
    Settings.DetailTab = 7;
    TDetailPanel* second = NewPanel();
    EXPECT_EQ(second->Tab(), TDetailTab::dtOverview);
    EXPECT_EQ(Settings.DetailTab, 0);

    // Settings and status callback may both be null; the tab is then remembered by the panel
    // alone. It goes into Panels so that TearDown() destroys it with the others.
    TDetailPanel* alone = Panels.emplace_back(std::make_unique<TDetailPanel>(nullptr, nullptr, nullptr, false)).get();
    EXPECT_EQ(alone->Tab(), TDetailTab::dtOverview);
    alone->SelectTab(TDetailTab::dtWork);
    EXPECT_EQ(alone->Tab(), TDetailTab::dtWork);
}

// The height of 440 is picked between two limits: above 420, so the chips are not collapsed, and
// low enough for the Notes page to need scrolling.
TEST_F(DetailPanelTest, SelectingATabScrollsToTheTop)
{
    Replace(kSample);
    TDetailPanel* panel = NewPanel(false, 520, 440);
    panel->ShowComputer(1);
    panel->SelectTab(TDetailTab::dtNotes);
    Settle();
    auto* scroll = Part<QScrollArea>(panel, "Scroll");
    QWidget* body = Part<QWidget>(panel, "Body");
    // The Notes page is taller than the visible area: the branch box, 230 for the notes box, margins.
    const int branchBox = Part<QWidget>(panel, "BranchBox")->height();
    // The fixed parts add up to 258, to which the measured height of the branch box is added. That
    // box is measured because its height depends on the font.
    EXPECT_EQ(body->height(), 4 + 8 + branchBox + 8 + 230 + 8);
    EXPECT_GT(body->height(), scroll->viewport()->height());
    scroll->verticalScrollBar()->setValue(60);
    // A scroll bar clamps setValue() to its maximum, so this makes sure that there was room to
    // scroll to 60. Otherwise the checks below would say nothing.
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 60);

    ComputerStore().ComputerChanged(1);  // a redraw leaves the place alone
    Settle();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 60);

    // Choosing the tab that is already in front scrolls up too, and at once, without waiting for
    // the event loop.
    panel->SelectTab(TDetailTab::dtNotes);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);

    // A short page fills the visible area.
    panel->SelectTab(TDetailTab::dtWork);
    Settle();
    // The body is stretched to the visible height when its content is shorter, so no strip of bare
    // background is left below the page.
    EXPECT_EQ(body->height(), scroll->viewport()->height());
}

// Writing new text into a QPlainTextEdit sends it back to the top, so the panel has to restore the
// place on a redraw of the same computer. For a newly selected computer the top is the right
// place.
TEST_F(DetailPanelTest, DetailsKeepTheirReadingPlaceOnARefresh)
{
    QByteArray notes;
    // The doubled backslashes put the JSON escapes for CR and LF into the text; real line breaks
    // are not allowed inside a JSON string. Eighty lines are enough to scroll well past 30 in this
    // window.
    for (int i = 1; i <= 80; ++i)
        notes += "Line " + QByteArray::number(i) + " of the notes\\r\\n";
    Replace(R"({"id":1,"syncro_id":1,"name":"LONG","syncro_notes":")" + notes + R"("},)" + kSecond);
    Settings.DetailTab = int(TDetailTab::dtDetails);
    TDetailPanel* panel = NewPanel(false, 520, 500);
    panel->ShowComputer(1);
    Settle();
    QScrollBar* bar = Part<QPlainTextEdit>(panel, "Info")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 30);
    bar->setValue(30);

    ComputerStore().SetFavorite(1, true);  // the first line changes
    Settle();
    EXPECT_TRUE(Info(panel).startsWith(QStringLiteral("LONG  \u2605\n")));
    EXPECT_EQ(bar->value(), 30);
    ComputerStore().ComputerChanged(1);  // the same text again
    Settle();
    EXPECT_EQ(bar->value(), 30);

    // Both selections happen before the loop runs again. Coming back to computer 1 counts as a
    // fresh selection, so its old place of 30 must not return.
    panel->ShowComputer(2);
    panel->ShowComputer(1);  // a fresh computer starts at the top
    Settle();
    EXPECT_EQ(bar->value(), 0);
}

// The report needs a computer, a token and a subdomain. A missing one is answered with an error
// status and nothing is opened.
TEST_F(DetailPanelTest, SyncroFieldsReportAsksForWhatItNeeds)
{
    TDetailPanel* panel = NewPanel();
    panel->ShowSyncroFields();
    // value() returns an empty pair for an index outside the list, so with no status logged this
    // comparison fails in the normal way.
    EXPECT_EQ(Statuses.value(Statuses.size() - 1), std::make_pair(QStringLiteral("Select a computer first."), true));

    Replace(kSample);
    panel->ShowComputer(1);
    Settings.SyncroSubdomain = QStringLiteral("acme");
    Settings.SyncroToken.clear();
    panel->ShowSyncroFields();
    EXPECT_TRUE(SawStatus(QStringLiteral("Enter the Syncro subdomain and token in Settings first."), true));
    Settings.SyncroToken = QStringLiteral("token");
    // Blanks alone count as no subdomain. The log is cleared next because the same message from
    // the missing token would satisfy the check.
    Settings.SyncroSubdomain = QStringLiteral("   ");
    Statuses.clear();
    panel->ShowSyncroFields();
    EXPECT_TRUE(SawStatus(QStringLiteral("Enter the Syncro subdomain and token in Settings first."), true));
    Settle();
    EXPECT_TRUE(TextWindows().isEmpty());
}

// The reading runs in the background: the first status appears at once, while the window, the
// clipboard and the final status follow with the answer.
TEST_F(DetailPanelTest, SyncroFieldsReportOpensAWindowAndFillsTheClipboard)
{
    pelidor::test::SyncroFixture fixture;
    UseSyncroFixture(fixture, R"({"asset":{"id":5501,"name":"ACME-FRONT-01"}})");
    TDetailPanel* panel = NewPanel();
    panel->ShowComputer(1);

    panel->ShowSyncroFields();
    EXPECT_TRUE(SawStatus(QStringLiteral("Reading the Syncro fields of ACME-FRONT-01..."), false));
    ASSERT_TRUE(pelidor::test::WaitUntil([this] { return TextWindows().size() == 1; }));
    TTextWindow* window = TextWindows().value(0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Syncro fields of ACME-FRONT-01"));
    EXPECT_TRUE(window->Text().contains(QStringLiteral("\n   id = 5501\n"))) << window->Text().toStdString();
    // The clipboard may hand the text back with CR LF line ends, so these are evened out before
    // the comparison with the window.
    EXPECT_EQ(ClipboardText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), window->Text());
    EXPECT_TRUE(SawStatus(QStringLiteral("Syncro fields copied to the clipboard. Paste them into the chat."), false));
    // Checked before the second report, so it covers the successful one: a single request,
    // addressed by the Syncro id 5501 and not by the list id 1.
    EXPECT_EQ(fixture.Paths(), QStringList{QStringLiteral("/customer_assets/5501")});

    // A failure is shown and copied the same way; every press opens another window.
    Settings.SyncroSubdomain = QStringLiteral("not_a_subdomain");
    panel->ShowSyncroFields();
    ASSERT_TRUE(pelidor::test::WaitUntil([this] { return TextWindows().size() == 2; }));
    const QString failure = QStringLiteral("Could not read the fields: The Syncro subdomain may only hold letters, "
                                           "digits and dashes.");
    EXPECT_EQ(ClipboardText(), failure);
    // The first window is still open and the order of the windows is not fixed, so the failure is
    // looked for in all of them.
    bool shown = false;
    for (TTextWindow* text : TextWindows())
        shown = shown || text->Text() == failure;
    EXPECT_TRUE(shown);
    EXPECT_EQ(Statuses.value(Statuses.size() - 1), std::make_pair(QStringLiteral("Could not read the Syncro fields."), true));
}

// The panel is destroyed while its report is still being read. The late answer must neither touch
// the dead panel nor open a window.
TEST_F(DetailPanelTest, ReportOfAClosedPanelIsDropped)
{
    pelidor::test::SyncroFixture fixture;
    UseSyncroFixture(fixture, R"({"asset":{"id":5501}})");
    TDetailPanel* panel = NewPanel();
    panel->ShowComputer(1);
    panel->ShowSyncroFields();
    Panels.clear();
    // Waiting for the request first shows that the reading really took place. Then the background
    // work has to end and Settle() has to deliver what it queued; checked any earlier, the missing
    // window would prove nothing.
    ASSERT_TRUE(pelidor::test::WaitUntil([&fixture] { return fixture.Paths().size() == 1; }));
    EXPECT_TRUE(pelidor::test::WaitUntil([] { return BackgroundWorkCount() == 0; }));
    Settle();
    EXPECT_TRUE(TextWindows().isEmpty());
}

// Answers can arrive after the selection has moved on, so the panel has to match an answer to the
// computer it shows now. Here computer 3 has a Splashtop id and computer 1 a RustDesk id, which
// tells the two answers apart.
TEST_F(DetailPanelTest, CustomFieldsAddTheirIdsForTheShownComputerOnly)
{
    InstallLocalBackend();
    Settings.BackendUrl = QStringLiteral("demo");
    ComputerStore().Replace(BuildComputerList(false));
    TDetailPanel* panel = NewPanel();

    panel->ShowComputer(1);
    EXPECT_TRUE(Info(panel).endsWith(QStringLiteral("(RustDesk and Splashtop: reading Syncro's fields...)")));
    panel->ShowComputer(3);  // before the answer for 1 arrives
    ASSERT_TRUE(pelidor::test::WaitUntil([panel] { return !Info(panel).contains(QStringLiteral("reading")); }));
    EXPECT_TRUE(Info(panel).endsWith(QStringLiteral("IDs:\n  Syncro: 3\n  Splashtop: 00000000-0000-4000-8000-000000000003")))
        << Info(panel).toStdString();
    // The answer for computer 1 may be the slower of the two. All background work has to be
    // finished before the absence of its RustDesk id means that it was dropped.
    EXPECT_TRUE(pelidor::test::WaitUntil([] { return BackgroundWorkCount() == 0; }));
    Settle();
    EXPECT_FALSE(Info(panel).contains(QStringLiteral("RustDesk")));

    panel->ShowComputer(1);
    ASSERT_TRUE(pelidor::test::WaitUntil([panel] { return Info(panel).contains(QStringLiteral("RustDesk: 100000001")); }));
    EXPECT_FALSE(Info(panel).contains(QStringLiteral("q7w3e9r")));  // the password field is never shown
}

// Places the panel in a zoomed window in place of one from NewPanel(). Qt's parent ownership
// deletes it with the local window at the end of the test, before TearDown(), which also puts the
// zoom back to its default.
TEST_F(DetailPanelTest, ItsOwnLayoutsPlaceEverythingWholeAtEveryZoom)
{
    Replace(kSample);
    QWidget window;
    QWidget* root = AddZoomRoot(&window);
    auto* panel = new TDetailPanel(root, &Settings, {}, false);
    (new QVBoxLayout(root))->addWidget(panel);
    root->layout()->setContentsMargins(0, 0, 0, 0);
    window.resize(520, 700);
    window.show();
    panel->ShowComputer(1);
    Settle();
    auto* button = Part<QPushButton>(panel, "WindowButton");
    auto* tabRow = Part<QWidget>(panel, "TabRow");
    auto* title = Part<QLabel>(panel, "Title");
    // The window keeps its starting size request while the content grows, so the higher steps are
    // the ones where the title and the button compete for the same row.
    for (int zoom : {100, 120, 150, 200}) {
        SetContentZoom(zoom);
        ApplyZoomEverywhere(true);
        Settle();
        // The button keeps its caption whole and stays inside its row, beside the title or,
        // where the name needs the room, under it.
        EXPECT_GE(button->width(), ButtonTextWidth(button)) << zoom;
        EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry())) << zoom;
        EXPECT_EQ(button->height(), ToPixels(30)) << zoom;
        // Title and button may sit in different parents, whose coordinates cannot be compared.
        // Both are mapped into the panel before the overlap is tested.
        const QRect titleRect(title->mapTo(panel, QPoint(0, 0)), title->size());
        EXPECT_FALSE(titleRect.intersects(QRect(button->mapTo(panel, QPoint(0, 0)), button->size()))) << zoom;
        // The text's full advance has to fit inside the label's margins, so the computer name is
        // neither cut off nor shortened.
        EXPECT_GE(title->contentsRect().width(), title->fontMetrics().horizontalAdvance(title->text())) << zoom;
        // Every tab lies inside the tab row, which lies above the pages.
        for (QPushButton* tab : tabRow->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(tabRow->rect().contains(tab->geometry())) << zoom << " " << tab->text().toStdString();
        const QWidget* scroll = Part<QWidget>(panel, "Scroll");
        // Compares the lower edge of the tab row, mapped into the panel, with the top of the
        // scroll area; touching edges are allowed.
        EXPECT_LE(tabRow->mapTo(panel, QPoint(0, tabRow->height())).y(), scroll->geometry().top()) << zoom;
    }
}
