#pragma once
// The hover helper of a window: one 50 ms tick watches the pointer and gives the window
//   - hover activation: a registered drop-down opens when the pointer rests 150 ms on its
//     opener and closes 500 ms after the pointer left opener and panel (unless the user
//     typed or clicked in it); a text input under the pointer takes the focus after 150 ms.
//     Only while the window's hover switch answers true, never while the user typed
//     somewhere else in the last 2000 ms, and once per rest (a click counts as acting);
//   - row highlight: the row under the pointer in registered lists (and check boxes of
//     registered containers) gets a translucent accent wash, a child named "pelidor-hover";
//   - tip balloons of the program's own in place of Qt's tooltips: after 600 ms of rest on
//     a control with a hint (its toolTip(), or the window's hint provider), for 10 s at
//     most, then not again until the pointer is over another target; a mouse button hides
//     and blocks it, and none shows over a drop-down's opener while its panel is open;
//   - trackers: callbacks that get the control under the pointer and the pointer on every
//     tick.
// The helper is a child of its window and forgets registered controls when they are freed.
// Times come from TickCount() and the pointer from PointerPos() (look/Pointer.h).

#include "look/InterfaceFonts.h"
#include "look/Palette.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QTimer;
class QWidget;

namespace pelidor {

struct THoverDropDown {
    QObject* Opener = nullptr;  // compared only; dropped when freed
    std::function<bool()> IsOpen;
    std::function<void()> Open;
    std::function<void()> Close;
    std::function<QWidget*()> Panel;  // may be empty
};

struct THoverRows {
    QObject* Container = nullptr;
    int Hovered = -1;
};

class THoverHelper : public QObject {
public:
    using TTracker = std::function<void(QWidget* control, const QPoint& clientPoint)>;
    using THintProvider = std::function<QString(QWidget* control, const QPoint& clientPoint)>;

    // The helper of a window (its child); isOn is the hover switch (empty: off).
    static THoverHelper* CreateFor(QWidget* form, std::function<bool()> isOn);
    ~THoverHelper() override;

    void AddDropDown(QWidget* opener, std::function<bool()> isOpen, std::function<void()> open,
                     std::function<void()> close, std::function<QWidget*()> panel = {});
    void TrackRows(QWidget* container);
    void AddTracker(TTracker tracker);
    THintProvider HintProvider;

    // One tick (the timer's handler). The timer rests once nothing has been typed or
    // pointed at for a few seconds and no balloon is up, and starts again at the next input
    // to the program, so that a window left alone costs no processor time.
    void Tick();
    QTimer* Timer() const { return FTimer; }
    bool Ticking() const;
    // For tests: the timer stops for good and the test calls Tick itself.
    void TickByHand();

    // What the tick left, for the window and for tests.
    bool BalloonShown() const { return FBalloonShown; }
    QWidget* Balloon() const { return FBalloon; }
    QString BalloonText() const;
    int HoveredRow(QWidget* container) const;
    int DropDownCount() const { return int(FDrops.size()); }
    int RowsCount() const { return int(FRows.size()); }
    int AutoDrop() const { return FAutoDrop; }
    void HideBalloon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THoverHelper(QWidget* form, std::function<bool()> isOn);
    void TimerTick();
    void Forget(QObject* gone);
    void RowUpdate(QWidget* control, bool active);
    void HintUpdate(QWidget* control, quint64 now);
    void ShowBalloon(const QString& text);
    void Activation(QWidget* control, quint64 now);
    bool InsideDrop(QWidget* control, int index) const;
    // The control is (inside) the opener of a drop-down that is open now.
    bool OwnDropOpen(QWidget* control) const;
    void CloseAutoDrop();
    bool RecentlyTyped(quint64 now) const;
    bool FocusOnHover(QWidget* input, quint64 now);
    bool OpenOnHover(int index, quint64 now);
    QWidget* FocusedControl() const;

    QWidget* FForm;
    std::function<bool()> FIsOn;
    QTimer* FTimer;
    quint64 FLastInput = 0;
    bool FByHand = false;
    QList<THoverDropDown> FDrops;
    QPointer<QWidget> FCandidate;
    quint64 FCandidateSince = 0;
    QPointer<QWidget> FActedOn;
    QPointer<QWidget> FTypedIn;
    QString FTypedText;
    quint64 FTypedAt = 0;
    int FAutoDrop = -1;
    bool FAutoKept = false;
    quint64 FAwaySince = 0;
    QPointer<QWidget> FBalloon;
    QLabel* FBalloonText = nullptr;
    bool FBalloonShown = false;
    QPointer<QWidget> FHintSource;
    QString FHintText;
    quint64 FHintSince = 0;
    quint64 FHintShownAt = 0;
    QPointer<QWidget> FHintBlocked;
    QList<THoverRows> FRows;
    QList<TTracker> FTrackers;
};

// The window's helper, or null.
THoverHelper* HoverHelperOf(const QWidget* window);

// The font of an interface part at a default size in units (family, size, bold and italic
// of the user's choice for that part) and its colour (the fallback while the part has none).
QFont UiPartFont(TUiPart part, double size, bool bold);
TAlphaColor UiPartColor(TUiPart part, TAlphaColor fallback);

}  // namespace pelidor
