/*
 * Checks how the settings file is read, migrated and written back. Many tests put raw text in the
 * file, load it into a TAppSettings, and then look at the fields or at the bytes left by Save,
 * SaveAreas or SaveLastOnline. Load derives BackendUrl and ApiToken from the stored mode, and Save
 * derives BackendUrl again. Tokens pass through a protect step on their way to the file, and a
 * test hook can make that step fail. When reading or protecting fails, the file must stay as it
 * was.
 */
#include "core/Settings.h"

#include "core/Remote.h"
#include "core/Secrets.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::ReadFileBytes;
using pelidor::test::WriteFileBytes;

namespace {

class SettingsTest : public EnvTest {
protected:
    // The protect hook is shared by the process. Without this, a stub that fails on purpose would
    // still be in place for the next test.
    void TearDown() override { pelidor::testing::SetSettingsProtect(nullptr); }

    // Creates the folder first, since a fresh environment need not have it and the write would
    // then have nowhere to go.
    void WriteSettings(const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(TAppSettings::FileName()).absolutePath());
        WriteFileBytes(TAppSettings::FileName(), text);
    }
    // Replaces the whole file and loads it into a new object, so a loop can call this again and
    // again without one case leaking into the next.
    TAppSettings Loaded(const QByteArray& text)
    {
        WriteSettings(text);
        TAppSettings s;
        s.Load();
        return s;
    }
    QByteArray FileBytes() const { return ReadFileBytes(TAppSettings::FileName()); }
    // Opens the file anew on each call, so a check made after a save sees what is on disk and not
    // what the settings object holds.
    IniFile FileIni() const { return IniFile(TAppSettings::FileName()); }
    // The fallback text tells a missing key from a key with an empty value; several tests depend
    // on that difference to prove that a token was removed.
    QString Stored(const char* section, const char* key) const
    {
        return FileIni().ReadString(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<none>"));
    }
};

// Serves both as the expected default and, in capitals with a suffix, as input for the case of the
// older default link.
QString SplashtopDefault()
{
    return QStringLiteral("st-business://") + kSplashtopAppId + QStringLiteral("?uuid=[value]");
}

}  // namespace

TEST_F(SettingsTest, MissingFileGivesDefaults)
{
    EXPECT_EQ(TAppSettings::FileName(), Env.ConfigFolder() + QStringLiteral("/settings.ini"));
    TAppSettings s;
    // No file exists yet, and that is no error: Load must return normally and leave the defaults
    // in place.
    s.Load();
    EXPECT_EQ(s.Mode, QStringLiteral("standalone"));
    EXPECT_EQ(s.StandaloneData, QStringLiteral("none"));
    EXPECT_EQ(s.BackendUrl, QStringLiteral("none"));
    EXPECT_TRUE(s.ServerUrl.isEmpty() && s.ServerToken.isEmpty() && s.ApiToken.isEmpty());
    EXPECT_EQ(s.LastOnline, 0);
    EXPECT_FALSE(s.ServerAdmin);
    EXPECT_EQ(s.FieldScreenConnect, QStringLiteral("ScreenConnect GUID"));
    EXPECT_EQ(s.FieldSplashtop, QStringLiteral("Splashtop UUID"));
    EXPECT_EQ(s.FieldRustDeskConnect, QStringLiteral("RustDesk Connect"));
    EXPECT_EQ(s.FieldRustDeskId, QStringLiteral("RustDesk ID"));
    EXPECT_EQ(s.FieldRustDeskPassword, QStringLiteral("RustDesk Password"));
    EXPECT_EQ(s.LinkSyncroAsset, QStringLiteral("https://[subdomain].") + kSyncroDomain + QStringLiteral("/customer_assets/[asset_id]"));
    EXPECT_EQ(s.LinkSyncroRemote, QStringLiteral("https://") + kSyncroLiveHost + QStringLiteral("/screen?asset_id=[asset_id]"));
    EXPECT_EQ(s.LinkScreenConnect, QStringLiteral("[server]/Host#Access///[value]/Join"));
    EXPECT_EQ(s.LinkSplashtop, SplashtopDefault());
    EXPECT_EQ(s.SyncroBitLockerPath, QStringLiteral("/customer_assets/[asset_id]"));
    EXPECT_EQ(s.FieldBitLocker, QStringLiteral("BitLocker Recovery Key"));
    EXPECT_EQ(s.Hotkey, QStringLiteral("Ctrl+Alt+S"));
    EXPECT_TRUE(s.HideOnMinimize && s.QuickAppsTwoRows && s.AutoRestartOutOfSync && s.StartFollowLast && s.HoverActivate);
    EXPECT_FALSE(s.WindowsTitleBar || s.WinMaximized || s.HideEmptyBranches || s.MenuCollapsed || s.Glossy || s.Fluent);
    // Here -1 stands apart from page 0, which is a value of its own in the StartPage key.
    EXPECT_EQ(s.LastPage, -1);
    EXPECT_EQ(s.LastAutoRestart, 0);
    EXPECT_EQ(s.Zoom, 100);
    EXPECT_EQ(s.StatusZoom, 100);
    EXPECT_EQ(s.DetailWidth, 380);
    EXPECT_EQ(s.DetailInfoHeight, 170);
    EXPECT_EQ(s.Theme, QStringLiteral("classic"));
    EXPECT_TRUE(s.HealthColors);
    // Compares the six limits in one go; the order of the two lists must match, because a failure
    // shows positions and not names.
    EXPECT_EQ((std::vector<int>{s.HealthDiskPercent, s.HealthDiskGB, s.HealthOfflineDays, s.HealthRamWindowsGB,
                                s.HealthRamServerGB, s.HealthRamOldGB}),
              (std::vector<int>{10, 10, 30, 8, 8, 4}));
    EXPECT_EQ(s.SearchAreas, -1);
    EXPECT_EQ(s.SyncroRefreshMinutes, 2);
    EXPECT_EQ(s.ListRefreshMinutes, 5);
    EXPECT_EQ(s.SyncroOnlineMinutes, 20);
    EXPECT_TRUE(s.Filters.isEmpty());
    // The four window edges start at 0, which makes a window without size, so it does not count as
    // a stored position.
    EXPECT_FALSE(s.HasWindowPosition());
    EXPECT_FALSE(s.HasComputerData());
}

