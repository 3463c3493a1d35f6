/*
 * Checks how pages made by registered factories live inside the tabs of a main window and of
 * pop-out windows. Most tests register a factory of recording fakes, open a window, then drive one
 * side and look at the other: a callback of the host a fake was given must show up in the window,
 * and a window event or a global hook must show up in the fake's list of calls. Factories, seams
 * and key hooks are process-wide, so they are cleared before and after each test, and factories
 * are set before the window that uses them is built. The last test runs on a window with sample
 * computers instead of fakes.
 */
#include "app/EmbeddedPages.h"

#include "app/MainForm.h"
#include "app/PopOutWindow.h"
#include "app/menus/PopupMenu.h"
#include "app/shell/WindowKeys.h"
#include "computers/NextVisit.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/SampleWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// A page of a subsystem that remembers what it was given and asked.
class TFakePage : public TEmbeddedPage {
public:
    TFakePage(const TPageHost& host, QWidget* parent) : TEmbeddedPage(parent), Host(host) {}
    void PageShown() override { Calls << QStringLiteral("shown"); }
    void WindowActivated() override { Calls << QStringLiteral("activated"); }
    void ReloadProfile() override { Calls << QStringLiteral("profile"); }
    // Takes every press, so when ShownPageRightClickAt answers false for a tab that has a fake,
    // the press was held back before it got here.
    bool RightClickAt(const QPoint&) override
    {
        Calls << QStringLiteral("right");
        return true;
    }
    // Claims F2 and refuses other keys, but notes each one, so a refused key still leaves a trace
    // in Calls.
    bool CollectionsKey(QWidget*, const QPoint&, int& key, QString&, Qt::KeyboardModifiers) override
    {
        Calls << QStringLiteral("key %1").arg(key);
        return key == Qt::Key_F2;
    }
    QString NavState() const override { return Nav; }
    // The computer is noted just as "pc" or "none", since a test needs to know whether one was
    // passed, not which. A call with key c7, name Acme, no computer and item i3 becomes "customer
    // c7 Acme none i3".
    void ShowCustomer(const QString& key, const QString& name, const JsonValue* computer,
                      const QString& itemId) override
    {
        Calls << QStringLiteral("customer %1 %2 %3 %4").arg(key, name, computer ? u"pc" : u"none", itemId);
    }
    void OpenChecklistRun(const QString& checklistId, const QString& runId) override
    {
        Calls << QStringLiteral("run %1 %2").arg(checklistId, runId);
    }
    // Answers exactly one run, so a ComputerRuns() of size 1 shows that the hook asked this page,
    // and an empty list that it found no page.
    QList<TCompRun> ComputerRuns() override
    {
        TCompRun run;
        run.Id = QStringLiteral("r1");
        return {run};
    }
    // Held by value: a test calls the callbacks in this copy just as a real page would, long after
    // the factory call has returned.
    TPageHost Host;
    QStringList Calls;
    QString Nav;
};

// Every fake made since the last ResetPageState. A QPointer turns null when its page is destroyed
// but keeps its entry, so the size counts pages made, not pages alive.
QList<QPointer<TFakePage>>& Made()
{
    static QList<QPointer<TFakePage>> made;
    return made;
}

TPageFactory FakeFactory()
{
    return [](TPageHost& host, QWidget* parent) {
        auto* page = new TFakePage(host, parent);
        Made() << page;
        return page;
    };
}

// The cast is unchecked, so ask only for a page whose factory was FakeFactory. A tab without a
// page gives nullptr, which passes through the cast as nullptr.
TFakePage* Fake(TMainForm& form, int page)
{
    return static_cast<TFakePage*>(EmbeddedPage(form, page));
}

// sendEvent delivers before it returns, so the caller can check the current tab on its next line
// without running the event loop.
bool SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    return press.isAccepted();
}

// An empty factory stands for "no page". The seams are emptied too, because tests put lambdas
// there that capture their own local variables.
void ResetPageState()
{
    for (int page : {int(piApps), int(piCustomers), int(piDocuments)})
        RegisterPageFactory(page, {});
    RebuildQuickBarSeam() = {};
    OpenComputersShortcutSeam() = {};
    WindowKeyHooks() = TWindowKeyHooks();
    Made().clear();
}

