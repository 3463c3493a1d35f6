#pragma once
// The branch database: what the technician keeps on this PC apart from any data
// source. It holds the branch tree (named branches under named branches), the
// branch-tags text of each computer and the local note (tags and description) of each
// computer whose note lives here. Computers are named by their asset key (AssetKey.h).
//
// Everything lives in "pelidor-db.json" beside settings.ini: read once on first use,
// rewritten whole after every change (UTF-8 with a byte-order mark, indented JSON):
//   {"version": 1, "next_id": n,
//    "branches": [{"id", "parent_id", "name"}...],
//    "asset_branch_tags": [{"asset_key", "tags"}...],
//    "asset_notes": [{"asset_key", "tags": [...], "description"}...]}
//
// A file that cannot be read or is not a JSON object is copied to "pelidor-db.json.bad"
// and the database starts empty; the file itself is left alone until the first change
// is saved. Should that copy fail, the first save moves the file aside to ".bad" instead,
// and refuses to write when it cannot, so unread data is never written over.
//
// A caller that makes many changes at once (the computer store adopting a list whose
// computers carry tags from older keys) holds the saves back and saves once at the end,
// so that the file is written once with every change; that save is written off the UI
// thread (QueuedSave.h: one writer, in order, the newest state wins, a failure logged and
// written again by the next save) from a copy of the database, and the database waits for
// it before it goes. Every other change writes the file before it returns.
//
// UI thread only; there is no lock. Change branches only through the operations below:
// the database keeps an index of ids and names, and remembers placements, until the
// next change. What placing computers and grouping them by branch read is a copy of the
// tree with that index (TBranchTree) that never changes once made: Tree hands out the
// same copy until the tree changes, and another thread may read it (the computer list
// prepared off the UI thread is grouped by branch there).

#include "computers/BranchTags.h"
#include "computers/QueuedSave.h"
#include "computers/TagGuess.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

namespace pelidor {

class JsonValue;

class TBranch {
public:
    qint32 Id = 0;        // above 0; not given again after a delete
    qint32 ParentId = 0;  // 0 at the top level
    QString Name;         // trimmed; not unique
};

// A computer's local note; a stored note never has both no tags and no description.
struct TAssetNote {
    QStringList Tags;
    QString Description;
};

// The branch tree as it stood when copied, with an index of ids, names and parents; it
// never changes, so any thread may read it. Positions are those of the database's list
// (file order).
class TBranchTree {
public:
    TBranchTree() = default;
    explicit TBranchTree(const std::vector<std::unique_ptr<TBranch>>& branches);
    // Adds a branch at the end; only its maker, while no one else holds it.
    void Append(const TBranch& branch);

    int Count() const { return int(FBranches.size()); }
    const std::vector<TBranch>& Branches() const { return FBranches; }
    // The first position with the id; -1 when none.
    int PositionOf(qint32 id) const;
    const TBranch* Find(qint32 id) const;
    // The positions of the children, sorted by name ignoring ASCII case, file order among
    // equals.
    const std::vector<int>& ChildPositions(qint32 parentId) const;
    // The parent's position; -1 at the top.
    int ParentPosition(int position) const { return FParentPositions[size_t(position)]; }
    // The name in the user's locale's lower case.
    const QString& LowerName(int position) const { return FLowerNames[size_t(position)]; }
    // What TBranchDb::Placements gives, worked out anew.
    QList<qint32> Placements(const QString& tags, const TBranchVarValues& values) const;

private:
    void IndexLast();
    bool MatchesPathAt(int position, const QStringList& selectors, bool fromTop) const;
    bool AncestorContainsAt(int position, const QString& text) const;
    bool HasAncestorNamedAt(int position, const QString& text) const;

    std::vector<TBranch> FBranches;
    QHash<qint32, int> FIdPositions;           // id -> first position with it
    QHash<QString, QList<int>> FNamePositions;  // name with a-z upper-cased -> positions
    std::vector<QString> FLowerNames;           // by position
    std::vector<int> FParentPositions;          // by position
    QHash<qint32, std::vector<int>> FChildren;  // parent id -> sorted child positions
};

// Placements of one tree remembered per branch-tags text, then per the values that text
// uses, so that computers with the same tags are placed once. The owner's thread alone
// uses it; Clear it when the tree it was used with changes.
class TPlacementMemo {
public:
    QList<qint32> Placements(const TBranchTree& tree, const QString& tags, const TBranchVarValues& values);
    void Clear();

private:
    struct TEntry {
        QList<int> UsedVars;
        QHash<QString, QList<qint32>> Results;
    };
    QHash<QString, TEntry> FEntries;
    qsizetype FSize = 0;
};

class TBranchDb {
public:
    TBranchDb();
    ~TBranchDb();
    TBranchDb(const TBranchDb&) = delete;
    TBranchDb& operator=(const TBranchDb&) = delete;

    // Full path of "pelidor-db.json" (the folder of settings.ini).
    static QString FileName();

    // Every operation loads the file first when that has not happened yet. Branch
    // objects handed out stay owned by the database until their branch is deleted.
    int Count();
    TBranch* Find(qint32 AId);
    // Sorted by name ignoring ASCII case.
    QList<TBranch*> Children(qint32 AParentId);
    // "Top > Middle > Branch"; empty for an id that names no branch.
    QString PathText(qint32 AId);
    // A branch is inside itself.
    bool IsInside(qint32 AId, qint32 AAncestorId);
    int DescendantCount(qint32 AId);
    bool SiblingExists(qint32 AParentId, const QString& AName, qint32 AExceptId);
    int NameCount(const QString& AName);
    // Every name once (ignoring case in the user's locale), sorted in its collation.
    QStringList BranchNames();
    // All branches in the order they were made (file order).
    const std::vector<std::unique_ptr<TBranch>>& Branches();
    // The tree as it stands, with its index: the same copy until the next change of a
    // branch (tags and notes are not part of it).
    std::shared_ptr<const TBranchTree> Tree();

