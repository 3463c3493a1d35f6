#include "documents/page/DocsPageRules.h"
#include "documents/page/DocsRowModel.h"

#include "platform/DateTime.h"
#include "support/TestEnv.h"
#include "documents/page/DocsPageSupport.h"

#include "DocsPageFixture.h"

#include <QDir>
#include <QFile>

using namespace pelidor;

namespace {

// ---- builders ----------------------------------------------------------------------------

const double kToday = DaysFromDateTime(QDateTime(QDate(2026, 3, 14), QTime(15, 0)));

TDocHit Hit(const QString& path, double modified = kToday, qint64 size = 1024)
{
    return MakeHit(path, modified, size);
}

QStringList Titles(const QList<TDocRow>& rows)
{
    QStringList titles;
    for (const TDocRow& row : rows)
        titles << row.Title;
    return titles;
}

TDocRoot Root(const QString& id, const QString& name)
{
    TDocRoot root;
    root.Id = id;
    root.Name = name;
    return root;
}

TFoundRoot Found(const QString& id, const QString& path, qint32 files = 0, bool offline = false)
{
    TFoundRoot found;
    found.Id = id;
    found.Path = path;
    found.Files = files;
    found.Offline = offline;
    return found;
}

// A file row of a list (tag 0) in the folder "/docs".
TDocRow FileRow(const QString& title, const QString& ext)
{
    TDocRow row;
    row.Tag = 0;
    row.Title = title;
    row.Detail = QStringLiteral("/docs");
    row.Ext = ext;
    return row;
}

void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
}

// ---- stored values -----------------------------------------------------------------------

TEST(DocsPageRules, StoredValuesAreReplacedOrClamped)
{
    const struct {
        const char* Stored;
        int GuardMs;
        int Watch;
    } cases[] = {
        {"0", 3000, 1}, {"61", 3000, 61}, {"500", 3000, 240}, {"abc", 3000, 30}, {"", 3000, 30},
        {"1", 1000, 1}, {"60", 60000, 60}, {"-5", 3000, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenGuardMs(QString::fromUtf8(c.Stored)), c.GuardMs) << c.Stored;
        EXPECT_EQ(WatchMinutes(QString::fromUtf8(c.Stored)), c.Watch) << c.Stored;
    }
    // Column sizes: bad values are replaced by the default, never clamped.
    EXPECT_EQ(ReadSizeSetting(QStringLiteral("100"), 220, 120, 800), 220);
    EXPECT_EQ(ReadSizeSetting(QStringLiteral("900"), 220, 120, 800), 220);
    EXPECT_EQ(ReadSizeSetting(QStringLiteral("800"), 220, 120, 800), 800);
    EXPECT_EQ(ReadSizeSetting(QStringLiteral("abc"), 260, 60, 1200), 260);
    EXPECT_TRUE(TreeShownValue(QString()));
    EXPECT_FALSE(TreeShownValue(QStringLiteral("0")));
}

// ---- navigation state --------------------------------------------------------------------

TEST(DocsPageRules, NavStateIsAlwaysFiveLinesAndReadsBack)
{
    EXPECT_EQ(NavStateText({}), QStringLiteral("place=\ncoll=\ntrash=0\ncheck=\nquery="));
    TNavInfo nav{QStringLiteral("{A}"), QStringLiteral("{C}"), true, QStringLiteral("{K}"), QStringLiteral("  q r ")};
    const QString text = NavStateText(nav);
    EXPECT_EQ(text.count(QLatin1Char('\n')), 4);
    nav.Query = QStringLiteral("q r");
    EXPECT_EQ(ParseNavState(text), nav);
    // Missing lines are empty, unknown names ignored, values may hold "=".
    const TNavInfo partial = ParseNavState(QStringLiteral("other=1\nquery=a=b\r\ntrash=1"));
    EXPECT_EQ(partial.Query, QStringLiteral("a=b"));
    EXPECT_TRUE(partial.Trash);
    EXPECT_TRUE(partial.Place.isEmpty());
}

// ---- where the profile lives -------------------------------------------------------------

class ProfilePlaceTest : public test::EnvTest {
protected:
    QString Cloud(const char* name, bool withProfile)
    {
        const QString folder = Env.Path(QString::fromUtf8(name));
        QDir().mkpath(folder);
        if (withProfile)
            Touch(QDir(folder).filePath(QStringLiteral("Pelidor/pelidor-profile.json")));
        return folder;
    }
};

