/*
 * Lays out settings pages in two passes. Measuring finds the height each shown child needs at a
 * given width, going down into flow rows and nested stacks; arranging then places the same
 * children by the same rules, so a change to one pass must be made in the other too. Resizes of
 * the viewport and drags of the splitter lead back into a single relayout, which a busy flag keeps
 * from entering itself. The left column's share is read at creation, turned into pixel widths at
 * each wide layout, and stored after the splitter is released. Code that shows, hides or adds
 * controls has to ask for a relayout itself.
 */
#include "look/SettingsColumns.h"

#include "core/ComputerSettings.h"
#include "look/Grip.h"
#include "look/Zoom.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace pelidor {

namespace {

// The margins are stored in units and turned into pixels on each read, so a change of zoom needs
// no new call of SetStackMargins.
const char* const kMarginsProperty = "pelidorStackMargins";

// The columns' splitter. QSplitter shows its handle again whenever it lays out anew (a
// column shown or hidden, the page shown again); stacked, the handle has no width, and
// shown it would lie over the foot of the upper column: it stays hidden then.
class TColumnsSplitter final : public QSplitter {
public:
    explicit TColumnsSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {}
    void SetStacked(bool stacked)
    {
        // Leaving the stacked state does not bring the handle back: KeepHandle can hide but not
        // show, so Relayout calls show itself.
        FStacked = stacked;
        KeepHandle();
    }

protected:
    bool event(QEvent* event) override
    {
        // QSplitter goes first, since its own handling may show the handle, which is then hidden
        // again.
        const bool done = QSplitter::event(event);
        KeepHandle();
        return done;
    }
    void childEvent(QChildEvent* event) override
    {
        QSplitter::childEvent(event);
        KeepHandle();
    }

private:
    void KeepHandle()
    {
        // The handle between the first and the second widget has index 1 and exists once both are
        // in the splitter.
        if (count() < 2)
            return;
        QSplitterHandle* grip = handle(1);
        if (FStacked && grip && !grip->isHidden())
            grip->hide();
    }

