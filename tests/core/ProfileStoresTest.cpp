#include "core/ProfileStores.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/ServerState.h"
#include "fixtures/FixtureServer.h"
#include "platform/DateTime.h"
#include "platform/Json.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <map>
#include <mutex>
#include <thread>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// The settings endpoints of the server: one text per name with a version and a time,
// and switches for being unreachable or refusing every change.
class SettingsServer {
public:
    SettingsServer()
    {
        Server.SetDefault([this](const FixtureRequest& r) { return Answer(r); });
    }

    struct Entry {
        QString Text;
        qint64 Version = 0;
        QString UpdatedAt;
    };

    void Put(const QString& name, const QString& text)
    {
        std::lock_guard guard(FLock);
        Store(name, text);
    }
    Entry Get(const QString& name)
    {
        std::lock_guard guard(FLock);
        return FSettings[name];
    }
    int Count(const QString& method, const QString& path) const
    {
        int n = 0;
        for (const FixtureRequest& r : Server.Requests())
            n += r.Method == method && r.PathOnly() == path ? 1 : 0;
        return n;
    }
    int Puts(const QString& name) const { return Count(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/settings/") + name); }

    FixtureServer Server;
    std::atomic<bool> Offline{false};
    std::atomic<int> Refuse{0};  // an HTTP status for every PUT; 0 accepts

private:
    static QString TimeOf(qint64 version)
    {
        return IsoUtcText(QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC).addSecs(version * 60));
    }

    void Store(const QString& name, const QString& text)
    {
        Entry& e = FSettings[name];
        e.Text = text;
        e.Version = ++FVersion;
        e.UpdatedAt = TimeOf(e.Version);
    }

    FixtureAnswer Answer(const FixtureRequest& r)
    {
        if (Offline)
            return FixtureAnswer::Dropped();
        std::lock_guard guard(FLock);
        const QString prefix = QStringLiteral("/api/v1/me/settings/");
        const QString path = r.PathOnly();
        if (path == QLatin1String("/api/v1/me/settings") && r.Method == QLatin1String("GET")) {
            JsonValue list = JsonValue::Array();
            for (const auto& [name, e] : FSettings) {
                JsonValue item = JsonValue::Object();
                item.Add(QStringLiteral("name"), JsonValue::String(name.toUpper()));
                item.Add(QStringLiteral("updated_at"), JsonValue::String(e.UpdatedAt));
                list.Append(std::move(item));
            }
            JsonValue answer = JsonValue::Object();
            answer.Add(QStringLiteral("settings"), std::move(list));
            return FixtureAnswer::Json(200, answer.ToCompact());
        }
        if (!path.startsWith(prefix))
            return FixtureAnswer::Json(404, R"({"detail":"Not Found"})");
        const QString name = path.mid(prefix.size());
        if (r.Method == QLatin1String("GET")) {
            const auto it = FSettings.find(name);
            if (it == FSettings.end())
                return FixtureAnswer::Json(404, R"({"detail":"Setting not found"})");
            return FixtureAnswer::Json(200, EntryJson(name, it->second));
        }
        if (r.Method == QLatin1String("PUT")) {
            if (Refuse)
                return FixtureAnswer::Json(Refuse, R"({"detail":"The settings text is too large."})");
            const JsonValue body = JsonValue::Parse(r.Body);
            if (!body.Find(u"base_version") || !body.Find(u"base_version")->IsNull())
                return FixtureAnswer::Json(400, R"({"detail":"base_version must be null"})");
            Store(name, JStr(body, u"text"));
            return FixtureAnswer::Json(200, EntryJson(name, FSettings[name]));
        }
        return FixtureAnswer::Json(405, "{}");
    }

    static QByteArray EntryJson(const QString& name, const Entry& e)
    {
        JsonValue o = JsonValue::Object();
        o.Add(QStringLiteral("name"), JsonValue::String(name));
        o.Add(QStringLiteral("text"), JsonValue::String(e.Text));
        o.Add(QStringLiteral("version"), JsonValue::Number(e.Version));
        o.Add(QStringLiteral("updated_at"), JsonValue::String(e.UpdatedAt));
        return o.ToCompact();
    }

    std::mutex FLock;
    std::map<QString, Entry> FSettings;
    qint64 FVersion = 0;
};

class ProfileStoreTest : public EnvTest {
protected:
    void SetUp() override
    {
        pelidor::testing::ResetServerState();
        SetSignedInName(QString());
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
        Link.Active = true;
        Link.Url = Fake.Server.BaseUrl();
        Link.Token = QStringLiteral("tok");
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

    SettingsServer Fake;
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

    SetServerLink(true, QStringLiteral(" ") + Fake.Server.BaseUrl() + QStringLiteral(" "), QStringLiteral(" tok "));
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
    EXPECT_EQ(JStr(copy, u"server"), Fake.Server.BaseUrl());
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

    // Meanwhile another computer changed the server's text; back online, the change made
    // here wins and is uploaded.
    Fake.Offline = false;
    Fake.Put(QStringLiteral("documents"), QStringLiteral("{\"v\":\"other computer\"}"));
    auto later = Store();
    ASSERT_TRUE(later->Load(text));
    EXPECT_EQ(text, QStringLiteral("{\"v\":\"offline\"}"));
    EXPECT_EQ(Fake.Get(QStringLiteral("documents")).Text, QStringLiteral("{\"v\":\"offline\"}"));
    copy = Copy();
    EXPECT_FALSE(JBool(copy, u"not_uploaded"));
    EXPECT_EQ(JInt(copy, u"version"), 3);
    EXPECT_FALSE(later->Offline());
    EXPECT_EQ(NotUploadedText(), QString());
}

TEST_F(ProfileStoreTest, ChangedAtUploadsPendingChangesOrAsksTheList)
{
    Fake.Put(QStringLiteral("documents"), QStringLiteral("{\"v\":1}"));
    auto store = Store();
    QString text;
    ASSERT_TRUE(store->Load(text));

    // Another computer saves: the list reports the newer time (name in other case).
    Fake.Put(QStringLiteral("documents"), QStringLiteral("{\"v\":2}"));
    EXPECT_EQ(store->ChangedAt(), Days("2026-03-14T10:02:00Z"));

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

TEST_F(ProfileStoreTest, ARefusedSaveIsNotPushedAgainAndAgain)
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
    EXPECT_TRUE(JBool(copy, u"not_uploaded"));
    EXPECT_EQ(JStr(copy, u"text"), QStringLiteral("{\"v\":\"huge\"}"));
    EXPECT_TRUE(JStr(copy, u"refused").contains(QStringLiteral("413")));
    EXPECT_EQ(store->Refusal(), JStr(copy, u"refused"));
    EXPECT_EQ(Fake.Puts(QStringLiteral("documents")), 1);

    // The periodic check and later loads keep the change here without sending it again.
    EXPECT_EQ(store->ChangedAt(), Days("2026-03-14T10:01:00Z"));
    EXPECT_EQ(store->ChangedAt(), Days("2026-03-14T10:01:00Z"));
    auto again = Store();
    ASSERT_TRUE(again->Load(text));
    EXPECT_EQ(text, QStringLiteral("{\"v\":\"huge\"}"));
    EXPECT_FALSE(again->Refusal().isEmpty());
    EXPECT_EQ(Fake.Puts(QStringLiteral("documents")), 1);
    EXPECT_EQ(NotUploadedText(), QString());
    SetServerLink(true, Link.Url, Link.Token);
    EXPECT_EQ(NotUploadedText(), QStringLiteral("Documents"));

    // The next save tries again; once accepted the refusal is gone.
    Fake.Refuse = 0;
    again->Save(QStringLiteral("{\"v\":\"smaller\"}"));
    EXPECT_EQ(Fake.Get(QStringLiteral("documents")).Text, QStringLiteral("{\"v\":\"smaller\"}"));
    EXPECT_EQ(Copy().Find(u"refused"), nullptr);
    EXPECT_FALSE(JBool(Copy(), u"not_uploaded"));
    EXPECT_TRUE(again->Refusal().isEmpty());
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
