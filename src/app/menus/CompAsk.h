#pragma once
// The handlers of the Computers page's ask bar: a card (look/AskPanel) with a question,
// a one-line edit and the buttons "OK" and "Cancel", made by the page on its first
// question. OK or Enter takes the trimmed text: an empty answer keeps the bar open and
// calls nothing; otherwise the bar is hidden and its done-procedure forgotten before that
// procedure runs with the text, so that the procedure may ask again. Cancel or Esc hide
// the bar and drop the procedure. Enter and Esc never reach the edit or the window.

#include <QPointer>
#include <QString>
#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace pelidor {

class TMainForm;
class TPageWindow;

struct TCompAsk {
    QPointer<QWidget> Bar;
    QPointer<QLabel> Label;
    QPointer<QLineEdit> Edit;
    std::function<void(const QString& text)> Done;
};

// The window's ask bar (empty until the page makes it).
TCompAsk& CompAskOf(TPageWindow& window);

void HideCompAsk(TMainForm& form);
void CompAskOkClick(TMainForm& form);
void CompAskCancelClick(TMainForm& form);
// The edit's key handler; true when the key was used (Enter, Esc).
bool CompAskKeyDown(TMainForm& form, QKeyEvent* event);

// Keeps a newly made bar and wires its buttons and edit to the handlers above.
void WireCompAsk(TPageWindow& window, QWidget* bar, QLabel* label, QLineEdit* edit, QPushButton* ok,
                 QPushButton* cancel);

}  // namespace pelidor
