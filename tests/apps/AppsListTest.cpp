/*
 * Holds the text form of an apps list to its rules, together with the date, shared-app and
 * tool-key helpers beside it. A profile is filled, written with ToText and read back with
 * FromText, so both must agree on layout and values. Tables then feed in single objects or whole
 * texts and say which are kept, dropped or refused. Where a result depends on the time zone or the
 * clock, a scope object sets it first, because the dates are built as local time.
 */
#include "apps/AppsList.h"

#include "apps/ToolCatalog.h"
#include "platform/Json.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::ClockScope;
using pelidor::test::ManualClock;
using pelidor::test::ZoneScope;

namespace {

// The literal is read as UTF-8 up to its first NUL, so a NUL character cannot be put into a string
// this way.
QString U(const char* text) { return QString::fromUtf8(text); }

TAppEntry Entry(const char* id, TAppKind kind)
{
    TAppEntry e;
    e.Id = U(id);
    e.Kind = kind;
    return e;
}

// One app object of a file text: {"apps": [<object>]}.
QString FileWithApp(const char* object)
{
    return U(R"({"apps": [)") + U(object) + U("]}");
}

// Whether the one app object of a file survives reading.
bool AppIsRead(const char* object)
{
    TAppsProfile p;
    EXPECT_TRUE(p.FromText(FileWithApp(object)));
    return p.Entries.size() == 1;
}

// Compares field by field, so a failure shows which one was lost. A field added to TAppEntry is
// covered only once it is compared here.
void ExpectSameEntry(const TAppEntry& a, const TAppEntry& b)
{
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.Kind, b.Kind) << a.Id.toStdString();
    EXPECT_EQ(a.Key, b.Key);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Group, b.Group);
    EXPECT_EQ(a.Exe, b.Exe);
    EXPECT_EQ(a.Url, b.Url);
    EXPECT_EQ(a.Args, b.Args);
    EXPECT_EQ(a.Hidden, b.Hidden);
    EXPECT_EQ(a.Added, b.Added) << a.Id.toStdString();
    EXPECT_EQ(a.Shared, b.Shared);
    EXPECT_EQ(a.Owner, b.Owner);
}

}  // namespace

TEST(AppsList, EveryFieldComesBackFromTheFileText)
{
    // Berlin is one hour ahead of UTC on 1 March and two on 1 July, so the two dates below need
    // different offsets.
    ZoneScope zone("Europe/Berlin");
    QString everyControl;
    for (char16_t c = 0; c < 32; ++c)
        everyControl += QChar(c);
    everyControl += U("\"\\/ \x7f é 東 😀");

    TAppsProfile p;
    p.View = U("az");
    p.ShowMissing = true;
    // The group order keeps its duplicates through a round trip, unlike the favorites, where a
    // repeated id is dropped.
    p.GroupOrder = QStringList{U("Remote"), U("Mine"), U("Remote")};
    p.Favorites = QStringList{U("cat.putty"), U("tool.speed")};
    TAppEntry cat = Entry("cat.putty", TAppKind::akCatalog);
    cat.Key = U("putty");
    cat.Name = everyControl;
    cat.Group = U("Ssh");
    cat.Hidden = true;
    cat.Added = QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9, 123));
    TAppEntry program = Entry("{6F9619FF-8B86-D011-B42D-00C04FC964FF}", TAppKind::akProgram);
    program.Exe = U("/opt/tool/bin/tool");
    program.Args = U("--flag \"a b\"");
    program.Group = everyControl;
    program.Shared = true;
    // 00:00:00.001 at +02:00 is 22:00:00.001 UTC on 30 June, so a lost offset or millisecond would
    // change the moment and fail the comparison.
    program.Added = QDateTime(QDate(2025, 7, 1), QTime(0, 0, 0, 1));  // summer time
    TAppEntry site = Entry("{00000000-0000-0000-0000-000000000001}", TAppKind::akWebsite);
    site.Url = U("https://example.org/?q=1&r=2");
    site.Args = everyControl;
    TAppEntry game = Entry("game.steam.440", TAppKind::akGame);
    game.Name = U("Team Fortress 2");
    TAppEntry tool = Entry("tool.speed", TAppKind::akTool);
    TAppEntry theirs = Entry("shared.42", TAppKind::akProgram);
    theirs.Exe = U("/usr/bin/theirs");
    theirs.Owner = U("Kim");
    // The entry called theirs is not written by ToText. It stands last, so the five read back keep
    // indexes 0 to 4 and can be compared one to one.
    p.Entries = {cat, program, site, game, tool, theirs};

    const QString text = p.ToText();
    EXPECT_NO_THROW(JsonValue::Parse(text)) << text.toStdString();
    EXPECT_FALSE(text.contains(U("shared.42")));

    TAppsProfile back;
    back.Entries = {game};  // replaced whole
    ASSERT_TRUE(back.FromText(text));
    EXPECT_EQ(back.View, U("az"));
    EXPECT_TRUE(back.ShowMissing);
    EXPECT_EQ(back.GroupOrder, p.GroupOrder);
    EXPECT_EQ(back.Favorites, p.Favorites);
    ASSERT_EQ(back.Entries.size(), 5);
    for (int i = 0; i < 5; ++i)
        ExpectSameEntry(back.Entries[i], p.Entries[i]);
    EXPECT_EQ(back.ToText(), text);
}

