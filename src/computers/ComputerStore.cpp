#include "computers/ComputerStore.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include "computers/AssetKey.h"
#include "computers/BranchDb.h"
#include "computers/HealthFindings.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "platform/Errors.h"
#include "platform/HeapTrim.h"
#include "sources/ComputerRecord.h"
#include "sources/ScreenConnectRows.h"
#include "sources/ScreenConnectStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

namespace pelidor {

namespace {

// How long after a new list is shown the free memory is given back once more.
constexpr int kSettledTrimMs = 3000;

// A list's records are freed this long at a time, with a pause between, during which a
// thread that waits for the heap gets it.
constexpr qint64 kFreeSliceNs = 2000000;
constexpr std::chrono::microseconds kFreePause{500};

// How many records whose branch tags changed the sort keys follow one by one (each costs
// a pass over the list).
constexpr size_t kKeysFollowedOneByOne = 8;

// What the registered sort columns read of a record.
using TSortValue = std::pair<QString, qint64>;
std::vector<TSortValue> SortValuesOf(const JsonValue& record, const TSortColumns* columns)
{
    std::vector<TSortValue> values;
    if (columns)
        for (const TSortColumn& column : *columns)
            values.emplace_back(column.Text ? column.Text(record) : QString(), column.Number ? column.Number(record) : 0);
    return values;
}

size_t KeyHash(const QString& key)
{
    return size_t(qHash(key));
}

void SortKeyIndex(std::vector<std::pair<size_t, int>>& index)
{
    std::sort(index.begin(), index.end());
}

// The list indexes that the index holds under the key's hash (a few may be another key's).
void IndexesOfKey(const std::vector<std::pair<size_t, int>>& index, const QString& key, std::vector<int>& out)
{
    const size_t hash = KeyHash(key);
    auto it = std::lower_bound(index.cbegin(), index.cend(), std::pair<size_t, int>{hash, -1});
    for (; it != index.cend() && it->first == hash; ++it)
        out.push_back(it->second);
}

// Every key whose tags differ between the two maps.
QStringList KeysWithOtherTags(const QMap<QString, QString>& a, const QMap<QString, QString>& b)
{
    QStringList keys;
    if (a.isSharedWith(b))
        return keys;
    auto i = a.cbegin();
    auto j = b.cbegin();
    while (i != a.cend() || j != b.cend()) {
        if (j == b.cend() || (i != a.cend() && i.key() < j.key())) {
            keys << i.key();
            ++i;
        } else if (i == a.cend() || j.key() < i.key()) {
            keys << j.key();
            ++j;
        } else {
            if (i.value() != j.value())
                keys << i.key();
            ++i;
            ++j;
        }
    }
    return keys;
}

// The trimmed, non-empty texts of the record's "tags".
QStringList RecordTagsOf(const JsonValue& record)
{
    QStringList tags;
    if (const JsonValue* list = JArr(record, u"tags"))
        for (int i = 0; i < list->Count(); ++i) {
            const QString tag = TrimText(list->At(i).Text());
            if (!tag.isEmpty())
                tags.append(tag);
        }
    return tags;
}

void SetRecordNotes(JsonValue& record, const QStringList& tags, const QString& description)
{
    JsonValue list = JsonValue::Array();
    for (const QString& tag : tags)
        list.Append(JsonValue::String(tag));
    ReplaceMember(record, QStringLiteral("tags"), std::move(list));
    ReplaceMember(record, QStringLiteral("description"), JsonValue::String(description));
}



// The index of the key in favourites sorted ignoring ASCII case; -1 when it is not there.
int FavoriteIndexIn(const QStringList& favorites, const QString& key)
{
    const auto it = std::lower_bound(favorites.cbegin(), favorites.cend(), key,
                                     [](const QString& a, const QString& b) { return CompareTextAscii(a, b) < 0; });
    if (it != favorites.cend() && CompareTextAscii(*it, key) == 0)
        return int(it - favorites.cbegin());
    return -1;
}

// Adds the key in its sorted place unless it is there; false when it was.
bool AddFavoriteTo(QStringList& favorites, const QString& key)
{
    const auto it = std::lower_bound(favorites.begin(), favorites.end(), key,
                                     [](const QString& a, const QString& b) { return CompareTextAscii(a, b) < 0; });
    if (it != favorites.end() && CompareTextAscii(*it, key) == 0)
        return false;
    favorites.insert(it, key);
    return true;
}

// What carrying older keys and applying the own data read, and where the changes go: the
// live branch database and favourites, or the copies of a snapshot.
class TOwnData {
public:
    virtual ~TOwnData() = default;
    virtual bool HasTags(const QString& key) = 0;
    virtual QString TagsOf(const QString& key) = 0;
    virtual bool NoteOf(const QString& key, TAssetNote& note) = 0;
    virtual bool IsFavorite(const QString& key) = 0;
    virtual void Make(const TOwnDataChange& change) = 0;
};

// The snapshot's copies, changed as the live data would be; every change is noted for Adopt.
class TSnapshotOwnData final : public TOwnData {
public:
    TSnapshotOwnData(const TListSnapshot& snapshot, std::vector<TOwnDataChange>& changes)
        : FTags(snapshot.BranchTags), FNotes(snapshot.Notes), FFavorites(snapshot.Favorites), FChanges(changes)
    {
    }
    bool HasTags(const QString& key) override { return FTags.contains(key); }
    QString TagsOf(const QString& key) override { return FTags.value(key); }
    bool NoteOf(const QString& key, TAssetNote& note) override
    {
        const auto it = FNotes.constFind(key);
        note = it == FNotes.cend() ? TAssetNote() : it.value();
        return it != FNotes.cend();
    }
    bool IsFavorite(const QString& key) override { return FavoriteIndexIn(FFavorites, key) >= 0; }
    void Make(const TOwnDataChange& change) override
    {
        switch (change.Kind) {
        case TOwnDataChange::MoveTags: {
            // As TBranchDb::MoveTags.
            const QString moved = FTags.take(change.From);
            if (!TrimText(moved).isEmpty())
                FTags.insert(change.To, MergeTagText(FTags.value(change.To), moved));
            break;
        }
        case TOwnDataChange::MoveFavorite:
            FFavorites.removeAt(FavoriteIndexIn(FFavorites, change.From));
            AddFavoriteTo(FFavorites, change.To);
            break;
        case TOwnDataChange::SetNote: {
            // As TBranchDb::SetNote.
            TAssetNote note;
            note.Tags = MergeKeyLists(change.Tags, {});
            note.Description = TrimText(change.Description);
            if (note.Tags.isEmpty() && note.Description.isEmpty())
                FNotes.remove(change.To);
            else
                FNotes.insert(change.To, note);
            break;
        }
        case TOwnDataChange::RemoveNote: FNotes.remove(change.To); break;
        case TOwnDataChange::CarryNote: break;
        }
        FChanges.push_back(change);
    }

private:
    QMap<QString, QString> FTags;
    QMap<QString, TAssetNote> FNotes;
    QStringList FFavorites;
    std::vector<TOwnDataChange>& FChanges;
};

// Moves what was kept under the record's older keys to its current key: branch tags, a
// favourite, and a local note (merged into the record of a computer with an RMM id, whose
// local note stays until the carried one is saved; merged into the current key's note
// otherwise).
void CarryOldKeys(JsonValue& record, TOwnData& own)
{
    const QString key = AssetKeyOf(record);
    for (const QString& old : ExtraAssetKeys(record)) {
        if (old != key && own.HasTags(old))
            own.Make({TOwnDataChange::MoveTags, old, key, {}, {}, 0});
        if (own.IsFavorite(old))
            own.Make({TOwnDataChange::MoveFavorite, old, key, {}, {}, 0});
        TAssetNote note;
        if (!own.NoteOf(old, note))
            continue;
        if (HasSyncroId(record)) {
            const QStringList tags = MergeKeyLists(RecordTagsOf(record), note.Tags);
            const QString description = MergeNoteText(JStr(record, u"description"), note.Description);
            SetRecordNotes(record, tags, description);
            own.Make({TOwnDataChange::CarryNote, old, key, tags, description, JInt(record, u"id")});
        } else {
            TAssetNote current;
            own.NoteOf(key, current);
            own.Make({TOwnDataChange::SetNote, {}, key, MergeKeyLists(current.Tags, note.Tags),
                      MergeNoteText(current.Description, note.Description), 0});
            own.Make({TOwnDataChange::RemoveNote, {}, old, {}, {}, 0});
        }
    }
}

// The record's older keys carried, then its branch tags and (without an RMM id, whose
// computers keep the tags and description their source sent) its local note.
void ApplyOwnData(JsonValue& record, TOwnData& own)
{
    CarryOldKeys(record, own);
    const QString key = AssetKeyOf(record);
    ReplaceMember(record, QStringLiteral("branch_tags"), JsonValue::String(own.TagsOf(key)));
    if (HasSyncroId(record))
        return;
    TAssetNote note;
    own.NoteOf(key, note);
    SetRecordNotes(record, note.Tags, note.Description);
}

// Writes the favourites file whole (making its folder); raises when it cannot.
void WriteFavoritesFile(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    QString reason;
    if (!QDir().mkpath(folder))
        reason = QStringLiteral("its folder %1 could not be made").arg(QDir::toNativeSeparators(folder));
    else if (SaveFileSafely(path, bytes, &reason))
        return;
    throw EFileError(QStringLiteral("Could not write %1 (%2).").arg(QDir::toNativeSeparators(path), reason));
}

void LogOwnDataError(const std::exception& e)
{
    WriteLog(QStringLiteral("Our own data of a computer: ") + ExceptionClassName(e) + QStringLiteral(": ")
             + ExceptionMessage(e));
}

// Makes the cells of each chip kind at once: a match with one active chip of the kind
// takes every record's values of that kind.
void MakeChipCells(TComputerFilter& filter, const QList<TFilterKind>& kinds)
{
    if (filter.Count() == 0)
        return;
    for (const TFilterKind kind : kinds) {
        TFilterChip chip;
        chip.Kind = kind;
        chip.Active = true;
        filter.Matches(0, TSearchQuery(), {chip});
    }
}

std::unique_ptr<TComputerStore>& Instance()
{
    static std::unique_ptr<TComputerStore> store = std::make_unique<TComputerStore>();
    return store;
}

}  // namespace

// The live branch database and favourites; changes are made at once.
class TComputerStore::TLiveOwnData final : public TOwnData {
public:
    explicit TLiveOwnData(TComputerStore& store) : FStore(store) {}
    bool HasTags(const QString& key) override { return BranchDb().AllTags().contains(key); }
    QString TagsOf(const QString& key) override { return BranchDb().TagsOf(key); }
    bool NoteOf(const QString& key, TAssetNote& note) override { return BranchDb().NoteOf(key, note); }
    bool IsFavorite(const QString& key) override
    {
        FStore.LoadFavorites();
        return FStore.FavoriteIndex(key) >= 0;
    }
    void Make(const TOwnDataChange& change) override { FStore.MakeOwnDataChange(change); }

private:
    TComputerStore& FStore;
};

// While a list's own-data changes are made, the branch database and the favourites hold
// their saves; each file is then handed to its writer thread once with all of them. A
// save that fails (there, or here where an unread file is still to be set aside) is
// logged, and its changes stay in memory for the next save.
class TComputerStore::THeldSaves {
public:
    explicit THeldSaves(TComputerStore& store) : FStore(store)
    {
        BranchDb().HoldSaves();
        FStore.FHoldFavoriteSaves = true;
    }
    ~THeldSaves()
    {
        FStore.FHoldFavoriteSaves = false;
        try {
            BranchDb().SaveHeld();
        } catch (const std::exception& e) {
            LogOwnDataError(e);
        }
        try {
            if (std::exchange(FStore.FFavoritesDue, false))
                FStore.QueueFavorites();
        } catch (const std::exception& e) {
            LogOwnDataError(e);
        }
    }
    THeldSaves(const THeldSaves&) = delete;
    THeldSaves& operator=(const THeldSaves&) = delete;

private:
    TComputerStore& FStore;
};

TComputerStore::TComputerStore() : FFavoritesWriter(QStringLiteral("the favourites")) {}

TComputerStore::~TComputerStore()
{
    FFavoritesWriter.Wait();
}

QString TComputerStore::FavoritesFileName()
{
    return QFileInfo(TAppSettings::FileName()).absolutePath() + QStringLiteral("/favorites.json");
}

QString TComputerStore::FavoriteKeyOf(const JsonValue& AComputer)
{
    return AssetKeyOf(AComputer);
}

// ---- the list ----------------------------------------------------------------

namespace {
// One count for every store, so that a fresh store never repeats a number.
quint64 NextListSerial()
{
    static quint64 last = 0;
    return ++last;
}
}  // namespace

void TComputerStore::Replace(JsonValue AData)
{
    FShownSnapshot.reset();
    FSortKeys.reset();
    FTagsKnown = false;
    FKeyIndex.clear();
    FData = std::make_unique<JsonValue>(std::move(AData));
    FListSerial = NextListSerial();
    FCarried.clear();
    JsonValue* computers = Computers();
    try {
        ApplyScreenConnectStore(computers);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Matching ScreenConnect machines: ") + ExceptionMessage(e));
    }
    TLiveOwnData own(*this);
    if (computers) {
        const THeldSaves saves(*this);
        for (int i = 0; i < computers->Count(); ++i) {
            JsonValue& record = computers->At(i);
            if (!record.IsObject())
                continue;
            try {
                ApplyOwnData(record, own);
            } catch (const std::exception& e) {
                LogOwnDataError(e);
            }
        }
    }
    FTagsChangedAt = nullptr;  // a list swapped while branch tags were told of is a new list
    NotifyListeners(0);
}

TPreparedList::~TPreparedList()
{
    if (!Data && !Filter && !SortKeys)
        return;
    // While the application object goes (a queued answer dropped with its event queue),
    // the shared pool may be gone already: the list is freed here.
    if (QCoreApplication::closingDown())
        return;
    auto data = std::make_shared<std::unique_ptr<JsonValue>>(std::move(Data));
    auto filter = std::make_shared<std::optional<TComputerFilter>>(std::move(Filter));
    auto keys = std::make_shared<std::unique_ptr<TListSortKeys>>(std::move(SortKeys));
    FreeListWhenSettled([data, filter, keys] {
        keys->reset();
        filter->reset();
        FreeListInSlices(std::move(*data));
    });
}

TListSnapshot TComputerStore::TakeSnapshot()
{
    TListSnapshot snapshot;
    snapshot.BranchTags = BranchDb().AllTags();
    snapshot.Notes = BranchDb().AllNotes();
    LoadFavorites();
    snapshot.Favorites = FFavorites;
    LoadScreenConnectLinks();
    snapshot.Links = ScreenConnectLinks();
    if (const JsonValue* machines = StoredScreenConnectMachines()) {
        snapshot.HasMachines = true;
        snapshot.Machines = *machines;
    }
    snapshot.SortColumns = ListSortColumns();
    return snapshot;
}

TPreparedList TComputerStore::PrepareList(JsonValue AData, TListSnapshot ASnapshot)
{
    TPreparedList list;
    list.Data = std::make_unique<JsonValue>(std::move(AData));
    list.Snapshot = std::move(ASnapshot);
    const TListSnapshot& snapshot = list.Snapshot;
    JsonValue* computers = ComputersOf(*list.Data);
    list.Machines = snapshot.Machines;
    try {
        list.FromSource =
            ApplyScreenConnectMachines(computers, snapshot.HasMachines ? &list.Machines : nullptr, &snapshot.Links);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Matching ScreenConnect machines: ") + ExceptionMessage(e));
    }

    // In list order, as Replace: a computer's older keys may move what a later one reads.
    TSnapshotOwnData own(snapshot, list.Changes);
    const int count = computers && computers->IsArray() ? computers->Count() : 0;
    for (int i = 0; i < count; ++i) {
        JsonValue& record = computers->At(i);
        if (!record.IsObject())
            continue;
        try {
            ApplyOwnData(record, own);
        } catch (const std::exception& e) {
            LogOwnDataError(e);
        }
        // Members added to a record as it was read grew its storage to twice its members.
        record.Squeeze();
        list.KeyIndex.emplace_back(KeyHash(AssetKeyOf(record)), i);
    }
    SortKeyIndex(list.KeyIndex);
    list.KeyIndexed = true;

    if (snapshot.BuildFilter) {
        // The Problem chips' findings read the settings copied with the snapshot.
        const THealthSettingsScope health(snapshot.Health ? &*snapshot.Health : nullptr);
        list.Filter.emplace();
        list.Filter->Build(computers, snapshot.Areas);
        MakeChipCells(*list.Filter, snapshot.ChipKinds);
    }
    list.SortKeys = std::make_unique<TListSortKeys>();
    list.SortKeys->Build(computers, snapshot.SortColumns ? *snapshot.SortColumns : TSortColumns());
    return list;
}

bool TComputerStore::Adopt(TPreparedList& AList)
{
    const TListSnapshot& snapshot = AList.Snapshot;
    LoadFavorites();
    JsonValue* machines = StoredScreenConnectMachines();
    LoadScreenConnectLinks();
    if (!snapshot.BranchTags.isSharedWith(BranchDb().AllTags()) || !snapshot.Notes.isSharedWith(BranchDb().AllNotes())
        || !snapshot.Favorites.isSharedWith(FFavorites) || snapshot.HasMachines != (machines != nullptr)
        || (machines && !(*machines == snapshot.Machines)) || !(ScreenConnectLinks() == snapshot.Links))
        return false;

    auto old = std::make_shared<std::unique_ptr<JsonValue>>(std::move(FData));
    std::shared_ptr<TListSortKeys> oldKeys(FSortKeys.release());
    FData = std::move(AList.Data);
    FSortKeys = std::move(AList.SortKeys);
    FShownSnapshot = std::move(AList.Snapshot);
    FListSerial = NextListSerial();
    FCarried.clear();
    if (machines)
        *machines = std::move(AList.Machines);
    SetScreenConnectFromSource(AList.FromSource);
    // The records are final; the own data takes the moves that carrying older keys made.
    {
        const THeldSaves saves(*this);
        for (const TOwnDataChange& change : AList.Changes)
            try {
                MakeOwnDataChange(change);
            } catch (const std::exception& e) {
                LogOwnDataError(e);
            }
    }
    // The records hold the tags of now, but where tags moved between keys a record may hold
    // what its key had before the move.
    FTagsKnown = AList.KeyIndexed;
    FGivenTags = BranchDb().AllTags();
    FTagKeysUnsure.clear();
    for (const TOwnDataChange& change : AList.Changes)
        if (change.Kind == TOwnDataChange::MoveTags)
            FTagKeysUnsure << change.From << change.To;
    std::vector<std::pair<size_t, int>> oldIndex = std::exchange(FKeyIndex, std::move(AList.KeyIndex));
    AList.KeyIndex.clear();
    FPreparedFilter = std::move(AList.Filter);
    FPreparedAreas = FShownSnapshot->Areas;
    AList.Filter.reset();
    FTagsChangedAt = nullptr;
    // A large list takes a while to free: the pool does it once the pages have settled on
    // the new list, and then gives the memory that reading and preparing the lists left free
    // back to the system. What the pages let go of while they hear of the new list waits
    // with it.
    auto oldIndexHeld = std::make_shared<std::vector<std::pair<size_t, int>>>(std::move(oldIndex));
    FreeListWhenSettled([old = std::move(old), oldKeys = std::move(oldKeys), oldIndexHeld = std::move(oldIndexHeld)]() mutable {
        *oldIndexHeld = {};
        oldKeys.reset();
        FreeListInSlices(std::move(*old));
    });
    try {
        NotifyListeners(0);
    } catch (...) {
        FPreparedFilter.reset();
        throw;
    }
    FPreparedFilter.reset();
    // The pages let go of what they made of the old list while they show the new one, some
    // a little later than this: the free memory is given back once more after that. Giving
    // it back holds the heap for milliseconds, so it too waits until the UI thread settled
    // (a timer that fell due while the UI thread was busy fires as its work goes on).
    QTimer::singleShot(kSettledTrimMs, QCoreApplication::instance(), [] { FreeListWhenSettled([] {}); });
    return true;
}

bool TComputerStore::SameAsShown(const TPreparedList& AList) const
{
    if (!FShownSnapshot || !FData)
        return false;
    const TListSnapshot& shown = *FShownSnapshot;
    const TListSnapshot& snapshot = AList.Snapshot;
    return snapshot.BranchTags.isSharedWith(shown.BranchTags) && snapshot.Notes.isSharedWith(shown.Notes)
           && snapshot.Favorites.isSharedWith(shown.Favorites) && snapshot.HasMachines == shown.HasMachines
           && snapshot.Machines == shown.Machines && snapshot.Links == shown.Links;
}

std::optional<TComputerFilter> TComputerStore::TakePreparedFilter(const JsonValue* AComputers, TSearchAreas AAreas)
{
    std::optional<TComputerFilter> filter;
    if (FPreparedFilter && AComputers && AComputers == Computers() && FPreparedAreas == AAreas)
        filter.swap(FPreparedFilter);
    FPreparedFilter.reset();
    return filter;
}

const TListSortKeys& TComputerStore::SortKeys()
{
    JsonValue* computers = Computers();
    if (!FSortKeys || FSortKeys->Count() != (computers ? computers->Count() : 0)) {
        FSortKeys = std::make_unique<TListSortKeys>();
        FSortKeys->Build(computers, {});
    }
    if (const std::shared_ptr<const TSortColumns> columns = ListSortColumns())
        for (const TSortColumn& column : *columns)
            FSortKeys->AddColumn(computers, column);
    return *FSortKeys;
}

JsonValue* TComputerStore::Computers()
{
    return FData ? ComputersOf(*FData) : nullptr;
}

JsonValue* TComputerStore::Find(int AId)
{
    if (AId == 0)
        return nullptr;
    JsonValue* computers = Computers();
    if (!computers)
        return nullptr;
    for (int i = 0; i < computers->Count(); ++i) {
        JsonValue& record = computers->At(i);
        if (record.IsObject() && JInt(record, u"id") == AId)
            return &record;
    }
    return nullptr;
}

void TComputerStore::MakeOwnDataChange(const TOwnDataChange& change)
{
    switch (change.Kind) {
    case TOwnDataChange::MoveTags:
        if (BranchDb().MoveTags(change.From, change.To))
            WriteLog(QStringLiteral("Moved branch tags of ") + change.From + QStringLiteral(" to ") + change.To);
        break;
    case TOwnDataChange::MoveFavorite: {
        LoadFavorites();
        const int index = FavoriteIndex(change.From);
        if (index >= 0) {
            FFavorites.removeAt(index);
            AddFavorite(change.To);
            if (FHoldFavoriteSaves)
                FFavoritesDue = true;
            else
                SaveFavorites();
        }
        break;
    }
    case TOwnDataChange::SetNote: BranchDb().SetNote(change.To, change.Tags, change.Description); break;
    case TOwnDataChange::RemoveNote: BranchDb().RemoveNote(change.To); break;
    case TOwnDataChange::CarryNote:  // the local note under the old key stays until CarriedNotesSaved
        FCarried.append(TCarriedNote{change.Id, change.From, change.Tags, change.Description});
        break;
    }
}

// ---- notes and branch tags ---------------------------------------------------

void TComputerStore::ApplyNotes(int AId, const QStringList& ATags, const QString& ADescription)
{
    JsonValue* record = Find(AId);
    if (!record)
        return;
    SetRecordNotes(*record, ATags, ADescription);
    NotifyListeners(AId);
}

void TComputerStore::SaveLocalNotes(int AId, const QStringList& ATags, const QString& ADescription)
{
    JsonValue* record = Find(AId);
    if (!record)
        return;
    BranchDb().SetNote(AssetKeyOf(*record), ATags, ADescription);
    ApplyNotes(AId, ATags, ADescription);
}

QList<TCarriedNote> TComputerStore::TakeCarriedNotes()
{
    QList<TCarriedNote> notes;
    notes.swap(FCarried);
    return notes;
}

void TComputerStore::CarriedNotesSaved(const QString& AFromKey)
{
    BranchDb().RemoveNote(AFromKey);
    WriteLog(QStringLiteral("Moved tags and description of ") + AFromKey + QStringLiteral(" to the Syncro computer"));
}

void TComputerStore::ComputerChanged(int AId)
{
    NotifyListeners(AId);
}

void TComputerStore::SetBranchTags(int AId, const QString& ATags)
{
    JsonValue* record = Find(AId);
    if (!record)
        return;
    const QString key = AssetKeyOf(*record);
    BranchDb().SetTags(key, ATags);
    ReplaceMember(*record, QStringLiteral("branch_tags"), JsonValue::String(BranchDb().TagsOf(key)));
    NotifyListeners(AId);
}

void TComputerStore::BranchesChanged()
{
    std::vector<int> changed;
    JsonValue* computers = Computers();
    const QMap<QString, QString> tags = BranchDb().AllTags();
    // Names and customers stay with the tags; a registered sort column might read them.
    const std::shared_ptr<const TSortColumns> columns = ListSortColumns();
    std::vector<int> resorted;
    const auto retag = [&](int i, const QString& key) {
        JsonValue& record = computers->At(i);
        QString text = tags.value(key);
        const JsonValue* shown = record.Find(u"branch_tags");
        if (shown && shown->IsString() && shown->Text() == text)
            return;
        const std::vector<TSortValue> before = SortValuesOf(record, columns.get());
        ReplaceMember(record, QStringLiteral("branch_tags"), JsonValue::String(std::move(text)));
        changed.push_back(i);
        if (SortValuesOf(record, columns.get()) != before)
            resorted.push_back(i);
    };
    if (computers && FTagsKnown) {
        // Only the records whose key has other tags now, or may hold others.
        std::vector<int> look;
        for (const QString& key : KeysWithOtherTags(FGivenTags, tags) + FTagKeysUnsure)
            IndexesOfKey(FKeyIndex, key, look);
        std::sort(look.begin(), look.end());
        look.erase(std::unique(look.begin(), look.end()), look.end());
        for (const int i : look)
            if (i >= 0 && i < computers->Count() && computers->At(i).IsObject())
                retag(i, AssetKeyOf(computers->At(i)));
    } else if (computers) {
        FKeyIndex.clear();
        for (int i = 0; i < computers->Count(); ++i) {
            if (!computers->At(i).IsObject())
                continue;
            const QString key = AssetKeyOf(computers->At(i));
            retag(i, key);
            FKeyIndex.emplace_back(KeyHash(key), i);
        }
        SortKeyIndex(FKeyIndex);
    }
    FTagsKnown = computers != nullptr;
    FGivenTags = tags;
    FTagKeysUnsure.clear();
    // The sort keys follow the records a column sorts elsewhere now, a few one by one, and
    // are made again when next asked for past that.
    if (FSortKeys && (!computers || resorted.size() > kKeysFollowedOneByOne || FSortKeys->Count() != computers->Count()))
        FSortKeys.reset();
    for (const int index : resorted)
        if (FSortKeys)
            FSortKeys->Update(computers, index);
    const std::vector<int>* outer = std::exchange(FTagsChangedAt, &changed);
    try {
        NotifyListeners(0);
    } catch (...) {
        FTagsChangedAt = outer;
        throw;
    }
    FTagsChangedAt = outer;
}

// ---- favourites ----------------------------------------------------------------

int TComputerStore::FavoriteIndex(const QString& key) const
{
    return FavoriteIndexIn(FFavorites, key);
}

bool TComputerStore::AddFavorite(const QString& key)
{
    return AddFavoriteTo(FFavorites, key);
}

void TComputerStore::LoadFavorites()
{
    if (FFavoritesLoaded)
        return;
    FFavoritesLoaded = true;
    FFavoritesUnread = false;
    FFavoritesSetAside = false;
    FFavorites.clear();
    const QString path = FavoritesFileName();
    if (!QFileInfo::exists(path))
        return;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("Could not open %1 (%2).").arg(QDir::toNativeSeparators(path),
                                                                           file.errorString()));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw EFileError(QStringLiteral("Could not read %1 (%2).").arg(QDir::toNativeSeparators(path),
                                                                           file.errorString()));
        const JsonValue root = JsonValue::Parse(bytes);
        if (!root.IsObject())
            throw EJsonError(QStringLiteral("The favourites file does not hold a JSON object."));
        if (const JsonValue* ids = JArr(root, u"syncro_ids"))
            for (int i = 0; i < ids->Count(); ++i) {
                const QString text = ids->At(i).Text();
                if (text.startsWith(QStringLiteral("id:")))
                    AddFavorite(text);
                else if (!text.isEmpty())
                    AddFavorite(QStringLiteral("syncro:") + text);
            }
        if (const JsonValue* keys = JArr(root, u"asset_keys"))
            for (int i = 0; i < keys->Count(); ++i) {
                const QString text = keys->At(i).Text();
                if (!text.isEmpty())
                    AddFavorite(text);
            }
    } catch (const std::exception&) {
        FFavorites.clear();
        FFavoritesUnread = true;
        FFavoritesSetAside = CopyAside(path);
    }
}

