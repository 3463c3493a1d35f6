#include "documents/preview/PdfPreview.h"

#include "NativePreviewSupport.h"
#include "core/Basics.h"
#include "support/TestEnv.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// The PDF preview's module as the build puts it beside the program.
std::shared_ptr<IPreviewHandlerFactory> BuiltFactory()
{
    return SystemHandlerFactory(QStringLiteral(PELIDOR_PREVIEW_MODULES));
}

std::unique_ptr<IPreviewHandler> MakePdfHandler()
{
    const TCancelToken cancel(NativeStartLimitMs);
    TCreated created = BuiltFactory()->Create(PdfPreviewClsid(), cancel);
    EXPECT_FALSE(created.Result.Failed()) << HResultText(created.Result).toStdString();
    return std::move(created.Handler);
}

// The PDF preview driven by hand, as the worker drives it; what it draws is kept here.
class PdfPreviewTest : public ::testing::Test {
protected:
    PdfPreviewTest()
    {
        Link->OnShow = [this](const QImage& picture, const QString& caption) {
            Pictures.push_back(picture);
            Captions << caption;
        };
    }
    void SetUp() override { ASSERT_TRUE(Pdf); }
    QString Path(const QString& name) const { return Dir.filePath(name); }
    THResult Open(const QString& path, QSize size = QSize(300, 400))
    {
        EXPECT_FALSE(Pdf->Initialize(TInitWay::File, path, Cancel).Failed());
        EXPECT_FALSE(Pdf->SetWindow(Link, size, Cancel).Failed());
        return Pdf->DoPreview(Cancel);
    }
    // Waits for the pictures queued to the UI thread so far.
    void Take() { QCoreApplication::processEvents(); }

    QTemporaryDir Dir;
    TCancelToken Cancel{NativeStartLimitMs};
    std::shared_ptr<THostLink> Link = std::make_shared<THostLink>();
    std::unique_ptr<IPreviewHandler> Pdf = MakePdfHandler();
    std::vector<QImage> Pictures;
    QStringList Captions;
};

bool IsDark(QRgb pixel)
{
    return qGray(pixel) < 60;
}

TEST_F(PdfPreviewTest, APageFitsTheHostOnWhitePaper)
{
    WritePdf(Path("one.pdf"), 1);
    ASSERT_FALSE(Open(Path("one.pdf")).Failed());
    Take();
    ASSERT_EQ(Pictures.size(), 1u);
    const QImage page = Pictures[0];
    // An A4 page in 292 x 392 pixels (4 of margin on each side) keeps its shape.
    EXPECT_EQ(page.height(), 392);
    EXPECT_NEAR(page.width(), 392 * 595.0 / 842.0, 1.5);
    EXPECT_EQ(Captions, QStringList{""});
    EXPECT_FALSE(IsDark(page.pixel(page.width() - 3, page.height() - 3)));
    EXPECT_EQ(QColor(page.pixel(page.width() - 3, page.height() - 3)), QColor(Qt::white));
    // The black square near the top left corner.
    EXPECT_TRUE(IsDark(page.pixel(page.width() * 100 / 595, page.height() * 100 / 842)));
}