TEST_F(ProfilePlaceTest, CloudPlacesInTheirOrderUnlessLocal)
{
    const QString settings = Env.ConfigFolder();
    const QString dropbox = Cloud("Dropbox", true);
    const QString oneDrive = Cloud("OneDrive", true);
    const QString emptyBox = Cloud("Business", false);
    const QList<TFoundKind> both{{rkDropbox, dropbox}, {rkDropboxBusiness, emptyBox}, {rkOneDrive, oneDrive},
                                {rkDocuments, Env.Home()}};

    // *local: the cloud is never looked at.
    TProfilePlace place = ChooseProfilePlace(QStringLiteral("*local"), both, settings);
    EXPECT_EQ(place.Folder, settings);
    EXPECT_FALSE(place.WriteBack);
    EXPECT_TRUE(place.Info.isEmpty());

    // Dropbox and OneDrive: Dropbox wins, whatever the list's order.
    place = ChooseProfilePlace({}, {{rkOneDrive, oneDrive}, {rkDropbox, dropbox}}, settings);
    EXPECT_EQ(place.Folder, QDir(dropbox).filePath(QStringLiteral("Pelidor")));
    EXPECT_EQ(place.Info, QStringLiteral("Documents: using your settings from Dropbox."));
    EXPECT_TRUE(place.WriteBack);

    // OneDrive only: its sub-folder, named in the text; a Dropbox without a profile is passed.
    place = ChooseProfilePlace({}, {{rkDropboxBusiness, emptyBox}, {rkOneDrive, oneDrive}}, settings);
    EXPECT_EQ(place.Folder, QDir(oneDrive).filePath(QStringLiteral("Pelidor")));
    EXPECT_EQ(place.Info, QStringLiteral("Documents: using your settings from OneDrive."));

    // A stored folder that exists is used as it is; one that is gone falls back.
    place = ChooseProfilePlace(emptyBox, both, settings);
    EXPECT_EQ(place.Folder, emptyBox);
    EXPECT_FALSE(place.WriteBack);
    place = ChooseProfilePlace(Env.Path(QStringLiteral("gone")), {{rkDocuments, Env.Home()}}, settings);
    EXPECT_EQ(place.Folder, settings);
    EXPECT_FALSE(place.WriteBack);
}

TEST(DocsPageRules, ChangeTimesTakenFromTwoWholeSeconds)
{
    const double held = kToday;
    const double second = 1.0 / 86400.0;
    EXPECT_FALSE(ProfileChangeTaken(held + 1.5 * second, held));
    EXPECT_TRUE(ProfileChangeTaken(held + 2 * second, held));
    EXPECT_FALSE(ProfileChangeTaken(held - 10 * second, held));  // another computer's clock behind
    EXPECT_FALSE(ProfileChangeTaken(0, held));
    EXPECT_TRUE(ProfileChangeTaken(held, 0));                    // nothing known is held
}

TEST(DocsPageRules, SavesMergeIntoOneMoreWriteAndWaitForARead)
{
    TSaveGate gate;
    EXPECT_FALSE(gate.Request());  // before a load
    gate.SetLoaded();
    int writes = 0;
    for (int i = 0; i < 5; ++i)
        writes += gate.Request() ? 1 : 0;
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(gate.Done());   // exactly one more write
    EXPECT_FALSE(gate.Done());  // and then none
    EXPECT_FALSE(gate.Saving());

    gate.Hold();
    EXPECT_FALSE(gate.Request());
    gate.Release();
    EXPECT_TRUE(gate.Request());
}

// ---- views and tiles ---------------------------------------------------------------------

TEST(DocsPageRules, ViewsAndTileSizes)
{
    EXPECT_EQ(ViewFromText(QStringLiteral("PICTURES")), dvPictures);
    EXPECT_EQ(ViewFromText(QStringLiteral("big")), dvDetails);
    EXPECT_EQ(TileSizeKey(false, QStringLiteral("Results"), dvPictures), QStringLiteral("TileSizeResultsPictures"));
    EXPECT_EQ(TileSizeKey(true, QString(), dvNames), QStringLiteral("TileSizeFavoritesNames only"));
    // Stored tile sizes are clamped (unlike the column sizes).
    EXPECT_EQ(ReadTileSize(QStringLiteral("1000"), dvPictures), 400);
    EXPECT_EQ(ReadTileSize(QStringLiteral("10"), dvPictures), 64);
    EXPECT_EQ(ReadTileSize(QStringLiteral("x"), dvPictures), 128);
    EXPECT_EQ(ClampTileSize(150 * 1.25, dvTiles), 160);
    EXPECT_NEAR(WheelTileFactor(240), 1.12 * 1.12, 1e-9);
    EXPECT_EQ(TileItemWidth(48), 124);
    EXPECT_EQ(TileItemWidth(160), 184);
    const QStringList menu = ViewMenuItems(dvTiles);
    ASSERT_EQ(menu.size(), 4);
    EXPECT_EQ(menu[1], QStringLiteral("\u2713 Tiles:  big icons, the name under them"));
    EXPECT_TRUE(menu[0].startsWith(QStringLiteral("     Details:  ")));
}

