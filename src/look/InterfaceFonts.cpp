/*
 * Holds one font choice per interface part in memory, moves it to and from the settings file, and
 * pushes it onto registered widgets. Registering a widget records its own font, palette or size in
 * a track owned by the keeper, and later changes are computed from that record, so repeated
 * changes do not add up. SetUiFont and the resets write the table first and then run
 * UiFontsChanged, which saves, re-applies the tracks and signals. LoadUiFonts just fills the
 * table, so widgets registered before it wait for the next change. The shared state is unguarded
 * and tied to widgets, so calls belong on the GUI thread.
 */
#include "look/InterfaceFonts.h"

#include "core/Settings.h"
#include "look/Zoom.h"
#include "platform/IniFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace pelidor {

namespace {

const QString kSection = QStringLiteral("Fonts");

// Builds the table of parts from plain literals. Rows are matched to TUiPart by position alone, so
// a new part needs its row at the same index as its enum value. Key is also the name in the
// settings file: renaming one orphans the choice saved under the old name.
std::array<TUiPartInfo, upPartCount> MakeInfos()
{
    struct TRow {
        const char* Key;
        const char* Area;
        const char* Name;
        const char* Hint;
        const char* Sample;
        float Size;
        bool Bold;
    };
    static const TRow rows[upPartCount] = {
        {"All", "All text", "All text", "The font of every part below that has no font of its own", "The quick brown fox", 12, false},
        {"PageTitle", "Everywhere", "Page titles", "The big title at the top of each page (Computers, Documents...)", "Documents", 24, true},
        {"Menu", "Everywhere", "Left menu", "The page names in the menu on the left", "Today   Computers   Apps", 12, false},
        {"PanelTitle", "Everywhere", "Panel titles", "The title over each panel: Folders, Places, Collections, Favorites, Groups, Apps", "Collections", 15, true},
        {"Popup", "Everywhere", "Right-click menus", "Right-click menus and the drop-down lists that open in the window", "Open   Copy path   Rename", 14, false},
        {"Hints", "Everywhere", "Tips", "The yellow tips that show when the mouse rests on something", "Drag to make the list wider", 12, false},
        {"Status", "Everywhere", "Bottom line", "The messages in the line at the bottom of the window", "Ready", 12, false},
        {"Tree", "Documents page", "Folder tree", "The folders in the tree on the far left of the Documents page", "Desktop   Projects   Invoices", 12, false},
        {"Places", "Documents page", "Places", "The rows in the Places list", "Shared drive", 13, true},
        {"Collections", "Documents page", "Collections", "The rows in the Collections list", "Phone service", 13, true},
        {"Documents", "Documents page", "Documents", "The documents, folders and checklists in the middle of the Documents page", "Price list 2026.xlsx", 13, true},
        {"Favorites", "Documents page", "Favorites", "The rows in the Favorites list on the right", "Contract template.docx", 13, true},
        {"RowDetails", "Documents page", "Folder, date and size", "The grey second line of a row (its folder) and the date and size on the right", "D:\\Office\\Sales   3 days ago   24 KB", 11, false},
        {"ListHeadings", "Documents page", "Headings in lists", "Headings between the rows of a list (Opened lately, Found...)", "Opened lately", 13, true},
        {"Table", "Computers page", "Table", "The rows of the Computers table (and the tables on the Alerts page)", "FRONT-DESK-01   Northwind Bakery   Online", 12, false},
        {"TableTitles", "Computers page", "Column titles", "The titles over the columns of the tables", "Name   Customer   Last seen", 12, true},
        {"CustomerList", "Computers page", "Customers and Branches", "The rows of the Customers and Branches views", "Northwind Bakery (12)", 14, false},
        {"Details", "Computers page", "Computer details", "The text in the details panel on the right of the Computers page", "Windows 11 Pro, 16 GB, last seen today", 12, false},
        {"Apps", "Apps page", "App names", "The names under the app icons", "Calculator   Notepad", 12, false},
        {"AppGroups", "Apps page", "Groups list", "The rows of the Groups list on the left of the Apps page", "Office   Network", 13, false},
        {"Checklist", "Checklists", "Checklist steps", "The steps of a checklist", "1.  Check the backup ran", 13, false},
    };
    std::array<TUiPartInfo, upPartCount> infos;
    for (int i = 0; i < upPartCount; ++i) {
        const TRow& row = rows[i];
        // The last three values are Italic, NoColor and NoStyle. No part is italic by default; All
        // text, Tips and Bottom line take no colour; and All text alone takes no style, which
        // leaves it just a family to choose.
        infos[i] = {QString::fromLatin1(row.Key), QString::fromLatin1(row.Area), QString::fromLatin1(row.Name),
                    QString::fromLatin1(row.Hint), QString::fromLatin1(row.Sample), row.Size, row.Bold, false,
                    i == upAll || i == upHints || i == upStatus, i == upAll};
    }
    return infos;
}

const std::array<TUiPartInfo, upPartCount>& Infos()
{
    static const std::array<TUiPartInfo, upPartCount> infos = MakeInfos();
    return infos;
}

// The live choices, indexed by TUiPart and returned by reference so that callers can write to
// them. The first call fills in the defaults, so reading before LoadUiFonts is valid. The
// initialiser needs DefaultUiFont to stay independent of Fonts(), or it would re-enter its own
// initialisation.
std::array<TUiFont, upPartCount>& Fonts()
{
    static std::array<TUiFont, upPartCount> fonts = [] {
        std::array<TUiFont, upPartCount> all;
        for (int i = 0; i < upPartCount; ++i)
            all[i] = DefaultUiFont(TUiPart(i));
        return all;
    }();
    return fonts;
}

// ---- the keeper ----------------------------------------------------------------

struct TTextTrack {
    TUiPart Part = upAll;
    double DefSize = 12;  // units (pixel size at 100 %)
    bool DefBold = false;
    bool DefItalic = false;
    quint32 DefColor = 0;
    QFont DefFont;        // the control's font when registered, its size in units
    bool DefInherited = false;  // it had no font of its own then: its parent's
    QPalette DefPalette;  // the control's colours when registered
    // Set while the control carries a font given by the keeper. It tells ApplyTextTrack whether
    // there is anything to undo, so an untouched control is left alone.
    bool Touched = false;
    bool ColorTouched = false;
};

// A size that follows one or two parts. A Width or Height of 0 leaves that direction alone, and
// upAll as Part2 means there is no second part.
struct TSizeTrack {
    TUiPart Part = upAll;
    TUiPart Part2 = upAll;
    double Width = 0;
    double Height = 0;
};

// First heights of a grid in units; 0 means not measured yet, and ApplyGridTrack fills them in on
// its first run.
struct TGridTrack {
    double RowHeight = 0;
    double HeadHeight = 0;
};

// A list's text track is kept in here and not in the keeper's Texts, so the list is applied once,
// by ApplyListTrack. DefHeight is the first item height in units.
struct TListTrack {
    TUiPart Part = upAll;
    TTextTrack Text;
    int DefHeight = 0;
};

// Pixels per unit in the widget's window. A scale of zero or less counts as 1, since callers
// divide by the result.
double ScaleOf(const QWidget* widget)
{
    const double scale = ZoomScaleOf(widget->window());
    return scale > 0 ? scale : 1;
}

// A font set in points reports a pixel size of -1; QFontInfo then gives the size of the font
// actually resolved.
double PixelSizeOf(const QFont& font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return QFontInfo(font).pixelSize();
}

// Starts from the recorded palette and not the widget's current one, so an earlier colour leaves
// no trace. The three roles cover the text of labels, of views and edits, and of buttons, in all
// colour groups.
void SetTextColor(QWidget* widget, const QPalette& base, quint32 color)
{
    QPalette palette = base;
    const QColor c = QColor::fromRgba(color);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, c);
    widget->setPalette(palette);
}

