/*
 * Stores, fetches and decodes the pictures of checklist steps. The Start functions take what they
 * need from the store on the calling thread, so their jobs hold paths and a flag but never the
 * store itself. A job turns failures into error text and hands its outcome to the UI thread under
 * the caller's token. Adding writes the local file first and uploads it afterwards, so a failed
 * upload still leaves a usable picture. The read watch is the one piece of state shared between
 * threads, and gWatchLock guards it.
 */
#include "checklists/server/ChecklistPictures.h"

#include "checklists/server/ChecklistRuns.h"
#include "core/Api.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/ProfileStores.h"
#include "platform/Pictures.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <mutex>

namespace pelidor {

namespace {

// Carries an outcome to the UI thread; a missing done is tolerated there, so the job need not test
// it.
void Answer(const IAlivePtr& token, const TImageDone& done, const QString& path, const QString& error)
{
    DeliverToUi(token, [done, path, error]() {
        if (done)
            done(path, error);
    });
}

QString ErrorText(const std::exception& e)
{
    const QString text = ExceptionMessage(e);
    // An empty error means success to the receivers, so an exception without a message must still
    // give some text: its class name.
    return text.isEmpty() ? ExceptionClassName(e) : text;
}

QString AddedHereText(const QString& uploadError)
{
    return QStringLiteral("the picture is on this computer but could not be sent to the server (") + uploadError +
           QStringLiteral("); others will not see it until it is added again");
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

void MakeFolder(const QString& folder)
{
    // mkpath also succeeds when the folder is already there, so this can be called before every
    // write.
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("The folder %1 could not be created.").arg(Native(folder)));
}

void CommitOrRaise(QSaveFile& file, const QString& target)
{
    if (!file.commit())
        throw EFileError(QStringLiteral("The picture %1 could not be written: %2.").arg(Native(target), file.errorString()));
}

// Copies the file's bytes to the target under a temporary name, then renames it into place.
void CopyPicture(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("The file %1 could not be opened: %2.").arg(Native(source), in.errorString()));
    // The target changes only at commit. Each throw below destroys the uncommitted QSaveFile,
    // which discards its temporary file and leaves nothing under the picture's name.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("The picture %1 could not be created: %2.").arg(Native(target), out.errorString()));
    QByteArray chunk;
    // Reads pieces of 65536 bytes, so a large picture is never held in memory whole. An empty
    // piece means either the end of the file or a failed read.
    while (!(chunk = in.read(1 << 16)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            throw EFileError(QStringLiteral("The picture %1 could not be written: %2.").arg(Native(target), out.errorString()));
    }
    // Tells a failed read from the end of the file. It must come before the commit, or a picture
    // cut short would be put in place as if it were complete.
    if (in.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("The file %1 could not be read: %2.").arg(Native(source), in.errorString()));
    CommitOrRaise(out, target);
}

void SavePng(const QImage& image, const QString& target)
{
    if (image.isNull())
        throw EFileError(QStringLiteral("There is no picture to save as %1.").arg(Native(target)));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("The picture %1 could not be created: %2.").arg(Native(target), out.errorString()));
    if (!image.save(&out, "PNG"))
        throw EFileError(QStringLiteral("The picture %1 could not be written as PNG.").arg(Native(target)));
    CommitOrRaise(out, target);
}

// Returns the failure as text and does not throw, because the picture is already saved here and
// its name must still reach the caller. Empty stands for both a finished upload and a store that
// needs none.
QString UploadIfServer(bool serverStore, const QString& name, const QString& file)
{
    if (!serverStore)
        return {};
    try {
        const auto api = ServerApi();
        api->UploadChecklistFile(name, file);
        return {};
    } catch (const std::exception& e) {
        return ErrorText(e);
    } catch (...) {
        return QStringLiteral("The picture could not be sent for an unknown reason.");
    }
}

QString RefusedNameText(const QString& name)
{
    return QStringLiteral("the picture name \"%1\" is not one this program gives pictures, so it is not used").arg(name);
}

// Makes sure the picture's file is in the folder, fetching it for a server store; the
// error, or empty when the file is there. On the job's thread.
QString EnsureHere(bool serverStore, const QString& folder, const QString& path, const QString& name)
{
    // A file already in the folder is used as it is, with no call to the server. This also lets
    // pictures fetched earlier be shown while the server cannot be reached.
    if (QFileInfo::exists(path))
        return {};
    if (!serverStore)
        return QStringLiteral("the picture is not in ") + Native(folder) + QStringLiteral(" (not synced here yet?)");
    QString error;
    try {
        // Inside the try, so that a folder that cannot be made is reported the same way as a
        // failed download.
        MakeFolder(folder);
        const auto api = ServerApi();
        api->DownloadChecklistFile(name, path);
    } catch (const std::exception& e) {
        error = ErrorText(e);
    } catch (...) {
        error = QStringLiteral("The picture could not be loaded for an unknown reason.");
    }
    if (!error.isEmpty())
        QFile::remove(path + QStringLiteral(".part"));  // nothing of a failed download stays
    return error;
}

std::mutex gWatchLock;
std::function<void(const QString&)> gReadWatch;

void WatchRead(const QString& path)
{
    // The watch runs with the lock held, so it must not call SetPictureReadWatch itself. In
    // return, a watch that has been replaced is no longer running once that call returns.
    std::lock_guard lock(gWatchLock);
    if (gReadWatch)
        gReadWatch(path);
}

}  // namespace