    bool FStacked = false;
};

// A child takes part in a stack while it is shown (or would be, once its window is).
bool InStack(const QWidget* child)
{
    // A dialog or popup can have the container as its parent without being laid out in it, hence
    // the test for a window.
    return child && !child->isWindow() && !child->isHidden();
}

// The height a control keeps when nothing measures it: its fixed height, else its hint.
int OwnHeight(const QWidget* child)
{
    if (child->minimumHeight() == child->maximumHeight())
        return child->minimumHeight();
    return std::max(child->minimumHeight(), child->sizeHint().height());
}

// Qt keeps children in the order they were made, and that order is the order of the stack. Calling
// raise or lower on a child moves it within this list and so changes its place on the page.
QList<QWidget*> StackChildren(const QWidget* container)
{
    QList<QWidget*> result;
    for (QObject* object : container->children())
        if (auto* child = qobject_cast<QWidget*>(object); InStack(child))
            result << child;
    return result;
}

// Fits one child to the width it gets and answers its height.
int FitChild(QWidget* child, int width)
{
    if (auto* label = qobject_cast<QLabel*>(child); label && label->wordWrap()) {
        // A label never gets less than its least height, so the next control goes below that.
        const int text = SettingsTextHeight(label->text(), width, label->font());
        return text > 0 ? std::max({text, ToPixels(20), child->minimumHeight()}) : OwnHeight(child);
    }
    // Measuring has a side effect here: the box gets its wrapping painter. The 30 units taken off
    // the width are the place of the indicator and must match where TWrapPainter starts the
    // caption, or the text would wrap differently from what was measured. An empty caption still
    // gets 26 units.
    if (auto* box = qobject_cast<QCheckBox*>(child)) {
        MakeWrappingCheckBox(box);
        return std::max(ToPixels(26), SettingsTextHeight(box->text(), width - ToPixels(30), box->font()) + 4);
    }
    // TFlowRow and TStackBox declare no Q_OBJECT, so they are told apart by dynamic_cast, not
    // qobject_cast. A row with nothing visible measures 0 and is given 1 pixel.
    if (auto* flow = dynamic_cast<TFlowRow*>(child))
        return std::max(flow->FlowHeight(width), 1);
    if (auto* stack = dynamic_cast<TStackBox*>(child))
        return SettingsColumnMeasure(stack, width);
    return OwnHeight(child);
}

// A check box whose caption wraps onto further lines at its width.
class TWrapPainter : public QObject {
public:
    // The filter is a child of the box and is deleted with it.
    explicit TWrapPainter(QCheckBox* box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace

void SetStackMargins(QWidget* widget, int left, int top, int right, int bottom)
{
    if (widget)
        widget->setProperty(kMarginsProperty, QVariant::fromValue(QMargins(left, top, right, bottom)));
}

QMargins StackMargins(const QWidget* widget)
{
    const QVariant value = widget ? widget->property(kMarginsProperty) : QVariant();
    if (!value.isValid())
        return {};
    const QMargins units = value.value<QMargins>();
    return {ToPixels(units.left()), ToPixels(units.top()), ToPixels(units.right()), ToPixels(units.bottom())};
}

int SettingsTextHeight(const QString& text, int width, const QFont& font)
{
    if (text.isEmpty())
        return 0;
    const QFontMetricsF metrics(font);
    // The height of 100000 only leaves room for the text to grow downwards. A text 31.2 pixels
    // high gives 32 + 4 = 36.
    const QRectF box = metrics.boundingRect(QRectF(0, 0, std::max(width, 40), 100000), Qt::TextWordWrap, text);
    return int(std::ceil(box.height())) + 4;
}

int SettingsFlowHeight(const TFlowRow* row, int width)
{
    return row ? row->FlowHeight(width) : 0;
}

// The container's own contents margins are not counted; callers add them where they matter. A
// child 20 high with margins of 4 above and 6 below adds 30. The skipped child is left out
// together with its margins.
int SettingsColumnMeasure(QWidget* container, int width, const QWidget* skip)
{
    int total = 0;
    for (QWidget* child : StackChildren(container)) {
        if (child == skip || qobject_cast<QSplitterHandle*>(child))
            continue;
        const QMargins margins = StackMargins(child);
        total += FitChild(child, width - margins.left() - margins.right()) + margins.top() + margins.bottom();
    }
    return total;
}

// ---- flow rows and stacks ------------------------------------------------------------

TFlowRow::TFlowRow(QWidget* parent, int hGap, int vGap) : QWidget(parent), FHGap(hGap), FVGap(vGap) {}

// Counts rows as Arrange would fill them, using the widths the children have now, so they must be
// sized before. Each row counts as high as the tallest child. Three children of 100 by 24 with
// gaps of 2 at width 210: the second ends at 202 and fits, the third would end at 304 and wraps,
// giving 2 * 24 + 2 = 50. A child wider than the row does not leave an empty row before it.
int TFlowRow::FlowHeight(int width) const
{
    int rows = 0;
    int used = 0;
    int tallest = 0;
    const int gap = ToPixels(FHGap);
    for (QWidget* child : StackChildren(this)) {
        const int childWidth = child->width();
        if (rows == 0)
            rows = 1;
        else if (used > 0 && width + 0.5 < used + childWidth) {
            ++rows;
            used = 0;
        }
        used += childWidth + gap;
        tallest = std::max(tallest, child->height());
    }
    return rows == 0 ? 0 : rows * tallest + (rows - 1) * ToPixels(FVGap);
}

// Must break rows just where FlowHeight does, or the row's height would not fit its content.
// Children are moved, not resized.
void TFlowRow::Arrange()
{
    int x = 0;
    int y = 0;
    int tallest = 0;
    for (QWidget* child : StackChildren(this))
        tallest = std::max(tallest, child->height());
    for (QWidget* child : StackChildren(this)) {
        if (x > 0 && width() + 0.5 < x + child->width()) {
            x = 0;
            y += tallest + ToPixels(FVGap);
        }
        child->move(x, y);
        x += child->width() + ToPixels(FHGap);
    }
}

void TFlowRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

TStackBox::TStackBox(QWidget* parent) : QWidget(parent) {}

// Off by default, because this call knows of no fill control and would give such a child its
// ordinary height.
void TStackBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (FAutoArrange)
        Arrange(width());
}

int TStackBox::Arrange(int width, const QWidget* fill, int fillHeight)
{
    int y = contentsMargins().top();
    for (QWidget* child : StackChildren(this)) {
        if (child == fill && fillHeight <= 0)
            continue;
        const QMargins margins = StackMargins(child);
        const int childWidth = std::max(0, width - margins.left() - margins.right());
        // The fill height includes the child's margins: 200 with 10 above and 10 below leaves the
        // control 180.
        const int height = child == fill ? std::max(0, fillHeight - margins.top() - margins.bottom())
                                         : FitChild(child, childWidth);
        y += margins.top();
        child->setGeometry(margins.left(), y, childWidth, height);
        // A nested stack does not place its children on a resize unless told to, so it is arranged
        // here explicitly.
        if (auto* stack = dynamic_cast<TStackBox*>(child))
            stack->Arrange(childWidth);
        y += height + margins.bottom();
    }
    // The top contents margin moved the children down but is not part of the answer: starting at
    // 12 and ending at 112 gives 100.
    return y - contentsMargins().top();
}

namespace {

bool TWrapPainter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return false;
    auto* box = static_cast<QCheckBox*>(watched);
    QPainter painter(box);
    QStyleOptionButton option;
    option.initFrom(box);
    // initFrom fills in what holds for any widget; checked and pressed are states of the button
    // and have to be added.
    option.state |= box->isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (box->isDown())
        option.state |= QStyle::State_Sunken;
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    // The style's indicator is centred on the full height, beside the middle of a caption of
    // several lines: 16 high in a box of 40, it starts at 12.
    option.rect = QRect(indicator.left(), (box->height() - indicator.height()) / 2, indicator.width(), indicator.height());
    box->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, box);
    const QRect text(ToPixels(30), 0, std::max(0, box->width() - ToPixels(30)), box->height());
    painter.setPen(box->palette().color(box->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, box->text());
    if (box->hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(box);
        focus.rect = painter.boundingRect(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, box->text());
        box->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, box);
    }
    // True stops the box's own painting, which would otherwise draw a second caption over this
    // one.
    return true;
}

}  // namespace

