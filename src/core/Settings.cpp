/*
 * Loads and saves the program's settings in one INI file and derives from them which backend is in
 * use. Load and LoadDefaults both run through ReadFrom, which fills in defaults, converts older
 * forms and ends its server part with ApplyMode; BackendUrl and ApiToken are results of ApplyMode
 * and are not stored themselves. Save plans every credential first and then writes, while
 * SaveAreas and SaveLastOnline write just their own keys. FSecrets remembers the stored text of
 * each credential, so one that cannot be read survives a save.
 */
#include "core/Settings.h"
#include "platform/Text.h"

#include "core/Remote.h"
#include "core/Secrets.h"
#include "platform/DateTime.h"
#include "platform/Env.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace pelidor {

namespace {

const QString kServer = QStringLiteral("Server");
const QString kRemote = QStringLiteral("Remote");
const QString kSyncroTest = QStringLiteral("SyncroTest");
const QString kScreenConnect = QStringLiteral("ScreenConnect");
const QString kWindow = QStringLiteral("Window");
const QString kView = QStringLiteral("View");
const QString kHealth = QStringLiteral("Health");
const QString kFilters = QStringLiteral("Filters");
const QString kBackend = QStringLiteral("Backend");

// A static inside a function exists from the first call on, whatever order the static objects of
// other units are built in.
std::function<QString(const QString&)>& ProtectHook()
{
    static std::function<QString(const QString&)> hook;
    return hook;
}

// Replaces only the protecting side; ReadFrom still goes through UnprotectText, even with a hook
// set.
QString Protect(const QString& text)
{
    if (ProtectHook())
        return ProtectHook()(text);
    return ProtectText(text);
}




QString DefaultLinkSyncroAsset()
{
    return QStringLiteral("https://[subdomain].") + kSyncroDomain + QStringLiteral("/customer_assets/[asset_id]");
}

QString DefaultLinkSyncroRemote()
{
    return QStringLiteral("https://") + kSyncroLiveHost + QStringLiteral("/screen?asset_id=[asset_id]");
}

QString DefaultLinkSplashtop()
{
    return QStringLiteral("st-business://") + kSplashtopAppId + QStringLiteral("?uuid=[value]");
}

// Translates the numeric "Look" value, which ReadFrom consults only while no "Theme" is stored. 0
// and unknown numbers give "classic".
QString ThemeOfLook(int look)
{
    switch (look) {
    case 1: return QStringLiteral("light");
    case 2: return QStringLiteral("graphite");
    case 3: return QStringLiteral("midnight");
    case 4: return QStringLiteral("system");
    default: return QStringLiteral("classic");
    }
}

// A day count in the user's regional number format; the C form is read too.
double ReadDayCount(const IniFile& ini, const QString& section, const QString& key)
{
    const QString text = TrimText(ini.ReadString(section, key, QString()));
    if (text.isEmpty())
        return 0;
    // Group separators are refused so that the C form is not misread: under a German locale
    // "45.123" would otherwise count as 45123. Refused there, it falls through to the C locale,
    // which gives 45.123.
    QLocale regional = QLocale::system();
    regional.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double value = regional.toDouble(text, &ok);
    if (!ok) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        value = c.toDouble(text, &ok);
    }
    // QLocale also reads "inf" and "nan" as numbers; neither may pass as a day count.
    return ok && std::isfinite(value) ? value : 0;
}

QString DayCountText(double days)
{
    // ReadDayCount rejects group separators, so none may be written. The shortest form still has
    // enough digits to read back as the same double.
    QLocale regional = QLocale::system();
    regional.setNumberOptions(QLocale::OmitGroupSeparator);
    return regional.toString(days, 'f', QLocale::FloatingPointShortest);
}

