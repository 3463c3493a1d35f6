/*
 * Scales the widgets under marked roots by two zooms, one for content and one for status parts. A
 * keeper records for each widget and layout its values at 100 % (the units) and the pixels it set
 * last; a present value that differs from those pixels came from code and becomes the new units. A
 * zoom change sets a target, a timer glides towards it, and each step walks the windows and then
 * tells the broadcaster. An application event filter catches widgets that are polished, moved or
 * shown later and, once asked to, turns keys and the wheel into zoom changes.
 */
#include "look/Zoom.h"

#include "platform/Clock.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QSpacerItem>
#include <QSplitter>
#include <QTimer>
#include <QVarLengthArray>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace pelidor {

namespace {

// The marks are dynamic properties of the widgets themselves, so finding a root needs no table and
// the marks outlast a Reset of the keeper.
const char* const RootProperty = "pelidorZoomRoot";
const char* const StatusProperty = "pelidorStatusZoomRoot";
const char* const SizeChangesProperty = "pelidorSizeChanges";

// Counts a new size in units that code gave the widget.
void CountSizeChange(QWidget* widget)
{
    // A widget without the property reads as 0, so its first change makes it 1.
    widget->setProperty(SizeChangesProperty, widget->property(SizeChangesProperty).toInt() + 1);
}

double Clamp(double percent)
{
    return std::clamp(percent, MinZoomPercent, MaxZoomPercent);
}

// All values are percents. Target is where a zoom is heading and Now is what the widgets are
// given; a finished glide leaves them equal. One glide carries both zooms.
struct TZoomState {
    double ContentTarget = 100, ContentNow = 100, StatusTarget = 100, StatusNow = 100;
    // The glide.
    QTimer* Timer = nullptr;
    QDateTime Started;
    double StartContent = 100, StartStatus = 100;
};

TZoomState& State()
{
    static TZoomState state;
    return state;
}

// ---- units of widgets --------------------------------------------------------------

int ScaledSize(int units, double scale)
{
    // 0 (no minimum) and QWIDGETSIZE_MAX (no maximum) are not lengths and stay as they are: scaled
    // down, the latter would become a real limit. Other sizes round half up, so 15 at 1.5 is 22.5
    // and becomes 23.
    if (units <= 0)
        return units;
    if (units >= QWIDGETSIZE_MAX)
        return QWIDGETSIZE_MAX;
    return std::min(QWIDGETSIZE_MAX, int(std::lround(units * scale)));
}

// Every step scales from the units and not from the pixels shown, so roundings do not pile up: 15
// units become 23 at 1.5 and are 15 again at 1.
struct TWidgetUnits {
    int MinW = 0, MinH = 0, MaxW = 0, MaxH = 0;      // units
    int PxMinW = 0, PxMinH = 0, PxMaxW = 0, PxMaxH = 0;  // what was set last
    bool FontInPixels = true;
    bool FontInherited = false;  // no font of its own: it follows its parent's units
    double Font = 0, FontSet = 0;
    double Scale = 1;  // the scale of the last step (a splitter's parts follow it)
};

struct TSpacerUnits {
    QSpacerItem* Item = nullptr;
    int W = 0, H = 0;
    QSizePolicy::Policy HPolicy = QSizePolicy::Minimum, VPolicy = QSizePolicy::Minimum;
};

// A spacing below 0 is no pixel count; it is kept as it is, neither scaled nor written to the
// layout.
struct TLayoutUnits {
    QMargins Margins, MarginsSet;
    int HSpacing = -1, VSpacing = -1, HSpacingSet = -1, VSpacingSet = -1;
    std::vector<TSpacerUnits> Spacers;
};

double FontSizeOf(const QFont& font, bool& inPixels)
{
    // A font set in points reports a pixel size of -1, and only then is its point size the one to
    // use.
    inPixels = font.pixelSize() > 0;
    return inPixels ? font.pixelSize() : font.pointSizeF();
}

class TZoomKeeper : public QObject {
public:
    TZoomKeeper() { qApp->installEventFilter(this); }

    void Reset()
    {
        // The connections go before the tables: a widget met again is connected again, and the old
        // connections would otherwise add up. The application's event filter stays installed.
        for (const auto& [widget, units] : FWidgets)
            disconnect(widget, &QObject::destroyed, this, nullptr);
        for (const auto& [layout, units] : FLayouts)
            disconnect(layout, &QObject::destroyed, this, nullptr);
        FWidgets.clear();
        FLayouts.clear();
        FClaims.clear();
        FGate = nullptr;
        FWatchInput = false;
    }

