#include "app/BuildSteps.h"

#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "platform/Errors.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/WindowStandIns.h"
#include "support/WindowState.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <algorithm>

#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::ReadFileBytes;
using pelidor::test::TStandInPages;
using pelidor::test::TStandInParts;
using pelidor::test::WaitUntil;
using pelidor::test::WriteFileBytes;

TEST(BuildSteps, StartPageRule)
{
    const auto all = [](int) { return true; };
    // Server mode without the area "msp": Today, Computers, Alerts and Customers are closed.
    const auto officeOnly = [](int i) { return i == 3 || i == 4 || i == 5; };
    const auto onlySettings = [](int i) { return i == 5; };
    struct Case {
        int Start;
        bool FollowLast;
        int Last;
        std::function<bool(int)> Usable;
        int Expected;
    } cases[] = {
        {2, false, 4, all, 2},          // the configured page
        {2, true, 4, all, 4},           // the last page
        {2, true, 5, all, 2},           // never Settings as the last page
        {2, true, 7, all, 2},           // the last page must be a tab
        {2, true, -1, all, 2},
        {0, false, 0, all, 0},          // Today
        {9, false, 0, all, 0},          // beyond the last tab: Today
        {-3, false, 0, all, 0},
        {1, false, 0, officeOnly, 3},   // closed to the user: the first open page
        {1, true, 2, officeOnly, 3},    // a closed last page is not taken
        {1, true, 4, officeOnly, 4},
        {0, false, 0, onlySettings, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseStartPage(c.Start, c.FollowLast, c.Last, 7, 5, c.Usable), c.Expected)
            << c.Start << " " << c.FollowLast << " " << c.Last;
    // No tab usable at all: the last tab.
    EXPECT_EQ(ChooseStartPage(1, false, 0, 7, 5, [](int) { return false; }), 6);
    EXPECT_EQ(ChooseStartPage(1, false, 0, 0, 5, [](int) { return false; }), 0);
}

TEST(BuildSteps, FailureLineAndStartCheckText)
{
    EXPECT_EQ(FailedStepLine(QStringLiteral("the menu"), EFileError(QStringLiteral("No icon."))),
              QStringLiteral("Building the menu: EFileError: No icon.\r\n"));
    EXPECT_EQ(StartCheckBoxText(QStringLiteral("A\r\nB\r\n"), QStringLiteral("/home/t/.config/Quorvane/Pelidor/pelidor.log")),
              QStringLiteral("Something went wrong while Pelidorion started. It may still work in part.\r\n\r\nA\r\nB\r\n"
                             "\r\nLog file: /home/t/.config/Quorvane/Pelidor/pelidor.log"));
}

namespace {

// The program's start: the window is shown before what its first picture does not need.
// Every page's builder is a stand-in that names its tab "<Title>Built" and notes its build;
// the windows are made with them (Window()).
class FirstPictureTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override { Fresh(); }
    // The process as at its start (a main window that goes leaves it shutting down), and
    // the stand-ins for the windows made next.
    void Fresh()
    {
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        pelidor::test::ResetWindowState();
        InstallLocalBackend();
        MainFormParts().FinishAfterFirstPicture = true;
        Pages = std::make_shared<TStandInPages>();
        Parts = std::make_shared<TStandInParts>();
        // A page's builder takes the window as pages see it.
        auto builder = [this](int index) {
            return [this, index](TPageWindow& form) {
                QWidget* tab = form.AddPage(PageTitle(index));
                tab->setObjectName(PageTitle(index) + QStringLiteral("Built"));
                Steps << PageTitle(index);
                QObject::connect(form.Events(), &TWindowEvents::StoreChanged, tab,
                                 [this, index](int what) { Heard << QStringLiteral("%1 %2").arg(PageTitle(index)).arg(what); });
            };
        };
        for (int index = 0; index < piPageCount; ++index)
            Pages->Builders[index] = builder(index);
        Parts->Shell = [this](TMainForm&) { Steps << QStringLiteral("tray"); };
        Parts->Hover = [this](TMainForm& form) {
            Steps << (BuiltPages(form).size() == piPageCount ? QStringLiteral("hover after the pages")
                                                             : QStringLiteral("hover before a page"));
        };
    }
    void TearDown() override
    {
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        pelidor::test::ResetWindowState();
    }
    void StartOn(int page, const QString& more = QString())
    {
        Fresh();
        QDir().mkpath(Env.ConfigFolder());
        WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"),
                       QStringLiteral("[Window]\nStartPage=%1\nStartFollowLast=0\n%2").arg(page).arg(more).toUtf8());
        QFile::remove(Env.ConfigFolder() + QStringLiteral("/pelidor.log"));
        Steps.clear();
        Heard.clear();
    }
    QStringList LogLines() const
    {
        QStringList lines;
        for (const QString& line : QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log")))
                                       .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line.mid(21);
        return lines;
    }
    // The indexes whose tab holds its built page (each in its own place).
    static QList<int> BuiltPages(TMainForm& form)
    {
        QList<int> built;
        for (int index = 0; index < form.Tabs()->count(); ++index)
            if (form.Tabs()->widget(index)->objectName() == PageTitle(index) + QStringLiteral("Built"))
                built << index;
        return built;
    }
    static QString BuildLine(int page) { return QStringLiteral("Start: building the %1 page...").arg(PageTitle(page)); }
    std::unique_ptr<TMainForm> Window() { return std::make_unique<TMainForm>(Parts, Pages); }
    std::shared_ptr<TStandInPages> Pages;
    std::shared_ptr<TStandInParts> Parts;
    QStringList Steps;
    QStringList Heard;
};

}  // namespace

