#pragma once
// The texts of the computer detail panel, worked out from a computer record without any
// widget: the facts of the Overview, the warning chips, the BitLocker summary, the long
// Details text with the ids the computer has in each source, the custom-field lookups,
// and the sizing rules of the panel's rows. The panel draws what these give.
//
// A missing record (nullptr) or member reads as empty text, 0 or false. Line breaks in
// the Details text and the summary are CR LF. Pure; UI thread or any thread.

#include "computers/HealthFindings.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QList>
#include <QSizeF>
#include <QString>
#include <array>

namespace pelidor {

class TAppSettings;

// The tabs of the detail panel, in the order of their buttons and pages; the settings
// member DetailTab keeps the ordinal of the last one.
enum class TDetailTab { dtOverview, dtNotes, dtWork, dtSecurity, dtDetails };
constexpr int DetailTabCount = 5;

QString DetailTabCaption(TDetailTab tab);
QString DetailTabHint(TDetailTab tab);
// The tab a stored number names: 0 to 4, anything else the Overview.
TDetailTab DetailTabOf(int stored);

// ---- small texts ------------------------------------------------------------------

// "never" for an empty text; an ISO 8601 time as the local short date and "HH:mm"; any
// other text unchanged.
QString SeenText(const QString& text);
// A finding cut to a chip caption: before " (", then before ": ", one final "."
// dropped, at most 40 characters (38 and "...").
QString ShortFinding(const QString& text);
// One line per object of "bitlocker_volumes": two blanks, mount point, protection,
// encryption status and percentage; each line ends with CR LF.
QString BitLockerVolumesText(const JsonValue* record);
// "bitlocker_drives|bitlocker_history_count"; empty without a record. A fetched key is
// kept only while this stays the same.
QString KeySignature(const JsonValue* record);
// The integer "bitlocker_history_count".
int KeyHistoryCountOf(const JsonValue* record);

// ComputerStatus, with " (ScreenConnect is connected)" when online through ScreenConnect.
QString StatusFactText(const JsonValue* record);
// "purpose", with " (set by hand)" when "purpose_overridden" is true.
QString PurposeFactText(const JsonValue* record);
// Status, ", last seen ..." when offline, then customer and OS after "  ·  ".
QString SubLineText(const JsonValue* record);

// ---- Overview facts ------------------------------------------------------------------

constexpr int FactRowCount = 11;
QString FactCaption(int row);
QString FactHint(int row);
// The eleven values in row order; all empty without a record.
std::array<QString, FactRowCount> FactValues(const JsonValue* record);
// Whether a row shows: with a record, when its value is not empty or it is one of the
// first four rows.
bool FactRowShows(int row, const QString& value, bool hasRecord);
// The trimmed "syncro_notes".
QString SyncroNotesOf(const JsonValue* record);
// The height of the notes memo for a non-empty text: 17 per line + 12, within 60..220.
int SyncroMemoHeight(const QString& notes);

// ---- warnings --------------------------------------------------------------------------

struct TWarnFinding {
    THealthKind Kind = THealthKind::hkDisk;
    THealthLevel Level = THealthLevel::hlNone;
    QString Text;
};

struct TWarnChip {
    QString Caption;
    QString Hint;
    THealthLevel Level = THealthLevel::hlNone;
    TDetailTab Tab = TDetailTab::dtOverview;
};

// The findings of the five checks in kind order (none without a record or settings).
QList<TWarnFinding> WarnFindings(const JsonValue* record, const TAppSettings* settings,
                                 const QDateTime& now = QDateTime());
// Level number, text and "|" per finding, then "True" or "False" for low mode.
QString WarnSignature(const QList<TWarnFinding>& findings, bool low);
// The tab that tells more about a finding of that kind.
TDetailTab FindingTab(THealthKind kind);
// One chip per finding; in low mode more than one finding make one summary chip.
QList<TWarnChip> WarnChips(const QList<TWarnFinding>& findings, bool low);

// ---- Security ----------------------------------------------------------------------------

// "BitLocker key: ..." with drives and check time, without the line break.
QString BitLockerKeyLine(const JsonValue* record);
// The summary of the Security page; empty without a record.
QString SecuritySummaryText(const JsonValue* record);
// 18 per line + 6.
int SecurityTextHeight(const QString& text);

// ---- custom fields (the answer object of the custom-fields request) ----------------------

// The trimmed value of the first field whose trimmed name equals the trimmed name,
// ignoring case; empty when there is none or the name is empty.
QString CustomFieldValue(const JsonValue* fieldsAnswer, const QString& name);
// The Splashtop UUID of the field of that name (a whole link gives the UUID inside it),
// else of "Splashtop UUID (Syncro link)"; empty when neither holds a usable one.
QString SplashtopUuidOf(const JsonValue* fieldsAnswer, const QString& fieldName);
// The session key: the field of that name when it is not empty, else the record's
// "screenconnect_session" when it holds only hexadecimal digits and "-".
QString ScreenConnectKeyOf(const JsonValue* record, const JsonValue* fieldsAnswer, const QString& fieldName);

// ---- Details text --------------------------------------------------------------------------

// What the loaded custom fields add to the ids.
struct TFieldIds {
    bool Loaded = false;     // the custom fields of the shown computer are here
    bool Pending = false;    // they are being read (a computer of the RMM list)
    QString Splashtop;
    QString RustDesk;
};

// "IDs:" and one line per source; " none known" when there is none.
QString IdsText(const JsonValue* record, const QString& syncroId, const TFieldIds& fields);
// The whole Details text; summary is HealthSummary of the record, ids the IDs block.
QString DetailsText(const JsonValue* record, bool favorite, const QString& summary, const QString& ids);

// ---- sizing ---------------------------------------------------------------------------------

// The row (0, 1, ...) of each child of a flow of that width: a child starts a new row when
// the row already holds something and the row's width so far plus the child's width
// exceeds the width plus 0.5; each child adds its width and the gap.
QList<int> FlowRows(const QList<QSizeF>& children, double width, double hGap);
// rows x row height + gaps between rows; the row height is the tallest child (24 when no
// child has a height); the rows are at least minRows; 0 for no rows.
double FlowHeight(const QList<QSizeF>& children, double width, double hGap, double vGap, int minRows);
// The tallest child, 24 when none has a height.
double FlowRowHeight(const QList<QSizeF>& children);
// A tab button's width for its measured caption width at 12 and the button's font size.
int TabButtonWidth(double measured, double fontSize);
// The branch tags box takes one tag per line, so it shows room for at least this many.
constexpr int kBranchLinesShown = 3;
// The branch row: 19 per line (kBranchLinesShown to 6 lines) + 10.
int BranchRowHeight(int lines);
// The branch box for its row height, the lines of the placement text and the suggestion
// row's height, with the Pick list and the Fix box when they show.
int BranchBoxHeight(int rowHeight, int placedLines, int suggestHeight, bool pickShown, bool fixShown);

}  // namespace pelidor
