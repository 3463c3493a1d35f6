/*
 * Collects the installed games into data.Games, with one finder for each launcher and a last one
 * for links and program entries. A finder turns what it reads into a TFoundGame and hands it to
 * AddGame, which folds duplicates into the entry found first. The order in FindGames therefore
 * matters, and the Steam and Epic keys have to agree with those FindLinkGames derives from
 * launcher addresses. FindLinkGames reads data.UrlLinks and data.Shortcuts, so these must be
 * filled before FindGames runs. Manifests and registry entries that fail a check are passed over
 * without an error.
 */
#include "apps/AppGames.h"

#include "apps/AppCatalog.h"
#include "apps/AppScan.h"
#include "core/Basics.h"
#include "documents/open/OpenWith.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace pelidor {

namespace {

constexpr qint64 kMaxLauncherFile = 4 * 1024 * 1024;

// Empty answers are enough to switch the finders off: FindEpicGames stops at an empty folder name,
// and the GOG and Ubisoft loops have nothing to walk.
class TNoGameSources final : public IGameSources {
public:
    QString EpicManifestFolder() override { return {}; }
    QList<QList<TRegKey>> RegistrySubkeys(const QString&) override { return {}; }
};

QString WithoutTrailingSlash(QString path)
{
    // The length check keeps the root "/" whole, while "/games/x//" becomes "/games/x".
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}

bool StartsWithAscii(QStringView text, QStringView start)
{
    return text.size() >= start.size() && SameTextAscii(text.left(start.size()), start);
}

bool IsFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Runs one finder; its failure is logged and the next runs.
template <typename F>
void RunFinder(const char* name, F&& finder)
{
    // Finders add to the list as they go, so games found before the exception stay in it. Only
    // exceptions derived from std::exception are held back here.
    try {
        finder();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Apps: looking for %1 games: %2: %3")
                     .arg(QString::fromLatin1(name), ExceptionClassName(e), ExceptionMessage(e)));
    }
}

// Callers have to look at ok, since an empty text may also come from an empty file.
QString ReadUtf8(const QString& path, bool& ok)
{
    QByteArray bytes;
    ok = ReadRegularFile(path, kMaxLauncherFile, bytes);
    return QString::fromUtf8(bytes);
}

}  // namespace

std::shared_ptr<IGameSources> SystemGameSources()
{
    return std::make_shared<TNoGameSources>();
}

// FindLinkGames treats the first two places, Steam and Epic Games, specially by their index. New
// prefixes belong behind them, or that code has to change as well.
const QStringList& GameLaunchPrefixes()
{
    static const QStringList prefixes{
        QStringLiteral("steam://rungameid/"), QStringLiteral("com.epicgames.launcher://apps/"),
        QStringLiteral("uplay://launch/"),    QStringLiteral("goggalaxy://"),
        QStringLiteral("battlenet://"),       QStringLiteral("origin2://"),
        QStringLiteral("link2ea://"),         QStringLiteral("amazon-games://"),
        QStringLiteral("heroic://launch/")};
    return prefixes;
}

// ---- adding and main programs -------------------------------------------------------------

void AddGame(QList<TFoundGame>& games, const TFoundGame& game)
{
    if (TrimText(game.Name).isEmpty() || game.Target.isEmpty() || game.Key.isEmpty())
        return;
    // The first entry that counts as the same game ends the search, so the new game is either
    // folded into one entry or appended. The "/" added to the folder keeps a target in
    // "/games/Foo2" from counting as part of "/games/Foo".
    for (TFoundGame& g : games) {
        const bool same = SameTextAscii(g.Key, game.Key) || SameTextAscii(g.Target, game.Target)
                       || (!g.Folder.isEmpty() && game.Target.startsWith(g.Folder + u'/'));
        if (!same)
            continue;
        // An icon path that no longer leads to a file counts as missing too. Name, source, key and
        // target of the earlier entry stay as they are.
        if ((g.Icon.isEmpty() || !IsFile(g.Icon)) && !game.Icon.isEmpty())
            g.Icon = game.Icon;
        if (g.Folder.isEmpty())
            g.Folder = game.Folder;
        return;
    }
    games.append(game);
}

