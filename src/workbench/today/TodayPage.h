#pragma once
// The Today page: count cards over the computer data and the "Needs a look" list of the
// computers with a health finding, the worst first. A card or a row opens the Computers
// page with the matching filter chip (a row also shows its computer).
//
// The rules (which cards, their numbers and colours, which computers are listed and in
// what order, the short form of a finding, the height of the card area) are the free
// functions below and need no widgets; the page draws their results.
//
// Threads: the page lives on the UI thread. With every list the window prepares, its part
// (InstallTodayListPart) is made on the preparing thread: the card counts, the Needs facts
// and the Needs list as it would be shown then, so that showing a new list only takes them.
// A list asked for while the page is in front of the main window also reads the summary: the
// part starts the read once it is made, on a thread of its own, and the answer comes back to
// the page. So a new list starts nothing on the UI thread while it is swapped in; the page
// shows it after the swap (at once, or with that answer). A page behind another does nothing
// with a new list until it is shown, and keeps an answer that comes meanwhile for then. The
// page reads the shown list itself when no part fits it (a computer changed alone, other
// health settings) and makes the Needs list again once time has changed a finding.

#include "app/MainFormParts.h"
#include "computers/HealthFindings.h"
#include "core/Async.h"
#include "look/Palette.h"
#include "platform/Json.h"
#include "workbench/TodayGo.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <limits>
#include <vector>

class QLabel;
class QListWidget;

