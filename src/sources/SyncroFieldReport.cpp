/*
 * Turns one asset record into a text report of what the value readers found and how its members
 * look. SyncroAssetReport fetches the record and joins the lines; AssetReportLines builds them,
 * first from the value readers, then by two walks over the member tree. Words in the member path
 * and a test for a recovery key decide what is hidden. The byte formatter is shared state behind a
 * mutex. Field overrides have to be loaded before the lines are built.
 */
#include "sources/SyncroFieldReport.h"

#include "core/Basics.h"
#include "platform/Text.h"
#include "sources/BitLockerStatus.h"
#include "sources/SyncroAsset.h"
#include "sources/SyncroClient.h"
#include "sources/SyncroDownload.h"

#include <initializer_list>
#include <mutex>

namespace pelidor {

namespace {

std::mutex gFormatterLock;
std::function<QString(qint64)> gFormatter;

// An installed formatter decides the text alone. Without one, 2048 gives "2048 B", and 0 or a
// negative count gives the empty text.
QString BytesText(qint64 count)
{
    std::function<QString(qint64)> formatter;
    {
        // Held just for the copy: the formatter then runs outside the lock, so one that calls
        // SetSyncroBytesFormatter does not deadlock on this mutex.
        std::lock_guard guard(gFormatterLock);
        formatter = gFormatter;
    }
    if (formatter)
        return formatter(count);
    return count > 0 ? QString::number(count) + QStringLiteral(" B") : QString();
}

// Matches a word anywhere in the path, so "pin" also catches "shipping_note". Only the path is
// lower-cased here; the words passed in must already be lower-case.
bool HoldsAny(const QString& path, std::initializer_list<const char*> words)
{
    const QString lower = path.toLower();
    for (const char* word : words)
        if (lower.contains(QLatin1String(word)))
            return true;
    return false;
}

// A value that the report shows only when it is neither a recovery key nor read from a
// member whose name marks a secret.
QString Shown(const QString& text, const QString& path = QString())
{
    if (HoldsRecoveryKey(text) || (!path.isEmpty() && IsSecretLikeName(path)))
        return QStringLiteral("(hidden)");
    return text;
}

// Describes a value without quoting it, except for true or false. Blank text is sorted out first
// and a recovery key next, so a state such as "FullyEncrypted" ends as "(text, not a key)".
QString BitLockerSummaryText(const JsonValue& value)
{
    if (value.IsNull() || (IsScalar(value) && TrimText(value.Text()).isEmpty()))
        return QStringLiteral("(empty)");
    if (HoldsRecoveryKey(value.Text()))
        return QStringLiteral("(looks like a recovery key)");
    if (value.IsBool())
        return value.Text();
    return QStringLiteral("(text, not a key)");
}

// AssetOnline gives the flag, while its origin is worked out here: an override path is named
// first, then the offline trigger with its value, and plain "from Syncro" is left for the rest.
QString OnlineLine(const JsonValue& asset)
{
    const TAssetOnline online = AssetOnline(asset);
    if (!online.Found)
        return QStringLiteral("   Online: no Syncro flag found, guessed from Last seen");
    const QString flag = online.Online ? QStringLiteral("True") : QStringLiteral("False");
    const QString path = SyncroFieldOverride(QStringLiteral("Online"));
    if (!path.isEmpty())
        return QStringLiteral("   Online: ") + flag + QStringLiteral(" (from ") + path + QLatin1Char(')');
    const QString triggerPath = QStringLiteral("rmm_store.triggers.agent_offline_triggered");
    const QString trigger = NestedText(asset, triggerPath.split(QLatin1Char('.')));
    if (!trigger.isEmpty())
        return QStringLiteral("   Online: ") + flag + QStringLiteral(" (from Syncro's agent offline alert, ") + triggerPath +
               QStringLiteral(" = ") + Shown(trigger) + QLatin1Char(')');
    return QStringLiteral("   Online: ") + flag + QStringLiteral(" (from Syncro)");
}

}  // namespace

bool IsBitLockerRelatedName(const QString& path)
{
    return HoldsAny(path, {"bitlocker", "recovery", "tpm", "encrypt", "volume", "protect", "key_protector"});
}

// Decides what Shown and ListAllFields hide by name, so taking a word out of this list can make
// values visible in the report.
bool IsSecretLikeName(const QString& path)
{
    return HoldsAny(path, {"pass", "secret", "token", "key", "bitlocker", "recovery", "pin", "credential", "connect",
                           "guid", "uuid"});
}

bool IsStatusLikeName(const QString& path)
{
    return HoldsAny(path, {"status", "online", "seen", "state", "live", "agent", "check", "cpu", "processor", "ram",
                           "memory", "disk", "drive", "hdd", "size", "free", "os", "model"});
}

// The name test runs on the full path, so everything below a related group is related too. A list
// "volumes" of two objects gives "volumes = list of 2" and then lines such as "volumes[0].status =
// (text, not a key)". Bare values inside a list get no line.
void ListBitLockerFields(const QString& prefix, const JsonValue& value, QStringList& lines, int depth)
{
    // Bounds the output for large answers. The line count is tested on entry to a level, so an
    // object already being walked still lists its remaining simple members.
    if (depth > 8 || lines.size() > 60)
        return;
    if (value.IsArray()) {
        for (int i = 0; i < value.Count() && i < 10; ++i)
            ListBitLockerFields(prefix + QLatin1Char('[') + QString::number(i) + QStringLiteral("]."), value.At(i), lines,
                                depth + 1);
        return;
    }
    if (!value.IsObject())
        return;
    for (int i = 0; i < value.Count(); ++i) {
        const QString path = prefix + value.NameAt(i);
        const JsonValue& member = value.At(i);
        const bool related = IsBitLockerRelatedName(path);
        if (member.IsObject()) {
            if (related)
                lines.append(QStringLiteral("   ") + path + QStringLiteral(" = group"));
            ListBitLockerFields(path + QLatin1Char('.'), member, lines, depth + 1);
        } else if (member.IsArray()) {
            if (related)
                lines.append(QStringLiteral("   %1 = list of %2").arg(path, QString::number(member.Count())));
            ListBitLockerFields(path, member, lines, depth + 1);
        } else if (related) {
            lines.append(QStringLiteral("   ") + path + QStringLiteral(" = ") + BitLockerSummaryText(member));
        }
    }
}

// The order of the tests decides what is shown. A true or false appears even under a secret-like
// name; a secret-like name hides a date; a date appears even directly under "properties.", where
// other text and numbers become "(text)". Elsewhere a number or a status-like value is cut to 80
// characters.
void ListAllFields(const QString& prefix, const JsonValue& value, QStringList& lines, int depth)
{
    WalkMemberPaths(
        prefix, value, QStringLiteral("[0]."),
        [&lines](const QString& level, const QString& path, const JsonValue& member) {
            if (member.IsArray()) {
                lines.append(QStringLiteral("%1 = list of %2").arg(path, QString::number(member.Count())));
                return;
            }
            const QString mark = HoldsAny(path, {"online", "seen", "status", "live", "check"}) ? QStringLiteral(">> ")
                                                                                              : QStringLiteral("   ");
            const QString text = member.Text();
            QString shown;
            if (member.IsNull())
                shown = QStringLiteral("(empty)");
            else if (member.IsBool())
                shown = text;
            else if (IsSecretLikeName(path) || HoldsRecoveryKey(text))
                shown = QStringLiteral("(hidden)");
            else if (LooksLikeDateTime(text))
                shown = text;
            else if (level == QLatin1String("properties."))
                shown = QStringLiteral("(text)");
            else if (member.IsNumber() || IsStatusLikeName(path))
                shown = text.left(80);
            else
                shown = QStringLiteral("(text)");
            lines.append(mark + path + QStringLiteral(" = ") + shown);
        },
        depth);
}

// Uses the overrides but does not load them; SyncroAssetReport calls LoadSyncroFieldOverrides
// before it comes here.
QStringList AssetReportLines(const JsonValue& asset)
{
    const TAgentTime agentTime = NewestAgentTime(asset);
    const TDiskBytes disk = AssetDiskBytes(asset);
    QStringList lines;
    lines << QStringLiteral("What the app reads from this asset:") << OnlineLine(asset)
          << QStringLiteral("   Last seen: ") + Shown(AssetLastSeen(asset), SyncroFieldOverride(QStringLiteral("LastSeen")))
          << QStringLiteral("   Newest agent time: ") + Shown(agentTime.Text) + QStringLiteral(" (") + agentTime.Path +
                 QLatin1Char(')')
          << QStringLiteral("   Checked at (UTC): ") + NowUtcText()
          << QStringLiteral("   CPU: ") + Shown(AssetCpu(asset), SyncroFieldOverride(QStringLiteral("Cpu")))
          << QStringLiteral("   RAM: ") + BytesText(AssetRamBytes(asset))
          << QStringLiteral("   Disk: ") + BytesText(disk.Total) + QStringLiteral(", free ") + BytesText(disk.Free)
          << QString() << QStringLiteral("To pick a field by hand, add it to settings.ini, for example:")
          << QStringLiteral("   [SyncroFields]") << QStringLiteral("   Online=properties.some_group.online")
          << QStringLiteral("   (also LastSeen, Cpu, Ram, DiskTotal, DiskFree), then Sync now.") << QString()
          << QStringLiteral("BitLocker-related fields (names only; a key is never shown):");
    QStringList bitlocker;
    ListBitLockerFields(QString(), asset, bitlocker);
    if (bitlocker.isEmpty())
        lines << QStringLiteral("   none: this Syncro answer has no BitLocker fields");
    else
        lines << bitlocker;
    lines << QString()
          << QStringLiteral("All fields (>> marks status-like ones; text of custom fields, passwords and keys is never shown):");
    ListAllFields(QString(), asset, lines);
    return lines;
}

QString SyncroAssetReport(const QString& configuredSubdomain, const QString& token, qint64 assetId)
{
    const QString subdomain = CheckSyncroSubdomain(configuredSubdomain);
    LoadSyncroFieldOverrides();
    THttpClient client = NewSyncroClient(token);
    const JsonValue answer = SyncroGet(client, subdomain, QStringLiteral("/customer_assets/") + QString::number(assetId));
    // The record may arrive inside an "asset" member or be the whole answer, so both forms lead to
    // the same report.
    const JsonValue* wrapped = JObj(answer, u"asset");
    QString report;
    for (const QString& line : AssetReportLines(wrapped ? *wrapped : answer))
        report += line + QStringLiteral("\r\n");
    return report;
}

// An empty function brings back the plain "B" form. BytesText fetches the formatter anew for each
// count, so a change takes effect even within a running report.
void SetSyncroBytesFormatter(std::function<QString(qint64)> formatter)
{
    std::lock_guard guard(gFormatterLock);
    gFormatter = std::move(formatter);
}

}  // namespace pelidor