TEST_F(SettingsTest, ReadingRules)
{
    struct Case {
        const char* name;
        QByteArray file;
        // Gets the settings after Load, so derived values such as BackendUrl can be checked beside
        // the stored ones.
        std::function<void(const TAppSettings&)> check;
    };
    // Some rows turn on their numbers. A window from -10 to 190 and from 5 to 155 is 200 by 150
    // and is accepted, while a width of 199 is refused. With Count=3, Filter4 lies beyond the
    // count and is ignored. With the largest int as Count, Filter2 still comes before filter10,
    // because the order goes by number and not by text or place in the file, and Filter02 is not
    // taken as a second spelling of Filter2.
    const Case cases[] = {
        {"older https back end", "[Backend]\nUrl= https://srv.example/api \nToken=plain-token\n",
         [](const TAppSettings& s) {
             // With no [Server] mode, an https address in the older section is enough to choose
             // server mode. The token is taken as plain text here, and the address loses its outer
             // blanks.
             EXPECT_EQ(s.Mode, QStringLiteral("server"));
             EXPECT_EQ(s.ServerUrl, QStringLiteral("https://srv.example/api"));
             EXPECT_EQ(s.ServerToken, QStringLiteral("plain-token"));
             EXPECT_TRUE(s.IsServer());
             EXPECT_EQ(s.BackendUrl, QStringLiteral("https://srv.example/api"));
             EXPECT_EQ(s.ApiToken, QStringLiteral("plain-token"));
         }},
        {"older demo back end", "[Backend]\nUrl=demo\n",
         [](const TAppSettings& s) {
             // The word demo is a data source and not an address, so it moves to StandaloneData
             // and the mode stays standalone.
             EXPECT_EQ(s.Mode, QStringLiteral("standalone"));
             EXPECT_EQ(s.StandaloneData, QStringLiteral("demo"));
             EXPECT_EQ(s.BackendUrl, QStringLiteral("demo"));
             EXPECT_TRUE(s.HasComputerData());
         }},
        {"older other back end", "[Backend]\nUrl=ftp://x\nToken=t\n",
         [](const TAppSettings& s) {
             EXPECT_EQ(s.Mode, QStringLiteral("standalone"));
             EXPECT_EQ(s.StandaloneData, QStringLiteral("none"));
             // An address that is neither https nor a known word is dropped, and its token goes
             // with it instead of lingering without a server.
             EXPECT_TRUE(s.ServerToken.isEmpty());
         }},
        {"[Backend] ignored when Mode is set", "[Server]\nMode=standalone\nStandaloneData=SYNCRO\n[Backend]\nUrl=https://x\n",
         [](const TAppSettings& s) {
             // A mode in [Server] settles the matter: the https address in [Backend] must not turn
             // this into server mode. StandaloneData is lower-cased on the way in.
             EXPECT_EQ(s.Mode, QStringLiteral("standalone"));
             EXPECT_EQ(s.StandaloneData, QStringLiteral("syncro"));
             EXPECT_EQ(s.BackendUrl, QStringLiteral("syncro"));
             EXPECT_TRUE(s.ServerUrl.isEmpty());
         }},
        {"unknown mode", "[Server]\nMode=Cloud\nUrl=https://x\n",
         [](const TAppSettings& s) {
             // A mode that is not known falls back to standalone, even though an https address
             // stands beside it.
             EXPECT_EQ(s.Mode, QStringLiteral("standalone"));
             EXPECT_FALSE(s.IsServer());
         }},
        {"server mode keeps its spelling", "[Server]\nMode=Server\nUrl=https://x\n",
         [](const TAppSettings& s) {
             // The comparison ignores case but the field keeps what the file says, so code that
             // needs the answer should ask IsServer and not compare Mode itself.
             EXPECT_EQ(s.Mode, QStringLiteral("Server"));
             EXPECT_TRUE(s.IsServer());
         }},
        {"server mode without address", "[Server]\nMode=server\nUrl=  \nStandaloneData=demo\nAreas=none\n",
         [](const TAppSettings& s) {
             // Server mode takes effect only with an address. A blank one makes BackendUrl fall
             // back to the standalone source, and the area list, which belongs to a server, no
             // longer limits anything: none still gives both areas.
             EXPECT_FALSE(s.IsServer());
             EXPECT_EQ(s.BackendUrl, QStringLiteral("demo"));
             EXPECT_TRUE(s.HasMsp());
             EXPECT_TRUE(s.HasOffice());
         }},
        {"areas Office, MSP", "[Server]\nMode=server\nUrl=https://x\nAreas= Office , MSP\n",
         [](const TAppSettings& s) {
             // Entries are trimmed and compared without regard to case, and their order does not
             // matter.
             EXPECT_TRUE(s.HasMsp());
             EXPECT_TRUE(s.HasOffice());
             EXPECT_TRUE(s.HasComputerData());
         }},
        {"areas none", "[Server]\nMode=server\nUrl=https://x\nAreas=none\n",
         [](const TAppSettings& s) {
             // The word none shuts both areas, and without an area there is no computer data
             // either. The next row shows that an admin gets both areas in spite of it, and a
             // later one that an empty list shuts nothing.
             EXPECT_FALSE(s.HasMsp());
             EXPECT_FALSE(s.HasOffice());
             EXPECT_FALSE(s.HasComputerData());
         }},
        {"areas none as admin", "[Server]\nMode=server\nUrl=https://x\nAreas=none\nAdmin=1\n",
         [](const TAppSettings& s) { EXPECT_TRUE(s.HasMsp() && s.HasOffice()); }},
        {"areas office only", "[Server]\nMode=server\nUrl=https://x\nAreas=office\n",
         [](const TAppSettings& s) { EXPECT_TRUE(!s.HasMsp() && s.HasOffice()); }},
        {"areas empty", "[Server]\nMode=server\nUrl=https://x\nAreas=\n",
         [](const TAppSettings& s) { EXPECT_TRUE(s.HasMsp() && s.HasOffice()); }},
        {"admin as a word", "[Server]\nAdmin=true\n", [](const TAppSettings& s) { EXPECT_FALSE(s.ServerAdmin); }},
        {"view ranges", "[View]\nDetailWidth=100\nTabKeySpaces=3\nDetailTab=7\nDetailInfoHeight=2001\n",
         [](const TAppSettings& s) {
             // A value out of range returns to its default and is not pulled to the nearest limit:
             // a width of 100 gives 380, and a height of 2001 gives 170.
             EXPECT_EQ(s.DetailWidth, 380);
             EXPECT_EQ(s.TabKeySpaces, 0);
             EXPECT_EQ(s.DetailTab, 0);
             EXPECT_EQ(s.DetailInfoHeight, 170);
         }},
        {"view values in range", "[View]\nDetailWidth=2000\nTabKeySpaces=8\nDetailTab=4\nDetailInfoHeight=60\n",
         [](const TAppSettings& s) {
             // These values must come through unchanged. The width of 2000 and the height of 60
             // show how far the accepted ranges reach at least.
             EXPECT_EQ(s.DetailWidth, 2000);
             EXPECT_EQ(s.TabKeySpaces, 8);
             EXPECT_EQ(s.DetailTab, 4);
             EXPECT_EQ(s.DetailInfoHeight, 60);
         }},
        {"search areas without version", "[View]\nSearchAreas=5\n",
         [](const TAppSettings& s) { EXPECT_EQ(s.SearchAreas, 24581); }},
        {"search areas version 2", "[View]\nSearchAreas=5\nSearchAreasVersion=2\n",
         [](const TAppSettings& s) { EXPECT_EQ(s.SearchAreas, 5 + 16384); }},
        {"search areas -1", "[View]\nSearchAreas=-1\n", [](const TAppSettings& s) { EXPECT_EQ(s.SearchAreas, -1); }},
        {"search areas 0", "[View]\nSearchAreas=0\n", [](const TAppSettings& s) { EXPECT_EQ(s.SearchAreas, 0); }},
        {"filters skip empty", "[Filters]\nCount=3\nFilter1=alpha\nFilter2=\nFilter3=gamma\nFilter4=beyond\n",
         [](const TAppSettings& s) { EXPECT_EQ(s.Filters, (QStringList{QStringLiteral("alpha"), QStringLiteral("gamma")})); }},
        {"filters in number order", "[Filters]\nfilter10=ten\nCount=2147483647\nFilter2=two\nFilter02=no\n",
         [](const TAppSettings& s) { EXPECT_EQ(s.Filters, (QStringList{QStringLiteral("two"), QStringLiteral("ten")})); }},
        {"older look", "[View]\nLook=3\n", [](const TAppSettings& s) { EXPECT_EQ(s.Theme, QStringLiteral("midnight")); }},
        {"older look unknown", "[View]\nLook=9\n", [](const TAppSettings& s) { EXPECT_EQ(s.Theme, QStringLiteral("classic")); }},
        {"theme wins over look", "[View]\nTheme=light\nLook=3\n",
         [](const TAppSettings& s) { EXPECT_EQ(s.Theme, QStringLiteral("light")); }},
        {"older splashtop default", QByteArray("[Remote]\nLinkSplashtop=") + SplashtopDefault().toUpper().toUtf8() +
                                        "&SessionType=Remote\n",
         [](const TAppSettings& s) { EXPECT_EQ(s.LinkSplashtop, SplashtopDefault()); }},
        {"own splashtop link", "[Remote]\nLinkSplashtop=st-business://x?uuid=[value]&sessiontype=remote\n",
         [](const TAppSettings& s) {
             // This link carries the same suffix as the older default but has its own address, so
             // it belongs to the user and must not be swapped for the default.
             EXPECT_EQ(s.LinkSplashtop, QStringLiteral("st-business://x?uuid=[value]&sessiontype=remote"));
         }},
        {"pasted subdomain", QByteArray("[Remote]\nSyncroSubdomain=https://acme.") + QByteArray(kSyncroDomain.data(), kSyncroDomain.size()) + "/customers\n",
         [](const TAppSettings& s) { EXPECT_EQ(s.SyncroSubdomain, QStringLiteral("acme")); }},
        {"last online", "[Server]\nLastOnline=2026-03-14T09:26:53.000Z\n",
         [](const TAppSettings& s) {
             // The stored text is in UTC while LastOnline counts days in local time, so the
             // expected value is converted first. The tolerance of 1e-8 days is a little under one
             // millisecond.
             const QDateTime utc(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC);
             EXPECT_NEAR(s.LastOnline, DaysFromDateTime(utc.toLocalTime()), 1e-8);
         }},
        {"last online unreadable", "[Server]\nLastOnline=yesterday\n",
         [](const TAppSettings& s) { EXPECT_EQ(s.LastOnline, 0); }},
        {"auto restart in C form", "[Window]\nLastAutoRestart=46095.25\n",
         [](const TAppSettings& s) { EXPECT_EQ(s.LastAutoRestart, 46095.25); }},
        {"auto restart unreadable", "[Window]\nLastAutoRestart=soon\n",
         [](const TAppSettings& s) { EXPECT_EQ(s.LastAutoRestart, 0); }},
        {"window position", "[Window]\nLeft=-10\nTop=5\nRight=190\nBottom=155\n",
         [](const TAppSettings& s) { EXPECT_TRUE(s.HasWindowPosition()); }},
        {"window too small", "[Window]\nLeft=0\nTop=0\nRight=199\nBottom=600\n",
         [](const TAppSettings& s) { EXPECT_FALSE(s.HasWindowPosition()); }},
        {"window edges at the integer limits",
         "[Window]\nLeft=-2147483648\nTop=2147483647\nRight=2147483647\nBottom=-2147483647\n",
         [](const TAppSettings& s) {
             // Edges at the ends of the int range are pulled in to kFarWindowEdge on either side,
             // with their sign kept.
             EXPECT_EQ((std::vector<int>{s.WinLeft, s.WinTop, s.WinRight, s.WinBottom}),
                       (std::vector<int>{-kFarWindowEdge, kFarWindowEdge, kFarWindowEdge, -kFarWindowEdge}));
             // The point of the limit: with the raw edges the width would be 2147483647 +
             // 2147483648, which overflows an int. After the limit the subtraction fits.
             EXPECT_EQ(s.WinRight - s.WinLeft, 2 * kFarWindowEdge);
         }},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message; the checks sit in lambdas, so a line number
        // alone would say little about the file text used.
        SCOPED_TRACE(c.name);
        c.check(Loaded(c.file));
    }
}