// FitChild calls this while measuring, so check boxes in a stack need no call of their own.
void MakeWrappingCheckBox(QCheckBox* box)
{
    if (box && !box->findChild<TWrapPainter*>(QString(), Qt::FindDirectChildrenOnly)) {
        new TWrapPainter(box);
        box->setProperty("pelidor-wraps", true);
    }
}

// ---- a stack in a bare scroll area ---------------------------------------------------

TScrollStack::TScrollStack(QScrollArea* scroll) : TStackBox(nullptr), FScroll(scroll)
{
    scroll->setWidgetResizable(false);
    // The area takes ownership and makes its viewport the parent of the stack, which eventFilter
    // relies on.
    scroll->setWidget(this);
    scroll->viewport()->installEventFilter(this);
}

void TScrollStack::Relayout()
{
    if (FBusy)
        return;
    // The resize below can change the scroll bars and with them the viewport, whose resize event
    // would call Relayout again.
    FBusy = true;
    const int width = FScroll->viewport()->width();
    const int height = Arrange(width);
    // Arrange answers without the contents margins, so both are added back.
    resize(width, std::max(height + contentsMargins().top() + contentsMargins().bottom(), 1));
    FBusy = false;
}

void TScrollStack::RelayoutSoon()
{
    if (FQueued)
        return;
    // Several requests before the next turn of the event loop become one layout. The flag is
    // cleared before Relayout runs, so a request made during it is queued anew.
    FQueued = true;
    QPointer<TScrollStack> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->FQueued = false;
        self->Relayout();
    });
}

// A change of height alone is ignored, since the content's height follows from the width.
bool TScrollStack::eventFilter(QObject* watched, QEvent* event)
{
    // The stack is the area's widget, so its parent is the viewport it watches. The area
    // itself is not asked: while it is being destroyed its viewport still has events,
    // and the area is no longer a scroll area then.
    if (event->type() == QEvent::Resize && watched == parentWidget() && width() != parentWidget()->width())
        Relayout();
    return false;
}

