/*
 * Holds the list of visit items in one shared state and backs it with either the server or a local
 * JSON file, chosen at the time of a call by GetServerLink().Active. ReloadVisitItems comes first:
 * it fills the list, starts the timer and tells the listeners, and a local save later writes out
 * the whole list in memory. Changes go into memory first, then to the listeners, then to the file
 * or the server. A server answer replaces the matching item; a failed request is reported and
 * followed by a reload. ShutdownNextVisit drops the list, the listeners, the hooks and the timer.
 */
#include "computers/NextVisit.h"

#include "core/Api.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "core/ServerState.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <map>

namespace pelidor {

TVisitStatusHook OnVisitStatus;
TVisitShowCustomerHook OnVisitShowCustomer;
TVisitOpenComputerHook OnVisitOpenComputer;

namespace {

const QString kFileName = QStringLiteral("next-visit.json");
const QString kItemsPath = QStringLiteral("/api/v1/customer-items");
const QString kLoadPath = QStringLiteral("/api/v1/customer-items?status=all&limit=5000");
// Day 0 of the day numbers used for dates here: 1900-01-01 is 2 and 2024-05-17 is 45429. The value
// 0 itself stands for "no date".
const QDate kDayZero(1899, 12, 30);

struct TVisitState {
    QList<TVisitItem> Items;
    bool Loaded = false;
    // Where the current list came from. VisitItemsReady compares it with the link, so a list from
    // the file does not pass for the server's.
    bool FromServer = false;
    QString Error;
    // Number of the latest reload. An answer that carries an older number is dropped.
    quint32 Request = 0;
    // Token handed to background work; ClearModule kills it and Token() makes a new one on demand.
    IAlivePtr Alive;
    // Keyed by rising handles, so listeners are called in the order they subscribed.
    std::map<qint32, std::function<void()>> Listeners;
    qint32 LastHandle = 0;
    std::unique_ptr<QTimer> Timer;
    bool FileUnread = false;    // the last local load found a file it could not use
    bool FileSetAside = false;  // ... and a ".bad" copy of it exists
};

TVisitState& State()
{
    static TVisitState state;
    return state;
}

// Compares ids without regard to the case of A to Z: "AB-1f" equals "ab-1F". Other characters must
// match exactly.
bool SameId(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lower(a[i].unicode()) != lower(b[i].unicode()))
            return false;
    return true;
}

// The list lives in the folder of the settings file, so it moves along with the settings.
QString FilePath()
{
    return QFileInfo(TAppSettings::FileName()).absolutePath() + QLatin1Char('/') + kFileName;
}

QString ItemPath(const QString& id)
{
    return kItemsPath + QLatin1Char('/') + UrlPathPart(id);
}

double NowDays()
{
    return DaysFromDateTime(CurrentClock()->Now());
}

// Whole days without a time of day, so that comparing with NotBefore changes at midnight and not
// at some hour.
double TodayDays()
{
    return double(kDayZero.daysTo(CurrentClock()->Now().date()));
}

IAlivePtr Token()
{
    TVisitState& s = State();
    if (!s.Alive)
        s.Alive = NewAlive();
    return s.Alive;
}

// Takes USERNAME, then USER, then "me", so the name stamped on an item is not empty.
QString VisitUserName()
{
    QString name = Env::Variable("USERNAME");
    if (name.isEmpty())
        name = Env::Variable("USER");
    if (name.isEmpty())
        name = QStringLiteral("me");
    return name;
}

// Calls the listeners from a copy of the list, because a listener may subscribe or unsubscribe
// while it runs and that would disturb a loop over the map itself. An exception is logged and the
// remaining listeners still get their call.
void NotifyVisitItems()
{
    std::vector<std::function<void()>> procs;
    for (const auto& [handle, proc] : State().Listeners)
        procs.push_back(proc);
    for (const auto& proc : procs) {
        try {
            if (proc)
                proc();
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Next visit: updating a view: ") + ExceptionMessage(e));
        } catch (...) {
            WriteLog(QStringLiteral("Next visit: updating a view: an unknown error"));
        }
    }
}

void ReportVisitProblem(const QString& text)
{
    WriteLog(QStringLiteral("Next visit: ") + text);
    if (OnVisitStatus)
        OnVisitStatus(text);
}

// Replaces the item with the same id in place, keeping its position, or appends it when the id is
// new. An update of an id that is not in the list therefore adds it.
void PutVisitItem(const TVisitItem& item)
{
    QList<TVisitItem>& items = State().Items;
    for (TVisitItem& existing : items)
        if (SameId(existing.Id, item.Id)) {
            existing = item;
            return;
        }
    items.append(item);
}

// Appends to items and leaves them as they are when the answer has no "items" array. Elements that
// are not objects are skipped.
void ReadItemsArray(const JsonValue& answer, QList<TVisitItem>& items, bool skipDropped)
{
    const JsonValue* array = JArr(answer, u"items");
    if (!array)
        return;
    for (int i = 0; i < array->Count(); ++i) {
        const JsonValue& element = array->At(i);
        if (!element.IsObject())
            continue;
        // Asked for by the local load only. As a save writes the list in memory, dropped items
        // also leave the file with the next save.
        if (skipDropped && JStr(element, u"status") == QLatin1String("dropped"))
            continue;
        items.append(VisitItemFromJson(element));
    }
}

// Fills the list from the local file. A missing file is a normal empty list; unusable content
// gives an empty list without an error text; a file that cannot be opened or read also sets Error.
void LoadVisitFile()
{
    TVisitState& s = State();
    s.Items.clear();
    s.Error.clear();
    s.FileUnread = false;
    s.FileSetAside = false;
    const QString path = FilePath();
    if (!QFileInfo::exists(path))
        return;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("The file %1 could not be opened: %2.")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw EFileError(QStringLiteral("The file %1 could not be read: %2.")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
        JsonValue root;
        bool usable = true;
        // Parse errors are caught here, apart from the outer handler, so that damaged content is
        // treated like a file without an item list and not as a read error.
        try {
            root = JsonValue::Parse(bytes);
        } catch (const EJsonError&) {
            usable = false;
        }
        if (!usable || !root.IsObject() || !JArr(root, u"items")) {
            // Shown as an empty list; the file itself is kept aside before a new list
            // takes its name.
            s.FileUnread = true;
            // When the copy fails this stays false, and WriteVisitFile then moves the file aside
            // before it writes.
            s.FileSetAside = CopyAside(path);
            WriteLog(QStringLiteral("Next visit: %1 holds no list of items; it is kept as %1.bad.").arg(kFileName));
            return;
        }
        ReadItemsArray(root, s.Items, true);
    } catch (const std::exception& e) {
        s.FileUnread = true;
        s.FileSetAside = CopyAside(path);
        s.Error = kFileName + QStringLiteral(" could not be read: ") + ExceptionMessage(e);
        WriteLog(QStringLiteral("Next visit: ") + s.Error);
    }
}

// Writes the whole list and throws EFileError when the folder, the move aside or the save fails.
// SaveVisitFile turns that into a report.
void WriteVisitFile()
{
    TVisitState& s = State();
    JsonValue array = JsonValue::Array();
    for (const TVisitItem& item : s.Items)
        array.Append(VisitItemToJson(item, true));
    JsonValue root = JsonValue::Object();
    root.Add(QStringLiteral("items"), std::move(array));
    // The three bytes in front are the UTF-8 byte order mark.
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + root.ToIndented(false);

    const QString path = FilePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("The folder %1 could not be created.").arg(QDir::toNativeSeparators(folder)));
    // Applies when the last load could not use the file and no copy of it was made. Saving right
    // away would destroy the one remaining original, so it is renamed first, and if that fails
    // nothing is written.
    if (s.FileUnread && !s.FileSetAside && QFileInfo::exists(path)) {
        if (!RenameReplacing(path, path + QStringLiteral(".bad")))
            throw EFileError(QStringLiteral("%1 could not be read and could not be set aside, so it was not replaced. "
                                            "Move it away and try again.")
                                 .arg(QDir::toNativeSeparators(path)));
        // Set before the save, so that a retry after a failed save does not move another file over
        // the ".bad" one.
        s.FileSetAside = true;
    }
    QString reason;
    if (!SaveFileSafely(path, bytes, &reason))
        throw EFileError(QStringLiteral("%1 could not be written (%2).").arg(QDir::toNativeSeparators(path), reason));
    // The file now holds a list written from memory, so later saves may replace it without setting
    // it aside.
    s.FileUnread = false;
    s.FileSetAside = false;
}

