/*
 * Checks how plain facts about a collection or a folder become menu entries and how the texts of
 * the menus, questions and picker are built, with no page or window. Tests start from an own or a
 * colleague's set of facts, change single fields on a copy and compare the resulting captions as
 * one ordered list, so a wrong order fails as surely as a missing entry. Entries that stand for a
 * group filled in elsewhere are compared as placeholders. No test changes anything another one
 * reads.
 */
#include "documents/page/collections/DocsCollMenuRules.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// Position counts from 0 among the siblings. The name must stay "Phones", because the expected
// captions contain it. Everything else keeps its default, and the move cases rely on sharing being
// off there.
TCollMenuFacts Own(qint32 position, qint32 siblings)
{
    TCollMenuFacts facts;
    facts.Name = QStringLiteral("Phones");
    facts.Position = position;
    facts.Siblings = siblings;
    return facts;
}

// Built on an own collection that is alone among its siblings, so no move entries appear unless a
// test sets the position itself. The owner's name is what sets it apart from an own one.
TCollMenuFacts Colleague(bool locked, bool top)
{
    TCollMenuFacts facts = Own(0, 1);
    facts.Owner = QStringLiteral("Ann");
    facts.Locked = locked;
    facts.Top = top;
    return facts;
}

// The captions, with the folding entries' place as "<folding>" and a move as its caption and target.
QStringList Captions(const QList<TCollMenuEntry>& menu)
{
    QStringList out;
    // Sibling is a place among the siblings, counted from 0, and not an index into the profile's
    // collections, since the facts carry only a position and a count.
    for (const TCollMenuEntry& entry : menu) {
        if (entry.Do == TCollDo::Folding)
            out << QStringLiteral("<folding>");
        else if (entry.Do == TCollDo::Move)
            out << entry.Caption + (entry.After ? QStringLiteral(" after ") : QStringLiteral(" before ")) + QString::number(entry.Sibling);
        else
            out << entry.Caption;
    }
    return out;
}

// The entries that add something come together in this order in each menu here that allows
// changes. A locked collection has none of them.
const QStringList kAdds{QStringLiteral("Add a folder..."), QStringLiteral("Add a web link..."),
                        QStringLiteral("New checklist..."), QStringLiteral("New collection inside Phones...")};

TEST(DocsCollMenuRulesTest, MoveEntriesFollowThePlaceAmongSiblings)
{
    struct Case {
        qint32 position, siblings;
        QStringList moves;
    };
    // The jumps to the top and bottom appear only where they differ from a single step. At 1 of 3,
    // "up" already reaches the top and "down" the bottom, so both jumps are left out. At 2 of 5
    // two places lie on either side, and all four entries show.
    const QList<Case> cases{
        {0, 1, {}},
        {1, 3, {QStringLiteral("Move up before 0"), QStringLiteral("Move down after 2")}},
        {0, 4, {QStringLiteral("Move down after 1"), QStringLiteral("Move to the bottom after 3")}},
        {3, 4, {QStringLiteral("Move up before 2"), QStringLiteral("Move to the top before 0")}},
        {2, 5,
         {QStringLiteral("Move up before 1"), QStringLiteral("Move down after 3"), QStringLiteral("Move to the top before 0"),
          QStringLiteral("Move to the bottom after 4")}},
        {-1, 0, {}},  // siblings not known: no moves
    };
    for (const Case& c : cases) {
        // The moves stand between "Colour..." and "Delete...", so a collection without siblings
        // simply has those two next to each other.
        const QStringList expected = kAdds + QStringList{QStringLiteral("Rename..."), QStringLiteral("Colour...")}
                                     + c.moves + QStringList{QStringLiteral("Delete..."), QStringLiteral("<folding>")};
        EXPECT_EQ(Captions(CollectionMenuEntries(Own(c.position, c.siblings))), expected)
            << c.position << " of " << c.siblings;
    }
}

