// The rules of clicks and keys on the Documents page's rows, without a window: the zones of
// a row in every view (from the same layout that paints it), the click table, the
// double-click memory and the flowing row of chips.

#include "documents/page/pointer/DocsPointerRules.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

TDocRow DocRow(bool star = true, bool more = true)
{
    TDocRow row;
    row.Tag = 0;
    row.Title = QStringLiteral("Plan.pdf");
    row.Detail = QStringLiteral("/srv/office");
    row.Right = QStringLiteral("today");
    row.Ext = QStringLiteral(".pdf");
    row.Star = star;
    row.More = more;
    return row;
}

QString Zones(const TRowZones& z)
{
    QString text;
    if (z.OnStar)
        text += QStringLiteral("star ");
    if (z.OnMore)
        text += QStringLiteral("more ");
    if (z.OnPicture)
        text += QStringLiteral("picture ");
    return text.trimmed();
}

// A point relative to a part of the row's layout: dx from the part's left edge, at the
// part's middle height unless dy is given.
struct TAt {
    const char* Part;
    double Dx;
    double Dy;  // from the part's top; < 0: its middle
};

TEST(DocsPointerRulesTest, EveryViewsZonesComeFromTheRowsLayout)
{
    const QRectF detailsRect(0, 0, 600, 56);
    const QRectF namesRect(0, 0, 600, 26);
    const QRectF tileRect(0, 0, 124, 164);
    const struct {
        TDocView View;
        QRectF Rect;
        bool Icon;
        TAt At;
        bool MoreShown;
        const char* Want;
    } cases[] = {
        // Details: the star and "..." at the right end, the badge at the left.
        {dvDetails, detailsRect, false, {"star", 10, -1}, true, "star"},
        {dvDetails, detailsRect, false, {"star", -5, -1}, true, "star"},  // just left of it still counts
        {dvDetails, detailsRect, false, {"star", -8, -1}, true, ""},
        {dvDetails, detailsRect, false, {"more", 10, -1}, true, "more"},
        {dvDetails, detailsRect, false, {"more", -3, -1}, true, "more"},  // the gap between the marks
        {dvDetails, detailsRect, false, {"more", 10, -1}, false, "star"},  // "..." hidden: the star's zone
        {dvDetails, detailsRect, false, {"more", 10, 40}, true, "more"},  // any height outside tiles
        {dvDetails, detailsRect, false, {"tile", 2, -1}, true, "picture"},
        {dvDetails, detailsRect, true, {"tile", 40, -1}, true, "picture"},  // an icon's badge is wider
        {dvDetails, detailsRect, false, {"title", 20, -1}, true, ""},
        // Names only: a small badge, the marks as in Details.
        {dvNames, namesRect, false, {"tile", 10, -1}, true, "picture"},
        {dvNames, namesRect, false, {"more", 5, -1}, true, "more"},
        {dvNames, namesRect, false, {"title", 5, -1}, true, ""},
        // Tiles and Pictures: the marks in the strip over the picture, no picture zone.
        {dvTiles, tileRect, false, {"star", 10, 10}, true, "star"},
        {dvTiles, tileRect, false, {"more", 10, 10}, true, "more"},
        {dvTiles, tileRect, false, {"more", 10, 21}, true, "more"},  // 2 under the strip
        {dvTiles, tileRect, false, {"more", 10, 23}, true, ""},  // the picture under it
        {dvTiles, tileRect, false, {"iconbox", 10, -1}, true, ""},
        {dvPictures, QRectF(0, 0, 184, 224), false, {"star", 4, 4}, true, "star"},
        {dvPictures, QRectF(0, 0, 184, 224), false, {"title", 4, -1}, true, ""},
    };
    for (const auto& c : cases) {
        const TDocRow row = DocRow();
        const double tile = c.View == dvPictures ? 160 : 100;
        const TRowParts parts = RowLayout(row, c.View, c.Rect, tile, {}, c.Icon);
        const QString part = QString::fromLatin1(c.At.Part);
        ASSERT_TRUE(parts.contains(part)) << c.At.Part << " view " << c.View;
        const QRectF r = parts.value(part);
        const double x = r.left() + c.At.Dx;
        const double y = c.At.Dy < 0 ? r.center().y() : r.top() + c.At.Dy;
        EXPECT_EQ(Zones(RowZonesAt(parts, QPointF(x, y), c.MoreShown)), QString::fromLatin1(c.Want))
            << "view " << c.View << " " << c.At.Part << " dx " << c.At.Dx << " dy " << c.At.Dy;
    }
    // A row without marks has no mark zones anywhere.
    const TRowParts bare = RowLayout(DocRow(false, false), dvDetails, detailsRect, 100);
    EXPECT_EQ(Zones(RowZonesAt(bare, QPointF(598, 28), true)), QString());
}

