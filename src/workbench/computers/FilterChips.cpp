/*
 * Works out what the filter controls show and where they stand, without touching a widget: the
 * search-area panel, the list of values to pick from, the filter chips and the wrapping rows.
 * Computer records are first condensed into counted values with lower-cased twins; typed text is
 * then matched against those to make the pick rows, without reading the records again. A picked
 * row's kind, value and match identify a chip, which is the same key used to tick the row. The
 * functions keep no state between calls, and the placing ones work only on the widths they are
 * given.
 */
#include "workbench/computers/FilterChips.h"

#include "core/Basics.h"
#include "platform/Text.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace pelidor {

// ---- search areas ---------------------------------------------------------------

QString AreaButtonCaption(TSearchAreas areas)
{
    int count = 0;
    for (int i = 0; i < SearchAreaCount; ++i)
        if (areas.Contains(TSearchArea(i)))
            ++count;
    if (count == 0)
        return QStringLiteral("Search in: nothing");
    if (count == SearchAreaCount)
        return QStringLiteral("Search in: all");
    return QStringLiteral("Search in: %1 of %2").arg(count).arg(SearchAreaCount);
}

int StoredAreas(TSearchAreas areas)
{
    // The empty set is stored as a value of its own instead of what SearchAreasToInt would give.
    return areas.IsEmpty() ? EmptyAreasStored : SearchAreasToInt(areas);
}

int AreaPanelWidth(int boxWidth)
{
    // The 30 is the left margin, the gap between the two columns and the right margin, 10 each; it
    // must agree with AreaBoxRect.
    return 30 + 2 * std::max(boxWidth, AreaBoxWidth);
}

QRect AreaBoxRect(int area, int boxWidth)
{
    boxWidth = std::max(boxWidth, AreaBoxWidth);
    // Even areas go left and odd ones right, two to a row. With a width of 120, area 3 lands at x
    // 140, y 36.
    return QRect(area % 2 == 0 ? 10 : 20 + boxWidth, (area / 2) * 28 + 8, boxWidth, 24);
}

QRect AreaButtonRect(TAreaButton button)
{
    const int x = button == TAreaButton::abAll ? 10 : button == TAreaButton::abNone ? 104 : 198;
    return QRect(x, 7 * 28 + 40, 84, 26);
}

int DropDownLeft(int openerLeft, int openerRight, int panelWidth, int limit)
{
    // A panel that would pass the limit is lined up with the opener's right edge: an opener from
    // 300 to 400, a panel of 250 and a limit of 500 give 150.
    return openerLeft + panelWidth > limit ? openerRight - panelWidth : openerLeft;
}

// ---- the pick panel ---------------------------------------------------------------

namespace {

// Texts with how often each occurs, in the order met.
QList<TValueCount> CountWeighted(const QList<TValueCount>& texts)
{
    QList<TValueCount> values;
    // Holds indexes, not pointers, because values may move its items as it grows.
    QHash<QString, qsizetype> seen;  // upper-cased text -> index in values
    for (const TValueCount& text : texts) {
        if (text.Text.isEmpty())
            continue;
        // Spellings that differ only in ASCII case are one value, shown as first met: "Red" twice
        // and "RED" three times give "Red" with 5.
        const QString key = AsciiUpper(text.Text);
        const auto found = seen.constFind(key);
        if (found != seen.constEnd()) {
            values[*found].Count += text.Count;
            continue;
        }
        seen.insert(key, values.size());
        values.append(text);
    }
    // Sorting comes last, since it makes the indexes in seen useless. The result is therefore in
    // text order.
    std::sort(values.begin(), values.end(),
              [](const TValueCount& a, const TValueCount& b) { return CompareTextAscii(a.Text, b.Text) < 0; });
    return values;
}

// The one member a kind's values are made of, or null when they come from more.
const char16_t* SoleMember(TFilterKind kind)
{
    switch (kind) {
    case TFilterKind::fkCustomer: return u"customer";
    case TFilterKind::fkOs: return u"os";
    case TFilterKind::fkCpu: return u"cpu";
    default: return nullptr;
    }
}

}  // namespace

QList<TValueCount> CountValues(const QStringList& texts)
{
    QList<TValueCount> once;
    once.reserve(texts.size());
    for (const QString& text : texts)
        once.append({text, 1});
    return CountWeighted(once);
}

namespace {

QStringList LowerTexts(const QList<TValueCount>& values)
{
    // PickRows lowers the typed text by the same default locale; the two must stay alike for
    // matches to be found. Item i here belongs to value i.
    const QLocale locale;
    QStringList lower;
    lower.reserve(values.size());
    for (const TValueCount& value : values)
        lower << locale.toLower(value.Text);
    return lower;
}

bool HasExactTexts(TFilterKind kind)
{
    return kind == TFilterKind::fkOs || kind == TFilterKind::fkCpu;
}

}  // namespace

