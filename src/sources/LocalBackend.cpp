#include "sources/LocalBackend.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Env.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/HeapTrim.h"
#include "platform/IniFile.h"
#include "sources/ComputerRecord.h"
#include "sources/MainHooks.h"
#include "sources/RemoteFlags.h"
#include "sources/SyncroCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pelidor {

namespace {

const QString kComputersPrefix = QStringLiteral("/api/v1/computers/");
const int kDemoOnlineMinutes = 20;

QString SettingsIniPath()
{
    return Env::AppConfigFolder() + QStringLiteral("/settings.ini");
}

// The computer id of a path under "/api/v1/computers/": up to the next "/", empty
// when there is no further "/".
QString IdOfPath(const QString& path)
{
    if (!path.startsWith(kComputersPrefix))
        return {};
    const qsizetype start = kComputersPrefix.size();
    const qsizetype slash = path.indexOf(u'/', start);
    if (slash < 0)
        return {};
    return path.mid(start, slash - start);
}

// The part of a computer path after "/api/v1/computers/{id}/", without a query;
// empty when the path has nothing after the id.
QString ActionOfPath(const QString& path, const QString& id)
{
    const qsizetype start = kComputersPrefix.size() + id.size();
    if (start >= path.size() || path.at(start) != u'/')
        return {};
    QString action = path.mid(start + 1);
    const qsizetype query = action.indexOf(u'?');
    if (query >= 0)
        action.truncate(query);
    return action;
}

JsonValue Text(const QString& text)
{
    return JsonValue::String(text);
}

JsonValue FixedLastSync()
{
    JsonValue sync = JsonValue::Object();
    sync.Add(QStringLiteral("status"), Text(QStringLiteral("ok")));
    sync.Add(QStringLiteral("started_at"), Text(QStringLiteral("2026-11-30T05:29:40+00:00")));
    sync.Add(QStringLiteral("finished_at"), Text(QStringLiteral("2026-11-30T05:30:00+00:00")));
    sync.Add(QStringLiteral("computers_seen"), JsonValue::Number(qint64(11)));
    sync.Add(QStringLiteral("error"), Text(QString()));
    return sync;
}

// The "fields" object of the sample custom fields of a computer id.
JsonValue DemoFieldsOf(const QString& id)
{
    JsonValue fields = JsonValue::Object();
    if (id == QLatin1String("1")) {
        fields.Add(QStringLiteral("Location"), Text(QStringLiteral("Main clinic")));
        fields.Add(QStringLiteral("ScreenConnect GUID"), Text(QStringLiteral("00000000-0000-4000-8000-000000000001")));
        fields.Add(QStringLiteral("RustDesk ID"), Text(QStringLiteral("100000001")));
        fields.Add(QStringLiteral("RustDesk Password"), Text(QStringLiteral("test-only-sample-q7w3e9r")));
        fields.Add(QStringLiteral("RustDesk Connect"), Text(QStringLiteral("rustdesk://connection/new/100000001")));
    } else if (id == QLatin1String("3")) {
        fields.Add(QStringLiteral("Location"), Text(QStringLiteral("Main clinic")));
        fields.Add(QStringLiteral("Splashtop UUID"), Text(QStringLiteral("00000000-0000-4000-8000-000000000003")));
    } else if (id == QLatin1String("5")) {
        fields.Add(QStringLiteral("ScreenConnect GUID"), Text(QStringLiteral("00000000-0000-4000-8000-000000000005")));
    }
    return fields;
}

QString FieldsAnswer(JsonValue fields)
{
    JsonValue answer = JsonValue::Object();
    answer.Add(QStringLiteral("fields"), std::move(fields));
    return answer.ToCompactText();
}

// Writes the notes object: UTF-8 with a byte-order mark, under a temporary name.
void WriteNotesFile(const QString& fileName, const JsonValue& notes)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(folder)));
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + notes.ToCompact();
    QString reason;
    if (!SaveFileSafely(fileName, bytes, &reason))
        throw EFileError(QStringLiteral("Could not write %1 (%2).").arg(QDir::toNativeSeparators(fileName), reason));
}

