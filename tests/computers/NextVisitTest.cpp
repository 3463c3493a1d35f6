/*
 * Exercises the list of things to do at a customer's next visit, which lives in memory and is kept
 * either on a server or in a local JSON file. The link set with SetServerLink decides which: a
 * server load runs in the background and its answer arrives through the event loop, while a local
 * load or change is finished when the call returns. Changes show in memory and reach listeners
 * before the server has answered. The list, its listeners and its timer are shared by the process,
 * so the fixtures reset them around each test. Tests of keys, dates and text need no fixture.
 */
#include "computers/NextVisit.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "core/ServerState.h"
#include "core/Settings.h"
#include "fixtures/FixtureServer.h"
#include "platform/DateTime.h"
#include "support/EnvVar.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>
#include <atomic>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// The fixture server is given this path with its query and reports it the same way, so a changed
// parameter makes the load tests fail.
const QString kLoadPath = QStringLiteral("/api/v1/customer-items?status=all&limit=5000");

// Lets every background request end and every queued answer run, including the
// reloads that failed changes start.
void Settle()
{
    // One round waits for the workers and then delivers their answers, and delivering an answer
    // can start another request. A failed change needs two rounds, one for the change and one for
    // the reload it causes; the others are reserve.
    for (int i = 0; i < 4; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

QString VisitFile()
{
    // The list is stored beside the settings file, so it follows the test environment's folder.
    return QFileInfo(TAppSettings::FileName()).absolutePath() + QStringLiteral("/next-visit.json");
}

class NextVisitBase : public EnvTest {
protected:
    // The list, the server link and the log path outlive a test, so each is put into a known state
    // here. The log goes to a file of its own because several tests search its text.
    void SetUp() override
    {
        pelidor::testing::ResetProcessState();
        pelidor::testing::ResetServerState();
        pelidor::testing::ResetNextVisit();
        SetLocalBackend({});
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
    }
    void TearDown() override
    {
        // Answers still on their way are delivered while the fixture exists, since the listener
        // added by Count writes to a member of it. The resets come after that, or a late answer
        // could change a list that was just cleared.
        Settle();
        pelidor::testing::ResetNextVisit();
        pelidor::testing::ResetServerState();
        SetLogPath(QString());
    }
    QString Log() const { return QString::fromUtf8(ReadFileBytes(Env.Path(QStringLiteral("pelidor.log")))); }

    int Notified = 0;
    void Count() { SubscribeVisitItems([this] { ++Notified; }); }

    // Supplies the name the tests expect in CreatedBy, UpdatedBy and DoneBy, whatever account runs
    // them.
    EnvVar UserName{"USERNAME", "tech1"};
};

class NextVisitServer : public NextVisitBase {
protected:
    void SetUp() override
    {
        // The base must go first: it resets the server state, and the connection and link are set
        // on top of that. The token "tok" is what the load test expects to find in the
        // Authorization header.
        NextVisitBase::SetUp();
        ResetServerConn(Server.BaseUrl());
        SetServerLink(true, Server.BaseUrl(), QStringLiteral("tok"));
    }
    // A first load of an empty list; every request after it answers {}.
    void LoadEmpty()
    {
        // An object without "items" still counts as a loaded, empty list. As the answer to a later
        // change it holds no item, so the local copy stays as it is.
        Server.SetDefault(FixtureAnswer::Json(200, "{}"));
        ReloadVisitItems();
        ASSERT_TRUE(WaitUntil([] { return VisitItemsReady(); }));
        // Drops the load from the record, so NextRequest(1) means the first change. The assertion
        // above leaves just this helper when it fails, not the test that called it.
        Server.ClearRequests();
    }
    // Takes the total number of requests since the last clear, not the number of new ones. It then
    // lets the answer be applied, so a caller may look at both the request and the resulting list.
    FixtureRequest NextRequest(int count)
    {
        // EXPECT is needed here because the ASSERT forms return without a value and do not compile
        // in a function that returns one.
        EXPECT_TRUE(WaitUntil([&] { return Server.RequestCount() >= count; }));
        Settle();
        return Server.LastRequest();
    }
    FixtureServer Server;
};

// Adds no server link to the base, so loads and changes work on the file.
class NextVisitLocal : public NextVisitBase {};

TVisitItem Item(const QString& id, const QString& title)
{
    TVisitItem item;
    item.Id = id;
    item.CustomerKey = QStringLiteral("customer:7");
    item.CustomerName = QStringLiteral("Acme");
    item.Title = title;
    item.Status = QStringLiteral("open");
    return item;
}

}  // namespace

// ---- keys, dates, JSON form ---------------------------------------------------------------

TEST(NextVisitKeys, MakeCustomerKey)
{
    struct Case {
        qint64 Id;
        const char* Name;
        const char* Key;
    };
    // A positive id decides alone and the name is ignored. With 0 or a negative id the trimmed,
    // upper-cased name is used, and a name of nothing but spaces gives no key at all.
    const Case cases[] = {
        {0, "  acme ", "name:ACME"},
        {7, "whatever", "customer:7"},
        {0, "   ", ""},
        {-3, "\tMüller gmbh\n", "name:MüLLER GMBH"},  // only a-z change case
        {0, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeCustomerKey(c.Id, QString::fromUtf8(c.Name)), QString::fromUtf8(c.Key)) << c.Name;
}

TEST(NextVisitKeys, CustomerKeyOfReadsTheRecord)
{
    EXPECT_EQ(CustomerKeyOf(JsonValue::Parse(QByteArray(R"({"customer_id":12,"customer":"Acme"})"))), "customer:12");
    // The id may come as a number or as digits in a string, and this one does not fit in 32 bits.
    // Text that is not a number falls back to the name.
    EXPECT_EQ(CustomerKeyOf(JsonValue::Parse(QByteArray(R"({"customer_id":"9000000000","customer":"x"})"))),
              "customer:9000000000");
    EXPECT_EQ(CustomerKeyOf(JsonValue::Parse(QByteArray(R"({"customer_id":"n/a","customer":"acme"})"))), "name:ACME");
    EXPECT_EQ(CustomerKeyOf(JsonValue::Parse(QByteArray(R"({})"))), "");
}

TEST(NextVisitKeys, NewItemIdIsALowerCaseGuidWithoutBraces)
{
    const QString id = NewItemId();
    // 32 hexadecimal digits and four hyphens.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toLower());
    EXPECT_FALSE(id.contains(QLatin1Char('{')));
    EXPECT_NE(id, NewItemId());
}

TEST(NextVisitDates, VisitDates)
{
    const double day = ParseVisitDate(QStringLiteral("2026-03-14"));
    // A date is a count of days from 1899-12-30, held in a double; 2026-03-14 is 46095. The value
    // 0 stands for "no date" and is written as an empty text.
    EXPECT_EQ(day, double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 14))));
    EXPECT_EQ(VisitDateText(day), "2026-03-14");
    EXPECT_EQ(VisitDateText(0), "");
    // A time after the date is ignored and not converted to local time, which could move the date
    // to the next day.
    EXPECT_EQ(ParseVisitDate(QStringLiteral("2026-03-14T23:59:00Z")), day);
    // A year before 1 has no four-digit form to be written back in: it is no date.
    for (const char* bad : {"", "2026-3-14", "2026-02-30", "abcd-ef-gh", "2026-13-01", "-622003-20", "0000-01-01"})
        EXPECT_EQ(ParseVisitDate(QString::fromLatin1(bad)), 0) << bad;
    // The sign fills one of the four year places, so "+622" is the year 622 and comes back as
    // "0622". These days lie before the starting day and are negative numbers, so a test for "no
    // date" must compare with 0 and not with "less than or equal to 0".
    for (const char* odd : {"+622-03-20", "0622-03-20"})
        EXPECT_EQ(VisitDateText(ParseVisitDate(QString::fromLatin1(odd))), "0622-03-20") << odd;
}

