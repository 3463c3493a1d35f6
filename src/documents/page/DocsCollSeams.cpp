// What the collections part of the Documents page answers until each piece of it is built:
// every function does the plain thing. Each piece takes its functions out of this file.

#include "documents/page/DocsPage.h"

namespace pelidor {

// ---- the collections list ---------------------------------------------------------------------

void TDocsPage::FillCollections() {}
void TDocsPage::CollectionOrder(QList<qint32>& order, QList<qint32>& depths) const
{
    order.clear();
    depths.clear();
    for (qint32 i = 0; i < FProfile->Collections.size(); ++i) {
        order << i;
        depths << 0;
    }
}
bool TDocsPage::HasSubCollections(qint32) const
{
    return false;
}
bool TDocsPage::IsFolded(qint32) const
{
    return false;
}
void TDocsPage::SetFolded(qint32, bool) {}
void TDocsPage::FoldAll(bool) {}
void TDocsPage::AddCollapseItems(QStringList&, TPageActions&, qint32) {}
QList<qint32> TDocsPage::SiblingCollections(qint32) const
{
    return {};
}
void TDocsPage::MoveCollection(qint32, qint32, bool) {}
bool TDocsPage::CollectionsKey(QWidget*, const QPoint&, int&, QString&, Qt::KeyboardModifiers)
{
    return false;
}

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