bool IsHelperExe(const QString& name)
{
    static const QStringList words{
        QStringLiteral("unins"),  QStringLiteral("setup"),   QStringLiteral("install"), QStringLiteral("crash"),
        QStringLiteral("redist"), QStringLiteral("dxsetup"), QStringLiteral("report"),  QStringLiteral("update"),
        QStringLiteral("patcher"), QStringLiteral("helper"), QStringLiteral("easyanticheat"),
        QStringLiteral("cleanup")};
    // The words are looked for anywhere in the lower-case name, so "install" also catches
    // "Uninstaller.exe" and "update" catches "GameUpdater". A word added here must be lower case
    // and hides every program whose name contains it.
    const QString low = AsciiLower(name);
    for (const QString& w : words)
        if (low.contains(w))
            return true;
    return false;
}

QString MainExeIn(const QString& folder, int depth)
{
    if (!IsFolder(folder))
        return {};
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    QString best;
    // Starts below zero so that even an empty program file can be chosen. As the comparison is
    // strict, the first name wins between files of equal size.
    qint64 bestSize = -1;
    for (const QFileInfo& info : entries) {
        if (info.isDir() || IsHelperExe(info.fileName()) || !IsProgramFile(info.filePath()))
            continue;
        if (info.size() > bestSize) {
            best = info.filePath();
            bestSize = info.size();
        }
    }
    // A program at this level wins over any in the subfolders, however large those are. With depth
    // 1 the direct subfolders are searched and nothing below them.
    if (!best.isEmpty() || depth <= 0)
        return best;
    // The first subfolder with a result ends the search, so sizes are not compared between
    // subfolders. Linked folders are left out, which keeps the walk inside the game's folder and
    // out of loops.
    for (const QFileInfo& info : entries)
        if (info.isDir() && !info.isSymLink())
            if (QString found = MainExeIn(info.filePath(), depth - 1); !found.isEmpty())
                return found;
    return {};
}

// ---- Steam -----------------------------------------------------------------------------------

QStringList VdfValues(const QStringList& lines, const QString& key)
{
    QStringList values;
    for (const QString& line : lines) {
        // A line such as "path" "/games" splits at the quotes into an empty piece, path, the gap,
        // /games and an empty piece, so the key is piece 1 and the value piece 3. A line with only
        // a block's name gives three pieces and is skipped.
        const QStringList pieces = TrimText(line).split(u'"');
        if (pieces.size() > 3 && SameTextAscii(pieces[1], key))
            values.append(QString(pieces[3]).replace(QStringLiteral("\\\\"), QStringLiteral("\\")));
    }
    return values;
}

// Nesting is not looked at, so when a key occurs in several blocks the one nearest the top of the
// file counts.
QString VdfValue(const QStringList& lines, const QString& key)
{
    const QStringList values = VdfValues(lines, key);
    return values.isEmpty() ? QString() : values.first();
}

