// The Alerts page in a main window: filling on the window's events, the CSV exports,
// the key access log from a fixture server, decisions kept here or sent to the server,
// report imports, live reads and the ScreenConnect secret controls.

#include "workbench/alerts/AlertsPage.h"

#include "app/ErrorReports.h"
#include "app/settings/SettingsPage.h"
#include "computers/AssetKey.h"
#include "computers/BranchDb.h"
#include "workbench/alerts/AlertsPageBitLocker.h"
#include "workbench/alerts/AlertsPageGrid.h"
#include "fixtures/FixtureServer.h"
#include "sources/ScreenConnectLive.h"
#include "sources/ScreenConnectRows.h"
#include "sources/ScreenConnectStore.h"
#include "workbench/alerts/AlertsFixture.h"
#include "workbench/alerts/AlertsPageSources.h"
#include "fixtures/SyntheticComputers.h"
#include "workbench/ComputerCounts.h"
#include "sources/SyncroCache.h"
#include "support/WindowState.h"
#include "workbench/SampleWindow.h"
#include "workbench/TextWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>

using namespace pelidor;
using pelidor::test::FixtureAnswer;
using pelidor::test::FixtureServer;
using pelidor::test::WaitUntil;

namespace {

// Catches the files the page hands to the desktop.
class FileCatcher : public QObject {
    Q_OBJECT
public:
    FileCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~FileCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList Files;
public Q_SLOTS:
    void Open(const QUrl& url) { Files << url.toLocalFile(); }
};

JsonValue Machines(int count, int from = 0)
{
    JsonValue machines = JsonValue::Array();
    for (int i = from; i < from + count; ++i) {
        JsonValue m = JsonValue::Object();
        m.Add(QStringLiteral("key"), JsonValue::String(QStringLiteral("id:m%1").arg(i)));
        m.Add(QStringLiteral("name"), JsonValue::String(QStringLiteral("M%1").arg(i)));
        machines.Append(std::move(m));
    }
    return machines;
}

class AlertsPageTest : public test::SampleWindowTest {
protected:
    void SetUp() override
    {
        SampleWindowTest::SetUp();
        Picker = ScReportPicker();
        pelidor::testing::ResetScreenConnectStores();
        pelidor::testing::ResetScreenConnectFromSource();
    }
    void TearDown() override
    {
        SampleWindowTest::TearDown();
        pelidor::testing::ResetScreenConnectStores();
        pelidor::testing::ResetScreenConnectFromSource();
        ScReportPicker() = Picker;
    }
    // The sample window with the Alerts list in the store; server: the list came from a
    // server with ScreenConnect data, else ScreenConnect data is kept here.
    TAlertsPage& Open(bool server = false)
    {
        OpenSample();
        if (server) {
            TAppSettings& settings = Form->Settings();
            settings.Mode = QStringLiteral("server");
            settings.ServerUrl = Server.BaseUrl();
            settings.BackendUrl = Server.BaseUrl();
        }
        ShowList(server);
        Page = AlertsPageOf(*Form);
        EXPECT_NE(Page, nullptr);
        Form->ShowPage(piAlerts);
        return *Page;
    }
    static void ShowList(bool fromSource)
    {
        JsonValue list = JsonValue::Object();
        list.Add(QStringLiteral("computers"), test::AlertsComputers());
        ComputerStore().Replace(std::move(list));
        pelidor::SetScreenConnectFromSource(fromSource);
    }
    // The sample window with a synthetic list of 400 computers read through the window's
    // road, so that each list comes with the page's part.
    TAlertsPage& OpenSynthetic()
    {
        SaveSyncroCache(test::SyntheticComputerList(400));
        OpenSample([](TAppSettings& s) { s.StandaloneData = QStringLiteral("syncro"); });
        EXPECT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));
        QApplication::processEvents();
        Page = AlertsPageOf(*Form);
        return *Page;
    }
    // The list read again (a favourite changed makes it show anew) with what happens meanwhile.
    void ReadListAgain(const std::function<void()>& meanwhile = {})
    {
        const int favourite = JInt(ComputerStore().Computers()->At(0), u"id");
        ComputerStore().SetFavorite(favourite, !ComputerStore().IsFavorite(favourite));
        const quint64 serial = ComputerStore().ListSerial();
        Form->RefreshComputers();
        if (meanwhile)
            meanwhile();
        ASSERT_TRUE(WaitUntil([serial] { return ComputerStore().ListSerial() != serial && BackgroundWorkCount() == 0; }));
        ASSERT_TRUE(Form->ShownListPart(QStringLiteral("alerts")));
    }
    QString Status() const { return Form->StatusText(); }
    QString Log() const { return QString::fromUtf8(test::ReadFileBytes(MainLogFilePath())); }
    void SelectSc(const QString& name)
    {
        for (int row = 0; row < Page->ScIds().size(); ++row)
            if (Page->RowCells(1, row).value(1) == name) {
                Page->ScGrid()->selectRow(row);
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    std::vector<test::FixtureRequest> RequestsTo(const QString& path) const
    {
        std::vector<test::FixtureRequest> found;
        for (const test::FixtureRequest& request : Server.Requests())
            if (request.PathOnly() == path)
                found.push_back(request);
        return found;
    }

    FixtureServer Server;
    FileCatcher Desktop;
    TScReportPicker Picker;
    TAlertsPage* Page = nullptr;
};

// ---- filling -----------------------------------------------------------------------------

TEST_F(AlertsPageTest, FillsOnTheFilterTheViewThePageAndTheStore)
{
    TAlertsPage& page = Open();
    EXPECT_EQ(page.AlertIds(), (QList<int>{2, 1}));
    EXPECT_EQ(page.AlertCount()->text(), QStringLiteral("2 computers without a BitLocker key") +
                                             UncheckedKeyNote(1, QStringLiteral("demo")));
    page.AlertFilter()->setText(QStringLiteral("émile"));
    EXPECT_EQ(page.AlertIds(), QList<int>{1});
    EXPECT_EQ(page.AlertCount()->text(), QStringLiteral("1 of 2 computers without a BitLocker key"));
    EXPECT_EQ(page.RowCells(0, 0).mid(0, 3), (QStringList{"ÉMILE SA", "PC-01", "Windows 11 Pro"}));

    // A change of one computer refills only while the Alerts page is the active page.
    Form->ShowPage(piComputers);
    int fills = page.AlertFills();
    ComputerStore().ComputerChanged(1);
    EXPECT_EQ(page.AlertFills(), fills);
    Form->ShowPage(piAlerts);
    EXPECT_EQ(page.AlertFills(), fills + 1);  // shown with a list
    ComputerStore().ComputerChanged(1);
    EXPECT_EQ(page.AlertFills(), fills + 2);
    // A whole new list refills the view shown; the other one is filled when it is shown.
    const int scFills = page.ScFills();
    ShowList(false);
    EXPECT_EQ(page.AlertFills(), fills + 3);
    EXPECT_EQ(page.ScFills(), scFills);
    page.AlertViewClick(1);
    EXPECT_EQ(page.ScFills(), scFills + 1);
    page.AlertViewClick(0);
    EXPECT_EQ(page.AlertFills(), fills + 4);
    // Branch tags read again: no grid shows them, so neither is filled again.
    BranchDb().SetTags(AssetKeyOf(*ComputerStore().Find(1)), QStringLiteral("Kunder > Lager"));
    ComputerStore().BranchesChanged();
    EXPECT_EQ(page.AlertFills(), fills + 4);
    EXPECT_EQ(page.ScFills(), scFills + 1);
    EXPECT_EQ(page.AlertIds(), (QList<int>{1}));

    // The view buttons stay pressed and show one view.
    page.ViewButtons()[1]->click();
    page.ViewButtons()[1]->click();
    EXPECT_TRUE(page.ViewButtons()[1]->isChecked());
    EXPECT_FALSE(page.ViewButtons()[0]->isChecked());
    EXPECT_TRUE(page.ScBox()->isVisibleTo(&page));
    EXPECT_FALSE(page.BitLockerBox()->isVisibleTo(&page));
}

// A list read through the window's road comes with both grids' rows made while it was
// prepared, for the page's filters, source and "all" of the moment it was asked for; when
// they changed while it was read, the page reads the list itself.
TEST_F(AlertsPageTest, ANewListsPreparedRowsAreShownOnlyForTheStateTheyWereMadeFor)
{
    TAlertsPage& page = OpenSynthetic();
    const auto ids = [](const QList<const JsonValue*>& records) {
        QList<int> out;
        for (const JsonValue* record : records)
            out << JInt(record, u"id");
        return out;
    };
    // The rows and count lines a fill from the list itself gives for the state of now, once
    // the page and each view were shown.
    const auto expectDirect = [&] {
        Form->ShowPage(piAlerts);
        page.AlertViewClick(1);
        page.AlertViewClick(0);
        const JsonValue* computers = ComputerStore().Computers();
        const QString filter = page.AlertFilter()->text();
        EXPECT_EQ(page.AlertIds(), ids(MissingKeyComputers(computers, filter)));
        EXPECT_EQ(page.ScIds(), ids(ScAttentionItems(computers, page.ScSource().Key, page.ScFilter()->text(),
                                                     page.ScAll()->isChecked())));
        const QString note =
            filter.isEmpty() ? UncheckedKeyNote(UnknownKeyCount(computers), Form->Settings().BackendUrl) : QString();
        EXPECT_EQ(page.AlertCount()->text(),
                  AlertsCountLine(true, filter, int(page.AlertIds().size()), MissingKeyCount(computers), note));
        EXPECT_EQ(page.ScCount()->text(), ScCountLine(computers, page.ScSource(), page.ScFilter()->text(),
                                                      int(page.ScIds().size()), QString()));
    };
    ASSERT_EQ(ComputerStore().Computers()->Count(), 400);
    ASSERT_TRUE(Form->ShownListPart(QStringLiteral("alerts")));
    expectDirect();
    ASSERT_GE(page.AlertIds().size(), 2);
    const QList<int> unfiltered = page.AlertIds();
    const QList<int> unfilteredSc = page.ScIds();

    // Changed while the list is read: the rows follow the state of now.
    const QString customer = page.RowCells(0, 0).value(0);
    ReadListAgain([&] {
        page.AlertFilter()->setText(customer);
        page.ScSourceBox()->setCurrentIndex(1);
        page.ScAll()->setChecked(true);
    });
    EXPECT_NE(page.AlertIds(), unfiltered);
    EXPECT_NE(page.ScIds(), unfilteredSc);
    expectDirect();
    // Asked for with that state: the rows made for it.
    ReadListAgain();
    expectDirect();
    // The backend named otherwise while the list is read: the count line's note follows it.
    ReadListAgain([&page] { page.AlertFilter()->clear(); });
    QString line = page.AlertCount()->text();
    for (const char* backend : {"demo", "syncro"}) {
        ReadListAgain([this, backend] { Form->Settings().BackendUrl = QString::fromLatin1(backend); });
        expectDirect();
        EXPECT_NE(page.AlertCount()->text(), std::exchange(line, page.AlertCount()->text())) << backend;
    }
}

// A new list's prepared rows leave each grid as a fill from the list itself does: the same
// rows are told as changed cells, so the selection and the scroll stay and the cells are
// the new records'; other rows reset the grid once. Also when the page's state changed
// while the list was read (the page then reads the list itself).
TEST_F(AlertsPageTest, PreparedRowsLeaveTheGridAsAFillFromTheListDoes)
{
    TAlertsPage& page = OpenSynthetic();
    Form->ShowPage(piAlerts);
    page.ScAll()->setChecked(true);  // every device: enough rows to scroll
    struct TCase {
        const char* Name;
        int View;
        int Count;                        // computers in the new list (as before: the same rows)
        std::function<void()> Meanwhile;  // while the list is read
    };
    const std::vector<TCase> cases = {
        {"the same rows", 0, 400, {}},
        {"the same rows of the other view", 1, 400, {}},
        {"fewer computers", 0, 390, {}},
        {"more computers", 1, 400, {}},
        {"a source picked meanwhile", 1, 400, [&page] { page.ScSourceBox()->setCurrentIndex(1); }},
        {"a filter typed meanwhile, fewer computers", 0, 380, [&page] { page.AlertFilter()->setText("Kunde 1"); }},
        {"the filter cleared meanwhile", 0, 380, [&page] { page.AlertFilter()->clear(); }},
    };
    int count = 400;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool sameCount = std::exchange(count, c.Count) == c.Count;
        page.AlertViewClick(c.View);
        QTableView* grid = c.View == 0 ? page.AlertGrid() : page.ScGrid();
        const auto ids = [&page, &c] { return c.View == 0 ? page.AlertIds() : page.ScIds(); };
        int resets = 0, changes = 0, scroll = 0;
        QList<int> before;
        QObject::connect(grid->model(), &QAbstractItemModel::modelReset, grid, [&resets] { ++resets; });
        QObject::connect(grid->model(), &QAbstractItemModel::dataChanged, grid, [&changes] { ++changes; });
        // The new list: the computer of the first row renamed (its place stays), so many
        // computers that the list ends earlier or later.
        JsonValue list = test::SyntheticComputerList(c.Count);
        const int first = ids().value(0);
        JsonValue* computers = list.Find(QStringLiteral("computers"));
        for (int i = 0; i < computers->Count(); ++i)
            if (JInt(computers->At(i), u"id") == first)
                computers->At(i).Set(QStringLiteral("name"), JsonValue::String(JStr(computers->At(i), u"name") + " X"));
        SaveSyncroCache(list);
        ReadListAgain([&] {
            if (c.Meanwhile)
                c.Meanwhile();
            ASSERT_GE(grid->model()->rowCount(), 3);
            grid->selectRow(2);
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
            scroll = grid->verticalScrollBar()->value();
            before = ids();
            resets = changes = 0;
        });
        const bool same = ids() == before;
        EXPECT_EQ(same, sameCount);
        EXPECT_EQ(resets, same ? 0 : 1);
        // Kept rows are told as changed cells only where an assistive technology listens; else
        // they are only drawn again (below, for the grid alone).
        EXPECT_EQ(changes, same && QAccessible::isActive() ? 1 : 0);
        if (same) {
            ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 1);
            EXPECT_EQ(grid->selectionModel()->selectedRows()[0].row(), 2);
            EXPECT_EQ(grid->verticalScrollBar()->value(), scroll);
        } else {
            EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
        }
        const JsonValue* record = ComputerStore().Find(ids().value(0));
        ASSERT_NE(record, nullptr);
        const QStringList cells = page.RowCells(c.View, 0);
        EXPECT_EQ(cells, c.View == 0 ? AlertRowCells(record) : ScRowCells(record, page.ScSource()));
        // A fill from the list itself: the same rows and cells, told as changed cells.
        if (c.View == 0)
            page.FillAlerts();
        else
            page.FillScGrid();
        EXPECT_EQ(resets, same ? 0 : 1);
        EXPECT_EQ(page.RowCells(c.View, 0), cells);
        QObject::disconnect(grid->model(), nullptr, grid, nullptr);
    }
}

