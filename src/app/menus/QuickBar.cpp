/*
 * Shows the favourite apps as a row of cells in a window's top bar, with a More cell at the right
 * end. A rebuild reads the list from the Apps page and makes the cells hidden; each placement of
 * the top bar then measures the free room, plans which cells fit and moves, shows or hides them.
 * Size and place are worked out in zoom units by functions that touch no widget, and turned into
 * pixels only when set. A pop-out window keeps its own bar but takes apps and settings from its
 * owner. Clicks and menu choices look the Apps page up again each time.
 */
#include "app/menus/QuickBar.h"

#include "app/EmbeddedPages.h"
#include "app/MainForm.h"
#include "app/shell/MainFormShell.h"
#include "app/PopOutWindow.h"
#include "app/menus/PopupMenu.h"
#include "app/shell/TopBar.h"
#include "app/shell/WindowKeys.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"
#include "look/Zoom.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

namespace pelidor {

// One set for the whole program, made on first use. An empty Owner, Apps or PopOutWindows falls
// back to the program's own function; AppsPageOpen is consulted only when Apps is set.
TQuickBarHooks& QuickBarHooks()
{
    static TQuickBarHooks hooks;
    return hooks;
}

// ---- the rules --------------------------------------------------------------------------

namespace {

// The whole part of a / b, rounded down also below 0.
int Slots(int room, int cell)
{
    // Integer division would round towards zero. With a cell of 30, a room of -5 gives -1 here,
    // not 0, so callers that need a count must clamp it.
    return int(std::floor(double(room) / cell));
}

}  // namespace

// Shares the room between three stretches: right of the drag handle up to More, left of the
// handle, and a second row. The right stretch is filled first, the left one takes what is over,
// and the second row takes the rest when it is allowed. All values are zoom units.
TQuickBarPlan PlanQuickBar(const TQuickBarLimits& limits)
{
    TQuickBarPlan plan;
    const int n = std::max(0, limits.Count);
    const int m = limits.MoreWidth;
    // The cells start 12 units after the page title, but at least 24 units from the bar's left
    // edge. A title ending at 200 with Left at 100 gives 212.
    const int g = std::max(limits.TitleRight + 12, limits.Left + 24);
    // The right stretch begins 24 units after the handle, or at g when the handle is hidden or
    // lies so far left that the title already covers that gap.
    const int h = limits.HandleShown && limits.HandleRight + 24 > g ? limits.HandleRight + 24 : g;
    const int right = std::max(0, Slots(limits.Right - m - h, QuickCellSize));
    plan.HandleX = limits.HandleLeft - 24;
    // The left stretch ends 24 units before the handle. Without a shown handle there is no left
    // stretch, because the right one then already begins at g.
    const int left = limits.HandleShown && plan.HandleX > g ? Slots(plan.HandleX - g, QuickCellSize) : 0;
    plan.Top = std::min(n, left + right);
    // Only what the right stretch cannot hold goes left. With room for 3 left and 5 right, 7 apps
    // give Top 7 and LeftCount 2; 4 apps give LeftCount 0.
    plan.LeftCount = std::max(0, plan.Top - right);
    // The second row needs a title block reaching down to at least 56, the height of a bar with
    // two rows. Top < n also keeps the upper clamp bound above zero. With 12 apps, Top 8 and room
    // for 10, Second becomes 4.
    if (plan.Top < n && limits.TwoRows && limits.TitleBottom >= 56)
        plan.Second = std::clamp(Slots(limits.Right - g, QuickCellSize), 0, n - plan.Top);
    plan.Shown = plan.Top + plan.Second;
    plan.Height = plan.Second >= 1 ? 56 : 32;
    plan.Visible = limits.Right - limits.Left >= m;
    plan.Width = std::max(0, limits.Right - limits.Left);
    // Counts only the cells right of the handle, plus More. The left group and the second row are
    // left out of the width reported to the top bar.
    plan.Taken = plan.Visible ? (plan.Top - plan.LeftCount) * QuickCellSize + m : 0;
    return plan;
}

// X is measured in the same units as the limits, not from the bar's own left edge; PlaceQuickBar
// subtracts that. A cell beyond Shown gets the default place, whose Row 0 means hidden.
TQuickCellPlace QuickCellPlace(const TQuickBarPlan& plan, const TQuickBarLimits& limits, int i)
{
    TQuickCellPlace place;
    if (i < plan.Top) {
        place.Row = 1;
        place.Y = 3;
        // Both groups are packed against their right end, so the favourites keep their order from
        // left to right. With Top 7 and LeftCount 2, cells 0 and 1 end at HandleX and cells 2 to 6
        // end where More begins.
        place.X = i < plan.LeftCount ? plan.HandleX - (plan.LeftCount - i) * QuickCellSize
                                     : (limits.Right - limits.MoreWidth) - (plan.Top - i) * QuickCellSize;
    } else if (i < plan.Shown) {
        place.Row = 2;
        place.Y = 30;
        // The second row runs to the full right edge, below More as well, which is why MoreWidth
        // is not subtracted here.
        place.X = limits.Right - (plan.Shown - i) * QuickCellSize;
    }
    return place;
}

// The order of the tests matters: an unchanged row wins even on a fresh bar, so a new cell that
// does not fit stays hidden. After that only a cell that comes into row 2, or goes up from row 2
// to row 1, is animated.
TQuickMove QuickCellMove(int oldRow, int newRow, bool fresh)
{
    if (oldRow == newRow)
        return TQuickMove::Stay;
    if (newRow == 0)
        return TQuickMove::Hide;
    if (fresh || (oldRow == 0 && newRow == 1))
        return TQuickMove::AtOnce;
    return newRow == 2 ? TQuickMove::DropDown : TQuickMove::DropUp;
}

// With 9 favourites and 7 shown the hint says that 2 more do not fit; when all fit, that part is
// left out.
QString QuickMoreHint(int count, int shown)
{
    QString hint = QStringLiteral("Your favourite apps");
    if (shown < count)
        hint += QStringLiteral(": %1 more that do not fit here").arg(count - shown);
    return hint + QStringLiteral(". Click to add or remove favourites.");
}

QString QuickCellHint(const TQuickApp& app)
{
    if (app.Tool)
        return app.Name + QStringLiteral(" (built into Pelidorion): click to open it. ") +
               QStringLiteral("Right-click to move it, or to take it out of your favourite apps.");
    return app.Name + QStringLiteral(": click to start it. Right-click to move it, ") +
           QStringLiteral("or to take it out of your favourite apps.");
}

// k is the favourite's index and count the number of favourites; the first has no "Move left" and
// the last no "Move right", so a single favourite gets neither. The name row carries no action,
// which makes it a heading in the popup menu.
QList<TQuickMenuRow> QuickCellMenu(const TQuickApp& app, int k, int count)
{
    QList<TQuickMenuRow> rows;
    rows.append({app.Name, TQuickAction::None, k});
    rows.append({QStringLiteral("Start"), TQuickAction::Start, k});
    if (!app.Website && !app.Tool)
        rows.append({QStringLiteral("Run as administrator"), TQuickAction::StartAsAdmin, k});
    if (k > 0)
        rows.append({QStringLiteral("Move left"), TQuickAction::MoveLeft, k});
    if (k < count - 1)
        rows.append({QStringLiteral("Move right"), TQuickAction::MoveRight, k});
    rows.append({QStringLiteral("Remove from favourite apps"), TQuickAction::Remove, k});
    rows.append({QStringLiteral("Show favourites on the Apps page"), TQuickAction::ShowFavorites, k});
    return rows;
}

// Lists the favourites that have no cell, from index shown onwards, and ends with the row for
// editing them. When all are shown only that last row remains. A row keeps the app's index in the
// full list, not its position in the menu, because ids and pictures are looked up by it.
QList<TQuickMenuRow> QuickMoreMenu(const QList<TQuickApp>& apps, int shown)
{
    QList<TQuickMenuRow> rows;
    if (!apps.isEmpty() && shown < apps.size()) {
        rows.append({QStringLiteral("More favourite apps")});
        for (int i = std::max(0, shown); i < apps.size(); ++i) {
            const TQuickApp& app = apps[i];
            TQuickMenuRow row{app.Name, TQuickAction::Start, i};
            if (!app.Picture.isNull())
                row.Picture = true;
            else
                row.Glyph = app.Tool ? char16_t(0xE8EF) : char16_t(0xE774);
            rows.append(row);
        }
    } else if (apps.isEmpty()) {
        rows.append({QStringLiteral("No favourite apps yet")});
    }
    // App is -1 because this row belongs to no favourite; its action does not use an id.
    rows.append({QStringLiteral("Add or remove favourite apps..."), TQuickAction::ShowFavorites, -1, 0xE734});
    return rows;
}

// ---- the window's bar ------------------------------------------------------------------

namespace {

class TQuickCell;

// The bar of one window: a child object of the window, made by the first rebuild.
class TQuickBarData : public QObject {
public:
    explicit TQuickBarData(TMainForm& form) : QObject(&form) { setObjectName(QStringLiteral("QuickBar")); }

