/*
 * Takes the apps page through adding programs and websites, finding copies on this computer and
 * offering installs, with a real list file in a test folder. The fixture replaces what would reach
 * outside: starts, scans, icons and the program picker go to its own lambdas. Starts and scans
 * stay open until the test calls the kept callback, so it decides when and how they end. A test
 * loads a list, acts through the page's methods and checks statuses, titles, menus and the saved
 * list. Searches, saves and installs finish later, hence the waits before their results are read.
 */
#include "apps/page/AppsAddRules.h"
#include "apps/page/AppsPage.h"
#include "apps/page/AppsTileArea.h"

#include "apps/AppCatalog.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/Settings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <tuple>

using namespace pelidor;
using namespace pelidor::test;

namespace {

int CatRow(const QString& key)
{
    return CatalogIndex(key);
}

// winget as a test wants it: available or not, starting or failing, with the ids it got.
class FakeInstaller final : public IPackageInstaller {
public:
    bool Here = true;
    // What Install returns: empty means winget was started, otherwise it is the error text shown.
    // It is not under the lock, so it is changed only while no install runs.
    QString Outcome;
    bool Available() override { return Here; }
    QString Install(const QString& packageId) override
    {
        // The page may call this from a background thread while the test reads the ids, so both
        // sides take the lock.
        std::lock_guard lock(FLock);
        FIds << packageId;
        return Outcome;
    }
    QStringList Ids()
    {
        std::lock_guard lock(FLock);
        return FIds;
    }

private:
    std::mutex FLock;
    QStringList FIds;
};

// One menu the page asked for. Captions and Actions run in step, so Actions[3] belongs to
// Captions[3]; a heading has an empty action. In these tests Icons is either of the same length or
// empty.
struct TMenuCall {
    QStringList Captions;
    TPageActions Actions;
    QPointF At;
    QList<TMenuIcon> Icons;
};

// Done is kept, not called: the test ends the start itself, with an empty text for success or an
// error text.
struct TStartCall {
    QString File;
    QStringList Prefixes;
    TLaunchDone Done;
};

// A page over the real list file in the test's folders, with the starter, the scan and the
// program picker recorded.
class AppsAddingTest : public EnvTest {
protected:
    QList<QPair<QString, bool>> Statuses;
    QList<TMenuCall> Menus;
    QList<TStartCall> Starts;
    // A scan stays unfinished until its callback here is called; see FinishScan.
    QList<TAppScanDone> Scans;
    QStringList Picks;  // title and folder of every picker shown
    QString Picked;     // what the picker answers
    QList<bool> Dialogs;
    std::shared_ptr<FakeInstaller> Installer = std::make_shared<FakeInstaller>();
    std::unique_ptr<TAppsPage> Page;

    void SetUp() override
    {
        // The seams outlive the fixture and their lambdas capture it, so TearDown has to reset
        // them.
        TAppsPageSeams& seams = AppsPageSeams();
        seams.Start = [this](IAlivePtr, const QString& file, const QString&, const QString&, bool, TLaunchDone done,
                             const QStringList& prefixes) { Starts << TStartCall{file, prefixes, std::move(done)}; };
        seams.Scan = [this](IAlivePtr, IDocSnapshot, TAppScanDone done) { Scans << std::move(done); };
        seams.Places = [] { return QList<TFoundKind>(); };
        seams.Icon = [](const QString&) { return QPixmap(); };
        seams.PickProgram = [this](QWidget*, const QString& title, const QString& folder) {
            Picks << title << folder;
            return Picked;
        };
    }

