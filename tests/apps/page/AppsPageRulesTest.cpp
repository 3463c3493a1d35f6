/*
 * Checks the rules behind the apps page as plain function calls, with no window: lists of shown
 * apps go in, and titles, sections, rows, rectangles, messages and launch plans come out and are
 * compared with literal values. Apps are built by one small helper, and several tests share one
 * fixture list. Plans refer to apps by their index in the list passed in, so a plan only makes
 * sense beside that same list. File checks are replaced by lambdas over fixed paths, which keeps
 * the store folder and app building tests independent of the disk.
 */
#include "apps/AppCatalog.h"
#include "apps/page/AppsPageRules.h"
#include "documents/open/DocOpen.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

TShownApp App(const QString& id, const QString& name, const QString& group, TAppKind kind = TAppKind::akProgram)
{
    TShownApp app;
    app.Id = id;
    app.Name = name;
    app.Group = group;
    app.Kind = kind;
    app.Path = QStringLiteral("/usr/bin/") + name.toLower();
    // Match is worked out from the fields already set, so this has to stay after them. A test that
    // later changes a field, such as Group, keeps the old match text unless it computes it again.
    app.Match = MatchTextOf(app);
    return app;
}

// Names of the apps at the indexes, for readable expectations.
QStringList Names(const QList<TShownApp>& apps, const QList<int>& indexes)
{
    QStringList out;
    for (int i : indexes)
        out << apps[i].Name;
    return out;
}

// Zeta (Remote), alpha (Network), Paint (Graphics, hidden), Subnet calculator (Built-in),
// Thing (other), Beta (Network, not installed), Ümlaut tool (Network).
QList<TShownApp> Fixture()
{
    // The order is part of the fixture: tests point at apps by number, such as 1 for alpha and 2
    // for Paint. Put new apps at the end, and expect the counts in the tests to change with them.
    QList<TShownApp> apps{App("p.zeta", "Zeta", "Remote"),
                          App("p.alpha", "alpha", "Network"),
                          App("p.paint", "Paint", "Graphics"),
                          App("tool.subnet", "Subnet calculator", "Built-in", TAppKind::akTool),
                          App("p.thing", "Thing", "other"),
                          App("cat.beta", "Beta", "Network", TAppKind::akCatalog),
                          App("p.umlaut", "\u00dcmlaut tool", "Network")};
    apps[2].Hidden = true;
    apps[5].NotInstalled = true;
    return apps;
}

// One call of PlanTiles and what it should give. Search is the raw text as typed, split by
// QueryWords in the loop, and UserOrder holds group names. A view that shows a single list expects
// one section with no heading.
struct TilesCase {
    const char* Name;
    QString Group;
    QString View;
    QString Search;
    QStringList UserOrder;
    QString Title;
    QList<QPair<QString, QStringList>> Sections;  // heading, names
};

}  // namespace