    // Cells, Apps, Ids, Names, Web, Rows, Drop and Fade run in parallel: the same index means the
    // same favourite. They must be filled and cleared together.
    QList<TQuickCell*> Cells;  // FQuickCells
    TQuickCell* More = nullptr;
    QList<TQuickApp> Apps;     // the pictures the More menu shows
    QStringList Ids;
    QStringList Names;
    QList<bool> Web;
    int Shown = 0;
    // The row each cell was last put in: 0 hidden, 1 top, 2 second. The next placement compares
    // against it to choose the movement.
    QList<int> Rows;
    QList<QPropertyAnimation*> Drop;
    QList<QPropertyAnimation*> Fade;
    // Set by a rebuild and cleared by the first placement after it, so new cells appear in place
    // without an animation.
    bool Fresh = false;
    int HintShown = -1;  // the Shown the More hint was written for
    // Counts the drops started since the last rebuild.
    int Animations = 0;
};

// The data is found again by its object name among the window's direct children, so that name must
// stay unique there. Without make the result is null until the first rebuild.
TQuickBarData* DataOf(TMainForm& form, bool make)
{
    auto* found = form.findChild<TQuickBarData*>(QStringLiteral("QuickBar"), Qt::FindDirectChildrenOnly);
    if (!found && make)
        found = new TQuickBarData(form);
    return found;
}

// The window whose Apps page and settings the bar uses. A hook may answer null, so callers check
// the result.
TMainForm* OwnerOf(TMainForm& form)
{
    return QuickBarHooks().Owner ? QuickBarHooks().Owner(form) : &QuickBarOwner(form);
}

// The Apps page that feeds the bar while it can be used; null otherwise.
IQuickBarApps* UsableApps(TMainForm& form)
{
    // With an Apps hook the page comes from the owner window, and a missing AppsPageOpen hook
    // counts as open. The result is fetched anew for each use and not stored, since the page may
    // have closed in between.
    const TQuickBarHooks& hooks = QuickBarHooks();
    if (!hooks.Apps) {
        if (!AppsPageOpen(form))
            return nullptr;
        return dynamic_cast<IQuickBarApps*>(QuickBarApps(form));
    }
    TMainForm* owner = OwnerOf(form);
    if (!owner)
        return nullptr;
    IQuickBarApps* apps = hooks.Apps(*owner);
    if (!apps || (hooks.AppsPageOpen && !hooks.AppsPageOpen(*owner)))
        return nullptr;
    return apps;
}

// Declared ahead because the cell calls it, while its body needs the complete cell class.
void CellClick(TMainForm& form, int tag);

// A cell of the bar (tag: the favourite's index, -1 for More). Drawn in units.
class TQuickCell : public QWidget {
public:
    TQuickCell(QWidget* parent, TMainForm& form, int tag, const TQuickApp* app)
        : QWidget(parent), Tag(tag), FForm(&form)
    {
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
        if (app) {
            FPicture = app->Picture;
            FLetter = app->Letter;
            FColor = app->Color;
        }
    }
    const int Tag;
    bool Hot = false;