TEST(DocsPageRules, RowPartsFollowTheView)
{
    TDocRow row = FileRow(QStringLiteral("Budget.xlsx"), QStringLiteral(".xlsx"));
    row.Right = QStringLiteral("date   1 KB");
    row.Star = row.More = true;
    const QRectF rect(0, 0, 600, RowHeight(row, dvDetails, 48));
    EXPECT_EQ(rect.height(), 48);
    TRowParts parts = RowLayout(row, dvDetails, rect, 48);
    for (const char* name : {"tile", "title", "detail", "right", "star", "more"})
        EXPECT_TRUE(parts.contains(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(parts.contains(QStringLiteral("tilecell")));
    // Nothing overlaps the title, and everything stays inside the row.
    for (const char* name : {"tile", "right", "star", "more"}) {
        EXPECT_FALSE(parts.value(QStringLiteral("title")).intersects(parts.value(QString::fromLatin1(name)))) << name;
        EXPECT_TRUE(rect.contains(parts.value(QString::fromLatin1(name)))) << name;
    }

    parts = RowLayout(row, dvPictures, QRectF(0, 0, 152, RowHeight(row, dvPictures, 128)), 128);
    EXPECT_EQ(parts.value(QStringLiteral("iconbox")).height(), 128);
    EXPECT_EQ(parts.value(QStringLiteral("strip")).height(), 20);
    EXPECT_TRUE(parts.contains(QStringLiteral("tilecell")));
    EXPECT_TRUE(parts.value(QStringLiteral("strip")).contains(parts.value(QStringLiteral("more"))));

    // A row without a kind is a plain row in a tile view; outside Details the hint carries the lines.
    TDocRow text;
    text.Title = QStringLiteral("Loading...");
    EXPECT_EQ(RowView(text, dvTiles), dvDetails);
    EXPECT_EQ(RowHeight(text, dvTiles, 128), 30);
    EXPECT_EQ(RowHint(row, dvTiles), QStringLiteral("Budget.xlsx\r\n/docs\r\ndate   1 KB"));
    EXPECT_TRUE(RowHint(row, dvDetails).isEmpty());
    EXPECT_EQ(RowHeight(row, dvNames, 48), 26);
}

// Files whose names have no extension (README, Makefile, sockets) are files all the same:
// every view draws them in its own form, as it does a ".pdf".
TEST(DocsPageRules, FilesWithoutAnExtensionTakeTheViewsForm)
{
    TListInput in;
    in.Hits = {Hit(QStringLiteral("/d/README")), Hit(QStringLiteral("/d/Makefile")), Hit(QStringLiteral("/d/a.pdf"))};
    in.Today = kToday;
    const QList<TDocRow> hits = BuildListRows(in).All();
    TDocRef license;
    license.RelPath = QStringLiteral("x/LICENSE");
    TFavoritesInput favIn;
    favIn.Favorites = {license};
    QStringList shown;
    QList<TDocRow> rows = hits + BuildFavoriteRows(favIn, shown);
    for (const TDocRow& row : rows) {
        for (TDocView view : {dvDetails, dvTiles, dvPictures, dvNames}) {
            EXPECT_EQ(RowView(row, view), view) << row.Title.toStdString() << view;
            const QRectF rect(0, 0, 400, RowHeight(row, view, 96));
            const TRowParts parts = RowLayout(row, view, rect, 96);
            EXPECT_EQ(parts.contains(QStringLiteral("iconbox")), IsTileView(view)) << row.Title.toStdString() << view;
            EXPECT_EQ(parts.contains(QStringLiteral("detail")), view == dvDetails) << row.Title.toStdString() << view;
        }
        EXPECT_EQ(RowHeight(row, dvNames, 96), 26) << row.Title.toStdString();
        EXPECT_EQ(RowHeight(row, dvTiles, 96), 160) << row.Title.toStdString();
    }
    // A list of such files alone is laid out as tiles.
    TListInput alone;
    alone.Hits = {Hit(QStringLiteral("/d/README")), Hit(QStringLiteral("/d/LICENSE"))};
    TDocRowModel model;
    model.SetList(BuildListRows(alone), dvTiles, 96);
    EXPECT_TRUE(model.HasTileCells());
    // Rows that are no file stay plain rows.
    TDocRow text;
    text.Title = QStringLiteral("Nothing matches");
    EXPECT_EQ(RowView(text, dvNames), dvDetails);
}

// A list built again in place of the shown one changes only the rows whose dates or sizes
// differ, without a reset; another list is not taken. Dates and sizes read again redraw only
// the rows they change.
TEST(DocsPageRules, TheListModelChangesOnlyTheRowsThatChange)
{
    TListInput in;
    in.Hits = {Hit(QStringLiteral("/d/a.pdf")), Hit(QStringLiteral("/d/b.pdf"), kToday, -1),
               Hit(QStringLiteral("/d/c.pdf"))};
    TDocRowModel model;
    model.SetList(BuildListRows(in), dvDetails, 48);
    model.SetRowSize(model.RowOfTag(1), 777);  // a size job's answer
    int resets = 0;
    QList<std::pair<int, int>> changes;  // first and last row of each change
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { changes << std::pair{from.row(), to.row()}; });
    in.Hits[2].Modified = kToday - 3;
    EXPECT_TRUE(model.TakeSameRows(BuildListRows(in), dvDetails, 48));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(changes, (QList<std::pair<int, int>>{{model.RowOfTag(2), model.RowOfTag(2)}}));
    EXPECT_EQ(model.Row(model.RowOfTag(2)).When, kToday - 3);
    EXPECT_EQ(model.Row(model.RowOfTag(1)).Size, 777);  // a size not known keeps the shown one
    const struct {
        const char* Name;
        std::function<void(TListInput&)> Change;
        TDocView View;
    } others[] = {
        {"a hit fewer", [](TListInput& list) { list.Hits.removeLast(); }, dvDetails},
        {"another order", [](TListInput& list) { list.Hits.swapItemsAt(0, 2); }, dvDetails},
        {"another view", [](TListInput&) {}, dvNames},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.Name);
        TListInput changed = in;
        other.Change(changed);
        EXPECT_FALSE(model.TakeSameRows(BuildListRows(changed), other.View, 48));
        EXPECT_EQ(model.Count(), 3);
        EXPECT_EQ(resets, 0);
    }

    TDocRow first, second;
    first.Tag = 0;
    second.Tag = 1;
    TDocRowModel favorites;
    favorites.SetRows({first, second}, dvDetails, 48);
    changes.clear();
    QObject::connect(&favorites, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { changes << std::pair{from.row(), to.row()}; });
    favorites.SetTagStats({0, 1}, {kToday, kToday}, {10, 20});
    favorites.SetTagStats({0, 1}, {kToday, kToday}, {10, 20});  // read again, the same
    favorites.SetTagStats({0, 1}, {kToday, kToday}, {10, 25});
    EXPECT_EQ(changes, (QList<std::pair<int, int>>{{0, 1}, {1, 1}}));
}