TEST(NextVisitDates, FullObjectRoundTrip)
{
    TVisitItem item = Item(QStringLiteral("abc"), QStringLiteral("Toner"));
    item.Status = QStringLiteral("done");
    item.NotBefore = ParseVisitDate(QStringLiteral("2026-04-01"));
    // The 250 ms must survive the trip through day fractions and text, because the item read back
    // is compared as a whole further down.
    item.CreatedAt = DaysFromDateTime(QDateTime(QDate(2026, 3, 14), QTime(9, 3, 9, 250)));
    item.DoneAt = DaysFromDateTime(QDateTime(QDate(2026, 3, 15), QTime(17, 0)));
    item.CreatedBy = QStringLiteral("anna");
    item.DoneNote = QStringLiteral("fine");
    const JsonValue full = VisitItemToJson(item, true);
    QStringList names;
    for (int i = 0; i < full.Count(); ++i)
        names << full.NameAt(i);
    // The order of the members is part of the check, as the file test compares the written text
    // literally.
    EXPECT_EQ(names.join(u','), "id,customer_key,customer_name,title,notes,person_name,asset_key,asset_name,not_before,"
                                "status,created_by_name,created_at,updated_by_name,done_by_name,done_at,done_note");
    EXPECT_EQ(JStr(full, u"created_at"), IsoLocalText(QDateTime(QDate(2026, 3, 14), QTime(9, 3, 9, 250))));
    EXPECT_EQ(VisitItemFromJson(full), item);
    // The short form has the nine members from id to not_before. Status, authors and times are
    // left out.
    EXPECT_EQ(VisitItemToJson(item, false).Count(), 9);

    // Missing members read as empty; an empty status is "open"; bad times are 0.
    const TVisitItem read = VisitItemFromJson(
        JsonValue::Parse(QByteArray(R"({"id":"x","status":"","created_at":"yesterday","done_at":null})")));
    EXPECT_EQ(read.Status, "open");
    EXPECT_EQ(read.CreatedAt, 0);
    EXPECT_EQ(read.DoneAt, 0);
    EXPECT_EQ(read.Title, "");
}