TPickValues GatherPickValues(const JsonValue* computers, TFilterKind kind)
{
    // Where one member makes the values, each distinct text of it is worked out once.
    const char16_t* member = SoleMember(kind);
    // Keyed by the exact text; spellings differing in case are merged later by CountWeighted. A
    // kind without a sole member skips this and keeps every record.
    QHash<QString, qsizetype> seen;
    QList<const JsonValue*> firsts;
    QList<int> counts;
    // A null list runs no round and gives empty values.
    for (int i = 0; computers && i < computers->Count(); ++i) {
        const JsonValue& record = computers->At(i);
        if (!record.IsObject())
            continue;
        if (member) {
            const QString text = JStr(&record, QStringView(member));
            const auto found = seen.constFind(text);
            if (found != seen.constEnd()) {
                ++counts[*found];
                continue;
            }
            seen.insert(text, firsts.size());
        }
        firsts << &record;
        counts << 1;
    }
    QList<TValueCount> all;
    QList<TValueCount> raw;
    for (qsizetype i = 0; i < firsts.size(); ++i) {
        // A record standing for 5 computers adds 5 to each value it yields, so the counts together
        // can exceed the number of computers.
        for (const QString& value : ChipValuesOf(firsts[i], kind))
            all.append({value, counts[i]});
        if (HasExactTexts(kind))
            raw.append({ChipTextOf(firsts[i], kind), counts[i]});
    }
    TPickValues values;
    values.All = CountWeighted(all);
    values.Raw = CountWeighted(raw);
    values.AllLower = LowerTexts(values.All);
    values.RawLower = LowerTexts(values.Raw);
    return values;
}

QList<TChipPickRow> PickRows(TFilterKind kind, const QString& typed, const TPickValues& values,
                         const QList<TFilterChip>& chips)
{
    const QString text = TrimText(typed);
    const QString low = QLocale().toLower(text);
    QList<TChipPickRow> rows;
    // The row for the typed text itself comes first and keeps the typed case; only the comparison
    // uses the lowered text.
    if (!low.isEmpty())
        rows.append({QStringLiteral("Contains: ") + text, text, TChipMatch::cmContains, true});
    const QString groupFormat = HasExactTexts(kind) ? QStringLiteral("%1 (all)   (%2)") : QStringLiteral("%1   (%2)");
    QSet<QString> groups;
    for (qsizetype i = 0; i < values.All.size(); ++i) {
        const TValueCount& v = values.All[i];
        // Noted before the filter, so an exact text equal to a group's name gets no second row
        // even when typing hides that group.
        groups.insert(AsciiUpper(v.Text));
        if (low.isEmpty() || values.AllLower.value(i).contains(low))
            rows.append({groupFormat.arg(v.Text).arg(v.Count), v.Text, TChipMatch::cmGroup, true});
    }
    for (qsizetype i = 0; i < values.Raw.size(); ++i) {
        const TValueCount& t = values.Raw[i];
        if ((low.isEmpty() || values.RawLower.value(i).contains(low)) && !groups.contains(AsciiUpper(t.Text)))
            rows.append({QStringLiteral("      %1   (%2)").arg(t.Text).arg(t.Count), t.Text, TChipMatch::cmExact, true});
    }
    // The tick goes into the caption only; Value stays as it is for comparing with chips.
    for (TChipPickRow& row : rows)
        for (const TFilterChip& chip : chips)
            if (chip.Kind == kind && chip.Match == row.Match && SameTextAscii(chip.Value, row.Value)) {
                row.Caption.prepend(QStringLiteral("\u2713 "));
                break;
            }
    // A placeholder with an empty value, which PickChipInto would turn down.
    if (rows.isEmpty())
        rows.append({QStringLiteral("Nothing matches"), QString(), TChipMatch::cmGroup, false});
    return rows;
}

int PickPanelHeight(int rows)
{
    // The panel stops growing at 12 rows.
    return std::min(rows, 12) * PickRowHeight + 8;
}

bool PickChipInto(QList<TFilterChip>& chips, TFilterKind kind, const QString& value, TChipMatch match)
{
    // Blank values are the one case that returns false, and the chips stay untouched.
    if (TrimText(value).isEmpty())
        return false;
    bool matched = false;
    // Walks backwards so that removing a chip does not shift those still to be looked at. Picking
    // goes round in steps: a missing chip is added active, an active one is removed, an inactive
    // one becomes active.
    for (qsizetype i = chips.size() - 1; i >= 0; --i) {
        TFilterChip& chip = chips[i];
        if (chip.Kind != kind || chip.Match != match || !SameTextAscii(chip.Value, value))
            continue;
        matched = true;
        if (chip.Active)
            chips.removeAt(i);
        else
            chip.Active = true;
    }
    if (!matched) {
        TFilterChip chip;
        chip.Kind = kind;
        chip.Value = value;
        chip.Active = true;
        chip.Match = match;
        chips.append(chip);
    }
    return true;
}