    void TearDown() override
    {
        // The page goes first so that it starts nothing new; the work already running is then
        // waited out before the installer and the seams it may use are taken away.
        Page.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; });
        SetPackageInstaller(nullptr);
        ResetAppsPageSeams();
    }

    QString ListFile() const { return QFileInfo(TAppSettings::FileName()).absolutePath() + "/" + kAppsFileName; }

    // The page with the stored list, read and shown.
    void Load(const QString& listText = "{\"apps\": []}")
    {
        QDir().mkpath(QFileInfo(ListFile()).absolutePath());
        WriteFileBytes(ListFile(), listText.toUtf8());
        Page = std::make_unique<TAppsPage>(
            nullptr, [this](const QString& text, bool isError) { Statuses << qMakePair(text, isError); },
            [this](const QStringList& captions, const TPageActions& actions, const QPointF& at,
                   const QList<TMenuIcon>& icons) { Menus << TMenuCall{captions, actions, at, icons}; });
        Page->FOnDialog = [this](bool open) { Dialogs << open; };
        Page->resize(900, 600);
        Page->show();
        Page->LoadProfile();
        // A failed assertion here leaves Load only; the calling test goes on with a page that is
        // not loaded.
        ASSERT_TRUE(WaitUntil([this] { return Page->ProfileLoadedYet() && !Page->Loading(); }));
    }

    // Ends the page's scan with the programs given (file name -> paths).
    void FinishScan(const QHash<QString, QStringList>& exes = {})
    {
        ASSERT_FALSE(Scans.isEmpty());
        auto data = std::make_unique<TAppScanData>();
        data->At = 46000;
        for (auto it = exes.cbegin(); it != exes.cend(); ++it)
            for (const QString& path : it.value())
                data->AddExe(path, "Program path");
        // Ends the latest scan. Its callback stays in Scans, so a second FinishScan without a new
        // scan would call the same one again.
        Scans.last()(MakeAppScan(std::move(data)));
    }

    // The list as saved once the saves have ended.
    TAppsProfile Saved()
    {
        // Reading the file before the saves have ended could give the state before the last
        // change. A fresh profile is filled, so this shows what was stored and not what the page
        // holds.
        EXPECT_TRUE(WaitUntil([this] { return !Page->Saving(); }));
        TAppsProfile profile;
        profile.FromText(QString::fromUtf8(ReadFileBytes(ListFile())));
        return profile;
    }

    QString LastStatus() const { return Statuses.isEmpty() ? QString() : Statuses.last().first; }
    // A position in Apps(), which can also hold catalog apps missing from the list, so it is not
    // an index into Profile().Entries.
    int Index(const QString& id) const { return IndexOfApp(Page->Apps(), id); }
    QLineEdit* AskEdit() const { return Page->AskBar()->findChild<QLineEdit*>(); }

    void Answer(const QString& text)
    {
        AskEdit()->setText(text);
        Page->AskOkClick();
    }

    // An existing program file below the test's home.
    QString MakeProgram(const QString& relative)
    {
        const QString path = Env.Home() + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        WriteFileBytes(path, "#!/bin/sh\n");
        // The names used in these tests have no extension, so the execute bit is what marks the
        // file as a program; compare PickerShowsAsProgram.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The path of every found row shown.
    QStringList FoundPaths() const
    {
        // The hint's first line is dropped: for a hint of "tool", a line break and "/home/x/tool",
        // the section from field 1 on is "/home/x/tool".
        QStringList out;
        for (int tile = 0; tile < Page->TileApps().size(); ++tile)
            out << Page->TileHint(tile).section('\n', 1);
        return out;
    }

    void WaitForTitle(const QString& start)
    {
        // A search answers from the background, so the title changes some time after StartFind has
        // returned.
        EXPECT_TRUE(WaitUntil([&] { return Page->TitleText().startsWith(start); })) << Page->TitleText().toStdString();
    }
};

}  // namespace

// ---- the rules ----------------------------------------------------------------------------------

