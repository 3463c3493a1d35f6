/*
 * Tests the program's update path from the release record to the start of the new version, and the
 * publishing of a release. The first tests call the signature, version, text and download checks
 * directly. The later ones drive a real main window against the fixture server: a check fills the
 * update state, the bar and settings section show it, and Update now downloads, verifies and hands
 * the file to a fake starter that records it in Starts. Network work runs in the background, so
 * tests wait for a request, a state or a status text before they compare.
 */
#include "UpdateFixture.h"
#include "app/update/VersionFetch.h"

#include "app/Startup.h"
#include "app/menus/QuickBar.h"
#include "app/settings/SettingsPage.h"
#include "core/ServerState.h"
#include "look/Zoom.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QTimer>

using namespace pelidor;
using namespace pelidor::test;

namespace {

const QString kUpToDate = QStringLiteral("Pelidorion is up to date (0.1.255-R).");

// ---- the release signature and the versions ------------------------------------------------

TEST(ReleaseSignature, OnlyAnUntouchedFileSignedWithTheKeyVerifies)
{
    // Gives the test a folder of its own for the file that is rewritten for each case below.
    TempEnv env;
    QByteArray publicKey, secretKey, otherPublic, otherSecret;
    NewReleaseKeyPair(&publicKey, &secretKey);
    NewReleaseKeyPair(&otherPublic, &otherSecret);
    const QByteArray good = SignReleaseBytes("\x7f" "ELF program", QStringLiteral("0.2.1"), secretKey);
    const QString file = env.Path(QStringLiteral("p"));

    pelidor::testing::SetReleasePublicKey({});
    WriteFileBytes(file, good);
    EXPECT_FALSE(VerifyReleaseSignature(file)) << "a build without a key treats every file as unsigned";

    pelidor::testing::SetReleasePublicKey(publicKey);
    QString version;
    // On success the version from the signed trailer is handed back too, so a caller can compare
    // it with the version it asked for.
    EXPECT_TRUE(VerifyReleaseSignature(file, &version));
    EXPECT_EQ(version, QLatin1String("0.2.1"));

    QByteArray program = good, versionChanged = good, appended = good + "x";
    program[2] = 'X';
    // Counted from the end, the signature comes last and the version field right before it. Offset
    // 2 in that field is the 2 of "0.2.1", so the trailer now claims 0.9.1 under the old
    // signature.
    versionChanged[good.size() - kReleaseSignatureSize - kReleaseVersionSize + 2] = '9';
    const struct {
        const char* Name;
        QByteArray Bytes;
    } bad[] = {
        {"a program byte changed", program},
        {"the signed version changed", versionChanged},
        {"bytes after the trailer", appended},
        {"signed with another key", SignReleaseBytes("\x7f" "ELF program", QStringLiteral("0.2.1"), otherSecret)},
        {"no trailer", QByteArray("\x7f" "ELF program")},
        {"empty", QByteArray()},
    };
    for (const auto& c : bad) {
        WriteFileBytes(file, c.Bytes);
        EXPECT_FALSE(VerifyReleaseSignature(file)) << c.Name;
    }
    // A file that does not exist gives false and no exception. Signing is stricter: a version with
    // other characters than digits and dots makes it throw.
    EXPECT_FALSE(VerifyReleaseSignature(env.Path(QStringLiteral("missing"))));
    EXPECT_THROW(SignReleaseBytes("x", QStringLiteral("1.0/../x"), secretKey), Exception);
    // The key is set for the whole process, so it is cleared for the tests that follow.
    pelidor::testing::SetReleasePublicKey({});
}

TEST(UpdateVersions, OnlyPlainNewerVersionsCountAndNameAFile)
{
    TempEnv env;
    // The running version is 0.1.255, so that text itself is not newer. One to four numbers with
    // dots are accepted; five numbers, an empty part as in "1..2", or letters are not. Plain
    // spaces, tabs and line ends around the text are ignored, but a no-break space (the bytes c2
    // a0) makes it invalid.
    const struct {
        const char* Text;
        bool Newer;
    } cases[] = {
        {"0.1.256", true},     {" 0.2 ", true},     {"1", true},          {"0.1.255", false},
        {"0.1.254", false},    {"", false},         {"0.1.256-R", false}, {"1.0/../x", false},
        {"../x", false},       {"1.2.3.4.5", false}, {"1..2", false},     {"2.0 beta", false},
        {"\t0.2\r\n", true},   {"\xc2\xa0" "0.2", false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        EXPECT_EQ(IsNewerVersion(text), c.Newer) << c.Text;
        if (c.Newer) {
            EXPECT_GT(CompareVersions(text, QString::fromLatin1(ProgramVersion)), 0) << c.Text;
        }
        // Skips the texts starting with 0.1.25: 0.1.255 and 0.1.254 are well formed and fail only
        // because they are not newer, so they are no examples of a text that must not name a file.
        if (!c.Newer && !text.trimmed().startsWith(QLatin1String("0.1.25"))) {
            EXPECT_TRUE(UpdateFilePath(text).isEmpty()) << c.Text;
        }
    }
    // "1." and 38 zeros make 40 characters, the longest text accepted. One more zero is refused
    // although the number would be the same.
    const QString longest = QStringLiteral("1.") + QString(38, u'0'), tooLong = longest + u'0';
    EXPECT_TRUE(IsNewerVersion(longest));
    EXPECT_FALSE(IsNewerVersion(tooLong));
    EXPECT_TRUE(UpdateFilePath(tooLong).isEmpty());
    EXPECT_EQ(UpdateFilePath(QStringLiteral("0.2.0")), env.DataFolder() + QStringLiteral("/updates/Pelidor-0.2.0"));
}

TEST(UpdateTexts, PublishedTimeAndInfoLengths)
{
    EXPECT_EQ(PublishedTimeText(QStringLiteral("2026-03-01T10:20:30Z")), QLatin1String("2026-03-01 10:20 UTC"));
    // The same state is filled step by step, so each text below differs from the one before by the
    // fields just set: nothing known, known but no version, a newer version, an invalid version,
    // busy.
    TUpdateState state;
    EXPECT_TRUE(UpdateInfoText(state).startsWith(QLatin1String("This is version 0.1.255-R. Pelidorion asks the server")));
    state.Known = true;
    EXPECT_EQ(UpdateInfoText(state), QLatin1String("This is version 0.1.255-R. The server has no version to hand out yet."));
    state.Version = QStringLiteral("0.2.0");
    state.By = QStringLiteral("Ana");
    state.At = QStringLiteral("2026-03-01T10:20:30Z");
    EXPECT_EQ(UpdateInfoText(state), QLatin1String("This is version 0.1.255-R. The server hands out 0.2.0 (published by "
                                                   "Ana, 2026-03-01 10:20 UTC), which is newer. Press Update now to "
                                                   "install it."));
    // An invalid version is still shown as text, but it counts as not newer, so the sentence ends
    // with "You are up to date."
    state.Version = QStringLiteral("1.0/../x");
    EXPECT_TRUE(UpdateInfoText(state).endsWith(QLatin1String("hands out 1.0/../x (published by Ana, 2026-03-01 10:20 "
                                                             "UTC). You are up to date.")));
    // Busy replaces the whole text, whatever else the state holds.
    state.Busy = true;
    EXPECT_EQ(UpdateInfoText(state), QLatin1String("Updating to 1.0/../x..."));
}

// ---- the download's checks -------------------------------------------------------------------

TEST_F(UpdateTest, ADownloadMustMatchSizeChecksumAndSignatureElseItIsDeleted)
{
    const QString file = Env.DataFolder() + QStringLiteral("/updates/Pelidor-0.2.0");
    const QByteArray good = Signed(QStringLiteral("0.2.0"));
    const QString sha = FileSha256Of(good);
    const QByteArray unsignedBytes("\x7f" "ELF unsigned");
    QByteArray otherPublic, otherSecret;
    NewReleaseKeyPair(&otherPublic, &otherSecret);
    const QByteArray otherKey = SignReleaseBytes("\x7f" "ELF new", QStringLiteral("0.2.0"), otherSecret);
    // Signed with the right key, but for 0.1.9. The download is asked for as 0.2.0, so a genuine
    // signature for another version has to be refused as well.
    const QByteArray mismatch = Signed(QStringLiteral("0.1.9"));
    const char* kUnsigned = "The download is not signed with the Pelidorion release key.";
    // In the last three cases the checksum and size belong to the bytes themselves, so those
    // checks pass and only the signature can refuse the file. A null message stands for the size
    // text, which is built in the loop because it contains the real length.
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Sha;
        qint64 Size;
        const char* Message;  // empty: accepted
    } cases[] = {
        {"good", good, sha, good.size(), ""},
        {"size 0 skips the size check", good, sha, 0, ""},
        {"checksum in upper case", good, sha.toUpper(), good.size(), ""},
        {"no checksum", good, QString(), good.size(), "The server sent no checksum for this version."},
        {"wrong checksum", good, FileSha256Of("x"), good.size(), "The download does not match the checksum from the server."},
        {"wrong size", good, sha, 5, nullptr},
        {"unsigned", unsignedBytes, FileSha256Of(unsignedBytes), unsignedBytes.size(), kUnsigned},
        {"signed with another key", otherKey, FileSha256Of(otherKey), otherKey.size(), kUnsigned},
        {"signed for another version", mismatch, FileSha256Of(mismatch), mismatch.size(), kUnsigned},
    };
    for (const auto& c : cases) {
        // Written anew for each case, because a refused download is deleted.
        WriteFileBytes(file, c.Bytes);
        const auto [ok, message] = VerifyDownload(file, c.Sha, c.Size, QStringLiteral("0.2.0"));
        const QString expected = c.Message ? QString::fromLatin1(c.Message)
                                           : QStringLiteral("The download has %1 bytes; the server said 5.").arg(good.size());
        EXPECT_EQ(ok, expected.isEmpty()) << c.Name;
        EXPECT_EQ(message, expected) << c.Name;
        // The file must be there exactly when it was accepted.
        EXPECT_EQ(QFileInfo::exists(file), ok) << c.Name;
    }
    // The last case was refused and its file deleted, so this call finds nothing, although the
    // checksum given is that of the good release.
    EXPECT_EQ(VerifyDownload(file, sha, 0, QStringLiteral("0.2.0")).second, QLatin1String("The download is missing."));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("Update: The server sent no checksum for this version. The file is "
                                                   "deleted.")));
}