    // The scale a widget follows, or 0 when it lies in no zoom root.
    static double ScaleFor(const QWidget* widget)
    {
        // The nearest mark on the way up wins, so a status root inside a content root follows the
        // status zoom. The search ends at the window, so a dialog does not take the zoom of the
        // widget that is its parent.
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            if (w->property(StatusProperty).toBool())
                return State().StatusNow / 100;
            if (w->property(RootProperty).toBool())
                return State().ContentNow / 100;
            if (w->isWindow())
                return 0;
        }
        return 0;
    }

    static bool IsRoot(const QWidget* w)
    {
        return w->property(RootProperty).toBool() || w->property(StatusProperty).toBool();
    }

    // Applies the scale to one widget and everything under it.
    void ApplyTree(QWidget* widget, double scale)
    {
        // The scale is passed by value, so the switch holds for this widget and what lies under
        // it, not for its siblings.
        if (widget->property(StatusProperty).toBool())
            scale = State().StatusNow / 100;
        Apply(widget, scale);
        for (QObject* child : widget->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            // A child that is a window has a root of its own, or none, and is met as a window.
            if (w && !w->isWindow())
                ApplyTree(w, scale);
        }
    }

    void ApplyWindow(QWidget* window)
    {
        QWidget* root = ZoomRootOf(window);
        if (!root)
            return;
        ApplyTree(root, State().ContentNow / 100);
        window->update();
    }

    // Reads back first and writes afterwards. A button with 80 units at 1.5 is set to 120 pixels;
    // found at 120 on the next step, its units stay 80, but if code has set 90 meanwhile, 90
    // becomes the units and 135 is written. Values that already fit are not written, which saves
    // the events that setting them would send.
    void Apply(QWidget* widget, double scale)
    {
        TWidgetUnits& u = UnitsOf(widget);
        // Sizes: a value that is not what the keeper set was set by code, in units.
        const QSize min = widget->minimumSize(), max = widget->maximumSize();
        // One change is counted however many of the four sides differ. FitButtonWidthUnits
        // compares this number to learn whether code gave a size after its own write.
        if (min != QSize(u.PxMinW, u.PxMinH) || max != QSize(u.PxMaxW, u.PxMaxH))
            CountSizeChange(widget);
        if (min.width() != u.PxMinW)
            u.MinW = min.width();
        if (min.height() != u.PxMinH)
            u.MinH = min.height();
        if (max.width() != u.PxMaxW)
            u.MaxW = max.width();
        if (max.height() != u.PxMaxH)
            u.MaxH = max.height();
        u.PxMinW = ScaledSize(u.MinW, scale);
        u.PxMinH = ScaledSize(u.MinH, scale);
        u.PxMaxW = ScaledSize(u.MaxW, scale);
        u.PxMaxH = ScaledSize(u.MaxH, scale);
        const QSize newMin(u.PxMinW, u.PxMinH), newMax(u.PxMaxW, u.PxMaxH);
        if (newMin != min || newMax != max) {
            // The order keeps the minimum from standing above the maximum in between. A width
            // fixed at 100 that grows to 150 needs its maximum raised first; shrinking back to 100
            // it needs its minimum lowered first.
            if (newMin.width() > max.width() || newMin.height() > max.height()) {
                widget->setMaximumSize(newMax);
                widget->setMinimumSize(newMin);
            } else {
                widget->setMinimumSize(newMin);
                widget->setMaximumSize(newMax);
            }
        }
        // The font.
        bool inPixels = true;
        const double now = FontSizeOf(widget->font(), inPixels);
        if (u.FontInherited) {
            // Qt may hand a parent's new font down; the units stay the parent's.
            auto parent = FWidgets.find(widget->parentWidget());
            // ApplyTree goes from parent to child, so the parent's entry already holds the units
            // of this step.
            if (parent != FWidgets.end()) {
                u.Font = parent->second.Font;
                u.FontInPixels = parent->second.FontInPixels;
            }
        } else if (now != u.FontSet || inPixels != u.FontInPixels) {
            u.Font = now;
            u.FontInPixels = inPixels;
        }
        if (u.Font > 0) {
            // Pixel fonts have whole sizes, so 13 at 1.1 becomes 14, while point sizes keep their
            // fraction. Qt refuses a font size of 0 or less, hence the floor of 1.
            const double size = u.FontInPixels ? std::max(1.0, double(std::lround(u.Font * scale)))
                                               : std::max(1.0, u.Font * scale);
            // A widget that takes its parent's font often has the right size already, handed down
            // by Qt. Leaving it alone then keeps it without a font of its own, so it goes on
            // following the parent.
            if (size != now) {
                QFont font = widget->font();
                if (u.FontInPixels)
                    font.setPixelSize(int(size));
                else
                    font.setPointSizeF(size);
                widget->setFont(font);
            }
            u.FontSet = size;
        }
        if (QLayout* layout = widget->layout())
            ApplyLayout(layout, scale);
        // A splitter keeps its parts in pixels: they grow and shrink with the zoom.
        if (auto* splitter = qobject_cast<QSplitter*>(widget); splitter && std::abs(scale - u.Scale) > 1e-9) {
            // The user may have dragged the handles, so no units are kept for the parts: the
            // present sizes are multiplied by the ratio of the scales. A part of 200 becomes 300
            // from 1 to 1.5. A new entry has scale 1, so the sizes first found count as units.
            QList<int> sizes = splitter->sizes();
            for (int& size : sizes)
                size = int(std::lround(size * scale / u.Scale));
            splitter->setSizes(sizes);
        }
        u.Scale = scale;
    }