bool IsPictureFile(const QString& fileName)
{
    static const QStringList kExtensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                            QStringLiteral("bmp"), QStringLiteral("gif")};
    // Judges by the last extension alone, not by the content: "Photo.JPG" passes, "photo.png.txt"
    // does not.
    return kExtensions.contains(QFileInfo(fileName).suffix().toLower());
}

bool IsPictureName(const QString& name)
{
    // The pattern must cover the whole name. Without the anchors "../x/" followed by a proper name
    // would match on its tail and lead out of the pictures folder.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        R"([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.(png|jpg|jpeg|bmp|gif))")));
    return re.match(name).hasMatch();
}

QString NewPictureId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

bool IsServerStore(IProfileStore* store)
{
    // The null test comes first, and ChecklistPicturesDir relies on it: past its own check of this
    // function the store is known to exist, so it can ask Where.
    return !store || store->OnServer();
}

QString ChecklistPicturesDir(IProfileStore* store)
{
    if (IsServerStore(store))
        return LocalDataFolder() + QStringLiteral("/checklist-images");
    return QFileInfo(store->Where()).absolutePath() + QStringLiteral("/Checklists");
}

QString PicturePath(IProfileStore* store, const QString& name)
{
    if (!IsPictureName(name))
        return {};
    return ChecklistPicturesDir(store) + QLatin1Char('/') + name;
}

void StartAddImageFile(IAlivePtr token, IProfileStore* store, const QString& file, TImageDone done)
{
    // Both values are read before the thread starts, so the store may go away while the job runs.
    const bool serverStore = IsServerStore(store);
    const QString folder = ChecklistPicturesDir(store);
    RunOnThread(QStringLiteral("Checklists"), [token = std::move(token), done = std::move(done), serverStore, folder,
                                               file]() {
        QString name;
        QString error;
        try {
            // The extension picks the branch. "Photo.JPEG" is copied byte for byte as a new
            // ".jpg", while "scan.bmp" is decoded and saved as ".png".
            const QString ext = QFileInfo(file).suffix().toLower();
            MakeFolder(folder);
            if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
                name = NewPictureId() + QStringLiteral(".jpg");
                CopyPicture(file, folder + QLatin1Char('/') + name);
            } else if (ext == QLatin1String("png")) {
                name = NewPictureId() + QStringLiteral(".png");
                CopyPicture(file, folder + QLatin1Char('/') + name);
            } else {
                QImageReader reader(file);
                // A single read takes one image, so an animated GIF is kept as its first frame.
                const QImage image = reader.read();
                if (image.isNull())
                    throw EFileError(QStringLiteral("The file %1 could not be read as a picture: %2.")
                                         .arg(Native(file), reader.errorString()));
                name = NewPictureId() + QStringLiteral(".png");
                SavePng(image, folder + QLatin1Char('/') + name);
            }
        } catch (const std::exception& e) {
            // The empty name tells the caller that nothing was added, and the return keeps the
            // upload from running without a picture.
            Answer(token, done, QString(), ErrorText(e));
            return;
        }
        // Runs after the try block, since a failure from here on no longer undoes the adding: the
        // name is delivered together with the error.
        const QString upload = UploadIfServer(serverStore, name, folder + QLatin1Char('/') + name);
        if (!upload.isEmpty())
            error = AddedHereText(upload);
        Answer(token, done, name, error);
    });
}

