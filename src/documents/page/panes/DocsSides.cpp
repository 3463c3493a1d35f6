#include "documents/page/DocsPage.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/preview/FilePreview.h"
#include "look/Palette.h"
#include "look/TextFit.h"
#include "look/Zoom.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/page/panes/DocsSidesRules.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/tree/DocsBrowsing.h"
#include "documents/page/DocsPathRules.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLayout>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <algorithm>
#include <cmath>

namespace pelidor {

using namespace docs;

// ---- the splitters ----------------------------------------------------------------------------

namespace {

// Hears the release of the page's splitter handles and the resizes of the list's column.
class TSplitWatch final : public QObject {
public:
    TSplitWatch(QObject* parent, std::function<void(QObject*)> released, std::function<void()> resized)
        : QObject(parent), FReleased(std::move(released)), FResized(std::move(resized))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            FReleased(watched);
        else if (event->type() == QEvent::Resize && qobject_cast<QSplitter*>(watched))
            FResized();
        return false;
    }

private:
    std::function<void(QObject*)> FReleased;
    std::function<void()> FResized;
};

constexpr TSideSplit kSplits[] = {TSideSplit::Tree, TSideSplit::Places, TSideSplit::Favorites,
                                  TSideSplit::Collections, TSideSplit::Preview};

}  // namespace

QSplitter* TDocsPage::SideSplitter(TSideSplit split) const
{
    switch (split) {
    case TSideSplit::Collections:
        return FUi.CollSplit;
    case TSideSplit::Preview:
        return FUi.MidSplit;
    default:
        return FUi.Body;
    }
}

int TDocsPage::SplitHandle(TSideSplit split) const
{
    switch (split) {
    case TSideSplit::Tree:
        return 1;
    case TSideSplit::Places:
        return 2;
    case TSideSplit::Favorites:
        return 3;
    default:
        return 1;
    }
}

void TDocsPage::WatchSplitters()
{
    FSplitWatch = new TSplitWatch(
        this,
        [this](QObject* handle) {
            for (TSideSplit split : kSplits)
                if (QSplitter* splitter = SideSplitter(split);
                    splitter && splitter->handle(SplitHandle(split)) == handle)
                    Later([this, split] { SplitMouseUp(split); });
        },
        [this] { Later([this] { PreviewPane().FitPreviewPane(); }); });  // after the splitter has placed its parts
    for (TSideSplit split : kSplits)
        if (QSplitter* splitter = SideSplitter(split))
            if (QSplitterHandle* handle = splitter->handle(SplitHandle(split)))
                handle->installEventFilter(FSplitWatch);
    FUi.MidSplit->installEventFilter(FSplitWatch);
}

void TDocsPage::SplitMouseUp(TSideSplit split)
{
    const double zoom = ContentZoomScale();
    const auto units = [zoom](const QWidget* widget) { return int(std::lround(widget->width() / zoom)); };
    if (split == TSideSplit::Tree && FUi.Tree) {
        FSizes.Tree = units(FUi.Tree);
        FSizes.SizedFirst = 0;
    } else if (split == TSideSplit::Places && FUi.PlacesSide) {
        FSizes.Places = units(FUi.PlacesSide);
        FSizes.SizedFirst = 1;
    } else if (split == TSideSplit::Favorites && FUi.FavSide) {
        FSizes.Favorites = units(FUi.FavSide);
        FSizes.SizedFirst = 2;
    }
    FitSides();
    SaveSideSizes();
}

void TDocsPage::SaveSideSizes()
{
    const double zoom = ContentZoomScale();
    const auto write = [](const char* key, double value) {
        WriteComputerValue(kSection, QLatin1String(key), QString::number(std::lround(value)));
    };
    if (FUi.PlacesSide && FSizes.Places > 0)
        write("PlacesWidth", FSizes.Places);
    if (FUi.FavSide && FSizes.Favorites > 0)
        write("FavoritesWidth", FSizes.Favorites);
    if (FUi.Colls) {
        FSizes.Collections = int(std::lround(FUi.Colls->height() / zoom));
        write("CollectionsHeight", FSizes.Collections);
    }
    if (FUi.Tree && FUi.Tree->isVisible() && FSizes.Tree > 0)
        write("TreeWidth", FSizes.Tree);
    if (FUi.Preview && FUi.Preview->isVisible()) {
        FSizes.Preview = int(std::lround(FUi.Preview->height() / zoom));
        write("PreviewHeight", FSizes.Preview);
    }
}

// ---- the columns ------------------------------------------------------------------------------

void TDocsPage::FitSidesSafely()
{
    try {
        FitSides();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Documents: fitting the columns: ") + QString::fromUtf8(e.what()));
    }
}

int TDocsPage::ListLeast() const
{
    const int tileButtons = FUi.TileMinus->isHidden() ? 0 : FUi.TileMinus->width() + FUi.TilePlus->width();
    return FUi.Mid->layout()->minimumSize().width() - tileButtons;
}

