// A Computers shortcut's text as kept in a Documents collection (a colleague's profile may
// hold anything there): any text reads without raising, or is refused as not an object.
// What it reads writes back as plain ASCII that reads as the same state, every chip
// element is either read or counted, and the view is one of the three.
// Input: the shortcut's text.

#include "computers/ComputerFilter.h"
#include "core/Basics.h"
#include "fuzz/FuzzSupport.h"
#include "workbench/computers/ComputersShortcut.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    TShortcutRead read;
    if (!ReadComputersShortcut(text, read))
        return 0;
    const JsonValue root = JsonValue::Parse(text);
    const JsonValue* chips = JArr(root, u"chips");
    fuzz::Require(read.Chips.size() + read.Unknown == (chips ? chips->Count() : 0), "each chip read or counted", text);
    fuzz::Require(!read.View || (*read.View >= 0 && *read.View <= 2), "one of the three views", text);

    TComputersState state;
    state.Chips = read.Chips;
    state.Search = read.Search;
    state.Areas = read.Areas.value_or(AllSearchAreas);
    state.OnlyFavorites = read.OnlyFavorites;
    state.View = read.View.value_or(0);
    state.SortCol = read.SortCol.value_or(0);
    state.SortDesc = read.SortDesc;
    const QString written = ComputersShortcutJson(state);
    for (const QChar c : written)
        fuzz::Require(c.unicode() >= 32 && c.unicode() < 128, "plain ASCII", written);
    // Written again from what it reads, it is the same text (a lone surrogate is written
    // as U+FFFD, so the first reading may differ from the state in that only).
    TShortcutRead again;
    fuzz::Require(ReadComputersShortcut(written, again), "the written text reads", written);
    fuzz::Require(again.Unknown == 0 && again.Chips.size() == state.Chips.size(), "every written chip reads", written);
    TComputersState second = state;
    second.Chips = again.Chips;
    second.Search = again.Search;
    second.Areas = *again.Areas;
    second.OnlyFavorites = again.OnlyFavorites;
    second.View = *again.View;
    second.SortCol = *again.SortCol;
    second.SortDesc = again.SortDesc;
    fuzz::Require(ComputersShortcutJson(second) == written, "the written text reads as the same state", written);
    return 0;
}
