/*
 * Checks the rules for web link texts, names, lookup, search and menu entries by calling free
 * functions on literal values and small hand-built profiles, so no page or window takes part. Four
 * tests walk a table and add the input to the failure message, which tells the failing row. The
 * tests share no state and can run in any order.
 */
#include "documents/page/items/DocsWebLinkRules.h"

#include "DocsPageSupport.h"
#include "DocsWebLinkSupport.h"

#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::Coll;

namespace {

TEST(DocsWebLinkRulesTest, TheDetailLineShowsTheAddressWithoutSchemeAndOneEndSlash)
{
    const struct {
        const char* Url;
        const char* Line;
    } cases[] = {
        {"https://www.example.com/", "Web link \u00BB www.example.com"},
        {"HTTP://example.com/help/", "Web link \u00BB example.com/help"},
        {"https://example.com//", "Web link \u00BB example.com/"},
        {"https://example.com/a?b=https://c", "Web link \u00BB example.com/a?b=https://c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebLinkLineText(QString::fromUtf8(c.Url)), QString::fromUtf8(c.Line)) << c.Url;
}

TEST(DocsWebLinkRulesTest, ANameThatOnlyRepeatsTheHostIsNotKept)
{
    // The name is trimmed and then compared with the whole host without regard to case. The path
    // of the address plays no part, as the second row shows.
    const struct {
        const char* Name;
        const char* Url;
        const char* Kept;
    } cases[] = {
        {"  Help desk ", "https://www.example.com", "Help desk"},
        {"www.example.com", "https://www.example.com/help", ""},
        {" WWW.Example.COM ", "https://www.example.com", ""},
        {"example.com", "https://www.example.com", "example.com"},  // not the host itself
        {"", "https://example.com", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebLinkName(QString::fromUtf8(c.Name), QString::fromUtf8(c.Url)), QString::fromUtf8(c.Kept))
            << c.Name;
}

TEST(DocsWebLinkRulesTest, TheClipboardStartsTheQuestionOnlyWhenItLooksLikeAnAddress)
{
    const struct {
        const char* Clipboard;
        const char* Start;
    } cases[] = {
        {"\"https://example.com/x\"\r\nsecond line", "https://example.com/x"},
        {"  www.example.com ", "www.example.com"},
        {"hello world", ""},
        {"https://example.com/a b", ""},
        {"example.com", ""},
        {"/home/me/report.pdf", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebLinkStartText(QString::fromUtf8(c.Clipboard)), QString::fromUtf8(c.Start)) << c.Clipboard;
}

TEST(DocsWebLinkRulesTest, FindingLooksInTheShownTreeFirstThenEverywhere)
{
    // One link put into two collections keeps its id; the copies differ by name here.
    TDocProfile profile;
    profile.Collections = {Coll("{A}", "Other", {}, {WebItem("{W}", "https://a.com", "in A")}),
                           Coll("{B}", "Shown", {}, QList<TDocRef>{}),
                           Coll("{C}", "Below", "{B}", {WebItem("{W}", "https://a.com", "in C")})};
    TDocRef ref;
    // {A} stands first in the profile, yet the lookup from {B} gives the copy in {C}, a child of
    // {B}. The id is matched in any case.
    ASSERT_TRUE(FindWebLinkIn(profile, QStringLiteral("{B}"), QStringLiteral("{w}"), ref));
    EXPECT_EQ(ref.WebName, QStringLiteral("in C"));
    ASSERT_TRUE(FindWebLinkIn(profile, {}, QStringLiteral("{W}"), ref));
    EXPECT_EQ(ref.WebName, QStringLiteral("in A"));
    ASSERT_TRUE(FindWebLinkIn(profile, QStringLiteral("{gone}"), QStringLiteral("{W}"), ref));
    EXPECT_EQ(ref.WebName, QStringLiteral("in A"));
    EXPECT_FALSE(FindWebLinkIn(profile, QStringLiteral("{B}"), QStringLiteral("{X}"), ref));
    // The last successful call left "in A" in ref, so equality with a default TDocRef shows that a
    // failed lookup clears its output.
    EXPECT_EQ(ref, TDocRef{});
    EXPECT_FALSE(FindWebLinkIn(profile, QStringLiteral("{B}"), {}, ref));
}

TEST(DocsWebLinkRulesTest, SearchFindsTitlesAndAddressesAndEachAddressOnce)
{
    const QList<TDocCollection> colls = {
        Coll("{A}", "One", {},
             {WebItem("{1}", "https://support.contoso.com/", "Printer help"), WebItem("{2}", "https://fabrikam.com")}),
        Coll("{B}", "Two", {},
             {WebItem("{3}", "HTTPS://SUPPORT.CONTOSO.COM/", "Same site"), WebItem("{4}", "https://tailspin.com/printers")}),
    };
    const struct {
        const char* Text;
        QStringList Ids;
    } cases[] = {
        {"printer", {"{1}", "{4}"}},
        {"contoso", {"{1}"}},         // the second item has the same address
        {"same site", {"{3}"}},       // by its own title, when the first does not match
        {"FABRIKAM", {"{2}"}},        // the host is the title of an unnamed link
        {"", {}},
        {"   ", {}},
        {"nothing here", {}},
    };
    // "printer" meets {1} by its title and {4} by its address, and the ids come in collection
    // order. Blank text gives no ids rather than the whole list.
    for (const auto& c : cases)
        EXPECT_EQ(MatchWebLinks(colls, QString::fromUtf8(c.Text)), c.Ids) << c.Text;
}

TEST(DocsWebLinkRulesTest, TheMenuOffersChangesOnlyForAnItemOfTheShownCollection)
{
    auto captions = [](bool inShown) {
        QStringList out;
        for (const TWebMenuEntry& entry : WebLinkMenuEntries(inShown))
            out << entry.Caption;
        return out;
    };
    // Whole lists are compared, so order counts too. Outside, the three entries that change the
    // item or take it out are gone.
    EXPECT_EQ(captions(true), (QStringList{"Open in the web browser", "Copy web link", "Rename...",
                                           "Change the address...", "Put it in another collection too...",
                                           "Remove from this collection"}));
    EXPECT_EQ(captions(false),
              (QStringList{"Open in the web browser", "Copy web link", "Put it in another collection too..."}));
}

}  // namespace
