// The Computers shortcuts in collections: their name, where one is found by its id (the
// shown collection's tree first), the collections the Computers page may save into, saving,
// opening through the window, renaming, and the row menu with its second menu.

#include "DocsCollAskFixture.h"

#include "documents/page/items/DocsShortcutRules.h"
#include "documents/page/items/DocsShortcuts.h"
#include "documents/page/collections/DocsCollList.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/reading/DocsSearch.h"

using namespace pelidor;

namespace {

// Exercises shortcuts first through free rule functions on a hand-built profile, then through a
// page from the fixture. In the page tests a call on Shortcuts() or Opening() acts on the page's
// profile, and the outcome is read back from Profile(), Stored(), the status line, the recorded
// menus or the Opened list. The row menu depends on order: ShowColl has to pick the shown
// collection before ShowShortcutMenu is called, because the shown collection decides which entries
// are offered, and Choose and Answer come after that.
const QString kAnn = QStringLiteral("Ann");

// Sets just the three filter fields; a set FilterId is what lets the lookup match the item as a
// shortcut.
TDocRef Shortcut(const QString& id, const QString& name, const QString& filter = QStringLiteral("{\"v\":1}"))
{
    TDocRef ref;
    ref.FilterId = id;
    ref.FilterName = name;
    ref.Filter = filter;
    return ref;
}

// Takes the collection by value so that a temporary from Coll can be filled inside an initializer
// list. Items already there are replaced, not added to.
TDocCollection With(TDocCollection collection, const QList<TDocRef>& items)
{
    collection.Items = items;
    return collection;
}

TEST(DocsShortcutRules, TheNameAndWhereAShortcutIsFound)
{
    EXPECT_EQ(ShortcutName(Shortcut("{S}", "  Servers ")), QStringLiteral("Servers"));
    // A name of nothing but spaces counts as no name and gets the fallback.
    EXPECT_EQ(ShortcutName(Shortcut("{S}", "   ")), QStringLiteral("Computers"));

    // One shortcut in X, in the shown T's sub-collection and in T itself, each with its own name.
    TDocProfile profile;
    // {T} itself holds no items, so a hit in its tree has to come from its child {U}. The id there
    // is written {s} and in the others {S}, which also tests that case is ignored.
    profile.Collections = {With(Coll("{X}", "Other"), {Shortcut("{S}", "in X")}), Coll("{T}", "Shown"),
                           With(Coll("{U}", "Sub", "{T}"), {Shortcut("{s}", "in Sub")}),
                           With(Coll("{V}", "Other sub", "{X}"), {Shortcut("{S}", "in V")})};
    TDocRef ref;
    // {X} stands earlier in the profile and matches too, yet {U} wins because it belongs to the
    // tree passed in.
    ASSERT_TRUE(FindShortcutIn(profile, profile.CollectionTree(QStringLiteral("{T}")), QStringLiteral("{S}"), ref));
    EXPECT_EQ(ref.FilterName, QStringLiteral("in Sub"));
    // With an empty tree the order of the profile decides, so {X} at index 0 comes before {U} and
    // {V}.
    ASSERT_TRUE(FindShortcutIn(profile, {}, QStringLiteral("{s}"), ref));
    EXPECT_EQ(ref.FilterName, QStringLiteral("in X"));
    EXPECT_FALSE(FindShortcutIn(profile, {}, QStringLiteral("{none}"), ref));
    // ref still held "in X" from the lookup before, so a failed lookup must reset it and not leave
    // the old item behind.
    EXPECT_EQ(ref, TDocRef());
    EXPECT_FALSE(FindShortcutIn(profile, {}, QString(), ref));  // items without shortcut ids are not matched
}

class DocsShortcutTest : public DocsCollAskFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the callback below is put on top of whatever it leaves in
        // Host.
        DocsCollAskFixture::SetUp();
        // Records the call in place of opening a window: name "in X" with filter "x" becomes the
        // one string "in X x".
        Host.OpenComputers = [this](const QString& name, const QString& filter) { Opened << name + " " + filter; };
    }
    // Setting the index is followed by ShowCurrent so that the page shows the newly chosen
    // collection. The row menu test also passes an empty id, for the state with nothing shown.
    void ShowColl(const QString& id)
    {
        Page->SetShownCollIndex(Page->Profile().CollectionIndex(id));
        Page->Search().ShowCurrent();
    }
    QStringList Opened;
};