TEST(AppsPageRules, TilesTitlesAndSectionsByView)
{
    const QList<TShownApp> apps = Fixture();
    // Indexes into apps, not ids. In the sectioned views alpha shows twice, once under Favorites
    // and once in its own place.
    const QList<int> favorites{1};  // alpha
    const QList<TilesCase> cases{
        {"groups", "", "groups", "", {}, "All apps",
         {{"Favorites", {"alpha"}},
          {"Built-in", {"Subnet calculator"}},
          {"Network", {"alpha", "\u00dcmlaut tool", "Beta"}},
          {"Remote", {"Zeta"}},
          {"other", {"Thing"}}}},
        {"groups in the user's order", "", "groups", "", {"Remote", "nothing"}, "All apps",
         {{"Favorites", {"alpha"}},
          {"Remote", {"Zeta"}},
          {"Built-in", {"Subnet calculator"}},
          {"Network", {"alpha", "\u00dcmlaut tool", "Beta"}},
          {"other", {"Thing"}}}},
        {"a to z", "", "az", "", {}, "All apps, A to Z",
         {{"Favorites", {"alpha"}},
          {"A to Z", {"alpha", "Subnet calculator", "Thing", "Zeta", "\u00dcmlaut tool", "Beta"}}}},
        {"favourites", kFavoritesKey, "groups", "", {}, "Favorites", {{"", {"alpha"}}}},
        {"hidden", kHiddenKey, "groups", "", {}, "Hidden apps (right-click one to show it again)", {{"", {"Paint"}}}},
        {"one group, any case", "network", "groups", "", {}, "network", {{"", {"alpha", "\u00dcmlaut tool", "Beta"}}}},
        {"search over a group; hidden never found", "Remote", "groups", "a", {}, "Matches (5)",
         {{"", {"alpha", "Subnet calculator", "Zeta", "\u00dcmlaut tool", "Beta"}}}},
        {"two words: name and group", "", "groups", "alp netw", {}, "Matches (1)", {{"", {"alpha"}}}},
        {"folded accents", "", "groups", "umlaut", {}, "Matches (1)", {{"", {"\u00dcmlaut tool"}}}},
        {"blanks are no search", kHiddenKey, "groups", "   ", {}, "Hidden apps (right-click one to show it again)",
         {{"", {"Paint"}}}},
    };
    for (const TilesCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TTilesPlan plan = PlanTiles(apps, favorites, c.Group, c.View, QueryWords(c.Search), c.UserOrder);
        EXPECT_EQ(plan.Title, c.Title);
        QList<QPair<QString, QStringList>> got;
        // Turns indexes back into names, so a failed comparison prints app names instead of
        // numbers. The order inside each section is compared too.
        for (const TTileSection& s : plan.Sections)
            got << qMakePair(s.Head, Names(apps, s.Apps));
        EXPECT_EQ(got, c.Sections);
    }
}

TEST(AppsPageRules, GroupOrderPutsBuiltInAfterTheUsersAndOtherLast)
{
    // Built to hit each ordering rule once. "mine" finds the group Mine and the result keeps the
    // app's spelling, while "gone" matches no app and is dropped. The remaining groups sort by
    // name between Built-in and the last place. "OTHER" and "other" are one group, shown in the
    // spelling met first. Secret is left out because its one app is hidden.
    QList<TShownApp> apps{App("a", "a", "zulu"), App("b", "b", "OTHER"), App("c", "c", "Built-in"),
                          App("d", "d", "alpha"), App("e", "e", "other"), App("f", "f", "Mine"),
                          App("g", "g", "Secret")};
    apps[6].Hidden = true;
    EXPECT_EQ(GroupOrder(apps, {"mine", "gone"}), (QStringList{"Mine", "Built-in", "alpha", "zulu", "OTHER"}));
}

TEST(AppsPageRules, GroupCountsAndFallback)
{
    const QList<TShownApp> apps = Fixture();
    // The second argument is the number of favorites and becomes the count in that row. All apps
    // gives 5: the seven of the fixture less the hidden Paint and the not installed Beta.
    TGroupsPlan plan = PlanGroups(apps, 1, "NETWORK", {});
    EXPECT_EQ(plan.Rows, (QList<TGroupRow>{{"All apps", 5, ""},
                                           {"\u2605 Favorites", 1, kFavoritesKey},
                                           {"Built-in", 1, "Built-in"},
                                           {"Network", 2, "Network"},  // the not-installed one adds nothing
                                           {"Remote", 1, "Remote"},
                                           {"other", 1, "other"},
                                           {"Hidden", 1, kHiddenKey}}));
    // The selected group is matched in any case but handed back as it was asked for, while the row
    // keeps the apps' spelling. Selected is the row's position, counting All apps as 0, so Network
    // is 3.
    EXPECT_EQ(plan.Group, "NETWORK");
    EXPECT_EQ(plan.Selected, 3);

    // A not-installed app alone still makes its group appear, with 0.
    QList<TShownApp> greyed{App("cat.x", "X", "Tools", TAppKind::akCatalog)};
    greyed[0].NotInstalled = true;
    EXPECT_EQ(PlanGroups(greyed, 0, "", {}).Rows,
              (QList<TGroupRow>{{"All apps", 0, ""}, {"Tools", 0, "Tools"}}));

    // Views that have nothing left fall back to All apps.
    for (const QString& gone : {QString("Graphics"), kHiddenKey, kFavoritesKey, QString("Nowhere")}) {
        // A fresh copy for each round. Showing Paint again and moving it to Network empties both
        // Graphics and the hidden list at once, and the 0 passed below empties Favorites. Each of
        // the four views then has nothing to show.
        QList<TShownApp> none = Fixture();
        none[2].Hidden = false;
        none[2].Group = "Network";
        const TGroupsPlan after = PlanGroups(none, 0, gone, {});
        EXPECT_EQ(after.Group, QString()) << gone.toStdString();
        EXPECT_EQ(after.Selected, 0);
    }
}

