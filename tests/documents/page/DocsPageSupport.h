#pragma once
// What the tests of the Documents page share: a profile store in memory and ways to wait
// for the page's jobs.

#include "core/Async.h"
#include "core/Basics.h"
#include "core/DocPlaces.h"
#include "core/Profile.h"
#include "core/ProfileStores.h"
#include "documents/open/DesktopShell.h"
#include "documents/index/IndexSearch.h"
#include "platform/Errors.h"
#include "support/FakeVolumes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>

namespace pelidor::test {

// Records the programs run and answers every run with RunAnswer.
class RecordingShell final : public IDesktopShell {
public:
    QString Run(const QString& program, const QStringList& arguments) override
    {
        std::lock_guard guard(Lock);
        Opened << arguments.value(0);
        Calls << program + QStringLiteral(" | ") + arguments.join(QLatin1Char(' '));
        return RunAnswer;
    }
    QString Start(const QString& program, const QStringList& arguments) override { return Run(program, arguments); }
    bool HasSchemeHandler(const QString&) override { return false; }
    bool ShowItem(const QString&) override { return true; }
    QStringList OpenedCopy() const
    {
        std::lock_guard guard(Lock);
        return Opened;
    }
    QStringList CallsCopy() const
    {
        std::lock_guard guard(Lock);
        return Calls;
    }

    mutable std::mutex Lock;
    QStringList Opened;
    QStringList Calls;  // "program | arguments" of every run and start
    QString RunAnswer;
};

// A hit of the path, named by its last part.
inline TDocHit MakeHit(const QString& path, double modified, qint64 size = -1)
{
    TDocHit hit;
    hit.Path = path;
    hit.Name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    hit.Modified = modified;
    hit.Size = size;
    return hit;
}

// A profile store in memory that counts its writes and can be told to fail a read.
class FakeStore final : public IProfileStore {
public:
    QString Where() override { return QStringLiteral("memory"); }
    bool Load(QString& text) override
    {
        while (Block)
            QThread::msleep(1);
        std::lock_guard lock(Lock);
        text.clear();
        if (FailRead)
            throw Exception(QStringLiteral("the disk is gone"));
        text = Text;
        return Has;
    }
    void Save(const QString& text) override
    {
        std::lock_guard lock(Lock);
        Text = text;
        Has = true;
        ++Writes;
        At += 5.0 / 86400.0;
    }
    double ChangedAt() override
    {
        std::lock_guard lock(Lock);
        return Has ? At : 0;
    }
    bool OnServer() const override { return false; }

    std::mutex Lock;
    std::atomic<bool> Block{false};  // a read waits while it is set
    QString Text;
    bool Has = false;
    bool FailRead = false;
    int Writes = 0;
    double At = 46000;
};

// Pumps the UI queue until the condition holds or a moment has passed.
inline bool WaitFor(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

// Waits until every page job has ended and its answer has been taken: no job runs over
// several turns of the queue (an answer may start the next job).
inline void Settle()
{
    QElapsedTimer timer;
    timer.start();
    int quiet = 0;
    while (quiet < 3 && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (BackgroundWorkCount() == 0) {
            ++quiet;
        } else {
            quiet = 0;
            QThread::msleep(1);
        }
    }
}

// A collection of the profile: a top one without parent; somebody else's with an owner,
// which may let everybody change it. Its items are given on their own or added later.
inline TDocCollection Coll(const QString& id, const QString& name, const QString& parent = {},
                           const QString& owner = {}, bool canEdit = false)
{
    TDocCollection c;
    c.Id = id;
    c.Name = name;
    c.ParentId = parent;
    c.Owner = owner;
    c.CanEdit = canEdit;
    return c;
}

inline TDocCollection Coll(const QString& id, const QString& name, const QString& parent, const QList<TDocRef>& items)
{
    TDocCollection c = Coll(id, name, parent);
    c.Items = items;
    return c;
}

}  // namespace pelidor::test