QByteArray TComputerStore::FavoritesBytes() const
{
    JsonValue keys = JsonValue::Array();
    for (const QString& key : FFavorites)
        keys.Append(JsonValue::String(key));
    JsonValue root = JsonValue::Object();
    root.Add(QStringLiteral("asset_keys"), std::move(keys));
    return QByteArrayLiteral("\xEF\xBB\xBF") + root.ToCompact();
}

void TComputerStore::SaveFavorites()
{
    const QString path = FavoritesFileName();
    const QByteArray bytes = FavoritesBytes();
    FFavoritesWriter.WriteNow([&] {
        // A file that could not be read, and of which no copy could be made, is moved aside
        // before a new one takes its name.
        if (FFavoritesUnread && !FFavoritesSetAside && QFileInfo::exists(path)) {
            if (!RenameReplacing(path, path + QStringLiteral(".bad")))
                throw EFileError(QStringLiteral("The favourites file %1 could not be read and could not be set aside, "
                                                "so it was not replaced. Move it away and try again.")
                                     .arg(QDir::toNativeSeparators(path)));
            FFavoritesSetAside = true;
        }
        WriteFavoritesFile(path, bytes);
    });
    FFavoritesUnread = false;
    FFavoritesSetAside = false;
}

void TComputerStore::QueueFavorites()
{
    if (FFavoritesUnread && !FFavoritesSetAside) {
        SaveFavorites();
        return;
    }
    FFavoritesUnread = false;
    FFavoritesSetAside = false;
    FFavoritesWriter.Queue(
        [path = FavoritesFileName(), bytes = FavoritesBytes()] { WriteFavoritesFile(path, bytes); });
}

