/*
 * Builds, fills and sizes the panel that shows one computer: a head with title, warnings, remote
 * buttons and tabs above a scrolling body with one page per tab. Two private layouts place the
 * widgets, one docking them at edges with sizes in zoom-free units, the other wrapping buttons
 * into rows. ShowComputer sets the id and clears what belonged to the previous computer; Redraw
 * then fills the widgets from the store's record and runs again when the store reports a change.
 * Custom fields come later through a callback that drops them if the id has changed. SizeFlows and
 * FitBody work out the heights afterwards.
 */
#include "workbench/detail/DetailPanel.h"

#include "app/PageWindow.h"
#include "computers/BranchTags.h"
#include "computers/ComputerFacts.h"
#include "computers/ComputerStore.h"
#include "core/Api.h"
#include "core/Basics.h"
#include "core/LookServices.h"
#include "core/Remote.h"
#include "core/Settings.h"
#include "look/IconGlyphs.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "sources/SyncroFieldReport.h"
#include "workbench/TextWindow.h"
#include "workbench/detail/NotesTab.h"
#include "workbench/detail/RemoteButtons.h"
#include "workbench/detail/WorkPart.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

namespace pelidor {

// ---- layouts ----------------------------------------------------------------------------

namespace detaillayout {

enum class TAlign { Top, Bottom, Left, Right, Client };

// Pixels shown at the zoom now to whole units, rounded up so that the units hold them.
int UnitsUp(int pixels)
{
    // At a scale of 1.25, 101 pixels are 80.8 units and give 81. The small subtraction keeps a
    // quotient that is whole except for floating-point noise from being rounded up one too far, so
    // 100 pixels stay 80 units. A pixel count or scale that is not above zero returns the pixels
    // unchanged, which also avoids a division by zero.
    const double scale = ContentZoomScale();
    return scale > 0 && pixels > 0 ? int(std::ceil(pixels / scale - 1e-6)) : pixels;
}

QMargins MarginsInPixels(const QMargins& m)
{
    return QMargins(ToPixels(m.left()), ToPixels(m.top()), ToPixels(m.right()), ToPixels(m.bottom()));
}

// Docks its widgets at the edges in the order they were added: Top and Bottom ones take
// their height across the remaining width, Left and Right ones their width down the
// remaining height, and Client ones fill what is left. Hidden widgets take no room.
// Sizes and margins are in units; the layout places them at the zoom now shown.
class TDockLayout : public QLayout {
public:
    explicit TDockLayout(QWidget* parent) : QLayout(parent)
    {
        // Without this the style's default margins would surround the docked widgets, and heights
        // added up from the entries alone, as in StackedHeight, would come out too small.
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }
    ~TDockLayout() override
    {
        // The layout owns its items but not the widgets in them: takeAt hands each item over, and
        // deleting a QWidgetItem leaves its widget to the parent widget. This has to happen here
        // because the base class knows nothing of FEntries.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    // size: the height of a Top or Bottom widget, the width of a Left or Right one (a
    // larger minimum width of the widget wins, so a button's caption stays whole).
    template <class W>
    W* Add(W* widget, TAlign align, int size = 0, QMargins margins = {})
    {
        if (align == TAlign::Left || align == TAlign::Right)
            MarkButtonOwnWidth(widget);
        // Makes the widget a child of the widget this layout serves, which FitTitle relies on when
        // it moves the title between two rows. The entry goes to the end of the list, so the order
        // of the Add calls is the docking order.
        addChildWidget(widget);
        FEntries.append({new QWidgetItem(widget), align, size, margins});
        invalidate();
        return widget;
    }
    void SetSize(QWidget* widget, int size) { Change(widget, &TEntry::Size, size); }
    int SizeOf(QWidget* widget) const { return Read(widget, &TEntry::Size); }
    void SetMargins(QWidget* widget, QMargins margins) { Change(widget, &TEntry::Margins, margins); }
    QMargins MarginsOf(QWidget* widget) const { return Read(widget, &TEntry::Margins); }
    // Heights and margins of the shown Top widgets, plus clientHeight of each shown
    // Client widget with its margins (all in units).
    int StackedHeight(const std::function<int(QWidget*)>& clientHeight) const
    {
        // Bottom, Left and Right entries add nothing, so a page that needs room for one of them
        // must count it in the height given for a Client. The sum stays in units, which lets
        // PageHeight add its own units before anything is converted.
        int height = 0;
        for (const TEntry& entry : FEntries) {
            if (entry.Item->isEmpty())
                continue;
            const int margins = entry.Margins.top() + entry.Margins.bottom();
            if (entry.Align == TAlign::Top)
                height += entry.Size + margins;
            else if (entry.Align == TAlign::Client)
                height += clientHeight(entry.Item->widget()) + margins;
        }
        return height;
    }

    void addItem(QLayoutItem* item) override
    {
        // Reached by way of the generic QLayout::addWidget rather than Add. The item docks at the
        // top with its size hint as height; the hint is in pixels, so it is converted once here to
        // the units that entries keep.
        FEntries.append({item, TAlign::Top, UnitsUp(item->sizeHint().height()), {}});
    }
    int count() const override { return int(FEntries.size()); }
    QLayoutItem* itemAt(int index) const override
    {
        return index >= 0 && index < FEntries.size() ? FEntries[index].Item : nullptr;
    }
    QLayoutItem* takeAt(int index) override
    {
        // A null result for an index out of range is how Qt's layout code, and the loop in the
        // destructor, learn that no items are left.
        if (index < 0 || index >= FEntries.size())
            return nullptr;
        QLayoutItem* item = FEntries.takeAt(index).Item;
        invalidate();
        return item;
    }
    QSize sizeHint() const override
    {
        // Heights come from Top and Bottom entries and widths from Left and Right ones; Client
        // entries add nothing. A row that holds just side buttons therefore hints a height of 0,
        // and whoever adds that row has to give it a height, as the 30 for the button rows does.
        int width = 0, height = 0;
        for (const TEntry& entry : FEntries) {
            if (entry.Item->isEmpty())
                continue;
            const QMargins& m = entry.Margins;
            if (entry.Align == TAlign::Top || entry.Align == TAlign::Bottom)
                height += entry.Size + m.top() + m.bottom();
            else if (entry.Align == TAlign::Left || entry.Align == TAlign::Right)
                width += UnitsUp(SideWidth(entry)) + m.left() + m.right();
        }
        return QSize(ToPixels(width), ToPixels(height));
    }
    // The docked widgets do not hold the parent open at their own minimum sizes. When the room
    // runs out, setGeometry gives the remaining ones an extent of zero instead.
    QSize minimumSize() const override { return QSize(0, 0); }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        QRect area = rect.marginsRemoved(contentsMargins());
        // Negative extents arise once the margins and sizes exceed the room left, and are cut to
        // 0. Widgets are placed directly, without the style adjustment that
        // QWidgetItem::setGeometry may apply, so the edges reckoned here are the ones they get.
        const auto place = [](QLayoutItem* item, int x, int y, int w, int h) {
            const QRect r(x, y, std::max(0, w), std::max(0, h));
            if (QWidget* widget = item->widget())
                widget->setGeometry(r);
            else
                item->setGeometry(r);
        };
        // area is the room still free, and each edge entry cuts its strip from it in turn. In a
        // row 300 wide at zoom 1, a Right button 100 wide with a left margin of 8 starts at 200
        // and leaves 192 for the entries after it. Changing the order of the Add calls thus
        // changes the picture.
        for (const TEntry& e : FEntries) {
            if (e.Item->isEmpty())
                continue;
            const QMargins m = MarginsInPixels(e.Margins);
            const int size = e.Align == TAlign::Left || e.Align == TAlign::Right ? SideWidth(e) : ToPixels(e.Size);
            const int width = area.width() - m.left() - m.right();
            const int height = area.height() - m.top() - m.bottom();
            switch (e.Align) {
            case TAlign::Top:
                place(e.Item, area.left() + m.left(), area.top() + m.top(), width, size);
                // QRect::setTop moves the top edge and keeps the bottom one, so the room gets
                // lower by the strip. The same holds for setLeft below, while the Bottom and Right
                // cases keep the near edge and set a smaller extent.
                area.setTop(area.top() + m.top() + size + m.bottom());
                break;
            case TAlign::Bottom: {
                const int y = area.top() + area.height() - m.bottom() - size;
                place(e.Item, area.left() + m.left(), y, width, size);
                area.setHeight(std::max(0, y - m.top() - area.top()));
                break;
            }
            case TAlign::Left:
                place(e.Item, area.left() + m.left(), area.top() + m.top(), size, height);
                area.setLeft(area.left() + m.left() + size + m.right());
                break;
            case TAlign::Right: {
                const int x = area.left() + area.width() - m.right() - size;
                place(e.Item, x, area.top() + m.top(), size, height);
                area.setWidth(std::max(0, x - m.left() - area.left()));
                break;
            }
            case TAlign::Client: break;
            }
        }
        // Client entries wait for a second pass, so it does not matter whether they were added
        // before or after the edge ones. Several shown Client widgets would all get the same
        // rectangle; the body puts every tab page in as a Client and counts on SelectTab to show
        // one at a time.
        for (const TEntry& e : FEntries)
            if (e.Align == TAlign::Client && !e.Item->isEmpty()) {
                const QMargins m = MarginsInPixels(e.Margins);
                place(e.Item, area.left() + m.left(), area.top() + m.top(), area.width() - m.left() - m.right(),
                      area.height() - m.top() - m.bottom());
            }
    }

private:
    // Size is a height for Top and Bottom, a width for Left and Right, and unused for Client. Size
    // and Margins stay in units and become pixels when placed, so a zoom step needs no change to
    // the entries, just a new layout run. Item belongs to the layout.
    struct TEntry {
        QLayoutItem* Item;
        TAlign Align;
        int Size;
        QMargins Margins;
    };
    static int SideWidth(const TEntry& entry)
    {
        // The result is in pixels, unlike Size itself. The larger of the two wins: an entry of 64
        // units at zoom 1 whose widget has a minimum width of 80 is placed 80 wide. An item
        // without a widget counts by its entry alone.
        const QWidget* widget = entry.Item->widget();
        return std::max(ToPixels(entry.Size), widget ? widget->minimumWidth() : 0);
    }
    const TEntry* EntryOf(QWidget* widget) const
    {
        for (const TEntry& entry : FEntries)
            if (entry.Item->widget() == widget)
                return &entry;
        return nullptr;
    }
    template <class T>
    void Change(QWidget* widget, T TEntry::*field, const T& value)
    {
        // The cast takes off the const that EntryOf put on, so that one lookup serves readers and
        // writers. Equal values return without invalidating, which lets the sizing methods set the
        // same numbers again and again without starting new layout runs. A widget that is not in
        // this layout is ignored.
        if (auto* entry = const_cast<TEntry*>(EntryOf(widget)); entry && entry->*field != value) {
            entry->*field = value;
            invalidate();
        }
    }
    template <class T>
    T Read(QWidget* widget, T TEntry::*field) const
    {
        const TEntry* entry = EntryOf(widget);
        // For a widget that is not in this layout the answer is a default value: 0 for a size,
        // empty margins for margins.
        return entry ? entry->*field : T();
    }
    QList<TEntry> FEntries;
};

// Places its widgets, each at its own fixed size, in rows from the left; a widget that
// does not fit the row starts the next one. Every row is as high as the tallest widget.
// The gaps are in units; the widgets' sizes and the heights it gives are in pixels.
class TFlowLayout : public QLayout {
public:
    TFlowLayout(QWidget* parent, int hGap, int vGap) : QLayout(parent), FHGap(hGap), FVGap(vGap)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~TFlowLayout() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    // The height the shown widgets need at the parent's width, at least minRows rows.
    int Height(int minRows) const
    {
        // The width is the parent's at this moment, so before the parent has been laid out the
        // height is only provisional. The resize events of the flow rows lead back to SizeFlows,
        // which asks again.
        const int width = parentWidget() ? parentWidget()->width() : 0;
        return int(std::lround(FlowHeight(ShownSizes(nullptr), width, ToPixels(FHGap), ToPixels(FVGap), minRows)));
    }

