#include "documents/open/OpenWith.h"

#include "core/Basics.h"
#include "core/DocPlaces.h"
#include "documents/index/DocIndex.h"
#include "documents/open/DesktopEntries.h"
#include "documents/open/DocOpen.h"
#include "platform/Env.h"
#include "platform/Errors.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

namespace pelidor {

namespace {

// The MIME type of the extension and the types it derives from, lower-cased.
QStringList TypesOfExt(const QString& ext)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + ext, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return {};
    QStringList types{AsciiLower(type.name())};
    for (const QString& parent : type.allAncestors())
        types.append(AsciiLower(parent));
    return types;
}

// The names a type is registered under: its own and its aliases, lower-cased.
QStringList NamesOfType(const QString& type)
{
    QStringList names{type};
    for (const QString& alias : QMimeDatabase().mimeTypeForName(type).aliases())
        if (!names.contains(AsciiLower(alias)))
            names.append(AsciiLower(alias));
    return names;
}

// The ids listed for any name of the type.
QStringList IdsFor(const QHash<QString, QStringList>& lists, const QStringList& names)
{
    QStringList ids;
    for (const QString& name : names)
        ids += lists.value(name);
    return ids;
}

// Appends the ids that are not listed yet and not taken back.
void AddIds(QStringList& into, const QStringList& ids, const QSet<QString>& removed)
{
    for (const QString& id : ids)
        if (!into.contains(id) && !removed.contains(id))
            into.append(id);
}

QString BaseName(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The groups of one mimeapps.list.
struct TAppsList {
    QHash<QString, QStringList> Defaults, Added, Removed;
};

}  // namespace

// ---- the programs of a type ------------------------------------------------------------

TTypeHandlers HandlersOfTypes(const QStringList& types)
{
    // The lists, most important first. A list's removals take back what the lists after
    // it and the caches give, never what it or a list before it adds.
    QList<TAppsList> lists;
    for (const QString& file : MimeAppsListFiles()) {
        const QByteArray bytes = ReadSmallFile(file);
        lists.append({ParseAssociations(bytes, QStringLiteral("Default Applications")),
                      ParseAssociations(bytes, QStringLiteral("Added Associations")),
                      ParseAssociations(bytes, QStringLiteral("Removed Associations"))});
    }
    QList<QStringList> names;
    for (const QString& type : types)
        names.append(NamesOfType(type));
    QList<QSet<QString>> removedBefore;  // for each list, what the lists before it take back
    QSet<QString> removed;
    for (const TAppsList& list : lists) {
        removedBefore.append(removed);
        for (const QStringList& n : names)
            for (const QString& id : IdsFor(list.Removed, n))
                removed.insert(id);
    }

    TTypeHandlers handlers;
    for (const QStringList& n : names)
        for (qsizetype i = 0; i < lists.size(); ++i) {
            AddIds(handlers.Recommended, IdsFor(lists[i].Defaults, n), removedBefore[i]);
            AddIds(handlers.Recommended, IdsFor(lists[i].Added, n), removedBefore[i]);
        }
    QList<QHash<QString, QStringList>> caches;
    for (const QString& folder : ApplicationFolders())
        caches.append(ParseAssociations(ReadSmallFile(folder + QStringLiteral("/mimeinfo.cache")), QStringLiteral("MIME Cache")));
    for (const QStringList& n : names)
        for (const QHash<QString, QStringList>& cache : caches)
            AddIds(handlers.Others, IdsFor(cache, n), removed);
    for (const QString& id : std::as_const(handlers.Recommended))
        handlers.Others.removeAll(id);
    return handlers;
}

QList<TAppChoice> ListAppsForExt(const QString& ext)
{
    if (ext.isEmpty())
        return {};
    const QStringList types = TypesOfExt(ext);
    if (types.isEmpty())
        return {};
    const TTypeHandlers found = HandlersOfTypes(types);

    QHash<QString, QString> files;
    for (const TDesktopFile& file : DesktopEntryFiles())
        files.insert(file.Id, file.Path);
    QList<TAppChoice> first, second;
    QSet<QStringList> commands;
    const QStringList handlers = found.Recommended + found.Others;
    for (qsizetype i = 0; i < handlers.size() && i < kMostHandlersLookedAt; ++i) {
        const QString file = files.value(handlers[i]);
        if (file.isEmpty())
            continue;
        // A program that wants a terminal is left out: none is started from here.
        const TDesktopEntry entry = ParseDesktopEntry(ReadSmallFile(file));
        if (!entry.Application || entry.Hidden || entry.Terminal)
            continue;
        QStringList command;
        QString error;
        if (!ExecArguments(entry, file, QStringLiteral("%f"), command, error))
            continue;
        command.first() = ResolveProgram(command.first());
        if (command.first().isEmpty() || commands.contains(command))
            continue;
        commands.insert(command);
        QString name = TrimText(entry.Name);
        if (name.isEmpty())
            name = BaseName(command.first());
        (i < found.Recommended.size() ? first : second).append({name, file});
    }
    QList<TAppChoice> apps = first + second;
    while (apps.size() > kMostAppsListed)
        apps.removeLast();
    return apps;
}

void StartListApps(IAlivePtr token, const QString& path, TAppsDone done)
{
    if (!token)
        return;
    const QString ext = DocExtOf(FileNameOf(path));
    auto apps = std::make_shared<QList<TAppChoice>>();
    RunComThread(
        [apps, ext]() {
            // Counted, so that the program's end waits for the listing before the MIME
            // database it reads goes. (An opener's thread is not: it may wait for a program
            // that runs as long as the document is open.)
            const BackgroundWorkScope counted;
            try {
                *apps = ListAppsForExt(ext);
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("Documents: listing programs failed: ") + ExceptionMessage(e));
                apps->clear();
            }
            return QString();
        },
        std::move(token), [apps, done = std::move(done)](const QString&) { done(*apps); });
}