// Captions under tiles break between words, never inside one; a word too wide for the tile
// is elided, and so is the last line when text is left over.
TEST(DocsPageRules, TileCaptionsBreakBetweenWords)
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    const auto wide = [&](const char* text) { return metrics.horizontalAdvance(QString::fromUtf8(text)) + 1; };
    const struct {
        const char* Title;
        double Width;
        int Lines;
        QStringList Want;
    } cases[] = {
        {"libtasn1 manual.pdf", wide("manual.pdf"), 2, {QStringLiteral("libtasn1"), QStringLiteral("manual.pdf")}},
        {"006-folder-download.png", std::max(wide("006-folder-"), wide("download.png")), 2,
         {QStringLiteral("006-folder-"), QStringLiteral("download.png")}},
        {"a b c", wide("a b c"), 2, {QStringLiteral("a b c")}},
        {"a b c", 0, 2, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptionLines(QString::fromUtf8(c.Title), metrics, c.Width, c.Lines), c.Want) << c.Title;

    // A word wider than the tile is elided on its own line; the next word starts a new one.
    const QString ellipsis = QStringLiteral("\u2026");
    QStringList lines = CaptionLines(QStringLiteral("Superlongwordthatneverfits.pdf end"), metrics, wide("end end"), 3);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(ellipsis)) << lines[0].toStdString();
    EXPECT_LE(metrics.horizontalAdvance(lines[0]), wide("end end"));
    EXPECT_EQ(lines[1], QStringLiteral("end"));
    // More words than lines: the last line holds the rest, elided.
    lines = CaptionLines(QStringLiteral("one two three four five"), metrics, wide("three"), 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("one"));
    EXPECT_TRUE(lines[1].endsWith(ellipsis)) << lines[1].toStdString();
}

// ---- the main list -----------------------------------------------------------------------

