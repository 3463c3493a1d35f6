// The Documents page in the main window: its place in the window's page history, the
// window's Back stepping inside the page first, and the page fitting a small zoomed window.

#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageInstall.h"

#include "app/LookPass.h"
#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/settings/SettingsPage.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "workbench/SampleWindow.h"
#include "documents/page/settings/DocsSettingsSection.h"

#include <QTimer>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>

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
    EXPECT_EQ(page.Ui().SearchBox->text(), QStringLiteral("first"));
    EXPECT_FALSE(page.Ui().SearchTimer->isActive());
    Form->HistoryStep(false);
    EXPECT_EQ(page.Ui().SearchBox->text(), QStringLiteral("second"));
}

}  // namespace

namespace {

// Every shown button of a column lies whole inside it, none over another.
void ExpectButtonsInside(QWidget* column, const std::string& at)
{
    const QRect inside = column->rect();
    QList<QRect> placed;
    for (QPushButton* button : column->findChildren<QPushButton*>()) {
        if (!button->isVisible())
            continue;
        const QRect rect(button->mapTo(column, QPoint(0, 0)), button->size());
        EXPECT_TRUE(inside.contains(rect)) << button->text().toStdString() << " in " << at;
        for (const QRect& other : placed)
            EXPECT_FALSE(rect.intersects(other)) << button->text().toStdString() << " in " << at;
        placed << rect;
    }
}

// Zoomed in a small window, the page fits beside the unfolded left menu: the window keeps its
// size, the list's header buttons stand whole inside the list's column, and the list keeps
// room for readable names before Favorites and Places keep theirs.
TEST_F(DocsWindowTest, TheZoomedPageFitsTheWindowWithTheListsButtonsWhole)
{
    const struct {
        const char* Theme;
        bool Fluent;
        int Zoom;
        QSize Size;
    } cases[] = {
        {"light", true, 200, {1200, 760}}, {"classic", false, 200, {1200, 760}},
        {"light", true, 150, {1200, 760}}, {"classic", false, 100, {800, 600}},
    };
    for (const auto& c : cases) {
        for (TDocView view : {dvTiles, dvDetails}) {
            const std::string at = std::string(c.Theme) + " " + std::to_string(c.Zoom) + "% view " + std::to_string(view);
            TAppSettings settings;
            settings.Load();
            settings.Theme = QString::fromLatin1(c.Theme);
            settings.Fluent = c.Fluent;
            settings.Zoom = c.Zoom;
            settings.Save();
            pelidor::testing::ResetLook();
            ApplyStartupLook();
            InstallLookPass();
            TDocsPage& page = Docs();
            page.SetListKind(QStringLiteral("Results"));
            page.SetView(false, view);
            Form->resize(c.Size);
            Form->show();
            WaitUntil([] { return false; }, 50);
            Form->resize(c.Size);
            WaitUntil([] { return false; }, 50);
            EXPECT_EQ(Form->width(), c.Size.width()) << at;
            EXPECT_LE(page.minimumSizeHint().width(), page.width()) << at;
            QWidget* list = page.findChild<QWidget*>(QStringLiteral("ListColumn"));
            QWidget* places = page.findChild<QWidget*>(QStringLiteral("PlacesColumn"));
            ASSERT_TRUE(list && places);
            ExpectButtonsInside(list, at);
            ExpectButtonsInside(places, at);
            EXPECT_TRUE(page.ViewButton(false)->isVisible()) << at;
            EXPECT_GE(list->width(), ToPixels(c.Zoom == 200 ? 200 : 280)) << at;
            Form.reset();
            pelidor::testing::ResetLook();
        }
    }
}

}  // namespace

namespace {

// The window's Settings page has the Documents tab and its section, whichever of the two
// pages was made first.
void ExpectDocumentsSection(bool settingsFirst)
{
    InstallSettingsPage();
    MainFormParts().FinishAfterFirstPicture = settingsFirst;
    std::unique_ptr<TMainForm> form;
    // Started on Settings, the window makes the Documents page after it.
    OpenSampleWindow(form, [&](TAppSettings& s) { s.StartPage = settingsFirst ? piSettings : piToday; });
    form->ShowPage(piDocuments);
    QApplication::processEvents();
    auto* page = dynamic_cast<TDocsPage*>(EmbeddedPage(*form, piDocuments));
    ASSERT_NE(page, nullptr);
    QApplication::processEvents();
    TSettingsPage* settings = SettingsPageOf(*form);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->FSetCols[stDocuments], nullptr);
    EXPECT_FALSE(settings->FSetTabBtns[stDocuments]->isHidden());
    EXPECT_TRUE(settings->FSetPages[stDocuments]->isAncestorOf(page->SettingsSection().SettingsRoots()));
}

TEST_F(DocsWindowTest, TheSettingsPageHoldsTheDocumentsSection)
{
    ExpectDocumentsSection(false);
}

TEST_F(DocsWindowTest, ASettingsPageMadeBeforeTheDocumentsPageGetsTheSectionToo)
{
    ExpectDocumentsSection(true);
}

}  // namespace