// The second argument of TileHintLines says whether the app is a favorite, which adds a closing
// line. The whole list is compared, so both the wording and the order of the lines are fixed here.
TEST(AppsPageRules, TooltipLinesByKind)
{
    TShownApp site = App("w1", "Converter", "Websites", TAppKind::akWebsite);
    site.Url = "https://convert.example/";
    site.Shared = true;
    TShownApp tool = App("tool.units", "Units converter", "Built-in", TAppKind::akTool);
    tool.Note = "Length and more";
    TShownApp game = App("game.steam.440", "Fortress", "Games", TAppKind::akGame);
    game.Note = "Steam";
    game.Folder = "/games/tf";
    // For a missing app the "not found" line, with the file name from Note, takes the place of
    // both the path and the "Click to start it" line. An Owner adds the line about who can change
    // it.
    TShownApp missing = App("p1", "Gone", "Other");
    missing.Missing = true;
    missing.Note = "gone.exe";
    missing.Owner = "Ann";
    TShownApp program = App("p2", "Editor", "Other");
    program.Args = "--fast";
    // Two paths are needed to get the line that counts copies; the game and the other program
    // above have none set and show no such line.
    program.Copies = {"/a/editor", "/b/editor"};
    program.Hidden = true;

    EXPECT_EQ(TileHintLines(site, true),
              (QStringList{"Converter", "https://convert.example/", "Click to open it in your browser. Right-click for more.",
                           "You share this with everybody.", "In your Favorites."}));
    EXPECT_EQ(TileHintLines(tool, false),
              (QStringList{"Units converter: Length and more",
                           "Built into Pelidorion, works without the internet. Click to open it in its own window. "
                           "Right-click for more."}));
    EXPECT_EQ(TileHintLines(game, false), (QStringList{"Fortress", "Game, found through Steam.", "/games/tf",
                                                       "Click to start it. Right-click for more."}));
    EXPECT_EQ(TileHintLines(missing, false),
              (QStringList{"Gone",
                           "Not found on this computer (gone.exe). Right-click it to find it here or to browse for it.",
                           "Shared by Ann: only they can change it."}));
    EXPECT_EQ(TileHintLines(program, false),
              (QStringList{"Editor", "/usr/bin/editor", "Arguments: --fast",
                           "2 copies on this computer (right-click to choose).",
                           "Click to start it. Right-click for more.", "Hidden: right-click it and pick Show again."}));

    // A not-installed catalogue app says how it can be got.
    const int row = CatalogIndex(CatalogInstalls().front().Key);
    ASSERT_GE(row, 0);
    TShownApp greyed = App("cat.x", CatalogApps()[size_t(row)].Name, "G", TAppKind::akCatalog);
    greyed.CatIndex = row;
    greyed.NotInstalled = true;
    EXPECT_EQ(TileHintLines(greyed, false).value(1), "Not on this computer. Click to get it from its download page.");
    // One without a download page is found on this computer or browsed for (there is no winget here).
    for (int i = 0; i < int(CatalogApps().size()); ++i)
        if (InstallIndex(CatalogApps()[size_t(i)].Key) < 0) {
            greyed.CatIndex = i;
            break;
        }
    ASSERT_NE(greyed.CatIndex, row);
    EXPECT_EQ(TileHintLines(greyed, false).value(1), "Not on this computer. Click to find it here or to browse for it.");
}