TEST(AppsAddRules, InstallEntriesFollowWhatTheInstallRowHolds)
{
    const QString notHere = "Not on this computer", find = "Find it on this computer...", browse = "Browse for it...";
    const QString winget = "Install with winget...";
    // The download page and winget entries appear only if the catalog row has them: rustdesk gets
    // no winget entry although winget is here, and dopus no download page. For putty the same row
    // loses its winget entry when winget is absent.
    const struct {
        const char* key;
        bool wingetHere;
        QStringList captions;
    } cases[] = {
        {"putty", true, {notHere, "Open the download page (chiark.greenend.org.uk)", winget, find, browse}},
        {"putty", false, {notHere, "Open the download page (chiark.greenend.org.uk)", find, browse}},
        {"rustdesk", true, {notHere, "Open the download page (rustdesk.com)", find, browse}},
        {"dopus", true, {notHere, winget, find, browse}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QStringList captions;
        for (const TInstallItem& item : InstallItems(CatRow(c.key), c.wingetHere))
            captions << item.Caption;
        EXPECT_EQ(captions, c.captions);
    }
    // Without a catalog row three entries are left, as many as need neither a page nor a winget
    // id.
    EXPECT_EQ(InstallItems(-1, true).size(), 3);
}

TEST(AppsAddRules, TheWingetQuestionAndThePickersPrograms)
{
    // The element type is deduced from the first row alone, so that one spells out std::tuple. In
    // the rows without the execute bit the extension decides, in either case, and ".exe" fails
    // because no name stands before it.
    for (const auto& [name, executable, shown] :
         {std::tuple{"tool", true, true}, {"notes.txt", false, false}, {"Tool.AppImage", false, true},
          {"putty.desktop", false, true}, {"setup.EXE", false, true}, {"run.sh", false, true}, {".exe", false, false}})
        EXPECT_EQ(PickerShowsAsProgram(name, executable), shown) << name;
    EXPECT_EQ(WingetQuestion("A & B", "Vendor.App"),
              (QStringList{"Install A & B with winget?",
                           "It runs in its own window: winget install --id Vendor.App --exact --source winget",
                           "Yes, install it", "Cancel"}));
}

TEST_F(AppsAddingTest, NewEntriesTakeTheirGroupNameAndAPathThatTravels)
{
    // A blank name falls back to the file name, and the file name putty brings the group Network;
    // an unknown program such as mytool goes to Other.
    const QString putty = MakeProgram("tools/putty");
    const TAppEntry program = NewProgramEntry(putty, "  ", QDateTime::currentDateTime());
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$").match(program.Id).hasMatch())
        << program.Id.toStdString();
    EXPECT_EQ(program.Kind, TAppKind::akProgram);
    EXPECT_EQ(program.Name, "putty");
    EXPECT_EQ(program.Group, "Network");
    // The home folder is replaced by a variable, so the entry also fits a computer with another
    // home; a path outside it is kept as it is.
    EXPECT_EQ(program.Exe, "%USERPROFILE%/tools/putty");
    EXPECT_TRUE(program.Added.isValid());

    const TAppEntry other = NewProgramEntry("/usr/local/bin/mytool", " My tool ", QDateTime());
    EXPECT_EQ(other.Group, "Other");
    EXPECT_EQ(other.Name, "My tool");
    EXPECT_EQ(other.Exe, "/usr/local/bin/mytool");
    EXPECT_NE(other.Id, program.Id);

    const TAppEntry site = NewWebsiteEntry("https://www.Example.org/", "", QDateTime());
    EXPECT_EQ(site.Kind, TAppKind::akWebsite);
    EXPECT_EQ(site.Name, "Example.org");
    EXPECT_EQ(site.Group, "Websites");
}

// ---- the ask bar ----------------------------------------------------------------------------------

TEST_F(AppsAddingTest, AskBarQuestionsReplaceEachOtherAndBrowseAlwaysAddsANewProgram)
{
    Load();
    // A blank answer to "+ Add app" does nothing.
    Page->AddAppClick();
    EXPECT_EQ(Page->AskQuestion(), AddAppQuestion());
    Answer("   ");
    EXPECT_EQ(Page->AskQuestion(), "");
    EXPECT_FALSE(Page->Finding());

    // A second question replaces the first and drops its procedure: OK answers the second.
    Page->AddAppClick();
    Page->AddWebClick();
    EXPECT_EQ(Page->AskQuestion(), AddWebQuestion());
    // If the procedure of the first question were still in place, this text would start a search
    // and Finding() would be true.
    Answer("not an address");
    EXPECT_FALSE(Page->Finding());
    EXPECT_EQ(Statuses.last(), qMakePair(QString("That is not a web address (for example heictojpg.com)."), true));

    // Enter and Esc are taken by the edit; Esc closes without an answer.
    Page->AddAppClick();
    // With a text that would start a search, an Esc taken as an answer would show in Finding().
    AskEdit()->setText("putty");
    EXPECT_TRUE(Page->AskEditKeyDown(Qt::Key_Escape));
    EXPECT_EQ(Page->AskQuestion(), "");
    EXPECT_FALSE(Page->Finding());
    EXPECT_FALSE(Page->AskEditKeyDown(Qt::Key_A));

    // "Browse..." picks a file for a new program whatever was asked, inside the dialog notices.
    const QString program = MakeProgram("bin/netcheck");
    Picked = program;
    Page->AddWebClick();
    Page->AskBrowseClick();
    EXPECT_EQ(Page->AskQuestion(), "");
    // One picker leaves two texts here. The folder it opens in is /opt where that exists and the
    // home folder otherwise.
    EXPECT_EQ(Picks, (QStringList{"Pick the program", QFileInfo("/opt").isDir() ? "/opt" : Env.Home()}));
    EXPECT_EQ(Dialogs, (QList<bool>{true, false}));
    const TAppsProfile saved = Saved();
    ASSERT_EQ(saved.Entries.size(), 1);
    EXPECT_EQ(saved.Entries[0].Exe, "%USERPROFILE%/bin/netcheck");
    EXPECT_EQ(LastStatus(), "Added netcheck to Other. Right-click it to rename it, move it to another group or add "
                            "arguments.");

    // A picker that fails still closes the dialog notice and adds nothing.
    AppsPageSeams().PickProgram = [](QWidget*, const QString&, const QString&) -> QString {
        // Thrown from inside the picker, between the two dialog notices. The closing one has to
        // follow all the same, so Dialogs gains another true and false.
        throw std::runtime_error("no display");
    };
    Page->BrowseForProgram(QString());
    EXPECT_EQ(Dialogs, (QList<bool>{true, false, true, false}));
    EXPECT_EQ(Page->Profile().Entries.size(), 1);
}

TEST_F(AppsAddingTest, TheAskBarShowsItsWholeQuestionAndNoControlOverAnother)
{
    Load();
    for (const int width : {1000, 560, 420}) {
        SCOPED_TRACE(width);
        Page->resize(width, 600);
        Page->AddAppClick();
        QWidget* bar = Page->AskBar();
        auto* label = bar->findChild<QLabel*>();
        QWidget* row = AskEdit()->parentWidget();
        // The layout is otherwise redone on a later event, so without this the geometries below
        // could still be those of the previous width.
        row->layout()->activate();
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
        EXPECT_TRUE(bar->rect().contains(label->geometry()));
        EXPECT_TRUE(bar->rect().contains(row->geometry())) << row->geometry().bottom() << " " << bar->height();
        EXPECT_GE(row->y(), label->geometry().bottom());
        QList<QWidget*> shown;
        for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isHidden())
                shown << child;
        ASSERT_EQ(shown.size(), 4);
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(row->rect().contains(shown[i]->geometry())) << i;
            // Starting at i + 1 compares each pair once: four controls give six pairs.
            for (int k = i + 1; k < shown.size(); ++k)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[k]->geometry())) << i << " " << k;
        }
        Page->AskCancelClick();
    }
}