TEST_F(UpdateTest, TheNewVersionStartsWithUpdateAndAsksForRightsOnlyForAnAllUsersCopy)
{
    const QString file = Env.DataFolder() + QStringLiteral("/updates/Pelidor-0.2.0");
    WriteProgram(file, "new");
    // Takes away the right to execute, as on a freshly downloaded file. StartNewVersion has to add
    // it, which is checked after the start.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(StartNewVersion(file, QStringLiteral("0.2.0")).first);
    ASSERT_EQ(Starts.size(), 1u);
    EXPECT_EQ(Starts[0].Arguments, QStringList{QStringLiteral("--update")});
    EXPECT_FALSE(Starts[0].Elevated);
    EXPECT_TRUE(QFileInfo(file).permissions() & QFile::ExeOwner);

    // From here a copy is installed for all users, which is what makes the next start ask for
    // administrator rights.
    PutInstalled(ikAllUsers, QStringLiteral("0.1.255"));
    // Replaces the fixture's starter with one that records the call and then fails, as when the
    // password is refused.
    InstallSystem().Start = [this](const QString& f, const QStringList& a, bool elevated, QString* error,
                                   const TReleaseCheck& check) {
        Starts.push_back({f, a, elevated, check});
        *error = QStringLiteral("the administrator password was not given");
        return false;
    };
    const auto [started, message] = StartNewVersion(file, QStringLiteral("0.2.0"));
    EXPECT_FALSE(started);
    EXPECT_TRUE(Starts.back().Elevated);
    // The elevated side checks its copy with the installed copy, for the record's version.
    EXPECT_EQ(Starts.back().Check.Checker, InstalledExe(ikAllUsers));
    EXPECT_EQ(Starts.back().Check.Version, QStringLiteral("0.2.0"));
    EXPECT_EQ(message, QLatin1String("Pelidorion is installed for all users, so the update needs administrator rights. "
                                     "It was not started."));
    // The list covers the whole test, so the plain start at the top added nothing to it. The
    // failed elevated start gives "release" and then "take"; a successful one, as in the next
    // test, leaves "release" alone.
    EXPECT_EQ(Events, (QStringList{QStringLiteral("release"), QStringLiteral("take")}));
    Elevated = true;  // an elevated copy starts it as it is
    StartNewVersion(file, QStringLiteral("0.2.0"));
    EXPECT_FALSE(Starts.back().Elevated);
}

