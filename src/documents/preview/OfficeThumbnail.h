#pragma once
// The picture of an Office or OpenDocument file that the preview shows in place of a preview
// program, which this system does not have: the thumbnail the file carries itself (ODF's
// "Thumbnails/thumbnail.png", Office Open XML's "docProps/thumbnail.*"), else the one the
// desktop made for it in the freedesktop thumbnail cache, taken only when its recorded
// modification time is the file's.

#include <QImage>
#include <QString>

namespace pelidor {

// Office and OpenDocument extensions (".docx", ".ods" ...), compared without regard to case.
bool IsOfficeDocument(const QString& path);
// The picture stored inside a ZIP package, null when there is none or it does not decode.
QImage EmbeddedThumbnail(const QString& path);
// The desktop's cached thumbnail of the file, null when none is current.
QImage DesktopThumbnail(const QString& path);
// The first of the two; null for other files.
QImage OfficeThumbnail(const QString& path);

}  // namespace pelidor
