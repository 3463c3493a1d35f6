// Workbooks at a sheet and cell: the sheet menu in every state of the sheet list, the
// questions for a typed sheet and the cell, and opening at a place with its password,
// its notes and its fall-back to the usual opening.

#include "DocsDocMenuSupport.h"

#include "documents/open/OfficeFiles.h"
#include "documents/page/opening/DocsDocMenuRules.h"
#include "documents/page/opening/DocsDocMenu.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/collections/DocsAskBar.h"

using namespace pelidor;
using pelidor::test::kCompoundHead;

namespace {

const QString kType = QStringLiteral("Type a sheet name...");
// Offered only when a place is already set: in the cases below it is missing where Current is
// empty and comes last where a sheet is given.
const QString kAtStart = QStringLiteral("Open at the start again (no sheet)");

class DocsSheetTest : public DocsDocMenuFixture {
protected:
    // Picks from a shown page; the chosen place lands in Picked.
    void Pick(TDocsPage& page, const QString& path, const QString& sheet = {}, const QString& cell = {})
    {
        // The menu comes later than the call, as the sheets have to be read first. Counting before
        // the call makes the wait end at this menu and not at one of an earlier pick.
        const qsizetype menus = Menus.size();
        // Sheet and cell are joined as "sheet|cell", so "Summary|" is a sheet without a cell and
        // "|" is no place at all.
        page.DocMenu().PickSheet(path, QPoint(10, 10), sheet, cell,
                       [this](const QString& s, const QString& c) { Picked << s + QLatin1Char('|') + c; });
        ASSERT_TRUE(MenusReach(int(menus) + 1));
    }
    QString Prompt() const { return Child<QLabel>(QStringLiteral("PasswordPrompt"))->text(); }
    QStringList Picked;
};

TEST_F(DocsSheetTest, TheMenuIsAlwaysShownAndSaysWhyTheSheetsAreMissing)
{
    TDocsPage& page = PageWith({});
    const QString locked = Doc(QStringLiteral("Enc.xlsx"), kCompoundHead + "encrypted");
    // The workbook has a password, but none is saved for it, which is why its sheets cannot be
    // listed.
    Office->Passwords[locked] = QStringLiteral("right");
    const QString damaged = Doc(QStringLiteral("Old.xlsb"), "binary");
    // Far more refusals than the test has tries, so that trying again does not help either.
    Office->Refusals = 100;
    Office->RefusalMessage = QStringLiteral("The file is damaged.");
    const QString book = Book(QStringLiteral("Plan.xlsx"), {{QStringLiteral("Summary"), false}});
    // An empty Status means that the line is not compared for that case. The last case gives
    // SUMMARY and expects "Summary   (now)": the current sheet is found whatever its capitals, and
    // shown as the workbook spells it.
    const struct {
        QString Path;
        QString Current;
        QString Status;
        QStringList Menu;
    } cases[] = {
        {locked, {},
         QStringLiteral("! Enc.xlsx has a password, so its sheets can only be listed with its saved password "
                        "(right-click > Save a password for it...) or while it is open in Excel. You can type the "
                        "sheet name instead."),
         {kType}},
        {locked, QStringLiteral("Costs"), {}, {kType, kAtStart}},
        {damaged, {},
         QStringLiteral("! Could not read the sheets of Old.xlsb: Excel could not read it (The file is damaged.). "
                        "You can type the sheet name instead."),
         {kType}},
        {book, QStringLiteral("SUMMARY"), QString(),
         {QStringLiteral("Open Plan.xlsx at the sheet:"), QStringLiteral("Summary   (now)"), kType, kAtStart}},
    };
    // The order matters. The readable workbook comes last, right after the complaint about
    // Old.xlsb, so the check behind the loop can see that the complaint was cleared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString() + " " + c.Current.toStdString());
        Pick(page, c.Path, c.Current);
        EXPECT_EQ(Menus.last(), c.Menu);
        if (!c.Status.isEmpty()) {
            EXPECT_EQ(LastStatus(), c.Status);
        }
    }
    EXPECT_EQ(LastStatus(), QString());  // a list read well clears the line

