// The page frame of the main window: the menu panel, the page headers, the covers over
// the computer pages, page switching and the page history.

#include "app/MainForm.h"
#include "app/MainFormState.h"
#include "app/EmbeddedPages.h"
#include "app/LookPass.h"
#include "look/Gloss.h"
#include "look/IconGlyphs.h"
#include "look/InterfaceFonts.h"
#include "app/shell/TopBar.h"
#include "app/shell/WindowPad.h"
#include "app/PageFrame.h"
#include "app/settings/SettingsPage.h"
#include "app/menus/PopupMenu.h"

#include "computers/ComputerStore.h"
#include "computers/NextVisit.h"
#include "core/Api.h"
#include "core/Basics.h"
#include "core/ServerState.h"
#include "look/SearchHelp.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/Errors.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace pelidor {

namespace {

QString CountText(int count)
{
    return count == 1 ? QStringLiteral("1 computer") : QString::number(count) + QStringLiteral(" computers");
}

// The Next-visit badge: its number, its width in units and its colours. On a pressed
// glossy menu button, which is painted in the badge's own colour, fill and number swap.
struct TMenuBadge {
    QString Text;
    int Width = 22;
    TAlphaColor Fill = 0;
    TAlphaColor TextColor = 0;
};

TMenuBadge MenuBadgeLook(int count, bool onPressedGloss)
{
    TMenuBadge badge;
    badge.Text = BadgeText(count);
    badge.Width = int(std::ceil(MeasureTextWidth(badge.Text, 10, 18, true)));
    badge.Fill = onPressedGloss ? ThemeBadgeTextColor() : ThemeBadgeColor();
    badge.TextColor = onPressedGloss ? ThemeBadgeColor() : ThemeBadgeTextColor();
    return badge;
}

// "3 open Next visit items at 2 customers. ", one and many in their own forms.
QString OpenVisitsHint(int items, int customers)
{
    return QStringLiteral("%1 open Next visit %2 at %3 %4. ")
        .arg(items)
        .arg(items == 1 ? QStringLiteral("item") : QStringLiteral("items"))
        .arg(customers)
        .arg(customers == 1 ? QStringLiteral("customer") : QStringLiteral("customers"));
}

// A glossy page title whose text or font changed fits the room above it again
// (KeepPageTitlesClearOf): the change asks the title's bar to lay itself out anew.
class TTitleRoomWatch final : public QObject {
public:
    TTitleRoomWatch(QWidget* bar, TMainForm& form) : QObject(bar), FForm(form) { bar->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            FForm.FitPageTitleRooms();
        return false;
    }

private:
    TMainForm& FForm;
};

// Keeps a Windows 11 page header as high as its description's lines need at the header's
// width: the description wraps instead of being cut (its layout gives it the height of its
// lines, at least its row), and the header grows by what those lines need beyond their row
// (FluentHeaderHeights). It measures again when the description's width or font changes (a
// zoom step changes both) and when the interface fonts change. Only the header's own height
// is set here: the zoom keeper sends those events while it sets the description's font and
// sizes, and a size of the description set meanwhile would be taken for new units.
class THeaderFit final : public QObject {
public:
    THeaderFit(QWidget* box, QLabel* description) : QObject(box), FBox(box), FDescription(description)
    {
        description->installEventFilter(this);
        connect(&UiFontsBroadcaster(), &TUiFontsBroadcaster::UiFontsChangedMessage, this, &THeaderFit::Fit);
        // One row until the description has its width.
        SetHeight(FluentHeaderHeights(UiFontRatio(upPageTitle), 0).Header);
    }

    void Fit()
    {
        // The lines at the width the label has, in units of the font it shows now.
        const double fontScale = FontZoomScale(FDescription);
        const int width = int(std::lround(FDescription->width() * fontScale / WidgetZoomScale(FDescription)));
        const int text = int(std::ceil(FDescription->heightForWidth(width) / fontScale - 0.01));
        SetHeight(FluentHeaderHeights(UiFontRatio(upPageTitle), text).Header);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Resize || type == QEvent::FontChange || type == QEvent::StyleChange)
            Fit();
        return false;
    }

private:
    void SetHeight(int units)
    {
        if (MinimumSizeUnits(FBox).height() != units || MaximumSizeUnits(FBox).height() != units)
            SetSizeUnits(FBox, 0, units, QWIDGETSIZE_MAX, units);
    }

    QWidget* FBox;
    QLabel* FDescription;
};

