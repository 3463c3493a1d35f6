/*
 * Runs a real apps page and follows each menu from opening to result. The page hands its menus and
 * statuses to the fixture, which records them; a test then chooses a line and looks at the status,
 * the clipboard, the shown apps or the saved file. Starts, scans, icons and the file manager are
 * replaced in SetUp, so no program is started. Load has to run before anything touches Page, as it
 * creates it. Changes made straight through EditProfile reach the shown apps only after
 * RebuildApps, and indexes are looked up by id because entries come and go.
 */
#include "apps/page/AppsPage.h"
#include "apps/page/AppsTileArea.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/Remote.h"
#include "core/Settings.h"
#include "documents/open/DesktopShell.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>
#include <mutex>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// The target goes into Url for a website and into Exe for the other kinds. Owner is not set, so
// the entry counts as the user's own until a test fills it in.
TAppEntry Own(TAppKind kind, const QString& id, const QString& name, const QString& target,
              const QString& group = QString())
{
    TAppEntry entry;
    entry.Id = id;
    entry.Kind = kind;
    entry.Name = name;
    entry.Group = group;
    (kind == TAppKind::akWebsite ? entry.Url : entry.Exe) = target;
    return entry;
}

// One menu as the window was handed it; the pictures as their cache keys (0: none), read
// while the menu was being handed over.
struct TMenu {
    // Captions, actions and pictures run side by side: the same index in each is the same menu
    // line.
    QStringList Captions;
    TPageActions Actions;
    QPointF At;
    QList<qint64> Pictures;

    // Runs the action of the line with the caption.
    void Choose(const QString& caption) const
    {
        // The whole caption must match, with the check mark or the five spaces in front of it. A
        // failed ASSERT leaves Choose before the action runs, but the calling test goes on.
        const qsizetype at = Captions.indexOf(caption);
        ASSERT_GE(at, 0) << caption.toStdString() << " is not in " << Captions.join(" | ").toStdString();
        ASSERT_TRUE(Actions.value(at)) << caption.toStdString() << " has no action";
        Actions[at]();
    }
};

// The desktop's file manager, which only records what it was asked to show.
class ShowingShell final : public IDesktopShell {
public:
    QString Run(const QString&, const QStringList&) override { return {}; }
    QString Start(const QString&, const QStringList&) override { return {}; }
    bool HasSchemeHandler(const QString&) override { return false; }
    bool ShowItem(const QString& path) override
    {
        // The lock lets another thread add a path while the test polls Shown, which hands out a
        // copy for the same reason.
        std::lock_guard lock(FLock);
        FShown << path;
        return true;
    }
    QStringList Shown() const
    {
        std::lock_guard lock(FLock);
        return FShown;
    }

private:
    // Mutable so that the const Shown can lock it too.
    mutable std::mutex FLock;
    QStringList FShown;
};

class AppsMenusTest : public EnvTest {
protected:
    // The menus in the order they were opened. Their actions are kept with them, so a test can
    // choose from an old menu after newer ones have opened.
    QList<TMenu> Menus;
    // The text of each status, with true for an error.
    QList<QPair<QString, bool>> Statuses;
    QList<QPair<QString, bool>> Starts;  // program, as administrator
    // The callbacks of the scans the page asked for. A scan stays open until a test calls its
    // callback, as Load does with the first.
    QList<TAppScanDone> Scans;
    // Icons by program path; a path without an entry gives a null pixmap.
    QHash<QString, QPixmap> Pictures;
    std::shared_ptr<ManualClock> Time = std::make_shared<ManualClock>();
    // Declared after Time because it is built from it; members are destroyed in reverse order, so
    // it also ends first.
    ClockScope ClockSet{Time};
    std::shared_ptr<ShowingShell> Shell = std::make_shared<ShowingShell>();
    std::unique_ptr<TAppsPage> Page;

    void SetUp() override
    {
        SetDesktopShell(Shell);
        // The seams are shared by the whole process and not owned by the fixture, which is why
        // TearDown has to reset them. They are set before Load creates the page.
        TAppsPageSeams& seams = AppsPageSeams();
        // Keeps just the file and the administrator flag. The callback for the end of the launch
        // is dropped, so the page is never told how a start went.
        seams.Start = [this](IAlivePtr, const QString& file, const QString&, const QString&, bool admin, TLaunchDone,
                             const QStringList&) { Starts << qMakePair(file, admin); };
        seams.OpenTool = [](const QString&) { return true; };
        seams.Scan = [this](IAlivePtr, IDocSnapshot, TAppScanDone done) { Scans << std::move(done); };
        seams.Places = [] { return QList<TFoundKind>(); };
        seams.Icon = [this](const QString& path) { return Pictures.value(path); };
    }

