// The Documents page in pop-out windows: a follower joins the main window's page once it
// has loaded the profile, hands loading, saving and reading to it, and follows its index
// snapshot and shared collections; a change made through the leader is shown in every
// window but the one that made it.

#include "documents/page/DocsFollowing.h"

#include "documents/page/DocsFollowRules.h"
#include "documents/page/DocsPage.h"

#include "core/Basics.h"
#include "checklists/ChecklistView.h"
#include "documents/page/items/DocsWebLinks.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/settings/DocsSettingsSection.h"
#include "documents/page/sharing/DocsSharing.h"

#include <QTimer>

namespace pelidor {

IDocSnapshot TDocsFollowing::OwnSnapshot() const
{
    if (FPage.IsFollower() && FPage.Leader())
        return FPage.Leader()->FOwnSnap;
    return FPage.FOwnSnap;
}

void TDocsFollowing::StartTimerFired()
{
    if (!FPage.IsFollower()) {
        FPage.FUi.StartTimer->stop();
        FPage.LoadProfile();
        return;
    }
    if (!FPage.Leader()) {
        FPage.FUi.StartTimer->stop();  // nothing left to join
        return;
    }
    if (!FPage.Leader()->ProfileLoaded())
        return;
    FPage.FUi.StartTimer->stop();
    JoinLeader();
}

void TDocsFollowing::JoinLeader()
{
    if (!FPage.Leader())
        return;
    FPage.FStore = FPage.Leader()->Store();
    FPage.FUi.Checklist->SetStore(FPage.FStore);
    FPage.FKinds = FPage.Leader()->FKinds;
    FPage.FProfileAt = FPage.Leader()->ProfileAt();
    CopyLeaderShares();
    FPage.FProfileLoaded = true;
    FPage.WebLinks().ResolveLinks();
    FPage.FOwnSnap = OwnSnapshot();
    FPage.FillPlaces();
    FPage.FillFavorites();
    FPage.SettingsSection().FillSettingsRoots();
    FPage.Reading().ShowIndexInfo();
    FPage.Reading().StartRecent();
    const QString nav = FPage.FPendingNav;
    FPage.FPendingNav.clear();
    if (!nav.isEmpty())
        FPage.RestoreNav(nav);
    else
        FPage.Search().ShowCurrent();
}

void TDocsFollowing::CopyLeaderShares()
{
    if (!FPage.Leader())
        return;
    // Colleagues' collections, checklists and descriptions live in the shared profile; the
    // page keeps where their folders lie here and what the server said of each shared item,
    // for the lines that say who shares a collection.
    FSeenStamp = FPage.Leader()->Following().FShareStamp;
    TDocsSharing& own = FPage.Sharing();
    const TDocsSharing& leads = FPage.Leader()->Sharing();
    own.FForeignRoots = leads.FForeignRoots;
    own.FSharedItems = leads.FSharedItems;
    own.FPublished = leads.FPublished;
    own.FSharedLoaded = leads.FSharedLoaded;
}

void TDocsFollowing::FollowLeader()
{
    if (!FPage.Leader() || !FPage.ProfileLoaded())
        return;
    try {
        const IDocSnapshot now = OwnSnapshot();
        const TFollowStep step = FollowStepOf(now != FPage.FOwnSnap, FPage.FOwnSnap != nullptr,
                                              FSeenStamp != FPage.Leader()->Following().FShareStamp);
        if (step.Refill) {
            FPage.FOwnSnap = now;
            FPage.Reading().FChecked.clear();
            FPage.Reading().ShowIndexInfo();
            FPage.FillPlaces();
            FPage.FillFavorites();
            if (step.ShowCurrent)
                FPage.Search().ShowCurrent();
        }
        if (step.Adopt)
            AdoptOtherWindowChange();
    } catch (const std::exception& e) {
        WriteLog(FollowFailedLog(e));
    }
}

void TDocsFollowing::SaveThroughLeader()
{
    if (!FPage.Leader()) {
        FPage.ShowStatus(LeaderGoneText(), true);
        return;
    }
    const QPointer<TDocsPage> leader = FPage.Leader();
    leader->Following().FSaveSource = &FPage;
    try {
        leader->SaveProfile();
    } catch (...) {
        if (leader)
            leader->Following().FSaveSource = nullptr;
        throw;
    }
    if (leader)
        leader->Following().FSaveSource = nullptr;
}

void TDocsFollowing::NotifyOtherWindows(TDocsPage* page, TDocsPage* except)
{
    QList<TPageLink> links;
    for (TDocsPage* each : TDocsPage::PageRegistry())
        links << TPageLink{each, each->FLeader.data()};
    const QList<const void*> notify = PagesToNotify(links, page, except);
    if (notify.isEmpty())
        return;
    // A page may go while another one shows the change: each is looked at only while it is
    // still registered.
    for (const void* which : notify)
        for (TDocsPage* each : TDocsPage::PageRegistry())
            if (each == which) {
                each->Following().AdoptOtherWindowChange();
                break;
            }
}

void TDocsFollowing::AdoptOtherWindowChange()
{
    if (!FPage.ProfileLoaded())
        return;
    try {
        if (FPage.IsFollower() && FPage.Leader()) {
            if (FPage.FStore != FPage.Leader()->Store()) {
                FPage.FStore = FPage.Leader()->Store();
                FPage.FUi.Checklist->SetStore(FPage.FStore);
            }
            FPage.FKinds = FPage.Leader()->FKinds;
            if (FSeenStamp != FPage.Leader()->Following().FShareStamp)
                CopyLeaderShares();
        }
        for (const TDocRoot& link : FPage.Profile().Links)
            if (!FPage.FLinkPaths.contains(AsciiLower(link.Id))) {
                FPage.WebLinks().ResolveLinks();
                break;
            }
        FPage.FillPlaces();
        FPage.FillFavorites();
        FPage.SettingsSection().FillSettingsRoots();
        FPage.Reading().ShowIndexInfo();
        FPage.Reading().MergeRecent();
        FPage.Search().ShowCurrent();
    } catch (const std::exception& e) {
        WriteLog(AdoptFailedLog(e));
    }
}

TDocsPage* TDocsFollowing::SaveSource() const
{
    return FSaveSource.data();
}

}  // namespace pelidor
