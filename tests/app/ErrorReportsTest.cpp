#include "app/ErrorReports.h"

#include "platform/Errors.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace pelidor;

TEST(ErrorReports, LineFormats)
{
    const QDateTime when(QDate(2026, 3, 14), QTime(9, 26, 53));
    EXPECT_EQ(ReportLogLine(when, QStringLiteral("Zooming"), EFileError(QStringLiteral("No room."))),
              QStringLiteral("2026-03-14 09:26:53  Zooming: No room. (EFileError)"));
    EXPECT_EQ(ReportStatusText(QStringLiteral("Zooming"), Exception(QString())), QStringLiteral("Zooming:  (Exception)"));
    EXPECT_TRUE(SlowLogText(QStringLiteral("x"), 249).isEmpty());
    EXPECT_EQ(SlowLogText(QStringLiteral("Showing the new computer list everywhere"), 250),
              QStringLiteral("Slow: Showing the new computer list everywhere took 250 ms"));
}

TEST(ErrorReports, LogLinesMakeAMissingFolderAndAnUnwritableLogLosesOnlyTheLine)
{
    test::TempEnv env;
    const QString log = env.ConfigFolder() + QStringLiteral("/pelidor.log");
    ASSERT_EQ(MainLogFilePath(), log);
    QDir(env.ConfigFolder()).removeRecursively();

    AppendMainLogLine(QStringLiteral("first"));  // no folder yet
    AppendMainLogLine(QStringLiteral("second"));
    EXPECT_EQ(test::ReadFileBytes(log), QByteArray("first\r\nsecond\r\n"));

    // A log that cannot be written (a folder by that name) loses the line, raises nothing
    // and leaves what is there alone.
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(QDir().mkpath(log + QStringLiteral("/kept")));
    AppendMainLogLine(QStringLiteral("lost"));
    EXPECT_TRUE(QFileInfo(log).isDir());
    EXPECT_TRUE(QFileInfo::exists(log + QStringLiteral("/kept")));
}

TEST(ErrorReports, DeliveryGuard)
{
    // With a handler: the exception goes to it and the delivery counts as done.
    QString seen;
    SetAppExceptionHandler([&seen](QObject*, const std::exception& e) { seen = ExceptionMessage(e); });
    EXPECT_TRUE(HasAppExceptionHandler());
    EXPECT_TRUE(DeliverGuarded(nullptr, []() -> bool { throw std::runtime_error("std family"); }));
    EXPECT_EQ(seen, QLatin1String("std family"));
    EXPECT_FALSE(TakeEscapedException());
    EXPECT_FALSE(DeliverGuarded(nullptr, [] { return false; }));

    // A handler that fails itself does not take the program down.
    SetAppExceptionHandler([](QObject*, const std::exception&) { throw std::runtime_error("again"); });
    EXPECT_TRUE(DeliverGuarded(nullptr, []() -> bool { throw Exception(QStringLiteral("first")); }));

    // Without one it is kept for the entry (the first one only).
    SetAppExceptionHandler({});
    DeliverGuarded(nullptr, []() -> bool { throw Exception(QStringLiteral("kept")); });
    DeliverGuarded(nullptr, []() -> bool { throw Exception(QStringLiteral("second")); });
    std::exception_ptr kept = TakeEscapedException();
    ASSERT_TRUE(kept);
    try {
        std::rethrow_exception(kept);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QLatin1String("kept"));
    }
    EXPECT_FALSE(TakeEscapedException());

    // Objects outside the standard family are not caught.
    EXPECT_THROW(DeliverGuarded(nullptr, []() -> bool { throw 42; }), int);
}
