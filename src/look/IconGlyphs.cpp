#include "look/IconGlyphs.h"

#include "core/LookServices.h"
#include "look/Palette.h"
#include "look/TextFit.h"
#include "look/Zoom.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <cctype>
#include <cmath>
#include <mutex>
#include <optional>

namespace pelidor {

namespace {

const QString kMaterial = QLatin1String(MaterialIconFamily);
const char kIconTag[] = "pelidor-icon";
const char kTagProperty[] = "tagText";
const char kLeftProperty[] = "pelidor-text-left";     // the left margin the pass set, in px
const char kRightProperty[] = "pelidor-text-right";   // and the right one
const char kOwnWidthProperty[] = "pelidor-own-width";  // its row gives it its minimum width
const char kLeftWasProperty[] = "pelidor-text-left-was";  // the button's own padding-left before
const char kRightWasProperty[] = "pelidor-text-right-was";  // and its padding-right
// What the style keeps around the caption (px): without the icon, and with it less the margins.
const char kBareRoomProperty[] = "pelidor-bare-text-room";
const char kIconFrameProperty[] = "pelidor-icon-text-frame";

constexpr double kIconMargin = 26;       // the label's margin and width: 8 + 18
constexpr double kIconRightMargin = 8;  // as far from the right edge as the label from the left

struct TKeyword {
    const char* Word;
    char16_t Glyph;
};

// The first keyword found wins ("No, keep it" declines, so it is no save).
constexpr TKeyword kGeneral[] = {
    {"no, keep", 0xE711},
    {"undo", 0xE7A7},        {"cancel", 0xE711},     {"close", 0xE711},        {"delete", 0xE74D},
    {"remove", 0xE74D},      {"forget", 0xE74D},     {"clear", 0xE894},        {"export", 0xE896},
    {"csv", 0xE896},         {"import", 0xE8B5},     {"copy", 0xE8C8},         {"reveal", 0xE7B3},
    {"show syncro", 0xE8FD}, {"fields", 0xE8FD},     {"history", 0xE81C},      {"access log", 0xE81C},
    {"restart", 0xE777},     {"refresh", 0xE72C},    {"reload", 0xE72C},       {"again", 0xE72C},
    {"sync", 0xE895},        {"read ", 0xE895},      {"save", 0xE74E},         {"keep", 0xE74E},
    {"test", 0xE9D9},        {"diagnostic", 0xE9D9}, {"rename", 0xE8AC},       {"edit", 0xE70F},
    {"add", 0xE710},         {"new", 0xE710},        {"not the same", 0xE711}, {"link", 0xE71B},
    {"search", 0xE721},      {"variables", 0xE943},  {"in window", 0xE8A7},    {"browse", 0xE838},
    {"open", 0xE8E5},        {"favorite", 0xE734},   {"folder", 0xE8B7},       {"customers", 0xE716},
    {"branches", 0xE707},    {"table", 0xE8A9},      {"bitlocker", 0xE72E},    {"missing", 0xE7BA},
    {"this computer", 0xE7F4}, {"ok", 0xE73E},
};
static_assert(std::size(kGeneral) == 47);

constexpr TKeyword kCaption[] = {
    {"administrator", 0xEA18}, {"start", 0xE768},        {"browser", 0xE774},       {"pick a file", 0xE8A5},
    {"browse", 0xE838},        {"group", 0xE902},        {"open folder", 0xE838},   {"explorer", 0xE838},
    {"open with", 0xE8A7},     {"find the app", 0xE721}, {"password", 0xE72E},      {"add to favorites", 0xE734},
    {"collection", 0xE8F1},    {"note", 0xE70F},         {"move up", 0xE74A},       {"to the top", 0xE74A},
    {"move down", 0xE74B},     {"to the bottom", 0xE74B}, {"move left", 0xE72B},    {"move right", 0xE72A},
    {"fit", 0xE8A9},           {"hide", 0xE894},         {"reset", 0xE777},         {"path", 0xE8C8},
    {"details", 0xE946},       {"syncro", 0xE774},       {"screenconnect", 0xE703}, {"remote", 0xE703},
};
static_assert(std::size(kCaption) == 28);

// Each code point the program names, to the Material Icons glyph that shows the same thing.
constexpr std::pair<char16_t, char16_t> kMaterialGlyphs[] = {
    {0xE700, 0xE5D2},  // menu
    {0xE703, 0xE0E2},  // screen share
    {0xE707, 0xE55F},  // place
    {0xE70D, 0xE5CF},  // expand more
    {0xE70F, 0xE3C9},  // edit
    {0xE710, 0xE145},  // add
    {0xE711, 0xE5CD},  // close
    {0xE713, 0xE8B8},  // settings
    {0xE716, 0xE7FB},  // people
    {0xE71B, 0xE157},  // link
    {0xE71D, 0xE5C3},  // apps
    {0xE721, 0xE8B6},  // search
    {0xE72A, 0xE5C8},  // arrow forward
    {0xE72B, 0xE5C4},  // arrow back
    {0xE72C, 0xE5D5},  // refresh
    {0xE72E, 0xE897},  // lock
    {0xE734, 0xE838},  // star
    {0xE73E, 0xE5CA},  // check
    {0xE74A, 0xE5D8},  // arrow upward
    {0xE74B, 0xE5DB},  // arrow downward
    {0xE74D, 0xE872},  // delete
    {0xE74E, 0xE161},  // save
    {0xE768, 0xE037},  // play
    {0xE774, 0xE80B},  // public (globe)
    {0xE777, 0xF053},  // restart
    {0xE7A7, 0xE166},  // undo
    {0xE7B3, 0xE8F4},  // visibility
    {0xE7BA, 0xE002},  // warning
    {0xE7F4, 0xE30A},  // computer
    {0xE80F, 0xE88A},  // home
    {0xE81C, 0xE889},  // history
    {0xE838, 0xE2C8},  // folder open
    {0xE894, 0xE14C},  // clear
    {0xE895, 0xE627},  // sync
    {0xE896, 0xE2C4},  // download
    {0xE8A5, 0xE873},  // description (a document)
    {0xE8A7, 0xE89E},  // open in new
    {0xE8A9, 0xF1BE},  // table view
    {0xE8AC, 0xE9A2},  // rename
    {0xE8B5, 0xE2C6},  // upload
    {0xE8B7, 0xE2C7},  // folder
    {0xE8BB, 0xE5CD},  // close (caption button)
    {0xE8C8, 0xE14D},  // copy
    {0xE8E5, 0xEAF3},  // file open
    {0xE8EF, 0xEA5F},  // calculate
    {0xE8F1, 0xE431},  // collections
    {0xE8FD, 0xE896},  // list
    {0xE902, 0xE7EF},  // group
    {0xE921, 0xE931},  // minimize
    {0xE922, 0xE3C6},  // maximize (square)
    {0xE923, 0xE3E0},  // restore (two squares)
    {0xE943, 0xE86F},  // code
    {0xE946, 0xE88E},  // info
    {0xE9CE, 0xE887},  // help
    {0xE9D9, 0xE868},  // diagnostic
    {0xEA18, 0xEF3D},  // administrator shield
};

std::mutex& FontLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<QString>& FoundFont()
{
    static std::optional<QString> font;
    return font;
}

QString LookUpIconFont()
{
    const QStringList families = QFontDatabase::families();
    for (const QString& name : {QStringLiteral("Segoe Fluent Icons"), QStringLiteral("Segoe MDL2 Assets"), kMaterial})
        if (families.contains(name))
            return name;
    return QString();
}

QString ButtonTag(const QObject* object)
{
    return object->property(kTagProperty).toString();
}

// Trimmed and lower-cased with ASCII rules: the caption's case never depends on the locale.
QString AsciiLower(const QString& text)
{
    QString result = text.trimmed();
    for (QChar& c : result)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return result;
}

bool IsWordChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool HasKeyword(const QString& text, const QString& word)
{
    const bool openEnd = word.endsWith(QLatin1Char(' '));
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype after = at + word.size();
        if (at > 0 && IsWordChar(text.at(at - 1)))
            continue;
        if (!openEnd && after < text.size() && IsWordChar(text.at(after)))
            continue;
        return true;
    }
    return false;
}

template <size_t N>
char16_t FirstMatch(const QString& lowered, const TKeyword (&table)[N])
{
    for (const TKeyword& keyword : table)
        if (HasKeyword(lowered, QLatin1String(keyword.Word)))
            return keyword.Glyph;
    return 0;
}

int& Writes()
{
    static int writes = 0;
    return writes;
}

QLabel* IconLabel(const QAbstractButton* button)
{
    for (QObject* child : button->children())
        if (auto* label = qobject_cast<QLabel*>(child); label && ButtonTag(label) == QLatin1String(kIconTag))
            return label;
    return nullptr;
}

QString CaptionOf(const QAbstractButton* button)
{
    if (qobject_cast<const QPushButton*>(button) || qobject_cast<const QToolButton*>(button))
        return button->text();
    return QString();
}

// The first "padding-<side>: <number>px" in a style sheet (blanks allowed around the colon,
// the number of digits and dots), from the given position on: where it starts, its length
// (with a ';' right after it when there is one) and the number's text. Read by hand: the
// first picture of the window reads these sheets, and no regular expression is needed then.
struct TSheetPadding {
    qsizetype At = -1;
    qsizetype Length = 0;
    QStringView Number;
};

TSheetPadding FindSheetPadding(QStringView sheet, const char* side, qsizetype from = 0)
{
    const QString key = QStringLiteral("padding-") + QLatin1String(side);
    for (qsizetype at = sheet.indexOf(key, from); at >= 0; at = sheet.indexOf(key, at + 1)) {
        qsizetype i = at + key.size();
        const auto skipBlanks = [&] {
            while (i < sheet.size() && sheet[i].unicode() < 128 && std::isspace(sheet[i].unicode()))
                ++i;
        };
        skipBlanks();
        if (i >= sheet.size() || sheet[i] != QLatin1Char(':'))
            continue;
        ++i;
        skipBlanks();
        const qsizetype number = i;
        while (i < sheet.size() && ((sheet[i] >= QLatin1Char('0') && sheet[i] <= QLatin1Char('9')) ||
                                    sheet[i] == QLatin1Char('.')))
            ++i;
        if (i == number || !sheet.sliced(i).startsWith(QLatin1String("px")))
            continue;
        const QStringView digits = sheet.sliced(number, i - number);
        i += 2;
        if (i < sheet.size() && sheet[i] == QLatin1Char(';'))
            ++i;
        return {at, i - at, digits};
    }
    return {};
}

// The button's own padding on one side ("left", "right") in its style sheet, or a negative
// number.
double SheetPadding(const QString& sheet, const char* side)
{
    const TSheetPadding found = FindSheetPadding(sheet, side);
    return found.At >= 0 ? found.Number.toDouble() : -1;
}

QString WithSheetPadding(QString sheet, const char* side, const QString& value)
{
    for (TSheetPadding found = FindSheetPadding(sheet, side); found.At >= 0;
         found = FindSheetPadding(sheet, side, found.At))
        sheet.remove(found.At, found.Length);
    sheet = sheet.trimmed();
    if (!value.isEmpty())
        sheet += (sheet.isEmpty() || sheet.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";")) +
                 QStringLiteral("padding-%1: %2px;").arg(QLatin1String(side), value);
    return sheet;
}

