// Every tool window, the speed window with its panel among them, judged on small and
// ordinary screens at 100, 150 and 200 %: opened from a main window in the screen's top
// left corner, it lies wholly inside the work area, so its title bar with "Stay on top"
// and the close button and its status line are in view; and it keeps its panel's controls
// inside the window.

#include "app/LookPass.h"
#include "app/MainForm.h"
#include "look/IconGlyphs.h"
#include "app/shell/WindowPlacement.h"
#include "apps/speed/SpeedPanel.h"
#include "apps/tools/ToolWindow.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QAbstractScrollArea>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QPushButton>

using namespace pelidor;

namespace {

// One screen of the given size, all of it to work in (as the test platform's screen, whose
// work area bounds the windows' least sizes).
class OneScreen final : public IWindowSystem {
public:
    explicit OneScreen(QSize size) : FSize(size) {}
    TMonitorList Monitors() const override
    {
        return {{{0, 0, FSize.width(), FSize.height()}, {0, 0, FSize.width(), FSize.height()}}};
    }
    std::optional<QPoint> Pointer() const override { return QPoint(10, 10); }
    bool CanPlaceWindows() const override { return true; }

private:
    QSize FSize;
};

QRect WorkArea(QSize screen)
{
    return QRect(QPoint(0, 0), screen);
}

// Whether a control lies in a scroll area of the window (where it can be scrolled into view).
bool InScrollArea(const QWidget* control, const QWidget* window)
{
    for (const QWidget* w = control->parentWidget(); w && w != window; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return true;
    return false;
}

class ToolWindowFitTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override
    {
        QDir().mkpath(Env.ConfigFolder());
        pelidor::test::WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"),
                                      QByteArray("[View]\nTheme=graphite\n"));
        pelidor::testing::ResetLook();
        ApplyStartupLook();
        InstallSpeedTest();
    }
    void TearDown() override
    {
        CloseAllToolWindows();
        BuildSpeedHook() = nullptr;
        ShutdownSpeedTestsHook() = nullptr;
        SetWindowSystem(nullptr);
        ResetZoom();
        pelidor::testing::ResetLook();
        pelidor::test::ResetWindowState();
    }
    // Opens the tool from a main window at the screen's top left, as a person would, and
    // lets the first showing finish.
    static TToolWindow* Open(const QString& key)
    {
        EXPECT_TRUE(OpenToolWindow(key));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return FindToolWindow(key);
    }
};

}  // namespace

TEST_F(ToolWindowFitTest, EveryToolWindowOpensWhollyOnTheScreen)
{
    const QSize screens[] = {{1440, 900}, {1366, 768}, {1200, 760}, {800, 600}};
    for (const QSize screen : screens) {
        SetWindowSystem(std::make_shared<OneScreen>(screen));
        for (const int zoom : {100, 150, 200}) {
            pelidor::test::WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"),
                                          QStringLiteral("[View]\nTheme=graphite\nZoom=%1\n").arg(zoom).toUtf8());
            TMainForm main;  // takes the zoom of its settings
            main.move(0, 0);
            ASSERT_EQ(ContentZoomPercent(), zoom);
            for (const char* key : {"subnet", "numbers", "units", "speed"}) {
                const QString where = QStringLiteral("%1 at %2 % on %3 x %4")
                                          .arg(QLatin1String(key))
                                          .arg(zoom)
                                          .arg(screen.width())
                                          .arg(screen.height());
                QFile::remove(ToolsIniPath());  // no place from the round before
                TToolWindow* window = Open(QString::fromLatin1(key));
                ASSERT_NE(window, nullptr) << where.toStdString();
                EXPECT_TRUE(WorkArea(screen).contains(window->frameGeometry()))
                    << where.toStdString() << ": " << window->frameGeometry().x() << "," << window->frameGeometry().y()
                    << " " << window->frameGeometry().width() << " x " << window->frameGeometry().height();
                // The title bar's switch and the panel's buttons lie inside the window, or in
                // the body's scroll area where the window is smaller than the body.
                const QRect inside = window->rect();
                for (QWidget* control : window->findChildren<QWidget*>()) {
                    if (!control->isVisible() || !(qobject_cast<QPushButton*>(control) || qobject_cast<QCheckBox*>(control)))
                        continue;
                    const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
                    EXPECT_TRUE(inside.contains(at) || InScrollArea(control, window)) << where.toStdString() << ": "
                                                     << control->objectName().toStdString() << " "
                                                     << qobject_cast<QAbstractButton*>(control)->text().toStdString();
                }
                window->close();
                QApplication::processEvents();
            }
        }
    }
}

TEST_F(ToolWindowFitTest, APlaceFromALargerScreenComesBackInside)
{
    SetWindowSystem(std::make_shared<OneScreen>(QSize(800, 600)));
    QDir().mkpath(QFileInfo(ToolsIniPath()).absolutePath());
    WriteToolValues(QStringLiteral("Places"), {QStringLiteral("speed"), QStringLiteral("units")},
                    {QStringLiteral("300,200,1500,1100,0"), QStringLiteral("-900,400,-100,900,0")});
    TToolWindow* speed = Open(QStringLiteral("speed"));
    EXPECT_EQ(speed->frameGeometry(), QRect(0, 0, 800, 600));
    // A place on no screen is not used: the window opens where the cascade puts it.
    TToolWindow* units = Open(QStringLiteral("units"));
    EXPECT_TRUE(WorkArea(QSize(800, 600)).contains(units->frameGeometry())) << units->x() << "," << units->y();
}

// "Copy results" gets its icon from the look's pass after the window has taken the zoom:
// its caption and height follow the zoom as "Start" beside it does.
TEST_F(ToolWindowFitTest, TheCopyButtonFollowsTheZoomWithItsIcon)
{
    SetWindowSystem(std::make_shared<OneScreen>(QSize(1440, 900)));
    pelidor::test::WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"),
                                  QByteArray("[View]\nTheme=graphite\nZoom=150\n"));
    SetIconFontName(FindIconFont());
    InstallLookPass();
    TMainForm main;
    main.show();
    TToolWindow* window = Open(QStringLiteral("speed"));
    RunLookPass(main, false);
    QApplication::processEvents();
    QPushButton *copy = nullptr, *start = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("Copy results"))
            copy = button;
        else if (button->text() == QLatin1String("Start"))
            start = button;
    }
    ASSERT_TRUE(copy && start);
    EXPECT_EQ(QFontInfo(copy->font()).pixelSize(), QFontInfo(start->font()).pixelSize());
    EXPECT_EQ(copy->height(), start->height());
    SetIconFontName(QString());
}
