#pragma once
// The rules of opening a document from the Documents page, as plain functions beside the
// page (DocsOpening.cpp, DocsPlugBar.cpp) that runs them: what a row's path stands for,
// the open guard that keeps a second click from opening a file twice, which files skip
// the in-use check, the key a file's password is kept under, where an offline folder
// holds a path, and the texts of the Disk needed card.
//
// The guard counts from the first click that opened: a second click on the same path
// inside the guard time is dropped and does not move the time on, so a quick row of
// clicks opens the file once. Ticks are milliseconds compared without sign, so a clock
// that wraps or steps back never stops opening for good.
//
// Other programs' windows are reached through a door (SetFileWindowDoor) that tests
// replace; the desktop's own finds windows by the rule of PickFileWindow.

#include "core/Profile.h"
#include "documents/index/DocIndex.h"

#include <QString>
#include <functional>

namespace pelidor {

// ---- what a path stands for --------------------------------------------------------------

enum class TOpenKind { Checklist, Shortcut, WebLink, Folder, File };
// In this order: a checklist key, a Computers shortcut, a web-link item, a folder row of the
// shown collection (folderItem), a path that is no web address, has no extension and names
// an existing folder; everything else is a file or a web address.
TOpenKind OpenKindOf(const QString& path, bool folderItem);

// The last part of a path (the whole text when it ends in "/").
QString FileNameOf(const QString& path);

// ---- the open guard ----------------------------------------------------------------------

struct TOpenGuard {
    QString Path;     // the last open that passed
    quint64 Tick = 0; // and when, in milliseconds
};
// False when the open is a second click on the same path within guardMs of the first
// (never when forced); otherwise true, and the guard remembers this path and tick.
bool PassOpenGuard(TOpenGuard& guard, const QString& path, quint64 now, int guardMs, bool force);

// Office files whose programs keep them open themselves: the lower-case extension begins
// with ".ppt", ".xl" or ".doc". They go without the in-use check.
bool SkipsInUseCheck(const QString& path);

// The key of a file's saved password: the folder id, "|", and the path below it (an empty
// id and the whole path for a file outside every document folder).
QString PasswordKeyOf(const QString& rootId, const QString& relPath);

// ---- texts -------------------------------------------------------------------------------

QString BeingOpenedText(const QString& name);
QString OpenAlreadyText(const QString& name);
QString InUseText(const QString& name);
QString SavedPasswordFailedPrompt(const QString& name, const QString& failure);
QString HasPasswordPrompt(const QString& name);
QString TypedPasswordFailedPrompt(const QString& name, const QString& failure);
QString NotHereNowText(const QString& name, const QString& drive);
QString GoneText(const QString& name);
// "Could not open " + name + ": " + the outcome; when no program here opens the file's
// type, the way to choose one follows.
QString OpenFailedText(const QString& name, const QString& path, const QString& outcome);

// ---- offline folders and drives ---------------------------------------------------------

// The index of the first offline found folder with a path that holds the path, else -1.
qint32 OfflineRootIndex(const TDocSnapshot* snapshot, const QString& path);
// The index of the first found folder with a path that holds the path and is not there
// any more, else -1.
qint32 MissingRootIndex(const TDocSnapshot* snapshot, const QString& path);
// The mount point the path lies on when it is not "/" and does not answer now (an
// unplugged stick, an unmounted share); else empty.
QString MissingDriveOf(const QString& path);

// ---- the Disk needed card ---------------------------------------------------------------

struct TPlugTexts {
    QString Title;
    QString Label;
    QString Note;
};
// The card's texts for a file of a found folder: by the profile's entry of the folder
// (null when the profile has none): a disc, another removable disk, or any other drive.
// catalog: the folder's catalog text; foundPath: the found folder's path. Texts are
// plain: labels show them as they are.
TPlugTexts PlugTexts(const TDocRoot* root, const QString& fileName, const QString& foundPath, const QString& catalog);
inline const QString kPlugLooking = QStringLiteral("Looking for it...");
inline const QString kPlugNotYet =
    QStringLiteral("Not here yet. Plug it in (or put it in) and click Try again, or wait: it opens by itself.");

// ---- other programs' windows ------------------------------------------------------------

struct TFileWindowDoor {
    std::function<quint64(const QString& fileName)> Find;  // 0 when none shows the file
    std::function<bool(quint64 window)> Activate;
};
TFileWindowDoor& FileWindowDoor();
// Replaces the door (empty functions bring the desktop's back).
void SetFileWindowDoor(TFileWindowDoor door);

}  // namespace pelidor
