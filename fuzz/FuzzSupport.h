#pragma once
// What every fuzz target shares: a Qt application object, the program's time zone and
// a temporary home (HOME and the XDG folders) set up once before the first input, a
// check that stops the run with a message when something that must always hold does
// not, and the split of one input into parts.
//
// A target lets the program's own errors (pelidor::Exception and what derives from it)
// pass as an answer to bad input; any other exception leaves the target and libFuzzer
// reports it as a crash.

#include "platform/Errors.h"
#include "platform/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace pelidor::fuzz {

// Called once from LLVMFuzzerInitialize (PELIDOR_FUZZ_SETUP below).
void SetUpOnce(int* argc, char*** argv);
// The temporary root that HOME, XDG_CONFIG_HOME and XDG_DATA_HOME lie under.
QString TempRoot();

// Prints the rule and the detail to standard error and aborts when the condition fails.
void Require(bool condition, const char* rule, const QString& detail = {});

// The input as bytes.
inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
// The input cut at NUL bytes into exactly `count` parts (missing parts are empty, the
// last part keeps any further NUL bytes).
QList<QByteArray> SplitInput(const uint8_t* data, size_t size, int count);

// Writes the bytes to the file (creating its folder), or aborts: the temporary home
// must be writable.
void WriteFile(const QString& path, const QByteArray& bytes);
void RemoveFile(const QString& path);
// The file's bytes; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);

// Runs the work; the program's own errors are bad input answered properly.
template <class Work>
bool OwnErrorsOnly(Work&& work)
{
    try {
        work();
        return true;
    } catch (const pelidor::Exception&) {
        return false;
    }
}

// Parses the text, aborting when the program's own writer made something its reader
// refuses.
JsonValue ParseWritten(const QByteArray& utf8, const char* what);

}  // namespace pelidor::fuzz

#define PELIDOR_FUZZ_SETUP()                                           \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)       \
    {                                                                  \
        pelidor::fuzz::SetUpOnce(argc, argv);                          \
        return 0;                                                      \
    }
