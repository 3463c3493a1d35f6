#pragma once
// The Apps page's rules without widgets: which apps show (BuildShownApps, five passes over
// the catalogue, the tools, the scan's games, the list's own entries and the apps that
// colleagues share), how they group, sort and match a search, what the tile area holds for
// a view (PlanTiles: its title and sections) and where each tile goes (ArrangeTiles), the
// groups list, the summary line, a tile's tooltip, what a start does by the app's kind
// (PlanLaunch) and the repeat guard, the favourites of the quick bar, and the small rules
// of the list's store (where it is kept, when a read can be skipped, "LastFound").
//
// The one non-obvious rule: a search works on match texts folded once when the apps are
// built (TShownApp::Match), so a keystroke costs a walk over prepared strings, never a fold
// per app. The page keeps the shown apps and the chosen view between calls; everything
// here is a plain function of them.

#include "apps/AppScan.h"
#include "apps/AppsList.h"
#include "core/DocPlaces.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

struct TShownApp {
    QString Id;
    TAppKind Kind = TAppKind::akProgram;
    int CatIndex = -1;   // catalogue row (akCatalog) or tool row (akTool); -1 otherwise
    QString Name;
    QString Group;
    QString Path;        // the program file that starts it (a game's icon file); empty when none
    QString Url;         // a website's address; a game's launch target
    QString Args;
    QString Note;        // hint, description, launcher, address or the stored program file
    QString Folder;      // a game's folder
    bool Hidden = false;
    bool Missing = false;
    bool NotInstalled = false;
    QStringList Copies;
    bool Shared = false;
    QString Owner;       // someone else's app: who shares it
    QString Match;       // folded: name, group, program file name, address and note
    QString SortKey;     // the name case-folded, so that sorting compares plainly
};

// What the shown apps are built from. ChosenCopy gives this computer's chosen program
// file of an id ("cat." + key, or an own entry's id), IsFile and Locate stand for the disk.
struct TShownInput {
    const TAppsProfile* Profile = nullptr;
    const TAppScanData* Scan = nullptr;  // null before the first scan
    QHash<QString, QString> LastFound;   // catalogue key -> program file
    QList<TAppEntry> Foreign;
    std::function<QString(const QString& id)> ChosenCopy;
    std::function<bool(const QString& path)> IsFile;
    std::function<QString(const QString& stored)> Locate;
};
QList<TShownApp> BuildShownApps(const TShownInput& in);

// The entry's trimmed group, else the catalogue row's group, else "Websites" or "Other".
QString GroupOf(const TAppEntry& entry, int catIndex);
// The groups of the shown apps that are not hidden: the user's order, "Built-in", the rest
// without regard to case, "Other" last.
QStringList GroupOrder(const QList<TShownApp>& apps, const QStringList& userOrder);
// Not-installed apps last; each part by name without regard to case.
void SortByName(QList<int>& indexes, const QList<TShownApp>& apps);
bool MatchesWords(const TShownApp& app, const QStringList& words);
// The folded match text of an app.
QString MatchTextOf(const TShownApp& app);
int IndexOfApp(const QList<TShownApp>& apps, const QString& id);

// ---- the tile area ------------------------------------------------------------------

inline const QString kFavoritesKey = QStringLiteral("*favorites");
inline const QString kHiddenKey = QStringLiteral("*hidden");

struct TTileSection {
    QString Head;        // empty: no heading
    QList<int> Apps;     // indexes into the shown apps (or found programs)
    bool Wide = false;   // full-width rows
    bool operator==(const TTileSection&) const = default;
};
struct TTilesPlan {
    QString Title;
    QList<TTileSection> Sections;
    bool Searching = false;
};
// favorites: FavoriteIndexes; group: "", "*favorites", "*hidden" or a group name; view:
// "az" or anything else for groups; words: the search's (QueryWords).
TTilesPlan PlanTiles(const QList<TShownApp>& apps, const QList<int>& favorites, const QString& group,
                     const QString& view, const QStringList& words, const QStringList& userOrder);

constexpr int kTileWidth = 116;
constexpr int kTileHeight = 100;
constexpr int kTileStepX = 126;
constexpr int kTileStepY = 110;
constexpr int kRowHeight = 54;
constexpr int kRowStep = 58;
constexpr int kHeadHeight = 28;
constexpr int kHeadStep = 30;

struct TTileLayout {
    QList<QRect> Heads;  // one per section (an empty rectangle without heading)
    QList<QRect> Tiles;  // in section order
    int Columns = 1;
    int Height = 0;
};
// Places the sections in an area of the given width (units).
TTileLayout ArrangeTiles(const QList<TTileSection>& sections, int areaWidth);
// The first tile holding the point; -1 when none.
int TileAt(const TTileLayout& layout, const QPoint& point);
// The new top of the view so that the tile shows (unchanged when it does).
int ScrollToShow(const QRect& tile, int viewTop, int viewHeight);

