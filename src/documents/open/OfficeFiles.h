#pragma once
// Office files before they open: is the file open in another program, is it
// password-protected, and the passwords the user typed once, kept protected for this
// user in "file-passwords.json" in the local data folder, which later open the file in
// Excel or Word directly (through OfficeAutomation.h) so the user is not asked again.
//
// The password file is one compact JSON object in UTF-8 with a byte-order mark and only
// ASCII after it: each member's name is the file's exact path, its value the password,
// padded (PaddedPassword) and protected as Base64 of ProtectBytes. The file is this
// user's alone (0600). No password is kept in memory between calls, and none is
// ever written to the log. A missing file starts empty; a file that cannot be read
// stops a save (the file stays); a file that is not a JSON object is copied aside as
// "file-passwords.json.bad" before a new one is written.
//
// Two process-wide locks: PasswordsLock around every read-modify-write of the password
// file, and AutomationLock, which lets one Office automation run at a time (opening with
// a password here, the sheet lists and the opening at a sheet elsewhere).

#include "core/Async.h"
#include "documents/open/DocOpen.h"
#include "documents/open/OfficeAutomation.h"
#include "platform/Json.h"

#include <QString>
#include <functional>
#include <mutex>

namespace pelidor {

enum class TPasswordApp { paNone, paExcel, paWord };

// Receives a yes/no answer on the UI thread.
using TBoolDone = std::function<void(bool answer)>;

inline const QString kOnlyExcelAndWord =
    QStringLiteral("Only Excel and Word files can be opened with a saved password.");

// paExcel for ".xls", ".xlsx", ".xlsm", ".xlsb"; paWord for ".doc", ".docx", ".docm".
TPasswordApp PasswordAppOf(const QString& path);

std::mutex& PasswordsLock();
std::mutex& AutomationLock();

// ---- checks ---------------------------------------------------------------------

// Another process holds a lock on the file (fcntl), or an office lock file lies beside
// it ("~$" + name, ".~lock." + name + "#"). A missing or unreadable file answers no.
bool IsFileInUse(const QString& path);
// The file begins with the compound-file signature D0 CF 11 E0 A1 B1 1A E1.
bool IsCompoundFile(const QString& path);
// A package-format Office file (".xlsx", ".xlsm", ".xlsb", ".docx", ".docm") that is a
// compound file, that is, an encrypted package. ".xls" and ".doc" never.
bool IsProtectedPackage(const QString& path);
// The two checks on a thread of their own; the answer is dropped when the token has
// died or the program is shutting down.
void StartCheckInUse(IAlivePtr token, const QString& path, TBoolDone done);
void StartCheckProtected(IAlivePtr token, const QString& path, TBoolDone done);

// ---- saved passwords ------------------------------------------------------------

QString PasswordsFileName();
enum class TPasswordsState { Missing, Read, Unreadable, Damaged };
// The password file's object; state tells a missing file from one that could not be
// read or is not a JSON object (each of those gives an empty object).
JsonValue LoadPasswords(TPasswordsState* state = nullptr);
// The object of the file's bytes; raises EJsonError when they are not a JSON object.
JsonValue ParsePasswords(const QByteArray& bytes);
// The file's bytes for the object: byte-order mark, then compact ASCII JSON.
QByteArray PasswordsBytes(const JsonValue& passwords);
// Writes the file, readable by this user alone, through a new temporary file that is
// synced and renamed into place; false (logged) when it cannot.
bool SavePasswords(const JsonValue& passwords);
// What is sealed for a password: a zero byte, its UTF-8, 0x80 and zero bytes up to a
// whole number of blocks, so that sealed values of passwords up to 254 bytes are all
// of one length. Unpadding takes a value without the leading zero byte whole (the
// form written before), and gives empty text for a padded value that is malformed.
constexpr qsizetype kPasswordBlock = 256;
constexpr char kPaddedMark = '\0';
QByteArray PaddedPassword(const QString& password);
QString UnpaddedPassword(const QByteArray& plain);
// The saved password of the file, or empty text.
QString SavedFilePassword(const QString& path);
// Keeps the password (its entry moves to the end). Nothing is stored when protection
// gives nothing. False when the file could not be written or read (logged).
bool SaveFilePassword(const QString& path, const QString& password);
// Removes the file's entry; the file is written even when there was none.
bool ForgetFilePassword(const QString& path);

// ---- opening with a password ------------------------------------------------------

// Waits until the program answers: up to 60 tries 250 ms apart, then 300 ms more.
void WaitUntilReady(IOfficeObject& program, TPasswordApp kind);
// The single call that opens the file ("Workbooks.Open" or "Documents.Open").
void OpenPasswordDocument(IOfficeObject& program, TPasswordApp kind, const QString& path, const QString& password,
                          QString& step);
// Finds or starts the program, shows it and opens the file with one retry; raises.
void OpenWithPasswordNow(TPasswordApp kind, const QString& path, const QString& password, QString& step);
// Opens the file with the password on a thread of its own (under AutomationLock).
void StartOpenWithPassword(IAlivePtr token, const QString& path, const QString& password, TOpenDone done);

}  // namespace pelidor
