/*
 * Checks the main window's page frame, from the small functions that make its texts and sizes up
 * to the whole window with its history, looks, badge and status line. The first tests call
 * functions and TPageHistory directly, under a fixed clock or locale where the result depends on
 * one. The window tests share a fixture: it resets the window state and installs the local
 * backend, then each test builds a form, drives it by calls, clicks and events, and lets
 * background answers arrive before it reads the widgets. Saved settings, look flags and replaced
 * hooks are set before the form is built, so that the form starts with them.
 */
#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/PageFrame.h"
#include "app/PageHistory.h"
#include "app/PopOutWindow.h"
#include "app/StatusRow.h"
#include "app/shell/TopBar.h"

#include "computers/ComputerStore.h"
#include "computers/NextVisit.h"
#include "core/Api.h"
#include "core/Basics.h"
#include "platform/Errors.h"
#include "core/ServerState.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "sources/LocalBackend.h"
#include "sources/MainHooks.h"
#include "support/TestEnv.h"
#include "support/WindowStandIns.h"
#include "support/WindowState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

#include <tuple>

using namespace pelidor;
using pelidor::test::ClockScope;
using pelidor::test::EnvTest;
using pelidor::test::ManualClock;
using pelidor::test::ReadFileBytes;
using pelidor::test::WaitUntil;

