#pragma once
// What the Documents page's tests share: a hit, a profile store in memory, waiting for the
// page's jobs, and a fixture that makes a page over that store in temporary folders.

#include "core/Async.h"
#include "core/Basics.h"
#include "documents/page/DocsPage.h"
#include "platform/Errors.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace pelidor::test {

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

// A hit named after the last part of its path.
inline TDocHit MakeHit(const QString& path, double modified, qint64 size)
{
    TDocHit hit;
    hit.Path = path;
    hit.Name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    hit.Modified = modified;
    hit.Size = size;
    return hit;
}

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

// A page on a store in memory; Loaded() waits until it has read the profile.
class DocsPageFixture : public test::EnvTest {
protected:
    void SetUp() override
    {
        Store = std::make_shared<FakeStore>();
        DocsSeams().MakeStore = [this](const QString&) { return Store; };
    }
    void TearDown() override
    {
        Page.reset();
        Settle();
        DocsSeams() = {};
    }
    TDocsPage& Make()
    {
        Page = std::make_unique<TDocsPage>(nullptr, Host);
        Host.Status = {};
        return *Page;
    }
    TDocsPage& Loaded()
    {
        TDocsPage& page = Make();
        page.LoadProfile();
        EXPECT_TRUE(WaitFor([&] { return page.ProfileLoaded(); }));
        Settle();
        return page;
    }
    std::shared_ptr<FakeStore> Store;
    TPageHost Host;
    std::unique_ptr<TDocsPage> Page;
};

}  // namespace pelidor::test

using pelidor::test::DocsPageFixture;
using pelidor::test::FakeStore;
using pelidor::test::MakeHit;
using pelidor::test::Settle;
using pelidor::test::WaitFor;
