/*
 * Tests the branch database against a real JSON file: loading, saving, the tree of branches, the
 * tags and notes of assets, and the functions that merge texts. Most tests write a file or make
 * changes, then reopen the database to see what a next run would find. BranchDb() hands out one
 * shared object, which the fixture drops around each test. Plain changes are saved at once, while
 * changes between HoldSaves and SaveHeld are written later on another thread, so tests must wait
 * or reopen before they look at the file.
 */
#include "computers/BranchDb.h"

#include "core/Basics.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <functional>

using namespace pelidor;
using pelidor::test::ReadFileBytes;
using pelidor::test::WriteFileBytes;

namespace {

// Gives each test a new database object and a fixed default locale. Tests put their own file at
// Path() before the first call that reads it.
class BranchDbTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override
    {
        FOldLocale = QLocale();
        // The default locale is global to the process and decides how letters change case, so it
        // is fixed here and put back in TearDown.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        pelidor::testing::ResetBranchDb();
        // Many tests write the file themselves before the database has saved anything, so its
        // folder must exist already.
        QDir().mkpath(QFileInfo(Path()).absolutePath());
    }
    void TearDown() override
    {
        // Drops the database first, so a held save still pending is finished before the next test
        // starts, and that test does not meet this one's branches.
        pelidor::testing::ResetBranchDb();
        QLocale::setDefault(FOldLocale);
    }
    static QString Path() { return TBranchDb::FileName(); }
    static QString BadPath() { return Path() + QStringLiteral(".bad"); }
    // The temporary files of saves beside the database.
    static QStringList Temporary()
    {
        // Each '?' stands for exactly one character, so only names with six characters after the
        // last dot match; the database and its ".bad" copy do not.
        return QDir(QFileInfo(Path()).absolutePath()).entryList({QStringLiteral("pelidor-db.json.??????")}, QDir::AllEntries);
    }
    // A fresh database object that reads the file again, as the next run would.
    static TBranchDb& Reopen()
    {
        // The old object goes before the file is read again, which also brings a pending held save
        // to disk. A reference taken earlier must not be used afterwards; call BranchDb() again
        // instead.
        pelidor::testing::ResetBranchDb();
        return BranchDb();
    }
    // A saved file starts with a UTF-8 byte order mark, which ReadFileBytes keeps, so this also
    // relies on Parse accepting one.
    static JsonValue FileJson() { return JsonValue::Parse(ReadFileBytes(Path())); }
    static QStringList Names(const QList<TBranch*>& branches)
    {
        QStringList names;
        for (const TBranch* b : branches)
            names << b->Name;
        return names;
    }

private:
    QLocale FOldLocale;
};

// Names that sort ignoring case and '_' after letters, a path three deep, and a cycle of
// parents that a hand-edited file may hold.
const char* const kTreeFile = R"({"branches":[
    {"id":1,"parent_id":0,"name":"b"},
    {"id":2,"parent_id":0,"name":"C"},
    {"id":3,"parent_id":0,"name":"a"},
    {"id":4,"parent_id":3,"name":"Office"},
    {"id":5,"parent_id":4,"name":"PCs"},
    {"id":6,"parent_id":3,"name":"a_"},
    {"id":7,"parent_id":3,"name":"aZ"},
    {"id":8,"parent_id":9,"name":"Loop1"},
    {"id":9,"parent_id":8,"name":"Loop2"},
    {"id":10,"parent_id":0,"name":"B"}
]})";

}  // namespace

TEST_F(BranchDbTest, NewIdsCountUpFromTheFileAndNeverRepeat)
{
    // The first id is the larger of next_id and the highest id in the file plus one. With next_id
    // 3 and a branch 7 that is 8; where next_id is no number, ids 2, 5 and 3 give 6.
    struct TCase {
        const char* File;  // nullptr: no file
        qint32 First;
    } const cases[] = {
        {nullptr, 1},
        {R"({"next_id":12,"branches":[{"id":7,"parent_id":0,"name":"A"}]})", 12},
        {R"({"next_id":3,"branches":[{"id":7,"parent_id":0,"name":"A"}]})", 8},
        {R"({"next_id":"x","branches":[{"id":2,"name":"A"},{"id":5,"name":"B"},{"id":3,"name":"C"}]})", 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File ? c.File : "no file");
        // The rounds share one path, so the file of the round before must go or the "no file" case
        // would read it.
        QFile::remove(Path());
        if (c.File)
            WriteFileBytes(Path(), c.File);
        TBranchDb& db = Reopen();
        EXPECT_EQ(db.AddBranch(0, QStringLiteral("N1")), c.First);
        EXPECT_EQ(db.AddBranch(0, QStringLiteral("N2")), c.First + 1);
        // A deleted branch's id is not given again, also in the next run.
        db.DeleteBranch(c.First + 1);
        // For the file with next_id 12 the ids are 12 and 13; 13 is deleted and the next run still
        // gives 14. The highest id left would give 13, so the counter itself has to be saved.
        EXPECT_EQ(Reopen().AddBranch(0, QStringLiteral("N3")), c.First + 2);
    }
}