    void addItem(QLayoutItem* item) override { FItems.append(item); }
    int count() const override { return int(FItems.size()); }
    // QList::value answers null for an index out of range, the end mark that Qt's layout code
    // looks for.
    QLayoutItem* itemAt(int index) const override { return FItems.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        if (index < 0 || index >= FItems.size())
            return nullptr;
        QLayoutItem* item = FItems.takeAt(index);
        invalidate();
        return item;
    }
    QSize sizeHint() const override { return QSize(0, Height(0)); }
    QSize minimumSize() const override { return QSize(0, 0); }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        QList<QLayoutItem*> shown;
        const QList<QSizeF> sizes = ShownSizes(&shown);
        const int hGap = ToPixels(FHGap), vGap = ToPixels(FVGap);
        // rows[i] is the row of the i-th shown widget. The sizes and the horizontal gap must be
        // the same as in Height, because the parent was given its height by that reckoning;
        // otherwise the last row could fall outside it.
        const QList<int> rows = FlowRows(sizes, rect.width(), hGap);
        const double rowHeight = FlowRowHeight(sizes);
        // Starting at -1 makes the first widget count as the start of a row. From then on x goes
        // back to 0 whenever the row number changes.
        int row = -1;
        double x = 0;
        for (int i = 0; i < shown.size(); ++i) {
            if (rows[i] != row) {
                row = rows[i];
                x = 0;
            }
            // With widgets 30 high and a gap of 6, row 1 starts 36 below the top and row 2 starts
            // 72 below it.
            const QPointF at(rect.left() + x, rect.top() + row * (rowHeight + vGap));
            shown[i]->setGeometry(QRect(at.toPoint(), sizes[i].toSize()));
            x += sizes[i].width() + hGap;
        }
    }

private:
    QList<QSizeF> ShownSizes(QList<QLayoutItem*>* shown) const
    {
        // Hidden items are left out, so hiding a button closes its gap and may free a whole row.
        // When shown is given it receives the items in the same order, which is what lets
        // setGeometry use one index for sizes, rows and items.
        QList<QSizeF> sizes;
        for (QLayoutItem* item : FItems) {
            if (item->isEmpty())
                continue;
            sizes.append(QSizeF(item->sizeHint()));
            if (shown)
                shown->append(item);
        }
        return sizes;
    }
    QList<QLayoutItem*> FItems;
    int FHGap;
    int FVGap;
};

}  // namespace detaillayout

using detaillayout::TAlign;
using detaillayout::TDockLayout;
using detaillayout::TFlowLayout;
using detaillayout::UnitsUp;

namespace {

// ---- small controls --------------------------------------------------------------------

// A label on a rounded fill, with an optional outline and a fill under the pointer;
// calls OnClick when clicked.
class TRoundLabel : public QLabel {
public:
    // A value of 0 for the outline or the hover fill means that there is none: no pen is used, and
    // the pointer then changes nothing in the picture.
    TRoundLabel(QWidget* parent, TAlphaColor fill, TAlphaColor outline, int radius, TAlphaColor hoverFill = 0)
        : QLabel(parent), FFill(fill), FOutline(outline), FHoverFill(hoverFill), FRadius(radius)
    {
        // By default QLabel guesses the format, and a caption that happens to look like rich text
        // would be rendered as such instead of shown as it is.
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        setFocusPolicy(Qt::NoFocus);
    }
    std::function<void()> OnClick;
    void SetColors(TAlphaColor fill, TAlphaColor outline)
    {
        FFill = fill;
        FOutline = outline;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before QLabel::paintEvent opens its own, since one
            // widget cannot have two active painters at a time. The base call then draws the
            // caption on top of the fill.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setBrush(ToQColor(FHover && FHoverFill ? FHoverFill : FFill));
            if (FOutline)
                painter.setPen(QPen(ToQColor(FOutline), 1));
            else
                painter.setPen(Qt::NoPen);
            // A pen one pixel wide is centred on its path, so the path is moved in by half a pixel
            // on each side; otherwise the outer half of the outline would be cut off at the
            // widget's edge.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), FRadius, FRadius);
        }
        QLabel::paintEvent(event);
    }
    void enterEvent(QEnterEvent* event) override
    {
        FHover = true;
        if (FHoverFill)
            update();
        QLabel::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        FHover = false;
        if (FHoverFill)
            update();
        QLabel::leaveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Letting go of the button outside the label cancels the click, as it does on a push
        // button. Without a handler the event takes the normal QLabel route.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) {
            event->accept();
            const std::function<void()> click = OnClick;  // the click may free this label
            click();
            return;
        }
        QLabel::mouseReleaseEvent(event);
    }

private:
    TAlphaColor FFill, FOutline, FHoverFill;
    int FRadius;
    bool FHover = false;
};

// Makes the control answer the pointer and gives it the hint.
void SetHint(QWidget* control, const QString& hint)
{
    control->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    control->setToolTip(hint);
}

void WrapTop(QLabel* label)
{
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

int CaptionWidth(const QString& caption, double padding, double minimum, bool bold = false)
{
    return int(std::lround(MeasureTextWidth(caption, padding, minimum, bold)));
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setToolTip(hint);
    return button;
}

QPlainTextEdit* MakeMemo(QWidget* parent, const QString& hint, bool readOnly, bool wrap)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(readOnly);
    memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memo->setToolTip(hint);
    return memo;
}

// The height at which a text box shows that many lines whole: the lines, the document's
// margins, and the frame and padding that the style gives the box.
int MemoHeight(QPlainTextEdit* memo, int lines)
{
    // Applies the style sheet and its font first; before that, font() could still report another
    // font and the height would be wrong when the panel is first sized.
    memo->ensurePolished();
    const QFontMetricsF metrics(memo->font());
    // One pixel a line more for the rounding of the box's own text layout.
    const double text = lines * (metrics.lineSpacing() + 1) + 2 * memo->document()->documentMargin();
    // The difference between the box's height and its contents is the frame and padding, whatever
    // its current height. For 3 lines with a line spacing of 15 and a document margin of 4 the
    // text needs 3 * 16 + 8 = 56 pixels, and 2 pixels of frame make that 58.
    return int(std::ceil(text)) + memo->height() - memo->contentsRect().height();
}

// The text as a text box holds it: every line break a line feed.
QString BoxText(const QString& text)
{
    QString s = text;
    // The pair must go first. If single carriage returns were replaced before it, each Windows
    // line break would turn into two line feeds and show as an empty line.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

void SetLabelText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void SetBoxText(QPlainTextEdit* box, const QString& text)
{
    // setPlainText drops the selection, the cursor position and the undo history, so a refresh
    // with the same text must not call it. The text has to come through BoxText: with a carriage
    // return left in it the comparison would fail each time.
    if (box->toPlainText() != text)
        box->setPlainText(text);
}

// The number of lines of a text box: a final line break starts no line of its own.
int LineCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // "a\\nb" and "a\\nb\\n" both count as 2 lines, and an empty text was already answered with 0
    // above.
    return int(text.count(QLatin1Char('\n'))) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1);
}

const QString kStarOff = QStringLiteral("\u2606");
const QString kStarOn = QStringLiteral("\u2605");

}  // namespace

// ---- construction --------------------------------------------------------------------------

TDetailPanel::TDetailPanel(QWidget* parent, TAppSettings* settings, TStatusProc status, bool inWindow)
    : QWidget(parent), FSettings(settings), FStatus(std::move(status)), FAlive(NewAlive()), FInWindow(inWindow)
{
    setObjectName(QStringLiteral("DetailPanel"));
    // The head is docked at the top of this layout and the scroll area fills the rest, so the tabs
    // stay in view while a page scrolls.
    FRoot = new TDockLayout(this);
    BuildHead();
    BuildPages();
    BuildOverview();
    BuildSecurity();
    BuildDetails();
    BuildNotes();
    FWork = FPageLayouts[int(TDetailTab::dtWork)]->Add(new TWorkPart(FPages[int(TDetailTab::dtWork)]), TAlign::Top,
                                                       100, QMargins(0, 8, 0, 0));
    // The part reports when its height has changed. Its page then reserves the new height, and the
    // body has to be fitted again, as the page may have become taller than the visible area.
    FWork->OnSized = [this] {
        FPageLayouts[int(TDetailTab::dtWork)]->SetSize(FWork, FWork->HeightUnits());
        FitBody();
    };
    BuildActions();
    // From here on SizeFlows and eventFilter do their work. Both touch widgets from several of the
    // build steps, while the filters are already installed during those steps, so setting this
    // earlier could lead them to widgets that do not exist yet.
    FBuilt = true;

    SelectTab(FSettings ? DetailTabOf(FSettings->DetailTab) : TDetailTab::dtOverview);
    FListener = ComputerStore().Subscribe([this](int id) { StoreChanged(id); });
    // Id 0 stands for no computer. ShowComputer does not take its short cut for it, so this call
    // puts all widgets into their empty state.
    ShowComputer(0);
    // The layouts keep units: each zoom step places everything anew.
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, [this] { ZoomChanged(); });
}

