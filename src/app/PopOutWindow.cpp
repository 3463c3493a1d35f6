/*
 * Opens a page in a window of its own and gives that window its own top strip. A click on the pop
 * button is queued, then DoPopOut checks the page, takes over its place and lets OpenPopOut
 * create, size and show the window. BuildPopOutPage selects the page and builds the chrome, whose
 * holder is a child of the window and is found again by its object name. The open windows stand in
 * the shared PopOutWindows list, which supplies the cascade step. Access questions and the Apps
 * page are answered by the main window, also when a pop-out asks.
 */
#include "app/PopOutWindow.h"

#include "app/MainFormParts.h"
#include "app/shell/Desktop.h"
#include "app/EmbeddedPages.h"
#include "app/ErrorReports.h"
#include "app/shell/TopBar.h"
#include "app/shell/WindowPlacement.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "platform/Errors.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cmath>

namespace pelidor {

namespace {

constexpr int kCascadeOffset = 32;
constexpr double kMoveAreaHeight = 64;

// A pop-out's chrome, a child of the window. It watches the window's presses for the
// double click on the move area (the own maximise) and the window's size for the area.
class TChromeHolder : public QObject {
public:
    explicit TChromeHolder(TMainForm& form) : QObject(&form), FForm(form)
    {
        // ChromeHolderOf finds the holder by this name, so both must change together.
        setObjectName(QStringLiteral("PopOutChrome"));
    }
    ~TChromeHolder() override
    {
        // The application object can already be gone when a window is destroyed late.
        if (qApp)
            qApp->removeEventFilter(this);
    }
    void Watch()
    {
        FForm.installEventFilter(this);
        qApp->installEventFilter(this);  // after the top bar's own filter, so it comes first
    }
    TPopOutChrome Chrome;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returns false so that the window still handles its own resize.
        if (watched == &FForm && event->type() == QEvent::Resize) {
            PlaceMoveArea();
            return false;
        }
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The filter sits on the whole application and sees double clicks of every window, so
        // those of other windows, other buttons and points outside the area are let through.
        if (!widget || widget->window() != &FForm || mouse->button() != Qt::LeftButton || !InMoveArea(widget, mouse))
            return false;
        // The change of size waits for the event loop, so it does not happen inside the handling
        // of this double click; the window may be gone by then.
        QTimer::singleShot(0, &FForm, [form = QPointer<TMainForm>(&FForm)] {
            if (form)
                ToggleSoloMaximized(*form);
        });
        // Consumes the double click, so no widget handles it as well.
        return true;
    }

public:
    bool InMoveArea(QWidget* widget, QMouseEvent* mouse) const
    {
        if (!Chrome.MoveArea)
            return false;
        // The area test uses the window's logical coordinates, while IsCaptionPoint takes scaled
        // ones: at a scale of 1.5 the point 100, 20 is passed on as 150, 30.
        const QPoint at = widget->mapTo(&FForm, mouse->position().toPoint());
        const QRect area(Chrome.MoveArea->mapTo(&FForm, QPoint(0, 0)), Chrome.MoveArea->size());
        if (!area.contains(at))
            return false;
        const double scale = WindowScale(&FForm);
        return IsCaptionPoint(FForm, int(at.x() * scale), int(at.y() * scale));
    }
    // The top 64 units from the left edge to the first top-bar button.
    void PlaceMoveArea()
    {
        QWidget* area = Chrome.MoveArea;
        QWidget* root = FForm.ZoomRoot();
        if (!area || !root)
            return;
        TTopBarWidgets& bar = TopBarOf(FForm);
        int right = root->width();
        // The leftmost button that is not hidden sets the right edge: with a root 1000 wide and
        // buttons at 860, 790 and 650 the area is 650 wide. isHidden() is asked because
        // isVisible() is also false while the window itself is not shown yet.
        for (QWidget* button : {bar.CaptionBox, bar.PopBtn, static_cast<QWidget*>(bar.StayOnTop)})
            if (button && !button->isHidden())
                right = std::min(right, button->x());
        // At a zoom scale of 1.25 the height is 80. The width stays at 0 or more when a button
        // lies left of the edge.
        area->setGeometry(0, 0, std::max(0, right), int(std::lround(kMoveAreaHeight * ContentZoomScale())));
    }

private:
    TMainForm& FForm;
};

// Looks at direct children only. Returns null for a window without this chrome, so callers must
// check.
TChromeHolder* ChromeHolderOf(TMainForm& form)
{
    return form.findChild<TChromeHolder*>(QStringLiteral("PopOutChrome"), Qt::FindDirectChildrenOnly);
}

// Call once the zoom root exists: the move area and the check box become its children.
void BuildPopOutChrome(TMainForm& form)
{
    auto* holder = new TChromeHolder(form);
    TPopOutChrome& chrome = holder->Chrome;
    QWidget* root = form.ZoomRoot();
    // The move area holds the place and the hint; the presses on it reach the window's own
    // top bar, which starts the move (and, here, the double click the own maximise).
    chrome.MoveArea = new QWidget(root);
    chrome.MoveArea->setObjectName(QStringLiteral("PopOutMoveArea"));
    chrome.MoveArea->setToolTip(
        QStringLiteral("Drag here to move the window. Double-click to make it fill the screen or go back."));
    chrome.MoveArea->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    chrome.MoveArea->lower();

    const QString caption = QStringLiteral("Stay on top");
    chrome.OnTop = new QCheckBox(caption, root);
    chrome.OnTop->setObjectName(QStringLiteral("StayOnTop"));
    chrome.OnTop->setFixedWidth(int(MeasureTextWidth(caption, 34, 100, false)));
    chrome.OnTop->setChecked(false);
    chrome.OnTop->setToolTip(QStringLiteral("Keep this window in front of all other windows, so it stays in view while "
                                            "you work in another program"));
    QPointer<TMainForm> guard = &form;
    QObject::connect(chrome.OnTop, &QCheckBox::toggled, &form, [guard](bool on) {
        if (guard)
            StayOnTopChanged(*guard, on);
    });
    // Must be set before PlaceTopBar and PlaceMoveArea below, which find the check box through the
    // top bar's widgets.
    TopBarOf(form).StayOnTop = chrome.OnTop;

    SetOwnTopBar(
        &form, true,
        [guard](int x, int y) {
            if (!guard)
                return false;
            TChromeHolder* holder = ChromeHolderOf(*guard);
            if (!holder || !holder->Chrome.MoveArea)
                return false;
            // Here x and y come in scaled, the reverse of InMoveArea: they are divided for the
            // area test and handed to IsCaptionPoint as they are.
            const double scale = WindowScale(guard);
            const QPoint at(int(x / scale), int(y / scale));
            const QRect area(holder->Chrome.MoveArea->mapTo(guard, QPoint(0, 0)), holder->Chrome.MoveArea->size());
            return area.contains(at) && IsCaptionPoint(*guard, x, y);
        },
        [guard] {
            if (guard)
                CaptionPressed(*guard);
        });
    holder->Watch();
    // The buttons are placed first, because the move area ends where the leftmost of them begins.
    PlaceTopBar(form);
    holder->PlaceMoveArea();
}

}  // namespace

