/*
 * Finds the recovery keys of one asset in two stages. The first asks the asset's BitLocker route,
 * stores the state it reports and reveals each listed key by a request of its own. Only when that
 * yields no key is the asset itself fetched, and a configured field, or else the whole answer,
 * searched for one. Both stages add to the same key list and the same report text, which is passed
 * by reference and so keeps its progress when an exception ends the work.
 */
#include "sources/BitLockerKey.h"

#include "core/Basics.h"
#include "platform/Text.h"
#include "sources/BitLockerStatus.h"
#include "sources/SyncroAsset.h"
#include "sources/SyncroClient.h"
#include "sources/SyncroFieldReport.h"

namespace pelidor {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Entries are compared as whole texts and stay in the order found, so one password under two mount
// points makes two entries.
void AddOnce(QStringList& keys, const QString& entry)
{
    if (!keys.contains(entry))
        keys.append(entry);
}

// A text of the service's answer as the report may show it.
QString ReportSafe(const QString& text)
{
    return HoldsRecoveryKey(text) ? QStringLiteral("(hidden)") : text;
}

}  // namespace

// Goes depth first through member values and array elements. Member names are not searched, and
// values that are neither text nor container add nothing.
void CollectRecoveryKeys(const JsonValue& value, QStringList& keys)
{
    if (value.IsString()) {
        for (const QString& key : RecoveryKeysIn(value.Text()))
            AddOnce(keys, key);
        return;
    }
    if (value.IsObject() || value.IsArray())
        for (int i = 0; i < value.Count(); ++i)
            CollectRecoveryKeys(value.At(i), keys);
}

void LookUpBitLockerKeys(THttpClient& client, const QString& subdomain, qint64 assetId, QStringList& keys,
                         QString& report)
{
    const QString id = QString::number(assetId);
    const QString path = QStringLiteral("/customer_assets/") + id + QStringLiteral("/bitlocker");
    report += QStringLiteral("GET ") + path;

    JsonValue answer;
    try {
        answer = SyncroGet(client, subdomain, path);
    } catch (const ESyncroStatus& e) {
        report += QStringLiteral(" failed (%1)").arg(e.Status);
        // A 403 concerns the token's rights and not the asset, so the stored state is left as it
        // was. Any other status, 404 included, is stored as "not reported". Either way the
        // function returns normally, which lets the caller go on to the custom field.
        if (e.Status != 403)
            StoreBitLockerStatus(id, QStringLiteral("not reported"), QString(), NowUtcText(), nullptr);
        return;
    }

    const JsonValue* bitlocker = JObj(answer, u"bitlocker");
    const TBitLockerSummary summary = BitLockerSummary(bitlocker);
    const JsonValue detail = BitLockerDetail(bitlocker);
    // Stored before the keys are revealed, so the state is kept even when a reveal below raises. A
    // missing object is stored too, as "not reported".
    StoreBitLockerStatus(id, summary.State, summary.Drives, NowUtcText(), &detail);

    if (!bitlocker) {
        report += QStringLiteral(" answered: no BitLocker data reported yet");
        return;
    }
    const JsonValue* volumes = JArr(*bitlocker, u"volumes");
    if (!volumes || volumes->Count() == 0) {
        report += QStringLiteral(" answered: no volumes (supported=") + ReportSafe(JStr(bitlocker, u"supported")) +
                  QLatin1Char(')');
        return;
    }

    // A key with a usable id raises counted. One whose answer holds a blank password raises
    // neither of the other two, so revealed and withoutPassword can add up to less than counted.
    int counted = 0;
    int revealed = 0;
    int withoutPassword = 0;
    for (int v = 0; v < volumes->Count(); ++v) {
        const JsonValue& volume = volumes->At(v);
        if (!volume.IsObject())
            continue;
        const QString mount = JStr(volume, u"mount_point");
        const JsonValue* recoveryKeys = JArr(volume, u"recovery_keys");
        if (!recoveryKeys)
            continue;
        for (int k = 0; k < recoveryKeys->Count(); ++k) {
            const JsonValue& key = recoveryKeys->At(k);
            if (!key.IsObject())
                continue;
            const qint64 keyId = JsonInt64(key.Find(u"id"));
            if (keyId <= 0)
                continue;
            ++counted;
            SleepUnlessShutdown(kSyncroPauseMs);
            JsonValue revealAnswer;
            try {
                revealAnswer = SyncroGet(client, subdomain,
                                         QStringLiteral("/customer_assets/") + id + QStringLiteral("/bitlocker_recovery_keys/") +
                                             QString::number(keyId));
            } catch (const ESyncroStatus& e) {
                // A 404 costs only this key and the loop goes on. Any other status ends the whole
                // lookup: the exception also passes through FetchSyncroBitLockerKey, so the custom
                // field is not tried. The report line is added first because nothing after the
                // throw runs.
                if (e.Status == 404) {
                    ++withoutPassword;
                    continue;
                }
                report += QStringLiteral(" answered: %1 recovery key(s); reveal failed (%2)").arg(counted).arg(e.Status);
                if (e.Status == 403)
                    throw ESyncroPoc(QStringLiteral("the Syncro API token may not reveal BitLocker keys. In Syncro, edit "
                                                    "the token and tick \"Assets - View BitLocker Recovery Key\"."));
                throw;
            }
            const QString password = TrimText(JStr(revealAnswer, u"recovery_password"));
            if (password.isEmpty())
                continue;
            ++revealed;
            // The mount point goes in front so that several keys can be told apart: mount "C:"
            // gives "C: " followed by the password.
            AddOnce(keys, mount.isEmpty() ? password : mount + QLatin1Char(' ') + password);
        }
    }
    report += QStringLiteral(" answered: %1 volume(s), %2 recovery key(s), %3 revealed, %4 without a password")
                  .arg(volumes->Count())
                  .arg(counted)
                  .arg(revealed)
                  .arg(withoutPassword);
}

