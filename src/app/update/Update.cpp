// The update checks, the download and its checks, and the start of the new version.

#include "app/update/Update.h"

#include "app/MainForm.h"
#include "app/Startup.h"
#include "app/install/Install.h"
#include "app/update/ReleaseSignature.h"
#include "app/update/VersionFetch.h"
#include "core/Api.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "platform/Clock.h"
#include "platform/Env.h"
#include "platform/Text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <mutex>

#ifndef PELIDOR_WEBSITE
#define PELIDOR_WEBSITE "https://pelidorion.quorvane.com"
#endif

namespace pelidor {

namespace {

// Half an hour in milliseconds. A tick does not mean a check; UpdateTimerTick decides whether one
// is due.
constexpr int kTickInterval = 30 * 60000;

// Guards gTestWebsite, since the address is also read by background jobs (FetchVersionFile).
std::mutex gWebsiteLock;
QString gTestWebsite;

const QString kThis = QString::fromLatin1(ProgramVersionText);

}  // namespace

// Makes the state on first use and keeps it in the form's slot, so callers get a valid reference
// in any order of calls.
TUpdateState& UpdateState(TMainForm& form)
{
    std::shared_ptr<TUpdateState>& slot = form.UpdateSlot();
    if (!slot)
        slot = std::make_shared<TUpdateState>();
    return *slot;
}

// Looks at the slot directly, so that asking does not create a state; without one, nothing is
// running.
bool UpdateBusy(TMainForm& form)
{
    return form.UpdateSlot() && form.UpdateSlot()->Busy;
}

QString WebsiteAddress()
{
    std::lock_guard<std::mutex> lock(gWebsiteLock);
    return gTestWebsite.isEmpty() ? QStringLiteral(PELIDOR_WEBSITE) : gTestWebsite;
}

QString WebsiteHost()
{
    return QUrl(WebsiteAddress()).host();
}

// Gives just the path; UpdateNowClick makes the folder before it downloads.
QString UpdatesFolder()
{
    return Env::AppDataFolder() + QStringLiteral("/updates");
}

QString UpdateFilePath(const QString& version)
{
    // The version comes from the server and becomes part of a file name, so a text that
    // IsPlainVersion refuses gives an empty path.
    if (!IsPlainVersion(version))
        return {};
    return UpdatesFolder() + QStringLiteral("/Pelidor-") + version;
}

// Deletes downloads by their name pattern and leaves other files and subfolders alone. It must not
// run between a download and the start of the new version, as the fresh file has such a name too.
void TidyUpdates()
{
    const QString folder = UpdatesFolder();
    try {
        QDir dir(folder);
        if (!dir.exists())
            return;
        const QStringList names =
            dir.entryList({QStringLiteral("Pelidor-*")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names)
            QFile::remove(dir.filePath(name));
    } catch (const std::exception& e) {
        // Tidying is a side job: an error is logged and does not stop the caller.
        WriteLog(QStringLiteral("Update: could not tidy ") + folder + QStringLiteral(" (") +
                 QString::fromUtf8(e.what()) + QStringLiteral(")."));
    }
}

QString FileSha256(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("%1 could not be read (%2).").arg(file, in.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the device to its end piece by piece, so the whole file is not held in memory. A read
    // error raises just like a failed open, so a partial hash is not returned.
    if (!hash.addData(&in))
        throw EFileError(QStringLiteral("%1 could not be read (%2).").arg(file, in.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

// Checks a download from cheap to costly: existence, size, checksum, then signature with version.
// The first mismatch sets the message, and a set message means the file is deleted. A file that
// cannot be read for the checksum raises EFileError instead of returning a result.
std::pair<bool, QString> VerifyDownload(const QString& file, const QString& sha, qint64 size, const QString& version)
{
    const QFileInfo info(file);
    if (!info.exists())
        return {false, QStringLiteral("The download is missing.")};
    QString message;
    // A size of 0 or less means no size to compare, and the checksum decides. With a stated size
    // of 5000 and a file of 4000 bytes, the hash is not even computed.
    if (size <= 0 || size == info.size()) {
        const QString expected = sha.trimmed();
        QString signedVersion;
        if (expected.isEmpty())
            message = QStringLiteral("The server sent no checksum for this version.");
        else if (FileSha256(file).compare(expected, Qt::CaseInsensitive) != 0)
            message = QStringLiteral("The download does not match the checksum from the server.");
        else if (!VerifyReleaseSignature(file, &signedVersion) || signedVersion != version.trimmed())
            message = QStringLiteral("The download is not signed with the Pelidorion release key.");
    } else {
        message = QStringLiteral("The download has %1 bytes; the server said %2.").arg(info.size()).arg(size);
    }
    if (message.isEmpty())
        return {true, {}};
    WriteLog(QStringLiteral("Update: ") + message + QStringLiteral(" The file is deleted."));
    QFile::remove(file);
    return {false, message};
}

// Starts the downloaded file with --update, either directly or with administrator rights when an
// all-users copy is installed and this process lacks them. True means the new version is taking
// over; otherwise the second value is a sentence for the user.
std::pair<bool, QString> StartNewVersion(const QString& file, const QString& version)
{
    const bool elevate = IsInstalled(ikAllUsers) && !InstallSystem().Elevated();
    WriteLog(QStringLiteral("Update: starting ") + file + QStringLiteral(" --update") +
             (elevate ? QStringLiteral(" with administrator rights") : QString()) + QStringLiteral("."));
    // A downloaded file normally has no execute bit. This sets mode 755: the owner may write,
    // everybody may read and start it.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QString error;
    if (!elevate) {
        if (InstallSystem().Start(file, {QStringLiteral("--update")}, false, &error, {}))
            return {true, {}};
    } else {
        // The elevated copy replaces the all-users copy and leaves starting it to this
        // one, which waits for it: as for an install for all users, the installed copy
        // takes over and this one quits.
        // As root, the installed copy checks the release signature of what is started.
        InstallSystem().ReleaseInstance();
        // Names the installed program and the expected version for the check made with
        // administrator rights; the direct start passes an empty one.
        const TReleaseCheck check{InstalledExe(ikAllUsers), version.trimmed()};
        if (InstallSystem().Start(file, {QStringLiteral("--update")}, true, &error, check)) {
            // A successful start alone does not prove the replacement, so the installed version
            // must now be higher than the one running.
            if (CompareVersions(InstalledVersion(ikAllUsers), QString::fromLatin1(ProgramVersion)) > 0) {
                InstallSystem().AskInstanceToQuit();
                StartAsUser(InstalledExe(ikAllUsers));
                return {true, {}};
            }
            error = QStringLiteral("the installed copy was not replaced");
        }
        // Reached when the elevated update did not succeed. This process goes on running, so it
        // takes back what ReleaseInstance gave up.
        InstallSystem().TakeInstance();
    }
    QString message;
    // Depends on the wording of the error from Start; if that text changes, the user gets the
    // general message below.
    if (elevate && error.contains(QLatin1String("password was not given")))
        message = QStringLiteral("Pelidorion is installed for all users, so the update needs administrator rights. "
                                 "It was not started.");
    else
        message = QStringLiteral("The new version could not be started (") + error + QStringLiteral(").");
    WriteLog(QStringLiteral("Update: ") + message);
    return {false, message};
}

JsonValue FetchVersionFile()
{
    const QByteArray body = FetchVersionBody(WebsiteAddress() + QStringLiteral("/download/version.json"));
    try {
        JsonValue answer = JsonValue::Parse(body);
        // Valid JSON that is not an object falls through to the same exception as text that does
        // not parse.
        if (answer.IsObject())
            return answer;
    } catch (const std::exception&) {
    }
    throw Exception(QStringLiteral("The website's version file was not readable."));
}

// Asks just whether the signature holds; which version was signed does not matter here, unlike in
// VerifyDownload.
bool IsTrustedSignature(const QString& file)
{
    return VerifyReleaseSignature(file);
}

// Overwrites all fields of the server record, so nothing of an older release is left behind. Known
// means that the server has answered; that it hands out no version shows as an empty Version.
void TakeReleaseRecord(TUpdateState& state, const JsonValue& record)
{
    state.Known = true;
    state.Version = JStr(record, u"version");
    state.Sha = JStr(record, u"sha256");
    state.Size = JInt(record, u"size");
    state.Notes = JStr(record, u"notes");
    state.By = JStr(record, u"published_by");
    state.At = JStr(record, u"published_at");
}

// ---- the window's logic --------------------------------------------------------------

void UpdateTimerTick(TMainForm& form)
{
    QTimer* timer = form.UpdateTimer();
    // An interval other than kTickInterval marks the first tick. It sets the regular pace and
    // clears old downloads once, unless an update is using the folder.
    if (timer && timer->interval() != kTickInterval) {
        timer->setInterval(kTickInterval);
        if (!UpdateBusy(form))
            TidyUpdates();
    }
    if (form.IsPopOut() || UpdateBusy(form))
        return;
    const QDateTime last = form.UpdLastCheck();
    // The limit is 23 hours, so a last check at 09:00 is due again from 08:00 the next day. The
    // absolute value keeps a clock that was set far back from holding up checks until it catches
    // up.
    if (last.isValid() && std::abs(last.secsTo(CurrentClock()->Now())) < 23 * 3600)
        return;
    CheckForUpdate(form, false);
}

namespace {

// The status callback of a check: only failures count; they are logged, and a manual
// check shows them.
TStatusProc CheckFailed(TMainForm* owner, bool manual, const QString& logHead, const QString& statusHead)
{
    return [owner, manual, logHead, statusHead](const QString& text, bool isError) {
        if (!isError)
            return;
        owner->LogLine(logHead + text);
        if (manual)
            owner->ShowStatus(statusHead + text, true);
    };
}

}  // namespace

// Asks the server for its latest release, or the website when the program is not in Server mode. A
// check started by the timer stays quiet apart from the log and the refreshed bar; a manual one
// also shows its result as status.
void CheckForUpdate(TMainForm& form, bool manual)
{
    if (!form.Settings().IsServer()) {
        CheckWebsiteVersion(form, manual);
        return;
    }
    // Noted before the answer arrives, so a failed check also counts and the timer does not retry
    // it every half hour.
    form.UpdLastCheck() = CurrentClock()->Now();
    TMainForm* owner = &form;
    RunApi(
        form.Settings(), form.Alive(),
        [](TPelidorApi& api) -> std::optional<JsonValue> { return api.GetLatestRelease(); },
        [owner, manual](JsonValue* answer) {
            TUpdateState& state = UpdateState(*owner);
            TakeReleaseRecord(state, answer ? *answer : JsonValue());
            owner->LogLine(QStringLiteral("Update check: the server hands out ") +
                           (state.Version.isEmpty() ? QStringLiteral("no version") : state.Version) +
                           QStringLiteral("; this is ") + kThis + QStringLiteral("."));
            if (manual)
                owner->ShowStatus(IsNewerVersion(state.Version)
                                      ? QStringLiteral("Pelidorion ") + state.Version +
                                            QStringLiteral(" is ready. Press Update now at the top.")
                                      : QStringLiteral("Pelidorion is up to date (") + kThis + QStringLiteral(")."),
                                  false);
            RefreshUpdateBar(*owner);
            RefreshUpdatesSection(*owner);
        },
        CheckFailed(owner, manual, QStringLiteral("Update check failed: "),
                    QStringLiteral("Could not check for updates: ")));
}

// Fills WebVersion and WebNewer and leaves the server's release record as it is, so the two
// sources do not mix.
void CheckWebsiteVersion(TMainForm& form, bool manual)
{
    form.UpdLastCheck() = CurrentClock()->Now();
    if (manual)
        form.ShowStatus(QStringLiteral("Asking the Pelidorion website for the newest version..."), false);
    TMainForm* owner = &form;
    // Needs no server settings, hence the plain background call instead of RunApi.
    RunInBackground(
        form.Alive(), []() -> std::optional<JsonValue> { return FetchVersionFile(); },
        [owner, manual](JsonValue* answer) {
            TUpdateState& state = UpdateState(*owner);
            state.WebVersion = answer ? JStr(answer, u"version") : QString();
            state.WebNewer = IsNewerVersion(state.WebVersion);
            owner->LogLine(QStringLiteral("Update check (website): the newest version is ") +
                           (state.WebVersion.isEmpty() ? QStringLiteral("unknown") : state.WebVersion) +
                           QStringLiteral("; this is ") + kThis + QStringLiteral("."));
            if (manual)
                owner->ShowStatus(state.WebNewer ? QStringLiteral("Pelidorion ") + state.WebVersion +
                                                       QStringLiteral(" is on the website. Press Download the new "
                                                                      "version.")
                                                 : QStringLiteral("Pelidorion is up to date (") + kThis +
                                                       QStringLiteral(")."),
                                  false);
            RefreshUpdateBar(*owner);
            RefreshUpdatesSection(*owner);
        },
        CheckFailed(owner, manual, QStringLiteral("Update check (website) failed: "),
                    QStringLiteral("Could not reach the Pelidorion website: ")));
}

namespace {

// The buttons may be null, in which case there is nothing to switch.
void SetBarButtonsEnabled(TUpdateState& state, bool enabled)
{
    for (QPushButton* button : {state.NowBtn, state.LaterBtn})
        if (button)
            button->setEnabled(enabled);
}

void SetBarText(TUpdateState& state, const QString& text)
{
    if (state.Text) {
        state.Text->setText(text);
        state.Text->setToolTip(text);
    }
}

// The common end of a failed update. Busy is cleared before the refresh, because texts such as
// UpdateInfoText say "Updating to" as long as it is set.
void UpdateFailed(TMainForm& form, const QString& barText, const QString& status)
{
    TUpdateState& state = UpdateState(form);
    state.Busy = false;
    SetBarText(state, barText);
    SetBarButtonsEnabled(state, true);
    form.ShowStatus(status, true);
    RefreshUpdatesSection(form);
}

}  // namespace

// Runs the whole update: lock the bar, then download and verify in the job, then start the new
// version from the done callback. Failures of the job and of the start both end in UpdateFailed,
// which makes the buttons usable again. Outside Server mode it just opens the download page.
void UpdateNowClick(TMainForm& form)
{
    if (!form.Settings().IsServer()) {
        DownloadPageClick(form);
        return;
    }
    TUpdateState& state = UpdateState(form);
    // Ignores a second press during an update, and a version that is not newer than this one.
    if (state.Busy || !IsNewerVersion(state.Version))
        return;
    // Holds off the timer's checks and tidying. After a successful start it stays set, since this
    // program is about to close.
    state.Busy = true;
    // Copies, because a check that finishes during the download may overwrite the state; the file
    // is compared with the record that was offered when the button was pressed.
    const QString version = TrimText(state.Version), sha = state.Sha;
    const qint64 size = state.Size;
    const QString target = UpdateFilePath(version);
    form.LogLine(QStringLiteral("Update now pressed: downloading ") + version + QStringLiteral("."));
    SetBarButtonsEnabled(state, false);
    SetBarText(state, QStringLiteral("Downloading Pelidorion ") + version + QStringLiteral("..."));
    if (state.Bar)
        state.Bar->show();
    RefreshUpdatesSection(form);
    TMainForm* owner = &form;
    RunApi(
        form.Settings(), form.Alive(),
        [version, sha, size, target](TPelidorApi& api) -> std::optional<JsonValue> {
            if (!QDir().mkpath(UpdatesFolder()))
                throw EFileError(QStringLiteral("The folder %1 could not be made.").arg(UpdatesFolder()));
            // Must come before the download: afterwards it would delete the new file as well.
            TidyUpdates();
            api.DownloadRelease(version, target);
            const auto [ok, message] = VerifyDownload(target, sha, size, version);
            // VerifyDownload reports by return value; raising turns its message into a failure of
            // the job.
            if (!ok)
                throw Exception(message);
            // The result carries no data, and the done callback does not read it.
            return JsonValue::Parse(QStringLiteral("{}"));
        },
        [owner, version, target](JsonValue*) {
            TUpdateState& state = UpdateState(*owner);
            owner->LogLine(QStringLiteral("Update: ") + version + QStringLiteral(" downloaded and checked (SHA-256 matches)."));
            SetBarText(state, QStringLiteral("Installing Pelidorion ") + version +
                                  QStringLiteral(". Pelidorion closes and opens again in a moment."));
            const auto [started, message] = StartNewVersion(target, version);
            // When the start succeeded nothing is left to do here; the bar keeps saying that the
            // program is about to close.
            if (!started)
                UpdateFailed(*owner, QStringLiteral("The update did not start: ") + message, message);
        },
        [owner](const QString& text, bool isError) {
            if (!isError)
                return;
            owner->LogLine(QStringLiteral("Update failed: ") + text);
            UpdateFailed(*owner, QStringLiteral("The update failed: ") + text,
                         QStringLiteral("The update failed: ") + text);
        });
}

// Opens the website's download section and tells the user what to do there; the program itself
// downloads nothing on this path.
void DownloadPageClick(TMainForm& form)
{
    const QString page = WebsiteAddress() + QStringLiteral("/#download");
    form.LogLine(QStringLiteral("Download the new version pressed: opening ") + page + QStringLiteral("."));
    if (OpenUrl(page))
        form.ShowStatus(QStringLiteral("Download the pelidor program file from the website and start it once: it "
                                       "replaces this version and keeps your settings."),
                        false);
    else
        form.ShowStatus(QStringLiteral("Could not open the web browser. Download the new version from ") +
                            WebsiteAddress(),
                        true);
}

// ---- texts -----------------------------------------------------------------------------

QString PublishedTimeText(const QString& at)
{
    // Keeps 16 characters, so YYYY-MM-DDTHH:MM:SS becomes YYYY-MM-DD HH:MM. The time is labelled
    // UTC without conversion, so it has to arrive as UTC.
    return at.left(16).replace(u'T', u' ') + QStringLiteral(" UTC");
}

// The order of the cases matters: a running update hides everything else, then comes "not asked
// yet", then "no version", and only then are the fields of the record used.
QString UpdateInfoText(const TUpdateState& state)
{
    if (state.Busy)
        return QStringLiteral("Updating to ") + state.Version + QStringLiteral("...");
    const QString head = QStringLiteral("This is version ") + kThis + QStringLiteral(". ");
    if (!state.Known)
        return head + QStringLiteral("Pelidorion asks the server for a new version a minute after the start and then "
                                     "about once a day, and always asks you before it updates.");
    if (state.Version.isEmpty())
        return head + QStringLiteral("The server has no version to hand out yet.");
    QString text = head + QStringLiteral("The server hands out ") + state.Version;
    if (!state.By.isEmpty()) {
        text += QStringLiteral(" (published by ") + state.By;
        // The time appears only together with the publisher, inside the same brackets.
        if (!state.At.isEmpty())
            text += QStringLiteral(", ") + PublishedTimeText(state.At);
        text += u')';
    }
    return text + (IsNewerVersion(state.Version) ? QStringLiteral(", which is newer. Press Update now to install it.")
                                                 : QStringLiteral(". You are up to date."));
}

// Does not test whether the version is newer or even present; the caller decides whether the bar
// is shown.
QString UpdateBarText(const TUpdateState& state)
{
    QString text = QStringLiteral("Pelidorion ") + state.Version + QStringLiteral(" is ready (you have ") + kThis +
                   QStringLiteral(").");
    if (!state.Notes.isEmpty())
        text += QStringLiteral(" New: ") + state.Notes;
    return text;
}

// The hint to connect goes first: with showServerFields set, a newer version on the website is not
// mentioned.
QString StandaloneNoteText(const TUpdateState& state, bool showServerFields)
{
    if (showServerFields)
        return QStringLiteral("Updates and Publish show here once Pelidorion is connected to the server: press "
                              "Connect on the Server tab.");
    if (state.WebNewer)
        return QStringLiteral("This is version ") + kThis + QStringLiteral(". Pelidorion ") + state.WebVersion +
               QStringLiteral(" is on the website. ");
    return QStringLiteral("Updates: new versions come from the Pelidorion server, so they show here in Server mode. "
                          "In Standalone mode, install a newer pelidor program file by starting it once.");
}

QString AboutVersionText()
{
    // Ends in "Website:" because BuildAboutSection puts the link label right after it in the same
    // row.
    return QStringLiteral("Pelidorion ") + kThis + QStringLiteral("   \u00B7   Website:");
}

namespace testing {
// An empty address brings back the built-in one.
void SetWebsiteAddress(const QString& address)
{
    std::lock_guard<std::mutex> lock(gWebsiteLock);
    gTestWebsite = address;
}
}  // namespace testing

}  // namespace pelidor
