// The plain answers of the page's parts that are being built: each goes from here to its own
// file as its part is built, and this file goes when it is empty.

#include "documents/page/DocsCollListRules.h"
#include "documents/page/DocsCollMenuRules.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPathRules.h"
#include "look/Palette.h"

#include <QListView>

namespace pelidor {

// ---- tile colours ----

quint32 TDocsPage::TileColor(qint32 coll) const
{
    // An index outside the list, such as -1 for no collection, gets swatch 0; the lookup by index
    // below would otherwise read out of range.
    if (coll < 0 || coll >= FProfile->Collections.size())
        return AccentSwatchColor(0);
    // The colour follows from the name alone, so a renamed collection can come out in another
    // swatch.
    return AccentSwatchColor(AutoTileSwatch(FProfile->Collections[coll].Name));
}

void TDocsPage::ShowCollColorMenu(const QString&, const QPoint&) {}

// ---- Computers shortcuts ----

void TDocsPage::OpenShortcut(const QString&) {}
void TDocsPage::ShowShortcutMenu(const QString&, const QPoint&, TOrderList, qint32, qint32) {}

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

QString TDocsPage::ItemKey(const TDocRef&)
{
    return {};
}

qint32 TDocsPage::CollOrShown(qint32 coll)
{
    // A negative number stands for the collection now shown. That one can be -1 as well, so the
    // result still needs a range check, as in TakeOutItem.
    return coll >= 0 ? coll : ShownCollIndex();
}

bool TDocsPage::ItemOfRow(qint32, qint32& coll, qint32& item) const
{
    // Both results are set although the answer is false, so a caller that reads them anyway finds
    // no item instead of leftover values.
    coll = item = -1;
    return false;
}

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
    // An explicit collection wins over the shown one, yet CollectionShown must hold in both cases,
    // because the lists are shown again afterwards.
    const qint32 c = coll >= 0 ? coll : ShownCollIndex();
    if (!CollectionShown() || c < 0 || c >= FProfile->Collections.size() || CollLocked(c)
        || index < 0 || index >= FProfile->Collections[c].Items.size())
        return;
    // The collection is copied, changed and put back whole, and the copy still supplies its name
    // for the status line.
    TDocCollection record = FProfile->Collections[c];
    // The name has to be read before the removal: taking out item 1 of a, b, c leaves c at index
    // 1, and taking out the last item leaves nothing there.
    const QString item = FileNameOf(WithoutTrailingSeparator(RefPath(record.Items[index])));
    record.Items.removeAt(index);
    FProfile->Collections[c] = record;
    // Saving comes after the changed record is back in the profile, since the save copies the
    // profile as it stands and also tells the other windows to show it.
    SaveProfile();
    ShowStatus(TookItemOutText(item, record.Name), false);
    // FillPlaces refills the collections list as well, so the side lists agree with the profile
    // before the main list is shown again.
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

// ---- sorting and dragging ----

void TDocsPage::ShowCollSort(bool) {}  // the collection's sort button stays hidden
void TDocsPage::HideDropMarks() {}
void TDocsPage::FinishDrag(const QPoint&, bool) {}

}  // namespace pelidor