TEST(DocsPointerRulesTest, TheClickTableDecidesByKindButtonAndZone)
{
    const TRowZones none;
    TRowZones more;
    more.OnMore = true;
    TRowZones star;
    star.OnStar = true;
    TRowZones picture;
    picture.OnPicture = true;
    const Qt::MouseButton L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton;
    const struct {
        TRowKind Kind;
        Qt::MouseButton Button;
        TRowZones Zones;
        bool HasMore;
        bool Second;  // what the double-click rule answers
        TRowDo Want;
        bool Asked;  // whether the rule was asked
    } cases[] = {
        {TRowKind::Checklist, R, none, true, false, TRowDo::ChecklistMenu, false},
        {TRowKind::Checklist, L, more, true, false, TRowDo::ChecklistMenu, false},
        {TRowKind::Checklist, L, none, true, false, TRowDo::OpenChecklist, false},  // the first click opens
        {TRowKind::Checklist, M, none, true, true, TRowDo::Nothing, false},
        {TRowKind::Shortcut, R, none, true, true, TRowDo::ShortcutMenu, false},
        {TRowKind::Shortcut, L, none, true, true, TRowDo::OpenShortcut, true},
        {TRowKind::Shortcut, L, none, true, false, TRowDo::Nothing, true},
        {TRowKind::WebLink, L, more, true, true, TRowDo::WebLinkMenu, false},
        {TRowKind::WebLink, L, none, true, true, TRowDo::OpenWebLink, true},
        {TRowKind::BrowsedFolder, R, none, true, true, TRowDo::FolderMenu, false},
        {TRowKind::BrowsedFolder, R, none, false, true, TRowDo::Nothing, false},
        {TRowKind::BrowsedFolder, L, none, true, true, TRowDo::BrowseTo, true},
        {TRowKind::FolderItem, R, none, false, true, TRowDo::FolderMenu, false},
        {TRowKind::FolderItem, L, none, true, true, TRowDo::OpenFolder, true},
        {TRowKind::Document, L, more, true, true, TRowDo::DocMenu, false},
        {TRowKind::Document, L, picture, true, true, TRowDo::AppDrop, false},
        {TRowKind::Document, L, star, true, true, TRowDo::ToggleFavorite, false},
        {TRowKind::Document, R, star, true, true, TRowDo::DocMenu, false},
        {TRowKind::Document, L, none, true, true, TRowDo::Open, true},
        {TRowKind::Document, L, none, true, false, TRowDo::Nothing, true},
        {TRowKind::Document, M, none, true, true, TRowDo::Nothing, false},
    };
    for (const auto& c : cases) {
        TRowClick click;
        click.Kind = c.Kind;
        click.Button = c.Button;
        click.Zones = c.Zones;
        click.HasMore = c.HasMore;
        bool asked = false;
        EXPECT_EQ(ListRowAction(click,
                                [&] {
                                    asked = true;
                                    return c.Second;
                                }),
                  c.Want)
            << int(c.Kind) << " button " << c.Button;
        EXPECT_EQ(asked, c.Asked) << int(c.Kind) << " button " << c.Button;
    }
}

TEST(DocsPointerRulesTest, RowKindsFromKeysThenFolders)
{
    EXPECT_EQ(RowKindOf(QStringLiteral("checklist:ab12"), true, false, false), TRowKind::Checklist);
    EXPECT_EQ(RowKindOf(QStringLiteral("computers:f1"), false, false, false), TRowKind::Shortcut);
    EXPECT_EQ(RowKindOf(QStringLiteral("weblink:w1"), false, true, true), TRowKind::WebLink);
    EXPECT_EQ(RowKindOf(QStringLiteral("/srv/a"), true, false, false), TRowKind::BrowsedFolder);
    EXPECT_EQ(RowKindOf(QStringLiteral("/srv/a"), true, true, true), TRowKind::FolderItem);
    EXPECT_EQ(RowKindOf(QStringLiteral("/srv/a"), true, true, false), TRowKind::Document);
    EXPECT_EQ(RowKindOf(QStringLiteral("/srv/a.pdf"), false, false, false), TRowKind::Document);
}

