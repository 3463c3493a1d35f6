#pragma once
// The Documents page in pop-out windows: the part that lets a follower (a pop-out's page)
// join the main window's page, its leader, once the leader has loaded the profile, hand
// loading, saving and reading to it, and follow its index snapshot and shared
// collections; and that lets the leader show a change made through it in every window but
// the one that made it. It keeps the leader's share stamp (raised on every change of its
// shared collections), the stamp a follower last copied, and on the leader the follower it
// saves for. Everything runs on the UI thread, driven by the page's start and change
// timers; it draws nothing of its own. The rules are in DocsFollowRules.h.

#include "documents/index/DocIndex.h"

#include <QPointer>

namespace pelidor {

class TDocsPage;

class TDocsFollowing {
public:
    explicit TDocsFollowing(TDocsPage& page) : FPage(page) {}

    // The leader's index snapshot, the page's own on the leader. A follower shows the one it
    // last took from its leader (FollowLeader takes each new one).
    IDocSnapshot OwnSnapshot() const;
    // The start timer's tick: the leader loads the profile; a follower joins its leader once
    // the leader has loaded it.
    void StartTimerFired();
    // A follower's change-timer tick: a new snapshot of the leader refills the side lists
    // (the main list too when there was none), a change of the leader's shared collections
    // is shown.
    void FollowLeader();
    // On the leader: every page of the leader (itself and its followers) but except shows the
    // change; nothing while one page is open.
    void NotifyOtherWindows(TDocsPage* page, TDocsPage* except);
    // Shows a change another window made to the shared profile.
    void AdoptOtherWindowChange();
    // A follower's save: made by the leader, which then refills every window but this one.
    void SaveThroughLeader();
    // Raised by the leader on every change of its shared collections (colleagues' data).
    quint64 ShareStamp() const { return FShareStamp; }
    void RaiseShareStamp() { ++FShareStamp; }
    // On the leader: the follower it saves for now (null for none).
    TDocsPage* SaveSource() const;

private:
    void JoinLeader();
    void CopyLeaderShares();

    TDocsPage& FPage;
    QPointer<TDocsPage> FSaveSource;   // on the leader: the follower it saves for
    quint64 FShareStamp = 0;
    quint64 FSeenStamp = 0;            // the leader's stamp a follower last copied
};

}  // namespace pelidor
