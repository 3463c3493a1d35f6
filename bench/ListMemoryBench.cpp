// The resident memory of the program with a large computer list, against the anchor of the
// same program started on the sample data, both in the same run.
//
// The road is the program's own: each run gets fresh temporary folders holding the
// settings of Standalone mode with RMM data and a stored download (the sealed cache the
// RMM sync writes) of generated computers; the program (build/pelidor, offscreen) starts,
// reads the download through its local back end, prepares the list, shows it on every
// page and keeps it. This is what a technician without the server gets, and the one road
// that includes reading and unsealing the stored download and the quiet re-reads after it.
// The anchor runs start the same program with the sample data. Resident memory (VmRSS) is
// read once the window is shown, the program has gone quiet (the list read and shown), its
// first update check is logged and the settle time has passed; the peak is VmHWM.
//
//   ListMemoryBench [computers ...] [--runs=5] [--settle=30] [--program=path]
//   ListMemoryBench computers --prepare=folder   (only writes the folders, for a memory profiler:
//       HOME, XDG_CONFIG_HOME and XDG_DATA_HOME are the folder's subfolders of those names)
//
// Prints every run, then the medians: resident and peak memory with the computers, the
// same for the sample data, their ratio, and the memory above the sample data per computer.

#include "../tests/fixtures/SyntheticComputers.h"

#include "core/Settings.h"
#include "platform/DateTime.h"
#include "sources/SyncroCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pelidor;

namespace {

struct TMemory {
    double RssMb = 0;
    double PeakMb = 0;
    double AnonMb = 0;  // the resident memory that no file backs: heaps, stacks
    bool Shown = false;
};

// VmRSS and VmHWM of a process in megabytes (10^6 bytes); 0 when it is gone.
TMemory ReadMemory(qint64 pid)
{
    TMemory memory;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto kb = [&line] { return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024 / 1e6; };
        if (line.startsWith("VmRSS:"))
            memory.RssMb = kb();
        else if (line.startsWith("VmHWM:"))
            memory.PeakMb = kb();
    }
    // Telling the heaps from the libraries: a start that lands high does so in its heaps.
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly))
        for (const QByteArray& line : rollup.readAll().split('\n'))
            if (line.startsWith("Anonymous:"))
                memory.AnonMb = line.mid(10).trimmed().split(' ').value(0).toDouble() * 1024 / 1e6;
    return memory;
}

constexpr qint64 kTicksPerSecond = 100;  // the kernel's USER_HZ

// The processor time of a process in ticks (user and system).
qint64 CpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis: state is the first, utime the 12th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0;
}

void PointHomeAt(const QString& root)
{
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const QString folder = root + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
}

// The settings and, for a count above 0, the stored download of the generated computers,
// in the folders the environment names.
void WriteFolders(int count)
{
    TAppSettings settings;
    settings.Load();
    settings.Mode = QStringLiteral("standalone");
    settings.StandaloneData = count > 0 ? QStringLiteral("syncro") : QStringLiteral("demo");
    settings.Save();
    if (count > 0)
        SaveSyncroCache(test::SyntheticComputerList(count));
}

