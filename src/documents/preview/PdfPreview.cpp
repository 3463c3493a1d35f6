#include "documents/preview/PdfPreview.h"

#include <QPainter>
#include <QPdfDocument>
#include <algorithm>

namespace pelidor {

QString PdfPreviewClsid()
{
    return QStringLiteral("{6f3c2a91-5d4e-4b7a-9c18-2e0d7b5a4f63}");
}

QString PdfPreviewName()
{
    return QStringLiteral("Qt PDF");
}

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

}  // namespace

TPdfPreviewHandler::TPdfPreviewHandler() = default;

TPdfPreviewHandler::~TPdfPreviewHandler() = default;

int TPdfPreviewHandler::PageCount() const
{
    return FDoc ? FDoc->pageCount() : 0;
}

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
    const QPdfDocument::Error error = FDoc->load(FPath);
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

// ---- the factory -----------------------------------------------------------

namespace {

class TSystemFactory : public IPreviewHandlerFactory {
public:
    TCreated Create(const QString& clsid, const TCancelToken&) override
    {
        TCreated created;
        if (clsid.compare(PdfPreviewClsid(), Qt::CaseInsensitive) != 0) {
            created.Result = {0x80040154u, QStringLiteral("Class not registered")};
            return created;
        }
        created.Object = true;
        created.Handler = std::make_unique<TPdfPreviewHandler>();
        return created;
    }
};

}  // namespace

std::shared_ptr<IPreviewHandlerFactory> SystemHandlerFactory()
{
    static const auto factory = std::make_shared<TSystemFactory>();
    return factory;
}

}  // namespace pelidor
