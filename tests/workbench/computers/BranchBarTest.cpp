/*
 * Drives the branch bar as a user would and checks what it says, asks and changes. A test fills
 * the process-wide computer store and branch database, types a text, clicks, and then reads the
 * status text, the question or the stored branches. Larger steps stop at a question, and only an
 * answer through BranchAskClick carries them out. The first fixture runs the bar alone, with
 * callbacks that write into fixture fields; the second runs it inside the main form over demo
 * data. Both stores outlive a test, so the fixtures reset what they use before and after.
 */
#include "workbench/computers/BranchBar.h"

#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "platform/Files.h"
#include "computers/BranchDb.h"
#include "computers/ComputerStore.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "platform/Errors.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/TestRecords.h"
#include "support/WindowState.h"
#include "workbench/computers/ComputerTree.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/TreeModel.h"
#include "workbench/Workbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

// Makes a failed comparison print a QString as quoted text. It stands outside the namespaces below
// because googletest finds PrintTo through the namespace of the argument's type, and QString lives
// in the global one.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;

namespace {

// One computer per customer and model; ids count up from 1, each with an RMM id.
QByteArray Computers(const QStringList& customers, const QStringList& models = {QStringLiteral("OptiPlex")})
{
    // The JSON is put together as plain text and the values go in unescaped, so a customer or
    // model given here must not hold a quote or a backslash.
    QByteArray list = "{\"computers\":[";
    int id = 0;
    for (const QString& customer : customers)
        for (const QString& model : models) {
            ++id;
            if (id > 1)
                list += ',';
            // The last arg call fills %3 and %4 in one pass, so a percent sign in a customer name
            // is not taken for a place marker. With customers Acme and Berg and models M1 to M3,
            // Berg M1 becomes id 4, syncro_id "9004" and name "PC-4".
            list += QStringLiteral(R"({"id":%1,"syncro_id":"%2","name":"PC-%1","customer":"%3","model":"%4"})")
                        .arg(id)
                        .arg(9000 + id)
                        .arg(customer, model)
                        .toUtf8();
        }
    return list + "]}";
}

// Holds what the bar works on (settings, tree state) and what its callbacks leave behind (status,
// reported error, number of saves and tree builds). A test sets up the stores and the Tree first,
// then calls NewBar, then types and clicks.
class BranchBarTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override
    {
        ResetStores();
        Settings.LoadDefaults();
    }
    // The bar goes first, so that no live widget is left over stores that have just been emptied.
    void TearDown() override
    {
        Bar.reset();
        ResetStores();
    }
    static void ResetStores()
    {
        pelidor::testing::ResetComputerStore();
        pelidor::testing::ResetBranchDb();
    }
    // Builds a new bar over the fixture's own Settings and Tree and drops the one before, so a
    // test can call it repeatedly. The default width gives every row room on one line; the exact
    // heights expected in the rows test rest on that.
    TBranchBar& NewBar(int width = 2000)
    {
        TBranchBarHost host;
        host.Status = [this](const QString& text, bool isError) {
            StatusText = text;
            StatusIsError = isError;
        };
        host.ReportError = [this](const QString& what, const std::exception& e) {
            Reported = what + QStringLiteral(": ") + ExceptionMessage(e);
        };
        host.Settings = &Settings;
        host.SaveSettings = [this] { ++Saves; };
        host.BuildTree = [this] { ++Builds; };
        host.Tree = &Tree;
        Bar = std::make_unique<TBranchBar>(nullptr, host);
        Bar->resize(width, Bar->height());
        Bar->show();
        // Lets the pending show and resize events run, so that geometry read by a test is the laid
        // out one.
        QApplication::processEvents();
        return *Bar;
    }
    // Parent 0 stands for the top level. The id returned is what Tree.SelectedBranchId and further
    // calls take as parent.
    static qint32 Add(qint32 parent, const char* name) { return BranchDb().AddBranch(parent, QString::fromUtf8(name)); }
    // Gives the names in the order of Children, which the expectations take to be by name: One,
    // Two and Three added in turn read back as One, Three, Two.
    static QStringList Names(qint32 parent)
    {
        QStringList names;
        for (const TBranch* branch : BranchDb().Children(parent))
            names << branch->Name;
        return names;
    }
    void Type(const QString& text) { Bar->NameEdit()->setText(text); }
    // A branch database whose next save fails.
    static void BreakSaving() { SetFailingSave(TBranchDb::FileName()); }

