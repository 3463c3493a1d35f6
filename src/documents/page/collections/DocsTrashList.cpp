// The Deleted list in the main list, and the menu of one entry: put it back, or delete it
// for good after asking once more. A menu's actions find their entry again by its id and
// deletion time, because another window or a reload may change the list under it.

#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"

#include <QListView>
#include <QPushButton>

namespace pelidor {

void TDocsPage::ShowDeletedList()
{
    HideSortBox();
    FCollSortBtn->hide();
    SetListKind(QString());
    static_cast<docs::TFitLabel*>(FListTitle)->SetFullText(TrashTitle());
    ClearCollectionRows();
    FShown.clear();
    SetMarksRow(nullptr, -1);
    KillListJobs();
    ShowRows(FList, *FListModel, BuildTrashRows(FProfile->Trash), FListView, TileSizeOf(false));
    FList->clearSelection();
}

void TDocsPage::ShowTrashMenu(qint32 index, const QPoint& at)
{
    if (!FHost.TextMenu || index < 0 || index >= FProfile->Trash.size())
        return;
    const TTrashEntry& entry = FProfile->Trash[index];
    const QString id = entry.Id;
    const double deletedAt = entry.DeletedAt;
    const QString name = entry.Name;
    const QPointF point = window()->mapFromGlobal(at);
    TPageActions actions;
    actions << [this, id, deletedAt, name] { PutBack(id, deletedAt, name); };
    actions << [this, id, deletedAt, name, point] {
        Later([this, id, deletedAt, name, point] {
            const TPageActions answers{[this, id, deletedAt, name] { DeleteForGood(id, deletedAt, name); },
                                       [this] { FocusSearch(); }};
            FHost.TextMenu(TrashPurgeItems(name), answers, point);
        });
    };
    actions << [this] { FocusSearch(); };
    FHost.TextMenu(TrashMenuItems(), actions, point);
}

qint32 TDocsPage::TrashEntryAgain(const QString& id, double deletedAt)
{
    const qint32 index = FindTrashEntry(FProfile->Trash, id, deletedAt);
    if (index < 0) {
        ShowStatus(TrashEntryGoneText(), false);
        FocusSearch();
    }
    return index;
}

void TDocsPage::PutBack(const QString& id, double deletedAt, const QString& name)
{
    const qint32 index = TrashEntryAgain(id, deletedAt);
    if (index < 0)
        return;
    const QString shown = FProfile->RestoreTrash(index);
    SaveProfile();
    NavChanged();
    FTrashShown = false;
    SetShownCollIndex(FProfile->CollectionIndex(shown));
    FillPlaces();
    ShowCurrent();
    ShowStatus(QStringLiteral("Put back ") + name + QLatin1Char('.'), false);
    FocusSearch();
}

void TDocsPage::DeleteForGood(const QString& id, double deletedAt, const QString& name)
{
    const qint32 index = TrashEntryAgain(id, deletedAt);
    if (index < 0)
        return;
    FProfile->Trash.removeAt(index);
    SaveProfile();
    FillPlaces();
    ShowCurrent();
    ShowStatus(QStringLiteral("Deleted ") + name + QStringLiteral(" for good."), false);
    FocusSearch();
}

}  // namespace pelidor
