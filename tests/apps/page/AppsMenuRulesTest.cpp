/*
 * Checks the rules behind the menus of the apps page by calling them directly, without a page or a
 * window. The helpers build one app of a given kind, a test sets the few fields that matter to its
 * case, and the rule's answer is compared as plain text, lists or flags. Larger sets of cases sit
 * in tables that one loop runs, with the case or its input reported on a failure. The catalogue
 * and the default groups come from the program itself, so their texts and sizes are part of what
 * is expected here.
 */
#include "apps/page/AppsMenuRules.h"

#include "apps/AppCatalog.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// The id is the same for each app made here, so a test of a rule that goes by the id, such as the
// usual name of a tool, has to set its own.
TShownApp App(TAppKind kind, const QString& name)
{
    TShownApp app;
    app.Id = QStringLiteral("a1");
    app.Kind = kind;
    app.Name = name;
    return app;
}

// Makes one path per copy and takes the first as the one in use: two copies of Editor give
// /opt/0/editor and /opt/1/editor, with Path on the former. With no copies value(0) yields an
// empty string, so Path and Note are empty too.
TShownApp Program(const QString& name, int copies = 1)
{
    TShownApp app = App(TAppKind::akProgram, name);
    for (int i = 0; i < copies; ++i)
        app.Copies << QStringLiteral("/opt/%1/%2").arg(i).arg(name.toLower());
    app.Path = app.Copies.value(0);
    app.Note = app.Path;
    return app;
}

// Name and group are read from the catalogue row, so the app looks as it does before anybody
// renames or moves it. The index is used without a check, so pass only a key the catalogue has.
TShownApp Catalog(const QString& key)
{
    TShownApp app = App(TAppKind::akCatalog, QString());
    app.CatIndex = CatalogIndex(key);
    app.Id = QStringLiteral("cat.") + key;
    app.Name = CatalogApps()[size_t(app.CatIndex)].Name;
    app.Group = CatalogApps()[size_t(app.CatIndex)].Group;
    return app;
}

// The captions of a plan; the install entries' place shows as "<install>".
QStringList Captions(const TAppMenuPlan& plan)
{
    QStringList out;
    for (const TAppMenuEntry& entry : plan.Entries)
        out << (entry.Do == TAppMenuDo::InstallItems ? QStringLiteral("<install>") : entry.Caption);
    return out;
}

}  // namespace