// The explanation of a cover: its one item at the left, with the layout's right margin kept
// free beside it while the item keeps at least `keep` units; in a narrower row the margin
// gives way first.
class TRoomAtRightLayout final : public QLayout {
public:
    TRoomAtRightLayout(QWidget* parent, int room, int keep) : QLayout(parent), FKeep(keep)
    {
        setContentsMargins(0, 0, room, 0);
    }
    ~TRoomAtRightLayout() override { delete FItem; }

    void addItem(QLayoutItem* item) override
    {
        delete FItem;
        FItem = item;
    }
    int count() const override { return FItem ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? FItem : nullptr; }
    QLayoutItem* takeAt(int index) override { return index == 0 ? std::exchange(FItem, nullptr) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    QSize sizeHint() const override
    {
        const QSize hint = FItem ? FItem->sizeHint() : QSize(0, 0);
        return {hint.width() + contentsMargins().right(), hint.height()};
    }
    QSize minimumSize() const override { return FItem ? FItem->minimumSize() : QSize(0, 0); }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (!FItem)
            return;
        const int width = std::max(std::min(rect.width(), ToPixels(FKeep)), rect.width() - contentsMargins().right());
        FItem->setGeometry(QRect(rect.x(), rect.y(), width, rect.height()));
    }

private:
    QLayoutItem* FItem = nullptr;
    int FKeep;
};

// The buttons of a cover: side by side in one line of `line` units below the top margin,
// each at its own size and centred in the line; where the line is too narrow for all of
// them, one under the other, a line each.
class TButtonLineLayout final : public QLayout {
public:
    TButtonLineLayout(QWidget* parent, int top, int spacing, int line) : QLayout(parent), FLine(line)
    {
        setContentsMargins(0, top, 0, 0);
        setSpacing(spacing);
    }
    ~TButtonLineLayout() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { FItems << item; }
    int count() const override { return int(FItems.size()); }
    QLayoutItem* itemAt(int index) const override { return FItems.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return Place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return {OneLineWidth(), Place(QRect(0, 0, OneLineWidth(), 0), false)}; }
    QSize minimumSize() const override
    {
        int width = 0;
        for (QLayoutItem* item : FItems)
            if (!item->isEmpty())
                width = std::max(width, item->sizeHint().width());
        return {width, Place(QRect(0, 0, OneLineWidth(), 0), false)};
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        Place(rect, true);
    }

private:
    int OneLineWidth() const
    {
        int width = 0;
        for (QLayoutItem* item : FItems)
            if (!item->isEmpty())
                width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        return width;
    }
    // The height used at the rectangle's width; the items are placed when apply is true.
    // One under the other, each takes its own height, and the first stays where the line
    // would hold it.
    int Place(const QRect& rect, bool apply) const
    {
        const bool oneLine = OneLineWidth() <= rect.width();
        const int line = ToPixels(FLine);
        int tallest = 0;
        for (QLayoutItem* item : FItems)
            if (!item->isEmpty())
                tallest = std::max(tallest, item->sizeHint().height());
        const int lineHeight = std::max(line, tallest);
        const int inset = oneLine ? 0 : std::max(0, (line - tallest) / 2);
        int x = rect.x();
        int y = rect.y() + contentsMargins().top() + inset;
        bool first = true;
        for (QLayoutItem* item : FItems) {
            if (item->isEmpty())
                continue;
            if (!first) {
                if (oneLine)
                    x += spacing();
                else
                    y += tallest + spacing();
            }
            first = false;
            const QSize hint = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(x, y, hint.width(), oneLine ? lineHeight : hint.height()));
            if (oneLine)
                x += hint.width();
        }
        if (first)
            return contentsMargins().top();
        return y + (oneLine ? lineHeight : tallest + inset) - rect.y();
    }

    QList<QLayoutItem*> FItems;
    int FLine;
};

}  // namespace

// ---- the menu panel -------------------------------------------------------------

