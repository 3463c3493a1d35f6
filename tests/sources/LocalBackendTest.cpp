/*
 * Checks the answers the program gives itself when no server is asked. AnswerLocally takes a
 * request path, a body and a flag that picks the sample data or the stored Syncro download, and
 * returns JSON text. The tests put settings, notes or a download in place, send a path and compare
 * the answer or the file, often byte for byte, so member order and escaping are part of the
 * result. Online states depend on a clock that the tests move by hand. The last tests reach the
 * same answers through TPelidorApi and from a second thread.
 */
#include "sources/LocalBackend.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "platform/DateTime.h"
#include "sources/MainHooks.h"
#include "sources/RemoteFlags.h"
#include "sources/SyncroCache.h"
#include "support/JsonText.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::ReadFileBytes;
using pelidor::test::WriteFileBytes;

namespace {

using test::J;

// Overload for the QString answers of the backend, next to the imported J that takes the literals.
JsonValue J(const QString& text) { return JsonValue::Parse(text); }
// Runs the call and gives the message of the EPelidorApi it throws. A call that does not throw
// gives a text no expected message equals, so the comparison fails and shows why. Exceptions of
// other types pass through and end the test.
QString ApiErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EPelidorApi& e) {
        return e.Message();
    }
    return QStringLiteral("(no EPelidorApi)");
}

// Gives the tests a manual clock and a known state of the first-load flag. That flag is set
// through free functions and outlives a single test, so the constructor clears it and the
// destructor sets it again.
class LocalBackendTest : public test::EnvTest {
protected:
    LocalBackendTest() : FClock(std::make_shared<test::ManualClock>()), FScope(FClock)
    {
        // With the flag set, computers of the RMM list read as detecting, and no test could tell
        // online from offline. Tests about the pending load set it themselves.
        SetSyncroFirstLoadPending(false);
    }
    ~LocalBackendTest() override { SetSyncroFirstLoadPending(true); }

    void WriteSettings(const QByteArray& text)
    {
        // Tests call this in the middle of a run too: the next request has to see the new text
        // without any reload call.
        WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"), text);
    }
    // Parses a fresh answer at each call, so a list fetched earlier does not follow later changes.
    static JsonValue List(bool syncro) { return J(AnswerLocally(QStringLiteral("/api/v1/computers"), {}, syncro)); }
    // Finds a record by its id as text, so the number 3 and the string "3" both match, and the
    // first match wins. The reference points into the given list: a temporary list is good just
    // until the end of the full expression that made it.
    static const JsonValue& Computer(const JsonValue& list, const QString& id)
    {
        const JsonValue& computers = *list.Find(u"computers");
        for (int i = 0; i < computers.Count(); ++i)
            if (JStr(computers.At(i), u"id") == id)
                return computers.At(i);
        // An unknown id gives this empty value, which is static so that the returned reference
        // stays valid.
        static const JsonValue none;
        return none;
    }
    static QString RemoteText(const JsonValue& record)
    {
        const JsonValue* remote = record.Find(u"remote");
        // A record without the member gives an empty text, which differs from any set of flags.
        return remote ? remote->ToCompactText() : QString();
    }
    // ISO 8601 UTC text of now minus the given seconds.
    QString Ago(qint64 seconds) const { return IsoUtcText(FClock->Now().addSecs(-seconds)); }

    // Has to stand before FScope: members are built in the order of declaration, and FScope is
    // built from this clock.
    std::shared_ptr<test::ManualClock> FClock;
    test::ClockScope FScope;
};

}  // namespace

// ---- sample data -----------------------------------------------------------

