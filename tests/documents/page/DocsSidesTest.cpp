// The Documents page's side columns and splitters: what a released splitter keeps, how the
// columns give way when the page narrows, the sort buttons' width, and what the preview
// shows for each kind of row.

#include "documents/page/DocsPageFixture.h"
#include "documents/page/panes/DocsSidesRules.h"

#include "core/ComputerSettings.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/preview/FilePreview.h"
#include "documents/page/DocsPathRules.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>

using namespace pelidor;
using namespace pelidor::test;

namespace {

TEST(DocsSidesRules, EachRowKindPreviewsItsFileOrItsNote)
{
    const QString folderNote = QStringLiteral("A folder. Click it to see what is in it.");
    const struct {
        qint32 Tag;
        const char* Path;
        bool Folder;
        bool Change;
        const char* PickPath;
        const char* Title;
    } cases[] = {
        {200003, "/docs/a.pdf", false, false, "", ""},  // a Deleted entry leaves the preview
        {-1000, "", false, true, "", "Not on this computer"},
        {-1, "", false, false, "", ""},                  // a heading
        {5, "", false, false, "", ""},                   // beyond the shown rows
        {0, "checklist:{AB-12}", false, true, "", "Checklist"},
        {0, "computers:7f3a", false, true, "", "Computers"},
        {0, "weblink:9c1d", false, true, "", "Web link"},
        {0, "https://example.test/manual", false, true, "", "Website"},
        {0, "/srv/docs/Contracts/", true, true, "", "Contracts"},
        {0, "/srv/docs/Contracts", true, true, "", "Contracts"},
        {0, "/srv/docs/Offer.xlsx", false, true, "/srv/docs/Offer.xlsx", ""},
    };
    for (const auto& c : cases) {
        TPreviewRowInput row;
        row.Tag = c.Tag;
        row.ShownCount = 2;
        row.Path = QString::fromLatin1(c.Path);
        row.Folder = c.Folder;
        const TPreviewPick pick = PreviewOfRow(row);
        EXPECT_EQ(pick.Change, c.Change) << c.Tag << " " << c.Path;
        EXPECT_EQ(pick.Path, QLatin1String(c.PickPath)) << c.Path;
        EXPECT_EQ(pick.Title, QLatin1String(c.Title)) << c.Path;
        EXPECT_EQ(pick.Note.isEmpty(), !*c.Title) << c.Path;
        if (c.Folder) {
            EXPECT_EQ(pick.Note, folderNote);
        }
    }
    TPreviewRowInput missing;
    missing.Tag = -1003;
    EXPECT_EQ(PreviewOfRow(missing).Note,
              QStringLiteral("This document was not found on this computer, so there is nothing to preview."));
}

// The list keeps its room first: Favorites fold, then the tree, then Places; the column the
// user brought back last stays while the list keeps its least room beside it.
TEST(DocsSidesRules, SideColumnsFoldUntilTheListHasItsRoom)
{
    struct TCase {
        double Row;
        bool Tree;  // the user shows the tree
        int Kept;
        bool Tree2, Places, Favorites;
    } cases[] = {
        {1300, true, -1, true, true, true},      {974, true, -1, true, true, false},
        {560, true, -1, false, false, false},    {974, true, scFavorites, false, false, true},
        {974, true, scTree, true, true, false},  {560, true, scPlaces, false, true, false},
        {450, true, scPlaces, false, false, false}, {1300, false, -1, false, true, true},
        {560, false, scTree, false, false, false},
    };
    for (const TCase& c : cases) {
        TFoldInput input;
        input.Row = c.Row;
        input.Wanted[scTree] = c.Tree;
        input.Kept = c.Kept;
        const TFoldResult fold = FoldSideColumns(input);
        const std::string at = std::to_string(int(c.Row)) + " kept " + std::to_string(c.Kept);
        EXPECT_EQ(fold.Shown[scTree], c.Tree2) << at;
        EXPECT_EQ(fold.Shown[scPlaces], c.Places) << at;
        EXPECT_EQ(fold.Shown[scFavorites], c.Favorites) << at;
        // Beside what stands the list has its room, or its least room beside the kept column.
        EXPECT_GE(fold.Middle, c.Kept >= 0 && fold.Shown[c.Kept] ? kListLeastRoom : std::min(kListRoom, c.Row - 3 * kFoldHandleRoom))
            << at;
    }
}

TEST(DocsSidesRules, SortButtonsAre94WideOnAWideListAnd64OnANarrowOne)
{
    EXPECT_EQ(SortButtonWidth(900, 64), 94);
    EXPECT_EQ(SortButtonWidth(90 + 4 * 80, 64), 78);
    EXPECT_EQ(SortButtonWidth(90 + 4 * 66, 64), 64);
    EXPECT_EQ(SortButtonWidth(300, 64), 64);
    // Captions that ask for more get it while there is room...
    EXPECT_EQ(SortButtonWidth(90 + 4 * 66, 80), 80);
    // ... and where even 64 does not fit beside the other buttons the title gives its room first.
    EXPECT_EQ(SortButtonWidth(200, 64), 48);
    for (const auto& [key, index] : {std::pair{"best", 0}, {"Name", 1}, {"DATE", 2}, {"size", 3}, {"", -1},
                                     {"type", -1}})
        EXPECT_EQ(SortKeyIndex(QString::fromLatin1(key)), index) << key;
}

// Beside the title while it keeps its room and each button its caption's width; else in a
// row of their own, and in two rows of two where even that is too narrow.
TEST(DocsSidesRules, TheSortButtonsMoveUnderTheTitleRatherThanCutItOrTheirCaptions)
{
    struct Case {
        double Beside, Whole;
        int Least;
        bool OwnRow;
        int Width, PerRow;
    };
    const Case cases[] = {
        {900, 1100, 64, false, 94, 4},
        {100 + 4 * 66, 500, 64, false, 64, 4},     // just room beside the title
        {100 + 4 * 66 - 1, 500, 64, true, 94, 4},  // one unit less: a row of their own
        {300, 300, 64, true, 73, 4},               // a quarter of the row each
        {300, 300, 90, true, 94, 2},               // four of 90 do not fit in 300
        {400, 600, 110, true, 110, 4},             // wide captions keep their width
        {100 + 4 * 112, 600, 110, false, 110, 4},
    };
    for (const Case& c : cases) {
        const TSortPlace place = PlaceSortButtons(c.Beside, c.Whole, c.Least);
        const std::string at = std::to_string(c.Beside) + " of " + std::to_string(c.Whole) + " least " +
                               std::to_string(c.Least);
        EXPECT_EQ(place.OwnRow, c.OwnRow) << at;
        EXPECT_EQ(place.Width, c.Width) << at;
        EXPECT_EQ(place.PerRow, c.PerRow) << at;
        EXPECT_LE(place.PerRow * (place.Width + 2), c.OwnRow ? c.Whole : c.Beside - kListTitleLeast) << at;
    }
}

// The title shows whole beside the buttons where it can; else the sort buttons go under it
// first, and where even the other buttons would cut it, it takes a row of its own above them.
TEST(DocsSidesRules, TheListsTitleTakesARowOfItsOwnRatherThanBeCut)
{
    struct Case {
        double Beside, Title;
        int SortLeast;
        bool TitleAbove, SortOwnRow;
    };
    const Case cases[] = {
        {300, 120, 0, false, false},           // no sort buttons: the title fits beside the others
        {300, 300, 0, false, false},           // just
        {300, 301, 0, true, false},            // one unit more: a row of its own
        {120 + 4 * 66, 120, 64, false, false}, // title and sort buttons side by side
        {100 + 4 * 66, 60, 64, false, false},  // a short title keeps 100 beside them, as before
        {119 + 4 * 66, 120, 64, false, true},  // the sort buttons go under a title that fits beside the rest
        {119, 120, 64, true, true},            // nothing fits beside the title: it stands above...
        {4 * 66 + 10, 400, 64, true, false},   // ... and the sort buttons join the buttons' row where they fit
    };
    for (const Case& c : cases) {
        const THeaderPlace place = PlaceListHeader(c.Beside, 600, c.Title, c.SortLeast);
        const std::string at = std::to_string(c.Beside) + " title " + std::to_string(c.Title);
        EXPECT_EQ(place.TitleAbove, c.TitleAbove) << at;
        if (c.SortLeast > 0) {
            EXPECT_EQ(place.Sort.OwnRow, c.SortOwnRow) << at;
            // Beside the title, the sort buttons leave it its whole width.
            if (!place.TitleAbove && !place.Sort.OwnRow) {
                EXPECT_GE(c.Beside - place.Sort.PerRow * (place.Sort.Width + 2), c.Title) << at;
            }
        }
    }
}

class DocsSidesTest : public DocsPageFixture {
protected:
    static QString Stored(const char* key)
    {
        return ReadComputerValue(QStringLiteral("Documents"), QString::fromLatin1(key));
    }
    TDocsPage& Shown(int width)
    {
        TDocsPage& page = Make();
        page.resize(width, 800);
        page.show();
        WaitFor([] { return false; }, 50);
        return page;
    }
    static int Width(TDocsPage& page, int column) { return page.Ui().Body->sizes().value(column); }
    std::unique_ptr<QWidget> Holder;  // outlives the page: the fixture's tear-down takes the page first
};

TEST_F(DocsSidesTest, ALetGoSplitterKeepsItsColumnAndTheSizesAreStored)
{
    TDocsPage& page = Shown(1600);
    QSplitter* columns = page.Ui().Body;
    QList<int> sizes = columns->sizes();
    ASSERT_EQ(sizes.size(), 4);
    ASSERT_GT(sizes[0], 0) << "the tree is shown";
    sizes[2] -= 100;
    sizes[3] += 100;
    columns->setSizes(sizes);
    // The release of the handle is taken after the splitter's own handling.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(columns->handle(3), &release);
    EXPECT_TRUE(Stored("FavoritesWidth").isEmpty());
    ASSERT_TRUE(WaitFor([] { return !Stored("FavoritesWidth").isEmpty(); }));
    EXPECT_EQ(Stored("FavoritesWidth"), QString::number(sizes[3]));
    EXPECT_EQ(Stored("PlacesWidth"), QStringLiteral("240"));
    EXPECT_EQ(Stored("TreeWidth"), QStringLiteral("220"));
    EXPECT_EQ(Stored("PreviewHeight"), QString::number(page.Ui().Preview->height()));
    EXPECT_FALSE(Stored("CollectionsHeight").isEmpty());
    EXPECT_EQ(Width(page, 3), sizes[3]);

    // Narrowed, the page takes from the tree and Places first; Favorites, resized last,
    // keeps its width while they can give way.
    page.resize(1400, 800);
    WaitFor([] { return false; }, 50);
    EXPECT_EQ(Width(page, 3), sizes[3]);
    EXPECT_LT(Width(page, 1), 240);
    for (int column : {0, 1})
        if (Width(page, column) > 0) {
            EXPECT_GE(Width(page, column), column == 0 ? 120 : 160);
        }
}

TEST_F(DocsSidesTest, TheCollectionsAndPreviewSplittersChangeNoColumn)
{
    TDocsPage& page = Shown(1600);
    const QList<int> before = page.Ui().Body->sizes();
    page.SplitMouseUp(TSideSplit::Preview);
    page.SplitMouseUp(TSideSplit::Collections);
    EXPECT_EQ(page.Ui().Body->sizes(), before);
    EXPECT_TRUE(Stored("FavoritesWidth") == QLatin1String("300"));
}

// In a very narrow page (a small window zoomed to 200 %) the tree and Favorites fold away
// first and Places last, so that the list keeps its header buttons whole; the columns come
// back when the page widens again.
TEST_F(DocsSidesTest, PlacesFoldAwayLastSoThatTheListKeepsItsButtons)
{
    // A holder without a layout lets the page be narrower than it asks.
    Holder = std::make_unique<QWidget>();
    Page = std::make_unique<TDocsPage>(Holder.get(), Host);
    TDocsPage& page = *Page;
    Holder->resize(1400, 800);
    page.setGeometry(0, 0, 1400, 800);
    Holder->show();
    WaitFor([] { return false; }, 50);
    QWidget* places = page.findChild<QWidget*>(QStringLiteral("PlacesColumn"));
    QWidget* list = page.findChild<QWidget*>(QStringLiteral("ListColumn"));
    ASSERT_TRUE(places && list);
    EXPECT_TRUE(places->isVisible());

    for (int width : {700, 420}) {
        page.setGeometry(0, 0, width, 800);
        WaitFor([] { return false; }, 50);
        EXPECT_LE(page.Ui().Body->minimumSizeHint().width(), page.Ui().Body->width()) << width;
        for (QPushButton* button : {page.ViewButton(false), page.PreviewPane().PreviewButton()}) {
            if (button->isHidden())
                continue;
            const QRect inside(button->mapTo(list, QPoint(0, 0)), button->size());
            EXPECT_TRUE(list->rect().contains(inside)) << button->text().toStdString() << " at " << width;
        }
        EXPECT_LE(list->mapTo(&page, QPoint(list->width(), 0)).x(), width) << width;
    }
    EXPECT_FALSE(places->isVisible()) << "at its narrowest Places leaves the list its room";
    page.setGeometry(0, 0, 1400, 800);
    WaitFor([] { return false; }, 50);
    EXPECT_TRUE(places->isVisible());
}

}  // namespace
