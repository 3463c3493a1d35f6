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

}  // namespace

// ---- the programs of a type ------------------------------------------------------------

QList<TAppChoice> ListAppsForExt(const QString& ext)
{
    if (ext.isEmpty())
        return {};
    const QStringList types = TypesOfExt(ext);
    if (types.isEmpty())
        return {};

    // Recommended: the defaults and added associations, most important file first.
    QStringList recommended, others;
    QSet<QString> removed;
    QList<QByteArray> lists;
    for (const QString& file : MimeAppsListFiles())
        lists.append(ReadSmallFile(file));
    for (const QByteArray& list : lists) {
        const QHash<QString, QStringList> gone = ParseAssociations(list, QStringLiteral("Removed Associations"));
        for (const QString& type : types)
            for (const QString& id : gone.value(type))
                removed.insert(id);
    }
    for (const QString& type : types)
        for (const QByteArray& list : lists) {
            AddIds(recommended, ParseAssociations(list, QStringLiteral("Default Applications")).value(type), removed);
            AddIds(recommended, ParseAssociations(list, QStringLiteral("Added Associations")).value(type), removed);
        }
    QList<QHash<QString, QStringList>> caches;
    for (const QString& folder : ApplicationFolders())
        caches.append(ParseAssociations(ReadSmallFile(folder + QStringLiteral("/mimeinfo.cache")), QStringLiteral("MIME Cache")));
    for (const QString& type : types)
        for (const QHash<QString, QStringList>& cache : caches)
            AddIds(others, cache.value(type), removed);
    for (const QString& id : recommended)
        others.removeAll(id);

    QHash<QString, QString> files;
    for (const TDesktopFile& file : DesktopEntryFiles())
        files.insert(file.Id, file.Path);
    QList<TAppChoice> first, second;
    QSet<QString> programs;
    const QStringList handlers = recommended + others;
    for (qsizetype i = 0; i < handlers.size() && i < kMostHandlersLookedAt; ++i) {
        const QString file = files.value(handlers[i]);
        if (file.isEmpty())
            continue;
        const TDesktopEntry entry = ParseDesktopEntry(ReadSmallFile(file));
        if (!entry.Application || entry.Hidden)
            continue;
        const QString program = ResolveProgram(ExecProgramWord(entry.Exec));
        if (program.isEmpty() || programs.contains(program))
            continue;
        programs.insert(program);
        const QString name = TrimText(entry.Name);
        (i < recommended.size() ? first : second).append({name.isEmpty() ? BaseName(program) : name, program});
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
    // Where the system registers programs by file name: the folders of PATH.
    return QStandardPaths::findExecutable(name);
}

QString ProgramDescription(const QString& path)
{
    for (const TDesktopFile& file : DesktopEntryFiles()) {
        const TDesktopEntry entry = ParseDesktopEntry(ReadSmallFile(file.Path));
        const QString name = TrimText(entry.Name);
        if (entry.Application && !entry.Hidden && !name.isEmpty() && ResolveProgram(ExecProgramWord(entry.Exec)) == path)
            return name;
    }
    return BaseName(path);
}

}  // namespace pelidor