void TMainForm::BuildPlainMenu()
{
    // In the Windows 11 look the panel is a rounded card with a thin border that keeps
    // 10 from the window's left, top and bottom edges: it lies in a room with those margins.
    QWidget* room = FState->FBody;
    if (IsFluentLook()) {
        room = new QWidget(FState->FBody);
        room->setObjectName(QStringLiteral("MenuPanelRoom"));
        auto* roomLayout = new QHBoxLayout(room);
        roomLayout->setContentsMargins(10, 10, 0, 10);
        roomLayout->setSpacing(0);
    }
    auto* panel = new QWidget(room);
    panel->setObjectName(QStringLiteral("MenuPanel"));
    panel->setFixedWidth(226);
    if (IsFluentLook()) {
        panel->setAttribute(Qt::WA_StyledBackground, true);
        panel->setStyleSheet(QStringLiteral("QWidget#MenuPanel { background-color: %1; border: 1px solid %2; "
                                            "border-radius: 8px; }")
                                 .arg(ToQColor(ThemeWindowColor()).name(), ToQColor(GlossShadeColor(12)).name()));
        room->layout()->addWidget(panel);
    } else {
        FillBackground(panel, ThemeWindowColor());
    }
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 16, 12, 16);
    layout->setSpacing(4);

    auto* top = new QWidget(panel);
    top->setFixedHeight(44);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    FState->FMenuTitle = NewLabel(top, QStringLiteral("Pelidorion"), 20, ThemeAccentColor(), true);
    FState->FMenuTitle->setFixedHeight(44);
    FState->FMenuTitle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FState->FMenuTitle->setToolTip(QStringLiteral("Pelidorion. Drag the top of the window to move it."));
    topLayout->addWidget(FState->FMenuTitle, 1);
    FState->FMenuFold = new QPushButton(QStringLiteral("\u2261"), top);
    FState->FMenuFold->setObjectName(QStringLiteral("MenuFold"));
    FState->FMenuFold->setFixedSize(32, 32);
    FState->FMenuFold->setFocusPolicy(Qt::NoFocus);
    connect(FState->FMenuFold, &QPushButton::clicked, this, [this] { MenuFoldClick(); });
    if (!IconFontText(0xE700).isEmpty()) {
        FState->FMenuFold->setText(QString());
        SetButtonIcon(FState->FMenuFold, 0xE700);
        SetButtonIconOnly(FState->FMenuFold, true);
    }
    topLayout->addWidget(FState->FMenuFold);
    layout->addWidget(top);
    layout->addSpacing(12);

    FState->FMenuButtons.clear();
    for (int i = 0; i < piPageCount; ++i)
        FState->FMenuButtons << nullptr;
    for (int position = 0; position < piPageCount; ++position) {
        const int index = PageAtMenuPosition(position);
        auto* button = new QPushButton(PageTitle(index), panel);
        button->setObjectName(QStringLiteral("Menu") + PageTitle(index));
        button->setCheckable(true);
        button->setFixedHeight(40);
        button->setFocusPolicy(Qt::NoFocus);
        button->setProperty("Tag", index);
        button->setToolTip(MenuHint(index));
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
        connect(button, &QPushButton::clicked, this, [this, index] {
            QMetaObject::invokeMethod(
                this, [this] { MarkMenuButton(FState->FTabs ? FState->FTabs->currentIndex() : -1); }, Qt::QueuedConnection);
            MenuGo(index);
        });
        layout->addWidget(button);
        SetButtonIcon(button, PageIconGlyph(index), true);
        TrackUiText(button, upMenu, 12);
        TrackUiSize(button, upMenu, 0, 40);
        if (IsGlossLook())
            GlossMenu(button);
        else if (IsFluentLook())
            GlossFluentMenu(button);
        FState->FMenuButtons[index] = button;
    }
    layout->addStretch(1);

    // The Next-visit badge on the Customers button.
    QPushButton* customers = FState->FMenuButtons[piCustomers];
    FState->FMenuBadge = new QWidget(customers);
    FState->FMenuBadge->setObjectName(QStringLiteral("MenuBadge"));
    FState->FMenuBadge->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    FState->FMenuBadge->setAttribute(Qt::WA_StyledBackground, true);
    // Sizes in units, so the number and its pill grow together at every zoom.
    SetFixedSizeUnits(FState->FMenuBadge, 22, 18);
    FState->FMenuBadgeText = NewLabel(FState->FMenuBadge, QString(), 11, ThemeBadgeTextColor(), true);
    FState->FMenuBadgeText->setAlignment(Qt::AlignCenter);
    SetSizeUnits(FState->FMenuBadgeText, 0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* badgeLayout = new QHBoxLayout(FState->FMenuBadge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(FState->FMenuBadgeText);
    FState->FMenuBadge->hide();
    // The pressed glossy button is the badge's own colour: the badge turns over with it.
    connect(customers, &QPushButton::toggled, this, [this] { UpdateMenuBadge(); });
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, [this](bool settled) {
        if (settled)
            UpdateMenuBadge();
    });

    static_cast<QHBoxLayout*>(FState->FBody->layout())->insertWidget(0, room == FState->FBody ? panel : room);
    FState->FMenuPanel = panel;
    ApplyMenuFold();
}

