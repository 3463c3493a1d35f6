/*
 * Shows a window's right-click menu as a panel over a window-wide shade, with optional icons, fold
 * arrows and colour swatches. The Show functions fill a TMenuRequest; PlanMenu works out rows,
 * size and place in unscaled units, and TMenuState builds the widgets and scales them to pixels.
 * The state is a child of the form, and its widgets are made once and reused. A click goes through
 * ChooseMenuRow or ChooseMenuSwatch into the event queue, and RunMenuAction then closes the menu
 * before it runs the action. While the menu is shown, an application-wide event filter watches for
 * Esc.
 */
#include "app/menus/PopupMenu.h"

#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/shell/TopBar.h"
#include "core/LookServices.h"
#include "look/AskPanel.h"
#include "look/HoverHelper.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/Pointer.h"
#include "look/RoundBox.h"
#include "look/Zoom.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace pelidor {

namespace {

// These sizes are in unscaled units; Show and BuildSwatches multiply them by the zoom scale when
// they set pixel geometry.
constexpr double kMinWidth = 220;
constexpr double kMaxWidth = 560;
constexpr double kSwatchMinWidth = 260;
constexpr double kPad = 4;
constexpr double kEdge = 4;
constexpr double kIconColumn = 32;  // 22 for the icon, 10 for its gap
// How long after a press or release on a fold arrow a row click is ignored.
constexpr quint64 kFoldGuardMs = 400;
constexpr int kSwatchesPerRow = 6;
constexpr double kSwatchStep = 38;
// Name of the dynamic property that carries the row of a fold arrow or the index of a swatch to
// TMenuClicks.
const char* const kRowRole = "MenuRow";

// ---- the painted pieces ---------------------------------------------------------------

class TMenuPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { PaintRoundBox(this, 6, ThemePopupColor(), ThemeLineColor(), 1); }
    // Accepted so that a press on the panel does not travel up to the shade, where it would count
    // as a press outside and close the menu.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

// A swatch: its colour in a rounded square; the current one with a tick and a strong
// border; the pointer over it gives an accent border.
class TSwatch : public QWidget {
public:
    TSwatch(QWidget* parent, const TMenuSwatch& swatch) : QWidget(parent), FColor(swatch.Color), FCurrent(swatch.Current)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover, true);
    }
    bool Current() const { return FCurrent; }
    bool Hovered() const { return FHover; }
    TAlphaColor BorderColor() const
    {
        // Hover comes before current: a current swatch under the pointer shows the accent border,
        // yet keeps its tick.
        return FHover ? ThemeAccentColor() : FCurrent ? ThemeTextColor() : ThemeLineColor();
    }
    double BorderWidth() const { return FHover ? 3 : FCurrent ? 2.5 : 1; }
    TAlphaColor TickColor() const { return ReadableTextColor(FColor); }
    void SetHovered(bool hover)
    {
        if (hover != FHover) {
            FHover = hover;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        PaintRoundBox(this, 5, FColor, BorderColor(), BorderWidth());
        if (FCurrent) {
            const double scale = UnitScaleAt(this);
            QPainter painter(this);
            QFont font = painter.font();
            // Kept at 1 or more, because a pixel size of zero is not valid for a QFont.
            font.setPixelSize(std::max(1, int(std::lround(15 * scale))));
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(ToQColor(TickColor()));
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("\u2713"));
        }
    }
    void enterEvent(QEnterEvent*) override { SetHovered(true); }
    void leaveEvent(QEvent*) override { SetHovered(false); }

private:
    TAlphaColor FColor;
    bool FCurrent;
    bool FHover = false;
};

// The rows draw themselves (their item widgets); the list paints no item of its own.
class TBlankDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
};

QLabel* PlainLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);  // plain text: an "&" shows as written
    // Mouse events pass through the label to what lies beneath it, so a caption does not swallow
    // the click meant for its row.
    label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

