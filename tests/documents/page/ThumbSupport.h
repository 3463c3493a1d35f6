#pragma once
// A renderer for the thumbnail tests: it records its jobs, makes red pictures (none for
// paths that contain "none"), and holds the jobs Blocks picks until Release.

#include "documents/page/thumbs/Thumbs.h"

#include <QImage>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace pelidor::test {

class HeldRenderer {
public:
    TThumbRenderer Fn()
    {
        return [this](const TThumbJob& job) {
            std::unique_lock lock(Lock);
            Jobs << job.Path;
            Changed.notify_all();
            if (!Blocks || Blocks(job.Path))
                Changed.wait(lock, [this] { return Released; });
            QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            return job.Path.contains(QLatin1String("none")) ? QImage() : image;
        };
    }
    bool WaitStarted(const QString& path)
    {
        std::unique_lock lock(Lock);
        return Changed.wait_for(lock, std::chrono::seconds(3), [&] { return Jobs.contains(path); });
    }
    void Release()
    {
        std::lock_guard lock(Lock);
        Released = true;
        Changed.notify_all();
    }
    QStringList JobsCopy()
    {
        std::lock_guard lock(Lock);
        return Jobs;
    }
    // Which jobs wait for Release (null: all).
    std::function<bool(const QString& path)> Blocks;

private:
    std::mutex Lock;
    std::condition_variable Changed;
    QStringList Jobs;
    bool Released = false;
};

}  // namespace pelidor::test
