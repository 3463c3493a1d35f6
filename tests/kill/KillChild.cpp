// The child of the kill test: saves one of the program's stores over and over, through
// the program's own save, with two contents A and B in turn, until it is killed.
//
//   pelidor_killchild STORE loop    reads the store as a fresh start would, prints
//                                   "read A|B|none", makes content A when there was none,
//                                   prints "ready <microseconds per save>" and saves
//                                   B, A, B, ... for ever
//   pelidor_killchild STORE check   reads and prints "read ...", then ends
//   pelidor_killchild STORE link    makes content A, moves the file out of the program's
//                                   folders and puts a symbolic link to it at the store's
//                                   name, saves B, prints "link kept out" when the outside
//                                   file is unchanged and the name is a regular file, else
//                                   "link bad <what>"
//
// A store that reads as neither A nor B prints "read bad <what was read>". HOME and the
// XDG folders are the parent's temporary ones.

#include "apps/AppsList.h"
#include "apps/tools/ToolWindow.h"
#include "computers/BranchDb.h"
#include "computers/ComputerStore.h"
#include "computers/NextVisit.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/ProfileStores.h"
#include "core/Settings.h"
#include "documents/index/IndexFile.h"
#include "documents/open/OfficeFiles.h"
#include "documents/page/reading/DocsReadingRules.h"
#include "look/LookStyles.h"
#include "look/Palette.h"
#include "platform/Env.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Json.h"
#include "platform/Registry.h"
#include "sources/BitLockerStatus.h"
#include "sources/LocalBackend.h"
#include "sources/ScreenConnectStore.h"
#include "sources/SyncroCache.h"
#include "workbench/detail/ComputerWindowPlace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QSaveFile>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include <unistd.h>

using namespace pelidor;

