#pragma once
// A Documents page for the tests of opening: a desktop that records what it is asked to
// open, other programs' windows of the test's own, a manual clock, a fake Office and a
// status line that keeps every message.

#include "app/shell/Desktop.h"
#include "core/Basics.h"
#include "documents/open/DesktopShell.h"
#include "documents/page/opening/DocsOpenRules.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageSupport.h"
#include "support/OfficeFake.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <mutex>

namespace pelidor::test {

struct TStatusLine {
    QString Text;
    bool Problem = false;
};

class DocsOpenTest : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        SetDesktopShell(Shell);
        TFileWindowDoor door;
        door.Find = [this](const QString& name) { return PickFileWindow(name, Windows); };
        door.Activate = [this](quint64 window) {
            Activated << window;
            return true;
        };
        SetFileWindowDoor(door);
        Host.Status = [this](const QString& text, bool problem) { Statuses.append({text, problem}); };
        Page = std::make_unique<TDocsPage>(nullptr, Host);
        Page->resize(900, 600);
    }
    void TearDown() override
    {
        Page.reset();
        Settle();
        SetDesktopShell(nullptr);
        SetFileWindowDoor({});
        OfficeTest::TearDown();
    }

    static bool WaitFor(const std::function<bool()>& done) { return WaitUntil(done, 3000); }
    // Lets every worker end and its answer arrive.
    static void Settle()
    {
        for (int quiet = 0, turns = 0; quiet < 5 && turns < 2000; ++turns) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            quiet = BackgroundWorkCount() == 0 ? quiet + 1 : 0;
            QThread::msleep(2);
        }
    }
    // A file in the temporary folders, with its folders made.
    QString File(const QString& relative, const QByteArray& bytes = "text")
    {
        const QString path = Env.Path(relative);
        QDir().mkpath(QFileInfo(path).path());
        WriteFileBytes(path, bytes);
        return path;
    }
    // A key pressed on the control, as the keyboard would.
    static void Press(QWidget* control, int key)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(control, &down);
    }
    QStringList Opened() const { return Shell->OpenedCopy(); }
    // The paths opened, in one line each and sorted: openings run side by side.
    static std::string Sorted(QStringList paths)
    {
        paths.sort();
        return paths.join(QLatin1Char('\n')).toStdString();
    }
    std::string OpenedSorted() const { return Sorted(Opened()); }
    // Waits until the desktop was asked to open this many times, then a moment more.
    bool OpensReach(int count)
    {
        const bool reached = WaitFor([&] { return Opened().size() >= count; });
        Settle();
        return reached && Opened().size() == count;
    }
    QString LastStatus() const { return Statuses.isEmpty() ? QString() : Statuses.last().Text; }
    bool StatusShown(const QString& text) const
    {
        for (const TStatusLine& line : Statuses)
            if (line.Text == text)
                return true;
        return false;
    }
    QWidget* PasswordBar() const { return Page->Bars()[0]; }
    QWidget* PlugBar() const { return Page->Bars()[2]; }
    template <class T>
    T* Child(const QString& name) const
    {
        return Page->window()->findChild<T*>(name);
    }

    std::shared_ptr<RecordingShell> Shell = std::make_shared<RecordingShell>();
    QList<TTopWindow> Windows;
    QList<quint64> Activated;
    QList<TStatusLine> Statuses;
    TPageHost Host;
    std::unique_ptr<TDocsPage> Page;
};

}  // namespace pelidor::test
