/*
 * Gathers installed games from Steam and Epic manifests, registry views, link addresses and
 * desktop entries, and checks that each game ends up in the list once. The finders add to the
 * Games list of one TAppScanData, so a game found by several of them meets there under one key,
 * one target or one folder. FindLinkGames reads links and shortcuts that must already be in that
 * data. Game files are made for real in the test's tree, while registry keys and the Epic folder
 * come from a fake source.
 */
#include "apps/AppGames.h"
#include "apps/AppScan.h"
#include "apps/AppScanSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// Launcher data as a Windows computer would give it, with paths in the test's tree.
class FakeGameSources final : public IGameSources {
public:
    QString Epic;
    // The outer list holds one list for each registry view and the inner one the subkeys seen in
    // that view, so the same subkey can stand in two views.
    QHash<QString, QList<QList<TRegKey>>> Keys;
    QString EpicManifestFolder() override { return Epic; }
    // A key no test has filled gives an empty list, as on a computer without that launcher.
    QList<QList<TRegKey>> RegistrySubkeys(const QString& key) override { return Keys.value(key); }
};

TRegKey Key(const QString& name, QHash<QString, QString> values)
{
    return {name, std::move(values)};
}

// Keeps the order of the list, so a single comparison checks which games were found, their order
// and that none is there twice.
QStringList GameKeys(const QList<TFoundGame>& games)
{
    QStringList keys;
    for (const TFoundGame& g : games)
        keys.append(g.Key);
    return keys;
}

class AppGamesTest : public EnvTest {
protected:
    QString P(const QString& rel) const { return Env.Path(rel); }
    // gtest builds a new fixture object for each test, so keys filled in by one test do not reach
    // the next.
    std::shared_ptr<FakeGameSources> sources = std::make_shared<FakeGameSources>();
};

}  // namespace

TEST(AppGames, VdfValuesReadEveryLineOfTheKey)
{
    // The key matches in capitals, and a doubled backslash becomes one. The "apps" line has "path"
    // only as a nested key, the next line has no value at all, and "pathx" is another key, so none
    // of these count. An empty value in quotes does count, which gives two results.
    const QStringList lines{
        QStringLiteral("\"libraryfolders\""),
        QStringLiteral("{"),
        QStringLiteral("\t\"0\""),
        QStringLiteral("\t{"),
        QStringLiteral("\t\t\"PATH\"\t\t\"D:\\\\Games\\\\Steam\""),
        QStringLiteral("\t\t\"apps\"  { \"path\" \"nested\" }"),
        QStringLiteral("\t\t\"path\""),
        QStringLiteral("  \"path\"\t\"\""),
        QStringLiteral("\"pathx\" \"no\""),
    };
    EXPECT_EQ(VdfValues(lines, QStringLiteral("path")), (QStringList{"D:\\Games\\Steam", ""}));
    // The single-value form returns the first of the two matches.
    EXPECT_EQ(VdfValue(lines, QStringLiteral("Path")), QStringLiteral("D:\\Games\\Steam"));
    EXPECT_TRUE(VdfValue({}, QStringLiteral("path")).isEmpty());
}