TEST(NextVisitText, OpenItemsAsText)
{
    TVisitItem toner = Item(QStringLiteral("1"), QStringLiteral("Replace the toner"));
    toner.PersonName = QStringLiteral("Anna");
    toner.AssetName = QStringLiteral("PC-12");
    // Covers the trimming of notes: outer blanks and the last line break go, the blank at the end
    // of a line goes too, and the remaining lines are indented by two spaces.
    toner.Notes = QStringLiteral("  Take the spare\r\nand the cable \r\n");
    TVisitItem person = Item(QStringLiteral("2"), QStringLiteral("Call"));
    person.PersonName = QStringLiteral("Bo");
    TVisitItem computer = Item(QStringLiteral("3"), QStringLiteral("Update"));
    computer.AssetName = QStringLiteral("SRV");
    computer.NotBefore = 99999;  // waiting items are listed too
    TVisitItem bare = Item(QStringLiteral("4"), QStringLiteral("Coffee"));
    TVisitItem done = Item(QStringLiteral("5"), QStringLiteral("Done already"));
    done.Status = QStringLiteral("done");
    const QList<TVisitItem> items = {toner, person, computer, bare, done};
    EXPECT_EQ(VisitItemsText(items, QStringLiteral("Acme")),
              "Acme\r\n"
              "- Replace the toner (for Anna, PC-12)\r\n"
              "  Take the spare\r\n  and the cable\r\n"
              "- Call (for Bo)\r\n"
              "- Update (SRV)\r\n"
              "- Coffee\r\n");
    // Without a customer name there is no heading line, not an empty one.
    EXPECT_EQ(VisitItemsText({bare}, QString()), "- Coffee\r\n");
}

// ---- server mode ----------------------------------------------------------------------------

TEST_F(NextVisitServer, LoadTakesEveryObjectOfItems)
{
    Server.On(QStringLiteral("GET"), kLoadPath,
              FixtureAnswer::Json(200, R"({"items":[{"id":"a1","title":"Gone","status":"dropped"},5,)"
                                       R"({"id":"b2","title":"Caf\u00e9","not_before":"2026-03-20"}]})"));
    Count();
    EXPECT_FALSE(VisitItemsReady());
    ReloadVisitItems();
    ASSERT_TRUE(WaitUntil([] { return VisitItemsReady(); }));
    const FixtureRequest request = Server.LastRequest();
    EXPECT_EQ(request.Method, "GET");
    EXPECT_EQ(request.Path, kLoadPath);
    EXPECT_EQ(request.Header(u"Authorization"), "Bearer tok");

    const QList<TVisitItem> items = AllVisitItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Status, "dropped");  // kept, but not open
    EXPECT_EQ(items[1].Title, QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(items[1].Status, "open");
    EXPECT_EQ(items[1].NotBefore, ParseVisitDate(QStringLiteral("2026-03-20")));
    EXPECT_EQ(VisitItemsError(), "");
    // One load tells the listeners once, however many items it brings.
    EXPECT_EQ(Notified, 1);

    SetServerLink(false, QString(), QString());  // another mode: not ready until the next load
    EXPECT_FALSE(VisitItemsReady());
}

