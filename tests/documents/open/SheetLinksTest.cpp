/*
 * Checks the text rules for links that open a workbook at a sheet and cell, then the opening
 * itself against a fake Excel. The text tests are plain calls: cell text is cleaned, a link is
 * built from path, sheet and cell, and splitting that link must give the same three parts back.
 * The opening tests share a fixture whose fake Office holds files and open books and keeps a
 * journal of the automation steps, so a test can compare their order as well as the result.
 * Opening answers through a callback, so the fixture waits for the answer before a test looks at
 * it.
 */
#include "documents/open/SheetLinks.h"

#include "core/Basics.h"
#include "documents/open/OfficeFiles.h"
#include "support/OfficeFake.h"
#include "support/TestEnv.h"

#include <QDir>

using namespace pelidor;
using pelidor::test::FakeOffice;
using pelidor::test::kCompoundHead;

namespace {

TEST(SheetLinkTexts, CellTextIsCleanedOfReferencesBlanksAndLength)
{
    // The last "!" decides where the cell begins: "a!b!C 3" leaves "C 3", and dropping the inner
    // blank gives "C3". A leading "=" goes too, "$" signs stay, nothing after the "!" gives an
    // empty text, and 150 letters are cut to 100.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  =  'Q1 Sales'!$B$7  "), QStringLiteral("$B$7")},
        {QStringLiteral("Sheet1!A1:B2"), QStringLiteral("A1:B2")},
        {QStringLiteral("a!b!C 3"), QStringLiteral("C3")},
        {QStringLiteral("\tTotal Sum\t"), QStringLiteral("TotalSum")},
        {QStringLiteral("=A1"), QStringLiteral("A1")},
        {QStringLiteral("x!"), QString()},
        {QString(150, u'A'), QString(100, u'A')},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CleanCellText(in), out) << in.toStdString();
}

TEST(SheetLinkTexts, TextsAndCaptions)
{
    EXPECT_EQ(SheetCellText(QStringLiteral("Q1"), QStringLiteral("B7")), QStringLiteral("sheet Q1, cell B7"));
    EXPECT_EQ(SheetCellText(QStringLiteral("Q1"), QString()), QStringLiteral("sheet Q1"));
    // A cell means nothing without its sheet, so an empty sheet name empties the whole text, while
    // an empty cell only drops the cell part.
    EXPECT_EQ(SheetCellText(QString(), QStringLiteral("B7")), QString());
    EXPECT_EQ(SheetCellLabel(QStringLiteral("Q1"), QStringLiteral("B7")), QStringLiteral("Sheet: Q1, Cell: B7"));
    EXPECT_EQ(SheetCellLabel(QString(), QStringLiteral("B7")), QString());
    EXPECT_EQ(OpenAtSheetCaption(), QStringLiteral("Open at a sheet and cell..."));
    EXPECT_EQ(ChangeSheetCaption(), QStringLiteral("Change the sheet and cell it opens at..."));
    // The file ending counts in either case. A web address is refused even with a workbook ending,
    // and .csv is not taken as a workbook.
    EXPECT_TRUE(IsWorkbookFile(QStringLiteral("/d/a.XLTM")));
    EXPECT_FALSE(IsWorkbookFile(QStringLiteral("https://x.example/a.xlsx")));
    EXPECT_FALSE(IsWorkbookFile(QStringLiteral("/d/a.csv")));
}

TEST(SheetLinkTexts, LinksReadBackForAnySheetName)
{
    // The "#" in the folder name is there on purpose: the link is not escaped, so a splitter that
    // cut at the first "#" would lose half the path.
    const QString path = QStringLiteral("/srv/Kunden #3/Plan.xlsx");
    // The sheet name is put in quotes and a quote inside it is doubled, so Bob's becomes 'Bob''s'.
    EXPECT_EQ(SheetLinkText(path, QStringLiteral("Bob's"), QStringLiteral("C4")),
              QStringLiteral("/srv/Kunden #3/Plan.xlsx#'Bob''s'!C4"));
    EXPECT_EQ(SheetLinkText(path, QString(), QStringLiteral("C4")), path);
    // Names chosen to break simple splitting: "Q#1" puts a "#" after the real separator, so
    // cutting at the last one fails as well. The name of two quotes is written as six, and the
    // outer blanks of the last two names survive only because of the quoting.
    for (const QString& sheet : {QStringLiteral("Bob's"), QStringLiteral("Q#1"), QStringLiteral("a!b"),
                                 QStringLiteral("''"), QStringLiteral("#'!#"), QStringLiteral("Übersicht 2026"),
                                 QStringLiteral(" Lead"), QStringLiteral("Trail  ")}) {
        for (const QString& cell : {QString(), QStringLiteral("$B$7"), QStringLiteral("Total")}) {
            QString p, s, c;
            ASSERT_TRUE(SplitSheetLink(SheetLinkText(path, sheet, cell), p, s, c)) << sheet.toStdString();
            EXPECT_EQ(p, path);
            EXPECT_EQ(s, sheet);
            EXPECT_EQ(c, cell);
        }
    }
}

