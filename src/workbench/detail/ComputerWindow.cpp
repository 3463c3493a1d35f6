/*
 * Opens, finds and closes the free windows that each wrap one detail panel for one computer.
 * OpenComputerWindow registers a new window under its id, cascades it and shows it; the first show
 * event then lays the stored place over the cascade. The panel feeds the window back through two
 * callbacks, one for the status line and one for the caption. Closing saves the place, drops the
 * registration and lets Qt delete the widget. The registry and the cascade counter are plain
 * shared state without a lock.
 */
#include "workbench/detail/ComputerWindow.h"

#include "app/shell/Desktop.h"
#include "app/PageWindow.h"
#include "app/shell/TopBar.h"
#include "app/shell/WindowPlacement.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "look/Palette.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/IniFile.h"
#include "workbench/detail/ComputerWindowPlace.h"
#include "workbench/detail/DetailPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <map>

namespace pelidor {

namespace {

const QString kSection = QStringLiteral("ComputerWindows");

// The open windows by computer id, and how many were opened since the start.
std::map<int, QPointer<TComputerWindow>>& OpenWindows()
{
    // The guarded pointers own nothing: an entry turns null when its window is destroyed by any
    // route, so readers test the pointer as well as the key.
    static std::map<int, QPointer<TComputerWindow>> windows;
    return windows;
}
// Closing a window does not lower this, so the cascade moves on instead of reusing a place.
int gOpenedCount = 0;

// Runs from both closeEvent and the destructor. The pointer comparison matters because a closed
// window is destroyed later: by then a new window may be registered under the same id, and its
// entry must stay.
void Forget(int id, const TComputerWindow* window)
{
    auto& windows = OpenWindows();
    if (auto it = windows.find(id); it != windows.end() && (it->second == window || it->second.isNull()))
        windows.erase(it);
}

// The main window of the program (not a pop-out), when there is one.
QWidget* MainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TPageWindow*>(widget); form && !form->IsPopOut())
            return form;
    return nullptr;
}

// ---- window places ------------------------------------------------------------------------

QString FormWindowReport(const QWidget* window)
{
    if (!window->windowHandle())
        return QStringLiteral("no window handle");
    const QRect frame = window->frameGeometry();
    return QStringLiteral("at %1,%2 size %3x%4, %5, %6, %7")
        .arg(frame.left())
        .arg(frame.top())
        .arg(frame.width())
        .arg(frame.height())
        .arg(window->isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden"))
        .arg(window->isMinimized() ? QStringLiteral("minimised") : QStringLiteral("not minimised"))
        .arg(LiesOnMonitor(TPlaceRect::FromQRect(frame), WindowSystem().Monitors()) ? QStringLiteral("on a monitor") : QStringLiteral("off every monitor"));
}

}  // namespace

// ---- the stored value -----------------------------------------------------------------------

QString ComputerWindowsFileName()
{
    return QFileInfo(TAppSettings::FileName()).absolutePath() + QStringLiteral("/computer-windows.ini");
}

// ---- the window -------------------------------------------------------------------------------

