// Bringing ScreenConnect machines in: report files picked by the technician, a live read
// through ScreenConnect's RESTful API (the button, the Settings page and the hourly
// timer), and the Settings page's handling of the ScreenConnect secret.

#include "workbench/alerts/AlertsPage.h"

#include "app/PageWindow.h"
#include "app/settings/SettingsPageRules.h"
#include "computers/ComputerStore.h"
#include "core/Api.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "core/Secrets.h"
#include "core/Settings.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "sources/ScreenConnectLive.h"
#include "sources/ScreenConnectMatch.h"
#include "sources/ScreenConnectReport.h"
#include "sources/ScreenConnectRows.h"
#include "sources/ScreenConnectStore.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>

namespace pelidor {

// The picker is returned by reference, so other code can put its own function in place of the
// dialog. An empty function counts as nothing picked.
TScReportPicker& ScReportPicker()
{
    static TScReportPicker picker = [](TPageWindow& form) {
        return QFileDialog::getOpenFileNames(
            &form, QStringLiteral("Pick the ScreenConnect report exports (Machine Inventory and Access Session List)"),
            QString(), QStringLiteral("CSV files (*.csv);;All files (*)"));
    };
    return picker;
}

void TAlertsPage::ScImportClick()
{
    QStringList paths;
    FForm.SetModalDialog(true);
    // The modal state must be ended on both ways out, otherwise the window would go on believing
    // that a dialog is open. The exception itself is passed on.
    try {
        if (ScReportPicker())
            paths = ScReportPicker()(FForm);
    } catch (...) {
        FForm.SetModalDialog(false);
        throw;
    }
    FForm.SetModalDialog(false);
    if (!paths.isEmpty())
        ImportScReports(paths);
}

// Takes one of two ways: where ScreenConnect data comes from the backend, the file texts are sent
// there and the server does the matching; otherwise the files are parsed here and stored by
// ScStoreMachines.
void TAlertsPage::ImportScReports(const QStringList& paths)
{
    if (ScreenConnectFromSource()) {
        // Every file is read before anything is sent.
        JsonValue files = JsonValue::Array();
        for (const QString& path : paths) {
            QString text;
            try {
                text = ReadUtf8File(path);
            } catch (const std::exception& e) {
                FForm.ShowStatus(QStringLiteral("Cannot read the report: ") + ExceptionMessage(e) +
                                     QStringLiteral(" (close it in Excel first)"),
                                 true);
                // One unreadable file ends the whole import, so the backend does not get part of a
                // set.
                return;
            }
            JsonValue file = JsonValue::Object();
            // Only the file name goes to the backend, not the technician's folder path.
            file.Add(QStringLiteral("name"), JsonValue::String(QFileInfo(path).fileName()));
            file.Add(QStringLiteral("text"), JsonValue::String(text));
            files.Append(std::move(file));
        }
        JsonValue upload = JsonValue::Object();
        upload.Add(QStringLiteral("files"), std::move(files));
        const QString body = upload.ToCompactText();
        FForm.ShowStatus(QStringLiteral("Sending the ScreenConnect reports to the backend..."), false);
        // The answer can arrive after the page is gone; the QPointer is null then and the answer
        // is dropped.
        QPointer<TAlertsPage> self(this);
        // The request text is captured by value, because this method has returned by the time the
        // call runs.
        FForm.RunApi([body](TPelidorApi& api) -> std::optional<JsonValue> { return api.ImportScreenConnect(body); },
                     [self](JsonValue* answer) {
                         if (!self)
                             return;
                         self->ServerScDone(QStringLiteral("Imported %1 ScreenConnect machines: %2 matched to "
                                                           "Syncro, %3 not in Syncro, %4 to check.")
                                                .arg(JInt(answer, u"machines"))
                                                .arg(JInt(answer, u"matched"))
                                                .arg(JInt(answer, u"not_in_syncro"))
                                                .arg(JInt(answer, u"ambiguous")));
                         self->FForm.LogLine(QStringLiteral("ScreenConnect reports sent to the backend"));
                     });
        return;
    }
    JsonValue machines;
    try {
        // The reports are parsed in full before anything is stored, so a failure here leaves the
        // kept machines as they were.
        machines = ImportScreenConnectReports(paths);
    } catch (const std::exception& e) {
        FForm.ShowStatus(QStringLiteral("Cannot import: ") + ExceptionMessage(e), true);
        FForm.LogLine(QStringLiteral("ScreenConnect import failed: ") + ExceptionMessage(e));
        return;
    }
    // With this verb ScStoreMachines replaces the kept machines without its check for missing
    // ones, which is meant for live reads.
    ScStoreMachines(std::move(machines), QStringLiteral("Imported"));
}

void TAlertsPage::ServerScDone(const QString& status)
{
    // The reads start first, so that their "Loading..." does not hide the outcome.
    FForm.RefreshComputers();
    // Both lists are fetched again because the server's matching changed its data, not what this
    // program holds.
    ScReloadFromBackend();
    FForm.ShowStatus(status, false);
}

// A quiet read leaves out the hint about missing settings and the progress message. Errors are
// still shown and logged, so the timer's failures do not go unnoticed.
void TAlertsPage::StartScreenConnectPull(bool quiet)
{
    QPointer<TAlertsPage> self(this);
    if (ScreenConnectFromSource()) {
        // The server reads; its answer is shown also for a quiet read.
        FForm.RunApi([](TPelidorApi& api) -> std::optional<JsonValue> { return api.SyncScreenConnect(); },
                     [self](JsonValue* answer) {
                         if (!self)
                             return;
                         self->ServerScDone(QStringLiteral("Read %1 ScreenConnect machines: %2 not in Syncro, "
                                                           "%3 to check.")
                                                .arg(JInt(answer, u"machines"))
                                                .arg(JInt(answer, u"not_in_syncro"))
                                                .arg(JInt(answer, u"ambiguous")));
                     });
        return;
    }
    // A second read is dropped while one is running, for instance when the button is pressed
    // during the timer's read.
    if (FScPulling)
        return;
    // Copies are taken here, before the work moves to the background, so that the worker does not
    // touch the window or its settings.
    const QString server = FForm.Settings().ScreenConnectServer;
    const QString secret = FForm.Settings().ScreenConnectSecret;
    if (TrimText(server).isEmpty() || secret.isEmpty()) {
        if (!quiet)
            FForm.ShowStatus(QStringLiteral("Set the ScreenConnect Cloud instance and the ScreenConnect RESTful API "
                                            "secret in Settings first."),
                             true);
        return;
    }
    // Set before the start and cleared in the result and the error callback below. A new way for
    // the read to end must clear it too, or no further local read would start.
    FScPulling = true;
    RunInBackground(
        FForm.Alive(),
        [server, secret]() -> std::optional<JsonValue> {
            JsonValue result = JsonValue::Object();
            // The machines are wrapped in an object so that the result callback can fetch them
            // with JArr, which also checks that they are an array.
            result.Add(QStringLiteral("machines"), PullScreenConnectSessions(server, secret, QString()));
            return result;
        },
        [self](JsonValue* result) {
            if (!self)
                return;
            // Cleared before the machines are stored, so that trouble while storing cannot block
            // later reads.
            self->FScPulling = false;
            // ScStoreMachines takes its argument by value, so the array is copied out of the
            // result, which belongs to the background call.
            if (const JsonValue* machines = JArr(result, u"machines"))
                self->ScStoreMachines(*machines, QStringLiteral("Read"));
        },
        [self, quiet](const QString& text, bool isError) {
            if (!self)
                return;
            // This callback receives errors and progress alike. Progress must leave FScPulling
            // set, as the read is still running.
            if (isError) {
                self->FScPulling = false;
                self->FForm.LogLine(QStringLiteral("ScreenConnect live read failed: ") + text);
                self->FForm.ShowStatus(QStringLiteral("ScreenConnect: ") + text, true);
            } else if (!quiet) {
                self->FForm.ShowStatus(QStringLiteral("Reading ScreenConnect..."), false);
            }
        });
}

// Stores the machines, matches them with the computers and then updates the grid and the status.
// The steps build on each other: matching works on the stored list, and the grid and the counts
// use what the matching found.
void TAlertsPage::ScStoreMachines(JsonValue machines, const QString& verb)
{
    try {
        int missing = 0;
        // The verb is more than display text: "Read" turns on the check for a read that lacks many
        // of the kept machines. Such a read is merged instead of saved over the list, so a partial
        // answer does not remove machines. Rewording the verb at the caller would switch this off.
        if (SameTextAscii(verb, u"Read") && MissesManyMachines(&machines, missing)) {
            FForm.LogLine(QStringLiteral("ScreenConnect read misses %1 of the machines kept here; nothing removed this "
                                         "time")
                              .arg(missing));
            MergeScreenConnectMachines(&machines, {});
        } else {
            // The pointer given to MissesManyMachines is no longer needed here, so the array can
            // be moved instead of copied.
            SaveScreenConnectMachines(std::move(machines));
        }
    } catch (const std::exception& e) {
        // Nothing was stored, so matching and the success message are skipped.
        FForm.ReportError(QStringLiteral("Saving screenconnect.json"), e);
        return;
    }
    TComputerStore& store = ComputerStore();
    // Without a computer list there is nothing to match against; the machines stay stored all the
    // same.
    if (store.HasData()) {
        try {
            MatchScreenConnect(StoredScreenConnectMachines(), store.Computers());
        } catch (const std::exception& e) {
            // A failed match does not end the method: the machines are already saved, and the grid
            // should show them.
            FForm.ReportError(QStringLiteral("Matching ScreenConnect machines"), e);
        }
    }
    FillScGrid();
    // The list is asked for before the outcome is shown, so that its "Loading..." does
    // not hide it.
    FForm.RefreshComputers();
    // The count is taken from the store, because the argument may have been moved away. After a
    // merge it also includes kept machines that the read lacked.
    const JsonValue* stored = StoredScreenConnectMachines();
    const int count = stored && stored->IsArray() ? stored->Count() : 0;
    FForm.ShowStatus(QStringLiteral("%1 %2 ScreenConnect machines: %3 not in Syncro, %4 to check.")
                         .arg(verb)
                         .arg(count)
                         .arg(ScMachineCount(QStringLiteral("none")))
                         .arg(ScMachineCount(QStringLiteral("ambiguous"))),
                     false);
    FForm.LogLine(QStringLiteral("ScreenConnect: %1 %2 machines").arg(verb.toLower()).arg(count));
}

// ---- the Settings page's ScreenConnect controls -------------------------------------------

void ScReadClick(TPageWindow& form, QLineEdit* secretEdit)
{
    // Callers without the edit at hand may pass null; it is then looked up by its object name.
    if (!secretEdit)
        secretEdit = form.findChild<QLineEdit*>(QStringLiteral("ScSecretEdit"));
    // StartScreenConnectPull takes the secret from the settings, so one just typed has to be
    // applied first. An empty field means that the stored secret is to be used, and nothing is
    // applied.
    if (secretEdit && !TrimText(secretEdit->text()).isEmpty())
        form.ApplySettingsPage();
    // Nothing is read when the window has no Alerts page.
    if (TAlertsPage* page = AlertsPageOf(form))
        page->StartScreenConnectPull(false);
}

void UpdateScSecretPrompt(TPageWindow& form, QLineEdit* secretEdit)
{
    if (!secretEdit)
        return;
    secretEdit->setEchoMode(QLineEdit::Password);
    // The field itself is not filled with the stored secret; the placeholder text is what tells
    // the user whether there is one.
    secretEdit->setPlaceholderText(ScSecretPrompt(!form.Settings().ScreenConnectSecret.isEmpty(), CanProtect()));
}

void ForgetScSecretClick(TPageWindow& form, QLineEdit* secretEdit)
{
    form.Settings().ScreenConnectSecret.clear();
    // A typed secret left in the field would be applied again by the next ScReadClick.
    if (secretEdit)
        secretEdit->clear();
    try {
        form.SaveSettings(true);
    } catch (const std::exception& e) {
        form.ReportError(QStringLiteral("Saving settings"), e);
    }
    // Comes after the clearing, because the prompt depends on whether the settings still hold a
    // secret.
    UpdateScSecretPrompt(form, secretEdit);
    form.ShowStatus(QStringLiteral("The ScreenConnect secret is removed from this computer."), false);
}

}  // namespace pelidor
