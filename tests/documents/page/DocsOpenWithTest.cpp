// Opening with a chosen program: what the profile remembers per file type, the "Open with"
// menu, picking an installed program or a program file, and the drop panel beside a row.

#include "DocsDocMenuSupport.h"

#include "documents/open/DocOpen.h"
#include "documents/page/opening/DocsOpenWithRules.h"
#include "documents/page/opening/DocsDocMenu.h"
#include "documents/page/pointer/DocsPointerRules.h"

using namespace pelidor;
using pelidor::test::ReadFileBytes;
using pelidor::test::WriteFileBytes;

namespace {

// ---- rules ----------------------------------------------------------------------------------------

TEST(DocsOpenWithRules, ThePanelStaysInsideThePageAndIsNeverNarrowerThan280)
{
    const struct {
        QPointF At;
        QSizeF Panel;
        QSizeF Page;
        QRectF Place;
    } cases[] = {
        {{100, 100}, {300, 200}, {1000, 700}, {100, 104, 300, 200}},    // room below and right
        {{900, 100}, {300, 200}, {1000, 700}, {692, 104, 300, 200}},      // right edge: 8 inside
        {{100, 600}, {300, 200}, {1000, 700}, {100, 396, 300, 200}},      // bottom: above the point
        {{100, 150}, {300, 400}, {1000, 300}, {100, 8, 300, 400}},        // higher than the room: 8 from the top
        {{150, 50}, {280, 100}, {250, 600}, {8, 54, 280, 100}},           // a narrow page: 8 from the left
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceDropPanel(c.At, c.Panel, c.Page), c.Place) << c.At.x() << "," << c.At.y();

    EXPECT_EQ(DropPanelWidth(50, 1000), 280);          // the least width
    EXPECT_EQ(DropPanelWidth(300, 1000), 430);         // 300 x 1.2 + 70
    EXPECT_EQ(DropPanelWidth(900, 600), 584);          // the page less 16
    EXPECT_EQ(DropPanelWidth(900, 250), 280);          // never under 280, whatever the page
    EXPECT_EQ(DropPanelHeight(5, 1), 8 + 5 * 36 + 9);
}

TEST(DocsOpenWithRules, AProgramIsRememberedOncePerTypeAndNeverForAFileWithoutOne)
{
    const TLocate locate = [](const QString& stored) {
        return stored.startsWith(QStringLiteral("%P%")) ? QStringLiteral("/opt") + stored.mid(3) : QString();
    };
    const auto collapse = [](const QString& exe) {
        return exe.startsWith(QStringLiteral("/opt")) ? QStringLiteral("%P%") + exe.mid(4) : exe;
    };
    QList<TOpenWithApp> list;
    EXPECT_TRUE(RememberProgram(list, QStringLiteral("/d/a.PDF"), QStringLiteral("/opt/viewer"),
                                QStringLiteral("Viewer"), locate, collapse));
    EXPECT_EQ(list, (QList<TOpenWithApp>{{QStringLiteral(".pdf"), QStringLiteral("Viewer"), QStringLiteral("%P%/viewer")}}));
    // The same program again, also written in another case: found again, not added.
    EXPECT_FALSE(RememberProgram(list, QStringLiteral("/d/b.pdf"), QStringLiteral("/opt/Viewer"), QStringLiteral("V"),
                                 locate, collapse));
    // For another type it is new; without a type (no extension, a web address) nothing is kept.
    EXPECT_TRUE(RememberProgram(list, QStringLiteral("/d/c.txt"), QStringLiteral("/opt/viewer"), QStringLiteral("V"),
                                locate, collapse));
    for (const char* path : {"/d/README", "/d/trailing.", "https://example.com/a.pdf"})
        EXPECT_FALSE(RememberProgram(list, QString::fromUtf8(path), QStringLiteral("/opt/viewer"), QStringLiteral("V"),
                                     locate, collapse))
            << path;
    EXPECT_EQ(list.size(), 2);

    // The panel: remembered programs found here, then the listed ones not among them.
    list.append({QStringLiteral(".pdf"), QStringLiteral("Gone"), QStringLiteral("/nowhere/gone")});
    const QList<TAppChoice> known = KnownPrograms(list, QStringLiteral(".pdf"), locate);
    EXPECT_EQ(known, (QList<TAppChoice>{{QStringLiteral("Viewer"), QStringLiteral("/opt/viewer")}}));
    const QList<TAppChoice> listed{{QStringLiteral("Viewer too"), QStringLiteral("/OPT/viewer")},
                                   {QStringLiteral("Reader"), QStringLiteral("/usr/bin/reader")}};
    EXPECT_EQ(OtherPrograms(listed, known), (QList<TAppChoice>{listed[1]}));
    EXPECT_EQ(AppsMenuCaptions(QStringLiteral("a.pdf"), listed),
              (QStringList{QStringLiteral("Open a.pdf with:"), QStringLiteral("   Viewer too"),
                           QStringLiteral("   Reader"), kFindTheApp}));
    EXPECT_EQ(AppsMenuCaptions(QStringLiteral("a.pdf"), {}),
              (QStringList{QStringLiteral("Open a.pdf with:"), kNoOtherPrograms, kFindTheApp}));
}

// ---- on the page --------------------------------------------------------------------------------

class DocsOpenWithTest : public DocsDocMenuFixture {
protected:
    void TearDown() override
    {
        DocsDocMenuFixture::TearDown();
        TDocsDocMenu::PickProgramSeam() = FOldPick;
    }
    // A desktop entry in the user's data folder that opens PDF files with the program, added
    // for them in the user's list (the desktop's own programs stay: tests look only at theirs).
    QString Entry(const QString& id, const QString& name, const QString& program)
    {
        const QString path = Env.Path(QStringLiteral("data/applications/") + id);
        QDir().mkpath(QFileInfo(path).path());
        WriteFileBytes(path, "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" +
                                 program.toUtf8() + " %f\nMimeType=application/pdf;\n");
        const QString lists = Env.Path(QStringLiteral("config/mimeapps.list"));
        WriteFileBytes(lists, ReadFileBytes(lists).isEmpty()
                                  ? "[Added Associations]\napplication/pdf=" + id.toUtf8() + ";\n"
                                  : ReadFileBytes(lists).trimmed() + id.toUtf8() + ";\n");
        return path;
    }

