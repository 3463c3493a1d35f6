/*
 * Turns the text of a hot key into modifier bits and a key number, and these into the values an
 * X11 key grab takes. ParseHotkey gives digits and letters their ASCII code and function keys 112
 * to 135, and X11Keysym relies on exactly these ranges. No state is kept between calls.
 */
#include "app/shell/Hotkey.h"

namespace pelidor {

namespace {

// ASCII upper case: the locale's would turn "Shift" into "SHİFT" under Turkish rules.
QString AsciiUpper(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return upper;
}

// The function key number of "F1" ... "F24", else 0.
int FunctionKeyNumber(const QString& part)
{
    if (part.size() < 2 || part[0] != QLatin1Char('F'))
        return 0;
    int number = 0;
    for (qsizetype i = 1; i < part.size(); ++i) {
        // isDigit also accepts the digits of other scripts; their codes lie above '9', so the
        // second test refuses them.
        if (!part[i].isDigit() || part[i].unicode() > '9')
            return 0;
        number = number * 10 + (part[i].unicode() - '0');
        // Checked after each digit, so a long row of digits cannot overflow the number.
        if (number > 24)
            return 0;
    }
    return number;
}

}  // namespace

bool ParseHotkey(const QString& text, THotkey& hotkey)
{
    // Cleared first, so a text that is not understood leaves an empty hot key and not the previous
    // one.
    hotkey = {};
    unsigned modifiers = 0;
    int key = 0;
    for (const QString& raw : text.split(QLatin1Char('+'))) {
        const QString part = AsciiUpper(raw.trimmed());
        if (part == QLatin1String("CTRL") || part == QLatin1String("CONTROL"))
            modifiers |= hkCtrl;
        else if (part == QLatin1String("ALT"))
            modifiers |= hkAlt;
        else if (part == QLatin1String("SHIFT"))
            modifiers |= hkShift;
        else if (part == QLatin1String("WIN") || part == QLatin1String("WINDOWS"))
            modifiers |= hkWin;
        else if (part.size() == 1 && ((part[0] >= QLatin1Char('0') && part[0] <= QLatin1Char('9')) ||
                                      (part[0] >= QLatin1Char('A') && part[0] <= QLatin1Char('Z'))))
            key = part[0].unicode();
        else if (const int number = FunctionKeyNumber(part); number >= 1)
            key = 111 + number;
        else
            return false;
    }
    if (modifiers == 0 || key == 0)
        return false;
    // "Ctrl+Alt+S" arrives here with modifiers 2 | 1 = 3 and key 83.
    hotkey = {modifiers, key};
    return true;
}

uint32_t X11Keysym(int key)
{
    // Letters use the lower-case keysym, the one the key gives without Shift: 'S' (83) becomes
    // 115.
    if (key >= 'A' && key <= 'Z')
        return uint32_t(key - 'A' + 'a');
    if (key >= '0' && key <= '9')
        return uint32_t(key);
    if (key >= 112 && key <= 135)
        return 0xffbe + uint32_t(key - 112);  // F1 ... F24
    return 0;
}

// X11 compares the modifier state exactly, so a grab for the plain mask would miss the key while a
// lock is on. Ctrl+Alt is 4 | 8 = 12 and gives 12, 14, 28 and 30.
QList<uint16_t> X11GrabMasks(unsigned modifiers)
{
    uint16_t mask = 0;
    if (modifiers & hkShift)
        mask |= 1;   // Shift
    if (modifiers & hkCtrl)
        mask |= 4;   // Control
    if (modifiers & hkAlt)
        mask |= 8;   // Mod1
    if (modifiers & hkWin)
        mask |= 64;  // Mod4
    // The same key with Caps Lock (Lock) and Num Lock (Mod2) on.
    return {mask, uint16_t(mask | 2), uint16_t(mask | 16), uint16_t(mask | 2 | 16)};
}

}  // namespace pelidor
