#pragma once
// What the tests of the detail panel's actions (remote-control buttons, key box) and of
// the computer windows share: a fresh store per test, the panel's settings pointed at a
// fixture server in Server mode on request, panels that record their status texts, and
// the log in the temporary folders.

#include "computers/BranchDb.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "fixtures/FixtureServer.h"
#include "sources/ScreenConnectStore.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/detail/DetailPanel.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <vector>

namespace pelidor::test {

class PanelTest : public EnvTest {
protected:
    void SetUp() override
    {
        ResetStores();
        Settings.LoadDefaults();
        Settings.BackendUrl.clear();
        QDir().mkpath(Env.ConfigFolder());
        SetLogPath(Env.ConfigFolder() + QStringLiteral("/pelidor.log"));
        Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/computers/1/custom-fields"),
                  FixtureAnswer::Json(200, R"({"fields":{}})"));
    }
    void TearDown() override
    {
        Panels.clear();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        QApplication::processEvents();
        ResetStores();
        SetLogPath(QString());
    }
    static void ResetStores()
    {
        pelidor::testing::ResetComputerStore();
        pelidor::testing::ResetBranchDb();
        pelidor::testing::ResetScreenConnectStores();
    }

    // Server mode on the fixture server.
    void UseServer()
    {
        Settings.Mode = QStringLiteral("server");
        Settings.ServerUrl = Server.BaseUrl();
        Settings.ServerToken = QStringLiteral("tech-key");
        Settings.ApplyMode();
    }

    TDetailPanel* NewPanel(bool inWindow = false)
    {
        auto panel = std::make_unique<TDetailPanel>(
            nullptr, &Settings, [this](const QString& text, bool isError) { Statuses.append({text, isError}); },
            inWindow);
        panel->resize(520, 700);
        panel->show();
        Panels.push_back(std::move(panel));
        return Panels.back().get();
    }
    // Shows the computer and lets its custom fields arrive.
    TDetailPanel* Showing(int id)
    {
        TDetailPanel* panel = NewPanel();
        panel->ShowComputer(id);
        SettleWindows();
        return panel;
    }
    static void Replace(const QByteArray& computers)
    {
        ComputerStore().Replace(JsonValue::Parse(QByteArray("{\"computers\":[") + computers + "]}"));
    }
    bool SawStatus(const QString& text, bool isError = false) const
    {
        return Statuses.contains(std::make_pair(QString(text), isError));
    }
    std::pair<QString, bool> LastStatus() const { return Statuses.value(Statuses.size() - 1); }
    QByteArray Log() const { return ReadFileBytes(LogPath()); }

    // The requests that reached the fixture whose path starts with the prefix.
    std::vector<FixtureRequest> RequestsTo(const QString& prefix) const
    {
        std::vector<FixtureRequest> found;
        for (const FixtureRequest& request : Server.Requests())
            if (request.Path.startsWith(prefix))
                found.push_back(request);
        return found;
    }

    FixtureServer Server;
    TAppSettings Settings;
    QList<std::pair<QString, bool>> Statuses;
    std::vector<std::unique_ptr<TDetailPanel>> Panels;
};

}  // namespace pelidor::test
