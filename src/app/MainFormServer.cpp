// The main window and its server: the connection label and its checks, signing in with
// a personal key, the technician's access areas, and the Today counts.

#include "app/MainForm.h"
#include "app/PageFrame.h"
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

const QString kSharedKeyText = QStringLiteral(
    "That is the server's shared key, which belongs to nobody. Ask whoever runs the server for your personal key "
    "(add-technician).");

}  // namespace

// ---- the connection label ---------------------------------------------------------

void TMainForm::ResetConnection()
{
    if (MainFormParts().ResetConnection) {
        MainFormParts().ResetConnection(*this);
        return;
    }
    ResetServerConn(FSettings->IsServer() ? FSettings->ServerUrl : QString());
    FConnState = ssUnknown;
    FConnSeen = -1;
    ShowConnState();
    if (FSettings->IsServer())
        ConnCheckNow();
}

void TMainForm::ShowConnState()
{
    if (!FConnLabel)
        return;
    const TServerConn conn = GetServerConn();
    FConnSeen = conn.Changes;
    const TConnView view = ConnView(conn, *FSettings, GetSignedInName(), CurrentClock()->Now());
    FConnLabel->setText(view.Text);
    if (FConnLabel->toolTip() != view.Hint)  // (Qt tells every setting as a change)
        FConnLabel->setToolTip(view.Hint);
    SetLabelColor(FConnLabel, view.Colour);
    FConnLabel->setFixedWidth(int(MeasureTextWidth(view.Text, 8, 60, false)));
    if (!FSettings->IsServer() || int(conn.State) == FConnState)
        return;
    if (conn.State != ssUnknown)
        LogLine(QStringLiteral("Server connection: ") + view.Text);
    FConnState = conn.State;
    // Back online: a Next visit list that could not be read is read again now, so that its
    // pages do not go on showing the failure until the list's own timer reads it.
    if (conn.State == ssOnline && !IsPopOut() && !VisitItemsError().isEmpty() && GetServerLink().Active)
        ReloadVisitItems();
    if (conn.LastOk > 0 && !IsPopOut() && !FSettingsUnread) {
        try {
            FSettings->SaveLastOnline(conn.Url, conn.LastOk);
        } catch (const std::exception& e) {
            ReportError(QStringLiteral("Saving the last online time"), e);
        }
    }
}

void TMainForm::ConnTimerTick()
{
    if (MainFormParts().ConnTimerTick) {
        MainFormParts().ConnTimerTick(*this);
        return;
    }
    const TServerConn conn = GetServerConn();
    ++FConnTicks;
    const QDateTime now = CurrentClock()->Now();
    if (ServerRefusedVersion().load() && !IsPopOut() && !UpdateBusy(*this) && FSettings->IsServer() &&
        (!FUpdLastCheck.isValid() || FUpdLastCheck.secsTo(now) >= 60)) {
        ServerRefusedVersion().store(false);
        LogLine(QStringLiteral("The server said this version is too old (426); checking for updates."));
        FUpdLastCheck = now;
        RunPart(MainFormParts().CheckForUpdate);
    }
    const bool repaint = conn.Changes != FConnSeen || FConnTicks % 15 == 0;
    if (IsPopOut()) {
        if (repaint) {
            ShowConnState();
            UpdateConnectCovers();
        }
        return;
    }
    if (repaint)
        ShowConnState();
    if (FSettings->IsServer() && !FConnChecking && ConnCheckDue(conn, now))
        ConnCheckNow();
}

