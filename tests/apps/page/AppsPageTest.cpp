/*
 * Drives a TAppsPage through its public methods while the things around it are replaced: the list
 * store lives in memory, and program starts, tool openings, scans and menus end up in members the
 * tests inspect. SetUp installs the replacements, Make builds the page on them, and Load also sets
 * the list text and waits until the page has read it. A start or scan is only recorded, so it
 * stays open until the test calls its stored callback. Time comes from a manual clock that moves
 * only when a test advances it. At the end the page goes before the replacements do, because they
 * point into the fixture.
 */
#include "apps/page/AppsPage.h"

#include "apps/AppCatalog.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/Settings.h"
#include "documents/open/DocOpen.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "look/IconGlyphs.h"
#include "support/EnvVar.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// An apps list kept in memory; its change time moves by a second with every save.
class FakeStore final : public IProfileStore {
public:
    // Tests write these fields without taking the lock, so they may be changed only while the page
    // is neither loading nor saving: before Load, or after it has returned.
    QString Text;
    bool Has = true;
    double At = 46000;
    QString LoadError;
    int SaveDelayMs = 0;

    QString Where() override { return "memory"; }
    bool Load(QString& text) override
    {
        // The count goes up before LoadError is looked at, so a read that throws is counted as
        // well.
        std::lock_guard lock(FLock);
        ++FLoads;
        if (!LoadError.isEmpty())
            throw Exception(LoadError);
        text = Text;
        return Has;
    }
    void Save(const QString& text) override
    {
        // The sleep comes before the lock is taken, so a slow save does not hold up a test that
        // calls Saves or Loads meanwhile.
        if (SaveDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(SaveDelayMs));
        std::lock_guard lock(FLock);
        FSaves << text;
        Text = text;
        // At counts days, hence the division by the 86400 seconds of a day. The new time lets the
        // page tell a changed list from the one it knows.
        At += 1.0 / 86400;
    }
    double ChangedAt() override
    {
        std::lock_guard lock(FLock);
        return At;
    }
    bool OnServer() const override { return false; }
    int Loads()
    {
        std::lock_guard lock(FLock);
        return FLoads;
    }
    QStringList Saves()
    {
        std::lock_guard lock(FLock);
        return FSaves;
    }

private:
    std::mutex FLock;
    int FLoads = 0;
    QStringList FSaves;
};

// One start the page asked for. Nothing is really started: the test plays the system's part by
// calling Done when it wants the start to end.
struct TStartCall {
    QString File;
    QString Params;
    QString Folder;
    bool Admin = false;
    // An empty text means the program started. "cancelled" is reported as a plain message and
    // another text, such as "no browser", as an error.
    TLaunchDone Done;
};

// Both arguments are pasted in as the inside of a JSON array, so favorites must bring their own
// quotes: "\"w1\"" becomes ["w1"], and an empty string gives an empty array.
QString ListText(const QString& entries, const QString& favorites)
{
    return QStringLiteral("{\"apps\": [%1], \"favorites\": [%2]}").arg(entries, favorites);
}

// Values are not escaped, so a quote or a backslash in one would break the JSON. Giving all four
// to a single arg call fills the places in one pass, so a "%1" inside a value is not filled in
// again.
QString ProgramEntry(const QString& id, const QString& name, const QString& exe, const QString& args = {})
{
    return QStringLiteral("{\"id\": \"%1\", \"kind\": \"program\", \"name\": \"%2\", \"exe\": \"%3\", \"args\": \"%4\"}")
        .arg(id, name, exe, args);
}

QString SiteEntry(const QString& id, const QString& name, const QString& url)
{
    return QStringLiteral("{\"id\": \"%1\", \"kind\": \"website\", \"name\": \"%2\", \"url\": \"%3\"}").arg(id, name, url);
}

// The members below are filled by the page's callbacks or read by them at the moment of the call,
// so a test can change an answer between two steps without setting the seams again.
class AppsPageTest : public EnvTest {
protected:
    std::shared_ptr<FakeStore> Store = std::make_shared<FakeStore>();
    QStringList StoreFolders;
    QList<QPair<QString, bool>> Statuses;
    QList<TStartCall> Starts;
    // One callback for each scan begun, so the size tells how many the page has asked for. The
    // page counts as scanning until the latest one is called.
    QList<TAppScanDone> Scans;
    QStringList MenuCaptions;
    TPageActions MenuActions;
    bool ToolOpens = false;
    int FavoriteNotices = 0;
    std::shared_ptr<ManualClock> Time = std::make_shared<ManualClock>();
    // Has to stand after Time, because members are initialised in the order they are declared and
    // this one is built from it.
    ClockScope ClockSet{Time};
    // Declared last and so destroyed first: its callbacks write into the members above.
    std::unique_ptr<TAppsPage> Page;

