#include "app/Startup.h"

#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/shell/Desktop.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "look/IconGlyphs.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "platform/DateTime.h"
#include "computers/ComputerFacts.h"
#include "computers/BranchDb.h"
#include "computers/ComputerStore.h"
#include "computers/NextVisit.h"
#include "core/ComputerSettings.h"
#include "core/ProfileStores.h"
#include "documents/index/IndexFile.h"
#include "look/LookStyles.h"
#include "platform/Registry.h"
#include "sources/BitLockerStatus.h"
#include "sources/ScreenConnectStore.h"
#include "sources/SyncroCache.h"
#include "sources/SyncroDownload.h"
#include "platform/Files.h"
#include "platform/HeapTrim.h"
#include "platform/Protect.h"
#include "sources/LocalBackend.h"
#include "sources/SyncroFieldReport.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <dlfcn.h>
#include <thread>
#include <vector>
#include <type_traits>

namespace pelidor {

namespace {

std::function<bool()>& InstallStepHook()
{
    static std::function<bool()> hook;
    return hook;
}

std::function<bool()>& SingleInstanceHook()
{
    static std::function<bool()> hook;
    return hook;
}

// Where the real stages keep the application object, with the arguments it is made from.
struct TApplicationSlot {
    std::unique_ptr<TPelidorApplication>* Holder = nullptr;
    int* Argc = nullptr;
    char** Argv = nullptr;
};
TApplicationSlot& ApplicationSlot()
{
    static TApplicationSlot slot;
    return slot;
}

// Taken when the program is loaded: what a save left before it is no save of this copy.
const QDateTime gProcessStart = QDateTime::currentDateTimeUtc();

std::vector<std::function<QStringList()>>& UpperStoreFiles()
{
    static std::vector<std::function<QStringList()>> lists;
    return lists;
}

// Every file the program keeps and saves whole.
QStringList StoreFiles()
{
    QStringList paths = {TAppSettings::FileName(),
                         TComputerStore::FavoritesFileName(),
                         NotesFilePath(true),
                         NotesFilePath(false),
                         TBranchDb::FileName(),
                         NextVisitFileName(),
                         ScreenConnectMachinesFileName(),
                         ScreenConnectLinksFileName(),
                         SyncroCacheFileName(),
                         SyncroFieldsFileName(),
                         BitLockerStatusFileName(),
                         LocalDataFolder() + QLatin1Char('/') + kComputerIniName,
                         Registry::FileOf(Registry::TRoot::CurrentUser),
                         ProfileFolder() + QLatin1Char('/') + kProfileFileName,
                         ProfileFolder() + QLatin1Char('/') + kAppsFileName,
                         ServerCopyPath(QStringLiteral("documents")),
                         ServerCopyPath(QStringLiteral("apps")),
                         IndexFilePath()};
    // The made looks: their names carry the source's stamp, so those on the disk are taken.
    const QDir styles(LookStyleFolder());
    for (const QString& name : styles.entryList({QStringLiteral("*.style")}, QDir::Files))
        paths << styles.filePath(name);
    for (const auto& list : UpperStoreFiles())
        paths << list();
    return paths;
}

// Removes the temporary files that saves of the stores left when the program was ended
// in the middle of them.
void RemoveStaleSaveLeftovers()
{
    QMap<QString, QStringList> byFolder;
    for (const QString& path : StoreFiles()) {
        const QFileInfo file(path);
        byFolder[file.absolutePath()] << file.fileName();
    }
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it)
        for (const QString& name : RemoveSaveLeftovers(it.key(), it.value(), gProcessStart))
            WriteLog(QStringLiteral("Start: removed %1, left over from a save that was cut short.").arg(name));
}

// The few fontconfig calls start-up makes, found in the library that Qt loaded; empty
// where it is not loaded.
struct TFontConfigCalls {
    struct TFontSet {
        int Count;
        int Size;
        void** Fonts;
    };
    void* (*InitLoadConfigAndFonts)() = nullptr;
    void* (*PatternCreate)() = nullptr;
    int (*PatternAddString)(void*, const char*, const char*) = nullptr;
    int (*PatternGetString)(void*, const char*, int, const char**) = nullptr;
    void (*PatternDestroy)(void*) = nullptr;
    void* (*ObjectSetCreate)() = nullptr;
    int (*ObjectSetAdd)(void*, const char*) = nullptr;
    void (*ObjectSetDestroy)(void*) = nullptr;
    TFontSet* (*FontList)(void*, void*, void*) = nullptr;
    void (*FontSetDestroy)(TFontSet*) = nullptr;
    int (*ParseAndLoadFromMemory)(void*, const char*, int) = nullptr;
    int (*BuildFonts)(void*) = nullptr;
    int (*SetCurrent)(void*) = nullptr;

