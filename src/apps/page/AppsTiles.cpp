// The Apps page's tiles: building the shown apps, the views and their sections, the
// painted tile area, the groups list, the summary line, the search box's keys, hover and
// right clicks.

#include "apps/page/AppsPage.h"
#include "apps/page/AppsTileArea.h"

#include "apps/ToolCatalog.h"
#include "core/ComputerSettings.h"
#include "documents/index/DocIndex.h"
#include "documents/open/DesktopEntries.h"
#include "documents/open/OpenWith.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/Pointer.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

namespace pelidor {

namespace {

// Places inside one tile, in units from its top left corner. PaintTile moves the painter to that
// corner before using them, and mouseReleaseEvent subtracts it before testing the star.
const QRect kStarRect(4, 2, 24, 22);
const QRect kPictureRect(40, 12, 36, 36);
const QRect kNameRect(4, 54, 108, 42);

QFont PartFont(TUiPart part, double size, bool bold)
{
    // Starts from the application's font, which keeps its family when the part has none set.
    QFont font = QApplication::font();
    if (!UiFontFamily(part).isEmpty())
        font.setFamily(UiFontFamily(part));
    font.setPointSizeF(ScaledFontSize(part, size));
    font.setBold(bold);
    return font;
}

// Leaves its bold font and white pen set on the painter, so callers choose their own again before
// drawing more text. A negative swatch gives the muted colour.
void PaintLetterSquare(QPainter& p, const QRect& r, const QString& letter, int swatch)
{
    QPainterPath path;
    path.addRoundedRect(r, 6, 6);
    p.fillPath(path, ToQColor(swatch < 0 ? ThemeMutedTextColor() : AccentSwatchColor(swatch)));
    QFont font = p.font();
    // The letter grows with the square: 36 high gives 13.5 points, 32 high gives 12.
    font.setPointSizeF(r.height() / 2.0 * 0.75);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, letter);
}

}  // namespace

// ---- building and showing -----------------------------------------------------------------------

void TAppsPage::RebuildApps()
{
    // Builds FApps anew from the profile, the scan, the earlier finds and the colleagues' apps,
    // then redraws all that depends on it. Tiles and cached names refer to apps by their index in
    // FApps, so neither may outlive the old list.
    TShownInput in;
    in.Profile = &FProfile;
    in.Scan = FScan ? &FScan->Data() : nullptr;
    in.LastFound = FLastFound;
    in.Foreign = FForeign;
    const IniFile computerIni = ReadComputerIni();  // once, not once per app
    // Holds the local settings by reference, so the input must not be used after this method
    // returns.
    in.ChosenCopy = [&computerIni](const QString& id) {
        return computerIni.ReadString(QStringLiteral("Apps"), id, QString());
    };
    in.Locate = [](const QString& stored) { return LocateProgram(stored); };
    FApps = BuildShownApps(in);
    FNameTexts.clear();
    // In find mode the same found programs are laid out again, so that a rebuild in the background
    // does not throw the user out of that mode.
    if (FFinding)
        ShowFound(FFound, FFindFor);
    else
        ShowTiles();
    FillGroups();
    UpdateInfo();
    CheckQuickApps();
}

// Plan, layout, tile numbers, selection and hover are reset together: the last two are positions
// in the layout and would point at other tiles, or past the end, once it changes.
void TAppsPage::ClearTiles()
{
    FPlan = TTilesPlan();
    FLayout = TTileLayout();
    FTileApp.clear();
    FSel = -1;
    FHoverTile = -1;
}

void TAppsPage::ShowFindButtons(bool shown)
{
    FBackBtn->setVisible(shown);
    FFindBrowseBtn->setVisible(shown);
    FFindButtons->setVisible(shown);
    if (shown)
        FFindButtons->adjustSize();
}

