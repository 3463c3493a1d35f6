#pragma once
// The speed test: ping, jitter, download and upload measured on a thread of its own,
// against the public speed-test service over HTTPS (no host) or against another copy of
// the program on the local network (a host name or address, SpeedLocal.h). Progress and
// results arrive as notes on the UI thread; after Stop no note reaches the callback, not
// even one already queued. Download and upload run four workers for a fixed time and
// report running speeds about four times a second; the reported stage speed leaves out
// the first two seconds.
//
// Every length of time the test waits or measures comes from one timing table, so that
// tests run the whole test in a second or two; the program keeps the defaults.

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

namespace pelidor {

enum class TSpeedStage { ssPing, ssDownload, ssUpload };
enum class TSpeedNoteKind { snStage, snPing, snSample, snStageDone, snInfo, snError, snDone };

struct TSpeedNote {
    TSpeedNoteKind Kind = TSpeedNoteKind::snStage;
    TSpeedStage Stage = TSpeedStage::ssPing;
    double Value = 0;    // ms of a ping try or the median; Mb/s of a sample or a stage
    double Value2 = 0;   // the jitter of a ping stage
    double Seconds = 0;  // the try's number, or the seconds since the stage began
    QString Text;        // where the test goes, or the error
};

// Called on the UI thread only.
using TSpeedNotify = std::function<void(const TSpeedNote&)>;

class ISpeedTest {
public:
    virtual ~ISpeedTest() = default;
    virtual void Stop() = 0;
    // True after Stop, and for every test once ShutdownSpeedTests ran.
    virtual bool Stopped() const = 0;
};
using ISpeedTestPtr = std::shared_ptr<ISpeedTest>;

// Starts a test (UI thread). An empty or blank host tests the internet. Never fails:
// problems arrive as snError notes, and every test that was not stopped ends with snDone.
ISpeedTestPtr StartSpeedTest(const QString& host, TSpeedNotify notify);

// Test threads, partner listeners and served connections alive now.
int SpeedThreadCount();
// Stops every test and the partner listener for the rest of the process, then waits up to
// the time (in steps of 20 ms) for their threads to end.
void ShutdownSpeedTests(int ms);

// The lengths of time of the test, in milliseconds.
struct TSpeedTimings {
    int StageMs = 10000;        // measuring time of a download or upload stage
    int SampleMs = 250;         // between samples
    int WarmUpMs = 2000;        // left out of the stage's speed
    int LoopMs = 50;            // the measuring loop's sleep
    int QuietEndMs = 4000;      // a stage without a byte and with a worker error ends here
    int PingPauseMs = 50;       // between ping tries
    int RetryPauseMs = 300;     // after a failed internet request
    int WindowMs = 1000;        // a sample's speed is over at least this much time
    // The local protocol.
    int Port = 47201;           // of the partner listener and of the test
    int ConnectMs = 4000;       // testing side: connect
    int TransferMs = 8000;      // testing side: each send and receive
    int ServeTimeoutMs = 5000;  // serving side: each send and receive
    int HelloMs = 5000;         // serving side: the whole hello, from the connection
    int ServeSecondMs = 1000;   // serving side: one of the hello's seconds
    int UploadGraceMs = 5000;   // serving side: an upload is heard this much longer
    int EchoMs = 60000;         // serving side: a ping connection is echoed this long
    int AcceptWaitMs = 500;     // the listener's wait for a connection
};
const TSpeedTimings& SpeedTimings();

// The base address of the speed-test service ("tools.ini" [speed] "Service").
QString SpeedServiceBase();
inline const QString kDefaultSpeedService = QStringLiteral("https://speed.cloudflare.com");
// Whom an internet test measures against, as the window's texts name it: "the nearest
// Cloudflare speed test server" for the default service, else "the speed test service
// at " and the service's host (with its port when it has one).
QString SpeedServiceTarget(const QString& service);
inline const QString kDefaultSpeedTarget = QStringLiteral("the nearest Cloudflare speed test server");
// The line the panel shows over the dial: for the default service "Cloudflare, nearest
// server" and the location of its cf-ray header in brackets (none when empty); for any
// other the service's host (with its port), which says nothing of a location.
QString SpeedServiceInfo(const QString& service, const QString& rayLocation);

// A device that swallows what is written (answer bodies of the internet test).
class TSinkStream final : public QIODevice {
public:
    TSinkStream() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return 0; }
    qint64 writeData(const char*, qint64 count) override { return count; }
};

// A read-only device of a given length made of the junk block over and over (upload
// bodies of the internet test).
class TJunkStream final : public QIODevice {
public:
    explicit TJunkStream(qint64 size) : FSize(size) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    qint64 size() const override { return FSize; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 count) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 FSize;
    qint64 FPos = 0;
};

namespace testing {
// Replaces the timings (the defaults when called without).
void SetSpeedTimings(const TSpeedTimings& timings = TSpeedTimings());
// Stops the partner listener, waits for every speed thread and clears the shutdown flag.
void ResetSpeedTests();
}  // namespace testing

}  // namespace pelidor
