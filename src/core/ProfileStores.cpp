#include "core/ProfileStores.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "core/Settings.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pelidor {

namespace {

std::mutex gNameLock;
QString gSignedInName;

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");


// An ISO 8601 text from the server or the copy as a local day count; 0 when unreadable.
double ServerTime(const QString& text)
{
    QDateTime when;
    if (TrimText(text).isEmpty() || !ParseIso8601(text, when))
        return 0;
    return DaysFromDateTime(when);
}

qint64 JsonInt64(const JsonValue& object, QStringView name)
{
    const JsonValue* v = object.Find(name);
    if (!v || !v->IsNumber())
        return 0;
    bool ok = false;
    const qint64 value = v->Text().toLongLong(&ok);
    return ok ? value : 0;
}

// The whole file's bytes; nullopt when it does not exist. Raises EFileError otherwise.
std::optional<QByteArray> ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("could not read %1 (%2)").arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("could not read %1 (%2)").arg(QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

void MakeFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("could not create the folder %1").arg(QDir::toNativeSeparators(folder)));
}

// Writes under a temporary name and renames it into place.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("could not write %1 (%2)").arg(QDir::toNativeSeparators(path), file.errorString()));
}

}  // namespace

// ---- signed-in name --------------------------------------------------------------------

void SetSignedInName(const QString& name)
{
    std::lock_guard guard(gNameLock);
    gSignedInName = name;
}

QString GetSignedInName()
{
    std::lock_guard guard(gNameLock);
    return gSignedInName;
}

// ---- local file store --------------------------------------------------------------------

TMockBackendStore::TMockBackendStore(const QString& folder) : TMockBackendStore(folder, kProfileFileName) {}

TMockBackendStore::TMockBackendStore(const QString& folder, const QString& fileName) : FFolder(folder), FFileName(fileName)
{
}

QString TMockBackendStore::Where()
{
    return JoinSub(FFolder, FFileName);
}

bool TMockBackendStore::Load(QString& text)
{
    text.clear();
    const std::optional<QByteArray> bytes = ReadBytes(Where());
    if (!bytes)
        return false;
    text = DecodeFileText(*bytes);
    return true;
}

void TMockBackendStore::Save(const QString& text)
{
    MakeFolder(FFolder);
    WriteBytes(Where(), kBom + text.toUtf8());
}

double TMockBackendStore::ChangedAt()
{
    const QFileInfo info(Where());
    if (!info.exists())
        return 0;
    return DaysFromDateTime(info.lastModified().toLocalTime());
}

// ---- server store ------------------------------------------------------------------------

TServerStore::TServerStore(const TServerLink& link, const QString& name, const QString& localFolder,
                           const QString& localFile)
    : FLink(link), FName(name), FLocalFolder(localFolder), FLocalFile(localFile)
{
}

QString TServerStore::CopyPath() const
{
    return LocalDataFolder() + QStringLiteral("/server/") + FName + QStringLiteral(".json");
}

QString TServerStore::Refusal() const
{
    std::lock_guard guard(FRefusalLock);
    return FRefusal;
}

TLocalCopy TServerStore::ReadLocalCopy() const
{
    TLocalCopy copy;
    try {
        const std::optional<QByteArray> bytes = ReadBytes(CopyPath());
        if (!bytes)
            return copy;
        const JsonValue object = JsonValue::Parse(DecodeFileText(*bytes));
        if (!object.IsObject() || !SameTextAscii(JStr(object, u"server"), FLink.Url))
            return copy;
        copy.Text = JStr(object, u"text");
        copy.Version = JsonInt64(object, u"version");
        copy.UpdatedAt = ServerTime(JStr(object, u"updated_at"));
        copy.NotUploaded = JBool(object, u"not_uploaded");
        copy.Refused = JStr(object, u"refused");
        copy.Found = true;
    } catch (const std::exception&) {
        return TLocalCopy();
    }
    return copy;
}

