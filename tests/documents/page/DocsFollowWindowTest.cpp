// Documents pages in pop-out windows of a real main window: every pop-out follows the main
// window's page, opens where the window it came from was, and goes before the main page.

#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageInstall.h"
#include "documents/page/DocsPageSupport.h"

#include "app/EmbeddedPages.h"
#include "app/PopOutWindow.h"
#include "workbench/SampleWindow.h"
#include "documents/page/DocsFollowing.h"

#include <QApplication>

using namespace pelidor;
using namespace pelidor::test;

namespace {

const QString kProfile = QStringLiteral(
    "{\"folders\":[{\"id\":\"{R1}\",\"name\":\"One\",\"kind\":\"folder\"}],"
    "\"collections\":[{\"id\":\"{C1}\",\"name\":\"Contracts\"},{\"id\":\"{C2}\",\"name\":\"Onboarding\"}]}");

class DocsFollowWindowTest : public SampleWindowTest {
protected:
    void SetUp() override
    {
        SampleWindowTest::SetUp();
        Store->Text = kProfile;
        Store->Has = true;
        DocsSeams().MakeStore = [this](const QString&) { return Store; };
        InstallDocuments();
        InstallEmbeddedPages();
        InstallPopOuts();
    }
    void TearDown() override
    {
        CloseAllPopOuts();
        SampleWindowTest::TearDown();
        RegisterPageFactory(piDocuments, {});
        DocsSeams() = {};
    }
    static TDocsPage* DocsOf(TMainForm& form) { return dynamic_cast<TDocsPage*>(EmbeddedPage(form, piDocuments)); }
    TDocsPage& MainDocs()
    {
        OpenSample();
        Form->show();
        Form->ShowPage(piDocuments);
        TDocsPage* page = DocsOf(*Form);
        EXPECT_NE(page, nullptr);
        page->Following().StartTimerFired();  // loads the profile as the start timer does, and stops it
        EXPECT_TRUE(WaitFor([&] { return page->ProfileLoaded(); }));
        return *page;
    }
    // Pops the Documents page out of the window and waits until the new page has joined.
    TDocsPage* PopOut(TMainForm& from)
    {
        const qsizetype before = PopOutWindows().size();
        DoPopOut(from);
        EXPECT_EQ(PopOutWindows().size(), before + 1);
        auto* window = static_cast<TMainForm*>(PopOutWindows().last().data());
        TDocsPage* page = window ? DocsOf(*window) : nullptr;
        EXPECT_NE(page, nullptr);
        if (page) {
            EXPECT_TRUE(WaitFor([&] { return page->ProfileLoaded(); }));
        }
        return page;
    }
    std::shared_ptr<FakeStore> Store = std::make_shared<FakeStore>();
};

TEST_F(DocsFollowWindowTest, APopOutOfAPopOutFollowsTheMainPageAndOpensWhereItCameFrom)
{
    TDocsPage& main = MainDocs();
    main.RestoreNav(QStringLiteral("place=\ncoll={C1}\ntrash=0\ncheck=\nquery="));
    TDocsPage* first = PopOut(*Form);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Leader(), &main);
    EXPECT_EQ(&first->Profile(), &main.Profile());
    EXPECT_EQ(first->NavState(), main.NavState());

    first->RestoreNav(QStringLiteral("place=\ncoll={C2}\ntrash=0\ncheck=\nquery="));
    auto* firstWindow = dynamic_cast<TMainForm*>(first->window());
    ASSERT_NE(firstWindow, nullptr);
    TDocsPage* second = PopOut(*firstWindow);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Leader(), &main);
    EXPECT_EQ(second->NavState(), first->NavState());
    EXPECT_EQ(second->ListTitle(), QStringLiteral("Onboarding"));
}

TEST_F(DocsFollowWindowTest, TheMainWindowClosesItsPopOutsBeforeItsOwnPageGoes)
{
    TDocsPage& main = MainDocs();
    PopOut(*Form);
    PopOut(*Form);
    ASSERT_EQ(TDocsPage::PageRegistry().size(), 3);
    // A follower that outlived the main page would hold a leader that is gone: none does.
    QList<bool> ledWhenGone;
    QObject::connect(&main, &QObject::destroyed, [&] {
        for (TDocsPage* page : TDocsPage::PageRegistry())
            ledWhenGone << page->IsFollower();
    });
    Form.reset();
    EXPECT_TRUE(ledWhenGone.isEmpty());
    EXPECT_TRUE(TDocsPage::PageRegistry().isEmpty());
    EXPECT_TRUE(PopOutWindows().isEmpty() || !PopOutWindows().first());
}

}  // namespace