// A style sheet colour: the list's own style sheet would override a palette.
void SetTextColor(QLabel* label, TAlphaColor colour)
{
    label->setStyleSheet(QStringLiteral("background: transparent; color: %1;").arg(ToQColor(colour).name(QColor::HexArgb)));
}

QFont PixelFont(const QString& family, double size, bool bold)
{
    QFont font = QApplication::font();
    // An empty family keeps the application's own font; the icon column passes the icon font
    // instead.
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setBold(bold);
    return font;
}

// ---- the state of one window's menu -------------------------------------------------------

class TMenuState : public QObject {
public:
    explicit TMenuState(TMainForm& form) : QObject(&form), Form(form) { setObjectName(QStringLiteral("PopupMenu")); }

    TMainForm& Form;
    // Turns null if the shade is destroyed along with its parent; CloseMenu, MenuShown and the
    // event filter test it first.
    QPointer<QWidget> Shade;
    TMenuPanel* Panel = nullptr;
    QWidget* SwatchBox = nullptr;
    QListWidget* List = nullptr;
    // Indexed by row, parallel to the items. An empty or missing entry marks a heading.
    TMenuActions Actions;
    TMenuActions SwatchActions;
    QList<int> Folds, Depths;
    std::function<void(int)> OnFold;
    // Zero means that no fold arrow has been pressed yet, and ChooseMenuRow then skips its guard.
    quint64 FoldTick = 0;
    QPointF At;
    bool Made = false;

    void Make();
    void Show(const TMenuRequest& request);
    double BuildSwatches(const QString& heading, const QList<TMenuSwatch>& swatches, double scale);
    void AddRow(int row, const QString& caption, const TMenuRowPlan& plan, bool iconColumn, double scale);
    void FitShade()
    {
        if (Shade && Shade->parentWidget())
            Shade->setGeometry(Shade->parentWidget()->rect());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// With make false this is a plain query that may return null, so asking whether a menu is shown
// does not create a state.
TMenuState* StateOf(TMainForm& form, bool make)
{
    auto* state = form.findChild<TMenuState*>(QStringLiteral("PopupMenu"), Qt::FindDirectChildrenOnly);
    if (!state && make)
        state = new TMenuState(form);
    return state;
}

bool TMenuState::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == Shade && type == QEvent::MouseButtonPress) {
        // A right press goes on to the window's press rules, which close the menu and hand
        // the press to what lies below (WindowKeys.h).
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return false;
        CloseMenu(Form);  // a press outside the panel: no action
        return true;
    }
    // The shade must go on covering its whole parent, or presses in a newly exposed area would
    // miss it.
    if (Shade && watched == Shade->parentWidget() && type == QEvent::Resize)
        FitShade();
    // Esc anywhere in the window closes a shown menu before anything else sees the key.
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && MenuShown(Form) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &Form) {
        CloseMenu(Form);
        return true;
    }
    return false;
}

// Runs once per state, from the first Show. The panel is a child of the shade and the list a child
// of the panel, so showing or hiding the shade is enough for the whole menu.
void TMenuState::Make()
{
    Form.LogLine(QStringLiteral("Making the right-click menu..."));
    QWidget* root = ZoomRootOrForm(&Form);
    Shade = new QWidget(root);
    Shade->setObjectName(QStringLiteral("MenuShade"));
    Shade->setAttribute(Qt::WA_NoSystemBackground, true);
    Shade->hide();
    Shade->installEventFilter(this);
    // The root is watched for its Resize events, which eventFilter answers with FitShade.
    root->installEventFilter(this);
    Panel = new TMenuPanel(Shade);
    Panel->setObjectName(QStringLiteral("MenuPanel"));
    SwatchBox = new QWidget(Panel);
    SwatchBox->setObjectName(QStringLiteral("MenuSwatches"));
    SwatchBox->hide();
    List = new QListWidget(Panel);
    List->setObjectName(QStringLiteral("MenuList"));
    List->setFrameShape(QFrame::NoFrame);
    List->setSelectionMode(QAbstractItemView::NoSelection);
    // The list takes no focus, so clicking a row leaves the keyboard focus where it was.
    List->setFocusPolicy(Qt::NoFocus);
    List->setItemDelegate(new TBlankDelegate(List));
    List->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List->setAutoFillBackground(false);
    List->viewport()->setAutoFillBackground(false);
    List->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"));
    connect(List, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The row number is stored in the item by AddRow and is the index into Actions.
        ChooseMenuRow(Form, item->data(Qt::UserRole).toInt());
    });
    Made = true;
    Form.LogLine(QStringLiteral("Right-click menu made."));
}

