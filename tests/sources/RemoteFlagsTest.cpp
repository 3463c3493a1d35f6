/*
 * Checks how the flags for remote access tools get into computer records, from the lookup of a
 * single field up to a whole server answer. The table tests hand records and field names straight
 * to the functions, while the fixture tests first write settings.ini into the test environment's
 * config folder, since ReadRemoteFieldNames and AddRemoteFlags take no names as arguments. Most
 * results are compared as compact JSON text, so the order of members counts as well as their
 * values.
 */
#include "sources/RemoteFlags.h"

#include "support/JsonText.h"
#include "support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::EnvTest;

namespace {

using test::J;

class RemoteFlagsTest : public EnvTest {
protected:
    // Takes raw bytes so that a test controls letter case, spacing and empty values of the file
    // exactly. It has to run before the call that reads the field names.
    void WriteSettings(const QByteArray& text)
    {
        test::WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"), text);
    }
};

}  // namespace

TEST(RemoteFlags, HasFieldValueMatchesTrimmedNamesWithoutAsciiCase)
{
    // The first and second name are equal once trimmed and compared without case, and the blank
    // value stands first. A lookup that stopped at the first matching name would therefore answer
    // false for "ScreenConnect GUID".
    const JsonValue fields = J(R"({" screenconnect guid ":"  ","ScreenConnect GUID":"abc",)"
                               R"("Splashtop UUID":"  ","RustDesk ID":12345,"Flag":false,"Obj":{"a":1},)"
                               R"("ÄBC":"x","Zero":0})");
    const struct {
        const char* name;
        bool has;
    } cases[] = {
        {"ScreenConnect GUID", true},        // the blank first match is passed over
        {"  SCREENCONNECT guid\t", true},
        {"Splashtop UUID", false},           // only a blank value
        {"RustDesk ID", true},               // a number's text counts
        {"Zero", true},
        {"Flag", true},                      // "false" is a text that is not blank
        {"Obj", false},                      // an object has no text
        {"äbc", false},                      // only ASCII letters ignore case
        {"ÄBC", true},
        {"Missing", false},
        {"   ", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasFieldValue(&fields, QString::fromUtf8(c.name)), c.has) << c.name;
    // A record without fields is passed as a null pointer, and an array that holds the name as an
    // element has no field of that name. Both count as no value.
    EXPECT_FALSE(HasFieldValue(nullptr, QStringLiteral("ScreenConnect GUID")));
    const JsonValue notObject = J(R"(["ScreenConnect GUID"])");
    EXPECT_FALSE(HasFieldValue(&notObject, QStringLiteral("ScreenConnect GUID")));
}

TEST(RemoteFlags, SetRemoteFlagsTable)
{
    const TRemoteFieldNames names;
    // The flag syncro follows the text of syncro_id: 17 and 0 set it, an empty text and null do
    // not. The flag screenconnect comes from a field or from screenconnect_session in the record
    // itself. Splashtop and rustdesk each have two field names, and either one is enough.
    const struct {
        const char* record;
        const char* fields;  // nullptr: no fields object
        const char* remote;
    } cases[] = {
        {R"({"syncro_id":17})", nullptr,
         R"({"syncro":true,"screenconnect":false,"splashtop":false,"rustdesk":false})"},
        {R"({"syncro_id":0})", "{}", R"({"syncro":true,"screenconnect":false,"splashtop":false,"rustdesk":false})"},
        {R"({"syncro_id":""})", "{}", R"({"syncro":false,"screenconnect":false,"splashtop":false,"rustdesk":false})"},
        {R"({"syncro_id":null,"screenconnect_session":"s-1"})", "{}",
         R"({"syncro":false,"screenconnect":true,"splashtop":false,"rustdesk":false})"},
        {R"({})", R"x({"Splashtop UUID (Syncro link)":"u"})x",
         R"({"syncro":false,"screenconnect":false,"splashtop":true,"rustdesk":false})"},
        {R"({})", R"({"Splashtop UUID":"u","RustDesk Connect":"rustdesk://x"})",
         R"({"syncro":false,"screenconnect":false,"splashtop":true,"rustdesk":true})"},
        {R"({})", R"({"RustDesk ID":"1"})",
         R"({"syncro":false,"screenconnect":false,"splashtop":false,"rustdesk":true})"},
        {R"({})", R"({"ScreenConnect GUID":"g"})",
         R"({"syncro":false,"screenconnect":true,"splashtop":false,"rustdesk":false})"},
    };
    for (const auto& c : cases) {
        JsonValue record = J(c.record);
        // The parsed value must live until SetRemoteFlags returns, because only its address is
        // passed on.
        const JsonValue fields = c.fields ? J(c.fields) : JsonValue();
        SetRemoteFlags(record, c.fields ? &fields : nullptr, names);
        ASSERT_NE(record.Find(u"remote"), nullptr) << c.record;
        EXPECT_EQ(record.Find(u"remote")->ToCompact(), QByteArray(c.remote)) << c.record << " " << c.fields;
    }
}

TEST(RemoteFlags, SetRemoteFlagsReplacesAnOldRemoteAtTheEnd)
{
    // The old "remote" stands first and says false. The result has one "remote", at the end and
    // with all four flags, so the old object is neither merged nor updated in place.
    JsonValue record = J(R"({"remote":{"syncro":false},"id":4,"syncro_id":4})");
    SetRemoteFlags(record, nullptr, TRemoteFieldNames());
    EXPECT_EQ(record.ToCompact(), QByteArray(R"({"id":4,"syncro_id":4,"remote":{"syncro":true,"screenconnect":false,)"
                                             R"("splashtop":false,"rustdesk":false}})"));
}

TEST_F(RemoteFlagsTest, AddRemoteFlagsBuildsFlagsFromFieldNamesOfServerRecords)
{
    // Record 2 has blank names before a usable one, record 4 has no "field_names", and the last
    // two elements are no objects.
    JsonValue answer = J(R"({"computers":[
        {"id":1,"syncro_id":1,"field_names":["ScreenConnect GUID","Warranty"]},
        {"id":2,"syncro_id":2,"field_names":["  ","","RustDesk ID"]},
        {"id":3,"field_names":["ScreenConnect GUID"],"remote":{"syncro":false}},
        {"id":4,"screenconnect_session":"abc"},
        "text", 5]})");
    AddRemoteFlags(answer);
    const JsonValue& c = *answer.Find(u"computers");
    // Comparing the whole record shows that "field_names" is removed once the flags are built and
    // that "Warranty" leaves no trace.
    EXPECT_EQ(c.At(0).ToCompact(), QByteArray(R"({"id":1,"syncro_id":1,"remote":{"syncro":true,"screenconnect":true,)"
                                              R"("splashtop":false,"rustdesk":false}})"));
    EXPECT_EQ(c.At(1).Find(u"remote")->ToCompact(),
              QByteArray(R"({"syncro":true,"screenconnect":false,"splashtop":false,"rustdesk":true})"));
    EXPECT_EQ(c.At(1).Find(u"field_names"), nullptr);
    // A record that has "remote" keeps it and its "field_names".
    EXPECT_EQ(c.At(2).ToCompact(),
              QByteArray(R"({"id":3,"field_names":["ScreenConnect GUID"],"remote":{"syncro":false}})"));
    EXPECT_EQ(c.At(3).Find(u"remote")->ToCompact(),
              QByteArray(R"({"syncro":false,"screenconnect":true,"splashtop":false,"rustdesk":false})"));
    EXPECT_EQ(c.At(4).Text(), QStringLiteral("text"));
    EXPECT_EQ(c.At(5).Text(), QStringLiteral("5"));

    // "computers" is an object here, not a list, so the answer must come back unchanged.
    JsonValue noList = J(R"({"customers":3,"computers":{"id":1}})");
    const QByteArray before = noList.ToCompact();
    AddRemoteFlags(noList);
    EXPECT_EQ(noList.ToCompact(), before);
}

