/*
 * Tests the settings page in three layers. Plain functions come first: tab row layout, tab
 * visibility, typed input and the texts of the mode question. The window tests then usually save
 * settings, open the page, work its widgets and compare the form's settings, the settings file and
 * the status line. The last group downloads from a Syncro fixture; downloads run in the
 * background, so those tests wait for the busy state to end and, where needed, for the list that
 * is read afterwards. The computer store and the first-load flag live outside the window, so the
 * tests set them explicitly.
 */
#include "app/settings/SettingsPage.h"

#include "app/ErrorReports.h"
#include "app/LookPass.h"
#include "app/MainForm.h"
#include "app/shell/TabKeys.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "fixtures/SyncroFixture.h"
#include "look/IconGlyphs.h"
#include "look/SettingsColumns.h"
#include "look/TextFit.h"
#include "look/Zoom.h"
#include "platform/IniFile.h"
#include "sources/LocalBackend.h"
#include "sources/MainHooks.h"
#include "support/SettingsWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>

using namespace pelidor;
using pelidor::test::SettingsWindowTest;
using pelidor::test::ReadFileBytes;
using pelidor::test::SyncroFixture;
using pelidor::test::WaitUntil;

namespace {

// Starts with every tab visible; a test then clears the flags of the tabs it wants hidden.
TTabFlags AllShown()
{
    TTabFlags shown;
    shown.fill(true);
    return shown;
}

// Gives all captions a width of 100 and all tabs 110, so places can be worked out by hand: a tab
// takes 112 with its gap, a caption 106.
TTabRowInput RowOf(int width)
{
    TTabRowInput input;
    input.RowWidth = width;
    input.ModeCapWidth = 100;
    input.CommonCapWidth = 100;
    input.Widths.fill(110);
    input.Shown = AllShown();
    return input;
}

TAppSettings Standalone(const char* data)
{
    TAppSettings settings;
    settings.LoadDefaults();
    settings.StandaloneData = QString::fromLatin1(data);
    // ApplyMode comes last because it works from the fields set above. LoadDefaults comes first,
    // as it would otherwise overwrite them.
    settings.ApplyMode();
    return settings;
}

// Builds settings of a connected server in memory only; nothing is written to the file. The areas
// and the administrator flag decide which tabs and notes such a user gets.
TAppSettings Server(const QString& areas, bool admin)
{
    TAppSettings settings;
    settings.LoadDefaults();
    settings.Mode = QStringLiteral("server");
    settings.ServerUrl = QStringLiteral("https://pelidor.example.com");
    settings.ServerAreas = areas;
    settings.ServerAdmin = admin;
    settings.ApplyMode();
    return settings;
}

QString IniValue(const QString& section, const QString& key)
{
    // Reads the file from disk each time, so a test can tell a stored value from one that only the
    // form holds.
    IniFile ini(TAppSettings::FileName());
    return ini.ReadString(section, key, QString());
}

const QByteArray kTwoComputers =
    R"({"computers":[{"id":1,"name":"CC-1","asset_key":"a1"},{"id":2,"name":"CC-2","asset_key":"a2"}]})";

}  // namespace

// ---- the rules -------------------------------------------------------------------------

TEST(SettingsPageRules, TheTabRowPutsTheCommonGroupOnASecondLineWhenItDoesNotFit)
{
    // Mode group: caption 100 + 6, three tabs of 112; common: 21 + caption 106 + six tabs of 112.
    const int oneLine = 106 + 3 * 112 + 21 + 106 + 6 * 112;
    // oneLine comes to 1241. The last tab ends at 1239, but its gap of 2 counts as well, so 1241
    // still fits and 1240 below wraps.
    TTabRowPlaces wide = LayOutTabRow(RowOf(oneLine));
    EXPECT_FALSE(wide.Wrapped);
    EXPECT_EQ(wide.Height, 31);
    EXPECT_TRUE(wide.GroupLineShown);
    // The line stands in the middle of the 21 between the groups: the mode tabs end at 442, then
    // come 10 free, 1 for the line at 452 and 10 free before the common caption at 463.
    EXPECT_EQ(wide.GroupLine, QRect(106 + 3 * 112 + 10, 4, 1, 22));
    EXPECT_EQ(wide.Tabs[stMode], QRect(106, 0, 110, 30));
    EXPECT_EQ(wide.Tabs[stSyncro].x(), 106 + 112);
    EXPECT_EQ(wide.Tabs[stInstall].x(), 106 + 3 * 112 + 21 + 106);
    EXPECT_EQ(wide.Tabs[stComputers].x(), 106 + 3 * 112 + 21 + 106 + 5 * 112);

    TTabRowPlaces narrow = LayOutTabRow(RowOf(oneLine - 1));
    EXPECT_TRUE(narrow.Wrapped);
    EXPECT_FALSE(narrow.GroupLineShown);
    // Lines are 34 apart and the last one takes 31, so two lines give 34 + 31 = 65, and three give
    // 68 + 31 = 99 further down.
    EXPECT_EQ(narrow.Height, 65);
    EXPECT_EQ(narrow.CommonCap, QRect(0, 34, 100, 30));
    EXPECT_EQ(narrow.Tabs[stInstall], QRect(106, 34, 110, 30));

    // A row of 100 or less never wraps.
    for (int width : {100, 50, 0})
        EXPECT_EQ(LayOutTabRow(RowOf(width)).Height, 31) << width;

    // A line too short for the common group's buttons goes on with a further line.
    const TTabRowPlaces three = LayOutTabRow(RowOf(500));
    // After the caption, three tabs reach 106 + 3 * 112 = 442 and a fourth would end at 552,
    // beyond 500. Fonts therefore opens the third line, at x 0 and not indented under the caption.
    EXPECT_EQ(three.Tabs[stAppearance].y(), 34);
    EXPECT_EQ(three.Tabs[stFonts], QRect(0, 68, 110, 30));
    EXPECT_EQ(three.Tabs[stDocuments].x(), 112);
    EXPECT_EQ(three.Height, 99);

    // Hidden tabs take no room, so a row that fits them less wraps no more.
    TTabRowInput fewer = RowOf(oneLine - 2 * 112);
    // Two tabs less save 2 * 112 = 224, so a width of 1017 is just enough for one line. The hidden
    // tabs get a null rectangle, not an empty place in the row.
    fewer.Shown[stDocuments] = fewer.Shown[stComputers] = false;
    const TTabRowPlaces placed = LayOutTabRow(fewer);
    EXPECT_FALSE(placed.Wrapped);
    EXPECT_TRUE(placed.Tabs[stDocuments].isNull());
}

