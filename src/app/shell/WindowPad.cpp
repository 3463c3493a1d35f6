/*
 * Builds the small pad in the menu panel whose buttons glue the window to a part of its screen or
 * send it to a neighbouring one. BuildWindowPad makes the pad from the table of WindowPadButtons,
 * adds it to the panel's layout and sets a watch on the panel. The watch calls ShowWindowPad on
 * size and layout changes, which shows the pad only when the menu is open and has the height for
 * it. A click reads the button's tag and does the move from the event loop, after the click itself
 * is over.
 */
#include "app/shell/WindowPad.h"

#include "app/MainForm.h"
#include "app/shell/WindowPlacement.h"
#include "look/Palette.h"
#include "look/Widgets.h"
#include "look/Zoom.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace pelidor {

namespace {

// The caption, two grid steps and a last button: 22 + 2 * 31 + 28 = 112.
constexpr int PadHeight = 112;
constexpr int PadBottomMargin = 14;
// The left block is 2 * 31 + 28 = 90 wide, which leaves a gap of 6 before the screen block.
constexpr int ScreenBlockOffset = 96;
constexpr int Grid = 31;
constexpr int ButtonSize = 28;
constexpr int CaptionHeight = 22;

const char* const PadName = "WindowPad";

// The pad places its caption and buttons itself, in units, whenever its size changes
// (the zoom changes it too).
class TWindowPad : public QWidget {
public:
    explicit TWindowPad(QWidget* parent) : QWidget(parent) { setObjectName(QString::fromLatin1(PadName)); }

    // X and Y are unzoomed units. The widgets are children of the pad and must live as long as it
    // does, since each resize goes through these pointers.
    struct TSpot {
        QWidget* Widget;
        int X, Y;
    };
    QList<TSpot> Spots;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // Positions are worked out from the units again each time, so rounding does not add up
        // over several zoom changes.
        QWidget::resizeEvent(event);
        for (const TSpot& spot : Spots)
            spot.Widget->move(ToPixels(spot.X), ToPixels(spot.Y));
    }
};

// Shows or hides the pad whenever the menu panel's height or its content's (the zoom) changes.
class TPadRoomWatch : public QObject {
public:
    TPadRoomWatch(TMainForm& form, QWidget* panel) : QObject(panel), FForm(&form) { panel->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Showing or hiding the pad causes a new layout request and so another call here. It comes
        // to rest because ShowWindowPad changes nothing once the state is right.
        if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && FForm)
            ShowWindowPad(*FForm);
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<TMainForm> FForm;
};

}  // namespace

const QList<TPadButton>& WindowPadButtons()
{
    // The first field picks the block and with it the meaning of the tag: a TSnapSpot when false,
    // a TScreenDir when true. Column and row follow; the screen block is a cross with its middle
    // left empty.
    static const QList<TPadButton> buttons = {
        {false, 0, 0, QChar(0x2196), snTopLeft, QStringLiteral("Glue the window to the top left quarter of this screen")},
        {false, 1, 0, QChar(0x2191), snTop, QStringLiteral("Glue the window to the top half of this screen")},
        {false, 2, 0, QChar(0x2197), snTopRight,
         QStringLiteral("Glue the window to the top right quarter of this screen")},
        {false, 0, 1, QChar(0x2190), snLeft,
         QStringLiteral("Glue the window to the left half of this screen (Super key + Left arrow does the same)")},
        {false, 1, 1, QChar(0x25A1), snMax,
         QStringLiteral("Fill the whole screen, or give the window back its size (Super key + Up arrow fills it)")},
        {false, 2, 1, QChar(0x2192), snRight,
         QStringLiteral("Glue the window to the right half of this screen (Super key + Right arrow does the same)")},
        {false, 0, 2, QChar(0x2199), snBottomLeft,
         QStringLiteral("Glue the window to the bottom left quarter of this screen")},
        {false, 1, 2, QChar(0x2193), snBottom, QStringLiteral("Glue the window to the bottom half of this screen")},
        {false, 2, 2, QChar(0x2198), snBottomRight,
         QStringLiteral("Glue the window to the bottom right quarter of this screen")},
        {true, 1, 0, QChar(0x21D1), scrUp, QStringLiteral("Send the window to the screen above")},
        {true, 0, 1, QChar(0x21D0), scrLeft,
         QStringLiteral("Send the window to the screen on the left (Super key + Shift + Left arrow does the same)")},
        {true, 2, 1, QChar(0x21D2), scrRight,
         QStringLiteral("Send the window to the screen on the right (Super key + Shift + Right arrow does the same)")},
        {true, 1, 2, QChar(0x21D3), scrDown, QStringLiteral("Send the window to the screen below")},
    };
    return buttons;
}