TEST_F(DocsShortcutTest, TargetsLeaveOutColleaguesReadOnlyCollectionsAndTellDepthAndFolding)
{
    // {L} and {T} both belong to Ann; the last argument of {T} is what makes it a target, while
    // {L} and its child {L1} are left out.
    TDocsPage& page = PageWith({Coll("{A}", "Mine"), Coll("{A1}", "Mine inside", "{A}"), Coll("{E}", "Empty"),
                                Coll("{L}", "Read only", {}, kAnn), Coll("{L1}", "Below read only", "{L}", kAnn),
                                Coll("{T}", "Team", {}, kAnn, true)});
    // SetFolded goes by the index in the profile: 0 is {A} and 2 is {E}.
    page.CollList().SetFolded(0, true);
    page.CollList().SetFolded(2, true);  // no collections inside: not shown folded
    const TShortcutTargets targets = page.Shortcuts().ShortcutTargets();
    // The four lists run in parallel, so entry 1 of each describes {A1}. It is listed although its
    // parent {A} is folded; folding is reported, not applied.
    EXPECT_EQ(targets.Ids, (QStringList{"{A}", "{A1}", "{E}", "{T}"}));
    EXPECT_EQ(targets.Names, (QStringList{"Mine", "Mine inside", "Empty", "Team"}));
    EXPECT_EQ(targets.Depths, (QList<int>{0, 1, 0, 0}));
    EXPECT_EQ(targets.Folded, (QList<bool>{true, false, false, false}));
}

TEST_F(DocsShortcutTest, SavingPutsANewItemInTheCollectionOrInANewOneOfThatName)
{
    TDocsPage& page = PageWith({Coll("{A}", "Phones"), Coll("{L}", "Read only", {}, kAnn)});
    const QString filter = QStringLiteral("{\"v\":1,\"what\":\"Servers of Berger\"}");
    // The id matches without regard to case, and a blank second argument means no new collection
    // is wanted. The result is the name of the collection that took the item, not an id.
    EXPECT_EQ(page.Shortcuts().SaveShortcut(QStringLiteral("{a}"), QStringLiteral("  "), QStringLiteral(" Berger "), filter),
              QStringLiteral("Phones"));
    ASSERT_EQ(page.Profile().Collections[0].Items.size(), 1);
    const TDocRef saved = page.Profile().Collections[0].Items[0];
    EXPECT_EQ(saved.FilterName, QStringLiteral("Berger"));
    EXPECT_EQ(saved.Filter, filter);
    // The caller passes neither an id nor a time, so the save has to fill in both itself.
    EXPECT_EQ(saved.FilterId.size(), 38);
    EXPECT_GT(saved.At, 0);
    // The save has reached the store without a further call. value(0) gives an empty item if the
    // stored list is empty, so the comparison fails instead of reading past the end.
    EXPECT_EQ(Stored().Collections[0].Items.value(0).FilterId, saved.FilterId);

    // A new collection's name makes a new top collection even when one has that name.
    EXPECT_EQ(page.Shortcuts().SaveShortcut(QStringLiteral("{A}"), QStringLiteral(" Phones "), QString(), filter),
              QStringLiteral("Phones"));
    // The two collections from the set-up plus the new one, which is appended and therefore sits
    // at index 2.
    ASSERT_EQ(page.Profile().Collections.size(), 3);
    const TDocCollection made = page.Profile().Collections[2];
    EXPECT_EQ(made.Name, QStringLiteral("Phones"));
    EXPECT_TRUE(made.ParentId.isEmpty());
    EXPECT_EQ(made.Color, -1);
    ASSERT_EQ(made.Items.size(), 1);
    // The shortcut was saved with an empty name, so the fallback appears when it is shown.
    EXPECT_EQ(ShortcutName(made.Items[0]), QStringLiteral("Computers"));
    // {A} was passed as the target too, but the new collection's name took precedence, so {A}
    // still has just the item from the first save.
    EXPECT_EQ(page.Profile().Collections[0].Items.size(), 1);
    EXPECT_EQ(Stored().Collections.size(), 2);  // the colleague's collection is not written

    // A colleague's read-only collection and a missing one store nothing.
    EXPECT_EQ(page.Shortcuts().SaveShortcut(QStringLiteral("{L}"), {}, QStringLiteral("X"), filter), QString());
    // The empty result is how the caller learns that nothing was stored.
    EXPECT_TRUE(page.Profile().Collections[1].Items.isEmpty());
    EXPECT_EQ(page.Shortcuts().SaveShortcut(QStringLiteral("{gone}"), {}, QStringLiteral("X"), filter), QString());
}