    void SetUp() override
    {
        TAppsPageSeams& seams = AppsPageSeams();
        seams.Start = [this](IAlivePtr, const QString& file, const QString& params, const QString& folder, bool admin,
                             TLaunchDone done, const QStringList&) {
            Starts << TStartCall{file, params, folder, admin, std::move(done)};
        };
        seams.OpenTool = [this](const QString&) { return ToolOpens; };
        seams.Scan = [this](IAlivePtr, IDocSnapshot, TAppScanDone done) { Scans << std::move(done); };
        // Each page gets the same store, so the counts of loads and saves run on when a test
        // builds a second page.
        seams.MakeStore = [this](const QString& folder) {
            StoreFolders << folder;
            return std::static_pointer_cast<IProfileStore>(Store);
        };
        seams.Places = [] { return QList<TFoundKind>(); };
        seams.Icon = [](const QString&) { return QPixmap(); };
    }

    // The page goes first so that it asks for nothing more. Background work may still be using the
    // store, so it is waited for before the seams, whose functions hold a pointer to this fixture,
    // are reset.
    void TearDown() override
    {
        Page.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; });
        ResetAppsPageSeams();
    }

    // Builds the page without reading the list, which is enough for tests of layout and buttons.
    // The menu callback shows nothing: it keeps captions and actions, which share their indexes,
    // so a test chooses an item by calling MenuActions[i].
    void Make()
    {
        Page = std::make_unique<TAppsPage>(
            nullptr, [this](const QString& text, bool isError) { Statuses << qMakePair(text, isError); },
            [this](const QStringList& captions, const TPageActions& actions, const QPointF&, const QList<TMenuIcon>&) {
                MenuCaptions = captions;
                MenuActions = actions;
            });
        Page->FOnFavoritesChanged = [this] { ++FavoriteNotices; };
        Page->resize(900, 600);
    }

    // The text must be in the store before LoadProfile, since the read goes on after that call
    // returns. The waiting ends when Loading turns false, whether the read worked or not.
    void Load(const QString& text)
    {
        Store->Text = text;
        Make();
        Page->LoadProfile();
        ASSERT_TRUE(WaitUntil([this] { return !Page->Loading(); }));
    }

    // Returns at once when no save is running, so it also stands before checks that nothing was
    // written.
    void WaitSaves()
    {
        ASSERT_TRUE(WaitUntil([this] { return !Page->Saving(); }));
    }

    // Negative when no app has the id. The index belongs to the list as it is now, so tests ask
    // again after a change instead of keeping it.
    int Index(const QString& id) const { return IndexOfApp(Page->Apps(), id); }

    QString LastStatus() const { return Statuses.isEmpty() ? QString() : Statuses.last().first; }

    // An existing program file in the test's folder.
    QString MakeProgram(const QString& name)
    {
        // The file lies directly in the test's root folder, which is therefore the folder the
        // program is expected to start in.
        const QString path = Env.Path(name);
        WriteFileBytes(path, "#!/bin/sh\n");
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

}  // namespace