QString FetchSyncroBitLockerKey(const QString& configuredSubdomain, const QString& token, const QString& assetPathTemplate,
                                const QString& customFieldName, qint64 assetId, QString& report)
{
    report.clear();
    const QString subdomain = CheckSyncroSubdomain(configuredSubdomain);
    THttpClient client = NewSyncroClient(token);
    QStringList keys;
    QStringList related;
    const QString id = QString::number(assetId);
    report = QStringLiteral("BitLocker lookup for asset ") + id + QStringLiteral(": ");

    LookUpBitLockerKeys(client, subdomain, assetId, keys, report);
    if (!keys.isEmpty()) {
        // A single entry needs no mount point, so only the key found within it is returned. If no
        // key pattern is recognised in it, the entry is returned whole below.
        if (keys.size() == 1) {
            const QStringList found = RecoveryKeysIn(keys.first());
            if (!found.isEmpty())
                return found.first();
        }
        return TrimText(keys.join(kCrLf));
    }

    // An empty setting means the default path. For asset 42, "customer_assets/[Asset_ID]" gains
    // its leading slash and becomes "/customer_assets/42", as the placeholder matches in any case.
    QString path = TrimText(assetPathTemplate);
    if (path.isEmpty())
        path = QStringLiteral("/customer_assets/[asset_id]");
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    path.replace(QStringLiteral("[asset_id]"), id, Qt::CaseInsensitive);

    report += QStringLiteral("; then GET ") + path;
    SleepUnlessShutdown(kSyncroPauseMs);
    JsonValue answer;
    try {
        answer = SyncroGet(client, subdomain, path);
    } catch (const Exception& e) {
        report += QStringLiteral(" failed: ") + e.Message();
        // Unlike a failed BitLocker request, a failure here reaches the caller, since no further
        // source is left to try.
        throw;
    }
    // The asset may come wrapped in an "asset" object or be the answer itself; the field is looked
    // up in whichever applies.
    const JsonValue* wrapped = JObj(answer, u"asset");
    const JsonValue& asset = wrapped ? *wrapped : answer;

    const QString fieldName = TrimText(customFieldName);
    const QString fieldText = fieldName.isEmpty() ? QString() : PropertyText(asset, fieldName);
    QString fieldStatus;
    if (fieldName.isEmpty())
        fieldStatus = QStringLiteral("no field name set");
    else
        fieldStatus = QStringLiteral("field \"") + fieldName +
                      (fieldText.isEmpty() ? QStringLiteral("\" missing or empty") : QStringLiteral("\" filled"));

    // A filled field is taken at its word: keys recognised in it are returned without the
    // surrounding text, and if there are none the whole text counts as the key. The rest of the
    // answer is searched only when the field is empty, missing or not configured.
    if (!fieldText.isEmpty()) {
        const QStringList found = RecoveryKeysIn(fieldText);
        if (found.isEmpty())
            keys.append(fieldText);
        else
            for (const QString& key : found)
                AddOnce(keys, key);
    } else {
        CollectRecoveryKeys(answer, keys);
    }
    ListBitLockerFields(QString(), answer, related, 0);

    // Both texts go into one arg call, which fills the places in a single pass. With chained
    // calls, a "%2" within the configured field name would be taken for a place to fill.
    report += QStringLiteral(" answered; %1; %2 recovery key(s) found; ").arg(fieldStatus, QString::number(keys.size()));
    if (related.isEmpty())
        report += QStringLiteral("no BitLocker-related fields in the answer");
    else
        report += QStringLiteral("BitLocker-related fields (names only):") + kCrLf + related.join(kCrLf);
    return TrimText(keys.join(kCrLf));
}

}  // namespace pelidor
