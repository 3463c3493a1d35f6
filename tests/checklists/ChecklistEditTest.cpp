/*
 * Drives a checklist view the way its host window would and checks the edits that end up in the
 * profile. The fixture plugs recording callbacks into the view: menus, questions, dialogs, opened
 * links and status texts all land in one shared record, and the tests then pick from it by running
 * a stored menu action or answering a stored question. Because those stored callbacks can run
 * late, many tests move steps or show another list in between, to prove that edits follow ids and
 * not positions. Work the view queues needs the event loop to run before its result shows, and
 * picture storing also needs the background work to finish.
 */
#include "checklists/ChecklistView.h"

#include "checklists/ChecklistEditRules.h"
#include "checklists/ChecklistWidgets.h"
#include "checklists/server/ChecklistPictures.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "core/ServerState.h"
#include "look/Zoom.h"
#include "support/TestEnv.h"
#include "checklists/ChecklistTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>

using namespace pelidor;
using namespace pelidor::checklist;
using namespace pelidor::test;

namespace {

// The title is derived from the id, so "{A}" gives "List {A}". Owner and CanEdit keep their
// defaults, and a test that wants a read-only list sets them itself.
TChecklist List(const QString& id, const QList<TCheckStep>& steps)
{
    TChecklist checklist;
    checklist.Id = id;
    checklist.Title = "List " + id;
    checklist.Steps = steps;
    return checklist;
}

// Ids and texts count from 1 while step indexes count from 0: Steps(3) puts "s1" at index 0 and
// "s3" at index 2. Two lists built this way share their step ids, which some tests rely on.
QList<TCheckStep> Steps(int count)
{
    QList<TCheckStep> steps;
    for (int i = 1; i <= count; ++i)
        steps << Step(QStringLiteral("s%1").arg(i), QStringLiteral("Step text %1").arg(i));
    return steps;
}

// Sheet and Cell stay unset, so a test for a workbook link fills them in afterwards.
TDocRef Ref(const QString& rel, bool folder = false)
{
    TDocRef ref;
    ref.RootId = "R";
    ref.RelPath = rel;
    ref.IsFolder = folder;
    return ref;
}

// A question as the host got it.
struct Question {
    QString Prompt, Text;
    // Kept as a callable so that a test can change the profile or show another list before it
    // answers.
    std::function<void(const QString&)> Answer;
    bool EmptyOk = false;
    // Set when the question came through OnAskLines; one from OnAsk leaves this and Code false.
    bool Lines = false;
    bool Code = false;
};

// Everything the view asked of its host.
struct Host {
    // Error texts carry the prefix "! ", so one string comparison checks both the wording and the
    // kind.
    QStringList Statuses;
    int Changed = 0;
    QStringList Captions;
    // Parallel to Captions: the action at an index belongs to the caption at that index. An entry
    // may be empty, as a menu's heading is.
    QList<TCheckAction> Actions;
    QPointF MenuAt;
    int Menus = 0;
    QList<Question> Questions;
    QStringList Dialogs;  // "open", "title|filter", "closed"
    // What the fake file dialog returns. Empty stands for a cancelled dialog.
    QString ChosenFile;
    QList<TDocRef> Opened;
    QStringList MadeFrom;
    // A RelPath missing here gives an empty path, which is how a test says that a link is not
    // found on this computer.
    QHash<QString, QString> Paths;  // RelPath -> path on this computer
};

// Owns the profile, the store and the view, and records all host callbacks in Seen. The view gets
// a plain pointer to Profile, so tests can edit Profile directly and the view works on the same
// data.
class ChecklistEditTest : public EnvTest {
protected:
    void SetUp() override
    {
        // The copied link and the clipboard belong to the process and not to the fixture. They are
        // cleared before the view exists, so that nothing left by an earlier test turns up as a
        // "Paste link" entry.
        pelidor::testing::ResetProcessState();
        pelidor::testing::ResetServerState();
        ResetZoom();
        ResetCopiedLinkForTests();
        QGuiApplication::clipboard()->clear();
        Store = std::make_shared<TMockBackendStore>(Env.Path(QStringLiteral("profile")));
        View = std::make_unique<TChecklistView>(nullptr, &Profile);
        View->SetStore(Store);
        View->OnStatus = [this](const QString& text, bool error) { Seen.Statuses << (error ? "! " : "") + text; };
        View->OnChanged = [this] { ++Seen.Changed; };
        View->OnMenu = [this](const QStringList& captions, const QList<TCheckAction>& actions, const QPointF& at) {
            ++Seen.Menus;
            // Each menu replaces the one before, so only the latest can be chosen from. A test
            // that needs an older menu copies Actions and Captions first.
            Seen.Captions = captions;
            Seen.Actions = actions;
            Seen.MenuAt = at;
        };
        // The two trailing fields are left out of the initializer and so stay false, which marks
        // the question as a one-line one.
        View->OnAsk = [this](const QString& prompt, const QString& text, std::function<void(const QString&)> answer,
                             bool emptyOk) { Seen.Questions.append({prompt, text, answer, emptyOk}); };
        View->OnAskLines = [this](const QString& prompt, const QString& text,
                                  std::function<void(const QString&)> answer, bool emptyOk, bool code) {
            Seen.Questions.append({prompt, text, answer, emptyOk, true, code});
        };
        View->OnDialog = [this](bool open) { Seen.Dialogs << (open ? "open" : "closed"); };
        View->FileDialog = [this](const QString& title, const QString& filter) {
            // Logged between the "open" and "closed" entries of OnDialog, so the list shows the
            // order in which the view did things.
            Seen.Dialogs << title + "|" + filter;
            return Seen.ChosenFile;
        };
        View->OnOpenRef = [this](const TDocRef& ref) { Seen.Opened << ref; };
        View->OnRefPath = [this](const TDocRef& ref) { return Seen.Paths.value(ref.RelPath); };
        // Stands in for the host's path lookup and answers at once. Dropping the first character
        // turns "/srv/d/reports/" into the RelPath "srv/d/reports/", and the trailing slash makes
        // it a folder.
        View->OnMakeRef = [this](const QString& path, TRefPicked made) {
            Seen.MadeFrom << path;
            TDocRef ref = Ref(path.mid(1), path.endsWith('/'));
            made(ref);
        };
        // A fixed size gives the widget positions used by the right-click tests a common starting
        // point.
        View->resize(600, 700);
    }
    void TearDown() override
    {
        // The view goes first, while Seen still exists: Seen is declared after View, so leaving
        // this to the destructors would destroy the record before the view whose callbacks write
        // to it. Background work is then waited for and its queued events run before the server
        // state is reset.
        View.reset();
        WaitForBackgroundWork(5000);
        QCoreApplication::processEvents();
        pelidor::testing::ResetServerState();
        ResetCopiedLinkForTests();
    }
    void Settle()
    {
        // Waits for the workers first, since their results may come back as queued events. Several
        // rounds of the event loop follow because handling one event can queue another.
        WaitForBackgroundWork(5000);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void Show(const QList<TChecklist>& lists, const QString& id)
    {
        Profile.Checklists = lists;
        View->ShowChecklist(id);
    }
    // The list id must exist and the index must be in range. The result refers into the profile,
    // so read it again after an edit instead of keeping it.
    const TCheckStep& StepOf(const QString& list, qint32 index) const
    {
        return Profile.Checklists[Profile.ChecklistIndex(list)].Steps[index];
    }
    QStringList StepIds(const QString& list) const
    {
        QStringList ids;
        for (const TCheckStep& step : Profile.Checklists[Profile.ChecklistIndex(list)].Steps)
            ids << step.Id;
        return ids;
    }
    // Runs the entry of the last menu with that caption; false when there is none.
    bool Choose(const QString& caption)
    {
        // A missing caption gives -1, and a heading has an empty action. Both return false, so
        // ASSERT_TRUE around the call reports a menu that lacks the entry.
        const qint32 at = qint32(Seen.Captions.indexOf(caption));
        if (at < 0 || !Seen.Actions[at])
            return false;
        // The action is copied before it runs because it may open another menu, which overwrites
        // Seen.Actions while the action is still executing.
        const TCheckAction action = Seen.Actions[at];
        action();
        return true;
    }
    bool ChooseStarting(const QString& prefix)
    {
        // Takes the first caption that fits. It serves captions whose ending varies, such as
        // "Paste link: " followed by a name.
        for (const QString& caption : Seen.Captions)
            if (caption.startsWith(prefix))
                return Choose(caption);
        return false;
    }
    void Answer(const QString& text)
    {
        // A failed ASSERT leaves only this helper and not the calling test, but the test is still
        // marked as failed.
        ASSERT_FALSE(Seen.Questions.isEmpty());
        // The question is removed before it is answered, since an answer may ask the next question
        // and append it to the same list.
        const Question q = Seen.Questions.takeLast();
        q.Answer(text);
    }
    QList<QWidget*> Parts(const QString& part) const
    {
        QList<QWidget*> found;
        // Searches all depths below the body and reads the widgets as they are now. Look a part up
        // again after an edit instead of keeping the pointer.
        for (QWidget* w : View->Body()->findChildren<QWidget*>())
            if (PartOf(w) == part)
                found << w;
        return found;
    }
    QWidget* PartTagged(const QString& part, qint32 tag) const
    {
        for (QWidget* w : Parts(part))
            if (TagOf(w) == tag)
                return w;
        return nullptr;
    }
    // In the window's coordinates, as the host passes right clicks.
    static QPointF CentreOf(QWidget* w) { return QPointF(w->mapTo(w->window(), w->rect().center())); }

    // Declared before View so that it is built first and outlives the view that points to it.
    TDocProfile Profile;
    IProfileStorePtr Store;
    std::unique_ptr<TChecklistView> View;
    Host Seen;
};

}  // namespace

// ---- right clicks -------------------------------------------------------------------------------

TEST_F(ChecklistEditTest, RightClicksOpenTheMenuOfThePartUnderThePoint)
{
    QList<TCheckStep> steps = Steps(3);
    steps[0].Note = "A note";
    steps[2].Images = {PictureName(1), PictureName(2)};
    Show({List("{A}", steps)}, "{A}");
    QCoreApplication::processEvents();

    // Points outside the view are not taken: one is left of it, the other 3 pixels below its
    // bottom edge. The return value tells the host whether the view took the click.
    EXPECT_FALSE(View->RightClickAt(QPointF(-5, 10)));
    EXPECT_FALSE(View->RightClickAt(QPointF(10, View->height() + 3)));
    EXPECT_EQ(Seen.Menus, 0);

    // Tag 2001 is the second picture of the step at index 2: taking it out below leaves
    // PictureName(1) as the only picture there.
    QWidget* picture = PartTagged("picture", 2001);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(View->RightClickAt(CentreOf(picture)));
    EXPECT_EQ(Seen.Captions, QStringList({"Take this picture out", "Step menu..."}));
    EXPECT_EQ(Seen.MenuAt, CentreOf(picture));
    ASSERT_TRUE(Choose("Take this picture out"));
    EXPECT_EQ(StepOf("{A}", 2).Images, QStringList({PictureName(1)}));

    QWidget* note = PartTagged("note", 0);
    ASSERT_TRUE(note);
    EXPECT_TRUE(View->RightClickAt(CentreOf(note)));
    EXPECT_EQ(Seen.Captions.first(), "Copy the note");

    QWidget* card = PartTagged("step", 1);
    ASSERT_TRUE(card);
    // A point 3 pixels above the card's lower edge, away from the parts inside it, so the step's
    // own menu is expected. Index 1 is shown as "Step 2".
    EXPECT_TRUE(View->RightClickAt(QPointF(card->mapTo(View.get(), QPoint(card->width() / 2, card->height() - 3)))));
    EXPECT_EQ(Seen.Captions.first(), "Step 2");

    // The card's "..." button opens the same menu below itself.
    QPushButton* more = nullptr;
    for (QPushButton* b : card->findChildren<QPushButton*>())
        if (b->text() == "...")
            more = b;
    ASSERT_TRUE(more);
    // A real click reaches the button (the card lets the mouse through to it).
    EXPECT_EQ(QApplication::widgetAt(more->mapToGlobal(more->rect().center())), more);
    // The menu before had the same first caption, so without clearing it the next check would pass
    // even if the button did nothing.
    Seen.Captions.clear();
    more->click();
    EXPECT_EQ(Seen.Captions.value(0), "Step 2");
    EXPECT_EQ(Seen.MenuAt, QPointF(more->mapTo(View.get(), QPoint(0, more->height()))));

    // On the header: taken, no menu.
    const int menus = Seen.Menus;
    // A click on the header returns true although no menu opens, so the host is told it was taken.
    // The menu count is compared because the captions of the last menu stay in the record.
    EXPECT_TRUE(View->RightClickAt(CentreOf(View->TitleLabel())));
    EXPECT_EQ(Seen.Menus, menus);
}

// The same point is clicked under five conditions, and each click must be taken without a menu. It
// is computed once, while the card is visible, because the later states may hide or remove the
// card.
TEST_F(ChecklistEditTest, RightClicksOverTheOverlayOrHistoryAreTakenWithoutAMenu)
{
    Show({List("{A}", Steps(2))}, "{A}");
    QCoreApplication::processEvents();
    const QPointF onCard = CentreOf(PartTagged("step", 0));
    View->PictureOverlay()->show();
    EXPECT_TRUE(View->RightClickAt(onCard));
    View->PictureOverlay()->hide();
    View->PickerPanel()->show();
    EXPECT_TRUE(View->RightClickAt(onCard));
    View->PickerPanel()->hide();
    View->HistoryClick();
    EXPECT_TRUE(View->RightClickAt(onCard));
    EXPECT_EQ(Seen.Menus, 0);
    // The second click leaves the history again, so that the last case checks only a view whose
    // checklist is gone.
    View->HistoryClick();
    Profile.Checklists.clear();
    View->Refresh();
    EXPECT_TRUE(View->RightClickAt(onCard));
    EXPECT_EQ(Seen.Menus, 0);
}

// The view has no parent and is moved away from the screen's corner, so a menu position given in
// screen coordinates would differ from the expected one in window coordinates.
TEST_F(ChecklistEditTest, MenusOpenAtPointsOfTheWindowWhereverItStandsOnTheScreen)
{
    Show({List("{A}", Steps(1))}, "{A}");
    View->move(57, 43);
    QCoreApplication::processEvents();
    View->MoreButton()->click();
    EXPECT_EQ(Seen.MenuAt, QPointF(View->MoreButton()->mapTo(View.get(), QPoint(0, View->MoreButton()->height()))));
    QWidget* card = PartTagged("step", 0);
    ASSERT_TRUE(card);
    const QPointF at(card->mapTo(View.get(), QPoint(20, card->height() - 3)));
    EXPECT_TRUE(View->RightClickAt(at));
    EXPECT_EQ(Seen.Captions.value(0), "Step 1");
    EXPECT_EQ(Seen.MenuAt, at);
}

// ---- the step menu ------------------------------------------------------------------------------

TEST_F(ChecklistEditTest, StepMenusOfferTheMovesThatFit)
{
    Show({List("{A}", Steps(5)), List("{B}", Steps(1))}, "{A}");
    // Clears the captions first, so that a menu that fails to open gives an empty list and not the
    // moves of the menu before.
    auto moves = [this](qint32 step) {
        Seen.Captions.clear();
        View->ShowStepMenu(step, {});
        return Seen.Captions.filter(QRegularExpression("^Move "));
    };
    // A move to the end is left out where a single move does the same: with five steps, index 3
    // has "Move down" but no "Move to the bottom", and index 1 has "Move up" but no "Move to the
    // top".
    EXPECT_EQ(moves(0), QStringList({"Move down", "Move to the bottom"}));
    EXPECT_EQ(moves(1), QStringList({"Move up", "Move down", "Move to the bottom"}));
    EXPECT_EQ(moves(3), QStringList({"Move up", "Move down", "Move to the top"}));
    EXPECT_EQ(moves(4), QStringList({"Move up", "Move to the top"}));
    EXPECT_EQ(Seen.Captions,
              QStringList({"Step 5", "Change the text...", "Add a note...", "Add a script...", "Link a folder...",
                           "Link a document...", "Link a website...", "Paste a screenshot", "Add a picture file...",
                           "Add a step below...", "Move up", "Move to the top", "Delete this step..."}));
    EXPECT_FALSE(Seen.Actions.first());  // the heading
    View->ShowChecklist("{B}");
    // A single step has nowhere to go, so no move is offered. Index 1 does not exist in this list,
    // and asking for its menu opens none.
    EXPECT_TRUE(moves(0).isEmpty());
    Seen.Captions.clear();
    View->ShowStepMenu(1, {});
    EXPECT_TRUE(Seen.Captions.isEmpty());
}

TEST_F(ChecklistEditTest, MovesRunOnTheStepWhereverItIsWhenChosen)
{
    Show({List("{A}", Steps(5))}, "{A}");
    View->ShowStepMenu(1, {});
    const QList<TCheckAction> menu = Seen.Actions;
    const QStringList captions = Seen.Captions;
    View->MoveStep(4, 0);  // s5 s1 s2 s3 s4: s2 is now third
    // The menu was opened for index 1, where s1 now stands. The action still finds s2 at index 2
    // and moves it to the end, giving s5 s1 s3 s4 s2.
    menu[captions.indexOf("Move to the bottom")]();
    EXPECT_EQ(StepIds("{A}"), QStringList({"s5", "s1", "s3", "s4", "s2"}));
    // Moving a step onto its own place and moving one to a target past the end, here 9 in a list
    // of five, both leave the order as it was.
    View->MoveStep(2, 2);
    View->MoveStep(0, 9);
    EXPECT_EQ(StepIds("{A}"), QStringList({"s5", "s1", "s3", "s4", "s2"}));
}

// The confirmation is itself a menu, queued so that it opens after the first one has closed. Until
// the event loop runs, the record still shows the step menu.
TEST_F(ChecklistEditTest, DeletingAsksAfterTheMenuClosedAndDeletesTheStepItWasAskedFor)
{
    Show({List("{A}", Steps(3))}, "{A}");
    View->ShowStepMenu(1, {});
    ASSERT_TRUE(Choose("Delete this step..."));
    EXPECT_EQ(Seen.Captions.first(), "Step 2");  // not yet: queued
    QCoreApplication::processEvents();
    EXPECT_EQ(Seen.Captions, QStringList({"Yes, delete step 2", "No, keep it"}));
    const QList<TCheckAction> confirm = Seen.Actions;
    // The order is now s2 s1 s3, so s1 stands at the index the question was asked for. "No"
    // changes nothing, and "Yes" must still delete s2.
    View->MoveStep(1, 0);
    confirm[1]();
    EXPECT_EQ(StepIds("{A}"), QStringList({"s2", "s1", "s3"}));
    confirm[0]();
    EXPECT_EQ(StepIds("{A}"), QStringList({"s1", "s3"}));
    confirm[0]();  // the step is gone: nothing more
    EXPECT_EQ(StepIds("{A}"), QStringList({"s1", "s3"}));
}

TEST_F(ChecklistEditTest, PasteLinkCaptionNamesWhatWouldBePastedShortened)
{
    Show({List("{A}", Steps(2))}, "{A}");
    QString name;
    // Builds 60 letters, A to Z repeated. The caption keeps the first 19 and the last 18 with
    // three dots between them, 40 characters in all.
    for (int i = 0; i < 60; ++i)
        name += QChar(QLatin1Char('A' + i % 26));
    SetCopiedLink(Ref("d/x"), name, QString());
    // Plain words on the clipboard are no link, so the kept link is still offered. A path copied
    // later wins over the kept link, as the second menu shows.
    CopyText("just a word");
    View->ShowStepMenu(0, {});
    EXPECT_TRUE(Seen.Captions.contains("Paste link: " + name.left(19) + "..." + name.right(18)));
    CopyText("/srv/files/Quarter report.docx");
    View->ShowStepMenu(0, {});
    EXPECT_TRUE(Seen.Captions.contains("Paste link: Quarter report.docx"));
}

// ---- notes, scripts and questions ---------------------------------------------------------------

TEST_F(ChecklistEditTest, TextMenusCopyAndTickAndReadOnlyListsOnlyCopy)
{
    // The script has leading spaces and a blank line on purpose. Both survive the copy, the blank
    // line counts towards the 3 lines reported, and the clipboard gets CRLF line ends.
    TChecklist list = List("{A}", {Step("s1", "One", "n1\nn2\n", "  Get-Thing\n\n  -All")});
    Show({list}, "{A}");
    View->ShowTextMenu(0, true, {});
    EXPECT_EQ(Seen.Captions, QStringList({"Copy the script", "Copy the script and tick the step",
                                          "Change the script...", "Take the script away", "More for step 1..."}));
    ASSERT_TRUE(Choose("Copy the script and tick the step"));
    EXPECT_EQ(ClipboardText(), "  Get-Thing\r\n\r\n  -All");
    EXPECT_EQ(Seen.Statuses.last(), "Copied the script (3 lines) of step 1 and ticked the step.");
    EXPECT_TRUE(Profile.TicksOf("{A}").contains("s1"));
    // Once the step is ticked, the entry that copies and ticks is no longer offered.
    View->ShowTextMenu(0, true, {});
    EXPECT_FALSE(Seen.Captions.contains("Copy the script and tick the step"));

    View->ShowTextMenu(0, false, {});
    ASSERT_TRUE(Choose("Take the note away"));
    EXPECT_TRUE(StepOf("{A}", 0).Note.isEmpty());

    list.Owner = "someone";
    list.CanEdit = false;
    // Showing the list again replaces the whole profile entry, so the owner and the missing edit
    // right take effect for the next menu.
    Show({list}, "{A}");
    View->ShowTextMenu(0, true, {});
    EXPECT_EQ(Seen.Captions, QStringList({"Copy the script"}));
}

// The three kinds of text are treated differently: a script is stored exactly as answered, a note
// of blanks only is removed, and a step's text is trimmed and may not be empty.
TEST_F(ChecklistEditTest, NoteAndScriptQuestionsKeepWhatTheyShould)
{
    Show({List("{A}", {Step("s1", "One", "old note")})}, "{A}");
    // StepAction only returns the action; the second pair of parentheses runs it.
    View->StepAction(skScript, 0)();
    ASSERT_EQ(Seen.Questions.size(), 1);
    EXPECT_TRUE(Seen.Questions[0].Lines && Seen.Questions[0].Code && Seen.Questions[0].EmptyOk);
    EXPECT_TRUE(Seen.Questions[0].Prompt.startsWith("Script for step 1, kept exactly as typed or pasted "));
    Answer("   Restart-Service x\n\n\n  # done  \n");
    EXPECT_EQ(StepOf("{A}", 0).Script, "   Restart-Service x\n\n\n  # done  \n");

    View->StepAction(skNote, 0)();
    EXPECT_FALSE(Seen.Questions.last().Code);
    EXPECT_EQ(Seen.Questions.last().Text, "old note");
    Answer("  ");
    EXPECT_TRUE(StepOf("{A}", 0).Note.isEmpty());

    View->StepAction(skText, 0)();
    EXPECT_EQ(Seen.Questions.last().Prompt, "Step 1:");
    EXPECT_FALSE(Seen.Questions.last().EmptyOk);
    Answer("  Renamed  ");
    EXPECT_EQ(StepOf("{A}", 0).Text, "Renamed");

    // Without a several-lines host the one-line question asks, empty allowed.
    View->OnAskLines = nullptr;
    // The note question falls back to OnAsk when OnAskLines is not set. Empty must stay allowed
    // there, since an empty answer is how a note is removed.
    View->StepAction(skNote, 0)();
    EXPECT_FALSE(Seen.Questions.last().Lines);
    EXPECT_TRUE(Seen.Questions.last().EmptyOk);
}

TEST_F(ChecklistEditTest, NewStepsGoAfterTheirStepWithABracedGuid)
{
    Show({List("{A}", {}), List("{B}", Steps(2))}, "{A}");
    View->AddStepButton()->click();  // no steps: at the top
    Answer(" First ");
    ASSERT_EQ(StepOf("{A}", 0).Text, "First");
    // The new id is a GUID in braces: 36 characters of hex digits and hyphens between them.
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-Fa-f-]{36}\\}$").match(StepOf("{A}", 0).Id).hasMatch());

    View->ShowChecklist("{B}");
    // With steps present, the button adds at the end, so "Last" lands at index 2. AddStep(0) then
    // inserts after index 0, which puts "Second" at index 1 and pushes "Last" to index 3.
    View->AddStepButton()->click();
    Answer("Last");
    View->AddStep(0);
    Answer("Second");
    EXPECT_EQ(StepOf("{B}", 1).Text, "Second");
    EXPECT_EQ(StepOf("{B}", 3).Text, "Last");
}