TEST_F(UpdateTest, AfterAnElevatedUpdateTheInstalledCopyTakesOver)
{
    const QString file = Env.DataFolder() + QStringLiteral("/updates/Pelidor-0.2.0");
    WriteProgram(file, "new");
    PutInstalled(ikAllUsers, QStringLiteral("0.1.255"));
    // Stands in for the work of the elevated process: it replaces the installed copy while the
    // fake start runs. The version found afterwards tells StartNewVersion that the update took
    // place.
    OnStart = [this](const QString&, const QStringList&, bool elevated) {
        if (elevated)
            PutInstalled(ikAllUsers, QStringLiteral("0.2.0"));
    };
    EXPECT_TRUE(StartNewVersion(file, QStringLiteral("0.2.0")).first);
    // First the downloaded file with administrator rights, then the installed copy without them,
    // so the program does not go on running elevated. After that this copy is asked to quit.
    ASSERT_EQ(Starts.size(), 2u);
    EXPECT_TRUE(Starts[0].Elevated);
    EXPECT_EQ(Starts[1].File, InstalledExe(ikAllUsers));
    EXPECT_FALSE(Starts[1].Elevated);
    EXPECT_EQ(QuitRequests, 1);
    EXPECT_EQ(Events, QStringList{QStringLiteral("release")});

    // An elevated run that replaced nothing leaves this copy running and says so.
    OnStart = {};
    // Puts the old version back. The fake starter still reports success, so the unchanged
    // installed version is the one sign that the update did not happen.
    PutInstalled(ikAllUsers, QStringLiteral("0.1.255"));
    // Drops the event of the first half, so that the comparison at the end sees the second run
    // alone.
    Events.clear();
    const auto [started, message] = StartNewVersion(file, QStringLiteral("0.2.0"));
    EXPECT_FALSE(started);
    EXPECT_EQ(message, QLatin1String("The new version could not be started (the installed copy was not replaced)."));
    EXPECT_EQ(Events, (QStringList{QStringLiteral("release"), QStringLiteral("take")}));
}

// ---- the server check, the bar and Update now -----------------------------------------------

TEST_F(UpdateTest, ANewerReleaseShowsTheBarAndTheSectionOthersShowNothing)
{
    OpenServerWindow();
    SetLatest(Record(QStringLiteral("0.2.0"), Signed(QStringLiteral("0.2.0")), QStringLiteral("Faster lists")));
    Check(false);
    // Checked first because the lines below use the pointer.
    ASSERT_TRUE(State().Bar);
    EXPECT_TRUE(State().Bar->isVisible());
    EXPECT_EQ(State().Text->text(), QLatin1String("Pelidorion 0.2.0 is ready (you have 0.1.255-R). New: Faster lists"));
    EXPECT_TRUE(State().Text->toolTip().endsWith(QLatin1String("\r\nNothing is installed until you press Update now.")));
    EXPECT_TRUE(State().Info->text().contains(QLatin1String("(published by Ana, 2026-03-01 10:20 UTC), which is newer")));
    EXPECT_TRUE(State().SettingsNowBtn->isVisibleTo(State().Section));
    // An automatic check must not write to the status line, whereas the manual checks below must.
    EXPECT_TRUE(Status().isEmpty() || !Status().contains(QLatin1String("0.2.0"))) << "an automatic check is quiet";
    EXPECT_TRUE(MainLog().contains(QLatin1String("Update check: the server hands out 0.2.0; this is 0.1.255-R.")));

    // The bar is showing 0.2.0 when the loop starts, so the first pass also proves that a later
    // answer takes the bar away again. The four versions are the running one, an older one, none
    // and one with letters.
    for (const char* version : {"0.1.255", "0.1.200", "", "0.1.256-R"}) {
        // The bytes do not matter here, since nothing is downloaded for a version that is not
        // newer.
        SetLatest(Record(QString::fromLatin1(version), "x"));
        Check(true);
        EXPECT_FALSE(State().Bar->isVisible()) << version;
        EXPECT_FALSE(State().SettingsNowBtn->isVisibleTo(State().Section)) << version;
        EXPECT_EQ(Status(), kUpToDate) << version;
    }
}