TEST(AppsPageRules, ArrangingTiles)
{
    // Three tiles under a heading, then one tile without a heading. Tiles in the layout are
    // numbered straight through the sections, so Tiles[3] is the only tile of the second section.
    const QList<TTileSection> sections{{"Favorites", {0, 1, 2}, false}, {"", {3}, false}};
    const TTileLayout two = ArrangeTiles(sections, 300);  // (282 + 10) / 126 = 2.3
    EXPECT_EQ(two.Columns, 2);
    // The width in use is 18 less than the width given, 282 out of 300. A heading is 28 high with
    // 2 below it, so the first tiles start at 30. Tiles are 116 by 100 with gaps of 10, giving
    // steps of 126 across and 110 down.
    EXPECT_EQ(two.Heads[0], QRect(2, 0, 282, 28));
    EXPECT_EQ(two.Tiles[1], QRect(126, 30, 116, 100));
    EXPECT_EQ(two.Tiles[2], QRect(0, 140, 116, 100));
    EXPECT_EQ(two.Tiles[3], QRect(0, 260, 116, 100));  // 30 + 2 rows of 110 + 10
    // The last tile starts at 260 because its section has no heading and reserves no room for one.
    // One row of 110 and 10 after the section then make 380.
    EXPECT_EQ(two.Height, 380);
    // Here (82 + 10) / 126 rounds down to 0, yet one column is the least there can be.
    EXPECT_EQ(ArrangeTiles(sections, 100).Columns, 1);
    // The third field of a section switches it to rows: each takes the full 482 and is 54 high, in
    // steps of 58, so the second one starts at 58.
    const TTileLayout rows = ArrangeTiles({{"", {0, 1}, true}}, 500);
    EXPECT_EQ(rows.Tiles[1], QRect(0, 58, 482, 54));
    EXPECT_EQ(TileAt(two, QPoint(130, 40)), 1);
    EXPECT_EQ(TileAt(two, QPoint(120, 40)), -1);  // the gap between tiles
    // The arguments are the tile, the current scroll position and the height of the view. A tile
    // above the view scrolls up, here to the very top. One below scrolls just far enough to show
    // its bottom edge with 8 to spare: 600 + 100 + 8 - 300 = 408. A tile already within 200 to 500
    // leaves the position alone.
    EXPECT_EQ(ScrollToShow(QRect(0, 20, 116, 100), 200, 300), 0);
    EXPECT_EQ(ScrollToShow(QRect(0, 600, 116, 100), 200, 300), 408);
    EXPECT_EQ(ScrollToShow(QRect(0, 250, 116, 100), 200, 300), 200);
}

TEST(AppsPageRules, SummaryLine)
{
    // The summary formats a time and a decimal number, so the locale is fixed for this test to
    // keep "2.3" and the clock text the same on every computer.
    test::LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    QList<TShownApp> apps = Fixture();
    // While the list has not been read, this text stands alone, even though a scan is running as
    // well.
    EXPECT_EQ(SummaryText(apps, false, true, 0, 0), "Reading your apps list...");
    apps[0].Missing = true;
    apps << App("w", "Site", "Websites", TAppKind::akWebsite) << App("g", "Game", "Games", TAppKind::akGame);
    EXPECT_EQ(SummaryText(apps, true, true, 0, 0),
              "4 apps on this computer, 1 game, 1 website, 1 built-in tool, 1 of your apps not found here, 1 "
              "missing app shown greyed. Looking for apps on this computer...");
    // One and many take their own forms.
    EXPECT_EQ(SummaryText({App("p.one", "One", "Network")}, true, false, 0, 0), "1 app on this computer.");
    // Times are counted in days, so the fraction is the time of day: 0.5 is 12:00. The 2.345
    // seconds are shown with one decimal.
    const double at = 46000.5;  // noon
    EXPECT_EQ(SummaryText({}, true, false, at, 2.345).toStdString(),
              "0 apps on this computer. Looked for apps at " +
                  QLocale().toString(QTime(12, 0), QLocale::ShortFormat).toStdString() + " (2.3 s).");
}