TEST_F(FirstPictureTest, EveryPageButTheStartPageWaitsForTheFirstPictureInItsPlace)
{
    // With computer data, so that no cover lies over the start page.
    for (int start : {int(piToday), int(piCustomers), int(piComputers)}) {
        SCOPED_TRACE(start);
        StartOn(start, QStringLiteral("[Server]\nMode=standalone\nStandaloneData=demo\n"));
        auto form = Window();
        QTabWidget* tabs = form->Tabs();
        ASSERT_EQ(tabs->count(), int(piPageCount));
        EXPECT_EQ(tabs->currentIndex(), start);
        QWidget* front = tabs->currentWidget();
        const QList<int> builtFirst = {start};
        EXPECT_EQ(BuiltPages(*form), builtFirst);
        QStringList waiting;
        for (int index = 0; index < piPageCount; ++index) {
            EXPECT_EQ(tabs->tabText(index), PageTitle(index));  // a place kept under its title
            EXPECT_EQ(form->PageWaits(index), !builtFirst.contains(index)) << index;
            if (form->PageWaits(index))
                waiting << PageTitle(index);
        }
        EXPECT_EQ(Steps, QStringList({PageTitle(start)}));
        EXPECT_FALSE(form->StartFinished());
        EXPECT_FALSE(LogLines().contains(QStringLiteral("Window built.")));

        int pageChanges = 0;
        QObject::connect(tabs, &QTabWidget::currentChanged, form.get(), [&] { ++pageChanges; });
        form->show();
        ASSERT_TRUE(WaitUntil([&] { return form->StartFinished(); }, 5000));
        // The others in their order, then the hover hints over all of them, then the tray.
        EXPECT_EQ(Steps.mid(1), waiting + QStringList({"hover after the pages", "tray"}));
        ASSERT_EQ(tabs->count(), int(piPageCount));
        EXPECT_EQ(BuiltPages(*form).size(), int(piPageCount));
        for (int index = 0; index < piPageCount; ++index)
            EXPECT_EQ(tabs->tabText(index), PageTitle(index));
        EXPECT_EQ(tabs->currentIndex(), start);
        EXPECT_EQ(tabs->currentWidget(), front);
        EXPECT_EQ(pageChanges, 0);

        const QStringList lines = LogLines();
        const auto at = [&](const QString& line) { return lines.indexOf(line); };
        ASSERT_GE(at(QStringLiteral("Window shown.")), 0);
        EXPECT_LT(at(QStringLiteral("Start: building the start page...")), at(QStringLiteral("Window shown.")));
        EXPECT_LT(at(BuildLine(start)), at(QStringLiteral("Window shown.")));
        int previous = at(QStringLiteral("Window shown."));
        for (const QString& title : waiting) {
            const int line = at(QStringLiteral("Start: building the %1 page...").arg(title));
            EXPECT_LT(previous, line) << title.toStdString();
            EXPECT_EQ(lines.count(QStringLiteral("Start: building the %1 page...").arg(title)), 1);
            previous = line;
        }
        EXPECT_LT(previous, at(QStringLiteral("Start: building the hover hints...")));
        EXPECT_LT(at(QStringLiteral("Start: building the hover hints...")),
                  at(QStringLiteral("Start: tray icon, hotkey and watchdog...")));
        EXPECT_EQ(lines.last(), QLatin1String("Window built."));
        form.reset();
    }
}