// A few favourite apps, so that the quick bar lies across the top as it does in the program.
class FavouriteApps : public IQuickBarApps {
public:
    QList<TQuickApp> QuickApps() override
    {
        QList<TQuickApp> apps;
        for (int i = 0; i < 3; ++i)
            apps << TQuickApp{QStringLiteral("app%1").arg(i), QStringLiteral("App %1").arg(i), {}, QStringLiteral("A"),
                              QColor(Qt::darkBlue)};
        return apps;
    }
    void LaunchById(const QString&, bool) override {}
    void MoveFavoriteById(const QString&, int) override {}
    void RemoveFavoriteById(const QString&) override {}
    void ShowFavoritesGroup() override {}
};

// The controls shown in the window's top strip, the band that the window's own top bar
// treats as the place to drag the window: buttons, the caption buttons and the quick bar's
// pieces.
QList<QWidget*> TopStripControls(TMainForm& form)
{
    const TTopBarWidgets& bar = TopBarOf(form);
    const TQuickBarState quick = QuickBarState(form);
    // The band grows with the zoom: 64 pixels at a scale of 1, 96 at 1.5.
    const int band = int(64 * ContentZoomScale());
    QList<QWidget*> controls;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        // The caption buttons and the quick bar's pieces are compared by pointer, so they count
        // whatever their class is.
        const bool control = qobject_cast<QAbstractButton*>(w) || w == bar.CapMin || w == bar.CapMax ||
                             w == bar.CapClose || w == quick.More || quick.Cells.contains(w);
        // The top edge decides, in window coordinates. At a scale of 1, a control starting at 63
        // belongs to the strip even if it reaches below it, and one starting at 64 does not.
        if (control && w->isVisibleTo(&form) && w->mapTo(&form, QPoint(0, 0)).y() < band)
            controls << w;
    }
    return controls;
}

// Whether a click at the middle of the control, coming through the window, reaches it (or
// a part of it). It is taken there, so that no control acts on it.
bool ClickReaches(TMainForm& form, QWidget* control)
{
    // Counts presses and releases and swallows them by returning true. The control therefore does
    // nothing, and Qt does not pass the event on to a parent, where it would be counted twice.
    class TTaker : public QObject {
    public:
        int Presses = 0, Releases = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            Presses += event->type() == QEvent::MouseButtonPress;
            Releases += event->type() == QEvent::MouseButtonRelease;
            return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
        }
    } taker;
    // Children are watched too, because a label or icon at the middle of the control would receive
    // the click in its place.
    QList<QWidget*> parts = control->findChildren<QWidget*>();
    parts << control;
    for (QWidget* part : parts)
        part->installEventFilter(&taker);
    ClickThrough(&form, control->mapTo(&form, control->rect().center()));
    for (QWidget* part : parts)
        part->removeEventFilter(&taker);
    // No press means that something else took the click, for example the window's drag area or a
    // widget lying on top.
    return taker.Presses == 1 && taker.Releases == 1;
}

TEST_F(UpdateTest, EveryControlInTheTopStripTakesItsClicksAndTheBarsButtonsAct)
{
    FavouriteApps apps;
    InstallQuickBar();
    // The hook keeps a reference to the local object, so it must not outlive this test.
    QuickBarHooks().Apps = [&apps](TMainForm&) -> IQuickBarApps* { return &apps; };
    // Undoes the quick bar on leaving the test, also when an ASSERT returns early. It is declared
    // after the apps and so destroyed before them, while the reference in the hook is still valid.
    struct TQuickBarOff {
        ~TQuickBarOff()
        {
            QuickBarHooks() = TQuickBarHooks();
            RemoveQuickBar();
        }
    } off;
    OpenServerWindow();
    const QByteArray release = Signed(QStringLiteral("0.2.0"));
    SetLatest(Record(QStringLiteral("0.2.0"), release));
    // Needed for the last step: the click on Update now has to download and verify a real signed
    // file before something is started.
    ServeDownload(QStringLiteral("0.2.0"), release);
    Check(false);
    ASSERT_TRUE(State().Bar->isVisible());

    for (const int page : {int(piSettings), int(piDocuments), int(piToday)}) {
        Form->ShowPage(page);
        SettleWindows();
        // Collected anew on each page, because other controls are shown in the strip there.
        const QList<QWidget*> controls = TopStripControls(*Form);
        // Makes sure that the list holds the controls in question. With an empty list the loop
        // below would pass without testing a click.
        EXPECT_TRUE(controls.contains(State().NowBtn) && controls.contains(State().LaterBtn)) << page;
        EXPECT_TRUE(controls.contains(QuickBarState(*Form).More)) << page;
        for (QWidget* control : controls) {
            const QString name = control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                                  : control->objectName();
            EXPECT_TRUE(ClickReaches(*Form, control)) << "page " << page << ": " << name.toStdString();
        }
    }

    // Clicked there, the bar's buttons do what they say.
    ClickThrough(Form.get(), State().LaterBtn->mapTo(Form.get(), State().LaterBtn->rect().center()));
    EXPECT_FALSE(State().Bar->isVisible());
    EXPECT_TRUE(MainLog().contains(QLatin1String("Update 0.2.0: Later.")));
    // A manual check shows the bar again right after Later, without waiting for the pause that
    // holds back the timer.
    Check(true);
    ASSERT_TRUE(State().Bar->isVisible());
    ClickThrough(Form.get(), State().NowBtn->mapTo(Form.get(), State().NowBtn->rect().center()));
    EXPECT_TRUE(MainLog().contains(QLatin1String("Update now pressed: downloading 0.2.0.")));
    // A start can come only after the download was fetched and accepted, so this shows that the
    // click did the whole job.
    ASSERT_TRUE(WaitUntil([this] { return !Starts.empty(); })) << Status().toStdString();
}

