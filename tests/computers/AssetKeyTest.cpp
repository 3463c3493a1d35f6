/*
 * Checks how an asset record in JSON yields its keys. Each table row gives a record, the main key
 * AssetKeyOf must return, the answer of HasSyncroId and the list ExtraAssetKeys must return. The
 * first test covers the order in which syncro_id, screenconnect_key and id are tried, the second
 * the further keys taken from the comma-separated screenconnect_keys. The calls depend on the
 * parsed record alone, so rows can be added in any order.
 */
#include "computers/AssetKey.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

JsonValue Record(const char* json)
{
    return JsonValue::Parse(QByteArray(json));
}

// One row serves both tests, but Extra is compared in the second test alone; a value set in the
// first table would go unnoticed.
struct TKeyCase {
    const char* Record;
    const char* MainKey;
    bool SyncroId;
    QStringList Extra;
};

}  // namespace

TEST(AssetKeyTest, MainKeyFollowsTheSourcesInOrder)
{
    const TKeyCase cases[] = {
        {R"({"id":123,"syncro_id":123,"screenconnect_key":"abc"})", "syncro:123", true, {}},
        {R"({"syncro_id":"A-7","screenconnect_key":"abc","id":9})", "syncro:A-7", true, {}},
        {R"({"syncro_id":null,"screenconnect_key":"K-1","id":-5})", "screenconnect:K-1", false, {}},
        {R"({"syncro_id":"","screenconnect_key":"K-1"})", "screenconnect:K-1", false, {}},
        {R"({"syncro_id":"","screenconnect_key":"","id":42})", "id:42", false, {}},
        {R"({"syncro_id":null,"screenconnect_key":null,"id":null})", "id:", false, {}},
        {R"({})", "id:", false, {}},
        // Identifiers are neither trimmed nor changed in case.
        {R"({"syncro_id":" 5"})", "syncro: 5", true, {}},
        {R"({"screenconnect_key":"Key-X "})", "screenconnect:Key-X ", false, {}},
        // A boolean or number is taken by its text.
        {R"({"syncro_id":true})", "syncro:true", true, {}},
        {R"({"id":1.50})", "id:1.50", false, {}},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Record);
        const JsonValue record = Record(c.Record);
        EXPECT_EQ(AssetKeyOf(record), QString::fromUtf8(c.MainKey));
        EXPECT_EQ(HasSyncroId(record), c.SyncroId);
        // No record in this table has screenconnect_keys, so the list stays empty even where
        // screenconnect_key lost to syncro_id as the main key.
        EXPECT_EQ(ExtraAssetKeys(record), QStringList());
    }
}

TEST(AssetKeyTest, ExtraKeysComeFromTheMatchedMachines)
{
    // The first row splits into "k1", " k2", "" and "k1": trimming gives k2, the empty piece goes,
    // and the second k1 repeats the first, which leaves two keys.
    const TKeyCase cases[] = {
        // Trimmed pieces, empty pieces dropped, repeats dropped, order of first appearance.
        {R"({"syncro_id":5,"screenconnect_keys":"k1, k2,,k1"})", "syncro:5", true,
         {QStringLiteral("screenconnect:k1"), QStringLiteral("screenconnect:k2")}},
        // The main key itself is never a further key.
        {R"({"screenconnect_key":"k1","screenconnect_keys":"k1,k2"})", "screenconnect:k1", false,
         {QStringLiteral("screenconnect:k2")}},
        // Letter case makes two keys.
        {R"({"syncro_id":5,"screenconnect_keys":"K1,k1"})", "syncro:5", true,
         {QStringLiteral("screenconnect:K1"), QStringLiteral("screenconnect:k1")}},
        {R"({"screenconnect_key":"K1","screenconnect_keys":"k1"})", "screenconnect:K1", false,
         {QStringLiteral("screenconnect:k1")}},
        // Tabs and line breaks count as blanks when trimming.
        {"{\"id\":3,\"screenconnect_keys\":\"\\tk9\\r\\n\"}", "id:3", false, {QStringLiteral("screenconnect:k9")}},
        {R"({"id":3,"screenconnect_keys":",,,"})", "id:3", false, {}},
        {R"({"id":3,"screenconnect_keys":null})", "id:3", false, {}},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Record);
        const JsonValue record = Record(c.Record);
        EXPECT_EQ(AssetKeyOf(record), QString::fromUtf8(c.MainKey));
        EXPECT_EQ(HasSyncroId(record), c.SyncroId);
        EXPECT_EQ(ExtraAssetKeys(record), c.Extra);
    }
}
