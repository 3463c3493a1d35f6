/*
 * Checks the small shared helpers: the log, tolerant JSON readers, text folding, shared file
 * opening, interruptible sleeping and the wait for background work. Most timing tests install a
 * ManualClock, which records each sleep and can run a hook in it, so slices are checked without
 * real waiting; one test uses the system clock to see a sleep cut short. Log path, shutdown flag
 * and work count are process-wide, so tests that touch them use the fixture that resets them.
 */
#include "core/Basics.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <chrono>
#include <thread>

using namespace pelidor;
using namespace pelidor::test;

namespace {

class BasicsEnv : public EnvTest {
protected:
    void SetUp() override { pelidor::testing::ResetProcessState(); }
    void TearDown() override
    {
        // The log path outlives the test, so it is cleared to keep later tests from writing into
        // this test's folder.
        SetLogPath(QString());
        pelidor::testing::ResetProcessState();
    }
};

}  // namespace

TEST_F(BasicsEnv, LogAppendsTimeStampedCrLfLinesWithoutByteOrderMark)
{
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    ClockScope scope(clock);
    const QString path = Env.Path(QStringLiteral("pelidor.log"));
    WriteLog(QStringLiteral("dropped while the path is empty"));
    EXPECT_FALSE(QFile::exists(path));

    SetLogPath(path);
    WriteLog(QStringLiteral("Start: één"));
    clock->Advance(1000);
    WriteLog(QStringLiteral("two\nlines"));
    // Only the line end is CR LF; the line feed inside the second message is kept as it is. The
    // clock moved 1000 ms between the two calls, hence 07 and then 08 seconds.
    EXPECT_EQ(ReadFileBytes(path),
              QByteArray("2026-03-04 05:06:07  Start: \xC3\xA9\xC3\xA9n\r\n2026-03-04 05:06:08  two\nlines\r\n"));

    SetLogPath(Env.Path(QStringLiteral("missing/pelidor.log")));
    WriteLog(QStringLiteral("lost"));  // must not raise or create the folder
    EXPECT_FALSE(QDir(Env.Path(QStringLiteral("missing"))).exists());
}

TEST(JsonReaders, NullTolerantMemberReading)
{
    const JsonValue o = JsonValue::Parse(QByteArray(
        R"({"n":12,"s":"12","f":1.5,"p":1.50,"b":"TRUE","t":true,"y":"yes","one":1,"z":null,"o":{},"a":[1],)"
        R"("big":2147483648,"neg":-2147483648,"e":1e3,"plus":"+7"})"));
    struct Case { const char* name; QString str; qint32 num; bool flag; };
    // Text keeps a number as it was written (1.50, 1e3), while JInt takes only whole decimal
    // digits with an optional sign that fit 32 bits: 2147483648 is one too many and gives 0,
    // -2147483648 just fits. JBool accepts true in any letter case, but neither "yes" nor 1. Names
    // are case-sensitive, so "N" is absent.
    const Case cases[] = {
        {"n", QStringLiteral("12"), 12, false},
        {"s", QStringLiteral("12"), 12, false},
        {"f", QStringLiteral("1.5"), 0, false},
        {"p", QStringLiteral("1.50"), 0, false},
        {"b", QStringLiteral("TRUE"), 0, true},
        {"t", QStringLiteral("true"), 0, true},
        {"y", QStringLiteral("yes"), 0, false},
        {"one", QStringLiteral("1"), 1, false},
        {"z", QString(), 0, false},
        {"o", QString(), 0, false},
        {"a", QString(), 0, false},
        {"N", QString(), 0, false},
        {"big", QStringLiteral("2147483648"), 0, false},
        {"neg", QStringLiteral("-2147483648"), -2147483647 - 1, false},
        {"e", QStringLiteral("1e3"), 0, false},
        {"plus", QStringLiteral("+7"), 7, false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(JStr(o, name), c.str) << c.name;
        EXPECT_EQ(JInt(o, name), c.num) << c.name;
        EXPECT_EQ(JBool(o, name), c.flag) << c.name;
    }
    EXPECT_NE(JObj(o, u"o"), nullptr);
    // A member of the wrong kind gives null, just as a missing one would.
    EXPECT_EQ(JObj(o, u"a"), nullptr);
    EXPECT_NE(JArr(o, u"a"), nullptr);
    EXPECT_EQ(JArr(o, u"z"), nullptr);
    EXPECT_EQ(JStr(nullptr, u"n"), QString());
    const JsonValue notAnObject = JsonValue::Parse(QByteArray("[1]"));
    EXPECT_EQ(JInt(notAnObject, u"n"), 0);
}

TEST(FoldText, FoldsCaseAccentsAndLigatures)
{
    // Folding works on single characters: a separate combining accent stays, and a sigma at the
    // end of a word gets no final form. Ligatures grow the text (Ærøskøbing goes from 10 to 11
    // characters), so positions in folded text need not match the input.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Ærøskøbing"), QStringLiteral("aeroskobing")},
        {QStringLiteral("Straße"), QStringLiteral("strasse")},
        {QStringLiteral("ÇA VA"), QStringLiteral("ca va")},
        {QStringLiteral("İ"), QStringLiteral("i")},
        {QStringLiteral("Þór"), QStringLiteral("þor")},
        {QStringLiteral("ǘḕỹÅ"), QStringLiteral("ueya")},
        {QStringLiteral("Œuvre ẞ"), QStringLiteral("oeuvre ss")},
        {QStringLiteral("ĐŁØŦƒıŉ"), QStringLiteral("dlotfin")},
        {QStringLiteral("e\u0301 × 42-A!"), QStringLiteral("e\u0301 × 42-a!")},
        {QStringLiteral("ΣΑΣ"), QStringLiteral("σασ")},
        {QString(), QString()},
    };
    for (const auto& [input, folded] : cases)
        EXPECT_EQ(FoldText(input), folded) << qPrintable(input);
    // surrogate halves stay as they are
    const QString emoji = QString::fromUtf8("😀");
    EXPECT_EQ(FoldText(emoji), emoji);
}