// Owns the tracks of the registered widgets, keyed by widget. One widget may be in several maps at
// once, for instance a grid in Texts and Grids.
class TUiKeeper : public QObject {
public:
    QHash<QWidget*, TTextTrack> Texts;
    QHash<QWidget*, TSizeTrack> Sizes;
    // Keyed by the widget itself: a key is never cast, since the handler of a widget's
    // end runs when only its QObject part is left.
    QHash<QWidget*, TGridTrack> Grids;  // each key a QTableView
    QHash<QWidget*, TListTrack> Lists;  // each key a QAbstractItemView

    // Must run before the widget is put into a map: finding it in one is taken to mean that the
    // destroyed handler is already connected. Inserting first would leave a dangling key after the
    // widget's end. The keeper is the connection's context object, so deleting the keeper also
    // drops the handlers.
    void Watch(QWidget* widget)
    {
        if (Texts.contains(widget) || Sizes.contains(widget) || Lists.contains(widget) || Grids.contains(widget))
            return;
        connect(widget, &QObject::destroyed, this, [this, widget] {
            Texts.remove(widget);
            Sizes.remove(widget);
            Grids.remove(widget);
            Lists.remove(widget);
        });
    }
};

// Gives a reference to the pointer itself, so the keeper can be looked up without creating it, and
// deleted and set to null by the test reset.
TUiKeeper*& KeeperSlot()
{
    static TUiKeeper* keeper = nullptr;
    return keeper;
}

