// Putting things into collections and favourites: the one way anything enters a collection
// (PutInCollection), the one way a path becomes a reference (MakeRef, which anchors a path
// outside every document folder in a linked folder made on a worker), the favourites' star,
// new checklists, and the links that checklist steps keep to documents and folders.
//
// MakeRef's worker touches no page or profile data: it reads and writes the folder's marker
// and this-computer.ini, and its answer is taken on the UI thread only while the page lives.

#include "documents/page/DocsPage.h"

#include "checklists/ChecklistEditRules.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "core/Remote.h"
#include "documents/index/IndexJobs.h"
#include "documents/open/DocOpen.h"
#include "documents/open/SheetLinks.h"
#include "documents/page/collections/DocsCollAddRules.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/items/DocsChecklists.h"
#include "documents/page/items/DocsWebLinks.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/tree/DocsBrowsing.h"
#include "documents/page/opening/DocsOpenRules.h"

#include <QFileDialog>
#include <QFileInfo>

namespace pelidor {

// ---- putting into a collection ------------------------------------------------------------------

void TDocsCollAdd::PutInCollection(const QString& collId, const TDocRef& ref)
{
    // The collection is looked up by id at the last moment, because callers come from menus,
    // dialogs and worker answers, and an index taken earlier could now point at another
    // collection.
    const qint32 index = FPage.Profile().CollectionIndex(collId);
    if (index < 0 || CollLocked(index))
        return;
    // Works on a copy that is stored back just when PutOutcome says to add. A refused reference
    // therefore leaves the profile unchanged and unsaved, and the user still gets the outcome's
    // message.
    TDocCollection collection = FPage.Profile().Collections[index];
    const TPutOutcome outcome = PutOutcome(FPage.Profile(), collection, ref);
    if (outcome.Add) {
        collection.Items << ref;
        FPage.Profile().Collections[index] = collection;
        FPage.SaveProfile();
    }
    FPage.ShowStatus(outcome.Message, false);
    if (outcome.Add) {
        FPage.FillPlaces();
        // The list on view needs a refresh when it is showing a collection, as the new item may
        // belong in it.
        if (FPage.CollShow().CollectionShown())
            FPage.Search().ShowCurrent();
    }
    FPage.FocusSearch();
}

std::function<void()> TDocsCollAdd::PickAction(const QString& collId, const TDocRef& ref)
{
    // The id and the reference are captured by value, so the action stays valid after the menu's
    // data is gone. PutInCollection checks the collection again when the action runs.
    return [this, collId, ref] { PutInCollection(collId, ref); };
}

void TDocsCollAdd::AddDocToCollection(const QString& collId, const QString& path, const QString& sheet,
                                   const QString& cell)
{
    if (!FPage.FProfileLoaded || path.isEmpty())
        return;
    QString address, url;
    // The tests run in order, as each needs what the one before it gave: the address is read from
    // the file, recognised as a web address, then turned into url. If one fails, the file goes on
    // below and is added as an ordinary document.
    if (IsLinkFile(path) && ReadLinkFile(path, address) && IsWebAddress(address.trimmed()) &&
        TryWebAddress(address.trimmed(), url)) {
        const QFileInfo file(path);
        // completeBaseName cuts off the last suffix alone: a file named Plan.v2.url gives the name
        // Plan.v2, with Plan.v2.url passed as the file name.
        FPage.WebLinks().AddWebLink(collId, url, file.completeBaseName(), file.fileName());
        return;
    }
    // MakeRef may call back long after this method has returned, so the lambda holds copies of its
    // values and not references.
    MakeRef(
        path, false,
        [this, collId, path, sheet, cell](const TDocRef& made) {
            TDocRef ref = made;
            // A place inside the file is kept for workbooks alone, and a cell given without a
            // sheet is dropped.
            if (!sheet.isEmpty() && IsWorkbookFile(path)) {
                ref.Sheet = sheet;
                ref.Cell = cell;
            }
            PutInCollection(collId, ref);
        },
        {});
}

std::function<void()> TDocsCollAdd::DocToCollAction(const QString& collId, const QString& path, const QString& sheet,
                                                 const QString& cell)
{
    return [this, collId, path, sheet, cell] { AddDocToCollection(collId, path, sheet, cell); };
}

void TDocsCollAdd::AddFolderToCollection(const QString& collId, const QString& path)
{
    if (!FPage.FProfileLoaded || path.isEmpty())
        return;
    MakeRef(path, true, [this, collId](const TDocRef& ref) { PutInCollection(collId, ref); }, {});
}

void TDocsCollAdd::PickFolderFor(const QString& collId)
{
    // Checked before the dialog so that nobody picks a folder for a collection that cannot take
    // it. PutInCollection checks again, since things can change while the dialog is open.
    const qint32 index = FPage.Profile().CollectionIndex(collId);
    if (index < 0 || CollLocked(index))
        return;
    const QString folder =
        AskPath(true, QStringLiteral("Pick a folder for the collection ") + FPage.Profile().Collections[index].Name);
    if (!folder.isEmpty())
        AddFolderToCollection(collId, folder);
}

QString TDocsCollAdd::AskPath(bool folder, const QString& caption)
{
    // The lambda captures by reference and is handed to DialogPath, so it must be run before
    // DialogPath returns and must not be kept for later.
    return FPage.Browsing().DialogPath(caption, [&] { return (folder ? FPage.PickFolderSeam() : PickFileSeam())(&FPage,
        caption); });
}

std::function<QString(QWidget* parent, const QString& caption)>& TDocsCollAdd::PickFileSeam()
{
    // One function object shared by the whole process and returned by reference, so whatever is
    // assigned to it stays in force for every later pick until it is assigned again.
    static std::function<QString(QWidget*, const QString&)> pick = [](QWidget* parent, const QString& caption) {
        return QFileDialog::getOpenFileName(parent, caption);
    };
    return pick;
}

// ---- references -------------------------------------------------------------------------------

TDocRef TDocsCollAdd::RefOfPath(const QString& path) const
{
    // An empty RootId afterwards means that no known folder holds the path. MakeRef and
    // ToggleFavorite build on that. IsFolder is not set here and is left to the caller.
    TDocRef ref;
    FPage.Search().PathToRef(path, ref.RootId, ref.RelPath, true);
    ref.At = docprofile::NowDays();
    return ref;
}

void TDocsCollAdd::MakeRef(const QString& path, bool folder, std::function<void(const TDocRef&)> done,
                        const QString& doneText)
{
    if (path.isEmpty())
        return;
    // Hands the reference to done in one of two ways: at once, before returning, when a known
    // folder holds the path, or later on the UI thread, after a worker has prepared a linked
    // folder. Callers must cope with both, and with done not being called at all when the path is
    // empty or the page has gone.
    const QString form = RefPathForm(path);
    TDocRef ref = RefOfPath(form);
    ref.IsFolder = folder;
    // A folder may itself be a document folder and still have come back without a root. Comparing
    // it with each root's path catches this, and the empty relative path then stands for the root
    // itself. Without this step the folder would be linked a second time.
    if (ref.RootId.isEmpty() && folder) {
        for (const TDocRoot& root : FPage.Profile().Roots) {
            if (FPage.Search().RootPath(root.Id) == form) {
                ref.RootId = root.Id;
                ref.RelPath.clear();
                break;
            }
        }
    }
    if (!ref.RootId.isEmpty()) {
        if (done)
            done(ref);
        if (!doneText.isEmpty())
            FPage.ShowStatus(doneText, false);
        return;
    }

    // The plan splits the path into the folder to link and the rest below it, plan.Rel, which
    // becomes the reference's relative path. A marker is written only if the plan says Chosen and
    // the profile allows marking.
    const TLinkPlan plan = PlanLink(form, folder, FPage.Browsing().BrowseBase());
    const bool mark = plan.Chosen && FPage.Profile().MarkFolders;
    // The worker gets its own copy of the links, taken here on the UI thread, so it does not read
    // the live profile while the page changes it. Nothing but Links is filled in, so the worker
    // can rely on no other part of this copy.
    auto known = std::make_shared<TDocProfile>();
    known->Links = FPage.Profile().Links;
    FPage.ShowStatus(QStringLiteral("Documents: adding ") + FileNameOf(form) + QStringLiteral("..."), false);
    const IAlivePtr alive = FPage.FAlive;
    RunOnThread(QStringLiteral("Documents"), [this, alive, plan, mark, known, folder, done, doneText] {
        TDocRoot root = RootFromPath(plan.Folder);
        bool wrote = false;
        QString error;
        // A marker already in the folder decides the id, ahead of the new one and of any link the
        // profile knows, and it is not written again.
        const QString marker = ReadFolderMarker(root.FullPath);
        if (!marker.isEmpty()) {
            root.Id = marker;
            root.Marked = true;
        } else {
            // A folder linked before keeps its id: the marker written now must name the
            // link the profile goes on using.
            const qint32 same = known->SameLinkIndex(root);
            if (same >= 0)
                root.Id = known->Links[same].Id;
            // Optical drives are left out, as a marker cannot normally be written there. A failed
            // write leaves both wrote and Marked false and the reason in error, and the link is
            // made all the same.
            if (mark && !root.Optical && !IsOpticalDrive(root.FullPath))
                wrote = root.Marked = WriteFolderMarker(root.FullPath, root.Id, root.Name, error);
        }
        // Has to come after the id is settled by the marker or the known link, or the path would
        // be stored under an id that is then dropped.
        SetFolderPath(root.Id, root.FullPath);
        // Here this is used for the first time since the worker started, back on the UI thread and
        // guarded by alive.
        DeliverToUi(alive, [this, root, plan, folder, wrote, error, done, doneText] {
            LinkMade(root, root.FullPath, plan.Rel, folder, wrote, error, done, doneText);
        });
    });
}

void TDocsCollAdd::LinkMade(const TDocRoot& root, const QString& folder, const QString& rel, bool isFolder,
                         bool markerWritten, const QString& markerError,
                         const std::function<void(const TDocRef&)>& done, const QString& doneText)
{
    TDocRoot link = root;
    // Looked up again in the live profile, because the worker compared against a copy and another
    // request may have added the same folder meanwhile. The existing link is then used and no
    // second one is added.
    const qint32 same = FPage.Profile().SameLinkIndex(root);
    if (same >= 0)
        link = FPage.Profile().Links[same];
    else
        FPage.Profile().Links << root;
    // The path is entered before done runs, so that a callback which resolves the new reference
    // can find its folder. The id is lowercased for the key, so lookups must do the same.
    FPage.FLinkPaths.insert(AsciiLower(link.Id), folder);
    TDocRef ref;
    ref.RootId = link.Id;
    ref.RelPath = rel;
    ref.At = docprofile::NowDays();
    ref.IsFolder = isFolder;
    if (done)
        done(ref);
    TMarkerOutcome marker;
    marker.Wrote = markerWritten;
    // Three cases go on to the texts below: written, failed with an error, and not tried, where
    // wrote is false and the error is empty.
    marker.Error = markerWritten ? QString() : markerError;
    const QString log = LinkMadeLog(folder, marker);
    if (!log.isEmpty())
        WriteLog(log);
    // Comes after done, and an empty text is not shown, so a message that done has put up, such as
    // PutInCollection's, then stays.
    const QString status = LinkMadeStatus(doneText, folder, marker);
    if (!status.isEmpty())
        FPage.ShowStatus(status, false);
}

// ---- favourites ---------------------------------------------------------------------------------

void TDocsCollAdd::ToggleFavorite(const QString& path)
{
    // Toggles by what the profile holds at this moment. Removing and adding a path that needs no
    // new link finish here through the shared lines at the end, while a file outside every known
    // folder takes a path of its own through MakeRef.
    if (!FPage.FProfileLoaded || path.isEmpty())
        return;
    QString rootId, rel;
    FPage.Search().PathToRef(path, rootId, rel, true);
    const QString name = FileNameOf(path);
    if (FPage.Search().FavoriteIndexOf(path) >= 0) {
        // Takes out every entry for the path, not just the first. The index is searched anew each
        // time because removal shifts the rest: with entries at 1 and 3, removing 1 moves the
        // other to 2.
        for (qint32 index = FPage.Search().FavoriteIndexOf(path); index >= 0;
             index = FPage.Search().FavoriteIndexOf(path))
            FPage.Profile().Favorites.removeAt(index);
        FPage.ShowStatus(FavoriteRemovedText(name), false);
    } else if (rootId.isEmpty() && QFileInfo(path).isFile()) {
        // The answer may come later from the worker, so the callback does its own saving and
        // refreshing, and the return below skips the shared lines, which would run before anything
        // was added.
        MakeRef(
            path, false,
            [this, path](const TDocRef& made) {
                // The star may have been clicked again while the worker ran. Without this test,
                // two requests under way would add the same file twice.
                if (FPage.Search().FavoriteIndexOf(path) >= 0)
                    return;
                TDocRef ref = made;
                ref.At = docprofile::NowDays();
                FPage.Profile().Favorites << ref;
                FPage.SaveProfile();
                FPage.FillFavorites();
                FPage.Search().ShowCurrent();
            },
            FavoriteAddedText(name, true));
        return;
    } else {
        // Reached when a known folder holds the path, or when it has no root and is not an
        // existing file. In the second case the reference is stored with an empty RootId, and the
        // message is told so.
        TDocRef ref;
        ref.RootId = rootId;
        ref.RelPath = rel;
        ref.At = docprofile::NowDays();
        FPage.Profile().Favorites << ref;
        FPage.ShowStatus(FavoriteAddedText(name, !rootId.isEmpty()), false);
    }
    FPage.SaveProfile();
    FPage.FillFavorites();
    FPage.Search().ShowCurrent();
}

// ---- new checklists -----------------------------------------------------------------------------

void TDocsCollAdd::NewChecklist(const QString& collId)
{
    // Tested before the question, so that no title is typed for a collection that is missing or
    // locked. The callback carries the id and not this index, which may be out of date by the time
    // the answer comes.
    const qint32 index = FPage.Profile().CollectionIndex(collId);
    if (index < 0 || CollLocked(index))
        return;
    FPage.AskBar().ShowAsk(NewChecklistQuestion(FPage.Profile().Collections[index].Name), QString(),
            [this, collId](const QString& answer) { NewChecklistNamed(collId, answer); });
}

void TDocsCollAdd::NewChecklistNamed(const QString& collId, const QString& answer)
{
    // A title of nothing but spaces becomes empty here, and no checklist is made.
    const QString title = answer.trimmed();
    const qint32 index = FPage.Profile().CollectionIndex(collId);
    // The collection may have gone or been locked while the question was open.
    if (title.isEmpty() || index < 0 || CollLocked(index))
        return;
    // A reference into the live list, so it is read before PutInCollection, which replaces that
    // list's entry.
    const TDocCollection& collection = FPage.Profile().Collections[index];
    TChecklist checklist;
    checklist.Id = NewGuidText();
    checklist.Title = title;
    checklist.Created = checklist.Changed = docprofile::NowDays();
    // Owner and edit right are taken from the collection, so a checklist made in a colleague's
    // collection follows the same rule on who may change it.
    checklist.Owner = collection.Owner;
    checklist.CanEdit = collection.CanEdit;
    // The checklist enters the profile before its reference does. PutInCollection can then find
    // what the reference names, and its save covers both.
    FPage.Profile().Checklists << checklist;
    TDocRef ref;
    // A checklist is referred to by its id alone, so the folder id and relative path stay empty.
    ref.ChecklistId = checklist.Id;
    ref.At = checklist.Created;
    PutInCollection(collId, ref);
    FPage.Checklists().OpenChecklist(checklist.Id);
    // Shown last so that it follows the message PutInCollection has already given.
    FPage.ShowStatus(ChecklistMadeText(title), false);
}

// ---- links for checklist steps ------------------------------------------------------------------

std::function<void()> TDocsCollAdd::CopyStepLinkAction(const QString& path, bool folder, const QString& sheet,
                                                    const QString& cell)
{
    // Nothing is made until the menu entry is chosen. For a path outside the known folders, the
    // link is copied, and the message shown, once the worker has answered.
    return [this, path, folder, sheet, cell] {
        MakeRef(
            path, folder,
            [this, path, folder, sheet, cell](const TDocRef& made) {
                TDocRef ref = made;
                // Sheet and cell make sense for a document alone, so a folder's reference is left
                // without them.
                if (!folder) {
                    ref.Sheet = sheet;
                    ref.Cell = cell;
                }
                const TStepLink link = StepLinkOf(path, folder, sheet, cell);
                SetCopiedLink(ref, link.Name, link.Text);
                FPage.ShowStatus(StepLinkCopiedText(link.Name), false);
                FPage.FocusSearch();
            },
            {});
    };
}

void TDocsCollAdd::PickLink(bool folder, std::function<void(const TDocRef&)> done)
{
    if (!FPage.FProfileLoaded)
        return;
    // The dialog gives an empty path when nothing is picked. done is then not called, so the
    // caller must not wait for an answer.
    const QString path = AskPath(folder, folder ? QStringLiteral("Pick the folder to link")
                                                : QStringLiteral("Pick the document to link"));
    if (!path.isEmpty())
        MakeRef(path, folder, std::move(done), {});
}

void TDocsCollAdd::MakeLinkRef(const QString& path, std::function<void(const TDocRef&)> done)
{
    if (!FPage.FProfileLoaded)
        return;
    // The disk decides whether the path is a folder or a document, so the caller need not know. An
    // empty path, or one that is neither, ends in the error message without done being called.
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isDir())
        MakeRef(path, true, std::move(done), {});
    else if (!path.isEmpty() && info.isFile())
        MakeRef(path, false, std::move(done), {});
    else
        FPage.ShowStatus(QStringLiteral("Not found on this computer: ") + path, true);
}