// Leaves find mode and plans the tiles for the current group, view and search words. The plan must
// stand before ArrangeTiles, and the layout before SelectTile, which clamps to the number of tiles
// laid out.
void TAppsPage::ShowTiles()
{
    FFinding = false;
    ShowFindButtons(false);
    const QList<int> favorites = FavoriteIndexes();
    ClearTiles();
    const QStringList words = QueryWords(FSearch->text());
    FPlan = PlanTiles(FApps, favorites, FGroup, FProfile.View, words, FProfile.GroupOrder);
    // Tiles are numbered through all sections in order. Sections with the apps 4, 7 and then 9
    // give the list 4, 7, 9, so tile 2 is app 9; paintEvent counts the same way.
    for (const TTileSection& section : FPlan.Sections)
        FTileApp << section.Apps;
    FTitle->setText(FPlan.Title);
    ArrangeTiles();
    // Only a search selects its first hit by itself, which lets Return start it straight away.
    if (FPlan.Searching && !FTileApp.isEmpty())
        SelectTile(0);
    // Comes after SelectTile, which may scroll on its own, so that a new set of tiles starts at
    // the top.
    FScroll->verticalScrollBar()->setValue(0);
}

// Shows found programs as one section of wide rows without a heading. From here on the numbers in
// FTileApp are positions in FFound and no longer in FApps, which is why the other methods ask
// FFinding before they use them.
void TAppsPage::ShowFound(const QList<TFoundProgram>& found, const QString& forId)
{
    FFound = found;
    FFindFor = forId;
    FFinding = true;
    ShowFindButtons(true);
    ClearTiles();
    TTileSection rows;
    rows.Wide = true;
    for (int i = 0; i < found.size(); ++i)
        rows.Apps << i;
    FPlan.Sections << rows;
    // The title label is left as it is; the plan only takes over its text.
    FPlan.Title = FTitle->text();
    FTileApp = rows.Apps;
    ArrangeTiles();
    FScroll->verticalScrollBar()->setValue(0);
}

QList<int> TAppsPage::TileApps() const
{
    return FTileApp;
}

QString TAppsPage::TitleText() const
{
    return FTitle->text();
}

QString TAppsPage::InfoText() const
{
    return FInfo->text();
}

// Lays the current plan out for the width there is, without touching the selection or the plan.
// The namespace is spelled out because the method's own name hides the free function that does the
// work.
void TAppsPage::ArrangeTiles()
{
    const int width = FArea->UnitWidth();
    FLayout = pelidor::ArrangeTiles(FPlan.Sections, width);
    FArea->SetContentHeight(FLayout.Height);
    FArea->update();
}

void TAppsPage::SelectTile(int index)
{
    const int count = int(FLayout.Tiles.size());
    // An index outside the range moves to the nearest tile, so Down on the last tile stays there
    // and Down with nothing selected (-1 + 1) takes the first. Without tiles the selection is -1.
    FSel = count == 0 ? -1 : std::clamp(index, 0, count - 1);
    FArea->update();
    if (FSel < 0)
        return;
    const double scale = FArea->Scale();
    QScrollBar* bar = FScroll->verticalScrollBar();
    // The scroll bar counts pixels and the layout units, so both view values are converted first.
    const int viewTop = int(bar->value() / scale);
    const int viewHeight = int(FScroll->viewport()->height() / scale);
    const int top = ScrollToShow(FLayout.Tiles[FSel], viewTop, viewHeight);
    // The bar is left alone when the tile already shows. Writing the value back would make it
    // creep: at a scale of 1.5 a bar at 100 reads as 66 units, which would return as 99.
    if (top != viewTop)
        bar->setValue(int(top * scale));
}

// Gives the picture for a program's path, or a null pixmap, for which the painters draw a letter
// square instead. An icon seam, when one is set, replaces the desktop lookup completely.
QPixmap TAppsPage::IconFor(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (AppsPageSeams().Icon) {
        const QString key = path.toLower();
        auto it = FIcons.constFind(key);
        if (it != FIcons.constEnd())
            return *it;
        QPixmap icon;
        try {
            icon = AppsPageSeams().Icon(path);
        } catch (...) {
            icon = QPixmap();
        }
        // A failed or empty result is kept as well, so that a path without an icon is not asked
        // for again at every repaint.
        FIcons.insert(key, icon);
        return icon;
    }
    // The icon the program's desktop entry names, at the size a tile draws it.
    QString icon = FScan ? FScan->Data().Icons.value(path) : QString();
    // When the scan knows no icon for the path, a desktop entry file is itself handed to the
    // reader.
    if (icon.isEmpty() && IsDesktopEntryFile(path))
        icon = path;
    if (icon.isEmpty())
        return {};
    // Asked for in device pixels so that it stays sharp: 36 units at a scale of 1.25 on a screen
    // with pixel ratio 2 make 90.
    const double pixels = kPictureRect.width() * FArea->Scale() * FArea->devicePixelRatioF();
    return FIconReader->Picture(icon, int(std::lround(pixels)));
}