// After the first picture the waiting pages are built one per turn of the event loop: what
// comes meanwhile (a click, a key, a paint) waits for one page at most, not for all of them.
TEST_F(FirstPictureTest, TheWaitingStepsRunOnePerTurnOfTheEventLoop)
{
    StartOn(piToday, QStringLiteral("[Server]\nMode=standalone\nStandaloneData=demo\n"));
    // Each waiting page queues a call as it is built, which notes how many steps had run
    // by the time the event loop came round to it.
    QList<qsizetype> seen;
    // Each builder is wrapped by one that notes the turn of the event loop.
    auto noting = [this, &seen](std::function<void(TMainForm&)>& slot) {
        slot = [this, &seen, build = slot](TMainForm& form) {
            build(form);
            QMetaObject::invokeMethod(form.Tabs(), [this, &seen] { seen << Steps.size(); }, Qt::QueuedConnection);
        };
    };
    for (int index : {piComputers, piAlerts, piApps, piDocuments, piSettings, piCustomers})
        noting(Pages->Builders[index]);
    auto form = Window();
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return form->StartFinished() && seen.size() == 6; }, 5000));
    EXPECT_EQ(seen, QList<qsizetype>({2, 3, 4, 5, 6, 7}));  // Today first, then one page at a time
    EXPECT_EQ(Steps.mid(1), QStringList({"Computers", "Alerts", "Apps", "Documents", "Settings", "Customers",
                                         "hover after the pages", "tray"}));
    // The start check, which finishes a start that did not, finds nothing left to run.
    form->StartCheck();
    EXPECT_EQ(Steps.size(), 9);
    form.reset();
}

// A page built by its waiting step may leave the rest of its build to the next turn of the
// event loop; showing the page in between finishes it at once, and only once.
TEST_F(FirstPictureTest, APageBuiltInTwoPartsFinishesInTheNextStepOrWhenShownBefore)
{
    for (const bool showBetween : {false, true}) {
        SCOPED_TRACE(showBetween);
        StartOn(piToday, QStringLiteral("[Server]\nMode=standalone\nStandaloneData=demo\n"));
        bool restWaited = false;
        Pages->Builders[piSettings] = [this, &restWaited, showBetween, build = Pages->Builders[piSettings]](
                                          TMainForm& form) {
            build(form);
            form.FinishPageLater(piSettings, QStringLiteral("the rest"), [this] { Steps << QStringLiteral("rest"); });
            QMetaObject::invokeMethod(
                form.Tabs(),
                [this, &form, &restWaited, showBetween] {
                    restWaited = form.PageHasRest(piSettings) && !Steps.contains(QStringLiteral("rest"));
                    if (showBetween) {
                        form.ShowPage(piSettings);
                        EXPECT_FALSE(form.PageHasRest(piSettings));
                        EXPECT_EQ(Steps.last(), QStringLiteral("rest"));
                    }
                },
                Qt::QueuedConnection);
        };
        auto form = Window();
        form->show();
        ASSERT_TRUE(WaitUntil([&] { return form->StartFinished() && Steps.contains(QStringLiteral("tray")); }, 5000));
        EXPECT_TRUE(restWaited);
        EXPECT_EQ(Steps.mid(1), QStringList({"Computers", "Alerts", "Apps", "Documents", "Settings", "rest",
                                             "Customers", "hover after the pages", "tray"}));
        EXPECT_EQ(LogLines().filter(QStringLiteral("Start: the rest done")).size(), 1);
        form.reset();
    }
}

// Where the page is not built by its waiting step (asked for first, or the start check
// finishing a start), the rest is not left for later.
TEST_F(FirstPictureTest, APageBuiltOutsideItsStepIsBuiltWhole)
{
    for (const bool askedFor : {true, false}) {
        SCOPED_TRACE(askedFor);
        StartOn(piToday);
        Pages->Builders[piSettings] = [this, build = Pages->Builders[piSettings]](TMainForm& form) {
            build(form);
            form.FinishPageLater(piSettings, QStringLiteral("the rest"), [this] { Steps << QStringLiteral("rest"); });
        };
        auto form = Window();
        if (askedFor)
            form->ShowPage(piSettings);
        else
            form->StartCheck();
        ASSERT_TRUE(Steps.contains(QStringLiteral("Settings")));
        EXPECT_EQ(Steps.indexOf(QStringLiteral("rest")), Steps.indexOf(QStringLiteral("Settings")) + 1);
        EXPECT_FALSE(form->PageHasRest(piSettings));
        EXPECT_EQ(Steps.count(QStringLiteral("rest")), 1);
        form.reset();
    }
}