TEST(DocsPageRules, FolderListingRowsAndSlots)
{
    TListInput in;
    in.Hits = {Hit(QStringLiteral("/d/a.pdf")), Hit(QStringLiteral("/d/b.docx"), kToday, -1)};
    in.Folders = {QStringLiteral("/d/Sub one/"), QStringLiteral("/d/Sub two")};
    in.UpFolder = QStringLiteral("/");
    in.Today = kToday;
    const TListRows out = BuildListRows(in);
    const QList<TDocRow> rows = out.All();
    EXPECT_EQ(Titles(rows), (QStringList{QStringLiteral(".. Up one folder"), QStringLiteral("Folders (2)"),
                                             QStringLiteral("Sub one"), QStringLiteral("Sub two"),
                                             QStringLiteral("Files"), QStringLiteral("a.pdf"),
                                             QStringLiteral("b.docx")}));
    // Slots: the hits first, then the up folder and the folders; rows point at them by tag.
    EXPECT_EQ(out.Shown, (QStringList{QStringLiteral("/d/a.pdf"), QStringLiteral("/d/b.docx"), QStringLiteral("/"),
                                      QStringLiteral("/d/Sub one/"), QStringLiteral("/d/Sub two")}));
    EXPECT_EQ(rows[0].Tag, 2);
    EXPECT_EQ(rows[2].Tag, 3);
    EXPECT_EQ(rows[1].Tag, -1);
    EXPECT_TRUE(rows[2].More);
    EXPECT_FALSE(rows[2].Star);  // a folder row has the "..." mark only
    // The first file is picked, the list starts at its top; a size not known waits for the job.
    EXPECT_EQ(out.Selected, 5);
    EXPECT_TRUE(out.ScrollTop);
    EXPECT_EQ(out.MissingSize, QList<qint32>{1});
    EXPECT_EQ(RowRight(rows[5]), DateText(kToday) + QStringLiteral("   ") + DocSizeText(1024));
    EXPECT_EQ(RowRight(rows[6]), DateText(kToday));
    EXPECT_EQ(RowDetail(rows[5]), QStringLiteral("/d"));
    EXPECT_EQ(rows[5].Ext, QStringLiteral(".pdf"));
    EXPECT_EQ(rows[5].Tag, 0);
    EXPECT_TRUE(rows[5].Star);

    // Folders without files and an empty text: the dimmed text below the folders.
    in.Hits.clear();
    in.EmptyText = QStringLiteral("Nothing here.");
    const TListRows empty = BuildListRows(in);
    const QList<TDocRow> emptyRows = empty.All();
    EXPECT_EQ(emptyRows.last().Title, QStringLiteral("Nothing here."));
    EXPECT_TRUE(emptyRows.last().Dimmed);
    EXPECT_EQ(emptyRows.last().Tag, -1);
    EXPECT_FALSE(Titles(emptyRows).contains(QStringLiteral("Files")));
    EXPECT_EQ(empty.Selected, 0);  // the up folder, the first row that is not a heading
}

TEST(DocsPageRules, KeptRowsMakeTheirPlaceLineOncePerPathAndTheirDateWhenAsked)
{
    TDocRow doc = FileRow(QStringLiteral("a.pdf"), QStringLiteral(".pdf"));
    doc.Path = QStringLiteral("/d/a.pdf");
    doc.Detail.clear();
    doc.PlaceOf = doc.Path;
    TDocRow sheet = doc;
    sheet.Detail = QStringLiteral("Costs   ");
    SetRowStat(doc, kToday, 2048);
    SetRowStat(sheet, 0, 2048);  // no date: a blank, as before the date is read
    TListRows rows = TListRows::FromRows({doc, sheet});

    // Without a place function: the folder, also for a row that is not asked for through the list.
    EXPECT_TRUE(RowHasDetail(doc));
    EXPECT_EQ(RowDetail(doc), QStringLiteral("/d"));
    EXPECT_EQ(RowDetail(rows.Row(1)), QStringLiteral("Costs   /d"));
    EXPECT_EQ(RowHeight(doc, dvDetails, 48), RowHeight(rows.Row(0), dvDetails, 48));  // a row with a detail

    QStringList asked;
    rows.Places.clear();
    rows.Location = [&asked](const QString& path) {
        asked << path;
        return QStringLiteral("Docs \u00BB d");
    };
    for (int pass = 0; pass < 2; ++pass) {
        const TDocRow first = rows.Row(0);
        EXPECT_EQ(first.Detail, QStringLiteral("Docs \u00BB d"));
        EXPECT_EQ(RowDetail(first), first.Detail);
        EXPECT_EQ(RowDetail(rows.Row(1)), QStringLiteral("Costs   Docs \u00BB d"));
    }
    EXPECT_EQ(asked, QStringList{doc.Path});

    EXPECT_EQ(RowRight(rows.Row(0)), HitRightText(kToday, 2048));
    EXPECT_EQ(RowRight(rows.Row(1)), QStringLiteral(" "));
}

