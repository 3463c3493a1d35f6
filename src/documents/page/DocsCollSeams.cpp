// What the collections part of the Documents page answers until each piece of it is built:
// every function does the plain thing. Each piece takes its functions out of this file.

#include "documents/page/DocsPage.h"

namespace pelidor {

// ---- the ask bar and the menus ----------------------------------------------------------------

void TDocsPage::ShowAsk(const QString&, const QString&, std::function<void(const QString&)>, bool) {}
void TDocsPage::ShowAskLines(const QString&, const QString&, std::function<void(const QString&)>, bool, bool) {}
void TDocsPage::HideAsk() {}
bool TDocsPage::AskShown() const
{
    return false;
}
bool TDocsPage::CollLocked(qint32 coll)
{
    return coll >= 0 && coll < FProfile->Collections.size() && FProfile->IsLocked(coll);
}
void TDocsPage::ShowCollectionMenu(qint32, const QPoint&) {}
void TDocsPage::ShowFolderMenu(const QString&, const QPoint&, TOrderList, qint32, qint32, bool) {}
void TDocsPage::ShowCollectionPicker(const QString&, bool, const QPoint&, const QString&, const QString&) {}
void TDocsPage::NewCollection(const QString&, const TDocRef&, bool, const QString&) {}
void TDocsPage::TakeOutByPath(const QString&) {}

// ---- showing a collection and the Deleted list -------------------------------------------------

void TDocsPage::ShowCollectionItems() {}
bool TDocsPage::CollectionShown()
{
    return ShownCollIndex() >= 0;
}
bool TDocsPage::IsFolderItem(qint32) const
{
    return false;
}
bool TDocsPage::IsFolderItem(const QString&) const
{
    return false;
}
void TDocsPage::OpenFolder(const QString& path)
{
    OpenDefault(path);
}
void TDocsPage::ShowDeletedList() {}
void TDocsPage::ShowTrashMenu(qint32, const QPoint&) {}

// ---- adding to collections and favourites ------------------------------------------------------

void TDocsPage::PutInCollection(const QString&, const TDocRef&) {}
void TDocsPage::AddDocToCollection(const QString&, const QString&, const QString&, const QString&) {}
void TDocsPage::AddFolderToCollection(const QString&, const QString&) {}
void TDocsPage::PickFolderFor(const QString&) {}
TDocRef TDocsPage::RefOfPath(const QString&) const
{
    return {};
}
void TDocsPage::MakeRef(const QString&, bool, std::function<void(const TDocRef&)>, const QString&) {}
void TDocsPage::ToggleFavorite(const QString&) {}
void TDocsPage::NewChecklist(const QString&) {}
void TDocsPage::OpenRef(const TDocRef&) {}
QString TDocsPage::LinkCaption(const TDocRef&) const
{
    return {};
}

}  // namespace pelidor