// ---- adding programs -----------------------------------------------------------------------------

TEST_F(AppsAddingTest, AddingAProgramThatIsAlreadyShownAddsNothing)
{
    const QString shown = MakeProgram("apps/viewer");
    const QString hidden = MakeProgram("apps/hider");
    Load(QStringLiteral("{\"apps\": [{\"id\": \"p1\", \"kind\": \"program\", \"name\": \"Viewer\", \"group\": \"Tools\", "
                        "\"exe\": \"%1\"}, {\"id\": \"p2\", \"kind\": \"program\", \"exe\": \"%2\", \"hidden\": true}]}")
             .arg(shown, hidden));
    // The search text tells the two outcomes apart: a program that is added empties the box, one
    // that is already shown leaves it.
    Page->SearchBox()->setText("view");
    Page->AddProgram(shown, "Other name");
    EXPECT_EQ(Statuses.last(), qMakePair(QString("Viewer is already in your apps (group Tools)."), false));
    EXPECT_EQ(Page->SearchBox()->text(), "view");

    const int before = int(Statuses.size());
    Page->AddProgram(hidden, "Hider");  // shown again instead
    EXPECT_EQ(Page->Profile().Entries.size(), 2);
    for (int i = before; i < Statuses.size(); ++i)
        EXPECT_FALSE(Statuses[i].first.contains("already")) << Statuses[i].first.toStdString();
    EXPECT_EQ(Saved().Entries.size(), 2);
    EXPECT_FALSE(Saved().Entries[1].Hidden);
    ASSERT_GE(Index("p2"), 0);
    EXPECT_FALSE(Page->Apps()[Index("p2")].Hidden);
    EXPECT_EQ(LastStatus(), Page->Apps()[Index("p2")].Name + " is shown again.");

    // A new path is added; its full path is remembered for this computer, and the search box emptied.
    const QString putty = MakeProgram("net/putty");
    Page->AddProgram(putty, "");
    const TAppsProfile saved = Saved();
    ASSERT_EQ(saved.Entries.size(), 3);
    const TAppEntry& added = saved.Entries.last();
    EXPECT_EQ(added.Group, "Network");
    EXPECT_EQ(added.Exe, "%USERPROFILE%/net/putty");
    // The list holds the path that fits other computers, while the full path is kept under the
    // entry's id among the values of this computer.
    EXPECT_EQ(ReadComputerValue("Apps", added.Id), putty);
    EXPECT_EQ(Page->SearchBox()->text(), "");
    ASSERT_GE(Index(added.Id), 0);
    EXPECT_EQ(Page->Apps()[Index(added.Id)].Path, putty);
    EXPECT_EQ(LastStatus(), "Added putty to Network. Right-click it to rename it, move it to another group or add "
                            "arguments.");
}