namespace {

// ---- texts of the status row --------------------------------------------------------

TEST(StatusRowTexts, TimeAgoRoundsDownWholeMinutesEitherWay)
{
    const QDateTime base(QDate(2026, 3, 14), QTime(9, 0, 0));
    // The values sit on both sides of each change of unit. 59 * 60 + 59 seconds is one second
    // short of an hour and still gives 59 min. Hours run up to 2879 minutes (47 h 59 min), and
    // days begin at 2880. 4319 minutes, one short of three days, stays at 2 days. The negative
    // case puts the second time before the first and must read like its positive twin.
    const struct {
        qint64 Seconds;
        const char* Text;
    } cases[] = {
        {0, "under a minute"}, {59, "under a minute"}, {60, "1 min"},          {59 * 60 + 59, "59 min"},
        {60 * 60, "1 h"},      {61 * 60, "1 h 1 min"}, {120 * 60, "2 h"},       {2879 * 60, "47 h 59 min"},
        {2880 * 60, "2 days"}, {4319 * 60, "2 days"},  {-61 * 60, "1 h 1 min"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeAgoText(base, base.addSecs(c.Seconds)), QLatin1String(c.Text)) << c.Seconds;
}

TEST(StatusRowTexts, ShortTimeShowsTheDayOnlyWhenItIsNotToday)
{
    // "Today" comes from this clock, so the scope has to live for as long as ShortTimeText is
    // called. The second time below lies less than ten hours before the clock's, yet on another
    // date: the calendar day decides, not the hours that have passed.
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
    ClockScope scope(clock);
    EXPECT_EQ(ShortTimeText(QDateTime(QDate(2026, 3, 14), QTime(0, 5))), QLatin1String("00:05"));
    EXPECT_EQ(ShortTimeText(QDateTime(QDate(2026, 3, 13), QTime(23, 59))), QLatin1String("13 Mar 23:59"));
}

TEST(StatusRowTexts, LocaleShortTimeKeepsTheUsersFormatButNeverTheSecondsOfC)
{
    // Start and End are compared separately because the character between "5:30" and "AM" depends
    // on the locale data. Where there is no AM or PM, both hold the whole text.
    const struct {
        QLocale Locale;
        const char* Start;
        const char* End;
    } cases[] = {
        {QLocale::c(), "05:30", "05:30"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "05:30", "05:30"},
        {QLocale(QLocale::German, QLocale::Germany), "05:30", "05:30"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "5:30", "AM"},
    };
    for (const auto& c : cases) {
        // Lives for one pass, so every case is formatted under its own locale.
        pelidor::test::LocaleScope scope(c.Locale);
        const QString text = LocaleShortTime(QTime(5, 30, 12));
        EXPECT_TRUE(text.startsWith(QLatin1String(c.Start)) && text.endsWith(QLatin1String(c.End)))
            << c.Locale.name().toStdString() << ": " << text.toStdString();
        // The 12 seconds given above occur in neither the hour nor the minutes, so finding "12"
        // would mean that the seconds were printed.
        EXPECT_FALSE(text.contains(QLatin1String("12")));
    }
}

TEST(StatusRowTexts, VersionLabelReadsFilesThenAssetsThenVersion)
{
    // Empty parts leave no words and no gap behind; the version stands alone.
    EXPECT_EQ(VersionLabelText({}, {}, "0.1.255-R"), QLatin1String("Version 0.1.255-R"));
    // The first argument comes with its words, the second is a bare time that gets "Assets
    // refreshed" put before it. Four spaces part the pieces.
    EXPECT_EQ(VersionLabelText("Files read 09:12", "09:30", "0.1.255-R"),
              QLatin1String("Files read 09:12    Assets refreshed 09:30    Version 0.1.255-R"));
    EXPECT_TRUE(VersionLabelHint({}).startsWith(QLatin1String("Files read: when Documents")));
    EXPECT_TRUE(VersionLabelHint("12 of your types").contains(QLatin1String("Choose \"All files\" there")));
}

TEST(PageFrameTexts, BadgeAndAccessMessages)
{
    // 99 is the last number shown as it is; one more turns into "99+", which keeps the text at
    // three characters.
    EXPECT_EQ(BadgeText(99), QLatin1String("99"));
    EXPECT_EQ(BadgeText(100), QLatin1String("99+"));
    EXPECT_EQ(PageDescription("Alerts"), QLatin1String("Computers that need a look"));
    // A title without a description gives an empty text, not a placeholder.
    EXPECT_TRUE(PageDescription("Nothing").isEmpty());
    // The arguments are two pairs of before and after: first for Today, Computers and Alerts, then
    // for Documents and Apps. Here the first group goes from closed to open and the second stays
    // open, so only the first is named.
    EXPECT_EQ(AccessChangeMessage(false, true, true, true),
              QLatin1String("Your access changed: Today, Computers and Alerts are now in the menu."));
    // When something is only lost, the sentence starts with the pages and has no "Your access
    // changed:" before it.
    EXPECT_EQ(AccessChangeMessage(true, true, true, false),
              QLatin1String("Documents and Apps are no longer available to you."));
    EXPECT_EQ(AccessChangeMessage(true, false, false, true),
              QLatin1String("Your access changed: Today, Computers and Alerts are no longer available to you. "
                            "Documents and Apps are now in the menu."));
    // Neither group changes, one staying open and the other closed, so there is nothing to tell.
    EXPECT_TRUE(AccessChangeMessage(true, true, false, false).isEmpty());
}

// The Windows 11 header: the description's lines first fill their row of 22 and the two units
// the header keeps spare, then the header grows by exactly what they need; a larger page
// title font grows the title's row and the header as before.
TEST(PageFrameTexts, WindowsElevenHeaderGrowsOnlyByWhatTheDescriptionsLinesNeed)
{
    // The page title's size ratio and the lines' height; the title's row, the description's, the header.
    const std::tuple<double, int, int, int, int> cases[] = {
        {1, 0, 40, 22, 86},     {1, 16, 40, 22, 86},    {1, 24, 40, 24, 86},
        {1, 25, 40, 25, 87},    {1, 32, 40, 32, 94},    {1, 64, 40, 64, 126},
        {1.5, 16, 60, 22, 129}, {1.5, 60, 60, 60, 142}, {0.1, 16, 8, 22, 52},
    };
    for (const auto& [ratio, text, title, description, header] : cases) {
        // With ratio 1 the parts around the lines take 14 + 40 + 8 = 62, so 24 high lines just
        // fill the 86 and 25 give 87. With ratio 1.5 the header starts at 129, and lines of 60
        // need 14 + 60 + 8 + 60 = 142. With ratio 0.1 the title's row stops at 8 instead of 4, and
        // the rows add up to 14 + 8 + 8 + 22 = 52.
        const TFluentHeaderHeights h = FluentHeaderHeights(ratio, text);
        EXPECT_EQ(std::tuple(h.Title, h.Description, h.Header), std::tuple(title, description, header))
            << ratio << " " << text;
    }
}

// ---- page history ---------------------------------------------------------------------

TEST(PageHistory, KeepsFiftyPlacesWithoutRepeatsAndStepsOverTheCurrentOne)
{
    TPageHistory history;
    history.Remember({0, {}});
    // The same place twice in a row is kept once.
    history.Remember({0, {}});
    EXPECT_EQ(history.Back().size(), 1);
    // Together with the place already held these make 51, one more than the limit. The running
    // number in Sub makes each place differ from the one before, so none is dropped as a repeat.
    for (int i = 1; i <= 50; ++i)
        history.Remember({i % 2 ? 5 : 1, QString::number(i)});
    ASSERT_EQ(history.Back().size(), 50);
    EXPECT_EQ(history.Back().first().Sub, QLatin1String("1"));  // the first place was pushed out

    TPageHistory steps;
    steps.Remember({0, {}});
    steps.Remember({1, {}});
    // Back from page 1: the entry equal to where we are is dropped on the way.
    std::optional<TNavPlace> place = steps.Step(true, {1, {}});
    ASSERT_TRUE(place);
    EXPECT_EQ(place->Page, 0);
    // The place that was left, page 1, is now the one to go forward to.
    EXPECT_EQ(steps.Forward().size(), 1);
    // Forward from page 0 gives back the place the step before had left.
    place = steps.Step(false, {0, {}});
    ASSERT_TRUE(place);
    EXPECT_EQ(place->Page, 1);
    // The forward list is used up, so the step returns no place and the caller has nowhere to go.
    EXPECT_FALSE(steps.Step(false, {1, {}}));
    steps.Remember({3, {}});
    EXPECT_TRUE(steps.Forward().isEmpty());
}

// ---- the window -----------------------------------------------------------------------

class PageFrameTest : public EnvTest {
protected:
    void SetUp() override
    {
        Reset();
        InstallLocalBackend();
    }
    void TearDown() override
    {
        // The test's form is already gone here, but its calls may still be running; they are
        // waited for so that none of them ends in the state that the reset prepares for the next
        // test. The result is not checked, so teardown goes on even when the wait runs out.
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        Reset();
        // Look flags are shared by the whole process, and the next test must not inherit the ones
        // set here.
        pelidor::testing::ResetLook();
    }
    static void Reset() { pelidor::test::ResetWindowState(); }
    // Lets every answer on its way arrive, also those whose done step asks again (the
    // Today counts read the list when the store has none yet).
    static void Settle()
    {
        // The first round lets the calls finish and their done steps run; the second waits for the
        // calls which those done steps started.
        for (int round = 0; round < 2; ++round) {
            WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
            // The condition is never true, so this waits its full time on purpose: a background
            // count of zero does not yet mean that the done steps have run.
            WaitUntil([] { return false; }, 100);
        }
        QApplication::processEvents();
    }
    // Loads before it changes anything, so the fields that the change leaves alone keep their
    // saved values. Call it before building the form that is to start with them.
    void SaveSettings(const std::function<void(TAppSettings&)>& change)
    {
        TAppSettings settings;
        settings.Load();
        change(settings);
        settings.Save();
    }
    // Finds the label by its object name anywhere below the page. It is null for a page without
    // one, so ask only for pages that have a count.
    static QLabel* CountLabel(TMainForm& form, int page)
    {
        return form.Tabs()->widget(page)->findChild<QLabel*>(QStringLiteral("ComputerCount"));
    }
    // Counts the covers that would show if their page did. This works for pages behind the current
    // one and in a form that was never shown, where isVisible() would be false. Each cover's
    // parent must be the tab page itself, or indexOf finds nothing.
    static int VisibleCovers(TMainForm& form)
    {
        int shown = 0;
        for (QWidget* cover : form.ConnectCovers())
            shown += cover->isVisibleTo(form.Tabs()->widget(form.Tabs()->indexOf(cover->parentWidget())));
        return shown;
    }
};

TEST_F(PageFrameTest, SampleDataFillsTheStoreAndThePagesShowIt)
{
    SaveSettings([](TAppSettings& s) { s.StandaloneData = QStringLiteral("demo"); });
    TMainForm form;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
    Settle();
    // The expected number is taken from the store, so the test holds whatever the size of the
    // sample.
    const int count = ComputerStore().Computers()->Count();
    ASSERT_GT(count, 0);
    EXPECT_EQ(CountLabel(form, piToday)->text(), QString::number(count) + QStringLiteral(" computers"));
    EXPECT_EQ(CountLabel(form, piComputers)->text(), QString::number(count) + QStringLiteral(" computers"));
    EXPECT_EQ(VisibleCovers(form), 0);
    // The covers still exist and are only hidden; without this check the zero above could also
    // mean that there are none.
    EXPECT_EQ(form.ConnectCovers().size(), 4);
}

TEST_F(PageFrameTest, WithoutDataTheCoversShowAndShowSampleDataSwitchesToIt)
{
    TMainForm form;
    Settle();
    EXPECT_FALSE(ComputerStore().HasData());
    EXPECT_EQ(VisibleCovers(form), 4);
    // The button is found by its object name, so renaming the object breaks this lookup even if
    // the caption stays.
    QPushButton* sample = form.ConnectCovers()[0]->findChild<QPushButton*>(QStringLiteral("Show sample data"));
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(sample->toolTip().startsWith(QLatin1String("Fills Today, Computers and Alerts")));
    sample->click();
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
    Settle();
    EXPECT_EQ(VisibleCovers(form), 0);
    EXPECT_EQ(form.ConnLabel()->text(), QLatin1String("Standalone (sample data)"));
    // The choice has to be in the settings file itself, not only in the running form, or it would
    // be lost at the next start.
    EXPECT_TRUE(ReadFileBytes(TAppSettings::FileName()).contains("demo"));
    EXPECT_FALSE(CountLabel(form, piComputers)->text().isEmpty());

    // "Connect to a server" opens Settings on its first tab.
    form.ConnectCovers()[1]->findChild<QPushButton*>(QStringLiteral("Connect to a server"))->click();
    ASSERT_TRUE(WaitUntil([&] { return form.Tabs()->currentIndex() == piSettings; }));
    EXPECT_TRUE(form.ShowServerFields());
    EXPECT_EQ(form.SettingsTab(), 0);
}

TEST_F(PageFrameTest, ShowPageKeepsTheLastPageAppliesAccessAndRunsTheHooks)
{
    QList<int> shown;
    int applied = 0;
    auto parts = std::make_shared<pelidor::test::TStandInParts>();
    // Stands in for the real settings step and only counts its calls.
    parts->ApplySettings = [&applied](TMainForm&) { ++applied; };
    TMainForm form(parts);
    QObject::connect(form.Events(), &TWindowEvents::PageShown, [&shown](int page) { shown << page; });
    Settle();
    // Pages shown while the form started are not part of what is checked below.
    shown.clear();

    // -1 and count() are the nearest numbers outside the valid range 0 to count() - 1. Both are
    // ignored: no event is sent and no place is remembered.
    form.ShowPage(-1);
    form.ShowPage(form.Tabs()->count());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(form.History().Back().isEmpty());

    form.ShowPage(piApps);
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piApps));
    EXPECT_TRUE(form.MenuButtons()[piApps]->isChecked());
    EXPECT_FALSE(form.MenuButtons()[piToday]->isChecked());
    form.ShowPage(piApps);  // again: the hook runs, no history entry
    EXPECT_EQ(shown, QList<int>({piApps, piApps}));
    // The one entry is the page the form started on; showing Apps a second time added none.
    EXPECT_EQ(form.History().Back().size(), 1);
    TAppSettings saved;
    saved.Load();
    EXPECT_EQ(saved.LastPage, int(piApps));

