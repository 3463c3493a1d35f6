// The whole window in every look and at the smallest size: no caption cut, no wrapped
// text cut, no buttons over one another, and the Computers page's first texts.

#include "app/EmbeddedPages.h"
#include "app/LookPass.h"
#include "app/MainForm.h"
#include "app/settings/SettingsPage.h"
#include "app/settings/SettingsPageRules.h"
#include "apps/page/AppsInstall.h"
#include "computers/NextVisit.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageInstall.h"
#include "documents/page/DocsPageRules.h"
#include "documents/page/DocsPathRules.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/page/tree/DocsBrowseRules.h"
#include "documents/page/tree/DocsBrowsing.h"
#include "documents/preview/FilePreview.h"
#include "core/LookServices.h"
#include "core/Settings.h"
#include "look/Gloss.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"
#include "look/SettingsColumns.h"
#include "look/TextFit.h"
#include "look/Zoom.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/VisitTestKit.h"
#include "workbench/Workbench.h"
#include "workbench/customers/CustomersPage.h"
#include "workbench/computers/TreeModel.h"
#include "workbench/computers/ComputersTableView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QSplitter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTabWidget>
#include <functional>
#include <iostream>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::WaitUntil;

namespace {

struct TLookCase {
    const char* Theme;
    const char* Flags;  // more [View] lines
};

const TLookCase kLooks[] = {
    {"classic", ""},          {"graphite", ""}, {"contrast", ""}, {"light", "Fluent=1\n"},
    {"paper", "Glossy=1\n"}, {"solarized", ""}, {"system", ""},
};

class WindowFitTest : public EnvTest {
protected:
    void SetUp() override
    {
        Reset();
        InstallLocalBackend();
        InstallWorkbench();
        pelidor::testing::SetSystemDarkReader([] { return false; });  // "system" is Clean Light
    }
    void TearDown() override
    {
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        Reset();
        SettingsParts() = {};
        pelidor::testing::ResetLook();
        pelidor::testing::SetSystemDarkReader({});
    }
    static void Reset() { pelidor::test::ResetWindowState(); }

    // A main window in the look, on the sample data or on none; with the icon font found on
    // this system where icons is true, as the program starts.
    TMainForm& Open(const TLookCase& look, bool sample, bool icons = false)
    {
        Form.reset();
        Reset();
        InstallLocalBackend();
        InstallWorkbench();
        InstallSettingsPage();
        SettingsParts() = {true, true};  // the install, update and about sections, as in the program
        InstallEmbeddedPages();  // the Customers and Documents pages, as the program's start installs them
        InstallDocuments();
        InstallApps();
        QDir().mkpath(Env.ConfigFolder());
        pelidor::test::WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"),
                                      QByteArray("[View]\nTheme=") + look.Theme + "\n" + look.Flags +
                                          (sample ? "[Server]\nMode=standalone\nStandaloneData=demo\n" : ""));
        pelidor::testing::ResetLook();
        ApplyStartupLook();
        SetIconFontName(icons ? FindIconFont() : QString());
        InstallLookPass();  // the window's pass that adds the buttons' icons, as the program's start installs it
        Form = std::make_unique<TMainForm>();
        if (sample) {
            EXPECT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
        }
        pelidor::test::SettleWindows();
        return *Form;
    }
    static TComputersPage& Computers(TMainForm& form) { return *WorkbenchOf(form).Computers; }
    // The Computers page of a window of 1200 x 760 in the look, on the sample data (Form).
    TComputersPage& ShowComputers(const TLookCase& look, bool icons)
    {
        TMainForm& form = Open(look, true, icons);
        form.resize(1200, 760);
        form.show();
        form.ShowPage(piComputers);
        return Computers(form);
    }
    // Shows the window at a size. Its first showing grows it to what its pages' layouts
    // ask; from then on only the window's own least size holds, as on a desktop, where a
    // person can make it smaller again.
    static void ShowAt(TMainForm& form, QSize size)
    {
        form.resize(size);
        form.show();
        WaitUntil([] { return false; }, 10);
        form.resize(size);
        EXPECT_EQ(form.size(), size.expandedTo(form.minimumSize()));
    }

    // A page's title or description that its label cuts: on one line wider than the label
    // (ended with "..." or clipped), or wrapped onto more lines than the label's height holds.
    static bool HeaderTextCut(const QLabel* label)
    {
        if (!label || !label->isVisible() || label->text().isEmpty())
            return false;
        if (label->wordWrap())
            return label->height() < label->heightForWidth(label->width());
        return label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width();
    }

    // Every shown caption and wrapped text of the window that its control cuts.
    static QStringList CutTexts(QWidget* window)
    {
        QStringList cut;
        for (QLabel* label : window->findChildren<QLabel*>())
            if ((label->objectName() == QLatin1String("PageTitle") ||
                 label->objectName() == QLatin1String("PageDescription")) &&
                HeaderTextCut(label))
                cut << QStringLiteral("page header ") + label->text();
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->text().isEmpty() ||
                !(qobject_cast<QPushButton*>(button) || qobject_cast<QCheckBox*>(button)))
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            const QStyle::SubElement element =
                qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents;
            // A glossy tool button paints its caption under its glyph, across its whole width.
            const bool tool = button->property("tagText").toString() == QLatin1String("gloss-tool");
            const int room = tool ? button->width() - 4 : button->style()->subElementRect(element, &option, button).width();
            // A check box whose caption wraps is cut where its lines need more height.
            if (button->property("pelidor-wraps").toBool()) {
                if (button->height() < SettingsTextHeight(button->text(), button->width() - ToPixels(30), button->font()))
                    cut << QStringLiteral("button ") + button->text();
                continue;
            }
            if (room < button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width())
                cut << QStringLiteral("button ") + button->text();
        }
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->isVisible() && label->wordWrap() && !label->text().isEmpty() &&
                label->height() < label->heightForWidth(label->width()))
                cut << QStringLiteral("text ") + label->text();
        // Buttons of one row that lie over one another cut each other's caption.
        const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
        for (QAbstractButton* one : buttons)
            for (QAbstractButton* other : buttons)
                if (one < other && one->isVisible() && other->isVisible() && one->parentWidget() == other->parentWidget() &&
                    one->geometry().intersects(other->geometry()))
                    cut << QStringLiteral("overlap ") + one->text() + QStringLiteral(" / ") + other->text();
        // A button that the control holding it cuts off (a page that scrolls shows the rest).
        for (QAbstractButton* button : buttons) {
            if (!button->isVisible() || button->text().isEmpty())
                continue;
            bool scrolled = false;
            for (QWidget* up = button->parentWidget(); up && !scrolled; up = up->parentWidget())
                scrolled = qobject_cast<QAbstractScrollArea*>(up) != nullptr;
            const QRect inside = button->visibleRegion().boundingRect();
            if (!scrolled && (inside.width() < button->width() - 1 || inside.height() < button->height() - 1))
                cut << QStringLiteral("cut off ") + button->text();
        }
        // A wrapped text that runs under a button of another row: the parts of each that show.
        const auto shown = [window](QWidget* widget) {
            return widget->visibleRegion().boundingRect().translated(widget->mapTo(window, QPoint(0, 0)));
        };
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty())
                continue;
            const QRect text = shown(label);
            for (QAbstractButton* button : buttons)
                if (button->isVisible() && !label->isAncestorOf(button) && !button->isAncestorOf(label) &&
                    text.intersects(shown(button)))
                    cut << QStringLiteral("text over button ") + label->text().left(40) + QStringLiteral(" / ") +
                               button->text();
        }
        return cut;
    }

    std::unique_ptr<TMainForm> Form;
};

