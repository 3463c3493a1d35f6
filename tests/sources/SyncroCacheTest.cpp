/*
 * Saves a small Syncro download, looks at the raw bytes on disk and loads it again, to pin what
 * the cache stores and when it answers none. Content that cannot be unprotected or is no JSON
 * object reads as none, just like a missing file, while a failing file operation throws
 * EFileError. The tests find the file through SyncroCacheFileName(), which follows the current
 * test environment, so a path or its bytes must be fetched before that environment is switched.
 */
#include "sources/SyncroCache.h"

#include "core/Secrets.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::ReadFileBytes;
using pelidor::test::WriteFileBytes;

namespace {

class SyncroCacheTest : public EnvTest {
protected:
    static JsonValue Download()
    {
        return JsonValue::Parse(QStringLiteral(
            R"({"computers":[{"id":42,"name":"ÅSE-PC","customer":"Bjørk & Sønn","fields":{"Notat":"Før ✓"}}],)"
            R"("customers":1,"last_sync":{"status":"ok","started_at":"2026-03-14T08:00:00.000Z",)"
            R"("finished_at":"2026-03-14T08:01:00.000Z","computers_seen":1,"error":""}})"));
    }
};

}  // namespace

TEST_F(SyncroCacheTest, RoundTripKeepsNonAsciiTextsAndStoresOnlyProtectedBytes)
{
    ASSERT_TRUE(CanProtect());
    const JsonValue download = Download();
    SaveSyncroCache(download);
    EXPECT_EQ(SyncroCacheFileName(), Env.ConfigFolder() + QStringLiteral("/syncro-cache.bin"));

    const QByteArray stored = ReadFileBytes(SyncroCacheFileName());
    // Stops here on an empty file, because the next check would pass on one without proving
    // anything.
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains("computers"));
    // The protected text is the compact ASCII form with \u escapes.
    const QByteArray plain = UnprotectBytes(stored);
    // In a raw string the backslash stays literal, so this looks for the six characters of the
    // escape for Å (U+00C5).
    EXPECT_TRUE(plain.contains(R"("name":"\u00C5SE-PC")")) << plain.constData();
    // The cast matters where char is signed: a UTF-8 byte 0xC3 would compare as -61 and pass.
    for (char ch : plain)
        EXPECT_LT(static_cast<unsigned char>(ch), 0x80);

    const std::optional<JsonValue> loaded = LoadSyncroCache();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, download);
    EXPECT_EQ(loaded->Find(u"computers")->At(0).Find(u"customer")->Text(), QStringLiteral("Bjørk & Sønn"));
    EXPECT_TRUE(QDir(Env.ConfigFolder()).entryList(QDir::Files) == QStringList{QStringLiteral("syncro-cache.bin")})
        << QDir(Env.ConfigFolder()).entryList(QDir::Files).join(u',').toStdString();
}

TEST_F(SyncroCacheTest, LoadAnswersNoneForMissingForeignAndNonObjectData)
{
    EXPECT_FALSE(LoadSyncroCache().has_value());  // no file: none, no error

    // The first two fail before any JSON is read. The last three unprotect properly and fail on
    // their content: an array, a cut-off object and a bare string.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"garbage", QByteArray("not protected at all")},
        {"empty file", QByteArray()},
        {"an array", ProtectBytes(QByteArray(R"([{"id":1}])"))},
        {"no JSON", ProtectBytes(QByteArray("{\"computers\":["))},
        {"a string", ProtectBytes(QByteArray(R"("text")"))},
    };
    for (const auto& c : cases) {
        WriteFileBytes(SyncroCacheFileName(), c.bytes);
        EXPECT_FALSE(LoadSyncroCache().has_value()) << c.what;
    }
}

TEST_F(SyncroCacheTest, CacheOfAnotherUserReadsAsNone)
{
    SaveSyncroCache(Download());
    // Shows that the bytes are readable in their own profile, so the none further down comes from
    // the change of profile.
    ASSERT_TRUE(LoadSyncroCache().has_value());
    // Read before the second environment exists, since SyncroCacheFileName() points into that one
    // afterwards.
    const QByteArray stored = ReadFileBytes(SyncroCacheFileName());
    // Another profile has its own protection key.
    test::TempEnv other;
    WriteFileBytes(SyncroCacheFileName(), stored);
    EXPECT_TRUE(SyncroCacheFileName().startsWith(other.Root()));
    EXPECT_FALSE(LoadSyncroCache().has_value());
}

TEST_F(SyncroCacheTest, FileFailuresPassThrough)
{
    // An existing path that cannot be read as a file.
    QDir().mkpath(SyncroCacheFileName());
    // A folder sits at the file's path, so the path exists but cannot be opened. That must not be
    // mistaken for a missing cache, which answers none.
    EXPECT_THROW(LoadSyncroCache(), EFileError);
    EXPECT_THROW(SaveSyncroCache(Download()), EFileError);
}
