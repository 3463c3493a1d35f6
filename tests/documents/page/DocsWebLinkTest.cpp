// Web links in collections on the page: typing one (the address, then the name on a later
// turn), one made from a link file, changing and renaming it, its row menu inside the shown
// collection and on a search result, opening it, and finding the linked folders here.

#include "core/ComputerSettings.h"
#include "core/Remote.h"
#include "documents/page/pointer/DocsPointerRules.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/items/DocsWebLinkRules.h"
#include "documents/page/items/DocsWebLinks.h"

#include "DocsCollAskFixture.h"
#include "DocsWebLinkSupport.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/reading/DocsSearch.h"

using namespace pelidor;

namespace {

// Given as the last argument of Coll, it makes a colleague's collection, which the tests below
// treat as read-only.
const QString kAnn = QStringLiteral("Ann");
const QPoint kAt(10, 10);

// Adds the steps shared by the web link tests to the ask fixture. A test picks a menu entry by its
// caption, answers the question and then reads the profile and the last status.
class DocsWebLinkTest : public DocsCollAskFixture {
protected:
    // Reads the page's live profile, so a later call sees each change. The index is not checked,
    // and the reference should not be kept across a change to Collections.
    const QList<TDocRef>& Items(qint32 coll) const { return Page->Profile().Collections[coll].Items; }
    void ShowColl(qint32 coll)
    {
        Page->SetShownCollIndex(coll);
        Page->Search().ShowCurrent();
    }
    // "Add a web link..." of the collection's menu.
    void AskNew(qint32 coll)
    {
        Page->CollAdd().ShowCollectionMenu(coll, kAt);
        Choose(QStringLiteral("Add a web link..."));
    }
    // The menu of the web link's row, as an item of the collection or as a search result.
    qsizetype MenuOf(const QString& webId, TOrderList list = olCollection, qint32 index = 0, qint32 coll = -1)
    {
        // The difference tells a shown menu (1) from none (0), however many menus came earlier in
        // the test. By default the row is the first item of the shown collection.
        const qsizetype before = Menus.size();
        Page->WebLinks().ShowWebLinkMenu(WebLinkRef(webId), kAt, list, index, coll);
        return Menus.size() - before;
    }
};

TEST_F(DocsWebLinkTest, ATypedHostBecomesAnHttpsLinkAndTheHostAsNameIsNoName)
{
    TDocsPage& page = PageWith({Coll("{A}", "Vendors")});
    CopyText(QStringLiteral("\"www.example.org/help\"\nsecond line"));
    AskNew(0);
    ASSERT_TRUE(page.AskBar().AskShown());
    EXPECT_EQ(AskQuestion(), QStringLiteral("Web address (for example www.example.com or "
                                            "https://example.com/support/contact):"));
    EXPECT_EQ(AskEdit()->text(), QStringLiteral("www.example.org/help"));
    Answer(QStringLiteral("www.contoso.com"));
    QCoreApplication::processEvents();  // the name is asked on a later turn
    ASSERT_TRUE(page.AskBar().AskShown());
    EXPECT_EQ(AskQuestion(), QStringLiteral("Name to show for www.contoso.com (empty shows the site's name):"));
    EXPECT_EQ(AskEdit()->text(), QStringLiteral("www.contoso.com"));
    // The host in other letters counts as no name: WebName stays empty and the row falls back to
    // the host as its title.
    Answer(QStringLiteral("WWW.Contoso.COM"));
    ASSERT_EQ(Items(0).size(), 1);
    EXPECT_EQ(Items(0)[0].WebUrl, QStringLiteral("https://www.contoso.com"));
    EXPECT_TRUE(Items(0)[0].WebName.isEmpty());
    EXPECT_FALSE(Items(0)[0].WebId.isEmpty());
    EXPECT_GT(Items(0)[0].At, 0);
    // Comparing with the stored profile shows that the new item was saved in full, with its id and
    // At value, and not only held in memory.
    EXPECT_EQ(Stored().Collections[0].Items, Items(0));

    // The row shows the host and the address.
    ShowColl(0);
    ASSERT_EQ(page.ListModel().Count(), 1);
    const TDocRow row = page.ListModel().Row(0);
    EXPECT_EQ(row.Title, QStringLiteral("www.contoso.com"));
    EXPECT_EQ(RowDetail(row), QStringLiteral("Web link \u00BB www.contoso.com"));

    // A name is kept; a clipboard that holds no address starts the question empty.
    CopyText(QStringLiteral("call Ann tomorrow"));
    AskNew(0);
    EXPECT_TRUE(AskEdit()->text().isEmpty());
    Answer(QStringLiteral("https://fabrikam.com/parts/"));
    QCoreApplication::processEvents();
    // The outer spaces are cut from the name. The address keeps its end slash, which is left out
    // only when the address is shown.
    Answer(QStringLiteral(" Parts shop "));
    ASSERT_EQ(Items(0).size(), 2);
    EXPECT_EQ(Items(0)[1].WebName, QStringLiteral("Parts shop"));
    EXPECT_EQ(Items(0)[1].WebUrl, QStringLiteral("https://fabrikam.com/parts/"));
}

TEST_F(DocsWebLinkTest, AnAddressThatIsNoWebAddressSaysHowToTypeOneAndAsksNoName)
{
    TDocsPage& page = PageWith({Coll("{A}", "Vendors")});
    // One text with another scheme, one plain word and one mail address. Each is refused at once
    // with the same hint, and the turn run by processEvents shows that no name question follows.
    for (const QString& junk : {QStringLiteral("ftp://files.example.com"), QStringLiteral("notes"),
                                QStringLiteral("mailto:me@example.com")}) {
        AskNew(0);
        Answer(junk);
        QCoreApplication::processEvents();
        EXPECT_FALSE(page.AskBar().AskShown()) << junk.toStdString();
        EXPECT_EQ(LastStatus(), QStringLiteral("! That is not a web address. Type it like www.example.com or "
                                               "https://example.com/support/contact (only http and https "
                                               "addresses)."));
    }
    EXPECT_TRUE(Items(0).isEmpty());

    // A colleague's read-only collection asks nothing.
    PageWith({Coll("{L}", "Theirs", {}, kAnn)});
    AskNew(0);
    EXPECT_FALSE(Page->AskBar().AskShown());
}

TEST_F(DocsWebLinkTest, ALinkFileBecomesAWebLinkNamedAfterTheFile)
{
    TDocsPage& page = PageWith({Coll("{A}", "Vendors")});
    const QString help = Folder() + QStringLiteral("/Help desk.url");
    test::WriteFileBytes(help, "[InternetShortcut]\r\nURL=https://www.example.com/help\r\n");
    page.CollAdd().AddDocToCollection(QStringLiteral("{A}"), help);
    ASSERT_EQ(Items(0).size(), 1);
    EXPECT_EQ(Items(0)[0].WebName, QStringLiteral("Help desk"));
    EXPECT_EQ(Items(0)[0].WebUrl, QStringLiteral("https://www.example.com/help"));
    EXPECT_TRUE(Items(0)[0].RootId.isEmpty());
    EXPECT_EQ(LastStatus(), QStringLiteral("Put Help desk in Vendors as a web link, made from the shortcut file "
                                           "Help desk.url. The collection keeps the address itself, so it does "
                                           "not need that file."));

    // Named after its host: no name. The same address again is not put in twice.
    const QString host = Folder() + QStringLiteral("/www.contoso.com.url");
    test::WriteFileBytes(host, "[InternetShortcut]\r\nURL=https://www.contoso.com/\r\n");
    page.CollAdd().AddDocToCollection(QStringLiteral("{A}"), host);
    ASSERT_EQ(Items(0).size(), 2);
    EXPECT_TRUE(Items(0)[1].WebName.isEmpty());
    page.CollAdd().AddDocToCollection(QStringLiteral("{A}"), help);
    EXPECT_EQ(Items(0).size(), 2);
    EXPECT_FALSE(LastStatus().contains(QStringLiteral("made from the shortcut file")));
}

TEST_F(DocsWebLinkTest, ChangingTheAddressToAnotherHostClearsANameEqualToThatHost)
{
    // The name "fabrikam.com" is a real name here, since the host is contoso.com. Once the address
    // moves to fabrikam.com the same text only repeats the host, so it is cleared although the
    // answer confirms it unchanged.
    TDocsPage& page = PageWith({Coll("{A}", "Vendors", {}, {WebItem("{W}", "https://contoso.com", "fabrikam.com")})});
    ShowColl(0);
    ASSERT_EQ(MenuOf(QStringLiteral("{W}")), 1);
    ASSERT_TRUE(Choose(QStringLiteral("Change the address...")));
    EXPECT_EQ(AskEdit()->text(), QStringLiteral("https://contoso.com"));
    Answer(QStringLiteral("fabrikam.com/help"));
    QCoreApplication::processEvents();
    EXPECT_EQ(AskEdit()->text(), QStringLiteral("fabrikam.com"));  // the name it had
    Answer(AskEdit()->text());
    EXPECT_EQ(Items(0)[0].WebUrl, QStringLiteral("https://fabrikam.com/help"));
    EXPECT_TRUE(Items(0)[0].WebName.isEmpty());
    EXPECT_EQ(Items(0)[0].WebId, QStringLiteral("{W}"));
    EXPECT_EQ(LastStatus(), QStringLiteral("Changed the web link fabrikam.com."));
    EXPECT_EQ(Stored().Collections[0].Items[0].WebUrl, QStringLiteral("https://fabrikam.com/help"));

    // The link goes while its name is asked: the answer changes nothing.
    ASSERT_EQ(MenuOf(QStringLiteral("{W}")), 1);
    ASSERT_TRUE(Choose(QStringLiteral("Change the address...")));
    Answer(QStringLiteral("https://tailspin.com"));
    QCoreApplication::processEvents();
    // The items are emptied behind the open question. The answer must cope with a link that is
    // gone: it puts nothing back and shows no status.
    page.Profile().Collections[0].Items.clear();
    const qsizetype statuses = Statuses.size();
    Answer(QStringLiteral("Tailspin"));
    EXPECT_TRUE(Items(0).isEmpty());
    EXPECT_EQ(Statuses.size(), statuses);
}

TEST_F(DocsWebLinkTest, RenameKeepsANameOrShowsTheSiteAndFindsTheCollectionAgain)
{
    TDocsPage& page = PageWith({Coll("{A}", "Vendors", {}, {WebItem("{W}", "https://contoso.com/x", "Old")})});
    ShowColl(0);
    // The rows build on each other and must stay in this order, as each later Start is the title
    // left by the row before. "Support" comes from the first answer; after the empty answer the
    // title is the host contoso.com, which the third row types in capitals and which again gives
    // no name.
    const struct {
        const char* Start;  // the title
        const char* Answer;
        const char* Name;
        const char* Status;
    } cases[] = {
        {"Old", " Support ", "Support", "Renamed the web link to Support."},
        {"Support", "", "", "Renamed the web link to contoso.com."},
        {"contoso.com", "CONTOSO.COM", "", "Renamed the web link to contoso.com."},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(MenuOf(QStringLiteral("{W}")), 1);
        ASSERT_TRUE(Choose(QStringLiteral("Rename...")));
        EXPECT_EQ(AskQuestion(), QStringLiteral("New name of the web link (empty shows the site's name):"));
        EXPECT_EQ(AskEdit()->text(), QString::fromUtf8(c.Start));
        Answer(QString::fromUtf8(c.Answer));
        EXPECT_EQ(Items(0)[0].WebName, QString::fromUtf8(c.Name)) << c.Answer;
        EXPECT_EQ(LastStatus(), QString::fromUtf8(c.Status)) << c.Answer;
    }
    EXPECT_EQ(Stored().Collections[0].Items[0].WebName, QString());

    // The collection goes while the name is asked; another holding the link is not changed.
    ASSERT_EQ(MenuOf(QStringLiteral("{W}")), 1);
    ASSERT_TRUE(Choose(QStringLiteral("Rename...")));
    // {B} holds a link with the same id {W}, so a lookup by link id alone would rename the wrong
    // item. The rename was asked for {A}, and with that gone the answer changes nothing.
    page.Profile().Collections = {Coll("{B}", "Other", {}, {WebItem("{W}", "https://contoso.com/x")})};
    Answer(QStringLiteral("New"));
    EXPECT_TRUE(Items(0)[0].WebName.isEmpty());
}

TEST_F(DocsWebLinkTest, TheMenuChangesOnlyAnItemOfTheShownCollectionAndCopiesEverywhere)
{
    TDocsPage& page =
        PageWith({Coll("{A}", "Vendors", {}, {WebItem("{W}", "https://contoso.com/x"), WebItem("{X}", "https://b.com")}),
                  Coll("{L}", "Theirs", {}, kAnn)});
    // The items are set after the page is built, because this call of Coll passes an owner where
    // the others pass items.
    page.Profile().Collections[1].Items = {WebItem("{V}", "https://tailspin.com")};
    const QStringList inside{"Open in the web browser", "Copy web link", "Rename...", "Change the address...",
                             "Put it in another collection too...", "Remove from this collection"};
    const QStringList outside{"Open in the web browser", "Copy web link", "Put it in another collection too..."};
    ShowColl(0);
    // The changing entries need list, index and collection to lead to this very link in the shown,
    // unlocked collection; -1 for the collection falls back to the shown one. When one of these
    // does not hold, the menu starts with the three entries that leave the collection as it is.
    const struct {
        const char* Id;
        TOrderList List;
        qint32 Index;
        qint32 Coll;
        QStringList Captions;
    } cases[] = {
        {"{W}", olCollection, 0, -1, inside},
        {"{w}", olCollection, 0, 0, inside},   // ids in any case
        {"{W}", olNone, -1, -1, outside},      // a search result
        {"{W}", olCollection, 1, -1, outside}, // the item at that index is another link
        {"{V}", olCollection, 0, 1, outside},  // a colleague's read-only collection
    };
    for (const auto& c : cases) {
        ASSERT_EQ(MenuOf(QString::fromUtf8(c.Id), c.List, c.Index, c.Coll), 1) << c.Id;
        // Only the first captions are compared, so further entries may follow them. The two lists
        // still tell apart, as the third entry is "Rename..." inside and "Put it in another
        // collection too..." outside.
        EXPECT_EQ(Menus.last().mid(0, c.Captions.size()), c.Captions) << c.Id << " " << c.Index;
    }
    EXPECT_EQ(MenuOf(QStringLiteral("{none}"), olNone, -1, -1), 0);

    // Copying from a search result.
    page.Ui().SearchBox->setText(QStringLiteral("contoso"));
    // The arguments are those of an inside row above, but with text in the search box the page
    // lists results, so the changing entries must go.
    ASSERT_EQ(MenuOf(QStringLiteral("{W}"), olCollection, 0, 0), 1);
    EXPECT_EQ(Menus.last().mid(0, outside.size()), outside);  // no collection is shown while searching
    ASSERT_TRUE(Choose(QStringLiteral("Copy web link")));
    EXPECT_EQ(ClipboardText(), QStringLiteral("https://contoso.com/x"));
    EXPECT_EQ(LastStatus(), QStringLiteral("Copied https://contoso.com/x."));

    // Taking it out of the shown collection.
    page.Ui().SearchBox->clear();
    ShowColl(0);
    ASSERT_EQ(MenuOf(QStringLiteral("{X}"), olCollection, 1, 0), 1);
    ASSERT_TRUE(Choose(QStringLiteral("Remove from this collection")));
    ASSERT_EQ(Items(0).size(), 1);
    EXPECT_EQ(Items(0)[0].WebId, QStringLiteral("{W}"));
}

TEST_F(DocsWebLinkTest, PuttingItInAnotherCollectionOffersTheUnlockedOnesInTreeOrder)
{
    // {L} belongs to a colleague and is left out of the menu. Vendors is offered although it
    // already holds the link.
    TDocsPage& page = PageWith({Coll("{A}", "Vendors", {}, {WebItem("{W}", "https://contoso.com", "Contoso")}),
                                Coll("{L}", "Theirs", {}, kAnn), Coll("{B}", "Sites"), Coll("{C}", "Floor", "{B}")});
    ASSERT_EQ(MenuOf(QStringLiteral("{W}"), olNone, -1, -1), 1);
    ASSERT_TRUE(Choose(QStringLiteral("Put it in another collection too...")));
    EXPECT_EQ(Menus.size(), 1);  // the second menu comes on a later turn
    QCoreApplication::processEvents();
    ASSERT_EQ(Menus.size(), 2);
    // The indent is three spaces plus four for each level: Floor lies one below Sites and gets
    // seven. Choose needs the caption with its spaces.
    EXPECT_EQ(Menus.last(), (QStringList{"Put the web link in:", "   Vendors", "   Sites", "       Floor"}));
    EXPECT_FALSE(MenuActions.last()[0]);
    ASSERT_TRUE(Choose(QStringLiteral("       Floor")));
    const qint32 floor = page.Profile().CollectionIndex(QStringLiteral("{C}"));
    ASSERT_EQ(Items(floor).size(), 1);
    EXPECT_EQ(Items(floor)[0].WebUrl, QStringLiteral("https://contoso.com"));
    EXPECT_EQ(Items(floor)[0].WebName, QStringLiteral("Contoso"));
}

TEST_F(DocsWebLinkTest, OpeningSaysHowItWent)
{
    TDocsPage& page = PageWith({Coll("{A}", "Vendors", {},
                                     {WebItem("{W}", "https://contoso.com/help", "Help"),
                                      WebItem("{F}", "ftp://files.example.com", "Files")})});
    page.Opening().OpenPath(WebLinkRef(QStringLiteral("{w}")));
    EXPECT_EQ(LastStatus(), QStringLiteral("Opening Help in your web browser..."));
    // The outcome arrives after OpenPath has returned, so the first status is checked at once and
    // the second is waited for.
    ASSERT_TRUE(WaitFor([&] { return LastStatus() == QStringLiteral("Opened Help in your web browser."); }));
    EXPECT_EQ(Shell->OpenedCopy(), QStringList{"https://contoso.com/help"});

    // A text in RunAnswer makes the test's shell report a failure, and the page shows that text
    // after the link's name.
    Shell->RunAnswer = QStringLiteral("no web browser is set up");
    page.Opening().OpenPath(WebLinkRef(QStringLiteral("{W}")));
    ASSERT_TRUE(WaitFor([&] { return LastStatus() == QStringLiteral("! Help did not open: no web browser is set up"); }));

    page.Opening().OpenPath(WebLinkRef(QStringLiteral("{F}")));
    EXPECT_EQ(LastStatus(), QStringLiteral("! Files did not open: that is not a website address (only http:// and "
                                           "https:// open)"));
    page.Opening().OpenPath(WebLinkRef(QStringLiteral("{gone}")));
    EXPECT_EQ(LastStatus(), QStringLiteral("! That web link is not here any more."));
    // The two calls are the success and the failure for {W}. The ftp address and the missing id
    // are turned down before the shell is asked.
    EXPECT_EQ(Shell->OpenedCopy().size(), 2);
}

TEST_F(DocsWebLinkTest, SearchListsALinkHeldByTwoCollectionsOnce)
{
    TDocsPage& page = PageWith({Coll("{A}", "One", {}, {WebItem("{1}", "https://contoso.com/parts", "Parts")}),
                                Coll("{B}", "Two", {}, {WebItem("{2}", "https://CONTOSO.com/parts", "Parts too")})});
    // Both links match "parts" and their addresses differ only in the case of the host, so the
    // first one stands for both. "too" is in the second name alone, which shows that doubles are
    // dropped among the matches and not before the search.
    EXPECT_EQ(page.WebLinks().MatchingWebLinks(QStringLiteral("parts")), QStringList{"{1}"});
    EXPECT_EQ(page.WebLinks().MatchingWebLinks(QStringLiteral("too")), QStringList{"{2}"});
}

// ---- linked folders ---------------------------------------------------------------------------

class DocsLinkResolveTest : public DocsPageFixture {
protected:
    // Makes the folder on disk as well, since a linked folder that does not exist gets no path. A
    // test for a missing folder has to remove it afterwards.
    TDocRoot Link(const QString& id, const QString& folder)
    {
        TDocRoot link;
        link.Id = id;
        link.Name = folder;
        link.FullPath = Env.Path(folder);
        QDir().mkpath(link.FullPath);
        return link;
    }
};

TEST_F(DocsLinkResolveTest, TheLoadedProfilesLinkedFoldersAreFoundAndRemembered)
{
    TDocProfile profile;
    profile.Links << Link(QStringLiteral("{K1}"), QStringLiteral("kept")) << Link(QStringLiteral("{K2}"), QStringLiteral("gone"));
    QDir(Env.Path(QStringLiteral("gone"))).removeRecursively();
    // The store is filled before Loaded, because the links are looked for when the page loads this
    // profile.
    Store->Text = profile.ToText();
    Store->Has = true;
    TDocsPage& page = Loaded();
    // The look runs in the background, so its result is waited for. The lower-case id also checks
    // that ids are matched in any case.
    ASSERT_TRUE(WaitFor([&] { return !page.Search().RootPath(QStringLiteral("{k1}")).isEmpty(); }));
    EXPECT_EQ(page.Search().RootPath(QStringLiteral("{K1}")), Env.Path(QStringLiteral("kept")));
    EXPECT_EQ(FolderPathOf(QStringLiteral("{K1}")), Env.Path(QStringLiteral("kept")));
    EXPECT_TRUE(page.Search().RootPath(QStringLiteral("{K2}")).isEmpty());
    EXPECT_TRUE(FolderPathOf(QStringLiteral("{K2}")).isEmpty());
}

TEST_F(DocsLinkResolveTest, ANewerLookDropsTheResultOfAnOlderOne)
{
    TDocsPage& page = Loaded();
    for (int round = 0; round < 5; ++round) {
        // Two looks follow each other at once, the first with the link and the second with none.
        // Should the first one finish last, its path for {K} must not show up. Five rounds give
        // differing timings a chance.
        page.Profile().Links = {Link(QStringLiteral("{K}"), QStringLiteral("linked"))};
        page.WebLinks().ResolveLinks();
        page.Profile().Links.clear();
        page.WebLinks().ResolveLinks();
        Settle();
        EXPECT_TRUE(page.Search().RootPath(QStringLiteral("{K}")).isEmpty()) << round;
    }
    // Without this last look the loop would also pass if ResolveLinks did nothing.
    page.Profile().Links = {Link(QStringLiteral("{K}"), QStringLiteral("linked"))};
    page.WebLinks().ResolveLinks();
    ASSERT_TRUE(WaitFor([&] { return !page.Search().RootPath(QStringLiteral("{K}")).isEmpty(); }));
}

TEST_F(DocsLinkResolveTest, AFolderLinkedWhileALookRunsKeepsItsPath)
{
    TDocsPage& page = Loaded();
    const QString outside = Env.Path(QStringLiteral("outside/Plans"));
    QDir().mkpath(outside);
    TDocRef made;
    page.CollAdd().MakeLinkRef(outside, [&](const TDocRef& ref) { made = ref; });
    ASSERT_TRUE(WaitFor([&] { return !made.RootId.isEmpty(); }));
    Settle();
    const QString linked = page.Search().RootPath(made.RootId);
    ASSERT_FALSE(linked.isEmpty());

    // The look starts before the link is in the profile: its copy of the links lacks it.
    const TDocRoot madeLink = page.Profile().Links.takeLast();
    page.Profile().Links << Link(QStringLiteral("{K}"), QStringLiteral("kept"));
    page.WebLinks().ResolveLinks();
    page.Profile().Links << madeLink;
    // The finished look knows only {K}. Its result has to be merged into the known paths, since
    // replacing them would lose the path of the folder linked meanwhile.
    Settle();
    EXPECT_EQ(page.Search().RootPath(QStringLiteral("{K}")), Env.Path(QStringLiteral("kept")));
    EXPECT_EQ(page.Search().RootPath(made.RootId), linked);
}

}  // namespace
