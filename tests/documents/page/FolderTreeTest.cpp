/*
 * Checks the folder tree from the bottom up: the top entries built from bookmarks, cloud folders,
 * user folders and volumes, then the stored open keys, then the node state, and at last the widget
 * that joins them. The state asks for folder reads by adding keys to a list and takes the
 * sub-folders back through SetKids. The widget runs such reads in the background through the
 * static TFolderTree::Reader, which the fixture fills with made-up folders and clears again.
 * Widget tests therefore have to wait before they look at rows that come from a read.
 */
#include "documents/page/tree/FolderTree.h"

#include "core/ComputerSettings.h"
#include "platform/Env.h"
#include "support/FakeVolumes.h"
#include "support/TestEnv.h"

#include "DocsPageSupport.h"

#include <QDir>
#include <QListView>
#include <QMutex>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWaitCondition>
#include <atomic>

using namespace pelidor;
using pelidor::test::Settle;
using pelidor::test::WaitFor;

namespace {

TTreeEntry Entry(const QString& name, const QString& path, int level, char16_t glyph = kGlyphFolder)
{
    TTreeEntry e;
    e.Name = name;
    e.Path = path;
    e.Level = level;
    e.Glyph = glyph;
    // The key is made from the path and is in lower case, so "/w/Dropbox" is found as
    // "/w/dropbox"; Path keeps the letters as written.
    e.Key = TreePathKey(path);
    return e;
}

TTreeEntry Group(const QString& name, const QString& key, char16_t glyph)
{
    // A group has a fixed key such as "#quick" and no path, which is why a right click on it asks
    // for no menu.
    TTreeEntry e;
    e.Name = name;
    e.Group = true;
    e.Key = key;
    e.Glyph = glyph;
    return e;
}

// Two groups with a folder each and a cloud folder between them.
QList<TTreeEntry> TwoGroups()
{
    // Entries of level 1 belong to the group before them. Dropbox at level 0 ends Quick access and
    // stands alone; the row numbers 0 to 4 in the widget tests follow this order.
    return {Group(QStringLiteral("Quick access"), kQuickKey, kGlyphQuick),
            Entry(QStringLiteral("Work"), QStringLiteral("/w/Work"), 1),
            Entry(QStringLiteral("Dropbox"), QStringLiteral("/w/Dropbox"), 0, kGlyphCloud),
            Group(QStringLiteral("This PC"), kPcKey, kGlyphPc),
            Entry(QStringLiteral("Documents"), QStringLiteral("/w/Docs"), 1)};
}

// Gives one text for each row: a space for each level, the arrow, then the name, so a single
// comparison covers depth, state and order. An open row points down, a closed one right, and a row
// being read has an ellipsis.
QStringList RowNames(const QList<TTreeRow>& rows)
{
    QStringList names;
    for (const TTreeRow& row : rows)
        names << QString(row.Node->Depth, QLatin1Char(' ')) + row.Arrow + row.Node->Name;
    return names;
}

class FolderTreeTest : public test::EnvTest {
protected:
    void TearDown() override
    {
        // The order matters: the tree goes first, then Settle lets running reads end, and only
        // then is the reader cleared. The Kids function captures this fixture and must not run
        // after it is gone.
        Tree.reset();
        Settle();
        TFolderTree::Reader() = {};
        EnvTest::TearDown();
    }
    // A tree over TwoGroups whose sub-folders are "A" and "B" below any folder, counted.
    TFolderTree& Make()
    {
        TFolderTree::Reader().Tops = [] { return TwoGroups(); };
        TFolderTree::Reader().Kids = [this](const QString& path) {
            ++Reads;
            return QStringList{path + QStringLiteral("/A"), path + QStringLiteral("/B")};
        };
        Tree = std::make_unique<TFolderTree>(nullptr);
        Tree->resize(240, 400);
        Tree->show();
        Tree->Reload();
        // EXPECT_TRUE and not ASSERT_TRUE, because gtest's ASSERT macros return without a value
        // and this method returns a reference.
        EXPECT_TRUE(WaitFor([&] { return !Tree->Rows().isEmpty(); }));
        Settle();
        return *Tree;
    }
    std::unique_ptr<TFolderTree> Tree;
    // Atomic, as Kids counts on a background thread while the test reads the number.
    std::atomic<int> Reads{0};
};

}  // namespace

