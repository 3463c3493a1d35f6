// Descriptions on the Documents page: editing through the ask bar, the line under described
// rows, the search, following renamed files and writing the descriptions into the files.

#include "documents/note/FileNote.h"
#include "documents/page/DocsCollSupport.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/notes/DocsNotes.h"
#include "documents/page/settings/DocsSettingsSection.h"
#include "platform/DateTime.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <gtest/gtest.h>
#include <sys/xattr.h>

using namespace pelidor;
using pelidor::test::Coll;
using pelidor::test::Doc;
using pelidor::test::FolderRef;

namespace {

// Exercises descriptions of documents on a live Documents page. A test either types a description
// through the ask bar or puts notes straight into the page's profile, then reads the outcome from
// list rows, search hits, hints, the last status line or the saved profile text. Work may finish
// after the call that starts it, so the helpers settle or wait before a result is read. The fixed
// write time declared here is what lets the rename test make files that agree in time and differ
// only in size.
const QDateTime kWritten(QDate(2026, 2, 1), QTime(10, 0, 0));

class DocsNoteTest : public pelidor::test::DocsCollFixture {
protected:
    void TearDown() override
    {
        // The settings controls are built inside this scroll area, so it goes before the base
        // fixture takes down its own state. Left to the destructor, it would outlive that
        // teardown.
        Scroll.reset();
        DocsCollFixture::TearDown();
    }
    // Asks for the description of the path and gives the answer; the question asked.
    QString Describe(const QString& path, const QString& answer, QString* startText = nullptr)
    {
        // The ask bar's controls are looked up by object name once EditNote has put the question
        // up. Neither lookup is checked for null, so renaming one of these controls crashes the
        // tests instead of failing an expectation.
        Page->Notes().EditNote(path);
        auto* edit = Page->findChild<QLineEdit*>(QStringLiteral("AskEdit"));
        const QString question = Page->findChild<QLabel*>(QStringLiteral("AskQuestion"))->text();
        // The starting text has to be copied before setText below replaces it with the answer.
        if (startText)
            *startText = edit->text();
        edit->setText(answer);
        // Return is sent directly to the edit field, so the answer is given without the window
        // needing keyboard focus. sendEvent does not take ownership, which is why the event can
        // live on the stack.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        Settle();
        return question;
    }
    // A file of the document folder with the bytes and last-write time.
    QString Stamped(const QString& rel, const QByteArray& bytes, const QDateTime& time = kWritten)
    {
        const QString path = File(rel);
        // The bytes are written before the time is set, since writing would move the modification
        // time again. ReadWrite is needed as well: setFileTime works on an open file, and opening
        // with WriteOnly would empty it.
        test::WriteFileBytes(path, bytes);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        return path;
    }
    // Size and FileTime keep their defaults, as in a note whose file has not been checked yet. An
    // empty owner stands for the user's own description.
    TDocNote Note(const QString& rel, const QString& text, const QString& owner = {}) const
    {
        TDocNote note;
        note.Ref = Doc(rel);
        note.Text = text;
        note.Owner = owner;
        return note;
    }
    // Parses the saved text into a fresh profile, so an expectation on it proves that the change
    // was saved and not merely made in the page's memory. Settling first lets a pending save
    // arrive.
    TDocProfile Stored()
    {
        Settle();
        TDocProfile profile;
        profile.FromText(Store->Text);
        return profile;
    }
    // The check runs on after CheckNoteFiles returns. The wait covers the run itself, and the
    // settling after it lets the results reach the profile and the status line.
    void Check()
    {
        Page->Notes().CheckNoteFiles();
        EXPECT_TRUE(WaitFor([&] { return !Page->Notes().NoteCheckRunning(); }));
        Settle();
    }
    QString LastStatus() const { return Statuses.isEmpty() ? QString() : Statuses.last(); }
    // Finds out by trying: it sets a one-byte attribute on the file and removes it again. The file
    // must exist and be writable, or the answer is false even where the file system supports
    // attributes.
    bool HasUserAttributes(const QString& path) const
    {
        const QByteArray native = QFile::encodeName(path);
        if (::setxattr(native.constData(), "user.pelidor-probe", "1", 1, 0) != 0)
            return false;
        ::removexattr(native.constData(), "user.pelidor-probe");
        return true;
    }
    // Stays null except in the settings test; resetting a null pointer in TearDown does nothing.
    std::unique_ptr<QScrollArea> Scroll;
};

TEST_F(DocsNoteTest, ADescriptionIsCutTo500CharactersAndAnEmptyAnswerTakesItOff)
{
    const QString offer = File(QStringLiteral("Offer.docx"));
    EXPECT_FALSE(Page->Notes().HasOwnNote(offer));
    // 501 is one character over the limit, the smallest input that is cut: 500 are kept and the
    // status line mentions the cut.
    const QString question = Describe(offer, QString(501, u'd'));
    EXPECT_TRUE(question.startsWith(QStringLiteral("A short description of Offer.docx (up to 500 characters;")));
    EXPECT_EQ(LastStatus(), QStringLiteral("Saved the description of Offer.docx (cut to 500 characters)."));
    // An assertion, because the next lines index the list and must not run when it is empty.
    ASSERT_EQ(Stored().Notes.size(), 1);
    EXPECT_EQ(Stored().Notes[0].Text, QString(500, u'd'));
    EXPECT_EQ(Stored().Notes[0].Ref.RelPath, QStringLiteral("Offer.docx"));
    EXPECT_TRUE(Page->Notes().HasOwnNote(offer));
    EXPECT_EQ(Page->Notes().NoteText(offer), QString(500, u'd'));

    QString start;
    // The blanks around the answer are trimmed before saving, and a text within the limit gets the
    // status without the note about cutting.
    Describe(offer, QStringLiteral("  Offer for Anna  "), &start);
    EXPECT_EQ(start, QString(500, u'd'));  // the ask bar starts with the description
    EXPECT_EQ(LastStatus(), QStringLiteral("Saved the description of Offer.docx."));
    EXPECT_EQ(Page->Notes().NoteText(offer), QStringLiteral("Offer for Anna"));

    // An empty answer removes the entry from the profile; no note with an empty text stays behind.
    Describe(offer, QString());
    EXPECT_EQ(LastStatus(), QStringLiteral("Took the description off Offer.docx."));
    EXPECT_TRUE(Stored().Notes.isEmpty());
    EXPECT_EQ(Page->Notes().NoteText(offer), QString());
}

TEST_F(DocsNoteTest, AnOwnDescriptionHidesAColleaguesUnderTheRowAndInTheSearch)
{
    const QString offer = File(QStringLiteral("Offer.docx"));
    Page->Profile().Collections = {Coll(QStringLiteral("{C1}"), QStringLiteral("Customer"), {}, {Doc(QStringLiteral("Offer.docx"))})};
    // The colleague's note is kept in a list apart from the user's own. That is why HasOwnNote is
    // false below while NoteText still returns a text.
    Page->Profile().ForeignNotes = {Note(QStringLiteral("Offer.docx"), QStringLiteral("printer toner"), QStringLiteral("Bob"))};
    Show(QStringLiteral("{C1}"));
    EXPECT_EQ(RowTitled(QStringLiteral("Offer.docx")).Note, QStringLiteral("printer toner"));
    EXPECT_TRUE(Page->Notes().NoteHintOf(RowTitled(QStringLiteral("Offer.docx"))).endsWith(QStringLiteral("only Bob can change it.")));

    // Only a colleague's: the document menu offers "Write my own description...".
    EXPECT_FALSE(Page->Notes().HasOwnNote(offer));
    EXPECT_EQ(Page->Notes().NoteText(offer), QStringLiteral("printer toner"));
    QString start;
    // With only a colleague's description present, the question names its owner and the field
    // starts with their text, ready to be reworded.
    EXPECT_EQ(Describe(offer, QStringLiteral("quote for the new laptops"), &start),
              QStringLiteral("Bob described Offer.docx in a shared collection. Type your own description (only you see "
                             "it, instead of theirs):"));
    EXPECT_EQ(start, QStringLiteral("printer toner"));
    EXPECT_EQ(Page->Profile().ForeignNotes[0].Text, QStringLiteral("printer toner"));  // never changed here

    Show(QStringLiteral("{C1}"));
    EXPECT_EQ(RowTitled(QStringLiteral("Offer.docx")).Note, QStringLiteral("quote for the new laptops"));
    // The colleague's note is still in the profile, but the search looks only at the description
    // in force for a file, so its hidden words no longer match.
    EXPECT_TRUE(Page->Notes().SearchNotes(QStringLiteral("toner")).isEmpty());
    const QList<TDocHit> hits = Page->Notes().SearchNotes(QStringLiteral("laptops"));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].Path, offer);
    EXPECT_EQ(hits[0].Name, QStringLiteral("Offer.docx"));
    // A hit found through its description carries -1 in place of a file size.
    EXPECT_EQ(hits[0].Size, -1);
}

