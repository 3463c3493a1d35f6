/*
 * Works out the colours the program wears and puts them on Qt at start-up. A look is a row of
 * three colours (text, base, accent); the rest of its palette is blended from them, and the result
 * lies in one module state that the Theme functions read at each call. ApplyStartupLook fills that
 * state: it reads the settings, picks a row, has a style sheet made and hands it to Qt, and only
 * then takes over the look's palette, so a failure on the way leaves Classic colours. It ends by
 * passing accent and tint on to the lower modules. The colour helpers also turn swatch numbers,
 * custom codes and typed text into colours.
 */
#include "look/Palette.h"

#include "core/Basics.h"
#include "core/Settings.h"
#include "look/LookStyles.h"
#include "look/ZoomStyle.h"
#include "platform/Errors.h"
#include "platform/Text.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QFontMetricsF>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace pelidor {

namespace {

constexpr TAlphaColor kBlack = 0xFF000000u;
constexpr TAlphaColor kWhite = 0xFFFFFFFFu;

// Folds only A to Z, so the result does not depend on the locale; other characters must match
// exactly. Texts of different length are unequal at once, which also keeps the loop inside both.
bool SameAscii(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x = char16_t(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Takes the description last so that the table reads well, and puts it back into the third place
// that TLookDef's field order wants.
TLookDef Row(const char* key, const char* caption, bool dark, quint32 text, quint32 base, quint32 accent,
             const char* description)
{
    return TLookDef{QString::fromLatin1(key), QString::fromLatin1(caption), QString::fromLatin1(description), dark,
                    OpaqueColor(text), OpaqueColor(base), OpaqueColor(accent)};
}

const std::array<TLookDef, NamedLookCount>& Looks()
{
    // The order is the order of the look numbers: row 0 is number 1 in LookKey and its companions.
    // The keys "light" and "graphite" must stay, because LookPreview looks them up and uses the
    // row found as an index without testing for -1, and "system" resolves to them.
    static const std::array<TLookDef, NamedLookCount> looks = {
        Row("light", "Clean Light", false, 0x1F2328, 0xFFFFFF, 0x2563EB, "White and light grey with a blue accent"),
        Row("paper", "Warm Paper", false, 0x3B3127, 0xFFFCF5, 0xB45F1E,
            "Soft cream like paper, brown text, a copper accent"),
        Row("forest", "Forest", false, 0x1C2B22, 0xFFFFFF, 0x1F8A4C, "Light, with a calm green accent"),
        Row("ocean", "Ocean", false, 0x15303A, 0xFFFFFF, 0x0E8F9C, "Light and fresh, with a teal accent"),
        Row("rose", "Rose", false, 0x3A2630, 0xFFF9FB, 0xC2255C, "Soft blush white with a raspberry accent"),
        Row("lavender", "Lavender", false, 0x29243F, 0xFCFBFF, 0x6D4AFF, "Light, with a violet accent"),
        Row("sand", "Sand", false, 0x35301F, 0xFBF8EF, 0x6B7A1F, "Warm beige with an olive green accent"),
        Row("graphite", "Graphite", true, 0xE8E8EA, 0x1C1D20, 0x4C8DFF,
            "Dark grey with soft white text and a blue accent"),
        Row("midnight", "Midnight Blue", true, 0xDCE6F5, 0x0E1729, 0x5AA9FF,
            "Deep night blue with light blue highlights"),
        Row("slate", "Slate", true, 0xE2E8F0, 0x1E293B, 0x38BDF8, "Dark blue-grey with a bright sky blue accent"),
        Row("nord", "Nord", true, 0xD8DEE9, 0x2E3440, 0x88C0D0, "Cool arctic grey-blue with frosty blue highlights"),
        Row("ember", "Ember", true, 0xEDE6DC, 0x1D1915, 0xF59E0B, "Warm dark brown-grey with an amber accent"),
        Row("plum", "Plum", true, 0xEEE8F6, 0x231B2E, 0xBD93F9, "Dark purple with a soft lilac accent"),
        Row("solarized", "Solarized", true, 0xB4C0C0, 0x002B36, 0x268BD2,
            "Dark teal-blue with muted text, after the well-known Solarized colours"),
        Row("contrast", "High Contrast", true, 0xFFFFFF, 0x000000, 0xFFD400,
            "Black and white with a yellow accent, the easiest to read"),
    };
    return looks;
}

const QString kClassicKey = QStringLiteral("classic");
const QString kClassicCaption = QStringLiteral("Classic");
const QString kClassicDescription =
    QStringLiteral("The window toolkit's own look, the one Pelidorion had at first.");
const QString kSystemKey = QStringLiteral("system");
const QString kSystemCaption = QStringLiteral("Follow the system");
const QString kSystemDescription =
    QStringLiteral("Clean Light or Graphite, the same as the system's light or dark setting");

// Filled by position, so the values must keep the field order of TLookPalette. These colours are
// written out by hand and do not come from DerivePalette.
const TLookPalette kClassic = {
    OpaqueColor(0xF1F3F6), OpaqueColor(0xFAFBFC), OpaqueColor(0xFFFFFF), OpaqueColor(0xE5E7EB),
    OpaqueColor(0xFFFFFF), OpaqueColor(0x1F2937), OpaqueColor(0x6B7280), OpaqueColor(0x2563EB),
    OpaqueColor(0x16A34A), OpaqueColor(0xDC2626), OpaqueColor(0xD97706), OpaqueColor(0xF3F4F6),
    OpaqueColor(0xDBEAFE), OpaqueColor(0xFEF3C7), OpaqueColor(0xFFFFE1), OpaqueColor(0x767676),
    OpaqueColor(0x1F2937), OpaqueColor(0x0F766E), OpaqueColor(0x115E59), OpaqueColor(0xFFFFFF),
    WithAlpha(0x2563EB, 31), 64, false};

// One named accent in two shades, one for light looks and one for dark looks.
struct TSwatch {
    const char* Name;
    quint32 Light;
    quint32 Dark;
};

// The position in this table is the colour's code: ColorOfCode takes 0 as Green and 1 as Blue.
// Moving or removing a row would change what existing codes mean and would also upset
// AccentSwatchOrder.
const TSwatch kSwatches[AccentSwatchCount] = {
    {"Green", 0x1F8A4C, 0x2EA563},   {"Blue", 0x2563EB, 0x4C8DFF},     {"Teal", 0x0E8A8A, 0x17A5A5},
    {"Purple", 0x7C4DC4, 0x9672E0},  {"Pink", 0xC2417E, 0xD95A98},     {"Red", 0xC93A30, 0xE0574C},
    {"Orange", 0xD9731A, 0xEE8B30},  {"Gold", 0xA8840C, 0xC49E1C},     {"Slate", 0x56657A, 0x71829A},
    {"Brown", 0x8A5A3C, 0xA57352},   {"Navy", 0x1E3A8A, 0x3B5BC0},     {"Sky", 0x2F9BE0, 0x4FB2F2},
    {"Aqua", 0x1FBFD0, 0x3BD2E2},    {"Mint", 0x5CCB9A, 0x74DBAD},     {"Lime", 0x8CC63F, 0xA2D85A},
    {"Olive", 0x7A7A2A, 0x9A9A3C},   {"Yellow", 0xF2C94C, 0xF5D46A},   {"Coral", 0xF2785C, 0xF58E76},
    {"Crimson", 0xA61B3C, 0xC93357}, {"Magenta", 0xC026B0, 0xD847C8},  {"Lavender", 0xB6AAEC, 0xBBAFEA},
    {"Indigo", 0x4B3BA8, 0x6656C8},  {"Maroon", 0x7A1F2B, 0x9A3340},   {"Tan", 0xC8A57A, 0xD6B78F},
    {"Grey", 0x8A8F98, 0xA0A5AE},    {"Black", 0x1F2328, 0x3A3F46},
};

// The state of the module, written only by ApplyStartupLook.
struct TLookState {
    // The defaults are the complete Classic look, so assigning a fresh TLookState is all it takes
    // to go back to it. ResetLook and SetLookFlags in the testing namespace write the state as
    // well.
    TLookPalette Palette = kClassic;
    QString Key = kClassicKey;
    QString Caption = kClassicCaption;
    // Empty while nothing went wrong; otherwise the sentence that says why Classic is worn instead
    // of the chosen look.
    QString Problem;
    bool Gloss = false;
    bool Fluent = false;
};

TLookState& State()
{
    // Created on the first call, which must come after the Classic constants above are
    // initialised, since the defaults copy them.
    static TLookState state;
    return state;
}

// The Classic look's scroll bar rules, put on each scroll bar as it is first polished.
// As the application's style sheet they would send every widget of the program through
// the style-sheet machinery, which made building the first picture several milliseconds
// slower; only scroll bars need them.
class TScrollBarRules : public QObject {
public:
    // Empty: scroll bars are left as they are.
    void Use(const QString& sheet)
    {
        // Installs the filter once for each application object. FWatched turns null when that
        // application is destroyed, so a later one gets the filter again, while repeated calls
        // with the same one do not add it twice.
        if (FWatched != qApp && !sheet.isEmpty()) {
            FWatched = qApp;
            qApp->installEventFilter(this);
        }
        // Counts for scroll bars polished from now on; bars that already wear a sheet keep it.
        FSheet = sheet;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A bar that has a sheet of its own is left alone. The same test stops a repeated Polish,
        // which setting a sheet can bring about, from setting it again.
        if (event->type() == QEvent::Polish && !FSheet.isEmpty())
            if (auto* bar = qobject_cast<QScrollBar*>(watched); bar && bar->styleSheet().isEmpty())
                bar->setStyleSheet(FSheet);
        // The event is only watched, never consumed, so the bar still gets its normal polishing.
        return false;
    }

private:
    QString FSheet;
    QPointer<QCoreApplication> FWatched;
};

TScrollBarRules& ScrollBarRules()
{
    static auto* rules = new TScrollBarRules;  // kept to the end: the application may outlive statics
    return *rules;
}

std::function<bool()>& DarkReader()
{
    // Empty unless SetSystemDarkReader has put a function here; SystemPrefersDark then asks that
    // function alone.
    static std::function<bool()> reader;
    return reader;
}

int SwatchIndex(int i)
{
    // Wraps any number into the table: 27 gives 1, and -1 also gives 1. The widening to 64 bits
    // comes before abs because the smallest int has no positive counterpart in 32 bits.
    return int(std::abs(qint64(i)) % AccentSwatchCount);
}

bool ParseByte(const QString& text, int& value)
{
    // Accepts one to three plain digits, so signs, spaces and letters fail and toInt cannot
    // overflow. "007" gives 7. For "256" the value is written but the answer is false, so callers
    // must look at the result first.
    if (text.isEmpty() || text.size() > 3)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    value = text.toInt();
    return value <= 255;
}

bool IsHexText(const QString& text)
{
    // An empty text passes, so the caller has to check the length itself, as ParseColorText does.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

// The Qt palette that goes with a named look, for what the style sheet does not paint.
QPalette QtPaletteOf(const TLookPalette& p)
{
    // setColor without a group sets the role for all groups. The Disabled entries at the end must
    // therefore come after the general ones, or they would be overwritten.
    QPalette q;
    q.setColor(QPalette::Window, ToQColor(p.Panel));
    q.setColor(QPalette::WindowText, ToQColor(p.Text));
    q.setColor(QPalette::Base, ToQColor(p.Card));
    q.setColor(QPalette::AlternateBase, ToQColor(p.Chip));
    q.setColor(QPalette::Text, ToQColor(p.Text));
    q.setColor(QPalette::PlaceholderText, ToQColor(p.MutedText));
    q.setColor(QPalette::Button, ToQColor(p.Card));
    q.setColor(QPalette::ButtonText, ToQColor(p.Text));
    q.setColor(QPalette::Highlight, ToQColor(p.Accent));
    q.setColor(QPalette::HighlightedText, ToQColor(p.OnAction));
    q.setColor(QPalette::ToolTipBase, ToQColor(p.Balloon));
    q.setColor(QPalette::ToolTipText, ToQColor(p.BalloonText));
    q.setColor(QPalette::Link, ToQColor(p.Accent));
    q.setColor(QPalette::Mid, ToQColor(p.Line));
    q.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(p.MutedText));
    q.setColor(QPalette::Disabled, QPalette::Text, ToQColor(p.MutedText));
    q.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(p.MutedText));
    return q;
}

// Collects Qt's complaint about a style sheet it cannot parse.
QString& StyleWarnings()
{
    // Lies outside the handler because Qt takes a plain function pointer as message handler, which
    // cannot carry data of its own.
    static QString warnings;
    return warnings;
}

void CatchStyleWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive))
        StyleWarnings() += message;
}

