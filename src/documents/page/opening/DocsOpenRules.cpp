/*
 * Answers the questions that come up while a document is opened: what its path stands for, whether
 * a click repeats the last one, which folder or drive is away, and what to tell the user. Apart
 * from the remembered open, which the caller owns and passes in, and the shared door to other
 * programs' windows, the functions keep no state. Some answers come from the text of a path or
 * from the snapshot alone, while others ask the disk or the mounts at the moment of the call, so
 * those can change between two calls.
 */
#include "documents/page/opening/DocsOpenRules.h"

#include "app/shell/Desktop.h"
#include "checklists/server/ChecklistRuns.h"
#include "core/DocPlaces.h"
#include "documents/index/DriveCheck.h"
#include "documents/open/DocOpen.h"
#include "platform/FileNames.h"

#include <QFileInfo>

namespace pelidor {

// ---- what a path stands for --------------------------------------------------------------

TOpenKind OpenKindOf(const QString& path, bool folderItem)
{
    // The first match wins, so the special references are recognised before a path is treated as
    // something on the disk, and they keep their kind even when folderItem is set.
    if (IsChecklistKey(path))
        return TOpenKind::Checklist;
    if (IsComputersRef(path))
        return TOpenKind::Shortcut;
    if (IsWebLinkRef(path))
        return TOpenKind::WebLink;
    if (folderItem)
        return TOpenKind::Folder;
    // The disk is asked last, after the tests on the text have ruled out web addresses and names
    // with an extension. A folder whose name has an extension therefore counts as a file unless
    // folderItem says otherwise.
    if (!IsWebAddress(path) && DocExtOf(FileNameOf(path)).isEmpty() && IsFolderPath(path))
        return TOpenKind::Folder;
    return TOpenKind::File;
}

QString FileNameOf(const QString& path)
{
    // "/a/b.xlsx" gives "b.xlsx" and a text without a slash comes back whole. "/a/b/" would leave
    // an empty name, so the whole path is returned and messages still have something to show.
    const qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    const QString name = at >= 0 ? path.mid(at + 1) : path;
    return name.isEmpty() ? path : name;
}

// ---- the open guard ----------------------------------------------------------------------

bool PassOpenGuard(TOpenGuard& guard, const QString& path, quint64 now, int guardMs, bool force)
{
    // With guardMs 500 and an open at 1000, a click at 1300 is dropped and one at 1500 passes. If
    // the clock steps back to 900, the unsigned difference becomes huge and the open passes. The
    // clamp matters for the same reason: a negative guardMs would turn into a huge limit and block
    // that path.
    if (!force && path == guard.Path && now - guard.Tick < quint64(std::max(0, guardMs)))
        return false;
    // Forced opens are remembered too, so a plain click right after one is dropped. One path is
    // held at a time: opening A, then B, then A within the guard time passes all three.
    guard.Path = path;
    guard.Tick = now;
    return true;
}

bool SkipsInUseCheck(const QString& path)
{
    // Matching by prefix takes in the whole family, such as .xls, .xlsx and .xlsm.
    const QString ext = DocExtOf(FileNameOf(path));
    return ext.startsWith(QLatin1String(".ppt")) || ext.startsWith(QLatin1String(".xl"))
           || ext.startsWith(QLatin1String(".doc"));
}

QString PasswordKeyOf(const QString& rootId, const QString& relPath)
{
    return rootId + QLatin1Char('|') + relPath;
}

// ---- texts -------------------------------------------------------------------------------

QString BeingOpenedText(const QString& name)
{
    return name + QStringLiteral(" is being opened already.");
}

QString OpenAlreadyText(const QString& name)
{
    return name + QStringLiteral(" is open already: its window is in front now, near the mouse. ")
           + QStringLiteral("Right-click > Open to open it again anyway.");
}

QString InUseText(const QString& name)
{
    return name + QStringLiteral(" is open in another program already, so it was not opened a second ")
           + QStringLiteral("time. Right-click it and choose Open to open it anyway.");
}

QString SavedPasswordFailedPrompt(const QString& name, const QString& failure)
{
    return QStringLiteral("The saved password of ") + name + QStringLiteral(" did not work: ") + failure
           + QStringLiteral(". Type it again:");
}

QString HasPasswordPrompt(const QString& name)
{
    return name + QStringLiteral(" has a password. Type it once: Pelidorion keeps it on ")
           + QStringLiteral("this computer only, encrypted, and opens the file directly from now on.");
}

QString TypedPasswordFailedPrompt(const QString& name, const QString& failure)
{
    return QStringLiteral("That password did not work for ") + name + QStringLiteral(" (") + failure
           + QStringLiteral("). Try again:");
}

QString NotHereNowText(const QString& name, const QString& drive)
{
    // Passing both values to one arg call fills the places in a single pass, so a "%2" inside a
    // file name is not replaced by the drive.
    return QStringLiteral("%1 is on %2, which is not here right now. Plug the disk in (or connect the drive) and "
                          "open it again.")
        .arg(name, drive);
}

QString GoneText(const QString& name)
{
    return name + QStringLiteral(" is not there any more (moved, renamed or deleted). ")
           + QStringLiteral("It is gone from the list; its folder is read again.");
}

QString OpenFailedText(const QString& name, const QString& path, const QString& outcome)
{
    QString text = QStringLiteral("Could not open ") + name + QStringLiteral(": ") + outcome;
    // The hint depends on outcome being exactly the text NoProgramText gives for this path; a
    // caller that adds words to it loses the hint.
    if (!IsWebAddress(path) && outcome == NoProgramText(path))
        text += QStringLiteral(". Right-click it and choose Open with another app... to pick one.");
    return text;
}

// ---- offline folders and drives ---------------------------------------------------------

namespace {

// The index of the first found folder with a path that holds the path and passes the test.
qint32 HoldingRoot(const TDocSnapshot* snapshot, const QString& path, const std::function<bool(const TFoundRoot&)>& test)
{
    if (!snapshot)
        return -1;
    QString rel;
    for (qint32 i = 0; i < snapshot->Roots.size(); ++i) {
        const TFoundRoot& root = snapshot->Roots[i];
        // The test runs before the path is compared, so it is also called for folders that do not
        // hold the path. When found folders lie inside one another, the first in snapshot order
        // wins, not the deepest. The relative path is not used here.
        if (!root.Path.isEmpty() && test(root) && RelPathUnder(path, root.Path, rel))
            return i;
    }
    return -1;
}

}  // namespace

qint32 OfflineRootIndex(const TDocSnapshot* snapshot, const QString& path)
{
    // Offline is the mark stored in the snapshot, so this tells the state as of that snapshot
    // without asking the disk.
    return HoldingRoot(snapshot, path, [](const TFoundRoot& root) { return root.Offline; });
}

qint32 MissingRootIndex(const TDocSnapshot* snapshot, const QString& path)
{
    // Asks the disk now, so it can name a folder that went away after the snapshot was made and is
    // not marked offline there.
    return HoldingRoot(snapshot, path, [](const TFoundRoot& root) { return !PathExists(root.Path); });
}

QString MissingDriveOf(const QString& path)
{
    const QString drive = DriveOfPath(path, CurrentMountPoints());
    // An empty answer means that no drive is to blame: none was found, it is the root of the file
    // system, or it answers.
    if (drive.isEmpty() || drive == QLatin1String("/") || DriveReachable(path))
        return {};
    return drive;
}

// ---- the Disk needed card ---------------------------------------------------------------

TPlugTexts PlugTexts(const TDocRoot* root, const QString& fileName, const QString& foundPath, const QString& catalog)
{
    TPlugTexts texts;
    // Discs are removable too, so they must be tested before the next branch, which would take
    // them as plain disks.
    if (root && root->Kind == rkRemovable && root->Optical) {
        texts.Title = QStringLiteral("Disc needed");
        texts.Label = QStringLiteral("Please put in the disc %1\nto open %2.").arg(DiskRootText(*root), fileName);
        texts.Note = QStringLiteral("It opens by itself when the disc is in. List of the disc: %1.").arg(catalog);
    } else if (root && root->Kind == rkRemovable) {
        texts.Title = QStringLiteral("Disk needed");
        texts.Label = QStringLiteral("Please plug in the disk %1\nto open %2.").arg(DiskRootText(*root), fileName);
        texts.Note = QStringLiteral("It opens by itself when the disk is here (any USB port). List of the disk: %1.")
                         .arg(catalog);
    } else {
        // This branch also serves a null root, so it must not read the profile's entry; it names
        // the drive by foundPath and leaves catalog unused.
        texts.Title = QStringLiteral("Drive not reachable");
        texts.Label = QStringLiteral("%1 is on %2, which is not reachable right now.").arg(fileName, foundPath);
        texts.Note = QStringLiteral("It opens by itself when the drive is back.");
    }
    return texts;
}

// ---- other programs' windows ------------------------------------------------------------

TFileWindowDoor& FileWindowDoor()
{
    // One door lives for the whole program and callers get a reference to it. Each missing
    // function is filled in separately on every call, so a test may replace Find alone and keep
    // the desktop's Activate.
    static TFileWindowDoor door;
    if (!door.Find)
        door.Find = [](const QString& fileName) { return FindFileWindow(fileName); };
    if (!door.Activate)
        door.Activate = [](quint64 window) { return ActivateWindow(window); };
    return door;
}

void SetFileWindowDoor(TFileWindowDoor door)
{
    // Both functions are replaced together; one left empty gets the desktop's own back at the next
    // call of FileWindowDoor.
    FileWindowDoor() = std::move(door);
}

}  // namespace pelidor