void TDetailPanel::ZoomChanged()
{
    // The entries keep the same units at each zoom, so no SetSize call would notice a difference.
    // Invalidating the layouts makes them convert to pixels again. PanelResized comes before the
    // sizing calls because its height limit is in units too, and it may hide the sub line they
    // have to count.
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
    PanelResized();
    SizeFlows();
    SizeSecurityText();
    FitKeyPrompt();
    FitBody();
}

TDetailPanel::~TDetailPanel()
{
    // Ends the token that was handed to the background calls and to the queued call in
    // SetInfoText, so that work finishing later can tell that the panel is gone. The store's
    // listener holds a plain pointer to the panel and has to be taken off separately.
    FAlive->Kill();
    if (FListener)
        ComputerStore().Unsubscribe(FListener);
    ForgetFieldsAndKey();
}

void TDetailPanel::BuildHead()
{
    // The 160 is just a start value; SizeFlows later sets the sum of the rows that are shown. Rows
    // are docked in the order they are added, so this order is also the one on screen.
    FHead = FRoot->Add(new QWidget(this), TAlign::Top, 160, QMargins(0, 0, 0, 4));
    FHead->setObjectName(QStringLiteral("Head"));
    FHeadLayout = new TDockLayout(FHead);

    FTitleAbove = FHeadLayout->Add(new QWidget(FHead), TAlign::Top, 30);
    FTitleAbove->setObjectName(QStringLiteral("TitleAbove"));
    FTitleAboveLayout = new TDockLayout(FTitleAbove);
    // Stays hidden until the name no longer fits beside the buttons. FitTitle then moves the title
    // label into this row and takes it back when there is room again.
    FTitleAbove->hide();
    FTitleRow = FHeadLayout->Add(new QWidget(FHead), TAlign::Top, 30);
    auto* titleRow = new TDockLayout(FTitleRow);
    FTitleRowLayout = titleRow;
    // The buttons are docked at the right in the order added: the star ends up at the far edge,
    // the window button to its left, and the title, as Client, gets what they leave.
    FFavButton = titleRow->Add(
        MakeButton(FTitleRow, kStarOff,
                   QStringLiteral("Adds this computer to your favorites, or takes it off. \"Only favorites\" on the "
                                  "Computers page shows just these.")),
        TAlign::Right, 36, QMargins(8, 0, 0, 0));
    FFavButton->setObjectName(QStringLiteral("FavButton"));
    connect(FFavButton, &QPushButton::clicked, this, [this] { FavoriteClick(); });
    const QString windowCaption = QStringLiteral("Open in window");
    FWindowButton = titleRow->Add(
        MakeButton(FTitleRow, windowCaption,
                   QStringLiteral("Opens this computer in its own window. Double-clicking it in the list does the same.")),
        TAlign::Right, CaptionWidth(windowCaption, 28, 110), QMargins(8, 0, 0, 0));
    FWindowButton->setObjectName(QStringLiteral("WindowButton"));
    SetButtonIcon(FWindowButton, GlyphForText(windowCaption));  // now, so that its room is counted
    // The width above was measured from the caption alone, so a button that did get an icon needs
    // 22 units more. Without an icon the width stays as it is.
    if (ButtonIconLabel(FWindowButton))
        titleRow->SetSize(FWindowButton, titleRow->SizeOf(FWindowButton) + 22);
    // A panel that already stands in its own window offers no button to open one. FitTitle checks
    // for the hidden button and does not count its width.
    FWindowButton->setVisible(!FInWindow);
    connect(FWindowButton, &QPushButton::clicked, this, [this] { OpenWindowClick(); });
    FTitle = titleRow->Add(NewLabel(FTitleRow, QString(), 16, ThemeTextColor(), true, TLabelForm().Height(0).Elided()),
                           TAlign::Client);
    FTitle->setObjectName(QStringLiteral("Title"));
    SetHint(FTitle, QStringLiteral("The computer's name"));

    FSubLine = FHeadLayout->Add(
        NewLabel(FHead, QString(), 12, ThemeMutedTextColor(), false, TLabelForm().Height(0).Elided()), TAlign::Top, 20);
    FSubLine->setObjectName(QStringLiteral("SubLine"));
    SetHint(FSubLine, QStringLiteral("Online or offline, when it was last seen, its customer and operating system"));

    FWarnRow = FHeadLayout->Add(new QWidget(FHead), TAlign::Top, 0, QMargins(0, 4, 0, 0));
    FWarnRow->setObjectName(QStringLiteral("WarnRow"));
    FWarnFlow = new TFlowLayout(FWarnRow, 4, 4);

    FActions = FHeadLayout->Add(new QWidget(FHead), TAlign::Top, 30, QMargins(0, 8, 0, 0));
    FActions->setObjectName(QStringLiteral("Actions"));
    FActionsFlow = new TFlowLayout(FActions, 8, 6);

    FTabRow = FHeadLayout->Add(new QWidget(FHead), TAlign::Top, 30, QMargins(0, 8, 0, 0));
    FTabRow->setObjectName(QStringLiteral("TabRow"));
    FTabFlow = new TFlowLayout(FTabRow, 2, 2);
    for (int i = 0; i < DetailTabCount; ++i) {
        const auto tab = TDetailTab(i);
        auto* button = MakeButton(FTabRow, DetailTabCaption(tab), DetailTabHint(tab));
        button->setObjectName(QStringLiteral("Tab") + DetailTabCaption(tab));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setProperty("tagText", QStringLiteral("no-icon"));  // the icon pass leaves it bare
        button->setProperty("tab", i);
        QFont font = button->font();
        font.setPixelSize(12);
        button->setFont(font);
        button->setFixedHeight(30);
        // The row takes each widget at its own size, so the width has to be set on the button
        // itself. SelectTab fits it again later.
        FitTabWidth(button);
        connect(button, &QPushButton::clicked, this, [this, tab] { SelectTab(tab); });
        FTabFlow->addWidget(button);
        FTabs[i] = button;
    }

    // These rows wrap according to their width, so a new width can mean another number of rows.
    // eventFilter turns their resize events into a SizeFlows call.
    for (QWidget* flow : {FWarnRow, FActions, FTabRow})
        flow->installEventFilter(this);
}

void TDetailPanel::BuildPages()
{
    FScroll = FRoot->Add(new QScrollArea(this), TAlign::Client);
    FScroll->setObjectName(QStringLiteral("Scroll"));
    FScroll->setFrameShape(QFrame::NoFrame);
    // The panel's own colour, without the frame that looks give to lists.
    FScroll->setStyleSheet(QStringLiteral("QScrollArea#Scroll { border: none; background: transparent; }"));
    // The scroll area gives the body the viewport's width, while its height is fixed by FitBody.
    // As there is no horizontal scroll bar, contents must wrap, elide or scroll by themselves to
    // stay readable in a narrow panel.
    FScroll->setWidgetResizable(true);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FScroll->viewport()->installEventFilter(this);
    FScroll->viewport()->setAutoFillBackground(false);

    FBody = new QWidget;
    FBody->setObjectName(QStringLiteral("Body"));
    FBody->setFixedHeight(600);
    FBodyLayout = new TDockLayout(FBody);
    for (int i = 0; i < DetailTabCount; ++i) {
        // All pages share the same rectangle and start out hidden; SelectTab shows the chosen one.
        // Hidden pages take no part in the layout.
        FPages[i] = FBodyLayout->Add(new QWidget(FBody), TAlign::Client, 0, QMargins(0, 4, 0, 0));
        FPages[i]->setObjectName(QStringLiteral("Page") + DetailTabCaption(TDetailTab(i)));
        FPages[i]->hide();
        FPageLayouts[i] = new TDockLayout(FPages[i]);
    }
    // The body was made without a parent; the scroll area takes ownership of it here and deletes
    // it together with itself.
    FScroll->setWidget(FBody);
    FBody->setAutoFillBackground(false);  // setWidget turns it on; the panel's own colour shows through
}

void TDetailPanel::BuildOverview()
{
    QWidget* page = FPages[int(TDetailTab::dtOverview)];
    TDockLayout* layout = FPageLayouts[int(TDetailTab::dtOverview)];
    // The row and its value label are both kept: ShowFacts puts the text into the label and hides
    // the whole row when there is nothing to show, and the rows below then move up.
    for (int r = 0; r < FactRowCount; ++r) {
        QWidget* row = layout->Add(new QWidget(page), TAlign::Top, 20);
        row->setObjectName(QStringLiteral("Fact%1").arg(r));
        auto* rowLayout = new TDockLayout(row);
        QLabel* caption = rowLayout->Add(
            NewLabel(row, FactCaption(r), 12, ThemeMutedTextColor(), false, TLabelForm().Height(0)), TAlign::Left, 110);
        SetHint(caption, FactHint(r));
        QLabel* value = rowLayout->Add(
            NewLabel(row, QString(), 12, ThemeTextColor(), false, TLabelForm().Height(0).Elided()), TAlign::Client);
        value->setObjectName(QStringLiteral("FactValue%1").arg(r));
        SetHint(value, FactHint(r));
        FFactRows[r] = row;
        FFactVals[r] = value;
    }
    FSyncroTitle = layout->Add(NewLabel(page, QStringLiteral("Notes from Syncro (read only, change them in Syncro)"),
                                        12, ThemeMutedTextColor(), false, TLabelForm().Height(0).Elided()),
                               TAlign::Top, 22, QMargins(0, 8, 0, 0));
    FSyncroTitle->setObjectName(QStringLiteral("SyncroTitle"));
    SetHint(FSyncroTitle, QStringLiteral("The Notes box of this asset in Syncro. Pelidorion never changes it."));
    FSyncroMemo = layout->Add(
        MakeMemo(page, QStringLiteral("The Notes box of this asset in Syncro. You can select and copy the text."), true,
                 true),
        TAlign::Top, 90);
    FSyncroMemo->setObjectName(QStringLiteral("SyncroMemo"));
}