TEST_F(UpdateTest, UpdateNowDownloadsOnceChecksAndStartsTheSignedRelease)
{
    OpenServerWindow();
    const QByteArray release = Signed(QStringLiteral("0.2.0"));
    SetLatest(Record(QStringLiteral("0.2.0"), release));
    ServeDownload(QStringLiteral("0.2.0"), release);
    Check(false);
    UpdateNowClick(*Form);
    // The second press comes while the first is still at work. It must be ignored, which the
    // single download request counted below confirms.
    UpdateNowClick(*Form);
    EXPECT_FALSE(State().NowBtn->isEnabled());
    EXPECT_EQ(State().Info->text(), QLatin1String("Updating to 0.2.0..."));
    ASSERT_TRUE(WaitUntil([this] { return !Starts.empty(); })) << Status().toStdString();
    SettleWindows();
    EXPECT_EQ(RequestsTo(QStringLiteral("/api/v1/app/download/")), 1);
    EXPECT_EQ(RequestsTo(QStringLiteral("/api/v1/app/download/0.2.0")), 1) << "the version's dots as they are";
    ASSERT_EQ(Starts.size(), 1u);
    EXPECT_EQ(Starts[0].File, UpdateFilePath(QStringLiteral("0.2.0")));
    EXPECT_EQ(ReadFileBytes(Starts[0].File), release);
    // The state stays busy after a successful start, so the buttons cannot begin a second
    // installation while the new version takes over.
    EXPECT_TRUE(State().Busy) << "busy until this copy is asked to quit";
    EXPECT_TRUE(State().Text->text().startsWith(QLatin1String("Installing Pelidorion 0.2.0. ")));
    // Busy: the timer and a 426 start no further check.
    const int checks = RequestsTo(QStringLiteral("/api/v1/app/latest"));
    // A full day is longer than the 23 hours between automatic checks, so a check would be due now
    // and only the busy state can hold it back.
    Clock->Advance(24LL * 3600 * 1000);
    UpdateTimerTick(*Form);
    SettleWindows();
    EXPECT_EQ(RequestsTo(QStringLiteral("/api/v1/app/latest")), checks);
}

TEST_F(UpdateTest, AnUnsignedOrMislabelledDownloadIsDeletedAndNothingStarts)
{
    OpenServerWindow();
    const QByteArray unsignedBytes("\x7f" "ELF unsigned");
    const QByteArray mislabelled = Signed(QStringLiteral("0.1.9"));
    // Record takes the checksum and size from these same bytes, so both downloads pass those
    // checks and fail at the signature: one has none, the other names version 0.1.9.
    for (const QByteArray& bytes : {unsignedBytes, mislabelled}) {
        SetLatest(Record(QStringLiteral("0.2.0"), bytes));
        ServeDownload(QStringLiteral("0.2.0"), bytes);
        Check(false);
        UpdateNowClick(*Form);
        // Waits for the end of the work and not for a start, since no start may come.
        ASSERT_TRUE(WaitUntil([this] { return !State().Busy; }));
        SettleWindows();
        EXPECT_TRUE(Starts.empty());
        EXPECT_FALSE(QFileInfo::exists(UpdateFilePath(QStringLiteral("0.2.0"))));
        EXPECT_EQ(State().Text->text(),
                  QLatin1String("The update failed: The download is not signed with the Pelidorion release key."));
        EXPECT_EQ(Status(), State().Text->text());
        // Both buttons work again after the failure, so the user can retry or put the update off.
        // The second pass of the loop relies on that.
        EXPECT_TRUE(State().NowBtn->isEnabled());
        EXPECT_TRUE(State().LaterBtn->isEnabled());
    }
}

TEST_F(UpdateTest, AVersionThatIsNotDigitsAndDotsOffersNothingAndWritesNothing)
{
    OpenServerWindow();
    for (const char* version : {"1.0/../x", "../x"}) {
        SetLatest(Record(QString::fromLatin1(version), Signed(QStringLiteral("1.0"))));
        Check(false);
        EXPECT_FALSE(State().Bar->isVisible()) << version;
        EXPECT_EQ(State().Version, QLatin1String(version));  // shown as plain text
        // Called directly, since the bar with its button is hidden. The handler itself must refuse
        // a version for which UpdateFilePath gives an empty path.
        UpdateNowClick(*Form);
        SettleWindows();
        EXPECT_FALSE(State().Busy);
    }
    // Counted after the loop, so it covers both versions.
    EXPECT_EQ(RequestsTo(QStringLiteral("/api/v1/app/download/")), 0);
    EXPECT_FALSE(QFileInfo::exists(Env.DataFolder() + QStringLiteral("/x")));
    EXPECT_TRUE(Starts.empty());
}

TEST_F(UpdateTest, TheFirstTickTidiesAndLaterHoldsTheNextCheckFor23Hours)
{
    const QString folder = UpdatesFolder();
    // An old download that the first tick has to remove. The text file beside it shows that
    // tidying does not empty the whole folder.
    WriteProgram(folder + QStringLiteral("/Pelidor-0.1.250"), "old");
    WriteProgram(folder + QStringLiteral("/keep.txt"), "kept");
    OpenServerWindow();
    SetLatest(Record(QStringLiteral("0.2.0"), "x"));
    UpdateTimerTick(*Form);
    SettleWindows();
    // The first tick also sets the pace of the later ones: 30 minutes, or 1,800,000 milliseconds.
    EXPECT_EQ(Form->UpdateTimer()->interval(), 30 * 60000);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Pelidor-0.1.250")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/keep.txt")));
    // No check was called by the test, so the state can become known only through the one the tick
    // started.
    ASSERT_TRUE(WaitUntil([this] { return State().Known; }));
    SettleWindows();
    EXPECT_TRUE(State().Bar->isVisible());

    LaterClick(*Form);
    EXPECT_FALSE(State().Bar->isVisible());
    EXPECT_TRUE(State().SettingsNowBtn->isVisibleTo(State().Section)) << "Later hides only the bar";
    const int checks = RequestsTo(QStringLiteral("/api/v1/app/latest"));
    // The clock is moved to one second short of 23 hours, 82,799 of 82,800 seconds, and the tick
    // must stay quiet. The further 1000 milliseconds below reach the limit exactly, and that is
    // enough for a check.
    Clock->Advance((23LL * 3600 - 1) * 1000);
    UpdateTimerTick(*Form);
    SettleWindows();
    EXPECT_EQ(RequestsTo(QStringLiteral("/api/v1/app/latest")), checks);
    Clock->Advance(1000);
    UpdateTimerTick(*Form);
    ASSERT_TRUE(WaitUntil([&] { return RequestsTo(QStringLiteral("/api/v1/app/latest")) == checks + 1; }));
}

