/*
 * Builds the Today page: summary cards at the top and below them the computers with findings,
 * worst first, both leading to the Computers page by a click. Rule functions turn the server's
 * summary and the computer list into counts, cards, ranked needs and finished rows, and the
 * widgets paint those values. The reading of a new list is done ahead in a list part; the page
 * uses the part only while its health settings still match, else it reads the list itself. Summary
 * reads are numbered, so an older answer does not replace a newer one, and an answer that comes
 * while the page is not in front is only kept. ShowKeptSummary joins the kept summary with the
 * list of the moment: cards first, then the height of their area, then the rows.
 */
#include "workbench/today/TodayPage.h"

#include "app/MainFormParts.h"
#include "app/StatusRow.h"
#include "computers/ComputerFacts.h"
#include "computers/ComputerStore.h"
#include "computers/SortKeys.h"
#include "core/Api.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "workbench/ComputerCounts.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/Workbench.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace pelidor {

namespace {

// Sizes of the card area, in units: a card, the gap between cards, and both together.
constexpr int CardWidth = 220;
constexpr int CardHeight = 120;
constexpr int CardGap = 16;
// The last card of a row has no gap after it, so the column count adds one CardGap to the width
// before dividing by this step, and the area's height takes one CardGap off again.
constexpr int CardStepX = CardWidth + CardGap;
constexpr int CardStepY = CardHeight + CardGap;

// Columns of the Needs-a-look rows and their header, in units.
constexpr int RowHeight = 28;
// The header's labels and the row painter both add up these widths, so a change here moves caption
// and text together: names start at 6 + 16 = 22 units, customers at 222, reasons at 442.
constexpr int RowPadding = 6;
constexpr int DotWidth = 16;
constexpr int NameWidth = 200;
constexpr int CustomerWidth = 220;
// The list keeps room for a few rows; below that the page scrolls.
constexpr int ShortestList = 5 * RowHeight + 4;

QString Number(const JsonValue* object, QStringView member)
{
    return QString::number(JInt(object, member));
}

// The "Last Syncro sync" card; a failed sync also gives the status text.
TTodayCard LastSyncCard(const JsonValue* summary, QString& failed)
{
    // The card as it stays when the summary has no last_sync object; the branches below change
    // only what differs from it.
    TTodayCard card{QStringLiteral("Last Syncro sync"), QStringLiteral("never"), ThemeTextColor(), {},
                    TTodayGo::tgNone};
    const JsonValue* sync = JObj(summary, u"last_sync");
    if (!sync)
        return card;
    const QString status = JStr(sync, u"status");
    const QString seen = QStringLiteral("%1 computers").arg(JInt(sync, u"computers_seen"));
    if (status == u"ok") {
        QDateTime finished;
        if (ParseIso8601(JStr(sync, u"finished_at"), finished)) {
            const QLocale locale;
            card.Value = LocaleShortTime(finished.time());
            card.Note = TrimText(locale.toString(finished.date(), QLocale::ShortFormat) + QStringLiteral("  ") + seen);
        } else {
            // The sync went well but its end time cannot be read, so the card says so without a
            // time and still gives the number of computers.
            card.Value = QStringLiteral("done");
            card.Note = seen;
        }
    } else if (status == u"running") {
        card.Value = QStringLiteral("running");
    } else {
        // Any status other than "ok" and "running" lands here, an empty one too. This is the one
        // branch that writes to failed; ShowKeptSummary puts that text on the status row.
        card.Value = QStringLiteral("failed");
        card.ValueColor = ThemeBadColor();
        failed = QStringLiteral("Last sync failed: ") + JStr(sync, u"error");
    }
    return card;
}

// Mouse presses on a card or a row: the left button only.
bool IsLeftClick(const QMouseEvent* event)
{
    return event->button() == Qt::LeftButton;
}

// A font of that size in units at the zoom now shown.
QFont PixelFont(const QFont& base, int size, bool bold)
{
    QFont font = base;
    // A font needs a pixel size above zero, so a small size at a small zoom that rounds to 0 is
    // lifted to 1.
    font.setPixelSize(std::max(1, ToPixels(size)));
    font.setBold(bold);
    return font;
}

// One line of text in a box, cut with "…" when it does not fit; "&" shows as typed.
void DrawLine(QPainter& painter, const QRect& box, const QString& text, const QFont& font, TAlphaColor colour)
{
    painter.setFont(font);
    painter.setPen(ToQColor(colour));
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace

// ---- the rules ----------------------------------------------------------------------

TTodayListCounts TodayListCounts(const JsonValue* computers, const TAppSettings& settings,
                                 const TTodayNeedFacts* facts)
{
    // With facts, the health counts come from one pass over the computers kept there; without
    // them, each count function goes through the list. Low disk and little memory are left alone
    // while the health colours are off, but missing keys are counted either way.
    TTodayListCounts counts;
    if (!computers || !computers->IsArray())
        return counts;
    // Every entry of the array counts here, also the records deleted in Syncro that the facts
    // leave out.
    counts.Computers = computers->Count();
    if (facts) {
        // The facts hold every computer not deleted in Syncro with one of these findings.
        const auto found = [](const TTodayNeedFacts::TComputer& c, THealthKind kind) {
            return c.Level(int(kind)) != THealthLevel::hlNone;
        };
        for (const TTodayNeedFacts::TComputer& c : facts->Computers) {
            // Each condition adds 0 or 1, and one computer can raise several counts: low disk
            // together with a missing key adds one to both.
            counts.LowDisk += settings.HealthColors && found(c, THealthKind::hkDisk);
            counts.LittleRam += settings.HealthColors && found(c, THealthKind::hkRam);
            counts.MissingKeys += found(c, THealthKind::hkBitLocker);
        }
    } else {
        if (settings.HealthColors) {
            counts.LowDisk = HealthCount(computers, THealthKind::hkDisk, &settings);
            counts.LittleRam = HealthCount(computers, THealthKind::hkRam, &settings);
        }
        counts.MissingKeys = MissingKeyCount(computers);
    }
    counts.UnknownKeys = UnknownKeyCount(computers);
    // NotIn gets one number for each entry of PresenceSources, in the same order; TodayCardsOf
    // looks them up by that index. These counts read the list itself even when facts are given.
    for (const TPresenceSource& source : PresenceSources)
        counts.NotIn << NotInSourceCount(computers, QString::fromUtf16(source.Key));
    return counts;
}

TTodayCards TodayCards(const JsonValue* summary, bool hasList, const JsonValue* computers,
                       const TAppSettings& settings)
{
    // Without a usable list the counts are passed on as null, not as zeros, so that the Computers
    // card falls back to the summary's own number.
    if (!hasList || !computers || !computers->IsArray())
        return TodayCardsOf(summary, hasList, nullptr, settings);
    const TTodayListCounts counts = TodayListCounts(computers, settings);
    return TodayCardsOf(summary, hasList, &counts, settings);
}

// Lays out the cards in the order they are shown. Null counts with hasList set give zeros on the
// health and Alerts cards; without a list the health cards are left out, Alerts shows that it is
// waiting, and ReadList tells the caller to fetch the list.
TTodayCards TodayCardsOf(const JsonValue* summary, bool hasList, const TTodayListCounts* counts,
                         const TAppSettings& settings)
{
    TTodayCards result;
    QList<TTodayCard>& cards = result.Cards;
    if (!hasList)
        counts = nullptr;
    // The counted list goes before the summary's number, so this card agrees with the other cards
    // that are counted from the same list.
    if (counts)
        cards << TTodayCard{QStringLiteral("Computers"), QString::number(counts->Computers), ThemeTextColor(),
                            QStringLiteral("all sources"), TTodayGo::tgAll};
    else
        cards << TTodayCard{QStringLiteral("Computers"), Number(summary, u"computers"), ThemeTextColor(), {},
                            TTodayGo::tgAll};
    // While the summary reports even one computer as being detected, both numbers are held back
    // and the cards get tgNone, which makes them unclickable.
    if (JInt(summary, u"detecting") > 0) {
        cards << TTodayCard{QStringLiteral("Online now"), QStringLiteral("detecting"), ThemeMutedTextColor(), {},
                            TTodayGo::tgNone};
        cards << TTodayCard{QStringLiteral("Offline"), QStringLiteral("detecting"), ThemeMutedTextColor(), {},
                            TTodayGo::tgNone};
    } else {
        cards << TTodayCard{QStringLiteral("Online now"), Number(summary, u"online"), ThemeGoodColor(), {},
                            TTodayGo::tgOnline};
        cards << TTodayCard{QStringLiteral("Offline"), Number(summary, u"offline"), ThemeBadColor(), {},
                            TTodayGo::tgOffline};
    }
    cards << TTodayCard{QStringLiteral("Customers"), Number(summary, u"customers"), ThemeAccentColor(), {},
                        TTodayGo::tgCustomers};
    cards << TTodayCard{QStringLiteral("Without a purpose"), Number(summary, u"without_purpose"), ThemeWarnColor(),
                        {}, TTodayGo::tgNone};
    // Both cards need the health colours on, because TodayListCounts does not fill their numbers
    // otherwise.
    if (hasList && settings.HealthColors) {
        cards << TTodayCard{QStringLiteral("Low disk space"),
                            QString::number(counts ? counts->LowDisk : 0), ThemeWarnColor(),
                            QStringLiteral("computers under the limit"), TTodayGo::tgDisk};
        cards << TTodayCard{QStringLiteral("Little memory"),
                            QString::number(counts ? counts->LittleRam : 0), ThemeWarnColor(),
                            QStringLiteral("for their Windows version"), TTodayGo::tgRam};
    }
    cards << LastSyncCard(summary, result.SyncFailed);
    if (hasList) {
        // The colour follows the missing keys alone: with none missing and 3 not checked the card
        // shows a green 0, and only the note "BitLocker key missing (3 not checked)" tells of the
        // rest.
        const int missing = counts ? counts->MissingKeys : 0;
        const int unknown = counts ? counts->UnknownKeys : 0;
        cards << TTodayCard{QStringLiteral("Alerts"), QString::number(missing),
                            missing > 0 ? ThemeBadColor() : ThemeGoodColor(),
                            unknown > 0 ? QStringLiteral("BitLocker key missing (%1 not checked)").arg(unknown)
                                        : QStringLiteral("BitLocker key missing"),
                            TTodayGo::tgBitLocker};
        for (qsizetype i = 0; i < qsizetype(std::size(PresenceSources)); ++i) {
            const TPresenceSource& source = PresenceSources[i];
            const QString key = QString::fromUtf16(source.Key);
            // value gives 0 for an index past the end, so counts without an entry for this source
            // simply make no card.
            const int notIn = counts ? counts->NotIn.value(i) : 0;
            if (notIn > 0)
                cards << TTodayCard{QStringLiteral("Not in ") + QString::fromUtf16(source.Caption),
                                    QString::number(notIn), ThemeWarnColor(), QStringLiteral("devices"),
                                    key == u"syncro" ? TTodayGo::tgNotInSyncro : TTodayGo::tgNotInScreenConnect};
        }
    } else {
        cards << TTodayCard{QStringLiteral("Alerts"), QStringLiteral("..."), ThemeMutedTextColor(),
                            QStringLiteral("Loading the computer list"), TTodayGo::tgNone};
        // ShowKeptSummary answers this by asking the window for the computer list, unless a read
        // of it is already running.
        result.ReadList = true;
    }
    return result;
}

// Uses the same column rule as TTodayCardArea::LayOut, and the two must stay alike or cards are
// cut off. Width 928 gives (928 + 16) / 236 = 4 columns; 10 cards then need (10 + 3) / 4 = 3 rows,
// and 3 * 136 - 16 = 392 units. A narrow width still gives one column, and no cards still give one
// row of 120.
int TodayCardsHeight(int width, int cards)
{
    const int columns = std::max(1, (width + CardGap) / CardStepX);
    const int rows = std::max(1, (cards + columns - 1) / columns);
    return rows * CardStepY - CardGap;
}

// Reads the whole list and returns every need, without a limit. Each need points at its record in
// the list, so the result is good only while that list stands. FillNeedsTable comes here when no
// list part fits the settings.
QList<TNeed> TodayNeeds(const JsonValue* computers, const TAppSettings& settings)
{
    QList<TNeed> needs;
    if (!computers || !computers->IsArray())
        return needs;
    for (int i = 0; i < computers->Count(); ++i) {
        const JsonValue* record = &computers->At(i);
        if (!record->IsObject() || JBool(record, u"deleted_in_syncro"))
            continue;
        TNeed need;
        need.C = record;
        int findings = 0;
        for (int k = 0; k < HealthKindCount; ++k) {
            const THealthKind kind = THealthKind(k);
            QString text;
            THealthLevel level;
            if (settings.HealthColors)
                level = CheckHealth(record, kind, &settings, text);
            else if (kind == THealthKind::hkBitLocker)
                // A missing key is a finding even while the health checks are off.
                level = CheckBitLocker(record, settings, text);
            else
                continue;
            if (level == THealthLevel::hlNone)
                continue;
            ++findings;
            // The comparison is strict, so between equal levels the lower-numbered kind stays:
            // with two kinds at warn the first one is shown and the second only counts into More.
            // It relies on THealthLevel being declared from none up to the worst.
            if (level > need.Level) {
                need.Level = level;
                need.Kind = kind;
                need.Why = text;
            }
        }
        if (findings == 0)
            continue;
        need.More = findings - 1;
        needs << need;
    }
    // Customer and name are read once per need and compared as their folded ranks.
    std::vector<QString> customers, names;
    customers.reserve(size_t(needs.size()));
    names.reserve(size_t(needs.size()));
    for (const TNeed& need : needs) {
        customers.push_back(JStr(need.C, u"customer"));
        names.push_back(JStr(need.C, u"name"));
    }
    const std::vector<int> customerRanks = FoldedTextRanks(customers);
    const std::vector<int> nameRanks = FoldedTextRanks(names);
    // The sort moves indexes and not the needs, because the rank lists are addressed by the place
    // each need had before sorting.
    std::vector<int> order(size_t(needs.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const TNeed& a = needs[x];
        const TNeed& b = needs[y];
        // Worst level first, then the kind's number, the customer and the name. TodayNeedsOf sorts
        // by the same steps, so a change here has to be made there too, or the rows would jump
        // between the two ways.
        if (a.Level != b.Level)
            return a.Level > b.Level;
        if (a.Kind != b.Kind)
            return a.Kind < b.Kind;
        if (customerRanks[size_t(x)] != customerRanks[size_t(y)])
            return customerRanks[size_t(x)] < customerRanks[size_t(y)];
        return nameRanks[size_t(x)] < nameRanks[size_t(y)];
    });
    QList<TNeed> sorted;
    sorted.reserve(needs.size());
    // order holds each index exactly once, so no need is read after it was moved out.
    for (const int at : order)
        sorted << std::move(needs[at]);
    return sorted;
}

namespace {

// The offline check's level for a computer last seen then (CheckOffline's rule).
THealthLevel OfflineLevel(qint64 seenMsecs, qint64 nowMsecs, int days)
{
    // NoOffline marks a computer for which TodayNeedFacts found no offline check to make, for
    // example because it is online.
    if (seenMsecs == TTodayNeedFacts::NoOffline)
        return THealthLevel::hlNone;
    const qint64 ms = nowMsecs - seenMsecs;
    // A last-seen time at or after now, as a clock that runs ahead can give, is no finding.
    if (ms <= 0)
        return THealthLevel::hlNone;
    const double age = double(ms) / 86400000.0;
    // Both limits must be passed, not just reached. With days = 7, exactly 7 days is nothing, one
    // millisecond more is warn, and anything over 21 days is bad. days has to be above 0, which
    // TodayNeedFacts checks before it records a time.
    if (age > 3.0 * days)
        return THealthLevel::hlBad;
    if (age > days)
        return THealthLevel::hlWarn;
    return THealthLevel::hlNone;
}

// The last-seen time that the offline check reads, in milliseconds since the epoch; a
// text without an offset names UTC.
bool LastSeenMsecs(const JsonValue& record, qint64& msecs)
{
    const QString trimmed = TrimText(JStr(record, u"last_seen"));
    // The first ten characters are the date, whose hyphens would otherwise pass for a negative
    // offset. A rest of "T08:30:00" has no zone and gets a "Z", "T08:30:00-05:00" is left as it
    // is, and a text shorter than that gives an empty rest.
    const QStringView rest = QStringView(trimmed).mid(10);
    const bool zoned = rest.contains(u'Z') || rest.contains(u'z') || rest.contains(u'+') || rest.contains(u'-');
    QDateTime when;
    if (!ParseIso8601(zoned ? trimmed : trimmed + QLatin1Char('Z'), when))
        return false;
    msecs = when.toUTC().toMSecsSinceEpoch();
    return true;
}

}  // namespace

// Reads every record once and keeps what does not depend on the clock: the levels, the ranks for
// sorting and, for the offline check, the last-seen time instead of a level. TodayNeedsOf can then
// judge the same facts again at any later moment without reading the whole list.
TTodayNeedFacts TodayNeedFacts(const JsonValue* computers, const TListSortKeys& keys, const TAppSettings& settings)
{
    TTodayNeedFacts facts;
    // The ranks are taken from keys by the computer's index, so keys of another length cannot
    // belong to this list; the facts then stay empty, and InstallTodayListPart counts from the
    // list instead.
    if (!computers || !computers->IsArray() || keys.Count() != computers->Count())
        return facts;
    for (int i = 0; i < computers->Count(); ++i) {
        const JsonValue& record = computers->At(i);
        if (!record.IsObject() || JBool(record, u"deleted_in_syncro"))
            continue;
        TTodayNeedFacts::TComputer computer;
        computer.Index = i;
        computer.SeenMsecs = TTodayNeedFacts::NoOffline;
        bool any = false;
        for (int k = 0; k < HealthKindCount; ++k) {
            const THealthKind kind = THealthKind(k);
            QString text;
            if (kind == THealthKind::hkOffline) {
                qint64 seen = 0;
                if (settings.HealthColors && settings.HealthOfflineDays > 0
                    && ComputerStatus(&record).compare(QLatin1String("online"), Qt::CaseInsensitive) != 0
                    && LastSeenMsecs(record, seen)) {
                    // The computer is kept even if it was seen a minute ago, since the passing of
                    // time alone can turn it into a finding. Until then TodayNeedsOf leaves it
                    // out.
                    computer.SeenMsecs = seen;
                    any = true;
                }
                continue;
            }
            // With the health colours off every kind but the missing key stays at none here, just
            // as TodayNeeds skips those kinds.
            THealthLevel level = THealthLevel::hlNone;
            if (settings.HealthColors)
                level = CheckHealth(&record, kind, &settings, text);
            else if (kind == THealthKind::hkBitLocker)
                level = CheckBitLocker(&record, settings, text);
            // Only the level is kept. The text is dropped and made again by TodayNeedsOf for the
            // few computers that get a row.
            computer.SetLevel(k, level);
            any = any || level != THealthLevel::hlNone;
        }
        if (!any)
            continue;
        computer.CustomerRank = keys.Customers()[size_t(i)];
        computer.NameRank = keys.Names()[size_t(i)];
        facts.Computers.push_back(computer);
    }
    // The facts keep the address of the list and not a copy, so they must not outlive it.
    facts.List = computers;
    facts.Computers.shrink_to_fit();
    return facts;
}

// Judges the facts at one moment; an invalid now means the present. Count covers every computer
// with a finding, while First holds at most limit of them, and only those get their text made. The
// settings must be the ones the facts were made with, or levels and texts would not belong
// together.
TTodayNeeds TodayNeedsOf(const TTodayNeedFacts& facts, const TAppSettings& settings, int limit,
                         const QDateTime& now)
{
    struct TFound {
        const TTodayNeedFacts::TComputer* Computer;
        THealthLevel Level;
        THealthKind Kind;
        int Findings;
    };
    const QDateTime when = now.isValid() ? now : CurrentClock()->Now();
    const qint64 nowMsecs = when.toUTC().toMSecsSinceEpoch();
    std::vector<TFound> found;
    found.reserve(facts.Computers.size());
    for (const TTodayNeedFacts::TComputer& computer : facts.Computers) {
        // hkDisk is only a filler: the first finding is above hlNone and replaces it, and a
        // computer without findings is not kept.
        TFound need{&computer, THealthLevel::hlNone, THealthKind::hkDisk, 0};
        for (int k = 0; k < HealthKindCount; ++k) {
            // The one level that is worked out now from the stored time; the others were settled
            // when the facts were made.
            const THealthLevel level = THealthKind(k) == THealthKind::hkOffline
                                           ? OfflineLevel(computer.SeenMsecs, nowMsecs, settings.HealthOfflineDays)
                                           : computer.Level(k);
            if (level == THealthLevel::hlNone)
                continue;
            ++need.Findings;
            if (level > need.Level) {
                need.Level = level;
                need.Kind = THealthKind(k);
            }
        }
        if (need.Findings > 0)
            found.push_back(need);
    }
    // TodayNeeds' order; the list order settles the rest, as its stable sort does.
    const auto before = [](const TFound& a, const TFound& b) {
        if (a.Level != b.Level)
            return a.Level > b.Level;
        if (a.Kind != b.Kind)
            return a.Kind < b.Kind;
        if (a.Computer->CustomerRank != b.Computer->CustomerRank)
            return a.Computer->CustomerRank < b.Computer->CustomerRank;
        if (a.Computer->NameRank != b.Computer->NameRank)
            return a.Computer->NameRank < b.Computer->NameRank;
        // partial_sort does not keep the order of equal items, so the list index has to decide
        // last. Without it, equal rows could change places from one drawing to the next.
        return a.Computer->Index < b.Computer->Index;
    };
    // A negative limit counts as 0, and a limit above the number found takes them all, so the end
    // of the sorted range stays inside the vector.
    const size_t first = std::min(found.size(), size_t(std::max(0, limit)));
    std::partial_sort(found.begin(), found.begin() + qsizetype(first), found.end(), before);
    TTodayNeeds needs;
    needs.Count = int(found.size());
    needs.First.reserve(qsizetype(first));
    for (size_t i = 0; i < first; ++i) {
        const TFound& f = found[i];
        TNeed need;
        need.C = facts.Record(*f.Computer);
        need.Level = f.Level;
        need.Kind = f.Kind;
        need.More = f.Findings - 1;
        // These calls are made for the text alone, their level is already known. The offline check
        // gets the same moment the level was judged at, so the days in the text agree with it.
        // With the health colours off only a missing key can have come this far, hence the last
        // branch.
        if (f.Kind == THealthKind::hkOffline)
            CheckOffline(need.C, settings, need.Why, when);
        else if (settings.HealthColors)
            CheckHealth(need.C, f.Kind, &settings, need.Why);
        else
            CheckBitLocker(need.C, settings, need.Why);
        needs.First << need;
    }
    return needs;
}

// Makes the finished rows together with the moment up to which they stay right. Only the offline
// check depends on time, so UntilMsecs is the nearest coming change of such a finding, or the
// largest number when none is ahead. FillNeedsTable shows these rows while they hold and judges
// the facts again afterwards.
TTodayNeedsShown TodayNeedsShown(const TTodayNeedFacts& facts, const TAppSettings& settings, const QDateTime& now)
{
    constexpr qint64 Day = 86400000;
    TTodayNeedsShown shown;
    const TTodayNeeds needs = TodayNeedsOf(facts, settings, NeedsRowLimit, now);
    shown.Rows = NeedsRows(needs.First, settings, now);
    shown.Count = needs.Count;
    // now must be valid here: TodayNeedsOf would fall back to the clock for an invalid one, but
    // this line and the row texts use the value as given.
    const qint64 nowMsecs = now.toUTC().toMSecsSinceEpoch();
    shown.MadeMsecs = nowMsecs;
    shown.UntilMsecs = std::numeric_limits<qint64>::max();
    QSet<const JsonValue*> listed;
    for (const TNeed& need : needs.First)
        listed.insert(need.C);
    const qint64 limit = qint64(settings.HealthOfflineDays) * Day;
    // Changes that already happened are part of the rows; of those still ahead the earliest one
    // counts.
    const auto until = [&](qint64 change) {
        if (change > nowMsecs)
            shown.UntilMsecs = std::min(shown.UntilMsecs, change);
    };
    for (const TTodayNeedFacts::TComputer& computer : facts.Computers) {
        if (computer.SeenMsecs == TTodayNeedFacts::NoOffline || limit <= 0)
            continue;
        // The offline check turns warn, then bad, the moment the age passes each limit.
        until(computer.SeenMsecs + limit + 1);
        // The extra millisecond matches OfflineLevel, which wants the limit passed: with a limit
        // of 7 days a computer is still warn at exactly 21 days and turns bad one millisecond
        // later.
        until(computer.SeenMsecs + 3 * limit + 1);
        // A listed computer's offline finding counts whole days.
        const qint64 age = nowMsecs - computer.SeenMsecs;
        // Seen 9.4 days ago with a limit of 7, the whole days are 9 and the text changes when day
        // 10 is full. Computers without a row are left out, since their text is not shown and
        // would only shorten the time the rows hold.
        if (age > limit && listed.contains(facts.Record(computer)))
            until(computer.SeenMsecs + (age / Day + 1) * Day);
    }
    return shown;
}

// Decides whether counts and rows made earlier with a list may still be shown. A new setting that
// the health checks read must be compared here too, or the page would go on showing findings made
// with its old value.
bool SameHealthSettings(const TAppSettings& a, const TAppSettings& b)
{
    return a.HealthColors == b.HealthColors && a.HealthDiskPercent == b.HealthDiskPercent
           && a.HealthDiskGB == b.HealthDiskGB && a.HealthOfflineDays == b.HealthOfflineDays
           && a.HealthRamWindowsGB == b.HealthRamWindowsGB && a.HealthRamServerGB == b.HealthRamServerGB
           && a.HealthRamOldGB == b.HealthRamOldGB;
}

// Gives a row the target its click opens. An offline finding goes to tgOfflineLong, while the
// Offline card uses tgOffline.
TTodayGo NeedGo(THealthKind kind)
{
    switch (kind) {
    case THealthKind::hkDisk: return TTodayGo::tgDisk;
    case THealthKind::hkRam: return TTodayGo::tgRam;
    case THealthKind::hkOffline: return TTodayGo::tgOfflineLong;
    case THealthKind::hkBitLocker: return TTodayGo::tgBitLocker;
    case THealthKind::hkOs: return TTodayGo::tgOldWindows;
    }
    // Reached only by a value outside the cases above; the switch has no default, so a compiler
    // can warn when a new kind is missing from it.
    return TTodayGo::tgNone;
}

// Cuts a finding's text down to what fits a row: the first sentence, without its remarks in
// brackets, but with a bracket that opens with a digit. "C: has 5 GB free (3% of 200 GB) (limit
// 10%). Free some space." loses its second sentence, keeps "(3% of 200 GB)", is cut at "(limit"
// and ends as "C: has 5 GB free (3% of 200 GB)".
QString ShortReason(const QString& why)
{
    QString text = why;
    // The blank after the point is part of the search, so a number such as 4.5 does not end the
    // sentence.
    const qsizetype sentence = text.indexOf(QLatin1String(". "));
    if (sentence >= 0)
        text.truncate(sentence);
    qsizetype from = 0;
    for (;;) {
        const qsizetype bracket = text.indexOf(QLatin1String(" ("), from);
        if (bracket < 0)
            break;
        const qsizetype next = bracket + 2;
        if (next < text.size() && text.at(next) >= u'0' && text.at(next) <= u'9') {
            // The search goes on behind this bracket; starting again from the front would find the
            // same one forever.
            from = next;
            continue;
        }
        text.truncate(bracket);
        break;
    }
    text = TrimText(text);
    // A text of a single sentence still has its closing point, and one cut before a bracket may
    // end in a colon.
    if (text.endsWith(u'.') || text.endsWith(u':'))
        text.chop(1);
    return text;
}

// Turns needs into values the page can keep: texts, an id and a target, with no pointer into the
// computer list. That is why FRows stays usable after the list was replaced.
QList<TNeedRow> NeedsRows(const QList<TNeed>& needs, const TAppSettings& settings, const QDateTime& now)
{
    QList<TNeedRow> rows;
    // The limit is applied here as well, because TodayNeeds returns every need and only
    // TodayNeedsOf stops by itself.
    const qsizetype shown = std::min<qsizetype>(needs.size(), NeedsRowLimit);
    rows.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i) {
        const TNeed& need = needs[i];
        TNeedRow row;
        row.Id = JInt(need.C, u"id");
        row.Go = NeedGo(need.Kind);
        row.Online = SameTextAscii(ComputerStatus(need.C), u"online");
        row.Name = JStr(need.C, u"name");
        row.Customer = JStr(need.C, u"customer");
        row.Reason = ShortReason(need.Why);
        if (need.More > 0)
            row.Reason += QStringLiteral("  (+%1 more)").arg(need.More);
        row.Bad = need.Level == THealthLevel::hlBad;
        // While the health checks are off the summary has nothing; the one finding
        // listed then is the missing key.
        QString summary = settings.HealthColors ? HealthSummary(need.C, &settings, now)
                                                : QStringLiteral("- ") + need.Why + QStringLiteral("\r\n");
        summary.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        row.Hint = row.Name + QStringLiteral(": ") + summary + QStringLiteral("\nClick to open it on the Computers page.");
        rows << row;
    }
    return rows;
}

QString NeedsCountText(bool hasList, int needs)
{
    if (!hasList)
        return QStringLiteral("loading the computer list...");
    if (needs <= 0)
        return QStringLiteral("nothing right now");
    // needs is the number of all computers found, not of the rows, so the text can say that some
    // are left out.
    if (needs > NeedsRowLimit)
        return QStringLiteral("%1 computers, the first %2 shown").arg(needs).arg(NeedsRowLimit);
    if (needs == 1)
        return QStringLiteral("1 computer");
    return QStringLiteral("%1 computers").arg(needs);
}

// ---- the cards --------------------------------------------------------------------

namespace {

// One painted card: a rounded box with the title, the value and the note. A card with a
// target takes the pointer: hand cursor, accent border under the pointer, a click.
class TTodayCardWidget : public QWidget {
public:
    TTodayCardWidget(const TTodayCard& card, QWidget* parent, std::function<void(TTodayGo)> click)
        : QWidget(parent), FCard(card), FClick(std::move(click))
    {
        setObjectName(QStringLiteral("TodayCard"));
        setFixedSize(CardWidth, CardHeight);
        if (Clickable()) {
            setCursor(Qt::PointingHandCursor);
            setToolTip(TodayGoHint(card.Go));
        } else {
            // The card lets the pointer through to the area behind it, so it gets no hover, no
            // hint and no click.
            setAttribute(Qt::WA_TransparentForMouseEvents, true);
        }
    }
    const TTodayCard& Card() const { return FCard; }
    bool Clickable() const { return FCard.Go != TTodayGo::tgNone; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // The half pixel puts the middle of the one-pixel line on a pixel row, which keeps the
        // border sharp and inside the widget.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ToPixels(10), ToPixels(10));
        painter.fillPath(box, ToQColor(ThemeCardColor()));
        painter.setPen(QPen(ToQColor(FHot ? ThemeAccentColor() : ThemeLineColor()), 1));
        painter.drawPath(box);
        const int left = ToPixels(18);
        const int width = this->width() - 2 * left;
        DrawLine(painter, QRect(left, ToPixels(14), width, ToPixels(24)), FCard.Title, PixelFont(font(), 13, false),
                 ThemeMutedTextColor());
        DrawLine(painter, QRect(left, ToPixels(38), width, ToPixels(48)), FCard.Value, PixelFont(font(), 30, true),
                 FCard.ValueColor);
        if (FCard.Note.isEmpty())
            return;
        const QFont noteFont = PixelFont(font(), 12, false);
        const QFontMetrics metrics(noteFont);
        // The width is measured with the same font that paints the note; one that fits sits at 86
        // units, one that does not starts at 82 to leave room for its second line.
        if (metrics.horizontalAdvance(FCard.Note) <= width) {
            DrawLine(painter, QRect(left, ToPixels(86), width, ToPixels(20)), FCard.Note, noteFont, ThemeMutedTextColor());
        } else {
            // A note too long for one line takes two, from a little higher up.
            painter.setFont(noteFont);
            painter.setPen(ToQColor(ThemeMutedTextColor()));
            painter.drawText(QRect(left, ToPixels(82), width, 2 * metrics.lineSpacing()),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FCard.Note);
        }
    }
    void enterEvent(QEnterEvent*) override { SetHot(Clickable()); }
    void leaveEvent(QEvent*) override { SetHot(false); }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepting the press is what brings the release to this card too, even when the pointer
        // has left it by then.
        if (Clickable() && IsLeftClick(event))
            event->accept();
        else
            QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the card cancels the click. The page queues the work behind the click,
        // so the cards are not rebuilt and this one deleted while its own handler still runs.
        if (Clickable() && IsLeftClick(event) && rect().contains(event->position().toPoint()) && FClick)
            FClick(FCard.Go);
    }

private:
    void SetHot(bool hot)
    {
        // Spares a repaint when the pointer comes or goes without a change, as on a card that
        // cannot be clicked.
        if (hot == FHot)
            return;
        FHot = hot;
        update();
    }