TEST_F(FirstPictureTest, APageAskedForBeforeTheFirstPictureIsBuiltThenInItsPlaceAndOnlyOnce)
{
    struct Case {
        int Start;
        int Asked;
    } cases[] = {{piToday, piComputers}, {piToday, piAlerts},    {piToday, piDocuments},
                 {piToday, piSettings},  {piToday, piCustomers}, {piCustomers, piToday}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Asked);
        StartOn(c.Start);
        auto form = Window();
        QTabWidget* tabs = form->Tabs();
        ASSERT_TRUE(form->PageWaits(c.Asked));
        form->ShowPage(c.Asked);
        EXPECT_FALSE(form->PageWaits(c.Asked));
        EXPECT_EQ(tabs->currentIndex(), c.Asked);
        QWidget* page = tabs->currentWidget();
        EXPECT_EQ(page->objectName(), PageTitle(c.Asked) + QStringLiteral("Built"));
        EXPECT_EQ(tabs->count(), int(piPageCount));
        EXPECT_FALSE(LogLines().contains(QStringLiteral("Window shown.")));

        form->show();
        ASSERT_TRUE(WaitUntil([&] { return form->StartFinished(); }, 5000));
        EXPECT_EQ(tabs->currentWidget(), page);
        EXPECT_EQ(tabs->widget(c.Asked), page);
        EXPECT_EQ(BuiltPages(*form).size(), int(piPageCount));
        EXPECT_EQ(Steps.count(PageTitle(c.Asked)), 1);
        EXPECT_EQ(LogLines().count(BuildLine(c.Asked)), 1);
        // Asked for again: the same page.
        form->ShowPage(c.Start);
        form->ShowPage(c.Asked);
        EXPECT_EQ(tabs->currentWidget(), page);
        form.reset();
    }

    // A Settings tab asked for: the page is there to select it.
    StartOn(piToday);
    QStringList selected;
    Parts->SelectTab = [&](TMainForm& form, int tab) {
        selected << QStringLiteral("%1 %2").arg(tab).arg(form.PageWaits(piSettings) ? "waiting" : "built");
    };
    TMainForm form(Parts, Pages);
    form.ShowSettingsTab(2);
    EXPECT_EQ(selected, QStringList({"2 built"}));
    EXPECT_EQ(form.SettingsTab(), 2);
}

TEST_F(FirstPictureTest, APageBuiltLaterGetsItsCoverAndHearsAListThatCameWhileItWaited)
{
    // No computer data: the covers lie over Today, Computers, Alerts and Customers, also
    // over those built after the first picture.
    StartOn(piToday);
    {
        TMainForm form(Parts, Pages);
        form.FinishStart();
        ASSERT_EQ(form.ConnectCovers().size(), 4);
        for (int index : {int(piToday), int(piComputers), int(piAlerts), int(piCustomers)}) {
            auto* cover = form.Tabs()->widget(index)->findChild<QWidget*>(QStringLiteral("ConnectCover"));
            ASSERT_TRUE(cover) << index;
            EXPECT_TRUE(form.ConnectCovers().contains(cover));
            EXPECT_FALSE(cover->isHidden());
        }
        form.UpdateConnectCovers();  // every cover is a live one
    }

    // The sample list reaches the store before the first picture: the pages built then
    // hear it once they are there; the start page heard it when it came.
    StartOn(piToday, QStringLiteral("[Server]\nMode=standalone\nStandaloneData=demo\n"));
    TMainForm form(Parts, Pages);
    EXPECT_EQ(form.ConnLabel()->text(), QLatin1String("Standalone (sample data)"));
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }, 5000));
    WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
    EXPECT_EQ(Heard, QStringList({"Today 0"}));
    form.FinishStart();
    EXPECT_FALSE(form.PageWaits(piComputers));
    EXPECT_TRUE(Heard.contains(QStringLiteral("Computers 0")));
    EXPECT_TRUE(Heard.contains(QStringLiteral("Alerts 0")));
    EXPECT_TRUE(Heard.contains(QStringLiteral("Apps 0")));
    EXPECT_TRUE(Heard.contains(QStringLiteral("Customers 0")));
    for (int index = 0; index < piPageCount; ++index)
        EXPECT_FALSE(form.Tabs()->widget(index)->findChild<QWidget*>(QStringLiteral("ConnectCover"))
                         && !form.Tabs()->widget(index)->findChild<QWidget*>(QStringLiteral("ConnectCover"))->isHidden())
            << index;
    // Without a list on the way nothing is heard again.
    Heard.clear();
    StartOn(piToday);
    TMainForm quiet(Parts, Pages);
    quiet.FinishStart();
    EXPECT_EQ(Heard, QStringList());
}