// ---- the top entries --------------------------------------------------------------------------

TEST(FolderTreeRulesTest, TopEntriesComeInOrderWithoutDoublesAndDrivesAreNamedByKind)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* sub : {"/Work", "/Dropbox", "/OneDrive", "/Desktop", "/Downloads"})
        QDir().mkpath(root + QLatin1String(sub));
    TTreeTopSources sources;
    sources.Quick = {root + QStringLiteral("/Work"), root + QStringLiteral("/Dropbox")};
    sources.Clouds = {{rkDropbox, root + QStringLiteral("/Dropbox/")},   // already in Quick access
                      {rkDropboxBusiness, root + QStringLiteral("/gone")},
                      {rkOneDrive, root + QStringLiteral("/OneDrive")},
                      {rkOneDriveWork, QString()}};
    sources.UserFolders = {{QStringLiteral("Desktop"), root + QStringLiteral("/Desktop"), kGlyphFolder},
                           {QStringLiteral("Music"), root + QStringLiteral("/Music"), kGlyphFolder},  // missing
                           {QStringLiteral("Downloads"), root + QStringLiteral("/Downloads"), kGlyphDownloads}};
    // The volumes are not in the order of the result: fixed comes first, then removable, optical
    // and network, and the kind Other is dropped. A label is trimmed and put before the path, as
    // in "STICK (/media/ann/STICK)"; without one the kind gives the name.
    sources.Volumes = {{QStringLiteral("/media/ann/STICK"), TDriveType::Removable, QStringLiteral(" STICK "), {}, false},
                       {QStringLiteral("/"), TDriveType::Fixed, {}, {}, true},
                       {QStringLiteral("/proc"), TDriveType::Other, {}, {}, false},
                       {QStringLiteral("/mnt/share"), TDriveType::Network, {}, {}, false},
                       {QStringLiteral("/media/cd"), TDriveType::Optical, {}, {}, false}};

    QStringList shown;
    for (const TTreeEntry& e : BuildTopEntries(sources))
        shown << QStringLiteral("%1|%2|%3|%4").arg(e.Level).arg(e.Name, e.Key).arg(int(e.Glyph), 0, 16);
    const QString r = root.toLower();
    EXPECT_EQ(shown, (QStringList{
                         "0|Quick access|#quick|e734",
                         "1|Work|" + r + "/work|e8b7",
                         "1|Dropbox|" + r + "/dropbox|e8b7",
                         "0|OneDrive|" + r + "/onedrive|e753",
                         "0|This PC|#pc|e7f4",
                         "1|Desktop|" + r + "/desktop|e8b7",
                         "1|Downloads|" + r + "/downloads|e896",
                         "1|Local Disk (/)|/|eda2",
                         "1|STICK (/media/ann/STICK)|/media/ann/stick|e88e",
                         "1|DVD Drive (/media/cd)|/media/cd|e958",
                         "1|Network Drive (/mnt/share)|/mnt/share|e8ce",
                     }))
        << shown.join(QLatin1Char('\n')).toStdString();

    // Without bookmarks there is no Quick access group at all.
    sources.Quick.clear();
    // The bookmark had kept Dropbox out of the cloud entries. With the bookmarks gone it shows
    // there again, now as the first entry.
    EXPECT_EQ(BuildTopEntries(sources).first().Name, QStringLiteral("Dropbox"));
}

