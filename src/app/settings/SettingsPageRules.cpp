/*
 * Works out what the Settings page says and where its tabs go, without touching a widget: each
 * function takes the settings or box texts it needs and returns a value. SettingsTabsShown decides
 * which tabs exist at the moment; its flags then serve SettingsTabOrFirst, which keeps the
 * selection valid, and LayOutTabRow, which places the buttons. ConnectInput tidies and checks the
 * address and key before a connection. The other functions pick the wording for the mode, the
 * confirmation question and the secret boxes. Nothing is kept between calls; the only shared data
 * is the constant table of captions.
 */
#include "app/settings/SettingsPageRules.h"

#include "core/Basics.h"
#include "core/Settings.h"

namespace pelidor {

namespace {

struct TTabText {
    const char* Caption;
    const char* Hint;
};

// Indexed by tab number, not by the order in the row, which is kSettingsTabOrder. An entry moved
// here would put its caption and hint on another tab; a new tab needs its text at the index of its
// number.
const TTabText kTabs[kSettingsTabCount] = {
    {"Computer data",
     "The server address and your personal key (Server), or what Today, Computers and Alerts show (Standalone)"},
    {"Install and updates", "Version, install, auto start, and new versions from the server"},
    {"Start and window", "Hotkey, start page, taskbar and mouse behaviour, settings file and diagnostics"},
    {"Appearance", "Colour themes and the glossy look"},
    {"Documents", "Folders to search, file types and where the Documents settings are kept"},
    {"Computers", "Colours for possible problems and the remote tools (Syncro, ScreenConnect)"},
    {"Syncro test", "TEMPORARY: read Syncro straight from this computer, without a server"},
    {"People",
     "Administrators: who may use MSP work (Today, Computers, Alerts) and office work (Documents, Apps)"},
    {"Text and fonts",
     "Font, size, bold, italic and colour of each part of Pelidorion: the folder tree, the lists and their "
     "headings, each panel, the Computers table and more"},
};

// Tells the tabs common to both modes from those tied to a mode. LayOutTabRow opens the common
// group at the first of these in kSettingsTabOrder, so the mode's own tabs have to come earlier in
// that order.
bool IsCommonTab(int tab)
{
    return tab != stMode && tab != stSyncro && tab != stPeople;
}

}  // namespace

// The first tab holds different fields in each mode, so its caption follows the fields on show,
// even before a connection is made. A number outside the table gives an empty text.
QString SettingsTabCaption(int tab, bool serverFields)
{
    if (tab == stMode && serverFields)
        return QStringLiteral("Server");
    if (tab < 0 || tab >= kSettingsTabCount)
        return QString();
    return QString::fromUtf8(kTabs[tab].Caption);
}

QString SettingsTabHint(int tab)
{
    if (tab < 0 || tab >= kSettingsTabCount)
        return QString();
    return QString::fromUtf8(kTabs[tab].Hint);
}

// Starts with every tab on and then limits four of them. Two inputs speak of Server: serverFields
// is what the user is looking at, IsServer() is the mode really in force.
TTabFlags SettingsTabsShown(const TAppSettings& settings, bool serverFields, bool documentsPage)
{
    TTabFlags shown;
    shown.fill(true);
    // Needs Standalone in both senses. With "syncro" chosen the tab shows, and a click on Server
    // hides it although the mode has not changed yet.
    shown[stSyncro] = !serverFields && !settings.IsServer() && SameTextAscii(settings.StandaloneData, u"syncro");
    // Goes by the mode in force alone, so looking at the server fields does not bring up this tab.
    shown[stPeople] = settings.IsServer() && settings.ServerAdmin;
    shown[stDocuments] = documentsPage && settings.HasOffice();
    shown[stComputers] = (serverFields || settings.HasComputerData()) && settings.HasMsp();
    return shown;
}

// Falls back to tab 0, which SettingsTabsShown never hides. The range is tested first, so shown is
// not read outside its bounds.
int SettingsTabOrFirst(int tab, const TTabFlags& shown)
{
    if (tab < 0 || tab >= kSettingsTabCount || !shown[tab])
        return 0;
    return tab;
}

TTabRowPlaces LayOutTabRow(const TTabRowInput& input)
{
    TTabRowPlaces places;
    const int h = 30;
    int x = 0;
    int y = 0;
    const int w = input.RowWidth;
    places.ModeCap = QRect(x, y, input.ModeCapWidth, h);
    x += input.ModeCapWidth + 6;
    bool commonPlaced = false;
    for (int tab : kSettingsTabOrder) {
        if (IsCommonTab(tab) && !commonPlaced) {
            commonPlaced = true;
            // The width the whole common group takes on one line: 21 for the dividing line, 6
            // after the caption, and each visible button with its gap of 2.
            int need = input.CommonCapWidth + 21 + 6;
            for (int other : kSettingsTabOrder)
                if (IsCommonTab(other) && input.Shown[other])
                    need += input.Widths[other] + 2;
            // The group moves to a new line as a whole if it does not fit, and the dividing line
            // is then left out. A row width of 100 or less turns wrapping off, here and below, so
            // everything stays on one line.
            if (w > 100 && w < x + need) {
                places.GroupLineShown = false;
                places.Wrapped = true;
                x = 0;
                y += h + 4;
            } else {
                // The dividing line stands in the middle of the 21 set aside for it and is 4
                // shorter than the buttons at top and bottom.
                places.GroupLine = QRect(x + 10, y + 4, 1, h - 8);
                x += 21;
            }
            places.CommonCap = QRect(x, y, input.CommonCapWidth, h);
            x += input.CommonCapWidth + 6;
        }
        // Tested only after the group has been opened, so the common caption gets its place even
        // if the first common tab is hidden. A hidden tab is given no place.
        if (!input.Shown[tab])
            continue;
        // A button that would run past the row's end starts another line, so none is cut.
        if (w > 100 && x > 0 && x + input.Widths[tab] > w) {
            places.Wrapped = true;
            x = 0;
            y += h + 4;
        }
        // A button wider than the whole row also ends up here at the start of a line: the test
        // above needs x over 0, so it adds no empty line before it.
        places.Tabs[tab] = QRect(x, y, input.Widths[tab], h);
        x += input.Widths[tab] + 2;
    }
    // One line gives 31, two give 65.
    places.Height = y + h + 1;
    return places;
}

// The fallback is held to the range as well. With fallback 10 and a range of 1 to 99, "150" gives
// 99, while "abc", "12.5", an empty box or a number too big for int gives 10. The minimum must not
// be above the maximum, as std::clamp requires.
int IntInRange(const QString& text, int fallback, int minimum, int maximum)
{
    bool ok = false;
    const int value = TrimText(text).toInt(&ok);
    return std::clamp(ok ? value : fallback, minimum, maximum);
}

// Joins the six limits into one text, so that a single comparison shows whether one of them
// changed. The spaces matter: without them 1 and 23 would read the same as 12 and 3.
QString HealthLimitsText(const TAppSettings& s)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(s.HealthDiskPercent)
        .arg(s.HealthDiskGB)
        .arg(s.HealthOfflineDays)
        .arg(s.HealthRamWindowsGB)
        .arg(s.HealthRamServerGB)
        .arg(s.HealthRamOldGB);
}

