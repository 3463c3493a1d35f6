/*
 * Pins down the rules behind editing a checklist: where steps go, what a paste means, when two
 * links are the same, which menu entries a link offers, and the exact status texts. The rules are
 * called as plain functions on values built here, with no window, clipboard or disk involved, so
 * paths need not exist. Most tests walk a table of inputs and expected answers. The wording is
 * part of what is checked, so a changed message has to be changed here too.
 */
#include "checklists/ChecklistEditRules.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pelidor;
using namespace pelidor::checklist;

namespace {

TDocRef Link(const QString& root, const QString& rel, const QString& sheet = {}, const QString& cell = {},
             bool folder = false)
{
    TDocRef ref;
    ref.RootId = root;
    ref.RelPath = rel;
    ref.Sheet = sheet;
    ref.Cell = cell;
    ref.IsFolder = folder;
    return ref;
}

// Setting the kind is what makes this a copied link; a default TCopiedLink stands for nothing
// copied in the paste test.
TCopiedLink Copied(const QString& name, const QString& text)
{
    TCopiedLink copied;
    copied.Kind = TCopiedKind::Document;
    copied.Name = name;
    copied.Text = text;
    return copied;
}

}  // namespace

TEST(ChecklistEditRules, ShortenMiddleKeepsFortyAndCutsLongerToNineteenDotsEighteen)
{
    const QString forty(40, QLatin1Char('x'));
    EXPECT_EQ(ShortenMiddle(forty, 40), forty);
    QString sixty;
    // Running letters instead of one repeated character, so that a cut at the wrong place changes
    // the result. 19 letters, 3 dots and 18 letters make the 40 allowed.
    for (int i = 0; i < 60; ++i)
        sixty += QChar(QLatin1Char('a' + i % 26));
    const QString shortened = ShortenMiddle(sixty, 40);
    EXPECT_EQ(shortened.size(), 40);
    EXPECT_EQ(shortened, sixty.left(19) + "..." + sixty.right(18));
}

TEST(ChecklistEditRules, CopiedNotesCountTheirLinesAfterMakingBreaksCrLf)
{
    struct Case {
        QString Text;
        qint32 Lines;
        QString Status;
    };
    // A break at the very end opens another, empty line: "a\r\nb\n" has two breaks and counts as 3
    // lines. A lone \r is a break as well.
    const Case cases[] = {
        {"one line", 1, "Copied the note of step 2."},
        {"a\nb\nc", 3, "Copied the note (3 lines) of step 2."},
        {"a\r\nb\n", 3, "Copied the note (3 lines) of step 2."},
        {"a\rb", 2, "Copied the note (2 lines) of step 2."},
    };
    for (const Case& c : cases) {
        const TCopiedText copied = CopiedTextOf(c.Text);
        EXPECT_EQ(copied.Lines, c.Lines) << c.Text.toStdString();
        EXPECT_EQ(copied.Text.count("\r\n"), c.Lines - 1);
        // Finds a \r without \n after it or a \n without \r before it, so each break must have
        // become a full pair.
        EXPECT_FALSE(copied.Text.contains(QRegularExpression("\r(?!\n)|(?<!\r)\n")));
        EXPECT_EQ(CopiedTextStatus(false, copied.Lines, 2, false), c.Status);
    }
    // The first argument chooses script or note, the last adds that the step was ticked.
    EXPECT_EQ(CopiedTextStatus(true, 1, 4, true), "Copied the script of step 4 and ticked the step.");
}

TEST(ChecklistEditRules, NewStepsAndMovesStayInRange)
{
    // The arguments are the current step, counted from 0, and the number of steps. The new step
    // goes right after the current one, and the result is held between 0 and the number of steps.
    EXPECT_EQ(InsertIndex(-1, 0), 0);  // the header's button on an empty checklist
    EXPECT_EQ(InsertIndex(4, 5), 5);   // after the last: appended
    EXPECT_EQ(InsertIndex(9, 5), 5);
    EXPECT_EQ(InsertIndex(-7, 5), 0);
    EXPECT_EQ(MoveTarget(skMoveUp, 3, 5), 2);
    EXPECT_EQ(MoveTarget(skMoveDown, 3, 5), 4);
    EXPECT_EQ(MoveTarget(skMoveTop, 3, 5), 0);
    EXPECT_EQ(MoveTarget(skMoveBottom, 1, 7), 6);
    // A command that is not a move gives -1, which can never be a step's position.
    EXPECT_EQ(MoveTarget(skDelete, 1, 7), -1);
}

