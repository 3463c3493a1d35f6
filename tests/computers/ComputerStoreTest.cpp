/*
 * Checks the store that holds the shown list of computers together with the user's own data:
 * favourites, local notes, branch tags and stored ScreenConnect machines. A list comes in by
 * Replace, or by TakeSnapshot, PrepareList and Adopt, and both ways must leave the same records,
 * files and notifications. While a list is taken in, data kept under an older key of a computer
 * moves to its current key. That move shows in memory at once and reaches the disk later, so tests
 * call WaitForSaves before they read a file. The stores are shared by the process, which is why
 * the fixture resets them around each test. The last tests cover how lists no longer shown are
 * released.
 */
#include "computers/ComputerStore.h"
#include "sources/ComputerRecord.h"

#include "fixtures/SyntheticComputers.h"

#include "computers/AssetKey.h"
#include "platform/Files.h"
#include "computers/BranchDb.h"
#include "computers/SortKeys.h"
#include "core/Basics.h"
#include "platform/Errors.h"
#include "sources/LocalBackend.h"
#include "sources/ScreenConnectRows.h"
#include "sources/ScreenConnectStore.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSemaphore>
#include <QThreadPool>
#include <memory>
#include <optional>

using namespace pelidor;
using pelidor::test::ReadFileBytes;
using pelidor::test::WriteFileBytes;

namespace {

// Resets the process-wide stores before and after each test and sends the log into the test's own
// directory, where Log can read it.
class ComputerStoreTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override
    {
        FOldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        pelidor::testing::ResetBranchDb();
        pelidor::testing::ResetComputerStore();
        pelidor::testing::ResetScreenConnectStores();
        pelidor::testing::ResetScreenConnectFromSource();
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
    }
    void TearDown() override
    {
        // Comes first, because a store that goes still writes a pending save, which must not run
        // into a failure set by the test.
        SetFailingSave(QString());
        SetLogPath(QString());
        pelidor::testing::ResetComputerStore();
        pelidor::testing::ResetBranchDb();
        pelidor::testing::ResetScreenConnectStores();
        pelidor::testing::ResetScreenConnectFromSource();
        QLocale::setDefault(FOldLocale);
    }
    // Takes the text of a JSON array and wraps it in the object that Replace expects.
    static JsonValue List(const char* computers)
    {
        return JsonValue::Parse(QByteArray("{\"computers\":") + computers + "}");
    }
    QByteArray Log() const { return ReadFileBytes(Env.Path(QStringLiteral("pelidor.log"))); }
    static QString FavoritesPath() { return TComputerStore::FavoritesFileName(); }
    // A record without a tags list gives an empty list here, so this helper does not tell missing
    // tags from empty ones.
    static QStringList Tags(const JsonValue* record)
    {
        QStringList tags;
        if (const JsonValue* list = JArr(record, u"tags"))
            for (int i = 0; i < list->Count(); ++i)
                tags << list->At(i).Text();
        return tags;
    }
    // Records each notification of the store.
    struct TRecorder {
        std::vector<int> Calls;
        // Needed to unsubscribe a recorder that goes out of scope while the store lives on.
        int Handle = 0;
        explicit TRecorder(TComputerStore& store)
        {
            // The callback holds the recorder's address, so a recorder must stay where it is for
            // as long as it is subscribed.
            Handle = store.Subscribe([this](int id) { Calls.push_back(id); });
        }
    };

private:
    QLocale FOldLocale;
};

}  // namespace

// Before the first list the store has no data and finds nothing. Afterwards it skips entries that
// are not records, reads the id "2" as the number 2 and tells its listeners once.
TEST_F(ComputerStoreTest, ReplaceTakesTheListAndTellsTheListeners)
{
    TComputerStore& store = ComputerStore();
    EXPECT_FALSE(store.HasData());
    EXPECT_EQ(store.Computers(), nullptr);
    EXPECT_EQ(store.Find(1), nullptr);
    TRecorder recorder(store);

    store.Replace(List(R"([{"id":1,"syncro_id":1,"name":"A","tags":["t"],"description":"RMM note"},
                           "not a record", 17,
                           {"id":"2","name":"B","tags":["stale"],"description":"stale","branch_tags":"stale"},
                           {"id":2,"name":"B twin"}])"));
    EXPECT_TRUE(store.HasData());
    ASSERT_NE(store.Computers(), nullptr);
    // The listeners get 0 for the list as a whole and a computer's id for a change to that one
    // computer.
    EXPECT_EQ(recorder.Calls, std::vector<int>{0});
    EXPECT_EQ(JStr(store.Find(2), u"name"), QStringLiteral("B"));  // the first whose id reads as 2
    // The text and the number in the list have no id, and must not turn up as a computer with id
    // 0.
    EXPECT_EQ(store.Find(0), nullptr);
    EXPECT_EQ(store.Find(3), nullptr);

    // An RMM computer keeps the notes its source sent; another shows only its local note.
    EXPECT_EQ(Tags(store.Find(1)), QStringList{"t"});
    EXPECT_EQ(JStr(store.Find(1), u"description"), QStringLiteral("RMM note"));
    // Computer 2 has no syncro_id, so the tags and description it came with are dropped in favour
    // of its local note, and there is none.
    EXPECT_EQ(Tags(store.Find(2)), QStringList());
    EXPECT_EQ(JStr(store.Find(2), u"description"), QString());
    EXPECT_EQ(JStr(store.Find(2), u"branch_tags"), QString());
    // The member is there even for a computer without tags; the list had given computer 1 none.
    ASSERT_NE(store.Find(1)->Find(u"branch_tags"), nullptr);

    // A list without "computers" is a list without computers.
    store.Replace(JsonValue::Parse(QByteArray(R"({"customers":3})")));
    // Having data and having computers are two things: a list has arrived, yet the pointer to its
    // computers is null, and callers have to check for that.
    EXPECT_TRUE(store.HasData());
    EXPECT_EQ(store.Computers(), nullptr);
    EXPECT_EQ(store.Find(1), nullptr);
    EXPECT_EQ(store.FavoriteCount(), 0);
    EXPECT_EQ(recorder.Calls, (std::vector<int>{0, 0}));
}

