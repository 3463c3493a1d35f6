// The Document menu: every action the page has for one document, built each time from the
// document's state. Each action works on what was taken when the menu was built (path,
// place, index, collection, type and password key); the actions that change a collection
// item find it again first.

#include "documents/page/DocsPage.h"

#include "core/Remote.h"
#include "documents/open/OfficeAutomation.h"
#include "documents/open/OfficeFiles.h"
#include "documents/open/SheetLinks.h"
#include "documents/page/opening/DocsDocMenu.h"
#include "documents/page/opening/DocsDocMenuRules.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/opening/DocsOpenWithRules.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/notes/DocsNotes.h"
#include "documents/page/reading/DocsReading.h"

#include <QFileInfo>

namespace pelidor {

// Captions and actions are matched by position and must be equally long. The point arrives in
// screen coordinates and is turned into those of the page's window. A host with a full menu is
// preferred; the text menu gets the same entries without icons, and with neither nothing is shown.
void TDocsDocMenu::ShowPageMenu(const QStringList& captions, const TPageActions& actions, const QPoint& at,
                             const QList<TMenuIcon>& icons)
{
    const QPointF point = FPage.window()->mapFromGlobal(at);
    if (FPage.FHost.Menu)
        FPage.FHost.Menu(captions, actions, point, icons);
    else if (FPage.FHost.TextMenu)
        FPage.FHost.TextMenu(captions, actions, point);
}

// Gathers facts about the document, lets DocMenuEntries decide from them which entries appear and
// in what order, then gives each entry its action. The actions run after this method has returned,
// so they capture copies and never refer to its locals.
void TDocsDocMenu::ShowDocMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index,
                            const QString& sheet, const QString& cell, qint32 coll)
{
    if ((!FPage.FHost.Menu && !FPage.FHost.TextMenu) || path.isEmpty())
        return;
    const QString ext = DocTypeOfPath(path);
    const bool password = PasswordAppOf(path) != TPasswordApp::paNone;
    // Only types that an application can protect with a password get a key; for others it stays
    // empty and the password facts below are false without a lookup.
    const QString key = password ? FPage.Opening().PasswordKey(path) : QString();
    const QString name = FileNameOf(path);

    TDocMenuFacts facts;
    facts.Ext = ext;
    facts.Sheet = sheet;
    // A cell means nothing without its sheet: with no sheet, a cell such as B7 is dropped here, so
    // the copied links leave it out too.
    facts.Cell = sheet.isEmpty() ? QString() : cell;
    facts.CollectionItem = list == olCollection && FPage.CollShow().CollectionShown();
    facts.Index = index;
    facts.Workbook = IsWorkbookFile(path);
    // The item the place entries act on, found again by its collection's id when chosen.
    const qint32 itemColl = facts.CollectionItem ? FPage.Moving().CollOrShown(coll) : -1;
    // The index is -1 when the row is not a collection item, and may otherwise lie past the end of
    // the list. The facts below test this first, so that no lock is asked about with a bad index.
    const bool collThere = itemColl >= 0 && itemColl < FPage.FProfile->Collections.size();
    QString collId;
    TDocRef item;
    if (collThere) {
        collId = FPage.FProfile->Collections[itemColl].Id;
        // With an index outside the collection the item stays an empty reference.
        if (index >= 0 && index < FPage.FProfile->Collections[itemColl].Items.size())
            item = FPage.FProfile->Collections[itemColl].Items[index];
    }
    // Only workbooks have a sheet and cell to change, so for other documents the fact keeps its
    // default.
    if (facts.CollectionItem && index >= 0 && facts.Workbook)
        facts.PlaceChangeable = collThere && !FPage.CollAdd().CollLocked(itemColl);
    facts.FavoriteMovable = collThere && !FPage.FProfile->IsLocked(itemColl);
    facts.OwnNote = FPage.Notes().HasOwnNote(path);
    // NoteText returns the technician's own text first, so a text found where there is no own one
    // must be a colleague's. The two facts are never both true.
    facts.OthersNote = !facts.OwnNote && !FPage.Notes().NoteText(path).isEmpty();
    facts.Favorite = FPage.IsFavorite(path);
    facts.PasswordApp = password;
    facts.PasswordOpening = password && OfficeAutomationAvailable();
    // Only whether a password is saved goes into the facts, not the password.
    facts.SavedPassword = password && !SavedFilePassword(key).isEmpty();
    // A copy, which the entries refer to by position further down.
    facts.OpenWith = FPage.FProfile->OpenWith;

    const QString folder = QFileInfo(path).path();
    // Makes the action for the copying entries. Text and message are fixed when the menu is built;
    // the clipboard is not touched until the entry is chosen.
    const auto copy = [this](const QString& text, const QString& said) -> std::function<void()> {
        return [this, text, said] {
            CopyText(text);
            FPage.ShowStatus(said, false);
            FPage.FocusSearch();
        };
    };
    QStringList captions;
    TPageActions actions;
    for (const TDocMenuEntry& entry : DocMenuEntries(facts)) {
        std::function<void()> action;
        switch (entry.Do) {
        case TDocDo::Open:
            action = [this, path, sheet, cell] { FPage.Opening().OpenPath(path, true, sheet, cell); };
            break;
        // Leaves out the sheet and cell, which is the whole difference from the plain open entry.
        case TDocDo::OpenAtStart: action = [this, path] { FPage.Opening().OpenPath(path, true); }; break;
        case TDocDo::PickPlace:
            // The picker answers later still, when the collection may have changed. The position
            // alone could then mean another item, so the collection's id and a copy of the item go
            // along with it.
            action = [this, path, at, sheet, cell, collId, item, index] {
                PickSheet(path, at, sheet, cell, [this, collId, item, index](const QString& s, const QString& c) {
                    SetItemSheet(collId, item, index, s, c);
                });
            };
            break;
        case TDocDo::OpenWithPicked: {
            // The entry's number is a position in the list the facts hold, not in the profile's
            // list, which may change later. The program is copied out because the facts are gone
            // when the action runs.
            const TOpenWithApp app = facts.OpenWith[entry.App];
            action = RememberedAction(path, app.ExePath, app.Name);
            break;
        }
        case TDocDo::OpenWithAnother:
            // Looking up programs takes time, so a message stands until the answer clears it and
            // opens the second menu. The liveness token goes along because the page may close in
            // between.
            action = [this, path, at, ext] {
                FPage.ShowStatus(LookingUpProgramsText(ext), false);
                StartListApps(FPage.FAlive, path, [this, path, at](const QList<TAppChoice>& apps) {
                    FPage.ShowStatus({}, false);
                    ShowAppsMenu(path, apps, at);
                });
            };
            break;
        case TDocDo::OpenFolder:
            action = [this, path] {
                FPage.Reading().ShowInFolder(path);
                FPage.FocusSearch();
            };
            break;
        case TDocDo::AddToCollection:
            action = [this, path, at] {
                FPage.Later([this, path, at] { FPage.CollAdd().ShowCollectionPicker(path, false, at); });
            };
            break;
        case TDocDo::AddAtSheet:
            action = [this, path, at] {
                PickSheet(path, at, {}, {}, [this, path, at](const QString& s, const QString& c) {
                    FPage.CollAdd().ShowCollectionPicker(path, false, at, s, c);
                });
            };
            break;
        case TDocDo::AddFolder:
            action = [this, folder, at] {
                FPage.Later([this, folder, at] { FPage.CollAdd().ShowCollectionPicker(folder, true, at); });
            };
            break;
        // Called now, while the menu is being built; what it returns is what runs when the entry
        // is chosen.
        case TDocDo::TakeOut: action = FPage.Moving().TakeOutAction(path, index, coll); break;
        // These two cases append their own captions and actions, so they go straight on to the
        // next entry. Ending them with break would add a further caption with an empty action.
        case TDocDo::MoveToSlot: FPage.Moving().AddMoveToItem(captions, actions, list, index, at, coll); continue;
        case TDocDo::MovesSlot: FPage.Moving().AddMoveItems(captions, actions, list, index); continue;
        case TDocDo::EditNote: action = [this, path] { FPage.Notes().EditNote(path); }; break;
        case TDocDo::CopyPath: action = copy(path, CopiedFilePathText(path)); break;
        case TDocDo::CopyPathWithSheet: {
            // Built once and used for both the clipboard and the message, so the two cannot
            // differ.
            const QString link = SheetLinkText(path, sheet, facts.Cell);
            action = copy(link, CopiedSheetPathText(link));
            break;
        }
        case TDocDo::CopyFolderPath: action = copy(folder, CopiedFolderText(folder)); break;
        case TDocDo::CopyStepLink: action = FPage.CollAdd().CopyStepLinkAction(path, false, sheet, facts.Cell); break;
        case TDocDo::Favorite:
            action = [this, path] {
                FPage.CollAdd().ToggleFavorite(path);
                FPage.FocusSearch();
            };
            break;
        case TDocDo::MoveToFavorites:
            action = [this, index, path, coll] { FPage.Moving().MoveToFavorites(index, path, coll); };
            break;
        case TDocDo::SavePassword:
            action = [this, path, name] { FPage.Opening().ShowPasswordBar(path, SavePasswordPrompt(name), {}, {}); };
            break;
        case TDocDo::ForgetPassword:
            action = [this, key, name] {
                ForgetFilePassword(key);
                FPage.ShowStatus(ForgotPasswordText(name), false);
                FPage.FocusSearch();
            };
            break;
        case TDocDo::ForgetApps:
            action = [this, ext] {
                // Works on the file type, so it affects all documents with this extension and not
                // just the one the menu was opened for. The profile is saved at once, since the
                // list belongs to it.
                ForgetAppsFor(FPage.FProfile->OpenWith, ext);
                FPage.SaveProfile();
                FPage.ShowStatus(ForgotAppsText(ext), false);
                FPage.FocusSearch();
            };
            break;
        }
        // Both lists grow together here, which keeps each action at the position of its caption.
        captions << entry.Caption;
        actions << action;
    }
    ShowPageMenu(captions, actions, at);
}

}  // namespace pelidor
