// The JSON reader on any bytes: it answers with a document or EJsonError, and what the
// writer makes of a document (compact and indented, ASCII or not, with a file name's
// bytes kept or not) reads back as the same document and is written the same way again.

#include "fuzz/FuzzSupport.h"

#include <algorithm>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

int Depth(const JsonValue& value)
{
    int deepest = 0;
    for (int i = 0; i < value.Count(); ++i)
        deepest = std::max(deepest, Depth(value.At(i)));
    return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::Bytes(data, size);
    JsonValue value;
    if (!fuzz::OwnErrorsOnly([&] { value = JsonValue::Parse(input); }))
        return 0;

    const QByteArray compact = value.ToCompact();
    const JsonValue fromCompact = fuzz::ParseWritten(compact, "compact JSON reads back");
    fuzz::Require(fromCompact == value, "compact JSON reads back as the same document", QString::fromUtf8(compact));
    fuzz::Require(fromCompact.ToCompact() == compact, "compact JSON is written the same way again");

    // A copy is a deep and equal copy.
    JsonValue copy = value;
    fuzz::Require(copy == value, "a copy equals its original");

    // Indented text grows with the square of the depth; deep documents stop here.
    if (Depth(value) > 64)
        return 0;
    for (bool ascii : {true, false}) {
        const QByteArray indented = value.ToIndented(ascii);
        const JsonValue fromIndented = fuzz::ParseWritten(indented, "indented JSON reads back");
        fuzz::Require(fromIndented == value, "indented JSON reads back as the same document",
                      QString::fromUtf8(indented));
    }

    // With a file name's bytes kept, what the writer makes reads back the same as well.
    const JsonValue kept = JsonValue::Parse(input, JsonNameBytes::Keep);
    for (bool ascii : {true, false}) {
        const QByteArray text = kept.ToIndented(ascii, JsonNameBytes::Keep);
        JsonValue back;
        fuzz::Require(fuzz::OwnErrorsOnly([&] { back = JsonValue::Parse(text, JsonNameBytes::Keep); }),
                      "JSON written with the name bytes kept reads back", QString::fromUtf8(text));
        fuzz::Require(back == kept, "JSON written with the name bytes kept reads back as the same document",
                      QString::fromUtf8(text));
    }

    return 0;
}