TEST_F(NextVisitServer, ChangesTravelWithTheirPathsAndBodies)
{
    LoadEmpty();
    Count();

    TVisitItem first;
    first.CustomerKey = QStringLiteral("customer:7");
    first.CustomerName = QStringLiteral("Ac\u00e9me");
    first.Title = QStringLiteral("Toner");
    first.Notes = QStringLiteral("line1\nline2");
    first.PersonName = QStringLiteral("Anna");
    first.AssetName = QStringLiteral("PC-12");
    first.Status = QStringLiteral("done");  // a new item is always open
    AddVisitItem(first);
    // The list is changed inside the call itself, which is why these checks need no waiting. The
    // request is looked at afterwards with NextRequest.
    EXPECT_EQ(Notified, 1);  // at once, before the server answers
    ASSERT_EQ(AllVisitItems().size(), 1);
    const TVisitItem added = AllVisitItems()[0];
    EXPECT_EQ(added.Id.size(), 36);
    EXPECT_EQ(added.Status, "open");
    EXPECT_EQ(added.CreatedBy, "tech1");
    FixtureRequest r = NextRequest(1);
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Path, "/api/v1/customer-items");
    EXPECT_EQ(r.BodyText(), "{\"id\":\"" + added.Id +
                                R"(","customer_key":"customer:7","customer_name":"Ac\u00E9me","title":"Toner",)"
                                R"("notes":"line1\nline2","person_name":"Anna","asset_name":"PC-12"})");

    // An id given by the caller is kept. This one holds a space, a slash and a letter outside
    // ASCII, so that the paths below have something to encode.
    TVisitItem second = Item(QStringLiteral("x y/\u00e9"), QStringLiteral("Disk"));
    second.AssetKey = QStringLiteral("syncro:12");
    second.NotBefore = ParseVisitDate(QStringLiteral("2026-04-01"));
    AddVisitItem(second);
    r = NextRequest(2);
    EXPECT_EQ(r.BodyText(), R"({"id":"x y/\u00E9","customer_key":"customer:7","customer_name":"Acme","title":"Disk",)"
                            R"("notes":"","person_name":"","asset_key":"syncro:12","asset_name":"","not_before":"2026-04-01"})");

    TVisitItem changed;
    // The lookup ignores the case of the id. It fills a copy, so the edit takes effect through
    // UpdateVisitItem and not through the assignment.
    ASSERT_TRUE(FindVisitItem(added.Id.toUpper(), changed));
    changed.Title = QStringLiteral("Toner, black");
    UpdateVisitItem(changed);
    r = NextRequest(3);
    EXPECT_EQ(r.Method, "PUT");
    EXPECT_EQ(r.Path, "/api/v1/customer-items/" + added.Id);
    // An update carries the id in the path and not in the body. Unlike a new item it sends
    // asset_key and not_before even when they are empty, so clearing one of them is passed on.
    EXPECT_EQ(r.BodyText(), R"({"customer_key":"customer:7","customer_name":"Ac\u00E9me","title":"Toner, black",)"
                            R"("notes":"line1\nline2","person_name":"Anna","asset_key":"","asset_name":"PC-12","not_before":""})");
    ASSERT_TRUE(FindVisitItem(added.Id, changed));
    EXPECT_EQ(changed.UpdatedBy, "tech1");

    // The space becomes "+", the slash %2F and the letter its two UTF-8 bytes. A bare slash would
    // split the id into two path segments.
    const QString encoded = QStringLiteral("/api/v1/customer-items/x+y%2F%C3%A9");
    SetVisitItemDone(second.Id, true, QStringLiteral("swapped"));
    r = NextRequest(4);
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Path, encoded + "/done");
    EXPECT_EQ(r.BodyText(), R"({"note":"swapped"})");
    TVisitItem item;
    ASSERT_TRUE(FindVisitItem(second.Id, item));
    EXPECT_EQ(item.Status, "done");
    EXPECT_EQ(item.DoneBy, "tech1");
    EXPECT_GT(item.DoneAt, 0);

    // Reopening ignores the note, sends no body and clears who closed the item, when, and with
    // what remark.
    SetVisitItemDone(second.Id, false, QStringLiteral("ignored"));
    r = NextRequest(5);
    EXPECT_EQ(r.Path, encoded + "/reopen");
    EXPECT_EQ(r.Body, QByteArray());
    ASSERT_TRUE(FindVisitItem(second.Id, item));
    EXPECT_EQ(item.Status, "open");
    EXPECT_EQ(item.DoneBy, "");
    EXPECT_EQ(item.DoneAt, 0);
    EXPECT_EQ(item.DoneNote, "");

    const int before = Notified;
    // An unknown id changes nothing, so no listener is called and, as the final count of six
    // shows, no request is sent.
    SetVisitItemDone(QStringLiteral("no-such-item"), true, QString());
    EXPECT_EQ(Notified, before);

    RemoveVisitItem(second.Id);
    r = NextRequest(6);
    EXPECT_EQ(r.Method, "DELETE");
    EXPECT_EQ(r.Path, encoded);
    EXPECT_EQ(r.Body, QByteArray());
    EXPECT_EQ(AllVisitItems().size(), 1);
    EXPECT_EQ(Server.RequestCount(), 6);  // nothing for the unknown id
    EXPECT_EQ(VisitItemsError(), "");
}

TEST_F(NextVisitServer, DotIdsStayInsideTheirPath)
{
    Server.On(QStringLiteral("GET"), kLoadPath,
              FixtureAnswer::Json(200, R"({"items":[{"id":".","title":"One"},{"id":"..","title":"Two"}]})"));
    Server.SetDefault(FixtureAnswer::Json(200, "{}"));
    ReloadVisitItems();
    ASSERT_TRUE(WaitUntil([] { return VisitItemsReady(); }));
    Server.ClearRequests();

    // Dots need no encoding by the usual URL rules, but a path segment of "." or ".." has a
    // meaning of its own. Left bare, /customer-items/../done would resolve to /api/v1/done, so
    // these ids are written as %2E.
    SetVisitItemDone(QStringLiteral(".."), true, QString());
    EXPECT_EQ(NextRequest(1).Path, "/api/v1/customer-items/%2E%2E/done");
    RemoveVisitItem(QStringLiteral("."));
    const FixtureRequest removed = NextRequest(2);
    EXPECT_EQ(removed.Method, "DELETE");
    EXPECT_EQ(removed.Path, "/api/v1/customer-items/%2E");
}

