/*
 * Decides which computer records of a list pass a search query and a set of filter chips, and
 * turns chips into text and back. The free functions judge one JSON record directly, while
 * TComputerFilter answers from data prepared for the whole list. Build splits each row's folded
 * search text into slots, which hold their distinct values as UTF-8 plus a number per row; the
 * chip cells of a kind are made when first asked for. Filter runs the chips first, then looks for
 * the words in the distinct values. Rows point into the caller's JSON, so Build comes first and a
 * changed record needs Update or UpdateBranchTags.
 */
#include "computers/ComputerFilter.h"

#include "computers/BranchTags.h"
#include "computers/HealthFindings.h"
#include "core/Basics.h"
#include "platform/Text.h"

#include <QLocale>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pelidor {

namespace {

// Goes by the default locale, so both sides of a "contains" test must pass through here to compare
// alike.
QString Lower(const QString& text)
{
    return QLocale().toLower(text);
}

// Kinds whose value ChipsSummary shows with the caption in front, as in "Remote: ..."; the other
// kinds show the bare value.
bool ShowsCaption(TFilterKind kind)
{
    return kind == TFilterKind::fkRemote || kind == TFilterKind::fkBitLocker || kind == TFilterKind::fkSyncro
           || kind == TFilterKind::fkScreenConnect;
}

}  // namespace

// ---- chips --------------------------------------------------------------------

QString FilterKindCaptions(TFilterKind kind)
{
    // FilterChipText writes these captions and ParseFilterChip looks kinds up by them, so changing
    // one makes chip texts written earlier unreadable.
    switch (kind) {
    case TFilterKind::fkCustomer: return QStringLiteral("Customer");
    case TFilterKind::fkStatus: return QStringLiteral("Status");
    case TFilterKind::fkOs: return QStringLiteral("OS");
    case TFilterKind::fkCpu: return QStringLiteral("CPU");
    case TFilterKind::fkRemote: return QStringLiteral("Remote");
    case TFilterKind::fkBitLocker: return QStringLiteral("BitLocker");
    case TFilterKind::fkSyncro: return QStringLiteral("In Syncro");
    case TFilterKind::fkScreenConnect: return QStringLiteral("In ScreenConnect");
    case TFilterKind::fkProblem: return QStringLiteral("Problem");
    }
    return {};
}

// The order in which ChipsSummary looks for a kind to show; matching goes by the enum's numbers
// instead. An entry left out would silently become the kind numbered 0.
const std::array<TFilterKind, FilterKindCount> FilterKindOrder = {
    TFilterKind::fkCustomer, TFilterKind::fkOs,     TFilterKind::fkStatus,
    TFilterKind::fkProblem,  TFilterKind::fkCpu,    TFilterKind::fkRemote,
    TFilterKind::fkBitLocker, TFilterKind::fkSyncro, TFilterKind::fkScreenConnect,
};

// The one value a record is grouped under. For Remote and Problem it asks ChipValuesOf, which in
// turn asks here for the other kinds; a kind must have its own branch in one of the two, or they
// would call each other without end.
QString ChipGroupValueOf(const JsonValue* record, TFilterKind kind)
{
    switch (kind) {
    case TFilterKind::fkCustomer: {
        // A blank customer gets a name of its own, so that records without one can be picked by a
        // chip too.
        const QString customer = TrimText(JStr(record, u"customer"));
        return customer.isEmpty() ? QStringLiteral("(no customer)") : customer;
    }
    case TFilterKind::fkStatus: return ComputerStatus(record);
    case TFilterKind::fkOs: return OsShortName(JStr(record, u"os"));
    case TFilterKind::fkCpu: return CpuShortName(JStr(record, u"cpu"));
    case TFilterKind::fkRemote:
    // constFirst needs a list with at least one entry, which ChipValuesOf provides through its
    // "(no ...)" entries.
    case TFilterKind::fkProblem: return ChipValuesOf(record, kind).constFirst();
    case TFilterKind::fkBitLocker: return BitLockerKeyText(record);
    case TFilterKind::fkSyncro: return PresenceLabel(record, QStringLiteral("syncro"));
    case TFilterKind::fkScreenConnect: return PresenceLabel(record, QStringLiteral("screenconnect"));
    }
    return {};
}

// The values a group chip is compared with. The list has at least one entry, and its first entry
// serves as the group value of Remote and Problem.
QStringList ChipValuesOf(const JsonValue* record, TFilterKind kind)
{
    QStringList values;
    if (kind == TFilterKind::fkProblem) {
        values = HealthFindingNames(record);
        if (values.isEmpty())
            values.append(QStringLiteral("(no problem)"));
    } else if (kind == TFilterKind::fkRemote) {
        for (int tool = 0; tool < RemoteToolCount; ++tool)
            if (HasRemoteTool(record, tool))
                values.append(RemoteToolCaptions(tool));
        if (values.isEmpty())
            values.append(QStringLiteral("(no remote access)"));
    } else {
        values.append(ChipGroupValueOf(record, kind));
    }
    return values;
}

