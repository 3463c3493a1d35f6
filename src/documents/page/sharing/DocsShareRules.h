#pragma once
// The rules of shared collections, without widgets: what a load of the server's shared
// list does to the versions kept in the profile, which trees a save publishes or
// withdraws, what the publication's answers change, the sharing texts, and the copy of a
// colleague's tree into the user's own collections. The page (DocsSharing.cpp) runs the
// server calls on workers and hands these rules the copies they work on.
//
// A share id is NormalShareId of a tree's top collection id; the profile's ShareSync is
// keyed by it. Only an id that an own shared collection of this profile holds, or that
// this page published itself, is ever withdrawn: a profile that lacks a tree (an older
// copy, another computer's) leaves the user's other shares on the server alone.

#include "core/Profile.h"
#include "core/SharedItems.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <functional>

namespace pelidor {

// One publication of a tree.
struct TShareJob {
    QString Id;      // share id
    QString TopId;   // collection id of the tree's top
    QString Name;
    QString Body;
    bool Edit = false;
    bool Mine = false;
    qint32 Base = 0;  // the version the change is based on (sent when above 0)
};

// The server's answer to one job: 200 with the item, else the HTTP status (0 when there
// was none) and the message.
struct TShareAnswer {
    int Status = 0;
    QString Message;
    TSharedItem Item;
};

// What the rules ask of the page: the share body of a tree, and merging a body the
// server sent into an own tree.
struct TShareHooks {
    std::function<QString(const QString& collId)> BodyOf;
    std::function<void(const QString& collId, const QString& body)> ApplyBody;
};

// Share bodies kept while nothing they are made of changed, so that a save does not write
// every shared tree out again. An entry holds copies of what the body was made from (the
// tree's collections, the checklists, descriptions and folder definitions) and is used only
// while they compare equal to the profile's: copies that share their data compare at once.
class TShareBodyCache {
public:
    QString BodyOf(const TDocProfile& profile, const QString& collId, const QList<TDocRoot>& extraRoots);
    void Clear() { FEntries.clear(); }

private:
    struct TEntry {
        QList<TDocCollection> Tree;
        QList<TChecklist> Checklists;
        QList<TDocNote> Notes;
        QList<TDocNote> ForeignNotes;
        QList<TDocRoot> Roots;
        QList<TDocRoot> Links;
        QList<TDocRoot> Extra;
        QString Body;
    };
    QHash<QString, TEntry> FEntries;
};

// ---- after a load --------------------------------------------------------------------------

struct TShareReconcile {
    bool Changed = false;
    QString ReadOnlyName;      // a colleague's tree made read only with a change of ours pending
    QStringList Published;     // own share ids this profile holds on the server
    QStringList NotHeld;       // own share ids on the server that this profile does not hold
};

// Brings the profile's ShareSync in step with the server's items. knownHere: ids this page
// published or found held before; such an id counts as published even when the profile
// no longer shares it, so that it is withdrawn at the next publication.
TShareReconcile ReconcileShares(TDocProfile& profile, const QList<TSharedItem>& items, const QSet<QString>& knownHere,
                                const TShareHooks& hooks);

// ---- a publication -------------------------------------------------------------------------

struct TSharePlan {
    QList<TShareJob> Jobs;
    QStringList Withdrawals;
    bool Again = false;  // a job's id was still being published
};

// The jobs and withdrawals of a publication. Marks the jobs' ids in sharing and takes the
// withdrawn ids out of published and of the profile's ShareSync at once.
TSharePlan PlanPublication(TDocProfile& profile, const QHash<QString, TSharedItem>& items, bool sharedLoaded,
                           QSet<QString>& published, QSet<QString>& sharing, const TShareHooks& hooks);

struct TShareOutcome {
    bool Save = false;
    bool Reload = false;
    QString Message;  // the last job's message
    QString Error;    // the last failure's text
};

// Takes the answers of a run (one per job, in order) into the profile and the page's sets.
TShareOutcome TakeShareAnswers(TDocProfile& profile, const QList<TShareJob>& jobs, const QList<TShareAnswer>& answers,
                               QHash<QString, TSharedItem>& items, QSet<QString>& published, QSet<QString>& sharing,
                               const TShareHooks& hooks);

// ---- the operations of the collection menu -------------------------------------------------------

// Shares or stops sharing an own collection; sharing clears the marks of the collections
// below it. False when the id is no own collection.
bool MarkCollectionShared(TDocProfile& profile, const QString& collId, bool share, bool everybodyEdits);

// What stopping to share a tree must first take from the server, so that nothing that is
// only there (a colleague's change the page has not loaded yet) is lost with the share:
// nothing; the server's body; or, when the tree also holds changes of the user's that the
// server has not had, the tree sent on its base version first and the merged answer.
enum class TWithdrawRead { Nothing, TakeServers, SendFirst };

// item: what the server holds under the tree's share id (nullptr when nothing); entry: the
// tree's ShareSync entry (nullptr when none); body: the tree's share body now.
TWithdrawRead ReadBeforeWithdraw(const TSharedItem* item, const TShareSync* entry, const QString& body);

// What CopyToMine needs of the page: a path for a reference, a reference through the own
// document folders for a path (false when none holds it), and the path of a folder id.
struct TCopyPaths {
    std::function<QString(const TDocRef& ref)> RefPath;
    std::function<bool(const QString& path, TDocRef& ref)> OwnRef;
    std::function<QString(const QString& rootId)> RootPath;
};

// Copies the collection's tree into new own collections (the copy a top collection);
// gives the new top's id, empty when the id is no collection. linkPaths gets the folder
// ids taken into Links with their paths here.
QString CopyTreeToMine(TDocProfile& profile, const QString& collId, const QList<TDocRoot>& foreignDefs,
                       const TCopyPaths& paths, double now, QList<QPair<QString, QString>>& linkPaths);

// Takes a sub-collection with its tree out of a colleague's editable collection, and the
// colleague's checklists nothing uses any more. False (nothing changed) for a missing or
// locked collection or the top of a tree.
bool DeleteSharedTree(TDocProfile& profile, const QString& collId, QString& name, QString& owner);

// ---- texts ------------------------------------------------------------------------------------

// "shared by Ann, everybody can edit, last changed by Bob at 09:12"; empty for an unshared tree.
QString ShareLineText(const TDocProfile& profile, qint32 coll, const QHash<QString, TSharedItem>& items,
                      const QDateTime& now);
QString SharedStatusText(const QString& name, bool share, bool everybodyEdits);
QString ShareEditText(const QString& name, bool everybodyEdits);
QString MadeReadOnlyText(const QString& name);
QString SharingFailedText(const QString& error);
QString StopSharingFailedText(const QString& name, const QString& error);
QString CopiedToMineText();
QString DeletedFromSharedText(const QString& name, const QString& owner);
QString LauncherNotStartedText(const QString& fileName, const QString& owner);

// A file that starts something rather than holds a document: the execute bit, a desktop
// entry, a script or program by its extension, or a "#!" first line.
bool IsLauncherFile(const QString& path);

}  // namespace pelidor