    void ApplyLayout(QLayout* layout, double scale)
    {
        auto found = FLayouts.find(layout);
        // On first meeting the present values are both the units and what counts as set last, so
        // the comparisons below find no change.
        if (found == FLayouts.end()) {
            TLayoutUnits fresh;
            fresh.Margins = fresh.MarginsSet = layout->contentsMargins();
            ReadSpacing(layout, fresh.HSpacing, fresh.VSpacing);
            fresh.HSpacingSet = fresh.HSpacing;
            fresh.VSpacingSet = fresh.VSpacing;
            found = FLayouts.emplace(layout, fresh).first;
            connect(layout, &QObject::destroyed, this, [this, layout] { FLayouts.erase(layout); });
        }
        TLayoutUnits& u = found->second;
        const QMargins margins = layout->contentsMargins();
        if (margins != u.MarginsSet)
            u.Margins = margins;
        int h = -1, v = -1;
        ReadSpacing(layout, h, v);
        if (h != u.HSpacingSet)
            u.HSpacing = h;
        if (v != u.VSpacingSet)
            u.VSpacing = v;
        const QMargins newMargins(ScaledSize(u.Margins.left(), scale), ScaledSize(u.Margins.top(), scale),
                                  ScaledSize(u.Margins.right(), scale), ScaledSize(u.Margins.bottom(), scale));
        if (newMargins != margins)
            layout->setContentsMargins(newMargins);
        u.MarginsSet = newMargins;
        u.HSpacingSet = u.HSpacing < 0 ? u.HSpacing : ScaledSize(u.HSpacing, scale);
        u.VSpacingSet = u.VSpacing < 0 ? u.VSpacing : ScaledSize(u.VSpacing, scale);
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            if (u.HSpacingSet >= 0 && grid->horizontalSpacing() != u.HSpacingSet)
                grid->setHorizontalSpacing(u.HSpacingSet);
            if (u.VSpacingSet >= 0 && grid->verticalSpacing() != u.VSpacingSet)
                grid->setVerticalSpacing(u.VSpacingSet);
        } else if (u.HSpacingSet >= 0 && layout->spacing() != u.HSpacingSet) {
            layout->setSpacing(u.HSpacingSet);
        }
        // Fixed spacers (addSpacing), then the layouts inside the layout.
        bool spacersChanged = false;
        QVarLengthArray<QLayout*, 8> inners;
        // Items that hold widgets are passed over, as ApplyTree reaches those through their parent
        // widget.
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QSpacerItem* spacer = item->spacerItem()) {
                auto it = std::find_if(u.Spacers.begin(), u.Spacers.end(),
                                       [spacer](const TSpacerUnits& s) { return s.Item == spacer; });
                if (it == u.Spacers.end()) {
                    // A spacer's size is read once, when it is first met, and is its units from
                    // then on; later steps write from it and do not read the spacer back.
                    const QSize hint = spacer->sizeHint();
                    const QSizePolicy policy = spacer->sizePolicy();
                    u.Spacers.push_back({spacer, hint.width(), hint.height(), policy.horizontalPolicy(),
                                         policy.verticalPolicy()});
                    it = u.Spacers.end() - 1;
                }
                const QSize want(ScaledSize(it->W, scale), ScaledSize(it->H, scale));
                if (spacer->sizeHint() != want) {
                    // The policies are passed again because changeSize falls back to Minimum
                    // without them, and an expanding spacer would stop expanding.
                    spacer->changeSize(want.width(), want.height(), it->HPolicy, it->VPolicy);
                    spacersChanged = true;
                }
            } else if (QLayout* inner = item->layout()) {
                inners.append(inner);
            }
        }
        // changeSize does not tell the layout, which would go on using the sizes it worked out
        // before.
        if (spacersChanged)
            layout->invalidate();
        for (QLayout* inner : inners)
            ApplyLayout(inner, scale);
    }

    static void ReadSpacing(QLayout* layout, int& h, int& v)
    {
        // A grid's spacing() is -1 when its two spacings differ, so they are read one by one.
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            h = grid->horizontalSpacing();
            v = grid->verticalSpacing();
        } else {
            h = v = layout->spacing();
        }
    }

    // The entry of a widget, made from its present values on first meeting. The font of
    // a widget that only inherits its size takes its parent's units.
    // A font set in units is the widget's own from now on, also where it followed its parent.
    void OwnFont(QWidget* widget)
    {
        TWidgetUnits& u = UnitsOf(widget);
        if (u.FontInherited) {
            u.FontInherited = false;
            // No font has this size, so the next Apply takes the present font as the units, even
            // where its size equals the one followed from the parent.
            u.FontSet = -1;
        }
    }

    TWidgetUnits& UnitsOf(QWidget* widget)
    {
        auto found = FWidgets.find(widget);
        if (found != FWidgets.end())
            return found->second;
        TWidgetUnits u;
        const QSize min = widget->minimumSize(), max = widget->maximumSize();
        // Whatever the zoom is now, the sizes found at the first meeting count as units: code that
        // builds a widget gives its sizes without knowing the zoom.
        u.MinW = u.PxMinW = min.width();
        u.MinH = u.PxMinH = min.height();
        u.MaxW = u.PxMaxW = max.width();
        u.MaxH = u.PxMaxH = max.height();
        bool inPixels = true;
        const double now = FontSizeOf(widget->font(), inPixels);
        u.Font = u.FontSet = now;
        u.FontInPixels = inPixels;
        if (IsRoot(widget)) {
            // A root's units are the application's font for it, never an inherited zoom.
            u.Font = FontSizeOf(QApplication::font(widget), u.FontInPixels);
        } else if (QWidget* parent = widget->parentWidget()) {
            auto p = FWidgets.find(parent);
            // A widget can be met before its parent. The parent's entry is then made first, and so
            // on upwards within the zoom root, because the font below is judged against it.
            if (p == FWidgets.end() && !parent->isWindow() && ScaleFor(parent) > 0) {
                UnitsOf(parent);
                p = FWidgets.find(parent);
            }
            // A font of the widget's own with exactly the size last set on the parent is taken for
            // a copy of the zoomed font and gets the parent's units. With a parent of 10 units
            // shown at 15, a bold copy at 15 has 10 units too; taken as 15 units it would be
            // scaled twice, to 23.
            if (p != FWidgets.end() && (!widget->testAttribute(Qt::WA_SetFont) ||
                                        (p->second.FontInPixels == inPixels && p->second.FontSet == now))) {
                u.Font = p->second.Font;
                u.FontInPixels = p->second.FontInPixels;
                u.FontInherited = !widget->testAttribute(Qt::WA_SetFont);
            }
        }
        found = FWidgets.emplace(widget, u).first;
        // The signal comes from QObject's destructor, when the widget part is gone already, so the
        // pointer serves only as a key here.
        connect(widget, &QObject::destroyed, this, [this, widget] { FWidgets.erase(widget); });
        return found->second;
    }

    // Sizes given in units: recorded as they are, even where one equals the pixels the keeper
    // set before (which the walk would take for its own), then scaled. The sizes shown now
    // count as the keeper's: code run by the events of setting them may have set others.
    void ApplySizeUnits(QWidget* widget, QSize min, QSize max, double scale)
    {
        TWidgetUnits& u = UnitsOf(widget);
        u.MinW = min.width();
        u.MinH = min.height();
        u.MaxW = max.width();
        u.MaxH = max.height();
        // With these equal to the present sizes, Apply finds no change made by code: it leaves the
        // units given above alone and does not count the change a second time.
        u.PxMinW = widget->minimumWidth();
        u.PxMinH = widget->minimumHeight();
        u.PxMaxW = widget->maximumWidth();
        u.PxMaxH = widget->maximumHeight();
        Apply(widget, scale);
    }

    // The widget's sizes in units: the recorded ones where the present values are what the
    // keeper set, else the present values (set by code, in units).
    void SizeUnits(const QWidget* widget, QSize& min, QSize& max) const
    {
        min = widget->minimumSize();
        max = widget->maximumSize();
        const auto found = FWidgets.find(const_cast<QWidget*>(widget));
        if (found == FWidgets.end())
            return;
        const TWidgetUnits& u = found->second;
        // Each side is judged by itself. With 80 units last set as 120 pixels, a minimum width of
        // 120 reads as 80 and one of 90 reads as 90.
        min = QSize(min.width() == u.PxMinW ? u.MinW : min.width(), min.height() == u.PxMinH ? u.MinH : min.height());
        max = QSize(max.width() == u.PxMaxW ? u.MaxW : max.width(), max.height() == u.PxMaxH ? u.MaxH : max.height());
    }

    // The scale of the widget's font now: the last one applied to it, or to the parent whose
    // font it takes while the keeper has not met it.
    double FontScale(const QWidget* widget) const
    {
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            const auto found = FWidgets.find(const_cast<QWidget*>(w));
            if (found != FWidgets.end())
                return found->second.Scale;
            // A font of its own, or a window's edge, ends the inheritance, so the scale of a
            // parent further up says nothing about this font.
            if (w->testAttribute(Qt::WA_SetFont) || w->isWindow())
                break;
        }
        return 1;
    }

    // Whether some zoom differs from 100 %.
    static bool NeedsWalk()
    {
        return std::abs(State().ContentNow - 100) > 1e-9 || std::abs(State().StatusNow - 100) > 1e-9;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::ParentChange || type == QEvent::Show) {
            // A window that is being built is met as a whole when it is first shown, so that
            // code measuring its widgets while building them measures units.
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget || !widget->window()->isVisible())
                return false;
            if (widget->isWindow()) {
                // Once the table has entries the walk runs at 100 % as well, since sizes may still
                // stand at another zoom.
                if (type == QEvent::Show && ZoomRootOf(widget) && (NeedsWalk() || !FWidgets.empty()))
                    ApplyWindow(widget);
            } else if (type != QEvent::Show &&
                       (type == QEvent::Polish || widget->testAttribute(Qt::WA_WState_Polished))) {
                const double scale = ScaleFor(widget);
                // At 100 % the present values are the units; they are recorded on the first step.
                if (scale > 0 && (NeedsWalk() || !FWidgets.empty()))
                    ApplyTree(widget, scale);
            }
        } else if (FWatchInput && (type == QEvent::KeyPress || type == QEvent::Wheel)) {
            // The filter sits on the application, so it sees a key before the focused widget does,
            // and returning true keeps the key from that widget.
            return InputEvent(watched, event);
        }
        return false;
    }

    bool InputEvent(QObject* watched, QEvent* event)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        QWidget* window = widget->window();
        if (!ZoomRootOf(window) || (FGate && !FGate(window)))
            return false;
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Copies, because HandleZoomKey clears the key and the text it is given; here its
            // answer alone decides whether the event goes on.
            int code = key->key();
            QString text = key->text();
            return HandleZoomKey(code, text, key->modifiers());
        }
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint angle = wheel->angleDelta();
        // With a modifier held, the platform may deliver a turn of the wheel as a sideways one. An
        // event without any turn is left to the widgets.
        const int delta = angle.y() != 0 ? angle.y() : angle.x();
        if (delta == 0)
            return false;
        return HandleZoomWheel(wheel->modifiers(), delta, window, wheel->globalPosition().toPoint());
    }

    // The guarded pointer reads null once the control is destroyed; such entries are skipped by
    // the wheel and dropped by the next RemoveWheelClaim.
    struct TClaim {
        QPointer<QWidget> Control;
        TCtrlWheelClaim Claim;
    };
    std::vector<TClaim> FClaims;
    std::function<bool(QWidget*)> FGate;
    // Off until WatchZoomInput is called; before that the filter follows widgets but leaves keys
    // and the wheel alone.
    bool FWatchInput = false;