TEST(ChecklistEditRules, WhatToPasteWeighsTheClipboardAgainstTheCopiedLink)
{
    struct Case {
        QString Clipboard;
        bool HaveCopied;
        qint32 Kind;
        QString Name;
    };
    // A path or web address on the clipboard wins over the copied link, unless it is that link's
    // own text. Other words fall back to the copied link, or to nothing. Of several lines the
    // first is used, without its quotes and without the sheet part in the name.
    const Case cases[] = {
        {"", false, pkNothing, ""},
        {"hello", false, pkNothing, ""},
        {"", true, pkCopied, "Budget"},
        {"hello", true, pkCopied, "Budget"},                               // an ordinary word
        {"/srv/files/BUDGET.XLSX#'Q1'!B2", true, pkCopied, "Budget"},     // the copied text itself, any case
        {"/srv/files/other.docx", true, pkPath, "other.docx"},             // another path wins
        {"\"/srv/files/book.xlsx#Sheet1!A1\"\r\nmore", false, pkPath, "book.xlsx"},
        {"/srv/files/reports/", false, pkPath, "reports"},
        {"file:///srv/a%20b.txt", false, pkPath, "a b.txt"},
        {"C:\\Users\\me\\", false, pkPath, "me"},
        {"https://www.example.com/x?y", true, pkWeb, "www.example.com"},
        {"www.example.com", false, pkWeb, "www.example.com"},
    };
    const TCopiedLink copied = Copied("Budget", "/srv/files/budget.xlsx#'Q1'!B2");
    for (const Case& c : cases) {
        const TPasteWhat what = WhatToPaste(c.Clipboard, c.HaveCopied ? copied : TCopiedLink());
        EXPECT_EQ(what.Kind, c.Kind) << c.Clipboard.toStdString();
        EXPECT_EQ(what.Name, c.Name) << c.Clipboard.toStdString();
    }
}

TEST(ChecklistEditRules, LinksAreTheSameIgnoringCaseButNotAcrossSheetsOrFolderFlag)
{
    const TDocRef base = Link("R1", "Docs/Book.xlsx", "Sheet1", "A1");
    EXPECT_TRUE(SameLink(base, Link("r1", "docs/book.XLSX", "SHEET1", "a1")));
    EXPECT_FALSE(SameLink(base, Link("R1", "Docs/Book.xlsx", "Sheet2", "A1")));
    // A link without a cell is not the same as one to A1, even on the same sheet.
    EXPECT_FALSE(SameLink(base, Link("R1", "Docs/Book.xlsx", "Sheet1", "")));
    EXPECT_FALSE(SameLink(base, Link("R1", "Docs/Book.xlsx", "Sheet1", "A1", true)));
    // Only the address decides; the second value, "x" against "y", is ignored.
    EXPECT_TRUE(SameWebsite({"https://Example.com/A", "x"}, {"https://example.com/a", "y"}));
    EXPECT_FALSE(SameWebsite({"https://example.com/a", ""}, {"https://example.com/b", ""}));
}

TEST(ChecklistEditRules, CopyingAPathByKind)
{
    struct Case {
        TDocRef Link;
        QString Path;
        qint32 Kind;
        QString Clipboard;
        QString Status;
        bool Error;
    };
    // The apostrophe in the sheet name is deliberate: inside the quotes it must be doubled, giving
    // 'It''s'.
    const TDocRef book = Link("R", "d/book.xlsx", "It's", "B2");
    const TDocRef folder = Link("R", "d", {}, {}, true);
    // Kind 0 asks for the path, 1 for the folder around it, 2 for the path with its sheet. A
    // folder loses its trailing slash, but the root stays "/", as cutting it would leave nothing.
    // An empty path means the link was not found, so nothing is offered for the clipboard and the
    // status is an error.
    const Case cases[] = {
        {book, "/srv/d/book.xlsx", 0, "/srv/d/book.xlsx", "Copied the file path: /srv/d/book.xlsx", false},
        {book, "/srv/d/book.xlsx", 1, "/srv/d", "Copied the folder path: /srv/d", false},
        {book, "/srv/d/book.xlsx", 2, "/srv/d/book.xlsx#'It''s'!B2",
         "Copied the path with the sheet: /srv/d/book.xlsx#'It''s'!B2", false},
        {folder, "/srv/d/", 0, "/srv/d", "Copied the folder path: /srv/d", false},
        {book, "/book.xlsx", 1, "/", "Copied the folder path: /", false},
        {book, "", 0, "", "That link is not found on this computer, so there is no path to copy.", true},
    };
    for (const Case& c : cases) {
        const TCopyOutcome outcome = CopyLinkPathOf(c.Link, c.Path, c.Kind);
        EXPECT_EQ(outcome.Clipboard, c.Clipboard);
        EXPECT_EQ(outcome.Status, c.Status);
        EXPECT_EQ(outcome.Error, c.Error);
    }
}