void TComputerStore::WaitForSaves()
{
    FFavoritesWriter.Wait();
    BranchDb().WaitForSaves();
}

bool TComputerStore::IsFavorite(const JsonValue* AComputer)
{
    if (!AComputer)
        return false;
    LoadFavorites();
    return FavoriteIndex(FavoriteKeyOf(*AComputer)) >= 0;
}

bool TComputerStore::IsFavorite(int AId)
{
    return IsFavorite(Find(AId));
}

void TComputerStore::SetFavorite(int AId, bool AValue)
{
    const JsonValue* record = Find(AId);
    if (!record)
        return;
    LoadFavorites();
    const QString key = FavoriteKeyOf(*record);
    const int index = FavoriteIndex(key);
    if (AValue && index < 0)
        AddFavorite(key);
    else if (!AValue && index >= 0)
        FFavorites.removeAt(index);
    else
        return;
    SaveFavorites();
    NotifyListeners(AId);
}

int TComputerStore::FavoriteCount()
{
    int count = 0;
    if (JsonValue* computers = Computers())
        for (int i = 0; i < computers->Count(); ++i) {
            const JsonValue& record = computers->At(i);
            if (record.IsObject() && IsFavorite(&record))
                ++count;
        }
    return count;
}

// ---- listeners -----------------------------------------------------------------

