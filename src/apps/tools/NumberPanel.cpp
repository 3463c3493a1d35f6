// The number calculator's panel in its tool window.

#include "app/PageWindow.h"
#include "apps/tools/NumberCalc.h"
#include "apps/tools/ToolPanels.h"
#include "look/Widgets.h"
#include "look/Zoom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace pelidor {

namespace {

// The limit is in unscaled units, because ArrangeNumberRows divides the body's width by the zoom
// before comparing. The wide row needs 80 for its caption, 4 * (2 + 84) for the base buttons, a
// gap of 24 and 234 for the size box, which is 682 and so just under the limit.
constexpr int kWideBody = 686;

// The buttons are checkable but in no exclusive group, so a click flips just the clicked one. The
// click handlers therefore end up in ShowNumberButtons, which sets the whole set again from the
// stored choice.
QPushButton* ToggleButton(QWidget* parent, QHBoxLayout* row, const QString& text, const QString& hint, int width)
{
    auto* button = new QPushButton(text, parent);
    button->setCheckable(true);
    button->setToolTip(hint);
    button->setFixedWidth(width);
    row->addSpacing(2);
    row->addWidget(button);
    return button;
}

// ArrangeNumberRows casts the layouts of the base and size rows to QHBoxLayout without a check, so
// those rows must get their layout here.
QHBoxLayout* RowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

}  // namespace

// Builds the widgets first and restores the saved choices last, because filling the expression box
// already starts a calculation that needs the result list, the base and the bit width.
void TToolWindow::BuildNumbers()
{
    FNumbers = std::make_unique<TNumberFields>();
    TNumberFields& f = *FNumbers;
    AddToolIntro(QStringLiteral("Type a number or a sum. Plain numbers are read in the base picked below; 0x... is always "
                                "hex, 0b... binary, 0o... octal. Use + - * / % for sums, & | ^ ~ for AND, OR, XOR, NOT and "
                                "<< >> to shift. Click a line to copy it."));
    f.BaseRow = AddToolRow(30);
    // The base row never widens the window: below 686 its size box moves to a row of its own.
    f.BaseRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QHBoxLayout* baseRow = RowLayout(f.BaseRow);
    QLabel* typeIn = NewLabel(f.BaseRow, QStringLiteral("Type in:"), 13, ThemeTextColor(), true);
    typeIn->setFixedWidth(80);
    // The label has to receive mouse events for its tooltip to show.
    typeIn->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    typeIn->setToolTip(QStringLiteral("How plain numbers you type are read"));
    baseRow->addWidget(typeIn, 0, Qt::AlignVCenter);
    for (int base = nbDec; base <= nbOct; ++base) {
        const QString name = NumBaseName(TNumBase(base));
        const QString lower = name.toLower();
        // The index in BaseBtns is the TNumBase value itself. ShowNumberButtons relies on this
        // when it compares the index with the chosen base.
        f.BaseBtns[base] = ToggleButton(f.BaseRow, baseRow, name,
                                        QStringLiteral("Read plain numbers as ") + lower +
                                            QStringLiteral(". What is in the box is changed to ") + lower +
                                            QStringLiteral(" too."),
                                        84);
        connect(f.BaseBtns[base], &QPushButton::clicked, this, [this, base] { BaseButtonClick(base); });
    }
    f.SizeBox = new QWidget(f.BaseRow);
    // 50 for the label plus 4 * (2 + 44) for the buttons makes 234.
    f.SizeBox->setFixedWidth(234);
    QHBoxLayout* sizeLayout = RowLayout(f.SizeBox);
    f.SizeLbl = NewLabel(f.SizeBox, QStringLiteral("Size:"), 13, ThemeTextColor(), true);
    f.SizeLbl->setFixedWidth(50);
    f.SizeLbl->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    f.SizeLbl->setToolTip(QStringLiteral("How many bits the number has: sets the width of hex and binary and how negative "
                                         "numbers look"));
    sizeLayout->addWidget(f.SizeLbl, 0, Qt::AlignVCenter);
    const int widths[4] = {8, 16, 32, 64};
    for (int i = 0; i < 4; ++i) {
        const int bits = widths[i];
        f.BitBtns[i] = ToggleButton(f.SizeBox, sizeLayout, QString::number(bits),
                                    QStringLiteral("%1 bits (%2 bytes): hex has %3 digits, binary %4")
                                        .arg(bits)
                                        .arg(bits / 8)
                                        .arg(bits / 4)
                                        .arg(bits),
                                    44);
        connect(f.BitBtns[i], &QPushButton::clicked, this, [this, bits] { BitsButtonClick(bits); });
    }
    sizeLayout->addStretch(1);
    baseRow->addSpacing(24);
    baseRow->addWidget(f.SizeBox);
    baseRow->addStretch(1);

    // This row starts empty and hidden. ArrangeNumberRows puts the size box in front of the
    // stretch when the window is narrow, and the stretch then keeps the box at the left.
    f.SizeRow = AddToolRow(30);
    QHBoxLayout* sizeRow = RowLayout(f.SizeRow);
    sizeRow->addStretch(1);
    f.SizeRow->hide();

    f.ExprRow = AddToolRow(30);
    f.Expr = MakeToolEdit(f.ExprRow, QStringLiteral("for example 255, 0xFF + 1 or 1 << 12"),
                          QStringLiteral("A number or a sum. Plain numbers are read in the base picked above."));
    // BaseButtonClick sets FUpdating while it rewrites the text, so that the new digits are not
    // read in the old base.
    connect(f.Expr, &QLineEdit::textChanged, this, [this] {
        if (!FUpdating)
            RecalcNumbers();
    });

    MakeToolResults(FBody, QStringLiteral("Click a line to copy its value"));
    AddToolFill(FResults);

    bool ok = false;
    const int base = ReadToolValue(QStringLiteral("numbers"), QStringLiteral("Base"), QStringLiteral("0")).toInt(&ok);
    // The stored number is cast to TNumBase later, so it is forced into 0..3; text that is not a
    // number gives decimal.
    f.Base = ok ? std::clamp(base, 0, 3) : 0;
    const int bits = ReadToolValue(QStringLiteral("numbers"), QStringLiteral("Bits"), QStringLiteral("32")).toInt();
    // Just the four widths that have a button are accepted. Unreadable text converts to 0 and so
    // ends as 32 too.
    f.Bits = bits == 8 || bits == 16 || bits == 64 ? bits : 32;
    // Keep this after the base and the bits are set: a text that differs from the empty box fires
    // textChanged, and RecalcNumbers reads both.
    f.Expr->setText(ReadToolValue(QStringLiteral("numbers"), QStringLiteral("Text"), QStringLiteral("255")));
    ShowNumberButtons();
}

