// A rebuild of the checklist view over a checklist of 100 steps, each with a note, a
// script, two links and a website: every card made again, its texts measured and placed.
// The anchor: the same number of bare widgets (labels with the same texts, a tick box and
// the buttons) made in a plain column layout and thrown away, the least a rebuild costs.
// The same rebuild over a checklist of eight steps with a 5600 x 5600 picture each (PNG,
// about 120 KB): the pictures arrive before the first rebuild, so each rebuild only places
// them; "keptMB" counts what the view keeps of them.

#include "checklists/ChecklistView.h"
#include "checklists/server/ChecklistPictures.h"
#include "core/Basics.h"

#include "BenchMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace pelidor;

namespace {

TChecklist BigChecklist()
{
    TChecklist checklist;
    checklist.Id = QStringLiteral("{BENCH}");
    checklist.Title = QStringLiteral("New workstation");
    for (int i = 0; i < 100; ++i) {
        TCheckStep step;
        step.Id = QString::number(i);
        step.Text = QStringLiteral("Step %1: install the agent, join the domain and check that the printer "
                                   "on the second floor prints a test page")
                        .arg(i);
        step.Note = QStringLiteral("Ask the office manager for the room number first.\nWrite it on the label.");
        step.Script = QStringLiteral("Get-Printer | Where-Object Name -like '*2F*'\n\tTest-Connection printer-2f");
        TDocRef link;
        link.RootId = QStringLiteral("r");
        link.RelPath = QStringLiteral("Sites/North/printers.xlsx");
        link.Sheet = QStringLiteral("Rooms");
        TDocRef folder = link;
        folder.RelPath = QStringLiteral("Sites/North");
        folder.IsFolder = true;
        step.Links = {link, folder};
        step.Webs = {{QStringLiteral("https://wiki.example.com/printers"), QString()}};
        checklist.Steps << step;
    }
    return checklist;
}

// What the event loop does after a rebuild: the new widgets' posted events, then the old
// body's deletion.
void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_ChecklistRebuild(benchmark::State& state)
{
    TDocProfile profile;
    profile.Checklists = {BigChecklist()};
    TChecklistView view(nullptr, &profile);
    view.resize(900, 700);
    view.show();
    view.ShowChecklist(QStringLiteral("{BENCH}"));
    Settle();
    for (auto _ : state) {
        view.Refresh();
        Settle();
    }
    state.counters["cards"] = double(profile.Checklists[0].Steps.size());
}
BENCHMARK(BM_ChecklistRebuild)->Unit(benchmark::kMillisecond);

void BM_ChecklistRebuildWithPictures(benchmark::State& state)
{
    const QString folder = ChecklistPicturesDir(nullptr);
    QDir().mkpath(folder);
    const QString first = folder + QStringLiteral("/00000000-1111-2222-3333-444444444444.png");
    {
        QImage picture(5600, 5600, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int y = 0; y < picture.height(); y += 400)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(200, 0, 0));
        picture.save(first);
    }
    TChecklist checklist;
    checklist.Id = QStringLiteral("{PICTURES}");
    for (int i = 0; i < 8; ++i) {
        const QString name = QStringLiteral("0000000%1-1111-2222-3333-444444444444.png").arg(i);
        if (i > 0)
            QFile::copy(first, folder + QLatin1Char('/') + name);
        TCheckStep step;
        step.Id = QString::number(i);
        step.Text = QStringLiteral("Step %1: compare the rack with the picture").arg(i);
        step.Images = {name};
        checklist.Steps << step;
    }
    TDocProfile profile;
    profile.Checklists = {checklist};
    TChecklistView view(nullptr, &profile);
    view.resize(900, 700);
    view.show();
    view.ShowChecklist(checklist.Id);
    WaitForBackgroundWork(60000);
    Settle();
    Settle();
    for (auto _ : state) {
        view.Refresh();
        Settle();
    }
    qint64 kept = 0;
    for (const QImage& picture : view.Pictures())
        kept += picture.sizeInBytes();
    state.counters["pictures"] = double(view.Pictures().size());
    state.counters["keptMB"] = double(kept) / (1 << 20);
}
BENCHMARK(BM_ChecklistRebuildWithPictures)->Unit(benchmark::kMillisecond);

void AnchorBareWidgets(benchmark::State& state)
{
    const TChecklist checklist = BigChecklist();
    QWidget host;
    host.resize(900, 700);
    host.show();
    for (auto _ : state) {
        auto* body = new QWidget(&host);
        auto* column = new QVBoxLayout(body);
        for (const TCheckStep& step : checklist.Steps) {
            column->addWidget(new QLabel(step.Text, body));
            column->addWidget(new QCheckBox(body));
            column->addWidget(new QLabel(step.Note, body));
            column->addWidget(new QLabel(step.Script, body));
            column->addWidget(new QPushButton(QStringLiteral("Copy"), body));
            column->addWidget(new QPushButton(QStringLiteral("Copy and tick"), body));
            column->addWidget(new QPushButton(QStringLiteral("..."), body));
            for (const TDocRef& link : step.Links)
                column->addWidget(new QLabel(link.RelPath, body));
            column->addWidget(new QLabel(step.Webs[0].Url, body));
        }
        body->show();
        body->deleteLater();
        Settle();
    }
}
BENCHMARK(AnchorBareWidgets)->Unit(benchmark::kMillisecond);

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN()