    void SetHot(bool hot)
    {
        if (Hot != hot) {
            Hot = hot;
            update();
        }
    }

protected:
    void enterEvent(QEnterEvent*) override { SetHot(true); }  // QuickCellEnter
    void leaveEvent(QEvent*) override { SetHot(false); }      // QuickCellLeave
    // A click counts on release of the left button, and only if the pointer is still inside the
    // cell, so dragging off cancels it.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && FForm) {
            if (Tag < 0)
                QuickMoreClick(*FForm);
            else
                CellClick(*FForm, Tag);
        }
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double scale = ContentZoomScale();
        painter.scale(scale, scale);
        // The painter is scaled, so the box is brought back to units first: 45 pixels at a scale
        // of 1.5 are 30 units. Using the pixel size directly would apply the zoom twice.
        const QRectF box(0, 0, width() / scale, height() / scale);
        if (Hot) {
            QPainterPath path;
            path.addRoundedRect(box, 4, 4);
            painter.fillPath(path, ToQColor(ThemeCaptionHoverColor()));
        }
        if (Tag < 0) {
            const bool iconFont = !FindIconFont().isEmpty();
            QFont font = painter.font();
            if (iconFont)
                font.setFamily(FindIconFont());
            font.setPointSizeF(iconFont ? 12 : 13);
            font.setBold(!iconFont);
            painter.setFont(font);
            painter.setPen(ToQColor(ThemeAccentColor()));
            painter.drawText(box, Qt::AlignCenter, iconFont ? IconFontText(0xE70D) : QStringLiteral("v"));
            return;
        }
        const QRectF content(box.center().x() - 9, box.center().y() - 9, 18, 18);
        if (!FPicture.isNull()) {
            QSizeF size = FPicture.size();
            // Fits the picture into the 18 by 18 square without distorting it: one of 32 by 16 is
            // drawn 18 by 9, centred.
            size.scale(content.size(), Qt::KeepAspectRatio);
            const QRectF target(content.center().x() - size.width() / 2, content.center().y() - size.height() / 2,
                                size.width(), size.height());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(target, FPicture, FPicture.rect());
            return;
        }
        QPainterPath tile;
        tile.addRoundedRect(content, 4, 4);
        painter.fillPath(tile, FColor);
        QFont font = painter.font();
        font.setPointSizeF(10);
        font.setBold(true);
        painter.setFont(font);
        // Packs the tile colour as alpha, red, green, blue from the top byte down, so opaque red
        // becomes 0xFFFF0000. The letter's colour is picked from it to stay readable.
        const quint32 colour = (quint32(FColor.alpha()) << 24) | (quint32(FColor.red()) << 16) |
                               (quint32(FColor.green()) << 8) | quint32(FColor.blue());
        painter.setPen(ToQColor(ReadableTextColor(colour)));
        painter.drawText(content, Qt::AlignCenter, FLetter);
    }

private:
    QPointer<TMainForm> FForm;
    QPixmap FPicture;
    QString FLetter;
    QColor FColor;
};

