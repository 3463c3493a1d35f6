/*
 * Reads the desktop's program entries and association lists, and turns an entry's command line
 * into an argument list that can be started. A launch passes through fixed stages: the file's
 * bytes become a TDesktopEntry, its Exec text is split into words, the field codes in those words
 * are expanded, and the first word is looked up on disk. Splitting comes before expansion, so
 * blanks or quotes in a document's path cannot change where words begin and end. A stage that
 * fails leaves its output list empty and hands a text fragment up, which DesktopEntryLaunch wraps
 * into its own message. The functions share no mutable state, so they need no set-up call.
 */
#include "documents/open/DesktopEntries.h"

#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

#include <QDir>
#include <QDirIterator>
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
        // A backslash that is the last character has nothing to escape and stays in the text.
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
        // An unknown escape keeps its backslash. SplitExecLine depends on this: \" and \$ must
        // reach it intact, because they belong to the quoting rules it applies after this pass.
        default:
            out += u'\\';
            out += next;
        }
    }
    return out;
}

// Words of an Exec line are separated by blanks.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The characters a bare word of an Exec line may not hold.
bool IsReserved(QChar c)
{
    // SplitExecLine handles both quote marks and the backslash before it asks here, so for that
    // caller this decides only the remaining characters.
    return QStringView(u"\"'\\><~|&;$*?#()`\n").contains(c);
}

// The keys a localised value is looked for under, best first: "lang_COUNTRY@MODIFIER",
// "lang_COUNTRY", "lang@MODIFIER", "lang" of a locale "lang_COUNTRY.ENCODING@MODIFIER".
QStringList LocaleForms(const QString& locale)
{
    QString rest = locale;
    QString modifier, country;
    // The modifier is cut off first, since truncating at the dot would lose it. "de_AT.UTF-8@euro"
    // gives modifier "euro", then "de_AT", then country "AT" and language "de"; the forms are
    // de_AT@euro, de_AT, de@euro, de.
    if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
        modifier = rest.mid(at + 1);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0)
        rest.truncate(dot);
    if (const qsizetype bar = rest.indexOf(u'_'); bar >= 0) {
        country = rest.mid(bar + 1);
        rest.truncate(bar);
    }
    const QString& lang = rest;
    // These locales mean untranslated text, so no localised key is tried. "C.UTF-8" ends here too,
    // as its encoding is already gone.
    if (lang.isEmpty() || lang == u"C" || lang == u"POSIX")
        return {};
    QStringList forms;
    if (!country.isEmpty() && !modifier.isEmpty())
        forms << lang + u'_' + country + u'@' + modifier;
    if (!country.isEmpty())
        forms << lang + u'_' + country;
    if (!modifier.isEmpty())
        forms << lang + u'@' + modifier;
    forms << lang;
    return forms;
}

// A colon-separated list of folders from the environment, or the default list.
QStringList FolderList(const char* name, const QString& fallback)
{
    QString value = Env::Variable(name);
    // A variable that is set but blank counts as unset. The default does not step in when the
    // value holds only relative folders; those are dropped below and the list comes back empty.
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
    // Lower-cased because the names become part of file names: "ubuntu:GNOME" leads to
    // ubuntu-mimeapps.list and gnome-mimeapps.list, in that order.
    QStringList names;
    for (const QString& d : Env::Variable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        names.append(AsciiLower(TrimText(d)));
    return names;
}

}  // namespace

TDesktopEntry ParseDesktopEntry(const QByteArray& bytes, const QString& locale)
{
    const IniFile ini = IniFile::FromText(QString::fromUtf8(bytes));
    const QString group = QStringLiteral("Desktop Entry");
    const auto read = [&](const QString& key) { return ini.ReadString(group, key, QString()); };
    TDesktopEntry entry;
    entry.Name = UnescapeValue(read(QStringLiteral("Name")));
    // Stands unless one of the localised keys below is found.
    entry.LocalName = entry.Name;
    const QStringList keys = ini.Keys(group);
    for (const QString& form : LocaleForms(locale)) {
        const QString key = QStringLiteral("Name[%1]").arg(form);
        // Looks for the key itself rather than a non-empty value, so a localised name that is
        // present but empty still ends the search.
        if (keys.contains(key)) {
            entry.LocalName = UnescapeValue(read(key));
            break;
        }
    }
    // Kept raw because SplitExecLine resolves the string escapes. Doing it here as well would
    // halve backslashes twice: four stored ones must become two, which the word rules then read as
    // one.
    entry.Exec = read(QStringLiteral("Exec"));
    entry.Icon = UnescapeValue(read(QStringLiteral("Icon")));
    entry.Application = read(QStringLiteral("Type")) == QStringLiteral("Application");
    entry.Link = read(QStringLiteral("Type")) == QStringLiteral("Link");
    if (entry.Link)
        entry.Url = UnescapeValue(read(QStringLiteral("URL")));
    entry.Hidden = read(QStringLiteral("Hidden")) == QStringLiteral("true");
    entry.NoDisplay = read(QStringLiteral("NoDisplay")) == QStringLiteral("true");
    entry.Terminal = read(QStringLiteral("Terminal")) == QStringLiteral("true");
    return entry;
}

