/*
 * Checks the rules behind document descriptions directly, without showing a page. The index tests
 * fill a profile by hand, build a note index from it, and then look up, choose keys or search
 * through that index, which has to be built again after the profile's notes change. The text tests
 * compare prompts, hints and statuses word for word. The last group writes real files with set
 * sizes and times, and compares them with recorded stamps to tell edited documents from renamed
 * ones.
 */
#include "documents/page/notes/DocsNoteRules.h"

#include "platform/DateTime.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// An empty root means that rel holds the whole path instead of one inside a document folder. An
// empty owner makes it the user's own description.
TDocNote Note(const QString& root, const QString& rel, const QString& text, const QString& owner = {})
{
    TDocNote note;
    note.Ref.RootId = root;
    note.Ref.RelPath = rel;
    note.Text = text;
    note.Owner = owner;
    return note;
}

const QString kR1 = QStringLiteral("{R1}");

// The lookup takes the user's own description before a colleague's and, among several with the
// same key, the first in the list. A colleague's whole path says nothing about this computer, so
// without a folder id it is not found.
TEST(DocsNoteIndex, FindsTheOwnDescriptionFirstAndAColleaguesOnlyUnderAFolderId)
{
    TDocProfile profile;
    profile.Notes = {Note(kR1, QStringLiteral("a/Offer.docx"), QStringLiteral("mine")),
                     Note(kR1, QStringLiteral("a/Offer.docx"), QStringLiteral("second own, never found")),
                     Note({}, QStringLiteral("/tmp/loose.txt"), QStringLiteral("loose"))};
    profile.ForeignNotes = {Note(kR1, QStringLiteral("a/Offer.docx"), QStringLiteral("Bob's"), QStringLiteral("Bob")),
                            Note(kR1, QStringLiteral("Plan.pdf"), QStringLiteral("Bob's plan"), QStringLiteral("Bob")),
                            Note(kR1, QStringLiteral("Plan.pdf"), QStringLiteral("Eve's plan"), QStringLiteral("Eve")),
                            Note({}, QStringLiteral("/tmp/other.txt"), QStringLiteral("no folder"), QStringLiteral("Bob"))};
    const TNoteIndex index = BuildNoteIndex(profile);
    // Bob's text for a/Offer.docx loses to "mine", and Bob's plan wins over Eve's by coming first.
    // The two /tmp paths differ in ownership: the user's own is found, Bob's is not.
    const struct {
        QString Root;
        QString Rel;
        const char* Text;  // nullptr: none
    } cases[] = {
        {kR1, QStringLiteral("a/Offer.docx"), "mine"},
        {QStringLiteral("{r1}"), QStringLiteral("a/Offer.docx"), "mine"},  // folder ids ignore A to Z case
        {kR1, QStringLiteral("a/offer.docx"), nullptr},                  // paths do not
        {kR1, QStringLiteral("Plan.pdf"), "Bob's plan"},
        {{}, QStringLiteral("/tmp/loose.txt"), "loose"},
        {{}, QStringLiteral("/tmp/other.txt"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rel.toStdString());
        // Both ways of looking up must agree in every case: the one through the index and the
        // profile's own NoteInfo.
        const TDocNote* found = FindNote(profile, index, c.Root, c.Rel);
        TDocNote info;
        const bool known = profile.NoteInfo(c.Root, c.Rel, info);
        ASSERT_EQ(found != nullptr, c.Text != nullptr);
        ASSERT_EQ(known, c.Text != nullptr);  // the same answer as the profile's own lookup
        if (found) {
            EXPECT_EQ(found->Text, QString::fromUtf8(c.Text));
            EXPECT_EQ(info.Text, found->Text);
        }
    }
}

// A file can be named by its whole path or by a folder id with a relative path. A description
// saved under the whole path would be lost from view if the key switched once the folder got an
// id, so NoteKeyRule goes back to the key in use.
TEST(DocsNoteIndex, APathDescribedWholeKeepsItsKeyAfterItsFolderBecameADocumentFolder)
{
    TDocProfile profile;
    profile.Notes = {Note({}, QStringLiteral("/home/a/docs/Offer.docx"), QStringLiteral("whole path"))};
    const TNoteIndex index = BuildNoteIndex(profile);
    const struct {
        QString Root, Rel;  // the split of the path
        QString WantRoot, WantRel;
    } cases[] = {
        {kR1, QStringLiteral("Offer.docx"), {}, QStringLiteral("/home/a/docs/Offer.docx")},
        {{}, QStringLiteral("/home/a/docs/Offer.docx"), {}, QStringLiteral("/home/a/docs/Offer.docx")},
    };
    for (const auto& c : cases) {
        // NoteKeyRule rewrites these two in place, so each case works on copies. In the first case
        // {R1} with Offer.docx turns into an empty root with the whole path; in the second nothing
        // needs to change.
        QString root = c.Root, rel = c.Rel;
        NoteKeyRule(index, QStringLiteral("/home/a/docs/Offer.docx"), root, rel);
        EXPECT_EQ(root, c.WantRoot);
        EXPECT_EQ(rel, c.WantRel);
    }
    // Once a description lies under the folder's key, that key is kept.
    profile.Notes << Note(kR1, QStringLiteral("Offer.docx"), QStringLiteral("under the folder"));
    // The whole-path description is still in the profile, so this also shows which key wins when
    // both exist: the folder's. The index is built anew below because the earlier one does not
    // know the added note.
    QString root = kR1, rel = QStringLiteral("Offer.docx");
    NoteKeyRule(BuildNoteIndex(profile), QStringLiteral("/home/a/docs/Offer.docx"), root, rel);
    EXPECT_EQ(root, kR1);
    EXPECT_EQ(rel, QStringLiteral("Offer.docx"));
}

TEST(DocsNoteIndex, TheSearchMatchesTextAndNameAndTheOwnDescriptionHidesAColleagues)
{
    TDocProfile profile;
    profile.Notes = {Note(kR1, QStringLiteral("Contracts/Müller GmbH.pdf"), QStringLiteral("Signed in März")),
                     Note(kR1, QStringLiteral("Offer.docx"), QStringLiteral("my words"))};
    profile.ForeignNotes = {Note(kR1, QStringLiteral("Offer.docx"), QStringLiteral("printer toner"), QStringLiteral("Bob")),
                            Note(kR1, QStringLiteral("Toner.xlsx"), QStringLiteral("printer toner"), QStringLiteral("Bob"))};
    const TNoteIndex index = BuildNoteIndex(profile);
    // Gives the relative paths of the matches, which is enough to tell the notes apart. The flag
    // decides whether the folder part of a path is searched too.
    auto found = [&](const QString& text, bool folders) {
        QStringList rels;
        for (const TNoteIndex::TEntry& e : MatchingNotes(index, text, folders))
            rels << e.Ref.RelPath;
        return rels;
    };
    // Letter case and umlauts are ignored, so "marz" finds "März".
    EXPECT_EQ(found(QStringLiteral("marz"), false), QStringList{QStringLiteral("Contracts/Müller GmbH.pdf")});
    // The words may match in different places: "muller" is in the file name and "signed" in the
    // text.
    EXPECT_EQ(found(QStringLiteral("muller signed"), false), QStringList{QStringLiteral("Contracts/Müller GmbH.pdf")});
    // Bob's text on Offer.docx has the word too, but the user's own description of that document
    // stands in its place and lacks it.
    EXPECT_EQ(found(QStringLiteral("toner"), false), QStringList{QStringLiteral("Toner.xlsx")});
    // The word occurs just in the folder name, so it is a match with the flag set and none without
    // it.
    EXPECT_EQ(found(QStringLiteral("contracts"), false), QStringList{});
    EXPECT_EQ(found(QStringLiteral("contracts"), true), QStringList{QStringLiteral("Contracts/Müller GmbH.pdf")});
    // A search of blanks has no words and must find nothing rather than everything.
    EXPECT_TRUE(found(QStringLiteral("   "), false).isEmpty());
}

TEST(DocsNoteTexts, LineHintPromptsAndStatuses)
{
    // Either kind of line break turns into two blanks, "\r\n" counting as one break, and the
    // ampersand stays single.
    EXPECT_EQ(NoteLineText(QStringLiteral("one\r\ntwo\nthree & four")), QStringLiteral("one  two  three & four"));

    TDocNote note = Note(kR1, QStringLiteral("Offer.docx"), QStringLiteral("Offer"));
    // No edit time is set yet, so the hint is the bare text without an "Edited" line.
    EXPECT_EQ(NoteHintText(note, false), QStringLiteral("Offer"));
    note.Ref.At = DaysFromDateTime(QDateTime(QDate(2026, 3, 4), QTime(9, 5)));
    note.By = QStringLiteral("Anna");
    const QString own = NoteHintText(note, false);
    // Start and end are checked apart, which leaves the month between "4 " and " 2026" open.
    EXPECT_TRUE(own.startsWith(QStringLiteral("Offer\r\n\r\nEdited 4 "))) << own.toStdString();
    EXPECT_TRUE(own.endsWith(QStringLiteral(" 2026 09:05 by Anna"))) << own.toStdString();
    note.Owner = QStringLiteral("Bob");
    // The second argument says whether the shared collection can be changed by everybody, and it
    // alone decides between the two endings.
    EXPECT_TRUE(NoteHintText(note, true).endsWith(QStringLiteral("\r\nFrom Bob's shared collection; everybody can change it.")));
    EXPECT_TRUE(NoteHintText(note, false).endsWith(QStringLiteral("\r\nFrom Bob's shared collection; only Bob can change it.")));

    // Three situations give three prompts: no colleague's description, one that can be edited in
    // place, and one that cannot, where the user writes an own description instead.
    EXPECT_EQ(NotePrompt(QStringLiteral("Offer.docx"), {}, false, false),
              QStringLiteral("A short description of Offer.docx (up to 500 characters; shown under it and found by the "
                             "search box. Leave it empty and press OK to take it away):"));
    EXPECT_EQ(NotePrompt(QStringLiteral("Offer.docx"), QStringLiteral("Bob"), true, true),
              QStringLiteral("The description of Offer.docx in Bob's shared collection. Everybody can edit it; your "
                             "change is shared with everybody:"));
    EXPECT_EQ(NotePrompt(QStringLiteral("Offer.docx"), QStringLiteral("Bob"), true, false),
              QStringLiteral("Bob described Offer.docx in a shared collection. Type your own description (only you "
                             "see it, instead of theirs):"));

    // Starts as true so that the check after the first call proves CutNote clears it. Exactly 500
    // characters pass whole; 501 lose one.
    bool cut = true;
    EXPECT_EQ(CutNote(QString(500, u'x'), cut).size(), 500);
    EXPECT_FALSE(cut);
    EXPECT_EQ(CutNote(QString(501, u'x'), cut).size(), 500);
    EXPECT_TRUE(cut);
    EXPECT_EQ(NoteSavedText(QStringLiteral("A.pdf"), true, false),
              QStringLiteral("Saved the description of A.pdf (cut to 500 characters)."));
    EXPECT_EQ(NoteSavedText(QStringLiteral("A.pdf"), false, true), QStringLiteral("Took the description off A.pdf."));
}

class DocsNoteCheck : public test::EnvTest {
protected:
    const QDateTime Written = QDateTime(QDate(2026, 2, 1), QTime(10, 0, 0));
    // The time is set after the bytes are written, since writing would replace it. ReadWrite keeps
    // the content, where WriteOnly would empty the file, and setFileTime needs the file open.
    QString File(const QString& name, const QByteArray& bytes, const QDateTime& time)
    {
        const QString path = Env.Path(name);
        test::WriteFileBytes(path, bytes);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        return path;
    }
    // Describes what was recorded at an earlier check, not what is on disk. A size of -1 with an
    // invalid time, stored as 0, stands for a file that was never checked.
    TNoteCheckItem Item(const QString& name, qint64 size, const QDateTime& time)
    {
        return {kR1, name, Env.Path(name), size, time.isValid() ? DaysFromDateTime(time) : 0};
    }
};

// A file whose size or time moved away from its record gets a new stamp. A file that is gone is
// taken as renamed when exactly one undescribed file has its recorded size and time.
TEST_F(DocsNoteCheck, EditedFilesGetTheirStampAndAVanishedOneFollowsItsOnlyTwin)
{
    // Ten bytes against the recorded 4, and a minute later, so this counts as edited. Same.docx
    // below has its 4 bytes and is 1.5 seconds off, inside the tolerance.
    File(QStringLiteral("Edited.docx"), "longer now", Written.addSecs(60));
    File(QStringLiteral("Same.docx"), "same", Written.addMSecs(1500));
    File(QStringLiteral("Renamed (2).docx"), "12345", Written);
    File(QStringLiteral("Twin a.pdf"), "abc", Written);
    File(QStringLiteral("Twin b.pdf"), "abc", Written);
    File(QStringLiteral("Described.xlsx"), "1234567", Written);
    const QList<TNoteCheckItem> items = {
        Item(QStringLiteral("Edited.docx"), 4, Written),
        Item(QStringLiteral("Same.docx"), 4, Written),            // within 2 seconds: unchanged
        Item(QStringLiteral("Renamed.docx"), 5, Written),         // gone, one twin
        Item(QStringLiteral("Gone twice.pdf"), 3, Written),       // gone, two twins: stays
        Item(QStringLiteral("Gone described.xlsx"), 7, Written),  // its only twin is described itself
        Item(QStringLiteral("Never checked.txt"), -1, {}),        // gone before its first check
        Item(QStringLiteral("Described.xlsx"), 7, Written),
    };
    // Holds the path of every described item. Described.xlsx has the 7 bytes and the time of the
    // vanished "Gone described.xlsx", and being in this set is what keeps it from being taken as
    // the renamed file.
    QSet<QString> described;
    for (const TNoteCheckItem& item : items)
        described.insert(item.Path);
    const TNoteCheckResult result = CheckNoteItems(items, described);
    ASSERT_EQ(result.Changed.size(), 1);
    EXPECT_EQ(result.Changed[0].RelPath, QStringLiteral("Edited.docx"));
    EXPECT_EQ(result.Changed[0].Size, 10);
    // Times are counted in days, so the allowed 1e-6 is a little under a tenth of a second.
    EXPECT_NEAR(result.Changed[0].FileTime, DaysFromDateTime(Written.addSecs(60)), 1e-6);
    ASSERT_EQ(result.Renamed.size(), 1);
    EXPECT_EQ(result.Renamed[0].RelPath, QStringLiteral("Renamed.docx"));
    EXPECT_EQ(result.Renamed[0].NewName, QStringLiteral("Renamed (2).docx"));

    // A description written before any check takes the file's stamp at the first one.
    const TNoteCheckResult first = CheckNoteItems({Item(QStringLiteral("Same.docx"), -1, {})}, {});
    // The same file counted as unchanged above, where its size and time were on record. With
    // nothing recorded it is reported as changed, which is how it gets its first stamp.
    ASSERT_EQ(first.Changed.size(), 1);
    EXPECT_EQ(first.Changed[0].Size, 4);

    // Just the part after the last slash is replaced, so a/b/ stays; a path without a slash is
    // replaced whole.
    EXPECT_EQ(RenamedRelPath(QStringLiteral("a/b/Old.docx"), QStringLiteral("New.docx")), QStringLiteral("a/b/New.docx"));
    EXPECT_EQ(RenamedRelPath(QStringLiteral("Old.docx"), QStringLiteral("New.docx")), QStringLiteral("New.docx"));
}

}  // namespace
