/*
 * Runs the sharing calls against a fixture server and checks what they send, how the answers are
 * read, and the badge shown for a shared item. The fixture points the global server link at that
 * server, so a call such as ShareItem lands there and LastRequest gives back what arrived. An
 * answer is registered with On before the call that needs it. The SharedItemsTexts tests use no
 * server.
 */
#include "core/SharedItems.h"

#include "core/Api.h"
#include "core/LookServices.h"
#include "core/ServerState.h"
#include "fixtures/FixtureServer.h"
#include "platform/Json.h"
#include "support/TestEnv.h"

using namespace pelidor;
using namespace pelidor::test;

namespace {

// The server link is global state, so it is reset on both sides of a test; the reset in SetUp has
// to precede SetServerLink, or it would undo the link.
class SharedItemsTest : public EnvTest {
protected:
    void SetUp() override
    {
        pelidor::testing::ResetServerState();
        SetServerLink(true, Server.BaseUrl(), QStringLiteral("tok"));
    }
    void TearDown() override { pelidor::testing::ResetServerState(); }

    // Hands back the message of the Exception that the call raises. With nothing raised it records
    // a failure and returns an empty text, so the test still goes on to its next check.
    template <class F>
    QString Raised(F call)
    {
        try {
            call();
        } catch (const Exception& e) {
            return e.Message();
        }
        ADD_FAILURE() << "nothing raised";
        return {};
    }

    FixtureServer Server;
};

// Has everything the normal form must lose: outer blanks, braces and capitals. kBareId is the same
// id as a request path must show it.
const QString kId = QStringLiteral(" {0A1B2C3D-AAAA-BBBB-CCCC-0123456789AB} ");
const char* const kBareId = "0a1b2c3d-aaaa-bbbb-cccc-0123456789ab";

}  // namespace

TEST(SharedItemsTexts, NormalShareId)
{
    EXPECT_EQ(NormalShareId(kId), QString::fromLatin1(kBareId));
    EXPECT_EQ(NormalShareId(QStringLiteral("\t0A1B-Xy ")), QStringLiteral("0a1b-xy"));
    EXPECT_EQ(NormalShareId(QString()), QString());
}

TEST(SharedItemsTexts, ItemFromTheServersObject)
{
    const JsonValue full = JsonValue::Parse(QStringLiteral(
        R"({"id":"{ABC}","kind":"collection","name":"Onboarding","owner_name":"Ann","mine":true,)"
        R"("body":{"collections":[],"n":1.50},"mode":"EDIT","version":7,"updated_by_name":"Bob",)"
        R"("updated_at":"2026-03-14T09:00:00Z","merged":true,"conflicts":[{"a":1},{"b":2}]})"));
    const TSharedItem item = SharedItemFromJson(full);
    EXPECT_EQ(item.Id, QStringLiteral("abc"));
    EXPECT_EQ(item.Kind, QStringLiteral("collection"));
    EXPECT_EQ(item.OwnerName, QStringLiteral("Ann"));
    EXPECT_TRUE(item.Mine);
    // The body is kept as JSON text: 1.50 must come back with its last zero, which a trip through
    // a double would lose.
    EXPECT_EQ(item.Body, QStringLiteral(R"({"collections":[],"n":1.50})"));
    EXPECT_TRUE(item.CanEdit);
    EXPECT_EQ(item.Version, 7);
    EXPECT_EQ(item.UpdatedBy, QStringLiteral("Bob"));
    EXPECT_EQ(item.UpdatedAt, QStringLiteral("2026-03-14T09:00:00Z"));
    EXPECT_TRUE(item.Merged);
    EXPECT_EQ(item.Conflicts, 2);

    // Wrong types fall back instead of raising: a null id gives an empty text and version "x"
    // gives 0. Conflicts are counted only in an array, so this object gives 0 where the array
    // above gave 2. An absent body becomes an empty object.
    const TSharedItem sparse =
        SharedItemFromJson(JsonValue::Parse(QStringLiteral(R"({"id":null,"mode":"read","version":"x","conflicts":{"a":1}})")));
    EXPECT_EQ(sparse.Id, QString());
    EXPECT_EQ(sparse.Body, QStringLiteral("{}"));
    EXPECT_FALSE(sparse.CanEdit);
    EXPECT_EQ(sparse.Version, 0);
    EXPECT_EQ(sparse.Conflicts, 0);
    EXPECT_EQ(SharedItemFromJson(JsonValue::Parse(QStringLiteral(R"({"body":[1,"\u00e9"]})"))).Body,
              QStringLiteral("[1,\"\\u00E9\"]"));
}

