#pragma once
// User-bound protection of bytes: libsodium's secretbox with a random 32-byte key
// kept in a 0600 file of the user's local data folder, mixed with this machine's id
// and the user's id, so the bytes open only for this user on this machine.
//
// The key used is BLAKE2b-256 of "<machine id>/<user id>" keyed with the file's 32 bytes;
// every stored value depends on it. It lives in sodium's guarded memory, readable only
// while a value is sealed or opened; the file's bytes are wiped once it is made.

#include <QByteArray>
#include <QString>
#include <functional>

namespace pelidor::Protect {

// The key file: Env::AppDataFolder() + "/protection.key".
QString KeyFilePath();
// Whether a key can be had: the existing key file is readable, sound, this user's and
// private to them, or a new one can be created (and its folder is synced, so that a
// crash cannot lose it). An existing key file is never replaced.
bool Available();
// Empty on failure or for empty input.
QByteArray Seal(const QByteArray& plain);
QByteArray Open(const QByteArray& sealed);

// Where the reasons a key file is not used go (one line each, not repeated while the
// same reason holds); nullptr drops them. The program's log sets it at the start.
void SetLogHook(std::function<void(const QString& line)> hook);

}  // namespace pelidor::Protect