// canProtect counts only once a token is stored: it decides whether the text speaks of an
// encrypted copy or of one that lasts until the app closes.
QString SyncroTokenPrompt(bool stored, bool canProtect)
{
    if (!stored)
        return QStringLiteral("Paste the Syncro API token here");
    return canProtect ? QStringLiteral("A token is saved (encrypted). Type a new one to replace it.")
                      : QStringLiteral("A token is set until the app closes (not saved on this system).");
}

QString ScSecretPrompt(bool stored, bool canProtect)
{
    if (!stored)
        return QStringLiteral("Paste the secret here (it is saved encrypted)");
    return canProtect ? QStringLiteral("A secret is saved (encrypted). Type a new one to replace it.")
                      : QStringLiteral("A secret is set until the app closes (not saved on this system).");
}

QString ServerKeyPrompt(bool stored)
{
    return stored ? QStringLiteral("A key is saved (encrypted). Type a new one to replace it.")
                  : QStringLiteral("Paste your personal key here");
}

// Returns the tidied address and key, with Error set if they cannot be used; callers have to look
// at Error first. Only one problem is reported at a time, the address before the key.
TConnectInput ConnectInput(const QString& addressBox, const QString& keyBox, const QString& storedKey)
{
    TConnectInput input;
    input.Address = TrimText(addressBox);
    // Takes off every slash at the end, not just one. A box with nothing but slashes becomes empty
    // and then fails the address test below.
    while (input.Address.endsWith(QLatin1Char('/')))
        input.Address.chop(1);
    input.Key = TrimText(keyBox);
    // An empty box means "keep the saved key", so a new address can be tried without typing the
    // key again. The key error therefore appears only when none is saved either.
    if (input.Key.isEmpty())
        input.Key = storedKey;
    if (!input.Address.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        input.Error = QStringLiteral("Type the server address, starting with https://");
    else if (input.Key.isEmpty())
        input.Error = QStringLiteral("Paste your personal key for the server first.");
    return input;
}

// Words the question for one direction of the switch. standaloneData names what the computer pages
// show in Standalone, which is what goes away or what comes back; a value other than "demo" or
// "syncro" counts as nothing chosen. pending is used only on the way to Standalone.
QString ModeAskText(bool toServer, const QString& standaloneData, const QString& pending)
{
    if (toServer) {
        const QString word = SameTextAscii(standaloneData, u"demo")     ? QStringLiteral("sample data")
                             : SameTextAscii(standaloneData, u"syncro") ? QStringLiteral("your Syncro test")
                                                                   : QStringLiteral("nothing");
        return QStringLiteral("Switch to Server? Today, Computers and Alerts will show the company's computers from "
                              "the server instead of ") +
               word +
               QStringLiteral(". Your Documents and Apps settings will come from the server; if the server has none "
                              "for you yet, this computer's settings are copied up once. Your Standalone settings file "
                              "stays where it is. You will see collections, apps and websites others share, and can "
                              "share your own. Which pages show depends on the access your administrator gave you "
                              "(MSP work, office work or both).");
    }
    const QString word =
        SameTextAscii(standaloneData, u"demo")     ? QStringLiteral("sample data")
        : SameTextAscii(standaloneData, u"syncro") ? QStringLiteral("your Syncro test (with your own Syncro key)")
                                              : QStringLiteral("a \"Connect to a server\" page (or sample data, if you pick it)");
    QString text = QStringLiteral("Switch to Standalone? Today, Computers and Alerts will show ") + word +
                   QStringLiteral(" instead of the server's computers; BitLocker keys, updates and sharing stop. "
                                  "Documents and Apps will use the settings file on this computer again (your settings "
                                  "on the server stay there for when you connect again). Collections, apps and websites "
                                  "shared by others disappear until you connect again; yours stay shared.");
    // pending is set between "Your latest" and "changes", so it has to be a bare name or list of
    // names that reads well there. Empty means there is nothing to warn about.
    if (!pending.isEmpty())
        text += QStringLiteral(" Your latest ") + pending +
                QStringLiteral(" changes have not reached the server yet: they stay on this computer and go up when "
                               "you connect again.");
    return text;
}

// The mode in force is tested first, so serverFields makes a difference only in Standalone, where
// it selects the "Not connected yet" text.
QString ModeNoteText(const TAppSettings& settings, bool serverFields, const QString& signedInName)
{
    if (settings.IsServer()) {
        QString text = QStringLiteral("Server mode: connected to ") + settings.ServerUrl;
        if (!signedInName.isEmpty())
            text += QStringLiteral(", signed in as ") + signedInName;
        text += QStringLiteral(". Your Documents and Apps settings are kept on the server (with a copy on this computer "
                               "for when it cannot be reached).");
        // At most one access sentence is added, and a user with both kinds of access gets none.
        if (!settings.HasMsp())
            text += QStringLiteral(" Your access: office work only (Documents and Apps).");
        else if (!settings.HasOffice())
            text += QStringLiteral(" Your access: MSP work only (Today, Computers, Alerts).");
        return text;
    }
    if (serverFields)
        return QStringLiteral("Not connected yet: on the Server tab, check the server address (a saved key is kept "
                              "when the key box is left empty) and press Connect. Until then Pelidorion stays "
                              "Standalone.");
    return QStringLiteral("Standalone: Documents, Apps and Appearance work without a server. Your settings stay in a "
                          "file you can keep in Dropbox or OneDrive. Computers, Alerts, BitLocker keys and sharing "
                          "need a server.");
}

}  // namespace pelidor
