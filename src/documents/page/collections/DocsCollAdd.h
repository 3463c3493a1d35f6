#pragma once
// Putting things into collections and favourites on the Documents page, and the collection
// menus and picker. This part owns no data of its own: it turns a path into a reference
// (making a linked folder first where the path lies outside the document folders), puts
// references and new checklists into collections, builds the collection menu, the folder
// menu and the collection picker, and renames, deletes and locks collections. Every menu
// action finds its collection again by id when it runs and does nothing when it is gone or
// locked meanwhile.
//
// Menus, questions and dialogs run on the UI thread; a linked folder's marker file is
// written on a worker, and its answer comes back only while the page lives. Menus are the
// window's text menus, which follow the zoom themselves.

#include "app/EmbeddedPages.h"
#include "core/Profile.h"
#include "documents/page/collections/DocsCollMenuRules.h"
#include "documents/page/pointer/DocsPointerRules.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace pelidor {

class TDocsPage;

class TDocsCollAdd {
public:
    explicit TDocsCollAdd(TDocsPage& page) : FPage(page) {}
    TDocsCollAdd(const TDocsCollAdd&) = delete;
    TDocsCollAdd& operator=(const TDocsCollAdd&) = delete;

    // True for a colleague's collection that only its owner may change, after saying so.
    bool CollLocked(qint32 coll);

    // Adding to collections and favourites.
    void PutInCollection(const QString& collId, const TDocRef& ref);
    void AddDocToCollection(const QString& collId, const QString& path, const QString& sheet = {},
                            const QString& cell = {});
    void AddFolderToCollection(const QString& collId, const QString& path);
    void PickFolderFor(const QString& collId);
    TDocRef RefOfPath(const QString& path) const;
    void MakeRef(const QString& path, bool folder, std::function<void(const TDocRef&)> done,
                 const QString& doneText);
    void ToggleFavorite(const QString& path);
    void NewChecklist(const QString& collId);
    void OpenRef(const TDocRef& ref);
    QString LinkCaption(const TDocRef& ref) const;
    // Menu actions that put the reference, or the document, into the collection.
    std::function<void()> PickAction(const QString& collId, const TDocRef& ref);
    std::function<void()> DocToCollAction(const QString& collId, const QString& path, const QString& sheet = {},
                                          const QString& cell = {});
    // A menu action that copies the document or folder as a link for a checklist step.
    std::function<void()> CopyStepLinkAction(const QString& path, bool folder, const QString& sheet = {},
                                             const QString& cell = {});
    // For the checklist view: a folder or document picked in the dialog, or an existing path,
    // made into a reference for done.
    void PickLink(bool folder, std::function<void(const TDocRef&)> done);
    void MakeLinkRef(const QString& path, std::function<void(const TDocRef&)> done);
    // The ask bar's answer to NewChecklist: the checklist made and put into the collection.
    void NewChecklistNamed(const QString& collId, const QString& answer);
    // The file dialog: answers the picked file, empty when none (tests replace it).
    static std::function<QString(QWidget* parent, const QString& caption)>& PickFileSeam();
    // The checklist view's copied link (plain: the link text on the clipboard).
    void SetCopiedLink(const TDocRef& ref, const QString& name, const QString& text);

    // Collection menus and the picker.
    void ShowCollectionMenu(qint32 coll, const QPoint& at);
    void ShowFolderMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll,
                        bool offerPlaces = false);
    void ShowCollectionPicker(const QString& path, bool folder, const QPoint& at, const QString& sheet = {},
                              const QString& cell = {});
    void NewCollection(const QString& parentId = {}, const TDocRef& thenAdd = {}, bool add = false,
                       const QString& thenFolder = {});
    void TakeOutByPath(const QString& path);
    // Every collection in tree order that is not locked, as a picker caption and the action
    // made for its id.
    void AddPickerCollections(QStringList& captions, TPageActions& actions,
                              const std::function<std::function<void()>(const QString& id)>& action);

private:
    // Says who shares a colleague's collection and who may change it.
    void ExplainLocked(qint32 coll);
    std::function<void()> CollMenuAction(const TCollMenuEntry& entry, const QString& id, const QString& name,
                                         const QStringList& siblingIds, const QPoint& at);
    void AskRenameCollection(const QString& id, const QString& name);
    void ConfirmDeleteCollection(const QString& id, const QPoint& at);
    void DeleteCollection(const QString& id);
    void NewCollectionForDoc(const QString& path, const TDocRef& ref, const QString& sheet, const QString& cell);
    // Asks for a folder or a file in the platform dialog, with the window told of it.
    QString AskPath(bool folder, const QString& caption);
    // The background half of MakeRef: the linked folder made, the reference handed on.
    void LinkMade(const TDocRoot& root, const QString& folder, const QString& rel, bool isFolder,
                  bool markerWritten, const QString& markerError, const std::function<void(const TDocRef&)>& done,
                  const QString& doneText);

    TDocsPage& FPage;
};

}  // namespace pelidor
