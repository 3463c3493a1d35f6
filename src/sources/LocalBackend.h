#pragma once
// The local back end: in Standalone mode the server client sends nothing over the
// network when its back-end address is "demo" or "syncro" and asks AnswerLocallyUtf8
// instead, and BuildComputerList for the computer list, which it takes as the document
// built (any thread; one list is built at a time). The computer paths of the server API are answered from the built-in sample
// data ("demo") or from the protected RMM download kept on this PC ("syncro"). Notes
// saved through the API (tags and description of a computer) are kept in a local notes
// file per source and applied to every list answer.

#include "platform/Json.h"

#include <QString>
#include <memory>
#include <mutex>

namespace pelidor {

// Serialises every read and write of a notes file.
std::mutex& NotesLock();

// Answers one request of the server client by its path (the method is not passed).
// syncro: the back-end address is "syncro" (else "demo"). Raises EPelidorApi where the
// local data cannot give the answer, EFileError when a notes file fails.
QByteArray AnswerLocallyUtf8(const QString& path, const QString& body, bool syncro);
// The same answer as text.
QString AnswerLocally(const QString& path, const QString& body, bool syncro);

// The computer list with remote flags, online state (RMM data) and notes applied.
JsonValue BuildComputerList(bool syncro);
// The summary object of the list as JSON text. For the RMM download it is made from what the
// last list built of the same download left; without that it waits for the lists announced
// (below), and reads the download itself where none of them leaves it.
QString BuildSummary(bool syncro);
// Announces a computer list about to be asked for (any thread, before the asking); the
// announcement lasts while the token lives, which the list's work holds until it is done.
std::shared_ptr<void> AnnounceComputerList();
// Stores the body object under the computer id of the path; answers "{}".
QString SaveNotesLocally(const QString& path, const QString& body, bool syncro);
// {"fields": {...}} of the computer id of the path.
QString SyncroCustomFields(const QString& path);
QString DemoCustomFields(const QString& path);

// "syncro-notes.json" or "demo-notes.json" in the folder of settings.ini.
QString NotesFilePath(bool syncro);
// The RMM download (raises EPelidorApi when there is none) or a fresh sample data set.
// stamp, where given, receives SyncroCacheStamp() of the download read (empty for the
// sample data).
JsonValue LoadComputerData(bool syncro, QByteArray* stamp = nullptr);
// The sample data set: 11 computers of 3 customers.
JsonValue DemoComputerData();
// settings.ini [SyncroTest] OnlineMinutes; 20 when missing, not above 0 or unreadable.
int ReadOnlineMinutes();
// Whether the ISO 8601 time lies at most that many whole minutes from now, either way.
bool IsRecentTime(const QString& isoText, int minutes);
// The notes object (call under NotesLock). A missing file is an empty object; a file
// that cannot be read raises EFileError. A file that holds no JSON object raises
// EFileError when requireValid is set, else counts as empty.
JsonValue LoadNotesFile(bool syncro, bool requireValid = false);

// Connects the server client to this back end and to AddRemoteFlags; called at start.
void InstallLocalBackend();

}  // namespace pelidor
