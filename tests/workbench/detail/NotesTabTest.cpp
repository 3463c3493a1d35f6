/*
 * Exercises the branch-tag and notes part of the computer detail panel, both through its free
 * functions and through a real panel driven by its widgets. Text tables go straight to the
 * functions that place, suggest, insert and propose tags; the panel tests then set text, press
 * buttons and compare the status messages, the box and the stores. The branch store and the
 * computer store are global, so the fixture empties and refills them around each test. A test that
 * wants saved tags in the box writes them to the computer store before it makes the panel, because
 * the panel takes them up when it shows the computer.
 */
#include "workbench/detail/NotesTab.h"

#include "computers/AssetKey.h"
#include "computers/BranchDb.h"
#include "platform/Files.h"
#include "computers/ComputerStore.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "fixtures/FixtureServer.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "workbench/detail/DetailPanel.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the global namespace
// beside QString; inside the anonymous namespace below it would not be found and failures would
// print the string in a form that is hard to read.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;
using pelidor::test::WaitUntil;

namespace {

// Id 1 has a syncro_id and stands for a computer in the RMM; id -3 has just a ScreenConnect key.
// The customer of id 1 has the same name as the branch Acme Dental, which the fix proposals depend
// on.
const char* const kComputers = R"({"computers":[
  {"id":1,"syncro_id":"5501","name":"ACME-01","customer":"Acme Dental"},
  {"id":-3,"name":"SC-ONLY","not_in_syncro":true,"screenconnect_name":"SC-ONLY","screenconnect_key":"ab12-cd34"}]})";

// Goes in front of the second placement. "Placed in: " is 11 characters, so the 17 blanks are a
// fixed part of the expected text and cannot be worked out from the length of that prefix.
const QString kIndent(17, QLatin1Char(' '));

// The cases put the quoted tag and the line break in front of this, so the text starts with a
// blank.
const QString kNoBranch = QStringLiteral(
    " matches no branch. Write it top down like the tree, with > between the parts; the last part is the branch the "
    "computer goes in. Press Fix... and Pelidorion guesses what you meant.");

// Customers > Acme Dental > PCs, Servers, Labs & Co and MyCust, over two computers of
// which one is in the RMM and one only ScreenConnect knows.
class NotesTabTest : public pelidor::test::EnvTest {
protected:
    // Starts from empty stores, since a branch left by another test would change the suggestions
    // and the branch counts. Parent 0 makes a top-level branch, and a child needs the id its
    // parent's AddBranch returned, so parents come first. BackendUrl is cleared after
    // LoadDefaults, which would otherwise have the last word; a test that needs a back end sets
    // its own.
    void SetUp() override
    {
        ResetStores();
        TBranchDb& db = BranchDb();
        Customers = db.AddBranch(0, QStringLiteral("Customers"));
        Acme = db.AddBranch(Customers, QStringLiteral("Acme Dental"));
        db.AddBranch(Acme, QStringLiteral("PCs"));
        Servers = db.AddBranch(0, QStringLiteral("Servers"));
        db.AddBranch(0, QStringLiteral("Labs & Co"));
        db.AddBranch(0, QStringLiteral("MyCust"));
        ComputerStore().Replace(JsonValue::Parse(QByteArray(kComputers)));
        Settings.LoadDefaults();
        Settings.BackendUrl.clear();
    }
    // The order matters: the panel goes first because it holds a pointer to Settings and a
    // callback into this fixture, then background work gets up to 5 seconds to end, and after that
    // the stores are emptied.
    void TearDown() override
    {
        Panel.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        ResetStores();
    }
    static void ResetStores()
    {
        pelidor::testing::ResetComputerStore();
        pelidor::testing::ResetBranchDb();
    }
    // Looks the record up afresh at each call, so an expectation after a save reads what the store
    // holds then and not a pointer taken before it.
    static const JsonValue* Record(int id = 1) { return ComputerStore().Find(id); }

