/*
 * Reduces the service's BitLocker answers to a state, a drive list and a detail object, and keeps
 * them per asset in a JSON file that also fills computer records. A single update reads, changes
 * and saves the file under one lock. The pass over many computers works from a snapshot without
 * the lock while it sends requests, then locks again and merges. The load and save functions take
 * no lock themselves. The mutex is not recursive, so code holding it must not call
 * StoreBitLockerStatus, ApplyStoredBitLocker or RefreshBitLocker.
 */
#include "sources/BitLockerStatus.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "sources/ComputerRecord.h"
#include "sources/ScreenConnectReport.h"
#include "sources/SyncroAsset.h"
#include "sources/SyncroClient.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace pelidor {

namespace {

// A missing object, a missing member and a nested object or array all read as empty text, so
// callers need no checks of their own.
QString MemberText(const JsonValue* object, QStringView name)
{
    if (!object || !object->IsObject())
        return {};
    const JsonValue* v = object->Find(name);
    return v && IsScalar(*v) ? v->Text() : QString();
}

// How the file stood when it was read.
enum class TFileRead { Missing, Read, Damaged, Unreadable };

// Reads the file; a damaged one is copied aside so that the next save cannot lose it.
JsonValue ReadStatusFile(TFileRead& how)
{
    const QString fileName = BitLockerStatusFileName();
    QFile file(fileName);
    if (!file.exists()) {
        how = TFileRead::Missing;
        return JsonValue::Object();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        // The file exists but its content is unknown. The object returned is as empty as for a
        // missing file, so only this value keeps a caller from saving over the real entries.
        how = TFileRead::Unreadable;
        return JsonValue::Object();
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after an error, so without this test a partial read would
    // be treated as a damaged file.
    if (file.error() != QFileDevice::NoError) {
        how = TFileRead::Unreadable;
        return JsonValue::Object();
    }
    file.close();
    try {
        JsonValue value = JsonValue::Parse(bytes);
        // Valid JSON of another kind, such as an array, falls through to the same path as a parse
        // error.
        if (value.IsObject()) {
            how = TFileRead::Read;
            return value;
        }
    } catch (const EJsonError&) {
    }
    // When the copy fails, the file on disk is the only one left, so it is reported as unreadable
    // and thereby protected from the next save.
    how = CopyAside(fileName) ? TFileRead::Damaged : TFileRead::Unreadable;
    return JsonValue::Object();
}

// Missing and Damaged allow a save as well: in the first case there is nothing to lose, in the
// second the old bytes are in the copy.
bool MayWriteAfter(TFileRead how)
{
    return how != TFileRead::Unreadable;
}

// Without a detail there is no "extra" member at all. ApplyEntry reads back the same four names,
// so the two must change together.
JsonValue StatusEntry(const QString& state, const QString& drives, const QString& checkedAt, const JsonValue* detail)
{
    JsonValue entry = JsonValue::Object();
    entry.Add(QStringLiteral("state"), JsonValue::String(state));
    entry.Add(QStringLiteral("drives"), JsonValue::String(drives));
    entry.Add(QStringLiteral("checked_at"), JsonValue::String(checkedAt));
    if (detail)
        entry.Add(QStringLiteral("extra"), *detail);
    return entry;
}

void ApplyEntry(JsonValue& record, const JsonValue& entry)
{
    ApplyBitLockerFields(record, MemberText(&entry, u"state"), MemberText(&entry, u"drives"),
                         MemberText(&entry, u"checked_at"), JObj(entry, u"extra"));
}

// Whether the entry on disk was obtained strictly later than ours.
bool StoredIsNewer(const JsonValue& stored, const JsonValue& ours)
{
    // A stored entry without a readable time never wins. If only ours is unreadable the stored one
    // wins, and equal times go to ours.
    const QDateTime theirs = ParseIsoAsUtc(MemberText(&stored, u"checked_at"));
    if (!theirs.isValid())
        return false;
    const QDateTime mine = ParseIsoAsUtc(MemberText(&ours, u"checked_at"));
    return !mine.isValid() || theirs > mine;
}

// Two null pointers count as equal: an entry absent both then and now has not changed.
bool SameEntry(const JsonValue* a, const JsonValue* b)
{
    if (!a || !b)
        return a == b;
    return *a == *b;
}

// Under the default floating-point rounding mode a tie goes to the even neighbour: 92.5 gives 92
// and 97.5 gives 98.
int RoundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

}  // namespace

TBitLockerSummary BitLockerSummary(const JsonValue* bitlocker)
{
    TBitLockerSummary result;
    if (!bitlocker || !bitlocker->IsObject()) {
        result.State = QStringLiteral("not reported");
        return result;
    }
    const JsonValue* volumes = JArr(*bitlocker, u"volumes");
    const bool hasVolumes = volumes && volumes->Count() > 0;
    // Listed volumes outweigh the flag: "not supported" needs both a "false" and an empty or
    // missing list.
    if (MemberText(bitlocker, u"supported") == QLatin1String("false") && !hasVolumes) {
        result.State = QStringLiteral("not supported");
        return result;
    }
    result.State = QStringLiteral("no key");
    QStringList drives;
    if (volumes) {
        for (int i = 0; i < volumes->Count(); ++i) {
            const JsonValue& volume = volumes->At(i);
            if (!volume.IsObject())
                continue;
            const JsonValue* keys = JArr(volume, u"recovery_keys");
            if (!keys || keys->Count() == 0)
                continue;
            // One volume with a key is enough for the state "key", and only such volumes are
            // named. Keys on C: and D: but none on E: give "key" and "C:,D:".
            result.State = QStringLiteral("key");
            const QString mount = MemberText(&volume, u"mount_point");
            if (!drives.contains(mount))
                drives.append(mount);
        }
    }
    result.Drives = drives.join(QLatin1Char(',')).remove(QLatin1Char('"'));
    return result;
}

JsonValue BitLockerDetail(const JsonValue* bitlocker)
{
    JsonValue detail = JsonValue::Object();
    // Added before the test for an object, so the array is present, though empty, even when there
    // is no BitLocker data.
    detail.Add(QStringLiteral("bitlocker_volumes"), JsonValue::Array());
    QString protection;
    QString percent;
    if (bitlocker && bitlocker->IsObject()) {
        detail.Add(QStringLiteral("tpm_status"), JsonValue::String(MemberText(bitlocker, u"tpm_status")));
        detail.Add(QStringLiteral("tpm_version"), JsonValue::String(MemberText(bitlocker, u"tpm_specification_version")));
        JsonValue& list = *detail.Find(u"bitlocker_volumes");
        const JsonValue* volumes = JArr(*bitlocker, u"volumes");
        int on = 0;
        int off = 0;
        // Stays -1 until a percentage can be read. Texts that are not whole numbers and negative
        // values are passed over: "100", "40" and "n/a" give 40.
        qint32 lowest = -1;
        const int elements = volumes ? volumes->Count() : 0;
        for (int i = 0; i < elements; ++i) {
            const JsonValue& volume = volumes->At(i);
            if (!volume.IsObject())
                continue;
            JsonValue item = JsonValue::Object();
            for (const char16_t* name : {u"mount_point", u"protection_status", u"encryption_status", u"encryption_percentage"})
                item.Add(QString::fromUtf16(name), JsonValue::String(MemberText(&volume, name)));
            list.Append(std::move(item));
            const QString status = TrimText(MemberText(&volume, u"protection_status")).toLower();
            if (status == QLatin1String("on"))
                ++on;
            else if (status == QLatin1String("off"))
                ++off;
            qint32 value = 0;
            if (TextToInt32(TrimText(MemberText(&volume, u"encryption_percentage")), value) && value >= 0 &&
                (lowest < 0 || value < lowest))
                lowest = value;
        }
        // elements also counts entries that are not objects, so "on" requires every entry to be a
        // volume that says so. Two on and one unclear give "partly", while one off and two unclear
        // give "off", because none is known to be on.
        if (elements > 0) {
            if (on == 0 && off == 0)
                protection = QStringLiteral("unknown");
            else if (off > 0 && on > 0)
                protection = QStringLiteral("partly");
            else if (off > 0)
                protection = QStringLiteral("off");
            else if (on == elements)
                protection = QStringLiteral("on");
            else
                protection = QStringLiteral("partly");
        } else if (MemberText(bitlocker, u"supported") != QLatin1String("false")) {
            // Without volumes the protection is unknown, unless the service says "false" for
            // support; then the text stays empty.
            protection = QStringLiteral("unknown");
        }
        if (lowest >= 0)
            percent = QString::number(lowest);
    }
    detail.Add(QStringLiteral("bitlocker_protection"), JsonValue::String(protection));
    detail.Add(QStringLiteral("bitlocker_percent"), JsonValue::String(percent));
    return detail;
}

// Searches depth first and returns the first match in member order, as a pointer into the asset
// that is valid only as long as the asset is. Arrays are not entered. A "bitlocker" object without
// a volumes array is no match, but its own members are still searched.
const JsonValue* FindBitLockerData(const JsonValue& asset, int depth)
{
    if (depth > 4 || !asset.IsObject())
        return nullptr;
    for (int i = 0; i < asset.Count(); ++i) {
        const JsonValue& value = asset.At(i);
        if (value.IsObject() && SameNameAscii(asset.NameAt(i), u"bitlocker") && JArr(value, u"volumes"))
            return &value;
        if (const JsonValue* found = FindBitLockerData(value, depth + 1))
            return found;
    }
    return nullptr;
}

void ApplyBitLockerFields(JsonValue& record, const QString& state, const QString& drives, const QString& checked,
                          const JsonValue* detail)
{
    ReplaceMember(record, QStringLiteral("bitlocker_state"), JsonValue::String(state));
    ReplaceMember(record, QStringLiteral("bitlocker_drives"), JsonValue::String(drives));
    ReplaceMember(record, QStringLiteral("bitlocker_checked"), JsonValue::String(checked));
    // Without a detail, the detail members already in the record stay as they are.
    if (detail && detail->IsObject())
        for (int i = 0; i < detail->Count(); ++i)
            record.Set(detail->NameAt(i), detail->At(i));
}

std::mutex& BitLockerStatusLock()
{
    // Created at the first call, which C++ guarantees to happen once even with several threads,
    // and so independent of the order in which globals are set up.
    static std::mutex lock;
    return lock;
}

QString BitLockerStatusFileName()
{
    return Env::AppConfigFolder() + QStringLiteral("/bitlocker-status.json");
}

// Drops the knowledge of how the read went, so the result suits reading only. Code that will save
// afterwards must use ReadStatusFile with MayWriteAfter, or an unreadable file would be replaced
// by an almost empty one.
JsonValue LoadBitLockerStatus()
{
    TFileRead how = TFileRead::Missing;
    return ReadStatusFile(how);
}

void SaveBitLockerStatus(const JsonValue& status)
{
    const QString fileName = BitLockerStatusFileName();
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return;
    // ReadStatusFile hands the bytes to the parser with this mark still in front, so the parser
    // has to accept it.
    SaveFileSafely(fileName, QByteArrayLiteral("\xEF\xBB\xBF") + status.ToCompact());
}

void StoreBitLockerStatus(const QString& assetId, const QString& state, const QString& drives,
                          const QString& checkedAt, const JsonValue* detail)
{
    // Held from the read to the save: if two workers read the same state, the later save would
    // drop the earlier one's entry.
    std::lock_guard guard(BitLockerStatusLock());
    TFileRead how = TFileRead::Missing;
    JsonValue status = ReadStatusFile(how);
    if (!MayWriteAfter(how))
        return;
    // The old entry goes as a whole, so its "extra" cannot outlive an answer that came without a
    // detail.
    status.Remove(assetId);
    status.Add(assetId, StatusEntry(state, drives, checkedAt, detail));
    SaveBitLockerStatus(status);
}

bool ApplyStoredBitLocker(JsonValue& record)
{
    JsonValue status;
    {
        // The lock covers only the file read; the record is then filled from a private copy.
        std::lock_guard guard(BitLockerStatusLock());
        status = LoadBitLockerStatus();
    }
    const JsonValue* entry = JObj(status, JStr(record, u"syncro_id"));
    if (!entry)
        return false;
    ApplyEntry(record, *entry);
    return true;
}

QString NowUtcText()
{
    return IsoUtcText(CurrentClock()->Now());
}

bool IsBitLockerCheckStale(const QString& checkedAt)
{
    const QDateTime when = ParseIsoAsUtc(checkedAt);
    if (!when.isValid())
        return true;
    // The distance counts in both directions, so a check time far in the future, as after a clock
    // was set back, also goes stale. Whole hours decide: 86399 seconds give 23 and are fresh,
    // 86400 give 24 and are stale.
    const qint64 seconds = std::llabs(when.secsTo(CurrentClock()->Now().toUTC()));
    return seconds / 3600 >= 24;
}

// Works in three steps: fill the records from stored entries and queue those with none or a stale
// one, ask the service about the head of the queue, then merge the answers into the file. The lock
// is released during the requests, as the pauses and answers of a long pass would otherwise hold
// up every other user of the file.
void RefreshBitLocker(THttpClient& client, const QString& subdomain, JsonValue& computers,
                      const SyncroProgress& progress, TBitLockerPass scope)
{
    JsonValue snapshot;
    {
        std::lock_guard guard(BitLockerStatusLock());
        snapshot = LoadBitLockerStatus();
    }
    // The answers go into this copy, while snapshot stays as read; the merge needs it to see what
    // others changed in the meantime.
    JsonValue status = snapshot;

    struct Queued {
        QString Key;
        int Index;
    };
    QSet<QString> present;
    std::vector<Queued> queue;
    for (int i = 0; i < computers.Count(); ++i) {
        JsonValue& record = computers.At(i);
        if (!record.IsObject())
            continue;
        const QString id = JStr(record, u"syncro_id");
        // Noted before the skips below, so that the clean-up at the end does not mistake a
        // computer that needed no check for one that is gone.
        present.insert(id);
        if (!JStr(record, u"bitlocker_state").isEmpty())
            continue;
        const QString os = JStr(record, u"os").toLower();
        // An unknown system is asked about; only a named one without "windows" is ruled out, and
        // without a request.
        if (!os.isEmpty() && !os.contains(QLatin1String("windows"))) {
            ApplyBitLockerFields(record, QStringLiteral("not supported"), QString(), QString(), nullptr);
            continue;
        }
        if (const JsonValue* entry = JObj(status, id)) {
            // A stale entry is applied too, so a computer beyond the pass limit still shows its
            // last known state.
            ApplyEntry(record, *entry);
            const QString checked = MemberText(entry, u"checked_at");
            if (!IsBitLockerCheckStale(checked))
                continue;
            // The key sets the order: "0" for never checked comes before "1" for stale, and within
            // "1" the time follows, which puts the oldest check first.
            queue.push_back({QStringLiteral("1") + checked + QLatin1Char('|') + id, i});
        } else {
            queue.push_back({QStringLiteral("0|") + id, i});
        }
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(queue.begin(), queue.end(),
                     [&collator](const Queued& a, const Queued& b) { return collator.compare(a.Key, b.Key) < 0; });

    // With 400 queued, 150 are asked and 250 wait. The stored answers then count as fresh, so a
    // pass soon afterwards reaches others.
    const int n = std::min<int>(int(queue.size()), kBitLockerPassLimit);
    QSet<QString> changed;
    int errorRun = 0;
    for (int i = 0; i < n; ++i) {
        JsonValue& record = computers.At(queue[size_t(i)].Index);
        const QString id = JStr(record, u"syncro_id");
        // The pass covers the range from 90 upwards: four assets report 90, 92, 95 and 98.
        if (progress)
            progress(QStringLiteral("Syncro test sync: BitLocker check %1 of %2...").arg(i + 1).arg(n),
                     RoundHalfEven(90.0 + double(i) * 10.0 / double(n)));
        SleepUnlessShutdown(kSyncroPauseMs);

        TBitLockerSummary summary;
        std::optional<JsonValue> detail;
        try {
            const JsonValue answer = SyncroGet(client, subdomain, QStringLiteral("/customer_assets/") + UrlPathPart(id) + QStringLiteral("/bitlocker"));
            const JsonValue* bitlocker = JObj(answer, u"bitlocker");
            summary = BitLockerSummary(bitlocker);
            detail = BitLockerDetail(bitlocker);
            errorRun = 0;
        } catch (const ESyncroStatus& e) {
            summary = BitLockerSummary(nullptr);
            // A 404 is a proper answer, stored as "not reported", and ends a run of errors. Other
            // failures are stored the same way until the fifth in a row; that one, or any 403,
            // ends the pass before its asset is recorded.
            if (e.Status != 404) {
                ++errorRun;
                if (e.Status == 403 || errorRun >= 5)
                    break;
            } else {
                errorRun = 0;
            }
        } catch (const EAbort&) {
            // Rethrowing skips the merge below, whereas the breaks lead to it, so the answers
            // gathered up to then are still saved.
            throw;
        } catch (const ESyncroPoc&) {
            break;
        }

        const QString checked = NowUtcText();
        const JsonValue* detailPtr = detail ? &*detail : nullptr;
        ApplyBitLockerFields(record, summary.State, summary.Drives, checked, detailPtr);
        status.Set(id, StatusEntry(summary.State, summary.Drives, checked, detailPtr));
        changed.insert(id);
    }

    // Merge into the file as it stands now: entries written meanwhile by another worker
    // (a key lookup, a reload) stay when they are newer than this pass's answer.
    std::lock_guard guard(BitLockerStatusLock());
    TFileRead how = TFileRead::Missing;
    JsonValue current = ReadStatusFile(how);
    if (!MayWriteAfter(how))
        return;
    for (const QString& id : changed) {
        // Find cannot miss here: an id enters changed only after its entry was set in status.
        const JsonValue& ours = *status.Find(id);
        const JsonValue* stored = current.Find(id);
        // Times are compared only if the stored entry differs from the snapshot. An untouched one
        // is replaced even when its time lies ahead of ours.
        const bool writtenMeanwhile = !SameEntry(stored, snapshot.Find(id));
        if (stored && writtenMeanwhile && StoredIsNewer(*stored, ours))
            continue;
        current.Set(id, ours);
    }
    // After a pass over some devices, an id not in present was merely not part of it, so nothing
    // may be removed.
    if (scope == TBitLockerPass::WholeDownload) {
        // Runs backwards because each removal moves the later entries down by one.
        for (int i = current.Count() - 1; i >= 0; --i) {
            const QString name = current.NameAt(i);
            if (present.contains(name))
                continue;
            // An entry added or renewed since the pass began belongs to someone else's news.
            if (SameEntry(&current.At(i), snapshot.Find(name)))
                current.RemoveAt(i);
        }
    }
    SaveBitLockerStatus(current);
}

}  // namespace pelidor
