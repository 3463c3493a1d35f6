#pragma once
// The rules of Settings > Documents without widgets: the rows of the folders and disks
// list with each folder's state on this computer, the "Add ..." suggestions for the
// well-known places not yet in the list, when a new folder is one the list holds already,
// which folder a disk in a drive is, the disk buttons' captions and hints, how a second
// disk with the same label makes both known by their serial numbers, and the reading row
// under the list.
//
// A disk is known by its label unless the label says nothing (a generic label such as
// "DVD_VIDEO") or another disk in the list has it too; such a disk is known by its
// serial number, and its name carries the serial so that the two can be told apart.
//
// The right column's rules are here too: the typed list of file types, the text and
// buttons of the profile's place, and moving the profile to another folder. A move reads
// what it finds at the new place into a profile of its own before anything changes, so a
// file there that is no profile leaves the store, the profile and "ProfileFolder" alone.

#include "core/DocPlaces.h"
#include "core/Profile.h"
#include "core/ProfileStores.h"
#include "documents/index/DocIndex.h"
#include "documents/page/DocsPageRules.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace pelidor {

// ---- the folders list ---------------------------------------------------------------------

struct TSettingsRootsInput {
    QList<TDocRoot> Roots;
    bool Loaded = false;
    bool Reading = false;
    const TDocSnapshot* Snapshot = nullptr;  // may be null
    // "cataloged ..." or "not cataloged yet" of a removable folder, by its id.
    std::function<QString(const QString& rootId)> Catalog;
};
// One row per folder in profile order (tag = its index), or the single "Loading..." or
// "No folders yet" row (tag -1).
QList<TDocRow> BuildSettingsRootRows(const TSettingsRootsInput& in);
// "(put in disc ...)" or "(plug in disk ...)" of a removable folder that is not here.
QString PlugInNote(const TDocRoot& root);

// The well-known places found here that the list does not hold as a whole place yet.
QList<TFoundKind> SuggestedPlaces(const QList<TFoundKind>& found, const QList<TDocRoot>& roots);

// The index of the root that the new one repeats, or -1: the same id (ASCII case
// ignored), the same kind (not a plain folder) and sub-path, or the same full path (paths
// exactly).
qint32 DuplicateRootIndex(const QList<TDocRoot>& roots, const TDocRoot& root);

// ---- disks --------------------------------------------------------------------------------

// The index of the whole-disk folder that is this disk, -1 when none (the first wins).
qint32 FindDiskRoot(const QList<TDocRoot>& roots, const TDiskInfo& disk);

struct TDiskButton {
    QString Caption;  // ampersands doubled
    QString Hint;
    bool Added = false;  // " - added", disabled
};
TDiskButton DiskButtonOf(const TDiskInfo& disk, bool added);
// The text of the disk search's end.
QString DisksFoundText(qint32 count);

// Adds a disk's folder to the roots: when the disk's label is not generic and another
// removable folder has it, that label is shared: every such folder with a serial becomes
// known by its serial, and so does the new one, whose name gets its serial in brackets.
// Answers true for a shared label.
bool AppendDiskRoot(QList<TDocRoot>& roots, TDocRoot root, const TDiskInfo& disk);
// The status after adding a disk; problem is set when its label is not enough to know it.
QString DiskAddedText(const TDocRoot& root, const TDiskInfo& disk, bool sharedLabel, bool& problem);

// ---- the reading row ------------------------------------------------------------------------

// What the running reading is, as its start tells the reading row.
struct TReadRowMode {
    bool Quiet = false;
    bool Only = false;     // only the folders or disks just added
    qint64 Expect = 0;     // folders the reading is expected to see; 0 unknown
};
struct TReadRow {
    bool Shown = false;
    int Value = 0;         // 0..99
    QString Text;
};
// The row for a progress report of a running reading; files below 0 (the reading ended)
// hides it. step is the bar's value for a reading without an expected count: it moves on
// by 7 each report, modulo 100, from 0 at the reading's start.
TReadRow ReadRowOf(const TReadRowMode& mode, qint64 files, qint64 folders, const QString& folder, int& step);

// ---- options, file types and the profile's place ---------------------------------------------

// The list "Only these" starts with when it is chosen while empty.
inline const QString kFirstCustomExts = QStringLiteral(".xlsx .xlsm .docx .pdf");
// The typed list as it is kept: lower case ".ext" entries, sorted, each once, one blank apart.
QString CustomExtsText(const QString& typed);

struct TPlaceButton {
    QString Caption;
    QString Hint;
    int Tag = -1;  // the cloud place's kind; -1 this computer
};
struct TProfilePlaceView {
    QString Text;
    bool RowShown = false;
    QList<TPlaceButton> Buttons;
};
// The label and buttons of the profile's place: where is the store's Where ("..." without
// a store); a store on the server gets its text only.
TProfilePlaceView ProfilePlaceViewOf(bool hasStore, bool onServer, const QString& where,
                                     const QList<TFoundKind>& kinds);

// Where a place button moves the profile.
struct TPlaceTarget {
    QString Folder;    // empty: no such place here
    QString IniValue;  // "ProfileFolder": "*local" or the folder
    QString Name;      // "this computer", "OneDrive" ...
};
TPlaceTarget PlaceTargetOf(int tag, const QList<TFoundKind>& kinds, const QString& settingsFolder);
// Whether the store's Where is the profile file in the folder already.
bool KeptThere(const QString& where, const QString& folder);

// What a move found and did, on the worker.
struct TPlaceMove {
    IProfileStorePtr Store;     // the store at the new place; null after a failure
    double At = 0;              // its change time
    bool Found = false;         // a profile was there and is Profile now
    bool Unreadable = false;    // a file was there that is no profile: nothing changed
    std::shared_ptr<TDocProfile> Profile;  // the found profile
    QString Error;              // why the move failed: nothing changed
};
// Reads the profile at the target folder; when none is there writes text there; then
// "ProfileFolder" := the target's value. Nothing raises; a failure changes nothing.
TPlaceMove MoveProfileTo(const TPlaceTarget& target, const QString& text);
// The status after a move.
QString PlaceMoveText(const TPlaceMove& move, const QString& placeName, bool& problem);

}  // namespace pelidor
