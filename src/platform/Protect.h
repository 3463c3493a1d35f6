#pragma once
// User-bound protection of bytes: libsodium's secretbox with a random 32-byte key
// kept in a 0600 file of the user's local data folder, mixed with this machine's id
// and the user's id, so the bytes open only for this user on this machine.

#include <QByteArray>
#include <QString>

namespace pelidor::Protect {

// The key file: Env::AppDataFolder() + "/protection.key".
QString KeyFilePath();
// Whether a key can be had: the existing key file is readable and sound, or a new one
// can be created. An existing key file that cannot be read is never replaced.
bool Available();
// Empty on failure or for empty input.
QByteArray Seal(const QByteArray& plain);
QByteArray Open(const QByteArray& sealed);

}  // namespace pelidor::Protect
