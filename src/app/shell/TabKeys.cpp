/*
 * Makes Tab and the paste keys edit the focused note box directly, with tabs turned into spaces
 * when a width is set. HandleTabKeys is the entry point: it asks FocusedEditableMemo for a target,
 * builds the text with SpacesToNextTabStop or ExpandTabs, and inserts it through TypeInto. The
 * width is shared by the whole process and goes in through SetTabWidth, which turns unsupported
 * values into 0.
 */
#include "app/shell/TabKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <atomic>

namespace pelidor {

namespace {

std::atomic<int> gTabWidth{0};

// The memo's cursor, or null for a control that is no memo.
bool MemoCursor(QWidget* memo, QTextCursor& cursor)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(memo)) {
        cursor = plain->textCursor();
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(memo)) {
        cursor = rich->textCursor();
        return true;
    }
    return false;
}

void SetMemoCursor(QWidget* memo, const QTextCursor& cursor)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(memo))
        plain->setTextCursor(cursor);
    else if (auto* rich = qobject_cast<QTextEdit*>(memo))
        rich->setTextCursor(cursor);
}

bool ReadOnly(QWidget* memo)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(memo))
        return plain->isReadOnly();
    if (auto* rich = qobject_cast<QTextEdit*>(memo))
        return rich->isReadOnly();
    // A control that is no memo counts as read-only, so nothing is typed into it.
    return true;
}

// Types the text at the caret, replacing the selection, as typed characters would.
void TypeInto(QWidget* memo, const QString& text)
{
    QTextCursor cursor;
    if (!MemoCursor(memo, cursor))
        return;
    // The cursor is a copy, yet inserting through it changes the widget's document; handing it
    // back puts the visible caret behind the new text.
    cursor.insertText(text);
    SetMemoCursor(memo, cursor);
}

}  // namespace

int ValidTabWidth(int width)
{
    return width == 2 || width == 4 || width == 8 ? width : 0;
}

void SetTabWidth(int width)
{
    gTabWidth = ValidTabWidth(width);
}

int TabWidth()
{
    return gTabWidth;
}

QString ExpandTabs(const QString& text, int width)
{
    if (width <= 0 || !text.contains(QLatin1Char('\t')))
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 4);
    int column = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\t')) {
            // With width 4, a tab at column 5 gives 4 - 1 = 3 spaces and ends at column 8; at
            // column 4 it gives a full 4, so a tab never vanishes.
            const int spaces = width - column % width;
            out.append(QString(spaces, QLatin1Char(' ')));
            column += spaces;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out.append(c);
            column = 0;
        } else if (c.isLowSurrogate()) {
            out.append(c);
        } else {
            out.append(c);
            ++column;
        }
    }
    return out;
}

QString TrimBlankEdgeLines(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QString();
    QString brk;
    if (text.contains(QStringLiteral("\r\n")))
        brk = QStringLiteral("\r\n");
    else if (text.contains(QLatin1Char('\n')))
        brk = QStringLiteral("\n");
    else
        brk = QStringLiteral("\r");
    // One break character lets a single split handle mixed text; the join then writes brk between
    // all kept lines.
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = unified.split(QLatin1Char('\n'));
    qsizetype first = 0;
    while (first < lines.size() - 1 && lines.at(first).trimmed().isEmpty())
        ++first;
    qsizetype last = lines.size() - 1;
    while (last > first && lines.at(last).trimmed().isEmpty())
        --last;
    // trimmed() only tested the lines, so the kept ones still have their indent: "\n  a\nb\n"
    // becomes "  a\nb".
    return lines.mid(first, last - first + 1).join(brk);
}

QWidget* FocusedEditableMemo(QWidget* window)
{
    if (!window)
        return nullptr;
    QWidget* focused = window->focusWidget();
    if (!focused || !(qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused)))
        return nullptr;
    if (ReadOnly(focused) || !focused->isEnabled())  // isEnabled: with its parents
        return nullptr;
    return focused;
}

QString ClipboardPlainText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

QString SpacesToNextTabStop(QWidget* memo)
{
    // With no tab width set the divisor is 1, which avoids a division by zero and gives one space.
    const int width = TabWidth() > 0 ? TabWidth() : 1;
    QTextCursor cursor;
    int column = 0;
    if (MemoCursor(memo, cursor) && cursor.block().isValid()) {
        const QString line = cursor.block().text();
        const int position = cursor.positionInBlock();
        // Tabs before the caret count at their expanded width: with width 4, "a\tb" expands to 5
        // characters, so 4 - 1 = 3 spaces follow.
        column = int(ExpandTabs(line.left(position), TabWidth()).size());
    }
    return QString(width - column % width, QLatin1Char(' '));
}

bool HandleTabKeys(QWidget* window, int& key, QString& text, Qt::KeyboardModifiers modifiers)
{
    // Other modifier flags, such as the keypad's, are dropped so that they don't spoil the exact
    // comparisons below.
    const Qt::KeyboardModifiers mods =
        modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
    if (key == Qt::Key_Tab) {
        if (mods != Qt::NoModifier)
            return false;
        QWidget* memo = FocusedEditableMemo(window);
        if (!memo)
            return false;
        TypeInto(memo, TabWidth() < 1 ? QStringLiteral("\t") : SpacesToNextTabStop(memo));
        key = 0;
        text.clear();
        return true;
    }
    if (TabWidth() <= 0)
        return false;
    const bool paste = (key == Qt::Key_V && mods == Qt::ControlModifier) ||
                       (key == Qt::Key_Insert && mods == Qt::ShiftModifier);
    if (!paste)
        return false;
    QWidget* memo = FocusedEditableMemo(window);
    if (!memo)
        return false;
    const QString clip = ClipboardPlainText();
    // Without a tab in it the paste is left to the widget's own handling.
    if (!clip.contains(QLatin1Char('\t')))
        return false;
    TypeInto(memo, ExpandTabs(clip, TabWidth()));
    key = 0;
    text.clear();
    return true;
}

}  // namespace pelidor
