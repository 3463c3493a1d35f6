// The fetching process of the website's version file and the window's side of it.

#include "app/update/VersionFetch.h"

#include "platform/Errors.h"
#include "platform/Http.h"

#include <QProcess>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace pelidor {

namespace {

// Gets the body of a web address, either directly or through a child process that makes the same
// request. FetchVersionBody chooses by the program path set beforehand, where an empty path means
// a direct request. In the child, RunVersionFetch calls the same FetchHere and reports back
// through standard output, standard error and its exit code, which FetchInProcess turns into a
// body or an exception.
constexpr int kStartLimitMs = 10000;
// Longer than the request's own limits allow an answer that keeps coming to take.
constexpr int kFetchLimitMs = 60000;

std::mutex gProgramLock;
QString gProgram;

QString Program()
{
    // Returns a copy made under the lock, so the lock is not held during a fetch.
    std::lock_guard<std::mutex> lock(gProgramLock);
    return gProgram;
}

QByteArray FetchHere(const QString& address)
{
    THttpClient client;
    client.SetConnectTimeout(10000);
    client.SetAnswerTimeout(15000);
    client.SetAnswerLimit(1 << 20);
    client.SetHeader(QStringLiteral("Accept"), QStringLiteral("application/json"));
    const THttpResponse response = client.Get(address);
    // Any status but 200 is a failure, other 2xx codes included: a 204 raises "The website
    // answered 204."
    if (response.Status != 200)
        throw Exception(QStringLiteral("The website answered %1.").arg(response.Status));
    return response.Body;
}

QByteArray FetchInProcess(const QString& program, const QString& address)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({QString::fromLatin1(VersionFetchSwitch), address});
    // Its standard input stays open while this side waits; its end tells the process to go.
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(kStartLimitMs))
        throw Exception(QStringLiteral("The version check could not be started (%1).").arg(process.errorString()));
    if (!process.waitForFinished(kFetchLimitMs)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        process.waitForFinished(kStartLimitMs);
        throw Exception(QStringLiteral("The website did not answer within a minute."));
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return process.readAllStandardOutput();
    const QString why = QString::fromUtf8(process.readAllStandardError()).trimmed();
    // Only exit code 1 promises a readable reason. A crash, code 2 or an empty reason gets the
    // general sentence below.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 1 && !why.isEmpty())
        throw Exception(why);
    throw Exception(QStringLiteral("The version check ended unexpectedly."));
}

}  // namespace

int RunVersionFetch(int argc, char** argv)
{
    // The three are the program, the switch and the address. With -1 the caller knows that this is
    // not a fetching process.
    if (argc != 3 || std::strcmp(argv[1], VersionFetchSwitch) != 0)
        return -1;
    // The program that started this one going closes its end of the standard input.
    std::thread([] {
        // No events are requested, so waiting input does not wake the poll; a hang-up is reported
        // regardless. The loop only repeats a wait that a signal interrupted, then _exit ends the
        // process even in the middle of a request.
        pollfd closed{STDIN_FILENO, 0, 0};
        while (::poll(&closed, 1, -1) < 0 && errno == EINTR) {
        }
        ::_exit(2);
    }).detach();
    try {
        const QByteArray body = FetchHere(QString::fromLocal8Bit(argv[2]));
        // The flush counts as well: fwrite may only have filled the buffer, and a body cut short
        // must not end with code 0.
        const bool written = std::fwrite(body.constData(), 1, size_t(body.size()), stdout) == size_t(body.size()) &&
                             std::fflush(stdout) == 0;
        return written ? 0 : 2;
    } catch (const std::exception& e) {
        const QByteArray why = ExceptionMessage(e).toUtf8();
        std::fwrite(why.constData(), 1, size_t(why.size()), stderr);
        std::fflush(stderr);
        return 1;
    }
}

void FetchVersionsWithThisProgramFile()
{
    // On Linux this link leads to the running program itself, even after its file has been
    // replaced on disk.
    testing::SetVersionFetchProgram(QStringLiteral("/proc/self/exe"));
}

QByteArray FetchVersionBody(const QString& address)
{
    // Read once, so that the test and the start use the same path even if another thread changes
    // it.
    const QString program = Program();
    return program.isEmpty() ? FetchHere(address) : FetchInProcess(program, address);
}

namespace testing {
void SetVersionFetchProgram(const QString& program)
{
    std::lock_guard<std::mutex> lock(gProgramLock);
    gProgram = program;
}
}  // namespace testing

}  // namespace pelidor
