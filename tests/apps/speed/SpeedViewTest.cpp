// The dial, the graph and the speed-test panel: the dial's scale and glide, where the
// graph puts its points, and how the panel shows made-up notes of a test it started
// through a stand-in starter.

#include "SpeedSupport.h"
#include "apps/speed/SpeedGauge.h"
#include "apps/speed/SpeedGraph.h"
#include "apps/speed/SpeedPanel.h"
#include "apps/speed/SpeedRules.h"
#include "apps/tools/ToolWindow.h"
#include "core/Remote.h"

#include <QImage>

using namespace pelidor;
using namespace pelidor::test;
using K = TSpeedNoteKind;
using S = TSpeedStage;

namespace {

// The defaults describe the ping stage, so Note(K::snStage) alone starts a ping. A note with a
// text has to spell out both values as 0 before it.
TSpeedNote Note(K kind, S stage = S::ssPing, double value = 0, double value2 = 0, const QString& text = {})
{
    TSpeedNote n;
    n.Kind = kind;
    n.Stage = stage;
    n.Value = value;
    n.Value2 = value2;
    n.Text = text;
    return n;
}

// True when anything but the background was painted.
bool PaintsSomething(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The empty render flags leave out the window background and child widgets. With Qt's defaults
    // the background would be painted too, and a widget that draws nothing of its own could still
    // leave pixels that are not transparent.
    w.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

// A flag the panel holds while its test "runs".
class FakeTest final : public ISpeedTest {
public:
    void Stop() override { FStopped = true; }
    bool Stopped() const override { return FStopped; }
    // A plain bool is enough because these tests stop the fake on the thread that reads it.
    bool FStopped = false;
};

// Wires a real panel to fields the tests can read. No speed test runs behind it: the starter hands
// out a FakeTest and drops the notify callback, and the tests play the part of the worker by
// passing notes to HandleNote. Google Test builds the fixture before SetUp, so the panel exists
// before the short timings are set, and TearDown runs while the panel is still alive.
class SpeedPanelTest : public SpeedTestBase {
protected:
    SpeedPanelTest()
        : Panel(nullptr, [this](const QString& text, bool isError) {
              Status = text;
              StatusIsError = isError;
          })
    {
        // Test shares ownership of the fake given to the panel, so a test can still ask whether it
        // was stopped. Starts tells a refused StartTest from one that got through.
        Panel.SetStarter([this](const QString& host, TSpeedNotify notify) {
            StartedHost = host;
            Test = std::make_shared<FakeTest>();
            ++Starts;
            return Test;
        });
        Panel.resize(640, 600);
    }
    void Feed(std::initializer_list<TSpeedNote> notes)
    {
        for (const TSpeedNote& n : notes)
            Panel.HandleNote(n);
    }
    // Leaves the panel as it is after a good ping: a server name, a ping of 3.14 ms and a jitter
    // of 12.6 ms. Tests of the later stages call it right after StartTest.
    void PingDone() { Feed({Note(K::snStage), Note(K::snInfo, S::ssPing, 0, 0, QStringLiteral("Pelidorion on PC2")),
                            Note(K::snStageDone, S::ssPing, 3.14, 12.6)}); }

    // Panel is declared last, so it is built after the fields its callbacks write to and destroyed
    // before them. Moving it up would let a callback reach a field that is already gone.
    QString Status;
    bool StatusIsError = false;
    QString StartedHost;
    int Starts = 0;
    std::shared_ptr<FakeTest> Test;
    TSpeedPanel Panel;
};

}  // namespace

TEST(SpeedGauge, KeepsTheTenGigabitScaleUntilReset)
{
    TSpeedGauge gauge;
    gauge.SetSpeed(100);
    // Target is a fraction of the whole dial, and multiplying by 7 turns it into sevenths. On the
    // first scale, which ends at 1000, a speed of 100 sits at 5/7.
    EXPECT_NEAR(gauge.Target() * 7, 5, 1e-9);
    // 1200 is past the end of the first scale and switches the dial to the larger one. The later
    // 100 does not switch it back: it now sits at 3/7, so the dial does not jump between scales
    // while a speed swings around 1000.
    gauge.SetSpeed(1200);
    EXPECT_TRUE(gauge.TenGig());
    EXPECT_EQ(gauge.BigText(), QStringLiteral("1,200"));
    gauge.SetSpeed(100);
    EXPECT_NEAR(gauge.Target() * 7, 3, 1e-9);
    EXPECT_EQ(gauge.Shown(), 0);  // only Glide moves the dial
    gauge.Reset();
    EXPECT_FALSE(gauge.TenGig());
    EXPECT_EQ(gauge.BigText(), QStringLiteral("0"));
    EXPECT_EQ(gauge.UnitText(), QStringLiteral("Mb/s"));
}

TEST(SpeedGauge, GlidesInStepsThenSnapsAndStops)
{
    TSpeedGauge gauge;
    gauge.SetSpeed(1000);  // the whole scale
    int moving = 0;
    // Glide returns true while the dial is still under way. The call that snaps it onto the target
    // returns false and is not counted, so the whole way takes 19 calls.
    while (gauge.Glide())
        ++moving;
    EXPECT_EQ(moving, 18);  // 18 moving steps, then the snap
    EXPECT_EQ(gauge.Shown(), gauge.Target());
    EXPECT_FALSE(gauge.Glide());
    EXPECT_EQ(gauge.Shown(), 1);
}

TEST(SpeedGauge, TooSmallADialDrawsNothing)
{
    // Width and height each have their own limit: 75 fails although the height is ample, 57 fails
    // although the width is, and 76 by 58 just passes both.
    EXPECT_LT(GaugeRadius(75, 200), 30);
    EXPECT_LT(GaugeRadius(200, 57), 30);
    EXPECT_GE(GaugeRadius(76, 58), 30);
    TSpeedGauge gauge;
    gauge.resize(70, 200);
    EXPECT_FALSE(PaintsSomething(gauge));
    gauge.resize(200, 160);
    EXPECT_TRUE(PaintsSomething(gauge));
}

TEST(SpeedGraph, PointsAreHeldAtTheEdges)
{
    // The plot keeps 48 pixels free on the left, 20 at the top, 8 on the right and 18 at the
    // bottom, which leaves 400 by 102 of the 456 by 140.
    const QRectF plot = GraphPlotArea(456, 140);
    ASSERT_EQ(plot, QRectF(QPointF(48, 20), QPointF(448, 122)));
    // The x scale runs from 0 to 10 and the y scale from 0 to the given top of 50. So 5 lands at
    // 48 + 400 * 5 / 10 = 248, and 25 at 122 - 102 * 25 / 50 = 71, since y grows downwards. Values
    // past either scale are held at the edge.
    EXPECT_EQ(GraphPointAt(plot, 50, {5, 25}), QPointF(248, 71));
    EXPECT_EQ(GraphPointAt(plot, 50, {12, 25}).x(), plot.right());
    EXPECT_EQ(GraphPointAt(plot, 50, {5, 80}).y(), plot.top());
    EXPECT_TRUE(GraphPlotArea(87, 140).isEmpty());
    EXPECT_TRUE(GraphPlotArea(400, 57).isEmpty());

    TSpeedGraph graph;
    EXPECT_EQ(graph.Top(), 1);  // an empty graph is scaled 0 to 1
    graph.Add(false, 1, 42);
    graph.Add(true, 1, 3);
    // The top is taken from the largest value and rounded up, here from 42 to 50. The first
    // argument of Add picks the line: false for download, true for upload.
    EXPECT_EQ(graph.Top(), 50);
    EXPECT_EQ(graph.Down().size(), 1u);
    EXPECT_EQ(graph.Up().size(), 1u);
    graph.Clear();
    EXPECT_TRUE(graph.Down().empty());
}

TEST_F(SpeedPanelTest, LocalModeNeedsAHost)
{
    Panel.SetLocal(true);
    // A host of blanks counts as empty, so the starter must not be called at all. The host below
    // is trimmed the same way before it is passed on and shown.
    Panel.SetHost(QStringLiteral("   "));
    Panel.StartTest();
    EXPECT_EQ(Starts, 0);
    EXPECT_EQ(Status, QStringLiteral("Type the name or address of the other computer first."));
    EXPECT_TRUE(StatusIsError);

    Panel.SetHost(QStringLiteral(" PC2 "));
    Panel.StartTest();
    EXPECT_EQ(StartedHost, QStringLiteral("PC2"));
    EXPECT_EQ(Status, QStringLiteral("Testing the speed to PC2..."));
    EXPECT_TRUE(Panel.Running());
    EXPECT_EQ(Panel.StartCaption(), QStringLiteral("Stop"));
    // Ping and jitter, columns 0 and 1, come from the same stage and so wait together.
    EXPECT_TRUE(Panel.SpinnerShown(0));
    EXPECT_TRUE(Panel.SpinnerShown(1));
    Panel.StartTest();  // nothing while a test runs
    EXPECT_EQ(Starts, 1);
}

TEST_F(SpeedPanelTest, AWholeTestEndsWithItsResults)
{
    Panel.StartTest();
    EXPECT_EQ(StartedHost, QString());
    PingDone();
    // The decimals shrink as the value grows: 3.14 becomes 3.1 and 12.6 becomes 13. Speeds do
    // likewise, with 5.00, 94.3 and 1,234 in these tests.
    EXPECT_EQ(Panel.ValueText(0), QStringLiteral("3.1 ms"));
    EXPECT_EQ(Panel.ValueText(1), QStringLiteral("13 ms"));
    EXPECT_FALSE(Panel.SpinnerShown(0));
    Feed({Note(K::snStage, S::ssDownload)});
    EXPECT_TRUE(Panel.SpinnerShown(2));
    // A running stage shows an empty text, unlike the "-" of a value that has no result.
    EXPECT_EQ(Panel.ValueText(2), QString());
    Feed({Note(K::snSample, S::ssDownload, 80), Note(K::snStageDone, S::ssDownload, 94.25), Note(K::snStage, S::ssUpload)});
    EXPECT_TRUE(Panel.Gauge()->Upload());
    Feed({Note(K::snSample, S::ssUpload, 20), Note(K::snStageDone, S::ssUpload, 1234.4)});
    // Each line has one point because only the samples are drawn. The stage results, 94.25 and
    // 1234.4, are not added to the graph.
    EXPECT_EQ(Panel.Graph()->Down().size(), 1u);
    EXPECT_EQ(Panel.Graph()->Up().size(), 1u);
    Feed({Note(K::snDone)});

    EXPECT_FALSE(Panel.Running());
    EXPECT_FALSE(StatusIsError);
    EXPECT_TRUE(Status.startsWith(QStringLiteral("Done: Internet speed test (Pelidorion on PC2), ")));
    EXPECT_TRUE(Status.endsWith(QStringLiteral(", Download 94.3 Mb/s, Upload 1,234 Mb/s, Ping 3.1 ms, Jitter 13 ms")))
        << Status.toStdString();
    EXPECT_TRUE(Panel.CopyEnabled());
    EXPECT_EQ(Panel.StartCaption(), QStringLiteral("Start"));
    // The dial ends on the download in its colour.
    EXPECT_FALSE(Panel.Gauge()->Upload());
    EXPECT_EQ(Panel.Gauge()->BigText(), QStringLiteral("94.3"));

    // The timer runs until the dial has settled, then stops.
    EXPECT_TRUE(Panel.TimerActive());
    // The ticks are given by hand instead of waiting for the timer. The limit of 40 is well above
    // the 19 calls a glide over the whole scale takes, and it keeps a dial that never settles from
    // hanging the test.
    for (int i = 0; i < 40 && Panel.TimerActive(); ++i)
        Panel.GlideTimer();
    EXPECT_FALSE(Panel.TimerActive());

    Panel.CopyResults();
    EXPECT_EQ(Status, QStringLiteral("Copied the results."));
    const QStringList lines = ClipboardText().split(QStringLiteral("\r\n"));
    // Five parts mean four line breaks between them; a line break at the end would make a sixth.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Internet speed test (Pelidorion on PC2), ")));
    EXPECT_EQ(lines[1], QStringLiteral("Download 94.3 Mb/s"));
}

// The values shown are the last test's: another mode clears them, and a host typed after a
// local test does not rename the test that gave them.
TEST_F(SpeedPanelTest, ResultsStayWithTheTestThatGaveThem)
{
    Panel.SetLocal(true);
    Panel.SetHost(QStringLiteral("PC2"));
    Panel.StartTest();
    PingDone();
    Feed({Note(K::snStageDone, S::ssDownload, 94.25), Note(K::snDone)});
    // Only the host box changes here. The copied heading must still name PC2, so the panel has to
    // keep the host of the finished test apart from what is typed now.
    Panel.SetHost(QStringLiteral("PC3"));
    Panel.CopyResults();
    EXPECT_TRUE(ClipboardText().startsWith(QStringLiteral("Speed test to PC2 (Pelidorion on PC2), ")))
        << ClipboardText().toStdString();

    Panel.SetLocal(true);  // the same mode again keeps them
    EXPECT_EQ(Panel.ValueText(2), QStringLiteral("94.3 Mb/s"));
    Panel.SetLocal(false);
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(Panel.ValueText(column), QStringLiteral("-")) << column;
    EXPECT_EQ(Panel.ServerText(), QString());
    EXPECT_FALSE(Panel.CopyEnabled());
    EXPECT_EQ(Panel.Gauge()->BigText(), QStringLiteral("0"));
    EXPECT_TRUE(Panel.Graph()->Down().empty());
}

TEST_F(SpeedPanelTest, AFailedPingEndsWithItsError)
{
    Panel.StartTest();
    Feed({Note(K::snStage), Note(K::snError, S::ssPing, 0, 0, QStringLiteral("Could not reach it.")), Note(K::snDone)});
    EXPECT_EQ(Status, QStringLiteral("Could not reach it."));
    EXPECT_TRUE(StatusIsError);
    EXPECT_FALSE(Panel.CopyEnabled());
    EXPECT_EQ(Panel.ValueText(0), QStringLiteral("-"));
    EXPECT_EQ(Panel.ValueText(1), QStringLiteral("-"));

    // No error text at all: the panel's own sentence.
    Panel.StartTest();
    // The first test has ended with its snDone, so this start is accepted. The error text of that
    // test must not carry over into this one.
    Feed({Note(K::snStage), Note(K::snDone)});
    EXPECT_EQ(Status, QStringLiteral("The test did not work."));
    EXPECT_TRUE(StatusIsError);
}

TEST_F(SpeedPanelTest, AStageErrorEmptiesOnlyItsValue)
{
    Panel.StartTest();
    PingDone();
    // The error belongs to the download alone, so the upload still runs and its result is enough
    // for a "Done" status.
    Feed({Note(K::snStage, S::ssDownload), Note(K::snError, S::ssDownload, 0, 0, QStringLiteral("Nothing could be sent or received.")),
          Note(K::snStage, S::ssUpload), Note(K::snStageDone, S::ssUpload, 5), Note(K::snDone)});
    EXPECT_EQ(Panel.ValueText(2), QStringLiteral("-"));
    EXPECT_EQ(Panel.ValueText(3), QStringLiteral("5.00 Mb/s"));
    EXPECT_FALSE(StatusIsError);  // there is an upload result
    EXPECT_TRUE(Status.startsWith(QStringLiteral("Done: ")));
    EXPECT_EQ(Panel.Gauge()->BigText(), QStringLiteral("0"));  // no download: the dial is reset
}

TEST_F(SpeedPanelTest, StopDuringTheDownloadKeepsThePing)
{
    Panel.StartTest();
    PingDone();
    Feed({Note(K::snStage, S::ssDownload), Note(K::snSample, S::ssDownload, 50)});
    Panel.StopTest();
    EXPECT_TRUE(Test->Stopped());
    EXPECT_EQ(Status, QStringLiteral("Test stopped."));
    EXPECT_FALSE(StatusIsError);
    // The stage that was cut short is left empty, while the finished ping stays and is enough to
    // allow copying.
    EXPECT_EQ(Panel.ValueText(2), QString());
    EXPECT_EQ(Panel.ValueText(0), QStringLiteral("3.1 ms"));
    EXPECT_TRUE(Panel.CopyEnabled());
    EXPECT_FALSE(Panel.SpinnerShown(2));
    // A late done of the stopped test changes nothing.
    Feed({Note(K::snDone)});
    EXPECT_EQ(Status, QStringLiteral("Test stopped."));
}

TEST_F(SpeedPanelTest, PartnerBoxOpensThePortOrClearsItself)
{
    Panel.SetLocal(true);
    Panel.SetPartnerBox(true);
    EXPECT_TRUE(PartnerListenerActive());
    EXPECT_EQ(Status, QStringLiteral("Other computers can now test against this one while this window is open."));
    EXPECT_TRUE(Panel.PartnerInfo().startsWith(QStringLiteral("On. On the other computer type: ")));
    Panel.SetPartnerBox(false);
    EXPECT_FALSE(PartnerListenerActive());
    EXPECT_EQ(Status, QStringLiteral("Other computers can no longer test against this one."));

    // Another program holds the port: the box clears itself and says why.
    TTcpListener other;
    // The box was just cleared, so the port is free again for this listener. It is the port from
    // the fixture's timings, the same one the panel tries next.
    other.Listen(SpeedTimings().Port);
    Status.clear();
    Panel.SetPartnerBox(true);
    EXPECT_FALSE(Panel.PartnerBoxOn());
    EXPECT_TRUE(StatusIsError);
    EXPECT_TRUE(Status.startsWith(QStringLiteral("Could not open port 47201: "))) << Status.toStdString();
    QString name;
    // The expected text is built from what this computer reports, so the test does not depend on
    // the machine. Without an IPv4 address the bracketed part is left out.
    const QString address = LocalIPv4Address(name);
    EXPECT_EQ(Panel.PartnerInfo(),
              QStringLiteral("Off. This computer is ") + name + (address.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(address)));
}

TEST_F(SpeedPanelTest, ClosingThePanelStopsItsTestAndListener)
{
    // The panel is made with new so that it can be destroyed in the middle of the test. The shared
    // pointer outside keeps the fake alive after that, which makes the Stopped check below valid.
    auto* panel = new TSpeedPanel(nullptr, {});
    std::shared_ptr<FakeTest> test;
    panel->SetStarter([&test](const QString&, TSpeedNotify) {
        test = std::make_shared<FakeTest>();
        return test;
    });
    panel->StartTest();
    panel->SetLocal(false);
    panel->SetPartnerBox(true);
    ASSERT_TRUE(PartnerListenerActive());
    delete panel;
    EXPECT_TRUE(test->Stopped());
    EXPECT_FALSE(PartnerListenerActive());
}
