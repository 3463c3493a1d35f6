#include "app/shell/WindowKeys.h"

#include "app/MainFormParts.h"
#include "app/shell/Diagnostics.h"
#include "app/EmbeddedPages.h"
#include "app/MainForm.h"
#include "app/menus/QuickBar.h"
#include "app/menus/PopupMenu.h"
#include "app/shell/TabKeys.h"
#include "app/shell/WindowReports.h"
#include "look/SearchHelp.h"
#include "look/Zoom.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace pelidor {

namespace {

int MenuPositionOf(int page)
{
    for (int position = 0; position < piPageCount; ++position)
        if (PageAtMenuPosition(position) == page)
            return position;
    return 0;
}

bool IsPasswordBox(const QWidget* widget)
{
    const auto* edit = qobject_cast<const QLineEdit*>(widget);
    return edit && edit->echoMode() != QLineEdit::Normal;
}

QString ClassOrNothing(const QWidget* widget)
{
    return widget ? WidgetClassName(widget) : QStringLiteral("nothing");
}

}  // namespace

TWindowKeyHooks& WindowKeyHooks()
{
    static TWindowKeyHooks hooks;
    return hooks;
}

TWindowKeys::TWindowKeys(TMainForm& form)
    : QObject(&form)
    , FForm(form)
{
    setObjectName(QStringLiteral("WindowKeys"));
    qApp->installEventFilter(this);
}

TWindowKeys::~TWindowKeys()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void AttachWindowKeys(TMainForm& form)
{
    // The class has no meta-object of its own: found by its name.
    if (!form.findChild<QObject*>(QStringLiteral("WindowKeys"), Qt::FindDirectChildrenOnly))
        new TWindowKeys(form);
}

bool TWindowKeys::MenuShowing()
{
    return MenuShown(FForm);
}

bool TWindowKeys::InsideMenu(const QPoint& global)
{
    const QWidget* panel = MenuWidgetsOf(FForm).Panel;
    return panel && panel->isVisible() && QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()).contains(global);
}

bool TWindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != &FForm)
        return false;
    if (type == QEvent::KeyPress) {
        // A key goes to the focused control (or the window) first and then up through its
        // parents; the rules run once, for the first of them.
        QWidget* focused = QApplication::focusWidget();
        if (target != (focused && focused->window() == &FForm ? focused : static_cast<QWidget*>(&FForm)))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        int code = key->key();
        QString text = key->text();
        if (!KeyDown(code, text, key->modifiers()))
            return false;
        key->accept();
        return true;
    }
    auto* press = static_cast<QMouseEvent*>(event);
    // A press that no control takes travels up through the parents: once is enough.
    const TPressMark mark{press->timestamp(), press->globalPosition().toPoint(), press->button()};
    if (mark == FLastPress)
        return false;
    FLastPress = mark;
    QWidget* focusedBefore = FForm.focusWidget();
    const bool targetShown = target->isVisible();
    if (MouseDown(press->button(), mark.Global))
        return true;
    // The press landed on something the rules took away (the shade of a menu they closed):
    // it goes to what lies there now, so that it can open the menu of that place.
    if (targetShown && !target->isVisible()) {
        QWidget* now = QApplication::widgetAt(mark.Global);
        if (now && now != target && now->window() == &FForm) {
            QMouseEvent again(QEvent::MouseButtonPress, now->mapFromGlobal(press->globalPosition()),
                              press->globalPosition(), press->button(), press->buttons(), press->modifiers());
            again.setTimestamp(press->timestamp());
            QApplication::sendEvent(now, &again);
        }
        return true;
    }
    // After Qt has handled the press: a focus that it took away comes back.
    QPointer<QWidget> before(focusedBefore);
    QPointer<TWindowKeys> self(this);
    QTimer::singleShot(0, this, [self, before, hadFocus = focusedBefore != nullptr] {
        if (self)
            self->RecoverFocus(hadFocus, before.data());
    });
    return false;
}

// ---- keys ------------------------------------------------------------------------------

