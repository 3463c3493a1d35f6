#include "app/BuildSteps.h"

#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "app/MainFormState.h"
#include "app/PopOutWindow.h"
#include "app/settings/SettingsPage.h"
#include "app/shell/WindowPlacement.h"
#include "platform/Errors.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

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

namespace {

// Calls `then` once the window has been painted for the first time: an expose event is
// painted while it is handled, so a call queued from it comes after the picture.
class TFirstPictureWatch : public QObject {
public:
    TFirstPictureWatch(QWindow* window, QObject* context, std::function<void()> then)
        : QObject(window), FContext(context), FThen(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && FThen) {
            QTimer::singleShot(0, FContext, std::move(FThen));
            FThen = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    QObject* FContext;
    std::function<void()> FThen;
};

}  // namespace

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
        FState->FStartupErrors += FailedStepLine(name, e);
    }
}

void TMainForm::FinishStart()
{
    // One at a time: a step may leave a step of its own (the rest of a page) to run next.
    while (!FState->FAfterFirstPicture.empty()) {
        const std::function<void()> step = std::move(FState->FAfterFirstPicture.front());
        FState->FAfterFirstPicture.erase(FState->FAfterFirstPicture.begin());
        step();
    }
}

void TMainForm::RunNextStartStep()
{
    if (FState->FAfterFirstPicture.empty())
        return;  // the start check ran them
    const std::function<void()> step = std::move(FState->FAfterFirstPicture.front());
    FState->FAfterFirstPicture.erase(FState->FAfterFirstPicture.begin());
    step();
    // Queued: what came meanwhile (input, paints) is handled before the next step.
    if (!FState->FAfterFirstPicture.empty())
        QMetaObject::invokeMethod(this, &TMainForm::RunNextStartStep, Qt::QueuedConnection);
}

void TMainForm::WaitForFirstPicture()
{
    if (QWindow* window = windowHandle())
        new TFirstPictureWatch(window, this, [this] { RunNextStartStep(); });
    else
        QTimer::singleShot(0, this, [this] { RunNextStartStep(); });
}

void TMainForm::BuildPageStep(const QString& name, int index)
{
    const int before = FState->FTabs->count();
    RunStartStep(name, [&] { FState->FPages->Build(*this, index); });
    // A page that failed before making its tab still gets an empty one, so that every
    // later page keeps its index (menu, access rule, stored start page).
    if (FState->FTabs->count() == before)
        BuildPlainPage(PageTitle(index));
}

void TMainForm::BuildPageInPlace(const QString& name, int index)
{
    BuildPageStep(name, index);
    // The new page's tab takes the place of the empty one; the page in front stays in front
    // and nothing hears of a change of page. An empty tab in front (only while the window
    // is made, before its start page is chosen) gives its place to the page.
    const int last = FState->FTabs->count() - 1;
    if (last <= index)
        return;
    QWidget* page = FState->FTabs->widget(last);
    const QString title = FState->FTabs->tabText(last);
    QWidget* empty = FState->FTabs->widget(index);
    const bool inFront = FState->FTabs->currentIndex() == index;
    // A cover over the kept place goes with it; the page gets its own.
    for (QWidget* cover : empty->findChildren<QWidget*>(QStringLiteral("ConnectCover"), Qt::FindDirectChildrenOnly))
        FState->FConnectCovers.removeAll(cover);
    {
        const QSignalBlocker blockTabs(FState->FTabs);
        const QSignalBlocker blockBar(FState->FTabs->tabBar());
        FState->FTabs->removeTab(last);
        FState->FTabs->removeTab(index);
        FState->FTabs->insertTab(index, page, title);
    }
    if (inFront)
        FState->FTabs->setCurrentIndex(index);
    delete empty;
}

void TMainForm::KeepPageForLater(const QString& name, int index)
{
    FState->FTabs->addTab(new QWidget, PageTitle(index));
    FState->FWaitingPages.insert(index, name);
    FState->FAfterFirstPicture.push_back([this, index] {
        if (!FState->FWaitingPages.contains(index))
            return;  // asked for before
        {
            const QScopedValueRollback<bool> inStep(FState->FInWaitingStep, true);
            BuildWaitingPage(index);
        }
        // The look pass once all of them are there.
        if (AllPagesBuilt())
            RefreshButtonIcons();
    });
}

void TMainForm::FinishPageLater(int index, const QString& name, std::function<void()> rest)
{
    if (!FState->FInWaitingStep) {
        RunStartStep(name, rest);
        return;
    }
    FState->FPageRests[index] = {name, std::move(rest)};
    // The next step, ahead of the pages that still wait.
    FState->FAfterFirstPicture.insert(FState->FAfterFirstPicture.begin(), [this, index] {
        if (!FState->FPageRests.count(index))
            return;  // asked for before
        FinishPage(index);
        if (AllPagesBuilt())
            RefreshButtonIcons();
    });
}