// The same keys with new cells: the grid that shows them draws them again (its scroll and
// selection kept), and no change notice goes out where nothing listens for one; without the
// grid named, its views are told that every cell changed. New keys are one reset.
TEST(TextGridTest, KeptRowsAreDrawnAgainWithTheirNewCells)
{
    QWidget window;
    window.resize(400, 300);
    TTextGridModel model({{QStringLiteral("Name"), 120}}, &window);
    QTableView* grid = NewTextGrid(&window, &model, QStringLiteral("Grid"));
    grid->resize(400, 300);
    window.show();
    const auto maker = [](const QString& suffix) {
        return [suffix](int row) { return QStringList{QStringLiteral("Row %1 ").arg(row) + suffix}; };
    };
    const QList<int> keys = {7, 8, 9};
    model.SetRows(keys, maker(QStringLiteral("a")), grid);
    ASSERT_TRUE(WaitUntil([grid] { return grid->isVisible(); }));
    QApplication::processEvents();
    grid->selectRow(1);
    test::TPaintCounter counter(grid->viewport());
    int resets = 0, changes = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    QApplication::processEvents();
    counter.Paints = 0;

    model.SetRows(keys, maker(QStringLiteral("b")), grid);
    EXPECT_EQ(changes, QAccessible::isActive() ? 1 : 0);
    EXPECT_TRUE(WaitUntil([&counter] { return counter.Paints > 0; }));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("Row 2 b"));
    ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid->selectionModel()->selectedRows()[0].row(), 1);

    changes = 0;
    model.SetRows(keys, maker(QStringLiteral("c")));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(resets, 0);
    model.SetRows({7, 9}, maker(QStringLiteral("d")), grid);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 2);
}

