#pragma once
// The filter chips of the Computers page, and the search language (core/SearchQuery.h)
// matched against computer records.
//
// A search query is matched against a record's folded search text (SearchTextOf). Filter
// chips pick records by a kind of fact and a value; chips of one kind widen the selection,
// chips of different kinds narrow it. A chip is stored as
// "on|" or "off|", the kind caption, "|", "=" (exact) or "~" (contains) or nothing
// (group), then the value.
//
// TComputerFilter is what a page keeps between keystrokes: the folded values of every
// computer's search text and, for each chip kind in use, the values its chips look at.

#include "computers/ComputerFacts.h"
#include "core/SearchQuery.h"
#include "platform/Json.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace pelidor {

enum class TFilterKind { fkCustomer, fkStatus, fkOs, fkCpu, fkRemote, fkBitLocker, fkSyncro, fkScreenConnect, fkProblem };
constexpr int FilterKindCount = 9;

// "Customer", "Status", "OS", "CPU", "Remote", "BitLocker", "In Syncro",
// "In ScreenConnect", "Problem".
QString FilterKindCaptions(TFilterKind kind);
// Customer, OS, Status, Problem, CPU, Remote, BitLocker, In Syncro, In ScreenConnect.
extern const std::array<TFilterKind, FilterKindCount> FilterKindOrder;

enum class TChipMatch {
    cmGroup,     // the value is one of the record's group values
    cmExact,     // the value equals the record's full text for the kind
    cmContains,  // the value occurs in it
};

struct TFilterChip {
    TFilterKind Kind = TFilterKind::fkCustomer;
    QString Value;
    bool Active = false;
    TChipMatch Match = TChipMatch::cmGroup;
    bool operator==(const TFilterChip&) const = default;
};

QString ChipGroupValueOf(const JsonValue* record, TFilterKind kind);
// Never empty: the Problem and Remote kinds give one value per finding or tool, or
// "(no problem)" / "(no remote access)".
QStringList ChipValuesOf(const JsonValue* record, TFilterKind kind);
// The full text a contains or exact chip looks at.
QString ChipTextOf(const JsonValue* record, TFilterKind kind);
bool MatchesChip(const JsonValue* record, const TFilterChip& chip);
// Every kind with active chips needs one of them to match.
bool MatchesChips(const JsonValue* record, const QList<TFilterChip>& chips);
bool AnyChipActive(const QList<TFilterChip>& chips);
// The page header's summary of the first kind (in display order) with active chips;
// empty when no chip is active.
QString ChipsSummary(const QList<TFilterChip>& chips);
// The chip's label.
QString FilterChipCaption(const TFilterChip& chip);
// The stored form.
QString FilterChipText(const TFilterChip& chip);
// Reads the stored form; false for a text without two "|", an empty value or an
// unknown caption.
bool ParseFilterChip(const QString& text, TFilterChip& chip);

// The filter state of one computer list, kept between keystrokes. Build it when the list
// or the search areas change; Update a row when its record changes. The chip values of
// a kind are taken from the records the first time a chip of that kind is active (for
// the Problem kind: the health findings at that moment); Build again when the health
// settings change. The records must outlive the object or the next Build. Build may run
// on any thread; the object is then used on one thread at a time (the UI thread).
//
// The search texts are kept a value at a time: each value ForEachSearchValue hands over
// is a slot, and a slot keeps each distinct folded value once (as UTF-8, followed by its
// blank) and for every row only the number of its value, in one, two or four bytes as
// the slot's count of values needs. Customers, systems, models and states repeat from
// computer to computer, so a list keeps little more than its distinct values. A word
// without a blank never spans two values (each value ends with a blank): it is looked
// for once in a slot's distinct values, which marks them (or in the row's own value where
// few rows are asked and the slot's values are many); a word with a blank is looked for
// in a row's text put together again. Update costs what the row costs: a slot whose
// value did not change is left as it is, a changed one takes its value's number (the
// old value stays in the slot until the next Build).
class TComputerFilter {
public:
    // computers: the "computers" array of a list (nullptr: no rows).
    void Build(const JsonValue* computers, TSearchAreas areas);
    void Clear();
    int Count() const { return int(FRows.size()); }
    const JsonValue* Record(int row) const { return FRows[size_t(row)]; }
    // The folded search text of a row (SearchTextOf).
    QString SearchText(int row) const;
    // Takes the row's record again.
    void Update(int row);
    // Takes the rows' branch tags again, where only they changed in the records (nothing a
    // chip reads): each row costs one value, and nothing when the areas leave the branch
    // tags out.
    void UpdateBranchTags(const std::vector<int>& rows);
    TSearchAreas Areas() const { return FAreas; }

