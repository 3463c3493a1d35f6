#pragma once
// What the documents side asks of the desktop: open a file, folder or address with the
// program the desktop chooses (xdg-open, waited for, so that its failure is known),
// start a chosen program with an argument list, say whether a program is registered
// for a URI scheme (xdg-mime), and show an item selected in the file manager (the
// FileManager1 interface on the session bus).
//
// Every call is synchronous and meant for a worker thread; none raises. Programs are
// always started from an argument list, never through a shell. Tests put a fake in
// (SetDesktopShell) so that nothing is opened for real.

#include <QString>
#include <QStringList>
#include <memory>

namespace pelidor {

class IDesktopShell {
public:
    virtual ~IDesktopShell() = default;
    // Runs the program with the arguments and waits for it to end. Empty when it ended
    // with exit code 0, else a lower-case fragment saying what went wrong.
    virtual QString Run(const QString& program, const QStringList& arguments) = 0;
    // Starts the program with the arguments and leaves it running. Empty when it
    // started, else a lower-case fragment.
    virtual QString Start(const QString& program, const QStringList& arguments) = 0;
    // True when the desktop has a program for addresses of the scheme ("ms-excel").
    virtual bool HasSchemeHandler(const QString& scheme) = 0;
    // True when the file manager took the item (an existing file or folder) to show it
    // selected in its folder.
    virtual bool ShowItem(const QString& path) = 0;
};

// The shell in force (never null); a null argument restores the desktop's own.
std::shared_ptr<IDesktopShell> DesktopShell();

// The file:// address of a path for a file manager: the path's bytes as the file system
// holds them (a name that is not UTF-8 included), each outside the unreserved set and "/"
// percent-encoded.
QString FileManagerUri(const QString& path);
void SetDesktopShell(std::shared_ptr<IDesktopShell> shell);

}  // namespace pelidor
