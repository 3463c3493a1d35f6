/*
 * Builds a complete download from the service, or refreshes one device in the stored copy.
 * DownloadSyncroData reads the customer pages first, because converting assets needs the
 * id-to-name map they yield; the records are then sorted, passed through RefreshBitLocker and
 * returned without being saved. ReloadSyncroDevice takes the names from the cache instead, fetches
 * one asset and writes it back through UpdateSyncroCache. A full download also collects the paths
 * and kinds of asset members into a text file.
 */
#include "sources/SyncroDownload.h"

#include "core/Basics.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "sources/SyncroAsset.h"
#include "sources/SyncroCache.h"
#include "sources/SyncroClient.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>

namespace pelidor {

namespace {

// Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 7.5 gives 8.
int RoundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

// Values appear only for booleans and date-like texts; the content of other strings stays out of
// the catalogue. WalkMemberPaths reports no objects, so none reaches the default branch.
QString KindOf(const JsonValue& value)
{
    switch (value.Kind()) {
    case JsonKind::String:
        return LooksLikeDateTime(value.Text()) ? QStringLiteral("date, for example ") + value.Text() : QStringLiteral("text");
    case JsonKind::Number:
        return QStringLiteral("number");
    case JsonKind::Bool:
        return QStringLiteral("true/false: ") + value.Text();
    case JsonKind::Array:
        return QStringLiteral("list");
    case JsonKind::Null:
    default:
        return QStringLiteral("empty");
    }
}

// The first kind seen for a path stays, with two exceptions: "empty" gives way to a later kind,
// and differing booleans merge. Null, true, false in turn give "empty", "true/false: true",
// "true/false: both seen"; text followed by number stays "text".
void MergeKind(TFieldCatalogue& catalogue, const QString& path, const QString& kind)
{
    auto it = catalogue.find(path);
    if (it == catalogue.end()) {
        catalogue.insert(path, kind);
        return;
    }
    const QLatin1String boolean("true/false");
    if (*it != kind && it->startsWith(boolean) && kind.startsWith(boolean))
        *it = QStringLiteral("true/false: both seen");
    else if (*it == QLatin1String("empty"))
        *it = kind;
}

// Rebuilds the id-to-name map from stored records, which spares a device reload the customer
// pages. When records share an id, the last one's name wins.
TCustomerNames CustomerNamesOf(const JsonValue& computers)
{
    TCustomerNames names;
    for (int i = 0; i < computers.Count(); ++i) {
        const JsonValue& record = computers.At(i);
        if (record.IsObject())
            names.insert(JsonInt64(record.Find(u"customer_id")), JStr(record, u"customer"));
    }
    return names;
}

// The stored computers with the record of the asset put in (or the asset removed).
JsonValue ReplaceDevice(const JsonValue& stored, qint64 assetId, const std::optional<JsonValue>& record)
{
    JsonValue result = JsonValue::Array();
    bool placed = false;
    for (int i = 0; i < stored.Count(); ++i) {
        const JsonValue& element = stored.At(i);
        // The new record takes the place of the first match and further matches are dropped: ids
        // 7, 9, 7 with a new 7 become 7, 9. Without a record every match goes; without a match the
        // record is appended, not sorted in.
        if (element.IsObject() && JsonInt64(element.Find(u"syncro_id")) == assetId) {
            if (record && !placed) {
                result.Append(*record);
                placed = true;
            }
            continue;
        }
        result.Append(element);
    }
    if (record && !placed)
        result.Append(*record);
    return result;
}

}  // namespace

bool LooksLikeDateTime(const QString& text)
{
    // Anchored at the start only, so seconds or a zone may follow. Digits are not range-checked:
    // "2024-99-99T99:99" matches too.
    thread_local const QRegularExpression re(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2})"));
    return re.match(text).hasMatch();
}

TComputerSortKey ComputerSortKey(const JsonValue& record)
{
    return {JStr(record, u"customer").toLower(), JStr(record, u"location").toLower(), JStr(record, u"name").toLower()};
}

void SortComputers(std::vector<JsonValue>& records)
{
    // Each part is compared on its own: the locale's collation ignores control
    // characters, so one joined text would let a customer's name run into its location.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    struct Keyed {
        QCollatorSortKey Customer, Location, Name;
        size_t Index;
    };
    // Collation keys are computed once per record, not in every comparison. Index ties a key to
    // its record, so the sort moves keys and each record is moved just once afterwards.
    std::vector<Keyed> keyed;
    keyed.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const TComputerSortKey key = ComputerSortKey(records[i]);
        keyed.push_back({collator.sortKey(key.Customer), collator.sortKey(key.Location), collator.sortKey(key.Name), i});
    }
    // Stable, so records equal in all three parts keep their download order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (const int c = a.Customer.compare(b.Customer))
            return c < 0;
        if (const int c = a.Location.compare(b.Location))
            return c < 0;
        return a.Name.compare(b.Name) < 0;
    });
    std::vector<JsonValue> sorted;
    sorted.reserve(records.size());
    for (const Keyed& k : keyed)
        sorted.push_back(std::move(records[k.Index]));
    records = std::move(sorted);
}