TUiKeeper& Keeper()
{
    if (!KeeperSlot())
        KeeperSlot() = new TUiKeeper;
    return *KeeperSlot();
}

// Captures the control as it is now, so it must run before the keeper first changes it. A size
// above 0 wins, then the control's own size, then 12. With a zoom scale of 1.5, a font of 18
// pixels is recorded as 12 units.
TTextTrack NewTextTrack(QWidget* control, TUiPart part, double size, bool bold, quint32 color, bool italic)
{
    TTextTrack track;
    track.Part = part;
    const double scale = ScaleOf(control);
    QFont font = control->font();
    const double own = PixelSizeOf(font) / scale;
    track.DefSize = size > 0 ? size : (own > 0 ? own : 12);
    track.DefBold = bold;
    track.DefItalic = italic;
    track.DefColor = color;
    // DefFont keeps the control's real size even when the caller gave another one, because it is
    // what gets restored once the part is back at its default.
    font.setPixelSize(std::max(1, RoundHalfEven(own > 0 ? own : track.DefSize)));
    track.DefFont = font;
    // Qt sets this attribute when a font is assigned to the widget directly; without it the font
    // comes from the parent, and restoring must bring that inheritance back.
    track.DefInherited = !control->testAttribute(Qt::WA_SetFont);
    track.DefPalette = control->palette();
    return track;
}

// Brings one control in line with its part, always starting from the recorded defaults. There are
// two outcomes: restore what was recorded, or build a font from DefFont and the choices that
// differ.
void ApplyTextTrack(QWidget* control, TTextTrack& track)
{
    const TUiPart part = track.Part;
    const TUiFont& f = Fonts()[part];
    const TUiPartInfo& info = Infos()[part];
    const QString family = UiFontFamily(part);
    // The family test is needed as well because UiFontFamily falls back to All text: a part at its
    // own default still has work to do when All text names a family.
    if (IsDefaultUiFont(part) && family.isEmpty()) {
        if (track.Touched) {
            // Assigning an empty QFont clears the control's own font, so it follows its parent
            // again. Setting DefFont here would freeze it at the parent's font of registration
            // time.
            if (track.DefInherited)
                control->setFont(QFont());  // its parent's again
            else
                SetFontUnits(control, track.DefFont);
            if (track.ColorTouched)
                control->setPalette(track.DefPalette);
            track.Touched = false;
            track.ColorTouched = false;
        }
        return;
    }
    track.Touched = true;
    QFont font = track.DefFont;
    if (!family.isEmpty())
        font.setFamily(family);
    const bool ownSize = std::abs(f.Size - info.Size) <= 0.01;
    // While the part's size is at its default the control keeps its own DefSize; otherwise that
    // size is scaled. For a part of default 12 set to 18, a control of 13 gives 13 x 1.5 = 19.5,
    // which rounds half to even to 20.
    font.setPixelSize(std::max(1, RoundHalfEven(ownSize ? track.DefSize : ScaledFontSize(part, track.DefSize))));
    // The chosen style overrides the control's own just where it differs from the part's default,
    // so changing a size does not take the bold from a control registered as bold.
    font.setBold(f.Bold == info.Bold ? track.DefBold || track.DefFont.bold() : f.Bold);
    font.setItalic(f.Italic == info.Italic ? track.DefItalic || track.DefFont.italic() : f.Italic);
    SetFontUnits(control, font);
    if (f.Color != 0) {
        SetTextColor(control, track.DefPalette, f.Color);
        track.ColorTouched = true;
    } else if (track.ColorTouched) {
        control->setPalette(track.DefPalette);
        track.ColorTouched = false;
    }
}