TEST(DocsPageRules, RecentOverThreeDaysHasDayHeadingsOnlyOutsideTiles)
{
    TListInput in;
    in.Hits = {Hit(QStringLiteral("/d/1.pdf"), kToday), Hit(QStringLiteral("/d/2.pdf"), kToday - 0.1),
               Hit(QStringLiteral("/d/3.pdf"), kToday - 1), Hit(QStringLiteral("/d/4.pdf"), kToday - 3)};
    in.Grouped = true;
    in.Today = kToday;
    const TListRows out = BuildListRows(in);
    EXPECT_EQ(Titles(out.All()),
              (QStringList{QStringLiteral("Today"), QStringLiteral("1.pdf"), QStringLiteral("2.pdf"),
                           QStringLiteral("Yesterday"), QStringLiteral("3.pdf"), QStringLiteral("This week"),
                           QStringLiteral("4.pdf")}));
    EXPECT_EQ(out.Selected, 1);
    EXPECT_FALSE(out.ScrollTop);
    in.View = dvTiles;
    EXPECT_EQ(BuildListRows(in).Count(), 4);

    // An empty list with an empty text: no rows at all.
    TListInput none;
    EXPECT_EQ(BuildListRows(none).Count(), 0);
    EXPECT_EQ(BuildListRows(none).Selected, -1);
}

TEST(DocsPageRules, ChecklistsAndWebLinksTakeTheirSlots)
{
    TListInput in;
    in.Hits = {Hit(QStringLiteral("/d/a.pdf"))};
    in.Checklists = {{QStringLiteral("checklist:{1}"), QStringLiteral("Phones"), QStringLiteral("3 steps"), {}}};
    in.WebLinks = {{QString(), QStringLiteral("gone"), {}, {}},
                   {QStringLiteral("weblink:{w}"), QStringLiteral("Portal"), QStringLiteral("portal.example"),
                    QStringLiteral("Portal\r\nhttps://portal.example\r\nOpens in your web browser.")}};
    in.Today = kToday;
    const TListRows out = BuildListRows(in);
    const QList<TDocRow> rows = out.All();
    EXPECT_EQ(Titles(rows), (QStringList{QStringLiteral("Checklists"), QStringLiteral("Phones"),
                                             QStringLiteral("Web links"), QStringLiteral("Portal"),
                                             QStringLiteral("Documents"), QStringLiteral("a.pdf")}));
    EXPECT_EQ(out.Shown, (QStringList{QStringLiteral("/d/a.pdf"), QStringLiteral("checklist:{1}"), QString(),
                                      QStringLiteral("weblink:{w}")}));
    EXPECT_EQ(rows[3].Tag, 3);
    EXPECT_EQ(rows[5].Tag, 0);
}

TEST(DocsPageRules, StepRowSkipsHeadingsAndStopsAtTheEnds)
{
    QList<TDocRow> rows(5);
    rows[1].Tag = 0;
    rows[3].Tag = 1;
    EXPECT_EQ(StepRow(rows, -1, 1), 1);
    EXPECT_EQ(StepRow(rows, 1, 1), 3);
    EXPECT_EQ(StepRow(rows, 3, 1), -1);
    EXPECT_EQ(StepRow(rows, 3, -1), 1);
    EXPECT_EQ(StepRow(rows, 1, -1), -1);
}

// ---- Places and Favorites ------------------------------------------------------------------

