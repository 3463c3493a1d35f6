/*
 * Watches the pointer over one window on a timer and reacts to where it rests: it washes the row
 * there, shows a hint balloon and, if switched on, focuses text inputs and opens drop-downs. A
 * tick finds the control under the pointer and hands it to the row, hint and activation steps in
 * that order. An application-wide event filter notes the time of input and wakes the timer, which
 * stops again after a quiet spell. The helper is a child of its window and is found there by
 * object name; its entries for a drop-down or a row container go when that widget is destroyed.
 */
#include "look/HoverHelper.h"

#include "look/Pointer.h"
#include "look/RoundBox.h"
#include "look/Zoom.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <cmath>

namespace pelidor {

namespace {

constexpr int kTickMs = 50;
constexpr quint64 kRestMs = 150;
constexpr quint64 kLeaveMs = 500;
constexpr quint64 kTypingMs = 2000;
// The timer rests this long after the last input (longer than any wait above but the
// balloon's, which keeps it going while the balloon is up).
constexpr quint64 kQuietMs = 3000;
constexpr quint64 kBalloonWaitMs = 600;
constexpr quint64 kBalloonShowMs = 10000;
// The point that trackers get while the window is hidden or not active.
const QPoint kNowhere(-100000, -100000);
const char* const kWashName = "pelidor-hover";

// ---- text inputs ------------------------------------------------------------------

bool IsTextInput(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// Qt gives these three classes no common base with a text getter, so they are asked in turn;
// another kind of widget gives an empty text.
QString InputText(const QWidget* w)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    if (auto* memo = qobject_cast<const QTextEdit*>(w))
        return memo->toPlainText();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(w))
        return memo->toPlainText();
    return {};
}

bool InputReadOnly(const QWidget* w)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->isReadOnly();
    if (auto* memo = qobject_cast<const QTextEdit*>(w))
        return memo->isReadOnly();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(w))
        return memo->isReadOnly();
    return false;
}

// The focus, with no selection and the caret at the end.
void FocusAtEnd(QWidget* w)
{
    // The reason matters: a QLineEdit selects its whole text when the focus comes by Tab or a
    // shortcut, and the next key would then replace it.
    w->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->deselect();
        edit->end(false);
    } else if (auto* memo = qobject_cast<QTextEdit*>(w)) {
        memo->moveCursor(QTextCursor::End);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        memo->moveCursor(QTextCursor::End);
    }
}

// A container counts as within itself; a null control is within nothing.
bool Within(const QObject* control, const QObject* container)
{
    for (const QObject* o = control; o; o = o->parent())
        if (o == container)
            return true;
    return false;
}

// ---- the row wash --------------------------------------------------------------------

class TRowWash : public QWidget {
public:
    explicit TRowWash(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QLatin1String(kWashName));
        // Without this the wash would take the clicks meant for the row it covers.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override { PaintRoundBox(this, 2, ThemeAccentWashColor(), 0, 0); }
};

// The wash is recorded nowhere but among its parent's children, by name, so it is reused on later
// hovers and deleted with the parent. With make false a missing wash stays missing and the result
// is null.
QWidget* WashOf(QWidget* parent, bool make)
{
    if (!parent)
        return nullptr;
    auto* wash = parent->findChild<QWidget*>(QLatin1String(kWashName), Qt::FindDirectChildrenOnly);
    if (!wash && make)
        wash = new TRowWash(parent);
    return wash;
}

