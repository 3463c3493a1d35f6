#include "computers/ComputerFilter.h"

#include "computers/BranchTags.h"
#include "computers/HealthFindings.h"
#include "core/Basics.h"
#include "platform/Text.h"

#include <QLocale>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pelidor {

namespace {

QString Lower(const QString& text)
{
    return QLocale().toLower(text);
}

bool ShowsCaption(TFilterKind kind)
{
    return kind == TFilterKind::fkRemote || kind == TFilterKind::fkBitLocker || kind == TFilterKind::fkSyncro
           || kind == TFilterKind::fkScreenConnect;
}

}  // namespace

// ---- chips --------------------------------------------------------------------

QString FilterKindCaptions(TFilterKind kind)
{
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

const std::array<TFilterKind, FilterKindCount> FilterKindOrder = {
    TFilterKind::fkCustomer, TFilterKind::fkOs,     TFilterKind::fkStatus,
    TFilterKind::fkProblem,  TFilterKind::fkCpu,    TFilterKind::fkRemote,
    TFilterKind::fkBitLocker, TFilterKind::fkSyncro, TFilterKind::fkScreenConnect,
};

QString ChipGroupValueOf(const JsonValue* record, TFilterKind kind)
{
    switch (kind) {
    case TFilterKind::fkCustomer: {
        const QString customer = TrimText(JStr(record, u"customer"));
        return customer.isEmpty() ? QStringLiteral("(no customer)") : customer;
    }
    case TFilterKind::fkStatus: return ComputerStatus(record);
    case TFilterKind::fkOs: return OsShortName(JStr(record, u"os"));
    case TFilterKind::fkCpu: return CpuShortName(JStr(record, u"cpu"));
    case TFilterKind::fkRemote:
    case TFilterKind::fkProblem: return ChipValuesOf(record, kind).constFirst();
    case TFilterKind::fkBitLocker: return BitLockerKeyText(record);
    case TFilterKind::fkSyncro: return PresenceLabel(record, QStringLiteral("syncro"));
    case TFilterKind::fkScreenConnect: return PresenceLabel(record, QStringLiteral("screenconnect"));
    }
    return {};
}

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

bool MatchesChip(const JsonValue* record, const TFilterChip& chip)
{
    switch (chip.Match) {
    case TChipMatch::cmExact: return SameTextAsciiCase(ChipTextOf(record, chip.Kind), chip.Value);
    case TChipMatch::cmContains: {
        const QString needle = Lower(TrimText(chip.Value));
        if (needle.isEmpty())
            return false;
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
    for (const TFilterKind kind : FilterKindOrder) {
        QStringList texts;
        for (const TFilterChip& chip : chips) {
            if (!chip.Active || chip.Kind != kind)
                continue;
            QString text = TrimText(chip.Value);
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
    if (chip.Kind == TFilterKind::fkOs || chip.Kind == TFilterKind::fkCpu)
        text += QStringLiteral(" (all)");
    return text;
}

QString FilterChipText(const TFilterChip& chip)
{
    QString text = chip.Active ? QStringLiteral("on|") : QStringLiteral("off|");
    text += FilterKindCaptions(chip.Kind);
    text += QLatin1Char('|');
    if (chip.Match == TChipMatch::cmExact)
        text += QLatin1Char('=');
    else if (chip.Match == TChipMatch::cmContains)
        text += QLatin1Char('~');
    return text + chip.Value;
}

bool ParseFilterChip(const QString& text, TFilterChip& chip)
{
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
    if (value.startsWith(u'~')) {
        chip.Match = TChipMatch::cmContains;
        value.remove(0, 1);
    } else if (value.startsWith(u'=')) {
        chip.Match = TChipMatch::cmExact;
        value.remove(0, 1);
    }
    if (value.isEmpty())
        return false;
    chip.Value = value;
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

bool HasSurrogate(QStringView text)
{
    for (const QChar c : text)
        if (c.isSurrogate())
            return true;
    return false;
}

// Whether the word's bytes occur in the text. Sixteen places are tried at once: where the
// word's first and last bytes both stand, the bytes between are compared.
bool Holds(const char* text, qsizetype size, const QByteArray& word)
{
    const qsizetype length = word.size();
    const char* bytes = word.constData();
    if (length <= 1)
        return length == 0 || std::memchr(text, bytes[0], size_t(size)) != nullptr;
    if (length > size)
        return false;
    qsizetype at = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(bytes[0]);
    const __m128i last = _mm_set1_epi8(bytes[length - 1]);
    for (; at + length - 1 + 16 <= size; at += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + length - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(text + at + bit + 1, bytes + 1, size_t(length - 2)) == 0)
                return true;
            mask &= mask - 1;
        }
    }
#endif
    for (; at + length <= size; ++at)
        if (text[at] == bytes[0] && std::memcmp(text + at, bytes, size_t(length)) == 0)
            return true;
    return false;
}

}  // namespace

void TComputerFilter::Clear()
{
    FRows.clear();
    FWideTexts.clear();
    FBytes.clear();
    FSpans.clear();
    FWide.clear();
    for (TCellColumn& column : FCells)
        column = TCellColumn();
    FHasCells.fill(false);
    FShared.clear();
    FLowerOf.clear();
    for (auto& shortOf : FShortOf)
        shortOf.clear();
}

void TComputerFilter::StoreText(int row, const QString& text)
{
    // A changed row's bytes go to the end; the old ones stay until the next Build.
    const QByteArray bytes = text.toUtf8();
    // The UTF-8 bytes are the one copy of a text; only a text with a surrogate keeps its
    // UTF-16 form instead, for the match that reads it (as would one past 4 GB of texts).
    const bool wide = HasSurrogate(text) || quint64(FBytes.size()) + quint64(bytes.size()) > 0xFFFFFFFFu;
    FWide[size_t(row)] = wide;
    if (wide) {
        FWideTexts.insert(row, text);
        FSpans[size_t(row)] = {};
        return;
    }
    FWideTexts.remove(row);
    FSpans[size_t(row)] = {quint32(FBytes.size()), quint32(bytes.size())};
    FBytes += bytes;
}

QString TComputerFilter::SearchText(int row) const
{
    if (FWide[size_t(row)])
        return FWideTexts.value(row);
    const TSpan span = FSpans[size_t(row)];
    return QString::fromUtf8(FBytes.constData() + span.Offset, span.Size);
}

void TComputerFilter::Build(const JsonValue* computers, TSearchAreas areas)
{
    Clear();
    FAreas = areas;
    if (!computers || !computers->IsArray())
        return;
    const int count = computers->Count();
    FRows.reserve(size_t(count));
    FSpans.resize(size_t(count));
    FWide.resize(size_t(count));
    FBytes.reserve(qsizetype(count) * 256);
    for (int i = 0; i < count; ++i) {
        const JsonValue* record = &computers->At(i);
        FRows.push_back(record);
        StoreText(i, SearchTextOf(record, areas));
    }
    FBytes.squeeze();
}

void TComputerFilter::Update(int row)
{
    const JsonValue* record = FRows[size_t(row)];
    StoreText(row, SearchTextOf(record, FAreas));
    for (int k = 0; k < FilterKindCount; ++k)
        if (FHasCells[size_t(k)])
            FCells[size_t(k)].Of[size_t(row)] = FCells[size_t(k)].Add(MakeCell(record, TFilterKind(k)));
}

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
    return FLowerOf.insert(text, Shared(Lower(text))).value();
}

TComputerFilter::TCell TComputerFilter::MakeCell(const JsonValue* record, TFilterKind kind)
{
    // What ChipValuesOf, ChipTextOf and ChipGroupValueOf give, each read once.
    TCell cell;
    if (kind == TFilterKind::fkProblem || kind == TFilterKind::fkRemote) {
        const QStringList values = ChipValuesOf(record, kind);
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
    cell.LowerText = SharedLower(cell.Text);
    cell.LowerGroup = SharedLower(cell.Group);
    return cell;
}

int TComputerFilter::TCellColumn::Add(TCell cell)
{
    // Equal texts are one shared string: a cell is known by where its two texts are.
    if (cell.More.isEmpty()) {
        const std::pair<const void*, const void*> key{cell.Text.constData(), cell.Group.constData()};
        const auto it = Index.constFind(key);
        if (it != Index.cend())
            return it.value();
        Index.insert(key, int(Cells.size()));
    }
    Cells.push_back(std::move(cell));
    return int(Cells.size()) - 1;
}

const TComputerFilter::TCellColumn& TComputerFilter::Column(TFilterKind kind)
{
    const size_t k = size_t(kind);
    if (!FHasCells[k]) {
        TCellColumn& column = FCells[k];
        column.Of.reserve(FRows.size());
        for (const JsonValue* record : FRows)
            column.Of.push_back(column.Add(MakeCell(record, kind)));
        FHasCells[k] = true;
    }
    return FCells[k];
}

TComputerFilter::TActiveChips TComputerFilter::PrepareChips(const QList<TFilterChip>& chips)
{
    TActiveChips active;
    for (int k = 0; k < FilterKindCount; ++k) {
        TActiveKind kind;
        for (const TFilterChip& chip : chips)
            if (chip.Active && int(chip.Kind) == k)
                kind.Chips.push_back(
                    {&chip, chip.Match == TChipMatch::cmContains ? Lower(TrimText(chip.Value)) : QString()});
        if (kind.Chips.empty() || FRows.empty())
            continue;
        kind.Column = &Column(TFilterKind(k));
        kind.Passes.assign(kind.Column->Cells.size(), -1);
        active.push_back(std::move(kind));
    }
    return active;
}

TComputerFilter::TByteQuery TComputerFilter::ToBytes(const TSearchQuery& query)
{
    TByteQuery bytes;
    const auto word = [&bytes](const QString& text) {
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

bool TComputerFilter::TextPasses(int row, const TSearchQuery& query, const TByteQuery& bytes) const
{
    if (bytes.Wide || FWide[size_t(row)])
        return MatchSearchQuery(SearchText(row), query);
    const qsizetype size = FSpans[size_t(row)].Size;
    const char* text = FBytes.constData() + FSpans[size_t(row)].Offset;
    for (const QByteArray& word : bytes.Excludes)
        if (Holds(text, size, word))
            return false;
    if (bytes.Includes.empty())
        return true;
    for (const std::vector<QByteArray>& group : bytes.Includes) {
        bool all = true;
        for (const QByteArray& word : group)
            if (!Holds(text, size, word)) {
                all = false;
                break;
            }
        if (all)
            return true;
    }
    return false;
}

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
        signed char& passes = kind.Passes[size_t(cell)];
        if (passes < 0)
            passes = CellPasses(kind.Column->Cells[size_t(cell)], kind.Chips) ? 1 : 0;
        if (passes == 0)
            return false;
    }
    return true;
}

bool TComputerFilter::Matches(int row, const TSearchQuery& query, const QList<TFilterChip>& chips)
{
    TActiveChips active = PrepareChips(chips);
    return ChipsPass(row, active) && TextPasses(row, query, ToBytes(query));
}

std::vector<int> TComputerFilter::Filter(const TSearchQuery& query, const QList<TFilterChip>& chips)
{
    TActiveChips active = PrepareChips(chips);
    const TByteQuery bytes = ToBytes(query);
    std::vector<int> rows;
    rows.reserve(FRows.size());
    // The chips first: they look up values kept per row and turn most rows away cheaply.
    for (int row = 0; row < Count(); ++row)
        if (ChipsPass(row, active) && TextPasses(row, query, bytes))
            rows.push_back(row);
    return rows;
}

}  // namespace pelidor
