// The checklist view's computer picker over 20,000 synthetic computers, holding the list's
// prepared part as the window gives it: one keystroke (the computers filtered on search texts
// prepared once per list, the typed names merged in order, the groups counted, at most 1000
// rows put into the list's model, and the list laid out and drawn), with a search that keeps
// most computers and one that keeps few; and the preparation that runs once per change of the
// computer list. The anchor: the Computers page's filter build over the same list (every
// computer's search text), which the page does for every new list. The keystrokes and the
// anchor are timed once per run; the medians, and the ratio to the anchor, are told at the end.
// A second anchor: one plain pass over the same computers' search texts for the typed words.
//
// BM_NewList/20000 and /200000: a new list prepared off the UI thread (with the picker's
// part, as the window prepares it) is swapped into the store while a closed picker listens.
// Each run times on the UI thread the picker's share of the swap (its store listener taking
// the part) and, as the anchor, the rest of the swap itself; BM_NewListWithoutPart times the
// picker's share when the list came without its part (a list the store is given whole, as a
// change of mode empties it) and the picker is open (the records' facts it reads for its own
// thread). bench/NewListBench times every page's share in the window. The medians of the runs are told
// at the end. Run pinned: taskset -c 6,7 ChecklistPickerBench --benchmark_filter=NewList

#include "../tests/fixtures/SyntheticComputers.h"

#include "checklists/ChecklistPicker.h"
#include "computers/ComputerFilter.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "sources/ComputerRecord.h"

#include "BenchMain.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>
#include <map>

using namespace pelidor;

namespace {

const int ComputerCount = bench::Sized(20000);

std::map<std::string, std::vector<double>> gTimes;  // milliseconds per run, by name

// The picker open over the store's list, with the part the window prepares with the list;
// closed before the new lists are timed, which it would listen to.
std::unique_ptr<TComputerPicker> gPicker;

TComputerPicker& Picker()
{
    if (!gPicker) {
        ComputerStore().Replace(test::SyntheticComputerList(ComputerCount));
        auto part = std::dynamic_pointer_cast<const TPickListPart>(MakePickerListPart(ComputerStore().Computers()));
        gPicker = std::make_unique<TComputerPicker>(nullptr);
        gPicker->ListPart = [part](TListPartChanges& changes) {
            changes = {};
            return part;
        };
        gPicker->resize(800, 600);
        gPicker->Open(QStringLiteral("Onboarding"), {});
        QCoreApplication::processEvents();
        bench::AtEnd([] { gPicker.reset(); });
    }
    return *gPicker;
}

// The events a keystroke leaves: the list's layout, then its drawing.
void LayOutAndDraw()
{
    for (int i = 0; i < 2; ++i)
        QCoreApplication::processEvents();
}

// most: "kunde 1" typed after "kunde " (most computers stay); else "pc-0123" after "pc-012" (a few).
void Keystroke(benchmark::State& state, bool most)
{
    TComputerPicker& picker = Picker();
    const QString before = most ? QStringLiteral("kunde ") : QStringLiteral("pc-012");
    const QString typed = most ? QStringLiteral("kunde 1") : QStringLiteral("pc-0123");
    const std::string key = most ? "kunde 1" : "pc-0123";
    for (auto _ : state) {
        picker.SearchBox()->setText(before);
        LayOutAndDraw();
        QElapsedTimer clock;
        clock.start();
        picker.SearchBox()->setText(typed);  // the fill runs on the text change
        const qint64 fill = clock.nsecsElapsed();
        LayOutAndDraw();
        const qint64 all = clock.nsecsElapsed();
        state.SetIterationTime(double(all) / 1e9);
        gTimes["fill " + key].push_back(double(fill) / 1e6);
        gTimes["keystroke " + key].push_back(double(all) / 1e6);
    }
    state.counters["rows"] = double(picker.Rows().size());
    state.counters["computers"] = double(picker.Shown());
    picker.SearchBox()->clear();
    if (picker.Shown() == 0)
        state.SkipWithError("the picker holds no computers: the keystrokes filtered nothing");
}

void BM_PickerPrepare(benchmark::State& state)
{
    const JsonValue list = test::SyntheticComputerList(ComputerCount);
    for (auto _ : state)
        benchmark::DoNotOptimize(checklist::PreparePickSources(JArr(list, u"computers")).Count());
}
BENCHMARK(BM_PickerPrepare)->Unit(benchmark::kMillisecond);

void AnchorFilterBuild(benchmark::State& state)
{
    static const JsonValue list = test::SyntheticComputerList(ComputerCount);
    TComputerFilter filter;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        filter.Build(JArr(list, u"computers"), AllSearchAreas);
        benchmark::DoNotOptimize(filter.Count());
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        gTimes["anchor"].push_back(double(clock.nsecsElapsed()) / 1e6);
    }
}