QAbstractButton* AddWindowButton(QWidget* pad, int column, int row, QChar caption, int tag, const QString& hint,
                                 int offset)
{
    auto* button = new QPushButton(QString(caption), pad);
    button->setObjectName(QStringLiteral("WindowPadButton"));
    button->setFixedSize(ButtonSize, ButtonSize);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    button->setProperty("Tag", tag);
    button->setToolTip(hint);
    // For example, the screen button at column 2, row 1 lands at x = 96 + 62 = 158 and y = 31 + 22
    // = 53.
    const int x = offset + column * Grid, y = row * Grid + CaptionHeight;
    // The cast is unchecked, so pad must be the widget made by BuildWindowPad.
    static_cast<TWindowPad*>(pad)->Spots.append({button, x, y});
    button->move(ToPixels(x), ToPixels(y));
    return button;
}

QWidget* WindowPadOf(TMainForm& form)
{
    return form.findChild<QWidget*>(QString::fromLatin1(PadName));
}

QWidget* BuildWindowPad(TMainForm& form, QWidget* menuPanel)
{
    // A second call returns the existing pad, so a window does not get a second pad or watch.
    if (QWidget* pad = WindowPadOf(form))
        return pad;
    auto* pad = new TWindowPad(menuPanel);
    pad->setFixedHeight(PadHeight + PadBottomMargin);
    auto* caption = NewLabel(pad, QStringLiteral("Window"), 12, ThemeMutedTextColor(), false);
    caption->setFixedSize(180, 18);
    // The label has to receive mouse events for its tool tip to appear.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    caption->setToolTip(QStringLiteral("Left: glue the window to part of this screen. Right: send it to another "
                                       "screen."));
    pad->Spots.append({caption, 0, 0});
    QPointer<TMainForm> guard = &form;
    for (const TPadButton& b : WindowPadButtons()) {
        QAbstractButton* button =
            AddWindowButton(pad, b.Column, b.Row, b.Caption, b.Tag, b.Hint, b.Screen ? ScreenBlockOffset : 0);
        const bool screen = b.Screen;
        QObject::connect(button, &QAbstractButton::clicked, pad, [guard, button, screen] {
            if (!guard)
                return;
            screen ? ScreenClick(*guard, button) : SnapClick(*guard, button);
        });
    }
    if (auto* column = qobject_cast<QBoxLayout*>(menuPanel->layout()))
        column->addWidget(pad);
    // Owned by the panel, so it lasts as long as the widget it watches.
    new TPadRoomWatch(form, menuPanel);
    ShowWindowPad(form);
    return pad;
}

void ShowWindowPad(TMainForm& form)
{
    QWidget* pad = WindowPadOf(form);
    if (!pad)
        return;
    QWidget* panel = pad->parentWidget();
    // Before the window is shown the menu has not been laid out: the pad is taken to fit
    // until the window's first resize measures the menu (measuring it now would size every
    // button of the menu again after each change the build makes).
    bool room = true;
    QLayout* column = panel ? panel->layout() : nullptr;
    if (column && panel->window()->isVisible()) {
        const int padRoom = pad->height() + column->spacing();
        // The pad's own share is taken out while it is shown, so the answer does not depend on its
        // present state and it cannot flicker. If the pad needs 132 and the rest 400, the minimum
        // is 532 with it and 400 without; both give 400, and the pad shows from a panel height of
        // 532.
        const int others = column->minimumSize().height() - (pad->isHidden() ? 0 : padRoom);
        room = panel->height() >= others + padRoom;
    }
    const bool show = !form.Settings().MenuCollapsed && room;
    // isHidden tells the pad's own state even while the window is not yet shown, when isVisible
    // would be false regardless.
    if (pad->isHidden() == show)
        pad->setVisible(show);
}

void SnapClick(TMainForm& form, QAbstractButton* button)
{
    // The tag is read now, so the delayed call does not need the button any more.
    const auto spot = TSnapSpot(button->property("Tag").toInt());
    QPointer<TMainForm> guard = &form;
    QTimer::singleShot(0, &form, [guard, spot] {
        if (!guard)
            return;
        // Exceptions are caught here because they must not pass through Qt's event loop.
        try {
            SnapWindow(guard, spot);
        } catch (const std::exception& e) {
            guard->ReportError(QStringLiteral("Gluing the window"), e);
        }
    });
}

void ScreenClick(TMainForm& form, QAbstractButton* button)
{
    const auto dir = TScreenDir(button->property("Tag").toInt());
    QPointer<TMainForm> guard = &form;
    QTimer::singleShot(0, &form, [guard, dir] {
        if (!guard)
            return;
        try {
            // False means that no move took place; the user gets a log line, not an error.
            if (!MoveWindowToScreen(guard, dir))
                guard->LogLine(QStringLiteral("Window: there is no screen that way."));
        } catch (const std::exception& e) {
            guard->ReportError(QStringLiteral("Sending the window to another screen"), e);
        }
    });
}

}  // namespace pelidor