    form.ShowPage(piSettings);
    form.ShowPage(piDocuments);
    Settle();
    // One visit to Settings, opened and left again, applies the settings exactly once. The counter
    // was not cleared after the start, so this also shows that neither the start nor the Apps page
    // applied them.
    EXPECT_EQ(applied, 1);
    saved.Load();
    EXPECT_EQ(saved.LastPage, int(piDocuments));

    // Server mode with the areas "none": only Settings is open.
    form.Settings().Mode = QStringLiteral("server");
    // A loopback address, so no request leaves the machine.
    form.Settings().ServerUrl = QStringLiteral("http://127.0.0.1:9");
    form.Settings().ServerAreas = QStringLiteral("none");
    form.Settings().ApplyMode();
    form.ApplyAreas(true);
    // The form stood on Documents, which has just been closed to the user, so it is moved to the
    // page that is still open.
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piSettings));
    EXPECT_FALSE(form.MenuButtons()[piToday]->isVisibleTo(form.MenuPanel()));
    EXPECT_TRUE(form.MenuButtons()[piSettings]->isVisibleTo(form.MenuPanel()));
    form.ShowPage(piComputers);
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piSettings));
    // Only the flag changes and ApplyAreas is not called again, so the next ShowPage passes only
    // if access is looked up at the time of the call.
    form.Settings().ServerAdmin = true;  // an administrator sees every page
    form.ShowPage(piComputers);
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piComputers));
}

