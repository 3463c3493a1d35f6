// Placing the favourite-apps bar of a main window with 40 favourites (the second row
// allowed) over a sweep of widths, as every resize of the window places it: the plan,
// each cell moved, shown or hidden, the drops of the cells that change rows started. One
// placing per iteration, the width taken in turn from the sweep. The anchor: 41 plain
// widgets moved to the same places, the least any placing of the cells costs.

#include "app/MainForm.h"
#include "app/menus/QuickBar.h"
#include "app/shell/TopBar.h"
#include "core/Settings.h"
#include "sources/LocalBackend.h"

#include "BenchMain.h"
#include "BenchWindow.h"

#include <QApplication>
#include <memory>

using namespace pelidor;

namespace {

constexpr int Favorites = 40;

class BenchApps : public IQuickBarApps {
public:
    QList<TQuickApp> QuickApps() override
    {
        QList<TQuickApp> apps;
        for (int i = 0; i < Favorites; ++i) {
            TQuickApp app;
            app.Id = QStringLiteral("app%1").arg(i);
            app.Name = QStringLiteral("App %1").arg(i);
            app.Letter = QString(QChar(u'A' + i % 26));
            app.Color = QColor(30 + i * 5, 90, 160);
            app.Website = i % 3 == 0;
            apps << app;
        }
        return apps;
    }
    void LaunchById(const QString&, bool) override {}
    void MoveFavoriteById(const QString&, int) override {}
    void RemoveFavoriteById(const QString&) override {}
    void ShowFavoritesGroup() override {}
};

// The right limits of the sweep: 300 to 1880 in steps of 20, there and back.
QList<int> Sweep()
{
    QList<int> widths;
    for (int r = 300; r <= 1880; r += 20)
        widths << r;
    for (int r = 1880; r >= 300; r -= 20)
        widths << r;
    return widths;
}

TMainForm& Window()
{
    static BenchApps apps;
    static TMainForm* form = nullptr;
    if (!form) {
        InstallLocalBackend();
        InstallQuickBar();
        QuickBarHooks().Apps = [](TMainForm&) -> IQuickBarApps* { return &apps; };
        form = &bench::BenchWindow(QSize(1920, 900));
        form->Settings().QuickAppsTwoRows = true;
        RebuildQuickBar(*form);
        QApplication::processEvents();
    }
    return *form;
}

void PlaceQuickBarSweep(benchmark::State& state)
{
    TMainForm& form = Window();
    const QList<int> widths = Sweep();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlaceQuickBar(form, 200, widths[i]));
        i = (i + 1) % widths.size();
    }
    state.SetLabel(QStringLiteral("%1 favourites, %2 widths").arg(Favorites).arg(widths.size()).toStdString());
}
BENCHMARK(PlaceQuickBarSweep)->Unit(benchmark::kMicrosecond);

void AnchorMoveCells(benchmark::State& state)
{
    TMainForm& form = Window();
    QWidget* box = TopBarOf(form).QuickBox;
    static QList<QWidget*> cells;
    if (cells.isEmpty()) {
        for (int i = 0; i <= Favorites; ++i) {
            cells << new QWidget(box);
            cells.last()->show();
        }
    }
    const QList<int> widths = Sweep();
    qsizetype i = 0;
    for (auto _ : state) {
        const int right = widths[i];
        for (int c = 0; c < cells.size(); ++c)
            cells[c]->move(right - (Favorites - c) * 26, c % 2 ? 3 : 30);
        i = (i + 1) % widths.size();
    }
}
BENCHMARK(AnchorMoveCells)->Unit(benchmark::kMicrosecond);

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN();