// A main window whose three embedded pages are fakes.
class EmbeddedPagesTest : public EnvTest {
protected:
    void SetUp() override
    {
        // Both resets must come before the fakes are registered, since ResetPageState would empty
        // those factories again.
        ResetWindowState();
        ResetPageState();
        InstallEmbeddedPages();
        for (int page : {int(piApps), int(piCustomers), int(piDocuments)})
            RegisterPageFactory(page, FakeFactory());
    }
    void TearDown() override
    {
        // The window goes first, while the factories and hooks it was built with are still there.
        // Background work then gets up to five seconds to end before the shared state is cleared
        // for the next test.
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        ResetPageState();
        ResetWindowState();
    }
    // Builds and shows the window with the factories registered at that moment, so a test that
    // wants a tab without a page empties its factory before calling this. Running the events once
    // lets work queued by the build take place.
    TMainForm& Open()
    {
        Form = std::make_unique<TMainForm>();
        Form->resize(1000, 700);
        Form->show();
        QApplication::processEvents();
        return *Form;
    }
    std::unique_ptr<TMainForm> Form;
};

}  // namespace

TEST_F(EmbeddedPagesTest, EachPageFillsItsTabAndAPageWithoutFactoryLeavesItEmpty)
{
    RegisterPageFactory(piApps, {});
    TMainForm& form = Open();
    ASSERT_EQ(form.Tabs()->count(), int(piPageCount));
    for (int page : {int(piCustomers), int(piDocuments)}) {
        TFakePage* fake = Fake(form, page);
        ASSERT_NE(fake, nullptr) << page;
        EXPECT_TRUE(form.Tabs()->widget(page)->isAncestorOf(fake));
        EXPECT_EQ(fake->Host.Window, &form);
    }
    // Without a factory the tab itself stays, so the page count and the indexes of the other tabs
    // do not shift; only its body is absent.
    EXPECT_EQ(EmbeddedPage(form, piApps), nullptr);
    EXPECT_EQ(form.Tabs()->widget(piApps)->findChild<QWidget*>(QStringLiteral("PageBody")), nullptr);
    EXPECT_EQ(EmbeddedPagesOf(form).AppsTab, form.Tabs()->widget(piApps));
}

// The Apps and Documents pages scroll where they need more room than their tab has; the
// Customers page fits its parts to any height itself and scrolls sideways only, and a page
// with room stays as it is.
TEST_F(EmbeddedPagesTest, APageThatNeedsMoreRoomThanItsTabScrolls)
{
    TMainForm& form = Open();
    // The scroll area is found by name, the tab's object name plus "Scroll", and is nullptr as
    // long as the tab has none.
    const auto scrollOf = [&form](int page) {
        return form.Tabs()->widget(page)->findChild<QScrollArea*>(form.Tabs()->widget(page)->objectName() +
                                                                  QStringLiteral("Scroll"));
    };
    for (int page : {int(piApps), int(piDocuments), int(piCustomers)}) {
        SCOPED_TRACE(page);
        TFakePage* fake = Fake(form, page);
        ASSERT_NE(fake, nullptr);
        // The page gets its content only now, after the window was built. At 1400 by 900 it
        // exceeds the 1000 by 700 window both ways, so both scroll bars would be needed.
        auto* parts = new QVBoxLayout(fake);
        auto* wide = new QWidget(fake);
        wide->setMinimumSize(1400, 900);
        parts->addWidget(wide);
        form.ShowPage(page);
        ASSERT_TRUE(WaitUntil([&] { return scrollOf(page) != nullptr; }, 2000));
        QScrollArea* scroll = scrollOf(page);
        EXPECT_EQ(scroll->widget(), fake);
        // The condition never holds, so this simply runs the event loop for 30 ms and lets the
        // layout settle before sizes are read.
        WaitUntil([] { return false; }, 30);
        EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
        if (page == piCustomers) {
            // Customers takes the viewport's height and only its width from its minimum size, so
            // there is nothing to scroll downwards even though the content asks for 900.
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
            EXPECT_EQ(fake->size(), QSize(fake->minimumSizeHint().width(), scroll->viewport()->height()));
            continue;
        }
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(fake->size(), fake->minimumSizeHint());
    }
    EXPECT_EQ(scrollOf(piToday), nullptr);
}

