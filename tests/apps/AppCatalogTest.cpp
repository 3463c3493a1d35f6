/*
 * Pins the contents of the application and install tables and the rules of the functions that
 * search them. Keys tie the two tables together: an index found by key or by program path leads to
 * a row, and -1 stands for no row. The path lookup is tested through whole paths, while the mask
 * and single-item rules beneath such matching get their own cases. The tests share only the
 * catalog tables and two small helpers, so they can run in any order.
 */
#include "apps/AppCatalog.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace pelidor;

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// Turns -1 into a null QString, which compares equal to an empty one, so a case table can write ""
// for "no row". The sign test must come before the cast, as size_t(-1) would be a huge subscript.
QString KeyAt(int index) { return index < 0 ? QString() : CatalogApps()[size_t(index)].Key; }

}  // namespace

TEST(AppCatalog, TablesHoldTheirRowsOnceInGroupOrder)
{
    const auto& apps = CatalogApps();
    // The exact counts here and below have to change together with the table rows.
    ASSERT_EQ(apps.size(), 186u);
    QSet<QString> keys;
    QStringList groups;
    int withHint = 0;
    for (const TCatalogApp& app : apps) {
        EXPECT_EQ(app.Key, app.Key.toLower()) << app.Key.toStdString();
        EXPECT_FALSE(keys.contains(app.Key)) << app.Key.toStdString();
        keys.insert(app.Key);
        EXPECT_FALSE(app.Name.isEmpty() || app.Exes.isEmpty()) << app.Key.toStdString();
        // A group is recorded when it differs from the previous row's. In the order Files, Office,
        // Files, the third row fails because Files is already listed.
        if (groups.isEmpty() || groups.last() != app.Group) {
            EXPECT_FALSE(groups.contains(app.Group)) << "group split: " << app.Group.toStdString();
            groups << app.Group;
        }
        withHint += app.Hint.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(groups, (QStringList{"Remote", "Network", "Windows tools", "System tools", "Files", "Office", "Internet",
                                   "Communication", "Graphics", "Media", "Disc tools", "Games", "Tolvik", "Development",
                                   "Security", "Virtual machines"}));
    EXPECT_EQ(withHint, 60);
    EXPECT_EQ(apps[size_t(CatalogIndex(u"attofficeathand"))].Exes, U("AT&T Office@Hand.exe"));
    EXPECT_EQ(apps[size_t(CatalogIndex(u"battlenet"))].Exes, U("Battle.net Launcher.exe;Battle.net.exe"));

    const auto& installs = CatalogInstalls();
    ASSERT_EQ(installs.size(), 129u);
    QSet<QString> installKeys;
    int withWinget = 0;
    for (const TCatalogInstall& row : installs) {
        // Install rows must point to a catalog row, but not the reverse: 129 rows cannot cover 186
        // applications.
        EXPECT_NE(CatalogIndex(row.Key), -1) << row.Key.toStdString();
        EXPECT_FALSE(installKeys.contains(row.Key)) << row.Key.toStdString();
        installKeys.insert(row.Key);
        // Only this key may, and must, have an empty address.
        if (row.Key == u"dopus")
            EXPECT_TRUE(row.Url.isEmpty());
        else
            EXPECT_TRUE(row.Url.startsWith(u"https://")) << row.Key.toStdString();
        withWinget += row.Winget.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(withWinget, 108);
    for (const char* key : {"mstsc", "notepad", "threecxpwa", "riot", "hyperv", "tolvikhub"})
        EXPECT_EQ(InstallIndex(U(key)), -1) << key;
}

TEST(AppCatalog, KeysAreFoundWithoutRegardToCase)
{
    EXPECT_EQ(CatalogIndex(u"mstsc"), 0);
    EXPECT_EQ(KeyAt(CatalogIndex(u"PuTTY")), U("putty"));
    EXPECT_EQ(CatalogIndex(u""), -1);
    EXPECT_EQ(CatalogIndex(u"putty "), -1);
    // Stops the test before -1 could be cast into a subscript below.
    ASSERT_NE(InstallIndex(u"GIMP"), -1);
    EXPECT_EQ(CatalogInstalls()[size_t(InstallIndex(u"GIMP"))].Winget, U("GIMP.GIMP.3"));
}

TEST(AppCatalog, ProgramFilesNameTheirRow)
{
    // Both slash styles end the folder part, and a missing .exe is tolerated. The dot in
    // "rufus-4.5" must therefore not be mistaken for the start of an extension.
    const struct {
        const char* path;
        const char* key;  // empty: no row
    } cases[] = {
        {"C:\\Program Files\\GIMP 2\\bin\\gimp-2.10.exe", "gimp"},  // the mask gimp-[0-9]*.exe
        {"/opt/gimp/GIMP-2.10", "gimp"},                            // a Linux program, other case
        {"/usr/bin/gimp", "gimp"},
        {"gimp-x.exe", ""},  // the bracket set wants a digit
        {"D:\\Tools\\RDCMAN.EXE", "rdcman"},
        {"/usr/local/bin/rdcman", "rdcman"},
        {"/usr/bin/notepad", "notepad"},  // the first row wins over a later look-alike
        {"/usr/bin/notepad++", "notepadpp"},
        {"/home/me/rufus-4.5.exe", "rufus"},
        {"/home/me/rufus-4.5", "rufus"},
        {"/usr/bin/kitty", "kitty"},
        {"/usr/bin/teams", "teams"},
        {"/opt/3CX", ""},  // only a shortcut item ("lnk:3CX") names it
        {"", ""},
        {"/usr/bin/", ""},
        {"/usr/bin/eventvwr", ""},  // ".msc" items are no programs here
        {"/usr/bin/exe", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyAt(CatalogIndexOfExe(U(c.path))), U(c.key)) << c.path;
}

TEST(AppCatalog, MasksMatchLikeFileNameMasks)
{
    // A mask has to cover the whole name, ignoring case even inside ranges. For "abcabd" against
    // "*abd", the first "ab" is followed by "c", so the star must stretch to "abc" before the rest
    // fits.
    const struct {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"gimp-2.10.exe", "gimp-[0-9]*.exe", true},
        {"GIMP-2.10.EXE", "gimp-[0-9]*.exe", true},
        {"gimp-.exe", "gimp-[0-9]*.exe", false},
        {"a", "[!a]", false},
        {"b", "[!a]", true},
        {"b", "[^a]", true},
        {"Q", "[a-z]", true},
        {"q", "[A-Z]", true},
        {"]", "[]]", true},
        {"-", "[a-]", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"", "*", true},
        {"", "?", false},
        {"abcabd", "*abd", true},
        {"abcab", "a*b*b", true},
        {"abca", "a*b*b", false},
        {"3CX (PWA) x", "3CX (PWA)*", true},
        {"gimp-2", "gimp-[0-9", false},  // an unclosed set: the mask cannot be read
        {"x", "x[", false},
        {"anything", "[", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskMatch(U(c.name), U(c.mask)), c.match) << c.name << " ~ " << c.mask;
    // A lone bracket counts as a wildcard although the set is unclosed, so true does not promise a
    // mask that can match.
    EXPECT_TRUE(HasWildcards(u"a[b"));
    EXPECT_FALSE(HasWildcards(u"a.exe"));
}

TEST(AppCatalog, ExeItemsMatchLinuxProgramsAndNeverShortcuts)
{
    EXPECT_TRUE(ExeItemMatches(u"Wireshark.exe", u"wireshark"));
    EXPECT_TRUE(ExeItemMatches(u"Wireshark.exe", u"WIRESHARK.exe"));
    // Only .exe may be absent from the program name; another extension still counts as part of it.
    EXPECT_FALSE(ExeItemMatches(u"Wireshark.exe", u"wireshark.sh"));
    EXPECT_FALSE(ExeItemMatches(u"lnk:3CX", u"3CX"));
    // The shortcut prefix is recognised in either case, and a wildcard after it changes nothing.
    EXPECT_FALSE(ExeItemMatches(u"LNK:3CX*", u"3CX.exe"));
    EXPECT_FALSE(ExeItemMatches(u"putty.exe", u""));
}