void CellClick(TMainForm& form, int tag)  // QuickCellClick
{
    TQuickBarData* data = DataOf(form, false);
    if (!data)
        return;
    // The highlight is dropped at once, without waiting for a leave event, and also when the app
    // cannot be started.
    if (tag >= 0 && tag < data->Cells.size())
        data->Cells[tag]->SetHot(false);
    IQuickBarApps* apps = UsableApps(form);
    if (apps && tag >= 0 && tag < data->Ids.size())
        apps->LaunchById(data->Ids[tag], false);
}

// Deletes the widgets and empties every parallel list. The data object itself stays, and with it
// the PageShown connection made once for the window.
void ClearBar(TQuickBarData& data)
{
    qDeleteAll(data.Cells);
    delete data.More;
    data.Cells.clear();
    data.More = nullptr;
    data.Apps.clear();
    data.Ids.clear();
    data.Names.clear();
    data.Web.clear();
    data.Rows.clear();
    // Deleting a cell already deleted its animations, so here only the pointers are dropped;
    // deleting them too would free them twice.
    data.Drop.clear();  // children of their cells
    data.Fade.clear();
    data.Shown = 0;
    // The next More cell is a new widget without a hint, so -1 forces the hint to be written
    // again.
    data.HintShown = -1;
    data.Animations = 0;
}