TEST_F(PdfPreviewTest, PagesTurnWithinTheDocument)
{
    WritePdf(Path("three.pdf"), 3);
    ASSERT_FALSE(Open(Path("three.pdf")).Failed());
    for (int pages : {1, 10, 1, -5})
        ASSERT_FALSE(Pdf->Scroll(pages, Cancel).Failed());
    Take();
    // Past the last page nothing is drawn again.
    EXPECT_EQ(Captions, (QStringList{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3", "Page 1 of 3"}));
    ASSERT_FALSE(Pdf->SetRect(QSize(600, 808), Cancel).Failed());
    Take();
    EXPECT_EQ(Pictures.back().height(), 800);
    EXPECT_EQ(Captions.back(), "Page 1 of 3");
    // Once unloaded, it draws nothing more.
    ASSERT_FALSE(Pdf->Unload(Cancel).Failed());
    ASSERT_FALSE(Pdf->Scroll(1, Cancel).Failed());
    ASSERT_FALSE(Pdf->SetRect(QSize(300, 400), Cancel).Failed());
    Take();
    EXPECT_EQ(Captions.size(), 5);
}

TEST_F(PdfPreviewTest, UnreadableFilesFailWithTheirReason)
{
    WriteBytes(Path("locked.pdf"), EncryptedPdf());
    WriteBytes(Path("broken.pdf"), "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 9 0 R");
    const std::pair<QString, THResult> cases[] = {
        {"locked.pdf", {HrFail, "the file is protected by a password"}},
        {"broken.pdf", {HrFail, "the file is damaged or is not a PDF"}},
        {"missing.pdf", {0x80070002u, "the file was not found"}},
    };
    for (const auto& [name, expected] : cases) {
        const std::unique_ptr<IPreviewHandler> pdf = MakePdfHandler();
        ASSERT_TRUE(pdf);
        ASSERT_FALSE(pdf->Initialize(TInitWay::File, Path(name), Cancel).Failed());
        ASSERT_FALSE(pdf->SetWindow(Link, QSize(300, 400), Cancel).Failed());
        const THResult result = pdf->DoPreview(Cancel);
        EXPECT_EQ(result.Code, expected.Code) << name.toStdString();
        EXPECT_EQ(result.Message, expected.Message) << name.toStdString();
    }
    Take();
    EXPECT_TRUE(Pictures.empty());
}

// The whole road on this system's own associations: pick, worker, the PDF preview's module,
// Qt's PDF module, host; under the real time limits, since the module is opened on the way.
class PdfPaneTest : public NativePreviewTest {
protected:
    void SetUp() override { SetHandlerFactory(BuiltFactory()); }
};

TEST_F(PdfPaneTest, APickedPdfIsDrawnInTheHost)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("manual.pdf");
    WritePdf(path, 2);
    TPaneWindow pane;
    QString why;
    ASSERT_TRUE(pane.Native->Start(path, why)) << why.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !pane.Results.isEmpty(); }));
    EXPECT_EQ(pane.Results, QStringList{"manual.pdf ok"});
    QWidget* host = pane.Native->Host();
    ASSERT_TRUE(host);
    EXPECT_TRUE(WaitFor([&] {
        const QImage shot = host->grab().toImage();
        return IsDark(shot.pixel(shot.width() / 2 - 60, 40)) || IsDark(shot.pixel(shot.width() / 2 - 40, 60));
    }));
}

TEST_F(PdfPaneTest, ADamagedPdfGivesTheReasonToThePane)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.pdf");
    WriteBytes(path, "%PDF-1.7\nnot really");
    TPaneWindow pane;
    QString why;
    ASSERT_TRUE(pane.Native->Start(path, why));
    ASSERT_TRUE(WaitFor([&] { return !pane.Results.isEmpty(); }));
    EXPECT_EQ(pane.Results,
              QStringList{"broken.pdf failed Qt PDF could not show this file: the file is damaged or is not a "
                          "PDF."});
}

// A module that cannot be opened: the pane gets the reason in a sentence, the log a line
// with the loader's words; a second PDF gets the same reason without another try. A folder
// that is not a full path is refused, even where the working folder holds the module.
TEST_F(PdfPaneTest, AModuleThatCannotBeOpenedGivesTheReason)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("manual.pdf");
    WritePdf(pdf, 1);
    ASSERT_TRUE(QDir(dir.path()).mkpath("missing") && QDir(dir.path()).mkpath("damaged"));
    WriteBytes(dir.filePath("damaged/") + PdfModuleFileName(), "not a module");
    const QString module = PdfModuleFileName();
    const struct {
        QString Folder, Reason, Logged;
    } cases[] = {
        {dir.filePath("missing"), "its module " + module + " is missing from " + dir.filePath("missing"),
         dir.filePath("missing/") + module + " was not found"},
        {dir.filePath("damaged"), "its module " + dir.filePath("damaged/") + module + " could not be loaded",
         dir.filePath("damaged/") + module + ": "},
        {".", "the program's folder is not known, so its module " + module + " was not opened",
         "the folder \".\" is not a full path"},
    };
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral(PELIDOR_PREVIEW_MODULES)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder.toStdString());
        const QString log = dir.filePath("pelidor.log");
        QFile::remove(log);
        SetLogPath(log);
        SetHandlerFactory(SystemHandlerFactory(c.Folder));
        TPaneWindow pane;
        for (int pick = 0; pick < 2; ++pick) {
            QString why;
            ASSERT_TRUE(pane.Native->Start(pdf, why)) << why.toStdString();
            ASSERT_TRUE(WaitFor([&] { return pane.Results.size() == pick + 1; }));
            pane.Native->Stop();
        }
        const QString reason = "manual.pdf failed Qt PDF could not be started: " + c.Reason + ".";
        EXPECT_EQ(pane.Results, QStringList({reason, reason}));
        ASSERT_TRUE(WaitForNativeWorkers(10000));
        const QString written = QString::fromUtf8(ReadFileBytes(log));
        EXPECT_EQ(written.count("Preview: the PDF module could not be opened: " + c.Logged), 1) << written.toStdString();
    }
    SetLogPath(QString());
    QDir::setCurrent(cwd);
}

}  // namespace
