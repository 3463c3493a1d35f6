// The Deleted list in the main list, and the menu of one entry: put it back, or delete it
// for good after asking once more. A menu's actions find their entry again by its id and
// deletion time, because another window or a reload may change the list under it.

#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/pointer/DocsPointer.h"
#include "documents/page/reading/DocsSearch.h"

#include <QListView>
#include <QPushButton>

namespace pelidor {

// Replaces the rows of the main list with the entries of the trash. What belongs to a collection,
// such as its sort controls, its rows and the shown items, is cleared first, so nothing of it
// stays behind the new rows.
void TDocsCollShow::ShowDeletedList()
{
    FPage.Search().HideSortBox();
    FPage.FUi.CollSortBtn->hide();
    FPage.SetListKind(QString());
    static_cast<docs::TFitLabel*>(FPage.FUi.ListTitle)->SetFullText(TrashTitle());
    ClearCollectionRows();
    FPage.FShown.clear();
    // The marked row belongs to the old rows, and its number would point at an unrelated entry
    // after the refill.
    FPage.Pointer().SetMarksRow(nullptr, -1);
    KillListJobs();
    FPage.ShowRows(FPage.FUi.List, *FPage.FUi.ListModel, BuildTrashRows(FPage.Profile().Trash), FPage.FListView,
        FPage.TileSizeOf(false));
    FPage.FUi.List->clearSelection();
    FPage.ListFilled();
}

void TDocsCollShow::ShowTrashMenu(qint32 index, const QPoint& at)
{
    if (!FPage.FHost.TextMenu || index < 0 || index >= FPage.Profile().Trash.size())
        return;
    const TTrashEntry& entry = FPage.Profile().Trash[index];
    // The id, time and name are copied out of the entry, because the reference may be dangling by
    // the time an action runs.
    const QString id = entry.Id;
    const double deletedAt = entry.DeletedAt;
    const QString name = entry.Name;
    const QPointF point = FPage.window()->mapFromGlobal(at);
    TPageActions actions;
    // The actions follow the order of TrashMenuItems: put back, delete for good, and one that just
    // returns the focus.
    actions << [this, id, deletedAt, name] { PutBack(id, deletedAt, name); };
    actions << [this, id, deletedAt, name, point] {
        // The second menu is opened through Later, not from inside the first menu's action. It
        // asks once more at the same point, and its first answer is the one that deletes.
        FPage.Later([this, id, deletedAt, name, point] {
            const TPageActions answers{[this, id, deletedAt, name] { DeleteForGood(id, deletedAt, name); },
                                       [this] { FPage.FocusSearch(); }};
            FPage.FHost.TextMenu(TrashPurgeItems(name), answers, point);
        });
    };
    actions << [this] { FPage.FocusSearch(); };
    FPage.FHost.TextMenu(TrashMenuItems(), actions, point);
}

// Returns the entry's present index, or -1 after telling the user that it is gone, so a caller
// just returns on a negative index. Use the index at once, since it holds only until the trash
// changes.
qint32 TDocsCollShow::TrashEntryAgain(const QString& id, double deletedAt)
{
    const qint32 index = FindTrashEntry(FPage.Profile().Trash, id, deletedAt);
    if (index < 0) {
        FPage.ShowStatus(TrashEntryGoneText(), false);
        FPage.FocusSearch();
    }
    return index;
}

void TDocsCollShow::PutBack(const QString& id, double deletedAt, const QString& name)
{
    const qint32 index = TrashEntryAgain(id, deletedAt);
    if (index < 0)
        return;
    // RestoreTrash gives the id of the collection to show. The name for the message comes from the
    // menu, not from an entry looked up again after the restore.
    const QString shown = FPage.Profile().RestoreTrash(index);
    FPage.SaveProfile();
    FPage.NavChanged();
    // The Deleted list is left and the collection chosen before FillPlaces and ShowCurrent refresh
    // the page, so that they work from the new state.
    FPage.FTrashShown = false;
    FPage.SetShownCollIndex(FPage.Profile().CollectionIndex(shown));
    FPage.FillPlaces();
    FPage.Search().ShowCurrent();
    FPage.ShowStatus(QStringLiteral("Put back ") + name + QLatin1Char('.'), false);
    FPage.FocusSearch();
}

// Removes the entry from the trash and saves. Unlike PutBack it leaves FTrashShown and the shown
// collection alone, so the user stays where they were.
void TDocsCollShow::DeleteForGood(const QString& id, double deletedAt, const QString& name)
{
    const qint32 index = TrashEntryAgain(id, deletedAt);
    if (index < 0)
        return;
    FPage.Profile().Trash.removeAt(index);
    FPage.SaveProfile();
    FPage.FillPlaces();
    FPage.Search().ShowCurrent();
    FPage.ShowStatus(QStringLiteral("Deleted ") + name + QStringLiteral(" for good."), false);
    FPage.FocusSearch();
}

}  // namespace pelidor
