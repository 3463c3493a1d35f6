#pragma once
// A stand-in for Excel and Word behind the Office automation door: workbooks with
// sheets, passwords, refusals, a slow start, and a journal of what it was asked.

#include "core/Basics.h"
#include "documents/open/OfficeAutomation.h"
#include "support/TestEnv.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <mutex>

namespace pelidor::test {

struct FakeSheet {
    QString Name;
    int Visible = -1;          // -1 visible, 0 hidden, 2 very hidden
    QStringList Cells = {};    // the cells and names that "Range" accepts (A1 cells give their row and column)
};

struct FakeBook {
    QString FullName;
    QString Name;
    QList<FakeSheet> Sheets;
    qint64 WindowState = -4143;
    quint64 Hwnd = 0;
    int ActiveSheet = 0;       // index into Sheets
};

class FakeOffice final : public IOfficeAutomation, public std::enable_shared_from_this<FakeOffice> {
public:
    // ---- what the test sets (under Lock when threads run) ----
    bool ExcelRunning = false;
    bool WordRunning = false;
    QList<FakeBook> Books;                   // open in the running (or started) Excel
    QHash<QString, QList<FakeSheet>> Files;  // what "Open" finds in a file
    QHash<QString, QString> Passwords;       // files that need a password
    int Refusals = 0;                        // "Open" calls that fail before one works
    QString RefusalMessage = QStringLiteral("The file could not be accessed.");
    int NotReadyAnswers = 0;                 // "Ready" answers false this often
    bool CreateFails = false;
    quint64 ExcelHwnd = 4242;
    bool Present = true;                     // what Available() answers

    // ---- what the fake saw ----
    QStringList Journal;
    mutable std::mutex Lock;

    QStringList JournalCopy() const
    {
        std::lock_guard guard(Lock);
        return Journal;
    }
    void Note(const QString& line)
    {
        std::lock_guard guard(Lock);
        Journal.append(line);
    }

    bool Available() const override { return Present; }
    TOfficeObject Running(const QString& programId) override;
    TOfficeObject Create(const QString& programId) override;
    void BringForward(quint64 window) override { Note(QStringLiteral("forward %1").arg(window)); }

    // The object behind one "Open": raises as Excel or Word would.
    int OpenBook(const QVariantList& arguments);
};

// Installs a fake for the test's lifetime.
class OfficeScope {
public:
    explicit OfficeScope(std::shared_ptr<FakeOffice> office) { SetOfficeAutomation(std::move(office)); }
    ~OfficeScope() { SetOfficeAutomation(nullptr); }
};

// The first eight bytes of a compound file, as an encrypted Office package begins.
inline const QByteArray kCompoundHead("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// A fixture for Office work: temporary folders, a log file, a manual clock and a fake.
class OfficeTest : public EnvTest {
protected:
    void SetUp() override { SetLogPath(Env.Path(QStringLiteral("pelidor.log"))); }
    void TearDown() override
    {
        SetLogPath(QString());
        pelidor::testing::ResetProcessState();
    }
    QString Log() const { return QString::fromUtf8(ReadFileBytes(Env.Path(QStringLiteral("pelidor.log")))); }

    std::shared_ptr<ManualClock> Clock = std::make_shared<ManualClock>();
    ClockScope ClockInForce{Clock};
    std::shared_ptr<FakeOffice> Office = std::make_shared<FakeOffice>();
    OfficeScope OfficeInForce{Office};
};

}  // namespace pelidor::test
