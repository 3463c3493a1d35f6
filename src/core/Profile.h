#pragma once
// The documents and checklists profile of one user: document roots, favourites, recent
// documents, chosen programs per file type, collections with their items, notes on
// documents, checklists and their ticks, recorded completions, computer runs, the trash,
// the sharing state of shared collections and the options of the Documents page.
//
// One TDocProfile holds one profile. Its lists are public; the operations below carry
// the rules that matter. The JSON text of a profile is in core/ProfileText.h, the trash
// operations in core/DocTrash.cpp, the share bodies in core/SharedCollections.h.
//
// Own and received records: a collection, checklist or note whose Owner is empty is the
// user's own; one with an Owner came with a collection somebody else shares. Both live
// in the same lists; only own ones are written to the profile text.
//
// Ids are brace-form GUID texts compared ignoring the case of A to Z; the first match
// wins. Paths (RelPath, SubPath, FullPath) are compared exactly: two files whose names
// differ only in case are two files on this system.

#include "platform/Text.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace pelidor {

// The kind of place a document root lies in; RootKindText gives the profile text form.
enum TRootKind {
    rkFolder,           // "folder": any folder, by its full path
    rkDropbox,          // "dropbox"
    rkDropboxBusiness,  // "dropbox-business"
    rkOneDrive,         // "onedrive"
    rkOneDriveWork,     // "onedrive-work"
    rkDocuments,        // "documents"
    rkDesktop,          // "desktop"
    rkDownloads,        // "downloads"
    rkRemovable,        // "removable": a removable drive or disc, by volume label and serial
};

// Which file types the Documents page lists.
enum TExtMode { emAll, emCommon, emCustom };

// Date-time fields are local day counts since 1899-12-30 (platform/DateTime.h); 0 = not set.

struct TDocRoot {
    QString Id;
    QString Name;
    TRootKind Kind = rkFolder;
    QString SubPath;       // below the well-known place, or below the drive (rkRemovable)
    QString FullPath;      // on the computer where it was added
    QString VolumeLabel;
    bool Marked = false;   // carries the folder marker file
    QString VolumeSerial;
    bool BySerial = false; // the drive is found again by serial, not by label
    bool Optical = false;
    bool operator==(const TDocRoot&) const = default;
};

// A reference of exactly one sort: a saved search (FilterId set), a web link (WebId
// set), a checklist (ChecklistId set), else a document or folder (RootId + RelPath).
struct TDocRef {
    QString RootId;
    QString RelPath;
    double At = 0;
    bool IsFolder = false;
    QString ChecklistId;
    QString Sheet;
    QString Cell;          // empty whenever Sheet is empty
    QString FilterId;
    QString FilterName;
    QString Filter;        // the search as a JSON object text; "what" describes it
    QString WebId;
    QString WebName;
    QString WebUrl;
    bool operator==(const TDocRef&) const = default;
};

struct TWebLink {
    QString Url;
    QString Title;
    bool operator==(const TWebLink&) const = default;
};

struct TCheckStep {
    QString Id;
    QString Text;
    QString Note;
    QString Script;
    QList<TDocRef> Links;
    QStringList Images;
    QList<TWebLink> Webs;
    bool operator==(const TCheckStep&) const = default;
};

struct TChecklist {
    QString Id;
    QString Title;
    QList<TCheckStep> Steps;
    double Created = 0;
    double Changed = 0;
    QString Owner;         // empty for an own checklist
    bool CanEdit = false;  // a received checklist may be changed here
    bool operator==(const TChecklist&) const = default;
};

// One completion of a checklist waiting for the server.
struct TCheckRun {
    QString Id;
    QString ChecklistId;
    QString Title;
    QString ByName;
    QString Computer;
    double At = 0;
    QString InstanceKey;
    qint32 StepsDone = 0;
    qint32 StepsTotal = 0;
    bool Sent = false;     // in memory only
    bool operator==(const TCheckRun&) const = default;
};

struct TRunStep {
    QString StepId;
    QString Text;
    bool Ticked = false;
    QString TickedBy;
    QString Result;
    QString ResultBy;
    bool operator==(const TRunStep&) const = default;
};

// A run of a checklist for one computer.
struct TCompRun {
    QString Id;
    QString ChecklistId;
    QString Title;
    QString AssetKey;
    QString ComputerName;
    bool Done = false;
    double StartedAt = 0;
    QString StartedBy;
    double CompletedAt = 0;
    QString CompletedBy;
    qint32 StepsDone = 0;
    qint32 StepsTotal = 0;
    QList<TRunStep> Steps;