private:
    // Node tables: an entry stays where it is while others join. Setting a size or a font
    // sends events, and widgets and layouts met in them are entered while the walk still
    // works on an entry of its own.
    std::unordered_map<QWidget*, TWidgetUnits> FWidgets;
    std::unordered_map<QLayout*, TLayoutUnits> FLayouts;
};

TZoomKeeper& Keeper()
{
    // Made at the first use, when the application object must exist for the event filter.
    static TZoomKeeper* keeper = new TZoomKeeper;
    return *keeper;
}

// ---- the glide -----------------------------------------------------------------------

void SettleAll()
{
    TZoomState& s = State();
    // The timer stops before the last walk, so whoever hears ZoomChanged(true) finds ZoomGliding
    // already false. Taking the targets over as they are leaves no rest from the easing.
    if (s.Timer)
        s.Timer->stop();
    s.ContentNow = s.ContentTarget;
    s.StatusNow = s.StatusTarget;
    ApplyZoomEverywhere(true);
}

void StartGlide()
{
    TZoomState& s = State();
    try {
        // A glide starts from what is shown now, so a new target in the middle of one causes no
        // jump. Both zooms share the start time: starting one also gives the other the full time
        // for the rest of its way.
        s.StartContent = s.ContentNow;
        s.StartStatus = s.StatusNow;
        s.Started = CurrentClock()->Now();
        if (!s.Timer) {
            s.Timer = new QTimer(qApp);
            s.Timer->setInterval(ZoomTimerMs);
            QObject::connect(s.Timer, &QTimer::timeout, [] { ZoomGlideStep(); });
        }
        s.Timer->start();
        // The first step runs at once instead of waiting for the timer. Should anything here
        // throw, the zoom lands on its target without a glide.
        ZoomGlideStep();
    } catch (...) {
        SettleAll();
    }
}