// The text that exact and "contains" chips look at: the full OS or CPU text where the group value
// is the short name, and for Remote and Problem all values joined, so an exact chip there has to
// name the whole list, as in "A, B".
QString ChipTextOf(const JsonValue* record, TFilterKind kind)
{
    switch (kind) {
    case TFilterKind::fkOs: return TrimText(JStr(record, u"os"));
    case TFilterKind::fkCpu: return TrimText(JStr(record, u"cpu"));
    case TFilterKind::fkRemote:
    case TFilterKind::fkProblem: return ChipValuesOf(record, kind).join(QStringLiteral(", "));
    default: return ChipGroupValueOf(record, kind);
    }
}

// Judges one chip without looking at its Active flag; MatchesChips leaves out the inactive ones.
// CellPasses applies the same rules to prepared cells, so a change here belongs there as well.
bool MatchesChip(const JsonValue* record, const TFilterChip& chip)
{
    switch (chip.Match) {
    case TChipMatch::cmExact: return SameTextAsciiCase(ChipTextOf(record, chip.Kind), chip.Value);
    case TChipMatch::cmContains: {
        const QString needle = Lower(TrimText(chip.Value));
        // Every text contains the empty string, so without this test a blank "contains" chip would
        // let all records through.
        if (needle.isEmpty())
            return false;
        // The short name is searched as well, since it need not be a part of the full text.
        return Lower(ChipTextOf(record, chip.Kind)).contains(needle)
               || Lower(ChipGroupValueOf(record, chip.Kind)).contains(needle);
    }
    case TChipMatch::cmGroup:
        for (const QString& value : ChipValuesOf(record, chip.Kind))
            if (SameTextAsciiCase(value, chip.Value))
                return true;
        return false;
    }
    return false;
}

bool MatchesChips(const JsonValue* record, const QList<TFilterChip>& chips)
{
    // Chips of one kind are alternatives, and the kinds must all agree: with customers A and B and
    // one OS chip active, a record needs A or B, and that OS. A kind without an active chip asks
    // nothing, so no chips at all means a pass.
    for (int k = 0; k < FilterKindCount; ++k) {
        bool any = false;
        bool matched = false;
        for (const TFilterChip& chip : chips) {
            if (!chip.Active || int(chip.Kind) != k)
                continue;
            any = true;
            if (MatchesChip(record, chip)) {
                matched = true;
                break;
            }
        }
        if (any && !matched)
            return false;
    }
    return true;
}

bool AnyChipActive(const QList<TFilterChip>& chips)
{
    for (const TFilterChip& chip : chips)
        if (chip.Active)
            return true;
    return false;
}

QString ChipsSummary(const QList<TFilterChip>& chips)
{
    // Only the first kind in this order that has an active chip is described; chips of later kinds
    // do not show in the summary.
    for (const TFilterKind kind : FilterKindOrder) {
        QStringList texts;
        for (const TFilterChip& chip : chips) {
            if (!chip.Active || chip.Kind != kind)
                continue;
            QString text = TrimText(chip.Value);
            // The quotes tell a searched piece of text from a whole value.
            if (chip.Match == TChipMatch::cmContains)
                text = QLatin1Char('"') + text + QLatin1Char('"');
            if (ShowsCaption(kind))
                text = FilterKindCaptions(kind) + QStringLiteral(": ") + text;
            texts.append(text);
        }
        if (texts.isEmpty())
            continue;
        if (texts.size() == 1)
            return texts[0];
        if (texts.size() == 2)
            return texts[0] + QStringLiteral(", ") + texts[1];
        // Three active customers A, B and C give "A + 2 more".
        return texts[0] + QStringLiteral(" + ") + QString::number(texts.size() - 1) + QStringLiteral(" more");
    }
    return {};
}

QString FilterChipCaption(const TFilterChip& chip)
{
    const QString caption = FilterKindCaptions(chip.Kind);
    switch (chip.Match) {
    case TChipMatch::cmExact: return caption + QStringLiteral(": ") + chip.Value;
    case TChipMatch::cmContains: return caption + QStringLiteral(" contains: ") + chip.Value;
    case TChipMatch::cmGroup: break;
    }
    QString text = caption + QStringLiteral(": ") + chip.Value;
    // A group chip on a short name covers all the full texts that shorten to it, hence "(all)".
    if (chip.Kind == TFilterKind::fkOs || chip.Kind == TFilterKind::fkCpu)
        text += QStringLiteral(" (all)");
    return text;
}

QString FilterChipText(const TFilterChip& chip)
{
    // Writes state, caption and value with bars between, and a mark before the value for exact and
    // "contains": an active OS chip that contains "win" becomes "on|OS|~win". ParseFilterChip
    // reads this form.
    QString text = chip.Active ? QStringLiteral("on|") : QStringLiteral("off|");
    text += FilterKindCaptions(chip.Kind);
    text += QLatin1Char('|');
    if (chip.Match == TChipMatch::cmExact)
        text += QLatin1Char('=');
    else if (chip.Match == TChipMatch::cmContains)
        text += QLatin1Char('~');
    // The value comes last, so it may hold bars itself: the parser splits at the first two only.
    return text + chip.Value;
}