TEST_F(NextVisitServer, AnAnswerReplacesTheItemOfItsIdIgnoringCase)
{
    LoadEmpty();
    Server.On(QStringLiteral("PUT"), QStringLiteral("/api/v1/customer-items/abc"),
              FixtureAnswer::Json(200, R"({"id":"ABC","title":"From the server","status":"open","updated_by_name":"srv"})"));
    AddVisitItem(Item(QStringLiteral("abc"), QStringLiteral("Mine")));
    // The answer to the addition is applied before Count subscribes, so Notified covers the update
    // alone.
    NextRequest(1);
    Count();
    UpdateVisitItem(Item(QStringLiteral("abc"), QStringLiteral("Mine, changed")));
    NextRequest(2);
    ASSERT_EQ(AllVisitItems().size(), 1);
    // The server's item replaces the local one completely, including the spelling of its id. A
    // comparison that minded case would leave two items in the list.
    EXPECT_EQ(AllVisitItems()[0].Id, "ABC");
    EXPECT_EQ(AllVisitItems()[0].Title, "From the server");
    EXPECT_EQ(AllVisitItems()[0].UpdatedBy, "srv");
    EXPECT_EQ(Notified, 2);  // the change, then the answer
}

TEST_F(NextVisitServer, OnlyTheLatestReloadCounts)
{
    struct Case {
        int FirstStatus;
        const char* Name;
    };
    for (const Case c : {Case{200, "an older answer"}, Case{500, "an older failure"}}) {
        SCOPED_TRACE(c.Name);
        // Drops the previous round's listener and list. Without this the list would still be ready
        // from that round, and the wait for it below would end at once.
        pelidor::testing::ResetNextVisit();
        Notified = 0;
        Count();
        auto calls = std::make_shared<std::atomic<int>>(0);
        const int firstStatus = c.FirstStatus;
        // The server keeps this handler after the round has ended, so the counter is shared and
        // the status is captured by value instead of by reference to the loop.
        Server.On(QStringLiteral("GET"), kLoadPath, [calls, firstStatus](const FixtureRequest&) {
            if (calls->fetch_add(1) == 0) {
                FixtureAnswer late = FixtureAnswer::Json(firstStatus, R"({"items":[{"id":"old"}]})");
                late.DelayMs = 300;
                return late;
            }
            return FixtureAnswer::Json(200, R"({"items":[{"id":"new"}]})");
        });
        ReloadVisitItems();
        // The first request must have reached the server before the second starts, otherwise the
        // second could be the one that gets the delayed answer.
        ASSERT_TRUE(WaitUntil([&] { return calls->load() == 1; }));
        ReloadVisitItems();
        ASSERT_TRUE(WaitUntil([] { return VisitItemsReady(); }));
        Settle();  // the older request has ended and its outcome was dropped
        ASSERT_EQ(calls->load(), 2);
        ASSERT_EQ(AllVisitItems().size(), 1);
        EXPECT_EQ(AllVisitItems()[0].Id, "new");
        // The outdated failure must not leave its error behind either, and the single notification
        // shows that a dropped outcome is not announced.
        EXPECT_EQ(VisitItemsError(), "");
        EXPECT_EQ(Notified, 1);
    }
}

TEST_F(NextVisitServer, ALocalLoadMakesAServerAnswerStale)
{
    FixtureAnswer late = FixtureAnswer::Json(200, R"({"items":[{"id":"server"}]})");
    late.DelayMs = 200;
    Server.On(QStringLiteral("GET"), kLoadPath, late);
    Count();
    ReloadVisitItems();
    // Makes sure the server request is really under way before the link is switched off, so that
    // its answer arrives after the local load.
    ASSERT_TRUE(WaitUntil([&] { return Server.RequestCount() == 1; }));
    SetServerLink(false, QString(), QString());
    ReloadVisitItems();  // no file: an empty local list
    EXPECT_TRUE(VisitItemsReady());
    Settle();
    EXPECT_TRUE(AllVisitItems().isEmpty());
    EXPECT_TRUE(VisitItemsReady());
    EXPECT_EQ(Notified, 1);
}

TEST_F(NextVisitServer, FailedLoads)
{
    QStringList shown;
    OnVisitStatus = [&](const QString& text) { shown << text; };
    Count();
    Server.On(QStringLiteral("GET"), kLoadPath, FixtureAnswer::Text(500, "database away"));
    ReloadVisitItems();
    ASSERT_TRUE(WaitUntil([] { return VisitItemsReady(); }));
    // A failed first load still makes the list ready, empty and with an error text, so that
    // waiting for it comes to an end.
    EXPECT_TRUE(AllVisitItems().isEmpty());
    EXPECT_EQ(VisitItemsError(), "The backend answered 500: database away");
    EXPECT_TRUE(Log().contains("Next visit: the list was not read: The backend answered 500: database away"));
    EXPECT_EQ(Notified, 1);

    // A list that came from the server stays when a later load fails.
    Server.On(QStringLiteral("GET"), kLoadPath, FixtureAnswer::Json(200, R"({"items":[{"id":"a"}]})"));
    ReloadVisitItems();
    // Waiting for readiness would prove nothing here, because the list has been ready since the
    // failed load.
    Settle();
    ASSERT_EQ(AllVisitItems().size(), 1);
    EXPECT_EQ(VisitItemsError(), "");
    Server.On(QStringLiteral("GET"), kLoadPath, FixtureAnswer::Json(404, R"({"detail":"Not Found"})"));
    ReloadVisitItems();
    Settle();
    EXPECT_EQ(AllVisitItems().size(), 1);
    // This 404 gets a sentence for the user instead of the usual "The backend answered" text, and
    // the item loaded before stays in the list.
    EXPECT_EQ(VisitItemsError(),
              "The server does not know the Next visit list yet. Ask the server administrator to update it.");
    EXPECT_TRUE(shown.isEmpty());  // load failures are not status-line problems
}

