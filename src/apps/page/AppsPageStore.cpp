// The Apps page's list store and scan: reading the apps list on a thread of its own
// (skipped when the store's copy did not change), applying it, writing changes back one
// after the other, the installed-program scan and the programs found by earlier runs.

#include "apps/page/AppsPage.h"

#include "apps/AppCatalog.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/Settings.h"
#include "documents/index/IndexJobs.h"
#include "platform/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QToolButton>

namespace pelidor {

namespace {

// Reading and writing "LastFound" share this section and key, so a change here leaves the value
// already stored unread.
const QString kAppsSection = QStringLiteral("Apps");
const QString kLastFoundKey = QStringLiteral("LastFound");

}  // namespace

// Works in three stages: copies what the worker needs, reads on that thread, then hands the result
// to ProfileLoaded through DeliverToUi. The worker touches no page member; it only carries the
// QPointer along, which is tested once the delivery runs.
void TAppsPage::LoadProfile()
{
    FLoading = true;
    const QString defaultFolder = QFileInfo(TAppSettings::FileName()).absolutePath();
    // Before the first load there is no known time, so -1 keeps the read from being skipped as
    // unchanged.
    const double known = FProfileLoaded ? FProfileAt : -1;
    const IAlivePtr alive = FAlive;
    const TAppsPageSeams seams = AppsPageSeams();
    QPointer<TAppsPage> self(this);
    RunOnThread(QStringLiteral("Apps"), [=] {
        IProfileStorePtr store;
        QString text;
        QString err;
        double at = 0;
        try {
            const QString stored = ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("ProfileFolder"));
            const QList<TFoundKind> places = seams.Places ? seams.Places() : QList<TFoundKind>();
            const QString folder = ChooseAppsFolder(
                stored, places, defaultFolder, [](const QString& p) { return QFileInfo(p).isFile(); },
                [](const QString& p) { return QFileInfo(p).isDir(); });
            store = seams.MakeStore(folder);
            at = store->ChangedAt();
            if (ListUnchanged(known, at)) {
                // The page keeps its present list and store here, so only the loading flag must be
                // cleared; ProfileLoaded is not called.
                DeliverToUi(alive, [self] {
                    if (self)
                        self->FLoading = false;
                });
                return;
            }
            // When the chosen folder gives no list, the one in the default folder is read instead.
            // Only the text comes from there: store still points to the chosen folder, so the next
            // save writes the list to that place.
            if (!store->Load(text) && QDir::cleanPath(folder) != QDir::cleanPath(defaultFolder)) {
                TMockBackendStore beside(defaultFolder, kAppsFileName);
                beside.Load(text);
            }
        } catch (const std::exception& e) {
            err = ExceptionMessage(e);
        }
        // Also runs after an exception; store is then null if the failure came before MakeStore
        // returned.
        DeliverToUi(alive, [self, store, text, err, at] {
            if (self)
                self->ProfileLoaded(store, text, err, at);
        });
    });
}

void TAppsPage::ProfileLoaded(IProfileStorePtr store, const QString& text, const QString& err, double at)
{
    FLoading = false;
    const bool first = !FProfileLoaded;
    // A failed load may bring no store; the earlier one is then kept.
    if (store)
        FStore = store;
    FProfileAt = at;
    FReadError.clear();
    if (!FProfile.FromText(text)) {
        FReadError = QStringLiteral("the stored text is not an apps list");
        ShowStatus(QStringLiteral("Apps: the list could not be read (") + FReadError +
                       QStringLiteral("); showing the apps found."),
                   true);
    }
    // Comes after the parse so that the read's own error replaces the parse message. A non-empty
    // FReadError makes SaveProfile refuse to write.
    if (!err.isEmpty()) {
        FReadError = err;
        ShowStatus(QStringLiteral("Apps: could not read your list: ") + err, true);
    }
    FProfileLoaded = true;
    LoadShared(true);
    FViewBtns[0]->setChecked(FProfile.View != QStringLiteral("az"));
    FViewBtns[1]->setChecked(FProfile.View == QStringLiteral("az"));
    FMissingBtn->setChecked(FProfile.ShowMissing);
    RebuildApps();
    // Only the first load starts a scan, even one that failed; the rebuild before it shows the
    // apps without waiting for the scan.
    if (first)
        StartScan();
}

void TAppsPage::SaveProfile()
{
    if (!FStore || !FProfileLoaded)
        return;
    // Never write over a list that could not be read: the stored one may hold more.
    if (!FReadError.isEmpty()) {
        ShowStatus(QStringLiteral("Apps: could not save your list: ") + FReadError, true);
        return;
    }
    const QString text = FProfile.ToText();
    PublishShared();
    // One save runs at a time and one text waits. If A is being written and B and then C arrive, C
    // replaces B, so the store gets A and then C.
    if (FSaveRunning) {
        FSavePending = text;
        return;
    }
    StartSave(text);
}

