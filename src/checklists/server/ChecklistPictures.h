#pragma once
// Pictures of checklist steps. A step lists picture names; each picture is a file in the
// pictures folder on this computer: "checklist-images" in the local data folder when the
// checklists live on the server, else "Checklists" beside the profile file. With server
// checklists every new picture is sent to the server, and pictures that others added are
// fetched from it.
//
// A picture name is a GUID in lower case without braces followed by ".jpg" or ".png"
// as this program makes them (".jpeg", ".bmp", ".gif" are read too). Names arrive from
// the server and from shared checklists: any other name (a folder part, "..", another
// extension) is refused and never becomes a path.
//
// The jobs run on threads of their own (counted as background work) and hand their
// outcome to the UI thread through TImageDone or TPictureDone unless the caller's alive token has been
// killed meanwhile (no token: always delivered). Every file is written under a temporary
// name and renamed into place; a download arrives as "<picture>.part" first.

#include "core/Async.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace pelidor {

class IProfileStore;

// path: the picture name after adding, the full file path after StartEnsureImage; empty
// when the job failed. error: empty when it worked; a name with an error means the
// picture is here but could not be sent to the server.
using TImageDone = std::function<void(const QString& path, const QString& error)>;

// The extension, in lower case, is .png, .jpg, .jpeg, .bmp or .gif.
bool IsPictureFile(const QString& fileName);
// The name has the form of this program's picture names (see above).
bool IsPictureName(const QString& name);
// A new GUID in lower case without braces.
QString NewPictureId();
// No store, or a store on the server.
bool IsServerStore(IProfileStore* store);
QString ChecklistPicturesDir(IProfileStore* store);
// The picture's file; empty for a name that IsPictureName refuses.
QString PicturePath(IProfileStore* store, const QString& name);

// Copies (.jpg, .jpeg, .png) or converts (anything else, to PNG) the file into the
// pictures folder under a new name and sends it to a server store. done is required.
void StartAddImageFile(IAlivePtr token, IProfileStore* store, const QString& file, TImageDone done);
// Saves the bitmap as a new PNG picture on the calling thread, then sends it to a server
// store on a thread of its own.
void StartAddImageBitmap(IAlivePtr token, IProfileStore* store, const QImage& bitmap, TImageDone done);
// Makes sure the picture is in the pictures folder, fetching it from the server for a
// server store.
void StartEnsureImage(IAlivePtr token, IProfileStore* store, const QString& name, TImageDone done);

// A picture as a view shows it. FetchError: it could not be had (StartEnsureImage's
// errors); ReadError: its file is here but it did not decode or is above the pixel limit
// (platform/Pictures.h). Both empty: Picture holds it.
struct TPictureLoaded {
    QImage Picture;
    QString FetchError;
    QString ReadError;
};
using TPictureDone = std::function<void(const TPictureLoaded& loaded)>;
// As StartEnsureImage, then decodes the picture on the same thread scaled down to fit the
// box (the largest size it is shown at), so that no picture is decoded on the UI thread or
// kept larger than it is ever shown.
void StartLoadImage(IAlivePtr token, IProfileStore* store, const QString& name, QSize box, TPictureDone done);
// Tests: called on the thread that decodes a picture, with its path; empty: none.
void SetPictureReadWatch(std::function<void(const QString& path)> watch);

// The picture on the clipboard, or none. UI thread.
std::optional<QImage> ClipboardBitmap();

}  // namespace pelidor
