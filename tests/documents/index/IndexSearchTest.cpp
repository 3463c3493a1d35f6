/*
 * Tests the document search over snapshots built in memory, and the background checks that report
 * times and sizes of files on disk. A list is filled through a small builder or straight into a
 * TDocSnapshot, then searched either by calling SearchSnapshot directly or through the StartSearch
 * job, whose callback the fixture waits for. The larger tests work out the expected answer
 * themselves: they run DocMatchLevel over the entries one by one, sort by level, then newest time,
 * then list order where times can tie, and demand the same paths and total from the search. The
 * scan mode, the search probe and the mount points are process-wide settings, so the fixture puts
 * them back after each test.
 */
#include "documents/index/IndexSearch.h"

#include "core/Basics.h"
#include "documents/index/DriveCheck.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <optional>
#include <tuple>

using namespace pelidor;

namespace {

// A snapshot built in memory: places, folders and entries.
class SnapBuilder {
public:
    // Places are numbered by the order of these calls: the first Root is place 0, the second place
    // 1. Dir takes that number, so a place has to be added before files go into its folders.
    SnapBuilder& Root(const QString& id, const QString& path)
    {
        TFoundRoot r;
        r.Id = id;
        r.Path = path;
        FSnap->Roots.append(r);
        return *this;
    }
    // Hands back the folder's number, which File needs, so unlike Root and File it cannot be
    // chained.
    qint32 Dir(const QString& path, qint32 root) { return FSnap->AddDir(path, root); }
    // The default time and size suit tests that only look at names. Files added with the default
    // all share the time 46000, so between them only the match level and the list order can
    // decide.
    SnapBuilder& File(qint32 dir, const QString& name, double modified = 46000, qint64 size = 1)
    {
        FSnap->AddEntry(name.toStdString(), dir, modified, size);
        // The place's own file count is raised here by going from folder to place: a file in a
        // folder of place 1 raises Roots[1].Files. A folder number that Dir did not return would
        // index outside DirRoot.
        ++FSnap->Roots[FSnap->DirRoot[size_t(dir)]].Files;
        return *this;
    }
    // Ends the building: the snapshot is trimmed and its ownership passes to the returned
    // reference, so nothing may be added through this builder afterwards.
    IDocSnapshot Take()
    {
        FSnap->Trim();
        return MakeSnapshotRef(std::move(FSnap));
    }

private:
    std::unique_ptr<TDocSnapshot> FSnap = std::make_unique<TDocSnapshot>();
};

// Total starts at -1, a count that no search gives, so a result that was never filled in cannot
// pass for one with no hits. A failed search delivers 0.
struct TSearchResult {
    QList<TDocHit> Hits;
    qint32 Total = -1;
};

class IndexSearchTest : public test::EnvTest {
protected:
    // The log goes to a path inside the test's own environment, so a test can read back what a
    // failed search wrote there.
    void SetUp() override
    {
        Log = Env.Path(QStringLiteral("pelidor.log"));
        SetLogPath(Log);
    }
    // Waits for background jobs first, because a job still running could call the probe or read
    // the mount points while they are being replaced. The wide scan is turned on again here since
    // the tests that compare both scans end with it off.
    void TearDown() override
    {
        test::WaitUntil([] { return BackgroundWorkCount() == 0; });
        pelidor::testing::SetSearchProbe(nullptr);
        pelidor::testing::SetWideScan(true);
        pelidor::testing::SetMountPoints(nullptr);
        pelidor::testing::ResetProcessState();
        SetLogPath(QString());
    }

    // The delivered result of a search through the job; nullopt when none came.
    static std::optional<TSearchResult> Search(const IDocSnapshot& snap, const QString& query, qint32 root = -1,
                                               qint32 max = 100, const std::vector<bool>& hidden = {},
                                               bool folders = false, IAlivePtr token = NewAlive())
    {
        std::optional<TSearchResult> got;
        // The callback writes into a local variable, so this function has to stay in the wait
        // below until the result has come.
        StartSearch(token, snap, query, root, max,
                    [&got](const QList<TDocHit>& hits, qint32 total) { got = TSearchResult{hits, total}; }, hidden,
                    folders);
        // A search that is meant to deliver nothing gets a moment to do so anyway.
        test::WaitUntil([&got] { return got.has_value(); }, token->IsAlive() ? 5000 : 200);
        // Empty when the wait ran out. Callers that expect nothing test for that, and the others
        // assert that a value is there or read it directly.
        return got;
    }
    // Keeps the order of the hits, so comparing two lists of names also checks the ranking.
    static QStringList Names(const QList<TDocHit>& hits)
    {
        QStringList out;
        for (const TDocHit& h : hits)
            out.append(h.Name);
        return out;
    }