TEST_F(AppsPageTest, LoadAppliesTheListScansOnceAndRereadsOnlyAfterAChange)
{
    Load(ListText(SiteEntry("w1", "Docs", "https://docs.example"), "\"w1\""));
    EXPECT_TRUE(Page->ProfileLoadedYet());
    EXPECT_EQ(Store->Loads(), 1);
    EXPECT_EQ(Scans.size(), 1);
    // The scan's callback has not been called yet, so the page must still say that it is looking.
    EXPECT_TRUE(Page->InfoText().endsWith("Looking for apps on this computer...")) << Page->InfoText().toStdString();
    EXPECT_EQ(Page->TitleText(), "All apps");
    ASSERT_FALSE(Page->Tiles().Sections.isEmpty());
    EXPECT_EQ(Page->Tiles().Sections[0].Head, "Favorites");
    EXPECT_EQ(FavoriteNotices, 1);

    // Shown again without a change: only the change time is read, and no second scan.
    Page->PageShown();
    ASSERT_TRUE(WaitUntil([this] { return !Page->Loading(); }));
    EXPECT_EQ(Store->Loads(), 1);
    EXPECT_EQ(Scans.size(), 1);

    // A save followed by showing does not read either.
    Page->ToggleFavorite(Index("w1"));
    WaitSaves();
    ASSERT_EQ(Store->Saves().size(), 1);
    Page->PageShown();
    ASSERT_TRUE(WaitUntil([this] { return !Page->Loading(); }));
    EXPECT_EQ(Store->Loads(), 1);

    // The place of the lists changed: read in full.
    Page->SettingsHomeChanged();
    ASSERT_TRUE(WaitUntil([this] { return !Page->Loading(); }));
    EXPECT_EQ(Store->Loads(), 2);

    // The scan ends: the summary says when.
    auto data = std::make_unique<TAppScanData>();
    data->At = 46000.5;
    data->Seconds = 1.25;
    // Calling the kept callback is what ends the scan.
    Scans[0](MakeAppScan(std::move(data)));
    EXPECT_FALSE(Page->Scanning());
    EXPECT_TRUE(Page->InfoText().contains("Looked for apps at")) << Page->InfoText().toStdString();
}

TEST_F(AppsPageTest, AnEmptyCloudStoreShowsTheCopyBesideTheSettingsAndSavesToTheCloud)
{
    const QString cloud = Env.Path("OneDrive");
    QDir().mkpath(cloud + "/Pelidor");
    WriteFileBytes(cloud + "/Pelidor/pelidor-profile.json", "{}");
    const QString settingsFolder = QFileInfo(TAppSettings::FileName()).absolutePath();
    QDir().mkpath(settingsFolder);
    WriteFileBytes(settingsFolder + "/pelidor-apps.json",
                   ListText(SiteEntry("w1", "Beside", "https://beside.example"), "").toUtf8());
    // Replaces the empty answer from SetUp. It has to happen before Load, because the folder
    // handed to MakeStore follows from the places found.
    AppsPageSeams().Places = [cloud] { return QList<TFoundKind>{{rkOneDrive, cloud}}; };
    // The store now answers that it holds no list, which is different from a failed read: the page
    // may fall back to the file beside the settings and is still allowed to save.
    Store->Has = false;
    Load(QString());
    ASSERT_EQ(StoreFolders.size(), 1);
    EXPECT_EQ(StoreFolders[0], cloud + "/Pelidor");
    ASSERT_GE(Index("w1"), 0);
    Page->ToggleFavorite(Index("w1"));
    WaitSaves();
    ASSERT_EQ(Store->Saves().size(), 1);
    // The store stands for the cloud folder, so the first save carries the entries over from the
    // local copy, not just the new favorite.
    EXPECT_TRUE(Store->Saves()[0].contains("Beside"));
}

TEST_F(AppsPageTest, NothingIsSavedOverAListThatCouldNotBeRead)
{
    // Two ways to fail: in the first round Load returns text that cannot be parsed, in the second
    // it throws. Both must block saving, or a nearly empty list would replace the user's real one.
    for (const bool raises : {false, true}) {
        SCOPED_TRACE(raises ? "the store raised" : "the text is no list");
        Statuses.clear();
        Store->Text = "{not json";
        Store->LoadError = raises ? "the server is away" : "";
        Load(Store->Text);
        ASSERT_FALSE(Statuses.isEmpty());
        EXPECT_TRUE(Statuses[0].second);
        EXPECT_TRUE(Statuses[0].first.startsWith(raises ? "Apps: could not read your list: the server is away"
                                                        : "Apps: the list could not be read ("))
            << Statuses[0].first.toStdString();
        // The apps found still show, and a change is kept in memory but not written.
        const int tool = Index("tool.subnet");
        // Tools do not come from the stored list, so there is one to mark even though the read
        // failed.
        ASSERT_GE(tool, 0);
        Page->ToggleFavorite(tool);
        WaitSaves();
        EXPECT_TRUE(Store->Saves().isEmpty());
        EXPECT_TRUE(LastStatus().startsWith("Apps: could not save your list: ")) << LastStatus().toStdString();
        EXPECT_TRUE(Page->Profile().IsFavorite(u"tool.subnet"));
        // Without this, Make would build the next page before the assignment destroyed the old
        // one, and two pages would share the fixture for a moment.
        Page.reset();
    }
    // A later read that succeeds lets saves through again.
    Store->LoadError.clear();
    Store->Text = ListText("", "");
    Load(Store->Text);
    Page->ToggleFavorite(Index("tool.units"));
    WaitSaves();
    // The store has served all three pages, so a total of one also shows that neither failed round
    // wrote anything later.
    EXPECT_EQ(Store->Saves().size(), 1);
}

