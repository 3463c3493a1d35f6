// The filter chips kept in the settings: any list of texts loads as chips that write
// back as texts reading the same chip, with no two chips of one kind and value and no
// old Status value left. The pick rows for any typed text over a small list begin with
// the typed text when there is one and are never empty.
// Input: the kept texts, one a line; then (after a NUL byte) the typed text.

#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"
#include "workbench/FilterChips.h"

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
    for (const TFilterKind kind : {TFilterKind::fkCustomer, TFilterKind::fkOs}) {
        const QList<TChipPickRow> rows = PickRows(kind, typed, GatherPickValues(list.Find(u"computers"), kind), chips);
        fuzz::Require(!rows.isEmpty(), "never an empty list");
        if (!TrimText(typed).isEmpty())
            fuzz::Require(rows[0].Match == TChipMatch::cmContains && rows[0].Value == TrimText(typed),
                          "the typed text comes first", typed);
    }
    return 0;
}
