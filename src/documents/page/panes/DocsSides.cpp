#include "documents/page/DocsPage.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/preview/FilePreview.h"
#include "look/TextFit.h"
#include "look/Zoom.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/tree/DocsBrowsing.h"
#include "documents/page/DocsPathRules.h"

#include <QEvent>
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

// The tree's strip with its right margin, and the Places column at its narrowest, where the
// list needs the room its header buttons and readable names take.
constexpr double kStripRoom = 24;
constexpr double kPlacesLeast = 110;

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
    // The tree, Favorites and at last Places fold away where the row is too narrow for them.
    return ToPixels(kStripRoom) + ListLeast();
}

void TDocsPage::FitSides()
{
    if (!FUi.Body || FUi.Body->count() < 4)
        return;
    // The page's least width follows the list's header buttons and the tree's strip.
    const auto announceLeast = [this] {
        const int least = ColumnsLeast();
        if (least != FColumnsLeast) {
            FColumnsLeast = least;
            FUi.Body->updateGeometry();
        }
    };
    announceLeast();
    if (FUi.Body->width() <= 0 || !isVisible())
        return;
    const double zoom = ContentZoomScale();
    const double handle = FUi.Body->handleWidth() / zoom;
    auto buttonRoom = [zoom](QWidget* button, int margin) {
        return button && !button->isHidden() ? button->width() / zoom + margin : 0.0;
    };
    TSideFit fit;
    // The list keeps its header buttons whole and room for readable names.
    const double least = ListLeast() / zoom;
    fit.MiddleRoom =
        std::max(MiddleRoom(buttonRoom(FUi.ViewBtn, 6), buttonRoom(FUi.PreviewBtn, 6), FSortWanted), least);
    // Where the list would get less than that room, the tree folds into its strip first
    // (the setting stays as it is), then Favorites fold away, until the room is back;
    // then the Places column gives way, down to its narrowest.
    // The strip counts with the room it keeps (its box's width is not settled while it is
    // being shown, and a width taken from it then would fold and unfold the tree by turns).
    const double row = FUi.Body->width() / zoom + (FUi.TreeStripBox->isHidden() ? 0 : kStripRoom);
    const bool tree = FTreeShown && row >= 3 * handle + fit.MiddleRoom + 120 + 160 + 160;
    const bool favs = row >= (tree ? 3 * handle : 2 * handle + kStripRoom) + fit.MiddleRoom + 160 + 160;
    FUi.Tree->setVisible(tree);
    FUi.TreeStripBox->setVisible(!tree);
    // A folder listed beside the tree leaves its sub-folders to the tree: when the tree folds
    // away (or comes back), the folder is listed again with (or without) them.
    if (!FShownFolder.isEmpty() && FListedBesideTree != (FTreeShown && tree && Browsing().TreeHasSelection())) {
        FListedBesideTree = !FListedBesideTree;
        Later([this] {
            if (!FShownFolder.isEmpty())
                FSearchPart->ShowCurrent();
        });
    }
    // Last, where even its narrowest width would leave the list less than its least room,
    // the Places column folds away too; it comes back when the page is wide enough again.
    const bool places = tree || favs || row >= kStripRoom + handle + kPlacesLeast + least;
    FUi.FavSide->setVisible(favs);
    FUi.PlacesSide->setVisible(places);
    fit.RowWidth = row - (tree ? 0 : kStripRoom);
    const int handles = (tree ? 1 : 0) + (places ? 1 : 0) + (favs ? 1 : 0);
    fit.Fixed = handles * handle;
    const double placesLeast = std::clamp(
        fit.RowWidth - fit.Fixed - fit.MiddleRoom - (tree ? 120 : 0) - (favs ? 160 : 0), kPlacesLeast, 160.0);
    const int placesUnits = int(std::floor(placesLeast));
    if (MinimumSizeUnits(FUi.PlacesSide).width() != placesUnits) {
        const QSize max = MaximumSizeUnits(FUi.PlacesSide);
        SetSizeUnits(FUi.PlacesSide, placesUnits, MinimumSizeUnits(FUi.PlacesSide).height(), max.width(), max.height());
    }
    fit.Columns[0] = {tree, double(FSizes.Tree), 120};
    fit.Columns[1] = {places, double(FSizes.Places), double(placesUnits)};
    fit.Columns[2] = {favs, double(FSizes.Favorites), 160};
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
    FListTileRoom = middle >= ListLeast() + FUi.TileMinus->width() + FUi.TilePlus->width();
    const bool tileButtons = FListTileRoom && !FListKind.isEmpty() && IsTileView(FListView);
    if (FUi.TileMinus->isHidden() == tileButtons) {
        FUi.TileMinus->setVisible(tileButtons);
        FUi.TilePlus->setVisible(tileButtons);
    }
    announceLeast();
}

// ---- the sort buttons ------------------------------------------------------------------------

void TDocsPage::FitSortButtons()
{
    if (!FUi.ListRow || FUi.SortBtns.size() != 4)
        return;
    try {
        if (!FSortWanted || !FUi.ListRow->isVisible()) {
            FUi.SortBox->setVisible(FSortWanted);
            return;
        }
        const double zoom = ContentZoomScale();
        double left = FUi.ListRow->width() / zoom;
        for (QWidget* other : {static_cast<QWidget*>(FUi.ViewBtn), static_cast<QWidget*>(FUi.PreviewBtn),
                               static_cast<QWidget*>(FUi.TileMinus), static_cast<QWidget*>(FUi.TilePlus),
                               static_cast<QWidget*>(FUi.CollSortBtn)})
            if (other && !other->isHidden())
                left -= other->width() / zoom + 6;
        // The widths the captions need: "Name", "Date" or "Size" with its arrow, and all four.
        int need = 0, needAll = 0;
        for (int i = 0; i < 4; ++i) {
            QPushButton* button = FUi.SortBtns[i];
            const QFontMetrics metrics = button->fontMetrics();
            const int padding = ButtonTextWidth(button) - metrics.horizontalAdvance(button->text());
            const QString caption = SortKeys()[i].Caption + (i > 0 ? QStringLiteral(" \u2193") : QString());
            const int width = padding + metrics.horizontalAdvance(caption);
            needAll = std::max(needAll, width);
            if (i > 0)
                need = std::max(need, width);
        }
        // 64 to 94 wide, and wide enough for the captions where there is room; where even
        // 64 does not fit beside the other buttons, the title gives its room first, then
        // "Best match" ends with "..." (its hint says the rest); where "Name", "Date" or
        // "Size" with its arrow would not fit, the buttons give way altogether.
        const int width = SortButtonWidth(left, std::clamp(int(std::ceil(needAll / zoom)), 64, 94));
        const bool room = width * zoom >= need;
        FUi.SortBox->setVisible(room);
        if (!room)
            return;
        const auto fix = [](QWidget* widget, int units) {
            SetSizeUnits(widget, units, MinimumSizeUnits(widget).height(), units, MaximumSizeUnits(widget).height());
        };
        fix(FUi.SortBox, (width + 2) * 4);
        for (QPushButton* button : FUi.SortBtns)
            fix(button, width);
        FSearchPart->UpdateSortButtons();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Documents: fitting the sort buttons: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace pelidor