TEST_F(NextVisitServer, AChangeThatFailsIsReportedAndTheServerStateComesBack)
{
    LoadEmpty();
    QStringList shown;
    OnVisitStatus = [&](const QString& text) { shown << text; };
    Server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/customer-items"),
              FixtureAnswer::Text(500, "boom"));
    AddVisitItem(Item(QString(), QStringLiteral("Lost")));
    EXPECT_EQ(AllVisitItems().size(), 1);
    // The second request is the reload that the failed POST causes. It is answered by the default
    // "{}" from LoadEmpty, an empty list, which removes the item that was shown too early.
    ASSERT_TRUE(WaitUntil([&] { return Server.RequestCount() >= 2; }));
    Settle();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], "The new item did not reach the server: The backend answered 500: boom");
    EXPECT_TRUE(Log().contains("Next visit: The new item did not reach the server: "));
    EXPECT_EQ(Server.LastRequest().Path, kLoadPath);
    EXPECT_TRUE(AllVisitItems().isEmpty());
}

TEST_F(NextVisitServer, TheTimerReloadsOnlyALoadedServerList)
{
    // The timer is created by the first load and not at program start.
    EXPECT_EQ(pelidor::testing::VisitTimer(), nullptr);
    FixtureAnswer late = FixtureAnswer::Json(200, R"({"items":[]})");
    late.DelayMs = 150;
    Server.On(QStringLiteral("GET"), kLoadPath, late);
    ReloadVisitItems();
    QTimer* timer = pelidor::testing::VisitTimer();
    ASSERT_NE(timer, nullptr);
    // In milliseconds: two minutes.
    EXPECT_EQ(timer->interval(), 120000);
    EXPECT_TRUE(timer->isActive());
    pelidor::testing::FireVisitTimer();  // not loaded yet: nothing
    Settle();
    EXPECT_EQ(Server.RequestCount(), 1);
    // The list is loaded now, so the same call that was ignored above sends a request.
    pelidor::testing::FireVisitTimer();
    Settle();
    EXPECT_EQ(Server.RequestCount(), 2);

    SetServerLink(false, QString(), QString());
    ReloadVisitItems();
    EXPECT_EQ(pelidor::testing::VisitTimer(), timer);  // one timer for the program
    // Subscribing after the local load means that a notification could come just from firing the
    // timer. None is expected, as a local list is not read again by the timer.
    Count();
    pelidor::testing::FireVisitTimer();
    Settle();
    EXPECT_EQ(Server.RequestCount(), 2);
    EXPECT_EQ(Notified, 0);
}

TEST_F(NextVisitServer, ShutdownDropsAnswersOnTheirWay)
{
    FixtureAnswer late = FixtureAnswer::Json(200, R"({"items":[{"id":"a"}]})");
    late.DelayMs = 100;
    Server.On(QStringLiteral("GET"), kLoadPath, late);
    // Set to a function that does nothing, so that the check below can see ShutdownNextVisit clear
    // it.
    OnVisitStatus = [](const QString&) {};
    ReloadVisitItems();
    ShutdownNextVisit();
    EXPECT_FALSE(bool(OnVisitStatus));
    EXPECT_EQ(pelidor::testing::VisitTimer(), nullptr);
    // The delayed answer arrives during this call. It must neither fill the list nor mark it as
    // ready.
    Settle();
    EXPECT_TRUE(AllVisitItems().isEmpty());
    EXPECT_FALSE(VisitItemsReady());
}

// ---- local file -----------------------------------------------------------------------------