QList<QWidget*> DirectChildren(QWidget* container)
{
    return container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

// The row of a container at a point of the window: an item of a list, else the index
// among the direct children of the first visible check box there; -1 for none.
int RowAt(QWidget* container, QWidget* form, const QPoint& point)
{
    // All boxes are compared in the coordinates of the form. A point outside the container is
    // refused first, so a check box that reaches beyond its container is not hit there.
    const QRect box(container->mapTo(form, QPoint(0, 0)), container->size());
    if (!box.contains(point))
        return -1;
    if (auto* view = qobject_cast<QAbstractItemView*>(container)) {
        const QModelIndex index = view->indexAt(view->viewport()->mapFrom(form, point));
        return index.isValid() ? index.row() : -1;
    }
    const QList<QWidget*> children = DirectChildren(container);
    for (int i = 0; i < children.size(); ++i) {
        QWidget* child = children[i];
        if (!qobject_cast<QCheckBox*>(child) || !child->isVisible())
            continue;
        // The index counts children of all kinds: with a label followed by two check boxes, the
        // second box is row 2. ShowRowWash looks the row up by the same numbering, so the two must
        // change together.
        if (QRect(child->mapTo(form, QPoint(0, 0)), child->size()).contains(point))
            return i;
    }
    return -1;
}

// Shows or hides the wash of a row; a row that has none is not given one to hide.
void ShowRowWash(QWidget* container, int index, bool show)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(container)) {
        QAbstractItemModel* model = view->model();
        if (!model || index < 0 || index >= model->rowCount(view->rootIndex()))
            return;
        QWidget* wash = WashOf(view->viewport(), show);
        if (!wash)
            return;
        if (show) {
            // A list has a single wash on its viewport, moved to the row asked for. Another call
            // for the same row puts it in place again, so it follows scrolling.
            wash->setGeometry(view->visualRect(model->index(index, 0, view->rootIndex())));
            wash->lower();
        }
        wash->setVisible(show);
        return;
    }
    const QList<QWidget*> children = DirectChildren(container);
    if (index < 0 || index >= children.size() || !qobject_cast<QCheckBox*>(children[index]))
        return;
    if (QWidget* wash = WashOf(children[index], show)) {
        if (show)
            wash->setGeometry(children[index]->rect());
        wash->setVisible(show);
    }
}

// ---- the balloon ------------------------------------------------------------------------

class TBalloon : public QWidget {
public:
    explicit TBalloon(QWidget* parent)
        : QWidget(parent), FFill(ThemeBalloonColor()), FLine(ThemeBalloonLineColor())
    {
        setObjectName(QStringLiteral("HoverBalloon"));
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override { PaintRoundBox(this, 3, FFill, FLine, 1); }

private:
    TAlphaColor FFill, FLine;
};

// Qt's own tooltips stay away from windows that have a helper.
class TToolTipGate : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // True swallows the event before the widget can show its tooltip. The gate sits on the
        // application, so it sees the widgets of all windows and lets through those whose window
        // has no helper.
        if (event->type() == QEvent::ToolTip && watched->isWidgetType())
            return HoverHelperOf(static_cast<QWidget*>(watched)->window()) != nullptr;
        return false;
    }
};

void InstallToolTipGate()
{
    // One gate serves the whole application, however many helpers are made.
    static TToolTipGate* gate = nullptr;
    if (!gate && qApp) {
        gate = new TToolTipGate;
        gate->setParent(qApp);
        qApp->installEventFilter(gate);
    }
}

}  // namespace

QFont UiPartFont(TUiPart part, double size, bool bold)
{
    QFont font = QApplication::font();
    const QString family = UiFontFamily(part);
    if (!family.isEmpty())
        font.setFamily(family);
    const TUiFont chosen = CurrentUiFont(part);
    const TUiFont standard = DefaultUiFont(part);
    // Qt refuses a pixel size of 0 or less, so a very small scaled size ends at 1.
    font.setPixelSize(std::max(1, int(std::lround(ScaledFontSize(part, size)))));
    // A chosen bold counts where the part's standard font is not bold already. A part that is bold
    // by standard therefore does not turn text bold that the caller asked for as normal. Italic
    // follows the same rule.
    font.setBold(bold || (chosen.Bold && !standard.Bold));
    font.setItalic(chosen.Italic && !standard.Italic);
    return font;
}

TAlphaColor UiPartColor(TUiPart part, TAlphaColor fallback)
{
    const TUiFont chosen = CurrentUiFont(part);
    // A colour value of 0 means that none was chosen, so the caller's colour stands.
    return chosen.Color ? chosen.Color : fallback;
}

// ---- the helper ---------------------------------------------------------------------

THoverHelper* THoverHelper::CreateFor(QWidget* form, std::function<bool()> isOn)
{
    return new THoverHelper(form, std::move(isOn));
}

THoverHelper::THoverHelper(QWidget* form, std::function<bool()> isOn)
    : QObject(form), FForm(form), FIsOn(std::move(isOn)), FTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("HoverHelper"));
    InstallToolTipGate();
    FTimer->setInterval(kTickMs);
    connect(FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    // Counting the start as input gives the timer its first quiet period even if nothing moves.
    FLastInput = TickCount();
    FTimer->start();
    qApp->installEventFilter(this);
}

bool THoverHelper::Ticking() const
{
    return FTimer->isActive();
}

