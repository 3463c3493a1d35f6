#pragma once
// Updates: the program learns of new versions of itself and installs them on request. In
// Server mode the server hands out one release record; a newer one shows the update bar,
// and Update now downloads it into the updates folder, checks its size, its SHA-256 and its
// release signature (ReleaseSignature.h), and starts it with "--update", which replaces the
// installed copy through the install step. In Standalone mode the website's version file
// names the newest version and the Updates section leads to the download page.
//
// A version from outside counts as newer only when it is digits and dots (one to four
// parts, at most 40 characters): anything else offers nothing and names no file.
//
// The state lives with the main window (UpdateState); the module's checks and texts work
// without widgets so that tests drive them directly.

#include "app/update/VersionText.h"
#include "platform/Json.h"

#include <QString>
#include <functional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace pelidor {

class TMainForm;

struct TUpdateState {
    bool Known = false;   // a release record from the server arrived this run
    QString Version, Sha;
    qint64 Size = 0;
    QString Notes, By, At;
    bool Busy = false;    // a download and start of a new version is under way
    QString WebVersion;   // the website's newest version (Standalone mode)
    bool WebNewer = false;
    bool PublishUnsignedOk = false;  // the unsigned warning was shown; the next press publishes
    // The bar.
    QWidget* Bar = nullptr;
    QLabel* Text = nullptr;
    QPushButton* NowBtn = nullptr;
    QPushButton* LaterBtn = nullptr;
    // The Updates section.
    QLabel* StandaloneNote = nullptr;
    QWidget* WebRow = nullptr;
    QPushButton* WebBtn = nullptr;
    QWidget* Section = nullptr;
    QLabel* Info = nullptr;
    QPushButton* SettingsNowBtn = nullptr;
    QLabel* PublishDenied = nullptr;
    QWidget* PublishBox = nullptr;
    QLineEdit* PublishNotes = nullptr;
    QCheckBox* PublishTested = nullptr;
    QPushButton* PublishBtn = nullptr;
};

// The window's update state (made on first use).
TUpdateState& UpdateState(TMainForm& form);
bool UpdateBusy(TMainForm& form);

// ---- the module ----------------------------------------------------------------------
// The product website (https; a build setting, PELIDOR_WEBSITE) and its host name.
QString WebsiteAddress();
QString WebsiteHost();
QString UpdatesFolder();
// The download of a version; empty for a version that is not digits and dots.
QString UpdateFilePath(const QString& version);
// Deletes every "Pelidor-*" directly in the updates folder; never raises.
void TidyUpdates();
// 64 lower-case hex digits; raises when the file cannot be read.
QString FileSha256(const QString& file);
// Checks a download against the record (size 0: no size check) and the release signature,
// whose version must be the record's; a bad file is deleted.
std::pair<bool, QString> VerifyDownload(const QString& file, const QString& sha, qint64 size, const QString& version);
// Starts the verified file of the version with "--update" (mode 0755 first), through
// pkexec when an all-users copy is installed and this copy is not elevated; the elevated
// side then checks the release signature and version again on its own copy of the file.
std::pair<bool, QString> StartNewVersion(const QString& file, const QString& version);
// The website's version file; raises with a sentence.
JsonValue FetchVersionFile();
bool IsTrustedSignature(const QString& file);

// ---- texts ---------------------------------------------------------------------------
// The first 16 characters with "T" as a blank, then " UTC".
QString PublishedTimeText(const QString& at);
QString UpdateInfoText(const TUpdateState& state);
// The bar's text for a newer release.
QString UpdateBarText(const TUpdateState& state);
QString StandaloneNoteText(const TUpdateState& state, bool showServerFields);
QString AboutVersionText();

// ---- the window's update logic ------------------------------------------------------
void UpdateTimerTick(TMainForm& form);
void CheckForUpdate(TMainForm& form, bool manual);
void CheckWebsiteVersion(TMainForm& form, bool manual);
void UpdateNowClick(TMainForm& form);
void DownloadPageClick(TMainForm& form);
// Takes a release record into the state.
void TakeReleaseRecord(TUpdateState& state, const JsonValue& record);

// ---- the bar, the section, publishing and About -------------------------------------
void BuildUpdateBar(TMainForm& form);
void RefreshUpdateBar(TMainForm& form);
// The room at the bar's right that the top bar's own pieces take (pixels); nothing without a bar.
void SetUpdateBarPadding(TMainForm& form, int padding);
void LaterClick(TMainForm& form);
void BuildUpdatesSection(TMainForm& form, QWidget* parent);
void RefreshUpdatesSection(TMainForm& form);
void CheckNowClick(TMainForm& form);
void PublishTestedChange(TMainForm& form);
void PublishClick(TMainForm& form);
void BuildAboutSection(TMainForm& form, QWidget* parent);
void WebsiteLinkClick(TMainForm& form);

// Puts the update parts into the window and switches the Settings page's update sections on.
void InstallUpdates();

namespace testing {
void SetWebsiteAddress(const QString& address);  // empty: the built-in one
// This program file as publishing sees it (empty: the real one).
void SetPublishedProgram(const QString& file);
}  // namespace testing

}  // namespace pelidor