TEST(SheetLinkTexts, SplittingTable)
{
    // A refused text comes back whole as the path, with sheet and cell empty. Blanks inside closed
    // quotes are part of the name, and those around a bare name or after an unclosed quote are
    // trimmed. A sheet name that is empty or only blanks is refused, and so is a "#" that does not
    // follow a workbook's file name.
    const struct {
        const char* Text;
        bool Ok;
        const char* Path;
        const char* Sheet;
        const char* Cell;
    } cases[] = {
        {"/d/a.xlsx#Sheet1!B2", true, "/d/a.xlsx", "Sheet1", "B2"},
        {"/d/a.xlsx#Sheet1", true, "/d/a.xlsx", "Sheet1", ""},
        {"/d/a.xlsx#'Open", true, "/d/a.xlsx", "Open", ""},
        {"/d/a.xlsx#'It''s'!= A1 ", true, "/d/a.xlsx", "It's", "A1"},
        {"/d/a.xlsx#' Sp '", true, "/d/a.xlsx", " Sp ", ""},
        {"/d/a.xlsx#  Sp !B1", true, "/d/a.xlsx", "Sp", "B1"},
        {"/d/a.xlsx#' Open ", true, "/d/a.xlsx", "Open", ""},
        {"/d/a.xlsx#'  '!A1", false, "/d/a.xlsx#'  '!A1", "", ""},
        {"/d/a.xlsx#''!A1", false, "/d/a.xlsx#''!A1", "", ""},
        {"/d/a.xlsx#", false, "/d/a.xlsx#", "", ""},
        {"/d/a.xlsx#!A1", false, "/d/a.xlsx#!A1", "", ""},
        {"/d/#x/a.xlsx", false, "/d/#x/a.xlsx", "", ""},
        {"/d/b.docx#Sheet1", false, "/d/b.docx#Sheet1", "", ""},
        {"#Sheet1", false, "#Sheet1", "", ""},
        {"https://x.example/a.xlsx#S", false, "https://x.example/a.xlsx#S", "", ""},
        {"/d/a.xlsx", false, "/d/a.xlsx", "", ""},
    };
    for (const auto& c : cases) {
        // The outputs start as junk so that the table also proves that all three are overwritten
        // when the split is refused.
        QString path = QStringLiteral("junk"), sheet = QStringLiteral("junk"), cell = QStringLiteral("junk");
        EXPECT_EQ(SplitSheetLink(QString::fromUtf8(c.Text), path, sheet, cell), c.Ok) << c.Text;
        EXPECT_EQ(path, QString::fromUtf8(c.Path)) << c.Text;
        EXPECT_EQ(sheet, QString::fromUtf8(c.Sheet)) << c.Text;
        EXPECT_EQ(cell, QString::fromUtf8(c.Cell)) << c.Text;
    }
}

// ---- opening through Excel -------------------------------------------------------------------