void TMainForm::ApplyMenuFold()
{
    if (!FState->FMenuPanel)
        return;
    const bool collapsed = FState->FSettings->MenuCollapsed;
    FState->FMenuPanel->setUpdatesEnabled(false);
    const int pad = collapsed ? 8 : 12;
    FState->FMenuPanel->layout()->setContentsMargins(pad, 16, pad, 16);
    FState->FMenuPanel->setFixedWidth(collapsed ? 56 : 226);
    if (FState->FMenuTitle)
        FState->FMenuTitle->setVisible(!collapsed);
    ShowWindowPad(*this);
    if (FState->FMenuFold) {
        FState->FMenuFold->setFixedWidth(collapsed ? 40 : 32);
        FState->FMenuFold->setToolTip(collapsed ? QStringLiteral("Show the menu with words (the menu shows only icons now)")
                                        : QStringLiteral("Fold the menu so it shows only icons, for more room on the page"));
    }
    for (int i = 0; i < FState->FMenuButtons.size(); ++i) {
        QPushButton* button = FState->FMenuButtons[i];
        // The buttons are made unfolded: one that shows its page's name already needs no
        // new caption or style sheet (each new sheet styles the button again).
        if (!button || (!collapsed && button->text() == PageTitle(i)))
            continue;
        const bool icon = ButtonIconLabel(button) != nullptr;
        SetButtonIconOnly(button, collapsed);
        if (collapsed) {
            button->setText(icon ? QString() : PageTitle(i).left(1));
            button->setToolTip(PageTitle(i) + QStringLiteral(": ") + MenuHint(i));
            button->setStyleSheet(QStringLiteral("text-align: center; padding: 0px;"));
        } else {
            button->setText(PageTitle(i));
            button->setToolTip(MenuHint(i));
            button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
        }
    }
    FState->FMenuPanel->setUpdatesEnabled(true);
    QMetaObject::invokeMethod(this, [this] { UpdateMenuBadge(); }, Qt::QueuedConnection);
}

void TMainForm::MenuFoldClick()
{
    FState->FSettings->MenuCollapsed = !FState->FSettings->MenuCollapsed;
    try {
        SaveSettings(true);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Saving the menu fold"), e);
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            try {
                ApplyMenuFold();
            } catch (const std::exception& e) {
                ReportError(QStringLiteral("Folding the menu"), e);
            }
        },
        Qt::QueuedConnection);
}

void TMainForm::UpdateMenuBadge()
{
    if (!FState->FMenuBadge || FState->FMenuButtons.size() < piPageCount || !FState->FMenuButtons[piCustomers])
        return;
    try {
        qint32 customers = 0;
        const qint32 n = OpenVisitCounts(customers);
        QPushButton* button = FState->FMenuButtons[piCustomers];
        const bool collapsed = FState->FSettings->MenuCollapsed;
        FState->FMenuBadge->setVisible(n > 0);
        if (n > 0) {
            const TMenuBadge badge = MenuBadgeLook(n, IsGlossLook() && button->isChecked());
            FState->FMenuBadgeText->setText(badge.Text);
            SetLabelColor(FState->FMenuBadgeText, badge.TextColor);
            // Its own sheet: the button's padding for its caption would cascade onto the number.
            FState->FMenuBadgeText->setStyleSheet(
                QStringLiteral("padding: 0px; margin: 0px; border: none; background: transparent; color: %1;")
                    .arg(ToQColor(badge.TextColor).name()));
            FState->FMenuBadge->setStyleSheet(QStringLiteral("#MenuBadge { background: %1; border-radius: %2px; }")
                                          .arg(ToQColor(badge.Fill).name())
                                          .arg(ToPixels(18) / 2));  // never past half its height
            SetFixedSizeUnits(FState->FMenuBadge, badge.Width, 18);
            const int width = ToPixels(badge.Width);
            const int height = ToPixels(18);
            if (collapsed)
                FState->FMenuBadge->move(button->width() - width + ToPixels(2), -ToPixels(2));
            else
                FState->FMenuBadge->move(button->width() - width - ToPixels(8), (button->height() - height) / 2);
            FState->FMenuBadge->raise();
        }
        button->setToolTip(n >= 1 ? OpenVisitsHint(n, customers) + MenuHint(piCustomers)
                           : collapsed ? QStringLiteral("Customers: ") + MenuHint(piCustomers)
                                       : MenuHint(piCustomers));
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("The number on Customers"), e);
    }
}

void TMainForm::RefreshButtonIcons(bool shownOnly)
{
    try {
        if (MainFormParts().LookPass)
            RunLookPass(*this, shownOnly);
        // Buttons whose fixed width the fonts and the look's padding outgrew get wider.
        if (shownOnly)
            for (QAbstractButton* button : ShownButtons(this))
                FitButtonWidths(button);
        else if (!IsPopOut())
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window == this || window->isVisible())
                    FitButtonWidths(window);
    } catch (const std::exception& e) {
        if (FState->FIconTimer)
            FState->FIconTimer->stop();
        ReportError(QStringLiteral("Button icons"), e);
    }
}

