// A list refresh of 20,000 synthetic computers from the parsed answer to the first
// filter pass of the Computers page (a Problem chip active, so every computer's health
// findings are taken), with 2,000 stored ScreenConnect machines, branch tags and local
// notes. Two roads: the list prepared on the background pool and swapped in
// (BM_RefreshPrepared), and the anchor, everything after the parse on the UI thread
// (BM_RefreshOnUiThread). Each iteration is one refresh; its time is the refresh's wall
// time, and the counters give the UI thread's longest piece and its total (ms).
//
// BM_NewListInWindow/200000: the main window with every page, Today in front and the
// health checks on, reads 200,000 synthetic computers from a stored RMM download through
// its own road (the local back end, the list prepared on the pool) and shows them on every
// page, then refreshes Today. Its time is the longest piece of work on the UI thread from
// the request until everything has settled, as a timer ticking every millisecond sees it;
// the counter swap_ms is the piece that swapped the list in and told the pages. A
// favourite changes between iterations, so that each reading is shown anew. Anchor: the
// 100 ms that no piece on the UI thread may take. BM_FirstListInWindow/200000: the same
// window as a technician starts it, Today in front and the other pages waiting for the
// first picture, and its first list: the longest piece on the UI thread from the window
// shown until everything has settled (the waiting pages built, the list read and shown on
// every page), one start per process; same anchor. BM_PagePartsOffThread/200000: what the
// pages make of that list while it is prepared (off the UI thread), the cost the preparing
// takes over from the UI thread.

#include "../tests/fixtures/SyntheticComputers.h"

#include "app/MainForm.h"

#include "computers/AssetKey.h"
#include "computers/BranchDb.h"
#include "computers/ComputerFilter.h"
#include "computers/ComputerStore.h"
#include "computers/HealthFindings.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "sources/ScreenConnectStore.h"
#include "sources/SyncroCache.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "BenchData.h"
#include "BenchMain.h"
#include "BenchProbe.h"
#include "BenchWindow.h"

using namespace pelidor;

namespace {

const int ComputerCount = bench::Sized(20000);
constexpr int MachineCount = 2000;

const JsonValue& Sample()
{
    static const JsonValue list = test::SyntheticComputerList(ComputerCount);
    return list;
}

const QByteArray& SampleText()
{
    static const QByteArray text = Sample().ToCompact();
    return text;
}

TAppSettings& Settings()
{
    static TAppSettings settings;
    return settings;
}

// Branch tags, local notes, stored ScreenConnect machines and the health limits as a
// technician would have them; made once, before any timing.
void SetUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::SeedBranchDb(Sample());
    const JsonValue* computers = JArr(Sample(), u"computers");
    JsonValue machines = JsonValue::Array();
    for (int i = 0; i < MachineCount; ++i) {
        JsonValue m = JsonValue::Object();
        const QString key = QStringLiteral("id:sc-%1").arg(i);
        m.Add(QStringLiteral("key"), JsonValue::String(key));
        m.Add(QStringLiteral("session_id"), JsonValue::String(key.mid(3)));
        const JsonValue& c = computers->At((i * 7) % computers->Count());
        m.Add(QStringLiteral("name"), JsonValue::String(i % 2 ? QStringLiteral("LOOSE-%1").arg(i) : JStr(c, u"name")));
        m.Add(QStringLiteral("serial"), JsonValue::String(i % 2 ? QString() : JStr(c, u"serial")));
        m.Add(QStringLiteral("company"), JsonValue::String(JStr(c, u"customer")));
        machines.Append(std::move(m));
    }
    SaveScreenConnectMachines(std::move(machines));

    TAppSettings& settings = Settings();
    settings.HealthColors = true;
    settings.HealthDiskPercent = 10;
    settings.HealthDiskGB = 10;
    settings.HealthOfflineDays = 30;
    settings.HealthRamWindowsGB = 8;
    settings.HealthRamServerGB = 8;
    settings.HealthRamOldGB = 4;
    SetHealthSettings(&settings);
}

TFilterChip ProblemChip()
{
    TFilterChip chip;
    chip.Kind = TFilterKind::fkProblem;
    chip.Value = QStringLiteral("Offline a long time");
    chip.Active = true;
    return chip;
}