TEST_F(DocsShortcutTest, NothingIsSavedIntoAProfileThatHasNotBeenReadYet)
{
    TDocProfile profile;
    profile.Collections = {Coll("{A}", "Phones")};
    Store->Text = profile.ToText();
    Store->Has = true;
    // Set before the page is made and loaded, so that the save below comes while the read is still
    // held up.
    Store->Block = true;
    TDocsPage& page = Make();
    page.LoadProfile();
    // Asks for a new collection, which needs nothing from the unread profile, and is refused all
    // the same.
    EXPECT_EQ(page.Shortcuts().SaveShortcut(QStringLiteral("{A}"), QStringLiteral("New"), QStringLiteral("X"), QString()),
              QString());
    Store->Block = false;
    ASSERT_TRUE(WaitFor([&] { return page.ProfileLoaded(); }));
    Settle();
    // If the refused save had been kept and applied after the load, there would be two collections
    // here.
    ASSERT_EQ(page.Profile().Collections.size(), 1);
    EXPECT_TRUE(page.Profile().Collections[0].Items.isEmpty());
}

TEST_F(DocsShortcutTest, OpeningFindsTheShownTreeFirstAndSaysWhenItCannot)
{
    // Both shortcuts have the same id; the filters "x" and "sub" tell which of them was opened.
    TDocsPage& page = PageWith({With(Coll("{X}", "Other"), {Shortcut("{S}", "in X", "x")}), Coll("{T}", "Shown"),
                                With(Coll("{U}", "Sub", "{T}"), {Shortcut("{S}", " ", "sub")})});
    page.Opening().OpenPath(QStringLiteral("computers:{s}"));
    ShowColl(QStringLiteral("{T}"));
    page.Opening().OpenPath(QStringLiteral("computers:{S}"));
    // The first call found the item in {X}. With {T} shown, the same id leads to its child {U},
    // whose blank name is passed on as "Computers".
    EXPECT_EQ(Opened, (QStringList{"in X x", "Computers sub"}));

    page.Opening().OpenPath(QStringLiteral("computers:{gone}"));
    EXPECT_EQ(LastStatus(), QStringLiteral("! That Computers shortcut is not here any more."));
    // Cleared before the second page is built, so that page has no way to open a Computers window.
    Host.OpenComputers = nullptr;
    TDocsPage& cannot = PageWith({With(Coll("{X}", "Other"), {Shortcut("{S}", "in X")})});
    cannot.Opening().OpenPath(QStringLiteral("computers:{S}"));
    EXPECT_EQ(LastStatus(), QStringLiteral("! Computers windows cannot be opened from here."));
    // Neither failed attempt reached the callback.
    EXPECT_EQ(Opened.size(), 2);
}

TEST_F(DocsShortcutTest, TheRowMenuOffersChangesOnlyForAnItemOfTheShownCollection)
{
    TDocsPage& page = PageWith({With(Coll("{A}", "Phones"), {DocItem("{R1}", "a.pdf"), Shortcut("{S}", "Servers")}),
                                With(Coll("{L}", "Read only", {}, kAnn), {Shortcut("{R}", "Theirs")})});
    const QStringList full{"Open in a Computers window", "Rename...", "Put it in another collection too...",
                           "Remove from this collection"};
    const QStringList found{"Open in a Computers window", "Put it in another collection too..."};
    // List and Index say where the clicked row claims to come from; the menu has to check that
    // claim against the shown collection.
    struct Case {
        const char* Name;
        const char* Shown;
        const char* Path;
        TOrderList List;
        qint32 Index;
        QStringList Want;
    };
    // The full menu needs three things together: the row comes from the collection's list, the
    // shown collection may be changed, and the item at Index is this shortcut. Index 0 of {A} is a
    // document, so that case gets the short menu even though the shortcut is in {A}.
    const Case cases[] = {
        {"item of the shown collection", "{A}", "computers:{s}", olCollection, 1, full},
        {"the same shortcut as a search hit", "{A}", "computers:{S}", olNone, -1, found},
        {"an index that holds another item", "{A}", "computers:{S}", olCollection, 0, found},
        {"nothing shown", "", "computers:{S}", olCollection, 1, found},
        {"a read-only collection shown", "{L}", "computers:{R}", olCollection, 0, found},
        {"a shortcut that is nowhere", "{A}", "computers:{gone}", olCollection, 1, {}},
    };
    for (const Case& c : cases) {
        ShowColl(QString::fromUtf8(c.Shown));
        // Each case starts with no recorded menu, so that value(0) below cannot return one from
        // the case before.
        Menus.clear();
        page.Shortcuts().ShowShortcutMenu(QString::fromUtf8(c.Path), QPoint(5, 5), c.List, c.Index, -1);
        EXPECT_EQ(Menus.isEmpty(), c.Want.isEmpty()) << c.Name;
        // The move entries of the row's list follow; they are the moving part's.
        QStringList own = Menus.value(0);
        // Captions outside the full list are dropped before comparing. A change entry offered
        // wrongly, such as "Rename...", is in that list and still makes the case fail.
        own.removeIf([&](const QString& caption) { return !full.contains(caption); });
        EXPECT_EQ(own, c.Want) << c.Name;
    }
}

