/*
 * Makes single widgets in the look's colours, and holds two watchers that work on through event
 * filters after the maker has returned. One moves a content widget into a scroll area the first
 * time its holder is too small; the other cuts a box's mask to the parts shown in it. Each watcher
 * is a child of the widget it serves, so nobody keeps a pointer to it and it goes with that
 * widget.
 */
#include "look/Widgets.h"

#include "look/TextFit.h"

#include <QChildEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace pelidor {

namespace {

// Watches a holder and its content until the content needs a scroll area (ScrollWhenTooHigh).
class TScrollWhenTooHigh final : public QObject {
public:
    TScrollWhenTooHigh(QWidget* holder, QWidget* content, const QString& name, TScrollWays ways)
        : QObject(holder), FHolder(holder), FContent(content), FName(name), FWays(ways)
    {
        holder->installEventFilter(this);
        content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Once the area exists the checking is over for good; the content does not move back when
        // the holder grows.
        if (FScroll) {
            // Sideways only, the content takes the viewport's height and at least its own width.
            if ((watched == FScroll->viewport() && type == QEvent::Resize)
                || (watched == FContent && type == QEvent::LayoutRequest))
                FitSideways();
            return false;
        }
        // The holder matters when its size changes or it appears, the content when its layout asks
        // for room, which is when its size hints may have changed.
        const bool check =
            watched == FHolder ? type == QEvent::Resize || type == QEvent::Show : type == QEvent::LayoutRequest;
        if (check && !FCheckQueued && FHolder->isVisible()) {
            FCheckQueued = true;
            // Queued, so that the content changes its parent after the event's delivery has ended.
            // The flag folds a burst of resizes into one check.
            QMetaObject::invokeMethod(this, [this] { Check(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Check()
    {
        FCheckQueued = false;
        // The holder may have been hidden since the check was queued; its next Show event queues
        // another.
        if (FScroll || !FHolder->isVisible())
            return;
        // Content with wrapped text is asked for its height at the holder's width, because its
        // least height alone does not tell how many lines that width makes.
        const int needed = FContent->hasHeightForWidth() ? FContent->heightForWidth(FHolder->width())
                                                         : FContent->minimumSizeHint().height();
        const bool tooHigh = FWays != TScrollWays::Sideways && needed > FHolder->height();
        const bool tooWide = FWays != TScrollWays::Down && FContent->minimumSizeHint().width() > FHolder->width();
        if (!tooHigh && !tooWide)
            return;
        FScroll = NewPageScroll(FHolder, FName, FWays != TScrollWays::Down);
        // The content may hold scroll areas of its own: under a style sheet Qt would draw them
        // by the sheet's rules instead of their own. Without its frame and the viewport's fill
        // the area lets the holder's fill show through as well.
        FScroll->setStyleSheet(QString());
        // The content leaves the holder's layout before the area becomes its parent, and the area
        // then takes the free place.
        FHolder->layout()->removeWidget(FContent);
        if (FWays == TScrollWays::Sideways) {
            // The area would stretch the content to its least height as well, and cut it there.
            FScroll->setWidgetResizable(false);
            FScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            FScroll->viewport()->installEventFilter(this);
        }
        FScroll->setWidget(FContent);
        // This must follow setWidget, which switches the fill on.
        FContent->setAutoFillBackground(false);  // the holder's own fill shows through
        FHolder->layout()->addWidget(FScroll);
        FScroll->show();
    }

    void FitSideways()
    {
        if (FWays != TScrollWays::Sideways)
            return;
        const QSize room = FScroll->viewport()->size();
        // With a viewport of 400 by 300 and a least width of 700 the content becomes 700 by 300
        // and scrolls sideways; in a viewport 800 wide it becomes 800 by 300.
        FContent->resize(std::max(room.width(), FContent->minimumSizeHint().width()), room.height());
    }

    QWidget* FHolder;
    // A plain pointer: the content must live as long as it is watched, since Check reads it
    // without asking.
    QWidget* FContent;
    QString FName;
    TScrollWays FWays;
    QScrollArea* FScroll = nullptr;
    bool FCheckQueued = false;
};

// Keeps a box's mask to its shown parts (NewPassThroughBox).
class TPassThroughBox final : public QObject {
public:
    explicit TPassThroughBox(QWidget* box) : QObject(box), FBox(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            if (watched == FBox) {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (child->isWidgetType()) {
                    // A filter on the box alone would not hear its parts move, so each child
                    // widget gets one too.
                    if (event->type() == QEvent::ChildAdded)
                        child->installEventFilter(this);
                    else
                        child->removeEventFilter(this);
                    FitMask();
                }
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // The mask is in the box's own coordinates, so the box moving or being shown does not
            // change it.
            if (watched != FBox)
                FitMask();
            break;
        default: break;
        }
        return false;
    }

private:
    void FitMask()
    {
        QRegion parts;
        // isHidden asks about the part itself. isVisible would be false for every part while the
        // box or its window is not shown yet, and the mask would come out empty.
        for (QObject* child : FBox->children())
            if (child->isWidgetType() && !static_cast<QWidget*>(child)->isHidden())
                parts += static_cast<QWidget*>(child)->geometry();
        // An empty mask would mean no mask at all: a pixel outside the box takes nothing.
        FBox->setMask(parts.isEmpty() ? QRegion(-1, -1, 1, 1) : parts);
    }

    QWidget* FBox;
};

}  // namespace

QWidget* NewPassThroughBox(QWidget* parent)
{
    auto* box = new QWidget(parent);
    new TPassThroughBox(box);
    return box;
}

QLabel* NewLabel(QWidget* parent, const QString& text, int size, TAlphaColor colour, bool bold, const TLabelForm& form)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    if (form.InPoints)
        font.setPointSize(size);
    else
        font.setPixelSize(size);
    font.setBold(bold);
    label->setFont(font);
    SetLabelColor(label, colour);
    // At size 12 the default of -1 gives a height of 24 and a form height of 30 gives 30. A form
    // height of 0 is first fixed at 24 too, and the lines below then lift both limits.
    label->setFixedHeight(form.FixedHeight > 0 ? form.FixedHeight : size * 2);
    if (form.FixedHeight == 0) {
        label->setMinimumHeight(0);
        label->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    label->setFocusPolicy(Qt::NoFocus);
    // A label that lets the pointer through gets no hover, so one with a hint has to take it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents, form.HintText.isEmpty());
    if (!form.HintText.isEmpty())
        label->setToolTip(form.HintText);
    if (form.Cut)
        ElideLabel(label);
    return label;
}

void SetLabelColor(QLabel* label, TAlphaColor colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ToQColor(colour));
    label->setPalette(palette);
}

void FillBackground(QWidget* widget, TAlphaColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ToQColor(colour));
    widget->setPalette(palette);
    // Without this a child widget does not paint the Window colour of its palette.
    widget->setAutoFillBackground(true);
}

TFixedRow NewFixedRow(QWidget* parent, int height, int spacing)
{
    auto* row = new QWidget(parent);
    row->setFixedHeight(height);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    return {row, line};
}

QScrollArea* NewPageScroll(QWidget* parent, const QString& name, bool sideways)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rule names the area by its object name, so scroll areas inside the page do not match it.
    scroll->setStyleSheet(QStringLiteral("QScrollArea#%1 { border: none; background: transparent; }").arg(name));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(sideways ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

void ScrollWhenTooHigh(QWidget* holder, QWidget* content, const QString& name, TScrollWays ways)
{
    new TScrollWhenTooHigh(holder, content, name, ways);
}

}  // namespace pelidor