// The saved filters: "Filter1" to "Filter<Count>", empty values left out. Only keys
// that exist are looked at, so a damaged count does not make reading slow.
QStringList ReadFilters(const IniFile& ini)
{
    const int count = ini.ReadInteger(kFilters, QStringLiteral("Count"), 0);
    std::vector<int> numbers;
    for (const QString& key : ini.Keys(kFilters)) {
        // "Filter" has six characters, so a usable key has at least seven. This also passes over
        // "Count".
        if (key.size() < 7 || !SameTextAscii(QStringView(key).left(6), u"Filter"))
            continue;
        bool ok = false;
        // "Filter07" parses as 7, but "7" differs from "07", so the key is ignored. This keeps one
        // filter from being listed twice and matches the name that is built for reading below.
        const int n = QStringView(key).mid(6).toInt(&ok);
        // Exactly the name "Filter" + the number as the program writes it.
        if (ok && n >= 1 && n <= count && QString::number(n) == QStringView(key).mid(6))
            numbers.push_back(n);
    }
    // The keys come in the order of the section; sorting the numbers puts 2 before 10 and restores
    // the order in which Save numbered the list.
    std::sort(numbers.begin(), numbers.end());
    QStringList filters;
    for (const int n : numbers) {
        const QString value = ini.ReadString(kFilters, QStringLiteral("Filter") + QString::number(n), QString());
        if (!value.isEmpty())
            filters << value;
    }
    return filters;
}

// Indexed by int(TSecret), so the order must follow that enumeration. The names appear in the
// error text of PlanSecret.
const char* const kSecretNames[3] = {"server token", "RMM token", "ScreenConnect secret"};

// mkpath also succeeds when the folder is already there, so this throws only when the folder is
// really missing and cannot be made.
void CreateFolderOf(const QString& fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("The folder \"%1\" could not be created.").arg(folder));
}

}  // namespace

namespace testing {
// Applies to the whole process until it is set again; an empty function brings ProtectText back.
void SetSettingsProtect(std::function<QString(const QString&)> protect)
{
    ProtectHook() = std::move(protect);
}
}  // namespace testing

QString TAppSettings::FileName()
{
    return Env::AppConfigFolder() + QStringLiteral("/settings.ini");
}

// The one place that ties a TSecret to its member; ReadFrom, PlanSecret, Save and ClearSecret
// reach the credentials through it.
QString& TAppSettings::SecretField(TSecret which)
{
    switch (which) {
    case TSecret::ServerToken: return ServerToken;
    case TSecret::SyncroToken: return SyncroToken;
    case TSecret::ScreenConnectSecret: break;
    }
    return ScreenConnectSecret;
}

void TAppSettings::ClearSecret(TSecret which)
{
    // Clearing the field alone is not enough: for an unreadable credential PlanSecret would write
    // the remembered text back at the next save, and the credential would stay in the file.
    SecretField(which).clear();
    FSecrets[int(which)] = TStoredSecret();
}

bool TAppSettings::SecretUnreadable(TSecret which) const
{
    return FSecrets[int(which)].Unreadable;
}

void TAppSettings::Load()
{
    ReadFrom(IniFile(FileName()));
}

// An empty INI text makes each read below return its default, so the defaults are kept in ReadFrom
// alone. The mode comes out as "standalone" with the data "none".
void TAppSettings::LoadDefaults()
{
    ReadFrom(IniFile::FromText(QString()));
}