// The window sizes and zooms every page is judged at.
struct TSizeCase {
    QSize Size;
    const char* Zoom;  // a [View] line, or empty for 100 %
};
const TSizeCase kSizes[] = {
    {{1200, 760}, ""}, {{800, 600}, ""}, {{1200, 760}, "Zoom=150\n"}, {{1200, 760}, "Zoom=200\n"}};

// Where the window shows a fault that a page's own owner mends: the faults found there are
// listed in the test's output, not failed on. Size is "any" or "1200x760 Zoom=200\n" etc.
struct TKnownFault {
    const char* State;  // the page state's name, or its start
    const char* Size;   // "" for every size
    const char* Reason;
};
// None now; a fault found and not yet mended is listed here with its reason.
const std::vector<TKnownFault> kKnownFaults = {};

bool Known(const QString& state, const TSizeCase& size)
{
    for (const TKnownFault& known : kKnownFaults)
        if (state.startsWith(QLatin1String(known.State)) &&
            (!*known.Size || QLatin1String(size.Zoom).startsWith(QLatin1String(known.Size))))
            return true;
    return false;
}

QString SizeName(const TSizeCase& size)
{
    return QStringLiteral("%1x%2 %3").arg(size.Size.width()).arg(size.Size.height()).arg(QString::fromLatin1(size.Zoom).trimmed());
}

// Every page that exists, in each of its states worth judging: Today, the Computers page in
// both views with a computer selected and each detail tab, Alerts, Apps, Documents, the Customers
// page with the item editor open and each Settings tab. Each state is shown by its step, then judged.
struct TPageState {
    QString Name;
    std::function<void()> Show;
};

TEST_F(WindowFitTest, NoTextIsCutOnAnyPageInAnyLookAtEverySizeAndZoom)
{
    QStringList known;
    for (const TLookCase& look : kLooks) {
        for (const TSizeCase& size : kSizes) {
            const std::string at = std::string(look.Theme) + " " + look.Flags + " " + SizeName(size).toStdString();
            TLookCase zoomed = look;
            const QByteArray flags = QByteArray(look.Flags) + size.Zoom;
            zoomed.Flags = flags.constData();
            TMainForm& form = Open(zoomed, true);
            ShowAt(form, size.Size);
            TComputersPage& page = Computers(form);
            const JsonValue* list = ComputerStore().Computers();
            ASSERT_TRUE(list && list->Count() > 0);
            const JsonValue& first = list->At(0);
            const int id = JInt(first, u"id");
            const QString customerKey = CustomerKeyOf(first);
            const QString customerName = JStr(first, u"customer");
            TVisitItem item;
            item.Id = QStringLiteral("fit1");
            item.CustomerKey = customerKey;
            item.CustomerName = customerName;
            item.Title = QStringLiteral("Toner for the printer in the back office");
            item.Status = QStringLiteral("open");
            item.CreatedBy = QStringLiteral("tech1");
            pelidor::test::SetVisitItems({item});

            QList<TPageState> states;
            states.append({QStringLiteral("today"), [&] { form.ShowPage(piToday); }});
            for (int view : {int(cvCustomers), int(cvTable)})
                states.append({QStringLiteral("computers view %1").arg(view), [&, view] {
                                   form.ShowPage(piComputers);
                                   page.ViewButtonClick(view);
                                   page.Detail()->ShowComputer(id);
                                   page.Detail()->SelectTab(TDetailTab::dtOverview);
                               }});
            for (int tab = 1; tab < DetailTabCount; ++tab)
                states.append({QStringLiteral("computers detail tab %1").arg(tab), [&, tab] {
                                   page.Detail()->SelectTab(TDetailTab(tab));
                               }});
            states.append({QStringLiteral("alerts"), [&] { form.ShowPage(piAlerts); }});
            states.append({QStringLiteral("apps"), [&] { form.ShowPage(piApps); }});
            states.append({QStringLiteral("documents"), [&] { form.ShowPage(piDocuments); }});
            states.append({QStringLiteral("customers editor"), [&] {
                               form.ShowPage(piCustomers);
                               auto* customers = dynamic_cast<TCustomersPage*>(EmbeddedPage(form, piCustomers));
                               EXPECT_NE(customers, nullptr) << at;
                               if (customers)
                                   customers->ShowCustomer(customerKey, customerName, nullptr, item.Id);
                           }});
            for (int tab : kSettingsTabOrder)
                states.append({QStringLiteral("settings tab %1").arg(tab), [&, tab] {
                                   form.ShowPage(piSettings);
                                   if (TSettingsPage* settings = SettingsPageOf(form))
                                       settings->SelectSettingsTab(tab);
                               }});
            for (const TPageState& state : states) {
                state.Show();
                form.RefreshButtonIcons();  // the window's pass that fits the buttons
                WaitUntil([] { return false; }, 30);  // laid out again
                QStringList cut = CutTexts(&form);
                // A loaded machine brings the page's later fitting late: a cut that lasts is a fault.
                if (!cut.isEmpty() && WaitUntil([&] { return CutTexts(&form).isEmpty(); }, 3000))
                    cut.clear();
                if (cut.isEmpty())
                    continue;
                if (Known(state.Name, size))
                    known << QString::fromStdString(at) + QStringLiteral(" ") + state.Name + QStringLiteral(": ") +
                                 cut.join(QStringLiteral(" | "));
                else
                    ADD_FAILURE() << cut.join(QStringLiteral(" | ")).toStdString() << " in " << at << " "
                                  << state.Name.toStdString();
            }
        }
    }
    // What the pages' owners mend; listed so that a mended one can leave the table.
    for (const QString& line : known)
        std::cout << "[known] " << line.toStdString() << "\n";
}