// Parses a notes file: UTF-8 unless a byte-order mark names another encoding.
JsonValue ParseNotesBytes(const QByteArray& bytes)
{
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
    if (encoding && *encoding != QStringConverter::Utf8) {
        QStringDecoder decoder(*encoding);
        const QString text = decoder(bytes);
        if (decoder.hasError())
            throw EJsonError(QStringLiteral("The text is not valid in its encoding."));
        return JsonValue::Parse(text);
    }
    return JsonValue::Parse(bytes);
}

struct TDemoComputer {
    int Id;
    const char* Name;
    int CustomerId;
    const char* Customer;
    const char* Location;
    const char* PurposeCode;
    const char* Purpose;
    const char* Os;
    const char* LastSeen;
    bool Online;
    std::initializer_list<const char*> Tags;
    const char* Description;
};

const char* const kSeenRecently = "2026-11-30T05:30:00+00:00";
const char* const kSeenEarlier = "2026-11-20T08:15:00+00:00";
const char* const kNoPurpose = "(No purpose yet)";

const TDemoComputer kDemoComputers[] = {
    {9, "BB-NAS-BACKUP", 3, "Berg Bygg AS", "Head office", "onsite-backup", "On-site backup", "Linux",
     kSeenRecently, true, {}, ""},
    {8, "BB-SRV01", 3, "Berg Bygg AS", "Head office", "", kNoPurpose, "Windows Server 2019", kSeenRecently, true,
     {}, ""},
    {10, "BB-SITE-SENSOR", 3, "Berg Bygg AS", "Yard", "sensor", "Site sensor", "Linux", kSeenRecently, true,
     {"sensor", "4g"}, "Connectivity sensor on the 4G router at the yard."},
    {11, "BB-TABLET", 3, "Berg Bygg AS", "Yard", "", kNoPurpose, "Windows 11 Pro", kSeenEarlier, false, {}, ""},
    {4, "FD-LAPTOP3", 1, "Fjord Dental AS", "Branch office", "", kNoPurpose, "Windows 11 Pro", kSeenRecently, true,
     {}, ""},
    {3, "FD-BACKUP01", 1, "Fjord Dental AS", "Main clinic", "onsite-backup", "On-site backup",
     "Windows Server 2022", kSeenRecently, true, {"veeam", "backup"},
     "Nightly Veeam backup to the NAS, copy to cloud on Sundays."},
    {1, "FD-RECEPTION", 1, "Fjord Dental AS", "Main clinic", "", kNoPurpose, "Windows 11 Pro", kSeenRecently, true,
     {}, ""},
    {2, "FD-XRAY", 1, "Fjord Dental AS", "Main clinic", "", kNoPurpose, "Windows 11 Pro", kSeenEarlier, false,
     {"xray", "imaging"}, "Runs the X-ray software. Do not reboot during opening hours."},
    {6, "NR-PC01", 2, "Nordlys Regnskap", "(No location)", "", kNoPurpose, "Windows 11 Pro", kSeenRecently, true,
     {"accounting"}, ""},
    {7, "NR-PC02", 2, "Nordlys Regnskap", "(No location)", "", kNoPurpose, "Windows 11 Pro", kSeenEarlier, false,
     {}, ""},
    {5, "NR-SBC", 2, "Nordlys Regnskap", "(No location)", "3cx-sbc", "3CX SBC", "Debian 12", kSeenRecently, true,
     {"3cx", "phones"}, "3CX session border controller for the phone system."},
};

// Whether a time read from ISO 8601 text lies at most that many whole minutes from now.
bool IsRecentMs(qint64 whenMs, qint64 nowMs, int minutes)
{
    return qAbs(nowMs - whenMs) / 60000 <= minutes;
}

// The times of an RMM record that decide whether it shows as online.
struct TSeenTimes {
    QString Heartbeat;
    std::optional<qint64> HeartbeatMs;  // none where the text is no readable time
    std::optional<qint64> LastSeenMs;
    bool OffByRmm = false;  // the RMM itself reports the computer offline

