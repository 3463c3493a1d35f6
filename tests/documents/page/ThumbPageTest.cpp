// The page's side of the tile pictures: what the lists want, in which order, and when.

#include "core/ComputerSettings.h"
#include "documents/page/DocsPageFixture.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/ThumbSupport.h"
#include "documents/page/thumbs/Thumbs.h"
#include "documents/page/thumbs/DocsTilePictures.h"

#include <QListView>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// Drives a real documents page and reads back which picture jobs it hands to the thumbnail cache.
// Each test fills the results list through Shown, calls ThumbTimerFired itself instead of waiting
// for the timer, and then compares LastJobs, the jobs left after known pictures are taken out. The
// renderer holds its first job until Release, so the queue stands still unless a test releases it
// at the start. View and tile size come from computer settings, which have to be written before
// Shown loads the page.
class ThumbPageTest : public DocsPageFixture {
protected:
    void SetUp() override
    {
        DocsPageFixture::SetUp();
        SetThumbRenderer(Renderer.Fn());
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewResults"), QStringLiteral("pictures"));
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TileSizeResultsPictures"),
                           QStringLiteral("128"));
    }
    void TearDown() override
    {
        // The held worker is let go before the page is torn down, and the renderer is removed only
        // after the last worker has ended.
        Renderer.Release();
        DocsPageFixture::TearDown();
        EXPECT_TRUE(WaitForThumbWorkers(3000));
        SetThumbRenderer(nullptr);
    }
    static QList<TDocHit> Hits(int count, double modified = 46000)
    {
        QList<TDocHit> hits;
        // Numbers are padded to three digits, so 7 gives p007.jpg and text order equals number
        // order.
        for (int i = 0; i < count; ++i)
            hits << MakeHit(QStringLiteral("/docs/p%1.jpg").arg(i, 3, 10, QLatin1Char('0')), modified, 1000);
        return hits;
    }
    TDocsPage& Shown(const QList<TDocHit>& hits)
    {
        TDocsPage& page = Loaded();
        // A fixed window size keeps the number of visible tiles stable, and the 50 ms of event
        // loop below give the list time to lay out and paint.
        page.resize(1000, 700);
        page.show();
        page.FillList(QStringLiteral("Results"), hits, false, QString());
        WaitFor([] { return false; }, 50);
        return page;
    }
    static QStringList Paths(const TDocsPage& page)
    {
        QStringList paths;
        // The cast is there only to reach TilePictures from a const page; the jobs are read, not
        // changed. Their order is kept, since it is what the tests compare.
        for (const TThumbJob& job : const_cast<TDocsPage&>(page).TilePictures().ThumbCache().LastJobs())
            paths << job.Path;
        return paths;
    }
    // The paths of the rows the main list shows whole or in part.
    static QStringList VisiblePaths(TDocsPage& page)
    {
        QListView* list = page.Ui().List;
        QStringList paths;
        // A tile cut by the viewport's edge still intersects it and counts as visible. Paths come
        // in row order.
        for (int r = 0; r < page.ListModel().Count(); ++r)
            if (list->visualRect(page.ListModel().index(r)).intersects(list->viewport()->rect()))
                paths << page.ListModel().Row(r).Path;
        return paths;
    }
    test::HeldRenderer Renderer;
};

}  // namespace

TEST_F(ThumbPageTest, VisibleRowsComeFirstAlsoAfterScrollingAScreen)
{
    TDocsPage& page = Shown(Hits(300));
    page.TilePictures().ThumbTimerFired();
    QStringList visible = VisiblePaths(page);
    ASSERT_FALSE(visible.isEmpty());
    QStringList wanted = Paths(page);
    // Every row is wanted, not just the visible ones; what changes with scrolling is the order.
    ASSERT_EQ(wanted.size(), 300);
    EXPECT_EQ(wanted.mid(0, visible.size()), visible);
    for (const TThumbJob& job : page.TilePictures().ThumbCache().LastJobs()) {
        // The tile size of 128 set in SetUp rounds up to the 160 edge.
        EXPECT_EQ(job.Px, 160);
        EXPECT_FALSE(job.IconOnly);
    }

    QScrollBar* bar = page.Ui().List->verticalScrollBar();
    // One viewport height further down, so the first row is out of sight.
    bar->setValue(bar->value() + page.Ui().List->viewport()->height());
    page.TilePictures().ThumbTimerFired();
    visible = VisiblePaths(page);
    ASSERT_FALSE(visible.contains(QStringLiteral("/docs/p000.jpg")));
    wanted = Paths(page);
    EXPECT_EQ(wanted.mid(0, visible.size()), visible);
    // The row above now comes after the visible rows and the next screen.
    EXPECT_GT(wanted.indexOf(QStringLiteral("/docs/p000.jpg")), visible.size());
    EXPECT_EQ(wanted.size(), 300);
    // Nothing moved: the next pass changes nothing. (The worker holds its first job by then;
    // it may take a moment to pick it up.)
    ASSERT_TRUE(WaitFor([&] { return Renderer.JobsCopy().size() == 1; }));
    const qsizetype jobs = Renderer.JobsCopy().size();
    page.TilePictures().ThumbTimerFired();
    EXPECT_EQ(Paths(page), wanted);
    EXPECT_EQ(Renderer.JobsCopy().size(), jobs);
}