// The Computers page's part of a new list: its kept filter (the prepared one when there
// is one) and the first filter pass with the Problem chip.
struct TPage {
    TComputerFilter Filter;
    int Shown = 0;
    void StoreChanged()
    {
        const JsonValue* computers = ComputerStore().Computers();
        if (std::optional<TComputerFilter> prepared = ComputerStore().TakePreparedFilter(computers, AllSearchAreas))
            Filter = std::move(*prepared);
        else
            Filter.Build(computers, AllSearchAreas);
        Shown = int(Filter.Filter(TSearchQuery(), {ProblemChip()}).size());
    }
};

struct TPieces {
    double Longest = 0;
    double Total = 0;
    void Add(const QElapsedTimer& watch)
    {
        const double ms = double(watch.nsecsElapsed()) / 1e6;
        Longest = std::max(Longest, ms);
        Total += ms;
    }
};

// Runs the work on the background pool and the done step on this (the UI) thread,
// timing the done step as a UI piece; returns when the done step has run.
void OnPool(TBackgroundWork work, const std::function<void()>& done, TPieces& pieces)
{
    QEventLoop loop;
    RunInBackground(
        nullptr, std::move(work),
        [&](JsonValue*) {
            QElapsedTimer watch;
            watch.start();
            done();
            pieces.Add(watch);
            loop.quit();
        },
        {});
    loop.exec();
}

void Report(benchmark::State& state, const TPieces& sum, int shown)
{
    const double n = double(state.iterations());
    state.counters["ui_longest_ms"] = sum.Longest / n;
    state.counters["ui_total_ms"] = sum.Total / n;
    state.counters["shown"] = shown;
}

// Runs one refresh per iteration with the page listening; the refresh adds its UI pieces.
void RunRefreshes(benchmark::State& state, const std::function<void(TPieces&)>& refresh)
{
    SetUp();
    TPage page;
    const int handle = ComputerStore().Subscribe([&page](int id) {
        if (id == 0)
            page.StoreChanged();
    });
    TPieces sum;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TPieces pieces;
        refresh(pieces);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        sum.Longest += pieces.Longest;
        sum.Total += pieces.Total;
    }
    ComputerStore().Unsubscribe(handle);
    Report(state, sum, page.Shown);
}

// The anchor: the answer parsed on the pool; the text, the copy, Replace and the page
// on the UI thread.
void BM_RefreshOnUiThread(benchmark::State& state)
{
    RunRefreshes(state, [](TPieces& pieces) {
        auto answer = std::make_shared<std::optional<JsonValue>>();
        OnPool(
            [answer] {
                answer->emplace(JsonValue::Parse(SampleText()));
                return std::optional<JsonValue>(JsonValue());
            },
            [answer] {
                benchmark::DoNotOptimize(answer->value().ToCompactText());
                ComputerStore().Replace(answer->value());
            },
            pieces);
    });
}

// The list prepared on the pool: a snapshot on the UI thread, the parse, text, store
// rules, filter and findings on the pool, then the swap and the page on the UI thread.
void BM_RefreshPrepared(benchmark::State& state)
{
    RunRefreshes(state, [](TPieces& pieces) {
        QElapsedTimer watch;
        watch.start();
        auto snapshot = std::make_shared<TListSnapshot>(ComputerStore().TakeSnapshot());
        snapshot->BuildFilter = true;
        snapshot->Areas = AllSearchAreas;
        snapshot->ChipKinds = {TFilterKind::fkProblem};
        snapshot->Health = Settings();
        pieces.Add(watch);
        auto prepared = std::make_shared<std::optional<TPreparedList>>();
        OnPool(
            [snapshot, prepared] {
                JsonValue answer = JsonValue::Parse(SampleText());
                benchmark::DoNotOptimize(answer.ToCompactText());
                prepared->emplace(TComputerStore::PrepareList(std::move(answer), std::move(*snapshot)));
                return std::optional<JsonValue>(JsonValue());
            },
            [prepared] {
                if (!ComputerStore().Adopt(**prepared))
                    std::abort();
            },
            pieces);
    });
}

// ---- the new list in the main window ------------------------------------------------------

const int WindowCount = bench::Sized(200000);

using bench::RunUntilSettled;
using bench::TTickProbe;

// The settings and the stored download of the window's list, written once.
bool gWindowMade = false;

void PrepareListWindow()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    bench::UseStoredDownload(test::SyntheticComputerList(WindowCount));
    InstallWorkbench();
    InstallLocalBackend();
}