// ---- the groups list -------------------------------------------------------------------------------

void TAppsPage::FillGroups()
{
    // Until the profile is loaded and while there are no apps, a single row with the count 0
    // stands in for the groups.
    if (!FProfileLoaded && FApps.isEmpty()) {
        FGroupsPlan = TGroupsPlan();
        FGroupsPlan.Rows << TGroupRow{QStringLiteral("All apps"), 0, QString()};
        FGroupsPlan.Selected = 0;
    } else {
        FGroupsPlan = PlanGroups(FApps, int(FavoriteIndexes().size()), FGroup, FProfile.GroupOrder);
    }
    // The plan has the last word on which group is chosen, so the page's own key follows it.
    FGroup = FGroupsPlan.Group;
    // Painting is held back while the list is emptied and filled, so the half-filled state does
    // not flicker.
    FGroups->setUpdatesEnabled(false);
    FGroups->clear();
    for (int i = 0; i < FGroupsPlan.Rows.size(); ++i) {
        auto* item = new QListWidgetItem(FGroups);
        // An item carries only its row number. TGroupRowDelegate and RightClickAt look caption,
        // count and key up in FGroupsPlan, so list and plan must be replaced together.
        item->setData(Qt::UserRole, i);
    }
    if (FGroupsPlan.Selected >= 0)
        FGroups->setCurrentRow(FGroupsPlan.Selected);
    FGroups->setUpdatesEnabled(true);
}

// Choosing a group ends both a search and find mode. The box is emptied before ShowTiles, which
// reads the search words from it.
void TAppsPage::SetGroup(const QString& key)
{
    FGroup = key;
    if (!FSearch->text().isEmpty())
        FSearch->clear();
    LeaveFindMode();
    ShowTiles();
    FillGroups();
}

void TAppsPage::GroupClicked(int row)
{
    if (row < 0 || row >= FGroupsPlan.Rows.size())
        return;
    SetGroup(FGroupsPlan.Rows[row].Key);
    FocusSearch();
}

void TAppsPage::UpdateInfo()
{
    const double at = FScan ? FScan->Data().At : 0;
    const double seconds = FScan ? FScan->Data().Seconds : 0;
    FInfo->setText(SummaryText(FApps, FProfileLoaded, FScanning, at, seconds));
}

// ---- keys, clicks, hover ------------------------------------------------------------------------

bool TAppsPage::SearchKey(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A search still waiting for its timer is carried out now, so that Return acts on the text
        // as typed and not on the older tiles. ShowTiles also ends find mode, so FFinding is
        // looked at only afterwards.
        if (FSearchTimer->isActive()) {
            FSearchTimer->stop();
            ShowTiles();
        }
        if (FSel < 0)
            SelectTile(0);
        // Still nothing selected means there are no tiles; the key counts as handled all the same.
        if (FSel < 0)
            return true;
        const int target = FTileApp.value(FSel, -1);
        if (FFinding) {
            FoundClick(target);
            return true;
        }
        // Both Ctrl and Shift must be held; either one alone starts the program normally.
        const bool admin = (modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier);
        Launch(target, admin);
        return true;
    }
    // Each press takes back one step: first find mode, then the search text. With neither left the
    // key is reported as not handled.
    case Qt::Key_Escape:
        if (FFinding) {
            LeaveFindMode();
            ShowTiles();
            return true;
        }
        if (!FSearch->text().isEmpty()) {
            FSearch->clear();
            // Stopped after the box is cleared, so that a search the change may have scheduled
            // does not run on top of the ShowTiles below.
            FSearchTimer->stop();
            ShowTiles();
            return true;
        }
        return false;
    case Qt::Key_Up:
        if (FSel > 0)
            SelectTile(FSel - 1);
        return true;
    case Qt::Key_Down:
        SelectTile(FSel + 1);
        return true;
    default:
        return false;
    }
}

