// The thumbnail cache: keys, what it keeps, and its worker.

#include "documents/page/DocsPageSupport.h"
#include "documents/page/ThumbSupport.h"
#include "documents/page/thumbs/Thumbs.h"
#include "support/TestEnv.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::WaitFor;

namespace {

// Checks the thumbnail cache against a fake renderer that can hold a job for as long as a test
// wants. Wanted pictures go in through Want, a worker thread renders them one by one, and each
// result comes back through the event loop and reaches the Ready list by the OnReady callback.
// Paths starting with "block" hang the worker until Renderer.Release(), and the tests use this to
// freeze the queue at a known point. Tests that wait for a result must therefore run the event
// loop, and those that check for silence run it for a short while first.
QImage Picture(int w = 20, int h = 10)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

TThumbWant WantOf(const QString& path, int px = 160, bool icon = false)
{
    // The 0 and -1 must give the same key as KeyOf called without its last two arguments, because
    // the tests look up what they wanted by that short form.
    return TThumbWant{path, px, icon, 0, -1, {}};
}

class ThumbCacheTest : public test::EnvTest {
protected:
    void SetUp() override
    {
        Renderer.Blocks = [](const QString& path) { return path.startsWith(QLatin1String("block")); };
        SetThumbRenderer(Renderer.Fn());
    }
    void TearDown() override
    {
        // Release comes first: a worker still held in a "block" job would never end, and the wait
        // below would run out its 3 seconds. The renderer is taken away last, when no worker can
        // call it any more.
        Renderer.Release();
        EXPECT_TRUE(WaitForThumbWorkers(3000));
        QCoreApplication::processEvents();
        SetThumbRenderer(nullptr);
    }
    test::HeldRenderer Renderer;
    QStringList Ready;
    TThumbCache::TOnReady OnReady = [this](const QString& key) { Ready << key; };
};

}  // namespace

TEST(ThumbSizeTest, SizesRoundUpToTheFourEdges)
{
    // Edges are 96, 160, 256 and 400. Just above an edge already takes the next one (96.5 gives
    // 160), and sizes beyond the last stay at 400.
    const std::pair<double, int> cases[] = {{0, 96},    {96, 96},    {96.5, 160}, {160, 160},
                                            {200, 256}, {256, 256}, {300, 400},  {5000, 400}};
    for (const auto& [wanted, edge] : cases)
        EXPECT_EQ(ThumbSizeFor(wanted), edge) << wanted;
}

TEST(ThumbKeyTest, IconThumbnailAndFileTimesMakeDifferentKeys)
{
    const QString path = QStringLiteral("/docs/Plan.pdf");
    EXPECT_NE(TThumbCache::KeyOf(path, 160, false), TThumbCache::KeyOf(path, 160, true));
    EXPECT_TRUE(TThumbCache::KeyOf(path, 160, true).endsWith(QLatin1String("|icon")));
    EXPECT_NE(TThumbCache::KeyOf(path, 160, false), TThumbCache::KeyOf(path, 256, false));
    // A file changed on disk is another picture; its icon is not.
    EXPECT_NE(TThumbCache::KeyOf(path, 160, false, 46000.5, 10), TThumbCache::KeyOf(path, 160, false, 46000.6, 10));
    EXPECT_NE(TThumbCache::KeyOf(path, 160, false, 46000.5, 10), TThumbCache::KeyOf(path, 160, false, 46000.5, 11));
    EXPECT_EQ(TThumbCache::KeyOf(path, 160, true, 46000.5, 10), TThumbCache::KeyOf(path, 160, true, 46000.6, 11));
    // Paths differ by case here.
    EXPECT_NE(TThumbCache::KeyOf(path, 160, false), TThumbCache::KeyOf(QStringLiteral("/docs/plan.pdf"), 160, false));
}

TEST_F(ThumbCacheTest, KeepsTheNewest700AndAsksForTheOldestAgain)
{
    TThumbCache cache(OnReady);
    // The loop runs from 0 to 700 inclusive, so 701 pictures arrive and exactly one, the first,
    // has to go.
    for (int i = 0; i <= 700; ++i)
        cache.Receive(TThumbCache::KeyOf(QStringLiteral("none%1").arg(i), 96, false), Picture());
    EXPECT_EQ(cache.Kept(), 700);
    EXPECT_EQ(Ready.size(), 701);
    QPixmap picture;
    EXPECT_FALSE(cache.Lookup(TThumbCache::KeyOf(QStringLiteral("none0"), 96, false), picture));
    ASSERT_TRUE(cache.Lookup(TThumbCache::KeyOf(QStringLiteral("none1"), 96, false), picture));
    EXPECT_EQ(picture.size(), QSize(20, 10));

    cache.Want({WantOf(QStringLiteral("none0"), 96), WantOf(QStringLiteral("none1"), 96)});
    // none1 is still kept, so only the dropped none0 becomes a job.
    ASSERT_EQ(cache.LastJobs().size(), 1u);
    EXPECT_EQ(cache.LastJobs()[0].Path, QStringLiteral("none0"));
    // A second arrival of a known key changes nothing and tells nobody.
    Ready.clear();
    // The second arrival is a null image on purpose: had it replaced the first, the picture looked
    // up below would be null.
    cache.Receive(TThumbCache::KeyOf(QStringLiteral("none1"), 96, false), QImage());
    EXPECT_TRUE(Ready.isEmpty());
    ASSERT_TRUE(cache.Lookup(TThumbCache::KeyOf(QStringLiteral("none1"), 96, false), picture));
    EXPECT_FALSE(picture.isNull());
}