TEST_F(DocsNoteTest, DescribedSearchResultsAndFavouritesShowTheLineOnlyInDetails)
{
    const QString offer = File(QStringLiteral("Offer.docx"));
    const QString plan = File(QStringLiteral("Plan.pdf"));
    // The line break matters: a row shows the description on one line with two spaces in its
    // place, while the hint checked at the end keeps the break.
    Page->Profile().Notes = {Note(QStringLiteral("Offer.docx"), QStringLiteral("first line\nsecond line"))};
    Page->Profile().Favorites = {Doc(QStringLiteral("Offer.docx")), Doc(QStringLiteral("Plan.pdf"))};
    // The page needs a real size and has to be shown, with its events processed, before visualRect
    // can give usable cell positions.
    Page->resize(1100, 700);
    Page->show();
    // The plan without a description comes first, so row 0 is the plain row and row 1 the
    // described one in the comparisons below.
    Page->FillList(QStringLiteral("Results"), {MakeHit(plan, 46000, 10), MakeHit(offer, 46000, 10)}, false, {});
    Page->FillFavorites();
    QCoreApplication::processEvents();

    const TDocRowModel& list = Page->ListModel();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Row(0).Note, QString());
    EXPECT_EQ(list.Row(1).Note, QStringLiteral("first line  second line"));
    // The described row is taller, so the list may not measure one row for all.
    EXPECT_FALSE(list.Uniform());
    // The description line adds 18 to the row height in Details. Tiles do not show it, so both
    // rows are equally high there.
    EXPECT_EQ(RowHeight(list.Row(1), dvDetails, 48) - RowHeight(list.Row(0), dvDetails, 48), 18);
    EXPECT_EQ(RowHeight(list.Row(1), dvTiles, 48), RowHeight(list.Row(0), dvTiles, 48));
    const TDocRowModel& favorites = Page->FavoritesModel();
    EXPECT_EQ(favorites.Row(0).Note, QStringLiteral("first line  second line"));
    EXPECT_EQ(favorites.Row(1).Note, QString());

    // The line's hint shows over the line, not over the title.
    QListView* view = Page->Ui().List;
    const QRect cell = view->visualRect(list.index(1));
    // HintAt takes page coordinates, hence the mapping from the viewport. Four pixels above the
    // cell's bottom edge lies on the description line; twelve below its top edge lies on the
    // title.
    const QPoint overLine = view->viewport()->mapTo(Page.get(), cell.bottomLeft() + QPoint(120, -4));
    const QPoint overTitle = view->viewport()->mapTo(Page.get(), cell.topLeft() + QPoint(120, 12));
    EXPECT_TRUE(Page->HintAt(view->viewport(), overLine).startsWith(QStringLiteral("first line\nsecond line")));
    EXPECT_FALSE(Page->HintAt(view->viewport(), overTitle).startsWith(QStringLiteral("first line")));
}

