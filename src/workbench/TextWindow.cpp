/*
 * Builds a window around a read-only text box that is the one store of its text: Text and the copy
 * button both read the text back from it.
 */
#include "workbench/TextWindow.h"

#include "core/Remote.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelidor {

TTextWindow::TTextWindow(const QString& caption, const QString& text) : QWidget(nullptr, Qt::Window)
{
    // The window has no parent that would delete it, so closing it has to; a pointer from
    // ShowTextWindow is dead after that.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(caption);
    resize(820, 720);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QWidget(this);
    top->setFixedHeight(40);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(8, 6, 0, 6);
    auto* copy = new QPushButton(QStringLiteral("Copy all"), top);
    copy->setObjectName(QStringLiteral("CopyAll"));
    copy->setFixedWidth(120);
    QObject::connect(copy, &QPushButton::clicked, this, [this] { CopyAllClick(); });
    row->addWidget(copy);
    row->addStretch(1);
    layout->addWidget(top);

    FMemo = new QPlainTextEdit(this);
    FMemo->setReadOnly(true);
    // Set as plain text, so that any markup in it is shown literally.
    FMemo->setPlainText(text);
    layout->addWidget(FMemo, 1);
}

QString TTextWindow::Text() const
{
    return FMemo->toPlainText();
}

void TTextWindow::CopyAllClick()
{
    CopyText(Text());
}

TTextWindow* ShowTextWindow(const QString& caption, const QString& text)
{
    auto* window = new TTextWindow(caption, text);
    window->show();
    return window;
}

}  // namespace pelidor
