#include "app/BuildSteps.h"

#include "platform/Errors.h"

#include <gtest/gtest.h>

using namespace pelidor;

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