TEST(AppsPageRules, LaunchPlansByKind)
{
    TShownApp tool = App("tool.subnet", "Subnet calculator", "Built-in", TAppKind::akTool);
    TShownApp fileGame = App("game.exe.x", "Quest", "Games", TAppKind::akGame);
    fileGame.Url = "/games/quest/quest";
    fileGame.Note = "a shortcut";
    TShownApp linkGame = fileGame;
    linkGame.Url = "steam://rungameid/440";
    linkGame.Note = "Steam";
    TShownApp site = App("w", "Docs", "Websites", TAppKind::akWebsite);
    site.Url = "HTTPS://docs.example";
    TShownApp badSite = site;
    badSite.Url = "file:///etc/passwd";
    TShownApp missing = App("p", "Gone", "Other");
    missing.Missing = true;
    TShownApp link = App("p2", "Editor", "Other");
    link.Path = "/home/u/Editor.LNK";
    link.Args = "-n \"two words\"";

    const TLaunchPlan t = PlanLaunch(tool, false, false);
    EXPECT_EQ(t.Step, TLaunchStep::Tool);
    EXPECT_EQ(t.Message, "Could not open Subnet calculator.");
    const TLaunchPlan f = PlanLaunch(fileGame, true, true);
    EXPECT_EQ(f.Folder, "/games/quest");
    // A game is not started as administrator here, even though both flags passed in are true.
    EXPECT_FALSE(f.Admin);
    EXPECT_EQ(f.Success, "Started Quest.");
    EXPECT_EQ(f.Log, "Apps: starting the game Quest");
    const TLaunchPlan g = PlanLaunch(linkGame, false, false);
    EXPECT_EQ(g.Folder, "");
    EXPECT_EQ(g.Success, "Started Quest (through Steam).");
    const TLaunchPlan w = PlanLaunch(site, false, false);
    EXPECT_EQ(w.Before, "Opening Docs...");
    EXPECT_EQ(w.Success, "Opened Docs in your browser.");
    const TLaunchPlan bad = PlanLaunch(badSite, false, false);
    EXPECT_EQ(bad.Step, TLaunchStep::NotAWebsite);
    EXPECT_EQ(bad.Message, "Could not open Docs: " + kNotAWebsite);
    const TLaunchPlan m = PlanLaunch(missing, false, false);
    EXPECT_EQ(m.Step, TLaunchStep::NotHere);
    EXPECT_EQ(m.Message, "Gone is not on this computer. Right-click it to find it here or to browse for it.");
    const TLaunchPlan p = PlanLaunch(link, true, false);
    EXPECT_EQ(p.Folder, "");  // a ".lnk" in any case starts without a working folder
    // The arguments are handed on exactly as stored, quotes included, and the log line names just
    // the path without them.
    EXPECT_EQ(p.Params, "-n \"two words\"");
    EXPECT_EQ(p.Before, "Starting Editor as administrator...");
    EXPECT_EQ(p.Log, "Apps: starting /home/u/Editor.LNK");

    // Starts as true so that the first check proves the function sets it to false on success and
    // does not merely leave it alone.
    bool isError = true;
    EXPECT_EQ(LaunchOutcomeText(link, p, "", isError), "Started Editor.");
    EXPECT_FALSE(isError);
    // Exactly this outcome means the user backed out, so it is reported but is not an error. Other
    // failure texts are added to the message and do set the flag.
    EXPECT_EQ(LaunchOutcomeText(link, p, "cancelled", isError), "Editor was not started (cancelled).");
    EXPECT_FALSE(isError);
    EXPECT_EQ(LaunchOutcomeText(link, p, "it is gone", isError), "Could not start Editor: it is gone");
    EXPECT_TRUE(isError);
    EXPECT_EQ(LaunchOutcomeText(site, w, "no browser", isError), "Could not open Docs: no browser");
}

