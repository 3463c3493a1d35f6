// The checklist view inside the whole window, judged as a person would: a checklist with an
// open run for a computer (its runs row, step cards with results and websites, the header's
// buttons) and the computer picker over it, in three looks, at 1200 x 760, at 800 x 600 and
// zoomed to 150 % and 200 %. No caption cut, no button under another, none cut at the view's
// edge. With PELIDOR_FIT_SHOTS set to a folder, each state's picture is written there.

#include "app/EmbeddedPages.h"
#include "app/LookPass.h"
#include "app/MainForm.h"
#include "checklists/ChecklistEditRules.h"
#include "checklists/ChecklistPicker.h"
#include "checklists/ChecklistTestSupport.h"
#include "checklists/ChecklistView.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/LookServices.h"
#include "documents/page/DocsControls.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageInstall.h"
#include "documents/page/items/DocsChecklists.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/Workbench.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::Step;
using pelidor::test::WaitUntil;

namespace {

struct TFitCase {
    const char* Look;
    QSize Size;
    const char* Zoom;  // a [View] line, or empty for 100 %
};

TRunStep FitRunStep(const QString& id, bool ticked, const QString& result)
{
    TRunStep step;
    step.StepId = id;
    step.Ticked = ticked;
    step.Result = result;
    step.TickedBy = QStringLiteral("Kim");
    return step;
}

// A checklist with a website, a note and a script, and open runs for three computers; the
// first run has a result on two steps.
void PutChecklist(TDocProfile& profile)
{
    TChecklist checklist;
    checklist.Id = QStringLiteral("fit-list");
    checklist.Title = QStringLiteral("Onboarding a new PC for the front desk");
    TCheckStep web = Step(QStringLiteral("s1"), QStringLiteral("Open the customer's portal and check the licence"));
    web.Webs = {{QStringLiteral("https://portal.example.com/licences"), QStringLiteral("Licence portal")}};
    checklist.Steps = {web,
                       Step(QStringLiteral("s2"), QStringLiteral("Install the updates and restart twice"),
                               QStringLiteral("Wait for the second restart before going on.")),
                       Step(QStringLiteral("s3"), QStringLiteral("Check the disk"), {},
                               QStringLiteral("Get-PhysicalDisk | Select FriendlyName, HealthStatus")),
                       Step(QStringLiteral("s4"), QStringLiteral("Hand the PC over"))};
    profile.Checklists = {checklist};
    profile.CompRuns.clear();
    const QStringList computers{QStringLiteral("FRONTDESK-PC01"), QStringLiteral("FRONTDESK-PC02"),
                                QStringLiteral("BACKOFFICE-LAPTOP-07")};
    for (qsizetype i = 0; i < computers.size(); ++i) {
        TCompRun run;
        run.Id = QStringLiteral("run-%1").arg(i + 1);
        run.ChecklistId = checklist.Id;
        run.Title = checklist.Title;
        run.AssetKey = QStringLiteral("name:") + computers[i];
        run.ComputerName = computers[i];
        run.StartedBy = QStringLiteral("Kim");
        run.StepsTotal = qint32(checklist.Steps.size());
        if (i == 0)
            run.Steps = {FitRunStep(QStringLiteral("s1"), true, QStringLiteral("Licence valid until 2027-03-31")),
                         FitRunStep(QStringLiteral("s3"), false,
                                    QStringLiteral("FriendlyName        HealthStatus\nSamsung SSD 980 1TB Healthy"))};
        profile.CompRuns << run;
    }
}

class ChecklistFitTest : public EnvTest {
protected:
    void SetUp() override { pelidor::test::ResetWindowState(); }
    void TearDown() override
    {
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        pelidor::test::ResetWindowState();
        pelidor::testing::ResetLook();
    }

    // The window on the sample computers in the look and zoom, shown at the size, with the
    // Documents page showing the checklist at its first run.
    TChecklistView& Open(const TFitCase& c)
    {
        Form.reset();
        pelidor::test::ResetWindowState();
        InstallLocalBackend();
        InstallWorkbench();
        InstallEmbeddedPages();
        InstallDocuments();
        QDir().mkpath(Env.ConfigFolder());
        pelidor::test::WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"),
                                      QByteArray("[View]\nTheme=") + c.Look + "\n" + c.Zoom +
                                          "[Server]\nMode=standalone\nStandaloneData=demo\n");
        pelidor::testing::ResetLook();
        ApplyStartupLook();
        InstallLookPass();
        Form = std::make_unique<TMainForm>();
        EXPECT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
        Form->resize(c.Size);
        Form->show();
        WaitUntil([] { return false; }, 10);
        Form->resize(c.Size);
        Form->ShowPage(piDocuments);
        auto* page = dynamic_cast<TDocsPage*>(EmbeddedPage(*Form, piDocuments));
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(WaitUntil([page] { return page->ProfileLoaded(); }, 10000));
        Page = page;
        PutChecklist(page->Profile());
        page->Checklists().OpenChecklistRun(QStringLiteral("fit-list"), QStringLiteral("run-1"));
        Settle();
        return *page->Ui().Checklist;
    }
    void Settle()
    {
        Form->RefreshButtonIcons();
        WaitUntil([] { return false; }, 60);
    }

