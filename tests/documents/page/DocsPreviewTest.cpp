// The Documents page's preview: the Preview setting shared by every Documents page and the
// Settings box, what a picked row shows, and the pop-out windows that follow the pick.

#include "documents/page/DocsPageFixture.h"
#include "documents/page/DocsRowModel.h"
#include "documents/preview/PreviewWindow.h"

#include "core/ComputerSettings.h"
#include "support/OneMonitor.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/preview/FilePreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QPointer>
#include <QPushButton>

using namespace pelidor;
using namespace pelidor::test;

namespace {

class DocsPreviewTest : public DocsPageFixture {
protected:
    void SetUp() override
    {
        DocsPageFixture::SetUp();
        SetWindowSystem(std::make_shared<OneMonitor>());
        Host.Status = [this](const QString& text, bool) { Statuses << text; };
    }
    void TearDown() override
    {
        Other.reset();
        DocsPageFixture::TearDown();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetWindowSystem(nullptr);
    }
    // A second Documents page, as a pop-out window of the page has.
    TDocsPage& MakeOther()
    {
        TPageHost host;
        host.Status = [this](const QString& text, bool) { OtherStatuses << text; };
        Other = std::make_unique<TDocsPage>(nullptr, host);
        return *Other;
    }
    static QString StoredPreview() { return ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("Preview")); }
    QString File(const char* name) const { return Env.Path(QString::fromLatin1(name)); }

    std::unique_ptr<TDocsPage> Other;
    std::unique_ptr<QWidget> Holder;  // outlives the page: the fixture's tear-down takes the page first
    QStringList Statuses;
    QStringList OtherStatuses;
};

TEST_F(DocsPreviewTest, PreviewOffInOneWindowIsOffInEveryWindowAndInSettingsOnce)
{
    TDocsPage& page = Make();
    TDocsPage& other = MakeOther();
    QCheckBox box;
    page.PreviewPane().AttachPreviewBox(&box);
    EXPECT_TRUE(box.isChecked());
    const int width = page.PreviewPane().PreviewButton()->width();
    EXPECT_EQ(page.PreviewPane().PreviewButton()->text(), QStringLiteral("\u2713 Preview"));

    other.PreviewPane().PreviewBtnClick();
    EXPECT_EQ(StoredPreview(), QStringLiteral("0"));
    for (TDocsPage* each : {&page, &other}) {
        EXPECT_TRUE(each->Ui().Preview->isHidden());
        EXPECT_EQ(each->PreviewPane().PreviewButton()->text(), QStringLiteral("Preview"));
        EXPECT_EQ(each->PreviewPane().PreviewButton()->width(), width) << "the button keeps its width";
    }
    EXPECT_FALSE(box.isChecked());
    // The box was set without its change turning the setting over a second time.
    EXPECT_EQ(OtherStatuses,
              QStringList{QStringLiteral("Preview off. Turn it on again with the Preview button above the list.")});
    EXPECT_TRUE(Statuses.isEmpty());

    // The box in Settings turns it on again everywhere.
    box.setChecked(true);
    EXPECT_EQ(StoredPreview(), QStringLiteral("1"));
    EXPECT_FALSE(page.Ui().Preview->isHidden());
    EXPECT_FALSE(other.Ui().Preview->isHidden());
    EXPECT_EQ(Statuses, QStringList{QStringLiteral("Preview on: pick a file in the list to see it under the list.")});

    // The pane's own turn-off button does the same as the Preview button.
    other.PreviewPane().PreviewTurnedOff();
    EXPECT_TRUE(page.Ui().Preview->isHidden());
    EXPECT_FALSE(box.isChecked());
}

TEST_F(DocsPreviewTest, APaneThatComesBackShowsThePickAndAHiddenOneLetsGo)
{
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("Preview"), QStringLiteral("0"));
    TDocsPage& page = Make();
    EXPECT_TRUE(page.Ui().Preview->isHidden());
    page.PreviewPane().SetPick(File("notes.txt"));
    EXPECT_TRUE(page.Ui().Preview->Path().isEmpty()) << "a hidden pane shows nothing";
    page.PreviewPane().PreviewBtnClick();
    EXPECT_EQ(page.Ui().Preview->Path(), File("notes.txt"));
    EXPECT_TRUE(page.Ui().Preview->LoadTimerActive());
    page.PreviewPane().PreviewBtnClick();
    EXPECT_FALSE(page.Ui().Preview->LoadTimerActive()) << "the hidden pane let go of the file";
}