// One start of the program in fresh folders: with count generated computers in the stored
// download, or on the sample data for 0.
TMemory RunOnce(const QString& program, int count, int settleSeconds)
{
    QTemporaryDir root;
    PointHomeAt(root.path());
    WriteFolders(count);
    const QString log = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quorvane/Pelidor/pelidor.log");

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("--no-install")});  // a copy from the build folder offers to install
    TMemory memory;
    if (!process.waitForStarted(10000))
        return memory;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000 && process.state() == QProcess::Running) {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains("Window shown.")) {
            memory.Shown = true;
            break;
        }
        QThread::msleep(50);
    }
    if (memory.Shown) {
        // The list is read and shown after the window: wait until the program has used
        // under a tenth of a second of processor time in two seconds, then the settle time.
        std::vector<qint64> ticks;
        while (clock.elapsed() < 900000 && process.state() == QProcess::Running) {
            ticks.push_back(CpuTicks(process.processId()));
            if (ticks.size() > 4 && ticks.back() - ticks[ticks.size() - 5] < kTicksPerSecond / 10)
                break;
            QThread::msleep(500);
        }
        // The first update check loads the HTTP library and the libraries it brings (TLS,
        // Kerberos, LDAP, SSH: about 8 MB resident of mapped files) some time after the
        // start, and they stay loaded: a start read before the check landed that much lower
        // than one read after it. Both kinds of run are read after it (or after 90 s from
        // the start where none is logged) and the settle time.
        while (clock.elapsed() < 90000 && process.state() == QProcess::Running) {
            QFile file(log);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("Update check"))
                break;
            QThread::msleep(500);
        }
        QThread::sleep(settleSeconds);
        const bool shown = memory.Shown;
        memory = ReadMemory(process.processId());
        memory.Shown = shown && process.state() == QProcess::Running;
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return memory;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    SettleLocalTimeZone();
    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    int runs = 5;
    int settle = 30;
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../pelidor");
    QString prepare;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        if (argument.startsWith(QLatin1String("--runs=")))
            runs = std::max(1, argument.mid(7).toInt());
        else if (argument.startsWith(QLatin1String("--settle=")))
            settle = std::max(0, argument.mid(9).toInt());
        else if (argument.startsWith(QLatin1String("--prepare=")))
            prepare = argument.mid(10);
        else if (argument.startsWith(QLatin1String("--program=")))
            program = argument.mid(10);
        else if (argument.toInt() > 0)
            counts.push_back(argument.toInt());
        else {
            std::fprintf(stderr, "Unknown argument %s\n", qPrintable(argument));
            return 2;
        }
    }
    if (counts.empty())
        counts = {20000};
    if (!prepare.isEmpty()) {
        PointHomeAt(QDir(prepare).absolutePath());
        WriteFolders(counts.front());
        return 0;
    }
    if (!QFile::exists(program)) {
        std::fprintf(stderr, "No program at %s; build the target pelidor first.\n", qPrintable(program));
        return 2;
    }

    std::vector<double> anchorRss, anchorPeak;
    std::vector<std::vector<double>> rss(counts.size()), peak(counts.size());
    for (int run = 1; run <= runs; ++run) {
        const TMemory anchor = RunOnce(program, 0, settle);
        if (!anchor.Shown) {
            std::fprintf(stderr, "Run %d: the program did not show its window on the sample data.\n", run);
            return 1;
        }
        anchorRss.push_back(anchor.RssMb);
        anchorPeak.push_back(anchor.PeakMb);
        std::printf("Run %d, sample data: resident %.1f MB (anonymous %.1f MB), peak %.1f MB\n", run, anchor.RssMb,
                    anchor.AnonMb, anchor.PeakMb);
        for (size_t c = 0; c < counts.size(); ++c) {
            const TMemory memory = RunOnce(program, counts[c], settle);
            if (!memory.Shown) {
                std::fprintf(stderr, "Run %d: the program did not show its window with %d computers.\n", run,
                             counts[c]);
                return 1;
            }
            rss[c].push_back(memory.RssMb);
            peak[c].push_back(memory.PeakMb);
            std::printf("Run %d, %d computers: resident %.1f MB (anonymous %.1f MB), peak %.1f MB\n", run, counts[c],
                        memory.RssMb, memory.AnonMb, memory.PeakMb);
        }
        std::fflush(stdout);
    }
    const double baseRss = Median(anchorRss);
    std::printf("\nMedians of %d runs, %d s after the program went quiet with its window shown:\n", runs, settle);
    std::printf("  sample data (anchor): resident %.1f MB, peak %.1f MB\n", baseRss, Median(anchorPeak));
    for (size_t c = 0; c < counts.size(); ++c) {
        const double r = Median(rss[c]);
        std::printf("  %d computers: resident %.1f MB (%.2fx the anchor), peak %.1f MB; %.2f KB per computer above "
                    "the anchor\n",
                    counts[c], r, baseRss > 0 ? r / baseRss : 0.0, Median(peak[c]),
                    (r - baseRss) * 1000.0 / counts[c]);
    }
    return 0;
}