    TTodayCard FCard;
    std::function<void(TTodayGo)> FClick;
    bool FHot = false;
};

}  // namespace

// The card area: the cards flow left to right and wrap; its height follows its width.
class TTodayCardArea : public QWidget {
public:
    TTodayCardArea(TTodayPage& page, QWidget* parent) : QWidget(parent), FPage(page)
    {
        setObjectName(QStringLiteral("TodayCards"));
        setFixedHeight(CardHeight);
    }
    // The child widgets are the only record of the cards, in the order they were added; layout,
    // height and the comparison in SetCards all read them from here.
    QList<TTodayCardWidget*> Cards() const { return findChildren<TTodayCardWidget*>(Qt::FindDirectChildrenOnly); }
    void Clear()
    {
        // Deleted at once and not later, so that Cards() no longer finds the old ones when the new
        // ones are added and laid out.
        for (TTodayCardWidget* card : Cards())
            delete card;
    }
    void Add(const TTodayCard& card)
    {
        auto* widget = new TTodayCardWidget(card, this, [&page = FPage](TTodayGo go) { page.CardClick(go); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        widget->show();
        LayOut();
    }
    // Places the cards in rows, in the order they were added, at the zoom now shown.
    void LayOut()
    {
        // The same column rule as in TodayCardsHeight. With 4 columns the sixth card has i = 5 and
        // goes to column 1 of row 1, at 236 and 136 units.
        const int columns = std::max(1, (WidthUnits() + CardGap) / CardStepX);
        int i = 0;
        for (TTodayCardWidget* card : Cards()) {
            card->move(ToPixels((i % columns) * CardStepX), ToPixels((i / columns) * CardStepY));
            ++i;
        }
    }
    // The width in whole units (rounded down, so that the cards it holds fit). Only the
    // part the page's scroll area shows counts: the list's columns may make the page wider.
    int WidthUnits() const
    {
        const int shown = FShown ? std::min(width(), FShown->width()) : width();
        const double scale = ContentZoomScale();
        // The tiny addition keeps a division that comes out as 927.9999999 from being rounded down
        // to 927, which would cost a whole column. A scale of 0 leaves the width in pixels.
        return scale > 0 ? int(std::floor(shown / scale + 1e-6)) : shown;
    }
    // The part of the page that is shown; the cards follow its width.
    void FollowShownWidth(QWidget* shown)
    {
        FShown = shown;
        // The content can stay wider than the view because of the list's columns; the view's width
        // then changes without a resize of this area, so its resizes are watched as well.
        shown->installEventFilter(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        LayOut();
        // Fitting changes this area's height and so brings another resize; FitTodayCards ends the
        // circle by doing nothing once the height is right.
        FPage.FitTodayCards();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FShown && event->type() == QEvent::Resize) {
            LayOut();
            FPage.FitTodayCards();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    TTodayPage& FPage;
    // Becomes null when the view is destroyed, and WidthUnits then goes by this area's own width.
    QPointer<QWidget> FShown;
};

// ---- the rows ---------------------------------------------------------------------

namespace {

// Paints a Needs-a-look row: the dot, the name, the customer and the reason.
class TNeedsDelegate : public QStyledItemDelegate {
public:
    TNeedsDelegate(const TTodayPage& page, QObject* parent) : QStyledItemDelegate(parent), FPage(page) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Only the height counts here, the list stretches its rows to its own width.
        return QSize(0, ToPixels(RowHeight));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The list items carry no text: a row is painted from the page's rows by its number. The
        // check below covers a paint that comes while the list and the rows differ in length.
        const QList<TNeedRow>& rows = FPage.NeedRows();
        if (index.row() < 0 || index.row() >= rows.size())
            return;
        const TNeedRow& row = rows[index.row()];
        painter->save();
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, ToQColor(ThemeAccentWashColor()));
        const QRect r = option.rect;
        // The columns in units, at the zoom now shown (the header's labels follow the same zoom).
        int x = r.left() + ToPixels(RowPadding);
        DrawLine(*painter, QRect(x, r.top(), ToPixels(DotWidth), r.height()), QStringLiteral("●"),
                 PixelFont(option.font, 12, false), row.Online ? ThemeGoodColor() : ThemeMutedTextColor());
        x = r.left() + ToPixels(RowPadding + DotWidth);
        const QFont plain = PixelFont(option.font, 13, false);
        // The 8 units taken off keep a name that was cut short from touching the customer beside
        // it.
        DrawLine(*painter, QRect(x, r.top(), ToPixels(NameWidth - 8), r.height()), row.Name,
                 PixelFont(option.font, 13, true), ThemeTextColor());
        x = r.left() + ToPixels(RowPadding + DotWidth + NameWidth);
        DrawLine(*painter, QRect(x, r.top(), ToPixels(CustomerWidth - 8), r.height()), row.Customer, plain,
                 ThemeTextColor());
        x = r.left() + ToPixels(RowPadding + DotWidth + NameWidth + CustomerWidth);
        // In a very narrow row the column would start behind the right edge, and the width must
        // not become negative.
        DrawLine(*painter, QRect(x, r.top(), std::max(0, r.right() - x - ToPixels(4)), r.height()), row.Reason, plain,
                 row.Bad ? ThemeBadColor() : ThemeWarnColor());
        painter->restore();
    }

private:
    const TTodayPage& FPage;
};

}  // namespace

// ---- the page -----------------------------------------------------------------------

TTodayPage::TTodayPage(TPageWindow& form, QWidget* parent) : QWidget(parent), FForm(form)
{
    setObjectName(QStringLiteral("TodayPage"));
    BuildParts();
    // The cards are placed and the rows drawn in units: each zoom step places them anew.
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, [this] { ZoomChanged(); });
}

// The cards are placed first and their area is fitted after that. The list has to lay out its
// items again because the row height from the delegate depends on the zoom; a repaint alone would
// keep the old heights.
void TTodayPage::ZoomChanged()
{
    FCards->LayOut();
    FitTodayCards();
    FNeedsList->doItemsLayout();
    FNeedsList->viewport()->update();
}

TTodayPage* TTodayPage::Build(TPageWindow& form)
{
    QWidget* tab = form.AddPage(QStringLiteral("Today"));
    QWidget* body = form.AddPageBody(tab);
    auto* page = new TTodayPage(form, body);
    body->layout()->addWidget(page);
    // The page is the receiver of the connection, so the connection ends with the page and the
    // captured pointer is not used after that.
    QObject::connect(form.Events(), &TWindowEvents::StoreChanged, page, [page](int what) { page->StoreChanged(what); });
    return page;
}

void TTodayPage::BuildParts()
{
    // The page scrolls when its cards and the shortest list do not fit.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Zoomed in, the list's columns may be wider than the page: it scrolls sideways then.
    QScrollArea* scroll = NewPageScroll(this, QStringLiteral("TodayScroll"), true);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on; the page's colour shows through
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Not a structured binding: the button maker below captures the row.
    const TFixedRow buttonsRow = NewFixedRow(content, 36, 8);
    QWidget* buttons = buttonsRow.Row;
    QHBoxLayout* buttonRow = buttonsRow.Line;
    auto addButton = [&](const QString& caption, int width, const QString& hint) {
        auto* button = new QPushButton(caption, buttons);
        button->setObjectName(caption);
        button->setFixedWidth(width);
        button->setToolTip(hint);
        buttonRow->addWidget(button);
        return button;
    };
    QPushButton* refresh = addButton(QStringLiteral("Refresh"), 120, QStringLiteral("Counts the computers again"));
    QPushButton* sync = addButton(QStringLiteral("Sync from Syncro"), 160,
                                  QStringLiteral("Reads the computers from Syncro again now"));
    buttonRow->addStretch(1);
    connect(refresh, &QPushButton::clicked, this, [this] { FForm.RefreshToday(); });
    connect(sync, &QPushButton::clicked, this, [this] { SyncNowClick(); });
    layout->addWidget(buttons);
    layout->addSpacing(16);

    FCards = new TTodayCardArea(*this, content);
    // The view is the part of the page really seen, so the cards wrap by its width and not by that
    // of the wider content.
    FCards->FollowShownWidth(scroll->viewport());
    layout->addWidget(FCards);
    layout->addSpacing(20);

    auto [titleRow, titleLayout] = NewFixedRow(content, 28);
    QLabel* title = NewLabel(titleRow, QStringLiteral("Needs a look"), 15, ThemeTextColor(), true,
                             TLabelForm().Height(28).Hint(QStringLiteral(
                                 "Computers with a possible problem, the worst first. Click one to open "
                                 "it on the Computers page.")));
    title->setFixedWidth(140);
    titleLayout->addWidget(title);
    FNeedsCount = NewLabel(titleRow, QString(), 13, ThemeMutedTextColor(), false,
                           TLabelForm().Height(28).Hint(
                               QStringLiteral("How many computers have a possible problem (limits in Settings)")));
    FNeedsCount->setObjectName(QStringLiteral("TodayNeedsCount"));
    titleLayout->addWidget(FNeedsCount, 1);
    layout->addWidget(titleRow);

    auto* header = new QWidget(content);
    header->setFixedHeight(22);
    auto* headerLayout = new QHBoxLayout(header);
    // The left margin is the padding plus the dot, so that the first caption stands above the
    // names.
    headerLayout->setContentsMargins(RowPadding + DotWidth, 0, 0, 0);
    headerLayout->setSpacing(0);
    auto addColumn = [&](const QString& caption, int width, const QString& hint) {
        QLabel* label =
            NewLabel(header, caption, 12, ThemeMutedTextColor(), true, TLabelForm().Height(22).Hint(hint));
        if (width > 0)
            label->setFixedWidth(width);
        // A width of 0 marks the column that takes the space left over, as the painted reason
        // does.
        headerLayout->addWidget(label, width > 0 ? 0 : 1);
    };
    addColumn(QStringLiteral("Computer"), NameWidth, QStringLiteral("The computer; the dot is green when it is online"));
    addColumn(QStringLiteral("Customer"), CustomerWidth, QStringLiteral("The customer the computer belongs to"));
    addColumn(QStringLiteral("Why"), 0,
              QStringLiteral("Its worst possible problem: red needs attention, amber is worth a look. Rest the mouse "
                             "on a row to see all of them."));
    layout->addWidget(header);

    FNeedsList = new QListWidget(content);
    FNeedsList->setMinimumHeight(ShortestList);
    // The page itself scrolls sideways, header and rows together; a bar of the list's own would
    // move the rows away from their captions.
    FNeedsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FNeedsList->setObjectName(QStringLiteral("TodayNeedsList"));
    FNeedsList->setToolTip(QStringLiteral("Click a computer to open it on the Computers page"));
    FNeedsList->setSelectionMode(QAbstractItemView::NoSelection);
    // Holds because the delegate gives every row the same height; it lets the list measure one row
    // instead of all.
    FNeedsList->setUniformItemSizes(true);
    // The delegate paints a wash on the row under the pointer, for which moves must be reported
    // with no button held down.
    FNeedsList->setMouseTracking(true);
    FNeedsList->setItemDelegate(new TNeedsDelegate(*this, FNeedsList));
    connect(FNeedsList, &QListWidget::clicked, this, [this](const QModelIndex& index) { NeedsItemClick(index.row()); });
    layout->addWidget(FNeedsList, 1);
}

namespace {

// The counts and Needs facts of a new list, read with the health settings of the moment.
struct TTodayListPart : TListPart {
    // A copy of the settings the part was made with. The page compares it with the present ones
    // before it uses the counts or rows.
    TAppSettings Settings;
    TTodayListCounts Counts;
    // Kept beside Shown so that the rows can be judged again from here once time has made Shown
    // out of date.
    TTodayNeedFacts Needs;
    TTodayNeedsShown Shown;  // the list as shown when the part was made
    int SummaryAsked = 0;    // the summary read the part started (the page's number); 0: none
};

// InstallTodayListPart registers the part under this name and the page asks for it by the same
// one.
const QString kTodayPart = QStringLiteral("today");

}  // namespace

// Decides whether a summary or a new list is drawn now or left for the next showing. A pop-out
// window never counts as in front.
bool TTodayPage::InFront() const
{
    return !FForm.IsPopOut() && FForm.Tabs() && FForm.Tabs()->currentIndex() == piToday;
}

// Asks the server for a new summary and meanwhile shows the kept one if the list has changed since
// the cards were made. Does nothing while the settings give no source of computer data.
void TTodayPage::Refresh()
{
    if (!FForm.Settings().HasComputerData())
        return;
    // Brought to the front after a new list came: that list's counts and rows at once, where
    // its part fits the health settings (else the answer below reads the list once).
    const auto part = FForm.ListPartOfAnyBranchTags<TTodayListPart>(kTodayPart);
    // FCardsList is the serial of the list that the cards were made from; SummaryAnswered sets it
    // to 0 when it keeps an answer without drawing it, which marks the cards as out of date.
    if (FHasSummary && FCardsList != ComputerStore().ListSerial() && part
        && SameHealthSettings(part->Settings, FForm.Settings()))
        ShowKeptSummary();
    // The answer can come after the page is gone, so the callback checks this pointer before it
    // touches anything.
    QPointer<TTodayPage> self(this);
    const int asked = ++FSummaryAsked;
    FForm.RunApi([](TPelidorApi& api) -> std::optional<JsonValue> { return api.GetSummary(); },
                 [self, asked](JsonValue* summary) {
                     if (self)
                         self->SummaryAnswered(asked, summary, QString());
                 });
}

// Prepares a summary read without starting it; the list part starts it once it is made. Address,
// token and number are captured by value now, so the read does not touch the window's settings
// later. An empty result means that no read goes with this list, and StoreChanged then asks for
// one itself.
TTodaySummaryRead TTodayPage::SummaryReadWithList()
{
    const TAppSettings& settings = FForm.Settings();
    if (!InFront() || !settings.HasComputerData())
        return {};
    // The number is taken now and not at the start, so a Refresh made in between gets a higher one
    // and wins.
    const int asked = ++FSummaryAsked;
    return {asked, [base = settings.BackendUrl, token = settings.ApiToken, alive = FForm.Alive(),
                    page = QPointer<TTodayPage>(this), asked] {
                RunOnThread(QStringLiteral("Reading the Today summary"), [=] {
                    const auto read = [&]() -> std::optional<JsonValue> {
                        TPelidorApi api(base, token);
                        return api.GetSummary();
                    };
                    QString error;
                    // A failed read gives an empty value and fills error. The shared pointer lets
                    // the thread's work and the delivery on the UI side hold the same summary
                    // without copying it.
                    auto summary = std::make_shared<JsonValue>(RunCatching(read, error).value_or(JsonValue()));
                    if (ShuttingDown())
                        return;
                    // The page pointer is looked at only inside the delivered call, on the UI
                    // thread, where the page is also destroyed.
                    DeliverToUi(alive, [page, asked, summary, error] {
                        if (page)
                            page->SummaryAnswered(asked, summary.get(), error);
                    });
                });
            }};
}

void TTodayPage::SummaryAnswered(int asked, const JsonValue* summary, const QString& error)
{
    // A failed read counts as answered too, so StoreChanged does not wait for an answer that will
    // not come.
    FSummaryAnswered = std::max(FSummaryAnswered, asked);
    if (!error.isEmpty()) {
        FForm.ShowStatus(error, true);
        return;
    }
    // With reads 4 and 5 under way and 5 answering first, FSummaryShown is 5 and the answer of 4
    // is dropped. A failed read leaves FSummaryShown alone, so an older good answer is still
    // welcome after it.
    if (asked < FSummaryShown)
        return;  // a newer read answered first
    FSummaryShown = asked;
    if (!InFront()) {
        // Kept for the showing, which shows it with the list of then.
        FSummary = summary ? *summary : JsonValue();
        FHasSummary = true;
        // Makes Refresh see the cards as out of date at the next showing, even if the list is
        // still the same.
        FCardsList = 0;
        return;
    }
    ShowSummary(summary);
}

void TTodayPage::StoreChanged(int what)
{
    // Nothing the page shows reads the branch tags; a computer that changed alone shows with
    // the next list or refresh.
    if (what != 0 || !InFront() || ComputerStore().BranchTagsChangedAt())
        return;
    const auto part = FForm.ListPartOfAnyBranchTags<TTodayListPart>(kTodayPart);
    // A part with number 0 started no read, as when the page was not in front while the list was
    // being made, and goes on to the fresh read below.
    if (part && part->SummaryAsked > 0) {
        // The read started with the list shows it when it answers; one that answered before
        // the list was swapped in leaves it to the kept summary.
        if (FSummaryAnswered >= part->SummaryAsked && FHasSummary)
            AfterSwap(TAfterSwap::Show);
        return;
    }
    AfterSwap(TAfterSwap::Read);
}

void TTodayPage::AfterSwap(TAfterSwap what)
{
    // The store's listeners hear the swap first; one call does the newest thing asked.
    const bool queued = FAfterSwap != TAfterSwap::None;
    // The higher value of TAfterSwap wins, so a request already waiting is raised but never
    // lowered by a later, smaller one.
    FAfterSwap = std::max(FAfterSwap, what);
    if (queued)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The request is cleared before the work starts, so one that arrives during the work
            // queues a new call and is not lost.
            const TAfterSwap todo = std::exchange(FAfterSwap, TAfterSwap::None);
            // The call comes from the event loop, through which an exception must not pass, so
            // errors are reported here.
            try {
                if (todo == TAfterSwap::Read)
                    Refresh();
                else if (todo == TAfterSwap::Show)
                    ShowKeptSummary();
            } catch (const std::exception& e) {
                FForm.ReportError(QStringLiteral("Showing the new list on the Today page"), e);
            }
        },
        Qt::QueuedConnection);
}