    // Replaces the panel of an earlier call but leaves Statuses alone, so a test that makes a
    // second panel clears the list itself. The events are processed once, so that work queued by
    // showing the computer and the tab has run before the test looks.
    TDetailPanel& NewPanel(int id)
    {
        Panel = std::make_unique<TDetailPanel>(
            nullptr, &Settings, [this](const QString& text, bool isError) { Statuses.append({text, isError}); }, false);
        Panel->resize(560, 900);
        Panel->show();
        Panel->ShowComputer(id);
        Panel->SelectTab(TDetailTab::dtNotes);
        QApplication::processEvents();
        return *Panel;
    }
    QPlainTextEdit* Box() const { return Panel->findChild<QPlainTextEdit*>(QStringLiteral("BranchEdit")); }
    QString Placed() const { return Panel->findChild<QLabel*>(QStringLiteral("BranchPlaced"))->text(); }
    // Compares the caption as the button stores it, with "&" doubled, and also finds hidden
    // buttons. The first exact match wins, so "Save" does not hit "Save tags and description";
    // without a match the result is null.
    QPushButton* Button(const QString& text) const
    {
        for (QPushButton* button : Panel->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    // Asks for visibility relative to the panel, so the answer does not depend on the window
    // really being on the screen. A button that does not exist counts as not shown.
    bool Shows(const QString& text) const
    {
        QPushButton* button = Button(text);
        return button && button->isVisibleTo(Panel.get());
    }
    // The label is recognised by the two openings a proposal message can have, so a new wording of
    // these has to be followed here. It does not look at whether the label is visible.
    QString FixText() const
    {
        for (QLabel* label : Panel->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Did you mean")) ||
                label->text().startsWith(QStringLiteral("Could not guess")))
                return label->text();
        return {};
    }
    QString LastStatus() const { return Statuses.isEmpty() ? QString() : Statuses.last().first; }
    // Searches the whole list, as another message may arrive after the one a test waits for.
    bool SawStatusStarting(const QString& start) const
    {
        for (const auto& status : Statuses)
            if (status.first.startsWith(start))
                return true;
        return false;
    }
    // Saving notes is the one PUT these tests expect, so the reads a panel makes while loading do
    // not disturb the count.
    static int NotesSent(const pelidor::test::FixtureServer& server)
    {
        int count = 0;
        for (const auto& request : server.Requests())
            count += request.Method == QStringLiteral("PUT") ? 1 : 0;
        return count;
    }
    // Branch tags are saved with the branch store's file, so failing that file is enough to make
    // both Save and "Use this" report an EFileError.
    static void BreakSaving() { SetFailingSave(TBranchDb::FileName()); }

    // Ids as AddBranch gave them; FixProposals compares Acme with the parent proposed for a new
    // branch.
    qint32 Customers = 0;
    qint32 Acme = 0;
    qint32 Servers = 0;
    TAppSettings Settings;
    // Declared after Settings, which it points to, but before Statuses, which its callback fills.
    // Members die in reverse order, so Statuses would go first; the reset in TearDown keeps the
    // callback from meeting a dead list.
    std::unique_ptr<TDetailPanel> Panel;
    // The message and whether it was reported as an error, in order of arrival.
    QList<std::pair<QString, bool>> Statuses;
};

// Text is what stands in the box and Shown what was last saved. When they differ the "not saved
// yet" line is added, as for "  Servers ;" against an empty saved text. At most one problem is
// told: with an old-form tag and an unplaced one together, the unplaced one gets the line.
TEST_F(NotesTabTest, PlacementLinesAndWhenFixShows)
{
    const struct {
        const char* Name;
        const char* Text;
        const char* Shown;
        QString Line;
        bool Fix;
    } cases[] = {
        {"empty", "", "", QStringLiteral("In no branch yet."), false},
        {"two placements", "Servers\nCustomers > Acme Dental", "Servers; Customers > Acme Dental",
         QStringLiteral("Placed in: Servers\n") + kIndent + QStringLiteral("Customers > Acme Dental"), false},
        {"old form", "Acme Dental:Customers", "Acme Dental:Customers",
         QStringLiteral("Placed in: Customers > Acme Dental\n\"Acme Dental:Customers\" is in the old form, read from "
                        "the right. Fix... writes it top down like the tree."),
         true},
        {"unplaced wins over old form", "Acme Dental:Customers; Nowhere", "Acme Dental:Customers; Nowhere",
         QStringLiteral("Placed in: Customers > Acme Dental\n\"Nowhere\"") + kNoBranch, true},
        {"nothing placed", "Nowhere", "Nowhere", QStringLiteral("Placed in: nothing yet.\n\"Nowhere\"") + kNoBranch,
         true},
        {"not saved", "  Servers ;", "", QStringLiteral("Placed in: Servers\n(not saved yet: press Save or Ctrl+Enter)"),
         false},
        {"an ampersand once", "Labs & Co", "Labs & Co", QStringLiteral("Placed in: Labs & Co"), false},
    };
    for (const auto& c : cases) {
        const TPlacementView view =
            BranchPlacementView(BranchDb(), QString::fromUtf8(c.Text), Record(), QString::fromUtf8(c.Shown));
        EXPECT_EQ(view.Text, c.Line) << c.Name;
        // A problem text is what brings up the Fix button, so the table checks that flag here and
        // the panel part below checks the button itself.
        EXPECT_EQ(!view.Problem.isEmpty(), c.Fix) << c.Name;
    }

    // The panel shows the line and the Fix button for the stored tags.
    ComputerStore().SetBranchTags(1, QStringLiteral("Acme Dental:Customers"));
    NewPanel(1);
    EXPECT_TRUE(Placed().startsWith(QStringLiteral("Placed in: Customers > Acme Dental\n\"Acme Dental:Customers\"")));
    EXPECT_TRUE(Shows(QStringLiteral("Fix...")));
    // "Servers" is a proper placement, so the Fix button goes away at once, while the stored tags
    // are still the old-form ones and the line says so.
    Box()->setPlainText(QStringLiteral("Servers"));
    EXPECT_FALSE(Shows(QStringLiteral("Fix...")));
    EXPECT_EQ(Placed(), QStringLiteral("Placed in: Servers\n(not saved yet: press Save or Ctrl+Enter)"));
}

// The part after the last separator is matched anywhere in a name and in any case: "Cust" finds
// MyCust as well as Customers. Behind a ">" the placeholders come before the branches, at the
// start of a tag after them. With nothing typed exactly four names are expected: of the six
// branches, PCs and Servers, the last by alphabet, are left out.
TEST_F(NotesTabTest, SuggestionsFollowTheTagBeingTyped)
{
    const struct {
        const char* Text;
        QStringList Names;
    } cases[] = {
        {"Customers > Cust", {"[%Customer%]", "Customers", "MyCust"}},
        {"Servers\nCUST", {"Customers", "MyCust", "[%Customer%]"}},
        {"Customers > ", {"[%Customer%]", "[%FormFactor%]", "[%Manufacturer%]", "[%Model%]"}},
        {"Servers; ", {"Acme Dental", "Customers", "Labs & Co", "MyCust"}},
        {"Servers > customers", {}},  // the name typed whole is not offered
    };
    for (const auto& c : cases)
        EXPECT_EQ(BranchSuggestions(BranchDb(), QString::fromUtf8(c.Text)), c.Names) << c.Text;
}

// A suggestion replaces the part being typed, so "Customers > Ac" loses its "Ac"; a pick is
// inserted at the caret and replaces nothing. Both add the blank that ">" or ";" wants and none
// after ":" or a line break.
TEST_F(NotesTabTest, SuggestionsAndPicksGoWhereTheTagWantsThem)
{
    const struct {
        const char* Text;
        const char* Name;
        const char* Result;
    } suggestions[] = {
        {"Customers > Ac", "Acme Dental", "Customers > Acme Dental"},
        {"Customers >", "Acme Dental", "Customers > Acme Dental"},
        {"PCs:Cu", "Customers", "PCs:Customers"},
        {"Servers;Cu", "Customers", "Servers; Customers"},
        {"Servers\nCu", "Customers", "Servers\nCustomers"},
    };
    for (const auto& c : suggestions)
        EXPECT_EQ(InsertSuggestion(QString::fromUtf8(c.Text), QString::fromUtf8(c.Name)), QString::fromUtf8(c.Result))
            << c.Text;

    // Pos -1 means the end of the text. In "Customers  " the caret is at 11 behind a whole name,
    // so " > PCs" with its 6 characters is added and the caret ends at 17. In the last row the
    // text after the caret stays and the caret stops at 15, before the line break.
    const struct {
        const char* Text;
        int Pos;
        const char* Result;
        int Caret;
    } picks[] = {
        {"Servers\n", 8, "Servers\nPCs", 11},
        {"Customers  ", 11, "Customers   > PCs", 17},
        {"Servers:", 8, "Servers:PCs", 11},
        {"Servers;", -1, "Servers; PCs", 12},
        {"Customers >\nX", 11, "Customers > PCs\nX", 15},
    };
    for (const auto& c : picks) {
        // Starts at a value no row expects, so a function that leaves the caret unset fails the
        // check.
        int caret = -1;
        EXPECT_EQ(InsertPicked(QString::fromUtf8(c.Text), c.Pos, QStringLiteral("PCs"), caret),
                  QString::fromUtf8(c.Result))
            << c.Text;
        EXPECT_EQ(caret, c.Caret) << c.Text;
    }

    // In the panel: the caption doubles "&" for Qt, the Pick rows show it once.
    NewPanel(1);
    Box()->setPlainText(QStringLiteral("Customers > Labs"));
    QPushButton* suggestion = Button(QStringLiteral("Labs && Co"));
    ASSERT_NE(suggestion, nullptr);
    EXPECT_FALSE(suggestion->isHidden());
    suggestion->click();
    EXPECT_EQ(Box()->toPlainText(), QStringLiteral("Customers > Labs & Co"));

    Box()->setPlainText(QStringLiteral("Customers"));
    // textCursor() returns a copy, so the moved cursor has to be set back. Position 9 is the end
    // of "Customers"; setPlainText leaves the caret at the start.
    QTextCursor cursor = Box()->textCursor();
    cursor.setPosition(9);
    Box()->setTextCursor(cursor);
    Button(QStringLiteral("Pick \u25BE"))->click();
    // Asks for a list without a name, so it relies on the Pick list being the first QListWidget
    // found in the panel.
    auto* list = Panel->findChild<QListWidget*>();
    ASSERT_FALSE(list->isHidden());
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("[%Customer%]   the computer's customer"));
    const QList<QListWidgetItem*> labs = list->findItems(QStringLiteral("Labs & Co   (branch)"), Qt::MatchExactly);
    ASSERT_EQ(labs.size(), 1);
    // Emits the signal directly, which needs no row position or mouse event.
    list->itemClicked(labs[0]);
    EXPECT_EQ(Box()->toPlainText(), QStringLiteral("Customers > Labs & Co"));
    // 9 for "Customers", 3 for " > " and 9 for "Labs & Co" make 21, the end of the inserted name.
    EXPECT_EQ(Box()->textCursor().position(), 21);
    EXPECT_TRUE(list->isHidden());
}

// Runs the same save twice, first against the fixture server and then with the address "demo",
// where nothing may be sent and the text must turn up in the notes file. The stores are not reset
// between the two rounds.
TEST_F(NotesTabTest, NotesOfAnRmmComputerGoThroughTheBackEndOthersStayOnThisPc)
{
    pelidor::test::FixtureServer server;
    server.On(QStringLiteral("PUT"), QStringLiteral("/api/v1/computers/1/notes"),
              pelidor::test::FixtureAnswer::Json(200, "{}"));
    InstallLocalBackend();
    for (const bool standalone : {false, true}) {
        SCOPED_TRACE(standalone ? "standalone" : "server");
        Settings.BackendUrl = standalone ? QStringLiteral("demo") : server.BaseUrl();
        // The request counts below are per round, so those of the round before have to go.
        server.ClearRequests();

        NewPanel(1);
        // The round before ended with "Saved tags and description on this PC", which would satisfy
        // the wait below before this save had done anything.
        Statuses.clear();
        // Comma and semicolon both separate tags, and a repeat in another case is dropped in
        // favour of the first spelling, so this becomes "backup, nas". The blank lines around the
        // description are cut as well.
        Panel->findChild<QLineEdit*>(QStringLiteral("TagsEdit"))->setText(QStringLiteral("backup, nas; Backup"));
        Panel->findChild<QPlainTextEdit*>(QStringLiteral("DescMemo"))->setPlainText(QStringLiteral("\n  \nNew disk.\n\n"));
        Button(QStringLiteral("Save tags and description"))->click();
        // The custom fields read at the same time may report after the save.
        ASSERT_TRUE(WaitUntil([this] { return SawStatusStarting(QStringLiteral("Saved tags and description")); }));
        EXPECT_EQ(JStr(Record(), u"description"), QStringLiteral("New disk."));
        EXPECT_EQ(Panel->findChild<QLineEdit*>(QStringLiteral("TagsEdit"))->text(), QStringLiteral("backup, nas"));
        if (standalone) {
            EXPECT_EQ(NotesSent(server), 0);
            EXPECT_TRUE(pelidor::test::ReadFileBytes(NotesFilePath(false)).contains("New disk."));
        } else {
            ASSERT_EQ(NotesSent(server), 1);
            for (const auto& request : server.Requests())
                if (request.Method == QStringLiteral("PUT")) {
                    EXPECT_EQ(request.Path, QStringLiteral("/api/v1/computers/1/notes"));
                    EXPECT_EQ(request.BodyText(), QStringLiteral(R"({"tags":["backup","nas"],"description":"New disk."})"));
                }
        }
        TAssetNote note;
        // Notes of a computer in the RMM do not go into the branch store, whichever mode is on.
        EXPECT_FALSE(BranchDb().NoteOf(AssetKeyOf(*Record()), note));

        // A computer only ScreenConnect knows keeps its notes here, in either mode.
        NewPanel(-3);
        Panel->findChild<QLineEdit*>(QStringLiteral("TagsEdit"))->setText(QStringLiteral("front desk"));
        Statuses.clear();
        Button(QStringLiteral("Save tags and description"))->click();
        // Checked without waiting: a save that stays on this PC has reported by the time click()
        // returns.
        EXPECT_TRUE(SawStatusStarting(QStringLiteral("Saved tags and description on this PC")));
        ASSERT_TRUE(BranchDb().NoteOf(AssetKeyOf(*Record(-3)), note));
        EXPECT_EQ(note.Tags, QStringList{QStringLiteral("front desk")});
        // In the server round the 1 is still the PUT for computer 1; this save must not add
        // another.
        EXPECT_EQ(NotesSent(server), standalone ? 0 : 1);
    }
}

// Goes from no guess, which leaves Line empty, through a text where one tag can be mended and the
// other is kept as typed, to a proposal that needs a new branch.
TEST_F(NotesTabTest, FixProposals)
{
    TFixProposal fix = ProposeBranchFix(BranchDb(), QStringLiteral("Qqq > Zzz"), Record());
    EXPECT_TRUE(fix.Line.isEmpty());
    EXPECT_EQ(fix.Message,
              QStringLiteral("Could not guess what \"Qqq > Zzz\" was meant to be. Write the path top down like the "
                             "tree, with > between the parts and the branch the computer goes in last, for example "
                             "Customers > [%Customer%] > Main-Office. Pick \u25BE lists the branch names."));

    fix = ProposeBranchFix(BranchDb(), QStringLiteral("Acme Dental:Customers; Qqq > Zzz"), Record());
    EXPECT_EQ(fix.Line, QStringLiteral("Customers > Acme Dental; Qqq > Zzz"));
    EXPECT_EQ(fix.Message, QStringLiteral("Did you mean:  Customers > Acme Dental; Qqq > Zzz\n"
                                          "This puts the computer in: Customers > Acme Dental.\n"
                                          "Written top down, like the tree.\n"
                                          "Still no guess for \"Qqq > Zzz\"."));
    EXPECT_TRUE(fix.NewNames.isEmpty());

    // Two tags that differ only in case ask for one new branch, named by the first spelling. "Acme
    // Dental" is the computer's customer, so the proposal writes it as [%Customer%], and the typed
    // line break becomes "; ".
    fix = ProposeBranchFix(BranchDb(), QStringLiteral("Customers > Acme Dental > Imaging\nCustomers > Acme Dental > IMAGING"),
                           Record());
    EXPECT_EQ(fix.NewNames, QStringList{QStringLiteral("Imaging")});
    // Belongs to NewNames by position: the branch "Imaging" is to be made under the existing Acme
    // branch.
    EXPECT_EQ(fix.NewParents, QList<qint32>{Acme});
    EXPECT_EQ(fix.Message,
              QStringLiteral("Did you mean:  Customers > [%Customer%] > Imaging; Customers > [%Customer%] > IMAGING\n"
                             "There is no branch \"Imaging\" yet: it is made under Customers > Acme Dental."));

    // In the panel: no proposal gives "Close" and no "Use this".
    NewPanel(1);
    Box()->setPlainText(QStringLiteral("Qqq > Zzz"));
    Button(QStringLiteral("Fix..."))->click();
    EXPECT_TRUE(FixText().startsWith(QStringLiteral("Could not guess what ")));
    EXPECT_TRUE(Shows(QStringLiteral("Close")));
    EXPECT_FALSE(Shows(QStringLiteral("Use this")));
    Box()->setPlainText(QStringLiteral("Qqq > Zzzz"));  // any edit closes the box
    EXPECT_FALSE(Shows(QStringLiteral("Close")));
}

// "Use this" saves at once, so undo has to restore three things: the stored tags, the text as
// typed and the number of branches. In the first row the typed text was never saved and shows as
// unsaved again; in the second, saved and typed text are equal and the note must not appear.
TEST_F(NotesTabTest, UndoRightAfterUseThisLeavesNoTrace)
{
    const struct {
        const char* Name;
        const char* Saved;
        const char* Typed;
        const char* Use;
        const char* Status;
        bool NotSavedAfterUndo;
    } cases[] = {
        {"a new branch", "Servers", "Customers > Acme Dental > Imaging", "Make the branch and use this",
         "Made the new branch and fixed the branch tags. Undo fix puts them back.", true},
        {"an old-form tag", "Acme Dental:Customers", "Acme Dental:Customers", "Use this",
         "Fixed the branch tags. Undo fix puts them back.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ComputerStore().SetBranchTags(1, QString::fromUtf8(c.Saved));
        // Taken before the fix, so a branch that undo leaves behind shows up as a difference.
        const int branches = BranchDb().Count();
        NewPanel(1);
        Box()->setPlainText(QString::fromUtf8(c.Typed));
        Button(QStringLiteral("Fix..."))->click();
        ASSERT_TRUE(Shows(QString::fromUtf8(c.Use)));
        Button(QString::fromUtf8(c.Use))->click();
        EXPECT_EQ(LastStatus(), QString::fromUtf8(c.Status));
        EXPECT_TRUE(Shows(QStringLiteral("Undo fix")));
        EXPECT_FALSE(Placed().contains(QStringLiteral("not saved")));

        Button(QStringLiteral("Undo fix"))->click();
        EXPECT_EQ(LastStatus(), QStringLiteral("Put the branch tags back as they were before Fix."));
        EXPECT_EQ(BranchDb().Count(), branches);
        EXPECT_EQ(JStr(Record(), u"branch_tags"), QString::fromUtf8(c.Saved));
        EXPECT_EQ(Box()->toPlainText(), QString::fromUtf8(c.Typed));
        EXPECT_EQ(Placed().contains(QStringLiteral("(not saved yet: press Save or Ctrl+Enter)")), c.NotSavedAfterUndo);
        EXPECT_FALSE(Shows(QStringLiteral("Undo fix")));
    }
}

TEST_F(NotesTabTest, AFailedSaveKeepsTheTypedTagsAndClaimsNoSuccess)
{
    ComputerStore().SetBranchTags(1, QStringLiteral("Servers"));
    NewPanel(1);
    // Ctrl+Enter saves; plain Enter is a new line.
    Box()->setPlainText(QStringLiteral("Servers\nMyCust"));
    // Sent straight to the box, which needs no keyboard focus and is handled before sendEvent
    // returns.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(Box(), &enter);
    EXPECT_EQ(LastStatus(), QStringLiteral("Saved branch tags"));
    // The store joins the tags with "; ", while the box keeps the lines as they were typed.
    EXPECT_EQ(JStr(Record(), u"branch_tags"), QStringLiteral("Servers; MyCust"));
    EXPECT_EQ(Box()->toPlainText(), QStringLiteral("Servers\nMyCust"));

    // Comes after a save that worked, so the failures below are due to this and not to the setup.
    BreakSaving();
    Box()->setPlainText(QStringLiteral("Servers\nCustomers > Acme Dental"));
    Button(QStringLiteral("Save"))->click();
    EXPECT_EQ(Statuses.last(), std::make_pair(QStringLiteral("Could not save the branch tags: EFileError"), true));
    ComputerStore().ComputerChanged(1);  // a redraw keeps what was typed
    EXPECT_EQ(Box()->toPlainText(), QStringLiteral("Servers\nCustomers > Acme Dental"));
    EXPECT_TRUE(Placed().endsWith(QStringLiteral("(not saved yet: press Save or Ctrl+Enter)")));

    // "Use this" whose save fails says nothing of success and offers no undo of a save that did not happen.
    Box()->setPlainText(QStringLiteral("Acme Dental:Customers"));
    Button(QStringLiteral("Fix..."))->click();
    // Leaves just what "Use this" reports, so the count of 1 proves that no success message comes
    // with the error.
    Statuses.clear();
    Button(QStringLiteral("Use this"))->click();
    EXPECT_EQ(Statuses.size(), 1);
    EXPECT_EQ(LastStatus(), QStringLiteral("Could not save the branch tags: EFileError"));
    EXPECT_FALSE(SawStatusStarting(QStringLiteral("Fixed")));
    EXPECT_FALSE(Shows(QStringLiteral("Undo fix")));
    // The proposed text stays in the box although it was not stored, so the user can press Save
    // again.
    EXPECT_EQ(Box()->toPlainText(), QStringLiteral("Customers > Acme Dental"));
    EXPECT_TRUE(Placed().endsWith(QStringLiteral("(not saved yet: press Save or Ctrl+Enter)")));
}

}  // namespace