QString TDocsCollAdd::LinkCaption(const TDocRef& ref) const
{
    // An empty key means that the reference leads to nothing on this computer. The caption then
    // falls back on the name that the profile can give for it.
    const QString key = FPage.Search().RefPath(ref);
    if (!key.isEmpty())
        return FoundLinkCaption(key, FPage.Search().LocationText(ref.IsFolder ? RefPathForm(key) : key));
    return MissingLinkCaption(RefShownName(FPage.Profile(), ref));
}

void TDocsCollAdd::OpenRef(const TDocRef& ref)
{
    // The place is worked out anew at each opening, as the folder's path can differ between
    // computers and change over time. Sheet and cell go along for documents and are empty when the
    // reference names none.
    const QString key = FPage.Search().RefPath(ref);
    if (key.isEmpty())
        FPage.ShowStatus(QStringLiteral("That is not found on this computer."), true);
    else if (ref.IsFolder)
        FPage.CollShow().OpenFolder(key);
    else
        FPage.Opening().OpenPath(key, false, ref.Sheet, ref.Cell);
}

// The copied link is the checklists' own, shared with every checklist view.
void TDocsCollAdd::SetCopiedLink(const TDocRef& ref, const QString& name, const QString& text)
{
    // The namespace is needed: without it the call would find this method again and recurse
    // without end.
    checklist::SetCopiedLink(ref, name, text);
}

}  // namespace pelidor