TEST_F(SettingsTest, AreaListHas)
{
    // A blank list means no limit, so it has each area one asks for; the word none is the way to
    // say that there is no area.
    EXPECT_TRUE(TAppSettings::AreaListHas(QStringLiteral("  "), QStringLiteral("msp")));
    EXPECT_TRUE(TAppSettings::AreaListHas(QStringLiteral("office, Msp "), QStringLiteral("msp")));
    EXPECT_FALSE(TAppSettings::AreaListHas(QStringLiteral("none"), QStringLiteral("msp")));
    // Whole entries are compared, so msp2 does not count as msp. A plain substring search would
    // get this wrong.
    EXPECT_FALSE(TAppSettings::AreaListHas(QStringLiteral("msp2,office"), QStringLiteral("msp")));
}

TEST_F(SettingsTest, OlderBackendIsMigratedOnSave)
{
    TAppSettings s = Loaded("[Backend]\nUrl=https://srv.example\nToken=plain-token\n");
    s.Save();
    const QByteArray bytes = FileBytes();
    // The raw bytes are searched and not a key, so a plain copy left anywhere in the file would be
    // found.
    EXPECT_FALSE(bytes.contains("plain-token"));
    EXPECT_FALSE(bytes.contains("[Backend]"));
    EXPECT_EQ(Stored("Server", "Mode"), QStringLiteral("server"));
    EXPECT_EQ(Stored("Server", "Url"), QStringLiteral("https://srv.example"));
    // The protected text may differ from one run to the next, so the test opens it again instead
    // of comparing it with a fixed string.
    EXPECT_EQ(UnprotectText(Stored("Server", "Token")), QStringLiteral("plain-token"));

    TAppSettings again;
    again.Load();
    EXPECT_EQ(again.ServerToken, QStringLiteral("plain-token"));
    EXPECT_EQ(again.ApiToken, QStringLiteral("plain-token"));
}

