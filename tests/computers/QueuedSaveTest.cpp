#include "computers/QueuedSave.h"

#include "core/Basics.h"
#include "platform/Errors.h"
#include "support/TestEnv.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace pelidor;
using pelidor::test::ReadFileBytes;

namespace {

// Writes that note their order and how many ran at once; a write may be held at its start
// until the test lets it go.
class TWrites {
public:
    TQueuedSave::TWrite Write(int number, bool held = false, bool fails = false)
    {
        return [this, number, held, fails] {
            std::unique_lock lock(FLock);
            FRunning++;
            FMostAtOnce = std::max(FMostAtOnce, FRunning);
            FStarted = true;
            FChanged.notify_all();
            if (held)
                FChanged.wait(lock, [this] { return FLetGo; });
            FRunning--;
            if (fails)
                throw EFileError(QStringLiteral("Could not write the file (disk full)."));
            FOrder.push_back(number);
        };
    }
    // Write 1, held at its start, and write 2 queued while it runs.
    void QueueHeldThenAnother(TQueuedSave& save)
    {
        save.Queue(Write(1, true));
        {
            std::unique_lock lock(FLock);
            FChanged.wait(lock, [this] { return FStarted; });
        }
        save.Queue(Write(2));
    }
    void LetGo()
    {
        std::lock_guard guard(FLock);
        FLetGo = true;
        FChanged.notify_all();
    }
    // The writes that ended, in order, and how many ran at once at most.
    std::pair<std::vector<int>, int> Seen()
    {
        std::lock_guard guard(FLock);
        return {FOrder, FMostAtOnce};
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FStarted = false, FLetGo = false;
    int FRunning = 0, FMostAtOnce = 0;
    std::vector<int> FOrder;
};

class QueuedSaveTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override { SetLogPath(Env.Path(QStringLiteral("pelidor.log"))); }
    void TearDown() override { SetLogPath(QString()); }
    qsizetype Logged(const char* text) const
    {
        return ReadFileBytes(Env.Path(QStringLiteral("pelidor.log"))).count(text);
    }
};

}  // namespace

// Writes given while one runs wait for it; of those, only the newest is written.
TEST_F(QueuedSaveTest, WritesOneAtATimeInOrderAndTheNewestWins)
{
    TWrites writes;
    TQueuedSave save(QStringLiteral("the test file"));
    writes.QueueHeldThenAnother(save);
    save.Queue(writes.Write(3));
    writes.LetGo();
    save.Wait();
    EXPECT_EQ(writes.Seen(), std::make_pair(std::vector<int>{1, 3}, 1));
    // The writer starts again for a later write.
    save.Queue(writes.Write(4));
    save.Wait();
    EXPECT_EQ(writes.Seen().first, (std::vector<int>{1, 3, 4}));
}

// A write made at once comes after the one under way, drops one not begun, and raises.
TEST_F(QueuedSaveTest, WriteNowWaitsForTheWriteUnderWayAndDropsTheQueuedOne)
{
    TWrites writes;
    TQueuedSave save(QStringLiteral("the test file"));
    writes.QueueHeldThenAnother(save);
    std::thread letGo([&] { writes.LetGo(); });
    save.WriteNow(writes.Write(3));
    letGo.join();
    save.Wait();
    EXPECT_EQ(writes.Seen(), std::make_pair(std::vector<int>{1, 3}, 1));
    EXPECT_THROW(save.WriteNow(writes.Write(4, false, true)), EFileError);
    EXPECT_EQ(Logged("Saving the test file"), 0);  // the caller has the failure
}

// A failing write is logged once while the writes keep failing so, and again once one
// succeeded in between.
TEST_F(QueuedSaveTest, AFailureIsLoggedOnceUntilAWriteSucceeds)
{
    TWrites writes;
    TQueuedSave save(QStringLiteral("the test file"));
    const char* line = "Saving the test file: EFileError: Could not write the file (disk full).";
    for (int i = 0; i < 3; ++i) {
        save.Queue(writes.Write(i, false, true));
        save.Wait();
    }
    EXPECT_EQ(Logged(line), 1);
    save.Queue(writes.Write(10));
    save.Wait();
    save.Queue(writes.Write(11, false, true));
    save.Wait();
    EXPECT_EQ(Logged(line), 2);
    EXPECT_EQ(writes.Seen().first, std::vector<int>{10});
}

// The owner going waits for what it queued.
TEST_F(QueuedSaveTest, GoingWaitsForTheQueuedWrite)
{
    TWrites writes;
    std::thread letGo;
    {
        TQueuedSave save(QStringLiteral("the test file"));
        writes.QueueHeldThenAnother(save);
        letGo = std::thread([&] { writes.LetGo(); });
    }
    EXPECT_EQ(writes.Seen().first, (std::vector<int>{1, 2}));
    letGo.join();
}
