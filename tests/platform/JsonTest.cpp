#include "platform/Json.h"

#include <QThreadPool>
#include <atomic>
#include <cstring>
#include <limits>
#include <set>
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
    // Short numbers lie in the value, long ones on the heap: the same either way.
    for (const qint64 n : {qint64(12345678901234), qint64(123456789012345), std::numeric_limits<qint64>::min()}) {
        const JsonValue made = JsonValue::Number(n);
        EXPECT_EQ(made.Text(), QString::number(n));
        EXPECT_EQ(made, JsonValue::Parse(made.ToCompact()));
        EXPECT_EQ(made, JsonValue::Number(QString::number(n)));
        EXPECT_NE(made, JsonValue::String(QString::number(n)));
    }
    EXPECT_TRUE(JsonValue::Number(std::nan("")).IsNull());
}

TEST(Json, NumberTextsOfEveryFormComeBackAsWritten)
{
    // Plain integers are kept as their value up to 2^55 (exclusive), other texts of up to
    // seven characters in the value, the rest on the heap: none of it may show.
    const char* const texts[] = {
        "0", "-0", "7", "-7", "1.50", "1234567", "12345678", "1.23456", "1.234567", "1e5", "1E+5", "-0.0",
        "36028797018963967", "-36028797018963967", "36028797018963968", "-36028797018963968",
        "99999999999999999", "100000000000000000", "9223372036854775807", "-9223372036854775808",
        "123456789012345678901234567890",
    };
    const char* previous = "2";
    for (const char* text : texts) {
        const QString expected = QString::fromLatin1(text);
        const JsonValue made = JsonValue::Number(expected);
        const JsonValue read = JsonValue::Parse(QByteArray(text));
        EXPECT_EQ(made.Text(), expected);
        EXPECT_EQ(read.Text(), expected);
        EXPECT_EQ(read.ToCompact(), QByteArray(text));
        EXPECT_EQ(made, read) << text;
        EXPECT_EQ(JsonValue(read), read) << text;
        EXPECT_NE(read, JsonValue::Parse(QByteArray(previous))) << text;
        previous = text;
        bool plain = false;
        const qint64 n = expected.toLongLong(&plain);
        if (plain && QString::number(n) == expected) {
            EXPECT_EQ(JsonValue::Number(n), read) << text;
        }
    }
    EXPECT_NE(JsonValue::Parse(QByteArray("0")), JsonValue::Parse(QByteArray("-0")));
    EXPECT_NE(JsonValue::Parse(QByteArray("1")), JsonValue::Parse(QByteArray("1.0")));
}

// ---- nesting -----------------------------------------------------------------