void TMainForm::ConnCheckNow()
{
    if (!FSettings->IsServer())
        return;
    const QDateTime now = CurrentClock()->Now();
    if (FConnChecking && FConnCheckStarted.isValid() && FConnCheckStarted.secsTo(now) < 90)
        return;
    FConnChecking = true;
    FConnCheckStarted = now;
    const QString url = FSettings->BackendUrl;
    const QString token = FSettings->ApiToken;
    RunInBackground(
        FAlive,
        [url, token]() -> std::optional<JsonValue> {
            TPelidorApi api(url, token);
            api.CheckConnection();
            return JsonValue::Object();
        },
        [this](JsonValue*) {
            FConnChecking = false;
            ShowConnState();
            ApplyServerMe();
        },
        [this](const QString&, bool isError) {
            if (!isError)
                return;
            FConnChecking = false;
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
    if (watched == FConnLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        QMetaObject::invokeMethod(this, [this] { ConnLabelClick(); }, Qt::QueuedConnection);
        return true;
    }
    if (watched == FStatus && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        QMetaObject::invokeMethod(this, [this] { StatusClick(); }, Qt::QueuedConnection);
    if (event->type() == QEvent::Resize && FTabs) {
        // A page with a cover: the cover keeps lying over the whole page.
        for (QWidget* cover : FConnectCovers)
            if (cover && cover->parentWidget() == watched)
                cover->setGeometry(static_cast<QWidget*>(watched)->rect());
    }
    return QWidget::eventFilter(watched, event);
}

// ---- signing in --------------------------------------------------------------------

void TMainForm::ConnectToServer(const QString& address, const QString& key)
{
    ShowStatus(QStringLiteral("Connecting to ") + address + QStringLiteral("..."), false);
    RunInBackground(
        FAlive,
        [address, key]() -> std::optional<JsonValue> {
            TPelidorApi api(address, key);
            try {
                return api.GetMe();
            } catch (const EPelidorApi& e) {
                if (e.StatusCode == 403)
                    throw Exception(kSharedKeyText);
                throw;
            }
        },
        [this, address, key](JsonValue* answer) {
            FSettings->Mode = QStringLiteral("server");
            FSettings->ServerUrl = address;
            FSettings->ServerToken = key;
            FSettings->ApplyMode();
            SaveSettings(true);
            FShowServerFields = true;
            const QString name = JStr(answer, u"name");
            SetSignedInName(name);
            FCanPublish = JBool(answer, u"can_publish");
            try {
                FSettings->SaveAreas(AreasText(answer), JBool(answer, u"admin"));
            } catch (const std::exception& e) {
                ReportError(QStringLiteral("Saving your access areas"), e);
            }
            StoreServerMe(answer);
            FMeStamp = GetServerMe().Stamp;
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
    if (!FSettings->IsServer())
        return;
    RunApi([](TPelidorApi& api) -> std::optional<JsonValue> { return api.GetMe(); },
           [this](JsonValue* answer) {
               SetSignedInName(JStr(answer, u"name"));
               ShowConnState();  // the hint names the technician at once
               FCanPublish = JBool(answer, u"can_publish");
               StoreServerMe(answer);
               ApplyServerMe();
               RunPart(MainFormParts().RefreshModeSection);
           });
}

void TMainForm::ApplyServerMe()
{
    if (!FSettings->IsServer())
        return;
    const TServerMe me = GetServerMe();
    if (!me.Known || me.Stamp == FMeStamp)
        return;
    FMeStamp = me.Stamp;
    if (me.CanPublish != FCanPublish)
        FCanPublish = me.CanPublish;
    const bool areasChanged = me.Areas.compare(FSettings->ServerAreas, Qt::CaseInsensitive) != 0 ||
                              me.Areas.size() != FSettings->ServerAreas.size();
    if (!areasChanged && me.Admin == FSettings->ServerAdmin)
        return;
    const bool hadMsp = FSettings->HasMsp();
    const bool hadOffice = FSettings->HasOffice();
    try {
        FSettings->SaveAreas(me.Areas, me.Admin);
    } catch (const std::exception& e) {
        FSettings->ServerAreas = me.Areas;
        FSettings->ServerAdmin = me.Admin;
        ReportError(QStringLiteral("Saving your access areas"), e);
    }
    LogLine(QStringLiteral("Access areas from the server: ") +
            (me.Areas.isEmpty() ? QStringLiteral("not said (both)") : me.Areas) +
            (me.Admin ? QStringLiteral(", administrator") : QString()));
    ApplyAreas(true);
    const QString message = AccessChangeMessage(hadMsp, FSettings->HasMsp(), hadOffice, FSettings->HasOffice());
    if (!message.isEmpty())
        ShowStatus(message, false);
    if (!hadMsp && FSettings->HasMsp()) {
        RefreshComputers();
        RefreshToday();
    }
}

void TMainForm::ApplyAreas(bool goUsable)
{
    try {
        for (int i = 0; i < FMenuButtons.size(); ++i) {
            QPushButton* button = FMenuButtons[i];
            if (!button)
                continue;
            // A button is shown only when it was hidden: showing one that shows already lays
            // it out at once, ahead of its window while the window is being built.
            const bool allowed = PageAllowed(i);
            if (button->isHidden() == allowed)
                button->setVisible(allowed);
            button->setEnabled(PageUsable(i));
        }
        UpdateConnectCovers();
        RunPart(MainFormParts().RefreshModeSection);
        RebuildQuickBar(*this);
        if (goUsable && FTabs && !PageUsable(FTabs->currentIndex()))
            ShowPage(FirstUsablePage());
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Showing the pages of your access"), e);
    }
}

void TMainForm::AfterModeChange(const QString& statusText)
{
    SetServerLink(FSettings->IsServer(), FSettings->ServerUrl, FSettings->ServerToken);
    if (!FSettings->IsServer())
        SetSignedInName(QString());
    ReloadVisitItems();
    ResetConnection();
    LogLine(QStringLiteral("Where Pelidorion works: ") + FSettings->Mode);
    ApplyAreas(true);
    RunPart(MainFormParts().ReloadProfilePages);
    // The list of the old mode goes; the next list of the new one is handed over whatever
    // its text.
    ReplaceStore(JsonValue::Object());
    FLastListText.clear();
    RefreshComputers();
    RefreshToday();
    ArmListRefresh();
    if (!statusText.isEmpty())
        ShowStatus(statusText, false);
}

void TMainForm::UploadLocalClick(QWidget* sender)
{
    if (!FSettings->IsServer()) {
        ShowStatus(QStringLiteral("Connect to the server first."), true);
        return;
    }
    const QString folder = ProfileFolder();
    QPoint at(200, 200);
    if (sender)
        at = sender->mapTo(this, QPoint(0, sender->height()));
    if (MainFormParts().ShowTextMenu)
        MainFormParts().ShowTextMenu(
            *this,
            {QStringLiteral("Replace my Documents and Apps settings on the server with this computer's"),
             QStringLiteral("Cancel")},
            {[this, folder] { UploadLocalProfilesNow(folder); }, [] {}}, at);
}

void TMainForm::UploadLocalProfilesNow(const QString& folder)
{
    RunInBackground(
        FAlive,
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
            if (JBool(result, u"documents") || JBool(result, u"apps")) {
                RunPart(MainFormParts().ReloadProfilePages);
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
    if (MainFormParts().RefreshToday) {
        MainFormParts().RefreshToday(*this);
        return;
    }
    if (!FSettings->HasComputerData())
        return;
    RunApi([](TPelidorApi& api) -> std::optional<JsonValue> { return api.GetSummary(); },
           [this](JsonValue* summary) {
               FillCountLabels();
               const JsonValue* sync = JObj(summary, u"last_sync");
               const QString status = JStr(sync, u"status");
               if (sync && status != QLatin1String("ok") && status != QLatin1String("running"))
                   ShowStatus(QStringLiteral("Last sync failed: ") + JStr(sync, u"error"), true);
               if (!ComputerStore().HasData())
                   RefreshComputersUnlessReading();
           });
}

}  // namespace pelidor