namespace {

// What a store read as something other than A or B.
class EBadRead : public std::runtime_error {
public:
    // The text is kept as UTF-8, and main prints those bytes as they are.
    explicit EBadRead(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// Stands beside the 0 and 1 that Read returns and means that the store had no file to read.
constexpr int kNone = -1;

// Writes straight to the descriptor. A killed process does not flush its stdio buffers, so a
// buffered line could be lost although the step it reports was done. A short write goes on from
// where it stopped; an error ends the line without a report.
void Say(const QByteArray& line)
{
    const QByteArray bytes = line + '\n';
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

// A text of some kilobytes that tells A from B; B is longer, so a cut or mixed file
// cannot pass for either. Lines end in LF, the last one without.
QString Filler(bool b, int lines)
{
    // With lines = 40, A has 40 lines and B has 40 + 20 = 60. Each line carries its letter and
    // number, so a missing or foreign piece shows in a comparison.
    QStringList text;
    const int count = b ? lines + lines / 2 : lines;
    for (int i = 0; i < count; ++i)
        text << QStringLiteral("%1 line %2 of the kill test, with some words to make it long")
                    .arg(b ? QStringLiteral("B") : QStringLiteral("A"))
                    .arg(i);
    return text.join(QLatin1Char('\n'));
}

// 0 for A, 1 for B; raises EBadRead for anything else.
template <typename T>
int Which(const T& got, const T& a, const T& b, const QString& shown)
{
    // The contents are compared whole. A text that begins as A and ends as B equals neither and
    // falls through to the raise.
    if (got == a)
        return 0;
    if (got == b)
        return 1;
    throw EBadRead(shown);
}

// Keeps messages short yet shows the full length, which helps to tell a cut text from a mixed one:
// 3000 characters give the first 80 and "... (3000 characters)".
QString Cut(const QString& text)
{
    return text.size() > 80 ? text.left(80) + QStringLiteral("... (%1 characters)").arg(text.size()) : text;
}

// One store: its save of A or B and its read through the program's own reader.
class TStore {
public:
    // Stores are destroyed through a pointer to this base. In a loop run main calls Prepare, then
    // Read if the file exists or Prime if it does not, then Start once, and from then on Save. A
    // subclass can count on that order.
    virtual ~TStore() = default;
    // The store's file; its absence means "none".
    virtual QString FileName() = 0;
    // What a start of the program does before it reads the store.
    virtual void Prepare() {}
    // Reads the store: 0 for A, 1 for B; called only when the file exists.
    virtual int Read() = 0;
    // Makes content A where there was no file yet.
    virtual void Prime() { Save(false); }
    // What must happen between the read and the first save.
    virtual void Start() {}
    // True saves B and false saves A. Several stores change a single entry here and rely on the
    // rest having been written by Prime, in this run or an earlier one.
    virtual void Save(bool b) = 0;
};

// ---- settings.ini -----------------------------------------------------------------

QStringList SettingFilters(bool b)
{
    // A has 60 filters and B 90. The number stands twice in the pattern, and one arg(i) fills both
    // places.
    QStringList filters;
    for (int i = 0; i < (b ? 90 : 60); ++i)
        filters << QStringLiteral("%1 filter %2 customer:Kill|tag:t%2").arg(b ? u'B' : u'A').arg(i);
    return filters;
}

// The filters and the hot key change together in each save, so Read can check one against the
// other.
class TSettingsStore : public TStore {
public:
    QString FileName() override { return TAppSettings::FileName(); }
    int Read() override
    {
        TAppSettings settings;
        settings.Load();
        const QString hotkey = settings.Hotkey;
        const int which = Which(settings.Filters, SettingFilters(false), SettingFilters(true),
                                QStringLiteral("%1 filters").arg(settings.Filters.size()));
        // The filters have decided between A and B, and the hot key must come from the same save.
        // B's filters beside Ctrl+A would be a mix of two saves and are raised.
        if (hotkey != (which ? QStringLiteral("Ctrl+B") : QStringLiteral("Ctrl+A")))
            throw EBadRead(QStringLiteral("the hot key ") + hotkey);
        return which;
    }
    void Save(bool b) override
    {
        TAppSettings settings;
        // Each save starts from the defaults and not from the file, so what it writes does not
        // depend on what an earlier save left.
        settings.LoadDefaults();
        settings.Hotkey = b ? QStringLiteral("Ctrl+B") : QStringLiteral("Ctrl+A");
        // Adds bulk to the file, with spaces for line breaks so that the value stays on one line.
        // Read does not look at it.
        settings.TableColumns = Filler(b, 4).replace(QLatin1Char('\n'), QLatin1Char(' '));
        settings.Filters = SettingFilters(b);
        settings.Save();
    }
};

// ---- favorites.json ---------------------------------------------------------------

constexpr int kComputers = 400;  // the last one is the computer whose favourite flips

// In A the computers 1 to 399 are favourites, and B adds number 400. The two differ by this one
// entry, so Read needs both the count and the state of the last computer.
class TFavoritesStore : public TStore {
public:
    QString FileName() override { return TComputerStore::FavoritesFileName(); }
    // Puts the same 400 computers in memory at each start, with the same ids and syncro_id values.
    // Favourites left by a killed run are thus asked about against the list they were made with.
    void Prepare() override
    {
        JsonValue computers = JsonValue::Array();
        for (int id = 1; id <= kComputers; ++id) {
            JsonValue record = JsonValue::Object();
            record.Add(QStringLiteral("id"), JsonValue::Number(qint64(id)));
            record.Add(QStringLiteral("syncro_id"),
                       JsonValue::String(QStringLiteral("asset-%1-of-the-kill-test-customer").arg(id)));
            computers.Append(std::move(record));
        }
        JsonValue list = JsonValue::Object();
        list.Add(QStringLiteral("computers"), std::move(computers));
        ComputerStore().Replace(std::move(list));
    }
    int Read() override
    {
        const int count = ComputerStore().FavoriteCount();
        const bool last = ComputerStore().IsFavorite(kComputers);
        // 399 without the last is A, and 400 with it is B. 399 with the last means that another
        // favourite was lost, and it fails both tests.
        if (count == kComputers - 1 && !last)
            return 0;
        if (count == kComputers && last)
            return 1;
        throw EBadRead(QStringLiteral("%1 favourites").arg(count));
    }
    void Prime() override
    {
        // Stops before number 400. The 399 favourites set here already are content A, so no
        // Save(false) follows.
        for (int id = 1; id < kComputers; ++id)
            ComputerStore().SetFavorite(id, true);
    }
    void Save(bool b) override { ComputerStore().SetFavorite(kComputers, b); }
};

// ---- pelidor-db.json --------------------------------------------------------------

constexpr int kBranches = 150;
const QString kNoteKey = QStringLiteral("syncro:kill-test");

// The branches are written once by Prime and the saves change one note beside them. The branch
// count therefore shows whether a save carried the rest of the file along.
class TBranchDbStore : public TStore {
public:
    QString FileName() override { return TBranchDb::FileName(); }
    int Read() override
    {
        // A new object is used and not FDb, so the answer comes from the file and not from what
        // this store holds in memory.
        TBranchDb db;
        if (db.Count() != kBranches)
            throw EBadRead(QStringLiteral("%1 branches").arg(db.Count()));
        TAssetNote note;
        if (!db.NoteOf(kNoteKey, note))
            throw EBadRead(QStringLiteral("no note"));
        return Which(note.Description, Filler(false, 40), Filler(true, 40), Cut(note.Description));
    }
    void Prime() override
    {
        TBranchDb db;
        QList<qint32> parents;
        QStringList names;
        for (int i = 0; i < kBranches; ++i) {
            parents << 0;
            names << QStringLiteral("Branch %1").arg(i);
        }
        db.AddBranches(parents, names);
        // The note starts with A's text, which makes the primed file content A.
        db.SetNote(kNoteKey, {QStringLiteral("kill")}, Filler(false, 40));
    }
    void Save(bool b) override { FDb.SetNote(kNoteKey, {QStringLiteral("kill")}, Filler(b, 40)); }

private:
    TBranchDb FDb;
};

// ---- the notes file of the local back end ---------------------------------------------

const QString kNotesPath = QStringLiteral("/api/v1/computers/7/notes");

// The body a notes request would carry, as JSON text. The tags stay empty, and the description
// alone tells A from B.
QString NoteBody(bool b)
{
    JsonValue note = JsonValue::Object();
    note.Add(QStringLiteral("tags"), JsonValue::Array());
    note.Add(QStringLiteral("description"), JsonValue::String(Filler(b, 40)));
    return note.ToCompactText();
}

// Computer 7's note flips while 40 other notes stay put. The 7 in kNotesPath is the key under
// which Read looks the note up.
class TNotesStore : public TStore {
public:
    QString FileName() override { return NotesFilePath(false); }
    int Read() override
    {
        // Held until Read returns, and released as well when a check raises.
        std::lock_guard guard(NotesLock());
        const JsonValue notes = LoadNotesFile(false, true);
        // The 40 filler notes and the one of computer 7 make 41.
        if (notes.Count() != 41)
            throw EBadRead(QStringLiteral("%1 notes").arg(notes.Count()));
        const QString description = JStr(JObj(notes, u"7"), u"description");
        return Which(description, Filler(false, 40), Filler(true, 40), Cut(description));
    }
    void Prime() override
    {
        // The ids 100 to 139 keep clear of computer 7, so the flipping note adds one more entry
        // and does not replace a filler.
        for (int id = 100; id < 140; ++id)
            SaveNotesLocally(QStringLiteral("/api/v1/computers/%1/notes").arg(id), NoteBody(false), false);
        Save(false);
    }
    void Save(bool b) override { SaveNotesLocally(kNotesPath, NoteBody(b), false); }
};

// ---- the ScreenConnect stores ---------------------------------------------------------

JsonValue Machines(bool b)
{
    // A lists 80 machines and B 120. Their keys differ too, so no entry of one list equals an
    // entry of the other.
    JsonValue machines = JsonValue::Array();
    for (int i = 0; i < (b ? 120 : 80); ++i) {
        JsonValue machine = JsonValue::Object();
        machine.Add(QStringLiteral("key"), JsonValue::String(QStringLiteral("id:%1-%2").arg(b ? u'b' : u'a').arg(i)));
        machine.Add(QStringLiteral("name"), JsonValue::String(QStringLiteral("PC-%1 of the kill test").arg(i)));
        machines.Append(std::move(machine));
    }
    return machines;
}

// Each save hands over the complete list, so the inherited Prime, a plain save of A, is enough to
// begin with.
class TScreenConnectMachinesStore : public TStore {
public:
    QString FileName() override { return ScreenConnectMachinesFileName(); }
    int Read() override
    {
        // The pointer is borrowed from the store and not freed here. Null is reported as a bad
        // read, since Read is called only when the file exists.
        const JsonValue* stored = StoredScreenConnectMachines();
        if (!stored)
            throw EBadRead(QStringLiteral("no machines"));
        // Compact JSON is compared as text, so the order of the machines and of their fields
        // counts too.
        return Which(stored->ToCompact(), Machines(false).ToCompact(), Machines(true).ToCompact(),
                     QStringLiteral("%1 machines").arg(stored->Count()));
    }
    void Save(bool b) override { SaveScreenConnectMachines(Machines(b)); }
};

constexpr int kLinks = 200;

// One link flips between "42" and "separate" among 200 that stay. Losing any of them changes the
// count, which should be 201.
class TScreenConnectLinksStore : public TStore {
public:
    QString FileName() override { return ScreenConnectLinksFileName(); }
    int Read() override
    {
        const int count = ScreenConnectLinks().Count();
        if (count != kLinks + 1)
            throw EBadRead(QStringLiteral("%1 links").arg(count));
        return Which(ScreenConnectLinkOf(QStringLiteral("id:flip")), QStringLiteral("42"), QStringLiteral("separate"),
                     ScreenConnectLinkOf(QStringLiteral("id:flip")));
    }
    void Prime() override
    {
        // The fillers get the values 1000 to 1199, so none of them can be taken for the flipping
        // link's 42.
        for (int i = 0; i < kLinks; ++i)
            SaveScreenConnectLink(QStringLiteral("id:machine-%1-of-the-kill-test").arg(i), QString::number(1000 + i));
        Save(false);
    }
    void Save(bool b) override
    {
        SaveScreenConnectLink(QStringLiteral("id:flip"), b ? QStringLiteral("separate") : QStringLiteral("42"));
    }
};

// ---- syncro-cache.bin and bitlocker-status.json ---------------------------------------

JsonValue Download(bool b)
{
    // A has 60 computers with notes of two lines, B has 90 with notes of 2 + 1 = 3 lines.
    JsonValue computers = JsonValue::Array();
    for (int i = 0; i < (b ? 90 : 60); ++i) {
        JsonValue record = JsonValue::Object();
        record.Add(QStringLiteral("id"), JsonValue::Number(qint64(i + 1)));
        record.Add(QStringLiteral("name"), JsonValue::String(QStringLiteral("%1-PC-%2").arg(b ? u'B' : u'A').arg(i)));
        record.Add(QStringLiteral("syncro_notes"), JsonValue::String(Filler(b, 2)));
        computers.Append(std::move(record));
    }
    JsonValue download = JsonValue::Object();
    download.Add(QStringLiteral("computers"), std::move(computers));
    download.Add(QStringLiteral("customers"), JsonValue::Number(qint64(1)));
    return download;
}

// The comparison works on the JSON that the loader returns and not on the bytes of the file, so it
// does not depend on how the cache encodes them.
class TSyncroCacheStore : public TStore {
public:
    QString FileName() override { return SyncroCacheFileName(); }
    int Read() override
    {
        // An empty result means that the loader gave no download. The file was there when main
        // looked, so this counts as a bad read and not as "none".
        const std::optional<JsonValue> download = LoadSyncroCache();
        if (!download)
            throw EBadRead(QStringLiteral("no download"));
        return Which(download->ToCompact(), Download(false).ToCompact(), Download(true).ToCompact(),
                     QStringLiteral("another download"));
    }
    void Save(bool b) override { SaveSyncroCache(Download(b)); }
};

// A has the entries 5000 to 5099 and B 5000 to 5149. The state differs in each entry, so A's
// entries inside a B file show up even where the ids are the same.
JsonValue BitLockerStatus(bool b)
{
    JsonValue status = JsonValue::Object();
    for (int i = 0; i < (b ? 150 : 100); ++i) {
        JsonValue entry = JsonValue::Object();
        entry.Add(QStringLiteral("state"), JsonValue::String(b ? QStringLiteral("key") : QStringLiteral("no key")));
        entry.Add(QStringLiteral("drives"), JsonValue::String(QStringLiteral("C: D: E:")));
        // A fixed time, because each start builds the expected content anew. The current time
        // would make a whole file from an earlier run look wrong.
        entry.Add(QStringLiteral("checked_at"), JsonValue::String(QStringLiteral("2026-12-01T10:00:00.000Z")));
        status.Add(QString::number(5000 + i), std::move(entry));
    }
    return status;
}

class TBitLockerStore : public TStore {
public:
    QString FileName() override { return BitLockerStatusFileName(); }
    int Read() override
    {
        // The lock covers the load and the comparison, and the guard lets go of it when Which
        // raises.
        std::lock_guard guard(BitLockerStatusLock());
        const JsonValue status = LoadBitLockerStatus();
        return Which(status.ToCompact(), BitLockerStatus(false).ToCompact(), BitLockerStatus(true).ToCompact(),
                     QStringLiteral("%1 entries").arg(status.Count()));
    }
    void Save(bool b) override
    {
        // The same lock as in Read, taken here by the caller round the save.
        std::lock_guard guard(BitLockerStatusLock());
        SaveBitLockerStatus(BitLockerStatus(b));
    }
};

// ---- next-visit.json ----------------------------------------------------------------

constexpr int kVisitItems = 40;
// The filler ids end in twelve decimal digits and this one holds the letters f and b, so it cannot
// be one of them.
const QString kFlipItem = QStringLiteral("00000000-0000-4000-8000-00000000f11b");

// Builds the same item for the same arguments at each start. Read needs the text of the notes to
// be repeatable.
TVisitItem VisitItem(const QString& id, bool b)
{
    TVisitItem item;
    item.Id = id;
    item.CustomerKey = QStringLiteral("customer:1");
    item.CustomerName = QStringLiteral("Kill test customer");
    item.Title = QStringLiteral("Item ") + id;
    item.Notes = Filler(b, 20);
    return item;
}

// One item's notes flip among 40 items that stay, so a whole file holds 41.
class TNextVisitStore : public TStore {
public:
    QString FileName() override { return Env::AppConfigFolder() + QStringLiteral("/next-visit.json"); }
    // The items are served from memory, so they are loaded again before Read asks for them.
    void Prepare() override { ReloadVisitItems(); }
    int Read() override
    {
        // Asked first, so that a file that could not be read is reported with its own reason and
        // not as a wrong number of items.
        if (!VisitItemsError().isEmpty())
            throw EBadRead(VisitItemsError());
        const QList<TVisitItem> items = AllVisitItems();
        TVisitItem flip;
        // The right count alone is not enough: the flipping item must be among the 41, and the
        // call also fills flip for the comparison below.
        if (items.size() != kVisitItems + 1 || !FindVisitItem(kFlipItem, flip))
            throw EBadRead(QStringLiteral("%1 items").arg(items.size()));
        return Which(flip.Notes, Filler(false, 20), Filler(true, 20), Cut(flip.Notes));
    }
    void Prime() override
    {
        // The number is padded to twelve digits, so item 7 ends in 000000000007 and the id keeps
        // its usual length.
        for (int i = 0; i < kVisitItems; ++i)
            AddVisitItem(VisitItem(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')), false));
        AddVisitItem(VisitItem(kFlipItem, false));
    }
    void Save(bool b) override
    {
        TVisitItem item;
        // Starts from the item as it is kept and replaces the notes, so its other fields go back
        // unchanged.
        FindVisitItem(kFlipItem, item);
        item.Notes = Filler(b, 20);
        UpdateVisitItem(item);
    }
};

// ---- the profile stores ---------------------------------------------------------------

// Nothing listens on port 1 of this machine: the server store works from its copy.
const QString kOfflineServer = QStringLiteral("http://127.0.0.1:1");

// The link names a server that cannot be reached, so what a save leaves behind is the local copy.
// That copy is the file under test.
class TProfileCopyStore : public TStore {
public:
    TProfileCopyStore() : FStore(TServerLink{true, kOfflineServer, QStringLiteral("token")}, QStringLiteral("documents"),
                                 QString(), QString())
    {
    }
    QString FileName() override { return FStore.CopyPath(); }
    int Read() override
    {
        // Found is checked before the text, so a copy that the store would not use is not compared
        // as if it were an empty text.
        const TLocalCopy copy = FStore.ReadLocalCopy();
        if (!copy.Found)
            throw EBadRead(QStringLiteral("no usable copy"));
        return Which(copy.Text, Filler(false, 40), Filler(true, 40), Cut(copy.Text));
    }
    void Prime() override
    {
        // The server store makes its first copy only from a server's answer, and no server
        // runs here: the first copy is written as the server store writes it.
        JsonValue copy = JsonValue::Object();
        // These fields repeat the copy's form by hand. If the server store's form changes, this
        // has to follow, or the next start may not accept the primed copy. The address is the one
        // given to FStore.
        copy.Add(QStringLiteral("server"), JsonValue::String(kOfflineServer));
        copy.Add(QStringLiteral("version"), JsonValue::Number(qint64(1)));
        copy.Add(QStringLiteral("updated_at"), JsonValue::String(QString()));
        copy.Add(QStringLiteral("not_uploaded"), JsonValue::Bool(false));
        copy.Add(QStringLiteral("text"), JsonValue::String(Filler(false, 40)));
        QDir().mkpath(QFileInfo(FileName()).path());
        QSaveFile file(FileName());
        // The three bytes in front are the UTF-8 byte order mark. QSaveFile writes to a temporary
        // file and puts it in place on commit, so a kill during priming leaves no half copy under
        // the name.
        const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + copy.ToCompact();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw EFileError(QStringLiteral("Could not write the first copy."));
    }
    void Start() override
    {
        // The text itself is not used. Load is called for the state it leaves in FStore, on which
        // the saves then build.
        QString text;
        FStore.Load(text);
    }
    void Save(bool b) override { FStore.Save(Filler(b, 40)); }

private:
    TServerStore FStore;
};

// Works on a real file in the configuration folder, in spite of the type name of its member.
// FStore itself says where that file is.
class TProfileFileStore : public TStore {
public:
    TProfileFileStore() : FStore(Env::AppConfigFolder()) {}
    QString FileName() override { return FStore.Where(); }
    int Read() override
    {
        QString text;
        FStore.Load(text);
        return Which(text, Filler(false, 40), Filler(true, 40), Cut(text));
    }
    void Save(bool b) override { FStore.Save(Filler(b, 40)); }

private:
    TMockBackendStore FStore;
};

// ---- pelidor-apps.json, through the Apps page's store --------------------------------

class TAppsFileStore : public TStore {
public:
    // FileName below puts the same folder and name together. The two must agree, or main would
    // look for the file in one place while the store writes to another.
    TAppsFileStore() : FStore(MakeProfileStore(QStringLiteral("apps"), Env::AppConfigFolder(), kAppsFileName)) {}
    QString FileName() override { return Env::AppConfigFolder() + QStringLiteral("/") + kAppsFileName; }
    int Read() override
    {
        QString text;
        FStore->Load(text);
        TAppsProfile profile;
        // The text must parse as a list at all. Read then compares the list written out again, so
        // what counts is its content and not the exact form in the file.
        if (!profile.FromText(text))
            throw EBadRead(QStringLiteral("no apps list: ") + Cut(text));
        return Which(profile.ToText(), List(false), List(true), Cut(text));
    }
    void Save(bool b) override { FStore->Save(List(b)); }

private:
    static QString List(bool b)
    {
        // A and B hold the same 40 sites and differ in the one favourite, site-0 or site-1. Both
        // texts are equally long, so size tells nothing here and the whole text has to be
        // compared.
        TAppsProfile profile;
        for (int i = 0; i < 40; ++i) {
            TAppEntry site;
            site.Id = QStringLiteral("site-%1").arg(i);
            site.Kind = TAppKind::akWebsite;
            site.Name = QStringLiteral("Customer portal %1 of the kill test").arg(i);
            site.Url = QStringLiteral("https://portal%1.example/").arg(i);
            profile.Entries << site;
        }
        profile.Favorites << (b ? QStringLiteral("site-1") : QStringLiteral("site-0"));
        return profile.ToText();
    }
    IProfileStorePtr FStore;
};

// ---- this-computer.ini --------------------------------------------------------------

constexpr int kComputerKeys = 60;

// One long value flips in a file with 60 other keys, which each save has to leave as they were.
class TComputerIniStore : public TStore {
public:
    QString FileName() override { return ComputerIniPath(); }
    int Read() override
    {
        // Looks at Key59, the last filler that Prime writes, before the flipping value is judged.
        const QString last = ReadComputerValue(QStringLiteral("Kill"), QStringLiteral("Key%1").arg(kComputerKeys - 1));
        if (last != Value(kComputerKeys - 1))
            throw EBadRead(QStringLiteral("the last filler key reads \"%1\"").arg(Cut(last)));
        const QString value = ReadComputerValue(QStringLiteral("Kill"), QStringLiteral("Flip"));
        return Which(value, Flip(false), Flip(true), Cut(value));
    }
    void Prime() override
    {
        for (int i = 0; i < kComputerKeys; ++i)
            WriteComputerValue(QStringLiteral("Kill"), QStringLiteral("Key%1").arg(i), Value(i));
        // The flipping key comes after the fillers, and with A's value, so the finished file reads
        // as A.
        Save(false);
    }
    void Save(bool b) override { WriteComputerValue(QStringLiteral("Kill"), QStringLiteral("Flip"), Flip(b)); }

private:
    static QString Value(int i) { return QStringLiteral("/home/tech/Documents/Customer folder %1 of the kill test").arg(i); }
    // An INI value has to stay on one line, so the line breaks become spaces. A has 30 pieces and
    // B 45.
    static QString Flip(bool b) { return Filler(b, 30).replace(QLatin1Char('\n'), QLatin1Char(' ')); }
};

// ---- a look's style file ---------------------------------------------------------------

QString StyleSource(bool b)
{
    // A has 200 rules and B 300. The colour grows by 7 with each rule, from #102030 to #102037 and
    // on, so the rules differ in more than their number.
    QString text;
    for (int i = 0; i < (b ? 300 : 200); ++i)
        text += QStringLiteral("QWidget#%1%2 { color: #%3; background-color: @Panel@; }\n")
                    .arg(b ? u'b' : u'a')
                    .arg(i)
                    .arg(0x102030 + i * 7, 6, 16, QLatin1Char('0'));
    return text;
}

// The made style of each source is kept beside the test's folders the first time, so
// that later starts know what a whole file of A or B holds.
class TStyleStore : public TStore {
public:
    // Look 0 is named here and again in Save. Both must mean the same look, or Save would make one
    // file and Read would look at another.
    QString FileName() override
    {
        return LookStyleFolder() + QLatin1Char('/') + LookStyleFileName(NamedLook(0), false, false);
    }
    int Read() override
    {
        // The made file is compared byte for byte with the two kept copies. If a kept copy is
        // missing, Bytes raises and the start reports a bad read.
        return Which(Bytes(FileName()), Bytes(Expected(false)), Bytes(Expected(true)),
                     QStringLiteral("%1 bytes").arg(QFileInfo(FileName()).size()));
    }
    void Prime() override
    {
        // B is made first and A last, because the store must hold content A when Prime ends.
        for (const bool b : {true, false}) {
            Save(b);
            // QFile::copy does not overwrite, so a copy from an earlier run has to go first.
            // Removing a file that is not there does no harm.
            QFile::remove(Expected(b));
            if (!QFile::copy(FileName(), Expected(b)))
                throw EFileError(QStringLiteral("Could not keep the made style."));
        }
    }
    // Writes the source, dates it ahead and then has the style made from it. The style file, not
    // the source, is what Read checks.
    void Save(bool b) override
    {
        const QString source = Env::HomeFolder() + QStringLiteral("/Win10Modern.style");
        {
            // The inner block ends this object before the source is opened again below to set its
            // date.
            QSaveFile file(source);
            const QByteArray bytes = StyleSource(b).toUtf8();
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                throw EFileError(QStringLiteral("Could not write the style source."));
        }
        // Newer than any made file, so the style is made again.
        QFile file(source);
        // The file must be open for its time to be set. ReadWrite keeps the content, while
        // WriteOnly alone would empty the source just written.
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime))
            throw EFileError(QStringLiteral("Could not date the style source."));
        // An empty result means that no style was made. Raising here keeps the loop from running
        // on without saving anything.
        if (MakeLookStyle(source, NamedLook(0)).isEmpty())
            throw EFileError(QStringLiteral("The style could not be made."));
    }

private:
    static QString Expected(bool b)
    {
        // The kept copies lie in the home folder, where later starts find them again.
        return Env::HomeFolder() + (b ? QStringLiteral("/expected-B.style") : QStringLiteral("/expected-A.style"));
    }
    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        // Raised and not returned as empty bytes, so that the message names the file that failed.
        if (!file.open(QIODevice::ReadOnly))
            throw EBadRead(QStringLiteral("%1 cannot be read").arg(path));
        return file.readAll();
    }
};

// ---- computer-windows.ini ----------------------------------------------------------------

// Written as a computer window writes its place when it closes: the file read, one key
// set, the file written whole.
constexpr int kWindowKeys = 120;
const QString kWindowSection = QStringLiteral("ComputerWindows");

// One window's place flips among 120 that stay, and Read checks each of those as well.
class TComputerWindowsStore : public TStore {
public:
    QString FileName() override
    {
        return QFileInfo(TAppSettings::FileName()).absolutePath() + QStringLiteral("/computer-windows.ini");
    }
    int Read() override
    {
        const IniFile ini(FileName());
        for (int i = 0; i < kWindowKeys; ++i) {
            QRect rect;
            bool maximised = false;
            const QString text = ini.ReadString(kWindowSection, Key(i), QString());
            // The text must parse and give back the exact rectangle. Window 5 has to read as left
            // 15, top 25, width 440 and height 720.
            if (!ParsePlacement(text, rect, maximised) || rect != Place(i, false))
                throw EBadRead(QStringLiteral("the place of %1 reads \"%2\"").arg(Key(i), text));
        }
        QRect rect;
        bool maximised = false;
        const QString text = ini.ReadString(kWindowSection, QStringLiteral("flip"), QString());
        // B is saved as maximised and A is not, so the mark has to agree with the rectangle. B's
        // 900 by 800 without the mark is a mix. A rectangle that is neither passes here without
        // the mark, and Which then raises it.
        if (!ParsePlacement(text, rect, maximised) || maximised != (rect == Place(kWindowKeys, true)))
            throw EBadRead(QStringLiteral("the flipping place reads \"%1\"").arg(text));
        return Which(rect, Place(kWindowKeys, false), Place(kWindowKeys, true), text);
    }
    void Prime() override
    {
        for (int i = 0; i < kWindowKeys; ++i)
            Write(Key(i), Place(i, false), false);
        Save(false);
    }
    void Save(bool b) override { Write(QStringLiteral("flip"), Place(kWindowKeys, b), b); }

private:
    static QString Key(int i) { return QStringLiteral("asset-%1-of-the-kill-test-customer").arg(i); }
    static QRect Place(int i, bool b) { return QRect(10 + i, 20 + i, b ? 900 : 440, b ? 800 : 720); }
    void Write(const QString& key, const QRect& rect, bool maximised)
    {
        // In a fresh home the folder may not exist yet.
        QDir().mkpath(QFileInfo(FileName()).absolutePath());
        IniFile ini(FileName());
        ini.WriteString(kWindowSection, key, PlacementText(rect, maximised));
        ini.UpdateFile();
    }
};

// ---- registry.ini (the install's values) ---------------------------------------------

constexpr int kRegistryValues = 60;
const QString kRegistryKey = QStringLiteral("Software\\Quorvane\\Pelidor");

// The values under this root are kept in a file on this system, and FileOf names it. One value
// flips beside 60 that stay.
class TRegistryStore : public TStore {
public:
    QString FileName() override { return Registry::FileOf(Registry::TRoot::CurrentUser); }
    int Read() override
    {
        using namespace Registry;
        // A missing value becomes an empty text, which differs from the expected path and so ends
        // as a bad read.
        const QString last = ReadText(TRoot::CurrentUser, kRegistryKey, Name(kRegistryValues - 1)).value_or(QString());
        if (last != Value(kRegistryValues - 1))
            throw EBadRead(QStringLiteral("the last filler value reads \"%1\"").arg(Cut(last)));
        const QString flip = ReadText(TRoot::CurrentUser, kRegistryKey, QStringLiteral("RemoveFile")).value_or(QString());
        return Which(flip, Flip(false), Flip(true), Cut(flip));
    }
    void Prime() override
    {
        for (int i = 0; i < kRegistryValues; ++i)
            Registry::WriteText(Registry::TRoot::CurrentUser, kRegistryKey, Name(i), Value(i));
        // Adds the flipping value with A's path, after the fillers.
        Save(false);
    }
    void Save(bool b) override
    {
        Registry::WriteText(Registry::TRoot::CurrentUser, kRegistryKey, QStringLiteral("RemoveFile"), Flip(b));
    }

private:
    static QString Name(int i) { return QStringLiteral("Filler%1").arg(i); }
    static QString Value(int i) { return QStringLiteral("/home/someone/Downloads/pelidor-%1").arg(i); }
    // A is the longer one here. B written over A without cutting off the rest would read
    // /tmp/b/pelidor-download, which is neither of the two.
    static QString Flip(bool b) { return b ? QStringLiteral("/tmp/b/pelidor") : QStringLiteral("/tmp/a/pelidor-download"); }
};

// ---- tools.ini ------------------------------------------------------------------------------

// Written as the tool windows write it when they close: the file read whole, one
// section's values set, the file written whole; the other sections must survive.
class TToolsIniStore : public TStore {
public:
    QString FileName() override { return ToolsIniPath(); }
    int Read() override
    {
        // Each of the 60 places is checked, because the saves change another section and must
        // carry this one along.
        for (int i = 0; i < kToolPlaces; ++i) {
            const QString place = ReadToolValue(QStringLiteral("Places"), Key(i), QString());
            if (place != Place(i))
                throw EBadRead(QStringLiteral("the place of %1 reads \"%2\"").arg(Key(i), place));
        }
        const QString text = ReadToolValue(QStringLiteral("numbers"), QStringLiteral("Text"), QString());
        const QString bits = ReadToolValue(QStringLiteral("numbers"), QStringLiteral("Bits"), QString());
        const int which = Which(text, Text(false), Text(true), text);
        // Both values are written by one call and must be found together. "255 * 4" belongs to 16,
        // so the same text with 64 comes from two different saves.
        if (bits != Bits(which == 1))
            throw EBadRead(QStringLiteral("the text of %1 came with the bits %2").arg(text, bits));
        return which;
    }
    void Prime() override
    {
        for (int i = 0; i < kToolPlaces; ++i)
            WriteToolValues(QStringLiteral("Places"), {Key(i)}, {Place(i)});
        Save(false);
    }
    void Save(bool b) override
    {
        // The two lists run side by side: the first name takes the first value. Both go in one
        // call, so that no file with just one of them changed is meant to exist.
        WriteToolValues(QStringLiteral("numbers"), {QStringLiteral("Text"), QStringLiteral("Bits")}, {Text(b), Bits(b)});
    }

private:
    static constexpr int kToolPlaces = 60;
    static QString Key(int i) { return QStringLiteral("tool-%1").arg(i); }
    // Place 0 is "10,20,610,720,0", and each further place moves the first four numbers up by one.
    static QString Place(int i) { return QStringLiteral("%1,%2,%3,%4,0").arg(10 + i).arg(20 + i).arg(610 + i).arg(720 + i); }
    static QString Text(bool b) { return b ? QStringLiteral("0xFFFF_0000 | 1 << 12") : QStringLiteral("255 * 4"); }
    static QString Bits(bool b) { return b ? QStringLiteral("64") : QStringLiteral("16"); }
};

// ---- file-passwords.json -----------------------------------------------------------------

constexpr int kPasswords = 40;

// One file's password flips among 40 that stay. Reading goes through the program's own lookup, so
// a password counts as kept only if it comes back in clear.
class TFilePasswordsStore : public TStore {
public:
    QString FileName() override { return PasswordsFileName(); }
    int Read() override
    {
        TPasswordsState state = TPasswordsState::Missing;
        const JsonValue passwords = LoadPasswords(&state);
        // The state separates a file that was read from one that was not, which the count alone
        // would not explain. A whole file has 41 entries.
        if (state != TPasswordsState::Read || passwords.Count() != kPasswords + 1)
            throw EBadRead(QStringLiteral("%1 passwords").arg(passwords.Count()));
        // Looks up a sample, the fillers 0, 7, 14, 21, 28 and 35. The count above already covers
        // entries that are missing altogether.
        for (int i = 0; i < kPasswords; i += 7)
            if (SavedFilePassword(Path(i)) != Password(i, false))
                throw EBadRead(QStringLiteral("the password of %1").arg(Path(i)));
        const QString flip = SavedFilePassword(Path(kPasswords));
        return Which(flip, Password(kPasswords, false), Password(kPasswords, true), Cut(flip));
    }
    void Prime() override
    {
        for (int i = 0; i < kPasswords; ++i)
            if (!SaveFilePassword(Path(i), Password(i, false)))
                throw EFileError(QStringLiteral("A password could not be saved."));
        // The flipping entry has the number 40, one past the last filler, and starts with A's
        // password.
        Save(false);
    }
    void Save(bool b) override
    {
        if (!SaveFilePassword(Path(kPasswords), Password(kPasswords, b)))
            throw EFileError(QStringLiteral("A password could not be saved."));
    }

private:
    static QString Path(int i) { return QStringLiteral("/srv/Kunden/Kill test %1/Lohn.xlsx").arg(i); }
    static QString Password(int i, bool b) { return QStringLiteral("%1-secret-%2").arg(QChar(b ? u'B' : u'A')).arg(i); }
};

// ---- file-index.dat ----------------------------------------------------------------------

constexpr int kIndexFiles = 3000;

// The whole index is built and written anew by each save, 3000 files for A and 4500 for B, so no
// Prime of its own is needed.
class TFileIndexStore : public TStore {
public:
    QString FileName() override { return IndexFilePath(); }
    int Read() override
    {
        bool damaged = false;
        // The signature is made from the same places and extensions that Save passes on. If the
        // two differed, a whole index could be turned down as one made for other settings.
        const std::unique_ptr<TDocSnapshot> snapshot = LoadIndex(IndexSignature(Places(), Extensions()), damaged);
        if (!snapshot || damaged)
            throw EBadRead(damaged ? QStringLiteral("a damaged index") : QStringLiteral("no index"));
        // The first name decides which content to expect, and the count and the sampled names must
        // then agree with it. The test for a count above 0 keeps Name(0) from being asked of an
        // empty index.
        const bool b = snapshot->Count > 0 && snapshot->Name(0).startsWith(u'B');
        if (snapshot->Count != Count(b))
            throw EBadRead(QStringLiteral("%1 files").arg(snapshot->Count));
        // Every 97th name is compared, which spreads the sample over the list from its start to
        // near its end.
        for (qint32 i = 0; i < snapshot->Count; i += 97)
            if (snapshot->Name(i) != Name(i, b))
                throw EBadRead(QStringLiteral("the file %1 reads \"%2\"").arg(i).arg(snapshot->Name(i)));
        return b ? 1 : 0;
    }
    void Save(bool b) override
    {
        TDocSnapshot snapshot;
        TFoundRoot root;
        root.Id = QStringLiteral("kill");
        root.Name = QStringLiteral("Kill test");
        root.Path = QStringLiteral("/srv/kill");
        snapshot.Roots.append(root);
        const qint32 dir = snapshot.AddDir(QStringLiteral("/srv/kill/Documents"), 0);
        for (int i = 0; i < Count(b); ++i) {
            // The length passed on counts UTF-8 bytes, where the ü takes two, and not characters.
            const QByteArray name = Name(i, b).toUtf8();
            snapshot.AddEntry(std::string_view(name.constData(), size_t(name.size())), dir, 46000.5 + i, 1000 + i);
        }
        // Set on the snapshot's own entry. The root was copied when it was appended, so a change
        // to the local variable would no longer reach it.
        snapshot.Roots[0].Files = Count(b);
        // Fixed like the file times above, so the same content is saved again each time.
        snapshot.BuiltAt = 46100.25;
        SaveIndex(snapshot, Places(), Extensions(), true);
    }

private:
    static int Count(bool b) { return b ? kIndexFiles + kIndexFiles / 2 : kIndexFiles; }
    static QString Name(int i, bool b)
    {
        return QStringLiteral("%1 Angebot %2 Müller.pdf").arg(QChar(b ? u'B' : u'A')).arg(i);
    }
    static QList<TDocRoot> Places()
    {
        TDocRoot place;
        place.Id = QStringLiteral("kill");
        place.Name = QStringLiteral("Kill test");
        return {place};
    }
    static QStringList Extensions() { return {QStringLiteral(".pdf")}; }
};

// ---- watched-folders.txt -------------------------------------------------------------------

class TWatchedFoldersStore : public TStore {
public:
    QString FileName() override { return QDir(LocalDataFolder()).filePath(QStringLiteral("watched-folders.txt")); }
    int Read() override
    {
        // The list goes to Which as a list, so a missing line, a changed line and a changed order
        // all count.
        const QStringList lines = LoadWatchedFolders(FileName());
        return Which(lines, Lines(false), Lines(true), QStringLiteral("%1 lines").arg(lines.size()));
    }
    void Save(bool b) override
    {
        if (!SaveWatchedFolders(FileName(), Lines(b)))
            throw EFileError(QStringLiteral("The watched folders could not be saved."));
    }

private:
    // A and B differ in the order of their lines, as the file does when a folder moves up.
    static QStringList Lines(bool b)
    {
        QStringList lines;
        for (int i = 0; i < kMaxWatchedFolders; ++i)
            lines << QStringLiteral("/srv/Kunden/Müller %1/Angebote").arg(i);
        // Turning the list round changes neither the lines nor the length of the file, so the
        // order alone tells B from A.
        if (b)
            std::reverse(lines.begin(), lines.end());
        return lines;
    }
};

// A file that cannot be opened gives empty bytes. In the link check, an outside file that has
// vanished thus differs from its earlier content.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Primes the store whether or not a file is there, since main comes here before any read. The
// verdict is the printed line; the return value is 0 in the bad cases too.
int SaveOverLink(TStore& store)
{
    store.Prime();
    const QString name = store.FileName();
    const QString outside = Env::HomeFolder() + QStringLiteral("/outside-") + QFileInfo(name).fileName();
    // The file is moved first, which frees its name for the link that then points to the moved
    // file.
    if (!QFile::rename(name, outside) || !QFile::link(outside, name)) {
        Say("link bad: the link could not be made");
        return 0;
    }
    // Taken before Start, so a write through the link by either Start or Save is noticed.
    const QByteArray before = ReadAll(outside);
    store.Start();
    // The outside file holds A, so B has to be saved. Saving A again would leave the same bytes
    // and hide a write through the link.
    store.Save(true);
    // Asked only after the save, so it describes the new state. isFile follows links and is true
    // for a link to a file, which is why isSymLink is tested as well.
    const QFileInfo after(name);
    if (ReadAll(outside) != before)
        Say("link bad: the file outside was written");
    else if (after.isSymLink() || !after.isFile())
        Say("link bad: the name is no regular file after the save");
    else
        Say("link kept out");
    return 0;
}

// The map holds functions and not stores, so just the named store is built and the constructors of
// the others do not run. An unknown name gives null, which main answers with the usage line.
std::unique_ptr<TStore> MakeStore(const QString& name)
{
    static const std::map<QString, std::function<std::unique_ptr<TStore>()>> stores = {
        {QStringLiteral("settings"), [] { return std::make_unique<TSettingsStore>(); }},
        {QStringLiteral("favorites"), [] { return std::make_unique<TFavoritesStore>(); }},
        {QStringLiteral("branch-db"), [] { return std::make_unique<TBranchDbStore>(); }},
        {QStringLiteral("notes"), [] { return std::make_unique<TNotesStore>(); }},
        {QStringLiteral("screenconnect-machines"), [] { return std::make_unique<TScreenConnectMachinesStore>(); }},
        {QStringLiteral("screenconnect-links"), [] { return std::make_unique<TScreenConnectLinksStore>(); }},
        {QStringLiteral("syncro-cache"), [] { return std::make_unique<TSyncroCacheStore>(); }},
        {QStringLiteral("bitlocker-status"), [] { return std::make_unique<TBitLockerStore>(); }},
        {QStringLiteral("next-visit"), [] { return std::make_unique<TNextVisitStore>(); }},
        {QStringLiteral("profile-copy"), [] { return std::make_unique<TProfileCopyStore>(); }},
        {QStringLiteral("profile-file"), [] { return std::make_unique<TProfileFileStore>(); }},
        {QStringLiteral("apps-file"), [] { return std::make_unique<TAppsFileStore>(); }},
        {QStringLiteral("this-computer"), [] { return std::make_unique<TComputerIniStore>(); }},
        {QStringLiteral("style"), [] { return std::make_unique<TStyleStore>(); }},
        {QStringLiteral("computer-windows"), [] { return std::make_unique<TComputerWindowsStore>(); }},
        {QStringLiteral("registry"), [] { return std::make_unique<TRegistryStore>(); }},
        {QStringLiteral("file-passwords"), [] { return std::make_unique<TFilePasswordsStore>(); }},
        {QStringLiteral("file-index"), [] { return std::make_unique<TFileIndexStore>(); }},
        {QStringLiteral("watched-folders"), [] { return std::make_unique<TWatchedFoldersStore>(); }},
        {QStringLiteral("tools"), [] { return std::make_unique<TToolsIniStore>(); }},
    };
    const auto it = stores.find(name);
    return it == stores.end() ? nullptr : it->second();
}

}  // namespace

// Ends with 2 for wrong arguments and 1 for a failure outside the read. A bad read ends with 0,
// because it is a result for the parent and is told on standard output.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    std::unique_ptr<TStore> store = args.size() == 3 ? MakeStore(args[1]) : nullptr;
    if (!store || (args[2] != QLatin1String("loop") && args[2] != QLatin1String("check") &&
                   args[2] != QLatin1String("link"))) {
        std::fprintf(stderr, "usage: pelidor_killchild STORE loop|check|link\n");
        return 2;
    }
    try {
        // Comes before the read and before the link check, since both need what it sets up.
        store->Prepare();
        if (args[2] == QLatin1String("link"))
            return SaveOverLink(*store);
        int read = kNone;
        // Asked before Read, because the readers raise when they find nothing. A store that was
        // never saved must come out as "none" and not as bad.
        if (QFileInfo::exists(store->FileName())) {
            // Has its own handler, so that a failing read becomes a "read bad" line while failures
            // in the other steps go to standard error.
            try {
                read = store->Read();
            } catch (const std::exception& e) {
                Say("read bad " + QByteArray(e.what()));
                return 0;
            }
        }
        // Said before anything is written, so it describes what the last run left behind.
        Say(read == kNone ? "read none" : read == 0 ? "read A" : "read B");
        if (args[2] == QLatin1String("check"))
            return 0;

        // Holds the content now in the file: true after reading B, false after reading A or
        // priming. Each save flips it first and so writes the other content; after a start that
        // read B the saves go A, B, A.
        bool b = read == 1;
        if (read == kNone)
            store->Prime();
        store->Start();
        // Started after Prime and Start, so that their cost does not count as saving time.
        QElapsedTimer timer;
        timer.start();
        constexpr int kTimed = 2;
        // Two saves take one A and one B, which may differ in size, and the printed time is their
        // average: 5,000,000 ns in all gives 2500 microseconds.
        for (int i = 0; i < kTimed; ++i)
            store->Save(b = !b);
        Say("ready " + QByteArray::number(timer.nsecsElapsed() / 1000 / kTimed));
        // Has no way out of its own. The process ends when it is killed, or when a save raises and
        // the handler below returns 1.
        for (;;)
            store->Save(b = !b);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", ExceptionMessage(e).toLocal8Bit().constData());
        return 1;
    }
}