// The own writers run at start, well before the first full save: whichever writes the
// file first carries an older key over protected and leaves no plain copy behind.
TEST_F(SettingsTest, OwnWritersMigrateTheOlderBackendToo)
{
    // The two writers save a few keys each and not the full settings, yet either may be the first
    // to touch an older file.
    const struct {
        const char* Name;
        std::function<void(TAppSettings&)> Write;
    } writers[] = {
        {"SaveAreas", [](TAppSettings& s) { s.SaveAreas(QStringLiteral("msp"), false); }},
        {"SaveLastOnline", [](TAppSettings& s) { s.SaveLastOnline(QStringLiteral("https://srv.example"), 46000); }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.Name);
        // Each round starts from the older file again; otherwise the second writer would find it
        // already migrated by the first.
        TAppSettings s = Loaded("[Backend]\nUrl=https://srv.example\nToken=plain-token\n[View]\nZoom=125\n");
        w.Write(s);
        const QByteArray bytes = FileBytes();
        EXPECT_FALSE(bytes.contains("plain-token"));
        EXPECT_FALSE(bytes.contains("[Backend]"));
        EXPECT_EQ(Stored("Server", "Mode"), QStringLiteral("server"));
        EXPECT_EQ(Stored("Server", "Url"), QStringLiteral("https://srv.example"));
        EXPECT_EQ(UnprotectText(Stored("Server", "Token")), QStringLiteral("plain-token"));
        // A section that has nothing to do with the migration must come through as it was.
        EXPECT_EQ(Stored("View", "Zoom"), QStringLiteral("125"));
        TAppSettings again;
        again.Load();
        EXPECT_EQ(again.ApiToken, QStringLiteral("plain-token"));
        EXPECT_EQ(again.BackendUrl, QStringLiteral("https://srv.example"));
    }

    // Beside a [Server] mode the older section was never read: it goes, [Server] stays.
    TAppSettings beside = Loaded("[Server]\nMode=standalone\nStandaloneData=demo\n[Backend]\nUrl=https://old\nToken=old\n");
    // Both arguments carry nothing of note; what counts is that this write removes the section.
    beside.SaveAreas(QString(), false);
    EXPECT_FALSE(FileBytes().contains("[Backend]"));
    EXPECT_EQ(Stored("Server", "StandaloneData"), QStringLiteral("demo"));
    // The older token must not be carried over here: it belonged to an address that the stored
    // mode had already put out of use.
    EXPECT_EQ(Stored("Server", "Token"), QStringLiteral("<none>"));

    // A key that cannot be protected stops the write: the file stays as it was.
    const QByteArray older = "[Backend]\nUrl=https://srv.example\nToken=plain-token\n";
    TAppSettings failing = Loaded(older);
    // An empty result is how the protect step reports failure, so this stub makes protecting a
    // non-empty token fail.
    pelidor::testing::SetSettingsProtect([](const QString&) { return QString(); });
    EXPECT_THROW(failing.SaveLastOnline(QStringLiteral("https://srv.example"), 46000), Exception);
    // Byte for byte the same: neither the time nor half a migration may reach the file, or the
    // user's one copy of the token could be lost.
    EXPECT_EQ(FileBytes(), older);
}