// Hands the style file to Qt as the application's style sheet; on refusal everything
// stays as it was and the reason comes back.
bool ApplyStyleFile(const QString& path, QString& reason)
{
    // Reads and checks the file before Qt is touched, so an unreadable or blank file changes
    // nothing in the application.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("the file could not be read: %1").arg(file.errorString());
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    if (text.trimmed().isEmpty()) {
        reason = QStringLiteral("the file is empty");
        return false;
    }
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        reason = QStringLiteral("there is no application to wear it");
        return false;
    }
    // Text left from an earlier attempt would make a good sheet look refused.
    StyleWarnings().clear();
    // The handler is program-wide, so it is in place only around the parsing, and the previous one
    // is put back before the result is judged.
    const QtMessageHandler previous = qInstallMessageHandler(CatchStyleWarning);
    app->setStyleSheet(text);
    {
        // Qt may leave the parsing of a sheet until a widget is polished. Polishing a throw-away
        // widget brings any complaint out now, while the handler is still listening; the inner
        // block destroys the widget before the handler goes.
        QWidget probe;
        probe.ensurePolished();
    }
    qInstallMessageHandler(previous);
    if (!StyleWarnings().isEmpty()) {
        // Leaves the application without a sheet. ApplyStartupLook takes that emptiness as the
        // sign that the Classic scroll bar rules are needed.
        app->setStyleSheet(QString());
        reason = QStringLiteral("Qt could not parse it");
        return false;
    }
    return true;
}