// Selects the tab before UpdatePopButton and the PageShown event, so both meet the window with its
// page in front.
void BuildPopOutPage(TMainForm& form)
{
    const int page = form.SoloPage();
    if (form.Tabs() && page < form.Tabs()->count())
        form.Tabs()->setCurrentIndex(page);
    form.setWindowTitle(PageTitle(page) + QStringLiteral(" - Pelidorion"));
    BuildPopOutChrome(form);
    UpdatePopButton(form);
    if (page == piDocuments)
        Q_EMIT form.Events()->PageShown(page);
}

// ---- the window ----------------------------------------------------------------------------

TPopOutWindow::TPopOutWindow(TMainForm* main, int page, const QString& nav) : TMainForm(main, page, nav) {}

TPopOutWindow::~TPopOutWindow()
{
    // The TMainForm part still exists in this body, so the entry can be matched and the log line
    // written. The second call clears entries whose window is already gone.
    PopOutWindows().removeAll(QPointer<QWidget>(this));
    PopOutWindows().removeAll(QPointer<QWidget>());
    LogLine(QStringLiteral("Pop-out window closed."));
}

TPopOutWindow* TPopOutWindow::CreatePopOut(TMainForm* main, int page, const QString& nav)
{
    return new TPopOutWindow(main, page, nav);
}

