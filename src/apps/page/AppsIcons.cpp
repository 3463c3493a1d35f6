/*
 * Serves icon pictures from a cache keyed by size and name, and fills it from a worker thread. A
 * first request stores a null placeholder, queues a job and starts a batch unless one is running.
 * The batch takes the whole queue, reads images off the UI thread and hands them back to it, where
 * they become pixmaps. Requests made meanwhile wait for the next batch, which that delivery
 * starts.
 */
#include "apps/page/AppsIcons.h"

#include "apps/AppIcons.h"
#include "documents/open/DesktopEntries.h"
#include "platform/Files.h"

namespace pelidor {

namespace {

// A desktop entry stands for the icon it names.
QString IconOfSource(const QString& icon)
{
    if (icon.startsWith(u'/') && IsDesktopEntryFile(icon))
        return ParseDesktopEntry(ReadRegularFileStart(icon, 1 << 20)).Icon.trimmed();
    return icon;
}

}  // namespace

TAppIconReader::TAppIconReader(std::function<void()> arrived) : FArrived(std::move(arrived)), FAlive(NewAlive()) {}

TAppIconReader::~TAppIconReader()
{
    FAlive->Kill();
}

QPixmap TAppIconReader::Picture(const QString& icon, int edge)
{
    if (icon.isEmpty() || edge < 1)
        return {};
    const QString key = QString::number(edge) + u'\x01' + icon;
    const auto it = FPictures.constFind(key);
    if (it != FPictures.constEnd())
        return *it;
    // The null entry marks the key as asked for, so a repaint does not queue it again; a failed
    // read leaves it in place.
    FPictures.insert(key, QPixmap());
    FWaiting.append({key, icon, edge});
    if (!FRunning)
        StartBatch();
    return {};
}

void TAppIconReader::Clear()
{
    FPictures.clear();
    FWaiting.clear();
    // The next batch then makes a new lookup from the themes of that moment; a running batch keeps
    // the old one through its own pointer.
    FLookup.reset();
    // A batch under way delivers into a list that no longer asks for it.
    FAlive->Kill();
    FAlive = NewAlive();
    FRunning = false;
}

void TAppIconReader::StartBatch()
{
    if (FWaiting.isEmpty())
        return;
    if (!FLookup)
        FLookup = std::make_shared<TIconLookup>(DesktopIconThemes());
    FRunning = true;
    QList<TJob> jobs;
    jobs.swap(FWaiting);
    RunOnThread(QStringLiteral("Apps: icons"), [this, jobs, lookup = FLookup, alive = FAlive] {
        QList<std::pair<QString, QImage>> read;
        for (const TJob& job : jobs) {
            if (!alive->IsAlive())
                return;
            read.append({job.Key, ReadIcon(*lookup, IconOfSource(job.Icon), job.Edge)});
        }
        // The reader is reached only on the UI thread while it lives.
        DeliverToUi(alive, [this, read = std::move(read)] {
            FRunning = false;
            bool any = false;
            for (const auto& [key, image] : read)
                if (!image.isNull() && FPictures.contains(key)) {
                    FPictures.insert(key, QPixmap::fromImage(image));
                    any = true;
                }
            StartBatch();
            if (any && FArrived)
                FArrived();
        });
    });
}

}  // namespace pelidor