void TAppSettings::ReadFrom(const IniFile& ini)
{

    // Reads a protected value and remembers a stored text that could not be unprotected.
    auto readSecret = [&](TSecret which, const QString& section, const QString& key) {
        TStoredSecret& state = FSecrets[int(which)];
        state.Stored = ini.ReadString(section, key, QString());
        const QString plain = UnprotectText(state.Stored);
        // Unreadable means that a text is stored but nothing came out of it. A blank value counts
        // as no credential.
        state.Unreadable = !TrimText(state.Stored).isEmpty() && plain.isEmpty();
        SecretField(which) = plain;
    };
    // The branch for the older section sets ServerToken without readSecret, so a state left from
    // an earlier load would otherwise survive and its text could be written back.
    for (TStoredSecret& state : FSecrets)
        state = TStoredSecret();

    // A mode in [Server] decides which layout is read: with one, [Backend] is ignored; without
    // one, the address and the token come from [Backend].
    Mode = ini.ReadString(kServer, QStringLiteral("Mode"), QString());
    if (!Mode.isEmpty()) {
        ServerUrl = ini.ReadString(kServer, QStringLiteral("Url"), QString());
        readSecret(TSecret::ServerToken, kServer, QStringLiteral("Token"));
        StandaloneData = ini.ReadString(kServer, QStringLiteral("StandaloneData"), QStringLiteral("none"));
    } else {
        const QString url = TrimText(ini.ReadString(kBackend, QStringLiteral("Url"), QString()));
        if (SameTextAscii(QStringView(url).left(4), u"http")) {
            Mode = QStringLiteral("server");
            ServerUrl = url;
            // Taken as it stands, not through UnprotectText; a later save puts it through
            // PlanSecret.
            ServerToken = ini.ReadString(kBackend, QStringLiteral("Token"), QString());
            StandaloneData = QStringLiteral("none");
        } else {
            Mode = QStringLiteral("standalone");
            ServerUrl.clear();
            ServerToken.clear();
            StandaloneData = url;
        }
    }
    ApplyMode();

    LastOnlineUrl = ini.ReadString(kServer, QStringLiteral("LastOnlineUrl"), QString());
    ServerAreas = ini.ReadString(kServer, QStringLiteral("Areas"), QString());
    ServerAdmin = ini.ReadBool(kServer, QStringLiteral("Admin"), false);
    // Stays 0 when the stored time is missing or does not parse, so a value from an earlier load
    // cannot remain.
    LastOnline = 0;
    const QString lastOnline = ini.ReadString(kServer, QStringLiteral("LastOnline"), QString());
    QDateTime when;
    if (!lastOnline.isEmpty() && ParseIso8601(lastOnline, when))
        LastOnline = DaysFromDateTime(when);

    // Reduced on reading, so a whole address pasted into the file also ends up as the bare
    // subdomain.
    SyncroSubdomain = SyncroSubdomainOf(ini.ReadString(kRemote, QStringLiteral("SyncroSubdomain"), QString()));
    ScreenConnectServer = ini.ReadString(kRemote, QStringLiteral("ScreenConnectServer"), QString());
    FieldScreenConnect = ini.ReadString(kRemote, QStringLiteral("FieldScreenConnect"), QStringLiteral("ScreenConnect GUID"));
    FieldSplashtop = ini.ReadString(kRemote, QStringLiteral("FieldSplashtop"), QStringLiteral("Splashtop UUID"));
    FieldRustDeskConnect =
        ini.ReadString(kRemote, QStringLiteral("FieldRustDeskConnect"), QStringLiteral("RustDesk Connect"));
    FieldRustDeskId = ini.ReadString(kRemote, QStringLiteral("FieldRustDeskId"), QStringLiteral("RustDesk ID"));
    FieldRustDeskPassword =
        ini.ReadString(kRemote, QStringLiteral("FieldRustDeskPassword"), QStringLiteral("RustDesk Password"));
    LinkSyncroAsset = ini.ReadString(kRemote, QStringLiteral("LinkSyncroAsset"), DefaultLinkSyncroAsset());
    LinkSyncroRemote = ini.ReadString(kRemote, QStringLiteral("LinkSyncroRemote"), DefaultLinkSyncroRemote());
    LinkScreenConnect =
        ini.ReadString(kRemote, QStringLiteral("LinkScreenConnect"), QStringLiteral("[server]/Host#Access///[value]/Join"));
    LinkSplashtop = ini.ReadString(kRemote, QStringLiteral("LinkSplashtop"), DefaultLinkSplashtop());
    // Only the default with exactly this ending, ASCII case ignored, goes back to the plain
    // default; a template edited in any other way is kept.
    if (SameTextAscii(TrimText(LinkSplashtop), QString(DefaultLinkSplashtop() + QStringLiteral("&sessiontype=remote"))))
        LinkSplashtop = DefaultLinkSplashtop();

    readSecret(TSecret::SyncroToken, kSyncroTest, QStringLiteral("Token"));
    readSecret(TSecret::ScreenConnectSecret, kScreenConnect, QStringLiteral("Secret"));
    SyncroBitLockerPath =
        ini.ReadString(kSyncroTest, QStringLiteral("BitLockerPath"), QStringLiteral("/customer_assets/[asset_id]"));

    // The edges are limited on reading, so a damaged file cannot hand extreme coordinates to the
    // window code.
    WinLeft = HoldWindowEdge(ini.ReadInteger(kWindow, QStringLiteral("Left"), 0));
    WinTop = HoldWindowEdge(ini.ReadInteger(kWindow, QStringLiteral("Top"), 0));
    WinRight = HoldWindowEdge(ini.ReadInteger(kWindow, QStringLiteral("Right"), 0));
    WinBottom = HoldWindowEdge(ini.ReadInteger(kWindow, QStringLiteral("Bottom"), 0));
    WinMaximized = ini.ReadBool(kWindow, QStringLiteral("Maximized"), false);
    Hotkey = ini.ReadString(kWindow, QStringLiteral("Hotkey"), QStringLiteral("Ctrl+Alt+S"));
    HideOnMinimize = ini.ReadBool(kWindow, QStringLiteral("HideOnMinimize"), true);
    WindowsTitleBar = ini.ReadBool(kWindow, QStringLiteral("WindowsTitleBar"), false);
    QuickAppsTwoRows = ini.ReadBool(kWindow, QStringLiteral("QuickAppsTwoRows"), true);
    AutoRestartOutOfSync = ini.ReadBool(kWindow, QStringLiteral("AutoRestartOutOfSync"), true);
    StartPage = ini.ReadInteger(kWindow, QStringLiteral("StartPage"), 0);
    StartFollowLast = ini.ReadBool(kWindow, QStringLiteral("StartFollowLast"), true);
    LastPage = ini.ReadInteger(kWindow, QStringLiteral("LastPage"), -1);
    HideEmptyBranches = ini.ReadBool(kView, QStringLiteral("HideEmptyBranches"), false);
    LastAutoRestart = ReadDayCount(ini, kWindow, QStringLiteral("LastAutoRestart"));
    FieldBitLocker = ini.ReadString(kRemote, QStringLiteral("FieldBitLocker"), QStringLiteral("BitLocker Recovery Key"));

    HoverActivate = ini.ReadBool(kView, QStringLiteral("HoverActivate"), true);
    TabKeySpaces = ini.ReadInteger(kView, QStringLiteral("TabKeySpaces"), 0);
    // Only 0, 2, 4 and 8 are accepted; a 3 becomes 0, not the nearest width.
    if (TabKeySpaces != 0 && TabKeySpaces != 2 && TabKeySpaces != 4 && TabKeySpaces != 8)
        TabKeySpaces = 0;
    Zoom = ini.ReadInteger(kView, QStringLiteral("Zoom"), 100);
    StatusZoom = ini.ReadInteger(kView, QStringLiteral("StatusZoom"), 100);
    DetailWidth = ini.ReadInteger(kView, QStringLiteral("DetailWidth"), 380);
    // A size outside its range falls back to the default instead of the nearest limit: 2400 gives
    // 380, not 2000. The height and the tab below follow the same rule.
    if (DetailWidth < 260 || DetailWidth > 2000)
        DetailWidth = 380;
    DetailInfoHeight = ini.ReadInteger(kView, QStringLiteral("DetailInfoHeight"), 170);
    if (DetailInfoHeight < 60 || DetailInfoHeight > 2000)
        DetailInfoHeight = 170;
    DetailTab = ini.ReadInteger(kView, QStringLiteral("DetailTab"), 0);
    if (DetailTab < 0 || DetailTab > 4)
        DetailTab = 0;
    MenuCollapsed = ini.ReadBool(kView, QStringLiteral("MenuCollapsed"), false);
    Theme = ini.ReadString(kView, QStringLiteral("Theme"), QString());
    if (Theme.isEmpty())
        Theme = ThemeOfLook(ini.ReadInteger(kView, QStringLiteral("Look"), 0));
    Glossy = ini.ReadBool(kView, QStringLiteral("Glossy"), false);
    Fluent = ini.ReadBool(kView, QStringLiteral("Fluent"), false);

    HealthColors = ini.ReadBool(kHealth, QStringLiteral("Colors"), true);
    HealthDiskPercent = ini.ReadInteger(kHealth, QStringLiteral("DiskPercent"), 10);
    HealthDiskGB = ini.ReadInteger(kHealth, QStringLiteral("DiskGB"), 10);
    HealthOfflineDays = ini.ReadInteger(kHealth, QStringLiteral("OfflineDays"), 30);
    HealthRamWindowsGB = ini.ReadInteger(kHealth, QStringLiteral("RamWindowsGB"), 8);
    HealthRamServerGB = ini.ReadInteger(kHealth, QStringLiteral("RamServerGB"), 8);
    HealthRamOldGB = ini.ReadInteger(kHealth, QStringLiteral("RamOldGB"), 4);

    ComputerView = ini.ReadInteger(kView, QStringLiteral("ComputerView"), 0);
    TableSortColumn = ini.ReadInteger(kView, QStringLiteral("TableSortColumn"), 0);
    TableSortDesc = ini.ReadBool(kView, QStringLiteral("TableSortDesc"), false);
    TableColumns = ini.ReadString(kView, QStringLiteral("TableColumns"), QString());

    // A bit mask of search areas; -1 has every bit set.
    SearchAreas = ini.ReadInteger(kView, QStringLiteral("SearchAreas"), -1);
    const int areasVersion = ini.ReadInteger(kView, QStringLiteral("SearchAreasVersion"), 1);
    // A mask saved before an area had its bit gets that area switched on once. With version 1 a
    // mask of 5 becomes 8197 here and 24581 after the next step; with version 2 only bit 14 is
    // added. 0 and -1 are left alone.
    if (areasVersion < 2 && SearchAreas > 0)
        SearchAreas |= 1 << 13;
    if (areasVersion < 3 && SearchAreas > 0)
        SearchAreas |= 1 << 14;

    SyncroRefreshMinutes = ini.ReadInteger(kSyncroTest, QStringLiteral("RefreshMinutes"), 2);
    ListRefreshMinutes = ini.ReadInteger(kServer, QStringLiteral("ListRefreshMinutes"), 5);
    SyncroOnlineMinutes = ini.ReadInteger(kSyncroTest, QStringLiteral("OnlineMinutes"), 20);
    Filters = ReadFilters(ini);
}