TEST_F(FirstPictureTest, AStartPageUnderItsCoverWaitsForTheFirstPictureBehindTheCover)
{
    const auto shownCover = [](QWidget* tab) {
        auto* cover = tab->findChild<QWidget*>(QStringLiteral("ConnectCover"), Qt::FindDirectChildrenOnly);
        return cover && !cover->isHidden() ? cover : nullptr;
    };
    // The window's list holds that many covers, each over a computer page of the window.
    const auto coversLive = [](TMainForm& form, int count) {
        for (QWidget* cover : form.ConnectCovers()) {
            const int index = form.Tabs()->indexOf(cover->parentWidget());
            if (index < 0 || !TMainForm::IsCoveredPage(index))
                return false;
        }
        return form.ConnectCovers().size() == count;
    };
    for (int start : {int(piToday), int(piCustomers)}) {
        SCOPED_TRACE(start);
        StartOn(start);
        auto form = Window();
        QTabWidget* tabs = form->Tabs();
        EXPECT_EQ(tabs->currentIndex(), start);
        EXPECT_TRUE(form->PageWaits(start));
        EXPECT_EQ(Steps, QStringList());
        ASSERT_TRUE(shownCover(tabs->widget(start)));
        EXPECT_TRUE(coversLive(*form, 1));  // the other pages get theirs when they are built

        form->show();
        ASSERT_TRUE(WaitUntil([&] { return form->StartFinished(); }, 5000));
        EXPECT_EQ(BuiltPages(*form).size(), int(piPageCount));
        EXPECT_EQ(Steps.count(PageTitle(start)), 1);
        EXPECT_EQ(tabs->currentIndex(), start);
        EXPECT_TRUE(shownCover(tabs->widget(start)));
        EXPECT_TRUE(coversLive(*form, 4));
        const QStringList lines = LogLines();
        EXPECT_GT(lines.indexOf(BuildLine(start)), lines.indexOf(QStringLiteral("Window shown.")));
        form->UpdateConnectCovers();  // every cover is a live one
        form.reset();
    }

    // Sample data chosen before the first picture: the page is built before its cover goes.
    StartOn(piToday);
    TMainForm form(Parts, Pages);
    ASSERT_TRUE(form.PageWaits(piToday));
    form.CoverSampleClick();
    EXPECT_FALSE(form.PageWaits(piToday));
    EXPECT_EQ(BuiltPages(form), QList<int>({int(piToday)}));
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piToday));
    EXPECT_FALSE(shownCover(form.Tabs()->widget(piToday)));
    EXPECT_TRUE(coversLive(form, 1));
}

TEST_F(FirstPictureTest, AWindowThatStartsOnSettingsBuildsItAtOnceAndTheStartCheckFinishesAnUnshownOne)
{
    StartOn(piSettings);
    {
        TMainForm form(Parts, Pages);
        EXPECT_EQ(form.Tabs()->widget(piSettings)->objectName(), QLatin1String("SettingsBuilt"));
        EXPECT_EQ(Steps, QStringList({"Settings"}));
        EXPECT_FALSE(form.StartFinished());  // the other pages, the hover hints and the tray still wait
        form.StartCheck();
        EXPECT_TRUE(form.StartFinished());
        EXPECT_EQ(Steps.mid(1), QStringList({"Today", "Computers", "Alerts", "Apps", "Documents", "Customers",
                                             "hover after the pages", "tray"}));
    }
    // Without the program's start everything is built in the constructor.
    StartOn(piToday);
    MainFormParts().FinishAfterFirstPicture = false;
    TMainForm form(Parts, Pages);
    EXPECT_TRUE(form.StartFinished());
    EXPECT_EQ(Steps, QStringList({"Today", "Computers", "Alerts", "Apps", "Documents", "Settings", "Customers",
                                  "hover after the pages", "tray"}));
    EXPECT_EQ(LogLines().last(), QLatin1String("Window built."));
}