void TServerStore::WriteLocalCopy(const QString& text, qint64 version, double updatedAt, bool notUploaded,
                                  const QString& refused)
{
    const QString path = CopyPath();
    MakeFolder(QFileInfo(path).path());

    // A copy that cannot be used, or that holds changes another server has not
    // accepted yet, is kept aside before this store's copy takes its place.
    if (QFileInfo::exists(path)) {
        QString why;
        try {
            const std::optional<QByteArray> bytes = ReadBytes(path);
            const JsonValue old = JsonValue::Parse(DecodeFileText(bytes.value_or(QByteArray())));
            if (!old.IsObject())
                why = QStringLiteral("could not be used");
            else if (!SameTextAscii(JStr(old, u"server"), FLink.Url) && JBool(old, u"not_uploaded"))
                why = QStringLiteral("held changes not yet uploaded to ") + JStr(old, u"server");
        } catch (const std::exception&) {
            why = QStringLiteral("could not be used");
        }
        if (!why.isEmpty()) {
            if (!CopyAside(path))
                throw EFileError(QStringLiteral("the copy of your %1 settings (%2) %3 and could not be kept aside")
                                     .arg(FName, QDir::toNativeSeparators(path), why));
            WriteLog(QStringLiteral("Server: the copy of the %1 settings %2; it was kept as %3.")
                         .arg(FName, why, QFileInfo(path).fileName() + QStringLiteral(".bad")));
        }
    }

    JsonValue object = JsonValue::Object();
    object.Add(QStringLiteral("server"), JsonValue::String(FLink.Url));
    object.Add(QStringLiteral("version"), JsonValue::Number(version));
    object.Add(QStringLiteral("updated_at"),
               JsonValue::String(updatedAt == 0 ? QString() : IsoLocalText(DateTimeFromDays(updatedAt))));
    object.Add(QStringLiteral("not_uploaded"), JsonValue::Bool(notUploaded));
    object.Add(QStringLiteral("text"), JsonValue::String(text));
    if (!refused.isEmpty())
        object.Add(QStringLiteral("refused"), JsonValue::String(refused));
    WriteBytes(path, kBom + object.ToCompact());
}

bool TServerStore::PutToServer(const QString& text, qint64& version, double& updatedAt)
{
    version = -1;
    updatedAt = 0;
    try {
        TPelidorApi api(FLink.Url, FLink.Token);
        const JsonValue answer = api.PutSetting(FName, text, -1);
        version = JsonInt64(answer, u"version");
        updatedAt = ServerTime(JStr(answer, u"updated_at"));
    } catch (const EPelidorApi& e) {
        if (e.StatusCode != 0)
            throw;
        FOffline = true;
        return false;
    }
    FOffline = false;
    return true;
}

bool TServerStore::Upload(const QString& text, const TLocalCopy& known, double& updatedAt)
{
    qint64 version = -1;
    try {
        if (!PutToServer(text, version, updatedAt))
            return false;
    } catch (const EPelidorApi& e) {
        // The server refused the text itself: keep it pending with the reason, so that
        // it is not sent again until the next save.
        WriteLocalCopy(text, known.Version, known.UpdatedAt, true, e.Message());
        std::lock_guard guard(FRefusalLock);
        FRefusal = e.Message();
        throw;
    }
    WriteLocalCopy(text, version, updatedAt, false);
    std::lock_guard guard(FRefusalLock);
    FRefusal.clear();
    return true;
}

QString TServerStore::Where()
{
    QString text = QStringLiteral("the Pelidorion server");
    const QString name = GetSignedInName();
    if (!name.isEmpty())
        text += QStringLiteral(" (signed in as ") + name + QLatin1Char(')');
    if (FOffline)
        text += QStringLiteral(", using the copy on this computer until the server can be reached");
    return text;
}

bool TServerStore::Load(QString& text)
{
    std::lock_guard monitor(FMonitor);
    text.clear();
    const TLocalCopy copy = ReadLocalCopy();

    std::optional<JsonValue> setting;
    bool reached = true;
    try {
        TPelidorApi api(FLink.Url, FLink.Token);
        setting = api.GetSetting(FName);
    } catch (const EPelidorApi& e) {
        if (e.StatusCode != 0)
            throw;
        reached = false;
    }
    FOffline = !reached;

    if (reached) {
        if (copy.Found && copy.NotUploaded) {
            text = copy.Text;
            if (copy.Refused.isEmpty()) {
                double updatedAt = 0;
                Upload(copy.Text, copy, updatedAt);
            } else {
                std::lock_guard guard(FRefusalLock);
                FRefusal = copy.Refused;
            }
        } else if (setting) {
            text = JStr(*setting, u"text");
            WriteLocalCopy(text, JsonInt64(*setting, u"version"), ServerTime(JStr(*setting, u"updated_at")), false);
        } else if (!FLocalFolder.isEmpty() && !FLocalFile.isEmpty()) {
            const std::optional<QByteArray> bytes = ReadBytes(JoinSub(FLocalFolder, FLocalFile));
            if (bytes) {
                text = DecodeFileText(*bytes);
                qint64 version = -1;
                double updatedAt = 0;
                if (!TrimText(text).isEmpty() && PutToServer(text, version, updatedAt)) {
                    WriteLocalCopy(text, version, updatedAt, false);
                    WriteLog(QStringLiteral("Server: uploaded this computer's ") + FName + QStringLiteral(" settings once."));
                }
            }
        }
        FLoaded = true;
    } else {
        if (!copy.Found)
            throw EProfileStore(
                QStringLiteral("the Pelidorion server cannot be reached and this computer has no copy of your settings yet"));
        text = copy.Text;
        if (copy.NotUploaded && !copy.Refused.isEmpty()) {
            std::lock_guard guard(FRefusalLock);
            FRefusal = copy.Refused;
        }
        FLoaded = true;
    }
    return !TrimText(text).isEmpty();
}