TEST(AppsPageRules, RepeatGuard)
{
    // One guard is used throughout, since each answer depends on the calls before it. The refused
    // try at 11999 does not restart the wait, or the one at 12000 would be refused too. Only the
    // last accepted id is remembered, which is why p.a passes again right after p.b.
    TLaunchGuard guard;
    EXPECT_TRUE(guard.Accept("p.a", 10000));
    EXPECT_FALSE(guard.Accept("P.A", 11999));  // 1999 ms later, id in another case
    EXPECT_TRUE(guard.Accept("p.a", 12000));   // 2000 ms after the accepted start
    EXPECT_TRUE(guard.Accept("p.b", 12001));
    EXPECT_TRUE(guard.Accept("p.a", 12002));  // another app came between
}

TEST(AppsPageRules, Favourites)
{
    QList<TShownApp> apps{App("a", "A", "G"), App("b", "B", "G"), App("c", "C", "G"), App("d", "D", "G")};
    apps[1].Hidden = true;
    apps[2].Missing = true;
    TAppsProfile profile;
    profile.Favorites = {"a", "gone", "b", "c", "d"};
    // Both lists follow the order of the profile, not that of apps, and leave out unknown ids and
    // hidden apps. The missing C stays among the favorites but is dropped from the quick bar.
    EXPECT_EQ(FavoriteIndexes(profile, apps), (QList<int>{0, 2, 3}));
    EXPECT_EQ(QuickIndexes(profile, apps), (QList<int>{0, 3}));

    // Quick-bar neighbours change places over the hidden and missing ones between them.
    EXPECT_TRUE(MoveQuickFavorite(profile, {"a", "d"}, "D", -1));
    EXPECT_EQ(profile.Favorites, (QStringList{"d", "gone", "b", "c", "a"}));
    EXPECT_FALSE(MoveQuickFavorite(profile, {"d", "a"}, "d", -1));  // past the start
    EXPECT_FALSE(MoveQuickFavorite(profile, {"d", "a"}, "a", +1));  // past the end
    EXPECT_FALSE(MoveQuickFavorite(profile, {"d", "a"}, "x", +1));

    // Unlike the quick bar move, this goes one place in the stored list itself, so it swaps with b
    // even though b is hidden.
    EXPECT_TRUE(MoveFavoriteId(profile, "GONE", 1));
    EXPECT_EQ(profile.Favorites, (QStringList{"d", "b", "gone", "c", "a"}));
    EXPECT_FALSE(MoveFavoriteId(profile, "d", -1));

    // The same id twice in different case: switching it off must remove both, or the app would
    // still be a favorite. The return value is the new state, and switching it on again adds it at
    // the end.
    profile.Favorites = {"a", "x", "A"};
    EXPECT_FALSE(ToggleFavoriteId(profile, "a"));
    EXPECT_EQ(profile.Favorites, (QStringList{"x"}));
    EXPECT_TRUE(ToggleFavoriteId(profile, "a"));
    EXPECT_EQ(profile.Favorites, (QStringList{"x", "a"}));

    // The key must differ when only the number or only the name changes, so that a bar compared by
    // its key is seen as changed.
    EXPECT_NE(QuickBarKey({{"a", "A", 0}}), QuickBarKey({{"a", "A", 7}}));
    EXPECT_NE(QuickBarKey({{"a", "A", 0}}), QuickBarKey({{"a", "B", 0}}));
}