bool ParseFilterChip(const QString& text, TFilterChip& chip)
{
    // The chip is reset first and filled along the way, so after a return of false it may be
    // partly filled and is not to be used.
    chip = TFilterChip();
    const qsizetype first = text.indexOf(u'|');
    if (first < 0)
        return false;
    const qsizetype second = text.indexOf(u'|', first + 1);
    if (second < 0)
        return false;
    const QString state = text.left(first);
    const QString caption = text.mid(first + 1, second - first - 1);
    QString value = text.mid(second + 1);
    // In "on|OS|~win" the value part is "~win": the mark selects cmContains and is cut off,
    // leaving "win". Without a mark the Match of a fresh TFilterChip stays.
    if (value.startsWith(u'~')) {
        chip.Match = TChipMatch::cmContains;
        value.remove(0, 1);
    } else if (value.startsWith(u'=')) {
        chip.Match = TChipMatch::cmExact;
        value.remove(0, 1);
    }
    // Tested after the mark is removed, so a mark with nothing behind it is refused too.
    if (value.isEmpty())
        return false;
    chip.Value = value;
    // Any state other than "on" gives an inactive chip, not a failure.
    chip.Active = SameTextAsciiCase(state, u"on");
    for (int k = 0; k < FilterKindCount; ++k)
        if (SameTextAsciiCase(FilterKindCaptions(TFilterKind(k)), caption)) {
            chip.Kind = TFilterKind(k);
            return true;
        }
    return false;
}

// ---- the filter state of a list ---------------------------------------------------

namespace {

// True for proper pairs as well as lone halves: any text with a character above U+FFFF takes the
// UTF-16 way.
bool HasSurrogate(QStringView text)
{
    for (const QChar c : text)
        if (c.isSurrogate())
            return true;
    return false;
}

// The first place of the word's bytes in the text, or nullptr. Sixteen places are tried at
// once: where the word's first and last bytes both stand, the bytes between are compared.
const char* Find(const char* text, qsizetype size, const QByteArray& word)
{
    const qsizetype length = word.size();
    const char* bytes = word.constData();
    // An empty word is found at the start, even of an empty text.
    if (length == 0)
        return text;
    // One byte has no separate last byte, and the length - 2 of the block search below would be
    // negative.
    if (length == 1)
        return static_cast<const char*>(std::memchr(text, bytes[0], size_t(size)));
    if (length > size)
        return nullptr;
    qsizetype at = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(bytes[0]);
    const __m128i last = _mm_set1_epi8(bytes[length - 1]);
    // The second load reads up to at + length - 1 + 15, and the bound keeps it inside the text.
    // With length 5 and size 30 the block at 0 is tried (20 <= 30), the one at 16 is not (36 >
    // 30), and the plain loop goes on from 16.
    for (; at + length - 1 + 16 <= size; at += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + length - 1));
        // Bit i is set where the word's first byte stands at at + i and its last byte at at + i +
        // length - 1.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        while (mask != 0) {
            // The lowest bit is the earliest place. LookFor relies on getting the first find, as
            // it moves forward through the pool.
            const int bit = __builtin_ctz(mask);
            // Both end bytes are known to match, so only the length - 2 between them are compared;
            // for a two-byte word that is none, and memcmp gives 0.
            if (std::memcmp(text + at + bit + 1, bytes + 1, size_t(length - 2)) == 0)
                return text + at + bit;
            mask &= mask - 1;
        }
    }
#endif
    // Takes the places too near the end for a full block, or all of them where there is no SSE2.
    for (; at + length <= size; ++at)
        if (text[at] == bytes[0] && std::memcmp(text + at, bytes, size_t(length)) == 0)
            return text + at;
    return nullptr;
}

bool Holds(const std::string& text, const QByteArray& word)
{
    return Find(text.data(), qsizetype(text.size()), word) != nullptr;
}

// UTF-8 of the text, added to out; a lone surrogate is written as U+FFFD (such a row is
// matched by its UTF-16 text).
void AppendUtf8(QStringView text, QByteArray& out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        // A proper pair becomes one character, and the extra step of i skips its second half.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        // U+00E9 takes two bytes: 0xC0 | 3 gives 0xC3 here, and the shared last line adds 0x80 |
        // 0x29, which is 0xA9.
        if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
        }
        out += char(0x80 | (c & 0x3F));
    }
}

// Whether a text passes the words of a query: none of the excluded ones, and every word
// of one group of the included ones (when there is any); holdsExcluded(i) and
// holdsIncluded(group, i) say whether the text holds that word.
template <typename Excluded, typename Included>
bool PassesWords(size_t excludes, const std::vector<std::vector<QByteArray>>& includes, Excluded holdsExcluded,
                 Included holdsIncluded)
{
    for (size_t i = 0; i < excludes; ++i)
        if (holdsExcluded(i))
            return false;
    // Without included words, holding none of the excluded ones is enough.
    if (includes.empty())
        return true;
    for (size_t group = 0; group < includes.size(); ++group) {
        bool all = true;
        // Stops at the first missing word, since asking for a word may mean searching the row's
        // text. A group without words counts as held.
        for (size_t i = 0; all && i < includes[group].size(); ++i)
            all = holdsIncluded(group, i);
        if (all)
            return true;
    }
    return false;
}

}  // namespace

// ---- each row's number of a value

void TComputerFilter::TRowNumbers::Resize(size_t rows)
{
    // Puts all rows on number 0, which in each slot is the empty value that Build enters first.
    FBytes.assign(rows * size_t(FWidth), 0);
}