TEST_F(AppsAddingTest, NothingIsAddedBeforeTheListIsRead)
{
    const QString program = MakeProgram("bin/early");
    // Built by hand, because Load would read the list. Until that has happened there is nothing to
    // add to, and the page has to say so as an error.
    Page = std::make_unique<TAppsPage>(
        nullptr, [this](const QString& text, bool isError) { Statuses << qMakePair(text, isError); }, nullptr);
    Page->AddProgram(program, "Early");
    EXPECT_TRUE(Page->Profile().Entries.isEmpty());
    ASSERT_FALSE(Statuses.isEmpty());
    EXPECT_TRUE(Statuses.last().second);
}

// ---- find mode -----------------------------------------------------------------------------------

TEST_F(AppsAddingTest, FindModeShowsOnlyTheLatestSearchAndAddsTheProgramClicked)
{
    const QString alpha = MakeProgram("opt/alpha-tool");
    const QString beta = MakeProgram("opt/beta-tool");
    Load();
    Page->AddAppClick();
    Answer("  alpha  ");
    EXPECT_TRUE(Page->Finding());
    EXPECT_EQ(Page->TitleText(), "Looking for \"alpha\"...");
    // No scan has ended yet: nothing is found, and the status says the look goes on.
    WaitForTitle("Nothing found");
    EXPECT_EQ(Page->TitleText(), "Nothing found for \"alpha\". Try another part of the name, or Browse.");
    EXPECT_EQ(LastStatus(), kStillLooking);

    FinishScan({{"alpha-tool", {alpha}}, {"beta-tool", {beta}}});
    // While a new scan runs every answer that shows also says so in the status line.
    Page->RescanClick();
    Statuses.clear();
    // The three searches start without an event loop running between them, so the first two are
    // overtaken before they can show an answer.
    Page->StartFind("alpha", QString());
    Page->StartFind("beta & co", QString());
    EXPECT_EQ(Page->TitleText(), "Looking for \"beta & co\"...");
    Page->StartFind("beta", QString());
    WaitForTitle("Found for");
    // The work of the earlier searches has to end first; otherwise the wait below might run out
    // before a late answer exists.
    ASSERT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));
    WaitUntil([] { return false; }, 100);  // a late answer of an earlier search would be shown by now
    // One line for one answer shown: an answer of the alpha search would add a second.
    EXPECT_EQ(Statuses, (QList<QPair<QString, bool>>{{kStillLooking, false}}));
    EXPECT_EQ(Page->TitleText(), "Found for \"beta\" (1): click one to add it");
    EXPECT_EQ(FoundPaths(), QStringList{beta});

    Page->TileClick(0);
    EXPECT_FALSE(Page->Finding());
    const TAppsProfile saved = Saved();
    ASSERT_EQ(saved.Entries.size(), 1);
    EXPECT_EQ(saved.Entries[0].Exe, "%USERPROFILE%/opt/beta-tool");
    EXPECT_EQ(saved.Entries[0].Group, "Other");
}