// Both lists hold steps with the same ids s1 to s3, so an answer must find its list as well as its
// step. The question is about s2 of {A}, which has moved to index 2 by the time the answer comes
// with {B} on show.
TEST_F(ChecklistEditTest, AnswersFindTheirChecklistAndStepByIdOrDoNothing)
{
    Show({List("{A}", Steps(3)), List("{B}", Steps(3))}, "{A}");
    View->StepAction(skText, 1)();
    const Question asked = Seen.Questions.takeLast();
    View->MoveStep(1, 2);
    View->ShowChecklist("{B}");
    asked.Answer("Changed");
    EXPECT_EQ(StepOf("{A}", 2).Text, "Changed");
    EXPECT_EQ(StepOf("{B}", 1).Text, "Step text 2");

    // A menu action for a step that was deleted meanwhile does nothing.
    View->ShowStepMenu(0, {});
    const QList<TCheckAction> menu = Seen.Actions;
    const QStringList captions = Seen.Captions;
    // Takes s1 out by writing to the profile directly, without telling the view, so the open menu
    // still holds actions for a step that no longer exists.
    TChecklist without = Profile.Checklists[1];
    without.Steps.removeFirst();
    Profile.Checklists[1] = without;
    // Besides the order of the steps, the change count must stay the same: an action that finds no
    // step must not report a change either.
    const int changed = Seen.Changed;
    menu[captions.indexOf("Move down")]();
    menu[captions.indexOf("Change the text...")]();
    EXPECT_EQ(Seen.Changed, changed);
    EXPECT_EQ(StepIds("{B}"), QStringList({"s2", "s3"}));
}