inline quint32 TComputerFilter::TRowNumbers::At(size_t row) const
{
    // The numbers lie packed in a byte array, so the wider ones are copied out instead of being
    // read through a cast pointer.
    switch (FWidth) {
    case 1: return FBytes[row];
    case 2: {
        quint16 number;
        std::memcpy(&number, &FBytes[2 * row], 2);
        return number;
    }
    default: {
        quint32 number;
        std::memcpy(&number, &FBytes[4 * row], 4);
        return number;
    }
    }
}

template <typename T>
void TComputerFilter::TRowNumbers::Widen()
{
    // At reads with the old FWidth, so the width may change only after all rows are copied.
    const size_t rows = FBytes.size() / size_t(FWidth);
    std::vector<quint8> wider(rows * sizeof(T));
    for (size_t row = 0; row < rows; ++row) {
        const T number = T(At(row));
        std::memcpy(&wider[row * sizeof(T)], &number, sizeof(T));
    }
    FBytes = std::move(wider);
    FWidth = int(sizeof(T));
}

void TComputerFilter::TRowNumbers::Set(size_t row, quint32 number)
{
    // The width grows for all rows at once and does not shrink again: 300 in a one-byte array
    // makes every number two bytes wide. The larger limit is tested first, so 70000 goes from one
    // byte straight to four.
    if (number > 0xFFFFu && FWidth < 4)
        Widen<quint32>();
    else if (number > 0xFFu && FWidth < 2)
        Widen<quint16>();
    switch (FWidth) {
    case 1: FBytes[row] = quint8(number); break;
    case 2: {
        const quint16 narrow = quint16(number);
        std::memcpy(&FBytes[2 * row], &narrow, 2);
        break;
    }
    default: std::memcpy(&FBytes[4 * row], &number, 4); break;
    }
}

// ---- the distinct values of a slot

inline QByteArrayView TComputerFilter::TSlot::Value(quint32 value) const
{
    // Ends holds where each value stops in the pool: with Ends 0, 3, 8, value 2 is the bytes 3 to
    // 7. The view points into Pool and is good only until the pool next grows.
    const quint32 from = value == 0 ? 0 : Ends[value - 1];
    return QByteArrayView(Pool.constData() + from, qsizetype(Ends[value] - from));
}

void TComputerFilter::TSlot::MakeIndex(size_t room)
{
    // The size is a power of two, so that the mask can replace a division, and at least twice the
    // room, so that a probe meets a free place: room 20 gives 64.
    size_t size = 16;
    while (size < 2 * room)
        size *= 2;
    Index.assign(size, 0);
    const size_t mask = size - 1;
    for (quint32 value = 0; value < quint32(Ends.size()); ++value) {
        size_t at = qHash(Value(value)) & mask;
        while (Index[at] != 0)
            at = (at + 1) & mask;
        // Stored one higher than the value's number, because 0 marks a free place.
        Index[at] = value + 1;
    }
}

// Returns the number of these bytes in the slot, entering them if they are new, or kNoRoom if they
// cannot be numbered. Numbers already given out stay as they are, since the pool is only added to.
quint32 TComputerFilter::TSlot::Add(QByteArrayView bytes)
{
    // Build drops the index once the rows are read, so the first Add after it makes the index
    // again.
    if (Index.empty())
        MakeIndex(Ends.size() + 1);
    const size_t mask = Index.size() - 1;
    size_t at = qHash(bytes) & mask;
    for (; Index[at] != 0; at = (at + 1) & mask)
        if (Value(Index[at] - 1) == bytes)
            return Index[at] - 1;
    // Ends are 32-bit, so the pool must stay within that range, and a new number must stay below
    // the marker kNoRoom.
    if (quint64(Pool.size()) + quint64(bytes.size()) > 0xFFFFFFFFu || Ends.size() >= kNoRoom - 1)
        return kNoRoom;
    const quint32 value = quint32(Ends.size());
    Pool.append(bytes);
    Ends.push_back(quint32(Pool.size()));
    Index[at] = value + 1;
    // Keeps at least half of the index free: the ninth value in 16 places (18 > 16) makes it 32.
    if (2 * Ends.size() > Index.size())
        MakeIndex(Ends.size());
    return value;
}

// ---- the rows

void TComputerFilter::Clear()
{
    // Without a tag slot UpdateBranchTags does nothing, which is right for an empty filter.
    FTagSlot = -1;
    FRows.clear();
    FSlots.clear();
    FWideTexts.clear();
    FWide.clear();
    for (TCellColumn& column : FCells)
        column = TCellColumn();
    FHasCells.fill(false);
    FShared.clear();
    FLowerOf.clear();
    for (auto& shortOf : FShortOf)
        shortOf.clear();
}

