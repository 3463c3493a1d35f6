// The Computers page on every keystroke: one filter pass (search query, filter chips and
// health findings) over 20,000 synthetic computers, with the state the page keeps
// between keystrokes and without it; and the placement of 20,000 computers in a tree of
// 1,000 branches.

#include "../tests/fixtures/SyntheticComputers.h"

#include "computers/BranchDb.h"
#include "computers/BranchTags.h"
#include "computers/ComputerFacts.h"
#include "computers/ComputerFilter.h"
#include "computers/HealthFindings.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "platform/Clock.h"

#include "BenchMain.h"

using namespace pelidor;

namespace {

const int ComputerCount = bench::Sized(20000);
constexpr int BranchCount = 1000;

const JsonValue& Sample()
{
    static const JsonValue list = test::SyntheticComputerList(ComputerCount);
    return list;
}

const JsonValue* Computers()
{
    return JArr(Sample(), u"computers");
}

// Health limits as settings.ini gives them when nothing is set; "now" a month after
// the synthetic computers were last seen.
void SetUpHealth()
{
    Sample();
    static TAppSettings settings;
    static bool done = false;
    if (done)
        return;
    done = true;
    settings.HealthColors = true;
    settings.HealthDiskPercent = 10;
    settings.HealthDiskGB = 10;
    settings.HealthOfflineDays = 30;
    settings.HealthRamWindowsGB = 8;
    settings.HealthRamServerGB = 8;
    settings.HealthRamOldGB = 4;
    SetHealthSettings(&settings);
    class FixedClock : public Clock {
    public:
        QDateTime Now() const override { return QDateTime(QDate(2026, 3, 20), QTime(12, 0)); }
    };
    SetClock(std::make_shared<FixedClock>());
}

TFilterChip Chip(TFilterKind kind, const QString& value, TChipMatch match = TChipMatch::cmGroup)
{
    TFilterChip chip;
    chip.Kind = kind;
    chip.Value = value;
    chip.Match = match;
    chip.Active = true;
    return chip;
}

// Two customers, an OS family and two problems: every kind of work a chip asks for.
const QList<TFilterChip>& Chips()
{
    static const QList<TFilterChip> chips = {
        Chip(TFilterKind::fkCustomer, QStringLiteral("kunde 1"), TChipMatch::cmContains),
        Chip(TFilterKind::fkCustomer, QStringLiteral("Kunde 42 Müller & Co")),
        Chip(TFilterKind::fkOs, QStringLiteral("Windows 11")),
        Chip(TFilterKind::fkOs, QStringLiteral("Windows 10")),
        Chip(TFilterKind::fkProblem, QStringLiteral("Offline a long time")),
        Chip(TFilterKind::fkProblem, QStringLiteral("Low disk space")),
    };
    return chips;
}

// The search text as typed, one keystroke after another.
const QStringList& Keystrokes()
{
    static const QStringList texts = {QStringLiteral("p"),         QStringLiteral("pc"),
                                      QStringLiteral("pc-0"),      QStringLiteral("pc-01"),
                                      QStringLiteral("pc-01 !sp"), QStringLiteral("pc-01 !spare"),
                                      QStringLiteral("pc-01 !spare | søren"), QStringLiteral("müller \"main off")};
    return texts;
}

// Taking a fresh list: the folded search text of every computer (all areas).
void BM_FilterBuild(benchmark::State& state)
{
    SetUpHealth();
    TComputerFilter filter;
    for (auto _ : state) {
        filter.Build(Computers(), AllSearchAreas);
        benchmark::DoNotOptimize(filter.Count());
    }
    state.SetItemsProcessed(state.iterations() * ComputerCount);
}
BENCHMARK(BM_FilterBuild)->Unit(benchmark::kMillisecond);

// The first pass after a fresh list: search texts, then the chip values and health
// findings of the chip kinds in use.
void BM_FilterFirstPass(benchmark::State& state)
{
    SetUpHealth();
    size_t passed = 0;
    for (auto _ : state) {
        TComputerFilter filter;
        filter.Build(Computers(), AllSearchAreas);
        passed = filter.Filter(ParseSearchQuery(QStringLiteral("pc"), true), Chips()).size();
    }
    state.counters["passed"] = double(passed);
    state.SetItemsProcessed(state.iterations() * ComputerCount);
}
BENCHMARK(BM_FilterFirstPass)->Unit(benchmark::kMillisecond);

// One keystroke with the kept state: parse the query, match every computer's search
// text and chips. range(0): 1 with the chips, 0 the query alone.
void BM_FilterKeystroke(benchmark::State& state)
{
    SetUpHealth();
    TComputerFilter filter;
    filter.Build(Computers(), AllSearchAreas);
    const QList<TFilterChip> none;
    const QList<TFilterChip>& chips = state.range(0) ? Chips() : none;
    filter.Filter(TSearchQuery(), chips);  // the chip values, once per list
    size_t passed = 0;
    qsizetype key = 0;
    for (auto _ : state) {
        const QString& text = Keystrokes()[key++ % Keystrokes().size()];
        passed += filter.Filter(ParseSearchQuery(text, true), chips).size();
    }
    benchmark::DoNotOptimize(passed);
    state.SetItemsProcessed(state.iterations() * ComputerCount);
    state.SetLabel(state.range(0) ? "query + 6 chips (customer, OS, problem)" : "query only");
}
BENCHMARK(BM_FilterKeystroke)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same keystroke from the records alone, without kept state.
void BM_FilterKeystrokeFromRecords(benchmark::State& state)
{
    SetUpHealth();
    const JsonValue* computers = Computers();
    size_t passed = 0;
    qsizetype key = 0;
    for (auto _ : state) {
        const TSearchQuery query = ParseSearchQuery(Keystrokes()[key++ % Keystrokes().size()], true);
        for (int i = 0; i < computers->Count(); ++i) {
            const JsonValue* r = &computers->At(i);
            if (MatchSearchQuery(SearchTextOf(r, AllSearchAreas), query) && MatchesChips(r, Chips()))
                ++passed;
        }
    }
    benchmark::DoNotOptimize(passed);
    state.SetItemsProcessed(state.iterations() * ComputerCount);
}
BENCHMARK(BM_FilterKeystrokeFromRecords)->Unit(benchmark::kMillisecond);

// The health findings of every computer (the Problem chips, the Today counts).
void BM_HealthFindingNames(benchmark::State& state)
{
    SetUpHealth();
    const JsonValue* computers = Computers();
    qsizetype names = 0;
    for (auto _ : state)
        for (int i = 0; i < computers->Count(); ++i)
            names += HealthFindingNames(&computers->At(i)).size();
    benchmark::DoNotOptimize(names);
    state.SetItemsProcessed(state.iterations() * ComputerCount);
}
BENCHMARK(BM_HealthFindingNames)->Unit(benchmark::kMillisecond);

// ---- placement ------------------------------------------------------------------------

// Customers > one branch per customer > PCs, Servers (901 branches), and
// Stock > Shelf 1 ... Shelf 98: 1,000 branches, written once.
void SeedTree()
{
    static bool seeded = false;
    if (seeded)
        return;
    seeded = true;
    QList<qint32> parents;
    QStringList names;
    const auto add = [&](qint32 parent, const QString& name) {
        parents.append(parent);
        names.append(name);
        return qint32(names.size());  // ids count from 1 in a new database
    };
    const qint32 customers = add(0, QStringLiteral("Customers"));
    for (int c = 0; c < 300; ++c) {
        const qint32 customer = add(customers, QStringLiteral("Kunde %1 Müller & Co").arg(c));
        add(customer, QStringLiteral("PCs"));
        add(customer, QStringLiteral("Servers"));
    }
    const qint32 stock = add(0, QStringLiteral("Stock"));
    while (names.size() < BranchCount)
        add(stock, QStringLiteral("Shelf %1").arg(names.size() - 902));
    BranchDb().AddBranches(parents, names);
}

// The branch-tags text of computer i, as technicians write them.
QString TagsFor(int i)
{
    switch (i % 5) {
    case 0: return QStringLiteral("Customers > [%Customer%] > PCs");
    case 1: return QStringLiteral("PCs:[%Customer%]");
    case 2: return QStringLiteral("Customers > [%Customer%] > Servers; > Stock > Shelf %1").arg(i % 98 + 1);
    case 3: return QStringLiteral("Servers");
    default: return QStringLiteral("* > %FormFactor%s");
    }
}

// Placements of every computer. range(0): 1 right after the tree was read (nothing
// remembered), 0 with the placements of the previous pass remembered.
void BM_Placements(benchmark::State& state)
{
    SeedTree();
    const JsonValue* computers = Computers();
    QStringList tags;
    std::vector<TBranchVarValues> values;
    for (int i = 0; i < computers->Count(); ++i) {
        tags.append(TagsFor(i));
        values.push_back(BranchVarValuesOf(&computers->At(i)));
    }
    qsizetype placed = 0;
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            testing::ResetBranchDb();
            BranchDb().Count();  // reads the file
            state.ResumeTiming();
        }
        placed = 0;
        for (int i = 0; i < computers->Count(); ++i)
            placed += BranchDb().Placements(tags[i], values[size_t(i)]).size();
    }
    state.counters["placements"] = double(placed);
    state.counters["branches"] = BranchDb().Count();
    state.SetItemsProcessed(state.iterations() * ComputerCount);
    state.SetLabel(state.range(0) ? "first pass after reading the tree" : "later passes");
}
BENCHMARK(BM_Placements)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

PELIDOR_BENCHMARK_MAIN()
