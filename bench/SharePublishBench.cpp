// The part of a save that publishes shared collections on the UI thread: with 20 own
// shared trees of 1,000 documents each (one of them just changed), every tree's share body
// is made and compared with the body last agreed with the server, and the one job is
// planned. It may take 20 ms.
//
// The anchor: the save's own UI-thread work on the same profile, its text (ToText). Each
// runs 5 times (PELIDOR_BENCH_RUNS changes it); the medians and the ratio are printed at
// the end.

#include "core/Profile.h"
#include "core/SharedItems.h"
#include "documents/page/sharing/DocsShareRules.h"

#include "BenchMain.h"

#include <chrono>
#include <cstdio>

using namespace pelidor;

namespace {

std::vector<double> gOurs;
std::vector<double> gAnchor;
qsizetype gJobs = 0;

QString Id(char kind, int n)
{
    return QStringLiteral("{%1%2-0000-4000-8000-000000000000}").arg(QLatin1Char(kind)).arg(n, 7, 10, QLatin1Char('0'));
}

// 20 shared tops, each with 9 collections below it and 1,000 documents in the tree, in
// step with the server.
TDocProfile& Profile()
{
    static TDocProfile p = [] {
        TDocProfile made;
        for (int r = 0; r < 4; ++r) {
            TDocRoot root;
            root.Id = Id('R', r);
            root.Name = QStringLiteral("Customers %1").arg(r);
            root.FullPath = QStringLiteral("/home/tech/Documents/Customers %1").arg(r);
            made.Roots << root;
        }
        const int trees = 20;
        const int perColl = bench::Sized(100);
        int n = 0;
        for (int t = 0; t < trees; ++t) {
            for (int c = 0; c < 10; ++c) {
                TDocCollection coll;
                coll.Id = Id(c == 0 ? 'T' : 'C', t * 10 + c);
                coll.Name = QStringLiteral("Customer %1 part %2").arg(t).arg(c);
                coll.ParentId = c == 0 ? QString() : Id('T', t * 10);
                coll.Shared = c == 0;
                coll.ShareEdit = c == 0 && t % 2 == 0;
                for (int i = 0; i < perColl; ++i, ++n) {
                    TDocRef ref;
                    ref.RootId = Id('R', n % 4);
                    ref.RelPath = QStringLiteral("Site %1/Report %2.pdf").arg(n / 50).arg(n);
                    ref.At = 46000 + n / 1000.0;
                    coll.Items << ref;
                }
                made.Collections << coll;
            }
            const QString top = Id('T', t * 10);
            made.ShareSync.insert(NormalShareId(top), TShareSync{3, made.CollectionShareBody(top, {}), {}});
        }
        return made;
    }();
    return p;
}

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Publish(benchmark::State& state)
{
    for (auto _ : state) {
        TDocProfile p = Profile();  // the plan writes into ShareSync
        QSet<QString> published, sharing;
        // The server holds every tree under its name and mode.
        QHash<QString, TSharedItem> items;
        for (const TDocCollection& c : std::as_const(p.Collections)) {
            if (!c.Shared)
                continue;
            TSharedItem item;
            item.Id = NormalShareId(c.Id);
            item.Name = c.Name;
            item.CanEdit = c.ShareEdit;
            item.Mine = true;
            items.insert(item.Id, item);
        }
        // The bodies of the last save are known; then one document is put into the first tree.
        TShareBodyCache bodies;
        TShareHooks hooks;
        hooks.BodyOf = [&p, &bodies](const QString& id) { return bodies.BodyOf(p, id, {}); };
        hooks.ApplyBody = [](const QString&, const QString&) {};
        for (const TDocCollection& c : std::as_const(p.Collections))
            if (c.Shared)
                hooks.BodyOf(c.Id);
        TDocRef extra;
        extra.RootId = Id('R', 0);
        extra.RelPath = QStringLiteral("New/Offer.pdf");
        p.Collections[0].Items << extra;
        const double seconds = Seconds([&] {
            // What PublishShared does on the UI thread: the colleagues' entries copied, the plan made.
            QList<TDocCollection> foreign;
            for (const TDocCollection& c : std::as_const(p.Collections))
                if (!c.Owner.isEmpty())
                    foreign << c;
            gJobs = PlanPublication(p, items, true, published, sharing, hooks).Jobs.size();
        });
        state.SetIterationTime(seconds);
        gOurs.push_back(seconds);
    }
}

void Anchor(benchmark::State& state)
{
    for (auto _ : state) {
        QString text;
        const double seconds = Seconds([&] { text = Profile().ToText(); });
        benchmark::DoNotOptimize(text);
        state.SetIterationTime(seconds);
        gAnchor.push_back(seconds);
    }
}

const bool gRegistered = [] {
    bench::RegisterTimedRuns("SharePublish/20x1000", Publish);
    bench::RegisterTimedRuns("Anchor/ProfileToText", Anchor);
    bench::AtEnd([] {
        const double ours = bench::Median(gOurs) * 1000;
        const double anchor = bench::Median(gAnchor) * 1000;
        std::printf("\nMedians of %d runs (20 shared trees, %lld collections, one changed; %lld job):\n",
                    bench::Runs(), static_cast<long long>(Profile().Collections.size()),
                    static_cast<long long>(gJobs));
        std::printf("  publish plan %8.2f ms   anchor (profile text) %8.2f ms   ratio %5.2f   limit 20 ms\n", ours,
                    anchor, anchor > 0 ? ours / anchor : 0.0);
    });
    return true;
}();

}  // namespace

PELIDOR_BENCHMARK_MAIN()