// Sets a height or width in units, keeping the other direction's limits.
void SetHeightUnits(QWidget* control, double height, double width)
{
    const double scale = ScaleOf(control);
    // QWIDGETSIZE_MAX is Qt's mark for "no limit". Dividing it by the scale would turn it into a
    // real limit, so it passes through as it is.
    const auto units = [scale](int px) { return px >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : int(std::lround(px / scale)); };
    int minW = units(control->minimumWidth()), maxW = units(control->maximumWidth());
    int minH = units(control->minimumHeight()), maxH = units(control->maximumHeight());
    // Equal minimum and maximum fix the size; 0 keeps the existing limits of that direction.
    if (height > 0)
        minH = maxH = int(height);
    if (width > 0)
        minW = maxW = int(width);
    SetSizeUnits(control, minW, minH, maxW, maxH);
}

// Scales the registered size by the larger ratio, so a control showing two parts has room for the
// bigger text. A height of 30 with ratios 1.25 and 1.5 becomes 45. A size in use does not fall
// below 8 units, while 0 stays 0 and is skipped.
void ApplySizeTrack(QWidget* control, const TSizeTrack& track)
{
    double ratio = UiFontRatio(track.Part);
    if (track.Part2 != upAll)
        ratio = std::max(ratio, UiFontRatio(track.Part2));
    const double height = track.Height > 0 ? std::max(8.0, double(std::lround(track.Height * ratio))) : 0;
    const double width = track.Width > 0 ? std::max(8.0, double(std::lround(track.Width * ratio))) : 0;
    SetHeightUnits(control, height, width);
}

// Measures the grid once and derives later heights from those first values. Measuring again would
// read heights already scaled, and the rows would grow with each change.
void ApplyGridTrack(QTableView* grid, TGridTrack& track)
{
    const double scale = ScaleOf(grid);
    if (track.RowHeight <= 0)
        track.RowHeight = grid->verticalHeader()->defaultSectionSize() / scale;
    if (track.RowHeight > 0)
        grid->verticalHeader()->setDefaultSectionSize(
            int(std::lround(UiGridRowHeight(track.RowHeight, UiFontRatio(upTable)) * scale)));
    QHeaderView* header = grid->horizontalHeader();
    // Measured before ApplyHeaderFont gives the header its column title font. The header then gets
    // a minimum height rounded up, so that the text is not cut, and no maximum.
    if (track.HeadHeight <= 0)
        track.HeadHeight = header->sizeHint().height() / scale;
    if (track.HeadHeight > 0)
        SetSizeUnits(header, 0, int(std::ceil(track.HeadHeight * UiFontGrowth(upTableHeader))), QWIDGETSIZE_MAX,
                     QWIDGETSIZE_MAX);
    ApplyHeaderFont(header);
}

// Applies the text and then the item height. The inner track's Part is set first, because
// TrackUiList moves a list to another part through the outer one alone.
void ApplyListTrack(QAbstractItemView* list, TListTrack& track)
{
    track.Text.Part = track.Part;
    ApplyTextTrack(list, track.Text);
    const TUiFont& f = Fonts()[track.Part];
    const bool ownSize = std::abs(f.Size - Infos()[track.Part].Size) <= 0.01;
    const double size = ownSize ? track.Text.DefSize : f.Size;
    const int height = UiListItemHeight(track.DefHeight, size, track.Text.DefSize);
    // At its first height the list gets an empty sheet, which leaves the item rules to the
    // program's style. Setting a sheet makes Qt restyle the widget, hence the comparison before
    // it.
    const QString sheet = height == track.DefHeight
                              ? QString()
                              : QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(ToPixels(height));
    if (list->styleSheet() != sheet)
        list->setStyleSheet(sheet);
}

// Applies the current choices to what is registered, and creates no keeper when there is none.
// Texts, grids and lists go over a copy of the keys and look each one up again, because applying a
// font can change the maps: a grid registers its header in Texts.
void ReapplyUiFonts()
{
    TUiKeeper* keeper = KeeperSlot();
    if (!keeper)
        return;
    const auto texts = keeper->Texts.keys();
    for (QWidget* control : texts)
        if (keeper->Texts.contains(control))
            ApplyTextTrack(control, keeper->Texts[control]);
    const auto sizes = keeper->Sizes;
    for (auto it = sizes.begin(); it != sizes.end(); ++it)
        ApplySizeTrack(it.key(), it.value());
    const auto grids = keeper->Grids.keys();
    for (QWidget* grid : grids)
        if (keeper->Grids.contains(grid))
            ApplyGridTrack(static_cast<QTableView*>(grid), keeper->Grids[grid]);
    const auto lists = keeper->Lists.keys();
    for (QWidget* list : lists)
        if (keeper->Lists.contains(list))
            ApplyListTrack(static_cast<QAbstractItemView*>(list), keeper->Lists[list]);
}