// Ids are qint32, so 2147483647 is the last one. Adding after it must raise rather than overflow
// into a negative id.
TEST_F(BranchDbTest, AfterTheLargestIdNoBranchIsAddedAndNoIdIsGivenTwice)
{
    WriteFileBytes(Path(), R"({"branches":[{"id":2147483646,"name":"A"}]})");
    TBranchDb& db = Reopen();
    EXPECT_EQ(db.AddBranch(0, QStringLiteral("Last")), 2147483647);
    const QByteArray saved = ReadFileBytes(Path());
    EXPECT_THROW(db.AddBranch(0, QStringLiteral("Over")), Exception);
    // The error comes before anything is changed: the refused branch is neither in memory nor in
    // the file.
    EXPECT_EQ(db.Count(), 2);
    EXPECT_EQ(ReadFileBytes(Path()), saved);

    // Deleting the branch with the largest id does not give that id again, also in the next run.
    db.DeleteBranch(2147483647);
    EXPECT_THROW(Reopen().AddBranch(0, QStringLiteral("Again")), Exception);
    EXPECT_EQ(BranchDb().Count(), 1);

    // A file whose own branch has the largest id: adding raises instead of doubling the id.
    WriteFileBytes(Path(), R"({"branches":[{"id":2147483647,"name":"A"}]})");
    // A batch that runs out of ids adds none of its branches, as the count of 1 below shows.
    EXPECT_THROW(Reopen().AddBranches({0, 0}, {QStringLiteral("X"), QStringLiteral("Y")}), Exception);
    EXPECT_EQ(BranchDb().Count(), 1);
}

TEST_F(BranchDbTest, LoadingKeepsOnlyWhatTheReadingRulesAllow)
{
    // Each element breaks or bends one reading rule. A bad element is skipped by itself and does
    // not spoil its neighbours.
    WriteFileBytes(Path(), R"({
      "version": 1,
      "branches": [
        {"id": 1, "parent_id": 0, "name": "  Customers  "},
        {"id": 5, "parent_id": 0, "name": "   "},
        {"id": 0, "parent_id": 0, "name": "Zero"},
        {"id": "x", "name": "NoNumber"},
        "not an object",
        {"id": 2, "parent_id": 1, "name": "Acme"},
        {"id": 3, "parent_id": 99, "name": "Orphan"},
        {"id": 2, "parent_id": 0, "name": "Twin"}
      ],
      "asset_branch_tags": [
        {"asset_key": "syncro:1", "tags": "  Acme  "},
        {"asset_key": "syncro:2", "tags": "   "},
        {"asset_key": "", "tags": "lost"},
        {"asset_key": " id:3", "tags": "first"},
        {"asset_key": " id:3", "tags": "second"}
      ],
      "asset_notes": [
        {"asset_key": "id:1", "tags": [" a ", "", "b", "a"], "description": "  Desk 4 \r\n"},
        {"asset_key": "id:2", "tags": ["  "], "description": "  "},
        {"asset_key": "id:4", "tags": ["old"], "description": ""},
        {"asset_key": "id:4", "tags": [], "description": ""},
        {"asset_key": "id:5", "tags": "not an array", "description": "text"}
      ]
    })");
    TBranchDb& db = BranchDb();
    // The four are ids 1, 2, 3 and the second 2: a repeated id is kept in the list, though Find
    // returns the first. Dropped are the blank name, id 0, the id that is no number and the plain
    // string.
    ASSERT_EQ(db.Count(), 4);
    EXPECT_EQ(db.Find(1)->Name, QStringLiteral("Customers"));
    EXPECT_EQ(db.Find(2)->Name, QStringLiteral("Acme"));  // the first of two with one id
    EXPECT_EQ(db.Find(3)->ParentId, 0);                  // its parent is missing
    EXPECT_EQ(db.Find(5), nullptr);
    EXPECT_EQ(db.PathText(2), QStringLiteral("Customers > Acme"));

    EXPECT_EQ(db.TagsOf(QStringLiteral("syncro:1")), QStringLiteral("Acme"));
    EXPECT_EQ(db.TagsOf(QStringLiteral("syncro:2")), QString());
    EXPECT_EQ(db.TagsOf(QStringLiteral(" id:3")), QStringLiteral("second"));  // key as stored, later wins
    EXPECT_EQ(db.TagsOf(QStringLiteral("id:3")), QString());

    TAssetNote note;
    ASSERT_TRUE(db.NoteOf(QStringLiteral("id:1"), note));
    EXPECT_EQ(note.Tags, (QStringList{"a", "b", "a"}));  // trimmed, empty dropped, repeats kept
    EXPECT_EQ(note.Description, QStringLiteral("  Desk 4 \r\n"));
    // The note still holds the values of id:1 here, so the two checks below show that a failed
    // NoteOf clears it.
    EXPECT_FALSE(db.NoteOf(QStringLiteral("id:2"), note));
    EXPECT_TRUE(note.Tags.isEmpty());
    EXPECT_TRUE(note.Description.isEmpty());
    ASSERT_TRUE(db.NoteOf(QStringLiteral("id:4"), note));  // an empty later element is no note
    EXPECT_EQ(note.Tags, QStringList{"old"});
    ASSERT_TRUE(db.NoteOf(QStringLiteral("id:5"), note));
    EXPECT_TRUE(note.Tags.isEmpty());
    EXPECT_EQ(note.Description, QStringLiteral("text"));
    // Skipped elements do not make the file unreadable, so no copy is set aside.
    EXPECT_FALSE(QFileInfo::exists(BadPath()));
}