TEST(AppGames, HelperNamesAndAddingRules)
{
    // A helper is known by a word in its name: the word may stand in the middle, as in
    // UE4PrereqSetup_x64.exe, and the .exe ending may be absent.
    for (const char* name : {"unins000.exe", "Setup.exe", "UE4PrereqSetup_x64.exe", "CrashReporter", "vc_redist.x64.exe",
                             "EasyAntiCheat_EOS_Setup.exe", "cleanup"})
        EXPECT_TRUE(IsHelperExe(QString::fromUtf8(name))) << name;
    for (const char* name : {"Game.exe", "hl2_linux", "Portal2"})
        EXPECT_FALSE(IsHelperExe(QString::fromUtf8(name))) << name;

    // AddGame looks at whether an icon file exists, so the test needs one that is sure to be
    // there: its own program.
    const QString icon = QCoreApplication::applicationFilePath();  // an existing file
    QList<TFoundGame> games;
    AddGame(games, {"steam.440", "TF2", "Steam", "steam://rungameid/440", "", "/g/tf2"});
    // An entry without a key, with a name of blanks only, or without a target is dropped, so no
    // "k" appears in the keys below.
    AddGame(games, {"", "No key", "a shortcut", "x", "", ""});
    AddGame(games, {"k", "  ", "a shortcut", "x", "", ""});
    AddGame(games, {"k", "No target", "a shortcut", "", "", ""});
    // The same game by key (other case), by target, or by a target inside its folder.
    AddGame(games, {"STEAM.440", "Other", "a shortcut", "steam://x", "/gone.png", "/other"});
    AddGame(games, {"steam.440", "Again", "a shortcut", "steam://y", icon, ""});
    // The key is new, but the target equals the first game's when case is ignored, so no second
    // game is added.
    AddGame(games, {"link.x", "Same target", "a shortcut", "STEAM://RUNGAMEID/440", "/second.png", ""});
    // This target lies inside /g/tf2, the folder of the first game. Beta's /g/beta lies outside it
    // and becomes a game of its own.
    AddGame(games, {"exe.tf2", "Inside", "a shortcut", "/g/tf2/tf2.exe", "", ""});
    AddGame(games, {"exe.b", "Beta", "a shortcut", "/g/beta/b.exe", "", ""});
    ASSERT_EQ(GameKeys(games), (QStringList{"steam.440", "exe.b"}));
    // The first entry added gives the name and the folder; later duplicates named "Other" and
    // "Again" change neither. The order in which finders run therefore decides what is shown.
    EXPECT_EQ(games[0].Name, QStringLiteral("TF2"));
    EXPECT_EQ(games[0].Icon, icon);  // a missing icon file was replaced, an existing one kept
    EXPECT_EQ(games[0].Folder, QStringLiteral("/g/tf2"));
}

TEST_F(AppGamesTest, TheMainProgramIsTheLargestThatIsNoHelper)
{
    // Size alone would pick the readme with 90,000,000 bytes, then the uninstaller with
    // 50,000,000. The first is no program and the second is a helper, which leaves Game.exe with
    // 30,000,000.
    MakeProgram(P("game/Game.exe"), 30'000'000);
    MakeFile(P("game/unins000.exe"), "x", false, 50'000'000);
    MakeFile(P("game/readme.txt"), "x", false, 90'000'000);
    EXPECT_EQ(MainExeIn(P("game"), 1), P("game/Game.exe"));

    // The second argument is how many folder levels to go down. With 1 the search reaches Binaries
    // and takes big (20) over small (10), but not Win64, where huge (90) lies. With 0 it sees only
    // deep itself, which holds no program.
    MakeProgram(P("deep/Binaries/small"), 10);
    MakeProgram(P("deep/Binaries/big"), 20);
    MakeProgram(P("deep/Binaries/Win64/huge"), 90);
    EXPECT_EQ(MainExeIn(P("deep"), 1), P("deep/Binaries/big"));
    EXPECT_TRUE(MainExeIn(P("deep"), 0).isEmpty());
    MakeProgram(P("empty/zero"));
    MakeFile(P("empty/zero2.exe"), QByteArray());
    EXPECT_EQ(MainExeIn(P("empty"), 0), P("empty/zero"));  // equal sizes: the first listed
    // An empty path must give nothing: QDir would take it for the current folder and a program
    // from there could be returned.
    EXPECT_TRUE(MainExeIn(QString(), 1).isEmpty());
    EXPECT_TRUE(MainExeIn(P("missing"), 1).isEmpty());
}

