// The main list showing a collection: its items and those of every collection below it,
// the per-row tables the collection operations read, and opening a folder item.

#include "core/Basics.h"
#include "documents/open/DocOpen.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsCollSort.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/items/DocsChecklists.h"
#include "documents/page/items/DocsWebLinks.h"
#include "documents/page/notes/DocsNotes.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/pointer/DocsPicking.h"
#include "documents/page/pointer/DocsPointer.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/sharing/DocsSharing.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

namespace pelidor {

void TDocsCollShow::ClearCollectionRows()
{
    FCollTables.Clear();
    FPage.FCollSheet.clear();
    FPage.FCollCell.clear();
}

void TDocsCollShow::KillListJobs()
{
    for (IAlivePtr* token : {&FPage.FStatToken, &FPage.FSizeToken}) {
        if (*token) {
            (*token)->Kill();
            token->reset();
        }
    }
}

void TDocsCollShow::ShowCollectionItems()
{
    const qint32 shown = FPage.ShownCollIndex();
    const QString keep = FPage.PickToKeep();
    FPage.Search().HideSortBox();
    FPage.SetListKind(QStringLiteral("Collection"));
    static_cast<docs::TFitLabel*>(FPage.FUi.ListTitle)->SetFullText(CollectionTitle(FPage.Profile(), shown,
        FPage.Sharing().ShareLine(shown)));
    ClearCollectionRows();
    FPage.Pointer().SetMarksRow(nullptr, -1);
    KillListJobs();

    TCollShowInput in;
    in.Profile = FPage.FProfile.get();
    in.Shown = shown;
    in.View = FPage.FListView;
    // A document's key is its folder's path and its path below it: the folder's part is
    // found once per folder and fill (the same join as RefPath's), the keys are kept while
    // the same collection is shown again (in another view, sorted, after a move).
    const QString shownId = shown >= 0 && shown < FPage.Profile().Collections.size()
                                ? FPage.Profile().Collections[shown].Id
                                : QString();
    if (shownId != FKeysOf) {
        FKeys.clear();
        FKeysOf = shownId;
    }
    QSet<QString> looked;  // the folders whose path this fill has looked up
    in.RefPath = [this, &looked](const TDocRef& ref) {
        if (!ref.ChecklistId.isEmpty() || !ref.FilterId.isEmpty() || !ref.WebId.isEmpty() || ref.RootId.isEmpty() ||
            ref.RelPath.isEmpty() || ref.RelPath.startsWith(QLatin1Char('/')))
            return FPage.Search().RefPath(ref);
        TFolderKeys& folder = FKeys[ref.RootId];
        if (!looked.contains(ref.RootId)) {
            looked.insert(ref.RootId);
            TDocRef probe;
            probe.RootId = ref.RootId;
            probe.RelPath = QStringLiteral("x");
            const QString joined = FPage.Search().RefPath(probe);
            const QString prefix = joined.isEmpty() ? QString() : joined.chopped(1);
            if (prefix != folder.Prefix || prefix.isEmpty())
                folder = TFolderKeys{prefix, {}};
        }
        if (folder.Prefix.isEmpty())
            return QString();
        auto key = folder.Keys.constFind(ref.RelPath);
        if (key == folder.Keys.constEnd())
            key = folder.Keys.insert(ref.RelPath, folder.Prefix + ref.RelPath);
        return *key;
    };
    in.Stat = [this](TDocRow& row, const QString& path) {
        const auto found = FPage.FStats.constFind(path);
        if (found != FPage.FStats.constEnd())
            SetRowStat(row, found->When, found->Size);
    };
    QSet<QString> favorites;
    for (const TDocRef& ref : FPage.Profile().Favorites)
        favorites.insert(FPage.Search().RefPath(ref));
    favorites.remove(QString());
    in.IsFavorite = [&favorites](const QString& path) { return favorites.contains(path); };
    in.ChecklistLine = [this](const TChecklist& checklist) { return FPage.Checklists().ChecklistLine(checklist); };
    in.WebLinkLine = [this](const TDocRef& ref) { return FPage.WebLinks().WebLinkLine(ref); };
    in.NoteLine = [this](TDocRow& row, const QString& rootId, const QString& rel) {
        FPage.Notes().NoteLine(row, rootId, rel);
    };
    TCollShowRows built = BuildCollectionRows(in);

    FPage.FShown = std::move(built.Shown);
    FPage.FCollSheet = std::move(built.Sheet);
    FPage.FCollCell = std::move(built.Cell);
    FCollTables = std::move(built.Tables);
    // The rows' place lines are made when they are drawn.
    TListRows rows = TListRows::FromRows(std::move(built.Rows));
    rows.Location = [this](const QString& path) { return FPage.Search().LocationText(path); };
    FPage.FUi.ListModel->SetList(std::move(rows), FPage.FListView, FPage.TileSizeOf(false));
    ApplyViewLayout(FPage.FUi.List, *FPage.FUi.ListModel);
    FPage.StartRowStats(false, built.StatTags, built.StatPaths);

    FPage.FUi.List->clearSelection();
    if (!FPage.Moving().RestoreRowSelection() && (keep.isEmpty() || !FPage.SelectShown(keep)))
        FPage.StepSelection(1);
    FPage.ListFilled();
    FPage.Picking().PrunePicks();
    FPage.CollSort().ShowCollSort(shown >= 0 && shown < FPage.Profile().Collections.size() &&
                                  !FPage.Profile().IsLocked(shown));
}

bool TDocsCollShow::CollectionShown()
{
    const qint32 shown = FPage.ShownCollIndex();
    return shown >= 0 && shown < FPage.Profile().Collections.size() && FPage.FUi.SearchBox->text().trimmed().isEmpty();
}

bool TDocsCollShow::IsFolderItem(qint32 row) const
{
    const qint32 tag = row >= 0 && row < FPage.FUi.ListModel->Count() ? FPage.FUi.ListModel->TagAt(row) : -1;
    return tag >= 0 && tag < FPage.FShown.size() && IsFolderItem(FPage.FShown[tag]);
}

bool TDocsCollShow::IsFolderItem(const QString& path) const
{
    // Only a shown collection has folder items (its tables are emptied with every fill
    // of the main list, but the search box may hold text over them).
    const qint32 shown = FPage.FCollNo;
    return !path.isEmpty() && shown >= 0 && FPage.FUi.SearchBox->text().trimmed().isEmpty() &&
           FCollTables.FolderRows.contains(path.toLower());
}

void TDocsCollShow::OpenFolder(const QString& path)
{
    if (path.isEmpty() || FPage.Opening().GuardOpen(path))
        return;
    QString name = LastPathPart(path);
    if (name.isEmpty())
        name = path;
    WriteLog(QStringLiteral("Documents: open the folder ") + name + QStringLiteral(" in the file manager."));
    OpenDocument(FPage.FAlive, path, [this, name](const QString& outcome) {
        if (outcome.isEmpty()) {
            FPage.ShowStatus(QStringLiteral("Opened the folder ") + name + QStringLiteral(" in the file manager."), false);
            return;
        }
        WriteLog(QStringLiteral("Documents: could not open the folder ") + name + QStringLiteral(": ") + outcome);
        FPage.ShowStatus(QStringLiteral("Could not open the folder ") + name + QStringLiteral(": ") + outcome, true);
    });
    FPage.FocusSearch();
}

}  // namespace pelidor