// One swap of a freshly prepared list of n computers with a picker listening; the store
// listeners before and after the picker's time its share.
void NewList(benchmark::State& state, int n, bool withPart)
{
    gPicker.reset();
    static std::map<int, JsonValue> lists;
    if (!lists.count(n))
        lists[n] = test::SyntheticComputerList(n);
    for (auto _ : state) {
        TPreparedList prepared = TComputerStore::PrepareList(lists[n], ComputerStore().TakeSnapshot());
        std::shared_ptr<const TListPart> part =
            withPart ? MakePickerListPart(ComputersOf(*prepared.Data)) : nullptr;
        QElapsedTimer clock;
        qint64 before = 0, after = 0;
        const int first = ComputerStore().Subscribe([&](int) { before = clock.nsecsElapsed(); });
        auto picker = std::make_unique<TComputerPicker>(nullptr);
        picker->ListPart = [&part](TListPartChanges&) { return std::dynamic_pointer_cast<const TPickListPart>(part); };
        picker->resize(800, 600);
        if (!withPart) {
            picker->Open(QStringLiteral("Onboarding"), {});
            WaitForBackgroundWork(60000);
            QCoreApplication::processEvents();
        }
        const int last = ComputerStore().Subscribe([&](int) { after = clock.nsecsElapsed(); });
        clock.start();
        const bool adopted = ComputerStore().Adopt(prepared);
        const qint64 swap = clock.nsecsElapsed();
        ComputerStore().Unsubscribe(first);
        ComputerStore().Unsubscribe(last);
        if (!adopted)
            state.SkipWithError("the list was not adopted");
        const double pickerMs = double(after - before) / 1e6;
        const std::string key = (withPart ? "part " : "no part ") + std::to_string(n);
        gTimes["picker " + key].push_back(pickerMs);
        gTimes["swap " + key].push_back(double(swap) / 1e6 - pickerMs);
        state.SetIterationTime(double(swap) / 1e9);
        picker.reset();
        WaitForBackgroundWork(60000);
        QCoreApplication::processEvents();
    }
}

// The second anchor: one plain pass over the same computers' search texts (name, customer,
// host name and system, lower-cased beforehand), each asked whether it holds the typed words.
void AnchorPlainPass(benchmark::State& state, bool most)
{
    static const QStringList texts = [] {
        const JsonValue list = test::SyntheticComputerList(ComputerCount);
        QStringList made;
        for (const checklist::TPickFacts& facts : checklist::GatherPickSources(JArr(list, u"computers")))
            made << (facts.Name + QLatin1Char(' ') + facts.Customer + QLatin1Char(' ') + facts.HostAndSystem).toLower();
        return made;
    }();
    const QStringList words = most ? QStringList{QStringLiteral("kunde"), QStringLiteral("1")}
                                   : QStringList{QStringLiteral("pc-0123")};
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        int found = 0;
        for (const QString& text : texts) {
            bool holds = true;
            for (const QString& word : words)
                holds = holds && text.contains(word);
            found += holds;
        }
        benchmark::DoNotOptimize(found);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        gTimes[std::string("pass ") + (most ? "kunde 1" : "pc-0123")].push_back(double(clock.nsecsElapsed()) / 1e6);
    }
}

