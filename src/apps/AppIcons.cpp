/*
 * Finds the picture file for an icon name in the desktop's icon themes and reads it at the wanted
 * size. DesktopIconThemes gathers the folders, the current theme and the readable formats, and
 * TIconLookup searches with them. Find tries the current theme and its parents, then "hicolor",
 * then the plain pixmap folders. Within a theme LookupIn prefers a folder made for the size and
 * otherwise takes the nearest. Parsed theme indexes stay in FRead, so one lookup object should
 * serve many icons.
 */
#include "apps/AppIcons.h"

#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Pictures.h"

#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QSet>
#include <climits>
#include <cstdlib>

namespace pelidor {

namespace {

// index.theme files of the large themes run to some hundred kilobytes.
constexpr qint64 kMostIndexBytes = 4 << 20;

QStringList CommaList(const QString& text)
{
    QStringList items;
    for (const QString& piece : text.split(u','))
        if (!piece.trimmed().isEmpty())
            items.append(piece.trimmed());
    return items;
}

bool MatchesSize(const TIconFolder& f, int size, int scale)
{
    // A folder drawn for another scale is never an exact match, even if its pixel size would fit;
    // SizeDistance can still choose it.
    if (f.Scale != scale)
        return false;
    switch (f.Type) {
    case TIconFolder::TType::Fixed:
        return f.Size == size;
    case TIconFolder::TType::Scalable:
        return f.MinSize <= size && size <= f.MaxSize;
    case TIconFolder::TType::Threshold:
        // With Size 48 and Threshold 2, sizes 46 to 50 count as exact.
        return f.Size - f.Threshold <= size && size <= f.Size + f.Threshold;
    }
    return false;
}

qint64 SizeDistance(const TIconFolder& f, int size, int scale)
{
    // Distances are in real pixels, size times scale. Size 32 at scale 2 wants 64, so a fixed
    // folder of 48 at scale 1 is 16 away, and a scalable one from 16 to 256 at scale 1 is 0 away.
    const qint64 want = qint64(size) * scale;
    switch (f.Type) {
    case TIconFolder::TType::Fixed:
        return std::llabs(qint64(f.Size) * f.Scale - want);
    case TIconFolder::TType::Scalable:
        if (want < qint64(f.MinSize) * f.Scale)
            return qint64(f.MinSize) * f.Scale - want;
        if (want > qint64(f.MaxSize) * f.Scale)
            return want - qint64(f.MaxSize) * f.Scale;
        return 0;
    case TIconFolder::TType::Threshold:
        if (want < (qint64(f.Size) - f.Threshold) * f.Scale)
            return (qint64(f.Size) - f.Threshold) * f.Scale - want;
        if (want > (qint64(f.Size) + f.Threshold) * f.Scale)
            return want - (qint64(f.Size) + f.Threshold) * f.Scale;
        return 0;
    }
    return LLONG_MAX;
}

}  // namespace

TIconThemes DesktopIconThemes()
{
    TIconThemes themes;
    themes.Theme = QIcon::themeName();
    const QString home = Env::HomeFolder();
    // The order of the base folders is their rank: the user's own come first, so an icon there
    // hides one of the same theme, folder and name in the system's.
    if (!home.isEmpty())
        themes.BaseFolders << home + QStringLiteral("/.icons");
    themes.BaseFolders << Env::DataRoot() + QStringLiteral("/icons");
    QString dirs = Env::Variable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts)) {
        // Relative entries are ignored, as they would depend on the current folder.
        if (!dir.startsWith(u'/'))
            continue;
        if (!themes.BaseFolders.contains(dir + QStringLiteral("/icons")))
            themes.BaseFolders << dir + QStringLiteral("/icons");
        if (!themes.Fallback.contains(dir + QStringLiteral("/pixmaps")))
            themes.Fallback << dir + QStringLiteral("/pixmaps");
    }
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    // Only formats Qt can read here are looked for, so a theme's svg is not chosen when there is
    // no svg reader. The order is also the preference within a folder.
    for (const char* ext : {"png", "svg", "xpm"})
        if (readable.contains(QByteArray(ext)))
            themes.Extensions << QString::fromLatin1(ext);
    return themes;
}

TIconTheme ParseIconTheme(const QByteArray& bytes)
{
    TIconTheme theme;
    const IniFile ini = IniFile::FromText(QString::fromUtf8(bytes));
    const QString head = QStringLiteral("Icon Theme");
    theme.Inherits = CommaList(ini.ReadString(head, QStringLiteral("Inherits"), QString()));
    QStringList folders = CommaList(ini.ReadString(head, QStringLiteral("Directories"), QString()));
    folders += CommaList(ini.ReadString(head, QStringLiteral("ScaledDirectories"), QString()));
    QSet<QString> taken;
    for (const QString& path : std::as_const(folders)) {
        // A folder listed twice counts once, and one without a section of its own has no size to
        // go by.
        if (taken.contains(path) || !ini.SectionExists(path))
            continue;
        taken.insert(path);
        TIconFolder f;
        f.Path = path;
        f.Size = ini.ReadInteger(path, QStringLiteral("Size"), 0);
        // A missing Size reads as 0, and such a folder is dropped.
        if (f.Size <= 0)
            continue;
        f.Scale = std::max(1, ini.ReadInteger(path, QStringLiteral("Scale"), 1));
        // Missing limits fall back to Size, so a scalable folder without them fits just that one
        // size.
        f.MinSize = ini.ReadInteger(path, QStringLiteral("MinSize"), f.Size);
        f.MaxSize = ini.ReadInteger(path, QStringLiteral("MaxSize"), f.Size);
        f.Threshold = ini.ReadInteger(path, QStringLiteral("Threshold"), 2);
        const QString type = ini.ReadString(path, QStringLiteral("Type"), QStringLiteral("Threshold"));
        // A missing or unknown type is handled as Threshold.
        f.Type = type == QStringLiteral("Fixed")      ? TIconFolder::TType::Fixed
                 : type == QStringLiteral("Scalable") ? TIconFolder::TType::Scalable
                                                      : TIconFolder::TType::Threshold;
        theme.Folders.append(f);
    }
    return theme;
}

