/*
 * Turns the list of document folders and disks into what a settings page shows (rows, disk
 * buttons, messages, a progress row) and decides whether a folder or disk is already in that list.
 * Nothing is kept between calls: the roots, the snapshot and the progress step belong to the
 * caller and are passed in. For disks, FindDiskRoot looks for a listed root, AppendDiskRoot adds
 * one and may switch others to matching by serial, and its result fits the sharedLabel argument of
 * DiskAddedText. The BySerial flag set there steers later FindDiskRoot calls.
 */
#include "documents/page/settings/DocsSettingsRules.h"

#include "platform/Text.h"

#include <QLocale>
#include <algorithm>

namespace pelidor {

namespace {

const QString kGap = QStringLiteral("   ");

TDocRow TextRow(const QString& title, const QString& detail)
{
    TDocRow row;
    // Root rows carry their index in Roots as Tag, so -1 marks a row with no root behind it.
    row.Tag = -1;
    row.Title = title;
    row.Detail = detail;
    row.Dimmed = true;
    return row;
}

// The root's place in the snapshot: null when it has none.
const TFoundRoot* FoundOf(const TDocSnapshot* snapshot, const QString& id)
{
    const qint32 k = FoundRootIndex(snapshot, id);
    return k >= 0 ? &snapshot->Roots[k] : nullptr;
}

}  // namespace

// ---- the folders list ---------------------------------------------------------------------

QString PlugInNote(const TDocRoot& root)
{
    return (root.Optical ? QStringLiteral("(put in disc ") : QStringLiteral("(plug in disk ")) + DiskRootText(root) +
           QLatin1Char(')');
}

QList<TDocRow> BuildSettingsRootRows(const TSettingsRootsInput& in)
{
    // Tested before the empty check, or a list still loading would read as "No folders yet".
    if (!in.Loaded)
        return {TextRow(QStringLiteral("Loading..."), QString())};
    if (in.Roots.isEmpty())
        return {TextRow(QStringLiteral("No folders yet"),
                        QStringLiteral("Use Add folder below, or one of the buttons under it"))};
    QList<TDocRow> rows;
    for (qint32 i = 0; i < in.Roots.size(); ++i) {
        const TDocRoot& root = in.Roots[i];
        const TFoundRoot* found = FoundOf(in.Snapshot, root.Id);
        QString state;
        // No snapshot entry means the root hasn't been looked up yet; an entry with an empty Path
        // means it was looked up and not found.
        if (!found)
            state = in.Reading ? QStringLiteral("Reading its files now (progress below the list)...")
                               : QStringLiteral("Looking for it on this computer...");
        else if (!found->Path.isEmpty())
            state = found->Path;
        else
            state = QStringLiteral("Not found on this computer");
        TDocRow row;
        row.Tag = i;
        row.Title = root.Name + kGap + QLatin1Char('(') + RootKindName(root.Kind) + QLatin1Char(')');
        if (root.Kind == rkRemovable) {
            row.Detail = (root.Optical ? QStringLiteral("Disc ") : QStringLiteral("Disk ")) + DiskRootText(root) + kGap +
                         state + kGap + (in.Catalog ? in.Catalog(root.Id) : QString());
            if (found && found->Offline)
                row.Detail += kGap + PlugInNote(root);
        } else {
            row.Detail = state;
        }
        // Only a root that was looked up and not found is dimmed; one still waiting for its entry
        // stays normal.
        row.Dimmed = found && found->Path.isEmpty();
        rows << row;
    }
    return rows;
}

// Keeps the order of found and drops a place only when a root covers the whole of it. A root with
// a SubPath holds just a part, so the place is still offered.
QList<TFoundKind> SuggestedPlaces(const QList<TFoundKind>& found, const QList<TDocRoot>& roots)
{
    QList<TFoundKind> out;
    for (const TFoundKind& place : found) {
        const bool held = std::any_of(roots.begin(), roots.end(), [&](const TDocRoot& root) {
            return root.Kind == place.Kind && root.SubPath.isEmpty();
        });
        if (!held)
            out << place;
    }
    return out;
}

// Returns the first root that matches by id, by kind and SubPath, or by full path, else -1. Plain
// folders (rkFolder) skip the second test, since kind and SubPath don't tell them apart; empty
// full paths never match each other.
qint32 DuplicateRootIndex(const QList<TDocRoot>& roots, const TDocRoot& root)
{
    for (qint32 i = 0; i < roots.size(); ++i) {
        const TDocRoot& r = roots[i];
        if (SameTextAscii(r.Id, root.Id))
            return i;
        if (r.Kind == root.Kind && r.Kind != rkFolder && r.SubPath == root.SubPath)
            return i;
        if (!r.FullPath.isEmpty() && r.FullPath == root.FullPath)
            return i;
    }
    return -1;
}

// ---- disks --------------------------------------------------------------------------------

qint32 FindDiskRoot(const QList<TDocRoot>& roots, const TDiskInfo& disk)
{
    for (qint32 i = 0; i < roots.size(); ++i) {
        const TDocRoot& root = roots[i];
        // Only a root for a whole disk can stand for the disk; one for a folder on it is passed
        // over.
        if (root.Kind != rkRemovable || !root.SubPath.isEmpty())
            continue;
        // When the label can't identify the disk, the serial alone decides, and a mismatch doesn't
        // fall back to the label. Otherwise the label must match, and so must the serial if the
        // root has one: a root "PHOTOS" with serial 1A2B doesn't match a disk "PHOTOS" with serial
        // 9C9D.
        if (!root.VolumeSerial.isEmpty() && (root.BySerial || IsGenericDiscLabel(root.VolumeLabel) || disk.Generic)) {
            if (SameTextAscii(root.VolumeSerial, disk.Serial))
                return i;
        } else if (!root.VolumeLabel.isEmpty() && SameTextAscii(root.VolumeLabel, disk.VolumeLabel) &&
                   (root.VolumeSerial.isEmpty() || SameTextAscii(root.VolumeSerial, disk.Serial))) {
            return i;
        }
    }
    return -1;
}

TDiskButton DiskButtonOf(const TDiskInfo& disk, bool added)
{
    // Optical is tested first, so a disk flagged both optical and removable reads as CD/DVD.
    const QString kind = disk.Optical     ? QStringLiteral("CD/DVD")
                         : disk.Removable ? QStringLiteral("USB stick or card")
                                          : QStringLiteral("disk");
    const QString label = disk.VolumeLabel.isEmpty() ? QStringLiteral("no label") : disk.VolumeLabel;
    const QString serial = VolumeSerialText(disk.Serial);
    TDiskButton button;
    // A single ampersand in Qt button text marks a shortcut letter, so those in the label are
    // doubled to show as typed.
    button.Caption = DoubleAmpersands(QStringLiteral("%1  %2").arg(disk.Drive, label));
    // Disks with a generic label would look alike, so the serial tells their buttons apart.
    if (disk.Generic)
        button.Caption += QStringLiteral(" (") + serial + QLatin1Char(')');
    button.Added = added;
    if (added)
        button.Caption += QStringLiteral(" - added");
    button.Hint = disk.Generic
                      ? QStringLiteral("%1 in %2, label \"%3\" (many disks have it), serial number %4. It is known by "
                                       "the serial number; give it your own name after adding it.")
                      : QStringLiteral("%1 in %2, label \"%3\", serial number %4. It is known by its label under any "
                                       "drive letter.");
    // One arg call with all four values fills the places in a single pass, so a label containing
    // "%4" is not itself replaced.
    button.Hint = button.Hint.arg(kind, disk.Drive, disk.VolumeLabel, serial);
    return button;
}

QString DisksFoundText(qint32 count)
{
    if (count <= 0)
        return QStringLiteral("Documents: no USB disk, memory card or CD/DVD found. Plug one in and click Add removable "
                              "disk again.");
    return QStringLiteral("Documents: %1 disk(s) found; click one under the list to add it.").arg(count);
}

// Returns true when a removable root already has this label. With "PHOTOS" listed under serial
// 1A2B, adding "PHOTOS" with serial 9C9D sets BySerial on both and puts the new serial in the new
// root's name. The search runs before the append, so the new root can't match itself.
bool AppendDiskRoot(QList<TDocRoot>& roots, TDocRoot root, const TDiskInfo& disk)
{
    bool shared = false;
    // Generic disks need no flag, as FindDiskRoot already goes by serial for them.
    if (!disk.Generic) {
        for (TDocRoot& other : roots) {
            if (other.Kind != rkRemovable || !SameTextAscii(other.VolumeLabel, disk.VolumeLabel))
                continue;
            shared = true;
            // A root with no stored serial keeps matching by label, as it has nothing else to
            // compare.
            if (!other.VolumeSerial.isEmpty())
                other.BySerial = true;
        }
    }
    if (shared) {
        root.BySerial = true;
        root.Name += QStringLiteral(" (") + VolumeSerialText(root.VolumeSerial) + QLatin1Char(')');
    }
    roots << root;
    return shared;
}

QString DiskAddedText(const TDocRoot& root, const TDiskInfo& disk, bool sharedLabel, bool& problem)
{
    // Written on every call, so the caller needn't set it first.
    problem = disk.Generic || sharedLabel;
    if (!problem)
        return QStringLiteral("Documents: added the disk \"") + root.VolumeLabel + QStringLiteral("\". Reading its files...");
    return QStringLiteral("Documents: added the %1 %2 and reading its files. Its label is not enough to know it, so it is "
                          "known by its serial number %3. Type your own name for it next to Rename (for example the "
                          "name on its sticker).")
        .arg(disk.Optical ? QStringLiteral("disc") : QStringLiteral("disk"), disk.Drive, VolumeSerialText(disk.Serial));
}

// ---- the reading row ------------------------------------------------------------------------

TReadRow ReadRowOf(const TReadRowMode& mode, qint64 files, qint64 folders, const QString& folder, int& step)
{
    TReadRow row;
    // A negative file count means no reading is under way: the row stays as constructed, and step
    // goes back to 0 for the next run.
    if (files < 0) {
        step = 0;
        return row;
    }
    row.Shown = true;
    if (mode.Expect > 0) {
        // Held at 99 because more folders may turn up than expected: 50 of 200 gives 25, while 250
        // of 200 would give 125 and shows 99.
        row.Value = int(std::min<qint64>(99, folders * 100 / mode.Expect));
    } else {
        row.Value = step;
        // With no expected count the bar just moves to show life: 0, 7, 14 up to 98, then 5 (105 %
        // 100). The caller must pass the same step each time.
        step = (step + 7) % 100;
    }
    // Quiet wins when both Quiet and Only are set.
    row.Text = mode.Quiet  ? QStringLiteral("Checking the folders again quietly: ")
               : mode.Only ? QStringLiteral("Reading the new folder or disk: ")
                           : QStringLiteral("Reading the folders: ");
    row.Text += QStringLiteral("%1 in %2 so far").arg(CountOf(files, u"file", u"files"),
                                                      CountOf(folders, u"folder", u"folders"));
    if (!folder.isEmpty())
        row.Text += QStringLiteral(". Now in ") + folder;
    return row;
}

}  // namespace pelidor
