#pragma once
// Process-wide small services: the log, the null-tolerant JSON member readers, text
// folding for searching, opening a file beside other programs, the shutdown flag and
// the counter of running background work. All of them may be called from any thread.

#include "platform/Json.h"
#include "platform/Text.h"

#include <QFile>
#include <QString>
#include <memory>

namespace pelidor {

// ---- log -------------------------------------------------------------------
// The log file; empty (the start) means WriteLog writes nothing.
void SetLogPath(const QString& path);
QString LogPath();
// Appends "yyyy-mm-dd hh:nn:ss  text\r\n" (UTF-8, no byte-order mark); never raises.
void WriteLog(const QString& text);

// ---- JSON member readers ---------------------------------------------------
// The object may be null or not an object; names are compared exactly, the first wins.
QString JStr(const JsonValue* object, QStringView name);
qint32 JInt(const JsonValue* object, QStringView name);
bool JBool(const JsonValue* object, QStringView name);
const JsonValue* JObj(const JsonValue* object, QStringView name);
JsonValue* JObj(JsonValue* object, QStringView name);
const JsonValue* JArr(const JsonValue* object, QStringView name);
JsonValue* JArr(JsonValue* object, QStringView name);
inline QString JStr(const JsonValue& object, QStringView name) { return JStr(&object, name); }
inline qint32 JInt(const JsonValue& object, QStringView name) { return JInt(&object, name); }
inline bool JBool(const JsonValue& object, QStringView name) { return JBool(&object, name); }
inline const JsonValue* JObj(const JsonValue& object, QStringView name) { return JObj(&object, name); }
inline const JsonValue* JArr(const JsonValue& object, QStringView name) { return JArr(&object, name); }


// ---- folding ---------------------------------------------------------------
// Lower case, diacritics of Latin letters removed, æ/œ/ß written as two letters.
QString FoldText(const QString& text);
// One code unit through the fold map (no ligature expansion).
QChar FoldChar(QChar c);

// ---- files -----------------------------------------------------------------
// Opens an existing file for reading. On failure inUse tells whether another program
// holds it locked (Linux has no sharing modes: only a mandatory lock would say so, so
// inUse stays false).
bool OpenFileShared(const QString& path, std::unique_ptr<QFile>& stream, bool& inUse);

// ---- shutdown and background work -----------------------------------------
void SetShuttingDown();
bool ShuttingDown();
void BeginBackgroundWork();
void EndBackgroundWork();
int BackgroundWorkCount();
// Waits (20 ms slices) until no background work runs or the time is used up.
bool WaitForBackgroundWork(int milliseconds);
// Sleeps in slices of at most 100 ms; raises EAbort when the shutdown flag is set.
void SleepUnlessShutdown(int milliseconds);

// Counts one background job for the lifetime of the object.
class BackgroundWorkScope {
public:
    BackgroundWorkScope() { BeginBackgroundWork(); }
    ~BackgroundWorkScope() { EndBackgroundWork(); }
    BackgroundWorkScope(const BackgroundWorkScope&) = delete;
    BackgroundWorkScope& operator=(const BackgroundWorkScope&) = delete;
};

namespace testing {
// Clears the shutdown flag and the counter; only tests call this.
void ResetProcessState();
// How many entries of the code-unit range come from the accent table of the fold map.
int AccentEntries(int from, int to);
}

}  // namespace pelidor