int TComputerStore::Subscribe(TStoreListener AListener)
{
    const int handle = ++FNextHandle;
    FListeners.emplace(handle, std::move(AListener));
    return handle;
}

void TComputerStore::Unsubscribe(int AHandle)
{
    FListeners.erase(AHandle);
}

void TComputerStore::NotifyListeners(int id)
{
    if (id != 0) {
        FPreparedFilter.reset();
        // The changed computer's keys are read again (a list may hold an id twice).
        if (FSortKeys && FSortKeys->Count() == (Computers() ? Computers()->Count() : 0))
            for (int index = 0; index < FSortKeys->Count(); ++index)
                if (FSortKeys->Id(index) == id)
                    FSortKeys->Update(Computers(), index);
    }
    std::vector<int> handles;
    handles.reserve(FListeners.size());
    for (const auto& entry : FListeners)
        handles.push_back(entry.first);
    for (const int handle : handles) {
        const auto it = FListeners.find(handle);
        if (it == FListeners.end())
            continue;
        const TStoreListener listener = it->second;  // the listener may unsubscribe itself
        if (listener)
            listener(id);
    }
}

TComputerStore& ComputerStore()
{
    return *Instance();
}

namespace {
// The program's settled releases: a child of the application, so that what still waits when
// it goes is freed with it.
QPointer<TSettledReleases> gAppReleases;

TSettledReleases& AppReleases()
{
    if (!gAppReleases)
        gAppReleases = new TSettledReleases(QCoreApplication::instance());
    return *gAppReleases;
}

bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && !QCoreApplication::closingDown() && QThread::currentThread() == app->thread();
}
}  // namespace

