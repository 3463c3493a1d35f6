#include "app/PopOutWindow.h"

#include "app/EmbeddedPages.h"
#include "app/shell/TopBar.h"
#include "support/OneMonitor.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/ComputersTableView.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/SampleWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

using namespace pelidor;
using namespace pelidor::test;

namespace {

class TDocsFake : public TEmbeddedPage {
public:
    using TEmbeddedPage::TEmbeddedPage;
    QString NavState() const override { return QStringLiteral("collection:Onboarding"); }
};

// The sample main window with pop-outs, closed again after each test.
class PopOutTest : public SampleWindowTest {
protected:
    void SetUp() override
    {
        SampleWindowTest::SetUp();
        TopBarSeams() = TTopBarSeams();
        // An empty factory leaves the window without that page. A test that wants one registers it
        // after this.
        for (int page : {int(piApps), int(piCustomers), int(piDocuments)})
            RegisterPageFactory(page, {});
        InstallEmbeddedPages();
        InstallPopOuts();
        // A screen large enough for the sample window and its cascade.
        SetWindowSystem(std::make_shared<OneMonitor>());
    }
    void TearDown() override
    {
        SetWindowSystem(nullptr);
        // Pop-outs go before the base class's teardown, because they refer to their main window
        // (SoloMain()).
        CloseAllPopOuts();
        SampleWindowTest::TearDown();
        TopBarSeams() = TTopBarSeams();
        for (int page : {int(piApps), int(piCustomers), int(piDocuments)})
            RegisterPageFactory(page, {});
    }
    // Opens the sample, places it and returns the fixture's Form. One round of events lets the
    // window show and lay itself out, so that pos() and child geometry can be read. Each call runs
    // OpenSample() again, so a test calls it once and keeps the reference.
    TMainForm& Main()
    {
        OpenSample();
        Form->move(100, 80);
        Form->show();
        QApplication::processEvents();
        return *Form;
    }
    static TComputersPage& PageOf(TMainForm& form) { return *WorkbenchOf(form).Computers; }
};

}  // namespace

TEST(PopOutCascade, TheNinthOpensAtTheFirstOffset)
{
    // Steps run from 1 to 8 and then repeat, like ((n - 1) % 8) + 1: n = 8 gives 8, n = 9 gives 1.
    // No step here is 0, which would put a pop-out exactly over its caller.
    const int steps[] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2};
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(PopOutCascadeStep(n), steps[n - 1]) << n;
    EXPECT_EQ(PopOutPageTitle(piDocuments), QStringLiteral("Documents"));
    EXPECT_EQ(PopOutPageTitle(piToday), QStringLiteral("Computers"));
}

TEST_F(PopOutTest, PopOutsCascadeFromTheCallerAndBelongToTheMainWindow)
{
    TMainForm& main = Main();
    const QPoint origin = main.pos();
    TMainForm* first = OpenPopOut(main, piComputers, QString());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsPopOut());
    EXPECT_EQ(first->SoloMain(), &main);
    EXPECT_EQ(first->pos(), origin + QPoint(32, 32));
    EXPECT_EQ(EmbeddedPage(*first, piCustomers), nullptr);

    // One opened from a pop-out belongs to the main window but sits by the pop-out.
    TMainForm* second = OpenPopOut(*first, piComputers, QString());
    EXPECT_EQ(second->SoloMain(), &main);
    // The step counts the open pop-outs, whoever opened them, but the offset starts at the caller.
    // This is the second, so it sits 2 * 32 = 64 from the first and 96 from the main window.
    EXPECT_EQ(second->pos(), first->pos() + QPoint(64, 64));
    EXPECT_EQ(&QuickBarOwner(*second), &main);

    // Six more make eight, so the next is the ninth and wraps to step 1, on the same spot as the
    // first.
    for (int i = 3; i <= 8; ++i)
        OpenPopOut(main, piComputers, QString());
    TMainForm* ninth = OpenPopOut(main, piComputers, QString());
    EXPECT_EQ(PopOutWindows().size(), 9);
    EXPECT_EQ(ninth->pos(), origin + QPoint(32, 32));

    // A pop-out that is deleted directly must leave the list too, or later steps would be counted
    // wrong.
    delete ninth;
    EXPECT_EQ(PopOutWindows().size(), 8);

    // One that would reach past the work area's bottom starts again at its top, shrunk to it.
    main.setGeometry(300, 500, 1200, 1100);
    // Number nine again, so the offset is 32. The bottom would be at 500 + 32 + 1100 = 1632, past
    // 1040: y becomes 0 and the height min(1100, 1040) = 1040, while x = 332 and the width are
    // kept.
    TMainForm* tall = OpenPopOut(main, piComputers, QString());
    ASSERT_GT(main.y() + 32 + main.height(), 1040);  // where it would reach
    EXPECT_EQ(tall->geometry(), QRect(main.x() + 32, 0, main.width(), std::min(main.height(), 1040)));
}