TEST(AppsPageRules, NameSwatchIndex)
{
    EXPECT_EQ(NameSwatchIndex(""), 0);
    // Each character code is multiplied by its position, counted from 1, so the order of letters
    // matters. Here 65 + 132 = 197, which gives 7.
    EXPECT_EQ(NameSwatchIndex("AB"), (1 * 65 + 2 * 66) % 10);
}

TEST(AppsPageRules, StoreFolderChoice)
{
    const QString settings = "/cfg";
    // The order matters: the cloud places are tried in turn, and OneDrive comes before Dropbox.
    // The plain folder is listed first to show that it is skipped even when it holds a file.
    const QList<TFoundKind> places{{rkFolder, "/docs"}, {rkOneDrive, "/od"}, {rkDropbox, "/db"}};
    struct Case {
        const char* Name;
        QString Stored;
        QStringList Files;
        QString Folder;
    } cases[] = {
        {"a stored folder", "/mine", {"/od/Pelidor/pelidor-apps.json"}, "/mine"},
        {"*local beats a cloud file", "*local", {"/od/Pelidor/pelidor-apps.json"}, "/cfg"},
        {"the profile file marks a cloud folder", "", {"/db/Pelidor/pelidor-profile.json"}, "/db/Pelidor"},
        {"the first cloud place holding a file", "", {"/od/Pelidor/pelidor-apps.json", "/db/Pelidor/pelidor-apps.json"},
         "/od/Pelidor"},
        {"a missing stored folder", "/nowhere", {}, "/cfg"},
        {"a plain folder does not count", "", {"/docs/Pelidor/pelidor-apps.json"}, "/cfg"},
    };
    for (const Case& c : cases) {
        // The first lambda answers whether a file exists, the second whether a folder does. Only
        // /mine exists as a folder, so the stored /nowhere is passed over and, with no cloud file
        // either, the settings folder is used.
        const QString got = ChooseAppsFolder(
            c.Stored, places, settings, [&](const QString& p) { return c.Files.contains(p); },
            [](const QString& p) { return p == "/mine"; });
        EXPECT_EQ(got, c.Folder) << c.Name;
    }
}

TEST(AppsPageRules, OneSecondRuleAndStoredValues)
{
    // Change times are in days, so one second is 1/86400. Differences just under and just over it
    // are tried, which keeps the test away from rounding at the exact limit.
    const double second = 1.0 / 86400;
    EXPECT_TRUE(ListUnchanged(100, 100 + second * 0.9));
    EXPECT_FALSE(ListUnchanged(100, 100 + second * 1.1));
    EXPECT_FALSE(ListUnchanged(-1, 100));
    EXPECT_FALSE(ListUnchanged(0, 0));  // an unknown change time always reads

    const QString key = CatalogApps().front().Key;
    // Entries have the form key>path, separated by |. The key is matched in any case and comes
    // back in the catalogue's spelling; entries with a blank or unknown key are dropped without
    // spoiling the rest.
    const QHash<QString, QString> pairs =
        ParseLastFound(key.toUpper() + ">/opt/a/app|>/opt/b|nosuchkey>/opt/c");
    EXPECT_EQ(pairs, (QHash<QString, QString>{{key, "/opt/a/app"}}));
    EXPECT_EQ(LastFoundText({{"a", "/x"}, {"b", "/y"}}), "a>/x|b>/y");

    // Widths from 140 to 600 are accepted, both ends included. Anything outside, or text that is
    // no number, gives the default of 220 and not the nearest limit. Blanks around a number are
    // ignored.
    for (const auto& [text, width] : QList<QPair<QString, int>>{
             {"", 220}, {"abc", 220}, {"100", 220}, {"700", 220}, {"140", 140}, {"600", 600}, {" 300 ", 300}})
        EXPECT_EQ(StoredGroupsWidth(text), width) << text.toStdString();
}