void TMainForm::FinishPage(int index)
{
    const auto found = FState->FPageRests.find(index);
    if (found == FState->FPageRests.end())
        return;
    const auto [name, rest] = std::move(found->second);
    FState->FPageRests.erase(found);
    RunStartStep(name, rest);
}

void TMainForm::EnsurePage(int index)
{
    if (!FState->FWaitingPages.contains(index)) {
        if (PageHasRest(index)) {
            FinishPage(index);
            RefreshButtonIcons();
        }
        return;
    }
    BuildWaitingPage(index);
    RefreshButtonIcons();
}

void TMainForm::BuildWaitingPage(int index)
{
    const QString name = FState->FWaitingPages.take(index);
    if (index == FState->FCoveredStartPage)
        FState->FCoveredStartPage = -1;
    BuildPageInPlace(name, index);
    if (FState->FCoversBuilt) {
        AddCoverTo(index);
        UpdateConnectCovers();
    }
    if (index == piSettings)
        RefreshSettingsMode(*this);
    // A list that came while pages waited is shown to them once the last one is built
    // (the pages built before hear it again).
    if (FState->FWaitingPages.isEmpty() && FState->FStoreChangedWhileWaiting) {
        FState->FStoreChangedWhileWaiting = false;
        Q_EMIT FState->FEvents->StoreChanged(0);
    }
}

bool TMainForm::IsCoveredPage(int index)
{
    return index == piToday || index == piComputers || index == piAlerts || index == piCustomers;
}

void TMainForm::AddCoverTo(int index)
{
    if (!IsCoveredPage(index))
        return;
    QWidget* tab = FState->FTabs ? FState->FTabs->widget(index) : nullptr;
    if (!tab || (FState->FWaitingPages.contains(index) && index != FState->FCoveredStartPage))
        return;
    AddConnectCover(tab);
}

void TMainForm::BuildConnectCovers()
{
    FState->FCoversBuilt = true;
    for (int index = 0; index < piPageCount; ++index)
        AddCoverTo(index);
    UpdateConnectCovers();
    ApplyAreas(false);
    if (!IsPopOut())
        LoadServerUser();
}

void TMainForm::UpdateConnectCovers()
{
    const bool show = !FState->FSettings->HasComputerData();
    // The start page that waited under its cover is built before the cover goes.
    if (!show && FState->FCoveredStartPage >= 0)
        EnsurePage(FState->FCoveredStartPage);
    for (QWidget* cover : FState->FConnectCovers) {
        if (!cover)
            continue;
        if (cover->isHidden() == show)  // as the menu buttons: no early layout of a shown one
            cover->setVisible(show);
        if (show)
            cover->raise();
    }
}

void TMainForm::BuildStartPage()
{
    const int page = ChooseStartPage(FState->FSettings->StartPage, FState->FSettings->StartFollowLast, FState->FSettings->LastPage,
                                     FState->FTabs->count(), piSettings, [this](int index) { return PageUsable(index); });
    if (page != FState->FCoveredStartPage)
        EnsurePage(page);
    if (page < FState->FTabs->count())
        FState->FTabs->setCurrentIndex(page);
    MarkMenuButton(page);
    // The list is asked for before the summary: reading the stored download for the list
    // leaves what the summary needs, which then reads nothing of its own.
    RefreshComputers();
    RefreshToday();
    if (page == piDocuments || page == piApps || page == piCustomers)
        Q_EMIT FState->FEvents->PageShown(page);
}

void TMainForm::BuildPopOutPage()
{
    if (MainFormParts().PopOuts) {
        pelidor::BuildPopOutPage(*this);
        return;
    }
    if (FState->FSoloPage < FState->FTabs->count())
        FState->FTabs->setCurrentIndex(FState->FSoloPage);
    setWindowTitle(PageTitle(FState->FSoloPage) + QStringLiteral(" - Pelidorion"));
    if (FState->FSoloPage == piDocuments)
        Q_EMIT FState->FEvents->PageShown(FState->FSoloPage);
}

void TMainForm::StartCheck()
{
    FState->FStartCheck->stop();
    FinishStart();
    FState->FStartDone = true;
    TMainFormParts& parts = MainFormParts();
    try {
        const QRect frame = frameGeometry();
        const QString report = QStringLiteral("the system's title bar; window at %1,%2 size %3x%4")
                                   .arg(frame.left())
                                   .arg(frame.top())
                                   .arg(frame.width())
                                   .arg(frame.height());
        LogLine(QStringLiteral("Top bar a few seconds after the start: ") + report);
        if (!isVisible()) {
            LogLine(QStringLiteral("The window was not shown at the start; showing it now."));
            show();
        }
        if (isVisible()) {
            bool moved = false;
            if (parts.Shell) {
                moved = EnsureFormOnScreen(this);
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
    const QString collected = FState->FStartupErrors;
    FState->FStartupErrors.clear();
    if (!collected.isEmpty())
        ShowErrorBox(StartCheckBoxText(collected, MainLogFilePath()));
}

}  // namespace pelidor
