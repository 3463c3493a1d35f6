#include "app/install/Elevation.h"

#include "app/update/ReleaseSignature.h"
#include "platform/Env.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <mutex>

namespace pelidor {

namespace {

std::mutex GCopyParentLock;
QString GCopyParent;

QString CopyParent()
{
    std::lock_guard<std::mutex> lock(GCopyParentLock);
    return GCopyParent.isEmpty() ? QStringLiteral("/root") : GCopyParent;
}

// Run by the root shell: $1 the folder to make the copy folder in, $2 the file, $3 its
// SHA-256, $4 the checker and $5 the version (empty without a release check), then the
// program's arguments. Only the system folders are searched for the tools. A file that
// only root may change (it and every folder above it belong to root, and neither group
// nor others may write them) runs where it is; any other is copied first.
const char* const kCopyScript = R"sh(set -u
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
umask 077
parent=$1 file=$2 sum=$3 checker=$4 version=$5
shift 5
rootonly() {
  p=$1
  while :; do
    s=$(stat -c '%u %a' -- "$p") || return 1
    [ "${s% *}" = 0 ] && [ $((0${s#* } & 18)) = 0 ] || return 1
    [ "$p" = / ] && return 0
    p=$(dirname -- "$p")
  done
}
dir=
if real=$(realpath -e -- "$file") && rootonly "$real"; then
  run=$real
else
  dir=$(mktemp -d "$parent/.pelidor-elevated.XXXXXXXX") || exit 120
  run=$dir/pelidor
  if ! cp -- "$file" "$run" || ! chmod 0700 -- "$run"; then rm -rf -- "$dir"; exit 120; fi
fi
fail() {
  [ -z "$dir" ] || rm -rf -- "$dir"
  exit "$1"
}
printf '%s  %s\n' "$sum" "$run" | sha256sum --check --status 2>/dev/null || fail 121
if [ -n "$checker" ]; then
  checker=$(realpath -e -- "$checker") && rootonly "$checker" && "$checker" --check-release "$run" "$version" ||
    fail 122
fi
"$run" "$@"
code=$?
[ -z "$dir" ] || rm -rf -- "$dir"
exit $code
)sh";

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The file's SHA-256 as hex, or empty when it cannot be read.
QString Sha256Of(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&in))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

QStringList ElevatedCommand(const QString& env, const QString& shell, const QString& file, const QString& sha256,
                            const TReleaseCheck& check, const QStringList& arguments)
{
    QStringList list{QStringLiteral("--disable-internal-agent"), env};
    for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"})
        if (!Env::Variable(name).isEmpty())
            list << QLatin1String(name) + QLatin1Char('=') + Env::Variable(name);
    list << shell << QStringLiteral("-c") << QLatin1String(kCopyScript) << QStringLiteral("pelidor-elevated")
         << CopyParent() << file << sha256 << check.Checker << check.Version << arguments;
    return list;
}

// pkexec, started as a direct child and waited for: its parent must live while it asks.
bool RunThroughPkexec(const QString& file, const QStringList& arguments, QString* error, const TReleaseCheck& check)
{
    const QString pkexec = Env::SystemProgram(QStringLiteral("pkexec"));
    if (pkexec.isEmpty()) {
        SetError(error, QStringLiteral("pkexec is not installed, so administrator rights cannot be asked for"));
        return false;
    }
    const QString env = Env::SystemProgram(QStringLiteral("env"));
    const QString shell = Env::SystemProgram(QStringLiteral("sh"));
    if (env.isEmpty() || shell.isEmpty()) {
        SetError(error, QStringLiteral("env or sh is missing from the system folders"));
        return false;
    }
    // The file as it is now, while the administrator is asked: what runs must be this.
    const QString sha256 = Sha256Of(file);
    if (sha256.isEmpty()) {
        SetError(error, QStringLiteral("%1 could not be read").arg(file));
        return false;
    }
    QProcess process;
    process.setProgram(pkexec);
    process.setArguments(ElevatedCommand(env, shell, file, sha256, check, arguments));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(10000)) {
        SetError(error, process.errorString());
        return false;
    }
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        if (process.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // No event loop, or one that would not run (the application is ending): wait here.
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(-1);
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    switch (code) {
    case 126:
        SetError(error, QStringLiteral("the administrator password was not given"));
        return false;
    case 127:
        SetError(error,
                 QStringLiteral("administrator rights were refused, or no program on this desktop can ask for them"));
        return false;
    case kElevatedNoCopy:
        SetError(error, QStringLiteral("%1 could not be copied to a folder of the administrator's own").arg(file));
        return false;
    case kElevatedChanged:
        SetError(error, QStringLiteral("%1 changed while administrator rights were asked for, so it was not started")
                            .arg(file));
        return false;
    case kElevatedNotSigned:
        SetError(error, QStringLiteral("%1 is not signed with the Pelidorion release key for version %2, so it was "
                                       "not started")
                            .arg(file, check.Version));
        return false;
    default:
        return true;
    }
}

int RunReleaseCheck(int argc, char** argv)
{
    if (argc != 4 || QByteArray(argv[1]) != "--check-release")
        return -1;
    QString version;
    const bool ok = VerifyReleaseSignature(QFile::decodeName(argv[2]), &version) &&
                    !version.isEmpty() && version == QString::fromLocal8Bit(argv[3]);
    return ok ? 0 : 1;
}

namespace testing {
void SetElevatedCopyParent(const QString& folder)
{
    std::lock_guard<std::mutex> lock(GCopyParentLock);
    GCopyParent = folder;
}
}  // namespace testing

}  // namespace pelidor
