#pragma once
// The tile pictures of the Documents page: thumbnails in Pictures, large file icons in
// Tiles. The part owns the picture cache (Thumbs.h), the 150 ms timer that works out which
// pictures the main list and the favourites want, and the keys it asked for last. All of it
// runs on the UI thread; the cache's worker makes the pictures and hands each back to the UI
// thread, where the waiting tiles are drawn again. The pictures follow the zoom: their edge
// is the list's tile size times the device pixel ratio and the content zoom, so a zoom or a
// tile size change gives new keys and the next pass asks for them.
//
// The timer is a child of the page and calls into this part; the page's end stops it
// (StopThumbs) before the part goes.

#include "documents/page/DocsPageRules.h"
#include "documents/page/thumbs/Thumbs.h"

#include <QSet>
#include <QString>
#include <memory>
#include <vector>

class QListView;
class QTimer;

namespace pelidor {

class TDocsPage;

class TDocsTilePictures {
public:
    explicit TDocsTilePictures(TDocsPage& page) : FPage(page) {}
    TDocsTilePictures(const TDocsTilePictures&) = delete;
    TDocsTilePictures& operator=(const TDocsTilePictures&) = delete;

    // A tile's picture is missing: the next pass of the thumbnail timer works the list out again.
    void WantThumbs();
    // The 150 ms pass: notices scrolling and hands the cache the pictures wanted, visible rows
    // first, then the next screen, then the rest, for the main list and then the favourites.
    void ThumbTimerFired();
    // The cache's ready event: the tiles waiting for the key show their picture.
    void ThumbReady(const QString& key);
    // The key of a row's picture in the view at that pixel size; empty for rows that get none.
    QString ThumbKeyOf(const TDocRow& row, TDocView view, int pixels) const;
    // The edge in pixels a list's pictures are drawn at.
    int ThumbPixels(bool favorites) const;
    // The picture of a tile row when the cache has one (asking for it when it has not).
    QPixmap TileThumb(bool favorites, const TDocRow& row);
    // The timer stopped and the cache (with its worker link) dropped: the page's end.
    void StopThumbs();
    // What tests and benches look at.
    const TThumbCache& ThumbCache() { return Thumbs(); }
    bool ThumbTimerActive() const;

private:
    TThumbCache& Thumbs();
    // What a row of that path, time and size wants in the view at that pixel size, with its key.
    TThumbWant ThumbWantOf(const QString& path, double when, qint64 size, TDocView view, int pixels) const;
    // Appends the list's wanted pictures (visible rows, the next screen, the rest).
    void AddWantedThumbs(QListView* list, bool favorites, std::vector<TThumbWant>& wanted);

    TDocsPage& FPage;
    std::unique_ptr<TThumbCache> FThumbs;
    QTimer* FThumbTimer = nullptr;  // a child of the page
    bool FThumbDirty = false;
    double FThumbY = -1;
    double FFavThumbY = -1;
    QSet<QString> FThumbAsked;  // the keys of the last want list
};

}  // namespace pelidor
