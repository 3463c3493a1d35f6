/*
 * Holds the ScreenConnect machines and a key-to-text table of links in memory, each backed by a
 * JSON file in the configuration folder. Reads go through a load that runs once per file; saves
 * change the memory first and then write the whole file. A file that could not be read, or that
 * was unusable and could not be copied, is marked blocked, and WriteStoreFile then raises instead
 * of replacing it. MergeScreenConnectMachines combines fresh machines with the stored ones, while
 * MissesManyMachines and MissingSessionKeys tell what a fetch lacks. The functions share one
 * TState without a lock.
 */
#include "sources/ScreenConnectStore.h"

#include "core/Basics.h"
#include "platform/Files.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Env.h"
#include "sources/ScreenConnectReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <optional>

namespace pelidor {

namespace {

const QString kMachinesFile = QStringLiteral("screenconnect.json");
const QString kLinksFile = QStringLiteral("screenconnect-links.json");

// One store file: what was loaded from it and whether it may be written.
struct TStoreFile {
    // Set before the read starts, so a failed load is not tried again. A save of machines sets it
    // too, so that the file cannot later replace what is in memory.
    bool Loaded = false;
    // Set when the file exists but could neither be used nor kept aside: saves refuse.
    QString Blocked;
};

struct TState {
    TStoreFile Machines;
    // No value means that nothing usable was loaded or saved; an empty array is a stored list
    // without machines.
    std::optional<JsonValue> StoredMachines;
    QString ImportedAt;
    TStoreFile Links;
    std::optional<JsonValue> LinksObject;
};

TState& State()
{
    static TState state;
    return state;
}

// The file's bytes; nullopt when it does not exist. Raises EFileError when it cannot be read.
std::optional<QByteArray> ReadStoreBytes(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Could not read %1 (%2).").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll returns the bytes it got even when it fails part-way, so the error is checked
    // afterwards; otherwise a cut-off read would pass for a file with bad content.
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Could not read %1 (%2).").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return bytes;
}

// Keeps an unusable store file as "<name>.bad" (replacing an older copy), so that the
// next save does not lose what it held. Marks the file blocked when no copy could be made.
void KeepAside(const QString& fileName, const QString& shortName, TStoreFile& store)
{
    if (CopyAside(fileName)) {
        WriteLog(QStringLiteral("Reading %1: the file holds no %2 data; a copy was kept as %3")
                     .arg(shortName, QStringLiteral("ScreenConnect"), shortName + QStringLiteral(".bad")));
        return;
    }
    store.Blocked = QStringLiteral("%1 could not be used and no copy of it could be kept, so it is not written over in this run.")
                        .arg(shortName);
    WriteLog(QStringLiteral("Reading %1: the file holds no ScreenConnect data and no copy of it could be kept").arg(shortName));
}

// Reads one store file and hands its object to take when it has the expected member.
template <typename Take>
void LoadStoreFile(const QString& fileName, const QString& shortName, const char16_t* member, JsonKind kind,
                   TStoreFile& store, Take take)
{
    // Four outcomes: no file leaves the store empty and writable, a read error blocks it, content
    // that does not fit goes to KeepAside, and the rest goes to take. A read error is logged and
    // not passed on, so the caller carries on with an empty store.
    std::optional<QByteArray> bytes;
    try {
        bytes = ReadStoreBytes(fileName);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Reading %1: %2").arg(shortName, ExceptionMessage(e)));
        store.Blocked = QStringLiteral("%1 could not be read (%2), so it is not written over in this run.")
                            .arg(shortName, ExceptionMessage(e));
        return;
    }
    if (!bytes)
        return;
    std::optional<JsonValue> parsed;
    try {
        parsed = JsonValue::Parse(*bytes);
    } catch (const EJsonError&) {
        parsed.reset();
    }
    // Broken JSON, a value that is not an object and a missing member all end as nullptr here, and
    // a member of the wrong kind fails the next test, so one path deals with them all.
    const JsonValue* value = parsed && parsed->IsObject() ? parsed->Find(member) : nullptr;
    // Both references point into parsed, which ends with this function, so take must copy what it
    // keeps.
    if (value && value->Kind() == kind)
        take(*parsed, *value);
    else
        KeepAside(fileName, shortName, store);
}

void WriteStoreFile(const QString& fileName, const TStoreFile& store, const JsonValue& content)
{
    // Checked before anything on disk is touched. The callers have already changed the memory by
    // now, so after a raise the new data is in use while the file still holds the old.
    if (!store.Blocked.isEmpty())
        throw EFileError(store.Blocked);
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(folder)));
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + content.ToCompact();
    QString reason;
    if (!SaveFileSafely(fileName, bytes, &reason))
        throw EFileError(QStringLiteral("Could not write %1 (%2).").arg(QDir::toNativeSeparators(fileName), reason));
}

}  // namespace

