// The collection tile colours: the colour of a stored code and of a name, the initials, the
// typed colour codes, the colour menu in its three forms, and the dialog and the typed code
// on the page, each stored on the collection found again by id.

#include "DocsCollAskFixture.h"

#include "app/shell/Desktop.h"
#include "documents/page/collections/DocsCollListRules.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/collections/DocsTileColorRules.h"
#include "documents/page/collections/DocsTileColors.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollList.h"

#include <QImage>

using namespace pelidor;

namespace {

constexpr qint32 kOwnBlue = 0x1000000 + 0x1E88E5;

TEST(DocsTileColorRules, TheColourOfACodeAndTheInitialsOfAName)
{
    // Names that differ only in the case of a to z get the same automatic colour.
    const QString names[] = {QStringLiteral("Phone Service"), QStringLiteral("PHONE SERVICE"),
                             QStringLiteral("phone service")};
    for (const QString& name : names)
        EXPECT_EQ(TileColorOf(-1, name), AccentSwatchColor(AutoTileSwatch(QStringLiteral("Phone Service"))))
            << name.toStdString();
    // "ab": (65 * 31 + 66) mod 10 = 1; any negative code is automatic.
    EXPECT_EQ(TileColorOf(-7, QStringLiteral("ab")), AccentSwatchColor(1));
    // A swatch index and a colour of one's own ignore the name.
    EXPECT_EQ(TileColorOf(3, QStringLiteral("ab")), AccentSwatchColor(3));
    EXPECT_EQ(TileColorOf(kOwnBlue, QStringLiteral("ab")), 0xFF1E88E5u);

    struct Case {
        const char* Name;
        const char* Initials;
    };
    const Case cases[] = {{"Phone Service", "PS"}, {"Phone", "PHO"}, {"a-b_c d", "ABC"}, {"   ", ""}, {"Ab", "AB"}};
    for (const Case& c : cases)
        EXPECT_EQ(TileInitials(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Initials)) << c.Name;
}

TEST(DocsTileColorRules, TypedCodesAreSwatchNamesFirstThenColourTexts)
{
    struct Case {
        const char* Text;
        bool Ok;
        qint32 Code;
    };
    const Case cases[] = {
        {"Blue", true, 1},           {"bLuE", true, 1},           {"  teal ", true, 2},
        {"1E88E5", true, kOwnBlue},  {"#1e88e5", true, kOwnBlue}, {"0x1E88E5", true, kOwnBlue},
        {"0X1e88e5", true, kOwnBlue}, {"30, 136, 229", true, kOwnBlue}, {"rgb(30 136 229)", true, kOwnBlue},
        {"pink-ish", false, -1},     {"30, 136", false, -1},      {"#1E88E", false, -1},
        {"", false, -1},
    };
    for (const Case& c : cases) {
        qint32 code = 99;
        EXPECT_EQ(TypedColorCode(QString::fromUtf8(c.Text), code), c.Ok) << c.Text;
        EXPECT_EQ(code, c.Code) << c.Text;
    }
    EXPECT_EQ(NotAColorText(QStringLiteral("pink-ish")),
              QStringLiteral("\"pink-ish\" is not a colour code. Type it like #1E88E5 or 30, 136, 229."));
}

TEST(DocsTileColorRules, TheMenuWithSwatchesAndThePlainOne)
{
    const TCollColorMenu swatches = CollColorMenuOf(5, true);
    EXPECT_EQ(swatches.Heading, QStringLiteral("Colour of the tile:"));
    ASSERT_EQ(swatches.Swatches.size(), AccentSwatchCount);
    for (int k = 0; k < AccentSwatchCount; ++k) {
        const int index = AccentSwatchOrder()[k];
        EXPECT_EQ(swatches.Swatches[k].Code, index);
        EXPECT_EQ(swatches.Swatches[k].Caption, AccentSwatchName(index));
        EXPECT_EQ(swatches.Swatches[k].Current, index == 5);
    }
    const auto captions = [](const QList<TColorEntry>& entries) {
        QStringList list;
        for (const TColorEntry& e : entries)
            list << e.Caption;
        return list;
    };
    EXPECT_EQ(captions(swatches.Entries), (QStringList{QStringLiteral("Own colour..."),
                                                       QStringLiteral("Type a colour code..."),
                                                       QStringLiteral("Automatic (from the name)")}));
    EXPECT_EQ(swatches.Entries.last().Code, -1);
    // A colour of one's own is named in the dialog entry, and marks no swatch.
    const TCollColorMenu own = CollColorMenuOf(kOwnBlue, true);
    EXPECT_EQ(own.Entries[0].Caption, QStringLiteral("Own colour (now #1E88E5)..."));
    for (const TColorEntry& s : own.Swatches)
        EXPECT_FALSE(s.Current);

    // The plain form: the heading, the swatches in index order, automatic; no dialog, no typing.
    const TCollColorMenu plain = CollColorMenuOf(kOwnBlue, false);
    EXPECT_TRUE(plain.Swatches.isEmpty());
    ASSERT_EQ(plain.Entries.size(), AccentSwatchCount + 2);
    EXPECT_EQ(plain.Entries[0].Do, TColorDo::Heading);
    for (int i = 0; i < AccentSwatchCount; ++i) {
        EXPECT_EQ(plain.Entries[i + 1].Do, TColorDo::Swatch);
        EXPECT_EQ(plain.Entries[i + 1].Code, i);
        EXPECT_EQ(plain.Entries[i + 1].Caption, AccentSwatchName(i));
    }
    EXPECT_EQ(plain.Entries.last().Do, TColorDo::Automatic);
}

// A page over two collections; the window's swatch, icon and dialog answers are recorded.
class DocsTileColorTest : public DocsCollAskFixture {
protected:
    void TearDown() override
    {
        SetColorDialogRunner(nullptr);
        DocsCollAskFixture::TearDown();
    }
    TDocsPage& TwoCollections()
    {
        Host.SwatchMenu = [this](const QString& heading, const QList<TMenuSwatch>& swatches, const QStringList& items,
                                 const TPageActions& actions, const QPointF&) {
            SwatchHeading = heading;
            Swatches = swatches;
            Menus << items;
            MenuActions << actions;
        };
        Host.Dialog = [this](bool open) { Dialogs << open; };
        return PageWith({Coll("{A}", "Phones"), Coll("{B}", "Printers")});
    }
    // The fill of the collections list's tile of the collection with that name.
    quint32 TileFill(const QString& name) const
    {
        for (const TDocRow& row : Page->CollList().CollectionsModel().Rows())
            if (row.Coll.On && row.Title.contains(name))
                return row.Coll.Fill;
        ADD_FAILURE() << "no tile " << name.toStdString();
        return 0;
    }

