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

#include "platform/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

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
    bool HasData() const { return FData != nullptr; }
    // The "computers" array of the current list; nullptr without a list or that member.
    JsonValue* Computers();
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

    bool IsFavorite(const JsonValue* AComputer);
    bool IsFavorite(int AId);
    void SetFavorite(int AId, bool AValue);
    // The number of computers in the list that are favourites.
    int FavoriteCount();

    // Handles start at 1 and are never given twice.
    int Subscribe(TStoreListener AListener);
    void Unsubscribe(int AHandle);

private:
    void LoadFavorites();
    void SaveFavorites();
    int FavoriteIndex(const QString& key) const;
    bool AddFavorite(const QString& key);
    void NotifyListeners(int id);
    void CarryOldKeys(JsonValue& record);
    void ApplyOwnData(JsonValue& record);

    std::unique_ptr<JsonValue> FData;
    std::map<int, TStoreListener> FListeners;
    int FNextHandle = 0;
    QStringList FFavorites;  // sorted ignoring ASCII case, no repeats
    bool FFavoritesLoaded = false;
    bool FFavoritesUnread = false;    // the file exists but could not be read
    bool FFavoritesSetAside = false;  // ... and a ".bad" copy of it was made
    QList<TCarriedNote> FCarried;
};

// The program's one computer store.
TComputerStore& ComputerStore();

namespace testing {
// Replaces the computer store by a fresh one; only tests call this.
void ResetComputerStore();
}

}  // namespace pelidor