// ---- links and websites -------------------------------------------------------------------------

TEST_F(ChecklistEditTest, ACopiedWorkbookLinkPastesItselfOnceIntoAnotherStep)
{
    TCheckStep first = Step("s1", "One");
    TDocRef book = Ref("d/budget.xlsx");
    // The quote in the sheet name tests the escaping: the copied text puts the name in quotes and
    // doubles the one inside, so Q'1 becomes 'Q''1'.
    book.Sheet = "Q'1";
    book.Cell = "B2";
    first.Links = {book};
    Show({List("{A}", {first, Step("s2", "Two")})}, "{A}");
    // Gives the link a path on this computer, without which no text could be put on the clipboard.
    Seen.Paths.insert("d/budget.xlsx", "/srv/d/budget.xlsx");
    View->OnPickSheet = [](const TDocRef&, const QPointF&, std::function<void(const QString&, const QString&)>) {};

    View->ShowLinkMenu(0, 0, {});
    ASSERT_TRUE(Choose("Copy this link (to paste into another step)"));
    EXPECT_EQ(ClipboardText(), "/srv/d/budget.xlsx#'Q''1'!B2");
    EXPECT_EQ(Seen.Statuses.last(),
              "Copied the link to budget.xlsx. Open another step's ... menu and pick \"Paste link\".");

    View->ShowStepMenu(1, {});
    ASSERT_TRUE(Choose("Paste link: budget.xlsx"));
    ASSERT_EQ(StepOf("{A}", 1).Links.size(), 1);
    EXPECT_EQ(StepOf("{A}", 1).Links[0].RelPath, "d/budget.xlsx");
    EXPECT_EQ(StepOf("{A}", 1).Links[0].Sheet, "Q'1");
    EXPECT_GT(StepOf("{A}", 1).Links[0].At, 0);
    EXPECT_TRUE(Seen.MadeFrom.isEmpty());  // the kept link, not one made again
    EXPECT_EQ(Seen.Statuses.last(), "The link is now in step 2.");

    // Pasting a second time is still offered but adds nothing; the status says why.
    View->ShowStepMenu(1, {});
    ASSERT_TRUE(ChooseStarting("Paste link: "));
    EXPECT_EQ(Seen.Statuses.last(), "Step 2 has that link already.");
    EXPECT_EQ(StepOf("{A}", 1).Links.size(), 1);

    // Another sheet of the same workbook is another link.
    TDocRef other = book;
    // Only the sheet differs from the link the step already has, and that is enough for it not to
    // count as a duplicate.
    other.Sheet = "Q2";
    SetCopiedLink(other, "budget.xlsx", QString());
    View->ShowStepMenu(1, {});
    ASSERT_TRUE(ChooseStarting("Paste link: "));
    EXPECT_EQ(StepOf("{A}", 1).Links.size(), 2);
}