TEST_F(DocsNoteTest, AFavouriteTakenIntoItsDocumentFolderKeepsShowingItsDescription)
{
    // Starred before its folder was a document folder: kept by its full path, as is its description.
    const QString offer = File(QStringLiteral("Offer.docx"));
    // No root id is set and RelPath holds the full path, which is how a document outside the
    // linked folders is referred to.
    TDocRef outside;
    outside.RelPath = offer;
    TDocNote note = Note(QStringLiteral("Offer.docx"), QStringLiteral("first offer"));
    note.Ref = outside;
    Page->Profile().Notes = {note};
    Page->Profile().Favorites = {outside};
    // Searching first builds the lookups under the old full path. If they were not made again when
    // the references move, the favourite's row below would come up without its description.
    EXPECT_EQ(Page->Notes().SearchNotes(QStringLiteral("first")).size(), 1);  // the lookups are made now
    Page->FillFavorites();  // the favourite and its description move under the folder
    ASSERT_EQ(Page->Profile().Favorites[0].RelPath, QStringLiteral("Offer.docx"));
    EXPECT_EQ(Page->FavoritesModel().Row(0).Note, QStringLiteral("first offer"));
}

TEST_F(DocsNoteTest, ARenamedFileTakesItsDescriptionFavouriteRecentAndOwnItemsAlong)
{
    // Both files get the same write time, so only their sizes, 5 and 2 bytes, keep Other.docx from
    // passing for the renamed offer.
    Stamped(QStringLiteral("Offers/Offer.docx"), "12345");
    const QString other = Stamped(QStringLiteral("Offers/Other.docx"), "12");
    // A reference, so the expectations after each check see what the page changed in its own
    // profile.
    TDocProfile& profile = Page->Profile();
    profile.Notes = {Note(QStringLiteral("Offers/Offer.docx"), QStringLiteral("the offer")),
                     Note(QStringLiteral("Offers/Other.docx"), QStringLiteral("the other"))};
    profile.Favorites = {Doc(QStringLiteral("Offers/Offer.docx"))};
    profile.Recent = {Doc(QStringLiteral("Offers/Offer.docx"))};
    TDocCollection theirs = Coll(QStringLiteral("{C2}"), QStringLiteral("Bob's"), {}, QStringLiteral("Bob"));
    theirs.Items = {Doc(QStringLiteral("Offers/Offer.docx"))};
    // The same path is listed once as a document and once as a folder, to show that only the
    // document item follows the rename.
    profile.Collections = {Coll(QStringLiteral("{C1}"), QStringLiteral("Mine"), {},
                                {Doc(QStringLiteral("Offers/Offer.docx")), FolderRef(QStringLiteral("Offers/Offer.docx"))}),
                           theirs};

    // The first check records the files' stamps.
    Check();
    ASSERT_EQ(profile.Notes[0].Size, 5);
    // File times are kept as a number of days, so the tolerance of 1e-6 is a little under a tenth
    // of a second.
    EXPECT_NEAR(profile.Notes[0].FileTime, DaysFromDateTime(kWritten), 1e-6);

    // Two files that could be the renamed one: nothing moves.
    ASSERT_TRUE(QFile::rename(Docs + QStringLiteral("/Offers/Offer.docx"), Docs + QStringLiteral("/Offers/Offer 2.docx")));
    // The rename kept size and time, and this copy has the same 5 bytes and the same time. With
    // two candidates the check cannot tell which is right and leaves the reference alone.
    Stamped(QStringLiteral("Offers/Copy.docx"), "12345");
    Check();
    EXPECT_EQ(profile.Notes[0].Ref.RelPath, QStringLiteral("Offers/Offer.docx"));

    // One file of the same size and time: the description and the own references follow.
    ASSERT_TRUE(QFile::remove(Docs + QStringLiteral("/Offers/Copy.docx")));
    // Cleared so that the message read below must come from this check.
    Statuses.clear();
    Check();
    EXPECT_EQ(profile.Notes[0].Ref.RelPath, QStringLiteral("Offers/Offer 2.docx"));
    EXPECT_EQ(LastStatus(), QStringLiteral("The description of Offer.docx now goes with Offer 2.docx (the file was renamed)."));
    EXPECT_EQ(profile.Favorites[0].RelPath, QStringLiteral("Offers/Offer 2.docx"));
    EXPECT_EQ(profile.Recent[0].RelPath, QStringLiteral("Offers/Offer 2.docx"));
    EXPECT_EQ(profile.Collections[0].Items[0].RelPath, QStringLiteral("Offers/Offer 2.docx"));
    EXPECT_EQ(profile.Collections[0].Items[1].RelPath, QStringLiteral("Offers/Offer.docx"));  // a folder item
    EXPECT_EQ(profile.Collections[1].Items[0].RelPath, QStringLiteral("Offers/Offer.docx"));  // a colleague's
    EXPECT_EQ(Stored().Notes[0].Ref.RelPath, QStringLiteral("Offers/Offer 2.docx"));
    EXPECT_EQ(Page->Notes().NoteText(Docs + QStringLiteral("/Offers/Offer 2.docx")), QStringLiteral("the offer"));
    EXPECT_EQ(Page->Notes().NoteText(other), QStringLiteral("the other"));
}

