/*
 * Checks how stored ScreenConnect machines become rows of a computer list and which ids those rows
 * get. A test saves machines through the store where it needs some, then hands a JSON list to
 * ApplyScreenConnectStore, which changes the list in place, and reads the members back. A machine
 * that fits one computer marks that computer; one that fits none or several gets a row with
 * not_in_syncro set, unless it is a duplicate of another machine. The saved machines and the
 * ScreenConnectFromSource flag outlive a single test, so the fixture resets both before and after
 * each one.
 */
#include "sources/ScreenConnectRows.h"

#include "core/Basics.h"
#include "sources/ScreenConnectReport.h"
#include "sources/ScreenConnectStore.h"
#include "support/JsonText.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

using test::J;

TEST(ScreenConnectRowId, IsTheFnvHashOfTheUtf16CodeUnits)
{
    // Reference values computed independently of this program.
    EXPECT_EQ(ScreenConnectRowId(QStringLiteral("id:abc")), -318093003);
    EXPECT_EQ(ScreenConnectRowId(QStringLiteral("host:pc-01|pc-01")), -629501082);
    // The accented letter is two bytes in UTF-8 but one UTF-16 code unit, so a hash over bytes
    // would take one step more here and end at another value.
    EXPECT_EQ(ScreenConnectRowId(QString::fromUtf8("name:caf\xC3\xA9")), -699092646);
    EXPECT_EQ(ScreenConnectRowId(QString::fromUtf8("id:\xF0\x9F\x98\x80")), -854641868);  // a surrogate pair
    // Without code units the hash stays at its FNV start value 2166136261. Its low 30 bits are
    // 18652613, and taking them from -1 gives -18652614. Even low bits of zero would give -1, so
    // an id of this form cannot meet a positive computer id.
    EXPECT_EQ(ScreenConnectRowId(QString()), -1 - qint32(2166136261u & 0x3FFFFFFFu));
}

// The constructor clears what an earlier test left behind, and the destructor clears what this one
// leaves. The derived destructor runs before that of EnvTest, so the last reset still happens
// while the test environment exists.
class ScreenConnectRowsTest : public test::EnvTest {
protected:
    ScreenConnectRowsTest()
    {
        pelidor::testing::ResetScreenConnectStores();
        pelidor::testing::ResetScreenConnectFromSource();
    }
    ~ScreenConnectRowsTest() override
    {
        pelidor::testing::ResetScreenConnectStores();
        pelidor::testing::ResetScreenConnectFromSource();
    }
    // Looks through the list in order and returns the first row with this key, or nullptr. The
    // pointer leads into the list itself, so use it before the list is applied again or changed.
    static const JsonValue* Row(const JsonValue& computers, const char* key)
    {
        for (int i = 0; i < computers.Count(); ++i)
            if (JStr(computers.At(i), u"screenconnect_key") == QLatin1String(key))
                return &computers.At(i);
        return nullptr;
    }
};

// What tells the two lists apart is screenconnect_local. The first list carries ScreenConnect
// names without that mark, so it counts as coming from its source and the stored PC-ONE is not
// applied. The second has the mark, so it is matched again and its empty name is filled.
TEST_F(ScreenConnectRowsTest, AListWithScreenConnectDataFromItsSourceStaysAsItIs)
{
    SaveScreenConnectMachines(J(R"([{"key": "id:1", "name": "PC-ONE"}])"));
    JsonValue computers = J(R"([{"id": 1, "name": "PC", "screenconnect_name": "PC"}, {"id": 2, "not_in_syncro": true}])");
    // The whole text is kept for the comparison, so an added mark, a dropped not_in_syncro row or
    // a changed member order would all show.
    const QByteArray before = computers.ToCompact();
    ApplyScreenConnectStore(&computers);
    EXPECT_TRUE(ScreenConnectFromSource());
    EXPECT_EQ(computers.ToCompact(), before);

    // A list that went through the local store before is applied again.
    JsonValue local = J(R"([{"id": 1, "name": "PC-ONE", "screenconnect_name": "", "screenconnect_local": true}])");
    ApplyScreenConnectStore(&local);
    EXPECT_FALSE(ScreenConnectFromSource());
    EXPECT_EQ(JStr(local.At(0), u"screenconnect_name"), QStringLiteral("PC-ONE"));
}