QString ScreenConnectMachinesFileName()
{
    return Env::AppConfigFolder() + QLatin1Char('/') + kMachinesFile;
}

QString ScreenConnectLinksFileName()
{
    return Env::AppConfigFolder() + QLatin1Char('/') + kLinksFile;
}

void LoadScreenConnectMachines()
{
    TState& s = State();
    if (s.Machines.Loaded)
        return;
    s.Machines.Loaded = true;
    LoadStoreFile(ScreenConnectMachinesFileName(), kMachinesFile, u"machines", JsonKind::Array, s.Machines,
                  [&](const JsonValue& file, const JsonValue& machines) {
                      s.StoredMachines = machines;
                      s.ImportedAt = JStr(file, u"imported_at");
                  });
}

JsonValue* StoredScreenConnectMachines()
{
    LoadScreenConnectMachines();
    TState& s = State();
    // The caller gets the live value, not a copy: changes made through the pointer show in later
    // calls, and references to its elements do not outlive a save.
    return s.StoredMachines ? &*s.StoredMachines : nullptr;
}

QString ScreenConnectImportedAt()
{
    LoadScreenConnectMachines();
    return State().ImportedAt;
}

void SaveScreenConnectMachines(JsonValue machines)
{
    TState& s = State();
    // Keeps a later load from putting the file's older content over these machines.
    s.Machines.Loaded = true;
    s.StoredMachines = std::move(machines);
    s.ImportedAt = IsoLocalText(CurrentClock()->Now());
    JsonValue file = JsonValue::Object();
    file.Add(QStringLiteral("imported_at"), JsonValue::String(s.ImportedAt));
    file.Add(QStringLiteral("machines"), *s.StoredMachines);
    WriteStoreFile(ScreenConnectMachinesFileName(), s.Machines, file);
}

// Stored order is kept: a stored machine gives way to the fresh one with its key, drops out when
// its key is in removedKeys, and otherwise stays; the remaining fresh machines follow. Stored A,
// B, C with fresh C, D and removed B gives A, the fresh C, then D. A key that is both fresh and
// removed is kept, because the fresh machines are looked up first.
void MergeScreenConnectMachines(const JsonValue* fresh, const QStringList& removedKeys)
{
    const JsonValue* stored = StoredScreenConnectMachines();
    QHash<QString, int> freshByKey;
    if (fresh && fresh->IsArray()) {
        for (int i = fresh->Count() - 1; i >= 0; --i)  // backwards, so the first one of a key wins
            if (fresh->At(i).IsObject())
                freshByKey.insert(JStr(fresh->At(i), u"key"), i);
    }
    QSet<QString> removed;
    for (const QString& key : removedKeys)
        removed.insert(AsciiLower(key));

    JsonValue result = JsonValue::Array();
    QSet<QString> taken;
    if (stored && stored->IsArray()) {
        for (int i = 0; i < stored->Count(); ++i) {
            const JsonValue& machine = stored->At(i);
            if (!machine.IsObject())
                continue;
            const QString key = JStr(machine, u"key");
            const auto it = freshByKey.constFind(key);
            if (it != freshByKey.constEnd()) {
                result.Append(fresh->At(*it));
                taken.insert(AsciiLower(key));
            } else if (!removed.contains(AsciiLower(key))) {
                result.Append(machine);
            }
        }
    }
    if (fresh && fresh->IsArray()) {
        for (int i = 0; i < fresh->Count(); ++i) {
            const JsonValue& machine = fresh->At(i);
            if (machine.IsObject() && !taken.contains(AsciiLower(JStr(machine, u"key"))))
                result.Append(machine);
        }
    }
    // stored points into the state that this call replaces, so it must not be used afterwards.
    SaveScreenConnectMachines(std::move(result));
}