TEST_F(DocsNoteTest, DescribingAFileOutsideTheFoldersLinksItsFolderFirst)
{
    // This path lies outside the document folder, so no existing link can hold a reference to the
    // file.
    const QString loose = Env.Path(QStringLiteral("elsewhere/Loose.txt"));
    QDir().mkpath(QFileInfo(loose).path());
    test::WriteFileBytes(loose, "x");
    Describe(loose, QStringLiteral("found on the desk"));
    // The folder has to be linked before the note can be stored, which may take longer than the
    // settling inside Describe.
    ASSERT_TRUE(WaitFor([&] { return !Page->Profile().Notes.isEmpty(); }));
    Settle();
    const TDocNote note = Page->Profile().Notes[0];
    EXPECT_FALSE(note.Ref.RootId.isEmpty());
    EXPECT_EQ(note.Ref.RelPath, QStringLiteral("Loose.txt"));
    // The folder became the profile's first link, and the note is stored relative to it: the root
    // id names the link and RelPath is just the file name.
    EXPECT_EQ(Page->Profile().LinkIndex(note.Ref.RootId), 0);
    EXPECT_EQ(Page->Notes().NoteText(loose), QStringLiteral("found on the desk"));
    EXPECT_EQ(LastStatus(), QStringLiteral("Saved the description of Loose.txt."));
}