TEST_F(PageFrameTest, HistoryStepsWithKeysAndMouseButtons)
{
    // Declared before the form, so it outlives the form, and the hook that refers to it stays
    // usable while the form is destroyed.
    bool overlayOpen = false;
    // Like a real overlay step it tells whether it closed something; true means that the back step
    // is used up by that.
    MainFormParts().CloseOverlays = [&overlayOpen](TPageWindow&) {
        const bool was = overlayOpen;
        overlayOpen = false;
        return was;
    };
    TMainForm form;
    Settle();
    // sendEvent delivers at once and does not take ownership, so the same event on the stack can
    // be sent again and again.
    QKeyEvent altLeft(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier);
    QApplication::sendEvent(&form, &altLeft);
    EXPECT_EQ(form.StatusText(), QLatin1String("Nothing to go back to."));

    form.ShowPage(piApps);
    form.ShowSettingsTab(3);
    Settle();
    ASSERT_EQ(form.Tabs()->currentIndex(), int(piSettings));

    // The places behind are now Today and Apps, with Settings as the current one, so the first
    // step back lands on Apps.
    QApplication::sendEvent(&form, &altLeft);
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piApps));
    overlayOpen = true;  // a back step with an overlay open only closes it
    QApplication::sendEvent(&form, &altLeft);
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piApps));
    // The mouse's buttons step when they are let go.
    const auto click = [&form](Qt::MouseButton button) {
        // A press reports its button among those held down, while the release below reports none,
        // as Qt does for real clicks.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), button, button, Qt::NoModifier);
        QApplication::sendEvent(&form, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&form, &release);
        QApplication::processEvents();
    };
    click(Qt::BackButton);
    // The step to Today also shows that closing the overlay took nothing from the history.
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piToday));

    // Goes from Today to Apps; the key below then goes on to Settings.
    click(Qt::ForwardButton);
    QKeyEvent altRight(QEvent::KeyPress, Qt::Key_Right, Qt::AltModifier);
    QApplication::sendEvent(&form, &altRight);
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piSettings));
    // The tab belongs to the remembered place, so the step restores it together with the page.
    EXPECT_EQ(form.SettingsTab(), 3);
    QApplication::sendEvent(&form, &altRight);
    EXPECT_EQ(form.StatusText(), QLatin1String("Nothing to go forward to."));

    form.SetModalDialog(true);  // a page's dialog keeps the history keys
    QApplication::sendEvent(&form, &altLeft);
    // There are places to go back to, so staying here is due to the dialog alone.
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piSettings));
}