    // The colour menu as the collection menu's "Colour..." opens it, on a later turn.
    void ColourMenu(qint32 coll)
    {
        Page->CollAdd().ShowCollectionMenu(coll, QPoint(10, 10));
        ASSERT_TRUE(Choose(QStringLiteral("Colour...")));
        QCoreApplication::processEvents();
    }

    QString SwatchHeading;
    QList<TMenuSwatch> Swatches;
    QList<bool> Dialogs;
};

TEST_F(DocsTileColorTest, TheCollectionMenusColourEntryOpensTheSwatchMenuAndAChoiceIsStored)
{
    TDocsPage& page = TwoCollections();
    ColourMenu(1);
    ASSERT_EQ(Menus.size(), 2);
    EXPECT_EQ(SwatchHeading, QStringLiteral("Colour of the tile:"));
    ASSERT_EQ(Swatches.size(), AccentSwatchCount);
    EXPECT_EQ(Menus.last(), (QStringList{QStringLiteral("Own colour..."), QStringLiteral("Type a colour code..."),
                                         QStringLiteral("Automatic (from the name)")}));

    // Gold (index 7) for Printers: stored, saved, and its tile redrawn; Phones untouched.
    const qsizetype gold = std::find_if(Swatches.begin(), Swatches.end(),
                                        [](const TMenuSwatch& s) { return s.Name == QStringLiteral("Gold"); }) -
                           Swatches.begin();
    ASSERT_LT(gold, Swatches.size());
    EXPECT_EQ(Swatches[gold].Color, AccentSwatchColor(7));
    Swatches[gold].Action();
    EXPECT_EQ(page.Profile().Collections[1].Color, 7);
    EXPECT_EQ(page.Profile().Collections[0].Color, -1);
    EXPECT_EQ(Stored().Collections[1].Color, 7);
    EXPECT_EQ(TileFill(QStringLiteral("Printers")), AccentSwatchColor(7));

    // The next menu marks Gold; "Automatic" goes back to the name's colour.
    ColourMenu(1);
    for (const TMenuSwatch& s : Swatches)
        EXPECT_EQ(s.Current, s.Name == QStringLiteral("Gold")) << s.Name.toStdString();
    ASSERT_TRUE(Choose(QStringLiteral("Automatic (from the name)")));
    EXPECT_EQ(page.Profile().Collections[1].Color, -1);
    EXPECT_EQ(TileFill(QStringLiteral("Printers")), TileColorOf(-1, QStringLiteral("Printers")));

    // A choice for a collection deleted meanwhile is dropped.
    ColourMenu(1);
    page.Profile().Collections.removeAt(1);
    Swatches[gold].Action();
    ASSERT_EQ(page.Profile().Collections.size(), 1);
    EXPECT_EQ(page.Profile().Collections[0].Color, -1);
}

TEST_F(DocsTileColorTest, WithoutSwatchMenusThePlainMenuCarriesSwatchPicturesWhenIconsAreShown)
{
    QStringList iconItems;
    TPageActions iconActions;
    QList<QImage> pictures;
    QList<bool> pictured;
    Host.Menu = [&](const QStringList& items, const TPageActions& actions, const QPointF&,
                    const QList<TMenuIcon>& icons) {
        iconItems = items;
        iconActions = actions;
        for (const TMenuIcon& icon : icons) {
            pictured << (icon.Picture != nullptr);
            if (icon.Picture)
                pictures << icon.Picture->toImage();  // only valid during the call
        }
    };
    TDocsPage& page = PageWith({Coll("{A}", "Phones")});
    ColourMenu(0);
    ASSERT_EQ(iconItems.size(), AccentSwatchCount + 2);
    EXPECT_EQ(iconItems.first(), QStringLiteral("Colour of the tile:"));
    EXPECT_FALSE(iconActions.first());
    EXPECT_EQ(iconItems[1], AccentSwatchName(0));
    EXPECT_EQ(iconItems.last(), QStringLiteral("Automatic (from the name)"));
    EXPECT_FALSE(iconItems.contains(QStringLiteral("Own colour...")));
    ASSERT_EQ(pictured.size(), iconItems.size());
    EXPECT_FALSE(pictured.first());
    EXPECT_FALSE(pictured.last());
    ASSERT_EQ(pictures.size(), AccentSwatchCount);
    // A rounded square of the swatch's colour, clear outside it.
    const QImage& teal = pictures[2];
    EXPECT_EQ(teal.size(), QSize(44, 44));
    EXPECT_EQ(teal.pixel(22, 22), AccentSwatchColor(2));
    EXPECT_EQ(teal.pixel(5, 22), AccentSwatchColor(2));
    EXPECT_EQ(qAlpha(teal.pixel(2, 22)), 0);
    EXPECT_LT(qAlpha(teal.pixel(4, 4)), 255);  // the corner is rounded
    iconActions[3]();
    EXPECT_EQ(page.Profile().Collections[0].Color, 2);
    EXPECT_EQ(Menus.size(), 1);  // the collection menu's; the colour menu is not also a text menu

    // Without icons the same entries go to the text menu.
    Host.Menu = nullptr;
    PageWith({Coll("{A}", "Phones")});
    Menus.clear();
    ColourMenu(0);
    ASSERT_EQ(Menus.size(), 2);
    EXPECT_EQ(Menus.last(), iconItems);
}

TEST_F(DocsTileColorTest, TheDialogStartsAtTheTileColourAndStoresAColourOfOnesOwn)
{
    TDocsPage& page = TwoCollections();
    QList<quint32> started;
    bool confirm = true;
    quint32 answer = AccentSwatchColor(7);  // equal to a swatch, still one's own
    SetColorDialogRunner([&](QWidget*, quint32 initial, QList<quint32>&, quint32& chosen) {
        started << initial;
        EXPECT_EQ(Dialogs, QList<bool>{true});  // told before it opens
        chosen = answer;
        return confirm;
    });
    page.TileColors().PickOwnCollColor(QStringLiteral("{A}"));
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], TileColorOf(-1, QStringLiteral("Phones")));
    EXPECT_EQ(Dialogs, (QList<bool>{true, false}));
    EXPECT_EQ(page.Profile().Collections[0].Color, CustomColorCode(AccentSwatchColor(7)));
    EXPECT_TRUE(IsCustomColorCode(Stored().Collections[0].Color));
    // The menu names it now.
    ColourMenu(0);
    EXPECT_EQ(Menus.last().first(), QStringLiteral("Own colour (now ") + ColorToHex(AccentSwatchColor(7)) +
                                        QStringLiteral(")..."));

    // Cancelled: nothing changes, the bracket is closed all the same.
    confirm = false;
    Dialogs.clear();
    page.TileColors().PickOwnCollColor(QStringLiteral("{B}"));
    EXPECT_EQ(Dialogs, (QList<bool>{true, false}));
    EXPECT_EQ(page.Profile().Collections[1].Color, -1);
    // An id that names no collection opens nothing.
    page.TileColors().PickOwnCollColor(QStringLiteral("{gone}"));
    EXPECT_EQ(started.size(), 2);
}