// Listeners may subscribe and unsubscribe while a notification runs. One removed during the pass
// is not called any more, and one added during the pass waits for the next.
TEST_F(ComputerStoreTest, ListenersBySubscriptionHandle)
{
    TComputerStore& store = ComputerStore();
    store.Replace(List(R"([{"id":7,"name":"A"}])"));
    std::vector<QString> calls;
    int second = 0;
    int late = 0;
    // Captures the two handles by reference, since neither is known yet when this listener is
    // made. The check of late keeps it from subscribing again on a later call.
    const int first = store.Subscribe([&](int id) {
        calls.push_back(QStringLiteral("first %1").arg(id));
        store.Unsubscribe(second);  // removed during the pass: not called after that
        if (!late)
            late = store.Subscribe([&](int) { calls.push_back(QStringLiteral("late")); });
    });
    second = store.Subscribe([&](int) { calls.push_back(QStringLiteral("second")); });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    store.ComputerChanged(7);
    EXPECT_EQ(calls, std::vector<QString>{QStringLiteral("first 7")});  // "late" not called in this pass
    EXPECT_EQ(late, 3);
    store.Unsubscribe(first);
    // A handle nobody has is ignored.
    store.Unsubscribe(99);
    calls.clear();
    store.ComputerChanged(7);
    EXPECT_EQ(calls, std::vector<QString>{QStringLiteral("late")});
    // The handles 1 and 2 are free by now but are not given out again, so an old handle cannot
    // remove somebody else's listener.
    EXPECT_EQ(store.Subscribe([](int) {}), 4);

    // A listener that raises ends the pass; the error reaches the caller.
    pelidor::testing::ResetComputerStore();
    // The store is asked for again, as the older reference names the store that the reset ended.
    TComputerStore& fresh = ComputerStore();
    fresh.Subscribe([](int) { throw EFileError(QStringLiteral("Listener failed.")); });
    bool reached = false;
    fresh.Subscribe([&](int) { reached = true; });
    EXPECT_THROW(fresh.Replace(List("[]")), EFileError);
    EXPECT_FALSE(reached);
    // The list is in place before the listeners are told, so a listener that throws does not undo
    // it.
    EXPECT_TRUE(fresh.HasData());
}

// Older files list syncro_ids beside asset_keys; both are read and the result is written as
// asset_keys alone. A number or a text without the prefix "id:" in syncro_ids gets "syncro:" in
// front, so 5 becomes "syncro:5" while "id:12" stays as it is. The prefix is compared with case,
// which is why "ID:3" turns into "syncro:ID:3".
TEST_F(ComputerStoreTest, FavouritesReadBothFormsAndWriteOnlyAssetKeys)
{
    WriteFileBytes(FavoritesPath(),
                   "\xEF\xBB\xBF" R"({"syncro_ids":[5,"id:12","", "ID:3"],"asset_keys":["screenconnect:k","",7],"x":1})");
    TComputerStore& store = ComputerStore();
    // The count is of computers in the list that are favourites, not of keys in the file, so it is
    // 0 until a list is there.
    EXPECT_EQ(store.FavoriteCount(), 0);  // no list yet
    store.Replace(List(R"([{"id":5,"syncro_id":5},{"id":12},{"id":-4,"screenconnect_key":"K"},{"id":3},
                           {"id":8,"syncro_id":8}])"));
    EXPECT_TRUE(store.IsFavorite(5));
    EXPECT_TRUE(store.IsFavorite(12));
    EXPECT_TRUE(store.IsFavorite(-4));  // favourite keys are compared ignoring case
    EXPECT_FALSE(store.IsFavorite(3));  // "ID:3" became "syncro:ID:3"
    EXPECT_FALSE(store.IsFavorite(8));
    EXPECT_FALSE(store.IsFavorite(nullptr));
    // The file gives five keys, but "7" and "syncro:ID:3" belong to no computer of this list, so
    // three are counted.
    EXPECT_EQ(store.FavoriteCount(), 3);

    TRecorder recorder(store);
    // The bytes are kept to show that the three calls below leave the file alone.
    const QByteArray before = ReadFileBytes(FavoritesPath());
    store.SetFavorite(5, true);   // already one: nothing written, nobody told
    store.SetFavorite(8, false);  // not one
    store.SetFavorite(99, true);  // no such computer
    EXPECT_TRUE(recorder.Calls.empty());
    EXPECT_EQ(ReadFileBytes(FavoritesPath()), before);

    store.SetFavorite(8, true);
    EXPECT_EQ(recorder.Calls, std::vector<int>{8});
    // Keys are written in sorted order without the empty ones and without the unknown member x.
    // Those of computers not in the list stay, so a computer that is away for one list does not
    // lose its star.
    EXPECT_EQ(ReadFileBytes(FavoritesPath()),
              QByteArray("\xEF\xBB\xBF"
                         R"({"asset_keys":["7","id:12","screenconnect:k","syncro:5","syncro:8","syncro:ID:3"]})"));
    store.SetFavorite(12, false);
    EXPECT_EQ(recorder.Calls, (std::vector<int>{8, 12}));

    // The next run reads what was written.
    pelidor::testing::ResetComputerStore();
    // The reset makes a store that knows nothing, so what it answers here comes from the file.
    ComputerStore().Replace(List(R"([{"id":12},{"id":8,"syncro_id":8}])"));
    EXPECT_FALSE(ComputerStore().IsFavorite(12));
    EXPECT_TRUE(ComputerStore().IsFavorite(8));
}

// A file that cannot be used is copied to ".bad" when it is read and stays in place until the next
// change writes a new one. Without the copy that write would destroy the user's only data.
TEST_F(ComputerStoreTest, AnUnreadableFavouritesFileIsKeptAsideBeforeTheNextChange)
{
    // The first text is cut off and the second is valid JSON whose root is an array, not an
    // object. Neither counts as a favourites file.
    const QByteArray cases[] = {QByteArray(R"({"asset_keys":["syncro:1",)"), QByteArray(R"(["syncro:1"])")};
    for (const QByteArray& original : cases) {
        SCOPED_TRACE(original.constData());
        WriteFileBytes(FavoritesPath(), original);
        // Removes the copy of the round before, so that the one found below was made in this
        // round.
        QFile::remove(FavoritesPath() + QStringLiteral(".bad"));
        pelidor::testing::ResetComputerStore();
        TComputerStore& store = ComputerStore();
        store.Replace(List(R"([{"id":1,"syncro_id":1},{"id":2,"syncro_id":2}])"));
        EXPECT_FALSE(store.IsFavorite(1));
        EXPECT_EQ(ReadFileBytes(FavoritesPath()), original);
        EXPECT_EQ(ReadFileBytes(FavoritesPath() + QStringLiteral(".bad")), original);
        store.SetFavorite(2, true);
        // The new file holds just the computer marked now: "syncro:1" from the unusable file is
        // not salvaged.
        EXPECT_EQ(ReadFileBytes(FavoritesPath()), QByteArray("\xEF\xBB\xBF" R"({"asset_keys":["syncro:2"]})"));
        EXPECT_EQ(ReadFileBytes(FavoritesPath() + QStringLiteral(".bad")), original);
    }

    // When no copy can be made the file is moved aside, never written over.
    QFile::remove(FavoritesPath());
    QFile::remove(FavoritesPath() + QStringLiteral(".bad"));
    // A directory under the file's name cannot be copied like a file, which forces the way by
    // renaming. The file inside shows afterwards that it was moved whole.
    ASSERT_TRUE(QDir().mkpath(FavoritesPath()));
    WriteFileBytes(FavoritesPath() + QStringLiteral("/inside"), "kept");
    pelidor::testing::ResetComputerStore();
    ComputerStore().Replace(List(R"([{"id":2,"syncro_id":2}])"));
    ComputerStore().SetFavorite(2, true);
    EXPECT_EQ(ReadFileBytes(FavoritesPath() + QStringLiteral(".bad/inside")), QByteArray("kept"));
    EXPECT_EQ(ReadFileBytes(FavoritesPath()), QByteArray("\xEF\xBB\xBF" R"({"asset_keys":["syncro:2"]})"));
}