TEST_F(BranchDbTest, SaveWritesTheWholeDatabaseAndReadsBackTheSame)
{
    TBranchDb& db = BranchDb();
    const qint32 top = db.AddBranch(0, QStringLiteral("  Kunder  "));
    // Ids come back in the order of the names. Parent 42 does not exist, so "Lager" goes to the
    // top level, which the saved parent_id of 0 confirms below.
    const QList<qint32> ids = db.AddBranches({top, 42}, {QStringLiteral("Bjørnstad AS"), QStringLiteral("Lager")});
    ASSERT_EQ(ids, (QList<qint32>{2, 3}));
    db.SetTags(QStringLiteral("syncro:17"), QStringLiteral("  Kunder > Bjørnstad AS  "));
    db.SetNote(QStringLiteral("screenconnect:K-1"), {QStringLiteral("skranke"), QStringLiteral("\"quoted\"")},
               QStringLiteral("Line one\r\nLine two"));

    // No held save is open, so each change above was written before its call returned and the file
    // can be read without waiting.
    const QByteArray bytes = ReadFileBytes(Path());
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("\n  \"version\": 1")) << bytes.constData();
    EXPECT_EQ(Temporary(), QStringList());
    const JsonValue root = FileJson();
    QStringList members;
    for (int i = 0; i < root.Count(); ++i)
        members << root.NameAt(i);
    EXPECT_EQ(members, (QStringList{"version", "next_id", "branches", "asset_branch_tags", "asset_notes"}));
    // Three branches took ids 1 to 3, so 4 is stored as the next one; the reopened database hands
    // it out at the end.
    EXPECT_EQ(root.Find(u"next_id")->Text(), QStringLiteral("4"));
    EXPECT_EQ(root.Find(u"branches")->At(1).ToCompactText(),
              QStringLiteral(R"({"id":2,"parent_id":1,"name":"Bj\u00F8rnstad AS"})"));
    EXPECT_EQ(root.Find(u"branches")->At(2).ToCompactText(), QStringLiteral(R"({"id":3,"parent_id":0,"name":"Lager"})"));

    TBranchDb& again = Reopen();
    EXPECT_EQ(again.Count(), 3);
    EXPECT_EQ(again.PathText(2), QStringLiteral("Kunder > Bjørnstad AS"));
    EXPECT_EQ(again.TagsOf(QStringLiteral("syncro:17")), QStringLiteral("Kunder > Bjørnstad AS"));
    TAssetNote note;
    ASSERT_TRUE(again.NoteOf(QStringLiteral("screenconnect:K-1"), note));
    EXPECT_EQ(note.Tags, (QStringList{"skranke", "\"quoted\""}));
    EXPECT_EQ(note.Description, QStringLiteral("Line one\r\nLine two"));
    EXPECT_EQ(again.AddBranch(0, QStringLiteral("Next")), 4);
}

TEST_F(BranchDbTest, AFileThatIsNoJsonObjectIsSetAsideAndKeptUntilAChange)
{
    // These inputs fail in different ways: text that does not parse, valid JSON whose root is no
    // object, an empty file, a trailing comma after a byte order mark, and nesting a million deep.
    const QByteArray cases[] = {
        QByteArray("{\"branches\": [ {\"id\": 1, \"name\": \"Half"),  // cut off
        QByteArray("[]"),
        QByteArray("\"just text\""),
        QByteArray(),
        QByteArray("\xEF\xBB\xBF{\"branches\": [], }"),
        "{\"branches\": " + QByteArray(1000000, '[') + QByteArray(1000000, ']') + "}",  // nested too deeply
    };
    for (const QByteArray& original : cases) {
        // Only the start is shown, as the last case is two million bytes long.
        SCOPED_TRACE(original.left(60).constData());
        QFile::remove(Path());
        WriteFileBytes(BadPath(), "an older copy");
        WriteFileBytes(Path(), original);
        TBranchDb& db = Reopen();
        EXPECT_EQ(db.Count(), 0);
        EXPECT_EQ(db.TagsOf(QStringLiteral("syncro:1")), QString());
        EXPECT_EQ(ReadFileBytes(BadPath()), original);  // replaces the older copy
        // The file is copied aside, not moved, so a run that changes nothing leaves it where it
        // was.
        EXPECT_EQ(ReadFileBytes(Path()), original);     // reading changes nothing

        // The first change starts from an empty database and replaces the file; the original then
        // lives on only in the ".bad" copy, which this save must not touch.
        db.AddBranch(0, QStringLiteral("Fresh"));
        EXPECT_EQ(FileJson().Find(u"branches")->Count(), 1);
        EXPECT_EQ(ReadFileBytes(BadPath()), original);
    }
}

