#pragma once
// The icons of files that carry their own on this desktop, for the rows of the Documents
// page: a desktop entry (*.desktop) shows the icon its Icon= key names (a theme name or
// a file), an AppImage shows its picture from the desktop's thumbnail cache, else the
// generic program icon. Nothing here runs the file: an AppImage is never started to
// get its icon.
//
// Both the entry and the pictures come from outside, so they are read off the UI thread
// (TOwnIconReader) and through the shared picture reader (platform/Pictures.h) at the
// icon's size: a picture above the pixel limit, or a small one that claims a gigabyte,
// gives no icon, and even a large legitimate picture never holds the list. Only the
// theme's icons, which come with the desktop, are looked up on the UI thread.

#include "core/Async.h"

#include <QImage>
#include <QPixmap>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

namespace pelidor {

// True for the extensions (".desktop", ".appimage", any case) handled here.
bool HasDesktopOwnIcon(const QString& ext);

// A file's own icon as read off the UI thread: a picture at the icon's size, else the
// name of a theme icon; neither when the file names none that can be had.
struct TOwnIcon {
    QImage Picture;
    QString ThemeName;
};
// Reads the file's own icon at that size: the desktop entry (its first MiB) and the
// picture file its Icon= key names, or the AppImage's current cached thumbnail. Any thread.
TOwnIcon ReadOwnIcon(const QString& path, int pixels);
// The icon as a pixmap of that size, a theme icon looked up here; null when there is none
// (the caller then shows the icon of the file's type). UI thread.
QPixmap OwnIconPixmap(const TOwnIcon& icon, int pixels);
// Both at once, for the few icons of programs the desktop knows (Open with). UI thread.
QPixmap DesktopOwnIcon(const QString& path, int pixels);

// Reads own icons on a thread of its own, one at a time in the order asked, and hands each
// back to the UI thread while both the owner's alive token and the reader live. A key is
// asked once until its answer has come. Made, used and ended on the UI thread.
class TOwnIconReader {
public:
    using TDone = std::function<void(const QString& key, const QPixmap& icon)>;
    TOwnIconReader(IAlivePtr alive, TDone done);
    ~TOwnIconReader();
    TOwnIconReader(const TOwnIconReader&) = delete;
    TOwnIconReader& operator=(const TOwnIconReader&) = delete;

    // Asks for the file's icon at that size under the key (nothing when it is asked already);
    // `otherwise` is handed back when the file has none of its own.
    void Ask(const QString& key, const QString& path, int pixels, const QPixmap& otherwise);

private:
    struct TQueue;
    void Take(const QString& key, const TOwnIcon& icon, int pixels);

    const IAlivePtr FOwner;
    const IAlivePtr FAlive;  // the reader's own, ended with it
    const TDone FDone;
    const std::shared_ptr<TQueue> FQueue;
    QHash<QString, QPixmap> FAsked;  // key: what stands in when the file has no icon
};

}  // namespace pelidor