// No path is registered for this link, so copying its path fails with an error. Copying the link
// itself still works, because it is kept inside the program and leaves the clipboard text alone.
TEST_F(ChecklistEditTest, ALinkNotOnThisComputerLeavesTheClipboardAndStillPastes)
{
    TCheckStep first = Step("s1", "One");
    first.Links = {Ref("d/e/manual.pdf")};
    Show({List("{A}", {first, Step("s2", "Two")})}, "{A}");
    CopyText("kept");
    View->ShowLinkMenu(0, 0, {});
    ASSERT_TRUE(Choose("Copy file path"));
    EXPECT_EQ(Seen.Statuses.last(), "! That link is not found on this computer, so there is no path to copy.");
    ASSERT_TRUE(Choose("Copy this link (to paste into another step)"));
    EXPECT_EQ(ClipboardText(), "kept");
    View->ShowStepMenu(1, {});
    ASSERT_TRUE(Choose("Paste link: manual.pdf"));
    EXPECT_EQ(StepOf("{A}", 1).Links.value(0).RelPath, "d/e/manual.pdf");
}

TEST_F(ChecklistEditTest, PastedTextsBecomeLinksWebsitesOrAnError)
{
    Show({List("{A}", Steps(1))}, "{A}");
    struct Case {
        QString Clipboard;
        QString Made;    // the path the host was asked to make a link of
        QString Sheet, Cell;
        QString Web;
        QString Status;
    };
    // The cases build on each other in one step: the last is refused because the case before it
    // added the same address, and the host name is compared without regard to case. The first
    // shows the cell being tidied, from "=A 1" to "A1", and the second the surrounding quotes
    // being dropped.
    const Case cases[] = {
        {"/srv/d/book.xlsx#Sheet1!=A 1", "/srv/d/book.xlsx", "Sheet1", "A1", "", "The link is now in step 1."},
        {"\"/srv/d/reports/\"", "/srv/d/reports/", "", "", "", "The link is now in step 1."},
        {"www.example.com/help", "", "", "", "https://www.example.com/help", "The website is now in step 1."},
        {"https://WWW.example.com/help", "", "", "", "", "Step 1 has that website already."},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the list compared below holds just the path this case asked
        // for.
        Seen.MadeFrom.clear();
        CopyText(c.Clipboard);
        View->ShowStepMenu(0, {});
        ASSERT_TRUE(ChooseStarting("Paste link: ")) << c.Clipboard.toStdString();
        EXPECT_EQ(Seen.Statuses.last(), c.Status);
        if (!c.Made.isEmpty()) {
            EXPECT_EQ(Seen.MadeFrom, QStringList({c.Made}));
            EXPECT_EQ(StepOf("{A}", 0).Links.last().Sheet, c.Sheet);
            EXPECT_EQ(StepOf("{A}", 0).Links.last().Cell, c.Cell);
        }
        if (!c.Web.isEmpty()) {
            EXPECT_EQ(StepOf("{A}", 0).Webs.last().Url, c.Web);
        }
    }
    // The two paths gave one link each; the website cases added none.
    EXPECT_EQ(StepOf("{A}", 0).Links.size(), 2);
    EXPECT_TRUE(StepOf("{A}", 0).Links[1].IsFolder);

    CopyText("nothing to see");
    View->ShowStepMenu(0, {});
    EXPECT_FALSE(ChooseStarting("Paste link: "));
}

