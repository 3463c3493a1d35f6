/*
 * Gives buttons and other widgets a glossy or flat look by painting them from event filters. The
 * Gloss functions for controls register them with a style in one shared keeper, which then takes
 * over their paint events: it works out the state with GlossStateOf, has PaintGlossBody draw the
 * body, and uses the colours that returns for the caption and icon. Panels, bars and cards take
 * another path, where a TBackgroundPainter child draws first and lets the widget's own painting go
 * on. The keeper remembers each control's style and last painted state until the control is
 * destroyed.
 */
#include "look/Gloss.h"

#include "core/LookServices.h"
#include "look/IconGlyphs.h"
#include "look/Zoom.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace pelidor {

namespace {

const char kTagProperty[] = "tagText";
const char kGlyphTag[] = "gloss-glyph";
const char kToolTag[] = "gloss-tool";

constexpr double kToolGlyphTop = 3;
constexpr double kToolGlyphHeight = 28;
constexpr double kToolCaptionTop = 28;

bool IsFlat(TGlossStyle style)
{
    // Relies on the enum's order: the flat styles have to be declared from gsFluentPlain on, and
    // the glossy ones before it.
    return style >= gsFluentPlain;
}

QColor Shade(int kind)
{
    return ToQColor(GlossShadeColor(kind));
}

QColor SetText(int kind)
{
    return ToQColor(GlossButtonColors(kind).Text);
}

QColor Muted()
{
    return ToQColor(ThemeMutedTextColor());
}

QColor Accent()
{
    return ToQColor(ThemeAccentColor());
}

QString TagOf(const QObject* object)
{
    return object->property(kTagProperty).toString();
}

double Opacity(const QWidget* control)
{
    const QWidget* window = control->window();
    return window ? std::clamp(window->windowOpacity(), 0.0, 1.0) : 1.0;
}

// Leaves its opacity, pen and brush set on the painter, so callers save the painter before and
// restore it after.
void FillRounded(QPainter& painter, const QRectF& rect, double radius, const QBrush& brush, double opacity)
{
    painter.setOpacity(opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRoundedRect(rect, radius, radius);
}

// The glossy and flat styles of a painted state: colour set and radius, or fill, border
// and edge, and the colours of the caption and the icon.
TGlossPaint PaintGlossyBody(QPainter& painter, const QRect& paintRect, TGlossStyle style, int s, double opacity)
{
    int kind = 0;
    double radius = 4;
    bool painted = true;
    TGlossPaint result;
    // s is 0 at rest, 1 hovered, 2 pressed or checked and 3 disabled. Body and text may use
    // different colour sets: a hovered accent button paints set 5 with the text of set 4.
    switch (style) {
    case gsAccent:
        kind = s == 1 ? 5 : s == 2 ? 6 : s == 3 ? 3 : 4;
        // PaintGlossy caps this at half the shorter side, so a 120 by 32 button, 118 by 29 after
        // the inset below, gets round ends of radius 14.5.
        radius = 1000;
        result.Text = SetText(s == 3 ? 3 : 4);
        result.Icon = result.Text;
        break;
    case gsMenu:
        kind = s == 1 ? 1 : s == 2 ? 4 : s == 3 ? 3 : 0;
        painted = s == 1 || s == 2;
        result.Text = SetText(s == 2 ? 4 : s == 3 ? 3 : 0);
        result.Icon = s == 2 ? result.Text : Accent();
        break;
    default:  // gsPlain, gsTool
        kind = s == 1 ? 1 : s == 2 ? 2 : s == 3 ? 3 : 0;
        // A tool button goes without a body only at rest; disabled, it still gets one, unlike a
        // menu button.
        painted = style != gsTool || s != 0;
        result.Text = SetText(s == 2 ? 2 : s == 3 ? 3 : 0);
        result.Icon = Accent();
        break;
    }
    if (painted) {
        // The inset is one pixel larger at the bottom, where the shadow shows under the body; a
        // pressed button is drawn without a shadow.
        const QRectF rect = QRectF(paintRect).adjusted(1, 1, -1, -2);
        PaintGlossy(painter, rect, radius, GlossButtonColors(kind), s != 2, opacity);
        result.Painted = rect.width() >= 2 && rect.height() >= 2;
    }
    return result;
}

TGlossPaint PaintFlatBody(QPainter& painter, const QRect& paintRect, TGlossStyle style, int s, double opacity)
{
    TGlossPaint result;
    result.Text = ToQColor(ThemeTextColor());
    result.Icon = Shade(13);
    TAlphaColor fill = 0, border = 0, edge = 0;
    switch (style) {
    case gsFluentTool:
        if (s == 1)
            fill = GlossShadeColor(5);
        if (s == 2) {
            fill = GlossShadeColor(0);
            border = GlossShadeColor(3);
        }
        if (s == 3)
            result.Text = Muted();
        break;
    case gsFluentAccent:
        fill = GlossShadeColor(s == 1 ? 8 : s == 2 ? 9 : s == 3 ? 6 : 7);
        result.Text = s == 3 ? Muted() : ToQColor(ThemeOnActionColor());
        result.Icon = result.Text;
        if (s != 3)
            edge = GlossShadeColor(10);
        break;
    case gsFluentMenu:
        if (s == 1)
            fill = GlossShadeColor(5);
        if (s == 2)
            fill = GlossShadeColor(6);
        result.Icon = s == 2 ? Accent() : Shade(14);
        if (s == 3)
            result.Text = Muted();
        break;
    default:  // gsFluentPlain
        fill = GlossShadeColor(s == 1 ? 1 : s == 2 ? 2 : 0);
        border = GlossShadeColor(3);
        if (s == 0 || s == 1)
            edge = GlossShadeColor(4);
        if (s == 2)
            result.Text = Muted();
        if (s == 3) {
            result.Text = Muted();
            fill = GlossShadeColor(11);
        }
        break;
    }
    // Comes after the switch so that the muted icon overrides the colour set there for each flat
    // style.
    if (s == 3)
        result.Icon = Muted();
    const QRectF rect = QRectF(paintRect).adjusted(1, 1, -1, -1);
    PaintFlat(painter, rect, 4, fill, border, edge, opacity);
    result.Painted = rect.width() >= 2 && rect.height() >= 2 && (fill || border || edge);
    // A chosen menu or tool button also gets an accent bar. For a 60 by 40 tool button the rect
    // runs from 1 to 59 and 1 to 39, so the bar covers x 22 to 38 and y 36 to 39.
    if (s == 2 && rect.width() >= 2 && rect.height() >= 2 && (style == gsFluentMenu || style == gsFluentTool)) {
        const QPointF centre = rect.center();
        const QRectF bar = style == gsFluentMenu ? QRectF(rect.left(), centre.y() - 8, 3, 16)
                                                 : QRectF(centre.x() - 8, rect.bottom() - 3, 16, 3);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        FillRounded(painter, bar, 1.5, Accent(), opacity);
        painter.restore();
        result.Painted = true;
    }
    return result;
}

// A button's caption area: under the glyph for a tool button, else what the style leaves
// inside its padding (room for an icon label included).
QRect CaptionRect(QAbstractButton* button, TGlossStyle style)
{
    if (style == gsTool || style == gsFluentTool) {
        // Without the tag that GlossTool sets, a tool-style button has no glyph area and takes the
        // ordinary contents rectangle below.
        if (TagOf(button) == QLatin1String(kToolTag))
            return button->rect().adjusted(0, ToPixels(kToolCaptionTop), 0, 0);
    }
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// The keeper replaces the button's own painting, so the alignment has to be looked up in the text
// of its style sheet. Just the two spellings below are recognised, and only in the button's own
// sheet.
Qt::Alignment CaptionAlignment(const QAbstractButton* button, TGlossStyle style)
{
    if (style == gsTool || style == gsFluentTool)
        if (TagOf(button) == QLatin1String(kToolTag))
            return Qt::AlignHCenter | Qt::AlignTop;
    const QString sheet = button->styleSheet();
    const bool left = sheet.contains(QLatin1String("text-align: left")) || sheet.contains(QLatin1String("text-align:left"));
    return (left ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
}

void PaintCaption(QPainter& painter, QAbstractButton* button, TGlossStyle style, const QColor& color)
{
    const QString text = button->text();
    if (text.isEmpty())
        return;
    const QRect area = CaptionRect(button, style);
    const QFontMetrics metrics(button->font());
    QString shown = text;
    // The "&" marks take no width when drawn, so the text is measured without them: "&Save" counts
    // as "Save".
    if (metrics.horizontalAdvance(QString(text).remove(QLatin1Char('&'))) > area.width())
        shown = metrics.elidedText(text, Qt::ElideRight, area.width(), Qt::TextShowMnemonic);
    painter.setOpacity(1);
    painter.setFont(button->font());
    painter.setPen(color);
    painter.drawText(area, int(CaptionAlignment(button, style)) | Qt::TextShowMnemonic | Qt::TextSingleLine, shown);
}

// Paint calls this each time it draws. The early return keeps an unchanged colour from reaching
// setPalette, whose change event leads to another repaint.
void SetTextPalette(QWidget* control, const QColor& color)
{
    QPalette palette = control->palette();
    if (palette.color(QPalette::ButtonText) == color && palette.color(QPalette::WindowText) == color)
        return;
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::WindowText, color);
    control->setPalette(palette);
}

// Paints a panel, bar or card behind its children; the widget's own painting follows.
class TBackgroundPainter : public QObject {
public:
    enum TKind { Panel, Bar, Card };
    TBackgroundPainter(QWidget* widget, TKind kind) : QObject(widget), Kind(kind)
    {
        setObjectName(QStringLiteral("GlossBackground"));
        widget->installEventFilter(this);
    }
    TKind Kind;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The painter lives only in this block, so it has ended before the widget's own paintEvent
        // opens another; Qt allows one active painter per widget. Returning false below lets that
        // painting follow.
        if (event->type() == QEvent::Paint && watched == parent()) {
            auto* widget = static_cast<QWidget*>(watched);
            QPainter painter(widget);
            const double opacity = Opacity(widget);
            if (Kind == Panel)
                PaintGlossPanel(painter, widget->rect(), opacity);
            else if (Kind == Bar)
                PaintGlossBar(painter, widget->rect(), opacity);
            else
                PaintFluentCard(painter, widget->rect(), opacity);
        }
        return false;
    }
};

void SetBackground(QWidget* widget, TBackgroundPainter::TKind kind)
{
    if (!widget)
        return;
    // A widget keeps one background painter: a second call changes its kind instead of stacking
    // another filter on top.
    auto* painter = widget->findChild<TBackgroundPainter*>(QStringLiteral("GlossBackground"), Qt::FindDirectChildrenOnly);
    if (painter)
        painter->Kind = kind;
    else
        new TBackgroundPainter(widget, kind);
    widget->update();
}

// Has to run again after each resize because the label spans the control's width; Register does
// the first run.
void PlaceToolGlyph(QWidget* control)
{
    for (QObject* child : control->children())
        if (auto* label = qobject_cast<QLabel*>(child); label && TagOf(label) == QLatin1String(kGlyphTag))
            label->setGeometry(0, ToPixels(kToolGlyphTop), control->width(), ToPixels(kToolGlyphHeight));
}

// Whether a push button paints in a way of its own: a class of its own, or a picture.
bool PaintsItself(const QPushButton* button)
{
    // A subclass has a meta object of its own only if it declares Q_OBJECT; one that does not
    // counts as a plain push button here.
    return button->metaObject() != &QPushButton::staticMetaObject || !button->icon().isNull();
}

// Walks the widget tree and returns how many push buttons were newly registered. A push button
// ends its branch, and one already registered keeps its style. Other kinds of button are passed
// over, but their children are still searched.
int GlossButtons(QWidget* root, TGlossStyle style)
{
    if (!root)
        return 0;
    if (auto* button = qobject_cast<QPushButton*>(root)) {
        if (GlossKeeper().IsRegistered(button) || PaintsItself(button))
            return 0;
        GlossKeeper().Register(button, style);
        return 1;
    }
    int registered = 0;
    for (QObject* child : root->children())
        if (child->isWidgetType())
            registered += GlossButtons(static_cast<QWidget*>(child), style);
    return registered;
}

}  // namespace

// Gives 0 at rest, 1 under the pointer, 2 pressed or checked and 3 disabled, plus 4 when not
// visible. Disabled wins over checked, and checked over hover: a disabled checked button is 3, and
// 7 once hidden. The control must not be null.
int GlossStateOf(const QWidget* control)
{
    int state = 0;
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    if (!control->isEnabled())
        state = 3;
    else if (button && (button->isDown() || button->isChecked()))
        state = 2;
    else if (control->underMouse())
        state = 1;
    if (!control->isVisible())
        state += 4;
    return state;
}

// Builds the look in layers, each over the last: two shadows, the vertical gradient, the sheen on
// the upper half, then the border. The order matters, since the body has to cover the shadows and
// the border has to stay on top.
void PaintGlossy(QPainter& painter, const QRectF& rect, double radius, const TGlossButtonColors& colors, bool shadow,
                 double opacity)
{
    if (rect.width() < 2 || rect.height() < 2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    if (shadow) {
        FillRounded(painter, rect.translated(0, 2).adjusted(-0.5, -0.5, 0.5, 0.5), r + 0.5, ToQColor(colors.Shadow),
                    opacity * 0.5);
        FillRounded(painter, rect.translated(0, 1), r, ToQColor(colors.Shadow), opacity * 0.8);
    }
    QLinearGradient body(rect.topLeft(), rect.bottomLeft());
    body.setColorAt(0, ToQColor(colors.Top));
    body.setColorAt(1, ToQColor(colors.Bottom));
    FillRounded(painter, rect, r, body, opacity);
    QRectF sheen = rect.adjusted(1, 1, -1, -1);
    sheen.setHeight(sheen.height() / 2);
    if (sheen.height() > 1) {
        const double top = std::max(r - 1, 0.0);
        QPainterPath rounded;
        // The shape is lengthened by its corner radius so that the lower round corners fall below
        // the half, where the intersection cuts them off. For a 118 by 29 body with radius 14.5
        // the sheen is 116 by 13.5 and the rounded shape 116 by 27.
        rounded.addRoundedRect(sheen.adjusted(0, 0, 0, top), top, top);
        QPainterPath half;
        half.addRect(sheen);
        // Fades to the sheen's own colour at zero alpha, so that only the opacity changes along
        // the gradient and not the hue.
        QColor clear = ToQColor(colors.Sheen);
        clear.setAlpha(0);
        QLinearGradient shine(sheen.topLeft(), sheen.bottomLeft());
        shine.setColorAt(0, ToQColor(colors.Sheen));
        shine.setColorAt(1, clear);
        painter.setOpacity(opacity);
        painter.setPen(Qt::NoPen);
        painter.fillPath(rounded.intersected(half), shine);
    }
    painter.setOpacity(opacity);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ToQColor(colors.Border), 1));
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    painter.restore();
}