// A failed save keeps the change in memory. Since a save writes the full list, the next one that
// succeeds includes it.
void SaveVisitFile()
{
    try {
        WriteVisitFile();
    } catch (const std::exception& e) {
        ReportVisitProblem(QStringLiteral("The Next visit list could not be saved: ") + ExceptionMessage(e));
    }
}

// Sends one change in the background. "what" opens the message shown when it fails, for example
// "The change did not reach the server: ...".
void SendToServer(const QString& what, const QString& method, const QString& path, const QString& body)
{
    // Copied before the work starts, so the request goes to the server that was set when the
    // change was made.
    const TServerLink link = GetServerLink();
    RunInBackground(
        Token(),
        [link, method, path, body]() -> std::optional<JsonValue> {
            TPelidorApi api(link.Url, link.Token);
            return api.Call(method, path, body);
        },
        [](JsonValue* answer) {
            // An answer without an id carries no item to take over; the local version stays.
            if (!answer || JStr(answer, u"id").isEmpty())
                return;
            const TVisitItem item = VisitItemFromJson(*answer);
            // Replaces an item but does not append one, so a late answer cannot bring back an item
            // that was removed in the meantime.
            for (TVisitItem& existing : State().Items)
                if (SameId(existing.Id, item.Id)) {
                    existing = item;
                    NotifyVisitItems();
                    return;
                }
        },
        [what](const QString& text, bool isError) {
            if (!isError)
                return;
            ReportVisitProblem(what + QStringLiteral(" did not reach the server: ") + text);
            // The change is already in memory, so the list is read again to get back to what the
            // source really holds.
            ReloadVisitItems();
        });
}

