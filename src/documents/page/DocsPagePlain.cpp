// The plain answers of the page's parts that are not built yet: each part replaces its
// own functions here with the real ones in its own file.

#include "documents/page/DocsPage.h"

#include <QDir>
#include <QFileInfo>

namespace pelidor {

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

// ---- opening ----------------------------------------------------------------------------------

bool TDocsPage::GuardOpen(const QString&) { return false; }
void TDocsPage::OpenPath(const QString&, bool, const QString&, const QString&) {}
void TDocsPage::OpenRow(qint32) {}

// ---- file-type chips --------------------------------------------------------------------------

QList<TDocHit> TDocsPage::FilterHits(const QList<TDocHit>& hits) const
{
    QList<TDocHit> shown;
    for (const TDocHit& hit : hits)
        if (IsTypeShown(hit.Name, FHidden))
            shown << hit;
    return shown;
}

void TDocsPage::LoadHiddenTypes() {}

// ---- Settings > Documents ---------------------------------------------------------------------

void TDocsPage::FillSettingsRoots() {}
void TDocsPage::ShowReadProgress(qint64, qint64, const QString&) {}

}  // namespace pelidor