// The page headers in the smallest window zoomed in (the walk above takes the zooms at
// 1200 x 760), in the plain, glossy and Windows 11 headers: every title and description shows
// whole, inside its header.
TEST_F(WindowFitTest, EveryPageHeaderShowsItsWholeTextInTheSmallestWindowZoomedIn)
{
    for (const TLookCase& look : {kLooks[0], kLooks[3], kLooks[4]}) {
        for (const char* zoom : {"Zoom=150\n", "Zoom=200\n"}) {
            const QByteArray flags = QByteArray(look.Flags) + zoom;
            TMainForm& form = Open({look.Theme, flags.constData()}, true);
            ShowAt(form, {800, 600});
            for (int page = 0; page < piPageCount; ++page) {
                form.ShowPage(page);
                QLabel* title = form.PageHeaders().value(page);
                ASSERT_NE(title, nullptr);
                QWidget* header = title->parentWidget();
                auto* description = header->findChild<QLabel*>(QStringLiteral("PageDescription"));
                EXPECT_EQ(description != nullptr, IsFluentLook());
                const auto faults = [&] {
                    QStringList found;
                    for (QLabel* label : {title, description})
                        if (label && HeaderTextCut(label))
                            found << QStringLiteral("cut: ") + label->text();
                    if (description && description->geometry().bottom() >= header->height())
                        found << QStringLiteral("below its header: ") + description->text();
                    return found;
                };
                // (The header measures its lines again from the event queue.)
                WaitUntil([&] { return faults().isEmpty(); }, 2000);
                EXPECT_TRUE(faults().isEmpty()) << faults().join(QStringLiteral(" | ")).toStdString() << " in "
                                                << look.Theme << " " << look.Flags << zoom;
            }
        }
    }
}

// The list's rows that the view shows whole, and every sample computer's name that it cuts.
struct TListRoom {
    int Rows = 0;
    QStringList CutNames;
};

TListRoom TreeRoom(TComputersPage& page)
{
    TListRoom room;
    QListView* tree = page.List();
    const int row = tree->sizeHintForRow(0);
    if (row <= 0)
        return room;
    room.Rows = tree->viewport()->height() / row;
    // The row's text up to the name's end lies inside the list.
    const QFontMetrics metrics(tree->font());
    for (int i = 0; i < page.Model()->rowCount(); ++i) {
        if (page.RowIds().value(i) == 0)
            continue;
        const QModelIndex index = page.Model()->index(i, 0);
        const QString text = index.data().toString();
        const QString name = JStr(*ComputerStore().Find(page.RowIds().value(i)), u"name");
        const int end = text.indexOf(name) + name.size();
        const int right = tree->visualRect(index).left() + metrics.horizontalAdvance(text.left(end)) + 4;
        if (end < name.size() || right > tree->viewport()->width())
            room.CutNames << name;
    }
    return room;
}

TListRoom TableRoom(TComputersPage& page)
{
    TListRoom room;
    QTableView* grid = page.Table()->Grid();
    const int row = grid->verticalHeader()->defaultSectionSize();
    if (row <= 0)
        return room;
    room.Rows = grid->viewport()->height() / row;
    // The Name column is wide enough for each name and lies inside the grid unscrolled.
    constexpr int nameTag = 0;
    const int left = grid->horizontalHeader()->sectionViewportPosition(nameTag);
    const int width = grid->columnWidth(nameTag);
    const QFontMetrics metrics(grid->font());
    for (int id : page.Table()->RowIds()) {
        const QString name = JStr(*ComputerStore().Find(id), u"name");
        if (grid->isColumnHidden(nameTag) || left < 0 || left + width > grid->viewport()->width() ||
            metrics.horizontalAdvance(name) + 8 > width)
            room.CutNames << name;
    }
    return room;
}

TEST_F(WindowFitTest, AtTheSmallestSizeTheComputerListKeepsTwelveRowsAndWholeNamesInEveryLookAndView)
{
    const bool icons = !FindIconFont().isEmpty();
    for (const TLookCase& look : kLooks) {
        TMainForm& form = Open(look, true, icons);
        ShowAt(form, {800, 600});
        form.ShowPage(piComputers);
        TComputersPage& page = Computers(form);
        const JsonValue* list = ComputerStore().Computers();
        ASSERT_TRUE(list && list->Count() > 0);
        for (int view : {int(cvCustomers), int(cvTable)}) {
            page.ViewButtonClick(view);
            page.Detail()->ShowComputer(JInt(list->At(0), u"id"));
            form.RefreshButtonIcons();
            WaitUntil([] { return false; }, 30);
            const TListRoom room = view == cvTable ? TableRoom(page) : TreeRoom(page);
            const std::string at = std::string(look.Theme) + " " + look.Flags + " view " + std::to_string(view);
            EXPECT_GE(room.Rows, 12) << at;
            EXPECT_TRUE(room.CutNames.isEmpty()) << room.CutNames.join(QStringLiteral(", ")).toStdString() << " in " << at;
            // The glossy strip's moving buttons share one second row: their captions need less
            // than the style's padding around them.
            if (IsGlossLook()) {
                EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("Toolbar3"))->isHidden()) << at;
            }
            // The help line gave its room to the list; its text is still in the help button's balloon.
            if (page.HelpLine()->isHidden()) {
                EXPECT_TRUE(page.HelpButton()->toolTip().contains(page.HelpLine()->text())) << at;
            }
            EXPECT_TRUE(CutTexts(&form).isEmpty()) << CutTexts(&form).join(QStringLiteral(" | ")).toStdString() << " in " << at;
        }
    }
}

TEST_F(WindowFitTest, TheComputersToolbarAndDetailPanelWearTheGlossyAndWindowsElevenLooks)
{
    const auto style = [](QWidget* control) {
        const TGlossEntry* entry = GlossKeeper().Entry(control);
        return entry ? int(entry->Style) : -1;
    };
    TMainForm& glossy = Open({"graphite", "Glossy=1\n"}, true);
    TComputersPage* page = &Computers(glossy);
    for (QPushButton* view : page->ViewButtons())
        EXPECT_EQ(style(view), int(gsTool)) << view->text().toStdString();
    for (const char* name : {"SearchIn", "Save to collection", "Clear"})
        EXPECT_EQ(style(page->findChild<QPushButton*>(QLatin1String(name))), int(gsTool)) << name;
    EXPECT_EQ(style(page->findChild<QPushButton*>(QStringLiteral("Reload"))), int(gsAccent));
    QWidget* bar = page->findChild<QWidget*>(QStringLiteral("Toolbar"));
    ASSERT_NE(bar, nullptr);
    glossy.resize(1200, 760);
    glossy.show();
    glossy.ShowPage(piComputers);
    WaitUntil([] { return false; }, 30);
    // The strip is painted: its middle is not the page's own colour.
    const QImage strip = bar->grab().toImage();
    EXPECT_NE(QColor(strip.pixel(strip.width() / 2, 2)), ToQColor(ThemePanelColor()));
    EXPECT_GE(page->ViewButtons().first()->height(), ToPixels(44));  // its glyph over its caption

    TMainForm& fluent = Open({"light", "Fluent=1\n"}, true);
    page = &Computers(fluent);
    for (QPushButton* view : page->ViewButtons())
        EXPECT_EQ(style(view), int(gsFluentTool)) << view->text().toStdString();
    EXPECT_EQ(style(page->findChild<QPushButton*>(QStringLiteral("Reload"))), int(gsFluentAccent));
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("Toolbar"))->findChild<QObject*>(), nullptr);
    EXPECT_NE(page->Detail()->findChild<QObject*>(QStringLiteral("GlossBackground"), Qt::FindDirectChildrenOnly), nullptr);
    EXPECT_GT(page->Detail()->contentsMargins().left(), 0);
}

