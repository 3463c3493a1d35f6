#pragma once
// Test support: every test gets its own temporary home, config and data folders,
// and may replace the clock with a manual one.

#include "platform/Clock.h"

#include <QLocale>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <mutex>
#include <vector>

namespace pelidor::test {

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME at fresh temporary folders (and the
// caches into that home, XDG_CACHE_HOME unset) for the
// lifetime of the object and restores the previous values afterwards.
class TempEnv {
public:
    TempEnv();
    ~TempEnv();
    QString Root() const { return FDir.path(); }
    QString Home() const;
    QString ConfigFolder() const;  // the program's roaming folder (settings.ini)
    QString DataFolder() const;    // the program's local folder (this-computer.ini)
    QString Path(const QString& relative) const { return Root() + QLatin1Char('/') + relative; }

private:
    QTemporaryDir FDir;
    QByteArray FOld[4];
    bool FHad[4] = {};
};

// A fixture with a fresh TempEnv per test.
class EnvTest : public ::testing::Test {
protected:
    TempEnv Env;
};

// A clock whose time moves only when told to and whose sleeps are recorded, not slept.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
    QDateTime Now() const override;
    qint64 SteadyMs() const override;  // moves with Now
    void SleepMs(int milliseconds) override;  // records, advances the time, calls OnSleep
    void Advance(qint64 milliseconds);
    std::vector<int> Sleeps() const;
    std::function<void(int)> OnSleep;  // called after each recorded sleep

private:
    mutable std::mutex FLock;
    QDateTime FNow;
    std::vector<int> FSleeps;
};

// The user's regional formats, fixed for a test's lifetime.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(FOld); }

private:
    QLocale FOld;
};

// Installs a clock for the test's lifetime.
class ClockScope {
public:
    explicit ClockScope(std::shared_ptr<Clock> clock) { SetClock(std::move(clock)); }
    ~ClockScope() { SetClock(nullptr); }
};

// Sets the process time zone (TZ) for the lifetime of the object.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone);
    ~ZoneScope();
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    bool FHad;
    QByteArray FOld;
};

// Reads and writes whole files for fixtures, by the names' own bytes (FileNames.h), so
// that a test can make and read a file whose name is not UTF-8.
QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// A file that must never be read as one (folders made): a FIFO without a writer, where
// a blocking open waits forever, or a link to /dev/zero, which never ends.
enum class THostileFile { Fifo, LinkToZero };
void MakeHostileFile(const QString& path, THostileFile kind);

// Runs the Qt event loop until the condition holds or the time is up (real time, for
// queued deliveries only). Returns the condition's last value.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop until no work is queued or running on the shared thread pool or a
// background thread and every answer they posted has been handed over. A test that checks
// what the last of several reads left (a status text) waits for this, not for the first.
bool WaitForBackgroundQuiet(int timeoutMs = 20000);

}  // namespace pelidor::test