void THoverHelper::TickByHand()
{
    // The flag keeps eventFilter from starting the timer again; from here on the ticks come from
    // the caller.
    FByHand = true;
    FTimer->stop();
}

void THoverHelper::TimerTick()
{
    Tick();
    // Tested after Tick, so that it sees a balloon which this very tick has shown or hidden.
    if (!FBalloonShown && TickCount() - FLastInput >= kQuietMs)
        FTimer->stop();
}

bool THoverHelper::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::DragMove:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Input in any window of the application counts. The event is noted and passed on, since
        // the base filter returns false.
        FLastInput = TickCount();
        if (!FByHand && !FTimer->isActive())
            FTimer->start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

THoverHelper::~THoverHelper()
{
    FTimer->stop();
    // The balloon is a child of the zoom root or the form, not of the helper, so a helper deleted
    // alone must remove it itself.
    delete FBalloon;
}

THoverHelper* HoverHelperOf(const QWidget* window)
{
    return window ? window->findChild<THoverHelper*>(QStringLiteral("HoverHelper"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void THoverHelper::AddDropDown(QWidget* opener, std::function<bool()> isOpen, std::function<void()> open,
                               std::function<void()> close, std::function<QWidget*()> panel)
{
    if (!opener)
        return;
    FDrops.append({opener, std::move(isOpen), std::move(open), std::move(close), std::move(panel)});
    // The unique connection lets one widget be registered several times, or as both opener and row
    // container, and still call Forget once, which removes all its entries.
    connect(opener, &QObject::destroyed, this, &THoverHelper::Forget, Qt::UniqueConnection);
}

void THoverHelper::TrackRows(QWidget* container)
{
    if (!container)
        return;
    for (const THoverRows& rows : FRows)
        if (rows.Container == container)
            return;
    FRows.append({container, -1});
    connect(container, &QObject::destroyed, this, &THoverHelper::Forget, Qt::UniqueConnection);
}

void THoverHelper::AddTracker(TTracker tracker)
{
    if (tracker)
        FTrackers.append(std::move(tracker));
}

void THoverHelper::Forget(QObject* gone)
{
    bool dropped = false;
    for (int i = int(FDrops.size()) - 1; i >= 0; --i)
        if (FDrops[i].Opener == gone) {
            FDrops.removeAt(i);
            dropped = true;
        }
    // Removing an entry shifts the later ones, so the stored index could now mean another
    // drop-down. Hover gives up its hold on the one it opened, which then stays open until
    // something else closes it.
    if (dropped)
        FAutoDrop = -1;
    for (int i = int(FRows.size()) - 1; i >= 0; --i)
        if (FRows[i].Container == gone)
            FRows.removeAt(i);
}

QString THoverHelper::BalloonText() const
{
    return FBalloonText ? FBalloonText->text() : QString();
}

int THoverHelper::HoveredRow(QWidget* container) const
{
    for (const THoverRows& rows : FRows)
        if (rows.Container == container)
            return rows.Hovered;
    return -1;
}

void THoverHelper::Tick()
{
    if (!FForm->isVisible() || !FForm->isActiveWindow()) {
        FCandidate = nullptr;
        HideBalloon();
        try {
            // With no control and active false this clears the washes and tells the trackers that
            // the pointer is gone.
            RowUpdate(nullptr, false);
        } catch (...) {
        }
        return;
    }
    try {
        const quint64 now = TickCount();
        QWidget* control = WidgetAtPointer(PointerPos());
        if (control && control->window() != FForm)
            control = nullptr;
        // A separate try, so that a tracker that throws does not cost this tick its hint and
        // activation steps.
        try {
            RowUpdate(control, true);
        } catch (...) {
        }
        HintUpdate(control, now);
        if (FIsOn && FIsOn())
            Activation(control, now);
        else
            FCandidate = nullptr;
    } catch (...) {
        FCandidate = nullptr;
    }
}

void THoverHelper::RowUpdate(QWidget* control, bool active)
{
    const QPoint point = active ? FForm->mapFromGlobal(PointerPos()) : kNowhere;
    for (int i = 0; i < FRows.size(); ++i) {
        auto* container = static_cast<QWidget*>(FRows[i].Container);
        int index = -1;
        if (active && control && container->isVisible() && Within(control, container))
            index = RowAt(container, FForm, point);
        if (index != FRows[i].Hovered) {
            // The old row is hidden before the new one is shown. In a list both share one wash,
            // and the other order would hide the new row's.
            ShowRowWash(container, FRows[i].Hovered, false);
            FRows[i].Hovered = index;
        }
        if (index >= 0)
            ShowRowWash(container, index, true);
    }
    // Iterates over a copy, so a tracker may add another one while it runs.
    const QList<TTracker> trackers = FTrackers;
    for (const TTracker& tracker : trackers)
        tracker(active ? control : nullptr, point);
}

void THoverHelper::HintUpdate(QWidget* control, quint64 now)
{
    QWidget* target = nullptr;
    // Climbs from the control to the nearest widget with a tooltip, the window itself being the
    // last one asked.
    for (QWidget* w = control; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (!w->toolTip().isEmpty()) {
            target = w;
            break;
        }
    if (PointerButtons() != Qt::NoButton) {
        HideBalloon();
        // A press blocks the hint of this target, also after the button is released, until the
        // pointer has gone to another target.
        FHintBlocked = target;
        FHintSource = target;
        FHintText.clear();
        return;
    }
    const QPoint point = FForm->mapFromGlobal(PointerPos());
    QString text;
    if (target) {
        // The provider is asked first and the tooltip is its fallback. Without a tooltip on the
        // way up, the control itself becomes the target if the provider has a text for it.
        if (HintProvider)
            text = HintProvider(target, point);
        if (text.isEmpty())
            text = target->toolTip();
    } else if (HintProvider && control) {
        text = HintProvider(control, point);
        if (!text.isEmpty())
            target = control;
    }
    // No balloon over what the control itself opened: it waits until its panel closes.
    if (target && OwnDropOpen(target)) {
        HideBalloon();
        FHintSource = target;
        FHintText = text;
        // Moving the start along on each tick makes the full wait begin once the panel has closed.
        FHintSince = now;
        return;
    }
    if (target != FHintSource || text != FHintText) {
        HideBalloon();
        // A new text on the blocked target restarts the wait but does not lift the block; a
        // different target does.
        if (target != FHintBlocked)
            FHintBlocked = nullptr;
        FHintSource = target;
        FHintText = text;
        FHintSince = now;
        return;
    }
    if (!target || text.isEmpty() || target == FHintBlocked)
        return;
    // A target first seen at 1000 ms gets its balloon on the first tick from 1600 ms on. If shown
    // at 1600, it goes at 11600 and the target is blocked, or the balloon would come back on the
    // next tick.
    if (FBalloonShown && now - FHintShownAt >= kBalloonShowMs) {
        HideBalloon();
        FHintBlocked = target;
    } else if (!FBalloonShown && now - FHintSince >= kBalloonWaitMs) {
        ShowBalloon(text);
        FHintShownAt = now;
    }
}

void THoverHelper::ShowBalloon(const QString& text)
{
    QWidget* root = ZoomRootOrForm(FForm);
    // Made on the first hint and kept; later calls change its text, font, text colour and place.
    if (!FBalloon) {
        FBalloon = new TBalloon(root);
        FBalloon->hide();
        FBalloonText = new QLabel(FBalloon);
        FBalloonText->setObjectName(QStringLiteral("HoverBalloonText"));
        FBalloonText->setTextFormat(Qt::PlainText);
        FBalloonText->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        FBalloonText->setWordWrap(true);
        FBalloonText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    const QFont font = UiPartFont(upHints, 12, false);
    QPalette palette = FBalloonText->palette();
    palette.setColor(QPalette::WindowText, ToQColor(UiPartColor(upHints, ThemeBalloonTextColor())));
    FBalloonText->setPalette(palette);

    // Measured with the font as shown, in pixels: a zoomed font does not grow exactly with
    // the zoom, and a label a pixel narrower than its text folds one line more and cuts it.
    // A window narrower than the balloon folds the text to its width instead of cutting it.
    const double scale = UnitScaleAt(root);
    const QSizeF room = ZoomedClientSize(FForm);
    // In units: 8 for the margins to the window edge and 16 for the balloon's own padding. With a
    // font growth of 1, a room of 300 gives 276 and a room of 800 gives 380; a very narrow window
    // still gets 40.
    const double widest = std::max(40.0, std::min(380 * UiFontGrowth(upHints), room.width() - 8 - 16));
    SetFontUnits(FBalloonText, font);
    const QRectF measured = QFontMetricsF(FBalloonText->font())
                                .boundingRect(QRectF(0, 0, widest * scale, 100000),
                                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    const int textWidth = int(std::ceil(measured.width())) + 2;
    const int textHeight = int(std::ceil(measured.height())) + 2;
    const int padX = int(std::lround(6 * scale)), padY = int(std::lround(4 * scale));
    // Pixels turned back into units to compare with the room. At scale 1.5 a text measured 300
    // wide gives 302 + 18 + 6 = 326 pixels, about 217.3 units.
    const double width = (textWidth + 2 * padX + std::lround(4 * scale)) / scale;  // units from here
    const double height = (textHeight + 2 * padY + std::lround(4 * scale)) / scale;

    const QPointF p = FormToZoomPoint(FForm, QPointF(FForm->mapFromGlobal(PointerPos())));
    double x = p.x() + 12;
    double y = p.y() + 22;
    if (x + width > room.width() - 4)
        x = room.width() - 4 - width;
    // Too low, it moves above the pointer: in a room 600 high with the pointer at 590 and a height
    // of 30, 612 + 30 passes 596, so y becomes 552.
    if (y + height > room.height() - 4)
        y = p.y() - height - 8;
    // Done last, so that a balloon larger than the room keeps its top left corner in view.
    x = std::max(x, 4.0);
    y = std::max(y, 4.0);

    FBalloonText->setText(text);  // plain text: an "&" shows as written
    FBalloon->setGeometry(QRect(int(std::lround(x * scale)), int(std::lround(y * scale)),
                                textWidth + 2 * padX + int(std::lround(4 * scale)),
                                textHeight + 2 * padY + int(std::lround(4 * scale))));
    FBalloonText->setGeometry(
        QRect(padX, padY, textWidth + int(std::lround(4 * scale)), textHeight + int(std::lround(4 * scale))));
    FBalloon->show();
    FBalloon->raise();
    FBalloonShown = true;
}

void THoverHelper::HideBalloon()
{
    if (FBalloonShown && FBalloon)
        FBalloon->hide();
    FBalloonShown = false;
}

QWidget* THoverHelper::FocusedControl() const
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == FForm ? focus : nullptr;
}

// True if the control is, or lies inside, an opener whose drop-down is open now.
bool THoverHelper::OwnDropOpen(QWidget* control) const
{
    for (const THoverDropDown& drop : FDrops) {
        if (!drop.Opener || !drop.IsOpen || !drop.IsOpen())
            continue;
        for (QObject* o = control; o; o = o->parent())
            if (o == drop.Opener)
                return true;
    }
    return false;
}

bool THoverHelper::InsideDrop(QWidget* control, int index) const
{
    if (index < 0 || index >= FDrops.size())
        return false;
    const THoverDropDown& drop = FDrops[index];
    // The panel is asked for afresh at each call and may be null; the opener counts as inside too,
    // so going back to it does not start the closing.
    QWidget* panel = drop.Panel ? drop.Panel() : nullptr;
    for (QObject* o = control; o; o = o->parent())
        if (o == drop.Opener || (panel && o == panel))
            return true;
    return false;
}

void THoverHelper::CloseAutoDrop()
{
    const int index = FAutoDrop;
    // Cleared before Close is called, so that a call coming back from there finds nothing left to
    // close.
    FAutoDrop = -1;
    if (index >= 0 && index < FDrops.size() && FDrops[index].IsOpen && FDrops[index].IsOpen() && FDrops[index].Close)
        FDrops[index].Close();
}

bool THoverHelper::RecentlyTyped(quint64 now) const
{
    // A time of 0 means that nothing has changed since the input got the focus. Moving the focus
    // elsewhere ends the protection at once.
    return FTypedIn && FTypedAt != 0 && now - FTypedAt < kTypingMs && FocusedControl() == FTypedIn;
}

void THoverHelper::Activation(QWidget* control, quint64 now)
{
    // 1. The typing watch.
    QWidget* focused = FocusedControl();
    if (focused && IsTextInput(focused)) {
        if (focused != FTypedIn) {
            // The text found on first sight is the baseline, so gaining the focus does not count
            // as typing. Later changes are found by comparing texts, whatever caused them.
            FTypedIn = focused;
            FTypedText = InputText(focused);
            FTypedAt = 0;
        } else if (InputText(focused) != FTypedText) {
            FTypedText = InputText(focused);
            FTypedAt = now;
            if (FAutoDrop >= 0)
                FAutoKept = true;
        }
    } else {
        FTypedIn = nullptr;
    }

    // 2. Leaving the drop-down that hover opened.
    if (FAutoDrop >= 0) {
        if (FAutoDrop >= FDrops.size() || !FDrops[FAutoDrop].IsOpen || !FDrops[FAutoDrop].IsOpen()) {
            FAutoDrop = -1;
        } else if (!FAutoKept) {
            // FAwaySince is 0 while the pointer is inside. Left at 2000 ms, the drop-down closes
            // on the first tick from 2500 on; a return at 2300 starts the count anew.
            if (InsideDrop(control, FAutoDrop))
                FAwaySince = 0;
            else if (FAwaySince == 0)
                FAwaySince = now;
            else if (now - FAwaySince >= kLeaveMs)
                CloseAutoDrop();
        }
    }

    // 4. The target: the nearest opener of a drop-down or text input.
    QWidget* target = nullptr;
    int dropIndex = -1;
    for (QWidget* w = control; w && !target; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // Openers are looked up before the text input test, so an input that is also an opener is
        // treated as an opener and keeps its dropIndex.
        for (int i = 0; i < FDrops.size(); ++i)
            if (FDrops[i].Opener == w) {
                target = w;
                dropIndex = i;
                break;
            }
        if (!target && IsTextInput(w))
            target = w;
    }

    // 3. A mouse button down marks the target as acted on.
    if (PointerButtons() != Qt::NoButton) {
        // This step needs the target, so it stands after the search. Marked as acted on, a clicked
        // target is not opened or focused again by the rest that follows, until the pointer has
        // been on another target.
        FActedOn = target;
        FCandidate = target;
        if (FAutoDrop >= 0 && InsideDrop(control, FAutoDrop))
            FAutoKept = true;
        return;
    }

    // 5. A rest of 150 ms acts once.
    if (target != FCandidate) {
        FCandidate = target;
        FCandidateSince = now;
        // Any change of target, also to none, clears the mark, so leaving and coming back lets
        // hover act again.
        if (target != FActedOn)
            FActedOn = nullptr;
        return;
    }
    // A result of false leaves the target unmarked, so the attempt is repeated on the next tick.
    if (target && target != FActedOn && now - FCandidateSince >= kRestMs) {
        const bool done = dropIndex >= 0 ? OpenOnHover(dropIndex, now) : FocusOnHover(target, now);
        if (done)
            FActedOn = target;
    }
}

bool THoverHelper::FocusOnHover(QWidget* input, quint64 now)
{
    // True here means that there is nothing to do, and the target is settled. An input that is
    // enabled later under a resting pointer therefore does not take the focus.
    if (FocusedControl() == input || InputReadOnly(input) || input->focusPolicy() == Qt::NoFocus ||
        !input->isEnabled() || !input->isVisible())
        return true;
    // Typing elsewhere delays the focus: after a change seen at 5000 ms, an input rested on since
    // 5500 gets it on the first tick from 7000 on.
    if (RecentlyTyped(now))
        return false;
    FocusAtEnd(input);
    return true;
}

bool THoverHelper::OpenOnHover(int index, quint64 now)
{
    // A copy, because the callbacks below may add or remove drop-downs and so move the entries of
    // FDrops.
    THoverDropDown drop = FDrops[index];
    auto* opener = static_cast<QWidget*>(drop.Opener);
    // A drop-down that is open already is not taken over, so leaving it does not close it.
    if ((drop.IsOpen && drop.IsOpen()) || !opener->isEnabled())
        return true;
    if (RecentlyTyped(now) && FocusedControl() != opener)
        return false;
    if (index != FAutoDrop)
        CloseAutoDrop();
    if (IsTextInput(opener) && opener->focusPolicy() != Qt::NoFocus && FocusedControl() != opener)
        FocusAtEnd(opener);
    // Asked again, since taking the focus may itself have opened the drop-down, and Open should
    // not run on an open one.
    if (!drop.IsOpen || !drop.IsOpen()) {
        if (drop.Open)
            drop.Open();
    }
    // Hover takes charge of closing it if it reports itself open; an entry without IsOpen is
    // opened but not tracked.
    if (drop.IsOpen && drop.IsOpen()) {
        FAutoDrop = index;
        FAutoKept = false;
        FAwaySince = 0;
    }
    return true;
}

}  // namespace pelidor
