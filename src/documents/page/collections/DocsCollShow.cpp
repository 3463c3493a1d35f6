// The main list showing a collection: its items and those of every collection below it,
// the per-row tables the collection operations read, and opening a folder item.

#include "core/Basics.h"
#include "documents/open/DocOpen.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

namespace pelidor {

void TDocsPage::ClearCollectionRows()
{
    FCollTables.Clear();
    FCollSheet.clear();
    FCollCell.clear();
}

void TDocsPage::KillListJobs()
{
    for (IAlivePtr* token : {&FStatToken, &FSizeToken}) {
        if (*token) {
            (*token)->Kill();
            token->reset();
        }
    }
}

void TDocsPage::ShowCollectionItems()
{
    const qint32 shown = ShownCollIndex();
    HideSortBox();
    SetListKind(QStringLiteral("Collection"));
    static_cast<docs::TFitLabel*>(FListTitle)->SetFullText(CollectionTitle(*FProfile, shown, ShareLine(shown)));
    ClearCollectionRows();
    SetMarksRow(nullptr, -1);
    KillListJobs();

    TCollShowInput in;
    in.Profile = FProfile.get();
    in.Shown = shown;
    in.View = FListView;
    // A document's key is its folder's path and its path below it: the folder's part is
    // found once per folder (the same join as RefPath's).
    QHash<QString, QString> prefixes;
    in.RefPath = [this, &prefixes](const TDocRef& ref) {
        if (!ref.ChecklistId.isEmpty() || !ref.FilterId.isEmpty() || !ref.WebId.isEmpty() || ref.RootId.isEmpty() ||
            ref.RelPath.isEmpty() || ref.RelPath.startsWith(QLatin1Char('/')))
            return RefPath(ref);
        auto prefix = prefixes.constFind(ref.RootId);
        if (prefix == prefixes.constEnd()) {
            TDocRef probe;
            probe.RootId = ref.RootId;
            probe.RelPath = QStringLiteral("x");
            const QString joined = RefPath(probe);
            prefix = prefixes.insert(ref.RootId, joined.isEmpty() ? QString() : joined.chopped(1));
        }
        return prefix->isEmpty() ? QString() : *prefix + ref.RelPath;
    };
    // The place line depends only on the folder a path lies in: made once per folder.
    QHash<QString, QString> places;
    in.Location = [this, &places](const QString& path) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0 || IsWebAddress(path))
            return LocationText(path);
        const QString folder = path.left(slash);
        auto place = places.constFind(folder);
        if (place == places.constEnd())
            place = places.insert(folder, LocationText(path));
        return *place;
    };
    in.StatText = [this](const QString& path) { return StatText(path); };
    QSet<QString> favorites;
    for (const TDocRef& ref : FProfile->Favorites)
        favorites.insert(RefPath(ref));
    favorites.remove(QString());
    in.IsFavorite = [&favorites](const QString& path) { return favorites.contains(path); };
    in.ChecklistLine = [this](const TChecklist& checklist) { return ChecklistLine(checklist); };
    in.WebLinkLine = [this](const TDocRef& ref) { return WebLinkLine(ref); };
    in.NoteLine = [this](TDocRow& row, const QString& rootId, const QString& rel) { NoteLine(row, rootId, rel); };
    TCollShowRows built = BuildCollectionRows(in);

    FShown = std::move(built.Shown);
    FCollSheet = std::move(built.Sheet);
    FCollCell = std::move(built.Cell);
    FCollTables = std::move(built.Tables);
    ShowRows(FList, *FListModel, std::move(built.Rows), FListView, TileSizeOf(false));
    StartRowStats(false, built.StatTags, built.StatPaths);

    FList->clearSelection();
    if (!RestoreRowSelection())
        StepSelection(1);
    PrunePicks();
    ShowCollSort(shown >= 0 && shown < FProfile->Collections.size() && !FProfile->IsLocked(shown));
}

bool TDocsPage::CollectionShown()
{
    const qint32 shown = ShownCollIndex();
    return shown >= 0 && shown < FProfile->Collections.size() && FSearch->text().trimmed().isEmpty();
}

bool TDocsPage::IsFolderItem(qint32 row) const
{
    const qint32 tag = row >= 0 && row < FListModel->Count() ? FListModel->TagAt(row) : -1;
    return tag >= 0 && tag < FShown.size() && IsFolderItem(FShown[tag]);
}

bool TDocsPage::IsFolderItem(const QString& path) const
{
    // Only a shown collection has folder items (its tables are emptied with every fill
    // of the main list, but the search box may hold text over them).
    const qint32 shown = FCollNo;
    return !path.isEmpty() && shown >= 0 && FSearch->text().trimmed().isEmpty() &&
           FCollTables.FolderRows.contains(path.toLower());
}

void TDocsPage::OpenFolder(const QString& path)
{
    if (path.isEmpty() || GuardOpen(path))
        return;
    QString name = LastPathPart(path);
    if (name.isEmpty())
        name = path;
    WriteLog(QStringLiteral("Documents: open the folder ") + name + QStringLiteral(" in Explorer."));
    OpenDocument(FAlive, path, [this, name](const QString& outcome) {
        if (outcome.isEmpty()) {
            ShowStatus(QStringLiteral("Opened the folder ") + name + QStringLiteral(" in Explorer."), false);
            return;
        }
        WriteLog(QStringLiteral("Documents: could not open the folder ") + name + QStringLiteral(": ") + outcome);
        ShowStatus(QStringLiteral("Could not open the folder ") + name + QStringLiteral(": ") + outcome, true);
    });
    FocusSearch();
}

}  // namespace pelidor
