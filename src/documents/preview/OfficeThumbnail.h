#pragma once
// The picture of an Office or OpenDocument file that the preview shows in place of a preview
// program, which this system does not have: the thumbnail the file carries itself (ODF's
// "Thumbnails/thumbnail.png", Office Open XML's "docProps/thumbnail.*"), else the one the
// desktop made for it in the freedesktop thumbnail cache, taken only when its recorded
// modification time is the file's.

#include <QImage>
#include <QSize>
#include <QString>

namespace pelidor {

// Office and OpenDocument extensions (".docx", ".ods" ...), compared without regard to case.
bool IsOfficeDocument(const QString& path);
// The picture stored inside a ZIP package, scaled down to fit the box when one is given;
// null when there is none, it does not decode or it is above the pixel limit
// (platform/Pictures.h).
QImage EmbeddedThumbnail(const QString& path, QSize box = QSize());
// The desktop's cached thumbnail of the file, null when none is current (or it is above
// the pixel limit).
QImage DesktopThumbnail(const QString& path);
// The first of the two; null for other files.
QImage OfficeThumbnail(const QString& path);

}  // namespace pelidor
