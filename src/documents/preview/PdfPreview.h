#pragma once
// The PDF preview: this system's one preview program, run by the preview worker like any
// other. It reads the file with Qt's PDF module on the worker, draws one page at a time to
// the host's size (with a small margin) and turns pages when the host asks.

#include "documents/preview/NativePreviewWorker.h"

#include <memory>

class QPdfDocument;

namespace pelidor {

// Its CLSID text and its name in reasons and log lines.
QString PdfPreviewClsid();
QString PdfPreviewName();

class TPdfPreviewHandler : public IPreviewHandler {
public:
    TPdfPreviewHandler();
    ~TPdfPreviewHandler() override;

    bool Offers(TInitWay way) const override { return way == TInitWay::File; }
    THResult Initialize(TInitWay way, const QString& path, const TCancelToken& cancel) override;
    void SetColors(TAlphaColor back, TAlphaColor text) override { FBack = back; }
    THResult SetWindow(std::shared_ptr<THostLink> host, QSize size, const TCancelToken& cancel) override;
    THResult DoPreview(const TCancelToken& cancel) override;
    THResult SetRect(QSize size, const TCancelToken& cancel) override;
    THResult Scroll(int pages, const TCancelToken& cancel) override;
    THResult Unload(const TCancelToken& cancel) override;

    // The page shown (from 0) and the count; for tests.
    int Page() const { return FPage; }
    int PageCount() const;

private:
    THResult Draw(const TCancelToken& cancel);

    QString FPath;
    std::shared_ptr<THostLink> FHost;
    QSize FSize;
    TAlphaColor FBack = 0xFFFFFFFFu;
    std::unique_ptr<QPdfDocument> FDoc;
    int FPage = 0;
};

// This system's programs: the PDF preview under its CLSID; any other CLSID has none.
std::shared_ptr<IPreviewHandlerFactory> SystemHandlerFactory();

}  // namespace pelidor