TEST(AppsPageRules, BuildingShownApps)
{
    const TCatalogApp& row = CatalogApps().front();
    const QString key = row.Key;
    const int withInstall = CatalogIndex(CatalogInstalls().front().Key);
    TAppsProfile profile;
    TAppEntry site;
    site.Id = "w1";
    site.Kind = TAppKind::akWebsite;
    site.Url = "https://www.example.org/x";
    TAppEntry program;
    program.Id = "p1";
    program.Kind = TAppKind::akProgram;
    program.Exe = "/old/place/Tool.exe";
    TAppEntry renamed;
    renamed.Id = "cat." + key;
    renamed.Kind = TAppKind::akCatalog;
    renamed.Key = key;
    renamed.Name = "  Mine  ";
    renamed.Hidden = true;
    profile.Entries = {site, program, renamed};

    QSet<QString> files{"/last/app", "/chosen/app"};
    TShownInput in;
    // Profile is held by pointer and files is captured by reference, so later changes to either
    // take effect on the next BuildShownApps(in) without setting up the input again. Both must
    // outlive in.
    in.Profile = &profile;
    in.LastFound = {{key, "/last/app"}};
    in.IsFile = [&](const QString& p) { return files.contains(p); };
    in.ChosenCopy = [&](const QString& id) { return id == "cat." + key ? QString("/chosen/app") : QString(); };
    in.Locate = [](const QString&) { return QString(); };

    QList<TShownApp> apps = BuildShownApps(in);
    int cat = IndexOfApp(apps, "CAT." + key);
    ASSERT_GE(cat, 0);
    // The copy the user chose comes first, ahead of the one found last time.
    EXPECT_EQ(apps[cat].Copies, (QStringList{"/chosen/app", "/last/app"}));
    EXPECT_EQ(apps[cat].Name, "Mine");
    EXPECT_TRUE(apps[cat].Hidden);
    EXPECT_EQ(apps[IndexOfApp(apps, "w1")].Name, "example.org");
    EXPECT_EQ(apps[IndexOfApp(apps, "w1")].Group, "Websites");
    // A reference into apps: do not use it after apps is built again further down.
    const TShownApp& own = apps[IndexOfApp(apps, "p1")];
    EXPECT_TRUE(own.Missing);
    EXPECT_EQ(own.Name, "Tool");
    EXPECT_EQ(own.Group, "Other");
    // The built-in tools are added even though the profile has no entry for them.
    EXPECT_EQ(IndexOfApp(apps, "tool.speed") >= 0, true);

    // Show missing: nothing greyed before a scan, greyed after it.
    profile.ShowMissing = true;
    const QString greyId = "cat." + CatalogApps()[size_t(withInstall)].Key;
    EXPECT_EQ(IndexOfApp(BuildShownApps(in), greyId), -1);
    TAppScanData scan;
    // This path is not in files, yet it is expected among the copies below: what a scan found is
    // taken without asking IsFile again.
    scan.Found.insert(key, {"/scan/app"});
    // Scanned programs are looked up by file name in lower case. That is how p1, stored under
    // /old/place, is found again in its new folder.
    scan.Exes.insert("tool.exe", {"/new/place/Tool.exe"});
    in.Scan = &scan;
    files << "/new/place/Tool.exe";
    apps = BuildShownApps(in);
    // Skipped if the row with an install entry is the renamed app itself, which has copies here
    // and so is not greyed.
    if (greyId != "cat." + key) {
        ASSERT_GE(IndexOfApp(apps, greyId), 0);
        EXPECT_TRUE(apps[IndexOfApp(apps, greyId)].NotInstalled);
    }
    cat = IndexOfApp(apps, "cat." + key);
    EXPECT_EQ(apps[cat].Copies, (QStringList{"/chosen/app", "/scan/app"}));  // the scan's over LastFound
    EXPECT_FALSE(apps[IndexOfApp(apps, "p1")].Missing);
    EXPECT_EQ(apps[IndexOfApp(apps, "p1")].Path, "/new/place/Tool.exe");
}
