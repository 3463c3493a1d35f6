/*
 * Checks the star, which takes a file's full path and turns its place in Favorites on or off. A
 * favorite is kept as a root id and a path below that root: the root is a document folder, else a
 * linked folder made for the file, and for a file that isn't there it is empty and the full path
 * is kept. The tests look at the profile, the status text and, in places, the saved text, so a
 * change that stays in memory is noticed.
 */
#include "DocsCollAddSupport.h"

#include "documents/page/DocsRowModel.h"
#include "documents/page/collections/DocsCollAdd.h"

using namespace pelidor;
using namespace pelidor::test;

TEST_F(DocsCollAddTest, TheStarTakesOutAFavouriteListedTwice)
{
    const QString plan = File(QStringLiteral("docs/a/Plan.docx"));
    // The same document stands before and after another one, the second time with its root id
    // written out. One press has to take out both; removing just the first match would leave the
    // star on.
    Profile().Favorites << DocRef(kOfficeId, QStringLiteral("a/Plan.docx"))
                        << DocRef(kOfficeId, QStringLiteral("Other.docx"))
                        << DocRef(QStringLiteral("{0ff1ce00-0000-0000-0000-000000000001}"),
                                  QStringLiteral("a/Plan.docx"));
    Page->CollAdd().ToggleFavorite(plan);
    ASSERT_EQ(Profile().Favorites.size(), 1);
    EXPECT_EQ(Profile().Favorites[0].RelPath, QStringLiteral("Other.docx"));
    EXPECT_EQ(LastStatus(), QStringLiteral("Removed Plan.docx from favorites."));
    EXPECT_FALSE(Saved().contains(QStringLiteral("Plan.docx")));
}

TEST_F(DocsCollAddTest, TheStarAddsADocumentOfADocumentFolderAndTheFavouritesListShowsIt)
{
    const QString plan = File(QStringLiteral("docs/a/Plan.docx"));
    Page->CollAdd().ToggleFavorite(plan);
    ASSERT_EQ(Profile().Favorites.size(), 1);
    EXPECT_EQ(Profile().Favorites[0].RootId, kOfficeId);
    EXPECT_EQ(Profile().Favorites[0].RelPath, QStringLiteral("a/Plan.docx"));
    EXPECT_GT(Profile().Favorites[0].At, 0);
    EXPECT_EQ(LastStatus(), QStringLiteral("Added Plan.docx to favorites."));
    EXPECT_TRUE(Page->IsFavorite(plan));
    // The favorites list may hold other rows too, so the document is looked for by its full path
    // and not by a row number.
    bool listed = false;
    for (qint32 row = 0; row < Page->FavoritesModel().Count(); ++row)
        listed = listed || Page->FavoritesModel().Row(row).Path == plan;
    EXPECT_TRUE(listed);
    EXPECT_TRUE(Saved().contains(QStringLiteral("a/Plan.docx")));
}

TEST_F(DocsCollAddTest, AFileOutsideTheDocumentFoldersIsStarredThroughALinkedFolder)
{
    const QString notes = File(QStringLiteral("elsewhere/Notes.txt"));
    Page->CollAdd().ToggleFavorite(notes);
    // The favorite needs its linked folder first and may come after the call has returned, so it
    // is waited for.
    ASSERT_TRUE(WaitFor([&] { return Profile().Favorites.size() == 1; }));
    ASSERT_EQ(Profile().Links.size(), 1);
    EXPECT_EQ(Profile().Favorites[0].RootId, Profile().Links[0].Id);
    // The path is relative to the linked folder, which is the file's own: elsewhere/Notes.txt
    // becomes Notes.txt.
    EXPECT_EQ(Profile().Favorites[0].RelPath, QStringLiteral("Notes.txt"));
    EXPECT_EQ(LastStatus(), QStringLiteral("Added Notes.txt to favorites."));
    // Known by its linked folder now: the star takes it out again.
    Page->CollAdd().ToggleFavorite(notes);
    EXPECT_TRUE(Profile().Favorites.isEmpty());
    EXPECT_EQ(LastStatus(), QStringLiteral("Removed Notes.txt from favorites."));
}

TEST_F(DocsCollAddTest, AFileThatIsNotHereIsStarredByItsPath)
{
    // Only the path is made up here; File() isn't called, so nothing exists there.
    const QString path = Env.Path(QStringLiteral("unplugged/Report.pdf"));
    Page->CollAdd().ToggleFavorite(path);
    ASSERT_EQ(Profile().Favorites.size(), 1);
    // With no root id the path stands by itself, and no folder is linked for it.
    EXPECT_TRUE(Profile().Favorites[0].RootId.isEmpty());
    EXPECT_EQ(Profile().Favorites[0].RelPath, path);
    EXPECT_TRUE(Profile().Links.isEmpty());
    EXPECT_EQ(LastStatus(), QStringLiteral("Added Report.pdf to favorites. It is not on this computer now, so other "
                                           "computers look for it at the same path."));
}
