#pragma once
// The desktop's thumbnail cache, read and written by the freedesktop rules: a cached
// picture counts only when its Thumb::URI and Thumb::MTime are the file's, and one above
// the pixel limit (platform/Pictures.h) is refused unread; pictures are written back as
// PNG, mode 0600, under a temporary name then renamed into place. Safe on any thread.

#include <QImage>
#include <QString>

namespace pelidor {

// The file of the desktop's cached thumbnail of the path: the first of normal, large,
// x-large, xx-large that is at least the edge and current (else the largest current one);
// empty when none is.
QString DesktopThumbnailFile(const QString& path, int px);
// Writes the picture into the desktop's cache for the path (the folder that fits its
// size); false when it could not.
bool WriteDesktopThumbnail(const QString& path, const QImage& picture);
// The desktop's thumbnail cache: $XDG_CACHE_HOME/thumbnails, else ~/.cache/thumbnails.
QString ThumbnailCacheFolder();
// The edge of the cache size a picture of that edge is kept in (128, 256, 512 or 1024).
int DesktopCacheEdge(int edge);

}  // namespace pelidor