// Asks every target for its chip, so a new target is covered without a second table to keep.
// Targets without a chip are skipped, and a kind used by several of them is listed once.
QList<TFilterKind> TodayChipKinds()
{
    QList<TFilterKind> kinds;
    for (int go = 0; go < TodayGoCount; ++go) {
        TFilterChip chip;
        if (TodayGoChip(TTodayGo(go), chip) && !kinds.contains(chip.Kind))
            kinds << chip.Kind;
    }
    return kinds;
}

void InstallTodayListPart(TMainFormParts& parts)
{
    // A card's or a row's click sets one chip of these kinds on the Computers page: their
    // values come made with the list, so the click does not read every computer.
    for (const TFilterKind kind : TodayChipKinds())
        if (!parts.ListChipKinds.contains(kind))
            parts.ListChipKinds << kind;
    // Works in two steps: the outer function has the window and copies what is needed from it,
    // while the function it returns gets only the list and its sort keys and does the long reading
    // with those copies.
    parts.ListParts[kTodayPart] = [](TPageWindow& form) -> TListPartWork {
        if (form.IsPopOut())
            return {};
        TTodayPage* page = WorkbenchOf(form).Today;
        // Without a Today page the read is empty and the part is still made, only with no summary
        // read started for it.
        return [settings = form.Settings(), read = page ? page->SummaryReadWithList() : TTodaySummaryRead()](
                   const JsonValue* computers, const TListSortKeys& keys) -> std::shared_ptr<const TListPart> {
            if (!computers || !computers->IsArray())
                return nullptr;
            auto part = std::make_shared<TTodayListPart>();
            part->Settings = settings;
            // The facts come before the counts, because TodayListCounts takes its health counts
            // from them.
            part->Needs = TodayNeedFacts(computers, keys, settings);
            const bool keysFit = keys.Count() == computers->Count();  // else the facts hold nothing
            part->Counts = TodayListCounts(computers, settings, keysFit ? &part->Needs : nullptr);
            if (keysFit)
                part->Shown = TodayNeedsShown(part->Needs, settings, CurrentClock()->Now());
            // Started once the part is made, so that its answer most often finds the list shown.
            if (read.Start) {
                // StoreChanged compares this number with FSummaryAnswered to learn whether the
                // answer was drawn with the list before this one.
                part->SummaryAsked = read.Asked;
                read.Start();
            }
            return part;
        };
    };
}