// A page behind another fills nothing on a new list; brought to the front after two new
// lists, each view shows the rows and count line of the newest one, as a fill in front
// would.
TEST_F(AlertsPageTest, APageBehindFillsTheNewestListWhenItIsShown)
{
    TAlertsPage& page = Open();
    for (const int view : {0, 1}) {
        SCOPED_TRACE(view);
        Form->ShowPage(piAlerts);
        ShowList(false);
        page.AlertViewClick(view);
        const QList<int> before = view == 0 ? QList<int>{2, 1} : QList<int>{-5, -6};
        ASSERT_EQ(view == 0 ? page.AlertIds() : page.ScIds(), before);
        Form->ShowPage(piComputers);
        const int fills = page.AlertFills();
        const int scFills = page.ScFills();
        ShowList(false);
        JsonValue list = JsonValue::Object();
        JsonValue computers = test::AlertsComputers();
        computers.RemoveAt(5);  // SC-LAPTOP
        computers.RemoveAt(0);  // pc-02
        list.Add(QStringLiteral("computers"), std::move(computers));
        ComputerStore().Replace(std::move(list));
        EXPECT_EQ(page.AlertFills(), fills);
        EXPECT_EQ(page.ScFills(), scFills);

        Form->ShowPage(piAlerts);
        const QList<int> shownIds = view == 0 ? page.AlertIds() : page.ScIds();
        const QString shownCount = (view == 0 ? page.AlertCount() : page.ScCount())->text();
        // What a fill in front gives for the same list.
        page.FillAlerts();
        page.FillScGrid();
        const QList<int> after = view == 0 ? QList<int>{1} : QList<int>{-6};
        EXPECT_EQ(shownIds, after);
        EXPECT_EQ(view == 0 ? page.AlertIds() : page.ScIds(), shownIds);
        EXPECT_EQ((view == 0 ? page.AlertCount() : page.ScCount())->text(), shownCount);
        EXPECT_FALSE(page.RowCells(view, 0).isEmpty());
    }
}