void TDetailPanel::BuildSecurity()
{
    QWidget* page = FPages[int(TDetailTab::dtSecurity)];
    TDockLayout* layout = FPageLayouts[int(TDetailTab::dtSecurity)];
    FSecText
        = layout->Add(NewLabel(page, QString(), 12, ThemeTextColor(), false, TLabelForm().Height(0)), TAlign::Top, 40);
    FSecText->setObjectName(QStringLiteral("SecText"));
    WrapTop(FSecText);
    SetHint(FSecText, QStringLiteral("BitLocker and TPM as Syncro last reported them"));
    // The label wraps, so its height depends on its width. Its resize events lead to
    // SizeSecurityText.
    FSecText->installEventFilter(this);

    FKeyBox = layout->Add(new QWidget(page), TAlign::Top, 52, QMargins(0, 8, 0, 0));
    FKeyBox->setObjectName(QStringLiteral("KeyBox"));
    auto* box = new TDockLayout(FKeyBox);
    QLabel* caption
        = box->Add(NewLabel(FKeyBox, QStringLiteral("BitLocker recovery key (from Syncro's BitLocker & TPM data)"), 13,
                            ThemeTextColor(), false, TLabelForm().Height(0).Elided()),
                   TAlign::Top, 22);
    SetHint(caption, QStringLiteral("Read from the BitLocker & TPM part of the asset in Syncro. When Syncro has no key "
                                    "there, the custom field \"") +
                         (FSettings ? FSettings->FieldBitLocker : QString()) +
                         QStringLiteral("\" is used. Syncro logs every reveal on the asset's activity feed."));
    QWidget* row = box->Add(new QWidget(FKeyBox), TAlign::Client);
    auto* rowLayout = new TDockLayout(row);
    // The buttons are docked at the right in the order they are made, so on screen they read
    // Reveal, Copy, History from left to right. Each click goes through the member pointer to the
    // panel's method.
    const auto keyButton = [&](const QString& text, const QString& hint, void (TDetailPanel::*click)()) {
        QPushButton* button =
            rowLayout->Add(MakeButton(row, text, hint), TAlign::Right, CaptionWidth(text, 28, 64), QMargins(8, 0, 0, 0));
        connect(button, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        return button;
    };
    FBtnKeyHistory = keyButton(QStringLiteral("History"),
                               QStringLiteral("Old recovery keys of this computer: replaced by a new key, or no longer "
                                              "in Syncro. For a disk or backup from before the change."),
                               &TDetailPanel::KeyHistoryClick);
    FBtnCopyKey = keyButton(QStringLiteral("Copy"), QStringLiteral("Copies the key to the clipboard without showing it"),
                            &TDetailPanel::CopyKeyClick);
    FBtnReveal = keyButton(QStringLiteral("Reveal"),
                           QStringLiteral("Shows the recovery key. Syncro writes every reveal in the computer's activity "
                                          "feed."),
                           &TDetailPanel::RevealClick);
    FKeyEdit = rowLayout->Add(new QLineEdit(row), TAlign::Client);
    FKeyEdit->setReadOnly(true);
    // In this mode the characters are masked, and QLineEdit also refuses to copy them, so the text
    // cannot be taken from the field with the keyboard while it is hidden.
    FKeyEdit->setEchoMode(QLineEdit::Password);
    FKeyEdit->setToolTip(QStringLiteral("The BitLocker recovery key, hidden until you press Reveal"));
    FKeyEdit->installEventFilter(this);
    // A prompt too long for the field shows whole on lines of its own under it.
    FKeyPrompt = layout->Add(NewLabel(page, QString(), 12, ThemeMutedTextColor(), false, TLabelForm().Height(0)),
                             TAlign::Top, 0, QMargins(0, 4, 0, 0));
    FKeyPrompt->setObjectName(QStringLiteral("KeyPrompt"));
    WrapTop(FKeyPrompt);
    // Hidden and with height 0 the label takes no room. FitKeyPrompt shows it when the prompt is
    // too long for the field, and then leaves the field's own placeholder empty.
    FKeyPrompt->hide();
}

void TDetailPanel::BuildDetails()
{
    QWidget* page = FPages[int(TDetailTab::dtDetails)];
    TDockLayout* layout = FPageLayouts[int(TDetailTab::dtDetails)];
    FFieldsRow = layout->Add(new QWidget(page), TAlign::Top, 30, QMargins(0, 0, 0, 6));
    auto* row = new TDockLayout(FFieldsRow);
    const QString caption = QStringLiteral("Syncro fields");
    FFieldsButton = row->Add(
        MakeButton(FFieldsRow, caption,
                   QStringLiteral("Shows the fields Syncro sends for this computer and copies them to the clipboard. "
                                  "Passwords and keys are never shown.")),
        TAlign::Left, CaptionWidth(caption, 28, 100));
    FFieldsButton->setObjectName(QStringLiteral("FieldsButton"));
    connect(FFieldsButton, &QPushButton::clicked, this, [this] { ShowSyncroFields(); });
    // The interface-font setting of the Details text takes this memo over when it exists.
    FInfo = layout->Add(
        MakeMemo(page,
                 QStringLiteral("What Syncro and the other sources know about this computer. You can select and copy "
                                "the text."),
                 true, true),
        TAlign::Client);
    FInfo->setObjectName(QStringLiteral("Info"));
    TrackUiText(FInfo, upDetails, 12);
}

void TDetailPanel::BuildNotes()
{
    QWidget* page = FPages[int(TDetailTab::dtNotes)];
    // Has to exist before the boxes are built, since the signals connected there end in panel
    // methods that pass the call straight on to this object.
    FNotesTab = std::make_unique<TNotesTab>(*this);
    BuildBranchBox(page);
    BuildNotesBox(page);
}

void TDetailPanel::BuildNotesBox(QWidget* page)
{
    FNotesBox = FPageLayouts[int(TDetailTab::dtNotes)]->Add(new QWidget(page), TAlign::Client, 0, QMargins(0, 8, 0, 0));
    FNotesBox->setObjectName(QStringLiteral("NotesBox"));
    auto* box = new TDockLayout(FNotesBox);
    box->Add(NewLabel(FNotesBox, QStringLiteral("Tags (separate with commas)"), 13, ThemeTextColor(), false,
                      TLabelForm().Height(0).Elided()),
             TAlign::Top, 22);
    FTagsEdit = box->Add(new QLineEdit(FNotesBox), TAlign::Top, 30, QMargins(0, 0, 0, 8));
    FTagsEdit->setObjectName(QStringLiteral("TagsEdit"));
    FTagsEdit->setPlaceholderText(QStringLiteral("for example: backup, veeam, nas"));
    FTagsEdit->setToolTip(QStringLiteral("Our own tags for this computer, separated with commas. The search on the "
                                         "Computers page finds them. Press \"Save tags and description\" to keep them."));
    QLabel* descCaption
        = box->Add(NewLabel(FNotesBox, QStringLiteral("Description (your own notes, kept in Pelidorion)"), 13,
                            ThemeTextColor(), false, TLabelForm().Height(0).Elided()),
                   TAlign::Top, 22);
    SetHint(descCaption, QStringLiteral("Your own notes. Syncro's Notes box is shown at the top of the details and is "
                                        "never mixed with these."));
    // Docked at the bottom, so the button keeps its place at the lower edge and the description
    // memo, added after it as Client, grows and shrinks with the space between.
    QWidget* bottom = box->Add(new QWidget(FNotesBox), TAlign::Bottom, 30, QMargins(0, 8, 0, 0));
    auto* bottomRow = new TDockLayout(bottom);
    const QString saveCaption = QStringLiteral("Save tags and description");
    QPushButton* save = bottomRow->Add(
        MakeButton(bottom, saveCaption,
                   QStringLiteral("Saves the tags and description above. A Syncro computer keeps them for everyone who "
                                  "uses Pelidorion. A computer only another source knows (for example ScreenConnect) "
                                  "keeps them on this PC, and they move to the Syncro computer when the same machine "
                                  "shows up there.")),
        TAlign::Left, CaptionWidth(saveCaption, 28, 160));
    connect(save, &QPushButton::clicked, this, [this] { SaveNotesClick(); });
    FDescMemo = box->Add(
        MakeMemo(FNotesBox,
                 QStringLiteral("Our own notes about this computer. The search on the Computers page finds them too. A "
                                "Syncro reload never changes them; Syncro's own Notes are shown at the top of the "
                                "details."),
                 false, true),
        TAlign::Client);
    FDescMemo->setObjectName(QStringLiteral("DescMemo"));
}

void TDetailPanel::BuildBranchBox(QWidget* page)
{
    FBranchBox = FPageLayouts[int(TDetailTab::dtNotes)]->Add(new QWidget(page), TAlign::Top, 150, QMargins(0, 8, 0, 0));
    FBranchBox->setObjectName(QStringLiteral("BranchBox"));
    FBranchBoxLayout = new TDockLayout(FBranchBox);
    TDockLayout* box = FBranchBoxLayout;
    const QString branchCaption = QStringLiteral(
        "Branch tags (one per line, top down like the tree, for example Customers > [%Customer%] > Servers)");
    QLabel* caption = box->Add(NewLabel(FBranchBox, branchCaption, 13, ThemeTextColor(), false, TLabelForm().Height(0)),
                               TAlign::Top, 22);
    caption->setObjectName(QStringLiteral("BranchCaption"));
    WrapTop(caption);  // a narrow panel folds it onto more lines (SizeFlows)
    SetHint(caption, branchCaption);

    FBranchRow = box->Add(new QWidget(FBranchBox), TAlign::Top, 30);
    FBranchRowLayout = new TDockLayout(FBranchRow);
    // Docked at the right like the key buttons: Save stands at the far edge, followed to the left
    // by Pick, Fix and Undo fix. The last two start hidden, and while they are, the edit box gets
    // their room.
    const auto rowButton = [&](const QString& caption, int minimum, const QString& hint, void (TDetailPanel::*click)()) {
        QPushButton* button = FBranchRowLayout->Add(MakeButton(FBranchRow, caption, hint), TAlign::Right,
                                                    CaptionWidth(caption, 28, minimum), QMargins(8, 0, 0, 0));
        connect(button, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        return button;
    };
    FBranchSaveButton = rowButton(QStringLiteral("Save"), 64,
                                  QStringLiteral("Saves the branch tags (Ctrl+Enter in the box does the same)"),
                                  &TDetailPanel::SaveBranchTags);
    FPickButton = rowButton(QStringLiteral("Pick \u25BE"), 64,
                            QStringLiteral("Variables and branch names to put in the tags"), &TDetailPanel::PickClick);
    FBranchFixButton = rowButton(
        QStringLiteral("Fix..."), 56,
        QStringLiteral("Guesses what a tag that matches no branch was meant to say (parts in the wrong order, spaces "
                       "instead of >, the customer's name typed out, a small spelling slip) and writes old Name:above "
                       "tags top down like the tree. Shows the new line first; nothing changes until you press Use "
                       "this."),
        &TDetailPanel::FixClick);
    FBranchFixButton->hide();
    FBranchUndoButton = rowButton(QStringLiteral("Undo fix"), 64,
                                  QStringLiteral("Puts back the branch tags as they were before Fix, and takes away a "
                                                 "branch that Fix made if nothing has been put in it since"),
                                  &TDetailPanel::UndoFixClick);
    FBranchUndoButton->hide();
    FBranchEdit = FBranchRowLayout->Add(
        MakeMemo(FBranchRow,
                 QStringLiteral("Where this computer shows in the Branches view, one tag per line (Enter starts a new "
                                "line, Ctrl+Enter saves). Write each from the top down like the tree, with > between "
                                "the parts: Customers > [%Customer%] > Servers. Levels may be skipped; [%Customer%] "
                                "stands for this computer's customer, and a branch under its own customer is preferred "
                                "(> in front: from the top; * > in front: everywhere)."),
                 false, false),
        TAlign::Client);
    FBranchEdit->setObjectName(QStringLiteral("BranchEdit"));
    FBranchEdit->installEventFilter(this);  // its frame and padding are known once the look is on it
    // This signal also fires when Redraw or ShowComputer replaces the text, not just when the user
    // types, so the handler has to cope with both.
    connect(FBranchEdit, &QPlainTextEdit::textChanged, this, [this] { BranchEditChanging(); });

    const QString fixHint = QStringLiteral("What Fix guessed the branch tags were meant to say");
    auto* fixBox = new TRoundLabel(FBranchBox, ThemeCardColor(), ThemeLineColor(), 4);
    FFixBox = box->Add(fixBox, TAlign::Top, 104, QMargins(0, 4, 0, 0));
    FFixBox->setToolTip(fixHint);
    FFixBox->hide();
    auto* fix = new TDockLayout(FFixBox);
    fix->setContentsMargins(8, 6, 8, 6);
    QWidget* fixRow = fix->Add(new QWidget(FFixBox), TAlign::Bottom, 30);
    auto* fixRowLayout = new TDockLayout(fixRow);
    // The width is measured from a longer caption than the one set here, so that the button can
    // carry the longer one without being widened.
    FFixUse = fixRowLayout->Add(
        MakeButton(fixRow, QStringLiteral("Use this"), QStringLiteral("Puts the line above in the branch tags and saves it")),
        TAlign::Left, CaptionWidth(QStringLiteral("Make the branch and use this"), 28, 90));
    connect(FFixUse, &QPushButton::clicked, this, [this] { FixUseClick(); });
    FFixCancel = fixRowLayout->Add(
        MakeButton(fixRow, QStringLiteral("Cancel"),
                   QStringLiteral("Closes this box and leaves the branch tags as they are")),
        TAlign::Left, CaptionWidth(QStringLiteral("Cancel"), 28, 64), QMargins(8, 0, 0, 0));
    connect(FFixCancel, &QPushButton::clicked, this, [this] { FixCancelClick(); });
    FFixLabel
        = fix->Add(NewLabel(FFixBox, QString(), 12, ThemeTextColor(), false, TLabelForm().Height(0)), TAlign::Client);
    WrapTop(FFixLabel);
    SetHint(FFixLabel, fixHint);

    FSuggestRow = box->Add(new QWidget(FBranchBox), TAlign::Top, 24, QMargins(0, 4, 0, 0));
    FSuggestFlow = new TFlowLayout(FSuggestRow, 4, 4);
    // The buttons are made once and stay hidden until needed. Each click passes on the button's
    // index, not its text, so the captions can change without new connections, and the flow leaves
    // no gap for the hidden ones.
    for (int i = 0; i < int(FBranchSuggest.size()); ++i) {
        auto* button = MakeButton(FSuggestRow, QString(), QStringLiteral("Puts this name in the tag you are typing"));
        button->setFixedHeight(24);
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, i] { SuggestionClick(i); });
        FSuggestFlow->addWidget(button);
        FBranchSuggest[i] = button;
    }
    FSuggestRow->installEventFilter(this);

    FBranchPickList = box->Add(new QListWidget(FBranchBox), TAlign::Top, 150, QMargins(0, 4, 0, 0));
    FBranchPickList->hide();
    // The handler gets the row number of the clicked entry, so the order of the entries in the
    // list must match what PickListItemClick expects.
    connect(FBranchPickList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { PickListItemClick(FBranchPickList->row(item)); });

    // Takes what the other parts of the branch box leave. SizeFlows therefore has to reckon its
    // wrapped lines into the height of the whole box.
    FBranchPlaced = box->Add(NewLabel(FBranchBox, QString(), 12, ThemeMutedTextColor(), false, TLabelForm().Height(0)),
                             TAlign::Client);
    FBranchPlaced->setObjectName(QStringLiteral("BranchPlaced"));
    WrapTop(FBranchPlaced);
}

