#pragma once
// The UI thread as a window's user feels it: a timer that ticks every millisecond on the UI
// thread and keeps the longest gap between its ticks (the longest piece of work that ran
// there meanwhile), and an event loop that runs until the work of an action has settled.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace pelidor::bench {

// The longest gap between the ticks of a timer that fires every millisecond. Swap is the
// gap in which Changed was first seen set (the piece that did a change one waits for).
struct TTickProbe {
    QTimer Timer;
    QElapsedTimer Watch;
    qint64 Last = 0;
    double Longest = 0;
    double Swap = 0;
    bool Changed = false;
    bool SwapSeen = false;
    TTickProbe()
    {
        Timer.setInterval(1);
        Timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            const qint64 now = Watch.nsecsElapsed();
            const double ms = double(now - Last) / 1e6;
            Longest = std::max(Longest, ms);
            if (Changed && !SwapSeen) {
                Swap = ms;
                SwapSeen = true;
            }
            Last = now;
        });
        Watch.start();
        Timer.start();
    }
};

// Runs the event loop until shown() holds, the pool is idle and nothing ran there for
// quietMs (limitMs at most).
inline void RunUntilSettled(const std::function<bool()>& shown, int quietMs = 500, int limitMs = 120000)
{
    QEventLoop loop;
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer limit;
    limit.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (QThreadPool::globalInstance()->activeThreadCount() > 0 || !shown())
            quiet.restart();
        if (quiet.elapsed() > quietMs || limit.elapsed() > limitMs)
            loop.quit();
    });
    check.start(50);
    loop.exec();
}

}  // namespace pelidor::bench