// setChecked does not emit clicked, so updating the buttons here cannot call the click handlers
// again.
void TToolWindow::ShowNumberButtons()
{
    TNumberFields& f = *FNumbers;
    for (int base = 0; base < 4; ++base)
        f.BaseBtns[base]->setChecked(base == f.Base);
    const int widths[4] = {8, 16, 32, 64};
    for (int i = 0; i < 4; ++i)
        f.BitBtns[i]->setChecked(widths[i] == f.Bits);
}

// Moves the one size box between the two rows instead of keeping two copies, so its buttons and
// their connections stay the same. Does nothing before BuildNumbers has run.
void TToolWindow::ArrangeNumberRows()
{
    if (!FNumbers)
        return;
    TNumberFields& f = *FNumbers;
    // The lower bound keeps the division below from dividing by zero.
    const double scale = std::max(0.01, ZoomScaleOf(this));
    const bool wide = FBody->width() / scale >= kWideBody;
    QWidget* home = wide ? f.BaseRow : f.SizeRow;
    // With the box already in the right row there is nothing to move, so repeated calls cost
    // little.
    if (f.SizeBox->parentWidget() == home)
        return;
    auto* from = static_cast<QHBoxLayout*>(f.SizeBox->parentWidget()->layout());
    from->removeWidget(f.SizeBox);
    f.SizeBox->setParent(home);
    auto* to = static_cast<QHBoxLayout*>(home->layout());
    // The base row keeps its gap of 24 before the box and its stretch after it; the size
    // row holds the box at its left.
    to->insertWidget(wide ? to->count() - 1 : 0, f.SizeBox);
    SetSizeUnits(f.SizeBox, wide ? 234 : 264, 0, wide ? 234 : 264, QWIDGETSIZE_MAX);
    // In its own row the label grows to 80, the width of the "Type in:" caption, so the size
    // buttons start at the same distance as the base buttons. The box grows by the same 30, from
    // 234 to 264.
    SetSizeUnits(f.SizeLbl, wide ? 50 : 80, 26, wide ? 50 : 80, 26);
    // setParent hides a widget, so it must be shown again after the move.
    f.SizeBox->show();
    f.SizeRow->setVisible(!wide);
}

