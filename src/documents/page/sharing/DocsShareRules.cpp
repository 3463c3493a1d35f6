/*
 * Keeps the collections a user shares in step with the copies on the server, by comparing each
 * tree's body with the one last agreed. ReconcileShares takes a freshly loaded server list into
 * the profile, PlanPublication turns what differs into jobs and withdrawals, and TakeShareAnswers
 * books the answers. They meet in profile.ShareSync, where an entry holds the agreed body (Base),
 * its server version and, for a colleague's tree, a change not yet sent (Pending). The sets
 * published and sharing carry over between calls: ids that are on the server, and ids whose job is
 * still under way. The rest edits the profile for the collection menu, words the status texts and
 * recognises files that would run when opened.
 */
#include "documents/page/sharing/DocsShareRules.h"

#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QLocale>

namespace pelidor {

namespace {

// The own collection marked Shared whose share id is the id; -1 when none.
qint32 OwnSharedWithId(const TDocProfile& profile, const QString& shareId)
{
    // Only the collection's id is normalised here, so shareId must come in normalised already.
    for (qint32 i = 0; i < profile.Collections.size(); ++i) {
        const TDocCollection& c = profile.Collections[i];
        if (c.Owner.isEmpty() && c.Shared && NormalShareId(c.Id) == shareId)
            return i;
    }
    return -1;
}

// The top of a colleague's tree with the share id; -1 when none.
qint32 ForeignTopWithId(const TDocProfile& profile, const QString& shareId)
{
    // Only a collection without a parent matches: an id from inside a colleague's tree answers -1.
    for (qint32 i = 0; i < profile.Collections.size(); ++i) {
        const TDocCollection& c = profile.Collections[i];
        if (!c.Owner.isEmpty() && c.ParentId.isEmpty() && NormalShareId(c.Id) == shareId)
            return i;
    }
    return -1;
}

// Takes the colleague's definition of a folder that is neither an own nor a linked one
// into the profile's linked folders; true when the profile knows the folder afterwards.
bool TakeForeignDef(TDocProfile& profile, const QString& rootId, const QList<TDocRoot>& foreignDefs)
{
    if (rootId.isEmpty())
        return false;
    // Checked before the definitions, so that a folder met by several items is added to Links
    // once; later calls end here.
    if (profile.RootIndex(rootId) >= 0 || profile.LinkIndex(rootId) >= 0)
        return true;
    for (const TDocRoot& def : foreignDefs)
        if (SameTextAscii(def.Id, rootId)) {
            profile.Links.append(def);
            return true;
        }
    return false;
}

}  // namespace

// ---- share bodies ----------------------------------------------------------------------------

QString TShareBodyCache::BodyOf(const TDocProfile& profile, const QString& collId, const QList<TDocRoot>& extraRoots)
{
    // The body is built again only when something it is made from has changed. All inputs are
    // gathered into a new entry and compared by value with those of the last call, so no caller
    // has to report a change. Anything more that CollectionShareBody comes to read must be added
    // here and to the comparison, or an old body would be answered.
    TEntry now;
    for (const QString& id : profile.CollectionTree(collId)) {
        const qint32 at = profile.CollectionIndex(id);
        if (at >= 0)
            now.Tree << profile.Collections[at];
    }
    now.Checklists = profile.Checklists;
    now.Notes = profile.Notes;
    now.ForeignNotes = profile.ForeignNotes;
    now.Roots = profile.Roots;
    now.Links = profile.Links;
    now.Extra = extraRoots;
    const QString key = AsciiLower(collId);
    // Checklists, notes and folders are compared for the whole profile, so a change to a note
    // outside this tree also builds the body again.
    const auto found = FEntries.constFind(key);
    if (found != FEntries.constEnd() && found->Tree == now.Tree && found->Checklists == now.Checklists &&
        found->Notes == now.Notes && found->ForeignNotes == now.ForeignNotes && found->Roots == now.Roots &&
        found->Links == now.Links && found->Extra == now.Extra)
        return found->Body;
    now.Body = profile.CollectionShareBody(collId, extraRoots);
    // Copied out first, because the move on the next line empties the entry.
    const QString body = now.Body;
    FEntries.insert(key, std::move(now));
    return body;
}

// ---- after a load --------------------------------------------------------------------------

TShareReconcile ReconcileShares(TDocProfile& profile, const QList<TSharedItem>& items, const QSet<QString>& knownHere,
                                const TShareHooks& hooks)
{
    // Every id put into keep holds on to its sync entry; the loop at the end drops all the others.
    // Items without a usable id are passed over.
    TShareReconcile result;
    QSet<QString> keep;
    for (const TSharedItem& item : items) {
        const QString id = NormalShareId(item.Id);
        if (id.isEmpty())
            continue;
        if (item.Mine) {
            const qint32 at = OwnSharedWithId(profile, id);
            // The server has a share of this user that the profile does not hold as a shared
            // collection. A share known here goes to Published, and an id in the published set
            // without an own collection is what PlanPublication withdraws. An unknown one is only
            // reported in NotHeld.
            if (at < 0) {
                if (profile.ShareSync.remove(id) > 0)
                    result.Changed = true;
                if (knownHere.contains(id))
                    result.Published << id;
                else
                    result.NotHeld << id;
                continue;
            }
            keep.insert(id);
            result.Published << id;
            const QString collId = profile.Collections[at].Id;
            const auto found = profile.ShareSync.constFind(id);
            // First meeting of this collection with its server copy. When others may edit, the
            // server's tree is taken over. Otherwise Base stays empty, so a body with any content
            // differs from it and PlanPublication sends this computer's tree.
            if (found == profile.ShareSync.constEnd()) {
                TShareSync entry;
                if (item.CanEdit) {
                    hooks.ApplyBody(collId, item.Body);
                    result.Changed = true;
                    // Base is read back from the profile instead of copied from item.Body, because
                    // PlanPublication compares it with BodyOf; the same content written
                    // differently would otherwise count as a change.
                    entry.Base = hooks.BodyOf(collId);
                }
                entry.Version = item.Version;
                profile.ShareSync.insert(id, entry);
            } else if (found->Version < item.Version) {
                // With the entry at version 4 and the server at 6, an unchanged tree takes the
                // server's body and moves to 6. A changed one stays at 4, and that is the base
                // version its job will name.
                if (hooks.BodyOf(collId) != found->Base)
                    continue;  // unsent changes: the next publication sends them on the old base
                TShareSync entry = *found;
                hooks.ApplyBody(collId, item.Body);
                result.Changed = true;
                entry.Base = hooks.BodyOf(collId);
                entry.Version = item.Version;
                profile.ShareSync.insert(id, entry);
            }
        } else if (item.CanEdit) {
            keep.insert(id);
            // A colleague's tree with a pending change keeps its old version and Base, since the
            // change was made on those. Without one, the tree as it stands in the profile is
            // booked as the server's version, so it must hold that version's content before this
            // runs.
            TShareSync entry = profile.ShareSync.value(id);
            if (entry.Pending.isEmpty()) {
                entry.Version = item.Version;
                const qint32 top = ForeignTopWithId(profile, id);
                entry.Base = top >= 0 ? hooks.BodyOf(profile.Collections[top].Id) : QString();
            }
            profile.ShareSync.insert(id, entry);
        } else if (!profile.ShareSync.value(id).Pending.isEmpty()) {
            result.ReadOnlyName = item.Name;
        }
    }
    // An own collection that the server no longer lists loses its entry too. PlanPublication then
    // finds no agreed body and sends it as new.
    for (auto it = profile.ShareSync.begin(); it != profile.ShareSync.end();) {
        if (keep.contains(NormalShareId(it.key()))) {
            ++it;
        } else {
            it = profile.ShareSync.erase(it);
            result.Changed = true;
        }
    }
    return result;
}

// ---- a publication -------------------------------------------------------------------------

TSharePlan PlanPublication(TDocProfile& profile, const QHash<QString, TSharedItem>& items, bool sharedLoaded,
                           QSet<QString>& published, QSet<QString>& sharing, const TShareHooks& hooks)
{
    // One pass finds the trees to send, a second the shares to withdraw. Only the top of a shared
    // tree gets a job, as its body covers what lies below.
    TSharePlan plan;
    QSet<QString> own;
    for (qint32 i = 0; i < profile.Collections.size(); ++i) {
        const TDocCollection& c = profile.Collections[i];
        TShareJob job;
        if (!c.Owner.isEmpty()) {
            if (!c.CanEdit || !c.ParentId.isEmpty())
                continue;
            job.Edit = true;
        } else {
            // An own collection under another shared one travels in that one's body, so it gets no
            // job of its own.
            if (!c.Shared || !profile.SharedTopOf(c.ParentId).isEmpty())
                continue;
            job.Mine = true;
            job.Edit = c.ShareEdit;
        }
        job.Id = NormalShareId(c.Id);
        job.TopId = c.Id;
        job.Name = c.Name;
        // Noted before the checks that may skip the job, or a tree that is unchanged or still
        // being sent would be withdrawn below.
        if (job.Mine)
            own.insert(job.Id);
        const auto found = profile.ShareSync.constFind(job.Id);
        // Without an entry there is no version to base a change on. ReconcileShares makes one for
        // each editable tree at a load, and TakeShareAnswers removes it after a refusal.
        if (!job.Mine && found == profile.ShareSync.constEnd())
            continue;
        job.Body = hooks.BodyOf(c.Id);
        const TShareSync entry = found == profile.ShareSync.constEnd() ? TShareSync() : *found;
        job.Base = entry.Version;
        if (job.Body != entry.Base) {
            // The unsent change is stored so that a later load does not book the changed tree as
            // the server's version. Own trees need no Pending: ReconcileShares compares their body
            // with Base itself.
            if (!job.Mine && entry.Pending != job.Body) {
                TShareSync changed = entry;
                changed.Pending = job.Body;
                profile.ShareSync.insert(job.Id, changed);
            }
        } else {
            // With an equal body an own tree is still sent when its name or edit right differs
            // from the server's, for example after ShareEdit went from false to true. That takes a
            // loaded list, since an empty items would otherwise look like a difference.
            if (!job.Mine || !sharedLoaded)
                continue;
            const auto onServer = items.constFind(job.Id);
            if (onServer != items.constEnd() && onServer->CanEdit == job.Edit && onServer->Name == job.Name)
                continue;
        }
        // One job per id at a time. Again tells the caller that a change is left over, to be
        // planned anew once the running job is answered.
        if (sharing.contains(job.Id)) {
            plan.Again = true;
            continue;
        }
        sharing.insert(job.Id);
        plan.Jobs << job;
    }
    // Runs over a copy, because the loop removes from published. Withdrawn are shares whose
    // collection was deleted or is no longer shared, and those that now lie under another shared
    // collection, as these are missing from own as well.
    for (const QString& id : QStringList(published.begin(), published.end())) {
        if (own.contains(id))
            continue;
        published.remove(id);
        profile.ShareSync.remove(id);
        plan.Withdrawals << id;
    }
    // A set has no fixed order; sorting makes the plan the same for the same input.
    plan.Withdrawals.sort();
    return plan;
}

// Answers belong to jobs by position, and each job frees its id in sharing whatever the answer,
// since PlanPublication would hold that id back otherwise. Message and Error each keep the last
// text when several jobs set one.
TShareOutcome TakeShareAnswers(TDocProfile& profile, const QList<TShareJob>& jobs, const QList<TShareAnswer>& answers,
                               QHash<QString, TSharedItem>& items, QSet<QString>& published, QSet<QString>& sharing,
                               const TShareHooks& hooks)
{
    TShareOutcome out;
    for (qsizetype k = 0; k < jobs.size(); ++k) {
        const TShareJob& job = jobs[k];
        // A job beyond the end of the answers gets status 0 and so counts as failed.
        const TShareAnswer answer = k < answers.size() ? answers[k] : TShareAnswer{0, QStringLiteral("no answer"), {}};
        sharing.remove(job.Id);
        if (answer.Status == 200) {
            const TSharedItem& item = answer.Item;
            items.insert(job.Id, item);
            TShareSync entry;
            entry.Version = item.Version;
            // Base is the body that was sent, not the tree as it is now. An edit made while the
            // job was under way thus still differs from Base and goes out with the next plan.
            entry.Base = job.Body;
            if (job.Mine) {
                published.insert(job.Id);
                // The server has joined in somebody else's changes, so the own tree takes the
                // joined body and Base is read back from it.
                if (item.Merged) {
                    hooks.ApplyBody(job.TopId, item.Body);
                    entry.Base = hooks.BodyOf(job.TopId);
                }
            } else if (item.Merged) {
                // A colleague's tree is not changed here but loaded again. The new entry has no
                // Pending, so ReconcileShares then sets its version and Base afresh.
                entry.Base.clear();
                out.Reload = true;
            }
            if (item.Merged) {
                out.Message = item.Name + QStringLiteral(" was changed by ") + item.UpdatedBy +
                              QStringLiteral(" at the same time; both changes are kept.");
                if (item.Conflicts > 0)
                    out.Message += QStringLiteral(" Where you both changed the same thing, the later change is kept.");
            }
            profile.ShareSync.insert(job.Id, entry);
            out.Save = true;
        } else if (!job.Mine && (answer.Status == 403 || answer.Status == 404)) {
            profile.ShareSync.remove(job.Id);
            out.Message = QStringLiteral("Your change to ") + job.Name +
                          QStringLiteral(" could not be saved: it is read only or not shared any more.");
            out.Reload = true;
            out.Save = true;
        } else {
            // An own tree with an entry loses its Base, so that its body differs from it and the
            // next plan sends it again. Without an entry it was never in step with the server, and
            // the id leaves published. A colleague's tree keeps its entry with Pending, and its
            // body still differs from Base.
            if (job.Mine) {
                if (profile.ShareSync.contains(job.Id)) {
                    TShareSync entry = profile.ShareSync.value(job.Id);
                    entry.Base.clear();
                    profile.ShareSync.insert(job.Id, entry);
                } else {
                    published.remove(job.Id);
                }
            }
            out.Error = answer.Message;
        }
    }
    return out;
}

// ---- the operations of the collection menu -------------------------------------------------------

bool MarkCollectionShared(TDocProfile& profile, const QString& collId, bool share, bool everybodyEdits)
{
    // Changes the marks in the profile only; publishing or withdrawing follows from the next
    // PlanPublication.
    const qint32 at = profile.CollectionIndex(collId);
    if (at < 0 || profile.IsForeign(at))
        return false;
    profile.Collections[at].Shared = share;
    // The edit right is cleared with the sharing, so that sharing again later does not bring it
    // back unasked.
    profile.Collections[at].ShareEdit = share && everybodyEdits;
    if (!share)
        return true;
    const QStringList tree = profile.CollectionTree(profile.Collections[at].Id);
    // Marks further down are cleared because the outer share covers them. If they stayed, an inner
    // collection would be published by itself as soon as sharing of the outer one stops. The loop
    // starts at 1 to leave the collection's own mark alone.
    for (qsizetype k = 1; k < tree.size(); ++k) {
        const qint32 below = profile.CollectionIndex(tree[k]);
        if (below >= 0 && !profile.IsForeign(below) && profile.Collections[below].Shared) {
            profile.Collections[below].Shared = false;
            profile.Collections[below].ShareEdit = false;
        }
    }
    return true;
}

// Decides what must be fetched before a share is withdrawn, so that colleagues' changes are not
// lost with the server's copy.
TWithdrawRead ReadBeforeWithdraw(const TSharedItem* item, const TShareSync* entry, const QString& body)
{
    if (!item || !item->Mine)
        return TWithdrawRead::Nothing;
    // Never in step with the server: the first load would take the server's tree.
    if (!entry)
        return item->CanEdit ? TWithdrawRead::TakeServers : TWithdrawRead::Nothing;
    // The server has nothing newer than what was last agreed.
    if (item->Version <= entry->Version)
        return TWithdrawRead::Nothing;
    // With the entry at 3 and the server at 5, an unchanged tree can simply take the server's. If
    // this side has changed as well, taking it would overwrite that, so the own change is sent
    // first.
    return body == entry->Base ? TWithdrawRead::TakeServers : TWithdrawRead::SendFirst;
}

// Answers the new top's id, empty when the collection does not exist. The original tree stays as
// it was. linkPaths receives the folders newly taken into the links together with their path here.
QString CopyTreeToMine(TDocProfile& profile, const QString& collId, const QList<TDocRoot>& foreignDefs,
                       const TCopyPaths& paths, double now, QList<QPair<QString, QString>>& linkPaths)
{
    const qint32 topAt = profile.CollectionIndex(collId);
    if (topAt < 0)
        return {};
    const QString topId = profile.Collections[topAt].Id;
    const QStringList tree = profile.CollectionTree(topId);
    // All new ids are made before the first copy, so a child finds its parent's new id in whatever
    // order the tree comes.
    QHash<QString, QString> newIds;
    for (const QString& id : tree)
        newIds.insert(AsciiLower(id), NewGuidText());

    for (const QString& id : tree) {
        const qint32 at = profile.CollectionIndex(id);
        if (at < 0)
            continue;
        // A copy by value, since appending to profile.Collections below may move the list's
        // elements.
        TDocCollection copy = profile.Collections[at];
        const bool top = SameTextAscii(id, topId);
        copy.Id = newIds.value(AsciiLower(id));
        // The copied top stands at the top level even if the original lay inside another
        // collection.
        copy.ParentId = top ? QString() : newIds.value(AsciiLower(copy.ParentId));
        copy.Owner.clear();
        copy.Shared = false;
        copy.ShareEdit = false;
        copy.CanEdit = false;
        for (TDocRef& item : copy.Items) {
            if (!item.ChecklistId.isEmpty()) {
                const qint32 ci = profile.ChecklistIndex(item.ChecklistId);
                // The item stays in the copy with its old checklist id.
                if (ci < 0)
                    continue;
                // Each item gets a checklist of its own, so a checklist used twice in the tree
                // becomes two independent copies.
                TChecklist checklist = profile.Checklists[ci];
                checklist.Id = NewGuidText();
                checklist.Owner.clear();
                checklist.CanEdit = false;
                checklist.Created = now;
                checklist.Changed = now;
                // The steps may link to documents in folders only the colleague has defined; those
                // definitions are needed for the links to resolve in the copy.
                for (const TCheckStep& step : checklist.Steps)
                    for (const TDocRef& link : step.Links)
                        TakeForeignDef(profile, link.RootId, foreignDefs);
                profile.Checklists.append(checklist);
                item.ChecklistId = checklist.Id;
            } else if (item.FilterId.isEmpty() && item.WebId.isEmpty()) {
                const QString local = paths.RefPath(item);
                TDocRef ref;
                // A document that lies in one of the user's own folders is rewritten to refer to
                // that folder, so the copy no longer depends on the colleague's definition. The
                // reference is made anew: only IsFolder is carried over, and At becomes now.
                if (!local.isEmpty() && paths.OwnRef(local, ref) && !ref.RootId.isEmpty()) {
                    ref.IsFolder = item.IsFolder;
                    ref.At = now;
                    item = ref;
                } else if (profile.RootIndex(item.RootId) < 0 && profile.LinkIndex(item.RootId) < 0) {
                    // Reported only when the document has a path here. A second item from the same
                    // folder does not get this far, because the folder is in Links by then.
                    if (TakeForeignDef(profile, item.RootId, foreignDefs) && !local.isEmpty())
                        linkPaths << qMakePair(item.RootId, paths.RootPath(item.RootId));
                }
            }
        }
        profile.Collections.append(copy);
    }
    return newIds.value(AsciiLower(topId));
}

// Removes a collection inside a colleague's tree, never the top itself. Nothing is sent from here:
// the top's body now differs from its Base, which PlanPublication picks up.
bool DeleteSharedTree(TDocProfile& profile, const QString& collId, QString& name, QString& owner)
{
    const qint32 at = profile.CollectionIndex(collId);
    if (at < 0 || !profile.IsForeign(at) || profile.IsLocked(at) || profile.Collections[at].ParentId.isEmpty())
        return false;
    // Read before the removal, after which the index no longer stands for this collection.
    name = profile.Collections[at].Name;
    owner = profile.Collections[at].Owner;
    QStringList checklists;
    // The index is looked up anew for each id, as every removeAt shifts the ones behind it.
    for (const QString& id : profile.CollectionTree(profile.Collections[at].Id)) {
        const qint32 c = profile.CollectionIndex(id);
        if (c < 0)
            continue;
        for (const TDocRef& item : profile.Collections[c].Items)
            if (!item.ChecklistId.isEmpty())
                checklists << item.ChecklistId;
        profile.Collections.removeAt(c);
    }
    // Only after all the collections are gone, since ChecklistUsed would still find the items in
    // them before. Own checklists stay, and so do those another collection uses; an id listed
    // twice is no longer found the second time.
    for (const QString& id : std::as_const(checklists)) {
        const qint32 ci = profile.ChecklistIndex(id);
        if (ci >= 0 && !profile.Checklists[ci].Owner.isEmpty() && !profile.ChecklistUsed(id))
            profile.Checklists.removeAt(ci);
    }
    return true;
}

// ---- texts ------------------------------------------------------------------------------------

QString ShareLineText(const TDocProfile& profile, qint32 coll, const QHash<QString, TSharedItem>& items,
                      const QDateTime& now)
{
    // The sharing is read from the top of the tree, so a collection further down shows the same
    // line. An index out of range or a tree that is not shared gives an empty text.
    if (coll < 0 || coll >= profile.Collections.size())
        return {};
    const qint32 topAt = profile.CollectionIndex(profile.TreeTopOf(profile.Collections[coll].Id));
    if (topAt < 0)
        return {};
    const TDocCollection& top = profile.Collections[topAt];
    QString text;
    if (!top.Owner.isEmpty())
        text = QStringLiteral("shared by ") + top.Owner +
               (top.CanEdit ? QStringLiteral(", everybody can edit") : QStringLiteral(", read only"));
    else if (top.Shared)
        text = top.ShareEdit ? QStringLiteral("shared with everybody, everybody can edit")
                             : QStringLiteral("shared with everybody, read only for others");
    else
        return {};
    const auto item = items.constFind(NormalShareId(top.Id));
    // A tree that only its owner can change needs no name of who changed it last.
    if (item == items.constEnd() || !item->CanEdit || item->UpdatedBy.isEmpty())
        return text;
    text += QStringLiteral(", last changed by ") + item->UpdatedBy;
    QDateTime when;
    // A time that cannot be read is left out, and the line ends with the name.
    if (ParseIso8601(item->UpdatedAt, when)) {
        const QLocale c = QLocale::c();
        // On 5 March a change of 4 March reads "on 4 Mar 14:05", one of the same day "at 14:05".
        // The C locale keeps the month's name English like the rest of the text.
        if (when.date() != now.date())
            text += QStringLiteral(" on ") + c.toString(when, QStringLiteral("d MMM hh:mm"));
        else
            text += QStringLiteral(" at ") + c.toString(when, QStringLiteral("hh:mm"));
    }
    return text;
}

QString SharedStatusText(const QString& name, bool share, bool everybodyEdits)
{
    // Asked first, so everybodyEdits has no effect when sharing stops.
    if (!share)
        return QStringLiteral("Stopped sharing ") + name + QStringLiteral(". It stays in your collections.");
    if (everybodyEdits)
        return QStringLiteral("Shared ") + name +
               QStringLiteral(" with everybody, and everybody can change what is in it (also the collections "
                              "inside it). Only you can rename it, delete it or stop sharing it. Documents open "
                              "on their computers when the folder is there too (for example a shared Dropbox or "
                              "SharePoint folder).");
    return QStringLiteral("Shared ") + name +
           QStringLiteral(" with everybody (and the collections inside it). They can open its documents; "
                          "only you can change it. Documents open on their computers when the folder is there "
                          "too (for example a shared Dropbox or SharePoint folder).");
}

QString ShareEditText(const QString& name, bool everybodyEdits)
{
    if (everybodyEdits)
        return QStringLiteral("Everybody can now change what is in ") + name +
               QStringLiteral(". Only you can rename it, delete it or stop sharing it. What others take out goes to "
                              "your Deleted list, so you can put it back.");
    return name + QStringLiteral(" is now read only for everybody but you.");
}

// Words the case ReconcileShares reports in ReadOnlyName.
QString MadeReadOnlyText(const QString& name)
{
    return name + QStringLiteral(" was made read only by its owner, so your last change to it could not be saved.");
}

QString SharingFailedText(const QString& error)
{
    return QStringLiteral("Documents: could not update the shared collections on the server: ") + error;
}

QString StopSharingFailedText(const QString& name, const QString& error)
{
    return QStringLiteral("Could not stop sharing ") + name +
           QStringLiteral(": its latest version could not be read from the server, so it is still shared and "
                          "nothing was changed. ") +
           error;
}

QString CopiedToMineText()
{
    return QStringLiteral("Copied the collection to your own collections. Changes to your copy are yours only.");
}

QString DeletedFromSharedText(const QString& name, const QString& owner)
{
    return QStringLiteral("Deleted the collection ") + name + QStringLiteral(" from the shared collection. ") + owner +
           QStringLiteral(" can put it back from Deleted for 30 days.");
}

QString LauncherNotStartedText(const QString& fileName, const QString& owner)
{
    return fileName + QStringLiteral(" is a program or launcher from ") + owner +
           QStringLiteral("'s shared collection, so it was not started; it is shown in its folder instead.");
}

// Three tests from cheap to costly, where one hit is enough: the file's suffix, its execute
// permission and its first two bytes.
bool IsLauncherFile(const QString& path)
{
    const QFileInfo info(path);
    // A folder or a path that does not exist is no launcher.
    if (!info.isFile())
        return false;
    static const QStringList kinds{
        QStringLiteral("desktop"), QStringLiteral("sh"),   QStringLiteral("bash"),     QStringLiteral("zsh"),
        QStringLiteral("csh"),     QStringLiteral("ksh"),  QStringLiteral("fish"),     QStringLiteral("command"),
        QStringLiteral("py"),      QStringLiteral("pyw"),  QStringLiteral("pl"),       QStringLiteral("rb"),
        QStringLiteral("php"),     QStringLiteral("jar"),  QStringLiteral("run"),      QStringLiteral("bin"),
        QStringLiteral("appimage"), QStringLiteral("exe"), QStringLiteral("msi"),      QStringLiteral("com"),
        QStringLiteral("bat"),     QStringLiteral("cmd"),  QStringLiteral("ps1"),      QStringLiteral("vbs"),
        QStringLiteral("js"),      QStringLiteral("lnk"),  QStringLiteral("scr"),      QStringLiteral("deb"),
        QStringLiteral("rpm"),     QStringLiteral("flatpakref"), QStringLiteral("snap")};
    // Only the last suffix counts, in any case of letters: "Setup.EXE" gives "exe" and
    // "notes.txt.sh" gives "sh".
    if (kinds.contains(AsciiLower(info.suffix())))
        return true;
    if (info.isExecutable())
        return true;
    // Finds a script that has neither a listed suffix nor the execute permission but names its
    // interpreter in the first line.
    return ReadRegularFileStart(path, 2) == "#!";
}

}  // namespace pelidor
