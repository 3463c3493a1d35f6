#pragma once
// Small widgets of the password bar and the Disk needed card: a key taker, and labels
// whose text is plain (a "&" in a file or disk name shows as it is) and wraps.

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QObject>
#include <functional>

#include "look/Palette.h"

namespace pelidor::docs {

// Hands the key presses of a control to a function first: a key the function takes (it
// answers true) goes no further, as a key handler that sets the key to 0 would.
class TKeyTaker final : public QObject {
public:
    TKeyTaker(QObject* control, std::function<bool(int key)> take)
        : TKeyTaker(control, [take = std::move(take)](int key, Qt::KeyboardModifiers) { return take(key); })
    {
    }
    TKeyTaker(QObject* control, std::function<bool(int key, Qt::KeyboardModifiers shift)> take)
        : QObject(control), FTake(std::move(take))
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Enter and Esc belong to the control while it has the focus, not to shortcuts.
            if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                event->accept();
            return false;
        }
        return FTake(key->key(), key->modifiers());
    }

private:
    std::function<bool(int key, Qt::KeyboardModifiers shift)> FTake;
};

// A plain-text label aligned to the top that wraps its words; size in units.
inline QLabel* WrappedLabel(QWidget* parent, const QString& name, int points, TAlphaColor color, bool bold)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = label->font();
    font.setPixelSize(points);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ColorToHex(color)));
    return label;
}

}  // namespace pelidor::docs
