#pragma once
// The rules of the Settings page as plain data: its nine tabs (captions, hints, when each
// shows), where the tab row puts them, the clamps and texts of the boxes it takes over,
// and the texts of the mode section. The page's widgets only draw these.
//
// Tab numbers never change: 0 the mode's data or server, 1 Install and updates, 2 Start
// and window, 3 Appearance, 4 Documents, 5 Computers, 6 Syncro test, 7 People, 8 Text and
// fonts. The row shows them in the order 0, 6, 7 (the mode's tabs), then after a divider
// "Common to both:" 1, 2, 3, 8, 4, 5.

#include <QRect>
#include <QString>
#include <array>

namespace pelidor {

class TAppSettings;

inline constexpr int kSettingsTabCount = 9;
inline constexpr std::array<int, kSettingsTabCount> kSettingsTabOrder = {0, 6, 7, 1, 2, 3, 8, 4, 5};
enum TSettingsTab {
    stMode = 0,
    stInstall = 1,
    stStart = 2,
    stAppearance = 3,
    stDocuments = 4,
    stComputers = 5,
    stSyncro = 6,
    stPeople = 7,
    stFonts = 8
};

// Caption and hint of a tab; tab 0's caption follows whether the server fields show.
QString SettingsTabCaption(int tab, bool serverFields);
QString SettingsTabHint(int tab);

using TTabFlags = std::array<bool, kSettingsTabCount>;
// Which tabs show for these settings.
TTabFlags SettingsTabsShown(const TAppSettings& settings, bool serverFields, bool documentsPage);
// The tab to show for an asked one: an index outside 0..8 or a hidden tab gives 0.
int SettingsTabOrFirst(int tab, const TTabFlags& shown);

// The tab row, in units. Widths of the mode caption, the "Common to both:" caption and
// the nine buttons go in; places come out.
struct TTabRowInput {
    int RowWidth = 0;
    int ModeCapWidth = 0;
    int CommonCapWidth = 0;
    std::array<int, kSettingsTabCount> Widths{};
    TTabFlags Shown{};
};
struct TTabRowPlaces {
    QRect ModeCap;
    QRect CommonCap;
    QRect GroupLine;
    bool GroupLineShown = true;
    std::array<QRect, kSettingsTabCount> Tabs{};  // empty for a hidden tab
    int Height = 31;
    bool Wrapped = false;
};
TTabRowPlaces LayOutTabRow(const TTabRowInput& input);

// A number typed in a box: the trimmed text as an integer, else the default, held to
// the range.
int IntInRange(const QString& text, int fallback, int minimum, int maximum);
// The six health limits as one text, to see whether any changed.
QString HealthLimitsText(const TAppSettings& settings);

// Prompts of the secret boxes.
QString SyncroTokenPrompt(bool stored, bool canProtect);
QString ScSecretPrompt(bool stored, bool canProtect);
QString ServerKeyPrompt(bool stored);

// Connect: the address trimmed without trailing "/", the key from the box or the
// stored one; Error is the status text when neither can be used.
struct TConnectInput {
    QString Address;
    QString Key;
    QString Error;
};
TConnectInput ConnectInput(const QString& addressBox, const QString& keyBox, const QString& storedKey);

// The question of the ask row. pending: the stores with changes not yet on the server.
QString ModeAskText(bool toServer, const QString& standaloneData, const QString& pending);
// The note under the mode buttons.
QString ModeNoteText(const TAppSettings& settings, bool serverFields, const QString& signedInName);

}  // namespace pelidor