    // The time whose recency makes the record online: its heartbeat where it has one, else
    // its last-seen time; none where that is no readable time or the RMM reports it offline.
    std::optional<qint64> OnlineSince() const
    {
        if (OffByRmm)
            return std::nullopt;
        return Heartbeat.isEmpty() ? LastSeenMs : HeartbeatMs;
    }
};

TSeenTimes SeenTimesOf(const JsonValue& record)
{
    TSeenTimes seen;
    seen.Heartbeat = JStr(record, u"heartbeat");
    QDateTime when;
    if (ParseIso8601(seen.Heartbeat, when))
        seen.HeartbeatMs = when.toMSecsSinceEpoch();
    if (ParseIso8601(JStr(record, u"last_seen"), when))
        seen.LastSeenMs = when.toMSecsSinceEpoch();
    seen.OffByRmm = JStr(record, u"online_from") == QLatin1String("syncro") && !JBool(record, u"online");
    return seen;
}

bool OnlineAt(const std::optional<qint64>& since, qint64 nowMs, int minutes)
{
    return since && IsRecentMs(*since, nowMs, minutes);
}

void ApplyOnlineState(JsonValue& record, const TSeenTimes& seen, qint64 nowMs, int minutes, bool firstLoadPending)
{
    if (seen.HeartbeatMs && (!seen.LastSeenMs || *seen.HeartbeatMs > *seen.LastSeenMs))
        ReplaceMember(record, QStringLiteral("last_seen"), Text(seen.Heartbeat));

    while (record.Remove(u"online")) {
    }
    while (record.Remove(u"status")) {
    }
    if (firstLoadPending) {
        record.Add(QStringLiteral("online"), JsonValue::Bool(false));
        record.Add(QStringLiteral("status"), Text(QStringLiteral("detecting")));
    } else {
        const bool online = OnlineAt(seen.OnlineSince(), nowMs, minutes);
        record.Add(QStringLiteral("online"), JsonValue::Bool(online));
        record.Add(QStringLiteral("status"), Text(online ? QStringLiteral("online") : QStringLiteral("offline")));
    }
}

// What the summary needs of one stored download. At start the summary is asked for beside
// the list and again once the list has come; kept while the file stays as it was, neither
// reads and unseals the whole download once more. The online counts follow the clock and
// the settings, so only the times that decide them are kept.
class TSummaryDigest {
public:
    // Each object record of the download, before its online state is set.
    void Add(const JsonValue& record, const std::optional<qint64>& onlineSince)
    {
        ++FCounts.Computers;
        FCustomerIds.insert(JStr(record, u"customer_id"));
        if (JStr(record, u"purpose_code").isEmpty())
            ++FCounts.WithoutPurpose;
        if (onlineSince)
            FOnlineSince.push_back(*onlineSince);
    }
    // Once every record was added.
    void Finish(const JsonValue& download)
    {
        FCounts.Customers = FCustomerIds.size();
        FCustomerIds = {};
        const JsonValue* lastSync = JObj(download, u"last_sync");
        FLastSync = lastSync ? *lastSync : FixedLastSync();
    }
    // The summary as the list built now would give it.
    QString SummaryText(qint64 nowMs, int minutes, bool firstLoadPending) const
    {
        TListCounts counts = FCounts;
        if (firstLoadPending)
            counts.Detecting = counts.Computers;
        else
            counts.Online = std::count_if(FOnlineSince.begin(), FOnlineSince.end(),
                                          [&](qint64 since) { return OnlineAt(since, nowMs, minutes); });
        return SummaryObject(counts, FLastSync).ToCompactText();
    }

private:
    TListCounts FCounts;
    QSet<QString> FCustomerIds;
    std::vector<qint64> FOnlineSince;  // of the records that can be online
    JsonValue FLastSync;
};