TEST_F(AlertsPageTest, GridRowsFollowTheStoreKeepTheSelectionAndNeverOutliveTheirList)
{
    TAlertsPage& page = Open();
    page.ViewButtons()[1]->click();
    ASSERT_GE(page.ScIds().size(), 2);
    const int id = page.ScIds()[1];
    page.ScGrid()->selectRow(1);
    ComputerStore().Find(id)->Set(QStringLiteral("name"), JsonValue::String(QStringLiteral("RENAMED-PC")));
    page.FillScGrid();
    EXPECT_EQ(page.RowCells(1, 1).value(1), QStringLiteral("RENAMED-PC"));
    ASSERT_EQ(page.ScGrid()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(page.ScGrid()->selectionModel()->selectedRows()[0].row(), 1);

    // A list the page has not been told of yet: rows made keep their texts, rows not made
    // yet (the hidden view's) read nothing of the old records.
    {
        const QSignalBlocker quiet(Form->Events());
        ShowList(false);
    }
    EXPECT_EQ(page.RowCells(1, 1).value(1), QStringLiteral("RENAMED-PC"));
    EXPECT_TRUE(page.RowCells(0, 0).isEmpty());
    page.FillAlerts();
    EXPECT_FALSE(page.RowCells(0, 0).isEmpty());
}

TEST_F(AlertsPageTest, BoxListsCountsAndShowAll)
{
    TAlertsPage& page = Open();
    page.AlertViewClick(1);
    EXPECT_EQ(page.ScIds(), (QList<int>{-5, -6}));
    EXPECT_EQ(page.ScCount()->text(), QStringLiteral("1 not in Syncro, 1 to check, of 8 devices"));
    page.ScAll()->setChecked(true);
    EXPECT_EQ(page.ScIds(), (QList<int>{-5, -6, 4, 3, 8, 2, 1}));
    page.ScAll()->setChecked(false);
    page.ScFilter()->setText(QStringLiteral("FrontDesk"));
    EXPECT_EQ(page.ScIds(), QList<int>{-6});
    EXPECT_EQ(page.ScCount()->text(), QStringLiteral("1 shown. 1 not in Syncro, 1 to check, of 8 devices"));
    page.ScFilter()->clear();
    page.ScSourceBox()->setCurrentIndex(1);
    EXPECT_EQ(page.ScIds(), (QList<int>{4, 3, 2, 1}));

    // Stored machines add the time they were read.
    SaveScreenConnectMachines(Machines(1));
    page.FillScGrid();
    EXPECT_TRUE(page.ScCount()->text().contains(QStringLiteral(" (ScreenConnect read 2026-")));
}

// ---- the CSV exports ----------------------------------------------------------------------

TEST_F(AlertsPageTest, ExportsWriteTheFileLogItAndOpenIt)
{
    test::LocaleScope german{QLocale(QLocale::German, QLocale::Germany)};
    TAlertsPage& page = Open();
    ComputerStore().Find(2)->Set(QStringLiteral("name"), JsonValue::String(QStringLiteral("=cmd|' /C calc'!A0")));
    ComputerStore().Find(2)->Set(QStringLiteral("customer"), JsonValue::String(QStringLiteral("Zeta \"Z\"; AG")));
    page.AlertFilter()->setText(QStringLiteral("zeta"));
    page.ExportAlertsCsv();
    const QString folder = QDir::homePath() + QStringLiteral("/Documents/Pelidor");
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("BitLocker missing keys-zeta ")));
    const QString path = folder + QLatin1Char('/') + files[0];
    EXPECT_EQ(Status(), QStringLiteral("Saved 1 computers to ") + path);
    EXPECT_TRUE(Log().contains(QStringLiteral("BitLocker missing keys exported to ") + path));
    EXPECT_EQ(Desktop.Files, QStringList{path});
    const QByteArray bytes = test::ReadFileBytes(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\"Customer\";\"Computer\";"));
    EXPECT_TRUE(bytes.contains("\r\n\"Zeta \"\"Z\"\"; AG\";\"'=cmd|' /C calc'!A0\";\"PC02\";")) << bytes.constData();
    EXPECT_TRUE(bytes.endsWith("\"902\"\r\n"));

    page.AlertFilter()->setText(QStringLiteral("nobody"));
    page.ExportAlertsCsv();
    EXPECT_EQ(Status(), QStringLiteral("Nothing to export: no computers without a BitLocker key in this list."));

    page.AlertViewClick(1);
    page.ExportScCsv();
    const QStringList after = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(after.size(), 2);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Saved 2 devices to ") + folder + QStringLiteral("/Missing from Syncro ")));
    EXPECT_TRUE(Log().contains(QStringLiteral("Missing from Syncro list exported to ")));

    // A folder that cannot be made is reported and nothing is opened.
    QDir(folder).removeRecursively();
    test::WriteFileBytes(folder, "a file where the folder should be");
    page.ExportScCsv();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Saving the Missing from CSV: "))) << Status().toStdString();
    EXPECT_EQ(Desktop.Files.size(), 2);
}