TEST_F(NextVisitLocal, ChangesAreWrittenToTheFile)
{
    // With the clock standing still, created_at and done_at are the same text, and one value can
    // fill both places marked %1 in the expected file.
    ClockScope clock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 120))));
    ReloadVisitItems();
    EXPECT_TRUE(VisitItemsReady());
    // Loading without a file gives an empty, ready list and does not create the file; the first
    // change does.
    EXPECT_FALSE(QFileInfo::exists(VisitFile()));
    Count();

    TVisitItem first = Item(QStringLiteral("id-1"), QStringLiteral("Caf\u00e9"));
    first.NotBefore = ParseVisitDate(QStringLiteral("2026-03-20"));
    AddVisitItem(first);
    AddVisitItem(Item(QStringLiteral("id-2"), QStringLiteral("Second")));
    AddVisitItem(Item(QStringLiteral("ID-2"), QStringLiteral("Second again")));  // same id: replaced
    SetVisitItemDone(QStringLiteral("id-1"), true, QStringLiteral("ok"));
    // Three additions and one closing. Replacing an item with the same id counts like any other
    // addition.
    EXPECT_EQ(Notified, 4);

    const QByteArray bytes = ReadFileBytes(VisitFile());
    // The file begins with the three bytes of the UTF-8 byte order mark, which mid(3) skips below.
    // Unlike in the requests, the accented letter is stored as it is and not as an escape.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString created = IsoLocalText(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 120)));
    const QString expectedFirst = QStringLiteral(
        "{\n  \"items\": [\n    {\n"
        "      \"id\": \"id-1\",\n      \"customer_key\": \"customer:7\",\n      \"customer_name\": \"Acme\",\n"
        "      \"title\": \"Caf\u00e9\",\n      \"notes\": \"\",\n      \"person_name\": \"\",\n"
        "      \"asset_key\": \"\",\n      \"asset_name\": \"\",\n      \"not_before\": \"2026-03-20\",\n"
        "      \"status\": \"done\",\n      \"created_by_name\": \"tech1\",\n      \"created_at\": \"%1\",\n"
        "      \"updated_by_name\": \"\",\n      \"done_by_name\": \"tech1\",\n      \"done_at\": \"%1\",\n"
        "      \"done_note\": \"ok\"\n    },\n").arg(created);
    EXPECT_TRUE(QString::fromUtf8(bytes.mid(3)).startsWith(expectedFirst)) << bytes.constData();

    const QList<TVisitItem> written = AllVisitItems();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1].Title, "Second again");
    // Empties the memory, so the comparison is with what was read from the file. It covers the
    // times as well, which must come back exactly.
    pelidor::testing::ResetNextVisit();
    ReloadVisitItems();
    EXPECT_EQ(AllVisitItems(), written);

    SetVisitItemDone(QStringLiteral("id-1"), false, QString());
    RemoveVisitItem(QStringLiteral("ID-2"));
    pelidor::testing::ResetNextVisit();
    ReloadVisitItems();
    ASSERT_EQ(AllVisitItems().size(), 1);
    EXPECT_EQ(AllVisitItems()[0].Status, "open");
    EXPECT_EQ(AllVisitItems()[0].DoneNote, "");
    // The folder may hold no temporary or set-aside file after a series of normal changes.
    const QStringList leftovers = QDir(QFileInfo(VisitFile()).absolutePath()).entryList(QDir::Files);
    EXPECT_EQ(leftovers, QStringList{QStringLiteral("next-visit.json")});
}

TEST_F(NextVisitLocal, ReadingSkipsDroppedItemsAndRemoveTakesEveryCopy)
{
    QDir().mkpath(QFileInfo(VisitFile()).absolutePath());
    // Here a dropped item is skipped while reading, whereas a server load keeps it. The array [1]
    // is no object and is skipped too. Ids that differ just in case are not merged on reading, so
    // "b" and "B" both appear.
    WriteFileBytes(VisitFile(), "\xEF\xBB\xBF"
                                R"({"items":[{"id":"a","status":"dropped"},[1],{"id":"b"},{"id":"B","title":"twin"}]})");
    ReloadVisitItems();
    ASSERT_EQ(AllVisitItems().size(), 2);
    EXPECT_EQ(AllVisitItems()[0].Id, "b");
    Count();
    // Compares ids without regard to case, so one call removes both twins.
    RemoveVisitItem(QStringLiteral("b"));
    EXPECT_TRUE(AllVisitItems().isEmpty());
    EXPECT_EQ(Notified, 1);
    RemoveVisitItem(QStringLiteral("nothing"));  // listeners hear of it all the same
    EXPECT_EQ(Notified, 2);
}

TEST_F(NextVisitLocal, CountsLeaveOutWaitingAndClosedItems)
{
    // 23:00 is late enough that rounding "now" to the nearest day would give the 15th and wrongly
    // count item 4. Item 2, due on the 14th, is no longer waiting.
    ClockScope clock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 14), QTime(23, 0))));
    QDir().mkpath(QFileInfo(VisitFile()).absolutePath());
    WriteFileBytes(VisitFile(), R"({"items":[
        {"id":"1","customer_key":"customer:1","status":"open"},
        {"id":"2","customer_key":"customer:1","status":"open","not_before":"2026-03-14"},
        {"id":"3","customer_key":"","status":"open"},
        {"id":"4","customer_key":"customer:2","status":"open","not_before":"2026-03-15"},
        {"id":"5","customer_key":"customer:3","status":"done"},
        {"id":"6","customer_key":"customer:4","status":"Open"}]})");
    ReloadVisitItems();
    qint32 customers = -1;
    // Items 1, 2 and 3 count. Item 4 waits until tomorrow, 5 is done, and 6 is left out because
    // "Open" is not the exact status "open".
    EXPECT_EQ(OpenVisitCounts(customers), 3);
    // The starting value of -1 shows that the count is really set. The empty key of item 3 counts
    // as a customer of its own beside customer:1.
    EXPECT_EQ(customers, 2);
    TVisitItem waiting;
    ASSERT_TRUE(FindVisitItem(QStringLiteral("4"), waiting));
    EXPECT_TRUE(waiting.IsWaiting());
    EXPECT_EQ(VisitItemsText(AllVisitItems(), QString()), "- \r\n- \r\n- \r\n- \r\n");  // waiting items too
}