bool TWindowKeys::KeyDown(int& key, QString& text, Qt::KeyboardModifiers modifiers)
{
    const bool modal = FForm.ModalDialog();
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    const bool ctrl = mods.testFlag(Qt::ControlModifier), alt = mods.testFlag(Qt::AltModifier);
    // 1. Zoom.
    if (!modal && HandleZoomKey(key, text, modifiers))
        return true;
    // 2. Tab and paste in note boxes.
    if (HandleTabKeys(&FForm, key, text, modifiers))
        return true;
    // 3. F1: the help of the focused search box.
    if (key == Qt::Key_F1 && mods == Qt::NoModifier && !modal && ShowSearchHelpForFocused(&FForm)) {
        key = 0;
        return true;
    }
    // 4, 5. Esc: the search help, then the menu.
    if (key == Qt::Key_Escape && SearchHelpShown()) {
        HideSearchHelp();
        key = 0;
        return true;
    }
    const bool menu = MenuShowing();
    if (key == Qt::Key_Escape && menu) {
        CloseMenu(FForm);
        key = 0;
        return true;
    }
    // 6. The Documents page's collections.
    if (FForm.Tabs() && FForm.Tabs()->currentIndex() == piDocuments && !modal && !menu && !SearchHelpShown()) {
        const QPoint pointer = FForm.mapFromGlobal(QCursor::pos());
        if (ShownDocsCollectionsKey(FForm, FForm.focusWidget(), pointer, key, text, modifiers))
            return true;
    }
    // 7. Typing into the Computers search (AltGr arrives as Ctrl+Alt or as the group switch).
    if (!modal && !menu && !text.isEmpty() && text.at(0).unicode() >= 32 && ctrl == alt && MainFormParts().KeyDown) {
        QKeyEvent typed(QEvent::KeyPress, key, modifiers & ~(Qt::AltModifier | Qt::ControlModifier), text);
        if (MainFormParts().KeyDown(FForm, &typed)) {
            key = 0;
            text.clear();
            return true;
        }
    }
    // 8. Alt+Left and Alt+Right: the page history.
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && alt && !ctrl && !modal) {
        FForm.HistoryStep(key == Qt::Key_Left);
        key = 0;
        return true;
    }
    // 9. Ctrl+Tab over the usable pages (Shift: backwards).
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && ctrl && FForm.Tabs()) {
        const bool back = mods.testFlag(Qt::ShiftModifier) || key == Qt::Key_Backtab;
        key = 0;
        if (!FForm.IsPopOut()) {
            const int next = NextUsablePage(FForm, FForm.Tabs()->currentIndex(), back);
            if (next >= 0)
                FForm.MenuGo(next);
        }
        return true;
    }
    // 10. A Ctrl+Alt key that no other program took (never from a password box).
    if (ctrl && alt && ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) &&
        !IsPasswordBox(QApplication::focusWidget()))
        FForm.LogLine(QStringLiteral("Keys Ctrl+Alt+") + QChar(key) +
                      QStringLiteral(" reached Pelidorion: no other program took them as its hotkey."));
    if (key == Qt::Key_F12 && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        key = 0;
        DiagnosticsClick(FForm);
        return true;
    }
    return false;
}

int TWindowKeys::NextUsablePage(const TMainForm& form, int shown, bool back)
{
    const int start = shown >= 0 && shown < piPageCount ? MenuPositionOf(shown) : 0;
    int position = start;
    for (int step = 0; step < piPageCount; ++step) {
        position = (position + (back ? piPageCount - 1 : 1)) % piPageCount;
        const int page = PageAtMenuPosition(position);
        if (page == shown)
            return -1;
        if (page >= 0 && page < piPageCount && form.PageUsable(page))
            return page;
    }
    return -1;
}

// ---- presses ----------------------------------------------------------------------------

bool TWindowKeys::MouseDown(Qt::MouseButton button, const QPoint& global)
{
    const TWindowKeyHooks& hooks = WindowKeyHooks();
    try {
        // 1, 2. The Computers page's panels.
        if (hooks.ComputersPanelsPress && hooks.ComputersPanelsPress(FForm, button, global))
            return true;
        // 3. A right press with the menu open: inside it does nothing, outside it closes it.
        bool menu = MenuShowing();
        if (button == Qt::RightButton && menu) {
            if (InsideMenu(global))
                return true;
            CloseMenu(FForm);
            menu = MenuShowing();
        }
        // 4. Right presses: the quick bar, then the shown page.
        if (button == Qt::RightButton && !menu) {
            if (QuickRightClickAt(FForm, global))
                return true;
            const int page = FForm.Tabs() ? FForm.Tabs()->currentIndex() : -1;
            if ((page == piDocuments || page == piApps || page == piCustomers) &&
                ShownPageRightClickAt(FForm, page, global))
                return true;
        }
        // 5. A left press on a page button of the menu.
        if (button == Qt::LeftButton && !FForm.IsPopOut()) {
            const QList<QPushButton*>& buttons = FForm.MenuButtons();
            int pressed = -1;
            for (int i = 0; i < buttons.size(); ++i) {
                QPushButton* b = buttons.at(i);
                if (b && b->isVisible() && QRect(b->mapToGlobal(QPoint(0, 0)), b->size()).contains(global))
                    pressed = i;
            }
            if (pressed >= 0) {
                QWidget* grabber = QWidget::mouseGrabber();
                const int shown = FForm.Tabs() ? FForm.Tabs()->currentIndex() : -1;
                FForm.LogLine(QStringLiteral("Menu: %1 pressed (mouse held by %2, focus on %3, page shown %4)")
                                  .arg(PageTitle(pressed), ClassOrNothing(grabber),
                                       ClassOrNothing(QApplication::focusWidget()), PageTitle(shown)));
                if (grabber)
                    grabber->releaseMouse();
                FForm.MenuGo(pressed);
            }
        }
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Menu"), e);
    }
    return false;
}

void TWindowKeys::RecoverFocus(bool hadFocus, QWidget* before)
{
    try {
        if (FForm.focusWidget())
            return;
        if (hadFocus) {
            if (!before)
                return;
            FForm.LogLine(QStringLiteral("Keyboard: a press on the bare window left no control with the keyboard; "
                                         "giving it back to ") +
                          WidgetClassName(before) + QLatin1Char('.'));
            if (before->isVisible() && before->isEnabled() && before->focusPolicy() != Qt::NoFocus)
                before->setFocus(Qt::OtherFocusReason);
            return;
        }
        const TWindowKeyHooks& hooks = WindowKeyHooks();
        if (QWidget* grid = hooks.ComputersGrid ? hooks.ComputersGrid(FForm) : nullptr;
            grid && grid->isVisible() && grid->isEnabled())
            grid->setFocus(Qt::OtherFocusReason);
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Keyboard"), e);
    }
}

}  // namespace pelidor