// ---- program paths ----------------------------------------------------------------------

QStringList EnvFolderNames()
{
    return {QStringLiteral("ProgramFiles(x86)"), QStringLiteral("ProgramFiles"), QStringLiteral("LOCALAPPDATA"),
            QStringLiteral("APPDATA"),           QStringLiteral("USERPROFILE"),  QStringLiteral("SystemRoot"),
            QStringLiteral("ProgramData")};
}

QString EnvFolder(const QString& name)
{
    QString folder;
    if (SameTextAscii(name, u"APPDATA"))
        folder = Env::ConfigRoot();
    else if (SameTextAscii(name, u"LOCALAPPDATA"))
        folder = Env::DataRoot();
    else if (SameTextAscii(name, u"USERPROFILE"))
        folder = Env::HomeFolder();
    else
        folder = Env::Variable(name.toLocal8Bit().constData());
    folder = TrimText(folder);
    while (folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

QString CollapseEnvPath(const QString& path)
{
    for (const QString& name : EnvFolderNames()) {
        const QString folder = EnvFolder(name);
        QString rel;
        if (!folder.isEmpty() && RelPathUnder(path, folder, rel) && !rel.isEmpty())
            return u'%' + name + QStringLiteral("%/") + rel;
    }
    return path;
}

QString ExpandEnvPath(const QString& stored)
{
    QString path = stored;
    for (const QString& name : EnvFolderNames()) {
        const QString mark = u'%' + name + u'%';
        for (qsizetype at = 0; at + mark.size() <= path.size(); ++at)
            if (SameTextAscii(QStringView(path).mid(at, mark.size()), mark)) {
                path.replace(at, mark.size(), EnvFolder(name));
                break;
            }
    }
    return path;
}

QString LocateProgram(const QString& stored)
{
    const QString expanded = ExpandEnvPath(stored);
    if (!expanded.isEmpty() && QFileInfo(expanded).isFile())
        return expanded;
    const QString name = FileNameOf(stored);
    if (name.isEmpty())
        return {};
    // A program entry is found again by its id, the name of its file.
    if (IsDesktopEntryFile(name)) {
        for (const TDesktopFile& file : DesktopEntryFiles())
            if (file.Id == name)
                return file.Path;
        return {};
    }
    // Where the system registers programs by file name: the folders of PATH.
    return QStandardPaths::findExecutable(name);
}

QString ProgramDescription(const QString& path)
{
    if (IsDesktopEntryFile(path)) {
        const QString name = TrimText(ParseDesktopEntry(ReadSmallFile(path)).Name);
        return name.isEmpty() ? BaseName(path) : name;
    }
    // The entry whose whole command is this program with the document.
    for (const TDesktopFile& file : DesktopEntryFiles()) {
        const TDesktopEntry entry = ParseDesktopEntry(ReadSmallFile(file.Path));
        const QString name = TrimText(entry.Name);
        QStringList command;
        QString error;
        if (!entry.Application || entry.Hidden || name.isEmpty()
            || !ExecArguments(entry, file.Path, QStringLiteral("%f"), command, error) || command.size() != 2
            || command[1] != QStringLiteral("%f"))
            continue;
        if (ResolveProgram(command.first()) == path)
            return name;
    }
    return BaseName(path);
}

}  // namespace pelidor