// Makes one hidden cell per favourite with its two animations, then has the top bar placed; the
// cells get their positions in PlaceQuickBar, which answers the top bar's Placed event.
void RebuildOwnBar(TMainForm& form)
{
    QWidget* box = TopBarOf(form).QuickBox;
    if (!box)
        return;
    TQuickBarData* made = DataOf(form, false);
    if (!made) {
        // Connected only when the data is first made, so repeated rebuilds do not stack
        // connections. The data is the context object, which ends the connection when the window
        // deletes it.
        made = DataOf(form, true);
        // Another page's title leaves another room: the top bar is placed again.
        QObject::connect(form.Events(), &TWindowEvents::PageShown, made, [&form] { PlaceTopBar(form); });
    }
    TQuickBarData& data = *made;
    ClearBar(data);
    data.Fresh = true;
    IQuickBarApps* apps = UsableApps(form);
    if (!apps) {
        // Without a usable Apps page the bar is hidden, and the top bar is placed again so that
        // the room goes back to it.
        box->hide();
        PlaceTopBar(form);
        return;
    }
    data.Apps = apps->QuickApps();
    for (int i = 0; i < data.Apps.size(); ++i) {
        const TQuickApp& app = data.Apps[i];
        data.Ids << app.Id;
        data.Names << app.Name;
        data.Web << (app.Website || app.Tool);
        auto* cell = new TQuickCell(box, form, i, &app);
        cell->setObjectName(QStringLiteral("QuickCell%1").arg(i));
        cell->setToolTip(QuickCellHint(app));
        cell->hide();
        auto* fade = new QGraphicsOpacityEffect(cell);
        fade->setOpacity(1);
        cell->setGraphicsEffect(fade);
        // Both animations belong to the cell and are reused for each move. The drop gets its start
        // and end only when placed; the fade runs from 0 to 1 each time.
        auto* drop = new QPropertyAnimation(cell, "pos", cell);
        drop->setDuration(450);
        drop->setEasingCurve(QEasingCurve::OutBounce);
        auto* fadeIn = new QPropertyAnimation(fade, "opacity", cell);
        fadeIn->setDuration(300);
        fadeIn->setStartValue(0.0);
        fadeIn->setEndValue(1.0);
        data.Cells << cell;
        data.Drop << drop;
        data.Fade << fadeIn;
        data.Rows << 0;
    }
    data.More = new TQuickCell(box, form, -1, nullptr);
    data.More->setObjectName(QStringLiteral("QuickMore"));
    box->show();
    PlaceTopBar(form);
}

void SetPixelSize(QWidget* widget, int width, int height)
{
    const QSize size(ToPixels(width), ToPixels(height));
    if (widget->size() != size)
        widget->setFixedSize(size);
}

}  // namespace

// A main window first refreshes its pop-outs, then itself. A pop-out skips the loop, so the
// recursion ends after one step. Each window has its own try block, so one failure is reported and
// the others are still rebuilt.
void RebuildQuickBar(TMainForm& form)
{
    if (!form.IsPopOut()) {
        QList<TMainForm*> popOuts;
        if (QuickBarHooks().PopOutWindows) {
            popOuts = QuickBarHooks().PopOutWindows(form);
        } else {
            for (const QPointer<QWidget>& window : PopOutWindows())
                if (auto* popOut = dynamic_cast<TMainForm*>(window.data()))
                    popOuts << popOut;
        }
        for (TMainForm* popOut : popOuts) {
            try {
                if (popOut && popOut != &form)
                    RebuildQuickBar(*popOut);
            } catch (const std::exception& e) {
                form.ReportError(QStringLiteral("Showing the favourite apps in a pop-out window"), e);
            }
        }
    }
    try {
        RebuildOwnBar(form);
    } catch (const std::exception& e) {
        form.ReportError(QStringLiteral("Showing the favourite apps in the top bar"), e);
    }
}

