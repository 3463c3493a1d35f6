#pragma once
// Where a page keeps its profile text (the Documents profile "pelidor-profile.json", the
// Apps profile "pelidor-apps.json"): in a local file (TMockBackendStore), or on the
// program's own server as a named setting of the signed-in user (TServerStore), with a
// local copy that carries the user through times when the server cannot be reached and
// remembers changes that still have to be uploaded.
//
// The local copy of a server store is "<name>.json" in the folder "server" of the local
// data folder: one compact JSON object with "server", "version", "updated_at",
// "not_uploaded" and "text". While "not_uploaded" is true the text is a change the server
// has not accepted yet and "version" is the version it was built on. Every file is
// written under a temporary name and renamed into place. A copy that cannot be read, or
// that holds changes not yet accepted by another server, is kept as "<name>.json.bad"
// before a new copy takes its place.
//
// A change is sent with the version it was built on. When the server holds a newer one
// (saved from another computer meanwhile), the two are joined (core/ProfileMerge.h for
// the Documents profile) and the joined text is sent; ReloadNeeded tells the caller to
// load it again. A setting that cannot be joined keeps the server's text, and this
// computer's change is kept aside as "<name>.json.bad", logged and told. A change not accepted yet (server unreachable, API
// key refused) is sent again by the next load, and by ChangedAt once the server answers;
// one the server refused outright is logged, told, and not sent again by this store
// until the next save.
//
// Error texts of the stores begin in lower case: callers put them inside their own
// sentences ("Documents: could not read your settings: ...").

#include "core/ServerState.h"
#include "platform/Errors.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace pelidor {

class EProfileStore : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EProfileStore"; }
};

// The name the server reported for the signed-in user; any thread.
void SetSignedInName(const QString& name);
QString GetSignedInName();

class IProfileStore {
public:
    virtual ~IProfileStore() = default;
    // Where the profile is kept, for the user.
    virtual QString Where() = 0;
    // Reads the profile text.
    virtual bool Load(QString& text) = 0;
    virtual void Save(const QString& text) = 0;
    // Day count (local time) of the last change of the kept text; 0 when unknown.
    virtual double ChangedAt() = 0;
    virtual bool OnServer() const = 0;
    // True when the text kept differs from the one the caller last gave, because changes
    // made elsewhere were joined into it (or kept instead of it): the caller loads it
    // again. A load clears it.
    virtual bool ReloadNeeded() const { return false; }
};
using IProfileStorePtr = std::shared_ptr<IProfileStore>;

inline const QString kProfileFileName = QStringLiteral("pelidor-profile.json");
inline const QString kAppsFileName = QStringLiteral("pelidor-apps.json");

class TMockBackendStore final : public IProfileStore {
public:
    // Over "pelidor-profile.json" in the folder.
    explicit TMockBackendStore(const QString& folder);
    TMockBackendStore(const QString& folder, const QString& fileName);

    QString Folder() const { return FFolder; }

    QString Where() override;
    // A missing file gives false; an existing one (also an empty one) true.
    bool Load(QString& text) override;
    // Raises EFileError when the folder or the file cannot be written.
    void Save(const QString& text) override;
    double ChangedAt() override;
    bool OnServer() const override { return false; }

private:
    QString FFolder;
    QString FFileName;
};

// The local copy of a server store as read.
struct TLocalCopy {
    bool Found = false;
    QString Text;
    qint64 Version = -1;
    double UpdatedAt = 0;    // day count, 0 = unknown
    bool NotUploaded = false;
};

class TServerStore final : public IProfileStore {
public:
    // link is copied: later changes of the current link do not reach this store.
    TServerStore(const TServerLink& link, const QString& name, const QString& localFolder, const QString& localFile);

    QString Where() override;
    bool Load(QString& text) override;
    // Raises the server's refusal (EPelidorApi) after logging it; the change stays in the
    // copy, not uploaded.
    void Save(const QString& text) override;
    double ChangedAt() override;
    bool OnServer() const override { return true; }
    bool ReloadNeeded() const override { return FReload.load(); }

    // Puts this computer's profile file on the server; false when there is no file or it
    // is empty.
    bool UploadLocal(QString& text);

    bool Offline() const { return FOffline.load(); }
    QString CopyPath() const;
    // The copy for this store's server; Found is false for a missing, unreadable or
    // foreign copy.
    TLocalCopy ReadLocalCopy() const;

private:
    // A text as the server holds it (or as this store last knew it).
    struct TServerText {
        bool Found = false;
        QString Text;
        qint64 Version = -1;
        double UpdatedAt = 0;
    };
    // What the caller's texts are built on: the text it last loaded or saved as it was.
    struct TBase {
        qint64 Version = -1;
        double UpdatedAt = 0;
        QString Text;
        bool TextKnown = false;
    };
    enum class TSent { Unreachable, Accepted, Joined, KeptAside };

    void WriteLocalCopy(const QString& text, qint64 version, double updatedAt, bool notUploaded);
    bool PutToServer(const QString& text, qint64 baseVersion, qint64& version, double& updatedAt);
    // Sends the change `mine`, built on version `base`; `server` is the server's text when
    // already known. A server holding another version gets the two joined; one that
    // cannot be joined keeps its text while `mine` is kept aside. Writes the copy for
    // every outcome but Unreachable; the server's other errors go to the caller.
    TSent Send(const QString& mine, qint64 base, std::optional<TServerText> server, TServerText& kept);
    // The caller's base after `sent`: the text it gave now stands on the kept version.
    void Took(TSent sent, const QString& mine, const TServerText& kept);
    void Failed(const QString& text, const std::exception& e);

    TServerLink FLink;
    QString FName;
    QString FLocalFolder;
    QString FLocalFile;
    bool FLoaded = false;
    std::atomic<bool> FOffline{false};
    std::atomic<bool> FReload{false};
    TBase FBase;
    QString FRefusedText;  // the text the server refused outright; not sent again until the next save
    mutable std::mutex FMonitor;
};

// The local copy of the server's profile of that name ("documents", "apps").
QString ServerCopyPath(const QString& name);
// A server store when the current link is active, else a local store over the file.
IProfileStorePtr MakeProfileStore(const QString& name, const QString& localFolder, const QString& localFile);
// The folder of this computer's profile files: "ProfileFolder" of [Documents] in
// "this-computer.ini" when it names an existing folder (and is not "*local"), else the
// folder of "settings.ini".
QString ProfileFolder();
// Replaces both profiles on the server with this computer's files.
void UploadLocalProfiles(bool& documents, bool& apps);
// "Documents", "Apps", "Documents and Apps" for the copies with changes not yet
// uploaded; empty when none.
QString NotUploadedText();

}  // namespace pelidor