TEST_F(WindowFitTest, TheComputersToolbarKeepsItsButtonsApartAndTheirWidthsThroughZoomSteps)
{
    // With the icon font the program finds on this system, as it starts; without one the
    // buttons get no icons.
    const bool icons = !FindIconFont().isEmpty();
    for (const TLookCase& look : {kLooks[0], kLooks[3], kLooks[4]}) {
        TComputersPage& page = ShowComputers(look, icons);
        TMainForm& form = *Form;
        const auto settle = [&] {
            WaitUntil([] { return !ZoomGliding(); }, 10000);
            RunLookPass(form);  // its timer may come late on a loaded machine
            form.RefreshButtonIcons();
            WaitUntil([] { return false; }, 50);
        };
        settle();
        const QStringList moving = {QStringLiteral("SearchIn"), QStringLiteral("Save to collection"),
                                    QStringLiteral("Clear"), QStringLiteral("OnlyFavorites"), QStringLiteral("Reload")};
        const auto widths = [&] {
            QList<int> list;
            for (const QString& name : moving)
                list << page.findChild<QWidget*>(name)->width();
            return list;
        };
        // The widths as they settle (timers of the first showing may still arrange the row):
        // the same in three looks a quarter of a second apart.
        QList<int> before = widths();
        for (int tries = 0, same = 0; tries < 40 && same < 2; ++tries) {
            WaitUntil([] { return false; }, 250);
            const QList<int> now = widths();
            same = now == before ? same + 1 : 0;
            before = now;
        }
        for (int percent : {150, 200, 150, 200, 100}) {
            GlideContentZoom(percent);
            settle();
            // A loaded machine may take a while to lay the page out at the new zoom (a passing
            // run does not wait).
            const auto partsInOrder = [&] {
                int bottom = 0;
                for (const char* name : {"Toolbar", "Toolbar2", "Toolbar3", "FilterRow", "ChipRows", "HelpLine", "DetailSplitter"}) {
                    auto* part = page.findChild<QWidget*>(QLatin1String(name));
                    if (!part || part->isHidden())
                        continue;
                    if (part->y() < bottom)
                        return false;
                    bottom = part->geometry().bottom() + 1;
                }
                return true;
            };
            WaitUntil([&] {
                return CutTexts(&page).isEmpty() && page.List()->height() >= ToPixels(100) && partsInOrder();
            }, 20000);
            EXPECT_TRUE(CutTexts(&page).isEmpty())
                << CutTexts(&page).join(QStringLiteral(" | ")).toStdString() << " at " << percent << " % in " << look.Theme;
            // The page's parts lie one under the other (the page scrolls instead), and the list
            // keeps about six rows.
            int bottom = 0;
            for (const char* name : {"Toolbar", "Toolbar2", "Toolbar3", "FilterRow", "ChipRows", "HelpLine", "DetailSplitter"}) {
                auto* part = page.findChild<QWidget*>(QLatin1String(name));
                if (!part || part->isHidden())
                    continue;
                EXPECT_GE(part->y(), bottom) << name << " at " << percent << " % in " << look.Theme;
                bottom = part->geometry().bottom() + 1;
            }
            EXPECT_GE(page.List()->height(), ToPixels(100)) << percent << " % in " << look.Theme;
        }
        // Back at 100 % they are as they were, once the page's layout has settled (a loaded
        // machine may take longer to lay the page out again).
        WaitUntil([&] { return widths() == before; }, 20000);
        const auto text = [](const QList<int>& list) {
            QStringList parts;
            for (int width : list)
                parts << QString::number(width);
            return parts.join(QLatin1Char(' ')).toStdString();
        };
        EXPECT_EQ(widths(), before) << text(widths()) << " against " << text(before) << " in " << look.Theme
                                    << (icons ? " with icons" : "");
    }
}