void Register()
{
    bench::RegisterTimedRuns("BM_PickerKeystroke/most", [](benchmark::State& s) { Keystroke(s, true); });
    bench::RegisterTimedRuns("BM_PickerKeystroke/few", [](benchmark::State& s) { Keystroke(s, false); });
    bench::RegisterTimedRuns("BM_AnchorFilterBuild", AnchorFilterBuild);
    bench::RegisterTimedRuns("BM_AnchorPlainPass/most", [](benchmark::State& s) { AnchorPlainPass(s, true); });
    bench::RegisterTimedRuns("BM_AnchorPlainPass/few", [](benchmark::State& s) { AnchorPlainPass(s, false); });
    for (int n : {bench::Sized(20000), bench::Sized(200000)}) {
        bench::RegisterTimedRuns(("BM_NewList/" + std::to_string(n)).c_str(),
                                 [n](benchmark::State& s) { NewList(s, n, true); });
        bench::RegisterTimedRuns(("BM_NewListWithoutPart/" + std::to_string(n)).c_str(),
                                 [n](benchmark::State& s) { NewList(s, n, false); });
    }
}

struct TSummary {
    ~TSummary()
    {
        if (gTimes.empty())
            return;
        const double anchor = bench::Median(gTimes["anchor"]);
        if (gTimes.count("keystroke kunde 1") || gTimes.count("keystroke pc-0123")) {
            std::printf("\nA keystroke in the picker over %d computers, medians of %d runs (ms):\n", ComputerCount,
                        bench::Runs());
            std::printf("  %-9s %10s %10s %11s %8s %11s %8s\n", "typed", "fill", "keystroke", "filter build",
                        "ratio", "plain pass", "ratio");
            for (const char* typed : {"kunde 1", "pc-0123"}) {
                if (!gTimes.count(std::string("keystroke ") + typed))
                    continue;
                const double fill = bench::Median(gTimes[std::string("fill ") + typed]);
                const double all = bench::Median(gTimes[std::string("keystroke ") + typed]);
                const double pass = bench::Median(gTimes[std::string("pass ") + typed]);
                std::printf("  %-9s %7.3f ms %7.3f ms %8.3f ms %8.3f %8.3f ms %8.2f\n", typed, fill, all, anchor,
                            anchor > 0 ? all / anchor : 0.0, pass, pass > 0 ? all / pass : 0.0);
            }
            std::printf("  (keystroke: the fill and the list laid out and drawn; anchors: the Computers page's\n"
                        "   filter build over the same computers, and a plain pass over their search texts)\n");
        }
        if (!gTimes.count("swap part " + std::to_string(bench::Sized(20000))) &&
            !gTimes.count("swap no part " + std::to_string(bench::Sized(20000))))
            return;
        std::printf("\nUI thread on a new computer list, medians of %d runs (ms):\n", bench::Runs());
        std::printf("  %-9s %12s %12s %12s\n", "computers", "list swap", "picker", "ratio");
        for (int n : {bench::Sized(20000), bench::Sized(200000)})
            for (const char* kind : {"part ", "no part "}) {
                const std::string key = kind + std::to_string(n);
                if (!gTimes.count("swap " + key))
                    continue;
                const double swap = bench::Median(gTimes["swap " + key]);
                const double picker = bench::Median(gTimes["picker " + key]);
                std::printf("  %-9d %9.3f ms %9.3f ms %11.3f   %s\n", n, swap, picker, swap > 0 ? picker / swap : 0.0,
                            *kind == 'p' ? "(the window's part, picker closed)" : "(list without its part, picker open)");
            }
        std::printf("  (anchor: the list swap itself, the store's Adopt less the picker's share)\n");
    }
} gSummary;

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
