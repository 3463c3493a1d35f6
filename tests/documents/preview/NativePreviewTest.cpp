/*
 * Drives the native preview with scripted programs instead of installed ones and compares what the
 * pane is told with what the programs were asked to do. A pick goes through Start, which answers
 * at once, to a worker that calls the program; the outcome comes back through the event loop, as a
 * result or as a note, so the tests spin it with WaitFor before they look. Calls, sizes and limits
 * are read from the factory's log. The time scale, the handler factory and the association store
 * are set through free functions and outlive a single object, so a worker still running at the end
 * of a test could meet the next test's settings.
 */
#include "documents/preview/FilePreview.h"
#include "documents/preview/NativePreview.h"
#include "documents/preview/NativePreviewWorker.h"

#include "NativePreviewSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pelidor;
using namespace pelidor::test;

namespace {

TEST(NativePreviewCalls, ResultTextsNameTheCode)
{
    // Surrounding blanks and the closing full stop are taken off, so that a caller can set the
    // text into a sentence with a stop of its own. A lone "." leaves nothing and gets the stock
    // words.
    EXPECT_EQ(HResultText({HrFail, "  The file is damaged.  "}), "The file is damaged");
    EXPECT_EQ(HResultText({HrNoInterface, "."}), "no reason given");
    EXPECT_EQ(HResultText({0x1, "Done"}), "Done");
}

TEST(NativePreviewCalls, TheGuardCancelsOnlyACallThatOutlivesItsLimit)
{
    // At 0.02 the 10000 ms start limit runs out after 200 ms of real time. The token still reports
    // the unscaled 10000, which the check of limit below relies on.
    SetNativeTimeScale(0.02);
    int limit = 0;
    const TGuarded hung = GuardedCall(NativeStartLimitMs, [&](const TCancelToken& cancel) {
        limit = cancel.LimitMs();
        cancel.WaitCancelled(5000);
        return THResult{HrCancelled, {}};
    });
    EXPECT_TRUE(hung.Fired);
    EXPECT_EQ(limit, 10000);

    // The answer depends on the token: a guard that cancelled too early would turn the 0 of
    // success into HrCancelled.
    const TGuarded quick = GuardedCall(NativeCallLimitMs, [](const TCancelToken& cancel) {
        return THResult{cancel.Cancelled() ? HrCancelled : 0u, {}};
    });
    EXPECT_FALSE(quick.Fired);
    EXPECT_FALSE(quick.Result.Failed());

    // The return type is spelled out because a body that just throws would be deduced as void. The
    // guard has to catch the exception and turn its text into the message of an HrFail result.
    const TGuarded thrown = GuardedCall(NativeCallLimitMs, [](const TCancelToken&) -> THResult {
        throw std::runtime_error("the program fell over");
    });
    EXPECT_EQ(thrown.Result.Code, HrFail);
    EXPECT_EQ(thrown.Result.Message, "the program fell over");
    // The scale would otherwise stay at 0.02 for later tests. The EXPECT checks above do not leave
    // the function when they fail, so this line is still reached.
    SetNativeTimeScale(1);
}

// ---- the worker through scripted programs ----------------------------------

TEST_F(NativePreviewTest, TheNextProgramIsTriedAfterAFailure)
{
    TScript broken;
    broken.Show = TStep::Fail;
    UsePrograms({{Clsid("B1"), broken}, {Clsid("C2"), TScript()}});
    TPaneWindow pane;
    QString why;
    ASSERT_TRUE(pane.Native->Start("/d/report.doc", why));
    ASSERT_TRUE(WaitFor([&] { return !pane.Results.isEmpty(); }));
    EXPECT_EQ(pane.Results, QStringList{"report.doc ok"});
    EXPECT_TRUE(pane.Native->Shown());
    ASSERT_TRUE(pane.Native->Host());
    EXPECT_TRUE(pane.Native->Host()->isVisible());
    // The host keeps one pixel free on each side of the body: a body of 400x300 gives a host at
    // (1, 1) of 398x298, and the program is told that same size.
    EXPECT_EQ(pane.Native->Host()->geometry(), QRect(1, 1, 398, 298));
    const QStringList calls = Factory->Log->Calls();
    // A failed program is unloaded before the next one is created, so two of them never share the
    // host.
    EXPECT_LT(calls.indexOf("B1 Unload"), calls.indexOf("C2 Create"));
    EXPECT_TRUE(calls.contains("C2 SetWindow 398x298"));
}

// With a single program registered there is no next one to try, so its failure becomes the pane's
// result.
TEST_F(NativePreviewTest, EachFailureGivesItsReason)
{
    TScript failCreate, hangCreate, notHandler, noWay, failInit, failShow, hangShow, throws;
    failCreate.Create = TStep::Fail;
    hangCreate.Create = TStep::Hang;
    notHandler.IsHandler = false;
    // With no way to read the file there is no Initialize call whose message could be quoted,
    // hence "no reason given" in the expected text.
    noWay.Ways = {};
    failInit.Init = TStep::Fail;
    failShow.Show = TStep::Fail;
    hangShow.Show = TStep::Hang;
    throws.Throws = true;
    // The check after the loop speaks of the last hang, so hangShow has to stay the last row.
    const std::pair<TScript, QString> cases[] = {
        {failCreate, "Viewer B1 could not be started: The file is not what it should be."},
        {hangCreate, "Viewer B1 did not start in time."},
        {notHandler, "Viewer B1 is not a preview program Pelidorion can use."},
        {noWay, "Viewer B1 would not read the file: no reason given."},
        {failInit, "Viewer B1 would not read the file: The file is not what it should be."},
        {failShow, "Viewer B1 could not show this file: The file is not what it should be."},
        {throws, "the preview program failed: The program's answer made no sense."},
        {hangShow, "Viewer B1 took too long and was stopped."},
    };
    for (const auto& [script, reason] : cases) {
        UsePrograms({{Clsid("B1"), script}});
        TPaneWindow pane;
        QString why;
        ASSERT_TRUE(pane.Native->Start("/d/report.doc", why));
        ASSERT_TRUE(WaitFor([&] { return !pane.Results.isEmpty(); })) << reason.toStdString();
        EXPECT_EQ(pane.Results, QStringList{"report.doc failed " + reason});
        EXPECT_FALSE(pane.Native->Shown());
        EXPECT_FALSE(pane.Native->Host());
        // The worker of this case must be gone before the next round swaps the programs.
        ASSERT_TRUE(WaitForNativeWorkers(5000));
    }
    // The last hang was stopped by the 10 s limit of showing.
    EXPECT_EQ(Factory->Log->LimitOf("B1 DoPreview"), NativeStartLimitMs);
}

TEST_F(NativePreviewTest, ABadClsidIsSkipped)
{
    UsePrograms({{"not-a-guid", TScript()}, {Clsid("C2"), TScript()}});
    TPaneWindow pane;
    QString why;
    ASSERT_TRUE(pane.Native->Start("/d/report.doc", why));
    ASSERT_TRUE(WaitFor([&] { return !pane.Results.isEmpty(); }));
    EXPECT_EQ(pane.Results, QStringList{"report.doc ok"});
    // The malformed id is dropped before the factory is asked: the first call in the log already
    // belongs to C2.
    EXPECT_EQ(Factory->Log->Calls().first(), "C2 Create");
}

TEST_F(NativePreviewTest, TheWaysToReadTheFileAreTriedInOrder)
{
    TScript all, itemOnly;
    // Listed in the reverse of the expected order, so the test shows that the preview's own order
    // counts: stream, then file, then item. Every way fails for B1, so all three get logged before
    // C2 has its turn.
    all.Ways = {TInitWay::Item, TInitWay::File, TInitWay::Stream};
    all.Init = TStep::Fail;
    itemOnly.Ways = {TInitWay::Item};
    UsePrograms({{Clsid("B1"), all}, {Clsid("C2"), itemOnly}});
    TPaneWindow pane;
    QString why;
    ASSERT_TRUE(pane.Native->Start("/d/report.doc", why));
    ASSERT_TRUE(WaitFor([&] { return !pane.Results.isEmpty(); }));
    EXPECT_EQ(pane.Results, QStringList{"report.doc ok"});
    const QStringList calls = Factory->Log->Calls().filter("Initialize");
    EXPECT_EQ(calls, (QStringList{"B1 Initialize stream", "B1 Initialize file", "B1 Initialize item",
                                  "C2 Initialize item"}));
}

TEST_F(NativePreviewTest, ADocFileIsShownByTheDocxProgramWhenItsOwnFail)
{
    // Each extension names its own program here: D1 for .doc, E2 for .docx. When D1 cannot read
    // old.doc, the search goes on to the program of the other extension.
    auto table = std::make_shared<TAssocTable>();
    const QString shellEx = QStringLiteral("\\ShellEx\\") + QString::fromUtf16(PreviewHandlerIid);
    table->Set(TAssocRoot::ClassesRoot, ".doc" + shellEx, {}, Clsid("D1"));
    table->Set(TAssocRoot::ClassesRoot, ".docx" + shellEx, {}, Clsid("E2"));
    SetAssocStore(table);
    TScript broken;
    broken.Init = TStep::Fail;
    Factory = std::make_shared<TScriptedFactory>(std::map<QString, TScript>{{Clsid("D1"), broken}, {Clsid("E2"), TScript()}});
    SetHandlerFactory(Factory);
    TPaneWindow pane;
    QString why;
    ASSERT_TRUE(pane.Native->Start("/d/old.doc", why));
    ASSERT_TRUE(WaitFor([&] { return !pane.Results.isEmpty(); }));
    EXPECT_EQ(pane.Results, QStringList{"old.doc ok"});
    EXPECT_TRUE(Factory->Log->Has("E2 DoPreview"));
}

TEST_F(NativePreviewTest, ASilentProgramIsAbandonedAndItsLateAnswerIgnored)
{
    TScript deaf;
    // HangDeaf does not react to cancelling and stays in the call until the log's Release, so the
    // guard cannot end it. What frees the pane is the abandon timer on the UI side.
    deaf.Create = TStep::HangDeaf;
    UsePrograms({{Clsid("B1"), deaf}});
    TPaneWindow pane;
    QString why;
    ASSERT_TRUE(pane.Native->Start("/d/report.doc", why));
    EXPECT_EQ(pane.Native->AbandonTimer()->interval(), ScaledNativeMs(NativeAbandonMs));
    ASSERT_TRUE(WaitFor([&] { return !pane.Notes.isEmpty(); }));
    EXPECT_EQ(pane.Notes, QStringList{"report.doc The preview program did not answer, so Pelidorion stopped waiting "
                                      "for it. Open the file to see it."});
    EXPECT_FALSE(pane.Native->Host());
    Factory->Log->Release();
    ASSERT_TRUE(WaitForNativeWorkers(5000));
    // The worker has ended, but its answer may still be queued. Handling the events here gives it
    // the chance to arrive, and Results must stay empty all the same.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane.Results.isEmpty());
}

TEST_F(NativePreviewTest, AnotherPickCancelsTheTicket)
{
    TScript deaf;
    deaf.Create = TStep::HangDeaf;
    UsePrograms({{Clsid("B1"), deaf}});
    TPaneWindow pane;
    QString why;
    ASSERT_TRUE(pane.Native->Start("/d/first.doc", why));
    // A QPointer turns null when the widget is destroyed, so the checks below can tell a living
    // host from a deleted one.
    const QPointer<QWidget> firstHost = pane.Native->Host();
    ASSERT_TRUE(pane.Native->Start("/d/second.doc", why));
    // The first host left the body at once and goes when its worker ends.
    ASSERT_TRUE(firstHost);
    EXPECT_FALSE(pane.Body->isAncestorOf(firstHost));
    EXPECT_NE(pane.Native->Host(), firstHost.data());
    Factory->Log->Release();
    ASSERT_TRUE(WaitForNativeWorkers(5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(firstHost);
    // Both picks ran the same hanging program, yet one result arrives: the answer to first.doc is
    // dropped because its pick was replaced.
    ASSERT_EQ(pane.Results.size(), 1);
    EXPECT_TRUE(pane.Results[0].startsWith("second.doc failed")) << pane.Results[0].toStdString();
}

// The window or the preview closed while the program still draws the page: the host leaves
// with it, still owned, and is destroyed by the worker's last word, or at the application's
// end when that comes first (the word is then never handled).
TEST_F(NativePreviewTest, APreviewClosedWhileItsPageIsDrawnLeavesNoHostBehind)
{
    TScript drawing;
    drawing.Show = TStep::HangDeaf;
    // Four rounds: the window or the preview closes first, each with the worker's last word
    // handled before or after the parked hosts are destroyed.
    for (const bool windowCloses : {true, false})
        for (const bool appEndsFirst : {false, true}) {
            SCOPED_TRACE(std::string(windowCloses ? "window" : "preview") + " closed, " +
                         (appEndsFirst ? "the application ends first" : "the worker's last word handled"));
            UsePrograms({{Clsid("B1"), drawing}});
            QPointer<QWidget> host;
            {
                TPaneWindow pane;
                QString why;
                ASSERT_TRUE(pane.Native->Start("/d/report.doc", why));
                host = pane.Native->Host();
                // Closing any earlier could catch the worker before DoPreview, and the case of a
                // page being drawn would not be tested.
                ASSERT_TRUE(WaitFor([&] { return Factory->Log->Has("B1 DoPreview"); }));
                if (!windowCloses)
                    delete pane.Native;
            }
            ASSERT_TRUE(host);
            EXPECT_TRUE(host->parentWidget()) << "a host let go of has no owner";
            EXPECT_FALSE(host->isVisible());
            Factory->Log->Release();
            ASSERT_TRUE(WaitForNativeWorkers(5000));
            // The worker is done, but no events have been handled since, so its last word is still
            // waiting and the host must still exist.
            ASSERT_TRUE(host) << "destroyed before the worker's last word was handled";
            if (appEndsFirst) {
                DestroyParkedHosts();
                EXPECT_FALSE(host);
            }
            // In the rounds where the parked hosts are already destroyed, the word arrives after
            // its host is gone and must do no harm.
            QCoreApplication::processEvents();
            EXPECT_FALSE(host);
        }
}

// ---- placing the host ------------------------------------------------------

class ShownPreviewTest : public NativePreviewTest {
protected:
    void SetUp() override
    {
        NativePreviewTest::SetUp();
        UsePrograms({{Clsid("B1"), TScript()}});
        QString why;
        ASSERT_TRUE(Pane.Native->Start("/d/report.doc", why));
        ASSERT_TRUE(WaitFor([&] { return Pane.Native->Shown(); }));
    }
    void TearDown() override
    {
        // Pane is a member and lives on until the fixture is destroyed, after TearDown. Without
        // this Stop the preview would still be running while the base class cleans up.
        Pane.Native->Stop();
        NativePreviewTest::TearDown();
    }
    TPaneWindow Pane;
};

TEST_F(ShownPreviewTest, ACoverHidesTheHostUntilItGoes)
{
    EXPECT_EQ(Pane.Native->WatchTimer()->interval(), 120);
    EXPECT_FALSE(Pane.Native->IsBodyCovered());
    QWidget* host = Pane.Native->Host();
    // A drop-down of the window's own over the lower part of the body.
    QWidget dropDown(&Pane.Form);
    dropDown.setGeometry(100, 150, 150, 140);
    dropDown.show();
    dropDown.raise();
    EXPECT_TRUE(Pane.Native->IsBodyCovered());
    // The cover is noticed by a timer that ticks every 120 ms, so 1000 ms leaves room for about
    // eight ticks.
    EXPECT_TRUE(WaitFor([&] { return !host->isVisible(); }, 1000));
    dropDown.hide();
    EXPECT_TRUE(WaitFor([&] { return host->isVisible(); }, 1000));
}

TEST_F(ShownPreviewTest, SizesAndPageTurnsReachTheProgram)
{
    Pane.Body->resize(300, 200);
    // 300x200 less the one-pixel border on each side gives 298x198.
    ASSERT_TRUE(WaitFor([&] { return Factory->Log->Has("B1 SetRect 298x198"); }));
    EXPECT_EQ(Factory->Log->LimitOf("B1 SetRect 298x198"), NativeCallLimitMs);
    EXPECT_EQ(Pane.Native->Host()->geometry(), QRect(1, 1, 298, 198));
    // The same size again is not sent again.
    Pane.Native->Place();
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(Pane.Native->Host(), &pageDown);
    ASSERT_TRUE(WaitFor([&] { return Factory->Log->Has("B1 Scroll 1"); }));
    // The first size went out with SetWindow and does not count here. Scroll was sent after the
    // repeated Place, so waiting for it gave a second SetRect time to show up in the log.
    EXPECT_EQ(Factory->Log->Calls().filter("SetRect").size(), 1);
}

TEST_F(ShownPreviewTest, TheBodyInAnotherWindowStopsThePreview)
{
    QWidget otherWindow;
    otherWindow.resize(400, 300);
    Pane.Body->setParent(&otherWindow);
    // Qt hides a widget when its parent changes, so the body has to be shown again.
    Pane.Body->show();
    otherWindow.show();
    ASSERT_TRUE(WaitFor([&] { return !Pane.Notes.isEmpty(); }, 1000));
    EXPECT_EQ(Pane.Notes, QStringList{"report.doc Pick the file again to see the preview."});
    EXPECT_FALSE(Pane.Native->Shown());
    // The body goes back to its form before otherWindow leaves the scope, since a QWidget deletes
    // its children and would take the body with it.
    Pane.Body->setParent(&Pane.Form);
}

TEST_F(NativePreviewTest, RefusalsSayWhy)
{
    UsePrograms({{Clsid("B1"), TScript()}});
    QString why;
    {
        TPaneWindow pane;
        EXPECT_FALSE(pane.Native->Start("/d/archive.xyz", why));
        EXPECT_EQ(why, "previews of .xyz files are not available on this system.");
        EXPECT_FALSE(pane.Native->Start("/d/README", why));
        EXPECT_EQ(why, "previews of files without an extension are not available on this system.");
        // The height is ample, but a width of 5 leaves 3 pixels inside the border; one side that
        // is too small is enough for a refusal.
        pane.Body->resize(5, 300);
        EXPECT_FALSE(pane.Native->Start("/d/report.doc", why));
        EXPECT_EQ(why, "there is no room for it. Make the preview bigger with the bar above it.");
    }
    QWidget hidden;
    auto* body = new QWidget(&hidden);
    body->resize(200, 200);
    TNativePreview native(body);
    EXPECT_FALSE(native.Start("/d/report.doc", why));
    EXPECT_EQ(why, "the window is not on the screen yet.");
    // A refusal is given by Start itself, before any worker exists.
    EXPECT_EQ(NativeWorkerCount(), 0);
}

TEST_F(NativePreviewTest, ThePaneShowsTheNoteOfAnAbandonedProgramAndLoadsTheFileAgainOnTheNextPick)
{
    TScript deaf;
    deaf.Create = TStep::HangDeaf;
    UsePrograms({{Clsid("B1"), deaf}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.doc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(600, '\0'));  // no text, no picture: the preview program's turn
    // Closing writes out the buffered bytes, so the pane finds the full 600 on the disk.
    file.close();
    QWidget form;
    form.resize(500, 400);
    auto* pane = new TFilePreview(&form);
    pane->setGeometry(0, 0, 500, 400);
    form.show();
    pane->ShowFile(path);
    // Called by hand so that the test does not depend on the pane's load delay.
    pane->LoadTimerFired();
    ASSERT_TRUE(WaitFor([&] { return pane->NoteText().startsWith(QStringLiteral("The preview program did not answer")); }));
    EXPECT_TRUE(pane->Path().isEmpty()) << "a new pick of the same file loads it again";
    // The deaf program still holds its worker; it is let go here so that the thread ends within
    // this test.
    Factory->Log->Release();
    ASSERT_TRUE(WaitForNativeWorkers(5000));
}

}  // namespace