TEST(DocsPointerRulesTest, OneClickAndDoubleClickOpening)
{
    TClickMemory memory;
    // One-click opening: every click opens and nothing is remembered.
    EXPECT_TRUE(memory.IsSecondClick(QStringLiteral("/a.pdf"), false, 1000, 500));
    EXPECT_TRUE(memory.Path().isEmpty());
    // Two clicks on the same path within the time open once.
    EXPECT_FALSE(memory.IsSecondClick(QStringLiteral("/a.pdf"), true, 1000, 500));
    EXPECT_TRUE(memory.IsSecondClick(QStringLiteral("/a.pdf"), true, 1500, 500));
    // A third click starts over.
    EXPECT_FALSE(memory.IsSecondClick(QStringLiteral("/a.pdf"), true, 1600, 500));
    // Too late, another path in between, a path that differs in case, a clock that went back.
    EXPECT_FALSE(memory.IsSecondClick(QStringLiteral("/a.pdf"), true, 2101, 500));
    EXPECT_FALSE(memory.IsSecondClick(QStringLiteral("/b.pdf"), true, 2200, 500));
    EXPECT_FALSE(memory.IsSecondClick(QStringLiteral("/a.pdf"), true, 2300, 500));
    EXPECT_FALSE(memory.IsSecondClick(QStringLiteral("/A.pdf"), true, 2400, 500));
    EXPECT_FALSE(memory.IsSecondClick(QStringLiteral("/A.pdf"), true, 2000, 500));
    // Changing the option forgets the first click.
    memory.Clear();
    EXPECT_FALSE(memory.IsSecondClick(QStringLiteral("/A.pdf"), true, 2010, 500));
}

TEST(DocsPointerRulesTest, TheChipRowFlowsOntoLines30Apart)
{
    const QList<double> widths{60, 60, 60, 80, 100};
    const QList<double> gaps{6, 6, 6, 6, 18};
    // Wide enough: one line, gaps of 6 and 18.
    TChipFlow one = FlowChipRow(widths, gaps, 1000, 30, 26);
    EXPECT_EQ(one.Places, (QList<QPointF>{{0, 0}, {66, 0}, {132, 0}, {198, 0}, {296, 0}}));
    EXPECT_EQ(one.Height, 26);
    // No width yet: one line too.
    EXPECT_EQ(FlowChipRow(widths, gaps, 0, 30, 26).Height, 26);
    // Narrow: a control that would pass the edge starts a line at its start, without its gap.
    TChipFlow narrow = FlowChipRow({60, 60, 60, 60, 40}, gaps, 130, 30, 26);
    EXPECT_EQ(narrow.Places, (QList<QPointF>{{0, 0}, {66, 0}, {0, 30}, {66, 30}, {0, 60}}));
    EXPECT_EQ(narrow.Height, 86);
    // Exactly filling the line still fits; a control wider than the row stands alone.
    EXPECT_EQ(FlowChipRow({60, 60}, {0, 6}, 126, 30, 26).Height, 26);
    TChipFlow wide = FlowChipRow({60, 200, 60}, {0, 6, 6}, 100, 30, 26);
    EXPECT_EQ(wide.Places, (QList<QPointF>{{0, 0}, {0, 30}, {0, 60}}));
}

TEST(DocsPointerRulesTest, HiddenTypesAreReadInAnyCaseAndWrittenAsKeys)
{
    const struct {
        const char* Stored;
        QList<int> Hidden;
        const char* Written;
    } cases[] = {
        {"EXCEL, PDF", {0, 2}, "excel,pdf"},
        {"", {}, ""},
        {" ,, ", {}, ""},
        {"pdf excel", {0, 2}, "excel,pdf"},
        {"Other,nonsense,discs", {10, 11}, "discs,other"},
        {"Disc images", {5}, "images"},  // a caption is words like any others
        {"word,word", {1}, "word"},
    };
    for (const auto& c : cases) {
        const std::vector<bool> hidden = ParseHiddenTypes(QString::fromUtf8(c.Stored));
        ASSERT_EQ(hidden.size(), 12u);
        for (int family = 0; family < 12; ++family)
            EXPECT_EQ(hidden[size_t(family)], c.Hidden.contains(family)) << c.Stored << " family " << family;
        EXPECT_EQ(HiddenTypesText(hidden), QString::fromUtf8(c.Written)) << c.Stored;
        EXPECT_EQ(AnyTypeHidden(hidden), !c.Hidden.isEmpty()) << c.Stored;
    }
    EXPECT_EQ(TypeChipHint(2), QStringLiteral("Click to leave out PDF files (.pdf) from the "
                                              "search and Recent (grey: "
                                              "left out). Click again to search them again."));
    EXPECT_TRUE(TypeChipHint(11).startsWith(QStringLiteral("Click to leave out every file that is not one")));
}

TEST(DocsPointerRulesTest, TileColumnsAreAtLeastOne)
{
    EXPECT_EQ(TileColumns(500, 128), 3);
    EXPECT_EQ(TileColumns(100, 128), 1);
    EXPECT_EQ(TileColumns(500, 0), 1);
}

}  // namespace
