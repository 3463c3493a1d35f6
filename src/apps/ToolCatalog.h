#pragma once
// The program's four built-in tools: the subnet calculator, the number calculator, the
// units converter and the speed test. A tool's key names it everywhere (its window, its
// section of "tools.ini", its entry in the apps list); the other columns give its window
// title and its tile on the Apps page.

#include <QString>
#include <QStringView>
#include <array>

namespace pelidor {

struct TToolInfo {
    const char16_t* Key;
    const char16_t* Caption;      // the window's and the tile's title
    const char16_t* Badge;        // the tile's short text
    int BadgeColor;               // the tile's colour number
    const char16_t* Description;  // the tile's description
};

// "subnet", "numbers", "units", "speed", in this order.
extern const std::array<TToolInfo, 4> ToolCatalog;

// The row whose key equals the text without regard to case; -1 when none.
int ToolIndex(QStringView key);

}  // namespace pelidor
