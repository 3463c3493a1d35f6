#pragma once
// The fonts of the interface's 21 parts (page titles, the menu, tables, lists, tips, the bottom
// line ...). Each part has a built-in default; the user's choices live in [Fonts] of
// settings.ini, one key per part that differs from its default ("Consolas|13|1|0|FF1F8A4C":
// family, size with a full stop, bold, italic, ARGB colour, 0 for the look's colour).
//
// Pages never set fonts from the choices themselves: they register their controls with the
// keeper (TrackUiText, TrackUiSize, TrackUiGrid, TrackUiList), giving each control's own
// default size, boldness and colour. The keeper applies a part relative to those defaults and
// again after every change, in every window at once; a control freed leaves it. Fonts and
// heights go through the zoom keeper's unit entries, so the zoom works on top. A part at its
// default never touches a control: the look's style sheet keeps deciding its font.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QAbstractItemView;
class QHeaderView;
class QTableView;
class QWidget;

namespace pelidor {

enum TUiPart {
    upAll, upPageTitle, upMenu, upPanelTitle, upPopup, upHints, upStatus, upTree, upPlaces, upColls, upDocs,
    upFavs, upRowDetails, upListHeadings, upTable, upTableHeader, upCompTree, upDetails, upApps, upAppGroups,
    upChecklist, upPartCount
};

struct TUiPartInfo {
    QString Key;
    QString Area;
    QString Name;
    QString Hint;
    QString Sample;
    float Size = 12;
    bool Bold = false;
    bool Italic = false;
    bool NoColor = false;
    bool NoStyle = false;
};

struct TUiFont {
    QString Family;  // empty: none of its own
    float Size = 12;
    bool Bold = false;
    bool Italic = false;
    quint32 Color = 0;  // ARGB; 0: the look's colour
};

const TUiPartInfo& UiPartInfo(TUiPart part);
TUiFont CurrentUiFont(TUiPart part);
TUiFont DefaultUiFont(TUiPart part);
// Family without regard to case, size within 0.01, style and colour equal.
bool SameUiFont(const TUiFont& a, const TUiFont& b);
bool IsDefaultUiFont(TUiPart part);
// The part's family, else that of All text; may be empty.
QString UiFontFamily(TUiPart part);
// Current size / default size (1 for All text); the growth is never below 1.
double UiFontRatio(TUiPart part);
double UiFontGrowth(TUiPart part);
// size x ratio to the nearest half point (halves to the even double), at least 6.
double ScaledFontSize(TUiPart part, double size);
QString UiFontFamilyCaption(TUiPart part);
// The installed families (sorted without regard to case, no duplicates); the suggested ones.
QStringList FontFamilies();
QStringList GoodScreenFonts();

// One [Fonts] value over the part's default; its encoded form.
TUiFont DecodeUiFont(TUiPart part, const QString& value);
QString EncodeUiFont(const TUiFont& font);

// Reads [Fonts] of settings.ini (every part at its default first; a bad or missing file
// leaves the defaults). Run before the first window.
void LoadUiFonts();
// Writes the parts off their default into [Fonts], other sections kept. A file that cannot
// be read is left as it is.
void SaveUiFonts();
// Clamps, applies the NoColor and NoStyle rules; an unchanged font writes and signals nothing.
void SetUiFont(TUiPart part, TUiFont font);
void ResetUiFont(TUiPart part);
// Every part to its default, then UiFontsChanged even when nothing changed.
void ResetAllUiFonts();
// Save, re-apply to every registered control, then the broadcaster's signal.
void UiFontsChanged();

class TUiFontsBroadcaster : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void UiFontsChangedMessage();
};
TUiFontsBroadcaster& UiFontsBroadcaster();

// Registration; each returns at once for a null control. size <= 0: the control's own size
// (12 when none); colour 0: the look's.
QWidget* TrackUiText(QWidget* control, TUiPart part, double size = 0, bool bold = false, quint32 color = 0,
                     bool italic = false);
// Width and height (each only when above 0, in units) follow the larger ratio of part and part2.
void TrackUiSize(QWidget* control, TUiPart part, double width, double height, TUiPart part2 = upAll);
// Cells as the table, column titles as the column titles, rows and header following them.
void TrackUiGrid(QTableView* grid);
// Item text follows the part; the item height grows with it.
void TrackUiList(QAbstractItemView* list, TUiPart part);
void ApplyHeaderFont(QHeaderView* header);

// The row height of a grid whose first row height was first: never below 16 or 0.8 of first.
int UiGridRowHeight(double first, double ratio);
// The item height of a list: never below its first height.
int UiListItemHeight(int first, double size, double firstSize);

namespace testing {
// Every part back to its default and the keeper empty, without saving or signalling.
void ResetUiFonts();
// The number of text controls, size, grid and list tracks the keeper holds.
int UiKeeperCount();
}

}  // namespace pelidor