// ---- the website -------------------------------------------------------------------------------

// The request is made in a fetching process of the built program, as the program does, and in
// the test's own process; the window shows the same either way.
TEST_F(UpdateTest, TheWebsitesVersionFileNamesTheNewVersionInStandaloneMode)
{
    // Opened without UseServerMode, so the window is in standalone mode and asks the website, not
    // the release server.
    Open();
    // The last two answers arrive with status 200 but hold no version: one is not JSON at all, the
    // other is valid JSON but a list where an object is expected. Both get the same message.
    const struct {
        FixtureAnswer Answer;
        const char* Status;
        bool Newer;
    } cases[] = {
        {FixtureAnswer::Json(200, R"({"version":"0.3.1"})"),
         "Pelidorion 0.3.1 is on the website. Press Download the new version.", true},
        {FixtureAnswer::Json(200, R"({"version":"0.1.255"})"), "Pelidorion is up to date (0.1.255-R).", false},
        {FixtureAnswer::Json(404, "{}"), "Could not reach the Pelidorion website: The website answered 404.", false},
        {FixtureAnswer::Text(200, "<html>"),
         "Could not reach the Pelidorion website: The website's version file was not readable.", false},
        {FixtureAnswer::Json(200, R"(["0.3.1"])"),
         "Could not reach the Pelidorion website: The website's version file was not readable.", false},
    };
    // The first value names the built program, which is started for the request. The empty one
    // makes the request inside the test's process.
    for (const QString& program : {QStringLiteral(PELIDOR_PROGRAM), QString()}) {
        SCOPED_TRACE(program.isEmpty() ? "in this process" : "in a fetching process");
        pelidor::testing::SetVersionFetchProgram(program);
        for (const auto& c : cases) {
            // Replaces the route of the case before, so one address gives all the answers in turn.
            Server.On(QStringLiteral("GET"), QStringLiteral("/download/version.json"), c.Answer);
            CheckNowClick(*Form);
            // Waits for the "Asking" text to go away. This relies on CheckNowClick setting that
            // text before it returns; otherwise the status of the previous case would end the wait
            // at once. Twenty seconds leave time for starting a process.
            ASSERT_TRUE(WaitUntil(
                [&] { return Status() != QLatin1String("Asking the Pelidorion website for the newest version..."); },
                20000));
            SettleWindows();
            EXPECT_EQ(Status(), QLatin1String(c.Status));
            // Asks for visibility within the parent, which does not depend on whether the settings
            // page is open.
            EXPECT_EQ(State().WebRow->isVisibleTo(State().WebRow->parentWidget()), c.Newer) << c.Status;
            if (c.Newer) {
                EXPECT_EQ(State().StandaloneNote->text(),
                          QLatin1String("This is version 0.1.255-R. Pelidorion 0.3.1 is on the website. "));
            }
            EXPECT_FALSE(State().Bar->isVisible()) << "outside Server mode the bar never shows";
        }
        const FixtureRequest asked = Server.LastRequest();
        EXPECT_EQ(asked.Header(u"Accept"), QLatin1String("application/json"));
    }
    pelidor::testing::SetVersionFetchProgram({});
}