bool MissesManyMachines(const JsonValue* fresh, int& missing)
{
    missing = 0;
    const JsonValue* stored = StoredScreenConnectMachines();
    QSet<QString> freshKeys;
    // Without a fresh array the set stays empty and each stored machine counts as missing.
    if (fresh && fresh->IsArray())
        for (int i = 0; i < fresh->Count(); ++i)
            if (fresh->At(i).IsObject())
                freshKeys.insert(JStr(fresh->At(i), u"key"));
    int count = 0;
    if (stored && stored->IsArray()) {
        for (int i = 0; i < stored->Count(); ++i) {
            const JsonValue& machine = stored->At(i);
            if (!machine.IsObject())
                continue;
            ++count;
            if (!freshKeys.contains(JStr(machine, u"key")))
                ++missing;
        }
    }
    // True from 20 stored machines on when more than half are missing: of 20 stored, 11 missing
    // gives 22 > 20 and true, 10 missing gives 20 > 20 and false. The caller gets the missing
    // count either way.
    return count >= 20 && missing * 2 > count;
}

// Decides only when each fetched element is an object with an "id:" key; otherwise the absence of
// an id proves nothing and the result is empty. An empty result can thus mean "none missing" or
// "cannot tell". An empty fetched array does pass, and then each non-empty id is reported.
QStringList MissingSessionKeys(const QStringList& ids, const JsonValue* fetched)
{
    if (!fetched || !fetched->IsArray())
        return {};
    QSet<QString> keys;
    for (int i = 0; i < fetched->Count(); ++i) {
        const JsonValue& machine = fetched->At(i);
        if (!machine.IsObject())
            return {};
        const QString key = JStr(machine, u"key");
        if (!key.startsWith(QLatin1String("id:")))
            return {};
        keys.insert(key);
    }
    QStringList missing;
    for (const QString& id : ids) {
        if (id.isEmpty())
            continue;
        // The id "AB12" becomes "id:ab12". Fetched keys are compared as they are, so they must
        // already be in lower case to be found.
        const QString key = QStringLiteral("id:") + AsciiLower(id);
        if (!keys.contains(key))
            missing.append(key);
    }
    return missing;
}

void LoadScreenConnectLinks()
{
    TState& s = State();
    // Comes before the Loaded test and the read, so that ScreenConnectLinks can dereference the
    // optional whatever becomes of the file.
    if (!s.LinksObject)
        s.LinksObject = JsonValue::Object();
    if (s.Links.Loaded)
        return;
    s.Links.Loaded = true;
    LoadStoreFile(ScreenConnectLinksFileName(), kLinksFile, u"links", JsonKind::Object, s.Links,
                  [&](const JsonValue&, const JsonValue& links) { s.LinksObject = links; });
}

const JsonValue& ScreenConnectLinks()
{
    LoadScreenConnectLinks();
    return *State().LinksObject;
}

QString ScreenConnectLinkOf(const QString& key)
{
    return JStr(ScreenConnectLinks(), key);
}

void SaveScreenConnectLink(const QString& key, const QString& value)
{
    LoadScreenConnectLinks();
    TState& s = State();
    JsonValue& links = *s.LinksObject;
    // Repeated until nothing is left under the key, so that the Add below leaves just one member.
    // With an empty value nothing is added, which is how a link is deleted.
    while (links.Remove(key)) {
    }
    if (!value.isEmpty())
        links.Add(key, JsonValue::String(value));
    JsonValue file = JsonValue::Object();
    file.Add(QStringLiteral("links"), links);
    WriteStoreFile(ScreenConnectLinksFileName(), s.Links, file);
}

namespace testing {

void ResetScreenConnectStores()
{
    // Forgets Loaded and Blocked as well, so the next access reads the files again. Pointers and
    // references handed out earlier must not be used after this.
    State() = TState();
}

}  // namespace testing

}  // namespace pelidor
