#pragma once
// The user's main settings: "settings.ini" in the roaming folder of the program.

#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

class IniFile;

// Stored window edges far beyond any screen are held at a million, so that sizes and
// sums of edges stay in range.
constexpr int kFarWindowEdge = 1000000;
int HoldWindowEdge(qint64 edge);

class TAppSettings {
public:
    // Back end
    QString Mode;
    QString ServerUrl;
    QString ServerToken;     // plain in memory, protected in the file
    QString StandaloneData;
    QString BackendUrl;      // derived by ApplyMode
    QString ApiToken;        // derived by ApplyMode
    double LastOnline = 0;   // day count since 30 Dec 1899, local time
    QString LastOnlineUrl;
    QString ServerAreas;
    bool ServerAdmin = false;
    // Remote control and RMM
    QString SyncroSubdomain;
    QString ScreenConnectServer;
    QString FieldScreenConnect;
    QString FieldSplashtop;
    QString FieldRustDeskConnect;
    QString FieldRustDeskId;
    QString FieldRustDeskPassword;
    QString LinkSyncroAsset;
    QString LinkSyncroRemote;
    QString LinkScreenConnect;
    QString LinkSplashtop;
    QString SyncroToken;            // plain in memory, protected in the file
    QString ScreenConnectSecret;    // plain in memory, protected in the file
    QString SyncroBitLockerPath;
    // Main window rectangle, each edge held to +-kFarWindowEdge when read
    int WinLeft = 0, WinTop = 0, WinRight = 0, WinBottom = 0;
    bool WinMaximized = false;
    QString Hotkey;
    // Computers table
    int ComputerView = 0;
    int TableSortColumn = 0;
    bool TableSortDesc = false;
    QString TableColumns;
    // Refresh
    int SyncroRefreshMinutes = 0;
    int ListRefreshMinutes = 0;
    int SyncroOnlineMinutes = 0;
    int SearchAreas = 0;
    QStringList Filters;
    // Window behaviour
    bool HideOnMinimize = false;
    bool WindowsTitleBar = false;
    bool QuickAppsTwoRows = false;
    bool AutoRestartOutOfSync = false;
    int StartPage = 0;
    bool StartFollowLast = false;
    int LastPage = 0;
    bool HideEmptyBranches = false;
    double LastAutoRestart = 0;
    QString FieldBitLocker;
    bool HoverActivate = false;
    int TabKeySpaces = 0;
    int Zoom = 0;
    int StatusZoom = 0;
    int DetailWidth = 0;
    int DetailInfoHeight = 0;
    int DetailTab = 0;
    bool MenuCollapsed = false;
    QString Theme;
    bool Glossy = false;
    bool Fluent = false;
    // Health thresholds
    bool HealthColors = false;
    int HealthDiskPercent = 0;
    int HealthDiskGB = 0;
    int HealthOfflineDays = 0;
    int HealthRamWindowsGB = 0;
    int HealthRamServerGB = 0;
    int HealthRamOldGB = 0;

    bool ReadOnly = false;  // never stored; Save writes nothing when set

    static QString FileName();
    void Load();
    // Every field as a missing file gives it (the defaults), without touching the file.
    void LoadDefaults();
    void Save();
    void SaveAreas(const QString& areas, bool admin);
    void SaveLastOnline(const QString& serverUrl, double when);
    void ApplyMode();
    bool IsServer() const;
    bool HasComputerData() const;
    bool HasMsp() const;
    bool HasOffice() const;
    bool HasWindowPosition() const;
    static bool AreaListHas(const QString& list, const QString& area);

    // The three protected values. A stored value that cannot be unprotected (another
    // user, another computer, damaged text) reads as empty, but Save writes the stored
    // text back unchanged while the field stays empty, so a failure to read a credential
    // never erases it. Setting a new non-empty value replaces it; ClearSecret empties the
    // field and makes the next Save remove the key.
    enum class TSecret { ServerToken, SyncroToken, ScreenConnectSecret };
    void ClearSecret(TSecret which);
    // True when the stored value of the last Load could not be unprotected and is kept.
    bool SecretUnreadable(TSecret which) const;

    // Every writer of the file calls this on it before writing it back: an older [Backend]
    // section is carried into [Server] as Load reads it, its key protected (or left out
    // where nothing can protect it), and erased, so that the older key never stays in the
    // file past its first write. Raises, before changing the file, when the key cannot be
    // protected.
    static void MigrateOlderBackend(IniFile& ini);

private:
    void ReadFrom(const IniFile& ini);
    struct TStoredSecret {
        QString Stored;           // the protected text as read from the file
        bool Unreadable = false;  // Stored is not empty and could not be unprotected
    };
    TStoredSecret FSecrets[3];
    QString& SecretField(TSecret which);
    // What a save writes for a credential: its protected text, the stored text that could
    // not be read, or nothing (the key is removed).
    struct TPlannedSecret {
        bool Write = false;
        QString Text;
    };
    TPlannedSecret PlanSecret(TSecret which);
    static void WritePlannedSecret(IniFile& ini, const TPlannedSecret& planned, const QString& section,
                                   const QString& key);
    // [Server] "Mode", "Url", "StandaloneData" and "Token".
    void WriteServerKeys(IniFile& ini, const TPlannedSecret& token) const;
};

namespace testing {
// Replaces ProtectText for the settings while set (an empty function restores it);
// only tests call this, to show how Save behaves when protection fails.
void SetSettingsProtect(std::function<QString(const QString&)> protect);
}

}  // namespace pelidor