void TComputerFilter::ReadRow(const JsonValue* record, TRowText& text) const
{
    text.Raw.resize(0);
    text.Ends.clear();
    // Ends gets an entry for an empty value too, so that entry s belongs to slot s. The values
    // "PC1", "" and "Win" give "PC1 Win " with ends 4, 4 and 8. The blank keeps a word from
    // matching across the seam of two values.
    ForEachSearchValue(record, FAreas, [&text](const QString& value) {
        if (!value.isEmpty()) {
            text.Raw += value;
            text.Raw += QLatin1Char(' ');
        }
        text.Ends.push_back(text.Raw.size());
    });
    // Folding the whole row in one go is enough while the length stays the same, as the ends then
    // still fit.
    text.Folded = FoldText(text.Raw);
    if (text.Folded.size() == text.Raw.size())
        return;
    // A letter folded into two (a ligature) moves the ends: each value is folded alone.
    text.Folded.resize(0);
    qsizetype from = 0;
    for (qsizetype& end : text.Ends) {
        text.Folded += FoldText(text.Raw.mid(from, end - from));
        // The raw end is saved as the next start before the folded end takes its place.
        from = end;
        end = text.Folded.size();
    }
}

// Puts a row's values into the slots, both on the first read and after a change; only slots whose
// value differs get a new number.
void TComputerFilter::StoreRow(int row, TRowText& text)
{
    const QStringView folded = text.Folded;
    // One surrogate anywhere makes the whole row wide. Its slots are filled all the same, but the
    // text search then uses the kept UTF-16 text.
    bool wide = HasSurrogate(folded);
    qsizetype from = 0;
    for (size_t s = 0; s < FSlots.size(); ++s) {
        TSlot& slot = FSlots[s];
        const qsizetype end = text.Ends[s];
        text.Bytes.resize(0);
        AppendUtf8(folded.mid(from, end - from), text.Bytes);
        // A running total that LookFor uses only to choose the cheaper way of searching; it has no
        // say in what matches.
        slot.Bytes += text.Bytes.size();
        from = end;
        const quint32 was = slot.Of.At(size_t(row));
        // A new row stands on number 0, the empty value, so an empty text stops here without an
        // Add.
        if (slot.Value(was) == QByteArrayView(text.Bytes))
            continue;
        // The value replaced stays in the pool, as other rows may share it; one that no row uses
        // any more costs room and search time but matches no row.
        quint32 value = slot.Add(text.Bytes);
        if (value == kNoRoom) {
            // A pool past 4 GB: the row keeps its UTF-16 text instead.
            wide = true;
            value = 0;
        }
        slot.Of.Set(size_t(row), value);
    }
    FWide[size_t(row)] = wide;
    if (wide)
        FWideTexts.insert(row, text.Folded);
    else
        FWideTexts.remove(row);
}

void TComputerFilter::JoinRow(int row, std::string& text) const
{
    text.clear();
    // Each non-empty value carries its own blank at the end, so the values in slot order give the
    // folded row text again.
    for (const TSlot& slot : FSlots) {
        const QByteArrayView value = slot.Value(slot.Of.At(size_t(row)));
        text.append(value.data(), size_t(value.size()));
    }
}