void PaintFlat(QPainter& painter, const QRectF& rect, double radius, TAlphaColor fill, TAlphaColor border,
               TAlphaColor edge, double opacity)
{
    if (rect.width() < 2 || rect.height() < 2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    if (AlphaOf(fill) != 0)
        FillRounded(painter, rect, r, ToQColor(fill), opacity);
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setOpacity(opacity);
    painter.setBrush(Qt::NoBrush);
    if (AlphaOf(border) != 0) {
        painter.setPen(QPen(ToQColor(border), 1));
        painter.drawRoundedRect(inner, r, r);
    }
    // The edge is drawn over the border's lower side, between the corners. With a radius of 4 the
    // inner width has to be more than 10, which leaves over 2 pixels of straight line.
    if (AlphaOf(edge) != 0 && inner.width() > 2 * r + 2) {
        painter.setPen(QPen(ToQColor(edge), 1));
        painter.drawLine(QPointF(inner.left() + r, inner.bottom()), QPointF(inner.right() - r, inner.bottom()));
    }
    painter.restore();
}

TGlossPaint PaintGlossBody(QPainter& painter, const QRect& paintRect, TGlossStyle style, int state, double opacity)
{
    // Folds the states of an invisible control, 4 to 7, onto 0 to 3. The added 4 keeps a negative
    // state in range: -1 gives 3.
    const int s = ((state % 4) + 4) % 4;
    return IsFlat(style) ? PaintFlatBody(painter, paintRect, style, s, opacity)
                         : PaintGlossyBody(painter, paintRect, style, s, opacity);
}

void PaintGlossPanel(QPainter& painter, const QRect& paintRect, double opacity)
{
    PaintGlossy(painter, QRectF(paintRect), 6, GlossButtonColors(7), true, opacity);
}

void PaintGlossBar(QPainter& painter, const QRect& paintRect, double opacity)
{
    const QRectF rect(paintRect);
    const TGlossButtonColors bar = GlossButtonColors(8);
    // The body stops 3 pixels short and the two strips below fill the gap: at height 40 the body
    // ends at 37, the first strip covers 37 to 39 and the second 39 to 40.
    PaintGlossy(painter, rect.adjusted(0, 0, 0, -3), 0, bar, false, opacity);
    if (rect.height() < 3)
        return;
    painter.save();
    painter.setOpacity(opacity);
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 3, rect.width(), 2), ToQColor(GlossButtonColors(4).Bottom));
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), ToQColor(bar.Shadow));
    painter.restore();
}