TEST_F(SettingsTest, FreshSaveWritesEveryKeyInOrder)
{
    TAppSettings s;
    s.Load();
    s.Mode = QStringLiteral("server");
    // The outer blanks are meant: the file and BackendUrl must show the trimmed address.
    s.ServerUrl = QStringLiteral(" https://srv.example ");
    s.SyncroSubdomain = QStringLiteral("acme");
    s.Filters = QStringList{QStringLiteral("os:win"), QStringLiteral("caf\u00E9")};
    s.SearchAreas = 24581;
    s.Save();
    // Save works out BackendUrl again from the changed mode and address, so callers need not load
    // the file to see the new value.
    EXPECT_EQ(s.BackendUrl, QStringLiteral("https://srv.example"));
    const QString a = QStringLiteral("https://[subdomain].") + kSyncroDomain + QStringLiteral("/customer_assets/[asset_id]");
    const QString r = QStringLiteral("https://") + kSyncroLiveHost + QStringLiteral("/screen?asset_id=[asset_id]");
    // Values that are empty and belong to tokens, areas or the last contact have no line here,
    // while others, such as ScreenConnectServer and TableColumns, are written even when empty. A
    // new key has to be added at its place in this text.
    const QString expected = QStringLiteral(
                                 "[Server]\nMode=server\nUrl=https://srv.example\nStandaloneData=none\nListRefreshMinutes=5\n"
                                 "\n[Remote]\nSyncroSubdomain=acme\nScreenConnectServer=\n"
                                 "FieldScreenConnect=ScreenConnect GUID\nFieldSplashtop=Splashtop UUID\n"
                                 "FieldRustDeskConnect=RustDesk Connect\nFieldRustDeskId=RustDesk ID\n"
                                 "FieldRustDeskPassword=RustDesk Password\nLinkSyncroAsset=") +
                             a + QStringLiteral("\nLinkSyncroRemote=") + r +
                             QStringLiteral("\nLinkScreenConnect=[server]/Host#Access///[value]/Join\nLinkSplashtop=") +
                             SplashtopDefault() +
                             QStringLiteral(
                                 "\nFieldBitLocker=BitLocker Recovery Key\n"
                                 "\n[SyncroTest]\nBitLockerPath=/customer_assets/[asset_id]\nRefreshMinutes=2\nOnlineMinutes=20\n"
                                 "\n[Window]\nLeft=0\nTop=0\nRight=0\nBottom=0\nMaximized=0\nHotkey=Ctrl+Alt+S\n"
                                 "HideOnMinimize=1\nWindowsTitleBar=0\nQuickAppsTwoRows=1\nAutoRestartOutOfSync=1\n"
                                 "StartPage=0\nStartFollowLast=1\nLastPage=-1\nLastAutoRestart=0\n"
                                 "\n[View]\nHideEmptyBranches=0\nHoverActivate=1\nTabKeySpaces=0\nZoom=100\nStatusZoom=100\n"
                                 "DetailWidth=380\nDetailInfoHeight=170\nDetailTab=0\nMenuCollapsed=0\nTheme=classic\n"
                                 "Glossy=0\nFluent=0\nComputerView=0\nTableSortColumn=0\nTableSortDesc=0\nTableColumns=\n"
                                 "SearchAreas=24581\nSearchAreasVersion=3\n"
                                 "\n[Health]\nColors=1\nDiskPercent=10\nDiskGB=10\nOfflineDays=30\nRamWindowsGB=8\n"
                                 "RamServerGB=8\nRamOldGB=4\n"
                                 "\n[Filters]\nCount=2\nFilter1=os:win\nFilter2=caf\u00E9\n");
    // Compares the whole file, so order, blank lines between sections and line ends count as much
    // as the values do.
    EXPECT_EQ(QString::fromUtf8(FileBytes()), expected);

    // Saved values come back, and the search areas are not changed again.
    TAppSettings again;
    again.Load();
    // SearchAreasVersion=3 was saved beside the number, so Load takes 24581 as it stands and adds
    // no further areas.
    EXPECT_EQ(again.SearchAreas, 24581);
    EXPECT_EQ(again.Filters, s.Filters);
    EXPECT_EQ(again.ServerUrl, s.ServerUrl.trimmed());
}