QVariant OwnPadding(double value)
{
    return value >= 0 ? QVariant(value) : QVariant(QString());
}

QString PaddingText(const QVariant& was)
{
    return was.typeId() == QMetaType::Double ? QString::number(was.toDouble()) : QString();
}

// A new style sheet makes Qt give a widget back the font it had when a sheet first styled
// it, which is the font before the zoom: the font shown now stays.
void SetSheetKeepingFont(QWidget* widget, const QString& sheet)
{
    const QFont font = widget->font();
    widget->setStyleSheet(sheet);
    if (widget->font() != font)
        widget->setFont(font);
}

// The scale of the button's content: the margins of a style sheet are pixels, the zoom
// keeper does not scale them.
double ButtonScale(const QWidget* button)
{
    const double scale = ZoomScaleOf(button->window());
    return scale > 0 ? scale : 1;
}

// Whether the icon shows at the left of the caption (not alone, not on a glossy tool button,
// whose caption lies under its glyph).
bool IconBesideCaption(const QAbstractButton* button)
{
    const QLabel* label = IconLabel(button);
    return label && !label->isHidden() && !button->property("pelidor-icon-only").toBool() &&
           ButtonTag(button) != QLatin1String("gloss-tool");
}

// The text margins with the icon at the zoom shown, left and right together (px).
int IconTextMargins(const QWidget* button)
{
    const double scale = ButtonScale(button);
    return int(std::round(kIconMargin * scale) + std::round(kIconRightMargin * scale));
}

