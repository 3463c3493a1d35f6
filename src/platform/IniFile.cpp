/*
 * Turns INI text into an ordered list of sections, each an ordered list of lines, and back into
 * text. Loading a file or a text ends in SetText, which rebuilds the list; the reading methods
 * search it from the front, and the writing methods change it in memory only. Nothing reaches the
 * disk until UpdateFile saves what Text produces. Lookups are linear and compare names through
 * SameName, so the first match wins. Sections and lines live in vectors, so a pointer to one is
 * good only until its vector changes.
 */
#include "platform/IniFile.h"
#include "platform/Text.h"

#include "platform/Errors.h"
#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace pelidor {

namespace {


bool SameName(const QString& a, const QString& b)
{
    // Lowering an ASCII letter never changes the length, so unequal lengths settle it. Other
    // letters must match exactly: "KEY" equals "key", but "Ä" differs from "ä".
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AsciiLowerChar(a[i].unicode()) != AsciiLowerChar(b[i].unicode()))
            return false;
    }
    return true;
}

// Removes every character up to U+0020 at both ends.

QString OneLine(const QString& value)
{
    if (!value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString result = value;
    // The pair goes first so that CR LF becomes one blank; replaced singly, "a\r\nb" would end up
    // with two.
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    result.replace(u'\r', u' ');
    result.replace(u'\n', u' ');
    return result;
}

// Refuses names that would not read back as the same key: "a=b" would split at its own '=', " a"
// would lose its blank, and ";a" would become a comment line.
void CheckKeyName(const QString& key)
{
    const QString name = TrimText(key);
    if (name.isEmpty() || name != key || key.contains(u'=') || key.contains(u'\n') || key.contains(u'\r') ||
        key.startsWith(u'[') || key.startsWith(u';') || key.startsWith(u'#'))
        throw Exception(QStringLiteral("The text \"%1\" cannot be used as the name of a setting.").arg(OneLine(key)));
}

// An empty name passes, as it stands for the unnamed section. A ']' inside is allowed too: "[a]b]"
// reads back as "a]b", because SetText strips only the outer brackets.
void CheckSectionName(const QString& section)
{
    if (section.contains(u'\n') || section.contains(u'\r') || TrimText(section) != section)
        throw Exception(QStringLiteral("The text \"%1\" cannot be used as the name of a settings section.")
                            .arg(OneLine(section)));
}


}  // namespace

IniFile::IniFile(const QString& fileName) : FFileName(fileName)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(fileName);
    if (::stat(native.constData(), &info) != 0) {
        // Saved at once, since later calls may overwrite errno. ENOTDIR means that a parent in the
        // path is not a folder, so the file cannot exist either.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return;  // a missing file reads as empty
        throw EFileError(QStringLiteral("The file \"%1\" could not be read: %2.")
                             .arg(fileName, QString::fromLocal8Bit(std::strerror(error))));
    }
    if (S_ISDIR(info.st_mode))
        throw EFileError(QStringLiteral("The file \"%1\" could not be read: it is a folder.").arg(fileName));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("The file \"%1\" could not be read: %2.").arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll reports no failure through its result, so without this check a broken read would
    // pass for a shorter file, and a later UpdateFile would save the loss.
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("The file \"%1\" could not be read: %2.").arg(fileName, file.errorString()));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    SetText(QString::fromUtf8(bytes));
}

IniFile IniFile::FromText(const QString& text)
{
    IniFile ini;
    ini.SetText(text);
    return ini;
}

void IniFile::SetText(const QString& text)
{
    FSections.clear();
    // Points into FSections, which SectionFor may reallocate; it stays valid because every such
    // call here assigns it anew.
    Section* current = nullptr;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QString line = TrimText(QStringView(text).mid(pos, end - pos));
        pos = end;
        // Steps over the line end, taking CR LF as one: in "a=1\r\nb=2" the first line ends at 3
        // and the next starts at 5.
        if (pos < size)
            pos += (text[pos] == u'\r' && pos + 1 < size && text[pos + 1] == u'\n') ? 2 : 1;
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            current = &SectionFor(TrimText(QStringView(line).mid(1, line.size() - 2)));
            continue;
        }
        if (!current)
            current = &SectionFor(QString());
        // Comment lines, lines without '=' and lines with an empty name are kept as they are.
        Line entry{QString(), line};
        const qsizetype equals = line.indexOf(u'=');
        // Above 0 rather than -1, so "=x" stays a plain line. "a=b=c" gives the key "a" and the
        // value "b=c".
        if (!line.startsWith(u';') && !line.startsWith(u'#') && equals > 0) {
            const QString key = TrimText(QStringView(line).left(equals));
            if (!key.isEmpty())
                entry = Line{key, TrimText(QStringView(line).mid(equals + 1))};
        }
        current->Lines.push_back(std::move(entry));
    }
}

