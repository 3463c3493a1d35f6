/*
 * Decides what an app's menu offers and how answers about names, groups and favourites are turned
 * into stored values. PlanAppMenu lists labelled actions in menu order, and KindEntries adds the
 * part that depends on the kind of app. Names and groups are compared with the app's usual ones,
 * and a match is stored as an empty string. The functions work on the values and lists they are
 * given; showing the menu and saving are left to the caller.
 */
#include "apps/page/AppsMenuRules.h"

#include "apps/AppCatalog.h"
#include "apps/ToolCatalog.h"
#include "platform/Text.h"

namespace pelidor {

namespace {

const QString kCheck = QStringLiteral("\u2713 ");
// Blanks in place of the check mark, so unchecked lines start with an indent as well.
const QString kNoCheck = QStringLiteral("     ");

// The kinds that can be shared and removed from the list; PlanAppMenu offers hiding for the
// others.
bool OwnKind(const TShownApp& app)
{
    return app.Kind == TAppKind::akProgram || app.Kind == TAppKind::akWebsite;
}

// Websites, tools and games return from the switch with their own entries. Programs and catalog
// apps share the code below it, where a missing one is offered a search instead of a start and
// gets no folder or path entries.
void KindEntries(const TShownApp& app, bool own, QList<TAppMenuEntry>& out)
{
    using D = TAppMenuDo;
    switch (app.Kind) {
    case TAppKind::akWebsite:
        out << TAppMenuEntry{QStringLiteral("Open in your browser"), D::Launch}
            << TAppMenuEntry{QStringLiteral("Copy the address"), D::CopyAddress};
        if (own)
            out << TAppMenuEntry{QStringLiteral("Edit the address..."), D::EditAddress};
        return;
    case TAppKind::akTool:
        out << TAppMenuEntry{QStringLiteral("Open"), D::Launch};
        return;
    case TAppKind::akGame:
        out << TAppMenuEntry{QStringLiteral("Start"), D::Launch};
        if (!app.Folder.isEmpty())
            out << TAppMenuEntry{QStringLiteral("Open folder"), D::OpenGameFolder};
        return;
    case TAppKind::akProgram:
    case TAppKind::akCatalog:
        break;
    }
    if (app.Missing)
        out << TAppMenuEntry{QStringLiteral("Find it on this computer..."), D::FindIt}
            << TAppMenuEntry{QStringLiteral("Browse for it..."), D::BrowseIt};
    else
        out << TAppMenuEntry{QStringLiteral("Start"), D::Launch}
            << TAppMenuEntry{QStringLiteral("Start as administrator"), D::LaunchAdmin};
    if (own)
        out << TAppMenuEntry{app.Args.isEmpty() ? QStringLiteral("Add arguments...")
                                                : QStringLiteral("Edit arguments (now: ") + app.Args +
                                                      QStringLiteral(")..."),
                             D::EditArgs};
    // One copy leaves nothing to choose, so the entry needs at least two.
    if (app.Copies.size() > 1)
        out << TAppMenuEntry{QStringLiteral("Choose which copy to use (%1 found)...").arg(app.Copies.size()),
                             D::ChooseCopy};
    if (!app.Missing)
        out << TAppMenuEntry{QStringLiteral("Open folder"), D::OpenFolder}
            << TAppMenuEntry{QStringLiteral("Copy path"), D::CopyPath};
}

}  // namespace

// Builds the menu from the top down and returns early twice: an app that is not installed gets no
// start, rename or group entries, and one shared by somebody else ends with the offer to copy it.
TAppMenuPlan PlanAppMenu(const TShownApp& app, bool favorite, int storedFavorites, bool sharing)
{
    using D = TAppMenuDo;
    TAppMenuPlan plan;
    QList<TAppMenuEntry>& out = plan.Entries;
    out << TAppMenuEntry{app.Name, D::Heading};
    if (app.NotInstalled) {
        out << TAppMenuEntry{QString(), D::InstallItems};
        if (favorite)
            out << TAppMenuEntry{QStringLiteral("Remove from favorites"), D::ToggleFavorite};
        out << (app.Hidden ? TAppMenuEntry{QStringLiteral("Show again"), D::ShowAgain}
                           : TAppMenuEntry{QStringLiteral("Hide (not wanted here)"), D::Hide});
        return plan;
    }
    const bool own = app.Owner.isEmpty();
    plan.NameIcon = own && app.Kind != TAppKind::akWebsite && !app.Missing;
    if (!own)
        out << TAppMenuEntry{QStringLiteral("Shared by ") + app.Owner + QStringLiteral(": only they can change it"),
                             D::Heading};
    KindEntries(app, own, out);
    if (favorite) {
        out << TAppMenuEntry{QStringLiteral("Remove from favorites"), D::ToggleFavorite};
        // Moving needs a second favourite to change places with. The count is of stored
        // favourites, and both directions are offered even at an end of the list.
        if (storedFavorites > 1)
            out << TAppMenuEntry{QStringLiteral("Move left in Favorites"), D::FavoriteLeft}
                << TAppMenuEntry{QStringLiteral("Move right in Favorites"), D::FavoriteRight};
    } else {
        out << TAppMenuEntry{QStringLiteral("Add to favorites"), D::ToggleFavorite};
    }
    if (!own) {
        out << TAppMenuEntry{QStringLiteral("Copy to my apps"), D::CopyToMine};
        return plan;
    }
    out << TAppMenuEntry{QStringLiteral("Rename..."), D::Rename}
        << TAppMenuEntry{QStringLiteral("Move to group..."), D::MoveToGroup};
    if (OwnKind(app)) {
        if (sharing)
            out << (app.Shared ? TAppMenuEntry{QStringLiteral("Stop sharing"), D::StopSharing}
                               : TAppMenuEntry{QStringLiteral("Share with everybody"), D::Share});
        out << TAppMenuEntry{QStringLiteral("Remove from the list"), D::Remove};
    } else {
        out << (app.Hidden ? TAppMenuEntry{QStringLiteral("Show again"), D::ShowAgain}
                           : TAppMenuEntry{QStringLiteral("Hide"), D::Hide});
    }
    return plan;
}

// Reduces a stored program to the bare name to search for, taking both kinds of slash.
// "C:\Tools\app.v2.exe" becomes "app.v2", as only the last extension goes. Without a slash the
// index is -1, so mid(0) keeps the whole text.
QString FindQueryOf(const QString& storedProgram)
{
    const qsizetype slash = std::max(storedProgram.lastIndexOf(u'/'), storedProgram.lastIndexOf(u'\\'));
    QString name = storedProgram.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 is part of the name: ".tool" stays whole instead of becoming empty.
    if (dot > 0)
        name.truncate(dot);
    return name;
}

// ---- the copies chooser ---------------------------------------------------------------------

QString CopiesHeading(const QString& name)
{
    return QStringLiteral("Which copy of ") + name + QStringLiteral(" this computer starts:");
}

QString CopyLine(const QString& path, const QString& inUse, const QString& version)
{
    return (path == inUse ? kCheck : kNoCheck) + (version.isEmpty() ? QStringLiteral("no version") : version) +
           QStringLiteral("   ") + path;
}

// ---- groups -----------------------------------------------------------------------------------

const QStringList& DefaultGroups()
{
    static const QStringList groups{
        QStringLiteral("Built-in"),      QStringLiteral("Remote"),        QStringLiteral("Network"),
        QStringLiteral("Windows tools"), QStringLiteral("System tools"),  QStringLiteral("Files"),
        QStringLiteral("Office"),        QStringLiteral("Internet"),      QStringLiteral("Communication"),
        QStringLiteral("Graphics"),      QStringLiteral("Media"),         QStringLiteral("Disc tools"),
        QStringLiteral("Games"),         QStringLiteral("Tolvik"),        QStringLiteral("Development"),
        QStringLiteral("Security"),      QStringLiteral("Virtual machines"), QStringLiteral("Websites"),
        QStringLiteral("Other"),
    };
    return groups;
}

// Groups on the page come first and keep their order and spelling; default groups follow unless
// already there. A page with "Work" and "Office" gives Work, Office, Built-in, Remote and so on,
// with Office listed once. The search through the list for each name is fine for lists this short.
QStringList PickerGroups(const QStringList& onPage)
{
    QStringList out;
    auto add = [&out](const QString& name) {
        for (const QString& have : out)
            if (SameTextAscii(have, name))
                return;
        out << name;
    };
    for (const QString& name : onPage)
        add(name);
    for (const QString& name : DefaultGroups())
        add(name);
    return out;
}

QString PickerLine(const QString& group, const QString& current)
{
    return (SameTextAscii(group, current) ? kCheck : kNoCheck) + group;
}

// The group an app belongs to when the user has chosen none. Empty for programs, websites and a
// catalog index out of range, which StoredGroup takes as having no usual group.
QString UsualGroup(const TShownApp& app)
{
    switch (app.Kind) {
    case TAppKind::akCatalog:
        return app.CatIndex >= 0 && app.CatIndex < int(CatalogApps().size())
                   ? CatalogApps()[size_t(app.CatIndex)].Group
                   : QString();
    case TAppKind::akGame:
        return QStringLiteral("Games");
    case TAppKind::akTool:
        return QStringLiteral("Built-in");
    case TAppKind::akProgram:
    case TAppKind::akWebsite:
        break;
    }
    return {};
}

// Keeps only a real departure from the usual group: a game put into "Games" gives an empty string,
// one put into "Office" gives "Office". A program has no usual group, so its choice is returned as
// it is.
QString StoredGroup(const TShownApp& app, const QString& group)
{
    const QString usual = UsualGroup(app);
    return !usual.isEmpty() && SameTextAscii(usual, group) ? QString() : group;
}

QString UsualName(const TShownApp& app)
{
    if (app.Kind == TAppKind::akCatalog && app.CatIndex >= 0 && app.CatIndex < int(CatalogApps().size()))
        return CatalogApps()[size_t(app.CatIndex)].Name;
    if (app.Kind == TAppKind::akTool) {
        // The tool's key is what follows the first five characters of its Id; a negative index
        // means the catalog has no such key.
        const int tool = ToolIndex(QStringView(app.Id).mid(5));
        if (tool >= 0)
            return ToolCatalog[size_t(tool)].Caption.toString();
    }
    return {};
}

QString StoredName(const TShownApp& app, const QString& answer)
{
    // Trimmed before the comparison, so the usual name typed with blanks around it still counts as
    // the usual one.
    const QString name = TrimText(answer);
    const QString usual = UsualName(app);
    return !usual.isEmpty() && SameTextAscii(usual, name) ? QString() : name;
}

// Swaps the group with the one delta places away; with a delta of 1 or -1 that is a step past its
// neighbour. Returns false and leaves the order alone when the group is unknown or the target is
// outside the list: in a list of three, index 2 with delta 1 would need index 3.
bool MoveGroupInOrder(QStringList& order, const QString& group, int delta)
{
    int at = -1;
    for (int i = 0; i < order.size(); ++i)
        if (SameTextAscii(order[i], group)) {
            at = i;
            break;
        }
    const int to = at + delta;
    // The test on at is needed by itself: an unknown group with delta 1 gives to = 0, which is a
    // valid index.
    if (at < 0 || to < 0 || to >= order.size())
        return false;
    order.swapItemsAt(at, to);
    return true;
}

// Every match is renamed, and the list is not checked for an entry that already has the new name.
void RenameInOrder(QStringList& order, const QString& from, const QString& to)
{
    for (QString& name : order)
        if (SameTextAscii(name, from))
            name = to;
}

int RemoveFavoriteIds(QStringList& favorites, const QString& id)
{
    int taken = 0;
    // Runs from the end, so a removal shifts only entries already looked at. Duplicates all go:
    // "a", "b", "a" without "a" leaves "b" and returns 2.
    for (qsizetype i = favorites.size() - 1; i >= 0; --i)
        if (SameTextAscii(favorites[i], id)) {
            favorites.removeAt(i);
            ++taken;
        }
    return taken;
}

}  // namespace pelidor
