#include "documents/open/DesktopEntries.h"

#include "platform/Env.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace pelidor {

namespace {

constexpr qint64 kMaxDatabaseFile = 1024 * 1024;

// The escapes of a desktop entry's string values.
QString UnescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case u's': out += u' '; break;
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        case u'\\': out += u'\\'; break;
        default:
            out += u'\\';
            out += next;
        }
    }
    return out;
}

// A colon-separated list of folders from the environment, or the default list.
QStringList FolderList(const char* name, const QString& fallback)
{
    QString value = Env::Variable(name);
    if (TrimText(value).isEmpty())
        value = fallback;
    QStringList folders;
    for (const QString& f : value.split(u':', Qt::SkipEmptyParts))
        if (f.startsWith(u'/'))
            folders.append(f);
    return folders;
}

QStringList CurrentDesktops()
{
    QStringList names;
    for (const QString& d : Env::Variable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        names.append(AsciiLower(TrimText(d)));
    return names;
}

}  // namespace

TDesktopEntry ParseDesktopEntry(const QByteArray& bytes)
{
    const IniFile ini = IniFile::FromText(QString::fromUtf8(bytes));
    const QString group = QStringLiteral("Desktop Entry");
    TDesktopEntry entry;
    entry.Name = UnescapeValue(ini.ReadString(group, QStringLiteral("Name"), QString()));
    entry.Exec = ini.ReadString(group, QStringLiteral("Exec"), QString());
    entry.Application = ini.ReadString(group, QStringLiteral("Type"), QString()) == QStringLiteral("Application");
    entry.Hidden = ini.ReadString(group, QStringLiteral("Hidden"), QString()) == QStringLiteral("true");
    return entry;
}

QString ExecProgramWord(const QString& exec)
{
    const QString text = UnescapeValue(exec);
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    QString word;
    if (i < text.size() && text[i] == u'"') {
        for (++i; i < text.size() && text[i] != u'"'; ++i) {
            if (text[i] == u'\\' && i + 1 < text.size())
                ++i;
            word += text[i];
        }
        return i < text.size() ? word : QString();  // an unclosed quote names nothing
    }
    while (i < text.size() && text[i] != u' ' && text[i] != u'\t' && text[i] != u'\n')
        word += text[i++];
    return word;
}

QString ResolveProgram(const QString& word)
{
    if (word.isEmpty())
        return {};
    if (word.contains(u'/')) {
        const QFileInfo info(word);
        return info.isAbsolute() && info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(word);
}

QHash<QString, QStringList> ParseAssociations(const QByteArray& bytes, const QString& group)
{
    const IniFile ini = IniFile::FromText(QString::fromUtf8(bytes));
    QHash<QString, QStringList> lists;
    for (const QString& type : ini.Keys(group)) {
        QStringList& ids = lists[AsciiLower(type)];
        for (const QString& id : ini.ReadString(group, type, QString()).split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = TrimText(id);
            if (!trimmed.isEmpty() && !ids.contains(trimmed))
                ids.append(trimmed);
        }
    }
    return lists;
}

QStringList ApplicationFolders()
{
    QStringList folders{Env::DataRoot() + QStringLiteral("/applications")};
    for (const QString& d : FolderList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        folders.append(d + QStringLiteral("/applications"));
    return folders;
}

QStringList MimeAppsListFiles()
{
    QStringList folders{Env::ConfigRoot()};
    folders += FolderList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    folders += ApplicationFolders();
    const QStringList desktops = CurrentDesktops();
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            files.append(folder + u'/' + desktop + QStringLiteral("-mimeapps.list"));
        files.append(folder + QStringLiteral("/mimeapps.list"));
    }
    return files;
}

QList<TDesktopFile> DesktopEntryFiles()
{
    QList<TDesktopFile> files;
    QSet<QString> ids;
    for (const QString& folder : ApplicationFolders()) {
        const QDir root(folder);
        QStringList paths;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(it.next());
        paths.sort();
        for (const QString& path : paths) {
            const QString id = root.relativeFilePath(path).replace(u'/', u'-');
            if (!ids.contains(id)) {
                ids.insert(id);
                files.append({id, path});
            }
        }
    }
    return files;
}

QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDatabaseFile)
        return {};
    return file.read(kMaxDatabaseFile);
}

}  // namespace pelidor