TEST_F(ChecklistEditTest, WorkbookLinksOpenAtTheStartAndChangeTheirSheet)
{
    TCheckStep first = Step("s1", "One");
    TDocRef book = Ref("d/b.xlsx");
    book.Sheet = "Q1";
    book.Cell = "C3";
    first.Links = {book};
    Show({List("{A}", {first})}, "{A}");
    std::function<void(const QString&, const QString&)> chosen;
    // Holds on to the view's callback instead of calling it, so the test can give the chosen sheet
    // and cell itself, as a picker would later.
    View->OnPickSheet = [&](const TDocRef&, const QPointF&, std::function<void(const QString&, const QString&)> c) {
        chosen = c;
    };
    View->ShowLinkMenu(0, 0, {});
    ASSERT_TRUE(Choose("Open at the start this time"));
    ASSERT_EQ(Seen.Opened.size(), 1);
    // The link passed to the host has its sheet and cell blanked, which makes it open at the
    // start.
    EXPECT_TRUE(Seen.Opened[0].Sheet.isEmpty() && Seen.Opened[0].Cell.isEmpty());
    ASSERT_TRUE(Choose("Change the sheet and cell it opens at..."));
    ASSERT_TRUE(chosen);
    chosen("Totals", "D4");
    EXPECT_EQ(StepOf("{A}", 0).Links[0].Sheet, "Totals");
    EXPECT_EQ(Seen.Statuses.last(), "The link now opens at sheet Totals, cell D4.");
    View->ShowLinkMenu(0, 0, {});
    ASSERT_TRUE(Choose("Change the sheet and cell it opens at..."));
    // A cell without a sheet means nothing, so "D4" is dropped and the link goes back to opening
    // at the start.
    chosen("", "D4");
    EXPECT_TRUE(StepOf("{A}", 0).Links[0].Cell.isEmpty());
    EXPECT_EQ(Seen.Statuses.last(), "The link opens the workbook at the start again.");
}