TEST(FolderTreeRulesTest, GtkBookmarksGiveLocalFoldersThatExistEachOnceUpToTheLimit)
{
    // This set stands for the disk, so no folders are made. A label after the first space is cut,
    // %20 becomes a space, and the indented line with the end slash is the same folder as the
    // first one.
    const QSet<QString> there = {"/home/ann/Work", "/home/ann/Big files", "/srv/x", "/a", "/b", "/c"};
    const auto exists = [&](const QString& path) { return there.contains(path); };
    const QByteArray text = "file:///home/ann/Work Work stuff\n"
                            "file:///home/ann/Big%20files\n"
                            "sftp://server/home/ann\n"
                            "file://otherhost/srv/x\n"
                            "file:///home/ann/Gone\n"
                            "  file:///home/ann/Work/  \n"
                            "\n"
                            "not a line at all \xff\xfe\n"
                            "file:///srv/x\n";
    EXPECT_EQ(GtkBookmarkFolders(text, 60, exists),
              (QStringList{"/home/ann/Work", "/home/ann/Big files", "/srv/x"}));
    EXPECT_EQ(GtkBookmarkFolders("file:///a\nfile:///b\nfile:///c\n", 2, exists), (QStringList{"/a", "/b"}));
}

TEST(FolderTreeRulesTest, GtkBookmarksResolveDotStepsBeforeComparing)
{
    const QSet<QString> there = {"/home/ann/.config/gtk/My Docs", "/home/ann/Work", "/home/ann/Trimmed", "/srv", "/"};
    const auto exists = [&](const QString& path) { return there.contains(path); };
    // Steps are resolved on the text: "/home/ann/Gone/../Work" gives Work though Gone does not
    // exist. In ".%20" the code is decoded and the space trimmed before the dot is resolved, which
    // leads to Trimmed. A step above the root stays at the root, so "/../srv" is "/srv", and the
    // dot in ".config" belongs to the name.
    const QByteArray text = "file:///home/ann/.config/gtk/My%20Docs My Docs\n"
                            "file:///home/ann/.config/gtk/../gtk/My%20Docs\n"
                            "file:///home/ann/./Work/.\n"
                            "file:///home/ann/Trimmed/.%20\n"
                            "file:///home/ann/Gone/../Work\n"
                            "file:///../srv\n"
                            "file:///srv/x/../..\n";
    EXPECT_EQ(GtkBookmarkFolders(text, 60, exists),
              (QStringList{"/home/ann/.config/gtk/My Docs", "/home/ann/Work", "/home/ann/Trimmed", "/srv", "/"}));
}

TEST(FolderTreeRulesTest, SubFoldersLeaveOutHiddenOnesAndSortWithoutCase)
{
    QTemporaryDir dir;
    for (const char* sub : {"/beta", "/Alpha", "/.hidden", "/gamma"})
        QDir().mkpath(dir.path() + QLatin1String(sub));
    QFile(dir.path() + QStringLiteral("/file.txt")).open(QIODevice::WriteOnly);
    EXPECT_EQ(SubFolders(dir.path()),
              (QStringList{dir.path() + "/Alpha", dir.path() + "/beta", dir.path() + "/gamma"}));
    EXPECT_TRUE(SubFolders(dir.path() + QStringLiteral("/nowhere")).isEmpty());
}

TEST_F(FolderTreeTest, ThisComputersSourcesAreTheGtkBookmarksTheUserFoldersAndTheMountedVolumes)
{
    const QString home = Env.Home();
    for (const char* sub : {"/Work", "/Tunes", "/Documents"})
        QDir().mkpath(home + QLatin1String(sub));
    const QString config = Env::ConfigRoot();
    QDir().mkpath(config + QStringLiteral("/gtk-3.0"));
    QFile bookmarks(config + QStringLiteral("/gtk-3.0/bookmarks"));
    ASSERT_TRUE(bookmarks.open(QIODevice::WriteOnly));
    bookmarks.write(("file://" + home + "/Work Work\nfile://" + home + "/Gone\n").toUtf8());
    bookmarks.close();
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // The music folder shows under the name of its kind, Music, and not as Tunes. Documents has no
    // line here and is still found in the home folder. An entry equal to the home folder itself
    // gives no row.
    dirs.write("XDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_VIDEOS_DIR=\"$HOME\"\n");  // videos switched off
    dirs.close();
    auto volumes = std::make_shared<test::FakeVolumes>();
    // A fixed volume list keeps the mounts of the machine out of the result; it is taken away
    // again before the check.
    volumes->Set({test::Volume(QStringLiteral("/"), TDriveType::Fixed, {}, {}, true)});
    SetVolumeProvider(volumes);

    QStringList names;
    for (const TTreeEntry& e : BuildTopEntries(TreeTopSources()))
        names << e.Name;
    SetVolumeProvider(nullptr);
    EXPECT_EQ(names, (QStringList{"Quick access", "Work", "This PC", "Documents", "Music", "Local Disk (/)"}));
}

