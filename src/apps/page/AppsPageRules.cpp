/*
 * Works out what the Apps page shows and does, as plain data without drawing or starting anything.
 * BuildShownApps joins profile, scan and catalogues into one flat list; PlanTiles, PlanGroups and
 * the favourites functions then refer to apps by their index in it, so such indexes are void once
 * the list is rebuilt. ArrangeTiles turns the planned sections into rectangles, which TileAt and
 * ScrollToShow read. PlanLaunch describes a start for the caller to carry out, and
 * LaunchOutcomeText words its result. State lives in the profile that the favourites functions
 * change and in TLaunchGuard.
 */
#include "apps/page/AppsPageRules.h"

#include "apps/AppCatalog.h"
#include "apps/AppGames.h"
#include "apps/AppLaunch.h"
#include "apps/ToolCatalog.h"
#include "core/Basics.h"
#include "documents/open/DocOpen.h"
#include "platform/DateTime.h"
#include "platform/Text.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace pelidor {

namespace {

// GroupOrder pins these two: Built-in goes ahead of the alphabetical groups and Other goes last,
// unless the user's order places them. AddTools and GroupOf hand out the same constants, so the
// names must stay shared.
const QString kBuiltIn = QStringLiteral("Built-in");
const QString kOther = QStringLiteral("Other");

// Paths that differ only in case count as the same copy, which keeps one program from being listed
// twice.
bool Among(const QStringList& paths, const QString& path)
{
    for (const QString& p : paths)
        if (p.compare(path, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// An empty path is turned down before the IsFile hook is asked, so the hook never gets one.
// Without a hook the global IsFile decides.
bool IsFileBy(const TShownInput& in, const QString& path)
{
    return !path.isEmpty() && (in.IsFile ? in.IsFile(path) : IsFile(path));
}

// Empty when no copy was chosen or no hook is set. The choice may point to a file that has gone
// since, so callers check it with IsFileBy before using it.
QString ChosenOf(const TShownInput& in, const QString& id)
{
    return in.ChosenCopy ? in.ChosenCopy(id).trimmed() : QString();
}

// The entry's trimmed name and group over the defaults, and its hidden mark.
void TakeEntryNames(const TAppsProfile& profile, TShownApp& app, bool takeGroup)
{
    const int e = profile.IndexOfId(app.Id);
    // Without an entry the caller's defaults stay as they are.
    if (e < 0)
        return;
    const TAppEntry& entry = profile.Entries[e];
    const QString name = entry.Name.trimmed();
    if (!name.isEmpty())
        app.Name = name;
    const QString group = entry.Group.trimmed();
    if (takeGroup && !group.isEmpty())
        app.Group = group;
    app.Hidden = entry.Hidden;
}

// Adds a tile for each catalogue app that has a path, and greyed ones for apps that could be
// installed if the profile asks for them. Apps with neither are left out, so positions in out do
// not match catalogue rows; CatIndex keeps the row.
void AddCatalogApps(const TShownInput& in, QList<TShownApp>& out)
{
    const TAppsProfile& profile = *in.Profile;
    const auto& rows = CatalogApps();
    for (int i = 0; i < int(rows.size()); ++i) {
        const TCatalogApp& row = rows[size_t(i)];
        QStringList paths;
        // A key in the scan's result settles the matter. LastFound steps in only when there is no
        // scan yet or the scan has nothing under this key, and then only if that file still
        // exists.
        if (in.Scan && in.Scan->Found.contains(row.Key)) {
            paths = in.Scan->Found.value(row.Key);
        } else {
            const QString last = in.LastFound.value(row.Key);
            if (IsFileBy(in, last))
                paths << last;
        }
        const QString id = QStringLiteral("cat.") + row.Key;
        const QString chosen = ChosenOf(in, id);
        if (!chosen.isEmpty() && IsFileBy(in, chosen) && !Among(paths, chosen))
            paths.prepend(chosen);
        TShownApp app;
        if (paths.isEmpty()) {
            // A greyed tile needs the ShowMissing setting, a scan result and an install entry.
            // Before the first scan nobody knows what is missing, so nothing is greyed.
            if (!profile.ShowMissing || !in.Scan || InstallIndex(row.Key) < 0)
                continue;
            app.NotInstalled = true;
        }
        app.Id = id;
        app.Kind = TAppKind::akCatalog;
        app.CatIndex = i;
        app.Name = row.Name;
        app.Group = row.Group;
        app.Note = row.Hint;
        app.Copies = paths;
        // value(0) gives an empty string for an empty list, so a greyed app gets an empty Path
        // instead of an out-of-range access.
        app.Path = paths.value(0);
        const int e = profile.IndexOfId(id);
        if (e >= 0) {
            const TAppEntry& entry = profile.Entries[e];
            if (!entry.Name.trimmed().isEmpty())
                app.Name = entry.Name.trimmed();
            // An entry without a group of its own falls back to the catalogue's group, which is
            // why the row number is passed.
            app.Group = GroupOf(entry, i);
            app.Args = entry.Args;
            app.Hidden = entry.Hidden;
        }
        out << app;
    }
}

// Tools need no scan and are listed on each build. Their CatIndex counts in ToolCatalog, not in
// CatalogApps, so code must look at Kind before it uses the index.
void AddTools(const TShownInput& in, QList<TShownApp>& out)
{
    for (int i = 0; i < int(ToolCatalog.size()); ++i) {
        const TToolInfo& tool = ToolCatalog[size_t(i)];
        TShownApp app;
        app.Id = QStringLiteral("tool.") + tool.Key.toString();
        app.Kind = TAppKind::akTool;
        app.CatIndex = i;
        app.Name = tool.Caption.toString();
        app.Group = kBuiltIn;
        app.Note = tool.Description.toString();
        TakeEntryNames(*in.Profile, app, true);
        out << app;
    }
}

// Games come from the scan alone, so there are none before it ends. Path holds the icon file here,
// while Url holds what PlanLaunch starts; swapping them would start the picture.
void AddGames(const TShownInput& in, QList<TShownApp>& out)
{
    if (!in.Scan)
        return;
    for (const TFoundGame& game : in.Scan->Games) {
        TShownApp app;
        app.Id = QStringLiteral("game.") + game.Key;
        app.Kind = TAppKind::akGame;
        app.Name = game.Name;
        app.Group = QStringLiteral("Games");
        app.Path = game.Icon;
        app.Url = game.Target;
        app.Note = game.Source;
        app.Folder = game.Folder;
        TakeEntryNames(*in.Profile, app, true);
        out << app;
    }
}

void AddOwnApp(const TShownInput& in, const TAppEntry& entry, QList<TShownApp>& out)
{
    // Entries of other kinds only carry changes to catalogue apps, tools and games, which the
    // functions above have already taken in. Adding them here would show those apps twice.
    if (entry.Kind != TAppKind::akProgram && entry.Kind != TAppKind::akWebsite)
        return;
    TShownApp app;
    app.Id = entry.Id;
    app.Kind = entry.Kind;
    app.Shared = entry.Shared;
    app.Owner = entry.Owner;
    app.Name = entry.Name.trimmed();
    app.Group = GroupOf(entry, -1);
    app.Args = entry.Args;
    app.Hidden = entry.Hidden;
    if (entry.Kind == TAppKind::akWebsite) {
        app.Url = entry.Url;
        if (app.Name.isEmpty())
            app.Name = HostOfAddress(entry.Url);
        app.Note = entry.Url;
    } else {
        if (app.Name.isEmpty())
            app.Name = QFileInfo(entry.Exe).completeBaseName();
        // The order matters, as the first path is the one that starts: the copy chosen on this
        // computer, then the located path of the entry, then copies from the scan. With D:\b\x.exe
        // chosen, C:\a\x.exe located and both scanned, Copies holds two paths, D: first.
        QStringList paths;
        const QString chosen = ChosenOf(in, entry.Id);
        if (!chosen.isEmpty() && IsFileBy(in, chosen))
            paths << chosen;
        if (!entry.Exe.isEmpty()) {
            const QString located = in.Locate ? in.Locate(entry.Exe) : QString();
            if (!located.isEmpty() && !Among(paths, located))
                paths << located;
            // The scan is asked by file name alone, so a program of the same name in another
            // folder counts as a copy too.
            if (in.Scan)
                for (const QString& copy : in.Scan->CopiesOfExe(QFileInfo(entry.Exe).fileName()))
                    if (!Among(paths, copy))
                        paths << copy;
        }
        app.Copies = paths;
        // An own program without a copy keeps its tile and is marked Missing, unlike a catalogue
        // app, which is dropped or greyed.
        app.Missing = paths.isEmpty();
        app.Path = paths.value(0);
        app.Note = entry.Exe;
    }
    out << app;
}

int CompareNames(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

}  // namespace

// The entry's own group wins, then the catalogue row's, then a default by kind. Pass -1 for an
// entry that belongs to no catalogue row; an index outside the catalogue is treated the same way.
QString GroupOf(const TAppEntry& entry, int catIndex)
{
    const QString group = entry.Group.trimmed();
    if (!group.isEmpty())
        return group;
    if (catIndex >= 0 && catIndex < int(CatalogApps().size()))
        return CatalogApps()[size_t(catIndex)].Group;
    return entry.Kind == TAppKind::akWebsite ? QStringLiteral("Websites") : kOther;
}

// Spaces between the fields keep a word from matching across two of them: the name "Note" in the
// group "Pad" does not match "notepad". Only the file name of the path goes in, so folder names do
// not produce matches.
QString MatchTextOf(const TShownApp& app)
{
    return FoldText(app.Name + QLatin1Char(' ') + app.Group + QLatin1Char(' ') + QFileInfo(app.Path).fileName() +
                    QLatin1Char(' ') + app.Url + QLatin1Char(' ') + app.Note);
}

// Without a profile the list is empty. Equal ids are not merged, but lookups such as IndexOfApp
// take the first one, so the order here decides: the user's own entries come before those of
// colleagues.
QList<TShownApp> BuildShownApps(const TShownInput& in)
{
    QList<TShownApp> out;
    if (!in.Profile)
        return out;
    AddCatalogApps(in, out);
    AddTools(in, out);
    AddGames(in, out);
    for (const TAppEntry& entry : in.Profile->Entries)
        AddOwnApp(in, entry, out);
    for (const TAppEntry& entry : in.Foreign)
        AddOwnApp(in, entry, out);
    // Done last, when names and groups are final. Whoever changes a name, group or note later must
    // refresh these two fields or build the list again, or search and sorting use the old text.
    for (TShownApp& app : out) {
        app.Match = MatchTextOf(app);
        app.SortKey = app.Name.toCaseFolded();
    }
    return out;
}

// Lists the groups that have a visible app: the user's order first, then Built-in, the rest by
// name, and Other. Groups Zeta, Other, Built-in and alpha with the user order "zeta" give Zeta,
// Built-in, alpha, Other.
QStringList GroupOrder(const QList<TShownApp>& apps, const QStringList& userOrder)
{
    QStringList present;
    // Groups that differ only in case are one group, shown in the spelling met first.
    QHash<QString, int> seen;  // lower-case name -> index in present
    for (const TShownApp& app : apps) {
        if (app.Hidden)
            continue;
        const QString key = app.Group.toLower();
        if (!seen.contains(key)) {
            seen.insert(key, int(present.size()));
            present << app.Group;
        }
    }
    QStringList order;
    QSet<QString> used;
    // Names without a visible app and names already taken add nothing, so the user's order may
    // hold old or repeated names. It also lets the user place Built-in or Other elsewhere, since
    // the later calls for them then do nothing.
    auto take = [&](const QString& name) {
        const QString key = name.toLower();
        if (!seen.contains(key) || used.contains(key))
            return;
        used.insert(key);
        order << present[seen.value(key)];
    };
    for (const QString& name : userOrder)
        take(name);
    take(kBuiltIn);
    QStringList rest;
    for (const QString& name : present)
        if (!used.contains(name.toLower()) && name.compare(kOther, Qt::CaseInsensitive) != 0)
            rest << name;
    std::stable_sort(rest.begin(), rest.end(), [](const QString& a, const QString& b) { return CompareNames(a, b) < 0; });
    for (const QString& name : rest)
        take(name);
    take(kOther);
    return order;
}

// Installed apps come before greyed ones, then names decide without regard to case. The stable
// sort leaves equal names in the order of the apps list, so tiles do not swap places between
// rebuilds.
void SortByName(QList<int>& indexes, const QList<TShownApp>& apps)
{
    std::stable_sort(indexes.begin(), indexes.end(), [&](int a, int b) {
        const TShownApp& x = apps[a];
        const TShownApp& y = apps[b];
        if (x.NotInstalled != y.NotInstalled)
            return y.NotInstalled;
        // Both ways compare the case-folded name; SortKey just saves folding it at each
        // comparison. They must give the same order, or a list with some keys empty would have no
        // consistent sorting.
        if (!x.SortKey.isEmpty() && !y.SortKey.isEmpty())
            return x.SortKey < y.SortKey;
        return x.Name.toCaseFolded() < y.Name.toCaseFolded();
    });
}

bool MatchesWords(const TShownApp& app, const QStringList& words)
{
    // An app that did not come through BuildShownApps has no Match text yet, so it is made on the
    // spot.
    return HasAllWords(app.Match.isEmpty() ? MatchTextOf(app) : app.Match, words);
}

int IndexOfApp(const QList<TShownApp>& apps, const QString& id)
{
    for (int i = 0; i < apps.size(); ++i)
        if (apps[i].Id.compare(id, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---- the tile area ------------------------------------------------------------------------

TTilesPlan PlanTiles(const QList<TShownApp>& apps, const QList<int>& favorites, const QString& group,
                     const QString& view, const QStringList& words, const QStringList& userOrder)
{
    TTilesPlan plan;
    // Words in the search box outrank the chosen group: the search runs over the visible apps of
    // all groups, and hidden apps stay out even when the Hidden group is chosen.
    plan.Searching = !words.isEmpty();
    QList<int> picked;
    const bool all = group.isEmpty();
    const bool hidden = group == kHiddenKey;
    const bool favs = group == kFavoritesKey;
    for (int i = 0; i < apps.size(); ++i) {
        const TShownApp& app = apps[i];
        if (plan.Searching) {
            if (!app.Hidden && MatchesWords(app, words))
                picked << i;
        } else if (hidden) {
            if (app.Hidden)
                picked << i;
        } else if (favs) {
        } else if (all) {
            if (!app.Hidden)
                picked << i;
        } else if (!app.Hidden && app.Group.compare(group, Qt::CaseInsensitive) == 0) {
            picked << i;
        }
    }
    // Adds a single section without a heading. The list is taken by value, so sorting it leaves
    // the caller's favourites or picked list alone.
    auto one = [&](QList<int> list, bool sort) {
        if (sort)
            SortByName(list, apps);
        plan.Sections << TTileSection{QString(), list, false};
    };
    if (plan.Searching) {
        plan.Title = QStringLiteral("Matches (%1)").arg(picked.size());
        one(picked, true);
    } else if (hidden) {
        plan.Title = QStringLiteral("Hidden apps (right-click one to show it again)");
        one(picked, true);
    } else if (favs) {
        plan.Title = QStringLiteral("Favorites");
        // Favourites keep the user's own order, hence no sorting. They come ready in the
        // parameter, which is why the loop above picks nothing for them.
        one(favorites, false);
    } else if (!all) {
        plan.Title = group;
        one(picked, true);
    } else if (view != QStringLiteral("az")) {
        // Any view text other than "az" ends up here, an empty or unknown one included.
        plan.Title = QStringLiteral("All apps");
        // Favourites are shown on top in addition to their own group, so one app can have two
        // tiles and a tile index cannot stand for an app index.
        if (!favorites.isEmpty())
            plan.Sections << TTileSection{QStringLiteral("Favorites"), favorites, false};
        QHash<QString, QList<int>> byGroup;
        for (int i : picked)
            byGroup[apps[i].Group.toLower()] << i;
        for (const QString& name : GroupOrder(apps, userOrder)) {
            QList<int> list = byGroup.value(name.toLower());
            if (list.isEmpty())
                continue;
            SortByName(list, apps);
            plan.Sections << TTileSection{name, list, false};
        }
    } else {
        plan.Title = QStringLiteral("All apps, A to Z");
        SortByName(picked, apps);
        // The "A to Z" heading is needed only to part the list from a Favorites section above it.
        if (favorites.isEmpty()) {
            plan.Sections << TTileSection{QString(), picked, false};
        } else {
            plan.Sections << TTileSection{QStringLiteral("Favorites"), favorites, false};
            plan.Sections << TTileSection{QStringLiteral("A to Z"), picked, false};
        }
    }
    return plan;
}

// Tiles is one run through all sections in order, so the index of a tile goes on counting from one
// section to the next. Heads has one rectangle per section, and Height is where the last section
// ends.
TTileLayout ArrangeTiles(const QList<TTileSection>& sections, int areaWidth)
{
    TTileLayout layout;
    // However narrow the area is, there is room for one tile and at least one column, so the
    // divisions by Columns below cannot be by zero.
    const int usable = std::max(kTileWidth, areaWidth - 18);
    layout.Columns = std::max(1, (usable + 10) / kTileStepX);
    int y = 0;
    for (const TTileSection& section : sections) {
        if (!section.Head.isEmpty()) {
            layout.Heads << QRect(2, y, usable, kHeadHeight);
            y += kHeadStep;
        } else {
            // The empty rectangle keeps Heads in step with sections, so that both can be read with
            // the same index.
            layout.Heads << QRect();
        }
        const int count = int(section.Apps.size());
        if (section.Wide) {
            for (int i = 0; i < count; ++i)
                layout.Tiles << QRect(0, y + i * kRowStep, usable, kRowHeight);
            y += count * kRowStep + 10;
        } else {
            // Tiles fill row by row: with 3 columns, i = 4 lands in column 1 of row 1, both
            // counted from 0.
            for (int i = 0; i < count; ++i)
                layout.Tiles << QRect((i % layout.Columns) * kTileStepX, y + (i / layout.Columns) * kTileStepY,
                                      kTileWidth, kTileHeight);
            // Rounds up to whole rows: 7 apps in 3 columns give (7 + 2) / 3 = 3 rows, and no apps
            // give 0.
            const int rows = (count + layout.Columns - 1) / layout.Columns;
            y += rows * kTileStepY + 10;
        }
    }
    layout.Height = y;
    return layout;
}

// The point is in the coordinates of the tile area, as the rectangles are. Gaps and headings give
// -1.
int TileAt(const TTileLayout& layout, const QPoint& point)
{
    for (int i = 0; i < layout.Tiles.size(); ++i)
        if (layout.Tiles[i].contains(point))
            return i;
    return -1;
}

// Returns the new scroll position, or the old one when the tile is fully in view. With the view at
// 100 and 400 high, a tile at 520 that is 80 high ends at 600, so the result is 600 - 400 + 8 =
// 208. A tile at 20 gives 0, as the position never goes below zero.
int ScrollToShow(const QRect& tile, int viewTop, int viewHeight)
{
    if (tile.top() < viewTop)
        return std::max(0, tile.top() - 34);
    const int bottom = tile.y() + tile.height();
    if (bottom > viewTop + viewHeight)
        return bottom - viewHeight + 8;
    return viewTop;
}

// ---- the groups list ------------------------------------------------------------------------

TGroupsPlan PlanGroups(const QList<TShownApp>& apps, int favoriteCount, const QString& group,
                       const QStringList& userOrder)
{
    int all = 0;
    int hidden = 0;
    QHash<QString, int> counts;
    for (const TShownApp& app : apps) {
        if (app.Hidden) {
            ++hidden;
            continue;
        }
        // Taking the reference makes the entry even if nothing is counted. A group whose apps are
        // all greyed thus keeps its row, with the count 0.
        int& count = counts[app.Group.toLower()];
        if (app.NotInstalled)
            continue;
        ++all;
        ++count;
    }
    TGroupsPlan plan;
    plan.Group = group;
    // A chosen group that has no row any more, for example Hidden after its last app was shown
    // again, falls back to "All apps". The caller should go by plan.Group afterwards, not by the
    // group it passed in.
    const bool keep = group.isEmpty() || (group == kHiddenKey && hidden > 0) ||
                      (group == kFavoritesKey && favoriteCount > 0) ||
                      (group != kHiddenKey && group != kFavoritesKey && counts.contains(group.toLower()));
    if (!keep)
        plan.Group.clear();
    plan.Rows << TGroupRow{QStringLiteral("All apps"), all, QString()};
    if (favoriteCount > 0)
        plan.Rows << TGroupRow{QStringLiteral("\u2605 Favorites"), favoriteCount, kFavoritesKey};
    for (const QString& name : GroupOrder(apps, userOrder))
        if (counts.contains(name.toLower()))
            plan.Rows << TGroupRow{name, counts.value(name.toLower()), name};
    if (hidden > 0)
        plan.Rows << TGroupRow{QStringLiteral("Hidden"), hidden, kHiddenKey};
    // The row "All apps" has an empty key, so a cleared group selects it.
    for (int i = 0; i < plan.Rows.size(); ++i)
        if (plan.Rows[i].Key.compare(plan.Group, Qt::CaseInsensitive) == 0) {
            plan.Selected = i;
            break;
        }
    return plan;
}

// ---- texts --------------------------------------------------------------------------------------

QString SummaryText(const QList<TShownApp>& apps, bool loaded, bool scanning, double scanAt, double scanSeconds)
{
    if (!loaded)
        return QStringLiteral("Reading your apps list...");
    // Each app is counted once, in the first case that fits, so a greyed app does not also count
    // as here. Hidden apps are included, unlike in the group counts.
    int here = 0, games = 0, websites = 0, tools = 0, missing = 0, greyed = 0;
    for (const TShownApp& app : apps) {
        if (app.NotInstalled)
            ++greyed;
        else if (app.Kind == TAppKind::akWebsite)
            ++websites;
        else if (app.Kind == TAppKind::akGame)
            ++games;
        else if (app.Kind == TAppKind::akTool)
            ++tools;
        else if (app.Missing)
            ++missing;
        else
            ++here;
    }
    QString text = CountOf(here, u"app", u"apps") + QStringLiteral(" on this computer");
    if (games > 0)
        text += QStringLiteral(", ") + CountOf(games, u"game", u"games");
    if (websites > 0)
        text += QStringLiteral(", ") + CountOf(websites, u"website", u"websites");
    if (tools > 0)
        text += QStringLiteral(", ") + CountOf(tools, u"built-in tool", u"built-in tools");
    if (missing > 0)
        text += QStringLiteral(", %1 of your apps not found here").arg(missing);
    if (greyed > 0)
        text += QStringLiteral(", ") + CountOf(greyed, u"missing app", u"missing apps") + QStringLiteral(" shown greyed");
    text += QLatin1Char('.');
    // A running scan hides the time of the one before it; a scanAt of 0 means there is no finished
    // scan to tell about.
    if (scanning)
        text += QStringLiteral(" Looking for apps on this computer...");
    else if (scanAt > 0)
        text += QStringLiteral(" Looked for apps at %1 (%2 s).")
                    .arg(QLocale().toString(DateTimeFromDays(scanAt).time(), QLocale::ShortFormat))
                    .arg(scanSeconds, 0, 'f', 1);
    return text;
}

// Gives a number from 0 to 9 that stays the same for the same text. Characters are weighted by
// position, so order counts: "ab" is 97 + 2 * 98 = 293 and gives 3, "ba" is 98 + 2 * 97 = 292 and
// gives 2. An empty text gives 0.
int NameSwatchIndex(const QString& text)
{
    qint64 sum = 0;
    for (int i = 0; i < text.size(); ++i)
        sum += qint64(i + 1) * text.at(i).unicode();
    return int(sum % 10);
}

QString FirstLetter(const QString& name)
{
    return name.isEmpty() ? QString() : name.left(1).toUpper();
}

QStringList TileHintLines(const TShownApp& app, bool favorite)
{
    // The order of the cases matters: the last one shows a path and a click that starts it, so
    // missing and greyed apps must be caught before it.
    QStringList lines;
    if (app.Kind == TAppKind::akWebsite) {
        lines << app.Name << app.Url << QStringLiteral("Click to open it in your browser. Right-click for more.");
    } else if (app.Kind == TAppKind::akTool) {
        lines << app.Name + QStringLiteral(": ") + app.Note
              << QStringLiteral("Built into Pelidorion, works without the internet. Click to open it in its own "
                                "window. Right-click for more.");
    } else if (app.Kind == TAppKind::akGame) {
        lines << app.Name << QStringLiteral("Game, found through ") + app.Note + QLatin1Char('.');
        if (!app.Folder.isEmpty())
            lines << app.Folder;
        lines << QStringLiteral("Click to start it. Right-click for more.");
    } else if (app.Missing) {
        lines << app.Name
              << QStringLiteral("Not found on this computer (") + app.Note +
                     QStringLiteral("). Right-click it to find it here or to browse for it.");
    } else if (app.NotInstalled) {
        lines << (app.Note.isEmpty() ? app.Name : app.Name + QStringLiteral(": ") + app.Note);
        // -1 stands for an app without a catalogue row or without an install entry; the hint then
        // offers finding or browsing instead of a download page.
        const int k = app.CatIndex >= 0 ? InstallIndex(CatalogApps()[size_t(app.CatIndex)].Key) : -1;
        const bool page = k >= 0 && !CatalogInstalls()[size_t(k)].Url.isEmpty();
        lines << (page ? QStringLiteral("Not on this computer. Click to get it from its download page.")
                       : QStringLiteral("Not on this computer. Click to find it here or to browse for it."));
    } else {
        QString first = app.Name;
        if (app.Kind == TAppKind::akCatalog && app.CatIndex >= 0 &&
            !CatalogApps()[size_t(app.CatIndex)].Hint.isEmpty())
            first += QStringLiteral(": ") + CatalogApps()[size_t(app.CatIndex)].Hint;
        lines << first << app.Path;
        if (!app.Args.isEmpty())
            lines << QStringLiteral("Arguments: ") + app.Args;
        if (app.Copies.size() >= 2)
            lines << QStringLiteral("%1 copies on this computer (right-click to choose).").arg(app.Copies.size());
        lines << QStringLiteral("Click to start it. Right-click for more.");
    }
    if (app.Hidden)
        lines << QStringLiteral("Hidden: right-click it and pick Show again.");
    // An app with an owner belongs to a colleague, so the owner is looked at before the Shared
    // mark, which otherwise means the user's own sharing.
    if (!app.Owner.isEmpty())
        lines << QStringLiteral("Shared by ") + app.Owner + QStringLiteral(": only they can change it.");
    else if (app.Shared)
        lines << QStringLiteral("You share this with everybody.");
    if (favorite)
        lines << QStringLiteral("In your Favorites.");
    return lines;
}

// ---- starting -----------------------------------------------------------------------------------

TLaunchPlan PlanLaunch(const TShownApp& app, bool admin, bool targetIsFile)
{
    TLaunchPlan plan;
    const QString& name = app.Name;
    // Comes before the kinds, as a greyed app has no path to start and a click on it should lead
    // to the install menu.
    if (app.NotInstalled) {
        plan.Step = TLaunchStep::InstallMenu;
        return plan;
    }
    switch (app.Kind) {
    case TAppKind::akTool:
        plan.Step = TLaunchStep::Tool;
        plan.Success = QStringLiteral("Opened ") + name + QLatin1Char('.');
        // Opening a tool yields just yes or no, so both texts are made ready here instead of a
        // failure prefix.
        plan.Message = QStringLiteral("Could not open ") + name + QLatin1Char('.');
        return plan;
    case TAppKind::akGame:
        plan.Step = TLaunchStep::Start;
        plan.Before = QStringLiteral("Starting ") + name + QStringLiteral("...");
        plan.Log = QStringLiteral("Apps: starting the game ") + name;
        plan.File = app.Url;
        plan.Prefixes = GameLaunchPrefixes();
        // A game's target is either a file, which starts in its own folder, or an address handled
        // by a game launcher, which has no folder; the message then names that launcher from Note.
        if (targetIsFile) {
            plan.Folder = QFileInfo(app.Url).absolutePath();
            plan.Success = QStringLiteral("Started ") + name + QLatin1Char('.');
        } else {
            plan.Success = QStringLiteral("Started ") + name + QStringLiteral(" (through ") + app.Note +
                           QStringLiteral(").");
        }
        plan.FailurePrefix = QStringLiteral("Could not start ") + name + QStringLiteral(": ");
        return plan;
    case TAppKind::akWebsite: {
        const QString url = app.Url.trimmed();
        bool web = false;
        for (const QString& prefix : WebAddressPrefixes())
            web = web || url.startsWith(prefix, Qt::CaseInsensitive);
        // An address must begin with one of the web prefixes. Otherwise a file path kept as a
        // website would be started like a program.
        if (!web) {
            plan.Step = TLaunchStep::NotAWebsite;
            plan.Message = QStringLiteral("Could not open ") + name + QStringLiteral(": ") + kNotAWebsite;
            return plan;
        }
        plan.Step = TLaunchStep::Start;
        plan.Before = QStringLiteral("Opening ") + name + QStringLiteral("...");
        plan.File = url;
        plan.Prefixes = WebAddressPrefixes();
        plan.Success = QStringLiteral("Opened ") + name + QStringLiteral(" in your browser.");
        plan.FailurePrefix = QStringLiteral("Could not open ") + name + QStringLiteral(": ");
        return plan;
    }
    case TAppKind::akProgram:
    case TAppKind::akCatalog:
        if (app.Missing || app.Path.isEmpty()) {
            plan.Step = TLaunchStep::NotHere;
            plan.Message = name + QStringLiteral(" is not on this computer. Right-click it to find it here or to "
                                                 "browse for it.");
            return plan;
        }
        plan.Step = TLaunchStep::Start;
        plan.Before = QStringLiteral("Starting ") + name +
                      (admin ? QStringLiteral(" as administrator...") : QStringLiteral("..."));
        plan.Log = QStringLiteral("Apps: starting ") + app.Path;
        plan.File = app.Path;
        plan.Params = app.Args;
        plan.Admin = admin;
        // A shortcut brings its own working folder, so none is set for it.
        if (!app.Path.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive))
            plan.Folder = QFileInfo(app.Path).absolutePath();
        plan.Prefixes = WebAddressPrefixes();
        plan.Success = QStringLiteral("Started ") + name + QLatin1Char('.');
        plan.FailurePrefix = QStringLiteral("Could not start ") + name + QStringLiteral(": ");
        return plan;
    }
    // Reached only with a kind that has no case above; the plan is then still in its default
    // state.
    return plan;
}

// An empty outcome means success. "cancelled" is no error for programs and catalogue apps, as the
// user chose it; for games and websites the same word is reported as a failure behind the prefix.
QString LaunchOutcomeText(const TShownApp& app, const TLaunchPlan& plan, const QString& outcome, bool& isError)
{
    isError = false;
    if (outcome.isEmpty())
        return plan.Success;
    if (outcome == QStringLiteral("cancelled") &&
        (app.Kind == TAppKind::akProgram || app.Kind == TAppKind::akCatalog))
        return app.Name + QStringLiteral(" was not started (cancelled).");
    isError = true;
    return plan.FailurePrefix + outcome;
}

bool TLaunchGuard::Accept(const QString& id, quint64 tick)
{
    // Turns down a second start of the same app shortly after the first, as a double click would
    // cause. Only the last accepted id is held, so A, B, A in quick succession all pass, and a
    // refused start does not prolong the wait. The check that tick has not gone back keeps the
    // unsigned subtraction from wrapping.
    if (!FLastId.isEmpty() && FLastId.compare(id, Qt::CaseInsensitive) == 0 && tick >= FLastTick &&
        tick - FLastTick < kLaunchGuardMs)
        return false;
    FLastId = id;
    FLastTick = tick;
    return true;
}

QString SharedStartQuestion(const TShownApp& app)
{
    // Shows the path and the arguments, the same two things that SharedConfirmValue covers, so the
    // user agrees to exactly what is remembered.
    return QStringLiteral("Start ") + app.Path + QLatin1Char(' ') + app.Args + QStringLiteral(", shared by ") +
           app.Owner + QLatin1Char('?');
}

QString SharedConfirmKey(const QString& id)
{
    // Ids are compared without regard to case elsewhere, so the key is lower-cased to find the
    // same confirmation again.
    return QStringLiteral("Confirmed.") + id.toLower();
}

QString SharedConfirmValue(const TShownApp& app)
{
    // A changed path or argument gives another hash, so an earlier confirmation no longer matches.
    // The zero character marks where the path ends; without it "ab" with "c" and "a" with "bc"
    // would hash alike.
    const QByteArray bytes = (app.Path + QChar(0) + app.Args).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// ---- favourites --------------------------------------------------------------------------------

QList<int> FavoriteIndexes(const TAppsProfile& profile, const QList<TShownApp>& apps)
{
    QList<int> out;
    if (profile.Favorites.isEmpty())
        return out;
    QHash<QString, int> first;
    // Goes backwards because insert replaces an earlier value: for equal ids the lowest index
    // stays, the same app that IndexOfApp finds.
    for (int i = apps.size() - 1; i >= 0; --i)
        first.insert(apps[i].Id.toLower(), i);
    for (const QString& id : profile.Favorites) {
        const int i = first.value(id.toLower(), -1);
        // Ids without a visible app are skipped but remain in the profile, so positions in the
        // result can differ from those in profile.Favorites.
        if (i >= 0 && !apps[i].Hidden)
            out << i;
    }
    return out;
}

// The quick bar offers only what can be started here, while the page goes on showing missing
// favourites.
QList<int> QuickIndexes(const TAppsProfile& profile, const QList<TShownApp>& apps)
{
    QList<int> out;
    for (int i : FavoriteIndexes(profile, apps))
        if (!apps[i].Missing && !apps[i].NotInstalled)
            out << i;
    return out;
}

// Returns whether the app is a favourite afterwards. Removal takes out repeated ids as well, and
// runs backwards so that removing one does not shift those still to be checked.
bool ToggleFavoriteId(TAppsProfile& profile, const QString& id)
{
    if (profile.IsFavorite(id)) {
        for (int i = profile.Favorites.size() - 1; i >= 0; --i)
            if (profile.Favorites[i].compare(id, Qt::CaseInsensitive) == 0)
                profile.Favorites.removeAt(i);
        return false;
    }
    profile.Favorites << id;
    return true;
}

// Swaps two places in the stored list, where hidden and unknown ids count too. False means that
// nothing changed, because the id is absent or the target lies outside the list.
bool MoveFavoriteId(TAppsProfile& profile, const QString& id, int delta)
{
    int p = -1;
    for (int i = 0; i < profile.Favorites.size() && p < 0; ++i)
        if (profile.Favorites[i].compare(id, Qt::CaseInsensitive) == 0)
            p = i;
    if (p < 0 || p + delta < 0 || p + delta >= profile.Favorites.size())
        return false;
    profile.Favorites.swapItemsAt(p, p + delta);
    return true;
}

// Moves by the order seen in the quick bar, passing over favourites that it does not show. With
// favourites A, X, B and only A and B in the bar, moving B by -1 swaps places 2 and 0 and gives B,
// X, A; X keeps its place.
bool MoveQuickFavorite(TAppsProfile& profile, const QStringList& quickIds, const QString& id, int delta)
{
    int k = -1;
    for (int i = 0; i < quickIds.size() && k < 0; ++i)
        if (quickIds[i].compare(id, Qt::CaseInsensitive) == 0)
            k = i;
    if (k < 0 || k + delta < 0 || k + delta >= quickIds.size())
        return false;
    const int a = profile.Favorites.indexOf(quickIds[k]);
    const int b = profile.Favorites.indexOf(quickIds[k + delta]);
    if (a < 0 || b < 0 || a == b)
        return false;
    profile.Favorites.swapItemsAt(a, b);
    return true;
}

// Joins the parts into one text, so that two states of the quick bar can be compared at once:
// another id, name, picture number or order gives another key. The control characters keep
// neighbouring fields and parts from running together.
QString QuickBarKey(const QList<TQuickKeyPart>& parts)
{
    QString key;
    for (const TQuickKeyPart& part : parts)
        key += part.Id + QChar(1) + part.Name + QChar(1) + QString::number(part.Picture) + QChar(2);
    return key;
}

}  // namespace pelidor