TEST_F(ChecklistEditTest, WebsiteQuestionsTakeOnlyWebAddressesAndAskTheNameAfterwards)
{
    TCheckStep first = Step("s1", "One");
    first.Webs = {{"https://old.example.com/", "Old"}};
    Show({List("{A}", {first})}, "{A}");

    View->StepAction(skWebsite, 0)();
    EXPECT_EQ(Seen.Questions.last().Prompt,
              "Website address for step 1 (for example www.example.com; a pasted file or folder path works too):");
    // The question for a new website also takes a path and turns it into a link, here a folder
    // because of the trailing slash. The question for changing a website, further down, refuses a
    // path.
    Answer("/srv/d/reports/");  // a new website: a path makes a link
    EXPECT_EQ(Seen.MadeFrom, QStringList({"/srv/d/reports/"}));
    EXPECT_TRUE(StepOf("{A}", 0).Links.value(0).IsFolder);

    // Another scheme, a script address and text without a dot are each refused with the same
    // error, and the step keeps its one website.
    for (const QString& bad : {QStringLiteral("ftp://files.example.com"), QStringLiteral("javascript:alert(1)"),
                               QStringLiteral("no dots")}) {
        View->StepAction(skWebsite, 0)();
        Answer(bad);
        EXPECT_EQ(Seen.Statuses.last(), "! " + NotWebsiteText());
    }
    EXPECT_EQ(StepOf("{A}", 0).Webs.size(), 1);

    View->StepAction(skWebsite, 0)();
    Answer("Docs.Example.com/start");
    EXPECT_TRUE(Seen.Questions.isEmpty());  // the name is asked after this question closed
    QCoreApplication::processEvents();
    ASSERT_EQ(Seen.Questions.size(), 1);
    EXPECT_EQ(Seen.Questions[0].Prompt, "Name to show for Docs.Example.com (empty shows the site's name):");
    EXPECT_EQ(Seen.Questions[0].Text, "Docs.Example.com");
    EXPECT_TRUE(Seen.Questions[0].EmptyOk);
    // A name that equals the site's name apart from case is stored as empty.
    Answer("docs.example.COM");
    EXPECT_EQ(StepOf("{A}", 0).Webs.last(), (TWebLink{"https://Docs.Example.com/start", ""}));

    // Changing: a path is no website; a website its step lost meanwhile is appended.
    View->ShowWebMenu(0, 0, {});
    ASSERT_TRUE(Choose("Change the address or name..."));
    EXPECT_EQ(Seen.Questions.last().Text, "https://old.example.com/");
    Answer("/srv/d/x.txt");
    EXPECT_EQ(Seen.Statuses.last(), "! " + NotWebsiteText());
    View->ShowWebMenu(0, 0, {});
    ASSERT_TRUE(Choose("Change the address or name..."));
    Answer("https://new.example.com/");
    QCoreApplication::processEvents();
    EXPECT_EQ(Seen.Questions.last().Text, "Old");
    // The website is taken out while its name question is still open. The answer then finds
    // nothing to change and appends the website, so it ends up after Docs.Example.com and not in
    // its old first place.
    View->ShowWebMenu(0, 0, {});
    ASSERT_TRUE(Choose("Take this link out"));
    Answer("New");
    EXPECT_EQ(StepOf("{A}", 0).Webs, (QList<TWebLink>{{"https://Docs.Example.com/start", ""},
                                                      {"https://new.example.com/", "New"}}));
}