TEST(FoldText, AccentTableCoversTheFourLatinBlocks)
{
    // The counts guard the table itself: losing or adding one entry fails here even if no sample
    // word uses that letter.
    EXPECT_EQ(pelidor::testing::AccentEntries(0x00C0, 0x00FF), 57);
    EXPECT_EQ(pelidor::testing::AccentEntries(0x0100, 0x017F), 120);
    EXPECT_EQ(pelidor::testing::AccentEntries(0x0180, 0x024F), 84);
    EXPECT_EQ(pelidor::testing::AccentEntries(0x1E00, 0x1EFF), 244);
    // only lower-cased
    for (char16_t c : {u'Þ', u'Ĳ', u'Ŋ', u'ſ', u'×'})
        EXPECT_EQ(FoldChar(QChar(c)), QChar(c).toLower()) << int(c);
}

TEST_F(BasicsEnv, OpenFileSharedOpensExistingFilesOnly)
{
    std::unique_ptr<QFile> stream;
    // Starts as true to prove that the call writes it: a missing file is reported as not in use,
    // which lets a caller tell it from a locked one.
    bool inUse = true;
    EXPECT_FALSE(OpenFileShared(Env.Path(QStringLiteral("nope.txt")), stream, inUse));
    EXPECT_FALSE(inUse);
    EXPECT_EQ(stream, nullptr);
    WriteFileBytes(Env.Path(QStringLiteral("doc.txt")), "abc");
    ASSERT_TRUE(OpenFileShared(Env.Path(QStringLiteral("doc.txt")), stream, inUse));
    EXPECT_EQ(stream->readAll(), QByteArray("abc"));
    EXPECT_FALSE(OpenFileShared(Env.Root(), stream, inUse));  // a folder is no file
}

TEST_F(BasicsEnv, SleepUnlessShutdownSleepsInSlicesAndAborts)
{
    auto clock = std::make_shared<ManualClock>();
    ClockScope scope(clock);
    SleepUnlessShutdown(250);
    // 250 ms is cut into slices of at most 100 ms, with the rest last: 100 + 100 + 50.
    EXPECT_EQ(clock->Sleeps(), (std::vector<int>{100, 100, 50}));

    // Three slices are already recorded, so the fourth is the first of the 1000 ms call. The flag
    // set there must stop the remaining nine.
    clock->OnSleep = [&](int) {
        if (clock->Sleeps().size() == 4)  // the first slice of the next call
            SetShuttingDown();
    };
    EXPECT_THROW(SleepUnlessShutdown(1000), EAbort);
    EXPECT_EQ(clock->Sleeps().size(), 4u);  // no slice after the flag was set
    EXPECT_THROW(SleepUnlessShutdown(0), EAbort);  // 0 only checks the flag
}

// On the system's clock a sleep is one wait that the end of the program cuts short at once.
TEST_F(BasicsEnv, SleepUnlessShutdownOnTheSystemClockEndsWhenTheProgramEnds)
{
    QElapsedTimer waited;
    waited.start();
    SleepUnlessShutdown(120);
    // Slightly less than the 120 ms asked for, to allow for timer rounding.
    EXPECT_GE(waited.elapsed(), 110);

    std::thread ender([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        SetShuttingDown();
    });
    waited.restart();
    EXPECT_THROW(SleepUnlessShutdown(60000), EAbort);
    // The flag is set after about 100 ms. The wide limit tolerates a slow machine, yet is far
    // below the 60 seconds of a sleep that was not interrupted.
    EXPECT_LT(waited.elapsed(), 30000);
    // A std::thread must be joined before it is destroyed; the checks above are not fatal ones, so
    // this line is reached even when they fail.
    ender.join();
    EXPECT_THROW(SleepUnlessShutdown(60000), EAbort) << "once ended, a sleep does not start";
}

TEST_F(BasicsEnv, WaitForBackgroundWork)
{
    auto clock = std::make_shared<ManualClock>();
    ClockScope scope(clock);
    EXPECT_TRUE(WaitForBackgroundWork(0));
    BeginBackgroundWork();
    // A limit of 0 only looks at the count and does not sleep, as the empty list below confirms.
    EXPECT_FALSE(WaitForBackgroundWork(0));
    EXPECT_TRUE(clock->Sleeps().empty());
    EXPECT_FALSE(WaitForBackgroundWork(100));
    EXPECT_EQ(clock->Sleeps().size(), 5u);
    // The work ends during the first sleep of the next wait, which must then return. A further
    // sleep would run this hook again and upset the count checked at the end.
    clock->OnSleep = [](int) { EndBackgroundWork(); };
    EXPECT_TRUE(WaitForBackgroundWork(5000));
    EXPECT_EQ(BackgroundWorkCount(), 0);
}