TEST(DocsPageRules, JumpsStopAtTheFirstAndLastRowsThatCanBePicked)
{
    // A heading, five files, a heading, two files.
    TListInput in;
    in.Grouped = true;
    in.Today = kToday;
    for (int i = 0; i < 5; ++i)
        in.Hits << Hit(QStringLiteral("/d/%1.pdf").arg(i), kToday);
    in.Hits << Hit(QStringLiteral("/d/old1.pdf"), kToday - 30) << Hit(QStringLiteral("/d/old2.pdf"), kToday - 30);
    const TListRows rows = BuildListRows(in);
    ASSERT_EQ(rows.Count(), 9);
    const struct {
        qint32 From;
        TListJump Jump;
        qint32 Page;
        qint32 Want;
    } cases[] = {
        {4, TListJump::Home, 3, 1},     {1, TListJump::End, 3, 8},      {1, TListJump::PageDown, 3, 4},
        {4, TListJump::PageDown, 3, 8}, {7, TListJump::PageDown, 3, 8}, {8, TListJump::PageUp, 3, 4},
        {2, TListJump::PageUp, 3, 1},   {-1, TListJump::PageDown, 2, 2}, {-1, TListJump::PageUp, 2, 1},
        {5, TListJump::PageDown, 0, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JumpRow(rows, c.From, c.Jump, c.Page), c.Want) << c.From << " " << int(c.Jump) << " " << c.Page;
    EXPECT_EQ(JumpRow(BuildListRows(TListInput{}), -1, TListJump::End, 3), -1);
}

TEST(DocsPageRules, PlacesRowsForEachState)
{
    TDocSnapshot snap;
    snap.Roots = {Found(QStringLiteral("{A}"), QStringLiteral("/docs"), 1234),
                  Found(QStringLiteral("{B}"), QString()),
                  Found(QStringLiteral("{C}"), QStringLiteral("/mnt/share"), 5, true)};
    TPlacesInput in;
    in.Roots = {Root(QStringLiteral("{a}"), QStringLiteral("Docs")), Root(QStringLiteral("{B}"), QStringLiteral("USB")),
                Root(QStringLiteral("{C}"), QStringLiteral("Share")), Root(QStringLiteral("{D}"), QStringLiteral("New"))};
    in.Snapshot = &snap;
    qint32 selected = -2;
    QList<TDocRow> rows = BuildPlaceRows(in, selected);
    EXPECT_EQ(Titles(rows), (QStringList{QStringLiteral("Recent"), QStringLiteral("Docs"), QStringLiteral("USB"),
                                         QStringLiteral("Share"), QStringLiteral("New"),
                                         QStringLiteral("Add a folder...")}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(rows[1].Detail, QStringLiteral("/docs"));
    EXPECT_EQ(rows[1].Right, QLocale().toString(1234));
    EXPECT_FALSE(rows[1].Dimmed);
    EXPECT_EQ(rows[2].Detail, QStringLiteral("Not found on this computer"));
    EXPECT_TRUE(rows[2].Dimmed);
    EXPECT_TRUE(rows[3].Dimmed);
    EXPECT_TRUE(rows[3].Hint.startsWith(QStringLiteral("This folder (or its drive) is not here right now.")));
    EXPECT_EQ(rows[4].Detail, QStringLiteral("Looking for it..."));
    EXPECT_EQ(rows[5].Tag, -2);

    in.Reading = true;
    in.ShownPlace = 3;
    rows = BuildPlaceRows(in, selected);
    EXPECT_EQ(rows[4].Detail, QStringLiteral("Reading its files now..."));
    EXPECT_EQ(selected, 4);
    in.CollectionShown = true;
    BuildPlaceRows(in, selected);
    EXPECT_EQ(selected, -1);

    // No folders: Recent and "Add a folder..." only, Recent picked.
    rows = BuildPlaceRows(TPlacesInput{}, selected);
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(selected, 0);
}

TEST(DocsPageRules, FavoritesOnMissingDisksStayDimmed)
{
    TDocSnapshot snap;
    snap.Roots = {Found(QStringLiteral("{A}"), QStringLiteral("/docs")), Found(QStringLiteral("{USB}"), QString())};
    TDocRef here;
    here.RootId = QStringLiteral("{A}");
    here.RelPath = QStringLiteral("x/Plan.docx");
    TDocRef usb;
    usb.RootId = QStringLiteral("{USB}");
    usb.RelPath = QStringLiteral("Notes.txt");
    TFavoritesInput in;
    in.Favorites = {here, usb};
    in.HaveSnapshot = true;
    in.RefPath = [&snap](const TDocRef& ref) { return SnapshotRefPath(&snap, ref); };
    QStringList shown;
    QList<TDocRow> rows = BuildFavoriteRows(in, shown);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("/docs/x/Plan.docx"), QString()}));
    EXPECT_EQ(rows[0].Title, QStringLiteral("Plan.docx"));
    EXPECT_EQ(rows[0].Detail, QStringLiteral("/docs/x"));
    EXPECT_TRUE(rows[0].RightBeside);
    EXPECT_EQ(rows[1].Detail, QStringLiteral("Not found on this computer"));
    EXPECT_TRUE(rows[1].Dimmed);
    EXPECT_TRUE(rows[1].Path.isEmpty());

    in.HaveSnapshot = false;
    in.RefPath = {};
    rows = BuildFavoriteRows(in, shown);
    EXPECT_EQ(rows[1].Detail, QStringLiteral("Looking for its folder..."));

    rows = BuildFavoriteRows(TFavoritesInput{}, shown);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Title, QStringLiteral("No favorites yet"));
    EXPECT_EQ(rows[0].Tag, -1);
}

TEST(DocsPageRules, DetailsBadgesHoldTheirIconAndTheOpenWithMark)
{
    TDocRow row = FileRow(QStringLiteral("Offer.docx"), QStringLiteral(".docx"));
    const QRectF rect(0, 0, 500, 48);
    // With an icon the badge is the icon size + 12 wide, the mark right of the icon.
    TRowParts parts = RowLayout(row, dvDetails, rect, 48, {}, true);
    EXPECT_EQ(parts.value(QStringLiteral("tile")).width(), 44);
    EXPECT_EQ(parts.value(QStringLiteral("openwith")).left(), parts.value(QStringLiteral("tile")).left() + 32);
    EXPECT_FALSE(parts.value(QStringLiteral("title")).intersects(parts.value(QStringLiteral("openwith"))));
    // Without an icon the coloured badge stays 34 wide and draws its own mark.
    parts = RowLayout(row, dvDetails, rect, 48, {}, false);
    EXPECT_EQ(parts.value(QStringLiteral("tile")).width(), 34);
    EXPECT_FALSE(parts.contains(QStringLiteral("openwith")));

    const struct {
        const char* Ext;
        TDocView View;
        double Height;
        bool Mark;
    } cases[] = {{".docx", dvDetails, 48, true}, {".docx", dvDetails, 30, false}, {".docx", dvNames, 48, false},
                 {"<folder>", dvDetails, 48, false}, {"<web>", dvDetails, 48, false}};
    for (const auto& c : cases) {
        row.Ext = QString::fromLatin1(c.Ext);
        EXPECT_EQ(RowHasOpenWithMark(row, c.View, c.Height), c.Mark) << c.Ext << c.View << c.Height;
    }
}

