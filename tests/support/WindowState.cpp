/*
 * Puts the process-wide state back to its defaults between window tests, and acts on a window the
 * way a user's mouse would. Mouse events go through sendEvent, so each press or release has been
 * handled by the time the call returns, but work it starts in the background has not. A test
 * therefore clicks first and then settles before it looks at the result.
 */
#include "support/WindowState.h"

#include "app/EmbeddedPages.h"
#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "computers/ComputerStore.h"
#include "computers/NextVisit.h"
#include "core/Basics.h"
#include "core/ProfileStores.h"
#include "core/ServerState.h"
#include "sources/MainHooks.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace pelidor::test {

void ResetWindowState()
{
    MainFormParts() = TMainFormParts();
    // The workbench's pages come with its install (InstallWorkbench), as its hooks do.
    for (int page : {piToday, piComputers, piAlerts})
        RegisterPageFactory(page, {});
    pelidor::testing::ResetProcessState();
    pelidor::testing::ResetComputerStore();
    pelidor::testing::ResetServerState();
    pelidor::testing::ResetNextVisit();
    SetSignedInName(QString());
    ServerRefusedVersion().store(false);
    SetSyncroFirstLoadPending(true);
    SetLogPath(QString());
}

void SettleWindows()
{
    // The first wait ends when no background work is left or after 5 seconds; the second has a
    // condition that never holds, so it lasts its full 100 ms. An answer handled in that time may
    // start new work, which the second round waits for.
    for (int round = 0; round < 2; ++round) {
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        WaitUntil([] { return false; }, 100);
    }
    QApplication::processEvents();
}

void ClickMiddle(QWidget* widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    // The last button argument is the state after the event: the left button is down after a
    // press, none is after the release.
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void ClickThrough(QWidget* window, const QPoint& at)
{
    QWidget* receiver = window->childAt(at);
    // childAt gives null where no child lies under the point; the window itself then gets the
    // click.
    if (!receiver)
        receiver = window;
    const QPointF local = receiver->mapFrom(window, QPointF(at));
    const QPointF global = window->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &release);
}

}  // namespace pelidor::test