TEST_F(LocalBackendTest, DemoListHasTheElevenComputersInOrderWithFlags)
{
    SetSyncroFirstLoadPending(true);  // has no effect on the sample data
    const JsonValue list = List(false);
    const JsonValue& computers = *list.Find(u"computers");
    QStringList names;
    // The order is neither by id nor by name: BB-TABLET has id 11 and comes fourth, and BB-SRV01
    // stands before BB-SITE-SENSOR. The other checks therefore look computers up by id.
    for (int i = 0; i < computers.Count(); ++i)
        names << JStr(computers.At(i), u"name");
    EXPECT_EQ(names.join(u','),
              QStringLiteral("BB-NAS-BACKUP,BB-SRV01,BB-SITE-SENSOR,BB-TABLET,FD-LAPTOP3,FD-BACKUP01,FD-RECEPTION,"
                             "FD-XRAY,NR-PC01,NR-PC02,NR-SBC"));

    // Compares the whole record as text, which fixes the order of its members as well, with the
    // added remote flags at the end.
    EXPECT_EQ(Computer(list, QStringLiteral("3")).ToCompactText(),
              QStringLiteral(R"({"id":3,"syncro_id":3,"name":"FD-BACKUP01","customer_id":1,"customer":"Fjord Dental AS",)"
                             R"("location":"Main clinic","purpose_code":"onsite-backup","purpose":"On-site backup",)"
                             R"("purpose_overridden":false,"os":"Windows Server 2022","serial":"SN00003",)"
                             R"("asset_type":"Syncro Device","last_seen":"2026-11-30T05:30:00+00:00","online":true,)"
                             R"("deleted_in_syncro":false,"tags":["veeam","backup"],)"
                             R"("description":"Nightly Veeam backup to the NAS, copy to cloud on Sundays.",)"
                             R"("remote":{"syncro":true,"screenconnect":false,"splashtop":true,"rustdesk":false}})"));
    // The counterpart with little data: an empty purpose code still comes with a display text, and
    // tags and description are present though empty.
    EXPECT_EQ(Computer(list, QStringLiteral("11")).ToCompactText(),
              QStringLiteral(R"({"id":11,"syncro_id":11,"name":"BB-TABLET","customer_id":3,"customer":"Berg Bygg AS",)"
                             R"x("location":"Yard","purpose_code":"","purpose":"(No purpose yet)",)x"
                             R"("purpose_overridden":false,"os":"Windows 11 Pro","serial":"SN00011",)"
                             R"("asset_type":"Syncro Device","last_seen":"2026-11-20T08:15:00+00:00","online":false,)"
                             R"("deleted_in_syncro":false,"tags":[],"description":"",)"
                             R"("remote":{"syncro":true,"screenconnect":false,"splashtop":false,"rustdesk":false}})"));

    const QString syncroOnly = QStringLiteral(R"({"syncro":true,"screenconnect":false,"splashtop":false,"rustdesk":false})");
    // Sample records carry no status member, so their state follows from the online flag alone.
    // The flags of 1, 3 and 5 match the custom fields these computers have: 1 has ScreenConnect
    // and RustDesk fields, 3 a Splashtop field and 5 a ScreenConnect field.
    for (int id = 1; id <= 11; ++id) {
        const JsonValue& c = Computer(list, QString::number(id));
        EXPECT_EQ(c.Find(u"status"), nullptr) << id;
        const QString remote = RemoteText(c);
        if (id == 1)
            EXPECT_EQ(remote, QStringLiteral(R"({"syncro":true,"screenconnect":true,"splashtop":false,"rustdesk":true})"));
        else if (id == 3)
            EXPECT_EQ(remote, QStringLiteral(R"({"syncro":true,"screenconnect":false,"splashtop":true,"rustdesk":false})"));
        else if (id == 5)
            EXPECT_EQ(remote, QStringLiteral(R"({"syncro":true,"screenconnect":true,"splashtop":false,"rustdesk":false})"));
        else
            EXPECT_EQ(remote, syncroOnly) << id;
    }
}

TEST_F(LocalBackendTest, RenamedScreenConnectFieldRemovesThatFlag)
{
    // The setting names the custom field that is looked for. No sample computer has one called
    // "Control session", so computers 1 and 5 lose the ScreenConnect flag, while the RustDesk flag
    // of computer 1 comes from another field and stays.
    WriteSettings("[Remote]\nFieldScreenConnect=Control session\n");
    const JsonValue list = List(false);
    EXPECT_EQ(RemoteText(Computer(list, QStringLiteral("1"))),
              QStringLiteral(R"({"syncro":true,"screenconnect":false,"splashtop":false,"rustdesk":true})"));
    EXPECT_EQ(RemoteText(Computer(list, QStringLiteral("5"))),
              QStringLiteral(R"({"syncro":true,"screenconnect":false,"splashtop":false,"rustdesk":false})"));
}

TEST_F(LocalBackendTest, DemoSummaryAndPathsAnsweredByPrefix)
{
    // The states add up to the total, 8 + 3 + 0 = 11. The sync times are fixed texts of the sample
    // data and do not follow the test clock.
    const QString summary =
        QStringLiteral(R"({"customers":3,"computers":11,"online":8,"offline":3,"detecting":0,"without_purpose":7,)"
                       R"("last_sync":{"status":"ok","started_at":"2026-11-30T05:29:40+00:00",)"
                       R"("finished_at":"2026-11-30T05:30:00+00:00","computers_seen":11,"error":""}})");
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/summary"), {}, false), summary);
    // A query after the path does not change the answer, here and for the list below.
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/summary?x=1"), {}, false), summary);
    EXPECT_EQ(J(AnswerLocally(QStringLiteral("/api/v1/computers?x=1"), {}, false)), List(false));
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/me"), {}, false), QStringLiteral("{}"));
    // A sync request is just acknowledged, for the longer path and for both sources.
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/sync"), {}, false), QStringLiteral(R"({"status":"started"})"));
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/sync/quick"), {}, true), QStringLiteral(R"({"status":"started"})"));
    // Paths are compared with regard to case, so this one is not known as the list and gets the
    // empty object.
    EXPECT_EQ(AnswerLocally(QStringLiteral("/API/v1/computers"), {}, false), QStringLiteral("{}"));
}

TEST_F(LocalBackendTest, DemoCustomFieldsPerComputer)
{
    // The fields come back in the order they are stored, under one "fields" member.
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/computers/1/custom-fields"), {}, false),
              QStringLiteral(R"({"fields":{"Location":"Main clinic","ScreenConnect GUID":"00000000-0000-4000-8000-000000000001",)"
                             R"("RustDesk ID":"100000001","RustDesk Password":"test-only-sample-q7w3e9r",)"
                             R"("RustDesk Connect":"rustdesk://connection/new/100000001"}})"));
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/computers/3/custom-fields"), {}, false),
              QStringLiteral(R"({"fields":{"Location":"Main clinic","Splashtop UUID":"00000000-0000-4000-8000-000000000003"}})"));
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/computers/5/custom-fields"), {}, false),
              QStringLiteral(R"({"fields":{"ScreenConnect GUID":"00000000-0000-4000-8000-000000000005"}})"));
    // A computer without custom fields gets an empty object under "fields", not an error and not a
    // bare {}.
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/computers/2/custom-fields"), {}, false),
              QStringLiteral(R"({"fields":{}})"));
}

// ---- notes -------------------------------------------------------------------

