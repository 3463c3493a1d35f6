// The filter chips kept in the settings: any list of texts loads as chips that write
// back as texts reading the same chip, with no two chips of one kind and value and no
// old Status value left. The pick rows for any typed text over a small list begin with
// the typed text when there is one and are never empty; the values gathered once per
// distinct text are those of every computer counted one by one.
// Input: the kept texts, one a line; then (after a NUL byte) the typed text.

#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"
#include "workbench/computers/FilterChips.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = fuzz::SplitInput(data, size, 2);
    const QStringList texts = QString::fromUtf8(parts[0]).split(QLatin1Char('\n'));
    const QList<TFilterChip> chips = LoadChipTexts(texts);
    fuzz::Require(chips.size() <= texts.size(), "no more chips than texts");
    for (qsizetype i = 0; i < chips.size(); ++i) {
        const TFilterChip& chip = chips[i];
        TFilterChip again;
        fuzz::Require(ParseFilterChip(FilterChipText(chip), again) && again == chip, "a chip reads back as itself",
                      FilterChipText(chip));
        fuzz::Require(chip.Kind != TFilterKind::fkStatus ||
                          !(SameTextAscii(chip.Value, u"not in Syncro") || SameTextAscii(chip.Value, u"check")),
                      "old Status values are turned", chip.Value);
        for (qsizetype j = 0; j < i; ++j)
            fuzz::Require(chips[j].Kind != chip.Kind || !SameTextAscii(chips[j].Value, chip.Value),
                          "one chip per kind and value", chip.Value);
    }
    fuzz::Require(LoadChipTexts(ChipTexts(chips)) == chips, "the kept texts load as the same chips");

    static const JsonValue list = JsonValue::Parse(
        QByteArrayLiteral(R"({"computers":[{"id":1,"name":"A","customer":"Müller & Söhne","os":"Windows 11 Pro"},)"
                          R"({"id":2,"name":"B","customer":"müller & söhne","os":"Ubuntu 22.04"},7]})"));
    const QString typed = QString::fromUtf8(parts[1]);
    // The typed text is also one more computer's customer, OS and CPU.
    JsonValue computers = *list.Find(u"computers");
    JsonValue extra = JsonValue::Object();
    for (const char16_t* member : {u"customer", u"os", u"cpu"})
        extra.Add(QString::fromUtf16(member), JsonValue::String(typed));
    computers.Append(extra);
    computers.Append(computers.At(0));
    for (const TFilterKind kind : {TFilterKind::fkCustomer, TFilterKind::fkOs, TFilterKind::fkCpu}) {
        const TPickValues values = GatherPickValues(&computers, kind);
        QStringList all;
        QStringList raw;
        for (int i = 0; i < computers.Count(); ++i)
            if (computers.At(i).IsObject()) {
                all << ChipValuesOf(&computers.At(i), kind);
                raw << ChipTextOf(&computers.At(i), kind);
            }
        const bool exact = kind != TFilterKind::fkCustomer;
        fuzz::Require(values.All == CountValues(all) && values.Raw == (exact ? CountValues(raw) : QList<TValueCount>{}),
                      "each distinct text worked out once gives what every computer's own values give", typed);
        const QList<TChipPickRow> rows = PickRows(kind, typed, values, chips);
        fuzz::Require(!rows.isEmpty(), "never an empty list");
        if (!TrimText(typed).isEmpty())
            fuzz::Require(rows[0].Match == TChipMatch::cmContains && rows[0].Value == TrimText(typed),
                          "the typed text comes first", typed);
    }
    return 0;
}