    static TFontConfigCalls Find()
    {
        TFontConfigCalls calls;
        bool all = true;
        auto find = [&all](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(RTLD_DEFAULT, name));
            all = all && call;
        };
        find(calls.InitLoadConfigAndFonts, "FcInitLoadConfigAndFonts");
        find(calls.PatternCreate, "FcPatternCreate");
        find(calls.PatternAddString, "FcPatternAddString");
        find(calls.PatternGetString, "FcPatternGetString");
        find(calls.PatternDestroy, "FcPatternDestroy");
        find(calls.ObjectSetCreate, "FcObjectSetCreate");
        find(calls.ObjectSetAdd, "FcObjectSetAdd");
        find(calls.ObjectSetDestroy, "FcObjectSetDestroy");
        find(calls.FontList, "FcFontList");
        find(calls.FontSetDestroy, "FcFontSetDestroy");
        find(calls.ParseAndLoadFromMemory, "FcConfigParseAndLoadFromMemory");
        find(calls.BuildFonts, "FcConfigBuildFonts");
        find(calls.SetCurrent, "FcConfigSetCurrent");
        return all ? calls : TFontConfigCalls();
    }
    bool Found() const { return InitLoadConfigAndFonts; }

    // The files of a family in a configuration.
    QStringList FamilyFiles(void* config, const char* family) const
    {
        QStringList files;
        void* pattern = PatternCreate();
        void* objects = ObjectSetCreate();
        PatternAddString(pattern, "family", family);
        ObjectSetAdd(objects, "file");
        if (TFontSet* set = FontList(config, pattern, objects)) {
            for (int i = 0; i < set->Count; ++i) {
                const char* file = nullptr;
                if (PatternGetString(set->Fonts[i], "file", 0, &file) == 0 && file)
                    files << QFile::decodeName(file);
            }
            FontSetDestroy(set);
        }
        ObjectSetDestroy(objects);
        PatternDestroy(pattern);
        return files;
    }

    // Leaves the given files out of the configuration's font list.
    void RejectFiles(void* config, const QStringList& files) const
    {
        QByteArray globs;
        for (const QString& file : files) {
            const QByteArray path = QFile::encodeName(file);
            // A name that a glob or the XML would read otherwise is kept.
            if (path.contains('*') || path.contains('?') || path.contains('&') || path.contains('<') ||
                path.contains('>'))
                continue;
            globs += "<glob>" + path + "</glob>";
        }
        if (globs.isEmpty())
            return;
        const QByteArray text = "<fontconfig><selectfont><rejectfont>" + globs + "</rejectfont></selectfont></fontconfig>";
        if (ParseAndLoadFromMemory(config, text.constData(), 0))
            BuildFonts(config);
    }
};

// Fontconfig reads its configuration and font lists the first time a font is wanted, which
// takes a start 10 to 30 ms. It does that on a thread of its own while the single-instance
// check runs and the application object is made; the look waits for it before it asks
// for fonts. Where the icon font is installed both plain and compressed, the compressed
// files are left out, as unpacking them costs the first picture several milliseconds.
// Nothing happens where the library is not loaded.
class TFontConfigWarmUp {
public:
    TFontConfigWarmUp()
    {
        const TFontConfigCalls calls = TFontConfigCalls::Find();
        if (!calls.Found())
            return;
        FThread = std::thread([calls] {
            AskLargePagesForThisHeap();  // the heap that the helper threads share
            void* config = calls.InitLoadConfigAndFonts();
            if (!config)
                return;
            calls.RejectFiles(config, CompressedTwinFontFiles(calls.FamilyFiles(config, MaterialIconFamily)));
            // Kept for the program's life: older fontconfig takes no reference of its own in
            // SetCurrent, so destroying it here would free the configuration in use.
            calls.SetCurrent(config);
        });
    }
    ~TFontConfigWarmUp() { Wait(); }
    void Wait()
    {
        if (FThread.joinable())
            FThread.join();
    }

private:
    std::thread FThread;
};

}  // namespace