void TAppsPage::TileClick(int tile)
{
    if (tile < 0 || tile >= FTileApp.size())
        return;
    SelectTile(tile);
    if (FFinding) {
        FoundClick(FTileApp[tile]);
        return;
    }
    Launch(FTileApp[tile], false);
}

void TAppsPage::StarClick(int tile)
{
    // Found rows have no star, and their numbers would name the wrong app in FApps.
    if (FFinding || tile < 0 || tile >= FTileApp.size())
        return;
    ToggleFavorite(FTileApp[tile]);
}

void TAppsPage::HoverAt(const QPoint& areaPoint)
{
    // A negative x is leaveEvent's sign that the pointer is gone. It has to be tested in pixels:
    // ToUnits cuts towards zero, so at a scale of 1.5 the point -1 would become 0 and lie inside
    // the area.
    const int tile = areaPoint.x() < 0 ? -1 : pelidor::TileAt(FLayout, FArea->ToUnits(areaPoint));
    // Moving about within one tile causes no repaint.
    if (tile != FHoverTile) {
        FHoverTile = tile;
        FArea->update();
    }
}

QString TAppsPage::TileHint(int tile) const
{
    if (tile < 0 || tile >= FTileApp.size())
        return {};
    const int index = FTileApp[tile];
    // The tile's number is read against FFound or FApps depending on the mode. An empty FFindFor
    // means that a program is being added; otherwise a copy is being chosen for an app already
    // listed.
    if (FFinding) {
        if (index < 0 || index >= FFound.size())
            return {};
        return (FFindFor.isEmpty() ? QStringLiteral("Click to add this program to your apps:")
                                   : QStringLiteral("Click to use this copy on this computer:")) +
               QLatin1Char('\n') + FFound[index].Path;
    }
    if (index < 0 || index >= FApps.size())
        return {};
    return TileHintLines(FApps[index], FProfile.IsFavorite(FApps[index].Id)).join(QLatin1Char('\n'));
}

// Takes a click in screen coordinates and returns true when it fell on a tile or inside the groups
// list, even if no menu opens there. Empty space between the tiles gives false.
bool TAppsPage::RightClickAt(const QPoint& global)
{
    if (!isVisible())
        return false;
    const QPoint inArea = FArea->mapFromGlobal(global);
    // The area is usually higher than what shows of it, so a point outside the viewport could
    // still map to a tile that is scrolled out of sight.
    const int tile = FScroll->viewport()->rect().contains(FScroll->viewport()->mapFromGlobal(global))
                         ? pelidor::TileAt(FLayout, FArea->ToUnits(inArea))
                         : -1;
    const QPointF inWindow(window()->mapFromGlobal(global));
    if (tile >= 0) {
        SelectTile(tile);
        // A found program has no menu: it is not one of the apps yet.
        const int index = FTileApp.value(tile, -1);
        if (!FFinding && index >= 0 && index < FApps.size())
            ShowAppMenu(index, inWindow);
        return true;
    }
    const QPoint inGroups = FGroups->viewport()->mapFromGlobal(global);
    if (!FGroups->isVisible() || !FGroups->viewport()->rect().contains(inGroups))
        return false;
    // The rows of all apps, the favourites and the hidden apps are no group of their own.
    const QModelIndex row = FGroups->indexAt(inGroups);
    // Below the last row there is no valid index, and -1 keeps such a click from opening a group's
    // menu.
    const int at = row.isValid() ? row.data(Qt::UserRole).toInt() : -1;
    if (at >= 0 && at < FGroupsPlan.Rows.size()) {
        const QString key = FGroupsPlan.Rows[at].Key;
        if (!key.isEmpty() && key != kHiddenKey && key != kFavoritesKey)
            ShowGroupMenu(key, inWindow);
    }
    return true;
}