void TTodayPage::ShowSummary(const JsonValue* summary)
{
    // Guards against the kept summary being passed in itself; a null summary is kept as an empty
    // value.
    if (summary != &FSummary)
        FSummary = summary ? *summary : JsonValue();
    FHasSummary = true;
    ShowKeptSummary();
}

void TTodayPage::ShowKeptSummary()
{
    TComputerStore& store = ComputerStore();
    const TAppSettings& settings = FForm.Settings();
    const auto part = FForm.ListPartOfAnyBranchTags<TTodayListPart>(kTodayPart);
    const JsonValue* summary = &FSummary;
    FCardsList = store.ListSerial();
    // The part's counts spare reading every computer on the UI thread. After a change of the
    // health settings they no longer fit, and TodayCards counts the list anew.
    const TTodayCards cards = part && SameHealthSettings(part->Settings, settings)
                                  ? TodayCardsOf(summary, store.HasData(), &part->Counts, settings)
                                  : TodayCards(summary, store.HasData(), store.Computers(), settings);
    SetCards(cards.Cards);
    if (!cards.SyncFailed.isEmpty())
        FForm.ShowStatus(cards.SyncFailed, true);
    // The cards show their waiting state until that list arrives; its arrival comes back through
    // StoreChanged.
    if (cards.ReadList)
        FForm.RefreshComputersUnlessReading();
    // Comes after SetCards, because the height depends on how many cards there are now.
    FitTodayCards();
    FillNeedsTable();
}

