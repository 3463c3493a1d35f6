/*
 * Finds the icon that a .desktop or .appimage file has of its own and turns it into a pixmap. The
 * work is split in two: ReadOwnIcon touches the disk, while OwnIconPixmap makes the QPixmap and
 * belongs on the UI thread. TOwnIconReader joins them: Ask puts a job in the queue, one thread
 * reads the jobs in turn, and Take hands each result over on the UI thread.
 */
#include "documents/page/DocsRowIcons.h"

#include "documents/open/DesktopEntries.h"
#include "documents/page/thumbs/DesktopThumbCache.h"
#include "platform/Files.h"
#include "platform/Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <deque>
#include <mutex>

namespace pelidor {

namespace {

bool HasExt(const QString& path, QLatin1String ext)
{
    return QFileInfo(path).suffix().compare(ext, Qt::CaseInsensitive) == 0;
}

}  // namespace

// Ext comes with its dot here, unlike in HasExt, where QFileInfo::suffix() leaves the dot out.
bool HasDesktopOwnIcon(const QString& ext)
{
    return ext.compare(QLatin1String(".desktop"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QLatin1String(".appimage"), Qt::CaseInsensitive) == 0;
}

TOwnIcon ReadOwnIcon(const QString& path, int pixels)
{
    TOwnIcon icon;
    if (pixels < 1)
        return icon;
    const QSize box(pixels, pixels);
    if (HasExt(path, QLatin1String("desktop"))) {
        const QString name = ParseDesktopEntry(ReadRegularFileStart(path, 1 << 20)).Icon.trimmed();
        // A name that is not an absolute path is looked up later in the icon theme. An empty name
        // also goes this way and ends as no icon.
        if (!QDir::isAbsolutePath(name))
            icon.ThemeName = name;
        else if (QFileInfo(name).isFile())
            icon.Picture = ReadPictureFile(name, box, nullptr, true);
    } else if (HasExt(path, QLatin1String("appimage"))) {
        const QString thumb = DesktopThumbnailFile(path, pixels);
        if (!thumb.isEmpty())
            icon.Picture = ReadPictureFile(thumb, box, nullptr, true);
        if (icon.Picture.isNull())
            icon.ThemeName = QStringLiteral("application-x-executable");
    }
    return icon;
}

QPixmap OwnIconPixmap(const TOwnIcon& icon, int pixels)
{
    if (pixels < 1)
        return {};
    if (!icon.Picture.isNull())
        return QPixmap::fromImage(icon.Picture);
    const QIcon theme = icon.ThemeName.isEmpty() ? QIcon() : QIcon::fromTheme(icon.ThemeName);
    if (theme.isNull())
        return {};
    const QPixmap picture = theme.pixmap(pixels, pixels);
    // QIcon may give a smaller pixmap than asked for, so it is scaled up with its shape kept: 24
    // by 12 at 48 becomes 48 by 24.
    if (picture.isNull() || (picture.width() == pixels && picture.height() == pixels))
        return picture;
    return picture.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QPixmap DesktopOwnIcon(const QString& path, int pixels)
{
    return OwnIconPixmap(ReadOwnIcon(path, pixels), pixels);
}

// ---- reading off the UI thread ----

struct TOwnIconReader::TQueue {
    struct TJob {
        QString Key;
        QString Path;
        int Pixels = 0;
    };
    std::mutex Lock;
    std::deque<TJob> Jobs;
    bool Running = false;  // a thread takes the jobs
};

TOwnIconReader::TOwnIconReader(IAlivePtr alive, TDone done)
    : FOwner(std::move(alive)), FAlive(NewAlive()), FDone(std::move(done)), FQueue(std::make_shared<TQueue>())
{
}

TOwnIconReader::~TOwnIconReader()
{
    FAlive->Kill();
}

void TOwnIconReader::Ask(const QString& key, const QString& path, int pixels, const QPixmap& otherwise)
{
    // A key still waiting is not queued again, even with another path or size. FAsked has no lock,
    // so Ask must be called on the UI thread, where Take runs.
    if (FAsked.contains(key))
        return;
    FAsked.insert(key, otherwise);
    {
        std::lock_guard lock(FQueue->Lock);
        FQueue->Jobs.push_back({key, path, pixels});
        if (FQueue->Running)
            return;
        FQueue->Running = true;
    }
    // The thread holds the queue and the tokens, never the reader: only the delivery, on
    // the UI thread while the reader lives, reaches it.
    RunOnThread(QStringLiteral("Documents: icons"), [this, queue = FQueue, owner = FOwner, alive = FAlive] {
        for (;;) {
            TQueue::TJob job;
            {
                std::lock_guard lock(queue->Lock);
                // The queue is found empty and Running cleared under one lock, so Ask either adds
                // its job before this check or sees Running false and starts a new thread.
                if (queue->Jobs.empty() || !alive->IsAlive() || (owner && !owner->IsAlive())) {
                    queue->Jobs.clear();
                    queue->Running = false;
                    return;
                }
                job = std::move(queue->Jobs.front());
                queue->Jobs.pop_front();
            }
            TOwnIcon icon;
            // An exception leaving the loop would keep Running true, and Ask would then never
            // start another thread.
            try {
                icon = ReadOwnIcon(job.Path, job.Pixels);
            } catch (...) {
                icon = TOwnIcon();  // none: the row keeps its type's icon
            }
            DeliverToUi(alive, [this, owner, job, icon] {
                if (!owner || owner->IsAlive())
                    Take(job.Key, icon, job.Pixels);
            });
        }
    });
}

void TOwnIconReader::Take(const QString& key, const TOwnIcon& icon, int pixels)
{
    // The key is taken out before FDone runs, so FDone may ask for it again.
    const QPixmap otherwise = FAsked.take(key);
    const QPixmap own = OwnIconPixmap(icon, pixels);
    FDone(key, own.isNull() ? otherwise : own);
}

}  // namespace pelidor