QStringList CompressedTwinFontFiles(const QStringList& files)
{
    const auto endsWith = [](const QString& file, std::initializer_list<const char*> suffixes) {
        for (const char* suffix : suffixes)
            if (file.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
                return true;
        return false;
    };
    QStringList compressed;
    bool plain = false;
    for (const QString& file : files) {
        if (endsWith(file, {".ttf", ".otf"}))
            plain = true;
        else if (endsWith(file, {".woff", ".woff2"}))
            compressed << file;
    }
    return plain ? compressed : QStringList();
}

bool RunInstallStep()
{
    return InstallStepHook() ? InstallStepHook()() : false;
}

void AddStoreFiles(std::function<QStringList()> paths)
{
    UpperStoreFiles().push_back(std::move(paths));
}

void SetInstallStep(std::function<bool()> step)
{
    InstallStepHook() = std::move(step);
}

bool CheckSingleInstance()
{
    return SingleInstanceHook() ? SingleInstanceHook()() : false;
}

void SetSingleInstanceCheck(std::function<bool()> check)
{
    SingleInstanceHook() = std::move(check);
}

QApplication* EnsureApplication()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    TApplicationSlot& slot = ApplicationSlot();
    if (!slot.Holder || QCoreApplication::instance())
        return nullptr;
    *slot.Holder = std::make_unique<TPelidorApplication>(*slot.Argc, slot.Argv);
    QApplication::setApplicationName(QStringLiteral("Pelidorion"));
    QApplication::setApplicationVersion(QLatin1String(ProgramVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quorvane.Pelidorion"));
    return slot.Holder->get();
}

QString StartFailureText(const Exception& e)
{
    return QStringLiteral("Pelidorion could not start.\r\n\r\n") + QString::fromLatin1(e.ClassName()) +
           QStringLiteral(": ") + e.Message() + QStringLiteral("\r\n\r\nMore in pelidor.log, next to settings.ini.");
}

int RunStartup(const TStartupStages& stages)
{
    const QString folder = QFileInfo(TAppSettings::FileName()).absolutePath();
    QDir().mkpath(folder);  // a folder that cannot be made only loses the log lines
    SetLogPath(folder + QStringLiteral("/pelidor.log"));
    WriteLog(QStringLiteral("Start: program started, version %1 (Release build).").arg(QLatin1String(ProgramVersionText)));

    if (stages.InstallStep && stages.InstallStep()) {
        WriteLog(QStringLiteral("Start: install step done; this copy stops here."));
        return 0;
    }
    if (stages.SingleInstance && stages.SingleInstance()) {
        WriteLog(QStringLiteral("Start: another copy is already running; asked it to show itself."));
        return 0;
    }

    try {
        WriteLog(QStringLiteral("Start: no other copy running; creating the window..."));
        stages.InitApplication();
        WriteLog(QStringLiteral("Start: setting the look..."));
        stages.ApplyLook();
        std::shared_ptr<QWidget> window = stages.CreateMainWindow();
        WriteLog(QStringLiteral("Start: running."));
        const int code = stages.RunMessageLoop(*window);
        // An exception that left the loop without a handler to take it.
        if (std::exception_ptr escaped = TakeEscapedException())
            std::rethrow_exception(escaped);
        return code;
    } catch (const Exception& e) {
        stages.ShowErrorBox(StartFailureText(e));
        return 1;
    }
}

TStartupStages DefaultStartupStages(int& argc, char** argv)
{
    auto app = std::make_shared<std::unique_ptr<TPelidorApplication>>();
    auto fonts = std::make_shared<TFontConfigWarmUp>();
    // The first label text of the window makes Qt's accessibility bridge, which connects to
    // the session bus and waits for that: 4 to 5 ms of every start, in the middle of building
    // the window. The connection is made on a thread of its own as soon as the application
    // object is made, so that the bridge finds it made or being made; Qt shares one
    // session-bus connection between all threads.
    auto bus = std::make_shared<std::jthread>();
    TStartupStages stages;
    stages.InstallStep = [] { return RunInstallStep(); };
    stages.SingleInstance = [] { return CheckSingleInstance(); };
    ApplicationSlot() = TApplicationSlot{app.get(), &argc, argv};
    stages.InitApplication = [bus] {
        if (EnsureApplication())
            *bus = std::jthread([] { QDBusConnection::sessionBus(); });
        WatchQuitSignals();
        InstallLocalBackend();
        SetSyncroBytesFormatter([](qint64 count) { return FormatBytes(count); });
        Protect::SetLogHook([](const QString& line) { WriteLog(line); });
        RemoveStaleSaveLeftovers();
    };
    stages.ApplyLook = [fonts] {
        fonts->Wait();
        LoadUiFonts();
        ApplyStartupLook();
        FindIconFont();
    };
    stages.CreateMainWindow = [app]() -> std::shared_ptr<QWidget> {
        Q_UNUSED(app);
        MainFormParts().FinishAfterFirstPicture = true;
        return std::make_shared<TMainForm>();
    };
    stages.RunMessageLoop = [app, bus](QWidget& window) {
        Q_UNUSED(app);
        window.show();
        if (bus->joinable())
            bus->join();
        return RunMainLoop(window);
    };
    stages.ShowErrorBox = [](const QString& text) { ShowErrorBox(text); };
    return stages;
}

int RunPelidor(int& argc, char** argv)
{
    SettleLocalTimeZone();
    TStartupStages stages = DefaultStartupStages(argc, argv);
    return RunStartup(stages);
}

}  // namespace pelidor