    // The order counts: the page goes first so that it can ask for nothing new, then running
    // background work gets time to end, and only then are the shell and the seams taken away. The
    // seams capture this fixture and must not outlive it.
    void TearDown() override
    {
        Page.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; });
        ResetAppsPageSeams();
        SetDesktopShell(nullptr);
    }

    // Worked out from the place of the settings file, so it follows wherever the test environment
    // puts that.
    QString ListFile() const
    {
        return QFileInfo(TAppSettings::FileName()).absolutePath() + QStringLiteral("/pelidor-apps.json");
    }

    // The page, shown, with the list read from its file and the scan ended with the data.
    void Load(const TAppsProfile& list, std::unique_ptr<TAppScanData> scan = std::make_unique<TAppScanData>())
    {
        // The folder may not be there yet, and the list could not be written without it.
        QDir().mkpath(QFileInfo(ListFile()).absolutePath());
        WriteFileBytes(ListFile(), list.ToText().toUtf8());
        // Both callbacks capture the fixture, so the page must not outlive it. A failed ASSERT
        // further down ends Load alone, not the test that called it.
        Page = std::make_unique<TAppsPage>(
            nullptr, [this](const QString& text, bool isError) { Statuses << qMakePair(text, isError); },
            [this](const QStringList& captions, const TPageActions& actions, const QPointF& at,
                   const QList<TMenuIcon>& icons) {
                // Each line must come with its own icon slot, even an empty one, or pictures and
                // captions would drift apart.
                EXPECT_EQ(icons.size(), captions.size());
                QList<qint64> pictures;
                for (const TMenuIcon& icon : icons) {
                    EXPECT_EQ(icon.Glyph, 0);
                    // Keeps a number instead of the pointer, which need not stay valid once the
                    // menu has been handed over.
                    pictures << (icon.Picture ? icon.Picture->cacheKey() : 0);
                }
                Menus << TMenu{captions, actions, at, pictures};
            });
        Page->resize(1000, 700);
        Page->show();
        Page->LoadProfile();
        ASSERT_TRUE(WaitUntil([this] { return !Page->Loading(); }));
        // One scan must have been asked for by the time loading ends; without this check the next
        // line could read past the end of an empty list.
        ASSERT_EQ(Scans.size(), 1);
        // The scan data is moved away here, so a test fills it in before it calls Load.
        Scans[0](MakeAppScan(std::move(scan)));
    }

    // Below zero when the page shows no app with the id.
    int Index(const QString& id) const { return IndexOfApp(Page->Apps(), id); }
    // The id has to be on the page, because the index is not checked. Read the app at once: the
    // reference points into the page's list, which a rebuild replaces.
    const TShownApp& App(const QString& id) const { return Page->Apps()[Index(id)]; }
    // Refers into Menus, where a later menu can move it. Tests that go on to open menus therefore
    // keep a copy.
    const TMenu& LastMenu() const { return Menus.last(); }
    QString LastStatus() const { return Statuses.isEmpty() ? QString() : Statuses.last().first; }

    TMenu AppMenu(const QString& id, const QPointF& at = QPointF(40, 50))
    {
        // Exactly one menu has to open. If none does, the check fails and the last earlier menu,
        // or an empty one, is returned.
        const qsizetype before = Menus.size();
        Page->ShowAppMenu(Index(id), at);
        EXPECT_EQ(Menus.size(), before + 1);
        return Menus.value(Menus.size() - 1);
    }

    // Types the answer into the open question and presses OK.
    void Answer(const QString& text)
    {
        // Without an open question there is nothing to answer, so the field is left alone.
        ASSERT_FALSE(Page->AskQuestion().isEmpty());
        Page->AskBar()->findChild<QLineEdit*>()->setText(text);
        Page->AskOkClick();
    }
    // What the question offers as its starting text; read it before Answer overwrites the field.
    QString AskStart() const { return Page->AskBar()->findChild<QLineEdit*>()->text(); }

    // The list as its file holds it once every save has ended.
    TAppsProfile Saved()
    {
        // A save may still be under way, and the file would then hold the older list.
        EXPECT_TRUE(WaitUntil([this] { return !Page->Saving(); }));
        TAppsProfile list;
        EXPECT_TRUE(list.FromText(QString::fromUtf8(ReadFileBytes(ListFile()))));
        return list;
    }

    // The result points into the given list, or is null for an unknown id. Using it on a
    // temporary, as in EntryOf(Saved(), "p1")->Args, works only within that one statement.
    static const TAppEntry* EntryOf(const TAppsProfile& list, const QString& id)
    {
        const int at = list.IndexOfId(id);
        return at < 0 ? nullptr : &list.Entries[at];
    }

    // Creates a real file that its owner may execute, so that a look at the disk finds a program
    // there. Folders in the relative path, such as b in b/editor, are made first.
    QString MakeProgram(const QString& relative)
    {
        const QString path = Env.Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        WriteFileBytes(path, "#!/bin/sh\n");
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Each picture made here has its own cache key, and copies of a QPixmap share it, so the key
    // seen in a menu can be compared with the one in Pictures.
    static QPixmap Picture(Qt::GlobalColor color)
    {
        QPixmap picture(32, 32);
        picture.fill(color);
        return picture;
    }
};

}  // namespace