// ---- pictures -----------------------------------------------------------------------------------

TEST_F(ChecklistEditTest, PictureFilesAreCheckedAndStoredUnderTheirNewNames)
{
    Show({List("{A}", Steps(1))}, "{A}");
    const QString dir = Env.Path("pictures");
    QDir().mkpath(dir);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir + "/a.bmp"));
    ASSERT_TRUE(image.save(dir + "/b.jpeg", "JPEG"));
    ASSERT_TRUE(image.save(dir + "/c.png"));
    // A one-pixel GIF: Qt reads GIF but does not write it.
    WriteFileBytes(dir + "/d.gif",
                   QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002"
                                       "024401003b"));
    WriteFileBytes(dir + "/e.txt", "hello");

    struct Case {
        QString File;
        QString Ending;  // of the stored name; empty: refused
    };
    // The stored ending may differ from the file's own: BMP and GIF become .png, and .jpeg becomes
    // .jpg. The text file must be refused.
    const Case cases[] = {{"a.bmp", ".png"}, {"b.jpeg", ".jpg"}, {"c.png", ".png"}, {"d.gif", ".png"}, {"e.txt", ""}};
    qint32 count = 0;
    for (const Case& c : cases) {
        Seen.Dialogs.clear();
        Seen.ChosenFile = dir + "/" + c.File;
        View->StepAction(skPictureFile, 0)();
        // The picture is stored in the background, so neither the step nor the status can be
        // checked before this.
        Settle();
        EXPECT_EQ(Seen.Dialogs, QStringList({"open", "Pick a picture for step 1|" + kPictureFilter, "closed"}));
        if (c.Ending.isEmpty()) {
            EXPECT_EQ(Seen.Statuses.last(), "! " + kNotAPicture);
            continue;
        }
        ++count;
        // An ASSERT, because the next line reads the last picture and must not run on an empty
        // list.
        ASSERT_EQ(StepOf("{A}", 0).Images.size(), count) << c.File.toStdString();
        EXPECT_TRUE(StepOf("{A}", 0).Images.last().endsWith(c.Ending)) << c.File.toStdString();
        EXPECT_EQ(Seen.Statuses.last(), "Picture added to step 1.");
    }
    Seen.ChosenFile.clear();  // cancelled
    // A cancelled dialog must leave the change count alone, and the wait below gives a wrong late
    // change the time to show.
    const int changed = Seen.Changed;
    View->StepAction(skPictureFile, 0)();
    Settle();
    EXPECT_EQ(Seen.Changed, changed);
}