    QString Log;
};

// Entry i has the time 46000 + i and the size i, so the newest of the 250 matches is number 249
// and the hundredth is 249 - 99 = 150. The total counts the matches before the cut, and
// "other.pdf" is not among them.
TEST_F(IndexSearchTest, ManyMatchesAreCutToTheMaximumNewestFirstWithTheirTotal)
{
    SnapBuilder b;
    b.Root(QStringLiteral("R"), QStringLiteral("/docs"));
    const qint32 d = b.Dir(QStringLiteral("/docs"), 0);
    for (int i = 0; i < 250; ++i)
        b.File(d, QStringLiteral("Report %1.pdf").arg(i), 46000 + i, i);
    b.File(d, QStringLiteral("other.pdf"));
    const auto r = Search(b.Take(), QStringLiteral("report"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Total, 250);
    ASSERT_EQ(r->Hits.size(), 100);
    // Comparing the whole hit also proves that path, name, time and size come from the same entry.
    EXPECT_EQ(r->Hits[0], (TDocHit{QStringLiteral("/docs/Report 249.pdf"), QStringLiteral("Report 249.pdf"), 46249, 249}));
    EXPECT_EQ(r->Hits[99].Name, QStringLiteral("Report 150.pdf"));
}

// The two files with both words in their names come first although the two in the folder are
// newer: 45500 and 45000 stand before 46000 and 45900. Within each group the newer file leads.
TEST_F(IndexSearchTest, ANameMatchBeatsANewerFolderMatch)
{
    SnapBuilder b;
    b.Root(QStringLiteral("R"), QStringLiteral("/docs"));
    const qint32 plain = b.Dir(QStringLiteral("/docs"), 0);
    const qint32 budget = b.Dir(QStringLiteral("/docs/Budget 2026"), 0);
    b.File(plain, QStringLiteral("budget 2026 old.xlsx"), 45000)
        .File(plain, QStringLiteral("Budget 2026 new.xlsx"), 45500)
        .File(budget, QStringLiteral("2026 plan.xlsx"), 46000)
        .File(budget, QStringLiteral("notes.txt"), 45900);
    const IDocSnapshot snap = b.Take();
    const auto withFolders = Search(snap, QStringLiteral("budget 2026"), -1, 100, {}, true);
    EXPECT_EQ(Names(withFolders->Hits), QStringList({QStringLiteral("Budget 2026 new.xlsx"),
                                                     QStringLiteral("budget 2026 old.xlsx"), QStringLiteral("2026 plan.xlsx"),
                                                     QStringLiteral("notes.txt")}));
    // Without folders "2026 plan.xlsx" drops out as well, because its name lacks "budget" and only
    // its folder supplied that word. That leaves the two files with both words in the name.
    const auto namesOnly = Search(snap, QStringLiteral("budget 2026"));
    EXPECT_EQ(namesOnly->Total, 2);
}

// Each of the three files is called "memo" and differs in place, folder or type, so each limit can
// be seen by which of them is left.
TEST_F(IndexSearchTest, PlacesPathWordsAndHiddenFamiliesLimitTheHits)
{
    SnapBuilder b;
    b.Root(QStringLiteral("A"), QStringLiteral("/a")).Root(QStringLiteral("B"), QStringLiteral("/b"));
    const qint32 a = b.Dir(QStringLiteral("/a"), 0);
    const qint32 nested = b.Dir(QStringLiteral("/a/inner place"), 0);  // a place nested in A is read under A
    const qint32 other = b.Dir(QStringLiteral("/b/Clients/Ærø"), 1);
    b.File(a, QStringLiteral("x memo.docx")).File(nested, QStringLiteral("y memo.pdf")).File(other, QStringLiteral("z memo.docx"));
    const IDocSnapshot snap = b.Take();

    // Place 0 gives "x memo.docx" and "y memo.pdf", the second from the nested folder that was
    // added under place 0.
    EXPECT_EQ(Names(Search(snap, QStringLiteral("memo"), 0)->Hits).size(), 2);
    EXPECT_EQ(Names(Search(snap, QStringLiteral("memo"), 1)->Hits), QStringList({QStringLiteral("z memo.docx")}));
    // A word with a path mark searches folders without being asked, folded.
    EXPECT_EQ(Names(Search(snap, QStringLiteral("clients\\aero"))->Hits), QStringList({QStringLiteral("z memo.docx")}));
    // An excluded word with a path mark is also tested against the folder: the file below Clients
    // goes and the two in place A stay, although folders were not asked for.
    EXPECT_EQ(Names(Search(snap, QStringLiteral("memo !clients/"))->Hits).size(), 2);
    std::vector<bool> hidden(DocTypeCount, false);
    // The type's position is taken from a sample name, so the test does not depend on how the
    // types are numbered. With pdf hidden, the two docx files remain.
    hidden[size_t(DocTypeOf(u"a.pdf"))] = true;
    const auto noPdf = Search(snap, QStringLiteral("memo"), -1, 100, hidden);
    EXPECT_EQ(noPdf->Total, 2);
    EXPECT_FALSE(Names(noPdf->Hits).contains(QStringLiteral("y memo.pdf")));
}

// Covers the two ways a search can end early. A dead token means that nobody is waiting, so the
// callback must not run; an error still has to reach the caller, as an empty result, and the log.
TEST_F(IndexSearchTest, AKilledTokenGetsNothingAndAFailedSearchGivesAnEmptyResult)
{
    SnapBuilder b;
    b.Root(QStringLiteral("R"), QStringLiteral("/docs"));
    const qint32 d = b.Dir(QStringLiteral("/docs"), 0);
    for (int i = 0; i < 40000; ++i)
        b.File(d, QStringLiteral("file %1.pdf").arg(i));
    const IDocSnapshot snap = b.Take();

    // Killed while searching: the stop check throws and nothing is delivered.
    IAlivePtr token = NewAlive();
    qint32 total = 0;
    // The probe is called with the query during the search, so the token is alive when the search
    // is called and dead by the time its stop check looks at it.
    pelidor::testing::SetSearchProbe([token](const QString&) { token->Kill(); });
    // Called directly on this thread, so that the exception can be seen here instead of ending
    // inside the job. The call also leaves the token killed, so the job below starts with a dead
    // one.
    EXPECT_THROW(SearchSnapshot(*snap, QStringLiteral("file"), -1, 100, {}, false, token, total), EAbort);
    EXPECT_FALSE(Search(snap, QStringLiteral("file"), -1, 100, {}, false, token));

    // Replaces the killing probe. It throws only for the query "boom", and the search below brings
    // a fresh token, so the failure alone decides the outcome.
    pelidor::testing::SetSearchProbe([](const QString& q) {
        if (q == QLatin1String("boom"))
            throw EFileError(QStringLiteral("The probe failed."));
    });
    const auto failed = Search(snap, QStringLiteral("boom"));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->Hits.isEmpty());
    // The total is 0 and not the -1 that TSearchResult starts with, so the callback did run and
    // did set it.
    EXPECT_EQ(failed->Total, 0);
    EXPECT_TRUE(QString::fromUtf8(test::ReadFileBytes(Log)).contains(QStringLiteral("Documents: searching failed: The probe failed.")));
}

// The search works on folded bytes while DocMatchLevel works on text. Names and queries are chosen
// for letters that fold to two, such as ß to "ss" and Œ to "oe", and for quoted, excluded,
// alternative and path words. Only the totals are compared here.
TEST_F(IndexSearchTest, ByteMatchingGivesTheLevelsOfTheTextMatcher)
{
    const QStringList names = {QStringLiteral("Straße Plan.pdf"), QStringLiteral("Œuvre été.docx"), QStringLiteral("a-b c.txt"),
                               QStringLiteral("Ærø notes.xlsx")};
    const QStringList folders = {QStringLiteral("/docs/Été"), QStringLiteral("/docs/strasse"), QString()};
    const QStringList queries = {QStringLiteral("strasse"), QStringLiteral("oeuvre ete"), QStringLiteral("ete | plan"),
                                 QStringLiteral("!ete"), QStringLiteral("docs/ete plan"), QStringLiteral("aero !notes"),
                                 QStringLiteral("\"b c\""), QStringLiteral("s/ere")};
    for (const QString& folder : folders) {
        SnapBuilder b;
        b.Root(QStringLiteral("R"), QStringLiteral("/docs"));
        // Each snapshot has just this one folder, which is why folder 0 can stand for every
        // entry's folder in the loop below. An empty path in the list stands for the root folder.
        const qint32 d = b.Dir(folder.isEmpty() ? QStringLiteral("/") : folder, 0);
        for (const QString& n : names)
            b.File(d, n);
        const IDocSnapshot snap = b.Take();
        for (const QString& q : queries)
            for (bool withFolder : {false, true}) {
                const TSearchQuery parsed = ParseDocQuery(q);
                // A query with a path mark looks at folders even when the caller did not ask for
                // it. The expected count has to follow the same rule, or "docs/ete plan" would be
                // judged on names alone.
                const bool useFolder = withFolder || QueryHasPath(parsed);
                qint32 expected = 0;
                for (qint32 i = 0; i < snap->Count; ++i)
                    if (DocMatchLevel(snap->LowName(i), useFolder ? FoldText(snap->Dir(0)) : QString(), parsed, useFolder) > 0)
                        ++expected;
                // Starts at a value that no count can equal, so a search that left the total unset
                // would fail the comparison.
                qint32 total = -1;
                SearchSnapshot(*snap, q, -1, 10, {}, withFolder, NewAlive(), total);
                EXPECT_EQ(total, expected) << q.toStdString() << " in " << folder.toStdString();
            }
    }
}

// Five folders hold the same three names, so only the folder can tell equal names apart. For
// "muller 2024" with folders the hits are the three files in the 2024 folder and "2024 plan.docx"
// one level above, which takes one word from its folder and one from its name. Without folders
// there are none.
TEST_F(IndexSearchTest, FolderWordsMatchTheFilesOfEveryFolderBelowAndExcludedOnesRemoveThem)
{
    SnapBuilder b;
    b.Root(QStringLiteral("R"), QStringLiteral("/docs"));
    const qint32 dirs[] = {b.Dir(QStringLiteral("/docs"), 0), b.Dir(QStringLiteral("/docs/Kunde MÜLLER"), 0),
                           b.Dir(QStringLiteral("/docs/Kunde MÜLLER/2024"), 0), b.Dir(QStringLiteral("/docs/Other"), 0),
                           b.Dir(QStringLiteral("/docs/Other/Straße"), 0)};
    const QStringList names = {QStringLiteral("offer.pdf"), QStringLiteral("Kunde list.xlsx"), QStringLiteral("2024 plan.docx")};
    for (const qint32 d : dirs)
        for (const QString& n : names)
            b.File(d, n, 46000 + d);
    const IDocSnapshot snap = b.Take();
    // A folder's folded path is made from its parent's: it must be the one its own path folds to.
    const TFoldedDirs& folded = snap->FoldedDirs();
    for (qint32 d = 0; d < snap->DirCount; ++d)
        EXPECT_EQ(folded[size_t(d)], FoldName(snap->DirBytes(d)).toStdString()) << d;

    for (const QString& q : {QStringLiteral("kunde"), QStringLiteral("muller 2024"), QStringLiteral("!kunde"),
                             QStringLiteral("strasse | 2024"), QStringLiteral("offer !muller"), QStringLiteral("plan !other")})
        for (bool withFolder : {false, true}) {
            const TSearchQuery parsed = ParseDocQuery(q);
            QStringList expected;
            for (qint32 i = 0; i < snap->Count; ++i) {
                // With folders off the matcher gets an empty folder text. None of these queries
                // has a path mark, so the flag alone decides and QueryHasPath is not needed.
                const QString folder = withFolder ? FoldText(snap->Dir(snap->Entries[size_t(i)].Dir)) : QString();
                if (DocMatchLevel(snap->LowName(i), folder, parsed, withFolder) > 0)
                    expected << snap->Path(i);
            }
            // The limit of 100 is above the 15 files in the list, so no hit is cut off and the
            // total must equal the number of paths.
            qint32 total = -1;
            QStringList got;
            for (const TDocHit& hit : SearchSnapshot(*snap, q, -1, 100, {}, withFolder, NewAlive(), total))
                got << hit.Path;
            // Both lists are sorted by path because this test asks which files match and not in
            // which order they come.
            expected.sort();
            got.sort();
            EXPECT_EQ(got, expected) << q.toStdString() << (withFolder ? " with folders" : "");
            EXPECT_EQ(total, expected.size()) << q.toStdString();
        }
}

// Folder words in a small place, with the hits written out in their order: case and
// accents in the query, the folder and the name, several words split between folder and
// name, excluded words, word groups, a folder whose files are not next to each other in
// the list, and maxima small enough that folder-only matches are counted, not kept.
TEST_F(IndexSearchTest, FolderWordQueriesGiveTheseHitsInThisOrder)
{
    SnapBuilder b;
    b.Root(QStringLiteral("R"), QStringLiteral("/docs"));
    const qint32 top = b.Dir(QStringLiteral("/docs"), 0);
    const qint32 kunde = b.Dir(QStringLiteral("/docs/Kunde Müller"), 0);
    const qint32 vertraege = b.Dir(QStringLiteral("/docs/Kunde Müller/2024 Verträge"), 0);
    const qint32 archiv = b.Dir(QStringLiteral("/docs/Archiv"), 0);
    const qint32 strasse = b.Dir(QStringLiteral("/docs/Archiv/KUNDE Straße"), 0);
    const qint32 projekte = b.Dir(QStringLiteral("/docs/Projekte"), 0);
    b.File(top, QStringLiteral("Kunde list.xlsx"), 46010).File(top, QStringLiteral("offer.pdf"), 46001);
    b.File(kunde, QStringLiteral("offer.pdf"), 46002)
        .File(kunde, QStringLiteral("Rechnung 1.pdf"), 46003)
        .File(kunde, QStringLiteral("draft kunde.docx"), 46004)
        .File(kunde, QStringLiteral("notes.txt"), 46005);
    b.File(vertraege, QStringLiteral("Vertrag final.pdf"), 46006)
        .File(vertraege, QStringLiteral("draft.docx"), 46007)
        .File(vertraege, QStringLiteral("Übersicht.xlsx"), 46008);
    b.File(archiv, QStringLiteral("kundenliste.csv"), 46009).File(archiv, QStringLiteral("plan.pdf"), 46011);
    b.File(strasse, QStringLiteral("Straße plan.pdf"), 46012).File(strasse, QStringLiteral("photo.jpg"), 46013);
    b.File(projekte, QStringLiteral("Müller Angebot.pdf"), 46014).File(projekte, QStringLiteral("budget.xlsx"), 46015);
    b.File(kunde, QStringLiteral("late.txt"), 46016);  // added after the other folders' files
    const IDocSnapshot snap = b.Take();

    // The three files with "kunde" in their own names, newest first: 46010, 46009, 46004. They
    // lead every result for that word, even ahead of "late.txt" with 46016, which matches by its
    // folder only.
    const QStringList kundeNames = {QStringLiteral("Kunde list.xlsx"), QStringLiteral("Archiv/kundenliste.csv"),
                                    QStringLiteral("Kunde Müller/draft kunde.docx")};
    // The nine files that have "kunde" only in a folder above them, newest first from 46016 down
    // to 46002. With the three name matches they make the total of 12, and the other four of the
    // 16 files are the answer to "!kunde".
    const QStringList kundeFolders = {
        QStringLiteral("Kunde Müller/late.txt"), QStringLiteral("Archiv/KUNDE Straße/photo.jpg"),
        QStringLiteral("Archiv/KUNDE Straße/Straße plan.pdf"), QStringLiteral("Kunde Müller/2024 Verträge/Übersicht.xlsx"),
        QStringLiteral("Kunde Müller/2024 Verträge/draft.docx"), QStringLiteral("Kunde Müller/2024 Verträge/Vertrag final.pdf"),
        QStringLiteral("Kunde Müller/notes.txt"), QStringLiteral("Kunde Müller/Rechnung 1.pdf"),
        QStringLiteral("Kunde Müller/offer.pdf")};
    // The second folder level spells "Verträge", which folds to "vertrage". The name "Vertrag
    // final.pdf" lacks the last letter, so it too matches that word through its folder, and the
    // three files are ordered by time alone.
    const QStringList vertraegeFiles = {QStringLiteral("Kunde Müller/2024 Verträge/Übersicht.xlsx"),
                                        QStringLiteral("Kunde Müller/2024 Verträge/draft.docx"),
                                        QStringLiteral("Kunde Müller/2024 Verträge/Vertrag final.pdf")};
    // For "kunde !draft": the excluded word takes away one folder match here and the third of the
    // name matches, so 12 becomes 2 + 8 = 10.
    QStringList withoutDraft = kundeFolders;
    withoutDraft.removeAll(QStringLiteral("Kunde Müller/2024 Verträge/draft.docx"));
    // One query with its exact answer. Total is the count before the cut and may be larger than
    // Hits: "kunde" with a maximum of 4 lists the three name matches and the newest folder match,
    // yet still counts 12.
    struct TCase {
        QString Query;
        bool Folders;
        qint32 Max;
        QStringList Hits;  // below /docs/
        qint32 Total;
    };
    // A file ranks as a name match only if its name holds all the words. For "kunde muller !2024"
    // the file "draft kunde.docx" finds "muller" only in its folder, so it takes its place by
    // time, after the newer "notes.txt".
    const TCase cases[] = {
        {QStringLiteral("kunde"), true, 100, kundeNames + kundeFolders, 12},
        {QStringLiteral("kunde"), false, 100, kundeNames, 3},
        {QStringLiteral("KUNDE"), true, 1, kundeNames.mid(0, 1), 12},
        {QStringLiteral("kunde"), true, 4, kundeNames + kundeFolders.mid(0, 1), 12},
        {QStringLiteral("muller 2024"), true, 100, vertraegeFiles, 3},
        {QStringLiteral("vertrage"), true, 100, vertraegeFiles, 3},
        {QStringLiteral("Müller"), true, 100,
         {QStringLiteral("Projekte/Müller Angebot.pdf"), QStringLiteral("Kunde Müller/late.txt"), vertraegeFiles[0],
          vertraegeFiles[1], vertraegeFiles[2], QStringLiteral("Kunde Müller/notes.txt"),
          QStringLiteral("Kunde Müller/draft kunde.docx"), QStringLiteral("Kunde Müller/Rechnung 1.pdf"),
          QStringLiteral("Kunde Müller/offer.pdf")},
         9},
        {QStringLiteral("muller"), true, 2, {QStringLiteral("Projekte/Müller Angebot.pdf"), QStringLiteral("Kunde Müller/late.txt")}, 9},
        {QStringLiteral("kunde pdf"), true, 100,
         {QStringLiteral("Archiv/KUNDE Straße/Straße plan.pdf"), vertraegeFiles[2], QStringLiteral("Kunde Müller/Rechnung 1.pdf"),
          QStringLiteral("Kunde Müller/offer.pdf")},
         4},
        {QStringLiteral("kunde !draft"), true, 100, kundeNames.mid(0, 2) + withoutDraft, 10},
        {QStringLiteral("!kunde"), true, 100,
         {QStringLiteral("Projekte/budget.xlsx"), QStringLiteral("Projekte/Müller Angebot.pdf"), QStringLiteral("Archiv/plan.pdf"),
          QStringLiteral("offer.pdf")},
         4},
        {QStringLiteral("kunde | budget"), true, 100, QStringList{QStringLiteral("Projekte/budget.xlsx")} + kundeNames + kundeFolders, 13},
        {QStringLiteral("kunde muller !2024"), true, 100,
         {QStringLiteral("Kunde Müller/late.txt"), QStringLiteral("Kunde Müller/notes.txt"),
          QStringLiteral("Kunde Müller/draft kunde.docx"), QStringLiteral("Kunde Müller/Rechnung 1.pdf"),
          QStringLiteral("Kunde Müller/offer.pdf")},
         5},
    };
    for (const TCase& c : cases)
        for (const bool wide : {true, false}) {
            // Both scans must give the same hits, order and total, so each case runs once with
            // each.
            pelidor::testing::SetWideScan(wide);
            qint32 total = -1;
            QStringList got;
            // The common "/docs/" is cut off so that the hits can be compared with the short paths
            // of the table.
            for (const TDocHit& hit : SearchSnapshot(*snap, c.Query, -1, c.Max, {}, c.Folders, NewAlive(), total))
                got << hit.Path.mid(QStringLiteral("/docs/").size());
            const std::string what = "\"" + c.Query.toStdString() + "\"" + (c.Folders ? " with folders" : "")
                                     + " max " + std::to_string(c.Max) + (wide ? "" : " name by name");
            EXPECT_EQ(got, c.Hits) << what;
            EXPECT_EQ(total, c.Total) << what;
        }
}

// Level and time are equal for all 120,000 files, so only the list order is left to decide. The 50
// kept must be numbers 0 to 49, whichever part of the list was read first.
TEST_F(IndexSearchTest, EqualMatchesKeepTheListOrderWhenCut)
{
    SnapBuilder b;
    b.Root(QStringLiteral("R"), QStringLiteral("/r"));
    const qint32 d = b.Dir(QStringLiteral("/r"), 0);
    constexpr int kCount = 120000;
    for (int i = 0; i < kCount; ++i)
        b.File(d, QStringLiteral("file %1.txt").arg(i, 6, 10, QLatin1Char('0')), 46000);
    const IDocSnapshot snap = b.Take();
    // Both queries match every name, one by a word that is missing and one by either of two words
    // that are present.
    for (const QString& q : {QStringLiteral("!draft"), QStringLiteral("file | txt")}) {
        qint32 total = -1;
        const QList<TDocHit> hits = SearchSnapshot(*snap, q, -1, 50, {}, false, NewAlive(), total);
        EXPECT_EQ(total, kCount) << q.toStdString();
        ASSERT_EQ(hits.size(), 50) << q.toStdString();
        for (qsizetype k = 0; k < hits.size(); ++k)
            EXPECT_EQ(hits[k].Name, QStringLiteral("file %1.txt").arg(k, 6, 10, QLatin1Char('0'))) << q.toStdString();
    }
}

TEST_F(IndexSearchTest, ALongListGivesTheHitsAndTotalOfAPlainPassOverIt)
{
    // Long enough to be read in slices; every entry has its own time, so the order of the best hits is fixed.
    // The first half changes folders from entry to entry, the second keeps a folder for 1,000 entries.
    SnapBuilder b;
    b.Root(QStringLiteral("A"), QStringLiteral("/a")).Root(QStringLiteral("B"), QStringLiteral("/b"));
    // Two folders lie in place 0 and one in place 1, so a search limited to place 1 has to skip
    // the entries of the other two.
    const qint32 dirs[] = {b.Dir(QStringLiteral("/a/Plans"), 0), b.Dir(QStringLiteral("/a/Offers"), 0),
                           b.Dir(QStringLiteral("/b/plans old"), 1)};
    const QStringList words = {QStringLiteral("plan"), QStringLiteral("offer"), QStringLiteral("invoice"), QStringLiteral("Été")};
    // The times come from i * 7919 modulo this count. The two numbers have no common factor, so no
    // time occurs twice; a count divisible by 7919 would bring ties. The product is an int and
    // stays in range for i up to 271,181.
    constexpr int kCount = 230000;
    // The two words move at different speeds, so the pairs vary: entry 7 takes words[3] and
    // words[1] and is called "Été offer 7.pdf", which "ete offer" finds by name.
    for (int i = 0; i < kCount; ++i)
        b.File(dirs[i < kCount / 2 ? i % 3 : (i / 1000) % 3], QStringLiteral("%1 %2 %3.pdf").arg(words[i % 4], words[(i / 7) % 4]).arg(i), 40000 + (i * 7919) % kCount);
    const IDocSnapshot snap = b.Take();
    ASSERT_EQ(snap->Count, kCount);

    for (const QString& q : {QStringLiteral("plan"), QStringLiteral("ete offer"), QStringLiteral("invoice | plans/"),
                             QStringLiteral("invoice | offer plan"), QStringLiteral("!plan")})
        for (const qint32 root : {-1, 1})
            for (bool withFolder : {false, true}) {
                const TSearchQuery parsed = ParseDocQuery(q);
                // The same rule as the search: "invoice | plans/" has a path mark and is matched
                // with folders in both rounds.
                const bool useFolder = withFolder || QueryHasPath(parsed);
                // What the ranking needs of one match. Index leads back to the entry, so that its
                // path can be read after the sort.
                struct TRanked {
                    int Level;
                    double Modified;
                    qint32 Index;
                };
                std::vector<TRanked> ranked;
                for (qint32 i = 0; i < snap->Count; ++i) {
                    const qint32 dir = snap->Entries[size_t(i)].Dir;
                    // A root of -1 means every place. Otherwise an entry counts only if its folder
                    // belongs to the place asked for.
                    if (root >= 0 && snap->DirRoot[size_t(dir)] != root)
                        continue;
                    const int level = DocMatchLevel(snap->LowName(i), useFolder ? FoldText(snap->Dir(dir)) : QString(), parsed, useFolder);
                    if (level > 0)
                        ranked.push_back({level, snap->Entries[size_t(i)].Modified, i});
                }
                // Level and time are enough here: the times are all different, so two matches
                // never compare as equal and the unstable sort cannot change the order.
                std::sort(ranked.begin(), ranked.end(), [](const TRanked& x, const TRanked& y) {
                    return x.Level != y.Level ? x.Level > y.Level : x.Modified > y.Modified;
                });
                qint32 total = -1;
                const QList<TDocHit> hits = SearchSnapshot(*snap, q, root, 50, {}, withFolder, NewAlive(), total);
                const std::string what = q.toStdString() + " root " + std::to_string(root) + (withFolder ? " with folders" : "");
                EXPECT_EQ(total, qint32(ranked.size())) << what;
                // Stops the test on a wrong length, because the loop below indexes both lists with
                // the same number.
                ASSERT_EQ(hits.size(), qsizetype(std::min<size_t>(50, ranked.size()))) << what;
                for (qsizetype k = 0; k < hits.size(); ++k)
                    EXPECT_EQ(hits[k].Path, snap->Path(ranked[size_t(k)].Index)) << what << " hit " << k;
            }
}

// Every form of the query language, searched in a generated list of names (long and short
// names, accents and case, extensions, words of one byte and of more than 32, words found
// only across two names, nested folders in two places, the last names at the very end of
// the pool) and compared hit by hit with
// the plain text matcher over every entry, ranked as the search ranks.
TEST_F(IndexSearchTest, TheSearchGivesTheHitsOfThePlainMatcherForEveryFormOfQuery)
{
    SnapBuilder b;
    b.Root(QStringLiteral("A"), QStringLiteral("/data/a")).Root(QStringLiteral("B"), QStringLiteral("/data/b"));
    const QStringList folders = {QStringLiteral("/data/a"), QStringLiteral("/data/a/Kunde MÜLLER"),
                                 QStringLiteral("/data/a/Kunde MÜLLER/2024"), QStringLiteral("/data/a/Archiv/Straße"),
                                 QStringLiteral("/data/b"), QStringLiteral("/data/b/Contracts Ærø"),
                                 QStringLiteral("/data/b/Contracts Ærø/draft c")};
    std::vector<qint32> dirs;
    for (const QString& f : folders)
        dirs.push_back(b.Dir(f, f.startsWith(QLatin1String("/data/a")) ? 0 : 1));
    const QStringList words = {QStringLiteral("Contract"), QStringLiteral("VERTRAG"), QStringLiteral("rechnung"),
                               QStringLiteral("Straße"), QStringLiteral("Ærø"), QStringLiteral("élève"),
                               QStringLiteral("naïve"), QStringLiteral("Łódź"), QStringLiteral("2024"), QStringLiteral("a"),
                               QStringLiteral("b c"), QStringLiteral("draft"), QStringLiteral("Kunde"), QStringLiteral("x"),
                               QStringLiteral("Kostenvoranschlagsbestätigungsunterlagen"), QStringLiteral("plan-b")};
    const QStringList exts = {QStringLiteral(".pdf"), QStringLiteral(".PDF"), QStringLiteral(".docx"),
                              QStringLiteral(".xlsx"), QStringLiteral(".txt"), QString(), QStringLiteral(".tar.gz")};
    // A small generator with a fixed start, so a failure can be repeated with the same build. The
    // unsigned arithmetic wraps by definition, and the lowest 8 bits are dropped because in such a
    // generator they repeat after very few steps.
    quint32 seed = 7;
    const auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    constexpr int kCount = 24000;
    for (int i = 0; i < kCount; ++i) {
        QStringList parts;
        // Usually one to four words; every 97th name may have up to fourteen, which gives the long
        // names.
        const quint32 length = 1 + next(i % 97 == 0 ? 14 : 4);
        for (quint32 k = 0; k < length; ++k)
            parts << words[qsizetype(next(quint32(words.size())))];
        if (next(3) == 0)
            parts << QString::number(i);
        const QString joiner = next(4) == 0 ? QStringLiteral("_") : QStringLiteral(" ");
        // The order in which these arguments draw their numbers is left to the compiler. That does
        // no harm, as the expected hits are worked out from the finished list.
        b.File(dirs[next(quint32(dirs.size()))], parts.join(joiner) + exts[qsizetype(next(quint32(exts.size())))],
               46000 + next(500));
    }
    // Three names without an extension end the list. "Contract" stands right behind the one-letter
    // name "c", and "final contract" ends with the searched word, so a match has to be found up to
    // the last byte of the last name.
    b.File(dirs[0], QStringLiteral("c")).File(dirs[0], QStringLiteral("Contract")).File(dirs[4], QStringLiteral("final contract"));
    const IDocSnapshot snap = b.Take();

    // Names, folded names, folded folders and paths are read once here, because the loops below go
    // over the whole list again for every combination of query, place, folders and hidden type.
    QStringList names, lowNames, lowDirs, paths;
    for (qint32 i = 0; i < snap->Count; ++i) {
        names << snap->Name(i);
        lowNames << snap->LowName(i);
        paths << snap->Path(i);
    }
    for (qint32 d = 0; d < snap->DirCount; ++d)
        lowDirs << FoldText(snap->Dir(d));
    // The words w0 to w32, which are 33. They are used once joined by spaces, where a file needs
    // all of them, and once joined by bars, where one is enough.
    QStringList distinct;  // more words than a query's word bits hold
    for (int k = 0; k < 33; ++k)
        distinct << QStringLiteral("w%1").arg(k);
    // The second choice of hidden types. The first is an empty list, which hides nothing.
    std::vector<bool> noPdf(DocTypeCount, false);
    noPdf[size_t(DocTypeOf(u"a.pdf"))] = true;

    // Besides ordinary words, the list has forms that leave little or nothing to search for: an
    // empty query, a lone "!", bars with nothing beside them, a quote that is not closed, the same
    // word twice, and a word both wanted and excluded. The plain matcher decides what each of them
    // means.
    const QStringList queries = {
        QStringLiteral("contract"), QStringLiteral("CONTRACT"), QStringLiteral("vertrag 2024"),
        QStringLiteral("contract | rechnung"), QStringLiteral("!draft"), QStringLiteral("kunde"), QStringLiteral("\"b c\""),
        QStringLiteral("\"contract 2024\""), QStringLiteral("strasse"), QStringLiteral("Straße"), QStringLiteral("AERO"),
        QStringLiteral("Élève naive"), QStringLiteral("lodz"), QStringLiteral(".pdf"), QStringLiteral("pdf !contract"),
        QStringLiteral("a"), QStringLiteral("x | c | z"), QStringLiteral("c"), QStringLiteral("tar.gz"),
        QStringLiteral("kostenvoranschlagsbestatigungsunterlagen"), QStringLiteral("unterlagen.pdf"),
        QStringLiteral("muller/"), QStringLiteral("kunde\\2024 plan"), QStringLiteral("!kunde/"),
        QStringLiteral("2024 & contract"), QStringLiteral("| contract |"), QStringLiteral("!"), QString(),
        QStringLiteral("contract !contract"), QStringLiteral("a b c d e !x"), QStringLiteral("plan-b | !draft 2024"),
        QStringLiteral("contract contract"), QStringLiteral("_a"), QStringLiteral("ng."), distinct.join(u' '),
        distinct.join(QStringLiteral(" | ")), QStringLiteral("\"rechnung"),
        // Words that the pool holds only across the end of one name and the start of the next.
        QStringLiteral("pdfcontract"), QStringLiteral("!pdfcontract"), QStringLiteral("txtkunde | docxvertrag"),
        QStringLiteral("fc")};
    struct TRanked {
        int Level;
        double Modified;
        qint32 Index;
    };
    for (const QString& q : queries)
        for (const qint32 root : {-1, 1})
            for (const bool withFolder : {false, true})
                for (const std::vector<bool>& hidden : {std::vector<bool>(), noPdf}) {
                    const TSearchQuery parsed = ParseDocQuery(q);
                    const bool useFolder = withFolder || QueryHasPath(parsed);
                    std::vector<TRanked> ranked;
                    for (qint32 i = 0; i < snap->Count; ++i) {
                        const TDocEntry& e = snap->Entries[size_t(i)];
                        // Place and type are tested before the matching, so files left out are
                        // missing from the expected total as well as from the hits.
                        if ((root >= 0 && snap->DirRoot[size_t(e.Dir)] != root) || !IsTypeShown(names[i], hidden))
                            continue;
                        const int level =
                            DocMatchLevel(lowNames[i], useFolder ? lowDirs[e.Dir] : QString(), parsed, useFolder);
                        if (level > 0)
                            ranked.push_back({level, e.Modified, i});
                    }
                    // The index settles the last tie. With about 24,000 names on 500 different
                    // times many matches share level and time, and without the index their order
                    // after std::sort would be open.
                    std::sort(ranked.begin(), ranked.end(), [](const TRanked& x, const TRanked& y) {
                        return x.Level != y.Level ? x.Level > y.Level
                               : x.Modified != y.Modified ? x.Modified > y.Modified
                                                          : x.Index < y.Index;
                    });
                    // The fast scan, and the one of processors without AVX2.
                    for (const bool wide : {true, false}) {
                        pelidor::testing::SetWideScan(wide);
                        qint32 total = -1;
                        const QList<TDocHit> hits =
                            SearchSnapshot(*snap, q, root, kCount + 10, hidden, withFolder, NewAlive(), total);
                        const std::string what = "\"" + q.toStdString() + "\" root " + std::to_string(root)
                                                 + (withFolder ? " with folders" : "") + (hidden.empty() ? "" : " without pdf")
                                                 + (wide ? "" : " name by name");
                        // Asserted, not expected: with thousands of hits in a list, one wrong
                        // total could otherwise bring thousands of messages.
                        ASSERT_EQ(total, qint32(ranked.size())) << what;
                        ASSERT_EQ(hits.size(), qsizetype(ranked.size())) << what;
                        for (qsizetype k = 0; k < hits.size(); ++k)
                            ASSERT_EQ(hits[k].Path, paths[ranked[size_t(k)].Index]) << what << " hit " << k;
                    }
                }
}

// A list long enough to be read by several threads in runs of entries: words that the pool
// holds only across two names at the ends of runs, matches one to forty entries apart up to
// the ends of runs, accented letters (more than one byte) next to a match, queries of one
// character, and far more matches than the most hits with many equal times.
TEST_F(IndexSearchTest, RunsOfEntriesReadByThreadsGiveTheHitsOfThePlainMatcher)
{
    SnapBuilder b;
    b.Root(QStringLiteral("R"), QStringLiteral("/r"));
    const qint32 dir = b.Dir(QStringLiteral("/r"), 0);
    // Four times 32,768 entries and five more, so the list does not end on a multiple of the run
    // length and a short rest is left over.
    constexpr int kCount = 4 * 32768 + 5;
    // True for the first three and the last eleven positions of each stretch of 16,384 entries,
    // that is 0 to 2 and 16,373 to 16,383.
    const auto nearEdge = [](int i) {
        const int at = i % 16384;
        return at < 3 || at > 16384 - 12;
    };
    const QStringList accented = {QStringLiteral("écontractü"), QStringLiteral("Łódź contract"),
                                  QStringLiteral("contractß"), QStringLiteral("Ærø-CONTRACT")};
    // The distance to the next matching name. It goes from 1 to 40 and starts again at 1, since 40
    // % 40 + 1 is 1.
    int gap = 1;
    int nextMatch = 0;
    for (int i = 0; i < kCount; ++i) {
        QString name;
        // The last name of a stretch ends in "con" and the first name of the next one begins with
        // "tract". Together their bytes read "contract", but neither name holds the word. Entry 0
        // has no name before it and is left to the branch below.
        if (i % 16384 == 16383)
            name = QStringLiteral("edge %1 con").arg(i);  // "contract" across this name and the next
        else if (i % 16384 == 0 && i > 0)
            name = QStringLiteral("tract %1.txt").arg(i);
        else if (i == nextMatch || (nearEdge(i) && i % 2 == 0)) {
            name = accented[i % accented.size()] + QStringLiteral(" %1.pdf").arg(i);
            // The next match is counted from this entry, including the extra ones near an edge.
            // That also keeps the chain going: if nextMatch falls on one of the two split names it
            // is passed over, and the even entry at position 2 of the new stretch sets it again.
            nextMatch = i + gap;
            gap = gap % 40 + 1;
        } else if (i % 997 == 0)
            name = QStringLiteral("q%1.txt").arg(i);
        else
            name = QStringLiteral("note %1.txt").arg(i);
        // Only three different times for the whole list, so the 50 hits kept are chosen among very
        // many equals and the list order decides.
        b.File(dir, name, 46000 + (i % 3));
    }
    const IDocSnapshot snap = b.Take();
    QStringList lowNames;
    for (qint32 i = 0; i < snap->Count; ++i)
        lowNames << snap->LowName(i);

    for (const QString& q : {QStringLiteral("contract"), QStringLiteral("CONTRACT pdf"), QStringLiteral("contract | tract"),
                             QStringLiteral("!contract"), QStringLiteral("con"), QStringLiteral("q"), QStringLiteral("ü"),
                             QStringLiteral("ß")}) {
        const TSearchQuery parsed = ParseDocQuery(q);
        // The plain matcher over every entry, best first: level, newest, list order.
        std::vector<std::tuple<int, double, qint32>> ranked;
        for (qint32 i = 0; i < snap->Count; ++i)
            if (const int level = DocMatchLevel(lowNames[i], QString(), parsed, false); level > 0)
                ranked.emplace_back(-level, -snap->Entries[size_t(i)].Modified, i);
        std::sort(ranked.begin(), ranked.end());
        // The expected ranking is worked out once per query and used for both scans, as it does
        // not depend on the scan mode.
        for (const bool wide : {true, false}) {
            pelidor::testing::SetWideScan(wide);
            qint32 total = -1;
            const QList<TDocHit> hits = SearchSnapshot(*snap, q, -1, 50, {}, false, NewAlive(), total);
            const std::string what = "\"" + q.toStdString() + "\"" + (wide ? "" : " name by name");
            EXPECT_EQ(total, qint32(ranked.size())) << what;
            ASSERT_EQ(hits.size(), qsizetype(std::min<size_t>(50, ranked.size()))) << what;
            for (qsizetype k = 0; k < hits.size(); ++k)
                ASSERT_EQ(hits[k].Path, snap->Path(std::get<2>(ranked[size_t(k)]))) << what << " hit " << k;
        }
    }
}

// The paths of the plain matcher's hits over every entry, best first (level, newest, list
// order), cut to max, and the number of all of them.
std::pair<QStringList, qint32> PlainHits(const TDocSnapshot& snap, const QString& q, qint32 root, qint32 max,
                                         const std::vector<bool>& hidden, bool withFolder)
{
    // Follows the rules of the search itself: a path mark in the query turns folders on, a root of
    // -1 stands for every place, and an empty list of hidden types hides nothing.
    const TSearchQuery parsed = ParseDocQuery(q);
    const bool useFolder = withFolder || QueryHasPath(parsed);
    std::vector<std::tuple<int, double, qint32>> ranked;
    for (qint32 i = 0; i < snap.Count; ++i) {
        const TDocEntry& e = snap.Entries[size_t(i)];
        if ((root >= 0 && snap.DirRoot[size_t(e.Dir)] != root) || !IsTypeShown(snap.Name(i), hidden))
            continue;
        if (const int level = DocMatchLevel(snap.LowName(i), useFolder ? FoldText(snap.Dir(e.Dir)) : QString(), parsed, useFolder))
            ranked.emplace_back(-level, -e.Modified, i);
    }
    std::sort(ranked.begin(), ranked.end());
    QStringList paths;
    // max is converted to an unsigned size here, so it must not be negative.
    for (size_t k = 0; k < std::min(ranked.size(), size_t(max)); ++k)
        paths << snap.Path(std::get<2>(ranked[k]));
    // The number is that of all matches, taken before the cut, as the search reports it.
    return {paths, qint32(ranked.size())};
}

// The search's hits and total for the query over every place, by the wide scan and name by
// name, against the plain matcher's.
void ExpectPlainHitsBothScans(const TDocSnapshot& snap, const QString& q, qint32 max, const std::string& label)
{
    // The wide scan stays off when this returns. The next call sets it anew, and the fixture turns
    // it on again at the end of the test.
    for (const bool wide : {true, false}) {
        pelidor::testing::SetWideScan(wide);
        const auto [expected, expectedTotal] = PlainHits(snap, q, -1, max, {}, false);
        qint32 total = -1;
        QStringList got;
        for (const TDocHit& hit : SearchSnapshot(snap, q, -1, max, {}, false, NewAlive(), total))
            got << hit.Path;
        const std::string what = label + "\"" + q.toStdString() + "\"" + (wide ? "" : " name by name");
        EXPECT_EQ(total, expectedTotal) << what;
        // Compared without sorting, so the order of the hits counts too.
        EXPECT_EQ(got, expected) << what;
    }
}

// Nearly every entry matches and few are kept, so that whole blocks of entries (and the
// matches of names that hold the words, one by one) are only
// counted once the worst kept match is newer than all of theirs: equal times on both sides
// of block edges where the cut falls among them, folders whose runs of files cross block
// edges and come back later, two places, a hidden type, lists shorter than one block, and
// a list that grows after it was searched.
TEST_F(IndexSearchTest, BlocksOfEntriesPassedByTheirNewestTimeGiveTheHitsOfThePlainMatcher)
{
    // Adds entries numbered from `from` on. Places and folders are made only for a snapshot that
    // has none, so a second call makes the same list longer, and continuing the numbers keeps the
    // new names different from the old ones.
    const auto build = [](TDocSnapshot& snap, int from, int count) {
        if (snap.Roots.isEmpty()) {
            for (const char* path : {"/a", "/b"}) {
                TFoundRoot r;
                r.Path = QString::fromLatin1(path);
                snap.Roots.append(r);
            }
            for (const char* path : {"/a", "/a/Kunde Müller", "/a/Other", "/b", "/b/kunde 2"})
                snap.AddDir(QString::fromLatin1(path), path[1] == 'a' ? 0 : 1);
        }
        // Before the first entry left is 0, so a folder is chosen at once. Steps of 3 modulo 5
        // visit all five folders in the order 3, 1, 4, 2, 0.
        int dir = 0, left = 0;
        for (int i = from; i < from + count; ++i) {
            if (left-- == 0) {
                dir = (dir + 3) % 5;
                // This entry and the next `left` ones share the folder, which gives runs of 1 to
                // 700 files. Entry 0 stands alone in folder 3, entry 1 gets 37 and keeps folder 1
                // up to entry 38, and entry 39 moves on to folder 4.
                left = (i * 37) % 700;
            }
            // Old times, newer ones every 97 entries, and one time shared by the entries on
            // both sides of the first block edges.
            double modified = 40000 + (i * 13) % 50;
            if (i % 97 == 0)
                modified = 46100 + (i % 11);
            // Comes after the two rules above and overrides them for the first three and last
            // three entries of each block. Six neighbours across an edge therefore share 46050,
            // which is newer than the ordinary times but older than 46100 and up.
            if (i % TEntrySummary::kBlock < 3 || i % TEntrySummary::kBlock > TEntrySummary::kBlock - 4)
                modified = 46050;
            // The first fitting rule wins: entry 117 is divisible by both 9 and 13 and becomes a
            // draft. With pdf hidden only the "Kunde" files are left, roughly one in fifteen.
            const char* name = i % 9 == 0 ? "draft %1.pdf" : i % 13 == 0 ? "Kunde %1.docx" : "note %1.pdf";
            snap.AddEntry(QString::fromLatin1(name).arg(i).toStdString(), dir, modified, 1);
        }
    };
    std::vector<bool> noPdf(DocTypeCount, false);
    noPdf[size_t(DocTypeOf(u"a.pdf"))] = true;
    const QStringList allForms = {QStringLiteral("!draft"), QStringLiteral("kunde"), QStringLiteral("kunde !draft"),
                                  QStringLiteral("!muller"), QStringLiteral("note"), QStringLiteral("pdf 1"),
                                  QStringLiteral("draft | note 2"), QStringLiteral("1")};
    // Compares every combination of query, place, folders, hidden type and maximum. The maxima are
    // small so that the places for hits fill early and most later matches are only counted.
    const auto expectPlain = [&noPdf](const TDocSnapshot& snap, const std::string& list, const QStringList& queries,
                                      const std::vector<bool>& folderModes) {
        for (const QString& q : queries)
            for (const qint32 root : {-1, 1})
                for (const bool withFolder : folderModes)
                    for (const std::vector<bool>& hidden : {std::vector<bool>(), noPdf})
                        for (const qint32 max : {1, 3, 40}) {
                            const auto [expected, expectedTotal] = PlainHits(snap, q, root, max, hidden, withFolder);
                            qint32 total = -1;
                            QStringList got;
                            for (const TDocHit& hit : SearchSnapshot(snap, q, root, max, hidden, withFolder, NewAlive(), total))
                                got << hit.Path;
                            const std::string what = list + " \"" + q.toStdString() + "\" root " + std::to_string(root)
                                                     + (withFolder ? " with folders" : "")
                                                     + (hidden.empty() ? "" : " without pdf") + " max " + std::to_string(max);
                            EXPECT_EQ(total, expectedTotal) << what;
                            EXPECT_EQ(got, expected) << what;
                        }
    };
    // Each list is searched, made 1,200 entries longer and searched again in the same snapshot, so
    // whatever the first searches worked out about it has to be right for the new entries too.
    for (const int count : {5000, 300}) {
        TDocSnapshot snap;
        build(snap, 0, count);
        expectPlain(snap, std::to_string(count) + " entries", allForms, {false, true});
        // Newer entries added after the first searches: their blocks are not passed for the old times.
        build(snap, count, 1200);
        expectPlain(snap, std::to_string(count) + " entries and 1200 more", allForms, {false, true});
    }
    // Long enough that the names holding the words are looked for in a second run of
    // entries after the first run's matches were kept (with shown and hidden types among them).
    TDocSnapshot longer;
    build(longer, 0, 40000);
    expectPlain(longer, "40000 entries",
                {QStringLiteral("note"), QStringLiteral("draft | note 2"), QStringLiteral("1"), QStringLiteral("kunde"),
                 QStringLiteral("kunde !note")},
                {false, true});
}

// A word found in one name in every few, for each gap around the steps in which the next
// names are looked at (eight at a time, up to 32, then steps that double): the names that
// hold it one gap apart, with runs of other names of each length between, and the last
// name of the list among them.
TEST_F(IndexSearchTest, MatchesAnyNumberOfNamesApartGoToTheirOwnNames)
{
    for (const int gap : {1, 2, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 34, 40, 41, 64, 65, 200, 1000}) {
        TDocSnapshot snap;
        TFoundRoot r;
        r.Path = QStringLiteral("/r");
        snap.Roots.append(r);
        const qint32 dir = snap.AddDir(QStringLiteral("/r"), 0);
        // One less than the count is a multiple of the gap, so the first name holds the word as
        // well as the last. For a gap of 7 that is 21 + 1995 + 1 = 2017 names with 289 matches;
        // for 1000 it is 5001 names with 6.
        const int count = 3 * gap + 2000 / gap * gap + 1;  // the last name holds the word
        for (int i = 0; i < count; ++i) {
            // Counted from the end of the list, so the last name matches for every gap. The
            // "tract" names share part of the word and must be found only by the query that asks
            // for them.
            const std::string name = (count - 1 - i) % gap == 0 ? "Contract " + std::to_string(i) + ".pdf"
                                     : i % 5 == 0                ? "tract " + std::to_string(i) + ".txt"
                                                                 : "note " + std::to_string(i) + ".txt";
            // The times repeat after 101 entries and jump about between neighbours, so a match
            // credited to the name beside it would show up in the order or the path.
            snap.AddEntry(name, dir, 46000 + (i * 37) % 101, 1);
        }
        for (const QString& q : {QStringLiteral("contract"), QStringLiteral("contract | tract"), QStringLiteral("pdf contract")})
            ExpectPlainHitsBothScans(snap, q, 30, "gap " + std::to_string(gap) + " ");
    }
}

// Names whose bytes do not follow one another in the pool (a listing taken over with bytes
// of no name between its names): a word that starts in those bytes, or ends in them, is in
// no name, and each found word still goes to the entry whose name holds it.
TEST_F(IndexSearchTest, BytesOfNoNameBetweenNamesAreInNoName)
{
    TDocSnapshot snap;
    TFoundRoot r;
    r.Path = QStringLiteral("/r");
    snap.Roots.append(r);
    const qint32 dir = snap.AddDir(QStringLiteral("/r"), 0);
    std::string low;
    std::vector<TDocEntry> entries;
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        const std::string name = (i % 5 == 0 ? "contract " : i % 7 == 0 ? "tract " : "note ") + std::to_string(i)
                                 + (i % 3 == 0 ? ".pdf" : ".txt");
        // These bytes go in before the position is taken below, so they belong to no entry. At
        // entry 28 the pool reads "con" and then "tract 28.txt", which looks like "contract
        // 28.txt", but the name itself starts at the "t".
        low += i % 4 == 0 ? "con" : "xx";  // bytes of no name before each name
        TDocEntry e;
        // The position is that of the name's first byte, behind the filler and before the name is
        // appended. For entry 0 it is 3, with a length of 14 for "contract 0.pdf".
        e.LowAt = quint32(low.size());
        e.LowLen = quint16(name.size());
        e.Modified = 46000 + (i * 37) % 101;
        low += name;
        entries.push_back(e);
        names.push_back(name);
    }
    low += "contract";  // after the last name
    // All 3,000 entries must have been taken over, or the comparisons below would run on a shorter
    // list than intended.
    ASSERT_EQ(snap.AddEntries(entries, low, {}, dir, qint32(entries.size())), qint32(entries.size()));
    // Makes sure that the snapshot knows about the bytes between its names. Without this the test
    // could pass without ever reaching the case it is for.
    ASSERT_FALSE(snap.Summary().NamesFollow);
    // "xx" occurs only in the filler and "txtcon" only where a name ends and filler begins, as
    // between entries 7 and 8, so both must give a total of 0.
    for (const QString& q : {QStringLiteral("contract"), QStringLiteral("tract"), QStringLiteral("contract pdf"),
                             QStringLiteral("tract | note 1"), QStringLiteral("!tract"), QStringLiteral("xx"),
                             QStringLiteral("txtcon")})
        ExpectPlainHitsBothScans(snap, q, 40, "");
}