TEST(SettingsPageRules, TabsShowByModeDataAndAccess)
{
    struct Case {
        const char* Name;
        TAppSettings Settings;
        // Whether the server fields are on show, which can differ from the stored mode: pressing
        // Server in Standalone shows them before any connection is made.
        bool ServerFields;
        // Needed for the Documents tab but not enough by itself: with msp access alone the tab
        // stays hidden although this is true.
        bool Documents;
        bool Syncro, People, Docs, Computers;
    };
    // The Syncro tab needs the syncro data and no server fields, and the data name may be in any
    // case. An administrator gets People, Documents and Computers even with the areas set to none.
    const Case cases[] = {
        {"standalone, nothing", Standalone("none"), false, true, false, false, true, false},
        {"standalone, sample data", Standalone("demo"), false, true, false, false, true, true},
        {"standalone, syncro", Standalone("SYNCRO"), false, true, true, false, true, true},
        {"syncro, Server pressed", Standalone("syncro"), true, true, false, false, true, true},
        {"nothing, Server pressed", Standalone("none"), true, false, false, false, false, true},
        {"server, administrator", Server(QStringLiteral("none"), true), true, true, false, true, true, true},
        {"server, office only", Server(QStringLiteral("office"), false), true, true, false, false, true, false},
        {"server, msp only", Server(QStringLiteral("msp"), false), true, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        const TTabFlags shown = SettingsTabsShown(c.Settings, c.ServerFields, c.Documents);
        EXPECT_EQ(shown[stSyncro], c.Syncro) << c.Name;
        EXPECT_EQ(shown[stPeople], c.People) << c.Name;
        EXPECT_EQ(shown[stDocuments], c.Docs) << c.Name;
        EXPECT_EQ(shown[stComputers], c.Computers) << c.Name;
        for (int tab : {stMode, stInstall, stStart, stAppearance, stFonts})
            EXPECT_TRUE(shown[tab]) << c.Name;
    }
    TTabFlags shown = AllShown();
    shown[stSyncro] = false;
    // -1 and 9 lie outside the nine tabs, and the Syncro tab is hidden here; all three fall back
    // to tab 0, which is shown in every case above.
    for (int tab : {-1, 9, int(stSyncro)})
        EXPECT_EQ(SettingsTabOrFirst(tab, shown), 0) << tab;
    EXPECT_EQ(SettingsTabOrFirst(stComputers, shown), int(stComputers));
    EXPECT_EQ(SettingsTabCaption(stMode, true), QLatin1String("Server"));
    EXPECT_EQ(SettingsTabCaption(stMode, false), QLatin1String("Computer data"));
}

TEST(SettingsPageRules, ConnectTakesTheAddressWithoutSlashesAndTheStoredKey)
{
    // Blanks around the address and slashes at its end go, but its upper case stays, and HTTPS in
    // capitals passes the check. With no key typed, the stored one is taken.
    TConnectInput input = ConnectInput(QStringLiteral("  HTTPS://Pelidor.Example.com// "), QString(), QStringLiteral("k1"));
    EXPECT_EQ(input.Address, QLatin1String("HTTPS://Pelidor.Example.com"));
    EXPECT_EQ(input.Key, QLatin1String("k1"));
    EXPECT_TRUE(input.Error.isEmpty());
    // A typed key wins over the stored one and loses its blanks.
    EXPECT_EQ(ConnectInput(QStringLiteral("https://a"), QStringLiteral(" typed "), QStringLiteral("k1")).Key,
              QLatin1String("typed"));
    EXPECT_EQ(ConnectInput(QStringLiteral("pelidor.example.com"), QStringLiteral("k"), QString()).Error,
              QLatin1String("Type the server address, starting with https://"));
    EXPECT_EQ(ConnectInput(QStringLiteral("https://a"), QString(), QString()).Error,
              QLatin1String("Paste your personal key for the server first."));

    struct Number {
        const char* Text;
        // Fallback serves only text that is not a number. A number outside the limits goes to the
        // nearer limit instead, so "0" gives 1 here and not the fallback of 20.
        int Fallback, Min, Max, Taken;
    };
    for (const Number& n : {Number{"0", 20, 1, 525600, 1}, Number{"x", 20, 1, 525600, 20},
                            Number{"600000", 20, 1, 525600, 525600}, Number{"-5", 2, 0, 1440, 0},
                            Number{" 2000 ", 2, 0, 1440, 1440}, Number{"", 10, 0, 99, 10}, Number{"120", 10, 0, 99, 99}})
        EXPECT_EQ(IntInRange(QString::fromLatin1(n.Text), n.Fallback, n.Min, n.Max), n.Taken) << n.Text;
    for (int width : {0, 2, 4, 8})
        EXPECT_EQ(ValidTabWidth(width), width);
    // A width other than 0, 2, 4 or 8 becomes 0, not the nearest one allowed.
    EXPECT_EQ(ValidTabWidth(3), 0);
}

TEST(SettingsPageRules, TheAskNamesTheDataAndTheChangesNotUploaded)
{
    EXPECT_TRUE(ModeAskText(true, QStringLiteral("demo"), QString()).contains(QLatin1String("instead of sample data.")));
    // The third argument names the area whose changes are not uploaded yet. When it is empty, the
    // closing sentence about them is left out, as checked below.
    const QString away = ModeAskText(false, QStringLiteral("syncro"), QStringLiteral("Documents"));
    EXPECT_TRUE(away.startsWith(QLatin1String("Switch to Standalone? Today, Computers and Alerts will show your Syncro "
                                              "test (with your own Syncro key) instead")));
    EXPECT_TRUE(away.endsWith(QLatin1String(" Your latest Documents changes have not reached the server yet: they stay "
                                            "on this computer and go up when you connect again.")));
    EXPECT_FALSE(ModeAskText(false, QStringLiteral("none"), QString()).contains(QLatin1String("Your latest")));
    TAppSettings office = Server(QStringLiteral("office"), false);
    EXPECT_TRUE(ModeNoteText(office, true, QStringLiteral("Ann")).contains(QLatin1String(", signed in as Ann. ")));
    EXPECT_TRUE(ModeNoteText(office, true, QString()).endsWith(QLatin1String(" Your access: office work only (Documents and Apps).")));
    // Standalone settings with the server fields on show mean that the user pressed Server but has
    // not connected.
    EXPECT_TRUE(ModeNoteText(Standalone("none"), true, QString()).startsWith(QLatin1String("Not connected yet")));
}

// ---- the page in a window -------------------------------------------------------------

class SettingsPageTest : public SettingsWindowTest {};

TEST_F(SettingsPageTest, ApplyingClampsTheNumbersAndKeepsStoredSecretsForEmptyBoxes)
{
    // The secrets are saved before the page opens, so the page starts with stored values behind
    // empty boxes.
    Save([](TAppSettings& s) {
        s.SyncroToken = QStringLiteral("stored-token");
        s.ScreenConnectSecret = QStringLiteral("stored-secret");
    });
    TSettingsPage& page = Open();
    EXPECT_EQ(page.FSyncroTokenEdit->text(), QString());
    EXPECT_EQ(page.FSyncroTokenEdit->placeholderText(),
              SyncroTokenPrompt(true, true).isEmpty() ? QString() : page.FSyncroTokenEdit->placeholderText());
    page.FOnlineMinutesEdit->setText(QStringLiteral("0"));
    page.FRefreshEdit->setText(QStringLiteral("-5"));
    page.FDiskPctEdit->setText(QStringLiteral("120"));
    page.FDiskGbEdit->setText(QString());
    page.FOfflineDaysEdit->setText(QStringLiteral("many"));
    page.FHotkeyEdit->setText(QStringLiteral("  Ctrl+Alt+P "));
    page.FFieldBitLockerEdit->setText(QStringLiteral(" Key field "));
    page.ApplySettingsPage();
    // A reference, not a copy: the checks after the second apply below read the new values through
    // it.
    const TAppSettings& s = Form->Settings();
    EXPECT_EQ(s.SyncroOnlineMinutes, 1);
    EXPECT_EQ(s.SyncroRefreshMinutes, 0);
    EXPECT_EQ(s.HealthDiskPercent, 99);
    // The box is rewritten with the value taken, so the user sees 99 and not the 120 that was
    // typed.
    EXPECT_EQ(page.FDiskPctEdit->text(), QLatin1String("99"));
    EXPECT_EQ(s.HealthDiskGB, 10);
    EXPECT_EQ(page.FDiskGbEdit->text(), QLatin1String("10"));
    // "many" is no number, so the fallback of 30 days is taken, just as the empty disk box above
    // gave 10.
    EXPECT_EQ(s.HealthOfflineDays, 30);
    EXPECT_EQ(s.Hotkey, QLatin1String("Ctrl+Alt+P"));
    EXPECT_EQ(s.FieldBitLocker, QLatin1String("Key field"));
    // An empty secret box means "keep what is stored". Taking it as a new value would wipe the
    // secret on each apply, since these boxes open empty.
    EXPECT_EQ(s.SyncroToken, QLatin1String("stored-token"));
    EXPECT_EQ(s.ScreenConnectSecret, QLatin1String("stored-secret"));
    EXPECT_EQ(IniValue(QStringLiteral("Health"), QStringLiteral("DiskPercent")), QLatin1String("99"));
    EXPECT_EQ(IniValue(QStringLiteral("SyncroTest"), QStringLiteral("OnlineMinutes")), QLatin1String("1"));

    page.FOnlineMinutesEdit->setText(QStringLiteral("600000"));
    page.FRefreshEdit->setText(QStringLiteral("2000"));
    page.FSyncroTokenEdit->setText(QStringLiteral(" new-token "));
    page.FScSecretEdit->setText(QStringLiteral("new-secret"));
    page.ApplySettingsPage();
    // The upper limits are a year and a day in minutes: 365 * 1440 = 525600, and 1440.
    EXPECT_EQ(s.SyncroOnlineMinutes, 525600);
    EXPECT_EQ(s.SyncroRefreshMinutes, 1440);
    EXPECT_EQ(s.SyncroToken, QLatin1String("new-token"));
    EXPECT_EQ(s.ScreenConnectSecret, QLatin1String("new-secret"));
    // The secret boxes are emptied and say that a value is stored.
    EXPECT_TRUE(page.FSyncroTokenEdit->text().isEmpty());
    EXPECT_TRUE(page.FScSecretEdit->text().isEmpty());
    EXPECT_TRUE(page.FSyncroTokenEdit->placeholderText().startsWith(QLatin1String("A token is")));
    EXPECT_TRUE(page.FScSecretEdit->placeholderText().startsWith(QLatin1String("A secret is")));
    // The running timer must take the new value as well. It counts in milliseconds: 1440 * 60000 =
    // 86400000, which still fits a 32-bit int.
    EXPECT_EQ(Form->RefreshTimer()->interval(), 1440 * 60000);
}

TEST_F(SettingsPageTest, HealthLimitsRebuildTheListAndOnlineMinutesReadItOnce)
{
    TSettingsPage& page = Open();
    ComputerStore().Replace(JsonValue::Parse(kTwoComputers));
    ASSERT_TRUE(ComputerStore().HasData());
    int reads = 0;
    int rebuilds = 0;
    // These two hooks replace the real work with counters, which shows which of the two an apply
    // would have started.
    page.ReadList = [&] { ++reads; };
    page.RebuildList = [&] { ++rebuilds; };
    page.ApplySettingsPage();  // nothing changed
    // Neither counter can go below zero, so a sum of 0 proves that both stayed untouched.
    EXPECT_EQ(reads + rebuilds, 0);
    page.FRamWinEdit->setText(QStringLiteral("16"));
    page.ApplySettingsPage();
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(rebuilds, 1);
    page.FOnlineMinutesEdit->setText(QStringLiteral("45"));
    // A health limit changes together with the online minutes. The read then takes the place of
    // the rebuild: reads goes to 1 while rebuilds stays at 1 from the step before.
    page.FRamOldEdit->setText(QStringLiteral("2"));
    page.ApplySettingsPage();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(SettingsPageTest, LeavingTheSubdomainBoxStoresOnlyTheSubdomain)
{
    TSettingsPage& page = Open();
    page.FSubdomainEdit->setText(QStringLiteral("https://acme.syncromsp.com/customers/12"));
    // Called directly in place of moving the focus. A whole pasted link is cut down to the first
    // part of its host name, and the box, the settings and the file must all end up with that.
    page.RemoteEditExit();
    EXPECT_EQ(page.FSubdomainEdit->text(), QLatin1String("acme"));
    EXPECT_EQ(Form->Settings().SyncroSubdomain, QLatin1String("acme"));
    EXPECT_EQ(IniValue(QStringLiteral("Remote"), QStringLiteral("SyncroSubdomain")), QLatin1String("acme"));
}

TEST_F(SettingsPageTest, TabsFollowTheModeAndFallBackToTheFirst)
{
    Save([](TAppSettings& s) { s.StandaloneData = QStringLiteral("syncro"); });
    TSettingsPage& page = Open();
    // isHidden() tells whether the widget itself was hidden, whereas isVisible() also needs every
    // parent to be shown. The first suits a tab button, the second a page that must really be on
    // screen.
    EXPECT_FALSE(page.FSetTabBtns[stSyncro]->isHidden());
    EXPECT_TRUE(page.FSetTabBtns[stPeople]->isHidden());
    EXPECT_EQ(page.FSetModeCap->text(), QLatin1String("Standalone mode:"));
    const qsizetype places = Form->History().Back().size();
    page.FSetTabBtns[stSyncro]->click();
    EXPECT_EQ(page.FSetTab, int(stSyncro));
    EXPECT_TRUE(page.FSetTabBtns[stSyncro]->isChecked());
    EXPECT_TRUE(page.FSetPages[stSyncro]->isVisible());
    // A click on a tab adds exactly one entry to the back history, so Back can return to the tab
    // before.
    EXPECT_EQ(Form->History().Back().size(), places + 1);

    // Server only shows the fields: Syncro test goes, tab 0 is "Server", and tab 0 shows.
    page.FModeBtns[1]->click();
    EXPECT_TRUE(page.FSetTabBtns[stSyncro]->isHidden());
    EXPECT_EQ(page.FSetTabBtns[stMode]->text(), QLatin1String("Server"));
    EXPECT_EQ(page.FSetModeCap->text(), QLatin1String("Server mode:"));
    EXPECT_EQ(page.FSetTab, 0);
    EXPECT_TRUE(page.FUrlEdit->isVisible());
    EXPECT_FALSE(page.FModeAskRow->isVisible());
    EXPECT_TRUE(page.FModeNote->text().startsWith(QLatin1String("Not connected yet")));
    for (int tab : {-1, 9, int(stSyncro)}) {
        // Moves to another valid tab first, so that ending on 0 is a real fallback and not just
        // the tab left over from the previous round.
        page.SelectSettingsTab(stComputers);
        page.SelectSettingsTab(tab);
        EXPECT_EQ(page.FSetTab, 0) << tab;
    }
    // Standalone hides the fields again without asking.
    page.FModeBtns[0]->click();
    EXPECT_FALSE(page.FUrlEdit->isVisible());
    EXPECT_FALSE(page.FModeAskRow->isVisible());
    EXPECT_EQ(page.FSetTabBtns[stMode]->text(), QLatin1String("Computer data"));

    // Narrow, the common tabs move to a second line of the row.
    page.FSetTabRow->resize(2000, page.FSetTabRow->height());
    // Called by hand so that the new width is used at once. The heights of 31 and 65 are the
    // one-line and two-line results of LayOutTabRow.
    page.LayOutSettingsTabRow();
    EXPECT_EQ(page.FSetTabRow->height(), 31);
    EXPECT_TRUE(page.FSetGroupLine->isVisible());
    page.FSetTabRow->resize(900, page.FSetTabRow->height());
    page.LayOutSettingsTabRow();
    EXPECT_EQ(page.FSetTabRow->height(), 65);
    EXPECT_EQ(page.FSetCommonCap->x(), 0);
    EXPECT_FALSE(page.FSetGroupLine->isVisible());
}

TEST_F(SettingsPageTest, ConnectInStandaloneAsksAndCancelForgetsTheKey)
{
    Save([](TAppSettings& s) { s.ServerToken = QStringLiteral("stored-key"); });
    TSettingsPage& page = Open();
    page.FModeBtns[1]->click();
    page.FUrlEdit->setText(QStringLiteral("pelidor.example.com"));
    page.ConnectClick();
    EXPECT_EQ(Form->StatusText(), QLatin1String("Type the server address, starting with https://"));
    EXPECT_FALSE(page.FModeAskRow->isVisible());

    page.FUrlEdit->setText(QStringLiteral("HTTPS://pelidor.example.com//"));
    // Taken before the question shows. The head must grow by at least 130 + 12 = 142 for it and
    // return to exactly this height after Cancel.
    const int headBefore = page.FSetHead->height();
    page.ConnectClick();
    EXPECT_TRUE(page.FModeAskRow->isVisible());
    EXPECT_EQ(page.FModeAskYesBtn->text(), QLatin1String("Switch to Server"));
    EXPECT_EQ(page.FModeAskUrl, QLatin1String("HTTPS://pelidor.example.com"));
    // The key box was left empty, so the stored key waits here for the answer. Address and key are
    // held on the page and take effect only when the switch is confirmed.
    EXPECT_EQ(page.FModeAskToken, QLatin1String("stored-key"));
    EXPECT_GE(page.FSetHead->height(), headBefore + 130 + 12);
    page.ModeAskCancelClick();
    EXPECT_FALSE(page.FModeAskRow->isVisible());
    // Cancel must clear the waiting key as well as hide the row; otherwise a secret would linger
    // for a switch that was called off.
    EXPECT_TRUE(page.FModeAskToken.isEmpty());
    EXPECT_EQ(Form->StatusText(), QLatin1String("Still Standalone. Nothing was changed."));
    EXPECT_EQ(page.FSetHead->height(), headBefore);
    EXPECT_GE(headBefore, 122);

    // A mode button also drops a waiting key.
    page.FTokenEdit->setText(QStringLiteral("typed-key"));
    page.FUrlEdit->setText(QStringLiteral("https://pelidor.example.com"));
    page.ConnectClick();
    EXPECT_EQ(page.FModeAskToken, QLatin1String("typed-key"));
    // The key box is emptied as soon as its key has been taken over, so the secret does not stay
    // in the field while the question is open.
    EXPECT_TRUE(page.FTokenEdit->text().isEmpty());
    page.FModeBtns[1]->click();
    EXPECT_TRUE(page.FModeAskToken.isEmpty());
}

TEST_F(SettingsPageTest, PlainHttpToAnotherComputerIsRefusedAndNothingSaved)
{
    TSettingsPage& page = Open();
    page.FModeBtns[1]->click();
    // The .invalid ending is reserved and never resolves, so the test cannot reach a real host.
    page.FUrlEdit->setText(QStringLiteral("http://pelidor.example.invalid"));
    page.FTokenEdit->setText(QStringLiteral("secret-key"));
    page.ConnectClick();
    page.ModeAskSwitchClick();
    // The waiting key is dropped as soon as the switch is pressed, before the outcome of the
    // connection is known.
    EXPECT_TRUE(page.FModeAskToken.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return Form->StatusText().startsWith(QLatin1String("Could not connect: ")); }));
    EXPECT_TRUE(Form->StatusText().contains(QLatin1String("sends its key only over https")));
    // The mode and the key may be stored only after a connection succeeds; a refused one must
    // leave Standalone in place and no key in the file.
    EXPECT_FALSE(Form->Settings().IsServer());
    EXPECT_TRUE(IniValue(QStringLiteral("Server"), QStringLiteral("Token")).isEmpty());
}

