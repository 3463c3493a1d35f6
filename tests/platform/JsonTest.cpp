#include "platform/Json.h"

#include <gtest/gtest.h>

using namespace pelidor;

TEST(Json, NumbersKeepTheirTextAndMembersTheirOrder)
{
    const JsonValue v = JsonValue::Parse(QByteArray(R"({"b":1.50,"a":-0,"big":123456789012345678901234567890,"e":1E+5})"));
    ASSERT_TRUE(v.IsObject());
    EXPECT_EQ(v.NameAt(0), QStringLiteral("b"));
    EXPECT_EQ(v.NameAt(1), QStringLiteral("a"));
    EXPECT_EQ(v.Find(u"b")->Text(), QStringLiteral("1.50"));
    EXPECT_EQ(v.Find(u"big")->Text(), QStringLiteral("123456789012345678901234567890"));
    EXPECT_EQ(v.ToCompact(), QByteArray(R"({"b":1.50,"a":-0,"big":123456789012345678901234567890,"e":1E+5})"));
}

TEST(Json, DuplicateNamesAreKeptAndTheFirstWins)
{
    JsonValue v = JsonValue::Parse(QByteArray(R"({"n":"first","n":"second"})"));
    EXPECT_EQ(v.Count(), 2);
    EXPECT_EQ(v.Find(u"n")->Text(), QStringLiteral("first"));
    EXPECT_EQ(v.ToCompact(), QByteArray(R"({"n":"first","n":"second"})"));
    v.Set(QStringLiteral("n"), JsonValue::String(QStringLiteral("third")));
    EXPECT_EQ(v.ToCompact(), QByteArray(R"({"n":"third","n":"second"})"));
    EXPECT_TRUE(v.Remove(u"n"));
    EXPECT_EQ(v.Find(u"n")->Text(), QStringLiteral("second"));
    EXPECT_EQ(v.Find(u"N"), nullptr);
}

TEST(Json, ByteOrderMarkIsSkipped)
{
    const JsonValue v = JsonValue::Parse(QByteArray("\xEF\xBB\xBF[true,null]"));
    ASSERT_TRUE(v.IsArray());
    EXPECT_TRUE(v.At(0).BoolValue());
    EXPECT_TRUE(v.At(1).IsNull());
}

TEST(Json, BadTextRaisesAClearError)
{
    const char* cases[] = {"", "{", "{\"a\":}", "[1,]", "nul", "{} []", "\"\xC3\x28\"", "{'a':1}"};
    for (const char* text : cases) {
        try {
            JsonValue::Parse(QByteArray(text));
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EJsonError& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("The JSON text is not valid at character"))) << e.what();
        }
    }
}

TEST(Json, CompactWriterEscapesEverythingOutsideAscii)
{
    JsonValue o = JsonValue::Object();
    o.Add(QStringLiteral("t"), JsonValue::String(QString::fromUtf8("a\"\\/\b\t\n\f\r\x01\x1F é€😀")));
    EXPECT_EQ(o.ToCompact(),
              QByteArray(R"({"t":"a\"\\/\b\t\n\f\r\u0001\u001F \u00E9\u20AC\uD83D\uDE00"})"));
    // and reads back to the same text
    EXPECT_EQ(JsonValue::Parse(o.ToCompact()), o);
}

TEST(Json, IndentedWriterUsesTwoBlanksPerLevel)
{
    const JsonValue v = JsonValue::Parse(QByteArray(R"({"a":[1,{"b":null}],"c":{},"d":[],"e":"\u00e9"})"));
    EXPECT_EQ(v.ToIndented(),
              QByteArray("{\n  \"a\": [\n    1,\n    {\n      \"b\": null\n    }\n  ],\n  \"c\": {},\n  \"d\": [],\n  \"e\": \"\\u00E9\"\n}"));
    EXPECT_TRUE(v.ToIndented(false).endsWith(QByteArray("\"e\": \"\xC3\xA9\"\n}")));
}

TEST(Json, CopiesAreDeepAndMembersAreReferences)
{
    JsonValue a = JsonValue::Parse(QByteArray(R"({"list":[1,2]})"));
    JsonValue b = a;
    a.Find(u"list")->Append(JsonValue::Number(qint64(3)));
    EXPECT_EQ(a.Find(u"list")->Count(), 3);
    EXPECT_EQ(b.Find(u"list")->Count(), 2);
}

TEST(Json, NumbersFromValues)
{
    EXPECT_EQ(JsonValue::Number(qint64(-42)).Text(), QStringLiteral("-42"));
    EXPECT_EQ(JsonValue::Number(0.1).Text(), QStringLiteral("0.1"));
    EXPECT_TRUE(JsonValue::Number(std::nan("")).IsNull());
}