TEST_F(BranchDbTest, DeeplyNestedMembersBesideTheBranchesAreRead)
{
    // A thousand levels inside a member the database does not use must still parse, unlike the
    // million in the test before; otherwise the branch would be lost to an empty database.
    WriteFileBytes(Path(), R"({"branches":[{"id":1,"name":"Main"}],"later":)" + QByteArray(1000, '[')
                               + QByteArray(1000, ']') + "}");
    TBranchDb& db = Reopen();
    EXPECT_EQ(db.Count(), 1);
    EXPECT_FALSE(QFileInfo::exists(BadPath()));
}

TEST_F(BranchDbTest, AFileThatCannotBeReadIsMovedAsideBeforeTheFirstSave)
{
    // A folder stands in for a file that cannot be opened: it cannot be copied either,
    // so the first save must move it out of the way rather than write over it.
    ASSERT_TRUE(QDir().mkpath(Path()));
    // The file inside lets the test recognise the folder after it has been moved.
    WriteFileBytes(Path() + QStringLiteral("/inside.txt"), "kept");
    TBranchDb& db = BranchDb();
    EXPECT_EQ(db.Count(), 0);
    // Reading could not make a copy and moved nothing. The move waits for the first save, when the
    // path is needed.
    EXPECT_FALSE(QFileInfo::exists(BadPath()));

    db.AddBranch(0, QStringLiteral("Fresh"));
    EXPECT_EQ(ReadFileBytes(BadPath() + QStringLiteral("/inside.txt")), QByteArray("kept"));
    EXPECT_EQ(FileJson().Find(u"branches")->Count(), 1);
    EXPECT_EQ(Reopen().Count(), 1);
}

TEST_F(BranchDbTest, AnUnreadableFileThatCannotBeSetAsideIsNeverReplaced)
{
    ASSERT_TRUE(QDir().mkpath(Path()));
    WriteFileBytes(Path() + QStringLiteral("/inside.txt"), "kept");
    ASSERT_TRUE(QDir().mkpath(BadPath()));  // a folder in the way of ".bad"
    // POSIX lets a rename replace an empty folder, so a file inside is needed to make this one a
    // real obstacle.
    WriteFileBytes(BadPath() + QStringLiteral("/other.txt"), "other");
    TBranchDb& db = BranchDb();
    // With no way to keep the old content, the save has to give up before it replaces anything.
    EXPECT_THROW(db.AddBranch(0, QStringLiteral("Fresh")), EFileError);
    EXPECT_EQ(db.Count(), 1);  // the change stays in memory
    EXPECT_EQ(ReadFileBytes(Path() + QStringLiteral("/inside.txt")), QByteArray("kept"));
    EXPECT_EQ(Temporary(), QStringList());
}

TEST_F(BranchDbTest, AFailedWriteKeepsTheOldFileAndTheChangeInMemory)
{
    TBranchDb& db = BranchDb();
    db.SetTags(QStringLiteral("id:1"), QStringLiteral("Old"));
    const QByteArray before = ReadFileBytes(Path());
    // Makes saves to this path fail until the call with an empty string below.
    SetFailingSave(Path());
    try {
        db.SetTags(QStringLiteral("id:1"), QStringLiteral("New"));
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("pelidor-db.json"))) << e.what();
    }
    EXPECT_EQ(db.TagsOf(QStringLiteral("id:1")), QStringLiteral("New"));
    EXPECT_EQ(ReadFileBytes(Path()), before);
    SetFailingSave(QString());
    // This change is to another key, yet the next run also finds "New" for id:1: a save writes the
    // whole database, so it carries along what the failed one could not.
    db.SetTags(QStringLiteral("id:2"), QStringLiteral("Other"));
    EXPECT_EQ(Reopen().TagsOf(QStringLiteral("id:1")), QStringLiteral("New"));
}

TEST_F(BranchDbTest, HeldSavesWriteOnceWithEveryChange)
{
    TBranchDb& db = BranchDb();
    db.SetTags(QStringLiteral("old:1"), QStringLiteral("A"));
    db.SetTags(QStringLiteral("old:2"), QStringLiteral("B"));
    const QByteArray before = ReadFileBytes(Path());
    // The two changes above were written already, so the test compares with this count instead of
    // a fixed number.
    const int writes = db.WriteCount();
    db.HoldSaves();
    EXPECT_TRUE(db.MoveTags(QStringLiteral("old:1"), QStringLiteral("new:1")));
    EXPECT_TRUE(db.MoveTags(QStringLiteral("old:2"), QStringLiteral("new:2")));
    db.SetNote(QStringLiteral("new:1"), {QStringLiteral("t")}, QStringLiteral("Note"));
    EXPECT_EQ(ReadFileBytes(Path()), before);  // nothing written until the end
    db.SaveHeld();
    // SaveHeld only hands the write to another thread. Without this wait the count could be read
    // too early.
    db.WaitForSaves();
    EXPECT_EQ(db.WriteCount(), writes + 1);
    TBranchDb& again = Reopen();
    EXPECT_EQ(again.AllTags(), (QMap<QString, QString>{{QStringLiteral("new:1"), QStringLiteral("A")},
                                                       {QStringLiteral("new:2"), QStringLiteral("B")}}));
    TAssetNote note;
    EXPECT_TRUE(again.NoteOf(QStringLiteral("new:1"), note));
    // Nothing changed while held: nothing written; saves are made at once again afterwards.
    again.HoldSaves();
    again.SaveHeld();
    // The count belongs to the database object and starts at 0 after Reopen; loading does not
    // count as a write.
    EXPECT_EQ(again.WriteCount(), 0);
    again.SetTags(QStringLiteral("new:3"), QStringLiteral("C"));
    EXPECT_EQ(again.WriteCount(), 1);
}