TEST_F(AppsPageTest, SavesRunOneAfterTheOtherAndTheLastTextStays)
{
    Load(ListText("", ""));
    // Long enough for the other three changes to arrive while the first save is still running.
    // They fold into one: the first save has subnet as favorite, the second has units and speed,
    // because the fourth toggle took subnet out again.
    Store->SaveDelayMs = 40;
    Page->ToggleFavorite(Index("tool.subnet"));
    Page->ToggleFavorite(Index("tool.units"));
    Page->ToggleFavorite(Index("tool.speed"));
    Page->ToggleFavorite(Index("tool.subnet"));
    WaitSaves();
    const QStringList saves = Store->Saves();
    ASSERT_EQ(saves.size(), 2);  // the first, then the latest of those handed in meanwhile
    EXPECT_EQ(saves.last(), Page->Profile().ToText());
    // The page must remember the change time left by the last save, not by the first, or it would
    // read its own list back at the next showing.
    EXPECT_DOUBLE_EQ(Page->ProfileAt(), Store->ChangedAt());
}

TEST_F(AppsPageTest, LaunchMessagesByKindAndTheRepeatGuard)
{
    const QString program = MakeProgram("editor");
    Load(ListText(ProgramEntry("p1", "Editor", program, "-n") + "," + SiteEntry("w1", "Docs", "https://docs.example") +
                      "," + SiteEntry("w2", "Files", "ftp://files.example") + "," +
                      ProgramEntry("p2", "Gone", "/nowhere/gone.exe"),
                  ""));
    Page->Launch(Index("p1"), false);
    ASSERT_EQ(Starts.size(), 1);
    EXPECT_EQ(Starts[0].File, program);
    EXPECT_EQ(Starts[0].Params, "-n");
    EXPECT_EQ(Starts[0].Folder, Env.Root());
    EXPECT_EQ(LastStatus(), "Starting Editor...");
    Starts[0].Done("");
    EXPECT_EQ(Statuses.last(), qMakePair(QString("Started Editor."), false));

    // 1999 ms later the same app (its id in another case) starts nothing; 2000 ms after it does.
    Time->Advance(1999);
    Page->LaunchById("P1", true);
    EXPECT_EQ(Starts.size(), 1);
    // The refused try at 1999 ms does not begin a new wait: counted from the first start, 1 ms
    // more makes the full 2000.
    Time->Advance(1);
    Page->LaunchById("p1", true);
    ASSERT_EQ(Starts.size(), 2);
    EXPECT_TRUE(Starts[1].Admin);
    EXPECT_EQ(LastStatus(), "Starting Editor as administrator...");
    Starts[1].Done("cancelled");
    EXPECT_EQ(Statuses.last(), qMakePair(QString("Editor was not started (cancelled)."), false));

    // The clock has not moved since Editor was started, so this also shows that the guard is kept
    // for each app separately.
    Page->Launch(Index("w1"), false);
    ASSERT_EQ(Starts.size(), 3);
    EXPECT_EQ(Starts[2].File, "https://docs.example");
    Starts[2].Done("no browser");
    EXPECT_EQ(Statuses.last(), qMakePair(QString("Could not open Docs: no browser"), true));

    // An address that is not a web address is turned down before Start is called, so the count
    // stays at 3.
    Page->Launch(Index("w2"), false);
    EXPECT_EQ(Starts.size(), 3);
    EXPECT_EQ(Statuses.last(), qMakePair("Could not open Files: " + kNotAWebsite, true));

    Page->Launch(Index("p2"), false);
    EXPECT_EQ(Statuses.last().first,
              "Gone is not on this computer. Right-click it to find it here or to browse for it.");
    // A launch that failed for a missing file arms the guard too, so the second try must leave the
    // number of messages as it was.
    const int shown = int(Statuses.size());
    Page->Launch(Index("p2"), false);  // within 2000 ms: not even the message
    EXPECT_EQ(Statuses.size(), shown);

    // Tools go through OpenTool and not through Start, which is why the three recorded starts
    // remain the last ones.
    Page->Launch(Index("tool.subnet"), false);
    EXPECT_EQ(Statuses.last(), qMakePair(QString("Could not open Subnet calculator."), true));
    ToolOpens = true;
    // A different tool on purpose: no time has passed, so a second try with subnet would be
    // swallowed by the guard.
    Page->Launch(Index("tool.units"), false);
    EXPECT_EQ(Statuses.last(), qMakePair(QString("Opened Units converter."), false));
    EXPECT_EQ(Starts.size(), 3);
}

