#pragma once
// The website's version file, fetched by a short-lived process of this program file: the
// HTTP and TLS libraries a request needs are then loaded in that process, not in the
// window's, which keeps them for the rest of the day otherwise. The window's side waits
// for the process on the thread that asks (a worker); the process writes the answer's body
// on its standard output, or the reason in words on its standard error, and ends when the
// program that started it goes.

#include <QByteArray>
#include <QString>

namespace pelidor {

inline constexpr char VersionFetchSwitch[] = "--fetch-version-file";

// Whether the arguments start a fetching process; if so, runs it and gives its exit code
// (0: the body was written, 1: the reason was written), otherwise -1.
int RunVersionFetch(int argc, char** argv);

// From the start of the program on, the fetch runs in a process of this program file.
// Without it (the tests' own programs) the request is made in the asking process.
void FetchVersionsWithThisProgramFile();

// The body of a 200 answer to a GET of the address; raises with a sentence otherwise. Made
// in a fetching process when one is set, else in this process. Call off the UI thread.
QByteArray FetchVersionBody(const QString& address);

namespace testing {
// The program file of the fetching processes; empty: the request is made in this process.
void SetVersionFetchProgram(const QString& program);
}  // namespace testing

}  // namespace pelidor