void ApplyNamedLookToQt(const TLookPalette& palette)
{
    // Runs only after the style sheet was accepted, so a refused look leaves Qt's palette
    // untouched.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        UseZoomStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(QtPaletteOf(palette));
        Q_UNUSED(app);
    }
}

bool ReadPortalDarkSetting(bool& dark)
{
    // Asks the desktop portal over the session bus. False means no usable answer, and dark is then
    // unchanged, so the caller can go on to another way of finding out.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Blocks the start of the program for at most 500 milliseconds when the portal does not
    // answer.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The loop takes off as many variant layers as there are, so it copes with one, two or none
    // before the number is read.
    QVariant value = reply.arguments().first();
    // The answer is a variant holding a variant holding the number.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // 1 stands for dark and 2 for light. Any other number counts as no answer rather than as
    // light.
    if (!ok || (scheme != 1 && scheme != 2))
        return false;  // 0: no preference
    dark = scheme == 1;
    return true;
}

// The lower modules read the accent and the tint alpha through the look services.
void PublishLook()
{
    // Both values are handed over as they are now, so this has to be called again after each
    // change of the palette. SetLookFlags can do without it, as it changes neither.
    SetThemeAccentColor(State().Palette.Accent);
    SetThemeTintAlpha(State().Palette.TintAlpha);
}

void LogLook(const QString& text)
{
    WriteLog(QStringLiteral("Look: ") + text);
}

}  // namespace

// ---- the table ---------------------------------------------------------------

const TLookDef& NamedLook(int row)
{
    // Clamps instead of failing: -1 gives the first row and a number past the end gives the last.
    // Someone passing on a LookIndex result must test for -1 first, or an unknown key would
    // quietly become Clean Light.
    return Looks()[size_t(qBound(0, row, NamedLookCount - 1))];
}

const TLookPalette& ClassicPalette()
{
    return kClassic;
}