TDesktopEntry ParseDesktopEntry(const QByteArray& bytes)
{
    return ParseDesktopEntry(bytes, MessagesLocale());
}

QString MessagesLocale()
{
    // The first variable with a non-blank value wins, so LC_ALL overrides the other two.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = TrimText(Env::Variable(name));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

namespace {

// Whether the text holds %f, %F, %u or %U ("%%" is a plain percent sign).
bool FileCodeInside(QStringView text)
{
    for (qsizetype k = 0; k + 1 < text.size(); ++k) {
        if (text[k] != u'%')
            continue;
        if (QStringView(u"fFuU").contains(text[k + 1]))
            return true;
        // Steps over the second character of the pair, so that in "%%f" the second percent sign is
        // not taken as the start of %f.
        ++k;
    }
    return false;
}

}  // namespace

bool SplitExecLine(const QString& exec, QStringList& words, QString& error)
{
    words.clear();
    error.clear();
    const QString text = UnescapeValue(exec);
    // Each failure goes through here, so a caller never sees the words gathered before the error.
    const auto fail = [&](const QString& why) {
        words.clear();
        error = why;
        return false;
    };
    qsizetype i = 0;
    while (true) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i == text.size())
            break;
        QString word;
        // One word may be built from several pieces: quoted and bare parts are added to the same
        // word until a blank outside quotes. a"b c"d gives the single word "ab cd".
        while (i < text.size() && !IsBlank(text[i])) {
            const QChar c = text[i];
            if (c == u'"') {
                bool closed = false;
                const qsizetype opened = i;
                for (++i; i < text.size(); ++i) {
                    const QChar q = text[i];
                    if (q == u'"') {
                        // Moves past the closing quote; the length of the quoted part is worked
                        // out below from this position.
                        closed = true;
                        ++i;
                        break;
                    }
                    if (q == u'\\') {
                        // The escaped character must exist and be one of the four; otherwise the
                        // line is refused rather than guessed at.
                        if (i + 1 == text.size() || !QStringView(u"\"`$\\").contains(text[i + 1]))
                            return fail(QStringLiteral("a backslash inside quotes escapes only \", `, $ and \\"));
                        word += text[++i];
                    } else if (q == u'`' || q == u'$') {
                        return fail(QStringLiteral("a quoted ") + q + QStringLiteral(" must be escaped"));
                    } else {
                        word += q;
                    }
                }
                if (!closed)
                    return fail(QStringLiteral("a quote is not closed"));
                // A file code inside quotes is no word of its own: the document's name would
                // become part of a longer text (often a shell command, as in sh -c "cat %f").
                // The rules leave its meaning open; only a quoted code that stands alone is
                // taken.
                const QStringView quoted = QStringView(text).mid(opened + 1, i - opened - 2);
                // The part is measured as written, without its quotes. For "%f" it has 2
                // characters and passes; "cat %f" has 6 and is refused. The test has to happen
                // here, because the finished word no longer shows what was quoted.
                if (quoted.size() > 2 && FileCodeInside(quoted))
                    return fail(QStringLiteral("a file's field code stands inside quotes with other text"));
            } else if (c == u'\'') {
                // Single quotes, as the desktops read them (as a shell would): everything up
                // to the next one stands for itself. A field code there would put the
                // document into the quoted text (often a shell command), so only "%%" may
                // stand there.
                const qsizetype close = text.indexOf(u'\'', i + 1);
                if (close < 0)
                    return fail(QStringLiteral("a single quote is not closed"));
                const QStringView quoted = QStringView(text).mid(i + 1, close - i - 1);
                for (qsizetype k = 0; k < quoted.size(); ++k) {
                    if (quoted[k] != u'%')
                        continue;
                    // A percent sign passes only as the first of a "%%" pair. Both characters stay
                    // in the word, and ExpandExec later turns them into one.
                    if (k + 1 == quoted.size() || quoted[k + 1] != u'%')
                        return fail(QStringLiteral("a field code stands inside single quotes"));
                    ++k;
                }
                word += quoted;
                i = close + 1;
            } else if (c == u'\\') {
                // Outside quotes a backslash takes the next character as it is, as the
                // desktops read the command lines that Wine writes ("C:\\windows").
                if (i + 1 == text.size())
                    return fail(QStringLiteral("a backslash ends the line"));
                word += text[i + 1];
                i += 2;
            } else if (IsReserved(c)) {
                return fail(QStringLiteral("the character ") + (c == u'\n' ? QStringLiteral("newline") : QString(c))
                            + QStringLiteral(" must be quoted"));
            } else {
                word += c;
                ++i;
            }
        }
        // An empty pair of quotes arrives here as an empty word and is kept as an argument; only
        // the program word may not be empty.
        words.append(word);
    }
    if (words.isEmpty() || words.first().isEmpty())
        return fail(QStringLiteral("it names no program"));
    // A leading assignment such as FOO=1 would otherwise be taken for the program. "env FOO=1
    // tool" passes, since only the first word is tested.
    if (words.first().contains(u'='))
        return fail(QStringLiteral("the program's name holds \"=\""));
    return true;
}

