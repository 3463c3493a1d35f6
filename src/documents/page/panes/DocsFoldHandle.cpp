/*
 * Draws a narrow strip with an arrow at the top and a label turned to read downwards, and calls
 * OnClick when the left button is released over it.
 */
#include "documents/page/panes/DocsFoldHandle.h"

#include "look/Palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace pelidor {

TFoldHandle::TFoldHandle(QWidget* parent, const QString& name, const QString& arrow, const QString& label,
                         const QString& hint)
    : QFrame(parent), FArrow(arrow), FLabel(label)
{
    setObjectName(name);
    setFixedWidth(18);
    setCursor(Qt::PointingHandCursor);
    setToolTip(hint);
    setAccessibleName(label);
    QFont bold = font();
    bold.setPixelSize(12);
    bold.setBold(true);
    setFont(bold);
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 3px; }")
                      .arg(name, ColorToHex(ThemeChipColor()), ColorToHex(ThemeLineColor())));
}

void TFoldHandle::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(ToQColor(ThemeTextColor()));
    painter.setFont(font());
    const int line = fontMetrics().height();
    const QRect arrow(0, line / 2, width(), line + line / 2);
    QFont big = font();
    // The arrow is a sixth larger than the label: 12 pixels give 14. The max covers a font sized
    // in points, whose pixelSize is -1.
    big.setPixelSize(std::max(1, font().pixelSize() * 7 / 6));
    painter.setFont(big);
    painter.drawText(arrow, Qt::AlignCenter, FArrow);
    // The name, read from the top down, below the arrow.
    painter.setFont(font());
    const QFontMetrics metrics = fontMetrics();
    // Centres the turned text, whose ascent now points right. Width 18, ascent 11 and descent 3
    // give 5, so the letters span 2 to 16.
    painter.translate((width() - metrics.ascent() + metrics.descent()) / 2.0, arrow.bottom() + line / 2.0);
    painter.rotate(90);
    painter.drawText(0, 0, FLabel);
}

void TFoldHandle::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Letting go outside the strip cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}

}  // namespace pelidor