void PaintFluentCard(QPainter& painter, const QRect& paintRect, double opacity)
{
    PaintFlat(painter, QRectF(paintRect), 8, GlossShadeColor(11), GlossShadeColor(12), 0, opacity);
}

// ---- the keeper ----------------------------------------------------------------

TGlossKeeper::~TGlossKeeper()
{
    const auto controls = FItems.keys();
    for (const QObject* control : controls)
        const_cast<QObject*>(control)->removeEventFilter(this);
}

bool TGlossKeeper::IsRegistered(const QWidget* control) const
{
    return FItems.contains(control);
}

// Null for a control that is not registered. The pointer leads into FItems, so use it before the
// next Register or Forget.
const TGlossEntry* TGlossKeeper::Entry(const QWidget* control) const
{
    const auto found = FItems.constFind(control);
    return found == FItems.constEnd() ? nullptr : &found.value();
}

void TGlossKeeper::Register(QWidget* control, TGlossStyle style)
{
    if (!control)
        return;
    // The filter and the connection are made once per control; registering again only swaps the
    // style and resets the state.
    if (!FItems.contains(control)) {
        control->installEventFilter(this);
        connect(control, &QObject::destroyed, this, [this](QObject* gone) { Forget(gone); });
    }
    // GlossStateOf never gives -1, so until the first paint the event filter sees a changed state
    // and asks for a repaint.
    FItems.insert(control, {style, -1});
    control->setAttribute(Qt::WA_Hover, true);
    if (style == gsTool || style == gsFluentTool)
        PlaceToolGlyph(control);
    control->update();
}

