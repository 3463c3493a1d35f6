/*
 * Checks how one computer's JSON record is read and how a list of such records is counted. A test
 * parses a small literal, calls the record functions on it and compares a plain value or the
 * compact text, where the order of members counts too. Many records are incomplete or hold a wrong
 * type, so the cases pin down the fallbacks: offline, the caller's default, not available.
 */
#include "sources/ComputerRecord.h"

#include "support/JsonText.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {
using test::J;
}

TEST(ComputerRecord, StatusComesFromStatusElseFromTheOnlineFlag)
{
    const struct {
        const char* record;
        const char* status;
    } cases[] = {
        {R"({"online":true})", "online"},
        {R"({"online":"TRUE"})", "online"},
        {R"({})", "offline"},
        {R"({"online":false,"status":""})", "offline"},
        {R"({"online":true,"status":"detecting"})", "detecting"},
        {R"({"online":false,"status":null})", "offline"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordStatus(J(c.record)), QString::fromLatin1(c.status)) << c.record;
}

TEST(ComputerRecord, ByteCountsFallBackForAnythingButAnInteger)
{
    // The fallback is -7 because no record holds that number. -1 is an integer and comes back as
    // itself, digits inside a string are converted, and 99999999999999999999999 does not fit into
    // a qint64, so it falls back.
    const struct {
        const char* record;
        qint64 bytes;
    } cases[] = {
        {R"({"ram_bytes":17179869184})", 17179869184LL},
        {R"({"ram_bytes":"8589934592"})", 8589934592LL},
        {R"({"ram_bytes":-1})", -1},
        {R"({"ram_bytes":1.5})", -7},
        {R"({"ram_bytes":"many"})", -7},
        {R"({"ram_bytes":"-"})", -7},
        {R"({"ram_bytes":true})", -7},
        {R"({"ram_bytes":null})", -7},
        {R"({})", -7},
        {R"({"ram_bytes":99999999999999999999999})", -7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordBytes(J(c.record), u"ram_bytes", -7), c.bytes) << c.record;
}

TEST(ComputerRecord, MissingRemoteObjectOrMemberMeansNotAvailable)
{
    const JsonValue partial = J(R"({"remote":{"screenconnect":true}})");
    EXPECT_TRUE(RemoteAvailable(partial, TRemoteTool::ScreenConnect));
    EXPECT_FALSE(RemoteAvailable(partial, TRemoteTool::Splashtop));
    EXPECT_FALSE(RemoteAvailable(J(R"({"name":"PC"})"), TRemoteTool::Syncro));
    EXPECT_FALSE(RemoteAvailable(J(R"({"remote":true})"), TRemoteTool::Syncro));
}

TEST(ComputerRecord, ReplaceMemberMovesItToTheEndAndLeavesNoStaleDuplicate)
{
    // The record holds the member twice. Both must go before the new one is added, or a reader
    // could still find the old true.
    JsonValue record = J(R"({"online":true,"name":"PC","online":true})");
    ReplaceMember(record, QStringLiteral("online"), JsonValue::Bool(false));
    EXPECT_EQ(record.ToCompact(), QByteArray(R"({"name":"PC","online":false})"));
}

TEST(ComputerRecord, SummaryCountsComputersOfTheList)
{
    // The last two entries are no objects and are skipped, which leaves five. The third is online
    // and detecting at once and counts as online; the second is not online and counts as
    // detecting: 2 + 2 + 1 = 5.
    const JsonValue list = J(R"({"computers":[
        {"customer_id":1,"online":true,"purpose_code":"server"},
        {"customer_id":1,"online":false,"status":"detecting"},
        {"customer_id":2,"online":true,"status":"detecting"},
        {"online":false},
        {"customer_id":null,"status":"offline","purpose_code":"sensor"},
        "not a computer", 7]})");
    const JsonValue summary = SummaryOf(list, J(R"({"status":"ok"})"));
    // Computers without a customer id count together as one customer.
    EXPECT_EQ(summary.ToCompact(),
              QByteArray(R"({"customers":3,"computers":5,"online":2,"offline":2,"detecting":1,"without_purpose":3,)"
                         R"("last_sync":{"status":"ok"}})"));
}

TEST(ComputerRecord, ListWithoutComputersIsAnEmptyList)
{
    // Null covers both a missing member and one that is not an array.
    EXPECT_EQ(ComputersOf(J(R"({"customers":2})")), nullptr);
    EXPECT_EQ(ComputersOf(J(R"({"computers":{}})")), nullptr);
    const JsonValue summary = SummaryOf(J(R"({})"), JsonValue::Object());
    EXPECT_EQ(summary.ToCompact(),
              QByteArray(R"({"customers":0,"computers":0,"online":0,"offline":0,"detecting":0,"without_purpose":0,)"
                         R"("last_sync":{}})"));
}
