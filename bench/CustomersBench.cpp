// The Customers page's list fill over 2,000 customers, 20,000 computers and 5,000
// Next-visit items: the merge of the three sources, the filter and the rows, with the
// list laid out and its visible rows painted; once as a refill after a new computer list
// and once while a search is typed. It stays under 50 ms. The anchor: the merge alone
// (MergeCustomers), which every fill runs first.

#include "../tests/fixtures/SyntheticComputers.h"
#include "../tests/fixtures/VisitFile.h"
#include "BenchMain.h"

#include "computers/ComputerStore.h"
#include "computers/NextVisit.h"
#include "workbench/customers/CustomersPage.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

#include <memory>

using namespace pelidor;

namespace {

const int Computers = bench::Sized(20000);
constexpr int Customers = 2000;
constexpr int Items = 5000;

// 5,000 items over the customers, a third of them done and every tenth waiting.
void WriteItems()
{
    QList<TVisitItem> items;
    for (int i = 0; i < Items; ++i) {
        TVisitItem item;
        item.Id = QStringLiteral("item-%1").arg(i);
        const int customer = (i * 7) % Customers;
        item.CustomerName = QStringLiteral("Kunde %1 Müller & Co").arg(customer);
        item.CustomerKey = MakeCustomerKey(customer + 1, item.CustomerName);
        item.Title = QStringLiteral("Job %1").arg(i);
        item.Status = i % 3 == 0 ? QStringLiteral("done") : QStringLiteral("open");
        item.CreatedAt = 46000 + i % 90;
        item.NotBefore = i % 10 == 0 ? 99999 : 0;
        items.append(item);
    }
    if (!test::WriteVisitFile(items))
        qFatal("The Next-visit file could not be written.");
}

TCustomersPage& Page()
{
    static std::unique_ptr<TCustomersPage> page;
    if (!page) {
        bench::AtEnd([] { page.reset(); });
        test::TSyntheticOptions options;
        options.CustomerCount = Customers;
        ComputerStore().Replace(test::SyntheticComputerList(Computers, options));
        WriteItems();
        ReloadVisitItems();
        if (AllVisitItems().size() != Items)
            qFatal("The Next-visit items were not read.");
        page = std::make_unique<TCustomersPage>(nullptr, TStatusProc(), TCustomersMenuProc());
        page->resize(1280, 900);
        page->show();
        QApplication::processEvents();
    }
    return *page;
}

void Paint(TCustomersPage& page)
{
    auto* list = page.findChild<QListWidget*>(QStringLiteral("CustomerList"));
    list->doItemsLayout();
    list->viewport()->repaint();
}

void FillAgain(benchmark::State& state)
{
    TCustomersPage& page = Page();
    for (auto _ : state) {
        page.ComputersChanged();
        Paint(page);
    }
    state.counters["rows"] = double(page.ShownCustomers().size());
}

void FillTyping(benchmark::State& state)
{
    TCustomersPage& page = Page();
    auto* search = page.findChild<QLineEdit*>(QStringLiteral("CustomerSearch"));
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        search->setText(typed ? QStringLiteral("mull") : QString());  // fills the list
        Paint(page);
    }
    search->clear();
    state.counters["rows"] = double(page.ShownCustomers().size());
}

void AnchorMerge(benchmark::State& state)
{
    Page();
    const QList<TVisitItem> items = AllVisitItems();
    size_t rows = 0;
    for (auto _ : state)
        rows = size_t(MergeCustomers(ComputerStore().Computers(), {}, items).size());
    state.counters["rows"] = double(rows);
}

void Register()
{
    benchmark::RegisterBenchmark("BM_AnchorMergeCustomers/20000", AnchorMerge)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FillCustomersAgain/20000", FillAgain)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FillCustomersTyping/20000", FillTyping)->Unit(benchmark::kMillisecond);
}

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