// left and right are the free stretch of the top bar in zoom units. Returns the width the bar
// takes at its right end, or 0 when there is no bar to show.
int PlaceQuickBar(TMainForm& form, int left, int right)
{
    TTopBarWidgets& bar = TopBarOf(form);
    TQuickBarData* data = DataOf(form, false);
    if (!bar.QuickBox || !data || !data->More || !UsableApps(form))
        return 0;
    const double scale = ContentZoomScale();
    TQuickBarLimits limits;
    limits.Count = int(data->Cells.size());
    limits.Left = left;
    limits.Right = right;
    if (bar.TopGrip) {
        limits.HandleLeft = int(std::lround(bar.TopGrip->x() / scale));
        limits.HandleRight = limits.HandleLeft + int(std::lround(bar.TopGrip->width() / scale));
        // isHidden looks at the handle's own flag, so the answer is right even while the window
        // itself is not on screen.
        limits.HandleShown = !bar.TopGrip->isHidden();
    } else {
        limits.HandleShown = false;
    }
    limits.TitleRight = PageTitleRight(form);
    limits.TitleBottom = PageTitleBottom(form);
    TMainForm* owner = OwnerOf(form);
    limits.TwoRows = owner && owner->Settings().QuickAppsTwoRows;
    const TQuickBarPlan plan = PlanQuickBar(limits);
    data->Shown = plan.Shown;

    for (int i = 0; i < limits.Count; ++i) {
        TQuickCell* cell = data->Cells[i];
        const TQuickCellPlace place = QuickCellPlace(plan, limits, i);
        // The cell is a child of the box, which stands at left, so its X is made relative to it.
        const QPoint at(ToPixels(place.X - left), ToPixels(place.Y));
        SetPixelSize(cell, QuickCellSize, QuickCellSize);
        QPropertyAnimation* drop = data->Drop[i];
        QPropertyAnimation* fade = data->Fade[i];
        switch (QuickCellMove(data->Rows[i], place.Row, data->Fresh)) {
        case TQuickMove::Hide:
            drop->stop();
            fade->stop();
            cell->hide();
            break;
        case TQuickMove::Stay:
            if (place.Row == 0)
                break;
            // A running drop would overwrite a plain move, so only its target is changed and the
            // cell lands in the new place.
            if (drop->state() == QAbstractAnimation::Running)
                drop->setEndValue(at);
            else if (cell->pos() != at)
                cell->move(at);
            break;
        case TQuickMove::AtOnce:
            drop->stop();
            fade->stop();
            // A fade stopped halfway leaves its opacity behind. A cell hidden at 0.4 would
            // otherwise come back faint.
            static_cast<QGraphicsOpacityEffect*>(cell->graphicsEffect())->setOpacity(1);
            cell->move(at);
            cell->show();
            break;
        case TQuickMove::DropDown:
        case TQuickMove::DropUp: {
            drop->stop();
            fade->stop();
            // A cell starts 12 units from its target on the side it comes from: 18 down to 30 for
            // the second row, 15 up to 3 for the top row. It is moved there before it is shown, so
            // it does not flash at its old place.
            const int from = place.Row == 2 ? -12 : 12;
            drop->setStartValue(QPoint(at.x(), ToPixels(place.Y + from)));
            drop->setEndValue(at);
            cell->move(drop->startValue().toPoint());
            cell->show();
            drop->start();
            fade->start();
            ++data->Animations;
            break;
        }
        }
        data->Rows[i] = place.Row;
    }
    data->Fresh = false;
    SetPixelSize(data->More, QuickMoreWidth, 32);
    data->More->move(ToPixels(right - QuickMoreWidth - left), 0);
    data->More->show();
    // The number of favourites changes only with a rebuild, which resets HintShown, so comparing
    // Shown is enough to keep the hint right.
    if (data->HintShown != data->Shown) {
        data->HintShown = data->Shown;
        data->More->setToolTip(QuickMoreHint(limits.Count, data->Shown));
    }
    bar.QuickBox->setVisible(plan.Visible);
    const QRect geometry(ToPixels(left), 0, ToPixels(plan.Width), ToPixels(plan.Height));
    if (bar.QuickBox->geometry() != geometry) {
        bar.QuickBox->setFixedSize(geometry.size());
        bar.QuickBox->move(geometry.topLeft());
    }
    return plan.Visible ? plan.Taken : 0;
}