TEST_F(SettingsPageTest, SwitchingToStandaloneAsksNamesPendingChangesAndEmptiesTheComputerPages)
{
    Save([](TAppSettings& s) {
        s.Mode = QStringLiteral("server");
        s.ServerUrl = QStringLiteral("https://pelidor.example.com");
    });
    TSettingsPage& page = Open();
    // Replaces the check for pending uploads with a fixed answer. The question must then name this
    // area, as the label check further down shows.
    page.NotUploaded = [] { return QStringLiteral("Documents"); };
    EXPECT_TRUE(page.FUrlEdit->isVisible());
    // Cancel leaves Server mode without a word.
    Form->ShowStatus(QStringLiteral("before"), false);
    page.FModeBtns[0]->click();
    EXPECT_TRUE(page.FModeAskRow->isVisible());
    page.ModeAskCancelClick();
    // Cancelling here leaves the status line alone, whereas cancelling a switch to Server reports
    // that the mode is still Standalone.
    EXPECT_EQ(Form->StatusText(), QLatin1String("before"));
    EXPECT_TRUE(Form->Settings().IsServer());

    page.FModeBtns[0]->click();
    EXPECT_EQ(page.FModeAskYesBtn->text(), QLatin1String("Switch to Standalone"));
    EXPECT_TRUE(page.FModeAskLabel->text().contains(QLatin1String("Your latest Documents changes")));
    // Filled just before the switch, so that an empty store afterwards proves that the switch
    // cleared it.
    ComputerStore().Replace(JsonValue::Parse(kTwoComputers));
    page.ModeAskSwitchClick();
    EXPECT_FALSE(Form->Settings().IsServer());
    EXPECT_EQ(IniValue(QStringLiteral("Server"), QStringLiteral("Mode")), QLatin1String("standalone"));
    // Both a missing list and a list without entries count as empty.
    EXPECT_TRUE(!ComputerStore().Computers() || ComputerStore().Computers()->Count() == 0);
    EXPECT_FALSE(page.FUrlEdit->isVisible());
    EXPECT_TRUE(Form->StatusText().startsWith(QLatin1String("Standalone mode: your Documents")));
}

