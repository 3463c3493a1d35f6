// The plain answers of the page's parts that are not built yet: each part replaces its
// own functions here with the real ones in its own file.

#include "documents/page/DocsPage.h"


namespace pelidor {

// ---- folders, reading and watching ----------------------------------------------------------

void TDocsPage::StartIndexing(bool, const QStringList&, const QStringList&) {}
void TDocsPage::ShowIndexInfo() {}
void TDocsPage::UpdateWatcher() {}
// The Recent list as the profile keeps it: the documents found here, newest first.
void TDocsPage::MergeRecent()
{
    FRecent.clear();
    for (const TDocRef& ref : FProfile->Recent) {
        TDocHit hit;
        hit.Path = RefPath(ref);
        if (hit.Path.isEmpty())
            continue;
        hit.Name = hit.Path.mid(hit.Path.lastIndexOf(QLatin1Char('/')) + 1);
        hit.Modified = ref.At;
        FRecent << hit;
    }
}
void TDocsPage::CheckRecent() {}
void TDocsPage::CheckShownHits(const QString&, const QList<TDocHit>&, bool, const QString&, const IAlivePtr&) {}
QList<TDocHit> TDocsPage::DropGoneHits(const QList<TDocHit>& hits, bool) const { return hits; }
void TDocsPage::FileGone(const QString&) {}
void TDocsPage::RememberWatched(const QString&) {}
QString TDocsPage::OfflineRootText(qint32) const { return {}; }
QString TDocsPage::CatalogText(const QString&) const { return {}; }


}  // namespace pelidor