// ---- pages ---------------------------------------------------------------------

QWidget* TMainForm::AddPage(const QString& title)
{
    auto* tab = new QWidget(FState->FTabs);
    tab->setObjectName(QStringLiteral("Page") + QString(title).remove(QLatin1Char(' ')));
    FillBackground(tab, ThemePanelColor());
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel* header = nullptr;
    if (IsFluentLook()) {
        // 64 for the two lines, with the room above and below outside it; the description
        // wraps onto more lines where the page is narrow, and the header grows with them.
        auto* box = new QWidget(tab);
        box->setObjectName(QStringLiteral("PageHeader"));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(24, 14, 0, 8);
        boxLayout->setSpacing(0);
        header = NewLabel(box, title, 26, ThemeTextColor(), true);
        header->setFixedHeight(40);
        TrackUiText(header, upPageTitle, 26, true);
        TrackUiSize(header, upPageTitle, 0, 40);
        boxLayout->addWidget(header);
        QLabel* description = NewLabel(box, PageDescription(title), 13, ThemeMutedTextColor(), false);
        description->setObjectName(QStringLiteral("PageDescription"));
        description->setWordWrap(true);
        description->setMinimumHeight(22);
        description->setMaximumHeight(QWIDGETSIZE_MAX);
        description->setContentsMargins(1, 0, 0, 0);
        description->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        description->setToolTip(PageDescription(title));
        boxLayout->addWidget(description);
        boxLayout->addStretch(1);
        new THeaderFit(box, description);
        layout->addWidget(box);
    } else if (IsGlossLook()) {
        // The title on a glossy bar, centred in it above its shadow line. The bar lies in the
        // band of the top bar's pieces; the room above the title (empty unless the title would
        // reach under one of them) is sized by KeepPageTitlesClearOf.
        auto* bar = new QWidget(tab);
        bar->setObjectName(QStringLiteral("PageTitleBar"));
        auto* barLayout = new QVBoxLayout(bar);
        barLayout->setContentsMargins(0, 0, 0, 0);
        barLayout->setSpacing(0);
        auto* room = new QWidget(bar);
        room->setObjectName(QStringLiteral("PageTitleRoom"));
        room->setFixedHeight(0);
        room->hide();
        barLayout->addWidget(room);
        header = NewLabel(bar, title, 24, ThemeTextColor(), true);
        header->setFixedHeight(56);
        TrackUiText(header, upPageTitle, 24, true);
        TrackUiSize(header, upPageTitle, 0, 56);
        header->setContentsMargins(24, 0, 0, 3);
        barLayout->addWidget(header);
        GlossBar(bar);
        new TTitleRoomWatch(bar, *this);
        layout->addWidget(bar);
        layout->addSpacing(10);
    } else {
        header = NewLabel(tab, title, 24, ThemeTextColor(), true);
        header->setFixedHeight(64);
        TrackUiText(header, upPageTitle, 24, true);
        TrackUiSize(header, upPageTitle, 0, 64);
        header->setContentsMargins(24, 16, 0, 0);
        layout->addWidget(header);
    }
    header->setObjectName(QStringLiteral("PageTitle"));
    header->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    header->setToolTip(title);
    FState->FPageHeader = header;
    FState->FPageHeaders << header;
    FState->FTabs->addTab(tab, title);
    return tab;
}

void TMainForm::KeepPageTitlesClearOf(const QList<QRect>& taken)
{
    FState->FTitleTaken = taken;
    FitPageTitleRooms();
}

void TMainForm::FitPageTitleRooms()
{
    QWidget* root = ZoomRoot();
    if (!root)
        return;
    const double scale = ContentZoomScale();
    for (QLabel* title : std::as_const(FState->FPageHeaders)) {
        QWidget* bar = title ? title->parentWidget() : nullptr;
        QWidget* room =
            bar ? bar->findChild<QWidget*>(QStringLiteral("PageTitleRoom"), Qt::FindDirectChildrenOnly) : nullptr;
        if (!room)
            continue;
        // The ink of the title's text where it stands without the room: at the bar's top,
        // centred in the title's height as the label draws it.
        const QPoint top = bar->mapTo(root, QPoint(0, 0));
        const QFontMetrics metrics = title->fontMetrics();
        const QRect contents = title->contentsRect();
        const int baseline = contents.top() + (contents.height() - metrics.height()) / 2 + metrics.ascent();
        QRect ink = metrics.tightBoundingRect(title->text()).translated(top + QPoint(contents.left(), baseline));
        ink.setRight(std::min(ink.right(), top.x() + bar->width() - 1));
        // Moved down, the ink keeps 2 units below the lowest piece it would reach under.
        int below = 0;
        for (const QRect& piece : std::as_const(FState->FTitleTaken))
            if (piece.intersects(ink))
                below = std::max(below, piece.y() + piece.height() - ink.y());
        const int units = below > 0 ? int(std::ceil(below / scale)) + 2 : 0;
        if (units == MinimumSizeUnits(room).height())
            continue;
        SetSizeUnits(room, 0, units, QWIDGETSIZE_MAX, units);
        room->setVisible(units > 0);
    }
}