// ---- kept chips and the chip rows -------------------------------------------------------

QList<TFilterChip> LoadChipTexts(const QStringList& texts)
{
    QList<TFilterChip> chips;
    for (const QString& text : texts) {
        TFilterChip chip;
        if (!ParseFilterChip(text, chip))
            continue;
        // Two status values are turned into fkSyncro group chips, so "not in Syncro" becomes "No"
        // of that kind. Other status chips pass unchanged.
        if (chip.Kind == TFilterKind::fkStatus) {
            const bool notIn = SameTextAscii(chip.Value, u"not in Syncro");
            if (notIn || SameTextAscii(chip.Value, u"check")) {
                chip.Kind = TFilterKind::fkSyncro;
                chip.Value = notIn ? QStringLiteral("No") : QStringLiteral("Check");
                chip.Match = TChipMatch::cmGroup;
            }
        }
        // Compared after that conversion, so a status "check" is dropped when a Syncro "Check" is
        // already kept. The first one wins.
        const bool twice = std::any_of(chips.cbegin(), chips.cend(), [&](const TFilterChip& kept) {
            return kept.Kind == chip.Kind && SameTextAscii(kept.Value, chip.Value);
        });
        if (!twice)
            chips.append(chip);
    }
    return chips;
}

QStringList ChipTexts(const QList<TFilterChip>& chips)
{
    QStringList texts;
    for (const TFilterChip& chip : chips)
        texts << FilterChipText(chip);
    return texts;
}

int PillWidth(double captionWidth)
{
    // Rounded up so a fraction of a pixel is not cut off: 100.2 gives 165. Captions above 356 meet
    // the cap of 420.
    return std::min(int(std::ceil(captionWidth)) + 64, 420);
}

namespace {

// Left to right; a control that would pass the width starts a new row (unless it is the
// first of its row). Returns the top of the last row.
int FlowRows(const QList<int>& widths, int width, int gap, int rowStep, QList<QPoint>& places)
{
    int x = 0;
    int y = 0;
    for (const int w : widths) {
        if (x > 0 && x + w > width) {
            x = 0;
            y += rowStep;
        }
        places << QPoint(x, y);
        x += w + gap;
    }
    return y;
}

}  // namespace

TChipPlaces PlaceChips(const QList<int>& widths, int width)
{
    TChipPlaces places;
    // Widths 100, 90 and 50 in a width of 200 put the first two at x 0 and 106 and the third on a
    // new row; the height is then 64. No chips at all still give 34.
    const int lastRow = FlowRows(widths, std::max(width, 200), 6, 30, places.Places);
    for (QPoint& place : places.Places)
        place.ry() += 2;
    places.Height = lastRow + 34;
    return places;
}

TFilterRowPlaces PackFilterRow(int width, const QList<int>& least)
{
    TFilterRowPlaces places;
    const auto fillRow = [&](qsizetype from, qsizetype to, int y) {
        int used = 0;
        for (qsizetype i = from; i < to; ++i)
            used += least[i] + (i > from ? 8 : 0);
        // An edit whose least width is more than the row has nothing to share out and keeps that
        // width, passing the edge.
        const int spare = std::max(width - used, 0);
        int x = 0;
        int given = 0;
        // Spare room is shared in proportion to the least widths. Two edits of 100 in a width of
        // 300 leave 92: the first gets 44, the last 48, and the row ends exactly at 300.
        for (qsizetype i = from; i < to; ++i) {
            // The last edit takes what rounding left over.
            const int share = i + 1 == to ? spare - given : int(qint64(spare) * least[i] / std::max(used, 1));
            given += share;
            places.Rects << QRect(x, y, least[i] + share, 30);
            x += least[i] + share + 8;
        }
    };
    qsizetype start = 0;
    int x = 0;
    int y = 0;
    for (qsizetype i = 0; i < least.size(); ++i) {
        // A row is filled only once the next edit is known not to fit, because the sharing needs
        // all its members. The test on start keeps a too wide edit from leaving an empty row
        // before it.
        if (i > start && x + least[i] > width) {
            fillRow(start, i, y);
            start = i;
            x = 0;
            y += 34;
        }
        x += least[i] + 8;
    }
    // The loop never closes the last row, so it is filled here; an empty list adds nothing and
    // gives a height of 30.
    fillRow(start, least.size(), y);
    places.Height = y + 30;
    return places;
}

}  // namespace pelidor