TLookPalette DerivePalette(const TLookDef& look)
{
    // T, B and A are the look's text, base and accent colours; the fractions below say how far a
    // colour moves from the first one named toward the second.
    const TAlphaColor T = look.TextColor, B = look.BaseColor, A = look.AccentColor;
    TLookPalette p{};
    // Comes first because Line, MutedText and Chip start from or move toward it. For Clean Light,
    // red goes from 255 toward 31 by 0.045, which is 244.92 and rounds to 245; green and blue also
    // give 245, so the panel is #F5F5F5.
    p.Panel = BlendColors(B, T, 0.045f);
    // In a dark look the window is the base colour and cards are lifted toward the text. In a
    // light look the cards are the base colour and the window is darkened, so cards stand out as
    // the lighter surface in both.
    if (look.Dark) {
        p.Window = OpaqueColor(B);
        p.Card = BlendColors(B, T, 0.09f);
        p.Good = OpaqueColor(0x4ADE80);
        p.Bad = OpaqueColor(0xF87171);
        p.Warn = OpaqueColor(0xFBBF24);
        p.Balloon = BlendColors(p.Card, T, 0.06f);
        p.ActionHover = BlendColors(A, kWhite, 0.15f);
        p.AccentWash = WithAlpha(A, 51);
        p.TintAlpha = 96;
    } else {
        p.Window = BlendColors(B, T, 0.075f);
        p.Card = OpaqueColor(B);
        p.Good = OpaqueColor(0x16A34A);
        p.Bad = OpaqueColor(0xDC2626);
        p.Warn = OpaqueColor(0xD97706);
        p.Balloon = BlendColors(B, OpaqueColor(0xFFE066), 0.22f);
        p.ActionHover = BlendColors(A, kBlack, 0.15f);
        p.AccentWash = WithAlpha(A, 36);
        p.TintAlpha = 64;
    }
    p.Popup = p.Card;
    p.Line = BlendColors(p.Panel, T, 0.16f);
    p.Text = T;
    p.MutedText = BlendColors(T, p.Panel, 0.38f);
    p.Accent = A;
    p.Chip = BlendColors(p.Panel, T, 0.07f);
    p.AccentTint = BlendColors(p.Card, A, 0.22f);
    // Needs Card and Warn, which the branches above have set.
    p.WarnTint = BlendColors(p.Card, p.Warn, 0.28f);
    p.BalloonLine = BlendColors(p.Card, T, 0.45f);
    p.BalloonText = T;
    p.Action = A;
    // Dark writing on bright accents, white on the others. High Contrast's accent 0xFFD400 has a
    // luma of about 0.79 and gets 0x111111; Clean Light's 0x2563EB has about 0.38 and gets white.
    p.OnAction = ColorLuma(A) > 0.55 ? OpaqueColor(0x111111) : kWhite;
    p.Dark = look.Dark;
    return p;
}

void AdjustPaletteForFluent(TLookPalette& palette)
{
    // Window and cards become one surface, and the lines fainter than the 0.16 of DerivePalette.
    // Both values are worked out from fields that stay unchanged here, so a second call does no
    // further harm to the palette.
    palette.Window = palette.Card;
    palette.Line = BlendColors(palette.Panel, palette.Text, palette.Dark ? 0.13f : 0.09f);
}

int LookCount()
{
    // The two extra entries are Classic, number 0, and the system entry, number NamedLookCount +
    // 1; the named rows lie between them.
    return NamedLookCount + 2;
}

QString LookKey(int n)
{
    // Look numbers start at 1 for the first row, hence n - 1. Numbers outside the list, negative
    // ones included, fall through to Classic; the caption and description functions follow the
    // same rule.
    if (n >= 1 && n <= NamedLookCount)
        return Looks()[size_t(n - 1)].Key;
    return n == NamedLookCount + 1 ? kSystemKey : kClassicKey;
}

QString LookCaption(int n)
{
    if (n >= 1 && n <= NamedLookCount)
        return Looks()[size_t(n - 1)].Caption;
    return n == NamedLookCount + 1 ? kSystemCaption : kClassicCaption;
}

QString LookDescription(int n)
{
    if (n >= 1 && n <= NamedLookCount)
        return Looks()[size_t(n - 1)].Description;
    return n == NamedLookCount + 1 ? kSystemDescription : kClassicDescription;
}

TLookPreview LookPreview(int n)
{
    auto previewOf = [](const TLookPalette& p) {
        return TLookPreview{p.Panel, p.Window, p.Card, p.Text, p.MutedText, p.Accent, p.Line};
    };
    if (n >= 1 && n <= NamedLookCount)
        return previewOf(DerivePalette(Looks()[size_t(n - 1)]));
    // The system entry shows both of its faces: all colours come from Clean Light except the
    // window, which is Graphite's.
    if (n == NamedLookCount + 1) {
        TLookPreview preview = previewOf(DerivePalette(Looks()[size_t(LookIndex(QStringLiteral("light")))]));
        preview.Window = DerivePalette(Looks()[size_t(LookIndex(QStringLiteral("graphite")))]).Window;
        return preview;
    }
    return previewOf(kClassic);
}

QString LookCaptionOf(const QString& key)
{
    // Goes through the whole list, so "system" and "classic" are found too, unlike in LookIndex.
    for (int n = 0; n < LookCount(); ++n)
        if (SameAscii(LookKey(n), key))
            return LookCaption(n);
    return kClassicCaption;
}

int LookIndex(const QString& key)
{
    for (int row = 0; row < NamedLookCount; ++row)
        if (SameAscii(Looks()[size_t(row)].Key, key))
            return row;
    // Also the answer for "classic" and "system", which have no row. ChooseStartupLook relies on
    // this to end in the Classic look. A row found here is one less than the look's number in
    // LookKey.
    return -1;
}

// ---- the current palette ---------------------------------------------------------

const TLookPalette& CurrentPalette()
{
    return State().Palette;
}

// These functions read the state on each call, so before ApplyStartupLook has run they give the
// Classic colours.
TAlphaColor ThemeWindowColor() { return State().Palette.Window; }
TAlphaColor ThemePanelColor() { return State().Palette.Panel; }
TAlphaColor ThemeCardColor() { return State().Palette.Card; }
TAlphaColor ThemeLineColor() { return State().Palette.Line; }
TAlphaColor ThemePopupColor() { return State().Palette.Popup; }
TAlphaColor ThemeTextColor() { return State().Palette.Text; }
TAlphaColor ThemeMutedTextColor() { return State().Palette.MutedText; }
TAlphaColor ThemeGoodColor() { return State().Palette.Good; }
TAlphaColor ThemeBadColor() { return State().Palette.Bad; }
TAlphaColor ThemeWarnColor() { return State().Palette.Warn; }
TAlphaColor ThemeChipColor() { return State().Palette.Chip; }
TAlphaColor ThemeAccentTintColor() { return State().Palette.AccentTint; }
TAlphaColor ThemeWarnTintColor() { return State().Palette.WarnTint; }
TAlphaColor ThemeBalloonColor() { return State().Palette.Balloon; }
TAlphaColor ThemeBalloonLineColor() { return State().Palette.BalloonLine; }
TAlphaColor ThemeBalloonTextColor() { return State().Palette.BalloonText; }
TAlphaColor ThemeActionColor() { return State().Palette.Action; }
TAlphaColor ThemeActionHoverColor() { return State().Palette.ActionHover; }
TAlphaColor ThemeOnActionColor() { return State().Palette.OnAction; }
TAlphaColor ThemeAccentWashColor() { return State().Palette.AccentWash; }