// A press on a fold arrow and a release on a swatch, caught by the state.
class TMenuClicks : public QObject {
public:
    explicit TMenuClicks(TMenuState& state) : QObject(&state), FState(state) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const int row = watched->property(kRowRole).toInt();
        if (watched->objectName() == QLatin1String("MenuFold")) {
            if (event->type() == QEvent::MouseButtonPress) {
                // Stamped on the press and again on the release, so the guard in ChooseMenuRow
                // counts from the later of the two.
                FState.FoldTick = TickCount();
                return true;
            }
            if (event->type() == QEvent::MouseButtonRelease) {
                FState.FoldTick = TickCount();
                // The callback is copied and run from the event loop. It may show the menu again,
                // which replaces OnFold and deletes this very arrow, and neither may happen while
                // the arrow is still handling its release.
                if (auto fold = FState.OnFold)
                    QTimer::singleShot(0, &FState, [fold, row] { fold(row); });
                return true;
            }
        } else if (watched->objectName() == QLatin1String("MenuSwatch") &&
                   event->type() == QEvent::MouseButtonRelease) {
            ChooseMenuSwatch(FState.Form, row);
            return true;
        }
        return false;
    }

private:
    TMenuState& FState;
};

TMenuClicks* ClicksOf(TMenuState& state)
{
    // One click filter serves the arrows and swatches of a state; the object name and row property
    // tell them apart.
    auto* clicks = state.findChild<TMenuClicks*>(QString(), Qt::FindDirectChildrenOnly);
    return clicks ? clicks : new TMenuClicks(state);
}