// The digest of the stored download last read, with the download's stamp.
struct TKeptDigest {
    std::mutex Lock;
    QByteArray Stamp;
    std::shared_ptr<const TSummaryDigest> Digest;
};
TKeptDigest& KeptDigest()
{
    static TKeptDigest kept;
    return kept;
}

std::shared_ptr<const TSummaryDigest> DigestOfStamp(const QByteArray& stamp)
{
    TKeptDigest& kept = KeptDigest();
    std::lock_guard guard(kept.Lock);
    if (stamp.isEmpty() || stamp != kept.Stamp)
        return nullptr;
    return kept.Digest;
}

void KeepDigest(const QByteArray& stamp, std::shared_ptr<const TSummaryDigest> digest)
{
    TKeptDigest& kept = KeptDigest();
    std::lock_guard guard(kept.Lock);
    kept.Stamp = stamp;  // an empty stamp (no file was read) never matches
    kept.Digest = stamp.isEmpty() ? nullptr : std::move(digest);
}

void ApplyNotes(JsonValue& record, const JsonValue& notes)
{
    const QString id = JStr(record, u"id");
    if (id.isEmpty())
        return;
    const JsonValue* note = JObj(notes, id);
    if (!note)
        return;
    if (const JsonValue* tags = JArr(note, u"tags"))
        ReplaceMember(record, QStringLiteral("tags"), *tags);
    if (note->Find(u"description"))
        ReplaceMember(record, QStringLiteral("description"), Text(JStr(note, u"description")));
}

}  // namespace

std::mutex& NotesLock()
{
    static std::mutex lock;
    return lock;
}

QString NotesFilePath(bool syncro)
{
    return Env::AppConfigFolder() +
           (syncro ? QStringLiteral("/syncro-notes.json") : QStringLiteral("/demo-notes.json"));
}

JsonValue DemoComputerData()
{
    JsonValue computers = JsonValue::Array();
    for (const TDemoComputer& c : kDemoComputers) {
        JsonValue r = JsonValue::Object();
        r.Add(QStringLiteral("id"), JsonValue::Number(qint64(c.Id)));
        r.Add(QStringLiteral("syncro_id"), JsonValue::Number(qint64(c.Id)));
        r.Add(QStringLiteral("name"), Text(QString::fromUtf8(c.Name)));
        r.Add(QStringLiteral("customer_id"), JsonValue::Number(qint64(c.CustomerId)));
        r.Add(QStringLiteral("customer"), Text(QString::fromUtf8(c.Customer)));
        r.Add(QStringLiteral("location"), Text(QString::fromUtf8(c.Location)));
        r.Add(QStringLiteral("purpose_code"), Text(QString::fromUtf8(c.PurposeCode)));
        r.Add(QStringLiteral("purpose"), Text(QString::fromUtf8(c.Purpose)));
        r.Add(QStringLiteral("purpose_overridden"), JsonValue::Bool(false));
        r.Add(QStringLiteral("os"), Text(QString::fromUtf8(c.Os)));
        r.Add(QStringLiteral("serial"), Text(QStringLiteral("SN%1").arg(c.Id, 5, 10, QLatin1Char('0'))));
        r.Add(QStringLiteral("asset_type"), Text(QStringLiteral("Syncro Device")));
        r.Add(QStringLiteral("last_seen"), Text(QString::fromUtf8(c.LastSeen)));
        r.Add(QStringLiteral("online"), JsonValue::Bool(c.Online));
        r.Add(QStringLiteral("deleted_in_syncro"), JsonValue::Bool(false));
        JsonValue tags = JsonValue::Array();
        for (const char* tag : c.Tags)
            tags.Append(Text(QString::fromUtf8(tag)));
        r.Add(QStringLiteral("tags"), std::move(tags));
        r.Add(QStringLiteral("description"), Text(QString::fromUtf8(c.Description)));
        computers.Append(std::move(r));
    }
    JsonValue list = JsonValue::Object();
    list.Add(QStringLiteral("computers"), std::move(computers));
    return list;
}