int TDocsPage::ColumnsLeast() const
{
    if (!FUi.Body || !FUi.Mid || !FUi.TileMinus)
        return 0;
    // Every side column folds away where the row is too narrow for it: the row needs the
    // list's least room.
    return std::min(ListLeast(), ToPixels(kListLeastRoom));
}

void TDocsPage::UnfoldSide(int column)
{
    FKeptColumn = column;
    FitSides();
}

void TDocsPage::FitSides()
{
    if (!FUi.Body || FUi.Body->count() < 4 || !FUi.PlacesFoldBox)
        return;
    // The page's least width follows the list's least room.
    const auto announceLeast = [this] {
        const int least = ColumnsLeast();
        if (least != FColumnsLeast) {
            FColumnsLeast = least;
            FUi.Body->updateGeometry();
        }
    };
    announceLeast();
    if (width() <= 0 || !isVisible())
        return;
    const double zoom = ContentZoomScale();
    // The room the list keeps does not follow what it shows (the buttons of a collection,
    // a search or a folder differ), so that the columns stay where they are between them.
    TFoldInput input;
    input.Row = width() / zoom;
    input.Wanted[scTree] = FTreeShown;
    input.Kept = FKeptColumn;
    // A column painted as a card keeps its least room inside the card's padding.
    if (IsFluentLook())
        for (double& least : input.Least)
            least += 2 * kCardPadding;
    const TFoldResult fold = FoldSideColumns(input);
    const bool tree = fold.Shown[scTree];
    const bool places = fold.Shown[scPlaces];
    const bool favs = fold.Shown[scFavorites];
    FUi.Tree->setVisible(tree);
    FUi.TreeStripBox->setVisible(!tree);
    FUi.PlacesSide->setVisible(places);
    FUi.PlacesFoldBox->setVisible(!places);
    FUi.FavSide->setVisible(favs);
    FUi.FavFoldBox->setVisible(!favs);
    // A folder listed beside the tree leaves its sub-folders to the tree: when the tree folds
    // away (or comes back), the folder is listed again with (or without) them.
    if (!FShownFolder.isEmpty() && FListedBesideTree != (FTreeShown && tree && Browsing().TreeHasSelection())) {
        FListedBesideTree = !FListedBesideTree;
        Later([this] {
            if (!FShownFolder.isEmpty())
                FSearchPart->ShowCurrent();
        });
    }
    TSideFit fit;
    fit.RowWidth = input.Row - (tree ? 0 : kFoldHandleRoom) - (places ? 0 : kFoldHandleRoom) -
                   (favs ? 0 : kFoldHandleRoom);
    const int handles = (tree ? 1 : 0) + (places ? 1 : 0) + (favs ? 1 : 0);
    fit.Fixed = handles * kColumnHandle;
    fit.MiddleRoom = kListRoom;
    fit.Columns[scTree] = {tree, double(FSizes.Tree), input.Least[scTree]};
    fit.Columns[scPlaces] = {places, double(FSizes.Places), input.Least[scPlaces]};
    fit.Columns[scFavorites] = {favs, double(FSizes.Favorites), input.Least[scFavorites]};
    fit.SizedFirst = FSizes.SizedFirst;
    const std::vector<int> widths = FitSideWidths(fit);
    QList<int> sizes;
    int sides = 0;
    for (int i = 0; i < 3; ++i) {
        const int pixels = fit.Columns[i].Visible ? int(std::lround(widths[size_t(i)] * zoom)) : 0;
        sizes << pixels;
        sides += pixels;
    }
    const int body = int(std::lround(fit.RowWidth * zoom));
    const int middle = std::max(0, body - sides - handles * FUi.Body->handleWidth());
    FUi.Body->setSizes({sizes[0], sizes[1], middle, sizes[2]});
    // The tile-size buttons give way before the list's title (Ctrl + wheel does the same).
    FListTileRoom =
        middle >= ListLeast() + FUi.TileMinus->width() + FUi.TilePlus->width() + ToPixels(kListTitleLeast);
    const bool tileButtons = FListTileRoom && !FListKind.isEmpty() && IsTileView(FListView);
    if (FUi.TileMinus->isHidden() == tileButtons) {
        FUi.TileMinus->setVisible(tileButtons);
        FUi.TilePlus->setVisible(tileButtons);
    }
    announceLeast();
}

// ---- the sort buttons ------------------------------------------------------------------------

// The sort buttons stand in a grid in their box, 2 apart and 2 from its left edge: one
// row of four, or two rows of two where even a row of their own is too narrow for four.
void TDocsPage::GridSortButtons()
{
    delete FUi.SortBox->layout();
    auto* grid = new QGridLayout(FUi.SortBox);
    grid->setContentsMargins(2, 0, 0, 0);
    grid->setSpacing(2);
    for (int i = 0; i < FUi.SortBtns.size(); ++i)
        grid->addWidget(FUi.SortBtns[i], 0, i);
}