// One menu is opened at the start and used to the end, while its own actions change the list
// underneath. The actions therefore have to reach p1 in the list as it is by then.
TEST_F(AppsMenusTest, EachEntryOfAnOwnProgramsMenuReachesItsWork)
{
    const QString editor = MakeProgram("editor");
    auto scan = std::make_unique<TAppScanData>();
    // Three files of the same name are what makes the menu offer a choice with "3 found".
    for (const QString& copy : {editor, MakeProgram("b/editor"), MakeProgram("c/editor")})
        scan->AddExe(copy, "Program path");
    Pictures.insert(editor, Picture(Qt::red));
    TAppsProfile list;
    list.Entries << Own(TAppKind::akProgram, "p1", "Editor", editor);
    // The second favourite is needed for the two move lines to appear.
    list.Favorites = QStringList{"p1", "tool.subnet"};
    Load(list, std::move(scan));

    const TMenu menu = AppMenu("p1");
    EXPECT_EQ(menu.Captions,
              (QStringList{"Editor", "Start", "Start as administrator", "Add arguments...",
                           "Choose which copy to use (3 found)...", "Open folder", "Copy path",
                           "Remove from favorites", "Move left in Favorites", "Move right in Favorites", "Rename...",
                           "Move to group...", "Remove from the list"}));
    EXPECT_EQ(menu.At, QPointF(40, 50));
    // The program's icon on the name line, and no other picture.
    QList<qint64> pictures(menu.Captions.size(), 0);
    pictures[0] = Pictures[editor].cacheKey();
    EXPECT_EQ(menu.Pictures, pictures);

    menu.Choose("Start");
    // The manual clock stands still by itself, so without this both starts would fall on the same
    // instant.
    Time->Advance(2000);
    menu.Choose("Start as administrator");
    EXPECT_EQ(Starts, (QList<QPair<QString, bool>>{{editor, false}, {editor, true}}));

    menu.Choose("Copy path");
    EXPECT_EQ(ClipboardText(), editor);
    EXPECT_EQ(Statuses.last(), qMakePair(QString("Copied the path of Editor."), false));

    menu.Choose("Open folder");
    // The file manager may be called from another thread, so the test waits for it. It is given
    // the program itself, not the folder around it.
    EXPECT_TRUE(WaitUntil([this] { return !Shell->Shown().isEmpty(); }));
    EXPECT_EQ(Shell->Shown(), QStringList{editor});

    // The first favourite is offered a move to the left, which moves nothing.
    menu.Choose("Move left in Favorites");
    EXPECT_EQ(Page->Profile().Favorites, (QStringList{"p1", "tool.subnet"}));
    // A move without effect must not start a save either.
    EXPECT_FALSE(Page->Saving());
    menu.Choose("Move right in Favorites");
    EXPECT_EQ(Page->Profile().Favorites, (QStringList{"tool.subnet", "p1"}));

    menu.Choose("Choose which copy to use (3 found)...");
    EXPECT_EQ(LastMenu().Captions.value(0), "Which copy of Editor this computer starts:");
    // A menu that follows from another opens at the point of the first.
    EXPECT_EQ(LastMenu().At, QPointF(40, 50));
    menu.Choose("Move to group...");
    EXPECT_EQ(LastMenu().Captions.value(0), "Move Editor to:");
    menu.Choose("Remove from the list");
    EXPECT_EQ(LastMenu().Captions.value(0), "Remove Editor from your apps?");
    menu.Choose("Rename...");
    EXPECT_EQ(Page->AskQuestion(), "New name for Editor (empty: its usual name):");
    // Closes the question unanswered, so that the next one starts from a clean state.
    Page->AskCancelClick();

    // Arguments are kept as the text typed, trimmed; the status names the app as shown.
    menu.Choose("Add arguments...");
    EXPECT_EQ(Page->AskQuestion(),
              "Arguments for Editor, added each time it starts (for example -ssh admin@192.168.1.20). Empty: none.");
    EXPECT_EQ(AskStart(), "");
    Answer("  -ssh admin@10.0.0.5 \"a b\" ");
    EXPECT_EQ(Statuses.last(), qMakePair(QString("Editor starts with: -ssh admin@10.0.0.5 \"a b\""), false));
    EXPECT_EQ(EntryOf(Saved(), "p1")->Args, "-ssh admin@10.0.0.5 \"a b\"");
    EXPECT_EQ(AppMenu("p1").Captions.value(3), "Edit arguments (now: -ssh admin@10.0.0.5 \"a b\")...");
    Page->EditArgs(Index("p1"));
    EXPECT_EQ(AskStart(), "-ssh admin@10.0.0.5 \"a b\"");
    // A blank answer takes the arguments away.
    Answer(" ");
    EXPECT_EQ(LastStatus(), "Editor starts without arguments now.");
    EXPECT_EQ(EntryOf(Saved(), "p1")->Args, "");

    // An action of a menu whose app is gone by then does nothing.
    Page->EditProfile().Entries.clear();
    Page->RebuildApps();
    // Taken just before the stale actions run: equal counts afterwards show that they gave neither
    // a status nor a menu.
    const qsizetype statuses = Statuses.size();
    const qsizetype menus = Menus.size();
    menu.Choose("Rename...");
    menu.Choose("Copy path");
    menu.Choose("Move to group...");
    EXPECT_EQ(Page->AskQuestion(), "");
    EXPECT_EQ(Statuses.size(), statuses);
    EXPECT_EQ(Menus.size(), menus);
}