void Glide(double& target, const double& now, double percent)
{
    percent = Clamp(percent);
    // Nothing is done only where the target stays the same and has been reached. The same target
    // asked for in mid glide starts the glide anew from the present value.
    if (std::abs(percent - target) < 0.001 && std::abs(now - target) < 0.001)
        return;
    target = percent;
    StartGlide();
}

// Steps go to the next full ten: 95 goes up to 100 and down to 90, and 100 goes to 110 or 90. The
// 0.001 makes a value like 109.99999 count as 110, so that a step up gives 120 and not 110 again.
double StepTarget(double from, int direction)
{
    if (direction > 0)
        return Clamp(std::floor(from / 10 + 0.001) * 10 + 10);
    if (direction < 0)
        return Clamp(std::ceil(from / 10 - 0.001) * 10 - 10);
    return from;
}

}  // namespace

// Half a wheel notch up from 100 gives 102.5, which is shown as 102, while 103.5 would be shown as
// 104.
int RoundHalfEven(double value)
{
    return int(std::nearbyint(value));  // the default rounding mode: to nearest, ties to even
}

// The percents come from the targets, so a text shows the final number from the start of a glide;
// the scales follow the value of the moment.
int ContentZoomPercent() { return RoundHalfEven(State().ContentTarget); }
int StatusZoomPercent() { return RoundHalfEven(State().StatusTarget); }
double ContentZoomScale() { return State().ContentNow / 100; }
double StatusZoomScale() { return State().StatusNow / 100; }
QString ContentZoomText() { return QString::number(ContentZoomPercent()) + QLatin1Char('%'); }
QString StatusZoomText() { return QString::number(StatusZoomPercent()) + QLatin1Char('%'); }

