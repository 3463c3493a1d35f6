// Each page's share of the UI thread when the main window shows a new list of 200,000
// synthetic computers, against the list swap itself. The window has every workbench page
// (Today, Computers with its tree, table and detail panel, Alerts, Customers) and a closed
// checklist picker inside it (as the checklist view holds it); the page named in the
// bench's name is in front.
//
// Roads, each a list the window prepared off the UI thread with the pages' parts:
//   parts      a list like the one shown but for its text (so that it is shown anew);
//   carried    the same, and twenty computers' older keys carry branch tags to their
//              current keys (a list whose records the UI thread used to handle again, and
//              which came without the parts);
//   noparts    the same list handed over without the parts, as the carried road was before:
//              what each page does when it reads the list itself;
//   branches   no new list: every computer's branch tags read again (a branch made or
//              renamed), which the store tells as a change of the whole list;
//   filtered   as parts, with the Computers page searching and a chip ticked (Customers view);
//   table      as parts, with the Computers page's table searched and sorted by OS, descending;
//   branchview as parts, with the Computers page unfiltered in the Branches view, a tree of
//              branches and one computer in ten placed in them by its branch tags.
// The other roads show the Computers page unfiltered in the Customers view.
// Each run times, on the UI thread, every page's listeners of the store's notice (the
// window's signal and the store's own listeners each page subscribed while it was built),
// the picker's, and, as the anchor, the rest of the hand-over: the swap itself (for
// branches, the store's own pass over the records). The longest piece of work on the UI
// thread after the swap until everything settled is told too (a page may queue its work).
// Medians of five runs are printed at the end with each page's time and its ratio to the
// swap. Run pinned: taskset -c 6,7 build/bench/NewListBench
// With PELIDOR_TRACE_PIECES=1 each run also names its longest later piece: the event it began
// after, how much of it the UI thread spent working, and how much ready to run but without a
// processor (the rest it waited: for a lock, or for an event).

#include "../tests/fixtures/SyntheticComputers.h"

#include "app/EmbeddedPages.h"
#include "app/MainForm.h"
#include "app/MainFormState.h"
#include "checklists/ChecklistPicker.h"
#include "computers/AssetKey.h"
#include "computers/BranchDb.h"
#include "computers/ComputerStore.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "sources/ComputerRecord.h"
#include "sources/LocalBackend.h"
#include "workbench/Workbench.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/ComputersTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <thread>
#include <utility>

#include "BenchMain.h"
#include "BenchProbe.h"
#include "BenchWindow.h"

namespace pelidor {
class TMainFormTestAccess {
public:
    // The list prepared as the window prepares one, with the pages' parts (made here: the
    // preparing is not what is timed).
    static std::shared_ptr<TListAnswer> Prepare(TMainForm& form, JsonValue list, bool withParts)
    {
        static int made = 0;
        auto answer = std::make_shared<TListAnswer>();
        answer->Text = QStringLiteral("list %1").arg(++made);
        // On a thread of its own, as the window prepares a list on a worker: what the list
        // holds comes from the workers' heap, not from the UI thread's.
        std::thread worker([&answer, &list, withParts, snapshot = form.ListSnapshot(), works = form.ListPartWorks()]() mutable {
            answer->List = TComputerStore::PrepareList(std::move(list), std::move(snapshot));
            if (withParts)
                for (const auto& [name, work] : works)
                    if (auto part = work(ComputersOf(*answer->List->Data), *answer->List->SortKeys))
                        answer->Parts.insert(name, std::move(part));
        });
        worker.join();
        return answer;
    }
    static void HandOver(TMainForm& form, const std::shared_ptr<TListAnswer>& answer)
    {
        form.HandOverList(++form.FState->FListAsked, answer, false);
    }
};
}  // namespace pelidor

using namespace pelidor;