    TAppSettings Settings;
    TTreeState Tree;
    std::unique_ptr<TBranchBar> Bar;
    QString StatusText;
    bool StatusIsError = false;
    QString Reported;
    int Saves = 0;
    int Builds = 0;
};

// Runs one table through the three add buttons. A single new branch is added at once, several are
// asked about first, and a refusal leaves an error in the status with the typed text kept. Names
// left out are counted in the question: with "ACME" already there, Acme, Berg Bygg and Fjord
// Dental give 2 new and 1 skipped.
TEST_F(BranchBarTest, AddingPlansAsksOrAddsAtOnce)
{
    enum TWhere { AtTop, Inside, InEachChild };
    const struct {
        const char* Name;
        QStringList Customers;
        QStringList Models;
        std::function<void(TTreeState&)> Branches;  // made before the click; may select one
        bool HideEmpty;
        const char* Typed;
        TWhere Where;
        const char* Status;  // after the click; empty when a question is asked
        bool Error;
        const char* Question;
        const char* Button;
        QStringList TopAfterYes;  // the top-level names after answering yes
    } cases[] = {
        {"plain name", {"Acme"}, {"M1"}, {}, false, "Servers", AtTop,
         "Added 1 branch. Undo add takes it away again.", false, "", "", {}},
        {"plain name, Hide empty on", {"Acme"}, {"M1"}, {}, true, "  Servers ", AtTop,
         "Added 1 branch. Undo add takes it away again. Hide empty branches is on, so they show once computers are "
         "in them.",
         false, "", "", {}},
        {"one customer there in another case", {"Acme", "Berg Bygg", "Fjord Dental"}, {"M1"},
         [](TTreeState&) { Add(0, "ACME"); }, false, "%Customer%", AtTop, "", false,
         "Add 2 branches at the top level (Berg Bygg, Fjord Dental)? 1 already there are skipped.", "Add 2 branches",
         {"ACME", "Berg Bygg", "Fjord Dental"}},
        {"customer and model", {"Acme", "Berg"}, {"M1", "M2", "M3"}, {}, false, "[%customers%] %Model%", AtTop, "",
         false, "Add 6 branches at the top level (Acme M1, Acme M2, Acme M3, Berg M1, Berg M2, ...)?",
         "Add 6 branches", {"Acme M1", "Acme M2", "Acme M3", "Berg M1", "Berg M2", "Berg M3"}},
        {"a customer with >", {"Acme", "Berg > Bygg", "Fjord"}, {"M1"}, {}, false, "%Customer%", AtTop, "", false,
         "Add 2 branches at the top level (Acme, Fjord)? 1 names with ; : or > are left out.", "Add 2 branches",
         {"Acme", "Fjord"}},
        {"each top-level branch", {"Acme"}, {"M1"},
         [](TTreeState&) {
             // With nothing selected, "each child" means each top-level branch. The question
             // therefore names PCs three times, once for each place it would go.
             Add(0, "One");
             Add(0, "Two");
             Add(0, "Three");
         },
         false, "PCs", InEachChild, "", false, "Add 3 branches inside each of the 3 top-level branches (PCs, PCs, PCs)?",
         "Add 3 branches", {"One", "Three", "Two"}},
        {"the one child of the selected branch", {"Acme"}, {"M1"},
         [](TTreeState& tree) {
             // With a selected branch, "each child" means the children of that branch. Customers
             // has only Acme below it, so one branch is added and no question is needed.
             tree.SelectedBranchId = Add(0, "Customers");
             Add(tree.SelectedBranchId, "Acme");
         },
         false, "PCs", InEachChild, "Added 1 branch. Undo add takes it away again.", false, "", "", {}},
        {"inside with nothing selected", {"Acme"}, {"M1"}, {}, false, "PCs", Inside,
         "Click a branch first, then add inside it.", true, "", "", {}},
        {"each child without branches", {"Acme"}, {"M1"}, {}, false, "PCs", InEachChild,
         "There are no branches yet to add inside.", true, "", "", {}},
        {"nothing typed", {"Acme"}, {"M1"}, {}, false, "   ", AtTop,
         "Type a branch name (or a variable such as %Customer%) first.", true, "", "", {}},
        {"already there", {"Acme"}, {"M1"}, [](TTreeState&) { Add(0, "Servers"); }, false, "servers", AtTop,
         "Nothing to add: 1 already there.", true, "", "", {}},
        {"a refused name", {"Acme"}, {"M1"}, {}, false, "a:b", AtTop,
         "A branch name cannot contain ; : or > because those separate branch tags.", true, "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The file has to go as well as the loaded database. The database reads its file on first
        // use, so the branches saved by the case before would otherwise come back and upset the
        // counts.
        QFile::remove(TBranchDb::FileName());
        ResetStores();
        Tree = TTreeState();
        ComputerStore().Replace(JsonValue::Parse(Computers(c.Customers, c.Models)));
        if (c.Branches)
            c.Branches(Tree);
        Settings.HideEmptyBranches = c.HideEmpty;
        StatusText.clear();
        StatusIsError = false;
        TBranchBar& bar = NewBar();
        Type(QString::fromUtf8(c.Typed));
        // Counted after the case has made its own branches, so that the checks below measure only
        // what the click and the answer add.
        const int before = BranchDb().Count();
        switch (c.Where) {
        case AtTop: bar.AddAtTopClick(); break;
        case Inside: bar.AddInsideClick(); break;
        case InEachChild: bar.AddInEachChildClick(); break;
        }
        EXPECT_EQ(StatusText, QString::fromUtf8(c.Status));
        EXPECT_EQ(StatusIsError, c.Error);
        // An empty Question marks the cases that finish with the click. In this table those either
        // fail and add nothing or add exactly one branch, hence the 0 or 1.
        if (*c.Question == 0) {
            EXPECT_EQ(bar.AskMode(), bamNone);
            EXPECT_EQ(BranchDb().Count(), before + (c.Error ? 0 : 1));
            EXPECT_EQ(bar.NameEdit()->text().isEmpty(), !c.Error);  // kept after a refusal
            continue;
        }
        EXPECT_EQ(bar.AskMode(), bamAdd);
        EXPECT_EQ(bar.AskLabel()->text(), QString::fromUtf8(c.Question));
        EXPECT_EQ(bar.AskButton(1)->text(), QString::fromUtf8(c.Button));
        EXPECT_TRUE(bar.AskButton(2)->isHidden());
        // Nothing may be stored while the question is still open; the branches come only with the
        // answer below.
        EXPECT_EQ(BranchDb().Count(), before);
        bar.BranchAskClick(1);
        EXPECT_EQ(bar.AskMode(), bamNone);
        // Looks at the top level only. In the case with three top-level branches the list stays
        // One, Three, Two, because the new PCs branches lie one level deeper.
        EXPECT_EQ(Names(0), c.TopAfterYes);
        EXPECT_TRUE(bar.NameEdit()->text().isEmpty());
        EXPECT_FALSE(StatusIsError);
    }
}

TEST_F(BranchBarTest, ExpandedNamesAreTrimmedDistinctAndSorted)
{
    // "beta " and "BETA" fall together once trimmed and compared without case, and the spelling
    // met first is kept. The computer with an empty customer gives no name at all instead of a
    // bare "PCs", so four computers end as two names.
    const JsonValue list = JsonValue::Parse(Computers(
        {QStringLiteral("beta "), QStringLiteral("Alpha"), QStringLiteral("BETA"), QString()}, {QStringLiteral("X")}));
    EXPECT_EQ(ExpandBranchNames(JArr(list, u"computers"), QStringLiteral("%Customer% PCs")),
              (QStringList{QStringLiteral("Alpha PCs"), QStringLiteral("beta PCs")}));
    // A variable no computer has a value for gives no names.
    EXPECT_TRUE(ExpandBranchNames(JArr(list, u"computers"), QStringLiteral("%Manufacturer%")).isEmpty());
    // A missing list counts as a list without computers and gives no names.
    EXPECT_TRUE(ExpandBranchNames(nullptr, QStringLiteral("%Customer%")).isEmpty());
}

// Undo works on the branches of the last add that still exist, not on the number once added. Here
// three are added and one is deleted elsewhere, so the question speaks of 2.
TEST_F(BranchBarTest, UndoAddOffersWhatIsLeftOfTheLastAdd)
{
    ComputerStore().Replace(JsonValue::Parse(Computers({QStringLiteral("Acme"), QStringLiteral("Berg"),
                                                        QStringLiteral("Fjord")})));
    TBranchBar& bar = NewBar();
    Type(QStringLiteral("%Customer%"));
    bar.AddAtTopClick();
    bar.BranchAskClick(1);
    // An assertion that stops the test, because the next step takes element 0 of this list.
    ASSERT_EQ(bar.LastAdded().size(), 3);

    // Deleted straight in the database, past the bar, so the bar must compare its remembered ids
    // with the database when undo is clicked.
    BranchDb().DeleteBranch(bar.LastAdded()[0]);
    bar.UndoAddClick();
    EXPECT_EQ(bar.AskMode(), bamUndo);
    EXPECT_EQ(bar.AskLabel()->text(), QStringLiteral("Remove the 2 branches added last, and anything added under them "
                                                     "since? Computers and their tags are not changed."));
    EXPECT_EQ(bar.AskButton(1)->text(), QStringLiteral("Remove 2 branches"));
    bar.BranchAskClick(1);
    EXPECT_EQ(StatusText, QStringLiteral("Removed the 2 branches added last."));
    EXPECT_EQ(BranchDb().Count(), 0);

    bar.UndoAddClick();
    EXPECT_EQ(StatusText, QStringLiteral("Nothing to undo: the last added branches are already gone."));
    EXPECT_TRUE(StatusIsError);
    EXPECT_EQ(bar.AskMode(), bamNone);
}

// A rename that changes only upper and lower case goes through at once even though tags use the
// name, since tags are matched without case. A really different name would leave those computers
// behind, so the bar asks whether the tags should follow.
TEST_F(BranchBarTest, RenamingAsksOnlyWhenTagsUseTheName)
{
    ComputerStore().Replace(JsonValue::Parse(
        Computers({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})));
    const qint32 customers = Add(0, "Customers");
    Tree.SelectedBranchId = Add(customers, "PCs");
    Add(0, "PCs");
    // Written in lower case on purpose: it must still count as a branch of the same name. Together
    // with the top-level PCs it makes the "2 other branches" of the note, while the selected one
    // is not counted.
    Add(Add(0, "Other"), "pcs");
    for (int id = 1; id <= 4; ++id)
        ComputerStore().SetBranchTags(id, QStringLiteral("Customers > PCs"));
    TBranchBar& bar = NewBar();

    // The identical name does nothing; another case renames at once.
    Type(QStringLiteral("PCs"));
    bar.RenameBranchClick();
    EXPECT_EQ(StatusText, QString());
    Type(QStringLiteral("pcS"));
    bar.RenameBranchClick();
    EXPECT_EQ(StatusText, QStringLiteral("Renamed \"PCs\" to \"pcS\"."));
    // The id stays the same through a rename, so the selection still points at the branch.
    EXPECT_EQ(BranchDb().Find(Tree.SelectedBranchId)->Name, QStringLiteral("pcS"));

    Type(QStringLiteral("Desktops"));
    bar.RenameBranchClick();
    EXPECT_EQ(bar.AskMode(), bamRename);
    EXPECT_EQ(bar.AskLabel()->text(),
              QStringLiteral("4 computers have branch tags that use \"pcS\". Change those tags to \"Desktops\" too, so "
                             "the computers stay in this branch? Note: 2 other branches are also called \"pcS\"; "
                             "computers there would follow the new name too."));
    EXPECT_EQ(bar.AskButton(1)->text(), QStringLiteral("Rename and change tags"));
    EXPECT_EQ(bar.AskButton(2)->text(), QStringLiteral("Rename branch only"));
    EXPECT_FALSE(bar.AskButton(2)->isHidden());
    bar.BranchAskClick(1);
    EXPECT_EQ(StatusText, QStringLiteral("Renamed \"pcS\" to \"Desktops\" and changed the tags that used it."));
    EXPECT_EQ(JStr(ComputerStore().Find(3), u"branch_tags"), QStringLiteral("Customers > Desktops"));

    // A name a sibling has is refused.
    Add(customers, "Laptops");
    Type(QStringLiteral("laptops"));
    bar.RenameBranchClick();
    EXPECT_EQ(StatusText, QStringLiteral("There is already a branch called \"laptops\" there."));
    EXPECT_TRUE(StatusIsError);
}

TEST_F(BranchBarTest, DeletingAsksWithWhatIsBelow)
{
    const qint32 customers = Add(0, "Customers");
    Add(customers, "Acme");
    TBranchBar& bar = NewBar();
    // Nothing is selected yet, so the click only gives a hint and opens no question.
    bar.DeleteBranchClick();
    EXPECT_EQ(StatusText, QStringLiteral("Click a branch first, then press Delete selected."));

    Tree.SelectedBranchId = customers;
    bar.DeleteBranchClick();
    EXPECT_EQ(bar.AskLabel()->text(),
              QStringLiteral("Delete \"Customers\" and the 1 branch under it? No computers are deleted, and their tags "
                             "are kept (tags that pointed here simply stop matching)."));
    EXPECT_EQ(bar.AskButton(1)->text(), QStringLiteral("Delete"));
    bar.BranchAskClick(1);
    EXPECT_EQ(StatusText, QStringLiteral("Deleted \"Customers\"."));
    EXPECT_EQ(BranchDb().Count(), 0);
    // The selection must be cleared along with the branch, or the tree state would go on holding
    // an id that no longer exists.
    EXPECT_EQ(Tree.SelectedBranchId, 0);
    EXPECT_EQ(bar.PathLabel()->text(), QStringLiteral("No branches yet: type a name and press Add at top."));
}

// The bar's height is the sum of the rows showing. The first row takes 36, the variables row adds
// 34 (70) and the question row adds 38 (108). Closing the variables while the question stays
// leaves 36 + 38 = 74.
TEST_F(BranchBarTest, RowsSetTheHeightAndGrowWhenNarrow)
{
    Tree.SelectedBranchId = Add(0, "Customers");
    TBranchBar& bar = NewBar();
    EXPECT_EQ(bar.height(), 36);
    EXPECT_EQ(bar.PathLabel()->text(), QStringLiteral("Selected: Customers"));
    bar.BranchVarsClick();
    EXPECT_EQ(bar.height(), 70);
    bar.DeleteBranchClick();
    EXPECT_EQ(bar.height(), 108);
    bar.BranchVarsClick();
    EXPECT_EQ(bar.height(), 74);
    bar.HideBranchAsk();
    EXPECT_EQ(bar.height(), 36);

    // Narrow: the controls go on into further lines; none lies over another.
    bar.BranchVarsClick();
    bar.DeleteBranchClick();
    bar.resize(420, bar.height());
    QApplication::processEvents();
    EXPECT_GT(bar.height(), 108);
    for (QWidget* row : {bar.PathLabel()->parentWidget(), bar.VarRow(), bar.AskRow()}) {
        // Only direct children are compared, because a widget's geometry is relative to its parent
        // and deeper ones would be measured from another origin.
        const QList<QWidget*> parts = row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (const QWidget* a : parts)
            for (const QWidget* b : parts)
                if (a != b && !a->isHidden() && !b->isHidden()) {
                    // Hidden parts are left out of the comparison, since a place they still hold
                    // from an earlier layout covers nothing on screen.
                    EXPECT_FALSE(a->geometry().intersects(b->geometry())) << a->objectName().toStdString();
                }
        // QRect::bottom is the last line inside the rectangle, so a row that ends flush with the
        // bar gives height minus 1.
        EXPECT_LE(row->geometry().bottom(), bar.height());
    }
}

// The text before the caret is 8 characters long and %Manufacturer% is 14, so the caret must end
// at 22, right behind the inserted variable, ready for more typing. Picking a variable also closes
// its row.
TEST_F(BranchBarTest, VariablesGoInAtTheCaretAndTheTickBoxSaves)
{
    TBranchBar& bar = NewBar();
    Type(QStringLiteral("Backups "));
    bar.NameEdit()->setCursorPosition(8);
    bar.BranchVarsClick();
    bar.BranchVarClick(2);
    EXPECT_EQ(bar.NameEdit()->text(), QStringLiteral("Backups %Manufacturer%"));
    EXPECT_EQ(bar.NameEdit()->cursorPosition(), 22);
    EXPECT_TRUE(bar.VarRow()->isHidden());

    // One tick must give exactly one save and one rebuild of the tree, and the change has to land
    // in the caller's settings object, which the bar reaches through a pointer.
    bar.HideEmptyBox()->setChecked(true);
    EXPECT_TRUE(Settings.HideEmptyBranches);
    EXPECT_EQ(Saves, 1);
    EXPECT_EQ(Builds, 1);
}

TEST_F(BranchBarTest, AFailedSaveIsReportedAndKeepsTheBoxAndTheQuestion)
{
    ComputerStore().Replace(JsonValue::Parse(Computers({QStringLiteral("Acme"), QStringLiteral("Berg")})));
    TBranchBar& bar = NewBar();
    BranchDb().Count();  // loaded before the file is broken
    // The failure has to last for both adds below: the one answered through a question and the one
    // made directly. They are reported under different headings, "Changing a branch" and "Adding
    // branches".
    BreakSaving();
    Type(QStringLiteral("%Customer%"));
    bar.AddAtTopClick();
    bar.BranchAskClick(1);
    EXPECT_TRUE(Reported.startsWith(QStringLiteral("Changing a branch: Could not write "))) << Reported.toStdString();
    // The question and the typed text stay after the failure, so the user can answer again without
    // typing anything anew.
    EXPECT_EQ(bar.AskMode(), bamAdd);
    EXPECT_EQ(bar.NameEdit()->text(), QStringLiteral("%Customer%"));

    Reported.clear();
    Type(QStringLiteral("Servers"));
    bar.AddAtTopClick();
    EXPECT_TRUE(Reported.startsWith(QStringLiteral("Adding branches: "))) << Reported.toStdString();
    EXPECT_EQ(bar.NameEdit()->text(), QStringLiteral("Servers"));
}

// ---- in the window -----------------------------------------------------------------------------

class BranchBarWindowTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override
    {
        pelidor::test::ResetWindowState();
        pelidor::testing::ResetBranchDb();
        InstallLocalBackend();
        InstallWorkbench();
        // Swallows error boxes; a modal box would otherwise wait for a click that no one makes
        // during a test run.
        pelidor::testing::SetErrorBoxHook([](const QString&) {});
    }
    // The form goes first so that it starts no further work, then running background work gets up
    // to 5 seconds to end, and only then are the stores reset. Work still running after the reset
    // could put data back for the next test.
    void TearDown() override
    {
        Form.reset();
        pelidor::test::WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        pelidor::test::ResetWindowState();
        pelidor::testing::ResetBranchDb();
        pelidor::testing::SetErrorBoxHook({});
    }
    std::unique_ptr<TMainForm> Form;
};