// Decides what the file will hold for one credential without touching the file: newly protected
// text, the old unreadable text, or nothing. It throws when protection is available but fails, so
// callers must plan before they write.
TAppSettings::TPlannedSecret TAppSettings::PlanSecret(TSecret which)
{
    const int i = int(which);
    const QString& value = SecretField(which);
    if (!value.isEmpty()) {
        // Without a means of protection the plan is empty and the key is left out; the credential
        // is never written in plain form and lasts only as long as this object.
        if (!CanProtect())
            return {};
        const QString text = Protect(value);
        if (text.isEmpty())
            throw Exception(QStringLiteral("The %1 could not be protected, so the settings were not saved.")
                                .arg(QLatin1String(kSecretNames[i])));
        return {true, text};
    }
    // The stored text of a credential that could not be read is written back while the
    // field stays empty.
    if (FSecrets[i].Unreadable)
        return {true, FSecrets[i].Stored};
    return {};
}

void TAppSettings::WritePlannedSecret(IniFile& ini, const TPlannedSecret& planned, const QString& section,
                                      const QString& key)
{
    // An empty plan must delete the key, or a credential the user has removed would come back at
    // the next load.
    if (planned.Write)
        ini.WriteString(section, key, planned.Text);
    else
        ini.DeleteKey(section, key);
}

