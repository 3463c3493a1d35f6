/*
 * Checks the two files behind the ScreenConnect store, one for machines and one for links, and the
 * copies held in memory. Saves change the memory and write the file, while reads load a file once
 * and then answer from memory, so a test calls NewRun to prove that something really reached the
 * disk. Further tests cover merging a fresh fetch into the stored machines, judging whether a
 * fetch lacks too much, and files that are damaged or cannot be read. The clock and the log path
 * are set by the fixture, which makes time stamps and log texts predictable.
 */
#include "sources/ScreenConnectStore.h"

#include "core/Basics.h"
#include "platform/DateTime.h"
#include "platform/Env.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::ReadFileBytes;
using pelidor::test::WriteFileBytes;

namespace {

// Without a name the key serves as the name, so a machine made here never has an empty name unless
// its key is empty too.
JsonValue Machine(const QString& key, const QString& name = QString())
{
    JsonValue m = JsonValue::Object();
    m.Add(QStringLiteral("key"), JsonValue::String(key));
    m.Add(QStringLiteral("name"), JsonValue::String(name.isEmpty() ? key : name));
    return m;
}

JsonValue Machines(const QStringList& keys, const QString& name = QString())
{
    JsonValue a = JsonValue::Array();
    for (const QString& key : keys)
        a.Append(Machine(key, name));
    return a;
}

// Keys count up from the given start, so two calls with the same start overlap: 20 stored and 9
// fresh keys share id:m0 to id:m8.
QStringList NumberedKeys(int count, int from = 0)
{
    QStringList keys;
    for (int i = from; i < from + count; ++i)
        keys.append(QStringLiteral("id:m%1").arg(i));
    return keys;
}

// Gives each machine as key=name, which lets one comparison cover order, keys and which version
// survived. A null array gives an empty list, the same as an array without machines.
QStringList KeysOf(const JsonValue* machines)
{
    QStringList keys;
    for (int i = 0; machines && i < machines->Count(); ++i)
        keys.append(JStr(machines->At(i), u"key") + QLatin1Char('=') + JStr(machines->At(i), u"name"));
    return keys;
}

class ScreenConnectStoreTest : public test::EnvTest {
protected:
    // FClock is declared before FScope and so exists when FScope takes it. The settings folder is
    // made here because tests write files into it directly, before any save could make it.
    ScreenConnectStoreTest() : FClock(std::make_shared<test::ManualClock>()), FScope(FClock)
    {
        pelidor::testing::ResetScreenConnectStores();
        QDir().mkpath(Env::AppConfigFolder());
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
    }
    ~ScreenConnectStoreTest() override
    {
        // The log path leads into this test's own folder, so it is cleared before the base class
        // ends and no later message goes there.
        SetLogPath(QString());
        pelidor::testing::ResetScreenConnectStores();
    }
    QString Log() const { return QString::fromUtf8(ReadFileBytes(Env.Path(QStringLiteral("pelidor.log")))); }
    // Forgets the memory so that the next use reads the files again, as a new run would.
    static void NewRun() { pelidor::testing::ResetScreenConnectStores(); }

