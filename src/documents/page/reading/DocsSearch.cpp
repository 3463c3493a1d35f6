// The Documents page's paths, folder listings, search and result order: references made
// into paths on this computer and back, place lines, favourites found by path, what the
// main list shows for the page's state, a typed folder listed from the disk, the search
// over the file index with descriptions and Recent first, and the four sort buttons.

#include "documents/page/reading/DocsSearch.h"

#include "documents/page/DocsPage.h"

#include "checklists/server/ChecklistRuns.h"
#include "core/Basics.h"
#include "documents/index/IndexJobs.h"
#include "documents/open/DocOpen.h"
#include "documents/page/DocsPageWidgets.h"
#include "look/TextFit.h"
#include "look/Zoom.h"
#include "platform/FileNames.h"
#include "platform/Text.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/items/DocsChecklists.h"
#include "documents/page/notes/DocsNotes.h"
#include "documents/page/pointer/DocsTypeChips.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/page/sharing/DocsSharing.h"
#include "documents/page/tree/DocsBrowsing.h"
#include "documents/page/DocsPathRules.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>

namespace pelidor {

using namespace docs;

namespace {

// The hidden type families as a search takes them: none at all when nothing is hidden,
// so that the search need not look at the types.
std::vector<bool> HiddenForSearch(const std::vector<bool>& hidden)
{
    // A vector holding only false counts as nothing hidden: {false, false} gives an empty vector,
    // while {false, true} is passed on whole.
    return std::find(hidden.begin(), hidden.end(), true) == hidden.end() ? std::vector<bool>() : hidden;
}

}  // namespace

QList<TDocHit> FolderFiles(const TFolderListing& listing, const TDocProfile& profile)
{
    // The sort comes before the cut, so the files that stay are the first ones in the profile's
    // order, not the first ones read from the disk.
    QList<TDocHit> files = SortHitList(listing.Files, profile.SortBy, profile.SortDesc);
    // A MaxResults of 0 or less still leaves one row, and the resize below never gets a negative
    // size.
    const qint32 most = std::max(1, profile.MaxResults);
    if (files.size() > most)
        files.resize(most);
    return files;
}

QString FolderEmptyText(const TFolderListing& listing)
{
    // Without words the type filter alone can have emptied the list, so advice about words is
    // given only when some were typed.
    return listing.Words.isEmpty()
               ? QStringLiteral("No files of the shown types in this folder.")
               : QStringLiteral("No file of the shown types in this folder matches. Try fewer or shorter words.");
}

QString FolderTitleOf(const TFolderListing& listing, const TListRows& rows)
{
    // The two numbers are the rows shown and the files found before the cut: with 350 files and a
    // MaxResults of 200 the title gets 200 and 350.
    return FolderListTitle(listing.Path, listing.Words, qint32(rows.Hits.size()), listing.Files.size());
}

// ---- references and paths -------------------------------------------------------------------

qint32 TDocsSearch::FoundRootIndex(const QString& rootId) const
{
    // The namespace is spelled out because this method hides the free function of the same name.
    // Callers take an index of 0 or more as proof that FOwnSnap is set, and use it there without
    // another check.
    return pelidor::FoundRootIndex(FPage.FOwnSnap.get(), rootId);
}

// The sources are asked in a fixed order: the folders found on this computer, the link folders,
// the foreign folders, and last the profile's stored path. A found folder ends the search even
// when its path is empty, which means it is not here.
QString TDocsSearch::RootPath(const QString& rootId) const
{
    const qint32 found = FoundRootIndex(rootId);
    if (found >= 0)
        return FPage.FOwnSnap->Roots[found].Path;
    // The link and foreign folders are looked up by the id in lower case, so ids that differ only
    // in ASCII case name the same folder.
    const QString key = AsciiLower(rootId);
    if (FPage.FLinkPaths.contains(key))
        return FPage.FLinkPaths.value(key);
    if (FPage.Sharing().ForeignRoots().contains(key))
        return FPage.Sharing().ForeignRoots().value(key);
    // Once the folders have been looked for, an id unknown to all three sources is not here; the
    // stored path is not tried any more.
    if (FPage.FOwnSnap)
        return {};
    // Until the folders are looked for on this computer: the folder's stored path when
    // it is there.
    const qint32 root = FPage.Profile().RootIndex(rootId);
    if (root < 0)
        return {};
    const QString base = FPage.Profile().Roots[root].FullPath;
    return IsFolderPath(base) ? base : QString();
}

QString NonFileRefKey(const TDocRef& ref)
{
    // The first id that is set decides, so a reference carrying both a checklist and a web link is
    // keyed as the checklist.
    if (!ref.ChecklistId.isEmpty())
        return ChecklistKey(ref.ChecklistId);
    if (!ref.FilterId.isEmpty())
        return ComputersRef(ref.FilterId);
    if (!ref.WebId.isEmpty())
        return WebLinkRef(ref.WebId);
    return {};
}

namespace {

// A reference's path from its folder's path here (empty: not here).
QString JoinRefPath(const TDocRef& ref, const std::function<QString(const QString& rootId)>& rootPath)
{
    // For a reference to no file the key takes the path's place, so callers can compare and list
    // it as they do a path.
    if (QString key = NonFileRefKey(ref); !key.isEmpty())
        return key;
    // Without a folder id, RelPath holds the whole path already.
    if (ref.RootId.isEmpty())
        return ref.RelPath;
    const QString base = rootPath(ref.RootId);
    // An empty base has to end here: joined to nothing, a relative path would mean a file under
    // the program's working directory. An empty RelPath means the folder itself.
    if (base.isEmpty() || ref.RelPath.isEmpty())
        return base;
    return QDir(base).filePath(ref.RelPath);
}

}  // namespace

QString TDocsSearch::RefPath(const TDocRef& ref) const
{
    return JoinRefPath(ref, [this](const QString& rootId) { return RootPath(rootId); });
}

void TRefPaths::AddRoot(const QString& rootId, const QString& path)
{
    // The first path given for an id stays; later ones are ignored. An empty path is kept in
    // FRoots but gets no entry in FBases, so Path takes the long way for it and answers empty.
    const QString key = AsciiLower(rootId);
    if (FRoots.contains(key))
        return;
    FRoots.insert(key, path);
    if (path.isEmpty())
        return;
    QString base = QDir(path).path();
    if (!base.endsWith(u'/'))
        base += u'/';
    FBases.insert(key, base);
}

QString TRefPaths::Path(const TDocRef& ref) const
{
    // A plain relative path is joined as QDir::filePath joins it, without a QDir per path
    // (many descriptions are joined on each keystroke); any other goes the whole way.
    const QString& rel = ref.RelPath;
    // QDir::filePath gives back an absolute path unjoined, so "/a" or "C:/a" must not be glued to
    // a base. A colon anywhere sends the path the long way, which costs time but gives the same
    // answer.
    if (!ref.RootId.isEmpty() && !rel.isEmpty() && !rel.startsWith(u'/') && !rel.contains(u':') &&
        NonFileRefKey(ref).isEmpty()) {
        // No entry means the folder is unknown or not here, and the join below then answers empty.
        const auto base = FBases.constFind(AsciiLower(ref.RootId));
        if (base != FBases.constEnd())
            return *base + rel;
    }
    return JoinRefPath(ref, [this](const QString& rootId) { return FRoots.value(AsciiLower(rootId)); });
}

TRefPaths TDocsSearch::RefPathsNow() const
{
    TRefPaths paths;
    // Each path comes from RootPath, which settles which source wins, so the order of the loops
    // below does not matter and an id met twice is simply skipped.
    const auto add = [&](const QString& id) { paths.AddRoot(id, RootPath(id)); };
    if (FPage.FOwnSnap)
        for (const TFoundRoot& root : FPage.FOwnSnap->Roots)
            add(root.Id);
    for (auto it = FPage.FLinkPaths.constBegin(); it != FPage.FLinkPaths.constEnd(); ++it)
        add(it.key());
    const QHash<QString, QString>& foreign = FPage.Sharing().ForeignRoots();
    for (auto it = foreign.constBegin(); it != foreign.constEnd(); ++it)
        add(it.key());
    // While FOwnSnap is not set, the profile's folders come in only through this loop, with their
    // stored paths.
    for (const TDocRoot& root : FPage.Profile().Roots)
        add(root.Id);
    return paths;
}

bool TDocsSearch::PathToRef(const QString& path, QString& rootId, QString& relPath, bool withLinks) const
{
    // The bases are collected anew at each call, so the answer follows the folders as they are
    // now. With withLinks off, a path that lies only in a link folder is not split.
    QList<TPathBase> bases;
    if (FPage.FOwnSnap)
        for (const TFoundRoot& root : FPage.FOwnSnap->Roots)
            bases << TPathBase{root.Id, root.Path};
    if (withLinks)
        for (auto it = FPage.FLinkPaths.constBegin(); it != FPage.FLinkPaths.constEnd(); ++it)
            bases << TPathBase{it.key(), it.value()};
    return SplitByBases(path, bases, rootId, relPath);
}

QString TDocsSearch::LocationText(const QString& path) const
{
    if (IsWebAddress(path))
        return WebLocationText(path);
    QString rootId, rel;
    PathToRef(path, rootId, rel, true);
    const qint32 found = rootId.isEmpty() ? -1 : FoundRootIndex(rootId);
    // A path in a link folder can be split and still have no entry in the snapshot; it is then
    // shown as a plain path. This return also guards the use of FOwnSnap below.
    if (found < 0)
        return PlainLocationText(path);
    return RootLocationText(FPage.FOwnSnap->Roots[found].Name, rel);
}

// ---- favourites -------------------------------------------------------------------------------

qint32 TDocsSearch::FavoriteIndexOf(const QString& path) const
{
    QString rootId, rel;
    PathToRef(path, rootId, rel, true);
    // The reference is compared first, which needs no joining. Only when that fails is each
    // favourite made into a path, which also finds one stored as a whole path or under another
    // folder's id.
    const qint32 index = FPage.Profile().FavoriteIndex(rootId, rel);
    if (index >= 0)
        return index;
    for (qint32 i = 0; i < FPage.Profile().Favorites.size(); ++i)
        if (RefPath(FPage.Profile().Favorites[i]) == path)
            return i;
    return -1;
}

bool TDocsSearch::TidyFavorites()
{
    QList<TDocRef>& favorites = FPage.Profile().Favorites;
    // The paths are made once and kept in step with the favourites: an entry removed from one list
    // must be removed from the other at the same index.
    QStringList paths;
    for (const TDocRef& ref : favorites)
        paths << RefPath(ref);
    bool changed = false;
    // Going from the end, a removal does not move the entries still to be looked at, and of two
    // equal favourites the earlier one stays: A, B, A becomes A, B. The first entry has nothing
    // before it, so the loop ends at 1.
    for (qsizetype i = favorites.size() - 1; i >= 1; --i) {
        for (qsizetype k = 0; k < i; ++k) {
            const bool sameRef = SameTextAscii(favorites[k].RootId, favorites[i].RootId) &&
                                 favorites[k].RelPath == favorites[i].RelPath;
            // An empty path only says that the folder is not here, so two empty paths do not make
            // two favourites equal.
            if (sameRef || (!paths[i].isEmpty() && paths[i] == paths[k])) {
                favorites.removeAt(i);
                paths.removeAt(i);
                changed = true;
                // Entry i is gone now; going on would compare whatever moved into its place, or
                // read past the end.
                break;
            }
        }
    }
    // Turning whole paths into folder references needs the folders found here. Removals made above
    // are still reported.
    if (!FPage.FOwnSnap)
        return changed;
    for (qsizetype i = 0; i < favorites.size(); ++i) {
        TDocRef& ref = favorites[i];
        // Only a file kept by its whole path goes on: one that already has a folder, has no path,
        // or is a checklist, filter or web link is left as it is.
        if (!ref.RootId.isEmpty() || paths[i].isEmpty() || !ref.ChecklistId.isEmpty() || !ref.FilterId.isEmpty() ||
            !ref.WebId.isEmpty())
            continue;
        QString rootId, rel;
        // A file outside the known folders keeps its whole path.
        if (!PathToRef(paths[i], rootId, rel, true))
            continue;
        // The description is moved before the reference is changed, because ref.RelPath is still
        // the old place it is looked up by.
        if (FPage.Profile().MoveNote(QString(), ref.RelPath, rootId, rel))
            FPage.Notes().ForgetNoteIndex();  // its lookups still know the description by the old place
        ref.RootId = rootId;
        ref.RelPath = rel;
        changed = true;
    }
    // Nothing is saved here; the result tells the caller whether the favourites differ from
    // before.
    return changed;
}

// ---- what the main list shows -----------------------------------------------------------------

QList<TDocHit> RecentSearchHits(const QList<TDocHit>& recent, const QString& text, bool matchFolders)
{
    const TSearchQuery query = ParseDocQuery(text);
    // A query that holds a path is matched against the folders even when the profile's setting is
    // off.
    const bool folders = matchFolders || QueryHasPath(query);
    QList<TDocHit> hits;
    // The folder is only looked at when words may match it.
    for (const TDocHit& hit : recent)
        if (DocMatchLevel(FoldText(hit.Name), folders ? FoldText(QFileInfo(hit.Path).path()) : QString(), query, folders) > 0)
            hits << hit;
    // The hits keep the order of Recent.
    return hits;
}

QList<TDocHit> TDocsSearch::RecentMatches(const QString& text) const
{
    return RecentSearchHits(FPage.Reading().RecentHits(), text, FPage.Profile().MatchFolders);
}

void TDocsSearch::SearchTimerFired()
{
    // Stopping the timer first drops a shot still pending, so the same text is not shown a second
    // time.
    FPage.FUi.SearchTimer->stop();
    ShowCurrent();
}

// Decides by a fixed order: a checklist, the trash, a collection, a typed path, then the search or
// Recent, or the chosen place. The first three hold only while the box is empty, so typing leaves
// them. A view made on a worker fills the list later, from its answer.
void TDocsSearch::ShowCurrent()
{
    // What is shown now replaces a search or listing still on its way: its answer must not
    // fill the list over a collection, Recent or the trash shown since.
    StopSearch();
    // The sort buttons stay while a search or listing replaces the list (its answer shows
    // them again), so that the list is not laid out and painted once more in between.
    FPage.FUi.CollSortBtn->hide();
    const QString text = FPage.FUi.SearchBox->text().trimmed();
    const QString typed = FPage.TypedPath(text);
    // With a typed path the shown folder and the tree's selection stay until the listing answers,
    // and TakeListing then sets them.
    if (typed.isEmpty()) {
        FPage.FShownFolder.clear();
        FPage.Browsing().TreeSelectPath(QString());
    }
    if (FPage.ChecklistShown()) {
        // A checklist stays only while nothing is typed and the profile still has it; otherwise it
        // is hidden and the choice goes on below.
        if (text.isEmpty() && FPage.Profile().ChecklistIndex(FPage.FCheckId) >= 0) {
            HideSortBox();
            FPage.Checklists().RefreshChecklist();
            return;
        }
        FPage.Checklists().HideChecklist();
    }
    // The profile may have lost places or collections since one was chosen. Both indexes are put
    // back to -1 before they are used, so the lookups below stay in range.
    if (FPage.ShownPlaceIndex() >= FPage.Profile().Roots.size())
        FPage.SetShownPlaceIndex(-1);
    if (FPage.ShownCollIndex() >= FPage.Profile().Collections.size())
        FPage.SetShownCollIndex(-1);

    const qint32 place = FPage.ShownPlaceIndex();
    if (FPage.FTrashShown && text.isEmpty()) {
        HideSortBox();
        FPage.CollShow().ShowDeletedList();
    } else if (FPage.ShownCollIndex() >= 0 && text.isEmpty()) {
        HideSortBox();
        FPage.CollShow().ShowCollectionItems();
    } else if (!typed.isEmpty()) {
        ShowPath(typed);
    } else if (place < 0) {
        // The index is searched from two characters on. A single letter, or longer text while
        // there is no index yet, is matched only against the descriptions and Recent, here on the
        // UI thread.
        if (text.size() >= 2 && FPage.FOwnSnap) {
            RunSearch(text, -1, QString());
        } else if (!text.isEmpty()) {
            HideSortBox();
            FPage.FillList(
                QStringLiteral("Recent documents with \"") + text + QLatin1Char('"'),
                FPage.TypeChips().FilterHits(JoinHitLists(FPage.Notes().SearchNotes(text), RecentMatches(text))), false,
                QStringLiteral("No recent document matches."));
        } else {
            HideSortBox();
            FPage.FillList(QStringLiteral("Recent (the times are when you opened the files)"),
                           FPage.TypeChips().FilterHits(FPage.Reading().RecentHits()), true,
                           QStringLiteral("No recent documents yet."));
            FPage.Reading().CheckRecent();
        }
    } else {
        const TDocRoot& root = FPage.Profile().Roots[place];
        const qint32 found = FoundRootIndex(root.Id);
        // Inside a place the search runs with empty text too. An index below 0 means the folder is
        // not in the snapshot, while an entry with an empty path means it was looked for and not
        // found.
        if (found >= 0 && !FPage.FOwnSnap->Roots[found].Path.isEmpty()) {
            RunSearch(text, found, QString());
        } else {
            HideSortBox();
            FPage.FillList(root.Name, {}, false,
                           found < 0 ? QStringLiteral("Still reading this folder...")
                                     : QStringLiteral("This folder was not found on this computer."));
        }
    }
}

bool TDocsSearch::ShowsRecent() const
{
    // This must follow the order of choices in ShowCurrent. A box with only spaces counts as empty
    // there and here.
    return FPage.FUi.SearchBox->text().trimmed().isEmpty() && !FPage.FTrashShown && !FPage.ChecklistShown() &&
           FPage.ShownPlaceIndex() < 0 && FPage.ShownCollIndex() < 0;
}

// ---- listing a typed path -----------------------------------------------------------------------

void TDocsSearch::ShowPath(const QString& path)
{
    // The older search or listing is killed before the token is replaced, since afterwards nothing
    // here could reach it.
    if (FSearchToken)
        FSearchToken->Kill();
    FSearchToken = NewAlive();
    const IAlivePtr token = FSearchToken;
    const IAlivePtr alive = FPage.FAlive;
    // The hidden types are copied on the UI thread, so the worker does not read the page while it
    // may be changing.
    const std::vector<bool> hidden = HiddenForSearch(FPage.TypeChips().HiddenTypes());
    RunOnThread(QStringLiteral("Documents"), [this, token, alive, path, hidden] {
        TFolderListing listing = ListTypedPath(path, hidden);
        DeliverToUi(token, [this, token, alive, path, listing = std::move(listing)] {
            // The page's liveness is asked first: FSearchToken is read through this, which may be
            // gone once the page has ended.
            if (!alive->IsAlive() || token != FSearchToken)
                return;
            TDocsReading::Step("folder listing answer");
            TakeListing(path, listing);
            TDocsReading::Step(nullptr);
        });
    });
}

void TDocsSearch::TakeListing(const QString& path, const TFolderListing& listing, TListRows* rows)
{
    switch (listing.Kind) {
    case TListingKind::File: {
        HideSortBox();
        FPage.FShownFolder.clear();
        const QString folder = QFileInfo(listing.Path).path();
        FPage.Browsing().TreeSelectPath(folder);
        // The flag holds only during the fill, for code that asks FillingFolder meanwhile. A
        // return between setting and clearing it would leave later fills taken for a folder's.
        FFillFolder = true;
        FPage.FillList(QStringLiteral("This file, in ") + folder, listing.Files, false, QString());
        FFillFolder = false;
        break;
    }
    case TListingKind::Folder: {
        FPage.FShownFolder = listing.Path;
        FPage.Browsing().TreeSelectPath(listing.Path);
        // Asked after TreeSelectPath, because only then is it known whether the tree could select
        // the folder.
        const bool treeShows = FPage.FTreeShown && FPage.FUi.Tree->isVisible() && FPage.Browsing().TreeHasSelection();
        FPage.FListedBesideTree = treeShows;
        // Beside a tree that shows the folder, the list leaves out the subfolders and the way up;
        // without it they are the way to move about.
        const QStringList folders = treeShows ? QStringList() : listing.Folders;
        const QString parent = treeShows ? QString() : listing.Parent;
        FFillFolder = true;
        if (rows) {
            FPage.SetListKind(FPage.FillKind());
            // The title counts the rows, so it is made before they are moved away. After this the
            // caller's rows must not be used.
            const QString title = FolderTitleOf(listing, *rows);
            FPage.FillListRows(title, std::move(*rows), folders, parent);
        } else {
            const QList<TDocHit> files = FolderFiles(listing, FPage.Profile());
            FPage.FillList(FolderListTitle(listing.Path, listing.Words, qint32(files.size()), listing.Files.size()),
                           files, false, FolderEmptyText(listing), folders, parent);
        }
        FFillFolder = false;
        ShowSortBox();
        break;
    }
    case TListingKind::Nothing: {
        FPage.FShownFolder.clear();
        // A missing "D:/Docs/plan.txt" is searched for everywhere as "plan.txt" in quotes. Quotes
        // in the name are removed first, so that the pair added below is the only one. Without a
        // name or an index, the list just says that nothing was found.
        QString name = QFileInfo(listing.Path).fileName();
        name.remove(QLatin1Char('"'));
        if (FPage.FOwnSnap && !name.isEmpty()) {
            const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
            RunSearch(quoted, -1, QStringLiteral("Nothing at that path. Files called ") + quoted + QStringLiteral(" elsewhere:"));
        } else {
            HideSortBox();
            FPage.FillList(QStringLiteral("Not found: ") + path, {}, false,
                           QStringLiteral("There is no file or folder at this path."));
        }
        break;
    }
    }
}

// ---- searching ------------------------------------------------------------------------------------

void TDocsSearch::RunSearch(const QString& query, qint32 rootIndex, const QString& title)
{
    FPage.FUi.CollSortBtn->hide();
    if (FSearchToken)
        FSearchToken->Kill();
    FSearchToken = NewAlive();
    const IAlivePtr token = FSearchToken;
    const IAlivePtr alive = FPage.FAlive;
    QString rootName;
    // A rootIndex of -1 means every folder; the range check lets the code below use the index
    // without asking again.
    const bool inRoot = FPage.FOwnSnap && rootIndex >= 0 && rootIndex < FPage.FOwnSnap->Roots.size();
    if (inRoot)
        rootName = FPage.FOwnSnap->Roots[rootIndex].Name;
    // The index is searched first: the descriptions and Recent are matched here meanwhile.
    // The answer comes through the event loop, so they are ready before it.
    const auto early = std::make_shared<QList<TDocHit>>();
    // Read once, so the worker's search and the merged list have the same limit even if the
    // profile changes in between.
    const qint32 most = std::max(1, FPage.Profile().MaxResults);
    StartSearch(
        token, FPage.FOwnSnap, query, rootIndex, most,
        [this, token, alive, early, query, rootName, title, most](const QList<TDocHit>& found, qint32 total) {
            if (!alive->IsAlive() || token != FSearchToken)
                return;
            TDocsReading::Step("search answer");
            // MergeEarlyHits sets this while it joins the hits made here with those of the index.
            qint32 split = 0;
            const QList<TDocHit> list = MergeEarlyHits(
                FPage.Reading().DropGoneHits(*early, true), FPage.Reading().DropGoneHits(found, true),
                [this](const QString& path) { return FPage.Reading().Checked().contains(path.toLower()); }, most,
                split);
            // The collection is read when the answer comes, not when the search started, so its
            // index is checked against the list as it is now.
            const qint32 coll = FPage.ShownCollIndex();
            const QString collName = coll >= 0 && coll < FPage.Profile().Collections.size()
                                         ? FPage.Profile().Collections[coll].Name
                                         : QString();
            QString heading = SearchTitle(title, query, rootName, collName);
            // The heading gets the rows shown and the index's total, so a list cut at the limit
            // can be told from a whole one.
            heading += FirstOfNote(qint32(list.size()), total);
            const QString emptyText = QStringLiteral("Nothing matches. Try fewer or shorter words.");
            FPage.FillList(heading, SortHits(list), false, emptyText);
            ShowSortBox();
            FPage.Reading().CheckShownHits(heading, list, split > 0, emptyText, token);
            TDocsReading::Step(nullptr);
        },
        HiddenForSearch(FPage.TypeChips().HiddenTypes()), FPage.Profile().MatchFolders);
    // The answer already holds the shared pointer, so filling the list after StartSearch still
    // reaches it; a list captured by value would have stayed empty. An empty query leaves it
    // empty.
    if (rootIndex < 0 && !query.isEmpty()) {
        *early = FPage.TypeChips().FilterHits(JoinHitLists(FPage.Notes().SearchNotes(query), RecentMatches(query)));
    } else if (inRoot && !query.isEmpty()) {
        // In one place the descriptions of its own files come first (Recent is not searched).
        const QString inside = FPage.FOwnSnap->Roots[rootIndex].Path + QLatin1Char('/');
        // The slash at the end of inside keeps neighbours out: for "D:/Docs" the file
        // "D:/Docs/a.txt" passes and "D:/Docs2/a.txt" does not.
        QList<TDocHit> own;
        for (const TDocHit& hit : FPage.Notes().SearchNotes(query))
            if (hit.Path.startsWith(inside))
                own << hit;
        *early = FPage.TypeChips().FilterHits(own);
    }
}

void TDocsSearch::StopSearch()
{
    // The killed token stays in FSearchToken, so comparing tokens would not drop the answer; being
    // killed is what stops it.
    if (FSearchToken)
        FSearchToken->Kill();
}

// ---- the sort buttons -------------------------------------------------------------------------------

QList<TDocHit> TDocsSearch::SortHits(const QList<TDocHit>& hits) const
{
    return SortHitList(hits, FPage.Profile().SortBy, FPage.Profile().SortDesc);
}

void TDocsSearch::BuildSortBox(QWidget* parent)
{
    FPage.FUi.SortBox = new QWidget(parent);
    FPage.FUi.SortBox->setObjectName(QStringLiteral("SortButtons"));
    auto* row = new QHBoxLayout(FPage.FUi.SortBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    for (int i = 0; i < SortKeys().size(); ++i) {
        const TSortKey& key = SortKeys()[i];
        QPushButton* button = MakeButton(FPage.FUi.SortBox, key.Caption, key.Hint, 0, 94);
        button->setCheckable(true);
        // The same index stands for the key in SortKeys, the button in SortBtns and the argument
        // of HitSortClick, so the three must keep one order.
        button->setProperty("tag", i);
        row->addSpacing(2);
        row->addWidget(button);
        // The page is the connection's context, so no click reaches this part after the page is
        // gone.
        QObject::connect(button, &QPushButton::clicked, &FPage, [this, i] { HitSortClick(i); });
        FPage.FUi.SortBtns << button;
    }
    // Four buttons of 94 with a gap of 2 before each make 384. Another sort key, or another width
    // or gap, must be changed here too.
    FPage.FUi.SortBox->setFixedWidth(4 * (94 + 2));
    FPage.FUi.SortBox->hide();
}

void TDocsSearch::HideSortBox()
{
    FPage.FSortWanted = false;
    FPage.FUi.SortBox->hide();
}

void TDocsSearch::ShowSortBox()
{
    // The row's resizes, and those of the buttons beside the sort buttons (they settle
    // their widths after a zoom), fit the sort buttons again.
    for (QWidget* watched :
         {FPage.FUi.ListRow, static_cast<QWidget*>(FPage.FUi.ViewBtn), static_cast<QWidget*>(FPage.FUi.PreviewBtn)})
        watched->installEventFilter(&FPage);
    // Qt keeps a filter installed twice on a widget only once, so calling this for each new result
    // does not pile them up.
    FPage.FSortWanted = true;
    UpdateSortButtons();
    FPage.FitSides();  // the list's column needs the buttons' room
    FPage.FitSortButtons();
}

void TDocsSearch::UpdateSortButtons()
{
    // A caption longer than its button ends with "..." (the button cannot grow in its row).
    for (int i = 0; i < FPage.FUi.SortBtns.size(); ++i) {
        QPushButton* button = FPage.FUi.SortBtns[i];
        const QString caption = SortButtonCaption(i, FPage.Profile().SortBy, FPage.Profile().SortDesc);
        // The full caption is set before measuring, so the width is not taken from a caption
        // shortened last time.
        button->setText(caption);
        const int room = ToPixels(MinimumSizeUnits(button).width());
        const int need = ButtonTextWidth(button);
        if (need > room) {
            // What the button needs besides its text is taken off the room: with room 94, need 120
            // and a caption 90 wide, the frame takes 30 and 64 is left for the text.
            const int text = room - (need - button->fontMetrics().horizontalAdvance(caption));
            button->setText(button->fontMetrics().elidedText(caption, Qt::ElideRight, std::max(0, text)));
        }
        // A click flips a checkable button by itself; this sets each button from the profile
        // again, so the pressed one matches the order in use.
        button->setChecked(SortButtonPressed(i, FPage.Profile().SortBy));
    }
}

void TDocsSearch::HitSortClick(int index)
{
    // The call changes SortBy and SortDesc in place; false means there is nothing to save or show.
    if (!pelidor::SortButtonClick(index, FPage.Profile().SortBy, FPage.Profile().SortDesc))
        return;
    UpdateSortButtons();
    FPage.SaveProfile();
    // The view is made again rather than its rows reordered: where a list is cut at MaxResults,
    // another order can bring in other files.
    ShowCurrent();
    // The click may have taken the focus, so it goes back to the box and typing can go on.
    FPage.FUi.SearchBox->setFocus();
}

}  // namespace pelidor