namespace {

const int ComputerCount = bench::Sized(200000);
constexpr int CarriedCount = 20;

const JsonValue& Sample()
{
    static const JsonValue list = test::SyntheticComputerList(ComputerCount);
    return list;
}

// The pages whose listeners are timed, in the order the window builds them.
const std::vector<std::pair<int, const char*>> kPages = {
    {piToday, "Today"}, {piComputers, "Computers"}, {piAlerts, "Alerts"}, {piCustomers, "Customers"}};

QElapsedTimer gClock;
std::map<std::string, qint64> gBegun, gSpent;  // by listener group, this run (ns)
qint64 gFirst = 0, gLast = 0;                  // the store's first and last listener

void Begin(const std::string& group)
{
    gBegun[group] = gClock.nsecsElapsed();
}
void End(const std::string& group)
{
    gSpent[group] += gClock.nsecsElapsed() - gBegun[group];
}

// Every page factory bracketed: what the page connects to the window's signal and subscribes
// to the store while it is built is timed as the page's.
void BracketPages()
{
    for (const auto& [page, name] : kPages) {
        TPageFactory made = PageFactory(page);
        const std::string events = std::string(name);
        const std::string store = events + " (store)";
        RegisterPageFactory(page, [made, events, store](TPageHost& host, QWidget* parent) -> TEmbeddedPage* {
            QObject* events0 = host.Window->Events();
            QObject::connect(host.Window->Events(), &TWindowEvents::StoreChanged, events0, [events] { Begin(events); });
            ComputerStore().Subscribe([store](int) { Begin(store); });
            TEmbeddedPage* result = made(host, parent);
            QObject::connect(host.Window->Events(), &TWindowEvents::StoreChanged, events0, [events] { End(events); });
            ComputerStore().Subscribe([store](int) { End(store); });
            return result;
        });
    }
}

struct TWindow {
    TMainForm* Form = nullptr;
    TComputerPicker* Picker = nullptr;
};

TWindow& Window()
{
    static TWindow window;
    if (window.Form)
        return window;
    bench::UseStoredDownload(Sample());
    InstallWorkbench();
    InstallEmbeddedPages();
    InstallLocalBackend();
    InstallPickerListPart(MainFormParts());
    BracketPages();
    gClock.start();
    ComputerStore().Subscribe([](int) { gFirst = gClock.nsecsElapsed(); });
    window.Form = &bench::BenchWindow(QSize(1280, 900));
    bench::ShowEveryPage(*window.Form);
    bench::RunUntilSettled(
        [] { return ComputerStore().HasData() && ComputerStore().Computers()->Count() == ComputerCount; });
    if (!ComputerStore().HasData() || ComputerStore().Computers()->Count() != ComputerCount)
        qFatal("The window did not show the stored download.");
    ComputerStore().Subscribe([](int) { Begin("picker"); });
    // Closed, inside the window, as the checklist view holds it.
    window.Picker = new TComputerPicker(window.Form);
    bench::AtEnd([picker = QPointer<TComputerPicker>(window.Picker)] { delete picker.data(); });
    ComputerStore().Subscribe([](int) { End("picker"); });
    ComputerStore().Subscribe([](int) { gLast = gClock.nsecsElapsed(); });
    return window;
}

// The list with older keys on twenty computers that hold branch tags now.
void SeedCarriedTags()
{
    const JsonValue* computers = JArr(Sample(), u"computers");
    int seeded = 0;
    for (int i = 0; i < computers->Count() && seeded < CarriedCount; ++i) {
        const QStringList olds = ExtraAssetKeys(computers->At(i));
        if (olds.isEmpty())
            continue;
        BranchDb().SetTags(olds[0], QStringLiteral("Kunder > Lager %1").arg(seeded));
        ++seeded;
    }
    if (seeded < CarriedCount)
        qFatal("The synthetic list has too few computers with older keys.");
}

// A tree of customers' sites with rooms, and one computer in ten placed in a room, a site or
// (by a tag that names no branch) nowhere; once, saved once.
void SeedBranchTree()
{
    static bool seeded = false;
    if (std::exchange(seeded, true))
        return;
    TBranchDb& db = BranchDb();
    db.HoldSaves();
    const qint32 top = db.AddBranch(0, QStringLiteral("Kunder"));
    for (int site = 0; site < 20; ++site) {
        const qint32 at = db.AddBranch(top, QStringLiteral("Sted %1").arg(site));
        for (int room = 0; room < 4; ++room)
            db.AddBranch(at, QStringLiteral("Rom %1").arg(room));
    }
    const JsonValue* computers = JArr(Sample(), u"computers");
    for (int i = 0; i < computers->Count(); i += 10) {
        const int site = (i / 10) % 20;
        const QString tags = i % 30 == 0   ? QStringLiteral("Sted %1 > Rom %2").arg(site).arg((i / 200) % 4)
                             : i % 30 == 10 ? QStringLiteral("Kunder > Sted %1").arg(site)
                                            : QStringLiteral("Sted %1 > Kjeller").arg(site);
        db.SetTags(AssetKeyOf(computers->At(i)), tags);
    }
    db.SaveHeld();
}

// The Computers page's state for the road: a search and a chip, the table, the Branches
// view, or none of them.
void SetComputersState(TMainForm& form, const std::string& road)
{
    TComputersPage* page = WorkbenchOf(form).Computers;
    if (!page)
        qFatal("The Computers page was not built.");
    page->Chips().clear();
    page->Search()->setText(road == "filtered" ? QStringLiteral("laptop") : road == "table" ? QStringLiteral("printer")
                                                                                             : QString());
    if (road == "filtered")
        page->Chips().append({TFilterKind::fkStatus, QStringLiteral("Online"), true, TChipMatch::cmGroup});
    page->Table()->SetSort(road == "table" ? 5 : 0, road == "table");
    page->FillChipBar();
    page->ViewButtonClick(road == "table" ? cvTable : road == "branchview" ? cvBranches : cvCustomers);
}

// With PELIDOR_TRACE_PIECES set: every event the UI thread delivers after the hand-over, with
// the UI thread's own processor time and its time ready to run without a processor, so that
// the longest piece is named by the event it began with and told apart from a wait for a lock
// and from a wait for a processor (printed to stderr). The filter allocates nothing:
// an allocation of the UI thread is what such a piece may be waiting for.
class TEventTrail : public QObject {
public:
    struct TEntry {
        qint64 At = 0;
        qint64 Cpu = 0;  // the UI thread's own time
        qint64 Queued = 0;  // the UI thread's time ready to run but waiting for a processor
        const char* Class = nullptr;
        const char* Parent = nullptr;  // a timer's parent's class
        int Interval = -1;             // a timer's interval
        int Type = 0;
    };
    explicit TEventTrail(const QElapsedTimer& clock) : FClock(clock)
    {
        FEntries.resize(100000);
        FSchedStat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        qApp->installEventFilter(this);
    }
    ~TEventTrail() override
    {
        qApp->removeEventFilter(this);
        if (FSchedStat >= 0)
            ::close(FSchedStat);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (FCount == FEntries.size())
            return false;
        TEntry& entry = FEntries[FCount++];
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        entry.Cpu = qint64(cpu.tv_sec) * 1000000000 + cpu.tv_nsec;
        entry.Queued = QueuedNs();
        entry.At = FClock.nsecsElapsed();
        entry.Class = watched->metaObject()->className();
        entry.Type = int(event->type());
        if (const auto* timer = qobject_cast<const QTimer*>(watched)) {
            entry.Interval = timer->interval();
            entry.Parent = timer->parent() ? timer->parent()->metaObject()->className() : "none";
        }
        return false;
    }
    void PrintLongest(const char* road, qint64 start) const
    {
        size_t at = 0;
        qint64 longest = 0;
        qint64 last = start;
        for (size_t i = 0; i < FCount; ++i) {
            if (FEntries[i].At - last > longest) {
                longest = FEntries[i].At - last;
                at = i;
            }
            last = FEntries[i].At;
        }
        const bool within = at > 0 && at < FCount;
        const double cpu = within ? double(FEntries[at].Cpu - FEntries[at - 1].Cpu) / 1e6 : 0.0;
        const double queued = within ? double(FEntries[at].Queued - FEntries[at - 1].Queued) / 1e6 : 0.0;
        std::fprintf(stderr,
                     "%s: longest gap %.3f ms (UI thread busy %.3f ms of it, ready but without a processor %.3f ms) "
                     "after event %zu of %zu:\n",
                     road, double(longest) / 1e6, cpu, queued, at, FCount);
        for (size_t i = at >= 3 ? at - 3 : 0; i <= at && i < FCount; ++i) {
            const TEntry& e = FEntries[i];
            std::fprintf(stderr, "   %8.3f ms  %-24s type %3d", double(e.At - start) / 1e6, e.Class, e.Type);
            if (e.Parent)
                std::fprintf(stderr, "  (every %d ms, of %s)", e.Interval, e.Parent);
            std::fprintf(stderr, "\n");
        }
    }

private:
    // The second figure of the thread's scheduler statistics: its time spent ready to run on
    // a run queue (0 where the kernel does not tell it).
    qint64 QueuedNs() const
    {
        char text[96];
        const ssize_t read = FSchedStat >= 0 ? ::pread(FSchedStat, text, sizeof(text) - 1, 0) : -1;
        if (read <= 0)
            return 0;
        text[read] = 0;
        const char* second = std::strchr(text, ' ');
        return second ? std::strtoll(second + 1, nullptr, 10) : 0;
    }

