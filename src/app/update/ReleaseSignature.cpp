/*
 * Signs release files and checks their signatures with libsodium's multi-part Ed25519 calls.
 * Signing appends magic, padded version and signature to the program's bytes; checking finds these
 * at fixed distances from the end of the file and feeds everything before the signature through
 * the same calls. The public key comes from the build unless a test has set one, and a lock guards
 * that replacement.
 */
#include "app/update/ReleaseSignature.h"

#include "platform/Errors.h"

#include <QFile>
#include <algorithm>
#include <mutex>
#include <sodium.h>

#ifndef PELIDOR_RELEASE_PUBLIC_KEY
#define PELIDOR_RELEASE_PUBLIC_KEY ""
#endif

namespace pelidor {

namespace {

const QByteArray kMagic("PELIDOR-RELEASE1", kReleaseMagicSize);

std::mutex gKeyLock;
QByteArray gTestKey;

void InitSodium()
{
    // sodium_init returns 1 when it already ran, so repeated calls are fine and only a negative
    // result is a failure.
    if (sodium_init() < 0)
        throw Exception(QStringLiteral("The signature library could not start."));
}

}  // namespace

QByteArray ReleasePublicKey()
{
    {
        std::lock_guard<std::mutex> lock(gKeyLock);
        if (!gTestKey.isEmpty())
            return gTestKey;
    }
    const QByteArray key = QByteArray::fromHex(QByteArray(PELIDOR_RELEASE_PUBLIC_KEY).trimmed());
    // A key that does not decode to the exact length counts as no key, which makes every check
    // fail.
    return key.size() == crypto_sign_PUBLICKEYBYTES ? key : QByteArray();
}

bool VerifyReleaseSignature(const QString& file, QString* version)
{
    const QByteArray key = ReleasePublicKey();
    if (key.isEmpty() || sodium_init() < 0)
        return false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.size() < kReleaseTrailerSize)
        return false;
    // For a file of 1000 bytes, the signature starts at 936 and the trailer at 872.
    const qint64 signedSize = in.size() - kReleaseSignatureSize;
    if (!in.seek(signedSize - kReleaseVersionSize - kReleaseMagicSize))
        return false;
    const QByteArray tail = in.read(kReleaseTrailerSize);
    // The file is rewound because the signature covers it from the first byte.
    if (tail.size() != kReleaseTrailerSize || !tail.startsWith(kMagic) || !in.seek(0))
        return false;
    crypto_sign_state state;
    crypto_sign_init(&state);
    qint64 left = signedSize;
    while (left > 0) {
        // Reading in blocks of at most 1 MiB keeps large programs out of memory.
        const QByteArray block = in.read(std::min<qint64>(left, 1 << 20));
        if (block.isEmpty())
            return false;
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(block.constData()), quint64(block.size()));
        left -= block.size();
    }
    const auto* signature = reinterpret_cast<unsigned char*>(const_cast<char*>(tail.constData())) +
                            kReleaseMagicSize + kReleaseVersionSize;
    // The multi-part calls sign a hash of the data, so a signature made with libsodium's
    // single-call functions would not pass here.
    if (crypto_sign_final_verify(&state, signature, reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return false;
    if (version) {
        QByteArray plain = tail.mid(kReleaseMagicSize, kReleaseVersionSize);
        // A version that fills all 48 bytes has no zero byte and is taken whole.
        const qsizetype end = plain.indexOf('\0');
        *version = QString::fromLatin1(end < 0 ? plain : plain.left(end));
    }
    return true;
}

QByteArray SignReleaseBytes(const QByteArray& program, const QString& version, const QByteArray& secretKey)
{
    InitSodium();
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw Exception(QStringLiteral("The secret key must be %1 bytes.").arg(crypto_sign_SECRETKEYBYTES));
    if (version.isEmpty() || version.size() > kReleaseVersionSize ||
        !std::all_of(version.cbegin(), version.cend(), [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); }))
        throw Exception(QStringLiteral("The version %1 is not made of digits and dots.").arg(version));
    // The padding gives the version its fixed width, on which the reader's offsets depend.
    QByteArray out = program + kMagic + version.toLatin1().leftJustified(kReleaseVersionSize, '\0');
    crypto_sign_state state;
    crypto_sign_init(&state);
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(out.constData()), quint64(out.size()));
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_final_create(&state, signature, nullptr, reinterpret_cast<const unsigned char*>(secretKey.constData()));
    out.append(reinterpret_cast<const char*>(signature), crypto_sign_BYTES);
    return out;
}

void NewReleaseKeyPair(QByteArray* publicKey, QByteArray* secretKey)
{
    InitSodium();
    // libsodium writes into the raw buffers, so they need their full size first.
    publicKey->resize(crypto_sign_PUBLICKEYBYTES);
    secretKey->resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey->data()),
                        reinterpret_cast<unsigned char*>(secretKey->data()));
}

namespace testing {
void SetReleasePublicKey(const QByteArray& publicKey)
{
    std::lock_guard<std::mutex> lock(gKeyLock);
    gTestKey = publicKey;
}
}  // namespace testing

}  // namespace pelidor