// The held saves are written off the UI thread: saves in quick succession, and a change
// written at once after one, leave the newest state; a database that goes with a write
// pending leaves it on disk; a write that fails leaves the old file as it was, is logged
// once, and the next save writes the changes.
TEST_F(BranchDbTest, HeldSavesWrittenLaterLeaveTheNewestStateOnDisk)
{
    // The failed writes happen on another thread and raise nothing here, so the log is where the
    // test can see them.
    SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
    // Fetches BranchDb() on each use, because the Reopen calls between the steps replace the
    // object.
    const auto held = [](const std::function<void(TBranchDb&)>& changes) {
        BranchDb().HoldSaves();
        changes(BranchDb());
        BranchDb().SaveHeld();
    };
    BranchDb().SetTags(QStringLiteral("old:1"), QStringLiteral("A"));

    held([](TBranchDb& db) { db.MoveTags(QStringLiteral("old:1"), QStringLiteral("new:1")); });
    held([](TBranchDb& db) { db.SetTags(QStringLiteral("new:1"), QStringLiteral("B")); });
    BranchDb().WaitForSaves();
    // The second save had to win: had the first been written last, new:1 would hold "A".
    EXPECT_EQ(Reopen().AllTags(), (QMap<QString, QString>{{QStringLiteral("new:1"), QStringLiteral("B")}}));

    held([](TBranchDb& db) { db.SetTags(QStringLiteral("id:2"), QStringLiteral("C")); });
    // This write must not be overtaken by the held one before it, or id:3 would be missing. The
    // three keys are new:1, id:2 and id:3.
    BranchDb().SetTags(QStringLiteral("id:3"), QStringLiteral("D"));  // written at once
    BranchDb().WaitForSaves();
    EXPECT_EQ(Reopen().AllTags().size(), 3);

    held([](TBranchDb& db) { db.SetNote(QStringLiteral("id:4"), {QStringLiteral("t")}, QStringLiteral("Note")); });
    TAssetNote note;
    // There is no WaitForSaves before this on purpose: dropping the old object has to finish the
    // write before the new one reads.
    EXPECT_TRUE(Reopen().NoteOf(QStringLiteral("id:4"), note));  // the old database went first

    const QByteArray before = ReadFileBytes(Path());
    SetFailingSave(Path());
    held([](TBranchDb& db) { db.SetTags(QStringLiteral("id:5"), QStringLiteral("E")); });
    held([](TBranchDb& db) { db.SetTags(QStringLiteral("id:6"), QStringLiteral("F")); });
    // Two failed saves lie before this wait and a third after it, and together they may log only
    // one line.
    BranchDb().WaitForSaves();
    held([](TBranchDb& db) { db.SetTags(QStringLiteral("id:7"), QStringLiteral("G")); });
    BranchDb().WaitForSaves();
    EXPECT_EQ(ReadFileBytes(Path()), before);
    EXPECT_EQ(ReadFileBytes(Env.Path(QStringLiteral("pelidor.log"))).count("Saving the branch database: EFileError"), 1);
    EXPECT_TRUE(Temporary().isEmpty());
    SetFailingSave(QString());
    held([](TBranchDb& db) { db.SetTags(QStringLiteral("id:8"), QStringLiteral("H")); });
    // The seven are new:1, id:2, id:3 and id:5 to id:8. Three of them come from the failed saves,
    // and id:4 has a note but no tags.
    EXPECT_EQ(Reopen().AllTags().size(), 7);
    SetLogPath(QString());
}

