#pragma once
// Shared collections on the Documents page: the part loads the colleagues' trees from the
// server and keeps them (their collections, checklists, descriptions and folder
// definitions, and where those folders lie here), keeps what the server said of each
// shared item, publishes the user's shared trees and his changes to colleagues' editable
// ones, and runs the collection menu's sharing operations. The rules are in
// DocsShareRules.h.
//
// Only the leader page's part talks to the server, on worker threads that get copies; the
// answers come back to the UI thread through a queued call that checks the page's
// liveness. A follower's part asks its leader to load and publishes nothing itself. It
// draws nothing of its own.

#include "documents/page/sharing/DocsShareRules.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

namespace pelidor {

class TDocsPage;

class TDocsSharing {
public:
    explicit TDocsSharing(TDocsPage& page) : FPage(page) {}

    // Loads the server's shared list on a worker (a follower asks its leader); a load that
    // is not forced is skipped within 2 minutes of the last one.
    void LoadShared(bool force);
    // Publishes the changed shared trees and withdraws the stopped ones on a worker.
    void PublishShared();
    // Puts the colleagues' collections, checklists and descriptions into the profile,
    // keeping the shown collection shown.
    void ApplyForeignItems();
    QString ShareBodyOf(const QString& collId) const;
    void ApplyReceivedBody(const QString& collId, const QString& body);
    // ", last changed by ..." and who shares the collection's tree; empty when unshared.
    QString ShareLine(qint32 coll) const;
    // A file that is an item of a colleague's collection that everybody may change.
    bool InEditableShare(const QString& rootId, const QString& relPath) const;
    // A program or launcher that a colleague's collection holds is shown in its folder
    // instead of started; true when the path was such a file.
    bool GuardForeignLauncher(const QString& path);
    // The collection menu's sharing operations. Stopping first reads the share's latest
    // version from the server into the tree (a colleague's change not loaded yet stays);
    // when that read fails the tree stays shared and unchanged, and the status says so.
    void SetCollectionShared(const QString& collId, bool share, bool everybodyEdits);
    void SetShareEdit(const QString& collId, bool everybodyEdits);
    void CopyToMine(const QString& collId);
    void DeleteFromShared(const QString& collId);
    // Where a colleague's folder lies here (by lower-case folder id).
    const QHash<QString, QString>& ForeignRoots() const { return FForeignRoots; }
    // What tests look at.
    bool SharedLoading() const { return FSharedLoading; }
    bool SharedLoaded() const { return FSharedLoaded; }
    const QHash<QString, TSharedItem>& SharedItems() const { return FSharedItems; }
    const QSet<QString>& PublishedIds() const { return FPublished; }
    bool SharePublishing() const { return !FSharing.isEmpty(); }

private:
    friend class TDocsFollowing;  // a follower copies its leader's
    TShareHooks ShareHooks();
    void SharedLoadDone(const QList<TSharedItem>& items, const QList<TDocCollection>& colls,
                        const QList<TDocRoot>& roots, const QList<TChecklist>& checklists,
                        const QList<TDocNote>& notes, const QList<QPair<QString, QString>>& found);
    void StopSharingRead(const QString& collId);
    void StopSharingDone(const QString& collId, const QString& body, const QString& latest, const QString& error);
    void MarkShared(const QString& collId, bool share, bool everybodyEdits, bool taken);
    void ShareRunDone(const QList<TShareJob>& jobs, const QList<TShareAnswer>& answers, const QStringList& withdrawn,
                      const QString& withdrawError);

    TDocsPage& FPage;
    QList<TDocCollection> FForeignColls;
    QList<TChecklist> FForeignChecklists;
    QList<TDocNote> FForeignNotes;
    QList<TDocRoot> FForeignRootDefs;
    QHash<QString, QString> FForeignRoots;  // lower-case colleague's folder id -> its path here
    QHash<QString, TSharedItem> FSharedItems;  // by share id
    QSet<QString> FPublished;   // own share ids known to be on the server
    QSet<QString> FShareKnown;  // own share ids this page published or withdrew
    QSet<QString> FSharing;     // share ids whose publication runs
    QSet<QString> FWithdrawing; // share ids whose latest version is read before they stop
    bool FShareAgain = false;
    bool FSharedLoaded = false;
    bool FSharedLoading = false;
    QDateTime FSharedAt;        // when the last load began; invalid for never
    mutable TShareBodyCache FShareBodies;
};

}  // namespace pelidor