// Notes what the style keeps around the caption in the state the button shows now, so that
// the width of the other state can be told without showing it.
void NoteTextRoom(QAbstractButton* button)
{
    const int room = ButtonTextPadding(button);
    if (IconBesideCaption(button))
        button->setProperty(kIconFrameProperty, room - int(std::round(button->property(kLeftProperty).toDouble() +
                                                                      button->property(kRightProperty).toDouble())));
    else
        button->setProperty(kBareRoomProperty, room);
}

// The text margins: room for the icon at the left while it shows there, and as much at the
// right as the icon keeps from the edge (a style without padding of its own would let the
// caption touch the right edge), both at the zoom shown; else the button's own again. Read
// from the button's style sheet each time, since its owner may set a new one.
void FixTextMargins(QAbstractButton* button)
{
    if (ButtonTag(button) == QLatin1String("gloss-tool"))
        return;
    const QLabel* label = IconLabel(button);
    const bool icon = label && !label->isHidden() && !button->property("pelidor-icon-only").toBool();
    const QVariant setLeft = button->property(kLeftProperty);
    const bool set = setLeft.isValid();
    if (!icon && !set)
        return;
    const QString sheet = button->styleSheet();
    const double left = SheetPadding(sheet, "left");
    const double right = SheetPadding(sheet, "right");
    if (icon) {
        const double scale = ButtonScale(button);
        const double wantLeft = std::round(kIconMargin * scale);
        const double wantRight = std::round(kIconRightMargin * scale);
        if (std::abs(left - wantLeft) <= 0.5 && std::abs(right - wantRight) <= 0.5)
            return;
        if (!set) {
            button->setProperty(kLeftWasProperty, OwnPadding(left));
            button->setProperty(kRightWasProperty, OwnPadding(right));
        }
        button->setProperty(kLeftProperty, wantLeft);
        button->setProperty(kRightProperty, wantRight);
        SetSheetKeepingFont(button, WithSheetPadding(WithSheetPadding(sheet, "left", QString::number(wantLeft)), "right",
                                                     QString::number(wantRight)));
        ++Writes();
    } else {
        const QVariant leftWas = button->property(kLeftWasProperty);
        const QVariant rightWas = button->property(kRightWasProperty);
        const double ourRight = button->property(kRightProperty).toDouble();
        for (const char* name : {kLeftProperty, kRightProperty, kLeftWasProperty, kRightWasProperty})
            button->setProperty(name, QVariant());
        QString restored = sheet;
        if (std::abs(left - setLeft.toDouble()) <= 0.5)  // still ours
            restored = WithSheetPadding(restored, "left", PaddingText(leftWas));
        if (std::abs(right - ourRight) <= 0.5)
            restored = WithSheetPadding(restored, "right", PaddingText(rightWas));
        if (restored != sheet) {
            SetSheetKeepingFont(button, restored);
            ++Writes();
        }
    }
}