TEST(DocsCollMenuRulesTest, SharingEntriesOnlyForOwnCollectionsWhileSharingIsThere)
{
    // The second of three, own, not shared, while sharing is available: the full example order.
    TCollMenuFacts facts = Own(1, 3);
    facts.Sharing = true;
    EXPECT_EQ(Captions(CollectionMenuEntries(facts)),
              (kAdds + QStringList{QStringLiteral("Rename..."), QStringLiteral("Colour..."),
                                  QStringLiteral("Share with everybody, read only for others"),
                                  QStringLiteral("Share with everybody, everybody can edit"),
                                  QStringLiteral("Move up before 0"), QStringLiteral("Move down after 2"),
                                  QStringLiteral("Delete..."), QStringLiteral("<folding>")}));
    // Picks the entries by what they do and not by caption, keeping the menu's order. The heading
    // is included because for a colleague's collection it is the entry that tells how it is
    // shared.
    const auto sharing = [](const TCollMenuFacts& f) {
        QStringList out;
        for (const TCollMenuEntry& entry : CollectionMenuEntries(f))
            if (QList<TCollDo>{TCollDo::Heading, TCollDo::MakeReadOnly, TCollDo::LetAllEdit, TCollDo::StopSharing,
                               TCollDo::ShareReadOnly, TCollDo::ShareEditable}
                    .contains(entry.Do))
                out << entry.Caption;
        return out;
    };
    // An own shared collection is offered the other mode and the end of sharing, never the mode it
    // already has. Setting ShareEdit below turns the first entry round.
    TCollMenuFacts shared = facts;
    shared.Shared = true;
    EXPECT_EQ(sharing(shared), (QStringList{QStringLiteral("Let everybody edit it"), QStringLiteral("Stop sharing")}));
    shared.ShareEdit = true;
    EXPECT_EQ(sharing(shared),
              (QStringList{QStringLiteral("Make it read only for others"), QStringLiteral("Stop sharing")}));
    // A collection inside a shared one goes along with the one above, so it gets no sharing
    // entries of its own even though sharing is available.
    TCollMenuFacts inside = facts;
    inside.SharedAbove = true;
    EXPECT_TRUE(sharing(inside).isEmpty());
    TCollMenuFacts offline = facts;
    offline.Sharing = false;
    EXPECT_TRUE(sharing(offline).isEmpty());
    // Sharing is available here as well, yet the heading is all that remains: only an own
    // collection can be shared or have its sharing stopped.
    TCollMenuFacts foreign = Colleague(false, false);
    foreign.Sharing = true;
    EXPECT_EQ(sharing(foreign), QStringList{QStringLiteral("Shared by Ann: everybody can edit")});
}

TEST(DocsCollMenuRulesTest, ColleaguesCollectionsGetTheirOwnMenus)
{
    // Locked: the heading, the copy and the folding entries only.
    const QList<TCollMenuEntry> locked = CollectionMenuEntries(Colleague(true, false));
    EXPECT_EQ(Captions(locked), (QStringList{QStringLiteral("Shared by Ann: only they can change it"),
                                             QStringLiteral("Copy to my collections"), QStringLiteral("<folding>")}));
    EXPECT_EQ(locked[0].Do, TCollDo::Heading);
    // An editable top: no rename, delete, moves or folding; the copy last.
    TCollMenuFacts top = Colleague(false, true);
    // The middle place of three would give an own collection two moves. Setting it shows that they
    // are missing because this is a top, not because it has no siblings.
    top.Position = 1;
    top.Siblings = 3;
    EXPECT_EQ(Captions(CollectionMenuEntries(top)),
              (QStringList{QStringLiteral("Shared by Ann: everybody can edit")} + kAdds
               + QStringList{QStringLiteral("Colour..."), QStringLiteral("Copy to my collections")}));
    // Its sub-collections: rename, moves, delete and folding as an own one has.
    TCollMenuFacts sub = top;
    sub.Top = false;
    EXPECT_EQ(Captions(CollectionMenuEntries(sub)),
              (QStringList{QStringLiteral("Shared by Ann: everybody can edit")} + kAdds
               + QStringList{QStringLiteral("Rename..."), QStringLiteral("Colour..."), QStringLiteral("Move up before 0"),
                                QStringLiteral("Move down after 2"), QStringLiteral("Delete..."),
                                QStringLiteral("<folding>")}));
}

