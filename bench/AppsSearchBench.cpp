// One keystroke in the Apps page's search over 5,000 shown apps, after the 120 ms wait:
// the match over the texts folded when the apps were built, the sort by name, the
// sections, the tile area placed and its visible tiles painted with the icon cache warm.
// It stays under 16 ms. The anchor: Qt's own list filter (a QSortFilterProxyModel over
// the 5,000 names with a fixed-string filter) with the same keystrokes.

#include "BenchMain.h"

#include "apps/page/AppsPage.h"
#include "apps/page/AppsTileArea.h"

#include <QApplication>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <memory>

using namespace pelidor;

namespace {

constexpr int Apps = 5000;

// A store that holds nothing and writes nothing.
class NoStore final : public IProfileStore {
public:
    QString Where() override { return {}; }
    bool Load(QString&) override { return false; }
    void Save(const QString&) override {}
    double ChangedAt() override { return 0; }
    bool OnServer() const override { return false; }
};

QString AppName(int i)
{
    static const char* const words[] = {"Remote", "Network", "Backup", "Disk", "Office", "Portal", "Monitor", "Tool"};
    return QStringLiteral("%1 %2 helper %3").arg(QLatin1String(words[i % 8]), QLatin1String(words[(i / 8) % 8])).arg(i);
}

// The keystrokes: a word that most apps hold, then one letter more, then a second word.
const QStringList Typed{QStringLiteral("o"), QStringLiteral("ne"), QStringLiteral("net"), QStringLiteral("net 12")};

TAppsPage& Page()
{
    static std::unique_ptr<TAppsPage> page;
    if (!page) {
        bench::AtEnd([] {
            page.reset();
            ResetAppsPageSeams();
        });
        AppsPageSeams().Scan = [](IAlivePtr, IDocSnapshot, TAppScanDone) {};
        TAppsProfile profile;
        for (int i = 0; i < Apps; ++i) {
            TAppEntry site;
            site.Id = QStringLiteral("site-%1").arg(i);
            site.Kind = TAppKind::akWebsite;
            site.Name = AppName(i);
            site.Group = QStringLiteral("Group %1").arg(i % 12);
            site.Url = QStringLiteral("https://host%1.example/").arg(i);
            profile.Entries << site;
        }
        page = std::make_unique<TAppsPage>(nullptr, TStatusProc(), TAppsMenuProc());
        page->resize(1280, 900);
        page->show();
        page->ProfileLoaded(std::make_shared<NoStore>(), profile.ToText(), QString(), 1);
        QApplication::processEvents();
        if (page->Apps().size() < Apps)
            qFatal("The apps were not built.");
    }
    return *page;
}

void Keystroke(benchmark::State& state)
{
    TAppsPage& page = Page();
    QLineEdit* box = page.SearchBox();
    int k = 0;
    size_t shown = 0;
    for (auto _ : state) {
        box->setText(Typed[k++ % Typed.size()]);
        page.ShowTiles();  // what the search timer does when it fires
        page.TileArea()->repaint();
        shown += size_t(page.TileApps().size());
    }
    box->clear();
    page.ShowTiles();
    state.counters["tiles"] = double(shown) / double(std::max<int64_t>(1, state.iterations()));
}

// The same without painting: the rules and the placing alone.
void KeystrokeUnpainted(benchmark::State& state)
{
    TAppsPage& page = Page();
    QLineEdit* box = page.SearchBox();
    int k = 0;
    for (auto _ : state) {
        box->setText(Typed[k++ % Typed.size()]);
        page.ShowTiles();
    }
    box->clear();
    page.ShowTiles();
}

void AnchorProxyFilter(benchmark::State& state)
{
    QStringList names;
    for (int i = 0; i < Apps; ++i)
        names << AppName(i);
    QStringListModel model(names);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy.sort(0);
    int k = 0;
    size_t shown = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString(Typed[k++ % Typed.size()]);
        shown += size_t(proxy.rowCount());
    }
    state.counters["rows"] = double(shown) / double(std::max<int64_t>(1, state.iterations()));
}

void Register()
{
    benchmark::RegisterBenchmark("BM_AnchorProxyFilter/5000", AnchorProxyFilter)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_AppsSearchKeystroke/5000", Keystroke)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_AppsSearchUnpainted/5000", KeystrokeUnpainted)->Unit(benchmark::kMillisecond);
}

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
