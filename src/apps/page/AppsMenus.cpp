// The app menu and the group menu of the Apps page, and the small menus and editors behind
// them: the copy this computer starts, the group picker, renaming, arguments, a website's
// address, hiding, removing, and the order of the groups.
//
// Every action keeps the app's id and finds the app again when it runs; an app that is gone
// by then is left alone without a word. A change is written into the app's entry, the list
// is saved and the shown apps are rebuilt.

#include "apps/page/AppsPage.h"

#include "apps/AppCatalog.h"
#include "apps/page/AppsAddRules.h"
#include "apps/page/AppsMenuRules.h"
#include "core/ComputerSettings.h"
#include "core/Remote.h"
#include "core/SharedItems.h"
#include "documents/open/DocOpen.h"
#include "platform/Text.h"

#include <QPointer>

namespace pelidor {

namespace {

// Section of this computer's own values in which the program path chosen for an app is kept under
// the app's id. UseCopy writes it and RemoveApp blanks it. AppsPage.cpp keeps the width of the
// group list in a section of the same name.
const QString kAppsSection = QStringLiteral("Apps");

using TAppDo = std::function<void(TAppsPage& page, int index)>;

// The action on the app with the id as it is when the action runs; nothing when it is gone.
std::function<void()> OnApp(const QPointer<TAppsPage>& page, const QString& id, TAppDo work)
{
    // The closure holds the id and not an index, because a rebuild of FApps while a menu or a
    // question is open can shift every index. The index given to work is looked up at that moment
    // and is good only until work itself rebuilds the list.
    return [page, id, work = std::move(work)] {
        // The QPointer turns null when the page is destroyed, so an action that outlives its page
        // ends here.
        if (!page)
            return;
        const int index = IndexOfApp(page->Apps(), id);
        if (index >= 0)
            work(*page, index);
    };
}

// A menu without icons: glyph 0 for every line.
QList<TMenuIcon> NoIcons(qsizetype count)
{
    // FMenu takes its icons as a list parallel to the captions, so callers pass the number of
    // their captions.
    return QList<TMenuIcon>(count, TMenuIcon::OfGlyph(0));
}

}  // namespace

// ---- the app menu -------------------------------------------------------------------------------

void TAppsPage::ShowAppMenu(int index, const QPointF& at)
{
    if (index < 0 || index >= FApps.size())
        return;
    // Kept for RemoveApp, which gets only an index and opens its confirmation at the place of the
    // last app menu.
    FMenuAt = at;
    if (!FMenu)
        return;
    // A copy, so that the id and the path used further down do not depend on FApps staying as it
    // is.
    const TShownApp app = FApps[index];
    // The plan decides only which lines appear and in what order. The lambda below gives each line
    // its action, so a new TAppMenuDo value needs a case there as well, or its line ends up
    // without an action.
    const TAppMenuPlan plan = PlanAppMenu(app, FProfile.IsFavorite(app.Id), int(FProfile.Favorites.size()),
                                          SharingAvailable());
    // What an entry does to the app it finds again (empty for a line without an action).
    const auto work = [at](TAppMenuDo what) -> TAppDo {
        using D = TAppMenuDo;
        // The returned functions read name, path and address from p.FApps[i] when they run, not
        // when the menu opens. After a rename in between, the status line therefore shows the new
        // name.
        switch (what) {
        case D::Heading:
        case D::InstallItems:
            return nullptr;
        case D::Launch:
            return [](TAppsPage& p, int i) { p.Launch(i, false); };
        case D::LaunchAdmin:
            return [](TAppsPage& p, int i) { p.Launch(i, true); };
        case D::CopyAddress:
            return [](TAppsPage& p, int i) {
                CopyText(p.FApps[i].Url);
                p.ShowStatus(QStringLiteral("Copied the address of ") + p.FApps[i].Name + QStringLiteral("."), false);
            };
        case D::EditAddress:
            return [](TAppsPage& p, int i) { p.EditAddress(i); };
        case D::OpenGameFolder:
            return [](TAppsPage& p, int i) { StartShowInFolder(p.FApps[i].Folder, nullptr); };
        case D::FindIt:
            // The stored program path of a missing app is read from its Note, and the search looks
            // for the bare file name: a stored C:\Tools\putty.exe is looked for as putty. The id
            // goes along so that the search knows which app it is for.
            return [](TAppsPage& p, int i) { p.StartFind(FindQueryOf(p.FApps[i].Note), p.FApps[i].Id); };
        case D::BrowseIt:
            return [](TAppsPage& p, int i) { p.BrowseForProgram(p.FApps[i].Id); };
        case D::EditArgs:
            return [](TAppsPage& p, int i) { p.EditArgs(i); };
        case D::ChooseCopy:
            // The second menu opens where the first one did, which is why the position is captured
            // by value.
            return [at](TAppsPage& p, int i) { p.ShowCopiesMenu(i, at); };
        case D::OpenFolder:
            return [](TAppsPage& p, int i) { StartShowInFolder(p.FApps[i].Path, nullptr); };
        case D::CopyPath:
            return [](TAppsPage& p, int i) {
                CopyText(p.FApps[i].Path);
                p.ShowStatus(QStringLiteral("Copied the path of ") + p.FApps[i].Name + QStringLiteral("."), false);
            };
        case D::ToggleFavorite:
            return [](TAppsPage& p, int i) { p.ToggleFavorite(i); };
        case D::FavoriteLeft:
            return [](TAppsPage& p, int i) { p.MoveFavorite(i, -1); };
        case D::FavoriteRight:
            return [](TAppsPage& p, int i) { p.MoveFavorite(i, 1); };
        case D::CopyToMine:
            return [](TAppsPage& p, int i) { p.CopySharedApp(i); };
        case D::Rename:
            return [](TAppsPage& p, int i) { p.RenameApp(i); };
        case D::MoveToGroup:
            return [at](TAppsPage& p, int i) { p.ShowGroupPicker(i, at); };
        case D::Share:
            return [](TAppsPage& p, int i) { p.SetAppShared(i, true); };
        case D::StopSharing:
            return [](TAppsPage& p, int i) { p.SetAppShared(i, false); };
        case D::Remove:
            return [](TAppsPage& p, int i) { p.RemoveApp(i); };
        case D::Hide:
            return [](TAppsPage& p, int i) { p.SetHidden(i, true); };
        case D::ShowAgain:
            return [](TAppsPage& p, int i) { p.SetHidden(i, false); };
        }
        return nullptr;
    };
    const QPointer<TAppsPage> self(this);
    QStringList captions;
    TPageActions actions;
    QList<TMenuIcon> icons;
    for (const TAppMenuEntry& entry : plan.Entries) {
        // One planned entry stands for however many lines AddInstallItems appends. It works with
        // the index and not with the copy, so FApps must not be rebuilt between the start of this
        // method and this call.
        if (entry.Do == TAppMenuDo::InstallItems) {
            AddInstallItems(index, captions, actions, icons);
            // Whatever the install entries gave, the three lists stay parallel.
            while (actions.size() < captions.size())
                actions << nullptr;
            while (icons.size() < captions.size())
                icons << TMenuIcon::OfGlyph(0);
            continue;
        }
        captions << entry.Caption;
        icons << TMenuIcon::OfGlyph(0);
        // A TAppDo made from nullptr is empty and tests false, so a heading gets a null action.
        // Wrapping it in OnApp would instead give a clickable line that calls an empty
        // std::function, which throws.
        TAppDo done = work(entry.Do);
        actions << (done ? OnApp(self, app.Id, std::move(done)) : nullptr);
    }
    // A picture icon holds only a pointer, so the pixmap lives in this member and outlasts the
    // call. Clearing it ends the pictures of the menu shown before, whose icons must not be used
    // after this.
    FMenuPictures.clear();
    if (plan.NameIcon) {
        const QPixmap picture = IconFor(app.Path);
        if (!picture.isNull()) {
            FMenuPictures.push_back(picture);
            icons[0] = TMenuIcon::OfPicture(&FMenuPictures.back());
        }
    }
    FMenu(captions, actions, at, icons);
}

// ---- the copy this computer starts -------------------------------------------------------------

void TAppsPage::ShowCopiesMenu(int index, const QPointF& at)
{
    if (index < 0 || index >= FApps.size() || !FMenu)
        return;
    const TShownApp app = FApps[index];
    const QPointer<TAppsPage> self(this);
    // Null as long as no scan result is there. It is handed on as it is, so the chooser also opens
    // before the computer has been looked through.
    const TAppScanData* scan = FScan ? &FScan->Data() : nullptr;
    // The heading takes place 0 in all three lists, and every copy below adds exactly one element
    // to each, so a caption always meets its own action and icon.
    QStringList captions{CopiesHeading(app.Name)};
    TPageActions actions{nullptr};
    QList<TMenuIcon> icons{TMenuIcon::OfGlyph(0)};
    FMenuPictures.clear();
    // The loop pushes at most one picture for each copy. With 3 copies the third push_back still
    // finds room, so the address taken for the first icon does not move.
    FMenuPictures.reserve(size_t(app.Copies.size()));  // the pointers below stay valid
    for (const QString& path : app.Copies) {
        captions << CopyLine(path, app.Path, ScannedVersionText(scan, path));
        // The path is captured as text, because the copies may be in another order, or gone, by
        // the time the line is chosen.
        actions << OnApp(self, app.Id, [path](TAppsPage& p, int i) { p.UseCopy(p.FApps[i].Id, path); });
        const QPixmap picture = IconFor(path);
        if (picture.isNull()) {
            icons << TMenuIcon::OfGlyph(0);
        } else {
            FMenuPictures.push_back(picture);
            icons << TMenuIcon::OfPicture(&FMenuPictures.back());
        }
    }
    FMenu(captions, actions, at, icons);
}

// Stores the choice among this computer's values under the app's id. FProfile is not touched, so
// there is no SaveProfile here, unlike in the other editors. The value is written before the
// rebuild so that the rebuild can already see it.
void TAppsPage::UseCopy(const QString& id, const QString& path)
{
    WriteComputerValue(kAppsSection, id, path);
    RebuildApps();
    ShowStatus(QStringLiteral("This computer now starts ") + path + QStringLiteral("."), false);
}

// ---- groups of an app -----------------------------------------------------------------------------

void TAppsPage::ShowGroupPicker(int index, const QPointF& at)
{
    if (index < 0 || index >= FApps.size() || !FMenu)
        return;
    const TShownApp app = FApps[index];
    const QPointer<TAppsPage> self(this);
    QStringList captions{QStringLiteral("Move ") + app.Name + QStringLiteral(" to:")};
    TPageActions actions{nullptr};
    // GroupOrder gives the groups on the page in their shown order, and PickerGroups adds the
    // default ones not yet among them, so a group appears once even when it is both in use and a
    // default.
    for (const QString& group : PickerGroups(GroupOrder(FApps, FProfile.GroupOrder))) {
        captions << PickerLine(group, app.Group);
        actions << OnApp(self, app.Id, [group](TAppsPage& p, int i) { p.MoveToGroup(i, group); });
    }
    captions << QStringLiteral("+ New group...");
    actions << OnApp(self, app.Id, [](TAppsPage& p, int i) {
        // The reference p is good only while this action runs, but the answer comes later. The
        // question therefore gets its own guarded pointer and the id, and goes through OnApp a
        // second time.
        const QPointer<TAppsPage> page(&p);
        const QString id = p.FApps[i].Id;
        p.ShowAsk(QStringLiteral("Name of the new group for ") + p.FApps[i].Name + QStringLiteral(":"), QString(),
                  [page, id](const QString& answer) {
                      // An answer of blanks only trims to nothing and moves nothing, without a
                      // message.
                      const QString group = TrimText(answer);
                      if (!group.isEmpty())
                          OnApp(page, id, [group](TAppsPage& q, int k) { q.MoveToGroup(k, group); })();
                  },
                  false);
    });
    FMenu(captions, actions, at, NoIcons(captions.size()));
}

// Works for a group from the picker and for a newly typed one alike: a group needs no creating, it
// exists once an entry names it.
void TAppsPage::MoveToGroup(int index, const QString& group)
{
    if (index < 0 || index >= FApps.size())
        return;
    const int entry = ProfileIndexOf(index);
    // Also the way out for an app shared by somebody else, for which ProfileIndexOf gives -1.
    if (entry < 0)
        return;
    // A copy, because RebuildApps renews FApps before the name is used in the status line.
    const TShownApp app = FApps[index];
    // The usual group is stored as empty text: a game moved back to Games gets an empty Group and
    // not the word. The message below still names the group that was chosen.
    FProfile.Entries[entry].Group = StoredGroup(app, group);
    SaveProfile();
    RebuildApps();
    ShowStatus(QStringLiteral("Moved ") + app.Name + QStringLiteral(" to ") + group + QStringLiteral("."), false);
}

// ---- editors ----------------------------------------------------------------------------------------

void TAppsPage::RenameApp(int index)
{
    if (index < 0 || index >= FApps.size())
        return;
    const TShownApp& app = FApps[index];
    const QPointer<TAppsPage> self(this);
    // The app reference serves only to build the question. The answer may come after a rebuild, so
    // it carries the id instead.
    const QString id = app.Id;
    ShowAsk(QStringLiteral("New name for ") + app.Name + QStringLiteral(" (empty: its usual name):"), app.Name,
            [self, id](const QString& answer) {
                OnApp(self, id, [answer](TAppsPage& p, int i) {
                    const int entry = p.ProfileIndexOf(i);
                    if (entry < 0)
                        return;
                    // Must run before the rebuild, since StoredName compares the answer with the
                    // usual name of the app at index i. Typing the usual name or nothing both
                    // store empty text.
                    p.FProfile.Entries[entry].Name = StoredName(p.FApps[i], answer);
                    p.SaveProfile();
                    p.RebuildApps();
                })();
            },
            false);
}

void TAppsPage::EditArgs(int index)
{
    if (index < 0 || index >= FApps.size())
        return;
    const TShownApp& app = FApps[index];
    const QPointer<TAppsPage> self(this);
    const QString id = app.Id;
    ShowAsk(QStringLiteral("Arguments for ") + app.Name +
                QStringLiteral(", added each time it starts (for example -ssh admin@192.168.1.20). Empty: none."),
            app.Args,
            [self, id](const QString& answer) {
                OnApp(self, id, [answer](TAppsPage& p, int i) {
                    const int entry = p.ProfileIndexOf(i);
                    if (entry < 0)
                        return;
                    // Kept as text; the start splits it into arguments, never through a shell.
                    const QString args = TrimText(answer);
                    // The id and the name are copied before RebuildApps, after which index i may
                    // point at another app or past the end.
                    const QString id = p.FApps[i].Id;
                    QString name = p.FApps[i].Name;
                    p.FProfile.Entries[entry].Args = args;
                    p.SaveProfile();
                    p.RebuildApps();
                    // Looked up again so that the message shows the name as it is after the
                    // rebuild. If the app is no longer listed, the name read before the rebuild is
                    // used.
                    const int now = IndexOfApp(p.FApps, id);
                    if (now >= 0)
                        name = p.FApps[now].Name;
                    p.ShowStatus(args.isEmpty() ? name + QStringLiteral(" starts without arguments now.")
                                                : name + QStringLiteral(" starts with: ") + args,
                                 false);
                })();
            },
            false);
}

// Changes the address of a website entry. The answer finds its entry in the profile directly by id
// and not through OnApp, so an app that is not among the shown ones at that moment can still be
// changed.
void TAppsPage::EditAddress(int index)
{
    if (index < 0 || index >= FApps.size() || FApps[index].Kind != TAppKind::akWebsite)
        return;
    const TShownApp& app = FApps[index];
    const QPointer<TAppsPage> self(this);
    const QString id = app.Id;
    ShowAsk(QStringLiteral("Address of ") + app.Name + QStringLiteral(":"), app.Url,
            [self, id](const QString& answer) {
                if (!self)
                    return;
                const QString address = NormalizeWebAddress(answer);
                // Empty is the normalizer's sign for text that is not a web address. The error is
                // shown and the stored address stays as it was.
                if (address.isEmpty()) {
                    self->ShowStatus(NotAWebsiteAddressText(), true);
                    return;
                }
                const int entry = self->FProfile.IndexOfId(id);
                // Checked again at the time of the answer: the entry may have been removed
                // meanwhile, and an entry with an owner belongs to somebody else and is not edited
                // here.
                if (entry < 0 || !self->FProfile.Entries[entry].Owner.isEmpty())
                    return;
                self->FProfile.Entries[entry].Url = address;
                self->SaveProfile();
                self->RebuildApps();
            },
            false);
}

void TAppsPage::SetHidden(int index, bool hidden)
{
    if (index < 0 || index >= FApps.size())
        return;
    const int entry = ProfileIndexOf(index);
    if (entry < 0)
        return;
    // Copied first, because the rebuild can move the app to another index or drop it from the
    // list.
    const QString name = FApps[index].Name;
    FProfile.Entries[entry].Hidden = hidden;
    SaveProfile();
    RebuildApps();
    ShowStatus(hidden ? name + QStringLiteral(" is hidden. Hidden apps are under Hidden in the group list.")
                      : name + QStringLiteral(" is shown again."),
               false);
}

// Asks by means of a second menu whose first line is the question. Nothing changes until its
// Remove line runs, and that line looks the entry up anew by id.
void TAppsPage::RemoveApp(int index)
{
    if (index < 0 || index >= FApps.size() || !FMenu)
        return;
    const TShownApp& app = FApps[index];
    // Only the user's own programs and websites can be removed. Catalogue apps, games, tools and
    // apps of other owners are turned away here, whatever the menu offered.
    if ((app.Kind != TAppKind::akProgram && app.Kind != TAppKind::akWebsite) || !app.Owner.isEmpty())
        return;
    const QPointer<TAppsPage> self(this);
    const QString id = app.Id;
    const QString name = app.Name;
    // Parallel to the captions below: the question without an action, then Remove, then Cancel. A
    // change of order in one list must be made in the other.
    const TPageActions actions{
        nullptr,
        [self, id, name] {
            if (!self)
                return;
            TAppsProfile& profile = self->FProfile;
            const int entry = profile.IndexOfId(id);
            if (entry < 0 || !profile.Entries[entry].Owner.isEmpty())
                return;
            profile.Entries.removeAt(entry);
            // The favourites hold ids of their own, so without this the removed app's id would
            // stay there and still count in the number PlanAppMenu is given.
            RemoveFavoriteIds(profile.Favorites, id);
            WriteComputerValue(kAppsSection, id, QString());
            self->SaveProfile();
            self->RebuildApps();
            self->ShowStatus(QStringLiteral("Removed ") + name + QStringLiteral(" from your apps."), false);
        },
        [self] {
            // Cancel changes nothing, it only puts the keyboard back into the search box.
            if (self)
                self->FocusSearch();
        },
    };
    const QStringList captions{QStringLiteral("Remove ") + name + QStringLiteral(" from your apps?"),
                               QStringLiteral("Remove"), QStringLiteral("Cancel")};
    FMenu(captions, actions, FMenuAt, NoIcons(captions.size()));
}

// ---- the group menu ---------------------------------------------------------------------------------

void TAppsPage::ShowGroupMenu(const QString& group, const QPointF& at)
{
    if (!FMenu)
        return;
    const QPointer<TAppsPage> self(this);
    // These five actions match the five captions below by position. They carry the group's name,
    // since a group has no id, and test the page themselves because OnApp serves apps only.
    const TPageActions actions{
        nullptr,
        [self, group] {
            if (self)
                self->RenameGroup(group);
        },
        [self, group] {
            if (self)
                self->MoveGroup(group, -1);
        },
        [self, group] {
            if (self)
                self->MoveGroup(group, 1);
        },
        [self] {
            if (!self)
                return;
            // The stored order holds only the user's own arrangement, so emptying it brings back
            // the A to Z order.
            self->FProfile.GroupOrder.clear();
            self->SaveProfile();
            self->RebuildApps();
            self->ShowStatus(QStringLiteral("Groups are in A to Z order again."), false);
        },
    };
    const QStringList captions{group, QStringLiteral("Rename group..."), QStringLiteral("Move up"),
                               QStringLiteral("Move down"), QStringLiteral("Sort all groups A to Z")};
    FMenu(captions, actions, at, NoIcons(captions.size()));
}

void TAppsPage::RenameGroup(const QString& group)
{
    const QPointer<TAppsPage> self(this);
    ShowAsk(QStringLiteral("New name for the group ") + group + QStringLiteral(":"), group,
            [self, group](const QString& answer) {
                if (!self)
                    return;
                const QString name = TrimText(answer);
                // A change of case alone is a rename; the same text is none.
                if (name.isEmpty() || name == group)
                    return;
                TAppsPage& p = *self;
                // The shown apps keep their old group until the rebuild at the end, so the members
                // are collected first and then changed one by one by id.
                QStringList ids;
                for (const TShownApp& app : p.FApps)
                    if (SameTextAscii(app.Group, group))
                        ids << app.Id;
                for (const QString& id : ids) {
                    const int index = IndexOfApp(p.FApps, id);
                    // Apps of other owners have no entry here and are passed over, so they keep
                    // the old group name.
                    const int entry = index < 0 ? -1 : p.ProfileIndexOf(index);
                    if (entry >= 0)
                        p.FProfile.Entries[entry].Group = name;
                }
                // The new name takes the old one's place in the stored order, otherwise a group
                // that was moved by hand would lose its position.
                RenameInOrder(p.FProfile.GroupOrder, group, name);
                // When the page is showing just this group, the filter has to follow the new name,
                // or it would point at a name these apps no longer have.
                if (SameTextAscii(p.FGroup, group))
                    p.FGroup = name;
                p.SaveProfile();
                p.RebuildApps();
            },
            false);
}

void TAppsPage::MoveGroup(const QString& group, int delta)
{
    // Starts from the full order as shown, not from the stored one, which may be empty. With A, B,
    // C shown and nothing stored, moving C up stores A, C, B, and from then on all three have a
    // fixed place.
    QStringList order = GroupOrder(FApps, FProfile.GroupOrder);
    // At either end of the list, or for an unknown group, nothing is saved or redrawn.
    if (!MoveGroupInOrder(order, group, delta))
        return;
    FProfile.GroupOrder = order;
    SaveProfile();
    RebuildApps();
}

// Gives the place in FProfile.Entries that belongs to a shown app, or -1 when there is none to
// write to. The two indexes are unrelated, so an editor must pass through here before it touches
// an entry. The result holds only until entries are added or removed.
int TAppsPage::ProfileIndexOf(int index)
{
    if (index < 0 || index >= FApps.size())
        return -1;
    const TShownApp& app = FApps[index];
    // Somebody else's app has no entry in this list.
    if (!app.Owner.isEmpty())
        return -1;
    switch (app.Kind) {
    case TAppKind::akCatalog:
        // A catalogue app is found by the key of its catalogue row and not by its id, and the row
        // number is checked against the catalogue before it is used.
        return app.CatIndex >= 0 && app.CatIndex < int(CatalogApps().size())
                   ? FProfile.CatalogEntry(CatalogApps()[size_t(app.CatIndex)].Key)
                   : -1;
    case TAppKind::akGame:
        return FProfile.GameEntry(app.Id);
    case TAppKind::akTool:
        return FProfile.ToolEntry(app.Id);
    case TAppKind::akProgram:
    case TAppKind::akWebsite:
        break;
    }
    // Programs and websites arrive here by the break above. They are the user's own entries, so
    // their id is the entry's id.
    return FProfile.IndexOfId(app.Id);
}

}  // namespace pelidor
