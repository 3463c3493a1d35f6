/*
 * Works out what the page shows and offers for checklists that are items of collections: the
 * detail line, the search matches, the checklist a run belongs to and the row's menu. The
 * functions take plain data and return texts, ids, indexes or entries, leaving the profile
 * unchanged. The one state is the matcher's store of folded texts, carried from one search to the
 * next. The menu's facts include the count made by OwnChecklistItems, which decides between
 * deleting a checklist and taking an item out.
 */
#include "documents/page/items/DocsChecklistRules.h"

#include "checklists/ChecklistRules.h"

#include "core/Basics.h"
#include "core/SharedItems.h"
#include "documents/index/DocIndex.h"
#include "documents/open/DocOpen.h"
#include "documents/page/DocsPageRules.h"


namespace pelidor {

QString ChecklistLineText(const TChecklist& checklist, const QList<TCheckRun>& runs)
{
    const qsizetype steps = checklist.Steps.size();
    QString line = QStringLiteral("Checklist") + kCrumbSeparator + QString::number(steps) +
                   (steps == 1 ? QStringLiteral(" step") : QStringLiteral(" steps"));
    if (!checklist.Owner.isEmpty())
        line += kCrumbSeparator + QStringLiteral("shared by ") + checklist.Owner;
    QList<TCheckRun> mine;
    // Runs of all checklists come in together, so those of this one are picked out by id first.
    for (const TCheckRun& run : runs)
        if (run.ChecklistId.compare(checklist.Id, Qt::CaseInsensitive) == 0)
            mine << run;
    if (!mine.isEmpty())
        line += kCrumbSeparator + checklist::LastCompletedText(mine);
    return line;
}

// The parts are joined with blanks, so the end of one and the start of the next do not run
// together into a word. Of a website's address just the host is taken.
QString ChecklistSearchText(const TChecklist& checklist)
{
    QString text = checklist.Title;
    for (const TCheckStep& step : checklist.Steps) {
        text += QLatin1Char(' ') + step.Text + QLatin1Char(' ') + step.Note + QLatin1Char(' ') + step.Script;
        for (const TWebLink& web : step.Webs)
            text += QLatin1Char(' ') + web.Title + QLatin1Char(' ') + WebHostOf(web.Url);
    }
    return text;
}

QStringList MatchingChecklistIds(const QList<TChecklist>& checklists, const QString& text)
{
    // A new matcher has nothing kept, so every text is built and folded for this one search.
    return TChecklistMatcher().Matching(checklists, text);
}

QStringList TChecklistMatcher::Matching(const QList<TChecklist>& checklists, const QString& text)
{
    const TSearchQuery query = ParseDocQuery(text);
    // Leaving before the swap keeps the stored texts, so clearing the search box does not cost a
    // full rebuild at the next letter.
    if (query.IsEmpty())
        return {};
    QHash<QString, TKept> kept;  // only the checklists of now: the others go
    kept.reserve(checklists.size());
    QStringList ids;
    for (const TChecklist& checklist : checklists) {
        auto old = FKept.constFind(checklist.Id);
        // The kept text is reused if the whole checklist is equal, not just its id, so an edited
        // step is folded anew. The reference points into the new hash and is used before the next
        // insert, which could move it.
        const TKept& now = old != FKept.cend() && old->Checklist == checklist
                               ? *kept.insert(checklist.Id, *old)
                               : *kept.insert(checklist.Id, TKept{checklist, FoldText(ChecklistSearchText(checklist))});
        if (DocMatchLevel(now.Folded, QStringView(), query, false) >= 1)
            ids << checklist.Id;
    }
    // The new store replaces the old one, so a checklist missing from this list is dropped.
    FKept.swap(kept);
    return ids;
}

qint32 ChecklistOfRun(const QList<TChecklist>& checklists, const QString& checklistId)
{
    const QString wanted = NormalShareId(checklistId);
    // Without this, an empty id would match a checklist whose own id comes out empty.
    if (wanted.isEmpty())
        return -1;
    qint32 found = -1;
    // The loop does not stop at a match, so a later one replaces an earlier one.
    for (qint32 i = 0; i < checklists.size(); ++i)
        if (NormalShareId(checklists[i].Id) == wanted)
            found = i;
    return found;
}

qint32 OwnChecklistItems(const TDocProfile& profile, const QString& checklistId)
{
    qint32 count = 0;
    for (const TDocCollection& collection : profile.Collections) {
        // A collection with an owner is a colleague's, and its items do not count. Two items for
        // the same checklist in one own collection count as two.
        if (!collection.Owner.isEmpty())
            continue;
        for (const TDocRef& item : collection.Items)
            if (!item.ChecklistId.isEmpty() && item.ChecklistId.compare(checklistId, Qt::CaseInsensitive) == 0)
                ++count;
    }
    return count;
}

// The entries depend on whose checklist it is and whether the row can be changed here. An own
// checklist in the shown collection with OwnItems 2 gets Open, the entry for another collection,
// and Remove. With OwnItems 1 the last becomes Delete.
QList<TCheckMenuEntry> ChecklistMenuEntries(const TCheckMenuFacts& facts)
{
    const bool own = facts.Owner.isEmpty();
    QList<TCheckMenuEntry> entries{{QStringLiteral("Open"), TCheckDo::Open}};
    if (own)
        entries << TCheckMenuEntry{QStringLiteral("Put it in another collection too..."), TCheckDo::PutElsewhere};
    // Outside a collection that may be changed, such as a search result, there is no item to take
    // out.
    if (!facts.InShown)
        return entries;
    // At most one own item opens the checklist, so no other own collection would still show it.
    // With more, just this item is removed.
    if (own && facts.OwnItems <= 1)
        entries << TCheckMenuEntry{QStringLiteral("Delete the checklist..."), TCheckDo::Delete};
    else if (!own && facts.CanEdit)
        entries << TCheckMenuEntry{QStringLiteral("Delete the checklist (") + facts.Owner +
                                       QStringLiteral(" can put it back)"),
                                   TCheckDo::TakeOut};
    else
        entries << TCheckMenuEntry{QStringLiteral("Remove from this collection"), TCheckDo::TakeOut};
    return entries;
}

QString DeleteChecklistYesCaption(const QString& title)
{
    return QStringLiteral("Yes, delete the checklist ") + title;
}

}  // namespace pelidor
