/*
 * Answers the questions of following from plain values: which open pages have to redraw after a
 * change, what a follower's tick must do, and how the messages read. It keeps no state; callers
 * pass in links or flags and act on the answer.
 */
#include "documents/page/DocsFollowRules.h"

#include "platform/Errors.h"

namespace pelidor {

QList<const void*> PagesToNotify(const QList<TPageLink>& pages, const void* leader, const void* except)
{
    QList<const void*> notify;
    // A page without a leader carries a null Leader, so a null leader let through here would match
    // each such page below.
    if (pages.size() <= 1 || !leader)
        return notify;
    // With A leading B and C, a change made in B (leader A, except B) gives A and C.
    for (const TPageLink& link : pages)
        if (link.Page != except && (link.Page == leader || link.Leader == leader))
            notify << link.Page;
    return notify;
}

TFollowStep FollowStepOf(bool snapshotChanged, bool hadSnapshot, bool shareStampChanged)
{
    TFollowStep step;
    step.Refill = snapshotChanged;
    step.ShowCurrent = snapshotChanged && !hadSnapshot;
    step.Adopt = shareStampChanged;
    return step;
}

QString LeaderGoneText()
{
    return QStringLiteral("Documents: the main window's Documents page closed, so changes made in this window are "
                          "not saved. Close this window and open Documents again from the main window.");
}

namespace {

QString LogOf(const char* what, const std::exception& e)
{
    return QLatin1String(what) + ExceptionClassName(e) + QStringLiteral(": ") + ExceptionMessage(e);
}

}  // namespace

QString FollowFailedLog(const std::exception& e)
{
    return LogOf("Documents: following the main window: ", e);
}

QString AdoptFailedLog(const std::exception& e)
{
    return LogOf("Documents: showing a change made in another window: ", e);
}

}  // namespace pelidor
