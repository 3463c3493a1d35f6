/*
 * Tests how recently used documents are gathered from two sources, the desktop's XBEL bookmark
 * list and Office's MRU values, and how the two are merged. The fixture installs an in-memory
 * Office source before a test body runs. Tests then create real files, write the bookmark list to
 * RecentListPath() or fill the fake's hashes, and only afterwards call the readers. Expected times
 * pass through the same UTC to local to day number conversion, so the results don't depend on the
 * machine's time zone.
 */
#include "documents/index/RecentFiles.h"

#include "core/Basics.h"
#include "documents/index/DriveCheck.h"
#include "platform/DateTime.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTimeZone>
#include <QUrl>
#include <optional>

using namespace pelidor;

namespace {

// Office's lists as the test fills them.
class FakeOffice final : public IOfficeRecentSource {
public:
    // An unknown key gives an empty list, so a test fills in only the keys it cares about.
    QStringList SubKeys(const QString& key) const override { return FSubKeys.value(key); }
    bool Values(const QString& key, QList<TMruValue>& values) const override
    {
        // A key that was never filled reports false and leaves the output list untouched, which
        // keeps "no such key" distinct from a key without values.
        if (!FValues.contains(key))
            return false;
        values = FValues.value(key);
        return true;
    }
    QHash<QString, QStringList> FSubKeys;
    QHash<QString, QList<TMruValue>> FValues;
};

const QString kWordMru = QStringLiteral("Software\\Microsoft\\Office\\16.0\\Word\\File MRU");

// "[T" and the file time of a UTC moment, as Office writes it.
QString FileTimeField(const QDateTime& utc)
{
    // File times count 100 ns steps from 1601-01-01 UTC, so one millisecond is 10000 ticks. The
    // result is padded to 16 upper-case hex digits.
    const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    const quint64 ticks = quint64(epoch.msecsTo(utc)) * 10000;
    return QStringLiteral("[T%1]").arg(ticks, 16, 16, QLatin1Char('0')).toUpper();
}

// Hit times are day numbers in local time, so the UTC moment is converted first; skipping that
// would shift expectations by the zone's offset.
double Days(const QDateTime& utc)
{
    return DaysFromDateTime(utc.toLocalTime());
}

class RecentFilesTest : public test::EnvTest {
protected:
    void SetUp() override { SetOfficeRecentSource(Office); }
    // The Office source, the mount points and the environment variables outlive the fixture
    // object, so they are reset here to keep one test's setup from reaching the next.
    void TearDown() override
    {
        SetOfficeRecentSource(nullptr);
        pelidor::testing::SetMountPoints(nullptr);
        qunsetenv("OneDrive");
        qunsetenv("OneDriveConsumer");
        qunsetenv("OneDriveCommercial");
    }
    // Creates the parent directories first, since tests pass nested names such as "f/0.txt", and
    // returns the absolute path for use in expectations.
    QString Touch(const QString& relative)
    {
        const QString path = Env.Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::WriteFileBytes(path, "x");
        return path;
    }
    // Writes the recently used list: (path, visited time in UTC) per bookmark.
    static void WriteList(const QList<std::pair<QString, QDateTime>>& marks)
    {
        QByteArray xml = "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n";
        // Modified and visited carry the same moment while added is a fixed, much older date, so a
        // reader that took its time from added would fail the comparisons.
        for (const auto& [path, at] : marks)
            xml += "<bookmark href=\"" + QUrl::fromLocalFile(path).toEncoded() + "\" added=\"2020-01-01T00:00:00Z\" modified=\""
                   + at.toString(Qt::ISODateWithMs).toUtf8() + "\" visited=\"" + at.toString(Qt::ISODateWithMs).toUtf8()
                   + "\"/>\n";
        xml += "</xbel>\n";
        QDir().mkpath(QFileInfo(RecentListPath()).absolutePath());
        test::WriteFileBytes(RecentListPath(), xml);
    }