class OpenAtSheetTest : public test::OfficeTest {
protected:
    // Makes a workbook in two places under one path: real bytes on disk, for the checks made on
    // the file, and an entry in the fake, for what Excel will find. The default bytes are the
    // start of a zip package, as in an unencrypted .xlsx.
    QString Touch(const QString& name, const QByteArray& bytes = "PK\x03\x04")
    {
        const QString path = Env.Path(name);
        test::WriteFileBytes(path, bytes);
        // The number beside a sheet is its visibility: -1 is shown, while 0 and 2 both count as
        // hidden. Only Summary has a range that can be selected, B7.
        Office->Files[path] = {{QStringLiteral("Summary"), -1, {QStringLiteral("B7")}},
                               {QStringLiteral("Workings"), 0},
                               {QStringLiteral("Deep"), 2}};
        return path;
    }
    // Turns the callback into a return value by waiting for it. If no answer comes, the check
    // fails and an empty result is returned, so the calling test still runs on.
    TSheetOpenResult Open(const QString& path, const QString& sheet, const QString& cell = {},
                          const QString& password = {})
    {
        std::optional<TSheetOpenResult> result;
        StartOpenAtSheet(nullptr, path, password, sheet, cell, [&](const TSheetOpenResult& r) { result = r; });
        EXPECT_TRUE(test::WaitUntil([&] { return result.has_value(); }));
        return result.value_or(TSheetOpenResult{});
    }
};

TEST_F(OpenAtSheetTest, StartsExcelOpensShowsAndGoesToTheCell)
{
    const QString path = Touch(QStringLiteral("Plan.xlsx"));
    // The sheet is asked for in small letters, yet the journal below names it "Summary": the match
    // ignores case and the workbook's own spelling is used.
    const TSheetOpenResult result = Open(path, QStringLiteral("summary"), QStringLiteral("B7"));
    EXPECT_EQ(result.Error, QString());
    EXPECT_EQ(result.Note, QString());
    EXPECT_FALSE(result.WasOpen);
    EXPECT_EQ(result.Wnd, 4242u);
    // The order matters here: a running Excel is looked for before one is created, and the sheet
    // is activated before its range is selected. B7 scrolls to row 7 and column 2, as B is the
    // second column. The window brought forward is the one returned in Wnd.
    EXPECT_EQ(Office->JournalCopy(),
              (QStringList{QStringLiteral("running? Excel.Application"), QStringLiteral("create Excel.Application"),
                           QStringLiteral("set app Visible=true"), QStringLiteral("open %1 [%1]").arg(path),
                           QStringLiteral("set app Visible=true"), QStringLiteral("activate book"),
                           QStringLiteral("activate sheet Summary"), QStringLiteral("select range Summary B7"),
                           QStringLiteral("set active ScrollRow=7"), QStringLiteral("set active ScrollColumn=2"),
                           QStringLiteral("set app UserControl=true"), QStringLiteral("forward 4242")}));
    EXPECT_EQ(Clock->Sleeps(), std::vector<int>{300});
}

TEST_F(OpenAtSheetTest, AnOpenWorkbookIsUsedAsItIsWithItsMinimisedWindowRestored)
{
    // Written without Touch, so the fake knows this workbook only as an open book. Its bytes are
    // those of a protected file, which must not lead to a password question when the book is open
    // already.
    const QString path = Env.Path(QStringLiteral("Enc.xlsx"));
    test::WriteFileBytes(path, kCompoundHead);
    Office->ExcelRunning = true;
    test::FakeBook book{path, QStringLiteral("Enc.xlsx"), {{QStringLiteral("Summary")}}};
    // Excel's value for a minimised window; -4143, expected below, is the normal state.
    book.WindowState = -4140;
    book.Hwnd = 77;
    Office->Books.append(book);
    const TSheetOpenResult result = Open(path, QStringLiteral("Summary"));
    EXPECT_TRUE(result.WasOpen);
    EXPECT_FALSE(result.NeedPassword);
    EXPECT_EQ(result.Error, QString());
    EXPECT_EQ(result.Wnd, 77u);
    const QStringList journal = Office->JournalCopy();
    EXPECT_TRUE(journal.filter(QStringLiteral("open ")).isEmpty());
    EXPECT_TRUE(journal.contains(QStringLiteral("set window WindowState=-4143")));
    EXPECT_EQ(journal.last(), QStringLiteral("forward 77"));
    EXPECT_EQ(Office->Books[0].WindowState, -4143);
}

TEST_F(OpenAtSheetTest, AProtectedPackageWithoutPasswordNeedsOneBeforeExcelIsTouched)
{
    const QString path = Touch(QStringLiteral("Enc.xlsx"), kCompoundHead);
    const TSheetOpenResult result = Open(path, QStringLiteral("Summary"));
    EXPECT_TRUE(result.NeedPassword);
    EXPECT_EQ(result.Error, QString());
    // Excel is asked only whether it is running, since a book open there would need no password.
    // None is created before the password is known.
    EXPECT_EQ(Office->JournalCopy(), QStringList{QStringLiteral("running? Excel.Application")});

    Office->Passwords[path] = QStringLiteral("right");
    const TSheetOpenResult opened = Open(path, QStringLiteral("Summary"), {}, QStringLiteral("right"));
    EXPECT_EQ(opened.Error, QString());
    // The password is the fifth argument of Workbooks.Open, so three omitted ones stand between it
    // and the path.
    EXPECT_TRUE(Office->JournalCopy().contains(QStringLiteral("open %1 [%1|-|-|-|right]").arg(path)));
}