TEST_F(LocalBackendTest, NotesRoundTripPerSource)
{
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/computers/5/notes"),
                            QStringLiteral(R"({"tags":["a"],"description":"x"})"), false),
              QStringLiteral("{}"));
    // Each source has a notes file of its own, an object whose keys are the computer ids. It is
    // written as UTF-8 with a byte order mark, and the body of the request is stored under the id.
    const QString demoNotes = Env.ConfigFolder() + QStringLiteral("/demo-notes.json");
    EXPECT_EQ(NotesFilePath(false), demoNotes);
    EXPECT_EQ(ReadFileBytes(demoNotes), QByteArray("\xEF\xBB\xBF" R"({"5":{"tags":["a"],"description":"x"}})"));
    // Saving for the sample data must not create the notes file of the RMM data.
    EXPECT_FALSE(QFile::exists(NotesFilePath(true)));

    JsonValue list = List(false);
    const JsonValue& c5 = Computer(list, QStringLiteral("5"));
    EXPECT_EQ(c5.Find(u"tags")->ToCompactText(), QStringLiteral(R"(["a"])"));
    EXPECT_EQ(JStr(c5, u"description"), QStringLiteral("x"));

    // A second save replaces the entry; a note without "tags" keeps the source's tags;
    // a description of another kind gives its text.
    AnswerLocally(QStringLiteral("/api/v1/computers/5/notes"), QStringLiteral(R"({"description":"Kjøkken"})"), false);
    // Neither member has the expected kind. The file keeps both as they were sent; it is the list
    // that ignores tags that are no array and shows a null description as empty text.
    AnswerLocally(QStringLiteral("/api/v1/computers/3/notes"), QStringLiteral(R"({"tags":"none","description":null})"),
                  false);
    EXPECT_EQ(ReadFileBytes(demoNotes),
              QByteArray("\xEF\xBB\xBF" R"({"5":{"description":"Kj\u00F8kken"},"3":{"tags":"none","description":null}})"));
    list = List(false);
    // With the stored tags gone, the tags of the sample data show again.
    EXPECT_EQ(Computer(list, QStringLiteral("5")).Find(u"tags")->ToCompactText(), QStringLiteral(R"(["3cx","phones"])"));
    EXPECT_EQ(JStr(Computer(list, QStringLiteral("5")), u"description"), QStringLiteral("Kjøkken"));
    EXPECT_EQ(Computer(list, QStringLiteral("3")).Find(u"tags")->ToCompactText(), QStringLiteral(R"(["veeam","backup"])"));
    EXPECT_EQ(JStr(Computer(list, QStringLiteral("3")), u"description"), QString());

    // The RMM notes live in their own file and need no RMM data.
    AnswerLocally(QStringLiteral("/api/v1/computers/77/notes"), QStringLiteral(R"({"tags":[]})"), true);
    // No download has been stored in this test, and computer 77 is in no list: the save does not
    // check whether the computer exists.
    EXPECT_EQ(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/syncro-notes.json")),
              QByteArray("\xEF\xBB\xBF" R"({"77":{"tags":[]}})"));
}

// A real note is saved first. Then come paths that look much like the notes path, with bodies that
// would wipe the note if one of them were taken for a save.
TEST_F(LocalBackendTest, OnlyTheNotesPathSavesNotes)
{
    AnswerLocally(QStringLiteral("/api/v1/computers/5/notes"), QStringLiteral(R"({"tags":["a"],"description":"x"})"),
                  false);
    const QByteArray stored = ReadFileBytes(NotesFilePath(false));
    const QString reloadError = QStringLiteral(
        "Without the Pelidorion server one computer cannot be read again on its own. Use Sync now instead.");
    const QString keyError = QStringLiteral("BitLocker keys are not kept without the Pelidorion server.");
    // A case expects either an answer or, where that is null, the message of the error. The last
    // four are near misses: no notes part, a further part after it, a capital N, and no id.
    const struct {
        const char* path;
        const char* body;
        const char* answer;  // nullptr: the error below
        QString error;
    } cases[] = {
        {"/api/v1/computers/5/reload", "{}", nullptr, reloadError},
        {"/api/v1/computers/5/bitlocker-key?action=reveal", "", nullptr, keyError},
        {"/api/v1/computers/5/bitlocker-key/history", "", nullptr, keyError},
        {"/api/v1/computers/5/bitlocker-access", R"({"action":"reveal","detail":"C:"})", "{}", {}},
        {"/api/v1/computers/5", R"({"tags":[],"description":"gone"})", "{}", {}},
        {"/api/v1/computers/5/notes/old", R"({"tags":[],"description":"gone"})", "{}", {}},
        {"/api/v1/computers/5/Notes", R"({"tags":[],"description":"gone"})", "{}", {}},
        {"/api/v1/computers/", R"({"tags":[],"description":"gone"})", "{}", {}},
    };
    // The pass for the RMM source runs without a stored download. The list would raise an error
    // there, so the answer {} also shows that a path below /api/v1/computers/ is not taken for the
    // list itself.
    for (const bool syncro : {false, true}) {
        for (const auto& c : cases) {
            const QString path = QString::fromLatin1(c.path);
            const QString body = QString::fromLatin1(c.body);
            if (c.answer)
                EXPECT_EQ(AnswerLocally(path, body, syncro), QString::fromLatin1(c.answer)) << c.path;
            else
                EXPECT_EQ(ApiErrorOf([&] { AnswerLocally(path, body, syncro); }), c.error) << c.path;
        }
    }
    // Comparing the bytes shows that the file was not changed by any of the requests, not even in
    // its layout.
    EXPECT_EQ(ReadFileBytes(NotesFilePath(false)), stored);
    EXPECT_FALSE(QFile::exists(NotesFilePath(true)));
}

