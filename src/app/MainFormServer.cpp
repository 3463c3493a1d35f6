// The main window and its server: the connection label and its checks, signing in with
// a personal key, the technician's access areas, and the Today counts.

#include "app/MainForm.h"
#include "app/MainFormState.h"
#include "app/PageFrame.h"
#include "app/settings/SettingsPage.h"
#include "app/menus/QuickBar.h"
#include "app/ServerConnection.h"
#include "app/update/Update.h"

#include "computers/ComputerStore.h"
#include "computers/NextVisit.h"
#include "core/Api.h"
#include "core/Basics.h"
#include "core/ProfileStores.h"
#include "core/ServerState.h"
#include "look/Widgets.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

namespace pelidor {

namespace {

// Takes the place of the server's own error when GetMe answers 403 in ConnectToServer. The user
// then reads it after "Could not connect: ".
const QString kSharedKeyText = QStringLiteral(
    "That is the server's shared key, which belongs to nobody. Ask whoever runs the server for your personal key "
    "(add-technician).");

}  // namespace

// ---- the connection label ---------------------------------------------------------

void TMainForm::ResetConnection()
{
    // Without server mode the connection record starts again with an empty address. FConnState
    // goes back to ssUnknown so that the first known state after the reset counts as a change in
    // ShowConnState and is logged, even when it equals the state before.
    ResetServerConn(FState->FSettings->IsServer() ? FState->FSettings->ServerUrl : QString());
    FState->FConnState = ssUnknown;
    FState->FConnSeen = -1;
    ShowConnState();
    if (FState->FSettings->IsServer())
        ConnCheckNow();
}

void TMainForm::ShowConnState()
{
    if (!FState->FConnLabel)
        return;
    const TServerConn conn = GetServerConn();
    // Remembers which Changes count the label was drawn from; ConnTimerTick compares it to tell
    // whether a redraw is due.
    FState->FConnSeen = conn.Changes;
    const TConnView view = ConnView(conn, *FState->FSettings, GetSignedInName(), CurrentClock()->Now());
    FState->FConnLabel->setText(view.Text);
    if (FState->FConnLabel->toolTip() != view.Hint)  // (Qt tells every setting as a change)
        FState->FConnLabel->setToolTip(view.Hint);
    SetLabelColor(FState->FConnLabel, view.Colour);
    FState->FConnLabel->setFixedWidth(int(MeasureTextWidth(view.Text, 8, 60, false)));
    // Text, hint and colour are redrawn on each call, but what follows runs once per change of
    // state and in server mode alone. A second call while still online ends here, so it writes no
    // log line and does not save the last online time again.
    if (!FState->FSettings->IsServer() || int(conn.State) == FState->FConnState)
        return;
    if (conn.State != ssUnknown)
        LogLine(QStringLiteral("Server connection: ") + view.Text);
    // Stored ahead of the reload and the save below, so that a call coming back into this method
    // from them finds the state unchanged and stops above.
    FState->FConnState = conn.State;
    // Back online: a Next visit list that could not be read is read again now, so that its
    // pages do not go on showing the failure until the list's own timer reads it.
    if (conn.State == ssOnline && !IsPopOut() && !VisitItemsError().isEmpty() && GetServerLink().Active)
        ReloadVisitItems();
    // A LastOk of 0 means there is no time worth keeping. Pop-outs leave the write to the main
    // window, and a failed save is reported without disturbing the label.
    if (conn.LastOk > 0 && !IsPopOut() && !FState->FSettingsUnread) {
        try {
            FState->FSettings->SaveLastOnline(conn.Url, conn.LastOk);
        } catch (const std::exception& e) {
            ReportError(QStringLiteral("Saving the last online time"), e);
        }
    }
}

void TMainForm::ConnTimerTick()
{
    const TServerConn conn = GetServerConn();
    ++FState->FConnTicks;
    const QDateTime now = CurrentClock()->Now();
    // The flag stays set until every condition holds, so a refusal is put off and not lost. With
    // the last update check 20 seconds ago, this tick passes it by, and a tick at 60 seconds or
    // later takes it. A pop-out leaves the flag for the main window.
    if (ServerRefusedVersion().load() && !IsPopOut() && !UpdateBusy(*this) && FState->FSettings->IsServer() &&
        (!FState->FUpdLastCheck.isValid() || FState->FUpdLastCheck.secsTo(now) >= 60)) {
        ServerRefusedVersion().store(false);
        LogLine(QStringLiteral("The server said this version is too old (426); checking for updates."));
        // Set before the check starts, so that another refusal has to wait 60 seconds from here.
        FState->FUpdLastCheck = now;
        FState->FParts->CheckForUpdate(*this);
    }
    // ConnView is also given the current time, so its words can go out of date while Changes
    // stands still. Every 15th tick (15, 30, 45) therefore redraws anyway.
    const bool repaint = conn.Changes != FState->FConnSeen || FState->FConnTicks % 15 == 0;
    // A pop-out draws the shared state on its label and covers, and returns before the step that
    // starts a check.
    if (IsPopOut()) {
        if (repaint) {
            ShowConnState();
            UpdateConnectCovers();
        }
        return;
    }
    if (repaint)
        ShowConnState();
    if (FState->FSettings->IsServer() && !FState->FConnChecking && ConnCheckDue(conn, now))
        ConnCheckNow();
}

void TMainForm::ConnCheckNow()
{
    if (!FState->FSettings->IsServer())
        return;
    const QDateTime now = CurrentClock()->Now();
    // A check begun less than 90 seconds ago holds back a second one: at 89 seconds this returns,
    // at 90 it goes on and starts a new check.
    if (FState->FConnChecking && FState->FConnCheckStarted.isValid() && FState->FConnCheckStarted.secsTo(now) < 90)
        return;
    FState->FConnChecking = true;
    FState->FConnCheckStarted = now;
    // Copied here because the work runs in the background: it must not read FSettings while the
    // window may be changing it.
    const QString url = FState->FSettings->BackendUrl;
    const QString token = FState->FSettings->ApiToken;
    RunInBackground(
        FState->FAlive,
        [url, token]() -> std::optional<JsonValue> {
            TPelidorApi api(url, token);
            api.CheckConnection();
            // The empty object just reports success. The label is drawn from the connection
            // record, not from this answer.
            return JsonValue::Object();
        },
        [this](JsonValue*) {
            FState->FConnChecking = false;
            ShowConnState();
            ApplyServerMe();
        },
        [this](const QString&, bool isError) {
            if (!isError)
                return;
            FState->FConnChecking = false;
            ShowConnState();
        });
}

void TMainForm::ConnLabelClick()
{
    ShowSettingsTab(0);
    if (!IsPopOut())
        ConnCheckNow();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FState->FConnLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Queued, so that the page change and the check run after the event has been delivered and
        // not inside this filter. The release ends here and does not reach the label.
        QMetaObject::invokeMethod(this, [this] { ConnLabelClick(); }, Qt::QueuedConnection);
        return true;
    }
    if (watched == FState->FStatus && event->type() == QEvent::Resize)
        FitStatusRow();
    // Unlike the connection label's click, this one is not swallowed: the event goes on to the
    // base class.
    if (watched == FState->FStatus && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        QMetaObject::invokeMethod(this, [this] { StatusClick(); }, Qt::QueuedConnection);
    if (event->type() == QEvent::Resize && FState->FTabs) {
        // A page with a cover: the cover keeps lying over the whole page.
        for (QWidget* cover : FState->FConnectCovers)
            if (cover && cover->parentWidget() == watched)
                cover->setGeometry(static_cast<QWidget*>(watched)->rect());
    }
    return QWidget::eventFilter(watched, event);
}

// ---- signing in --------------------------------------------------------------------

void TMainForm::ConnectToServer(const QString& address, const QString& key)
{
    // The new address and key travel in the lambdas, and the settings stay untouched until the
    // server has accepted them. A failed attempt therefore leaves the present mode and key as they
    // were.
    ShowStatus(QStringLiteral("Connecting to ") + address + QStringLiteral("..."), false);
    RunInBackground(
        FState->FAlive,
        [address, key]() -> std::optional<JsonValue> {
            TPelidorApi api(address, key);
            try {
                return api.GetMe();
            } catch (const EPelidorApi& e) {
                // Only a 403 gets the shared key text; any other API error is passed on with its
                // own words.
                if (e.StatusCode == 403)
                    throw Exception(kSharedKeyText);
                throw;
            }
        },
        [this, address, key](JsonValue* answer) {
            // The settings, the signed-in name and the areas must all be in place before
            // AfterModeChange, which builds the server link, the label and the menu from them.
            FState->FSettings->Mode = QStringLiteral("server");
            FState->FSettings->ServerUrl = address;
            FState->FSettings->ServerToken = key;
            FState->FSettings->ApplyMode();
            SaveSettings(true);
            FState->FShowServerFields = true;
            const QString name = JStr(answer, u"name");
            SetSignedInName(name);
            FState->FCanPublish = JBool(answer, u"can_publish");
            try {
                FState->FSettings->SaveAreas(AreasText(answer), JBool(answer, u"admin"));
            } catch (const std::exception& e) {
                ReportError(QStringLiteral("Saving your access areas"), e);
            }
            StoreServerMe(answer);
            // Marks this answer as already applied, so that ApplyServerMe does not go through it a
            // second time.
            FState->FMeStamp = GetServerMe().Stamp;
            AfterModeChange(QStringLiteral("Connected to the server as ") + name +
                            QStringLiteral(". Your Documents and Apps settings now come from the server (this "
                                           "computer's settings were uploaded if the server had none yet)."));
        },
        [this](const QString& text, bool isError) {
            if (isError)
                ShowStatus(QStringLiteral("Could not connect: ") + text, true);
        });
}

void TMainForm::LoadServerUser()
{
    if (!FState->FSettings->IsServer())
        return;
    RunApi([](TPelidorApi& api) -> std::optional<JsonValue> { return api.GetMe(); },
           [this](JsonValue* answer) {
               SetSignedInName(JStr(answer, u"name"));
               ShowConnState();  // the hint names the technician at once
               FState->FCanPublish = JBool(answer, u"can_publish");
               // The new stamp is not taken over here, as ConnectToServer does, so ApplyServerMe
               // still compares the areas and acts on a change.
               StoreServerMe(answer);
               ApplyServerMe();
               // Needed although ApplyAreas does it too: ApplyServerMe returns before that when
               // the areas and the administrator right are unchanged.
               RefreshSettingsMode(*this);
           });
}

void TMainForm::ApplyServerMe()
{
    if (!FState->FSettings->IsServer())
        return;
    const TServerMe me = GetServerMe();
    // The stamp lets each stored answer be handled once, however many checks call this.
    if (!me.Known || me.Stamp == FState->FMeStamp)
        return;
    FState->FMeStamp = me.Stamp;
    if (me.CanPublish != FState->FCanPublish)
        FState->FCanPublish = me.CanPublish;
    // Letter case does not count: "msp" against a stored "MSP" is no change.
    const bool areasChanged = me.Areas.compare(FState->FSettings->ServerAreas, Qt::CaseInsensitive) != 0 ||
                              me.Areas.size() != FState->FSettings->ServerAreas.size();
    if (!areasChanged && me.Admin == FState->FSettings->ServerAdmin)
        return;
    // Read before SaveAreas overwrites the areas; the message and the reload below compare old
    // with new.
    const bool hadMsp = FState->FSettings->HasMsp();
    const bool hadOffice = FState->FSettings->HasOffice();
    try {
        FState->FSettings->SaveAreas(me.Areas, me.Admin);
    } catch (const std::exception& e) {
        // When the save fails, the new areas still hold in memory, so the pages follow the
        // server's answer for this run.
        FState->FSettings->ServerAreas = me.Areas;
        FState->FSettings->ServerAdmin = me.Admin;
        ReportError(QStringLiteral("Saving your access areas"), e);
    }
    LogLine(QStringLiteral("Access areas from the server: ") +
            (me.Areas.isEmpty() ? QStringLiteral("not said (both)") : me.Areas) +
            (me.Admin ? QStringLiteral(", administrator") : QString()));
    ApplyAreas(true);
    const QString message = AccessChangeMessage(hadMsp, FState->FSettings->HasMsp(), hadOffice, FState->FSettings->HasOffice());
    if (!message.isEmpty())
        ShowStatus(message, false);
    // Reads the lists when the area is newly gained. Keeping it or losing it starts no read here.
    if (!hadMsp && FState->FSettings->HasMsp()) {
        RefreshComputers();
        RefreshToday();
    }
}

void TMainForm::ApplyAreas(bool goUsable)
{
    try {
        // The index of a button is also its page number, so empty entries are skipped and not
        // removed. A page that is allowed but not usable keeps its button, greyed out.
        for (int i = 0; i < FState->FMenuButtons.size(); ++i) {
            QPushButton* button = FState->FMenuButtons[i];
            if (!button)
                continue;
            // A button is shown only when it was hidden: showing one that shows already lays
            // it out at once, ahead of its window while the window is being built.
            const bool allowed = PageAllowed(i);
            // True when the button's state is wrong either way: hidden but allowed, or shown but
            // not allowed. isHidden tells the button's own setting, whereas isVisible would be
            // false for every button until the window itself is shown.
            if (button->isHidden() == allowed)
                button->setVisible(allowed);
            button->setEnabled(PageUsable(i));
        }
        UpdateConnectCovers();
        RefreshSettingsMode(*this);
        RebuildQuickBar(*this);
        // Comes after the buttons are set. With goUsable false the current page stays, even if it
        // is not usable.
        if (goUsable && FState->FTabs && !PageUsable(FState->FTabs->currentIndex()))
            ShowPage(FirstUsablePage());
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Showing the pages of your access"), e);
    }
}

void TMainForm::AfterModeChange(const QString& statusText)
{
    // The caller must have set the mode, address and key first. The link is switched before
    // anything below reads again, so that those reads meet the new mode.
    SetServerLink(FState->FSettings->IsServer(), FState->FSettings->ServerUrl, FState->FSettings->ServerToken);
    // Cleared before ResetConnection, which draws the label with this name.
    if (!FState->FSettings->IsServer())
        SetSignedInName(QString());
    ReloadVisitItems();
    ResetConnection();
    LogLine(QStringLiteral("Where Pelidorion works: ") + FState->FSettings->Mode);
    ApplyAreas(true);
    Q_EMIT FState->FEvents->ProfileChanged();
    // The list of the old mode goes; the next list of the new one is handed over whatever
    // its text.
    ReplaceStore(JsonValue::Object());
    FState->FLastListText.clear();
    RefreshComputers();
    RefreshToday();
    ArmListRefresh();
    if (!statusText.isEmpty())
        ShowStatus(statusText, false);
}

void TMainForm::UploadLocalClick(QWidget* sender)
{
    if (!FState->FSettings->IsServer()) {
        ShowStatus(QStringLiteral("Connect to the server first."), true);
        return;
    }
    const QString folder = ProfileFolder();
    // A fixed place for a call without a sender; otherwise the menu opens at the sender's lower
    // left corner. A button 30 high at (40, 100) gives (40, 130).
    QPoint at(200, 200);
    if (sender)
        at = sender->mapTo(this, QPoint(0, sender->height()));
    // Captions and actions pair up by position. The menu serves as the question before the
    // server's settings are replaced, and Cancel does nothing.
    TextMenu({QStringLiteral("Replace my Documents and Apps settings on the server with this computer's"),
              QStringLiteral("Cancel")},
             {[this, folder] { UploadLocalProfilesNow(folder); }, [] {}}, at);
}

void TMainForm::UploadLocalProfilesNow(const QString& folder)
{
    RunInBackground(
        FState->FAlive,
        []() -> std::optional<JsonValue> {
            bool documents = false;
            bool apps = false;
            UploadLocalProfiles(documents, apps);
            JsonValue result = JsonValue::Object();
            result.Add(QStringLiteral("documents"), JsonValue::Bool(documents));
            result.Add(QStringLiteral("apps"), JsonValue::Bool(apps));
            return result;
        },
        [this, folder](JsonValue* result) {
            // One of the two is enough: documents true and apps false counts as uploaded. The
            // folder is named when neither was.
            if (JBool(result, u"documents") || JBool(result, u"apps")) {
                Q_EMIT FState->FEvents->ProfileChanged();
                ShowStatus(QStringLiteral("Uploaded this computer's settings to the server."), false);
            } else {
                ShowStatus(QStringLiteral("This computer has no Standalone settings in ") + folder + QStringLiteral("."),
                           true);
            }
        },
        [this](const QString& text, bool isError) {
            if (isError)
                ShowStatus(QStringLiteral("Could not upload: ") + text, true);
        });
}

// ---- the Today counts ----------------------------------------------------------------

void TMainForm::RefreshToday()
{
    // A filled hook takes over the whole job; the rest of the method is for a window without it.
    if (MainFormParts().RefreshToday) {
        MainFormParts().RefreshToday(*this);
        return;
    }
    if (!FState->FSettings->HasComputerData())
        return;
    RunApi([](TPelidorApi& api) -> std::optional<JsonValue> { return api.GetSummary(); },
           [this](JsonValue* summary) {
               FillCountLabels();
               const JsonValue* sync = JObj(summary, u"last_sync");
               const QString status = JStr(sync, u"status");
               // No last_sync gives no message, and "ok" and "running" stay quiet. Any other
               // status, an empty one included, is shown as a failure.
               if (sync && status != QLatin1String("ok") && status != QLatin1String("running"))
                   ShowStatus(QStringLiteral("Last sync failed: ") + JStr(sync, u"error"), true);
               if (!ComputerStore().HasData())
                   RefreshComputersUnlessReading();
           });
}

}  // namespace pelidor