    std::shared_ptr<test::ManualClock> FClock;
    test::ClockScope FScope;
};

TEST_F(ScreenConnectStoreTest, SavesCompactAsciiWithByteOrderMarkAndReadsItBack)
{
    JsonValue machines = JsonValue::Array();
    machines.Append(Machine(QStringLiteral("id:1"), QString::fromUtf8("Caf\xC3\xA9 PC")));
    SaveScreenConnectMachines(std::move(machines));

    const QString fileName = Env.ConfigFolder() + QStringLiteral("/screenconnect.json");
    EXPECT_EQ(ScreenConnectMachinesFileName(), fileName);
    // Taken after the save, so the expected stamp relies on the manual clock still giving the same
    // moment.
    const QString stamp = IsoLocalText(FClock->Now());
    EXPECT_EQ(ReadFileBytes(fileName), "\xEF\xBB\xBF{\"imported_at\":\"" + stamp.toUtf8()
                                           + "\",\"machines\":[{\"key\":\"id:1\",\"name\":\"Caf\\u00E9 PC\"}]}");

    NewRun();
    EXPECT_EQ(ScreenConnectImportedAt(), stamp);
    EXPECT_EQ(KeysOf(StoredScreenConnectMachines()), QStringList{QString::fromUtf8("id:1=Caf\xC3\xA9 PC")});
}

TEST_F(ScreenConnectStoreTest, NoFileMeansNoMachinesAndNoLog)
{
    EXPECT_EQ(StoredScreenConnectMachines(), nullptr);
    EXPECT_EQ(ScreenConnectImportedAt(), QString());
    EXPECT_EQ(ScreenConnectLinks().Count(), 0);
    EXPECT_EQ(Log(), QString());
}

// Stored machines keep their places and new ones go to the end: four stored, one removed and two
// appended make five. Removal ignores case, but replacement does not, so id:D is added beside
// id:d. A key in both the fresh and the removal list stays, at its stored place.
TEST_F(ScreenConnectStoreTest, MergeKeepsStoredOrderReplacesAndAppends)
{
    SaveScreenConnectMachines(Machines({QStringLiteral("id:a"), QStringLiteral("id:b"), QStringLiteral("id:c"),
                                        QStringLiteral("id:d")},
                                       QStringLiteral("old")));
    JsonValue fresh = Machines({QStringLiteral("id:new"), QStringLiteral("id:c"), QStringLiteral("id:D")}, QStringLiteral("fresh"));
    // "ID:B" removes id:b (case ignored); id:c is removed too but comes back in its fresh version.
    MergeScreenConnectMachines(&fresh, {QStringLiteral("ID:B"), QStringLiteral("id:c")});
    EXPECT_EQ(KeysOf(StoredScreenConnectMachines()),
              (QStringList{QStringLiteral("id:a=old"), QStringLiteral("id:c=fresh"), QStringLiteral("id:d=old"),
                           QStringLiteral("id:new=fresh"), QStringLiteral("id:D=fresh")}));
    EXPECT_EQ(fresh.Count(), 3);  // the fresh array stays the caller's and unchanged

    NewRun();
    EXPECT_EQ(StoredScreenConnectMachines()->Count(), 5);
}

struct MissCase {
    int Stored;
    int Fresh;      // fresh machines id:m0 .. id:m<Fresh-1>; -1: no fresh array
    bool Expected;
    // The number of stored keys that the fresh array lacks. It is expected to be right even when
    // the result is false.
    int Missing;
};

class ScreenConnectMissTest : public ScreenConnectStoreTest, public ::testing::WithParamInterface<MissCase> {};

TEST_P(ScreenConnectMissTest, RefusesAReadThatLacksMostMachines)
{
    const MissCase c = GetParam();
    if (c.Stored > 0)
        SaveScreenConnectMachines(Machines(NumberedKeys(c.Stored)));
    JsonValue fresh = Machines(NumberedKeys(std::max(c.Fresh, 0)));
    // Starts at a value no count can have, so a call that leaves it unset fails the check below.
    int missing = -1;
    EXPECT_EQ(MissesManyMachines(c.Fresh < 0 ? nullptr : &fresh, missing), c.Expected);
    EXPECT_EQ(missing, c.Missing);
}

// The limit is more than half of the stored machines, and 20 stored are enough to judge while 19
// are not. A null fetch counts as lacking every stored machine.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenConnectMissTest,
                         ::testing::Values(MissCase{20, 9, true, 11},    // 11 of 20 missing
                                           MissCase{20, 10, false, 10},  // exactly half
                                           MissCase{19, 0, false, 19},   // too few stored to judge
                                           MissCase{20, -1, true, 20},
                                           MissCase{0, 5, false, 0}));

// Ids are compared without regard to case, come back as lower-case id: keys, and an empty id is
// skipped. One host: key or one entry that is no object means the fetch is not keyed by session,
// and then nothing is reported missing. An empty array differs from null: it is a fetch that found
// none, so both ids are missing.
TEST(ScreenConnectMissingSessionKeys, OnlyForFetchesKeyedBySession)
{
    const JsonValue byId = Machines({QStringLiteral("id:aa-1")});
    const JsonValue mixed = Machines({QStringLiteral("id:aa-1"), QStringLiteral("host:pc|pc")});
    JsonValue withNumber = Machines({QStringLiteral("id:aa-1")});
    withNumber.Append(JsonValue::Number(qint64(1)));
    const QStringList ids{QStringLiteral("AA-1"), QStringLiteral("Bb-2"), QString()};

    EXPECT_EQ(MissingSessionKeys(ids, &byId), QStringList{QStringLiteral("id:bb-2")});
    EXPECT_EQ(MissingSessionKeys(ids, &mixed), QStringList());
    EXPECT_EQ(MissingSessionKeys(ids, &withNumber), QStringList());
    EXPECT_EQ(MissingSessionKeys(ids, nullptr), QStringList());
    const JsonValue none = JsonValue::Array();
    EXPECT_EQ(MissingSessionKeys(ids, &none), (QStringList{QStringLiteral("id:aa-1"), QStringLiteral("id:bb-2")}));
}

