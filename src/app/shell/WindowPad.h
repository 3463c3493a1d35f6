#pragma once
// The "Window" pad at the bottom of the left menu: a 3 x 3 block that glues the main
// window to a half or a quarter of its screen or fills the screen, and four arrows that
// send it to the neighbouring screen. Each button carries its target in its "Tag"
// property (a TSnapSpot or a TScreenDir); the clicks place the window after the click
// has ended. The pad is hidden while the menu is folded or has no room for it.

#include <QChar>
#include <QList>
#include <QString>

class QAbstractButton;
class QWidget;

namespace pelidor {

class TMainForm;

// One button of the pad, as the table of the pad lists it.
struct TPadButton {
    bool Screen = false;  // false: the snap block
    int Column = 0, Row = 0;
    QChar Caption;
    int Tag = 0;
    QString Hint;
};
// The thirteen buttons in the order they are made: the snap block, then the screen block.
const QList<TPadButton>& WindowPadButtons();

// Builds the pad at the bottom of the menu panel (once); returns it.
QWidget* BuildWindowPad(TMainForm& form, QWidget* menuPanel);
// Shows the pad while the menu is unfolded and its panel has room for the pad whole
// (a large zoom on a low screen leaves none); hides it otherwise.
void ShowWindowPad(TMainForm& form);
// The pad of the window, or null.
QWidget* WindowPadOf(TMainForm& form);
// A button of the pad at column, row of a block (block offset 0 or 96), 28 x 28 on a
// 31 grid below the 22-unit caption.
QAbstractButton* AddWindowButton(QWidget* pad, int column, int row, QChar caption, int tag, const QString& hint,
                                 int offset);
// The two click handlers: read the target from the button's tag and place the window,
// queued.
void SnapClick(TMainForm& form, QAbstractButton* button);
void ScreenClick(TMainForm& form, QAbstractButton* button);

}  // namespace pelidor
