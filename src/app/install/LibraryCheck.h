#pragma once
// Whether a program file can start here: the shared libraries it names must resolve as
// the dynamic loader would resolve them. The loader's own listing ("ldd FILE") is read
// for the lines it marks "not found", and each missing library is named by the Debian
// package that brings it, so the install can say what to install instead of copying a
// program that cannot start.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pelidor {

// The library names the listing marks "=> not found", each once, in their order.
QStringList ParseMissingLibraries(const QByteArray& listing);
// The Debian package of a library name ("libQt6Widgets.so.6" -> "libqt6widgets6"); the
// library name itself when it is none of the program's own.
QString PackageOfLibrary(const QString& library);
// Runs the loader's listing on the file (an argument list, at most 10 s) and gives the
// packages of the libraries that do not resolve. Empty when the listing cannot be made.
QStringList MissingPackagesOf(const QString& file);

}  // namespace pelidor