// A computer with a syncro_id shows the tags and description its source sent, and one without
// shows its local note. Branch tags come from the branch database for both.
TEST_F(ComputerStoreTest, NotesAndBranchTagsOfComputers)
{
    TComputerStore& store = ComputerStore();
    BranchDb().SetTags(QStringLiteral("id:2"), QStringLiteral("Kunder > Lager"));
    BranchDb().SetNote(QStringLiteral("id:2"), {QStringLiteral("local")}, QStringLiteral("Local note"));
    store.Replace(List(R"([{"id":1,"syncro_id":1,"tags":["rmm"]},{"id":2,"tags":["server tag"],"description":"x"}])"));
    EXPECT_EQ(JStr(store.Find(2), u"branch_tags"), QStringLiteral("Kunder > Lager"));
    EXPECT_EQ(Tags(store.Find(2)), QStringList{"local"});
    EXPECT_EQ(JStr(store.Find(2), u"description"), QStringLiteral("Local note"));
    // Rewritten members move to the end of the record.
    const JsonValue* record = store.Find(2);
    // Setting such a member takes it out and appends it, so the order of members in a record says
    // which were rewritten and must not be relied on otherwise.
    EXPECT_EQ(record->NameAt(record->Count() - 1), QStringLiteral("description"));

    TRecorder recorder(store);
    store.SaveLocalNotes(2, {QStringLiteral(" a "), QStringLiteral("A")}, QStringLiteral("  New  "));
    TAssetNote note;
    ASSERT_TRUE(BranchDb().NoteOf(QStringLiteral("id:2"), note));
    // For storage the tags are trimmed and repeated ones dropped without regard to case, so " a "
    // and "A" leave "a". The shown record keeps them as typed.
    EXPECT_EQ(note.Tags, QStringList{"a"});
    EXPECT_EQ(note.Description, QStringLiteral("New"));
    EXPECT_EQ(Tags(store.Find(2)), (QStringList{" a ", "A"}));  // shown as given
    store.ApplyNotes(1, {QStringLiteral("from server")}, QStringLiteral("saved"));
    EXPECT_EQ(Tags(store.Find(1)), QStringList{"from server"});
    // ApplyNotes changes the shown record alone; nothing is stored as a local note for a computer
    // whose notes live at its source.
    EXPECT_FALSE(BranchDb().NoteOf(QStringLiteral("syncro:1"), note));

    store.SetBranchTags(1, QStringLiteral("  Kunder > PCs  "));
    EXPECT_EQ(JStr(store.Find(1), u"branch_tags"), QStringLiteral("Kunder > PCs"));
    EXPECT_EQ(BranchDb().TagsOf(QStringLiteral("syncro:1")), QStringLiteral("Kunder > PCs"));
    store.SetBranchTags(42, QStringLiteral("nowhere"));
    store.SaveLocalNotes(42, {QStringLiteral("x")}, QString());
    store.ApplyNotes(42, {}, QString());
    // One call for each change that found its computer: the note of 2, the notes of 1 and the
    // branch tags of 1. The three calls for the unknown id 42 told nobody.
    EXPECT_EQ(recorder.Calls, (std::vector<int>{2, 1, 1}));

    // These changes go past the store, so its records keep the old text until BranchesChanged
    // reads the tags again.
    BranchDb().SetTags(QStringLiteral("id:2"), QString());
    BranchDb().SetTags(QStringLiteral("syncro:1"), QStringLiteral("Moved"));
    store.BranchesChanged();
    EXPECT_EQ(JStr(store.Find(1), u"branch_tags"), QStringLiteral("Moved"));
    EXPECT_EQ(JStr(store.Find(2), u"branch_tags"), QString());
    EXPECT_EQ(recorder.Calls.back(), 0);
}