TComputerWindow::TComputerWindow(int id, TAppSettings* settings) : QWidget(nullptr), FId(id)
{
    // A window closed by the user deletes itself, so nobody holds it as an owner.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setObjectName(QStringLiteral("ComputerWindow"));
    const JsonValue* record = ComputerStore().Find(id);
    // The key is fixed here, so the place can still be saved after the record has left the store.
    // Without a "syncro_id", computer 17 gets the key "id17".
    FPlaceKey = JStr(record, u"syncro_id");
    if (FPlaceKey.isEmpty())
        FPlaceKey = QStringLiteral("id") + QString::number(id);
    setWindowTitle(JStr(record, u"name"));
    resize(440, 720);
    FillBackground(this, ThemePanelColor());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FPanel = new TDetailPanel(this, settings, [this](const QString& text, bool isError) { SetStatus(text, isError); },
                              true);
    auto* panelRoom = new QVBoxLayout;
    panelRoom->setContentsMargins(12, 12, 12, 0);
    panelRoom->addWidget(FPanel);
    layout->addLayout(panelRoom, 1);

    FStatus = NewLabel(this, QString(), 12, ThemeMutedTextColor(), false);
    FStatus->setObjectName(QStringLiteral("WindowStatus"));
    FStatus->setFixedHeight(24);
    FStatus->setContentsMargins(12, 0, 0, 0);
    // Ignoring the text's width keeps a long status message from forcing the window wider.
    FStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(FStatus);

    // The hook is set before ShowComputer so that a refresh during that call already reaches the
    // caption. The status label exists by now too, as SetStatus writes to it unchecked.
    FPanel->OnRefresh = [this](const JsonValue* shown) { CaptionUpdate(shown); };
    FPanel->ShowComputer(id);
    // The window follows the zoom keys and the Ctrl wheel like the main window.
    MakeFormZoomable(this);
}

TComputerWindow::~TComputerWindow()
{
    // Needed for windows deleted directly, whose closeEvent override does not run; after a normal
    // close it finds nothing of its own left.
    Forget(FId, this);
}

QString TComputerWindow::StatusText() const
{
    return FStatus->text();
}