TEST_F(EmbeddedPagesTest, TheHostsCallbacksReachTheWindow)
{
    int rebuilt = 0;
    RebuildQuickBarSeam() = [&](TMainForm&) { ++rebuilt; };
    QStringList shortcut;
    OpenComputersShortcutSeam() = [&](TPageWindow&, const QString& name, const QString& view) {
        shortcut = {name, view};
    };
    TMainForm& form = Open();
    // A reference into the fake, valid as long as the window and its page live.
    const TPageHost& host = Fake(form, piDocuments)->Host;

    host.Status(QStringLiteral("Indexed."), false);
    EXPECT_EQ(form.StatusText(), QStringLiteral("Indexed."));

    // The share done arrives as a fraction and is shown in whole percent: 0.424 gives 42. The last
    // text goes to the version label, not into the scan box.
    host.ScanProgress(true, 0.424, QStringLiteral("Reading D:"), QStringLiteral("1,234 files"));
    ASSERT_NE(form.ScanBox(), nullptr);
    EXPECT_TRUE(form.ScanBox()->isVisibleTo(&form));
    EXPECT_EQ(form.findChild<QProgressBar*>(QStringLiteral("FileScanProgress"))->value(), 42);
    EXPECT_TRUE(form.VersionLabel()->text().contains(QStringLiteral("1,234 files")));
    host.ScanProgress(false, 1, QString(), QStringLiteral("1,234 files"));
    EXPECT_FALSE(form.ScanBox()->isVisibleTo(&form));

    // The Apps page, built after the top bar, had the quick bar take it in once.
    EXPECT_EQ(rebuilt, 1);
    host.FavoritesChanged();
    EXPECT_EQ(rebuilt, 2);
    host.OpenComputers(QStringLiteral("Offline"), QStringLiteral("view"));
    EXPECT_EQ(shortcut, QStringList({QStringLiteral("Offline"), QStringLiteral("view")}));

    host.Menu({QStringLiteral("Open")}, {[] {}}, QPointF(20, 20), {});
    EXPECT_TRUE(MenuShown(form));
    CloseMenu(form);

    // Compared with the count before the call, because opening the window may already have left
    // entries in the history.
    const int back = int(form.History().Back().size());
    host.Navigate();
    EXPECT_EQ(int(form.History().Back().size()), back + 1);

    host.ShowSettings();
    QApplication::processEvents();
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piSettings));
    EXPECT_EQ(form.SettingsTab(), 4);
}

TEST_F(EmbeddedPagesTest, APageDialogStopsTheHistoryKeysUntilItCloses)
{
    TMainForm& form = Open();
    const TPageHost& host = Fake(form, piDocuments)->Host;
    // Two page changes give the history a step to go back to: from Documents to Computers.
    form.ShowPage(piComputers);
    form.ShowPage(piDocuments);
    host.Dialog(true);
    EXPECT_TRUE(form.ModalDialog());
    // The same key is sent twice, with the dialog open and then closed. That the second press does
    // go back shows that the dialog, not an empty history, stopped the first.
    SendKey(&form, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piDocuments));
    host.Dialog(false);
    SendKey(&form, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piComputers));
}

