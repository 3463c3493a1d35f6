// The plain answers of the page's parts that are being built: each goes from here to its own
// file as its part is built, and this file goes when it is empty.

#include "documents/page/DocsCollListRules.h"
#include "documents/page/DocsCollMenuRules.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPathRules.h"
#include "documents/page/DocsRowModel.h"
#include "look/Palette.h"

#include <QLineEdit>
#include <QListView>
#include <algorithm>

namespace pelidor {

// ---- tile colours ----

quint32 TDocsPage::TileColor(qint32 coll) const
{
    if (coll < 0 || coll >= FProfile->Collections.size())
        return AccentSwatchColor(0);
    return AccentSwatchColor(AutoTileSwatch(FProfile->Collections[coll].Name));
}

void TDocsPage::ShowCollColorMenu(const QString&, const QPoint&) {}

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

// ---- Computers shortcuts ----

void TDocsPage::OpenShortcut(const QString&) {}
void TDocsPage::ShowShortcutMenu(const QString&, const QPoint&, TOrderList, qint32, qint32) {}

bool TDocsPage::FindShortcutRef(const QString&, TDocRef&) const
{
    return false;
}

// ---- web links ----

void TDocsPage::OpenWebLink(const QString&) {}
void TDocsPage::ShowWebLinkMenu(const QString&, const QPoint&, TOrderList, qint32, qint32) {}
void TDocsPage::AskWebLink(const QString&, const QString&) {}
void TDocsPage::AddWebLink(const QString&, const QString&, const QString&, const QString&) {}

QString TDocsPage::WebLinkLine(const TDocRef&) const
{
    return {};
}

QStringList TDocsPage::MatchingWebLinks(const QString&) const
{
    return {};
}

bool TDocsPage::FindWebLinkRef(const QString&, TDocRef&) const
{
    return false;
}

// ---- descriptions ----

void TDocsPage::NoteLine(TDocRow&, const QString&, const QString&) const {}

QList<TDocHit> TDocsPage::SearchNotes(const QString&) const
{
    return {};
}

bool TDocsPage::HasOwnNote(const QString&) const
{
    return false;
}

QString TDocsPage::NoteText(const QString&) const
{
    return {};
}

void TDocsPage::EditNote(const QString&) {}

// ---- moving items ----

QString TDocsPage::ItemKey(const TDocRef& ref)
{
    if (!ref.ChecklistId.isEmpty())
        return QStringLiteral("c|") + ref.ChecklistId.toLower();
    if (!ref.FilterId.isEmpty())
        return QStringLiteral("v|") + ref.FilterId.toLower();
    if (!ref.WebId.isEmpty())
        return QStringLiteral("w|") + ref.WebId.toLower();
    return (ref.IsFolder ? QStringLiteral("f|") : QStringLiteral("d|")) +
           QStringList{ref.RootId, ref.RelPath, ref.Sheet, ref.Cell}.join(QLatin1Char('|')).toLower();
}

qint32 TDocsPage::CollOrShown(qint32 coll)
{
    return coll >= 0 ? coll : ShownCollIndex();
}

bool TDocsPage::ItemOfRow(qint32 row, qint32& coll, qint32& item) const
{
    coll = item = -1;
    const qint32 shown = FCollNo;
    if (shown < 0 || shown >= FProfile->Collections.size() || !FSearch->text().trimmed().isEmpty() || row < 0 ||
        row >= FListModel->Count())
        return false;
    const qint32 tag = FListModel->TagAt(row);
    const TCollRowTables& t = FCollTables;
    if (tag <= -1000) {
        const qint32 n = -tag - 1000;
        if (n < t.MissColl.size() && n < t.MissItem.size()) {
            coll = t.MissColl[n];
            item = t.MissItem[n];
        }
    } else if (tag >= 0 && tag < t.CollItem.size() && tag < t.CollOf.size() && t.CollItem[tag] >= 0) {
        coll = t.CollOf[tag];
        item = t.CollItem[tag];
    }
    return coll >= 0 && coll < FProfile->Collections.size() && item >= 0 &&
           item < FProfile->Collections[coll].Items.size() && !FProfile->IsLocked(coll);
}

// Until moving items comes: an entry of favourites or of a collection moves to another place.
void TDocsPage::MoveInOrder(TOrderList kind, qint32 from, qint32 to, qint32 coll)
{
    const qint32 c = CollOrShown(coll);
    QList<TDocRef>* list = nullptr;
    if (kind == olFavorites)
        list = &FProfile->Favorites;
    else if (kind == olCollection && CollectionShown() && c >= 0 && c < FProfile->Collections.size() &&
             !FProfile->IsLocked(c))
        list = &FProfile->Collections[c].Items;
    if (!list || from < 0 || from >= list->size())
        return;
    to = std::clamp<qint32>(to, 0, list->size() - 1);
    if (to == from)
        return;
    list->move(from, to);
    SaveProfile();
    if (kind == olFavorites)
        FillFavorites();
    else
        ShowCurrent();
}

void TDocsPage::MoveItemTo(qint32, const QString&, qint32, qint32, bool) {}

bool TDocsPage::RestoreRowSelection()
{
    return false;
}

void TDocsPage::AddMoveItems(QStringList&, TPageActions&, TOrderList, qint32) {}
void TDocsPage::AddMoveToItem(QStringList&, TPageActions&, TOrderList, qint32, const QPoint&, qint32) {}
void TDocsPage::ShowMissingMenu(qint32, const QPoint&, qint32) {}
void TDocsPage::MoveToFavorites(qint32, const QString&, qint32) {}

// Until moving items comes: the item goes out of its collection, which is then shown again.
void TDocsPage::TakeOutItem(qint32 index, qint32 coll)
{
    const qint32 c = coll >= 0 ? coll : ShownCollIndex();
    if (!CollectionShown() || c < 0 || c >= FProfile->Collections.size() || CollLocked(c)
        || index < 0 || index >= FProfile->Collections[c].Items.size())
        return;
    TDocCollection record = FProfile->Collections[c];
    const QString item = FileNameOf(WithoutTrailingSeparator(RefPath(record.Items[index])));
    record.Items.removeAt(index);
    FProfile->Collections[c] = record;
    SaveProfile();
    ShowStatus(TookItemOutText(item, record.Name), false);
    FillPlaces();
    ShowCurrent();
    FocusSearch();
}

// ---- picking several ----

QString TDocsPage::PickKeyOfRow(qint32) const
{
    return {};
}

int TDocsPage::PickedCount() const
{
    return 0;
}

bool TDocsPage::PickedKey(const QString&) const
{
    return false;
}

void TDocsPage::PickWithKeys(qint32, Qt::KeyboardModifiers) {}
void TDocsPage::PickOnly(qint32) {}
void TDocsPage::PickAll() {}
void TDocsPage::ClearPicks() {}
void TDocsPage::AnchorPicks(const QString&) {}
void TDocsPage::PrunePicks() {}
void TDocsPage::ShowMultiMenu(const QPoint&) {}

QString TDocsPage::PickKey(qint32, qint32) const
{
    return {};
}

void TDocsPage::PickedItems(QList<qint32>& colls, QList<qint32>& items)
{
    colls.clear();
    items.clear();
}

void TDocsPage::MovePicked(qint32, qint32, bool) {}
void TDocsPage::PickedToFavorites(bool) {}

}  // namespace pelidor