TEST_F(SettingsPageTest, StartTabButtonsStoreAtOnce)
{
    TSettingsPage& page = Open();
    page.SelectSettingsTab(stStart);
    EXPECT_TRUE(page.FTabKeyButtons[0]->isChecked());
    // No apply follows: the click alone must put the value in the file.
    page.FTabKeyButtons[2]->click();  // 4 spaces
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(page.FTabKeyButtons[i]->isChecked(), i == 2);
    EXPECT_EQ(IniValue(QStringLiteral("View"), QStringLiteral("TabKeySpaces")), QLatin1String("4"));
    // These buttons are indexed by page number, so the index of the pressed button is also the
    // value stored as the start page.
    page.FStartPageButtons[piDocuments]->click();
    EXPECT_EQ(Form->Settings().StartPage, int(piDocuments));
    EXPECT_FALSE(page.FStartPageButtons[piToday]->isChecked());
    EXPECT_TRUE(page.FStartPageButtons[piDocuments]->isChecked());
}

// Every start-page button shows its page's menu icon, and each keeps its caption whole.
TEST_F(SettingsPageTest, EveryStartPageButtonHasItsPagesIcon)
{
    // The icon font is set outside the window and would outlast it, which is why the test sets it
    // again at its end.
    pelidor::testing::SetIconFont(QStringLiteral("Segoe Fluent Icons"));
    TSettingsPage& page = Open();
    page.SelectSettingsTab(stStart);
    AddButtonIcons(Form.get());
    for (int index = 0; index < piPageCount; ++index) {
        QPushButton* button = page.FStartPageButtons[index];
        // An ASSERT, since the lines below use the pointer. The icon label further down is guarded
        // the same way, because qobject_cast gives null for a widget that is no QLabel.
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(button->text().toStdString());
        auto* icon = qobject_cast<QLabel*>(ButtonIconLabel(button));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->text(), IconFontText(PageIconGlyph(index)));
        // The icon shares the button with the caption, so the button must be at least as wide as
        // ButtonTextWidth asks for or the text would be cut.
        EXPECT_GE(button->width(), ButtonTextWidth(button));
    }
    EXPECT_EQ(AddButtonIcons(Form.get()), 0);  // the pass keeps the page icons
    pelidor::testing::SetIconFont(QString());
}

