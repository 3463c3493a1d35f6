#pragma once
// Companions of the pages' search boxes: a "?" button that opens a help card over the
// window explaining the search syntax of that box (Esc, Close or a click outside closes
// it), and a small clear button inside the box, shown while it holds text.

#include <QList>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace pelidor {

enum class TSearchHelpTopic { shComputers, shDocuments };

struct TExample {
    QString Text;     // as typed
    QString Meaning;  // what it finds
};

struct THelpText {
    QString Title;
    QStringList Intro;
    QList<TExample> Examples;
    QStringList Footer;
};

THelpText SearchHelpText(TSearchHelpTopic topic);

// A "?" button for the search edit, placed by the caller; its click shows or hides the
// help of the edit's topic.
QPushButton* AddSearchHelpButton(QWidget* parent, QLineEdit* edit, TSearchHelpTopic topic);
// Shows the help of the search box that has the window's focus or, failing that, lies
// under the pointer (a "?" button counts for its box); true when one was shown.
bool ShowSearchHelpForFocused(QWidget* window);
void ShowSearchHelp(QLineEdit* edit);
bool SearchHelpShown();
void HideSearchHelp();
// The help card now shown; null while none is.
QWidget* SearchHelpCard();

// The clear button inside the edit; null for none. A click empties the box as Esc would.
QToolButton* AddClearButton(QLineEdit* edit);

}  // namespace pelidor
