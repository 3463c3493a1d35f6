/*
 * Keeps a page's profile text either in a local file or as a named setting on the server, with a
 * copy on disk to fall back on. For the server, a change is first written to that copy as not
 * uploaded, then sent with the version it was built on, and the copy is marked uploaded once the
 * server accepts it. Load must come before Save, because it sets the base on which changes are
 * built and joined. Load, Save and ChangedAt share one send routine and that base under a single
 * lock, and a small separate lock guards the signed-in name.
 */
#include "core/ProfileStores.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "core/ProfileMerge.h"
#include "core/ProfileText.h"
#include "core/Settings.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pelidor {

namespace {

// Guards gSignedInName, which may be set and read from different threads. Where reads the name
// through GetSignedInName, so it needs no lock of its own.
std::mutex gNameLock;
QString gSignedInName;

// Goes before the UTF-8 bytes of the profile file and of the server copy alike; both are read back
// through DecodeFileText.
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");


// An ISO 8601 text from the server or the copy as a local day count; 0 when unreadable.
double ServerTime(const QString& text)
{
    QDateTime when;
    if (TrimText(text).isEmpty() || !ParseIso8601(text, when))
        return 0;
    return DaysFromDateTime(when);
}

// Converts the number's own digits instead of going through a double, so a version above 2^53
// keeps its exact value. A missing field, a value that is no number, or one such as 1.5 gives 0,
// not the -1 that stands for "no version" elsewhere here.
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
    // readAll has no failure result of its own: after an error it returns the bytes it got so far.
    // Without this check a cut-off profile would pass for the whole one.
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("could not read %1 (%2)").arg(QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

void MakeFolder(const QString& folder)
{
    // mkpath also creates missing parent folders and succeeds when the folder is already there, so
    // this can run before every write.
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("could not create the folder %1").arg(QDir::toNativeSeparators(folder)));
}

// Writes under a temporary name and renames it into place.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QString reason;
    if (!SaveFileSafely(path, bytes, &reason))
        throw EFileError(QStringLiteral("could not write %1 (%2)").arg(QDir::toNativeSeparators(path), reason));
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
    // The returned QString is made while the lock is held, so a later SetSignedInName does not
    // change what the caller got.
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
    // Cleared before the read, so a missing file or a raised error leaves the caller with an empty
    // text and not an old one.
    text.clear();
    const std::optional<QByteArray> bytes = ReadBytes(Where());
    if (!bytes)
        return false;
    text = DecodeFileText(*bytes);
    return true;
}

void TMockBackendStore::Save(const QString& text)
{
    // The folder is made here and not in the constructor, so a store that is only read leaves
    // nothing behind on disk.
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

namespace {

// The server holds another version than the one the change was built on.
bool IsConflict(int status)
{
    // 409 is Conflict and 412 Precondition Failed. Send answers both by reading the server's text
    // and joining again.
    return status == 409 || status == 412;
}

// The server refused the change itself, not this computer's key, the moment or the base.
bool RefusesTheChange(int status)
{
    // Decides whether sending the same text again is pointless. For example 400, 413 and 422 give
    // true; 401 and 403 (key), 408 and 429 (moment), 409 and 412 (base) and every 5xx give false,
    // so those are tried again later.
    return status >= 400 && status < 500 && status != 401 && status != 403 && status != 408 && !IsConflict(status) &&
           status != 429;
}

// The two texts joined, for a setting whose content this module knows; none otherwise,
// or when a text is no such content.
std::optional<QString> JoinTexts(const QString& name, const QString& base, const QString& mine, const QString& theirs)
{
    // Other settings, such as "apps", have no join; with none returned, Send keeps the server's
    // text and puts the local change aside.
    if (!SameTextAscii(name, u"documents"))
        return std::nullopt;
    // A text that is no profile, whichever of the three it is, counts as "cannot be joined" and
    // does not fail the whole send.
    try {
        return MergeProfileTexts(base, mine, theirs);
    } catch (const EProfileText&) {
        return std::nullopt;
    }
}

}  // namespace

TServerStore::TServerStore(const TServerLink& link, const QString& name, const QString& localFolder,
                           const QString& localFile)
    : FLink(link), FName(name), FLocalFolder(localFolder), FLocalFile(localFile)
{
}

QString ServerCopyPath(const QString& name)
{
    // The path depends on the setting's name but not on the server, so links to different servers
    // share one file. That is why the copy records its server and ReadLocalCopy compares it.
    return LocalDataFolder() + QStringLiteral("/server/") + name + QStringLiteral(".json");
}

QString TServerStore::CopyPath() const
{
    return ServerCopyPath(FName);
}

// Gives Found false for every problem and raises none of them, so a damaged copy cannot keep the
// text on the server from being loaded. WriteLocalCopy looks at the file again and keeps a damaged
// one aside.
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
        copy.Found = true;
    } catch (const std::exception&) {
        // A fresh object, because the one above may already be partly filled when the error comes.
        return TLocalCopy();
    }
    return copy;
}