void VisitTimerFired()
{
    // Without a server there is nothing to poll, and before the first load has finished a request
    // may still be under way.
    if (GetServerLink().Active && State().Loaded)
        ReloadVisitItems();
}

// Creates the timer once; ReloadVisitItems calls this each time, and a running timer is left alone
// so its interval does not start over.
void StartVisitTimer()
{
    TVisitState& s = State();
    if (s.Timer)
        return;
    s.Timer = std::make_unique<QTimer>();
    s.Timer->setInterval(kVisitReloadMs);
    QObject::connect(s.Timer.get(), &QTimer::timeout, [] { VisitTimerFired(); });
    s.Timer->start();
}

// Back to the state before first use. The token is killed before it is released, because
// background work may still hold a reference to it. Request keeps counting, so that numbers from
// before the clear are not given out again.
void ClearModule()
{
    TVisitState& s = State();
    if (s.Alive)
        s.Alive->Kill();
    s.Alive.reset();
    s.Timer.reset();
    s.Listeners.clear();
    s.LastHandle = 0;
    OnVisitStatus = nullptr;
    OnVisitShowCustomer = nullptr;
    OnVisitOpenComputer = nullptr;
    s.Items.clear();
    s.Error.clear();
    s.Loaded = false;
    s.FromServer = false;
    s.FileUnread = false;
    s.FileSetAside = false;
}

}  // namespace

QString NextVisitFileName()
{
    return FilePath();
}

// ---- record --------------------------------------------------------------------------

bool TVisitItem::IsOpen() const
{
    return Status == QLatin1String("open");
}

// An open item whose day is still ahead. With today at 45429, a NotBefore of 45430 waits, 45429 is
// due, and 0 means no date and does not wait.
bool TVisitItem::IsWaiting() const
{
    return IsOpen() && NotBefore > 0 && NotBefore > TodayDays();
}

// ---- keys, ids, JSON ------------------------------------------------------------------

QString MakeCustomerKey(qint64 customerId, const QString& customerName)
{
    // A positive id wins over the name: id 42 gives "customer:42". Otherwise " Acme " gives
    // "name:ACME", and a blank name gives an empty key.
    if (customerId > 0)
        return QStringLiteral("customer:") + QString::number(customerId);
    QString name = TrimText(customerName);
    if (name.isEmpty())
        return {};
    // Only a to z are raised; letters such as an umlaut stay as typed. Stored keys depend on this,
    // so another way of folding case would no longer match them.
    for (QChar& c : name)
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - 32));
    return QStringLiteral("name:") + name;
}

QString CustomerKeyOf(const JsonValue& computer)
{
    bool ok = false;
    // A missing or non-numeric id becomes 0, which makes MakeCustomerKey fall back to the name.
    qint64 id = JStr(computer, u"customer_id").toLongLong(&ok);
    if (!ok)
        id = 0;
    return MakeCustomerKey(id, JStr(computer, u"customer"));
}