// A fetching process that cannot start, ends in another way or cannot reach the website gives a
// reason in words; one whose starter goes ends with it instead of waiting for the website.
TEST_F(UpdateTest, AFetchingProcessSaysWhatWentWrongAndEndsWithItsStarter)
{
    const QString address = Server.BaseUrl() + QStringLiteral("/download/version.json");
    // The first program does not exist, the second starts but ends without an answer, and the
    // third is the real one sent to a local port where nothing is expected to listen.
    const struct {
        QString Program;
        QString Address;
        const char* Starts;  // the reason's first words
    } cases[] = {
        {QStringLiteral("/nonexistent/pelidor"), address, "The version check could not be started ("},
        {QStringLiteral("/bin/false"), address, "The version check ended unexpectedly."},
        {QStringLiteral(PELIDOR_PROGRAM), QStringLiteral("http://127.0.0.1:1/download/version.json"), ""},
    };
    for (const auto& c : cases) {
        pelidor::testing::SetVersionFetchProgram(c.Program);
        QString why;
        // FetchVersionBody reports failure by throwing. If it returned normally, the reason would
        // stay empty and the check below would fail.
        try {
            FetchVersionBody(c.Address);
        } catch (const std::exception& e) {
            why = ExceptionMessage(e);
        }
        EXPECT_FALSE(why.isEmpty()) << c.Program.toStdString();
        EXPECT_TRUE(why.startsWith(QLatin1String(c.Starts))) << why.toStdString();
        // Every text starts with an empty string, so the case without first words needs this check
        // of its own: the reason must come from the connection and not from the process handling.
        if (!*c.Starts) {
            EXPECT_FALSE(why.startsWith(QLatin1String("The version check"))) << "the transport's own words: "
                                                                              << why.toStdString();
        }
    }
    pelidor::testing::SetVersionFetchProgram({});

    FixtureAnswer slow = FixtureAnswer::Json(200, R"({"version":"0.3.1"})");
    // A minute is far longer than the ten seconds allowed below, so a process that ends in time
    // cannot have waited for the answer.
    slow.DelayMs = 60000;
    Server.On(QStringLiteral("GET"), QStringLiteral("/download/version.json"), slow);
    QProcess process;
    // Here the test itself plays the starter and runs the program with the switch that makes it a
    // fetching process.
    process.start(QStringLiteral(PELIDOR_PROGRAM), {QString::fromLatin1(VersionFetchSwitch), address});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Nothing above reached this server, so the first request counted is the one of this process.
    // Waiting for it makes sure that the process is in the middle of the request when its input is
    // closed.
    ASSERT_TRUE(WaitUntil([&] { return Server.RequestCount() > 0; }, 10000)) << "the request reached the website";
    // Closing the process's input looks to it as if its starter had gone. It must then end with
    // code 2 and write nothing that could be taken for an answer.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(10000)) << "the process waited for the website";
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

// ---- publishing ---------------------------------------------------------------------------------

class PublishTest : public UpdateTest {
protected:
    // Adds a user who may publish and a server that accepts an upload of 0.1.255. The answer's
    // size is that of the body received, while its checksum and notes are fixed and do not follow
    // the upload.
    void SetUp() override
    {
        UpdateTest::SetUp();
        Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/me"),
                  FixtureAnswer::Json(200, R"({"name":"Ana","can_publish":true})"));
        Server.On(QStringLiteral("PUT"), QStringLiteral("/api/v1/app/releases/0.1.255"), [](const FixtureRequest& r) {
            return FixtureAnswer::Json(200, R"({"version":"0.1.255","sha256":"ab","size":)" +
                                                QByteArray::number(r.Body.size()) +
                                                R"(,"notes":"n","published_by":"Ana","published_at":"2026-03-01T10:20:30Z"})");
        });
        // Only the path is set here. Each test writes the file, signed or not, before the window
        // opens.
        Program = Env.Path(QStringLiteral("bin/pelidor"));
    }
    void OpenPublishing()
    {
        // Set before the window opens, so that the publishing controls refer to the test's file
        // and not to the running program.
        pelidor::testing::SetPublishedProgram(Program);
        OpenServerWindow();
        Form->LoadServerUser();
        // The right to publish arrives with the server's answer about the user, so the section is
        // refreshed after that.
        ASSERT_TRUE(WaitUntil([this] { return Form->CanPublish(); }));
        SettleWindows();
        RefreshUpdatesSection(*Form);
    }
    void Press()
    {
        // The box has to be ticked first: the button is disabled without it, and Qt's click does
        // nothing on a disabled button.
        State().PublishTested->setChecked(true);
        State().PublishBtn->click();
    }
    QString Program;
};

TEST_F(PublishTest, AnUnsignedFileWarnsOnceAndTheSecondPressUploads)
{
    WriteProgram(Program, "unsigned");
    OpenPublishing();
    EXPECT_TRUE(State().PublishBox->isVisibleTo(State().Section));
    EXPECT_FALSE(State().PublishDenied->isVisibleTo(State().Section));
    State().PublishTested->setChecked(false);
    EXPECT_FALSE(State().PublishBtn->isEnabled());
    // Calls the handler directly, past the disabled button, to show that the handler checks the
    // tick itself.
    PublishClick(*Form);  // unticked: nothing
    // The first press gives the warning and sends nothing. The box stays ticked, so the second
    // press below needs the button alone.
    Press();
    SettleWindows();
    EXPECT_EQ(RequestsTo(QStringLiteral("/api/v1/app/releases/")), 0);
    EXPECT_TRUE(Status().startsWith(QLatin1String("This program file is not signed")));
    EXPECT_TRUE(Status().contains(QLatin1String("pelidor-sign-release")));
    // Notes of spaces count as no notes, and changing them does not bring the warning back.
    State().PublishNotes->setText(QStringLiteral("   "));
    State().PublishBtn->click();
    ASSERT_TRUE(WaitUntil([this] { return RequestsTo(QStringLiteral("/api/v1/app/releases/")) == 1; }));
    ASSERT_TRUE(WaitUntil([this] { return State().Known; }));
    SettleWindows();
    // The upload is still the server's last request although the state is known by now, so the
    // state was filled from the upload's answer and not by a new check.
    const FixtureRequest put = Server.LastRequest();
    EXPECT_EQ(put.Body, ReadFileBytes(Program));
    EXPECT_TRUE(put.Header(u"X-Release-Notes").isEmpty());
}

TEST_F(PublishTest, ASignedFileUploadsAtOnceAndBecomesTheCurrentRelease)
{
    // The signature names the running version, so there is no warning and a single press is
    // enough.
    WriteFileBytes(Program, Signed(QStringLiteral("0.1.255")));
    OpenPublishing();
    State().PublishNotes->setText(QStringLiteral("  Faster lists  "));
    Press();
    // Checked right after the press, before the answer can be handled.
    EXPECT_FALSE(State().PublishTested->isEnabled()) << "nothing is pressed twice while uploading";
    ASSERT_TRUE(WaitUntil([this] { return State().Known; }));
    SettleWindows();
    EXPECT_EQ(RequestsTo(QStringLiteral("/api/v1/app/releases/")), 1);
    // The notes are trimmed and encoded for the header, with a plus sign in place of the space.
    EXPECT_EQ(Server.LastRequest().Header(u"X-Release-Notes"), QLatin1String("Faster+lists"));
    // The published version is the one that is running, so it becomes the current release without
    // being offered as an update.
    EXPECT_TRUE(State().Info->text().endsWith(QLatin1String(". You are up to date."))) << State().Info->text().toStdString();
    EXPECT_TRUE(Status().startsWith(QLatin1String("Published Pelidorion 0.1.255. "))) << Status().toStdString();
    // The form is empty again, so publishing once more needs a new tick.
    EXPECT_FALSE(State().PublishTested->isChecked());
    EXPECT_FALSE(State().PublishBtn->isEnabled());
    EXPECT_TRUE(State().PublishNotes->text().isEmpty());
    EXPECT_FALSE(State().Bar->isVisible());
}