TEST_F(LocalBackendTest, NotesSaveRefusesBadRequestsAndUnreadableFiles)
{
    const QString notesPath = NotesFilePath(false);
    AnswerLocally(QStringLiteral("/api/v1/computers/5/notes"), QStringLiteral(R"({"tags":["a"]})"), false);
    // The state that has to survive each refused request below.
    const QByteArray good = ReadFileBytes(notesPath);

    // Bodies that are no JSON object, and a path without an id.
    for (const char* body : {"", "[1,2]", "\"text\"", "{\"tags\":"})
        EXPECT_EQ(ApiErrorOf([&] {
                      AnswerLocally(QStringLiteral("/api/v1/computers/5/notes"), QString::fromLatin1(body), false);
                  }),
                  QStringLiteral("The notes could not be saved: they were not sent as a JSON object."))
            << body;
    EXPECT_EQ(ApiErrorOf([] {
                  // The path has the shape of a notes path, but the part for the id is empty.
                  AnswerLocally(QStringLiteral("/api/v1/computers//notes"), QStringLiteral("{}"), false);
              }),
              QStringLiteral("The notes could not be saved: the request names no computer."));
    // A path outside the computers names no computer either, however long it is.
    for (const char* path : {"/api/v1/other/5/notes", "//comllllllllllllllllllllllllllputersputers/../../x/notes"})
        EXPECT_EQ(ApiErrorOf([&] { SaveNotesLocally(QString::fromLatin1(path), QStringLiteral("{}"), false); }),
                  QStringLiteral("The notes could not be saved: the request names no computer."))
            << path;
    // A refused request leaves the file as it was, since the body and the id are checked before
    // anything is written.
    EXPECT_EQ(ReadFileBytes(notesPath), good);

    // A notes file that holds no readable object is never replaced by the new note alone.
    for (const QByteArray& damaged : {QByteArray("\xEF\xBB\xBF{\"5\":{\"tags\":[\"a\"]"), QByteArray("[]"),
                                      QByteArray("\xFF\xFE{\x00")}) {
        // The samples are an object cut off in the middle, valid JSON of the wrong kind, and a
        // UTF-16 mark followed by data that is no complete document.
        WriteFileBytes(notesPath, damaged);
        // Caught by hand and not with EXPECT_THROW, because the message has to name the file so
        // that the user can find it. Without the failure after the call, a save that went through
        // would pass unnoticed.
        try {
            AnswerLocally(QStringLiteral("/api/v1/computers/6/notes"), QStringLiteral(R"({"tags":["b"]})"), false);
            ADD_FAILURE() << "the save went through";
        } catch (const EFileError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("demo-notes.json"))) << e.what();
        }
        // The damaged bytes stay, so notes that can still be rescued by hand are not lost.
        EXPECT_EQ(ReadFileBytes(notesPath), damaged);
        // The list is still answered, without the notes.
        const JsonValue list = List(false);
        // Tags from the sample data show that neither the damaged file nor the refused note was
        // used.
        EXPECT_EQ(Computer(list, QStringLiteral("6")).Find(u"tags")->ToCompactText(), QStringLiteral(R"(["accounting"])"));
    }
    // Failed saves must not leave temporary files or copies beside the notes file. This test
    // writes no settings, so a single name is expected.
    EXPECT_EQ(QDir(Env.ConfigFolder()).entryList(QDir::Files), QStringList{QStringLiteral("demo-notes.json")});

    // A notes file that cannot be read at all ends list and save with the error.
    QFile::remove(notesPath);
    // A folder in the place of the file makes opening it fail, whatever rights the test runs with.
    // Unlike damaged content, which the list passes over, this error also reaches whoever asks for
    // the list.
    QDir().mkpath(notesPath);
    EXPECT_THROW(List(false), EFileError);
    EXPECT_THROW(AnswerLocally(QStringLiteral("/api/v1/computers/6/notes"), QStringLiteral("{}"), false), EFileError);
}

TEST_F(LocalBackendTest, NotesFileInUtf16IsRead)
{
    // The byte order mark at the start is what tells the reader that the text is UTF-16.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray bytes = encoder(QStringLiteral(R"({"2":{"description":"Røntgen"}})"));
    WriteFileBytes(NotesFilePath(false), bytes);
    EXPECT_EQ(JStr(Computer(List(false), QStringLiteral("2")), u"description"), QStringLiteral("Røntgen"));
    AnswerLocally(QStringLiteral("/api/v1/computers/4/notes"), QStringLiteral(R"({"tags":["t"]})"), false);
    // The next save turns the file into UTF-8 with its own mark and keeps the note of computer 2
    // that was read from UTF-16, so the change of encoding loses nothing.
    EXPECT_EQ(ReadFileBytes(NotesFilePath(false)),
              QByteArray("\xEF\xBB\xBF" R"({"2":{"description":"R\u00F8ntgen"},"4":{"tags":["t"]}})"));
}

// ---- RMM data ------------------------------------------------------------------

TEST_F(LocalBackendTest, RmmDataMissingAsksForASync)
{
    // The list, the summary and the custom fields all need the download, and give this same
    // message when there is none.
    const QString message =
        QStringLiteral("No Syncro data yet. Open Settings and press Sync now in the Syncro test connection part.");
    EXPECT_EQ(ApiErrorOf([] { AnswerLocally(QStringLiteral("/api/v1/computers"), {}, true); }), message);
    EXPECT_EQ(ApiErrorOf([] { AnswerLocally(QStringLiteral("/api/v1/summary"), {}, true); }), message);
    EXPECT_EQ(ApiErrorOf([] { AnswerLocally(QStringLiteral("/api/v1/computers/3/custom-fields"), {}, true); }),
              message);
}