TEST_F(AppsPageTest, AColleaguesProgramStartsOnlyAfterTheTechnicianConfirmedIt)
{
    const QString program = MakeProgram("shared-tool");
    Load(ListText("", ""));
    TAppEntry shared;
    shared.Id = "shared.42";
    shared.Kind = TAppKind::akProgram;
    shared.Name = "Their tool";
    shared.Exe = program;
    shared.Args = "--all";
    shared.Owner = "Ann & Bo";  // the menu shows plain text: one "&" stays one
    // The entry goes straight into the profile. Only RebuildApps turns it into a shown app that
    // Index can find.
    Page->EditProfile().Entries << shared;
    Page->RebuildApps();

    Page->Launch(Index("shared.42"), false);
    EXPECT_TRUE(Starts.isEmpty());
    ASSERT_EQ(MenuCaptions,
              (QStringList{"Start " + program + " --all, shared by Ann & Bo?", "Yes, start it", "Cancel"}));
    // Item 0 is the question itself, so 1 is the yes and 2 the cancel. Cancelling must neither
    // start the program nor count as a confirmation.
    MenuActions[2]();
    EXPECT_TRUE(Starts.isEmpty());
    MenuActions[1]();
    ASSERT_EQ(Starts.size(), 1);
    EXPECT_EQ(Starts[0].Params, "--all");

    // Confirmed once: the next start asks nothing.
    MenuCaptions.clear();
    // Moves past the repeat guard, so that the start depends on the confirmation alone.
    Time->Advance(2000);
    Page->Launch(Index("shared.42"), false);
    EXPECT_TRUE(MenuCaptions.isEmpty());
    EXPECT_EQ(Starts.size(), 2);

    // Other arguments: asked again.
    Page->EditProfile().Entries.last().Args = "--wipe";
    Page->RebuildApps();
    // Needed for the check below to mean something: inside the 2000 ms the guard alone would
    // already keep the count at 2.
    Time->Advance(2000);
    Page->Launch(Index("shared.42"), false);
    EXPECT_EQ(Starts.size(), 2);
    EXPECT_FALSE(MenuCaptions.isEmpty());
}

