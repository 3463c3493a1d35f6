// Hot-key texts from settings.ini (a file people edit by hand): the reader never fails
// on any text; what it understands has a modifier and one key of the table, reads back
// the same when written out in its own words, and does not depend on the case of ASCII
// letters.

#include "app/shell/Hotkey.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

bool KeyInTable(int key)
{
    return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 112 && key <= 135);
}

QString Written(const THotkey& hotkey)
{
    QStringList parts;
    if (hotkey.Modifiers & hkCtrl)
        parts << QStringLiteral("Ctrl");
    if (hotkey.Modifiers & hkAlt)
        parts << QStringLiteral("Alt");
    if (hotkey.Modifiers & hkShift)
        parts << QStringLiteral("Shift");
    if (hotkey.Modifiers & hkWin)
        parts << QStringLiteral("Win");
    parts << (hotkey.Key >= 112 ? QStringLiteral("F%1").arg(hotkey.Key - 111) : QString(QChar(hotkey.Key)));
    return parts.join(QLatin1Char('+'));
}

QString AsciiCaseSwapped(QString text)
{
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
        else if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    THotkey hotkey;
    const bool understood = ParseHotkey(text, hotkey);
    THotkey swapped;
    fuzz::Require(ParseHotkey(AsciiCaseSwapped(text), swapped) == understood && swapped == hotkey,
                  "the case of ASCII letters changes nothing", text);
    if (!understood) {
        fuzz::Require(hotkey == THotkey(), "a text not understood gives no hot key", text);
        return 0;
    }
    fuzz::Require(hotkey.Modifiers != 0 && (hotkey.Modifiers & ~15u) == 0, "a known modifier at least", text);
    fuzz::Require(KeyInTable(hotkey.Key), "a key of the table", text);
    fuzz::Require(X11Keysym(hotkey.Key) != 0, "every key has its X11 keysym", text);
    THotkey again;
    fuzz::Require(ParseHotkey(Written(hotkey), again) && again == hotkey, "its own words read back the same", Written(hotkey));
    return 0;
}