TEST_F(LocalBackendTest, RmmListSetsOnlineStateFlagsAndNotes)
{
    JsonValue computers = JsonValue::Array();
    // Builds one record: the extra members first, then the ids and times. A null heartbeat leaves
    // the member out, while an empty but not null text, as for computer 7, adds it with no
    // content. The ids give the customers 0 and 1.
    auto add = [&](int id, const QString& heartbeat, const QString& lastSeen, const char* extra = "{}") {
        JsonValue r = J(extra);
        r.Add(QStringLiteral("id"), JsonValue::Number(qint64(id)));
        r.Add(QStringLiteral("syncro_id"), JsonValue::Number(qint64(id)));
        r.Add(QStringLiteral("customer_id"), JsonValue::Number(qint64(id % 2)));
        if (!heartbeat.isNull())
            r.Add(QStringLiteral("heartbeat"), JsonValue::String(heartbeat));
        r.Add(QStringLiteral("last_seen"), JsonValue::String(lastSeen));
        computers.Append(std::move(r));
    };
    // 20 minutes and 59 seconds are 20 whole minutes and still inside the default window of 20.
    // Computer 2, one second older, is at 21 and outside.
    add(1, Ago(20 * 60 + 59), Ago(3600), R"({"fields":{"ScreenConnect GUID":"g","Other":""}})");
    add(2, Ago(21 * 60), Ago(3600));
    // The record's own offline state wins over a heartbeat of 10 seconds ago. Computer 7 is the
    // other way round: its stored online state does not help, as it was last seen 30 minutes ago.
    add(3, Ago(10), Ago(3600), R"({"online_from":"syncro","online":false,"status":"offline"})");
    add(4, Ago(7200), Ago(60));                            // heartbeat older than last_seen
    add(5, Ago(30), QStringLiteral("unknown"));             // unreadable last_seen
    add(6, QString(), Ago(-5 * 60));                        // no heartbeat, last_seen 5 minutes ahead
    add(7, QStringLiteral(""), Ago(30 * 60), R"({"purpose_code":"server","online_from":"syncro","online":true})");
    JsonValue download = JsonValue::Object();
    download.Add(QStringLiteral("computers"), std::move(computers));
    download.Add(QStringLiteral("customers"), JsonValue::Number(qint64(2)));
    download.Add(QStringLiteral("last_sync"), J(R"({"status":"ok","computers_seen":7})"));
    // Stores the download as a sync would; the requests below read it from there.
    SaveSyncroCache(download);
    AnswerLocally(QStringLiteral("/api/v1/computers/2/notes"), QStringLiteral(R"({"tags":["n"],"description":"d"})"),
                  true);

    JsonValue list = List(true);
    // Expected results after the list is built. For computer 4 the old heartbeat decides the
    // state, offline, while last_seen keeps the newer of the two times. Computer 5 gets its
    // heartbeat in place of the unreadable time, and computer 6, without a heartbeat, is judged by
    // last_seen, where 5 minutes ahead counts as recent.
    const struct {
        const char* id;
        bool online;
        QString lastSeen;
    } cases[] = {
        {"1", true, Ago(20 * 60 + 59)}, {"2", false, Ago(21 * 60)}, {"3", false, Ago(10)},
        {"4", false, Ago(60)},         {"5", true, Ago(30)},       {"6", true, Ago(-5 * 60)},
        {"7", false, Ago(30 * 60)},
    };
    for (const auto& c : cases) {
        const JsonValue& r = Computer(list, QString::fromLatin1(c.id));
        EXPECT_EQ(JBool(r, u"online"), c.online) << c.id;
        EXPECT_EQ(JStr(r, u"status"), c.online ? QStringLiteral("online") : QStringLiteral("offline")) << c.id;
        EXPECT_EQ(JStr(r, u"last_seen"), c.lastSeen) << c.id;
        // The custom fields stay out of the list. What it needs from them is already in the remote
        // flags.
        EXPECT_EQ(r.Find(u"fields"), nullptr) << c.id;
    }
    // The filled ScreenConnect field gives the flag; the empty field "Other" has no part in it.
    EXPECT_EQ(RemoteText(Computer(list, QStringLiteral("1"))),
              QStringLiteral(R"({"syncro":true,"screenconnect":true,"splashtop":false,"rustdesk":false})"));
    EXPECT_EQ(Computer(list, QStringLiteral("2")).Find(u"tags")->ToCompactText(), QStringLiteral(R"(["n"])"));
    EXPECT_EQ(JStr(Computer(list, QStringLiteral("2")), u"description"), QStringLiteral("d"));

    // Online are 1, 5 and 6, the other four are offline, and computer 7 alone has a purpose, which
    // leaves 6 without one.
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/summary"), {}, true),
              QStringLiteral(R"({"customers":2,"computers":7,"online":3,"offline":4,"detecting":0,"without_purpose":6,)"
                             R"("last_sync":{"status":"ok","computers_seen":7}})"));

    // A longer online window from the settings; 0 or less means 20.
    WriteSettings("[SyncroTest]\nOnlineMinutes=30\n");
    // Computer 2 was seen 21 minutes ago and is online under a window of 30. The download is the
    // same as before, so the state is worked out at the request and not kept from the first list.
    EXPECT_TRUE(JBool(Computer(List(true), QStringLiteral("2")), u"online"));
    WriteSettings("[SyncroTest]\nOnlineMinutes=0\n");
    EXPECT_EQ(ReadOnlineMinutes(), 20);
    EXPECT_FALSE(JBool(Computer(List(true), QStringLiteral("2")), u"online"));

    // While the first RMM load of the run is pending every computer is detecting.
    SetSyncroFirstLoadPending(true);
    // The pending load overrides even the stored offline state of computer 3. The times in
    // last_seen are still filled in as before.
    list = List(true);
    for (const auto& c : cases) {
        const JsonValue& r = Computer(list, QString::fromLatin1(c.id));
        EXPECT_FALSE(JBool(r, u"online")) << c.id;
        EXPECT_EQ(JStr(r, u"status"), QStringLiteral("detecting")) << c.id;
        EXPECT_EQ(JStr(r, u"last_seen"), c.lastSeen) << c.id;
    }
    // The summary has to agree with the list: all seven computers move to detecting.
    EXPECT_EQ(J(AnswerLocally(QStringLiteral("/api/v1/summary"), {}, true)).Find(u"detecting")->Text(),
              QStringLiteral("7"));
    // Resets the flag by the function made for the end of the first load, not by the setter the
    // fixture uses.
    ClearSyncroFirstLoadPending();
    EXPECT_FALSE(SyncroFirstLoadPending());
}

