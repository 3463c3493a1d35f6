#include "documents/open/OpenWith.h"

#include "documents/open/DesktopEntries.h"
#include "platform/Env.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <optional>

using namespace pelidor;

namespace {

// Sets environment variables for the lifetime of the object (null: unset) and puts the
// old values back.
class EnvScope {
public:
    EnvScope& Set(const char* name, const QString& value)
    {
        if (!FOld.count(name))
            FOld[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
        return *this;
    }
    ~EnvScope()
    {
        for (const auto& [name, value] : FOld)
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<QByteArray>> FOld;
};

// The MIME types of the tests: reports (".plreport") derive from a base type
// (".plbase"). They live in one folder for the whole run, since the MIME database is
// read once and kept.
const char kMimePackage[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-pelidor-report">
    <comment>Report</comment>
    <sub-class-of type="application/x-pelidor-base"/>
    <glob pattern="*.plreport"/>
  </mime-type>
  <mime-type type="application/x-pelidor-base">
    <comment>Base</comment>
    <glob pattern="*.plbase"/>
  </mime-type>
</mime-info>
)";

QString MimeFolder()
{
    static QTemporaryDir folder;
    static const bool written = [] {
        test::WriteFileBytes(folder.path() + QStringLiteral("/mime/packages/pelidor-test.xml"), kMimePackage);
        return true;
    }();
    (void)written;
    return folder.path();
}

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
    static QString UserApps() { return Env::DataRoot() + QStringLiteral("/applications"); }
    QString SystemApps() const { return Env.Path(QStringLiteral("sys/applications")); }
    // An executable program file in bin (or at the given path).
    QString Program(const QString& name, const QString& folder = {})
    {
        const QString path = (folder.isEmpty() ? Env.Path(QStringLiteral("bin")) : folder) + u'/' + name;
        test::WriteFileBytes(path, "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    static void Entry(const QString& folder, const QString& id, const QString& name, const QString& exec,
                      const QByteArray& more = {})
    {
        QByteArray text = "[Desktop Entry]\nType=Application\n";
        if (!name.isNull())
            text += "Name=" + name.toUtf8() + "\nName[de]=Anders\n";
        text += "Exec=" + exec.toUtf8() + "\n" + more;
        test::WriteFileBytes(folder + u'/' + id, text);
    }
    static void Associations(const QString& file, const QByteArray& text) { test::WriteFileBytes(file, text); }
    static QStringList Names(const QList<TAppChoice>& apps)
    {
        QStringList names;
        for (const TAppChoice& a : apps)
            names.append(a.Name);
        return names;
    }

    EnvScope Vars;
};

TEST_F(OpenWithTest, TheRecommendedProgramsComeFirstOncePerProgramAndAtMostTwelve)
{
    Program(QStringLiteral("viewer"));
    Entry(UserApps(), QStringLiteral("viewer.desktop"), QStringLiteral("Report Viewer"), QStringLiteral("viewer %f"));
    // The same program again, and an entry whose program is not there.
    Entry(SystemApps(), QStringLiteral("viewer-again.desktop"), QStringLiteral("Viewer Again"), QStringLiteral("viewer --new %U"));
    Entry(SystemApps(), QStringLiteral("gone.desktop"), QStringLiteral("Gone"), QStringLiteral("uninstalled %f"));
    const QString editor = Program(QStringLiteral("My Editor"), Env.Path(QStringLiteral("opt/edit")));
    Entry(SystemApps(), QStringLiteral("vendor/editor.desktop"), QString(),
          QStringLiteral("\"") + editor + QStringLiteral("\" --file %f"));
    QByteArray cache = "[MIME Cache]\napplication/x-pelidor-report=viewer-again.desktop;gone.desktop;";
    for (int i = 1; i <= 13; ++i) {
        const QString name = QStringLiteral("app%1").arg(i, 2, 10, QLatin1Char('0'));
        Program(name + QStringLiteral(".sh"));
        Entry(SystemApps(), name + QStringLiteral(".desktop"), i == 2 ? QString() : QStringLiteral("App %1").arg(i),
              name + QStringLiteral(".sh %F"));
        cache += name.toUtf8() + ".desktop;";
    }
    Entry(SystemApps(), QStringLiteral("deleted.desktop"), QStringLiteral("Deleted"), QStringLiteral("app13.sh"), "Hidden=true\n");
    cache += "deleted.desktop;vendor-editor.desktop;\napplication/x-pelidor-base=base.desktop\n";
    Associations(SystemApps() + QStringLiteral("/mimeinfo.cache"), cache);
    Associations(Env.Path(QStringLiteral("config/test-mimeapps.list")),
                 "[Default Applications]\napplication/x-pelidor-report=viewer.desktop\n");
    Associations(Env.Path(QStringLiteral("etc/mimeapps.list")),
                 "[Added Associations]\napplication/x-pelidor-report=vendor-editor.desktop;gone.desktop;\n"
                 "[Removed Associations]\napplication/x-pelidor-report=app01.desktop\n");

    const QList<TAppChoice> apps = ListAppsForExt(QStringLiteral(".plreport"));
    EXPECT_EQ(Names(apps),
              (QStringList{QStringLiteral("Report Viewer"), QStringLiteral("My Editor"), QStringLiteral("app02"),
                           QStringLiteral("App 3"), QStringLiteral("App 4"), QStringLiteral("App 5"), QStringLiteral("App 6"),
                           QStringLiteral("App 7"), QStringLiteral("App 8"), QStringLiteral("App 9"),
                           QStringLiteral("App 10"), QStringLiteral("App 11")}));
    ASSERT_EQ(apps.size(), kMostAppsListed);
    EXPECT_EQ(apps[0].ExePath, Env.Path(QStringLiteral("bin/viewer")));
    EXPECT_EQ(apps[1].ExePath, editor);

    // A type the extension's type derives from counts too; no type, no programs.
    Program(QStringLiteral("base-tool"));
    Entry(SystemApps(), QStringLiteral("base.desktop"), QStringLiteral("Base Tool"), QStringLiteral("base-tool"));
    EXPECT_EQ(ListAppsForExt(QStringLiteral(".plbase")),
              (QList<TAppChoice>{{QStringLiteral("Base Tool"), Env.Path(QStringLiteral("bin/base-tool"))}}));
    EXPECT_TRUE(ListAppsForExt(QStringLiteral(".pelidor-unknown")).isEmpty());
    EXPECT_TRUE(ListAppsForExt(QString()).isEmpty());
}

TEST_F(OpenWithTest, OnlyTheFirstFortyHandlersAreLookedAt)
{
    QByteArray cache = "[MIME Cache]\napplication/x-pelidor-base=";
    for (int i = 0; i < kMostHandlersLookedAt; ++i) {
        Entry(SystemApps(), QStringLiteral("gone%1.desktop").arg(i), QStringLiteral("Gone"), QStringLiteral("gone"));
        cache += QStringLiteral("gone%1.desktop;").arg(i).toUtf8();
    }
    Program(QStringLiteral("late"));
    Entry(SystemApps(), QStringLiteral("late.desktop"), QStringLiteral("Late"), QStringLiteral("late"));
    Associations(SystemApps() + QStringLiteral("/mimeinfo.cache"), cache + "late.desktop\n");
    EXPECT_TRUE(ListAppsForExt(QStringLiteral(".plbase")).isEmpty());
}

TEST_F(OpenWithTest, TheListArrivesOnTheUiThreadWhileTheTokenLives)
{
    Program(QStringLiteral("base-tool"));
    Entry(UserApps(), QStringLiteral("base.desktop"), QStringLiteral("Base Tool"), QStringLiteral("base-tool"));
    Associations(UserApps() + QStringLiteral("/mimeinfo.cache"), "[MIME Cache]\napplication/x-pelidor-base=base.desktop\n");

    std::optional<QList<TAppChoice>> listed, empty, dropped;
    StartListApps(NewAlive(), QStringLiteral("/docs/v1.0/Notes.PLBASE"), [&](const QList<TAppChoice>& apps) { listed = apps; });
    StartListApps(NewAlive(), QStringLiteral("/docs/v1.plbase/README"), [&](const QList<TAppChoice>& apps) { empty = apps; });
    IAlivePtr gone = NewAlive();
    StartListApps(gone, QStringLiteral("/docs/a.plbase"), [&](const QList<TAppChoice>& apps) { dropped = apps; });
    gone->Kill();
    StartListApps(nullptr, QStringLiteral("/docs/a.plbase"), [&](const QList<TAppChoice>& apps) { dropped = apps; });
    ASSERT_TRUE(test::WaitUntil([&] { return listed && empty; }));
    EXPECT_EQ(Names(*listed), QStringList{QStringLiteral("Base Tool")});
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(test::WaitUntil([&] { return dropped.has_value(); }, 150));
}

// ---- program paths ------------------------------------------------------------------

class ProgramPathTest : public OpenWithTest {
protected:
    void SetUp() override
    {
        OpenWithTest::SetUp();
        Vars.Set("HOME", Home + u'/')
            .Set("XDG_CONFIG_HOME", Home + QStringLiteral("/.config"))
            .Set("XDG_DATA_HOME", Home + QStringLiteral("/.local/share"))
            .Set("ProgramFiles", QStringLiteral(" /opt/ "))
            .Set("ProgramFiles(x86)", QStringLiteral("/opt/x86"))
            .Set("SystemRoot", QString())
            .Set("ProgramData", QStringLiteral("/"));
    }
    const QString Home = Env.Path(QStringLiteral("home"));
};

TEST_F(ProgramPathTest, PathsUnderNestedWellKnownFoldersCollapseToTheFirstNameThatHoldsThem)
{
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
    EXPECT_EQ(EnvFolder(QStringLiteral("ProgramData")), QString());

    EXPECT_EQ(ExpandEnvPath(QStringLiteral("%programfiles%/App/%PROGRAMFILES%/a")), QStringLiteral("/opt/App/%PROGRAMFILES%/a"));
    EXPECT_EQ(ExpandEnvPath(QStringLiteral("%localappdata%/x")), Home + QStringLiteral("/.local/share/x"));
    EXPECT_EQ(ExpandEnvPath(QStringLiteral("%WINDIR%/%SystemRoot%/x")), QStringLiteral("%WINDIR%//x"));
}

TEST_F(ProgramPathTest, AProgramIsFoundAtItsPlaceOrOnPathAndNamedByItsDesktopEntry)
{
    const QString here = Program(QStringLiteral("viewer"), Home + QStringLiteral("/.local/share/Programs"));
    const QString moved = Program(QStringLiteral("editor"));
    EXPECT_EQ(LocateProgram(QStringLiteral("%LOCALAPPDATA%/Programs/viewer")), here);
    EXPECT_EQ(LocateProgram(QStringLiteral("%ProgramFiles%/Old Editor/editor")), moved);
    EXPECT_EQ(LocateProgram(QStringLiteral("/opt/gone/nowhere")), QString());
    EXPECT_EQ(LocateProgram(QStringLiteral("%ProgramFiles%/Old/")), QString());

    Entry(UserApps(), QStringLiteral("editor.desktop"), QStringLiteral("  Text Editor "), QStringLiteral("editor %F"));
    Entry(UserApps(), QStringLiteral("viewer.desktop"), QString(), here);
    EXPECT_EQ(ProgramDescription(moved), QStringLiteral("Text Editor"));
    EXPECT_EQ(ProgramDescription(here), QStringLiteral("viewer"));
    EXPECT_EQ(ProgramDescription(QStringLiteral("/opt/tools/report.tool.bin")), QStringLiteral("report.tool"));
}

TEST(DesktopEntryTexts, TheProgramOfAnExecLine)
{
    const struct {
        const char* Exec;
        const char* Word;
    } cases[] = {
        {"gimp-2.10 %U", "gimp-2.10"},
        {"  \t/usr/bin/code --new-window %F", "/usr/bin/code"},
        {R"("/opt/My App/run" %f)", "/opt/My App/run"},
        {R"("/opt/say \\"hi\\"/run" %f)", "/opt/say \"hi\"/run"},
        {R"("/opt/unclosed %f)", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExecProgramWord(QString::fromUtf8(c.Exec)), QString::fromUtf8(c.Word)) << c.Exec;

    const QHash<QString, QStringList> lists = ParseAssociations(
        "[Added Associations]\nText/Plain=a.desktop; b.desktop ;a.desktop;;\n[Default Applications]\ntext/plain=c.desktop\n",
        QStringLiteral("Added Associations"));
    EXPECT_EQ(lists.value(QStringLiteral("text/plain")), (QStringList{QStringLiteral("a.desktop"), QStringLiteral("b.desktop")}));
    EXPECT_EQ(lists.size(), 1);
}

}  // namespace