// The machines id:a and id:b share a MAC address and form one group, whose head id:a gets the row.
// With LAB-7 that makes two rows from three machines.
TEST_F(ScreenConnectRowsTest, BuildsOneRowPerUnclaimedMachine)
{
    SaveScreenConnectMachines(J(R"([
      {"key": "id:a", "name": "Front desk", "host": "FD-01", "session_id": "A", "company": "Smith", "location": "Main St",
       "os": "Windows 11", "serial": "SN-1", "macs": "001122334455", "cpu": "i5", "ram_mb": 8192,
       "last_seen": "2024-03-05T14:22:16.000Z", "online": "yes"},
      {"key": "id:b", "name": "Front desk old", "macs": "001122334455", "last_seen": "2023-01-01T00:00:00.000Z"},
      {"key": "host:|lab-7", "host": "LAB-7"}
    ])"));
    JsonValue computers = JsonValue::Array();
    ApplyScreenConnectStore(&computers);
    EXPECT_FALSE(ScreenConnectFromSource());
    ASSERT_EQ(computers.Count(), 2);

    const qint32 idA = ScreenConnectRowId(QStringLiteral("id:a"));
    // Compares the complete text, so a new member or another order in the row needs a change here
    // too. The memory is converted on the way: 8192 MB * 1048576 = 8589934592 bytes.
    EXPECT_EQ(computers.At(0).ToCompactText(),
              QStringLiteral("{\"id\":%1,\"name\":\"Front desk\",\"hostname\":\"FD-01\",\"customer\":\"Smith\","
                             "\"location\":\"Main St\",\"purpose_code\":\"\",\"purpose\":\"(No purpose yet)\","
                             "\"purpose_overridden\":false,\"os\":\"Windows 11\",\"serial\":\"SN-1\",\"macs\":\"001122334455\","
                             "\"cpu\":\"i5\",\"ram_bytes\":8589934592,\"last_seen\":\"2024-03-05T14:22:16.000Z\","
                             "\"online\":true,\"presence\":{\"syncro\":\"no\",\"screenconnect\":\"yes\"},"
                             "\"deleted_in_syncro\":false,\"tags\":[],\"description\":\"\",\"branch_tags\":\"\","
                             "\"screenconnect_name\":\"Front desk\",\"screenconnect_company\":\"Smith\","
                             "\"screenconnect_session\":\"A\",\"remote\":{\"screenconnect\":true},"
                             "\"screenconnect_key\":\"id:a\",\"screenconnect_keys\":\"id:a\",\"match_note\":\"\","
                             "\"sources\":\"ScreenConnect\",\"not_in_syncro\":true}")
                  .arg(idA));

    // A machine without a name, location, session or online state.
    const JsonValue* lab = Row(computers, "host:|lab-7");
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(JStr(*lab, u"name"), QStringLiteral("LAB-7"));
    EXPECT_EQ(JStr(*lab, u"customer"), QStringLiteral("(No customer)"));
    EXPECT_EQ(JStr(*lab, u"location"), QStringLiteral("(No location)"));
    EXPECT_EQ(JStr(*lab, u"status"), QStringLiteral("unknown"));
    EXPECT_FALSE(JBool(*lab, u"online"));
    EXPECT_EQ(JStr(*lab, u"ram_bytes"), QStringLiteral("0"));
    // The remote mark follows the session: id:a was stored with a session_id and got true, while
    // this machine has none.
    EXPECT_EQ(lab->Find(u"remote")->ToCompactText(), QStringLiteral("{\"screenconnect\":false}"));

    // The duplicate has no row of its own and leads to its group head's row.
    const JsonValue* stored = StoredScreenConnectMachines();
    EXPECT_EQ(JStr(*FindMachineByKey(stored, QStringLiteral("id:b")), u"match"), QStringLiteral("duplicate"));
    // A device_id can thus be a negative row id as well as the id of a real computer.
    EXPECT_EQ(JInt(*FindMachineByKey(stored, QStringLiteral("id:b")), u"device_id"), idA);
    EXPECT_EQ(JInt(*FindMachineByKey(stored, QStringLiteral("id:a")), u"device_id"), idA);
    EXPECT_EQ(Row(computers, "id:b"), nullptr);
}