TAlphaColor ThemeAlertColor() { return State().Palette.Bad; }
TAlphaColor ThemeAlertTintColor() { return BlendColors(State().Palette.Popup, State().Palette.Bad, 0.30f); }

TAlphaColor ThemeAccentOverlayColor()
{
    const TLookPalette& p = State().Palette;
    return WithAlpha(p.Accent, p.Dark ? 102 : 64);
}

TAlphaColor ThemeStepColor()
{
    const TLookPalette& p = State().Palette;
    // The other step colours are built on this one. On a white card in a light look it is 85
    // percent of the way to 0xFFF2A8, which gives #FFF4B5; dark looks only tint the card with the
    // warning colour, as a pale yellow would glare there.
    return p.Dark ? BlendColors(p.Card, p.Warn, 0.17f) : BlendColors(p.Card, OpaqueColor(0xFFF2A8), 0.85f);
}

TAlphaColor ThemeStepLineColor()
{
    const TLookPalette& p = State().Palette;
    return BlendColors(ThemeStepColor(), p.Warn, p.Dark ? 0.35f : 0.32f);
}

TAlphaColor ThemeStepBadgeColor()
{
    const TLookPalette& p = State().Palette;
    return BlendColors(ThemeStepColor(), p.Warn, p.Dark ? 0.25f : 0.20f);
}

// Goes back most of the way to the card, so a finished step recedes: on a white card #FFF4B5 fades
// to #FFFBE1.
TAlphaColor ThemeStepDoneColor() { return BlendColors(State().Palette.Card, ThemeStepColor(), 0.40f); }

TAlphaColor ThemeChecklistBadgeColor()
{
    const TLookPalette& p = State().Palette;
    return p.Dark ? BlendColors(p.Card, p.Warn, 0.70f) : BlendColors(OpaqueColor(0xFFF2A8), p.Warn, 0.30f);
}

TAlphaColor ThemeChecklistMarkColor() { return BlendColors(State().Palette.Warn, kBlack, 0.72f); }

TAlphaColor ThemeCaptionHoverColor()
{
    const TLookPalette& p = State().Palette;
    // The text colour at low alpha darkens a light background and lightens a dark one, with
    // whatever lies beneath still showing. The pressed variant uses the same colour with a higher
    // alpha.
    return WithAlpha(p.Text, p.Dark ? 38 : 23);
}

TAlphaColor ThemeCaptionPressColor()
{
    const TLookPalette& p = State().Palette;
    return WithAlpha(p.Text, p.Dark ? 64 : 46);
}

// The three close button colours are fixed and do not change with the look.
TAlphaColor ThemeCloseHoverColor() { return OpaqueColor(0xC42B1C); }
TAlphaColor ThemeClosePressColor() { return OpaqueColor(0xA8261A); }
TAlphaColor ThemeCloseGlyphColor() { return kWhite; }
TAlphaColor ThemeBadgeColor() { return State().Palette.Accent; }
TAlphaColor ThemeBadgeTextColor() { return ReadableTextColor(ThemeBadgeColor()); }

QString CurrentLookKey() { return State().Key; }
QString CurrentLookCaption() { return State().Caption; }
QString LookProblem() { return State().Problem; }
// Gloss and Fluent are never both true, since each place that sets them clears Gloss when Fluent
// is on. They keep the setting even when the Classic look ends up being worn.
bool IsGlossLook() { return State().Gloss; }
bool IsFluentLook() { return State().Fluent; }
bool IsDarkLook() { return State().Palette.Dark; }

// ---- colour helpers ----------------------------------------------------------------

TAlphaColor BlendColors(TAlphaColor a, TAlphaColor b, float f)
{
    // Written as a negated test because NaN fails every comparison; f < 0 would let it through.
    if (!(f >= 0.0f))
        f = 0.0f;  // also for NaN
    if (f > 1.0f)
        f = 1.0f;
    const double factor = double(f);
    auto channel = [factor](int x, int y) {
        // An exact half goes to the even neighbour: from 0 to 5 by 0.5 is 2.5 and gives 2.
        const double value = std::nearbyint(double(x) + double(y - x) * factor);  // halves to even
        return quint32(qBound(0.0, value, 255.0));
    };
    // The alpha of both inputs is ignored and the result is opaque. A translucent blend has to get
    // its alpha afterwards through WithAlpha.
    return 0xFF000000u | (channel(RedOf(a), RedOf(b)) << 16) | (channel(GreenOf(a), GreenOf(b)) << 8) |
           channel(BlueOf(a), BlueOf(b));
}

double ColorLuma(TAlphaColor c)
{
    // A quick weighting of the stored channel values, from 0 to 1. It differs from
    // RelativeLuminance, which first turns them into linear light, so thresholds for one do not
    // fit the other.
    return (0.299 * RedOf(c) + 0.587 * GreenOf(c) + 0.114 * BlueOf(c)) / 255.0;
}

TAlphaColor ReadableTextColor(TAlphaColor background)
{
    return RelativeLuminance(background) > 0.38 ? OpaqueColor(0x1F2328) : kWhite;
}

double RelativeLuminance(TAlphaColor c)
{
    // Undoes the sRGB curve; very dark values follow its straight part, the others its power part.
    auto linear = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(RedOf(c)) + 0.7152 * linear(GreenOf(c)) + 0.0722 * linear(BlueOf(c));
}