void TTodayPage::SetCards(const QList<TTodayCard>& cards)
{
    // Equal cards are left standing, so a refresh without news neither flickers nor takes the
    // hover off a card.
    if (cards == Cards())
        return;
    FCards->Clear();
    for (const TTodayCard& card : cards)
        AddTodayCard(card);
}

void TTodayPage::AddTodayCard(const TTodayCard& card)
{
    FCards->Add(card);
}

QList<TTodayCard> TTodayPage::Cards() const
{
    QList<TTodayCard> cards;
    for (TTodayCardWidget* card : FCards->Cards())
        cards << card->Card();
    return cards;
}

QWidget* TTodayPage::CardArea() const
{
    return FCards;
}

void TTodayPage::FitTodayCards()
{
    // This is also called from event handlers, through which an exception must not pass into Qt.
    try {
        // In units: the zoom keeper scales the area's height with everything else.
        const int height = TodayCardsHeight(FCards->WidthUnits(), int(FCards->Cards().size()));
        // Setting the height resizes the area, which calls this function again; the check makes
        // that second call end at once.
        if (FCards->minimumHeight() != ToPixels(height) || FCards->maximumHeight() != ToPixels(height))
            SetSizeUnits(FCards, 0, height, QWIDGETSIZE_MAX, height);
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Sizing the Today cards"), e);
    }
}

