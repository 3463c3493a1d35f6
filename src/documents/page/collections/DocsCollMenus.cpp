// The collection menus of the Documents page: a collection row's menu, a folder row's menu,
// the picker that asks which collection something goes into, and what they do that has no
// other home: making, renaming and deleting a collection, and taking a document out.
//
// A menu keeps ids and names from the moment it was built. What acts later (an ask bar's
// answer, a second menu, a move) finds its collection again by id and does nothing when it
// is gone or has become locked meanwhile.

#include "core/Remote.h"
#include "core/SharedItems.h"
#include "documents/open/DocOpen.h"
#include "documents/page/DocsPage.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollMenuRules.h"
#include "documents/page/pointer/DocsPointerRules.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollList.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/collections/DocsTileColors.h"
#include "documents/page/items/DocsWebLinks.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/sharing/DocsSharing.h"
#include "documents/page/tree/DocsBrowsing.h"
#include "documents/page/opening/DocsOpenRules.h"

#include <QFileInfo>

namespace pelidor {

// ---- the lock of a colleague's collection ----------------------------------------------------

bool TDocsCollAdd::CollLocked(qint32 coll)
{
    // An index outside the list counts as not locked, so a caller that goes on to use the index
    // must check its range itself. When the answer is true, the user has already been told why.
    if (coll < 0 || coll >= FPage.Profile().Collections.size() || !FPage.Profile().IsLocked(coll))
        return false;
    ExplainLocked(coll);
    return true;
}

void TDocsCollAdd::ExplainLocked(qint32 coll)
{
    if (coll < 0 || coll >= FPage.Profile().Collections.size() || !FPage.Profile().IsForeign(coll))
        return;
    const TDocCollection& c = FPage.Profile().Collections[coll];
    FPage.ShowStatus(ExplainLockedText(c.Name, c.Owner), false);
    FPage.FocusSearch();
}

// ---- a collection row's menu -----------------------------------------------------------------

void TDocsCollAdd::ShowCollectionMenu(qint32 coll, const QPoint& at)
{
    if (!FPage.FHost.TextMenu || coll < 0 || coll >= FPage.Profile().Collections.size())
        return;
    const TDocCollection& c = FPage.Profile().Collections[coll];
    TCollMenuFacts facts;
    facts.Name = c.Name;
    facts.Owner = c.Owner;
    facts.Locked = FPage.Profile().IsLocked(coll);
    facts.Top = c.ParentId.isEmpty();
    facts.Sharing = SharingAvailable();
    facts.Shared = c.Shared;
    facts.ShareEdit = c.ShareEdit;
    // Asked of the parent, not of the collection itself, so that its own sharing does not count as
    // sharing above it.
    facts.SharedAbove = !c.ParentId.isEmpty() && !FPage.Profile().SharedTopOf(c.ParentId).isEmpty();
    const QList<qint32> siblings = FPage.CollList().SiblingCollections(coll);
    // indexOf gives -1 when the collection is not among its siblings, and the menu rules then
    // leave out the move entries.
    facts.Position = qint32(siblings.indexOf(coll));
    facts.Siblings = qint32(siblings.size());
    QStringList siblingIds;
    // Kept in step with siblings, because a Move entry's position is looked up in this list; value
    // gives an empty record for a bad index instead of dropping a place.
    for (qint32 sibling : siblings)
        siblingIds << FPage.Profile().Collections.value(sibling).Id;

    // Copied out of the record, since the actions may run after this method has returned, when c
    // may no longer refer to the same collection.
    const QString id = c.Id;
    const QString name = c.Name;
    QStringList captions;
    TPageActions actions;
    for (const TCollMenuEntry& entry : CollectionMenuEntries(facts)) {
        // AddCollapseItems appends its own captions and actions; captions[k] must belong to
        // actions[k] throughout.
        if (entry.Do == TCollDo::Folding) {
            FPage.CollList().AddCollapseItems(captions, actions, coll);
            continue;
        }
        captions << entry.Caption;
        actions << CollMenuAction(entry, id, name, siblingIds, at);
    }
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

// Captures copies only, so nothing the menu holds points into the profile's list. A null function
// marks an entry without an action.
std::function<void()> TDocsCollAdd::CollMenuAction(const TCollMenuEntry& entry, const QString& id, const QString& name,
                                                const QStringList& siblingIds, const QPoint& at)
{
    switch (entry.Do) {
    case TCollDo::Heading:
    case TCollDo::Folding: return nullptr;
    case TCollDo::CopyToMine: return [this, id] { FPage.Sharing().CopyToMine(id); };
    case TCollDo::AddFolder: return [this, id] { PickFolderFor(id); };
    case TCollDo::AddWebLink: return [this, id] { FPage.WebLinks().AskWebLink(id, {}); };
    case TCollDo::NewChecklist: return [this, id] { NewChecklist(id); };
    case TCollDo::NewInside: return [this, id] { NewCollection(id); };
    case TCollDo::Rename: return [this, id, name] { AskRenameCollection(id, name); };
    case TCollDo::Colour:
        // Opens a second menu, so it goes through Later instead of opening from within the action
        // of the first one.
        return [this, id, at] { FPage.Later([this, id, at] { FPage.TileColors().ShowCollColorMenu(id, at); }); };
    case TCollDo::MakeReadOnly: return [this, id] { FPage.Sharing().SetShareEdit(id, false); };
    case TCollDo::LetAllEdit: return [this, id] { FPage.Sharing().SetShareEdit(id, true); };
    case TCollDo::StopSharing: return [this, id] { FPage.Sharing().SetCollectionShared(id, false, false); };
    case TCollDo::ShareReadOnly: return [this, id] { FPage.Sharing().SetCollectionShared(id, true, false); };
    case TCollDo::ShareEditable: return [this, id] { FPage.Sharing().SetCollectionShared(id, true, true); };
    case TCollDo::Move: {
        // The position becomes an id now, while the sibling list is at hand. With siblings at
        // indexes 4, 7 and 9 and the menu on 7, Move down has Sibling 2, which gives the id of the
        // collection at 9.
        const QString target = siblingIds.value(entry.Sibling);
        const bool after = entry.After;
        return [this, id, target, after] {
            // Both found again: another window or a reload may have changed the list.
            const qint32 from = FPage.Profile().CollectionIndex(id);
            const qint32 to = FPage.Profile().CollectionIndex(target);
            if (from >= 0 && to >= 0)
                FPage.CollList().MoveCollection(from, to, after);
            FPage.FocusSearch();
        };
    }
    case TCollDo::Delete: return [this, id, at] { FPage.Later([this, id, at] { ConfirmDeleteCollection(id, at); }); };
    }
    return nullptr;
}

void TDocsCollAdd::AskRenameCollection(const QString& id, const QString& name)
{
    FPage.AskBar().ShowAsk(RenameQuestion(name), name, [this, id](const QString& answer) {
        const qint32 coll = FPage.Profile().CollectionIndex(id);
        if (coll < 0 || FPage.Profile().IsLocked(coll))
            return;
        // The record is changed as a copy and written back whole; the profile is saved before the
        // views are refreshed.
        TDocCollection record = FPage.Profile().Collections[coll];
        record.Name = answer;
        FPage.Profile().Collections[coll] = record;
        FPage.SaveProfile();
        FPage.FillPlaces();
        FPage.Search().ShowCurrent();
        FPage.FocusSearch();
    });
}

void TDocsCollAdd::ConfirmDeleteCollection(const QString& id, const QPoint& at)
{
    const qint32 coll = FPage.Profile().CollectionIndex(id);
    if (!FPage.FHost.TextMenu || coll < 0)
        return;
    // Read again here, so the question shows the present name even after a rename since the first
    // menu opened.
    const QString name = FPage.Profile().Collections[coll].Name;
    // CollectionTree counts the collection itself: a tree of 3 asks about the 2 collections
    // inside, a tree of 1 names just the collection.
    const qint32 below = qint32(FPage.Profile().CollectionTree(id).size()) - 1;
    const QStringList captions{DeleteYesCaption(name, below), QStringLiteral("No, keep it")};
    const TPageActions actions{[this, id] { DeleteCollection(id); }, [this] { FPage.FocusSearch(); }};
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

void TDocsCollAdd::DeleteCollection(const QString& id)
{
    const qint32 coll = FPage.Profile().CollectionIndex(id);
    if (coll < 0 || FPage.Profile().IsLocked(coll)) {
        FPage.FocusSearch();
        return;
    }
    // A colleague's collection is deleted through the sharing code, and the return keeps it away
    // from TrashCollection below.
    if (FPage.Profile().IsForeign(coll)) {
        FPage.Sharing().DeleteFromShared(id);
        return;
    }
    const QString name = FPage.Profile().Collections[coll].Name;
    // The collection being viewed stays in view unless it went with this one.
    const qint32 shown = FPage.ShownCollIndex();
    // The id is kept because an index does not survive the removal: if two records in front of it
    // go, index 5 becomes 3.
    const QString shownId = shown >= 0 && shown < FPage.Profile().Collections.size()
                                ? FPage.Profile().Collections[shown].Id
                                : QString();
    FPage.Profile().TrashCollection(id);
    // A collection that went along with the deleted one is no longer found, and -1 then means that
    // none is shown.
    FPage.SetShownCollIndex(shownId.isEmpty() ? -1 : FPage.Profile().CollectionIndex(shownId));
    FPage.SaveProfile();
    FPage.ShowStatus(DeletedCollectionText(name), false);
    FPage.FillPlaces();
    FPage.Search().ShowCurrent();
    FPage.FocusSearch();
}

// ---- a folder row's menu ----------------------------------------------------------------------

void TDocsCollAdd::ShowFolderMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll,
                               bool offerPlaces)
{
    if (!FPage.FHost.TextMenu || path.isEmpty())
        return;
    TFolderMenuFacts facts;
    facts.OfferPlaces = offerPlaces;
    facts.BrowsedFolder = FPage.Browsing().IsBrowsedFolder(path);
    facts.CollectionShown = FPage.CollShow().CollectionShown();
    facts.InCollection = list == olCollection;
    QStringList captions;
    TPageActions actions;
    for (const TFolderMenuEntry& entry : FolderMenuEntries(facts)) {
        std::function<void()> action;
        switch (entry.Do) {
        case TFolderDo::AddToPlaces: action = [this, path] { FPage.Browsing().AddToPlaces(path); }; break;
        case TFolderDo::Browse: action = [this, path] { FPage.Browsing().BrowseTo(path); }; break;
        case TFolderDo::OpenFolder: action = [this, path] { FPage.CollShow().OpenFolder(path); }; break;
        case TFolderDo::AddToCollection:
            action = [this, path, at] { FPage.Later([this, path, at] { ShowCollectionPicker(path, true, at); }); };
            break;
        case TFolderDo::TakeOut: action = FPage.Moving().TakeOutAction(path, index, coll); break;
        case TFolderDo::Moves:
            // These calls append captions and actions of their own, so continue must skip the
            // shared appends below; otherwise the empty place mark would become a row.
            FPage.Moving().AddMoveToItem(captions, actions, list, index, at, coll);
            FPage.Moving().AddMoveItems(captions, actions, list, index, coll);
            continue;
        case TFolderDo::CopyPath:
            action = [this, path] {
                const QString plain = WithoutTrailingSeparator(path);
                CopyText(plain);
                FPage.ShowStatus(CopiedFolderPathText(plain), false);
                FPage.FocusSearch();
            };
            break;
        case TFolderDo::CopyStepLink: action = CopyStepLinkAction(path, true); break;
        }
        captions << entry.Caption;
        actions << action;
    }
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

// ---- the collection picker ----------------------------------------------------------------------

void TDocsCollAdd::ShowCollectionPicker(const QString& path, bool folder, const QPoint& at, const QString& sheet,
                                     const QString& cell)
{
    if (!FPage.FHost.TextMenu || path.isEmpty())
        return;
    TDocRef ref = RefOfPath(path);
    // A folder has no sheet, and a cell counts only together with a sheet.
    if (!folder && !sheet.isEmpty()) {
        ref.Sheet = sheet;
        ref.Cell = cell;
    }
    QStringList captions{PickerHeading(path, folder, sheet, cell)};
    TPageActions actions{nullptr};
    // The outer lambda may capture by reference, because AddPickerCollections calls it before it
    // returns; the folder function it gives back runs later and so holds copies.
    AddPickerCollections(captions, actions, [&](const QString& id) -> std::function<void()> {
        if (folder)
            return [this, id, path] { AddFolderToCollection(id, path); };
        return DocToCollAction(id, path, sheet, cell);
    });
    captions << QStringLiteral("New collection...");
    // With a folder path given, NewCollection links the folder and ignores ref and add, so false
    // here does not mean that the folder is left out.
    if (folder)
        actions << [this, ref, path] { NewCollection({}, ref, false, path); };
    else
        actions << [this, path, ref, sheet, cell] { NewCollectionForDoc(path, ref, sheet, cell); };
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

void TDocsCollAdd::AddPickerCollections(QStringList& captions, TPageActions& actions,
                                     const std::function<std::function<void()>(const QString& id)>& action)
{
    QList<qint32> order, depths;
    FPage.CollList().CollectionOrder(order, depths);
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qint32 coll = order[k];
        // A locked collection is left out, but one below it that is not locked keeps its depth in
        // the tree.
        if (coll < 0 || coll >= FPage.Profile().Collections.size() || FPage.Profile().IsLocked(coll))
            continue;
        captions << PickerCaption(FPage.Profile().Collections[coll].Name, depths.value(k));
        actions << action(FPage.Profile().Collections[coll].Id);
    }
}

// A new collection that a document goes into: a link file's web address as a web link, a
// document of a document folder as it is, any other file through a linked folder.
void TDocsCollAdd::NewCollectionForDoc(const QString& path, const TDocRef& ref, const QString& sheet,
                                    const QString& cell)
{
    QString address, url;
    // The order matters: ReadLinkFile fills address, which TryWebAddress turns into url. When one
    // of them fails, the file is treated like any other document below.
    if (IsLinkFile(path) && ReadLinkFile(path, address) && TryWebAddress(address, url)) {
        TDocRef web;
        web.WebId = NewGuidText();
        web.WebName = QFileInfo(path).completeBaseName();
        web.WebUrl = url;
        web.At = docprofile::NowDays();
        NewCollection({}, web, true);
    } else if (!ref.RootId.isEmpty()) {
        NewCollection({}, ref, true);
    } else {
        MakeRef(
            path, false,
            [this, sheet, cell](const TDocRef& made) {
                // MakeRef is not told about the sheet, so the sheet and cell are added to a copy
                // of what it hands back.
                TDocRef withSheet = made;
                if (!sheet.isEmpty()) {
                    withSheet.Sheet = sheet;
                    withSheet.Cell = cell;
                }
                NewCollection({}, withSheet, true);
            },
            {});
    }
}

// ---- making a collection and taking a document out ----------------------------------------------

void TDocsCollAdd::NewCollection(const QString& parentId, const TDocRef& thenAdd, bool add, const QString& thenFolder)
{
    if (!FPage.FProfileLoaded)
        return;
    const QString question =
        NewCollectionQuestion(parentId.isEmpty() ? QString() : FPage.Profile().CollectionPath(parentId));
    // The handler copies all it needs, because it runs when the name is given, after this call has
    // returned.
    FPage.AskBar().ShowAsk(question, {}, [this, parentId, thenAdd, add, thenFolder](const QString& answer) {
        TDocCollection made;
        if (!parentId.isEmpty()) {
            // A parent gone or locked meanwhile ends it without a word.
            const qint32 parent = FPage.Profile().CollectionIndex(parentId);
            if (parent < 0 || FPage.Profile().IsLocked(parent))
                return;
            // A collection made inside a colleague's one takes over its owner and edit right, so
            // it counts as that colleague's too; a top collection keeps the empty owner of an own
            // one.
            made.Owner = FPage.Profile().Collections[parent].Owner;
            made.CanEdit = FPage.Profile().Collections[parent].CanEdit;
        }
        made.Id = NewGuidText();
        made.Name = answer;
        made.ParentId = parentId;
        made.Color = -1;
        // The collection is in the profile before anything is put into it, because the steps below
        // name it by id alone.
        FPage.Profile().Collections.append(made);
        FPage.SaveProfile();
        FPage.ShowStatus(MadeCollectionText(answer), false);
        // The folder goes first: a caller that gives both a folder and add gets just the folder.
        if (!thenFolder.isEmpty()) {
            AddFolderToCollection(made.Id, thenFolder);
        } else if (add) {
            PutInCollection(made.Id, thenAdd);
        } else {
            // Only a plain new collection is refreshed here; the other two branches hand over to
            // methods of their own.
            FPage.FillPlaces();
            FPage.FocusSearch();
        }
    });
}

void TDocsCollAdd::TakeOutByPath(const QString& path)
{
    const qint32 shown = FPage.ShownCollIndex();
    // CollLocked stands last, as it shows a status when it says yes, and it treats an index
    // outside the list as not locked.
    if (!FPage.CollShow().CollectionShown() || shown < 0 || shown >= FPage.Profile().Collections.size() ||
        CollLocked(shown)) {
        FPage.FocusSearch();
        return;
    }
    const TDocRef ref = RefOfPath(path);
    TDocCollection record = FPage.Profile().Collections[shown];
    qint32 removed = 0;
    // From the end, so that removeAt shifts only items already looked at: with matches at 1 and 2,
    // item 2 goes first and 1 keeps its place.
    for (qsizetype i = record.Items.size() - 1; i >= 0; --i) {
        const TDocRef& item = record.Items[i];
        // An empty RootId proves nothing, so it does not count as the same document. The sheet is
        // not compared: entries for several sheets of one document go together.
        const bool sameDoc = !ref.RootId.isEmpty() && item.RootId.compare(ref.RootId, Qt::CaseInsensitive) == 0
                             && item.RelPath == ref.RelPath;
        if (sameDoc || SameItemPath(FPage.Search().RefPath(item), path)) {
            record.Items.removeAt(i);
            ++removed;
        }
    }
    // Nothing is written or announced when no item matched.
    if (removed > 0) {
        FPage.Profile().Collections[shown] = record;
        FPage.SaveProfile();
        FPage.ShowStatus(TookOutText(FileNameOf(WithoutTrailingSeparator(path))), false);
        FPage.FillPlaces();
        FPage.Search().ShowCurrent();
    }
    FPage.FocusSearch();
}


}  // namespace pelidor