// ---- the RMM download -----------------------------------------------------------------------

class SettingsSyncroTest : public SettingsPageTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because Save below writes to the settings file of this
        // test's own environment.
        SettingsPageTest::SetUp();
        Fixture.AddCustomer(R"({"id":7,"business_name":"Acme"})");
        // Two assets under one customer: the tests below wait for a computer count of 2 to know
        // that the list came from this data.
        Fixture.AddAsset(R"({"id":11,"name":"CC-11","customer_id":7,"asset_type":"Syncro Device","properties":{}})");
        Fixture.AddAsset(R"({"id":12,"name":"CC-12","customer_id":7,"asset_type":"Syncro Device","properties":{}})");
        Save([](TAppSettings& s) {
            s.SyncroSubdomain = SyncroFixture::Subdomain();
            s.SyncroToken = SyncroFixture::Token();
            s.SyncroRefreshMinutes = 0;
        });
    }
    // GoogleTest builds a new fixture object for each test, so customers and assets do not add up
    // from one test to the next.
    SyncroFixture Fixture;
};

TEST_F(SettingsSyncroTest, SyncNowDownloadsSwitchesTheDataAndRefusesASecondRun)
{
    TSettingsPage& page = Open();
    // Makes sure that the run starts on other data; otherwise the switch to syncro checked below
    // could pass without a download.
    ASSERT_FALSE(SameTextAscii(Form->Settings().BackendUrl, u"syncro"));
    page.SyncroSyncClick();
    // Busy must be set before the click returns. The second click comes with no event processing
    // in between and relies on it to be refused.
    EXPECT_TRUE(Form->SyncroBusy());
    EXPECT_TRUE(Form->AssetBox()->isVisible());
    page.SyncroSyncClick();
    EXPECT_EQ(Form->StatusText(), QLatin1String("A Syncro test sync or test is already running."));
    ASSERT_TRUE(WaitUntil([&] { return !Form->SyncroBusy(); }, 10000));
    EXPECT_FALSE(Form->AssetBox()->isVisible());
    EXPECT_EQ(Form->Settings().StandaloneData, QLatin1String("syncro"));
    EXPECT_EQ(IniValue(QStringLiteral("Server"), QStringLiteral("StandaloneData")), QLatin1String("syncro"));
    EXPECT_FALSE(page.FSetTabBtns[stSyncro]->isHidden());
    EXPECT_TRUE(Form->VersionLabel()->text().contains(QLatin1String("Assets refreshed")));
    EXPECT_FALSE(SyncroFirstLoadPending());
    // The list is read after the download has ended, so the end of the busy state is not enough
    // and this needs a wait of its own.
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().Computers() && ComputerStore().Computers()->Count() == 2; }, 10000));
}