// ---- the two columns -------------------------------------------------------------------

double ReadSettingsSplit(const QString& key, double percent)
{
    const QString text = ReadComputerValue(QStringLiteral("Settings"), QStringLiteral("Split") + key).trimmed();
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // NaN compares false with both bounds and would pass the range test, hence the check for a
    // finite number.
    if (!ok || !std::isfinite(value) || value < 10 || value > 90)
        return percent;
    return value;
}

// The new object belongs to owner, while the box with its stacks belongs to the scroll area.
TSettingsColumns* TSettingsColumns::CreateIn(QObject* owner, QScrollArea* scroll, const QString& key, double percent)
{
    return new TSettingsColumns(owner, scroll, key, percent);
}

TSettingsColumns::TSettingsColumns(QObject* owner, QScrollArea* scroll, const QString& key, double percent)
    : QObject(owner), FScroll(scroll), FKey(key)
{
    FPercent = ReadSettingsSplit(key, percent);
    FBox = new QWidget;
    FBox->setObjectName(QStringLiteral("SettingsColumns") + key);
    scroll->setWidgetResizable(false);
    scroll->setWidget(FBox);
    FBox->resize(scroll->viewport()->width(), 400);
    FHead = new TStackBox(FBox);
    FHead->setObjectName(QStringLiteral("Head"));
    auto* split = new TColumnsSplitter(FBox);
    split->setObjectName(QStringLiteral("Columns"));
    split->setChildrenCollapsible(false);
    split->setHandleWidth(ToPixels(SplitterWidth));
    FCols = split;
    FLeft = new TStackBox(split);
    FLeft->setObjectName(QStringLiteral("Left"));
    FRight = new TStackBox(split);
    FRight->setObjectName(QStringLiteral("Right"));
    split->addWidget(FLeft);
    split->addWidget(FRight);
    split->setStretchFactor(1, 1);
    // Both columns have to be added before this, as the handle comes with the second.
    FSplit = split->handle(1);
    FSplit->setToolTip(QStringLiteral("Drag to give the left or the right side more room"));
    AddGrip(split);
    FSplit->installEventFilter(this);
    // The position reported is the left column's width, as the splitter starts at the left edge.
    connect(split, &QSplitter::splitterMoved, this, [this](int pos, int) {
        if (!FBusy)
            DragTo(pos);
    });
    scroll->viewport()->installEventFilter(this);
    FBox->installEventFilter(this);
}

int TSettingsColumns::ColumnsWidth() const
{
    return FCols->width();
}