TMainForm& ListWindow()
{
    static TMainForm* form = nullptr;
    if (form)
        return *form;
    PrepareListWindow();
    form = &bench::BenchWindow(QSize(1280, 900));
    gWindowMade = true;
    bench::ShowEveryPage(*form);
    form->ShowPage(piToday);
    RunUntilSettled([] { return ComputerStore().HasData() && ComputerStore().Computers()->Count() == WindowCount; });
    if (!ComputerStore().HasData() || ComputerStore().Computers()->Count() != WindowCount)
        qFatal("The window did not show the stored download.");
    return *form;
}

void BM_FirstListInWindow(benchmark::State& state)
{
    if (gWindowMade) {
        state.SkipWithError("The window was made by an earlier bench: run this one first, alone in its process.");
        return;
    }
    for (auto _ : state) {
        PrepareListWindow();
        TComputerStore& store = ComputerStore();
        MainFormParts().FinishAfterFirstPicture = true;  // as the program starts its window
        bench::BenchWindow(QSize(1280, 900));           // made and shown here, Today in front
        gWindowMade = true;
        TTickProbe probe;
        const int handle = store.Subscribe([&probe](int id) {
            if (id == 0)
                probe.Changed = true;
        });
        RunUntilSettled([&store] { return store.HasData() && store.Computers()->Count() == WindowCount; });
        store.Unsubscribe(handle);
        if (!store.HasData() || store.Computers()->Count() != WindowCount)
            state.SkipWithError("The window did not show the stored download.");
        state.SetIterationTime(probe.Longest / 1e3);
        state.counters["swap_ms"] = probe.Swap;
    }
}
// One start per process: run it alone (--benchmark_filter=FirstListInWindow), as often as wanted.
BENCHMARK(BM_FirstListInWindow)->Name("BM_FirstListInWindow/200000")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NewListInWindow(benchmark::State& state)
{
    TMainForm& form = ListWindow();
    TComputerStore& store = ComputerStore();
    const int favourite = store.SortKeys().Id(0);
    double swaps = 0;
    for (auto _ : state) {
        store.SetFavorite(favourite, !store.IsFavorite(favourite));
        QApplication::processEvents();
        TTickProbe probe;
        const quint64 serial = store.ListSerial();
        const int handle = store.Subscribe([&probe](int id) {
            if (id == 0)
                probe.Changed = true;
        });
        form.RefreshComputers();
        RunUntilSettled([&store, serial] { return store.ListSerial() != serial; });
        store.Unsubscribe(handle);
        if (store.ListSerial() == serial)
            state.SkipWithError("The list was not shown again.");
        state.SetIterationTime(probe.Longest / 1e3);
        swaps += probe.Swap;
    }
    state.counters["swap_ms"] = swaps / double(state.iterations());
}
BENCHMARK(BM_NewListInWindow)->Name("BM_NewListInWindow/200000")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_PagePartsOffThread(benchmark::State& state)
{
    TMainForm& form = ListWindow();
    const JsonValue* computers = ComputerStore().Computers();
    const TListSortKeys& keys = ComputerStore().SortKeys();
    TListPartWorks works;
    const auto& makers = MainFormParts().ListParts;
    for (auto it = makers.cbegin(); it != makers.cend(); ++it)
        if (TListPartWork work = it.value()(form))
            works.emplace_back(it.key(), std::move(work));
    std::vector<double> ms(works.size());
    for (auto _ : state)
        for (size_t at = 0; at < works.size(); ++at) {
            QElapsedTimer watch;
            watch.start();
            benchmark::DoNotOptimize(works[at].second(computers, keys));
            ms[at] += double(watch.nsecsElapsed()) / 1e6;
        }
    // Each page's share (ms); the time is their sum, as on one thread.
    for (size_t at = 0; at < works.size(); ++at)
        state.counters[works[at].first.toStdString() + "_ms"] = ms[at] / double(state.iterations());
}
BENCHMARK(BM_PagePartsOffThread)->Name("BM_PagePartsOffThread/200000")->Iterations(2)->Unit(benchmark::kMillisecond);

// The refreshes run after the window's benches: their set-up (the shared health settings,
// the stored machines and branches) and their list in the store would otherwise stand in
// the way of the window's own reading of the stored download.
BENCHMARK(BM_RefreshOnUiThread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshPrepared)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN()
