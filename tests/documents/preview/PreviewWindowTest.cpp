// The preview's own window: where it opens, what closing it keeps and lets go, and its two
// tick boxes.

#include "documents/preview/PreviewWindow.h"

#include "core/ComputerSettings.h"
#include "documents/preview/FilePreview.h"
#include "support/OneMonitor.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// Closing makes the window free itself, so the fixture holds it in a QPointer, which turns null
// when that happens.
class PreviewWindowTest : public EnvTest {
protected:
    void SetUp() override { SetWindowSystem(std::make_shared<OneMonitor>()); }
    void TearDown() override
    {
        // Null after a test whose window has already gone, and deleting null does nothing. The
        // window goes before its window system is taken away.
        delete Window.data();
        SetWindowSystem(nullptr);
    }
    TPreviewWindow& Open(const QString& stored)
    {
        // A null text leaves the stored value as it is, while an empty one is written. Open({}) is
        // the first kind, the case "" the second.
        if (!stored.isNull())
            WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("PreviewWindow"), stored);
        Window = TPreviewWindow::CreateWindow();
        return *Window;
    }
    static QString Stored() { return ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("PreviewWindow")); }
    QPointer<TPreviewWindow> Window;
};

TEST_F(PreviewWindowTest, OpensAtItsStoredPlaceElseCentredAt720By640)
{
    // The free area is 1920 by 1040, which puts the window at 600 from the left and 200 from the
    // top.
    const QRect centred((1920 - 720) / 2, (1040 - 640) / 2, 720, 640);
    // The stored numbers are left, top, right and bottom, so 100,120,900,820 is 800 wide and 700
    // high.
    const struct {
        const char* Stored;
        QRect Expected;
    } cases[] = {
        {"100,120,900,820", QRect(100, 120, 800, 700)},
        {"100,120,900", centred},                  // three numbers
        {"100,120,900,820,5", centred},            // five
        {"5000,5000,5800,5700", centred},          // on a monitor that is gone
        {"100,120,200,150", centred},              // too small to be a window's place
        {"", centred},
    };
    for (const auto& c : cases) {
        TPreviewWindow& window = Open(QString::fromLatin1(c.Stored));
        EXPECT_EQ(window.geometry(), c.Expected) << c.Stored;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Preview - Pelidorion"));
        EXPECT_TRUE(window.Following()) << "it follows the pick from the start";
        // The next Open overwrites the pointer, so this window has to go first.
        delete Window.data();
    }
}

TEST_F(PreviewWindowTest, ClosingKeepsThePlaceThenLetsGoOfTheFileThenSaysGone)
{
    TPreviewWindow& window = Open(QStringLiteral("300,200,1100,900"));
    window.show();
    window.Preview()->ShowFile(Env.Path(QStringLiteral("offer.pdf")));
    QString storedWhenGone;
    bool loadingWhenGone = true;
    int gone = 0;
    // The values are taken inside the callback, because the order is what is tested: the place is
    // stored and the loading stopped before it runs.
    window.OnGone = [&](TPreviewWindow* w) {
        ++gone;
        EXPECT_EQ(w, &window);
        storedWhenGone = Stored();
        loadingWhenGone = w->Preview()->LoadTimerActive() || w->Preview()->Loading();
    };
    window.setGeometry(QRect(350, 260, 640, 480));
    window.close();
    EXPECT_EQ(gone, 1);
    // Right is 350 + 640 = 990 and bottom 260 + 480 = 740.
    EXPECT_EQ(storedWhenGone, QStringLiteral("350,260,990,740"));
    EXPECT_FALSE(loadingWhenGone) << "the pane lets go of its file before the page hears of it";
    // No event loop runs here, so the deferred deletion is delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Window.isNull()) << "the window frees itself";
}

TEST_F(PreviewWindowTest, AMaximisedWindowKeepsItsRestoredPlace)
{
    TPreviewWindow& window = Open(QStringLiteral("300,200,1100,900"));
    window.showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(window.isMaximized());
    // Had maximising not changed the geometry, the last check would pass even with the wrong place
    // stored.
    ASSERT_NE(window.geometry(), QRect(300, 200, 800, 700));
    window.close();
    EXPECT_EQ(Stored(), QStringLiteral("300,200,1100,900"));
}

TEST_F(PreviewWindowTest, TheTickBoxesTellThePageAndKeepTheWindowOnTop)
{
    TPreviewWindow& window = Open({});
    window.show();
    QList<bool> heard;
    window.OnFollow = [&](TPreviewWindow* w) { heard << w->Following(); };
    window.FollowBox()->setChecked(false);
    window.FollowBox()->setChecked(true);
    // One call for each change, and the box already has its new state when the callback asks.
    EXPECT_EQ(heard, (QList<bool>{false, true}));
    window.OnTopBox()->setChecked(true);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible()) << "changing the hint does not hide the window";
    window.OnTopBox()->setChecked(false);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Whether it stays on top is not kept: a new window starts without it.
    window.close();
    EXPECT_FALSE(Open({}).OnTopBox()->isChecked());
}

TEST(PreviewPlace, FourCommaSeparatedPartsEachANumberOrZero)
{
    // The number of parts decides between true and false; a part that is no number becomes 0 and
    // does not fail the whole.
    int place[4] = {};
    EXPECT_TRUE(ParsePreviewPlace(QStringLiteral("1,2,3,4"), place));
    EXPECT_EQ(place[3], 4);
    EXPECT_TRUE(ParsePreviewPlace(QStringLiteral("1,x,3,4"), place));
    EXPECT_EQ(place[1], 0);
    EXPECT_FALSE(ParsePreviewPlace(QStringLiteral("1,2,3"), place));
    EXPECT_FALSE(ParsePreviewPlace(QString(), place));
}

}  // namespace
