/*
 * Checks where the Documents profile is kept and what happens when it moves. The rule tests pass
 * in plain values and compare the text, buttons and target that come back. A button's Tag is what
 * PlaceTargetOf takes to name the folder and the value to store. The move tests then run
 * MoveProfileTo against files below the test environment, with the fixture's Target as the place
 * to go. Each outcome shows in the returned TPlaceMove, in the bytes at the target and in the
 * stored ProfileFolder value, and PlaceMoveText turns the result into a message.
 */
#include "documents/page/settings/DocsSettingsRules.h"

#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "core/Profile.h"
#include "core/ProfileStores.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

using namespace pelidor;

namespace {

// ---- builders ---------------------------------------------------------------------------------

QString ProfileWithRoot(const QString& name)
{
    TDocProfile profile;
    TDocRoot root;
    // The id comes from the name, "Office" giving "{Office}", so profiles built with different
    // names share no root id.
    root.Id = QStringLiteral("{") + name + QStringLiteral("}");
    root.Name = name;
    profile.Roots << root;
    // Set by hand so that a test can see a setting other than the roots come back from a file.
    profile.MarkFolders = false;
    return profile.ToText();
}

// What the settings hold as the profile's place: a folder path, or "*local" for this computer. A
// move that fails must leave this value alone.
QString StoredFolder()
{
    return ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("ProfileFolder"));
}

}  // namespace

// ---- the typed file types -------------------------------------------------------------------------

TEST(DocsProfilePlaceRules, TheTypedListIsKeptNormalised)
{
    // Star and capitals go, a missing dot is added, and the result is sorted and joined with one
    // space: "*.PDF; docx" becomes ".docx .pdf". In the second case comma, bar and blanks all
    // separate, .XLSX falls together with .xlsx, and *.* is dropped.
    const struct {
        const char* Typed;
        const char* Kept;
    } cases[] = {
        {"*.PDF; docx", ".docx .pdf"},
        {".xlsx, .XLSX|doc  *.*", ".doc .xlsx"},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomExtsText(QString::fromUtf8(c.Typed)), QString::fromUtf8(c.Kept)) << c.Typed;
}

// ---- the place's text and buttons ---------------------------------------------------------------

TEST(DocsProfilePlaceRules, TheServerStoreOnlySaysWhereItIs)
{
    // A OneDrive folder is on hand, yet the server store must offer no move: its text stands
    // alone, without row or buttons. The & in the name stays single here.
    const QList<TFoundKind> kinds{{rkOneDrive, QStringLiteral("/home/ann/OneDrive")}};
    const TProfilePlaceView server =
        ProfilePlaceViewOf(true, true, QStringLiteral("the Pelidorion server (R&D)"), kinds);
    EXPECT_EQ(server.Text, QStringLiteral("These Documents settings (folders, file types, favorites, collections) are "
                                          "kept on the Pelidorion server (R&D), so every computer you sign in on uses "
                                          "the same ones. A copy stays on this computer for when the server cannot be "
                                          "reached."));
    EXPECT_FALSE(server.RowShown);
    EXPECT_TRUE(server.Buttons.isEmpty());

    // With no place to name, three dots stand in for it; the fourth dot in the expected text ends
    // the sentence.
    const TProfilePlaceView none = ProfilePlaceViewOf(false, false, QString(), {});
    EXPECT_EQ(none.Text, QStringLiteral("These Documents settings (folders, file types, favorites) are kept in .... Keep "
                                        "them in Dropbox or OneDrive and your other computers use the same ones."));
    EXPECT_TRUE(none.RowShown);
}

TEST(DocsProfilePlaceRules, ACloudPlaceFoundHereGetsAButtonInItsOrderThenThisComputer)
{
    // Documents stands between the two cloud folders to show that it gets no button and that the
    // others keep their order around it.
    const QList<TFoundKind> kinds{{rkDropbox, QStringLiteral("/home/ann/Dropbox")},
                                  {rkDocuments, QStringLiteral("/home/ann/Documents")},
                                  {rkOneDriveWork, QStringLiteral("/home/ann/OneDrive - Quorvane")}};
    const TProfilePlaceView view =
        ProfilePlaceViewOf(true, false, QStringLiteral("/home/ann/.config/Quorvane/Pelidor/pelidor-profile.json"), kinds);
    EXPECT_TRUE(view.RowShown);
    EXPECT_TRUE(view.Text.startsWith(QStringLiteral("These Documents settings (folders, file types, favorites) are kept "
                                                    "in /home/ann/.config/Quorvane/Pelidor/pelidor-profile.json. Keep")));
    // An ASSERT, because the lines below index up to Buttons[2] and would run past a shorter list.
    ASSERT_EQ(view.Buttons.size(), 3);
    EXPECT_EQ(view.Buttons[0].Caption, QStringLiteral("Keep in Dropbox"));
    // The hint names the Pelidor subfolder, the same folder that PlaceTargetOf gives for this kind
    // of place.
    EXPECT_EQ(view.Buttons[0].Hint, QStringLiteral("Moves the settings file to /home/ann/Dropbox/Pelidor"));
    EXPECT_EQ(view.Buttons[0].Tag, int(rkDropbox));
    EXPECT_EQ(view.Buttons[1].Caption, QStringLiteral("Keep in OneDrive for work"));
    EXPECT_EQ(view.Buttons[1].Tag, int(rkOneDriveWork));
    EXPECT_EQ(view.Buttons[2].Caption, QStringLiteral("This computer only"));
    EXPECT_EQ(view.Buttons[2].Hint, QStringLiteral("Keeps the settings file in this computer's AppData folder"));
    // -1 is no found kind; PlaceTargetOf reads it as this computer.
    EXPECT_EQ(view.Buttons[2].Tag, -1);
}