    // Shared with the installed source, so entries a test adds after SetUp are seen by the
    // readers.
    std::shared_ptr<FakeOffice> Office = std::make_shared<FakeOffice>();
    const QDateTime T0 = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
};

TEST_F(RecentFilesTest, TheRecentListTakesExistingDocumentsNewestFirst)
{
    const QString share = Env.Path(QStringLiteral("share"));
    // Declares the share directory as a network mount. The lambda holds its own copy of the path
    // because it stays installed until TearDown.
    pelidor::testing::SetMountPoints([share] { return TMountPoints{{QStringLiteral("/"), share}, {}, {share}}; });
    const QString a = Touch(QStringLiteral("a.docx"));
    const QString b = Touch(QStringLiteral("b.pdf"));
    QDir().mkpath(Env.Path(QStringLiteral("folder.d")));
    const QString noExt = Touch(QStringLiteral("README"));
    // Of seven bookmarks three survive: a.docx appears twice and keeps the newer T0, while the
    // folder, the name without an extension and the deleted file drop out. far.xlsx was never
    // created, yet it stays because files on a share aren't checked for existence.
    WriteList({{a, T0}, {b, T0.addSecs(60)}, {a, T0.addSecs(-60)}, {Env.Path(QStringLiteral("folder.d")), T0},
               {noExt, T0}, {Env.Path(QStringLiteral("deleted.docx")), T0}, {share + QStringLiteral("/far.xlsx"), T0.addSecs(1)}});
    const QList<TDocHit> hits = ReadRecentLinks(NewAlive(), {}, 100);
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0], (TDocHit{b, QStringLiteral("b.pdf"), Days(T0.addSecs(60)), -1}));
    EXPECT_EQ(hits[1].Path, share + QStringLiteral("/far.xlsx"));  // on a network share: not looked at
    EXPECT_EQ(hits[2], (TDocHit{a, QStringLiteral("a.docx"), Days(T0), -1}));
    EXPECT_EQ(ReadRecentLinks(NewAlive(), {QStringLiteral(".pdf")}, 100).size(), 1);
}

TEST_F(RecentFilesTest, AtMost601BookmarksAreLookedAt)
{
    QList<std::pair<QString, QDateTime>> marks;
    // Times rise with i, so the list is written oldest first and the cap has to pick by time, not
    // by position in the file.
    for (int i = 0; i < 700; ++i)
        marks.append({Touch(QStringLiteral("f/%1.txt").arg(i)), T0.addSecs(i)});
    WriteList(marks);
    const QList<TDocHit> hits = ReadRecentLinks(NewAlive(), {}, 1000);
    // The limit passed in is 1000, so the cut comes from the reader's own cap. The newest 601 of 0
    // to 699 are 699 down to 99.
    ASSERT_EQ(hits.size(), 601);
    EXPECT_EQ(hits.first().Name, QStringLiteral("699.txt"));
    EXPECT_EQ(hits.last().Name, QStringLiteral("99.txt"));
}

TEST_F(RecentFilesTest, OfficeItemsAreParsedAndMappedFromOneDrive)
{
    QString path;
    double time = -1;
    // An item needs a star with a non-blank path behind it; blanks around the path are trimmed.
    EXPECT_FALSE(ParseMruItem(QStringLiteral("[F00000000] no star"), path, time));
    EXPECT_FALSE(ParseMruItem(QStringLiteral("[F00000000]*  "), path, time));
    ASSERT_TRUE(ParseMruItem(QStringLiteral("[F00000000]") + FileTimeField(T0) + QStringLiteral("[O00000000]* /x/a.docx "), path, time));
    EXPECT_EQ(path, QStringLiteral("/x/a.docx"));
    EXPECT_NEAR(time, Days(T0), 1e-9);
    ASSERT_TRUE(ParseMruItem(QStringLiteral("[F00000000]*/x/b.docx"), path, time));
    // Without a [T...] field the time is set to 0, replacing the value left by the previous call.
    EXPECT_EQ(time, 0);

    const QString home = Env.Path(QStringLiteral("OneDrive"));
    const QString work = Env.Path(QStringLiteral("OneDrive - Firma"));
    qputenv("OneDrive", QFile::encodeName(home));
    qputenv("OneDriveCommercial", QFile::encodeName(work));
    // The files must exist before the mapping calls, because a URL whose local counterpart is
    // missing maps to an empty string.
    const QString local = Touch(QStringLiteral("OneDrive/Budget/Plan 2026.xlsx"));
    const QString workLocal = Touch(QStringLiteral("OneDrive - Firma/Team/x.docx"));
    // The first path segment, ab12cd, is dropped and the rest is percent-decoded below the
    // OneDrive folder: Budget/Plan%202026.xlsx becomes Budget/Plan 2026.xlsx.
    EXPECT_EQ(OneDriveLocalPath(QStringLiteral("https://d.docs.live.net/ab12cd/Budget/Plan%202026.xlsx")), local);
    EXPECT_EQ(OneDriveLocalPath(QStringLiteral("https://d.docs.live.net/ab12cd/Budget/Missing.xlsx")), QString());
    EXPECT_EQ(OneDriveLocalPath(QStringLiteral("https://d.docs.live.net/ab12cd")), QString());
    // Here personal, the user segment and Documents are all dropped, leaving Team/x.docx below the
    // OneDriveCommercial folder. A URL that ends before that point gives an empty string, as does
    // an unknown host.
    EXPECT_EQ(OneDriveLocalPath(QStringLiteral("https://firma-my.sharepoint.com/personal/ann_firma/Documents/Team/x.docx")),
              workLocal);
    EXPECT_EQ(OneDriveLocalPath(QStringLiteral("https://firma-my.sharepoint.com/personal/ann")), QString());
    EXPECT_EQ(OneDriveLocalPath(QStringLiteral("https://example.com/a/b/c/d/e/f.docx")), QString());
}