// ---- the open keys ----------------------------------------------------------------------------

TEST(FolderTreeRulesTest, OpenKeysReadTheDefaultKeepTwoHundredAndRememberNoneOpen)
{
    // An empty value reads as both groups open. Other values are split at the bar, trimmed,
    // lowered and rid of blanks and doubles, so the next text with its four parts leaves two keys.
    EXPECT_EQ(ReadOpenKeys({}), (QStringList{"#quick", "#pc"}));
    EXPECT_EQ(ReadOpenKeys(QStringLiteral(" #Quick | |/Home/Ann|#quick")), (QStringList{"#quick", "/home/ann"}));
    QStringList many;
    for (int i = 0; i < 250; ++i)
        many << QStringLiteral("/k%1").arg(i);
    const QString text = OpenKeysText(many);
    EXPECT_EQ(ReadOpenKeys(text), many.mid(0, 200));
    // Every group closed stays closed after a restart (an empty value would read as the default).
    EXPECT_TRUE(ReadOpenKeys(OpenKeysText({})).isEmpty());
}

// ---- nodes and rows ---------------------------------------------------------------------------

TEST(FolderTreeRulesTest, GroupsOpenByTheStoredKeysAndOpenFoldersAreReadAgain)
{
    // The state reads no folder itself: it adds the key of a folder to loads, and the caller reads
    // that folder and hands the result to SetKids.
    QStringList loads;
    TFolderTreeState byDefault(ReadOpenKeys({}));
    byDefault.SetTops(TwoGroups(), loads);
    EXPECT_TRUE(loads.isEmpty());
    EXPECT_EQ(RowNames(byDefault.Rows()), (QStringList{"\u25BEQuick access", " \u25B8Work", "\u25B8Dropbox",
                                                       "\u25BEThis PC", " \u25B8Documents"}));

    // A stored value without "#pc" shows This PC closed; an open folder under a group is read.
    TFolderTreeState stored(ReadOpenKeys(QStringLiteral("#quick|#quick>/w/work")));
    // A folder inside a group has the group's key in front, here "#quick>/w/work". It is open but
    // not read yet, hence its place in loads and the ellipsis in its row.
    stored.SetTops(TwoGroups(), loads);
    EXPECT_EQ(loads, QStringList{"#quick>/w/work"});
    EXPECT_EQ(RowNames(stored.Rows()),
              (QStringList{"\u25BEQuick access", " \u2026Work", "\u25B8Dropbox", "\u25B8This PC"}));
    loads.clear();
    ASSERT_TRUE(stored.SetKids(QStringLiteral("#quick>/w/work"), {"/w/Work/Jobs"}, loads));
    // The child's key is its parent's key, ">" and its name in lower case. Work has depth 1, so
    // Jobs gets 2.
    EXPECT_EQ(stored.Find(QStringLiteral("#quick>/w/work>jobs"))->Depth, 2);
    EXPECT_FALSE(stored.SetKids(QStringLiteral("#quick>/w/work"), {}, loads));  // not being read: dropped
}