void TServerStore::Save(const QString& text)
{
    std::lock_guard monitor(FMonitor);
    if (!FLoaded)
        throw EProfileStore(QStringLiteral("your settings have not been read from the server yet"));
    const TLocalCopy known = ReadLocalCopy();
    WriteLocalCopy(text, known.Version, known.UpdatedAt, true);
    double updatedAt = 0;
    Upload(text, known, updatedAt);
}

double TServerStore::ChangedAt()
{
    std::lock_guard monitor(FMonitor);
    const TLocalCopy copy = ReadLocalCopy();
    double result = copy.UpdatedAt;

    if (copy.Found && copy.NotUploaded && FLoaded) {
        if (!copy.Refused.isEmpty()) {
            // Refused by the server: it waits for the next save.
            std::lock_guard guard(FRefusalLock);
            FRefusal = copy.Refused;
            return result;
        }
        try {
            double updatedAt = 0;
            if (Upload(copy.Text, copy, updatedAt))
                result = updatedAt;
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Server: could not upload the ") + FName + QStringLiteral(" settings: ")
                     + ExceptionMessage(e));
        }
        return result;
    }

    try {
        TPelidorApi api(FLink.Url, FLink.Token);
        const JsonValue list = api.ListSettings();
        FOffline = false;
        if (const JsonValue* settings = JArr(list, u"settings")) {
            for (int i = 0; i < settings->Count(); ++i) {
                const JsonValue& entry = settings->At(i);
                if (entry.IsObject() && SameTextAscii(JStr(entry, u"name"), FName))
                    result = ServerTime(JStr(entry, u"updated_at"));
            }
        }
    } catch (const EPelidorApi& e) {
        FOffline = e.StatusCode == 0;
    }
    return result;
}

bool TServerStore::UploadLocal(QString& text)
{
    text.clear();
    if (FLocalFolder.isEmpty() || FLocalFile.isEmpty())
        return false;
    const std::optional<QByteArray> bytes = ReadBytes(JoinSub(FLocalFolder, FLocalFile));
    if (!bytes)
        return false;
    text = DecodeFileText(*bytes);
    if (TrimText(text).isEmpty())
        return false;

    std::lock_guard monitor(FMonitor);
    qint64 version = -1;
    double updatedAt = 0;
    if (!PutToServer(text, version, updatedAt))
        throw EProfileStore(QStringLiteral("the Pelidorion server cannot be reached"));
    WriteLocalCopy(text, version, updatedAt, false);
    {
        std::lock_guard guard(FRefusalLock);
        FRefusal.clear();
    }
    FLoaded = true;
    return true;
}

// ---- module functions --------------------------------------------------------------------

IProfileStorePtr MakeProfileStore(const QString& name, const QString& localFolder, const QString& localFile)
{
    const TServerLink link = GetServerLink();
    if (link.Active)
        return std::make_shared<TServerStore>(link, name, localFolder, localFile);
    return std::make_shared<TMockBackendStore>(localFolder, localFile);
}

QString ProfileFolder()
{
    const QString value = ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("ProfileFolder"));
    if (!value.isEmpty() && value != QLatin1String("*local") && QFileInfo(value).isDir())
        return value;
    return QFileInfo(TAppSettings::FileName()).path();
}

void UploadLocalProfiles(bool& documents, bool& apps)
{
    documents = false;
    apps = false;
    const QString folder = ProfileFolder();
    const TServerLink link = GetServerLink();
    QString text;
    documents = TServerStore(link, QStringLiteral("documents"), folder, kProfileFileName).UploadLocal(text);
    apps = TServerStore(link, QStringLiteral("apps"), folder, kAppsFileName).UploadLocal(text);
}

QString NotUploadedText()
{
    const TServerLink link = GetServerLink();
    QStringList labels;
    const std::pair<const char*, const char*> names[] = {{"documents", "Documents"}, {"apps", "Apps"}};
    for (const auto& [name, label] : names) {
        const TLocalCopy copy = TServerStore(link, QString::fromLatin1(name), {}, {}).ReadLocalCopy();
        if (copy.Found && copy.NotUploaded)
            labels.append(QString::fromLatin1(label));
    }
    return labels.join(QStringLiteral(" and "));
}

}  // namespace pelidor