// A button whose width is its own (a fixed width, or one its row gives it by its minimum)
// grows until its caption fits beside the icon, in units, and is back at its own width at a
// zoom where the caption needs no more.
void FitCaptionRoom(QAbstractButton* button)
{
    const QLabel* label = IconLabel(button);
    if (!label || label->isHidden() || button->property("pelidor-icon-only").toBool() || button->text().isEmpty() ||
        !qobject_cast<QPushButton*>(button))
        return;
    const bool fixed = button->minimumWidth() == button->maximumWidth() && button->maximumWidth() < QWIDGETSIZE_MAX;
    if (!fixed && !button->property(kOwnWidthProperty).toBool())
        return;
    if (FitButtonWidthUnits(button, ButtonTextWidth(button), fixed))
        ++Writes();
}

void PlaceLabel(QAbstractButton* button, QLabel* label, bool only)
{
    auto* layout = static_cast<QHBoxLayout*>(button->layout());
    if (!layout)
        return;
    layout->setContentsMargins(only ? 0 : 8, 0, 0, 0);
    layout->removeWidget(label);
    while (layout->count() > 0)
        delete layout->takeAt(0);
    if (only) {
        SetSizeUnits(label, 0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout->addWidget(label, 1);
    } else {
        SetSizeUnits(label, 18, 0, 18, QWIDGETSIZE_MAX);
        layout->addWidget(label);
        layout->addStretch(1);
    }
    button->setProperty("pelidor-icon-only", only);
}

void SetLabelGlyph(QLabel* label, char16_t glyph)
{
    const QString text = IconFontText(glyph);
    if (label->text() != text) {
        label->setText(text);
        ++Writes();
    }
}

}  // namespace

