/*
 * Shows checklist text and cards and works out how much room they need. A label keeps its whole
 * text in FText and hands QLabel a version that suits the current width, renewed when the text,
 * the wrap mode or the size changes. Labels and boxes start out letting the mouse through; OnClick
 * takes it back and stores a function that runs when the left button is released inside them.
 * Measuring answers in units, while painting and FlowButtons multiply units by a scale to get
 * pixels. Tags travel with a widget as dynamic properties.
 */
#include "checklists/ChecklistWidgets.h"

#include "look/IconGlyphs.h"
#include "look/Pointer.h"
#include "look/TextFit.h"
#include "look/Zoom.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace pelidor::checklist {

void SetTags(QWidget* widget, qint32 tag, const QString& part)
{
    widget->setProperty(kTagProperty, tag);
    // An empty part writes nothing, so a part set earlier stays on the widget.
    if (!part.isEmpty())
        widget->setProperty(kPartProperty, part);
}

qint32 TagOf(const QObject* widget)
{
    // A widget that was never tagged gives an invalid variant, which converts to 0, so a tag of 0
    // cannot be told from no tag.
    return widget->property(kTagProperty).toInt();
}

QString PartOf(const QObject* widget)
{
    return widget->property(kPartProperty).toString();
}

// ---- labels ---------------------------------------------------------------------------------------

TCheckLabel::TCheckLabel(QWidget* parent, const QString& text, double size, TAlphaColor color, bool bold)
    : QLabel(parent), FText(text)
{
    setTextFormat(Qt::PlainText);
    QFont font = this->font();
    // Qt takes no pixel size of zero or below, so a size of 0.4, which rounds to 0, becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setBold(bold);
    setFont(font);
    SetColor(color);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(std::max(1, int(std::lround(size * 2))));
    // The width hint is ignored so that a long text does not widen the layout; Fit trims the text
    // to whatever width the label is given.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumWidth(0);
    Fit();
}

void TCheckLabel::SetFullText(const QString& text)
{
    FText = text;
    Fit();
}

void TCheckLabel::SetWrap(bool wrap)
{
    FWrap = wrap;
    setWordWrap(wrap);
    setAlignment(Qt::AlignLeft | (wrap ? Qt::AlignTop : Qt::AlignVCenter));
    // The constructor fixed the height at twice the font size. Both limits are lifted here, or a
    // wrapped text would be cut off at that height.
    if (wrap) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    Fit();
}

void TCheckLabel::SetItalic(bool italic)
{
    QFont f = font();
    f.setItalic(italic);
    setFont(f);
}

void TCheckLabel::SetUnderline(bool underline)
{
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
}

void TCheckLabel::SetStrikeOut(bool strike)
{
    QFont f = font();
    f.setStrikeOut(strike);
    setFont(f);
}

void TCheckLabel::SetFamily(const QString& family)
{
    if (family.isEmpty())
        return;
    QFont f = font();
    f.setFamily(family);
    setFont(f);
}

void TCheckLabel::SetColor(TAlphaColor color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, ToQColor(color));
    palette.setColor(QPalette::Text, ToQColor(color));
    setPalette(palette);
}

void TCheckLabel::OnClick(std::function<void()> click)
{
    FClick = std::move(click);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setCursor(Qt::PointingHandCursor);
}

