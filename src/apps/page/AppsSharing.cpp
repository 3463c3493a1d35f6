// The programs and websites that colleagues share through the program's server, and
// publishing the technician's own shared ones. Publishings reach the server one after the
// other, in the order they were planned, so that the server ends with the last one's state.

#include "apps/page/AppsPage.h"

#include "apps/page/AppsShareRules.h"
#include "core/Basics.h"
#include "core/Profile.h"
#include "core/SharedItems.h"
#include "documents/index/IndexJobs.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

#include <QPointer>
#include <deque>
#include <mutex>

namespace pelidor {

namespace {

// One queue of publishings for the process; a worker runs while it holds any.
struct TPublishQueue {
    std::mutex Lock;
    std::deque<std::function<void()>> Jobs;
    bool Running = false;
};

TPublishQueue& PublishQueue()
{
    static TPublishQueue queue;
    return queue;
}

// Takes the next job, or ends the worker when there is none.
bool NextPublishing(std::function<void()>& job)
{
    TPublishQueue& queue = PublishQueue();
    std::lock_guard guard(queue.Lock);
    if (queue.Jobs.empty()) {
        queue.Running = false;
        return false;
    }
    job = std::move(queue.Jobs.front());
    queue.Jobs.pop_front();
    return true;
}

struct TShareFailure {
    QStringList Keys;  // puts that did not reach the server
    QString Message;   // the last failure's
};

TShareFailure SendShareRound(const TShareRound& round)
{
    TShareFailure failure;
    for (const TSharePut& put : round.Puts) {
        try {
            ShareItem(put.Key, put.Kind, put.Name, put.Text);
        } catch (const std::exception& e) {
            failure.Keys << put.Key;
            failure.Message = ExceptionMessage(e);
        }
    }
    for (const QString& key : round.Stops) {
        try {
            StopSharingItem(key);
        } catch (const std::exception& e) {
            failure.Message = ExceptionMessage(e);
        }
    }
    return failure;
}

}  // namespace

void TAppsPage::LoadShared(bool force)
{
    if (!SharingAvailable()) {
        FPublished.clear();  // without the server nothing of it is known
        if (!FForeign.isEmpty()) {
            FForeign.clear();
            RebuildApps();
        }
        return;
    }
    const double now = DaysFromDateTime(CurrentClock()->Now());
    if (FSharedLoading || !SharedReadDue(FSharedAt, now, force))
        return;
    FSharedLoading = true;
    FSharedAt = now;
    const IAlivePtr alive = FAlive;
    QPointer<TAppsPage> self(this);
    RunOnThread(QStringLiteral("Apps"), [self, alive] {
        TSharedAppsRead read;
        QString error;
        try {
            read = ReadSharedApps(ListSharedItems(QString()));
        } catch (const std::exception& e) {
            error = ExceptionMessage(e);
        }
        DeliverToUi(alive, [self, read, error] {
            if (!self)
                return;
            self->FSharedLoading = false;
            if (!error.isEmpty()) {
                WriteLog(QStringLiteral("Apps: shared apps: ") + error);
                return;
            }
            self->FForeign = read.Foreign;
            TakeMineAsPublished(self->FProfile, read.Mine, self->FPublished);
            if (!self->FFinding)
                self->RebuildApps();
            self->PublishShared();
        });
    });
}

void TAppsPage::PublishShared()
{
    // A list that could not be read holds none of the shared apps: publishing it would
    // withdraw them all.
    if (!SharingAvailable() || !FProfileLoaded || !FReadError.isEmpty())
        return;
    const TShareRound round = PlanShareRound(FProfile, FPublished);
    if (round.IsEmpty())
        return;
    const IAlivePtr alive = FAlive;
    QPointer<TAppsPage> self(this);
    auto job = [self, alive, round] {
        const TShareFailure failure = SendShareRound(round);
        if (failure.Message.isEmpty())
            return;
        DeliverToUi(alive, [self, failure] {
            if (!self)
                return;
            for (const QString& key : failure.Keys)
                self->FPublished.remove(key);  // sent again at the next publishing
            self->ShowStatus(PublishFailedText(failure.Message), true);
        });
    };
    TPublishQueue& queue = PublishQueue();
    {
        std::lock_guard guard(queue.Lock);
        queue.Jobs.push_back(std::move(job));
        if (queue.Running)
            return;
        queue.Running = true;
    }
    RunOnThread(QStringLiteral("Apps"), [] {
        std::function<void()> next;
        while (NextPublishing(next)) {
            try {
                next();
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("Apps: publishing shared apps: ") + ExceptionMessage(e));
            }
        }
    });
}

void TAppsPage::SetAppShared(int index, bool shared)
{
    if (index < 0 || index >= FApps.size() || !CanShareApp(FApps[index]))
        return;
    const int entry = FProfile.IndexOfId(FApps[index].Id);
    if (entry < 0)
        return;
    const QString name = FApps[index].Name;
    FProfile.Entries[entry].Shared = shared;
    SaveProfile();
    ShowStatus(SharedStatusText(name, shared), false);
    RebuildApps();
}

void TAppsPage::CopySharedApp(int index)
{
    if (index < 0 || index >= FApps.size() || FApps[index].Owner.isEmpty())
        return;
    const QString id = FApps[index].Id;
    const QString name = FApps[index].Name;
    for (const TAppEntry& foreign : std::as_const(FForeign)) {
        if (foreign.Id != id)
            continue;
        FProfile.Entries << OwnCopyOf(foreign, NewGuidText(), CurrentClock()->Now());
        SaveProfile();
        ShowStatus(CopiedStatusText(name), false);
        RebuildApps();
        return;
    }
}

}  // namespace pelidor
