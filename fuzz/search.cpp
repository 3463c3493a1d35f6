// The search language: any query text parses, and the page's fast filter (each value's
// UTF-8 text kept once, a row taken again) keeps each row's search text and gives the same
// rows as MatchSearchQuery on it.
// Input: the query, then (after a NUL byte) the name of one computer of the list.

#include "computers/ComputerFacts.h"
#include "computers/ComputerFilter.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

JsonValue Record(int id, const QString& name, const QString& customer, const QString& os)
{
    JsonValue r = JsonValue::Object();
    r.Add(QStringLiteral("id"), JsonValue::Number(qint64(id)));
    r.Add(QStringLiteral("name"), JsonValue::String(name));
    r.Add(QStringLiteral("customer_name"), JsonValue::String(customer));
    r.Add(QStringLiteral("os"), JsonValue::String(os));
    r.Add(QStringLiteral("cpu"), JsonValue::String(QStringLiteral("Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz")));
    r.Add(QStringLiteral("serial"), JsonValue::String(QStringLiteral("CZC8127XYZ")));
    r.Add(QStringLiteral("description"), JsonValue::String(QStringLiteral("Empfang – Drucker \"HP\" | Büro")));
    JsonValue tags = JsonValue::Array();
    tags.Append(JsonValue::String(QStringLiteral("reception")));
    r.Add(QStringLiteral("tags"), std::move(tags));
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = fuzz::SplitInput(data, size, 2);
    const QString queryText = QString::fromUtf8(parts[0]);

    static JsonValue computers;
    computers = JsonValue::Array();
    computers.Append(Record(1, QStringLiteral("FRONT-DESK-01"), QStringLiteral("Müller & Söhne GmbH"),
                            QStringLiteral("Windows 11 Pro")));
    computers.Append(Record(2, QString::fromUtf8(parts[1]), QStringLiteral("Ærø 😀 Straße"),
                            QStringLiteral("Microsoft Windows 10 Home")));
    computers.Append(Record(3, QStringLiteral("ﬁle-server İ"), QString(), QStringLiteral("Ubuntu 22.04")));

    for (bool fold : {true, false}) {
        const TSearchQuery query = ParseSearchQuery(queryText, fold);
        TComputerFilter filter;
        filter.Build(&computers, AllSearchAreas);
        // The name row also as taken again after another name, and the first row with new
        // branch tags.
        if (!fold) {
            computers.At(1).Set(QStringLiteral("name"), JsonValue::String(QStringLiteral("other")));
            filter.Update(1);
            computers.At(1).Set(QStringLiteral("name"), JsonValue::String(QString::fromUtf8(parts[1])));
            filter.Update(1);
            // The same text as the first row's branch tags, read again.
            computers.At(0).Set(QStringLiteral("branch_tags"), JsonValue::String(QString::fromUtf8(parts[1])));
            filter.UpdateBranchTags({0});
        }
        const std::vector<int> rows = filter.Filter(query, {});
        std::vector<int> expected;
        for (int row = 0; row < filter.Count(); ++row) {
            fuzz::Require(filter.SearchText(row) == SearchTextOf(&computers.At(row), AllSearchAreas),
                          "the kept search text is the record's", QString::fromUtf8(parts[1]));
            if (MatchSearchQuery(filter.SearchText(row), query))
                expected.push_back(row);
        }
        fuzz::Require(rows == expected, "the fast filter agrees with MatchSearchQuery",
                      queryText + QStringLiteral(" / ") + QString::fromUtf8(parts[1]));
        if (query.IsEmpty())
            fuzz::Require(int(rows.size()) == filter.Count(), "an empty query matches every row");
    }
    return 0;
}