TEST_F(AppGamesTest, SteamManifestsToSkipAndMissingFolders)
{
    // Each manifest ends with a nested block that has a "name" of its own, so a reader that took
    // the last name would call every game "later".
    const auto manifest = [&](const QByteArray& id, const QByteArray& name, const QByteArray& dir, bool makeDir) {
        MakeFile(P("steam/steamapps/appmanifest_" + QString::fromUtf8(id) + ".acf"),
                 "\"AppState\"\n{\n\"appid\" \"" + id + "\"\n\"name\" \"" + name + "\"\n\"installdir\" \"" + dir
                     + "\"\n\"UserConfig\"\n{\n\"name\" \"later\"\n}\n}\n");
        if (makeDir && !dir.isEmpty())
            MakeProgram(P("steam/steamapps/common/" + QString::fromUtf8(dir) + "/run"));
    };
    manifest("620", "Portal 2", "Portal 2", true);
    // Number 228980 has an ordinary name and an existing folder, so only its number can rule it
    // out. Manifests 1 to 4 are ruled out by their names, "proton" also in small letters.
    manifest("228980", "Common", "Common", true);
    manifest("1", "Steamworks Common Redistributables", "SW", true);
    manifest("2", "Some Redistributable", "R", true);
    manifest("3", "proton 8.0", "P8", true);
    manifest("4", "Steam Linux Runtime - Sniper", "SLR", true);
    // A named folder that is missing drops the game, while a manifest that names no folder keeps
    // it, with Folder left empty. A game without a name is dropped even though its folder exists.
    manifest("5", "Gone Game", "Gone", false);
    manifest("6", "No Folder Game", "", false);
    manifest("7", "", "Nameless", true);
    manifest("8", "Escapes", "../outside", false);

    TAppScanData data;
    FindSteamGames(data, {P("steam"), P("missing")});
    // Game 6 comes before 620 although its manifest was written later; the indexes below rely on
    // this order.
    ASSERT_EQ(GameKeys(data.Games), (QStringList{"steam.6", "steam.620"}));
    EXPECT_TRUE(data.Games[0].Folder.isEmpty());
    EXPECT_EQ(data.Games[1].Name, QStringLiteral("Portal 2"));
    EXPECT_EQ(data.Games[1].Target, QStringLiteral("steam://rungameid/620"));
    EXPECT_EQ(data.Games[1].Folder, P("steam/steamapps/common/Portal 2"));
    EXPECT_EQ(data.Games[1].Icon, P("steam/steamapps/common/Portal 2/run"));
}

TEST_F(AppGamesTest, SteamLibrariesAreEachReadOnce)
{
    // The three roots are one folder, reached directly, through a link and with a trailing slash,
    // and the library file names it once more. "lib2/" and "lib2" also count as one, and "nowhere"
    // is dropped because it does not exist.
    MakeFolder(P("steam/steamapps"));
    MakeFolder(P("lib2"));
    MakeLink(P("steam"), P("dot-steam"));
    MakeFile(P("steam/steamapps/libraryfolders.vdf"),
             "\"path\" \"" + P("steam").toUtf8() + "\"\n\"path\" \"" + P("lib2/").toUtf8() + "\"\n\"path\" \""
                 + P("lib2").toUtf8() + "\"\n\"path\" \"" + P("nowhere").toUtf8() + "\"\n");
    EXPECT_EQ(SteamLibraries({P("steam"), P("dot-steam"), P("steam/")}), (QStringList{P("steam"), P("lib2")}));
}

