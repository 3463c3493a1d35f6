/*
 * Builds a question card, sizes it around a label and a row, places it inside its host and flashes
 * its border at each showing. MakeAskPanel creates the hidden card with its shadow and flash;
 * ShowAskPanel then measures the contents, picks a spot and starts the flash. The layout is worked
 * out in units and multiplied by the host's scale only when a geometry is set. The anchor is one
 * value shared by the whole process, so cards keep opening there for as long as it stays set.
 */
#include "look/AskPanel.h"

#include "look/Pointer.h"
#include "look/RoundBox.h"
#include "look/TextFit.h"
#include "look/Zoom.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

namespace pelidor {

namespace {

// Nine colour changes and a tenth tick that ends the flash: 10 x 220 ms is 2.2 seconds.
constexpr int kFlashMs = 220;
constexpr int kFlashSteps = 10;
constexpr double kRadius = 6;
constexpr double kPadLeft = 12, kPadTop = 9, kPadRight = 12, kPadBottom = 11;
constexpr double kLabelGap = 6;  // below the label
constexpr double kMinRowWidth = 380;
constexpr double kEdge = 4;

struct TAnchor {
    QPointF Point;
    bool Set = false;
};

TAnchor& Anchor()
{
    static TAnchor anchor;
    return anchor;
}

// A control's width in the row, in pixels: its fixed width, else what it asks for.
int ControlWidth(const QWidget* control)
{
    if (control->minimumWidth() > 0 && control->minimumWidth() == control->maximumWidth())
        return control->minimumWidth();
    return std::max(control->minimumWidth(), control->sizeHint().width());
}

// A minimum height wins over the size hint even when the hint is larger; a widget without a valid
// hint reports -1, which becomes 0.
int ControlHeight(const QWidget* control)
{
    if (control->minimumHeight() > 0)
        return control->minimumHeight();
    return std::max(0, control->sizeHint().height());
}

// The sum of the row's visible controls' widths and the gaps between them, in pixels.
int RowWidth(const QWidget* row)
{
    int sum = 0;
    int count = 0;
    for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isHidden tells an explicit hide, whereas isVisible would also be false for the children
        // while the card itself is still hidden, and the row would measure as empty.
        if (child->isHidden())
            continue;
        sum += ControlWidth(child);
        ++count;
    }
    if (QLayout* layout = row->layout()) {
        const QMargins m = layout->contentsMargins();
        // Three controls of 100, 80 and 60 with spacing 6 and no margins give 240 + 12 = 252; a
        // negative spacing counts as 0.
        sum += m.left() + m.right() + std::max(0, count - 1) * std::max(0, layout->spacing());
    }
    return sum;
}

}  // namespace

void SetAskAnchor(const QPointF& point)
{
    Anchor() = {point, true};
}

void ClearAskAnchor()
{
    Anchor().Set = false;
}

bool AskAnchorSet()
{
    return Anchor().Set;
}

QPointF AskAnchorPoint()
{
    return Anchor().Point;
}

// ---- the card -------------------------------------------------------------------

TAskCard::TAskCard(QWidget* parent) : QWidget(parent), FFill(ThemePopupColor()), FBorder(ThemeAlertColor())
{
    setAttribute(Qt::WA_NoSystemBackground, true);
}

void TAskCard::SetFill(TAlphaColor fill)
{
    if (fill != FFill) {
        FFill = fill;
        update();
    }
}

void TAskCard::SetBorder(TAlphaColor border, double width)
{
    if (border != FBorder || width != FBorderWidth) {
        FBorder = border;
        FBorderWidth = width;
        update();
    }
}

void TAskCard::paintEvent(QPaintEvent*)
{
    PaintRoundBox(this, kRadius, FFill, FBorder, FBorderWidth);
}

void TAskCard::mousePressEvent(QMouseEvent* event)
{
    event->accept();  // a press on the card never reaches what lies below
}

void TAskCard::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

// ---- the flash ------------------------------------------------------------------