TEST_F(UpdateTest, AboutNamesTheVersionAndTheWebsitesHost)
{
    Open();
    auto* version = Form->findChild<QLabel*>(QStringLiteral("AboutVersion"));
    auto* link = Form->findChild<QLabel*>(QStringLiteral("AboutWebsite"));
    ASSERT_TRUE(version && link);
    EXPECT_EQ(version->text(), QStringLiteral("Pelidorion 0.1.255-R   \u00B7   Website:"));
    // The host alone, without the scheme and port that the fixture server's address also has.
    EXPECT_EQ(link->text(), QLatin1String("127.0.0.1"));
    // Without Server mode, the note about the website takes the place of the server's update
    // section.
    EXPECT_TRUE(State().StandaloneNote->isVisibleTo(State().StandaloneNote->parentWidget()));
    EXPECT_FALSE(State().Section->isVisibleTo(State().Section->parentWidget()));
}

}  // namespace

namespace {

// Pictures for a person to look at: written when PELIDOR_SHOTS names a folder.
TEST_F(PublishTest, PicturesForReview)
{
    const QString folder = qEnvironmentVariable("PELIDOR_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "PELIDOR_SHOTS is not set";
    QDir().mkpath(folder);
    WriteProgram(Program, "unsigned");
    OpenPublishing();
    SettingsPageOf(*Form)->SelectSettingsTab(stInstall);
    // The first 12 of 300 letters are replaced by the 12 letters of "Faster lists", so the text
    // keeps its length and the pictures show how the bar copes with long notes.
    SetLatest(Record(QStringLiteral("0.2.0"), "x", QString(300, u'n').replace(0, 12, QStringLiteral("Faster lists"))));
    Check(false);
    // The content widget inside the scroll area, so the picture holds the whole tab and not just
    // the part in view.
    QWidget* content = SettingsPageOf(*Form)->FSetPages[stInstall]->widget();
    for (int zoom : {100, 150, 200}) {
        SetContentZoom(zoom);
        ApplyZoomEverywhere(true);
        SettleWindows();
        EXPECT_TRUE(State().Bar->grab().save(folder + QStringLiteral("/update-bar-%1.png").arg(zoom)));
        EXPECT_TRUE(content->grab().save(folder + QStringLiteral("/updates-publish-%1.png").arg(zoom)));
    }
    // The zoom is not part of the window, so it is put back before the last pictures and for later
    // tests.
    SetContentZoom(100);
    ApplyZoomEverywhere(true);
    // The same user without the right to publish, which brings up the text shown in place of the
    // publishing controls.
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FixtureAnswer::Json(200, R"({"name":"Ana"})"));
    Form->LoadServerUser();
    ASSERT_TRUE(WaitUntil([this] { return !Form->CanPublish(); }));
    SettleWindows();
    RefreshUpdatesSection(*Form);
    SettleWindows();
    EXPECT_TRUE(content->grab().save(folder + QStringLiteral("/updates-denied.png")));
    EXPECT_TRUE(Form->grab().save(folder + QStringLiteral("/updates-window.png")));
}

}  // namespace

namespace {

TEST_F(UpdateTest, A426WaitsWhileAnUpdateDownloadRuns)
{
    OpenServerWindow();
    // Stops the timer so that the ticks called below are the only ones; one of its own could use
    // up the flag between two checks.
    Form->ConnTimer()->stop();
    SettleWindows();
    // Set by hand, so the busy state lasts exactly as long as the test needs and no real download
    // is involved.
    State().Busy = true;
    ServerRefusedVersion().store(true);
    Form->ConnTimerTick();
    SettleWindows();
    EXPECT_EQ(RequestsTo(QStringLiteral("/api/v1/app/latest")), 0);
    EXPECT_TRUE(ServerRefusedVersion().load()) << "kept for a later tick";
    State().Busy = false;
    // The same tick now starts the check and clears the flag, so one refusal leads to one check.
    Form->ConnTimerTick();
    ASSERT_TRUE(WaitUntil([this] { return RequestsTo(QStringLiteral("/api/v1/app/latest")) == 1; }));
    EXPECT_FALSE(ServerRefusedVersion().load());
}

}  // namespace

namespace {

TEST_F(PublishTest, ARefusedUploadChangesNothingAndEnablesTheControlsAgain)
{
    WriteFileBytes(Program, Signed(QStringLiteral("0.1.255")));
    // Replaces the accepting route from SetUp for the same path.
    Server.On(QStringLiteral("PUT"), QStringLiteral("/api/v1/app/releases/0.1.255"),
              FixtureAnswer::Text(403, "not allowed"));
    OpenPublishing();
    Press();
    // A refused upload leaves the state unknown, so the status text is what tells that the answer
    // has come.
    ASSERT_TRUE(WaitUntil([this] { return Status().startsWith(QLatin1String("Publishing failed: ")); }));
    SettleWindows();
    EXPECT_TRUE(Status().contains(QLatin1String("403"))) << Status().toStdString();
    EXPECT_FALSE(State().Known);
    EXPECT_TRUE(State().PublishTested->isEnabled());
    // The tick is kept, unlike after a success, so the upload can be tried again with one press.
    EXPECT_TRUE(State().PublishTested->isChecked());
    EXPECT_TRUE(State().PublishBtn->isEnabled());
    EXPECT_TRUE(MainLog().contains(QLatin1String("Publish failed: ")));
}

}  // namespace