TEST(AppsMenuRules, AppMenuEntriesByKindAndCase)
{
    // Stored is how many favourites the list holds: a favourite website gets the two move lines
    // with 2 stored, and a program with 1 stored does not. NameIcon tells whether the name line is
    // to carry the app's picture.
    struct TCase {
        const char* Name;
        TShownApp App;
        bool Favorite;
        int Stored;
        bool Sharing;
        QStringList Want;
        bool NameIcon;
    };
    TShownApp threeCopies = Program("Editor", 3);
    threeCopies.Args = "-n";
    // Set although this case runs with sharing off, to show that the flag alone brings no line to
    // stop sharing.
    threeCopies.Shared = true;
    TShownApp missing = Program("Gone", 0);
    // A missing program has nothing to start or open, so Find and Browse take the place of the
    // start lines, and Open folder and Copy path drop out.
    missing.Missing = true;
    missing.Note = "/opt/gone/gone.exe";
    TShownApp theirs = Program("Their tool");
    // Ann's arguments belong to her entry: the expected menu neither shows them nor offers to edit
    // them.
    theirs.Args = "--all";
    theirs.Owner = "Ann";
    TShownApp theirSite = App(TAppKind::akWebsite, "Wiki");
    theirSite.Owner = "Ann";
    TShownApp site = App(TAppKind::akWebsite, "Docs");
    site.Shared = true;
    TShownApp tool = App(TAppKind::akTool, "Subnet calculator");
    tool.Hidden = true;
    TShownApp game = App(TAppKind::akGame, "Portal");
    // The folder alone decides whether a game gets Open folder; the next game has none and lacks
    // that line.
    game.Folder = "/games/portal";
    TShownApp gameNoFolder = App(TAppKind::akGame, "Solitaire");
    TShownApp notHere = Catalog("vlc");
    notHere.NotInstalled = true;
    TShownApp notHereHidden = notHere;
    notHereHidden.Hidden = true;
    TShownApp catalog = Catalog("vlc");
    // A single copy leaves nothing to choose, so the line for choosing a copy stays out, unlike
    // the case with three.
    catalog.Copies << "/usr/bin/vlc";
    catalog.Path = "/usr/bin/vlc";

    // How an app leaves the page depends on its kind: own programs and websites can be removed,
    // while tools, games and catalogue apps can only be hidden. Another person's app offers
    // neither, just a copy of it.
    const QList<TCase> cases{
        {"an own program",
         Program("Editor"),
         false,
         0,
         true,
         {"Editor", "Start", "Start as administrator", "Add arguments...", "Open folder", "Copy path",
          "Add to favorites", "Rename...", "Move to group...", "Share with everybody", "Remove from the list"},
         true},
        {"three copies, arguments, the one favourite, no sharing here",
         threeCopies,
         true,
         1,
         false,
         {"Editor", "Start", "Start as administrator", "Edit arguments (now: -n)...",
          "Choose which copy to use (3 found)...", "Open folder", "Copy path", "Remove from favorites", "Rename...",
          "Move to group...", "Remove from the list"},
         true},
        {"a missing program",
         missing,
         false,
         0,
         false,
         {"Gone", "Find it on this computer...", "Browse for it...", "Add arguments...", "Add to favorites",
          "Rename...", "Move to group...", "Remove from the list"},
         false},
        {"another person's program",
         theirs,
         false,
         3,
         true,
         {"Their tool", "Shared by Ann: only they can change it", "Start", "Start as administrator", "Open folder",
          "Copy path", "Add to favorites", "Copy to my apps"},
         false},
        {"another person's website, a favourite among two",
         theirSite,
         true,
         2,
         true,
         {"Wiki", "Shared by Ann: only they can change it", "Open in your browser", "Copy the address",
          "Remove from favorites", "Move left in Favorites", "Move right in Favorites", "Copy to my apps"},
         false},
        {"an own shared website, a favourite among two",
         site,
         true,
         2,
         true,
         {"Docs", "Open in your browser", "Copy the address", "Edit the address...", "Remove from favorites",
          "Move left in Favorites", "Move right in Favorites", "Rename...", "Move to group...", "Stop sharing",
          "Remove from the list"},
         false},
        {"a hidden tool",
         tool,
         false,
         0,
         true,
         {"Subnet calculator", "Open", "Add to favorites", "Rename...", "Move to group...", "Show again"},
         true},
        {"a game with its folder",
         game,
         false,
         0,
         true,
         {"Portal", "Start", "Open folder", "Add to favorites", "Rename...", "Move to group...", "Hide"},
         true},
        {"a game without a folder",
         gameNoFolder,
         false,
         0,
         true,
         {"Solitaire", "Start", "Add to favorites", "Rename...", "Move to group...", "Hide"},
         true},
        {"a catalogue app here",
         catalog,
         false,
         0,
         true,
         {"VLC media player", "Start", "Start as administrator", "Add arguments...", "Open folder", "Copy path",
          "Add to favorites", "Rename...", "Move to group...", "Hide"},
         true},
        {"a catalogue app not here",
         notHere,
         false,
         0,
         true,
         {"VLC media player", "<install>", "Hide (not wanted here)"},
         false},
        {"a hidden favourite catalogue app not here",
         notHereHidden,
         true,
         2,
         true,
         {"VLC media player", "<install>", "Remove from favorites", "Show again"},
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TAppMenuPlan plan = PlanAppMenu(c.App, c.Favorite, c.Stored, c.Sharing);
        EXPECT_EQ(Captions(plan), c.Want);
        EXPECT_EQ(plan.NameIcon, c.NameIcon);
        // Only the name and the owner line are without an action.
        for (int i = 0; i < plan.Entries.size(); ++i)
            EXPECT_EQ(plan.Entries[i].Do == TAppMenuDo::Heading, i == 0 || plan.Entries[i].Caption.startsWith("Shared by "))
                << plan.Entries[i].Caption.toStdString();
    }
}

// Only the last extension is cut, so app.tar.gz gives app.tar. A dot at the start of the name
// begins no extension, so .hidden stays whole. Backslashes and slashes both end a folder, whatever
// system the test runs on.
TEST(AppsMenuRules, FindQueryIsTheStoredFileNameWithoutItsExtension)
{
    const QList<QPair<QString, QString>> cases{
        {"C:\\Tools\\PuTTY\\putty.exe", "putty"},
        {"/opt/tool/app.tar.gz", "app.tar"},
        {"/usr/bin/htop", "htop"},
        {"/home/me/.hidden", ".hidden"},
        {"winbox64.exe", "winbox64"},
    };
    for (const auto& [stored, want] : cases)
        EXPECT_EQ(FindQueryOf(stored), want) << stored.toStdString();
}

TEST(AppsMenuRules, CopyAndPickerLines)
{
    EXPECT_EQ(CopiesHeading("Editor"), "Which copy of Editor this computer starts:");
    // The arguments are the line's own path, the path in use and the version. Equal paths bring
    // the check mark and one space; other lines start with five spaces instead.
    EXPECT_EQ(CopyLine("/opt/a/editor", "/opt/a/editor", "2.1"), "\u2713 2.1   /opt/a/editor");
    EXPECT_EQ(CopyLine("/opt/b/editor", "/opt/a/editor", ""), "     no version   /opt/b/editor");
    // Paths are compared exactly: these are two files here.
    EXPECT_EQ(CopyLine("/opt/A/editor", "/opt/a/editor", ""), "     no version   /opt/A/editor");

    // Group names match without regard to case, and the line keeps the spelling of its first
    // argument.
    EXPECT_EQ(PickerLine("Media", "media"), "\u2713 Media");
    EXPECT_EQ(PickerLine("Network", "media"), "     Network");

    // The size expected below is worked out from 19 defaults, so the test stops here when that
    // number changes.
    ASSERT_EQ(DefaultGroups().size(), 19);
    // The given groups come first, in their order and spelling, and the defaults not yet among
    // them follow. REMOTE repeats Remote and is dropped, which leaves 3 given, plus 19 defaults,
    // less the 2 already given: 20.
    const QStringList picked = PickerGroups({"Remote", "media", "Field kit", "REMOTE"});
    EXPECT_EQ(picked.mid(0, 5), (QStringList{"Remote", "media", "Field kit", "Built-in", "Network"}));
    EXPECT_EQ(picked.size(), 3 + 19 - 2);  // "Remote" and "Media" stand once
    // contains() compares case exactly, so this shows that the given spelling won over the default
    // one.
    EXPECT_FALSE(picked.contains("Media"));
    EXPECT_EQ(picked.last(), "Other");
}

// An empty stored value lets an app follow its usual name or group. Only text that matches the
// usual one, in whatever case, becomes empty. Programs and websites have no such group: Other and
// Websites are stored as given.
TEST(AppsMenuRules, UsualNamesAndGroupsAreStoredEmpty)
{
    TShownApp tool = App(TAppKind::akTool, "Subnet calculator");
    tool.Id = "tool.subnet";
    TShownApp unknownTool = tool;
    // No tool goes by this id, so there is no usual name to compare with and the answer is kept.
    unknownTool.Id = "tool.gone";
    const TShownApp vlc = Catalog("vlc");
    const TShownApp game = App(TAppKind::akGame, "Portal");
    const TShownApp program = Program("Editor");
    const TShownApp site = App(TAppKind::akWebsite, "Docs");

    // A rule of what an editor stores: the app and the text given.
    using TRule = QString (*)(const TShownApp&, const QString&);
    struct TCase {
        const char* Name;
        TRule Rule;
        TShownApp App;
        QString Given;
        QString Stored;
    };
    // StoredName trims before it compares, so blanks alone give an empty name. A game or program
    // keeps its answer even when that equals the name it shows, as Portal does.
    const QList<TCase> cases{
        {"a catalogue app to its row's group", StoredGroup, vlc, "MEDIA", ""},
        {"a catalogue app elsewhere", StoredGroup, vlc, "Remote", "Remote"},
        {"a game to Games", StoredGroup, game, "games", ""},
        {"a tool to Built-in", StoredGroup, tool, "built-in", ""},
        {"a tool elsewhere", StoredGroup, tool, "Network", "Network"},
        {"a program to Other", StoredGroup, program, "Other", "Other"},
        {"a website to Websites", StoredGroup, site, "Websites", "Websites"},
        {"a catalogue app to its name in another case", StoredName, vlc, "  vlc MEDIA player ", ""},
        {"a catalogue app to a new name", StoredName, vlc, " Videos ", "Videos"},
        {"a tool to its caption", StoredName, tool, "SUBNET calculator", ""},
        {"a tool whose key is unknown", StoredName, unknownTool, "Subnet calculator", "Subnet calculator"},
        {"a game keeps the answer", StoredName, game, " Portal ", "Portal"},
        {"a program keeps the answer", StoredName, program, "editor", "editor"},
        {"an empty answer", StoredName, program, "   ", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.Rule(c.App, c.Given), c.Stored) << c.Name;
}

// A move swaps a group with its neighbour in the given list and reports whether anything changed.
// At either end, or for an unknown group, the list stays as it was. Groups are found in whatever
// case, and the spelling in the list is kept: "remote" moved by 1 gives Network, Remote, Media.
TEST(AppsMenuRules, GroupOrderMovesAndRenames)
{
    struct TCase {
        const char* Group;
        int Delta;
        bool Moved;
        QStringList Want;
    };
    const QStringList order{"Remote", "Network", "Media"};
    const QList<TCase> cases{
        {"Remote", -1, false, order},
        {"Media", 1, false, order},
        {"Nowhere", 1, false, order},
        {"remote", 1, true, {"Network", "Remote", "Media"}},
        {"MEDIA", -1, true, {"Remote", "Media", "Network"}},
    };
    for (const TCase& c : cases) {
        // A fresh copy for each case, because the rule changes the list it is handed.
        QStringList moved = order;
        EXPECT_EQ(MoveGroupInOrder(moved, c.Group, c.Delta), c.Moved) << c.Group;
        EXPECT_EQ(moved, c.Want) << c.Group;
    }

    // Each spelling of the old name is replaced in its place, so the two entries for Media both
    // become Videos and are not merged.
    QStringList stored{"Media", "Remote", "MEDIA"};
    RenameInOrder(stored, "media", "Videos");
    EXPECT_EQ(stored, (QStringList{"Videos", "Remote", "Videos"}));

    // Ids match without regard to case, so p1 and P1 both go and the count is 2; the rest keep
    // their order.
    QStringList favorites{"p1", "w1", "P1", "tool.subnet"};
    EXPECT_EQ(RemoveFavoriteIds(favorites, "p1"), 2);
    EXPECT_EQ(favorites, (QStringList{"w1", "tool.subnet"}));
}