JsonValue LoadComputerData(bool syncro, QByteArray* stamp)
{
    if (!syncro)
        return DemoComputerData();
    std::optional<JsonValue> download = LoadSyncroCache(stamp);
    if (!download)
        throw EPelidorApi(
            QStringLiteral("No Syncro data yet. Open Settings and press Sync now in the Syncro test connection part."));
    return std::move(*download);
}

int ReadOnlineMinutes()
{
    try {
        const IniFile ini(SettingsIniPath());
        const int minutes = ini.ReadInteger(QStringLiteral("SyncroTest"), QStringLiteral("OnlineMinutes"), 20);
        return minutes > 0 ? minutes : 20;
    } catch (const std::exception&) {
        return 20;
    }
}

bool IsRecentTime(const QString& isoText, int minutes)
{
    QDateTime when;
    if (!ParseIso8601(isoText, when))
        return false;
    return IsRecentMs(when.toMSecsSinceEpoch(), CurrentClock()->Now().toMSecsSinceEpoch(), minutes);
}

JsonValue LoadNotesFile(bool syncro, bool requireValid)
{
    const QString fileName = NotesFilePath(syncro);
    QFile file(fileName);
    if (!file.exists())
        return JsonValue::Object();
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Could not read %1 (%2).")
                             .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Could not read %1 (%2).")
                             .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    try {
        JsonValue notes = ParseNotesBytes(bytes);
        if (notes.IsObject())
            return notes;
    } catch (const EJsonError&) {
    }
    if (requireValid)
        throw EFileError(QStringLiteral("The notes file %1 does not hold readable notes, so nothing was saved. "
                                        "Repair or remove the file and save again.")
                             .arg(QDir::toNativeSeparators(fileName)));
    return JsonValue::Object();
}

namespace {
// One list is built at a time: at start the summary and the list are asked for together,
// and two copies of a large download at once would double the memory the start needs.
std::mutex& ListBuildLock()
{
    static std::mutex lock;
    return lock;
}

// The lists asked for and not yet built, and the wake-up of the summaries that wait for them.
struct TListsComing {
    std::mutex Lock;
    std::condition_variable Changed;
    int Count = 0;
};
TListsComing& ListsComing()
{
    static TListsComing coming;
    return coming;
}

void ListComingChanged()
{
    TListsComing& coming = ListsComing();
    { std::lock_guard guard(coming.Lock); }  // a waiter between its check and its wait hears this
    coming.Changed.notify_all();
}

// The longest a summary waits for the lists announced before it reads the download itself.
constexpr auto kListWaitLimit = std::chrono::seconds(30);
}  // namespace

std::shared_ptr<void> AnnounceComputerList()
{
    TListsComing& coming = ListsComing();
    {
        std::lock_guard guard(coming.Lock);
        ++coming.Count;
    }
    return std::shared_ptr<void>(nullptr, [](void*) {
        TListsComing& coming = ListsComing();
        {
            std::lock_guard guard(coming.Lock);
            --coming.Count;
        }
        coming.Changed.notify_all();
    });
}

JsonValue BuildComputerList(bool syncro)
{
    std::lock_guard building(ListBuildLock());
    const TRemoteFieldNames names = ReadRemoteFieldNames();
    const int minutes = syncro ? ReadOnlineMinutes() : kDemoOnlineMinutes;
    QByteArray stamp;
    JsonValue data = LoadComputerData(syncro, &stamp);
    JsonValue notes;
    {
        std::lock_guard guard(NotesLock());
        notes = LoadNotesFile(syncro);
    }
    if (!ComputersOf(data))
        ReplaceMember(data, QStringLiteral("computers"), JsonValue::Array());
    const bool firstLoadPending = SyncroFirstLoadPending();
    const qint64 nowMs = CurrentClock()->Now().toMSecsSinceEpoch();

    auto digest = syncro ? std::make_shared<TSummaryDigest>() : nullptr;
    JsonValue& computers = *ComputersOf(data);
    for (int i = 0; i < computers.Count(); ++i) {
        JsonValue& record = computers.At(i);
        if (!record.IsObject())
            continue;  // readers take only objects; leave anything else as it came
        if (syncro) {
            const JsonValue* fields = JObj(record, u"fields");
            SetRemoteFlags(record, fields, names);
            while (record.Remove(u"fields")) {
            }
            const TSeenTimes seen = SeenTimesOf(record);
            digest->Add(record, seen.OnlineSince());
            ApplyOnlineState(record, seen, nowMs, minutes, firstLoadPending);
        } else {
            const JsonValue fields = DemoFieldsOf(JStr(record, u"id"));
            SetRemoteFlags(record, &fields, names);
        }
        ApplyNotes(record, notes);
        // As compact as the record read from text: it is kept as the list shown.
        record.Squeeze();
    }
    if (digest) {
        digest->Finish(data);
        KeepDigest(stamp, std::move(digest));
        ListComingChanged();
    }
    return data;
}

