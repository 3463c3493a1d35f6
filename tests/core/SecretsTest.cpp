/*
 * Checks that text and bytes survive sealing and unsealing, and that a failure shows as an empty
 * result rather than an exception. Sealing and opening share a key file in the user's data folder,
 * so the tests work by changing that file, the folder or the sealed bytes between the two calls.
 */
#include "core/Secrets.h"

#include "platform/Protect.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>

using namespace pelidor;
using namespace pelidor::test;

class Secrets : public EnvTest {};

TEST_F(Secrets, TextRoundTripNeverShowsThePlainText)
{
    const QString secret = QStringLiteral("tökén-Ünïcødé 🔑 abc");
    const QString stored = ProtectText(secret);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(QStringLiteral("abc")));
    // Looks beneath the Base64 layer too, since encoding alone would hide the text from the check
    // above.
    EXPECT_FALSE(QByteArray::fromBase64(stored.toLatin1()).contains(secret.toUtf8()));
    EXPECT_FALSE(stored.contains(QLatin1Char('\n')));
    EXPECT_EQ(UnprotectText(stored), secret);
    EXPECT_EQ(UnprotectText(QStringLiteral("  ") + stored + QStringLiteral("\r\n")), secret);
    EXPECT_NE(ProtectText(secret), stored);  // a fresh nonce every time
    EXPECT_TRUE(CanProtect());
}

TEST_F(Secrets, KeyFileIsPrivateToTheUser)
{
    ASSERT_FALSE(ProtectText(QStringLiteral("x")).isEmpty());
    const QFileInfo key(Protect::KeyFilePath());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(QFile::permissions(key.filePath()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(Secrets, FailuresGiveEmptyResults)
{
    const QString cases[] = {QString(), QStringLiteral("   "), QStringLiteral("not base64 !!"), QStringLiteral("AAAA"),
                             QString::fromLatin1(QByteArray(64, 'x').toBase64())};
    for (const QString& c : cases)
        EXPECT_EQ(UnprotectText(c), QString()) << qPrintable(c);
    EXPECT_EQ(ProtectText(QString()), QString());
    EXPECT_TRUE(ProtectBytes(QByteArray()).isEmpty());
    EXPECT_TRUE(UnprotectBytes(QByteArray()).isEmpty());

    // a damaged value does not open
    QByteArray sealed = ProtectBytes("payload");
    // Flips the lowest bit of the last byte; a single changed bit must make the whole value fail
    // to open.
    sealed[sealed.size() - 1] = char(sealed[sealed.size() - 1] ^ 1);
    EXPECT_TRUE(UnprotectBytes(sealed).isEmpty());
}

TEST_F(Secrets, AnotherUsersKeyDoesNotOpenTheValue)
{
    const QString stored = ProtectText(QStringLiteral("secret"));
    {
        // Lives until the end of the block; after that the first environment applies again and its
        // key opens the value.
        TempEnv other;  // another user's data folder, so another key
        EXPECT_EQ(UnprotectText(stored), QString());
        EXPECT_FALSE(ProtectText(QStringLiteral("x")).isEmpty());
    }
    EXPECT_EQ(UnprotectText(stored), QStringLiteral("secret"));
}

TEST_F(Secrets, DamagedKeyFileIsNeverReplaced)
{
    // A key file of five bytes instead of 32 must block protection and stay as it is, because a
    // new key could not open values sealed with the old one.
    WriteFileBytes(Protect::KeyFilePath(), "short");
    EXPECT_FALSE(CanProtect());
    EXPECT_EQ(ProtectText(QStringLiteral("x")), QString());
    EXPECT_EQ(ReadFileBytes(Protect::KeyFilePath()), QByteArray("short"));
}
