/*
 * Answers the time from the system's clocks and keeps one shared Clock in a slot that a mutex
 * guards.
 */
#include "platform/Clock.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace pelidor {

QDateTime Clock::Now() const
{
    return QDateTime::currentDateTime();
}

qint64 Clock::SteadyMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Clock::SleepMs(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {
std::mutex gLock;
std::shared_ptr<Clock>& Slot()
{
    static std::shared_ptr<Clock> current = std::make_shared<Clock>();
    return current;
}
}  // namespace

std::shared_ptr<Clock> CurrentClock()
{
    // The pointer is copied under the lock, so a caller's clock stays alive even if SetClock
    // replaces it meanwhile.
    std::lock_guard guard(gLock);
    return Slot();
}

void SetClock(std::shared_ptr<Clock> clock)
{
    std::lock_guard guard(gLock);
    Slot() = clock ? std::move(clock) : std::make_shared<Clock>();
}

}  // namespace pelidor