void TCheckLabel::SetHint(const QString& hint)
{
    setToolTip(hint);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void TCheckLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the label does not count as a click, so a press can be taken back by
    // moving away before letting go.
    if (FClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        auto click = FClick;  // the click may rebuild the body, this label with it
        click();
        // Leaves without touching the label again, since the click may have deleted it.
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void TCheckLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Fit();
}

void TCheckLabel::Fit()
{
    if (FWrap) {
        setText(FText);
        return;
    }
    // Trims from FText and not from the text on show, so a label that grows again gets its lost
    // letters back.
    setText(fontMetrics().elidedText(FText, Qt::ElideRight, std::max(0, contentsRect().width())));
}

// ---- boxes ----------------------------------------------------------------------------------------

TCardBox::TCardBox(QWidget* parent, double radius, TAlphaColor fill, TAlphaColor border, TAlphaColor band)
    : QWidget(parent), FRadius(radius), FFill(fill), FBorder(border), FBand(band)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TCardBox::OnClick(std::function<void()> click)
{
    FClick = std::move(click);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setCursor(Qt::PointingHandCursor);
}

void TCardBox::paintEvent(QPaintEvent*)
{
    const double scale = UnitScaleAt(this);
    // The border stays at least one pixel thick when the scale falls below 1.
    const double pen = std::max(1.0, scale);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    // A stroke lies half on each side of its path. Moving the path in by half the pen keeps the
    // border inside the widget: with a pen of 2 it covers 0 to 2 at the left edge.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    path.addRoundedRect(box, FRadius * scale, FRadius * scale);
    painter.fillPath(path, ToQColor(FFill));
    if (FBand != 0) {
        painter.save();
        // The band is a plain rectangle; the clip gives it the rounded top corners of the box.
        painter.setClipPath(path);
        painter.fillRect(QRectF(0, 0, width(), 5 * scale), ToQColor(FBand));
        painter.restore();
    }
    // Drawn last, so that the border lies over the fill and the band.
    painter.setPen(QPen(ToQColor(FBorder), pen));
    painter.drawPath(path);
}

void TCardBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (FClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The copy keeps the function alive while it runs, even if it deletes this box.
        auto click = FClick;
        click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- measuring ------------------------------------------------------------------------------------

double MeasureTextHeight(const QString& text, double width, double size, bool bold, bool italic, const QString& family)
{
    if (text.isEmpty())
        return 0;
    QFont font = QGuiApplication::font();
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setBold(bold);
    font.setItalic(italic);
    QString lines = text;
    // The pair is replaced first, or one Windows line end would count as two breaks. The layout
    // breaks at a line separator and not at a newline, hence the second exchange.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextLayout layout(lines.replace(QLatin1Char('\n'), QChar::LineSeparator), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double max = std::max(width, 40.0);
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text this line takes, so it must be set before the next line
        // is created.
        line.setLineWidth(max);
        height += line.height();
        if (height > 100000)
            break;
    }
    layout.endLayout();
    // Three lines of 14.5 make 43.5, raised to 44, and 48 with the margin. A text cut short at the
    // limit gives 100004.
    return std::ceil(std::min(height, 100000.0)) + 4;
}

QString FixedFamily()
{
    static const QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return family;
}

double ButtonUnits(QPushButton* button, double padding, double minimum, bool icon)
{
    const double scale = FontZoomScale(button);
    // The button's own text width is measured at the current zoom; dividing by the scale brings it
    // back to units, and a scale of 0 counts as 1.
    const double own = ButtonTextWidth(button) / (scale > 0 ? scale : 1);
    const bool room = icon && button->icon().isNull() && !ButtonIconLabel(button);
    return std::ceil(std::max(MeasureTextWidth(button->text(), padding, minimum, false), own)) + (room ? 22 : 0);
}

double FlowButtons(const QList<TFlowButton>& buttons, double left, double right, double y, double h, double gap,
                   double scale)
{
    double x = left;
    for (const TFlowButton& b : buttons) {
        // The first button of a line stays there even if it is too wide, or it would leave an
        // empty line above it. With left 0, right 200, gap 8 and widths 120 and 90, the second
        // would end at 128 + 90 = 218 and so moves down by h + 4.
        if (x > left && x + b.Width > right) {
            x = left;
            y += h + 4;
        }
        // setGeometry is held within the minimum and maximum size, so limits set earlier would
        // override the width worked out here.
        b.Button->setMinimumSize(0, 0);
        b.Button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        b.Button->setGeometry(int(std::lround(x * scale)), int(std::lround(y * scale)),
                              int(std::lround(b.Width * scale)), int(std::lround(h * scale)));
        x += b.Width + gap;
    }
    return y;
}

}  // namespace pelidor::checklist
