/*
 * Gives update tests a controlled release server and website, both played by one FixtureServer,
 * together with a fresh signing key. A test usually describes a release with Signed, Record and
 * SetLatest, offers its bytes with ServeDownload, opens the window and calls Check, which returns
 * once the answer has been handled. The route for the latest release reads Latest at each request,
 * so a test can change the release between checks. Latest is shared between the test and the
 * server's handler and is guarded by Lock.
 */
#pragma once
// The update tests: a main window in Server mode against the fixture server, the
// install's fake starter and clock, a release key pair of the test's own, and the
// website pointed at the fixture server.

#include "app/MainForm.h"
#include "app/shell/TopBar.h"
#include "app/update/ReleaseSignature.h"
#include "app/update/Update.h"
#include "fixtures/FixtureServer.h"
#include "app/install/InstallFixture.h"
#include "support/SettingsWindow.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QPushButton>
#include <mutex>

namespace pelidor::test {

class UpdateTest : public InstallFixture<SettingsWindowTest> {
protected:
    void SetUp() override
    {
        InstallFixture<SettingsWindowTest>::SetUp();
        NewReleaseKeyPair(&PublicKey, &SecretKey);
        pelidor::testing::SetReleasePublicKey(PublicKey);
        pelidor::testing::SetWebsiteAddress(Server.BaseUrl());
        InstallUpdates();
        // Paths without a route of their own get a successful but empty answer, so unrelated
        // requests of the window do not fail a test.
        Server.SetDefault(FixtureAnswer::Json(200, "{}"));
        Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/app/latest"),
                  [this](const FixtureRequest&) { return Answer(Latest); });
    }
    void TearDown() override
    {
        // The window goes first, then background work gets up to five seconds to end. Only then
        // are the key, addresses and hooks cleared, which that work may still be using.
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        pelidor::testing::SetReleasePublicKey({});
        pelidor::testing::SetWebsiteAddress({});
        pelidor::testing::SetPublishedProgram({});
        TopBarSeams() = {};
        InstallFixture<SettingsWindowTest>::TearDown();
    }

    // Takes a reference so that the copy is made on return, while the lock is held. A parameter by
    // value would copy Latest before locking.
    FixtureAnswer Answer(const FixtureAnswer& answer)
    {
        std::lock_guard<std::mutex> lock(Lock);
        return answer;
    }
    void SetLatest(const QByteArray& json)
    {
        std::lock_guard<std::mutex> lock(Lock);
        Latest = FixtureAnswer::Json(200, json);
    }
    // The release record of a program's bytes.
    static QByteArray Record(const QString& version, const QByteArray& bytes, const QString& notes = {})
    {
        // Values go in without JSON escaping, so the version and notes must not contain quotes or
        // backslashes.
        return QStringLiteral(R"({"version":"%1","sha256":"%2","size":%3,"notes":"%4","published_by":"Ana",)"
                              R"("published_at":"2026-03-01T10:20:30Z"})")
            .arg(version, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()))
            .arg(bytes.size())
            .arg(notes)
            .toUtf8();
    }
    static QString FileSha256Of(const QByteArray& bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    // The literal is split because the E of ELF would otherwise be read as part of the hex escape.
    // The length 8 is that one byte plus the seven characters of "ELF new".
    QByteArray Signed(const QString& version, const QByteArray& program = QByteArray("\x7f" "ELF new", 8)) const
    {
        return SignReleaseBytes(program, version, SecretKey);
    }
    void ServeDownload(const QString& version, const QByteArray& bytes)
    {
        // The dots of a version stay as they are in the path.
        Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/app/download/") + version,
                  FixtureAnswer::Text(200, bytes, QStringLiteral("application/octet-stream")));
    }
    // Matches by the start of the path, so a folder path counts the requests for all versions
    // below it.
    int RequestsTo(const QString& pathStart) const
    {
        int count = 0;
        for (const FixtureRequest& r : Server.Requests())
            count += r.PathOnly().startsWith(pathStart) ? 1 : 0;
        return count;
    }
    void UseServerMode()
    {
        Save([this](TAppSettings& s) {
            s.Mode = QStringLiteral("server");
            s.ServerUrl = Server.BaseUrl();
            s.ServerToken = QStringLiteral("tech-key");
        });
    }
    // The mode must be saved before Open, so that the window starts with it.
    TMainForm& OpenServerWindow()
    {
        UseServerMode();
        Open();
        return *Form;
    }
    TUpdateState& State() { return UpdateState(*Form); }
    QString Status() const { return Form->StatusText(); }
    // Runs a check and waits for its answer.
    void Check(bool manual)
    {
        // Earlier requests stay in the server's list, so a new one shows only as a rise above this
        // count. Once it has arrived and background work is at zero, the answer has been handled.
        const int before = RequestsTo(QStringLiteral("/api/v1/app/latest"));
        CheckForUpdate(*Form, manual);
        ASSERT_TRUE(WaitUntil([&] { return RequestsTo(QStringLiteral("/api/v1/app/latest")) > before; }));
        ASSERT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));
        SettleWindows();
    }

    // The window's log as one text.
    QString MainLog() const
    {
        return QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log")));
    }

    FixtureServer Server;
    std::mutex Lock;
    FixtureAnswer Latest = FixtureAnswer::Json(200, "{}");
    QByteArray PublicKey, SecretKey;
};

}  // namespace pelidor::test