TEST_F(BranchDbTest, TreeQueriesFollowParentsAndStopOnCycles)
{
    WriteFileBytes(Path(), kTreeFile);
    TBranchDb& db = BranchDb();
    // "b" and "B" compare equal without case, so they stay in file order, id 1 before id 10.
    EXPECT_EQ(Names(db.Children(0)), (QStringList{"a", "b", "B", "C"}));  // equal names keep their order
    // Upper-cased, "aZ" becomes "AZ", and 'Z' (0x5A) comes before '_' (0x5F). Comparing in lower
    // case would turn these two round.
    EXPECT_EQ(Names(db.Children(3)), (QStringList{"aZ", "a_", "Office"}));  // '_' sorts after upper-cased letters
    EXPECT_EQ(db.PathText(5), QStringLiteral("a > Office > PCs"));
    EXPECT_EQ(db.PathText(77), QString());
    EXPECT_TRUE(db.IsInside(5, 5));
    EXPECT_TRUE(db.IsInside(5, 3));
    EXPECT_FALSE(db.IsInside(3, 5));
    // An unknown id is not inside anything, not even the top level.
    EXPECT_FALSE(db.IsInside(77, 0));
    // Counts every level below but not the branch itself: 4, 6 and 7 under 3, and 5 under 4.
    EXPECT_EQ(db.DescendantCount(3), 4);
    EXPECT_EQ(db.DescendantCount(5), 0);
    // A cycle of parents in a hand-edited file ends the walk.
    EXPECT_EQ(db.PathText(8).split(QStringLiteral(" > ")).size(), 100);
    EXPECT_FALSE(db.IsInside(8, 3));
    // Branch 9 is the child of 8, and 8 is in turn the child of 9; the start is not counted again,
    // so the result is 1.
    EXPECT_EQ(db.DescendantCount(8), 1);

    // The last argument is an id to leave out, so that a branch being renamed does not clash with
    // itself: "Office" is id 4, and leaving out 4 finds no other. Names are compared trimmed and
    // without case.
    EXPECT_TRUE(db.SiblingExists(3, QStringLiteral("  office "), 0));
    EXPECT_FALSE(db.SiblingExists(3, QStringLiteral("office"), 4));
    EXPECT_FALSE(db.SiblingExists(0, QStringLiteral("office"), 0));
    EXPECT_EQ(db.NameCount(QStringLiteral(" B ")), 2);
    // Ten branches give nine names, since "b" and "B" count as one and the first form stays. Here
    // "a_" comes before "aZ", the reverse of the order in Children.
    EXPECT_EQ(db.BranchNames(), (QStringList{"a", "a_", "aZ", "b", "C", "Loop1", "Loop2", "Office", "PCs"}));
}

TEST_F(BranchDbTest, AddRenameAndDeleteChangeTheTreeAndSave)
{
    TBranchDb& db = BranchDb();
    const qint32 top = db.AddBranch(0, QStringLiteral("Top"));
    const qint32 mid = db.AddBranch(top, QStringLiteral("Mid"));
    const qint32 low = db.AddBranch(mid, QStringLiteral("Low"));
    // A parent that does not exist means the top level, and the name is stored trimmed.
    const qint32 other = db.AddBranch(42, QStringLiteral("  Other  "));
    EXPECT_EQ(db.Find(other)->ParentId, 0);
    EXPECT_EQ(db.Find(other)->Name, QStringLiteral("Other"));
    db.SetTags(QStringLiteral("id:1"), QStringLiteral("Top > Mid > Low"));

    db.RenameBranch(mid, QStringLiteral(" Middle "));
    // Renaming an unknown id does nothing and raises no error.
    db.RenameBranch(99, QStringLiteral("Nothing"));
    // From here on db refers to an object that is gone, so the rest of the test calls BranchDb()
    // each time.
    EXPECT_EQ(Reopen().PathText(low), QStringLiteral("Top > Middle > Low"));

    // Takes "Mid" and "Low" along with "Top", which leaves only "Other".
    BranchDb().DeleteBranch(top);
    EXPECT_EQ(BranchDb().Count(), 1);
    EXPECT_EQ(BranchDb().TagsOf(QStringLiteral("id:1")), QStringLiteral("Top > Mid > Low"));  // tags unchanged
    EXPECT_EQ(FileJson().Find(u"branches")->Count(), 1);

    // DeleteBranches saves also when there is nothing to remove.
    QFile::remove(Path());
    // The file was removed just before, so its return proves that the empty list was saved too.
    BranchDb().DeleteBranches({});
    EXPECT_TRUE(QFileInfo::exists(Path()));
    const qint32 a = BranchDb().AddBranch(0, QStringLiteral("A"));
    const qint32 b = BranchDb().AddBranch(a, QStringLiteral("B"));
    BranchDb().AddBranch(0, QStringLiteral("C"));
    // The ids lie in different parts of the tree: b is under "A" and other is at the top level.
    BranchDb().DeleteBranches({b, other});
    EXPECT_EQ(Names(Reopen().Children(0)), (QStringList{"A", "C"}));
}