namespace {

// Runs after the menu has closed, so the Apps page is looked up again and nothing happens when it
// is no longer usable. The app is named by id, because its index may have changed since the menu
// was opened.
void RunQuickAction(TMainForm& form, TQuickAction action, const QString& id)
{
    IQuickBarApps* apps = UsableApps(form);
    if (!apps)
        return;
    switch (action) {
    case TQuickAction::Start: apps->LaunchById(id, false); break;
    case TQuickAction::StartAsAdmin: apps->LaunchById(id, true); break;
    case TQuickAction::MoveLeft: apps->MoveFavoriteById(id, -1); break;
    case TQuickAction::MoveRight: apps->MoveFavoriteById(id, +1); break;
    case TQuickAction::Remove: apps->RemoveFavoriteById(id); break;
    case TQuickAction::ShowFavorites: EditFavoriteApps(form); break;
    case TQuickAction::None: break;
    }
}

// The captions and actions of a menu's rows.
void MenuOf(TMainForm& form, const QList<TQuickMenuRow>& rows, const QStringList& ids, QStringList& items,
            TMenuActions& actions)
{
    // The actions run later from a queued call, so they hold a guarded pointer and do nothing when
    // the window is gone by then.
    QPointer<TMainForm> alive(&form);
    for (const TQuickMenuRow& row : rows) {
        items << row.Caption;
        if (row.Action == TQuickAction::None) {
            // An empty function marks the row as a heading and keeps items and actions at the same
            // length.
            actions << std::function<void()>();
            continue;
        }
        // value() yields an empty id for index -1, as the row for editing the favourites has.
        const QString id = ids.value(row.App);
        actions << [alive, action = row.Action, id] {
            if (alive)
                RunQuickAction(*alive, action, id);
        };
    }
}

}  // namespace

// Returns whether the click was used up by the bar. On a cell it opens that app's menu; on More it
// does the same as a left click; on the empty parts of the box it returns false.
bool QuickRightClickAt(TMainForm& form, const QPoint& global)
{
    TTopBarWidgets& bar = TopBarOf(form);
    TQuickBarData* data = DataOf(form, false);
    if (!bar.QuickBox || bar.QuickBox->isHidden() || !data || !UsableApps(form))
        return false;
    const QPoint point = bar.QuickBox->mapFromGlobal(global);
    if (!bar.QuickBox->rect().contains(point))
        return false;
    int hit = -1;
    // Later cells lie above earlier ones, so the search runs backwards to hit the one seen on top
    // while cells overlap in a drop. Hidden cells keep their old geometry and have to be skipped.
    for (int i = int(data->Cells.size()) - 1; i >= 0 && hit < 0; --i)
        if (!data->Cells[i]->isHidden() && data->Cells[i]->geometry().contains(point))
            hit = i;
    if (hit < 0) {
        if (data->More && data->More->geometry().contains(point)) {
            QuickMoreClick(form);
            return true;
        }
        return false;
    }
    QStringList items;
    TMenuActions actions;
    MenuOf(form, QuickCellMenu(data->Apps.value(hit), hit, int(data->Cells.size())), data->Ids, items, actions);
    ShowTextMenu(form, items, actions, QPointF(form.mapFromGlobal(global)));
    return true;
}

void QuickMoreClick(TMainForm& form)
{
    TQuickBarData* data = DataOf(form, false);
    if (!data || !data->More)
        return;
    data->More->SetHot(false);
    if (!UsableApps(form))
        return;
    const QList<TQuickMenuRow> rows = QuickMoreMenu(data->Apps, data->Shown);
    QStringList items;
    TMenuActions actions;
    MenuOf(form, rows, data->Ids, items, actions);
    QList<TMenuIcon> icons;
    // One icon per row, headings included, so that icons, items and actions share the row index. A
    // picture is passed by address from the bar's own app list, not from the local rows.
    for (const TQuickMenuRow& row : rows)
        icons << (row.Picture ? TMenuIcon::OfPicture(&data->Apps[row.App].Picture) : TMenuIcon::OfGlyph(row.Glyph));
    // The menu opens at the lower left corner of More, in the window's coordinates.
    ShowMenu(form, items, actions, QPointF(data->More->mapTo(&form, QPoint(0, data->More->height()))), icons);
}

