#include "computers/SortKeys.h"

#include "core/Basics.h"
#include "platform/DateTime.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <algorithm>

using namespace pelidor;

namespace {

// The ranks agree with comparing the upper-cased texts, for texts that differ only past
// the packed head, in case, at the end, or by a NUL character.
TEST(SortKeysTest, RanksFollowTheFoldedOrder)
{
    const std::vector<QString> texts = {
        QStringLiteral("Kunde 12 Müller & Co"), QStringLiteral("kunde 12 müller & co"), QStringLiteral("Kunde 12 Müller"),
        QStringLiteral("KUNDE 12 MÜLLER & CP"), QStringLiteral("PC-10"),  QStringLiteral("pc-9"),
        QStringLiteral("a"),                    QString(QStringLiteral("a")) + QChar(0), QString(),
        QStringLiteral(""),                     QStringLiteral("Z"),     QStringLiteral("_"),
        QStringLiteral("ÅRHUS"),                QStringLiteral("århus"), QStringLiteral("abcdefghijklmnopq"),
        QStringLiteral("ABCDEFGHIJKLMNOPR"),    QStringLiteral("abcdefghijkl"),
    };
    const std::vector<int> ranks = FoldedTextRanks(texts);
    ASSERT_EQ(ranks.size(), texts.size());
    for (size_t a = 0; a < texts.size(); ++a)
        for (size_t b = 0; b < texts.size(); ++b) {
            const int expected = AsciiUpper(texts[a]).compare(AsciiUpper(texts[b]));
            const int got = ranks[a] - ranks[b];
            EXPECT_EQ(expected < 0, got < 0) << texts[a].toStdString() << " / " << texts[b].toStdString();
            EXPECT_EQ(expected == 0, got == 0) << texts[a].toStdString() << " / " << texts[b].toStdString();
        }
    // Ranks count from 0 without gaps.
    std::vector<int> sorted = ranks;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted.front(), 0);
    EXPECT_EQ(sorted.back(), int(sorted.size()) - 1);
    EXPECT_TRUE(FoldedTextRanks({}).empty());
}

// The quick reading gives what the general reader gives, and refuses what it refuses.
TEST(SortKeysTest, TimesReadAsTheGeneralReaderReadsThem)
{
    const char* const cases[] = {
        "2026-02-14T09:15:00.000Z", "2026-02-14T09:15:00Z",      "2026-02-14t09:15z",        "2026-02-14 09:15:07,5Z",
        "2026-02-14T09:15:00+01:00", "2026-02-14T09:15:00-0530",  "2026-02-14T09:15:00+02",   "2024-02-29T23:59:59.999Z",
        "1969-12-31T23:59:59Z",      "2026-02-14T09:15:00",       " 2026-02-14T09:15:00Z ",   "2026-02-14",
        "2023-02-29T10:00:00Z",      "2026-13-01T10:00:00Z",      "2026-02-14T24:00:00Z",     "2026-02-14T09:60:00Z",
        "2026-02-14T09:15:61Z",      "2026-02-14T09:15:00+24:00", "2026-02-14T09:15:00+01:60", "0000-01-01T00:00:00Z",
        "2026-02-14T09:15:00.Z",     "2026-02-14T09:15:00+1:00",  "2026-02-14T09:15:00ZZ",    "yesterday",
        "",                          "2026-02-14T09:15:00.123456789+00:30",
    };
    for (const char* text : cases) {
        const QString value = QString::fromLatin1(text);
        QDateTime when;
        const bool expected = ParseIso8601(value, when);
        qint64 msecs = 0;
        EXPECT_EQ(IsoTimeMsecs(value, msecs), expected) << text;
        if (expected) {
            EXPECT_EQ(msecs, when.toMSecsSinceEpoch()) << text;
        }
    }
}

// ---- the keys of a list ---------------------------------------------------------

JsonValue Computer(int id, const QString& name, const QString& customer, const QString& hostname)
{
    JsonValue record = JsonValue::Object();
    record.Add(QStringLiteral("id"), JsonValue::Number(qint64(id)));
    record.Add(QStringLiteral("name"), JsonValue::String(name));
    record.Add(QStringLiteral("customer"), JsonValue::String(customer));
    record.Add(QStringLiteral("hostname"), JsonValue::String(hostname));
    return record;
}

TSortColumns HostColumns()
{
    TSortColumn host;
    host.Tag = 1;
    host.Text = [](const JsonValue& record) { return JStr(record, u"hostname"); };
    TSortColumn id;
    id.Tag = 7;
    id.Number = [](const JsonValue& record) { return qint64(JInt(record, u"id")) * 10; };
    return {host, id};
}

