/*
 * Checks which install buttons the settings page offers and what a click or a tick does. The first
 * test asks the button rule directly; the others open the real window on its install tab and look
 * the widgets up by object name. What is installed and where Self points are set before Tab(),
 * because the page is built from them.
 */
#include "app/install/InstallFixture.h"

#include "app/Startup.h"
#include "app/install/InstallSection.h"
#include "support/SettingsWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace pelidor;

namespace {

// An outside copy gets both install buttons, with the uninstall button third once something is
// installed; an installed copy gets the uninstall button alone. The lists are compared whole, so
// the order counts too.
TEST(InstallSectionRules, ButtonsFollowWhereThisCopyRunsAndWhatIsInstalled)
{
    const QStringList both{"Install for me", "Install for all users"};
    EXPECT_EQ(InstallSectionButtons(ikNotInstalled, false), both);
    EXPECT_EQ(InstallSectionButtons(ikNotInstalled, true), both + QStringList{"Uninstall..."});
    EXPECT_EQ(InstallSectionButtons(ikForYou, true), QStringList{"Uninstall..."});
    EXPECT_EQ(InstallSectionButtons(ikAllUsers, true), QStringList{"Uninstall..."});
}

class InstallSectionTest : public pelidor::test::InstallFixture<pelidor::test::SettingsWindowTest> {
protected:
    void SetUp() override
    {
        InstallFixture::SetUp();
        InstallSelfInstall();
    }
    void TearDown() override
    {
        SetInstallStep(nullptr);  // start-up's step stays the plain one for the other tests
        InstallFixture::TearDown();
    }
    QWidget* Tab()
    {
        TSettingsPage& page = Open();
        page.SelectSettingsTab(stInstall);
        pelidor::test::SettleWindows();
        return Form.get();
    }
    // Gives nullptr when the tab has no such button, which the tests use as proof of absence.
    // Tab() goes first, as it opens the window that is searched.
    QPushButton* Button(const char* caption) { return Form->findChild<QPushButton*>(QLatin1String(caption)); }
};

TEST_F(InstallSectionTest, ACopyFromOutsideOffersBothInstallsAndReportsARefusedElevation)
{
    PutInstalled(ikForYou, QStringLiteral("0.1.200"));
    Tab();
    auto* state = Form->findChild<QLabel*>(QStringLiteral("InstallState"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), InstallStateText());
    ASSERT_NE(Button("Install for me"), nullptr);
    ASSERT_NE(Button("Install for all users"), nullptr);
    ASSERT_NE(Button("Uninstall..."), nullptr);
    EXPECT_TRUE(Button("Install for all users")->isVisible());

    // The start is recorded and then refused. The expected status text stops at the open bracket,
    // after which the reason follows.
    StartsOk = false;
    Button("Install for all users")->click();
    EXPECT_TRUE(Form->StatusText().startsWith(QStringLiteral("Pelidorion could not be started for the install (")));
    ASSERT_FALSE(Starts.empty());
    EXPECT_TRUE(Starts.back().Elevated);
}

TEST_F(InstallSectionTest, AnInstalledCopyShowsOnlyUninstallAndTheAutoStartBoxWritesTheEntry)
{
    PutInstalled(ikForYou, QStringLiteral("0.1.255"));
    Self = InstalledExe(ikForYou);
    Tab();
    EXPECT_EQ(Button("Install for me"), nullptr);
    EXPECT_EQ(Button("Install for all users"), nullptr);
    ASSERT_NE(Button("Uninstall..."), nullptr);

    auto* box = Form->findChild<QCheckBox*>(QStringLiteral("AutoStartBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    // Ticking the box writes the entry at once, with no button to confirm it. The path stands in
    // quotes so that blanks in it do not split the command.
    box->setChecked(true);
    EXPECT_EQ(RunValue(), QStringLiteral("\"%1\" --autostart").arg(Self));
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Pelidorion now starts when you log in."));
    box->setChecked(false);
    EXPECT_FALSE(IsAutoStartOn());
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Pelidorion no longer starts when you log in."));
}

}  // namespace
