// The plain answers of the page's parts that are being built: each goes from here to its own
// file as its part is built, and this file goes when it is empty.

#include "documents/page/DocsCollListRules.h"
#include "documents/page/DocsCollMenuRules.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPathRules.h"
#include "look/Palette.h"

#include <QListView>

namespace pelidor {

// ---- checklists ----

void TDocsPage::OpenChecklist(const QString&) {}

void TDocsPage::HideChecklist()
{
    if (FCheckId.isEmpty())
        return;
    FCheckId.clear();
    FCheck->hide();
    FList->show();
    SyncPreview();
}

QString TDocsPage::ChecklistLine(const TChecklist&) const
{
    return {};
}

QStringList TDocsPage::MatchingChecklists(const QString&) const
{
    return {};
}

void TDocsPage::ShowChecklistRowMenu(const QString&, const QPoint&, TOrderList, qint32, qint32) {}

}  // namespace pelidor