void TDetailPanel::BuildActions()
{
    FBtnSyncro = AddActionButton(QStringLiteral("Open in Syncro"),
                                 QStringLiteral("Opens this computer's page on the Syncro website"), rbSyncro);
    FBtnSyncroRemote = AddActionButton(
        QStringLiteral("Syncro remote..."),
        QStringLiteral("Opens this computer's page in Syncro; press Remote Access there. Opening Syncro Live directly "
                       "can connect to a different computer."),
        rbSyncroRemote);
    FBtnScreenConnect = AddRemoteTile(QStringLiteral("ScreenConnect"),
                                      QStringLiteral("Starts a ScreenConnect session with this computer"), rbScreenConnect);
    FBtnScreenConnectOptions = AddRemoteTile(
        QStringLiteral("Join with options..."),
        QStringLiteral("Opens ScreenConnect's Join with Options box for this computer, where you pick [Backstage] or a "
                       "signed-in user and can suspend your input"),
        rbScreenConnectOptions);
    FBtnSplashtop = AddRemoteTile(QStringLiteral("Splashtop"),
                                  QStringLiteral("Starts a Splashtop session with this computer"), rbSplashtop);
    FBtnRustDesk = AddRemoteTile(QStringLiteral("RustDesk"), QStringLiteral("Starts a RustDesk session with this computer"),
                                 rbRustDesk);
    FBtnCopyRustDeskId = AddActionButton(QStringLiteral("Copy RustDesk ID"),
                                         QStringLiteral("Copies the RustDesk ID to the clipboard"), rbCopyRustDeskId);
    FBtnCopyRustDeskPassword =
        AddActionButton(QStringLiteral("Copy password"),
                        QStringLiteral("Copies the RustDesk password to the clipboard without showing it"),
                        rbCopyRustDeskPassword);
}

QPushButton* TDetailPanel::AddActionButton(const QString& caption, const QString& hint, int button)
{
    QPushButton* control = MakeButton(FActions, caption, hint);
    // The flow places each widget at its size hint, so this fixed size decides the button's place
    // and width. A long caption widens the button, while a short one still gets 96.
    control->setFixedSize(CaptionWidth(caption, 28, 96), 30);
    // Made hidden, and a hidden widget takes no place in the flow, so an action that is not
    // offered for the shown computer leaves no hole between the others.
    control->hide();
    connect(control, &QPushButton::clicked, this, [this, button] { RemoteClick(button); });
    FActionsFlow->addWidget(control);
    return control;
}

QLabel* TDetailPanel::AddRemoteTile(const QString& caption, const QString& hint, int button)
{
    auto* tile = new TRoundLabel(FActions, ThemeActionColor(), 0, 4, ThemeActionHoverColor());
    tile->setText(caption);
    QFont font = tile->font();
    font.setPixelSize(12);
    font.setBold(true);
    tile->setFont(font);
    SetLabelColor(tile, ThemeOnActionColor());
    // The caption is measured in bold, like the font set above. Measured in the normal weight the
    // tile would be too narrow for its text.
    tile->setFixedSize(CaptionWidth(caption, 28, 96, true), 30);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setToolTip(hint);
    tile->OnClick = [this, button] { RemoteClick(button); };
    tile->hide();
    FActionsFlow->addWidget(tile);
    return tile;
}

// ---- tabs and sizing ---------------------------------------------------------------------------

void TDetailPanel::SelectTab(TDetailTab tab)
{
    FTab = tab;
    for (int i = 0; i < DetailTabCount; ++i) {
        // The tabs are checkable but belong to no exclusive group, so a click on the current tab
        // would uncheck it. Setting the state of each button here makes exactly the chosen one
        // checked and its page the shown one.
        FTabs[i]->setChecked(i == int(tab));
        FitTabWidth(FTabs[i]);
        FPages[i]->setVisible(i == int(tab));
    }
    if (FSettings && FSettings->DetailTab != int(tab))
        FSettings->DetailTab = int(tab);
    // The pages share one scroll area, and the place reached on the previous page means nothing on
    // this one.
    FScroll->verticalScrollBar()->setValue(0);
    // SizeFlows returns at once when it is already running, and then does not reach its own
    // FitBody call. The body is therefore fitted separately as well, since the new page has
    // another height.
    SizeFlows();
    FitBody();
}

void TDetailPanel::FitTabWidth(QPushButton* button)
{
    // In units: the tab's font is 12 units whatever the zoom shows.
    const int width = TabButtonWidth(MeasureTextWidth(button->text(), 0, 0, false), 12);
    // Minimum and maximum are both compared, in pixels, with the wanted width. When they already
    // match nothing is set, which spares the tab row a new layout at each tab change.
    if (button->minimumWidth() != ToPixels(width) || button->maximumWidth() != ToPixels(width))
        SetFixedSizeUnits(button, width, 30);
}