// Runs from the destroyed signal, when the widget part of the object is already gone, so the
// pointer serves only as a key and must not be used as a widget.
void TGlossKeeper::Forget(QObject* control)
{
    FItems.remove(control);
}

// Returning true for a paint keeps the control's own paintEvent from running, so what Paint does
// not draw does not appear. Other events are only observed and go on to the control.
bool TGlossKeeper::eventFilter(QObject* watched, QEvent* event)
{
    const auto found = FItems.find(watched);
    if (found == FItems.end())
        return false;
    auto* control = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Paint:
        Paint(control, found.value());
        return true;
    case QEvent::Resize:
        if (found->Style == gsTool || found->Style == gsFluentTool)
            PlaceToolGlyph(control);
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::EnabledChange:
        if (GlossStateOf(control) != found->State)
            control->update();
        break;
    default:
        break;
    }
    return false;
}

void TGlossKeeper::Paint(QWidget* control, TGlossEntry& entry)
{
    entry.State = GlossStateOf(control);
    auto* button = qobject_cast<QAbstractButton*>(control);
    // A plain flat button that stays chosen (a view, a tab) shows as the chosen tool
    // button does, not greyed out as while it is held down.
    TGlossStyle style = entry.Style;
    if (style == gsFluentPlain && button && button->isCheckable() && button->isChecked() && entry.State % 4 == 2)
        style = gsFluentTool;
    QPainter painter(control);
    const TGlossPaint look = PaintGlossBody(painter, control->rect(), style, entry.State, Opacity(control));
    if (button) {
        const bool iconOnly = button->property("pelidor-icon-only").toBool();
        if (!iconOnly)
            PaintCaption(painter, button, style, look.Text);
        if (QWidget* label = ButtonIconLabel(button))
            SetIconLabelColor(label, look.Icon);
    }
    // Ended first because setPalette delivers its change event at once, while this paint is still
    // being handled.
    painter.end();
    SetTextPalette(control, look.Text);
}