// ---- the painted tile area ---------------------------------------------------------------------------

TAppsTileArea::TAppsTileArea(TAppsPage& page) : QWidget(nullptr), FPage(page)
{
    setObjectName(QStringLiteral("AppsTileArea"));
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

// Pixels for one unit: units are multiplied by it to draw and pixels divided by it to hit-test.
// Falling back to 1 keeps those divisions from dividing by zero.
double TAppsTileArea::Scale() const
{
    const double scale = UnitScaleAt(this);
    return scale > 0 ? scale : 1;
}

QPoint TAppsTileArea::ToUnits(const QPoint& pixels) const
{
    const double s = Scale();
    return QPoint(int(pixels.x() / s), int(pixels.y() / s));
}

int TAppsTileArea::UnitWidth() const
{
    // The parent's width counts, since the area itself takes on a new width only when
    // SetContentHeight resizes it after the layout.
    const QWidget* view = parentWidget();
    const int pixels = view ? view->width() : width();
    return int(pixels / Scale());
}

QRect TAppsTileArea::TileRect(int tile) const
{
    if (tile < 0 || tile >= FPage.FLayout.Tiles.size())
        return {};
    const QRect r = FPage.FLayout.Tiles[tile];
    const double s = Scale();
    return QRect(int(r.x() * s), int(r.y() * s), int(r.width() * s), int(r.height() * s));
}

void TAppsTileArea::SetContentHeight(int units)
{
    FContentHeight = units;
    const QWidget* view = parentWidget();
    const int viewWidth = view ? view->width() : width();
    const int viewHeight = view ? view->height() : height();
    // One pixel more makes up for the fraction that is cut off: 333 units at 1.25 are 416.25
    // pixels, so the area gets 417. It is never lower than the view, so the space under a few
    // tiles belongs to it too.
    resize(viewWidth, std::max(viewHeight, int(units * Scale()) + 1));
}

void TAppsTileArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

// Draws headings and tiles in units, with the painter scaled once for everything. The plan gives
// the texts and kinds of the sections and the layout their places; both are walked in the same
// order.
void TAppsTileArea::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double s = Scale();
    p.scale(s, s);
    // Only what shows is painted: the area is as high as all its tiles.
    const QRectF dirty = QRectF(event->rect().intersected(visibleRegion().boundingRect())).adjusted(-2, -2, 2, 2);
    // The region was widened by 2 pixels before this conversion, so that borders and smoothed
    // edges right at its rim are drawn again as well.
    const QRectF dirtyUnits(dirty.x() / s, dirty.y() / s, dirty.width() / s, dirty.height() / s);
    const TTilesPlan& plan = FPage.FPlan;
    const TTileLayout& layout = FPage.FLayout;
    p.setPen(ToQColor(ThemeTextColor()));
    p.setFont(PartFont(upPanelTitle, 14, true));
    for (int i = 0; i < plan.Sections.size() && i < layout.Heads.size(); ++i)
        if (!plan.Sections[i].Head.isEmpty() && dirtyUnits.intersects(layout.Heads[i]))
            p.drawText(layout.Heads[i], Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(plan.Sections[i].Head, Qt::ElideRight, layout.Heads[i].width()));
    // Counts on across the sections and steps in the loop's head, so a tile that is skipped still
    // uses up its number.
    int tile = 0;
    for (const TTileSection& section : plan.Sections) {
        for (int k = 0; k < section.Apps.size(); ++k, ++tile) {
            if (tile >= layout.Tiles.size() || !dirtyUnits.intersects(layout.Tiles[tile]))
                continue;
            if (section.Wide)
                PaintRow(p, tile);
            else
                PaintTile(p, tile);
        }
    }
}