// ---- the key access log --------------------------------------------------------------------

TEST_F(AlertsPageTest, KeyAccessLogComesFromTheServerOnly)
{
    TAlertsPage& page = Open();
    page.AccessLogClick();
    EXPECT_EQ(Status(), QStringLiteral("The key access log is kept by the Pelidorion server. Connect to one in "
                                       "Settings, Where Pelidorion works."));
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/bitlocker/access-log"),
              FixtureAnswer::Json(200, R"({"entries": [{"at": "soon", "action": "history", "user_name": "ann"}]})"));
    TAppSettings& settings = Form->Settings();
    settings.Mode = QStringLiteral("server");
    settings.ServerUrl = Server.BaseUrl();
    settings.BackendUrl = Server.BaseUrl();
    page.AccessLogClick();
    TTextWindow* window = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* text = dynamic_cast<TTextWindow*>(w))
                window = text;
        return window != nullptr;
    }));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("BitLocker key access log"));
    EXPECT_TRUE(window->Text().contains(QStringLiteral("soon   old keys  ann")));
    delete window;
}

// ---- decisions -------------------------------------------------------------------------------

TEST_F(AlertsPageTest, StandaloneDecisionsGoToTheLinksFile)
{
    TAlertsPage& page = Open();
    page.AlertViewClick(1);
    page.ScDecide(QStringLiteral("link"));
    EXPECT_EQ(Status(), QStringLiteral("Pick a device in the list first."));
    SelectSc(QStringLiteral("SC-LAPTOP"));
    page.ScLinkEdit()->setText(QStringLiteral("pc-01"));
    page.ScDecide(QStringLiteral("link"));
    EXPECT_EQ(Status(), QStringLiteral("Linked: SC-LAPTOP = PC-01"));
    EXPECT_EQ(ScreenConnectLinkOf(QStringLiteral("id:aaa")), QStringLiteral("1"));
    EXPECT_TRUE(test::ReadFileBytes(ScreenConnectLinksFileName()).contains("\"id:aaa\":\"1\""));

    // Undo without a server removes the device's entries.
    ShowList(false);
    page.ScAll()->setChecked(true);
    SelectSc(QStringLiteral("NAS-PC"));
    page.ScDecide(QStringLiteral("separate"));
    EXPECT_EQ(ScreenConnectLinkOf(QStringLiteral("id:c2")), QStringLiteral("separate"));
    page.ScDecide(QStringLiteral("auto"));
    EXPECT_EQ(Status(), QStringLiteral("Matched by the rules again: NAS-PC"));
    EXPECT_EQ(ScreenConnectLinkOf(QStringLiteral("id:c1")), QString());
    EXPECT_EQ(ScreenConnectLinkOf(QStringLiteral("id:c2")), QString());
    EXPECT_EQ(ScreenConnectLinkOf(QStringLiteral("id:aaa")), QStringLiteral("1"));
}

