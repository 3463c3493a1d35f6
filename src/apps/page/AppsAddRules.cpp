/*
 * Makes the texts, the new list entries and the install menu rows that the Apps page shows or
 * stores, and keeps no state of its own. New programs and websites both go through NewEntry, which
 * settles id, name, group and date; each then adds its own field, the file or the address.
 * InstallItems turns the catalogue's data into rows that carry a TInstallDo value, and the page
 * attaches the action to it. Saving an entry or starting an install is left to the caller.
 */
#include "apps/page/AppsAddRules.h"

#include "apps/AppCatalog.h"
#include "apps/AppLaunch.h"
#include "core/Profile.h"
#include "documents/open/OpenWith.h"

namespace pelidor {

namespace {

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The apps and their install rows are separate tables joined by key, so the app's index is never
// used for the install table. Null for an index out of range, such as -1, or a key without an
// install row.
const TCatalogInstall* InstallRowOf(int catIndex)
{
    if (catIndex < 0 || catIndex >= int(CatalogApps().size()))
        return nullptr;
    const int row = InstallIndex(CatalogApps()[size_t(catIndex)].Key);
    return row < 0 ? nullptr : &CatalogInstalls()[size_t(row)];
}

// A new entry of the kind with a new id; the trimmed name, else the fallback's.
TAppEntry NewEntry(TAppKind kind, const QString& name, const std::function<QString()>& fallbackName,
                   const QString& group, const QDateTime& added)
{
    TAppEntry entry;
    entry.Id = NewGuidText();
    entry.Kind = kind;
    entry.Name = name.trimmed();
    // A name of blanks counts as empty here, and only then is the fallback called.
    if (entry.Name.isEmpty())
        entry.Name = fallbackName();
    entry.Group = group;
    entry.Added = added;
    return entry;
}

}  // namespace

QString AddAppQuestion()
{
    return QStringLiteral("Add a program: type part of its name or its file name (for example totalcmd or putty), then "
                          "press Enter. Or click Browse to pick the program file yourself.");
}

QString AddWebQuestion()
{
    return QStringLiteral("Website address (for example ") + kExampleDomain + QStringLiteral("):");
}

QString NotAWebsiteAddressText()
{
    return QStringLiteral("That is not a web address (for example ") + kExampleDomain + QStringLiteral(").");
}

QString FindLookingTitle(const QString& query)
{
    return QStringLiteral("Looking for ") + Quoted(query) + QStringLiteral("...");
}

QString FindResultTitle(const QString& query, int count, bool forCopy)
{
    // A count of 3 for putty without forCopy gives: Found for "putty" (3): click one to add it.
    if (count <= 0)
        return QStringLiteral("Nothing found for ") + Quoted(query) +
               QStringLiteral(". Try another part of the name, or Browse.");
    return QStringLiteral("Found for ") + Quoted(query) + QStringLiteral(" (") + QString::number(count) +
           (forCopy ? QStringLiteral("): click the copy to use on this computer") : QStringLiteral("): click one to add it"));
}

int ShownAppOfPath(const QList<TShownApp>& apps, const QString& path)
{
    // Without this check an empty path would match the first app whose own Path is empty.
    if (path.isEmpty())
        return -1;
    for (int i = 0; i < apps.size(); ++i)
        if (apps[i].Path == path)
            return i;
    return -1;
}

TAppEntry NewProgramEntry(const QString& path, const QString& name, const QDateTime& added)
{
    const int row = CatalogIndexOfExe(path);
    TAppEntry entry = NewEntry(TAppKind::akProgram, name, [&] { return ProgramName(path); },
                               row >= 0 ? CatalogApps()[size_t(row)].Group : QStringLiteral("Other"), added);
    // The group and the default name were taken from the full path above; only the stored file is
    // collapsed.
    entry.Exe = CollapseEnvPath(path);
    return entry;
}

TAppEntry NewWebsiteEntry(const QString& url, const QString& name, const QDateTime& added)
{
    TAppEntry entry =
        NewEntry(TAppKind::akWebsite, name, [&] { return HostOfAddress(url); }, QStringLiteral("Websites"), added);
    // Stored as given, so the caller normalizes the address first.
    entry.Url = url;
    return entry;
}

QList<TInstallItem> InstallItems(int catIndex, bool wingetAvailable)
{
    // This row, Find and Browse are there for any index, so -1 gives three rows; a full install
    // row with winget at hand gives five.
    QList<TInstallItem> items{{QStringLiteral("Not on this computer"), TInstallDo::None}};
    const TCatalogInstall* install = InstallRowOf(catIndex);
    if (install && !install->Url.trimmed().isEmpty())
        items << TInstallItem{QStringLiteral("Open the download page (") + HostOfAddress(install->Url) +
                                  QLatin1Char(')'),
                              TInstallDo::DownloadPage};
    if (install && !install->Winget.trimmed().isEmpty() && wingetAvailable)
        items << TInstallItem{QStringLiteral("Install with winget..."), TInstallDo::Winget};
    items << TInstallItem{QStringLiteral("Find it on this computer..."), TInstallDo::Find}
          << TInstallItem{QStringLiteral("Browse for it..."), TInstallDo::Browse};
    return items;
}

QStringList WingetQuestion(const QString& name, const QString& packageId)
{
    // AskWingetInstall pairs these four lines with its actions by position, so their order and
    // number must stay in step with it.
    return {QStringLiteral("Install ") + name + QStringLiteral(" with winget?"),
            QStringLiteral("It runs in its own window: winget ") + WingetArgs(packageId),
            QStringLiteral("Yes, install it"), QStringLiteral("Cancel")};
}

QStringList ProgramMimeFilters()
{
    // The general type stays last, because SystemPickProgram takes the last filter as the one for
    // all files.
    return {QStringLiteral("application/x-executable"),     QStringLiteral("application/x-shellscript"),
            QStringLiteral("application/vnd.appimage"),     QStringLiteral("application/x-desktop"),
            QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/octet-stream")};
}

bool PickerShowsAsProgram(const QString& fileName, bool executable)
{
    static const QStringList kinds{QStringLiteral("appimage"), QStringLiteral("desktop"), QStringLiteral("sh"),
                                   QStringLiteral("exe"),      QStringLiteral("msc"),     QStringLiteral("bat"),
                                   QStringLiteral("cmd")};
    // The dot must not be the first character: "setup.EXE" passes by name, ".sh" only when it is
    // executable.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return executable || (dot > 0 && kinds.contains(fileName.mid(dot + 1), Qt::CaseInsensitive));
}

QString ProgramStartFolder(const std::function<bool(const QString& folder)>& dirExists, const QString& home)
{
    const QString opt = QStringLiteral("/opt");
    return dirExists && dirExists(opt) ? opt : home;
}

}  // namespace pelidor