void TDetailPanel::SizeFlows()
{
    // Setting heights and moving the title can raise resize events, which come back here through
    // eventFilter. The flag ends that circle; the guard object clears it on each way out,
    // exceptions included.
    if (FSizingFlows || !FBuilt)
        return;
    FSizingFlows = true;
    struct TGuard {
        bool& Flag;
        ~TGuard() { Flag = false; }
    } guard{FSizingFlows};

    // Comes first, because it decides whether the row above the title is shown and how high it is,
    // and the head's height below counts both.
    FitTitle();
    // The flows measure their widgets in pixels; the head keeps units.
    const int actions = UnitsUp(FActionsFlow->Height(0));
    FHeadLayout->SetSize(FActions, actions);
    // The gap belongs to the row's contents: with no buttons shown, the margin goes as well, so
    // that the rows below close up. The warning row is treated the same way.
    FHeadLayout->SetMargins(FActions, QMargins(0, actions > 0 ? 6 : 0, 0, 0));
    const int warnings = UnitsUp(FWarnFlow->Height(0));
    FHeadLayout->SetSize(FWarnRow, warnings);
    FHeadLayout->SetMargins(FWarnRow, QMargins(0, warnings > 0 ? 4 : 0, 0, 0));
    // At least one row is asked for here, as for the suggestions further down.
    const int tabs = UnitsUp(FTabFlow->Height(1));
    FHeadLayout->SetSize(FTabRow, tabs);

    int head = FHeadLayout->SizeOf(FTitleRow);
    if (!FTitleAbove->isHidden())
        head += FHeadLayout->SizeOf(FTitleAbove);
    for (QWidget* row : {FActions, FWarnRow, FTabRow})
        head += FHeadLayout->SizeOf(row) + FHeadLayout->MarginsOf(row).top();
    if (!FSubLine->isHidden())
        head += FHeadLayout->SizeOf(FSubLine);
    FRoot->SetSize(FHead, head);

    const int suggest = UnitsUp(FSuggestFlow->Height(1));
    FBranchBoxLayout->SetSize(FSuggestRow, suggest);
    const int lines = LineCount(FBranchEdit->toPlainText());
    // The memo is measured for its present number of lines, but for no fewer than
    // kBranchLinesShown and no more than 6, and BranchRowHeight sets a lower limit as well. Longer
    // texts scroll inside the memo.
    const int row =
        std::max(BranchRowHeight(lines), UnitsUp(MemoHeight(FBranchEdit, std::clamp(lines, kBranchLinesShown, 6))));
    FBranchBoxLayout->SetSize(FBranchRow, row);
    // Side-docked buttons would stretch over the full height of the row. A bottom margin of the
    // row's height less 30 keeps them 30 high at its top: in a row of 84 the margin is 54.
    for (QPushButton* button : {FBranchSaveButton, FPickButton, FBranchFixButton, FBranchUndoButton})
        FBranchRowLayout->SetMargins(button, QMargins(8, 0, 0, row - 30));
    // Lines of the placement and of the Fix text as they wrap at the box's width.
    const int textWidth = FBranchBox->width();
    // Counts just the line breaks in the text itself. This stands as long as the box has no usable
    // width yet; below, the wrapped height may raise it.
    int placed = int(FBranchPlaced->text().count(QLatin1Char('\n'))) + 1;
    int fixExtra = 0;
    int captionExtra = 0;
    // Before the first layout the box can be almost without width, and text wrapped at that width
    // would give enormous heights. The three measurements wait until there are more than 60 units.
    if (textWidth > ToPixels(60)) {
        auto* caption = FBranchBox->findChild<QLabel*>(QStringLiteral("BranchCaption"), Qt::FindDirectChildrenOnly);
        const int captionHeight = std::max(22, UnitsUp(WrappedTextHeight(caption, textWidth, 0)) + 4);
        FBranchBoxLayout->SetSize(caption, captionHeight);
        captionExtra = captionHeight - 22;
        // Adding 16 before dividing by 17 rounds up to whole lines of 17 units: a wrapped height
        // of 34 gives 2 lines, one of 35 gives 3.
        placed = std::max(placed, (UnitsUp(WrappedTextHeight(FBranchPlaced, textWidth, 0)) + 16) / 17);
        // The text wraps inside the side margins of 8 each, hence the 16. To its height come 12
        // for the margins above and below, 30 for the button row and 4 spare. A text of 70 units
        // needs 116, which is 12 above the base height of 104.
        const int fix = std::max(104, UnitsUp(WrappedTextHeight(FFixLabel, textWidth - ToPixels(16), 0)) + 12 + 30 + 4);
        FBranchBoxLayout->SetSize(FFixBox, fix);
        fixExtra = FFixBox->isHidden() ? 0 : fix - 104;
    }
    // BranchBoxHeight is given the parts that vary, and the two extras are what the caption and
    // the Fix box need beyond their base heights of 22 and 104. With the Fix box hidden its extra
    // is 0, so it leaves no empty space.
    FPageLayouts[int(TDetailTab::dtNotes)]->SetSize(
        FBranchBox,
        BranchBoxHeight(row, placed, suggest, !FBranchPickList->isHidden(), !FFixBox->isHidden()) + fixExtra + captionExtra);

    FitBody();
}

bool TDetailPanel::FitTitle()
{
    // The room the buttons take beside the title, each with its left margin of 8. The window
    // button counts only where it is offered.
    int buttons = FFavButton->width() + ToPixels(8);
    if (!FWindowButton->isHidden())
        buttons += FWindowButton->width() + ToPixels(8);
    const QFontMetrics metrics(FTitle->font());
    const int needed = FTitle->text().isEmpty() ? 0 : metrics.horizontalAdvance(FTitle->text());
    // In a head 400 wide at zoom 1, buttons of 36 and 110 with their gaps take 162 and leave 238.
    // A name of 300 pixels then moves to the row above, where it fits on one line; one of 450 that
    // contains a space wraps there.
    const bool above = needed > FHead->width() - buttons;
    // There, a title of words wider than the panel wraps onto a second line; one long word
    // ends in "…".
    const bool wrap = above && needed > FHead->width() && FTitle->text().contains(QLatin1Char(' '));
    const int height = wrap ? 30 + UnitsUp(metrics.lineSpacing()) : 30;
    bool changed = false;
    // Whether the upper row is hidden also tells where the title is now, so nothing happens while
    // it is in the right place. The title is taken out of its old layout before it is added to the
    // other, since a widget can be managed by one layout at a time.
    if (above != !FTitleAbove->isHidden()) {
        (above ? FTitleRowLayout : FTitleAboveLayout)->removeWidget(FTitle);
        (above ? FTitleAboveLayout : FTitleRowLayout)->Add(FTitle, TAlign::Client);
        FTitleAbove->setVisible(above);
        changed = true;
    }
    if (FTitle->wordWrap() != wrap) {
        FTitle->setWordWrap(wrap);
        // A wrapped title must lose the helper that draws it shortened on one line; deleting a
        // child that was not found does nothing. Going back to one line puts the helper on again
        // through ElideLabel.
        if (wrap)
            delete FTitle->findChild<QObject*>(QStringLiteral("ElidePainter"), Qt::FindDirectChildrenOnly);
        else
            ElideLabel(FTitle);
        changed = true;
    }
    if (FHeadLayout->SizeOf(FTitleAbove) != height) {
        FHeadLayout->SetSize(FTitleAbove, height);
        changed = true;
    }
    // Redraw uses the answer to decide whether the head must be sized again. SizeFlows ignores it,
    // because it adds up the head in any case.
    return changed;
}

int TDetailPanel::PageHeight(TDetailTab tab) const
{
    const int i = int(tab);
    // Client widgets have no size of their own, so they are given a least height here: 230 for the
    // box with tags and description, 200 for others. On the Details page the button row of 30 + 6
    // and the memo of 200 make 236, and with the page's margin of 4 and the 8 below it 248.
    const int content = FPageLayouts[i]->StackedHeight([this](QWidget* w) { return w == FNotesBox ? 230 : 200; });
    return content + FBodyLayout->MarginsOf(FPages[i]).top() + 8;
}

void TDetailPanel::FitBody()
{
    if (!FScroll || !FBody || !FPages[int(FTab)])
        return;
    // The visible area is the viewport, so that a body that fits needs no scroll bar. In
    // units (the viewport's height rounded down): the zoom keeper scales the body.
    const double scale = ContentZoomScale();
    const int viewport = FScroll->viewport()->height();
    // The body is as high as its page needs, or as high as the visible area if that is more, so
    // Client widgets fill the space. Rounding down matters here: a viewport of 601 pixels at a
    // scale of 1.25 gives 480 units, or 600 pixels, and no scroll bar appears for a single pixel.
    const int height = std::max(PageHeight(FTab), scale > 0 ? int(std::floor(viewport / scale + 1e-6)) : viewport);
    // A new body height can show or hide the scroll bar, which resizes the viewport and leads back
    // here through eventFilter. Leaving an equal height alone lets that come to rest.
    if (FBody->minimumHeight() != ToPixels(height) || FBody->maximumHeight() != ToPixels(height))
        SetSizeUnits(FBody, 0, height, QWIDGETSIZE_MAX, height);
}

void TDetailPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PanelResized();
}

