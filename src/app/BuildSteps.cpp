#include "app/BuildSteps.h"

#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "platform/Errors.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

namespace pelidor {

int ChooseStartPage(int startPage, bool followLast, int lastPage, int tabCount, int settingsTab,
                    const std::function<bool(int)>& usable)
{
    int page = startPage;
    if (followLast && lastPage >= 0 && lastPage < tabCount && lastPage != settingsTab && usable(lastPage))
        page = lastPage;
    if (!usable(page)) {
        page = tabCount - 1;
        for (int i = 0; i < tabCount; ++i) {
            if (usable(i)) {
                page = i;
                break;
            }
        }
    }
    if (page > 0 && page < tabCount)
        return page;
    return 0;
}

QString FailedStepLine(const QString& stepName, const std::exception& e)
{
    return QStringLiteral("Building ") + stepName + QStringLiteral(": ") + ExceptionClassName(e) + QStringLiteral(": ") +
           ExceptionMessage(e) + QStringLiteral("\r\n");
}

QString StartCheckBoxText(const QString& collected, const QString& logFile)
{
    return QStringLiteral("Something went wrong while Pelidorion started. It may still work in part.\r\n\r\n") +
           collected + QStringLiteral("\r\nLog file: ") + logFile;
}

// ---- the step runner and the steps of this module ----------------------------------

void TMainForm::RunStartStep(const QString& name, const std::function<void()>& action)
{
    LogLine(QStringLiteral("Start: building ") + name + QStringLiteral("..."));
    QElapsedTimer watch;
    watch.start();
    try {
        action();
        LogLine(QStringLiteral("Start: %1 done (%2 ms)").arg(name).arg(watch.elapsed()));
    } catch (const Exception& e) {
        ReportError(QStringLiteral("Building ") + name, e);
        FStartupErrors += FailedStepLine(name, e);
    }
}

void TMainForm::BuildConnectCovers()
{
    TMainFormParts& parts = MainFormParts();
    if (FTabs) {
        for (int index : {int(piToday), int(piComputers), int(piAlerts), int(piCustomers)})
            if (QWidget* tab = FTabs->widget(index)) {
                if (parts.AddConnectCover)
                    parts.AddConnectCover(*this, tab);
                else
                    AddConnectCover(tab);
            }
    }
    UpdateConnectCovers();
    if (parts.ApplyPageAccess)
        parts.ApplyPageAccess(*this);
    else
        ApplyAreas(false);
    if (!IsPopOut()) {
        if (parts.LoadServerUser)
            parts.LoadServerUser(*this);
        else
            LoadServerUser();
    }
}

void TMainForm::UpdateConnectCovers()
{
    const bool show = !FSettings->HasComputerData();
    for (QWidget* cover : FConnectCovers) {
        if (!cover)
            continue;
        cover->setVisible(show);
        if (show)
            cover->raise();
    }
}

void TMainForm::BuildStartPage()
{
    const int page = ChooseStartPage(FSettings->StartPage, FSettings->StartFollowLast, FSettings->LastPage,
                                     FTabs->count(), piSettings, [this](int index) { return PageUsable(index); });
    if (page < FTabs->count())
        FTabs->setCurrentIndex(page);
    MarkMenuButton(page);
    RefreshToday();
    if (page == piDocuments || page == piApps || page == piCustomers)
        Q_EMIT FEvents->PageShown(page);
    RefreshComputers();
}

void TMainForm::BuildPopOutPage()
{
    if (MainFormParts().BuildPopOutPage) {
        MainFormParts().BuildPopOutPage(*this);
        return;
    }
    if (FSoloPage < FTabs->count())
        FTabs->setCurrentIndex(FSoloPage);
    setWindowTitle(PageTitle(FSoloPage) + QStringLiteral(" - Pelidorion"));
    if (FSoloPage == piDocuments)
        Q_EMIT FEvents->PageShown(FSoloPage);
}

void TMainForm::StartCheck()
{
    FStartCheck->stop();
    FStartDone = true;
    TMainFormParts& parts = MainFormParts();
    try {
        QString report;
        if (parts.TopBarReport) {
            report = parts.TopBarReport(*this);
        } else {
            const QRect frame = frameGeometry();
            report = QStringLiteral("the system's title bar; window at %1,%2 size %3x%4")
                         .arg(frame.left())
                         .arg(frame.top())
                         .arg(frame.width())
                         .arg(frame.height());
        }
        LogLine(QStringLiteral("Top bar a few seconds after the start: ") + report);
        if (!isVisible()) {
            LogLine(QStringLiteral("The window was not shown at the start; showing it now."));
            show();
        }
        if (isVisible()) {
            bool moved = false;
            if (parts.EnsureOnScreen) {
                moved = parts.EnsureOnScreen(*this);
            } else {
                // Plain form: a window that lies on no screen goes to the middle of the main one.
                bool onScreen = false;
                for (QScreen* screen : QGuiApplication::screens())
                    if (screen->geometry().intersects(frameGeometry()))
                        onScreen = true;
                QScreen* primary = QGuiApplication::primaryScreen();
                if (!onScreen && primary) {
                    QRect box = frameGeometry();
                    box.moveCenter(primary->availableGeometry().center());
                    move(box.topLeft());
                    moved = true;
                }
            }
            if (moved)
                LogLine(QStringLiteral("The window was not on a monitor at the start; moved to the main monitor."));
            raise();
            activateWindow();
        }
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Showing the window after the start"), e);
    }
    const QString collected = FStartupErrors;
    FStartupErrors.clear();
    if (!collected.isEmpty())
        ShowErrorBox(StartCheckBoxText(collected, MainLogFilePath()));
}

}  // namespace pelidor