void TServerStore::WriteLocalCopy(const QString& text, qint64 version, double updatedAt, bool notUploaded)
{
    const QString path = CopyPath();
    MakeFolder(QFileInfo(path).path());

    // A copy that cannot be used, or that holds changes another server has not
    // accepted yet, is kept aside before this store's copy takes its place.
    if (QFileInfo::exists(path)) {
        // Stays empty when the old copy may simply be replaced: it belongs to this server, or to
        // another one that already has its text. Otherwise it holds the reason, worded to fit both
        // the error and the log line below.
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
            // Raised before anything is written, so when the old copy cannot be saved aside it
            // stays untouched in its place.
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
    // An unknown time (0) is stored as an empty text, which ServerTime reads back as 0; formatting
    // it would have produced a real but false date.
    object.Add(QStringLiteral("updated_at"),
               JsonValue::String(updatedAt == 0 ? QString() : IsoLocalText(DateTimeFromDays(updatedAt))));
    object.Add(QStringLiteral("not_uploaded"), JsonValue::Bool(notUploaded));
    object.Add(QStringLiteral("text"), JsonValue::String(text));
    WriteBytes(path, kBom + object.ToCompact());
}

// Returns false only when the error carries status 0, which is taken as the server not being
// reached; a refusal goes on to the caller. The two results are meaningful only after true.
// Callers pass -1 as baseVersion when there is no version to build on.
bool TServerStore::PutToServer(const QString& text, qint64 baseVersion, qint64& version, double& updatedAt)
{
    version = -1;
    updatedAt = 0;
    try {
        TPelidorApi api(FLink.Url, FLink.Token);
        const JsonValue answer = api.PutSetting(FName, text, baseVersion);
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

// Callers hold FMonitor, and `mine` must already be in the copy file marked not uploaded: that
// file is what gets put aside when joining fails, and what remains to be sent when the server is
// unreachable. Example: `mine` is built on version 7 and the server holds 9. The joined text is
// sent with base 9; if the server answers version 10, the copy is written with 10 and the result
// is Joined.
TServerStore::TSent TServerStore::Send(const QString& mine, qint64 base, std::optional<TServerText> server,
                                       TServerText& kept)
{
    for (int round = 0;; ++round) {
        // Each round starts again from `mine`, not from the last joined text, so a join reflects
        // just this computer's change and the newest server text.
        QString text = mine;
        qint64 sendBase = base;
        if (server && !server->Found) {
            sendBase = -1;  // nothing there to write over
        } else if (server && server->Version != base) {
            // The base text is passed only when it is known to be the text of exactly this
            // version. Otherwise the join gets an empty base and removes nothing, which may bring
            // back deleted records but loses none.
            const std::optional<QString> joined =
                JoinTexts(FName, FBase.TextKnown && FBase.Version == base ? FBase.Text : QString(), mine, server->Text);
            if (!joined) {
                // Both are kept: the server's text here, this computer's change beside it.
                const QString aside = QFileInfo(CopyPath()).fileName() + QStringLiteral(".bad");
                // Must come before the next write, which replaces the copy file and with it the
                // last place where the local change is stored.
                if (!CopyAside(CopyPath()))
                    throw EFileError(QStringLiteral("your %1 settings were changed on another computer, and the change "
                                                    "made here could not be kept aside")
                                         .arg(FName));
                WriteLocalCopy(server->Text, server->Version, server->UpdatedAt, false);
                WriteLog(QStringLiteral("Server: the %1 settings were changed on another computer; the change made "
                                        "here was not uploaded and was kept as %2.")
                             .arg(FName, aside));
                kept = *server;
                return TSent::KeptAside;
            }
            text = *joined;
            sendBase = server->Version;
        }
        // `kept` gets its text now; PutToServer fills in the version and time.
        kept = TServerText{true, text, -1, 0};
        try {
            // The copy is left as it is, still marked not uploaded, so a later Load or ChangedAt
            // sends it again.
            if (!PutToServer(text, sendBase, kept.Version, kept.UpdatedAt))
                return TSent::Unreachable;
            WriteLocalCopy(text, kept.Version, kept.UpdatedAt, false);
            // A join can yield exactly `mine`; the caller then already has the right text and need
            // not reload.
            return text == mine ? TSent::Accepted : TSent::Joined;
        } catch (const EPelidorApi& e) {
            // Conflicts in rounds 0 and 1 lead to another try, one in round 2 is raised. That
            // makes at most three uploads, so a setting that keeps changing elsewhere cannot hold
            // the caller here forever.
            if (!IsConflict(e.StatusCode) || round >= 2)
                throw;
        }
        // Changed elsewhere meanwhile: read what the server holds now and join again.
        try {
            TPelidorApi api(FLink.Url, FLink.Token);
            const std::optional<JsonValue> setting = api.GetSetting(FName);
            // Reset first, so a setting that has disappeared from the server meanwhile is sent as
            // new in the next round.
            server = TServerText();
            if (setting)
                server = TServerText{true, JStr(*setting, u"text"), JsonInt64(*setting, u"version"),
                                     ServerTime(JStr(*setting, u"updated_at"))};
        } catch (const EPelidorApi& e) {
            if (e.StatusCode != 0)
                throw;
            FOffline = true;
            return TSent::Unreachable;
        }
    }
}

// After a join the base stays where the caller's text really stands. With base 7 and a joined
// version 10, the caller still edits the text of 7; moving the base to 10 would make records it
// has never seen look deleted by it at the next join.
void TServerStore::Took(TSent sent, const QString& mine, const TServerText& kept)
{
    if (sent == TSent::Accepted)
        FBase = TBase{kept.Version, kept.UpdatedAt, mine, true};
    else if (sent != TSent::Unreachable)
        FReload = true;  // the caller's text stays on its old base until it loads again
}

void TServerStore::Failed(const QString& text, const std::exception& e)
{
    WriteLog(QStringLiteral("Server: could not upload the ") + FName + QStringLiteral(" settings: ") +
             ExceptionMessage(e));
    // File errors can arrive here too; the cast then gives null, and the text stays eligible for
    // another try.
    const auto* api = dynamic_cast<const EPelidorApi*>(&e);
    if (api && RefusesTheChange(api->StatusCode))
        FRefusedText = text;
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
    // Read before the server is asked, since the branches below may overwrite the file.
    const TLocalCopy copy = ReadLocalCopy();

    std::optional<JsonValue> setting;
    bool reached = true;
    try {
        TPelidorApi api(FLink.Url, FLink.Token);
        setting = api.GetSetting(FName);
    } catch (const EPelidorApi& e) {
        // Only an unreachable server leads to the local copy. A refused key or a server error is
        // raised, so the caller learns of it.
        if (e.StatusCode != 0)
            throw;
        reached = false;
    }
    FOffline = !reached;
    FReload = false;

    if (!reached) {
        if (!copy.Found)
            throw EProfileStore(
                QStringLiteral("the Pelidorion server cannot be reached and this computer has no copy of your settings yet"));
        text = copy.Text;
        // For a copy not uploaded yet, Version names the text it was built on, not the copy's own
        // text. Marking the text as known would make a later join compare the change with itself,
        // find nothing changed here and let the server's side win.
        FBase = TBase{copy.Version, copy.UpdatedAt, copy.Text, !copy.NotUploaded};
        FLoaded = true;
        return !TrimText(text).isEmpty();
    }

    TServerText server;
    if (setting)
        server = TServerText{true, JStr(*setting, u"text"), JsonInt64(*setting, u"version"),
                             ServerTime(JStr(*setting, u"updated_at"))};
    FBase = TBase();
    if (copy.Found && copy.NotUploaded) {
        // The change made here goes up, joined with what was saved elsewhere meanwhile.
        text = copy.Text;
        // Set before sending, so the base is right if the server refuses the change or cannot be
        // reached. The older text behind the version was not stored, hence no known text.
        FBase = TBase{copy.Version, copy.UpdatedAt, QString(), false};
        try {
            TServerText kept;
            if (Send(copy.Text, copy.Version, server, kept) != TSent::Unreachable) {
                // Covers Accepted, Joined and KeptAside alike. The caller receives the resulting
                // text directly, so no reload is requested.
                text = kept.Text;
                FBase = TBase{kept.Version, kept.UpdatedAt, kept.Text, true};
            }
        } catch (const EPelidorApi& e) {
            // A refusal does not fail the load: the user goes on with the text of the copy, their
            // change included.
            Failed(copy.Text, e);
        }
    } else if (server.Found) {
        text = server.Text;
        WriteLocalCopy(text, server.Version, server.UpdatedAt, false);
        FBase = TBase{server.Version, server.UpdatedAt, text, true};
    } else if (!FLocalFolder.isEmpty() && !FLocalFile.isEmpty()) {
        // Neither the server nor the copy has anything to offer, so this computer's file becomes
        // the first text on the server. When the upload finds the server unreachable, the text is
        // still returned and the base stays at -1, so the next Save sends it as new.
        const std::optional<QByteArray> bytes = ReadBytes(JoinSub(FLocalFolder, FLocalFile));
        if (bytes) {
            text = DecodeFileText(*bytes);
            qint64 version = -1;
            double updatedAt = 0;
            if (!TrimText(text).isEmpty() && PutToServer(text, -1, version, updatedAt)) {
                WriteLocalCopy(text, version, updatedAt, false);
                FBase = TBase{version, updatedAt, text, true};
                WriteLog(QStringLiteral("Server: uploaded this computer's ") + FName + QStringLiteral(" settings once."));
            }
        }
    }
    FLoaded = true;
    return !TrimText(text).isEmpty();
}

void TServerStore::Save(const QString& text)
{
    std::lock_guard monitor(FMonitor);
    // Before a load FBase names no version, so a save could not tell which server text it was
    // built on.
    if (!FLoaded)
        throw EProfileStore(QStringLiteral("your settings have not been read from the server yet"));
    // Must be read before WriteLocalCopy below replaces it; both the shortcut and the known server
    // text come from it.
    const TLocalCopy known = ReadLocalCopy();
    if (known.Found && !known.NotUploaded && known.Version == FBase.Version && known.Text == text)
        return;  // the server holds this text already

    // The server's text as last read here, when the caller's text is built on an older one.
    std::optional<TServerText> server;
    // This happens after a join that the caller has not loaded yet. Example: the caller stands on
    // 7 and the copy holds the joined 10; handing over 10 lets Send join at once instead of first
    // running into a conflict.
    if (known.Found && !known.NotUploaded && known.Version != FBase.Version)
        server = TServerText{true, known.Text, known.Version, known.UpdatedAt};
    // Written before the network is used, so the change survives a crash or a lost connection. It
    // carries the base version, not a new one, because the server has not given it one yet.
    WriteLocalCopy(text, FBase.Version, FBase.UpdatedAt, true);
    FRefusedText.clear();

    TServerText kept;
    TSent sent = TSent::Unreachable;
    try {
        sent = Send(text, FBase.Version, server, kept);
    } catch (const EPelidorApi& e) {
        Failed(text, e);
        throw;
    }
    // Unreachable is no error for the caller: Save returns normally and the change waits in the
    // copy. Took runs before the raise below, so ReloadNeeded is already true when the caller
    // handles the error.
    Took(sent, text, kept);
    if (sent == TSent::KeptAside)
        throw EProfileStore(QStringLiteral("your %1 settings were changed on another computer meanwhile; the change "
                                           "made here was not uploaded and was kept as %2")
                                .arg(FName, QFileInfo(CopyPath()).fileName() + QStringLiteral(".bad")));
}

// More than a query: it also sends a waiting change, so regular calls bring it to the server once
// that answers again. Trouble with the server does not raise; the time from the copy is returned
// instead.
double TServerStore::ChangedAt()
{
    std::lock_guard monitor(FMonitor);
    const TLocalCopy copy = ReadLocalCopy();
    double result = copy.UpdatedAt;

    // The list comes first: it also tells whether the server takes this computer's key
    // now, so that a change not accepted yet is sent only when it can be.
    std::optional<double> listed;
    try {
        TPelidorApi api(FLink.Url, FLink.Token);
        const JsonValue list = api.ListSettings();
        FOffline = false;
        if (const JsonValue* settings = JArr(list, u"settings")) {
            for (int i = 0; i < settings->Count(); ++i) {
                const JsonValue& entry = settings->At(i);
                if (entry.IsObject() && SameTextAscii(JStr(entry, u"name"), FName))
                    listed = ServerTime(JStr(entry, u"updated_at"));
            }
        }
    } catch (const EPelidorApi& e) {
        // Any other status means the server did answer, even if it refused, so the store does not
        // count as offline.
        FOffline = e.StatusCode == 0;
        return result;
    }

    // Without a load in this store there is no base to join on, so the change is left for Load to
    // send.
    if (copy.Found && copy.NotUploaded && FLoaded) {
        if (copy.Text == FRefusedText)
            return result;
        try {
            TServerText kept;
            // No server text is passed, as the list gives only times. If the server has moved on,
            // the upload meets a conflict and Send then reads the text itself.
            const TSent sent = Send(copy.Text, copy.Version, std::nullopt, kept);
            Took(sent, copy.Text, kept);
            // The list was fetched before this upload, so its time is out of date; the time of the
            // text now kept is returned instead.
            if (sent != TSent::Unreachable)
                result = kept.UpdatedAt;
        } catch (const std::exception& e) {
            Failed(copy.Text, e);
        }
        return result;
    }
    return listed.value_or(result);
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

    // This computer's file replaces what the server holds, as asked.
    std::lock_guard monitor(FMonitor);
    // With -1 no version is named and no join is tried, unlike in Save.
    qint64 version = -1;
    double updatedAt = 0;
    // False is reserved for "no file or an empty one", so an unreachable server has to be raised.
    if (!PutToServer(text, -1, version, updatedAt))
        throw EProfileStore(QStringLiteral("the Pelidorion server cannot be reached"));
    WriteLocalCopy(text, version, updatedAt, false);
    // Puts the store in the same state as a fresh Load of this text, so Save may follow directly.
    FBase = TBase{version, updatedAt, text, true};
    FRefusedText.clear();
    FReload = false;
    FLoaded = true;
    return true;
}

// ---- module functions --------------------------------------------------------------------

IProfileStorePtr MakeProfileStore(const QString& name, const QString& localFolder, const QString& localFile)
{
    // The choice is made once, here: a store already handed out does not switch kind when the link
    // changes later. The server store gets the local file too, for the first upload in Load.
    const TServerLink link = GetServerLink();
    if (link.Active)
        return std::make_shared<TServerStore>(link, name, localFolder, localFile);
    return std::make_shared<TMockBackendStore>(localFolder, localFile);
}

QString ProfileFolder()
{
    const QString value = ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("ProfileFolder"));
    // A configured folder that does not exist now, such as one on a drive that is not connected,
    // falls back to the settings folder.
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
    // Each flag is set as soon as its own upload is done, so if the second one raises, `documents`
    // still tells what happened to the first.
    documents = TServerStore(link, QStringLiteral("documents"), folder, kProfileFileName).UploadLocal(text);
    apps = TServerStore(link, QStringLiteral("apps"), folder, kAppsFileName).UploadLocal(text);
}

QString NotUploadedText()
{
    const TServerLink link = GetServerLink();
    QStringList labels;
    const std::pair<const char*, const char*> names[] = {{"documents", "Documents"}, {"apps", "Apps"}};
    for (const auto& [name, label] : names) {
        // The stores serve only to read the copies, so they need no local folder and contact no
        // server. A copy that belongs to another server comes back as not found and is not named.
        const TLocalCopy copy = TServerStore(link, QString::fromLatin1(name), {}, {}).ReadLocalCopy();
        if (copy.Found && copy.NotUploaded)
            labels.append(QString::fromLatin1(label));
    }
    return labels.join(QStringLiteral(" and "));
}

}  // namespace pelidor