// RECEPTION fits one computer by name and company, so id:a only marks computer 10. The host
// ACME-SRV fits the hostname of computer 11 and the name of computer 12, so id:b is not given to
// either and gets a row of its own.
TEST_F(ScreenConnectRowsTest, MatchedMachinesGetNoRowAndOldRowsAreReplaced)
{
    SaveScreenConnectMachines(J(R"([
      {"key": "id:a", "name": "RECEPTION", "company": "Acme"},
      {"key": "id:b", "name": "Spare", "host": "ACME-SRV", "company": "Acme"}
    ])"));
    JsonValue computers = J(R"([
      {"id": 10, "name": "RECEPTION", "customer": "Acme Corp", "customer_id": "77"},
      {"id": 11, "name": "SERVER", "hostname": "ACME-SRV", "customer": "Acme Corp", "sources": "Server", "presence": {"x": 1}},
      {"id": 12, "name": "ACME-SRV", "customer": "Acme Holdings", "customer_id": "78"},
      {"id": -5, "name": "old row", "not_in_syncro": true},
      "text"
    ])");
    ApplyScreenConnectStore(&computers);
    ASSERT_EQ(computers.Count(), 5);  // the old row went, one new row came
    EXPECT_TRUE(JBool(computers.At(0), u"screenconnect_local"));
    EXPECT_EQ(JStr(computers.At(0), u"sources"), QStringLiteral("Syncro, ScreenConnect"));
    EXPECT_EQ(JStr(computers.At(1), u"sources"), QStringLiteral("Syncro"));  // rewritten by the matcher
    // An entry that is no object passes through untouched. It moves from index 4 to 3 because the
    // old row before it is gone.
    EXPECT_EQ(computers.At(3).Text(), QStringLiteral("text"));

    const JsonValue* row = Row(computers, "id:b");
    ASSERT_NE(row, nullptr);
    // The value "check" stands where a machine without any candidate has "no": several computers
    // fit, and match_note names them.
    EXPECT_EQ(row->Find(u"presence")->ToCompactText(), QStringLiteral("{\"syncro\":\"check\",\"screenconnect\":\"yes\"}"));
    EXPECT_EQ(JStr(*row, u"match_note"), QStringLiteral("Host name ACME-SRV fits SERVER (Acme Corp), ACME-SRV (Acme Holdings)"));
    // "Acme" fits both customers: no customer id, the company text as the customer.
    EXPECT_EQ(JStr(*row, u"customer"), QStringLiteral("Acme"));
    EXPECT_EQ(row->Find(u"customer_id"), nullptr);

    // Applying the same list again gives the same rows.
    const QByteArray first = computers.ToCompact();
    // The second run meets its own output. The local marks keep the list from counting as source
    // data, and the not_in_syncro row is dropped and built anew with the same id, since the id
    // comes from the key.
    ApplyScreenConnectStore(&computers);
    EXPECT_EQ(computers.ToCompact(), first);
}