TEST_F(AppsPageTest, FavouritesAndTheirOneChangeNotice)
{
    Load(ListText(SiteEntry("w1", "Docs", "https://docs.example") + "," + SiteEntry("w2", "Mail", "https://mail.example"),
                  "\"w1\", \"tool.subnet\", \"w2\""));
    EXPECT_EQ(FavoriteNotices, 1);
    QList<TQuickApp> quick = Page->QuickApps();
    ASSERT_EQ(quick.size(), 3);
    // A tool brings its own letters, while a website takes the first letter of its name, so Docs
    // gives "D".
    EXPECT_EQ(quick[1].Letter, "IP");
    EXPECT_TRUE(quick[1].Tool);
    EXPECT_EQ(quick[0].Letter, "D");
    EXPECT_TRUE(quick[0].Website);

    Page->RebuildApps();  // nothing changed on the bar
    EXPECT_EQ(FavoriteNotices, 1);

    Page->MoveFavoriteById("w1", -1);  // past the start: nothing, nothing saved
    WaitSaves();
    EXPECT_TRUE(Store->Saves().isEmpty());
    // Ids are matched without regard to case. One step up turns w1, tool.subnet, w2 into w1, w2,
    // tool.subnet, and the new order on the bar brings one notice.
    Page->MoveFavoriteById("W2", -1);
    WaitSaves();
    EXPECT_EQ(Page->Profile().Favorites, (QStringList{"w1", "w2", "tool.subnet"}));
    EXPECT_EQ(FavoriteNotices, 2);

    const int before = int(Statuses.size());
    Page->RemoveFavoriteById("tool.units");  // shown but no favourite
    Page->RemoveFavoriteById("nothing");
    EXPECT_EQ(Statuses.size(), before);
    Page->RemoveFavoriteById("w2");
    EXPECT_EQ(LastStatus(), "Mail is no longer a favorite.");
    EXPECT_EQ(FavoriteNotices, 3);

    Page->ShowFavoritesGroup();
    EXPECT_EQ(Page->Group(), kFavoritesKey);
    EXPECT_EQ(Page->TitleText(), "Favorites");
    // w2 is already gone, so these two toggles take out the last favorites. Asking for the group
    // is then answered with all apps instead of an empty page.
    Page->ToggleFavorite(Index("w1"));
    Page->ToggleFavorite(Index("tool.subnet"));
    Page->ShowFavoritesGroup();
    EXPECT_EQ(Page->Group(), "");
    EXPECT_EQ(Page->TitleText(), "All apps");
}