// Names that fold alike or nearly: case, letters outside ASCII, digits, blanks, empty.
const QStringList kTrickyNames = {
    QStringLiteral("pc-10"), QStringLiteral("PC-9"),  QStringLiteral("Pc-10"), QStringLiteral(""),
    QStringLiteral(" "),     QStringLiteral("\t"),    QStringLiteral("Åse"),   QStringLiteral("åse"),
    QStringLiteral("ase"),   QStringLiteral("_lab"),  QStringLiteral("Zed"),   QStringLiteral("zed "),
    QStringLiteral("émile"), QStringLiteral("Emile"), QStringLiteral("a"),     QString(QStringLiteral("a")) + QChar(0),
    QStringLiteral("kasse 2 lager nord"), QStringLiteral("KASSE 2 LAGER NORDEN"), QStringLiteral("kasse 2 lager norD"),
};

JsonValue TrickyList()
{
    JsonValue list = JsonValue::Array();
    for (int i = 0; i < kTrickyNames.size(); ++i) {
        list.Append(Computer(i + 1, kTrickyNames[i], kTrickyNames[(i * 7) % kTrickyNames.size()],
                             kTrickyNames[(i * 5 + 3) % kTrickyNames.size()]));
        if (i == 4)
            list.Append(JsonValue::String(QStringLiteral("not a record")));
    }
    return list;
}

// The keys order the records as their folded texts do, blanks marked, non-records apart.
TEST(ListSortKeysTest, KeysFollowTheFoldedTextsOfEachRecord)
{
    const JsonValue list = TrickyList();
    TListSortKeys keys;
    keys.Build(&list, HostColumns());
    ASSERT_EQ(keys.Count(), list.Count());
    const std::vector<int>* hosts = keys.TextKeys(1);
    const std::vector<qint64>* ids = keys.Numbers(7);
    ASSERT_TRUE(hosts && ids);
    EXPECT_FALSE(keys.TextKeys(7));
    EXPECT_FALSE(keys.IsObject(5));
    EXPECT_EQ(keys.Names()[5], -1);
    const auto check = [&](const std::vector<int>& column, const char16_t* member) {
        for (int a = 0; a < list.Count(); ++a)
            for (int b = 0; b < list.Count(); ++b) {
                if (a == 5 || b == 5)
                    continue;
                const QString x = JStr(list.At(a), member), y = JStr(list.At(b), member);
                const int expected = AsciiUpper(x).compare(AsciiUpper(y));
                const int got = TListSortKeys::Rank(column[size_t(a)]) - TListSortKeys::Rank(column[size_t(b)]);
                EXPECT_EQ(expected < 0, got < 0) << x.toStdString() << " / " << y.toStdString();
                EXPECT_EQ(expected == 0, got == 0) << x.toStdString() << " / " << y.toStdString();
            }
        for (int a = 0; a < list.Count(); ++a)
            if (a != 5) {
                EXPECT_EQ(TListSortKeys::Blank(column[size_t(a)]), TrimText(JStr(list.At(a), member)).isEmpty())
                    << JStr(list.At(a), member).toStdString();
            }
    };
    check(keys.Names(), u"name");
    check(keys.Customers(), u"customer");
    check(*hosts, u"hostname");
    EXPECT_EQ(keys.Id(6), 6);
    EXPECT_EQ((*ids)[6], 60);
    // A large list is read on several threads, to the same keys.
    JsonValue large = JsonValue::Array();
    for (int copy = 0; copy < 400; ++copy)
        for (int i = 0; i < list.Count(); ++i)
            large.Append(JsonValue(list.At(i)));
    TListSortKeys many;
    many.Build(&large, HostColumns());
    for (int i = 0; i < large.Count(); ++i) {
        const int at = i % list.Count();
        ASSERT_EQ(many.Names()[size_t(i)], keys.Names()[size_t(at)]) << i;
        ASSERT_EQ((*many.TextKeys(1))[size_t(i)], (*hosts)[size_t(at)]) << i;
        ASSERT_EQ((*many.Numbers(7))[size_t(i)], (*ids)[size_t(at)]) << i;
    }
}

