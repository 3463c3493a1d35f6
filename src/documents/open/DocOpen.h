#pragma once
// Opening documents, folders, web addresses and link files for the Documents page, the
// collections, the checklists and the Apps page, without the window ever waiting for
// the desktop. Every opening runs on a short-lived thread of its own (RunComThread) and
// its outcome comes back to the UI thread as one text: empty when it worked, otherwise
// a lower-case fragment that the caller shows after its own words ("Could not open
// x: " + fragment).
//
// The desktop is reached through IDesktopShell (DesktopShell.h): a file or address
// opens through xdg-open, a chosen program starts with the document as its one
// argument or by its desktop entry's command line, and "show in folder" asks the file manager over D-Bus, else opens the
// folder. A path that is not there is answered before the desktop is asked, so that an
// unplugged drive reads as such and not as a desktop error.
//
// The same module recognises web addresses (TryWebAddress: http and https only), the
// link files ".url" and ".webloc", and paths pasted by the user. An address read from
// a link file is outside data and opens only through TryWebAddress.

#include "core/Async.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

// Receives the outcome on the UI thread: empty when it worked, else a lower-case fragment.
using TOpenDone = std::function<void(const QString& outcome)>;
// The work of a shell thread: returns the outcome text.
using TShellWork = std::function<QString()>;

// The outcome fragments.
inline const QString kNotThereNow =
    QStringLiteral("the file is not there now (its drive is not plugged in, or it was moved or deleted)");
inline const QString kNeitherThereNow = QStringLiteral(
    "neither the file nor its folder is there now (its drive is not plugged in, or it was moved or deleted)");
inline const QString kNotAWebsite = QStringLiteral("that is not a website address (only http:// and https:// open)");

// The one entry point for short-lived desktop work (openings here, Office work
// elsewhere). Returns at once; the work runs on a new thread that ends with it, and
// nothing waits for such threads when the program quits. An exception of the program's
// own kind (pelidor::Exception) thrown by the work becomes the outcome (its message);
// any other exception is logged and nothing is delivered. When done is given, the
// outcome is queued to the UI thread and delivered there unless the token has died or
// the program is shutting down; an empty token means "deliver unless shutting down".
void RunComThread(TShellWork work, IAlivePtr token, TOpenDone done);

// Opens the file or address (arguments empty) through the desktop, or starts the
// program file with the arguments. Synchronous; returns the outcome. A text without
// "://" that holds "/" or "\" and names neither an existing file nor folder (links
// followed) gives kNotThereNow before the desktop is asked. When no program here opens
// such a thing (xdg-open ends with code 3), the outcome is NoProgramText of it.
QString ShellOpenFile(const QString& file, const QStringList& arguments = {});
// What no program on this computer opens, as one fragment for every opening: "no program
// on this computer opens steam: links" (an address with a scheme), "... opens folders",
// "... opens .pdf files", "... opens files of this type" (no extension).
QString NoProgramText(const QString& target);
// RunComThread with ShellOpenFile as its work.
void RunShell(const QString& file, const QStringList& arguments, IAlivePtr token, TOpenDone done);

// Opens a path or web address with the usual program. A web address of an Office
// document opens through its Office scheme when the desktop has a program for that
// scheme, else as the plain address. A link file opens the web address it holds
// (only http and https, else kNotAWebsite); one that cannot be read opens as a file.
void OpenDocument(IAlivePtr token, const QString& path, TOpenDone done);
// Opens the typed text in the browser when TryWebAddress takes it; otherwise done gets
// kNotAWebsite at once, on the calling thread.
void OpenWebsite(IAlivePtr token, const QString& text, TOpenDone done);
// Starts the program with the document path as its one argument; a desktop entry file
// (*.desktop) starts as its whole command line says (DesktopEntryLaunch), and its
// failures (a program that wants a terminal among them) are the outcome.
void OpenWithExe(IAlivePtr token, const QString& program, const QString& document, TOpenDone done);
// Shows the file selected in its folder (no token). For a web address, opens the
// address up to its last "/".
void StartShowInFolder(const QString& path, TOpenDone done);
// The synchronous body of StartShowInFolder for a path: shows an existing file or
// folder selected in the file manager, else opens its folder; a missing one opens the
// nearest folder above it that exists ("/" does not count: a path of which nothing
// but the root is left is gone), else kNeitherThereNow.
QString ShowInFolderNow(const QString& path);

// ---- texts ------------------------------------------------------------------

// The text, lower-cased, begins with "https://" or "http://".
bool IsWebAddress(const QString& text);
// The address with an Office scheme in front ("ms-excel:ofe|u|" for ".xl*" and ".csv",
// "ms-word:ofe|u|" for ".doc*", ".dot*" and ".rtf", "ms-powerpoint:ofe|u|" for
// ".ppt*"), else unchanged. The extension is tested by prefix, so a query string after
// a workbook name still counts.
QString OfficeWebAddress(const QString& address);
// True and the address to open ("https://" put in front of a bare host), or false.
bool TryWebAddress(const QString& text, QString& address);
// The host of an address: no scheme, path, query, fragment, user or port.
QString WebHostOf(const QString& address);

// True for names ending in ".url" or ".webloc" (any case).
bool IsLinkFile(const QString& fileName);
// Files larger than this are not link files.
constexpr qint64 kMaxLinkFileSize = 65536;
// True and the web address held in the link file; false for a file that is too large,
// cannot be read or holds none.
bool ReadLinkFile(const QString& fileName, QString& address);
// The address in the bytes of a ".webloc" (webloc) or ".url" file; empty when none.
QString LinkFileAddress(const QByteArray& bytes, bool webloc);
// "&amp;", "&lt;", "&gt;", "&quot;" and "&apos;" decoded in one pass from left to
// right, each once: "&amp;lt;" gives "&lt;".
QString DecodeXmlEntities(const QString& text);

// A path with "\\?\UNC\" (any case) in front becomes "\\" and the rest; one with
// "\\?\" loses it; any other is unchanged.
QString StripLongPathPrefix(const QString& path);
// A pasted path or file address made usable: the first line, trimmed, without
// enclosing double quotes; "file:///path" and "file://localhost/path" give "/path"
// with "%20" as a blank (other escapes stay); a file address of another host stays.
QString PathFromPastedText(const QString& text);
// At least three characters beginning with a drive letter, a colon and a slash or
// backslash, with two backslashes, with "/" or with "~/".
bool LooksLikeFilePath(const QString& text);
// Lower-cased, begins with "http://", "https://" or "www." and holds no blank.
bool LooksLikeWebAddress(const QString& text);

}  // namespace pelidor