static QByteArray Nested(int levels, const char* open = "[", const char* close = "]", const char* inner = "")
{
    QByteArray text;
    text.reserve(qsizetype(levels) * qsizetype(std::strlen(open) + std::strlen(close)) + 8);
    for (int i = 0; i < levels; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

static QString ParseError(const QByteArray& text)
{
    try {
        JsonValue::Parse(text);
    } catch (const EJsonError& e) {
        return e.Message();
    }
    return {};
}

// A value `levels` arrays deep built in code, bottom up.
static JsonValue BuiltNested(int levels)
{
    JsonValue value = JsonValue::String(QStringLiteral("core"));
    for (int i = 0; i < levels; ++i) {
        JsonValue outer = JsonValue::Array();
        outer.Append(std::move(value));
        value = std::move(outer);
    }
    return value;
}

TEST(JsonDepth, TheReaderTakesItsLimitAndRefusesDeeperTextWithAClearError)
{
    struct Case {
        int Levels;
        const char* Open;
        const char* Close;
        bool Accepted;
    };
    const Case cases[] = {
        {1000, "[", "]", true},
        {JsonValue::kMaxDepth, "{\"a\":", "}", true},
        {JsonValue::kMaxDepth, "[{\"a\":", "}]", false},  // two levels a step
        {JsonValue::kMaxDepth + 1, "[", "]", false},
        {1000000, "[", "]", false},
        {1000000, "{\"\":", "}", false},
    };
    for (const Case& c : cases) {
        const QByteArray text = Nested(c.Levels, c.Open, c.Close, "1");
        const QString error = ParseError(text);
        if (c.Accepted) {
            EXPECT_TRUE(error.isEmpty()) << c.Levels << c.Open << " " << error.toStdString();
            continue;
        }
        EXPECT_TRUE(error.startsWith(QStringLiteral("The JSON text is nested too deeply at character ")))
            << c.Levels << c.Open << " " << error.toStdString();
        EXPECT_TRUE(error.endsWith(QStringLiteral("at most 1024 levels inside one another."))) << error.toStdString();
    }
    // Unclosed text that is too deep says so too, and so does text that is too deep
    // before it goes wrong.
    EXPECT_TRUE(ParseError(QByteArray(1000000, '[')).contains(QLatin1String("nested too deeply")));
    EXPECT_TRUE(ParseError(QByteArray(1025, '[') + "x").contains(QLatin1String("nested too deeply")));
    EXPECT_TRUE(ParseError(QByteArray(1000, '[') + "x").contains(QLatin1String("not valid at character 1000")));
}

TEST(JsonDepth, ADocumentAtTheLimitCopiesComparesWritesAndReadsBack)
{
    const QByteArray text = Nested(JsonValue::kMaxDepth / 2, "{\"a\":[", "]}", "1.50");
    const JsonValue v = JsonValue::Parse(text);
    JsonValue copy = v;
    EXPECT_EQ(copy, v);
    EXPECT_EQ(v.ToCompact(), text);
    EXPECT_EQ(JsonValue::Parse(v.ToIndented()), v);
    // the innermost number differs: equality walks all the way down
    JsonValue* inner = &copy;
    while (inner->Count() > 0)
        inner = &inner->At(0);
    *inner = JsonValue::Number(QStringLiteral("1.5"));
    EXPECT_NE(copy, v);
}

TEST(JsonDepth, ValuesBuiltInCodeAreSafeAtAnyDepth)
{
    // Far deeper than any stack holds with one frame a level.
    constexpr int kLevels = 200000;
    JsonValue deep = BuiltNested(kLevels);
    JsonValue copy = deep;
    EXPECT_EQ(copy, deep);
    const QByteArray compact = deep.ToCompact();
    EXPECT_EQ(compact.size(), 2 * kLevels + 6);
    EXPECT_EQ(compact.mid(kLevels - 2, 10), QByteArray("[[\"core\"]]"));
    // too deep to read back, which the reader says
    EXPECT_TRUE(ParseError(compact).contains(QLatin1String("nested too deeply")));
    copy.At(0).At(0) = JsonValue::Null();  // frees a deep subtree in one assignment
    EXPECT_NE(copy, deep);
    deep = std::move(deep.At(0));  // moving a value over its own container
    EXPECT_EQ(deep.ToCompact().size(), 2 * (kLevels - 1) + 6);
}

TEST(JsonDepth, AWorkerThreadReadsAndWritesTheDeepestDocument)
{
    // Background work reads documents on the pool's threads, whose stacks may be
    // smaller than the main one.
    std::atomic<int> done{0};
    QString error;
    QThreadPool::globalInstance()->start([&] {
        const JsonValue v = JsonValue::Parse(Nested(JsonValue::kMaxDepth, "[", "]", "true"));
        const JsonValue copy = v;
        if (!(copy == v) || JsonValue::Parse(copy.ToIndented()) != v)
            error = QStringLiteral("not the same");
        error += ParseError(QByteArray(1000000, '[') + QByteArray(1000000, ']'));
        done = 1;
    });
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(done.load(), 1);
    EXPECT_TRUE(error.startsWith(QStringLiteral("The JSON text is nested too deeply"))) << error.toStdString();
}

// ---- text --------------------------------------------------------------------

TEST(JsonText, ZeroWidthNoBreakSpaceInsideTextIsKept)
{
    const QString feff(QChar(0xFEFF));
    const QString longText = feff + QString(40, QLatin1Char('x'));  // beyond the short-text cache
    struct Case {
        QByteArray Text;
        QString Name;
        QString Value;
    };
    const Case cases[] = {
        {R"({"company":"\uFEFFOther Co"})", QStringLiteral("company"), feff + QStringLiteral("Other Co")},
        {"{\"company\":\"\xEF\xBB\xBFOther Co\"}", QStringLiteral("company"), feff + QStringLiteral("Other Co")},
        {R"({"\uFEFFname":"\ufeff"})", feff + QStringLiteral("name"), feff},
        {"{\"\xEF\xBB\xBF\":\"a\xEF\xBB\xBF\"}", feff, QStringLiteral("a") + feff},
        {"{\"x\":\"\xEF\xBB\xBF" + QByteArray(40, 'x') + "\"}", QStringLiteral("x"), longText},
        {"\xEF\xBB\xBF{\"x\":\"\xEF\xBB\xBF\"}", QStringLiteral("x"), feff},  // the mark before the text goes
    };
    for (const Case& c : cases) {
        const JsonValue v = JsonValue::Parse(c.Text);
        ASSERT_EQ(v.Count(), 1) << c.Text.toStdString();
        EXPECT_EQ(v.NameAt(0), c.Name) << c.Text.toStdString();
        EXPECT_EQ(v.At(0).Text(), c.Value) << c.Text.toStdString();
        EXPECT_EQ(JsonValue::Parse(v.ToCompact()), v);
        EXPECT_EQ(JsonValue::Parse(v.ToIndented(false)), v);
        EXPECT_TRUE(v.ToCompact().contains("\\uFEFF"));
    }
    // Only one mark, and only at the very start, is skipped.
    EXPECT_FALSE(ParseError("\xEF\xBB\xBF\xEF\xBB\xBF[]").isEmpty());
    EXPECT_FALSE(ParseError(" \xEF\xBB\xBF[]").isEmpty());
    // Text handed over as a QString: its first U+FEFF is a mark too.
    EXPECT_EQ(JsonValue::Parse(feff + QStringLiteral("[\"") + feff + QStringLiteral("\"]")).At(0).Text(), feff);
}

TEST(JsonText, WhatTheWritersWriteReadsBackTheSame)
{
    QString controls;
    for (char16_t c = 0; c < 32; ++c)
        controls += QChar(c);
    controls += QChar(0x7F);
    JsonValue v = JsonValue::Object();
    v.Add(QStringLiteral("n"), JsonValue::Number(QStringLiteral("-0.000")));
    v.Add(QStringLiteral("n"), JsonValue::Number(QStringLiteral("123456789012345678901234567890.5e-300")));
    v.Add(QStringLiteral("controls"), JsonValue::String(controls));
    v.Add(controls, JsonValue::Bool(false));
    v.Add(QStringLiteral("pairs"), JsonValue::String(QString::fromUtf8("😀 \xF4\x8F\xBF\xBF é €")));
    v.Add(QStringLiteral("quotes"), JsonValue::String(QStringLiteral(R"("\/")")));
    v.Add(QString(), JsonValue::Array());
    v.Add(QStringLiteral("o"), JsonValue::Object()).Add(QStringLiteral("z"), JsonValue::Null());
    for (const QByteArray& text : {v.ToCompact(), v.ToIndented(), v.ToIndented(false)}) {
        const JsonValue back = JsonValue::Parse(text);
        EXPECT_EQ(back, v) << text.toStdString();
        EXPECT_EQ(back.ToCompact(), v.ToCompact());
        EXPECT_EQ(back.NameAt(1), QStringLiteral("n"));
        EXPECT_EQ(back.At(1).Text(), QStringLiteral("123456789012345678901234567890.5e-300"));
        EXPECT_EQ(back.Find(u"n")->Text(), QStringLiteral("-0.000"));
    }
    EXPECT_TRUE(v.ToCompact().contains(R"("\u0000\u0001\u0002)"));
    EXPECT_TRUE(v.ToCompact().contains(R"(\uD83D\uDE00 \uDBFF\uDFFF \u00E9 \u20AC)"));
}

TEST(JsonText, TheCompactTextInPiecesIsTheCompactText)
{
    // A list far larger than one piece, and a lone scalar: joined, the pieces are the text.
    JsonValue list = JsonValue::Array();
    for (int i = 0; i < 5000; ++i) {
        JsonValue& record = list.Append(JsonValue::Object());
        record.Add(QStringLiteral("id"), JsonValue::Number(qint64(i)));
        record.Add(QStringLiteral("name"), JsonValue::String(QString::fromUtf8("Rechner Müller € %1").arg(i)));
        record.Add(QStringLiteral("tags"), JsonValue::Array()).Append(JsonValue::Bool(i % 2 == 0));
    }
    for (const JsonValue& value : {list, JsonValue::String(QStringLiteral("one"))}) {
        QByteArray joined;
        int pieces = 0;
        value.WriteCompact([&](QByteArrayView piece) {
            EXPECT_FALSE(piece.isEmpty());
            joined += piece;
            ++pieces;
        });
        EXPECT_EQ(joined, value.ToCompact());
        EXPECT_EQ(pieces > 1, value.IsArray()) << pieces;
    }
}

TEST(JsonText, ALoneSurrogateIsWrittenAsTheReplacementCharacter)
{
    // A text cut in the middle of a pair: what is written must still be readable.
    const QString cut = QString::fromUtf8("ab😀").left(3) + QStringLiteral("|") + QChar(0xDE00);
    JsonValue v = JsonValue::Array();
    v.Append(JsonValue::String(cut));
    EXPECT_EQ(v.ToCompact(), QByteArray(R"(["ab\uFFFD|\uFFFD"])"));
    const QString mended = QStringLiteral("ab") + QChar(0xFFFD) + QStringLiteral("|") + QChar(0xFFFD);
    EXPECT_EQ(JsonValue::Parse(v.ToCompact()).At(0).Text(), mended);
    EXPECT_EQ(JsonValue::Parse(v.ToIndented(false)).At(0).Text(), mended);
}

// A file name's bytes that are not UTF-8, held as U+DC80 + byte - 0x80: with Keep they are
// written as their escapes and read back as themselves; other lone surrogates and every
// other text are written as without it, and a text written without it reads the same.
TEST(JsonText, KeptNameBytesComeBackAndNothingElseChanges)
{
    const QString odd = QStringLiteral("Caf") + QChar(0xDCE9) + QStringLiteral(".txt ") + QChar(0xDC80) + QChar(0xDCFF);
    const QString others = QStringLiteral("Caf\u00E9 ") + QChar(0xDE00) + QChar(0xDC7F) + QStringLiteral(" 😀");
    JsonValue v = JsonValue::Array();
    v.Append(JsonValue::String(odd));
    v.Append(JsonValue::String(others));
    const QByteArray kept = v.ToIndented(true, JsonNameBytes::Keep);
    EXPECT_TRUE(kept.contains(R"("Caf\uDCE9.txt \uDC80\uDCFF")")) << kept.toStdString();
    EXPECT_TRUE(kept.contains(R"("Caf\u00E9 \uFFFD\uFFFD \uD83D\uDE00")")) << kept.toStdString();
    for (const QByteArray& text : {kept, v.ToIndented(false, JsonNameBytes::Keep)}) {
        const JsonValue back = JsonValue::Parse(text, JsonNameBytes::Keep);
        EXPECT_EQ(back.At(0).Text(), odd) << text.toStdString();
        EXPECT_EQ(back.At(1).Text(), QStringLiteral("Caf\u00E9 ") + QChar(0xFFFD) + QChar(0xFFFD) + QStringLiteral(" 😀"));
    }
    // Without Keep, as before: replacement characters, written or read.
    for (const QString& text : {JsonValue::Parse(kept).At(0).Text(),
                                JsonValue::Parse(v.ToCompact(), JsonNameBytes::Keep).At(0).Text()}) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Caf") + QChar(0xFFFD)));
        EXPECT_FALSE(text.contains(QChar(0xDCE9)) || text.contains(QChar(0xDC80)));
    }
}

TEST(JsonText, AZeroByteIsAFaultWhereverItStands)
{
    for (const QByteArray& text : {QByteArray("[1]\0[2]", 7), QByteArray("[\"a\0b\"]", 7), QByteArray("\0", 1),
                                   QByteArray("[1,\0", 4)}) {
        EXPECT_TRUE(ParseError(text).startsWith(QStringLiteral("The JSON text is not valid at character ")))
            << text.size();
    }
    EXPECT_EQ(ParseError(QByteArray("[1]\0", 4)), QStringLiteral("The JSON text is not valid at character 3: Invalid value."));
    EXPECT_EQ(JsonValue::Parse(QByteArray(R"(["a\u0000b"])")).At(0).Text(), QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

// A text cut inside a character: the reader's check of the character stays inside the
// text (the address sanitizer sees the overflow this once was).
TEST(JsonText, ATextCutInsideACharacterIsAFault)
{
    for (const QByteArray& text : {QByteArray("{\"co\xF1"), QByteArray("\"\xF4"), QByteArray("[\"\xE2\x82"),
                                   QByteArray("\"\xC3")}) {
        EXPECT_TRUE(ParseError(text).startsWith(QStringLiteral("The JSON text is not valid at character "))) << text.toHex().constData();
        EXPECT_TRUE(ParseError(QString::fromLatin1(text).toUtf8()).startsWith(QStringLiteral("The JSON text is not valid")));
    }
}

// ---- containers --------------------------------------------------------------

TEST(JsonContainers, ReferencesSurviveMovingTheOwnerAndChangesStayInTheirOwnValue)
{
    JsonValue doc = JsonValue::Parse(QByteArray(R"({"a":{"b":[1,2]},"c":"x"})"));
    const JsonValue& b = doc.Find(u"a")->At(0);
    const QString& name = doc.NameAt(1);
    JsonValue moved = std::move(doc);
    EXPECT_TRUE(doc.IsNull());
    EXPECT_EQ(b.ToCompact(), QByteArray("[1,2]"));
    EXPECT_EQ(name, QStringLiteral("c"));

    // Empty containers, copied and then filled, stay apart.
    JsonValue empty = JsonValue::Object();
    JsonValue other = empty;
    empty.Add(QStringLiteral("k"), JsonValue::Number(qint64(0)));
    for (int i = 1; i < 20; ++i)  // a name of its own, through several reallocations
        empty.Add(empty.NameAt(i - 1), JsonValue::Number(qint64(i)));
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(empty.Count(), 20);
    EXPECT_EQ(empty.NameAt(19), QStringLiteral("k"));
    EXPECT_EQ(empty.Find(u"k")->Text(), QStringLiteral("0"));

    empty.RemoveAt(0);
    empty.RemoveAt(18);
    empty.RemoveAt(18);  // out of range: nothing happens
    EXPECT_EQ(empty.Count(), 18);
    EXPECT_EQ(empty.At(0).Text(), QStringLiteral("1"));
    EXPECT_EQ(empty.At(17).Text(), QStringLiteral("18"));

    EXPECT_THROW(empty.At(18), std::out_of_range);
    EXPECT_THROW(JsonValue::Array().At(0), std::out_of_range);
    EXPECT_THROW(JsonValue::String(QStringLiteral("s")).At(0), std::out_of_range);
    EXPECT_THROW(JsonValue::Parse(QByteArray("[1]")).NameAt(0), std::out_of_range);
    EXPECT_THROW(JsonValue::Object().Append(JsonValue()), EJsonError);
    EXPECT_THROW(JsonValue::Array().Add(QStringLiteral("a"), JsonValue()), EJsonError);
}

TEST(JsonContainers, EqualityLooksAtKindsTextsNamesAndOrder)
{
    const char* pairs[][2] = {
        {"1", "1.0"}, {R"({"a":1,"b":2})", R"({"b":2,"a":1})"}, {"[[]]", "[{}]"}, {"[1,2]", "[1,2,3]"},
        {R"(["1"])", "[1]"}, {"123456789012345678901234567", "123456789012345678901234568"}, {"true", "false"},
    };
    for (const auto& p : pairs) {
        EXPECT_NE(JsonValue::Parse(QByteArray(p[0])), JsonValue::Parse(QByteArray(p[1]))) << p[0] << " " << p[1];
        EXPECT_EQ(JsonValue::Parse(QByteArray(p[0])), JsonValue::Parse(QByteArray(p[0]))) << p[0];
    }
    EXPECT_EQ(JsonValue::Number(QStringLiteral("123456789012345678901234567")),
              JsonValue::Parse(QByteArray("123456789012345678901234567")));
    EXPECT_EQ(JsonValue::Number(qint64(std::numeric_limits<qint64>::min())).Text(), QStringLiteral("-9223372036854775808"));
}

TEST(JsonContainers, NamesOfEveryLengthSurviveCopiesRemovalsAndSqueezing)
{
    // Short names are shared with every member of that name, long ones are each member's own.
    const QString longName = QStringLiteral("a name far longer than the names that records use again and again");
    JsonValue doc = JsonValue::Object();
    doc.Add(QStringLiteral("id"), JsonValue::Number(qint64(1)));
    doc.Add(longName, JsonValue::String(QStringLiteral("first")));
    doc.Add(QString::fromUtf8("Größe"), JsonValue::Bool(true));
    doc.Add(longName, JsonValue::String(QStringLiteral("second")));
    doc.Add(QStringLiteral("tags"), JsonValue::Parse(QByteArray(R"(["a","b","c","d","e"])")));
    doc.Find(u"tags")->Append(JsonValue::String(QStringLiteral("f")));  // grows to room for eight
    const QByteArray text = doc.ToCompact();

    JsonValue copy = doc;
    EXPECT_EQ(copy, doc);
    EXPECT_EQ(JsonValue::Parse(text), doc);
    copy.Squeeze();
    copy.Find(u"tags")->Squeeze();
    EXPECT_EQ(copy, doc);
    EXPECT_EQ(copy.ToCompact(), text);
    EXPECT_EQ(copy.NameAt(3), longName);

    copy.RemoveAt(1);
    EXPECT_EQ(copy.Find(longName)->Text(), QStringLiteral("second"));
    EXPECT_EQ(doc.Find(longName)->Text(), QStringLiteral("first"));
    copy.Add(copy.NameAt(2), JsonValue::Null());  // a name of its own, into a squeezed object
    EXPECT_EQ(copy.NameAt(4), longName);
    copy.Find(u"tags")->Append(JsonValue::Null());
    EXPECT_EQ(copy.Find(u"tags")->Count(), 7);

    // A container emptied and squeezed takes members again.
    while (copy.Count() > 0)
        copy.RemoveAt(0);
    copy.Squeeze();
    EXPECT_EQ(copy, JsonValue::Object());
    copy.Add(longName, JsonValue::Null());
    EXPECT_EQ(copy.ToCompact(), "{\"" + longName.toUtf8() + "\":null}");
}

TEST(JsonContainers, RecordsOfTheSameNamesShareThemAndAChangeStaysInItsRecord)
{
    // Records read or squeezed with the same names in the same order share one list of
    // them; adding, removing and copying must still act on one record alone.
    const QByteArray text = R"([{"id":1,"name":"a","tags":[]},{"id":2,"name":"b","tags":[]},{"id":3,"name":"c","tags":[]}])";
    JsonValue list = JsonValue::Parse(text);
    const JsonValue before = list;
    EXPECT_EQ(list, before);

    list.At(0).Add(QStringLiteral("extra"), JsonValue::Bool(true));
    list.At(1).Remove(u"name");
    list.At(2).Set(QStringLiteral("name"), JsonValue::String(QStringLiteral("changed")));
    EXPECT_EQ(list.ToCompact(),
              QByteArray(R"([{"id":1,"name":"a","tags":[],"extra":true},{"id":2,"tags":[]},{"id":3,"name":"changed","tags":[]}])"));
    EXPECT_EQ(before.ToCompact(), text);
    EXPECT_NE(list, before);

    // Squeezed back to the same names, a record takes the shared list again and compares
    // equal with its twin; a later change again stays its own.
    list.At(0).Remove(u"extra");
    list.At(0).Squeeze();
    EXPECT_EQ(list.At(0), before.At(0));
    JsonValue built = JsonValue::Object();
    built.Add(QStringLiteral("id"), JsonValue::Number(qint64(1)));
    built.Add(QStringLiteral("name"), JsonValue::String(QStringLiteral("a")));
    built.Add(QStringLiteral("tags"), JsonValue::Array());
    built.Squeeze();
    EXPECT_EQ(built, before.At(0));
    JsonValue copy = built;
    copy.RemoveAt(0);
    copy.Add(QStringLiteral("id"), JsonValue::Number(qint64(9)));
    EXPECT_EQ(copy.ToCompact(), QByteArray(R"({"name":"a","tags":[],"id":9})"));
    EXPECT_EQ(built.ToCompact(), QByteArray(R"({"id":1,"name":"a","tags":[]})"));
    EXPECT_EQ(JsonValue::Parse(text).ToCompact(), text);
}

TEST(JsonContainers, RecordsOfAListTakeAFewMembersInPlaceAndStayTheirOwn)
{
    // Preparing a list adds a few members to each record read; up to four go in place, so
    // the record's first block does not stay behind as a hole. Whatever the road, the
    // records compare and write as ones built member by member, and a change to one
    // record never shows in its twins.
    const QByteArray text = R"([{"id":1,"name":"a","tags":["x"]},{"id":2,"name":"b","tags":[]}])";
    const QString longName = QStringLiteral("a name far longer than the names the program keeps once for all");
    struct TCase {
        int Added;
        bool OwnName;  // the last member added has a name of its own
        bool InPlace;
    };
    const TCase cases[] = {{1, false, true}, {3, false, true}, {4, false, true}, {5, false, false},
                           {2, true, false}};
    for (const TCase& c : cases) {
        JsonValue list = JsonValue::Parse(text);
        JsonValue& record = list.At(0);
        const JsonValue* first = &record.At(0);
        JsonValue built = JsonValue::Parse(QByteArray(R"({"id":1,"name":"a","tags":["x"]})"));
        QByteArray expected = R"({"id":1,"name":"a","tags":["x"])";
        for (int i = 1; i <= c.Added; ++i) {
            const QString name = c.OwnName && i == c.Added ? longName : QStringLiteral("added%1").arg(i);
            record.Add(name, JsonValue::Number(qint64(i)));
            built.Add(name, JsonValue::Number(qint64(i)));
            expected += ",\"" + name.toLatin1() + "\":" + QByteArray::number(i);
        }
        expected += "}";
        const QString at = QStringLiteral("%1 added%2").arg(c.Added).arg(c.OwnName ? " with a name of its own" : "");
        EXPECT_EQ(&record.At(0) == first, c.InPlace) << qPrintable(at);
        EXPECT_EQ(record.ToCompact(), expected) << qPrintable(at);
        EXPECT_EQ(record, built) << qPrintable(at);
        EXPECT_EQ(record.NameAt(record.Count() - 1), built.NameAt(built.Count() - 1)) << qPrintable(at);
        EXPECT_EQ(list.At(1).ToCompact(), QByteArray(R"({"id":2,"name":"b","tags":[]})")) << qPrintable(at);

        // Squeezed, copied, changed again: still the same record, and only this one.
        record.Squeeze();
        EXPECT_EQ(record, built) << qPrintable(at);
        const JsonValue copy = list;
        EXPECT_EQ(copy, list) << qPrintable(at);
        record.Remove(u"added1");
        record.Add(QStringLiteral("id"), JsonValue::Bool(true));
        EXPECT_EQ(*record.Find(u"id"), JsonValue::Number(qint64(1))) << qPrintable(at);
        EXPECT_EQ(record.Count(), built.Count()) << qPrintable(at);
        EXPECT_EQ(copy.At(0), built) << qPrintable(at);
        EXPECT_EQ(JsonValue::Parse(list.ToCompact()), list) << qPrintable(at);
        // The twin record takes members of its own, in place too.
        list.At(1).Add(QStringLiteral("added1"), JsonValue::Null());
        EXPECT_EQ(list.At(1).ToCompact(), QByteArray(R"({"id":2,"name":"b","tags":[],"added1":null})"))
            << qPrintable(at);
    }
    // Replacing a member (removing it, adding it at the end) stays in place too, and only
    // in that record; removing every member leaves an empty record.
    JsonValue list = JsonValue::Parse(text);
    const JsonValue* first = &list.At(0).At(0);
    list.At(0).Remove(u"name");
    list.At(0).Add(QStringLiteral("name"), JsonValue::String(QStringLiteral("z")));
    EXPECT_EQ(&list.At(0).At(0), first);
    EXPECT_EQ(list.ToCompact(), QByteArray(R"([{"id":1,"tags":["x"],"name":"z"},{"id":2,"name":"b","tags":[]}])"));
    while (list.At(1).Count() > 0)
        list.At(1).RemoveAt(0);
    EXPECT_EQ(list.ToCompact(), QByteArray(R"([{"id":1,"tags":["x"],"name":"z"},{}])"));
    EXPECT_EQ(JsonValue::Parse(list.ToCompact()), list);

    // Objects that are not records of a list (the document itself, a member's value) are
    // read to their exact size as before.
    JsonValue single = JsonValue::Parse(QByteArray(R"({"a":{"b":1}})"));
    single.Find(u"a")->Add(QStringLiteral("c"), JsonValue::Bool(false));
    EXPECT_EQ(single.ToCompact(), QByteArray(R"({"a":{"b":1,"c":false}})"));
}

TEST(JsonContainers, ThreadsReadingTheSameAndNewNamesAtOnceGetThem)
{
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        QThreadPool::globalInstance()->start([t, &wrong] {
            for (int i = 0; i < 300; ++i) {
                const QString own = QStringLiteral("thread-%1-member-%2").arg(t).arg(i);
                const JsonValue v = JsonValue::Parse(
                    QStringLiteral(R"({"id":%1,"%2":true,"shared-%3":0})").arg(i).arg(own).arg(i % 7));
                if (v.NameAt(0) != QStringLiteral("id") || v.NameAt(1) != own
                    || v.NameAt(2) != QStringLiteral("shared-%1").arg(i % 7) || JsonValue(v) != v)
                    ++wrong;
            }
        });
    }
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(JsonText, TextsOfEveryLengthAndAlphabetReadCompareAndWriteTheSame)
{
    // Short Latin-1 texts are kept in the value itself, the rest in a QString's shared
    // data: the two forms must not show, whatever QString the text came in.
    QString frontCut = QStringLiteral("xxxx-cut from the front of its block");
    frontCut.remove(0, 4);
    QString changedLater = QStringLiteral("a text changed after it was taken");
    changedLater.detach();
    QString withRoom;
    withRoom.reserve(100);
    withRoom += QStringLiteral("a text with room after it");
    const QString withRoomShared = withRoom;
    const QString texts[] = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("7 chars"),
        QString::fromUtf8("ÿ7 chars"),
        QStringLiteral("PC-00001"),
        QString::fromUtf8("ÿ8 chars!"),
        QStringLiteral("14 characters!"),
        QStringLiteral("15 characters!!"),
        QString::fromUtf8("Müller ÅRHUS Søren ÿ"),
        QStringLiteral("2026-02-01T07:00:00.000Z"),   // 24 characters
        QStringLiteral("2026-02-01T07:00:00.000Z!"),  // 25
        frontCut,
        changedLater,
        withRoom,
        withRoomShared,
        QString::fromUtf8("Kunde € 1"),
        QString::fromUtf8("\xEF\xBB\xBF" "a"),
        QString(QChar(0)) + QStringLiteral("z"),
    };
    for (const QString& text : texts) {
        const JsonValue made = JsonValue::String(text);
        const QByteArray written = made.ToCompact();
        const JsonValue read = JsonValue::Parse(written);
        const JsonValue readBack = JsonValue::Parse(made.ToIndented(false));
        EXPECT_EQ(made.Text(), text) << written.constData();
        EXPECT_EQ(made.Text().isNull(), text.isNull()) << written.constData();
        EXPECT_EQ(read.Text(), text) << written.constData();
        EXPECT_EQ(readBack.Text(), text) << written.constData();
        EXPECT_EQ(read, made) << written.constData();
        EXPECT_EQ(JsonValue(read), made) << written.constData();
        EXPECT_EQ(read.ToCompact(), written);
        EXPECT_NE(read, JsonValue::String(text + QLatin1Char('x'))) << written.constData();
    }
    const JsonValue taken = JsonValue::String(changedLater);
    changedLater[0] = QLatin1Char('A');
    EXPECT_EQ(taken.Text(), QStringLiteral("a text changed after it was taken"));
    EXPECT_EQ(JsonValue::String(QString()), JsonValue::String(QStringLiteral("")));
    EXPECT_NE(JsonValue::String(QStringLiteral("1")), JsonValue::Number(qint64(1)));
}

TEST(JsonText, ARepeatedTextIsKeptOnceAmongManyTextsMetOnce)
{
    // A list of records with a text of their own and one of a few repeated ones: each
    // repeat shares the first one's characters, however many texts pass in between.
    QByteArray text = "[";
    const int count = 20000;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral(R"(%1{"host":"pc-%2.corp.example","seen":"2026-02-%3T%4:15:00Z","customer":"Kunde %5 Müller & Co"})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg(i % 24, 2, 10, QLatin1Char('0'))
                    .arg(i % 300)
                    .toUtf8();
    text += "]";
    const JsonValue list = JsonValue::Parse(text);
    ASSERT_EQ(list.Count(), count);
    std::set<const QChar*> customers, seen;
    for (int i = 0; i < count; ++i) {
        const JsonValue& record = list.At(i);
        ASSERT_EQ(record.Find(u"customer")->Text(), QString::fromUtf8("Kunde %1 Müller & Co").arg(i % 300));
        customers.insert(record.Find(u"customer")->Text().constData());
        seen.insert(record.Find(u"seen")->Text().constData());
    }
    EXPECT_LT(customers.size(), 300u * 3 / 2);
    EXPECT_LT(seen.size(), 28u * 24 * 3 / 2);
}

TEST(JsonContainers, ValuesTakenOutOfADocumentKeepTheirTextsAfterItIsGone)
{
    const QByteArray text =
        R"({"n":12345678901,"s":"short","t":"a text of its own, Müller","f":1.5,"e":"","z":null,"b":true})";
    JsonValue copied, moved;
    std::vector<JsonValue> all;
    {
        JsonValue doc = JsonValue::Parse(text);
        copied = *doc.Find(u"t");
        moved = std::move(*doc.Find(u"n"));
        EXPECT_TRUE(doc.Find(u"n")->IsNull());
        for (int i = 0; i < doc.Count(); ++i)
            all.push_back(doc.At(i));
        JsonValue again = doc;
        doc = std::move(again);  // assigning over itself through a copy leaves nothing behind
        EXPECT_EQ(doc.At(2).Text(), QString::fromUtf8("a text of its own, Müller"));
    }
    EXPECT_EQ(copied.Text(), QString::fromUtf8("a text of its own, Müller"));
    EXPECT_EQ(moved.Text(), QStringLiteral("12345678901"));
    EXPECT_EQ(all[1].Text(), QStringLiteral("short"));
    EXPECT_EQ(all[3].Text(), QStringLiteral("1.5"));
    EXPECT_TRUE(all[4].IsString());
    EXPECT_TRUE(all[4].Text().isEmpty());
    EXPECT_TRUE(all[5].IsNull());
    EXPECT_TRUE(all[6].BoolValue());
    EXPECT_FALSE(JsonValue::Bool(false).BoolValue());
    EXPECT_FALSE(JsonValue::Number(qint64(1)).BoolValue());
}