QWidget* TMainForm::AddPageBody(QWidget* tab)
{
    auto* body = new QWidget(tab);
    body->setObjectName(QStringLiteral("PageBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 0, 24, 16);
    layout->setSpacing(8);
    static_cast<QVBoxLayout*>(tab->layout())->addWidget(body, 1);
    return body;
}

void TMainForm::BuildPlainPage(const QString& title)
{
    QWidget* tab = AddPage(title);
    QWidget* body = AddPageBody(tab);
    if (title == PageTitle(piToday) || title == PageTitle(piComputers)) {
        QLabel* count = NewLabel(body, QString(), 14, ThemeMutedTextColor(), false);
        count->setObjectName(QStringLiteral("ComputerCount"));
        body->layout()->addWidget(count);
        FState->FCountLabels << count;
    }
    static_cast<QVBoxLayout*>(body->layout())->addStretch(1);
    FillCountLabels();
}

void TMainForm::FillCountLabels()
{
    if (FState->FCountLabels.isEmpty())
        return;
    QString text;
    if (ComputerStore().HasData()) {
        const JsonValue* list = ComputerStore().Computers();
        text = CountText(list ? int(list->Count()) : 0);
    }
    for (QLabel* label : FState->FCountLabels)
        label->setText(text);
}

void TMainForm::ShowPage(int index)
{
    if (!FState->FTabs)
        return;
    if (IsPopOut()) {
        if (index != FState->FSoloPage) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* form = dynamic_cast<TMainForm*>(top);
                if (form && !form->IsPopOut()) {
                    form->ShowFromTray();
                    form->ShowPage(index);
                    break;
                }
            }
        }
        return;
    }
    QElapsedTimer watch;
    watch.start();
    const bool leavingSettings = FState->FTabs->currentIndex() == piSettings;
    if (index < 0 || index >= FState->FTabs->count())
        return;
    if (!PageUsable(index))
        index = FirstUsablePage();
    EnsurePage(index);
    try {
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Menu"), e);
    }
    if (index != FState->FTabs->currentIndex())
        RememberPlace();
    FState->FTabs->setCurrentIndex(index);
    MarkMenuButton(index);
    if (index != piSettings && index != FState->FSettings->LastPage) {
        FState->FSettings->LastPage = index;
        try {
            SaveSettings(false);
        } catch (const std::exception& e) {
            ReportError(QStringLiteral("Saving the last page"), e);
        }
    }
    if (FState->FTabs->currentIndex() != index)
        LogLine(QStringLiteral("Menu: page %1 did not open, still on %2").arg(index).arg(PageTitle(FState->FTabs->currentIndex())));
    if (leavingSettings && index != piSettings) {
        // The Settings page takes its text boxes over when it is left.
        QMetaObject::invokeMethod(
            this,
            [this] {
                try {
                    FState->FParts->ApplySettingsPage(*this);
                    Q_EMIT FState->FEvents->DetailSettingsChanged();
                } catch (const std::exception& e) {
                    ReportError(QStringLiteral("Applying settings"), e);
                }
            },
            Qt::QueuedConnection);
    }
    const QString title = PageTitle(index);
    try {
        switch (index) {
        case piToday: RefreshToday(); break;
        case piComputers:
        case piAlerts:
            if (!ComputerStore().HasData())
                RefreshComputersUnlessReading();
            else if (index == piAlerts)
                RunPart(MainFormParts().FillAlerts);
            break;
        default: break;
        }
        Q_EMIT FState->FEvents->PageShown(index);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Showing the page"), e);
    }
    auto shared = std::make_shared<QElapsedTimer>(watch);
    QMetaObject::invokeMethod(
        this,
        [this, title, shared] {
            LogIfSlow(QStringLiteral("Opening the ") + title + QStringLiteral(" page"), shared->elapsed());
        },
        Qt::QueuedConnection);
}

void TMainForm::MenuGo(int index)
{
    QMetaObject::invokeMethod(this, [this, index] { ShowPage(index); }, Qt::QueuedConnection);
}