TEST_F(IndexSearchTest, FileChecksTellPresentGoneAndUnreachable)
{
    const QString stick = Env.Path(QStringLiteral("stick"));
    // The folder "stick" stands for a drive that is not there, so files below it are to be
    // reported as unreachable and not as gone.
    pelidor::testing::SetMountPoints([stick] { return TMountPoints{{QStringLiteral("/")}, {stick}, {}}; });
    const QString present = Env.Path(QStringLiteral("a.pdf"));
    test::WriteFileBytes(present, "12345");
    QDir().mkpath(Env.Path(QStringLiteral("folder")));
    // The positions matter in the checks below: 0 is present, 1 gone, 2 and 3 on the missing
    // drive, 4 empty, 5 a web address and 6 a folder.
    const QStringList paths = {present, Env.Path(QStringLiteral("gone.pdf")), stick + QStringLiteral("/x.pdf"),
                               stick + QStringLiteral("/y.pdf"), QString(), QStringLiteral("https://example.com/a.pdf"),
                               Env.Path(QStringLiteral("folder"))};
    std::optional<std::vector<double>> times;
    StartCheckFiles(NewAlive(), paths, [&times](const std::vector<double>& t) { times = t; });
    ASSERT_TRUE(test::WaitUntil([&times] { return times.has_value(); }));
    const double expected = DaysFromDateTime(QFileInfo(present).lastModified());
    // Times are days held in a double, so they are compared with a tolerance: 1e-6 of a day is
    // about 86 milliseconds. A file that is gone gives -1 and one that cannot be reached gives 0,
    // so the two can be told apart.
    EXPECT_NEAR((*times)[0], expected, 1e-6);
    EXPECT_EQ((*times)[1], -1);
    EXPECT_EQ((*times)[2], 0);
    EXPECT_EQ((*times)[3], 0);

    std::optional<std::vector<qint64>> sizes;
    StartFileSizes(NewAlive(), paths, [&sizes](const std::vector<qint64>& s) { sizes = s; });
    ASSERT_TRUE(test::WaitUntil([&sizes] { return sizes.has_value(); }));
    // Sizes do not make that difference: a gone file, an unreachable one, an empty path and a web
    // address all give -1. The folder gives 0 here.
    EXPECT_EQ(*sizes, (std::vector<qint64>{5, -1, -1, -1, -1, -1, 0}));

    std::optional<std::pair<std::vector<double>, std::vector<qint64>>> stats;
    StartFileStats(NewAlive(), paths, [&stats](const std::vector<double>& t, const std::vector<qint64>& s) { stats = {t, s}; });
    ASSERT_TRUE(test::WaitUntil([&stats] { return stats.has_value(); }));
    // When time and size are asked for together, a folder gets the size -1 and the time 0, unlike
    // the 0 from the check of sizes alone. Callers cannot swap one for the other where folders may
    // occur.
    EXPECT_EQ(stats->second, (std::vector<qint64>{5, -1, -1, -1, -1, -1, -1}));
    EXPECT_NEAR(stats->first[0], expected, 1e-6);
    EXPECT_EQ(stats->first[6], 0);
}

}  // namespace