    std::function<QString(QWidget*, const QString&, const QString&)> FOldPick = TDocsDocMenu::PickProgramSeam();
};

TEST_F(DocsOpenWithTest, TheSameProgramPickedTwiceIsRememberedOnceAndPortably)
{
    TDocsPage& page = PageWith({});
    const QString viewer = Program(QStringLiteral("viewer"));
    const QString a = Doc(QStringLiteral("a.pdf"));
    const QString b = Doc(QStringLiteral("b.PDF"));
    page.DocMenu().OpenWithAction(a, viewer, QStringLiteral("Viewer"))();
    EXPECT_EQ(LastStatus(), QStringLiteral("Opening a.pdf with Viewer..."));
    ASSERT_TRUE(CallsReach(1));
    EXPECT_EQ(Calls().last(), viewer + QStringLiteral(" | ") + a);
    EXPECT_EQ(LastStatus(), QStringLiteral("Opened a.pdf with Viewer."));
    page.DocMenu().OpenWithAction(b, viewer, QStringLiteral("Viewer"))();
    ASSERT_TRUE(CallsReach(2));
    const QList<TOpenWithApp> kept{{QStringLiteral(".pdf"), QStringLiteral("Viewer"),
                                    QStringLiteral("%LOCALAPPDATA%/Programs/viewer")}};
    EXPECT_EQ(Stored().OpenWith, kept);

    // A remembered program opens through its stored path, and is not added again.
    page.DocMenu().RememberedAction(a, kept[0].ExePath, kept[0].Name)();
    ASSERT_TRUE(CallsReach(3));
    EXPECT_EQ(Calls().last(), viewer + QStringLiteral(" | ") + a);
    EXPECT_EQ(page.Profile().OpenWith, kept);

    // A file without an extension opens with the program and teaches nothing.
    const QString plain = Doc(QStringLiteral("NOTES"));
    page.DocMenu().OpenWithAction(plain, viewer, QStringLiteral("Viewer"))();
    ASSERT_TRUE(CallsReach(4));
    EXPECT_EQ(Calls().last(), viewer + QStringLiteral(" | ") + plain);
    EXPECT_EQ(Stored().OpenWith, kept);
}

TEST_F(DocsOpenWithTest, ALaunchFailureIsShownAndTheProgramStaysRemembered)
{
    TDocsPage& page = PageWith({});
    const QString a = Doc(QStringLiteral("a.pdf"));
    const QString gone = Env.Path(QStringLiteral("data/Programs/gone"));
    page.DocMenu().OpenWithApp(a, gone, QStringLiteral("Gone"), true);
    ASSERT_TRUE(WaitFor([&] { return LastStatus().startsWith(QStringLiteral("! ")); }));
    EXPECT_EQ(LastStatus(), QStringLiteral("! Could not open a.pdf with Gone: ") + kNotThereNow);
    EXPECT_EQ(page.Profile().OpenWith.size(), 1);
}

TEST_F(DocsOpenWithTest, TheAppsMenuOffersTheListedProgramsThenAnyInstalledOneOrAProgramFile)
{
    TDocsPage& page = PageWith({});
    const QString a = Doc(QStringLiteral("a.pdf"));
    const QString viewer = Program(QStringLiteral("viewer"));
    const QString entry = Entry(QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"), viewer);
    page.DocMenu().ShowAppsMenu(a, {}, QPoint(5, 5));
    ASSERT_EQ(Menus.size(), 1);
    EXPECT_EQ(Menus.last(), (QStringList{QStringLiteral("Open a.pdf with:"), kNoOtherPrograms, kFindTheApp}));
    EXPECT_FALSE(MenuActions.last()[1]);

    // "Find the app..." lists the installed programs, then the program-file dialog.
    ASSERT_TRUE(Choose(kFindTheApp));
    ASSERT_TRUE(MenusReach(2));
    EXPECT_EQ(Menus.last().first(), QStringLiteral("Pick the program to open a.pdf with:"));
    EXPECT_EQ(Menus.last().count(QStringLiteral("   Viewer")), 1);
    EXPECT_EQ(Menus.last().last(), kBrowseProgram);
    ASSERT_TRUE(Choose(QStringLiteral("   Viewer")));
    ASSERT_TRUE(CallsReach(1));
    EXPECT_EQ(Calls().last(), viewer + QStringLiteral(" | ") + a);
    EXPECT_EQ(page.Profile().OpenWith.value(0).ExePath, QStringLiteral("%LOCALAPPDATA%/applications/viewer.desktop"));

    // The dialog: the window is told of it; a cancel opens nothing, a file that is no program
    // is refused, a program opens the file and is remembered under its name.
    QList<bool> dialog;
    Host.Dialog = [&](bool open) { dialog << open; };
    page.Profile().OpenWith.clear();
    QString answer;
    QString folder;
    TDocsDocMenu::PickProgramSeam() = [&](QWidget*, const QString& caption, const QString& start) {
        EXPECT_EQ(caption, QStringLiteral("Pick the program to open a.pdf with"));
        folder = start;
        return answer;
    };
    Page.reset();  // the host is copied when the page is made
    TDocsPage& again = PageWith({});
    again.DocMenu().BrowseProgram(a);
    EXPECT_EQ(dialog, (QList<bool>{true, false}));
    EXPECT_EQ(folder, QStringLiteral("/usr/bin"));
    answer = Doc(QStringLiteral("not-a-program.txt"));
    again.DocMenu().BrowseProgram(a);
    EXPECT_EQ(LastStatus(), QStringLiteral("! not-a-program.txt is not a program that can be started."));
    answer = Program(QStringLiteral("reader"));
    again.DocMenu().BrowseProgram(a);
    ASSERT_TRUE(CallsReach(2));
    EXPECT_EQ(Calls().last(), answer + QStringLiteral(" | ") + a);
    ASSERT_EQ(again.Profile().OpenWith.size(), 1);
    EXPECT_EQ(again.Profile().OpenWith[0].Name, QStringLiteral("reader"));
}

TEST_F(DocsOpenWithTest, TheDocumentMenuLooksUpTheProgramsOfTheTypeAndOffersThemAsAMenu)
{
    TDocsPage& page = PageWith({});
    const QString a = Doc(QStringLiteral("a.pdf"));
    const QString reader = Program(QStringLiteral("reader"));
    Entry(QStringLiteral("reader.desktop"), QStringLiteral("Reader"), reader);
    page.DocMenu().ShowDocMenu(a, QPoint(5, 5), olNone, -1, {}, {}, -1);
    ASSERT_TRUE(Choose(QStringLiteral("Open with another app...")));
    EXPECT_EQ(LastStatus(), QStringLiteral("Looking up the programs for .pdf files..."));
    ASSERT_TRUE(MenusReach(2));
    EXPECT_EQ(LastStatus(), QString());
    EXPECT_EQ(Menus.last().first(), QStringLiteral("Open a.pdf with:"));
    EXPECT_EQ(Menus.last()[1], QStringLiteral("   Reader"));
    EXPECT_EQ(Menus.last().last(), kFindTheApp);
    ASSERT_TRUE(Choose(QStringLiteral("   Reader")));
    ASSERT_TRUE(CallsReach(1));
    EXPECT_EQ(Calls().last(), reader + QStringLiteral(" | ") + a);
    EXPECT_EQ(Stored().OpenWith.value(0).Name, QStringLiteral("Reader"));

    // The next Document menu offers it among the remembered programs.
    page.DocMenu().ShowDocMenu(a, QPoint(5, 5), olNone, -1, {}, {}, -1);
    EXPECT_EQ(Menus.last()[1], QStringLiteral("Open with Reader"));
}

TEST_F(DocsOpenWithTest, AnIconIsMadeOncePerKeyAndStaysWhereMenusPointAtIt)
{
    TDocsPage& page = PageWith({});
    const QString folder = Folder();
    const QPixmap* first = page.DocMenu().AppIcon(QStringLiteral("<folder>"), folder);
    for (int i = 0; i < 200; ++i)  // many more keys: the cache grows under the first
        page.DocMenu().AppIcon(QStringLiteral("*.t%1").arg(i), Doc(QStringLiteral("f.t%1").arg(i)));
    EXPECT_EQ(page.DocMenu().AppIcon(QStringLiteral("<FOLDER>"), QStringLiteral("/elsewhere")), first);
    if (first) {
        EXPECT_FALSE(first->isNull());
    }
}

// ---- the drop panel ---------------------------------------------------------------------------------

TEST_F(DocsOpenWithTest, ThePanelListsRememberedProgramsFirstAndEachListedOneOnce)
{
    TDocsPage& page = PageWith({});
    const QString a = Doc(QStringLiteral("a.pdf"));
    const QString viewer = Program(QStringLiteral("viewer"));
    const QString reader = Program(QStringLiteral("reader"));
    Entry(QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"), viewer);
    Entry(QStringLiteral("reader.desktop"), QStringLiteral("Reader"), reader);
    page.Profile().OpenWith = {{QStringLiteral(".pdf"), QStringLiteral("My viewer"),
                                QStringLiteral("%LOCALAPPDATA%/applications/viewer.desktop")},
                               {QStringLiteral(".pdf"), QStringLiteral("Not here"), QStringLiteral("/nowhere/x")}};
    page.DocMenu().ShowAppDrop(a, page.mapToGlobal(QPoint(100, 100)));
    ASSERT_TRUE(page.DocMenu().AppDropShown());
    EXPECT_EQ(page.DocMenu().AppDropTexts(),
              (QStringList{kOpenFileLocation, QStringLiteral("Open a.pdf with"), kUsualProgram, QStringLiteral("My viewer"),
                           kLookingUpOthers, kFindTheApp}));
    ASSERT_TRUE(WaitFor([&] { return !page.DocMenu().AppDropTexts().contains(kLookingUpOthers); }));
    // The listed programs follow (the desktop's own ones too); the remembered one not again.
    const QStringList texts = page.DocMenu().AppDropTexts();
    EXPECT_EQ(texts.mid(0, 5), (QStringList{kOpenFileLocation, QStringLiteral("Open a.pdf with"), kUsualProgram,
                                            QStringLiteral("My viewer"), QStringLiteral("Reader")}));
    EXPECT_FALSE(texts.contains(QStringLiteral("Viewer")));
    EXPECT_EQ(texts.last(), kFindTheApp);

    // A row acts after the click: the panel closes and the program opens the file.
    page.DocMenu().DropRowClick(3);  // "Reader": the actions of the rows that act, in order
    EXPECT_TRUE(page.DocMenu().AppDropShown());
    ASSERT_TRUE(CallsReach(1));
    EXPECT_FALSE(page.DocMenu().AppDropShown());
    EXPECT_EQ(Calls().last(), reader + QStringLiteral(" | ") + a);

    // A web address has no file location; a step back closes the panel.
    page.DocMenu().ShowAppDrop(QStringLiteral("https://example.com/a.pdf"), page.mapToGlobal(QPoint(100, 100)));
    EXPECT_EQ(page.DocMenu().AppDropTexts().first(), QStringLiteral("Open a.pdf with"));
    EXPECT_TRUE(page.StepBack(true));
    EXPECT_FALSE(page.DocMenu().AppDropShown());
    EXPECT_FALSE(page.StepBack(true));
}

TEST_F(DocsOpenWithTest, APageThatGoesWhileTheProgramsAreListedHearsNothingOfThem)
{
    TDocsPage& page = PageWith({});
    Entry(QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"), Program(QStringLiteral("viewer")));
    page.DocMenu().ShowAppDrop(Doc(QStringLiteral("a.pdf")), page.mapToGlobal(QPoint(100, 100)));
    ASSERT_TRUE(page.DocMenu().AppDropTexts().contains(kLookingUpOthers));
    Page.reset();  // the listing's answer comes to a page that is gone
    EXPECT_TRUE(WaitForBackgroundWork(10000));
    Settle();
}

TEST_F(DocsOpenWithTest, ThePanelOpensInsideThePageAndACoverPressClosesIt)
{
    TDocsPage& page = PageWith({});
    const QString a = Doc(QStringLiteral("a.pdf"));
    page.DocMenu().ShowAppDrop(a, page.mapToGlobal(QPoint(page.width() - 20, page.height() - 10)));
    const QRect panel = page.DocMenu().AppDropPanel()->geometry();
    EXPECT_EQ(panel.right() + 1, page.width() - 8);
    EXPECT_EQ(panel.bottom() + 1, page.height() - 10 - 4);
    EXPECT_GE(panel.width(), 280);

    // The cover keeps covering the whole page when the page grows.
    page.resize(page.width() + 100, page.height() + 50);
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("AppCover"))->geometry(), page.rect());

    page.DocMenu().AppCoverDown();
    EXPECT_TRUE(page.DocMenu().AppDropShown());  // after the press has ended
    ASSERT_TRUE(WaitFor([&] { return !page.DocMenu().AppDropShown(); }));
    Settle();
    EXPECT_TRUE(Calls().isEmpty());
}

}  // namespace