TEST(AppsList, FileTextIsLaidOutMemberByMember)
{
    ZoneScope zone("UTC");
    TAppsProfile p;
    TAppEntry cat = Entry("cat.putty", TAppKind::akCatalog);
    cat.Key = U("putty");
    // The hex escape ends before the first T because T is no hex digit; a letter from A to F there
    // would be swallowed into it.
    cat.Name = U("Pu\x01TTY");
    cat.Added = QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9, 123));
    TAppEntry site = Entry("w1", TAppKind::akWebsite);
    site.Url = U("https://example.org");
    site.Shared = true;
    p.Entries = {cat, site};
    p.Favorites = {U("w1")};

    // The members written depend on the entry: the catalog app has key, the website url and
    // shared. An empty list still takes two lines, a missing date becomes an empty text, and lines
    // end in CR LF with none after the last brace.
    const QString expected = U(
        "{\r\n"
        "  \"version\": 1,\r\n"
        "  \"note\": \"Pelidorion Apps list. Kept by Pelidorion; safe to delete (Pelidorion then shows the apps it "
        "finds by itself).\",\r\n"
        "  \"view\": \"groups\",\r\n"
        "  \"showMissing\": false,\r\n"
        "  \"groupOrder\": [\r\n"
        "  ],\r\n"
        "  \"favorites\": [\r\n"
        "    \"w1\"\r\n"
        "  ],\r\n"
        "  \"apps\": [\r\n"
        "    {\r\n"
        "      \"id\": \"cat.putty\",\r\n"
        "      \"kind\": \"catalog\",\r\n"
        "      \"key\": \"putty\",\r\n"
        "      \"name\": \"Pu\\u0001TTY\",\r\n"
        "      \"group\": \"\",\r\n"
        "      \"args\": \"\",\r\n"
        "      \"hidden\": false,\r\n"
        "      \"added\": \"2025-03-01T14:05:09.123Z\"\r\n"
        "    },\r\n"
        "    {\r\n"
        "      \"id\": \"w1\",\r\n"
        "      \"kind\": \"website\",\r\n"
        "      \"name\": \"\",\r\n"
        "      \"group\": \"\",\r\n"
        "      \"url\": \"https://example.org\",\r\n"
        "      \"args\": \"\",\r\n"
        "      \"hidden\": false,\r\n"
        "      \"shared\": true,\r\n"
        "      \"added\": \"\"\r\n"
        "    }\r\n"
        "  ]\r\n"
        "}");
    EXPECT_EQ(p.ToText(), expected);
}

