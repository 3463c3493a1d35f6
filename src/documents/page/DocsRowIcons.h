#pragma once
// The icons of files that carry their own on this desktop, for the rows of the Documents
// page: a desktop entry (*.desktop) shows the icon its Icon= key names (a theme name or
// a file), an AppImage shows its picture from the desktop's thumbnail cache, else the
// generic program icon. Nothing here runs the file: an AppImage is never started to
// get its icon.

#include <QPixmap>
#include <QString>

namespace pelidor {

// True for the extensions (".desktop", ".appimage", any case) handled here.
bool HasDesktopOwnIcon(const QString& ext);
// The file of the thumbnail the desktop's cache holds for the path, at least the size
// when there is one that big (else the largest there); empty when there is none or it
// is older than the file (its Thumb::MTime differs).
QString CachedThumbnailFile(const QString& path, int pixels);
// The icon of the file at that size; null when none can be had (the caller then shows
// the icon of the file's type).
QPixmap DesktopOwnIcon(const QString& path, int pixels);

}  // namespace pelidor