TEST_F(DocsShortcutTest, TheRowMenuRenamesTakesOutAndPutsACopyElsewhere)
{
    TDocsPage& page = PageWith({With(Coll("{A}", "Phones"), {Shortcut("{S}", "")}), Coll("{B}", "Inside", "{A}"),
                                Coll("{L}", "Read only", {}, kAnn), Coll("{T}", "Team", {}, kAnn, true)});
    ShowColl(QStringLiteral("{A}"));
    page.Shortcuts().ShowShortcutMenu(QStringLiteral("computers:{S}"), QPoint(5, 5), olCollection, 0, 0);
    ASSERT_TRUE(Choose(QStringLiteral("Rename...")));
    EXPECT_EQ(AskQuestion(), QStringLiteral("New name of the Computers shortcut:"));
    // The stored name is empty, yet the edit starts with the name the user sees.
    EXPECT_EQ(AskEdit()->text(), QStringLiteral("Computers"));
    Answer(QStringLiteral("  Berger servers "));
    EXPECT_EQ(page.Profile().Collections[0].Items[0].FilterName, QStringLiteral("Berger servers"));
    EXPECT_EQ(LastStatus(), QStringLiteral("Renamed the Computers shortcut to Berger servers."));
    EXPECT_EQ(Stored().Collections[0].Items[0].FilterName, QStringLiteral("Berger servers"));

    // A copy into another collection: the menu comes on a later turn and lists what may change.
    page.Shortcuts().ShowShortcutMenu(QStringLiteral("computers:{S}"), QPoint(5, 5), olCollection, 0, 0);
    ASSERT_TRUE(Choose(QStringLiteral("Put it in another collection too...")));
    // Without this turn of the event loop, Menus.last() would still be the row menu.
    QCoreApplication::processEvents();
    // Three spaces lead each target and four more are added per level, so "Inside" at depth 1 has
    // seven. "Phones" is offered although it already holds the shortcut, and the read-only
    // collection is missing.
    EXPECT_EQ(Menus.last(), (QStringList{"Put the shortcut in:", "   Phones", "       Inside", "   Team"}));
    // The first line is a heading and has no action behind it.
    EXPECT_FALSE(MenuActions.last()[0]);
    ASSERT_TRUE(Choose(QStringLiteral("       Inside")));
    ASSERT_EQ(page.Profile().Collections[1].Items.size(), 1);
    // The copy keeps the id, so one id can stand in several collections; this is why the lookup
    // needs an order. It also carries the new name given above.
    EXPECT_EQ(page.Profile().Collections[1].Items[0].FilterId, QStringLiteral("{S}"));
    EXPECT_EQ(page.Profile().Collections[1].Items[0].FilterName, QStringLiteral("Berger servers"));

    // The rename of a collection that became read only meanwhile changes nothing.
    page.Shortcuts().ShowShortcutMenu(QStringLiteral("computers:{S}"), QPoint(5, 5), olCollection, 0, 0);
    ASSERT_TRUE(Choose(QStringLiteral("Rename...")));
    // The owner changes between the question and the answer, so the right to change must be
    // checked again when the answer arrives.
    page.Profile().Collections[0].Owner = kAnn;
    Answer(QStringLiteral("Other"));
    EXPECT_EQ(page.Profile().Collections[0].Items[0].FilterName, QStringLiteral("Berger servers"));
    // Makes the collection changeable again; otherwise the menu below would not offer the removal.
    page.Profile().Collections[0].Owner.clear();

    page.Shortcuts().ShowShortcutMenu(QStringLiteral("computers:{S}"), QPoint(5, 5), olCollection, 0, 0);
    ASSERT_TRUE(Choose(QStringLiteral("Remove from this collection")));
    EXPECT_TRUE(page.Profile().Collections[0].Items.isEmpty());
    // Removal goes by collection, so the copy with the same id in {B} stays.
    EXPECT_EQ(page.Profile().Collections[1].Items.size(), 1);
}

}  // namespace
