/*
 * Holds the fixed texts of the page frame and works out the heights of a page header. The menu
 * hints and header descriptions share one table with a row for each page index; hints are looked
 * up by index, descriptions by the page's title. The other functions compute their result from
 * their arguments alone, so nothing here keeps state between calls.
 */
#include "app/PageFrame.h"

#include "app/MainForm.h"

#include <algorithm>
#include <cmath>

namespace pelidor {

namespace {

struct TPageTexts {
    const char* Hint;
    const char* Description;
};

// Rows stand in TPageIndex order, so Customers comes last, after Settings. A page added or moved
// in the enum needs its row at the same place here.
const TPageTexts kTexts[piPageCount] = {
    {"Summary cards: how many computers, online, offline, alerts", "How your computers are doing, at a glance"},
    {"All computers: search, filters, the Customers, Branches and Table views, and details",
     "Every computer from Syncro and ScreenConnect: search, filter and open the details"},
    {"Computers that need attention, such as Windows computers without a BitLocker key", "Computers that need a look"},
    {"Start your programs and websites: found on this computer, by group or A to Z, with search",
     "Start your programs, tools and websites"},
    {"Recent documents, favorites and search in your folders (Dropbox, OneDrive, USB...)",
     "Find, open and collect your documents in every folder you use"},
    {"Backend, Syncro, remote tools and how the window behaves", "How Pelidorion looks, starts and connects"},
    {"Every customer with its Next visit list: small jobs for the next time someone is there",
     "Every customer with its Next visit list"},
};

}  // namespace

QString PageDescription(const QString& title)
{
    // Compares with PageTitle, so a title changed there is still found here.
    for (int i = 0; i < piPageCount; ++i)
        if (PageTitle(i) == title)
            return QLatin1String(kTexts[i].Description);
    return QString();
}

QString MenuHint(int index)
{
    if (index < 0 || index >= piPageCount)
        return QString();
    return QLatin1String(kTexts[index].Hint);
}

QString BadgeText(int count)
{
    // 99 gives "99", 100 gives "99+".
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

QString AccessChangeMessage(bool hadMsp, bool hasMsp, bool hadOffice, bool hasOffice)
{
    QString message;
    if (hadMsp && !hasMsp)
        message = QStringLiteral("Your access changed: Today, Computers and Alerts are no longer available to you.");
    else if (!hadMsp && hasMsp)
        message = QStringLiteral("Your access changed: Today, Computers and Alerts are now in the menu.");
    // Added to the sentence above when both areas changed at once; when only this one changed,
    // trimmed() drops the leading space.
    if (hadOffice && !hasOffice)
        message = (message + QStringLiteral(" Documents and Apps are no longer available to you.")).trimmed();
    else if (!hadOffice && hasOffice)
        message = (message + QStringLiteral(" Documents and Apps are now in the menu.")).trimmed();
    return message;
}

TFluentHeaderHeights FluentHeaderHeights(double titleRatio, int descriptionText)
{
    // As the interface fonts scale a height that follows a part: rounded, never below 8.
    const auto follow = [titleRatio](int height) { return std::max(8, int(std::lround(height * titleRatio))); };
    TFluentHeaderHeights heights;
    heights.Title = follow(40);
    heights.Description = std::max(22, descriptionText);
    // At ratio 1 with a text of 22 the scaled 86 wins over 14 + 40 + 22 + 8 = 84. With a text of
    // 44 the sum, 106, wins.
    heights.Header = std::max(follow(14 + 64 + 8), 14 + heights.Title + heights.Description + 8);
    return heights;
}

}  // namespace pelidor