TEST(FolderTreeRulesTest, ClosingAFolderForgetsItsChildrenButAGroupKeepsThem)
{
    QStringList loads;
    TFolderTreeState state(ReadOpenKeys({}));
    state.SetTops(TwoGroups(), loads);
    // The reference is used across several SetExpanded and SetKids calls, so the node must keep
    // its address through them.
    TFolderNode& dropbox = *state.Find(QStringLiteral("/w/dropbox"));
    state.SetExpanded(dropbox, true, loads);
    EXPECT_EQ(loads, QStringList{"/w/dropbox"});
    state.SetKids(QStringLiteral("/w/dropbox"), {}, loads);
    EXPECT_EQ(RowNames(state.Rows())[2], QStringLiteral("Dropbox"));  // read, nothing inside: no arrow
    state.SetExpanded(dropbox, false, loads);
    state.SetExpanded(dropbox, true, loads);
    EXPECT_EQ(loads, (QStringList{"/w/dropbox", "/w/dropbox"}));  // read twice

    TFolderNode& pc = *state.Find(kPcKey);
    state.SetExpanded(pc, false, loads);
    EXPECT_FALSE(state.IsOpen(kPcKey));
    state.SetExpanded(pc, true, loads);
    EXPECT_EQ(loads.size(), 2);  // a group is never read
    EXPECT_EQ(pc.Kids.size(), 1u);
}

TEST(FolderTreeRulesTest, AClickTogglesOnAGroupTheArrowOrASecondClickAndPicksOtherwise)
{
    // For depth 1 the zone ends at 1 * 14 + 20 = 34: x 34 still toggles and 35 picks. A second
    // click differs only right of the arrow; in the zone it is a plain toggle.
    TFolderNode folder;
    folder.Depth = 1;
    TFolderNode group;
    group.Group = true;
    struct Case {
        const TFolderNode* Node;
        double X;
        bool Second;
        TTreeClick Want;
    } cases[] = {
        {&folder, 34, false, TTreeClick::Toggle},          // the arrow zone ends at depth * 14 + 20
        {&folder, 35, false, TTreeClick::Pick},
        {&folder, 80, true, TTreeClick::ToggleAndSelect},
        {&folder, 10, true, TTreeClick::Toggle},
        {&group, 200, false, TTreeClick::Toggle},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TreeClickOf(*c.Node, c.X, c.Second), c.Want) << c.X;
}

// ---- the widget -------------------------------------------------------------------------------

TEST_F(FolderTreeTest, OpeningClosingAndOpeningAFolderReadsItTwiceAndSavesTheOpenKeys)
{
    TFolderTree& tree = Make();
    EXPECT_EQ(tree.Rows().size(), 5);
    // Dropbox has depth 0, so its arrow zone ends at 20 and x 5 lies inside; quick repeated clicks
    // there are plain toggles. Two children make 5 + 2 = 7 rows.
    tree.RowClick(2, 5);  // Dropbox's arrow
    ASSERT_TRUE(WaitFor([&] { return tree.Rows().size() == 7; }));
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeOpen")),
              QStringLiteral("#quick|#pc|/w/dropbox"));
    tree.RowClick(2, 5);
    EXPECT_EQ(tree.Rows().size(), 5);
    tree.RowClick(2, 5);
    ASSERT_TRUE(WaitFor([&] { return tree.Rows().size() == 7; }));
    EXPECT_EQ(Reads.load(), 2);

    // A click on the group's name opens and closes it; its entries stay without a read.
    tree.RowClick(0, 150);
    EXPECT_EQ(tree.Rows().size(), 6);
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeOpen")),
              QStringLiteral("#pc|/w/dropbox"));
}

