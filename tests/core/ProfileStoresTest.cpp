#include "core/ProfileStores.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/ServerState.h"
#include "core/Profile.h"
#include "fixtures/SettingsFixture.h"
#include "platform/DateTime.h"
#include "platform/Json.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <mutex>
#include <thread>

using namespace pelidor;
using namespace pelidor::test;

namespace {

const QString kKey = QStringLiteral("key-7f3a9c41");

QStringList Collections(const QString& text)
{
    TDocProfile profile;
    profile.FromText(text);
    return CollectionNames(profile);
}

class ProfileStoreTest : public EnvTest {
protected:
    void SetUp() override
    {
        pelidor::testing::ResetServerState();
        SetSignedInName(QString());
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
        Link.Active = true;
        Link.Url = Server.BaseUrl();
        Link.Token = kKey;
        LocalFolder = Env.Path(QStringLiteral("profiles"));
    }
    void TearDown() override
    {
        SetLogPath(QString());
        SetSignedInName(QString());
        pelidor::testing::ResetServerState();
    }

    std::unique_ptr<TServerStore> Store(const QString& name = QStringLiteral("documents"))
    {
        return std::make_unique<TServerStore>(Link, name, LocalFolder,
                                              name == QLatin1String("apps") ? kAppsFileName : kProfileFileName);
    }
    QString CopyPath(const QString& name = QStringLiteral("documents")) const
    {
        return Env.DataFolder() + QStringLiteral("/server/") + name + QStringLiteral(".json");
    }
    JsonValue Copy(const QString& name = QStringLiteral("documents")) const
    {
        return JsonValue::Parse(ReadFileBytes(CopyPath(name)));
    }
    void WriteCopy(const QString& server, bool notUploaded, const QString& text, const QString& name = QStringLiteral("documents"))
    {
        QDir().mkpath(QFileInfo(CopyPath(name)).path());
        JsonValue o = JsonValue::Object();
        o.Add(QStringLiteral("server"), JsonValue::String(server));
        o.Add(QStringLiteral("version"), JsonValue::Number(qint64(3)));
        o.Add(QStringLiteral("updated_at"), JsonValue::String(QStringLiteral("2026-01-02T03:04:05.000Z")));
        o.Add(QStringLiteral("not_uploaded"), JsonValue::Bool(notUploaded));
        o.Add(QStringLiteral("text"), JsonValue::String(text));
        WriteFileBytes(CopyPath(name), QByteArray("\xEF\xBB\xBF") + o.ToCompact());
    }
    QString Log() const { return QString::fromUtf8(ReadFileBytes(Env.Path(QStringLiteral("pelidor.log")))); }

    template <class E, class F>
    QString Raised(F call)
    {
        try {
            call();
        } catch (const E& e) {
            return e.Message();
        }
        ADD_FAILURE() << "nothing raised";
        return {};
    }

    FixtureServer Server;
    SettingsFixture Fake{Server};
    TServerLink Link;
    QString LocalFolder;
};

double Days(const char* iso)
{
    QDateTime when;
    EXPECT_TRUE(ParseIso8601(QString::fromLatin1(iso), when)) << iso;
    return DaysFromDateTime(when);
}

}  // namespace

// ---- local store -------------------------------------------------------------------

TEST_F(ProfileStoreTest, LocalStoreLoadsSavesAndReplacesWhole)
{
    const QString folder = Env.Path(QStringLiteral("a/b"));
    TMockBackendStore store(folder);
    EXPECT_EQ(store.Where(), folder + QStringLiteral("/pelidor-profile.json"));
    EXPECT_FALSE(store.OnServer());
    QString text = QStringLiteral("stale");
    EXPECT_FALSE(store.Load(text));
    EXPECT_EQ(text, QString());
    EXPECT_EQ(store.ChangedAt(), 0);

    store.Save(QStringLiteral("{\"roots\":[\"J\u00F6rg\"]}"));
    EXPECT_EQ(ReadFileBytes(store.Where()), QByteArray("\xEF\xBB\xBF{\"roots\":[\"J\xC3\xB6rg\"]}"));
    ASSERT_TRUE(store.Load(text));
    EXPECT_EQ(text, QStringLiteral("{\"roots\":[\"J\u00F6rg\"]}"));
    EXPECT_GT(store.ChangedAt(), 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("pelidor-profile.json")});

    WriteFileBytes(store.Where(), QByteArray());
    EXPECT_TRUE(store.Load(text));  // an empty file is a profile with no text
    EXPECT_EQ(text, QString());

    // A folder that cannot be made: the error reaches the caller, nothing else changes.
    WriteFileBytes(Env.Path(QStringLiteral("blocker")), "x");
    TMockBackendStore blocked(Env.Path(QStringLiteral("blocker/sub")), kAppsFileName);
    const QString message = Raised<EFileError>([&] { blocked.Save(QStringLiteral("{}")); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("could not create the folder"))) << message.toStdString();
    EXPECT_EQ(ReadFileBytes(Env.Path(QStringLiteral("blocker"))), QByteArray("x"));
}

