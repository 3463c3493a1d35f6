#pragma once
// A free window that shows a long text read-only, with a "Copy all" button: the RMM
// fields report of the detail panel and the key access log of the Alerts page.

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace pelidor {

class TTextWindow : public QWidget {
public:
    // A top-level window of 820 x 720 with that caption and text; it deletes itself
    // when it is closed.
    TTextWindow(const QString& caption, const QString& text);

    QString Text() const;
    // Puts the whole text on the clipboard.
    void CopyAllClick();

private:
    QPlainTextEdit* FMemo = nullptr;
};

// Opens a new text window (not modal) and gives it back; each call makes another one.
TTextWindow* ShowTextWindow(const QString& caption, const QString& text);

}  // namespace pelidor
