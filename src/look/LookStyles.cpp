/*
 * Turns a look's colours into a Qt style sheet file and returns its path. The source is either the
 * text built in here or a file; MakeLookStyle maps the colours written in it to the look, fills
 * the @Name@ places from the palette and saves the result in the Styles folder beside the
 * settings. The file name carries a stamp of the look's colours and the date is compared with the
 * source, so an up-to-date file is reused without being made again. Failures are thrown as
 * exceptions inside and end in MakeLookStyle as a log line and an empty string.
 */
#include "look/LookStyles.h"

#include "core/Basics.h"
#include "core/Settings.h"
#include "platform/Errors.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace pelidor {

namespace {

// The built-in source: a style sheet whose colours are the palette entries of the look
// (and a few shades made from them), so one text serves every look. It gives the box of a
// check box no size: that comes from the program's style (ZoomStyle.h), which follows the
// zoom; pixels here would not.
const char* const kBuiltInStyle = R"QSS(/* Pelidorion look style, made from the look's palette. */
QToolTip { background-color: @Balloon@; color: @BalloonText@; border: 1px solid @BalloonLine@; padding: 4px; }
QAbstractScrollArea { background-color: @Card@; color: @Text@; border: 1px solid @Line@; }
QAbstractItemView { background-color: @Card@; color: @Text@; alternate-background-color: @Chip@;
    selection-background-color: @AccentTint@; selection-color: @Text@; outline: none; }
QAbstractItemView::item:hover { background-color: @AccentWash@; }
QAbstractItemView::item:selected { background-color: @AccentTint@; color: @Text@; }
QHeaderView::section { background-color: @Panel@; color: @MutedText@; border: none;
    border-right: 1px solid @Line@; border-bottom: 1px solid @Line@; padding: 4px 6px; }
QTableCornerButton::section { background-color: @Panel@; border: none; }
QPushButton, QToolButton { background-color: @Card@; color: @Text@; border: 1px solid @Line@;
    border-radius: 4px; padding: 5px 12px; }
QPushButton:hover, QToolButton:hover { background-color: @ButtonHover@; border-color: @Accent@; }
QPushButton:pressed, QToolButton:pressed, QPushButton:checked, QToolButton:checked {
    background-color: @AccentTint@; border-color: @Accent@; }
QPushButton:disabled, QToolButton:disabled { background-color: @Panel@; color: @MutedText@; border-color: @Line@; }
QPushButton:default { border-color: @Accent@; }
QPushButton#MenuFold, QPushButton#FavButton, QPushButton#SearchHelp { padding-left: 0px; padding-right: 0px; }
QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QPlainTextEdit, QTextEdit {
    background-color: @Card@; color: @Text@; border: 1px solid @Line@; padding: 3px 5px;
    selection-background-color: @Accent@; selection-color: @OnAction@; }
QLineEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus, QTimeEdit:focus,
QPlainTextEdit:focus, QTextEdit:focus { border-color: @Accent@; }
QLineEdit:disabled, QComboBox:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: @MutedText@; }
QComboBox::drop-down { border: none; width: 18px; }
QComboBox QAbstractItemView { background-color: @Popup@; border: 1px solid @Line@; }
QMenu { background-color: @Popup@; color: @Text@; border: 1px solid @Line@; padding: 4px; }
QMenu::item { padding: 5px 24px 5px 12px; background-color: transparent; }
QMenu::item:selected { background-color: @AccentTint@; color: @Text@; }
QMenu::separator { height: 1px; background: @Line@; margin: 4px 8px; }
QCheckBox, QRadioButton { color: @Text@; spacing: 6px; background-color: transparent; }
QCheckBox:disabled, QRadioButton:disabled { color: @MutedText@; }
QCheckBox::indicator { border: 1px solid @MutedText@; border-radius: 3px; background-color: @Card@; }
QCheckBox::indicator:checked { background-color: @Accent@; border-color: @Accent@; }
QProgressBar { background-color: @Chip@; color: @Text@; border: 1px solid @Line@; border-radius: 3px;
    text-align: center; }