double ContrastRatio(TAlphaColor a, TAlphaColor b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The lighter colour is put on top, so the order of the arguments does not matter: equal
    // colours give 1, black and white give 21. The added 0.05 also keeps black from dividing by
    // zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TAlphaColor ContrastingColor(TAlphaColor color, TAlphaColor against, double ratio)
{
    if (ContrastRatio(color, against) >= ratio)
        return color;
    // Away from the other colour first; toward it (past it) only when that side cannot reach the ratio.
    const bool lighter = RelativeLuminance(color) >= RelativeLuminance(against);
    // Moves in steps of 5 percent and returns the first colour that meets the ratio, so the hue is
    // kept as far as possible. Step 20 is pure white or black. When both colours are equally
    // bright, the lighter side is tried first.
    for (const TAlphaColor end : {lighter ? kWhite : OpaqueColor(0), lighter ? OpaqueColor(0) : kWhite})
        for (int step = 1; step <= 20; ++step) {
            const TAlphaColor moved = BlendColors(color, end, float(step) / 20.0f);
            if (ContrastRatio(moved, against) >= ratio)
                return moved;
        }
    // Reached only when neither end meets the ratio. One of black and white always gets to about
    // 4.58, so this takes a higher demand; the stronger of the two is then the best there is.
    return ContrastRatio(kWhite, against) >= ContrastRatio(OpaqueColor(0), against) ? kWhite : OpaqueColor(0);
}

TAlphaColor AccentSwatchColor(int i)
{
    const TSwatch& s = kSwatches[SwatchIndex(i)];
    // The shade depends on the look at the time of the call, so a caller that keeps the colour
    // instead of the number will not follow a change of look.
    return OpaqueColor(IsDarkLook() ? s.Dark : s.Light);
}

QString AccentSwatchName(int i)
{
    return QString::fromLatin1(kSwatches[SwatchIndex(i)].Name);
}

const std::array<int, AccentSwatchCount>& AccentSwatchOrder()
{
    // Positions in kSwatches in the order for showing them: Maroon, Crimson and Red first, Slate,
    // Grey and Black last. Each position must appear exactly once, or a swatch would be missing or
    // doubled.
    static const std::array<int, AccentSwatchCount> order = {22, 18, 5,  17, 4, 19, 9, 23, 6, 7,  16, 15, 14,
                                                             13, 0,  2,  12, 11, 1, 10, 21, 3, 20, 8,  24, 25};
    return order;
}

bool IsCustomColorCode(qint32 code)
{
    // Bit 24 marks a custom colour and lies above the RGB digits. So custom black, 0x1000000, is
    // not mistaken for swatch 0.
    return code >= 0x1000000 && code <= 0x1FFFFFF;
}

TAlphaColor ColorOfCode(qint32 code)
{
    if (IsCustomColorCode(code))
        return OpaqueColor(quint32(code));
    // A swatch number gives the shade that suits the current look, whereas a custom colour is the
    // same in every look.
    return AccentSwatchColor(code);
}

qint32 CustomColorCode(TAlphaColor color)
{
    // Drops the alpha and adds the marker: 0xFF2563EB becomes 0x12563EB, which ColorOfCode turns
    // back into the same opaque colour.
    return qint32(color & 0xFFFFFFu) + 0x1000000;
}

bool ParseColorText(const QString& input, TAlphaColor& color)
{
    // Stays 0 when the text is refused, so no earlier value of the caller's variable survives a
    // failure.
    color = 0;
    QString text = TrimText(input);
    if (text.isEmpty())
        return false;
    // Names come first and ignore case. They follow the look: "blue" is 0x2563EB in a light look
    // and 0x4C8DFF in a dark one.
    for (int i = 0; i < AccentSwatchCount; ++i) {
        if (SameAscii(text, AccentSwatchName(i))) {
            color = AccentSwatchColor(i);
            return true;
        }
    }
    // "RGB(37, 99, 235)" loses its first three letters here and its brackets on the next step,
    // leaving "37, 99, 235" for the split.
    if (text.size() >= 3 && SameAscii(QStringView(text).left(3), u"rgb"))
        text = TrimText(QStringView(text).mid(3));
    text.replace(QLatin1Char('('), QLatin1Char(' ')).replace(QLatin1Char(')'), QLatin1Char(' '));
    text = TrimText(text);
    QStringList pieces;
    QString piece;
    for (QChar c : text) {
        if (c == u',' || c == u';' || c == u' ') {
            // Empty pieces are not kept, so several separators in a row, such as a comma and a
            // space, count as one.
            if (!piece.isEmpty())
                pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    // Three pieces are taken as decimal numbers for good: if one is above 255 or not a number, the
    // text is refused and not tried as hexadecimal.
    if (pieces.size() == 3) {
        int rgb[3];
        for (int i = 0; i < 3; ++i)
            if (!ParseByte(pieces[i], rgb[i]))
                return false;
        color = 0xFF000000u | (quint32(rgb[0]) << 16) | (quint32(rgb[1]) << 8) | quint32(rgb[2]);
        return true;
    }
    if (text.startsWith(QLatin1Char('#')))
        text = text.mid(1);
    else if (text.size() >= 2 && SameAscii(QStringView(text).left(2), u"0x"))
        text = text.mid(2);
    // The short form doubles each digit, so "#F80" becomes "FF8800".
    if (text.size() == 3)
        text = QString(text[0]) + text[0] + text[1] + text[1] + text[2] + text[2];
    // Exactly six hexadecimal digits remain after this test, so the conversion below can neither
    // fail nor overflow.
    if (text.size() != 6 || !IsHexText(text))
        return false;
    color = OpaqueColor(text.toUInt(nullptr, 16));
    return true;
}

QString ColorToHex(TAlphaColor color)
{
    // The alpha is left out, and the padding keeps leading zeros: 0xFF0E8F9C gives "#0E8F9C", not
    // a five-digit text.
    return QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

double MeasureTextWidth(const QString& text, double padding, double minimum, bool bold)
{
    try {
        // Font metrics need a running GUI application; without one the minimum is the only
        // sensible answer.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return minimum;
        QFont font = QGuiApplication::font();
        // Measured at 12 pixels whatever size the application font has, so a caller who draws at
        // another size must scale the result.
        font.setPixelSize(12);
        font.setBold(bold);
        const QFontMetricsF metrics(font);
        const QRectF box = metrics.boundingRect(QRectF(0, 0, 10000, 1000), Qt::AlignLeft | Qt::TextSingleLine, text);
        // The text width is rounded up before the padding is added, so the last letter is not cut:
        // 40.2 with padding 16 and minimum 50 gives 57.
        return std::max(std::ceil(box.width()) + padding, minimum);
    } catch (...) {
        return minimum;
    }
}

TAlphaColor GlossShadeColor(int kind)
{
    const TLookPalette& p = State().Palette;
    const TAlphaColor C = p.Card, T = p.Text, A = p.Accent;
    const bool dark = p.Dark;
    // Moves the card colour toward the text, which lightens a dark look and darkens a light one;
    // each shade has its own strength for the two. A kind without a case gives the plain card
    // colour.
    auto toward = [&](float darkFactor, float lightFactor) { return BlendColors(C, T, dark ? darkFactor : lightFactor); };
    switch (kind) {
    case 0: return dark ? BlendColors(C, T, 0.07f) : BlendColors(C, kWhite, 0.60f);
    case 1: return toward(0.11f, 0.035f);
    case 2: return toward(0.04f, 0.06f);
    case 3: return toward(0.18f, 0.13f);
    case 4: return toward(0.12f, 0.25f);
    case 5: return toward(0.08f, 0.04f);
    case 6: return toward(0.12f, 0.065f);
    case 7: return A;
    case 8: return dark ? BlendColors(A, kWhite, 0.10f) : BlendColors(A, kBlack, 0.10f);
    case 9: return dark ? BlendColors(A, kBlack, 0.20f) : BlendColors(A, kWhite, 0.20f);
    case 10: return BlendColors(A, kBlack, 0.18f);
    case 11: return C;
    case 12: return toward(0.14f, 0.085f);
    case 13: return BlendColors(T, C, 0.15f);
    case 14: return p.MutedText;
    default: return C;
    }
}

TGlossButtonColors GlossButtonColors(int kind)
{
    const TLookPalette& p = State().Palette;
    const TAlphaColor C = p.Card, P = p.Panel, T = p.Text, A = p.Accent, M = p.MutedText, O = p.OnAction;
    const bool dark = p.Dark;
    auto pick = [dark](float d, float l) { return dark ? d : l; };
    // The colour that shades are deepened with: black in dark looks, where the text is light, and
    // the text colour in light looks.
    const TAlphaColor deep = dark ? kBlack : T;

    TGlossButtonColors normal;
    normal.Top = dark ? BlendColors(C, T, 0.20f) : BlendColors(C, kWhite, 0.70f);
    normal.Bottom = BlendColors(C, deep, pick(0.20f, 0.12f));
    normal.Border = BlendColors(C, deep, pick(0.55f, 0.34f));
    normal.Sheen = WithAlpha(kWhite, dark ? 56 : 176);
    normal.Shadow = WithAlpha(kBlack, dark ? 112 : 42);
    normal.Text = T;

    // Starts as the normal button, so each kind below sets only what differs, and an unknown kind
    // comes back as the normal button.
    TGlossButtonColors c = normal;
    auto accent = [&](TGlossButtonColors& s) {
        s.Top = BlendColors(A, kWhite, 0.30f);
        s.Bottom = BlendColors(A, kBlack, 0.22f);
        s.Border = BlendColors(A, kBlack, 0.45f);
        s.Sheen = WithAlpha(kWhite, 144);
        s.Shadow = WithAlpha(kBlack, dark ? 144 : 64);
        s.Text = O;
    };
    // Leaves Shadow and Text as they are in the normal button, whereas accent replaces all six
    // colours.
    auto panel = [&](TGlossButtonColors& s) {
        s.Top = dark ? BlendColors(P, T, 0.14f) : BlendColors(P, kWhite, 0.85f);
        s.Bottom = BlendColors(P, deep, pick(0.25f, 0.10f));
        s.Border = BlendColors(P, deep, pick(0.50f, 0.24f));
        s.Sheen = WithAlpha(kWhite, dark ? 34 : 144);
    };
    switch (kind) {
    case 1:
        c.Top = BlendColors(normal.Top, A, 0.10f);
        c.Bottom = BlendColors(normal.Bottom, A, 0.18f);
        c.Border = BlendColors(normal.Border, A, 0.55f);
        break;
    case 2:
        // The gradient is turned round: the top starts from the normal bottom and the bottom from
        // the normal top, with a weaker sheen. Kind 6 does the same for the accent button.
        c.Top = BlendColors(normal.Bottom, T, 0.10f);
        c.Bottom = BlendColors(BlendColors(normal.Top, A, 0.10f), C, 0.50f);
        c.Border = BlendColors(normal.Border, A, 0.45f);
        c.Sheen = WithAlpha(kWhite, 24);
        break;
    case 3:
        // Fades the button into the panel and mutes its text.
        c.Top = BlendColors(normal.Top, P, 0.60f);
        c.Bottom = BlendColors(normal.Bottom, P, 0.60f);
        c.Border = BlendColors(normal.Border, P, 0.50f);
        c.Sheen = WithAlpha(kWhite, 32);
        c.Text = M;
        break;
    case 4:
        accent(c);
        break;
    case 5:
        accent(c);
        c.Top = BlendColors(A, kWhite, 0.42f);
        c.Bottom = BlendColors(A, kBlack, 0.10f);
        break;
    case 6:
        accent(c);
        c.Top = BlendColors(A, kBlack, 0.30f);
        c.Bottom = BlendColors(A, kWhite, 0.10f);
        c.Sheen = WithAlpha(kWhite, 48);
        break;
    case 7:
        panel(c);
        break;
    case 8:
        panel(c);
        // Works on the bottom colour that panel has just set, so it must follow that call.
        c.Bottom = BlendColors(c.Bottom, T, 0.05f);
        break;
    default:
        break;
    }
    return c;
}

// ---- start-up ----------------------------------------------------------------------

bool SystemPrefersDark()
{
    // A reader that has been set decides alone; neither the portal nor the Qt palette is asked.
    if (DarkReader())
        return DarkReader()();
    try {
        bool dark = false;
        if (ReadPortalDarkSetting(dark))
            return dark;
        // Judges by the window colour in Qt's palette, so this must run before a look has put its
        // own palette there. ChooseStartupLook keeps to that order.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    } catch (...) {
    }
    return false;
}

namespace {

// The look of this run, as ApplyStartupLook describes it.
void ChooseStartupLook()
{
    TLookState& state = State();
    // Starts from Classic, so each early return below leaves a complete, usable state.
    state = TLookState();

    try {
        TAppSettings settings;
        settings.Load();
        // Key keeps what the settings ask for, "system" included, even when Classic is worn in the
        // end; Caption names the look really worn.
        state.Key = settings.Theme;
        state.Fluent = settings.Fluent;
        // Fluent wins when both settings are on.
        state.Gloss = settings.Glossy && !settings.Fluent;
    } catch (const std::exception& e) {
        LogLook(QStringLiteral("could not read settings.ini (%1); using Classic.").arg(ExceptionMessage(e)));
        state.Key = kClassicKey;
        state.Gloss = state.Fluent = false;
    }
    // Adjusts the state's copy of the Classic palette, for the case that no named look is reached;
    // kClassic itself stays unchanged.
    if (state.Fluent)
        AdjustPaletteForFluent(state.Palette);

    QString lookKey = state.Key;
    if (SameAscii(lookKey, kSystemKey))
        lookKey = SystemPrefersDark() ? QStringLiteral("graphite") : QStringLiteral("light");

    const int row = LookIndex(lookKey);
    // Classic and unknown keys end here without a Problem text, because this is not a failure.
    if (row < 0) {
        LogLook(QStringLiteral("Classic."));
        return;
    }
    const TLookDef& look = Looks()[size_t(row)];

    // A style file in the search folders goes before the built-in source; only when both are
    // absent is there nothing to make a look from.
    QString source = FindStyleFile(QLatin1String(SourceStyleFileName));
    if (source.isEmpty() && HasBuiltInStyle())
        source = QLatin1String(EmbeddedStyleSource);
    if (source.isEmpty()) {
        state.Problem = QStringLiteral(
            "The style file Win10Modern.style was not found, so the Classic look is used. Copy a style-sheet template "
            "of that name into a folder called Styles next to the program file to use the other looks.");
        LogLook(state.Problem);
        return;
    }

    // The Gloss and Fluent flags must already be in the state, because MakeLookStyle reads them
    // from the current look. It also writes its own log line on failure, so none is added below.
    const QString path = MakeLookStyle(source, look);
    if (path.isEmpty()) {
        state.Problem = QStringLiteral("The ") + look.Caption + QStringLiteral(" theme could not be made (see pelidor.log), ") +
                        QStringLiteral("so the Classic look is used.");
        return;
    }

    QString reason;
    if (!ApplyStyleFile(path, reason)) {
        state.Problem = QStringLiteral("The theme file %1 could not be loaded (%2), so the Classic look is used.")
                            .arg(path, reason);
        LogLook(state.Problem);
        // The made file would otherwise be reused at the next start, as it is not older than its
        // source, and would fail again. Removing it has it made afresh.
        QFile::remove(path);
        return;
    }
    // The palette is taken over only now, after Qt has accepted the sheet, so colours and sheet
    // always belong to the same look.
    TLookPalette palette = DerivePalette(look);
    if (state.Fluent)
        AdjustPaletteForFluent(palette);
    state.Palette = palette;
    state.Caption = look.Caption;
    ApplyNamedLookToQt(palette);
    LogLook(look.Caption + QStringLiteral(" from ") + path + QStringLiteral("."));
}

}  // namespace

void ApplyStartupLook()
{
    UseZoomStyle();  // check boxes and radio buttons follow the zoom in every look
    ChooseStartupLook();
    // The Classic look keeps the toolkit's own style, but its scroll bars: their handle
    // there is lighter than the groove and hard to find.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // An empty sheet means that Classic is worn, by choice or after a failure; a named look has
    // set its own sheet by now.
    if (app && app->styleSheet().isEmpty())
        ScrollBarRules().Use(ScrollBarStyle(State().Palette));
    // Comes last, when the palette is final, so the lower modules do not pick up the accent of a
    // look that was given up.
    PublishLook();
}

namespace testing {

void ResetLook()
{
    State() = TLookState();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The event filter stays installed but does nothing while its sheet is empty.
        ScrollBarRules().Use(QString());
        app->setStyleSheet(QString());
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    PublishLook();
}

void SetSystemDarkReader(std::function<bool()> reader)
{
    // An empty function brings back the real question to the system. ResetLook does not clear the
    // reader, so it has to be taken away here.
    DarkReader() = std::move(reader);
}

void SetLookFlags(bool glossy, bool fluent)
{
    // Changes the flags alone and keeps the rule that Fluent rules out Gloss; the palette is not
    // adjusted to them.
    State().Fluent = fluent;
    State().Gloss = glossy && !fluent;
}

}  // namespace testing

}  // namespace pelidor