TEST_F(DocsNoteTest, TheSettingWritesEveryDescriptionIntoItsFileAndReportsTheCounts)
{
    const QString offer = File(QStringLiteral("Offer.docx"));
    if (!HasUserAttributes(offer))
        GTEST_SKIP() << "skipped: the temporary file system has no user attributes";
    const QString plan = File(QStringLiteral("Plan.pdf"));
    // Sets up one of the two files counted as left alone: Plan.pdf is read-only and Gone.docx is
    // never created. Only Offer.docx can be written, which gives the counts 1 and 2.
    QFile::setPermissions(plan, QFile::ReadOwner);
    Page->Profile().Notes = {Note(QStringLiteral("Offer.docx"), QStringLiteral("the offer")),
                             Note(QStringLiteral("Plan.pdf"), QStringLiteral("the plan")),
                             Note(QStringLiteral("Gone.docx"), QStringLiteral("gone"))};
    Scroll = std::make_unique<QScrollArea>();
    // The check box exists only once the settings have been built into the scroll area, so this
    // comes before asking for it.
    Page->SettingsSection().BuildSettings(Scroll.get());
    QCheckBox* box = Page->Notes().SettingsNotesBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());

    // Ticking the box starts the writing for all descriptions; the counts arrive later, so the
    // status is waited for.
    box->setChecked(true);
    EXPECT_TRUE(WaitFor([&] { return LastStatus().startsWith(QStringLiteral("Descriptions in the files:")); }));
    EXPECT_EQ(LastStatus(), QStringLiteral("Descriptions in the files: 1 written or already there, 2 left alone (open "
                                           "in a program, read-only, only in the cloud, own comment, or on a drive "
                                           "that cannot hold a comment)."));
    EXPECT_TRUE(Stored().NotesInFiles);
    char buffer[64] = {};
    const ssize_t size =
        ::getxattr(QFile::encodeName(offer).constData(), kCommentAttribute, buffer, sizeof buffer);
    // getxattr adds no terminating zero and returns -1 on failure. The length is therefore passed
    // along, and a failure becomes an empty text that fails the comparison.
    EXPECT_EQ(QString::fromUtf8(buffer, int(std::max<ssize_t>(0, size))), QStringLiteral("the offer"));

    // A changed description goes into its file; switching off leaves the files alone.
    Describe(offer, QStringLiteral("the new offer"));
    // While the setting is on, a save is followed by a second status line about the file itself.
    // The wait is for that one, not for the "Saved the description" line.
    EXPECT_TRUE(WaitFor([&] { return LastStatus().startsWith(QStringLiteral("Description of Offer.docx")); }));
    EXPECT_EQ(LastStatus(), QStringLiteral("Description of Offer.docx: written into the file's comment."));
    box->setChecked(false);
    EXPECT_EQ(LastStatus(), QStringLiteral("Descriptions are no longer written into files. What was written stays in them."));
    // Read again after switching off: the comment still holds the text written last, so switching
    // off removes nothing from the file.
    const ssize_t after = ::getxattr(QFile::encodeName(offer).constData(), kCommentAttribute, buffer, sizeof buffer);
    EXPECT_EQ(QString::fromUtf8(buffer, int(std::max<ssize_t>(0, after))), QStringLiteral("the new offer"));
    EXPECT_FALSE(Stored().NotesInFiles);
}

}  // namespace