TEST_F(PopOutTest, AMaximisedCallerGivesThreeQuartersOfItsSize)
{
    TMainForm& main = Main();
    TMainForm* solo = OpenPopOut(main, piComputers, QString());
    solo->resize(1600, 1000);
    TMainForm* same = OpenPopOut(*solo, piComputers, QString());
    EXPECT_EQ(same->size(), QSize(1600, 1000));
    PopOutChromeOf(*solo)->Maxed = true;  // as its own maximise leaves it, on a screen this big
    // Three quarters of each side: 1600 gives 1200 and 1000 gives 750.
    TMainForm* quarter = OpenPopOut(*solo, piComputers, QString());
    EXPECT_EQ(quarter->size(), QSize(1200, 750));
}

TEST_F(PopOutTest, TheOwnMaximiseFillsTheWorkAreaAndGoesBack)
{
    TMainForm& main = Main();
    TMainForm* solo = OpenPopOut(main, piComputers, QString());
    solo->setGeometry(150, 120, 900, 650);
    const QRect normal = solo->geometry();
    auto maxed = [&] { return PopOutChromeOf(*solo)->Maxed; };
    ToggleSoloMaximized(*solo);
    EXPECT_TRUE(maxed());
    EXPECT_EQ(solo->geometry(), solo->screen()->availableGeometry());
    ToggleSoloMaximized(*solo);
    EXPECT_FALSE(maxed());
    EXPECT_EQ(solo->geometry(), normal);

    // A double click on the move area, where no control is, does the same; one below it does not.
    auto doubleClick = [&](const QPoint& at) {
        QWidget* target = solo->childAt(at);
        ASSERT_NE(target, nullptr);
        const QPoint local = target->mapFrom(solo, at);
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(local), QPointF(target->mapToGlobal(local)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &click);
        QApplication::processEvents();
        QApplication::processEvents();
    };
    // Worked out at each call, because the move area's width follows the window's.
    auto free = [&] { return QPoint(PopOutChromeOf(*solo)->MoveArea->width() - 60, 20); };
    doubleClick(QPoint(300, solo->height() - 200));
    EXPECT_FALSE(maxed());
    doubleClick(free());
    EXPECT_TRUE(maxed());
}

