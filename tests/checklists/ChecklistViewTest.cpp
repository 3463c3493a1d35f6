/*
 * Drives a checklist view without a user: a test fills a profile with checklists, calls the view's
 * click and tick methods directly, then reads back labels, cards, log lines and the profile. The
 * shared fixture keeps the log and the store under the test's own folder and turns the view's
 * callbacks into records that the tests compare. Picture reads, server requests and the rebuilds
 * after ticks and resizes finish later, so the tests wait for background work or pump events
 * before they check the outcome. The last tests put a fixture HTTP server behind the same view and
 * wait until an expected state is reached.
 */
#include "checklists/ChecklistView.h"

#include "checklists/ChecklistRules.h"
#include "checklists/ChecklistWidgets.h"
#include "checklists/server/ChecklistPictures.h"
#include "checklists/server/ChecklistRuns.h"
#include "core/Api.h"
#include "core/Basics.h"
#include "core/ServerState.h"
#include "fixtures/FixtureServer.h"
#include "look/Zoom.h"
#include "platform/DateTime.h"
#include "support/LargePicture.h"
#include "support/TestEnv.h"
#include "checklists/ChecklistTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace pelidor;
using namespace pelidor::checklist;
using namespace pelidor::test;

namespace {

// Owner and CanEdit are left as the type sets them, so the view treats the result as the user's
// own checklist. Tests of shared ones set the two fields afterwards.
TChecklist List(const QString& id, const QString& title, const QList<TCheckStep>& steps)
{
    TChecklist checklist;
    checklist.Id = id;
    checklist.Title = title;
    checklist.Steps = steps;
    return checklist;
}

// What the host was told: every event the view raised.
struct Host {
    // An error status is stored with "! " in front, so one string comparison checks both the text
    // and the error flag.
    QStringList Statuses;
    // Counts from the start of the test. A test that wants the effect of one action alone sets it
    // back to 0 first.
    int Changed = 0;
    int Backs = 0;
    QStringList MenuCaptions;
    // Runs parallel to MenuCaptions: calling entry i does what choosing caption i would do. Both
    // are replaced each time the view raises a menu.
    QList<TCheckAction> MenuActions;
    QList<TDocRef> Opened;
};

class ChecklistViewTest : public EnvTest {
protected:
    // Zoom, server and process state are global and outlive a test, so they are reset before the
    // view is made. The callbacks are set last, on a view that already has its store.
    void SetUp() override
    {
        pelidor::testing::ResetProcessState();
        pelidor::testing::ResetServerState();
        ResetZoom();
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
        Store = std::make_shared<TMockBackendStore>(Env.Path(QStringLiteral("profile")));
        View = std::make_unique<TChecklistView>(nullptr, &Profile);
        View->SetStore(Store);
        View->OnStatus = [this](const QString& text, bool error) { Seen.Statuses << (error ? "! " : "") + text; };
        View->OnChanged = [this] { ++Seen.Changed; };
        View->OnBack = [this] { ++Seen.Backs; };
        // The position at which the menu would open is dropped, since no test looks at it.
        View->OnMenu = [this](const QStringList& captions, const QList<TCheckAction>& actions, const QPointF&) {
            Seen.MenuCaptions = captions;
            Seen.MenuActions = actions;
        };
        View->OnOpenRef = [this](const TDocRef& ref) { Seen.Opened << ref; };
        // The resize and the picture tests start from this size. Tests that put the view in a host
        // get their width from the host's layout instead.
        View->resize(600, 700);
    }
    // The order matters. The view goes first, then background work is waited for and its posted
    // results are delivered, and only then are the server state and the log path reset. Resetting
    // earlier would let late work of this test run against the state of the next one.
    void TearDown() override
    {
        View.reset();
        WaitForBackgroundWork(5000);
        QCoreApplication::processEvents();
        pelidor::testing::ResetServerState();
        SetLogPath(QString());
    }
    // Waits for the workers, then runs the event loop three times: a result delivered in one pass
    // can queue a rebuild that needs a further pass. Use it before checking anything that depends
    // on a picture or a server answer.
    void Settle()
    {
        WaitForBackgroundWork(5000);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Reads the file again at each call, so a check made after Settle also sees the lines written
    // meanwhile.
    QString Log() const { return QString::fromUtf8(ReadFileBytes(Env.Path(QStringLiteral("pelidor.log")))); }

    // The body's widgets with the given part tag, top to bottom.
    QList<QWidget*> Parts(const QString& part) const
    {
        // The search goes through all levels, so it finds the parts inside the cards as well as
        // the cards themselves. The result spans the whole body: with two cards that both have a
        // text, entry 1 is the text of the second card.
        QList<QWidget*> found;
        for (QWidget* w : View->Body()->findChildren<QWidget*>())
            if (PartOf(w) == part)
                found << w;
        return found;
    }
    QList<QWidget*> Cards() const { return Parts(QStringLiteral("step")); }
    // The texts of the body's labels, top to bottom as built.
    QStringList BodyTexts() const
    {
        // Labels are taken whether or not they are visible, but empty ones are skipped. Indexes
        // into the result therefore count only labels with text.
        QStringList texts;
        for (const TCheckLabel* label : View->Body()->findChildren<TCheckLabel*>())
            if (!label->FullText().isEmpty())
                texts << label->FullText();
        return texts;
    }
    // The cast is unchecked and holds only as long as the title and info labels are made as
    // TCheckLabel. A change of their type has to be followed here and in InfoText.
    QString TitleText() const { return static_cast<TCheckLabel*>(View->TitleLabel())->FullText(); }
    QString InfoText() const { return static_cast<TCheckLabel*>(View->InfoLabel())->FullText(); }
    QPushButton* ButtonOf(QWidget* card, const QString& caption) const
    {
        // Returns the first button whose caption matches exactly, or null where there is none.
        // Tests use the null to prove that a card does not offer an action.
        for (QPushButton* b : card->findChildren<QPushButton*>())
            if (b->text() == caption)
                return b;
        return nullptr;
    }

    // Declared before View, so it is destroyed after it: the view holds a pointer to it and writes
    // ticks and completions into it.
    TDocProfile Profile;
    IProfileStorePtr Store;
    std::unique_ptr<TChecklistView> View;
    Host Seen;
};

}  // namespace

// ---- the frame ----------------------------------------------------------------------------------

TEST_F(ChecklistViewTest, ShowingTheSameIdInOtherCaseKeepsTheModeAnotherDropsIt)
{
    Profile.Checklists = {List("{A}", "Router", {Step("s1", "Reset")}), List("{B}", "Printer", {})};
    View->ShowChecklist(QStringLiteral("{A}"));
    EXPECT_EQ(View->ShownId(), "{A}");
    View->HistoryClick();
    ASSERT_TRUE(View->HistoryOn());
    // Taken after the switch to the history, so that the difference checked below comes from the
    // second ShowChecklist alone.
    const int rebuilds = View->RebuildCount();
    // Ids compare without regard to case, so {a} is the checklist already shown and the history
    // stays on. {B} further down is a different one and opens with its steps.
    View->ShowChecklist(QStringLiteral("{a}"));
    EXPECT_TRUE(View->HistoryOn());
    EXPECT_EQ(View->RebuildCount(), rebuilds + 1);  // it still rebuilds
    EXPECT_EQ(View->HistoryButton()->text(), "Steps");
    View->ShowChecklist(QStringLiteral("{B}"));
    EXPECT_FALSE(View->HistoryOn());
    EXPECT_EQ(TitleText(), "Printer");
    EXPECT_EQ(View->HistoryButton()->text(), "History");
    // Hiding the view also makes it forget which checklist it showed.
    View->hide();
    EXPECT_EQ(View->ShownId(), QString());
}

// Guards against building the cards twice on opening, once at the old width and again when the
// layout sets the new one.
TEST_F(ChecklistViewTest, OpeningInAHostThatLaysItOutBuildsTheCardsOnce)
{
    // As the Documents page opens one: the list beside it goes, the view comes and the
    // host's layout gives it its width afterwards.
    Profile.Checklists = {List("{A}", "Router", {Step("s1", "Reset"), Step("s2", "Plug in")})};
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* list = new QWidget(&host);
    list->setMinimumHeight(200);
    column->addWidget(list);
    View->setParent(&host);
    View->hide();
    column->addWidget(View.get());
    host.resize(900, 700);
    host.show();
    // Lets the layout settle with the list still visible. The count taken next then holds none of
    // the rebuilds caused by showing the host.
    QCoreApplication::processEvents();
    const int before = View->RebuildCount();
    list->hide();
    View->ShowChecklist(QStringLiteral("{A}"));
    // The cards have to be there before any event is processed. The count after Settle then shows
    // that the late layout pass did not build them again.
    EXPECT_EQ(Cards().size(), 2);
    Settle();
    EXPECT_EQ(View->RebuildCount(), before + 1);
    EXPECT_EQ(Cards().size(), 2);
    EXPECT_GT(Cards().first()->width(), 600) << "built for the width the host gave it";
    // The host is a local object and deletes its children when it goes, while the fixture also
    // owns the view. Without this line the view would be deleted twice.
    View->setParent(nullptr);
}

TEST_F(ChecklistViewTest, AMissingChecklistShowsThatItIsGone)
{
    Profile.Checklists = {List("{A}", "Router", {Step("s1", "Reset")})};
    View->ShowChecklist(QStringLiteral("{A}"));
    // Ticking the only step brings up the Completed button, so finding it hidden later shows that
    // the missing checklist hid it.
    View->TickChanged(0, true);
    ASSERT_FALSE(View->DoneButton()->isHidden());
    View->ShowChecklist(QStringLiteral("{GONE}"));
    EXPECT_EQ(TitleText(), kGoneTitle);
    EXPECT_TRUE(View->AddStepButton()->isHidden());
    EXPECT_TRUE(View->MoreButton()->isHidden());
    EXPECT_TRUE(View->HistoryButton()->isHidden());
    EXPECT_TRUE(View->RunsRow()->isHidden());
    EXPECT_TRUE(View->DoneButton()->isHidden());
    EXPECT_EQ(InfoText(), QString());
    EXPECT_FALSE(View->PollTimer()->isActive());
    EXPECT_TRUE(Cards().isEmpty());
}

TEST_F(ChecklistViewTest, AColleaguesChecklistIsReadOnlyUnlessEverybodyMayEdit)
{
    TChecklist shared = List("{S}", "Server room", {Step("s1", "Check the UPS")});
    shared.Owner = QStringLiteral("Ola");
    // The copies keep the owner and the title, so {S} and {W} differ only in id and CanEdit. A
    // difference between their cases can then come only from the right to edit.
    TChecklist empty = shared;
    empty.Id = QStringLiteral("{E}");
    empty.Steps.clear();
    TChecklist editable = shared;
    editable.Id = QStringLiteral("{W}");
    editable.CanEdit = true;
    Profile.Checklists = {shared, empty, editable};
    struct Case {
        const char* Id;
        QString Title;
        bool AddStep, CardMore;
    } cases[] = {
        {"{S}", "Server room   (shared by Ola)", false, false},
        {"{W}", "Server room   (shared by Ola, everybody can edit)", true, true},
    };
    for (const Case& c : cases) {
        View->ShowChecklist(QString::fromUtf8(c.Id));
        EXPECT_EQ(TitleText(), c.Title);
        EXPECT_EQ(!View->AddStepButton()->isHidden(), c.AddStep) << c.Id;
        ASSERT_EQ(Cards().size(), 1);
        // The "..." button is what gives a card its edit menu, so its absence is the sign of a
        // read-only step.
        EXPECT_EQ(ButtonOf(Cards()[0], QStringLiteral("...")) != nullptr, c.CardMore) << c.Id;
    }
    View->ShowChecklist(QStringLiteral("{E}"));
    EXPECT_EQ(BodyTexts(), QStringList{"This checklist has no steps yet."});
    EXPECT_TRUE(InfoText().startsWith("No steps yet"));
    EXPECT_TRUE(View->DoneButton()->isHidden());
}

TEST_F(ChecklistViewTest, CompletedShowsOnlyWithEveryStepTickedOutsideTheHistory)
{
    // The third id is in capitals on purpose: the ticks read back below carry each id as its step
    // spells it, although the checklist itself is looked up with {a} for {A}.
    Profile.Checklists = {List("{A}", "Router", {Step("s1", "a"), Step("s2", "b"), Step("S3", "c")})};
    View->ShowChecklist(QStringLiteral("{A}"));
    const QString dot = QStringLiteral("   \u00B7   ");
    EXPECT_EQ(InfoText(), "0 of 3 steps ticked" + dot + "never completed yet");
    for (int i = 0; i < 3; ++i)
        View->TickChanged(i, true);
    EXPECT_EQ(Seen.Changed, 3);
    EXPECT_EQ(Profile.TicksOf(QStringLiteral("{a}")), (QStringList{"s1", "s2", "S3"}));
    EXPECT_EQ(InfoText(), "3 of 3 steps ticked" + dot + "never completed yet");
    EXPECT_FALSE(View->DoneButton()->isHidden());
    // Taking back one tick of three is enough to hide the button, and setting it again brings it
    // back. Switching to the history hides it without touching the ticks.
    View->TickChanged(2, false);
    EXPECT_TRUE(View->DoneButton()->isHidden());
    View->TickChanged(2, true);
    View->HistoryClick();
    EXPECT_TRUE(View->DoneButton()->isHidden());
    View->HistoryClick();
    EXPECT_FALSE(View->DoneButton()->isHidden());
    View->TickChanged(7, true);  // no such step
    // Three ticks, one untick and one tick again make 5. The index 7 is beyond the last step and
    // must not raise a change, and neither do the two switches of the history.
    EXPECT_EQ(Seen.Changed, 5);
}

TEST_F(ChecklistViewTest, RecordingACompletionClearsTheTicksAndQueuesIt)
{
    Profile.Checklists = {List("{A}", "Router", {Step("s1", "a"), Step("s2", "b")})};
    View->ShowChecklist(QStringLiteral("{A}"));
    View->TickChanged(0, true);
    View->TickChanged(1, true);
    // Drops the two changes raised by the ticks, so the 1 expected below is the completion alone,
    // although it both adds a run and clears the ticks.
    Seen.Changed = 0;
    View->DoneClick();
    ASSERT_EQ(Profile.Runs.size(), 1);
    // A copy, so the later comparisons do not depend on what the view does to the list of runs.
    const TCheckRun run = Profile.Runs[0];
    EXPECT_EQ(run.ChecklistId, "{A}");
    EXPECT_EQ(run.StepsDone, 2);
    EXPECT_EQ(run.StepsTotal, 2);
    EXPECT_FALSE(run.Sent);
    EXPECT_EQ(run.ByName, TechnicianName());
    EXPECT_EQ(run.Computer, LocalComputerName());
    EXPECT_TRUE(Profile.TicksOf(QStringLiteral("{A}")).isEmpty());
    EXPECT_EQ(Seen.Changed, 1);
    ASSERT_EQ(Seen.Statuses.size(), 1);
    EXPECT_EQ(Seen.Statuses[0], CompletionStatusText(run));
    EXPECT_TRUE(Log().contains("Checklists: completed one checklist."));
    EXPECT_TRUE(View->DoneButton()->isHidden());
    EXPECT_TRUE(InfoText().contains("Last completed " + RunDateText(run.At) + " by " + run.ByName));
    // Without a server the history lists it with no remark.
    View->HistoryClick();
    const QStringList texts = BodyTexts();
    // The heading comes first and the one completion second.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], CompletionLineText(run, false));
    EXPECT_FALSE(texts[1].contains("not on the server"));
}

TEST_F(ChecklistViewTest, OnlyAResizeBeyondFourRebuildsAndOnlyOnceLater)
{
    Profile.Checklists = {List("{A}", "Router", {Step("s1", "a")})};
    View->show();
    View->ShowChecklist(QStringLiteral("{A}"));
    QCoreApplication::processEvents();
    // Kept for the last check only. The loop and the ticks each take their own count, because
    // going back to 600 can rebuild as well.
    const int rebuilds = View->RebuildCount();
    struct Case {
        int Grow;
        int Rebuilds;
    } cases[] = {{4, 0}, {-4, 0}, {5, 1}};
    // The limit is a change of more than 4 in either direction. From 600, a width of 604 or 596
    // keeps the cards, while 605 rebuilds them once when the events run.
    for (const Case& c : cases) {
        const int before = View->RebuildCount();
        View->resize(View->width() + c.Grow, View->height());
        EXPECT_EQ(View->RebuildCount(), before) << "queued, not at once";
        QCoreApplication::processEvents();
        EXPECT_EQ(View->RebuildCount(), before + c.Rebuilds) << c.Grow;
        // Going from 605 back to 600 is again a change of 5 and queues a rebuild. It is processed
        // here, so that it falls outside the count taken at the start of the next case.
        View->resize(600, 700);  // back where it was built
        QCoreApplication::processEvents();
    }
    // Ticks ask for a rebuild too; several before it runs give one.
    const int before = View->RebuildCount();
    View->TickChanged(0, true);
    View->TickChanged(0, false);
    View->TickChanged(0, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(View->RebuildCount(), before + 1);
    EXPECT_GT(View->RebuildCount(), rebuilds);
}

// What a card shows, as a person would read it: every part's class, place, text and
// whether it is shown.
static QStringList CardLooks(QWidget* card)
{
    // Place and size come first in the line, so a failed comparison of two cards shows at once
    // which one is laid out differently.
    QStringList looks{QStringLiteral("card %1,%2 %3x%4 %5")
                          .arg(card->x())
                          .arg(card->y())
                          .arg(card->width())
                          .arg(card->height())
                          .arg(card->isVisible())};
    for (QWidget* w : card->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(w);
        const auto* button = qobject_cast<QAbstractButton*>(w);
        // Asks for visibility relative to the card, so a part counts as shown even if a window
        // around the card is hidden. Positions are relative to each part's own parent, and a part
        // that is neither label nor button gets an empty text.
        looks << QStringLiteral("%1 %2,%3 %4x%5 %6 [%7]")
                     .arg(QString::fromLatin1(w->metaObject()->className()))
                     .arg(w->x())
                     .arg(w->y())
                     .arg(w->width())
                     .arg(w->height())
                     .arg(w->isVisibleTo(card))
                     .arg(label ? label->text() : button ? button->text() : QString());
    }
    return looks;
}

// Opens the same checklist in a low and in a very high window. The low one builds its cards in
// slices, the high one at once, and card by card both must come out the same.
TEST_F(ChecklistViewTest, ALongChecklistShowsTheRoomShownAtOnceAndTheRestAsIfBuiltWhole)
{
    QList<TCheckStep> steps;
    // Steps 0, 7, 14, 21, 28 and 35 get a script. Their cards have more parts than the others, so
    // a mistake in placing a later slice would show in the positions.
    for (int i = 0; i < 40; ++i)
        steps << Step(QString::number(i), QStringLiteral("Step %1: install the agent and join the domain").arg(i),
                      QStringLiteral("Ask the office manager first."), i % 7 == 0 ? QStringLiteral("gpupdate /force") : QString());
    Profile.Checklists = {List("{A}", "New workstation", steps)};
    // In a window 500 high; and, to compare, in one high enough for every card at once.
    const auto open = [this](TChecklistView& view, int height) {
        // The caller keeps the returned host alive for as long as the view is shown in it. It is
        // also the view's parent, so the view has to be taken out before the host goes.
        auto host = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        view.setParent(host.get());
        column->addWidget(&view);
        host->resize(700, height);
        host->show();
        // Gives the view its size before the checklist is shown, since the height decides how many
        // cards are built at once.
        QCoreApplication::processEvents();
        view.ShowChecklist(QStringLiteral("{A}"));
        return host;
    };
    // Unlike the fixture's Cards, this looks only at direct children of the body and sorts them by
    // tag, the step's index. Entry i is then step i in whatever order the slices added them.
    const auto cards = [](TChecklistView& view) {
        QList<QWidget*> found;
        for (QWidget* w : view.Body()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (PartOf(w) == QLatin1String("step"))
                found << w;
        std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) { return TagOf(a) < TagOf(b); });
        return found;
    };
    // Stops as soon as 40 cards exist and gives up after 100 rounds. A view that never finishes
    // then fails the size check that follows instead of hanging the test.
    const auto settle = [&cards](TChecklistView& view) {
        for (int i = 0; i < 100 && cards(view).size() < 40; ++i)
            QCoreApplication::processEvents();
    };
    TChecklistView whole(nullptr, &Profile);
    // 40 * 120 is a height of 4800, room for 120 per card.
    const auto wholeHost = open(whole, 40 * 120);
    ASSERT_EQ(cards(whole).size(), 40) << "all at once where all are in the room shown";
    const auto host = open(*View, 500);
    const QList<QWidget*> first = cards(*View);
    ASSERT_LT(first.size(), 40) << "the cards below the room shown come later";
    ASSERT_FALSE(first.isEmpty());
    // The body's parent is the area through which it is seen. The last card built at once must
    // reach its lower edge, or an empty strip would show until the next slice came.
    EXPECT_GE(first.last()->geometry().bottom(), View->Body()->parentWidget()->height())
        << "the room shown is filled at once";

    settle(*View);
    const QList<QWidget*> built = cards(*View), reference = cards(whole);
    ASSERT_EQ(built.size(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(TagOf(built[i]), i);
        EXPECT_EQ(CardLooks(built[i]), CardLooks(reference[i])) << "step " << i + 1;
    }
    EXPECT_EQ(View->Body()->size(), whole.Body()->size());

    // A new body while slices of the one before are still to come: only the new one's cards.
    View->ShowChecklist(QStringLiteral("{A}"));
    // Rebuilds at once, before the event loop has run a slice for the body just made.
    View->Refresh();
    settle(*View);
    // By now there are 40 cards. These extra rounds give a slice left over from an earlier body
    // the chance to run, and one that still added cards would push the count above 40.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(cards(*View).size(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(TagOf(cards(*View)[i]), i);
    // The switch to the history comes while the lower cards are still to be built, so the slices
    // waiting for them must add nothing to the new body.
    View->ShowChecklist(QStringLiteral("{A}"));
    View->HistoryClick();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(cards(*View).isEmpty()) << "no step card in the history";
    // Both hosts are destroyed before the views and would delete them as children. One view
    // belongs to the fixture and the other is a local object, so each has to leave its host first.
    View->setParent(nullptr);
    whole.setParent(nullptr);
}

// StepBack closes one layer per call and returns true if it closed one. When nothing is left it
// returns false and does not raise OnBack itself; PressBack does that when the steps are shown.
TEST_F(ChecklistViewTest, StepBackClosesThePictureThePickerThenTheHistory)
{
    Profile.Checklists = {List("{A}", "Router", {Step("s1", "a")})};
    EXPECT_FALSE(View->StepBack());  // not shown
    View->ShowChecklist(QStringLiteral("{A}"));
    View->HistoryClick();
    // The overlay and the picker are shown directly, so that all three layers are open together
    // and the order of closing can be seen.
    View->PictureOverlay()->show();
    View->PickerPanel()->show();
    EXPECT_TRUE(View->StepBack());
    EXPECT_TRUE(View->PictureOverlay()->isHidden());
    EXPECT_FALSE(View->PickerPanel()->isHidden());
    EXPECT_TRUE(View->StepBack());
    EXPECT_TRUE(View->PickerPanel()->isHidden());
    EXPECT_TRUE(View->HistoryOn());
    EXPECT_TRUE(View->StepBack());
    EXPECT_FALSE(View->HistoryOn());
    EXPECT_FALSE(View->StepBack());
    EXPECT_EQ(Seen.Backs, 0);
    View->HistoryClick();
    View->PressBack();  // Back in the history: the steps again
    EXPECT_FALSE(View->HistoryOn());
    View->PressBack();
    EXPECT_EQ(Seen.Backs, 1);
}

// ---- the step cards -----------------------------------------------------------------------------

TEST_F(ChecklistViewTest, ACardShowsItsPartsInOrderWithTheTagsARightClickReads)
{
    // One step carries every kind of part, so the order of a whole card can be checked at once. It
    // stands second in the list, because with step index 0 the multiplied tags would all start at
    // 0 and prove little.
    TCheckStep full = Step("s1", "Set the <b>&</b> password");
    full.Note = QStringLiteral("Ask & write down");
    full.Script = QStringLiteral("ipconfig\t/all");
    TDocRef folder;
    folder.RootId = QStringLiteral("r");
    folder.RelPath = QStringLiteral("Sites/North");
    folder.IsFolder = true;
    full.Links = {folder};
    full.Webs = {{QStringLiteral("https://wiki.example.com/r"), QString()}};
    full.Images = {PictureName(1)};
    Profile.Checklists = {List("{A}", "Router", {Step("s0", "First"), full})};
    View->ShowChecklist(QStringLiteral("{A}"));
    const QList<QWidget*> cards = Cards();
    ASSERT_EQ(cards.size(), 2);
    QWidget* card = cards[1];
    EXPECT_EQ(TagOf(card), 1);
    EXPECT_GT(card->y(), cards[0]->y() + cards[0]->height());

    QList<QWidget*> parts;
    for (QWidget* w : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!PartOf(w).isEmpty())
            parts << w;
    // Sorts by height on the card. The sort is stable, so parts at the same height keep the order
    // in which they were found.
    std::stable_sort(parts.begin(), parts.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    QStringList order;
    for (QWidget* w : parts)
        order << PartOf(w) + QLatin1Char('=') + QString::number(TagOf(w));
    // Text, note and script carry the step's index. Links, websites and pictures carry the index
    // times 1000 plus their place in the step, so 1000 is the first link of step index 1 and 1001
    // would be its second.
    EXPECT_EQ(order, (QStringList{"text=1", "note=1", "script=1", "link=1000", "web=1000", "picture=1000"}));

    // Plain text: the "&" once, the markup as written.
    const auto* text = static_cast<TCheckLabel*>(Parts(QStringLiteral("text"))[1]);
    EXPECT_EQ(text->text(), "Set the <b>&</b> password");
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(static_cast<TCheckLabel*>(Parts(QStringLiteral("note"))[0])->text(), "Ask & write down");
    const QStringList texts = BodyTexts();
    // "ipconfig" fills columns 0 to 7, so the tab runs from column 8 to the next stop at 16 and
    // becomes eight spaces.
    EXPECT_TRUE(texts.contains("ipconfig        /all"));  // tab stops of 8
    EXPECT_TRUE(texts.contains("Folder: Sites/North"));
    EXPECT_TRUE(texts.contains("Website: wiki.example.com"));
    QStringList buttons;
    for (QPushButton* b : card->findChildren<QPushButton*>())
        buttons << b->text() + QLatin1Char('=') + QString::number(TagOf(b));
    // The menu button's tag is the step's index alone. The copy buttons use the index times 10
    // plus a number for the button: 10 for the note, 11 for the script and 12 for copy and tick.
    EXPECT_TRUE(buttons.contains("...=1"));
    EXPECT_TRUE(buttons.contains("Copy=11"));
    EXPECT_TRUE(buttons.contains("Copy and tick=12"));
    EXPECT_TRUE(buttons.contains("Copy=10") || buttons.contains("=10"));  // the note's copy button

    View->LinkClick(1000);
    ASSERT_EQ(Seen.Opened.size(), 1);
    EXPECT_EQ(Seen.Opened[0].RelPath, "Sites/North");
    View->LinkClick(1001);  // no such link
    EXPECT_EQ(Seen.Opened.size(), 1);
}

TEST_F(ChecklistViewTest, ATickedStepIsStruckOutInTheDoneColoursWithoutCopyAndTick)
{
    TCheckStep step = Step("s1", "Reset");
    step.Script = QStringLiteral("reboot");
    Profile.Checklists = {List("{A}", "Router", {step, step})};
    // Ticks are kept by step id, so the second copy needs an id of its own or the one tick would
    // count for both cards.
    Profile.Checklists[0].Steps[1].Id = QStringLiteral("s2");
    // The tick is stored as S1 while the step is called s1. It has to count all the same.
    Profile.SetTicks(QStringLiteral("{A}"), {QStringLiteral("S1")});
    View->ShowChecklist(QStringLiteral("{A}"));
    const QList<QWidget*> cards = Cards();
    ASSERT_EQ(cards.size(), 2);
    const QList<QWidget*> texts = Parts(QStringLiteral("text"));
    EXPECT_TRUE(texts[0]->font().strikeOut());
    EXPECT_FALSE(texts[1]->font().strikeOut());
    EXPECT_EQ(static_cast<TCardBox*>(cards[0])->Fill(), ThemeStepDoneColor());
    EXPECT_EQ(static_cast<TCardBox*>(cards[1])->Fill(), ThemeStepColor());
    EXPECT_TRUE(cards[0]->findChildren<QCheckBox*>()[0]->isChecked());
    EXPECT_EQ(ButtonOf(cards[0], QStringLiteral("Copy and tick")), nullptr);
    EXPECT_NE(ButtonOf(cards[1], QStringLiteral("Copy and tick")), nullptr);

    // "Copy and tick" copies the script and ticks the step.
    View->StepButtonClick(12);
    // Button 12 is step index 1 with button number 2, so it is s2 that gets the tick. The status
    // text counts from one and therefore says step 2.
    EXPECT_TRUE(Profile.TicksOf(QStringLiteral("{A}")).contains(QStringLiteral("s2")));
    ASSERT_FALSE(Seen.Statuses.isEmpty());
    EXPECT_EQ(Seen.Statuses.last(), "Copied the script of step 2 and ticked the step.");
}

TEST_F(ChecklistViewTest, APictureThatCannotBeFetchedStaysMissingUntilThePictureFolderChanges)
{
    TCheckStep step = Step("s1", "Look");
    step.Images = {PictureName(1), PictureName(2)};
    Profile.Checklists = {List("{A}", "Router", {step})};
    // The first picture is in the store's pictures folder; the second is not.
    const QString folder = ChecklistPicturesDir(Store.get());
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Only the first picture is written. The second name has no file behind it, which makes its
    // fetch fail.
    ASSERT_TRUE(image.save(folder + QLatin1Char('/') + PictureName(1)));

    View->ShowChecklist(QStringLiteral("{A}"));
    EXPECT_EQ(BodyTexts().count(kPictureLoading), 2);
    Settle();
    // The picture that arrived is kept under its name. The other turns from loading to missing,
    // and nothing may be left in the loading state.
    EXPECT_TRUE(View->Pictures().contains(PictureName(1)));
    EXPECT_EQ(BodyTexts().count(kPictureMissing), 1);
    EXPECT_EQ(BodyTexts().count(kPictureLoading), 0);
    EXPECT_EQ(Log().count("Checklists: picture " + PictureName(2) + ": "), 1);
    View->Refresh();
    Settle();
    EXPECT_EQ(BodyTexts().count(kPictureMissing), 1);
    // The failed name is remembered, so a rebuild shows it as missing without a second fetch or a
    // second log line.
    EXPECT_EQ(Log().count("Checklists: picture " + PictureName(2)), 1);  // not asked again

    // With step index 0 the number is just the place of the picture: 1 is the missing one and 0
    // the one that was loaded.
    View->PictureClick(1);
    EXPECT_EQ(Seen.Statuses.last(), "! " + kNoPicture);
    View->PictureClick(0);
    EXPECT_FALSE(View->PictureOverlay()->isHidden());
    View->ZoomClick();
    EXPECT_TRUE(View->PictureOverlay()->isHidden());

    // Another store over the same folder keeps what was loaded; another folder forgets it.
    View->SetStore(std::make_shared<TMockBackendStore>(Env.Path(QStringLiteral("profile"))));
    EXPECT_TRUE(View->Pictures().contains(PictureName(1)));
    // The memory of the failed fetch stays along with the loaded picture, as the new store has the
    // same picture folder.
    EXPECT_TRUE(View->Asked().contains(PictureName(2)));
    View->SetStore(std::make_shared<TMockBackendStore>(Env.Path(QStringLiteral("elsewhere"))));
    EXPECT_TRUE(View->Pictures().isEmpty());
    EXPECT_TRUE(View->Asked().isEmpty());
}

TEST_F(ChecklistViewTest, ABigPictureIsDecodedOffTheUiThreadAtTheSizeShownAndScaledOnce)
{
    TCheckStep step = Step("s1", "Look");
    step.Images = {PictureName(1)};
    Profile.Checklists = {List("{A}", "Router", {step})};
    const QString folder = ChecklistPicturesDir(Store.get());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QSize screen = View->screen()->size();
    // Twice the screen in both directions keeps its proportions, so scaling down gives exactly the
    // screen's size and the check below can ask for equality.
    QImage big(screen * 2, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(folder + QLatin1Char('/') + PictureName(1)));
    QList<QThread*> readers;
    // The watch is called on the thread that does the reading and writes to a local list. It is
    // taken off again after Settle, before that list goes out of scope.
    SetPictureReadWatch([&readers](const QString&) { readers << QThread::currentThread(); });

    View->ShowChecklist(QStringLiteral("{A}"));
    Settle();
    SetPictureReadWatch(nullptr);
    // One entry means the file was read once.
    ASSERT_EQ(readers.size(), 1);
    EXPECT_NE(readers[0], qApp->thread());
    // Kept at the largest size the overlay can show, not at its own.
    ASSERT_TRUE(View->Pictures().contains(PictureName(1)));
    EXPECT_EQ(View->Pictures()[PictureName(1)].size(), screen);

    // The card's picture fits the card and is made once: a rebuild shows the same one.
    const auto cardPicture = [this] {
        const QList<QWidget*> pictures = Parts(QStringLiteral("picture"));
        return pictures.size() == 1 ? static_cast<QLabel*>(pictures[0])->pixmap() : QPixmap();
    };
    const QPixmap first = cardPicture();
    ASSERT_FALSE(first.isNull());
    const QSize room = Parts(QStringLiteral("picture"))[0]->size();
    // The expected size is the largest one with the screen's proportions that fits the label.
    EXPECT_EQ(first.size(), screen.scaled(room, Qt::KeepAspectRatio));
    View->Refresh();
    Settle();
    // Equal cache keys mean that the rebuilt card shows the very same pixmap and did not scale a
    // new one.
    EXPECT_EQ(cardPicture().cacheKey(), first.cacheKey());
}

TEST_F(ChecklistViewTest, APictureAboveThePixelLimitShowsAsMissingUndecoded)
{
    // The name gets the ending .jpg to match the JPEG data written below.
    const QString name = PictureName(1).replace(QStringLiteral(".png"), QStringLiteral(".jpg"));
    TCheckStep step = Step("s1", "Look");
    step.Images = {name};
    Profile.Checklists = {List("{A}", "Router", {step})};
    const QString folder = ChecklistPicturesDir(Store.get());
    ASSERT_TRUE(QDir().mkpath(folder));
    // 10000 by 6000 is 60 million pixels, which is above the limit.
    WriteFileBytes(folder + QLatin1Char('/') + name, LargeJpeg(10000, 6000));

    View->ShowChecklist(QStringLiteral("{A}"));
    Settle();
    EXPECT_TRUE(View->Pictures().isEmpty());
    EXPECT_EQ(BodyTexts().count(kPictureMissing), 1);
    // The entry for the name holds the reason why it is not shown, here with the picture's
    // dimensions.
    EXPECT_TRUE(View->Asked().value(name).contains(QStringLiteral("10000 × 6000")));
    EXPECT_FALSE(Log().contains("Checklists: picture "));  // a picture that is here but not shown is no fetch failure
}

TEST_F(ChecklistViewTest, AWebsiteOfAnotherSchemeIsRefused)
{
    TCheckStep step = Step("s1", "Read");
    step.Webs = {{QStringLiteral("file:///etc/passwd"), QStringLiteral("Notes")}};
    Profile.Checklists = {List("{A}", "Router", {step})};
    View->ShowChecklist(QStringLiteral("{A}"));
    // 0 is the first website of the first step, by the same numbering as the links.
    View->WebClick(0);
    Settle();
    ASSERT_EQ(Seen.Statuses.size(), 1);
    EXPECT_EQ(Seen.Statuses[0], "! " + kWebFailed + QStringLiteral(
                                    "that is not a website address (only http:// and https:// open)"));
}

TEST_F(ChecklistViewTest, TheMoreMenuFollowsTheState)
{
    TChecklist shared = List("{S}", "Shared", {Step("s1", "a")});
    shared.Owner = QStringLiteral("Ola");
    Profile.Checklists = {List("{A}", "Router", {Step("s1", "a")}), shared};
    View->ShowChecklist(QStringLiteral("{A}"));
    View->MoreClick();
    EXPECT_EQ(Seen.MenuCaptions, (QStringList{"Rename the checklist...", "Clear my ticks", "Start for computers..."}));
    View->TickChanged(0, true);
    // Entry 1 is "Clear my ticks". The menu was raised before the tick was set, so the action has
    // to work on the ticks as they are when it runs.
    Seen.MenuActions[1]();
    EXPECT_TRUE(Profile.TicksOf(QStringLiteral("{A}")).isEmpty());
    View->ShowChecklist(QStringLiteral("{S}"));
    View->MoreClick();
    // Renaming needs the right to edit, which this shared checklist does not give. Ticks are the
    // user's own, so clearing them stays on offer.
    EXPECT_EQ(Seen.MenuCaptions, (QStringList{"Clear my ticks", "Start for computers..."}));
}

// ---- history and the server ---------------------------------------------------------------------

class ChecklistViewServerTest : public ChecklistViewTest {
protected:
    void SetUp() override
    {
        // The base set-up resets the server state, so it has to run before the connection and the
        // link are set here.
        ChecklistViewTest::SetUp();
        SetLocalBackend({});
        ResetServerConn(Server.BaseUrl());
        SetServerLink(true, Server.BaseUrl(), QStringLiteral("tok"));
        // Requests without an answer of their own get an empty object and status 200. A posted
        // completion therefore succeeds unless a test changes the default.
        Server.SetDefault(FixtureAnswer::Json(200, "{}"));
    }
    // Destroyed before the members of the base fixture. That works because TearDown has by then
    // dropped the view and waited for its requests.
    FixtureServer Server;
};

TEST_F(ChecklistViewServerTest, ACompletionIsSentRemovedAndTheHistoryReadAgain)
{
    const QDateTime at(QDate(2026, 5, 1), QTime(9, 30));
    // The id {A} appears in the address as a lower-case "a" without braces. An answer registered
    // under the id as written would not be found.
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/checklists/a/runs"),
              FixtureAnswer::Json(200, R"({"runs":[{"id":"s1","technician_name":"Ola","completed_at":")" +
                                           IsoLocalText(at).toUtf8() + R"(","steps_done":2,"steps_total":2}]})"));
    Profile.Checklists = {List("{A}", "Router", {Step("s1", "a"), Step("s2", "b")})};
    TCheckRun queued = NewCompletion(Profile.Checklists[0], 2, QStringLiteral("Kim"), QString(), 46000);
    // Belongs to a checklist that the profile does not hold, yet it has to be sent along with the
    // one for the checklist shown.
    TCheckRun other = NewCompletion(List("{B}", "Other", {}), 0, QStringLiteral("Kim"), QString(), 46001);
    Profile.Runs = {queued, other};
    View->ShowChecklist(QStringLiteral("{A}"));
    View->HistoryClick();
    // Three things must all have happened: the queue is empty, the history lists the server's run,
    // and the info line names a last completion. The expected line is made from the same JSON, so
    // it does not depend on the date format.
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return Profile.Runs.isEmpty() && BodyTexts().contains(CompletionLineText(
                                             CheckRunFromServer(JsonValue::Parse(
                                                 R"({"id":"s1","technician_name":"Ola","completed_at":")" +
                                                 IsoLocalText(at).toUtf8() + R"(","steps_done":2,"steps_total":2})")),
                                             true)) &&
               InfoText().contains("Last completed");
    }));
    // Every checklist's queued completion went, one request each.
    int posts = 0;
    // Adds 1 for each POST, as a true comparison counts as 1. The history requests are GETs and
    // add nothing.
    for (const auto& request : Server.Requests())
        posts += request.Method == QStringLiteral("POST");
    EXPECT_EQ(posts, 2);
    EXPECT_GE(Seen.Changed, 1);
    // The name is Ola's, from the server's answer. Kim's completions have left the queue and that
    // answer does not list them.
    EXPECT_TRUE(InfoText().contains("Last completed " + RunDateText(DaysFromDateTime(at)) + " by Ola"));
}