// A changed record takes its place among the others: the keys are those a fresh reading
// of the changed list gives, whether its text is new, shared, or leaves a rank empty.
TEST(ListSortKeysTest, AChangedRecordGetsTheKeysAFreshReadingGives)
{
    JsonValue list = TrickyList();
    TListSortKeys keys;
    keys.Build(&list, HostColumns());
    const struct {
        int Index;
        const char* Member;
        const char* Text;
    } changes[] = {
        {0, "name", "PC-9"},          // to a text another has (folded)
        {1, "name", "pc-095"},        // to a new text between two
        {2, "name", "\xff"},         // past every other (Latin-1 ÿ)
        {3, "customer", ""},          // an empty one
        {6, "hostname", "0"},         // before every other
        {7, "name", "Zed"},           // the last record of its rank leaves it
        {8, "name", "zed"},
        {9, "hostname", " "},         // a blank one
        {12, "name", "A"},
    };
    for (const auto& change : changes) {
        list.At(change.Index).Set(QString::fromLatin1(change.Member), JsonValue::String(QString::fromLatin1(change.Text)));
        keys.Update(&list, change.Index);
        TListSortKeys fresh;
        fresh.Build(&list, HostColumns());
        EXPECT_EQ(keys.Names(), fresh.Names()) << change.Index;
        EXPECT_EQ(keys.Customers(), fresh.Customers()) << change.Index;
        EXPECT_EQ(*keys.TextKeys(1), *fresh.TextKeys(1)) << change.Index;
        EXPECT_EQ(*keys.Numbers(7), *fresh.Numbers(7)) << change.Index;
    }
    // A record that became something else leaves every rank it held.
    list.At(4) = JsonValue::String(QStringLiteral("gone"));
    keys.Update(&list, 4);
    TListSortKeys fresh;
    fresh.Build(&list, HostColumns());
    EXPECT_EQ(keys.Names(), fresh.Names());
    EXPECT_EQ(*keys.TextKeys(1), *fresh.TextKeys(1));
    EXPECT_FALSE(keys.IsObject(4));
}

// The registered columns are kept packed until asked for: keys changed while packed, a
// number that is new among few, and a column that outgrows one byte a record all unpack to
// the keys of a fresh reading, whether asked for before the changes or after them.
TEST(ListSortKeysTest, PackedColumnsGiveTheKeysOfAFreshReading)
{
    // Three host names and four sizes among 600 computers; one record is not a computer.
    JsonValue list = JsonValue::Array();
    for (int i = 0; i < 600; ++i) {
        JsonValue record = Computer(i + 1, QStringLiteral("PC-%1").arg(i), QStringLiteral("Acme"),
                                    kTrickyNames[i % 3]);
        record.Add(QStringLiteral("size"), JsonValue::Number(qint64(i % 4) * 1000));
        list.Append(i == 9 ? JsonValue::String(QStringLiteral("not a record")) : std::move(record));
    }
    TSortColumns columns = HostColumns();
    columns[1].Number = [](const JsonValue& record) { return qint64(JInt(record, u"size")); };
    for (const bool askedFirst : {false, true}) {
        SCOPED_TRACE(askedFirst ? "asked for before the changes" : "asked for after them");
        JsonValue work = list;
        const auto change = [&work](int index, const char* member, JsonValue value) {
            work.At(index).Set(QString::fromLatin1(member), std::move(value));
        };
        TListSortKeys keys;
        keys.Build(&work, columns);
        if (askedFirst) {
            ASSERT_TRUE(keys.TextKeys(1) && keys.Numbers(7));
        }
        change(4, "hostname", JsonValue::String(QStringLiteral("PC-9")));  // one more text
        change(5, "size", JsonValue::Number(qint64(1500)));                   // a size between two
        change(6, "size", JsonValue::Number(qint64(-7)));                     // before every other
        for (int i = 100; i < 400; ++i)                                        // past 255 distinct texts
            change(i, "hostname", JsonValue::String(QStringLiteral("host %1").arg(i)));
        for (const int index : {4, 5, 6})
            keys.Update(&work, index);
        for (int i = 100; i < 400; ++i)
            keys.Update(&work, i);
        TListSortKeys fresh;
        fresh.Build(&work, columns);
        ASSERT_TRUE(keys.TextKeys(1) && keys.Numbers(7) && fresh.TextKeys(1) && fresh.Numbers(7));
        EXPECT_EQ(*keys.TextKeys(1), *fresh.TextKeys(1));
        EXPECT_EQ(*keys.Numbers(7), *fresh.Numbers(7));
        EXPECT_EQ((*keys.Numbers(7))[6], -7);
        EXPECT_EQ((*keys.TextKeys(1))[9], -1);
    }
}

}  // namespace