TEST(DocsCollMenuRulesTest, TextsOfTheMenus)
{
    // With nothing inside, the second half of the sentence is left out. In the next check the name
    // must not be treated as a pattern: filling in the name first and the count after it would
    // turn "50%1 off" into "503 off".
    EXPECT_EQ(DeleteYesCaption(QStringLiteral("Phones"), 0), QStringLiteral("Yes, delete Phones"));
    // A name holding "%1" stays as it is.
    EXPECT_EQ(DeleteYesCaption(QStringLiteral("50%1 off"), 3),
              QStringLiteral("Yes, delete 50%1 off and the 3 collections inside it"));
    // An empty path means a new collection at the top, and the question then gives an example.
    // Otherwise it names the place.
    EXPECT_EQ(NewCollectionQuestion({}), QStringLiteral("Name of the new collection (for example Phone Service):"));
    EXPECT_EQ(NewCollectionQuestion(QStringLiteral("A > B")), QStringLiteral("Name of the new collection inside A > B:"));
    // Only the last part of the path is shown. The closing separator has to go first, or that last
    // part would be empty. Sheet and cell are added in brackets when given.
    EXPECT_EQ(PickerHeading(QStringLiteral("/srv/docs/Manuals/"), true, {}, {}),
              QStringLiteral("Add the folder Manuals to:"));
    EXPECT_EQ(PickerHeading(QStringLiteral("/srv/docs/Plan.xlsx"), false, QStringLiteral("Q1"), QStringLiteral("B2")),
              QStringLiteral("Add Plan.xlsx (Sheet: Q1, Cell: B2) to:"));
    EXPECT_EQ(PickerHeading(QStringLiteral("/srv/docs/Plan.xlsx"), false, {}, {}), QStringLiteral("Add Plan.xlsx to:"));
    // The depth is shown by leading spaces within the caption itself.
    EXPECT_EQ(PickerCaption(QStringLiteral("B"), 2), QStringLiteral("           B"));
    // All separators at the end are removed, but a lone "/" stays, as the root would otherwise
    // become an empty path.
    EXPECT_EQ(WithoutTrailingSeparator(QStringLiteral("/srv/x//")), QStringLiteral("/srv/x"));
    EXPECT_EQ(WithoutTrailingSeparator(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(DocsCollMenuRulesTest, FolderMenuEntries)
{
    // The group of moves is again compared as a placeholder, so only its place in the menu is
    // checked.
    const auto captions = [](const TFolderMenuFacts& facts) {
        QStringList out;
        for (const TFolderMenuEntry& entry : FolderMenuEntries(facts))
            out << (entry.Do == TFolderDo::Moves ? QStringLiteral("<moves>") : entry.Caption);
        return out;
    };
    // The folder being browsed gets no "Browse its files here", as its files are already shown.
    TFolderMenuFacts browsed;
    browsed.OfferPlaces = true;
    browsed.BrowsedFolder = true;
    EXPECT_EQ(captions(browsed),
              (QStringList{QStringLiteral("Add to Places"), QStringLiteral("Open in the file manager"),
                           QStringLiteral("Add to a collection..."), QStringLiteral("<moves>"),
                           QStringLiteral("Copy folder path"), QStringLiteral("Copy as a link for a checklist step")}));
    TFolderMenuFacts item;
    item.CollectionShown = true;
    item.InCollection = true;
    EXPECT_EQ(captions(item),
              (QStringList{QStringLiteral("Browse its files here"), QStringLiteral("Open in the file manager"),
                           QStringLiteral("Add to another collection..."), QStringLiteral("Remove from this collection"),
                           QStringLiteral("<moves>"), QStringLiteral("Copy folder path"),
                           QStringLiteral("Copy as a link for a checklist step")}));
    // The hit does not belong to the shown collection, so there is nothing to remove it from.
    item.InCollection = false;  // a search hit while a collection is shown
    EXPECT_FALSE(captions(item).contains(QStringLiteral("Remove from this collection")));
}

TEST(DocsCollMenuRulesTest, AskAnswersAndItemPaths)
{
    // A one-line answer is trimmed at both ends. A longer text loses only the blank lines before
    // and after it: the gap between its lines and the indent of "  indented" are kept, since they
    // may be meant.
    EXPECT_EQ(AskAnswer(QStringLiteral("  Phone Service \t"), false), QStringLiteral("Phone Service"));
    EXPECT_EQ(AskAnswer(QStringLiteral("\n  \nline one\n\n  indented\n \n"), true),
              QStringLiteral("line one\n\n  indented"));
    EXPECT_EQ(AskAnswer(QStringLiteral(" \n \n"), true), QString());
    // An empty answer counts only where the question allows one, which the second argument says.
    EXPECT_FALSE(AskAcceptable({}, false));
    EXPECT_TRUE(AskAcceptable({}, true));
    // Checklist ids are compared in any case, file paths exactly, apart from a separator at the
    // end. Two empty paths are not the same item, so entries without a path are not taken for one
    // another.
    EXPECT_TRUE(SameItemPath(QStringLiteral("checklist:{AB}"), QStringLiteral("CHECKLIST:{ab}")));
    EXPECT_FALSE(SameItemPath(QStringLiteral("/srv/Plan.docx"), QStringLiteral("/srv/plan.docx")));
    EXPECT_TRUE(SameItemPath(QStringLiteral("/srv/Manuals"), QStringLiteral("/srv/Manuals/")));
    EXPECT_FALSE(SameItemPath({}, {}));
}

}  // namespace