TEST(DocsProfilePlaceRules, WhereAButtonMovesTheProfile)
{
    const QList<TFoundKind> kinds{{rkOneDrive, QStringLiteral("/home/ann/OneDrive")},
                                  {rkDocuments, QStringLiteral("/home/ann/Documents")}};
    const QString settings = QStringLiteral("/home/ann/.config/Quorvane/Pelidor");
    // For this computer the settings folder is used as it is, with no Pelidor added, and the
    // stored value is the mark "*local" instead of a path.
    TPlaceTarget local = PlaceTargetOf(-1, kinds, settings);
    EXPECT_EQ(local.Folder, settings);
    EXPECT_EQ(local.IniValue, QStringLiteral("*local"));
    EXPECT_EQ(local.Name, QStringLiteral("this computer"));
    TPlaceTarget cloud = PlaceTargetOf(int(rkOneDrive), kinds, settings);
    EXPECT_EQ(cloud.Folder, QStringLiteral("/home/ann/OneDrive/Pelidor"));
    EXPECT_EQ(cloud.IniValue, cloud.Folder);
    EXPECT_EQ(cloud.Name, QStringLiteral("OneDrive"));
    // An empty Folder means that the tag leads nowhere, so a caller has to check it before moving.
    EXPECT_TRUE(PlaceTargetOf(int(rkDropbox), kinds, settings).Folder.isEmpty());    // not here
    EXPECT_TRUE(PlaceTargetOf(int(rkDocuments), kinds, settings).Folder.isEmpty());  // no cloud place

    // The file's folder is compared with the target: a doubled slash makes no difference, letter
    // case does, and a store whose place is no path, such as "memory", never matches.
    EXPECT_TRUE(KeptThere(QStringLiteral("/home/ann/OneDrive/Pelidor/pelidor-profile.json"), cloud.Folder));
    EXPECT_TRUE(KeptThere(QStringLiteral("/home/ann/OneDrive/Pelidor//pelidor-profile.json"), cloud.Folder));
    EXPECT_FALSE(KeptThere(QStringLiteral("/home/ann/onedrive/Pelidor/pelidor-profile.json"), cloud.Folder));
    EXPECT_FALSE(KeptThere(QStringLiteral("memory"), cloud.Folder));
}

// ---- the move on the worker ---------------------------------------------------------------------

class DocsProfileMoveTest : public test::EnvTest {
protected:
    void SetUp() override
    {
        Target.Folder = Env.Path(QStringLiteral("OneDrive/Pelidor"));
        Target.IniValue = Target.Folder;
        Target.Name = QStringLiteral("OneDrive");
    }
    // Built from Target at each call, so it follows a test that changes Target.Folder.
    QString TargetFile() const { return Target.Folder + QStringLiteral("/pelidor-profile.json"); }
    TPlaceTarget Target;
};

TEST_F(DocsProfileMoveTest, NothingThereTheCurrentProfileIsWrittenThere)
{
    const QString text = ProfileWithRoot(QStringLiteral("Office"));
    const TPlaceMove move = MoveProfileTo(Target, text);
    // Store is dereferenced below, so the test has to stop here if the move failed; the message
    // then carries the reason.
    ASSERT_TRUE(move.Store) << move.Error.toStdString();
    EXPECT_FALSE(move.Found);
    EXPECT_FALSE(move.Unreadable);
    EXPECT_EQ(move.Store->Where(), TargetFile());
    EXPECT_GT(move.At, 0);
    QString there;
    ASSERT_TRUE(move.Store->Load(there));
    EXPECT_EQ(there, text);
    EXPECT_EQ(StoredFolder(), Target.Folder);
    // Starts at the opposite of the expected value, here and in the other tests, so that the check
    // fails if PlaceMoveText leaves it unset.
    bool problem = true;
    EXPECT_EQ(PlaceMoveText(move, Target.Name, problem), QStringLiteral("Documents: your settings are now kept in OneDrive."));
    EXPECT_FALSE(problem);

    // A blank file there counts as nothing found.
    test::WriteFileBytes(TargetFile(), "  \r\n");
    EXPECT_FALSE(MoveProfileTo(Target, text).Found);
    // Compares just the tail of the file, so a byte-order mark ahead of the text would not matter.
    EXPECT_EQ(test::ReadFileBytes(TargetFile()).right(text.toUtf8().size()), text.toUtf8());
}

