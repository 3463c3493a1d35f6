#pragma once
// Where a page keeps its profile text (the Documents profile "pelidor-profile.json", the
// Apps profile "pelidor-apps.json"): in a local file (TMockBackendStore), or on the
// program's own server as a named setting of the signed-in user (TServerStore), with a
// local copy that carries the user through times when the server cannot be reached and
// remembers changes that still have to be uploaded.
//
// The local copy of a server store is "<name>.json" in the folder "server" of the local
// data folder: one compact JSON object with "server", "version", "updated_at",
// "not_uploaded" and "text", and "refused" (the server's reason) while the server
// refuses the pending change. Every file is written under a temporary name and renamed
// into place. A copy that cannot be read, or that holds changes not yet accepted by
// another server, is kept as "<name>.json.bad" before a new copy takes its place.
//
// Error texts of the stores begin in lower case: callers put them inside their own
// sentences ("Documents: could not read your settings: ...").

#include "core/ServerState.h"
#include "platform/Errors.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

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
    QString Refused;         // the server's refusal of the pending change; empty otherwise
};

class TServerStore final : public IProfileStore {
public:
    // link is copied: later changes of the current link do not reach this store.
    TServerStore(const TServerLink& link, const QString& name, const QString& localFolder, const QString& localFile);

    QString Where() override;
    bool Load(QString& text) override;
    void Save(const QString& text) override;
    double ChangedAt() override;
    bool OnServer() const override { return true; }

    // Puts this computer's profile file on the server; false when there is no file or it
    // is empty.
    bool UploadLocal(QString& text);

    bool Offline() const { return FOffline.load(); }
    // Why the server refused the change the copy still holds (empty when it did not).
    // Such a change is sent again only with the next Save.
    QString Refusal() const;
    QString CopyPath() const;
    // The copy for this store's server; Found is false for a missing, unreadable or
    // foreign copy.
    TLocalCopy ReadLocalCopy() const;

private:
    void WriteLocalCopy(const QString& text, qint64 version, double updatedAt, bool notUploaded,
                        const QString& refused = {});
    bool PutToServer(const QString& text, qint64& version, double& updatedAt);
    // PutToServer, then the copy: accepted (not_uploaded false) or refused (the reason
    // recorded, the error raised). False when the server cannot be reached.
    bool Upload(const QString& text, const TLocalCopy& known, double& updatedAt);

    TServerLink FLink;
    QString FName;
    QString FLocalFolder;
    QString FLocalFile;
    bool FLoaded = false;
    std::atomic<bool> FOffline{false};
    mutable std::mutex FMonitor;
    mutable std::mutex FRefusalLock;
    QString FRefusal;
};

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
