// Making a tile's picture from a picture file, as the thumbnail worker does (read at the
// cache's size, kept in the desktop's thumbnail cache, handed on at the tile's edge), per
// picture, against gdk-pixbuf-thumbnailer making the same cache size of the same files in
// the same run (one process per picture, as the desktop's thumbnailers are run).
//
// Two sets, made once and kept in the temporary folder: photos (4032 × 3024 JPEG) and
// wallpapers (3840 × 2160 PNG and 1920 × 1200 JPEG, alternately). PELIDOR_BENCH_PHOTOS and
// PELIDOR_BENCH_WALLPAPERS set their counts (30 and 20); PELIDOR_BENCH_PICTURES names a
// folder of real pictures to use as a third set. Each repetition starts with an empty cache.

#include "BenchMain.h"

#include "documents/page/thumbs/ThumbRender.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cstdio>

using namespace pelidor;

namespace {

int CountFromEnv(const char* name, int fallback)
{
    const int n = qEnvironmentVariableIntValue(name);
    return bench::Sized(n > 0 ? n : fallback);
}

// A picture with the broad shapes and the fine grain of a photo, so that neither the JPEG
// nor the PNG coder has an easy time of it.
QImage MakePicture(QSize size, quint32 seed, bool grain)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor::fromHsv(int(seed * 37 % 360), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(int(seed * 91 % 360), 200, 90));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 160, int(random.bounded(60, 255))));
        painter.setPen(Qt::NoPen);
        const int w = int(random.bounded(size.width() / 3)) + 20;
        painter.drawEllipse(int(random.bounded(size.width())), int(random.bounded(size.height())), w, w * 2 / 3);
    }
    painter.end();
    if (grain)
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int n = int(random.generate() & 15) - 8;
                const QRgb p = line[x];
                line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                               std::clamp(qBlue(p) + n, 0, 255));
            }
        }
    return image;
}

QString SetFolder()
{
    static const QString folder = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/pelidor-thumb-bench-") +
                             QString::number(bench::Quick() ? 1 : 0);
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

QStringList MakeSet(const QString& name, int count, const std::function<void(int, const QString& stem)>& make)
{
    const QString folder = SetFolder() + u'/' + name;
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString stem = folder + QStringLiteral("/%1-%2").arg(name).arg(i, 3, 10, QLatin1Char('0'));
        for (const char* ext : {".jpg", ".png"})
            if (QFileInfo::exists(stem + QLatin1String(ext)))
                files.append(stem + QLatin1String(ext));
        if (files.size() == i)
            make(i, stem);
        for (const char* ext : {".jpg", ".png"})
            if (files.size() == i && QFileInfo::exists(stem + QLatin1String(ext)))
                files.append(stem + QLatin1String(ext));
    }
    return files;
}

const QStringList& Photos()
{
    static const QStringList files =
        MakeSet(QStringLiteral("photo"), CountFromEnv("PELIDOR_BENCH_PHOTOS", 30), [](int i, const QString& stem) {
            MakePicture(QSize(4032, 3024), quint32(i + 1), true).save(stem + QStringLiteral(".jpg"), "JPEG", 90);
        });
    return files;
}

const QStringList& Wallpapers()
{
    static const QStringList files = MakeSet(
        QStringLiteral("wallpaper"), CountFromEnv("PELIDOR_BENCH_WALLPAPERS", 20), [](int i, const QString& stem) {
            if (i % 2 == 0)
                MakePicture(QSize(3840, 2160), quint32(i + 500), false).save(stem + QStringLiteral(".png"), "PNG");
            else
                MakePicture(QSize(1920, 1200), quint32(i + 500), true).save(stem + QStringLiteral(".jpg"), "JPEG", 92);
        });
    return files;
}

const QStringList& OwnPictures()
{
    static const QStringList files = [] {
        QStringList list;
        const QString folder = qEnvironmentVariable("PELIDOR_BENCH_PICTURES");
        if (folder.isEmpty())
            return list;
        QDirIterator it(folder, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            list.append(it.next());
        list.sort();
        return list;
    }();
    return files;
}

void EmptyCache()
{
    QDir(ThumbnailCacheFolder()).removeRecursively();
}

struct TFigures {
    std::vector<double> Ours, Theirs;  // milliseconds per picture, one figure a repetition
};
std::map<std::string, TFigures>& Figures()
{
    static std::map<std::string, TFigures> figures;
    return figures;
}

// Ours on an empty cache, then gdk-pixbuf-thumbnailer on the same files, in each repetition,
// so that a change of the machine's load falls on both; the repetition's time is ours.
void Both(benchmark::State& state, const QStringList* files, int px, const std::string& key)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gdk-pixbuf-thumbnailer"));
    const QString out = SetFolder() + QStringLiteral("/their-thumb.png");
    for (auto _ : state) {
        EmptyCache();
        QElapsedTimer timer;
        timer.start();
        for (const QString& file : *files)
            if (RenderThumb(TThumbJob{file, px, false, {}}, {}).isNull())
                state.SkipWithError(("no picture made of " + file.toStdString()).c_str());
        const double ours = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ours / 1000);
        Figures()[key].Ours.push_back(ours / double(files->size()));
        if (tool.isEmpty())
            continue;
        timer.start();
        for (const QString& file : *files) {
            QProcess process;
            process.start(tool, {QStringLiteral("-s"), QString::number(DesktopCacheEdge(px)), file, out});
            if (!process.waitForFinished(60000) || process.exitCode() != 0)
                state.SkipWithError(("gdk-pixbuf-thumbnailer failed on " + file.toStdString()).c_str());
        }
        Figures()[key].Theirs.push_back(double(timer.nsecsElapsed()) / 1e6 / double(files->size()));
    }
}

void Register()
{
    struct TSet {
        const char* Name;
        const QStringList* Files;
    };
    std::vector<TSet> sets{{"photos", &Photos()}, {"wallpapers", &Wallpapers()}};
    if (!OwnPictures().isEmpty())
        sets.push_back({"own", &OwnPictures()});
    for (const TSet& set : sets)
        for (const int px : {256, 400}) {
            const std::string key = std::string(set.Name) + "/" + std::to_string(px);
            bench::RegisterTimedRuns(("Thumb/" + key).c_str(),
                                     [files = set.Files, px, key](benchmark::State& s) { Both(s, files, px, key); });
        }
    bench::AtEnd([] {
        std::printf("\nPer picture, medians of %d runs (ms): ours, gdk-pixbuf-thumbnailer, ratio\n", bench::Runs());
        for (const auto& [key, figures] : Figures()) {
            const double ours = bench::Median(figures.Ours), theirs = bench::Median(figures.Theirs);
            std::printf("  %-16s %8.2f %8.2f %6.2f\n", key.c_str(), ours, theirs, theirs > 0 ? ours / theirs : 0.0);
        }
        EmptyCache();
    });
}

}  // namespace

PELIDOR_BENCHMARK_MAIN_OF(QApplication, bench::UseOffscreenUnlessSet(), Register())