TEST_F(LocalBackendTest, RmmSummaryFollowsTheClockTheSettingsAndEveryNewDownload)
{
    // Computers last seen that many seconds ago, of customers 0 and 1.
    const auto download = [&](std::initializer_list<qint64> secondsAgo) {
        JsonValue computers = JsonValue::Array();
        qint64 id = 0;
        for (const qint64 ago : secondsAgo) {
            // The id goes up as the record is built, so three entries get the ids 1, 2, 3 and the
            // customers 1, 0, 1.
            JsonValue r = JsonValue::Object();
            r.Add(QStringLiteral("id"), JsonValue::Number(++id));
            r.Add(QStringLiteral("customer_id"), JsonValue::Number(id % 2));
            r.Add(QStringLiteral("last_seen"), JsonValue::String(Ago(ago)));
            computers.Append(std::move(r));
        }
        JsonValue d = JsonValue::Object();
        d.Add(QStringLiteral("computers"), std::move(computers));
        d.Add(QStringLiteral("last_sync"), J(R"({"status":"ok"})"));
        return d;
    };
    // Asks anew at each call. A result kept inside the backend beyond its time would therefore
    // show up in the checks below.
    const auto summary = [] { return J(AnswerLocally(QStringLiteral("/api/v1/summary"), {}, true)); };
    const auto online = [&] { return JStr(summary(), u"online"); };
    // Counts the online computers in the list itself, as a second way to the number the summary
    // gives.
    const auto onlineInList = [&] {
        const JsonValue list = List(true);
        int count = 0;
        for (int i = 0; i < list.Find(u"computers")->Count(); ++i)
            count += JBool(list.Find(u"computers")->At(i), u"online");
        return QString::number(count);
    };

    // Seen 1, 15 and 40 minutes ago: with a window of 20 minutes two are online.
    SaveSyncroCache(download({60, 15 * 60, 40 * 60}));
    EXPECT_EQ(summary().ToCompactText(),
              QStringLiteral(R"({"customers":2,"computers":3,"online":2,"offline":1,"detecting":0,)"
                             R"("without_purpose":3,"last_sync":{"status":"ok"}})"));
    // The clock takes milliseconds, so this is 10 minutes. The times become 11, 25 and 50 minutes
    // and one computer stays online, though neither the download nor the settings changed.
    FClock->Advance(10 * 60 * 1000);  // the second computer goes out of the 20 minutes
    EXPECT_EQ(online(), QStringLiteral("1"));
    EXPECT_EQ(onlineInList(), online());
    // All three, at most 50 minutes old, fit into a window of 60. Nothing but the settings file
    // changed.
    WriteSettings("[SyncroTest]\nOnlineMinutes=60\n");
    EXPECT_EQ(online(), QStringLiteral("3"));
    SetSyncroFirstLoadPending(true);
    // The flag changes the summary as well, with the same file, clock and settings.
    EXPECT_EQ(JStr(summary(), u"detecting"), QStringLiteral("3"));
    SetSyncroFirstLoadPending(false);

    // A new download from the sync, then one put in place by other means: an older copy of the file
    // of the same size.
    const QString file = SyncroCacheFileName();
    // Keeps the first download so that it can be put back later. The next one has as many
    // computers with ids and times of the same length, so the size of the file does not tell the
    // two apart.
    const QByteArray threeComputers = ReadFileBytes(file);
    SaveSyncroCache(download({1, 2, 3}));
    EXPECT_EQ(onlineInList(), QStringLiteral("3"));
    EXPECT_EQ(JStr(summary(), u"computers"), QStringLiteral("3"));
    // Empty settings bring the window back to 20 minutes. The computers of the new download were
    // seen 1 to 3 seconds ago and stay online.
    WriteSettings("");
    EXPECT_EQ(online(), QStringLiteral("3"));
    // Writes the old content beside the file and renames it into place, past SaveSyncroCache. The
    // backend gets no notice of this and has to see the change from the file itself.
    WriteFileBytes(file + QStringLiteral(".old"), threeComputers);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".old"), file));
    EXPECT_EQ(online(), QStringLiteral("1"));  // seen 11, 25 and 50 minutes ago

    // Once the download is gone the summary asks for a sync again.
    ASSERT_TRUE(QFile::remove(file));
    // Counts worked out earlier must not be given once their download is gone.
    EXPECT_EQ(ApiErrorOf([] { AnswerLocally(QStringLiteral("/api/v1/summary"), {}, true); }),
              QStringLiteral("No Syncro data yet. Open Settings and press Sync now in the Syncro test connection part."));
}

