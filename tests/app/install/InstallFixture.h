/*
 * Lets the install code work on real files and registry values below a test's own folder, while
 * its questions, process starts and instance checks go to lambdas over this fixture's fields. A
 * test sets the inputs (Self, Switches, Elevated, Answers, StartsOk), calls the install code, then
 * compares Asked, Boxes, Starts, Events and the log. The lambdas read the fields at the moment of
 * the call, so a field changed between two calls counts from the next one on. InstallSystem()
 * outlives a single test, which is why TearDown has to take the lambdas out again.
 */
#pragma once
// The install's tests: temporary roots for the user's and the machine's folders, boxes
// that answer from a script and record what they showed, a starter that records the
// argument lists it was given, and a clock whose sleeps are only counted.

#include "app/install/Install.h"
#include "core/Basics.h"
#include "platform/Env.h"
#include "platform/Registry.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <deque>

namespace pelidor::test {

struct TStarted {
    QString File;
    QStringList Arguments;
    bool Elevated = false;
    TReleaseCheck Check;  // what the elevated side checks the copy for (an update)
};

// Base has to bring a TempEnv named Env. As Base is a template parameter, inherited names such as
// Env are reached through this->.
template <class Base>
class InstallFixture : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        TempEnv& Env = this->Env;
        // Moves the folders for all users below the test's own, so /opt/... becomes root/opt/...
        // and no test needs root's rights for them.
        qputenv("PELIDOR_SYSTEM_ROOT", QFile::encodeName(Env.Path(QStringLiteral("root"))));
        FOldRuntime = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(Env.Path(QStringLiteral("run")));
        QFile::setPermissions(Env.Path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Env.Path(QStringLiteral("run"))));
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
        Self = Env.Path(QStringLiteral("Downloads/pelidor"));
        WriteProgram(Self, "version 0.1.255");

        TInstallSystem& s = InstallSystem();
        s.ProgramFile = [this] { return Self; };
        s.Arguments = [this] { return QStringList{Self} + Switches; };
        s.Elevated = [this] { return Elevated; };
        s.ElevatedForUser = [this] { return ForUser; };
        s.AskYesNo = [this](const QString& text, bool noPreselected) {
            Asked << text;
            NoPreselected << noPreselected;
            // ADD_FAILURE marks the test as failed but lets it run on, so a question without a
            // scripted answer counts as No and front() is not called on an empty deque.
            if (Answers.empty())
                ADD_FAILURE() << "unexpected question: " << text.toStdString();
            const bool yes = !Answers.empty() && Answers.front();
            if (!Answers.empty())
                Answers.pop_front();
            return yes;
        };
        s.ShowBox = [this](const QString& text, bool isError) { Boxes << (isError ? "error:" : "info:") + text; };
        s.AskRetry = [this](const QString& text) {
            Boxes << "retry:" + text;
            const bool retry = !Retries.empty() && Retries.front();
            if (!Retries.empty())
                Retries.pop_front();
            return retry;
        };
        s.Start = [this](const QString& file, const QStringList& arguments, bool elevated, QString* error,
                         const TReleaseCheck& check) {
            Starts.push_back({file, arguments, elevated, check});
            // OnStart plays the started process. It runs before Start returns, so what it changes
            // on disk is already there when the caller looks.
            if (OnStart)
                OnStart(file, arguments, elevated);
            if (!StartsOk && error)
                *error = QStringLiteral("Request dismissed");
            return StartsOk;
        };
        s.InstanceRunning = [this] { return Running ? Running() : false; };
        s.AskInstanceToQuit = [this] { ++QuitRequests; };
        s.ReleaseInstance = [this] { Events << QStringLiteral("release"); };
        s.TakeInstance = [this] { Events << QStringLiteral("take"); };
        s.MissingPackages = [this](const QString&) { return Missing; };
        // Runs the work inside the call, so its result is there on return without an event loop.
        s.Background = [](std::function<void()> work) { work(); };
    }
    void TearDown() override
    {
        // The lambdas hold this fixture's address; left in place, a later call would reach a
        // destroyed object.
        ResetInstallSystem();
        SetLogPath(QString());
        qunsetenv("PELIDOR_SYSTEM_ROOT");
        qputenv("XDG_RUNTIME_DIR", FOldRuntime);
        Base::TearDown();
    }

    // A program file of this system: ELF magic, then the given text.
    static void WriteProgram(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The literal is split after \x7f because the E of ELF would otherwise be read as a
        // further hex digit of the escape.
        WriteFileBytes(path, QByteArray("\x7f" "ELF", 4) + text);
    }
    // A copy of the given kind with its apps entry (no version: no DisplayVersion).
    void PutInstalled(int kind, const QString& version)
    {
        // These bytes begin with "installed" where Self's begin with "version", so comparing the
        // two files tells whether an install really copied.
        WriteProgram(InstalledExe(kind), "installed " + version.toUtf8());
        const auto root = kind == ikAllUsers ? Registry::TRoot::LocalMachine : Registry::TRoot::CurrentUser;
        Registry::CreateKey(root, QLatin1String(AppsEntryKey));
        if (!version.isEmpty())
            Registry::WriteText(root, QLatin1String(AppsEntryKey), QStringLiteral("DisplayVersion"), version);
    }
    QStringList LogLines() const
    {
        const QString text = QString::fromUtf8(ReadFileBytes(this->Env.Path(QStringLiteral("pelidor.log"))));
        QStringList lines;
        // The time stamp takes 10 + 1 + 8 characters and two blanks, 21 in all, so a test compares
        // the message alone.
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line.mid(21);  // after "yyyy-mm-dd hh:nn:ss  "
        return lines;
    }
    QString UserValue(const char* name) const
    {
        return Registry::ReadText(Registry::TRoot::CurrentUser, QLatin1String(InstallRegKey), QLatin1String(name))
            .value_or(QStringLiteral("<none>"));
    }

    QString Self;
    QStringList Switches;
    bool Elevated = false;
    bool ForUser = false;
    std::deque<bool> Answers;
    std::deque<bool> Retries;
    QStringList Asked;
    QList<bool> NoPreselected;
    QStringList Boxes;
    QStringList Events;
    std::vector<TStarted> Starts;
    bool StartsOk = true;
    std::function<void(const QString&, const QStringList&, bool)> OnStart;
    std::function<bool()> Running;
    int QuitRequests = 0;
    QStringList Missing;
    std::shared_ptr<ManualClock> Clock = std::make_shared<ManualClock>();
    // Has to stay below Clock: members are initialised in the order of declaration, and this one
    // is built from Clock.
    ClockScope ClockHold{Clock};

private:
    QByteArray FOldRuntime;
};

using InstallTest = InstallFixture<EnvTest>;

}  // namespace pelidor::test
