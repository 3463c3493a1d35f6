// The tile pictures of the Documents page: which pictures the lists want, in which order,
// and showing them when they arrive. The cache and its worker make them (Thumbs.h).

#include "core/Basics.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/thumbs/DocsTilePictures.h"
#include "look/Zoom.h"

#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

namespace pelidor {

TThumbCache& TDocsTilePictures::Thumbs()
{
    // Made on first use, with its ready event tied to ThumbReady. Any call after StopThumbs would
    // build a new cache, so TileThumb and ThumbTimerFired ask FAlive before they come here.
    if (!FThumbs)
        FThumbs = std::make_unique<TThumbCache>([this](const QString& key) { ThumbReady(key); });
    return *FThumbs;
}

bool TDocsTilePictures::ThumbTimerActive() const
{
    return FThumbTimer && FThumbTimer->isActive();
}

void TDocsTilePictures::StopThumbs()
{
    if (FThumbTimer)
        FThumbTimer->stop();
    FThumbs.reset();
}

void TDocsTilePictures::WantThumbs()
{
    // Calls only mark the list as out of date, so a burst of missing tiles in one repaint costs a
    // single pass.
    FThumbDirty = true;
    if (!FThumbTimer) {
        FThumbTimer = new QTimer(&FPage);
        FThumbTimer->setInterval(150);
        QObject::connect(FThumbTimer, &QTimer::timeout, &FPage, [this] { ThumbTimerFired(); });
    }
    // A running timer is left alone: start() would begin the 150 ms again, and a steady stream of
    // calls could put the pass off without end.
    if (!FThumbTimer->isActive())
        FThumbTimer->start();
}

int TDocsTilePictures::ThumbPixels(bool favorites) const
{
    // A tile size of 96 at a pixel ratio of 1.5 and a zoom of 1.25 gives 180. A ratio below 1
    // counts as 1.
    return int(
        std::lround(FPage.TileSizeOf(favorites) * std::max(1.0, FPage.devicePixelRatioF()) * ContentZoomScale()));
}

namespace {

// A row that shows a picture of its file: a tile of a file (not a folder or another kind)
// that is not dimmed.
bool RowHasPicture(const TDocRow& row)
{
    return row.Style == TRowStyle::Item && !row.Dimmed && !row.Path.isEmpty() && row.Ext.startsWith(QLatin1Char('.'));
}

bool ViewWantsPictures(TDocView view, int pixels)
{
    // Tiles get pictures from 49 pixels up; at 48 or less the key stays empty and nothing is asked
    // for.
    return view == dvPictures || (view == dvTiles && pixels > 48);
}

}  // namespace

TThumbWant TDocsTilePictures::ThumbWantOf(const QString& path, double when, qint64 size, TDocView view,
                                          int pixels) const
{
    // Outside Pictures only the icon is wanted: the time stays 0 and the size -1, so a change to
    // the file does not alter what its key is made from.
    TThumbWant want{path, ThumbSizeFor(pixels), view != dvPictures, 0, -1, {}};
    if (!want.IconOnly) {
        // A thumbnail belongs to the file as the row knows it, or as its date-and-size job found it.
        want.Modified = when;
        want.Size = size;
        // Each unknown value is filled in by itself: a row with time 0 and size 500 takes the time
        // found and keeps its 500. With nothing found, the key is made from the row's own values.
        if (when <= 0 || size < 0) {
            const auto found = FPage.FStats.constFind(path);
            if (found != FPage.FStats.constEnd()) {
                if (want.Modified <= 0)
                    want.Modified = found->When;
                if (want.Size < 0)
                    want.Size = found->Size;
            }
        }
    }
    // Made last, since it must hold the time and size settled above.
    want.Key = TThumbCache::KeyOf(want.Path, want.Px, want.IconOnly, want.Modified, want.Size);
    return want;
}

QString TDocsTilePictures::ThumbKeyOf(const TDocRow& row, TDocView view, int pixels) const
{
    if (!RowHasPicture(row) || !ViewWantsPictures(view, pixels))
        return {};
    return ThumbWantOf(row.Path, row.When, row.Size, view, pixels).Key;
}

QPixmap TDocsTilePictures::TileThumb(bool favorites, const TDocRow& row)
{
    const TDocView view = favorites ? FPage.FFavView : FPage.FListView;
    if (!IsTileView(view) || !FPage.FAlive->IsAlive())
        return {};
    const QString key = ThumbKeyOf(row, view, ThumbPixels(favorites));
    if (key.isEmpty())
        return {};
    QPixmap picture;
    if (Thumbs().Lookup(key, picture))
        return picture;
    // Asked for once; the pass asks again when the key changes or the rows move.
    if (!FThumbAsked.contains(key))
        WantThumbs();
    return {};
}

void TDocsTilePictures::AddWantedThumbs(QListView* list, bool favorites, std::vector<TThumbWant>& wanted)
{
    const TDocRowModel& model = favorites ? *FPage.FUi.FavModel : *FPage.FUi.ListModel;
    const TDocView view = favorites ? FPage.FFavView : FPage.FListView;
    const int pixels = ThumbPixels(favorites);
    if (!ViewWantsPictures(view, pixels))
        return;
    const QRect seen = list->viewport()->rect();
    // The visible area stretched down by one screen: 800 pixels high becomes 1600. It still covers
    // the visible rows, so the band test below must try `seen` first.
    const QRect next = seen.adjusted(0, 0, 0, seen.height());
    std::vector<TThumbWant> bands[3];
    const TThumbCache& cache = Thumbs();
    const TListRows& rows = model.List();
    for (qint32 r = 0; r < rows.Count(); ++r) {
        // A hit's row is made from the hit alone (a hit is always a file's row).
        const qint32 at = rows.Order[size_t(r)];
        TThumbWant want;
        if (at >= 0) {
            const TDocHit& hit = rows.Hits[at];
            if (hit.Path.isEmpty() || hit.Name.lastIndexOf(QLatin1Char('.')) < 0)
                continue;
            want = ThumbWantOf(hit.Path, hit.Modified, hit.Size, view, pixels);
        } else {
            // Negative entries count from the end of the hits: -1 is Extras[0], -3 is Extras[2].
            const TDocRow& row = rows.Extras[-1 - at];
            if (!RowHasPicture(row))
                continue;
            want = ThumbWantOf(row.Path, row.When, row.Size, view, pixels);
        }
        if (cache.Known(want.Key))
            continue;
        const QRect rect = list->visualRect(model.index(r));
        // Rows scrolled off above the viewport land in the last band, with those more than a
        // screen below.
        const int band = rect.intersects(seen) ? 0 : (rect.intersects(next) ? 1 : 2);
        // The key is recorded before the move on the next line, which may leave `want` without it.
        FThumbAsked.insert(want.Key);
        bands[band].push_back(std::move(want));
    }
    for (auto& band : bands)
        for (TThumbWant& want : band)
            wanted.push_back(std::move(want));
}

void TDocsTilePictures::ThumbTimerFired()
{
    if (!FPage.FAlive->IsAlive()) {
        if (FThumbTimer)
            FThumbTimer->stop();
        return;
    }
    try {
        const bool listTiles = IsTileView(FPage.FListView);
        const bool favTiles = IsTileView(FPage.FFavView);
        // Scrolling is noticed by comparing positions on each tick. The stored position starts at
        // -1, so a list resting at 0 counts as moved the first time.
        auto scrolled = [this](QListView* list, double& last) {
            const double y = list->verticalScrollBar()->value();
            if (std::abs(y - last) > 0.5) {
                last = y;
                FThumbDirty = true;
            }
        };
        if (listTiles)
            scrolled(FPage.FUi.List, FThumbY);
        if (favTiles)
            scrolled(FPage.FUi.FavList, FFavThumbY);
        // With no list in a tile view the cache gets an empty want list and the timer rests until
        // WantThumbs starts it again.
        if (!listTiles && !favTiles) {
            if (FThumbTimer)
                FThumbTimer->stop();
            FThumbDirty = false;
            FThumbAsked.clear();
            Thumbs().Want({});
            return;
        }
        // An idle tick ends here, but the timer runs on, because a later scroll is seen only by
        // the next tick.
        if (!FThumbDirty)
            return;
        FThumbDirty = false;
        std::vector<TThumbWant> wanted;
        // Emptied before the lists are walked, so a key not wanted this time can set off a new
        // pass when its tile is drawn.
        FThumbAsked.clear();
        FThumbAsked.reserve(FPage.FUi.ListModel->Count() + FPage.FUi.FavModel->Count());
        // The main list goes first, so all its pictures, even those far off screen, come before
        // the favourites'.
        if (listTiles && FPage.FUi.List->isVisible())
            AddWantedThumbs(FPage.FUi.List, false, wanted);
        if (favTiles && FPage.FUi.FavList->isVisible())
            AddWantedThumbs(FPage.FUi.FavList, true, wanted);
        Thumbs().Want(wanted);
    } catch (const std::exception& e) {
        // An exception must not escape into Qt's event loop. Stopping the timer keeps a lasting
        // failure from being logged every 150 ms; the next WantThumbs tries again.
        if (FThumbTimer)
            FThumbTimer->stop();
        WriteLog(QStringLiteral("Documents: asking for pictures: ") + QString::fromUtf8(e.what()));
    }
}

void TDocsTilePictures::ThumbReady(const QString&)
{
    // Tests FThumbs itself, as Thumbs() would build a new cache after StopThumbs has dropped it.
    if (!FPage.FAlive->IsAlive() || !FThumbs)
        return;
    // The waiting tiles look their pictures up when they are drawn again.
    if (IsTileView(FPage.FListView))
        FPage.FUi.List->viewport()->update();
    if (IsTileView(FPage.FFavView))
        FPage.FUi.FavList->viewport()->update();
}

}  // namespace pelidor