TEST_F(ThumbCacheTest, AFailedPictureIsKnownAndNotAskedAgain)
{
    TThumbCache cache(OnReady);
    cache.Want({WantOf(QStringLiteral("none.txt"))});
    const QString key = TThumbCache::KeyOf(QStringLiteral("none.txt"), 160, false);
    ASSERT_TRUE(WaitFor([&] { return Ready.contains(key); }));
    QPixmap picture;
    // Lookup returning true with a null pixmap means "known to have no picture"; false would mean
    // "not known yet" and lead to another request.
    EXPECT_TRUE(cache.Lookup(key, picture));
    EXPECT_TRUE(picture.isNull());
    cache.Want({WantOf(QStringLiteral("none.txt"))});
    EXPECT_TRUE(cache.LastJobs().empty());
    EXPECT_EQ(Renderer.JobsCopy(), QStringList{QStringLiteral("none.txt")});
}

TEST_F(ThumbCacheTest, AStuckWorkerIsReplacedAfter20sAndItsPictureDropped)
{
    auto clock = std::make_shared<test::ManualClock>();
    // The manual clock is in place before the cache exists, so the 20 second limit passes by
    // Advance and not by waiting.
    test::ClockScope scope(clock);
    TThumbCache cache(OnReady);
    cache.Want({WantOf(QStringLiteral("block.jpg")), WantOf(QStringLiteral("later.jpg"))});
    // The worker must be inside block.jpg before the next Want replaces the list, otherwise that
    // job could be dropped while still waiting.
    ASSERT_TRUE(Renderer.WaitStarted(QStringLiteral("block.jpg")));
    // Both calls return while the worker hangs.
    cache.Want({WantOf(QStringLiteral("b.jpg"))});
    QPixmap picture;
    EXPECT_FALSE(cache.Lookup(TThumbCache::KeyOf(QStringLiteral("b.jpg"), 160, false), picture));
    EXPECT_EQ(cache.WorkersStarted(), 1);

    // One millisecond past the limit. The Want that follows is the call that finds the hung worker
    // and starts a second one.
    clock->Advance(20001);
    cache.Want({WantOf(QStringLiteral("b.jpg"))});
    EXPECT_EQ(cache.WorkersStarted(), 2);
    ASSERT_TRUE(WaitFor([&] { return Ready.contains(TThumbCache::KeyOf(QStringLiteral("b.jpg"), 160, false)); }));

    Renderer.Release();
    // The released first worker ends, while its replacement stays alive.
    ASSERT_TRUE(WaitFor([] { return ThumbWorkerCount() == 1; }));
    // The condition is never true, so this simply runs the event loop for 50 ms. A late delivery
    // of block.jpg would come in here, before the check that it was dropped.
    WaitFor([] { return false; }, 50);
    EXPECT_FALSE(cache.Known(TThumbCache::KeyOf(QStringLiteral("block.jpg"), 160, false)));
    EXPECT_FALSE(Renderer.JobsCopy().contains(QStringLiteral("later.jpg")));
}

TEST_F(ThumbCacheTest, AnEmptyWantCancelsTheWaitingJobsButNotTheOneRunning)
{
    TThumbCache cache(OnReady);
    cache.Want({WantOf(QStringLiteral("block.jpg")), WantOf(QStringLiteral("b.jpg")), WantOf(QStringLiteral("c.jpg"))});
    ASSERT_TRUE(Renderer.WaitStarted(QStringLiteral("block.jpg")));
    // The running block.jpg is not counted, only b.jpg and c.jpg.
    EXPECT_EQ(cache.WaitingJobs(), 2);
    cache.Want({});
    EXPECT_EQ(cache.WaitingJobs(), 0);
    Renderer.Release();
    ASSERT_TRUE(WaitFor([&] { return !Ready.isEmpty(); }));
    EXPECT_EQ(Ready, QStringList{TThumbCache::KeyOf(QStringLiteral("block.jpg"), 160, false)});
    EXPECT_EQ(Renderer.JobsCopy(), QStringList{QStringLiteral("block.jpg")});
}

TEST_F(ThumbCacheTest, APictureArrivingAfterTheCacheWentIsDropped)
{
    // Declared outside the inner scope because the callback holds a reference to it and must not
    // outlive it.
    bool told = false;
    {
        // One picture waits in the queue to the UI thread, one is still being made.
        TThumbCache cache([&](const QString&) { told = true; });
        cache.Want({WantOf(QStringLiteral("a.jpg")), WantOf(QStringLiteral("block.jpg"))});
        // Jobs run in list order, so once block.jpg has started a.jpg is finished. The cache then
        // goes away with the worker still held, which shows that its destructor does not wait for
        // the running job.
        ASSERT_TRUE(Renderer.WaitStarted(QStringLiteral("block.jpg")));
    }
    Renderer.Release();
    ASSERT_TRUE(WaitForThumbWorkers(3000));
    WaitFor([] { return false; }, 50);
    EXPECT_FALSE(told);
}
