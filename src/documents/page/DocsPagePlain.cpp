// The plain answers of the page's parts that are not built yet: each part replaces its
// own functions here with the real ones in its own file.

#include "documents/page/DocsPage.h"

#include <QDir>
#include <QFileInfo>

namespace pelidor {

// ---- folders, reading and watching ----------------------------------------------------------

void TDocsPage::StartIndexing(bool, const QStringList&, const QStringList&) {}
void TDocsPage::ShowIndexInfo() {}
void TDocsPage::UpdateWatcher() {}
void TDocsPage::MergeRecent() {}
void TDocsPage::CheckRecent() {}
void TDocsPage::CheckShownHits(const QString&, const QList<TDocHit>&, bool, const QString&, const IAlivePtr&) {}
QList<TDocHit> TDocsPage::DropGoneHits(const QList<TDocHit>& hits, bool) const { return hits; }
void TDocsPage::FileGone(const QString&) {}
void TDocsPage::RememberWatched(const QString&) {}
QString TDocsPage::OfflineRootText(qint32) const { return {}; }
QString TDocsPage::CatalogText(const QString&) const { return {}; }

// ---- paths and search -----------------------------------------------------------------------

qint32 TDocsPage::FoundRootIndex(const QString& rootId) const
{
    return pelidor::FoundRootIndex(FOwnSnap.get(), rootId);
}

QString TDocsPage::RootPath(const QString& rootId) const
{
    TDocRef ref;
    ref.RootId = rootId;
    return RefPath(ref);
}

bool TDocsPage::PathToRef(const QString& path, QString& rootId, QString& relPath, bool) const
{
    rootId.clear();
    relPath = path;
    return false;
}

QString TDocsPage::LocationText(const QString& path) const
{
    return QDir::toNativeSeparators(QFileInfo(path).path());
}

QList<TDocHit> TDocsPage::SortHits(const QList<TDocHit>& hits) const { return hits; }


}  // namespace pelidor