QString IniFile::Text() const
{
    QString text;
    bool first = true;
    for (const Section& section : FSections) {
        // The unnamed section can be left without lines, for instance after DeleteKey; writing it
        // would put a stray blank line at the top. A named section without lines still gets its
        // header.
        if (section.Name.isEmpty() && section.Lines.empty())
            continue;
        if (!first)
            text += u'\n';
        first = false;
        if (!section.Name.isEmpty())
            text += QLatin1Char('[') + section.Name + QLatin1String("]\n");
        for (const Line& line : section.Lines) {
            if (line.Key.isEmpty())
                text += line.Value + u'\n';
            else
                text += line.Key + u'=' + line.Value + u'\n';
        }
    }
    return text;
}

void IniFile::UpdateFile() const
{
    if (FFileName.isEmpty())
        throw EFileError(QStringLiteral("The settings text has no file to be written to."));
    QString reason;
    if (!SaveFileSafely(FFileName, Text().toUtf8(), &reason))
        throw EFileError(QStringLiteral("The file \"%1\" could not be written: %2.").arg(FFileName, reason));
}

const IniFile::Section* IniFile::FindSection(const QString& name) const
{
    for (const Section& section : FSections) {
        if (SameName(section.Name, name))
            return &section;
    }
    return nullptr;
}

IniFile::Section* IniFile::FindSection(const QString& name)
{
    // as_const picks the const overload; without it this method would call itself forever. Casting
    // const away is sound because this object is not const.
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

// Finds the section or creates it, so only loading and writing use it; readers call FindSection
// and add nothing. The reference holds until a section is added or removed.
IniFile::Section& IniFile::SectionFor(const QString& name)
{
    if (Section* found = FindSection(name))
        return *found;
    Section section;
    section.Name = name;
    // The unnamed section has no header, so it must come first.
    if (name.isEmpty())
        return *FSections.insert(FSections.begin(), std::move(section));
    FSections.push_back(std::move(section));
    return FSections.back();
}

const IniFile::Line* IniFile::FindLine(const Section& section, const QString& key)
{
    // Plain lines have an empty Key, so an empty name must never match, or WriteString could
    // overwrite a comment.
    if (key.isEmpty())
        return nullptr;
    for (const Line& line : section.Lines) {
        if (!line.Key.isEmpty() && SameName(line.Key, key))
            return &line;
    }
    return nullptr;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Section* s = FindSection(section);
    const Line* line = s ? FindLine(*s, key) : nullptr;
    // A key present with nothing after '=' gives an empty text, not the default.
    return line ? line->Value : defaultValue;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const Section* s = FindSection(section);
    const Line* line = s ? FindLine(*s, key) : nullptr;
    int value = 0;
    if (line && TextToInt32(TrimText(line->Value), value))
        return value;
    return defaultValue;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // The default travels as 1 or 0, so it comes back unchanged when the key is missing or its
    // value is no integer: "yes" with a default of false gives false, "-1" gives true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Both checks come before SectionFor, so a refused name leaves no empty section behind.
    CheckSectionName(section);
    CheckKeyName(key);
    Section& s = SectionFor(section);
    const QString stored = TrimText(OneLine(value));
    if (Line* line = const_cast<Line*>(FindLine(s, key))) {
        // Only the value changes; the key keeps its place and the spelling it already had.
        line->Value = stored;
        return;
    }
    s.Lines.push_back(Line{key, stored});
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::DeleteKey(const QString& section, const QString& key)
{
    Section* s = FindSection(section);
    if (!s || key.isEmpty())
        return;
    // All duplicates go at once; removing just the first would let the next one's value show
    // through.
    std::erase_if(s->Lines, [&](const Line& line) { return !line.Key.isEmpty() && SameName(line.Key, key); });
}

void IniFile::EraseSection(const QString& section)
{
    // Takes the section's comment lines along; with an empty name, everything before the first
    // header goes.
    std::erase_if(FSections, [&](const Section& s) { return SameName(s.Name, section); });
}

bool IniFile::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const
{
    const Section* s = FindSection(section);
    return s && FindLine(*s, key);
}

QStringList IniFile::Sections() const
{
    QStringList names;
    for (const Section& section : FSections) {
        // An unnamed section without lines is left out here, although SectionExists still finds
        // it.
        if (!section.Name.isEmpty() || !section.Lines.empty())
            names << section.Name;
    }
    return names;
}

QStringList IniFile::Keys(const QString& section) const
{
    QStringList keys;
    const Section* s = FindSection(section);
    if (!s)
        return keys;
    for (const Line& line : s->Lines) {
        if (line.Key.isEmpty())
            continue;
        bool seen = false;
        // Duplicates are matched without regard to ASCII case, and the first spelling is listed:
        // "Size" followed by "size" gives "Size" alone.
        for (const QString& k : keys)
            seen = seen || SameName(k, line.Key);
        if (!seen)
            keys << line.Key;
    }
    return keys;
}

}  // namespace pelidor
