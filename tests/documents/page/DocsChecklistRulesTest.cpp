// The rules of checklists in collections: the row's detail line, what a search finds, the run
// a computer's details name, and the entries of a checklist row's menu.

#include "documents/page/items/DocsChecklistRules.h"

#include "checklists/ChecklistRules.h"
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// The steps get ids "0", "1" and so on and texts "Step 0", "Step 1"; their other fields stay
// empty. Without an owner the checklist counts as one's own, so three steps and owner "Ann" give a
// shared checklist with Step 0 to Step 2.
TChecklist Checklist(const QString& id, const QString& title, int steps, const QString& owner = {})
{
    TChecklist checklist;
    checklist.Id = id;
    checklist.Title = title;
    checklist.Owner = owner;
    for (int i = 0; i < steps; ++i)
        checklist.Steps << TCheckStep{QString::number(i), QStringLiteral("Step %1").arg(i), {}, {}, {}, {}, {}};
    return checklist;
}

// At is a plain number in which a larger value is a later run, so tests can order runs without
// building dates.
TCheckRun CheckRun(const QString& checklistId, double at, const QString& by)
{
    TCheckRun run;
    run.ChecklistId = checklistId;
    run.At = at;
    run.ByName = by;
    return run;
}

TEST(DocsChecklistRulesTest, DetailLineHasStepsOwnerAndTheLatestRunOfThisChecklistOnly)
{
    // The expected lines are put together with the same separator between all their parts, so a
    // part that is left out must take its separator with it.
    const QString sep = QStringLiteral(" \u00BB ");
    // Runs of this checklist in another case of its id, and a newer run of another one.
    const QList<TCheckRun> runs{CheckRun(QStringLiteral("{a}"), 46000, QStringLiteral("Sam")),
                                CheckRun(QStringLiteral("{A}"), 46010.5, QStringLiteral("Kim")),
                                CheckRun(QStringLiteral("{A}"), 46005, QStringLiteral("Lee")),
                                CheckRun(QStringLiteral("{B}"), 46100, QStringLiteral("Max"))};
    // Kim's run is the latest of {A} at 46010.5, yet it stands neither first nor last among that
    // checklist's runs, so taking one by position would fail. Max's 46100 is later still but
    // belongs to {B}. The date goes through RunDateText, which keeps its format out of this test.
    const QString last = QStringLiteral("Last completed ") + checklist::RunDateText(46010.5) + QStringLiteral(" by Kim");
    // One step is singular while none and several are plural. The owner appears only when there is
    // one, and {C}, which has no run in the list, gets no "Last completed" part although runs were
    // passed.
    const struct {
        TChecklist Checklist;
        QList<TCheckRun> Runs;
        QString Line;
    } cases[] = {
        {Checklist(QStringLiteral("{A}"), "Router", 1), {}, QStringLiteral("Checklist") + sep + "1 step"},
        {Checklist(QStringLiteral("{A}"), "Router", 0), {}, QStringLiteral("Checklist") + sep + "0 steps"},
        {Checklist(QStringLiteral("{A}"), "Router", 3, "Ann"), {},
         QStringLiteral("Checklist") + sep + "3 steps" + sep + "shared by Ann"},
        {Checklist(QStringLiteral("{A}"), "Router", 2), runs, QStringLiteral("Checklist") + sep + "2 steps" + sep + last},
        {Checklist(QStringLiteral("{C}"), "Router", 2), runs, QStringLiteral("Checklist") + sep + "2 steps"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChecklistLineText(c.Checklist, c.Runs), c.Line);
}

TEST(DocsChecklistRulesTest, SearchLooksThroughStepsNotesScriptsAndWebsiteHosts)
{
    // Built with no steps, so the one step added below is all the search can find besides the
    // title.
    TChecklist router = Checklist(QStringLiteral("{R}"), QStringLiteral("New router"), 0);
    TCheckStep step;
    step.Text = QStringLiteral("Update the firmware");
    step.Note = QStringLiteral("Straße only");
    step.Script = QStringLiteral("ipconfig /renew");
    // The address has a user, a host, a port, a path and a query, and just the host may be found.
    // "8443" and "fw" occur nowhere else in the three checklists, so a hit on them could come only
    // from the address.
    step.Webs << TWebLink{QStringLiteral("https://user@support.example.com:8443/fw?x=1"), QStringLiteral("Maker")};
    router.Steps << step;
    const QList<TChecklist> all{router, Checklist(QStringLiteral("{P}"), QStringLiteral("Printer router"), 1),
                                Checklist(QStringLiteral("{Q}"), QStringLiteral("Printer"), 1)};
    // All words must be found, but they may lie in different fields: "ROUTER firmware" takes its
    // first word from the title and its second from a step, which leaves {P} out. A leading "!"
    // excludes, so "printer !router" drops {P} and keeps {Q}. Blank text finds nothing rather than
    // everything, and ids come in list order.
    const struct {
        const char* Text;
        QStringList Ids;
    } cases[] = {
        {"router", {"{R}", "{P}"}},
        {"ROUTER firmware", {"{R}"}},
        {"strasse", {"{R}"}},                // folded like every search
        {"ipconfig", {"{R}"}},
        {"support.example.com", {"{R}"}},    // the host of a website
        {"8443", {}},                        // but not the rest of its address
        {"fw", {}},
        {"maker", {"{R}"}},
        {"printer !router", {"{Q}"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchingChecklistIds(all, QString::fromUtf8(c.Text)), c.Ids) << c.Text;
}

TEST(DocsChecklistRulesTest, AKeptMatcherSeesEveryChangeOfTheChecklists)
{
    // One matcher serves all the calls below, so anything it keeps from an earlier call has to
    // notice when the checklists differ.
    TChecklistMatcher matcher;
    QList<TChecklist> all{Checklist(QStringLiteral("{A}"), QStringLiteral("Desk"), 2),
                          Checklist(QStringLiteral("{B}"), QStringLiteral("Phone"), 1)};
    // The change is made in place: the id, the title and the number of steps stay the same, so the
    // step's text alone tells the difference.
    all[0].Steps[1].Text = QStringLiteral("Reset the router");
    EXPECT_EQ(matcher.Matching(all, QStringLiteral("router")), QStringList{QStringLiteral("{A}")});
    all[0].Steps[1].Text = QStringLiteral("Reset the switch");
    all[1].Steps[0].Webs << TWebLink{QStringLiteral("https://router.example.com/"), {}};
    EXPECT_EQ(matcher.Matching(all, QStringLiteral("router")), QStringList{QStringLiteral("{B}")});
    EXPECT_EQ(matcher.Matching(all, QStringLiteral("switch")), QStringList{QStringLiteral("{A}")});
    // {B} moves to index 0 here, so a result remembered by position would be wrong as well as one
    // remembered by id.
    all.removeFirst();
    EXPECT_EQ(matcher.Matching(all, QStringLiteral("switch")), QStringList());
    all << Checklist(QStringLiteral("{A}"), QStringLiteral("Switch"), 0);  // the id again, another text
    EXPECT_EQ(matcher.Matching(all, QStringLiteral("switch")), QStringList{QStringLiteral("{A}")});
    EXPECT_EQ(matcher.Matching(all, QStringLiteral("desk")), QStringList());
}

TEST(DocsChecklistRulesTest, RunFindsItsChecklistByShareIdTakingTheLastMatch)
{
    // The first and the last id are the same once braces and case are ignored, so "{AB-CD}" gives
    // index 2, not 0. Spaces around the id are ignored too. An empty id, or braces with nothing
    // inside, matches no checklist.
    const QList<TChecklist> all{Checklist(QStringLiteral("{AB-cd}"), "First", 1),
                                Checklist(QStringLiteral("ef"), "Other", 1),
                                Checklist(QStringLiteral("ab-CD"), "Second", 1)};
    const struct {
        const char* Id;
        qint32 Index;
    } cases[] = {{"{AB-CD}", 2}, {"ab-cd", 2}, {" {ab-cd} ", 2}, {"{EF}", 1}, {"gh", -1}, {"", -1}, {"{}", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ChecklistOfRun(all, QString::fromUtf8(c.Id)), c.Index) << c.Id;
}

TEST(DocsChecklistRulesTest, OwnItemsCountOnlyOwnCollectionsInAnyCase)
{
    TDocProfile profile;
    TDocRef item;
    item.ChecklistId = QStringLiteral("{a}");
    TDocCollection own;
    own.Items = {item, item};
    TDocCollection theirs;
    theirs.Owner = QStringLiteral("Ann");
    theirs.Items = {item};
    // The own collection stands in the list twice with two items each, which makes 4; Ann's single
    // item is not counted. Repeated items in one collection count separately.
    profile.Collections = {own, theirs, own};
    EXPECT_EQ(OwnChecklistItems(profile, QStringLiteral("{A}")), 4);
    EXPECT_EQ(OwnChecklistItems(profile, QStringLiteral("{B}")), 0);
}

TEST(DocsChecklistRulesTest, RowMenuOffersDeleteOnlyForAnOwnChecklistUsedOnce)
{
    const QString open = QStringLiteral("Open"), put = QStringLiteral("Put it in another collection too...");
    const QString del = QStringLiteral("Delete the checklist..."), out = QStringLiteral("Remove from this collection");
    // The facts are the owner, a flag that changes the entries only in Ann's rows here, whether
    // the row is an item of the shown collection, and the number of uses in own collections. An
    // own checklist can be deleted at 0 or 1 uses; from 2 on, only the item can be taken out.
    const struct {
        TCheckMenuFacts Facts;
        QStringList Captions;
    } cases[] = {
        {{{}, false, true, 1}, {open, put, del}},
        {{{}, false, true, 0}, {open, put, del}},
        {{{}, false, true, 2}, {open, put, out}},  // in two own collections
        {{{}, false, false, 1}, {open, put}},      // not an item of the shown collection
        {{QStringLiteral("Ann"), true, true, 0}, {open, QStringLiteral("Delete the checklist (Ann can put it back)")}},
        {{QStringLiteral("Ann"), false, true, 0}, {open, out}},
        {{QStringLiteral("Ann"), true, false, 0}, {open}},
    };
    for (const auto& c : cases) {
        QStringList captions;
        for (const TCheckMenuEntry& entry : ChecklistMenuEntries(c.Facts))
            captions << entry.Caption;
        // Comparing whole lists checks the order of the entries too, not just which ones are
        // there.
        EXPECT_EQ(captions, c.Captions) << c.Captions.join(QLatin1Char('|')).toStdString();
    }
}

}  // namespace
