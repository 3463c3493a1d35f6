// The PDF preview's module: a handler that reads the file with Qt's PDF module on the
// worker, draws one page at a time to the host's size (with a small margin) and turns pages
// when the host asks. Its one exported name is the entry point; it calls nothing of the
// program but the host's and the token's virtual and inline functions, and its own copy
// of the file-name rules (platform/FileNames.cpp is built into it).

#include "documents/preview/PdfPreview.h"
#include "platform/FileNames.h"

#include <QPainter>
#include <QPdfDocument>
#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelidor {

namespace {

constexpr quint32 HrFileNotFound = 0x80070002u;
constexpr int MarginPixels = 4;

THResult LoadFailure(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::FileNotFound:
        return {HrFileNotFound, QStringLiteral("the file was not found")};
    case QPdfDocument::Error::InvalidFileFormat:
        return {HrFail, QStringLiteral("the file is damaged or is not a PDF")};
    case QPdfDocument::Error::IncorrectPassword:
        return {HrFail, QStringLiteral("the file is protected by a password")};
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return {HrFail, QStringLiteral("the file is protected in a way that cannot be read")};
    default:
        return {HrFail, QStringLiteral("the file could not be read")};
    }
}

class TPdfPreviewHandler : public IPreviewHandler {
public:
    bool Offers(TInitWay way) const override { return way == TInitWay::File; }
    THResult Initialize(TInitWay way, const QString& path, const TCancelToken& cancel) override;
    void SetColors(TAlphaColor back, TAlphaColor text) override { FBack = back; }
    THResult SetWindow(std::shared_ptr<THostLink> host, QSize size, const TCancelToken& cancel) override;
    THResult DoPreview(const TCancelToken& cancel) override;
    THResult SetRect(QSize size, const TCancelToken& cancel) override;
    THResult Scroll(int pages, const TCancelToken& cancel) override;
    THResult Unload(const TCancelToken& cancel) override;

private:
    THResult Draw(const TCancelToken& cancel);

    QString FPath;
    std::shared_ptr<THostLink> FHost;
    QSize FSize;
    TAlphaColor FBack = 0xFFFFFFFFu;
    std::unique_ptr<QPdfDocument> FDoc;
    int FPage = 0;
};

THResult TPdfPreviewHandler::Initialize(TInitWay way, const QString& path, const TCancelToken&)
{
    if (way != TInitWay::File)
        return {HrNoInterface, {}};
    FPath = path;
    return {};
}

THResult TPdfPreviewHandler::SetWindow(std::shared_ptr<THostLink> host, QSize size, const TCancelToken&)
{
    FHost = std::move(host);
    FSize = size;
    return {};
}

THResult TPdfPreviewHandler::DoPreview(const TCancelToken& cancel)
{
    if (cancel.Cancelled())
        return {HrCancelled, {}};
    FDoc = std::make_unique<QPdfDocument>();
    // Opened by the name's own bytes, so that a name that is not UTF-8 opens too.
    // Qt's PDF reader opens the descriptor's own link, which reaches the file whatever
    // its name.
    const int fd = ::open(EncodeFileName(FPath).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size == 0) {
        ::close(fd);
        FDoc.reset();
        return {HrFail, QStringLiteral("the file is empty (0 bytes)")};
    }
    const QPdfDocument::Error error =
        fd < 0 ? QPdfDocument::Error::FileNotFound : FDoc->load(QStringLiteral("/proc/self/fd/%1").arg(fd));
    if (fd >= 0)
        ::close(fd);
    if (error != QPdfDocument::Error::None) {
        FDoc.reset();
        return LoadFailure(error);
    }
    if (FDoc->pageCount() <= 0) {
        FDoc.reset();
        return {HrFail, QStringLiteral("the file has no pages")};
    }
    FPage = 0;
    return Draw(cancel);
}

THResult TPdfPreviewHandler::SetRect(QSize size, const TCancelToken& cancel)
{
    FSize = size;
    return FDoc ? Draw(cancel) : THResult{};
}

THResult TPdfPreviewHandler::Scroll(int pages, const TCancelToken& cancel)
{
    if (!FDoc)
        return {};
    const int page = std::clamp(FPage + pages, 0, FDoc->pageCount() - 1);
    if (page == FPage)
        return {};
    FPage = page;
    return Draw(cancel);
}

THResult TPdfPreviewHandler::Unload(const TCancelToken&)
{
    FDoc.reset();
    FHost.reset();
    return {};
}

THResult TPdfPreviewHandler::Draw(const TCancelToken& cancel)
{
    if (cancel.Cancelled())
        return {HrCancelled, {}};
    const QSizeF points = FDoc->pagePointSize(FPage);
    const int w = FSize.width() - 2 * MarginPixels, h = FSize.height() - 2 * MarginPixels;
    if (points.isEmpty() || w < 1 || h < 1 || !FHost)
        return {};
    const double scale = std::min(w / points.width(), h / points.height());
    const QSize size(std::max(1, int(points.width() * scale)), std::max(1, int(points.height() * scale)));
    QImage page = FDoc->render(FPage, size);
    if (page.isNull())
        return {HrFail, QStringLiteral("the page could not be drawn")};
    // The page is paper white wherever it draws nothing.
    QImage sheet(size, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        painter.drawImage(0, 0, page);
    }
    FHost->Show(sheet, FDoc->pageCount() > 1
                           ? QStringLiteral("Page %1 of %2").arg(FPage + 1).arg(FDoc->pageCount())
                           : QString());
    return {};
}

}  // namespace

}  // namespace pelidor

extern "C" Q_DECL_EXPORT pelidor::IPreviewHandler* PelidorMakePdfPreview(int interfaceVersion)
{
    if (interfaceVersion != pelidor::PreviewInterfaceVersion)
        return nullptr;
    return new pelidor::TPdfPreviewHandler;
}