// Gets the rows in the cheapest way that is still right: the ones made with the list while they
// hold, else the part's facts judged at the present moment, else a full read of the list when no
// part fits the settings.
void TTodayPage::FillNeedsTable()
{
    if (!FNeedsList)
        return;
    TComputerStore& store = ComputerStore();
    const bool hasList = store.HasData();
    const TAppSettings& settings = FForm.Settings();
    const auto part = FForm.ListPartOfAnyBranchTags<TTodayListPart>(kTodayPart);
    const bool withPart = hasList && part && SameHealthSettings(part->Settings, settings);
    QList<TNeedRow> rows;
    int found = 0;
    if (withPart && part->Shown.HoldsAt(CurrentClock()->Now().toUTC().toMSecsSinceEpoch())) {
        rows = part->Shown.Rows;  // made with the list, and no finding has changed since
        found = part->Shown.Count;
    } else {
        TTodayNeeds needs;
        if (withPart) {
            // The empty date asks TodayNeedsOf for the present moment.
            needs = TodayNeedsOf(part->Needs, settings, NeedsRowLimit, QDateTime());
        } else {
            needs.First = TodayNeeds(hasList ? store.Computers() : nullptr, settings);
            needs.Count = int(needs.First.size());
        }
        rows = NeedsRows(needs.First, settings);
        found = needs.Count;
    }
    const QString count = NeedsCountText(hasList, found);
    if (FNeedsCount->text() != count)
        FNeedsCount->setText(count);
    // With equal rows the list is left alone and keeps its scroll position.
    if (rows == FRows)
        return;
    // The delegate paints from FRows by row number, so rows and items must agree again before the
    // next paint; updates stay off while the items are made anew.
    FRows = std::move(rows);
    FNeedsList->setUpdatesEnabled(false);
    FNeedsList->clear();
    for (const TNeedRow& row : FRows) {
        // Given the list as its parent, the item adds itself at the end, so item numbers and
        // places in FRows are the same.
        auto* item = new QListWidgetItem(FNeedsList);
        // Names and findings come from outside: the hint shows them as plain text.
        item->setToolTip(Qt::convertFromPlainText(row.Hint, Qt::WhiteSpaceNormal));
    }
    FNeedsList->setUpdatesEnabled(true);
}

