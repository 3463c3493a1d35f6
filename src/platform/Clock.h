#pragma once
// The seam for time: code that reads the time or waits goes through the current
// clock, which tests replace so that timers and pauses run in milliseconds.

#include <QDateTime>
#include <memory>

namespace pelidor {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const;            // local time
    virtual qint64 SteadyMs() const;          // milliseconds that never go back, for spans
    virtual void SleepMs(int milliseconds);   // blocks the calling thread
};

// The clock in force; never null. Replaced only while no work runs (tests set it up front).
std::shared_ptr<Clock> CurrentClock();
// Replaces the clock (nullptr restores the system clock).
void SetClock(std::shared_ptr<Clock> clock);

}  // namespace pelidor
