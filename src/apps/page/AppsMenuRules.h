#pragma once
// The rules of the Apps page's menus without widgets: which entries the menu of a shown
// app holds and in what order (PlanAppMenu), the lines of the chooser of the copy this
// computer starts and of the group picker, an app's usual name and group (which the
// editors store as empty text), and moving a group in the group order.
//
// A menu is planned as entries of a caption and what choosing it does (TAppMenuDo); the
// page turns each into an action that finds the app again by its id when it runs, so a
// list rebuilt while the menu is open does no harm. Names, groups and ids are compared
// with ASCII case ignored; paths exactly (two files that differ only in case are two).

#include "apps/page/AppsPageRules.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pelidor {

enum class TAppMenuDo {
    Heading,        // no action: the name, the owner line
    InstallItems,   // the install entries of a catalogue app that is not here
    Launch,
    LaunchAdmin,
    CopyAddress,
    EditAddress,
    OpenGameFolder,  // a game's folder
    FindIt,          // look for a missing program by its file name
    BrowseIt,
    EditArgs,
    ChooseCopy,
    OpenFolder,      // the program's folder
    CopyPath,
    ToggleFavorite,
    FavoriteLeft,
    FavoriteRight,
    CopyToMine,
    Rename,
    MoveToGroup,
    Share,
    StopSharing,
    Remove,
    Hide,
    ShowAgain,
};

struct TAppMenuEntry {
    QString Caption;
    TAppMenuDo Do = TAppMenuDo::Heading;
    bool operator==(const TAppMenuEntry&) const = default;
};

struct TAppMenuPlan {
    QList<TAppMenuEntry> Entries;
    // The name line shows the program's icon when it has one (an own program's full menu).
    bool NameIcon = false;
};

// favorite: the app's id is a favourite; storedFavorites: the ids in the stored favourites
// list; sharing: sharing with colleagues is available now.
TAppMenuPlan PlanAppMenu(const TShownApp& app, bool favorite, int storedFavorites, bool sharing);

// What "Find it on this computer..." looks for: the stored program's file name without its
// extension ("/" and "\" both end a folder).
QString FindQueryOf(const QString& storedProgram);

// ---- the copies chooser ---------------------------------------------------------------

QString CopiesHeading(const QString& name);
// "✓ " when the path is the one in use (five blanks otherwise), the version ("no version"
// when empty), three blanks, the path.
QString CopyLine(const QString& path, const QString& inUse, const QString& version);

// ---- groups ---------------------------------------------------------------------------

// The 19 groups every picker offers after those on the page.
const QStringList& DefaultGroups();
// The groups on the page, then the default ones, each name once (case ignored).
QStringList PickerGroups(const QStringList& onPage);
// "✓ " + group for the app's current group (case ignored), else five blanks + group.
QString PickerLine(const QString& group, const QString& current);
// The group an app is in when its entry names none: a catalogue app's row's, "Games",
// "Built-in"; empty for programs and websites, which keep any name they are given.
QString UsualGroup(const TShownApp& app);
// The group to store for a move: empty when it is the usual one.
QString StoredGroup(const TShownApp& app, const QString& group);
// The name an app has when its entry names none and that a rename stores as empty: a
// catalogue app's row's, a tool's caption; empty for the others (an empty answer already
// gives them their usual name).
QString UsualName(const TShownApp& app);
// The trimmed answer of a rename, empty when it is the usual name.
QString StoredName(const TShownApp& app, const QString& answer);
// Exchanges the group (case ignored) with its neighbour at delta (-1 or +1); false when the
// group is not in the order or cannot move that way.
bool MoveGroupInOrder(QStringList& order, const QString& group, int delta);
// Every name equal to from (case ignored) becomes to.
void RenameInOrder(QStringList& order, const QString& from, const QString& to);
// Takes every favourite equal to the id (case ignored) out, from the end; the number taken.
int RemoveFavoriteIds(QStringList& favorites, const QString& id);

}  // namespace pelidor