// The picture is asked for s2 of {A}. Before the background work is let finish, s2 moves to index
// 0 and {B}, which has a step with the same id, is shown. The picture must still reach s2 of {A},
// and neither step of {B}.
TEST_F(ChecklistEditTest, APictureAnswerLandsInTheChecklistThatAskedEvenAfterAnotherIsShown)
{
    Show({List("{A}", Steps(2)), List("{B}", Steps(2))}, "{A}");
    const QString file = Env.Path("shot.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(file));
    Seen.ChosenFile = file;
    View->StepAction(skPictureFile, 1)();
    View->MoveStep(1, 0);
    View->ShowChecklist("{B}");
    Settle();
    EXPECT_EQ(StepOf("{A}", 0).Id, "s2");
    EXPECT_EQ(StepOf("{A}", 0).Images.size(), 1);
    EXPECT_TRUE(StepOf("{B}", 1).Images.isEmpty());
    EXPECT_TRUE(StepOf("{B}", 0).Images.isEmpty());
}

// With only text on the clipboard the refusal comes at once, so no wait is needed before checking
// it. A real picture is stored in the background and does need one.
TEST_F(ChecklistEditTest, PastingAScreenshotNeedsAPictureOnTheClipboard)
{
    Show({List("{A}", Steps(1))}, "{A}");
    CopyText("text only");
    View->StepAction(skPasteScreenshot, 0)();
    EXPECT_EQ(Seen.Statuses.last(), "! " + kNoClipboardPicture);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QGuiApplication::clipboard()->setImage(image);
    View->StepAction(skPasteScreenshot, 0)();
    Settle();
    EXPECT_EQ(StepOf("{A}", 0).Images.size(), 1);
    EXPECT_TRUE(Seen.Statuses.contains("Screenshot added to step 1."));
}

// ---- the header ---------------------------------------------------------------------------------

TEST_F(ChecklistEditTest, InANarrowColumnTheTitleMovesAboveTheButtonsAndStaysReadable)
{
    Show({List("{A}", Steps(1))}, "{A}");
    auto overlaps = [this] {
        // The title and the buttons can sit in different parent widgets, so their rectangles are
        // mapped to the view's coordinates before they are compared.
        const QRect title(View->TitleLabel()->mapTo(View.get(), QPoint(0, 0)), View->TitleLabel()->size());
        for (QWidget* button : {static_cast<QWidget*>(View->BackButton()), static_cast<QWidget*>(View->MoreButton()),
                                static_cast<QWidget*>(View->HistoryButton()),
                                static_cast<QWidget*>(View->AddStepButton())})
            if (title.intersects(QRect(button->mapTo(View.get(), QPoint(0, 0)), button->size())))
                return true;
        return false;
    };
    // The wide size comes last on purpose: the check after the loop expects the title and the back
    // button to share one row again.
    for (const int width : {280, 340, 900}) {
        View->resize(width, 600);
        QCoreApplication::processEvents();
        EXPECT_GE(View->TitleLabel()->width(), 100) << width;
        EXPECT_FALSE(overlaps()) << width;
        // Looks at the visible buttons outside the body, which are those of the header, and checks
        // that none reaches past the right edge of the view. Buttons on the step cards are left
        // out.
        for (QPushButton* button : View->findChildren<QPushButton*>())
            if (button->isVisible() && button->parentWidget() != View->Body() &&
                !View->Body()->isAncestorOf(button)) {
                EXPECT_LE(button->mapTo(View.get(), QPoint(button->width(), 0)).x(), width) << width;
            }
    }
    // Wide again: one row.
    EXPECT_EQ(View->TitleLabel()->parentWidget(), View->BackButton()->parentWidget());
}
