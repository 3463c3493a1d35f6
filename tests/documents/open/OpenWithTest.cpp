/*
 * Runs the desktop-entry code against a made-up Linux desktop: program files on PATH, .desktop
 * entries, association lists and a small MIME database, all written into test folders. EnvScope
 * points the XDG variables and PATH at those folders, and the fixture's helpers fill them before a
 * test calls ListAppsForExt, StartListApps or the program path functions. The folder with the MIME
 * types is shared by the tests of a run, while the environment is set anew for each test and put
 * back after it. The DesktopEntryTexts tests need none of this: they pass text straight to the
 * parsers and compare the results.
 */
#include "documents/open/OpenWith.h"

#include "documents/open/DesktopEntries.h"
#include "platform/Env.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>
#include <optional>

using namespace pelidor;

namespace {

// Sets environment variables for the lifetime of the object (null: unset) and puts the
// old values back.
class EnvScope {
public:
    // Returns the object itself so that calls can be chained. A null value removes the variable,
    // while an empty but non-null one sets it to an empty text.
    EnvScope& Set(const char* name, const QString& value)
    {
        // Only the first call for a name saves the old value. A second Set of the same name, as
        // when a derived fixture overrides its base, would otherwise save the test's own value and
        // restore that at the end.
        if (!FOld.count(name))
            FOld[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
        // isNull rather than isEmpty keeps "unset" and "set to nothing" apart.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
        return *this;
    }
    ~EnvScope()
    {
        // An entry without a value stands for a variable that did not exist before, so it is
        // removed rather than left behind as an empty one.
        for (const auto& [name, value] : FOld)
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
    }

private:
    // The state before the first Set, by variable name; nullopt means the variable was not set.
    std::map<std::string, std::optional<QByteArray>> FOld;
};

// The MIME types of the tests: reports (".plreport") derive from a base type
// (".plbase"). They live in one folder for the whole run, since the MIME database is
// read once and kept.
const char kMimePackage[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-pelidor-report">
    <comment>Report</comment>
    <alias type="application/x-pelidor-old-report"/>
    <sub-class-of type="application/x-pelidor-base"/>
    <glob pattern="*.plreport"/>
  </mime-type>
  <mime-type type="application/x-pelidor-base">
    <comment>Base</comment>
    <glob pattern="*.plbase"/>
  </mime-type>
</mime-info>
)";

// Both statics are initialised on the first call, so the files are written once and later calls
// just return the path. The first call has to come before anything asks the MIME database for a
// type, which is why SetUp makes it. The folder is removed when the statics are destroyed at the
// end of the run.
QString MimeFolder()
{
    static QTemporaryDir folder;
    static const bool written = [] {
        test::WriteFileBytes(folder.path() + QStringLiteral("/mime/packages/pelidor-test.xml"), kMimePackage);
        // The same types in the files other readers of the MIME database take (gio).
        test::WriteFileBytes(folder.path() + QStringLiteral("/mime/globs2"),
                             "50:application/x-pelidor-report:*.plreport\n50:application/x-pelidor-base:*.plbase\n");
        // Each line holds the alias first and the real type second.
        test::WriteFileBytes(folder.path() + QStringLiteral("/mime/aliases"),
                             "application/x-pelidor-old-report application/x-pelidor-report\n");
        // Each line holds the derived type first and its parent second.
        test::WriteFileBytes(folder.path() + QStringLiteral("/mime/subclasses"),
                             "application/x-pelidor-report application/x-pelidor-base\n");
        return true;
    }();
    (void)written;
    return folder.path();
}

// Fixture for the tests that look at a whole desktop. GoogleTest builds a new object for each
// test, so the variables set here last for one test and cannot leak into the next.
class OpenWithTest : public test::EnvTest {
protected:
    void SetUp() override
    {
        // Only the test's folders: the user's data, one system data folder and its
        // configuration, the test's programs on PATH.
        Vars.Set("XDG_DATA_DIRS", Env.Path(QStringLiteral("sys")) + u':' + MimeFolder())
            .Set("XDG_CONFIG_DIRS", Env.Path(QStringLiteral("etc")))
            .Set("XDG_CURRENT_DESKTOP", QStringLiteral("Test"))
            .Set("PATH", Env.Path(QStringLiteral("bin")));
    }
    // Before "::" the name Env means the type or namespace from Env.h, whereas "Env." in the other
    // helpers is the fixture's own member.
    static QString UserApps() { return Env::DataRoot() + QStringLiteral("/applications"); }
    QString SystemApps() const { return Env.Path(QStringLiteral("sys/applications")); }
    // An executable program file in bin (or at the given path).
    QString Program(const QString& name, const QString& folder = {})
    {
        const QString path = (folder.isEmpty() ? Env.Path(QStringLiteral("bin")) : folder) + u'/' + name;
        // The content does not matter for listing or locating: the tests need a file with this
        // name, and do not start it.
        test::WriteFileBytes(path, "#!/bin/sh\n");
        // setPermissions replaces the whole set, so reading and writing are named along with the
        // execute bit. Without that bit the file would not count as a program on PATH.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Writes a minimal entry; "more" is appended as raw lines and must end its own lines. The id
    // may hold a slash, which puts the file into a subfolder.
    static void Entry(const QString& folder, const QString& id, const QString& name, const QString& exec,
                      const QByteArray& more = {})
    {
        // The Exec text goes in unescaped, so callers pass it as it stands in a file, with both
        // levels of backslashes where they need them.
        QByteArray text = "[Desktop Entry]\nType=Application\n";
        // A null name leaves out both Name lines, which is how the tests get an entry that has to
        // be named after its program. The German name differs on purpose: the expected lists hold
        // the plain names, so a wrongly chosen translation shows up.
        if (!name.isNull())
            text += "Name=" + name.toUtf8() + "\nName[de]=Anders\n";
        text += "Exec=" + exec.toUtf8() + "\n" + more;
        test::WriteFileBytes(folder + u'/' + id, text);
    }
    static void Associations(const QString& file, const QByteArray& text) { test::WriteFileBytes(file, text); }
    // The desktop-entry ids of the listed programs.
    static QStringList Ids(const QList<TAppChoice>& apps)
    {
        // The file name equals the id only for entries lying directly in an applications folder.
        // One in a subfolder, such as vendor/editor.desktop, has the id vendor-editor.desktop,
        // which this would not give.
        QStringList ids;
        for (const TAppChoice& a : apps)
            ids.append(QFileInfo(a.ExePath).fileName());
        return ids;
    }
    static QStringList Names(const QList<TAppChoice>& apps)
    {
        QStringList names;
        for (const TAppChoice& a : apps)
            names.append(a.Name);
        return names;
    }

    // As a member of the derived class it is destroyed before the base part of the fixture, so the
    // variables are restored while the base's members still exist.
    EnvScope Vars;
};

// Builds one list out of several sources with different faults in them: a default, added and
// removed associations, a cache, a repeated command, a missing program and entries without a name.
// One comparison then checks order, duplicates, naming and the limit together.
TEST_F(OpenWithTest, TheRecommendedProgramsComeFirstOncePerProgramAndAtMostTwelve)
{
    Program(QStringLiteral("viewer"));
    Entry(UserApps(), QStringLiteral("viewer.desktop"), QStringLiteral("Report Viewer"), QStringLiteral("viewer %f"));
    // The same command again, and an entry whose program is not there.
    Entry(SystemApps(), QStringLiteral("viewer-again.desktop"), QStringLiteral("Viewer Again"), QStringLiteral("viewer %U"));
    Entry(SystemApps(), QStringLiteral("gone.desktop"), QStringLiteral("Gone"), QStringLiteral("uninstalled %f"));
    const QString editor = Program(QStringLiteral("My Editor"), Env.Path(QStringLiteral("opt/edit")));
    // The quotes are needed because the path has a blank in it. The lists below name this entry
    // vendor-editor.desktop, since a subfolder becomes a prefix joined with a dash.
    Entry(SystemApps(), QStringLiteral("vendor/editor.desktop"), QString(),
          QStringLiteral("\"") + editor + QStringLiteral("\" --file %f"));
    QByteArray cache = "[MIME Cache]\napplication/x-pelidor-report=viewer-again.desktop;gone.desktop;";
    for (int i = 1; i <= 13; ++i) {
        // Pads the number to two digits, so the files are app01 to app13, while the shown names
        // are not padded: "App 3" belongs to app03.desktop.
        const QString name = QStringLiteral("app%1").arg(i, 2, 10, QLatin1Char('0'));
        Program(name + QStringLiteral(".sh"));
        Entry(SystemApps(), name + QStringLiteral(".desktop"), i == 2 ? QString() : QStringLiteral("App %1").arg(i),
              name + QStringLiteral(".sh %F"));
        cache += name.toUtf8() + ".desktop;";
    }
    Entry(SystemApps(), QStringLiteral("deleted.desktop"), QStringLiteral("Deleted"), QStringLiteral("app13.sh"), "Hidden=true\n");
    cache += "deleted.desktop;vendor-editor.desktop;\napplication/x-pelidor-base=base.desktop\n";
    Associations(SystemApps() + QStringLiteral("/mimeinfo.cache"), cache);
    // The file name starts with the lower-case form of XDG_CURRENT_DESKTOP, "Test" here. Its
    // default program must lead the list even though the cache does not name it.
    Associations(Env.Path(QStringLiteral("config/test-mimeapps.list")),
                 "[Default Applications]\napplication/x-pelidor-report=viewer.desktop\n");
    Associations(Env.Path(QStringLiteral("etc/mimeapps.list")),
                 "[Added Associations]\napplication/x-pelidor-report=vendor-editor.desktop;gone.desktop;\n"
                 "[Removed Associations]\napplication/x-pelidor-report=app01.desktop\n");

    // The default viewer.desktop comes first, then the added editor. From the cache, viewer-again
    // is dropped because it runs the same command although its field code differs, gone has no
    // program and app01 is removed by the list in etc. That leaves app02 to app13, of which ten
    // fit: 2 + 10 = 12, so app12 and app13 are cut off. The entry app02 has no name and takes that
    // of app02.sh without the suffix.
    const QList<TAppChoice> apps = ListAppsForExt(QStringLiteral(".plreport"));
    EXPECT_EQ(Names(apps),
              (QStringList{QStringLiteral("Report Viewer"), QStringLiteral("My Editor"), QStringLiteral("app02"),
                           QStringLiteral("App 3"), QStringLiteral("App 4"), QStringLiteral("App 5"), QStringLiteral("App 6"),
                           QStringLiteral("App 7"), QStringLiteral("App 8"), QStringLiteral("App 9"),
                           QStringLiteral("App 10"), QStringLiteral("App 11")}));
    ASSERT_EQ(apps.size(), kMostAppsListed);
    // ExePath holds the path of the desktop entry, not that of the program it runs.
    EXPECT_EQ(apps[0].ExePath, UserApps() + QStringLiteral("/viewer.desktop"));
    EXPECT_EQ(apps[1].ExePath, SystemApps() + QStringLiteral("/vendor/editor.desktop"));

    // A type the extension's type derives from counts too; no type, no programs.
    Program(QStringLiteral("base-tool"));
    // Written only now, after the first listing, so the next call has to read the folders afresh
    // to find it.
    Entry(SystemApps(), QStringLiteral("base.desktop"), QStringLiteral("Base Tool"), QStringLiteral("base-tool %f"));
    EXPECT_EQ(ListAppsForExt(QStringLiteral(".plbase")),
              (QList<TAppChoice>{{QStringLiteral("Base Tool"), SystemApps() + QStringLiteral("/base.desktop")}}));
    EXPECT_TRUE(ListAppsForExt(QStringLiteral(".pelidor-unknown")).isEmpty());
    EXPECT_TRUE(ListAppsForExt(QString()).isEmpty());
}

// Checks that two entries count as the same only if their whole command lines match. Both Wine
// entries start env and both shell entries start sh, so comparing just the program would lose one
// of each pair.
TEST_F(OpenWithTest, ACommandLineIsListedWholeByItsEntryAndATerminalProgramIsLeftOut)
{
    for (const char* name : {"env", "wine", "sh", "tview", "viewer"})
        Program(QString::fromLatin1(name));
    Entry(SystemApps(), QStringLiteral("wine-sheets.desktop"), QStringLiteral("Sheets (Wine)"),
          QStringLiteral(R"(env WINEPREFIX="/home/kim/.wine" wine start /ProgIDOpen Excel.Sheet.12 %f)"));
    // Two levels of escapes are undone here. The value's escapes turn \\" into \", and the quoting
    // rules then turn \" into a plain quote, so sh receives the script viewer --safe "$1". The
    // following "sh" becomes $0 and the document $1.
    Entry(SystemApps(), QStringLiteral("shell-viewer.desktop"), QStringLiteral("Shell Viewer"),
          QStringLiteral(R"(sh -c "viewer --safe \\"\\$1\\"" sh %f)"));
    Entry(SystemApps(), QStringLiteral("quick-viewer.desktop"), QStringLiteral("Quick Viewer"),
          QStringLiteral(R"(sh -c 'viewer --quick "$1"' sh %f)"));
    Entry(SystemApps(), QStringLiteral("env-again.desktop"), QStringLiteral("Other Wine"),
          QStringLiteral(R"(env WINEPREFIX="/home/kim/.wine2" wine start /ProgIDOpen Excel.Sheet.12 %f)"));
    Entry(SystemApps(), QStringLiteral("tview.desktop"), QStringLiteral("Terminal Viewer"), QStringLiteral("tview %f"),
          "Terminal=true\n");
    // Refused because $ and parentheses are reserved characters outside quotes, although the
    // program viewer exists.
    Entry(SystemApps(), QStringLiteral("broken.desktop"), QStringLiteral("Broken"), QStringLiteral("viewer $(id) %f"));
    // Refused because the line has no field code that could take the document.
    Entry(SystemApps(), QStringLiteral("no-file.desktop"), QStringLiteral("No File"), QStringLiteral("sh"));
    Associations(SystemApps() + QStringLiteral("/mimeinfo.cache"),
                 "[MIME Cache]\napplication/x-pelidor-base=tview.desktop;wine-sheets.desktop;broken.desktop;no-file.desktop;"
                 "shell-viewer.desktop;quick-viewer.desktop;env-again.desktop;\n");
    const QList<TAppChoice> apps = ListAppsForExt(QStringLiteral(".plbase"));
    EXPECT_EQ(Names(apps), (QStringList{QStringLiteral("Sheets (Wine)"), QStringLiteral("Shell Viewer"),
                                        QStringLiteral("Quick Viewer"), QStringLiteral("Other Wine")}));
    EXPECT_EQ(Ids(apps), (QStringList{QStringLiteral("wine-sheets.desktop"), QStringLiteral("shell-viewer.desktop"),
                                      QStringLiteral("quick-viewer.desktop"), QStringLiteral("env-again.desktop")}));
    // Picked by name, a wrapper program is named by no entry that merely starts with it.
    EXPECT_EQ(ProgramDescription(Env.Path(QStringLiteral("bin/env"))), QStringLiteral("env"));
    // The same function also accepts the path of an entry, as ListAppsForExt returns it, and then
    // gives that entry's name.
    EXPECT_EQ(ProgramDescription(apps[0].ExePath), QStringLiteral("Sheets (Wine)"));
}

// Sets three levels against each other: the user's list in config, then the system's list in etc,
// then the cache. A removal in etc reaches down to the cache but not up to the user's additions.
TEST_F(OpenWithTest, ARemovalTakesBackOnlyWhatListsOfLowerPriorityGiveAndAliasesCount)
{
    for (const char* name : {"mine", "cached", "other", "aliased", "added-alias", "default"})
        Program(QString::fromLatin1(name));
    // Writes an entry that is named after its program and declares one MIME type. "mine" and
    // "added-alias" declare an unrelated type, so they can get into the result only through the
    // user's list.
    const auto entry = [&](const char* id, const char* mime) {
        const QString name = QString::fromLatin1(id);
        Entry(SystemApps(), name + QStringLiteral(".desktop"), name, name + QStringLiteral(" %f"),
              QByteArray("MimeType=") + mime + ";\n");
    };
    entry("mine", "text/x-pelidor-none");
    entry("added-alias", "text/x-pelidor-none");
    entry("cached", "application/x-pelidor-report");
    entry("other", "application/x-pelidor-report");
    entry("aliased", "application/x-pelidor-old-report");
    Associations(SystemApps() + QStringLiteral("/mimeinfo.cache"),
                 "[MIME Cache]\napplication/x-pelidor-report=cached.desktop;other.desktop;\n"
                 "application/x-pelidor-old-report=aliased.desktop;\ntext/x-pelidor-none=mine.desktop;added-alias.desktop;\n");
    // The user adds a program the system's list takes back: it stays.
    Associations(Env.Path(QStringLiteral("config/mimeapps.list")),
                 "[Added Associations]\napplication/x-pelidor-report=mine.desktop;\n"
                 "application/x-pelidor-old-report=added-alias.desktop;\n");
    // "mine" survives because the user's list ranks higher, while "cached" goes because only the
    // cache gives it, even though its own entry declares the type.
    Associations(Env.Path(QStringLiteral("etc/mimeapps.list")),
                 "[Removed Associations]\napplication/x-pelidor-report=mine.desktop;cached.desktop;\n");
    const QList<TAppChoice> apps = ListAppsForExt(QStringLiteral(".plreport"));
    // The user's additions come first and the cache follows. "added-alias" and "aliased" are
    // listed under the old type name alone, so they show that associations made for an alias are
    // found from the real type.
    EXPECT_EQ(Names(apps), (QStringList{QStringLiteral("mine"), QStringLiteral("added-alias"), QStringLiteral("other"),
                                        QStringLiteral("aliased")}));

    // The desktop's own tool lists the same programs, where it is installed.
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    // The search names its folders because PATH now holds just the test's bin folder. Skipping
    // ends the test here, after the expectations above have been checked.
    if (gio.isEmpty())
        GTEST_SKIP() << "gio is not installed";
    // The child process inherits the changed environment, so gio reads the same test folders.
    QProcess process;
    process.start(gio, {QStringLiteral("mime"), QStringLiteral("application/x-pelidor-report")});
    ASSERT_TRUE(process.waitForFinished(10000));
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    QStringList registered;
    bool inRegistered = false;
    // The output has headings at the start of a line and programs indented by a tab. Every line
    // without a tab sets the flag again, so the programs under the next heading are not collected.
    for (const QString& line : lines) {
        if (!line.startsWith(u'\t'))
            inRegistered = line.startsWith(QStringLiteral("Registered applications"));
        else if (inRegistered)
            registered.append(line.trimmed());
    }
    // Both lists are sorted because this compares which programs are found, not their order.
    QStringList ours = Ids(apps);
    ours.sort();
    registered.sort();
    EXPECT_EQ(ours, registered) << process.readAllStandardError().toStdString();
}

// Fills the whole allowance with entries whose program is missing and puts a working one right
// behind. The result is empty, so the limit counts the entries examined, not those that end up in
// the list.
TEST_F(OpenWithTest, OnlyTheFirstFortyHandlersAreLookedAt)
{
    QByteArray cache = "[MIME Cache]\napplication/x-pelidor-base=";
    for (int i = 0; i < kMostHandlersLookedAt; ++i) {
        Entry(SystemApps(), QStringLiteral("gone%1.desktop").arg(i), QStringLiteral("Gone"), QStringLiteral("gone %f"));
        cache += QStringLiteral("gone%1.desktop;").arg(i).toUtf8();
    }
    Program(QStringLiteral("late"));
    Entry(SystemApps(), QStringLiteral("late.desktop"), QStringLiteral("Late"), QStringLiteral("late %f"));
    Associations(SystemApps() + QStringLiteral("/mimeinfo.cache"), cache + "late.desktop\n");
    EXPECT_TRUE(ListAppsForExt(QStringLiteral(".plbase")).isEmpty());
}

TEST_F(OpenWithTest, TheListArrivesOnTheUiThreadWhileTheTokenLives)
{
    Program(QStringLiteral("base-tool"));
    Entry(UserApps(), QStringLiteral("base.desktop"), QStringLiteral("Base Tool"), QStringLiteral("base-tool %f"));
    Associations(UserApps() + QStringLiteral("/mimeinfo.cache"), "[MIME Cache]\napplication/x-pelidor-base=base.desktop\n");

    // An optional tells "never called" from "called with an empty list", which the second call
    // below depends on.
    std::optional<QList<TAppChoice>> listed, empty, dropped;
    // The extension is matched without regard to case, and the dot in the folder name v1.0 plays
    // no part.
    StartListApps(NewAlive(), QStringLiteral("/docs/v1.0/Notes.PLBASE"), [&](const QList<TAppChoice>& apps) { listed = apps; });
    // The file itself has no extension, and the one on its folder must not be taken for it. The
    // callback still runs, with an empty list.
    StartListApps(NewAlive(), QStringLiteral("/docs/v1.plbase/README"), [&](const QList<TAppChoice>& apps) { empty = apps; });
    IAlivePtr gone = NewAlive();
    StartListApps(gone, QStringLiteral("/docs/a.plbase"), [&](const QList<TAppChoice>& apps) { dropped = apps; });
    // Killed right after the start, so a result that is still on its way must be thrown away.
    gone->Kill();
    // A null token counts like a dead one: the callback is not run.
    StartListApps(nullptr, QStringLiteral("/docs/a.plbase"), [&](const QList<TAppChoice>& apps) { dropped = apps; });
    ASSERT_TRUE(test::WaitUntil([&] { return listed && empty; }));
    EXPECT_EQ(Names(*listed), QStringList{QStringLiteral("Base Tool")});
    EXPECT_TRUE(empty->isEmpty());
    // Nothing signals that a call has been dropped, so the test gives a late one some time to show
    // up and expects the wait to run out.
    EXPECT_FALSE(test::WaitUntil([&] { return dropped.has_value(); }, 150));
}

// ---- program paths ------------------------------------------------------------------

class ProgramPathTest : public OpenWithTest {
protected:
    // The base's SetUp goes first and supplies the common folders; the lines below add to the same
    // Vars object, which restores everything together.
    void SetUp() override
    {
        OpenWithTest::SetUp();
        // Some values are untidy on purpose: a slash at the end of HOME, blanks and a slash around
        // /opt. The paths expected below are written without them. SystemRoot is unset by its null
        // value, and ProgramData is the root folder.
        Vars.Set("HOME", Home + u'/')
            .Set("XDG_CONFIG_HOME", Home + QStringLiteral("/.config"))
            .Set("XDG_DATA_HOME", Home + QStringLiteral("/.local/share"))
            .Set("ProgramFiles", QStringLiteral(" /opt/ "))
            .Set("ProgramFiles(x86)", QStringLiteral("/opt/x86"))
            .Set("SystemRoot", QString())
            .Set("ProgramData", QStringLiteral("/"));
    }
    // Initialised while the fixture is being built, before SetUp runs, so SetUp can already use
    // it.
    const QString Home = Env.Path(QStringLiteral("home"));
};

TEST_F(ProgramPathTest, PathsUnderNestedWellKnownFoldersCollapseToTheFirstNameThatHoldsThem)
{
    // Each row is checked in both directions. /opt/x86/App/a also lies under /opt, but the x86
    // name has to win, as the data and configuration folders win over the home folder around them.
    // /optional/a shows that a folder matches only up to a slash, and the home folder itself is
    // left as it is.
    const struct {
        QString Path;
        QString Stored;
    } cases[] = {
        {Home + QStringLiteral("/.local/share/Programs/viewer"), QStringLiteral("%LOCALAPPDATA%/Programs/viewer")},
        {Home + QStringLiteral("/.config/tool/run"), QStringLiteral("%APPDATA%/tool/run")},
        {Home + QStringLiteral("/bin/x"), QStringLiteral("%USERPROFILE%/bin/x")},
        {QStringLiteral("/opt/x86/App/a"), QStringLiteral("%ProgramFiles(x86)%/App/a")},
        {QStringLiteral("/opt/App/a"), QStringLiteral("%ProgramFiles%/App/a")},
        {QStringLiteral("/optional/a"), QStringLiteral("/optional/a")},
        {Home, Home},
        {QStringLiteral("/usr/bin/gimp"), QStringLiteral("/usr/bin/gimp")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CollapseEnvPath(c.Path), c.Stored) << c.Path.toStdString();
        EXPECT_EQ(ExpandEnvPath(c.Stored), c.Path) << c.Stored.toStdString();
    }
    EXPECT_EQ(EnvFolder(QStringLiteral("USERPROFILE")), Home);
    // The root folder is not accepted as a value. Otherwise every absolute path would lie under
    // ProgramData.
    EXPECT_EQ(EnvFolder(QStringLiteral("ProgramData")), QString());

    // Names are matched without regard to case, and a name that occurs twice is replaced only the
    // first time.
    EXPECT_EQ(ExpandEnvPath(QStringLiteral("%programfiles%/App/%PROGRAMFILES%/a")), QStringLiteral("/opt/App/%PROGRAMFILES%/a"));
    EXPECT_EQ(ExpandEnvPath(QStringLiteral("%localappdata%/x")), Home + QStringLiteral("/.local/share/x"));
    // WINDIR is not one of the known names and stays as text. SystemRoot is known but unset, so it
    // is replaced by nothing and leaves two slashes in a row.
    EXPECT_EQ(ExpandEnvPath(QStringLiteral("%WINDIR%/%SystemRoot%/x")), QStringLiteral("%WINDIR%//x"));
}

TEST_F(ProgramPathTest, AProgramIsFoundAtItsPlaceOrOnPathAndNamedByItsDesktopEntry)
{
    const QString here = Program(QStringLiteral("viewer"), Home + QStringLiteral("/.local/share/Programs"));
    const QString moved = Program(QStringLiteral("editor"));
    EXPECT_EQ(LocateProgram(QStringLiteral("%LOCALAPPDATA%/Programs/viewer")), here);
    // Nothing exists at /opt/Old Editor/editor, so the file name alone is looked up on PATH and
    // found in bin.
    EXPECT_EQ(LocateProgram(QStringLiteral("%ProgramFiles%/Old Editor/editor")), moved);
    EXPECT_EQ(LocateProgram(QStringLiteral("/opt/gone/nowhere")), QString());
    // A path ending in a slash has no file name to look up, so the result is empty.
    EXPECT_EQ(LocateProgram(QStringLiteral("%ProgramFiles%/Old/")), QString());

    Entry(UserApps(), QStringLiteral("editor.desktop"), QStringLiteral("  Text Editor "), QStringLiteral("editor %F"));
    // This entry names its program by full path and has no Name, so the description falls back to
    // the file name.
    Entry(UserApps(), QStringLiteral("viewer.desktop"), QString(), here);
    EXPECT_EQ(ProgramDescription(moved), QStringLiteral("Text Editor"));
    EXPECT_EQ(ProgramDescription(here), QStringLiteral("viewer"));
    // With no entry for the program, the file name is used without its last suffix only, which
    // keeps "report.tool".
    EXPECT_EQ(ProgramDescription(QStringLiteral("/opt/tools/report.tool.bin")), QStringLiteral("report.tool"));
}

TEST(DesktopEntryTexts, AnExecLineGivesTheWholeArgumentListByTheDesktopEntryRules)
{
    // Blanks, quotes, a dollar sign and a semicolon are all in the document's name. It must still
    // arrive as one unchanged argument, since it is put in after the line has been split and is
    // not parsed again.
    const QString doc = QStringLiteral("/home/kim/Q1 \"final\" $x;.xlsx");
    TDesktopEntry entry;
    entry.LocalName = QStringLiteral("Tabellen");
    entry.Icon = QStringLiteral("sheets");
    const QString file = QStringLiteral("/usr/share/applications/sheets.desktop");
    // Each line as it stands in the file, and the argument list ("" splits the words;
    // none: refused).
    const struct {
        // The raw text, before the value's escapes are undone. In the Wine line four backslashes
        // become two by those escapes and one by the quoting rules. In run\sa\tb the escapes turn
        // into a blank and a tab before splitting, which gives three words.
        const char* Exec;
        // Accepted lines take the document exactly once: "htop" has no place for it and "run %f
        // %u" has two. %F must be a word of its own, whereas --file=%u may be part of one. A word
        // made up only of dropped codes such as %d vanishes, while a quoted empty word stays as an
        // empty argument.
        QStringList Arguments;
    } cases[] = {
        // Lines of Debian's packages.
        {"mupdf %f", {QStringLiteral("mupdf"), doc}},
        {"/usr/bin/display-im6.q16 -nostdin %F", {QStringLiteral("/usr/bin/display-im6.q16"), QStringLiteral("-nostdin"), doc}},
        {"wine start /unix %f", {QStringLiteral("wine"), QStringLiteral("start"), QStringLiteral("/unix"), doc}},
        {R"(sh -c "if [ -n \\"\\$*\\" ]; then exec emacsclient --alternate-editor= --display=\\"\\$DISPLAY\\" \\"\\$@\\"; else exec emacsclient --alternate-editor= --create-frame; fi" sh %F)",
         {QStringLiteral("sh"), QStringLiteral("-c"),
          QStringLiteral("if [ -n \"$*\" ]; then exec emacsclient --alternate-editor= --display=\"$DISPLAY\" \"$@\"; "
                         "else exec emacsclient --alternate-editor= --create-frame; fi"),
          QStringLiteral("sh"), doc}},
        // A program entry as Wine writes it for a file type.
        {R"(env WINEPREFIX="/home/kim/.wine" wine C:\\\\windows\\\\command\\\\start.exe /ProgIDOpen Excel.Sheet.12 %f)",
         {QStringLiteral("env"), QStringLiteral("WINEPREFIX=/home/kim/.wine"), QStringLiteral("wine"),
          QStringLiteral("C:\\windows\\command\\start.exe"), QStringLiteral("/ProgIDOpen"), QStringLiteral("Excel.Sheet.12"), doc}},
        // Quoting, the value's escapes and blanks.
        {R"(  "/opt/My App/run"   --file=%u  )", {QStringLiteral("/opt/My App/run"), QStringLiteral("--file=") + doc}},
        {R"("/opt/say \\"hi\\"/run" "a\\\\b" "\\`\\$" %U)",
         {QStringLiteral("/opt/say \"hi\"/run"), QStringLiteral("a\\b"), QStringLiteral("`$"), doc}},
        {R"(run\sa\tb %f)", {QStringLiteral("run"), QStringLiteral("a"), QStringLiteral("b"), doc}},
        {R"(run "" %f)", {QStringLiteral("run"), QString(), doc}},
        // Field codes.
        {"run %i --name %c --from %k %f", {QStringLiteral("run"), QStringLiteral("--icon"), QStringLiteral("sheets"),
                                           QStringLiteral("--name"), QStringLiteral("Tabellen"), QStringLiteral("--from"), file, doc}},
        {"run 100%% %d %D %n %N %v %m -x%d %u", {QStringLiteral("run"), QStringLiteral("100%"), QStringLiteral("-x"), doc}},
        {R"(run "%f")", {QStringLiteral("run"), doc}},
        // Single quotes, read as GLib and KDE read them: the text stands for itself.
        {R"(sh -c 'viewer --safe "$1" | less; exit' sh %f)",
         {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("viewer --safe \"$1\" | less; exit"),
          QStringLiteral("sh"), doc}},
        {R"('/opt/My App/run' --opt='a b'c"d" 'x\\y' '' '100%%' %f)",
         {QStringLiteral("/opt/My App/run"), QStringLiteral("--opt=a bcd"), QStringLiteral("x\\y"), QString(),
          QStringLiteral("100%"), doc}},
        {"run \"it's\" %f", {QStringLiteral("run"), QStringLiteral("it's"), doc}},
        // Broken lines.
        {"", {}},
        {"   ", {}},
        {"htop", {}},
        {"/usr/bin/python3.11", {}},
        {"%f", {}},
        {"run %f %u", {}},
        {"run %F %U", {}},
        {"run --files=%F", {}},
        {"run --icon=%i %f", {}},
        {"run %x %f", {}},
        {"run 100%", {}},
        {"A=1 run %f", {}},
        {R"("/opt/unclosed %f)", {}},
        {R"(run "a\\qb")", {}},
        {R"(run "$HOME")", {}},
        {"run a;b %f", {}},
        {"run 'a b %f", {}},
        {"sh -c 'cat %f'", {}},
        {R"(sh -c "cat %f")", {}},
        {R"(run "--in=%u")", {}},
        {"sh -c 'cat %f' sh %f", {}},
        {"run '%u'", {}},
        {"run 'date +%Y' %f", {}},
        {"run 'a'b' %f", {}},
        {"run ~/x %f", {}},
        {"run > /tmp/x", {}},
        {"run $(id) %f", {}},
        {"run a\\", {}},
    };
    for (const auto& c : cases) {
        entry.Exec = QString::fromUtf8(c.Exec);
        // Starts with old content, so a refused line has to empty the list and an accepted one has
        // to replace it, not append.
        QStringList arguments{QStringLiteral("old")};
        QString error;
        const bool ok = ExecArguments(entry, file, doc, arguments, error);
        // An accepted line gives at least the program and the document, so an empty expected list
        // can stand for a refusal.
        EXPECT_EQ(ok, !c.Arguments.isEmpty()) << c.Exec << " " << error.toStdString();
        EXPECT_EQ(arguments, c.Arguments) << c.Exec;
        // An error text is set exactly when the line is refused.
        EXPECT_EQ(error.isEmpty(), ok) << c.Exec;
    }

    // Without an Icon %i gives nothing.
    entry.Icon.clear();
    // Neither --icon nor an empty argument may be left in the place of the code.
    entry.Exec = QStringLiteral("run %i %f");
    QStringList arguments;
    QString error;
    ASSERT_TRUE(ExecArguments(entry, file, doc, arguments, error));
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("run"), doc}));
}

TEST(DesktopEntryTexts, TheNameInTheUsersLanguage)
{
    // The second group has a Name and an Exec of its own. Neither may reach the result, which
    // describes the main group.
    const QByteArray bytes = "[Desktop Entry]\nName=Sheets\nName[de]=Tabellen\nName[de_AT]=Tabellen (AT)\n"
                             "Name[sr@latin]=Tabele\nIcon=sheets\nTerminal=true\nType=Application\n"
                             "[Desktop Action New]\nName=New\nExec=other\n";
    const struct {
        const char* Locale;
        const char* Name;
    } cases[] = {
        {"de_AT.UTF-8", "Tabellen (AT)"}, {"de_CH.UTF-8@euro", "Tabellen"}, {"de", "Tabellen"},
        {"sr_RS@latin", "Tabele"},         {"fr_FR.UTF-8", "Sheets"},        {"C", "Sheets"},
        {"", "Sheets"},
    };
    // The encoding is ignored and the lookup goes from the most exact key to the plain one. For
    // de_CH.UTF-8@euro there is no key with the country or the modifier, so Name[de] is used;
    // sr_RS@latin finds Name[sr@latin] once the country is dropped.
    for (const auto& c : cases)
        EXPECT_EQ(ParseDesktopEntry(bytes, QString::fromLatin1(c.Locale)).LocalName, QString::fromUtf8(c.Name)) << c.Locale;
    const TDesktopEntry entry = ParseDesktopEntry(bytes, QStringLiteral("de"));
    // Name stays the untranslated text whatever the locale; only LocalName follows it.
    EXPECT_EQ(entry.Name, QStringLiteral("Sheets"));
    EXPECT_EQ(entry.Icon, QStringLiteral("sheets"));
    EXPECT_TRUE(entry.Terminal && entry.Application && !entry.Hidden);
    // Empty because the one Exec line belongs to the action group.
    EXPECT_EQ(entry.Exec, QString());
}

TEST(DesktopEntryTexts, AssociationLists)
{
    // The type is given in mixed case and its list has blanks, a duplicate and an empty item. The
    // result has a lower-case key and the two ids in their first order.
    const QHash<QString, QStringList> lists = ParseAssociations(
        "[Added Associations]\nText/Plain=a.desktop; b.desktop ;a.desktop;;\n[Default Applications]\ntext/plain=c.desktop\n",
        QStringLiteral("Added Associations"));
    EXPECT_EQ(lists.value(QStringLiteral("text/plain")), (QStringList{QStringLiteral("a.desktop"), QStringLiteral("b.desktop")}));
    // The group that was not asked for adds nothing: c.desktop is missing from the list above, and
    // there is no second key.
    EXPECT_EQ(lists.size(), 1);
}

}  // namespace
