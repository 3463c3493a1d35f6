// The rules of moving single items without a page: item keys, finding an item again, the
// row that takes a removed row's place, and the words for an item.

#include "documents/page/collections/DocsMoveRules.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// Builds a document or folder item. Checklists, shortcuts and web links are made in the tests by
// setting their own id, which decides the kind.
TDocRef Ref(const QString& root, const QString& rel, bool folder = false, const QString& sheet = {},
            const QString& cell = {})
{
    TDocRef ref;
    ref.RootId = root;
    ref.RelPath = rel;
    ref.IsFolder = folder;
    ref.Sheet = sheet;
    ref.Cell = cell;
    return ref;
}

TEST(DocsMoveRulesTest, AnItemsKeyNamesItsOneKindInLowerCase)
{
    TDocRef checklist = Ref("{R1}", "x");
    checklist.ChecklistId = QStringLiteral("{AB}");
    checklist.WebId = QStringLiteral("{W}");  // the checklist wins
    TDocRef shortcut;
    shortcut.FilterId = QStringLiteral("{F}");
    TDocRef web;
    web.WebId = QStringLiteral("{Wx}");
    web.WebUrl = QStringLiteral("https://a");
    struct Case {
        TDocRef Ref;
        QString Key;
    };
    // A letter for the kind comes first. Documents and folders go on with root, path, sheet and
    // cell, and keep the bars when the last two are empty, so a whole workbook and a cell in it
    // have different keys. The web link's address is not part of its key.
    const QList<Case> cases = {
        {checklist, "c|{ab}"},
        {shortcut, "v|{f}"},
        {web, "w|{wx}"},
        {Ref("{R1}", "Plans/Floor.PDF"), "d|{r1}|plans/floor.pdf||"},
        {Ref("{R1}", "Plans/", true), "f|{r1}|plans/||"},
        {Ref("{R1}", "Book.xlsx", false, "Feb", "B2"), "d|{r1}|book.xlsx|feb|b2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemKeyOf(c.Ref), c.Key);
}

TEST(DocsMoveRulesTest, AnItemIsFoundAgainByItsKeyPreferringItsOldPlace)
{
    // The same item stands at 1 and at 3, so the old index has to decide which one is meant.
    const QList<TDocRef> items = {Ref("{R1}", "a"), Ref("{R1}", "b"), Ref("{R1}", "c"), Ref("{R1}", "b")};
    // Written with a capital B, yet it finds the items named b, as keys are in lower case.
    const QString b = ItemKeyOf(Ref("{R1}", "B"));
    EXPECT_EQ(FindItemAgain(items, b, 3), 3);
    EXPECT_EQ(FindItemAgain(items, b, 0), 1);   // moved: the first
    // An old index past the end is no error; the search falls back to the first match.
    EXPECT_EQ(FindItemAgain(items, b, 9), 1);
    EXPECT_EQ(FindItemAgain(items, ItemKeyOf(Ref("{R1}", "z")), 0), -1);
    // An empty key matches nothing.
    EXPECT_EQ(FindItemAgain(items, {}, 0), -1);
}

TEST(DocsMoveRulesTest, TheRowTakingAPlaceIsTheNextItemRowElseThePreviousOne)
{
    // Rows: heading, item, heading, missing item, item, heading.
    const QList<qint32> tags = {-1, 0, -2, -1000, 1, -3};
    EXPECT_EQ(RowTakingPlace(tags, 0), 1);
    // The missing item's row, tagged -1000, counts as an item row; tags such as -1 and -2 are
    // headings and are passed over.
    EXPECT_EQ(RowTakingPlace(tags, 2), 3);
    EXPECT_EQ(RowTakingPlace(tags, 5), 4);   // nothing after: the nearest before
    // Row 40 becomes row 5, the last one, which is a heading with nothing after it, so the answer
    // is again 4.
    EXPECT_EQ(RowTakingPlace(tags, 40), 4);  // cut to the last row
    EXPECT_EQ(RowTakingPlace(tags, -1), -1);
    // With headings alone there is no row to take the place.
    EXPECT_EQ(RowTakingPlace({-1, -2}, 0), -1);
}

TEST(DocsMoveRulesTest, ItemWordsForEachKind)
{
    TDocRef checklist;
    checklist.ChecklistId = QStringLiteral("{K}");
    TDocRef shortcut;
    shortcut.FilterId = QStringLiteral("{F}");
    // A name of spaces counts as none, so the phrase ends with the general word Computers.
    shortcut.FilterName = QStringLiteral("  ");
    TDocRef web;
    web.WebId = QStringLiteral("{W}");
    web.WebName = QStringLiteral("Wiki");
    EXPECT_EQ(ItemPhraseOf(checklist, QStringLiteral("Printer setup"), {}), QStringLiteral("the checklist Printer setup"));
    EXPECT_EQ(ItemPhraseOf(checklist, {}, {}), QStringLiteral("the checklist"));
    EXPECT_EQ(ItemPhraseOf(shortcut, {}, {}), QStringLiteral("the Computers shortcut Computers"));
    EXPECT_EQ(ItemPhraseOf(web, {}, {}), QStringLiteral("the web link Wiki"));
    // The folder's name is the last part of its path, without the closing slash.
    EXPECT_EQ(ItemPhraseOf(Ref("{R1}", "Plans/", true), {}, QStringLiteral("/srv/docs/Plans/")),
              QStringLiteral("the folder Plans"));
    EXPECT_EQ(ItemPhraseOf(Ref("{R9}", "Plans/x.pdf"), {}, {}), QStringLiteral("x.pdf"));  // not here: its path
    EXPECT_EQ(ItemPhraseOf(Ref("{R9}", {}, true), {}, {}), QStringLiteral("the folder"));
    EXPECT_EQ(ItemPhraseOf(Ref("{R9}", {}), {}, {}), QStringLiteral("the document"));
}

}  // namespace