TEST_F(DocsPreviewTest, APickedRowShowsItsFileOrANoteForWhatHasNone)
{
    TDocsPage& page = Loaded();
    const QString offer = File("Offer 2026.pdf");
    const QString price = File("Price list.xlsx");
    const QString folder = File("Contracts");
    page.FillList(QStringLiteral("Results"), {MakeHit(offer, 46000), MakeHit(price, 45990)}, false, {},
                  {folder + QStringLiteral("/")});
    // The folders stand above the files: the fill picks the first file, and the preview shows
    // that file, not the folder above it.
    EXPECT_EQ(page.ListModel().TagAt(page.SelectedRow()), 0);
    EXPECT_EQ(page.Ui().Preview->Path(), offer);
    EXPECT_TRUE(page.PreviewPane().PickNote().isEmpty());
    // The arrow keys preview the rows they pick; a folder's row knows it is one.
    page.StepSelection(1);
    EXPECT_EQ(page.Ui().Preview->Path(), price);
    EXPECT_TRUE(page.PreviewPane().PickNote().isEmpty());
    page.StepSelection(-1);
    EXPECT_EQ(page.Ui().Preview->Path(), offer);
    page.StepSelection(-1);
    EXPECT_EQ(page.PreviewPane().PickTitle(), QStringLiteral("Contracts"));
    EXPECT_EQ(page.PreviewPane().PickNote(), QStringLiteral("A folder. Click it to see what is in it."));
    EXPECT_TRUE(page.Ui().Preview->Path().isEmpty());
}

// The pick stays on its row when the same list is filled again (a new view, the zoom or a
// resize listing the folder again, a description added), and the preview shows exactly the
// picked row: another search starts at its first row, and a list without rows shows nothing.
TEST_F(DocsPreviewTest, ThePickSurvivesRefillsOfTheSameListAndThePreviewFollowsIt)
{
    TDocsPage& page = Loaded();
    const QList<TDocHit> hits{MakeHit(File("a.pdf"), 46000), MakeHit(File("b.pdf"), 45990),
                              MakeHit(File("c.pdf"), 45980)};
    const auto fill = [&](const QList<TDocHit>& shown) {
        page.FillList(QStringLiteral("Results"), shown, false, QStringLiteral("Nothing matches"));
    };
    fill(hits);
    page.PreviewPane().PreviewPopOut();
    ASSERT_EQ(page.PreviewPane().PreviewWindows().size(), 1);
    TPreviewWindow* window = page.PreviewPane().PreviewWindows().first();
    page.StepSelection(2);
    ASSERT_EQ(window->Preview()->Path(), File("c.pdf"));

    for (TDocView view : {dvTiles, dvPictures, dvNames, dvDetails}) {
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewResults"), ViewText(view));
        fill(hits);
        EXPECT_EQ(page.Shown().value(page.ListModel().TagAt(page.SelectedRow())), File("c.pdf")) << view;
        EXPECT_EQ(window->Preview()->Path(), File("c.pdf")) << view;
    }
    // The picked file moved down the list (a description was added, a file came): still picked.
    fill({hits[2], hits[0], hits[1]});
    EXPECT_EQ(page.SelectedRow(), 0);
    EXPECT_EQ(window->Preview()->Path(), File("c.pdf"));

    // Another search starts at its first row.
    page.Ui().SearchBox->setText(QStringLiteral("pdf"));
    fill(hits);
    EXPECT_EQ(page.SelectedRow(), 0);
    EXPECT_EQ(window->Preview()->Path(), File("a.pdf"));
    // Nothing matches: nothing is previewed.
    page.Ui().SearchBox->setText(QStringLiteral("pdfx"));
    fill({});
    EXPECT_EQ(page.SelectedRow(), -1);
    EXPECT_TRUE(page.PreviewPane().PickPath().isEmpty());
    EXPECT_TRUE(window->Preview()->Path().isEmpty());
    window->close();
}