// The chosen copy is written as a value of this computer, under the app's id, and not into the
// list. The list file must therefore keep its exact bytes and no save may start, while the shown
// path changes at once.
TEST_F(AppsMenusTest, TheCopiesChooserMarksTheCopyInUseAndTheChoiceStaysOnThisComputer)
{
    const QString first = MakeProgram("editor");
    const QString second = MakeProgram("b/editor");
    const QString third = MakeProgram("c/editor");
    auto scan = std::make_unique<TAppScanData>();
    for (const QString& copy : {first, second, third})
        scan->AddExe(copy, "Program path");
    // Only the second copy gets a version and an icon, so the other lines show the wording and the
    // empty picture for a copy without them.
    scan->Versions.insert(second, "2.1");
    Pictures.insert(second, Picture(Qt::blue));
    TAppsProfile list;
    list.Entries << Own(TAppKind::akProgram, "p1", "Editor", first);
    Load(list, std::move(scan));
    const QByteArray stored = ReadFileBytes(ListFile());

    Page->ShowCopiesMenu(Index("p1"), QPointF(5, 6));
    const TMenu chooser = LastMenu();
    EXPECT_EQ(chooser.Captions, (QStringList{"Which copy of Editor this computer starts:",
                                             "\u2713 no version   " + first, "     2.1   " + second,
                                             "     no version   " + third}));
    EXPECT_EQ(chooser.Pictures, (QList<qint64>{0, 0, Pictures[second].cacheKey(), 0}));
    EXPECT_FALSE(chooser.Actions[0]);

    chooser.Choose("     no version   " + third);
    EXPECT_EQ(ReadComputerValue("Apps", "p1"), third);
    EXPECT_EQ(Statuses.last(), qMakePair("This computer now starts " + third + ".", false));
    EXPECT_EQ(App("p1").Path, third);
    EXPECT_FALSE(Page->Saving());
    EXPECT_EQ(ReadFileBytes(ListFile()), stored);

    // Opened anew, because the captions of the earlier chooser were fixed when it was handed over.
    Page->ShowCopiesMenu(Index("p1"), QPointF(5, 6));
    // The filter keeps each line with a check mark, so this also proves that the old copy has lost
    // its mark.
    EXPECT_EQ(LastMenu().Captions.filter(QStringLiteral("\u2713 ")), QStringList{"\u2713 no version   " + third});
}