// The tree copy another thread reads: the same copy until a branch changes, and a copy
// held meanwhile keeps what it held; its children and placements are the database's.
TEST_F(BranchDbTest, TheTreeCopyStaysUntilABranchChangesAndAHeldCopyNeverChanges)
{
    WriteFileBytes(Path(), kTreeFile);
    TBranchDb& db = BranchDb();
    // Holding this pointer is what forces the database to make a new copy on the next branch
    // change.
    const std::shared_ptr<const TBranchTree> held = db.Tree();
    const auto childNames = [](const TBranchTree& tree, qint32 parent) {
        QStringList names;
        // ChildPositions gives indexes into Branches(), not branch ids.
        for (const int position : tree.ChildPositions(parent))
            names << tree.Branches()[size_t(position)].Name;
        return names;
    };
    EXPECT_EQ(childNames(*held, 0), Names(db.Children(0)));
    EXPECT_EQ(childNames(*held, 3), Names(db.Children(3)));
    for (const char* tag : {"a > PCs", "Office > PCs", "PCs:a", "Loop2 > Loop1", "> a > Office"})
        EXPECT_EQ(held->Placements(QString::fromUtf8(tag), {}), db.Placements(QString::fromUtf8(tag), {})) << tag;
    // "Office" lies between "a" and "PCs", so a tag may skip levels and still find branch 5.
    EXPECT_EQ(held->Placements(QStringLiteral("a > PCs"), {}), (QList<qint32>{5}));

    // Tags and notes are not the tree.
    db.SetTags(QStringLiteral("id:1"), QStringLiteral("a > PCs"));
    db.SetNote(QStringLiteral("id:1"), {QStringLiteral("x")}, QString());
    // Compares the pointers: the very same copy must come back, not an equal one.
    EXPECT_EQ(db.Tree(), held);

    const qint32 added = db.AddBranch(3, QStringLiteral("Servers"));
    db.RenameBranch(2, QStringLiteral("Z"));
    std::shared_ptr<const TBranchTree> now = db.Tree();
    EXPECT_NE(now, held);
    // The held copy lacks the added branch and still has the old name of branch 2, so a thread
    // reading it sees no half-made change.
    EXPECT_EQ(held->Count(), 10);
    EXPECT_EQ(held->Find(added), nullptr);
    EXPECT_EQ(held->Find(2)->Name, QStringLiteral("C"));
    EXPECT_EQ(childNames(*now, 3), (QStringList{"aZ", "a_", "Office", "Servers"}));
    EXPECT_EQ(childNames(*now, 0), (QStringList{"a", "b", "B", "Z"}));
    EXPECT_EQ(now->Placements(QStringLiteral("a > Servers"), {}), (QList<qint32>{added}));

    // Branches added while no one else holds the copy are added to it.
    const TBranchTree* kept = now.get();
    // Gives up the test's share, so that the database alone owns the copy and may add to it in
    // place. The older copy in held is a different object and does not matter here; kept is used
    // only to compare addresses.
    now.reset();
    const qint32 more = db.AddBranches({added, 0}, {QStringLiteral("Rack"), QStringLiteral("D")}).value(0);
    const std::shared_ptr<const TBranchTree> last = db.Tree();
    // The same address shows that the branches were added without copying the tree.
    EXPECT_EQ(last.get(), kept);
    EXPECT_EQ(last->Find(more)->Name, QStringLiteral("Rack"));
    EXPECT_EQ(last->Placements(QStringLiteral("Servers > Rack"), {}), (QList<qint32>{more}));
    EXPECT_EQ(childNames(*last, 0), (QStringList{"a", "b", "B", "D", "Z"}));
    // Now last shares the copy, so the deletion must go to a new one. "Rack" goes with its parent
    // "Servers" there but stays in last.
    db.DeleteBranch(added);
    EXPECT_EQ(last->Find(more)->Name, QStringLiteral("Rack"));
    EXPECT_EQ(db.Tree()->Find(more), nullptr);
}

TEST_F(BranchDbTest, DeletingAParentTakesChildrenListedBeforeIt)
{
    // A hand-edited file may list a child before its parent; no branch may be left
    // with a parent that is gone.
    WriteFileBytes(Path(), R"({"branches":[
        {"id":3,"parent_id":2,"name":"Grandchild"},
        {"id":2,"parent_id":1,"name":"Child"},
        {"id":1,"parent_id":0,"name":"Parent"},
        {"id":4,"parent_id":0,"name":"Stays"}
    ]})");
    // A single pass down the list would meet 3 before knowing that its parent 2 goes, and would
    // leave it behind.
    BranchDb().DeleteBranch(1);
    ASSERT_EQ(BranchDb().Count(), 1);
    EXPECT_EQ(BranchDb().Find(4)->Name, QStringLiteral("Stays"));
}