void FreeOnPool(std::function<void()> release)
{
    if (OnUiThread() && gAppReleases && gAppReleases->Waiting() > 0)
        gAppReleases->Add(std::move(release));
    else if (QCoreApplication::instance() && !QCoreApplication::closingDown())
        QThreadPool::globalInstance()->start(std::move(release));
    else
        release();
}

void FreeListWhenSettled(std::function<void()> release)
{
    if (OnUiThread())
        AppReleases().Add(std::move(release));
    else
        FreeOnPool(std::move(release));
}

TSettledReleases::TSettledReleases(QObject* parent) : QObject(parent)
{
    FQuiet.setSingleShot(true);
    FQuiet.setInterval(kQuietMs);
    connect(&FQuiet, &QTimer::timeout, this, [this] { CheckSettled(); });
}

TSettledReleases::~TSettledReleases()
{
    for (std::function<void()>& release : FWaiting)
        std::exchange(release, nullptr)();
}

void TSettledReleases::Add(std::function<void()> release)
{
    if (FWaiting.empty())
        FSinceFirst.start();
    FWaiting.push_back(std::move(release));
    FQuiet.start();
}

void TSettledReleases::CheckSettled()
{
    if (FWaiting.empty())
        return;
    // Work still on the pool may yet hand a page what it made of the new list.
    if (QThreadPool::globalInstance()->activeThreadCount() > 0 && FSinceFirst.elapsed() < kLongestWaitMs) {
        FQuiet.start();
        return;
    }
    QThreadPool::globalInstance()->start([releases = std::exchange(FWaiting, {})]() mutable {
        for (std::function<void()>& release : releases)
            std::exchange(release, nullptr)();
        ReleaseFreeMemory();
    });
}

void FreeListInSlices(std::unique_ptr<JsonValue> data)
{
    JsonValue* computers = data ? ComputersOf(*data) : nullptr;
    if (computers && computers->IsArray()) {
        QElapsedTimer slice;
        slice.start();
        for (int i = computers->Count() - 1; i >= 0; --i) {
            computers->At(i) = JsonValue();
            if (i % 64 == 0 && slice.nsecsElapsed() > kFreeSliceNs) {
                std::this_thread::sleep_for(kFreePause);
                slice.restart();
            }
        }
    }
    data.reset();
}

namespace testing {
void ResetComputerStore()
{
    Instance() = std::make_unique<TComputerStore>();
}

TSettledReleases& SettledReleases()
{
    return AppReleases();
}
}  // namespace testing

}  // namespace pelidor
