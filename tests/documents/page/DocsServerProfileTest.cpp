// The Documents page over the server store, against the settings of a fixture server:
// what another computer saved meanwhile is joined in and shown, and one change makes one
// upload.

#include "core/ServerState.h"
#include "fixtures/SettingsFixture.h"
#include "DocsPageFixture.h"

using namespace pelidor;
using namespace pelidor::test;

namespace {

class DocsServerProfileTest : public DocsPageFixture {
protected:
    void SetUp() override
    {
        DocsPageFixture::SetUp();
        // The server state is not part of the fixture, so it is reset both before and after each
        // test, or one test would start from what another left behind.
        pelidor::testing::ResetServerState();
        const TServerLink link{true, Server.BaseUrl(), QStringLiteral("key")};
        // The link is captured by value, as the factory is called after SetUp has returned.
        DocsSeams().MakeStore = [link](const QString& folder) {
            return std::make_shared<TServerStore>(link, QStringLiteral("documents"), folder, kProfileFileName);
        };
        // The first version on the server, put there before a page loads. OneChangeIsOneUpload
        // expects its upload to stand on base 1, which is this one.
        Settings.Put(Name, ProfileWithCollections({QStringLiteral("Shared")}));
    }
    void TearDown() override
    {
        DocsPageFixture::TearDown();
        pelidor::testing::ResetServerState();
    }
    void AddCollection(TDocsPage& page, const QString& name)
    {
        // The id is made from the name, "{Mine}" for Mine, so each collection added in a test
        // needs a name of its own.
        TDocCollection c;
        c.Id = QStringLiteral("{%1}").arg(name);
        c.Name = name;
        page.Profile().Collections.append(c);
        page.SaveProfile();
    }
    const QString Name = QStringLiteral("documents");
    FixtureServer Server;
    // Has to stay below Server, since members are built in the order they are declared and this
    // one is built from the server.
    SettingsFixture Settings{Server};
};

}  // namespace

TEST_F(DocsServerProfileTest, OneChangeIsOneUpload)
{
    TDocsPage& page = Loaded();
    AddCollection(page, QStringLiteral("Mine"));
    ASSERT_TRUE(WaitFor([&] { return Settings.Puts(Name) == 1 && !page.Saving(); }));
    // A check for changes right after the save must not take the page's own upload for someone
    // else's and upload again.
    page.CheckProfileChanged();
    Settle();
    EXPECT_EQ(Settings.PutBases(Name), QList<qint64>{1});
    EXPECT_EQ(CollectionNames(page.Profile()), (QStringList{QStringLiteral("Shared"), QStringLiteral("Mine")}));
}

TEST_F(DocsServerProfileTest, ACollectionSavedOnTheOtherComputerSurvivesAndIsShown)
{
    QStringList statuses;
    Host.Status = [&](const QString& text, bool) { statuses << text; };
    TDocsPage& page = Loaded();
    // Saved after the page has loaded, so the page's next save stands on an older version.
    Settings.Put(Name, ProfileWithCollections({QStringLiteral("Shared"), QStringLiteral("FromOtherPC")}));

    AddCollection(page, QStringLiteral("Mine"));
    // The page's own order stays, and the collection from the other computer goes to the end.
    const QStringList all{QStringLiteral("Shared"), QStringLiteral("Mine"), QStringLiteral("FromOtherPC")};
    ASSERT_TRUE(WaitFor([&] { return CollectionNames(page.Profile()) == all; }))
        << CollectionNames(page.Profile()).join(QLatin1Char(',')).toStdString();
    TDocProfile stored;
    stored.FromText(Settings.Get(Name).Text);
    EXPECT_EQ(CollectionNames(stored), all);
    EXPECT_TRUE(statuses.contains(
        QStringLiteral("Documents: your settings were changed on another computer; using them now.")));

    // The next change stands on the joined text: nothing to join, one upload.
    const int before = Settings.Puts(Name);
    AddCollection(page, QStringLiteral("Later"));
    ASSERT_TRUE(WaitFor([&] { return Settings.Puts(Name) == before + 1 && !page.Saving(); }));
    Settle();
    stored.FromText(Settings.Get(Name).Text);
    EXPECT_EQ(CollectionNames(stored), QStringList(all) << QStringLiteral("Later"));
    EXPECT_EQ(Settings.Puts(Name), before + 1);
}