TEST_F(AlertsPageTest, WithServerDataEachKeyIsOneRequest)
{
    Server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/screenconnect/link"), FixtureAnswer::Json(200, "{}"));
    TAlertsPage& page = Open(true);
    page.AlertViewClick(1);
    page.ScAll()->setChecked(true);
    SelectSc(QStringLiteral("NAS-PC"));
    page.ScDecide(QStringLiteral("separate"));
    ASSERT_TRUE(WaitUntil([&] { return RequestsTo(QStringLiteral("/api/v1/screenconnect/link")).size() == 2; }));
    QStringList bodies;
    for (const test::FixtureRequest& request : RequestsTo(QStringLiteral("/api/v1/screenconnect/link")))
        bodies << request.BodyText();
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList{R"({"key":"id:c1","decision":"separate"})", R"({"key":"id:c2","decision":"separate"})"}));
    EXPECT_TRUE(WaitUntil([&] { return Log().contains(QStringLiteral("ScreenConnect decision (separate) sent to the backend")); }));
    EXPECT_EQ(ScreenConnectLinkOf(QStringLiteral("id:c1")), QString());
}

// ---- bringing machines in ---------------------------------------------------------------------

TEST_F(AlertsPageTest, ServerImportReadsEveryFileFirstAndSendsNothingWhenOneFails)
{
    Server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/screenconnect/import"),
              FixtureAnswer::Json(200, R"({"machines": 4, "matched": 2, "not_in_syncro": 1, "ambiguous": 1})"));
    TAlertsPage& page = Open(true);
    const QString good = Env.Path(QStringLiteral("inventory.csv"));
    test::WriteFileBytes(good, "\xEF\xBB\xBFName,Company\r\nA,B\r\n");
    bool modal = false;
    QStringList picked{good, Env.Path(QStringLiteral("missing.csv"))};
    ScReportPicker() = [&](TPageWindow&) {
        modal = Form->ModalDialog();
        return picked;
    };
    page.ScImportClick();
    EXPECT_TRUE(modal);
    EXPECT_FALSE(Form->ModalDialog());
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Cannot read the report: "))) << Status().toStdString();
    EXPECT_TRUE(Status().endsWith(QStringLiteral(" (close it in Excel first)")));
    picked.removeLast();
    page.ScImportClick();
    ASSERT_TRUE(WaitUntil([&] { return Log().contains(QStringLiteral("ScreenConnect reports sent to the backend")); }));
    const auto imports = RequestsTo(QStringLiteral("/api/v1/screenconnect/import"));
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].BodyText(), QStringLiteral(R"({"files":[{"name":"inventory.csv","text":"Name,Company\r\nA,B\r\n"}]})"));
}