TEST(ChecklistEditRules, CopyForPasteNamesTheLinkWhereverItIs)
{
    const TCopiedLink here = CopyForPasteOf(Link("R", "d/book.xlsx", "Q1", "B2"), "/srv/d/book.xlsx");
    EXPECT_EQ(here.Name, "book.xlsx");
    EXPECT_EQ(here.Text, "/srv/d/book.xlsx#'Q1'!B2");
    // Without a path on this computer the name still comes from the last part of the relative
    // path, while the text stays empty. A folder link with an empty relative path has no last part
    // and is called "the folder".
    const TCopiedLink away = CopyForPasteOf(Link("R", "d/e/book.xlsx"), QString());
    EXPECT_EQ(away.Name, "book.xlsx");
    EXPECT_TRUE(away.Text.isEmpty());
    EXPECT_EQ(CopyForPasteOf(Link("R", "", {}, {}, true), QString()).Name, "the folder");
    EXPECT_EQ(CopyForPasteOf(Link("R", "d", {}, {}, true), "/srv/d/").Text, "/srv/d");
}

TEST(ChecklistEditRules, LinkMenuOfWorkbooksFilesAndFolders)
{
    // The second argument allows choosing a sheet and cell, the third marks a read-only checklist.
    auto captions = [](const TDocRef& link, bool pick, bool readOnly) {
        QStringList list;
        for (const TLinkEntry& e : LinkMenuEntries(link, pick, readOnly))
            list << e.Caption;
        return list;
    };
    EXPECT_EQ(captions(Link("R", "b.xlsx", "Q1", "B2"), true, false),
              QStringList({"Open at sheet Q1, cell B2", "Open at the start this time",
                           "Change the sheet and cell it opens at...", "Copy file path",
                           "Copy file path with the sheet", "Copy folder path",
                           "Copy this link (to paste into another step)", "Take this link out"}));
    // With no sheet stored there is no place to open at, so the second entry offers to choose one.
    EXPECT_EQ(captions(Link("R", "b.xlsx"), true, false)[1], "Open at a sheet and cell...");
    EXPECT_EQ(captions(Link("R", "b.xlsx"), false, false),
              QStringList({"Open", "Copy file path", "Copy folder path", "Copy this link (to paste into another step)",
                           "Take this link out"}));
    // A folder gets no entry for a file path, and read-only drops the entry that would remove the
    // link.
    EXPECT_EQ(captions(Link("R", "d", {}, {}, true), true, true),
              QStringList({"Open", "Copy folder path", "Copy this link (to paste into another step)"}));
}

TEST(ChecklistEditRules, WebsiteNamesAndPictureAnswers)
{
    // A title that only repeats the host, apart from case and outer blanks, is no title and comes
    // back empty.
    EXPECT_EQ(WebsiteTitleOf("  WWW.Example.com ", "www.example.com"), "");
    EXPECT_EQ(WebsiteTitleOf(" Our wiki ", "www.example.com"), "Our wiki");
    struct Case {
        bool Screenshot;
        QString Name, Message, Text;
        bool Error;
    };
    // An empty name means that no picture was stored, so the message is the reason for the
    // failure. With a name and a message the picture was added but something after it went wrong,
    // which still counts as an error.
    const Case cases[] = {
        {true, "a.png", "", "Screenshot added to step 3.", false},
        {false, "a.png", "", "Picture added to step 3.", false},
        {true, "a.png", "no server", "Screenshot added, but no server", true},
        {false, "a.png", "no server", "Picture added, but no server", true},
        {true, "", "disk full", "The screenshot could not be saved: disk full", true},
        {false, "", "disk full", "The picture could not be added: disk full", true},
    };
    for (const Case& c : cases) {
        const TStatusLine line = PictureAnswerStatus(c.Screenshot, 3, c.Name, c.Message);
        EXPECT_EQ(line.Text, c.Text);
        EXPECT_EQ(line.Error, c.Error);
    }
}