TEST_F(PopOutTest, StayOnTopSetsTheFlagAndSaysSo)
{
    TMainForm& main = Main();
    TMainForm* solo = OpenPopOut(main, piComputers, QString());
    TPopOutChrome* chrome = PopOutChromeOf(*solo);
    ASSERT_NE(chrome, nullptr);
    EXPECT_EQ(chrome->OnTop->text(), QStringLiteral("Stay on top"));
    EXPECT_GE(chrome->OnTop->width(), 100);
    EXPECT_EQ(chrome->MoveArea->objectName(), QStringLiteral("PopOutMoveArea"));
    EXPECT_EQ(chrome->MoveArea->y(), 0);
    // QRect::right() is x + width - 1. The move area has to end at the check box, or it would take
    // the box's clicks.
    EXPECT_LE(chrome->MoveArea->geometry().right(), chrome->OnTop->x());

    chrome->OnTop->setChecked(true);
    EXPECT_TRUE(solo->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(solo->StatusText(), QStringLiteral("This window now stays in front of other windows."));
    chrome->OnTop->setChecked(false);
    EXPECT_FALSE(solo->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(solo->StatusText(), QStringLiteral("This window no longer stays in front."));
    EXPECT_EQ(PopOutChromeOf(main), nullptr);
}

TEST_F(PopOutTest, ThePopOutCopiesTheComputersView)
{
    TMainForm& main = Main();
    TComputersPage& page = PageOf(main);
    const JsonValue* list = ComputerStore().Computers();
    const int id = JInt(list->At(1), u"id");
    const QString customer = JStr(list->At(1), u"customer");
    // Filter, search text and open detail all come from the row at index 1, so that this row
    // passes the filters and there is something to compare after the copy.
    page.Chips() = {TFilterChip{TFilterKind::fkCustomer, customer, true, TChipMatch::cmGroup}};
    page.FillChipBar();
    page.SetSearchAreas({TSearchArea::saName, TSearchArea::saSerial});
    page.Search()->setText(JStr(list->At(1), u"name").left(3));
    page.OnlyFav()->setChecked(false);
    page.ViewButtonClick(cvTable);
    page.Table()->TableHeaderClick(2);
    page.Detail()->ShowComputer(id);
    QApplication::processEvents();

    ASSERT_EQ(page.Detail()->ComputerId(), id);
    ASSERT_TRUE(page.Table()->RowIds().contains(id));
    TMainForm* solo = OpenPopOut(main, piComputers, QString());
    TComputersPage& copy = PageOf(*solo);
    // Counted after the pop-out is open, so that builds from opening it do not matter. One more
    // build means that the copy sets chips, areas, search, view and sort together and builds the
    // list once, not once per setting.
    const int builds = copy.BuildCount();
    CopyComputersView(*solo, main);
    EXPECT_EQ(copy.BuildCount(), builds + 1);
    EXPECT_EQ(copy.Chips(), page.Chips());
    EXPECT_EQ(copy.Areas(), page.Areas());
    EXPECT_EQ(copy.Search()->text(), page.Search()->text());
    EXPECT_EQ(copy.ViewIndex(), int(cvTable));
    for (int view = 0; view < copy.ViewButtons().size(); ++view)
        EXPECT_EQ(copy.ViewButtons()[view]->isChecked(), view == cvTable) << view;
    EXPECT_EQ(copy.Table()->SortCol(), page.Table()->SortCol());
    EXPECT_EQ(copy.Table()->SortDesc(), page.Table()->SortDesc());
    EXPECT_EQ(copy.Detail()->ComputerId(), id);
    EXPECT_EQ(copy.Table()->RowIds(), page.Table()->RowIds());
    // The copy ran no handler of its own: no search typed, nothing queued.
    EXPECT_FALSE(copy.SearchTimer()->isActive());
}

TEST_F(PopOutTest, ThePopOutButtonShowsOnlyWhereThePageMayPopOut)
{
    TMainForm& main = Main();
    QWidget* button = TopBarOf(main).PopBtn;
    ASSERT_NE(button, nullptr);
    for (int page : {int(piToday), int(piAlerts), int(piApps), int(piCustomers), int(piDocuments)}) {
        main.ShowPage(page);
        EXPECT_TRUE(button->isHidden()) << page;
    }
    main.ShowPage(piComputers);
    EXPECT_FALSE(button->isHidden());
    EXPECT_FALSE(CanPopOut(main, piDocuments));  // no Documents page here

    PopButtonClick(main);
    EXPECT_EQ(PopOutWindows().size(), 0);  // queued: the click ends first
    QApplication::processEvents();
    ASSERT_EQ(PopOutWindows().size(), 1);
    EXPECT_EQ(main.StatusText(), QStringLiteral("Computers opened in a new window."));
    auto* solo = static_cast<TMainForm*>(PopOutWindows().first().data());
    EXPECT_FALSE(TopBarOf(*solo).PopBtn->isHidden());
    EXPECT_EQ(solo->Tabs()->currentIndex(), int(piComputers));

    // Closed, the window takes its word out of the status line; a newer word stays.
    solo->close();
    // processEvents() leaves DeferredDelete events behind when no event loop is running, so they
    // are sent by hand. The closed window is then really gone before the status line is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(main.StatusText(), QStringLiteral("Ready"));
    PopButtonClick(main);
    QApplication::processEvents();
    ASSERT_EQ(PopOutWindows().size(), 1);
    main.ShowStatus(QStringLiteral("Saved."), false);
    PopOutWindows().first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(main.StatusText(), QStringLiteral("Saved."));
}

TEST_F(PopOutTest, ADocumentsPopOutOpensWhereTheMainPageWas)
{
    // Takes the place of the empty factory from SetUp(). The page belongs to its Qt parent, so
    // nothing here deletes it.
    RegisterPageFactory(piDocuments, [](TPageHost&, QWidget* parent) { return new TDocsFake(parent); });
    TMainForm& main = Main();
    main.ShowPage(piDocuments);
    ASSERT_TRUE(CanPopOut(main, piDocuments));
    DoPopOut(main);
    ASSERT_EQ(PopOutWindows().size(), 1);
    auto* solo = static_cast<TMainForm*>(PopOutWindows().first().data());
    EXPECT_EQ(solo->SoloPage(), int(piDocuments));
    // This is the main page's NavState(): DoPopOut() takes it from there and hands it to the new
    // window.
    EXPECT_EQ(solo->SoloNav(), QStringLiteral("collection:Onboarding"));
    EXPECT_NE(EmbeddedPage(*solo, piDocuments), nullptr);
    EXPECT_EQ(main.StatusText(), QStringLiteral("Documents opened in a new window."));
}