// Saving the same link twice leaves one entry, and an empty value takes the entry out of the file
// instead of storing an empty text.
TEST_F(ScreenConnectStoreTest, LinksAreSetReplacedAndRemoved)
{
    SaveScreenConnectLink(QStringLiteral("id:a"), QStringLiteral("separate"));
    SaveScreenConnectLink(QStringLiteral("id:a"), QStringLiteral("separate"));
    SaveScreenConnectLink(QStringLiteral("id:b"), QStringLiteral("42"));
    SaveScreenConnectLink(QStringLiteral("id:c"), QStringLiteral("7"));
    SaveScreenConnectLink(QStringLiteral("id:c"), QString());
    EXPECT_EQ(ReadFileBytes(ScreenConnectLinksFileName()),
              "\xEF\xBB\xBF{\"links\":{\"id:a\":\"separate\",\"id:b\":\"42\"}}");

    NewRun();
    EXPECT_EQ(ScreenConnectLinkOf(QStringLiteral("id:b")), QStringLiteral("42"));
    EXPECT_EQ(ScreenConnectLinkOf(QStringLiteral("id:c")), QString());
}

TEST_F(ScreenConnectStoreTest, AFileOfAnotherShapeIsIgnoredButKeptAside)
{
    // This is valid JSON, but the store expects an object with a machines member at the top, so
    // the array counts as no data.
    const QByteArray arrayTop = "[{\"key\":\"id:1\"}]";
    WriteFileBytes(ScreenConnectMachinesFileName(), arrayTop);
    EXPECT_EQ(StoredScreenConnectMachines(), nullptr);
    EXPECT_EQ(ReadFileBytes(ScreenConnectMachinesFileName() + QStringLiteral(".bad")), arrayTop);
    EXPECT_TRUE(Log().contains(QStringLiteral("Reading screenconnect.json: the file holds no ScreenConnect data; a copy was kept as screenconnect.json.bad")));

    // A later save writes the new machines; the old content survives in the copy.
    SaveScreenConnectMachines(Machines({QStringLiteral("id:2")}));
    EXPECT_EQ(ReadFileBytes(ScreenConnectMachinesFileName() + QStringLiteral(".bad")), arrayTop);
}

TEST_F(ScreenConnectStoreTest, ABrokenLinksFileIsKeptBeforeTheNextLinkIsSaved)
{
    // The text breaks off inside the object. Nothing is rescued from it: id:a reads as unlinked,
    // and the next save writes id:b alone.
    const QByteArray broken = "\xEF\xBB\xBF{\"links\":{\"id:a\":\"separate\",";
    WriteFileBytes(ScreenConnectLinksFileName(), broken);
    EXPECT_EQ(ScreenConnectLinkOf(QStringLiteral("id:a")), QString());
    SaveScreenConnectLink(QStringLiteral("id:b"), QStringLiteral("separate"));
    EXPECT_EQ(ReadFileBytes(ScreenConnectLinksFileName() + QStringLiteral(".bad")), broken);
    EXPECT_EQ(ReadFileBytes(ScreenConnectLinksFileName()), "\xEF\xBB\xBF{\"links\":{\"id:b\":\"separate\"}}");
}

TEST_F(ScreenConnectStoreTest, AFileThatCannotBeReadIsNotWrittenOver)
{
    // A folder in place of the file: it exists but cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(ScreenConnectMachinesFileName()));
    EXPECT_EQ(StoredScreenConnectMachines(), nullptr);
    EXPECT_TRUE(Log().contains(QStringLiteral("Reading screenconnect.json: Could not read"))) << Log().toStdString();
    try {
        // The failed read above is remembered, and the save refuses to replace content it never
        // saw. The memory is changed before that refusal, which is why the machine is there
        // afterwards.
        SaveScreenConnectMachines(Machines({QStringLiteral("id:1")}));
        FAIL() << "expected EFileError";
    } catch (const EFileError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("screenconnect.json could not be read (")));
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("), so it is not written over in this run.")));
    }
    // The memory has changed as a save would change it.
    EXPECT_EQ(StoredScreenConnectMachines()->Count(), 1);
}

TEST_F(ScreenConnectStoreTest, SaveErrorsReachTheCaller)
{
    // The settings folder cannot be made: a file stands in its way.
    QDir(Env::AppConfigFolder()).removeRecursively();
    // The fixture has made this folder, so it has to go before a file can take its path.
    WriteFileBytes(Env::AppConfigFolder(), "x");
    EXPECT_THROW(SaveScreenConnectLink(QStringLiteral("id:a"), QStringLiteral("separate")), EFileError);
    // The link is set in memory before the file is written, so it holds for this run although the
    // write failed.
    EXPECT_EQ(ScreenConnectLinkOf(QStringLiteral("id:a")), QStringLiteral("separate"));
}

}  // namespace