// Zoomed to 200 % in a 1200 x 760 window with the menu unfolded, the Customers page's item
// column is narrower than its rows want: they fold until every button lies whole inside it.
TEST_F(WindowFitTest, ZoomedInTheCustomersItemColumnKeepsItsButtonsWholeBesideTheUnfoldedMenu)
{
    const bool icons = !FindIconFont().isEmpty();
    for (const TLookCase& look : {kLooks[0], kLooks[3], kLooks[4]}) {
        const QByteArray flags = QByteArray(look.Flags) + "Zoom=200\n";
        TMainForm& form = Open({look.Theme, flags.constData()}, true, icons);
        ShowAt(form, {1200, 760});
        const JsonValue& first = ComputerStore().Computers()->At(0);
        TVisitItem item;
        item.Id = QStringLiteral("fit1");
        item.CustomerKey = CustomerKeyOf(first);
        item.CustomerName = JStr(first, u"customer");
        item.Title = QStringLiteral("Toner for the printer in the back office");
        item.Status = QStringLiteral("open");
        pelidor::test::SetVisitItems({item});
        form.ShowPage(piCustomers);
        auto* customers = dynamic_cast<TCustomersPage*>(EmbeddedPage(form, piCustomers));
        ASSERT_NE(customers, nullptr);
        for (bool editor : {false, true}) {
            customers->ShowCustomer(item.CustomerKey, item.CustomerName, nullptr, editor ? item.Id : QString());
            form.RefreshButtonIcons();
            WaitUntil([] { return false; }, 50);
            QWidget* side = customers->findChild<QWidget*>(QStringLiteral("ItemsSide"));
            ASSERT_NE(side, nullptr);
            // (The editor's own box scrolls where the column is low.)
            const auto scrolls = [side](QWidget* widget) {
                for (QWidget* up = widget->parentWidget(); up && up != side; up = up->parentWidget())
                    if (qobject_cast<QAbstractScrollArea*>(up))
                        return true;
                return false;
            };
            for (QAbstractButton* button : side->findChildren<QAbstractButton*>())
                if (button->isVisible() && !button->text().isEmpty() && !scrolls(button)) {
                    EXPECT_TRUE(side->rect().contains(QRect(button->mapTo(side, QPoint(0, 0)), button->size())))
                        << button->text().toStdString() << " in " << look.Theme << (editor ? " with the editor" : "");
                }
            // The column's parts lie one under the other (the column scrolls instead), and
            // each card holds its rows.
            int bottom = 0;
            for (const char* name : {"VisitTitleBox", "AddCard", "VisitNote", "ListHead", "VisitItems", "ItemEditorRoom"}) {
                auto* part = side->findChild<QWidget*>(QLatin1String(name));
                if (!part || part->isHidden())
                    continue;
                EXPECT_GE(part->y(), bottom) << name << " in " << look.Theme << (editor ? " with the editor" : "");
                bottom = part->geometry().bottom() + 1;
            }
            auto* card = side->findChild<QWidget*>(QStringLiteral("AddCard"));
            for (QWidget* row : card->findChildren<QWidget*>())
                if (row->isVisible() && !row->isWindow()) {
                    EXPECT_TRUE(card->rect().contains(QRect(row->mapTo(card, QPoint(0, 0)), row->size())))
                        << row->objectName().toStdString() << " in " << look.Theme << (editor ? " with the editor" : "");
                }
            EXPECT_TRUE(CutTexts(&form).isEmpty()) << CutTexts(&form).join(QStringLiteral(" | ")).toStdString();
            // The customer list keeps room for names of twenty letters beside the count: the
            // page scrolls sideways instead of cutting them short.
            auto* list = customers->findChild<QListWidget*>(QStringLiteral("CustomerList"));
            ASSERT_NE(list, nullptr);
            const QFontMetrics bold(RowFont(list->font(), 13, true));
            for (int i = 0; i < list->count(); ++i) {
                const QString name = list->item(i)->text().left(20);
                EXPECT_LE(bold.horizontalAdvance(name), list->viewport()->width() - ToPixels(8 + 8 + 40))
                    << name.toStdString() << " in " << look.Theme;
            }
        }
    }
}

// At the smallest size the list side asks no more than its least width in either view, so
// the detail panel lies whole inside the page and its star keeps the page's margin.
TEST_F(WindowFitTest, AtTheSmallestSizeTheDetailPanelsTitleButtonsKeepTheirMargin)
{
    TMainForm& form = Open(kLooks[0], true);
    ShowAt(form, {800, 600});
    form.ShowPage(piComputers);
    TComputersPage& page = Computers(form);
    auto* scroll = page.parentWidget() ? qobject_cast<QAbstractScrollArea*>(page.parentWidget()->parentWidget()) : nullptr;
    ASSERT_NE(scroll, nullptr);
    for (int view : {int(cvCustomers), int(cvTable)}) {
        page.ViewButtonClick(view);
        page.Detail()->ShowComputer(JInt(ComputerStore().Computers()->At(0), u"id"));
        form.RefreshButtonIcons();
        auto* star = page.Detail()->findChild<QPushButton*>(QStringLiteral("FavButton"));
        ASSERT_NE(star, nullptr);
        // The layouts settle in queued steps, later on a loaded machine.
        const auto shownRect = [&] { return QRect(star->mapTo(scroll->viewport(), QPoint(0, 0)), star->size()); };
        WaitUntil([&] { return shownRect().right() <= scroll->viewport()->width() - 1; }, 2000);
        const QRect shown = shownRect();
        EXPECT_TRUE(page.Detail()->rect().contains(QRect(star->mapTo(page.Detail(), QPoint(0, 0)), star->size())))
            << "view " << view;
        EXPECT_LE(shown.right(), scroll->viewport()->width() - 1) << "view " << view;
        // The computer's name, too long for the room beside the buttons, takes a row of its
        // own above them and shows whole; the prompt without a computer wraps there.
        auto* title = page.Detail()->findChild<QLabel*>(QStringLiteral("Title"));
        ASSERT_NE(title, nullptr);
        for (int id : {JInt(ComputerStore().Computers()->At(0), u"id"), 0}) {
            page.Detail()->ShowComputer(id);
            const auto fits = [title] {
                return QFontMetrics(title->font()).horizontalAdvance(title->text()) <=
                       (title->wordWrap() ? 2 : 1) * title->contentsRect().width();
            };
            WaitUntil(fits, 2000);
            EXPECT_TRUE(fits()) << title->text().toStdString() << " in view " << view;
            EXPECT_GE(star->mapTo(page.Detail(), QPoint(0, 0)).y(), title->mapTo(page.Detail(), QPoint(0, 0)).y() + title->height())
                << title->text().toStdString();
        }
    }
}