// Sets the zoom without a glide and without touching a widget; the next walk applies it. 0 or less
// stands for 100.
void SetContentZoom(int percent)
{
    const double value = Clamp(percent <= 0 ? 100 : percent);
    State().ContentTarget = State().ContentNow = value;
}

void SetStatusZoom(int percent)
{
    const double value = Clamp(percent <= 0 ? 100 : percent);
    State().StatusTarget = State().StatusNow = value;
}

void GlideContentZoom(double percent) { Glide(State().ContentTarget, State().ContentNow, percent); }
void GlideStatusZoom(double percent) { Glide(State().StatusTarget, State().StatusNow, percent); }

// Steps from the target and not from the value shown, so quick presses add up: two steps up from
// 100 lead to 120 even if the first is still gliding. The answer is false where the limit leaves
// nowhere to go.
bool StepContentZoom(int direction)
{
    const double to = StepTarget(State().ContentTarget, direction);
    if (std::abs(to - State().ContentTarget) <= 0.001)
        return false;
    GlideContentZoom(to);
    return true;
}

bool StepStatusZoom(int direction)
{
    const double to = StepTarget(State().StatusTarget, direction);
    if (std::abs(to - State().StatusTarget) <= 0.001)
        return false;
    GlideStatusZoom(to);
    return true;
}

void ZoomGlideStep()
{
    TZoomState& s = State();
    const double t = double(s.Started.msecsTo(CurrentClock()->Now())) / ZoomGlideMs;
    if (t >= 1) {
        SettleAll();
        return;
    }
    // Fast at first, then slowing down: at half the time e is 1 - 0.5³ = 0.875, so a glide from
    // 100 to 120 stands at 117.5. A clock set back gives a negative t, which is held at 0.
    const double e = 1 - std::pow(1 - std::max(0.0, t), 3);
    s.ContentNow = s.StartContent + e * (s.ContentTarget - s.StartContent);
    s.StatusNow = s.StartStatus + e * (s.StatusTarget - s.StartStatus);
    ApplyZoomEverywhere(false);
}

bool ZoomGliding()
{
    return State().Timer && State().Timer->isActive();
}

TZoomBroadcaster& ZoomBroadcaster()
{
    static TZoomBroadcaster* broadcaster = new TZoomBroadcaster;
    return *broadcaster;
}