TEST_F(ThumbPageTest, LeavingTheTileViewsStopsTheTimerAndCancelsTheWantList)
{
    TDocsPage& page = Shown(Hits(60));
    // The result is not checked here; the assertion after the first pass does that.
    WaitFor([&] { return page.TilePictures().ThumbTimerActive(); });
    page.TilePictures().ThumbTimerFired();
    ASSERT_TRUE(page.TilePictures().ThumbTimerActive());
    // With one job held by the worker, the waiting ones are those behind it.
    ASSERT_TRUE(WaitFor([&] { return Renderer.JobsCopy().size() == 1; }));
    EXPECT_GT(page.TilePictures().ThumbCache().WaitingJobs(), 0);

    page.SetView(false, dvDetails);
    // The checks follow a pass made in the details view: it leaves the timer stopped and the queue
    // empty. The held job is not part of WaitingJobs, so zero is reached without releasing it.
    page.TilePictures().ThumbTimerFired();
    EXPECT_FALSE(page.TilePictures().ThumbTimerActive());
    EXPECT_EQ(page.TilePictures().ThumbCache().WaitingJobs(), 0);
    EXPECT_TRUE(page.TilePictures().ThumbCache().LastJobs().empty());
}

TEST_F(ThumbPageTest, TileSizesPickTheEdgeOfTheKeys)
{
    // Released at the start, because this test needs the pictures to arrive and be kept.
    Renderer.Release();
    TDocsPage& page = Shown(Hits(5));
    page.TilePictures().ThumbTimerFired();
    ASSERT_TRUE(WaitFor([&] { return page.TilePictures().ThumbCache().Kept() == 5; }));
    // 128 and 150 both take the 160 pictures: nothing is asked again.
    ASSERT_TRUE(page.SetTileSize(false, 150));
    // A new tile size leaves the timer active even when, as here, the pass then finds nothing to
    // ask for.
    ASSERT_TRUE(page.TilePictures().ThumbTimerActive());
    page.TilePictures().ThumbTimerFired();
    EXPECT_TRUE(page.TilePictures().ThumbCache().LastJobs().empty());
    struct {
        double Size;
        int Px;
    } const cases[] = {{200, 256}, {90, 96}};
    // The edge is part of the key, so each new edge asks for all five again. At 90 the kept 160
    // and 256 pictures do not stand in for the 96 ones.
    for (const auto& c : cases) {
        ASSERT_TRUE(page.SetTileSize(false, c.Size));
        page.TilePictures().ThumbTimerFired();
        ASSERT_EQ(page.TilePictures().ThumbCache().LastJobs().size(), 5u) << c.Size;
        for (const TThumbJob& job : page.TilePictures().ThumbCache().LastJobs())
            EXPECT_EQ(job.Px, c.Px) << c.Size;
    }
}

TEST_F(ThumbPageTest, ArrivedPicturesShowAndAreAskedAgainOnlyWhenTheFileChanged)
{
    Renderer.Release();
    QList<TDocHit> hits = Hits(3);
    hits << MakeHit(QStringLiteral("/docs/none.jpg"), 46000, 10);
    TDocsPage& page = Shown(hits);
    page.TilePictures().ThumbTimerFired();
    // The count is 4 and not 3 because a file without a picture is kept as a known result too.
    ASSERT_TRUE(WaitFor([&] { return page.TilePictures().ThumbCache().Kept() == 4; }));
    WaitFor([] { return false; }, 50);
    // The red pictures are drawn in the tiles; the one without keeps its icon.
    const QImage shot = page.Ui().List->viewport()->grab().toImage();
    // Every second pixel in both directions is sampled, a quarter of them all. The threshold of
    // 1500 samples thus stands for about 6000 red pixels, or 2000 for each of the three pictures.
    int red = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            red += shot.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
    EXPECT_GT(red, 3 * 500);

    // All four keys are known, the failed one included, so asking again yields no job.
    page.TilePictures().WantThumbs();
    page.TilePictures().ThumbTimerFired();
    EXPECT_TRUE(page.TilePictures().ThumbCache().LastJobs().empty());

    // The modified time is part of a thumbnail's key. Only p001 gets a new one, so the other three
    // are still found in the cache.
    hits[1].Modified = 46001;
    page.FillList(QStringLiteral("Results"), hits, false, QString());
    WaitFor([] { return false; }, 50);  // drawn: the changed tile wants its picture
    page.TilePictures().ThumbTimerFired();
    EXPECT_EQ(Paths(page), QStringList{QStringLiteral("/docs/p001.jpg")});
}

TEST_F(ThumbPageTest, TilesAskForLargeIconsAboveFortyEightPixelsOnly)
{
    // Replaces the view written in SetUp, which works because the page is not loaded until Shown.
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewResults"), QStringLiteral("tiles"));
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TileSizeResultsTiles"), QStringLiteral("100"));
    TDocsPage& page = Shown(Hits(4));
    page.TilePictures().ThumbTimerFired();
    ASSERT_EQ(page.TilePictures().ThumbCache().LastJobs().size(), 4u);
    EXPECT_TRUE(page.TilePictures().ThumbCache().LastJobs()[0].IconOnly);
    EXPECT_EQ(page.TilePictures().ThumbCache().LastJobs()[0].Px, 160);
    // An icon at 40 would use the 96 edge, a key not asked for so far. The empty job list
    // therefore means no large icon is wanted, not that one was already there.
    page.SetTileSize(false, 40);
    page.TilePictures().ThumbTimerFired();
    EXPECT_TRUE(page.TilePictures().ThumbCache().LastJobs().empty());
}
