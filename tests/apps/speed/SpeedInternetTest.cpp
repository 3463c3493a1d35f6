// The internet speed test against the service's stand-in on 127.0.0.1, with short
// timings: the order of the notes, the ping without the server's own time, a stage that
// fails at once, stopping, and the shutdown of all tests.

#include "SpeedSupport.h"
#include "apps/speed/SpeedRules.h"
#include "apps/tools/ToolWindow.h"
#include "fixtures/SpeedFixture.h"

#include <QElapsedTimer>
#include <QUrl>

using namespace pelidor;
using namespace pelidor::test;
using K = TSpeedNoteKind;
using S = TSpeedStage;

namespace {

class SpeedInternet : public SpeedTestBase {
protected:
    void SetUp() override
    {
        SpeedTestBase::SetUp();
        WriteToolValues(QStringLiteral("speed"), {QStringLiteral("Service")}, {Service.BaseUrl() + QLatin1Char('/')});
    }
    bool Run(int ms = 15000)
    {
        Test = StartSpeedTest(QString(), Log.Notify());
        return PumpUntil([this] { return Log.Done(); }, ms);
    }

    SpeedFixture Service;
    NoteLog Log;
    ISpeedTestPtr Test;
};

}  // namespace

TEST_F(SpeedInternet, AWholeTestDeliversItsNotesInOrder)
{
    ASSERT_EQ(SpeedServiceBase(), Service.BaseUrl());  // the trailing "/" is dropped
    ASSERT_TRUE(Run());
    const std::vector<K> shape{K::snStage, K::snInfo,  K::snPing,      K::snStageDone, K::snStage, K::snSample,
                               K::snStageDone, K::snStage, K::snSample, K::snStageDone, K::snDone};
    EXPECT_EQ(Log.Shape(), shape);
    // The stand-in sends a cf-ray with a location, but it is not the public service.
    EXPECT_EQ(Log.Of(K::snInfo).front().Text, QUrl(Service.BaseUrl()).authority());

    const auto pings = Log.Of(K::snPing);
    ASSERT_EQ(pings.size(), 20u);
    for (size_t i = 0; i < pings.size(); ++i)
        EXPECT_EQ(pings[i].Seconds, double(i + 1));

    const auto stages = Log.Of(K::snStage);
    EXPECT_EQ(stages[1].Stage, S::ssDownload);
    EXPECT_EQ(stages[2].Stage, S::ssUpload);
    const auto done = Log.Of(K::snStageDone);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_GT(done[1].Value, 0);  // Mb/s over loopback
    EXPECT_GT(done[2].Value, 0);
    EXPECT_GT(Service.BytesSent.load(), 0);
    EXPECT_GT(Service.BytesReceived.load(), 0);
    // Samples are running speeds with their time in the stage, in order.
    double last = 0;
    for (const TSpeedNote& n : Log.Of(K::snSample)) {
        if (n.Stage == S::ssDownload) {
            EXPECT_GT(n.Seconds, last);
            last = n.Seconds;
        }
    }
}

TEST(SpeedService, TheWindowNamesTheServiceOfTheSetting)
{
    struct Case {
        const char* Service;
        const char* Location;
        const char* Info;
        const char* Target;
    } cases[] = {
        {"https://speed.cloudflare.com", "FRA", "Cloudflare, nearest server (FRA)", "the nearest Cloudflare speed test server"},
        {"https://Speed.Cloudflare.com", "", "Cloudflare, nearest server", "the nearest Cloudflare speed test server"},
        {"http://127.0.0.1:8123", "FRA", "127.0.0.1:8123", "the speed test service at 127.0.0.1:8123"},
        {"https://speed.example.net/test", "", "speed.example.net", "the speed test service at speed.example.net"},
        {"https://user:secret@speed.example.net", "", "speed.example.net", "the speed test service at speed.example.net"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpeedServiceInfo(QString::fromLatin1(c.Service), QString::fromLatin1(c.Location)),
                  QString::fromLatin1(c.Info)) << c.Service;
        EXPECT_EQ(SpeedServiceTarget(QString::fromLatin1(c.Service)), QString::fromLatin1(c.Target)) << c.Service;
    }
}

TEST_F(SpeedInternet, PingLeavesOutTheServersOwnTime)
{
    // Every answer waits 40 ms and says so: what is left is the way there and back.
    Service.AnswerDelayMs = 40;
    Service.ServerTimingMs = 40;
    Service.Ray = "8a1b2c3d";  // no location
    Service.DropDownloads = true;
    Service.DropUploads = true;
    ASSERT_TRUE(Run());
    const auto done = Log.Of(K::snStageDone);
    ASSERT_FALSE(done.empty());
    EXPECT_LT(done[0].Value, 30);

    // Without the header the same answers count whole.
    Log.Notes.clear();
    Service.ServerTimingMs = 0;
    ASSERT_TRUE(Run());
    ASSERT_FALSE(Log.Of(K::snStageDone).empty());
    EXPECT_GE(Log.Of(K::snStageDone)[0].Value, 39);
}

TEST_F(SpeedInternet, AStageThatFailsAtOnceEndsPastItsQuietMark)
{
    Service.DropDownloads = true;
    ASSERT_TRUE(Run());
    // The download fails; the upload still runs (an upload's bytes count as they go out).
    const std::vector<K> shape{K::snStage, K::snInfo, K::snPing,  K::snStageDone, K::snStage, K::snSample,
                               K::snError, K::snStage, K::snSample, K::snStageDone, K::snDone};
    EXPECT_EQ(Log.Shape(), shape);
    const auto errors = Log.Of(K::snError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Stage, S::ssDownload);
    EXPECT_FALSE(errors[0].Text.isEmpty());
    EXPECT_NE(errors[0].Text, QStringLiteral("Nothing could be sent or received."));  // the first failure's message
    // The stage ended just past 300 ms, not at its 800 ms end.
    double lastDownload = 0;
    for (const TSpeedNote& n : Log.Of(K::snSample))
        if (n.Stage == S::ssDownload)
            lastDownload = n.Seconds;
    EXPECT_GT(lastDownload, 0.3);
    EXPECT_LT(lastDownload, 0.7);  // the stage would run to 0.8
}

TEST_F(SpeedInternet, AFailedPingEndsTheTestWithItsError)
{
    Service.DropAll = true;
    ASSERT_TRUE(Run());
    const std::vector<K> shape{K::snStage, K::snError, K::snDone};
    EXPECT_EQ(Log.Shape(), shape);
    EXPECT_EQ(Service.Downloads.load(), 0);
}

TEST_F(SpeedInternet, StopDuringThePingDeliversNothingMore)
{
    Service.AnswerDelayMs = 20;
    Test = StartSpeedTest(QString(), Log.Notify());
    ASSERT_TRUE(PumpUntil([this] { return !Log.Of(K::snPing).empty(); }, 5000));
    Test->Stop();
    const size_t seen = Log.Notes.size();
    ASSERT_TRUE(PumpUntil([] { return SpeedThreadCount() == 0; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(Log.Notes.size(), seen);
    EXPECT_TRUE(Log.Of(K::snStageDone).empty());
    EXPECT_TRUE(Log.Of(K::snDone).empty());
}

TEST_F(SpeedInternet, AfterShutdownANewTestIsStoppedFromTheStart)
{
    ShutdownSpeedTests(3000);
    Test = StartSpeedTest(QString(), Log.Notify());
    EXPECT_TRUE(Test->Stopped());
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(Log.Notes.empty());
    EXPECT_EQ(Service.Downloads.load(), 0);
}
