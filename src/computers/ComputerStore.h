#pragma once
// The one computer list of the program. The main window hands every fresh list to
// Replace; on the way in the store applies the stored ScreenConnect machines, the
// branch-tags text and the local notes of computers the RMM does not know, and moves
// what was kept under a computer's older keys to its current key. Pages find records
// here, mark favourites, save local notes and branch tags, and subscribe to changes.
//
// Favourites live in "favorites.json" beside settings.ini: {"asset_keys": [...]}
// (compact JSON, UTF-8 with a byte-order mark). An older file may hold "syncro_ids".
// A favourites file that cannot be read is copied to "favorites.json.bad" before the
// next change writes a new one.
//
// UI thread only; there is no lock. Listeners are called inside the operation that
// changed the store; a listener that raises ends the pass and the error reaches the
// caller.
//
// A large list is made ready off the UI thread in three steps: TakeSnapshot (UI thread)
// copies what Replace reads besides the list; PrepareList (any thread) applies the
// ScreenConnect machines and the own data to the list and builds the search filter a
// page keeps; Adopt (UI thread) swaps the result in and notifies, as Replace would. The
// records leave PrepareList as Replace would leave them: computers whose older keys move
// something are carried on the snapshot's copies, in list order, and the moves are noted
// (TOwnDataChange); Adopt makes the noted moves in the branch database, the favourites and
// the carried notes, and reads no record; the branch database and the favourites are each
// written once with all of a list's moves (as they are by Replace), off the UI thread
// (QueuedSave.h): a failure is logged and the next save writes the moves again, and the
// store and the database wait for their writes before they go. Marking a favourite
// writes the file before it returns. Adopt refuses a list whose snapshot no longer
// matches the store (a branch tag, note, favourite or ScreenConnect machine changed
// meanwhile); prepare it again from a fresh snapshot.
//
// BranchesChanged reads every record's branch tags again and notifies with 0 but keeps the
// list (ListSerial stays): nothing else of a record changes. Only the records whose text
// differs are written, and while the listeners hear it BranchTagsChangedAt names them, so
// that a page keeps what it made of the list and follows those records alone. It looks
// only at the records whose asset key's tags differ from those the records were given
// (a list prepared off the UI thread comes with its records' keys indexed; a record's key
// never changes while its list is shown), and walks every record where it cannot tell.

#include "computers/BranchDb.h"
#include "computers/ComputerFilter.h"
#include "computers/QueuedSave.h"
#include "computers/SortKeys.h"
#include "core/Settings.h"
#include "platform/Json.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pelidor {

// Called with the id of the computer that changed; 0 means the whole list changed.
using TStoreListener = std::function<void(int)>;

// A local note moved onto a computer that gained an RMM id; the main window saves it
// as the computer's notes and then calls CarriedNotesSaved(FromKey).
struct TCarriedNote {
    int Id = 0;           // the computer id
    QString FromKey;      // the older asset key the note was kept under
    QStringList Tags;     // merged tags
    QString Description;  // merged description
};

// What Replace reads besides the list, as copies that another thread may read.
struct TListSnapshot {
    QMap<QString, QString> BranchTags;
    QMap<QString, TAssetNote> Notes;
    QStringList Favorites;
    bool HasMachines = false;  // stored ScreenConnect machines exist
    JsonValue Machines;        // a copy of them
    JsonValue Links;           // a copy of the ScreenConnect links
    // The search filter to build with the list: the areas and the chip kinds whose
    // values are taken at once; Health stands for the registered health settings.
    bool BuildFilter = false;
    TSearchAreas Areas;
    QList<TFilterKind> ChipKinds;
    std::optional<TAppSettings> Health;
    // The columns to make sort keys for besides name and customer.
    std::shared_ptr<const TSortColumns> SortColumns;
};

// A change to the store's own data that carrying a computer's older keys makes: noted by
// PrepareList on the snapshot's copies, made by Adopt.
struct TOwnDataChange {
    enum TKind { MoveTags, MoveFavorite, SetNote, RemoveNote, CarryNote };
    TKind Kind = MoveTags;
    QString From, To;  // the older key and the current one; To alone for SetNote and RemoveNote
    QStringList Tags;
    QString Description;
    int Id = 0;  // CarryNote: the computer id
};

// A list made ready by PrepareList. One that goes without being adopted is freed on the
// thread pool, which then gives the memory back to the system.
struct TPreparedList {
    TPreparedList() = default;
    TPreparedList(TPreparedList&&) noexcept = default;
    TPreparedList& operator=(TPreparedList&&) noexcept = default;
    ~TPreparedList();