TEST_F(SettingsTest, SaveRewritesOlderFormsAndKeepsWhatItDoesNotKnow)
{
    // Mixes three kinds of content: older forms to be rewritten, filters to be renumbered, and
    // sections, keys and a comment that the settings code does not use and must leave alone.
    TAppSettings s = Loaded("[Fonts]\nUi=Noto Sans\n"
                            "[View]\nLook=3\nSearchAreas=5\nCustomKey=kept\n"
                            "[SyncroFields]\nBitLocker=Recovery\n"
                            "[Custom]\n; a note\nx=1\n"
                            "[Filters]\nCount=3\nFilter1=a\nFilter2=\nFilter3=c\nStray=1\n");
    s.Save();
    const IniFile ini = FileIni();
    EXPECT_EQ(ini.ReadString(QStringLiteral("Fonts"), QStringLiteral("Ui"), QString()), QStringLiteral("Noto Sans"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("View"), QStringLiteral("CustomKey"), QString()), QStringLiteral("kept"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("SyncroFields"), QStringLiteral("BitLocker"), QString()), QStringLiteral("Recovery"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Custom"), QStringLiteral("x"), QString()), QStringLiteral("1"));
    // Checked in the raw bytes, because reading by key would not show whether a comment line
    // survived.
    EXPECT_TRUE(FileBytes().contains("; a note\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("View"), QStringLiteral("Theme"), QString()), QStringLiteral("midnight"));
    // Look=3 has become Theme=midnight, so the older key goes and the file holds one statement
    // about the theme instead of two.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("View"), QStringLiteral("Look")));
    // Load turned 5 into 24581, which is 5 + 8192 + 16384. The version must be written with it, or
    // the next Load would take the number for an older one.
    EXPECT_EQ(ini.ReadString(QStringLiteral("View"), QStringLiteral("SearchAreas"), QString()), QStringLiteral("24581"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("View"), QStringLiteral("SearchAreasVersion"), QString()), QStringLiteral("3"));
    // The empty second filter is skipped, so c moves from Filter3 to Filter2. The old Filter3 and
    // the stray key must go, which means that this section, unlike the others, is rewritten as a
    // whole.
    EXPECT_EQ(ini.Keys(QStringLiteral("Filters")),
              (QStringList{QStringLiteral("Count"), QStringLiteral("Filter1"), QStringLiteral("Filter2")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Filters"), QStringLiteral("Count"), QString()), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Filters"), QStringLiteral("Filter2"), QString()), QStringLiteral("c"));
    // Existing sections keep their place; new ones do not push in before them.
    EXPECT_EQ(ini.Sections().first(), QStringLiteral("Fonts"));
}

TEST_F(SettingsTest, ReadOnlyCopyWritesNothing)
{
    const QByteArray original = "[Server]\nMode=Cloud\nStandaloneData=DEMO\n[View]\nLook=2\n";
    TAppSettings s = Loaded(original);
    // From here the writers may change the object but not the file.
    s.ReadOnly = true;
    s.Mode = QStringLiteral("odd");
    s.StandaloneData = QStringLiteral("SYNCRO");
    s.Zoom = 150;
    s.Save();
    s.SaveAreas(QStringLiteral("msp"), true);
    s.SaveLastOnline(QStringLiteral("https://x"), 46000);
    EXPECT_EQ(FileBytes(), original);
    // Save still tidies the fields although it writes nothing: the unknown mode odd becomes
    // standalone, and SYNCRO is lower-cased. The running program therefore sees the same values as
    // after a real save.
    EXPECT_EQ(s.Mode, QStringLiteral("standalone"));
    EXPECT_EQ(s.StandaloneData, QStringLiteral("syncro"));
    EXPECT_EQ(s.BackendUrl, QStringLiteral("syncro"));
    // The own writers also update the fields, so a read-only copy works with the new areas and
    // server for as long as it runs.
    EXPECT_EQ(s.ServerAreas, QStringLiteral("msp"));
    EXPECT_EQ(s.LastOnlineUrl, QStringLiteral("https://x"));
}

TEST_F(SettingsTest, OwnWritersTouchOnlyTheirKeys)
{
    const QByteArray original = "[Server]\nMode=server\nUrl=https://x\n[View]\nZoom=125\n";
    TAppSettings s = Loaded(original);
    // Differs from the 125 in the file, so a writer that saved more than its own keys would be
    // caught by the comparison below.
    s.Zoom = 200;  // not written by the own writers
    s.SaveAreas(QStringLiteral("office,msp"), true);
    const QDateTime when(QDate(2026, 3, 14), QTime(9, 26, 53, 120));
    s.SaveLastOnline(QStringLiteral("https://x"), DaysFromDateTime(when));
    // New keys go to the end of the existing [Server] section, before the blank line that parts it
    // from [View], and in the order of the two calls.
    EXPECT_EQ(QString::fromUtf8(FileBytes()),
              QStringLiteral("[Server]\nMode=server\nUrl=https://x\nAreas=office,msp\nAdmin=1\nLastOnlineUrl=https://x\n"
                             "LastOnline=") +
                  IsoLocalText(when) + QStringLiteral("\n\n[View]\nZoom=125\n"));
    TAppSettings again;
    again.Load();
    // The stamp holds 120 milliseconds, so the tolerance of 1e-8 days also proves that the
    // fraction of a second was stored.
    EXPECT_NEAR(again.LastOnline, DaysFromDateTime(when), 1e-8);
    EXPECT_TRUE(again.ServerAdmin);
}

TEST_F(SettingsTest, DayCountOfLastAutoRestartRoundTrips)
{
    TAppSettings s;
    s.Load();
    // Has enough digits after the point to show a loss if the value were written in a shortened
    // form.
    s.LastAutoRestart = 46095.39236111111;
    s.Save();
    // Written in the user's regional number format, without group separators.
    const QString stored = Stored("Window", "LastAutoRestart");
    // The expected start uses the system's decimal sign, so the test holds on machines with a
    // comma as well as those with a point. A group separator inside 46095 would break the match.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("46095") + QLocale::system().decimalPoint())) << stored.toStdString();
    TAppSettings again;
    again.Load();
    // Compared exactly and not within a tolerance: the text must carry enough digits to give back
    // the same double.
    EXPECT_EQ(again.LastAutoRestart, s.LastAutoRestart);
}

TEST_F(SettingsTest, UnreadableStoredSecretIsKeptUntilReplacedOrCleared)
{
    // AAAA stands for a stored value that does not open with the present key, in three different
    // places, so that the three can be treated differently below.
    TAppSettings s = Loaded("[Server]\nMode=server\nUrl=https://x\nToken=AAAA\n"
                            "[SyncroTest]\nToken=AAAA\n[ScreenConnect]\nSecret=AAAA\n");
    EXPECT_TRUE(s.ServerToken.isEmpty());
    EXPECT_TRUE(s.ApiToken.isEmpty());
    // The field alone is empty in both cases, so this flag is what tells a token that could not be
    // opened from one that was never stored.
    EXPECT_TRUE(s.SecretUnreadable(TAppSettings::TSecret::ServerToken));
    s.Save();
    // An empty field would normally remove the key. While the secret is unreadable the stored text
    // stays, because the key that opens it may come back.
    EXPECT_EQ(Stored("Server", "Token"), QStringLiteral("AAAA"));
    EXPECT_EQ(Stored("SyncroTest", "Token"), QStringLiteral("AAAA"));
    EXPECT_EQ(Stored("ScreenConnect", "Secret"), QStringLiteral("AAAA"));
    // The first save must not clear the unreadable mark, or this one would take the empty field at
    // its word and delete the value.
    s.Save();  // a second save still keeps it
    EXPECT_EQ(Stored("Server", "Token"), QStringLiteral("AAAA"));

    // Two ways to end the waiting: a new value replaces the stored one, and ClearSecret drops it
    // on purpose. The third secret is left untouched and must still be kept.
    s.ServerToken = QStringLiteral("new-token");
    s.ClearSecret(TAppSettings::TSecret::SyncroToken);
    s.Save();
    EXPECT_EQ(UnprotectText(Stored("Server", "Token")), QStringLiteral("new-token"));
    EXPECT_EQ(Stored("SyncroTest", "Token"), QStringLiteral("<none>"));
    EXPECT_EQ(Stored("ScreenConnect", "Secret"), QStringLiteral("AAAA"));
    // A successful save of the new token also takes back the mark, which the last step of this
    // test relies on.
    EXPECT_FALSE(s.SecretUnreadable(TAppSettings::TSecret::ServerToken));

    // Once replaced, emptying the field removes the key as usual.
    s.ServerToken.clear();
    s.Save();
    EXPECT_EQ(Stored("Server", "Token"), QStringLiteral("<none>"));
}

TEST_F(SettingsTest, FailedProtectionSavesNothing)
{
    const QByteArray original = "[Server]\nMode=server\nUrl=https://x\n";
    TAppSettings s = Loaded(original);
    pelidor::testing::SetSettingsProtect([](const QString&) { return QString(); });
    s.ServerToken = QStringLiteral("secret-token");
    // A second, harmless change: if Save wrote part of the settings before failing, the new zoom
    // would show up in the file.
    s.Zoom = 150;
    try {
        // Must throw, so reaching the next line is itself a failure.
        s.Save();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The server token could not be protected, so the settings were not saved."));
    }
    EXPECT_EQ(FileBytes(), original);
    EXPECT_EQ(s.ServerToken, QStringLiteral("secret-token"));  // the field keeps its new value

    pelidor::testing::SetSettingsProtect(nullptr);
    // The same object can be saved again once protecting works, without typing the token a second
    // time.
    s.Save();
    EXPECT_EQ(UnprotectText(Stored("Server", "Token")), QStringLiteral("secret-token"));
}

TEST_F(SettingsTest, WithoutProtectionNoCredentialIsStored)
{
    // A key file that cannot be read makes protection unavailable.
    ASSERT_TRUE(QDir().mkpath(Env.DataFolder() + QStringLiteral("/protection.key")));
    // Protection is unavailable from the start here, unlike in the test before, where a single
    // call fails.
    ASSERT_FALSE(CanProtect());
    TAppSettings s = Loaded("[Server]\nMode=server\nUrl=https://x\nToken=plain-in-file\n[SyncroTest]\nToken=AAAA\n");
    // The text in the file cannot be opened as a protected value, so it is not taken over as a
    // token.
    EXPECT_TRUE(s.ServerToken.isEmpty());
    s.ServerToken = QStringLiteral("typed-token");
    // Does not throw: the other settings are still saved and the typed token is left out. Only
    // where protection is available does a failed attempt stop the whole save.
    s.Save();
    EXPECT_FALSE(FileBytes().contains("typed-token"));
    // The earlier text under this key goes as well, since the user has typed a new token in its
    // place.
    EXPECT_EQ(Stored("Server", "Token"), QStringLiteral("<none>"));
    // The stored protected value that cannot be read now is left as it was.
    EXPECT_EQ(Stored("SyncroTest", "Token"), QStringLiteral("AAAA"));
}

TEST_F(SettingsTest, UnreadableFileIsNeitherLoadedNorReplaced)
{
    // A folder at the file's own path exists but cannot be read as a file, which sets it apart
    // from a missing file, where Load gives defaults.
    ASSERT_TRUE(QDir().mkpath(TAppSettings::FileName()));
    TAppSettings s;
    EXPECT_THROW(s.Load(), EFileError);
    // Saving has to refuse too. The object holds defaults at this point, and writing them would
    // put them in place of contents that were never read.
    EXPECT_THROW(s.Save(), EFileError);
    EXPECT_THROW(s.SaveAreas(QStringLiteral("msp"), false), EFileError);
    EXPECT_THROW(s.SaveLastOnline(QStringLiteral("https://x"), 46000), EFileError);
    // The thing at that path must still be there, so no writer cleared the way for itself.
    EXPECT_TRUE(QFileInfo(TAppSettings::FileName()).isDir());
}

TEST_F(SettingsTest, SaveRaisesWhenTheFolderCannotBeCreated)
{
    // A plain file takes the name that the settings folder needs, so the folder cannot be made.
    WriteFileBytes(Env.Path(QStringLiteral("config/Quorvane")), QByteArray("a file in the way"));
    TAppSettings s;
    // Load does not complain, because it needs no folder; the error comes with the first write,
    // and it must reach the caller instead of being swallowed.
    s.Load();
    EXPECT_THROW(s.Save(), EFileError);
}
