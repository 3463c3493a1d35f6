#pragma once
// The floating question card that pages use to ask something in place: a rounded card
// with a thick alert-coloured border and a drop shadow, holding a text label and a row
// (buttons, or an input with buttons) that its caller puts into it. The caller makes the
// card once, shows it with ShowAskPanel each time it asks, and hides it when answered.
//
// The card opens where the user just clicked: at the anchor that the popup menus set
// while the action they run is asking (SetAskAnchor, in the window's pixels), else at the
// pointer, else in the upper middle of its host. Each showing flashes the border for
// about two seconds (TAskFlash), which then rests on the alert colour.
//
// Sizes and places are in units of the host (its pixels over the content zoom).

#include "look/Palette.h"

#include <QObject>
#include <QPointF>
#include <QWidget>

class QLabel;
class QTimer;

namespace pelidor {

// The anchor: a point in the window's client coordinates (pixels), set only while a popup
// menu's action runs. UI thread only.
void SetAskAnchor(const QPointF& point);
void ClearAskAnchor();
bool AskAnchorSet();
QPointF AskAnchorPoint();

// The card: popup fill, a border of its own colour and thickness, corner radius 6; it
// keeps presses from reaching what lies below.
class TAskCard : public QWidget {
public:
    explicit TAskCard(QWidget* parent);
    TAlphaColor Fill() const { return FFill; }
    TAlphaColor Border() const { return FBorder; }
    double BorderWidth() const { return FBorderWidth; }
    void SetFill(TAlphaColor fill);
    void SetBorder(TAlphaColor border, double width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TAlphaColor FFill;
    TAlphaColor FBorder;
    double FBorderWidth = 3;
};

// The border flash of a card: every 220 ms the border changes between the alert tint and
// the alert colour, 9 changes in all; it stops early when the card is hidden, and always
// ends on the alert colour.
class TAskFlash : public QObject {
public:
    explicit TAskFlash(TAskCard* card);
    void Start();
    // One tick of the timer (tests call it instead of waiting).
    void Tick();
    int Step() const { return FStep; }
    bool Running() const;

private:
    TAskCard* FPanel;
    QTimer* FTimer;
    int FStep = 0;
};

// A new hidden card in the parent (which owns it), with its flash.
TAskCard* MakeAskPanel(QWidget* parent);
// The card's flash, or null.
TAskFlash* AskFlashOf(QWidget* card);
// Sizes the card to its label and row, places it in its host (the parent), shows it in
// front and starts its flash. Nothing without a host.
void ShowAskPanel(QWidget* card, QLabel* label, QWidget* row);

}  // namespace pelidor