TGlossKeeper& GlossKeeper()
{
    static TGlossKeeper* keeper = new TGlossKeeper;  // lives until the process ends
    return *keeper;
}

// ---- registering ---------------------------------------------------------------

void GlossPlain(QWidget* control)
{
    if (control)
        GlossKeeper().Register(control, gsPlain);
}

// Glyph 0 means one chosen from the caption. A repeated call reuses the tagged label. Without an
// icon font or a known glyph no label is made, but the button is still registered.
void GlossTool(QAbstractButton* button, char16_t glyph)
{
    if (!button)
        return;
    button->setProperty(kTagProperty, QString::fromLatin1(kToolTag));
    QLabel* glyphLabel = nullptr;
    for (QObject* child : button->children())
        if (auto* label = qobject_cast<QLabel*>(child)) {
            if (TagOf(label) == QLatin1String(kGlyphTag))
                glyphLabel = label;
            else
                label->hide();
        }
    if (glyph == 0)
        glyph = GlyphForText(button->text());
    const QString family = IconFontName();
    if (glyph != 0 && !family.isEmpty() && !IconFontText(glyph).isEmpty()) {
        if (!glyphLabel) {
            glyphLabel = new QLabel(button);
            glyphLabel->setProperty(kTagProperty, QString::fromLatin1(kGlyphTag));
            glyphLabel->setTextFormat(Qt::PlainText);
            glyphLabel->setAlignment(Qt::AlignCenter);
            glyphLabel->setWordWrap(false);
            glyphLabel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            glyphLabel->setFocusPolicy(Qt::NoFocus);
            QFont font(family);
            font.setPixelSize(22);
            SetFontUnits(glyphLabel, font);
            SetIconLabelColor(glyphLabel, Accent());
        }
        glyphLabel->setText(IconFontText(glyph));
        glyphLabel->show();
    }
    // Comes last because Register places the glyph label, which has to exist by then.
    GlossKeeper().Register(button, gsTool);
}

