#pragma once
// Buttons and panels that the program paints itself instead of leaving them to the look's
// style sheet, in two families chosen by the look: the glossy family (a vertical gradient
// with a shiny upper half, a one-pixel border and a soft drop shadow; IsGlossLook) and the
// flat family of the Windows 11 look (a flat fill, a border and a darker bottom edge).
//
// A button is registered once with a TGlossStyle; from then on the one TGlossKeeper paints
// it in every state (normal, under the pointer, pressed, disabled): its event filter paints
// the body and the caption on each paint event, and the button is repainted when the
// pointer enters or leaves, when it is pressed or released and when it is enabled or
// disabled. The icon label of the button (IconGlyphs) is a child and paints itself over the
// body in the colour the keeper gives it. Panels, bars and cards get a background painter
// of their own and keep no state.
//
// The painters below work on any QPainter, so a test paints into a QImage.

#include "look/Palette.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QRectF>

class QAbstractButton;
class QPainter;
class QWidget;

namespace pelidor {

// The first four are glossy, the last four flat.
enum TGlossStyle {
    gsPlain, gsTool, gsAccent, gsMenu, gsFluentPlain, gsFluentTool, gsFluentAccent, gsFluentMenu
};

struct TGlossEntry {
    TGlossStyle Style = gsPlain;
    int State = -1;  // the state number last painted
};

// The state number of a control: 3 disabled, else 2 pressed (held down, or checked), else
// 1 under the pointer, else 0; 4 more while it is not visible.
int GlossStateOf(const QWidget* control);

// What painting one state of a style gave: whether a body was painted, and the colours of
// the caption and of the icon.
struct TGlossPaint {
    bool Painted = false;
    QColor Text;
    QColor Icon;
};

// The glossy painter: shadow (when asked), gradient body, sheen over the upper half and
// border. Nothing for a rectangle narrower or lower than 2; the radius is at most half the
// smaller side.
void PaintGlossy(QPainter& painter, const QRectF& rect, double radius, const TGlossButtonColors& colors, bool shadow,
                 double opacity);
// The flat painter: fill, border and bottom edge; a colour with alpha 0 is left out.
void PaintFlat(QPainter& painter, const QRectF& rect, double radius, TAlphaColor fill, TAlphaColor border,
               TAlphaColor edge, double opacity);
// The body of a registered button of this style in this painted state (0..3), over the
// paint rectangle; the accent mark of a pressed flat tool or menu button included.
TGlossPaint PaintGlossBody(QPainter& painter, const QRect& paintRect, TGlossStyle style, int state, double opacity);
// The layout backgrounds: the glossy panel, the glossy bar and the Windows 11 card.
void PaintGlossPanel(QPainter& painter, const QRect& paintRect, double opacity);
void PaintGlossBar(QPainter& painter, const QRect& paintRect, double opacity);
void PaintFluentCard(QPainter& painter, const QRect& paintRect, double opacity);

class TGlossKeeper : public QObject {
    Q_OBJECT
public:
    ~TGlossKeeper() override;
    // Registers (or registers again: a new style and a repaint).
    void Register(QWidget* control, TGlossStyle style);
    bool IsRegistered(const QWidget* control) const;
    // The entry of a registered control (its style and last painted state), else null.
    const TGlossEntry* Entry(const QWidget* control) const;
    int Count() const { return int(FItems.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Paint(QWidget* control, TGlossEntry& entry);
    void Forget(QObject* control);
    QHash<const QObject*, TGlossEntry> FItems;
};

// The one keeper, made on first use.
TGlossKeeper& GlossKeeper();

// Registering routines; each does nothing for a null control.
void GlossPlain(QWidget* control);
// A tall tool button: glyph label (22 pt, from the caption when glyph is 0) and the
// caption under it.
void GlossTool(QAbstractButton* button, char16_t glyph = 0);
// Bold, in the accent's text colour, painted as a pill.
void GlossAccent(QAbstractButton* button);
void GlossMenu(QAbstractButton* button);
void GlossFluentPlain(QWidget* control);
void GlossFluentTool(QWidget* control);
void GlossFluentAccent(QAbstractButton* button);
void GlossFluentMenu(QAbstractButton* button);
// Backgrounds of a panel, bar or card (no state). padding >= 0 sets the card's layout
// margins on all four sides.
void GlossPanel(QWidget* layout);
void GlossBar(QWidget* layout);
void GlossFluentCard(QWidget* layout, int padding = -1);
// Every push button under root that is not registered and paints in no way of its own gets
// GlossPlain, resp. GlossFluentPlain; a button's children are not looked into. Returns how
// many were registered.
int GlossPlainButtons(QWidget* root);
int GlossFluentButtons(QWidget* root);

}  // namespace pelidor