// The cover without a server in the smallest window and zoomed in: its heading wraps
// instead of running out, its explanation keeps its room at the right only while it has
// width to spare, and its buttons go one under the other where they do not fit side by side.
// (Zoomed in, the test's window grows to the height its menu asks; the width is what counts.)
TEST_F(WindowFitTest, TheCoverFitsTheSmallestWindowAndZoomedIn)
{
    struct TCase {
        QSize Size;
        const char* Zoom;
        bool SideBySide;
    };
    const TCase cases[] = {{{800, 600}, "", true}, {{800, 600}, "Zoom=150\n", false}, {{1200, 760}, "Zoom=200\n", true}};
    for (const TCase& c : cases) {
        const std::string at = SizeName({c.Size, c.Zoom}).toStdString();
        TMainForm& form = Open({"classic", c.Zoom}, false);
        ShowAt(form, c.Size);
        form.ShowPage(piComputers);
        pelidor::test::SettleWindows();
        QWidget* cover = form.ConnectCovers().value(1);
        ASSERT_TRUE(cover && cover->isVisible()) << at;
        EXPECT_EQ(cover->size(), form.Tabs()->widget(piComputers)->size()) << at;
        QLabel* text = cover->findChild<QLabel*>(QStringLiteral("CoverText"));
        ASSERT_NE(text, nullptr) << at;
        const int room = cover->width() - 1 - text->mapTo(cover, text->rect().topRight()).x() - ToPixels(24);
        if (!*c.Zoom)
            EXPECT_EQ(room, 200) << at;
        else  // the room gave way to keep the text at least 300 wide
            EXPECT_GE(text->width(), std::min(ToPixels(300), cover->width() - ToPixels(48))) << at;
        QPushButton* connect = cover->findChild<QPushButton*>(QStringLiteral("Connect to a server"));
        QPushButton* sample = cover->findChild<QPushButton*>(QStringLiteral("Show sample data"));
        ASSERT_TRUE(connect && sample) << at;
        EXPECT_EQ(connect->y() == sample->y(), c.SideBySide) << at;
        for (QWidget* widget : cover->findChildren<QWidget*>()) {
            if (!widget->isVisible() || !(qobject_cast<QLabel*>(widget) || qobject_cast<QPushButton*>(widget)))
                continue;
            const QRect inCover(widget->mapTo(cover, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(cover->rect().contains(inCover)) << at << " " << widget->objectName().toStdString();
        }
        EXPECT_TRUE(CutTexts(cover).isEmpty()) << at << ": " << CutTexts(cover).join(QStringLiteral(" | ")).toStdString();
    }
}

// ---- the Documents page ------------------------------------------------------------------

// A documents profile with one folder of documents (one with a 30-character name), recent
// documents, favourites and a collection, as a technician's page holds them.
const QString kLongName = QStringLiteral("Quarterly network review 2026.pdf");  // 30 characters before ".pdf"

void PutDocuments(const QString& config, const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/Customers"));
    const QStringList files = {kLongName, QStringLiteral("Offer.docx"), QStringLiteral("Price list.xlsx"),
                               QStringLiteral("Site photo.jpg")};
    for (const QString& file : files)
        pelidor::test::WriteFileBytes(folder + QStringLiteral("/Customers/") + file, QByteArray(2048, 'x'));
    const QString at = QDateTime::currentDateTime().toOffsetFromUtc(0).toString(Qt::ISODateWithMs);
    QStringList items;
    for (const QString& file : files)
        items << QStringLiteral(R"({"root": "{D0C50000-0000-0000-0000-000000000001}", "path": "Customers/%1", "at": "%2"})")
                     .arg(file, at);
    const QString list = items.join(QStringLiteral(", "));
    const QString profile = QStringLiteral(R"({"version": 1,
 "folders": [{"id": "{D0C50000-0000-0000-0000-000000000001}", "name": "Customer documents", "kind": "folder",
              "fullPath": "%1"}],
 "favorites": [%2], "recent": [%2],
 "collections": [{"id": "{C0110000-0000-0000-0000-000000000001}", "name": "Network rebuild for the customers",
                  "parent": "", "color": -1, "items": [%2]}]})")
                                .arg(folder, list);
    pelidor::test::WriteFileBytes(config + QStringLiteral("/pelidor-profile.json"), profile.toUtf8());
}

// What a person sees wrong in the Documents page's layout: a side column gone without its
// handle, a pane the Preview button says is shown but is not, the list's title cut, the
// search box's hint cut, the sort buttons missing beside a search; at 1200 x 760 the list
// the widest column with at least 45 % of the page and the long name, its date and its size
// whole.
QStringList DocsLayoutFaults(TDocsPage& page, bool roomy, bool sortRoom)
{
    QStringList faults;
    const TDocsControls& ui = page.Ui();
    const auto pair = [&](QWidget* column, QWidget* handle, const char* name) {
        if (column->isVisible() == handle->isVisible())
            faults << QStringLiteral("%1 %2").arg(QLatin1String(name),
                                                 column->isVisible() ? QStringLiteral("and its handle")
                                                                     : QStringLiteral("vanished without its handle"));
    };
    pair(ui.Tree, ui.TreeStripBox, "tree");
    pair(ui.PlacesSide, ui.PlacesFoldBox, "Places");
    pair(ui.FavSide, ui.FavFoldBox, "Favorites");
    if (ui.PreviewBtn->text().startsWith(QChar(0x2713)) && !ui.List->isHidden() && !ui.Preview->isVisible())
        faults << QStringLiteral("the Preview button says the pane is shown, but it is not");
    const QString title = page.ListTitle();
    const QString shownTitle = ui.ListTitle->text();
    if (shownTitle != title)
        faults << QStringLiteral("the list's title reads ") + shownTitle;
    QLineEdit* search = ui.SearchBox;
    if (search->text().isEmpty() && search->width() < PlaceholderTextWidth(search))
        faults << QStringLiteral("the search box's hint is cut (%1 of %2 px)").arg(search->width()).arg(PlaceholderTextWidth(search));
    if (sortRoom && page.ListTitle().startsWith(QLatin1String("Matches")) && !page.Ui().SortBox->isVisible())
        faults << QStringLiteral("no sort buttons beside the search");
    if (!roomy)
        return faults;
    const int mid = ui.Mid->width();
    for (QWidget* column : {ui.Tree, ui.PlacesSide, ui.FavSide})
        if (column->isVisible() && column->width() >= mid)
            faults << QStringLiteral("a side column is wider than the list");
    if (mid * 100 < page.width() * 45)
        faults << QStringLiteral("the list has %1 of %2 px").arg(mid).arg(page.width());
    if (ui.ListModel->View() == dvDetails) {
        const TDocRowModel& model = *ui.ListModel;
        for (int row = 0; row < model.rowCount(); ++row) {
            const TDocRow doc = model.Row(row);
            if (doc.Title != kLongName)
                continue;
            const QRect cell = ui.List->visualRect(model.index(row, 0));
            const double zoom = ContentZoomScale();
            const TRowParts parts = RowLayout(doc, dvDetails, QRectF(0, 0, cell.width() / zoom, cell.height() / zoom), 48,
                                              model.Scale(), true);
            QFont bold = ui.List->font();
            bold.setPixelSize(13);
            bold.setBold(true);
            QFont small = ui.List->font();
            small.setPixelSize(11);
            if (QFontMetricsF(bold).horizontalAdvance(doc.Title) > parts.value(QStringLiteral("title")).width())
                faults << QStringLiteral("the long name is cut");
            const QString right = RowRight(doc);
            if (right.trimmed().isEmpty() ||
                QFontMetricsF(small).horizontalAdvance(right) > parts.value(QStringLiteral("right")).width())
                faults << QStringLiteral("its date and size are cut: ") + right;
        }
    }
    return faults;
}

// Whether the widget stands in a page that scrolls (which shows the rest of it).
bool Scrolled(const QWidget* widget)
{
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(up))
            return true;
    return false;
}

// The window's status line cut with "...".
QStringList StatusLineFaults(TMainForm& form)
{
    auto* status = form.findChild<QLabel*>(QStringLiteral("StatusText"));
    if (!status || !status->isVisible() ||
        status->fontMetrics().horizontalAdvance(status->text()) <= status->contentsRect().width())
        return {};
    return {QStringLiteral("the status line is cut: ") + status->text()};
}

