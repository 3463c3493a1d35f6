// pelidor-sign-release: appends the release signature to a program file.
//
//   pelidor-sign-release new-key SECRET-KEY-FILE
//       makes a key pair: the secret key goes into the file (mode 0600, never into the
//       source tree); the public key is printed as hex for -DPELIDOR_RELEASE_PUBLIC_KEY=...
//   pelidor-sign-release sign SECRET-KEY-FILE PROGRAM VERSION OUTPUT
//       writes PROGRAM with the trailer for VERSION (digits and dots) to OUTPUT.

#include "app/update/ReleaseSignature.h"
#include "platform/Errors.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>

namespace {

int Fail(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace pelidor;
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    try {
        if (command == QLatin1String("new-key") && argc == 3) {
            QByteArray publicKey, secretKey;
            NewReleaseKeyPair(&publicKey, &secretKey);
            QFile out(QString::fromLocal8Bit(argv[2]));
            if (out.exists())
                return Fail(QStringLiteral("%1 exists already; it is left as it is.").arg(out.fileName()));
            if (!out.open(QIODevice::WriteOnly) ||
                !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || out.write(secretKey.toHex()) < 0)
                return Fail(QStringLiteral("%1 could not be written.").arg(out.fileName()));
            std::printf("%s\n", publicKey.toHex().constData());
            return 0;
        }
        if (command == QLatin1String("sign") && argc == 6) {
            QFile key(QString::fromLocal8Bit(argv[2])), program(QString::fromLocal8Bit(argv[3]));
            if (!key.open(QIODevice::ReadOnly) || !program.open(QIODevice::ReadOnly))
                return Fail(QStringLiteral("The key or the program could not be read."));
            const QByteArray signedBytes = SignReleaseBytes(program.readAll(), QString::fromLocal8Bit(argv[4]),
                                                            QByteArray::fromHex(key.readAll().trimmed()));
            QSaveFile out(QString::fromLocal8Bit(argv[5]));
            if (!out.open(QIODevice::WriteOnly) || out.write(signedBytes) != signedBytes.size() || !out.commit())
                return Fail(QStringLiteral("%1 could not be written.").arg(out.fileName()));
            out.setPermissions(program.permissions());
            return 0;
        }
    } catch (const Exception& e) {
        return Fail(e.Message());
    }
    return Fail(QStringLiteral("Usage: pelidor-sign-release new-key SECRET-KEY-FILE\n"
                               "       pelidor-sign-release sign SECRET-KEY-FILE PROGRAM VERSION OUTPUT"));
}