TEST_F(OpenAtSheetTest, SheetNotesLeaveTheWorkbookOpen)
{
    const QString path = Touch(QStringLiteral("Plan.xlsx"));
    // A sheet or cell that cannot be shown gives a note and not an error, and the window is still
    // returned. ZZ0 is no cell because rows count from 1, and it is no name on the sheet either.
    const std::tuple<QString, QString, QString> cases[] = {
        {QStringLiteral("Workings"), QString(), QStringLiteral("the sheet \"Workings\" is hidden in the workbook")},
        {QStringLiteral("Deep"), QString(), QStringLiteral("the sheet \"Deep\" is hidden in the workbook")},
        {QStringLiteral("Gone"), QString(), QStringLiteral("the sheet \"Gone\" is not in it any more")},
        {QStringLiteral("Summary"), QStringLiteral("ZZ0"),
         QStringLiteral("\"ZZ0\" is not a cell or name on the sheet \"Summary\"")},
    };
    for (const auto& [sheet, cell, note] : cases) {
        const TSheetOpenResult result = Open(path, sheet, cell);
        EXPECT_EQ(result.Error, QString());
        EXPECT_EQ(result.Note, note);
        EXPECT_EQ(result.Wnd, 4242u);
    }
    EXPECT_TRUE(Office->JournalCopy().filter(QStringLiteral("activate sheet Workings")).isEmpty());
}

TEST_F(OpenAtSheetTest, FailuresAreReportedWithTheirStep)
{
    EXPECT_EQ(Open(Env.Path(QStringLiteral("Gone.xlsx")), QStringLiteral("S")).Error, kWorkbookNotThereNow);

    const QString path = Touch(QStringLiteral("Plan.xlsx"));
    // One refusal is used up by the first try, so the second succeeds and only the log tells of
    // it. With two refusals, below, both tries fail and the error names the step.
    Office->Refusals = 1;
    EXPECT_EQ(Open(path, QStringLiteral("Summary")).Error, QString());
    EXPECT_TRUE(Log().contains(QStringLiteral("Documents: opening the workbook at a sheet failed (EOfficeError: The file "
                                              "could not be accessed.); trying once more in a moment.")));
    Office->Refusals = 2;
    EXPECT_EQ(Open(path, QStringLiteral("Summary")).Error,
              QStringLiteral("Excel did not do it (The file could not be accessed., while Workbooks.Open)"));
    EXPECT_TRUE(Log().contains(QStringLiteral(
        "Documents: opening at a sheet failed while Workbooks.Open: EOfficeError: The file could not be accessed.")));

    // Comes last because the cases above need automation. The step named is now the start of
    // Excel, as Workbooks.Open is never reached.
    SetOfficeAutomation(nullptr);
    EXPECT_EQ(Open(path, QStringLiteral("Summary")).Error,
              QStringLiteral("Excel did not do it (Office automation is not available on this system., while starting "
                             "Excel)"));
}

TEST_F(OpenAtSheetTest, WaitsForOtherAutomation)
{
    const QString path = Touch(QStringLiteral("Plan.xlsx"));
    std::optional<TSheetOpenResult> result;
    {
        // The lock is held in an inner block so that it is released before the final wait; held
        // any longer, the opening could never finish.
        std::lock_guard held(AutomationLock());
        StartOpenAtSheet(nullptr, path, {}, QStringLiteral("Summary"), {},
                         [&](const TSheetOpenResult& r) { result = r; });
        // The condition is never true, so this just lets time pass. The journal must still be
        // empty after it: even the question whether Excel is running has to wait for the lock.
        test::WaitUntil([] { return false; }, 100);
        EXPECT_TRUE(Office->JournalCopy().isEmpty());
    }
    ASSERT_TRUE(test::WaitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->Error, QString());
}

}  // namespace