// The sort buttons of a listing that has them (a search, a folder's files): all four shown
// with their whole captions, inside the list's column and clear of its title row's title
// and other buttons; the title beside them shows at least its first word.
QStringList SortButtonFaults(TDocsPage& page)
{
    const TDocsControls& ui = page.Ui();
    if (!ui.SortBox->isVisible())
        return {QStringLiteral("no sort buttons")};
    QStringList faults;
    const auto inList = [&](const QWidget* widget) { return QRect(widget->mapTo(ui.Mid, QPoint(0, 0)), widget->size()); };
    for (int i = 0; i < ui.SortBtns.size(); ++i) {
        QPushButton* button = ui.SortBtns[i];
        const QString caption = SortButtonCaption(i, page.Profile().SortBy, page.Profile().SortDesc);
        const QRect at = inList(button);
        if (!button->isVisible())
            faults << QStringLiteral("the sort button %1 is hidden").arg(caption);
        else if (button->text() != caption)
            faults << QStringLiteral("the sort button %1 reads %2").arg(caption, button->text());
        else if (!ui.Mid->rect().contains(at) || !button->parentWidget()->rect().contains(button->geometry()) ||
                 (!Scrolled(button) && button->visibleRegion().boundingRect() != button->rect()))
            faults << QStringLiteral("the sort button %1 is cut off").arg(caption);
        for (const QWidget* other : {static_cast<QWidget*>(ui.ListTitle), static_cast<QWidget*>(ui.ViewBtn),
                                     static_cast<QWidget*>(ui.PreviewBtn), static_cast<QWidget*>(ui.TileMinus),
                                     static_cast<QWidget*>(ui.TilePlus), static_cast<QWidget*>(ui.CollSortBtn)})
            if (other->isVisible() && inList(other).intersects(at))
                faults << QStringLiteral("the sort button %1 lies over %2")
                              .arg(caption, other == ui.ListTitle ? QStringLiteral("the title")
                                                                  : static_cast<const QAbstractButton*>(other)->text());
    }
    // (Where they stand in a row of their own, the title's room is the other buttons' matter.)
    const QString firstWord = page.ListTitle().section(QLatin1Char(' '), 0, 0);
    if (ui.SortBox->parentWidget() == ui.ListRow && !ui.ListTitle->text().startsWith(firstWord))
        faults << QStringLiteral("the title beside the sort buttons reads ") + ui.ListTitle->text();
    return faults;
}

// The Documents page in each view, with the recent documents, a search, a collection and a
// folder picked in the tree, with the preview pane and the tree, in every look and at every
// size: nothing cut, no column gone without its handle, and the list keeps its room first.
TEST_F(WindowFitTest, TheDocumentsPageKeepsTheListsRoomAndFoldsItsSideColumnsInEveryViewLookAndSize)
{
    for (const TLookCase& look : kLooks) {
        for (const TSizeCase& size : kSizes) {
            const QByteArray flags = QByteArray(look.Flags) + size.Zoom;
            const std::string at =
                std::string(look.Theme) + " " + look.Flags + " " + SizeName(size).toStdString();
            PutDocuments(Env.ConfigFolder(), Env.Root() + QStringLiteral("/docs"));
            TMainForm& form = Open({look.Theme, flags.constData()}, false);
            ShowAt(form, size.Size);
            form.ShowPage(piDocuments);
            auto* page = dynamic_cast<TDocsPage*>(EmbeddedPage(form, piDocuments));
            ASSERT_NE(page, nullptr) << at;
            page->LoadProfile();
            ASSERT_TRUE(WaitUntil([&] { return page->ProfileLoaded(); }, 5000)) << at;
            const bool roomy = size.Size.width() == 1200 && !*size.Zoom;
            const QString folder = Env.Root() + QStringLiteral("/docs/Customers");
            const QList<std::pair<const char*, std::function<void()>>> states = {
                {"recent", [&] { page->RestoreNav(QString()); }},
                {"search", [&] { page->RestoreNav(QStringLiteral("query=quarterly")); }},
                {"collection", [&] { page->RestoreNav(QStringLiteral("coll={C0110000-0000-0000-0000-000000000001}")); }},
                {"tree folder", [&] { page->Browsing().TreePicked(folder); }},
            };
            for (TDocView view : {dvDetails, dvTiles, dvPictures, dvNames}) {
                for (const auto& [name, show] : states) {
                    const bool treeBefore = page->Ui().Tree->isVisible();
                    show();
                    if (!page->ListKind().isEmpty() && page->Ui().ListModel->View() != view)
                        page->SetView(false, view);
                    page->PreviewPane().SetPick(folder + QLatin1Char('/') + kLongName, {}, {});
                    form.RefreshButtonIcons();
                    WaitUntil([] { return false; }, 30);
                    const std::string state = at + " " + name + " in " + ViewText(view).toStdString();
                    // A loaded machine brings the page's later fitting late: a fault that lasts counts.
                    const bool sorted = QLatin1String(name) == QLatin1String("search") ||
                                        QLatin1String(name) == QLatin1String("tree folder");
                    const auto faults = [&] {
                        return CutTexts(&form) + DocsLayoutFaults(*page, roomy, roomy && view == dvDetails) +
                               StatusLineFaults(form) +
                               (sorted ? SortButtonFaults(*page) : QStringList());
                    };
                    WaitUntil([&] { return faults().isEmpty(); }, 2000);
                    EXPECT_TRUE(faults().isEmpty()) << faults().join(QStringLiteral(" | ")).toStdString() << " in " << state;
                    // Picking a folder in the tree keeps the tree as the user has it.
                    if (QLatin1String(name) == QLatin1String("tree folder")) {
                        EXPECT_TRUE(page->TreeShown()) << state;
                        EXPECT_EQ(page->Ui().Tree->isVisible(), treeBefore) << state;
                    }
                }
            }
        }
    }
}