// Moves the sort buttons into the list's title row (after the collection's sort button) or
// into their own row under it, perRow buttons a row.
void TDocsPage::PutSortButtons(bool ownRow, int perRow)
{
    auto* title = static_cast<QHBoxLayout*>(FUi.ListRow->layout());
    auto* own = static_cast<QHBoxLayout*>(FUi.SortRow->layout());
    if (auto* grid = qobject_cast<QGridLayout*>(FUi.SortBox->layout())) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(FUi.SortBtns.last()), &row, &column, &rows, &columns);
        if (row != (FUi.SortBtns.size() - 1) / perRow) {
            for (QPushButton* button : FUi.SortBtns)
                grid->removeWidget(button);
            for (int i = 0; i < FUi.SortBtns.size(); ++i)
                grid->addWidget(FUi.SortBtns[i], i / perRow, i % perRow);
        }
    }
    FUi.SortRow->setVisible(ownRow);
    if (ownRow == (own->indexOf(FUi.SortBox) >= 0))
        return;
    if (ownRow) {
        title->removeWidget(FUi.SortBox);
        own->addWidget(FUi.SortBox);
    } else {
        own->removeWidget(FUi.SortBox);
        int at = 0;
        while (at < title->count() && !(title->itemAt(at)->layout() &&
                                         title->itemAt(at)->layout()->indexOf(FUi.CollSortBtn) >= 0))
            ++at;
        title->insertWidget(at + 1, FUi.SortBox);
    }
}

// Moves the list's title into the row of its own above the buttons, where it wraps onto a
// second line rather than be cut, or back beside them.
void TDocsPage::PutListTitle(bool above)
{
    auto* row = static_cast<QHBoxLayout*>(FUi.ListRow->layout());
    auto* own = static_cast<QHBoxLayout*>(FUi.TitleRow->layout());
    FUi.TitleRow->setVisible(above);
    static_cast<TFitLabel*>(FUi.ListTitle)->SetWraps(above);
    if (above == (own->indexOf(FUi.ListTitle) >= 0))
        return;
    if (above) {
        row->removeWidget(FUi.ListTitle);
        row->insertStretch(0, 1);  // the buttons stay at the right
        own->addWidget(FUi.ListTitle, 1);
    } else {
        own->removeWidget(FUi.ListTitle);
        delete row->takeAt(0);
        row->insertWidget(0, FUi.ListTitle, 1);
    }
}

void TDocsPage::FitSortButtons()
{
    if (!FUi.ListRow || !FUi.SortRow || !FUi.TitleRow || FUi.SortBtns.size() != 4)
        return;
    try {
        if (!FUi.ListRow->isVisible()) {
            FUi.SortBox->setVisible(FSortWanted);
            return;
        }
        const double zoom = ContentZoomScale();
        // (4 to spare for the rounding of each button's width to whole pixels)
        const double whole = FUi.ListRow->width() / zoom - 4;
        double beside = whole;
        for (QWidget* other : {static_cast<QWidget*>(FUi.ViewBtn), static_cast<QWidget*>(FUi.PreviewBtn),
                               static_cast<QWidget*>(FUi.TileMinus), static_cast<QWidget*>(FUi.TilePlus),
                               static_cast<QWidget*>(FUi.CollSortBtn)})
            if (other && !other->isHidden())
                beside -= other->width() / zoom + 6;
        const double title = static_cast<TFitLabel*>(FUi.ListTitle)->FullWidth() / zoom;
        if (!FSortWanted) {
            FUi.SortBox->setVisible(false);
            FUi.SortRow->setVisible(false);
            PutListTitle(PlaceListHeader(beside, whole, title, 0).TitleAbove);
            return;
        }
        // The width the captions need: "Best match", or "Name", "Date" or "Size" with its arrow.
        double need = 0;
        for (int i = 0; i < 4; ++i) {
            QPushButton* button = FUi.SortBtns[i];
            const QFontMetrics metrics = button->fontMetrics();
            const int padding = ButtonTextWidth(button) - metrics.horizontalAdvance(button->text());
            const QString caption = SortKeys()[i].Caption + (i > 0 ? QStringLiteral(" \u2193") : QString());
            need = std::max(need, (padding + metrics.horizontalAdvance(caption)) / zoom);
        }
        const THeaderPlace header = PlaceListHeader(beside, whole, title, std::max(64, int(std::ceil(need))));
        const TSortPlace& place = header.Sort;
        PutListTitle(header.TitleAbove);
        PutSortButtons(place.OwnRow, place.PerRow);
        const auto fix = [](QWidget* widget, int units) {
            SetSizeUnits(widget, units, MinimumSizeUnits(widget).height(), units, MaximumSizeUnits(widget).height());
        };
        fix(FUi.SortBox, (place.Width + 2) * place.PerRow);
        for (QPushButton* button : FUi.SortBtns)
            fix(button, place.Width);
        if (place.OwnRow) {
            const int height = MinimumSizeUnits(FUi.ListRow).height() * (place.PerRow == 4 ? 1 : 2);
            SetSizeUnits(FUi.SortRow, 0, height, QWIDGETSIZE_MAX, height);
        }
        FUi.SortBox->setVisible(true);
        FSearchPart->UpdateSortButtons();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Documents: fitting the sort buttons: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace pelidor