TEST_F(DocsProfileMoveTest, AProfileThereIsTakenAndLeftAsItIs)
{
    // The file there and the current profile have different root names, so the name read back
    // tells which of the two won.
    const QByteArray theirs = ProfileWithRoot(QStringLiteral("Shared")).toUtf8();
    test::WriteFileBytes(TargetFile(), theirs);
    const TPlaceMove move = MoveProfileTo(Target, ProfileWithRoot(QStringLiteral("Mine")));
    ASSERT_TRUE(move.Store);
    ASSERT_TRUE(move.Found);
    ASSERT_EQ(move.Profile->Roots.size(), 1);
    EXPECT_EQ(move.Profile->Roots[0].Name, QStringLiteral("Shared"));
    EXPECT_FALSE(move.Profile->MarkFolders);
    // Taking over a profile must not write it back, not even in another layout: the other
    // computers use the same file.
    EXPECT_EQ(test::ReadFileBytes(TargetFile()), theirs);
    EXPECT_EQ(StoredFolder(), Target.Folder);
    bool problem = true;
    EXPECT_EQ(PlaceMoveText(move, Target.Name, problem),
              QStringLiteral("Documents: found settings in OneDrive from another computer; using those."));
    EXPECT_FALSE(problem);
}

TEST_F(DocsProfileMoveTest, AFileThatIsNoProfileOrAFolderThatCannotBeUsedChangesNothing)
{
    // A known value beforehand, so that "unchanged" can be told from "never written".
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ProfileFolder"), QStringLiteral("*local"));
    // A JSON object cut short, valid JSON that is an array and not an object, and plain text after
    // a byte-order mark: each has content, so none may be treated as blank and overwritten.
    for (const QByteArray& bytes : {QByteArray("{ \"folders\": ["), QByteArray("[1, 2]"), QByteArray("\xEF\xBB\xBFhello")}) {
        test::WriteFileBytes(TargetFile(), bytes);
        const TPlaceMove move = MoveProfileTo(Target, ProfileWithRoot(QStringLiteral("Mine")));
        EXPECT_TRUE(move.Unreadable) << bytes.toStdString();
        EXPECT_FALSE(move.Store);
        EXPECT_FALSE(move.Profile);
        EXPECT_EQ(test::ReadFileBytes(TargetFile()), bytes);
        EXPECT_EQ(StoredFolder(), QStringLiteral("*local"));
        bool problem = false;
        EXPECT_EQ(PlaceMoveText(move, Target.Name, problem),
                  QStringLiteral("Documents: the settings file in OneDrive could not be read; your settings stay where "
                                 "they were."));
        EXPECT_TRUE(problem);
    }

    // A file where the folder should be: the folder cannot be made.
    QDir(Target.Folder).removeRecursively();
    test::WriteFileBytes(Target.Folder, "not a folder");
    const TPlaceMove move = MoveProfileTo(Target, ProfileWithRoot(QStringLiteral("Mine")));
    EXPECT_FALSE(move.Store);
    // This failure is told by Error, which PlaceMoveText appends to its message; the unreadable
    // file above is told by Unreadable and has a fixed message.
    EXPECT_FALSE(move.Error.isEmpty());
    EXPECT_EQ(StoredFolder(), QStringLiteral("*local"));
    bool problem = false;
    EXPECT_TRUE(PlaceMoveText(move, Target.Name, problem)
                    .startsWith(QStringLiteral("Documents: could not keep the settings in OneDrive: ")));
    EXPECT_TRUE(problem);

    // This computer's settings file cannot take the new place: the move does not count.
    QFile::remove(ComputerIniPath());
    // A folder at the path of the settings file makes writing that file fail. The file has to be
    // removed first, as mkpath cannot replace it.
    QDir().mkpath(ComputerIniPath());
    // A fresh target, because a plain file still blocks OneDrive/Pelidor; this way the settings
    // file is the one obstacle left.
    Target.Folder = Env.Path(QStringLiteral("Dropbox/Pelidor"));
    Target.IniValue = Target.Folder;
    const TPlaceMove unrecorded = MoveProfileTo(Target, ProfileWithRoot(QStringLiteral("Mine")));
    EXPECT_FALSE(unrecorded.Store);
    EXPECT_EQ(unrecorded.Error, QStringLiteral("this computer's settings file could not be written"));
}

