#pragma once
// What the speed-test tests share: short timings on a free loopback port, and a log of
// the notes a test delivers, filled while the UI thread's queue runs.

#include "apps/speed/SpeedLocal.h"
#include "apps/speed/SpeedTest.h"
#include "platform/Sockets.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <vector>

namespace pelidor::test {

// A port that nothing listens on a moment from now.
inline int FreeTcpPort()
{
    TTcpListener probe;
    probe.Listen(0);
    return probe.Port();
}

// Stages of 800 ms sampled every 50 ms, and the serving side's second as 20 ms.
inline TSpeedTimings ShortTimings()
{
    TSpeedTimings t;
    t.StageMs = 800;
    t.SampleMs = 50;
    t.WarmUpMs = 200;
    t.LoopMs = 10;
    t.QuietEndMs = 300;
    t.PingPauseMs = 1;
    t.RetryPauseMs = 10;
    t.WindowMs = 100;
    t.Port = FreeTcpPort();
    t.ConnectMs = 1000;
    t.TransferMs = 1000;
    t.ServeTimeoutMs = 500;
    t.HelloMs = 500;
    t.ServeSecondMs = 20;
    t.UploadGraceMs = 200;
    t.EchoMs = 400;
    t.AcceptWaitMs = 20;
    return t;
}

// Runs the UI thread's queue until the condition holds or the time is over.
template <class Condition>
bool PumpUntil(Condition done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

struct NoteLog {
    std::vector<TSpeedNote> Notes;
    TSpeedNotify Notify()
    {
        return [this](const TSpeedNote& note) { Notes.push_back(note); };
    }
    bool Done() const { return !Notes.empty() && Notes.back().Kind == TSpeedNoteKind::snDone; }
    std::vector<TSpeedNote> Of(TSpeedNoteKind kind) const
    {
        std::vector<TSpeedNote> out;
        for (const TSpeedNote& n : Notes)
            if (n.Kind == kind)
                out.push_back(n);
        return out;
    }
    // The kinds in order with runs of samples and pings folded into one entry.
    std::vector<TSpeedNoteKind> Shape() const
    {
        std::vector<TSpeedNoteKind> out;
        for (const TSpeedNote& n : Notes) {
            const bool repeat = n.Kind == TSpeedNoteKind::snSample || n.Kind == TSpeedNoteKind::snPing;
            if (!(repeat && !out.empty() && out.back() == n.Kind))
                out.push_back(n.Kind);
        }
        return out;
    }
};

// Every speed test gets short timings and its own folders, and leaves no thread behind.
class SpeedTestBase : public EnvTest {
protected:
    void SetUp() override { pelidor::testing::SetSpeedTimings(ShortTimings()); }
    void TearDown() override
    {
        pelidor::testing::ResetSpeedTests();
        EXPECT_EQ(SpeedThreadCount(), 0);
        pelidor::testing::SetSpeedTimings();
    }
};

}  // namespace pelidor::test
