#pragma once
// The Next-visit list: small jobs for the next time a technician is at a customer. The
// program keeps one list in memory. In server mode it lives on the program's server
// (/api/v1/customer-items); otherwise in "next-visit.json" beside settings.ini. Every
// change is applied to the list at once, shown to the listeners, and then sent to the
// server in the background or written to the file. A timer reloads a server list every
// two minutes so that the changes of other technicians appear.
//
// Server loads run on background work with a request number: only the latest reload is
// ever applied. A change that does not reach the server is reported through
// OnVisitStatus and followed by a reload, which brings back the server's state.
//
// "next-visit.json": {"items": [full item objects]}, indented by two blanks, UTF-8 with
// a byte-order mark, written under a temporary name and renamed into place. A file that
// cannot be used is kept as "next-visit.json.bad" before a new list takes its name.
//
// Everything here is for the UI thread only.

#include "platform/Json.h"

#include <QList>
#include <QString>
#include <functional>

class QTimer;

namespace pelidor {

struct TVisitItem {
    QString Id;            // a GUID in lower case without braces
    QString CustomerKey;   // MakeCustomerKey
    QString CustomerName;
    QString Title;
    QString Notes;
    QString Status;        // "open" or "done"; any other value is not open
    QString PersonName;
    QString AssetKey;
    QString AssetName;
    double NotBefore = 0;  // day count of a date; 0 = no such day
    QString CreatedBy;
    double CreatedAt = 0;  // day count, local time; 0 = not set
    QString UpdatedBy;
    QString DoneBy;
    double DoneAt = 0;     // 0 while open
    QString DoneNote;

    // Status is exactly "open".
    bool IsOpen() const;
    // Open, and NotBefore is a day after today.
    bool IsWaiting() const;
    bool operator==(const TVisitItem&) const = default;
};

// ---- the hooks the main window sets (and clears when it closes) ----------------------
// An unset hook is skipped.

// Shows the text as an error in the main window's status line.
using TVisitStatusHook = std::function<void(const QString& text)>;
// Shows a customer's list on the Customers page; the computer (may be null) is offered
// for a new item, the item id (may be empty) names the item to open.
using TVisitShowCustomerHook = std::function<void(const QString& customerKey, const QString& customerName,
                                                  const JsonValue* computer, const QString& itemId)>;
// Shows the computer of an item; the flag chooses the Computers page over a window.
using TVisitOpenComputerHook = std::function<void(const QString& assetKey, const QString& assetName, bool onPage)>;

extern TVisitStatusHook OnVisitStatus;
extern TVisitShowCustomerHook OnVisitShowCustomer;
extern TVisitOpenComputerHook OnVisitOpenComputer;

// ---- keys, ids and the JSON form -----------------------------------------------------

// "customer:<id>" for an id above 0, else "name:" + the trimmed name with a-z made upper
// case, else empty.
// The list's file, "next-visit.json" beside settings.ini.
QString NextVisitFileName();

QString MakeCustomerKey(qint64 customerId, const QString& customerName);
// MakeCustomerKey of a computer record's "customer_id" (0 when no number) and "customer".
QString CustomerKeyOf(const JsonValue& computer);
// A new GUID in lower case without braces.
QString NewItemId();

// "yyyy-mm-dd", or empty for 0.
QString VisitDateText(double day);
// The date of the first ten characters (year 1-4, month 6-7, day 9-10); 0 when the text
// is shorter or holds no valid date.
double ParseVisitDate(const QString& text);
// ISO 8601 local time with milliseconds and offset ("Z" when zero); empty for 0.
QString IsoTimeText(double when);
// Local day count of an ISO 8601 text; 0 for an empty or unreadable one.
double ParseIsoTime(const QString& text);

// The short object (id, customer_key, customer_name, title, notes, person_name,
// asset_key, asset_name, not_before); full adds status, created_by_name, created_at,
// updated_by_name, done_by_name, done_at, done_note. Every member is a text.
JsonValue VisitItemToJson(const TVisitItem& item, bool full);
// Missing or null members read as empty; an empty "status" becomes "open".
TVisitItem VisitItemFromJson(const JsonValue& object);

// ---- reading ---------------------------------------------------------------------------

// Starts a load: in server mode on background work (returns at once), otherwise from
// the file (done when it returns).
void ReloadVisitItems();
// A load has finished and it was made in the mode that is in force now.
bool VisitItemsReady();
QString VisitItemsError();
QList<TVisitItem> AllVisitItems();
// The first item whose Id equals the id, ignoring the case of a-z.
bool FindVisitItem(const QString& id, TVisitItem& item);
// The open items that are not waiting; customers is the number of different customer
// keys among them.
qint32 OpenVisitCounts(qint32& customers);
// The open items as lines ending in CR LF, under the heading when it is not empty.
QString VisitItemsText(const QList<TVisitItem>& items, const QString& heading);

// ---- changing (the list changes at once, the listeners are told, then it is sent or saved)

void AddVisitItem(const TVisitItem& item);
void UpdateVisitItem(const TVisitItem& item);
void SetVisitItemDone(const QString& id, bool done, const QString& note);
void RemoveVisitItem(const QString& id);

// ---- listening ---------------------------------------------------------------------------

// Called after every change of the list and after every finished load. Handles start at 1.
qint32 SubscribeVisitItems(std::function<void()> proc);
void UnsubscribeVisitItems(qint32 handle);

// At the program's end: answers still on their way are dropped; the timer, the
// listeners, the hooks, the list and the error text go.
void ShutdownNextVisit();

// The reload interval of a loaded server list.
inline constexpr int kVisitReloadMs = 120000;

namespace testing {
// A fresh module (as ShutdownNextVisit, and the request number back to 0); only tests call this.
void ResetNextVisit();
// The reload timer (nullptr before the first reload), and a tick of it.
QTimer* VisitTimer();
void FireVisitTimer();
}  // namespace testing

}  // namespace pelidor
