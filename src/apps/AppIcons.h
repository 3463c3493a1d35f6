#pragma once
// The pictures of programs, as the desktop's menus show them: the icon that a program's
// desktop entry names, looked up by the freedesktop Icon Theme rules and read at the size
// it is drawn.
//
// An icon name is looked up in the desktop's icon theme, then in the themes it inherits
// from (each once), then in "hicolor", and last as a plain file in the fallback folders
// (/usr/share/pixmaps); within a theme, a folder made for the size wins, else the folder
// nearest to it. An entry's Icon that is an absolute path names the file itself. Only the
// file types this program can read are looked at (PNG and XPM, SVG when its reader is
// there). Everything here reads the disk: it runs off the UI thread; TIconThemes is made
// on the UI thread (where Qt says which theme the desktop uses) and then read-only, so a
// worker may use a copy. A theme's index.theme is read once per TIconLookup.

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

namespace pelidor {

// Where icons are: the theme the desktop uses, the folders that hold themes, the
// fallback folders, and the picture types there is a reader for.
struct TIconThemes {
    QString Theme;              // the desktop's theme ("Adwaita", "breeze"); empty: hicolor alone
    QStringList BaseFolders;    // ~/.icons, each $XDG_DATA_DIRS/icons, in order
    QStringList Fallback;       // /usr/share/pixmaps
    QStringList Extensions;     // "png", "svg", "xpm" as far as they can be read, in that order
};
// This desktop's (ask on the UI thread).
TIconThemes DesktopIconThemes();

// One subfolder of a theme, as its index.theme describes it.
struct TIconFolder {
    QString Path;  // relative to the theme's folder ("48x48/apps")
    enum class TType { Fixed, Scalable, Threshold } Type = TType::Threshold;
    int Size = 0;
    int MinSize = 0;
    int MaxSize = 0;
    int Threshold = 2;
    int Scale = 1;
};
struct TIconTheme {
    QList<TIconFolder> Folders;
    QStringList Inherits;
};
// An index.theme's text read by the rules: the [Icon Theme] group's Directories and
// ScaledDirectories (comma-separated) and Inherits, and each folder's group (a folder
// without a group or without a Size is left out). Never raises.
TIconTheme ParseIconTheme(const QByteArray& bytes);

// Finds icon files. Not for use by two threads at once.
class TIconLookup {
public:
    explicit TIconLookup(TIconThemes themes);
    // The file of the icon name at the size (pixels) and scale; empty when none is there.
    // A name with "/" is no theme name: an absolute path is taken when it is a file.
    QString Find(const QString& name, int size, int scale = 1);

private:
    const TIconTheme* Theme(const QString& name);
    QString FindIn(const QString& name, int size, int scale, const QString& theme, QStringList& visited);
    QString LookupIn(const QString& name, int size, int scale, const QString& theme);

    TIconThemes FThemes;
    QHash<QString, std::shared_ptr<TIconTheme>> FRead;  // theme name -> its index (null: none)
};

// The picture of the icon name scaled to fit a square of the edge (pixels); null when
// none is found or it cannot be read.
QImage ReadIcon(TIconLookup& lookup, const QString& name, int edge);

}  // namespace pelidor