    // Whether the row passes the query and the chips, as MatchSearchQuery of its search
    // text and MatchesChips of its record would say.
    bool Matches(int row, const TSearchQuery& query, const QList<TFilterChip>& chips);
    // The rows that pass, in list order.
    std::vector<int> Filter(const TSearchQuery& query, const QList<TFilterChip>& chips);

private:
    struct TCell {
        QString Group;       // ChipGroupValueOf: the first of ChipValuesOf
        QStringList More;    // the rest of ChipValuesOf (most records have none)
        QString Text;        // ChipTextOf
        QString LowerText;   // lower-cased ChipTextOf
        QString LowerGroup;  // lower-cased ChipGroupValueOf
    };
    // The query as UTF-8, matched against the rows' UTF-8 values: the same answer as
    // matching the UTF-16 texts, as long as no surrogate is involved.
    struct TByteQuery {
        std::vector<std::vector<QByteArray>> Includes;
        std::vector<QByteArray> Excludes;
        bool Wide = false;  // a word holds a surrogate: match the UTF-16 texts
    };
    // A kind's distinct cells, and the cell of each row.
    struct TCellColumn {
        std::vector<TCell> Cells;
        std::vector<int> Of;
        QHash<std::pair<const void*, const void*>, int> Index;  // a cell by its texts
        int Add(TCell cell);
    };
    struct TActiveChip {
        const TFilterChip* Chip;
        QString Needle;  // contains chips: trimmed, lower-cased value
    };
    // A kind with active chips in one pass: its column and each distinct cell's answer
    // (-1 not asked yet).
    struct TActiveKind {
        std::vector<TActiveChip> Chips;
        const TCellColumn* Column = nullptr;
        std::vector<signed char> Passes;
    };
    using TActiveChips = std::vector<TActiveKind>;

    // A number for every row, each as wide as the largest needs (1, 2 or 4 bytes).
    class TRowNumbers {
    public:
        void Resize(size_t rows);
        quint32 At(size_t row) const;
        void Set(size_t row, quint32 number);

    private:
        template <typename T>
        void Widen();
        std::vector<quint8> FBytes;
        int FWidth = 1;
    };
    // One value of the search text: its distinct folded values and each row's.
    struct TSlot {
        QByteArray Pool;                // the distinct values' UTF-8 bytes, each with its blank
        std::vector<quint32> Ends;      // where value i ends in Pool; value 0 is the empty one
        TRowNumbers Of;                 // each row's value
        std::vector<quint32> Index;     // value + 1 by the hash of its bytes; made when needed
        qint64 Bytes = 0;               // the bytes of the rows' values at Build
        QByteArrayView Value(quint32 value) const;
        // The value's number; kNoRoom when the pool would pass 4 GB.
        quint32 Add(QByteArrayView bytes);
        void MakeIndex(size_t room);
    };
    static constexpr quint32 kNoRoom = 0xFFFFFFFFu;
    // A row's folded values, put together as ForEachSearchValue gives them.
    struct TRowText {
        QString Raw;
        QString Folded;
        std::vector<qsizetype> Ends;  // where each value (with its blank) ends in Folded
        QByteArray Bytes;
    };

    TCell MakeCell(const JsonValue* record, TFilterKind kind);
    // The one kept copy of a text, and of its lower-cased form.
    QString Shared(const QString& text);
    QString SharedLower(const QString& text);
    const TCellColumn& Column(TFilterKind kind);
    static bool CellPasses(const TCell& cell, const std::vector<TActiveChip>& chips);
    TActiveChips PrepareChips(const QList<TFilterChip>& chips);
    static TByteQuery ToBytes(const TSearchQuery& query);
    void ReadRow(const JsonValue* record, TRowText& text) const;
    void StoreRow(int row, TRowText& text);
    // The row's UTF-8 text put together from its values.
    void JoinRow(int row, std::string& text) const;
    bool TextPasses(int row, const TSearchQuery& query, const TByteQuery& bytes, std::string& scratch) const;
    bool ChipsPass(int row, TActiveChips& active) const;
    // One word of a query in a pass. A word without a blank: the slots whose values were
    // looked at once (Marked, with Marks by value) and those whose row's value is looked
    // at (Direct); a word with a blank: its parts between blanks.
    struct TWordLook {
        QByteArray Word;
        bool Whole = false;  // the word has a blank: looked for in the row put together
        std::vector<std::vector<char>> Marks;
        std::vector<int> Marked;
        std::vector<int> Direct;
        std::vector<TWordLook> Parts;
    };
    // The word made ready to be asked of rows, about that many of them.
    TWordLook LookFor(const QByteArray& word, qint64 rows) const;
    bool RowHolds(int row, const TWordLook& look, std::string& scratch) const;

    TSearchAreas FAreas;
    int FTagSlot = -1;  // the slot of the branch tags; -1 when the areas leave them out
    std::vector<const JsonValue*> FRows;
    std::vector<TSlot> FSlots;
    QHash<int, QString> FWideTexts;  // the texts of the wide rows, by row
    std::vector<bool> FWide;         // the row's text holds a surrogate: kept in FWideTexts
    std::array<TCellColumn, FilterKindCount> FCells;
    std::array<bool, FilterKindCount> FHasCells{};
    QHash<QString, QString> FShared;   // one copy of each distinct text of the cells
    QHash<QString, QString> FLowerOf;  // a cell text and its lower-cased form
    std::array<QHash<QString, QString>, 2> FShortOf;  // an "os" and a "cpu" text and its group value
};

}  // namespace pelidor