TEST_F(PageFrameTest, MouseHistoryButtonsWorkOverTheListsThatTakeThePressFirst)
{
    TMainForm form;
    Settle();
    // An item view's viewport receives mouse presses before the page or the form does, which makes
    // it the hard case. The page owns the list and deletes it.
    auto* list = new QListWidget(form.Tabs()->widget(piApps));
    list->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    // Leaves Today, Apps and Documents behind the current Apps, so two steps back give Documents
    // and then Apps, each different from the page before it.
    form.ShowPage(piApps);
    form.ShowPage(piDocuments);
    form.ShowPage(piApps);
    form.show();
    Settle();
    // A press reaches no control; the step comes when the button is let go.
    const auto press = [](QWidget* target, Qt::MouseButton button, QEvent::Type type = QEvent::MouseButtonPress) {
        QMouseEvent event(type, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        // Tells whether somebody took the event, which the first check below needs.
        const bool taken = QApplication::sendEvent(target, &event);
        QApplication::processEvents();
        return taken;
    };
    EXPECT_TRUE(press(list->viewport(), Qt::BackButton));
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piApps));
    press(list->viewport(), Qt::BackButton, QEvent::MouseButtonRelease);
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piDocuments));
    // Qt sends a double click in place of the second press, so a handler that knows only presses
    // would miss every other quick click.
    press(list->viewport(), Qt::BackButton, QEvent::MouseButtonDblClick);  // a quick second click steps again
    press(list->viewport(), Qt::BackButton, QEvent::MouseButtonRelease);
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piApps));
    // The step goes to Documents, the next place in the history, and not to Settings, whose button
    // lies under the mouse.
    press(form.MenuButtons()[piSettings], Qt::ForwardButton);
    press(form.MenuButtons()[piSettings], Qt::ForwardButton, QEvent::MouseButtonRelease);
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piDocuments));

    // Other buttons still reach the list; another window's presses are its own.
    press(list->viewport(), Qt::LeftButton);
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piDocuments));
    // Without a parent this list is a window of its own. The form still has places to go back to,
    // so only the foreign window explains why it stays.
    QListWidget elsewhere;
    press(elsewhere.viewport(), Qt::BackButton);
    press(elsewhere.viewport(), Qt::BackButton, QEvent::MouseButtonRelease);
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piDocuments));
}

// Under a Windows 11 page title the description shows whole: on its row of 22 where it fits,
// on as many lines as it needs where the page is narrow or zoomed in, with the header
// growing by those lines and no more; back at 100 % every header is as it was.
TEST_F(PageFrameTest, WindowsElevenHeadersShowTitleAndWholeDescriptionAndTheMenuIsARoundedCard)
{
    // The second flag selects the Windows 11 look, the first one the glossy look used further
    // down.
    pelidor::testing::SetLookFlags(false, true);
    TMainForm form;
    form.resize(800, 600);
    form.show();
    Settle();
    QList<int> firstHeights;
    // The second 100 shows that zooming in leaves nothing behind: its heights must equal those of
    // the first pass.
    for (int zoom : {100, 200, 100}) {
        SCOPED_TRACE(zoom);
        SetContentZoom(zoom);
        ApplyZoomEverywhere(true);
        Settle();
        QList<int> heights;
        int wrapped = 0;
        for (QLabel* title : form.PageHeaders()) {
            // The title's parent is the header, and the header's parent is the tab page. Each page
            // is brought to the front so that its layout has run before it is measured.
            form.ShowPage(form.Tabs()->indexOf(title->parentWidget()->parentWidget()));
            Settle();
            SCOPED_TRACE(title->text().toStdString());
            QWidget* header = title->parentWidget();
            auto* description = header->findChild<QLabel*>(QStringLiteral("PageDescription"));
            ASSERT_NE(description, nullptr);
            EXPECT_EQ(description->text(), PageDescription(title->text()));
            EXPECT_EQ(description->toolTip(), description->text());
            EXPECT_EQ(description->font().pixelSize(), ToPixels(13));  // scaled once by the zoom
            // The title's row begins 24 in from the left and runs to the header's right edge.
            EXPECT_EQ(title->geometry(), QRect(ToPixels(24), ToPixels(14), header->width() - ToPixels(24), ToPixels(40)));
            const QRect lines = description->geometry();
            EXPECT_EQ(lines.topLeft(), QPoint(ToPixels(24), ToPixels(54)));
            // QRect::right() is the last column inside the rectangle, hence the - 1.
            EXPECT_EQ(lines.right(), header->width() - 1);
            // Whole, and no higher than its lines (rounded to a unit) or its row.
            const int needed = description->heightForWidth(lines.width());
            EXPECT_GE(lines.height(), needed);
            EXPECT_LE(lines.height(), std::max(ToPixels(22), needed + ToPixels(1)));
            // The header grows by what the lines need beyond the two units it keeps spare.
            EXPECT_NEAR(header->height(), std::max(ToPixels(86), ToPixels(14 + 40 + 8) + lines.height()), 1);
            wrapped += lines.height() > ToPixels(22);
            heights << header->height();
        }
        // At 100 % the width of 800 must make some descriptions wrap and leave others on one line,
        // or one of the two cases would go untested.
        if (zoom == 100)
            EXPECT_TRUE(wrapped > 0 && wrapped < heights.size()) << wrapped << " of the descriptions wrap";
        else
            EXPECT_GT(wrapped, 1);
        if (firstHeights.isEmpty())
            firstHeights = heights;
        else if (zoom == 100) {
            EXPECT_EQ(heights, firstHeights);
        }
    }
    // A page title font half as large again: the title's row and the header grow with it, and
    // the header still holds the wrapped description.
    TUiFont big = CurrentUiFont(upPageTitle);
    // Zoom is back at 100 here, so the sizes below are plain numbers: 40 * 1.5 = 60 for the title
    // and 86 * 1.5 = 129 for the header.
    big.Size *= 1.5f;
    SetUiFont(upPageTitle, big);
    Settle();
    for (int page : {int(piAlerts), int(piComputers)}) {
        form.ShowPage(page);
        Settle();
        QLabel* title = form.PageHeaders()[page];
        QWidget* header = title->parentWidget();
        QLabel* description = header->findChild<QLabel*>(QStringLiteral("PageDescription"));
        EXPECT_EQ(title->height(), 60);
        // The rows around the description take 14 + 60 + 8 = 82, so the header exceeds 129 only
        // when the description is higher than 47.
        EXPECT_EQ(header->height(), std::max(129, 14 + 60 + description->height() + 8)) << page;
        EXPECT_GE(description->height(), description->heightForWidth(description->width())) << page;
    }
    pelidor::testing::ResetUiFonts();

    // The menu panel keeps 10 from the window's left, top and bottom edges, with a
    // rounded corner and a thin border in the card border colour.
    QWidget* panel = form.MenuPanel();
    // The position is taken within Body because the picture below is of Body, so the same
    // coordinates can be used to read its pixels. That holds at a device pixel ratio of 1.
    const QRect box(panel->mapTo(form.Body(), QPoint(0, 0)), panel->size());
    EXPECT_EQ(box, QRect(10, 10, 226, form.Body()->height() - 20));
    const QImage picture = form.Body()->grab().toImage();
    const QColor border = ToQColor(GlossShadeColor(12));
    // The border is read at the middle of the left and top edges, away from the rounded corners.
    EXPECT_EQ(picture.pixelColor(box.left(), box.center().y()), border);
    EXPECT_EQ(picture.pixelColor(box.center().x(), box.top()), border);
    EXPECT_EQ(picture.pixelColor(box.topLeft()), ToQColor(ThemePanelColor()));  // outside the round corner
    EXPECT_EQ(picture.pixelColor(box.center().x(), box.bottom() - 20), ToQColor(ThemeWindowColor()));
}