QProgressBar::chunk { background-color: @Accent@; border-radius: 2px; }
@ScrollBars@QTabWidget::pane { border: none; }
QTabBar::tab { background-color: @Chip@; color: @Text@; border: 1px solid @Line@; border-bottom: none;
    padding: 6px 12px; }
QTabBar::tab:selected { background-color: @Card@; }
QGroupBox { border: 1px solid @Line@; border-radius: 4px; margin-top: 14px; padding-top: 6px; }
QGroupBox::title { color: @MutedText@; subcontrol-origin: margin; left: 8px; padding: 0px 4px; }
QSplitter::handle { background-color: @Line@; }
QDialog, QMessageBox { background-color: @Panel@; }
)QSS";

// The scroll bars: a handle darker than its groove in a light look, lighter in a dark one.
const char* const kScrollBarRules = R"QSS(QScrollBar:vertical { background-color: @Panel@; width: 12px; margin: 0px; border: none; }
QScrollBar:horizontal { background-color: @Panel@; height: 12px; margin: 0px; border: none; }
QScrollBar::handle:vertical { background-color: @ScrollHandle@; min-height: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:horizontal { background-color: @ScrollHandle@; min-width: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:hover { background-color: @ScrollHandleHover@; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)QSS";

// Declared ahead because ScrollBarStyle and RecolorStyleText use it before its definition in the
// later unnamed namespace.
QString FillPaletteNames(QString text, const TLookPalette& palette);

// Folders set by tests; while the list is empty the real folders apply.
QStringList& SearchFoldersOverride()
{
    static QStringList folders;
    return folders;
}

// The path of the running program, which is also the dated source of the built-in style.
QString ProgramFile()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // applicationFilePath needs an application object. Before there is one, the Linux link to the
    // running executable gives the path.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// A key must be usable as the start of a file name on every system the files travel to.
void CheckKeyForFileName(const QString& key)
{
    // Separators would turn the key into a path, and the other characters are refused in Windows
    // file names. Control characters below 0x20 and the names "." and ".." are rejected below as
    // well.
    static const QString forbidden = QStringLiteral("/\\<>:\"|?*");
    bool bad = key.isEmpty() || key == QLatin1String(".") || key == QLatin1String("..");
    for (QChar c : key)
        if (c.unicode() < 0x20 || forbidden.contains(c))
            bad = true;
    if (bad)
        throw Exception(QStringLiteral("The look key \"%1\" cannot be part of a file name.").arg(key));
}

// Drops the alpha and keeps leading zeros: 0xFF0078D7 gives "0078D7".
QString ColorHex6(TAlphaColor c)
{
    return QStringLiteral("%1").arg(c & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

// The shades of the built-in source that are not palette entries.
QList<QPair<QString, TAlphaColor>> StyleColors(const TLookPalette& p)
{
    // The names must match the @Name@ places in the style texts; a place without an entry here
    // stays in the sheet as written. The last three are blends, so they follow the palette without
    // being part of it.
    return {
        {QStringLiteral("Window"), p.Window},
        {QStringLiteral("Panel"), p.Panel},
        {QStringLiteral("Card"), p.Card},
        {QStringLiteral("Line"), p.Line},
        {QStringLiteral("Popup"), p.Popup},
        {QStringLiteral("Text"), p.Text},
        {QStringLiteral("MutedText"), p.MutedText},
        {QStringLiteral("Accent"), p.Accent},
        {QStringLiteral("Good"), p.Good},
        {QStringLiteral("Bad"), p.Bad},
        {QStringLiteral("Warn"), p.Warn},
        {QStringLiteral("Chip"), p.Chip},
        {QStringLiteral("AccentTint"), p.AccentTint},
        {QStringLiteral("WarnTint"), p.WarnTint},
        {QStringLiteral("Balloon"), p.Balloon},
        {QStringLiteral("BalloonLine"), p.BalloonLine},
        {QStringLiteral("BalloonText"), p.BalloonText},
        {QStringLiteral("Action"), p.Action},
        {QStringLiteral("ActionHover"), p.ActionHover},
        {QStringLiteral("OnAction"), p.OnAction},
        {QStringLiteral("AccentWash"), p.AccentWash},
        {QStringLiteral("ButtonHover"), BlendColors(p.Card, p.Accent, 0.10f)},
        {QStringLiteral("ScrollHandle"), BlendColors(p.Panel, p.Text, 0.25f)},
        {QStringLiteral("ScrollHandleHover"), BlendColors(p.Panel, p.Text, 0.40f)},
    };
}

}  // namespace

// The Styles folder beside the program comes before the program's own folder, and FindStyleFile
// takes the first match in that order.
QStringList StyleSearchFolders()
{
    if (!SearchFoldersOverride().isEmpty())
        return SearchFoldersOverride();
    const QString folder = QFileInfo(ProgramFile()).absolutePath();
    return {folder + QStringLiteral("/Styles"), folder};
}

QString FindStyleFile(const QString& fileName)
{
    for (const QString& folder : StyleSearchFolders()) {
        const QString path = folder + QLatin1Char('/') + fileName;
        if (QFileInfo(path).isFile())
            return path;
    }
    // A null string tells the caller that no folder has the file.
    return QString();
}

bool HasBuiltInStyle()
{
    return true;
}

// Puts the scroll bar rules in first, leaving their own @Name@ places for FillPaletteNames to fill
// later. ScrollBars is not a palette name, so without this step its place would remain in the
// sheet.
bool ReadBuiltInStyle(QString& text)
{
    text = QString::fromUtf8(kBuiltInStyle).replace(QStringLiteral("@ScrollBars@"), QString::fromUtf8(kScrollBarRules));
    return !text.isEmpty();
}

// The same rules on their own, already filled in, so that both uses share one text.
QString ScrollBarStyle(const TLookPalette& palette)
{
    return FillPaletteNames(QString::fromUtf8(kScrollBarRules), palette);
}

// Eight hex digits that change with the look's colours. Base and accent are rotated left by 3 and
// 7 bits before the XOR; without that, swapping text and base would give the same stamp. Text
// FF000000, base FFFFFFFF and accent 0 give 00FFFFFF, and 5AA5A5A5 when the look is dark. Two
// looks can still share a stamp, which is why the file name also holds the key.
QString LookStamp(const TLookDef& look)
{
    const quint32 T = look.TextColor, B = look.BaseColor, A = look.AccentColor;
    quint32 stamp = (B << 3) ^ T ^ (B >> 29) ^ (A << 7) ^ (A >> 25);
    if (look.Dark)
        stamp ^= 0x5A5A5A5Au;
    return QStringLiteral("%1").arg(stamp, 8, 16, QLatin1Char('0')).toUpper();
}

QString LookStyleFolder()
{
    return QFileInfo(TAppSettings::FileName()).absolutePath() + QStringLiteral("/Styles");
}

// Key, stamp and variant together name the file, so looks and variants do not overwrite each
// other. Fluent wins when both flags are set. A key "sand" with stamp 00FFFFFF and glossy gives
// "sand-00FFFFFF-gloss-pelidor4.style". Changing the ending makes MakeLookStyle write new files in
// place of reusing the present ones.
QString LookStyleFileName(const TLookDef& look, bool fluent, bool glossy)
{
    const QString variant = fluent   ? QStringLiteral("-fluent-pelidor")
                            : glossy ? QStringLiteral("-gloss-pelidor")
                                     : QStringLiteral("-pelidor");
    return look.Key + QLatin1Char('-') + LookStamp(look) + variant + QStringLiteral("4.style");
}

// Maps a colour written in a style source to the look: near-greys move to the text and base scale,
// blues to shades of the accent, and other hues stay as they are. The alpha of the input is kept.
TAlphaColor RecolorForLook(const TLookDef& look, TAlphaColor color)
{
    const double L = ColorLuma(color);
    const TAlphaColor grey = BlendColors(look.TextColor, look.BaseColor, float(L));
    const int r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
    const int largest = std::max({r, g, b}), smallest = std::min({r, g, b});
    // Saturation as the spread of the channels over the largest one; black has no largest channel
    // to divide by and counts as 0.
    const double S = largest == 0 ? 0.0 : double(largest - smallest) / largest;
    if (S < 0.12)
        return WithAlpha(grey, AlphaOf(color));
    // Where blue is smaller than red or green the colour is kept, so reds, greens and yellows do
    // not turn into the accent. A tie, as in pure cyan, goes on.
    if (b < r || b < g)
        return color;
    // The luma of #0078D7 is the turning point. From there up to white the accent is blended with
    // the base by an amount from 0 to 1; down to black it is blended with black by an amount from
    // 0 to 0.6. The branch also keeps both divisions away from zero.
    const double W = ColorLuma(OpaqueColor(0x0078D7));
    const TAlphaColor shade = L >= W ? BlendColors(look.AccentColor, look.BaseColor, float((L - W) / (1 - W)))
                                     : BlendColors(look.AccentColor, 0xFF000000u, float(0.6 * (W - L) / W));
    // Fades from grey to accent between saturation 0.12 and 0.42, so there is no jump at the grey
    // limit. #C0D0E0 has saturation 32 / 224 = 0.143 and gets about 0.08; #0078D7 has 1 and gets
    // the full 1.
    const double toward = std::min((S - 0.12) / 0.3, 1.0);
    return WithAlpha(BlendColors(grey, shade, float(toward)), AlphaOf(color));
}

// Opaque colours use the short form; others need rgba to keep their alpha: 0x800078D7 gives
// "rgba(0, 120, 215, 128)".
QString StyleColorText(TAlphaColor color)
{
    if (AlphaOf(color) == 255)
        return QLatin1Char('#') + ColorHex6(color);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(RedOf(color))
        .arg(GreenOf(color))
        .arg(BlueOf(color))
        .arg(AlphaOf(color));
}

QString RecolorStyleText(const QString& text, const TLookDef& look, const TLookPalette& palette)
{
    // Written colours first, so that the filled-in palette colours are not mapped again.
    static const QRegularExpression written(QStringLiteral("(?<![0-9A-Za-z_])#([0-9A-Fa-f]{8}|[0-9A-Fa-f]{6})\\b"));
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype at = 0;
    // A sheet repeats its colours often, so each different one is mapped once.
    QHash<TAlphaColor, QString> cache;
    for (auto it = written.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        const QString digits = m.captured(1);
        TAlphaColor color = digits.toUInt(nullptr, 16);
        // Eight digits already hold the alpha in front, as Qt writes it. Six digits get full
        // alpha, so #0078D7 and #FF0078D7 share one cache entry.
        if (digits.size() == 6)
            color = OpaqueColor(color);
        auto found = cache.find(color);
        if (found == cache.end())
            found = cache.insert(color, StyleColorText(RecolorForLook(look, color)));
        out += *found;
        at = m.capturedEnd();
    }
    // The rest after the last match, or the whole text when nothing matched.
    out += QStringView(text).mid(at);
    return FillPaletteNames(out, palette);
}

namespace {
QString FillPaletteNames(QString text, const TLookPalette& palette)
{
    // The @ on both sides belongs to the search text, so "@Accent@" does not match inside
    // "@AccentTint@" and the order of the list does not matter.
    for (const auto& [name, color] : StyleColors(palette))
        text.replace(QLatin1Char('@') + name + QLatin1Char('@'), StyleColorText(color));
    return text;
}
}  // namespace

// Meant to stand after the main sheet, where these rules win over earlier ones with the same
// selector. The border is 1px in both states, so the text does not move when a field gets the
// focus. Spin boxes and date or time edits are not named and keep the main rules.
QString EditFocusFrames(const TLookDef& look)
{
    const TAlphaColor stroke = BlendColors(look.BaseColor, look.TextColor, 0.32f);
    const TAlphaColor focused = BlendColors(stroke, look.AccentColor, 0.6f);
    const QString edits = QStringLiteral("QLineEdit, QComboBox, QPlainTextEdit, QTextEdit");
    const QString focus = QStringLiteral("QLineEdit:focus, QComboBox:focus, QPlainTextEdit:focus, QTextEdit:focus");
    return QStringLiteral("/* Rounded edit frames that light up in the accent when focused. */\n") + edits +
           QStringLiteral(" { background-color: %1; border: 1px solid %2; border-radius: 4px; }\n")
               .arg(StyleColorText(look.BaseColor), StyleColorText(stroke)) +
           focus + QStringLiteral(" { border: 1px solid %1; }\n").arg(StyleColorText(focused));
}

// Returns the path of a current style file, or an empty string after logging why there is none.
QString MakeLookStyle(const QString& source, const TLookDef& look)
{
    try {
        // Has to come before the key goes into the target path.
        CheckKeyForFileName(look.Key);
        const QString target = LookStyleFolder() + QLatin1Char('/') +
                               LookStyleFileName(look, IsFluentLook(), IsGlossLook());
        const bool embedded = source == QLatin1String(EmbeddedStyleSource);
        // The built-in text has no file of its own, so the program file stands in for its date: a
        // newer program makes the style again.
        const QFileInfo sourceInfo(embedded ? ProgramFile() : source);
        if (!sourceInfo.isFile())
            throw EFileError(QStringLiteral("The style source \"%1\" does not exist.").arg(source));
        const QDateTime sourceDate = sourceInfo.lastModified();

        const QFileInfo targetInfo(target);
        // Equal dates count as current. Colours need no check here, since other colours give
        // another file name.
        if (targetInfo.isFile() && targetInfo.lastModified() >= sourceDate)
            return target;

        QString text;
        if (embedded) {
            WriteLog(QStringLiteral("Look: making the ") + look.Caption +
                     QStringLiteral(" theme from the style built into the program file pelidor..."));
            if (!ReadBuiltInStyle(text)) {
                WriteLog(QStringLiteral("Look: could not read the built-in style (it is empty)."));
                return QString();
            }
        } else {
            WriteLog(QStringLiteral("Look: making the ") + look.Caption + QStringLiteral(" theme from ") + source +
                     QStringLiteral("..."));
            QFile file(source);
            if (!file.open(QIODevice::ReadOnly))
                throw EFileError(
                    QStringLiteral("The style source \"%1\" could not be read: %2").arg(source, file.errorString()));
            text = QString::fromUtf8(file.readAll());
        }

        TLookPalette palette = DerivePalette(look);
        // The palette must be final before RecolorStyleText, which writes its colours into the
        // text.
        if (IsFluentLook())
            AdjustPaletteForFluent(palette);
        text = RecolorStyleText(text, look, palette);
        // Added after the recolouring because these colours already come from the look and would
        // otherwise be mapped a second time.
        if (IsGlossLook() || IsFluentLook())
            text += QLatin1Char('\n') + EditFocusFrames(look);

        // mkpath also succeeds when the folder is already there, so this fails just when it cannot
        // be made.
        if (!QDir().mkpath(LookStyleFolder()))
            throw EFileError(QStringLiteral("The folder \"%1\" could not be created.").arg(LookStyleFolder()));
        QString reason;
        if (!SaveFileSafely(target, text.toUtf8(), &reason))
            throw EFileError(QStringLiteral("The file \"%1\" could not be written: %2").arg(target, reason));
        WriteLog(QStringLiteral("Look: made ") + target + QStringLiteral("."));
        return target;
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Look: could not make the ") + look.Caption + QStringLiteral(" theme (") +
                 ExceptionClassName(e) + QStringLiteral(": ") + ExceptionMessage(e) + QStringLiteral(")."));
        return QString();
    }
}

namespace testing {
// An empty list brings the normal folders back.
void SetStyleSearchFolders(const QStringList& folders)
{
    SearchFoldersOverride() = folders;
}
}  // namespace testing

}  // namespace pelidor