bool TDetailPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Each watched widget wraps or fits its text by its own size, so its resize redoes just the
    // heights that depend on it. The event itself is not consumed and goes on to the widget.
    if (event->type() == QEvent::Resize && FBuilt) {
        if (watched == FScroll->viewport())
            FitBody();
        else if (watched == FWarnRow || watched == FTabRow || watched == FActions || watched == FSuggestRow ||
                 watched == FBranchEdit)
            SizeFlows();
        else if (watched == FSecText)
            SizeSecurityText();
        else if (watched == FKeyEdit)
            FitKeyPrompt();
    }
    // Returning true keeps a key that the notes tab has used away from the memo, which would
    // otherwise act on it as well, for instance by starting a new line on Enter.
    if (event->type() == QEvent::KeyPress && watched == FBranchEdit && FBuilt &&
        FNotesTab->BranchEditKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TDetailPanel::PanelResized()
{
    // A panel lower than 420 units drops its sub line, and its warnings are shown in the form for
    // a low panel. Further resizes on the same side of the limit end here, so that dragging the
    // edge does not rebuild the chips at each step.
    const bool low = height() < ToPixels(420);
    if (low == FLow)
        return;
    FLow = low;
    FSubLine->setVisible(!low);
    // With the signature emptied, ShowWarnings can take the findings as new and run SizeFlows. The
    // head needs that even when the chips stay the same, because the sub line has just been shown
    // or hidden.
    FWarnSig.clear();
    ShowWarnings(ComputerStore().Find(FId));
}

// ---- showing a computer ---------------------------------------------------------------------------

void TDetailPanel::ShowComputer(int id)
{
    // Choosing the same computer again must not cost the user what was typed but not saved, so
    // this is treated as a mere refresh. Id 0 goes the full way.
    if (id != 0 && id == FId) {
        Redraw(false);
        return;
    }
    FId = id;
    FSyncroId.clear();
    ForgetFieldsAndKey();
    // These three hold the texts last put into the boxes and are what Redraw compares with to find
    // unsaved edits. They are emptied together with the boxes, so nothing typed for the previous
    // computer counts as an edit of the next one.
    FShownTags.clear();
    FShownDesc.clear();
    FShownBranchTags.clear();
    FTagsEdit->clear();
    FDescMemo->clear();
    FBranchEdit->clear();
    ShowPickList(false);
    ShowFixBox(false);
    FBranchUndoButton->hide();
    // What Undo fix would put back belongs to the previous computer, so it goes together with the
    // button.
    FUndoBranches.clear();

    Redraw(true);
    ShowWork(ComputerStore().Find(FId));
    // The panel is filled from the store's record first and the custom fields are asked for last.
    // Their answer redraws with fresh set to false, so it does not wipe out what the user has
    // begun to type in the meantime.
    if (FId != 0)
        LoadFields();
}

void TDetailPanel::Redraw(bool fresh)
{
    TComputerStore& store = ComputerStore();
    // fresh is true for a newly chosen computer, whose texts replace everything. On a later
    // refresh the boxes that hold unsaved edits are left alone and the Details text keeps its
    // scroll position.
    const JsonValue* record = FId != 0 ? store.Find(FId) : nullptr;
    if (record) {
        const bool favorite = store.IsFavorite(record);
        const bool notInSyncro = JBool(record, u"not_in_syncro");
        FSyncroId = JStr(record, u"syncro_id");
        FFavButton->setText(favorite ? kStarOn : kStarOff);
        FFavButton->setEnabled(true);
        SetLabelText(FTitle, JStr(record, u"name"));
        SetLabelText(FSubLine, SubLineText(record));
        ShowFacts(record);
        ShowWarnings(record);
        ShowSecuritySummary(record);
        FWindowButton->setEnabled(true);
        FFieldsButton->setEnabled(true);

        // A key that was fetched earlier is dropped once the record's key signature has changed,
        // so that a replaced key is not presented as the present one. While a key is still being
        // loaded this waits. RefreshKeyBox at the end brings the key's controls in line.
        if (FBitLockerFor == FId && !FBitLockerLoading && KeySignature(record) != FKeySig)
            ForgetKey();

        SetInfoText(DetailsText(record, favorite, HealthSummary(record, FSettings), IdsText(record)), !fresh);

        // Tags and description are saved by one button, so they count as one edit: a change in
        // either keeps both boxes as they are.
        const bool edited = !fresh && (FTagsEdit->text() != FShownTags || FDescMemo->toPlainText() != FShownDesc);
        if (!edited) {
            const QString tags = TagsTextOf(record);
            if (FTagsEdit->text() != tags)
                FTagsEdit->setText(tags);
            SetBoxText(FDescMemo, BoxText(JStr(record, u"description")));
            // Read back from the widgets rather than taken from the record, since a widget may
            // hold the text in another form; a line edit, for one, keeps no line breaks. Compared
            // with the record's own text, that difference would look like an edit of the user.
            FShownTags = FTagsEdit->text();
            FShownDesc = FDescMemo->toPlainText();
        }
        FNotesBox->setEnabled(true);
        FFieldsButton->setEnabled(!notInSyncro);

        // The branch tags have their own save button and are checked for edits apart from the
        // other two. Both sides go through BranchTagsToLine first, so the comparison is between
        // one-line forms and not between the raw texts of the memo.
        if (fresh || BranchTagsToLine(FBranchEdit->toPlainText()) == BranchTagsToLine(FShownBranchTags)) {
            SetBoxText(FBranchEdit, BoxText(BranchTagsToLines(JStr(record, u"branch_tags"))));
            FShownBranchTags = FBranchEdit->toPlainText();
        }
        FBranchBox->setEnabled(true);
        RefreshBranchPlacement();
        FKeyBox->setEnabled(!notInSyncro);
    } else {
        FSyncroId.clear();
        FFavButton->setText(kStarOff);
        FFavButton->setEnabled(false);
        ShowFacts(nullptr);
        ShowWarnings(nullptr);
        ShowSecuritySummary(nullptr);
        // Has to come after ShowFacts, which empties the title when there is no record. An id that
        // is set but not found means the computer has left the list while it was shown.
        SetLabelText(FTitle, FId != 0 ? QStringLiteral("This computer is no longer in the list")
                                      : QStringLiteral("Select a computer to see its details"));
        FWindowButton->setEnabled(false);
        FFieldsButton->setEnabled(false);
        SetInfoText(FId != 0 ? QStringLiteral("This computer is no longer in the list.")
                             : QStringLiteral("Select a computer to see its details."),
                    false);
        FNotesBox->setEnabled(false);
        FBranchBox->setEnabled(false);
        FKeyBox->setEnabled(false);
        FBranchPlaced->clear();
    }
    // The sizing in ShowWarnings is skipped when the warnings are the same as before, so a longer
    // or shorter name has to ask for it here.
    if (FitTitle())
        SizeFlows();
    FitBody();  // the shown rows and boxes may have changed the page's height
    RefreshRemoteButtons();
    RefreshKeyBox();
    // Listeners are called last, when the panel is up to date. They get null when nothing is
    // selected or the computer is gone.
    if (OnRefresh)
        OnRefresh(record);
}

void TDetailPanel::ShowFacts(const JsonValue* record)
{
    const std::array<QString, FactRowCount> values = FactValues(record);
    for (int r = 0; r < FactRowCount; ++r) {
        SetLabelText(FFactVals[r], values[r]);
        // A hidden row takes no height in the page's layout. The page gets shorter or longer by
        // this, which Redraw takes care of with FitBody at its end.
        FFactRows[r]->setVisible(FactRowShows(r, values[r], record != nullptr));
    }
    if (!record) {
        FTitle->clear();
        FSubLine->clear();
    }
    const QString notes = SyncroNotesOf(record);
    const bool shown = !notes.isEmpty();
    FSyncroTitle->setVisible(shown);
    FSyncroMemo->setVisible(shown);
    SetBoxText(FSyncroMemo, BoxText(notes));
    if (shown)
        FPageLayouts[int(TDetailTab::dtOverview)]->SetSize(FSyncroMemo, SyncroMemoHeight(notes));
}

void TDetailPanel::ShowWarnings(const JsonValue* record)
{
    if (!FWarnRow)
        return;
    const QList<TWarnFinding> findings = WarnFindings(record, FSettings);
    const QString signature = WarnSignature(findings, FLow);
    // Redraw runs for each store notice that concerns this computer. The signature covers the
    // findings and whether the panel is low, so chips are deleted and made anew just when one of
    // these differs.
    if (signature == FWarnSig)
        return;
    FWarnSig = signature;
    FWarnLines.clear();
    for (const TWarnFinding& finding : findings)
        FWarnLines.append(finding.Text);
    // Deleting a child widget also removes its item from the flow, as QLayout reacts to the
    // removed child. No separate clean-up of the layout is needed before the new chips are added.
    qDeleteAll(FWarnRow->findChildren<QLabel*>(Qt::FindDirectChildrenOnly));
    for (const TWarnChip& chip : WarnChips(findings, FLow))
        AddWarnChip(chip);
    SizeFlows();
}

void TDetailPanel::AddWarnChip(const TWarnChip& chip)
{
    auto* label = new TRoundLabel(FWarnRow, HealthLevelColor(chip.Level), ThemeLineColor(), 11);
    label->setText(chip.Caption);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    SetLabelColor(label, ThemeTextColor());
    label->setFixedSize(CaptionWidth(chip.Caption, 20, 40), 22);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(chip.Hint);
    label->setProperty("tab", int(chip.Tab));
    const TDetailTab tab = chip.Tab;
    label->OnClick = [this, tab] { SelectTab(tab); };
    FWarnFlow->addWidget(label);
    // A child made while its parent is already on screen stays hidden until it is shown, and the
    // SizeFlows call that follows the loop counts shown widgets only.
    label->show();
}

void TDetailPanel::ShowSecuritySummary(const JsonValue* record)
{
    const QString text = BoxText(SecuritySummaryText(record));
    SetLabelText(FSecText, text);
    SizeSecurityText();
}

void TDetailPanel::SizeSecurityText()
{
    // The lines the text breaks itself, or those the width wraps it into when more.
    const int height =
        UnitsUp(WrappedTextHeight(FSecText, FSecText->width(), ToPixels(SecurityTextHeight(FSecText->text()))));
    // Setting a height resizes the label, and its resize event leads back here. The second time
    // the height is the same and the circle ends.
    if (FPageLayouts[int(TDetailTab::dtSecurity)]->SizeOf(FSecText) == height)
        return;
    FPageLayouts[int(TDetailTab::dtSecurity)]->SetSize(FSecText, height);
    FitBody();
}

bool TDetailPanel::KeyPromptFits() const
{
    if (FKeyPromptText.isEmpty())
        return true;
    // The room the field's text has: its contents less the frame, the text margins and
    // the two pixels a line edit keeps on each side.
    QStyleOptionFrame option;
    // The option is filled in so that the style can work out the same inner rectangle for the text
    // that it gives the field when drawing it.
    option.initFrom(FKeyEdit);
    option.rect = FKeyEdit->rect();
    option.lineWidth = FKeyEdit->hasFrame() ? FKeyEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, FKeyEdit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = FKeyEdit->style()->subElementRect(QStyle::SE_LineEditContents, &option, FKeyEdit);
    const QMargins margins = FKeyEdit->textMargins();
    // An inner width of 200 without text margins leaves 196 for the prompt. The prompt's own width
    // is rounded up, so a text that is too wide by a fraction of a pixel counts as too long.
    const int room = contents.width() - margins.left() - margins.right() - 2 * 2;
    return std::ceil(QFontMetricsF(FKeyEdit->font()).horizontalAdvance(FKeyPromptText)) <= room;
}

void TDetailPanel::FitKeyPrompt()
{
    if (!FKeyEdit || !FKeyPrompt)
        return;
    // The prompt stands in one place at a time: as the field's placeholder when it fits, otherwise
    // in the label below. An empty prompt counts as fitting, so the label is then hidden.
    const bool fits = KeyPromptFits();
    const QString inField = fits ? FKeyPromptText : QString();
    if (FKeyEdit->placeholderText() != inField)
        FKeyEdit->setPlaceholderText(inField);
    SetLabelText(FKeyPrompt, fits ? QString() : FKeyPromptText);
    TDockLayout* layout = FPageLayouts[int(TDetailTab::dtSecurity)];
    // The page's width is used and not the label's, because a label that is still hidden has not
    // been laid out and its width may be stale.
    const int height =
        fits ? 0 : UnitsUp(WrappedTextHeight(FKeyPrompt, FPages[int(TDetailTab::dtSecurity)]->width(), ToPixels(18)));
    if (FKeyPrompt->isHidden() == fits && layout->SizeOf(FKeyPrompt) == height)
        return;
    layout->SetSize(FKeyPrompt, height);
    FKeyPrompt->setVisible(!fits);
    FitBody();
}

void TDetailPanel::SetInfoText(const QString& text, bool keepPlace)
{
    const QString shown = BoxText(text);
    // Equal text leaves the memo alone, so a selection the user is about to copy and the scroll
    // position outlast a refresh that brings nothing new.
    if (shown == FInfoText)
        return;
    FInfoText = shown;
    if (!keepPlace) {
        FInfo->setPlainText(shown);
        return;
    }
    // setPlainText goes back to the top, so the position is noted before it and set again after
    // it. At this point the scroll range may still be that of an unfinished layout, and a value
    // beyond it would be cut.
    QScrollBar* bar = FInfo->verticalScrollBar();
    const int place = bar->value();
    FInfo->setPlainText(shown);
    bar->setValue(place);
    // Once the memo has laid the new text out, the place is put back again.
    QMetaObject::invokeMethod(
        FInfo,
        [this, alive = FAlive, shown, place] {
            // By the time this runs the panel may be closing, or another text may have been set.
            // The old position is applied just when the same text is still there.
            if (alive->IsAlive() && FInfoText == shown)
                FInfo->verticalScrollBar()->setValue(place);
        },
        Qt::QueuedConnection);
}

QString TDetailPanel::IdsText(const JsonValue* record) const
{
    TFieldIds fields;
    // Fields count as loaded only if they were fetched for the computer shown now. Pending follows
    // the same conditions under which LoadFields sends a request, a positive id and settings, so a
    // computer whose fields are not asked for is not reported as waiting.
    fields.Loaded = FFields && FId != 0 && FFieldsFor == FId;
    fields.Pending = FId > 0 && !fields.Loaded && FSettings;
    if (fields.Loaded) {
        fields.Splashtop = SplashtopUuid();
        fields.RustDesk = FieldValue(FSettings ? FSettings->FieldRustDeskId : QString());
    }
    // The namespace has to be named: inside the class the bare name finds this method and hides
    // the free function.
    return pelidor::IdsText(record, FSyncroId, fields);
}

void TDetailPanel::StoreChanged(int id)
{
    // Id 0 is taken as a change that concerns all computers; another id matters only when it is
    // the one shown.
    if (FId == 0 || (id != 0 && id != FId))
        return;
    Redraw(false);
    // A change to a single computer needs just the redraw. After a general one the work part and
    // the custom fields are brought up to date as well, and the fields' answer then causes a
    // second redraw.
    if (id == 0) {
        RefreshWork(ComputerStore().Find(FId));
        LoadFields();
    }
}

// ---- custom fields, the key and the report ----------------------------------------------------------

void TDetailPanel::LoadFields()
{
    // A copy is needed because FId may already belong to another computer when the answer comes.
    // The request works with the copy alone and does not touch the panel.
    const int id = FId;
    if (id == 0)
        return;
    if (id < 0 || !FSettings) {  // a computer only ScreenConnect knows has no custom fields
        RefreshRemoteButtons();
        return;
    }
    RunApi(
        *FSettings, FAlive,
        [id](TPelidorApi& api) -> std::optional<JsonValue> { return api.GetCustomFields(id); },
        [this, id](JsonValue* answer) {
            // The user has moved on to another computer, whose own request is responsible for the
            // fields.
            if (FId != id)
                return;
            // Without an answer an empty object is stored. The fields then count as loaded, and
            // the Details text no longer reports them as pending.
            FFields = std::make_unique<JsonValue>(answer ? *answer : JsonValue::Object());
            FFieldsFor = id;
            RefreshRemoteButtons();
            Redraw(false);
        },
        FStatus);
}

QString TDetailPanel::FieldValue(const QString& name) const
{
    return CustomFieldValue(FFields.get(), name);
}

QString TDetailPanel::SplashtopUuid() const
{
    return SplashtopUuidOf(FFields.get(), FSettings ? FSettings->FieldSplashtop : QString());
}

QString TDetailPanel::ScreenConnectKey() const
{
    return ScreenConnectKeyOf(ComputerStore().Find(FId), FFields.get(),
                              FSettings ? FSettings->FieldScreenConnect : QString());
}

void TDetailPanel::ForgetFieldsAndKey()
{
    FFields.reset();
    FFieldsFor = 0;
    ForgetKey();
    // Together with the id this lets the next computer start from nothing: a loading mark left
    // over from the previous one would keep Redraw from dropping an outdated key. The field is
    // emptied too, so that no key stays on screen.
    FBitLockerLoading = false;
    if (FKeyEdit)
        FKeyEdit->clear();
}

void TDetailPanel::ForgetKey()
{
    // Clears the key and all that goes with it but leaves the field's text alone. Redraw calls
    // RefreshKeyBox afterwards, and ForgetFieldsAndKey empties the field itself.
    FBitLockerKey.clear();
    FBitLockerFor = 0;
    FRevealed = false;
    FKeySig.clear();
}

// For buttons of the key row only: the cast takes the parent's layout to be a TDockLayout, which
// would be wrong for a button in one of the flow rows.
void TDetailPanel::FitKeyButton(QPushButton* button)
{
    // A caption that changes ("Hide", "History (3)") keeps the button as wide as it needs.
    if (auto* row = static_cast<TDockLayout*>(button->parentWidget()->layout()))
        row->SetSize(button, CaptionWidth(button->text(), 28, 64));
}

int TDetailPanel::KeyHistoryCount()
{
    return KeyHistoryCountOf(ComputerStore().Find(FId));
}

void TDetailPanel::ShowSyncroFields()
{
    const JsonValue* record = ComputerStore().Find(FId);
    if (!record) {
        Status(QStringLiteral("Select a computer first."), true);
        return;
    }
    // Token and subdomain are copied here and captured by value, so the background work reads
    // neither the settings nor the panel while the user may be changing them.
    const QString token = FSettings ? FSettings->SyncroToken : QString();
    const QString subdomain = FSettings ? FSettings->SyncroSubdomain : QString();
    if (token.isEmpty() || TrimText(subdomain).isEmpty()) {
        Status(QStringLiteral("Enter the Syncro subdomain and token in Settings first."), true);
        return;
    }
    bool isNumber = false;
    qint64 assetId = JStr(record, u"syncro_id").toLongLong(&isNumber);
    // The number can be anything after a failed conversion as far as this method is concerned, so
    // 0 is set openly and handed to the report.
    if (!isNumber)
        assetId = 0;
    const QString name = JStr(record, u"name");
    Status(QStringLiteral("Reading the Syncro fields of ") + name + QStringLiteral("..."), false);
    RunInBackground(
        FAlive,
        [subdomain, token, assetId]() -> std::optional<JsonValue> {
            JsonValue result = JsonValue::Object();
            // A failed read still ends in a result, with the message as text and ok set to false,
            // so the user gets to see the reason. An abort is passed on and does not turn into
            // such a message.
            try {
                result.Add(QStringLiteral("text"), JsonValue::String(SyncroAssetReport(subdomain, token, assetId)));
                result.Add(QStringLiteral("ok"), JsonValue::Bool(true));
            } catch (const EAbort&) {
                throw;
            } catch (const std::exception& e) {
                // Starts over, because the text may already have been added before the error came,
                // and the result should hold each name once.
                result = JsonValue::Object();
                result.Add(QStringLiteral("text"),
                           JsonValue::String(QStringLiteral("Could not read the fields: ") + ExceptionMessage(e)));
                result.Add(QStringLiteral("ok"), JsonValue::Bool(false));
            }
            return result;
        },
        [this, name](JsonValue* result) {
            // Runs for success and failure alike: the text, be it the report or the error, is
            // copied and shown, and ok just picks the status line. The window's title uses the
            // captured name, so it is right even if another computer has been selected since.
            const QString text = JStr(result, u"text");
            CopyText(text);
            ShowTextWindow(QStringLiteral("Syncro fields of ") + name, text);
            if (JBool(result, u"ok"))
                Status(QStringLiteral("Syncro fields copied to the clipboard. Paste them into the chat."), false);
            else
                Status(QStringLiteral("Could not read the Syncro fields."), true);
        },
        nullptr);
}

// ---- small operations --------------------------------------------------------------------------------

void TDetailPanel::SettingsChanged()
{
    RefreshRemoteButtons();
    RefreshKeyBox();
}

void TDetailPanel::Status(const QString& text, bool isError)
{
    if (FStatus)
        FStatus(text, isError);
}

void TDetailPanel::FavoriteClick()
{
    if (FId == 0)
        return;
    // An error becomes a message in the status line. It must not leave this click handler, since
    // Qt does not support exceptions passing through its event loop.
    try {
        TComputerStore& store = ComputerStore();
        store.SetFavorite(FId, !store.IsFavorite(FId));
    } catch (const std::exception& e) {
        Status(ExceptionMessage(e), true);
    }
}

void TDetailPanel::OpenWindowClick()
{
    if (FId != 0 && OnOpenWindow)
        OnOpenWindow(FId);
}

// ---- filled in by later work on the panel ------------------------------------------------------------

void TDetailPanel::ShowWork(const JsonValue* record)
{
    // For a newly chosen computer; RefreshWork below serves a general change of the store while
    // the same computer stays on show.
    FWork->ShowFor(record);
}

void TDetailPanel::RefreshWork(const JsonValue* record)
{
    FWork->Refresh(record);
}
// ---- the Notes tab (NotesTab.cpp) ---------------------------------------------------------------------

void TDetailPanel::RefreshBranchPlacement() { FNotesTab->RefreshBranchPlacement(); }
// The buttons are connected to methods of the panel, and these pass the call to the notes tab,
// which works on the panel's widgets.
void TDetailPanel::SaveNotesClick() { FNotesTab->SaveNotesClick(); }
void TDetailPanel::SaveBranchTags() { FNotesTab->SaveBranchTags(); }
void TDetailPanel::PickClick() { FNotesTab->PickClick(); }
void TDetailPanel::FixClick() { FNotesTab->FixClick(); }
void TDetailPanel::UndoFixClick() { FNotesTab->UndoFixClick(); }
void TDetailPanel::FixUseClick() { FNotesTab->FixUseClick(); }
void TDetailPanel::FixCancelClick() { ShowFixBox(false); }
void TDetailPanel::SuggestionClick(int index) { FNotesTab->SuggestionClick(index); }
void TDetailPanel::PickListItemClick(int row) { FNotesTab->PickListItemClick(row); }
void TDetailPanel::BranchEditChanging() { FNotesTab->BranchEditChanging(); }

void TDetailPanel::ShowPickList(bool show)
{
    // The list's height is part of the branch box, so showing or hiding it changes the height of
    // the box and of the page. SizeFlows reckons both anew.
    FBranchPickList->setVisible(show);
    SizeFlows();
}

// The cast rests on BuildBranchBox, which makes this box a TRoundLabel behind a more general
// pointer; a box of another type would have to change both places. The height is worked out after
// the visibility is set, because a hidden box is not counted.
void TDetailPanel::ShowFixBox(bool show)
{
    // In the colours of the look now in use; it stands directly above the suggestion row.
    static_cast<TRoundLabel*>(FFixBox)->SetColors(ThemeCardColor(), ThemeAccentColor());
    SetLabelColor(FFixLabel, ThemeTextColor());
    FFixBox->setVisible(show);
    SizeFlows();
}

}  // namespace pelidor