TEST_F(AppsMenusTest, MovingToAGroupStoresTheUsualGroupEmpty)
{
    auto scan = std::make_unique<TAppScanData>();
    // Found this way, VLC is on the page without an entry in the list, so its group comes from the
    // catalogue.
    scan->Found.insert("vlc", {"/usr/bin/vlc"});
    scan->Games << TFoundGame{"steam.1", "Portal", "Steam", "steam://rungameid/1", "", ""};
    TAppsProfile list;
    list.Entries << Own(TAppKind::akProgram, "p1", "Editor", MakeProgram("editor"));
    Load(list, std::move(scan));

    // The picker: the groups on the page in their order, then the defaults not there yet.
    Page->ShowGroupPicker(Index("cat.vlc"), QPointF(7, 8));
    const TMenu picker = LastMenu();
    EXPECT_EQ(picker.Captions.mid(0, 7), (QStringList{"Move VLC media player to:", "     Built-in", "     Games",
                                                      "\u2713 Media", "     Other", "     Remote", "     Network"}));
    EXPECT_EQ(picker.Captions.last(), "+ New group...");
    // The heading, the 4 groups on the page, the 19 defaults less those same 4, and the line for a
    // new group: 21 in all.
    EXPECT_EQ(picker.Captions.size(), 1 + 4 + 19 - 4 + 1);
    EXPECT_EQ(picker.Pictures, QList<qint64>(picker.Captions.size(), 0));
    EXPECT_EQ(picker.At, QPointF(7, 8));
    picker.Choose("     Remote");
    // The test's list had no entry for VLC, so the move has to add one to hold the group.
    EXPECT_EQ(EntryOf(Page->Profile(), "cat.vlc")->Group, "Remote");
    EXPECT_EQ(App("cat.vlc").Group, "Remote");

    struct TCase {
        QString Id;
        QString Group;
        QString Stored;
        QString Status;
    };
    // VLC was moved to Remote above, so its row tests the way back: "media" matches its usual
    // group and is stored empty. The status repeats the group as it was typed, and Other is stored
    // in full for a program.
    const QList<TCase> cases{
        {"cat.vlc", "media", "", "Moved VLC media player to media."},
        {"tool.subnet", "built-in", "", "Moved Subnet calculator to built-in."},
        {"tool.units", "Network", "Network", "Moved Units converter to Network."},
        {"game.steam.1", "Games", "", "Moved Portal to Games."},
        {"p1", "Other", "Other", "Moved Editor to Other."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Id.toStdString());
        Page->MoveToGroup(Index(c.Id), c.Group);
        EXPECT_EQ(LastStatus(), c.Status);
        // Kept in a variable because entry points into it beyond this statement.
        const TAppsProfile saved = Saved();
        const TAppEntry* entry = EntryOf(saved, c.Id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Group, c.Stored);
    }

    // A new group: the trimmed answer; a blank one does nothing.
    const qsizetype statuses = Statuses.size();
    // The picker dates from before the moves above, and its action still has to find the app.
    picker.Choose("+ New group...");
    EXPECT_EQ(Page->AskQuestion(), "Name of the new group for VLC media player:");
    EXPECT_EQ(AskStart(), "");
    Answer("   ");
    EXPECT_EQ(Statuses.size(), statuses);
    picker.Choose("+ New group...");
    Answer("  Field kit ");
    EXPECT_EQ(App("cat.vlc").Group, "Field kit");
    EXPECT_EQ(LastStatus(), "Moved VLC media player to Field kit.");
}

TEST_F(AppsMenusTest, RenamingStoresTheUsualNameEmptyAndFindsTheAppAgainByItsId)
{
    auto scan = std::make_unique<TAppScanData>();
    scan->Found.insert("vlc", {"/usr/bin/vlc"});
    TAppsProfile list;
    // The website has no name of its own, so the page shows the host from its address,
    // docs.example.
    list.Entries << Own(TAppKind::akProgram, "p1", "Editor", MakeProgram("editor"))
                 << Own(TAppKind::akWebsite, "w1", "", "https://docs.example/");
    Load(list, std::move(scan));

    struct TCase {
        QString Id;
        QString Answer;
        QString Stored;
        QString Shown;
    };
    // The rows build on one another: the second finds VLC already called Videos. A name stored
    // empty falls back to the catalogue name, the tool's caption, the program's file name or the
    // website's host, as the last column shows.
    const QList<TCase> cases{
        {"cat.vlc", "Videos", "Videos", "Videos"},
        {"cat.vlc", " vlc MEDIA player ", "", "VLC media player"},
        {"tool.subnet", "subnet CALCULATOR", "", "Subnet calculator"},
        {"p1", "  Notes  ", "Notes", "Notes"},
        {"p1", "", "", "editor"},
        {"w1", "Team docs", "Team docs", "Team docs"},
        {"w1", " ", "", "docs.example"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.Id + " <- " + c.Answer).toStdString());
        const QString before = App(c.Id).Name;
        Page->RenameApp(Index(c.Id));
        // The question starts with the name as shown, even where the stored one is empty.
        EXPECT_EQ(AskStart(), before);
        Answer(c.Answer);
        EXPECT_EQ(EntryOf(Saved(), c.Id)->Name, c.Stored);
        EXPECT_EQ(App(c.Id).Name, c.Shown);
    }

    // The list rebuilt while the question is open: the answer still reaches the app.
    Page->RenameApp(Index("p1"));
    // Changes the list while the question for p1 stays open.
    Page->ToggleFavorite(Index("tool.units"));
    Answer("Notes");
    EXPECT_EQ(App("p1").Name, "Notes");
    // The app gone before the answer: nothing happens.
    Page->RenameApp(Index("w1"));
    Page->EditProfile().Entries.removeAt(Page->Profile().IndexOfId(u"w1"));
    Page->RebuildApps();
    Answer("Back");
    // A late answer must not bring the entry back.
    EXPECT_EQ(Page->Profile().IndexOfId(u"w1"), -1);
    EXPECT_LT(Index("w1"), 0);
}

