// The release signature of a downloaded program file: any file is read without a crash,
// and only what was signed with the key verifies. A file signed with the key verifies with
// its version; the same file with any one byte changed does not.

#include "app/update/ReleaseSignature.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

struct TKeys {
    QByteArray Public, Secret;
    TKeys()
    {
        NewReleaseKeyPair(&Public, &Secret);
        pelidor::testing::SetReleasePublicKey(Public);
    }
};

bool VerifyBytes(const QByteArray& bytes, QString* version = nullptr)
{
    const QString path = fuzz::TempRoot() + QStringLiteral("/release");
    QFile file(path);
    fuzz::Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
                  "the temporary file can be written");
    file.close();
    return VerifyReleaseSignature(path, version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TKeys keys;
    const QByteArray input = fuzz::Bytes(data, size);
    fuzz::Require(!VerifyBytes(input), "bytes not signed with the key do not verify");

    const QByteArray signedBytes = SignReleaseBytes(input, QStringLiteral("1.2.3"), keys.Secret);
    QString version;
    fuzz::Require(VerifyBytes(signedBytes, &version) && version == QLatin1String("1.2.3"),
                  "a signed file verifies with its version");
    QByteArray changed = signedBytes;
    const qsizetype at = size ? qsizetype(data[0]) * 131 % changed.size() : 0;
    changed[at] = char(changed[at] ^ 0x01);
    fuzz::Require(!VerifyBytes(changed), "a changed byte breaks the signature", QString::number(at));
    return 0;
}
