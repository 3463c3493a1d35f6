/*
 * Turns a computer list and a copied page state into the rows of the customer list. The registered
 * maker takes the copy and returns the work; that calls MakeCustomersListPart, which finds the
 * list's customers and, given an ask, runs MakeCustomerRows over them. MakeCustomerRows reads
 * nothing but its arguments, so the page can call it too.
 */
#include "workbench/customers/CustomersListPart.h"

#include "app/MainFormParts.h"
#include "workbench/Workbench.h"
#include "workbench/customers/CustomersPage.h"

namespace pelidor {

const QString kCustomersListPart = QStringLiteral("customers");

TCustomerRowsMade MakeCustomerRows(const QList<TCustEntry>& ofComputers, const TCustomersListState& state)
{
    TCustomerRowsMade made;
    const QList<TCustEntry> entries = MergeCustomerMarks(ofComputers, state.Server, state.Visits);
    made.Shown = FilterCustomers(entries, state.Search, state.OnlyOpen, state.Selected);
    qint32 customers = 0;
    // DueVisitCounts also fills customers, so it has to run before CustomerRows takes both
    // numbers.
    const qint32 open = DueVisitCounts(state.Visits, customers);
    made.Rows = CustomerRows(made.Shown, state.Selected, open, customers);
    return made;
}

std::shared_ptr<const TCustomersListPart> MakeCustomersListPart(const JsonValue* computers,
                                                                const TCustomersListAsk* ask)
{
    auto part = std::make_shared<TCustomersListPart>();
    part->Customers = ComputerCustomers(computers);
    if (ask) {
        TCustomerRowsMade made = MakeCustomerRows(part->Customers, ask->State);
        part->State = ask->State;
        part->ShownCustomers = std::move(made.Shown);
        // On equal rows the ask's list is taken, because QList copies share their data and the
        // page's later comparison then ends at once.
        part->Rows = made.Rows == ask->Shown ? ask->Shown : std::move(made.Rows);
        part->HasRows = true;
    }
    return part;
}

void InstallCustomersListPart(TMainFormParts& parts)
{
    parts.ListParts[kCustomersListPart] = [](TPageWindow& form) -> TListPartWork {
        // A pop-out window gets empty work, hence no customers part.
        if (form.IsPopOut())
            return {};
        std::shared_ptr<const TCustomersListAsk> ask;
        if (TCustomersPage* page = WorkbenchOf(form).Customers)
            ask = std::make_shared<const TCustomersListAsk>(page->ListAsk());
        return [ask](const JsonValue* computers, const TListSortKeys&) -> std::shared_ptr<const TListPart> {
            return MakeCustomersListPart(computers, ask.get());
        };
    };
}

}  // namespace pelidor
