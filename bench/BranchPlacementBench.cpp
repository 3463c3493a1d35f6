// One keystroke in the branch-tags box of the detail panel: a box of 20 tags over a
// tree of 1,000 branches. The panel recomputes the placement line, the Fix check and
// the suggestions and lays the box out again, as it does while the technician types.
// Every keystroke gives a text the database has not placed before. The anchor: the
// database's placement of the same texts alone.

#include "BenchMain.h"

#include "computers/BranchDb.h"
#include "computers/ComputerStore.h"
#include "core/Settings.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/detail/NotesTab.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <memory>

using namespace pelidor;

namespace {

// "Kunder" with 111 customers of 8 branches each: 1,000 branches. One computer.
void Seed()
{
    static bool seeded = false;
    if (seeded)
        return;
    seeded = true;
    TBranchDb& db = BranchDb();
    const qint32 top = db.AddBranch(0, QStringLiteral("Kunder"));
    QList<qint32> parents;
    QStringList names;
    for (int c = 0; c < 111; ++c) {
        parents << top;
        names << QStringLiteral("Kunde %1").arg(c);
    }
    const QList<qint32> customers = db.AddBranches(parents, names);
    parents.clear();
    names.clear();
    const char* const kinds[] = {"PCs", "Servers", "Laptops", "Printers", "Network", "Backup", "Lab", "Office"};
    for (const qint32 customer : customers)
        for (const char* kind : kinds) {
            parents << customer;
            names << QLatin1String(kind);
        }
    db.AddBranches(parents, names);
    ComputerStore().Replace(JsonValue::Parse(QByteArrayLiteral(
        R"({"computers":[{"id":1,"syncro_id":"77","name":"PC-1","customer":"Kunde 7","model":"OptiPlex"}]})")));
}

// Twenty tags, one per line: top-down, old-form, with a variable and one being typed.
QString BoxText(int keystroke)
{
    QStringList tags;
    for (int i = 0; i < 19; ++i) {
        if (i % 3 == 0)
            tags << QStringLiteral("Kunder > Kunde %1 > PCs").arg(i * 5);
        else if (i % 3 == 1)
            tags << QStringLiteral("Servers:Kunde %1").arg(i * 5);
        else
            tags << QStringLiteral("Kunder > [%Customer%] > Lab");
    }
    tags << QStringLiteral("Kunder > Kunde %1").arg(keystroke);
    return tags.join(QLatin1Char('\n'));
}

void BM_KeystrokeRefreshBranchPlacement(benchmark::State& state)
{
    Seed();
    TAppSettings settings;
    settings.LoadDefaults();
    TDetailPanel panel(nullptr, &settings, {}, false);
    panel.resize(520, 900);
    panel.show();
    panel.ShowComputer(1);
    panel.SelectTab(TDetailTab::dtNotes);
    auto* box = panel.findChild<QPlainTextEdit*>(QStringLiteral("BranchEdit"));
    static int keystroke = 0;
    for (auto _ : state)
        box->setPlainText(BoxText(++keystroke));  // the panel's change handler does the work
}

void BM_AnchorPlacementsOnly(benchmark::State& state)
{
    Seed();
    const TBranchVarValues values = BranchVarValuesOf(ComputerStore().Find(1));
    static int keystroke = 100000000;
    size_t placed = 0;
    for (auto _ : state)
        placed = size_t(BranchDb().Placements(BoxText(++keystroke), values).size());
    state.counters["placements"] = double(placed);
}

}  // namespace

BENCHMARK(BM_AnchorPlacementsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeRefreshBranchPlacement)->Unit(benchmark::kMillisecond);

PELIDOR_WIDGET_BENCHMARK_MAIN()