QStringList ReadLinesUtf8(const QString& path)
{
    bool ok = false;
    const QString text = ReadUtf8(path, ok);
    if (!ok)
        return {};
    // Handles both line endings: the split leaves the "\r" of a Windows line at its end, and the
    // loop takes it off.
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

QStringList SteamLibraries(const QStringList& steamFolders)
{
    QStringList libraries;
    QStringList seen;  // canonical paths, so that a folder reached through a link counts once
    const auto add = [&](const QString& folder) {
        const QString path = WithoutTrailingSlash(TrimText(folder));
        // The canonical path is empty for a folder that does not exist, so a library on a drive
        // that is not mounted drops out here. It serves only to find duplicates; the list keeps
        // the path as it was written.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (path.isEmpty() || canonical.isEmpty() || seen.contains(canonical))
            return;
        seen.append(canonical);
        libraries.append(path);
    };
    for (const QString& folder : steamFolders) {
        if (!IsFolder(folder))
            continue;
        // The Steam folder goes in before the libraries its file names, so it counts even when
        // that file is missing or cannot be read.
        add(folder);
        for (const QString& path : VdfValues(ReadLinesUtf8(folder + QStringLiteral("/steamapps/libraryfolders.vdf")),
                                             QStringLiteral("path")))
            add(path);
    }
    return libraries;
}

void FindSteamGames(TAppScanData& data, const QStringList& steamFolders)
{
    for (const QString& library : SteamLibraries(steamFolders)) {
        // Checked once for each library; the games added so far stay in the list.
        if (ShuttingDown())
            return;
        const QString apps = library + QStringLiteral("/steamapps");
        if (!IsFolder(apps))
            continue;
        for (const QString& manifest :
             QDir(apps).entryList({QStringLiteral("appmanifest_*.acf")}, QDir::Files, QDir::Name)) {
            const QStringList lines = ReadLinesUtf8(apps + u'/' + manifest);
            const QString id = VdfValue(lines, QStringLiteral("appid"));
            const QString name = VdfValue(lines, QStringLiteral("name"));
            const QString dir = VdfValue(lines, QStringLiteral("installdir"));
            // Manifests also exist for runtimes and shared packages that are no games; they are
            // told apart by one fixed id and by their names.
            if (id.isEmpty() || name.isEmpty() || id == QStringLiteral("228980")
                || name.contains(QStringLiteral("Redistributable"), Qt::CaseInsensitive)
                || name.contains(QStringLiteral("Steamworks"), Qt::CaseInsensitive)
                || StartsWithAscii(name, u"Proton") || StartsWithAscii(name, u"Steam Linux Runtime"))
                continue;
            // The install folder's name stays inside the library.
            if (dir.contains(u'/') || dir == QStringLiteral("..") || dir == QStringLiteral("."))
                continue;
            // A manifest without an install folder still gives a game, only with no icon and no
            // folder. One that names a folder which does not exist is skipped.
            const QString folder = dir.isEmpty() ? QString() : apps + QStringLiteral("/common/") + dir;
            if (!folder.isEmpty() && !IsFolder(folder))
                continue;
            AddGame(data.Games, {QStringLiteral("steam.") + id, name, QStringLiteral("Steam"),
                                 QStringLiteral("steam://rungameid/") + id, MainExeIn(folder, 1), folder});
        }
    }
}

// ---- Epic Games, GOG, Ubisoft ---------------------------------------------------------------

void FindEpicGames(TAppScanData& data, IGameSources& sources)
{
    const QString folder = sources.EpicManifestFolder();
    if (!IsFolder(folder))
        return;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.item")}, QDir::Files, QDir::Name)) {
        bool ok = false;
        const QString text = ReadUtf8(folder + u'/' + name, ok);
        if (!ok)
            continue;
        JsonValue root;
        // A damaged manifest costs only its own game; without this catch the exception would end
        // the whole finder in RunFinder.
        try {
            root = JsonValue::Parse(text);
        } catch (const std::exception&) {
            continue;
        }
        if (!root.IsObject())
            continue;
        if (JBool(root, u"bIsIncompleteInstall"))
            continue;
        const JsonValue* categories = JArr(root, u"AppCategories");
        if (!categories)
            continue;
        // The words are searched with their quotation marks, so only a complete category "games"
        // counts and not a longer one that contains it. An entry that also has "addons" is left
        // out.
        const QString cats = AsciiLower(categories->ToCompactText());
        if (!cats.contains(QStringLiteral("\"games\"")) || cats.contains(QStringLiteral("\"addons\"")))
            continue;
        const QString app = JStr(root, u"AppName");
        const QString install = WithoutTrailingSlash(QString(JStr(root, u"InstallLocation")).replace(u'\\', u'/'));
        if (app.isEmpty() || !IsFolder(install))
            continue;
        // The manifest gives the program relative to the install folder, possibly with
        // backslashes. When that does not lead to a file, the largest program found in the folder
        // serves as the icon.
        QString icon = QString(JStr(root, u"LaunchExecutable")).replace(u'\\', u'/');
        if (!icon.isEmpty())
            icon = install + u'/' + icon;
        if (!IsFile(icon))
            icon = MainExeIn(install, 1);
        // The app name has to stay the last part behind "%3A", as FindLinkGames takes the key from
        // there.
        const QString target = QStringLiteral("com.epicgames.launcher://apps/") + JStr(root, u"CatalogNamespace")
                             + QStringLiteral("%3A") + JStr(root, u"CatalogItemId") + QStringLiteral("%3A") + app
                             + QStringLiteral("?action=launch&silent=true");
        AddGame(data.Games, {QStringLiteral("epic.") + app.toLower(), JStr(root, u"DisplayName"),
                             QStringLiteral("Epic Games"), target, icon, install});
    }
}