TEST_F(DocsTileColorTest, ATypedCodeIsAskedWithTheTileColourAndJunkIsRefusedWithItsProblem)
{
    TDocsPage& page = TwoCollections();
    ColourMenu(0);
    ASSERT_TRUE(Choose(QStringLiteral("Type a colour code...")));
    ASSERT_TRUE(page.AskBar().AskShown());
    EXPECT_EQ(AskQuestion(), QStringLiteral("Colour code for the tile, such as #1E88E5 or 30, 136, 229:"));
    EXPECT_EQ(AskEdit()->text(), ColorToHex(TileColorOf(-1, QStringLiteral("Phones"))));
    Answer(QStringLiteral("pUrPlE"));
    EXPECT_EQ(page.Profile().Collections[0].Color, 3);  // the swatch, not a colour of one's own

    page.TileColors().TypeCollColor(QStringLiteral("{A}"));
    EXPECT_EQ(AskEdit()->text(), ColorToHex(AccentSwatchColor(3)));
    Answer(QStringLiteral("30, 136, 229"));
    EXPECT_EQ(page.Profile().Collections[0].Color, kOwnBlue);
    EXPECT_EQ(Stored().Collections[0].Color, kOwnBlue);

    page.TileColors().TypeCollColor(QStringLiteral("{A}"));
    Answer(QStringLiteral(" sort of blue "));
    EXPECT_EQ(LastStatus(),
              QStringLiteral("! \"sort of blue\" is not a colour code. Type it like #1E88E5 or 30, 136, 229."));
    EXPECT_EQ(page.Profile().Collections[0].Color, kOwnBlue);

    // The collection goes while its code is asked: the answer stores nothing.
    page.TileColors().TypeCollColor(QStringLiteral("{B}"));
    page.Profile().Collections.removeAt(1);
    Answer(QStringLiteral("#000000"));
    ASSERT_EQ(page.Profile().Collections.size(), 1);
    EXPECT_EQ(page.Profile().Collections[0].Color, kOwnBlue);
}

}  // namespace