TEST_F(LocalBackendTest, RmmCustomFieldsComeFromTheFirstMatchingRecord)
{
    // The first record with id 12 has no fields and is passed over, the second answers, and the
    // third is not merged in. An id stored as the text "120" is found like a number.
    SaveSyncroCache(J(R"({"computers":[{"id":12,"name":"no fields"},{"id":12,"fields":{"A":"1"}},)"
                      R"({"id":12,"fields":{"B":"2"}},{"id":"120","fields":{"C":"3"}}]})"));
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/computers/12/custom-fields"), {}, true),
              QStringLiteral(R"({"fields":{"A":"1"}})"));
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/computers/120/custom-fields"), {}, true),
              QStringLiteral(R"({"fields":{"C":"3"}})"));
    // The id has to match whole: 1 is the start of both 12 and 120 but finds neither, and gives
    // empty fields.
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/computers/1/custom-fields"), {}, true),
              QStringLiteral(R"({"fields":{}})"));
}

// The fields are read once per stored download: a new download, and a download that is
// gone, are seen at the next request.
TEST_F(LocalBackendTest, RmmCustomFieldsFollowEachNewDownload)
{
    // The empty answer for an unknown computer and the error for a missing download both come
    // through here, so the tests can tell them apart.
    const auto fieldsOf = [](int id) {
        return AnswerLocally(QStringLiteral("/api/v1/computers/%1/custom-fields").arg(id), {}, true);
    };
    SaveSyncroCache(J(R"({"computers":[{"id":12,"fields":{"A":"1"}}]})"));
    EXPECT_EQ(fieldsOf(12), QStringLiteral(R"({"fields":{"A":"1"}})"));
    // Asked before computer 13 exists. The empty answer must not be remembered past the next
    // download, which brings this computer.
    EXPECT_EQ(fieldsOf(13), QStringLiteral(R"({"fields":{}})"));
    SaveSyncroCache(J(R"({"computers":[{"id":12,"fields":{"A":"2"}},{"id":13,"fields":{"B":"ø"}}]})"));
    EXPECT_EQ(fieldsOf(12), QStringLiteral(R"({"fields":{"A":"2"}})"));
    // The answer writes the letter as an escape, six characters in this raw literal.
    EXPECT_EQ(fieldsOf(13), QStringLiteral(R"({"fields":{"B":"\u00F8"}})"));
    ASSERT_TRUE(QFile::remove(SyncroCacheFileName()));
    // Fields read from the earlier download must not outlive the file.
    EXPECT_EQ(ApiErrorOf([&] { fieldsOf(12); }),
              QStringLiteral("No Syncro data yet. Open Settings and press Sync now in the Syncro test connection part."));
}

TEST_F(LocalBackendTest, RmmDownloadWithoutComputersGivesAnEmptyList)
{
    SaveSyncroCache(J(R"({"customers":0})"));
    // The missing member is added as an empty array after the members that were there, so a reader
    // of the list finds an array in this case too.
    EXPECT_EQ(AnswerLocally(QStringLiteral("/api/v1/computers"), {}, true),
              QStringLiteral(R"({"customers":0,"computers":[]})"));
}

