// Starting apps from the Apps page and the favourites of the quick bar.

#include "apps/page/AppsPage.h"
#include "apps/page/AppsTileArea.h"

#include "apps/ToolCatalog.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "look/Palette.h"
#include "look/Pointer.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace pelidor {

namespace {

const QString kAppsSection = QStringLiteral("Apps");

}  // namespace

// Everything that starts an app by index comes through here: range check, install menu, repeat
// guard, the question for a shared program, then the plan. The order matters: a repeated click is
// dropped before it can open the question a second time.
void TAppsPage::Launch(int index, bool admin)
{
    if (index < 0 || index >= FApps.size())
        return;
    const TShownApp app = FApps[index];
    if (app.NotInstalled) {
        // The repeat guard is not for it: the menu only offers ways to get the app.
        ShowInstallMenu(index);
        return;
    }
    if (!FGuard.Accept(app.Id, TickCount()))
        return;
    const bool program = app.Kind == TAppKind::akProgram || app.Kind == TAppKind::akCatalog;
    // A program with an owner needs a yes on this computer first. The stored answer must equal
    // SharedConfirmValue of the app as it is now, so an answer given for a different value does
    // not count and the question comes again. Missing programs and empty paths skip the question
    // and leave the outcome to PlanLaunch.
    if (program && !app.Owner.isEmpty() && !app.Missing && !app.Path.isEmpty() &&
        ReadComputerValue(kAppsSection, SharedConfirmKey(app.Id)) != SharedConfirmValue(app)) {
        ConfirmSharedStart(index);
        return;
    }
    const bool targetIsFile = app.Kind == TAppKind::akGame && IsFile(app.Url);
    StartLaunchOf(app, PlanLaunch(app, admin, targetIsFile));
}

// Carries out a finished plan. Only the Start step goes past the switch; each other step ends in
// its own case with a menu, a message or nothing.
void TAppsPage::StartLaunchOf(const TShownApp& app, const TLaunchPlan& plan)
{
    switch (plan.Step) {
    case TLaunchStep::Nothing:
        return;
    case TLaunchStep::InstallMenu:
        ShowInstallMenu(IndexOfApp(FApps, app.Id));
        return;
    case TLaunchStep::Tool: {
        const QString key = app.CatIndex >= 0 && app.CatIndex < int(ToolCatalog.size())
                                ? ToolCatalog[size_t(app.CatIndex)].Key.toString()
                                : QString();
        // With no OpenTool set, opened is false and the plan's message is shown as an error, the
        // same as when the tool refuses to open.
        const bool opened = AppsPageSeams().OpenTool && AppsPageSeams().OpenTool(key);
        ShowStatus(opened ? plan.Success : plan.Message, !opened);
        return;
    }
    case TLaunchStep::NotHere:
    case TLaunchStep::NotAWebsite:
        ShowStatus(plan.Message, true);
        return;
    case TLaunchStep::Start:
        break;
    }
    ShowStatus(plan.Before, false);
    if (!plan.Log.isEmpty())
        WriteLog(plan.Log);
    // The outcome can come after the page is gone, so the callback checks a QPointer, which turns
    // null when the page is destroyed. It holds copies of app and plan because both are references
    // here.
    QPointer<TAppsPage> self(this);
    AppsPageSeams().Start(FAlive, plan.File, plan.Params, plan.Folder, plan.Admin,
                          [self, app, plan](const QString& outcome) {
                              if (!self)
                                  return;
                              bool isError = false;
                              const QString text = LaunchOutcomeText(app, plan, outcome, isError);
                              self->ShowStatus(text, isError);
                          },
                          plan.Prefixes);
    FocusSearch();
}

// Asks before a shared program's first start and starts it from the menu's answer. Actions match
// captions by position: null for the question, then yes, then cancel, which does nothing.
void TAppsPage::ConfirmSharedStart(int index)
{
    const TShownApp& app = FApps[index];
    const QString id = app.Id;
    const QString value = SharedConfirmValue(app);
    QPointer<TAppsPage> self(this);
    const TPageActions actions{
        nullptr,
        [self, id, value] {
            if (!self)
                return;
            // The list may have been rebuilt while the menu was open, so the old index means
            // nothing now; the app is found again by its Id.
            const int now = IndexOfApp(self->FApps, id);
            // Started only when the program is still the one confirmed.
            if (now < 0 || SharedConfirmValue(self->FApps[now]) != value)
                return;
            // Kept before the start, so the next Launch with the same value goes straight to the
            // plan.
            WriteComputerValue(kAppsSection, SharedConfirmKey(id), value);
            const TShownApp& app = self->FApps[now];
            self->StartLaunchOf(app, PlanLaunch(app, false, false));
        },
        [] {},
    };
    // Names and paths from a colleague are plain text in a menu caption.
    const QStringList captions{SharedStartQuestion(app), QStringLiteral("Yes, start it"), QStringLiteral("Cancel")};
    // The fallback spot in page coordinates: a page of 900 by 600 gives (450, 200). When the app
    // has a tile and find mode is off, the menu opens at the tile's lower left corner instead, 8
    // pixels in and 8 up.
    QPointF at(width() / 2.0, height() / 3.0);
    const int tile = int(FTileApp.indexOf(index));
    if (tile >= 0 && !FFinding)
        at = FArea->mapTo(window(), FArea->TileRect(tile).bottomLeft() + QPoint(8, -8));
    else
        at = mapTo(window(), at.toPoint());
    if (FMenu)
        FMenu(captions, actions, at, {});
}