TEST_F(RemoteFlagsTest, FieldNamesComeFromTheRemoteSectionOfTheSettings)
{
    // Section and key are found without regard to letter case. A key that is missing keeps its
    // default name, but a key with an empty value, like FieldRustDeskId, gives an empty name.
    WriteSettings("[Server]\nMode=Standalone\n[remote]\nfieldscreenconnect = Control GUID\nFieldRustDeskId=\n");
    const TRemoteFieldNames names = ReadRemoteFieldNames();
    EXPECT_EQ(names.ScreenConnect, QStringLiteral("Control GUID"));
    EXPECT_EQ(names.Splashtop, QStringLiteral("Splashtop UUID"));
    EXPECT_EQ(names.RustDeskConnect, QStringLiteral("RustDesk Connect"));
    EXPECT_EQ(names.RustDeskId, QString());

    // "control guid" matches the configured name, so screenconnect is true. "RustDesk ID" no
    // longer counts, because the empty setting took that name away.
    JsonValue answer = J(R"({"computers":[{"field_names":["control guid","ScreenConnect GUID","RustDesk ID"]}]})");
    AddRemoteFlags(answer);
    EXPECT_EQ(answer.Find(u"computers")->At(0).Find(u"remote")->ToCompact(),
              QByteArray(R"({"syncro":false,"screenconnect":true,"splashtop":false,"rustdesk":false})"));
}

TEST_F(RemoteFlagsTest, UnreadableSettingsKeepTheDefaults)
{
    QDir().mkpath(Env.ConfigFolder() + QStringLiteral("/settings.ini"));  // a folder cannot be read as a file
    const TRemoteFieldNames names = ReadRemoteFieldNames();
    // A failed read must end like a missing key, with the default names, and not like an empty
    // value, which would switch the lookup off.
    EXPECT_EQ(names.ScreenConnect, QStringLiteral("ScreenConnect GUID"));
    EXPECT_EQ(names.RustDeskId, QStringLiteral("RustDesk ID"));
}
