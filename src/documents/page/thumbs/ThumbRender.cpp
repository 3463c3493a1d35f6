#include "documents/page/thumbs/ThumbRender.h"

#include "documents/page/thumbs/ThumbSource.h"

#include "documents/preview/FileChecks.h"
#include "documents/preview/NativePreviewWorker.h"
#include "documents/preview/OfficeThumbnail.h"
#include "documents/preview/PdfPreview.h"
#include "platform/Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <algorithm>

namespace pelidor {

namespace {

QImage FitTo(QImage image, int px)
{
    if (image.isNull())
        return image;
    if (image.width() > px || image.height() > px)
        image = image.scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Reads a picture file scaled to fit the edge (never larger than it is, unless upscale),
// turned as its orientation says; null when it does not decode or is above the pixel limit.
QImage ReadPicture(const QString& path, int edge, bool upscale = false)
{
    return ReadPictureFile(path, QSize(edge, edge), nullptr, upscale);
}

// The PDF preview draws its page to a host; this host keeps the picture on the worker.
class TPictureHost final : public THostLink {
public:
    void Show(const QImage& picture, const QString&) override { Picture = picture; }
    QImage Picture;
};

// Every step under the preview's time limits, so that a PDF that never finishes costs its
// drawing process and this one picture, not the thumbnail worker.
QImage PdfFirstPage(const QString& path, int edge)
{
    std::unique_ptr<IPreviewHandler> handler;
    const TGuarded made = GuardedCall(NativeStartLimitMs, [&](const TCancelToken& cancel) {
        TCreated created = CurrentHandlerFactory()->Create(PdfPreviewClsid(), cancel);
        handler = std::move(created.Handler);
        return created.Result;
    });
    if (made.Fired || made.Result.Failed() || !handler || !handler->Offers(TInitWay::File))
        return {};
    auto host = std::make_shared<TPictureHost>();
    // The preview keeps a small margin inside the size it is given.
    const TGuarded shown = GuardedCall(NativeStartLimitMs, [&](const TCancelToken& cancel) {
        THResult result = handler->Initialize(TInitWay::File, path, cancel);
        if (!result.Failed())
            result = handler->SetWindow(host, QSize(edge + 8, edge + 8), cancel);
        if (!result.Failed())
            result = handler->DoPreview(cancel);
        return result;
    });
    GuardedCall(NativeCallLimitMs, [&](const TCancelToken& cancel) { return handler->Unload(cancel); });
    if (shown.Fired || shown.Result.Failed())
        return {};
    return host->Picture;
}

bool IsPdf(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

// The theme icon file of the first name found, as close to the edge as the theme has.
QString IconFile(const QStringList& names, int px, const TIconThemeFolders& icons)
{
    for (const QString& theme : icons.Themes) {
        for (const QString& folder : icons.Folders) {
            const QDir base(folder + QLatin1Char('/') + theme);
            if (!base.exists())
                continue;
            // Sizes of "NxN" folders, the smallest at least the edge first, then the larger ones down.
            std::vector<std::pair<int, QString>> sizes;
            for (const QString& entry : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const int x = entry.indexOf(QLatin1Char('x'));
                bool ok = false;
                const int edge = x > 0 ? entry.left(x).toInt(&ok) : 0;
                if (ok && entry.mid(x + 1) == entry.left(x))
                    sizes.emplace_back(edge, entry);
            }
            std::sort(sizes.begin(), sizes.end(), [px](const auto& a, const auto& b) {
                const bool bigA = a.first >= px, bigB = b.first >= px;
                if (bigA != bigB)
                    return bigA;
                return bigA ? a.first < b.first : a.first > b.first;
            });
            for (const QString& name : names) {
                if (name.isEmpty())
                    continue;
                for (const auto& size : sizes) {
                    const QString file = base.filePath(size.second + QStringLiteral("/mimetypes/") + name +
                                                       QStringLiteral(".png"));
                    if (QFileInfo(file).isFile())
                        return file;
                }
                const QString scalable = base.filePath(QStringLiteral("scalable/mimetypes/") + name +
                                                       QStringLiteral(".svg"));
                if (QFileInfo(scalable).isFile() && !QImageReader::imageFormat(scalable).isEmpty())
                    return scalable;
            }
        }
    }
    return {};
}

QImage TypeIcon(const QString& path, int px, const TIconThemeFolders& icons)
{
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(path);
    const QString file = IconFile({type.iconName(), type.genericIconName(), QStringLiteral("text-x-generic"),
                                   QStringLiteral("application-x-generic")},
                                  px, icons);
    return file.isEmpty() ? QImage() : ReadPicture(file, px, true);
}

}  // namespace

TIconThemeFolders CurrentIconThemeFolders()
{
    TIconThemeFolders icons;
    for (const QString& theme : {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor"),
                                 QStringLiteral("Adwaita")})
        if (!theme.isEmpty() && !icons.Themes.contains(theme))
            icons.Themes << theme;
    icons.Folders = QIcon::themeSearchPaths();
    if (icons.Folders.isEmpty())
        icons.Folders << QStringLiteral("/usr/share/icons");
    return icons;
}

TThumbRenderer SystemThumbRenderer()
{
    return [icons = CurrentIconThemeFolders()](const TThumbJob& job) { return RenderThumb(job, icons); };
}

QImage RenderThumb(const TThumbJob& job, const TIconThemeFolders& icons)
{
    const QFileInfo file(job.Path);
    if (!file.exists() || !file.isFile())
        return {};
    // A file whose data is elsewhere is not fetched for a picture: only a cached one serves.
    const bool away = IsCloudOnly(job.Path);
    if (job.IconOnly)
        return away ? QImage() : FitTo(TypeIcon(job.Path, job.Px, icons), job.Px);
    // The picture the file carries comes before the desktop's.
    if (!away && IsOfficeDocument(job.Path)) {
        const QImage embedded = EmbeddedThumbnail(job.Path, QSize(job.Px, job.Px));
        if (!embedded.isNull())
            return FitTo(embedded, job.Px);
    }
    const QString cached = DesktopThumbnailFile(job.Path, job.Px);
    if (!cached.isEmpty()) {
        const QImage picture = ReadPicture(cached, job.Px);
        if (!picture.isNull())
            return FitTo(picture, job.Px);
    }
    if (away)
        return {};
    // Made here at the cache's size, kept there, and handed on at the edge.
    const int edge = DesktopCacheEdge(job.Px);
    QImage made;
    if (IsPdf(job.Path))
        made = PdfFirstPage(job.Path, edge);
    else if (!QImageReader::imageFormat(job.Path).isEmpty())
        made = ReadThumbSource(job.Path, edge);
    if (made.isNull())
        return {};
    WriteDesktopThumbnail(job.Path, made);
    return FitTo(made, job.Px);
}

}  // namespace pelidor