void TMainForm::MarkMenuButton(int index)
{
    for (int i = 0; i < FState->FMenuButtons.size(); ++i)
        if (FState->FMenuButtons[i])
            FState->FMenuButtons[i]->setChecked(i == index);
}

bool TMainForm::PageUsable(int index) const
{
    return PageAllowed(index);
}

bool TMainForm::PageAllowed(int index) const
{
    if (!FState->FTabs || index < 0 || index >= FState->FTabs->count())
        return false;
    switch (index) {
    case piToday:
    case piComputers:
    case piAlerts:
    case piCustomers: return FState->FSettings->HasMsp();
    case piApps:
    case piDocuments: return FState->FSettings->HasOffice();
    default: return true;
    }
}

int TMainForm::FirstUsablePage() const
{
    const int count = FState->FTabs ? FState->FTabs->count() : 0;
    for (int i = 0; i < count; ++i)
        if (PageUsable(i))
            return i;
    return count - 1;
}

void TMainForm::ShowSettingsTab(int tab)
{
    if (IsPopOut()) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<TMainForm*>(top);
            if (form && !form->IsPopOut()) {
                form->ShowFromTray();
                form->ShowSettingsTab(tab);
                return;
            }
        }
        return;
    }
    EnsurePage(piSettings);  // the page selects the tab, so it must be there
    FState->FSetTab = tab;
    FState->FParts->SelectSettingsTab(*this, tab);
    MenuGo(piSettings);
}

// ---- covers over the computer pages ----------------------------------------------