void FindGogGames(TAppScanData& data, IGameSources& sources)
{
    // The same game may turn up in more than one registry view; its key is then the same, and
    // AddGame keeps the first.
    for (const QList<TRegKey>& view : sources.RegistrySubkeys(kGogGamesKey))
        for (const TRegKey& key : view) {
            const QString target = ExpandEnvPath(UnquotePath(key.Values.value(QStringLiteral("exe"))));
            if (!IsFile(target))
                continue;
            // The program itself is the start target here, not a launcher address, and gives the
            // icon too. The folder loses its trailing slash because AddGame adds one when it tests
            // for targets inside it.
            AddGame(data.Games, {QStringLiteral("gog.") + key.Name.toLower(),
                                 TrimText(key.Values.value(QStringLiteral("gameName"))), QStringLiteral("GOG"), target,
                                 target, WithoutTrailingSlash(ExpandEnvPath(key.Values.value(QStringLiteral("path"))))});
        }
}

void FindUbisoftGames(TAppScanData& data, IGameSources& sources)
{
    for (const QList<TRegKey>& view : sources.RegistrySubkeys(kUbisoftInstallsKey))
        for (const TRegKey& key : view) {
            // The slash at the end has to go, since QFileInfo gives an empty file name for
            // "/games/Foo/" and AddGame would then drop the game for its missing name.
            const QString folder =
                WithoutTrailingSlash(QString(key.Values.value(QStringLiteral("InstallDir"))).replace(u'\\', u'/'));
            if (!IsFolder(folder))
                continue;
            // The registry key's name is the launcher's id for the game. A link with the same
            // address gets a "link." key in FindLinkGames but is still recognised by its equal
            // target.
            AddGame(data.Games, {QStringLiteral("uplay.") + key.Name, QFileInfo(folder).fileName(),
                                 QStringLiteral("Ubisoft Connect"),
                                 QStringLiteral("uplay://launch/") + key.Name + QStringLiteral("/0"),
                                 MainExeIn(folder, 1), folder});
        }
}

// ---- links and program entries ----------------------------------------------------------