bool IsPopOut(const TMainForm& form)
{
    return form.IsPopOut();
}

// A pop-out leads to the window behind it, a main window to itself; SoloMain() must therefore be
// set in every pop-out.
TMainForm& MainWindowOf(TPageWindow& window)
{
    TMainForm& form = MainFormOf(window);
    return form.IsPopOut() ? *form.SoloMain() : form;
}

// Only Computers and Documents can be popped out. The main window's access decides, so a pop-out
// gets the same answer as the main window; -1 for no page gives false.
bool CanPopOut(TPageWindow& form, int page)
{
    TMainForm& main = MainWindowOf(form);
    if (page == piComputers)
        return main.PageUsable(piComputers);
    if (page == piDocuments)
        return EmbeddedPagesOf(main).Docs && main.PageUsable(piDocuments);
    return false;
}

void UpdatePopButton(TMainForm& form)
{
    QWidget* button = TopBarOf(form).PopBtn;
    if (!button)
        return;
    const int page = form.IsPopOut() ? form.SoloPage() : (form.Tabs() ? form.Tabs()->currentIndex() : -1);
    const bool show = CanPopOut(form, page);
    // The two differ exactly when the button is already right: hidden while show is false, or not
    // hidden while show is true. This spares a new layout at each change of tab.
    if (button->isHidden() != show)
        return;
    button->setVisible(show);
    PlaceTopBar(form);
    // Placed after the top bar, since a button shown or hidden changes where the area ends.
    if (TChromeHolder* holder = ChromeHolderOf(form))
        holder->PlaceMoveArea();
}

void FollowShownPage(TMainForm& form)
{
    if (!form.Tabs())
        return;
    QPointer<TMainForm> guard = &form;
    QObject::connect(form.Tabs(), &QTabWidget::currentChanged, &form, [guard] {
        if (guard)
            UpdatePopButton(*guard);
    });
}

void PopButtonClick(TMainForm& form)
{
    if (QWidget* button = TopBarOf(form).PopBtn) {
        // Sent by hand so that the button acts as if the pointer had left it, before the new
        // window opens.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
    }
    QueueOnWindow(
        form, QStringLiteral("Opening a pop-out window"), [](TMainForm& window) { DoPopOut(window); },
        [](TMainForm& window, const std::exception& e) {
            window.ShowStatus(QStringLiteral("Could not open the new window: ") + ExceptionMessage(e), true);
        });
}

void DoPopOut(TMainForm& form)
{
    const int page = form.IsPopOut() ? form.SoloPage() : (form.Tabs() ? form.Tabs()->currentIndex() : -1);
    if (!CanPopOut(form, page))
        return;
    // Stays empty for Computers, whose view is copied after the window is open; Documents gets its
    // place as the window is made.
    QString nav;
    if (page == piDocuments)
        if (TEmbeddedPage* docs = EmbeddedPage(form, piDocuments))
            nav = docs->NavState();
    TMainForm* window = OpenPopOut(form, page, nav);
    if (page == piComputers && window)
        CopyComputersView(*window, form);
    const QString opened = PageTitle(page) + QStringLiteral(" opened in a new window.");
    form.ShowStatus(opened, false);
    // The word goes with the window: closed, it no longer stands in the status line.
    if (window)
        QObject::connect(window, &QObject::destroyed, &form, [&form, opened] {
            // Only this very message is replaced, so a later status text stays. The connection has
            // the calling window as its context and ends with it.
            if (form.StatusText() == opened)
                form.ShowStatus(QStringLiteral("Ready"), false);
        });
}

int PopOutCascadeStep(int openCount)
{
    // Counts 1 to 8 give steps 1 to 8 and 9 starts again at 1, so the shift stays between 32 and
    // 256. A count of 0 is taken as 1.
    return ((std::max(openCount, 1) - 1) % 8) + 1;
}