void TMainForm::AddConnectCover(QWidget* tab)
{
    if (!tab)
        return;
    auto* cover = new QWidget(tab);
    cover->setObjectName(QStringLiteral("ConnectCover"));
    FillBackground(cover, ThemePanelColor());
    cover->setToolTip(QStringLiteral("This page needs the Pelidorion server"));
    auto* outer = new QVBoxLayout(cover);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(cover);
    outer->addWidget(content);
    ScrollWhenTooHigh(cover, content, QStringLiteral("ConnectCoverScroll"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(0);
    const int index = FState->FTabs->indexOf(tab);
    QLabel* name = NewLabel(content, FState->FTabs->tabText(index), 24, ThemeTextColor(), true);
    name->setFixedHeight(48);
    layout->addWidget(name);
    // Wraps where a large zoom leaves too little width for one line.
    QLabel* heading = NewLabel(content, QStringLiteral("Connect to a server"), 18, ThemeTextColor(), true);
    heading->setWordWrap(true);
    heading->setMinimumHeight(36);
    heading->setMaximumHeight(QWIDGETSIZE_MAX);
    layout->addWidget(heading);
    // The explanation keeps 200 free at its right and grows to its lines; in a narrow page
    // it keeps 300 for itself first.
    auto* textRow = new QWidget(content);
    auto* textLayout = new TRoomAtRightLayout(textRow, 200, 300);
    QLabel* text = NewLabel(textRow,
                            QStringLiteral("Pelidorion is in Standalone mode. Computers, alerts and BitLocker keys come "
                                           "from the company's Pelidorion server, so this page needs one. Documents, "
                                           "Apps and Appearance work without it."),
                            13, ThemeMutedTextColor(), false);
    text->setObjectName(QStringLiteral("CoverText"));
    text->setWordWrap(true);
    FitWrappedHeight(text, 44);
    textLayout->addWidget(text);
    layout->addWidget(textRow);
    // The two buttons side by side, or one under the other where they do not fit.
    auto* row = new QWidget(content);
    auto* rowLayout = new TButtonLineLayout(row, 12, 8, 36);
    auto addButton = [&](const QString& caption, int minimum, const QString& hint) {
        auto* button = new QPushButton(caption, row);
        button->setObjectName(caption);
        button->setFixedWidth(int(MeasureTextWidth(caption, 28, minimum, false)));
        button->setToolTip(hint);
        rowLayout->addWidget(button);
        return button;
    };
    QPushButton* connectButton = addButton(
        QStringLiteral("Connect to a server"), 160,
        QStringLiteral("Opens Settings, Where Pelidorion works, to type the server address and your key"));
    QPushButton* sample = addButton(
        QStringLiteral("Show sample data"), 150,
        QStringLiteral("Fills Today, Computers and Alerts with made-up sample computers, to look around"));
    layout->addWidget(row);
    layout->addStretch(1);
    connect(connectButton, &QPushButton::clicked, this,
            [this] { QMetaObject::invokeMethod(this, [this] { CoverConnectClick(); }, Qt::QueuedConnection); });
    connect(sample, &QPushButton::clicked, this,
            [this] { QMetaObject::invokeMethod(this, [this] { CoverSampleClick(); }, Qt::QueuedConnection); });
    // The cover lies over the whole page and follows its size.
    cover->setGeometry(tab->rect());
    tab->installEventFilter(this);
    // Shown or hidden by UpdateConnectCovers, which comes next; one made with the window
    // is shown with it.
    if (isVisible())
        cover->hide();
    FState->FConnectCovers << cover;
}

void TMainForm::CoverConnectClick()
{
    FState->FShowServerFields = true;
    RefreshSettingsMode(*this);
    ShowSettingsTab(0);
}

void TMainForm::CoverSampleClick()
{
    FState->FSettings->StandaloneData = QStringLiteral("demo");
    FState->FSettings->ApplyMode();
    try {
        SaveSettings(true);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Saving settings"), e);
    }
    SetServerLink(FState->FSettings->IsServer(), FState->FSettings->ServerUrl, FState->FSettings->ServerToken);
    RefreshSettingsMode(*this);
    UpdateConnectCovers();
    ShowConnState();
    RefreshComputers();
    RefreshToday();
}

// ---- page history ----------------------------------------------------------------

TNavPlace TMainForm::CurrentPlace() const
{
    TNavPlace place;
    if (!FState->FTabs)
        return place;
    place.Page = FState->FTabs->currentIndex();
    if (place.Page == piSettings)
        place.Sub = QString::number(FState->FSetTab);
    else if (place.Page == piDocuments)
        if (TEmbeddedPage* docs = EmbeddedPage(const_cast<TMainForm&>(*this), piDocuments))
            place.Sub = docs->NavState();
    return place;
}

void TMainForm::RememberPlace()
{
    if (FState->FNavRestoring)
        return;
    try {
        FState->FNav.Remember(CurrentPlace());
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Page history"), e);
    }
}

void TMainForm::GoToPlace(const TNavPlace& place)
{
    if (!FState->FTabs || place.Page < 0 || place.Page >= FState->FTabs->count() || !PageUsable(place.Page))
        return;
    FState->FNavRestoring = true;
    try {
        if (FState->FTabs->currentIndex() != place.Page)
            ShowPage(place.Page);
        if (place.Page == piSettings && !place.Sub.isEmpty()) {
            bool ok = false;
            const int tab = place.Sub.toInt(&ok);
            FState->FSetTab = ok ? tab : FState->FSetTab;
            FState->FParts->SelectSettingsTab(*this, FState->FSetTab);
        }
        if (place.Page == piDocuments)
            if (TEmbeddedPage* docs = EmbeddedPage(*this, piDocuments); docs && docs->NavState() != place.Sub)
                docs->RestoreNav(place.Sub);
    } catch (...) {
        FState->FNavRestoring = false;
        throw;
    }
    FState->FNavRestoring = false;
}

bool TMainForm::CloseOverlays()
{
    if (SearchHelpShown()) {
        HideSearchHelp();
        return true;
    }
    if (CloseMenuIfShown(*this))
        return true;
    if (MainFormParts().CloseOverlays && MainFormParts().CloseOverlays(*this))
        return true;
    // Then an open bar of the Documents or the Apps page.
    const int shown = FState->FTabs ? FState->FTabs->currentIndex() : -1;
    TEmbeddedPage* page = shown == piDocuments || shown == piApps ? EmbeddedPage(*this, shown) : nullptr;
    return page && page->StepBack(true);
}

void TMainForm::HistoryStep(bool back)
{
    if (FState->FModalDialog || !FState->FTabs)
        return;
    try {
        if (CloseOverlays())
            return;
        if (back && FState->FTabs->currentIndex() == piApps) {
            TEmbeddedPage* apps = EmbeddedPage(*this, piApps);
            if (apps && apps->StepBack(false))
                return;
        }
        if (back && FState->FTabs->currentIndex() == piDocuments) {
            if (TEmbeddedPage* docs = EmbeddedPage(*this, piDocuments)) {
                if (docs->StepBack(false))
                    return;
                if (docs->ChecklistShown()) {
                    docs->ChecklistBack();
                    RememberPlace();
                    return;
                }
            }
        }
        const TNavPlace current = CurrentPlace();
        const std::optional<TNavPlace> place = FState->FNav.Step(back, current);
        if (place)
            GoToPlace(*place);
        else
            ShowStatus(back ? QStringLiteral("Nothing to go back to.") : QStringLiteral("Nothing to go forward to."), false);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Page history"), e);
    }
}

void TMainForm::WatchHistoryButtons()
{
    SetNavHandler(this, [this](bool back) { HistoryStep(back); });
}

}  // namespace pelidor