    // "Open at the start again" hands on an empty place at once.
    ASSERT_TRUE(Choose(kAtStart));
    // One entry with both parts empty: no question for a name or a cell came in between.
    EXPECT_EQ(Picked, QStringList{QStringLiteral("|")});
}

TEST_F(DocsSheetTest, ATypedSheetNameGoesOnToTheCellWhichIsCleaned)
{
    TDocsPage& page = PageWith({});
    const QString book = Book(QStringLiteral("Plan.xlsx"), {{QStringLiteral("Summary"), false}});
    // Costs is not a sheet of this workbook. It is still offered as the text to start from, so a
    // place that no longer fits can be corrected instead of typed anew.
    Pick(page, book, QStringLiteral("Costs"), QStringLiteral("B2"));
    ASSERT_TRUE(Choose(kType));
    EXPECT_EQ(AskQuestion(), QStringLiteral("Name of the sheet in Plan.xlsx (as on its tab in Excel):"));
    EXPECT_EQ(AskEdit()->text(), QStringLiteral("Costs"));
    Answer(QStringLiteral("   "));  // blank: refused, the question stays
    EXPECT_TRUE(page.AskBar().AskShown());
    // The blanks around the name are cut off, as the next question shows, while the one inside it
    // stays.
    Answer(QStringLiteral("  Q1 costs "));
    EXPECT_EQ(AskQuestion(), QStringLiteral("Cell to go to on the sheet Q1 costs, for example B2 or B2:D10. Leave it "
                                            "empty to keep the cell Excel remembers on that sheet:"));
    EXPECT_EQ(AskEdit()->text(), QStringLiteral("B2"));
    // A reference as it might be copied from a formula: the equals sign and the sheet before the
    // exclamation mark go, then the blanks and the tab inside, which leaves D4:E5. The sheet stays
    // the one typed before.
    Answer(QStringLiteral(" ='Q1 costs'!D 4:E\t5 "));
    EXPECT_EQ(Picked, QStringList{QStringLiteral("Q1 costs|D4:E5")});

    // An empty cell keeps the one Excel remembers.
    Pick(page, book);
    // A sheet picked from the list needs no typed name, so the first question here is already the
    // one for the cell.
    ASSERT_TRUE(Choose(QStringLiteral("Summary")));
    Answer(QString());
    EXPECT_EQ(Picked.last(), QStringLiteral("Summary|"));
}

TEST_F(DocsSheetTest, ALinkWhoseWorkbookIsNotHereCannotListSheets)
{
    TDocsPage& page = PageWith({});
    // No file Gone.xlsx was made, so the link leads to nothing. The callback is empty because no
    // place can be chosen.
    page.DocMenu().PickSheetForLink(DocItem(QStringLiteral("{R1}"), QStringLiteral("Gone.xlsx")), QPoint(1, 1),
                          [](const QString&, const QString&) {});
    EXPECT_EQ(LastStatus(),
              QStringLiteral("! That workbook is not found on this computer, so its sheets can not be read."));
    // Unlike with a workbook that is here but cannot be read, not even the entry for typing a name
    // is offered.
    EXPECT_TRUE(Menus.isEmpty());
}

// ---- opening at a place -------------------------------------------------------------------------

