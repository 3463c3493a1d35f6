// The copy that the install or an update puts in place is the one file they copy, and it
// previews a PDF on its own: its drawing processes are started from the installed file, with
// the build's folder and the file started from out of reach.

#include "app/install/InstallFixture.h"
#include "documents/preview/NativePreview.h"
#include "documents/preview/PdfPreview.h"

#include "NativePreviewSupport.h"

#include <QDir>
#include <QImage>

using namespace pelidor;
using namespace pelidor::test;

namespace {

class PdfInstalledTest : public InstallTest {
protected:
    // The built program as downloaded, where the user (or the update) starts it.
    void SetUp() override
    {
        InstallTest::SetUp();
        ASSERT_TRUE(QFile::remove(Self));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PELIDOR_PROGRAM), Self));
    }

    // The install folder holds the program file alone, and a PDF shown with the installed
    // copy's drawing processes is drawn in the pane's host.
    void ExpectTheInstalledCopyPreviewsAPdf()
    {
        const QString exe = InstalledExe(ikForYou);
        EXPECT_EQ(QDir(InstallFolder(ikForYou)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QFileInfo(exe).fileName()});
        // What the installed copy's start does with the file started from.
        ASSERT_TRUE(QFile::remove(Self));

        const QString pdf = Env.Path(QStringLiteral("docs/manual.pdf"));
        QDir().mkpath(QFileInfo(pdf).absolutePath());
        WritePdf(pdf, 2);
        SetHandlerFactory(SystemHandlerFactory(exe));
        {
            TPaneWindow pane;
            QString why;
            ASSERT_TRUE(pane.Native->Start(pdf, why)) << why.toStdString();
            ASSERT_TRUE(WaitFor([&] { return !pane.Results.isEmpty(); }, 15000));
            EXPECT_EQ(pane.Results, QStringList{"manual.pdf ok"});
            QWidget* host = pane.Native->Host();
            ASSERT_TRUE(host);
            // The black square near the page's top left corner.
            EXPECT_TRUE(WaitFor([&] {
                const QImage shot = host->grab().toImage();
                return qGray(shot.pixel(shot.width() / 2 - 60, 40)) < 60 ||
                       qGray(shot.pixel(shot.width() / 2 - 40, 60)) < 60;
            }));
            pane.Native->Stop();
        }
        EXPECT_TRUE(WaitForNativeWorkers(10000));
        SetHandlerFactory(nullptr);
    }
};

TEST_F(PdfInstalledTest, ACopyInstalledForYouPreviewsAPdf)
{
    Answers = {true};  // delete the file started from
    ASSERT_TRUE(DoInstall(ikForYou, false));
    ExpectTheInstalledCopyPreviewsAPdf();
}

// The update's last step: the new version, started with --update, replaces the older copy.
TEST_F(PdfInstalledTest, ACopyReplacedByAnUpdatePreviewsAPdf)
{
    PutInstalled(ikForYou, QStringLiteral("0.1.9"));
    Switches = {QStringLiteral("--update")};
    StartsOk = false;
    ASSERT_TRUE(DoInstall(ikForYou, true));
    EXPECT_EQ(InstalledVersion(ikForYou), QStringLiteral("0.1.255"));
    ExpectTheInstalledCopyPreviewsAPdf();
}

}  // namespace