QString NewItemId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString VisitDateText(double day)
{
    // Zero gives an empty text, the counterpart of ParseVisitDate. A fraction is cut off: 45429.6
    // gives "2024-05-17".
    if (day == 0)
        return {};
    return kDayZero.addDays(qint64(std::trunc(day))).toString(QStringLiteral("yyyy-MM-dd"));
}

// Reads the first ten characters by position and ignores the rest, so "2024-05-17T08:00" gives
// 45429. The separators are not checked. Text that is too short, not numeric or not a real date
// gives 0.
double ParseVisitDate(const QString& text)
{
    if (text.size() < 10)
        return 0;
    bool okYear = false, okMonth = false, okDay = false;
    const int year = text.mid(0, 4).toInt(&okYear);
    const int month = text.mid(5, 2).toInt(&okMonth);
    const int day = text.mid(8, 2).toInt(&okDay);
    if (!okYear || !okMonth || !okDay)
        return 0;
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1)  // a year before 1 is not written back as four digits
        return 0;
    return double(kDayZero.daysTo(date));
}

QString IsoTimeText(double when)
{
    if (when == 0)
        return {};
    return IsoLocalText(DateTimeFromDays(when));
}

double ParseIsoTime(const QString& text)
{
    QDateTime local;
    if (text.isEmpty() || !ParseIso8601(text, local))
        return 0;
    return DaysFromDateTime(local);
}

// The full form is for the local file. The short form goes to the server and leaves out the status
// and the names and times of creating, updating and finishing.
JsonValue VisitItemToJson(const TVisitItem& item, bool full)
{
    JsonValue o = JsonValue::Object();
    auto add = [&o](const char* name, const QString& value) {
        o.Add(QString::fromLatin1(name), JsonValue::String(value));
    };
    add("id", item.Id);
    add("customer_key", item.CustomerKey);
    add("customer_name", item.CustomerName);
    add("title", item.Title);
    add("notes", item.Notes);
    add("person_name", item.PersonName);
    add("asset_key", item.AssetKey);
    add("asset_name", item.AssetName);
    add("not_before", VisitDateText(item.NotBefore));
    if (full) {
        add("status", item.Status);
        add("created_by_name", item.CreatedBy);
        add("created_at", IsoTimeText(item.CreatedAt));
        add("updated_by_name", item.UpdatedBy);
        add("done_by_name", item.DoneBy);
        add("done_at", IsoTimeText(item.DoneAt));
        add("done_note", item.DoneNote);
    }
    return o;
}

TVisitItem VisitItemFromJson(const JsonValue& object)
{
    TVisitItem item;
    item.Id = JStr(object, u"id");
    item.CustomerKey = JStr(object, u"customer_key");
    item.CustomerName = JStr(object, u"customer_name");
    item.Title = JStr(object, u"title");
    item.Notes = JStr(object, u"notes");
    item.Status = JStr(object, u"status");
    // An item stored without a status counts as open; otherwise IsOpen would be false and it would
    // vanish from counts and texts.
    if (item.Status.isEmpty())
        item.Status = QStringLiteral("open");
    item.PersonName = JStr(object, u"person_name");
    item.AssetKey = JStr(object, u"asset_key");
    item.AssetName = JStr(object, u"asset_name");
    item.NotBefore = ParseVisitDate(JStr(object, u"not_before"));
    item.CreatedBy = JStr(object, u"created_by_name");
    item.CreatedAt = ParseIsoTime(JStr(object, u"created_at"));
    item.UpdatedBy = JStr(object, u"updated_by_name");
    item.DoneBy = JStr(object, u"done_by_name");
    item.DoneAt = ParseIsoTime(JStr(object, u"done_at"));
    item.DoneNote = JStr(object, u"done_note");
    return item;
}

// ---- reading ---------------------------------------------------------------------------

