/*
 * Turns the JSON of one Syncro asset into a flat computer record and holds the lookups that this
 * needs. AssetToComputer gathers the record from one reader per subject. Several readers ask
 * SyncroFieldOverride for a configured path first and take its result as final; without one they
 * try fixed paths, alias names or a depth-limited search. Raw texts go through ParseOnlineText or
 * ParseSizeBytes where a flag or a byte count is wanted, with -1 for a size that could not be
 * read. The changing state shared between calls is the override list, which
 * LoadSyncroFieldOverrides must fill before configured paths take effect.
 */
#include "sources/SyncroAsset.h"

#include "core/Basics.h"
#include "core/Remote.h"
#include "core/Settings.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "sources/BitLockerStatus.h"
#include "sources/ScreenConnectReport.h"
#include "sources/SyncroDownload.h"

#include <QtNumeric>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace pelidor {

namespace {

// Folds only A to Z and leaves other letters alone, so "Ä" and "ä" stay different and the result
// does not depend on a locale.
inline char16_t AsciiFold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// The deep searches that compare with this name do not enter such an object, so a value describing
// the customer is not taken for one of the machine.
const QString kCustomer = QStringLiteral("customer");

// ---- the override list ------------------------------------------------------------

std::mutex gOverrideLock;
// Names and path texts as read from the settings, guarded by gOverrideLock. The list is replaced
// as a whole and is not edited in place.
std::vector<std::pair<QString, QString>> gOverrides;

// Passed to FindScalarDeep as one list, so an object nearer the root wins over a deeper one, and
// this order only decides between members of the same object.
const QStringList kLastSeenNames = {
    QStringLiteral("last_seen"),       QStringLiteral("last_seen_at"),     QStringLiteral("agent_last_seen"),
    QStringLiteral("last_check_in"),   QStringLiteral("last_checkin"),     QStringLiteral("last_checkin_at"),
    QStringLiteral("last_check_in_at"), QStringLiteral("agent_last_check_in")};

// AssetOnline searches for these one by one, so an earlier alias wins even when a later one sits
// nearer the root. Texts such as those of "agent_status" count only when ParseOnlineText knows the
// word.
const QStringList kOnlineAliases = {
    QStringLiteral("online"),        QStringLiteral("is_online"),      QStringLiteral("agent_online"),
    QStringLiteral("rmm_online"),    QStringLiteral("device_online"),  QStringLiteral("online_status"),
    QStringLiteral("status_online"), QStringLiteral("live"),           QStringLiteral("is_live"),
    QStringLiteral("connected"),     QStringLiteral("agent_status"),   QStringLiteral("connection_status")};

const QStringList kCpuAliases = {QStringLiteral("cpu_name"), QStringLiteral("processor_name"),
                                 QStringLiteral("cpu_model"), QStringLiteral("processor"), QStringLiteral("cpu")};

// The order is the priority, and the name that hits is also the unit hint for ParseSizeBytes: a
// bare "16" under "ram_gb" is gigabytes because of the name.
const QStringList kRamAliases = {
    QStringLiteral("ram_bytes"),   QStringLiteral("total_ram"),          QStringLiteral("ram_gb"),
    QStringLiteral("ram_mb"),      QStringLiteral("ram"),                QStringLiteral("total_physical_memory"),
    QStringLiteral("physical_memory"), QStringLiteral("total_memory"),   QStringLiteral("memory_total"),
    QStringLiteral("memory")};

// Only the first list that yields a positive total is used, because several of these may describe
// the same drives and adding them up would count space twice. "hdd" is also a flat alias below;
// here it must be an array, there a scalar.
const QStringList kDiskLists = {QStringLiteral("drives"),        QStringLiteral("disks"),
                                QStringLiteral("hard_drives"),   QStringLiteral("logical_disks"),
                                QStringLiteral("volumes"),       QStringLiteral("partitions"),
                                QStringLiteral("hdd")};

const QStringList kDiskSizeAliases = {QStringLiteral("size"),       QStringLiteral("total"),
                                      QStringLiteral("capacity"),   QStringLiteral("total_size"),
                                      QStringLiteral("size_gb"),    QStringLiteral("total_gb"),
                                      QStringLiteral("total_space"), QStringLiteral("size_bytes")};

const QStringList kDiskFreeAliases = {QStringLiteral("free"),      QStringLiteral("free_space"),
                                      QStringLiteral("freespace"), QStringLiteral("available"),
                                      QStringLiteral("free_gb"),   QStringLiteral("space_free"),
                                      QStringLiteral("free_bytes")};

const QStringList kFlatTotalAliases = {QStringLiteral("hdd_size"),   QStringLiteral("disk_size"),
                                       QStringLiteral("total_disk"), QStringLiteral("disk_total"),
                                       QStringLiteral("hdd"),        QStringLiteral("hard_drive_size")};

const QStringList kFlatFreeAliases = {QStringLiteral("hdd_free"), QStringLiteral("disk_free"),
                                      QStringLiteral("free_disk"), QStringLiteral("free_disk_space")};

QString FirstNonEmptyTrimmed(std::initializer_list<QString> texts)
{
    for (const QString& t : texts) {
        const QString trimmed = TrimText(t);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

// Visits nested objects down to depth 5 and keeps the newest time found so far in best and result.
// Arrays are not entered. The caller starts with an invalid best, which any valid time replaces.
void WalkAgentTimes(const JsonValue& object, const QString& path, int depth, QDateTime& best, TAgentTime& result)
{
    if (depth > 5 || !object.IsObject())
        return;
    for (int i = 0; i < object.Count(); ++i) {
        const QString& name = object.NameAt(i);
        const JsonValue& value = object.At(i);
        const QString memberPath = path.isEmpty() ? name : path + QLatin1Char('.') + name;
        if (value.IsObject()) {
            if (!SameNameAscii(name, kCustomer))
                WalkAgentTimes(value, memberPath, depth + 1, best, result);
            continue;
        }
        if (!IsScalar(value))
            continue;
        // The name test is deliberately wide, since "check" also fits names that hold no time; the
        // date test on the text below sorts those out.
        const QString lower = name.toLower();
        if (!lower.contains(QLatin1String("updated_at")) && !lower.contains(QLatin1String("seen")) &&
            !lower.contains(QLatin1String("heartbeat")) && !lower.contains(QLatin1String("check")) &&
            !lower.contains(QLatin1String("ping")))
            continue;
        const QString text = TrimText(value.Text());
        if (!LooksLikeDateTime(text))
            continue;
        const QDateTime when = ParseIsoAsUtc(text);
        if (!when.isValid())
            continue;
        // Strictly newer, so of two equal times the one met first keeps its path.
        if (!best.isValid() || when > best) {
            best = when;
            result.Text = value.Text();
            result.Path = memberPath;
        }
    }
}

// Looks at an object's own members before going into nested ones, so the nearest form factor on a
// branch wins. Unlike the alias searches it also enters the customer object; arrays end the search
// on their branch.
QString FindFormFactorDeep(const JsonValue& value, int depth)
{
    if (depth > 6 || !value.IsObject())
        return {};
    for (int i = 0; i < value.Count(); ++i) {
        const QString lower = value.NameAt(i).toLower();
        const JsonValue& member = value.At(i);
        if ((lower == QLatin1String("form_factor") || lower == QLatin1String("formfactor")) && member.IsString() &&
            !member.Text().isEmpty())
            return member.Text();
    }
    for (int i = 0; i < value.Count(); ++i) {
        const QString found = FindFormFactorDeep(value.At(i), depth + 1);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// The size of the first alias found in the object, or -1.
qint64 AliasSize(const JsonValue& object, const QStringList& aliases)
{
    // The first alias with a non-blank text decides. If that text is no size the result is -1, and
    // later aliases are not tried.
    QString text;
    QString alias;
    if (!FirstAliasText(object, aliases, text, alias))
        return -1;
    return ParseSizeBytes(text, alias);
}

// Accepts a null pointer and values that are not objects, so callers can pass a lookup result on
// without testing it. A member that is an object, an array or null reads as empty.
QString MemberText(const JsonValue* object, QStringView name)
{
    if (!object || !object->IsObject())
        return {};
    const JsonValue* v = object->Find(name);
    return v && IsScalar(*v) ? v->Text() : QString();
}

}  // namespace

// ---- small readers --------------------------------------------------------------------

bool IsScalar(const JsonValue& value)
{
    // JSON null is not a scalar, so the searches pass over a null member as if it were missing.
    return value.IsString() || value.IsNumber() || value.IsBool();
}

// Gives 0 for a missing value, a fraction, other text or a number outside 64 bits, so callers
// cannot tell these from a real 0. Numbers stored as strings, such as " 42 ", are read as well.
qint64 JsonInt64(const JsonValue* value)
{
    if (!value || !IsScalar(*value))
        return 0;
    bool ok = false;
    const qint64 n = TrimText(value->Text()).toLongLong(&ok);
    return ok ? n : 0;
}

bool SameNameAscii(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiFold(a[i].unicode()) != AsciiFold(b[i].unicode()))
            return false;
    return true;
}

// Eight groups of six digits joined by seven dashes make 48 + 7 = 55 characters, the length the
// two callers below test first to spare short texts the pattern match. Each thread has its own
// compiled pattern.
const QRegularExpression& RecoveryKeyPattern()
{
    thread_local const QRegularExpression re(QStringLiteral(R"(\d{6}(-\d{6}){7})"));
    return re;
}

bool HoldsRecoveryKey(const QString& text)
{
    return text.size() >= 55 && RecoveryKeyPattern().match(text).hasMatch();
}

// Keys come back in the order of their first appearance, each once, even when the text repeats
// one.
QStringList RecoveryKeysIn(const QString& text)
{
    QStringList keys;
    if (text.size() < 55)
        return keys;
    auto it = RecoveryKeyPattern().globalMatch(text);
    while (it.hasNext()) {
        const QString key = it.next().captured(0);
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

// ---- lookup primitives --------------------------------------------------------------------

QString NestedText(const JsonValue& object, const QStringList& names)
{
    // Follows the names one level at a time and gives up with an empty text as soon as a step is
    // missing or is not an object; arrays cannot be stepped into. The text is returned untrimmed.
    const JsonValue* current = &object;
    for (const QString& name : names) {
        if (!current->IsObject())
            return {};
        current = current->Find(name);
        if (!current)
            return {};
    }
    return IsScalar(*current) ? current->Text() : QString();
}

// Empty parts are kept, so "a..b" looks for a member with an empty name under "a" instead of
// quietly meaning "a.b".
QString DottedPathText(const JsonValue& asset, const QString& path)
{
    const QString trimmed = TrimText(path);
    if (trimmed.isEmpty())
        return {};
    return TrimText(NestedText(asset, trimmed.split(QLatin1Char('.'), Qt::KeepEmptyParts)));
}

// Compares trimmed names without ASCII case, so " location" answers to "Location". The first
// scalar match ends the search even when its text is blank.
QString PropertyText(const JsonValue& asset, const QString& name)
{
    const JsonValue* properties = JObj(asset, u"properties");
    if (!properties)
        return {};
    const QString wanted = TrimText(name);
    for (int i = 0; i < properties->Count(); ++i) {
        const JsonValue& value = properties->At(i);
        if (IsScalar(value) && SameNameAscii(TrimText(properties->NameAt(i)), wanted))
            return TrimText(value.Text());
    }
    return {};
}

// Returns a pointer into the given JSON, valid only as long as that JSON is unchanged. A depth of
// 4 allows the object itself and four levels below it; a hit may hold blank text, which callers
// must test.
const JsonValue* FindScalarDeep(const JsonValue& object, const QStringList& names, int depth)
{
    if (!object.IsObject() || depth < 0)
        return nullptr;
    // This object's own members are tried for all names before any nested object is entered. The
    // outer loop runs over the names, so their order decides and not the order of members in the
    // JSON.
    for (const QString& name : names)
        for (int i = 0; i < object.Count(); ++i)
            if (IsScalar(object.At(i)) && SameNameAscii(object.NameAt(i), name))
                return &object.At(i);
    for (int i = 0; i < object.Count(); ++i) {
        const JsonValue& value = object.At(i);
        if (value.IsObject() && !SameNameAscii(object.NameAt(i), kCustomer))
            if (const JsonValue* found = FindScalarDeep(value, names, depth - 1))
                return found;
    }
    return nullptr;
}

// Runs one full search per alias, so alias order outranks depth. A blank hit moves on to the next
// alias without looking for a deeper member of the same name. On false, text and alias are left as
// they were.
bool FirstAliasText(const JsonValue& object, const QStringList& aliases, QString& text, QString& alias)
{
    for (const QString& a : aliases) {
        const JsonValue* hit = FindScalarDeep(object, QStringList{a}, 5);
        if (!hit)
            continue;
        const QString trimmed = TrimText(hit->Text());
        if (!trimmed.isEmpty()) {
            text = trimmed;
            alias = a;
            return true;
        }
    }
    return false;
}

// The counterpart of FindScalarDeep for objects and arrays, with the same order and the same
// skipped customer object. An empty container counts as found, so callers check its kind and count
// themselves.
const JsonValue* FindContainerDeep(const JsonValue& object, const QString& name, int depth)
{
    if (!object.IsObject() || depth < 0)
        return nullptr;
    for (int i = 0; i < object.Count(); ++i) {
        const JsonValue& value = object.At(i);
        if ((value.IsObject() || value.IsArray()) && SameNameAscii(object.NameAt(i), name))
            return &value;
    }
    for (int i = 0; i < object.Count(); ++i) {
        const JsonValue& value = object.At(i);
        if (value.IsObject() && !SameNameAscii(object.NameAt(i), kCustomer))
            if (const JsonValue* found = FindContainerDeep(value, name, depth - 1))
                return found;
    }
    return nullptr;
}

// Reports the members that are not objects, in document order. For {"a":{"b":1}} and an empty
// prefix, visit receives prefix "a." and path "a.b". The prefix must already end in its separator,
// as names are appended directly.
void WalkMemberPaths(const QString& prefix, const JsonValue& value, const QString& elementMark,
                     const std::function<void(const QString& prefix, const QString& path, const JsonValue& member)>& visit,
                     int depth)
{
    if (depth > 6 || !value.IsObject())
        return;
    for (int i = 0; i < value.Count(); ++i) {
        const QString path = prefix + value.NameAt(i);
        const JsonValue& member = value.At(i);
        if (member.IsObject()) {
            WalkMemberPaths(path + QLatin1Char('.'), member, elementMark, visit, depth + 1);
            continue;
        }
        // An array is reported itself, and then its first element, if an object, stands for the
        // others. elementMark has to bring its own dot: with "[0]." the member "size" of "disks"
        // becomes "disks[0].size".
        visit(prefix, path, member);
        if (member.IsArray() && member.Count() > 0 && member.At(0).IsObject())
            WalkMemberPaths(path + elementMark, member.At(0), elementMark, visit, depth + 1);
    }
}

// Tries the same names below two roots, the first having priority: {"general", "ip"} means
// properties.kabuto_information.general.ip, then rmm_store.general.info.general.ip.
QString AgentInfoText(const JsonValue& asset, const QStringList& names)
{
    const QString text = NestedText(asset, QStringList{QStringLiteral("properties"), QStringLiteral("kabuto_information")} + names);
    if (!text.isEmpty())
        return text;
    return NestedText(asset, QStringList{QStringLiteral("rmm_store"), QStringLiteral("general"), QStringLiteral("info")} + names);
}

// ---- overrides -----------------------------------------------------------------------------

void LoadSyncroFieldOverrides()
{
    // Reads into a local list so that the lock is held only for the exchange and not during file
    // access; other threads see either the old list or the complete new one.
    std::vector<std::pair<QString, QString>> lines;
    try {
        const IniFile ini(TAppSettings::FileName());
        const QString section = QStringLiteral("SyncroFields");
        for (const QString& key : ini.Keys(section))
            lines.emplace_back(key, ini.ReadString(section, key, QString()));
    } catch (...) {
        // A failure part way drops the lines already read, so half a section is not applied. The
        // previous overrides are replaced by the empty list too.
        lines.clear();
    }
    std::lock_guard guard(gOverrideLock);
    gOverrides = std::move(lines);
}

// Returns a copy, so the caller needs no lock afterwards. The first matching name decides; a blank
// value is the same as no override, and callers then go on to their automatic search.
QString SyncroFieldOverride(const QString& key)
{
    std::lock_guard guard(gOverrideLock);
    for (const auto& [name, value] : gOverrides)
        if (SameNameAscii(TrimText(name), TrimText(key)))
            return TrimText(value);
    return {};
}

// ---- value readers ---------------------------------------------------------------------------

bool ParseOnlineText(const QString& text, bool& online)
{
    // Only whole words count, so "online since 9:00" is not recognised. When the result is false,
    // online keeps its earlier value and must not be read as an answer.
    const QString t = TrimText(text).toLower();
    static const QStringList yes = {QStringLiteral("true"), QStringLiteral("online"), QStringLiteral("1"),
                                    QStringLiteral("yes"), QStringLiteral("connected"), QStringLiteral("up")};
    static const QStringList no = {QStringLiteral("false"), QStringLiteral("offline"), QStringLiteral("0"),
                                   QStringLiteral("no"), QStringLiteral("disconnected"), QStringLiteral("down")};
    if (yes.contains(t)) {
        online = true;
        return true;
    }
    if (no.contains(t)) {
        online = false;
        return true;
    }
    return false;
}

TAssetOnline AssetOnline(const JsonValue& asset)
{
    TAssetOnline result;
    const QString path = SyncroFieldOverride(QStringLiteral("Online"));
    if (!path.isEmpty()) {
        // A configured path is final: if its text is not understood, the state stays unknown and
        // no other field is consulted.
        result.Found = ParseOnlineText(DottedPathText(asset, path), result.Online);
        return result;
    }
    // This flag reports the offline alarm, so its meaning is reversed: "true" means offline and
    // "false" means online. Anything else falls through to the aliases.
    const QString trigger = NestedText(asset, {QStringLiteral("rmm_store"), QStringLiteral("triggers"),
                                               QStringLiteral("agent_offline_triggered")});
    if (SameNameAscii(trigger, u"true")) {
        result.Found = true;
        result.Online = false;
        return result;
    }
    if (SameNameAscii(trigger, u"false")) {
        result.Found = true;
        result.Online = true;
        return result;
    }
    for (const QString& alias : kOnlineAliases) {
        const JsonValue* hit = FindScalarDeep(asset, QStringList{alias}, 4);
        // A text that is not understood does not end the search; the next alias gets its turn.
        if (hit && ParseOnlineText(hit->Text(), result.Online)) {
            result.Found = true;
            return result;
        }
    }
    return result;
}

QString AssetLastSeen(const JsonValue& asset)
{
    const QString path = SyncroFieldOverride(QStringLiteral("LastSeen"));
    if (!path.isEmpty())
        return DottedPathText(asset, path);
    // There is one search for all names, and a blank hit does not start another; it falls through
    // to the fixed paths below.
    if (const JsonValue* hit = FindScalarDeep(asset, kLastSeenNames, 4))
        if (!TrimText(hit->Text()).isEmpty())
            return hit->Text();
    for (const QStringList& names :
         {QStringList{QStringLiteral("properties"), QStringLiteral("kabuto_information"), QStringLiteral("last_synced_at")},
          QStringList{QStringLiteral("rmm_store"), QStringLiteral("updated_at")},
          QStringList{QStringLiteral("properties"), QStringLiteral("last_seen")}}) {
        const QString text = NestedText(asset, names);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

TAgentTime NewestAgentTime(const JsonValue& asset)
{
    // When no member qualifies, best stays invalid and both Text and Path of the result stay as
    // constructed.
    TAgentTime result;
    QDateTime best;
    WalkAgentTimes(asset, QString(), 0, best, result);
    return result;
}

QString AssetCpu(const JsonValue& asset)
{
    const QString path = SyncroFieldOverride(QStringLiteral("Cpu"));
    if (!path.isEmpty())
        return DottedPathText(asset, path);
    QString text;
    QString alias;
    if (FirstAliasText(asset, kCpuAliases, text, alias))
        return text;
    // The aliases above match only scalars, so a "cpu" that is an object or a list is handled
    // here. "processor" is tried only when no "cpu" container exists at all, not when one exists
    // without a name.
    const JsonValue* container = FindContainerDeep(asset, QStringLiteral("cpu"), 5);
    if (!container)
        container = FindContainerDeep(asset, QStringLiteral("processor"), 5);
    if (!container)
        return {};
    const JsonValue* item = container;
    // With several processors the first one speaks for the machine; an empty list gives an empty
    // text.
    if (container->IsArray())
        item = container->Count() > 0 ? &container->At(0) : nullptr;
    if (!item || !item->IsObject())
        return {};
    const QString name = TrimText(MemberText(item, u"name"));
    return name.isEmpty() ? TrimText(MemberText(item, u"model")) : name;
}

qint64 AssetRamBytes(const JsonValue& asset)
{
    const QString path = SyncroFieldOverride(QStringLiteral("Ram"));
    // The path doubles as the unit hint, so one ending in "gb" makes a bare number gigabytes.
    if (!path.isEmpty())
        return ParseSizeBytes(DottedPathText(asset, path), path);
    return AliasSize(asset, kRamAliases);
}

namespace {

// A drive's bytes added to a sum that is still -1 (none) or counts bytes; a sum past the
// largest count stays there.
qint64 AddBytes(qint64 sum, qint64 bytes)
{
    // The -1 of an empty sum is raised to 0 first, as otherwise the first drive would come out one
    // byte short: -1 and 500 give 500. Callers add no negative bytes, so an overflow can only be
    // upwards.
    qint64 result = 0;
    return qAddOverflow(std::max<qint64>(sum, 0), bytes, &result) ? std::numeric_limits<qint64>::max() : result;
}

}  // namespace

TDiskBytes AssetDiskBytes(const JsonValue& asset)
{
    TDiskBytes result;
    const QString totalPath = SyncroFieldOverride(QStringLiteral("DiskTotal"));
    const QString freePath = SyncroFieldOverride(QStringLiteral("DiskFree"));
    // One configured path is enough to switch off the automatic search for both values; the one
    // without a path keeps its initial value.
    if (!totalPath.isEmpty() || !freePath.isEmpty()) {
        if (!totalPath.isEmpty())
            result.Total = ParseSizeBytes(DottedPathText(asset, totalPath), totalPath);
        if (!freePath.isEmpty())
            result.Free = ParseSizeBytes(DottedPathText(asset, freePath), freePath);
        return result;
    }

    const JsonValue* summary = FindContainerDeep(asset, QStringLiteral("fixed_disks_total"), 5);
    if (!summary || !summary->IsObject())
        summary = FindContainerDeep(asset, QStringLiteral("system_partition"), 5);
    // The agent's own totals are preferred to adding up drives. They count only with a positive
    // size; otherwise the result is reset so that a free value read here does not enter the sums
    // below.
    if (summary && summary->IsObject()) {
        result.Total = ParseSizeBytes(MemberText(summary, u"size_gb"), QStringLiteral("size_gb"));
        result.Free = ParseSizeBytes(MemberText(summary, u"free_gb"), QStringLiteral("free_gb"));
        if (result.Total > 0)
            return result;
        result = TDiskBytes();
    }

    for (const QString& listName : kDiskLists) {
        const JsonValue* list = FindContainerDeep(asset, listName, 5);
        if (!list || !list->IsArray())
            continue;
        for (int i = 0; i < list->Count(); ++i) {
            const JsonValue& element = list->At(i);
            if (!element.IsObject())
                continue;
            const qint64 size = AliasSize(element, kDiskSizeAliases);
            const qint64 spare = AliasSize(element, kDiskFreeAliases);
            // A size of 0 says nothing about a drive, but 0 free bytes is a real answer for a full
            // one, hence the different limits. Sizes of 500 GB and 1 TB add up to 536870912000 +
            // 1099511627776 = 1636382539776.
            if (size > 0)
                result.Total = AddBytes(result.Total, size);
            if (spare >= 0)
                result.Free = AddBytes(result.Free, spare);
        }
        if (result.Total > 0)
            return result;
    }

    // Last resort: single members of the asset itself, which overwrite whatever the lists left in
    // both values.
    result.Total = AliasSize(asset, kFlatTotalAliases);
    result.Free = AliasSize(asset, kFlatFreeAliases);
    return result;
}

// Returns bytes, or -1 when the text does not start with an unsigned number. The unit comes from
// the text, then from the end of name, then from the magnitude. Units are powers of 1024, and a
// comma is a decimal mark: "237,5 GB" is 237.5 * 1073741824 = 255013683200.
qint64 ParseSizeBytes(const QString& text, const QString& name)
{
    // The pattern is not tied to the end of the text, so "16 GB DDR4" still reads as 16 GB.
    thread_local const QRegularExpression re(QStringLiteral(R"(^([0-9]+(?:[.,][0-9]+)?)\s*([kmgt]?i?b)?)"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(TrimText(text));
    if (!m.hasMatch())
        return -1;
    QString numberText = m.captured(1);
    numberText.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = numberText.toDouble(&ok);  // always '.' as the decimal mark
    if (!ok)
        return -1;
    QString unit = m.captured(2).toUpper();
    unit.remove(QLatin1Char('I'));
    if (unit.isEmpty()) {
        const QString lower = name.toLower();
        if (lower.endsWith(QLatin1String("gb")))
            unit = QStringLiteral("GB");
        else if (lower.endsWith(QLatin1String("mb")))
            unit = QStringLiteral("MB");
        else if (lower.endsWith(QLatin1String("kb")))
            unit = QStringLiteral("KB");
        else if (number >= 10000000.0)
            unit = QStringLiteral("B");
        else if (number < 4096.0)
            unit = QStringLiteral("GB");
        else
            unit = QStringLiteral("MB");
    }
    double factor = 1.0;
    if (unit == QLatin1String("TB"))
        factor = 1099511627776.0;
    else if (unit == QLatin1String("GB"))
        factor = 1073741824.0;
    else if (unit == QLatin1String("MB"))
        factor = 1048576.0;
    else if (unit == QLatin1String("KB"))
        factor = 1024.0;
    const double bytes = std::nearbyint(number * factor);  // ties to the even neighbour
    // The largest 64-bit count is not exact as a double and becomes 2^63, so the test needs >= to
    // keep the cast below within range.
    if (!std::isfinite(bytes) || bytes >= 9223372036854775807.0)
        return -1;
    return static_cast<qint64>(bytes);
}

QString AssetFormFactor(const JsonValue& asset)
{
    const QString path = SyncroFieldOverride(QStringLiteral("ComputerType"));
    if (!path.isEmpty())
        return DottedPathText(asset, path);
    // All five places are read before the first non-blank one is chosen; the order is the
    // priority. The search through the whole asset comes last because it may hit a less specific
    // member.
    const QString found = FirstNonEmptyTrimmed({
        AgentInfoText(asset, {QStringLiteral("general"), QStringLiteral("form_factor")}),
        AgentInfoText(asset, {QStringLiteral("general"), QStringLiteral("formfactor")}),
        AgentInfoText(asset, {QStringLiteral("general"), QStringLiteral("chassis_type")}),
        AgentInfoText(asset, {QStringLiteral("hardware"), QStringLiteral("form_factor")}),
        NestedText(asset, {QStringLiteral("properties"), QStringLiteral("form_factor")}),
    });
    if (!found.isEmpty())
        return found;
    return TrimText(FindFormFactorDeep(asset, 0));
}

QString AssetHostname(const JsonValue& asset)
{
    const QString path = SyncroFieldOverride(QStringLiteral("Hostname"));
    if (!path.isEmpty())
        return DottedPathText(asset, path);
    // The asset's own "name" is not used as a substitute, so the result is empty when the agent
    // fields hold no host name.
    return FirstNonEmptyTrimmed({
        AgentInfoText(asset, {QStringLiteral("general"), QStringLiteral("name")}),
        NestedText(asset, {QStringLiteral("properties"), QStringLiteral("device_name")}),
        NestedText(asset, {QStringLiteral("properties"), QStringLiteral("computer_name")}),
    });
}

QString AssetOsName(const JsonValue& asset)
{
    for (const QStringList& names :
         {QStringList{QStringLiteral("properties"), QStringLiteral("kabuto_information"), QStringLiteral("os"), QStringLiteral("name")},
          QStringList{QStringLiteral("properties"), QStringLiteral("kabuto_information"), QStringLiteral("general"), QStringLiteral("os_name")},
          QStringList{QStringLiteral("properties"), QStringLiteral("os_name")}}) {
        const QString text = NestedText(asset, names);
        if (!text.isEmpty())
            return text;
    }
    return PropertyText(asset, QStringLiteral("Operating System"));
}

QString CustomerNameOf(const JsonValue& customer)
{
    const QString business = TrimText(MemberText(&customer, u"business_name"));
    if (!business.isEmpty())
        return business;
    // Trimming after joining removes the stray blank when only one of the two names is filled, and
    // leaves an empty text when both are missing.
    const QString person = TrimText(MemberText(&customer, u"firstname") + QLatin1Char(' ') + MemberText(&customer, u"lastname"));
    if (!person.isEmpty())
        return person;
    // The result is therefore not empty even without an id, which AssetToComputer relies on when
    // it tests for a missing customer.
    return QStringLiteral("Customer ") + MemberText(&customer, u"id");
}

TPurpose PurposeOfName(const QString& name)
{
    // A pattern counts only as a word of its own: no letter may touch it on either side,
    // so "JONAS-PC" holds no "nas" while "NAS-SRV" and "FD-BACKUP01" do.
    struct Rule {
        QRegularExpression Pattern;
        // Both texts point to string literals, which live for the whole run, so copying a rule is
        // harmless.
        const char* Code;
        const char* Label;
    };
    thread_local const std::vector<Rule> rules = [] {
        const auto opts = QRegularExpression::CaseInsensitiveOption;
        return std::vector<Rule>{
            {QRegularExpression(QStringLiteral(R"((?<!\p{L})(sbc|3cx)(?!\p{L}))"), opts), "3cx-sbc", "3CX SBC"},
            {QRegularExpression(QStringLiteral(R"((?<!\p{L})(backup|bkp|nas)(?!\p{L}))"), opts), "onsite-backup", "On-site backup"},
            {QRegularExpression(QStringLiteral(R"((?<!\p{L})(sensor)(?!\p{L}))"), opts), "sensor", "Site sensor"},
            {QRegularExpression(QStringLiteral(R"((^srv|(?<!\p{L})server|^dc)(?!\p{L}))"), opts), "server", "Server"},
        };
    }();
    // The first matching rule wins, so "SRV-BACKUP" becomes an on-site backup and not a server.
    // "srv" and "dc" count only at the start: "DC01" is a server, while "SQL-SRV" and "FILESERVER"
    // match no rule.
    for (const Rule& rule : rules)
        if (rule.Pattern.match(name).hasMatch())
            return {QString::fromLatin1(rule.Code), QString::fromLatin1(rule.Label)};
    return {QString(), QStringLiteral("(No purpose yet)")};
}

// Either sign is enough: a telling name catches fields with unusual content, and the key pattern
// catches keys stored under an unrelated name.
bool IsBitLockerField(const QString& name, const QString& text)
{
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("bitlocker")) || lower.contains(QLatin1String("recovery key")) ||
           HoldsRecoveryKey(text);
}

// Copies the string and number members of "properties" as text, in their order. Fields that
// IsBitLockerField recognises are left out so that recovery keys do not end up among the ordinary
// custom fields.
JsonValue CustomFieldsOf(const JsonValue& asset)
{
    JsonValue fields = JsonValue::Object();
    const JsonValue* properties = JObj(asset, u"properties");
    if (!properties)
        return fields;
    for (int i = 0; i < properties->Count(); ++i) {
        const JsonValue& value = properties->At(i);
        if (!value.IsString() && !value.IsNumber())
            continue;
        const QString text = value.Text();
        if (text.isEmpty() || IsBitLockerField(properties->NameAt(i), text))
            continue;
        fields.Add(properties->NameAt(i), JsonValue::String(text));
    }
    return fields;
}

// Looks only at strings directly in "properties" and reports just that a key is there, not the key
// itself.
bool HasKeyInCustomField(const JsonValue& asset)
{
    const JsonValue* properties = JObj(asset, u"properties");
    if (!properties)
        return false;
    for (int i = 0; i < properties->Count(); ++i)
        if (properties->At(i).IsString() && HoldsRecoveryKey(properties->At(i).Text()))
            return true;
    return false;
}

// Unlike the alias searches this one enters arrays and the customer object as well. A link from
// which no UUID can be read does not stop it, because an empty result lets the loop go on.
QString SplashtopUuidIn(const JsonValue& value, int depth)
{
    if (depth > 6)
        return {};
    if (value.IsObject() || value.IsArray()) {
        for (int i = 0; i < value.Count(); ++i) {
            const QString found = SplashtopUuidIn(value.At(i), depth + 1);
            if (!found.isEmpty())
                return found;
        }
        return {};
    }
    if (value.IsString() && value.Text().toLower().startsWith(QLatin1String("st-business://")))
        return SplashtopUuidFromLink(value.Text());
    return {};
}

JsonValue AssetToComputer(const JsonValue& asset, const TCustomerNames& customers)
{
    // An asset that is not an object has no members to look up, and both ids become 0.
    const qint64 id = JsonInt64(asset.IsObject() ? asset.Find(u"id") : nullptr);
    const qint64 customerId = JsonInt64(asset.IsObject() ? asset.Find(u"customer_id") : nullptr);
    const QString name = MemberText(&asset, u"name");

    // The name comes from the given list, else from the customer object inside the asset, else
    // from the number, so customer 42 shows as "Customer 42" when nothing else is known.
    QString customer = customers.value(customerId);
    if (customer.isEmpty())
        if (const JsonValue* embedded = JObj(asset, u"customer"))
            customer = CustomerNameOf(*embedded);
    if (customer.isEmpty())
        customer = QStringLiteral("Customer ") + QString::number(customerId);

    QString location = PropertyText(asset, QStringLiteral("Location"));
    if (location.isEmpty())
        location = QStringLiteral("(No location)");

    const TPurpose purpose = PurposeOfName(name);
    const JsonValue* properties = JObj(asset, u"properties");
    const TDiskBytes disk = AssetDiskBytes(asset);
    const TAssetOnline online = AssetOnline(asset);
    const auto str = [](const QString& text) { return JsonValue::String(text); };

    JsonValue record = JsonValue::Object();
    record.Add(QStringLiteral("id"), JsonValue::Number(id));
    record.Add(QStringLiteral("syncro_id"), JsonValue::Number(id));
    record.Add(QStringLiteral("name"), str(name));
    record.Add(QStringLiteral("hostname"), str(AssetHostname(asset)));
    record.Add(QStringLiteral("customer_id"), JsonValue::Number(customerId));
    record.Add(QStringLiteral("customer"), str(customer));
    record.Add(QStringLiteral("location"), str(location));
    record.Add(QStringLiteral("purpose_code"), str(purpose.Code));
    record.Add(QStringLiteral("purpose"), str(purpose.Label));
    record.Add(QStringLiteral("purpose_overridden"), JsonValue::Bool(false));
    record.Add(QStringLiteral("os"), str(AssetOsName(asset)));
    record.Add(QStringLiteral("serial"), str(MemberText(&asset, u"asset_serial")));
    record.Add(QStringLiteral("macs"), str(properties ? MacsFromJson(*properties) : QString()));
    record.Add(QStringLiteral("asset_type"), str(MemberText(&asset, u"asset_type")));
    record.Add(QStringLiteral("last_seen"), str(AssetLastSeen(asset)));
    record.Add(QStringLiteral("last_user"), str(AgentInfoText(asset, {QStringLiteral("last_user")})));
    record.Add(QStringLiteral("manufacturer"), str(AgentInfoText(asset, {QStringLiteral("general"), QStringLiteral("manufacturer")})));
    record.Add(QStringLiteral("model"), str(AgentInfoText(asset, {QStringLiteral("general"), QStringLiteral("model")})));
    record.Add(QStringLiteral("form_factor"), str(AssetFormFactor(asset)));
    record.Add(QStringLiteral("agent_version"), str(AgentInfoText(asset, {QStringLiteral("general"), QStringLiteral("agent_version")})));
    record.Add(QStringLiteral("ip"), str(AgentInfoText(asset, {QStringLiteral("general"), QStringLiteral("ip")})));
    record.Add(QStringLiteral("last_boot"), str(AgentInfoText(asset, {QStringLiteral("os"), QStringLiteral("last_boot_time")})));
    record.Add(QStringLiteral("heartbeat"), str(NewestAgentTime(asset).Text));
    record.Add(QStringLiteral("cpu"), str(AssetCpu(asset)));
    // The -1 of an unreadable size is stored as it is, so readers of the record must not treat
    // these byte counts as always positive.
    record.Add(QStringLiteral("ram_bytes"), JsonValue::Number(AssetRamBytes(asset)));
    record.Add(QStringLiteral("disk_total_bytes"), JsonValue::Number(disk.Total));
    record.Add(QStringLiteral("disk_free_bytes"), JsonValue::Number(disk.Free));
    // Both members are left out when the state is unknown, so that a missing "online" can be told
    // from false.
    if (online.Found) {
        record.Add(QStringLiteral("online"), JsonValue::Bool(online.Online));
        record.Add(QStringLiteral("online_from"), str(QStringLiteral("syncro")));
    }
    record.Add(QStringLiteral("deleted_in_syncro"), JsonValue::Bool(false));
    record.Add(QStringLiteral("tags"), JsonValue::Array());
    record.Add(QStringLiteral("description"), str(QString()));
    record.Add(QStringLiteral("syncro_notes"), str(PropertyText(asset, QStringLiteral("notes"))));
    JsonValue fields = CustomFieldsOf(asset);
    // Must come before fields is moved into the record below, since the UUID is added to it as one
    // more custom field.
    const QString splashtop = SplashtopUuidIn(asset, 0);
    if (!splashtop.isEmpty())
        fields.Add(QStringLiteral("Splashtop UUID (Syncro link)"), str(splashtop));
    record.Add(QStringLiteral("fields"), std::move(fields));
    record.Add(QStringLiteral("bitlocker_field"), JsonValue::Bool(HasKeyInCustomField(asset)));

    // Runs last because ApplyBitLockerFields works on the finished record; without BitLocker data
    // that step is left out altogether.
    if (const JsonValue* bitlocker = FindBitLockerData(asset)) {
        const TBitLockerSummary summary = BitLockerSummary(bitlocker);
        const JsonValue detail = BitLockerDetail(bitlocker);
        ApplyBitLockerFields(record, summary.State, summary.Drives, MemberText(bitlocker, u"last_checked_at"), &detail);
    }
    return record;
}

}  // namespace pelidor