TEST_F(PageFrameTest, MenuFoldIsSavedAndTheBadgeFollowsNextVisitItems)
{
    TMainForm form;
    Settle();
    EXPECT_EQ(form.MenuPanel()->width(), 226);
    form.MenuFold()->click();
    Settle();
    EXPECT_TRUE(form.Settings().MenuCollapsed);
    EXPECT_EQ(form.MenuPanel()->minimumWidth(), 56);
    EXPECT_TRUE(form.MenuButtons()[piApps]->toolTip().startsWith(QLatin1String("Apps: Start your programs")));
    // Read back from the file while the form is still open: the fold is saved by the click, not on
    // closing.
    TAppSettings saved;
    saved.Load();
    EXPECT_TRUE(saved.MenuCollapsed);
    QPushButton* customers = form.MenuButtons()[piCustomers];
    // This form is never shown, so isVisible() would be false in any case; isVisibleTo asks about
    // the badge's own state.
    EXPECT_FALSE(form.MenuBadge()->isVisibleTo(customers));
    EXPECT_EQ(customers->toolTip(), QStringLiteral("Customers: ") + MenuHint(piCustomers));

    // Two items with different ids for one customer, so the number of items and the number of
    // customers cannot be mixed up in the hint.
    for (int i = 0; i < 2; ++i) {
        TVisitItem item;
        item.Id = QStringLiteral("0000000%1-0000-0000-0000-000000000000").arg(i);
        item.CustomerKey = QStringLiteral("acme");
        item.CustomerName = QStringLiteral("Acme");
        item.Title = QStringLiteral("Swap the toner");
        item.Status = QStringLiteral("open");
        AddVisitItem(item);
    }
    ASSERT_TRUE(WaitUntil([&] { return form.MenuBadge()->isVisibleTo(customers); }));
    EXPECT_EQ(form.MenuBadge()->findChild<QLabel*>()->text(), QLatin1String("2"));
    EXPECT_TRUE(customers->toolTip().startsWith(QLatin1String("2 open Next visit items at 1 customer. ")));
    // The badge sticks out 2 beyond the button's right edge: in a button 40 wide, a badge 18 wide
    // would start at 24 and end at 42.
    EXPECT_EQ(form.MenuBadge()->x(), customers->width() - form.MenuBadge()->width() + 2);  // on the icon's corner
}

}  // namespace

