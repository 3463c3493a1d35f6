// The main list showing a collection: its items and those of every collection below it,
// the per-row tables the collection operations read, and opening a folder item.

#include "checklists/server/ChecklistRuns.h"
#include "core/Basics.h"
#include "documents/open/DocOpen.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsCollSort.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/items/DocsChecklistRules.h"
#include "documents/page/items/DocsChecklists.h"
#include "documents/page/items/DocsWebLinkRules.h"
#include "documents/page/items/DocsWebLinks.h"
#include "documents/page/notes/DocsNoteRules.h"
#include "documents/page/notes/DocsNotes.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/pointer/DocsPicking.h"
#include "documents/page/pointer/DocsPointer.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/sharing/DocsSharing.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

namespace pelidor {

// The tables, sheets and cells are parallel lists looked up by a row's tag, so they are emptied
// together. FShown is the list that goes with them and is not touched here: ShowCollectionItems
// either clears it itself or lets ShowBuiltRows replace it.
void TDocsCollShow::ClearCollectionRows()
{
    FCollTables.Clear();
    FPage.FCollSheet.clear();
    FPage.FCollCell.clear();
}

// Ends the readers of file dates and sizes as well as a build under way, since their results
// belong to rows that are about to go. Calling it with nothing running does nothing.
void TDocsCollShow::KillListJobs()
{
    for (IAlivePtr* token : {&FPage.FStatToken, &FPage.FSizeToken}) {
        // Kill marks the token dead for the jobs that hold a copy of it. The reset afterwards only
        // gives up the page's own share.
        if (*token) {
            (*token)->Kill();
            token->reset();
        }
    }
    StopBuild();
}

// With FBuild empty, the callbacks of the old build find that their token is no longer the current
// one and leave the page alone. FBuildKeep, FBuildKept and FBuildOf keep their old values, so they
// mean something only while FBuild is set.
void TDocsCollShow::StopBuild()
{
    if (FBuild) {
        FBuild->Kill();
        FBuild.reset();
    }
}

// Fills the main list from the collection picked now. What is selected is saved first, then the
// old rows and their jobs go, and the new rows are built either on a worker or right here. Both
// ways end in ShowBuiltRows.
void TDocsCollShow::ShowCollectionItems()
{
    const qint32 shown = FPage.ShownCollIndex();
    // The index may be out of range when no collection is picked. The id is then empty, the title
    // comes out empty and the build gives no rows.
    const QString shownId = shown >= 0 && shown < FPage.Profile().Collections.size()
                                ? FPage.Profile().Collections[shown].Id
                                : QString();
    QString keep = FPage.PickToKeep();
    // The same collection shown again while its rows are on their way keeps their pick.
    TDocsMoving::TKeptRow kept = FPage.Moving().TakeKeptRow();
    // FBuild still set means that the rows of an earlier call have not come yet. This must run
    // before KillListJobs, which resets FBuild. The test for an empty id stops two calls without a
    // valid collection from passing for the same one.
    if (FBuild && FBuildOf == shownId && !shownId.isEmpty()) {
        // A pick made while the rows were on their way goes before the one the earlier build was
        // to restore.
        if (keep.isEmpty())
            keep = FBuildKeep;
        if (!kept.Pending)
            kept = FBuildKept;
    }
    FPage.Search().HideSortBox();
    FPage.SetListKind(QStringLiteral("Collection"));
    static_cast<docs::TFitLabel*>(FPage.FUi.ListTitle)->SetFullText(CollectionTitle(FPage.Profile(), shown,
        FPage.Sharing().ShareLine(shown)));
    ClearCollectionRows();
    FPage.Pointer().SetMarksRow(nullptr, -1);
    KillListJobs();

    // The count takes in the collections below, because their items are listed too. A count of
    // exactly FWorkerFrom is still built on this thread.
    if (CollectionItemCount(FPage.Profile(), shown) > FWorkerFrom) {
        // The list stays empty under the title (the preview keeps the pick) until the rows come.
        FPage.FShown.clear();
        FPage.FUi.ListModel->SetList(TListRows(), FPage.FListView, FPage.TileSizeOf(false));
        ApplyViewLayout(FPage.FUi.List, *FPage.FUi.ListModel);
        FBuild = NewAlive();
        // Read after SetList, so that it stands for the empty list just put in. A later fill gives
        // another number, and the built rows are then dropped.
        FBuildFill = FPage.FUi.ListModel->Fills();
        FBuildKeep = keep;
        FBuildKept = kept;
        FBuildOf = shownId;
        const IAlivePtr token = FBuild;
        BuildOnWorker(
            token,
            [this, token](TCollShowRows& built) {
                // Another build may have started, or StopBuild may have run. FBuild and the kept
                // pick are then not this build's, and must stay as they are.
                if (token != FBuild)
                    return;
                // Reset before the checks below, so that Building() answers false even where the
                // rows are dropped.
                FBuild.reset();
                // Dropped when another fill of the list came since.
                if (!token->IsAlive() || FPage.FUi.ListModel->Fills() != FBuildFill)
                    return;
                // The index is asked for again because the collections may have changed places
                // during the build.
                ShowBuiltRows(std::move(built), FBuildKeep, FBuildKept, FPage.ShownCollIndex());
            },
            [this, token] {
                // A build that was replaced answers false, so that its failure is not logged and
                // the newer build's token stays.
                if (token != FBuild)
                    return false;
                FBuild.reset();
                return true;
            });
        return;
    }

    // Unlike WorkerInput, this input points at the live profile, and its functions use the page
    // and locals of this call by reference. That holds only because BuildCollectionRows finishes
    // on this thread before the call returns; the input must not be kept or handed to a worker.
    TCollShowInput in;
    in.Profile = FPage.FProfile.get();
    in.Shown = shown;
    in.View = FPage.FListView;
    // A document's key is its folder's path and its path below it: the folder's part is
    // found once per folder and fill (the same join as RefPath's), the keys are kept while
    // the same collection is shown again (in another view, sorted, after a move).
    if (shownId != FKeysOf) {
        FKeys.clear();
        FKeysOf = shownId;
    }
    QSet<QString> looked;  // the folders whose path this fill has looked up
    in.RefPath = [this, &looked](const TDocRef& ref) {
        if (!IsFolderDocRef(ref))
            return FPage.Search().RefPath(ref);
        TFolderKeys& folder = FKeys[ref.RootId];
        // The first document of a folder in this fill looks its path up again, as the folder may
        // have moved since the last fill. The folder's other documents reuse the answer.
        if (!looked.contains(ref.RootId)) {
            looked.insert(ref.RootId);
            const QString prefix = FolderPrefix(ref.RootId);
            // Keys made from another path are wrong now and go with it. An unchanged path keeps
            // them: with the prefix /data/docs/ the path a/b.pdf stays cached as
            // /data/docs/a/b.pdf.
            if (prefix != folder.Prefix || prefix.isEmpty())
                folder = TFolderKeys{prefix, {}};
        }
        // The folder is not here. An empty key makes the rules list the document as not found.
        if (folder.Prefix.isEmpty())
            return QString();
        auto key = folder.Keys.constFind(ref.RelPath);
        if (key == folder.Keys.constEnd())
            key = folder.Keys.insert(ref.RelPath, folder.Prefix + ref.RelPath);
        return *key;
    };
    // Gives only the dates and sizes known already. Other rows keep the values Document set, and
    // StartRowStats gets the paths of the documents found.
    in.Stat = [this](TDocRow& row, const QString& path) {
        const auto found = FPage.FStats.constFind(path);
        if (found != FPage.FStats.constEnd())
            SetRowStat(row, found->When, found->Size);
    };
    const QSet<QString> favorites = Favorites();
    in.IsFavorite = [&favorites](const QString& path) { return favorites.contains(path); };
    in.ChecklistLine = [this](const TChecklist& checklist) { return FPage.Checklists().ChecklistLine(checklist); };
    in.WebLinkLine = [this](const TDocRef& ref) { return FPage.WebLinks().WebLinkLine(ref); };
    in.NoteLine = [this](TDocRow& row, const QString& rootId, const QString& rel) {
        FPage.Notes().NoteLine(row, rootId, rel);
    };
    ShowBuiltRows(BuildCollectionRows(in), keep, kept, shown);
}

// The rows travel in the shared built, which the worker fills and the UI thread reads afterwards;
// the background job's own result stays empty. Where the token died before the work began, built
// has no rows, so done has to check the token itself.
void TDocsCollShow::BuildOnWorker(const IAlivePtr& token, std::function<void(TCollShowRows& built)> done,
                                  std::function<bool()> failed)
{
    // Taken here on the calling thread, because it reads the page.
    const TCollShowInput in = WorkerInput(FPage.ShownCollIndex());
    auto built = std::make_shared<TCollShowRows>();
    RunInBackground(
        FPage.FAlive,
        [token, in, built]() -> std::optional<JsonValue> {
            if (token->IsAlive())
                *built = BuildCollectionRows(in);
            return std::nullopt;
        },
        [built, done = std::move(done)](JsonValue*) { done(*built); },
        [failed = std::move(failed)](const QString& text, bool problem) {
            if (problem && failed())
                WriteLog(QStringLiteral("Documents: the rows of a collection could not be made: ") + text);
        });
}

std::function<TListAgain::TPut()> TDocsCollShow::AgainForNewList(const IAlivePtr& token, const TListAt& at)
{
    // The input is captured when this function is made, not when it runs. Changes to the page
    // after that do not reach the worker.
    return [this, token, at, in = WorkerInput(FPage.ShownCollIndex())]() -> TListAgain::TPut {
        auto built = std::make_shared<TCollShowRows>();
        try {
            if (token->IsAlive())
                *built = BuildCollectionRows(in);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Documents: the rows of a collection could not be made: ") + ExceptionMessage(e));
            // An empty answer puts nothing in, so the rows shown stay.
            return {};
        }
        return [this, token, at, built](bool samePlaces) {
            if (!token->IsAlive() || !FPage.Search().TakesAnswer(at))
                return;
            TDocsReading::Step("collection answer");
            const TListRows& shown = FPage.FUi.ListModel->List();
            // The tables by tag are compared as well as the rows, since two sheets of one workbook
            // share a key. The place lines are made while drawing and are not in Rows, so
            // samePlaces has to vouch for them. The last two tests make sure that the list shows
            // these rows and no search hits, and as many of them.
            const bool same = samePlaces && built->Shown == FPage.FShown && built->Sheet == FPage.FCollSheet &&
                              built->Cell == FPage.FCollCell && built->Rows == shown.Extras && shown.Hits.isEmpty() &&
                              qsizetype(shown.Order.size()) == built->Rows.size();
            if (!same)
                ShowBuiltRows(std::move(*built), FPage.PickToKeep(), FPage.Moving().TakeKeptRow(),
                              FPage.ShownCollIndex());
        };
    };
}

// IsFolder is not looked at, so a folder item below a linked folder passes as well. A path that
// starts with a slash, or an empty one, cannot simply be put behind the folder's prefix and goes
// through RefPath instead.
bool TDocsCollShow::IsFolderDocRef(const TDocRef& ref)
{
    return ref.ChecklistId.isEmpty() && ref.FilterId.isEmpty() && ref.WebId.isEmpty() && !ref.RootId.isEmpty() &&
           !ref.RelPath.isEmpty() && !ref.RelPath.startsWith(QLatin1Char('/'));
}

// Joins a path of one character and cuts that character off again, so the prefix follows RefPath's
// own way of joining. Where RefPath gives /data/docs/x, the prefix is /data/docs/.
QString TDocsCollShow::FolderPrefix(const QString& rootId) const
{
    TDocRef probe;
    probe.RootId = rootId;
    probe.RelPath = QStringLiteral("x");
    const QString joined = FPage.Search().RefPath(probe);
    return joined.isEmpty() ? QString() : joined.chopped(1);
}

QSet<QString> TDocsCollShow::Favorites() const
{
    QSet<QString> favorites;
    for (const TDocRef& ref : FPage.Profile().Favorites)
        favorites.insert(FPage.Search().RefPath(ref));
    // Favourites that are not on this computer have an empty key. Left in the set, it would answer
    // true for an empty path.
    favorites.remove(QString());
    return favorites;
}

TCollShowInput TDocsCollShow::WorkerInput(qint32 shown) const
{
    // Copies (shared, never changed again) of everything the rows need; the worker's functions
    // read only these.
    const auto profile = std::make_shared<const TDocProfile>(FPage.Profile());
    QHash<QString, QString> prefixes;  // a folder's id -> the part of its documents' keys before their paths
    QHash<QString, QString> others;    // another item's folder id and path (apart by a line break) -> key
    // The page's paths cannot be asked for on the worker, so they are looked up now, once per
    // folder: 5000 documents in 3 folders take 3 lookups. References with an empty or absolute
    // path are looked up one by one.
    for (const qint32 coll : ShownCollections(*profile, shown))
        for (const TDocRef& ref : profile->Collections[coll].Items)
            if (IsFolderDocRef(ref)) {
                if (!prefixes.contains(ref.RootId))
                    prefixes.insert(ref.RootId, FolderPrefix(ref.RootId));
            } else if (ref.ChecklistId.isEmpty() && ref.FilterId.isEmpty() && ref.WebId.isEmpty()) {
                others.insert(ref.RootId + QLatin1Char('\n') + ref.RelPath, FPage.Search().RefPath(ref));
            }
    TCollShowInput in;
    // A plain pointer, which stays good as long as this input or a copy of it lives, because the
    // functions below hold the shared profile.
    in.Profile = profile.get();
    in.Shown = shown;
    in.View = FPage.FListView;
    in.RefPath = [profile, prefixes, others](const TDocRef& ref) {
        if (QString key = NonFileRefKey(ref); !key.isEmpty())
            return key;
        if (!IsFolderDocRef(ref))
            return others.value(ref.RootId + QLatin1Char('\n') + ref.RelPath);
        // A folder without an entry gives an empty prefix as well, so its documents are listed as
        // not found.
        const QString prefix = prefixes.value(ref.RootId);
        return prefix.isEmpty() ? QString() : prefix + ref.RelPath;
    };
    in.Stat = [stats = FPage.FStats](TDocRow& row, const QString& path) {
        const auto found = stats.constFind(path);
        if (found != stats.constEnd())
            SetRowStat(row, found->When, found->Size);
    };
    in.IsFavorite = [favorites = Favorites()](const QString& path) { return favorites.contains(path); };
    in.ChecklistLine = [profile](const TChecklist& checklist) { return ChecklistLineText(checklist, profile->Runs); };
    in.WebLinkLine = [](const TDocRef& ref) { return WebLinkLineText(ref.WebUrl); };
    in.NoteLine = [profile, notes = FPage.Notes().NoteIndex()](TDocRow& row, const QString& rootId,
                                                               const QString& rel) {
        // Without notes the search is skipped for every row, and a document without a note keeps
        // its fields as they are.
        if (const TDocNote* note = notes.Empty() ? nullptr : FindNote(*profile, notes, rootId, rel)) {
            row.Note = NoteLineText(note->Text);
            row.NoteRootId = rootId;  // the hover text is made when it is shown
            row.NoteRelPath = rel;
        }
    };
    return in;
}

// The page's lists by tag are replaced before the model gets its rows, because the selection made
// further down is turned into a path through them. StatTags and StatPaths are still whole here:
// only the other parts of built were moved out.
void TDocsCollShow::ShowBuiltRows(TCollShowRows built, const QString& keep, const TDocsMoving::TKeptRow& kept,
                                  qint32 shown)
{
    FPage.FShown = std::move(built.Shown);
    FPage.FCollSheet = std::move(built.Sheet);
    FPage.FCollCell = std::move(built.Cell);
    FCollTables = std::move(built.Tables);
    // The rows' place lines are made when they are drawn.
    TListRows rows = TListRows::FromRows(std::move(built.Rows));
    rows.Location = [this](const QString& path) { return FPage.Search().LocationText(path); };
    FPage.FUi.ListModel->SetList(std::move(rows), FPage.FListView, FPage.TileSizeOf(false));
    ApplyViewLayout(FPage.FUi.List, *FPage.FUi.ListModel);
    FPage.StartRowStats(false, built.StatTags, built.StatPaths);

    FPage.FUi.List->clearSelection();
    // Tried in this order, each only where the one before failed: the row a move kept, the item
    // picked before, then a step from no selection.
    if (!FPage.Moving().RestoreRowSelection(kept) && (keep.isEmpty() || !FPage.SelectShown(keep)))
        FPage.StepSelection(1);
    FPage.ListFilled();
    FPage.Picking().PrunePicks();
    // Sorting changes the collection, so it is offered only for one that exists and is not locked.
    FPage.CollSort().ShowCollSort(shown >= 0 && shown < FPage.Profile().Collections.size() &&
                                  !FPage.Profile().IsLocked(shown));
}

bool TDocsCollShow::CollectionShown()
{
    const qint32 shown = FPage.ShownCollIndex();
    return shown >= 0 && shown < FPage.Profile().Collections.size() && FPage.FUi.SearchBox->text().trimmed().isEmpty();
}

// The list's kind is the same for all collections, so the title tells them apart. It is made anew
// with the current share line, and the answer is therefore false where that line changed after the
// fill.
bool TDocsCollShow::ListShows(qint32 coll) const
{
    return FPage.FListKind == QLatin1String("Collection") &&
           FPage.ListTitle() == CollectionTitle(FPage.Profile(), coll, FPage.Sharing().ShareLine(coll));
}

bool TDocsCollShow::IsFolderItem(qint32 row) const
{
    // Headings and rows of missing items have no place in FShown. Their negative tags, like a row
    // out of range, end in false.
    const qint32 tag = row >= 0 && row < FPage.FUi.ListModel->Count() ? FPage.FUi.ListModel->TagAt(row) : -1;
    return tag >= 0 && tag < FPage.FShown.size() && IsFolderItem(FPage.FShown[tag]);
}

bool TDocsCollShow::IsFolderItem(const QString& path) const
{
    // Only a shown collection has folder items (its tables are emptied with every fill
    // of the main list, but the search box may hold text over them).
    const qint32 shown = FPage.FCollNo;
    // Folder keys are stored in lower case by the rules, so the path has to be lowered here too.
    return !path.isEmpty() && shown >= 0 && FPage.FUi.SearchBox->text().trimmed().isEmpty() &&
           FCollTables.FolderRows.contains(path.toLower());
}

void TDocsCollShow::OpenFolder(const QString& path)
{
    if (path.isEmpty() || FPage.Opening().GuardOpen(path))
        return;
    // The root folder has no last part, so its whole path serves as the name.
    QString name = LastPathPart(path);
    if (name.isEmpty())
        name = path;
    WriteLog(QStringLiteral("Documents: open the folder ") + name + QStringLiteral(" in the file manager."));
    OpenDocument(FPage.FAlive, path, [this, name](const QString& outcome) {
        // An empty outcome means that the folder was opened; otherwise it holds the reason, which
        // goes to the log and the status line.
        if (outcome.isEmpty()) {
            FPage.ShowStatus(QStringLiteral("Opened the folder ") + name + QStringLiteral(" in the file manager."), false);
            return;
        }
        WriteLog(QStringLiteral("Documents: could not open the folder ") + name + QStringLiteral(": ") + outcome);
        FPage.ShowStatus(QStringLiteral("Could not open the folder ") + name + QStringLiteral(": ") + outcome, true);
    });
    FPage.FocusSearch();
}

}  // namespace pelidor