TEST(AppsList, EntriesThatBreakAReadingRuleAreDropped)
{
    // A kind is matched without regard to case, but the prefixes game. and tool. only as written;
    // what follows tool. must name a known tool, in either case. A catalog entry is judged by its
    // key, so the id "anything" passes with a known one. A program needs a non-blank exe and a
    // website a url, and neither member stands in for the other.
    const struct {
        const char* object;
        bool read;
    } cases[] = {
        {R"({"id": "game.steam.440", "kind": "GAME"})", true},
        {R"({"id": "Game.steam.440", "kind": "game"})", false},
        {R"({"id": "tool.speed", "kind": "tool"})", true},
        {R"({"id": "tool.Speed", "kind": "Tool"})", true},
        {R"({"id": "Tool.speed", "kind": "tool"})", false},
        {R"({"id": "tool.paint", "kind": "tool"})", false},
        {R"({"id": "tool.", "kind": "tool"})", false},
        {R"({"id": "anything", "kind": "catalog", "key": "PuTTY"})", true},
        {R"({"id": "cat.nothere", "kind": "catalog", "key": "nothere"})", false},
        {R"({"id": "cat.putty", "kind": "catalog"})", false},
        {R"({"id": "p1", "kind": "program", "exe": "/usr/bin/x"})", true},
        {R"({"id": "p1", "exe": "/usr/bin/x"})", true},  // no kind: a program
        {R"({"id": "p1", "kind": "spaceship"})", false},  // an unknown kind is a program without its file
        {R"({"id": "p1", "kind": "program", "exe": "  "})", false},
        {R"({"id": "p1", "kind": "program", "url": "https://x"})", false},
        {R"({"id": "w1", "kind": "website", "url": "https://x"})", true},
        {R"({"id": "w1", "kind": "website", "exe": "/usr/bin/x"})", false},
        {R"({"kind": "website", "url": "https://x"})", false},
        {R"({"id": "", "kind": "website", "url": "https://x"})", false},
        {R"({"id": null, "kind": "website", "url": "https://x"})", false},
        {R"({"id": 17, "kind": "website", "url": "https://x"})", true},  // a number reads as its text
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppIsRead(c.object), c.read) << c.object;
}

TEST(AppsList, ReadingTakesEachIdAndFavouriteOnce)
{
    TAppsProfile p;
    // Texts in the two lists are trimmed, and blank ones and values such as 5, null or an object
    // are passed over. Favorites are then compared without regard to case, so "A", "a" and " A "
    // leave one A.
    ASSERT_TRUE(p.FromText(U(R"({
        "view": "AZ", "showMissing": "TRUE",
        "groupOrder": [" Net ", "", 5, "Net", null],
        "favorites": ["A", "a", " ", "b", {"id": "c"}, " A "],
        "apps": [
            {"id": "cat.putty", "kind": "catalog", "key": "putty", "name": "first"},
            {"id": "CAT.PUTTY", "kind": "catalog", "key": "putty", "name": "second"},
            "cat.winscp",
            {"id": "g", "kind": "game", "shared": true},
            {"id": "game.x", "kind": "game", "shared": true, "hidden": "True", "added": "yesterday"},
            {"id": "w", "kind": "website", "url": "https://x", "shared": "true", "added": ""}
        ]})")));
    EXPECT_EQ(p.View, U("groups"));  // "az" only as written
    EXPECT_TRUE(p.ShowMissing);
    EXPECT_EQ(p.GroupOrder, (QStringList{U("Net"), U("Net")}));
    EXPECT_EQ(p.Favorites, (QStringList{U("A"), U("b")}));
    // Six elements leave three: CAT.PUTTY repeats the first id in another case, the bare text is
    // no object, and the id g lacks the game. prefix.
    ASSERT_EQ(p.Entries.size(), 3);
    EXPECT_EQ(p.Entries[0].Name, U("first"));
    EXPECT_EQ(p.Entries[1].Id, U("game.x"));
    EXPECT_FALSE(p.Entries[1].Shared);  // only programs and websites are shared
    EXPECT_TRUE(p.Entries[1].Hidden);
    EXPECT_FALSE(p.Entries[1].Added.isValid());
    EXPECT_TRUE(p.Entries[2].Shared);
    EXPECT_EQ(p.ToText().count(U("\"shared\"")), 1) << "the game writes no shared member";

    ASSERT_TRUE(p.FromText(U(R"({"view": "az"})")));
    EXPECT_EQ(p.View, U("az"));
}

TEST(AppsList, UnreadableTextsClearTheListAndSaySo)
{
    // Empty and blank texts count as an empty list, not as an error. Otherwise the text must be
    // one whole object: an array, a bare text, an unclosed brace or anything after the closing one
    // makes FromText return false.
    const struct {
        const char* text;
        bool readable;
    } cases[] = {
        {"", true},
        {" \r\n\t ", true},
        {"{}", true},
        {"[]", false},
        {"{", false},
        {"\"apps\"", false},
        {"{\"apps\": [] } trailing", false},
        {"pelidor", false},
    };
    for (const auto& c : cases) {
        TAppsProfile p;
        // The profile starts with values other than the defaults; otherwise a FromText that
        // returned without clearing anything would pass too.
        p.View = U("az");
        p.ShowMissing = true;
        p.Favorites = {U("x")};
        p.Entries = {Entry("tool.speed", TAppKind::akTool)};
        EXPECT_EQ(p.FromText(U(c.text)), c.readable) << c.text;
        EXPECT_TRUE(p.Entries.isEmpty() && p.Favorites.isEmpty() && !p.ShowMissing) << c.text;
        EXPECT_EQ(p.View, U("groups")) << c.text;
    }
}

TEST(AppsList, EntriesAreAddedOnDemandOnce)
{
    auto clock = std::make_shared<ManualClock>();
    ClockScope scope(clock);
    TAppsProfile p;
    EXPECT_EQ(p.CatalogEntry(U("putty")), 0);
    EXPECT_EQ(p.GameEntry(U("game.steam.440")), 1);
    EXPECT_EQ(p.ToolEntry(U("tool.units")), 2);
    // Time moves on before the same ids are asked for again, so an entry stamped a second time
    // would show in Added below.
    clock->Advance(1000);
    EXPECT_EQ(p.CatalogEntry(U("PUTTY")), 0);
    EXPECT_EQ(p.GameEntry(U("GAME.steam.440")), 1);
    ASSERT_EQ(p.Entries.size(), 3);
    // This refers into Entries, so nothing may be added to the list while it is in use.
    const TAppEntry& cat = p.Entries[0];
    EXPECT_EQ(cat.Id, U("cat.putty"));
    EXPECT_EQ(cat.Kind, TAppKind::akCatalog);
    EXPECT_EQ(cat.Key, U("putty"));
    EXPECT_TRUE(cat.Name.isEmpty() && cat.Exe.isEmpty() && !cat.Hidden && !cat.Shared);
    EXPECT_EQ(cat.Added, QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
    EXPECT_EQ(p.Entries[1].Kind, TAppKind::akGame);
    EXPECT_TRUE(p.Entries[1].Key.isEmpty());
    EXPECT_EQ(p.Entries[2].Kind, TAppKind::akTool);
    EXPECT_EQ(p.IndexOfId(u"Tool.Units"), 2);
    // tool.speed is a known tool but not in this list: looking up an id adds nothing.
    EXPECT_EQ(p.IndexOfId(u"tool.speed"), -1);

    p.Favorites = {U("Cat.PuTTY")};
    EXPECT_TRUE(p.IsFavorite(u"cat.putty"));
    EXPECT_FALSE(p.IsFavorite(u"cat.putt"));
}

TEST(AppsList, SharedAppsTravelAsCompactText)
{
    TAppEntry e = Entry("{X}", TAppKind::akCatalog);
    e.Name = U("Café \x01\"");
    e.Group = U("Mine");
    e.Exe = U("C:\\Tools\\x.exe");
    e.Args = U("-v");
    e.Hidden = true;
    // A catalog app travels as a program. Its id and hidden flag stay behind, and é and the
    // control character are written as escapes.
    EXPECT_EQ(SharedAppText(e),
              U(R"({"kind":"program","name":"Caf\u00E9 \u0001\"","group":"Mine","exe":"C:\\Tools\\x.exe","url":"","args":"-v"})"));
    e.Kind = TAppKind::akWebsite;
    EXPECT_TRUE(SharedAppText(e).startsWith(U(R"({"kind":"website",)")));

    // An empty Id is the sign of a refused app. The exe set above does not help, because the kind
    // is now website.
    EXPECT_TRUE(SharedAppEntry(U("7"), SharedAppText(e), U("Kim")).Id.isEmpty()) << "a website without its address";
    e.Url = U("https://x");
    const TAppEntry site = SharedAppEntry(U("7"), SharedAppText(e), U("Kim"));
    EXPECT_EQ(site.Id, U("shared.7"));
    EXPECT_EQ(site.Kind, TAppKind::akWebsite);
    EXPECT_EQ(site.Name, e.Name);
    EXPECT_EQ(site.Exe, e.Exe);
    EXPECT_EQ(site.Url, e.Url);
    EXPECT_EQ(site.Args, U("-v"));
    EXPECT_EQ(site.Owner, U("Kim"));
    EXPECT_FALSE(site.Hidden || site.Shared || site.Added.isValid());

    // The owner shows how far reading got: an object that is no usable app loses its id but keeps
    // the owner, while an array or a broken text leaves both empty. An empty owner name becomes
    // "someone", and a missing kind means program.
    const struct {
        const char* text;
        const char* owner;
        const char* id;
        const char* readOwner;
    } cases[] = {
        {R"({"kind":"program","name":"N"})", "", "", "someone"},
        {R"({"kind":"PROGRAM","exe":"/usr/bin/x"})", "", "shared.9", "someone"},
        {R"({"kind":"Website","url":"https://x"})", "Jo", "shared.9", "Jo"},
        {R"({"kind":"website","exe":"/usr/bin/x"})", "Jo", "", "Jo"},
        {R"({"exe":"/usr/bin/x"})", "Jo", "shared.9", "Jo"},
        {R"([{"exe":"/usr/bin/x"}])", "Jo", "", ""},
        {"{", "Jo", "", ""},
        {"", "Jo", "", ""},
    };
    for (const auto& c : cases) {
        const TAppEntry r = SharedAppEntry(U("9"), U(c.text), U(c.owner));
        EXPECT_EQ(r.Id, U(c.id)) << c.text;
        EXPECT_EQ(r.Owner, U(c.readOwner)) << c.text;
    }
}

TEST(AppsList, DatesReadAndWriteToTheMillisecond)
{
    // New York is five hours behind UTC in January and four in July, which gives the two offsets
    // expected below.
    ZoneScope zone("America/New_York");
    EXPECT_EQ(IsoDateText(QDateTime()), QString());
    const QDateTime winter(QDate(2025, 1, 15), QTime(8, 30, 0, 7));
    EXPECT_EQ(IsoDateText(winter), U("2025-01-15T08:30:00.007-05:00"));
    EXPECT_EQ(IsoDateText(QDateTime(QDate(2025, 7, 15), QTime(8, 30))), U("2025-07-15T08:30:00.000-04:00"));
    // 13:30 UTC is 08:30 at -05:00, the same moment as winter.
    EXPECT_EQ(ParseIsoDate(U("2025-01-15T13:30:00.007Z")), winter);
    EXPECT_EQ(ParseIsoDate(IsoDateText(winter)), winter);
    for (const char* bad : {"", "0", "yesterday", "2025-13-01T00:00:00Z", "2025-01-15T08:30:00.007+"})
        EXPECT_FALSE(ParseIsoDate(U(bad)).isValid()) << bad;
}

TEST(ToolCatalog, KeysNameTheFourToolsWithoutRegardToCase)
{
    ASSERT_EQ(ToolCatalog.size(), 4u);
    EXPECT_EQ(ToolCatalog[1].Caption, U("Hex, decimal and binary"));
    EXPECT_EQ(ToolCatalog[3].BadgeColor, 6);
    const struct {
        const char* key;
        int index;
    } cases[] = {{"Speed", 3}, {"SUBNET", 0}, {"numbers", 1}, {"units", 2}, {"", -1}, {"speedtest", -1}, {"spee", -1}};
    // Keys match whole: a text longer or shorter than speed finds nothing, and not found is -1.
    for (const auto& c : cases)
        EXPECT_EQ(ToolIndex(U(c.key)), c.index) << c.key;
}