void CatalogueFields(const QString& prefix, const JsonValue& value, TFieldCatalogue& catalogue, int depth)
{
    // Array elements are listed under one path: "name" in the first element of "disks" becomes
    // "disks[].name", while "disks" itself is a "list".
    WalkMemberPaths(
        prefix, value, QStringLiteral("[]."),
        [&catalogue](const QString&, const QString& path, const JsonValue& member) {
            MergeKind(catalogue, path, KindOf(member));
        },
        depth);
}

QStringList FieldCatalogueLines(const TFieldCatalogue& catalogue, int assetCount)
{
    QStringList lines{QStringLiteral("Fields Syncro sends for an asset, from the last Syncro test sync."),
                      QStringLiteral("Looked at %1 assets. Only names and types are listed, plus the values of "
                                     "true/false and date fields.")
                          .arg(assetCount),
                      QString()};
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QString, QString>> entries(catalogue.keyValueBegin(), catalogue.keyValueEnd());
    // Paths differing only in case can compare equal here; the kind then decides their order.
    std::stable_sort(entries.begin(), entries.end(), [&collator](const auto& a, const auto& b) {
        if (const int c = collator.compare(a.first, b.first))
            return c < 0;
        return collator.compare(a.second, b.second) < 0;
    });
    for (const auto& [path, kind] : entries)
        lines.append(path + QStringLiteral(" = ") + kind);
    return lines;
}

QString SyncroFieldsFileName()
{
    return Env::AppConfigFolder() + QStringLiteral("/syncro-fields.txt");
}

void WriteFieldCatalogue(const TFieldCatalogue& catalogue, int assetCount)
{
    // The file starts with the UTF-8 byte order mark, and each line, the last included, ends in CR
    // LF.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : FieldCatalogueLines(catalogue, assetCount))
        bytes += line.toUtf8() + "\r\n";
    const QString fileName = SyncroFieldsFileName();
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(folder)));
    QString reason;
    if (!SaveFileSafely(fileName, bytes, &reason))
        throw EFileError(QStringLiteral("Could not write %1 (%2).").arg(QDir::toNativeSeparators(fileName), reason));
}

JsonValue DownloadSyncroData(const QString& configuredSubdomain, const QString& token, const SyncroProgress& progress)
{
    const QString subdomain = CheckSyncroSubdomain(configuredSubdomain);
    const QString startedAt = NowUtcText();
    THttpClient client = NewSyncroClient(token);
    TCustomerNames customers;
    std::vector<JsonValue> records;
    TFieldCatalogue catalogue;
    int catalogued = 0;
    // Must run before the first AssetToComputer, whose value lookups consult this process-wide
    // list.
    LoadSyncroFieldOverrides();

    int page = 1;
    int pages = 1;
    // The page count is known only after an answer, so the first progress text says "page 1 of 1".
    // It is read anew from each answer, so the loop follows a list that grows or shrinks
    // meanwhile. Customers fill 0 to 10 percent: page 3 of 4 reports 2 * 10 / 4 = 5.
    do {
        if (progress)
            progress(QStringLiteral("Syncro test sync: customers, page %1 of %2...").arg(page).arg(pages),
                     RoundHalfEven(double(page - 1) * 10.0 / double(pages)));
        const JsonValue answer = SyncroGet(client, subdomain, QStringLiteral("/customers?page=") + QString::number(page));
        pages = SyncroTotalPages(answer);
        if (const JsonValue* list = JArr(answer, u"customers"))
            for (int i = 0; i < list->Count(); ++i)
                if (list->At(i).IsObject())
                    customers.insert(JsonInt64(list->At(i).Find(u"id")), CustomerNameOf(list->At(i)));
        ++page;
        // Pauses after the last page too, because the first asset request follows directly.
        SleepUnlessShutdown(kSyncroPauseMs);
    } while (page <= pages && page <= kSyncroMaxPages);

    page = 1;
    pages = 1;
    do {
        // Assets take the range from 10 up to, but not reaching, 90: page 3 of 5 reports 10 + 2 *
        // 80 / 5 = 42.
        if (progress)
            progress(QStringLiteral("Syncro test sync: assets, page %1 of %2...").arg(page).arg(pages),
                     RoundHalfEven(10.0 + double(page - 1) * 80.0 / double(pages)));
        const JsonValue answer = SyncroGet(client, subdomain, QStringLiteral("/customer_assets?page=") + QString::number(page));
        pages = SyncroTotalPages(answer);
        if (const JsonValue* list = JArr(answer, u"assets")) {
            for (int i = 0; i < list->Count(); ++i) {
                const JsonValue& asset = list->At(i);
                if (!asset.IsObject())
                    continue;
                records.push_back(AssetToComputer(asset, customers));
                // Every asset object becomes a record, but only the first kSyncroCatalogueLimit
                // feed the catalogue; the count written to the file is that of the catalogued
                // ones.
                if (catalogued < kSyncroCatalogueLimit) {
                    CatalogueFields(QString(), asset, catalogue);
                    ++catalogued;
                }
            }
        }
        ++page;
        if (page <= pages)
            SleepUnlessShutdown(kSyncroPauseMs);
    } while (page <= pages && page <= kSyncroMaxPages);

    SortComputers(records);
    JsonValue computers = JsonValue::Array();
    for (JsonValue& record : records)
        computers.Append(std::move(record));
    records.clear();

    try {
        // Needs the finished array, since it works on the records in place. EAbort is rethrown
        // below so that a shutdown does not pass for a completed download.
        RefreshBitLocker(client, subdomain, computers, progress, TBitLockerPass::WholeDownload);
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        // A download without BitLocker data is still a download.
    }
    try {
        // The field list is a by-product: failing to write it does not cost the user the download.
        WriteFieldCatalogue(catalogue, catalogued);
    } catch (...) {
    }

    // Counted before the array is moved into the download object below.
    const int count = computers.Count();
    JsonValue lastSync = JsonValue::Object();
    lastSync.Add(QStringLiteral("status"), JsonValue::String(QStringLiteral("ok")));
    lastSync.Add(QStringLiteral("started_at"), JsonValue::String(startedAt));
    lastSync.Add(QStringLiteral("finished_at"), JsonValue::String(NowUtcText()));
    lastSync.Add(QStringLiteral("computers_seen"), JsonValue::Number(qint64(count)));
    lastSync.Add(QStringLiteral("error"), JsonValue::String(QString()));
    JsonValue download = JsonValue::Object();
    download.Add(QStringLiteral("computers"), std::move(computers));
    download.Add(QStringLiteral("customers"), JsonValue::Number(qint64(customers.size())));
    download.Add(QStringLiteral("last_sync"), std::move(lastSync));
    return download;
}