TEST_F(ProfileStoreTest, FactoryFollowsTheServerLink)
{
    SetServerLink(true, QStringLiteral("   "), QStringLiteral("tok"));
    EXPECT_FALSE(GetServerLink().Active);
    IProfileStorePtr store = MakeProfileStore(QStringLiteral("documents"), LocalFolder, kProfileFileName);
    EXPECT_FALSE(store->OnServer());
    EXPECT_EQ(store->Where(), LocalFolder + QStringLiteral("/pelidor-profile.json"));

    SetServerLink(true, QStringLiteral(" ") + Server.BaseUrl() + QStringLiteral(" "), QStringLiteral(" tok "));
    store = MakeProfileStore(QStringLiteral("documents"), LocalFolder, kProfileFileName);
    EXPECT_TRUE(store->OnServer());
    SetSignedInName(QStringLiteral("Ann Tech"));
    EXPECT_EQ(store->Where(), QStringLiteral("the Pelidorion server (signed in as Ann Tech)"));
}

// ---- server store ------------------------------------------------------------------

TEST_F(ProfileStoreTest, LoadTakesTheServerTextAndKeepsACopy)
{
    Fake.Put(QStringLiteral("documents"), QStringLiteral("{\"v\":\"server \u00E9\"}"));
    auto store = Store();
    QString text;
    ASSERT_TRUE(store->Load(text));
    EXPECT_EQ(text, QStringLiteral("{\"v\":\"server \u00E9\"}"));
    EXPECT_FALSE(store->Offline());

    const QByteArray bytes = ReadFileBytes(CopyPath());
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF{\"server\":"));
    EXPECT_TRUE(bytes.contains("server \\u00E9"));  // compact ASCII
    const JsonValue copy = Copy();
    ASSERT_EQ(copy.Count(), 5);
    const QStringList names{QStringLiteral("server"), QStringLiteral("version"), QStringLiteral("updated_at"),
                            QStringLiteral("not_uploaded"), QStringLiteral("text")};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(copy.NameAt(i), names[i]);
    EXPECT_EQ(JStr(copy, u"server"), Server.BaseUrl());
    EXPECT_EQ(JInt(copy, u"version"), 1);
    EXPECT_EQ(Days(JStr(copy, u"updated_at").toLatin1().constData()), Days("2026-03-14T10:01:00Z"));
    EXPECT_FALSE(JBool(copy, u"not_uploaded"));

    // Blanks only: loaded, but no profile.
    Fake.Put(QStringLiteral("documents"), QStringLiteral("  \n"));
    EXPECT_FALSE(store->Load(text));
    EXPECT_EQ(text, QStringLiteral("  \n"));
}