// ---- favourites ------------------------------------------------------------------------------------

void TAppsPage::ToggleFavorite(int index)
{
    if (index < 0 || index >= FApps.size())
        return;
    const QString name = FApps[index].Name;
    if (ToggleFavoriteId(FProfile, FApps[index].Id))
        ShowStatus(name + QStringLiteral(" added to Favorites."), false);
    else
        ShowStatus(name + QStringLiteral(" is no longer a favorite."), false);
    SaveProfile();
    RebuildApps();
}

void TAppsPage::MoveFavorite(int index, int delta)
{
    if (index < 0 || index >= FApps.size())
        return;
    // False means nothing moved, so there is nothing to save or rebuild.
    if (!MoveFavoriteId(FProfile, FApps[index].Id, delta))
        return;
    SaveProfile();
    RebuildApps();
}

QList<TQuickApp> TAppsPage::QuickApps()
{
    QList<TQuickApp> out;
    for (int i : QuickIndexes(FProfile, FApps)) {
        const TShownApp& app = FApps[i];
        TQuickApp quick;
        quick.Id = app.Id;
        quick.Name = app.Name;
        quick.Website = app.Kind == TAppKind::akWebsite;
        quick.Tool = app.Kind == TAppKind::akTool;
        // Websites and tools never get a picture. The letter and colour below are filled in for
        // all apps, so one whose icon is still being read has something to show.
        if (!quick.Website && !quick.Tool)
            quick.Picture = IconFor(app.Path);
        if (quick.Tool && app.CatIndex >= 0 && app.CatIndex < int(ToolCatalog.size())) {
            quick.Letter = ToolCatalog[size_t(app.CatIndex)].Badge.toString();
            quick.Color = ToQColor(AccentSwatchColor(ToolCatalog[size_t(app.CatIndex)].BadgeColor));
        } else {
            quick.Letter = FirstLetter(app.Name);
            quick.Color = ToQColor(AccentSwatchColor(NameSwatchIndex(app.Name)));
        }
        out << quick;
    }
    return out;
}

void TAppsPage::CheckQuickApps()
{
    QList<TQuickKeyPart> parts;
    // A missing picture counts as 0 and a loaded one as its cache key, so an icon that arrives
    // later can change the key although the favourites stayed the same.
    for (const TQuickApp& quick : QuickApps())
        parts << TQuickKeyPart{quick.Id, quick.Name, quick.Picture.isNull() ? 0 : qint64(quick.Picture.cacheKey())};
    const QString key = QuickBarKey(parts);
    if (key == FQuickKey)
        return;
    // Stored before the call, so a callback that leads back here finds the key unchanged and does
    // not call again.
    FQuickKey = key;
    if (FOnFavoritesChanged)
        FOnFavoritesChanged();
}

void TAppsPage::LaunchById(const QString& id, bool asAdmin)
{
    const int index = IndexOfApp(FApps, id);
    if (index >= 0)
        Launch(index, asAdmin);
}

void TAppsPage::MoveFavoriteById(const QString& id, int delta)
{
    QStringList quickIds;
    // Taken from QuickIndexes as in QuickApps, so the move is given the ids in the order the quick
    // bar has them.
    for (int i : QuickIndexes(FProfile, FApps))
        quickIds << FApps[i].Id;
    if (!MoveQuickFavorite(FProfile, quickIds, id, delta))
        return;
    SaveProfile();
    RebuildApps();
}

void TAppsPage::RemoveFavoriteById(const QString& id)
{
    const int index = IndexOfApp(FApps, id);
    // ToggleFavorite would add an app that is not a favourite, so membership is checked first and
    // a second removal does nothing.
    if (index >= 0 && FProfile.IsFavorite(FApps[index].Id))
        ToggleFavorite(index);
}

void TAppsPage::ShowFavoritesGroup()
{
    if (FFinding)
        LeaveFindMode();
    FSearch->clear();
    FGroup = FavoriteIndexes().isEmpty() ? QString() : kFavoritesKey;
    ShowTiles();
    FillGroups();
}

// Undoes one layer per call and returns whether there was one: first the visible ask bar, then
// find mode if its back button is not hidden. With onlyBox just the ask bar counts.
bool TAppsPage::StepBack(bool onlyBox)
{
    if (FAskBar && FAskBar->isVisible()) {
        AskCancelClick();
        return true;
    }
    if (onlyBox)
        return false;
    if (FFinding && !FBackBtn->isHidden()) {
        BackClick();
        return true;
    }
    return false;
}

}  // namespace pelidor