TEST_F(AlertsPageTest, TwoQuickReadsStartOne)
{
    Server.On(QStringLiteral("POST"),
              QStringLiteral("/App_Extensions/") + kScreenConnectApiExtension + QStringLiteral("/Service.ashx/GetSessionsByFilter"),
              [](const test::FixtureRequest&) {
                  FixtureAnswer answer = FixtureAnswer::Json(200, R"([{"SessionID": "s-1", "Name": "Desk"}])");
                  answer.DelayMs = 300;
                  return answer;
              });
    pelidor::testing::SetScreenConnectLoopbackAddress(Server.BaseUrl());
    TAlertsPage& page = Open();
    page.StartScreenConnectPull(false);
    EXPECT_EQ(Status(), QStringLiteral("Set the ScreenConnect Cloud instance and the ScreenConnect RESTful API secret "
                                       "in Settings first."));
    Form->Settings().ScreenConnectServer = QStringLiteral("acme");
    Form->Settings().ScreenConnectSecret = QStringLiteral("s3cret");
    page.StartScreenConnectPull(false);
    page.StartScreenConnectPull(false);
    EXPECT_TRUE(page.ScPulling());
    EXPECT_EQ(Status(), QStringLiteral("Reading ScreenConnect..."));
    ASSERT_TRUE(WaitUntil([&] { return !page.ScPulling(); }));
    EXPECT_EQ(Server.RequestCount(), 1);
    EXPECT_TRUE(Log().contains(QStringLiteral("ScreenConnect: read 1 machines")));
    EXPECT_FALSE(Log().contains(QStringLiteral("s3cret")));
    pelidor::testing::SetScreenConnectLoopbackAddress(QString());
}

