// Sorting a shown collection (with every collection below it) or only its picked items, by
// name, date or size, in the places the items take; and the one step of undo of the last
// change of the collections. Dates and sizes are read on a worker; only the newest reading
// is applied, and only when no item moved meanwhile.

#include "core/Basics.h"
#include "documents/index/IndexSearch.h"
#include "documents/page/collections/DocsCollMenuRules.h"
#include "documents/page/opening/DocsOpenRules.h"
#include "documents/page/DocsPage.h"
#include "documents/page/collections/DocsCollSort.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/pointer/DocsPicking.h"
#include "documents/page/reading/DocsSearch.h"

#include <QPushButton>

namespace pelidor {

// Shows or hides the sort button. ShowDeletedList hides the same button directly, as no collection
// is on show there.
void TDocsCollSort::ShowCollSort(bool show)
{
    FPage.FUi.CollSortBtn->setVisible(show);
}

QPushButton* TDocsCollSort::CollSortButton() const
{
    return FPage.FUi.CollSortBtn;
}

void TDocsCollSort::SortButtonClick()
{
    // The point is the button's lower left corner in its own coordinates, so the menu hangs below
    // it. ShowSortMenu takes a global point.
    ShowSortMenu(FPage.FUi.CollSortBtn->mapToGlobal(QPoint(0, FPage.FUi.CollSortBtn->height())));
}

std::function<void()> TDocsCollSort::SortAction(int mode)
{
    return [this, mode] { StartSort(mode); };
}

// Builds two lists that run in step: each caption has its action at the same index, and the
// heading has a null one. A mode's action leads to StartSort, the last one to UndoLast.
void TDocsCollSort::ShowSortMenu(const QPoint& at)
{
    if (!FPage.FHost.TextMenu || !FPage.CollShow().CollectionShown())
        return;
    const qint32 shown = FPage.ShownCollIndex();
    if (FPage.CollAdd().CollLocked(shown))
        return;
    // Both lists hold one entry for each picked item, the collection and the position in it, so
    // the size of either is the number of picked items that the heading gets.
    QList<qint32> colls, items;
    FPage.Picking().PickedItems(colls, items);
    QStringList captions{SortMenuHeading(FPage.FProfile->Collections[shown].Name, colls.size())};
    TPageActions actions{nullptr};
    for (int mode = 0; mode < kSortModes; ++mode) {
        captions << QStringLiteral("   ") + SortModeCaption(mode);
        actions << SortAction(mode);
    }
    // An empty What means there is nothing to undo. Otherwise it is the word that names the
    // recorded change, so the caption reads "Undo sort" after a sort.
    if (!FUndo.What.isEmpty()) {
        // In line with the modes above it (their three blanks), its icon in the same column.
        captions << QStringLiteral("   Undo ") + FUndo.What;
        actions << [this] { UndoLast(); };
    }
    const QPointF point = FPage.window()->mapFromGlobal(at);
    // The lists and the point are captured by value, because the locals of this call are gone when
    // a postponed call runs.
    FPage.Later([this, captions, actions, point] { FPage.FHost.TextMenu(captions, actions, point); });
}

QString TDocsCollSort::SortName(const TDocRef& ref) const
{
    // The path here ends in the same name as the path below the folder: it is found only for
    // an item that is a whole folder.
    if (ref.ChecklistId.isEmpty() && ref.FilterId.isEmpty() && ref.WebId.isEmpty()) {
        // A trailing separator would leave an empty file name, so it is cut first. The name is
        // still empty when RelPath itself is empty, and then the full path is looked up.
        const QString name = FileNameOf(WithoutTrailingSeparator(ref.RelPath));
        return name.isEmpty() ? SortNameOf(*FPage.FProfile, ref, FPage.Search().RefPath(ref)) : name;
    }
    // Checklists, filters and websites get their name without a path, so an empty one is passed.
    return SortNameOf(*FPage.FProfile, ref, {});
}

// Collects the entries to sort, then either sorts at once or starts a reading whose answer calls
// ApplySort later. The checks made for the menu are repeated here, since the shown collection or
// its lock may have changed while the menu was open.
void TDocsCollSort::StartSort(int mode)
{
    if (!FPage.CollShow().CollectionShown() || mode < 0 || mode >= kSortModes)
        return;
    const qint32 shown = FPage.ShownCollIndex();
    if (FPage.CollAdd().CollLocked(shown))
        return;
    const bool reads = SortReadsDates(mode) || SortReadsSizes(mode);  // only then the paths are needed
    const TDocProfile& profile = *FPage.FProfile;
    QList<TSortEntry> entries;
    // Each entry keeps the collection's id, the position and a copy of the item besides the index.
    // ApplySort needs them to tell whether the item still stands where it was.
    const auto add = [this, &profile, &entries, reads](qint32 c, qint32 i) {
        TSortEntry& e = entries.emplace_back();
        e.Coll = c;
        e.CollId = profile.Collections[c].Id;
        e.Pos = i;
        e.Ref = profile.Collections[c].Items[i];
        e.Name = SortName(e.Ref);
        // Path stays empty for an item that is not a plain file, and for modes that read nothing.
        // An empty path leaves the entry out of the reading below.
        if (reads && IsPlainFileRef(e.Ref))
            e.Path = FPage.Search().RefPath(e.Ref);
    };
    QList<qint32> colls, items;
    FPage.Picking().PickedItems(colls, items);
    // One picked item has nothing to be sorted against, so a pick of fewer than two falls through
    // to the whole shown collection.
    if (colls.size() >= 2) {
        entries.reserve(colls.size());
        for (qint32 k = 0; k < colls.size(); ++k)
            add(colls[k], items[k]);
    } else {
        QList<qint32> tree;
        qsizetype count = 0;
        // The tree is walked by id, and an id without an index is passed over. Locked collections
        // are left out, so their items neither move nor give places to others.
        for (const QString& id : profile.CollectionTree(profile.Collections[shown].Id)) {
            const qint32 c = profile.CollectionIndex(id);
            if (c >= 0 && !profile.IsLocked(c)) {
                tree << c;
                count += profile.Collections[c].Items.size();
            }
        }
        entries.reserve(count);
        for (const qint32 c : tree)
            for (qint32 i = 0; i < profile.Collections[c].Items.size(); ++i)
                add(c, i);
    }
    if (entries.size() < 2) {
        FPage.ShowStatus(QStringLiteral("There is nothing to sort here."), false);
        FPage.FocusSearch();
        return;
    }
    // paths and slots run in step: the value read for paths[n] belongs to entries[slots[n]]. With
    // a file, a website and a file as entries 0, 1 and 2, there are two paths and slots is 0, 2.
    QStringList paths;
    QList<qint32> slots;
    for (qint32 k = 0; k < entries.size(); ++k) {
        if (!entries[k].Path.isEmpty()) {
            paths << entries[k].Path;
            slots << k;
        }
    }
    // With nothing to read, the entries are sorted in this same call and no token is made.
    if (!reads || paths.isEmpty()) {
        ApplySort(mode, entries);
        return;
    }
    // The reading before this one is told to stop, and the new token below makes an answer of it
    // that still arrives fail the comparison in the callback.
    if (FSortToken)
        FSortToken->Kill();
    FSortToken = NewAlive();
    const IAlivePtr token = FSortToken;
    FPage.ShowStatus(QStringLiteral("Reading the dates and sizes of the files..."), false);
    // The page may be destroyed before the answer comes. The guarded pointer then turns null, and
    // the callback leaves without touching it.
    const QPointer<TDocsPage> self(&FPage);
    // The answer of the reading, put into a copy of the entries and sorted, while this sort
    // is still the newest.
    const auto answer = [self, token, mode, entries, slots](auto take) {
        return [=](const auto& values) {
            if (!self || self->CollSort().FSortToken != token)
                return;
            // The captured entries are const inside the callback, so the values go into a copy.
            QList<TSortEntry> read = entries;
            take(read, slots, values);
            self->CollSort().ApplySort(mode, read);
        };
    };
    if (SortReadsDates(mode))
        StartCheckFiles(token, paths, answer(TakeDates));
    else
        StartFileSizes(token, paths, answer(TakeSizes));
}

// Puts sorted entries into the profile, either straight from StartSort or after a reading. Each
// refusal leaves the profile and the recorded undo as they were.
void TDocsCollSort::ApplySort(int mode, const QList<TSortEntry>& entries)
{
    if (!FPage.CollShow().CollectionShown())
        return;
    // The plan writes by index and position. If an item moved during the reading, those places
    // would hold other items, so the sort is given up and not applied in part.
    if (!EntriesInPlace(*FPage.FProfile, entries, TDocsMoving::ItemKey)) {
        FPage.ShowStatus(QStringLiteral("The collection changed while sorting. Sort again."), true);
        FPage.FocusSearch();
        return;
    }
    const TSortPlan plan = PlanSort(*FPage.FProfile, mode, entries, TDocsMoving::ItemKey);
    // Returning here keeps the undo step of an earlier change, which RecordUndo would overwrite
    // with a sort that moved nothing.
    if (!plan.Changed) {
        FPage.ShowStatus(InOrderAlreadyText(entries.size(), mode), false);
        FPage.FocusSearch();
        return;
    }
    // The order matters: the first snapshot must be taken before the items are replaced and the
    // second after it, or the undo would have nothing different to put back.
    RecordUndo(QStringLiteral("sort"), plan.Colls);
    // plan.Items[k] is the complete new item list of collection plan.Colls[k], so it replaces the
    // old list as a whole.
    for (qint32 k = 0; k < plan.Colls.size(); ++k)
        FPage.FProfile->Collections[plan.Colls[k]].Items = plan.Items[k];
    RecordUndoAfter();
    FPage.SaveProfile();
    WriteLog(SortLogLine(entries.size(), mode));
    FPage.ShowStatus(SortedText(entries.size(), mode, plan.Missing), false);
    FPage.Search().ShowCurrent();
    FPage.FocusSearch();
}

// ---- undo ---------------------------------------------------------------------------------------

QList<QList<TDocRef>> TDocsCollSort::SnapshotItems(const QStringList& ids) const
{
    return SnapshotItemsOf(*FPage.FProfile, ids);
}

// Starts a new undo step and drops the one before. Call it before the change, and RecordUndoAfter
// once the change is made. Indexes outside the profile are skipped, and ids are kept because an
// index can come to mean another collection.
void TDocsCollSort::RecordUndo(const QString& what, const QList<qint32>& colls)
{
    FUndo = {};
    FUndo.What = what;
    for (const qint32 c : colls)
        if (c >= 0 && c < FPage.FProfile->Collections.size())
            FUndo.Ids << FPage.FProfile->Collections[c].Id;
    // Before is taken for exactly the ids kept above, so Before[k] belongs to Ids[k]. UndoLast
    // depends on that pairing.
    FUndo.Before = SnapshotItems(FUndo.Ids);
}

void TDocsCollSort::RecordUndoAfter()
{
    FUndo.After = SnapshotItems(FUndo.Ids);
}

// Puts the recorded items back as whole lists, provided UndoAllowed accepts the profile as it is
// now.
void TDocsCollSort::UndoLast()
{
    if (FUndo.What.isEmpty())
        return;
    const TCollUndo undo = FUndo;
    // Cleared before the check, so an undo that is refused is not offered again either. The copy
    // above still has the word for the messages.
    FUndo.What.clear();  // offered once
    if (!UndoAllowed(*FPage.FProfile, undo, TDocsMoving::ItemKey)) {
        FPage.ShowStatus(UndoRefusedText(undo.What), true);
        FPage.FocusSearch();
        return;
    }
    // Collections are found again by id, as their indexes may have shifted since the change. The
    // index is used directly, so this loop relies on the check above having found every
    // collection.
    for (qint32 k = 0; k < undo.Ids.size(); ++k)
        FPage.FProfile->Collections[FPage.FProfile->CollectionIndex(undo.Ids[k])].Items = undo.Before[k];
    FPage.SaveProfile();
    WriteLog(QStringLiteral("Documents: undid the last ") + undo.What + QStringLiteral(" in a collection."));
    FPage.ShowStatus(UndoneText(undo.What), false);
    FPage.FillPlaces();
    FPage.Search().ShowCurrent();
    FPage.FocusSearch();
}

}  // namespace pelidor