TMainForm* OpenPopOut(TPageWindow& callerWindow, int page, const QString& nav)
{
    TMainForm& caller = MainFormOf(callerWindow);
    TMainForm* main = &MainWindowOf(caller);
    // Dead entries go first, because the size of the list, with the new window in it, decides the
    // cascade step below.
    PopOutWindows().removeAll(QPointer<QWidget>());
    TPopOutWindow* window = TPopOutWindow::CreatePopOut(main, page, nav);
    PopOutWindows() << QPointer<QWidget>(window);

    bool maximized = IsFormMaximized(&caller);
    // A pop-out fills the screen through setGeometry and notes that in Maxed, so its own flag
    // replaces the answer of IsFormMaximized.
    if (caller.IsPopOut())
        if (TPopOutChrome* chrome = PopOutChromeOf(caller))
            maximized = chrome->Maxed;
    // A maximized caller of 1600 x 1000 gives a window of 1200 x 750; otherwise the new window
    // takes the caller's size.
    QSize size = caller.size();
    if (maximized)
        size = QSize(int(std::lround(size.width() * 0.75)), int(std::lround(size.height() * 0.75)));
    const int step = PopOutCascadeStep(int(PopOutWindows().size()));
    const QPoint origin = caller.pos();
    window->resize(size);
    PlaceCascaded(window, origin + QPoint(step * kCascadeOffset, step * kCascadeOffset));

    try {
        window->show();
        BringFormToFront(window);
        if (EnsureFormOnScreen(window))
            caller.LogLine(QStringLiteral("Pop-out window was off screen and was moved."));
    } catch (...) {
    }
    caller.LogLine(QStringLiteral("Pop-out window opened: %1 (%2 open).")
                       .arg(PageTitle(page))
                       .arg(PopOutWindows().size()));
    return window;
}

void CopyComputersView(TMainForm& target, TMainForm& origin)
{
    // The copy is a hook that may be unset; then the new window keeps the view it was made with.
    if (ComputersSeams().CopyView)
        ComputersSeams().CopyView(target, origin);
}

QString PopOutPageTitle(int page)
{
    return page == piDocuments ? QStringLiteral("Documents") : QStringLiteral("Computers");
}

TMainForm& QuickBarOwner(TMainForm& form)
{
    return MainWindowOf(form);
}

TEmbeddedPage* QuickBarApps(TMainForm& form)
{
    return EmbeddedPagesOf(QuickBarOwner(form)).Apps;
}

// Needs the page to be usable as well, while AppsTabIndex below asks only whether it exists.
bool AppsPageOpen(TMainForm& form)
{
    TMainForm& owner = QuickBarOwner(form);
    return EmbeddedPagesOf(owner).Apps && owner.PageUsable(piApps);
}

int AppsTabIndex(TMainForm& form)
{
    TMainForm& owner = QuickBarOwner(form);
    return EmbeddedPagesOf(owner).Apps ? int(piApps) : -1;
}

// The result points into the holder and lives no longer than it; null for a window without pop-out
// chrome.
TPopOutChrome* PopOutChromeOf(TMainForm& form)
{
    TChromeHolder* holder = ChromeHolderOf(form);
    return holder ? &holder->Chrome : nullptr;
}

void StayOnTopChanged(TMainForm& form, bool on)
{
    // Qt hides a shown window when its flags change and may make its native window anew, so the
    // icons, the taskbar button and the place in front are set again afterwards.
    form.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    SetWindowIcons(&form);
    ShowTaskbarButton(&form, true);
    BringFormToFront(&form);
    form.ShowStatus(on ? QStringLiteral("This window now stays in front of other windows.")
                       : QStringLiteral("This window no longer stays in front."),
                    false);
}

void ToggleSoloMaximized(TMainForm& form)
{
    TPopOutChrome* chrome = PopOutChromeOf(form);
    if (!chrome)
        return;
    try {
        if (chrome->Maxed) {
            chrome->Maxed = false;
            form.setGeometry(chrome->Normal);
        } else {
            // Noted before the resize, as the geometry to go back to; Normal is read only while
            // Maxed is true.
            chrome->Normal = form.geometry();
            QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
            // The available geometry leaves out the taskbar, so it stays visible.
            if (screen)
                form.setGeometry(screen->availableGeometry());
            chrome->Maxed = true;
        }
    } catch (const std::exception& e) {
        form.ReportError(QStringLiteral("Maximizing the pop-out window"), e);
    }
    // Also runs after a reported failure, so the glyph is brought up to date either way.
    UpdateMaxGlyph(form);
}

void InstallPopOuts()
{
    MainFormParts().PopOuts = true;
}

}  // namespace pelidor