TEST_F(AppsMenusTest, AnAddressIsStoredOnlyWhenItIsAWebAddress)
{
    TAppsProfile list;
    list.Entries << Own(TAppKind::akWebsite, "w1", "Docs", "https://docs.example/")
                 << Own(TAppKind::akProgram, "p1", "Editor", MakeProgram("editor"));
    Load(list);
    AppMenu("w1").Choose("Edit the address...");
    EXPECT_EQ(Page->AskQuestion(), "Address of Docs:");
    EXPECT_EQ(AskStart(), "https://docs.example/");
    // Refused text gives an error status, leaves the address as it was and starts no save.
    Answer("not an address");
    EXPECT_EQ(Statuses.last(), qMakePair(QString("That is not a web address (for example heictojpg.com)."), true));
    EXPECT_EQ(App("w1").Url, "https://docs.example/");
    EXPECT_FALSE(Page->Saving());

    Page->EditAddress(Index("w1"));
    Answer(" wiki.example.org ");
    EXPECT_EQ(EntryOf(Saved(), "w1")->Url, "https://wiki.example.org/");
    EXPECT_EQ(App("w1").Url, "https://wiki.example.org/");

    AppMenu("w1").Choose("Copy the address");
    EXPECT_EQ(ClipboardText(), "https://wiki.example.org/");
    EXPECT_EQ(LastStatus(), "Copied the address of Docs.");

    Page->EditAddress(Index("p1"));  // a program has no address
    EXPECT_EQ(Page->AskQuestion(), "");
}

TEST_F(AppsMenusTest, HidingAndShowingAgainAndAColleaguesAppLeftAsItIs)
{
    TAppsProfile list;
    TAppEntry theirs = Own(TAppKind::akProgram, "shared.42", "Their tool", MakeProgram("their-tool"), "Network");
    theirs.Owner = "Ann";
    Load(list);
    // Added after Load, so the entry is in the page's list without having been in the file it
    // read.
    Page->EditProfile().Entries << theirs;
    Page->RebuildApps();

    AppMenu("tool.units").Choose("Hide");
    EXPECT_EQ(LastStatus(), "Units converter is hidden. Hidden apps are under Hidden in the group list.");
    // The test's list had no entry for this tool, so hiding it has to store one to hold the flag.
    EXPECT_TRUE(EntryOf(Saved(), "tool.units")->Hidden);
    Page->SetGroup(kHiddenKey);
    // Must hold before the next line takes the first tile. TileApps gives indexes into Apps, hence
    // the double lookup.
    ASSERT_EQ(Page->TileApps().size(), 1);
    EXPECT_EQ(Page->Apps()[Page->TileApps()[0]].Id, "tool.units");
    AppMenu("tool.units").Choose("Show again");
    EXPECT_EQ(LastStatus(), "Units converter is shown again.");
    EXPECT_FALSE(EntryOf(Saved(), "tool.units")->Hidden);

    // Somebody else's app: a menu to use and copy it, and no entry any editor could change.
    const TMenu menu = AppMenu("shared.42");
    EXPECT_EQ(menu.Captions.value(1), "Shared by Ann: only they can change it");
    EXPECT_EQ(menu.Captions.last(), "Copy to my apps");
    EXPECT_EQ(menu.Pictures, QList<qint64>(menu.Captions.size(), 0));
    // Editors cannot reach an entry through -1. The three calls below must end without a status, a
    // menu or a change.
    EXPECT_EQ(Page->ProfileIndexOf(Index("shared.42")), -1);
    const qsizetype statuses = Statuses.size();
    Page->SetHidden(Index("shared.42"), true);
    Page->MoveToGroup(Index("shared.42"), "Other");
    Page->RemoveApp(Index("shared.42"));
    EXPECT_EQ(Statuses.size(), statuses);
    // Removing would have opened a menu that asks first; the last one is still the menu from
    // above.
    EXPECT_EQ(LastMenu().Captions, menu.Captions);
    EXPECT_EQ(App("shared.42").Group, "Network");
}