TEST_F(FolderTreeTest, AClickOnANamePicksTheFolderAndTheRowStaysHighlighted)
{
    TFolderTree& tree = Make();
    QStringList picked;
    tree.OnPick = [&](const QString& path) { picked << path; };
    // Documents has depth 1, so x 120 lies far right of its zone and picks. OnPick gets the path
    // as written, while the selected key is in lower case.
    tree.RowClick(4, 120);  // Documents, right of its arrow
    EXPECT_EQ(picked, QStringList{"/w/Docs"});
    EXPECT_TRUE(tree.HasSelection());
    EXPECT_EQ(tree.SelectedKey(), QStringLiteral("/w/docs"));
    // The same name again at once: opened, still highlighted, no second pick.
    tree.RowClick(4, 120);
    EXPECT_EQ(picked.size(), 1);
    ASSERT_TRUE(WaitFor([&] { return tree.Rows().size() == 7; }));
    EXPECT_TRUE(tree.List()->selectionModel()->isRowSelected(4, {}));
    tree.SelectPath(QStringLiteral("/w/Docs/A/"));
    EXPECT_TRUE(tree.List()->selectionModel()->isRowSelected(5, {}));
}

TEST_F(FolderTreeTest, AReloadDropsTheReadsStartedBeforeItAndReadsOpenFoldersAgain)
{
    // The first Kids function captures these three locals by reference, so the waiting read must
    // end before the test does; Settle after the release sees to that.
    QMutex lock;
    QWaitCondition go;
    bool release = false;
    TFolderTree& tree = Make();
    TFolderTree::Reader().Kids = [&](const QString& path) {
        QMutexLocker hold(&lock);
        while (!release)
            go.wait(&lock);
        ++Reads;
        return QStringList{path + QStringLiteral("/Late")};
    };
    tree.RowClick(2, 5);  // Dropbox: its read waits
    EXPECT_EQ(tree.Rows()[2].Arrow, QStringLiteral("\u2026"));
    TFolderTree::Reader().Kids = [&](const QString& path) {
        ++Reads;
        return QStringList{path + QStringLiteral("/Fresh")};
    };
    tree.Reload();
    // Six rows are the five top rows and Fresh. They appear while the old read still waits, so a
    // reload does not depend on it.
    ASSERT_TRUE(WaitFor([&] { return tree.Rows().size() == 6; }));
    {
        QMutexLocker hold(&lock);
        // The flag is set under the lock, so the waiting read cannot miss the wake-up between its
        // check and its wait.
        release = true;
        go.wakeAll();
    }
    Settle();
    QStringList names;
    for (const TTreeRow& row : tree.Rows())
        names << row.Node->Name;
    EXPECT_TRUE(names.contains(QStringLiteral("Fresh")));
    EXPECT_FALSE(names.contains(QStringLiteral("Late")));
    // Two finished reads show that the old one did run to its end and that its result was dropped,
    // not merely late.
    EXPECT_EQ(Reads.load(), 2);
}

TEST_F(FolderTreeTest, ARightClickInsideTheTreeIsTakenAndOnlyARowWithAPathAsksForAMenu)
{
    TFolderTree& tree = Make();
    QStringList asked;
    tree.OnMenu = [&](const QString& path, const QPoint&) { asked << path; };
    QListView* list = tree.List();
    const auto at = [&](int row) { return list->viewport()->mapToGlobal(list->visualRect(list->model()->index(row, 0)).center()); };
    // The return value says whether the tree took the click; a group and the empty space under the
    // rows are taken without asking for a menu.
    EXPECT_TRUE(tree.RightClickAt(at(0)));  // a group
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(tree.RightClickAt(list->viewport()->mapToGlobal(QPoint(10, list->viewport()->height() - 2))));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(tree.RightClickAt(at(2)));
    EXPECT_EQ(asked, QStringList{"/w/Dropbox"});
    // A point twenty pixels left of the tree, and later a row of the hidden tree, give false,
    // which leaves the click to the caller.
    EXPECT_FALSE(tree.RightClickAt(tree.mapToGlobal(QPoint(-20, 5))));
    tree.hide();
    EXPECT_FALSE(tree.RightClickAt(at(2)));

    // Starts at 5 so that the -1 afterwards proves the call wrote it, even though no menu was
    // shown.
    int picked = 5;
    EXPECT_FALSE(ShowShellMenu(QStringLiteral("/w/Dropbox"), {QStringLiteral("Add to Places")}, picked));
    EXPECT_EQ(picked, -1);
}