void ReloadVisitItems()
{
    TVisitState& s = State();
    Token();
    StartVisitTimer();
    // Counted for local loads too. If reload 7 asked the server and reload 8 read the file, the
    // late answer to 7 no longer matches and cannot overwrite the list.
    const quint32 request = ++s.Request;
    const TServerLink link = GetServerLink();
    if (link.Active) {
        RunInBackground(
            Token(),
            [link]() -> std::optional<JsonValue> {
                TPelidorApi api(link.Url, link.Token);
                return api.Call(QStringLiteral("GET"), kLoadPath);
            },
            [request](JsonValue* answer) {
                TVisitState& st = State();
                if (request != st.Request)
                    return;
                QList<TVisitItem> items;
                // No answer, or one without items, gives an empty list. Dropped items are kept
                // here, unlike in the local load.
                if (answer)
                    ReadItemsArray(*answer, items, false);
                st.Items = std::move(items);
                st.Error.clear();
                st.Loaded = true;
                st.FromServer = true;
                NotifyVisitItems();
            },
            [request](const QString& text, bool isError) {
                TVisitState& st = State();
                if (!isError || request != st.Request)
                    return;
                // Any error text containing "404" is shown as the hint to update the server; the
                // log keeps the original text.
                st.Error = text.contains(QLatin1String("404"))
                               ? QStringLiteral("The server does not know the Next visit list yet. "
                                                "Ask the server administrator to update it.")
                               : text;
                WriteLog(QStringLiteral("Next visit: the list was not read: ") + text);
                // A list that came from the server earlier stays visible during an outage. One
                // from the local file is cleared, as it must not appear as the server's.
                if (!st.FromServer)
                    st.Items.clear();
                // A failed read also counts as loaded, so views stop waiting and can show
                // VisitItemsError, and the timer goes on trying.
                st.Loaded = true;
                st.FromServer = true;
                NotifyVisitItems();
            });
        return;
    }
    LoadVisitFile();
    s.Loaded = true;
    s.FromServer = false;
    NotifyVisitItems();
}

// False after the link was switched on or off until a reload for the new mode has finished, even
// though the old list is still in memory.
bool VisitItemsReady()
{
    const TVisitState& s = State();
    return s.Loaded && s.FromServer == GetServerLink().Active;
}

QString VisitItemsError()
{
    return State().Error;
}

QList<TVisitItem> AllVisitItems()
{
    return State().Items;
}

// Resets item to an empty one when the id is unknown, so the caller does not go on with old
// values.
bool FindVisitItem(const QString& id, TVisitItem& item)
{
    for (const TVisitItem& existing : State().Items)
        if (SameId(existing.Id, id)) {
            item = existing;
            return true;
        }
    item = TVisitItem();
    return false;
}

// Counts open items that are due, and the distinct customer keys among them. Two due items for one
// customer, one for a second and a waiting one for a third give 3 items and 2 customers.
qint32 OpenVisitCounts(qint32& customers)
{
    qint32 count = 0;
    QSet<QString> keys;
    for (const TVisitItem& item : State().Items)
        if (item.IsOpen() && !item.IsWaiting()) {
            ++count;
            keys.insert(item.CustomerKey);
        }
    customers = qint32(keys.size());
    return count;
}

// Lists open items, waiting ones included, as lines like "- Replace mouse (for Ann, PC-7)", with
// the notes indented below.
QString VisitItemsText(const QList<TVisitItem>& items, const QString& heading)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    if (!heading.isEmpty())
        text += heading + crlf;
    for (const TVisitItem& item : items) {
        if (!item.IsOpen())
            continue;
        text += QStringLiteral("- ") + item.Title;
        if (!item.PersonName.isEmpty() || !item.AssetName.isEmpty()) {
            QString bracket;
            if (!item.PersonName.isEmpty())
                bracket = QStringLiteral("for ") + item.PersonName;
            if (!item.PersonName.isEmpty() && !item.AssetName.isEmpty())
                bracket += QStringLiteral(", ");
            bracket += item.AssetName;
            text += QStringLiteral(" (") + bracket + QLatin1Char(')');
        }
        text += crlf;
        QString notes = TrimText(item.Notes);
        if (!notes.isEmpty()) {
            // Indents the further lines of the notes by two spaces, so that they line up with the
            // first and do not look like new items.
            notes.replace(crlf, crlf + QStringLiteral("  "));
            text += QStringLiteral("  ") + notes + crlf;
        }
    }
    return text;
}

// ---- changing --------------------------------------------------------------------------