// Shared by Save and MigrateOlderBackend, so both leave [Server] in the same layout. The token
// comes in already planned because this method must not fail halfway over a protection error.
void TAppSettings::WriteServerKeys(IniFile& ini, const TPlannedSecret& token) const
{
    ini.WriteString(kServer, QStringLiteral("Mode"), Mode);
    ini.WriteString(kServer, QStringLiteral("Url"), ServerUrl);
    ini.WriteString(kServer, QStringLiteral("StandaloneData"), StandaloneData);
    WritePlannedSecret(ini, token, kServer, QStringLiteral("Token"));
}

// Needed before a partial save writes to [Server]. Without it the file would keep both layouts,
// with the older one still in force because "Mode" is missing.
void TAppSettings::MigrateOlderBackend(IniFile& ini)
{
    if (!ini.SectionExists(kBackend))
        return;
    // The older section counts only while [Server] has no mode; it is then carried over as
    // Load read it, the key protected (or left out where nothing can protect it).
    if (ini.ReadString(kServer, QStringLiteral("Mode"), QString()).isEmpty()) {
        // A separate object reads the file's own values, so unsaved changes in the current object
        // do not slip into a partial save.
        TAppSettings older;
        older.ReadFrom(ini);
        older.WriteServerKeys(ini, older.PlanSecret(TSecret::ServerToken));
    }
    // Comes last: the older values must have been read and carried over before their section goes.
    ini.EraseSection(kBackend);
}