namespace pelidor {

class TAppSettings;
class TListSortKeys;
class TPageWindow;
class TTodayCardArea;

// ---- the cards -------------------------------------------------------------------

// One count card. A card whose target is tgNone cannot be clicked.
struct TTodayCard {
    QString Title;
    QString Value;
    TAlphaColor ValueColor = 0;
    QString Note;  // empty: the card has no note line
    TTodayGo Go = TTodayGo::tgNone;
    bool operator==(const TTodayCard&) const = default;
};

// The cards of one summary answer, in their order, and what the answer asks of the
// window besides.
struct TTodayCards {
    QList<TTodayCard> Cards;
    QString SyncFailed;     // "Last sync failed: " and the error, for the status row; empty when the sync did not fail
    bool ReadList = false;  // no computer list is loaded yet: read it
};

// The numbers of the cards that count the computer list.
struct TTodayListCounts {
    int Computers = 0;
    int LowDisk = 0;     // HealthCount, only while the health checks are on
    int LittleRam = 0;
    int MissingKeys = 0;
    int UnknownKeys = 0;
    QList<int> NotIn;    // NotInSourceCount for each of PresenceSources
};

// The cards for the summary answer (members read null-tolerantly) and the store's state:
// hasList is whether a list is loaded, computers its "computers" array (nullptr when it
// has none). The colours are the current look's.
TTodayCards TodayCards(const JsonValue* summary, bool hasList, const JsonValue* computers,
                       const TAppSettings& settings);
// The same with the list counted already (counts: nullptr when the list has no array).
TTodayCards TodayCardsOf(const JsonValue* summary, bool hasList, const TTodayListCounts* counts,
                         const TAppSettings& settings);

// The height of the card area in units: as many columns of 220-wide cards with gaps of
// 16 as the width in units holds (at least one), as many rows as the cards need (at
// least one).
int TodayCardsHeight(int width, int cards);

// ---- the Needs-a-look list --------------------------------------------------------

// A computer with at least one finding: its worst finding (the first of the highest
// level) and how many further findings it has.
struct TNeed {
    const JsonValue* C = nullptr;  // the record, owned by the computer store
    THealthLevel Level = THealthLevel::hlNone;
    THealthKind Kind = THealthKind::hkDisk;
    QString Why;
    int More = 0;
};

constexpr int NeedsRowLimit = 200;

// Every computer of the array (JSON objects not deleted in Syncro) with a finding,
// sorted: worst level first, then kind, customer and name (ASCII case ignored). While
// the health checks are switched off only missing BitLocker keys count.
QList<TNeed> TodayNeeds(const JsonValue* computers, const TAppSettings& settings);

// What the Needs list reads of a list, read once with the health settings: for every
// computer that may have a finding (JSON objects not deleted in Syncro), the levels of
// the findings that do not change with time, when it was last seen for the offline check,
// and the folded ranks of its customer and name. The offline finding is judged when the
// list is shown, as time goes on. A large list has many such computers: each is kept as a
// few numbers, its record found again by its place in the list.
struct TTodayNeedFacts {
    struct TComputer {
        qint64 SeenMsecs = 0;  // for the offline check; NoOffline when there is none
        int Index = 0;         // in the list
        int CustomerRank = 0;
        int NameRank = 0;
        quint16 LevelBits = 0;  // two bits a kind, the offline one left hlNone
        THealthLevel Level(int kind) const { return THealthLevel((LevelBits >> (2 * kind)) & 3); }
        void SetLevel(int kind, THealthLevel level)
        {
            LevelBits = quint16((LevelBits & ~(3u << (2 * kind))) | (unsigned(level) << (2 * kind)));
        }
    };
    static constexpr qint64 NoOffline = std::numeric_limits<qint64>::min();
    const JsonValue* List = nullptr;  // the array read; its records must outlive the facts
    std::vector<TComputer> Computers;
    const JsonValue* Record(const TComputer& c) const { return &List->At(c.Index); }
};
// keys: the sort keys of the same list.
TTodayNeedFacts TodayNeedFacts(const JsonValue* computers, const TListSortKeys& keys, const TAppSettings& settings);

// The card counts of the list; with the list's facts read with the same settings, the
// counts of findings are taken from them instead of checking every computer again.
TTodayListCounts TodayListCounts(const JsonValue* computers, const TAppSettings& settings,
                                 const TTodayNeedFacts* facts = nullptr);

// The first limit needs of TodayNeeds at the time now, from the facts read with the same
// health settings, and how many there are in all.
struct TTodayNeeds {
    QList<TNeed> First;
    int Count = 0;
};
TTodayNeeds TodayNeedsOf(const TTodayNeedFacts& facts, const TAppSettings& settings, int limit,
                         const QDateTime& now);

// Whether two settings hold the same health checks (switch and limits).
bool SameHealthSettings(const TAppSettings& a, const TAppSettings& b);

// The target of a row: the card that matches the kind of its worst finding.
TTodayGo NeedGo(THealthKind kind);

// The finding's first sentence without its bracketed remarks (a bracket opening on a
// digit stays), trimmed, without a final "." or ":".
QString ShortReason(const QString& why);

// One shown row of the list.
struct TNeedRow {
    int Id = 0;
    TTodayGo Go = TTodayGo::tgNone;
    bool Online = false;
    QString Name;
    QString Customer;
    QString Reason;  // the short finding and "  (+N more)"
    bool Bad = false;
    QString Hint;  // every finding of the computer; lines end with "\n"
    bool operator==(const TNeedRow&) const = default;
};

// The rows of the first NeedsRowLimit needs; the hints tell the findings at the time now
// (invalid: the clock's time).
QList<TNeedRow> NeedsRows(const QList<TNeed>& needs, const TAppSettings& settings, const QDateTime& now = QDateTime());

// The Needs list as shown at a time, made with a list off the UI thread: its rows and count,
// and the first moment (milliseconds since the epoch) from which they may come out otherwise:
// an offline computer crosses a limit, or a listed one's days offline grow by one.
struct TTodayNeedsShown {
    QList<TNeedRow> Rows;
    int Count = 0;
    qint64 MadeMsecs = 0;
    qint64 UntilMsecs = 0;
    // Whether the rows and the count hold at that time.
    bool HoldsAt(qint64 msecs) const { return msecs >= MadeMsecs && msecs < UntilMsecs; }
};
TTodayNeedsShown TodayNeedsShown(const TTodayNeedFacts& facts, const TAppSettings& settings, const QDateTime& now);

// The count line beside the list's title for the number of computers with a finding.
QString NeedsCountText(bool hasList, int needs);

// ---- the page ---------------------------------------------------------------------

// The filter chip kinds that the cards and rows set on the Computers page.
QList<TFilterKind> TodayChipKinds();

// Registers the Today page's part of a new list (TMainFormParts::ListParts): the card
// counts and the Needs list's facts, read with the window's health settings of the moment;
// and the chip kinds of the cards and rows as kinds whose values every list brings made
// (TMainFormParts::ListChipKinds).
void InstallTodayListPart(TMainFormParts& parts);

// A summary read asked for with a list (its number with the page, 0: none) and what starts it
// from the thread that makes the list's part.
struct TTodaySummaryRead {
    int Asked = 0;
    std::function<void()> Start;
};

class TTodayPage : public QWidget {
public:
    // Adds the page's tab and body to the window and builds the page.
    static TTodayPage* Build(TPageWindow& form);
    // Reads the summary again and rebuilds the cards and the list (the window's
    // RefreshToday). Brought to the front after a new list came, the page first shows that
    // list's counts and Needs list with the summary it holds.
    void Refresh();
    // The answer of a summary read: the cards, their area's height and the list. The page
    // keeps the answer for the lists that follow.
    void ShowSummary(const JsonValue* summary);
    // The window's store notice. A new list shown while the page is in front takes the
    // summary read with it (or reads one, when none was), after the swap; a list whose
    // branch tags alone were read again changes nothing here.
    void StoreChanged(int what);
    // A list is asked for (UI thread): the summary read that its part starts once made, while
    // the page is in front of the main window and there is computer data; else none.
    TTodaySummaryRead SummaryReadWithList();
    // Replaces the cards (kept as they are when nothing changed).
    void SetCards(const QList<TTodayCard>& cards);
    void AddTodayCard(const TTodayCard& card);
    void FitTodayCards();
    // Rebuilds the list and its count line from the computer store.
    void FillNeedsTable();