TEST_F(AppsAddingTest, ACopyFoundForAShownAppChangesNothingInTheList)
{
    const QString stored = MakeProgram("old/editor");
    const QString copy = MakeProgram("new/editor");
    Load(QStringLiteral("{\"apps\": [{\"id\": \"p1\", \"kind\": \"program\", \"name\": \"Editor\", \"exe\": \"%1\"}]}")
             .arg(stored));
    FinishScan({{"editor", {copy}}});
    // Taken before the search, to prove below that not a byte of the list file changes.
    const QByteArray before = ReadFileBytes(ListFile());
    // The id as second argument makes this a search for another copy of p1; with an empty one the
    // program clicked becomes a new entry.
    Page->StartFind("editor", "p1");
    WaitForTitle("Found for");
    EXPECT_TRUE(Page->TitleText().endsWith("): click the copy to use on this computer")) << Page->TitleText().toStdString();
    // The row is looked up by its path, so the test does not depend on how many rows there are or
    // on their order.
    const int row = int(FoundPaths().indexOf(copy));
    ASSERT_GE(row, 0);
    // Enter uses the selected row.
    Page->SelectTile(row);
    EXPECT_TRUE(Page->SearchKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_FALSE(Page->Finding());
    EXPECT_EQ(Page->TitleText(), "All apps");
    EXPECT_FALSE(Page->Saving());
    EXPECT_EQ(ReadFileBytes(ListFile()), before);
    EXPECT_EQ(Page->Profile().Entries.size(), 1);
    // Only this computer's choice changed: it starts the copy found.
    EXPECT_EQ(ReadComputerValue("Apps", "p1"), copy);
    ASSERT_GE(Index("p1"), 0);
    EXPECT_EQ(Page->Apps()[Index("p1")].Path, copy);
    EXPECT_EQ(LastStatus(), "This computer now starts " + copy + ".");
}

TEST_F(AppsAddingTest, ALongTitleTakesTheWholeRowAndBackALineBelowIt)
{
    Load();
    // Inside a window, the page has the room the window gives it.
    QWidget window;
    window.resize(560, 600);
    Page->setParent(&window);
    Page->setGeometry(0, 0, 560, 600);
    window.show();
    Page->StartFind("a rather long part of a program name", QString());
    WaitForTitle("Nothing found");
    // The condition is false throughout; the wait only lets events run for 50 ms so that the
    // layout can settle.
    WaitUntil([] { return false; }, 50);
    auto* title = Page->findChild<QLabel*>("AppsTitle");
    ASSERT_TRUE(title);
    // The title suggests Browse: "Browse..." stands beside "Back to the apps".
    QWidget* row = title->parentWidget();
    for (const char* caption : {"Browse...", "Back to the apps"}) {
        SCOPED_TRACE(caption);
        QPushButton* button = nullptr;
        for (auto* b : row->findChildren<QPushButton*>())
            if (b->text() == caption)
                button = b;
        ASSERT_TRUE(button && button->isVisible());
        // The title's geometry is in the row's coordinates, so the button's position is mapped
        // there too, however deep it is nested.
        const QRect inRow(button->mapTo(row, QPoint()), button->size());
        // The whole title shows: on one line, or wrapped on as many as it needs.
        EXPECT_TRUE(title->wordWrap() ? title->height() >= title->heightForWidth(title->width())
                                      : title->fontMetrics().horizontalAdvance(title->text()) <= title->width());
        EXPECT_FALSE(title->geometry().intersects(inRow));
        EXPECT_TRUE(row->rect().contains(inRow));
    }

    // Back in the apps, the title and the row are one line again.
    Page->BackClick();
    WaitUntil([] { return false; }, 50);
    EXPECT_EQ(Page->TitleText(), "All apps");
    EXPECT_EQ(title->parentWidget()->height(), 30);
    // The window on the stack deletes its children when it ends, so the page has to leave it
    // first; the unique_ptr would otherwise delete it a second time.
    Page->setParent(nullptr);
}

// ---- websites -------------------------------------------------------------------------------------

TEST_F(AppsAddingTest, AWebsiteIsAskedForItsNameAfterItsAddress)
{
    Load();
    // An empty answer takes the host as the name, and a given one is trimmed, so the entries are
    // called HeicToJpg.com and Converter.
    for (const QString& name : {QString(""), QString("  Converter  ")}) {
        SCOPED_TRACE(name.toStdString());
        Page->AddWebClick();
        Answer("www.HeicToJpg.com");
        // The name's question opens once the address's bar has closed.
        EXPECT_EQ(Page->AskQuestion(), "");
        ASSERT_TRUE(WaitUntil([this] { return !Page->AskQuestion().isEmpty(); }));
        EXPECT_EQ(Page->AskQuestion(), "Name for https://www.HeicToJpg.com/:");
        EXPECT_EQ(AskEdit()->text(), "HeicToJpg.com");
        Answer(name);
    }
    // The same address twice is two websites.
    const TAppsProfile saved = Saved();
    ASSERT_EQ(saved.Entries.size(), 2);
    EXPECT_EQ(saved.Entries[0].Name, "HeicToJpg.com");
    EXPECT_EQ(saved.Entries[1].Name, "Converter");
    EXPECT_EQ(saved.Entries[1].Url, "https://www.HeicToJpg.com/");
    EXPECT_EQ(saved.Entries[1].Group, "Websites");
    EXPECT_EQ(LastStatus(), "Added Converter to Websites.");

    // Cancelling the name adds nothing.
    Page->AddWebClick();
    Answer("example.org");
    ASSERT_TRUE(WaitUntil([this] { return !Page->AskQuestion().isEmpty(); }));
    Page->AskCancelClick();
    EXPECT_EQ(Page->Profile().Entries.size(), 2);
}

// ---- installs --------------------------------------------------------------------------------------

TEST_F(AppsAddingTest, AMissingAppOpensItsInstallMenuAtItsTile)
{
    Load("{\"apps\": [], \"showMissing\": true}");
    // The scan ends without a program, which leaves the catalog apps missing; showMissing keeps
    // them in view.
    FinishScan();
    const int putty = Index("cat.putty");
    ASSERT_GE(putty, 0);
    ASSERT_TRUE(Page->Apps()[putty].NotInstalled);

    // Without winget here, no winget entry; every entry without an icon.
    Page->Launch(putty, false);
    ASSERT_EQ(Menus.size(), 1);
    // The app's name comes before the install items, so a menu index is one higher than the
    // item's: page 2, find 3, browse 4. With winget here, winget takes 3 and find and browse move
    // up by one.
    EXPECT_EQ(Menus[0].Captions, (QStringList{"PuTTY", "Not on this computer",
                                              "Open the download page (chiark.greenend.org.uk)",
                                              "Find it on this computer...", "Browse for it..."}));
    ASSERT_EQ(Menus[0].Icons.size(), Menus[0].Captions.size());
    for (const TMenuIcon& icon : Menus[0].Icons)
        EXPECT_TRUE(icon.Glyph == 0 && !icon.Picture);
    EXPECT_FALSE(Menus[0].Actions[0]);
    EXPECT_FALSE(Menus[0].Actions[1]);
    // The point lies 8 units inside the tile's lower-left corner.
    const int tile = int(Page->TileApps().indexOf(putty));
    ASSERT_GE(tile, 0);
    const QRect r = Page->Layout().Tiles[tile];
    // QRect::bottom() is the last row inside, so 1 is added to reach the edge: a tile at y 100
    // with height 40 has bottom() 139, and the point lies at 139 + 1 - 8 = 132.
    const QPoint inArea(r.left() + 8, r.bottom() + 1 - 8);
    EXPECT_EQ(Menus[0].At.toPoint(), Page->TileArea()->mapTo(Page.get(), inArea));

    // Started again at once: the menu again (the repeat guard is not for it).
    Page->Launch(putty, false);
    EXPECT_EQ(Menus.size(), 2);
    EXPECT_TRUE(Starts.isEmpty());

    // "Find it on this computer..." looks for the app by its name; what its title suggests,
    // Browse, is there and picks the copy for this app.
    Menus[0].Actions[3]();
    EXPECT_EQ(Page->TitleText(), "Looking for \"PuTTY\"...");
    WaitForTitle("Nothing found");
    auto* browse = Page->findChild<QPushButton*>("AppsFindBrowse");
    ASSERT_TRUE(browse && browse->isVisible());
    Picked = MakeProgram("x/putty");
    browse->click();
    EXPECT_EQ(Picks.size(), 2);
    EXPECT_TRUE(Page->Profile().Entries.isEmpty());
    EXPECT_EQ(ReadComputerValue("Apps", "cat.putty"), Picked);
    if (Page->Finding())
        Page->BackClick();

    // "Browse for it..." makes the file picked the copy this computer starts: the list stays.
    Picked = MakeProgram("z/putty");
    Menus[0].Actions[4]();
    EXPECT_EQ(Picks.size(), 4);
    EXPECT_TRUE(Page->Profile().Entries.isEmpty());

    // An app whose program file is another system's name is looked for by its name too.
    const int sevenZip = Index("cat.sevenzip");
    ASSERT_GE(sevenZip, 0);
    Page->Launch(sevenZip, false);
    Menus.last().Actions[3]();
    EXPECT_EQ(Page->TitleText(), "Looking for \"7-Zip\"...");
    WaitForTitle("Nothing found");
}

TEST_F(AppsAddingTest, TheDownloadPageOpensInTheBrowserAndMarksAnInstall)
{
    Load("{\"apps\": [], \"showMissing\": true}");
    FinishScan();
    Page->Launch(Index("cat.putty"), false);
    ASSERT_EQ(Menus.size(), 1);
    // Kept as a copy, because the same action is run twice, first failing and then succeeding.
    const auto openPage = Menus[0].Actions[2];

    openPage();
    ASSERT_EQ(Starts.size(), 1);
    EXPECT_EQ(Starts[0].File, "https://www.chiark.greenend.org.uk/~sgtatham/putty/latest.html");
    EXPECT_EQ(Starts[0].Prefixes, WebAddressPrefixes());
    EXPECT_EQ(LastStatus(), "Opening the download page of PuTTY...");
    Starts[0].Done("no browser");
    EXPECT_EQ(Statuses.last(), qMakePair(QString("Could not open the download page of PuTTY: no browser"), true));
    // A browser that did not open marks no install, so the time stays 0.
    EXPECT_EQ(Page->InstallAt(), 0);

    openPage();
    ASSERT_EQ(Starts.size(), 2);
    Starts[1].Done("");
    EXPECT_EQ(Statuses.last(), qMakePair(QString("Opened the download page of PuTTY in your browser. After installing "
                                                 "it, click Look for apps again."),
                                         false));
    EXPECT_GT(Page->InstallAt(), 0);

    // An app without a download page opens nothing.
    Page->OpenDownloadPage(Index("cat.dopus"));
    EXPECT_EQ(Starts.size(), 2);
}

TEST_F(AppsAddingTest, WingetAsksWithTheExactArgumentsAndReportsItsStart)
{
    // The installer has to be in place before the menu is built, since the winget entry depends on
    // it.
    SetPackageInstaller(Installer);
    Load("{\"apps\": [], \"showMissing\": true}");
    FinishScan();
    Page->Launch(Index("cat.putty"), false);
    ASSERT_EQ(Menus.size(), 1);
    ASSERT_EQ(Menus[0].Captions.value(3), "Install with winget...");
    const QPointF at = Menus[0].At;
    Menus[0].Actions[3]();
    ASSERT_EQ(Menus.size(), 2);
    EXPECT_EQ(Menus[1].Captions,
              (QStringList{"Install PuTTY with winget?",
                           "It runs in its own window: winget install --id PuTTY.PuTTY --exact --source winget",
                           "Yes, install it", "Cancel"}));
    EXPECT_EQ(Menus[1].At, at);
    EXPECT_TRUE(Menus[1].Icons.isEmpty());
    const auto yes = Menus[1].Actions[2];

    // A failed start leaves the install time as it was.
    Installer->Outcome = kNoWinget;
    yes();
    EXPECT_EQ(LastStatus(), "Starting winget to install PuTTY...");
    // The status set above is no error, so the flag turns true only when the installer's answer
    // has arrived.
    ASSERT_TRUE(WaitUntil([this] { return Statuses.last().second; }));
    EXPECT_EQ(LastStatus(), "Could not start winget for PuTTY: winget is not available on this system");
    EXPECT_EQ(Page->InstallAt(), 0);

    // Changed only after the first attempt has answered, because Install reads it when it runs,
    // not when yes() is called.
    Installer->Outcome.clear();
    yes();
    ASSERT_TRUE(WaitUntil([this] { return LastStatus().startsWith("winget is installing"); }));
    EXPECT_EQ(LastStatus(), "winget is installing PuTTY in its own window. When it is done, close that window; "
                            "Pelidorion then looks for the app again.");
    EXPECT_GT(Page->InstallAt(), 0);
    // The start of winget is noted, but the look for apps that follows its end has not happened.
    EXPECT_EQ(Page->InstallScanAt(), 0);
    // The id is recorded before the outcome is returned, so the failed attempt counts as well.
    EXPECT_EQ(Installer->Ids(), (QStringList{"PuTTY.PuTTY", "PuTTY.PuTTY"}));
}