TAskFlash::TAskFlash(TAskCard* card) : QObject(card), FPanel(card), FTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("AskFlash"));
    FTimer->setInterval(kFlashMs);
    connect(FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

// A second call while a flash runs starts the count and the first interval anew.
void TAskFlash::Start()
{
    FStep = 0;
    FPanel->SetBorder(ThemeAlertColor(), FPanel->BorderWidth());
    FTimer->stop();
    FTimer->start();
}

void TAskFlash::Tick()
{
    ++FStep;
    if (FStep >= kFlashSteps || !FPanel->isVisible()) {
        FTimer->stop();
        FPanel->SetBorder(ThemeAlertColor(), FPanel->BorderWidth());
        return;
    }
    // Odd steps show the tint and even ones the alert colour, so step 9, the last change, is a
    // tint and step 10 above restores the alert colour.
    FPanel->SetBorder(FStep % 2 ? ThemeAlertTintColor() : ThemeAlertColor(), FPanel->BorderWidth());
}

bool TAskFlash::Running() const
{
    return FTimer->isActive();
}

TAskCard* MakeAskPanel(QWidget* parent)
{
    auto* card = new TAskCard(parent);
    card->setObjectName(QStringLiteral("AskPanel"));
    card->hide();
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(QColor(0, 0, 0, 115));  // opacity .45
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    card->setGraphicsEffect(shadow);
    // The card owns the flash as its child, and AskFlashOf finds it by its object name.
    new TAskFlash(card);
    return card;
}

TAskFlash* AskFlashOf(QWidget* card)
{
    return card ? card->findChild<TAskFlash*>(QStringLiteral("AskFlash"), Qt::FindDirectChildrenOnly) : nullptr;
}

void ShowAskPanel(QWidget* card, QLabel* label, QWidget* row)
{
    QWidget* host = card ? card->parentWidget() : nullptr;
    if (!host || !label || !row)
        return;
    const double scale = UnitScaleAt(host);
    const double hostW = host->width() / scale;
    const double hostH = host->height() / scale;

    // Width from the row, at least 380, plus the padding; never wider than the host - 8.
    double width = std::max(RowWidth(row) / scale, kMinRowWidth) + kPadLeft + kPadRight;
    if (width > hostW - 8)
        width = hostW - 8;

    // The label's lines from the measured text, and never fewer than its own font wraps it
    // into at the card's width: the label is as high as they are, whatever height it had.
    const double room = std::max(40.0, width - kPadLeft - kPadRight - 8);
    const double inner = width - kPadLeft - kPadRight;
    // A row of 300 gives a card of 380 + 24 = 404 and a room of 372, so a text 800 wide takes
    // ceil(800 / 372) = 3 lines.
    const int lines = std::max(1, int(std::ceil(MeasureTextWidth(label->text(), 0, 0, false) / room)));
    label->setWordWrap(lines > 1 || label->fontMetrics().horizontalAdvance(label->text()) > room * scale);
    const int labelH = int(std::ceil(
        std::max(lines * 18.0 + 4, WrappedTextHeight(label, int(inner * scale), 0) / scale)));
    // Minimum and maximum height are set equal to fix the label's height, while its width limits
    // stay as they were.
    SetSizeUnits(label, MinimumSizeUnits(label).width(), labelH, MaximumSizeUnits(label).width(), labelH);
    const double rowH = ControlHeight(row) / scale;
    const double height = labelH + kPadTop + kLabelGap + rowH + kPadBottom;
    label->setGeometry(QRectF(kPadLeft * scale, kPadTop * scale, inner * scale, labelH * scale).toRect());
    row->setGeometry(
        QRectF(kPadLeft * scale, (kPadTop + labelH + kLabelGap) * scale, inner * scale, rowH * scale).toRect());

    if (auto* ask = dynamic_cast<TAskCard*>(card)) {
        ask->SetFill(ThemePopupColor());
        ask->SetBorder(ask->Border(), 3);
    }

    // The place: the anchor, else the pointer, each only inside the host.
    const auto inside = [&](const QPointF& p) { return p.x() >= 0 && p.y() >= 0 && p.x() <= hostW && p.y() <= hostH; };
    std::optional<QPointF> at;
    if (AskAnchorSet()) {
        const QPointF p = host->mapFrom(host->window(), AskAnchorPoint()) / scale;
        if (inside(p))
            at = p;
    }
    if (!at) {
        const QPointF p = QPointF(host->mapFromGlobal(PointerPos())) / scale;
        if (inside(p))
            at = p;
    }
    double x, y;
    if (at) {
        x = at->x() - 30;
        y = at->y() + 16;
        // With a height of 112 in a host 300 high, a point at y 200 would put the bottom at 328,
        // past 296, so the card goes above it, to 78.
        if (y + height > hostH - kEdge)
            y = at->y() - height - 10;
    } else {
        x = (hostW - width) / 2;
        y = (hostH - height) / 3;
    }
    if (x + width > hostW - kEdge)
        x = hostW - width - kEdge;
    if (y + height > hostH - kEdge)
        y = hostH - height - kEdge;
    // These come last, so a card taller than its host keeps its top in view and runs out at the
    // bottom.
    x = std::max(x, kEdge);
    y = std::max(y, kEdge);

    card->setGeometry(QRectF(x * scale, y * scale, width * scale, height * scale).toRect());
    card->show();
    card->raise();
    // Tick stops a flash whose card is not visible, so the card is shown before this.
    if (TAskFlash* flash = AskFlashOf(card))
        flash->Start();
    else if (auto* ask = dynamic_cast<TAskCard*>(card))
        ask->SetBorder(ThemeAlertColor(), 3);
}

}  // namespace pelidor