QString TComputerFilter::SearchText(int row) const
{
    // The bytes of a wide row may have U+FFFD for a lone surrogate or lack a value that found no
    // room, so its text comes from FWideTexts.
    if (FWide[size_t(row)])
        return FWideTexts.value(row);
    std::string text;
    JoinRow(row, text);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void TComputerFilter::Build(const JsonValue* computers, TSearchAreas areas)
{
    Clear();
    // Set before the rows are read, because ReadRow goes by FAreas.
    FAreas = areas;
    // No list, or a value that is not an array, leaves an empty filter with no rows.
    if (!computers || !computers->IsArray())
        return;
    const int count = computers->Count();
    size_t slots = 0;
    // Counts the slots without a record. StoreRow takes one end per slot, so a record has to hand
    // over as many values as the null record does here.
    ForEachSearchValue(nullptr, areas, [&slots](const QString&) { ++slots; });
    FSlots.resize(slots);
    if (areas.Contains(TSearchArea::saBranchTags)) {
        // The slot is the one value a record that holds nothing but a mark hands over as the mark.
        JsonValue marked = JsonValue::Object();
        marked.Add(QStringLiteral("branch_tags"), JsonValue::String(QStringLiteral("\u0001")));
        int at = 0;
        ForEachSearchValue(&marked, areas, [this, &at](const QString& value) {
            if (value == QStringLiteral("\u0001"))
                FTagSlot = at;
            // Counted for each value, marked or not, to stay in step with the slot numbers.
            ++at;
        });
    }
    for (TSlot& slot : FSlots) {
        // Enters the empty value as number 0. It must be there before the first StoreRow, which
        // compares each new text with the value the row already has.
        slot.Ends.push_back(0);
        slot.Of.Resize(size_t(count));
    }
    FRows.reserve(size_t(count));
    FWide.resize(size_t(count));
    TRowText text;
    for (int i = 0; i < count; ++i) {
        const JsonValue* record = &computers->At(i);
        // Only the address is kept, so the caller's array must stay alive and in place until the
        // next Build or Clear.
        FRows.push_back(record);
        ReadRow(record, text);
        StoreRow(i, text);
    }
    // The indexes are made again by the first Update that needs one.
    for (TSlot& slot : FSlots) {
        // Swapping with an empty vector gives the memory back, which clear() would not.
        std::vector<quint32>().swap(slot.Index);
        slot.Pool.squeeze();
        slot.Ends.shrink_to_fit();
    }
}

void TComputerFilter::Update(int row)
{
    // The row is not checked against the count here, unlike in UpdateBranchTags.
    const JsonValue* record = FRows[size_t(row)];
    TRowText text;
    ReadRow(record, text);
    StoreRow(row, text);
    // Only the columns made so far need the new cell; the others read the record when they are
    // first asked for.
    for (int k = 0; k < FilterKindCount; ++k)
        if (FHasCells[size_t(k)])
            FCells[size_t(k)].Of[size_t(row)] = FCells[size_t(k)].Add(MakeCell(record, TFilterKind(k)));
}

// A shorter way for rows in which only the branch tags changed: it redoes the one slot and leaves
// the other slots and the chip cells alone, so a change of any other member needs Update.
void TComputerFilter::UpdateBranchTags(const std::vector<int>& rows)
{
    if (FTagSlot < 0)
        return;
    TSlot& slot = FSlots[size_t(FTagSlot)];
    QByteArray bytes;
    for (const int row : rows) {
        if (row < 0 || row >= Count())
            continue;
        // A wide row is searched by its whole kept text, which only Update makes again.
        if (FWide[size_t(row)]) {
            Update(row);
            continue;
        }
        // As ReadRow and StoreRow make the value: the text and its blank, folded, as UTF-8.
        const QString text = JStr(FRows[size_t(row)], u"branch_tags");
        const QString folded = text.isEmpty() ? QString() : FoldText(text + QLatin1Char(' '));
        // The new tags make the row wide, and Update moves it over to UTF-16 text.
        if (HasSurrogate(folded)) {
            Update(row);
            continue;
        }
        bytes.resize(0);
        AppendUtf8(folded, bytes);
        slot.Bytes += bytes.size();
        if (slot.Value(slot.Of.At(size_t(row))) == QByteArrayView(bytes))
            continue;
        const quint32 value = slot.Add(bytes);
        // Update ends in StoreRow, which handles a full pool by making the row wide.
        if (value == kNoRoom) {
            Update(row);
            continue;
        }
        slot.Of.Set(size_t(row), value);
    }
}

// Hands out one shared string per distinct text. TCellColumn::Add tells cells apart by the address
// of their texts, so the Text and Group of a cell must come from here.
QString TComputerFilter::Shared(const QString& text)
{
    const auto it = FShared.constFind(text);
    if (it != FShared.cend())
        return it.value();
    return FShared.insert(text, text).value();
}

QString TComputerFilter::SharedLower(const QString& text)
{
    // Lower-casing goes by the locale: once per distinct text.
    const auto it = FLowerOf.constFind(text);
    if (it != FLowerOf.cend())
        return it.value();
    // Passing the result through Shared means a text that is already in lower case adds no second
    // copy.
    return FLowerOf.insert(text, Shared(Lower(text))).value();
}

TComputerFilter::TCell TComputerFilter::MakeCell(const JsonValue* record, TFilterKind kind)
{
    // What ChipValuesOf, ChipTextOf and ChipGroupValueOf give, each read once.
    TCell cell;
    if (kind == TFilterKind::fkProblem || kind == TFilterKind::fkRemote) {
        const QStringList values = ChipValuesOf(record, kind);
        // The values "A" and "B" give Group "A", More with "B" and the Text "A, B".
        cell.Group = Shared(values.constFirst());
        for (qsizetype i = 1; i < values.size(); ++i)
            cell.More.append(Shared(values[i]));
        cell.Text = values.size() == 1 ? cell.Group : Shared(values.join(QStringLiteral(", ")));
    } else if (kind == TFilterKind::fkOs || kind == TFilterKind::fkCpu) {
        // The short name comes from the member's text alone: made once per distinct text.
        const QString raw = JStr(record, kind == TFilterKind::fkOs ? u"os" : u"cpu");
        QHash<QString, QString>& shortOf = FShortOf[kind == TFilterKind::fkOs ? 0 : 1];
        auto it = shortOf.constFind(raw);
        if (it == shortOf.cend())
            it = shortOf.insert(raw, Shared(ChipGroupValueOf(record, kind)));
        cell.Group = it.value();
        cell.Text = Shared(TrimText(raw));
    } else {
        cell.Group = Shared(ChipGroupValueOf(record, kind));
        cell.Text = cell.Group;
    }
    // Lower-cased here once, so that a "contains" chip only has to search.
    cell.LowerText = SharedLower(cell.Text);
    cell.LowerGroup = SharedLower(cell.Group);
    return cell;
}

int TComputerFilter::TCellColumn::Add(TCell cell)
{
    // Equal texts are one shared string: a cell is known by where its two texts are (and,
    // where it has more values, by those too: they make its text).
    const std::pair<const void*, const void*> key{cell.Text.constData(), cell.Group.constData()};
    const auto it = Index.constFind(key);
    // Equal text and group do not prove equal values: "A" with "B, C" and "A" with "B" and "C"
    // both read "A, B, C". More decides, and the differing cell is appended while the index keeps
    // the first one.
    if (it != Index.cend() && Cells[size_t(it.value())].More == cell.More)
        return it.value();
    if (it == Index.cend())
        Index.insert(key, int(Cells.size()));
    Cells.push_back(std::move(cell));
    return int(Cells.size()) - 1;
}

const TComputerFilter::TCellColumn& TComputerFilter::Column(TFilterKind kind)
{
    const size_t k = size_t(kind);
    // The first call for a kind reads all rows; later calls return the finished column, which
    // Update keeps current.
    if (!FHasCells[k]) {
        TCellColumn& column = FCells[k];
        column.Of.reserve(FRows.size());
        for (const JsonValue* record : FRows)
            column.Of.push_back(column.Add(MakeCell(record, kind)));
        column.Cells.shrink_to_fit();
        FHasCells[k] = true;
    }
    return FCells[k];
}

// Collects the active chips by kind, with the column and the answers found so far. The result
// points at the caller's chips, so it must not outlive the list passed in.
TComputerFilter::TActiveChips TComputerFilter::PrepareChips(const QList<TFilterChip>& chips)
{
    TActiveChips active;
    for (int k = 0; k < FilterKindCount; ++k) {
        TActiveKind kind;
        for (const TFilterChip& chip : chips)
            if (chip.Active && int(chip.Kind) == k)
                kind.Chips.push_back(
                    {&chip, chip.Match == TChipMatch::cmContains ? Lower(TrimText(chip.Value)) : QString()});
        // A kind without active chips gets no entry and so turns no row away; without rows there
        // is no column to make.
        if (kind.Chips.empty() || FRows.empty())
            continue;
        kind.Column = &Column(TFilterKind(k));
        // One answer per distinct cell: -1 is not judged yet, 0 fails, 1 passes.
        kind.Passes.assign(kind.Column->Cells.size(), -1);
        active.push_back(std::move(kind));
    }
    return active;
}

TComputerFilter::TByteQuery TComputerFilter::ToBytes(const TSearchQuery& query)
{
    TByteQuery bytes;
    const auto word = [&bytes](const QString& text) {
        // One word with a surrogate sends the whole query the UTF-16 way. The words are taken as
        // they come, without folding, while the row texts are folded.
        bytes.Wide = bytes.Wide || HasSurrogate(text);
        return text.toUtf8();
    };
    for (const QString& text : query.Excludes)
        bytes.Excludes.push_back(word(text));
    for (const QStringList& group : query.Includes) {
        std::vector<QByteArray> words;
        for (const QString& text : group)
            words.push_back(word(text));
        bytes.Includes.push_back(std::move(words));
    }
    return bytes;
}

// True as soon as one chip of the kind fits, by the same rules as MatchesChip.
bool TComputerFilter::CellPasses(const TCell& cell, const std::vector<TActiveChip>& chips)
{
    for (const TActiveChip& a : chips) {
        switch (a.Chip->Match) {
        case TChipMatch::cmExact:
            if (SameTextAsciiCase(cell.Text, a.Chip->Value))
                return true;
            break;
        case TChipMatch::cmContains:
            if (!a.Needle.isEmpty() && (cell.LowerText.contains(a.Needle) || cell.LowerGroup.contains(a.Needle)))
                return true;
            break;
        case TChipMatch::cmGroup:
            // Group and More together are the list ChipValuesOf gave.
            if (SameTextAsciiCase(cell.Group, a.Chip->Value))
                return true;
            for (const QString& value : cell.More)
                if (SameTextAsciiCase(value, a.Chip->Value))
                    return true;
            break;
        }
    }
    return false;
}

bool TComputerFilter::ChipsPass(int row, TActiveChips& active) const
{
    // Each distinct cell is matched once per pass; a row only looks its answer up.
    for (TActiveKind& kind : active) {
        const int cell = kind.Column->Of[size_t(row)];
        // A reference, so the answer stays for the later rows: 5000 rows with 12 distinct cells
        // need at most 12 calls of CellPasses per kind.
        signed char& passes = kind.Passes[size_t(cell)];
        if (passes < 0)
            passes = CellPasses(kind.Column->Cells[size_t(cell)], kind.Chips) ? 1 : 0;
        if (passes == 0)
            return false;
    }
    return true;
}

bool TComputerFilter::TextPasses(int row, const TSearchQuery& query, const TByteQuery& bytes, std::string& scratch) const
{
    if (bytes.Wide || FWide[size_t(row)])
        return MatchSearchQuery(SearchText(row), query);
    // The row is joined whole, so a word with a blank in it can run across two values.
    JoinRow(row, scratch);
    return PassesWords(
        bytes.Excludes.size(), bytes.Includes, [&](size_t i) { return Holds(scratch, bytes.Excludes[i]); },
        [&](size_t group, size_t i) { return Holds(scratch, bytes.Includes[group][i]); });
}

TComputerFilter::TWordLook TComputerFilter::LookFor(const QByteArray& word, qint64 rows) const
{
    TWordLook look;
    look.Word = word;
    if (word.contains(' ')) {
        // The word's parts between blanks each lie in one value: a row that holds them all
        // is put together and looked at whole.
        look.Whole = true;
        // The parts hold no blank themselves, so this goes only one level deep.
        for (const QByteArray& part : word.split(' '))
            if (!part.isEmpty())
                look.Parts.push_back(LookFor(part, rows));
        return look;
    }
    // One list per slot; a list left empty means that no value there holds the word.
    look.Marks.resize(FSlots.size());
    for (size_t s = 0; s < FSlots.size(); ++s) {
        // The total is scaled to the rows asked: 20000 bytes over 1000 rows come to 2000 for 100
        // rows, so a pool of 5000 bytes is left to the rows and one of 1500 is searched here.
        const TSlot& slot = FSlots[s];
        // A slot whose values take fewer bytes than its values in the rows asked: each value
        // is looked at once; else each row's value.
        if (slot.Pool.size() > rows * slot.Bytes / qint64(std::max<size_t>(FRows.size(), 1))) {
            look.Direct.push_back(int(s));
            continue;
        }
        // A find inside a value marks it, and the search goes on after it; the finds come in
        // order, so the value of each is looked for from the last one on.
        std::vector<char>& marks = look.Marks[s];
        const char* pool = slot.Pool.constData();
        const qsizetype size = slot.Pool.size();
        auto value = slot.Ends.begin();
        qsizetype at = 0;
        while (at < size) {
            // A find cannot reach from one value into the next: the word has no blank, and a
            // non-empty value ends with one.
            const char* found = Find(pool + at, size - at, look.Word);
            if (!found)
                break;
            const quint32 place = quint32(found - pool);
            // The next value found is often close by, so eight ends are tried in turn before the
            // binary search.
            const auto near = value + std::min<std::ptrdiff_t>(8, slot.Ends.end() - value);
            // The first end beyond the place belongs to the value found: with Ends 0, 4, 9 a find
            // at 5 gives value 2, and the search goes on at 9. Empty values are passed over, as
            // their end is not beyond it.
            value = std::find_if(value, near, [place](quint32 end) { return end > place; });
            if (value == near)
                value = std::upper_bound(near, slot.Ends.end(), place);
            if (marks.empty())
                marks.assign(slot.Ends.size(), 0);
            marks[size_t(value - slot.Ends.begin())] = 1;
            at = qsizetype(*value);
        }
        if (!marks.empty())
            look.Marked.push_back(int(s));
    }
    return look;
}

bool TComputerFilter::RowHolds(int row, const TWordLook& look, std::string& scratch) const
{
    // Agrees with Find, which has an empty word in any text.
    if (look.Word.isEmpty())
        return true;
    if (look.Whole) {
        // Holding all parts is needed but not enough, as they may stand apart or in another order.
        // The test spares joining rows that lack one.
        for (const TWordLook& part : look.Parts)
            if (!RowHolds(row, part, scratch))
                return false;
        JoinRow(row, scratch);
        return Holds(scratch, look.Word);
    }
    // A slot in neither list was searched without a find. The marks come first, as they are a mere
    // look-up, while a direct slot needs a search.
    for (const int s : look.Marked)
        if (look.Marks[size_t(s)][FSlots[size_t(s)].Of.At(size_t(row))])
            return true;
    for (const int s : look.Direct) {
        const TSlot& slot = FSlots[size_t(s)];
        const QByteArrayView bytes = slot.Value(slot.Of.At(size_t(row)));
        if (Find(bytes.data(), bytes.size(), look.Word))
            return true;
    }
    return false;
}

// Judges one row. The chips are prepared on each call, and a kind's first use makes its column for
// all rows, so Filter suits whole lists better.
bool TComputerFilter::Matches(int row, const TSearchQuery& query, const QList<TFilterChip>& chips)
{
    TActiveChips active = PrepareChips(chips);
    std::string scratch;
    return ChipsPass(row, active) && TextPasses(row, query, ToBytes(query), scratch);
}

// Returns the numbers of the passing rows in ascending order.
std::vector<int> TComputerFilter::Filter(const TSearchQuery& query, const QList<TFilterChip>& chips)
{
    TActiveChips active = PrepareChips(chips);
    const TByteQuery bytes = ToBytes(query);
    // The chips first: they look up values kept per row and turn most rows away cheaply.
    std::vector<int> rows;
    rows.reserve(FRows.size());
    for (int row = 0; row < Count(); ++row)
        if (ChipsPass(row, active))
            rows.push_back(row);
    if (query.IsEmpty() || rows.empty())
        return rows;
    std::string scratch;
    if (bytes.Wide) {
        std::erase_if(rows, [&](int row) { return !TextPasses(row, query, bytes, scratch); });
        return rows;
    }
    std::vector<TWordLook> excludes;
    // The words are looked up after the chips have run, so LookFor weighs the pool against the
    // rows still left.
    for (const QByteArray& word : bytes.Excludes)
        excludes.push_back(LookFor(word, qint64(rows.size())));
    std::vector<std::vector<TWordLook>> includes;
    for (const std::vector<QByteArray>& group : bytes.Includes) {
        includes.emplace_back();
        for (const QByteArray& word : group)
            includes.back().push_back(LookFor(word, qint64(rows.size())));
    }
    std::erase_if(rows, [&](int row) {
        // The marks come from the slots, which may not hold a wide row's true text, so such a row
        // is matched by itself.
        if (FWide[size_t(row)])
            return !MatchSearchQuery(FWideTexts.value(row), query);
        // bytes.Includes only gives the number of groups and words; the answers come from
        // includes, which was filled in the same order and must keep the same shape.
        return !PassesWords(
            excludes.size(), bytes.Includes, [&](size_t i) { return RowHolds(row, excludes[i], scratch); },
            [&](size_t group, size_t i) { return RowHolds(row, includes[group][i], scratch); });
    });
    return rows;
}

}  // namespace pelidor