void TTodayPage::CardClick(TTodayGo go)
{
    const int tag = int(go);
    // Keeps out 0 and numbers past the known targets, so nothing but a real target reaches the
    // Computers page.
    if (tag < 1 || tag >= TodayGoCount)
        return;
    // The id 0 stands for no particular computer, unlike a click on a row, which passes the id of
    // its own.
    ShowComputersFor(go, 0, QStringLiteral("Opening the computers of a Today card"));
}

void TTodayPage::NeedsItemClick(int index)
{
    if (index < 0 || index >= FRows.size())
        return;
    // Target and id are handed over by value, since FRows may already be another list when the
    // queued call runs.
    ShowComputersFor(FRows[index].Go, FRows[index].Id, QStringLiteral("Opening a computer from the Today table"));
}

void TTodayPage::ShowComputersFor(TTodayGo go, int id, const QString& what)
{
    // Runs after the click has been handled; the list or the cards may be rebuilt by then.
    QMetaObject::invokeMethod(
        this,
        [this, go, id, what] {
            try {
                // The Computers page is looked up when the call runs and not at the click; if
                // there is none, nothing happens.
                if (TComputersPage* computers = WorkbenchOf(FForm).Computers)
                    computers->ShowComputersFor(go, id);
            } catch (const std::exception& e) {
                FForm.ReportError(what, e);
            }
        },
        Qt::QueuedConnection);
}

void TTodayPage::SyncNowClick()
{
    FForm.SyncNowClick();
}

}  // namespace pelidor