TEST_F(AppGamesTest, EpicManifestsAndLinksMeetUnderOneKey)
{
    sources->Epic = MakeFolder(P("manifests"));
    // The launcher is the larger program, so the icon expected below shows that the manifest's
    // LaunchExecutable goes before the search by size.
    MakeProgram(P("Epic/Fortnite/FortniteLauncher"), 100);
    MakeProgram(P("Epic/Fortnite/Bin/Game"), 10);
    const auto item = [&](const QString& name, const QByteArray& body) { MakeFile(P("manifests/") + name, body); };
    const QByteArray folder = P("Epic/Fortnite/").toUtf8();
    item(QStringLiteral("a.item"), "{\"AppName\":\"Fortnite\",\"DisplayName\":\"Fortnite\",\"InstallLocation\":\"" + folder
                                       + "\",\"LaunchExecutable\":\"Bin/Game\",\"CatalogNamespace\":\"fn\","
                                         "\"CatalogItemId\":\"4fe7\",\"AppCategories\":[\"public\",\"games\"]}");
    // Each item from here on fails for one reason: b is an add-on although also a game, c is half
    // installed, d has no folder, e is broken JSON and f lacks the games category.
    item(QStringLiteral("b.item"), "{\"AppName\":\"Addon\",\"DisplayName\":\"Addon\",\"InstallLocation\":\"" + folder
                                       + "\",\"AppCategories\":[\"games\",\"addons\"]}");
    item(QStringLiteral("c.item"), "{\"AppName\":\"Half\",\"DisplayName\":\"Half\",\"InstallLocation\":\"" + folder
                                       + "\",\"bIsIncompleteInstall\":true,\"AppCategories\":[\"games\"]}");
    item(QStringLiteral("d.item"), "{\"AppName\":\"Gone\",\"DisplayName\":\"Gone\",\"InstallLocation\":\"/no/where\","
                                   "\"AppCategories\":[\"games\"]}");
    item(QStringLiteral("e.item"), "[1,2");
    item(QStringLiteral("f.item"), "{\"AppName\":\"Tool\",\"DisplayName\":\"Tool\",\"InstallLocation\":\"" + folder
                                       + "\",\"AppCategories\":[\"applications\"]}");

    TAppScanData data;
    FindEpicGames(data, *sources);
    ASSERT_EQ(GameKeys(data.Games), QStringList{"epic.fortnite"});
    // The address joins namespace, item id and app name with colons written as %3A: fn, 4fe7 and
    // Fortnite. The key uses only the app name, in small letters.
    EXPECT_EQ(data.Games[0].Target,
              QStringLiteral("com.epicgames.launcher://apps/fn%3A4fe7%3AFortnite?action=launch&silent=true"));
    EXPECT_EQ(data.Games[0].Icon, P("Epic/Fortnite/Bin/Game"));
    EXPECT_EQ(data.Games[0].Folder, P("Epic/Fortnite"));

    // A link whose address holds %3A in capitals reduces to the same key.
    data.UrlLinks.append({QStringLiteral("Fortnite link"),
                          QStringLiteral("com.epicgames.launcher://apps/fn%3A4fe7%3AFortnite?action=launch"),
                          QStringLiteral("/icon")});
    // Small %3a is decoded too, and the last of the three parts, "Other", makes the key
    // epic.other.
    data.UrlLinks.append({QStringLiteral("Other"), QStringLiteral("com.epicgames.launcher://apps/x%3aY%3aOther"),
                          QStringLiteral("/icon")});
    FindLinkGames(data);
    EXPECT_EQ(GameKeys(data.Games), (QStringList{"epic.fortnite", "epic.other"}));
    EXPECT_EQ(data.Games[1].Source, QStringLiteral("Epic Games"));
}

TEST_F(AppGamesTest, GogAndUbisoftThroughTheRegistryViews)
{
    const QString exe = MakeProgram(P("GOG Games/Witcher/witcher.exe"));
    // The values are untidy on purpose: blanks around the name, quotes and an argument around the
    // program, a slash after the folder. The checks below expect all of these removed.
    const TRegKey witcher = Key(QStringLiteral("1207658924"),
                                {{"gameName", " The Witcher "}, {"exe", "\"" + exe + "\" -arg"},
                                 {"path", P("GOG Games/Witcher/")}});
    // The Witcher is seen in both views and must be listed once. The game with number 2 is dropped
    // because its program does not exist.
    sources->Keys.insert(kGogGamesKey, {{witcher, Key("2", {{"gameName", "Gone"}, {"exe", P("gone.exe")}})}, {witcher}});
    MakeProgram(P("Ubisoft/Anno 1800/Anno1800"), 50);
    // The updater is larger (90 against 50) but counts as a helper, so the game's own program
    // gives the icon.
    MakeProgram(P("Ubisoft/Anno 1800/UbisoftUpdater"), 90);
    // These keys hold only a folder, so the game's name is taken from the folder's last part. An
    // empty InstallDir gives no game.
    sources->Keys.insert(kUbisoftInstallsKey,
                         {{Key("4554", {{"InstallDir", P("Ubisoft/Anno 1800/")}}), Key("9", {{"InstallDir", ""}})}});

    TAppScanData data;
    FindGogGames(data, *sources);
    FindUbisoftGames(data, *sources);
    ASSERT_EQ(GameKeys(data.Games), (QStringList{"gog.1207658924", "uplay.4554"}));
    EXPECT_EQ(data.Games[0].Name, QStringLiteral("The Witcher"));
    EXPECT_EQ(data.Games[0].Target, exe);
    EXPECT_EQ(data.Games[0].Folder, P("GOG Games/Witcher"));
    EXPECT_EQ(data.Games[1].Name, QStringLiteral("Anno 1800"));
    EXPECT_EQ(data.Games[1].Target, QStringLiteral("uplay://launch/4554/0"));
    EXPECT_EQ(data.Games[1].Icon, P("Ubisoft/Anno 1800/Anno1800"));
    // These two lines ask the real sources instead of the fake; on the system these tests are
    // written for, both have nothing to report.
    EXPECT_TRUE(SystemGameSources()->RegistrySubkeys(kGogGamesKey).isEmpty());
    EXPECT_TRUE(SystemGameSources()->EpicManifestFolder().isEmpty());
}