void EditFavoriteApps(TMainForm& form)
{
    IQuickBarApps* apps = UsableApps(form);
    if (!apps)
        return;
    TMainForm* owner = OwnerOf(form);
    // A pop-out hands the request to its owner, which is brought to the front first. The test that
    // the owner is another window keeps the function from calling itself with the same form.
    if (form.IsPopOut() && owner && owner != &form) {
        owner->ShowFromTray();
        EditFavoriteApps(*owner);
        return;
    }
    // Falls back to the fixed page index when no tab is found for the Apps page.
    const int tab = AppsTabIndex(form);
    form.ShowPage(tab >= 0 ? tab : int(piApps));
    apps->ShowFavoritesGroup();
    form.ShowStatus(QStringLiteral("Click the star on an app to add it to your favourite apps, or to take it out."),
                    false);
}

namespace {

// The shown page's title label and the block it heads.
QLabel* ShownTitle(TMainForm& form, QWidget** block)
{
    QWidget* page = form.Tabs() ? form.Tabs()->currentWidget() : nullptr;
    if (!page)
        return nullptr;
    // Takes the first header label that lies inside the current page. The block is the label's
    // parent, or the label itself when it sits directly on the page; it is set only when a label
    // is returned.
    for (QLabel* label : form.PageHeaders()) {
        if (label && page->isAncestorOf(label)) {
            *block = label->parentWidget() != page ? label->parentWidget() : label;
            return label;
        }
    }
    return nullptr;
}

}  // namespace

int PageTitleRight(TMainForm& form)
{
    QWidget* block = nullptr;
    QLabel* label = ShownTitle(form, &block);
    QWidget* root = form.ZoomRoot();
    if (!label || !root)
        return 0;
    const double scale = ContentZoomScale();
    const int left = label->mapTo(root, QPoint(label->contentsMargins().left(), 0)).x();
    // The width of the text is measured rather than that of the label, which may be wider. The sum
    // is rounded up so that cells stay clear of the last letter: 200 pixels at a scale of 1.5 give
    // 134.
    const int text = label->fontMetrics().horizontalAdvance(label->text());
    return int(std::ceil((left + text) / scale));
}

int PageTitleBottom(TMainForm& form)
{
    QWidget* block = nullptr;
    QLabel* label = ShownTitle(form, &block);
    QWidget* root = form.ZoomRoot();
    if (!label || !root)
        return 56;
    return int(std::lround(block->mapTo(root, QPoint(0, block->height())).y() / ContentZoomScale()));
}

// A snapshot of the bar's data. For a window without a bar the defaults are returned, and no bar
// is made.
TQuickBarState QuickBarState(TMainForm& form)
{
    TQuickBarState state;
    if (TQuickBarData* data = DataOf(form, false)) {
        state.Count = int(data->Cells.size());
        state.Shown = data->Shown;
        state.Rows = data->Rows;
        for (TQuickCell* cell : data->Cells)
            state.Cells << cell;
        state.More = data->More;
        state.Animations = data->Animations;
    }
    return state;
}

namespace {

// The bar's connections to the top bar's events; none while the bar is not installed.
QList<QMetaObject::Connection>& TopBarConnections()
{
    static QList<QMetaObject::Connection> connections;
    return connections;
}

}  // namespace

void InstallQuickBar()
{
    // Drops earlier connections first, so installing twice does not make every event run twice.
    RemoveQuickBar();
    TTopBarEvents* events = TopBarEvents();
    TopBarConnections() << QObject::connect(events, &TTopBarEvents::Built, events,
                                            [](TMainForm* form) { RebuildQuickBar(*form); })
                        << QObject::connect(events, &TTopBarEvents::Placed, events,
                                            [](TMainForm* form, int left, int right) {
                                                // The width the bar took is handed back to the top
                                                // bar after each placement.
                                                SetTopBarExtra(*form, PlaceQuickBar(*form, left, right));
                                            });
    RebuildQuickBarSeam() = [](TMainForm& form) { RebuildQuickBar(form); };
}

// Ends the reaction to the top bar's events and empties the rebuild seam. Bars already made are
// not deleted here.
void RemoveQuickBar()
{
    for (const QMetaObject::Connection& connection : TopBarConnections())
        QObject::disconnect(connection);
    TopBarConnections().clear();
    RebuildQuickBarSeam() = {};
}

}  // namespace pelidor