// A folded column comes back with one click on its handle, the others giving way; the tree
// comes back from its handle and from the Browse menu, whose entry says what it will do;
// a zoom change leaves no column without its handle.
TEST_F(WindowFitTest, TheDocumentsSideColumnsComeBackFromTheirHandlesAndTheBrowseMenu)
{
    PutDocuments(Env.ConfigFolder(), Env.Root() + QStringLiteral("/docs"));
    TMainForm& form = Open(kLooks[0], false);
    for (const TSizeCase& size : {kSizes[0], kSizes[1]}) {
        const std::string at = SizeName(size).toStdString();
        ShowAt(form, size.Size);
        form.ShowPage(piDocuments);
        auto* page = dynamic_cast<TDocsPage*>(EmbeddedPage(form, piDocuments));
        ASSERT_NE(page, nullptr);
        const TDocsControls& ui = page->Ui();
        WaitUntil([] { return false; }, 30);
        // Favorites come back from their handle; the list keeps at least its least room.
        if (ui.FavFold->isVisible()) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(ui.FavFold, &release);
            WaitUntil([] { return false; }, 30);
        }
        EXPECT_TRUE(ui.FavSide->isVisible()) << at;
        EXPECT_FALSE(ui.FavFoldBox->isVisible()) << at;
        EXPECT_TRUE(DocsLayoutFaults(*page, false, false).isEmpty()) << at;
        // The Browse menu offers what a click will do, and doing it shows it.
        const auto browse = [&] {
            const TBrowseMenuEntry entry = BrowseMenu(ui.Tree->isVisible()).value(2);
            EXPECT_EQ(entry.Caption, ui.Tree->isVisible() ? QStringLiteral("Hide the folder tree")
                                                          : QStringLiteral("Show the folder tree"))
                << at;
            if (entry.Do == TBrowseDo::HideTree)
                page->Browsing().SetTreeShown(false);
            else
                page->Browsing().ShowTree();
            WaitUntil([] { return false; }, 30);
        };
        const bool treeShown = ui.Tree->isVisible();
        browse();
        EXPECT_EQ(ui.Tree->isVisible(), !treeShown) << at;
        browse();
        EXPECT_EQ(ui.Tree->isVisible(), treeShown) << at;
        // The tree's own handle brings it back too, and picking a folder in it keeps it.
        page->Browsing().SetTreeShown(false);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(ui.TreeStrip, &release);
        WaitUntil([] { return false; }, 30);
        EXPECT_TRUE(ui.Tree->isVisible()) << at;
        page->Browsing().TreePicked(Env.Root() + QStringLiteral("/docs/Customers"));
        WaitUntil([] { return false; }, 30);
        EXPECT_TRUE(ui.Tree->isVisible()) << at;
        // Zoomed in and out again, every column stands or has its handle.
        for (int percent : {150, 100}) {
            GlideContentZoom(percent);
            WaitUntil([] { return !ZoomGliding(); }, 10000);
            WaitUntil([] { return false; }, 50);
            EXPECT_TRUE(DocsLayoutFaults(*page, false, false).isEmpty())
                << DocsLayoutFaults(*page, false, false).join(QStringLiteral(" | ")).toStdString() << " at " << percent
                << " % in " << at;
        }
    }
}

// A question of two lines in the ask bar shows both.
TEST_F(WindowFitTest, TheDocumentsAskBarShowsALongQuestionWhole)
{
    for (const TSizeCase& size : kSizes) {
        const QByteArray flags = QByteArray(size.Zoom);
        TMainForm& zoomed = Open({"classic", flags.constData()}, false);
        ShowAt(zoomed, size.Size);
        zoomed.ShowPage(piDocuments);
        auto* page = dynamic_cast<TDocsPage*>(EmbeddedPage(zoomed, piDocuments));
        ASSERT_NE(page, nullptr);
        page->AskBar().ShowAskLines(QStringLiteral("Description of the document: what it is for, who wrote it and when "
                                                   "to use it; it shows under its name in every list of the page."),
                                    QString(), [](const QString&) {}, true, false);
        WaitUntil([] { return false; }, 30);
        auto* label = page->Ui().AskBar->findChild<QLabel*>(QStringLiteral("AskQuestion"));
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << SizeName(size).toStdString();
        // (The bar stands over the page: only what is in it counts.)
        EXPECT_TRUE(CutTexts(page->Ui().AskBar).isEmpty())
            << CutTexts(page->Ui().AskBar).join(QStringLiteral(" | ")).toStdString() << " at "
            << SizeName(size).toStdString();
    }
}

TEST_F(WindowFitTest, TheComputersCountLineSaysSoFromTheFirstShowingWithoutAList)
{
    TMainForm& form = Open(kLooks[0], false);
    EXPECT_FALSE(ComputerStore().HasData());
    QLabel* count = Computers(form).findChild<QLabel*>(QStringLiteral("CountLine"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QLatin1String("No computers yet. Run a sync from the Today page."));
}

}  // namespace

// The toolbar's widths at a zoom are the same however the window got there: straight or by
// a glide of few or many steps (a loaded machine draws few), and whether the page arranges
// its row again or the window's look pass comes first or last. One of the glides is the
// order once seen to leave "Search in" narrower: a step near 128 % turned the icons on and
// widened the button to its caption with them, and at 100 % the page gave it that very
// width again, which the look pass then took for its own widening and undid.
TEST_F(WindowFitTest, TheComputersToolbarsWidthsAtAZoomDoNotDependOnTheOrderOfItsPasses)
{
    const bool icons = !FindIconFont().isEmpty();
    auto clock = std::make_shared<pelidor::test::ManualClock>();
    pelidor::test::ClockScope scope(clock);
    struct TGlide {
        int From;
        std::vector<int> StepsAtMs;  // the glide's steps before it settles
    };
    const TGlide glides[] = {{200, {}}, {200, {48}}, {200, {15, 30, 48, 60, 75, 90, 105, 120}}, {150, {48}},
                             {100, {20, 70}}, {150, {}}};
    for (const TLookCase& look : {kLooks[0], kLooks[3], kLooks[4]}) {
        TComputersPage& page = ShowComputers(look, icons);
        TMainForm& form = *Form;
        const auto widths = [&] {
            QList<int> list;
            for (const char* name : {"SearchIn", "Save to collection", "Clear", "OnlyFavorites", "Reload"})
                list << page.findChild<QWidget*>(QLatin1String(name))->width();
            return list;
        };
        const auto lookPass = [&] {
            form.RefreshButtonIcons();
            WaitUntil([] { return false; }, 20);
        };
        const auto arrangeAgain = [&] {
            Q_EMIT ZoomBroadcaster().ZoomChanged(false);
            WaitUntil([] { return false; }, 20);
        };
        const auto zoomAt = [&](int percent) {
            SetContentZoom(percent);
            ApplyZoomEverywhere(true);
            lookPass();
        };
        for (int percent : {100, 150, 200}) {
            zoomAt(percent);
            const QList<int> settled = widths();
            const std::string at = std::to_string(percent) + " % in " + look.Theme;
            arrangeAgain();
            EXPECT_EQ(widths(), settled) << "arranged again at " << at;
            arrangeAgain();
            lookPass();
            EXPECT_EQ(widths(), settled) << "arranged twice and the look pass at " << at;
            for (const TGlide& glide : glides) {
                if (glide.From == percent)
                    continue;
                zoomAt(glide.From);
                GlideContentZoom(percent);
                int now = 0;
                for (int ms : glide.StepsAtMs) {
                    clock->Advance(ms - now);
                    now = ms;
                    ZoomGlideStep();
                    QCoreApplication::processEvents();
                }
                clock->Advance(ZoomGlideMs);
                ZoomGlideStep();
                lookPass();
                lookPass();
                EXPECT_EQ(widths(), settled) << "from " << glide.From << " in " << glide.StepsAtMs.size()
                                             << " steps to " << at;
            }
        }
        zoomAt(100);
    }
}