    // A card's or a row's click: opens the Computers page for it once the click has
    // been handled.
    void CardClick(TTodayGo go);
    void NeedsItemClick(int index);

    // ---- parts, for the window and the tests ----------------------------------------
    QList<TTodayCard> Cards() const;
    QWidget* CardArea() const;
    QListWidget* NeedsList() const { return FNeedsList; }
    QLabel* NeedsCount() const { return FNeedsCount; }
    const QList<TNeedRow>& NeedRows() const { return FRows; }

private:
    enum class TAfterSwap { None, Show, Read };

    TTodayPage(TPageWindow& form, QWidget* parent);
    void BuildParts();
    void SyncNowClick();
    void ZoomChanged();
    void ShowComputersFor(TTodayGo go, int id, const QString& what);
    bool InFront() const;
    // The cards and the list of the list shown now, with the summary kept.
    void ShowKeptSummary();
    // The answer (or the error) of the summary read of that number.
    void SummaryAnswered(int asked, const JsonValue* summary, const QString& error);
    // Once the store's notice is over: shows the kept summary, or reads the summary.
    void AfterSwap(TAfterSwap what);

    TPageWindow& FForm;
    TTodayCardArea* FCards = nullptr;
    QListWidget* FNeedsList = nullptr;
    QLabel* FNeedsCount = nullptr;
    QList<TNeedRow> FRows;  // the shown rows, by row index
    // The summary shown last and the number of its read; every read gets the next number
    // when it is asked for, and an answer older than the one shown is left out.
    JsonValue FSummary;
    bool FHasSummary = false;
    int FSummaryAsked = 0;
    int FSummaryShown = 0;
    int FSummaryAnswered = 0;  // the newest read that answered, also with an error
    quint64 FCardsList = 0;    // the store's list number when the cards were made; 0: before the kept summary
    TAfterSwap FAfterSwap = TAfterSwap::None;
};

}  // namespace pelidor