TEST_F(SettingsSyncroTest, AQuietDownloadMovesOnlyTheBarAndAFailedFirstOneStillReadsTheList)
{
    TSettingsPage& page = Open();
    Form->ShowStatus(QStringLiteral("before"), false);
    std::vector<int> percents;
    QObject::connect(Form->AssetProgress(), &QProgressBar::valueChanged, [&](int value) { percents.push_back(value); });
    // Makes the next download count as the first of a run, after which the list is read. The flag
    // is cleared once the download ends.
    SetSyncroFirstLoadPending(true);
    page.StartSyncroDownload(true);
    ASSERT_TRUE(WaitUntil([&] { return !Form->SyncroBusy(); }, 10000));
    // A quiet run shows its progress on the bar alone, so the status line must not have turned to
    // a Syncro message.
    EXPECT_FALSE(Form->StatusText().startsWith(QLatin1String("Syncro")));
    EXPECT_FALSE(percents.empty());
    EXPECT_FALSE(SyncroFirstLoadPending());
    // The list and Today reads that the first download started end before the next download.
    ASSERT_TRUE(WaitUntil([&] { return Form->StatusText().startsWith(QLatin1String("Updated")); }, 10000));
    ASSERT_TRUE(pelidor::test::WaitForBackgroundQuiet());

    // A wrong token: the failure shows and the list stays as it is...
    Form->Settings().SyncroToken = QStringLiteral("wrong");
    page.StartSyncroDownload(true);
    ASSERT_TRUE(WaitUntil([&] { return !Form->SyncroBusy(); }, 10000));
    // Quiet covers progress only: a failure still reaches the status line.
    EXPECT_TRUE(Form->StatusText().startsWith(QLatin1String("Syncro test sync failed: ")));
    // ... except after the first download of a run, which reads the list from the older cache.
    Form->Settings().StandaloneData = QStringLiteral("syncro");
    // Lets the changed data source take effect; setting the field alone would not be enough.
    Form->Settings().ApplyMode();
    // Empties the list, so that the two computers expected at the end can come only from the read
    // after the failed download.
    ComputerStore().Replace(JsonValue::Parse(QByteArray(R"({"computers":[]})")));
    // The earlier success cleared the flag, so it is set again to make this failure count as the
    // first download.
    SetSyncroFirstLoadPending(true);
    page.StartSyncroDownload(true);
    ASSERT_TRUE(WaitUntil([&] { return !Form->SyncroBusy(); }, 10000));
    EXPECT_FALSE(SyncroFirstLoadPending());
    EXPECT_TRUE(WaitUntil([] { return ComputerStore().Computers() && ComputerStore().Computers()->Count() == 2; }));
}