void TAppSettings::Save()
{
    if (ReadOnly) {
        // Even when nothing may be written, BackendUrl and ApiToken have to follow the edited
        // fields.
        ApplyMode();
        return;
    }
    CreateFolderOf(FileName());
    // Starts from the present content of the file, so keys that Save does not write, such as
    // "Areas" and "LastOnline", are kept.
    IniFile ini(FileName());
    ApplyMode();

    // Every credential is protected before anything is written, so a failed protection
    // leaves the file as it was.
    TPlannedSecret secrets[3];
    for (int i = 0; i < 3; ++i)
        secrets[i] = PlanSecret(TSecret(i));
    auto writeSecret = [&](TSecret which, const QString& section, const QString& key) {
        WritePlannedSecret(ini, secrets[int(which)], section, key);
    };

    WriteServerKeys(ini, secrets[int(TSecret::ServerToken)]);
    // The mode written just above makes ReadFrom ignore this section from now on, so its values
    // would only be leftovers.
    ini.EraseSection(kBackend);

    ini.WriteString(kRemote, QStringLiteral("SyncroSubdomain"), SyncroSubdomain);
    ini.WriteString(kRemote, QStringLiteral("ScreenConnectServer"), ScreenConnectServer);
    ini.WriteString(kRemote, QStringLiteral("FieldScreenConnect"), FieldScreenConnect);
    ini.WriteString(kRemote, QStringLiteral("FieldSplashtop"), FieldSplashtop);
    ini.WriteString(kRemote, QStringLiteral("FieldRustDeskConnect"), FieldRustDeskConnect);
    ini.WriteString(kRemote, QStringLiteral("FieldRustDeskId"), FieldRustDeskId);
    ini.WriteString(kRemote, QStringLiteral("FieldRustDeskPassword"), FieldRustDeskPassword);
    ini.WriteString(kRemote, QStringLiteral("LinkSyncroAsset"), LinkSyncroAsset);
    ini.WriteString(kRemote, QStringLiteral("LinkSyncroRemote"), LinkSyncroRemote);
    ini.WriteString(kRemote, QStringLiteral("LinkScreenConnect"), LinkScreenConnect);
    ini.WriteString(kRemote, QStringLiteral("LinkSplashtop"), LinkSplashtop);
    writeSecret(TSecret::SyncroToken, kSyncroTest, QStringLiteral("Token"));
    writeSecret(TSecret::ScreenConnectSecret, kScreenConnect, QStringLiteral("Secret"));
    ini.WriteString(kSyncroTest, QStringLiteral("BitLockerPath"), SyncroBitLockerPath);

    ini.WriteInteger(kWindow, QStringLiteral("Left"), WinLeft);
    ini.WriteInteger(kWindow, QStringLiteral("Top"), WinTop);
    ini.WriteInteger(kWindow, QStringLiteral("Right"), WinRight);
    ini.WriteInteger(kWindow, QStringLiteral("Bottom"), WinBottom);
    ini.WriteBool(kWindow, QStringLiteral("Maximized"), WinMaximized);
    ini.WriteString(kWindow, QStringLiteral("Hotkey"), Hotkey);
    ini.WriteBool(kWindow, QStringLiteral("HideOnMinimize"), HideOnMinimize);
    ini.WriteBool(kWindow, QStringLiteral("WindowsTitleBar"), WindowsTitleBar);
    ini.WriteBool(kWindow, QStringLiteral("QuickAppsTwoRows"), QuickAppsTwoRows);
    ini.WriteBool(kWindow, QStringLiteral("AutoRestartOutOfSync"), AutoRestartOutOfSync);
    ini.WriteInteger(kWindow, QStringLiteral("StartPage"), StartPage);
    ini.WriteBool(kWindow, QStringLiteral("StartFollowLast"), StartFollowLast);
    ini.WriteInteger(kWindow, QStringLiteral("LastPage"), LastPage);
    ini.WriteBool(kView, QStringLiteral("HideEmptyBranches"), HideEmptyBranches);
    ini.WriteString(kWindow, QStringLiteral("LastAutoRestart"), DayCountText(LastAutoRestart));
    ini.WriteString(kRemote, QStringLiteral("FieldBitLocker"), FieldBitLocker);

    ini.WriteBool(kView, QStringLiteral("HoverActivate"), HoverActivate);
    ini.WriteInteger(kView, QStringLiteral("TabKeySpaces"), TabKeySpaces);
    ini.WriteInteger(kView, QStringLiteral("Zoom"), Zoom);
    ini.WriteInteger(kView, QStringLiteral("StatusZoom"), StatusZoom);
    ini.WriteInteger(kView, QStringLiteral("DetailWidth"), DetailWidth);
    ini.WriteInteger(kView, QStringLiteral("DetailInfoHeight"), DetailInfoHeight);
    ini.WriteInteger(kView, QStringLiteral("DetailTab"), DetailTab);
    ini.WriteBool(kView, QStringLiteral("MenuCollapsed"), MenuCollapsed);
    ini.WriteString(kView, QStringLiteral("Theme"), Theme);
    // "Theme" has taken over; a "Look" left behind would come back into force if the theme were
    // ever empty.
    ini.DeleteKey(kView, QStringLiteral("Look"));
    ini.WriteBool(kView, QStringLiteral("Glossy"), Glossy);
    ini.WriteBool(kView, QStringLiteral("Fluent"), Fluent);

    ini.WriteBool(kHealth, QStringLiteral("Colors"), HealthColors);
    ini.WriteInteger(kHealth, QStringLiteral("DiskPercent"), HealthDiskPercent);
    ini.WriteInteger(kHealth, QStringLiteral("DiskGB"), HealthDiskGB);
    ini.WriteInteger(kHealth, QStringLiteral("OfflineDays"), HealthOfflineDays);
    ini.WriteInteger(kHealth, QStringLiteral("RamWindowsGB"), HealthRamWindowsGB);
    ini.WriteInteger(kHealth, QStringLiteral("RamServerGB"), HealthRamServerGB);
    ini.WriteInteger(kHealth, QStringLiteral("RamOldGB"), HealthRamOldGB);

    ini.WriteInteger(kView, QStringLiteral("ComputerView"), ComputerView);
    ini.WriteInteger(kView, QStringLiteral("TableSortColumn"), TableSortColumn);
    ini.WriteBool(kView, QStringLiteral("TableSortDesc"), TableSortDesc);
    ini.WriteString(kView, QStringLiteral("TableColumns"), TableColumns);
    ini.WriteInteger(kView, QStringLiteral("SearchAreas"), SearchAreas);
    // Marks bits 13 and 14 as already settled. With a lower number the next load would switch
    // those areas on again after the user had turned them off.
    ini.WriteInteger(kView, QStringLiteral("SearchAreasVersion"), 3);

    ini.WriteInteger(kSyncroTest, QStringLiteral("RefreshMinutes"), SyncroRefreshMinutes);
    ini.WriteInteger(kServer, QStringLiteral("ListRefreshMinutes"), ListRefreshMinutes);
    ini.WriteInteger(kSyncroTest, QStringLiteral("OnlineMinutes"), SyncroOnlineMinutes);

    // Emptied first, so a list that shrank from five filters to three leaves no "Filter4" and
    // "Filter5" behind. Numbering starts at 1, as ReadFilters expects.
    ini.EraseSection(kFilters);
    ini.WriteInteger(kFilters, QStringLiteral("Count"), int(Filters.size()));
    for (qsizetype i = 0; i < Filters.size(); ++i)
        ini.WriteString(kFilters, QStringLiteral("Filter") + QString::number(i + 1), Filters[i]);

    ini.UpdateFile();

    // What the file now holds for each credential.
    for (int i = 0; i < 3; ++i) {
        // An unreadable credential whose field is still empty keeps its state, because its old
        // text was just written back and the next save needs it again. Any other credential now
        // has the planned text, or an empty one if its key was deleted, and counts as readable.
        if (!FSecrets[i].Unreadable || !SecretField(TSecret(i)).isEmpty())
            FSecrets[i] = TStoredSecret{secrets[i].Text, false};
    }
}