TEST_F(ChecklistViewServerTest, ACompletionTheServerRefusesStaysQueuedWithItsRemark)
{
    // Every request now fails, the sending of the completion as well as the reading of the
    // history.
    Server.SetDefault(FixtureAnswer::Text(500, "down"));
    Profile.Checklists = {List("{A}", "Router", {Step("s1", "a")})};
    View->ShowChecklist(QStringLiteral("{A}"));
    View->TickChanged(0, true);
    View->DoneClick();
    Settle();
    // The log line is the sign that the reading has failed. Only then is the queue checked, to
    // show that the failure did not drop the run.
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return !Log().isEmpty() && Log().contains("Checklists: history not loaded: ");
    }));
    ASSERT_EQ(Profile.Runs.size(), 1);
    // The run must stay unsent, so that it is not taken for one the server has.
    EXPECT_FALSE(Profile.Runs[0].Sent);
    View->HistoryClick();
    Settle();
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return BodyTexts().contains(kHistoryFailed);
    }));
    const QStringList texts = BodyTexts();
    // The queued run is listed last, below the message about the failed history, and carries the
    // remark at its end.
    EXPECT_TRUE(texts.last().endsWith(kNotOnServer)) << texts.join('|').toStdString();
}

TEST_F(ChecklistViewServerTest, AnEmptyHistorySaysItIsReadingThenThatThereIsNone)
{
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/checklists/a/runs"), FixtureAnswer::Json(200, R"({"runs":[]})"));
    Profile.Checklists = {List("{A}", "Router", {Step("s1", "a")})};
    View->ShowChecklist(QStringLiteral("{A}"));
    // Checked before any event is processed, so the answer cannot have reached the view yet. An
    // empty history may be called empty only after the server has said so.
    EXPECT_TRUE(InfoText().endsWith("reading the history..."));
    View->HistoryClick();
    EXPECT_EQ(BodyTexts(), (QStringList{"Completions, newest first", "Reading the history..."}));
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return BodyTexts().contains("Not completed yet.");
    }));
    EXPECT_TRUE(InfoText().endsWith("never completed yet"));
}