namespace {

// On its glossy bar the page title lies in the band of the top bar's pieces. Zoomed in, in a
// small window, the bar grows above the title so that the title stands clear of them; with
// room again the bar is as before.
TEST_F(PageFrameTest, AGlossyPageTitleMovesBelowTheTopBarsPiecesWhereItWouldReachUnderThem)
{
    pelidor::testing::SetLookFlags(true, false);
    TMainForm form;
    form.resize(800, 600);
    form.show();
    Settle();
    QWidget* root = form.ZoomRoot();
    // Brings every rectangle into the zoom root's coordinates; widgets with different parents
    // could not be compared otherwise.
    const auto rectIn = [root](QWidget* widget) { return QRect(widget->mapTo(root, QPoint(0, 0)), widget->size()); };
    // Collected anew at each call, since page, zoom and window size all change which pieces show
    // and where they are.
    const auto pieces = [&] {
        TTopBarWidgets& bar = TopBarOf(form);
        QList<QRect> shown;
        for (QWidget* widget : {bar.CaptionBox, bar.PopBtn, bar.StayOnTop})
            if (widget && widget->isVisible())
                shown << rectIn(widget);
        if (bar.TopGrip && bar.TopGrip->isVisible())  // its dots, in the middle of its height
            shown << rectIn(bar.TopGrip).adjusted(0, ToPixels(4), 0, -ToPixels(4));
        // The visible children count, not the box around them, so an empty stretch of the box is
        // no obstacle to the title.
        if (bar.QuickBox && bar.QuickBox->isVisible())
            for (QWidget* piece : bar.QuickBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (piece->isVisible())
                    shown << rectIn(piece);
        return shown;
    };
    // The title's ink as the label draws it.
    const auto textOf = [&](QLabel* title) {
        const QRect contents = title->contentsRect();
        const QFontMetrics metrics = title->fontMetrics();
        // Works out the baseline of text centred in its height. With contents 56 high, a font
        // height of 30 and an ascent of 24 it lies at 13 + 24 = 37. tightBoundingRect measures
        // from the baseline, so its result can then simply be moved there.
        const int baseline = contents.top() + (contents.height() - metrics.height()) / 2 + metrics.ascent();
        return metrics.tightBoundingRect(title->text())
            .translated(title->mapTo(root, QPoint(contents.left(), baseline)));
    };
    // One header for each page, so the page number can serve as the index below.
    ASSERT_EQ(form.PageHeaders().size(), int(piPageCount));

    // The zoomed pass comes first, so the pass at 100 also shows that a grown bar shrinks again.
    for (int zoom : {200, 100}) {
        SCOPED_TRACE(zoom);
        SetContentZoom(zoom);
        ApplyZoomEverywhere(true);
        form.resize(zoom == 200 ? QSize(800, 600) : QSize(1200, 760));
        Settle();
        int grown = 0;
        for (int page = 0; page < piPageCount; ++page) {
            form.ShowPage(page);
            Settle();
            QLabel* title = form.PageHeaders()[page];
            SCOPED_TRACE(title->text().toStdString());
            // With no pieces the loop below would check nothing and still pass.
            ASSERT_FALSE(pieces().isEmpty());
            for (const QRect& piece : pieces())
                EXPECT_FALSE(piece.intersects(textOf(title)));
            // The title's own height stays the same; whatever the bar has beyond it is the room
            // gained above the title.
            EXPECT_EQ(title->height(), ToPixels(56));
            const int bar = title->parentWidget()->height();
            EXPECT_GE(bar, title->height());
            grown += bar > title->height();
        }
        if (zoom == 200)
            EXPECT_GT(grown, 0) << "no title reached under the pieces: the case shows nothing";
        else
            EXPECT_EQ(grown, 0);
    }

    // A title that grows with its text (the Computers page names its filters there) moves down
    // too, and back up once it is short again.
    form.ShowPage(piComputers);
    Settle();
    QLabel* title = form.PageHeaders()[piComputers];
    const QString shortText = title->text();
    // At 100 % the short title had room enough. Sixty wide letters carry it under the pieces, and
    // only the text changes: no zoom, resize or page change helps the bar to notice.
    title->setText(shortText + QStringLiteral(" - ") + QString(60, QLatin1Char('W')));
    Settle();
    for (const QRect& piece : pieces())
        EXPECT_FALSE(piece.intersects(textOf(title)));
    EXPECT_GT(title->parentWidget()->height(), title->height());
    title->setText(shortText);
    Settle();
    EXPECT_EQ(title->parentWidget()->height(), title->height());
}

// The badge and its number grow together with the zoom, and on the pressed glossy button,
// which is painted in the badge's colour, the badge turns over.
TEST_F(PageFrameTest, TheBadgeShowsItsWholeNumberAtEveryZoomAndStandsOutOnAPressedGlossyButton)
{
    pelidor::testing::SetLookFlags(true, false);
    TMainForm form;
    form.resize(1200, 760);
    form.show();
    Settle();
    // Twelve items give a number of two digits, which needs more width than a single one.
    for (int i = 0; i < 12; ++i) {
        TVisitItem item;
        item.Id = QStringLiteral("0000000%1-0000-0000-0000-000000000000").arg(i, 2, 10, QLatin1Char('0'));
        item.CustomerKey = QStringLiteral("acme");
        item.CustomerName = QStringLiteral("Acme");
        item.Title = QStringLiteral("Swap the toner");
        item.Status = QStringLiteral("open");
        AddVisitItem(item);
    }
    QPushButton* customers = form.MenuButtons()[piCustomers];
    QWidget* badge = form.MenuBadge();
    ASSERT_TRUE(WaitUntil([&] { return badge->isVisibleTo(customers); }));
    auto* number = badge->findChild<QLabel*>();
    for (int zoom : {100, 150, 200}) {
        SCOPED_TRACE(zoom);
        SetContentZoom(zoom);
        ApplyZoomEverywhere(true);
        Settle();
        EXPECT_EQ(number->text(), QLatin1String("12"));
        EXPECT_EQ(badge->height(), ToPixels(18));
        // The label covers the whole badge, so the two checks below, of the font's height and the
        // text's width against the badge, really tell whether the number fits.
        EXPECT_EQ(number->geometry(), badge->rect());
        EXPECT_LE(number->fontMetrics().height(), badge->height());
        EXPECT_LE(number->fontMetrics().horizontalAdvance(number->text()), badge->width());
        EXPECT_TRUE(customers->rect().contains(badge->geometry()));
        EXPECT_EQ(number->contentsRect(), number->rect()) << "no padding of the button on the number";
    }
    // The colour probe below reads a fixed row, so the badge goes back to its normal size first.
    SetContentZoom(100);
    ApplyZoomEverywhere(true);
    EXPECT_TRUE(customers->toolTip().startsWith(QLatin1String("12 open Next visit items at 1 customer. ")));

    // Reads the badge near its top edge, halfway across: above the digits and away from the
    // corners, where only the fill shows.
    const auto fill = [&] { return badge->grab().toImage().pixelColor(badge->width() / 2, 2); };
    form.ShowPage(piToday);
    Settle();
    ASSERT_FALSE(customers->isChecked());
    EXPECT_EQ(fill(), ToQColor(ThemeBadgeColor()));
    form.ShowPage(piCustomers);
    Settle();
    ASSERT_TRUE(customers->isChecked());
    // The two colours change places: the fill takes the text's colour and the number takes the
    // badge's.
    EXPECT_EQ(fill(), ToQColor(ThemeBadgeTextColor()));
    EXPECT_EQ(number->palette().color(QPalette::WindowText), ToQColor(ThemeBadgeColor()));
}

TEST_F(PageFrameTest, StatusLineAndBackgroundCalls)
{
    TMainForm form;
    Settle();
    QLabel* status = form.findChild<QLabel*>(QStringLiteral("StatusText"));
    ASSERT_NE(status, nullptr);
    form.ShowStatus(QStringLiteral("First"), true);
    form.ShowStatus(QStringLiteral("Second"), true);
    // A new message replaces the one before at once; messages do not queue.
    EXPECT_EQ(form.StatusText(), QLatin1String("Second"));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), ToQColor(ThemeBadColor()));
    form.ShowStatus(QStringLiteral("Fine"), false);
    EXPECT_EQ(status->palette().color(QPalette::WindowText), ToQColor(ThemeMutedTextColor()));