// A ScreenConnect row is known by its own key until a computer lists that key in
// screenconnect_keys. Then favourite, branch tags and notes follow. For a Syncro computer the
// notes have to be saved at the source, so they are handed out and kept until that is confirmed;
// for another computer they are merged into its local note right away.
TEST_F(ComputerStoreTest, DataOfAScreenConnectRowMovesToTheComputerThatClaimsIt)
{
    const QString oldKey = QStringLiteral("screenconnect:k");
    const struct {
        const char* Claimer;
        const char* NewKey;
        bool Carried;
    } cases[] = {
        {R"({"id":77,"syncro_id":77,"screenconnect_keys":"k","tags":["rmm","LOCAL"],"description":"From RMM"})",
         "syncro:77", true},
        {R"({"id":9,"screenconnect_keys":" k ","tags":["server"],"description":"ignored"})", "id:9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Claimer);
        pelidor::testing::ResetComputerStore();
        QFile::remove(FavoritesPath());
        QFile::remove(TBranchDb::FileName());
        pelidor::testing::ResetBranchDb();
        const QString newKey = QString::fromUtf8(c.NewKey);
        // A note already under the new key shows what the merge does with it: the second case puts
        // it first, and the Syncro case leaves it out of the result.
        BranchDb().SetNote(newKey, {QStringLiteral("earlier")}, QStringLiteral("Earlier note"));

        TComputerStore& store = ComputerStore();
        store.Replace(List(R"([{"id":-5,"screenconnect_key":"k","name":"SC only"}])"));
        store.SetFavorite(-5, true);
        store.SetBranchTags(-5, QStringLiteral("Kunder > Lager"));
        // "local" meets the tag "LOCAL" of the Syncro claimer, which tests that the merge drops a
        // tag differing in case alone.
        store.SaveLocalNotes(-5, {QStringLiteral("local"), QStringLiteral("kasse")}, QStringLiteral("Local note"));

        store.Replace(List((QByteArray("[") + c.Claimer + "]").constData()));
        const int id = JInt(store.Computers()->At(0), u"id");
        EXPECT_TRUE(store.IsFavorite(id));
        // The move is saved off this thread, so the file may still hold the old key until the
        // saves are through.
        store.WaitForSaves();
        EXPECT_EQ(ReadFileBytes(FavoritesPath()).contains(oldKey.toUtf8()), false);
        EXPECT_EQ(ReadFileBytes(FavoritesPath()).contains(newKey.toUtf8()), true);
        EXPECT_EQ(JStr(store.Find(id), u"branch_tags"), QStringLiteral("Kunder > Lager"));
        EXPECT_EQ(BranchDb().TagsOf(oldKey), QString());
        EXPECT_TRUE(Log().contains(("Moved branch tags of screenconnect:k to " + newKey).toUtf8()));

        TAssetNote note;
        QList<TCarriedNote> carried = store.TakeCarriedNotes();
        if (c.Carried) {
            // Shown merged at once, handed out, and kept under the old key until saved.
            const QStringList merged{"rmm", "LOCAL", "kasse"};
            // The tags of the source come first, then the local ones not yet there: "rmm" and
            // "LOCAL" stay, "local" is a repeat and "kasse" is added.
            EXPECT_EQ(Tags(store.Find(id)), merged);
            EXPECT_EQ(JStr(store.Find(id), u"description"), QStringLiteral("From RMM\r\n\r\nLocal note"));
            ASSERT_EQ(carried.size(), 1);
            EXPECT_EQ(carried[0].Id, 77);
            EXPECT_EQ(carried[0].FromKey, oldKey);
            EXPECT_EQ(carried[0].Tags, merged);
            EXPECT_EQ(carried[0].Description, QStringLiteral("From RMM\r\n\r\nLocal note"));
            // Taking the notes empties the list, so that one set of notes is not sent twice by two
            // callers.
            EXPECT_TRUE(store.TakeCarriedNotes().isEmpty());
            EXPECT_TRUE(BranchDb().NoteOf(oldKey, note));
            // Not saved yet: the next list carries it again.
            store.Replace(List((QByteArray("[") + c.Claimer + "]").constData()));
            EXPECT_EQ(store.TakeCarriedNotes().size(), 1);
            // The confirmation removes the note under the old key. Until then each new list would
            // carry it again, so a save that never happened loses nothing.
            store.CarriedNotesSaved(oldKey);
            EXPECT_FALSE(BranchDb().NoteOf(oldKey, note));
            EXPECT_TRUE(Log().contains("Moved tags and description of screenconnect:k to the Syncro computer"));
            store.Replace(List((QByteArray("[") + c.Claimer + "]").constData()));
            EXPECT_TRUE(store.TakeCarriedNotes().isEmpty());
        } else {
            // Merged into the new key's local note and removed from the old key at once.
            EXPECT_TRUE(carried.isEmpty());
            EXPECT_FALSE(BranchDb().NoteOf(oldKey, note));
            ASSERT_TRUE(BranchDb().NoteOf(newKey, note));
            // The tag "server" and the description that came with the record are missing, since
            // this computer has no syncro_id and its notes are local ones.
            EXPECT_EQ(note.Tags, (QStringList{"earlier", "local", "kasse"}));
            EXPECT_EQ(note.Description, QStringLiteral("Earlier note\r\n\r\nLocal note"));
            EXPECT_EQ(Tags(store.Find(id)), note.Tags);
            EXPECT_EQ(JStr(store.Find(id), u"description"), note.Description);
        }
    }
}

// A branch database that cannot be written must not stop a list: the error goes to the log, the
// other record still gets its tags and the listeners are told as usual.
TEST_F(ComputerStoreTest, AFailureWithOneRecordIsLoggedAndTheOthersGoOn)
{
    // Tags under an older key of computer 1 make the list move them, and that move is what causes
    // a write.
    BranchDb().SetTags(QStringLiteral("screenconnect:k"), QStringLiteral("Old place"));
    BranchDb().SetTags(QStringLiteral("id:2"), QStringLiteral("Two"));
    // Set after the two SetTags calls, so that these are stored and the failure hits the write
    // caused by the list.
    SetFailingSave(TBranchDb::FileName());
    TComputerStore& store = ComputerStore();
    TRecorder recorder(store);
    store.Replace(List(R"([{"id":1,"syncro_id":1,"screenconnect_keys":"k"},{"id":2}])"));
    store.WaitForSaves();
    EXPECT_TRUE(Log().contains("Saving the branch database: EFileError: Could not write ")) << Log().constData();
    EXPECT_EQ(JStr(store.Find(2), u"branch_tags"), QStringLiteral("Two"));
    EXPECT_EQ(recorder.Calls, std::vector<int>{0});
}

// A stored machine that matches no computer is shown as a row of its own and can carry the user's
// data. Once a computer reports the same serial number the row disappears and its data goes to
// that computer.
TEST_F(ComputerStoreTest, StoredScreenConnectMachinesBecomeRowsAndFollowTheirComputer)
{
    SaveScreenConnectMachines(JsonValue::Parse(QByteArray(
        R"([{"key":"id:abc","name":"ROGUE","host":"ROGUE","serial":"ABC12345","session_id":"abc"}])")));
    TComputerStore& store = ComputerStore();
    store.Replace(List(R"([{"id":77,"syncro_id":77,"name":"PC-77","serial":"OTHER-1","tags":[],"description":""}])"));
    // The id is derived from the machine's key, so the row is found under the same id after each
    // new list.
    const int rowId = ScreenConnectRowId(QStringLiteral("id:abc"));
    ASSERT_NE(store.Find(rowId), nullptr);
    EXPECT_TRUE(JBool(store.Find(77), u"screenconnect_local"));
    EXPECT_EQ(store.Computers()->Count(), 2);

    // The technician keeps data under the row's key.
    store.SetFavorite(rowId, true);
    store.SetBranchTags(rowId, QStringLiteral("Kunder > Rogue"));
    store.SaveLocalNotes(rowId, {QStringLiteral("rogue")}, QStringLiteral("Found under a desk"));
    // The source sends its one computer again and knows nothing of the row, which the store has to
    // add anew with the data kept under its key.
    store.Replace(List(R"([{"id":77,"syncro_id":77,"name":"PC-77","serial":"OTHER-1","tags":[],"description":""}])"));
    EXPECT_EQ(store.Computers()->Count(), 2);  // rebuilt, not added twice
    EXPECT_EQ(JStr(store.Find(rowId), u"branch_tags"), QStringLiteral("Kunder > Rogue"));
    EXPECT_EQ(JStr(store.Find(rowId), u"description"), QStringLiteral("Found under a desk"));
    EXPECT_TRUE(store.IsFavorite(rowId));
    EXPECT_TRUE(store.TakeCarriedNotes().isEmpty());

    // The RMM now reports the machine's serial number: the row goes and its data follows.
    store.Replace(List(R"([{"id":77,"syncro_id":77,"name":"PC-77","serial":"ABC12345","tags":["rmm"],"description":""}])"));
    EXPECT_EQ(store.Find(rowId), nullptr);
    EXPECT_EQ(JStr(store.Find(77), u"screenconnect_keys"), QStringLiteral("id:abc"));
    EXPECT_TRUE(store.IsFavorite(77));
    EXPECT_EQ(JStr(store.Find(77), u"branch_tags"), QStringLiteral("Kunder > Rogue"));
    EXPECT_EQ(Tags(store.Find(77)), (QStringList{"rmm", "rogue"}));
    const QList<TCarriedNote> carried = store.TakeCarriedNotes();
    ASSERT_EQ(carried.size(), 1);
    // The asset key of a row is "screenconnect:" followed by the machine's key, here "id:abc".
    EXPECT_EQ(carried[0].FromKey, QStringLiteral("screenconnect:id:abc"));
    // The source sent an empty description, so the local text stands alone, without the blank line
    // that joins two texts.
    EXPECT_EQ(carried[0].Description, QStringLiteral("Found under a desk"));
}

namespace {

// What a list leaves behind in the store and beside it.
struct TListOutcome {
    // Records, files and stored machines are compared as bytes, so even a different order of
    // members or keys counts as a difference.
    QByteArray Computers, Db, Favorites, Machines;
    std::vector<int> Calls;
    QStringList Carried;
    bool FromSource = false;
    QStringList FilterTexts;  // the search texts of the filter a page keeps
    int Moved = 0;            // branch tags moved from older keys
};

// Stored machines (unless not wanted), branch tags, local notes and favourites, some under
// the older keys of computers in the list so that they move: the keys the list gives, or
// the keys of the machines a computer is matched with.
void SeedOwnData(const JsonValue& list, bool withMachines)
{
    // The list must have a "computers" array, as the pointer is used without a check.
    const JsonValue* computers = JArr(list, u"computers");
    JsonValue machines = JsonValue::Array();
    JsonValue favorites = JsonValue::Array();
    for (int i = 0; i < computers->Count(); ++i) {
        const JsonValue& c = computers->At(i);
        const QString key = AssetKeyOf(c);
        // The names repeat on purpose, computers 0, 7 and 14 getting Kunde 0, 2 and 4 and later
        // ones starting over, so that several share a tag.
        if (i % 7 == 0)
            BranchDb().SetTags(key, QStringLiteral("Kunder > Kunde %1").arg(i % 5));
        if (i % 11 == 0)
            BranchDb().SetNote(key, {QStringLiteral("kasse")}, QStringLiteral("Note %1").arg(i));
        const QStringList olds = ExtraAssetKeys(c);
        // Only the first older key is used. Its data has to end up under the current key,
        // whichever way the list is taken in.
        if (!olds.isEmpty() && i % 3 == 0) {
            BranchDb().SetTags(olds[0], QStringLiteral("Lager"));
            BranchDb().SetNote(olds[0], {QStringLiteral("old")}, QStringLiteral("Old note %1").arg(i));
            favorites.Append(JsonValue::String(olds[0]));
        }
        // Even numbers give a machine with the computer's own name and serial number, so it is
        // matched, and odd ones a loose machine without a serial number. Number 26 takes the name
        // of computer 26, number 13 becomes "LOOSE-13".
        if (i % 13 == 0) {
            JsonValue m = JsonValue::Object();
            m.Add(QStringLiteral("key"), JsonValue::String(QStringLiteral("id:m%1").arg(i)));
            m.Add(QStringLiteral("name"), JsonValue::String(i % 2 ? QStringLiteral("LOOSE-%1").arg(i) : JStr(c, u"name")));
            m.Add(QStringLiteral("serial"), JsonValue::String(i % 2 ? QString() : JStr(c, u"serial")));
            machines.Append(std::move(m));
            if (i % 2 == 0) {  // matched by name and serial: the computer was known by its key
                const QString old = QStringLiteral("screenconnect:id:m%1").arg(i);
                BranchDb().SetTags(old, QStringLiteral("Fernwartung"));
                BranchDb().SetNote(old, {QStringLiteral("sc")}, QStringLiteral("Remote note %1").arg(i));
                favorites.Append(JsonValue::String(old));
            }
        }
    }
    if (machines.Count() > 0 && withMachines)
        SaveScreenConnectMachines(std::move(machines));
    JsonValue root = JsonValue::Object();
    root.Add(QStringLiteral("asset_keys"), std::move(favorites));
    // Written past the store, so this has to happen before the store reads its favourites.
    WriteFileBytes(TComputerStore::FavoritesFileName(), root.ToCompact());
}

}  // namespace

// Takes the same list in by both ways from the same starting data and compares all that is left
// behind: records, files, notifications, carried notes, the filter's texts and the number of
// moves.
TEST_F(ComputerStoreTest, APreparedListLeavesWhatReplaceLeaves)
{
    const struct {
        const char* Name;
        JsonValue List;
        bool Machines;
    } cases[] = {
        {"sample data", BuildComputerList(false), true},
        {"synthetic list", pelidor::test::SyntheticComputerList(600), true},
        // Older keys that a later computer holds or reads: the moves go in list order.
        {"chained keys",
         List(R"([{"id":1,"name":"A","syncro_id":"11","screenconnect_keys":"a"},)"
              R"({"id":3,"name":"C","screenconnect_key":"a"},)"
              R"({"id":4,"name":"D","screenconnect_key":"c"},)"
              R"({"id":2,"name":"B","screenconnect_key":"b","screenconnect_keys":"c,a"}])"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TListOutcome outcomes[2];
        for (const bool prepared : {false, true}) {
            // The fixture is run by hand to start each way afresh. The files are removed between
            // TearDown and SetUp, when the old stores have gone and cannot write them again, and
            // before the new ones read them.
            TearDown();
            for (const QString& path : {TComputerStore::FavoritesFileName(), TBranchDb::FileName(),
                                        ScreenConnectMachinesFileName()})
                QFile::remove(path);
            SetUp();
            SeedOwnData(c.List, c.Machines);
            // The log goes on through all rounds, so the moves of this one are counted as a
            // difference.
            const qsizetype movedBefore = Log().count("Moved branch tags of");
            TComputerStore& store = ComputerStore();
            TListOutcome& out = outcomes[prepared ? 1 : 0];
            TComputerFilter kept;
            // Behaves like a page: it takes the filter prepared with the list if there is one and
            // builds its own otherwise. The texts compared at the end therefore come from the
            // prepared filter in one round and from Build in the other.
            const int handle = store.Subscribe([&](int id) {
                out.Calls.push_back(id);
                if (std::optional<TComputerFilter> filter = store.TakePreparedFilter(store.Computers(), AllSearchAreas))
                    kept = std::move(*filter);
                else
                    kept.Build(store.Computers(), AllSearchAreas);
            });
            if (prepared) {
                // PrepareList is static and gets the store's own data through this snapshot. The
                // filter is made along with the list because BuildFilter asks for it, for the
                // areas named here.
                TListSnapshot snapshot = store.TakeSnapshot();
                snapshot.BuildFilter = true;
                snapshot.Areas = AllSearchAreas;
                TPreparedList list = TComputerStore::PrepareList(c.List, std::move(snapshot));
                // The records come out of the preparation final: Adopt changes none of them.
                const QByteArray preparedRecords = ComputersOf(*list.Data)->ToCompact();
                ASSERT_TRUE(store.Adopt(list));
                EXPECT_EQ(store.Computers()->ToCompact(), preparedRecords);
            } else {
                store.Replace(c.List);
            }
            // The listener refers to locals of this round, so it must not stay subscribed beyond
            // it.
            store.Unsubscribe(handle);
            store.WaitForSaves();
            out.Computers = store.Computers()->ToCompact();
            out.Db = ReadFileBytes(TBranchDb::FileName());
            out.Favorites = ReadFileBytes(TComputerStore::FavoritesFileName());
            out.Machines = StoredScreenConnectMachines() ? StoredScreenConnectMachines()->ToCompact() : QByteArray();
            for (const TCarriedNote& note : store.TakeCarriedNotes())
                out.Carried << QString::number(note.Id) + note.FromKey + note.Tags.join(u',') + note.Description;
            out.FromSource = ScreenConnectFromSource();
            out.Moved = int(Log().count("Moved branch tags of") - movedBefore);
            for (int row = 0; row < kept.Count(); ++row)
                out.FilterTexts << kept.SearchText(row);
        }
        EXPECT_EQ(outcomes[1].Computers, outcomes[0].Computers);
        EXPECT_EQ(outcomes[1].Db, outcomes[0].Db);
        EXPECT_EQ(outcomes[1].Favorites, outcomes[0].Favorites);
        EXPECT_EQ(outcomes[1].Machines, outcomes[0].Machines);
        EXPECT_EQ(outcomes[1].Calls, outcomes[0].Calls);
        EXPECT_EQ(outcomes[1].Carried, outcomes[0].Carried);
        EXPECT_EQ(outcomes[1].FromSource, outcomes[0].FromSource);
        EXPECT_EQ(outcomes[1].FilterTexts, outcomes[0].FilterTexts);
        EXPECT_EQ(outcomes[1].Moved, outcomes[0].Moved);
        // Equal results would prove little if no tags had moved, so each case has to cause at
        // least one move.
        EXPECT_GT(outcomes[0].Moved, 0);
        EXPECT_EQ(outcomes[0].Machines.isEmpty(), !c.Machines);
    }
}

// A list whose computers carry branch tags from their older keys writes the branch
// database once, with every move, whether prepared or replaced, off the UI thread; when
// that write fails the old file stays as it was, the error is logged and the moves stay in
// memory for the next save.
TEST_F(ComputerStoreTest, TagsCarriedByAListAreWrittenOnceWithEveryMove)
{
    const JsonValue list = pelidor::test::SyntheticComputerList(300);
    const JsonValue* computers = JArr(list, u"computers");
    QMap<QString, QString> expected;  // current key -> tags after the moves
    int carried = 0;
    // Picks 20 computers that have an older key and whose current key was not picked before, so
    // each move has its own target and the expected map is unambiguous.
    for (int i = 0; i < computers->Count() && carried < 20; ++i) {
        const QStringList olds = ExtraAssetKeys(computers->At(i));
        const QString key = AssetKeyOf(computers->At(i));
        if (olds.isEmpty() || olds[0] == key || expected.contains(key))
            continue;
        BranchDb().SetTags(olds[0], QStringLiteral("Lager %1").arg(carried));
        // The number is raised after its use, so the expected tag carries the same number as the
        // one stored just above.
        expected.insert(key, QStringLiteral("Lager %1").arg(carried++));
    }
    ASSERT_EQ(carried, 20);
    const QByteArray seeded = ReadFileBytes(TBranchDb::FileName());

    for (const bool failing : {false, true})
        for (const bool prepared : {false, true}) {
            SCOPED_TRACE(std::string(prepared ? "prepared" : "replaced") + (failing ? ", failing" : ""));
            // The seeded file is put back after the old stores have gone and before SetUp resets
            // the branch database, which then reads it again in its original state.
            TearDown();
            WriteFileBytes(TBranchDb::FileName(), seeded);
            SetUp();
            TComputerStore& store = ComputerStore();
            TPreparedList ready;
            // Prepared while saving still works: the failure set below is meant for the write that
            // follows the taking in of the list.
            if (prepared)
                ready = TComputerStore::PrepareList(list, store.TakeSnapshot());
            const int writes = BranchDb().WriteCount();
            const qsizetype errors = Log().count("Saving the branch database: EFileError");
            if (failing)
                SetFailingSave(TBranchDb::FileName());
            if (prepared)
                ASSERT_TRUE(store.Adopt(ready));
            else
                store.Replace(list);
            // Checked before the wait, since the moves have to be visible at once and must not
            // depend on the write.
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                EXPECT_EQ(BranchDb().TagsOf(it.key()), it.value()) << it.key().toStdString();
            store.WaitForSaves();
            if (failing) {
                // Only writes that succeeded are counted, and the single new line in the log shows
                // one attempt for 20 moves, not 20.
                EXPECT_EQ(BranchDb().WriteCount(), writes);
                EXPECT_EQ(Log().count("Saving the branch database: EFileError"), errors + 1);
                EXPECT_EQ(ReadFileBytes(TBranchDb::FileName()), seeded);
                SetFailingSave(QString());
                // Any later change saves the whole database, so this one also brings the 20 moves
                // to disk that failed before.
                BranchDb().SetTags(QStringLiteral("id:later"), QStringLiteral("Later"));
                expected.insert(QStringLiteral("id:later"), QStringLiteral("Later"));
            } else {
                EXPECT_EQ(BranchDb().WriteCount(), writes + 1);
            }
            // Read back: the file holds every move.
            pelidor::testing::ResetBranchDb();
            // Compares the complete map, so a tag left behind under an older key would show up as
            // well.
            EXPECT_EQ(BranchDb().AllTags(), expected);
            // Restores the expectation for the next round, which starts from the seeded file;
            // where the key was not added this does nothing.
            expected.remove(QStringLiteral("id:later"));
        }
}

// A favourite that a new list moves to a computer's current key is written off the UI
// thread: on disk once the store has gone, even with the write pending; a write that fails
// leaves the old file as it was, is logged, and the next save writes the move.
TEST_F(ComputerStoreTest, AFavouriteMovedByAListIsWrittenLater)
{
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing" : "written");
        pelidor::testing::ResetComputerStore();
        QFile::remove(FavoritesPath());
        // Gives the favourite a computer to belong to: SetFavorite ignores an id that is not in
        // the list.
        ComputerStore().Replace(List(R"([{"id":-5,"screenconnect_key":"k","name":"SC only"},{"id":3}])"));
        ComputerStore().SetFavorite(-5, true);
        const QByteArray before = ReadFileBytes(FavoritesPath());
        const qsizetype errors = Log().count("Saving the favourites: EFileError");
        if (failing)
            SetFailingSave(FavoritesPath());
        TPreparedList ready = TComputerStore::PrepareList(
            List(R"([{"id":9,"screenconnect_keys":"k"},{"id":3}])"), ComputerStore().TakeSnapshot());
        ASSERT_TRUE(ComputerStore().Adopt(ready));
        // The move is in memory as soon as the list is adopted, even when its write is going to
        // fail.
        EXPECT_TRUE(ComputerStore().IsFavorite(9));
        if (failing) {
            ComputerStore().WaitForSaves();
            EXPECT_EQ(ReadFileBytes(FavoritesPath()), before);
            EXPECT_EQ(Log().count("Saving the favourites: EFileError"), errors + 1);
            SetFailingSave(QString());
            // A change of another favourite writes the full set of keys and so brings the failed
            // move to disk.
            ComputerStore().SetFavorite(3, true);
        }
        // In the round without a failure nobody waited for the save, so the store has to finish a
        // pending write before it goes.
        pelidor::testing::ResetComputerStore();
        const QByteArray after = ReadFileBytes(FavoritesPath());
        EXPECT_TRUE(after.contains("\"id:9\"")) << after.constData();
        EXPECT_FALSE(after.contains("screenconnect:k")) << after.constData();
    }
}

// A prepared list already contains the user's own data as it was in the snapshot. If that data
// changes before Adopt, taking the list would show the old state, so Adopt refuses it and tells
// nobody.
TEST_F(ComputerStoreTest, AListPreparedBeforeAChangeOfOwnDataIsRefusedUntilPreparedAgain)
{
    const JsonValue list = List(R"([{"id":1,"name":"A"},{"id":2,"name":"B"}])");
    TComputerStore& store = ComputerStore();
    store.Replace(List(R"([{"id":9}])"));
    // One change for each kind of own data: branch tags, a note, a favourite, a stored machine and
    // a link of a machine. A new kind that goes into prepared records belongs here too.
    const std::function<void()> changes[] = {
        [] { BranchDb().SetTags(QStringLiteral("id:1"), QStringLiteral("Kunder")); },
        [] { BranchDb().SetNote(QStringLiteral("id:2"), {QStringLiteral("t")}, QStringLiteral("Note")); },
        [&] { store.SetFavorite(9, true); },
        [] { SaveScreenConnectMachines(JsonValue::Parse(QByteArray(R"([{"key":"id:x","name":"X"}])"))); },
        [] { SaveScreenConnectLink(QStringLiteral("id:x"), QStringLiteral("separate")); },
    };
    for (const auto& change : changes) {
        TPreparedList prepared = TComputerStore::PrepareList(list, store.TakeSnapshot());
        change();
        TRecorder recorder(store);
        EXPECT_FALSE(store.Adopt(prepared));
        EXPECT_TRUE(recorder.Calls.empty());
        // The refused list still has its data, so it can be prepared again from a new snapshot
        // without asking the source once more.
        prepared = TComputerStore::PrepareList(std::move(*prepared.Data), store.TakeSnapshot());
        ASSERT_TRUE(store.Adopt(prepared));
        EXPECT_EQ(recorder.Calls, std::vector<int>{0});
        store.Unsubscribe(recorder.Handle);
        // Brings computer 9 back, because the adopted list does not have it and the favourite in
        // the next rounds would change nothing.
        store.Replace(List(R"([{"id":9}])"));
    }
    store.Replace(list);
    const QByteArray replaced = store.Computers()->ToCompact();
    TPreparedList prepared = TComputerStore::PrepareList(list, store.TakeSnapshot());
    ASSERT_TRUE(store.Adopt(prepared));
    EXPECT_EQ(store.Computers()->ToCompact(), replaced);
    EXPECT_EQ(JStr(store.Find(1), u"branch_tags"), QStringLiteral("Kunder"));
}

// Branch tags read again look only at the records whose key's tags changed where the list
// came prepared; either way they come out as a pass over every record leaves them: one key
// tagged, a key two records share, the tags of a key they were carried to while the list
// was taken in, and a rename everywhere.
TEST_F(ComputerStoreTest, BranchTagsReadAgainComeOutAsAPassOverEveryRecord)
{
    for (const bool adopted : {true, false}) {
        SCOPED_TRACE(adopted ? "adopted" : "replaced");
        pelidor::testing::ResetComputerStore();
        pelidor::testing::ResetBranchDb();
        QFile::remove(TBranchDb::FileName());
        TComputerStore& store = ComputerStore();
        JsonValue data = test::SyntheticComputerList(60);
        JsonValue* list = JArr(&data, u"computers");
        list->Append(JsonValue(list->At(7)));  // a second record with the same key
        QStringList carried;                   // current keys that take tags kept under older ones
        // Looks for two computers with tags under an older key. Record 7 is left out, since its
        // key is the one shared with the copy and gets tags of its own.
        for (int i = 0; i < list->Count() && carried.size() < 2; ++i) {
            const QStringList olds = ExtraAssetKeys(list->At(i));
            if (olds.isEmpty() || i == 7)
                continue;
            BranchDb().SetTags(olds[0], QStringLiteral("Lager > Alt %1").arg(carried.size()));
            carried << AssetKeyOf(list->At(i));
        }
        ASSERT_EQ(carried.size(), 2);
        // Both holders of the key, record 7 and the copy at index 60, have to follow each change
        // of these tags.
        BranchDb().SetTags(AssetKeyOf(list->At(7)), QStringLiteral("Shared"));
        if (adopted) {
            TPreparedList prepared = TComputerStore::PrepareList(std::move(data), store.TakeSnapshot());
            ASSERT_TRUE(store.Adopt(prepared));
        } else {
            store.Replace(std::move(data));
        }
        // Taken from the store, as data was moved away in either branch and list no longer points
        // at the shown records.
        JsonValue* computers = store.Computers();
        const auto tagsNow = [&](int i) { return BranchDb().TagsOf(AssetKeyOf(computers->At(i))); };
        for (int i = 0; i < computers->Count(); ++i)
            ASSERT_EQ(JStr(computers->At(i), u"branch_tags"), tagsNow(i)) << i;
        ASSERT_FALSE(BranchDb().TagsOf(carried[0]).isEmpty());

        // The steps build on each other: the rename comes last and finds the "Lager" that the
        // second step gave to record 30.
        const struct {
            const char* What;
            std::function<void()> Change;
        } steps[] = {
            {"nothing", [] {}},
            {"one key tagged", [&] { BranchDb().SetTags(AssetKeyOf(computers->At(30)), QStringLiteral("Lager")); }},
            {"the shared key", [&] { BranchDb().SetTags(AssetKeyOf(computers->At(7)), QStringLiteral("Shared 2")); }},
            {"a carried key untagged", [&] { BranchDb().SetTags(carried[0], QString()); }},
            {"renamed everywhere", [&] { BranchDb().RenameTagsEverywhere(QStringLiteral("Lager"), QStringLiteral("Hall")); }},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.What);
            QStringList before;
            for (int i = 0; i < computers->Count(); ++i)
                before << JStr(computers->At(i), u"branch_tags");
            step.Change();
            // The yardstick is a comparison of every record's old text with the database as it is
            // now. For the step without a change it stays empty.
            std::vector<int> expected;
            for (int i = 0; i < computers->Count(); ++i)
                if (before[i] != tagsNow(i))
                    expected.push_back(i);
            // An optional tells a listener that was not called from one that was told of no
            // records. The rows are copied, since the store offers them only while the
            // notification runs.
            std::optional<std::vector<int>> heard;
            const int handle = store.Subscribe([&heard, &store](int) { heard = *store.BranchTagsChangedAt(); });
            store.BranchesChanged();
            store.Unsubscribe(handle);
            ASSERT_TRUE(heard);
            EXPECT_EQ(*heard, expected);
            for (int i = 0; i < computers->Count(); ++i)
                EXPECT_EQ(JStr(computers->At(i), u"branch_tags"), tagsNow(i)) << i;
        }
    }
}

// Branch tags read again write only the records whose text changed and name them to the
// listeners while they hear it; the list stays, and its sort keys come out as keys made
// anew would, whether they followed the few records or were made again for many.
TEST_F(ComputerStoreTest, BranchTagsReadAgainNameTheRecordsWhoseTextChanged)
{
    // A tag of the test's own, under which the keys of this column are asked for below.
    constexpr int kTagColumn = 900;
    TSortColumn column;
    column.Tag = kTagColumn;
    column.Text = [](const JsonValue& record) { return JStr(record, u"branch_tags"); };
    // The columns belong to the process and not to one store, so the end of the test sets them
    // back to none.
    SetListSortColumns({column});
    const struct {
        int Changed;  // records whose tags change
    } cases[] = {{0}, {1}, {3}, {20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Changed);
        pelidor::testing::ResetComputerStore();
        pelidor::testing::ResetBranchDb();
        QFile::remove(TBranchDb::FileName());
        TComputerStore& store = ComputerStore();
        store.Replace(test::SyntheticComputerList(40));
        JsonValue* computers = store.Computers();
        // Record 5 gets its tags before the part that counts. Later it has tags but no change, and
        // so must not be named among the changed records.
        BranchDb().SetTags(AssetKeyOf(computers->At(5)), QStringLiteral("Kept"));
        store.BranchesChanged();
        ASSERT_EQ(JStr(computers->At(5), u"branch_tags"), QStringLiteral("Kept"));
        // The keys have to exist before the tags change, otherwise there would be none to bring up
        // to date and they would simply be made anew.
        store.SortKeys();  // made with the list as it is now
        const quint64 serial = store.ListSerial();
        std::vector<int> expected;
        for (int i = 0; i < c.Changed; ++i) {
            // Goes down over even numbers, so 3 changes hit 38, 36 and 34, and 20 changes all even
            // records down to 0. The odd records 5 and 7 are never touched.
            const int index = 38 - 2 * i;
            BranchDb().SetTags(AssetKeyOf(computers->At(index)), QStringLiteral("Lager %1").arg(i % 2));
            // Inserting at the front turns the falling numbers into the ascending order the store
            // reports.
            expected.insert(expected.begin(), index);
        }
        BranchDb().SetTags(AssetKeyOf(computers->At(7)), QString());  // had none: no change
        std::optional<std::vector<int>> heard;
        const int handle = store.Subscribe([&heard, &store](int what) {
            if (what == 0 && store.BranchTagsChangedAt())
                heard = *store.BranchTagsChangedAt();
        });
        store.BranchesChanged();
        store.Unsubscribe(handle);
        ASSERT_TRUE(heard);
        EXPECT_EQ(*heard, expected);
        EXPECT_EQ(store.BranchTagsChangedAt(), nullptr);
        // Serial number and address are both unchanged, so whatever refers to the list can go on
        // using it after the tags were read again.
        EXPECT_EQ(store.ListSerial(), serial);
        EXPECT_EQ(store.Computers(), computers);
        for (int i = 0; i < c.Changed; ++i)
            EXPECT_EQ(JStr(computers->At(38 - 2 * i), u"branch_tags"), QStringLiteral("Lager %1").arg(i % 2));
        EXPECT_EQ(JStr(computers->At(5), u"branch_tags"), QStringLiteral("Kept"));
        TListSortKeys fresh;
        fresh.Build(computers, {column});
        // Makes sure the column has keys before the pointer is followed in the comparison.
        ASSERT_TRUE(store.SortKeys().TextKeys(kTagColumn));
        EXPECT_EQ(*store.SortKeys().TextKeys(kTagColumn), *fresh.TextKeys(kTagColumn));
        EXPECT_EQ(store.SortKeys().Names(), fresh.Names());
    }
    // A new list is never told as branch tags read again.
    bool toldAsTags = true;
    // The flag starts as true, so the test also fails if the listener is never called.
    ComputerStore().Subscribe([&toldAsTags](int) { toldAsTags = ComputerStore().BranchTagsChangedAt() != nullptr; });
    ComputerStore().Replace(test::SyntheticComputerList(3));
    EXPECT_FALSE(toldAsTags);
    SetListSortColumns({});
}

namespace {
// Runs the event loop until the settled releases were handed to the pool and it is done.
bool SettleReleases(TSettledReleases& releases, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    // The hand-over happens in this thread's event loop, so waiting without processing events
    // would never get there.
    while (releases.Waiting() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Handed over does not mean done: the blocks are freed once the pool has run the releases. The
    // result is false when the time ran out first.
    QThreadPool::globalInstance()->waitForDone();
    return releases.Waiting() == 0;
}

// A release that holds a block the test watches.
std::function<void()> Holding(std::weak_ptr<int>& watched)
{
    // The returned function has the block to itself once this call ends, so the watched pointer
    // expires when the release runs. The lambda is mutable because reset changes its captured
    // copy.
    auto held = std::make_shared<int>(1);
    watched = held;
    return [held]() mutable { held.reset(); };
}
}  // namespace

// A list the store no longer shows, and what the pages let go of with it, is freed on the
// pool once the window settled on the new one: every list swapped out meanwhile, a prepared
// list that was refused, not before. A release with no list waiting goes to the pool at once.
TEST_F(ComputerStoreTest, ListsSwappedOutAreFreedOnceTheWindowSettles)
{
    TSettledReleases& releases = pelidor::testing::SettledReleases();
    // Starts from an empty queue, so that releases left by earlier tests do not enter the counts
    // below.
    ASSERT_TRUE(SettleReleases(releases));
    std::weak_ptr<int> alone, withList;
    FreeOnPool(Holding(alone));
    EXPECT_EQ(releases.Waiting(), 0u);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(alone.expired());

    TComputerStore& store = ComputerStore();
    const JsonValue list = pelidor::test::SyntheticComputerList(300);
    store.Replace(list);
    TPreparedList first = TComputerStore::PrepareList(list, store.TakeSnapshot());
    ASSERT_TRUE(store.Adopt(first));
    EXPECT_EQ(releases.Waiting(), 1u);  // the replaced list
    FreeOnPool(Holding(withList));      // a page's, while the list settles
    TPreparedList second = TComputerStore::PrepareList(list, store.TakeSnapshot());
    ASSERT_TRUE(store.Adopt(second));  // swapped again before the first was freed
    {
        // The block ends the refused list before the count. It is refused because the favourite
        // changes after its snapshot, and its data has to wait like that of a swapped list.
        TPreparedList stale = TComputerStore::PrepareList(list, store.TakeSnapshot());
        store.SetFavorite(JInt(store.Computers()->At(0), u"id"), true);
        EXPECT_FALSE(store.Adopt(stale));
    }
    // The list put in by Replace, the page's release, the first adopted list and the refused one.
    EXPECT_EQ(releases.Waiting(), 4u);
    EXPECT_FALSE(withList.expired());
    // Kept from before the releases run, to show that freeing the old lists does not touch the one
    // in the store.
    const QByteArray shown = store.Computers()->ToCompact();
    ASSERT_TRUE(SettleReleases(releases));
    EXPECT_TRUE(withList.expired());
    EXPECT_EQ(store.Computers()->ToCompact(), shown);  // the list shown is whole
    EXPECT_EQ(store.Computers()->Count(), 300);
}

// Releases wait while work runs on the pool (a page's part may be on its way to the UI
// thread), and those still waiting when the object goes with the application run in place.
TEST(SettledReleasesTest, WaitForThePoolAndRunInPlaceWhenTheyGo)
{
    QSemaphore busy;
    // Occupies the pool until the semaphore is released, so the pool cannot count as idle in the
    // meantime.
    QThreadPool::globalInstance()->start([&busy] { busy.acquire(); });
    TSettledReleases releases;
    std::weak_ptr<int> waited;
    releases.Add(Holding(waited));
    QElapsedTimer clock;
    clock.start();
    // Three times the quiet period passes with events being processed, so time alone would have
    // been enough. That the release still waits is due to the busy pool.
    while (clock.elapsed() < 3 * TSettledReleases::kQuietMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(releases.Waiting(), 1u);
    EXPECT_FALSE(waited.expired());
    busy.release();
    // Also waits until the pool is done, so the task that refers to the semaphore has ended before
    // the semaphore goes.
    ASSERT_TRUE(SettleReleases(releases));
    EXPECT_TRUE(waited.expired());

    std::weak_ptr<int> first, second;
    auto going = std::make_unique<TSettledReleases>();
    going->Add(Holding(first));
    going->Add(Holding(second));
    // No events were processed since the two were added, so nothing but the destructor can have
    // run them.
    going.reset();
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());
}