    std::unique_ptr<JsonValue> Data;
    TListSnapshot Snapshot;
    JsonValue Machines;               // the snapshot's machines as matched with the list
    bool FromSource = false;          // the list carries ScreenConnect data itself
    std::vector<TOwnDataChange> Changes;  // what Adopt makes in the own data, in order
    std::optional<TComputerFilter> Filter;
    std::unique_ptr<TListSortKeys> SortKeys;
    // The hash of each object record's asset key with its list index, by hash.
    std::vector<std::pair<size_t, int>> KeyIndex;
    bool KeyIndexed = false;
};

// A list made current, as the store counts them.
struct TListId {
    const JsonValue* Data = nullptr;
    quint64 Serial = 0;
    friend bool operator==(const TListId&, const TListId&) = default;
};

class TComputerStore {
public:
    TComputerStore();
    ~TComputerStore();
    TComputerStore(const TComputerStore&) = delete;
    TComputerStore& operator=(const TComputerStore&) = delete;

    // Full path of "favorites.json".
    static QString FavoritesFileName();
    // The favourite key of a computer: its asset key.
    static QString FavoriteKeyOf(const JsonValue& AComputer);

    // Takes the list object and makes it the current list. Records obtained earlier
    // must not be used afterwards.
    void Replace(JsonValue AData);

    // UI thread: what PrepareList needs besides the list.
    TListSnapshot TakeSnapshot();
    // Any thread: the list with the snapshot applied, as Replace would leave it.
    static TPreparedList PrepareList(JsonValue AData, TListSnapshot ASnapshot);
    // UI thread: makes the prepared list the current one and notifies with 0; false
    // (nothing changed) when the snapshot is out of date.
    bool Adopt(TPreparedList& AList);
    // Whether a list made from the same answer as the current one would come out as it:
    // the current list was adopted (not replaced since) and the prepared list's snapshot
    // holds what that list's did. The caller knows that the answers are the same.
    bool SameAsShown(const TPreparedList& AList) const;
    // During Adopt's notification: the filter built with the list, when it was built for
    // these records and areas; empty otherwise or once taken.
    std::optional<TComputerFilter> TakePreparedFilter(const JsonValue* AComputers, TSearchAreas AAreas);
    bool HasData() const { return FData != nullptr; }
    // Counts the lists made current (Replace, Adopt): records obtained under one number
    // are valid while it stays.
    quint64 ListSerial() const { return FListSerial; }
    // The "computers" array of the current list; nullptr without a list or that member.
    JsonValue* Computers();
    // What names the current list to a page that keeps things made of it: a list freed and
    // another made at the same address still differ.
    TListId CurrentList() { return {Computers(), FListSerial}; }
    // The sort keys of the current list: those made with it off the UI thread, or made
    // here for a list that came without them; columns registered since are added. They
    // follow a computer that changed (ComputerChanged, notes, branch tags, favourites);
    // after branch tags read again (BranchesChanged), only the records that a registered
    // column reads otherwise now (names and customers stay).
    const TListSortKeys& SortKeys();
    // The first record whose "id" reads as AId; nullptr for 0 or an unknown id.
    JsonValue* Find(int AId);

    // Writes "tags" and "description" into the record and notifies; stores nothing.
    void ApplyNotes(int AId, const QStringList& ATags, const QString& ADescription);
    // Stores the note in the branch database under the computer's key, then ApplyNotes.
    void SaveLocalNotes(int AId, const QStringList& ATags, const QString& ADescription);
    // The notes carried during the last Replace; the list is emptied.
    QList<TCarriedNote> TakeCarriedNotes();
    // The carried note was saved at its new place: the local one under AFromKey goes.
    void CarriedNotesSaved(const QString& AFromKey);
    void ComputerChanged(int AId);
    void SetBranchTags(int AId, const QString& ATags);
    // Every record takes its branch-tags text again; notifies with 0.
    void BranchesChanged();
    // During BranchesChanged's notice: the list indexes of the records whose branch-tags
    // text changed, ascending; nullptr at any other time.
    const std::vector<int>* BranchTagsChangedAt() const { return FTagsChangedAt; }