// An empty optional means the fonts have not been read, which is different from having read an
// empty list.
std::optional<QStringList>& FamilyCache()
{
    static std::optional<QStringList> families;
    return families;
}

}  // namespace

const TUiPartInfo& UiPartInfo(TUiPart part)
{
    return Infos()[part];
}

TUiFont CurrentUiFont(TUiPart part)
{
    return Fonts()[part];
}

TUiFont DefaultUiFont(TUiPart part)
{
    const TUiPartInfo& info = Infos()[part];
    return {QString(), info.Size, info.Bold, info.Italic, 0};
}

bool SameUiFont(const TUiFont& a, const TUiFont& b)
{
    return a.Family.compare(b.Family, Qt::CaseInsensitive) == 0 && std::abs(a.Size - b.Size) <= 0.01 &&
           a.Bold == b.Bold && a.Italic == b.Italic && a.Color == b.Color;
}

bool IsDefaultUiFont(TUiPart part)
{
    return SameUiFont(Fonts()[part], DefaultUiFont(part));
}

QString UiFontFamily(TUiPart part)
{
    const QString& own = Fonts()[part].Family;
    return own.isEmpty() ? Fonts()[upAll].Family : own;
}

// All text has no size of its own to follow, so its ratio is fixed at 1. A part of default 12 set
// to 15 gives 1.25.
double UiFontRatio(TUiPart part)
{
    if (part == upAll)
        return 1;
    return double(Fonts()[part].Size) / Infos()[part].Size;
}

double UiFontGrowth(TUiPart part)
{
    return std::max(1.0, UiFontRatio(part));
}

// Doubling before rounding gives steps of one half. Size 13 at ratio 1.25 is 16.25, doubled 32.5,
// rounded half to even 32, so the result is 16.
double ScaledFontSize(TUiPart part, double size)
{
    return std::max(6.0, RoundHalfEven(size * UiFontRatio(part) * 2) / 2.0);
}

// Names the source of the family in the order in which it takes effect: the part's own, then All
// text, then the application's font.
QString UiFontFamilyCaption(TUiPart part)
{
    if (!Fonts()[part].Family.isEmpty())
        return Fonts()[part].Family;
    if (part != upAll && !Fonts()[upAll].Family.isEmpty())
        return QStringLiteral("As All text (") + Fonts()[upAll].Family + QLatin1Char(')');
    return QStringLiteral("Default (") + QApplication::font().family() + QLatin1Char(')');
}

