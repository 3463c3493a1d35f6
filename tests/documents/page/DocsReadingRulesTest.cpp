/*
 * Pins down the rules for reading, listing and watching document folders, mostly by passing in
 * plain values and comparing exact results. The text tests fill a TIndexState that points at a
 * TDocSnapshot held by the test, so a change to the snapshot shows in the next text without
 * setting the pointer again. Further on come the merging of Recent, the check of shown hits, and
 * the watched folders with their file. Folder changes take two steps: JoinChange gathers them in a
 * hash by path, and RefreshFromChanges turns that hash into the folders to read again.
 */
#include "documents/page/reading/DocsReadingRules.h"

#include "core/DocPlaces.h"
#include "documents/page/DocsPageRules.h"
#include "documents/page/DocsPageSupport.h"
#include "platform/DateTime.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLocale>

using namespace pelidor;

namespace {

// Times are day numbers with the time of day as the fraction: 46000.5 is half a day after 46000,
// and one second is 1.0 / 86400.0.
TDocHit Hit(const QString& path, double modified)
{
    return test::MakeHit(path, modified);
}

// An empty path stands for a folder that was not found on this computer. The counts stay at their
// defaults until a test sets them.
TFoundRoot Found(const QString& id, const QString& path)
{
    TFoundRoot root;
    root.Id = id;
    root.Name = id;
    root.Path = path;
    return root;
}

// Keeps the order of the hits, so comparing the result checks the sorting as well.
QStringList Paths(const QList<TDocHit>& hits)
{
    QStringList paths;
    for (const TDocHit& hit : hits)
        paths << hit.Path;
    return paths;
}

// The expected texts group digits in the US way, as in 12,345, so the locale is fixed here and not
// left to the machine that runs the tests.
class DocsReadingRulesTest : public test::EnvTest {
protected:
    test::LocaleScope Locale{QLocale(QLocale::English, QLocale::UnitedStates)};
};

// ---- progress ----------------------------------------------------------------------------

TEST_F(DocsReadingRulesTest, TheScanFractionStopsShortOfTheEnd)
{
    struct Case {
        qint64 folders, expected, done, toDo;
        double fraction;
    };
    const Case cases[] = {
        {119, 120, 0, 0, 0.99},   // not 0.9917
        {60, 120, 5, 10, 0.5},    // the expected count wins over the folders done
        {300, 120, 0, 0, 0.99},   // more folders than expected
        {10, 0, 1, 4, 0.25},      // no count: folders done of folders to do
        {10, 0, 0, 0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ScanFraction(c.folders, c.expected, c.done, c.toDo), c.fraction)
            << c.folders << " of " << c.expected;
}

TEST_F(DocsReadingRulesTest, TheSettingsBarMovesOnBySevenWithoutACount)
{
    QList<int> values;
    int value = 0;
    // Each result is fed back in as the next value. Without an expected count the folders read (50
    // * i) have no influence: the bar gains 7 a step and wraps at 100, so 98 + 7 = 105 becomes 5.
    for (int i = 0; i < 16; ++i) {
        values << value;
        value = ReadBarValue(value, 50 * i, 0);
    }
    EXPECT_EQ(values, (QList<int>{0, 7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 77, 84, 91, 98, 5}));
    // With a count the earlier value 5 no longer matters: 119 of 120 gives 99, 500 of 120 is held
    // at 99, and 30 of 120 gives 25.
    EXPECT_EQ(ReadBarValue(5, 119, 120), 99);
    EXPECT_EQ(ReadBarValue(5, 500, 120), 99);
    EXPECT_EQ(ReadBarValue(5, 30, 120), 25);
}

TEST_F(DocsReadingRulesTest, ProgressTextsNameTheKindOfReading)
{
    EXPECT_EQ(ScanProgressText(true, 1200, 0, 34567),
              QStringLiteral("Checking the document folders again quietly: 1,200 folders, 34,567 files so far"));
    // An expected count adds "of about 1,500"; the quiet reading above passes 0 and gets the plain
    // number of folders.
    EXPECT_EQ(ScanProgressText(false, 119, 1500, 4000),
              QStringLiteral("Reading the file names in your document folders: 119 of about 1,500 folders, 4,000 "
                             "files so far"));
    // The numbers go in as files, then folders, the other way round from ScanProgressText. The &
    // in the path is doubled, since Qt controls with mnemonics show && as a single &.
    EXPECT_EQ(ReadRowText(false, true, 1000, 20, QStringLiteral("/srv/R&D")),
              QStringLiteral("Reading the new folder or disk: 1,000 files in 20 folders so far. Now in /srv/R&&D"));
    // Quiet decides the wording even when the second flag is set too, and an empty path leaves out
    // the "Now in" part.
    EXPECT_EQ(ReadRowText(true, true, 0, 0, QString()),
              QStringLiteral("Checking the folders again quietly: 0 files in 0 folders so far"));
    // One and many take their own forms.
    EXPECT_EQ(ReadRowText(false, false, 3, 1, QString()), QStringLiteral("Reading the folders: 3 files in 1 folder so far"));
    EXPECT_EQ(ScanProgressText(true, 1, 0, 1),
              QStringLiteral("Checking the document folders again quietly: 1 folder, 1 file so far"));
    // Zero takes the plural form, "0 files".
    EXPECT_EQ(ScanProgressText(false, 1, 1, 0),
              QStringLiteral("Reading the file names in your document folders: 1 of about 1 folder, 0 files so far"));
    TDocSnapshot one;
    one.Roots << Found(QStringLiteral("a"), QStringLiteral("/srv/a"));
    one.Count = 312;
    TIndexState state;
    state.ProfileLoaded = state.HasFolders = true;
    state.Snapshot = &one;
    // BuiltAt is not set in this snapshot, so the comparison ends before the time.
    EXPECT_TRUE(IndexInfoText(state).startsWith(QStringLiteral("312 files in 1 folder, read at "))) << IndexInfoText(state).toStdString();
    TFoundRoot root = Found(QStringLiteral("a"), QStringLiteral("/srv/a"));
    root.Files = root.AllFiles = root.Folders = root.FailedFolders = 1;
    root.Counted = true;
    // Sections 0 to 2 are the first three lines; whatever follows the line about the failed folder
    // is left out of the comparison.
    EXPECT_EQ(RootCountText(root).section(QStringLiteral("\r\n"), 0, 2).toStdString(),
              QStringLiteral("1 file of the types chosen in Settings > Documents is in the list.\r\n"
                             "The last reading saw 1 file in 1 folder:\r\n"
                             "- 1 folder could not be read").toStdString());
}

// ---- the info line ---------------------------------------------------------------------------

TEST_F(DocsReadingRulesTest, TheInfoLineTakesTheFirstCaseThatApplies)
{
    TDocSnapshot snap;
    // The second folder has no path: it still counts towards the "2 folders" below, and it is the
    // one reported as not found.
    snap.Roots << Found(QStringLiteral("a"), QStringLiteral("/srv/a")) << Found(QStringLiteral("b"), QString());
    snap.Count = 12345;
    snap.BuiltAt = DaysFromDateTime(QDateTime(QDate(2026, 3, 14), QTime(9, 26)));
    // The time is formatted through the locale here as well, so the test does not depend on how Qt
    // writes a short US time.
    const QString readAt = QStringLiteral("12,345 files in 2 folders, read at ") +
                           QLocale().toString(QTime(9, 26), QLocale::ShortFormat) + QLatin1Char('.');

    // From here each step changes a field or two and keeps the rest, so the order of the steps
    // matters: every text shows which case wins over those already set up.
    TIndexState state;
    EXPECT_EQ(IndexInfoText(state), QStringLiteral("Loading your Documents settings..."));
    state.ProfileLoaded = true;
    EXPECT_EQ(IndexInfoText(state), QStringLiteral("No folders to search yet: add them in Settings > Documents. "
                                                   "Recent documents show meanwhile."));
    state.HasFolders = true;
    state.Reading = true;
    state.Files = 4200;
    EXPECT_EQ(IndexInfoText(state), QStringLiteral("Reading your folders... 4,200 files so far."));
    state.Quiet = true;  // quiet without a list reads as a reading
    EXPECT_EQ(IndexInfoText(state), QStringLiteral("Reading your folders... 4,200 files so far."));
    // With a list to show, a quiet reading keeps the finished result in front and just adds a
    // note; once Quiet is off, the running count takes over and the old list is mentioned last.
    state.Snapshot = &snap;
    EXPECT_EQ(IndexInfoText(state), readAt + QStringLiteral(" Checking the folders again quietly in the background..."));
    state.Quiet = false;
    EXPECT_EQ(IndexInfoText(state), QStringLiteral("Reading your folders... 4,200 files so far. The search uses the "
                                                   "previous list meanwhile."));
    state.Reading = false;
    EXPECT_EQ(IndexInfoText(state), readAt + QStringLiteral(" 1 not found on this computer."));
    snap.Truncated = true;
    // Giving the second folder a path removes the "not found" note, which leaves the note about
    // the limit on its own.
    snap.Roots[1].Path = QStringLiteral("/srv/b");
    EXPECT_EQ(IndexInfoText(state),
              readAt + QStringLiteral(" Stopped at the limit of files; pick fewer folders or file types."));
    // Folders are set up, but there is neither a list nor a reading: nothing to tell, so the line
    // is empty.
    state.Snapshot = nullptr;
    EXPECT_EQ(IndexInfoText(state), QString());
}

TEST_F(DocsReadingRulesTest, TheSummaryCountsAllFilesOnlyWhenEveryFolderWasCounted)
{
    TDocSnapshot snap;
    snap.Roots << Found(QStringLiteral("a"), QStringLiteral("/srv/a")) << Found(QStringLiteral("b"), QStringLiteral("/srv/b"))
               << Found(QStringLiteral("gone"), QString());
    snap.Roots[0].AllFiles = 5000;
    snap.Roots[1].AllFiles = 2000;
    snap.Count = 3000;
    snap.DirCount = 1200;
    snap.BuiltAt = DaysFromDateTime(QDateTime(QDate(2026, 3, 14), QTime(14, 5)));
    TIndexState state;
    state.Snapshot = &snap;
    // AllFiles is filled in already but held back, because no folder is marked as counted yet. The
    // time has the 24-hour form in spite of the US locale.
    EXPECT_EQ(IndexSummaryText(state), QStringLiteral("Files read 14:05: 1,200 folders, 3,000 files"));
    // 5,000 + 2,000 gives the 7,000 in all. The folder "gone" is not counted either, but it has no
    // path and so does not hold the total back.
    snap.Roots[0].Counted = snap.Roots[1].Counted = true;
    EXPECT_EQ(IndexSummaryText(state),
              QStringLiteral("Files read 14:05: 1,200 folders, 3,000 files of your types (7,000 in all)"));
    // During a reading the numbers come from the state, and the snapshot supplies just the time of
    // the last one; without a snapshot that part in brackets is dropped.
    state.Reading = true;
    state.Folders = 40;
    state.Files = 900;
    EXPECT_EQ(IndexSummaryText(state), QStringLiteral("Reading files: 40 folders, 900 files so far (last done 14:05)"));
    state.Snapshot = nullptr;
    EXPECT_EQ(IndexSummaryText(state), QStringLiteral("Reading files: 40 folders, 900 files so far"));
    state.Reading = false;
    EXPECT_EQ(IndexSummaryText(state), QString());
}

TEST_F(DocsReadingRulesTest, AFolderHintTellsWhatTheLastReadingSaw)
{
    TFoundRoot root = Found(QStringLiteral("a"), QStringLiteral("/srv/a"));
    // Until Counted is set, Files is the one number that can be told, and the text says that the
    // rest will follow.
    root.Files = 1500;
    EXPECT_EQ(RootCountText(root), QStringLiteral("1,500 files of the types chosen in Settings > Documents are in the "
                                                  "list. The full count follows when the next reading of the folders "
                                                  "finishes."));
    root.Counted = true;
    root.AllFiles = 4000;
    root.Folders = 120;
    root.OtherTypes = 2500;
    // Shown as it stands, which is why 2000 has no comma here while the 2,500 above it does.
    root.TopOther = QStringLiteral(".jpg 2000, .png 500");
    // Failed folders add two lines: their number, and where to find out which ones they are.
    root.FailedFolders = 2;
    EXPECT_EQ(RootCountText(root),
              QStringLiteral("1,500 files of the types chosen in Settings > Documents are in the list.\r\n"
                             "The last reading saw 4,000 files in 120 folders:\r\n"
                             "- 2,500 of other types (not chosen)\r\n"
                             "  most: .jpg 2000, .png 500\r\n"
                             "- 2 folders could not be read\r\n"
                             "Which ones: see pelidor.log in the settings folder (shown at the bottom of Settings)."));
}

TEST_F(DocsReadingRulesTest, APlaceRowNamesWhatItsDiskNeedsAndWhatTheReadingSaw)
{
    TDocRoot stick;
    stick.Id = QStringLiteral("S");
    stick.Name = QStringLiteral("Stick");
    stick.Kind = rkRemovable;
    TDocRoot office;
    office.Id = QStringLiteral("O");
    office.Name = QStringLiteral("Office");
    TDocSnapshot snap;
    snap.Roots << Found(QStringLiteral("S"), QStringLiteral("/media/ann/STICK/Docs"))
               << Found(QStringLiteral("O"), QStringLiteral("/srv/office"));
    snap.Roots[0].Offline = true;
    snap.Roots[1].Files = 12;
    TPlacesInput in;
    in.Roots = {stick, office};
    in.Snapshot = &snap;
    // These two callbacks return marked texts, so the row shows where each one lands. The disk
    // text gets 0 for the stick, the first folder in the list.
    in.OfflineText = [](qint32 found) { return QStringLiteral("(plug in disk %1)").arg(found); };
    in.CatalogText = [](const QString& id) { return QStringLiteral("cataloged ") + id; };
    qint32 selected = -1;
    const QList<TDocRow> rows = BuildPlaceRows(in, selected);
    // Two folders give four rows; the places themselves are rows 1 and 2.
    ASSERT_EQ(rows.size(), 4);
    // Path, catalog text and disk text are joined with two spaces. The office folder below is
    // neither removable nor offline and shows its path alone.
    EXPECT_EQ(rows[1].Detail, QStringLiteral("/media/ann/STICK/Docs  cataloged S  (plug in disk 0)"));
    EXPECT_TRUE(rows[1].Dimmed);
    EXPECT_TRUE(rows[1].Hint.startsWith(QStringLiteral("This folder (or its drive) is not here right now.")));
    EXPECT_EQ(rows[2].Detail, QStringLiteral("/srv/office"));
    // Compared with RootCountText itself, so a change of wording there needs no change here.
    EXPECT_EQ(rows[2].Hint, RootCountText(snap.Roots[1]));
}

// ---- Recent ---------------------------------------------------------------------------------

TEST_F(DocsReadingRulesTest, RecentListsAFileInBothSourcesOnceWithTheProfilesTime)
{
    const QList<TDocHit> own{Hit(QStringLiteral("/srv/a/Plan.docx"), 46000.5),
                             Hit(QStringLiteral("/srv/a/photo.jpg"), 46003),       // not a chosen type
                             Hit(QStringLiteral("/srv/a/Gone.docx"), 46004)};
    const QList<TDocHit> desktop{Hit(QStringLiteral("/srv/a/Plan.docx"), 46002),  // newer, but the profile's wins
                                 Hit(QStringLiteral("/srv/a/Offer.pdf"), 46001),
                                 Hit(QStringLiteral("/srv/a/Gone.docx"), 46004)};
    // The third argument drops Gone.docx although both sources list it, and the fourth keeps just
    // the chosen types, which removes photo.jpg.
    const QList<TDocHit> merged =
        MergeRecentLists(own, desktop, {QStringLiteral("/srv/a/Gone.docx")}, {QStringLiteral(".docx"), QStringLiteral(".pdf")});
    // Newest first: Offer.pdf at 46001 comes before Plan.docx at 46000.5. Had the desktop's time
    // of 46002 been taken for the plan, the order would be reversed.
    EXPECT_EQ(Paths(merged), (QStringList{QStringLiteral("/srv/a/Offer.pdf"), QStringLiteral("/srv/a/Plan.docx")}));
    EXPECT_DOUBLE_EQ(merged[1].Modified, 46000.5);
    // Paths that differ only in case are two files.
    EXPECT_EQ(MergeRecentLists(own.mid(0, 1), {Hit(QStringLiteral("/srv/a/plan.docx"), 46001)}, {}, {}).size(), 2);
}

TEST_F(DocsReadingRulesTest, RecentKeepsTheNewest300)
{
    QList<TDocHit> own, desktop;
    // 150 and 151 files make 301, one more than is kept. The half day in the second loop
    // interleaves the two sources, so the limit has to apply after merging and sorting, not to
    // each source by itself.
    for (int i = 0; i < 150; ++i)
        own << Hit(QStringLiteral("/srv/own/%1.pdf").arg(i), 46000 + i);
    for (int i = 0; i < 151; ++i)
        desktop << Hit(QStringLiteral("/srv/desk/%1.pdf").arg(i), 46000.5 + i);
    const QList<TDocHit> merged = MergeRecentLists(own, desktop, {}, {});
    ASSERT_EQ(merged.size(), 300);
    EXPECT_EQ(merged.first().Path, QStringLiteral("/srv/desk/150.pdf"));
    EXPECT_FALSE(Paths(merged).contains(QStringLiteral("/srv/own/0.pdf")));  // the oldest of 301
    for (qsizetype i = 1; i < merged.size(); ++i)
        EXPECT_GE(merged[i - 1].Modified, merged[i].Modified);
}

// ---- checking shown hits --------------------------------------------------------------------

TEST_F(DocsReadingRulesTest, TheCheckOfShownHitsWaitsForOneSecondAfterTheLastKey)
{
    // Above the signed 32-bit range, so tick counts treated as signed numbers would show up here.
    const quint32 now = 4000000000u;
    EXPECT_EQ(ShownCheckDelay(now, now - 300), 700);
    // 1000 - 979 leaves 21 ms, which is still waited for; the 10 ms left in the next case are too
    // short to bother with and become 0.
    EXPECT_EQ(ShownCheckDelay(now, now - 979), 21);
    EXPECT_EQ(ShownCheckDelay(now, now - 990), 0);
    EXPECT_EQ(ShownCheckDelay(now, 0), 0);      // no key typed
    // Unsigned subtraction carries across the wrap: 100 - (2^32 - 200) is 300 ms gone by, which
    // leaves 700.
    EXPECT_EQ(ShownCheckDelay(100, quint32(-200)), 700);  // the tick count went round
}

TEST_F(DocsReadingRulesTest, OnlyGoneFilesOrTimesMoreThanTwoSecondsOffChangeTheList)
{
    const double second = 1.0 / 86400.0;
    const QList<TDocHit> hits{Hit(QStringLiteral("/d/a.pdf"), 46000), Hit(QStringLiteral("/d/b.pdf"), 46000)};
    // The check reports a time for each path, with two special values: 0 when the drive gave no
    // answer and -1 when the file is gone. No answer must not count as gone, or a sleeping drive
    // would empty the list.
    QHash<QString, double> checked{{QStringLiteral("/d/a.pdf"), 46000 + second}, {QStringLiteral("/d/b.pdf"), 0}};
    EXPECT_FALSE(CheckChangesHits(hits, checked));  // 1 s newer; b's drive did not answer
    // Three seconds is beyond the two that are let pass.
    checked[QStringLiteral("/d/a.pdf")] = 46000 + 3 * second;
    EXPECT_TRUE(CheckChangesHits(hits, checked));
    // The first file is back at its listed time, so the change found now comes from the missing
    // second file alone.
    checked[QStringLiteral("/d/a.pdf")] = 46000;
    checked[QStringLiteral("/d/b.pdf")] = -1;
    EXPECT_TRUE(CheckChangesHits(hits, checked));

    checked[QStringLiteral("/d/a.pdf")] = 46001;
    // The last argument decides whether the checked times are taken over: with true the hit gets
    // 46001, with false it keeps 46000. The file that is gone drops out here.
    const QList<TDocHit> kept = DropGone(hits, checked, true);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_DOUBLE_EQ(kept[0].Modified, 46001);
    EXPECT_DOUBLE_EQ(DropGone(hits, checked, false)[0].Modified, 46000);
}

// ---- when the folders are read again --------------------------------------------------------

TEST_F(DocsReadingRulesTest, ShowingThePageReadsAgainAfterTenWholeMinutes)
{
    const double minute = 1.0 / 1440.0;
    // 0 as the time of the last reading means that there was none, so one is due at once.
    EXPECT_TRUE(PatrolDue(0, 46000));
    EXPECT_FALSE(PatrolDue(46000, 46000 + 9.9 * minute));
    // Ten minutes have no exact form as a fraction of a day, so the difference can come out a hair
    // below the limit; it still has to count as due.
    EXPECT_TRUE(PatrolDue(46000, 46000 + 10 * minute));
    EXPECT_TRUE(PatrolAllValue(QStringLiteral("1")));
    // The value must be exactly "1": a word or a leading blank leaves the setting off.
    for (const QString& off : {QString(), QStringLiteral("0"), QStringLiteral("yes"), QStringLiteral(" 1")})
        EXPECT_FALSE(PatrolAllValue(off)) << off.toStdString();
}

// ---- watched folders ----------------------------------------------------------------------------

TEST_F(DocsReadingRulesTest, TheWatchedFolderListPutsTheNewestFirst)
{
    struct Case {
        const char* name;
        QStringList before;
        QString folder;
        bool changed;
        QStringList after;
    };
    // Folders match without regard to case. One that is already first keeps its old spelling and
    // reports no change, while one that moves up takes the new spelling: /srv/c comes back as
    // /srv/C.
    const Case cases[] = {
        {"already first, other case", {"/srv/Office", "/srv/b"}, "/SRV/office", false, {"/srv/Office", "/srv/b"}},
        {"moved up", {"/srv/a", "/srv/b", "/srv/c"}, "/srv/C", true, {"/srv/C", "/srv/a", "/srv/b"}},
        {"new", {"/srv/a"}, "/srv/n", true, {"/srv/n", "/srv/a"}},
        {"empty", {"/srv/a"}, "", false, {"/srv/a"}},
    };
    for (const Case& c : cases) {
        // PutWatchedFirst edits the list it is given, so it works on a copy.
        QStringList list = c.before;
        EXPECT_EQ(PutWatchedFirst(list, c.folder), c.changed) << c.name;
        EXPECT_EQ(list, c.after) << c.name;
    }
    // The list holds 100 folders at most. It starts full with f0 to f99, so the new one at the
    // front pushes f99 out.
    QStringList full;
    for (int i = 0; i < 100; ++i)
        full << QStringLiteral("/srv/f%1").arg(i);
    EXPECT_TRUE(PutWatchedFirst(full, QStringLiteral("/srv/new")));
    EXPECT_EQ(full.size(), 100);
    EXPECT_EQ(full.first(), QStringLiteral("/srv/new"));
    EXPECT_EQ(full.last(), QStringLiteral("/srv/f98"));  // the oldest line went
}

TEST_F(DocsReadingRulesTest, TheWatchedFoldersFileIsUtf8WithCrLfAndReadsBack)
{
    // A non-ASCII name, blanks at both ends and an empty entry in the middle: what trimming,
    // skipping or a wrong encoding would damage.
    const QStringList folders{QStringLiteral("/srv/Müller & Söhne"), QStringLiteral(" /srv/blank "), QString(),
                              QStringLiteral("/srv/last")};
    const QString file = Env.Path(QStringLiteral("data/sub/watched-folders.txt"));
    ASSERT_TRUE(SaveWatchedFolders(file, folders));
    const QByteArray bytes = test::ReadFileBytes(file);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF/srv/M\xC3\xBCller"));
    EXPECT_TRUE(bytes.endsWith("/srv/last\r\n"));
    EXPECT_EQ(LoadWatchedFolders(file), folders);  // lines as they are
    // LF, CR and CR LF each end a line, and the line end at the close of the text adds no empty
    // entry.
    EXPECT_EQ(ParseWatchedFolders("a\nb\rc\r\n"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(ParseWatchedFolders("\xEF\xBB\xBF\xEF\xBB\xBF/x\r\n"), QStringList{"/x"});  // a mark written twice
    // A byte-order mark of another encoding is honoured.
    QByteArray utf16("\xFF\xFE");
    // Low byte first, then the high byte, to match the byte-order mark set above.
    for (QChar c : QStringLiteral("/x\r\n/y"))
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    EXPECT_EQ(ParseWatchedFolders(utf16), (QStringList{"/x", "/y"}));
    QByteArray many;
    for (int i = 0; i < 150; ++i)
        many += "/srv/" + QByteArray::number(i) + "\r\n";
    // Reading keeps to the same limit of 100, so a longer file cannot bring in more.
    EXPECT_EQ(ParseWatchedFolders(many).size(), 100);
    EXPECT_TRUE(LoadWatchedFolders(Env.Path(QStringLiteral("missing.txt"))).isEmpty());
}


TEST_F(DocsReadingRulesTest, LocalFoldersAreWatchedWholeAndNetworkFoldersSingly)
{
    TWatchInput in;
    in.Roots << Found(QStringLiteral("outer"), QStringLiteral("/srv/docs"))
             << Found(QStringLiteral("inner"), QStringLiteral("/srv/Docs/Offers"))   // inside, other case
             << Found(QStringLiteral("again"), QStringLiteral("/srv/docs/"))         // the same folder again
             << Found(QStringLiteral("missing"), QStringLiteral("/srv/missing"))
             << Found(QStringLiteral("lost"), QString())
             << Found(QStringLiteral("share"), QStringLiteral("/net/share/Team"))
             << Found(QStringLiteral("other"), QStringLiteral("/srv/docs2"));
    in.IsLocal = [](const QString& path) { return !path.startsWith(QLatin1String("/net/")); };
    in.Exists = [](const QString& path) { return !path.startsWith(QLatin1String("/srv/missing")); };
    in.Watched << QStringLiteral("/srv/docs/Offers")         // local: its tree is watched anyway
               << QStringLiteral("/net/share/Team/2026")
               << QStringLiteral("/net/elsewhere")           // in no document folder
               << QStringLiteral("/net/share/Team");
    // With the two usable entries above this makes 42 network folders, more than the 30 that are
    // watched singly.
    for (int i = 0; i < 40; ++i)
        in.Watched << QStringLiteral("/net/share/Team/%1").arg(i);
    const QList<TWatchFolder> list = WatchFolderList(in);
    ASSERT_GE(list.size(), 3);
    // /srv/docs covers both the folder inside it and its repeat with a slash at the end.
    // /srv/docs2 merely begins with the same letters and has to stay a folder of its own.
    EXPECT_EQ(list[0].Path, QStringLiteral("/srv/docs"));
    EXPECT_TRUE(list[0].Subtree);
    EXPECT_EQ(list[1].Path, QStringLiteral("/srv/docs2"));
    QStringList singles;
    for (const TWatchFolder& folder : list.mid(2)) {
        EXPECT_FALSE(folder.Subtree);
        singles << folder.Path;
    }
    ASSERT_EQ(singles.size(), 30);
    // The single folders keep the order of the watched list, so when the limit cuts, the later
    // entries are the ones that go. A network document folder can itself be one of them.
    EXPECT_EQ(singles.mid(0, 3), (QStringList{"/net/share/Team/2026", "/net/share/Team", "/net/share/Team/0"}));
}

TEST_F(DocsReadingRulesTest, LocalDrivesAreFixedAndRemovableVolumes)
{
    auto volumes = std::make_shared<test::FakeVolumes>();
    // "/" holds every absolute path, so the volume mounted deepest has to decide: /mnt/share/Team
    // is also below the fixed "/" but belongs to the network volume.
    volumes->Set({{QStringLiteral("/"), TDriveType::Fixed, {}, QStringLiteral("AAAA0001"), true},
                  {QStringLiteral("/media/ann/STICK"), TDriveType::Removable, QStringLiteral("STICK"), QStringLiteral("1234ABCD"), false},
                  {QStringLiteral("/mnt/share"), TDriveType::Network, {}, {}, false},
                  {QStringLiteral("/media/cdrom"), TDriveType::Optical, QStringLiteral("DISC"), QStringLiteral("0000BEEF"), false}});
    SetVolumeProvider(volumes);
    EXPECT_TRUE(IsLocalDrivePath(QStringLiteral("/home/ann/Documents")));
    EXPECT_TRUE(IsLocalDrivePath(QStringLiteral("/media/ann/STICK/Offers")));
    EXPECT_FALSE(IsLocalDrivePath(QStringLiteral("/mnt/share/Team")));
    EXPECT_FALSE(IsLocalDrivePath(QStringLiteral("/media/cdrom/Docs")));
    // A path with two leading slashes names a server, and a relative path names no volume; neither
    // may fall back to "/".
    EXPECT_FALSE(IsLocalDrivePath(QStringLiteral("//server/share")));
    EXPECT_FALSE(IsLocalDrivePath(QStringLiteral("relative/path")));
    // The provider is shared by the whole process, so the fake one must not stay for later tests.
    // The checks above are EXPECTs, which do not end the test, so this line is reached even when
    // one fails.
    SetVolumeProvider(nullptr);
}

// ---- changes ------------------------------------------------------------------------------------

TEST_F(DocsReadingRulesTest, ChangesOfOneFolderAreJoinedAndGoneOnesNeedAKnownFolder)
{
    // The fields of a change are the path, deep and gone. The key has no slash at the end, so /d/a
    // and /d/a/ are one entry and the four changes below make three.
    QHash<QString, TChangedFolder> dirty;
    JoinChange(dirty, {QStringLiteral("/d/a"), false, true});
    JoinChange(dirty, {QStringLiteral("/d/a/"), true, false});  // deep wins, gone needs both
    JoinChange(dirty, {QStringLiteral("/d/old"), true, true});
    JoinChange(dirty, {QStringLiteral("/d/file.pdf"), false, true});
    ASSERT_EQ(dirty.size(), 3);
    EXPECT_EQ(dirty.value(QStringLiteral("/d/a")), (TChangedFolder{QStringLiteral("/d/a"), true, false}));

    bool gentle = false;
    // The callback says whether a path is a known folder. A gone path that is not known, like
    // file.pdf, may have been a plain file, so there is no folder to read again.
    const QList<TRefreshFolder> folders =
        RefreshFromChanges(dirty, [](const QString& dir) { return dir == QLatin1String("/d/old"); }, gentle);
    // QHash has no fixed order, so this comparison counts on RefreshFromChanges to put the folders
    // in order itself.
    EXPECT_EQ(folders, (QList<TRefreshFolder>{{QStringLiteral("/d/a"), true}, {QStringLiteral("/d/old"), true}}));
    EXPECT_TRUE(gentle);

    // A single folder that is still there: the flag, left true by the call before, has to be set
    // back to false.
    QHash<QString, TChangedFolder> one{{QStringLiteral("/d/a"), {QStringLiteral("/d/a"), false, false}}};
    EXPECT_EQ(RefreshFromChanges(one, [](const QString&) { return true; }, gentle).size(), 1);
    EXPECT_FALSE(gentle);

    QHash<QString, TChangedFolder> full;
    // One change more than the 5,000 folders the hash may hold; the last new folder is not added.
    for (int i = 0; i < 5001; ++i)
        JoinChange(full, {QStringLiteral("/d/%1").arg(i), false, false});
    EXPECT_EQ(full.size(), 5000);
    JoinChange(full, {QStringLiteral("/d/0"), true, false});  // a waiting folder still joins
    EXPECT_TRUE(full.value(QStringLiteral("/d/0")).Deep);
}

// ---- offline folders ------------------------------------------------------------------------------

TEST_F(DocsReadingRulesTest, AnOfflineFolderSaysWhatItNeeds)
{
    TDocRoot stick;
    stick.Kind = rkRemovable;
    stick.VolumeLabel = QStringLiteral("STICK");
    stick.VolumeSerial = QStringLiteral("1234ABCD");
    // DiskRootText supplies the name of the disk, so just the words around it are fixed here.
    EXPECT_EQ(OfflineRootTextFor(&stick), QStringLiteral("(plug in disk ") + DiskRootText(stick) + QLatin1Char(')'));
    // The optical flag changes the wording although the kind is still removable.
    stick.Optical = true;
    EXPECT_EQ(OfflineRootTextFor(&stick), QStringLiteral("(put in disc ") + DiskRootText(stick) + QLatin1Char(')'));
    TDocRoot folder;
    EXPECT_EQ(OfflineRootTextFor(&folder), QStringLiteral("(not reachable: saved list)"));
    EXPECT_EQ(OfflineRootTextFor(nullptr), QStringLiteral("(not reachable: saved list)"));

    // 0 stands for no catalog yet, not for a date.
    EXPECT_EQ(CatalogTextAt(0), QStringLiteral("not cataloged yet"));
    // The day has no leading zero, but the hour does.
    EXPECT_EQ(CatalogTextAt(DaysFromDateTime(QDateTime(QDate(2026, 3, 4), QTime(9, 5)))),
              QStringLiteral("cataloged 4 Mar 2026, 09:05"));
}

}  // namespace