TEST_F(NextVisitLocal, AFileThatIsNoListIsKeptBeforeANewListTakesItsName)
{
    QDir().mkpath(QFileInfo(VisitFile()).absolutePath());
    // Three ways to be no list: not JSON, JSON that is no object, and an object without "items".
    // Reading them gives an empty list and no error, and the old content is moved aside when the
    // first change is saved.
    for (const QByteArray& content : {QByteArray("not json at all"), QByteArray("[1,2]"), QByteArray(R"({"list":[]})")}) {
        SCOPED_TRACE(content.constData());
        pelidor::testing::ResetNextVisit();
        // Removes the copy from the previous round, so the check below can find just what this
        // round set aside.
        QFile::remove(VisitFile() + ".bad");
        WriteFileBytes(VisitFile(), content);
        ReloadVisitItems();
        EXPECT_TRUE(AllVisitItems().isEmpty());
        EXPECT_EQ(VisitItemsError(), "");
        AddVisitItem(Item(QStringLiteral("n"), QStringLiteral("New")));
        EXPECT_EQ(ReadFileBytes(VisitFile() + ".bad"), content);
        pelidor::testing::ResetNextVisit();
        ReloadVisitItems();
        ASSERT_EQ(AllVisitItems().size(), 1);
    }
}

TEST_F(NextVisitLocal, AnUnreadableFileGivesAnErrorAndIsNotLost)
{
    // Reading a folder as a file fails, which differs from a missing file: the list is ready but
    // carries an error.
    QDir().mkpath(VisitFile());  // a folder where the file should be
    WriteFileBytes(VisitFile() + "/keep.txt", "mine");
    ReloadVisitItems();
    EXPECT_TRUE(VisitItemsReady());
    EXPECT_TRUE(VisitItemsError().startsWith("next-visit.json could not be read: ")) << VisitItemsError().toStdString();
    EXPECT_TRUE(Log().contains("Next visit: next-visit.json could not be read: "));
    AddVisitItem(Item(QStringLiteral("n"), QStringLiteral("New")));
    // Saving moves the folder aside as it is, with its content, and then writes a proper file
    // under the free name.
    EXPECT_EQ(ReadFileBytes(VisitFile() + ".bad/keep.txt"), "mine");
    EXPECT_TRUE(QFileInfo(VisitFile()).isFile());
}

TEST_F(NextVisitLocal, AFileThatCannotBeWrittenIsReported)
{
    // A file where the program's folder should be makes every write fail.
    const QString folder = QFileInfo(VisitFile()).absolutePath();
    // Creates just the parent, so the name of the program's folder is still free for the file
    // written next.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    WriteFileBytes(folder, "in the way");
    QStringList shown;
    OnVisitStatus = [&](const QString& text) { shown << text; };
    ReloadVisitItems();
    AddVisitItem(Item(QStringLiteral("n"), QStringLiteral("New")));
    // A failed save goes to the status callback as well as to the log, while a failed load is
    // reported through VisitItemsError.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("The Next visit list could not be saved: ")) << shown[0].toStdString();
    EXPECT_TRUE(Log().contains("Next visit: The Next visit list could not be saved: "));
    EXPECT_EQ(AllVisitItems().size(), 1);  // the list in memory keeps the change
    EXPECT_EQ(ReadFileBytes(folder), "in the way");
}

TEST_F(NextVisitLocal, AListenerThatFailsDoesNotStopTheOthers)
{
    // Subscribed first, so that it throws before the counting listener gets its turn. The error
    // goes to the log and the remaining listeners are still called.
    SubscribeVisitItems([] { throw EFileError(QStringLiteral("view gone")); });
    const qint32 handle = SubscribeVisitItems([] {});
    // Handles count up from 1 and start again after the reset in SetUp; without that, earlier
    // tests would shift the number.
    EXPECT_EQ(handle, 2);
    Count();
    ReloadVisitItems();
    EXPECT_EQ(Notified, 1);
    EXPECT_TRUE(Log().contains("Next visit: updating a view: view gone"));
    UnsubscribeVisitItems(handle);
    // A handle that was not given out is ignored.
    UnsubscribeVisitItems(999);
}

TEST_F(NextVisitLocal, UserNameFallsBackToMe)
{
    // Covers the name set by the fixture. USER is taken away as well, because "me" is used when
    // neither variable gives a name.
    EnvVar noName("USERNAME", nullptr);
    EnvVar noUser("USER", nullptr);
    ReloadVisitItems();
    AddVisitItem(Item(QStringLiteral("n"), QStringLiteral("New")));
    EXPECT_EQ(AllVisitItems()[0].CreatedBy, "me");
}