// Several computers can belong to one customer, and the first of them in the list supplies the
// customer id. For Bakery Miller that is 4000000000 and not 5; for Fresh Foods it is the empty
// text, and the 9 further down is not used instead.
TEST_F(ScreenConnectRowsTest, CustomerOfARowComesFromExactlyOneFittingCustomer)
{
    SaveScreenConnectMachines(J(R"([
      {"key": "id:one", "name": "X1", "company": "Bakery Miller"},
      {"key": "id:two", "name": "X2", "company": "Miller / Fresh Foods"},
      {"key": "id:noid", "name": "X3", "company": "Fresh Foods"}
    ])"));
    JsonValue computers = J(R"([
      {"id": 1, "name": "Till", "customer": "Bakery Miller", "customer_id": "4000000000"},
      {"id": 2, "name": "Scale", "customer": "Bakery Miller", "customer_id": "5"},
      {"id": 3, "name": "Desk", "customer": "Fresh Foods", "customer_id": ""},
      {"id": 4, "name": "Desk2", "customer": "Fresh Foods", "customer_id": "9"}
    ])");
    ApplyScreenConnectStore(&computers);
    const JsonValue* one = Row(computers, "id:one");
    const JsonValue* two = Row(computers, "id:two");
    const JsonValue* noid = Row(computers, "id:noid");
    ASSERT_TRUE(one && two && noid);
    EXPECT_EQ(JStr(*one, u"customer"), QStringLiteral("Bakery Miller"));
    EXPECT_EQ(JStr(*one, u"customer_id"), QStringLiteral("4000000000"));  // the first computer of the customer, 64-bit
    EXPECT_EQ(JStr(*two, u"customer"), QStringLiteral("Miller / Fresh Foods"));  // two customers fit
    EXPECT_EQ(two->Find(u"customer_id"), nullptr);
    EXPECT_EQ(JStr(*noid, u"customer"), QStringLiteral("Fresh Foods"));
    EXPECT_EQ(noid->Find(u"customer_id"), nullptr);  // its first computer has no customer id
}

// An id can be taken by another machine's row or by a computer already in the list. Both cases are
// set up here, and in both the later comer moves down by one.
TEST_F(ScreenConnectRowsTest, RowIdsThatAreTakenMoveDown)
{
    // These two keys have the same row id.
    ASSERT_EQ(ScreenConnectRowId(QStringLiteral("id:m229698")), ScreenConnectRowId(QStringLiteral("id:m801416")));
    const qint32 shared = ScreenConnectRowId(QStringLiteral("id:m229698"));
    SaveScreenConnectMachines(J(R"([
      {"key": "id:m229698", "name": "First"}, {"key": "id:m801416", "name": "Second"}, {"key": "id:abc", "name": "Third"}
    ])"));
    JsonValue computers = JsonValue::Array();
    JsonValue taken = JsonValue::Object();
    taken.Add(QStringLiteral("id"), JsonValue::Number(qint64(ScreenConnectRowId(QStringLiteral("id:abc")))));
    taken.Add(QStringLiteral("name"), JsonValue::String(QStringLiteral("Computer with that id")));
    computers.Append(taken);
    ApplyScreenConnectStore(&computers);
    EXPECT_EQ(JInt(*Row(computers, "id:m229698"), u"id"), shared);
    EXPECT_EQ(JInt(*Row(computers, "id:m801416"), u"id"), shared - 1);
    // The computer added above holds -318093003, the plain id of this key, so the row gets
    // -318093004.
    EXPECT_EQ(JInt(*Row(computers, "id:abc"), u"id"), ScreenConnectRowId(QStringLiteral("id:abc")) - 1);
}

// Rows with not_in_syncro go even when the store has nothing to replace them with. The computer
// that stays gets no screenconnect member in its presence, as there was nothing to compare it
// with.
TEST_F(ScreenConnectRowsTest, WithoutStoredMachinesOnlyTheMarksAreSet)
{
    JsonValue computers = J(R"([{"id": 1, "name": "PC"}, {"id": 2, "not_in_syncro": true}])");
    ApplyScreenConnectStore(&computers);
    ASSERT_EQ(computers.Count(), 1);
    EXPECT_EQ(computers.At(0).ToCompactText(),
              QStringLiteral("{\"id\":1,\"name\":\"PC\",\"screenconnect_local\":true,\"sources\":\"Syncro\","
                             "\"presence\":{\"syncro\":\"yes\"}}"));
    // A null list is accepted and leaves the flag at false.
    ApplyScreenConnectStore(nullptr);
    EXPECT_FALSE(ScreenConnectFromSource());
}

}  // namespace