    // Every fault a person would see in the widget's part of the window: a caption its
    // button or label cuts, buttons of one row over one another, a button cut at the edge
    // of what holds it (a scrolling area shows the rest), a label with its text elided.
    static QStringList Faults(QWidget* root)
    {
        QStringList faults;
        const QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
        for (QAbstractButton* button : buttons) {
            if (!button->isVisible() || button->text().isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
            const int room = button->style()
                                 ->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents,
                                                  &option, button)
                                 .width();
            if (room < button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width())
                faults << QStringLiteral("caption cut: ") + button->text();
            bool scrolled = false;
            for (QWidget* up = button->parentWidget(); up && !scrolled; up = up->parentWidget())
                scrolled = qobject_cast<QAbstractScrollArea*>(up) != nullptr;
            const QRect inside = button->visibleRegion().boundingRect();
            if (!scrolled && (inside.width() < button->width() - 1 || inside.height() < button->height() - 1))
                faults << QStringLiteral("cut off: ") + button->text();
            // Inside a scrolling body or page a button still ends inside what holds it.
            if (QWidget* parent = button->parentWidget(); scrolled && !parent->rect().contains(button->geometry()))
                faults << QStringLiteral("out of its card: ") + button->text();
        }
        for (QAbstractButton* one : buttons)
            for (QAbstractButton* other : buttons)
                if (one < other && one->isVisible() && other->isVisible() && one->parentWidget() == other->parentWidget() &&
                    one->geometry().intersects(other->geometry()))
                    faults << QStringLiteral("overlap: ") + one->text() + QStringLiteral(" / ") + other->text();
        // A wrapped text shorter than its lines, or one that runs under a button of another row.
        const auto shown = [root](QWidget* widget) {
            return widget->visibleRegion().boundingRect().translated(widget->mapTo(root, QPoint(0, 0)));
        };
        for (QLabel* label : root->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty() || !label->wordWrap())
                continue;
            if (label->height() < label->heightForWidth(label->width()))
                faults << QStringLiteral("text cut: ") + label->text().left(40);
            for (QAbstractButton* button : buttons)
                if (button->isVisible() && !label->isAncestorOf(button) && !button->isAncestorOf(label) &&
                    shown(label).intersects(shown(button)))
                    faults << QStringLiteral("text over button: ") + label->text().left(40) + QStringLiteral(" / ") +
                                  button->text();
        }
        return faults;
    }
    void Shot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("PELIDOR_FIT_SHOTS");
        if (!folder.isEmpty())
            Form->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    static void ShotOf(QWidget* widget, const QString& name)
    {
        const QString folder = qEnvironmentVariable("PELIDOR_FIT_SHOTS");
        if (!folder.isEmpty())
            widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    std::unique_ptr<TMainForm> Form;
    TDocsPage* Page = nullptr;
};

QString CaseName(const TFitCase& c)
{
    return QStringLiteral("%1-%2x%3%4")
        .arg(QLatin1String(c.Look))
        .arg(c.Size.width())
        .arg(c.Size.height())
        .arg(*c.Zoom ? QStringLiteral("-") + QString::fromLatin1(c.Zoom).trimmed().mid(5) : QString());
}

