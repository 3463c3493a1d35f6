#pragma once
// Builders of the app scan tests: files and folders in a temporary tree, a tool runner
// that answers canned output, and an environment variable set for one test.

#include "apps/AppScan.h"
#include "core/Basics.h"
#include "support/EnvVar.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <functional>
#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace pelidor::test {

// Writes the file (folders made); exec sets the execute bits; size > bytes pads it sparsely.
inline QString MakeFile(const QString& path, const QByteArray& bytes = "x", bool exec = false, qint64 size = 0)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    if (size > bytes.size())
        file.resize(size);
    file.close();
    if (exec)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup);
    return path;
}
inline QString MakeProgram(const QString& path, qint64 size = 0)
{
    return MakeFile(path, "#!/bin/sh\n", true, size);
}
inline QString MakeFolder(const QString& path)
{
    QDir().mkpath(path);
    return path;
}
inline QString MakeLink(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).path());
    EXPECT_TRUE(QFile::link(target, link));
    return link;
}
// A desktop entry's file from its keys.
inline QString MakeDesktopEntry(const QString& path, const QByteArray& keys)
{
    return MakeFile(path, "[Desktop Entry]\n" + keys);
}

// Answers each program with the output set for it; a program without one fails.
class FakeTools final : public IToolRunner {
public:
    QHash<QString, QByteArray> Outputs;
    QStringList Asked;
    std::function<void(const QString&)> OnRun;
    bool Run(const QString& program, const QStringList& arguments, int, QByteArray& output) override
    {
        Asked.append(program);
        if (OnRun)
            OnRun(program);
        output = Outputs.value(program);
        return Outputs.contains(program);
    }
};

// A setup that looks nowhere and lists no package; tests fill in what they need.
inline TScanSetup EmptySetup()
{
    TScanSetup setup;
    setup.Drives = false;
    return setup;
}

}  // namespace pelidor::test