void FindLinkGames(TAppScanData& data)
{
    const QStringList& prefixes = GameLaunchPrefixes();
    for (const TUrlLink& link : std::as_const(data.UrlLinks)) {
        for (qsizetype p = 0; p < prefixes.size(); ++p) {
            if (!StartsWithAscii(link.Url, prefixes[p]))
                continue;
            TFoundGame game{QString(), link.Name, QStringLiteral("a shortcut"), link.Url, link.Icon, QString()};
            const QString rest = link.Url.mid(prefixes[p].size());
            if (p == 0) {
                qsizetype n = 0;
                while (n < rest.size() && rest[n].isDigit() && rest[n].unicode() < 128)
                    ++n;
                game.Key = QStringLiteral("steam.") + rest.left(n);
                game.Source = QStringLiteral("Steam");
            } else if (p == 1) {
                // Cuts off the query and then everything up to the last "%3a":
                // "ns%3Aid%3AFox?action=launch" becomes "Fox" and the key "epic.fox". An address
                // with the app name alone gives the same key.
                QString app = rest.left(rest.indexOf(u'?') < 0 ? rest.size() : rest.indexOf(u'?'));
                if (const qsizetype at = AsciiLower(app).lastIndexOf(QStringLiteral("%3a")); at >= 0)
                    app = app.mid(at + 3);
                game.Key = QStringLiteral("epic.") + app.toLower();
                game.Source = QStringLiteral("Epic Games");
            } else {
                // The other launchers have no id rule here, so the whole address in lower case is
                // the key.
                game.Key = QStringLiteral("link.") + link.Url.toLower();
            }
            AddGame(data.Games, game);
            break;
        }
    }
    static const QStringList inside{
        QStringLiteral("/steamapps/common/"), QStringLiteral("/epic games/"), QStringLiteral("/gog games/"),
        QStringLiteral("/gog galaxy/games/"), QStringLiteral("/ubisoft game launcher/games/"),
        QStringLiteral("/ea games/"), QStringLiteral("/riot games/")};
    // These win over the list above: "/riot games/riot client/" lies in a game folder by its path
    // but holds the launcher.
    static const QStringList outside{QStringLiteral("/epic games/launcher/"), QStringLiteral("/riot client/"),
                                     QStringLiteral("/directxredist/")};
    const auto holdsAny = [](const QString& text, const QStringList& parts) {
        return std::any_of(parts.begin(), parts.end(), [&](const QString& p) { return text.contains(p); });
    };
    for (const TShortcutInfo& s : std::as_const(data.Shortcuts)) {
        const QString low = s.Target.toLower();
        if (!holdsAny(low, inside) || holdsAny(low, outside))
            continue;
        const QFileInfo target(s.Target);
        // Programs the catalogue already knows are not listed as games, even when they lie in a
        // game folder.
        if (IsHelperExe(target.fileName()) || CatalogIndexOfExe(target.fileName()) >= 0)
            continue;
        // The entry starts the game by its whole command line; its program gives the picture.
        AddGame(data.Games, {QStringLiteral("exe.") + target.fileName().toLower(), s.Name,
                             QStringLiteral("a shortcut"), s.LinkFile, s.Target, target.path()});
    }
}

void FindGames(TAppScanData& data, const TScanSetup& setup)
{
    // A setup may bring its own sources; without them the empty system side is used.
    const std::shared_ptr<IGameSources> sources = setup.GameSources ? setup.GameSources : SystemGameSources();
    if (ShuttingDown())
        return;
    RunFinder("Steam", [&] { FindSteamGames(data, setup.SteamFolders); });
    if (ShuttingDown())
        return;
    RunFinder("Epic Games", [&] { FindEpicGames(data, *sources); });
    if (ShuttingDown())
        return;
    RunFinder("GOG", [&] { FindGogGames(data, *sources); });
    if (ShuttingDown())
        return;
    RunFinder("Ubisoft", [&] { FindUbisoftGames(data, *sources); });
    if (ShuttingDown())
        return;
    // Runs last so that entries from manifests and the registry come first and links only complete
    // them.
    RunFinder("shortcuts", [&] { FindLinkGames(data); });
    // Stable, so games of equal name keep the order of the finders. When the program shuts down
    // earlier, the list stays unsorted.
    std::stable_sort(data.Games.begin(), data.Games.end(), [](const TFoundGame& a, const TFoundGame& b) {
        return CompareTextAscii(a.Name, b.Name) < 0;
    });
}

}  // namespace pelidor