    // A message longer than the room before the version ends in "..." and shows whole
    // as the hint.
    form.resize(800, 600);
    form.show();
    Settle();
    const QString message =
        QStringLiteral("Up to date with Syncro, 09:30. ScreenConnect could not be read now (the server answered 502 "
                       "Bad Gateway while the list of sessions was read; it is tried again within the hour).");
    form.ShowStatus(message, true);
    // grab() makes the label paint right now, so the hint is checked after the message has been
    // drawn at the label's present width.
    status->grab();
    EXPECT_EQ(status->toolTip(), message);
    // The form keeps the full message even though the label has no room to draw it.
    EXPECT_EQ(form.StatusText(), message);
    EXPECT_LE(status->geometry().right(), form.VersionLabel()->geometry().left());
    form.ShowStatus(QStringLiteral("Fine"), false);
    status->grab();
    // A message that fits needs no hint, and the long one's must not stay behind.
    EXPECT_TRUE(status->toolTip().isEmpty());

    // A failing call: its message in the error colour, and no done step.
    bool done = false;
    form.RunApi([](TPelidorApi&) -> std::optional<JsonValue> { throw Exception(QStringLiteral("The server is away.")); },
                [&done](JsonValue*) { done = true; });
    // The event loop has not run since the call began, so the failure cannot have been shown yet.
    EXPECT_EQ(form.StatusText(), QLatin1String("Loading..."));
    // Waits for any change instead of the expected text, so a wrong message fails in the
    // comparison below and shows what it was.
    ASSERT_TRUE(WaitUntil([&] { return form.StatusText() != QLatin1String("Loading..."); }));
    EXPECT_EQ(form.StatusText(), QLatin1String("The server is away."));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), ToQColor(ThemeBadColor()));
    EXPECT_FALSE(done);

    // A call whose window went away before the answer: nothing shown, no done step.
    form.ShowStatus(QStringLiteral("Before"), false);
    {
        // The block ends, and the window with it, before events are processed again, so the answer
        // arrives for a window that no longer exists. The flag lives outside the block and could
        // still be set safely by a stray done step.
        TPopOutWindow other(&form, piComputers, QString());
        other.RunApi([](TPelidorApi&) -> std::optional<JsonValue> { return JsonValue::Object(); },
                     [&done](JsonValue*) { done = true; });
    }
    Settle();
    EXPECT_FALSE(done);
    EXPECT_EQ(form.StatusText(), QLatin1String("Before"));
}

}  // namespace