TEST_F(LocalBackendTest, IsRecentTimeCountsWholeMinutesEitherWay)
{
    // Seconds are dropped before the comparison, and a time ahead of the clock is treated like one
    // in the past. So 59 seconds count as 0 minutes and pass even a limit of 0, while 21 minutes
    // fail a limit of 20 in both directions.
    const struct {
        qint64 secondsAgo;
        int minutes;
        bool recent;
    } cases[] = {{0, 20, true}, {20 * 60 + 59, 20, true}, {21 * 60, 20, false},
                 {-(20 * 60 + 59), 20, true}, {-21 * 60, 20, false}, {59, 0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsRecentTime(Ago(c.secondsAgo), c.minutes), c.recent) << c.secondsAgo;
    // A time that is missing or cannot be read is not recent, so such a computer does not become
    // online by accident.
    EXPECT_FALSE(IsRecentTime(QString(), 20));
    EXPECT_FALSE(IsRecentTime(QStringLiteral("yesterday"), 20));
}

TEST_F(LocalBackendTest, InstalledBackendAnswersTheServerClient)
{
    // Has to come before the client's requests, as it connects the client to the local answers.
    // The address "DEMO" then selects the sample data, and "syncro" in the next test the RMM data.
    InstallLocalBackend();
    TPelidorApi api(QStringLiteral("DEMO"), QString());
    const JsonValue list = api.GetComputers();
    ASSERT_EQ(list.Find(u"computers")->Count(), 11);
    EXPECT_EQ(RemoteText(Computer(list, QStringLiteral("5"))),
              QStringLiteral(R"({"syncro":true,"screenconnect":true,"splashtop":false,"rustdesk":false})"));
    EXPECT_EQ(api.SaveNotes(5, QStringLiteral(R"({"tags":["z"],"description":""})")).ToCompactText(),
              QStringLiteral("{}"));
    // Fetches the list again, since the note saved through the client must show in a new answer,
    // not in the list read earlier.
    EXPECT_EQ(Computer(api.GetComputers(), QStringLiteral("5")).Find(u"tags")->ToCompactText(),
              QStringLiteral(R"(["z"])"));
    EXPECT_EQ(JStr(api.GetSummary(), u"online"), QStringLiteral("8"));
}

TEST_F(LocalBackendTest, ServerClientGetsTheRmmListAsTheTextAnswerGivesIt)
{
    // The client takes the list as the document built, never as text read back: both roads
    // must give the same list, member for member, and follow each new download.
    InstallLocalBackend();
    // Reads the literal as UTF-8, because the names hold letters beyond Latin-1 rules for plain
    // literals.
    auto save = [](const char* computers) {
        JsonValue download = JsonValue::Object();
        download.Add(QStringLiteral("computers"), J(QString::fromUtf8(computers)));
        download.Add(QStringLiteral("last_sync"), J(R"({"status":"ok","computers_seen":3})"));
        SaveSyncroCache(download);
    };
    // The road through text: the answer is parsed, gets its remote flags and is written out again.
    // Compact text makes the comparison cover the order of members and repeated members too.
    auto textAnswer = [] {
        JsonValue list = J(AnswerLocally(QStringLiteral("/api/v1/computers"), {}, true));
        AddRemoteFlags(list);
        return list.ToCompact();
    };
    // Input on which two ways of building the list could easily differ: a repeated member, letters
    // both plain and escaped, an entry that is no object, empty fields, and a computer with
    // nothing but an id.
    save(R"([{"id":1,"customer_id":1,"name":"Ærø-PC \u2603","name":"second","last_seen":"2026-11-30T05:30:00Z",)"
         R"("heartbeat":"2026-11-30T05:31:00Z","fields":{"ScreenConnect GUID":"g","Other":""},"tags":["a"]},)"
         R"(7,{"id":2,"customer_id":2,"online_from":"syncro","online":true,"fields":{}},{"id":3}])");
    // The note makes sure that both roads merge the saved notes into the list.
    AnswerLocally(QStringLiteral("/api/v1/computers/2/notes"), QStringLiteral(R"({"tags":["n"],"description":"d"})"),
                  true);
    TPelidorApi api(QStringLiteral("syncro"), QString());
    const QByteArray first = api.GetComputers().ToCompact();
    EXPECT_EQ(first, textAnswer());
    EXPECT_TRUE(first.contains(R"("description":"d")"));
    // Both "name" members survive in their order, and the letters come out as escapes however they
    // were written in the input.
    EXPECT_TRUE(first.contains(R"("name":"\u00C6r\u00F8-PC \u2603","name":"second")"));

    // The same client object is used again, so a list it or the backend kept from the first
    // download would be caught here.
    save(R"([{"id":4,"customer_id":1,"fields":{"RustDesk ID":"9"}}])");
    const QByteArray second = api.GetComputers().ToCompact();
    EXPECT_EQ(second, textAnswer());
    EXPECT_TRUE(second.contains(R"("id":4)"));
    // The quote before id matters: without it "customer_id":1, of the new record would match.
    EXPECT_FALSE(second.contains(R"("id":1,)"));
}

TEST_F(LocalBackendTest, SummaryAskedWhileAListIsAnnouncedTakesWhatTheListLeaves)
{
    const auto save = [](const char* computers) {
        SaveSyncroCache(J(QStringLiteral(R"({"computers":%1,"last_sync":{"status":"ok"}})").arg(QLatin1String(computers))));
    };
    // Runs the request on a thread of its own. Asked on the test's thread, a summary that waits
    // for the list would block the very code that has to build it.
    const auto askSummary = [] {
        return std::async(std::launch::async, [] { return AnswerLocally(QStringLiteral("/api/v1/summary"), {}, true); });
    };
    save(R"([{"id":1,"customer_id":1},{"id":2,"customer_id":2,"purpose_code":"x"}])");

    // The summary waits for the list announced before it, and answers once that is built.
    std::shared_ptr<void> coming = AnnounceComputerList();
    // Asked after the announcement, for a summary asked earlier would have nothing to wait for.
    std::future<QString> summary = askSummary();
    // Still waiting after 50 milliseconds, which shows that the summary does not read the download
    // itself while the list is outstanding.
    EXPECT_EQ(summary.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Building the list is what lets the summary go on. The announcement is still held at this
    // point, so its release cannot be the cause.
    EXPECT_EQ(List(true).Find(u"computers")->Count(), 2);
    // Ends the test here if nothing comes, because get() below would wait without a limit.
    ASSERT_EQ(summary.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Computer 2 has a purpose code and computer 1 has none.
    EXPECT_EQ(J(summary.get()).Find(u"without_purpose")->Text(), QStringLiteral("1"));
    coming.reset();

    // A list announced and given up without being built: the summary reads the newest download.
    save(R"([{"id":3,"customer_id":1},{"id":4,"customer_id":1},{"id":5,"customer_id":1}])");
    // The new download has three computers of one customer, the former list two computers of two
    // customers, so the counts below show which of them was read.
    coming = AnnounceComputerList();
    summary = askSummary();
    // Gives the announcement up with no list built. The other thread may ask before or after this;
    // in both orders the summary must come and must not wait on.
    coming.reset();
    ASSERT_EQ(summary.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const JsonValue counts = J(summary.get());
    EXPECT_EQ(counts.Find(u"computers")->Text(), QStringLiteral("3"));
    EXPECT_EQ(counts.Find(u"customers")->Text(), QStringLiteral("1"));
}