QString ReloadSyncroDevice(const QString& configuredSubdomain, const QString& token, qint64 assetId)
{
    const QString subdomain = CheckSyncroSubdomain(configuredSubdomain);
    const QString noDownload = QStringLiteral("There is no Syncro download yet. Press Reload first.");
    const QString noComputers = QStringLiteral("The local copy of the Syncro download has no computers.");
    // This copy only proves that a download exists and supplies customer names; it is not the one
    // written back.
    const std::optional<JsonValue> stored = LoadSyncroCache();
    if (!stored)
        throw ESyncroPoc(noDownload);
    THttpClient client = NewSyncroClient(token);
    const JsonValue* storedComputers = JArr(*stored, u"computers");
    if (!storedComputers)
        throw ESyncroPoc(noComputers);
    const TCustomerNames customers = CustomerNamesOf(*storedComputers);
    LoadSyncroFieldOverrides();

    std::optional<JsonValue> record;
    try {
        const JsonValue answer = SyncroGet(client, subdomain, QStringLiteral("/customer_assets/") + QString::number(assetId));
        // The asset may come wrapped in "asset" or as the answer itself; both forms are accepted.
        const JsonValue* wrapped = JObj(answer, u"asset");
        record = AssetToComputer(wrapped ? *wrapped : answer, customers);
    } catch (const ESyncroStatus& e) {
        // 404 means the asset no longer exists: record stays empty, which later removes the device
        // from the cache. Other failures leave the function before the cache is touched.
        if (e.Status != 404)
            throw;
    }
    if (record) {
        // RefreshBitLocker works on an array, so the single record is wrapped and taken out again;
        // if the refresh fails, the record is still used.
        JsonValue one = JsonValue::Array();
        one.Append(std::move(*record));
        try {
            RefreshBitLocker(client, subdomain, one, {}, TBitLockerPass::SomeDevices);
        } catch (const EAbort&) {
            throw;
        } catch (...) {
        }
        record = std::move(one.At(0));
    }

    // Put the record into the download as it is stored now (a download may have been
    // saved while the asset was read), in one step under the cache's lock.
    const bool updated = UpdateSyncroCache([&](JsonValue& download) {
        // Looked up again in the freshly read download. Throwing here passes through
        // UpdateSyncroCache before its write, so the file stays unchanged.
        JsonValue* computers = JArr(&download, u"computers");
        if (!computers)
            throw ESyncroPoc(noComputers);
        JsonValue replaced = ReplaceDevice(*computers, assetId, record);
        *computers = std::move(replaced);
    });
    // The stored download can have vanished or become unreadable since it was loaded above.
    if (!updated)
        throw ESyncroPoc(noDownload);
    return record ? QStringLiteral("updated") : QStringLiteral("gone");
}

}  // namespace pelidor