// Painting is switched off while the list is refilled, to avoid flicker. Each way out has to
// switch it on again, the early return included.
void TToolWindow::RecalcNumbers()
{
    TNumberFields& f = *FNumbers;
    FResults->setUpdatesEnabled(false);
    FResults->clear();
    int64_t value = 0;
    QString message;
    if (!EvaluateNumber(f.Expr->text(), TNumBase(f.Base), value, message)) {
        SetToolStatus(message, true);
        FResults->setUpdatesEnabled(true);
        return;
    }
    SetToolStatus(QString(), false);
    auto line = [&](const QString& name, TNumBase base) {
        AddToolResult(name, FormatInBase(value, base, f.Bits, true), FormatInBase(value, base, f.Bits, false));
    };
    line(QStringLiteral("Decimal"), nbDec);
    // The unsigned line appears when the top bit of the chosen width is set. At 8 bits, 255
    // extends to -1, so this line adds the reading 255.
    if (SignExtend(value, f.Bits) < 0) {
        const QString unsignedText = UInt64ToDecimal(uint64_t(KeepLowBits(value, f.Bits)));
        AddToolResult(QStringLiteral("Decimal, unsigned"), unsignedText, unsignedText,
                      QStringLiteral("The same bits read as a number without a sign. Click to copy."));
    }
    line(QStringLiteral("Hex"), nbHex);
    line(QStringLiteral("Binary"), nbBin);
    line(QStringLiteral("Octal"), nbOct);
    AddToolResult(QStringLiteral("Bits set"), QStringLiteral("%1 of %2").arg(CountSetBits(value, f.Bits)).arg(f.Bits),
                  QString(), QStringLiteral("How many of the bits are 1"));
    // The whole value is tested, not its low bits: 65 gives "A", but 321 gives no character at 8
    // bits although its low byte is 65.
    if (value >= 32 && value <= 126) {
        const QString character = QString(QChar(char16_t(value)));
        AddToolResult(QStringLiteral("Character"), QLatin1Char('"') + character + QLatin1Char('"'), character,
                      QStringLiteral("The letter or sign with this number (ASCII). Click to copy."));
    }
    // This comes after the status was cleared above, or the warning would be lost. At 8 bits, 300
    // does not fit and the lines show its low bits, 44, while 255 and -128 both fit.
    if (!FitsInBits(value, f.Bits))
        SetToolStatus(QStringLiteral("The result does not fit in %1 bits: only its last %1 bits are shown. Pick a bigger "
                                     "size.")
                          .arg(f.Bits),
                      true);
    FResults->setUpdatesEnabled(true);
}

// Converts a plain number in the box to the new base. Text with other characters, such as "1 + 2"
// or "0xFF", stays as typed and is just read again in the new base. The old base must stay in
// f.Base until the text has been evaluated.
void TToolWindow::BaseButtonClick(int base)
{
    TNumberFields& f = *FNumbers;
    const QString text = f.Expr->text().trimmed();
    bool plain = !text.isEmpty();
    for (QChar c : text)
        if (!(c == u' ' || c == u'-' || c == u'_' || DigitValue(c) >= 0))
            plain = false;
    int64_t value = 0;
    QString message;
    if (plain && EvaluateNumber(text, TNumBase(f.Base), value, message)) {
        QString written = FormatInBase(value, TNumBase(base), f.Bits, false);
        // FormatInBase pads hex and binary to the width, so 255 at 32 bits comes back as 000000FF
        // and is cut to FF. The loop stops before the last digit, so zero stays "0".
        if (base != nbDec) {
            qsizetype zeros = 0;
            while (zeros < written.size() - 1 && written[zeros] == u'0')
                ++zeros;
            written = written.mid(zeros);
        }
        FUpdating = true;
        f.Expr->setText(written);
        FUpdating = false;
    }
    f.Base = base;
    ShowNumberButtons();
    RecalcNumbers();
}

// The expression is evaluated in 64 bits whatever the size, so a new width changes how the result
// is shown and checked, not the text in the box.
void TToolWindow::BitsButtonClick(int bits)
{
    FNumbers->Bits = bits;
    ShowNumberButtons();
    RecalcNumbers();
}

}  // namespace pelidor