namespace {

// withFile: the file codes give the document and one of them is needed; else they give
// nothing.
bool ExpandExec(const TDesktopEntry& entry, const QString& entryFile, const QString& document, bool withFile,
                QStringList& arguments, QString& error)
{
    // Emptied before the split, so that a line that cannot be split also leaves no arguments
    // behind.
    arguments.clear();
    QStringList words;
    if (!SplitExecLine(entry.Exec, words, error))
        return false;
    const auto fail = [&](const QString& why) {
        arguments.clear();
        error = why;
        return false;
    };
    // Counted over the whole line, not for each word, because the line may name the document only
    // once.
    int fileCodes = 0;
    for (const QString& word : std::as_const(words)) {
        // Handled before the character loop because this one word becomes two arguments, or none
        // without an icon. Inside a longer word the code is refused below.
        if (word == QStringLiteral("%i")) {
            if (!entry.Icon.isEmpty())
                arguments << QStringLiteral("--icon") << entry.Icon;
            continue;
        }
        QString out;
        // Stays true while a word has yielded nothing but codes that are dropped. It starts false
        // for an empty word, so a quoted "" survives as an empty argument.
        bool onlyDeprecated = !word.isEmpty();
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i] != u'%') {
                out += word[i];
                onlyDeprecated = false;
                continue;
            }
            if (i + 1 == word.size())
                return fail(QStringLiteral("a \"%\" ends a word"));
            const char16_t code = word[++i].unicode();
            switch (code) {
            case u'F':
            case u'U':
                if (word.size() != 2)
                    return fail(QStringLiteral("%") + QChar(code) + QStringLiteral(" must be a word of its own"));
                [[fallthrough]];
            case u'f':
            case u'u':
                // Counts before looking at withFile, so a line with two file codes is refused with
                // or without a document.
                if (++fileCodes > 1)
                    return fail(QStringLiteral("the line has more than one of %f, %F, %u, %U"));
                // This continues the character loop and skips the reset of onlyDeprecated below. A
                // lone %f therefore vanishes, while "--file=%f" becomes "--file=".
                if (!withFile)
                    continue;
                out += document;
                break;
            case u'c': out += entry.LocalName; break;
            case u'k': out += entryFile; break;
            case u'%': out += u'%'; break;
            case u'd':
            case u'D':
            case u'n':
            case u'N':
            case u'v':
            case u'm': continue;  // deprecated: nothing
            case u'i': return fail(QStringLiteral("%i must be a word of its own"));
            default: return fail(QStringLiteral("%") + QChar(code) + QStringLiteral(" is no field code"));
            }
            onlyDeprecated = false;
        }
        // Drops a word such as "%d", but keeps "%c" as an empty argument when the entry has no
        // name, because %c clears the flag.
        if (!(onlyDeprecated && out.isEmpty()))
            arguments.append(out);
    }
    // A program whose line takes no file would start without the document (and report
    // it opened) or, given it anyway, might run the document as a command.
    if (withFile && fileCodes == 0)
        return fail(QStringLiteral("the command line takes no file"));
    // The program word must come through expansion unchanged. This keeps a line starting with %f
    // from running the document as the program; it also refuses "tool%%", which would turn into
    // "tool%".
    if (arguments.isEmpty() || arguments.first() != words.first())
        return fail(QStringLiteral("the program's name holds a field code"));
    return true;
}

}  // namespace