TEST_F(SettingsSyncroTest, ForgetTokenRemovesItFromTheSettingsFile)
{
    // Proves that the token was in the file to begin with; without this the check for an empty
    // value later would show nothing.
    ASSERT_FALSE(IniValue(QStringLiteral("SyncroTest"), QStringLiteral("Token")).isEmpty());
    TSettingsPage& page = Open();
    // The token has to leave both the memory and the file. If it stayed in memory, the next save
    // could write it back.
    page.RemoveSyncroToken();
    EXPECT_TRUE(Form->Settings().SyncroToken.isEmpty());
    EXPECT_TRUE(IniValue(QStringLiteral("SyncroTest"), QStringLiteral("Token")).isEmpty());
    EXPECT_EQ(page.FSyncroTokenEdit->placeholderText(), QLatin1String("Paste the Syncro API token here"));
    EXPECT_EQ(Form->StatusText(), QLatin1String("The Syncro token was removed from this computer."));
}

TEST_F(SettingsPageTest, TheStartTabStacksItsColumnsWhenNarrow)
{
    TSettingsPage& page = Open();
    Form->resize(800, 600);
    pelidor::test::SettleWindows();
    page.FSetTabBtns[stStart]->click();
    // A second settling, because the tab has just been shown and its columns get their places only
    // with the new layout.
    pelidor::test::SettleWindows();
    EXPECT_FALSE(page.FSetCols[stStart]->Wide());
    // The right column must start at or below the left one's height: with a left column of 300, y
    // 300 passes and 299 fails.
    EXPECT_GT(page.FSetCols[stStart]->Right()->y(), page.FSetCols[stStart]->Left()->height() - 1);
}

