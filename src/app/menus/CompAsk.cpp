/*
 * Keeps one ask bar per main form and routes its buttons and keys to the OK and Cancel handlers.
 * The state lives in a holder object that is a child of the form, found by its object name and
 * created on first use. WireCompAsk fills it in; buttons and the edit's event filter then end in
 * the same handlers.
 */
#include "app/menus/CompAsk.h"

#include "app/MainForm.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pelidor {

namespace {

class TCompAskHolder : public QObject {
public:
    // Parented to the form, so it is destroyed with it. The object name is the key HolderOf
    // searches for.
    explicit TCompAskHolder(TMainForm& form) : QObject(&form), Form(form) { setObjectName(QStringLiteral("CompAsk")); }
    TMainForm& Form;
    TCompAsk Ask;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event's type first: the edit is compared only for keys, never while it is destroyed.
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) && watched == Ask.Edit) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool ours = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
            // Qt sends ShortcutOverride before the key press; accepting it makes the key arrive as
            // a normal KeyPress, which the code below then handles.
            if (event->type() == QEvent::ShortcutOverride) {
                if (ours)
                    event->accept();  // no shortcut of the window takes Enter or Esc from the bar
                return false;
            }
            return CompAskKeyDown(Form, key);
        }
        return false;
    }
};

TCompAskHolder& HolderOf(TMainForm& form)
{
    auto* holder = form.findChild<TCompAskHolder*>(QStringLiteral("CompAsk"), Qt::FindDirectChildrenOnly);
    return holder ? *holder : *new TCompAskHolder(form);
}

}  // namespace

TCompAsk& CompAskOf(TPageWindow& window)
{
    return HolderOf(MainFormOf(window)).Ask;
}

void HideCompAsk(TMainForm& form)
{
    TCompAsk& ask = CompAskOf(form);
    // Also releases whatever the procedure had captured.
    ask.Done = nullptr;
    if (ask.Bar)
        ask.Bar->hide();
}

void CompAskOkClick(TMainForm& form)
{
    TCompAsk& ask = CompAskOf(form);
    // A missing edit counts as an empty answer, so nothing is called.
    const QString text = ask.Edit ? ask.Edit->text().trimmed() : QString();
    if (text.isEmpty())
        return;  // the bar stays open with its question
    const std::function<void(const QString&)> done = ask.Done;  // held until it returns
    HideCompAsk(form);
    if (done)
        done(text);
}

void CompAskCancelClick(TMainForm& form)
{
    HideCompAsk(form);
}

bool CompAskKeyDown(TMainForm& form, QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        CompAskOkClick(form);
        return true;
    case Qt::Key_Escape:
        event->accept();
        HideCompAsk(form);
        return true;
    default:
        return false;
    }
}

void WireCompAsk(TPageWindow& window, QWidget* bar, QLabel* label, QLineEdit* edit, QPushButton* ok,
                 QPushButton* cancel)
{
    TMainForm& form = MainFormOf(window);
    TCompAskHolder& holder = HolderOf(form);
    // A later call replaces the stored widgets, so the handlers act on the newest bar.
    holder.Ask.Bar = bar;
    holder.Ask.Label = label;
    holder.Ask.Edit = edit;
    if (edit)
        edit->installEventFilter(&holder);
    // The click handlers check this pointer, which turns null when the form is destroyed.
    QPointer<TMainForm> alive(&form);
    if (ok)
        QObject::connect(ok, &QPushButton::clicked, &holder, [alive] {
            if (alive)
                CompAskOkClick(*alive);
        });
    if (cancel)
        QObject::connect(cancel, &QPushButton::clicked, &holder, [alive] {
            if (alive)
                CompAskCancelClick(*alive);
        });
}

}  // namespace pelidor