QString FindIconFont()
{
    QString name;
    {
        std::lock_guard<std::mutex> guard(FontLock());
        if (!FoundFont())
            FoundFont() = LookUpIconFont();
        name = *FoundFont();
    }
    SetIconFontName(name);
    return name;
}

QChar IconFontChar(char16_t glyph)
{
    if (glyph == 0)
        return QChar();
    QString font;
    {
        std::lock_guard<std::mutex> guard(FontLock());
        font = FoundFont().value_or(QString());
    }
    if (font.isEmpty())
        font = IconFontName();
    if (font != kMaterial)
        return QChar(glyph);
    for (const auto& [from, to] : kMaterialGlyphs)
        if (from == glyph)
            return QChar(to);
    return QChar();
}

QString IconFontText(char16_t glyph)
{
    const QChar c = IconFontChar(glyph);
    return c.isNull() ? QString() : QString(c);
}

char16_t GlyphForText(const QString& text)
{
    const QString lowered = AsciiLower(text);
    if (lowered.isEmpty())
        return 0;
    if (lowered.startsWith(QLatin1Char('+')))
        return 0xE710;
    return FirstMatch(lowered, kGeneral);
}

char16_t GlyphForCaption(const QString& text)
{
    if (const char16_t glyph = FirstMatch(AsciiLower(text), kCaption))
        return glyph;
    return GlyphForText(text);
}

void MarkButtonOwnWidth(QWidget* button)
{
    if (button)
        button->setProperty(kOwnWidthProperty, true);
}

QWidget* ButtonIconLabel(const QAbstractButton* button)
{
    return button ? IconLabel(button) : nullptr;
}

void SetIconLabelColor(QWidget* label, const QColor& color)
{
    const char property[] = "pelidor-icon-color";
    if (!label || label->property(property).value<QColor>() == color)
        return;
    label->setProperty(property, color);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none; margin: 0px; padding: 0px; "
                                        "color: rgba(%1, %2, %3, %4);")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue())
                             .arg(color.alpha()));
}