TEST_F(BranchBarWindowTest, TheBarShowsInTheBranchesViewAndItsQuestionClosesWithTheTreeAndTheBackStep)
{
    TAppSettings settings;
    settings.Load();
    settings.Mode = QStringLiteral("standalone");
    settings.StandaloneData = QStringLiteral("demo");
    settings.ApplyMode();
    // The settings are saved before the form is made, because the form is handed none and has to
    // find them stored.
    settings.Save();
    const qint32 customers = BranchDb().AddBranch(0, QStringLiteral("Customers"));
    Form = std::make_unique<TMainForm>();
    Form->resize(1400, 800);
    Form->show();
    // The demo data arrives in the background. Without it %Customer% would have no values to
    // expand, so the test stops here if it does not come.
    ASSERT_TRUE(pelidor::test::WaitUntil([] { return ComputerStore().HasData(); }));
    pelidor::test::SettleWindows();
    TComputersPage& page = *WorkbenchOf(*Form).Computers;
    Form->ShowPage(piComputers);
    TBranchBar& bar = *page.BranchBar();
    page.ViewButtonClick(cvCustomers);
    EXPECT_TRUE(bar.isHidden());
    page.ViewButtonClick(cvBranches);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.PathLabel()->text(), QStringLiteral("Click a branch to select it."));

    // "%Customer%" over the sample data: one branch per customer, asked first.
    bar.NameEdit()->setText(QStringLiteral("%Customer%"));
    bar.AddAtTopClick();
    EXPECT_EQ(bar.AskLabel()->text(),
              QStringLiteral("Add 3 branches at the top level (Berg Bygg AS, Fjord Dental AS, Nordlys Regnskap)?"));
    bar.BranchAskClick(1);
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Added 3 branches. Undo add takes them away again."));
    // Customers, made before the form, and the three just added.
    EXPECT_EQ(BranchDb().Count(), 4);

    // Selecting a branch in the tree closes a question.
    bar.UndoAddClick();
    ASSERT_EQ(bar.AskMode(), bamUndo);
    // The row is looked up by its key, since its number depends on how the branches sort and which
    // of them are open.
    const int row = int(page.RowKeys().indexOf(QStringLiteral("b:%1").arg(customers)));
    ASSERT_GE(row, 0);
    page.TreeItemClick(row);
    EXPECT_EQ(bar.AskMode(), bamNone);
    EXPECT_EQ(bar.PathLabel()->text(), QStringLiteral("Selected: Customers"));

    // The back step closes it before it steps back.
    bar.DeleteBranchClick();
    ASSERT_EQ(bar.AskMode(), bamDelete);
    // CloseOverlays tells whether it closed something. The first call uses up the back step for
    // the question; the second finds nothing open and returns false, which leaves the step to the
    // page.
    EXPECT_TRUE(Form->CloseOverlays());
    EXPECT_EQ(bar.AskMode(), bamNone);
    EXPECT_FALSE(Form->CloseOverlays());
}

}  // namespace