void TAppsPage::StartSave(const QString& text)
{
    FSaveRunning = true;
    const IProfileStorePtr store = FStore;
    const IAlivePtr alive = FAlive;
    QPointer<TAppsPage> self(this);
    RunOnThread(QStringLiteral("Apps"), [=] {
        QString error;
        double at = 0;
        try {
            store->Save(text);
            // The time is read after the write, so the next LoadProfile does not take the page's
            // own save for a change from elsewhere.
            at = store->ChangedAt();
        } catch (const std::exception& e) {
            error = ExceptionMessage(e);
        }
        const bool reload = store->ReloadNeeded();
        DeliverToUi(alive, [self, error, at, reload] {
            if (self)
                self->SaveEnded(error, at, reload);
        });
    });
}

void TAppsPage::SaveEnded(const QString& error, double at, bool reload)
{
    FSaveRunning = false;
    if (!error.isEmpty())
        ShowStatus(QStringLiteral("Apps: could not save your list: ") + error, true);
    // The list kept is not the one given (changed on another computer): it is read again.
    if (reload)
        FProfileAt = 0;
    else if (error.isEmpty())
        FProfileAt = at;
    if (FSavePending) {
        const QString next = *FSavePending;
        // The waiting text is taken out before the new save starts; otherwise the end of that save
        // would find it again and write it over and over.
        FSavePending.reset();
        StartSave(next);
    } else if (reload && !FLoading) {
        LoadProfile();
    }
}

// ---- the scan ----------------------------------------------------------------------------------

IDocSnapshot TAppsPage::CurrentSnapshot()
{
    // Without a getter, or when it throws, the scan still runs, with an empty snapshot.
    if (!FGetSnapshot)
        return {};
    try {
        return FGetSnapshot();
    } catch (...) {
        return {};
    }
}

void TAppsPage::StartScan()
{
    if (FScanning)
        return;
    FScanning = true;
    // The previous scan's token is ended before a new one replaces it, so each scan has its own.
    if (FScanToken)
        FScanToken->Kill();
    FScanToken = NewAlive();
    UpdateInfo();
    QPointer<TAppsPage> self(this);
    AppsPageSeams().Scan(FScanToken, CurrentSnapshot(), [self](IAppScanPtr scan) {
        if (self)
            self->ScanDone(std::move(scan));
    });
}

void TAppsPage::ScanDone(IAppScanPtr scan)
{
    FScanning = false;
    // A null result leaves the previous scan's data in place; the apps are still rebuilt.
    if (scan) {
        FScan = std::move(scan);
        const TAppScanData& data = FScan->Data();
        WriteLog(QStringLiteral("Apps: looked through the computer in %1 s: %2 programs, %3 shortcuts, %4 from the "
                                "Documents folders.")
                     .arg(data.Seconds, 0, 'f', 1)
                     .arg(data.Exes.size())
                     .arg(data.Shortcuts.size())
                     .arg(data.DocExes));
    }
    // Must come before SaveLastFound, which takes the program paths from the rebuilt FApps.
    RebuildApps();
    SaveLastFound();
}

// ---- "LastFound" ----------------------------------------------------------------------------------

void TAppsPage::LoadLastFound()
{
    FLastFound = ParseLastFound(ReadComputerValue(kAppsSection, kLastFoundKey));
}

// Builds the map and the stored text anew from the shown catalogue apps, so an app without a path
// drops out of both. Without a scan nothing is touched, which keeps the programs found by earlier
// runs.
void TAppsPage::SaveLastFound()
{
    if (!FScan)
        return;
    FLastFound.clear();
    QList<QPair<QString, QString>> pairs;
    for (const TShownApp& app : FApps) {
        // The kind is tested as well as the index because a tool's CatIndex counts tool rows and
        // would pick an unrelated catalogue entry.
        if (app.Kind != TAppKind::akCatalog || app.CatIndex < 0 || app.Path.isEmpty())
            continue;
        const QString key = CatalogApps()[size_t(app.CatIndex)].Key;
        FLastFound.insert(key, app.Path);
        pairs << qMakePair(key, app.Path);
    }
    const QString text = LastFoundText(pairs);
    // The settings are written only when the text differs, so a scan that finds the same programs
    // causes no write.
    if (text != ReadComputerValue(kAppsSection, kLastFoundKey))
        WriteComputerValue(kAppsSection, kLastFoundKey, text);
}

}  // namespace pelidor
