// Shared collections on the Documents page: loading the colleagues' trees from the server,
// publishing the user's shared trees and his changes to colleagues' editable ones with the
// version they are based on, and the collection menu's sharing operations. The rules are
// in DocsShareRules.h; here they meet the workers, the lists and the status line.
//
// Only the leader page talks to the server; a follower asks its leader to load and
// publishes nothing itself. Workers get copies and answer through a queued call that
// checks the page's liveness.

#include "documents/page/sharing/DocsSharing.h"

#include "documents/page/DocsPage.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/SharedCollections.h"
#include "documents/index/IndexJobs.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "documents/page/DocsFollowing.h"
#include "documents/page/collections/DocsCollList.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/items/DocsWebLinks.h"
#include "documents/page/notes/DocsNotes.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/notes/DocsNoteRules.h"
#include "documents/page/opening/DocsOpenRules.h"

#include <QFileInfo>

namespace pelidor {

namespace {

// Our own exception type is asked first because Message() already gives a QString; anything else
// goes through what(), read as UTF-8. The result can be empty, so a caller that uses the text as
// its failure flag must put something in its place.
QString ErrorText(const std::exception& e)
{
    if (const auto* ours = dynamic_cast<const Exception*>(&e))
        return ours->Message();
    return QString::fromUtf8(e.what());
}

}  // namespace

// ---- loading ----------------------------------------------------------------------------------

void TDocsSharing::LoadShared(bool force)
{
    if (FPage.IsFollower()) {  // the main window's page loads for every window; none once it has gone
        if (FPage.Leader())
            FPage.Leader()->Sharing().LoadShared(force);
        return;
    }
    // Without sharing, the colleagues' trees are dropped and the emptied lists put into the
    // profile. When no foreign collection is held the call ends here, so repeated calls do not
    // redraw the lists.
    if (!SharingAvailable()) {
        if (FForeignColls.isEmpty())
            return;
        FForeignColls.clear();
        FForeignChecklists.clear();
        FForeignNotes.clear();
        FForeignRoots.clear();
        FPublished.clear();
        FSharedItems.clear();
        FPage.Following().RaiseShareStamp();
        ApplyForeignItems();
        FPage.FillPlaces();
        return;
    }
    // One load at a time: even a forced call is dropped while one runs. The flag is set and
    // cleared on the UI thread, so it needs no lock.
    if (FSharedLoading)
        return;
    const QDateTime now = CurrentClock()->Now();
    // The division is in whole minutes: 119 seconds give 1 and the load is skipped, 120 give 2 and
    // it runs.
    if (!force && FSharedAt.isValid() && FSharedAt.secsTo(now) / 60 < 2)
        return;
    FSharedLoading = true;
    // Stamped at the start and not at the answer, so a failed load also holds back the unforced
    // ones that follow it.
    FSharedAt = now;
    // The user's unsent changes to shared trees, copied here because the worker must not read the
    // profile. The keys are normalized so that they match the ids of the server's items.
    QHash<QString, QString> pending;
    for (auto it = FPage.Profile().ShareSync.constBegin(); it != FPage.Profile().ShareSync.constEnd(); ++it)
        if (!it->Pending.isEmpty())
            pending.insert(NormalShareId(it.key()), it->Pending);

    const IAlivePtr alive = FPage.FAlive;
    // The worker works on its copies and its own lists; "this" is captured for the queued call at
    // the end, which runs only while the page lives.
    RunOnThread(QStringLiteral("Documents"), [this, alive, pending] {
        QList<TSharedItem> items;
        QList<TDocCollection> colls;
        QList<TDocRoot> roots;
        QList<TChecklist> checklists;
        QList<TDocNote> notes;
        QList<QPair<QString, QString>> found;
        QString error;
        try {
            items = ListSharedItems(QStringLiteral("collection"));
            for (const TSharedItem& item : std::as_const(items)) {
                // The user's own items add nothing to the foreign lists; they stay in items, from
                // which ReconcileShares compares them with the profile.
                if (item.Mine)
                    continue;
                // An editable tree with an unsent change is read from the pending body. Taking the
                // server's body would replace the user's change in the profile before it was ever
                // sent.
                const QString body = item.CanEdit && pending.contains(item.Id) ? pending.value(item.Id) : item.Body;
                ReadShareBody(body, item.OwnerName, item.CanEdit, colls, roots, checklists, notes);
            }
            // A colleague's folder is only ever one that exists here, found the usual way.
            for (const TDocRoot& root : std::as_const(roots)) {
                // Resolving and testing the folder touches the disk, which is why it happens on
                // the worker. A folder not found here gets no path, but its definition stays in
                // roots.
                const QString path = ResolveRootPath(root, FolderPathOf(root.Id));
                if (!path.isEmpty() && QFileInfo(path).isDir())
                    found << qMakePair(root.Id, path);
            }
        } catch (const std::exception& e) {
            // The text doubles as the failure flag: if it stayed empty, the half-filled lists
            // would go to SharedLoadDone as a complete load.
            error = ErrorText(e);
            if (error.isEmpty())
                error = QStringLiteral("the server's answer could not be read");
        }
        DeliverToUi(alive, [=, this] {
            // Cleared before the error test, so that a failed load does not block later ones.
            // After a failure the trees of the previous load stay as they are.
            FSharedLoading = false;
            if (!error.isEmpty()) {
                WriteLog(QStringLiteral("Documents: shared collections: ") + error);
                return;
            }
            SharedLoadDone(items, colls, roots, checklists, notes, found);
        });
    });
}

// Runs on the UI thread after a successful load. The foreign lists are replaced and put into the
// profile first, because ReconcileShares works on that profile and its hooks build share bodies
// with FForeignRootDefs.
void TDocsSharing::SharedLoadDone(const QList<TSharedItem>& items, const QList<TDocCollection>& colls,
                                  const QList<TDocRoot>& roots, const QList<TChecklist>& checklists,
                                  const QList<TDocNote>& notes, const QList<QPair<QString, QString>>& found)
{
    FSharedLoaded = true;
    FForeignColls = colls;
    FForeignChecklists = checklists;
    FForeignNotes = notes;
    FForeignRootDefs = roots;
    FForeignRoots.clear();
    for (const auto& [rootId, path] : found)
        FForeignRoots.insert(AsciiLower(rootId), path);
    FSharedItems.clear();
    for (const TSharedItem& item : items)
        FSharedItems.insert(item.Id, item);
    FPage.Following().RaiseShareStamp();
    ApplyForeignItems();

    // After a failed read the profile is not the user's: its versions are left alone.
    if (FPage.FSaves.Held()) {
        // The colleagues' trees are still shown in this state; reconciling, saving and publishing
        // are what is skipped.
        FPage.FillPlaces();
        if (FPage.CollShow().CollectionShown())
            FPage.Search().ShowCurrent();
        return;
    }
    // This can change the profile beyond ShareSync: the ApplyBody hook merges server bodies into
    // own trees, so no collection index may be carried across the call.
    const TShareReconcile step = ReconcileShares(FPage.Profile(), items, FShareKnown, ShareHooks());
    // Ids are only added here. PlanPublication takes an id out again when it plans the withdrawal.
    for (const QString& id : step.Published)
        FPublished.insert(id);
    // These ids are logged and deliberately kept out of FPublished, since an id in that set may be
    // withdrawn.
    for (const QString& id : step.NotHeld)
        WriteLog(QStringLiteral("Documents: the server shares ") + id +
                 QStringLiteral(" as yours, but this profile does not hold it; it stays shared."));
    if (!step.ReadOnlyName.isEmpty())
        FPage.ShowStatus(MadeReadOnlyText(step.ReadOnlyName), true);
    FPage.FillPlaces();
    if (FPage.CollShow().CollectionShown())
        FPage.Search().ShowCurrent();
    // A save brings a publication with it, so PublishShared is called directly only when there is
    // nothing to save. Either way, changes still pending and withdrawals that failed earlier get
    // another try.
    if (step.Changed)
        FPage.SaveProfile();
    else
        PublishShared();
}

// ---- the foreign entries in the profile --------------------------------------------------------

void TDocsSharing::ApplyForeignItems()
{
    if (FPage.IsFollower())  // the profile is the main window's page's, which keeps it
        return;
    // The shown collection is known by index, and replacing the foreign entries can move it. Its
    // id is noted first and looked up afterwards: if it stood at 4 and one entry before it goes,
    // the lookup gives 3.
    const qint32 shown = FPage.ShownCollIndex();
    const QString shownId =
        shown >= 0 && shown < FPage.Profile().Collections.size() ? FPage.Profile().Collections[shown].Id : QString();
    FPage.Profile().SetForeignCollections(FForeignColls);
    FPage.Profile().SetForeignChecklists(FForeignChecklists);
    FPage.Profile().SetForeignNotes(FForeignNotes);
    FPage.Notes().ForgetNoteIndex();
    // When no id could be noted, the index is left alone unless it now lies past the end of the
    // list; then nothing is shown.
    if (!shownId.isEmpty())
        FPage.SetShownCollIndex(FPage.Profile().CollectionIndex(shownId));
    else if (shown >= FPage.Profile().Collections.size())
        FPage.SetShownCollIndex(-1);
}

QString TDocsSharing::ShareBodyOf(const QString& collId) const
{
    // The colleagues' folder definitions go in as extra roots and are part of what the cache
    // compares, so a load that changes them makes the body be built again. The cache is mutable,
    // which lets this method stay const.
    return FShareBodies.BodyOf(FPage.Profile(), collId, FForeignRootDefs);
}

// Merges a body from the server into the tree. The merge can shift the collections, so the shown
// one is found again by id, and callers must look up any index or reference they held. The note
// index and the web links are renewed because the merge can bring in new descriptions and items.
void TDocsSharing::ApplyReceivedBody(const QString& collId, const QString& body)
{
    const qint32 shown = FPage.ShownCollIndex();
    const QString shownId =
        shown >= 0 && shown < FPage.Profile().Collections.size() ? FPage.Profile().Collections[shown].Id : QString();
    FPage.Profile().ApplyShareBody(collId, body);
    FPage.Notes().ForgetNoteIndex();
    if (!shownId.isEmpty())
        FPage.SetShownCollIndex(FPage.Profile().CollectionIndex(shownId));
    FPage.WebLinks().ResolveLinks();
}

TShareHooks TDocsSharing::ShareHooks()
{
    // The hooks work on the live profile that the rules are changing at that moment, so BodyOf
    // sees each change already made. They are for direct calls on the UI thread and must not be
    // handed to a worker.
    TShareHooks hooks;
    hooks.BodyOf = [this](const QString& id) { return ShareBodyOf(id); };
    hooks.ApplyBody = [this](const QString& id, const QString& body) { ApplyReceivedBody(id, body); };
    return hooks;
}

// ---- publishing -------------------------------------------------------------------------------

void TDocsSharing::PublishShared()
{
    // Nothing leaves while saves are held: the profile in hand may not be the user's.
    if (FPage.IsFollower() || !FPage.ProfileLoaded() || FPage.FSaves.Held() || !SharingAvailable())
        return;
    FPage.Following().RaiseShareStamp();
    // The user edits colleagues' trees in the profile, so the lists kept here are taken from it
    // again. Otherwise a later ApplyForeignItems would put back the state of the last load.
    FForeignColls.clear();
    for (const TDocCollection& c : std::as_const(FPage.Profile().Collections))
        if (!c.Owner.isEmpty())
            FForeignColls << c;
    FForeignChecklists.clear();
    for (const TChecklist& c : std::as_const(FPage.Profile().Checklists))
        if (!c.Owner.isEmpty())
            FForeignChecklists << c;

    // Planning must stay on the UI thread: it marks the jobs in FSharing and takes withdrawn ids
    // out of FPublished and ShareSync before anything is sent.
    const TSharePlan plan =
        PlanPublication(FPage.Profile(), FSharedItems, FSharedLoaded, FPublished, FSharing, ShareHooks());
    // An id whose publication still runs is not sent a second time. The flag makes ShareRunDone
    // publish once more, which picks up what changed during the run.
    if (plan.Again)
        FShareAgain = true;
    // The plan has already taken these ids out of FPublished, so FShareKnown is what remembers
    // them. If the server still lists one at the next load, ReconcileShares counts it as published
    // and it is withdrawn again.
    for (const QString& id : plan.Withdrawals)
        FShareKnown.insert(id);  // a failed withdrawal is tried again after the next load
    // A plan that holds nothing but Again ends here as well; the run in progress will see
    // FShareAgain when it finishes.
    if (plan.Jobs.isEmpty() && plan.Withdrawals.isEmpty())
        return;

    const IAlivePtr alive = FPage.FAlive;
    const QList<TShareJob> jobs = plan.Jobs;
    const QStringList withdrawals = plan.Withdrawals;
    RunOnThread(QStringLiteral("Documents"), [this, alive, jobs, withdrawals] {
        QList<TShareAnswer> answers;
        // Each job adds exactly one answer, whether it succeeds or throws, because
        // TakeShareAnswers pairs jobs and answers by position.
        for (const TShareJob& job : jobs) {
            TShareAnswer answer;
            try {
                answer.Item = ShareItemVersioned(job.Id, QStringLiteral("collection"), job.Name, job.Body, job.Edit,
                                                 job.Base);
                answer.Status = 200;
            } catch (const EPelidorApi& e) {
                // This handler has to stand before the general one to keep the HTTP status. Other
                // failures leave Status at 0, which the rules read as no answer from the server.
                answer.Status = e.StatusCode;
                answer.Message = e.Message();
            } catch (const std::exception& e) {
                answer.Message = ErrorText(e);
            }
            answers << answer;
        }
        QStringList withdrawn;
        QString error;
        // Each withdrawal has its own try, so one failure does not stop the rest. Only the ids
        // that went through are reported, and of several errors the last one is kept.
        for (const QString& id : withdrawals) {
            try {
                StopSharingItem(id);
                withdrawn << id;
            } catch (const std::exception& e) {
                error = ErrorText(e);
            }
        }
        DeliverToUi(alive, [=, this] { ShareRunDone(jobs, answers, withdrawn, error); });
    });
}

void TDocsSharing::ShareRunDone(const QList<TShareJob>& jobs, const QList<TShareAnswer>& answers,
                                const QStringList& withdrawn, const QString& withdrawError)
{
    // Goes first: it takes the answers into the profile and the page's sets, and the steps below,
    // above all the repeated publication, build on that state.
    const TShareOutcome out =
        TakeShareAnswers(FPage.Profile(), jobs, answers, FSharedItems, FPublished, FSharing, ShareHooks());
    // Only the user's own trees that the server accepted are remembered; a colleague's tree must
    // never become a candidate for withdrawal.
    for (qsizetype k = 0; k < jobs.size() && k < answers.size(); ++k)
        if (jobs[k].Mine && answers[k].Status == 200)
            FShareKnown.insert(jobs[k].Id);
    // Once withdrawn, an id is no longer this page's. If it turns up on the server later, it
    // counts as shared from elsewhere and is left alone.
    for (const QString& id : withdrawn)
        FShareKnown.remove(id);
    const QString error = withdrawError.isEmpty() ? out.Error : withdrawError;
    // The wording matters here: the second argument is true only when a reload is due and the
    // message contains "could not". Rewording such a message changes how it is shown.
    if (!out.Message.isEmpty())
        FPage.ShowStatus(out.Message, out.Reload && out.Message.contains(QLatin1String("could not")));
    if (!error.isEmpty())
        FPage.ShowStatus(SharingFailedText(error), true);
    if (out.Save) {
        FPage.SaveProfile();
        FPage.FillPlaces();
        if (FPage.CollShow().CollectionShown())
            FPage.Search().ShowCurrent();
    }
    // The load comes after the save, so it collects its pending bodies from the profile as the
    // answers left it.
    if (out.Reload)
        LoadShared(true);
    if (FShareAgain) {
        // Reset before the call, because PublishShared may set it again when an id is still being
        // published by another run.
        FShareAgain = false;
        PublishShared();
    }
}

// ---- texts and lookups ------------------------------------------------------------------------

QString TDocsSharing::ShareLine(qint32 coll) const
{
    // A follower loads nothing itself, so the server's items are read from its leader while there
    // is one.
    return ShareLineText(FPage.Profile(), coll, FPage.Leader() ? FPage.Leader()->Sharing().FSharedItems : FSharedItems,
                         CurrentClock()->Now());
}

bool TDocsSharing::InEditableShare(const QString& rootId, const QString& relPath) const
{
    for (const TDocCollection& coll : FPage.Profile().Collections) {
        if (coll.Owner.isEmpty() || !coll.CanEdit)
            continue;
        // The reference itself is compared, not the path it resolves to, so the folder need not be
        // found on this computer.
        for (const TDocRef& item : coll.Items)
            if (IsSameDocRef(item, rootId, relPath))
                return true;
    }
    return false;
}

bool TDocsSharing::GuardForeignLauncher(const QString& path)
{
    QString owner;
    for (const TDocCollection& coll : std::as_const(FPage.Profile().Collections)) {
        if (coll.Owner.isEmpty())
            continue;
        // Checklist entries and items without a folder are passed over. The path must equal the
        // resolved one exactly, and the first colleague's collection that holds it gives the owner
        // named in the status.
        for (const TDocRef& item : coll.Items)
            if (!item.RootId.isEmpty() && item.ChecklistId.isEmpty() && FPage.Search().RefPath(item) == path) {
                owner = coll.Owner;
                break;
            }
        if (!owner.isEmpty())
            break;
    }
    // The file is examined last, since that may mean reading its first line, and only when a
    // colleague's collection holds it. False tells the caller to go on and open it.
    if (owner.isEmpty() || !IsLauncherFile(path))
        return false;
    const QString name = FileNameOf(path);
    WriteLog(QStringLiteral("Documents: not started: a program or launcher from a colleague's shared collection."));
    FPage.ShowStatus(LauncherNotStartedText(name, owner), false);
    FPage.Reading().ShowInFolder(path);
    return true;
}

// ---- the collection menu's sharing operations ----------------------------------------------------

void TDocsSharing::SetCollectionShared(const QString& collId, bool share, bool everybodyEdits)
{
    const qint32 coll = FPage.Profile().CollectionIndex(collId);
    if (coll < 0 || FPage.Profile().IsForeign(coll))
        return;
    // Only a tree that is shared now needs the server read before it stops. This branch changes
    // nothing yet; StopSharingDone marks the tree once the answer is in.
    if (!share && FPage.Profile().Collections[coll].Shared) {
        StopSharingRead(FPage.Profile().Collections[coll].Id);
        return;
    }
    MarkShared(collId, share, everybodyEdits, false);
}

void TDocsSharing::MarkShared(const QString& collId, bool share, bool everybodyEdits, bool taken)
{
    // Looked up by id again, because after StopSharingDone has merged a body the earlier index may
    // be stale.
    const qint32 coll = FPage.Profile().CollectionIndex(collId);
    if (coll < 0)
        return;
    const QString name = FPage.Profile().Collections[coll].Name;
    if (!MarkCollectionShared(FPage.Profile(), collId, share, everybodyEdits))
        return;
    FPage.ShowStatus(SharedStatusText(name, share, everybodyEdits), false);
    // The save is what carries the new mark to the server: its publication sends the tree or
    // withdraws it.
    FPage.SaveProfile();
    if (taken) {  // the server's tree came in: the lists and the shown collection show it
        FPage.FillPlaces();
        if (FPage.CollShow().CollectionShown())
            FPage.Search().ShowCurrent();
    } else {
        FPage.CollList().FillCollections();
    }
    FPage.FocusSearch();
}

// Reads what the server holds of the tree (and, when the tree has changes the server has
// not had, sends them on their base version so that the server merges) before the share
// is withdrawn; the withdrawal itself is the next save's publication.
void TDocsSharing::StopSharingRead(const QString& collId)
{
    // The caller must have checked that the collection exists and is the user's own, as both
    // callers do; the index is used unchecked. The reference top is valid only until the profile
    // changes, so all the worker needs is copied out first.
    const qint32 coll = FPage.Profile().CollectionIndex(collId);
    const TDocCollection& top = FPage.Profile().Collections[coll];
    const QString id = NormalShareId(top.Id);
    // A second request for the same tree is ignored while the first still waits for the server.
    if (FWithdrawing.contains(id))
        return;
    FWithdrawing.insert(id);
    const QString name = top.Name;
    const bool edit = top.ShareEdit;
    // The body as it is now goes to the worker and comes back with the answer, so that
    // StopSharingDone can tell whether the tree was edited in between.
    const QString body = ShareBodyOf(collId);
    const auto found = FPage.Profile().ShareSync.constFind(id);
    const bool hasEntry = found != FPage.Profile().ShareSync.constEnd();
    const TShareSync entry = hasEntry ? *found : TShareSync();

    const IAlivePtr alive = FPage.FAlive;
    RunOnThread(QStringLiteral("Documents"), [this, alive, collId, id, name, edit, body, hasEntry, entry] {
        QString latest, error;
        try {
            const QList<TSharedItem> items = ListSharedItems(QStringLiteral("collection"));
            const TSharedItem* item = nullptr;
            for (const TSharedItem& one : items)
                if (one.Id == id && one.Mine)
                    item = &one;
            // The item is dereferenced only for TakeServers, so ReadBeforeWithdraw must not give
            // that value without an item. For Nothing, latest stays empty and no body is merged
            // later.
            switch (ReadBeforeWithdraw(item, hasEntry ? &entry : nullptr, body)) {
            case TWithdrawRead::Nothing: break;
            case TWithdrawRead::TakeServers: latest = item->Body; break;
            case TWithdrawRead::SendFirst:
                // The entry's version tells the server which state the user's changes start from;
                // the body it answers with holds the merged tree.
                latest = ShareItemVersioned(id, QStringLiteral("collection"), name, body, edit, entry.Version).Body;
                break;
            }
        } catch (const std::exception& e) {
            error = ErrorText(e);
            // An empty text would pass for success, and the share would be withdrawn without its
            // latest version having been read.
            if (error.isEmpty())
                error = QStringLiteral("The server's answer could not be read.");
        }
        DeliverToUi(alive, [=, this] {
            // Must come before StopSharingDone, which may start the read again and would otherwise
            // be turned away by this very mark.
            FWithdrawing.remove(id);
            StopSharingDone(collId, body, latest, error);
        });
    });
}

void TDocsSharing::StopSharingDone(const QString& collId, const QString& body, const QString& latest,
                                   const QString& error)
{
    const qint32 coll = FPage.Profile().CollectionIndex(collId);
    if (coll < 0 || FPage.Profile().IsForeign(coll) || !FPage.Profile().Collections[coll].Shared)
        return;  // taken away or stopped meanwhile
    if (!error.isEmpty()) {
        WriteLog(QStringLiteral("Documents: shared collections: ") + error);
        FPage.ShowStatus(StopSharingFailedText(FPage.Profile().Collections[coll].Name, error), true);
        FPage.FocusSearch();
        return;
    }
    // The answer belongs to the body that was sent. If the user adds an item while the server is
    // asked, the bodies differ and the round starts over, until one passes without an edit.
    if (ShareBodyOf(collId) != body) {  // changed while the server was asked: ask again
        StopSharingRead(collId);
        return;
    }
    // Merged before the mark is cleared: the save in MarkShared leads to the withdrawal, after
    // which the server's copy can no longer be fetched.
    if (!latest.isEmpty())
        ApplyReceivedBody(collId, latest);
    MarkShared(collId, false, false, !latest.isEmpty());
}

void TDocsSharing::SetShareEdit(const QString& collId, bool everybodyEdits)
{
    const qint32 coll = FPage.Profile().CollectionIndex(collId);
    if (coll < 0 || FPage.Profile().IsForeign(coll) || !FPage.Profile().Collections[coll].Shared)
        return;
    // Only the flag changes here; the save's publication passes it to the server in the job's Edit
    // field.
    FPage.Profile().Collections[coll].ShareEdit = everybodyEdits;
    FPage.ShowStatus(ShareEditText(FPage.Profile().Collections[coll].Name, everybodyEdits), false);
    FPage.SaveProfile();
    FPage.CollList().FillCollections();
    FPage.FocusSearch();
}

void TDocsSharing::CopyToMine(const QString& collId)
{
    TCopyPaths paths;
    paths.RefPath = [this](const TDocRef& ref) { return FPage.Search().RefPath(ref); };
    paths.OwnRef = [this](const QString& path, TDocRef& ref) {
        // PathToRef is given only the folder id and the relative path to fill, so the reference is
        // emptied first to keep leftovers in its other fields out of the copy.
        ref = TDocRef();
        return FPage.Search().PathToRef(path, ref.RootId, ref.RelPath, false);
    };
    paths.RootPath = [this](const QString& rootId) { return FPage.Search().RootPath(rootId); };
    QList<QPair<QString, QString>> linkPaths;
    const QString copy =
        CopyTreeToMine(FPage.Profile(), collId, FForeignRootDefs, paths, docprofile::NowDays(), linkPaths);
    if (copy.isEmpty())
        return;
    // The folders taken into Links get their known paths at once, under lower-case ids. One
    // without a path here is left out rather than entered as empty.
    for (const auto& [rootId, path] : std::as_const(linkPaths))
        if (!path.isEmpty())
            FPage.FLinkPaths.insert(AsciiLower(rootId), path);
    FPage.SaveProfile();
    FPage.ShowStatus(CopiedToMineText(), false);
    FPage.FillPlaces();
    FPage.FocusSearch();
}

void TDocsSharing::DeleteFromShared(const QString& collId)
{
    QString name, owner;
    // False means that nothing was changed, so there is nothing to save or redraw.
    if (!DeleteSharedTree(FPage.Profile(), collId, name, owner)) {
        FPage.FocusSearch();
        return;
    }
    // The deletion shifts the collection indices, so the old one could point at another
    // collection. It is reset before the save and the redraw use it.
    FPage.SetShownCollIndex(-1);
    FPage.SaveProfile();
    FPage.ShowStatus(DeletedFromSharedText(name, owner), false);
    FPage.FillPlaces();
    FPage.Search().ShowCurrent();
    FPage.FocusSearch();
}

}  // namespace pelidor
