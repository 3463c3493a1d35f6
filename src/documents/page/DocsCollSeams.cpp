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

}  // namespace pelidor