    // Index of the first step whose StepId equals the id (case of A to Z ignored); -1 when none.
    qint32 StepIndex(const QString& stepId) const;
    qint32 TickedCount() const;
    bool operator==(const TCompRun&) const = default;
};

struct TOpenWithApp {
    QString Ext;           // lower case with its leading "."
    QString Name;
    QString ExePath;
    bool operator==(const TOpenWithApp&) const = default;
};

struct TDocCollection {
    QString Id;
    QString Name;
    QString ParentId;      // empty for a top collection
    QList<TDocRef> Items;
    qint32 Color = -1;     // -1 for none
    bool Shared = false;   // the user shares this tree through the server
    QString Owner;         // empty for an own collection
    bool ShareEdit = false;
    bool CanEdit = false;  // a received collection may be changed here
    bool operator==(const TDocCollection&) const = default;
};

struct TShareSync {
    qint32 Version = 0;    // above 0 when stored
    QString Base;          // the share body as last agreed with the server
    QString Pending;       // a share body waiting to be sent
    bool operator==(const TShareSync&) const = default;
};

// One deleted collection tree or checklist.
struct TTrashEntry {
    QString Id;
    QString Kind;          // "collection" or "checklist"
    QString Name;
    double DeletedAt = 0;
    bool WasShared = false;
    QString CollectionId;  // a collection's parent, or the collection a checklist was deleted from
    QList<TDocCollection> Collections;  // the named one first
    QList<TChecklist> Checklists;
    bool operator==(const TTrashEntry&) const = default;
};

struct TDocNote {
    TDocRef Ref;           // RootId + RelPath name the document; At is when the text was set
    QString Text;          // trimmed; never empty for an own note
    QString By;
    qint64 Size = -1;      // -1 when not recorded
    double FileTime = 0;
    QString Owner;         // empty for an own note
    bool operator==(const TDocNote&) const = default;
};

class TDocProfile {
public:
    TDocProfile();
    virtual ~TDocProfile();
    TDocProfile(const TDocProfile&) = default;
    TDocProfile(TDocProfile&&) = default;
    TDocProfile& operator=(const TDocProfile&) = default;
    TDocProfile& operator=(TDocProfile&&) = default;

    QList<TDocRoot> Roots;
    QList<TDocRef> Favorites;
    QList<TDocRef> Recent;             // newest first, at most 100 through AddRecent
    QList<TOpenWithApp> OpenWith;
    QList<TDocCollection> Collections; // own and received, in display order
    QList<TDocRoot> Links;             // linked single folders
    QList<TChecklist> Checklists;      // own and received
    QMap<QString, QString> Ticks;      // lower-case checklist id -> ticked step ids joined with ","
    QList<TCheckRun> Runs;
    QList<TCompRun> CompRuns;
    QList<TTrashEntry> Trash;          // newest first
    QMap<QString, TShareSync> ShareSync;  // keyed by the collection's id in shared-item form
    QList<TDocNote> Notes;             // own notes
    QList<TDocNote> ForeignNotes;      // received notes; never written to the text
    bool NotesInFiles = false;
    TExtMode ExtMode = emAll;
    QString CustomExts;
    bool MarkFolders = true;
    QString HiddenTypes;
    bool MatchFolders = false;
    bool OpenDoubleClick = false;
    QString SortBy;
    bool SortDesc = false;
    qint32 MaxResults = 200;

    // Empties every list and dictionary and sets the options to their defaults.
    void Clear();

    // ---- the profile text (ProfileText.cpp) ------------------------------------
    // The profile as indented JSON text; changes nothing.
    QString ToText() const;
    // Reads the profile from its text. The text is read whole into a new profile that
    // then replaces this one; an empty or blank text gives the defaults. A text that is
    // no JSON object raises EProfileText and leaves this profile unchanged.
    void FromText(const QString& text);

    // ---- lookups (index of the first match, -1 when none) ---------------------
    qint32 RootIndex(const QString& id) const;
    qint32 LinkIndex(const QString& id) const;
    qint32 ChecklistIndex(const QString& id) const;
    qint32 CollectionIndex(const QString& id) const;
    qint32 FavoriteIndex(const QString& rootId, const QString& relPath) const;
    qint32 NoteIndex(const QString& rootId, const QString& relPath) const;  // own notes only
    // A link that is the same folder: same id, or same well-known kind and SubPath (and
    // volume label for rkRemovable), or same full path.
    qint32 SameLinkIndex(const TDocRoot& root) const;
    QList<TDocRoot> RootsArray() const;