TIconLookup::TIconLookup(TIconThemes themes) : FThemes(std::move(themes)) {}

// Reads a theme's index once for each lookup object. FindIn keeps the returned pointer while it
// goes through the parents and more themes are inserted; it stays valid because FRead holds the
// theme by shared pointer.
const TIconTheme* TIconLookup::Theme(const QString& name)
{
    auto it = FRead.constFind(name);
    if (it == FRead.constEnd()) {
        std::shared_ptr<TIconTheme> theme;
        // The first base folder that holds the theme's index describes it.
        for (const QString& base : std::as_const(FThemes.BaseFolders)) {
            const QString index = base + u'/' + name + QStringLiteral("/index.theme");
            if (QFileInfo(index).isFile()) {
                theme = std::make_shared<TIconTheme>(ParseIconTheme(ReadRegularFileStart(index, kMostIndexBytes)));
                break;
            }
        }
        // A theme that was not found is stored as null, so the base folders are not searched again
        // for it.
        it = FRead.insert(name, theme);
    }
    return it->get();
}

QString TIconLookup::LookupIn(const QString& name, int size, int scale, const QString& themeName)
{
    const TIconTheme* theme = Theme(themeName);
    if (!theme)
        return {};
    QString closest;
    qint64 least = LLONG_MAX;
    // The first pass returns at once on a file from a folder that fits exactly. The second runs
    // only if there was none, and looks at every folder for the smallest distance.
    for (const bool exact : {true, false}) {
        for (const TIconFolder& f : theme->Folders) {
            if (exact && !MatchesSize(f, size, scale))
                continue;
            const qint64 distance = exact ? 0 : SizeDistance(f, size, scale);
            // Skips the file checks for a folder that cannot improve the result; on a tie the
            // folder listed earlier stays.
            if (!exact && distance >= least)
                continue;
            // The index comes from one base folder, but the icon files of the theme may be spread
            // over all of them.
            for (const QString& base : std::as_const(FThemes.BaseFolders)) {
                for (const QString& ext : std::as_const(FThemes.Extensions)) {
                    const QString file = base + u'/' + themeName + u'/' + f.Path + u'/' + name + u'.' + ext;
                    if (!QFileInfo(file).isFile())
                        continue;
                    if (exact)
                        return file;
                    closest = file;
                    least = distance;
                    break;
                }
                // Before this folder its distance was below least, so equality means a file was
                // just found here and the other base folders need no look.
                if (!exact && least == distance)
                    break;
            }
        }
    }
    return closest;
}

QString TIconLookup::FindIn(const QString& name, int size, int scale, const QString& theme, QStringList& visited)
{
    // A theme that inherits from itself, directly or through others, is looked at once.
    if (theme.isEmpty() || visited.contains(theme) || visited.size() > 32)
        return {};
    // The list is shared by the whole search and never shortened, so a parent reached by two ways
    // is searched once.
    visited << theme;
    const QString file = LookupIn(name, size, scale, theme);
    if (!file.isEmpty())
        return file;
    // Parents are searched depth first in the order listed: the first parent's own parents come
    // before the second parent.
    if (const TIconTheme* index = Theme(theme))
        for (const QString& parent : index->Inherits) {
            const QString found = FindIn(name, size, scale, parent, visited);
            if (!found.isEmpty())
                return found;
        }
    return {};
}

QString TIconLookup::Find(const QString& name, int size, int scale)
{
    const QString icon = name.trimmed();
    if (icon.isEmpty())
        return {};
    // A name with a slash is a path and is never looked up in the themes; it must be absolute and
    // an existing file.
    if (icon.contains(u'/'))
        return icon.startsWith(u'/') && QFileInfo(icon).isFile() ? icon : QString();
    QStringList visited;
    QString file = FindIn(icon, size, scale, FThemes.Theme, visited);
    // Uses the same visited list, so "hicolor" is not searched a second time when the theme
    // already inherits it.
    if (file.isEmpty())
        file = FindIn(icon, size, scale, QStringLiteral("hicolor"), visited);
    if (!file.isEmpty())
        return file;
    // These folders have no sizes, so the first file with the name is taken.
    for (const QString& folder : std::as_const(FThemes.Fallback))
        for (const QString& ext : std::as_const(FThemes.Extensions)) {
            const QString plain = folder + u'/' + icon + u'.' + ext;
            if (QFileInfo(plain).isFile())
                return plain;
        }
    return {};
}

// Gives a null image when the edge is below 1 or no file is found.
QImage ReadIcon(TIconLookup& lookup, const QString& name, int edge)
{
    if (edge < 1)
        return {};
    const QString file = lookup.Find(name, edge);
    if (file.isEmpty())
        return {};
    return ReadPictureFile(file, QSize(edge, edge), nullptr, true);
}

}  // namespace pelidor