TEST_F(ProfileStoreTest, FirstUseUploadsThisComputersFileOnce)
{
    QDir().mkpath(LocalFolder);
    WriteFileBytes(LocalFolder + QStringLiteral("/pelidor-profile.json"), "\xEF\xBB\xBF{\"local\":1}");
    auto store = Store();
    QString text;
    ASSERT_TRUE(store->Load(text));
    EXPECT_EQ(text, QStringLiteral("{\"local\":1}"));
    EXPECT_EQ(Fake.Get(QStringLiteral("documents")).Text, QStringLiteral("{\"local\":1}"));
    EXPECT_EQ(JStr(Copy(), u"text"), QStringLiteral("{\"local\":1}"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Server: uploaded this computer's documents settings once.")));

    // The next load reads the server's text; nothing is uploaded again.
    ASSERT_TRUE(Store()->Load(text));
    EXPECT_EQ(Fake.Puts(QStringLiteral("documents")), 1);

    // Nothing here and nothing there: loaded, empty.
    auto apps = Store(QStringLiteral("apps"));
    EXPECT_FALSE(apps->Load(text));
    EXPECT_EQ(text, QString());
    apps->Save(QStringLiteral("{\"apps\":[]}"));  // loaded, so it may save
    EXPECT_EQ(Fake.Get(QStringLiteral("apps")).Text, QStringLiteral("{\"apps\":[]}"));
}

TEST_F(ProfileStoreTest, OfflineThenBackOnline)
{
    Fake.Put(QStringLiteral("documents"), QStringLiteral("{\"v\":1}"));
    Fake.Offline = true;
    QString text;

    // Unreachable without a copy: an error, and no saving.
    auto first = Store();
    EXPECT_EQ(Raised<EProfileStore>([&] { first->Load(text); }),
              QStringLiteral("the Pelidorion server cannot be reached and this computer has no copy of your settings yet"));
    EXPECT_EQ(Raised<EProfileStore>([&] { first->Save(QStringLiteral("{}")); }),
              QStringLiteral("your settings have not been read from the server yet"));
    EXPECT_FALSE(QFileInfo::exists(CopyPath()));

    // Online once: the copy is made.
    Fake.Offline = false;
    ASSERT_TRUE(Store()->Load(text));

    // Offline with a copy: the copy's text, and a save stays on this computer.
    Fake.Offline = true;
    auto store = Store();
    ASSERT_TRUE(store->Load(text));
    EXPECT_EQ(text, QStringLiteral("{\"v\":1}"));
    EXPECT_TRUE(store->Offline());
    EXPECT_EQ(store->Where(), QStringLiteral("the Pelidorion server, using the copy on this computer until the server can be reached"));
    store->Save(QStringLiteral("{\"v\":\"offline\"}"));
    JsonValue copy = Copy();
    EXPECT_TRUE(JBool(copy, u"not_uploaded"));
    EXPECT_EQ(JStr(copy, u"text"), QStringLiteral("{\"v\":\"offline\"}"));
    EXPECT_EQ(JInt(copy, u"version"), 1);  // the version known so far
    EXPECT_EQ(NotUploadedText(), QString());  // the current link is not this server's
    SetServerLink(true, Link.Url, Link.Token);
    EXPECT_EQ(NotUploadedText(), QStringLiteral("Documents"));
    EXPECT_EQ(store->ChangedAt(), Days("2026-03-14T10:01:00Z"));  // the push fails: the copy's time

    // Back online: the change made here goes up on the version it was built on.
    Fake.Offline = false;
    auto later = Store();
    ASSERT_TRUE(later->Load(text));
    EXPECT_EQ(text, QStringLiteral("{\"v\":\"offline\"}"));
    EXPECT_EQ(Fake.Get(QStringLiteral("documents")).Text, QStringLiteral("{\"v\":\"offline\"}"));
    EXPECT_EQ(Fake.PutBases(QStringLiteral("documents")), QList<qint64>{1});
    copy = Copy();
    EXPECT_FALSE(JBool(copy, u"not_uploaded"));
    EXPECT_EQ(JInt(copy, u"version"), 2);
    EXPECT_FALSE(later->Offline());
    EXPECT_EQ(NotUploadedText(), QString());
}

TEST_F(ProfileStoreTest, ChangedAtUploadsPendingChangesOrAsksTheList)
{
    Fake.Put(QStringLiteral("documents"), QStringLiteral("{\"v\":1}"));
    auto store = Store();
    QString text;
    ASSERT_TRUE(store->Load(text));

    // Another computer saves: the list reports the newer time (name in other case), and
    // the caller reads it.
    Fake.Put(QStringLiteral("documents"), QStringLiteral("{\"v\":2}"));
    EXPECT_EQ(store->ChangedAt(), Days("2026-03-14T10:02:00Z"));
    ASSERT_TRUE(store->Load(text));

    // A pending change is uploaded by the check.
    Fake.Offline = true;
    store->Save(QStringLiteral("{\"v\":\"mine\"}"));
    EXPECT_TRUE(store->Offline());
    Fake.Offline = false;
    EXPECT_EQ(store->ChangedAt(), Days("2026-03-14T10:03:00Z"));
    EXPECT_EQ(Fake.Get(QStringLiteral("documents")).Text, QStringLiteral("{\"v\":\"mine\"}"));
    EXPECT_FALSE(JBool(Copy(), u"not_uploaded"));
    EXPECT_FALSE(store->Offline());

    // No entry for the name: the copy's time; unreachable: the copy's time, offline.
    auto apps = Store(QStringLiteral("apps"));
    EXPECT_EQ(apps->ChangedAt(), 0);
    Fake.Offline = true;
    EXPECT_EQ(store->ChangedAt(), Days("2026-03-14T10:03:00Z"));
    EXPECT_TRUE(store->Offline());
}

TEST_F(ProfileStoreTest, ACopyForAnotherServer)
{
    Fake.Put(QStringLiteral("documents"), QStringLiteral("{\"v\":\"server\"}"));
    QString text;

    // The same address in other letter case is the same server.
    WriteCopy(Link.Url.toUpper(), false, QStringLiteral("{\"v\":\"copy\"}"));
    Fake.Offline = true;
    ASSERT_TRUE(Store()->Load(text));
    EXPECT_EQ(text, QStringLiteral("{\"v\":\"copy\"}"));

    // Another address: no copy here.
    WriteCopy(QStringLiteral("https://old.example"), false, QStringLiteral("{\"v\":\"old\"}"));
    EXPECT_THROW(Store()->Load(text), EProfileStore);

    // Written over once nothing of it is pending...
    Fake.Offline = false;
    ASSERT_TRUE(Store()->Load(text));
    EXPECT_EQ(text, QStringLiteral("{\"v\":\"server\"}"));
    EXPECT_FALSE(QFileInfo::exists(CopyPath() + QStringLiteral(".bad")));

    // ...but changes the other server never accepted are kept aside first.
    WriteCopy(QStringLiteral("https://old.example"), true, QStringLiteral("{\"v\":\"pending for old\"}"));
    ASSERT_TRUE(Store()->Load(text));
    EXPECT_EQ(text, QStringLiteral("{\"v\":\"server\"}"));
    const JsonValue aside = JsonValue::Parse(ReadFileBytes(CopyPath() + QStringLiteral(".bad")));
    EXPECT_EQ(JStr(aside, u"text"), QStringLiteral("{\"v\":\"pending for old\"}"));
    EXPECT_EQ(JStr(Copy(), u"server"), Link.Url);
    EXPECT_TRUE(Log().contains(QStringLiteral("held changes not yet uploaded to https://old.example")));

    // A copy that is not JSON counts as none and is kept aside too.
    WriteFileBytes(CopyPath(), "{broken");
    ASSERT_TRUE(Store()->Load(text));
    EXPECT_EQ(ReadFileBytes(CopyPath() + QStringLiteral(".bad")), QByteArray("{broken"));
}

TEST_F(ProfileStoreTest, ARefusedSaveIsLoggedToldAndNotPushedAgainAndAgain)
{
    Fake.Put(QStringLiteral("documents"), QStringLiteral("{\"v\":1}"));
    auto store = Store();
    QString text;
    ASSERT_TRUE(store->Load(text));

    Fake.Refuse = 413;
    try {
        store->Save(QStringLiteral("{\"v\":\"huge\"}"));
        ADD_FAILURE() << "no refusal";
    } catch (const EPelidorApi& e) {
        EXPECT_EQ(e.StatusCode, 413);
    }
    const JsonValue copy = Copy();
    EXPECT_EQ(copy.Count(), 5);  // the copy's own members only
    EXPECT_TRUE(JBool(copy, u"not_uploaded"));
    EXPECT_EQ(JStr(copy, u"text"), QStringLiteral("{\"v\":\"huge\"}"));
    const QStringList logged = Log().split(QStringLiteral("\r\n")).filter(QStringLiteral("could not upload"));
    ASSERT_EQ(logged.size(), 1) << Log().toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("Server: could not upload the documents settings: ")));
    EXPECT_TRUE(logged[0].contains(QStringLiteral("413")));
    EXPECT_FALSE(Log().contains(kKey));
    EXPECT_EQ(Fake.Puts(QStringLiteral("documents")), 1);

    // The periodic check keeps the change here without sending it again.
    EXPECT_EQ(store->ChangedAt(), Days("2026-03-14T10:01:00Z"));
    EXPECT_EQ(store->ChangedAt(), Days("2026-03-14T10:01:00Z"));
    EXPECT_EQ(Fake.Puts(QStringLiteral("documents")), 1);
    EXPECT_EQ(NotUploadedText(), QString());
    SetServerLink(true, Link.Url, Link.Token);
    EXPECT_EQ(NotUploadedText(), QStringLiteral("Documents"));

    // The next start tries once more, keeps the change here and logs the refusal again.
    auto again = Store();
    ASSERT_TRUE(again->Load(text));
    EXPECT_EQ(text, QStringLiteral("{\"v\":\"huge\"}"));
    again->ChangedAt();
    EXPECT_EQ(Fake.Puts(QStringLiteral("documents")), 2);
    EXPECT_EQ(Log().count(QStringLiteral("could not upload the documents settings")), 2);

    // The next save tries again.
    Fake.Refuse = 0;
    again->Save(QStringLiteral("{\"v\":\"smaller\"}"));
    EXPECT_EQ(Fake.Get(QStringLiteral("documents")).Text, QStringLiteral("{\"v\":\"smaller\"}"));
    EXPECT_FALSE(JBool(Copy(), u"not_uploaded"));
}