TEST_F(EmbeddedPagesTest, OnlyTheShownPageGetsShownRightPressAndCollectionKeys)
{
    TMainForm& form = Open();
    TFakePage* docs = Fake(form, piDocuments);
    TFakePage* apps = Fake(form, piApps);
    form.ShowPage(piDocuments);
    EXPECT_TRUE(docs->Calls.contains(QStringLiteral("shown")));
    EXPECT_TRUE(ShownPageRightClickAt(form, piDocuments, QPoint(5, 5)));
    // The Apps fake would have taken this press, so false means that it was never asked: its tab
    // is not the current one.
    EXPECT_FALSE(ShownPageRightClickAt(form, piApps, QPoint(5, 5)));
    int key = Qt::Key_F2;
    QString text;
    EXPECT_TRUE(ShownDocsCollectionsKey(form, nullptr, QPoint(), key, text, Qt::NoModifier));
    // Unlike the calls above, a profile change goes to pages in the background as well, so they
    // are up to date when they are next shown.
    Q_EMIT form.Events()->ProfileChanged();
    EXPECT_TRUE(docs->Calls.contains(QStringLiteral("profile")));
    EXPECT_TRUE(apps->Calls.contains(QStringLiteral("profile")));
    EXPECT_FALSE(apps->Calls.contains(QStringLiteral("shown")));
    EXPECT_FALSE(apps->Calls.contains(QStringLiteral("right")));
}

TEST_F(EmbeddedPagesTest, AVisitItemOpenedWhileTheWindowIsHiddenBringsItBackOnCustomers)
{
    TMainForm& form = Open();
    form.hide();
    // Hiding the window does not unregister it; the visit hooks still find it and can bring it
    // back.
    ASSERT_EQ(PagesWindow(piCustomers), &form);
    OpenVisitCustomer(QStringLiteral("c7"), QStringLiteral("Acme"), nullptr, QStringLiteral("i3"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piCustomers));
    EXPECT_EQ(Fake(form, piCustomers)->Calls.last(), QStringLiteral("customer c7 Acme none i3"));

    ShowVisitError(QStringLiteral("The Next visit list could not be read."));
    EXPECT_EQ(form.StatusText(), QStringLiteral("The Next visit list could not be read."));

    OpenComputerRun(QStringLiteral("k1"), QStringLiteral("r9"));
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piDocuments));
    EXPECT_EQ(Fake(form, piDocuments)->Calls.last(), QStringLiteral("run k1 r9"));
    ASSERT_EQ(ComputerRuns().size(), 1);

    // Once the window is destroyed the hooks must not hold on to it: they answer nullptr or an
    // empty list.
    Form.reset();
    EXPECT_EQ(PagesWindow(piCustomers), nullptr);
    EXPECT_EQ(PagesWindow(piDocuments), nullptr);
    EXPECT_TRUE(ComputerRuns().isEmpty());
}

TEST_F(EmbeddedPagesTest, HooksWithoutTheirPageDoNothingOrAnswerEmpty)
{
    RegisterPageFactory(piCustomers, {});
    RegisterPageFactory(piDocuments, {});
    TMainForm& form = Open();
    // The two hooks differ here: the Customers window is known even without its page, while for
    // Documents there is no window without a page. In both cases the current tab stays as it was.
    ASSERT_EQ(PagesWindow(piCustomers), &form);
    OpenVisitCustomer(QStringLiteral("c7"), QStringLiteral("Acme"), nullptr, QString());
    EXPECT_NE(form.Tabs()->currentIndex(), int(piCustomers));
    EXPECT_EQ(PagesWindow(piDocuments), nullptr);
    OpenComputerRun(QStringLiteral("k1"), QStringLiteral("r9"));
    EXPECT_NE(form.Tabs()->currentIndex(), int(piDocuments));
    EXPECT_TRUE(ComputerRuns().isEmpty());
}

TEST_F(EmbeddedPagesTest, TheNextVisitListIsReadOnceAfterStartOnlyWithTheComputerArea)
{
    struct TCase {
        bool msp;
        bool read;
    };
    // Standalone mode has the computer area, so the list is read. Server mode with the area
    // "office" alone does not, so it stays unread.
    for (const TCase c : {TCase{true, true}, TCase{false, false}}) {
        // Whether the list was read is kept outside the window; without this reset the first
        // case's result would carry over into the second.
        pelidor::testing::ResetNextVisit();
        TAppSettings settings;
        settings.Load();
        settings.Mode = c.msp ? QStringLiteral("standalone") : QStringLiteral("server");
        settings.ServerUrl = QStringLiteral("http://127.0.0.1:9");
        settings.ServerAreas = QStringLiteral("office");
        settings.Save();
        // Made directly and not through Open(), which runs the events and would hide that the read
        // is still queued after the constructor.
        Form = std::make_unique<TMainForm>();
        EXPECT_FALSE(VisitItemsReady());  // queued, not read during the build
        QApplication::processEvents();
        EXPECT_EQ(VisitItemsReady(), c.read) << c.msp;
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
    }
}