// ---- the groups list ------------------------------------------------------------------

struct TGroupRow {
    QString Caption;
    int Count = 0;
    QString Key;
    bool operator==(const TGroupRow&) const = default;
};
struct TGroupsPlan {
    QList<TGroupRow> Rows;
    QString Group;     // the chosen view after the fallback
    int Selected = -1;
};
TGroupsPlan PlanGroups(const QList<TShownApp>& apps, int favoriteCount, const QString& group,
                       const QStringList& userOrder);

// ---- texts ------------------------------------------------------------------------------

// scanAt: local day count of the last scan (0: none).
QString SummaryText(const QList<TShownApp>& apps, bool loaded, bool scanning, double scanAt, double scanSeconds);
// Sum of position times code unit over the text, modulo 10.
int NameSwatchIndex(const QString& text);
// The tooltip's lines (joined with CR LF by the page).
QStringList TileHintLines(const TShownApp& app, bool favorite);
// The letter of a letter square: the first character in upper case.
QString FirstLetter(const QString& name);

// ---- starting -----------------------------------------------------------------------------

enum class TLaunchStep { Nothing, InstallMenu, Tool, Start, NotHere, NotAWebsite };
struct TLaunchPlan {
    TLaunchStep Step = TLaunchStep::Nothing;
    QString Before;       // status before; empty: none
    QString Log;          // log line; empty: none
    QString File;
    QString Params;
    QString Folder;
    bool Admin = false;
    QStringList Prefixes; // the addresses it may open
    QString Success;
    QString FailurePrefix;  // + the outcome
    QString Message;        // NotHere / NotAWebsite / a tool that could not open (error)
};
// targetIsFile: a game's target names an existing file (not a folder).
TLaunchPlan PlanLaunch(const TShownApp& app, bool admin, bool targetIsFile);
// The message after StartLaunch's outcome; isError tells its flag.
QString LaunchOutcomeText(const TShownApp& app, const TLaunchPlan& plan, const QString& outcome, bool& isError);

// A second start of the same app (ids without regard to case) within 2000 ms is ignored.
class TLaunchGuard {
public:
    // True when the start goes ahead (and is recorded).
    bool Accept(const QString& id, quint64 tick);
    QString LastId() const { return FLastId; }

private:
    QString FLastId;
    quint64 FLastTick = 0;
};
constexpr quint64 kLaunchGuardMs = 2000;

// The question before starting a colleague's program.
QString SharedStartQuestion(const TShownApp& app);
// What a confirmation is remembered by (this-computer.ini, section "Apps"): the key and
// the value that stands for the program and arguments confirmed.
QString SharedConfirmKey(const QString& id);
QString SharedConfirmValue(const TShownApp& app);

// ---- favourites ----------------------------------------------------------------------------

// The shown, not hidden favourites in the favourites' order.
QList<int> FavoriteIndexes(const TAppsProfile& profile, const QList<TShownApp>& apps);
// Of those, the ones a quick button can start (not missing, not uninstalled).
QList<int> QuickIndexes(const TAppsProfile& profile, const QList<TShownApp>& apps);
// Adds the id or takes every copy of it out; true when it is a favourite now.
bool ToggleFavoriteId(TAppsProfile& profile, const QString& id);
// Exchanges the first place of the id with its neighbour; false when nothing moved.
bool MoveFavoriteId(TAppsProfile& profile, const QString& id, int delta);
// Exchanges the quick app with the id and its neighbour on the quick bar (quickIds in bar
// order) in the stored list; false when nothing moved.
bool MoveQuickFavorite(TAppsProfile& profile, const QStringList& quickIds, const QString& id, int delta);
// The quick bar's key: id, U+0001, name, U+0001, picture number, U+0002 per app.
struct TQuickKeyPart {
    QString Id;
    QString Name;
    qint64 Picture = 0;
};
QString QuickBarKey(const QList<TQuickKeyPart>& parts);

// ---- the store ----------------------------------------------------------------------------

// The folder of the apps list: stored "ProfileFolder" when an existing folder (not
// "*local"), else the first cloud place's "Pelidor" folder holding either file (unless
// "*local"), else defaultFolder.
QString ChooseAppsFolder(const QString& stored, const QList<TFoundKind>& places, const QString& defaultFolder,
                         const std::function<bool(const QString& path)>& fileExists,
                         const std::function<bool(const QString& path)>& dirExists);
// The store's text is the known one: both known, less than one second apart.
bool ListUnchanged(double known, double at);
// "LastFound": pairs key ">" path joined by "|"; only catalogue keys with ">" at the second
// place or later count.
QHash<QString, QString> ParseLastFound(const QString& text);
QString LastFoundText(const QList<QPair<QString, QString>>& pairs);
// The stored groups width: 220 unless a whole number from 140 to 600.
int StoredGroupsWidth(const QString& text);

}  // namespace pelidor