TEST_F(SharedItemsTest, NothingIsSentOutsideServerMode)
{
    // Address and token are still given, so the refusals below hang on the mode flag alone.
    SetServerLink(false, Server.BaseUrl(), QStringLiteral("tok"));
    EXPECT_FALSE(SharingAvailable());
    const QString needs = QStringLiteral("Sharing needs the Pelidorion server (Server mode).");
    EXPECT_EQ(Raised([] { ListSharedItems(QStringLiteral("app")); }), needs);
    EXPECT_EQ(Raised([] { ShareItem(kId, QStringLiteral("app"), QStringLiteral("n"), QStringLiteral("{}")); }), needs);
    EXPECT_EQ(Raised([] { StopSharingItem(kId); }), needs);
    // A body that is no object is refused first.
    EXPECT_EQ(Raised([] { ShareItem(kId, QStringLiteral("app"), QStringLiteral("n"), QStringLiteral("[1]")); }),
              QStringLiteral("The shared item could not be made."));
    EXPECT_EQ(Server.RequestCount(), 0);
}

TEST_F(SharedItemsTest, ListsItemsInTheServersOrder)
{
    EXPECT_TRUE(SharingAvailable());
    // The 7 is no object and is skipped, which leaves two items. The answer is registered without
    // a query, yet it also serves the request with ?kind=.
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/shared"),
              FixtureAnswer::Json(200, R"({"items":[{"id":"{B}","name":"second"},7,{"id":"A","name":"first"}]})"));
    const QList<TSharedItem> items = ListSharedItems(QStringLiteral("web site"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Name, QStringLiteral("second"));
    EXPECT_EQ(items[0].Id, QStringLiteral("b"));
    EXPECT_EQ(items[1].Id, QStringLiteral("a"));
    EXPECT_EQ(Server.LastRequest().Path, QStringLiteral("/api/v1/shared?kind=web+site"));

    ListSharedItems(QString());
    EXPECT_EQ(Server.LastRequest().Path, QStringLiteral("/api/v1/shared"));

    // Here items is an object, not an array, which counts as an empty list and not as an error.
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/shared"), FixtureAnswer::Json(200, R"({"items":{}})"));
    EXPECT_TRUE(ListSharedItems(QStringLiteral("app")).isEmpty());
}

TEST_F(SharedItemsTest, SharesWithTheNormalIdAndTheBodyAsAnObject)
{
    const QString path = QStringLiteral("/api/v1/shared/") + QString::fromLatin1(kBareId);
    Server.On(QStringLiteral("PUT"), path,
              FixtureAnswer::Json(200, R"({"id":"X","version":8,"merged":true,"conflicts":["step 2"],"mode":"edit"})"));

    // The body text is parsed and written again: its blanks vanish and it travels as a nested
    // object, not as a quoted string. The é in the name goes out as a six-character escape.
    ShareItem(kId, QStringLiteral("collection"), QStringLiteral("Onboarding \u00E9"), QStringLiteral(" {\"a\": [1, 2]} "));
    FixtureRequest r = Server.LastRequest();
    EXPECT_EQ(r.Method, QStringLiteral("PUT"));
    EXPECT_EQ(r.Path, path);
    EXPECT_EQ(r.Body, QByteArray(R"({"kind":"collection","name":"Onboarding \u00E9","body":{"a":[1,2]}})"));

    // A base version of 0 means none, so base_version is left out, while the 7 further down is
    // sent. The flag becomes "edit" or "read"; plain ShareItem sends neither field.
    TSharedItem answer = ShareItemVersioned(kId, QStringLiteral("app"), QStringLiteral("n"), QStringLiteral("{}"), true, 0);
    EXPECT_EQ(Server.LastRequest().Body, QByteArray(R"({"kind":"app","name":"n","body":{},"mode":"edit"})"));
    EXPECT_EQ(answer.Version, 8);
    EXPECT_TRUE(answer.Merged);
    EXPECT_EQ(answer.Conflicts, 1);

    ShareItemVersioned(kId, QStringLiteral("app"), QStringLiteral("n"), QStringLiteral("{}"), false, 7);
    EXPECT_EQ(Server.LastRequest().Body,
              QByteArray(R"({"kind":"app","name":"n","body":{},"mode":"read","base_version":7})"));

    Server.On(QStringLiteral("PUT"), path, FixtureAnswer::Json(409, R"({"detail":"conflict"})"));
    try {
        ShareItemVersioned(kId, QStringLiteral("app"), QStringLiteral("n"), QStringLiteral("{}"), false, 7);
        ADD_FAILURE() << "no refusal";
    } catch (const EPelidorApi& e) {
        EXPECT_EQ(e.StatusCode, 409);
    }
}