TEST_F(AppsPageTest, SearchKeys)
{
    Load(ListText("", ""));
    QLineEdit* box = Page->SearchBox();
    box->setText("subnet");
    // QLineEdit sends textEdited only for typing, not for setText, so the test sends it to set off
    // the delayed search.
    Q_EMIT box->textEdited(box->text());
    EXPECT_TRUE(Page->SearchTimer()->isActive());
    ToolOpens = true;
    // Enter must not act on the tiles from before the typing, so the waiting search is run at
    // once, its timer stopped, and only then the selected match opened.
    EXPECT_TRUE(Page->SearchKey(Qt::Key_Return, Qt::NoModifier));  // runs the search first
    EXPECT_FALSE(Page->SearchTimer()->isActive());
    EXPECT_EQ(Page->TitleText(), "Matches (1)");
    EXPECT_EQ(LastStatus(), "Opened Subnet calculator.");

    box->setText("c");
    Q_EMIT box->textEdited(box->text());
    // This time the timer runs out by itself, the other way a search comes about. It selects the
    // first match.
    ASSERT_TRUE(WaitUntil([&] { return !Page->SearchTimer()->isActive(); }));
    EXPECT_EQ(Page->Selected(), 0);
    EXPECT_TRUE(Page->SearchKey(Qt::Key_Down, Qt::NoModifier));
    EXPECT_EQ(Page->Selected(), 1);
    // Far more presses than there are tiles: the selection must stay on the last one and not wrap
    // round to the first.
    for (int i = 0; i < 500; ++i)
        Page->SearchKey(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(Page->Selected(), Page->TileApps().size() - 1);  // stops at the last
    Page->SelectTile(0);
    EXPECT_TRUE(Page->SearchKey(Qt::Key_Up, Qt::NoModifier));
    EXPECT_EQ(Page->Selected(), 0);

    EXPECT_TRUE(Page->SearchKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(Page->TitleText(), "All apps");
    // The box is already empty, so the key is not used here. False tells the caller to pass it on.
    EXPECT_FALSE(Page->SearchKey(Qt::Key_Escape, Qt::NoModifier));  // goes on to the window
}

TEST_F(AppsPageTest, StepBack)
{
    Load(ListText("", ""));
    EXPECT_FALSE(Page->StepBack(false));
    // Puts the page into its finding state, the one thing in this test that StepBack can leave.
    Page->ShowFound({TFoundProgram{"/opt/x/x", "X", "", "Program path"}}, QString());
    EXPECT_TRUE(Page->Finding());
    // With true the call declines and the found programs stay; with false it leaves them and goes
    // back to the full list.
    EXPECT_FALSE(Page->StepBack(true));
    EXPECT_TRUE(Page->Finding());
    EXPECT_TRUE(Page->StepBack(false));
    EXPECT_FALSE(Page->Finding());
    EXPECT_EQ(Page->TitleText(), "All apps");
}

TEST_F(AppsPageTest, LastFoundPairs)
{
    const QString key = CatalogApps().front().Key;
    const QString program = MakeProgram("found-app");
    // Pairs are written as key>path and divided by "|". Of the three here, the second has no key
    // and the third a key the catalog does not know, so only the first survives.
    WriteComputerValue("Apps", "LastFound", key + ">" + program + "|>/x|unknownkey>/y");
    Load(ListText("", ""));
    EXPECT_EQ(Page->LastFound(), (QHash<QString, QString>{{key, program}}));
    // Before the first scan has ended the remembered program shows.
    ASSERT_GE(Index("cat." + key), 0);
    EXPECT_EQ(Page->Apps()[Index("cat." + key)].Path, program);

    auto data = std::make_unique<TAppScanData>();
    data->At = 46000;
    // The scan's answer wins over the remembered path. The stored value is then written anew,
    // which also drops the two useless pairs.
    data->Found.insert(key, {program + "-2"});
    Scans[0](MakeAppScan(std::move(data)));
    EXPECT_EQ(ReadComputerValue("Apps", "LastFound"), key + ">" + program + "-2");
}

TEST_F(AppsPageTest, RescansByAgeAndAfterAnInstall)
{
    Load(ListText("", ""));
    ASSERT_EQ(Scans.size(), 1);
    // Ends the newest scan and gives it a time. The page measures a scan's age from At, so the
    // tests below pass the manual clock's current time.
    auto finish = [this](double at) {
        auto data = std::make_unique<TAppScanData>();
        data->At = at;
        Scans.last()(MakeAppScan(std::move(data)));
    };
    finish(DaysFromDateTime(Time->Now()));

    // Showing the page rescans only once the last scan is 30 minutes old.
    Time->Advance(29 * 60 * 1000);
    Page->PageShown();
    ASSERT_TRUE(WaitUntil([this] { return !Page->Loading(); }));
    EXPECT_EQ(Scans.size(), 1);
    // 29 minutes plus this one make exactly 30, the first moment at which the scan counts as old.
    Time->Advance(60 * 1000);
    Page->PageShown();
    ASSERT_TRUE(WaitUntil([this] { return !Page->Loading(); }));
    ASSERT_EQ(Scans.size(), 2);
    finish(DaysFromDateTime(Time->Now()));

    // After an install each activation rescans, at most every 20 s, for 15 minutes.
    Page->InstallStarted();
    // A scan ended at this very moment, so its age cannot be the reason: the first activation
    // after an install scans regardless.
    Page->WindowActivated();
    ASSERT_EQ(Scans.size(), 3);
    finish(DaysFromDateTime(Time->Now()));
    Time->Advance(19 * 1000);
    Page->WindowActivated();
    EXPECT_EQ(Scans.size(), 3);
    Time->Advance(1000);
    Page->WindowActivated();
    ASSERT_EQ(Scans.size(), 4);
    finish(DaysFromDateTime(Time->Now()));
    // The install lies 20 s plus 15 minutes back by now, so its time is over and an activation is
    // an ordinary one again.
    Time->Advance(15 * 60 * 1000);
    Page->WindowActivated();
    EXPECT_EQ(Scans.size(), 4);

    // "Look for apps again" while a scan runs only says so.
    Page->RescanClick();
    // A click needs neither an old scan nor an install. This scan is left open so that the next
    // click meets a running one.
    ASSERT_EQ(Scans.size(), 5);
    Page->RescanClick();
    EXPECT_EQ(Scans.size(), 5);
    EXPECT_EQ(LastStatus(), "Apps: already looking through this computer.");
}

TEST_F(AppsPageTest, ShowMissingSaysWhenMissingAppsWillShow)
{
    Load(ListText("", ""));
    // The scan has not ended, so what is missing is not known yet. The choice is stored at once
    // all the same, and only the message speaks of later.
    Page->MissingClick();
    EXPECT_EQ(LastStatus(), "Apps: missing apps show once this computer has been looked through.");
    EXPECT_TRUE(Page->Profile().ShowMissing);
    Page->MissingClick();
    EXPECT_EQ(LastStatus(), "Apps: missing apps are hidden.");
}

// The tiles keep the splitter's least width beside a wide groups list: in a wide page the
// groups keep their stored width, in a narrow one they give up room before a tile is cut.
TEST_F(AppsPageTest, InANarrowPageTheGroupsGiveUpRoomBeforeTheTiles)
{
    // Stored before the page is built, so that the page begins with this width.
    WriteComputerValue(QStringLiteral("Apps"), QStringLiteral("GroupsWidth"), QStringLiteral("600"));
    Make();
    Page->resize(1200, 600);
    Page->show();
    auto* split = Page->findChild<QSplitter*>();
    ASSERT_NE(split, nullptr);
    // The condition never comes true, so this simply lets the events run for the given time until
    // the splitter has its sizes.
    WaitUntil([] { return false; }, 30);
    EXPECT_EQ(split->sizes().value(0), 600);

    Page->resize(500, 600);
    WaitUntil([] { return false; }, 30);
    // The stored 600 is more than the whole page now has. Both sides must keep at least 140, and
    // together with the handle they must fit, or a part would be cut off.
    const QList<int> sizes = split->sizes();
    EXPECT_GE(sizes.value(1), 140);
    EXPECT_GE(sizes.value(0), 140);
    EXPECT_LE(sizes.value(0) + split->handleWidth() + sizes.value(1), split->width());
}

// Each program shows the icon its desktop entry names, read in the background at the size
// the tile draws it; a program without one shows its letter square (no picture), and the
// quick bar hears once when a favourite's picture comes.
TEST_F(AppsPageTest, EachProgramShowsTheIconItsDesktopEntryNames)
{
    // Takes out the empty answer from SetUp, so the page looks icons up itself.
    AppsPageSeams().Icon = nullptr;
    EnvVar dataDirs("XDG_DATA_DIRS", Env.Path("share").toUtf8());
    // An icon theme needs this index: the lookup goes by the folders and sizes listed in it, not
    // by the files alone.
    WriteFileBytes(Env.Path("share/icons/hicolor/index.theme"),
                   "[Icon Theme]\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\n");
    QDir().mkpath(Env.Path("share/icons/hicolor/48x48/apps"));
    QImage picture(48, 48, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(Env.Path("share/icons/hicolor/48x48/apps/editor.png")));
    const QString editor = MakeProgram("editor");
    const QString plain = MakeProgram("plain");
    Load(ListText(ProgramEntry("p1", "Editor", editor) + "," + ProgramEntry("p2", "Plain", plain), "\"p1\""));
    auto data = std::make_unique<TAppScanData>();
    data->At = 46000;
    // Links the program's path to an icon name, not to a file. The name "editor" then leads to
    // editor.png in the theme above.
    data->Icons.insert(editor, "editor");
    ASSERT_FALSE(Scans.isEmpty());
    Scans.last()(MakeAppScan(std::move(data)));
    // Counted after the scan has ended, so that a notice caused by the scan itself is not taken
    // for the picture's.
    const int notices = FavoriteNotices;

    EXPECT_TRUE(Page->IconFor(editor).isNull());  // asked for; the letter square meanwhile
    ASSERT_TRUE(WaitUntil([&] { return !Page->IconFor(editor).isNull(); }));
    // The picture on disk is 48 pixels wide and high, so 36 shows that it was scaled to the tile's
    // size.
    EXPECT_EQ(Page->IconFor(editor).size(), QSize(36, 36));
    EXPECT_EQ(FavoriteNotices, notices + 1);
    ASSERT_EQ(Page->QuickApps().size(), 1);
    EXPECT_FALSE(Page->QuickApps()[0].Picture.isNull());
    WaitUntil([] { return BackgroundWorkCount() == 0; });
    EXPECT_TRUE(Page->IconFor(plain).isNull());
}

// "+ Add app" and "+ Add website" carry their plus in the caption: the icon pass adds none.
TEST_F(AppsPageTest, TheAddButtonsShowOnePlus)
{
    Make();
    pelidor::testing::SetIconFont(QStringLiteral("Segoe Fluent Icons"));
    AddButtonIcons(Page.get());
    for (const char* name : {"AppsAddApp", "AppsAddWebsite"}) {
        auto* button = Page->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(button->text().startsWith("+ ")) << name;
        // No label means that the pass left the button alone, since its caption begins with "+ "
        // already.
        EXPECT_EQ(ButtonIconLabel(button), nullptr) << name;
    }
    // The font is set for the whole process, so it is put back for the tests that follow.
    pelidor::testing::SetIconFont(QString());
}