    const QElapsedTimer& FClock;
    std::vector<TEntry> FEntries;
    size_t FCount = 0;
    int FSchedStat = -1;
};

std::map<std::string, std::vector<double>> gTimes;  // "road front group" -> ms per run

void Run(benchmark::State& state, const std::string& road, int front)
{
    TWindow& window = Window();
    TMainForm& form = *window.Form;
    form.ShowPage(front);
    SetComputersState(form, road);
    if (road == "branchview")
        SeedBranchTree();
    // The branches road starts from a list shown with its parts, whatever road came before;
    // the Branches view's from one with its tags.
    if (road == "branches" || road == "branchview")
        TMainFormTestAccess::HandOver(form, TMainFormTestAccess::Prepare(form, Sample(), true));
    bench::RunUntilSettled([] { return true; }, 300);
    for (auto _ : state) {
        std::shared_ptr<TListAnswer> answer;
        if (road == "carried")
            SeedCarriedTags();
        else if (road == "branches")
            BranchDb().SetTags(AssetKeyOf(ComputerStore().Computers()->At(0)),
                               QStringLiteral("Kunder > Run %1").arg(gClock.nsecsElapsed()));
        if (road != "branches")
            answer = TMainFormTestAccess::Prepare(form, Sample(), road != "noparts");
        gSpent.clear();
        gFirst = gLast = 0;
        const quint64 serial = ComputerStore().ListSerial();
        bench::TTickProbe probe;
        const qint64 start = gClock.nsecsElapsed();
        if (answer)
            TMainFormTestAccess::HandOver(form, answer);
        else
            ComputerStore().BranchesChanged();
        const qint64 total = gClock.nsecsElapsed() - start;
        probe.Last = probe.Watch.nsecsElapsed();  // the pieces after the hand-over
        probe.Longest = 0;
        std::unique_ptr<TEventTrail> trail;
        if (qEnvironmentVariableIsSet("PELIDOR_TRACE_PIECES"))
            trail = std::make_unique<TEventTrail>(gClock);
        const qint64 after = gClock.nsecsElapsed();
        bench::RunUntilSettled([] { return true; }, 500);
        if (trail)
            trail->PrintLongest(road.c_str(), after);
        trail.reset();
        if (answer && ComputerStore().ListSerial() == serial)
            state.SkipWithError("The list was not shown.");
        const std::string key = road + " " + std::to_string(front) + " ";
        qint64 listeners = gLast - gFirst;
        gTimes[key + "swap"].push_back(double(total - listeners) / 1e6);
        qint64 pages = 0;
        for (const auto& [group, ns] : gSpent) {
            gTimes[key + group].push_back(double(ns) / 1e6);
            pages += ns;
        }
        gTimes[key + "window and the rest"].push_back(double(listeners - pages) / 1e6);
        // The swap before the store tells its listeners, and after.
        gTimes[key + "swap: before notice"].push_back(double(gFirst - start) / 1e6);
        gTimes[key + "swap: after notice"].push_back(double(start + total - gLast) / 1e6);
        gTimes[key + "later piece"].push_back(probe.Longest);
        state.SetIterationTime(double(total) / 1e9);
    }
}

void Register()
{
    for (const char* road : {"parts", "carried", "noparts", "branches", "filtered", "table", "branchview"})
        for (const auto& [page, name] : kPages)
            bench::RegisterTimedRuns((std::string("BM_NewListPages/") + road + "/" + name).c_str(),
                                     [road = std::string(road), page = page](benchmark::State& s) { Run(s, road, page); });
}

struct TSummary {
    ~TSummary()
    {
        if (gTimes.empty())
            return;
        std::printf("\nUI thread on a new list of %d computers, medians of %d runs (ms); ratio = ours / the swap\n",
                    ComputerCount, bench::Runs());
        std::printf("  %-10s %-10s %-22s %10s %10s %8s\n", "road", "in front", "whose", "ours", "swap", "ratio");
        for (const char* road : {"parts", "carried", "noparts", "branches", "filtered", "table", "branchview"})
            for (const auto& [page, name] : kPages) {
                const std::string key = std::string(road) + " " + std::to_string(page) + " ";
                if (!gTimes.count(key + "swap"))
                    continue;
                const double swap = bench::Median(gTimes[key + "swap"]);
                for (const auto& [group, times] : gTimes) {
                    if (group.rfind(key, 0) != 0 || group == key + "swap")
                        continue;
                    const double ours = bench::Median(times);
                    std::printf("  %-10s %-10s %-22s %10.3f %10.3f %8.3f\n", road, name, group.substr(key.size()).c_str(),
                                ours, swap, swap > 0 ? ours / swap : 0.0);
                }
            }
        std::printf("  (anchor: the swap, the hand-over less every listener of the store; \"later piece\": the longest\n"
                    "   piece of work on the UI thread after it until everything settled)\n");
    }
} gSummary;

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