// Stores the rights alone, so other edited settings are not saved by the way. The members change
// even in read-only mode; only the file is left untouched.
void TAppSettings::SaveAreas(const QString& areas, bool admin)
{
    ServerAreas = areas;
    ServerAdmin = admin;
    if (ReadOnly)
        return;
    CreateFolderOf(FileName());
    IniFile ini(FileName());
    MigrateOlderBackend(ini);
    ini.WriteString(kServer, QStringLiteral("Areas"), ServerAreas);
    ini.WriteBool(kServer, QStringLiteral("Admin"), ServerAdmin);
    ini.UpdateFile();
}

void TAppSettings::SaveLastOnline(const QString& serverUrl, double when)
{
    LastOnlineUrl = serverUrl;
    LastOnline = when;
    if (ReadOnly)
        return;
    CreateFolderOf(FileName());
    IniFile ini(FileName());
    MigrateOlderBackend(ini);
    const QDateTime moment = DateTimeFromDays(when);
    ini.WriteString(kServer, QStringLiteral("LastOnlineUrl"), LastOnlineUrl);
    // A day count that gives no valid date is stored as an empty text, which ReadFrom turns back
    // into 0.
    ini.WriteString(kServer, QStringLiteral("LastOnline"), moment.isValid() ? IsoLocalText(moment) : QString());
    ini.UpdateFile();
}

