/*
 * Checks what a copy does at program start: run on, start an installed copy, or install itself
 * first. RunSelfInstallStep returns true when this process should end and false when it should go
 * on to its window. A table covers copies from outside the install folders, and separate tests
 * cover switches, copies inside those folders, exceptions and the calls made from the settings.
 * Each case puts files and registry values in place, scripts the answers, runs the step, and then
 * compares the questions, boxes, starts and stored values it left.
 */
#include "app/install/InstallFixture.h"

#include "platform/Errors.h"

using namespace pelidor;
using pelidor::test::InstallTest;
using pelidor::test::ReadFileBytes;

namespace {

// A row of the decision for a copy that runs from outside the install folders.
struct TRow {
    const char* Name;
    // In the rows 1 is ikAllUsers and 2 is ikForYou, here and in CopiedTo.
    int InstalledKind;        // 0: none
    const char* Version;      // of the installed copy
    QStringList Switches;
    bool Elevated;
    bool Declined;            // this copy's folder was declined before
    std::deque<bool> Answers;
    bool StartOk;
    // Expected:
    bool Stops;
    // The number of questions has to match exactly, but each text only by its beginning, because
    // the rest can hold paths that differ from run to run.
    QStringList Questions;    // beginnings
    QStringList Boxes;        // beginnings
    int CopiedTo;             // 0: nothing copied
    // Also true for a start that failed, since the fixture records a start before it reports the
    // result.
    bool StartedInstalled;
    bool DeclinedAfter;
    // Whether RemoveFile names this copy's file afterwards, so that the installed copy deletes it
    // later.
    bool SourceNoted;
};

const QString kReplace = QStringLiteral("Pelidorion 0.1.9 is installed for you.\r\n\r\nReplace it with this newer "
                                        "version 0.1.255?");
const QString kNewer = QStringLiteral("A newer Pelidorion (0.2.0) is already installed for you. This copy is 0.1.255.");
const QString kRunAsAdmin = QStringLiteral("info:This copy is newer (0.1.255) than the Pelidorion installed for all "
                                           "users (0.1.9).");

TEST_F(InstallTest, ACopyFromOutsideFollowsTheDecisionTableRowByRow)
{
    const QStringList none;
    const QStringList update{"--update"}, install{"--install"};
    // The values follow the order of TRow. Take "older, writable, Yes replaces": 0.1.9 is
    // installed for the user and the answers are Yes, No. The first agrees to replace, the second
    // keeps the download, so the file is copied to 2 and started, the step stops, and neither a
    // declined folder nor a source file is noted.
    const TRow rows[] = {
        {"same version: start it", 2, "0.1.255", none, false, false, {}, true, true, none, none, 0, true, false, false},
        {"same version, the start fails", 2, "0.1.255", none, false, false, {}, false, false, none, none, 0, true, false, false},
        {"same version with update notes the download", 2, "0.1.255", update, false, false, {}, true, true, none, none, 0, true, false, true},
        {"newer installed, update", 2, "0.2.0", update, false, false, {}, true, true, none, none, 0, false, false, true},
        {"newer installed, Yes", 2, "0.2.0", none, false, false, {true}, true, true, {kNewer}, none, 0, true, false, false},
        {"newer installed, No", 2, "0.2.0", none, false, false, {false}, true, false, {kNewer}, none, 0, false, false, false},
        {"older for all users, not elevated", 1, "0.1.9", none, false, false, {}, true, false, none, {kRunAsAdmin}, 0, false, true, false},
        {"older for all users, declined", 1, "0.1.9", none, false, true, {}, true, false, none, none, 0, false, true, false},
        {"older for all users, asked though declined", 1, "0.1.9", install, false, true, {}, true, false, none, {kRunAsAdmin}, 0, false, true, false},
        {"older for all users, update is not remembered", 1, "0.1.9", update, false, false, {}, true, false, none, {kRunAsAdmin}, 0, false, false, false},
        {"older, writable, update replaces", 2, "0.1.9", update, false, false, {}, true, true, none, none, 2, true, false, true},
        {"older, writable, Yes replaces", 2, "0.1.9", none, false, false, {true, false}, true, true, {kReplace, "Delete the file"}, none, 2, true, false, false},
        {"older, writable, No", 2, "0.1.9", none, false, false, {false}, true, false, {kReplace}, none, 0, false, false, false},
        {"unreadable version counts as older", 2, "", none, false, false, {false}, true, false, {"Pelidorion ? is installed for you."}, none, 0, false, false, false},
        {"nothing installed, Yes", 0, "", none, false, false, {true, false}, true, true, {"Install Pelidorion for you?", "Delete the file"}, none, 2, true, false, false},
        {"nothing installed, No", 0, "", none, false, false, {false}, true, false, {"Install Pelidorion for you?"}, none, 0, false, true, false},
        {"nothing installed, declined", 0, "", none, false, true, {}, true, false, none, none, 0, false, true, false},
        {"nothing installed, declined, install", 0, "", install, false, true, {false}, true, false, {"Install Pelidorion for you?"}, none, 0, false, true, false},
        {"elevated targets all users", 2, "0.1.255", none, true, false, {true, false}, true, true, {"Install Pelidorion for all users?", "Delete the file"}, none, 1, true, false, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // A fresh start for each row.
        for (const QString& folder : {Env.Path("root"), Env.Path("data"), Env.Path("config")})
            QDir(folder).removeRecursively();
        // These lists belong to the fixture and outlast a row; without clearing them the counts
        // below would add up over the rows.
        Starts.clear();
        Asked.clear();
        Boxes.clear();
        if (row.InstalledKind)
            PutInstalled(row.InstalledKind, QLatin1String(row.Version));
        if (row.Declined)
            RememberDeclinedFolder();
        Switches = row.Switches;
        Elevated = row.Elevated;
        // Replaces the whole queue, so an answer the last row did not use cannot reach this one. A
        // question too many or too few shows in the count of Asked.
        Answers = row.Answers;
        StartsOk = row.StartOk;

        // A failed start of the same version gives false: with no other copy running, this one has
        // to go on itself.
        EXPECT_EQ(RunSelfInstallStep(), row.Stops);
        // ASSERT, not EXPECT, because the loop below uses the same index for both lists. A
        // mismatch ends the whole test, and the later rows do not run.
        ASSERT_EQ(Asked.size(), row.Questions.size()) << Asked.join(" / ").toStdString();
        for (qsizetype i = 0; i < Asked.size(); ++i) {
            EXPECT_TRUE(Asked[i].startsWith(row.Questions[i])) << Asked[i].toStdString();
            // NoPreselected runs parallel to Asked. Of the questions in this table, the one about
            // deleting the file has No preselected; those about installing or replacing do not.
            EXPECT_EQ(NoPreselected.value(i), Asked[i].startsWith(QStringLiteral("Delete")));
        }
        // Emptied once it has been read, so that its first entry belongs to the first question of
        // the next row.
        NoPreselected.clear();
        ASSERT_EQ(Boxes.size(), row.Boxes.size()) << Boxes.join(" / ").toStdString();
        for (qsizetype i = 0; i < Boxes.size(); ++i)
            EXPECT_TRUE(Boxes[i].startsWith(row.Boxes[i])) << Boxes[i].toStdString();
        // Looks at both places in each row, so a copy that lands in the wrong folder is noticed as
        // well as one that is missing.
        for (int kind : {ikAllUsers, ikForYou})
            EXPECT_EQ(ReadFileBytes(InstalledExe(kind)) == ReadFileBytes(Self), kind == row.CopiedTo) << kind;
        // The place a start should point to: the folder for all users when elevated or when that
        // copy is the installed one, otherwise the folder for the user.
        const int target = row.Elevated || row.InstalledKind == ikAllUsers ? ikAllUsers : ikForYou;
        const bool started = !Starts.empty() && Starts.back().File == InstalledExe(target);
        EXPECT_EQ(started, row.StartedInstalled);
        EXPECT_EQ(IsDeclinedFolder(), row.DeclinedAfter);
        EXPECT_EQ(UserValue("RemoveFile") == Self, row.SourceNoted);
        // Only a fresh install leaves the auto start question.
        EXPECT_EQ(GetInstallFlag(QStringLiteral("AskAutoStart")), row.CopiedTo != 0 && row.InstalledKind != row.CopiedTo);
    }
}

// One run of steps that build on each other: the installed copies, the flag and the recorded
// starts carry over from one part to the next.
TEST_F(InstallTest, SwitchesAndInstallFoldersDecideBeforeTheTable)
{
    // uninstall wins over install; the step stops whatever happened there.
    Switches = {QStringLiteral("--install"), QStringLiteral("--uninstall")};
    EXPECT_TRUE(RunSelfInstallStep());
    EXPECT_TRUE(Boxes.value(0).startsWith(QStringLiteral("info:This copy of Pelidorion is not installed")));

    // no-install and restart skip everything, the duties of an installed copy too.
    PutInstalled(ikForYou, QStringLiteral("0.1.255"));
    Self = InstalledExe(ikForYou);
    // The flag is the sign to watch. A step that did the installed copy's duties would ask about
    // auto start and clear it, so a flag still set proves they were skipped.
    SetInstallFlag(QStringLiteral("AskAutoStart"), true);
    for (const char* skip : {"--no-install", "--restart"}) {
        // Given along with --install, so the loop also shows that the skipping switch wins over
        // it.
        Switches = {QStringLiteral("--install"), QLatin1String(skip)};
        EXPECT_FALSE(RunSelfInstallStep());
        EXPECT_TRUE(GetInstallFlag(QStringLiteral("AskAutoStart")));
    }

    // From the folder for you with a copy for all users as new: that one starts instead.
    Switches.clear();
    // The same version is enough to hand over to the copy for all users. With 0.1.254 against
    // 0.1.255 further down, this copy is the newer one and keeps running.
    PutInstalled(ikAllUsers, QStringLiteral("0.1.255"));
    EXPECT_TRUE(RunSelfInstallStep());
    ASSERT_EQ(Starts.size(), 1u);
    EXPECT_EQ(Starts[0].File, InstalledExe(ikAllUsers));
    EXPECT_FALSE(Starts[0].Elevated);
    EXPECT_TRUE(LogLines().contains(
        QStringLiteral("Install: a copy for all users is installed (version 0.1.255); starting that one instead.")));
    // An older one: this copy runs and does its duties.
    PutInstalled(ikAllUsers, QStringLiteral("0.1.254"));
    // For the auto start question, which is due now that the step runs through. A No clears the
    // flag just as a Yes would.
    Answers = {false};
    EXPECT_FALSE(RunSelfInstallStep());
    // Still the one start from the hand-over above; the second run started nothing.
    EXPECT_EQ(Starts.size(), 1u);
    EXPECT_FALSE(GetInstallFlag(QStringLiteral("AskAutoStart")));
    EXPECT_EQ(Asked.size(), 1);
}

TEST_F(InstallTest, TheStepNeverRaisesAndAnElevatedCopyForAUserAlwaysStops)
{
    // Nothing is installed, so the step comes to its question and the exception leaves from there.
    // The step catches it, logs the class name with the message and returns false, so a failed
    // install does not keep the program from opening.
    InstallSystem().AskYesNo = [](const QString&, bool) -> bool { throw EFileError(QStringLiteral("The disk is gone.")); };
    EXPECT_FALSE(RunSelfInstallStep());
    EXPECT_EQ(LogLines().last(), QStringLiteral("Install: EFileError: The disk is gone."));

    // pkexec's copy never goes on to open a window as root, even after a No.
    Elevated = ForUser = true;
    InstallSystem().AskYesNo = [](const QString&, bool) { return false; };
    // The same No without elevation would return false and let the window open, as the table's
    // "nothing installed, No" row shows.
    EXPECT_TRUE(RunSelfInstallStep());
}

TEST_F(InstallTest, StartingAnInstallOrUninstallFromSettings)
{
    // For me: this file again with the switch, as this user.
    EXPECT_EQ(StartInstall(false), std::make_pair(true, QString()));
    ASSERT_EQ(Starts.size(), 1u);
    EXPECT_EQ(Starts[0].File, Self);
    EXPECT_EQ(Starts[0].Arguments, QStringList{"--install"});
    EXPECT_FALSE(Starts[0].Elevated);

    // For all users, refused: the lock is let go for the wait and taken again.
    StartsOk = false;
    const auto [ok, message] = StartInstall(true);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, QStringLiteral("Pelidorion could not be started for the install (Request dismissed)."));
    EXPECT_TRUE(Starts.back().Elevated);
    EXPECT_EQ(Events, QStringList({"release", "take"}));

    // Given, but the elevated copy installed nothing (No to its question): this copy goes on.
    StartsOk = true;
    Events.clear();
    // The start itself succeeds, but without OnStart nothing gets installed. StartInstall
    // therefore cannot take a successful start as proof; it takes the instance back, asks nobody
    // to quit and leaves no auto start question.
    EXPECT_EQ(StartInstall(true), std::make_pair(true, QString()));
    EXPECT_EQ(Events, QStringList({"release", "take"}));
    EXPECT_EQ(QuitRequests, 0);
    EXPECT_FALSE(GetInstallFlag(QStringLiteral("AskAutoStart")));

    // Given: the elevated copy installed; this one does the user's part and quits.
    Events.clear();
    // Acts for the elevated run alone. The start of the installed copy that follows comes through
    // the same hook, without elevation, and must not install again.
    OnStart = [this](const QString&, const QStringList& arguments, bool elevated) {
        if (elevated && arguments == QStringList{"--install"})
            PutInstalled(ikAllUsers, QStringLiteral("0.1.255"));
    };
    Answers = {false};
    EXPECT_EQ(StartInstall(true), std::make_pair(true, QString()));
    // No "take" this time: this copy is about to quit, so the instance stays free for the
    // installed one, which is the last start recorded.
    EXPECT_EQ(Events, QStringList{"release"});
    EXPECT_EQ(QuitRequests, 1);
    EXPECT_TRUE(GetInstallFlag(QStringLiteral("AskAutoStart")));
    EXPECT_EQ(Starts.back().File, InstalledExe(ikAllUsers));

    // Uninstall: the installed copy with its switch, as this user.
    EXPECT_EQ(StartUninstall(), std::make_pair(true, QString()));
    EXPECT_EQ(Starts.back().File, InstalledExe(ikAllUsers));
    EXPECT_EQ(Starts.back().Arguments, QStringList{"--uninstall"});
    // The copy is still installed, so the failure comes from the refused start and not from having
    // nothing to uninstall.
    StartsOk = false;
    EXPECT_EQ(StartUninstall().second, QStringLiteral("The uninstall could not be started (Request dismissed)."));
}

}  // namespace