// The API key was replaced (or turned away) while a change waited: the change goes up once
// the server takes a key again, joined with what the other computer saved meanwhile.
TEST_F(ProfileStoreTest, AChangeRefusedForTheKeyIsSentOnceTheKeyIsTaken)
{
    struct Case {
        const char* Name;
        int Refusal;
        bool Connect;  // a new store with the new key; else the same store, its key taken again
        QList<qint64> Bases;
    };
    const Case cases[] = {
        {"key replaced, Connect with the new one", 401, true, {1, 2}},
        {"key turned away, then taken again", 403, false, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FixtureServer server;
        SettingsFixture settings(server);
        const TServerLink link{true, server.BaseUrl(), kKey};
        const QString documents = QStringLiteral("documents");
        QFile::remove(CopyPath());
        QFile::remove(Env.Path(QStringLiteral("pelidor.log")));

        settings.Put(documents, ProfileWithCollections({QStringLiteral("Shared")}));
        auto store = std::make_unique<TServerStore>(link, documents, LocalFolder, kProfileFileName);
        QString text;
        ASSERT_TRUE(store->Load(text));

        settings.SetKey(QStringLiteral("new-key-55d0e2"), c.Refusal);
        try {
            store->Save(ProfileWithCollections({QStringLiteral("Shared"), QStringLiteral("Mine")}));
            ADD_FAILURE() << "the save was not refused";
        } catch (const EPelidorApi& e) {
            EXPECT_EQ(e.StatusCode, c.Refusal);
        }
        EXPECT_TRUE(JBool(Copy(), u"not_uploaded"));
        EXPECT_EQ(Copy().Count(), 5);
        EXPECT_TRUE(Log().contains(QStringLiteral("Server: could not upload the documents settings: ")));
        EXPECT_FALSE(Log().contains(kKey));
        EXPECT_FALSE(Log().contains(QStringLiteral("new-key-55d0e2")));

        // Meanwhile the other computer saves a collection; checks with a refused key send nothing.
        settings.Put(documents, ProfileWithCollections({QStringLiteral("Shared"), QStringLiteral("FromOtherPC")}));
        store->ChangedAt();
        EXPECT_EQ(settings.Puts(documents), 1);

        if (c.Connect) {
            const TServerLink connected{true, server.BaseUrl(), QStringLiteral("new-key-55d0e2")};
            store = std::make_unique<TServerStore>(connected, documents, LocalFolder, kProfileFileName);
        } else {
            settings.SetKey(kKey);
            EXPECT_GT(store->ChangedAt(), 0);
        }
        ASSERT_TRUE(store->Load(text));
        const QStringList all{QStringLiteral("Shared"), QStringLiteral("Mine"), QStringLiteral("FromOtherPC")};
        EXPECT_EQ(Collections(settings.Get(documents).Text), all);
        EXPECT_EQ(Collections(text), all);
        EXPECT_FALSE(JBool(Copy(), u"not_uploaded"));
        EXPECT_EQ(settings.PutBases(documents), c.Bases);
    }
}

// A save on an older version than the server's joins the two by their ids: what the other
// computer added stays, what it removed stays removed, and what was changed here goes up.
TEST_F(ProfileStoreTest, ANewerVersionOnTheServerIsJoinedNotWrittenOver)
{
    const QString documents = QStringLiteral("documents");
    Fake.Put(documents, ProfileWithCollections({QStringLiteral("Shared"), QStringLiteral("Old")}));
    auto store = Store();
    QString text;
    ASSERT_TRUE(store->Load(text));
    EXPECT_FALSE(store->ReloadNeeded());

    Fake.Put(documents, ProfileWithCollections({QStringLiteral("Shared"), QStringLiteral("FromOtherPC")}));
    store->Save(ProfileWithCollections({QStringLiteral("Shared"), QStringLiteral("Old"), QStringLiteral("Mine")}));
    EXPECT_EQ(Collections(Fake.Get(documents).Text),
              (QStringList{QStringLiteral("Shared"), QStringLiteral("Mine"), QStringLiteral("FromOtherPC")}));
    EXPECT_TRUE(store->ReloadNeeded());
    EXPECT_EQ(Fake.PutBases(documents), (QList<qint64>{1, 2}));

    // A save built on the same older text before the caller read the joined one: joined
    // again, with the server asked once.
    store->Save(ProfileWithCollections({QStringLiteral("Shared"), QStringLiteral("Old"), QStringLiteral("Mine"),
                         QStringLiteral("Later")}));
    EXPECT_EQ(Collections(Fake.Get(documents).Text),
              (QStringList{QStringLiteral("Shared"), QStringLiteral("Mine"), QStringLiteral("Later"),
                           QStringLiteral("FromOtherPC")}));
    EXPECT_EQ(Fake.PutBases(documents), (QList<qint64>{1, 2, 3}));

    // Loading hands the joined text over; the next save stands on it.
    ASSERT_TRUE(store->Load(text));
    EXPECT_FALSE(store->ReloadNeeded());
    store->Save(ProfileWithCollections(Collections(text) << QStringLiteral("Last")));
    EXPECT_EQ(Fake.PutBases(documents), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_FALSE(store->ReloadNeeded());

    // A change made offline meets a newer version at the next start: joined as well.
    Fake.Offline = true;
    store->Save(ProfileWithCollections({QStringLiteral("Offline")}));
    Fake.Offline = false;
    Fake.Put(documents, ProfileWithCollections({QStringLiteral("Other")}));
    ASSERT_TRUE(Store()->Load(text));
    EXPECT_EQ(Collections(text), (QStringList{QStringLiteral("Offline"), QStringLiteral("Other")}));
    EXPECT_EQ(Fake.Get(documents).Text, text);
    EXPECT_EQ(Fake.PutBases(documents).last(), 6);
}

// The apps list is no profile this store can join: the server's newer list is kept, the
// change made here is kept beside it, and the caller is told.
TEST_F(ProfileStoreTest, AListThatCannotBeJoinedKeepsBothAndTells)
{
    const QString apps = QStringLiteral("apps");
    Fake.Put(apps, QStringLiteral("{\"apps\":[\"one\"]}"));
    auto store = Store(apps);
    QString text;
    ASSERT_TRUE(store->Load(text));
    Fake.Put(apps, QStringLiteral("{\"apps\":[\"other\"]}"));

    EXPECT_EQ(Raised<EProfileStore>([&] { store->Save(QStringLiteral("{\"apps\":[\"mine\"]}")); }),
              QStringLiteral("your apps settings were changed on another computer meanwhile; the change made here was "
                             "not uploaded and was kept as apps.json.bad"));
    EXPECT_EQ(Fake.Get(apps).Text, QStringLiteral("{\"apps\":[\"other\"]}"));
    EXPECT_EQ(JStr(JsonValue::Parse(ReadFileBytes(CopyPath(apps) + QStringLiteral(".bad"))), u"text"),
              QStringLiteral("{\"apps\":[\"mine\"]}"));
    EXPECT_EQ(JStr(Copy(apps), u"text"), QStringLiteral("{\"apps\":[\"other\"]}"));
    EXPECT_FALSE(JBool(Copy(apps), u"not_uploaded"));
    EXPECT_TRUE(store->ReloadNeeded());
    EXPECT_TRUE(Log().contains(QStringLiteral("the change made here was not uploaded and was kept as apps.json.bad")));
}

// One change, one PUT: not again by the check that follows a save the server did not take,
// nor for a text the server already holds.
TEST_F(ProfileStoreTest, OnePutPerChange)
{
    const QString documents = QStringLiteral("documents");
    Fake.Put(documents, ProfileWithCollections({QStringLiteral("A")}));
    auto store = Store();
    QString text;
    ASSERT_TRUE(store->Load(text));
    const auto puts = [&] {
        int n = 0;
        for (const FixtureRequest& r : Server.Requests())
            n += r.Method == QLatin1String("PUT") ? 1 : 0;
        return n;
    };

    Fake.Offline = true;
    store->Save(ProfileWithCollections({QStringLiteral("A"), QStringLiteral("B")}));
    store->ChangedAt();
    store->ChangedAt();
    EXPECT_EQ(puts(), 1);

    Fake.Offline = false;
    store->ChangedAt();
    store->ChangedAt();
    EXPECT_EQ(puts(), 2);
    EXPECT_EQ(Collections(Fake.Get(documents).Text), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    store->Save(ProfileWithCollections({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(puts(), 2);
}

TEST_F(ProfileStoreTest, UploadLocalAndTheProfileFolder)
{
    // The profile folder: this-computer.ini's choice when it exists, else the settings folder.
    EXPECT_EQ(ProfileFolder(), Env.ConfigFolder());
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ProfileFolder"), LocalFolder);
    EXPECT_EQ(ProfileFolder(), Env.ConfigFolder());  // not there yet
    QDir().mkpath(LocalFolder);
    EXPECT_EQ(ProfileFolder(), LocalFolder);
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ProfileFolder"), QStringLiteral("*local"));
    EXPECT_EQ(ProfileFolder(), Env.ConfigFolder());
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ProfileFolder"), LocalFolder);

    SetServerLink(true, Link.Url, Link.Token);
    bool documents = true, apps = true;
    UploadLocalProfiles(documents, apps);
    EXPECT_FALSE(documents);
    EXPECT_FALSE(apps);

    WriteFileBytes(LocalFolder + QStringLiteral("/pelidor-profile.json"), "{\"docs\":1}");
    WriteFileBytes(LocalFolder + QStringLiteral("/pelidor-apps.json"), "  ");
    Fake.Put(QStringLiteral("documents"), QStringLiteral("{\"docs\":\"server\"}"));
    UploadLocalProfiles(documents, apps);
    EXPECT_TRUE(documents);
    EXPECT_FALSE(apps);  // blanks only
    EXPECT_EQ(Fake.Get(QStringLiteral("documents")).Text, QStringLiteral("{\"docs\":1}"));
    EXPECT_EQ(JStr(Copy(), u"text"), QStringLiteral("{\"docs\":1}"));

    Fake.Offline = true;
    auto store = Store();
    QString text;
    EXPECT_EQ(Raised<EProfileStore>([&] { store->UploadLocal(text); }), QStringLiteral("the Pelidorion server cannot be reached"));
    EXPECT_EQ(text, QStringLiteral("{\"docs\":1}"));
}

TEST_F(ProfileStoreTest, SavesFromSeveralThreadsKeepTheCopyWhole)
{
    auto store = Store();
    QString text;
    store->Load(text);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 5; ++i)
                store->Save(QStringLiteral("{\"t\":%1,\"i\":%2}").arg(t).arg(i));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const JsonValue copy = Copy();
    EXPECT_FALSE(JBool(copy, u"not_uploaded"));
    EXPECT_EQ(JStr(copy, u"text"), Fake.Get(QStringLiteral("documents")).Text);
    EXPECT_EQ(JInt(copy, u"version"), 15);
    EXPECT_EQ(QDir(Env.DataFolder() + QStringLiteral("/server")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("documents.json")});
}