TEST_F(DocsSheetTest, OpeningAtAPlaceSaysWhereAndWhatWasLeftUndone)
{
    TDocsPage& page = PageWith({});
    const QString book = Doc(QStringLiteral("Plan.xlsx"), "PK\x03\x04");
    Office->Files[book] = {{QStringLiteral("Summary"), -1, {QStringLiteral("B7")}}, {QStringLiteral("Workings"), 0}};
    page.DocMenu().OpenAtSheet(book, {}, QStringLiteral("Summary"), QStringLiteral("B7"));
    // Said at once, before Excel has answered; the line changes to "Opened" when it has.
    EXPECT_EQ(LastStatus(), QStringLiteral("Opening Plan.xlsx at sheet Summary, cell B7..."));
    ASSERT_TRUE(WaitFor([&] { return LastStatus() == QStringLiteral("Opened Plan.xlsx at sheet Summary, cell B7."); }));
    EXPECT_TRUE(Activated.isEmpty());  // a workbook Excel had not open comes forward by itself

    // A missing sheet does not keep the workbook from opening. The message therefore says
    // "Opened", but is marked as a problem and tells how to pick another sheet.
    page.DocMenu().OpenAtSheet(book, {}, QStringLiteral("Gone"), {});
    ASSERT_TRUE(WaitFor([&] { return LastStatus().startsWith(QStringLiteral("! Opened")); }));
    EXPECT_EQ(LastStatus(), QStringLiteral("! Opened Plan.xlsx, but the sheet \"Gone\" is not in it any more. "
                                           "Right-click it and choose Change the sheet and cell it opens at... to "
                                           "pick another one."));

    // Open in Excel already: its window comes to the front.
    Office->ExcelRunning = true;
    test::FakeBook open{book, QStringLiteral("Plan.xlsx"), {{QStringLiteral("Summary")}}};
    open.Hwnd = 77;
    // The workbook now counts as open in the running Excel, with a window of its own, and that is
    // what makes the page bring a window forward.
    Office->Books.append(open);
    page.DocMenu().OpenAtSheet(book, {}, QStringLiteral("Summary"), {});
    ASSERT_TRUE(WaitFor([&] { return !Activated.isEmpty(); }));
    EXPECT_EQ(Activated.size(), 1);
    EXPECT_NE(Activated.first(), 0u);
}

TEST_F(DocsSheetTest, APasswordIsAskedForAndAWrongSavedOneIsForgotten)
{
    TDocsPage& page = PageWith({});
    const QString book = Doc(QStringLiteral("Enc.xlsx"), kCompoundHead + "encrypted");
    Office->Passwords[book] = QStringLiteral("right");
    Office->Files[book] = {{QStringLiteral("Summary")}};
    // The password handed over is empty, so the page has to ask before it can open anything.
    page.DocMenu().OpenAtSheet(book, {}, QStringLiteral("Summary"), QStringLiteral("A1"));
    ASSERT_TRUE(WaitFor([&] { return page.Opening().PasswordBarPath() == book; }));
    EXPECT_EQ(Prompt(), QStringLiteral("Enc.xlsx has a password. Type it once: Pelidorion keeps it on this computer "
                                       "only, encrypted, and opens the file directly from now on."));
    // Hidden so that the second wait below cannot be met by the bar that is still open from this
    // first question.
    page.Opening().HidePasswordBar();

    const QString key = page.Opening().PasswordKey(book);
    ASSERT_TRUE(SaveFilePassword(key, QStringLiteral("wrong")));
    // The wrong password is both saved and handed over, as when the page opens a file with the
    // password it kept.
    page.DocMenu().OpenAtSheet(book, QStringLiteral("wrong"), QStringLiteral("Summary"), {});
    ASSERT_TRUE(WaitFor([&] { return page.Opening().PasswordBarPath() == book; }));
    EXPECT_EQ(Prompt(), QStringLiteral("The password did not work for Enc.xlsx. Type it again:"));
    // Removed from the store, so that the next opening asks instead of failing on the same
    // password again.
    EXPECT_EQ(SavedFilePassword(key), QString());
}

TEST_F(DocsSheetTest, WithoutExcelTheWorkbookOpensTheUsualWayAndSaysSo)
{
    TDocsPage& page = PageWith({});
    const QString book = Doc(QStringLiteral("Plan.xlsx"), "PK\x03\x04");
    // With no automation there is no way to reach a sheet, so the page has to fall back to the
    // usual opening.
    SetOfficeAutomation(nullptr);  // this system's answer
    page.DocMenu().OpenAtSheet(book, {}, QStringLiteral("Summary"), {});
    ASSERT_TRUE(CallsReach(1));
    // The recorded call ends with the path of the workbook, so the file itself was opened; the
    // sheet is not passed on.
    EXPECT_TRUE(Calls().last().endsWith(QStringLiteral(" | ") + book)) << Calls().last().toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("Documents: going to the sheet did not work; opening the file the usual way.")));
    bool said = false;
    // All messages are searched, as the usual opening may have written its own after this one. The
    // reason in the middle is left out of the comparison.
    for (const QString& status : Statuses)
        said = said || (status.startsWith(QStringLiteral("! Could not open Plan.xlsx at sheet Summary: ")) &&
                        status.endsWith(QStringLiteral(". Opening it the usual way.")));
    EXPECT_TRUE(said);
}

}  // namespace