TEST_F(DocsPreviewTest, AFollowingWindowTakesThePaneItsPlaceUntilItStopsFollowing)
{
    TDocsPage& page = Make();
    page.PreviewPane().SetPick(File("a.txt"));
    page.PreviewPane().PreviewPopOut();
    ASSERT_EQ(page.PreviewPane().PreviewWindows().size(), 1);
    TPreviewWindow* window = page.PreviewPane().PreviewWindows().first();
    EXPECT_TRUE(page.Ui().Preview->isHidden());
    EXPECT_EQ(window->Preview()->Path(), File("a.txt")) << "it opens with the current pick";
    page.PreviewPane().SetPick(File("b.txt"));
    EXPECT_EQ(window->Preview()->Path(), File("b.txt"));

    // The Preview button brings the window forward and changes no setting.
    page.PreviewPane().PreviewBtnClick();
    EXPECT_EQ(Statuses.last(), QStringLiteral("The preview is in its own window. Close that window to have the "
                                              "preview under the list again."));
    EXPECT_TRUE(TDocsPreviewPane::PreviewSetting());

    // Unticked, the window keeps its file and the pane under the list comes back with the pick.
    window->FollowBox()->setChecked(false);
    EXPECT_FALSE(page.Ui().Preview->isHidden());
    EXPECT_EQ(page.Ui().Preview->Path(), File("b.txt"));
    page.PreviewPane().SetPick(File("c.txt"));
    EXPECT_EQ(window->Preview()->Path(), File("b.txt"));
    // Ticked again, it shows the page's pick at once.
    window->FollowBox()->setChecked(true);
    EXPECT_EQ(window->Preview()->Path(), File("c.txt"));
    EXPECT_TRUE(page.Ui().Preview->isHidden());

    // Before a file is opened every preview lets go of it.
    page.PreviewPane().ReleasePreviews(File("c.txt"));
    EXPECT_TRUE(window->Preview()->NoteText().startsWith(QStringLiteral("Opened in its program.")));
    EXPECT_FALSE(window->Preview()->LoadTimerActive());

    window->close();
    EXPECT_TRUE(page.PreviewPane().PreviewWindows().isEmpty());
    EXPECT_FALSE(page.Ui().Preview->isHidden());
}

TEST_F(DocsPreviewTest, APageThatGoesClosesItsWindowsWithoutHearingFromThem)
{
    TDocsPage& page = Make();
    page.PreviewPane().PreviewPopOut();
    const QPointer<TPreviewWindow> window = page.PreviewPane().PreviewWindows().first();
    Page.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

// In a low window the pane gives way to the list: it keeps the list two rows' room, and where
// even its least height does not fit beside that it folds away until there is room again.
TEST_F(DocsPreviewTest, InALowWindowThePaneKeepsItsLeastHeightBelowTheList)
{
    Holder = std::make_unique<QWidget>();  // without a layout: the page may be lower than it asks
    Page = std::make_unique<TDocsPage>(Holder.get(), Host);
    TDocsPage& page = *Page;
    page.PreviewPane().SetPick(File("a.txt"));
    Holder->resize(1200, 1000);
    page.setGeometry(0, 0, 1200, 1000);
    Holder->show();
    WaitFor([] { return false; }, 50);
    ASSERT_FALSE(page.Ui().Preview->isHidden());
    const auto height = [&](int pixels) {
        page.setGeometry(0, 0, 1200, pixels);
        WaitFor([] { return false; }, 50);
    };
    for (int pixels : {640, 560}) {
        height(pixels);
        EXPECT_FALSE(page.Ui().Preview->isHidden()) << pixels;
        EXPECT_GE(page.Ui().List->height(), 120) << pixels;
    }
    // Lower, the pane the Preview button says is shown stays: the list and the pane ask for
    // their least heights, and the window's page scrolls instead.
    height(300);
    EXPECT_FALSE(page.Ui().Preview->isHidden());
    EXPECT_GE(page.Ui().MidSplit->minimumHeight(), 120 + 80 + 14);
    EXPECT_TRUE(TDocsPreviewPane::PreviewSetting());
    page.PreviewPane().SetPreviewSetting(false);
    EXPECT_EQ(page.Ui().MidSplit->minimumHeight(), 120);
    page.PreviewPane().SetPreviewSetting(true);
    height(1000);
    EXPECT_FALSE(page.Ui().Preview->isHidden());
    EXPECT_EQ(page.Ui().Preview->Path(), File("a.txt"));
}

}  // namespace
