#pragma once
// The saved index: "file-index.dat" in the local data folder keeps the last snapshot
// between runs, so that the file list can show at once when the program starts.
//
// Layout, little-endian: the header text "Pelidor file index", the version (int32 3),
// the signature of the places and extensions, built-at (day count), seconds (double),
// truncated and partial (one byte each), the places (int32 count; id, name, path,
// files), the folders (int32 count; path, place index), the entries (int32 count;
// name, folder index, modified, size as int64) and the trailer "end of file index".
// Texts are UTF-8 after a 7-bit encoded length (low bits first); names and folders are
// the file system's bytes, which are UTF-8 unless the file system holds other names.
//
// Saves are written to a new file "file-index.dat.XXXXXX" (created exclusively, never
// through a link) and renamed into place after both the file and the folder are made
// durable, one save at a time in the process (IndexLock); readers see the old or the
// new file, never a half-written one. What a save of an earlier run left is removed.

#include "core/Profile.h"
#include "documents/index/DocIndex.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

namespace pelidor {

QString IndexFilePath();
// The places' ids (ASCII lower-cased, sorted, joined with ","), "|", the extensions as
// passed (sorted, joined with " ").
QString IndexSignature(const QList<TDocRoot>& places, const QStringList& extensions);
// Held by every save for its whole duration.
std::mutex& IndexLock();

// Writes the snapshot (after FixRootPaths). A save stops, leaving the old file, when the
// program shuts down before the entries are written unless forced. Errors are logged,
// never raised.
void WriteIndexFile(TDocSnapshot& snapshot, const QList<TDocRoot>& places, const QStringList& extensions, bool force);
// WriteIndexFile under IndexLock.
void SaveIndex(TDocSnapshot& snapshot, const QList<TDocRoot>& places, const QStringList& extensions, bool force);

// Reads "file-index.dat". None (not damaged) when it is missing, not ours, of another
// version or signature, or the program shuts down while reading; none and damaged when
// it breaks a limit, refers to a place or folder that does not exist, or lacks the
// trailer. Raises EFileError when it ends inside a field or cannot be read.
std::unique_ptr<TDocSnapshot> LoadIndex(const QString& signature, bool& damaged);
// The same from another file (the fuzz target's and the tests' door).
std::unique_ptr<TDocSnapshot> LoadIndexFrom(const QString& path, const QString& signature, bool& damaged);

// Gives places that have files but no folder a folder: the remembered folder of the
// place, the mount point of a removable place (with its SubPath), or the deepest folder
// that holds all of its folders. Only for snapshots that no other thread sees yet.
void FixRootPaths(TDocSnapshot& snapshot, const QList<TDocRoot>& places);
// The same for a copy of the snapshot's places (the snapshot itself is not changed).
void FixRootPaths(QList<TFoundRoot>& roots, const TDocSnapshot& snapshot, const QList<TDocRoot>& places);

// The encoded form of a text (7-bit length, then UTF-8).
QByteArray EncodeIndexText(const QString& text);

}  // namespace pelidor