TEST_F(AlertsPageTest, AReadMissingManyStoredMachinesRemovesNone)
{
    TAlertsPage& page = Open();
    struct Case {
        int Stored;
        int Read;
        int Kept;
        const char* Verb;
    };
    for (const Case& c : {Case{40, 5, 40, "Read"}, Case{40, 30, 30, "Read"}, Case{19, 2, 2, "Read"},
                          Case{40, 5, 5, "Imported"}}) {
        SCOPED_TRACE(QStringLiteral("%1 of %2, %3").arg(c.Read).arg(c.Stored).arg(c.Verb).toStdString());
        SaveScreenConnectMachines(Machines(c.Stored));
        page.ScStoreMachines(Machines(c.Read), QString::fromLatin1(c.Verb));
        ASSERT_NE(StoredScreenConnectMachines(), nullptr);
        EXPECT_EQ(StoredScreenConnectMachines()->Count(), c.Kept);
        // No machine fits a computer of the list.
        EXPECT_EQ(Status().toStdString(), QStringLiteral("%1 %2 ScreenConnect machines: %2 not in Syncro, 0 to check.")
                                              .arg(QString::fromLatin1(c.Verb))
                                              .arg(c.Kept)
                                              .toStdString());
    }
    EXPECT_EQ(Log().count(QStringLiteral("ScreenConnect read misses 35 of the machines kept here; nothing removed this time")), 1);
}

// ---- the secret --------------------------------------------------------------------------------

TEST_F(AlertsPageTest, ForgettingTheSecretEmptiesItAndThePromptSaysSo)
{
    Open();
    QLineEdit edit;
    Form->Settings().ScreenConnectSecret = QStringLiteral("s3cret");
    UpdateScSecretPrompt(*Form, &edit);
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_TRUE(edit.placeholderText().startsWith(QStringLiteral("A secret is ")));
    edit.setText(QStringLiteral("typed"));
    ForgetScSecretClick(*Form, &edit);
    EXPECT_EQ(edit.placeholderText(), QStringLiteral("Paste the secret here (it is saved encrypted)"));
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_TRUE(Form->Settings().ScreenConnectSecret.isEmpty());
    EXPECT_EQ(Status(), QStringLiteral("The ScreenConnect secret is removed from this computer."));
    TAppSettings saved;
    saved.Load();
    EXPECT_TRUE(saved.ScreenConnectSecret.isEmpty());
}

TEST_F(AlertsPageTest, TheSettingsPageForgetsTheSecretOfItsBox)
{
    InstallSettingsPage();
    Open();
    Form->Settings().ScreenConnectSecret = QStringLiteral("s3cret");
    auto* edit = Form->findChild<QLineEdit*>(QStringLiteral("ScreenConnectSecret"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("typed"));
    QPushButton* forget = nullptr;
    for (QPushButton* button : Form->findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Forget secret"))
            forget = button;
    ASSERT_NE(forget, nullptr);
    forget->click();
    EXPECT_TRUE(Form->Settings().ScreenConnectSecret.isEmpty());
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(Status(), QStringLiteral("The ScreenConnect secret is removed from this computer."));
}

TEST_F(AlertsPageTest, ReadingNowAppliesATypedSecretFirst)
{
    Open();
    int applied = 0;
    Parts->ApplySettings = [&](TMainForm&) { ++applied; };
    auto* edit = new QLineEdit(Form.get());
    edit->setObjectName(QStringLiteral("ScSecretEdit"));
    ScReadClick(*Form, nullptr);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(Status(), QStringLiteral("Set the ScreenConnect Cloud instance and the ScreenConnect RESTful API secret "
                                       "in Settings first."));
    edit->setText(QStringLiteral(" typed "));
    ScReadClick(*Form, nullptr);
    EXPECT_EQ(applied, 1);
}

}  // namespace

#include "AlertsPageTest.moc"
