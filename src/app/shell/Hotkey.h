#pragma once
// The global hot key as the settings hold it ([Window] Hotkey, "Ctrl+Alt+S" by default):
// parts joined by "+", each trimmed and compared with ASCII case rules (a locale's upper
// case would turn "Shift" into "SHİFT" under Turkish rules): Ctrl or Control, Alt,
// Shift, Win or Windows, one character 0-9 or A-Z, F1 to F24. A text is understood with
// at least one modifier and one key; of several keys the last counts. Any other part, an
// empty one included, makes the whole text not understood.

#include <QList>
#include <QString>
#include <cstdint>

namespace pelidor {

enum THotkeyModifier : unsigned { hkAlt = 1, hkCtrl = 2, hkShift = 4, hkWin = 8 };

struct THotkey {
    unsigned Modifiers = 0;
    int Key = 0;  // '0'-'9', 'A'-'Z', or 111 + n for Fn
    bool operator==(const THotkey&) const = default;
};

bool ParseHotkey(const QString& text, THotkey& hotkey);

// The X11 form of a hot key: the key's keysym (0 for none), and the modifier masks to
// grab (the key's own, and with Caps Lock and Num Lock on).
uint32_t X11Keysym(int key);
QList<uint16_t> X11GrabMasks(unsigned modifiers);

}  // namespace pelidor
