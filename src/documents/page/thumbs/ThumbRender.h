#pragma once
// How the thumbnail worker makes one picture (Thumbs.h), all of it off the UI thread and
// as a QImage: a picture file read at the cache's size by the quickest way its kind allows
// (ThumbSource.h; turned as its orientation says, scaled to fit the edge), the first page
// of a PDF through the preview's PDF module, the picture an Office or OpenDocument file
// carries, else a thumbnail the desktop already made for the file; for a large icon the
// type's icon from the icon theme.
//
// Pictures and PDF pages made here are written back to the desktop's thumbnail cache
// (DesktopThumbCache.h) so that the file manager uses them too.

#include "documents/page/thumbs/DesktopThumbCache.h"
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

}  // namespace pelidor