namespace {
// An accent button: bold, in its text colour.
void RegisterAccent(QAbstractButton* button, const QColor& text, TGlossStyle style)
{
    if (!button)
        return;
    // PaintCaption measures and draws in the button's own font, so the bold set here carries over.
    // The text colour passed in is the one each accent style paints at rest, so the palette
    // already agrees before the first paint.
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    SetTextPalette(button, text);
    GlossKeeper().Register(button, style);
}
}  // namespace

void GlossAccent(QAbstractButton* button)
{
    RegisterAccent(button, SetText(4), gsAccent);
}

void GlossMenu(QAbstractButton* button)
{
    if (button)
        GlossKeeper().Register(button, gsMenu);
}

void GlossFluentPlain(QWidget* control)
{
    if (control)
        GlossKeeper().Register(control, gsFluentPlain);
}

void GlossFluentTool(QWidget* control)
{
    if (control)
        GlossKeeper().Register(control, gsFluentTool);
}

void GlossFluentAccent(QAbstractButton* button)
{
    RegisterAccent(button, ToQColor(ThemeOnActionColor()), gsFluentAccent);
}

void GlossFluentMenu(QAbstractButton* button)
{
    if (button)
        GlossKeeper().Register(button, gsFluentMenu);
}

void GlossPanel(QWidget* layout)
{
    SetBackground(layout, TBackgroundPainter::Panel);
}

void GlossBar(QWidget* layout)
{
    SetBackground(layout, TBackgroundPainter::Bar);
}

// A negative padding leaves the layout's margins as they are, and without a layout the padding is
// ignored; the card is drawn in either case.
void GlossFluentCard(QWidget* layout, int padding)
{
    if (!layout)
        return;
    if (padding >= 0 && layout->layout())
        {
        const int px = ToPixels(padding);
        layout->layout()->setContentsMargins(px, px, px, px);
    }
    SetBackground(layout, TBackgroundPainter::Card);
}

// Buttons registered before are not counted, so a second call on an unchanged tree gives 0.
int GlossPlainButtons(QWidget* root)
{
    return GlossButtons(root, gsPlain);
}

int GlossFluentButtons(QWidget* root)
{
    return GlossButtons(root, gsFluentPlain);
}

}  // namespace pelidor