void StartAddImageBitmap(IAlivePtr token, IProfileStore* store, const QImage& bitmap, TImageDone done)
{
    const bool serverStore = IsServerStore(store);
    const QString folder = ChecklistPicturesDir(store);
    const QString name = NewPictureId() + QStringLiteral(".png");
    const QString target = folder + QLatin1Char('/') + name;
    try {
        MakeFolder(folder);
        // Written before the thread starts, so the job needs just the name and the path and no
        // copy of the bitmap.
        SavePng(bitmap, target);
    } catch (const std::exception& e) {
        Answer(token, done, QString(), ErrorText(e));
        return;
    }
    RunOnThread(QStringLiteral("Checklists"), [token = std::move(token), done = std::move(done), serverStore, name,
                                               target]() {
        const QString upload = UploadIfServer(serverStore, name, target);
        Answer(token, done, name, upload.isEmpty() ? QString() : AddedHereText(upload));
    });
}

void StartEnsureImage(IAlivePtr token, IProfileStore* store, const QString& name, TImageDone done)
{
    // Checked before anything else, so a refused name is never joined to a folder or sent to the
    // server.
    if (!IsPictureName(name)) {
        Answer(token, done, QString(), RefusedNameText(name));
        return;
    }
    const bool serverStore = IsServerStore(store);
    const QString folder = ChecklistPicturesDir(store);
    const QString path = PicturePath(store, name);
    RunOnThread(QStringLiteral("Checklists"), [token = std::move(token), done = std::move(done), serverStore, folder,
                                               path, name]() {
        const QString error = EnsureHere(serverStore, folder, path, name);
        // Exactly one of the two is filled: the path when the file is there, else the error.
        Answer(token, done, error.isEmpty() ? path : QString(), error);
    });
}

void StartLoadImage(IAlivePtr token, IProfileStore* store, const QString& name, QSize box, TPictureDone done)
{
    // Holds its own copies of the token and of done, so the early refusal and the job on its
    // thread can share it.
    const auto answer = [token, done](const TPictureLoaded& loaded) {
        DeliverToUi(token, [done, loaded]() {
            if (done)
                done(loaded);
        });
    };
    if (!IsPictureName(name)) {
        answer({QImage(), RefusedNameText(name), QString()});
        return;
    }
    const bool serverStore = IsServerStore(store);
    const QString folder = ChecklistPicturesDir(store);
    const QString path = PicturePath(store, name);
    RunOnThread(QStringLiteral("Checklists"), [answer, serverStore, folder, path, name, box]() {
        TPictureLoaded loaded;
        loaded.FetchError = EnsureHere(serverStore, folder, path, name);
        // Decoding is tried only on a file that is there, so FetchError and ReadError are never
        // both set.
        if (loaded.FetchError.isEmpty()) {
            WatchRead(path);
            loaded.Picture = ReadPictureFile(path, box, &loaded.ReadError);
        }
        answer(loaded);
    });
}

void SetPictureReadWatch(std::function<void(const QString& path)> watch)
{
    std::lock_guard lock(gWatchLock);
    gReadWatch = std::move(watch);
}

std::optional<QImage> ClipboardBitmap()
{
    // The clipboard belongs to the GUI application. A process with a plain QCoreApplication, or
    // with none, gets no picture instead of a call that cannot work.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return std::nullopt;
    const QImage image = clipboard->image();
    if (image.isNull())
        return std::nullopt;
    return image;
}

}  // namespace pelidor
