#pragma once
// How the thumbnail worker makes one picture (Thumbs.h), all of it off the UI thread and
// as a QImage: a picture file through the image readers (turned as its orientation says,
// scaled to fit the edge), the first page of a PDF through the preview's PDF module, the
// picture an Office or OpenDocument file carries, else a thumbnail the desktop already made
// for the file; for a large icon the type's icon from the icon theme.
//
// The desktop's thumbnail cache is read and written by the freedesktop rules: a cached
// picture counts only when its Thumb::URI and Thumb::MTime are the file's; pictures and PDF
// pages made here are written back (PNG, mode 0600, a temporary name then a rename) so that
// the file manager uses them too.

#include "documents/page/thumbs/Thumbs.h"

#include <QStringList>

namespace pelidor {

// What the icon lookup needs of the icon theme, read on the UI thread.
struct TIconThemeFolders {
    QStringList Themes;   // the theme, its fallback, then hicolor
    QStringList Folders;  // where themes live
};
TIconThemeFolders CurrentIconThemeFolders();

// The renderer of this system, made on the UI thread.
TThumbRenderer SystemThumbRenderer();

// The parts, for tests.
QImage RenderThumb(const TThumbJob& job, const TIconThemeFolders& icons);
// The file of the desktop's cached thumbnail of the path: the first of normal, large,
// x-large, xx-large that is at least the edge and current (else the largest current one);
// empty when none is.
QString DesktopThumbnailFile(const QString& path, int px);
// Writes the picture into the desktop's cache for the path (the folder that fits its
// size); false when it could not.
bool WriteDesktopThumbnail(const QString& path, const QImage& picture);
// The desktop's thumbnail cache: $XDG_CACHE_HOME/thumbnails, else ~/.cache/thumbnails.
QString ThumbnailCacheFolder();

}  // namespace pelidor
