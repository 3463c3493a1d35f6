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

#include <QFileInfo>

namespace pelidor {

// ---- the lock of a colleague's collection ----------------------------------------------------

bool TDocsPage::CollLocked(qint32 coll)
{
    if (coll < 0 || coll >= FProfile->Collections.size() || !FProfile->IsLocked(coll))
        return false;
    ExplainLocked(coll);
    return true;
}

void TDocsPage::ExplainLocked(qint32 coll)
{
    if (coll < 0 || coll >= FProfile->Collections.size() || !FProfile->IsForeign(coll))
        return;
    const TDocCollection& c = FProfile->Collections[coll];
    ShowStatus(ExplainLockedText(c.Name, c.Owner), false);
    FocusSearch();
}

// ---- a collection row's menu -----------------------------------------------------------------

void TDocsPage::ShowCollectionMenu(qint32 coll, const QPoint& at)
{
    if (!FHost.TextMenu || coll < 0 || coll >= FProfile->Collections.size())
        return;
    const TDocCollection& c = FProfile->Collections[coll];
    TCollMenuFacts facts;
    facts.Name = c.Name;
    facts.Owner = c.Owner;
    facts.Locked = FProfile->IsLocked(coll);
    facts.Top = c.ParentId.isEmpty();
    facts.Sharing = SharingAvailable();
    facts.Shared = c.Shared;
    facts.ShareEdit = c.ShareEdit;
    facts.SharedAbove = !c.ParentId.isEmpty() && !FProfile->SharedTopOf(c.ParentId).isEmpty();
    const QList<qint32> siblings = SiblingCollections(coll);
    facts.Position = qint32(siblings.indexOf(coll));
    facts.Siblings = qint32(siblings.size());
    QStringList siblingIds;
    for (qint32 sibling : siblings)
        siblingIds << FProfile->Collections.value(sibling).Id;

    const QString id = c.Id;
    const QString name = c.Name;
    QStringList captions;
    TPageActions actions;
    for (const TCollMenuEntry& entry : CollectionMenuEntries(facts)) {
        if (entry.Do == TCollDo::Folding) {
            AddCollapseItems(captions, actions, coll);
            continue;
        }
        captions << entry.Caption;
        actions << CollMenuAction(entry, id, name, siblingIds, at);
    }
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(at)));
}

std::function<void()> TDocsPage::CollMenuAction(const TCollMenuEntry& entry, const QString& id, const QString& name,
                                                const QStringList& siblingIds, const QPoint& at)
{
    switch (entry.Do) {
    case TCollDo::Heading:
    case TCollDo::Folding: return nullptr;
    case TCollDo::CopyToMine: return [this, id] { CopyToMine(id); };
    case TCollDo::AddFolder: return [this, id] { PickFolderFor(id); };
    case TCollDo::AddWebLink: return [this, id] { AskWebLink(id, {}); };
    case TCollDo::NewChecklist: return [this, id] { NewChecklist(id); };
    case TCollDo::NewInside: return [this, id] { NewCollection(id); };
    case TCollDo::Rename: return [this, id, name] { AskRenameCollection(id, name); };
    case TCollDo::Colour: return [this, id, at] { Later([this, id, at] { ShowCollColorMenu(id, at); }); };
    case TCollDo::MakeReadOnly: return [this, id] { SetShareEdit(id, false); };
    case TCollDo::LetAllEdit: return [this, id] { SetShareEdit(id, true); };
    case TCollDo::StopSharing: return [this, id] { SetCollectionShared(id, false, false); };
    case TCollDo::ShareReadOnly: return [this, id] { SetCollectionShared(id, true, false); };
    case TCollDo::ShareEditable: return [this, id] { SetCollectionShared(id, true, true); };
    case TCollDo::Move: {
        const QString target = siblingIds.value(entry.Sibling);
        const bool after = entry.After;
        return [this, id, target, after] {
            // Both found again: another window or a reload may have changed the list.
            const qint32 from = FProfile->CollectionIndex(id);
            const qint32 to = FProfile->CollectionIndex(target);
            if (from >= 0 && to >= 0)
                MoveCollection(from, to, after);
            FocusSearch();
        };
    }
    case TCollDo::Delete: return [this, id, at] { Later([this, id, at] { ConfirmDeleteCollection(id, at); }); };
    }
    return nullptr;
}

