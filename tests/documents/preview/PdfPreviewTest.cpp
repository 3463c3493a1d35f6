#include "documents/preview/PdfPreview.h"

#include "NativePreviewSupport.h"
#include "core/Basics.h"
#include "platform/FileNames.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// The PDF preview drawn by processes of the built program.
std::shared_ptr<IPreviewHandlerFactory> BuiltFactory()
{
    return SystemHandlerFactory(QStringLiteral(PELIDOR_PROGRAM));
}

// The file whose page tree holds itself: reading it never ends.
const QString LoopingPdf = QStringLiteral(PELIDOR_TEST_FIXTURES "/pdf/page-tree-loop.pdf");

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
    WriteBytes(Path("empty.pdf"), QByteArray());
    const std::pair<QString, THResult> cases[] = {
        {"empty.pdf", {HrFail, "the file is empty (0 bytes)"}},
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

// A PDF whose name is not UTF-8: its path carries the name's bytes to the reader.
QString PdfWithOddName(const QTemporaryDir& dir)
{
    WritePdf(dir.filePath("plain.pdf"), 1);
    const QByteArray odd = QFile::encodeName(dir.path()) + "/Handbuch \xFC\xFF.pdf";
    EXPECT_EQ(::rename(QFile::encodeName(dir.filePath("plain.pdf")).constData(), odd.constData()), 0);
    return DecodeFileName(odd.toStdString());
}

TEST_F(PdfPreviewTest, AFileWhoseNameIsNotUtf8IsDrawn)
{
    EXPECT_FALSE(Open(PdfWithOddName(Dir)).Failed());
    Take();
    EXPECT_EQ(Pictures.size(), 1u);
}

// The whole road on this system's own associations: pick, worker, a drawing process of the
// built program with the PDF preview's module and Qt's PDF module in it, host; under the
// real time limits, since the drawing process starts on the way.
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

TEST_F(PdfPaneTest, APdfWhoseNameIsNotUtf8ReachesTheDrawingProcessWhole)
{
    QTemporaryDir dir;
    const QString path = PdfWithOddName(dir);
    TPaneWindow pane;
    QString why;
    ASSERT_TRUE(pane.Native->Start(path, why)) << why.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !pane.Results.isEmpty(); }));
    EXPECT_TRUE(pane.Results.value(0).endsWith(QStringLiteral(" ok"))) << pane.Results.value(0).toStdString();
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

// A drawing process that cannot be started: the pane gets the reason in a sentence, the log
// says in words what failed; a second PDF tries again and gets the same reason. A program
// file that is not a full path is refused, even where the working folder holds the program.
// A program other than Pelidorion's (this test program) has none.
TEST_F(PdfPaneTest, ADrawingProcessThatCannotStartGivesTheReason)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("manual.pdf");
    WritePdf(pdf, 1);
    const QString text = dir.filePath("notes.txt");
    WriteBytes(text, "not a program");
    const struct {
        QString Program, Reason;
    } cases[] = {
        {dir.filePath("gone"), dir.filePath("gone") + " would not run: No such file or directory"},
        {text, text + " would not run: Permission denied"},
        {"/bin/true", "the PDF drawing process ended unexpectedly"},
        {"pelidor", "the program file \"pelidor\" is not a full path"},
        // This test program's own file is not the program: it never starts itself.
        {QString(), "this program has no PDF drawing process"},
    };
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(QStringLiteral(PELIDOR_PROGRAM)).absolutePath()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Program.toStdString());
        const QString log = dir.filePath("pelidor.log");
        QFile::remove(log);
        SetLogPath(log);
        SetHandlerFactory(c.Program.isNull() ? SystemHandlerFactory() : SystemHandlerFactory(c.Program));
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
        EXPECT_EQ(written.count("Preview: Qt PDF for .pdf could not be started: " + c.Reason + "\r\n"), 2)
            << written.toStdString();
        EXPECT_FALSE(written.contains("CoCreateInstance") || written.contains("code ") || written.contains(PdfPreviewClsid()))
            << written.toStdString();
    }
    SetLogPath(QString());
    QDir::setCurrent(cwd);
}

// A PDF whose reading never ends costs its drawing process, ended when the limit passes, and
// a note in the pane; the next PDF draws at once in a fresh one, and so again.
TEST_F(PdfPaneTest, APdfThatNeverLoadsIsEndedAndTheNextOneDraws)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("manual.pdf");
    WritePdf(good, 2);
    const QString log = dir.filePath("pelidor.log");
    SetLogPath(log);
    // Limits of a half: 5 s to start and show (a drawing process of a sanitizer build, or one
    // on a loaded machine, may take more than a second to start).
    SetNativeTimeScale(0.5);
    TPaneWindow pane;
    for (int round = 0; round < 2; ++round) {
        for (const QString& path : {LoopingPdf, good}) {
            QString why;
            const qsizetype before = pane.Results.size();
            ASSERT_TRUE(pane.Native->Start(path, why)) << why.toStdString();
            ASSERT_TRUE(WaitFor([&] { return pane.Results.size() > before; }, 30000));
        }
    }
    pane.Native->Stop();
    const QString stopped = "page-tree-loop.pdf failed Qt PDF took too long and was stopped.";
    EXPECT_EQ(pane.Results, QStringList({stopped, "manual.pdf ok", stopped, "manual.pdf ok"}));
    ASSERT_TRUE(WaitForNativeWorkers(10000));
    SetLogPath(QString());
    const QString written = QString::fromUtf8(ReadFileBytes(log));
    EXPECT_EQ(written.count("Preview: the PDF drawing process for " + LoopingPdf + " was ended: it took longer than "
                            "5000 ms."),
              2)
        << written.toStdString();
    EXPECT_EQ(written.count("Preview: .pdf shown by Qt PDF (file, "), 2) << written.toStdString();
}

}  // namespace