// Reads the installed families once and keeps them, so a font installed while the program runs
// does not show up. Names starting with @ are the vertical writing variants that Windows lists
// beside the normal ones.
QStringList FontFamilies()
{
    if (!FamilyCache()) {
        QStringList families;
        for (const QString& name : QFontDatabase::families())
            if (!name.startsWith(QLatin1Char('@')))
                families << name;
        // Sorting has to come first, since std::unique drops just neighbouring duplicates, and
        // both steps must ignore case in the same way.
        std::sort(families.begin(), families.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        families.erase(std::unique(families.begin(), families.end(),
                                   [](const QString& a, const QString& b) {
                                       return a.compare(b, Qt::CaseInsensitive) == 0;
                                   }),
                       families.end());
        FamilyCache() = families;
    }
    return *FamilyCache();
}

// Keeps the order of the wanted list and returns the installed spelling of each name; families
// that are not installed are left out.
QStringList GoodScreenFonts()
{
    static const char* const wanted[] = {"Segoe UI", "Segoe UI Semibold", "Calibri", "Arial", "Tahoma",
                                         "Verdana", "Aptos", "Bahnschrift", "Candara", "Corbel",
                                         "Georgia", "Cambria", "Consolas", "Cascadia Code"};
    const QStringList families = FontFamilies();
    QStringList good;
    for (const char* name : wanted)
        for (const QString& family : families)
            if (family.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                good << family;
                break;
            }
    return good;
}

// Missing pieces keep the part's default, so a short value such as "Consolas" changes the family
// alone.
TUiFont DecodeUiFont(TUiPart part, const QString& value)
{
    TUiFont font = DefaultUiFont(part);
    const QStringList pieces = value.split(QLatin1Char('|'));
    font.Family = pieces.value(0).trimmed();
    if (pieces.size() > 1) {
        bool ok = false;
        const double size = QLocale::c().toDouble(pieces[1].trimmed(), &ok);
        // A size outside 7 to 40 is ignored, not clamped: "Consolas|50" keeps the default size.
        if (ok && size >= 7 && size <= 40)
            font.Size = float(size);
    }
    if (pieces.size() > 2)
        font.Bold = pieces[2] == QLatin1String("1");
    if (pieces.size() > 3)
        font.Italic = pieces[3] == QLatin1String("1");
    if (pieces.size() > 4) {
        bool ok = false;
        // Hexadecimal ARGB. Text that does not parse gives 0, the look's own colour, and bits
        // above 32 are cut off.
        const qulonglong color = pieces[4].trimmed().toULongLong(&ok, 16);
        font.Color = ok ? quint32(color & 0xFFFFFFFFu) : 0;
    }
    if (Infos()[part].NoColor)
        font.Color = 0;
    return font;
}

// Must stay readable for DecodeUiFont: the separator is taken out of the family, and the C locale
// writes a full stop whatever the user's locale. The size is rounded to a tenth, so 13.26 is
// stored as 13.3.
QString EncodeUiFont(const TUiFont& font)
{
    QString family = font.Family;
    family.remove(QLatin1Char('|'));
    const double size = std::round(double(font.Size) * 10) / 10;
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(family, QLocale::c().toString(size, 'g', 6), font.Bold ? QStringLiteral("1") : QStringLiteral("0"),
             font.Italic ? QStringLiteral("1") : QStringLiteral("0"),
             QStringLiteral("%1").arg(font.Color, 8, 16, QLatin1Char('0')).toUpper());
}

void LoadUiFonts()
{
    // Defaults go in first, so parts without a key, or not reached because reading threw, still
    // have a valid font.
    for (int i = 0; i < upPartCount; ++i)
        Fonts()[i] = DefaultUiFont(TUiPart(i));
    try {
        const IniFile ini(TAppSettings::FileName());
        for (int i = 0; i < upPartCount; ++i) {
            const QString value = ini.ReadString(kSection, Infos()[i].Key, QString());
            if (!value.isEmpty())
                Fonts()[i] = DecodeUiFont(TUiPart(i), value);
        }
    } catch (...) {
        // An unreadable file leaves the remaining parts at their defaults.
    }
}

void SaveUiFonts()
{
    try {
        const QString fileName = TAppSettings::FileName();
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        IniFile ini(fileName);
        TAppSettings::MigrateOlderBackend(ini);
        for (int i = 0; i < upPartCount; ++i) {
            // The key of a part back at its default has to be deleted, or the next LoadUiFonts
            // would bring the old choice back.
            if (IsDefaultUiFont(TUiPart(i)))
                ini.DeleteKey(kSection, Infos()[i].Key);
            else
                ini.WriteString(kSection, Infos()[i].Key, EncodeUiFont(Fonts()[i]));
        }
        ini.UpdateFile();
    } catch (...) {
        // The fonts in memory stay as chosen; a file that cannot be read is left alone.
    }
}

// The rules are applied before the comparison, so a request that ends up equal to the current font
// does nothing: asking for 50 when the size is already 40 writes and signals nothing.
void SetUiFont(TUiPart part, TUiFont font)
{
    const TUiPartInfo& info = Infos()[part];
    font.Size = std::clamp(font.Size, 7.0f, 40.0f);
    if (info.NoColor)
        font.Color = 0;
    if (info.NoStyle) {
        font.Size = info.Size;
        font.Bold = info.Bold;
        font.Italic = info.Italic;
        font.Color = 0;
    }
    if (SameUiFont(font, Fonts()[part]))
        return;
    Fonts()[part] = font;
    UiFontsChanged();
}

void ResetUiFont(TUiPart part)
{
    SetUiFont(part, DefaultUiFont(part));
}

// Writes the table directly and not through SetUiFont, so the file is saved and the controls are
// re-applied once for all parts.
void ResetAllUiFonts()
{
    for (int i = 0; i < upPartCount; ++i)
        Fonts()[i] = DefaultUiFont(TUiPart(i));
    UiFontsChanged();
}

// The signal comes last so that its receivers find the registered controls already in their new
// fonts.
void UiFontsChanged()
{
    SaveUiFonts();
    ReapplyUiFonts();
    Q_EMIT UiFontsBroadcaster().UiFontsChangedMessage();
}

TUiFontsBroadcaster& UiFontsBroadcaster()
{
    static TUiFontsBroadcaster broadcaster;
    return broadcaster;
}

// Returns the control, so a registration can wrap the expression that creates it. For a control
// already registered just the part changes: the size, bold, colour and italic given again are
// ignored, because the control may by now carry a chosen font.
QWidget* TrackUiText(QWidget* control, TUiPart part, double size, bool bold, quint32 color, bool italic)
{
    if (!control)
        return control;
    TUiKeeper& keeper = Keeper();
    auto found = keeper.Texts.find(control);
    if (found != keeper.Texts.end()) {
        found->Part = part;
    } else {
        keeper.Watch(control);
        found = keeper.Texts.insert(control, NewTextTrack(control, part, size, bold, color, italic));
    }
    ApplyTextTrack(control, *found);
    return control;
}

// Registering again replaces the earlier sizes and parts.
void TrackUiSize(QWidget* control, TUiPart part, double width, double height, TUiPart part2)
{
    if (!control)
        return;
    TUiKeeper& keeper = Keeper();
    keeper.Watch(control);
    keeper.Sizes[control] = {part, part2, width, height};
    // An untouched part keeps the control's own sizes.
    if (!IsDefaultUiFont(part) || (part2 != upAll && !IsDefaultUiFont(part2)))
        ApplySizeTrack(control, keeper.Sizes[control]);
}

void TrackUiGrid(QTableView* grid)
{
    if (!grid)
        return;
    // Registering the text also connects the destroyed handler, which clears Grids too, so the
    // grid needs no Watch of its own.
    TrackUiText(grid, upTable, 12, false, 0, false);
    TUiKeeper& keeper = Keeper();
    ApplyGridTrack(grid, keeper.Grids[grid]);
}

void TrackUiList(QAbstractItemView* list, TUiPart part)
{
    if (!list)
        return;
    TUiKeeper& keeper = Keeper();
    auto found = keeper.Lists.find(list);
    if (found == keeper.Lists.end()) {
        keeper.Watch(list);
        TListTrack track;
        track.Part = part;
        track.Text = NewTextTrack(list, part, 0, list->font().bold(), 0, list->font().italic());
        if (track.Text.DefSize <= 0)
            track.Text.DefSize = 14;
        // A list without rows yet measures a line of its font.
        int first = list->sizeHintForRow(0);
        if (first <= 0)
            first = list->fontMetrics().height() + 4;
        track.DefHeight = int(std::lround(first / ScaleOf(list)));
        found = keeper.Lists.insert(list, track);
    }
    // Takes effect for a list registered earlier; its recorded font and height stay those of the
    // first registration.
    found->Part = part;
    ApplyListTrack(list, *found);
}

void ApplyHeaderFont(QHeaderView* header)
{
    if (!header)
        return;
    TrackUiText(header, upTableHeader, 12, true, 0, false);
}

// A first height of 30 gives 45 at ratio 1.5, but 24 at ratio 0.5, because the ratio counts as at
// least 0.8.
int UiGridRowHeight(double first, double ratio)
{
    return std::max(16, int(std::lround(first * std::max(ratio, 0.8))));
}

// A first height of 28 with text going from 14 to 21 gives 42; smaller text leaves it at 28.
int UiListItemHeight(int first, double size, double firstSize)
{
    if (firstSize <= 0)
        return first;
    return std::max(first, int(std::lround(first * size / firstSize)));
}

namespace testing {
// Deleting the keeper does not restore the controls; they keep the fonts they have at that moment.
void ResetUiFonts()
{
    for (int i = 0; i < upPartCount; ++i)
        Fonts()[i] = DefaultUiFont(TUiPart(i));
    delete KeeperSlot();
    KeeperSlot() = nullptr;
    FamilyCache().reset();
}

// Counts tracks, not widgets: one TrackUiGrid call on a new grid adds three, the grid in Texts and
// in Grids and its header in Texts.
int UiKeeperCount()
{
    TUiKeeper* keeper = KeeperSlot();
    return keeper ? int(keeper->Texts.size() + keeper->Sizes.size() + keeper->Grids.size() + keeper->Lists.size()) : 0;
}
}  // namespace testing

}  // namespace pelidor