void TComputerWindow::CaptionUpdate(const JsonValue* record)
{
    QString caption;
    if (!record) {
        caption = QStringLiteral("Computer no longer in the list");
    } else {
        caption = JStr(record, u"name") + QStringLiteral(" - ") + JStr(record, u"customer");
        if (ComputerStore().IsFavorite(record))
            caption = QStringLiteral("\u2605 ") + caption;
    }
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void TComputerWindow::SetStatus(const QString& text, bool isError)
{
    FStatus->setText(text);
    SetLabelColor(FStatus, isError ? ThemeBadColor() : ThemeMutedTextColor());
}

void TComputerWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

// Runs at every show event, but the stored place is applied only at the first, so a later show
// does not undo the user's moving or resizing.
void TComputerWindow::FormShow()
{
    SetMinWindowSizeLater(this, 400, 300);
    SetWindowIcons(this);
    if (FPlaced)
        return;
    // Set before the attempt: a failed read is not retried, and a show event caused by the placing
    // itself returns early.
    FPlaced = true;
    try {
        ApplyStoredPlacement();
    } catch (...) {
        // A place that cannot be read leaves the window where it opened.
    }
}

void TComputerWindow::ApplyStoredPlacement()
{
    const IniFile ini(ComputerWindowsFileName());
    QRect rect;
    bool maximised = false;
    // With no entry or one that does not parse, the cascaded position stays.
    if (ParsePlacement(ini.ReadString(kSection, FPlaceKey, QString()), rect, maximised))
        SetNormalPlacement(this, TPlaceRect::FromQRect(rect), maximised);
}

void TComputerWindow::SavePlacement()
{
    TPlaceRect place;
    bool maximised = false;
    // Without a readable placement the entry from last time is kept.
    if (!GetNormalPlacement(this, place, maximised))
        return;
    const QRect rect = place.ToQRect();
    try {
        const QString path = ComputerWindowsFileName();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Loading the existing file first keeps the other computers' entries when this one key is
        // written back.
        IniFile ini(path);  // raises for a file that exists but cannot be read: it stays as it is
        ini.WriteString(kSection, FPlaceKey, PlacementText(rect, maximised));
        ini.UpdateFile();
    } catch (...) {
        // The place is not kept this time.
    }
}

void TComputerWindow::closeEvent(QCloseEvent* event)
{
    SavePlacement();
    // Dropped now rather than at the later deletion, so that reopening the computer in between
    // builds a new window instead of raising the closing one.
    Forget(FId, this);
    QWidget::closeEvent(event);
}

// ---- the open windows -------------------------------------------------------------------------

TComputerWindow* OpenComputerWindow(int id, TAppSettings* settings)
{
    if (id == 0 || !ComputerStore().Find(id))
        return nullptr;
    auto& windows = OpenWindows();
    // An entry whose window is gone falls through and is overwritten below.
    if (auto it = windows.find(id); it != windows.end() && it->second) {
        BringFormToFront(it->second);
        return it->second;
    }
    auto* window = new TComputerWindow(id, settings);
    windows[id] = window;
    // The thirteenth window sees a count of 12: 12 % 10 = 2, offset 60, so it goes 140 right and
    // 120 down from the main window.
    const int offset = (gOpenedCount % 10) * 30;
    ++gOpenedCount;
    // Without a main window the new window's own position is used, with no offset.
    QPoint cascade = window->pos();
    if (QWidget* main = MainWindow())
        cascade = QPoint(main->x() + offset + 80, main->y() + offset + 60);
    // Must come before show(), which applies the stored place; cascading afterwards would
    // overwrite it.
    PlaceCascaded(window, cascade);
    window->show();
    BringFormToFront(window);
    // Checked after show() so that a stored place is covered too. The window is already open, so a
    // failure here must not keep it from the caller.
    try {
        if (EnsureFormOnScreen(window))
            WriteLog(QStringLiteral("Computer window ") + window->windowTitle() +
                     QStringLiteral(" was hidden or off screen and was moved"));
        WriteLog(QStringLiteral("Computer window opened: %1, %2 (%3 open)")
                     .arg(window->windowTitle(), FormWindowReport(window))
                     .arg(ComputerWindowCount()));
    } catch (...) {
    }
    return window;
}

void CloseAllComputerWindows()
{
    auto& windows = OpenWindows();
    // A copy is walked because each delete runs Forget, which erases from the map and would
    // invalidate a loop over it.
    QList<QPointer<TComputerWindow>> snapshot;
    for (const auto& [id, window] : windows)
        if (window)
            snapshot.append(window);
    for (const QPointer<TComputerWindow>& window : snapshot)
        WriteLog(QStringLiteral("Closing computer window ") + window->windowTitle() + QStringLiteral(", ") +
                 FormWindowReport(window));
    for (const QPointer<TComputerWindow>& window : snapshot) {
        if (!window)
            continue;
        // Deleting skips closeEvent, so the place is saved by hand. The delete is immediate: the
        // windows are gone when this function returns.
        window->SavePlacement();
        delete window.data();
    }
    windows.clear();
}

void ComputerWindowsSettingsChanged()
{
    // Walks the live map, so a panel must not close its computer window while taking the settings.
    for (const auto& [id, window] : OpenWindows())
        if (window)
            window->Panel()->SettingsChanged();
}

// Counts live pointers rather than entries, as an entry can be null.
int ComputerWindowCount()
{
    int count = 0;
    for (const auto& [id, window] : OpenWindows())
        if (window)
            ++count;
    return count;
}

QString ComputerWindowsOpenText(int count)
{
    return count == 1 ? QStringLiteral("1 computer window open (click here to close it)")
                      : QStringLiteral("%1 computer windows open (click here to close them all)").arg(count);
}

TComputerWindow* ComputerWindowOf(int id)
{
    const auto& windows = OpenWindows();
    const auto it = windows.find(id);
    // An unknown id and an entry whose window is gone both give null; find() adds no entry for a
    // mere question.
    return it != windows.end() ? it->second.data() : nullptr;
}

namespace testing {

void ResetComputerWindows()
{
    auto& windows = OpenWindows();
    QList<QPointer<TComputerWindow>> all;
    for (const auto& [id, window] : windows)
        all.append(window);
    // Emptied before the deletes, so each destructor's Forget finds nothing to erase.
    windows.clear();
    for (const QPointer<TComputerWindow>& window : all)
        delete window.data();
    gOpenedCount = 0;
}

}  // namespace testing

}  // namespace pelidor