void TDocsPage::AskRenameCollection(const QString& id, const QString& name)
{
    ShowAsk(RenameQuestion(name), name, [this, id](const QString& answer) {
        const qint32 coll = FProfile->CollectionIndex(id);
        if (coll < 0 || FProfile->IsLocked(coll))
            return;
        TDocCollection record = FProfile->Collections[coll];
        record.Name = answer;
        FProfile->Collections[coll] = record;
        SaveProfile();
        FillPlaces();
        ShowCurrent();
        FocusSearch();
    });
}

void TDocsPage::ConfirmDeleteCollection(const QString& id, const QPoint& at)
{
    const qint32 coll = FProfile->CollectionIndex(id);
    if (!FHost.TextMenu || coll < 0)
        return;
    const QString name = FProfile->Collections[coll].Name;
    const qint32 below = qint32(FProfile->CollectionTree(id).size()) - 1;
    const QStringList captions{DeleteYesCaption(name, below), QStringLiteral("No, keep it")};
    const TPageActions actions{[this, id] { DeleteCollection(id); }, [this] { FocusSearch(); }};
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(at)));
}

void TDocsPage::DeleteCollection(const QString& id)
{
    const qint32 coll = FProfile->CollectionIndex(id);
    if (coll < 0 || FProfile->IsLocked(coll)) {
        FocusSearch();
        return;
    }
    if (FProfile->IsForeign(coll)) {
        DeleteFromShared(id);
        return;
    }
    const QString name = FProfile->Collections[coll].Name;
    FProfile->TrashCollection(id);
    SetShownCollIndex(-1);
    SaveProfile();
    ShowStatus(DeletedCollectionText(name), false);
    FillPlaces();
    ShowCurrent();
    FocusSearch();
}

// ---- a folder row's menu ----------------------------------------------------------------------

void TDocsPage::ShowFolderMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll,
                               bool offerPlaces)
{
    if (!FHost.TextMenu || path.isEmpty())
        return;
    TFolderMenuFacts facts;
    facts.OfferPlaces = offerPlaces;
    facts.BrowsedFolder = IsBrowsedFolder(path);
    facts.CollectionShown = CollectionShown();
    facts.InCollection = list == olCollection;
    QStringList captions;
    TPageActions actions;
    for (const TFolderMenuEntry& entry : FolderMenuEntries(facts)) {
        std::function<void()> action;
        switch (entry.Do) {
        case TFolderDo::AddToPlaces: action = [this, path] { AddToPlaces(path); }; break;
        case TFolderDo::Browse: action = [this, path] { BrowseTo(path); }; break;
        case TFolderDo::OpenFolder: action = [this, path] { OpenFolder(path); }; break;
        case TFolderDo::AddToCollection:
            action = [this, path, at] { Later([this, path, at] { ShowCollectionPicker(path, true, at); }); };
            break;
        case TFolderDo::TakeOut: action = TakeOutAction(path, index, coll); break;
        case TFolderDo::Moves:
            AddMoveToItem(captions, actions, list, index, at, coll);
            AddMoveItems(captions, actions, list, index, coll);
            continue;
        case TFolderDo::CopyPath:
            action = [this, path] {
                const QString plain = WithoutTrailingSeparator(path);
                CopyText(plain);
                ShowStatus(CopiedFolderPathText(plain), false);
                FocusSearch();
            };
            break;
        case TFolderDo::CopyStepLink: action = CopyStepLinkAction(path, true); break;
        }
        captions << entry.Caption;
        actions << action;
    }
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(at)));
}

// ---- the collection picker ----------------------------------------------------------------------