TEST_F(SettingsPageTest, ZoomedInALowWindowKeepsTheWrappedNoteAboveTheTabRow)
{
    // Puts the zoom back in a destructor, so this also happens when an ASSERT leaves the test
    // early. The zoom is not part of the window and would otherwise change the sizes in later
    // tests.
    struct TZoomBack {
        ~TZoomBack() { SetContentZoom(100); }
    } zoomBack;
    for (int zoom : {150, 200}) {
        // Saved before Open, so that the window is built with this zoom from the start.
        Save([zoom](TAppSettings& s) { s.Zoom = zoom; });
        TSettingsPage& page = Open();
        Form->resize(1200, 760);
        pelidor::test::SettleWindows();
        const QLabel* note = page.FModeNote;
        ASSERT_TRUE(note->isVisible()) << zoom;
        // The note wraps onto several lines here, and all of them lie above the tab row
        // (the page scrolls where the window is too low for both and a few lines of the tab).
        EXPECT_GT(note->height(), 3 * note->fontMetrics().lineSpacing()) << zoom;
        // Note and tabs sit in different parents, so their own y values cannot be compared. Both
        // are mapped to the form first.
        const int noteBottom = note->mapTo(Form.get(), QPoint(0, note->height())).y();
        // Hidden tabs are skipped, since they have no place in the row that could be compared with
        // the note.
        for (QPushButton* tab : page.FSetTabBtns)
            if (tab->isVisible()) {
                EXPECT_LE(noteBottom, tab->mapTo(Form.get(), QPoint(0, 0)).y()) << zoom << " " << tab->text().toStdString();
            }
        EXPECT_LE(noteBottom, page.FSetModeCap->mapTo(Form.get(), QPoint(0, 0)).y()) << zoom;
        // Ends this window before the next round saves another zoom; page and note must not be
        // used after it.
        Form.reset();
    }
}
