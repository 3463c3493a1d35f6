// The Documents page in the main window: its place in the window's page history, and the
// window's Back stepping inside the page first.

#include "documents/page/DocsPage.h"

#include "app/MainForm.h"
#include "workbench/SampleWindow.h"

#include <QApplication>
#include <QLineEdit>

using namespace pelidor;
using namespace pelidor::test;

namespace {

class DocsWindowTest : public SampleWindowTest {
protected:
    void SetUp() override
    {
        SampleWindowTest::SetUp();
        InstallDocuments();
        InstallEmbeddedPages();
    }
    void TearDown() override
    {
        SampleWindowTest::TearDown();
        RegisterPageFactory(piDocuments, {});
        PageHooks() = TPageHooks();
    }
    TDocsPage& Docs()
    {
        OpenSample();
        Form->ShowPage(piDocuments);
        QApplication::processEvents();
        auto* page = dynamic_cast<TDocsPage*>(EmbeddedPage(*Form, piDocuments));
        EXPECT_NE(page, nullptr);
        return *page;
    }
};

TEST_F(DocsWindowTest, BackRestoresTheDocumentsPlaceAndRecordsNoNewOne)
{
    TDocsPage& page = Docs();
    page.RestoreNav(QStringLiteral("query=first"));
    EXPECT_EQ(Form->CurrentPlace().Sub, page.NavState());
    Form->RememberPlace();
    page.RestoreNav(QStringLiteral("query=second"));
    Form->HistoryStep(true);
    EXPECT_EQ(page.SearchBox()->text(), QStringLiteral("first"));
    EXPECT_FALSE(page.SearchTimerActive());
    Form->HistoryStep(false);
    EXPECT_EQ(page.SearchBox()->text(), QStringLiteral("second"));
}

}  // namespace
