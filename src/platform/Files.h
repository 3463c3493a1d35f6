#pragma once
// File steps shared by the modules that keep files of their own.

#include <QString>

namespace pelidor {

// rename(2): replaces the target in one step, so there is always either the old or the
// new file under the target's name.
bool RenameReplacing(const QString& from, const QString& to);
// The same after making the file's bytes durable (fsync), and making the rename durable
// too (fsync of the folder): a power cut leaves the old file or the new one, never an
// empty one. False when a step fails, with errno set.
bool SyncAndRename(const QString& from, const QString& to);
// Copies the file to "<path>.bad", replacing an older copy only once the new one is
// complete. Returns whether the copy exists.
bool CopyAside(const QString& path);

// Appends the bytes with one append-mode write (creating the file, not its folder), so
// lines of concurrent writers never interleave. False when the file cannot be written.
bool AppendToFile(const QString& path, const QByteArray& bytes);

}  // namespace pelidor