TEST_F(AppsMenusTest, RemovingAsksFirstAndTakesTheFavouritesAndTheChosenCopyOut)
{
    const QString editor = MakeProgram("editor");
    TAppsProfile list;
    list.Entries << Own(TAppKind::akProgram, "p1", "Editor", editor)
                 << Own(TAppKind::akWebsite, "w1", "Docs", "https://docs.example/");
    Load(list);
    // P1 names the same app in another case and has to leave together with p1.
    Page->EditProfile().Favorites = QStringList{"p1", "w1", "P1"};
    // The copy chosen on this computer is kept outside the list, so removing the entry has to
    // clear it separately.
    WriteComputerValue("Apps", "p1", editor);
    Page->RebuildApps();

    AppMenu("p1", QPointF(70, 80)).Choose("Remove from the list");
    // Kept as a copy, because its Remove line is chosen a second time after the app is gone.
    TMenu confirm = LastMenu();
    EXPECT_EQ(confirm.Captions, (QStringList{"Remove Editor from your apps?", "Remove", "Cancel"}));
    EXPECT_EQ(confirm.At, QPointF(70, 80));
    EXPECT_EQ(confirm.Pictures, (QList<qint64>{0, 0, 0}));
    EXPECT_FALSE(confirm.Actions[0]);
    confirm.Choose("Cancel");
    EXPECT_GE(Index("p1"), 0);
    // Cancelling leaves the app in place and starts no save.
    EXPECT_FALSE(Page->Saving());

    confirm.Choose("Remove");
    EXPECT_EQ(LastStatus(), "Removed Editor from your apps.");
    EXPECT_LT(Index("p1"), 0);
    const TAppsProfile saved = Saved();
    EXPECT_EQ(saved.IndexOfId(u"p1"), -1);
    EXPECT_EQ(saved.Favorites, QStringList{"w1"});
    EXPECT_EQ(ReadComputerValue("Apps", "p1"), "");
    // Chosen again once it is gone: nothing.
    const qsizetype statuses = Statuses.size();
    confirm.Choose("Remove");
    EXPECT_EQ(Statuses.size(), statuses);

    // Built-in tools and catalogue apps are hidden, never removed.
    const qsizetype menus = Menus.size();
    // Not even the question may open, so the number of menus stays the same.
    Page->RemoveApp(Index("tool.subnet"));
    EXPECT_EQ(Menus.size(), menus);
}

TEST_F(AppsMenusTest, TheGroupMenuMovesRenamesAndSortsTheGroups)
{
    auto scan = std::make_unique<TAppScanData>();
    scan->Found.insert("vlc", {"/usr/bin/vlc"});
    scan->Found.insert("audacity", {"/usr/bin/audacity"});
    TAppsProfile list;
    list.Entries << Own(TAppKind::akProgram, "p1", "Editor", MakeProgram("editor"), "Media")
                 << Own(TAppKind::akWebsite, "w1", "Docs", "https://docs.example/");
    // Hidden and without a stored group, it belongs to Media only through the catalogue. Renaming
    // that group has to write the new name into this entry and leave it hidden.
    TAppEntry hidden;
    hidden.Id = "cat.audacity";
    hidden.Kind = TAppKind::akCatalog;
    hidden.Key = "audacity";
    hidden.Hidden = true;
    list.Entries << hidden;
    Load(list, std::move(scan));
    TAppEntry theirs = Own(TAppKind::akWebsite, "shared.7", "Their site", "https://their.example/", "Media");
    theirs.Owner = "Ann";
    Page->EditProfile().Entries << theirs;
    Page->RebuildApps();
    // With no order stored the groups run from A to Z. This is the starting point for the moves
    // below.
    ASSERT_EQ(GroupOrder(Page->Apps(), Page->Profile().GroupOrder), (QStringList{"Built-in", "Media", "Websites"}));

    Page->ShowGroupMenu("Media", QPointF(9, 10));
    const TMenu menu = LastMenu();
    EXPECT_EQ(menu.Captions,
              (QStringList{"Media", "Rename group...", "Move up", "Move down", "Sort all groups A to Z"}));
    EXPECT_EQ(menu.Pictures, QList<qint64>(5, 0));
    EXPECT_EQ(menu.At, QPointF(9, 10));

    // The first group cannot move up nor the last down.
    Page->MoveGroup("Built-in", -1);
    // The group is found in whatever case, so this is refused for being last and not for being
    // unknown.
    Page->MoveGroup("WEBSITES", 1);
    Page->MoveGroup("Nowhere", 1);
    EXPECT_FALSE(Page->Saving());
    EXPECT_TRUE(Page->Profile().GroupOrder.isEmpty());
    menu.Choose("Move up");
    // The first real move stores the whole order, not just the moved group: Built-in and Media
    // change places and Websites stays last.
    EXPECT_EQ(Saved().GroupOrder, (QStringList{"Media", "Built-in", "Websites"}));
    // Another row stands above the groups, so the first group is row 1.
    EXPECT_EQ(Page->Groups().Rows.value(1).Key, "Media");

    // Sorting saves and says so, also when no order is stored.
    for (int round = 0; round < 2; ++round) {
        // The first round clears the order stored above; the second has nothing left to clear and
        // must save all the same.
        menu.Choose("Sort all groups A to Z");
        EXPECT_TRUE(Page->Saving());
        EXPECT_EQ(LastStatus(), "Groups are in A to Z order again.");
        EXPECT_TRUE(Saved().GroupOrder.isEmpty());
    }

    // A trailing blank is no new name; a change of case alone is one. Hidden apps go along,
    // a colleague's app keeps its group.
    Page->EditProfile().GroupOrder = QStringList{"Websites", "MEDIA"};
    // Media is the group in view, so the rename has to carry the selection along; the last check
    // of the test looks at that.
    Page->SetGroup("Media");
    menu.Choose("Rename group...");
    EXPECT_EQ(Page->AskQuestion(), "New name for the group Media:");
    EXPECT_EQ(AskStart(), "Media");
    Answer("Media ");
    EXPECT_FALSE(Page->Saving());
    EXPECT_EQ(App("p1").Group, "Media");
    menu.Choose("Rename group...");
    Answer("media");
    const TAppsProfile saved = Saved();
    EXPECT_EQ(EntryOf(saved, "p1")->Group, "media");
    EXPECT_EQ(EntryOf(saved, "cat.vlc")->Group, "media");
    EXPECT_EQ(EntryOf(saved, "cat.audacity")->Group, "media");
    EXPECT_TRUE(EntryOf(saved, "cat.audacity")->Hidden);
    // The order was stored with MEDIA, which is matched in whatever case and takes the new
    // spelling in its old place.
    EXPECT_EQ(saved.GroupOrder, (QStringList{"Websites", "media"}));
    EXPECT_EQ(App("shared.7").Group, "Media");
    EXPECT_EQ(Page->Group(), "media");
}