bool ExecArguments(const TDesktopEntry& entry, const QString& entryFile, const QString& document,
                   QStringList& arguments, QString& error)
{
    return ExpandExec(entry, entryFile, document, true, arguments, error);
}

bool ExecLaunchArguments(const TDesktopEntry& entry, const QString& entryFile, QStringList& arguments,
                         QString& error)
{
    return ExpandExec(entry, entryFile, QString(), false, arguments, error);
}

QString ResolveProgram(const QString& word)
{
    if (word.isEmpty())
        return {};
    if (word.contains(u'/')) {
        const QFileInfo info(word);
        // A relative path such as "bin/tool" gives an empty result, so the answer does not depend
        // on the current folder.
        return info.isAbsolute() && info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(word);
}

bool IsDesktopEntryFile(const QString& path)
{
    return path.endsWith(QStringLiteral(".desktop"));
}

QString DesktopEntryLaunch(const QString& entryFile, const QString& document, QStringList& arguments)
{
    arguments.clear();
    const QByteArray bytes = ReadSmallFile(entryFile);
    // An empty file ends here as well, since ReadSmallFile gives the same empty result for it as
    // for one it cannot read.
    if (bytes.isEmpty())
        return QStringLiteral("its program entry %1 cannot be read").arg(entryFile);
    const TDesktopEntry entry = ParseDesktopEntry(bytes);
    // NoDisplay is not tested: an entry kept out of menus can still open a document.
    if (!entry.Application || entry.Hidden)
        return QStringLiteral("%1 names no program").arg(entryFile);
    if (entry.Terminal)
        return QStringLiteral("the program runs in a terminal window, and none is started from here");
    QString error;
    if (!ExecArguments(entry, entryFile, document, arguments, error))
        return QStringLiteral("its command line in %1 is not valid: %2").arg(entryFile, error);
    const QString program = ResolveProgram(arguments.first());
    if (program.isEmpty()) {
        // The word is copied before the list is cleared, as the message still needs it.
        const QString word = arguments.first();
        arguments.clear();
        return QStringLiteral("its program %1 is not installed").arg(word);
    }
    arguments.first() = program;
    return {};
}

QHash<QString, QStringList> ParseAssociations(const QByteArray& bytes, const QString& group)
{
    const IniFile ini = IniFile::FromText(QString::fromUtf8(bytes));
    QHash<QString, QStringList> lists;
    for (const QString& type : ini.Keys(group)) {
        // Types that differ only in case share one list. The reference into the hash stays valid
        // because nothing is inserted until the next key.
        QStringList& ids = lists[AsciiLower(type)];
        for (const QString& id : ini.ReadString(group, type, QString()).split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = TrimText(id);
            // A repeated id keeps its first place, so "a.desktop;b.desktop;a.desktop" gives
            // a.desktop, b.desktop.
            if (!trimmed.isEmpty() && !ids.contains(trimmed))
                ids.append(trimmed);
        }
    }
    return lists;
}

QStringList ApplicationFolders()
{
    // The user's own folder comes first; DesktopEntryFiles relies on this order to let its entries
    // replace system ones.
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
    // The paths are built without checking that they exist. With the default folder lists there
    // are 5 folders (two for configuration, three for applications), so two current desktops give
    // 5 x 3 = 15 paths.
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
        // The iterator promises no order. Sorting settles which file wins when two in one folder
        // give the same id: "a-b.desktop" sorts before "a/b.desktop", as "-" comes before "/".
        paths.sort();
        for (const QString& path : paths) {
            const QString id = root.relativeFilePath(path).replace(u'/', u'-');
            // Entries are not parsed here, so one marked Hidden in an earlier folder still takes
            // its id and masks the same id further down.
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
    return ReadRegularFile(path, kMaxDatabaseFile);
}

}  // namespace pelidor