// Draws one app's tile from its own top left corner. Shift and opacity hold for everything up to
// the restore at the end, the star and the badge included.
void TAppsTileArea::PaintTile(QPainter& p, int tile)
{
    const int index = FPage.FTileApp.value(tile, -1);
    if (index < 0 || index >= FPage.FApps.size())
        return;
    const TShownApp& app = FPage.FApps[index];
    const QRect r = FPage.FLayout.Tiles[tile];
    const bool hover = tile == FPage.FHoverTile;
    const bool selected = tile == FPage.FSel;
    p.save();
    p.translate(r.topLeft());
    // Not installed goes before hidden: an app that is both is drawn at 0.45.
    p.setOpacity(app.NotInstalled ? 0.45 : app.Hidden ? 0.6 : 1.0);
    QPainterPath box;
    // Drawn in by half a unit so that a border one unit wide stays wholly inside the tile.
    box.addRoundedRect(QRectF(0.5, 0.5, r.width() - 1, r.height() - 1), 6, 6);
    p.fillPath(box, ToQColor(hover ? ThemeAccentWashColor() : ThemeCardColor()));
    p.setPen(QPen(ToQColor(selected ? ThemeAccentColor() : ThemeLineColor()), selected ? 2 : 1));
    p.drawPath(box);

    // The picture.
    const QString letter = FirstLetter(app.Name);
    // The order decides: a website or an app that is not installed gets its letter without any
    // icon being looked up, a tool its catalog badge, a missing program a question mark. Only the
    // rest ask IconFor, with the letter as fallback.
    if (app.Kind == TAppKind::akWebsite || app.NotInstalled) {
        PaintLetterSquare(p, kPictureRect, letter, NameSwatchIndex(app.Name));
    } else if (app.Kind == TAppKind::akTool && app.CatIndex >= 0 && app.CatIndex < int(ToolCatalog.size())) {
        const TToolInfo& info = ToolCatalog[size_t(app.CatIndex)];
        PaintLetterSquare(p, kPictureRect, info.Badge.toString(), info.BadgeColor);
    } else if (app.Missing) {
        PaintLetterSquare(p, kPictureRect, QStringLiteral("?"), -1);
    } else {
        const QPixmap icon = FPage.IconFor(app.Path);
        if (!icon.isNull())
            p.drawPixmap(kPictureRect, icon);
        else
            PaintLetterSquare(p, kPictureRect, letter, NameSwatchIndex(app.Name));
    }

    // The name.
    const bool muted = app.Missing || app.Hidden || app.NotInstalled;
    p.setPen(ToQColor(muted ? ThemeMutedTextColor() : ThemeTextColor()));
    const QFont nameFont = PartFont(upApps, 12, false);
    p.setFont(nameFont);
    // The prepared names were measured and wrapped for one font, so a change of font or size drops
    // them all. RebuildApps drops them when the apps change.
    if (nameFont.key() != FPage.FNameFont) {
        FPage.FNameFont = nameFont.key();
        FPage.FNameTexts.clear();
    }
    auto named = FPage.FNameTexts.find(index);
    if (named == FPage.FNameTexts.end()) {
        const QFontMetrics metrics(nameFont);
        // The name's box is 42 high, so a line spacing of 16 gives 2 lines. The two limits prevent
        // a division by zero and ensure one line even for a very large font.
        const int lines = std::max(1, kNameRect.height() / std::max(1, metrics.lineSpacing()));
        QString shown = app.Name;
        if (metrics.boundingRect(kNameRect, Qt::TextWordWrap | Qt::AlignHCenter, shown).height() > kNameRect.height()) {
            // Too long for the lines there are: the last line ends in an ellipsis.
            shown = metrics.elidedText(app.Name, Qt::ElideRight,
                                       kNameRect.width() * lines - metrics.averageCharWidth() * 2);
        }
        QStaticText text(shown);
        // A name that looks like markup is shown letter for letter.
        text.setTextFormat(Qt::PlainText);
        text.setTextWidth(kNameRect.width());
        QTextOption option(Qt::AlignHCenter);
        // A long word without spaces may break anywhere, or it would run out of the tile.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        text.setTextOption(option);
        named = FPage.FNameTexts.insert(index, text);
    }
    p.drawStaticText(kNameRect.topLeft(), *named);

    // The star: a favourite's always, the others' under the pointer.
    const bool favorite = FPage.FProfile.IsFavorite(app.Id);
    if (favorite || hover) {
        QFont star = p.font();
        star.setPointSizeF(16 * 0.75);
        p.setFont(star);
        p.setPen(ToQColor(favorite ? ThemeWarnColor() : ThemeMutedTextColor()));
        p.drawText(kStarRect, Qt::AlignCenter, favorite ? QStringLiteral("\u2605") : QStringLiteral("\u2606"));
    }

    // The share badge.
    if (app.Shared || !app.Owner.isEmpty()) {
        // The badge sits across from the star: "me" in the accent colour for an own app that is
        // shared, the owner's first letter in the muted colour for a colleague's.
        const QRect badge(90, 4, 22, 18);
        QPainterPath pill;
        pill.addRoundedRect(badge, 4, 4);
        p.fillPath(pill, ToQColor(app.Owner.isEmpty() ? ThemeAccentColor() : ThemeMutedTextColor()));
        QFont small = p.font();
        small.setPointSizeF(8);
        small.setBold(true);
        p.setFont(small);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, app.Owner.isEmpty() ? QStringLiteral("me") : FirstLetter(app.Owner));
    }
    p.restore();
}

