#pragma once
// The Customers page's part of a new list (TMainFormParts::ListParts): the customers of the
// computer list, counted on the thread that prepares the list, and the rows of the customer
// list as the page would fill them, so that showing the list on the UI thread only takes
// them. The maker runs on the UI thread when the window asks for a list and copies the
// page's state of that moment (TCustomersListState: the server's customers, the Next-visit
// items' marks, the search, "Only customers with open items", the selected customer) with
// the rows the page shows; MakeCustomersListPart runs on the preparing thread and only
// reads the prepared records and those copies. The page takes the rows only while its
// state is still the copy's (TCustomersPage::FillCustomers), else it merges the part's
// customers itself. Customers read no branch tags, so the part holds after they were read
// again (TPageWindow::ListPartOfAnyBranchTags).

#include "app/PageWindow.h"
#include "workbench/customers/CustomersPageRules.h"

#include <QList>
#include <QString>
#include <memory>

namespace pelidor {

struct TMainFormParts;

// What the customer rows of a list depend on besides the list.
struct TCustomersListState {
    QList<TCustEntry> Server;  // the server's customers (none outside Server mode)
    QList<TVisitMark> Visits;  // the Next-visit items' customers, due or not
    QString Search;
    bool OnlyOpen = false;
    QString Selected;  // the selected customer's key; empty for "All customers"
    bool operator==(const TCustomersListState&) const = default;
};

// What the work reads besides the list: the state, and the rows the page shows, so that
// rows that come out the same are handed back as the very rows shown.
struct TCustomersListAsk {
    TCustomersListState State;
    QList<TCustRow> Shown;
};

struct TCustomersListPart : TListPart {
    QList<TCustEntry> Customers;  // of the computer list, in the order first met (ComputerCustomers)
    // Made for State when the part was asked with one.
    bool HasRows = false;
    TCustomersListState State;
    QList<TCustEntry> ShownCustomers;
    QList<TCustRow> Rows;  // shares the ask's Shown when they are the same
};

// The name the part is kept under.
extern const QString kCustomersListPart;

// The customer list's entries, shown customers and rows for a state over the computer
// list's customers; any thread.
struct TCustomerRowsMade {
    QList<TCustEntry> Shown;
    QList<TCustRow> Rows;
};
TCustomerRowsMade MakeCustomerRows(const QList<TCustEntry>& ofComputers, const TCustomersListState& state);

// Any thread: the computer list's customers, and the rows for the ask.
std::shared_ptr<const TCustomersListPart> MakeCustomersListPart(const JsonValue* computers,
                                                                const TCustomersListAsk* ask = nullptr);
// Registers the part's maker; InstallCustomersPage calls it.
void InstallCustomersListPart(TMainFormParts& parts);

}  // namespace pelidor