void TSettingsColumns::Relayout()
{
    if (FBusy || !FBox)
        return;
    const int w = FScroll->viewport()->width();
    // A viewport this narrow is left without a layout, and the last size stays as it was, so a
    // later resize still triggers one.
    if (w < 50)
        return;
    FBusy = true;
    FLastW = w;
    FLastH = FScroll->viewport()->height();
    const QMargins boxMargins = FBox->contentsMargins();
    const int available = FLastH - boxMargins.top() - boxMargins.bottom() - ToPixels(6);
    const int head = SettingsColumnMeasure(FHead, w);
    // An empty head measures 0 and is hidden, so the columns start at the top.
    FHead->setVisible(head > 0);
    if (head > 0) {
        FHead->setGeometry(0, 0, w, head);
        FHead->Arrange(w);
    }
    const int fill = FFill ? ToPixels(FFillMin) : 0;
    FWide = w >= ToPixels(WideFrom);
    auto* split = static_cast<TColumnsSplitter*>(FCols);
    int colsHeight = 0;
    if (FWide) {
        int left = int(std::lround(w * FPercent / 100));
        // Keeps the right column at its minimum, then the left. With 700 pixels at a zoom of one
        // pixel per unit and 60 percent, 420 is cut to 700 - 334 = 366, leaving 320 on the right.
        // FPercent keeps its 60, so a wider window gives the wanted share again.
        left = std::min(left, w - ToPixels(MinColumn + SplitterWidth));
        left = std::max(left, ToPixels(MinColumn));
        const int right = w - left - ToPixels(SplitterWidth);
        // Has to come before the handle is shown, or the splitter would hide it again.
        split->SetStacked(false);
        split->setOrientation(Qt::Horizontal);
        split->setHandleWidth(ToPixels(SplitterWidth));
        FSplit->show();
        FRight->setContentsMargins(0, 0, 0, 0);
        // The columns reach at least to the foot of the viewport, and the fill control takes what
        // is left: at 600 high with 250 used by the others it gets 350.
        colsHeight = std::max({SettingsColumnMeasure(FLeft, left, FFill) + fill, SettingsColumnMeasure(FRight, right),
                               available - head});
        FCols->setGeometry(0, head, w, colsHeight);
        split->setSizes({left, right});
        FLeft->resize(left, colsHeight);
        FRight->resize(right, colsHeight);
        FLeft->Arrange(left, FFill, colsHeight - SettingsColumnMeasure(FLeft, left, FFill));
        FRight->Arrange(right);
    } else {
        split->SetStacked(true);
        split->setOrientation(Qt::Vertical);
        // Stacked, the handle has no width, so that it never takes room from the lower
        // column, and stays hidden (TColumnsSplitter).
        split->setHandleWidth(0);
        FSplit->hide();
        const int gap = ToPixels(StackGap);
        // The gap is a top contents margin of the lower column. Measuring leaves it out, so it is
        // added by hand: 300 and 200 with a gap of 12 give 512 in all and sizes of 300 and 212.
        FRight->setContentsMargins(0, gap, 0, 0);
        const int left = SettingsColumnMeasure(FLeft, w, FFill) + fill;
        const int right = SettingsColumnMeasure(FRight, w);
        colsHeight = left + right + gap;
        FCols->setGeometry(0, head, w, colsHeight);
        split->setSizes({left, right + gap});
        FLeft->Arrange(w, FFill, fill);
        FRight->Arrange(w);
    }
    FBox->resize(w, head + colsHeight);
    FBusy = false;
}

void TSettingsColumns::RelayoutSoon()
{
    if (FQueued)
        return;
    FQueued = true;
    QPointer<TSettingsColumns> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->FQueued = false;
        self->Relayout();
    });
}

// Here the height counts too, because side by side the columns stretch to the viewport. Comparing
// with the last size drops resizes that changed nothing.
void TSettingsColumns::SizeCheck()
{
    if (FBusy)
        return;
    const int w = FScroll->viewport()->width();
    const int h = FScroll->viewport()->height();
    if (w == FLastW && h == FLastH)
        return;
    Relayout();
}

void TSettingsColumns::DragTo(int leftWidth)
{
    if (FBusy || !FWide || ColumnsWidth() < ToPixels(WideFrom) || ColumnsWidth() <= 0)
        return;
    // The share is of the full width with the splitter: 400 of 1000 is 40 percent, which Relayout
    // turns back into 400.
    FPercent = leftWidth * 100.0 / ColumnsWidth();
    Relayout();
}

void TSettingsColumns::SaveSplit()
{
    // Takes the width the column really has after the limits. A drag to 200 of 1000 leaves 20 in
    // FPercent while the column is held at 320 units; at one pixel per unit, 32.0 is stored.
    // Stacked, the earlier share is written unchanged.
    if (ColumnsWidth() >= ToPixels(WideFrom) && FWide)
        FPercent = FLeft->width() * 100.0 / ColumnsWidth();
    WriteComputerValue(QStringLiteral("Settings"), QStringLiteral("Split") + FKey, QString::number(FPercent, 'f', 1));
    Relayout();
}

bool TSettingsColumns::eventFilter(QObject* watched, QEvent* event)
{
    // The event's type first: the area is asked only for a resize, never while it is
    // being destroyed.
    if (event->type() == QEvent::Resize && (watched == FBox || watched == FScroll->viewport()))
        SizeCheck();
    // The filter sees the release before the handle does, so saving waits until the splitter has
    // finished with it.
    if (watched == FSplit && event->type() == QEvent::MouseButtonRelease) {
        QPointer<TSettingsColumns> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->SaveSplit();
        });
    }
    return false;
}

}  // namespace pelidor
