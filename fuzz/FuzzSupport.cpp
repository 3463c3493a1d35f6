/*
 * Gives the fuzz targets a throwaway home and the checks that end the process. SetUpOnce fills
 * Root, and until then TempRoot returns an empty path. WriteFile and ParseWritten report failure
 * through Require, so their callers need no error path.
 */
#include "fuzz/FuzzSupport.h"

#include "platform/DateTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace pelidor::fuzz {

namespace {
QTemporaryDir* Root = nullptr;
}

void SetUpOnce(int* argc, char*** argv)
{
    pelidor::SettleLocalTimeZone();
    // Lives as long as the process: libFuzzer ends it with exit().
    new QCoreApplication(*argc, *argv);
    Root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/pelidor-fuzz-XXXXXX"));
    // Checked before the path is used: a QTemporaryDir that failed has an empty path, and the
    // folders below would land at the file system's root.
    Require(Root->isValid(), "the temporary home can be made");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString folder = Root->path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
    // Runs on exit() only; abort() skips it, so the folder stays behind after a broken rule.
    std::atexit([] { delete Root; });
}

QString TempRoot()
{
    return Root ? Root->path() : QString();
}

void Require(bool condition, const char* rule, const QString& detail)
{
    if (condition)
        return;
    std::fprintf(stderr, "\n*** broken rule: %s\n", rule);
    if (!detail.isEmpty())
        std::fprintf(stderr, "%s\n", detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

QList<QByteArray> SplitInput(const uint8_t* data, size_t size, int count)
{
    const QByteArray all = Bytes(data, size);
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (int i = 0; i < count - 1; ++i) {
        const qsizetype at = from <= all.size() ? all.indexOf('\0', from) : -1;
        if (at < 0) {
            parts.append(all.mid(from));
            // One past the end marks the input as used up. With count 3, "a", NUL, "b" gives "a",
            // "b" and an empty part. A from equal to the size is still valid: it is the empty part
            // after a closing NUL.
            from = all.size() + 1;
        } else {
            parts.append(all.mid(from, at - from));
            from = at + 1;
        }
    }
    parts.append(from <= all.size() ? all.mid(from) : QByteArray());
    return parts;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
            "the temporary home is writable", path);
}

void RemoveFile(const QString& path)
{
    QFile::remove(path);
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

JsonValue ParseWritten(const QByteArray& utf8, const char* what)
{
    try {
        return JsonValue::Parse(utf8);
    } catch (const pelidor::Exception& e) {
        Require(false, what, e.Message() + QStringLiteral("\n") + QString::fromUtf8(utf8.left(2000)));
    }
    // Never reached, since Require(false) aborts; it only gives each path a return value.
    return {};
}

}  // namespace pelidor::fuzz