// Places its widgets in pixels but returns the block's height in unscaled units, as Show expects
// when it lays out the list below.
double TMenuState::BuildSwatches(const QString& heading, const QList<TMenuSwatch>& swatches, double scale)
{
    // findChildren returns its own list, so deleting the children inside the loop does not disturb
    // the iteration.
    for (QWidget* child : SwatchBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    SwatchActions.clear();
    for (const TMenuSwatch& swatch : swatches)
        SwatchActions.append(swatch.Action);
    // An empty list hides the box and yields height 0, so the list moves up to the panel's
    // padding.
    SwatchBox->setVisible(!swatches.isEmpty());
    if (swatches.isEmpty())
        return 0;
    // Made after the box is shown, so each shows itself.
    QLabel* title = PlainLabel(SwatchBox, heading);
    title->setObjectName(QStringLiteral("MenuSwatchHeading"));
    title->setFont(PixelFont(QString(), 13, false));  // units, as every font here
    SetTextColor(title, ThemeMutedTextColor());
    title->setGeometry(QRectF(12 * scale, 4 * scale, 228 * scale, 22 * scale).toRect());
    title->show();
    for (int i = 0; i < swatches.size(); ++i) {
        auto* swatch = new TSwatch(SwatchBox, swatches[i]);
        swatch->setObjectName(QStringLiteral("MenuSwatch"));
        swatch->setProperty(kRowRole, i);
        swatch->setToolTip(swatches[i].Name);
        // Six to a row, 38 units apart: index 7 falls in column 1 of row 1, at x = 12 + 38 = 50
        // and y = 30 + 38 = 68. The last column ends at 12 + 5 * 38 + 30 = 232, inside the least
        // width of 260.
        swatch->setGeometry(QRectF((12 + (i % kSwatchesPerRow) * kSwatchStep) * scale,
                                   (30 + (i / kSwatchesPerRow) * kSwatchStep) * scale, 30 * scale, 30 * scale)
                                .toRect());
        swatch->installEventFilter(ClicksOf(*this));
        swatch->show();
    }
    return SwatchBlockHeight(int(swatches.size()));
}

void TMenuState::AddRow(int row, const QString& caption, const TMenuRowPlan& plan, bool iconColumn, double scale)
{
    // The row's controls are built in units: the zoom keeper scales them when it meets them.
    auto* item = new QListWidgetItem(List);
    // Read back when the item is clicked, so it has to be the index into the request's lists.
    item->setData(Qt::UserRole, row);
    item->setSizeHint(QSize(1, int(std::lround(plan.Height * scale))));
    // A heading has no action, so its item is left neither enabled nor selectable.
    if (plan.Heading)
        item->setFlags(Qt::NoItemFlags);
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("MenuRow"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(0);
    // One row with an icon gives every row the column. A row without one keeps an empty label of
    // the same width, so the captions stay aligned.
    if (iconColumn) {
        auto* icon = PlainLabel(line, QString());
        icon->setObjectName(QStringLiteral("MenuIcon"));
        icon->setFixedSize(22, plan.Height);
        icon->setAlignment(Qt::AlignCenter);
        // A picture wins over a glyph. It is scaled to zoomed pixels here, whereas the label
        // around it keeps its size in units.
        if (plan.Icon.Picture) {
            const int side = int(std::lround(22 * scale));
            icon->setPixmap(plan.Icon.Picture->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        } else if (plan.Icon.Glyph) {
            icon->setFont(PixelFont(IconFontName(), 15, false));
            SetTextColor(icon, ThemeAccentColor());
            icon->setText(IconFontText(plan.Icon.Glyph));
        }
        layout->addWidget(icon);
        layout->addSpacing(10);
    }
    // Fold values: -2 means no fold column, -1 an empty arrow space that keeps captions in line, 0
    // a closed branch and 1 an open one. Each level of depth indents by 18 units.
    if (plan.Fold >= -1) {
        if (plan.Depth > 0)
            layout->addSpacing(plan.Depth * 18);
        auto* fold = new QLabel(line);
        fold->setObjectName(QStringLiteral("MenuFold"));
        fold->setProperty(kRowRole, row);
        fold->setTextFormat(Qt::PlainText);
        fold->setAlignment(Qt::AlignCenter);
        fold->setFixedWidth(24);
        fold->setFont(PixelFont(QString(), 13, false));
        SetTextColor(fold, ThemeMutedTextColor());
        if (plan.Fold == 0 || plan.Fold == 1) {
            fold->setText(plan.Fold == 0 ? QStringLiteral("\u25B8") : QStringLiteral("\u25BE"));
            fold->setToolTip(plan.Fold == 0 ? QStringLiteral("Show the collections inside")
                                            : QStringLiteral("Hide the collections inside"));
            fold->setCursor(Qt::PointingHandCursor);
            fold->installEventFilter(ClicksOf(*this));
        } else {
            fold->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        }
        layout->addWidget(fold);
        layout->addSpacing(2);
    }
    QLabel* text = PlainLabel(line, caption);
    text->setObjectName(QStringLiteral("MenuCaption"));
    text->setWordWrap(false);
    text->setFont(UiPartFont(upPopup, plan.Heading ? 13 : 14, false));
    SetTextColor(text, plan.Heading ? ThemeMutedTextColor() : UiPartColor(upPopup, ThemeTextColor()));
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // cut by the panel, never wrapped
    layout->addWidget(text, 1);
    // Clicks go through the row to the list, except on a fold arrow.
    line->setAttribute(Qt::WA_TransparentForMouseEvents, !(plan.Fold == 0 || plan.Fold == 1));
    // The list takes ownership of the line, so clearing the list in the next Show also removes
    // these widgets.
    List->setItemWidget(item, line);
}

// Stores the request, plans, rebuilds the content and then sets the geometry; the shade is shown
// last, once everything is in place. Items may be longer than the other lists, since PlanMenu
// fills in defaults for missing entries.
void TMenuState::Show(const TMenuRequest& request)
{
    if (!Made)
        Make();
    QWidget* root = ZoomRootOrForm(&Form);
    const double scale = UnitScaleAt(root);
    Actions = request.Actions;
    At = request.At;
    Folds = request.Folds;
    Depths = request.Depths;
    OnFold = request.OnFold;

    // The plan works in zoomed coordinates, while At keeps the caller's original point for the ask
    // anchor in RunMenuAction.
    const QPointF at = FormToZoomPoint(&Form, request.At);
    TMenuPlan plan = PlanMenu(request, ZoomedClientSize(&Form), at, !IconFontName().isEmpty());

    const double swatchHeight = BuildSwatches(request.Heading, request.Swatches, scale);
    // Painting is held back while the rows are replaced, so a half-filled list is not drawn.
    List->setUpdatesEnabled(false);
    List->clear();
    for (int row = 0; row < request.Items.size(); ++row)
        AddRow(row, request.Items[row], plan.Rows[row], plan.IconColumn, scale);
    List->setUpdatesEnabled(true);

    // Called after the rows are rebuilt, because the earlier row widgets are gone by then.
    if (THoverHelper* hover = HoverHelperOf(&Form))
        hover->TrackRows(List);

    // Turns units into whole pixels: at scale 1.5 a width of 220 becomes 330.
    const auto px = [scale](double units) { return int(std::lround(units * scale)); };
    FitShade();
    Panel->setGeometry(px(plan.Place.x()), px(plan.Place.y()), px(plan.Width), px(plan.Height));
    SwatchBox->setGeometry(px(kPad), px(kPad), px(plan.Width - 2 * kPad), px(swatchHeight));
    List->setGeometry(px(kPad), px(kPad + swatchHeight), px(plan.Width - 2 * kPad),
                      px(plan.Height - 2 * kPad - swatchHeight));
    List->setVerticalScrollBarPolicy(plan.Scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    List->scrollToTop();
    Shade->show();
    Shade->raise();
    // Qt calls the most recently installed filter first. Taking it out and adding it again puts
    // this one ahead of filters installed since, so it sees Esc before they do.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

void Show(TMainForm& form, const TMenuRequest& request)
{
    StateOf(form, true)->Show(request);
}

}  // namespace

// ---- the rules ------------------------------------------------------------------------

bool IsMenuHeading(const TMenuRequest& request, int row)
{
    // An actions list shorter than the items is allowed: the rows past its end count as headings.
    return row >= request.Actions.size() || !request.Actions[row];
}

double SwatchBlockHeight(int swatches)
{
    // Rounds the rows up: 6 swatches need one row, 38 + 32 = 70 units; 7 need two, 76 + 32 = 108.
    // No swatches take no space, not even for the heading.
    return swatches > 0 ? ((swatches + kSwatchesPerRow - 1) / kSwatchesPerRow) * kSwatchStep + 32 : 0;
}

// Works out the whole layout without touching a widget. Lengths are in unscaled units, and Rows
// gets exactly one entry per item, which Show relies on when it indexes it.
TMenuPlan PlanMenu(const TMenuRequest& request, const QSizeF& client, const QPointF& at, bool iconFont)
{
    TMenuPlan plan;
    const double growth = UiFontGrowth(upPopup);
    for (int row = 0; row < request.Items.size(); ++row) {
        TMenuRowPlan r;
        r.Heading = IsMenuHeading(request, row);
        const TMenuIcon given = row < request.Icons.size() ? request.Icons[row] : TMenuIcon();
        // An icon given by the caller wins, even on a heading. Otherwise an action row gets a
        // glyph chosen from its caption, and a heading stays without.
        if (given.Picture || given.Glyph)
            r.Icon = given;
        else if (!r.Heading)
            r.Icon = TMenuIcon::OfGlyph(GlyphForCaption(request.Items[row]));
        // Lists shorter than the items are fine: a missing fold becomes -2, no fold column, and a
        // missing depth 0.
        r.Fold = row < request.Folds.size() ? request.Folds[row] : -2;
        r.Depth = row < request.Depths.size() ? request.Depths[row] : 0;
        r.Height = int(std::lround(growth * (r.Heading ? 26 : 32)));
        // A glyph opens the icon column only when an icon font is available; a picture does so in
        // any case.
        if (r.Icon.Picture || (r.Icon.Glyph && iconFont))
            plan.IconColumn = true;
        plan.Rows.append(r);
    }

    // Converts the measured widths to the popup's font size: if that size is 14, the factor is 14
    // / 12, and a measured 120 counts as 140.
    const double fontScale = ScaledFontSize(upPopup, 14) / 12;
    double width = kMinWidth;
    QList<double> measured;
    for (const QString& caption : request.Items) {
        const double w = MeasureTextWidth(caption, 0, 0, false) * fontScale;
        measured.append(w);
        width = std::max(width, w + 40);
    }
    const double iconExtra = plan.IconColumn ? kIconColumn : 0;
    width += iconExtra;
    // Fold rows also need 26 units for the arrow and its gap, plus their indent. A caption of 300
    // at depth 2 with an icon column takes 300 + 40 + 26 + 36 + 32 = 434.
    for (int row = 0; row < plan.Rows.size(); ++row)
        if (plan.Rows[row].Fold >= -1 && row < request.Depths.size())
            width = std::max(width, measured[row] + 40 + 26 + plan.Rows[row].Depth * 18 + iconExtra);
    // A caption wider than the usual most takes the window's width rather than being cut.
    width = std::min(width, std::max(kMaxWidth, client.width() - 2 * kEdge));
    // Applied after the upper limit, so a menu with swatches is at least wide enough for a full
    // row of them.
    plan.SwatchHeight = SwatchBlockHeight(int(request.Swatches.size()));
    if (plan.SwatchHeight > 0)
        width = std::max(width, kSwatchMinWidth);
    plan.Width = width;

    double rows = 0;
    for (const TMenuRowPlan& r : plan.Rows)
        rows += r.Height;
    // The rows and swatches plus 16 units of spare height. In a window 600 high, a content of 700
    // is cut to 580 and the list scrolls.
    const double content = plan.SwatchHeight + rows + 8 + 8;
    plan.Height = content;
    if (plan.Height > client.height() - 20)
        plan.Height = client.height() - 20;
    plan.Scrolls = content > plan.Height;

    // Opens at the pointer and shifts back if it would cross the right or bottom edge: 300 wide at
    // x = 800 in a window of 1000 moves to 696.
    double x = at.x(), y = at.y();
    if (x + plan.Width > client.width() - kEdge)
        x = client.width() - plan.Width - kEdge;
    if (y + plan.Height > client.height() - kEdge)
        y = client.height() - plan.Height - kEdge;
    // The left and top limits are applied last, so they win when the menu is too large to fit on
    // both sides.
    plan.Place = QPointF(std::max(x, kEdge), std::max(y, kEdge));
    return plan;
}

// ---- the operations -----------------------------------------------------------------

void ShowMenu(TMainForm& form, const QStringList& items, const TMenuActions& actions, const QPointF& at,
              const QList<TMenuIcon>& icons)
{
    // Folds and depths stay empty, so no row gets an arrow column.
    TMenuRequest request;
    request.Items = items;
    request.Actions = actions;
    request.At = at;
    request.Icons = icons;
    Show(form, request);
}

void ShowTextMenu(TMainForm& form, const QStringList& items, const TMenuActions& actions, const QPointF& at)
{
    ShowMenu(form, items, actions, at);
}

void ShowFoldMenu(TPageWindow& window, const QStringList& items, const TMenuActions& actions, const QList<int>& folds,
                  const QList<int>& depths, std::function<void(int row)> onFold, const QPointF& at)
{
    TMainForm& form = MainFormOf(window);
    TMenuRequest request;
    request.Items = items;
    request.Actions = actions;
    request.At = at;
    // Folds and Depths run parallel to the items; onFold receives the row whose arrow was released
    // and decides what to show next.
    request.Folds = folds;
    request.Depths = depths;
    request.OnFold = std::move(onFold);
    Show(form, request);
}

void ShowSwatchMenu(TMainForm& form, const QString& heading, const QList<TMenuSwatch>& swatches,
                    const QStringList& items, const TMenuActions& actions, const QPointF& at)
{
    TMenuRequest request;
    request.Items = items;
    request.Actions = actions;
    request.At = at;
    request.Heading = heading;
    request.Swatches = swatches;
    Show(form, request);
}

// Hides the menu but keeps its widgets for the next Show. The application filter comes off, so a
// closed menu no longer sees every event of the program. Calling it with no menu made, or twice,
// does no harm.
void CloseMenu(TMainForm& form)
{
    TMenuState* state = StateOf(form, false);
    if (!state || !state->Shade)
        return;
    state->Shade->hide();
    qApp->removeEventFilter(state);
}

bool MenuShown(TPageWindow& window)
{
    TMainForm& form = MainFormOf(window);
    TMenuState* state = StateOf(form, false);
    return state && state->Shade && state->Shade->isVisible();
}

// Tells the caller whether a menu was actually open.
bool CloseMenuIfShown(TMainForm& form)
{
    if (!MenuShown(form))
        return false;
    CloseMenu(form);
    return true;
}

void RunMenuAction(TMainForm& form, const std::function<void()>& action)
{
    // Closed first, so that an action which opens another menu does not have its new one hidden
    // afterwards.
    CloseMenu(form);
    if (!action)
        return;
    TMenuState* state = StateOf(form, false);
    // The anchor is the point where the menu was opened and holds only while the action runs. It
    // is cleared on an exception as well, which then travels on to the caller.
    SetAskAnchor(state ? state->At : QPointF());
    try {
        action();
    } catch (...) {
        ClearAskAnchor();
        throw;
    }
    ClearAskAnchor();
}

namespace {

void QueueChoice(TMainForm& form, std::function<void()> action)
{
    // The choice waits until the mouse event is finished, because the action may rebuild the menu
    // and delete the clicked widget. The form is the timer's context, and the pointer is tested
    // once more before use.
    QPointer<TMainForm> alive(&form);
    QTimer::singleShot(0, &form, [alive, action = std::move(action)] {
        if (alive)
            RunMenuAction(*alive, action);
    });
}

}  // namespace

void ChooseMenuRow(TMainForm& form, int row)
{
    TMenuState* state = StateOf(form, false);
    if (!state)
        return;
    // Example: after an arrow is released at tick 5000, row clicks are dropped until 5400, so
    // folding a branch does not also choose its row.
    if (state->FoldTick != 0 && TickCount() - state->FoldTick < kFoldGuardMs)
        return;  // the press was on a fold arrow
    // A row without an action is queued with an empty function: RunMenuAction then closes the menu
    // and does nothing more.
    QueueChoice(form, row >= 0 && row < state->Actions.size() ? state->Actions[row] : std::function<void()>());
}

void ChooseMenuSwatch(TMainForm& form, int index)
{
    TMenuState* state = StateOf(form, false);
    if (!state)
        return;
    // Swatches have their own action list and no fold guard; an index out of range just closes the
    // menu.
    QueueChoice(form, index >= 0 && index < state->SwatchActions.size() ? state->SwatchActions[index]
                                                                          : std::function<void()>());
}

TMenuWidgets MenuWidgetsOf(TMainForm& form)
{
    TMenuState* state = StateOf(form, false);
    // Gives empty pointers until the first Show has built the widgets; asking does not build them.
    if (!state || !state->Made)
        return {};
    return {state->Shade, state->Panel, state->SwatchBox, state->List};
}

void InstallPopupMenus()
{
    // Raises a flag and nothing else; no widget is made here.
    MainFormParts().PopupMenus = true;
}

}  // namespace pelidor