TEST_F(ChecklistFitTest, ARunAndThePickerFitInEveryLookAtEverySizeAndZoom)
{
    for (const char* look : {"classic", "light", "graphite"})
        for (const auto& [size, zoom] : {std::pair{QSize(1200, 760), ""}, std::pair{QSize(800, 600), ""},
                                         std::pair{QSize(1200, 760), "Zoom=150\n"},
                                         std::pair{QSize(1200, 760), "Zoom=200\n"}}) {
            const TFitCase c{look, size, zoom};
            const QString name = CaseName(c);
            TChecklistView& view = Open(c);
            ASSERT_TRUE(view.isVisible()) << name.toStdString();
            EXPECT_TRUE(view.RunsRow()->isVisible()) << name.toStdString();
            QStringList faults = Faults(&view);
            if (!faults.isEmpty() && WaitUntil([&] { return Faults(&view).isEmpty(); }, 2000))
                faults.clear();
            EXPECT_TRUE(faults.isEmpty()) << "the run in " << name.toStdString() << ": "
                                          << faults.join(QStringLiteral(" | ")).toStdString();
            Shot(QStringLiteral("run-") + name);
            ShotOf(&view, QStringLiteral("view-run-") + name);

            // A step's website question, and an error in the status line.
            view.OnAsk(checklist::WebsitePrompt(1), QString(), [](const QString&) {}, false);
            view.StartRuns({QStringLiteral("name:FRONTDESK-PC01")}, {QStringLiteral("FRONTDESK-PC01")});
            Settle();
            ASSERT_TRUE(Page->Ui().AskBar->isVisible()) << name.toStdString();
            faults = Faults(Page->Ui().AskBar);
            EXPECT_TRUE(faults.isEmpty()) << "the question in " << name.toStdString() << ": "
                                          << faults.join(QStringLiteral(" | ")).toStdString();
            Shot(QStringLiteral("ask-") + name);
            // The error in the status line shows whole, or at least sixty characters of it.
            auto* status = Form->findChild<QLabel*>(QStringLiteral("StatusText"));
            ASSERT_NE(status, nullptr);
            EXPECT_GE(status->width(), std::min(status->fontMetrics().horizontalAdvance(status->text()),
                                                status->fontMetrics().averageCharWidth() * 60))
                << status->text().toStdString() << " in " << name.toStdString();

            Page->AskBar().HideAsk();

            // The picker with two computers ticked.
            const QList<QPushButton*> starts = view.RunsRow()->findChildren<QPushButton*>();
            QPushButton* start = nullptr;
            for (QPushButton* button : starts)
                if (button->text().startsWith(QLatin1String("Start for computers")))
                    start = button;
            ASSERT_NE(start, nullptr) << name.toStdString();
            start->click();
            QPointer<TComputerPicker> picker = view.Picker();
            ASSERT_TRUE(picker && picker->isVisible()) << name.toStdString();
            // The first opening in the run prepares the list on the picker's own thread.
            WaitUntil([picker] { return !picker || picker->Rows().size() > 2; }, 5000);
            ASSERT_TRUE(picker) << name.toStdString();
            for (qint32 i = 0, ticked = 0; i < picker->Rows().size() && ticked < 2; ++i)
                if (picker->Rows()[i].RowKind == checklist::TPickRow::Computer && picker->Rows()[i].Enabled) {
                    picker->SetPicked(i, true);
                    picker->PickCheckChange(i);
                    ++ticked;
                }
            Settle();
            EXPECT_EQ(picker->StartButton()->text(), QStringLiteral("Start for 2 computers")) << name.toStdString();
            faults = Faults(picker);
            if (!faults.isEmpty() && WaitUntil([&] { return Faults(picker).isEmpty(); }, 2000))
                faults.clear();
            EXPECT_TRUE(faults.isEmpty()) << "the picker in " << name.toStdString() << ": "
                                          << faults.join(QStringLiteral(" | ")).toStdString();
            Shot(QStringLiteral("picker-") + name);
            ShotOf(picker, QStringLiteral("view-picker-") + name);
        }
}

}  // namespace

// Zoomed while a run is shown, the header's buttons keep one font size, and the runs row,
// the cards and the header still fit.
TEST_F(ChecklistFitTest, AZoomChangeWhileARunIsShownKeepsTheHeaderWholeAndItsFontsAlike)
{
    TChecklistView& view = Open({"light", QSize(1200, 760), ""});
    for (double percent : {150.0, 200.0, 100.0}) {
        GlideContentZoom(percent);
        ASSERT_TRUE(WaitUntil([] { return !ZoomGliding(); }, 10000));
        Settle();
        const QString at = QString::number(percent) + QStringLiteral(" %");
        for (QPushButton* button : {view.HistoryButton(), view.AddStepButton(), view.MoreButton()})
            EXPECT_EQ(button->font().pixelSize(), view.BackButton()->font().pixelSize())
                << button->text().toStdString() << " at " << at.toStdString();
        QStringList faults = Faults(&view);
        if (!faults.isEmpty() && WaitUntil([&] { return Faults(&view).isEmpty(); }, 2000))
            faults.clear();
        EXPECT_TRUE(faults.isEmpty()) << at.toStdString() << ": " << faults.join(QStringLiteral(" | ")).toStdString();
        ShotOf(Form.get(), QStringLiteral("zoomed-") + QString::number(int(percent)));
    }
}