    // Changes; each saves before it returns. When saving fails the error reaches the
    // caller and the change stays in memory. Adding raises, and changes nothing, once
    // every id up to the largest qint32 has been given.
    qint32 AddBranch(qint32 AParentId, const QString& AName);
    // AParents[i] is the parent of ANames[i] (a missing entry means the top level).
    QList<qint32> AddBranches(const QList<qint32>& AParents, const QStringList& ANames);
    void RenameBranch(qint32 AId, const QString& ANewName);
    void DeleteBranch(qint32 AId);
    void DeleteBranches(const QList<qint32>& AIds);

    // Changes made after HoldSaves are kept in memory only, until SaveHeld hands them all
    // to the writer thread at once; a failed write is logged there, and the changes stay
    // in memory for the next save. SaveHeld writes nothing when no change was made, and
    // writes at once (raising as a change's own save would) while a file that could not
    // be read is still to be set aside.
    void HoldSaves();
    void SaveHeld();
    // Returns once the writer thread has written what it was given.
    void WaitForSaves();
    // How many times this database wrote its file.
    int WriteCount() const { return FWriteCount; }

    QString TagsOf(const QString& AAssetKey);
    void SetTags(const QString& AAssetKey, const QString& ATags);
    // Moves the tags of one key onto another, merged with what that key holds; saves and
    // returns true when something moved.
    bool MoveTags(const QString& AFromKey, const QString& AToKey);
    bool NoteOf(const QString& AAssetKey, TAssetNote& ANote);
    // Every branch-tags text and every local note by asset key. The copies share their
    // data with the database until either side changes (QMap::isSharedWith tells), and
    // may be read on another thread.
    QMap<QString, QString> AllTags();
    QMap<QString, TAssetNote> AllNotes();
    void SetNote(const QString& AAssetKey, const QStringList& ATags, const QString& ADescription);
    void RemoveNote(const QString& AAssetKey);

    // Placement (BranchTags.h): the ids of the branches a branch-tags text places a
    // computer with these variable values in, each once, in order of first finding.
    QList<qint32> Placements(const QString& ATags, const TBranchVarValues& AValues);
    // One tag in top-down form when that places the computer in the same branches; else
    // the tag unchanged.
    QString AsTopDown(const QString& ATag, const TBranchVarValues& AValues);
    // The number of asset keys whose branch-tags text uses the name.
    int CountTagsUsing(const QString& AName);
    // Follows a branch rename through every stored branch-tags text; saves.
    void RenameTagsEverywhere(const QString& AOld, const QString& ANew);
    // What a tag that places nowhere was meant to say (TagGuess.h); changes nothing.
    TTagGuess GuessTag(const QString& ATag, const TBranchVarValues& AValues);

private:
    void EnsureLoaded();
    void Load();
    // Writes the file now, or notes that it is due while saves are held.
    void Save();
    void WriteFile();
    // What the file holds, as a copy that the writer thread may read.
    struct TContents {
        std::vector<TBranch> Branches;
        QMap<QString, QString> Tags;
        QMap<QString, TAssetNote> Notes;
        qint64 NextId = 1;
    };
    TContents Contents() const;
    static QByteArray FileBytes(const TContents& contents);
    void Clear();
    void ReadObject(const JsonValue& root);
    TBranch* FindBranch(qint32 id) const;
    bool BranchInside(const TBranch* branch, qint32 ancestorId) const;
    void RemoveInside(const QList<qint32>& ancestorIds);

    // Index of the branch list: made again after a change, extended by appends while no
    // one else holds it.
    void Changed();
    const TBranchTree& Index() const;
    std::vector<std::unique_ptr<TBranch>> FBranches;
    QMap<QString, QString> FTags;
    QMap<QString, TAssetNote> FNotes;
    qint64 FNextId = 1;  // past the largest qint32 once every id was given
    bool FLoaded = false;
    // The file exists but could not be read; FSetAside tells whether a ".bad" copy of it
    // was made. Until both are settled the file is not written over.
    bool FLoadFailed = false;
    bool FSetAside = false;
    bool FHoldSaves = false;
    bool FSaveHeld = false;  // a change was made while saves were held
    std::atomic<int> FWriteCount = 0;
    TQueuedSave FWriter;

    mutable std::shared_ptr<TBranchTree> FTree;
    mutable TPlacementMemo FPlacementMemo;
};

// The program's one branch database.
TBranchDb& BranchDb();

// Text merges, each with what the target already holds first and what comes in second.
// Items trimmed; empty items and items equal to an earlier one (ignoring case in the
// user's locale) dropped; first-met form and order kept.
QStringList MergeKeyLists(const QStringList& AFirst, const QStringList& ASecond);
// Two branch-tags texts as one, always trimmed.
QString MergeTagText(const QString& AExisting, const QString& AAdded);
// Two descriptions as one, an empty line between them.
QString MergeNoteText(const QString& AExisting, const QString& AAdded);

namespace testing {
// Replaces the branch database by a fresh, unloaded one; only tests call this.
void ResetBranchDb();
}

}  // namespace pelidor
