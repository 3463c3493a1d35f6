/*
 * Fetches sessions from a ScreenConnect server and turns them into merged machine records.
 * PullScreenConnectSessions builds the address, posts the filter and maps failures to
 * EScreenConnectReport; SessionsAnswerToMachines then parses the body, passes each session through
 * SessionToRow and merges the rows. The value helpers try several member names in turn, because a
 * session may hold a value flat or inside a nested object. Times are brought to one text form
 * first, since they are later compared as plain strings. The one shared variable is the loopback
 * address, kept behind its own lock.
 */
#include "sources/ScreenConnectLive.h"

#include "core/Basics.h"
#include "core/Remote.h"
#include "platform/Http.h"

#include <QDateTime>
#include <QMutex>
#include <cmath>

namespace pelidor {

const QString kScreenConnectApiExtension = QStringLiteral("2d558935-686a-4bd0-9991-07539f5fe749");

namespace {

constexpr int kConnectTimeoutMs = 15000;
constexpr int kAnswerTimeoutMs = 120000;

// Guards LoopbackAddress. Readers take a copy and let go of the lock before any network work
// starts.
QMutex LoopbackLock;
QString LoopbackAddress;  // set by tests only

QString CurrentLoopbackAddress()
{
    QMutexLocker guard(&LoopbackLock);
    return LoopbackAddress;
}

// The value at a dotted path of nested objects, or nullptr.
const JsonValue* ValueAt(const JsonValue& object, const QString& path)
{
    // Walks one level per dot: "GuestInfo.MachineName" finds "GuestInfo", then "MachineName"
    // inside it. A missing part or a value that is no object on the way ends the walk with
    // nullptr.
    const JsonValue* current = &object;
    for (const QString& part : path.split(QLatin1Char('.'))) {
        if (!current->IsObject())
            return nullptr;
        current = current->Find(part);
        if (!current)
            return nullptr;
    }
    return current;
}

QString TextAt(const JsonValue& object, const QString& path)
{
    const JsonValue* value = ValueAt(object, path);
    return value ? value->Text() : QString();
}

// The first path whose trimmed text is not empty.
QString FirstValue(const JsonValue& session, std::initializer_list<const char*> paths)
{
    for (const char* path : paths) {
        const QString text = TrimText(TextAt(session, QString::fromLatin1(path)));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Counts n from 1, so n = 2 reads element 1 of the array. A short array, a null or a blank element
// falls through to the flat member, here "CustomProperty2".
QString CustomPropertyValue(const JsonValue& session, int n)
{
    if (const JsonValue* values = JArr(session, u"CustomPropertyValues")) {
        if (values->Count() >= n && !values->At(n - 1).IsNull()) {
            const QString text = TrimText(values->At(n - 1).Text());
            if (!text.isEmpty())
                return text;
        }
    }
    return TrimText(JStr(session, QStringLiteral("CustomProperty%1").arg(n)));
}

// A memory size: a decimal number with "." as separator, truncated; 0 when unreadable.
QString MemoryText(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The bound keeps the value inside the range of qint64, as converting a larger double is
    // undefined. "16384.7" gives "16384"; an empty text gives "0".
    if (!ok || !std::isfinite(value) || std::fabs(value) >= 9.0e18)
        return QStringLiteral("0");
    return QString::number(qint64(std::trunc(value)));
}

QString TimeTextIfModern(const QDateTime& when)
{
    if (!when.isValid())
        return {};
    const QDateTime utc = when.toUTC();
    // Keeps the year at four digits, because SessionToRow compares the resulting texts as strings
    // and a longer or shorter year would break their order.
    if (utc.date().year() < 1900 || utc.date().year() > 9999)
        return {};
    return UtcTimeText(utc);
}

}  // namespace

QString NormalizeSessionTime(const QString& text)
{
    const QString t = TrimText(text);
    if (t.isEmpty())
        return {};
    const qsizetype at = t.indexOf(QLatin1String("/Date("));
    if (at >= 0) {
        // Skips the six characters of "/Date(" and takes the digits and minus signs that follow.
        // For "/Date(1700000000000)/" that is 1700000000000 ms; the division drops the
        // milliseconds and leaves 1700000000 s, which is 2023-11-14 22:13:20 UTC.
        qsizetype end = at + 6;
        while (end < t.size() && ((t[end] >= QLatin1Char('0') && t[end] <= QLatin1Char('9')) || t[end] == QLatin1Char('-')))
            ++end;
        bool ok = false;
        const qint64 ms = t.mid(at + 6, end - at - 6).toLongLong(&ok);
        if (!ok)
            return {};
        return TimeTextIfModern(QDateTime::fromSecsSinceEpoch(ms / 1000, Qt::UTC));
    }
    return TimeTextIfModern(ParseIsoAsUtc(t));
}

QString SessionIdFilter(const QStringList& ids)
{
    // Ids with other characters are left out, not escaped: a quote inside an id would end the
    // quoted text and change the filter. The ids "ab-1" and "x'y" give "SessionID = 'ab-1'". Since
    // an empty result would make PullScreenConnectSessions ask for all access sessions, a caller
    // must check for it.
    QStringList parts;
    for (const QString& id : ids) {
        if (id.isEmpty() || id.size() > 64)
            continue;
        const bool usable = std::all_of(id.begin(), id.end(), [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-';
        });
        if (usable)
            parts.append(QStringLiteral("SessionID = '") + id + QLatin1Char('\''));
    }
    return parts.join(QStringLiteral(" OR "));
}

QString ScreenConnectBaseUrl(const QString& instance)
{
    QString rest = TrimText(instance);
    if (rest.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        rest.remove(0, 8);
    else if (rest.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        rest.remove(0, 7);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        rest.truncate(slash);
    if (rest.isEmpty())
        return {};
    // A bare instance name stands for the vendor's hosted service; a port stays behind the host.
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    QString host = colon >= 0 ? rest.left(colon) : rest;
    const QString port = colon >= 0 ? rest.mid(colon) : QString();
    if (!host.isEmpty() && !host.contains(QLatin1Char('.')))
        host += QLatin1Char('.') + kScreenConnectDomain;
    return QStringLiteral("https://") + host + port;
}

bool SessionToRow(const JsonValue& session, TReportRow& row)
{
    // These early returns leave the caller's row untouched, whereas the last return may give false
    // with the row already filled. Callers should use the row only after true.
    if (JBool(session, u"IsEnded") || JBool(session, u"IsDeleted"))
        return false;
    // A session without a type passes as an access session; the type may also come as the number
    // 2.
    const QString type = JStr(session, u"SessionType");
    if (!type.isEmpty() && type.compare(QLatin1String("Access"), Qt::CaseInsensitive) != 0 && type != QLatin1String("2"))
        return false;

    row = TReportRow();
    row.Values[rgSessionId] = FirstValue(session, {"SessionID", "SessionId", "ID"});
    row.Values[rgName] = FirstValue(session, {"Name"});
    row.Values[rgCompany] = CustomPropertyValue(session, 1);
    row.Values[rgLocation] = CustomPropertyValue(session, 2);
    row.Values[rgHost] = FirstValue(session, {"GuestMachineName", "GuestInfo.MachineName"});
    row.Values[rgDomain] = FirstValue(session, {"GuestMachineDomain", "GuestInfo.MachineDomain"});
    row.Values[rgOsName] = FirstValue(session, {"GuestOperatingSystemName", "GuestInfo.OperatingSystemName"});
    row.Values[rgOsVersion] = FirstValue(session, {"GuestOperatingSystemVersion", "GuestInfo.OperatingSystemVersion"});
    row.Values[rgProcessor] = FirstValue(session, {"GuestProcessorName", "GuestInfo.ProcessorName"});
    row.Values[rgMemoryMb] =
        MemoryText(FirstValue(session, {"GuestSystemMemoryTotalMegabytes", "GuestInfo.SystemMemoryTotalMegabytes"}));
    row.Values[rgCount] = QStringLiteral("1");
    row.Values[rgSerial] = FirstValue(session, {"GuestMachineSerialNumber", "GuestInfo.MachineSerialNumber"});
    row.Values[rgMac] = FirstValue(session, {"GuestHardwareNetworkAddress", "GuestInfo.HardwareNetworkAddress"});
    row.Count = 1;

    const QString connected = NormalizeSessionTime(JStr(session, u"LastGuestConnectedEventTime"));
    const QString disconnected = NormalizeSessionTime(JStr(session, u"LastGuestDisconnectedEventTime"));
    // The texts compare in time order. A missing disconnect time is empty and sorts below any
    // time, so a guest that never disconnected counts as connected; equal times count as "no".
    // With neither time known the value stays unset.
    if (!connected.isEmpty() && connected > disconnected)
        row.Values[rgConnected] = QStringLiteral("yes");
    else if (!connected.isEmpty() || !disconnected.isEmpty())
        row.Values[rgConnected] = QStringLiteral("no");

    // Keeps the latest of all known times. An unreadable one is empty and so never replaces a time
    // already found.
    for (const char* path : {"LastGuestConnectedEventTime", "LastGuestDisconnectedEventTime", "GuestInfoUpdateTime",
                             "GuestLastActivityTime", "GuestInfo.LastActivityTime"}) {
        const QString time = NormalizeSessionTime(TextAt(session, QString::fromLatin1(path)));
        if (time > row.Seen)
            row.Seen = time;
    }
    return !row.Values[rgName].isEmpty() || !row.Values[rgHost].isEmpty();
}

// Yields names only, no values, so session contents stay out of the log and the error text. Nested
// objects are opened one level deep.
QString SessionFieldList(const JsonValue& session)
{
    QStringList names;
    for (int i = 0; i < session.Count() && session.IsObject(); ++i) {
        const JsonValue& value = session.At(i);
        if (!value.IsObject()) {
            names.append(session.NameAt(i));
            continue;
        }
        for (int j = 0; j < value.Count(); ++j)
            names.append(session.NameAt(i) + QLatin1Char('.') + value.NameAt(j));
    }
    return names.join(QStringLiteral(", "));
}

JsonValue PullScreenConnectSessions(const QString& instance, const QString& secret, const QString& filter)
{
    // The instance is checked even when a loopback address replaces it, so missing settings fail
    // the same way in both cases.
    const QString base = ScreenConnectBaseUrl(instance);
    if (base.isEmpty() || secret.isEmpty())
        throw EScreenConnectReport(QStringLiteral("Set the ScreenConnect instance and the RESTful API secret in Settings first."));
    const QString loopback = CurrentLoopbackAddress();
    const QString address = loopback.isEmpty() ? base : loopback;

    THttpClient client;
    client.SetConnectTimeout(kConnectTimeoutMs);
    client.SetAnswerTimeout(kAnswerTimeoutMs);
    client.SetHeader(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    client.SetHeader(QStringLiteral("Accept"), QStringLiteral("application/json"));
    client.SetHeader(QStringLiteral("CTRLAuthHeader"), secret);

    // The filter goes into the body as a JSON string, escaped like any other text.
    JsonValue body = JsonValue::Array();
    // The body is an array with the filter as its single element, for example ["SessionType =
    // 'Access'"] when no filter is given.
    body.Append(JsonValue::String(filter.isEmpty() ? QStringLiteral("SessionType = 'Access'") : filter));

    THttpResponse response;
    try {
        response = client.Send(QStringLiteral("POST"),
                               address + QStringLiteral("/App_Extensions/") + kScreenConnectApiExtension
                                   + QStringLiteral("/Service.ashx/GetSessionsByFilter"),
                               body.ToCompact());
    } catch (const std::exception& e) {
        // Reports just the class name of the exception, not its message.
        throw EScreenConnectReport(QStringLiteral("Cannot reach ScreenConnect at ") + address + QStringLiteral(" (")
                                   + ExceptionClassName(e) + QLatin1Char(')'));
    }

    // The specific statuses must be tested before the general check for 400 and above, which would
    // otherwise swallow their advice.
    if (response.Status == 401 || response.Status == 403)
        throw EScreenConnectReport(QStringLiteral(
            "ScreenConnect did not accept the secret. It must be exactly the RESTfulAuthenticationSecret in the RESTful API Manager settings."));
    if (response.Status == 404)
        throw EScreenConnectReport(QStringLiteral(
            "ScreenConnect has no RESTful API Manager at this address. Check the instance in Settings and that the extension is Active."));
    if (response.Status >= 400)
        throw EScreenConnectReport(QStringLiteral("ScreenConnect answered %1.").arg(response.Status));
    // Passes on the filter as the caller gave it, not the default put in its place: an empty one
    // tells the parser that finding nothing is an error.
    return SessionsAnswerToMachines(response.Body, filter);
}

JsonValue SessionsAnswerToMachines(const QByteArray& body, const QString& filter)
{
    JsonValue answer;
    try {
        answer = JsonValue::Parse(QString::fromUtf8(body));
    } catch (const EJsonError&) {
        throw EScreenConnectReport(QStringLiteral("ScreenConnect's answer was not JSON."));
    }

    // Takes either a bare array or the first array among the members of an object, whatever its
    // name. The pointer refers into the parsed answer, which must outlive it.
    const JsonValue* sessions = nullptr;
    if (answer.IsArray()) {
        sessions = &answer;
    } else if (answer.IsObject()) {
        for (int i = 0; i < answer.Count() && !sessions; ++i)
            if (answer.At(i).IsArray())
                sessions = &answer.At(i);
    }
    if (!sessions)
        throw EScreenConnectReport(QStringLiteral("ScreenConnect's session list has an unexpected shape."));

    int objects = 0, finished = 0;
    const JsonValue* first = nullptr;
    std::vector<TReportRow> rows;
    for (int i = 0; i < sessions->Count(); ++i) {
        const JsonValue& session = sessions->At(i);
        if (!session.IsObject())
            continue;
        ++objects;
        // Uses the same test as the start of SessionToRow, so the counts can later tell sessions
        // that are over from sessions that could not be read.
        if (JBool(session, u"IsEnded") || JBool(session, u"IsDeleted"))
            ++finished;
        if (!first)
            first = &session;
        TReportRow row;
        if (SessionToRow(session, row))
            rows.push_back(std::move(row));
    }
    if (first)
        WriteLog(QStringLiteral("ScreenConnect session fields: ") + SessionFieldList(*first));

    if (!rows.empty())
        return MergeRows(rows);
    // With a filter, finding nothing live is a valid result: no sessions at all (0 of 0) or 3
    // finished out of 3 give an empty array. If only 2 of 3 are finished and the third has neither
    // name nor host, the error below is raised instead.
    if (!filter.isEmpty() && finished == objects)
        return JsonValue::Array();
    if (objects == 0)
        throw EScreenConnectReport(QStringLiteral("ScreenConnect sent no sessions."));
    // At least one object was counted by now, so the pointer to the first session is set.
    throw EScreenConnectReport(QStringLiteral("ScreenConnect sent %1 sessions, but none could be used. Fields of the first one: %2")
                                   .arg(QString::number(objects), SessionFieldList(*first)));
}

namespace testing {

void SetScreenConnectLoopbackAddress(const QString& address)
{
    // The check runs before the lock is taken and the address stored, so a refused address leaves
    // the earlier one in force. The host must be equal to one of the three names; a mere prefix
    // does not count.
    if (!address.isEmpty()) {
        QString scheme, host;
        const bool loopback = HttpUrlParts(address, scheme, host)
            && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            && (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost"));
        if (!loopback)
            throw EScreenConnectReport(QStringLiteral("Only an address on this machine can stand in for ScreenConnect."));
    }
    QMutexLocker guard(&LoopbackLock);
    LoopbackAddress = address;
}

}  // namespace testing

}  // namespace pelidor