TEST_F(EmbeddedPagesTest, APopOutEmbedsOnlyADocumentsFollowerInADocumentsPopOut)
{
    TMainForm& main = Open();
    Fake(main, piDocuments)->Nav = QStringLiteral("folder:Contracts");
    // The main window's fakes are already in this count, so an unchanged size shows that the
    // Computers pop-out made no page, not even one it dropped again.
    const int before = int(Made().size());
    std::unique_ptr<TPopOutWindow> computers(TPopOutWindow::CreatePopOut(&main, piComputers, QString()));
    EXPECT_EQ(computers->Tabs()->count(), int(piPageCount));
    for (int page : {int(piApps), int(piCustomers), int(piDocuments)})
        EXPECT_EQ(EmbeddedPage(*computers, page), nullptr) << page;
    EXPECT_EQ(int(Made().size()), before);

    // The test owns the pop-out. As a local it is destroyed at the end of the body, before
    // TearDown destroys the main window whose page it follows.
    std::unique_ptr<TPopOutWindow> docs(
        TPopOutWindow::CreatePopOut(&main, piDocuments, QStringLiteral("folder:Contracts")));
    TFakePage* follower = Fake(*docs, piDocuments);
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->Host.Leader, EmbeddedPage(main, piDocuments));
    EXPECT_EQ(follower->Host.StartNav, QStringLiteral("folder:Contracts"));
    EXPECT_EQ(follower->Host.Window, docs.get());
    EXPECT_EQ(EmbeddedPage(*docs, piCustomers), nullptr);
    // The hooks stay the main window's.
    docs->hide();
    ShowVisitError(QStringLiteral("x"));
    EXPECT_EQ(main.StatusText(), QStringLiteral("x"));
}

// Uses the sample window of its base class and registers no fakes. The page state is reset after
// the base's SetUp and before InstallEmbeddedPages, and the test opens its window only after that.
class EmbeddedPagesSampleTest : public SampleWindowTest {
protected:
    void SetUp() override
    {
        SampleWindowTest::SetUp();
        ResetPageState();
        InstallEmbeddedPages();
    }
    void TearDown() override
    {
        SampleWindowTest::TearDown();
        ResetPageState();
    }
};

TEST_F(EmbeddedPagesSampleTest, AnItemsComputerOpensInTheListOrSaysItIsNotFound)
{
    TComputersPage& page = OpenSample();
    const JsonValue* list = ComputerStore().Computers();
    ASSERT_TRUE(list && list->Count() > 0);
    const QString name = JStr(list->At(0), u"name");
    const int id = JInt(list->At(0), u"id");
    // A search that should match no computer, and another page in front: opening the visit's
    // computer has to undo both, or the row could not be selected in view.
    page.Search()->setText(QStringLiteral("zzz"));
    Form->ShowPage(piToday);

    // With an empty key the computer is found by its name alone.
    OpenVisitComputer(QString(), name, true);
    EXPECT_EQ(Form->Tabs()->currentIndex(), int(piComputers));
    EXPECT_TRUE(page.Search()->text().isEmpty());
    EXPECT_EQ(page.Detail()->ComputerId(), id);

    // Neither the key nor the name is in the list, so the status line names the computer that was
    // asked for.
    OpenVisitComputer(QStringLiteral("no-such-key"), QStringLiteral("GONE-PC"), true);
    EXPECT_EQ(Form->StatusText(),
              QStringLiteral("Computer not found in the list: GONE-PC (renamed, removed, or not loaded yet)"));
}