    // The id itself, then every collection below it level by level, each once.
    QStringList CollectionTree(const QString& id) const;
    // The names from the top collection down to the id, joined by " > ".
    QString CollectionPath(const QString& id) const;
    // Whether an item of any collection, own or received, opens the checklist.
    bool ChecklistUsed(const QString& id) const;

    void AddRecent(const QString& rootId, const QString& relPath);
    // The extensions to list; empty for emAll (every type).
    QStringList ExtList() const;

    QStringList TicksOf(const QString& checklistId) const;
    void SetTicks(const QString& checklistId, const QStringList& steps);
    // Replaces the received checklists; an own checklist wins over a received one.
    void SetForeignChecklists(const QList<TChecklist>& list);

    // ---- notes --------------------------------------------------------------------
    QString NoteOf(const QString& rootId, const QString& relPath) const;
    // The own note, else (with a root id) the first received one.
    bool NoteInfo(const QString& rootId, const QString& relPath, TDocNote& note) const;
    // Sets, changes or (with a blank text) removes the own note on a document.
    void SetNote(const QString& rootId, const QString& relPath, const QString& text, const QString& by);
    // The own notes, then every received note on a document without an own note.
    QList<TDocNote> AllNotes() const;
    bool MoveNote(const QString& oldRoot, const QString& oldRel, const QString& newRoot, const QString& newRel);
    void SetForeignNotes(const QList<TDocNote>& notes);

    // ---- trash (DocTrash.cpp) -----------------------------------------------------
    // Moves the own collection with everything below it, and the own checklists that
    // only that tree used, into the trash.
    void TrashCollection(const QString& id);
    // Moves the own checklist into the trash and drops its items from every own collection.
    void TrashChecklist(const QString& id, const QString& collectionId);
    // Brings back the entry at the index; gives the id of the collection to show, or an
    // empty text for an index out of range.
    QString RestoreTrash(qint32 index);
    // Removes the entries deleted more than 30 days ago; true when one was removed.
    bool PurgeTrash();

    // ---- ownership and share bodies (SharedCollections.cpp) ----------------------
    bool IsForeign(qint32 index) const;
    bool IsLocked(qint32 index) const;
    static bool IsLockedCollection(const TDocCollection& collection);
    QString TreeTopOf(const QString& id) const;
    bool SameOwnerTree(qint32 a, qint32 b) const;
    // The highest own collection marked Shared on the way up from the id; empty when none.
    QString SharedTopOf(const QString& id) const;
    // The share body of the id's tree as compact JSON.
    QString CollectionShareBody(const QString& id, const QList<TDocRoot>& extraRoots) const;
    // Merges the server's body of one of the user's own shared trees into the profile.
    void ApplyShareBody(const QString& id, const QString& body);
    // Replaces the received collections; an own collection is never replaced.
    void SetForeignCollections(const QList<TDocCollection>& collections);
};

// A new id: a random GUID in brace form with upper-case digits (38 characters).
QString NewGuidText();

TRootKind RootKindOf(const QString& text);
QString RootKindText(TRootKind kind);

// The key texts by which pages name saved Computers-page searches and web links.
bool IsComputersRef(const QString& text);
QString ComputersRef(const QString& filterId);
QString ComputersRefKey(const QString& text);
bool IsWebLinkRef(const QString& text);
QString WebLinkRef(const QString& webId);
QString WebLinkRefId(const QString& text);

// The "what" text of a saved search; empty when the filter is no JSON object.
QString FilterWhatOf(const TDocRef& ref);
// The title shown for a web link: its name, else the host of its address, else "Web link".
QString WebLinkTitle(const TDocRef& ref);
bool IsPlainFileRef(const TDocRef& ref);

// The built-in list of common extensions.
extern const QString CommonExtList;
// ".ext" entries from a list separated by blanks, ",", ";" or "|"; sorted, each once.
QStringList ParseExtList(const QString& text);

// Comparison rules of the documents side.
namespace docprofile {
// Paths are compared exactly on this system.
inline bool SamePath(const QString& a, const QString& b) { return a == b; }
// A hash key for a document: the root id with A to Z folded, and the exact path.
QString DocKey(const QString& rootId, const QString& relPath);
// The local time as a day count, through the program's clock.
double NowDays();
}  // namespace docprofile

}  // namespace pelidor