TEST_F(RecentFilesTest, OfficeKeysGiveHitsThatMergeWithTheRecentList)
{
    qputenv("OneDrive", QFile::encodeName(Env.Path(QStringLiteral("OneDrive"))));
    const QString both = Touch(QStringLiteral("both.docx"));
    const QString undated = Touch(QStringLiteral("undated.docx"));
    const QString sub = Touch(QStringLiteral("sub.xlsx"));
    const QString t1 = FileTimeField(T0.addSecs(3600));
    // Items 1, 2 and 6 give hits. Item 5 names a local file that doesn't exist and is dropped,
    // whereas item 6 has no local copy and keeps its URL as the path, with a decoded name.
    Office->FValues[kWordMru] = {
        {QStringLiteral("Item 1"), true, QStringLiteral("[F0]") + t1 + QStringLiteral("*") + both},
        {QStringLiteral("Item 2"), true, QStringLiteral("[F0]*") + undated},
        {QStringLiteral("Item 3"), false, QStringLiteral("[F0]") + t1 + QStringLiteral("*") + sub},        // expandable
        {QStringLiteral("item 4"), true, QStringLiteral("[F0]") + t1 + QStringLiteral("*") + sub},         // wrong case
        {QStringLiteral("Item 5"), true, QStringLiteral("[F0]") + t1 + QStringLiteral("*") + Env.Path(QStringLiteral("gone.docx"))},
        {QStringLiteral("Item 6"), true, QStringLiteral("[F0]") + t1 + QStringLiteral("*https://d.docs.live.net/ab/Web%20Only.docx")},
    };
    const QString userKey = QStringLiteral("Software\\Microsoft\\Office\\15.0\\Excel\\User MRU");
    // The User MRU key holds one subkey per account, and the values sit in File MRU below it, so
    // this entry is found only by listing the subkeys.
    Office->FSubKeys[userKey] = {QStringLiteral("ADAL_1")};
    Office->FValues[userKey + QStringLiteral("\\ADAL_1\\File MRU")] = {
        {QStringLiteral("Item 1"), true, QStringLiteral("[F0]") + FileTimeField(T0) + QStringLiteral("*") + sub}};

    const QList<TDocHit> office = ReadOfficeRecent({});
    ASSERT_EQ(office.size(), 4);
    EXPECT_EQ(office[2], (TDocHit{QStringLiteral("https://d.docs.live.net/ab/Web%20Only.docx"), QStringLiteral("Web Only.docx"),
                                  Days(T0.addSecs(3600)), -1}));
    EXPECT_EQ(office[3].Path, sub);

    WriteList({{both, T0.addSecs(7200)}});
    std::optional<QList<TDocHit>> got;
    // The result arrives through a callback, so the test waits for got to be filled before reading
    // it.
    StartReadRecent(NewAlive(), {}, 10, [&got](const QList<TDocHit>& hits) { got = hits; });
    ASSERT_TRUE(test::WaitUntil([&got] { return got.has_value(); }));
    // The four Office hits and one bookmark make four, since both.docx is in each source: its
    // bookmark time, T0 plus 7200 s, wins over Office's 3600 s. The undated hit has time 0 and so
    // sorts last.
    ASSERT_EQ(got->size(), 4);
    EXPECT_EQ((*got)[0], (TDocHit{both, QStringLiteral("both.docx"), Days(T0.addSecs(7200)), -1}));  // once, the newer
    EXPECT_EQ(got->last().Path, undated);

    // With the maximum reached the undated one goes first.
    const QList<TDocHit> three = MergeHits(office, {}, 3);
    EXPECT_FALSE(std::any_of(three.begin(), three.end(), [&](const TDocHit& h) { return h.Path == undated; }));
}

TEST(RecentList, BrokenListsGiveWhatTheyHold)
{
    EXPECT_TRUE(ParseRecentList("not xml").isEmpty());
    // Two of five bookmarks count: the https link and the malformed file URL are skipped, and the
    // input breaks off inside the last one without losing those before it. The first has no
    // visited time and falls back to modified; an unreadable visited time gives 0 but keeps the
    // link.
    const QList<TRecentLink> links = ParseRecentList(
        "<xbel><bookmark href=\"file:///a/b%20c.pdf\" modified=\"2026-03-01T08:00:00Z\"/>"
        "<bookmark href=\"https://example.com/x.pdf\" visited=\"2026-03-01T08:00:00Z\"/>"
        "<bookmark href=\"file:.//home/a.pdf\"/>"
        "<bookmark href=\"file:///d.txt\" visited=\"nonsense\"/><bookmark href=\"file:///cut");
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].Path, QStringLiteral("/a/b c.pdf"));
    EXPECT_GT(links[0].At, 0);
    EXPECT_EQ(links[1].At, 0);
}

}  // namespace