// Draws one found program in find mode, with name and version above and the place below. It reads
// FFound, where PaintTile reads FApps.
void TAppsTileArea::PaintRow(QPainter& p, int tile)
{
    const int index = FPage.FTileApp.value(tile, -1);
    if (index < 0 || index >= FPage.FFound.size())
        return;
    const TFoundProgram& found = FPage.FFound[index];
    const QRect r = FPage.FLayout.Tiles[tile];
    const bool hover = tile == FPage.FHoverTile;
    const bool selected = tile == FPage.FSel;
    p.save();
    p.translate(r.topLeft());
    QPainterPath box;
    box.addRoundedRect(QRectF(0.5, 0.5, r.width() - 1, r.height() - 1), 4, 4);
    p.fillPath(box, ToQColor(hover ? ThemeAccentWashColor() : ThemeCardColor()));
    p.setPen(QPen(ToQColor(selected ? ThemeAccentColor() : ThemeLineColor()), selected ? 2 : 1));
    p.drawPath(box);
    const QRect picture(10, 11, 32, 32);
    const QPixmap icon = FPage.IconFor(found.Path);
    if (!icon.isNull())
        p.drawPixmap(picture, icon);
    else
        PaintLetterSquare(p, picture, FirstLetter(found.Name), NameSwatchIndex(found.Name));
    const int left = 52;
    // What remains after the picture and a margin of 8: a row 600 wide leaves 540 for the texts.
    const int width = r.width() - left - 8;
    // Pen and font are set anew here because PaintLetterSquare may have left its own behind.
    p.setPen(ToQColor(ThemeTextColor()));
    p.setFont(PartFont(upApps, 13, false));
    const QString name = found.Version.isEmpty() ? found.Name : found.Name + QStringLiteral("   ") + found.Version;
    p.drawText(QRect(left, 6, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(name, Qt::ElideRight, width));
    p.setPen(ToQColor(ThemeMutedTextColor()));
    p.setFont(PartFont(upApps, 11, false));
    const QFileInfo info(found.Path);
    // Folder first, then the file name and its source in brackets, as in "/opt/tool   (run, found
    // in: menu)".
    QString where = info.absolutePath() + QStringLiteral("   (") + info.fileName();
    if (!found.Source.isEmpty())
        where += QStringLiteral(", found in: ") + found.Source;
    where += QLatin1Char(')');
    // Cut in the middle, so that the start of the folder and the file name at the end stay
    // readable.
    p.drawText(QRect(left, 28, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(where, Qt::ElideMiddle, width));
    p.restore();
}

void TAppsTileArea::mouseMoveEvent(QMouseEvent* event)
{
    FPage.HoverAt(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TAppsTileArea::leaveEvent(QEvent* event)
{
    FPage.HoverAt(QPoint(-1, -1));
    QWidget::leaveEvent(event);
}

void TAppsTileArea::mouseReleaseEvent(QMouseEvent* event)
{
    // Other buttons do nothing here; the page's menus come from RightClickAt.
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint units = ToUnits(event->position().toPoint());
    const int tile = pelidor::TileAt(FPage.FLayout, units);
    if (tile < 0)
        return;
    // For a tile at 130, 10 a click at 140, 20 lies at 10, 10 inside it and hits the star, so the
    // favourite is switched and the app is not started. In find mode the same spot is an ordinary
    // part of the row.
    const QPoint inTile = units - FPage.FLayout.Tiles[tile].topLeft();
    const int index = FPage.FTileApp.value(tile, -1);
    if (!FPage.FFinding && kStarRect.contains(inTile) && index >= 0 && index < FPage.FApps.size()) {
        FPage.StarClick(tile);
        return;
    }
    FPage.TileClick(tile);
}

bool TAppsTileArea::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int tile = pelidor::TileAt(FPage.FLayout, ToUnits(help->pos()));
        const QString hint = FPage.TileHint(tile);
        // Without a hint of its own, as between the tiles, the area shows the scroll area's
        // tooltip. A tile's hint is converted first, so that characters such as < or & in a path
        // are not read as markup, and it is tied to the tile's rectangle in pixels.
        if (hint.isEmpty())
            QToolTip::showText(help->globalPos(), FPage.FScroll->toolTip(), this);
        else
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(hint), this, TileRect(tile));
        return true;
    }
    return QWidget::event(event);
}

// ---- the groups list's rows ----------------------------------------------------------------------------

void TGroupRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.data(Qt::UserRole).toInt();
    const TGroupsPlan& plan = FPage->Groups();
    // Nothing is drawn for a row number that the current plan does not have.
    if (row < 0 || row >= plan.Rows.size())
        return;
    const TGroupRow& group = plan.Rows[row];
    painter->save();
    // The page's group decides what is highlighted, without regard to case; the list's own
    // selection is not consulted.
    const bool chosen = group.Key.compare(FPage->Group(), Qt::CaseInsensitive) == 0;
    if (chosen)
        painter->fillRect(option.rect, ToQColor(ThemeAccentWashColor()));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, ToQColor(WithAlpha(ThemeAccentWashColor(), 40)));
    // This painter is not scaled, unlike the tile area's, so each measure and font size is
    // multiplied by hand.
    const double s = UnitScaleAt(option.widget);
    const int countWidth = int(40 * s);
    // The count stands at the right and the caption gets the rest. At a scale of 1.5 in a row 300
    // wide from 0, the count starts at 299 - 60 - 12 = 227 and the caption has 227 - 12 = 215.
    const QRect countRect(option.rect.right() - countWidth - int(8 * s), option.rect.top(), countWidth,
                          option.rect.height());
    QFont font = option.font;
    if (!UiFontFamily(upAppGroups).isEmpty())
        font.setFamily(UiFontFamily(upAppGroups));
    font.setPointSizeF(ScaledFontSize(upAppGroups, 11) * s);
    font.setBold(false);
    painter->setFont(font);
    painter->setPen(ToQColor(ThemeMutedTextColor()));
    painter->drawText(countRect, Qt::AlignRight | Qt::AlignVCenter, QString::number(group.Count));
    font.setPointSizeF(ScaledFontSize(upAppGroups, 13) * s);
    font.setBold(chosen);
    painter->setFont(font);
    painter->setPen(ToQColor(ThemeTextColor()));
    const QRect captionRect(option.rect.left() + int(8 * s), option.rect.top(),
                            countRect.left() - option.rect.left() - int(8 * s), option.rect.height());
    painter->drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(group.Caption, Qt::ElideRight, captionRect.width()));
    painter->restore();
}

QSize TGroupRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(index);
    const double s = UnitScaleAt(option.widget);
    // A larger font makes the rows higher, a smaller one does not make them lower: at scale 1 a
    // ratio of 1.5 gives 45, while 0.8 still gives 30.
    const double ratio = std::max(UiFontRatio(upAppGroups), 1.0);
    return QSize(100, int(30 * s * ratio));
}

}  // namespace pelidor