QWidget* AddZoomRoot(QWidget* window)
{
    // Called for its effect: the event filter has to be in place before the widgets put into the
    // root are polished.
    Keeper();
    auto* root = new QWidget(window);
    root->setProperty(RootProperty, true);
    if (!window->layout()) {
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    window->layout()->addWidget(root);
    return root;
}

// Puts a new root between a finished form and its content. The old layout must leave the window
// first, because a widget holds one layout only and the window needs a new one for the root. A
// second call returns the root made by the first.
QWidget* MakeFormZoomable(QWidget* window)
{
    if (QWidget* root = ZoomRootOf(window))
        return root;
    Keeper();
    auto* root = new QWidget;
    root->setProperty(RootProperty, true);
    if (QLayout* old = window->layout()) {
        root->setLayout(old);  // takes the layout over with its widgets
    }
    // These are the children that were in no layout. The list is a copy, so changing parents in
    // the loop does not disturb it. setParent hides a widget, hence the show after it.
    const QList<QWidget*> children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        if (!child->isWindow() && child != root)
            child->setParent(root), child->show();
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(root);
    root->show();
    Keeper().ApplyWindow(window);
    return root;
}

// Looks at direct children only and at the content mark only, so a status root is not found here.
QWidget* ZoomRootOf(const QWidget* window)
{
    if (!window)
        return nullptr;
    for (QObject* child : window->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->property(RootProperty).toBool())
            return w;
    }
    return nullptr;
}

QWidget* ZoomRootOrForm(QWidget* window)
{
    QWidget* root = ZoomRootOf(window);
    return root ? root : window;
}

void MarkStatusZoomRoot(QWidget* widget)
{
    widget->setProperty(StatusProperty, true);
}

double ZoomScaleOf(const QWidget* window)
{
    return ZoomRootOf(window) ? ContentZoomScale() : 1.0;
}

double WidgetZoomScale(const QWidget* widget)
{
    const double scale = TZoomKeeper::ScaleFor(widget);
    return scale > 0 ? scale : 1.0;
}

// From the window's pixels to units inside the root: with the root at (0, 30) and a scale of 1.5,
// the point (150, 180) becomes (100, 100).
QPointF FormToZoomPoint(const QWidget* window, const QPointF& point)
{
    QWidget* root = ZoomRootOf(window);
    if (!root)
        return point;
    return (point - QPointF(root->pos())) / ContentZoomScale();
}

QRectF FormToZoomRect(const QWidget* window, const QRectF& rect)
{
    return QRectF(FormToZoomPoint(window, rect.topLeft()), FormToZoomPoint(window, rect.bottomRight()));
}

QSizeF ZoomedClientSize(const QWidget* window)
{
    const QSizeF size = window->size();
    if (!ZoomRootOf(window))
        return size;
    return size / ContentZoomScale();
}

// Uses the content zoom whatever the place; for a widget that may lie in a status root,
// WidgetZoomScale finds the scale.
int ToPixels(double units)
{
    return int(std::lround(units * ContentZoomScale()));
}

double ToUnits(double pixels)
{
    const double scale = ContentZoomScale();
    return scale > 0 ? pixels / scale : pixels;
}

QSize MinimumSizeUnits(const QWidget* widget)
{
    QSize min, max;
    Keeper().SizeUnits(widget, min, max);
    return min;
}

QSize MaximumSizeUnits(const QWidget* widget)
{
    QSize min, max;
    Keeper().SizeUnits(widget, min, max);
    return max;
}

double FontZoomScale(const QWidget* widget)
{
    return Keeper().FontScale(widget);
}

int SizeUnitsChanges(const QWidget* widget)
{
    return widget->property(SizeChangesProperty).toInt();
}

void SetFontUnits(QWidget* widget, const QFont& font)
{
    widget->setFont(font);
    const double scale = TZoomKeeper::ScaleFor(widget);
    if (scale > 0) {
        Keeper().OwnFont(widget);
        // The whole tree is walked, since children without a font of their own take over the new
        // units.
        Keeper().ApplyTree(widget, scale);
    }
}

void SetSizeUnits(QWidget* widget, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    // Counted here because ApplySizeUnits marks the sizes as the keeper's own, and the walk would
    // not notice the change.
    CountSizeChange(widget);
    // Both limits are opened first, so the new minimum never meets an old maximum below it.
    // Outside a zoom root the values given are the final pixels.
    widget->setMinimumSize(0, 0);
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    widget->setMinimumSize(minWidth, minHeight);
    widget->setMaximumSize(maxWidth, maxHeight);
    const double scale = TZoomKeeper::ScaleFor(widget);
    if (scale > 0)
        Keeper().ApplySizeUnits(widget, QSize(minWidth, minHeight), QSize(maxWidth, maxHeight), scale);
}

void SetFixedSizeUnits(QWidget* widget, int width, int height)
{
    SetSizeUnits(widget, width, height, width, height);
}

void ApplyZoomEverywhere(bool settled)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A failure in one window does not keep the others from being scaled. The signal follows
        // the whole walk, so its listeners find the widgets in their new sizes.
        try {
            Keeper().ApplyWindow(window);
        } catch (...) {
        }
    }
    Q_EMIT ZoomBroadcaster().ZoomChanged(settled);
}

