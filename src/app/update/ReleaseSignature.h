#pragma once
// The release signature: a program file handed out as a release ends in a trailer of fixed
// size, the magic text, the plain version (padded with zero bytes) and an Ed25519 signature
// over every byte before the signature, so the version is signed together with the program.
// The public key is compiled in (the CMake cache value PELIDOR_RELEASE_PUBLIC_KEY, hex); a
// build without one treats every file as unsigned. The private key stays with whoever signs
// releases (tools/SignRelease.cpp appends the trailer).

#include <QByteArray>
#include <QString>

namespace pelidor {

inline constexpr int kReleaseMagicSize = 16;
inline constexpr int kReleaseVersionSize = 48;
inline constexpr int kReleaseSignatureSize = 64;
inline constexpr int kReleaseTrailerSize = kReleaseMagicSize + kReleaseVersionSize + kReleaseSignatureSize;
// Where the signing tool lives, for the sentence that asks for a signed copy.
inline constexpr const char* kSigningToolPath = "tools/SignRelease.cpp (pelidor-sign-release)";

// The compiled-in public key (32 bytes), or the one a test set; empty when there is none.
QByteArray ReleasePublicKey();

// True when the file ends in a trailer whose signature the public key verifies; the signed
// version goes into version. False for a missing or unreadable file and without a key.
bool VerifyReleaseSignature(const QString& file, QString* version = nullptr);

// The program's bytes with the trailer appended for the version (digits and dots, at most
// 48 characters); secretKey is libsodium's 64-byte Ed25519 secret key. Raises Exception.
QByteArray SignReleaseBytes(const QByteArray& program, const QString& version, const QByteArray& secretKey);
// A new key pair: the 32-byte public key and the 64-byte secret key.
void NewReleaseKeyPair(QByteArray* publicKey, QByteArray* secretKey);

namespace testing {
// Replaces the compiled-in public key (an empty one: back to the compiled-in key).
void SetReleasePublicKey(const QByteArray& publicKey);
}  // namespace testing

}  // namespace pelidor