    bool IsFavorite(const JsonValue* AComputer);
    bool IsFavorite(int AId);
    void SetFavorite(int AId, bool AValue);
    // The number of computers in the list that are favourites.
    int FavoriteCount();
    // Returns once the favourites and the branch database written off the UI thread are
    // on disk.
    void WaitForSaves();

    // Handles start at 1 and are never given twice.
    int Subscribe(TStoreListener AListener);
    void Unsubscribe(int AHandle);

private:
    void LoadFavorites();
    QByteArray FavoritesBytes() const;
    // Writes the favourites now; raises when it cannot.
    void SaveFavorites();
    // Hands the favourites to the writer thread (a file still to be set aside: at once).
    void QueueFavorites();
    int FavoriteIndex(const QString& key) const;
    bool AddFavorite(const QString& key);
    void NotifyListeners(int id);
    class TLiveOwnData;
    class THeldSaves;
    // The own data as Replace changes it and Adopt makes the noted changes.
    void MakeOwnDataChange(const TOwnDataChange& change);

    std::unique_ptr<JsonValue> FData;
    quint64 FListSerial = 0;
    std::map<int, TStoreListener> FListeners;
    int FNextHandle = 0;
    QStringList FFavorites;  // sorted ignoring ASCII case, no repeats
    bool FFavoritesLoaded = false;
    bool FFavoritesUnread = false;    // the file exists but could not be read
    bool FFavoritesSetAside = false;  // ... and a ".bad" copy of it was made
    bool FHoldFavoriteSaves = false;  // a list's own-data changes are being made (THeldSaves)
    bool FFavoritesDue = false;       // ... and a favourite moved meanwhile
    TQueuedSave FFavoritesWriter;
    QList<TCarriedNote> FCarried;
    std::optional<TListSnapshot> FShownSnapshot;  // the snapshot of the list adopted last
    std::optional<TComputerFilter> FPreparedFilter;
    TSearchAreas FPreparedAreas;
    std::unique_ptr<TListSortKeys> FSortKeys;  // of FData; made when first asked for
    const std::vector<int>* FTagsChangedAt = nullptr;
    // What BranchesChanged compares with: the tags the records were given and the keys whose
    // records may hold others (moved while the list was prepared), with the records' keys
    // indexed (TPreparedList::KeyIndex); FTagsKnown is false where the records were given
    // tags another way (Replace), until a pass over every record.
    bool FTagsKnown = false;
    QMap<QString, QString> FGivenTags;
    QStringList FTagKeysUnsure;
    std::vector<std::pair<size_t, int>> FKeyIndex;
};

// The program's one computer store.
TComputerStore& ComputerStore();

// Runs release, which lets go of what a list left (its records, or what a page made of
// them), on the thread pool: a large list takes a while to free. While the pages settle on
// a list the store made current (its predecessor waits to be freed, TSettledReleases), a
// release called on the UI thread waits with it, so that the heap is not freed into while
// the UI thread allocates for the new list; otherwise it goes to the pool at once. While the
// application goes, it runs here.
void FreeOnPool(std::function<void()> release);

// Runs release, which lets go of a list the store no longer shows, on the pool once the UI
// thread has settled on the list that came in (called on the UI thread; else FreeOnPool).
void FreeListWhenSettled(std::function<void()> release);

// Releases put off until the UI thread has settled: kQuietMs after the last one came with no
// work left on the thread pool (a page's part of the new list may still be on its way), or
// kLongestWaitMs after the first, whichever is first. Then one pool task runs them in order
// and gives the free memory back to the system. UI thread only; releases still waiting when
// the object goes (with the application) run in place.
class TSettledReleases final : public QObject {
public:
    static constexpr int kQuietMs = 150;
    static constexpr int kLongestWaitMs = 2000;

    explicit TSettledReleases(QObject* parent = nullptr);
    ~TSettledReleases() override;
    void Add(std::function<void()> release);
    // The releases not yet handed to the pool.
    size_t Waiting() const { return FWaiting.size(); }

private:
    void CheckSettled();
    std::vector<std::function<void()>> FWaiting;
    QTimer FQuiet;
    QElapsedTimer FSinceFirst;
};

// Frees a list's records a slice at a time, pausing between slices so that a thread
// waiting for the heap (the UI thread) is not kept out for long. Any thread.
void FreeListInSlices(std::unique_ptr<JsonValue> data);

namespace testing {
// Replaces the computer store by a fresh one; only tests call this.
void ResetComputerStore();
// The program's settled releases (made on first use).
TSettledReleases& SettledReleases();
}

}  // namespace pelidor
