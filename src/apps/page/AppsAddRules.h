#pragma once
// The rules of adding to the apps list and getting a missing app, without widgets: the
// texts of the ask bar's questions and of find mode's title, the new entries a program
// or website makes, the entries of a missing catalogue app's install menu, the query
// that looks for such an app on this computer, and where the program picker starts.
//
// A new program is stored with its path written through the well-known folders
// (CollapseEnvPath), so that the list travels between computers; its full path is what
// this computer remembers beside it. Entries keep the app's id only: the page finds the
// app again when an entry is chosen.

#include "apps/AppsList.h"
#include "apps/page/AppsPageRules.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

// The example of a plain domain name in the website question and its error.
inline const QString kExampleDomain = QStringLiteral("heictojpg.com");

QString AddAppQuestion();
QString AddWebQuestion();
QString NotAWebsiteAddressText();

// Find mode's title while the search runs, and after it answered (count programs found;
// forCopy: a copy of a shown app is looked for).
QString FindLookingTitle(const QString& query);
QString FindResultTitle(const QString& query, int count, bool forCopy);
inline const QString kStillLooking =
    QStringLiteral("Apps: still looking through this computer; more may show when you search again in a moment.");

// The shown app whose Path is the path (file paths compare exactly here); -1 when none.
int ShownAppOfPath(const QList<TShownApp>& apps, const QString& path);

// A new program entry: a new id, the trimmed name (ProgramName of the path when empty),
// the catalogue group of the file (CatalogIndexOfExe) or "Other", the path collapsed.
TAppEntry NewProgramEntry(const QString& path, const QString& name, const QDateTime& added);
// A new website entry in "Websites": the trimmed name, or the address's host when empty.
TAppEntry NewWebsiteEntry(const QString& url, const QString& name, const QDateTime& added);

// ---- the install menu of a catalogue app that is not here ------------------------------

enum class TInstallDo { None, DownloadPage, Winget, Find, Browse };
struct TInstallItem {
    QString Caption;
    TInstallDo Do = TInstallDo::None;
    bool operator==(const TInstallItem&) const = default;
};
// The entries for the catalogue row (an index into CatalogApps): the download page when its
// install row has one, winget when it has an id and winget can install here.
QList<TInstallItem> InstallItems(int catIndex, bool wingetAvailable);
// The winget confirmation's lines: the question, the command, "Yes, install it", "Cancel".
QStringList WingetQuestion(const QString& name, const QString& packageId);

// ---- the program picker ------------------------------------------------------------------

inline const QString kPickProgramTitle = QStringLiteral("Pick the program");
// The picker's types: programs by their type, then every file.
QStringList ProgramMimeFilters();
// Whether the picker lists a file under its program types where it chooses by name: an
// executable file, or a name that ends in a program's or desktop entry's extension.
bool PickerShowsAsProgram(const QString& fileName, bool executable);
// "/opt" when that folder exists, else the home folder.
QString ProgramStartFolder(const std::function<bool(const QString& folder)>& dirExists, const QString& home);

}  // namespace pelidor
