#pragma once
// The zoom of every window. Two values, both in percent from 70 to 200: the content zoom
// (everything inside the windows) and the status zoom (the main window's bottom line,
// which keeps its own size whatever the content zoom is). A change glides to its target
// over 140 ms; every step is announced on ZoomBroadcaster(), the last one as settled.
//
// Qt cannot scale a widget tree, so the keeper does it: each zoomable window has one zoom
// root (a child widget holding all its content). The first time the keeper meets a widget
// inside a root (when it is polished, or on the walk of a step) it records the widget's
// units: its minimum and maximum sizes (a fixed size is both), its font size, and its
// layout's margins, spacing and fixed spacers. Every step sets them to round(units x
// scale). Code therefore builds in units and never scales by hand; code that places
// widgets itself converts with ToPixels(). A later change of a recorded size or font made
// by code is taken as new units at the next step; SetFontUnits() and SetSizeUnits() apply
// such a change at once.

#include <QFont>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <functional>

class QWidget;

namespace pelidor {

constexpr double MinZoomPercent = 70;
constexpr double MaxZoomPercent = 200;
constexpr int ZoomGlideMs = 140;
constexpr int ZoomTimerMs = 15;

// The target rounded to a whole percent (halves to the even number: 102.5 gives 102).
int ContentZoomPercent();
int StatusZoomPercent();
// The value shown now / 100 (moves during a glide).
double ContentZoomScale();
double StatusZoomScale();
// "110%".
QString ContentZoomText();
QString StatusZoomText();

// The saved values at start-up: target and current at once, 0 or less means 100, clamped;
// nothing is applied or announced.
void SetContentZoom(int percent);
void SetStatusZoom(int percent);
// Glide there (clamped).
void GlideContentZoom(double percent);
void GlideStatusZoom(double percent);
// To the next multiple of 10 above (direction > 0) or below (< 0); whether the target changed.
bool StepContentZoom(int direction);
bool StepStatusZoom(int direction);
// One tick of the glide timer (tests drive it with a manual clock).
void ZoomGlideStep();
bool ZoomGliding();

// Announces every applied zoom step to its listeners (the windows).
class TZoomBroadcaster : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // settled: the last step of a glide, or a zoom applied at once.
    void ZoomChanged(bool settled);
};
TZoomBroadcaster& ZoomBroadcaster();

// Makes the zoom root of a window built in code: a child widget that the window's layout
// fills (a zero-margin column is made when the window has none). Returns it.
QWidget* AddZoomRoot(QWidget* window);
// Moves all content of an already built window into a new zoom root and applies the
// zoom; a window that has one keeps it. Returns the root.
QWidget* MakeFormZoomable(QWidget* window);
// The window's zoom root, or null; ZoomRootOrForm gives the window itself then.
QWidget* ZoomRootOf(const QWidget* window);
QWidget* ZoomRootOrForm(QWidget* window);
// Widgets under this one follow the status zoom instead of the content zoom.
void MarkStatusZoomRoot(QWidget* widget);
// The scale of the zoom root's content (1 without one).
double ZoomScaleOf(const QWidget* window);
// The scale a widget follows: the content zoom inside a zoom root, the status zoom inside
// a status root, 1 elsewhere (and for null).
double WidgetZoomScale(const QWidget* widget);

// Window coordinates to units of its content (unchanged without a zoom root).
QPointF FormToZoomPoint(const QWidget* window, const QPointF& point);
QRectF FormToZoomRect(const QWidget* window, const QRectF& rect);
// The room the window's content has, in units.
QSizeF ZoomedClientSize(const QWidget* window);
// Units to pixels at the content zoom now shown.
int ToPixels(double units);
// Pixels to units at the content zoom now shown (not rounded).
double ToUnits(double pixels);

// A widget's minimum and maximum sizes in units, whether or not the keeper has scaled them
// yet (a widget made while zoomed has its units until it is first shown).
QSize MinimumSizeUnits(const QWidget* widget);
QSize MaximumSizeUnits(const QWidget* widget);
// The zoom the widget's font shows now (1 where the keeper has not scaled it or the
// parent it takes its font from yet): a text measured in it, divided by this, is in units.
double FontZoomScale(const QWidget* widget);
// How many times code has given the widget new sizes: by SetSizeUnits, or in pixels that the
// keeper took as units at its next step. Whoever wrote sizes itself tells by this whether
// they are still its own, even where code wrote the very same values since.
int SizeUnitsChanges(const QWidget* widget);

// Later changes of recorded values, in units, applied at the zoom now shown.
void SetFontUnits(QWidget* widget, const QFont& font);
void SetSizeUnits(QWidget* widget, int minWidth, int minHeight, int maxWidth, int maxHeight);
void SetFixedSizeUnits(QWidget* widget, int width, int height);

// Applies the zoom to every window with a zoom root, then announces it.
void ApplyZoomEverywhere(bool settled);

// Keys of a window's key handler: Ctrl (not Alt) with plus, "=", minus or 0, main or keypad
// keys. True when used; the key and the text are cleared then.
bool HandleZoomKey(int& key, QString& text, Qt::KeyboardModifiers modifiers);
// Ctrl (not Alt) with the wheel: the claims first (not with Shift), then 5 % per 120 of the
// content zoom, or of the status zoom with Shift. window: only claims of that window are
// asked (any window when null); pointer: the global pointer position. True when Ctrl was held.
bool HandleZoomWheel(Qt::KeyboardModifiers modifiers, int delta, QWidget* window, const QPoint& pointer);

// A control that uses Ctrl with the wheel for its own purpose while the pointer is over it.
using TCtrlWheelClaim = std::function<bool(int delta)>;
void AddWheelClaim(QWidget* control, TCtrlWheelClaim claim);
void RemoveWheelClaim(QWidget* control);

// From now on the keys and wheel of every zoomable window zoom (keys as HandleZoomKey,
// wheel as HandleZoomWheel) unless the gate answers false for the window (an own modal
// dialog is open). Installed once; a new gate replaces the old.
void WatchZoomInput(std::function<bool(QWidget* window)> gate);

// Grows each rectangle outward to whole device pixels at the scale (0.01 px tolerance);
// empty ones stay as they are; a scale of 0 or less counts as 1.
QList<QRectF> SnapRectsToPixels(double scale, const QList<QRectF>& rects);

// Round to the nearest, halves to the even number.
int RoundHalfEven(double value);

// Back to 100 % with no glide, no claims and no recorded units (tests).
void ResetZoom();

}  // namespace pelidor