TEST(AppGamesLinks, LauncherLinksAndEntriesIntoGameFolders)
{
    TAppScanData data;
    const auto link = [&](const char* name, const char* url) {
        data.UrlLinks.append({QString::fromUtf8(name), QString::fromUtf8(url), QStringLiteral("/i")});
    };
    // The scheme matches in capitals and the number ends at the first character that is no digit,
    // so 620abc becomes steam.620.
    link("Portal", "STEAM://rungameid/620abc");
    // Links of this scheme and of battlenet get no launcher key: the whole address in small
    // letters follows "link.". The ftp address is no game link and is left out.
    link("Anno", "uplay://launch/4554/0");
    link("Diablo", "battlenet://D3");
    link("Site", "ftp://example.com/");
    const auto entry = [&](const char* name, const char* target) {
        data.Shortcuts.append({QString::fromUtf8(name), QString::fromUtf8(target), QStringLiteral("/e.desktop")});
    };
    // Only "Some Game" survives. The Launcher, Steam and Riot Client folders belong to launchers,
    // setup-game and unins000.exe are helpers, and /usr/bin/plain is in no game folder.
    entry("Launcher", "/home/k/Epic Games/Launcher/Portal/launcher");
    entry("Some Game", "/home/k/Epic Games/SomeGame/game");
    entry("Setup", "/home/k/Epic Games/SomeGame/setup-game");
    entry("Uninstall", "/home/k/Epic Games/Other/unins000.exe");
    entry("Steam", "/home/k/steamapps/common/Steam/steam.exe");
    entry("Riot", "/home/k/Riot Games/Riot Client/client");
    entry("Plain", "/usr/bin/plain");
    FindLinkGames(data);
    EXPECT_EQ(GameKeys(data.Games), (QStringList{"steam.620", "link.uplay://launch/4554/0", "link.battlenet://d3",
                                                 "exe.game"}));
    EXPECT_EQ(data.Games[1].Source, QStringLiteral("a shortcut"));
    // The target is the entry's file, not its program, so the game starts with the entry's full
    // command line. The folder is the one directly below "Epic Games".
    EXPECT_EQ(data.Games[3].Target, QStringLiteral("/e.desktop"));
    EXPECT_EQ(data.Games[3].Folder, QStringLiteral("/home/k/Epic Games/SomeGame"));
    EXPECT_EQ(data.Games[3].Icon, QStringLiteral("/home/k/Epic Games/SomeGame/game"));
}

TEST_F(AppGamesTest, FindGamesSortsByNameAndAFailingFinderLetsTheOthersRun)
{
    // Only the Epic lookup throws. FindGames has to catch that itself, since an exception that
    // escaped would fail the test, and still turn the links into games.
    class Throwing final : public IGameSources {
    public:
        QString EpicManifestFolder() override { throw std::runtime_error("broken"); }
        QList<QList<TRegKey>> RegistrySubkeys(const QString&) override { return {}; }
    };
    TAppScanData data;
    // Added in the order zeta, Alpha, so the expected order can only come from sorting by name,
    // and the numbers 2 and 1 make the change visible in the keys.
    data.UrlLinks.append({QStringLiteral("zeta"), QStringLiteral("steam://rungameid/2"), {}});
    data.UrlLinks.append({QStringLiteral("Alpha"), QStringLiteral("steam://rungameid/1"), {}});
    TScanSetup setup = EmptySetup();
    setup.GameSources = std::make_shared<Throwing>();
    FindGames(data, setup);
    EXPECT_EQ(GameKeys(data.Games), (QStringList{"steam.1", "steam.2"}));
}