namespace {
// The digest of the stored download, read for it unless a list built meanwhile left it. While
// lists are announced, it first waits for the digest that building them leaves: at start the
// summary is asked for just after the list, and a read of its own would be a second whole
// document of the download, made and dropped while the window builds its pages.
std::shared_ptr<const TSummaryDigest> ReadSummaryDigest()
{
    {
        TListsComing& coming = ListsComing();
        std::unique_lock guard(coming.Lock);
        coming.Changed.wait_for(guard, kListWaitLimit, [&coming] {
            return coming.Count == 0 || DigestOfStamp(SyncroCacheStamp()) != nullptr;
        });
    }
    std::lock_guard building(ListBuildLock());
    if (std::shared_ptr<const TSummaryDigest> kept = DigestOfStamp(SyncroCacheStamp()))
        return kept;
    QByteArray stamp;
    const JsonValue data = LoadComputerData(true, &stamp);
    auto made = std::make_shared<TSummaryDigest>();
    if (const JsonValue* computers = ComputersOf(data)) {
        for (int i = 0; i < computers->Count(); ++i) {
            const JsonValue& record = computers->At(i);
            if (record.IsObject())
                made->Add(record, SeenTimesOf(record).OnlineSince());
        }
    }
    made->Finish(data);
    KeepDigest(stamp, made);
    return made;
}
}  // namespace

QString BuildSummary(bool syncro)
{
    if (!syncro) {
        const JsonValue list = BuildComputerList(false);
        const JsonValue* lastSync = JObj(list, u"last_sync");
        return SummaryOf(list, lastSync ? *lastSync : FixedLastSync()).ToCompactText();
    }
    const int minutes = ReadOnlineMinutes();
    std::shared_ptr<const TSummaryDigest> digest = DigestOfStamp(SyncroCacheStamp());
    if (!digest) {
        digest = ReadSummaryDigest();
        ReleaseFreeMemory();
    }
    return digest->SummaryText(CurrentClock()->Now().toMSecsSinceEpoch(), minutes, SyncroFirstLoadPending());
}

QString SaveNotesLocally(const QString& path, const QString& body, bool syncro)
{
    const QString id = IdOfPath(path);
    if (id.isEmpty())
        throw EPelidorApi(QStringLiteral("The notes could not be saved: the request names no computer."));
    JsonValue note;
    try {
        note = JsonValue::Parse(body);
    } catch (const EJsonError&) {
    }
    if (!note.IsObject())
        throw EPelidorApi(QStringLiteral("The notes could not be saved: they were not sent as a JSON object."));

    std::lock_guard guard(NotesLock());
    JsonValue notes = LoadNotesFile(syncro, true);
    while (notes.Remove(id)) {
    }
    notes.Add(id, std::move(note));
    WriteNotesFile(NotesFilePath(syncro), notes);
    return QStringLiteral("{}");
}

