#pragma once
// The games of the scan: from Steam's library and manifest files, from the Epic Games
// launcher's manifests, from the GOG and Ubisoft Connect launchers' registry entries and
// from launcher links and program entries into game folders. An earlier finder wins
// over a later one (AddGame), so a link to a game that a manifest already gave only
// fills in a missing icon.
//
// Steam keeps its data here in ~/.local/share/Steam, ~/.steam/steam or the homes of its
// flatpak and snap packages (each folder read once). The Epic, GOG and Ubisoft launchers
// keep theirs in Windows folders and registry keys, which this computer does not have:
// their finders read through IGameSources, whose system side finds nothing, and their
// rules are the same as where those launchers run.

#include "apps/AppScanData.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace pelidor {

// The system's side: nothing on this platform.
std::shared_ptr<IGameSources> SystemGameSources();

inline const QString kGogGamesKey = QStringLiteral("SOFTWARE\\GOG.com\\Games");
inline const QString kUbisoftInstallsKey = QStringLiteral("SOFTWARE\\Ubisoft\\Launcher\\Installs");

// Runs the five finders in order (Steam, Epic Games, GOG, Ubisoft, links and shortcuts),
// each failure logged, and sorts the games by name.
void FindGames(TAppScanData& data, const TScanSetup& setup);
void FindSteamGames(TAppScanData& data, const QStringList& steamFolders);
void FindEpicGames(TAppScanData& data, IGameSources& sources);
void FindGogGames(TAppScanData& data, IGameSources& sources);
void FindUbisoftGames(TAppScanData& data, IGameSources& sources);
void FindLinkGames(TAppScanData& data);

// Adds the game unless it has no name, target or key; the same game found before (same
// key, same target, or a target inside its folder) keeps its place and only takes a
// missing icon and folder.
void AddGame(QList<TFoundGame>& games, const TFoundGame& game);
// The largest program file of the folder that is no installer or helper, else of its
// subfolders (depth levels), in name order; empty when none.
QString MainExeIn(const QString& folder, int depth);
// The name holds one of the installer and helper words.
bool IsHelperExe(const QString& name);

// The launcher address prefixes that start games, in the order they are tried.
const QStringList& GameLaunchPrefixes();

// Steam's key-value files: every line's value of the key, whatever its nesting.
QStringList VdfValues(const QStringList& lines, const QString& key);
QString VdfValue(const QStringList& lines, const QString& key);
// The lines of a UTF-8 file; none when it is missing, unreadable or larger than 4 MiB.
QStringList ReadLinesUtf8(const QString& path);
// The Steam libraries: each Steam folder that exists and every "path" of its
// steamapps/libraryfolders.vdf, each folder once.
QStringList SteamLibraries(const QStringList& steamFolders);

}  // namespace pelidor
