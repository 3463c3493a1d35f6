#include "app/BuildSteps.h"

#include "app/MainForm.h"
#include "platform/Errors.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <QApplication>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::ReadFileBytes;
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
class FirstPictureTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override
    {
        pelidor::test::ResetWindowState();
        TMainFormParts& parts = MainFormParts();
        parts.FinishAfterFirstPicture = true;
        parts.BuildSettings = [](TMainForm& form) {
            form.AddPage(QStringLiteral("Settings"))->setObjectName(QStringLiteral("SettingsBuilt"));
        };
        parts.CreateShell = [this](TMainForm&) { Steps << QStringLiteral("tray"); };
        parts.SetUpHover = [this](TMainForm& form) {
            Steps << (form.findChild<QWidget*>(QStringLiteral("SettingsBuilt")) ? QStringLiteral("hover after Settings")
                                                                                 : QStringLiteral("hover before Settings"));
        };
    }
    void TearDown() override { pelidor::test::ResetWindowState(); }
    void StartOn(int page)
    {
        QDir().mkpath(Env.ConfigFolder());
        WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"),
                       QStringLiteral("[Window]\nStartPage=%1\nStartFollowLast=0\n").arg(page).toUtf8());
    }
    QStringList LogLines() const
    {
        QStringList lines;
        for (const QString& line : QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log")))
                                       .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line.mid(21);
        return lines;
    }
    QStringList Steps;
};

}  // namespace

TEST_F(FirstPictureTest, TheSettingsPageTrayAndHoverWaitForTheFirstPictureAndKeepTheirPlaces)
{
    for (int start : {int(piToday), int(piCustomers)}) {
        SCOPED_TRACE(start);
        StartOn(start);
        Steps.clear();
        auto form = std::make_unique<TMainForm>();
        QTabWidget* tabs = form->Tabs();
        ASSERT_EQ(tabs->count(), 7);
        EXPECT_EQ(tabs->currentIndex(), start);
        QWidget* front = tabs->currentWidget();
        EXPECT_EQ(tabs->tabText(piSettings), QLatin1String("Settings"));
        EXPECT_EQ(tabs->widget(piSettings)->objectName(), QString());  // a place kept for it
        EXPECT_FALSE(form->StartFinished());
        EXPECT_TRUE(Steps.isEmpty());
        EXPECT_FALSE(LogLines().contains(QStringLiteral("Window built.")));

        int pageChanges = 0;
        QObject::connect(tabs, &QTabWidget::currentChanged, form.get(), [&] { ++pageChanges; });
        form->show();
        ASSERT_TRUE(WaitUntil([&] { return form->StartFinished(); }, 5000));
        EXPECT_EQ(Steps, QStringList({"hover after Settings", "tray"}));
        ASSERT_EQ(tabs->count(), 7);
        EXPECT_EQ(tabs->widget(piSettings)->objectName(), QLatin1String("SettingsBuilt"));
        EXPECT_EQ(tabs->tabText(piSettings), QLatin1String("Settings"));
        EXPECT_EQ(tabs->tabText(piCustomers), QLatin1String("Customers"));
        EXPECT_EQ(tabs->currentIndex(), start);
        EXPECT_EQ(tabs->currentWidget(), front);
        EXPECT_EQ(pageChanges, 0);

        const QStringList lines = LogLines();
        const auto at = [&](const char* line) { return lines.indexOf(QLatin1String(line)); };
        ASSERT_GE(at("Window shown."), 0);
        EXPECT_LT(at("Start: building the start page..."), at("Window shown."));
        EXPECT_LT(at("Window shown."), at("Start: building the Settings page..."));
        EXPECT_LT(at("Start: building the Settings page..."), at("Start: building the hover hints..."));
        EXPECT_LT(at("Start: building the hover hints..."), at("Start: tray icon, hotkey and watchdog..."));
        EXPECT_EQ(lines.last(), QLatin1String("Window built."));
        EXPECT_EQ(lines.count(QStringLiteral("Start: building the Settings page...")), 1);
        form.reset();
        QFile::remove(Env.ConfigFolder() + QStringLiteral("/pelidor.log"));
    }
}

TEST_F(FirstPictureTest, AWindowThatStartsOnSettingsBuildsItAtOnceAndTheStartCheckFinishesAnUnshownOne)
{
    StartOn(piSettings);
    {
        TMainForm form;
        EXPECT_EQ(form.Tabs()->widget(piSettings)->objectName(), QLatin1String("SettingsBuilt"));
        EXPECT_EQ(Steps, QStringList({"hover after Settings"}));
        EXPECT_FALSE(form.StartFinished());  // the tray still waits
        form.StartCheck();
        EXPECT_TRUE(form.StartFinished());
        EXPECT_EQ(Steps, QStringList({"hover after Settings", "tray"}));
    }
    // Without the program's start everything is built in the constructor.
    StartOn(piToday);
    Steps.clear();
    MainFormParts().FinishAfterFirstPicture = false;
    TMainForm form;
    EXPECT_TRUE(form.StartFinished());
    EXPECT_EQ(Steps, QStringList({"hover after Settings", "tray"}));
    EXPECT_EQ(LogLines().last(), QLatin1String("Window built."));
}