TEST_F(AppsMenusTest, ARightClickOpensTheMenuOfTheTileOrGroupUnderThePointer)
{
    auto scan = std::make_unique<TAppScanData>();
    scan->Found.insert("vlc", {"/usr/bin/vlc"});
    TAppsProfile list;
    list.Entries << Own(TAppKind::akProgram, "p1", "Editor", MakeProgram("editor"));
    TAppEntry hidden;
    hidden.Id = "tool.units";
    hidden.Kind = TAppKind::akTool;
    // One hidden app and one favourite are there so that the group list has the Hidden and
    // Favorites rows clicked below.
    hidden.Hidden = true;
    list.Entries << hidden;
    list.Favorites = QStringList{"tool.speed"};
    Load(list, std::move(scan));
    // Lets pending layout and paint events run, because the tiles and rows are clicked where they
    // lie on the screen.
    QApplication::processEvents();

    // TileApps holds indexes into Apps in the order of the tiles, so this is the position of p1's
    // tile and not its index.
    const int tile = int(Page->TileApps().indexOf(Index("p1")));
    ASSERT_GE(tile, 0);
    TAppsTileArea* area = Page->TileArea();
    const QPoint onTile = area->mapToGlobal(area->TileRect(tile).center());
    EXPECT_TRUE(Page->RightClickAt(onTile));
    EXPECT_EQ(Page->Selected(), tile);
    ASSERT_EQ(Menus.size(), 1);
    EXPECT_EQ(LastMenu().Captions.value(0), "Editor");
    // The click is given in screen coordinates, but the menu's point is relative to the page.
    EXPECT_EQ(LastMenu().At, QPointF(Page->mapFromGlobal(onTile)));

    // The group rows: a group's menu; none for all apps, the favourites or the hidden apps.
    QListWidget* groups = Page->GroupsList();
    // Row numbers are the same in Groups().Rows and in the list widget, so a key found in one
    // gives the place in the other. An unknown key fails the test and returns the point 0, 0.
    auto rowPoint = [&](const QString& key) {
        for (int row = 0; row < Page->Groups().Rows.size(); ++row)
            if (Page->Groups().Rows[row].Key == key)
                return groups->viewport()->mapToGlobal(groups->visualItemRect(groups->item(row)).center());
        ADD_FAILURE() << "no row " << key.toStdString();
        return QPoint();
    };
    EXPECT_TRUE(Page->RightClickAt(rowPoint("Media")));
    ASSERT_EQ(Menus.size(), 2);
    EXPECT_EQ(LastMenu().Captions.value(0), "Media");
    EXPECT_EQ(LastMenu().At, QPointF(Page->mapFromGlobal(rowPoint("Media"))));
    // True means that the click landed on a row, not that a menu opened: the count stays at 2
    // after all three.
    EXPECT_TRUE(Page->RightClickAt(rowPoint("")));
    EXPECT_TRUE(Page->RightClickAt(rowPoint(kFavoritesKey)));
    EXPECT_TRUE(Page->RightClickAt(rowPoint(kHiddenKey)));
    EXPECT_EQ(Menus.size(), 2);

    // A found program is no app yet: selected, no menu.
    Page->ShowFound({TFoundProgram{"/opt/x/x", "X", "", "Program path"}}, QString());
    QApplication::processEvents();
    EXPECT_TRUE(Page->RightClickAt(area->mapToGlobal(area->TileRect(0).center())));
    EXPECT_EQ(Menus.size(), 2);
    // A point outside the page is not taken at all, hence false.
    EXPECT_FALSE(Page->RightClickAt(Page->mapToGlobal(QPoint(-50, -50))));
}
