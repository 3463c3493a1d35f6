#pragma once
// The Documents page in several windows: the main window's page leads, and every pop-out
// that shows the page follows it on the same profile in memory. These are the rules of
// that following without widgets: which windows show a change made through the leader,
// what a follower's tick does, and the sentences and log lines of following.
//
// The window whose change it was is never refilled by its own change; every other window
// that shares the leader's profile is.

#include <QList>
#include <QString>

#include <exception>

namespace pelidor {

// One open page: itself and the page it follows (null for a leader or a page whose leader
// has gone).
struct TPageLink {
    const void* Page = nullptr;
    const void* Leader = nullptr;
};

// The pages, in registry order, that show a change made through leader, leaving out
// except (the page whose change it was): the leader itself and every follower of it.
// None while a single page is open.
QList<const void*> PagesToNotify(const QList<TPageLink>& pages, const void* leader, const void* except);

// What a follower's change-timer tick does with what it last saw of its leader.
struct TFollowStep {
    bool Refill = false;       // a new index snapshot: checks again, info line, side lists
    bool ShowCurrent = false;  // the follower had no snapshot before: the main list too
    bool Adopt = false;        // the leader's shared collections changed
};
TFollowStep FollowStepOf(bool snapshotChanged, bool hadSnapshot, bool shareStampChanged);

// The status of a pop-out whose main window's Documents page closed: nothing is saved.
QString LeaderGoneText();
// The log lines of a failed tick and of a change that could not be shown.
QString FollowFailedLog(const std::exception& e);
QString AdoptFailedLog(const std::exception& e);

}  // namespace pelidor