namespace {
// The custom fields of the stored download last read (the compact text of each record's
// "fields", by id, the first record of an id that has them), with the download's stamp:
// showing one computer after another reads and opens the whole download only once.
struct TKeptFields {
    std::mutex Lock;
    QByteArray Stamp;
    std::shared_ptr<const QHash<QString, QByteArray>> Fields;
};
TKeptFields& KeptFields()
{
    static TKeptFields kept;
    return kept;
}

std::shared_ptr<const QHash<QString, QByteArray>> FieldsOfStamp(const QByteArray& stamp)
{
    TKeptFields& kept = KeptFields();
    std::lock_guard guard(kept.Lock);
    if (stamp.isEmpty() || stamp != kept.Stamp)
        return nullptr;
    return kept.Fields;
}

std::shared_ptr<const QHash<QString, QByteArray>> ReadSyncroFields()
{
    QByteArray stamp;
    auto fields = std::make_shared<QHash<QString, QByteArray>>();
    {
        const JsonValue data = LoadComputerData(true, &stamp);
        if (const JsonValue* computers = ComputersOf(data)) {
            for (int i = 0; i < computers->Count(); ++i) {
                const JsonValue& record = computers->At(i);
                if (!record.IsObject())
                    continue;
                const JsonValue* own = JObj(record, u"fields");
                const QString id = JStr(record, u"id");
                if (own && !fields->contains(id))
                    fields->insert(id, own->ToCompact());
            }
        }
    }
    ReleaseFreeMemory();
    TKeptFields& kept = KeptFields();
    std::lock_guard guard(kept.Lock);
    kept.Stamp = stamp;  // an empty stamp (no file was read) never matches
    kept.Fields = stamp.isEmpty() ? nullptr : fields;
    return fields;
}
}  // namespace

QString SyncroCustomFields(const QString& path)
{
    const QString id = IdOfPath(path);
    std::shared_ptr<const QHash<QString, QByteArray>> fields = FieldsOfStamp(SyncroCacheStamp());
    if (!fields)
        fields = ReadSyncroFields();
    const auto found = fields->constFind(id);
    return FieldsAnswer(found == fields->cend() ? JsonValue::Object() : JsonValue::Parse(*found));
}

QString DemoCustomFields(const QString& path)
{
    return FieldsAnswer(DemoFieldsOf(IdOfPath(path)));
}

QByteArray AnswerLocallyUtf8(const QString& path, const QString& body, bool syncro)
{
    if (path.startsWith(QLatin1String("/api/v1/summary")))
        return BuildSummary(syncro).toUtf8();
    if (path.startsWith(kComputersPrefix) && path.endsWith(QLatin1String("/custom-fields")))
        return (syncro ? SyncroCustomFields(path) : DemoCustomFields(path)).toUtf8();
    if (path.startsWith(kComputersPrefix)) {
        // Only the notes path saves notes; the other paths of one computer must never
        // touch them.
        const QString action = ActionOfPath(path, IdOfPath(path));
        if (action == QLatin1String("notes"))
            return SaveNotesLocally(path, body, syncro).toUtf8();
        if (action == QLatin1String("reload"))
            throw EPelidorApi(QStringLiteral(
                "Without the Pelidorion server one computer cannot be read again on its own. Use Sync now instead."));
        if (action == QLatin1String("bitlocker-key") || action.startsWith(QLatin1String("bitlocker-key/")))
            throw EPelidorApi(QStringLiteral("BitLocker keys are not kept without the Pelidorion server."));
        return QByteArrayLiteral("{}");
    }
    if (path.startsWith(QLatin1String("/api/v1/computers")))
        return BuildComputerList(syncro).ToCompact();
    if (path.startsWith(QLatin1String("/api/v1/sync")))
        return QByteArrayLiteral("{\"status\":\"started\"}");
    return QByteArrayLiteral("{}");
}

QString AnswerLocally(const QString& path, const QString& body, bool syncro)
{
    return QString::fromUtf8(AnswerLocallyUtf8(path, body, syncro));
}

void InstallLocalBackend()
{
    TPelidorApi::SetLocalBackend(&AnswerLocallyUtf8, &BuildComputerList);
    TPelidorApi::SetRemoteFlagsHook([](JsonValue& answer) { AddRemoteFlags(answer); });
}

}  // namespace pelidor