TEST_F(SharedItemsTest, WithdrawingAnItemTheServerNoLongerHasIsDone)
{
    const QString path = QStringLiteral("/api/v1/shared/") + QString::fromLatin1(kBareId);
    Server.On(QStringLiteral("DELETE"), path, FixtureAnswer::Json(204, ""));
    StopSharingItem(kId);
    EXPECT_EQ(Server.LastRequest().Method, QStringLiteral("DELETE"));
    EXPECT_EQ(Server.LastRequest().Path, path);

    // With 404 the goal is already reached, so withdrawing twice succeeds. After a 403 or a
    // dropped connection the item may still be shared, so the caller must get the exception.
    Server.On(QStringLiteral("DELETE"), path, FixtureAnswer::Json(404, R"({"detail":"Not Found"})"));
    EXPECT_NO_THROW(StopSharingItem(kId));

    Server.On(QStringLiteral("DELETE"), path, FixtureAnswer::Json(403, R"({"detail":"Only the owner"})"));
    EXPECT_THROW(StopSharingItem(kId), EPelidorApi);

    Server.On(QStringLiteral("DELETE"), path, FixtureAnswer::Dropped());
    EXPECT_THROW(StopSharingItem(kId), EPelidorApi);
}

TEST(SharedItemsTexts, ShareBadgeLook)
{
    // An empty Font gives a badge in words, a named one gives glyphs. A null Hint leaves the hint
    // unchecked.
    struct Case {
        bool Mine;
        bool Edit;
        const char* Font;
        const char16_t* Text;
        int Width;
        int Size;
        const char* Hint;
    };
    // The width follows the text: 44 for one word, 66 with ", edit", 22 for one glyph, 38 for two.
    const Case cases[] = {
        {true, true, "", u"sharing, edit", 66, 9,
         "You share this with everybody, and everybody can change what is in it. Only you can rename it, delete it or "
         "stop sharing it."},
        {true, false, "", u"sharing", 44, 9, "You share this with everybody. Only you can change it."},
        {false, true, "", u"shared, edit", 66, 9,
         "Shared by Ann. Everybody can change what is in it; only Ann can rename it, delete it or stop sharing it."},
        {false, false, "", u"shared", 44, 9, "Shared by Ann. You can use it; only Ann can change it."},
        {true, true, "Icons", u"\uE72D\uE70F", 38, 14, nullptr},
        {false, false, "Icons", u"\uE716", 22, 14, nullptr},
    };
    SetThemeAccentColor(0xFF3366CC);
    for (const Case& c : cases) {
        // ShareBadgeLook gets neither font nor colour as an argument; it reads both from global
        // settings, so they must be set before the call.
        SetIconFontName(QString::fromLatin1(c.Font));
        const TShareBadge b = ShareBadgeLook(c.Mine, QStringLiteral("Ann"), c.Edit);
        EXPECT_EQ(b.Text, QString::fromUtf16(c.Text));
        EXPECT_EQ(b.Width, c.Width);
        EXPECT_EQ(b.FontSize, c.Size);
        EXPECT_EQ(b.FontFamily, QString::fromLatin1(c.Font));
        EXPECT_EQ(b.Color, 0xFF3366CCu);
        EXPECT_EQ(b.RightMargin, 6);
        EXPECT_EQ(b.Tag, QStringLiteral("share"));
        if (c.Hint) {
            EXPECT_EQ(b.Hint, QString::fromUtf8(c.Hint));
        }
    }
    // This test has no fixture to clean up after it. The checks above are EXPECT, not ASSERT, so a
    // failed one still reaches this reset.
    pelidor::testing::ResetLookServices();
}