TEST_F(BranchDbTest, TagsAreStoredTrimmedAndMovedBetweenKeys)
{
    TBranchDb& db = BranchDb();
    EXPECT_FALSE(db.MoveTags(QStringLiteral("id:1"), QStringLiteral("id:2")));  // nothing to move
    db.SetTags(QStringLiteral("id:1"), QStringLiteral("Same"));
    // With the file gone, a save would show by creating it again.
    QFile::remove(Path());
    // Moving a key onto itself must not join the text with itself or remove it.
    EXPECT_FALSE(db.MoveTags(QStringLiteral("id:1"), QStringLiteral("id:1")));
    EXPECT_FALSE(QFileInfo::exists(Path()));  // nothing saved

    struct TCase {
        const char* Existing;
        const char* Moved;
        const char* Result;
    } const cases[] = {
        {"", "a; b", "a; b"},
        {"A", "a; b", "a; b"},      // the moved text contains the existing one
        {"a; B; c", "b", "a; B; c"},  // the existing text contains the moved one
        {"a;b;", "c", "a;b; c"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Moved);
        // Both keys are set in each round, so no round depends on the one before. An empty
        // Existing removes the entry left there.
        db.SetTags(QStringLiteral("screenconnect:k"), QString::fromUtf8(c.Moved));
        db.SetTags(QStringLiteral("syncro:5"), QString::fromUtf8(c.Existing));
        EXPECT_TRUE(db.MoveTags(QStringLiteral("screenconnect:k"), QStringLiteral("syncro:5")));
        EXPECT_EQ(db.TagsOf(QStringLiteral("screenconnect:k")), QString());
        // In the last case the trailing ';' of "a;b;" is dropped before "; c" is joined on, while
        // the text inside stays as it was. The check for contained text ignores case, so "b" is
        // found in "a; B; c".
        EXPECT_EQ(db.TagsOf(QStringLiteral("syncro:5")), QString::fromUtf8(c.Result));
    }
    // Keys differing in letter case are two keys.
    db.SetTags(QStringLiteral("screenconnect:K1"), QStringLiteral("upper"));
    db.SetTags(QStringLiteral("screenconnect:k1"), QStringLiteral("lower"));
    // Blank text removes the entry, and only for this exact key; k1 is still there in the next
    // run.
    db.SetTags(QStringLiteral("screenconnect:K1"), QStringLiteral("   "));
    EXPECT_EQ(db.TagsOf(QStringLiteral("screenconnect:K1")), QString());
    EXPECT_EQ(Reopen().TagsOf(QStringLiteral("screenconnect:k1")), QStringLiteral("lower"));
}

TEST_F(BranchDbTest, NotesAreCleanedAndRemovedWhenEmpty)
{
    TBranchDb& db = BranchDb();
    // " X " trims to "X", which repeats "x" without case, and the blank tag is dropped. Loading is
    // less strict and keeps repeated tags.
    db.SetNote(QStringLiteral("id:1"), {QStringLiteral("x"), QStringLiteral(" X "), QStringLiteral(" ")},
               QStringLiteral("   "));
    TAssetNote note;
    ASSERT_TRUE(db.NoteOf(QStringLiteral("id:1"), note));
    EXPECT_EQ(note.Tags, QStringList{"x"});
    EXPECT_EQ(note.Description, QString());
    // No tags and a blank description leave nothing to keep, so the entry itself goes, from the
    // file as well.
    db.SetNote(QStringLiteral("id:1"), {}, QStringLiteral("\t"));
    EXPECT_FALSE(db.NoteOf(QStringLiteral("id:1"), note));
    EXPECT_EQ(FileJson().Find(u"asset_notes")->Count(), 0);

    db.SetNote(QStringLiteral("id:2"), {}, QStringLiteral("  Keep me  "));
    // Removing the file shows which of the two calls below saves: the one for a missing note must
    // not, the other must.
    QFile::remove(Path());
    db.RemoveNote(QStringLiteral("id:3"));  // none: nothing saved
    EXPECT_FALSE(QFileInfo::exists(Path()));
    db.RemoveNote(QStringLiteral("id:2"));
    EXPECT_EQ(FileJson().Find(u"asset_notes")->Count(), 0);
}

// These functions need no database, so the test stands outside the fixture and has to set and
// restore the locale itself.
TEST(BranchMergeTest, MergesKeepTheFirstFormAndJoinWhatIsNew)
{
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The second list adds only "c" and "Ä": "A" repeats "a" and "ä" repeats "Ä", so case is
    // ignored beyond ASCII too. The blank entry is dropped and the form met first is kept.
    EXPECT_EQ(MergeKeyLists({" a", "B", "", "b"}, {"A", " c ", "Ä", "ä"}), (QStringList{"a", "B", "c", "Ä"}));
    EXPECT_EQ(MergeKeyLists({}, {}), QStringList());

    // Tags is the result of MergeTagText and Note that of MergeNoteText. If one side is blank or
    // contained in the other, the other side is the result: trimmed for tags, unchanged for notes.
    struct TCase {
        const char* Existing;
        const char* Added;
        const char* Tags;
        const char* Note;
    } const cases[] = {
        {" a ", "  ", "a", " a "},
        {"  ", " b ", "b", " b "},
        {"Printer in hall", "printer", "Printer in hall", "Printer in hall"},
        {"hall", " In the HALL ", "In the HALL", " In the HALL "},
        {"One;; ", "Two", "One; Two", "One;;\r\n\r\nTwo"},
        {"Desk 4\r\n", " UPS attached\n", "Desk 4; UPS attached", "Desk 4\r\n\r\nUPS attached"},
        {"Øst", "øst", "Øst", "Øst"},  // lower case in the user's locale, not ASCII only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Added);
        // For "One;; " and "Two" the tag text loses the trailing semicolons and is joined with ";
        // ". The note text loses only the blanks at the joint, so "One;;" stays, followed by an
        // empty line and "Two".
        EXPECT_EQ(MergeTagText(QString::fromUtf8(c.Existing), QString::fromUtf8(c.Added)), QString::fromUtf8(c.Tags));
        EXPECT_EQ(MergeNoteText(QString::fromUtf8(c.Existing), QString::fromUtf8(c.Added)), QString::fromUtf8(c.Note));
    }
    // Later tests in the same process would otherwise run with the locale set here.
    QLocale::setDefault(old);
}
