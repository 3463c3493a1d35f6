// The Documents page in pop-out windows: a follower joins the main window's page once it
// has loaded the profile, hands loading, saving and reading to it, and follows its index
// snapshot and shared collections; a change made through the leader is shown in every
// window but the one that made it.

#include "documents/page/DocsFollowRules.h"
#include "documents/page/DocsPage.h"

#include "core/Basics.h"

#include <QTimer>

namespace pelidor {

IDocSnapshot TDocsPage::OwnSnapshot() const
{
    if (FFollower && FLeader)
        return FLeader->FOwnSnap;
    return FOwnSnap;
}

int TDocsPage::StartTimerInterval() const { return FStartTimer->interval(); }
int TDocsPage::ChangeTimerInterval() const { return FChangeTimer->interval(); }
bool TDocsPage::ReindexTimerActive() const { return FReindexTimer->isActive(); }
bool TDocsPage::WatchTimerActive() const { return FWatchTimer->isActive(); }

void TDocsPage::StartTimerFired()
{
    if (!FFollower) {
        FStartTimer->stop();
        LoadProfile();
        return;
    }
    if (!FLeader) {
        FStartTimer->stop();  // nothing left to join
        return;
    }
    if (!FLeader->FProfileLoaded)
        return;
    FStartTimer->stop();
    JoinLeader();
}

void TDocsPage::JoinLeader()
{
    if (!FLeader)
        return;
    FStore = FLeader->FStore;
    FCheck->SetStore(FStore);
    FKinds = FLeader->FKinds;
    FProfileAt = FLeader->FProfileAt;
    CopyLeaderShares();
    FProfileLoaded = true;
    ResolveLinks();
    FOwnSnap = OwnSnapshot();
    FillPlaces();
    FillFavorites();
    FillSettingsRoots();
    ShowIndexInfo();
    StartRecent();
    const QString nav = FPendingNav;
    FPendingNav.clear();
    if (!nav.isEmpty())
        RestoreNav(nav);
    else
        ShowCurrent();
}

void TDocsPage::CopyLeaderShares()
{
    if (!FLeader)
        return;
    // Colleagues' collections, checklists and descriptions live in the shared profile; the
    // page keeps where their folders lie here and what the server said of each shared item,
    // for the lines that say who shares a collection.
    FSeenStamp = FLeader->FShareStamp;
    FForeignRoots = FLeader->FForeignRoots;
    FSharedItems = FLeader->FSharedItems;
    FPublished = FLeader->FPublished;
    FSharedLoaded = FLeader->FSharedLoaded;
}

void TDocsPage::FollowLeader()
{
    if (!FLeader || !FProfileLoaded)
        return;
    try {
        const IDocSnapshot now = OwnSnapshot();
        const TFollowStep step = FollowStepOf(now != FOwnSnap, FOwnSnap != nullptr, FSeenStamp != FLeader->FShareStamp);
        if (step.Refill) {
            FOwnSnap = now;
            FChecked.clear();
            ShowIndexInfo();
            FillPlaces();
            FillFavorites();
            if (step.ShowCurrent)
                ShowCurrent();
        }
        if (step.Adopt)
            AdoptOtherWindowChange();
    } catch (const std::exception& e) {
        WriteLog(FollowFailedLog(e));
    }
}

void TDocsPage::SaveThroughLeader()
{
    if (!FLeader) {
        ShowStatus(LeaderGoneText(), true);
        return;
    }
    const QPointer<TDocsPage> leader = FLeader;
    leader->FSaveSource = this;
    try {
        leader->SaveProfile();
    } catch (...) {
        if (leader)
            leader->FSaveSource = nullptr;
        throw;
    }
    if (leader)
        leader->FSaveSource = nullptr;
}

void TDocsPage::NotifyOtherWindows(TDocsPage* page, TDocsPage* except)
{
    QList<TPageLink> links;
    for (TDocsPage* each : PageRegistry())
        links << TPageLink{each, each->FLeader.data()};
    const QList<const void*> notify = PagesToNotify(links, page, except);
    if (notify.isEmpty())
        return;
    // A page may go while another one shows the change: each is looked at only while it is
    // still registered.
    for (const void* which : notify)
        for (TDocsPage* each : PageRegistry())
            if (each == which) {
                each->AdoptOtherWindowChange();
                break;
            }
}

void TDocsPage::AdoptOtherWindowChange()
{
    if (!FProfileLoaded)
        return;
    try {
        if (FFollower && FLeader) {
            if (FStore != FLeader->FStore) {
                FStore = FLeader->FStore;
                FCheck->SetStore(FStore);
            }
            FKinds = FLeader->FKinds;
            if (FSeenStamp != FLeader->FShareStamp)
                CopyLeaderShares();
        }
        for (const TDocRoot& link : FProfile->Links)
            if (!FLinkPaths.contains(AsciiLower(link.Id))) {
                ResolveLinks();
                break;
            }
        FillPlaces();
        FillFavorites();
        FillSettingsRoots();
        ShowIndexInfo();
        MergeRecent();
        ShowCurrent();
    } catch (const std::exception& e) {
        WriteLog(AdoptFailedLog(e));
    }
}

}  // namespace pelidor