TEST(DocsPageRules, RowHeightsFollowTheirFontParts)
{
    TDocRow row = FileRow(QStringLiteral("Offer.docx"), QStringLiteral(".docx"));
    TDocRow heading;
    heading.Style = TRowStyle::Heading;
    heading.Title = QStringLiteral("Today");
    TRowScale scale;
    scale.Main = 1.25;
    scale.Details = 1.5;
    scale.Headings = 2;
    EXPECT_EQ(RowHeight(row, dvDetails, 48, scale), 72);  // 48 x the larger of the two
    EXPECT_EQ(RowHeight(row, dvNames, 48, scale), 33);    // 26 x the list's own part
    EXPECT_EQ(RowHeight(row, dvTiles, 48, scale), 112);   // tiles keep their size
    EXPECT_EQ(RowHeight(heading, dvDetails, 48, scale), 60);
    // The title and its second line grow with them and stay inside the row.
    const QRectF rect(0, 0, 500, 72);
    const TRowParts parts = RowLayout(row, dvDetails, rect, 48, scale, true);
    EXPECT_EQ(parts.value(QStringLiteral("title")).height(), 22 * 1.25);
    EXPECT_EQ(parts.value(QStringLiteral("detail")).height(), 18 * 1.5);
    EXPECT_TRUE(rect.contains(parts.value(QStringLiteral("detail"))));
    // A narrow list leaves the title more room than the date and size.
    row.Right = QStringLiteral("14/12/2026 11:20   32 KB");
    const TRowParts narrow = RowLayout(row, dvDetails, QRectF(0, 0, 300, 48), 48, {}, true);
    EXPECT_GT(narrow.value(QStringLiteral("title")).width(), narrow.value(QStringLiteral("right")).width());
    EXPECT_EQ(RowLayout(row, dvDetails, QRectF(0, 0, 800, 48), 48).value(QStringLiteral("right")).width(), 190);
}

TEST(DocsPageRules, SideColumnsGiveWayDownToTheirLeastWidths)
{
    auto fit = [](double row, double tree, double places, double favs, int first = -1, bool treeShown = true) {
        TSideFit f;
        f.RowWidth = row;
        f.Fixed = treeShown ? 42 : 28;
        f.MiddleRoom = 300;
        f.Columns[0] = {treeShown, tree, 120};
        f.Columns[1] = {true, places, 160};
        f.Columns[2] = {true, favs, 160};
        f.SizedFirst = first;
        return FitSideWidths(f);
    };
    // Room for all: the wanted widths.
    EXPECT_EQ(fit(1400, 220, 240, 300), (std::vector<int>{220, 240, 300}));
    // 100 too many: each gives in proportion to what it has above its least width (100, 80, 140).
    EXPECT_EQ(fit(1002, 220, 240, 300), (std::vector<int>{189, 215, 256}));
    // The column sized last keeps its width while the others can give way...
    EXPECT_EQ(fit(1002, 220, 240, 300, 2), (std::vector<int>{164, 196, 300}));
    // ... and gives way in the second pass; nothing goes below its least width.
    EXPECT_EQ(fit(700, 220, 240, 300, 2), (std::vector<int>{120, 160, 160}));
    // A want below the least width is raised to it; a hidden tree takes no room.
    EXPECT_EQ(fit(1400, 50, 240, 300, -1, false), (std::vector<int>{120, 240, 300}));
    EXPECT_EQ(MiddleRoom(80, 90, false), 300);
    EXPECT_EQ(MiddleRoom(100, 100, true), 554);
}

TEST(DocsPageRules, SmallTexts)
{
    EXPECT_EQ(DoubleAmpersands(QStringLiteral("R&D & Co")), QStringLiteral("R&&D && Co"));
    EXPECT_EQ(AgeGroup(kToday, kToday), 0);
    EXPECT_EQ(AgeGroup(kToday + 2, kToday), 0);
    EXPECT_EQ(AgeGroup(kToday - 1, kToday), 1);
    EXPECT_EQ(AgeGroup(kToday - 6, kToday), 2);
    EXPECT_EQ(AgeGroup(kToday - 7, kToday), 3);
    EXPECT_TRUE(DateText(0).isEmpty());
    EXPECT_FALSE(DateText(kToday).isEmpty());
}

}  // namespace
