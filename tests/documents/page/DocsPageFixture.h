#pragma once
// A fixture that makes a Documents page over a profile store in memory, in temporary folders.

#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageInstall.h"
#include "documents/page/DocsPageSupport.h"
#include "support/TestEnv.h"
#include "documents/page/DocsFollowing.h"

#include <memory>

namespace pelidor::test {

// A page on a store in memory; Loaded() waits until it has read the profile.
class DocsPageFixture : public test::EnvTest {
protected:
    void SetUp() override
    {
        Store = std::make_shared<FakeStore>();
        DocsSeams().MakeStore = [this](const QString&) { return Store; };
        SetDesktopShell(Shell);  // nothing is opened for real
    }
    void TearDown() override
    {
        Page.reset();
        Settle();
        DocsSeams() = {};
        SetDesktopShell(nullptr);
    }
    TDocsPage& Make()
    {
        Page = std::make_unique<TDocsPage>(nullptr, Host);
        Host.Status = {};
        return *Page;
    }
    TDocsPage& Loaded()
    {
        TDocsPage& page = Make();
        page.Following().StartTimerFired();  // loads the profile as the start timer does, and stops it
        EXPECT_TRUE(WaitFor([&] { return page.ProfileLoaded(); }));
        Settle();
        return page;
    }
    std::shared_ptr<FakeStore> Store;
    std::shared_ptr<RecordingShell> Shell = std::make_shared<RecordingShell>();
    TPageHost Host;
    std::unique_ptr<TDocsPage> Page;
};

}  // namespace pelidor::test

using pelidor::test::DocsPageFixture;
using pelidor::test::FakeStore;
using pelidor::test::MakeHit;
using pelidor::test::Settle;
using pelidor::test::WaitFor;