bool HandleZoomKey(int& key, QString& text, Qt::KeyboardModifiers modifiers)
{
    // Alt rules a shortcut out: on Windows AltGr arrives as Ctrl with Alt, and those keys type
    // characters.
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier)) || (modifiers & Qt::AltModifier))
        return false;
    // The equals key counts as plus because on many keyboards plus is its shifted sign. The text
    // is compared too, for layouts that report another key code.
    const bool up = key == Qt::Key_Plus || key == Qt::Key_Equal || text == QLatin1String("+") ||
                    text == QLatin1String("=");
    const bool down = key == Qt::Key_Minus || text == QLatin1String("-");
    const bool reset = key == Qt::Key_0 || text == QLatin1String("0");
    if (up)
        StepContentZoom(1);
    else if (down)
        StepContentZoom(-1);
    else if (reset)
        GlideContentZoom(100);
    else
        return false;
    // The key counts as used even at a limit where the step changed nothing, so it does not reach
    // the focused control as typing.
    key = 0;
    text.clear();
    return true;
}

bool HandleZoomWheel(Qt::KeyboardModifiers modifiers, int delta, QWidget* window, const QPoint& pointer)
{
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier)) || (modifiers & Qt::AltModifier))
        return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (!shift) {
        auto& claims = Keeper().FClaims;
        // Later claims are asked first. One that answers false passes the turn on, in the end to
        // the zoom itself; it must not add or remove claims, because the loop goes on through the
        // same list.
        for (auto it = claims.rbegin(); it != claims.rend(); ++it) {
            QWidget* control = it->Control;
            if (!control || !control->isVisible() || !control->window())
                continue;  // isVisible: the control and all its parents are shown
            // Without a window given, a claim in any window may answer.
            if (window && control->window() != window)
                continue;
            if (!control->rect().contains(control->mapFromGlobal(pointer)))
                continue;
            if (it->Claim && it->Claim(delta))
                return true;
        }
    }
    // One notch is 120 and moves the zoom by 5 percent, and the finer turns of a touchpad add
    // fractions: 24 gives 1. With Shift the claims are not asked and the status zoom moves.
    if (shift)
        GlideStatusZoom(State().StatusTarget + delta * 5.0 / 120);
    else
        GlideContentZoom(State().ContentTarget + delta * 5.0 / 120);
    return true;
}

void AddWheelClaim(QWidget* control, TCtrlWheelClaim claim)
{
    // A control has one claim at most; a new one replaces it and moves to the end of the list,
    // where it is asked first.
    RemoveWheelClaim(control);
    Keeper().FClaims.push_back({control, std::move(claim)});
}

void RemoveWheelClaim(QWidget* control)
{
    auto& claims = Keeper().FClaims;
    std::erase_if(claims, [control](const TZoomKeeper::TClaim& c) { return c.Control == control || !c.Control; });
}

void WatchZoomInput(std::function<bool(QWidget* window)> gate)
{
    // A later call replaces the gate; an empty one lets every window with a zoom root through.
    Keeper().FGate = std::move(gate);
    Keeper().FWatchInput = true;
}

QList<QRectF> SnapRectsToPixels(double scale, const QList<QRectF>& rects)
{
    // Written this way round, the test catches a scale that is not a number as well as 0 and
    // below.
    if (!(scale > 0))
        scale = 1;
    QList<QRectF> out;
    out.reserve(rects.size());
    for (const QRectF& r : rects) {
        if (r.isEmpty()) {
            // Empty rectangles are passed on unchanged, so the result matches the input index by
            // index.
            out.append(r);
            continue;
        }
        // Edges move outwards to whole pixels: at 1.5 a left edge of 1 lies at 1.5 and goes to
        // pixel 1, a right edge of 3 lies at 4.5 and goes to 5. The 0.01 absorbs rounding errors,
        // so a left edge computed as 2.999 counts as 3 and does not take in another pixel.
        const double left = std::floor(r.left() * scale + 0.01) / scale;
        const double top = std::floor(r.top() * scale + 0.01) / scale;
        const double right = std::ceil(r.right() * scale - 0.01) / scale;
        const double bottom = std::ceil(r.bottom() * scale - 0.01) / scale;
        out.append(QRectF(QPointF(left, top), QPointF(right, bottom)));
    }
    return out;
}

void ResetZoom()
{
    TZoomState& s = State();
    if (s.Timer)
        s.Timer->stop();
    s.ContentTarget = s.ContentNow = s.StatusTarget = s.StatusNow = 100;
    // Only the numbers and the records go. Widgets keep the sizes they have, and those are read as
    // units when a widget is met again.
    Keeper().Reset();
}

}  // namespace pelidor
