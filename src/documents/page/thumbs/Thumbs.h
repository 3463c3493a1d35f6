#pragma once
// The pictures of the Documents page's tiles: large file icons in Tiles, thumbnails in
// Pictures. The page says which pictures its tiles need now, in the order it needs them;
// one worker thread makes them one at a time and hands each back to the UI thread, where
// it becomes a pixmap, is kept (at most 700, the oldest dropped first) and announced by key.
//
// A key names the file, the edge length, icon or thumbnail and, for a thumbnail, the
// file's last-write time and size as the page knows them: a file changed on disk gets a
// new key, so its old picture is never shown for it.
//
// The worker holds only a link to the cache, never the cache itself: a worker or a
// delivery that outlives the cache finds the link empty and its picture is dropped. A
// worker busy with one job for more than 20 s (on the clock seam) is told to quit and a
// new one takes the waiting work.

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace pelidor {

// The edge length asked for a wanted size: 96, 160, 256 or 400.
int ThumbSizeFor(double pixels);

// One picture to make.
struct TThumbJob {
    QString Path;
    int Px = 96;             // 96, 160, 256 or 400
    bool IconOnly = false;   // the type's icon instead of a thumbnail
    QString Key;
};

// A wanted picture as the page knows its file: Modified (days since 30 Dec 1899; 0 or
// less unknown) and Size (below 0 unknown) go into a thumbnail's key.
struct TThumbWant {
    QString Path;
    int Px = 96;
    bool IconOnly = false;
    double Modified = 0;
    qint64 Size = -1;
    QString Key;  // KeyOf the above when the caller has made it already; else made by Want
};

// Makes one picture on the worker thread: a null image when there is none. May throw.
using TThumbRenderer = std::function<QImage(const TThumbJob& job)>;

// The renderer new caches use; nullptr restores the system's (ThumbRender.h). Tests set it.
void SetThumbRenderer(TThumbRenderer renderer);

// How many workers are still running (a replaced one runs until its job ends).
int ThumbWorkerCount();
bool WaitForThumbWorkers(int milliseconds);

class TThumbWorker;
struct TThumbLink;

class TThumbCache {
public:
    static constexpr int MaxKept = 700;
    static constexpr qint64 StuckMs = 20000;

    using TOnReady = std::function<void(const QString& key)>;
    explicit TThumbCache(TOnReady onReady);
    ~TThumbCache();
    TThumbCache(const TThumbCache&) = delete;
    TThumbCache& operator=(const TThumbCache&) = delete;

    static QString KeyOf(const QString& path, int px, bool iconOnly, double modified = 0, qint64 size = -1);
    // True when the key has been answered; the picture is then null when none could be made.
    bool Lookup(const QString& key, QPixmap& picture) const;
    bool Known(const QString& key) const { return FPics.contains(key); }
    // The pictures wanted now, first first; what is already known is left out, what was
    // waiting and is not wanted any more is dropped. An empty list cancels the waiting work.
    void Want(const std::vector<TThumbWant>& wanted);
    // UI thread: a picture has arrived (null: none could be made).
    void Receive(const QString& key, const QImage& image);
    void Clear();

    // What tests and benches look at: the jobs last handed to a worker, how many wait now,
    // and how many workers this cache has started.
    const std::vector<TThumbJob>& LastJobs() const { return FLastJobs; }
    int WaitingJobs() const;
    int WorkersStarted() const { return FStarted; }
    int Kept() const { return int(FPics.size()); }

private:
    QHash<QString, QPixmap> FPics;
    std::deque<QString> FOrder;
    std::shared_ptr<TThumbWorker> FWorker;
    std::shared_ptr<TThumbLink> FLink;
    TOnReady FOnReady;
    TThumbRenderer FRenderer;
    std::vector<TThumbJob> FLastJobs;
    int FStarted = 0;
};

}  // namespace pelidor