void SetButtonIcon(QAbstractButton* button, char16_t glyph, bool leading)
{
    if (!button)
        return;
    QLabel* label = IconLabel(button);
    if (glyph == 0) {
        if (label && (!label->isHidden() || !label->text().isEmpty())) {
            label->hide();
            label->clear();
            ++Writes();
            FixTextMargins(button);
        }
        return;
    }
    const QString family = IconFontName();
    if (family.isEmpty())
        return;
    if (!label) {
        NoteTextRoom(button);  // without the icon
        label = new QLabel(button);
        label->setProperty(kTagProperty, QString::fromLatin1(kIconTag));
        label->setObjectName(QStringLiteral("ButtonIcon"));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(false);
        label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        label->setFocusPolicy(Qt::NoFocus);
        SetIconLabelColor(label, ToQColor(ThemeAccentColor()));
        QFont font(family);
        font.setPixelSize(14);
        SetFontUnits(label, font);
        auto* layout = new QHBoxLayout(button);
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        layout->setSpacing(0);
        PlaceLabel(button, label, false);
        // A button that keeps a width of its own makes room for the icon (in units: a button
        // made while zoomed may not be scaled yet).
        if (button->minimumWidth() == button->maximumWidth() && button->maximumWidth() < QWIDGETSIZE_MAX) {
            const QSize min = MinimumSizeUnits(button), max = MaximumSizeUnits(button);
            const int width = max.width() + 22;
            SetSizeUnits(button, width, min.height(), width, max.height());
        }
        if (leading && qobject_cast<QToolButton*>(button))
            static_cast<QToolButton*>(button)->setToolButtonStyle(Qt::ToolButtonTextOnly);
        ++Writes();
    }
    if (label->isHidden()) {
        label->show();
        ++Writes();
    }
    SetLabelGlyph(label, glyph);
    FixTextMargins(button);
    if (!button->property(kIconFrameProperty).isValid())
        NoteTextRoom(button);  // with the icon
    FitCaptionRoom(button);
}

int ButtonTextWidthWithIcon(QAbstractButton* button, bool icon)
{
    if (!button)
        return 0;
    const int caption = ButtonCaptionWidth(button);
    NoteTextRoom(button);
    const QVariant bare = button->property(kBareRoomProperty);
    const QVariant frame = button->property(kIconFrameProperty);
    const bool canShow = IconLabel(button) && !button->property("pelidor-icon-only").toBool() &&
                         ButtonTag(button) != QLatin1String("gloss-tool") && qobject_cast<QPushButton*>(button);
    if (icon && canShow && frame.isValid())
        return caption + frame.toInt() + IconTextMargins(button);
    if (!icon && bare.isValid())
        return caption + bare.toInt();
    return ButtonTextWidth(button);  // as it shows
}

void SetButtonIconOnly(QAbstractButton* button, bool only)
{
    QLabel* label = button ? IconLabel(button) : nullptr;
    if (!label || button->property("pelidor-icon-only").toBool() == only)
        return;
    PlaceLabel(button, label, only);
    FixTextMargins(button);
}

int AddButtonIcons(QWidget* root)
{
    if (!root || IconFontName().isEmpty())
        return 0;
    const int before = Writes();
    const auto visit = [](QAbstractButton* button) {
        const QString tag = ButtonTag(button);
        if (tag == QLatin1String("gloss-tool"))
            return;
        // A button that shows a picture of its own (a file dialog's Open and Cancel take
        // the style's) would show two icons over each other.
        if (!button->icon().isNull() && !IconLabel(button))
            return;
        const bool noIcon = tag == QLatin1String("no-icon");
        const char16_t glyph = noIcon ? 0 : GlyphForText(CaptionOf(button));
        if (QLabel* label = IconLabel(button)) {
            if (noIcon)
                SetButtonIcon(button, 0);
            else if (glyph != 0)
                SetLabelGlyph(label, glyph);
        } else if (glyph != 0) {
            SetButtonIcon(button, glyph);  // sets the margins and fits the caption
            return;
        }
        FixTextMargins(button);
        FitCaptionRoom(button);
    };
    if (auto* button = qobject_cast<QAbstractButton*>(root))
        visit(button);
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        visit(button);
    return Writes() - before;
}

namespace testing {
void SetIconFont(const QString& family)
{
    {
        std::lock_guard<std::mutex> guard(FontLock());
        FoundFont() = family;
    }
    SetIconFontName(family);
}
}  // namespace testing

}  // namespace pelidor