void TDocsPage::ShowCollectionPicker(const QString& path, bool folder, const QPoint& at, const QString& sheet,
                                     const QString& cell)
{
    if (!FHost.TextMenu || path.isEmpty())
        return;
    TDocRef ref = RefOfPath(path);
    if (!folder && !sheet.isEmpty()) {
        ref.Sheet = sheet;
        ref.Cell = cell;
    }
    QStringList captions{PickerHeading(path, folder, sheet, cell)};
    TPageActions actions{nullptr};
    AddPickerCollections(captions, actions, [&](const QString& id) -> std::function<void()> {
        if (folder)
            return [this, id, path] { AddFolderToCollection(id, path); };
        return DocToCollAction(id, path, sheet, cell);
    });
    captions << QStringLiteral("New collection...");
    if (folder)
        actions << [this, ref, path] { NewCollection({}, ref, false, path); };
    else
        actions << [this, path, ref, sheet, cell] { NewCollectionForDoc(path, ref, sheet, cell); };
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(at)));
}

void TDocsPage::AddPickerCollections(QStringList& captions, TPageActions& actions,
                                     const std::function<std::function<void()>(const QString& id)>& action)
{
    QList<qint32> order, depths;
    CollectionOrder(order, depths);
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qint32 coll = order[k];
        if (coll < 0 || coll >= FProfile->Collections.size() || FProfile->IsLocked(coll))
            continue;
        captions << PickerCaption(FProfile->Collections[coll].Name, depths.value(k));
        actions << action(FProfile->Collections[coll].Id);
    }
}

// A new collection that a document goes into: a link file's web address as a web link, a
// document of a document folder as it is, any other file through a linked folder.
void TDocsPage::NewCollectionForDoc(const QString& path, const TDocRef& ref, const QString& sheet,
                                    const QString& cell)
{
    QString address, url;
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

void TDocsPage::NewCollection(const QString& parentId, const TDocRef& thenAdd, bool add, const QString& thenFolder)
{
    if (!FProfileLoaded)
        return;
    const QString question =
        NewCollectionQuestion(parentId.isEmpty() ? QString() : FProfile->CollectionPath(parentId));
    ShowAsk(question, {}, [this, parentId, thenAdd, add, thenFolder](const QString& answer) {
        TDocCollection made;
        if (!parentId.isEmpty()) {
            // A parent gone or locked meanwhile ends it without a word.
            const qint32 parent = FProfile->CollectionIndex(parentId);
            if (parent < 0 || FProfile->IsLocked(parent))
                return;
            made.Owner = FProfile->Collections[parent].Owner;
            made.CanEdit = FProfile->Collections[parent].CanEdit;
        }
        made.Id = NewGuidText();
        made.Name = answer;
        made.ParentId = parentId;
        made.Color = -1;
        FProfile->Collections.append(made);
        SaveProfile();
        ShowStatus(MadeCollectionText(answer), false);
        if (!thenFolder.isEmpty()) {
            AddFolderToCollection(made.Id, thenFolder);
        } else if (add) {
            PutInCollection(made.Id, thenAdd);
        } else {
            FillPlaces();
            FocusSearch();
        }
    });
}

void TDocsPage::TakeOutByPath(const QString& path)
{
    const qint32 shown = ShownCollIndex();
    if (!CollectionShown() || shown < 0 || shown >= FProfile->Collections.size() || CollLocked(shown)) {
        FocusSearch();
        return;
    }
    const TDocRef ref = RefOfPath(path);
    TDocCollection record = FProfile->Collections[shown];
    qint32 removed = 0;
    for (qsizetype i = record.Items.size() - 1; i >= 0; --i) {
        const TDocRef& item = record.Items[i];
        const bool sameDoc = !ref.RootId.isEmpty() && item.RootId.compare(ref.RootId, Qt::CaseInsensitive) == 0
                             && item.RelPath == ref.RelPath;
        if (sameDoc || SameItemPath(RefPath(item), path)) {
            record.Items.removeAt(i);
            ++removed;
        }
    }
    if (removed > 0) {
        FProfile->Collections[shown] = record;
        SaveProfile();
        ShowStatus(TookOutText(FileNameOf(WithoutTrailingSeparator(path))), false);
        FillPlaces();
        ShowCurrent();
    }
    FocusSearch();
}


}  // namespace pelidor