// Brings the mode and data names to known values and derives BackendUrl and ApiToken from them. It
// must run after any change to Mode, ServerUrl, ServerToken or StandaloneData, since the derived
// pair is not updated otherwise.
void TAppSettings::ApplyMode()
{
    if (!SameTextAscii(Mode, u"server"))
        Mode = QStringLiteral("standalone");
    if (!SameTextAscii(StandaloneData, u"demo") && !SameTextAscii(StandaloneData, u"syncro"))
        StandaloneData = QStringLiteral("none");
    StandaloneData = StandaloneData.toLower();
    // Mode "server" without an address does not count as server mode: Mode keeps its value, but
    // BackendUrl gets the standalone data name and the token in use is emptied. ServerToken itself
    // is kept.
    if (IsServer()) {
        BackendUrl = TrimText(ServerUrl);
        ApiToken = TrimText(ServerToken);
    } else {
        BackendUrl = StandaloneData;
        ApiToken.clear();
    }
}

bool TAppSettings::IsServer() const
{
    return SameTextAscii(Mode, u"server") && !TrimText(ServerUrl).isEmpty();
}

// Outside server mode this looks at BackendUrl, so it is only right after ApplyMode has run.
bool TAppSettings::HasComputerData() const
{
    if (IsServer())
        return HasMsp();
    return SameTextAscii(BackendUrl, u"demo") || SameTextAscii(BackendUrl, u"syncro");
}

// True in standalone mode and for an administrator; otherwise the stored areas decide. Areas not
// yet reported are empty and grant access, while "none" denies it. HasOffice works the same way.
bool TAppSettings::HasMsp() const
{
    return !(IsServer() && !ServerAdmin && !AreaListHas(ServerAreas, QStringLiteral("msp")));
}

bool TAppSettings::HasOffice() const
{
    return !(IsServer() && !ServerAdmin && !AreaListHas(ServerAreas, QStringLiteral("office")));
}

// Takes 64 bits so that a larger value is limited before it is narrowed to int, where it could
// change its sign.
int HoldWindowEdge(qint64 edge)
{
    return int(std::clamp<qint64>(edge, -kFarWindowEdge, kFarWindowEdge));
}

bool TAppSettings::HasWindowPosition() const
{
    // The edges are widened before subtracting, so no pair of them can overflow. With nothing
    // saved they are all 0, which is below the minimum of 200 by 150 and so counts as no position.
    return qint64(WinRight) - WinLeft >= 200 && qint64(WinBottom) - WinTop >= 150;
}

// Compares whole items, trimmed and with ASCII case ignored: " MSP , office" has "msp", but "msp2"
// does not. An empty list stands for every area.
bool TAppSettings::AreaListHas(const QString& list, const QString& area)
{
    const QString trimmed = TrimText(list);
    if (trimmed.isEmpty())
        return true;
    for (const QString& item : trimmed.split(u',')) {
        if (SameTextAscii(TrimText(item), area))
            return true;
    }
    return false;
}

}  // namespace pelidor
