#pragma once
// The rules of the Customers page as plain data: which customers the list shows (merged
// from the computer list, the server's customer list and the Next-visit items), the
// rows of both lists with their badges and hints, the texts of the item column's head,
// and the day texts of the item editor. The page (CustomersPage.h) only draws them.
//
// Customer keys are compared with ASCII case ignored everywhere except inside the merge,
// where the keys are already normalised by MakeCustomerKey and compared exactly.

#include "computers/NextVisit.h"
#include "platform/Json.h"

#include <QDate>
#include <QList>
#include <QString>

namespace pelidor {

// One customer of the list.
struct TCustEntry {
    QString Key;
    QString Name;
    qint32 Open = 0;       // open items that are due (not waiting)
    qint32 Computers = 0;  // in the computer list; the server's count for a server-only customer
    bool operator==(const TCustEntry&) const = default;
};

// Every customer: those of the computer list (computers: the store's array, may be null),
// then those of the server not met yet, then those that only items name. Sorted by name
// with ASCII case ignored.
QList<TCustEntry> MergeCustomers(const JsonValue* computers, const QList<TCustEntry>& server,
                                 const QList<TVisitItem>& items);
// The customers of the computer list alone, in the order first met, each with its count.
QList<TCustEntry> ComputerCustomers(const JsonValue* computers);
// MergeCustomers with the computer list's customers counted already (ComputerCustomers).
QList<TCustEntry> MergeCustomersOf(const QList<TCustEntry>& ofComputers, const QList<TCustEntry>& server,
                                   const QList<TVisitItem>& items);

// What the customer list reads of a Next-visit item: its customer and whether it is open
// and due (open, not waiting). Due reads today's day, so the marks are made on the UI
// thread; merging them reads nothing else and runs on any thread.
struct TVisitMark {
    QString Key;
    QString Name;
    bool Due = false;
    bool operator==(const TVisitMark&) const = default;
};
QList<TVisitMark> VisitMarks(const QList<TVisitItem>& items);
// MergeCustomersOf over the items' marks.
QList<TCustEntry> MergeCustomerMarks(const QList<TCustEntry>& ofComputers, const QList<TCustEntry>& server,
                                     const QList<TVisitMark>& marks);
// The due items among the marks; customers is the number of different customer keys among them.
qint32 DueVisitCounts(const QList<TVisitMark>& marks, qint32& customers);
// The shown customers: with onlyOpen those with an open item and the selected one; with
// a search (folded, trimmed) those whose folded name holds it.
QList<TCustEntry> FilterCustomers(const QList<TCustEntry>& entries, const QString& search, bool onlyOpen,
                                  const QString& selectedKey);
// The customers of a GET "/api/v1/customers" answer; no "customers" array gives none,
// elements that are no object or have no key are skipped.
QList<TCustEntry> CustomersFromServer(const JsonValue& answer);
// The computer records of a customer, by "name" with ASCII case ignored.
QList<const JsonValue*> ComputersOfCustomer(const JsonValue* computers, const QString& key);

// One row of the customer list; Tag -1 is "All customers".
struct TCustRow {
    qint32 Tag = -1;
    QString Name;
    QString Badge;
    QString Hint;
    bool Bold = false;
    bool Selected = false;
    bool operator==(const TCustRow&) const = default;
};
// "All customers" (from OpenVisitCounts: open, customers), then one row per shown entry.
QList<TCustRow> CustomerRows(const QList<TCustEntry>& shown, const QString& selectedKey, qint32 openCount,
                             qint32 openCustomers);

// ---- the item column -------------------------------------------------------------------

// The item belongs to the customer; every item does when the key is empty.
bool ItemOfCustomer(const TVisitItem& item, const QString& key);
// The shown items: due open ones oldest first, then waiting ones soonest first, then
// (with showDone) done ones newest first.
QList<TVisitItem> ShownVisitItems(const QList<TVisitItem>& all, const QString& key, bool showDone);

struct TVisitCounts {
    qint32 Open = 0;     // open and not waiting
    qint32 Waiting = 0;
    qint32 Done = 0;
};
TVisitCounts CountVisitItems(const QList<TVisitItem>& all, const QString& key);

// The head of the item column for the selected customer (empty key: all customers).
struct TVisitHead {
    QString Title;
    QString TitleHint;
    QString Count;
    QString DoneCaption;
    QString ListHead;
    QString Prompt;
};
TVisitHead VisitHead(const QString& key, const QString& name, const TVisitCounts& counts, bool showDone);

// "   ·   ", between the parts of a detail text.
extern const QString kVisitSeparator;
// The line under an item's title; the customer's name only when no customer is selected.
QString VisitDetailText(const TVisitItem& item, bool customerSelected);
QString VisitRowHint(const TVisitItem& item, bool customerSelected);
// The message row of an empty item list.
QString EmptyItemsText(const QString& key, const QString& name);
// The editor's info line.
QString VisitInfoText(const TVisitItem& item);
// The heading of a copied list on the day given.
QString CopyListHeading(const QString& key, const QString& name, const QDate& today);

// "d mmm" in the current year, else "d mmm yyyy" (the locale's short month names); empty for 0.
QString FormatVisitDay(double day);
// Trimmed: empty is fine (day 0); "yyyy-mm-dd" must be a real date; anything else must read
// as a date in the locale's short format. False when the text does not read.
bool ParseVisitDay(const QString& text, double& day);

// Where a press in an item row lands (x, y inside the row, in units; width: the row's).
enum class TItemHit { ihLink, ihTick, ihOpen };
// The computer link at the right end of a row with a computer: its width in units.
int ItemLinkWidth(const TVisitItem& item);
TItemHit ItemHitAt(const TVisitItem& item, double rowWidth, double x);

}  // namespace pelidor