void AddVisitItem(const TVisitItem& AItem)
{
    TVisitItem item = AItem;
    // The id is set before the item is stored and sent, because the server's answer is matched to
    // the list by id.
    if (item.Id.isEmpty())
        item.Id = NewItemId();
    item.Status = QStringLiteral("open");
    item.CreatedBy = VisitUserName();
    item.CreatedAt = NowDays();
    PutVisitItem(item);
    NotifyVisitItems();
    if (GetServerLink().Active) {
        JsonValue body = VisitItemToJson(item, false);
        // A new item without a date or an asset is sent without those fields, not with empty
        // texts.
        body.Remove(u"not_before");
        if (item.NotBefore > 0)
            body.Add(QStringLiteral("not_before"), JsonValue::String(VisitDateText(item.NotBefore)));
        if (item.AssetKey.isEmpty())
            body.Remove(u"asset_key");
        SendToServer(QStringLiteral("The new item"), QStringLiteral("POST"), kItemsPath, body.ToCompactText());
    } else {
        SaveVisitFile();
    }
}

void UpdateVisitItem(const TVisitItem& AItem)
{
    TVisitItem item = AItem;
    item.UpdatedBy = VisitUserName();
    PutVisitItem(item);
    NotifyVisitItems();
    if (GetServerLink().Active) {
        JsonValue body = VisitItemToJson(item, false);
        // The id is already in the path. Empty dates and asset keys stay in the body here, so that
        // clearing them reaches the server.
        body.Remove(u"id");
        SendToServer(QStringLiteral("The change"), QStringLiteral("PUT"), ItemPath(item.Id), body.ToCompactText());
    } else {
        SaveVisitFile();
    }
}

// Does nothing for an unknown id. Opening an item again clears who finished it, when, and the
// note.
void SetVisitItemDone(const QString& id, bool done, const QString& note)
{
    TVisitItem item;
    if (!FindVisitItem(id, item))
        return;
    if (done) {
        item.Status = QStringLiteral("done");
        item.DoneBy = VisitUserName();
        item.DoneAt = NowDays();
        item.DoneNote = note;
    } else {
        item.Status = QStringLiteral("open");
        item.DoneBy.clear();
        item.DoneAt = 0;
        item.DoneNote.clear();
    }
    PutVisitItem(item);
    NotifyVisitItems();
    if (!GetServerLink().Active) {
        SaveVisitFile();
    } else if (done) {
        // Just the note is sent; the name and time set above stand until the server's answer
        // replaces the item.
        JsonValue body = JsonValue::Object();
        body.Add(QStringLiteral("note"), JsonValue::String(note));
        SendToServer(QStringLiteral("Done"), QStringLiteral("POST"), ItemPath(item.Id) + QStringLiteral("/done"),
                     body.ToCompactText());
    } else {
        SendToServer(QStringLiteral("Open again"), QStringLiteral("POST"), ItemPath(item.Id) + QStringLiteral("/reopen"),
                     QString());
    }
}

void RemoveVisitItem(const QString& id)
{
    QList<TVisitItem>& items = State().Items;
    // Runs backwards because removeAt shifts the items behind the index; going forwards would skip
    // the one after a removed item.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (SameId(items[i].Id, id))
            items.removeAt(i);
    NotifyVisitItems();
    if (GetServerLink().Active)
        SendToServer(QStringLiteral("Removing the item"), QStringLiteral("DELETE"), ItemPath(id), QString());
    else
        SaveVisitFile();
}

// ---- listening -------------------------------------------------------------------------

qint32 SubscribeVisitItems(std::function<void()> proc)
{
    TVisitState& s = State();
    // Handles start at 1, so 0 can mean "not subscribed". They hold until ShutdownNextVisit, after
    // which the numbering starts again.
    const qint32 handle = ++s.LastHandle;
    s.Listeners[handle] = std::move(proc);
    return handle;
}

void UnsubscribeVisitItems(qint32 handle)
{
    // An unknown handle has no effect.
    State().Listeners.erase(handle);
}

void ShutdownNextVisit()
{
    ClearModule();
}

namespace testing {

void ResetNextVisit()
{
    ClearModule();
    // ClearModule leaves the counter running; a test needs it back at 0 so that its first reload
    // is number 1.
    State().Request = 0;
}

QTimer* VisitTimer()
{
    // Null until the first reload and again after the module was cleared. The state keeps
    // ownership.
    return State().Timer.get();
}

void FireVisitTimer()
{
    VisitTimerFired();
}

}  // namespace testing

}  // namespace pelidor
