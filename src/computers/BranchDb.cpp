/*
 * Keeps a tree of named branches, and tags and notes by asset key, in memory and stores them as
 * one JSON file beside the settings file. The file is read on first use, and a change alters
 * memory first and then saves. Lookups by id go through a TBranchTree, an index of positions that
 * is built when needed and must be dropped or extended whenever the branches change. Saves either
 * write at once or are held back and then queued as a snapshot on the writer. A file that could
 * not be read is copied or moved aside before it is replaced.
 */
#include "computers/BranchDb.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include "core/Basics.h"
#include "core/Settings.h"
#include "platform/Errors.h"
#include "platform/Json.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace pelidor {

namespace {

// Every walk up the tree stops after this many branches, so that a cycle of parent ids
// in a hand-edited file cannot hang the program.
constexpr int MaxDepth = 100;



// Folds letters beyond ASCII as well, by the default locale. The merges and BranchNames use it to
// find repeats, while the sibling tests and the order of the tree use CompareTextAscii, so the two
// may judge a pair of names differently.
QString LocaleLower(const QString& text)
{
    return QLocale().toLower(text);
}



QString NativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}



// Raises when the folder of the file cannot be made.
void MakeFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists, so this can run before every write.
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("Could not create the folder %1.").arg(NativePath(folder)));
}



// Held by pointer so that ResetBranchDb can put a fresh database in its place. A reference taken
// from BranchDb() before such a reset must not be used after it.
std::unique_ptr<TBranchDb>& Instance()
{
    static std::unique_ptr<TBranchDb> db = std::make_unique<TBranchDb>();
    return db;
}

}  // namespace

// ---- merges ----------------------------------------------------------------

QStringList MergeKeyLists(const QStringList& AFirst, const QStringList& ASecond)
{
    // The first spelling of an item wins and the order of appearance is kept: {" Lab ", "x"} with
    // {"LAB", "y"} gives "Lab", "x", "y".
    QStringList result;
    QSet<QString> seen;
    for (const QStringList* list : {&AFirst, &ASecond})
        for (const QString& item : *list) {
            const QString trimmed = TrimText(item);
            if (trimmed.isEmpty())
                continue;
            const QString folded = LocaleLower(trimmed);
            if (seen.contains(folded))
                continue;
            seen.insert(folded);
            result.append(trimmed);
        }
    return result;
}

QString MergeTagText(const QString& AExisting, const QString& AAdded)
{
    const QString existing = TrimText(AExisting);
    const QString added = TrimText(AAdded);
    if (added.isEmpty())
        return existing;
    if (existing.isEmpty())
        return added;
    const QString existingLower = LocaleLower(existing);
    const QString addedLower = LocaleLower(added);
    // This looks for the added text anywhere in the existing one, not tag by tag: "VIP; Lab" with
    // "lab" added stays "VIP; Lab". The test below covers the opposite case, where the longer
    // added text replaces the existing one.
    if (existingLower.contains(addedLower))
        return existing;
    if (addedLower.contains(existingLower))
        return added;
    // Semicolons at the end are dropped so that the separator is not doubled: "A;;" with "B" added
    // gives "A; B".
    QString head = existing;
    while (head.endsWith(u';'))
        head.chop(1);
    return head + QStringLiteral("; ") + added;
}

QString MergeNoteText(const QString& AExisting, const QString& AAdded)
{
    // The trimmed texts serve only for the tests and the join. When one side wins alone, its text
    // is returned as it was given, outer blanks included.
    const QString added = TrimText(AAdded);
    if (added.isEmpty())
        return AExisting;
    const QString existing = TrimText(AExisting);
    if (existing.isEmpty())
        return AAdded;
    // Contains tests compare lower-cased texts: the whole existing text against the
    // trimmed added one, the whole added text against the trimmed existing one.
    if (LocaleLower(AExisting).contains(LocaleLower(added)))
        return AExisting;
    if (LocaleLower(AAdded).contains(LocaleLower(existing)))
        return AAdded;
    // Only the two ends that meet are trimmed, so the start of the existing note keeps its
    // indentation. The line breaks leave one blank line between the parts.
    return TrimTextRight(AExisting) + QStringLiteral("\r\n\r\n") + added;
}

// ---- database --------------------------------------------------------------

TBranchDb::TBranchDb() : FWriter(QStringLiteral("the branch database")) {}

TBranchDb::~TBranchDb()
{
    // A queued save uses this object to count its write, so it has to finish before the members go
    // away.
    FWriter.Wait();
}

QString TBranchDb::FileName()
{
    return QFileInfo(TAppSettings::FileName()).absolutePath() + QStringLiteral("/pelidor-db.json");
}

void TBranchDb::EnsureLoaded()
{
    if (!FLoaded)
        Load();
}

void TBranchDb::Clear()
{
    // Empties the memory only. The file, the load flags and FNextId stay as they are, and Load
    // sets those itself.
    FBranches.clear();
    FTags.clear();
    FNotes.clear();
    Changed();
}

// ---- the tree and its index ---------------------------------------------------

TBranchTree::TBranchTree(const std::vector<std::unique_ptr<TBranch>>& branches)
{
    FBranches.reserve(branches.size());
    FIdPositions.reserve(qsizetype(branches.size()));
    FLowerNames.reserve(branches.size());
    FParentPositions.reserve(branches.size());
    for (const auto& branch : branches) {
        // The tree holds copies, so whoever keeps it can go on reading while the database changes
        // or removes its own branches.
        FBranches.push_back(*branch);
        IndexLast();
    }
    // A hand-edited file may list a child before its parent.
    for (size_t i = 0; i < FBranches.size(); ++i) {
        const qint32 parent = FBranches[i].ParentId;
        FParentPositions[i] = parent > 0 ? FIdPositions.value(parent, -1) : -1;
    }
}

void TBranchTree::Append(const TBranch& branch)
{
    // The parent must already be in the tree, because its position is looked up once here and not
    // corrected later. AddBranches meets this by testing the parent with FindBranch first.
    FBranches.push_back(branch);
    IndexLast();
}

void TBranchTree::IndexLast()
{
    // Indexes whatever stands last in FBranches, so it has to run once directly after each
    // push_back. The name and parent lists then stay parallel to FBranches.
    const int position = int(FBranches.size()) - 1;
    const TBranch& branch = FBranches.back();
    // When a file repeats an id, the first branch with it is the one found by id. Later ones are
    // still listed by name and among their siblings.
    if (!FIdPositions.contains(branch.Id))
        FIdPositions.insert(branch.Id, position);
    QString key = branch.Name;
    for (QChar& c : key)
        c = QChar(AsciiUpperChar(c.unicode()));
    FNamePositions[key].append(position);
    FLowerNames.push_back(LocaleLower(branch.Name));
    FParentPositions.push_back(branch.ParentId > 0 ? FIdPositions.value(branch.ParentId, -1) : -1);
    std::vector<int>& siblings = FChildren[branch.ParentId];
    // upper_bound places a branch after its equals, so siblings with equal names keep the order in
    // which they were added. The stable sort in TBranchDb::Children gives the same order.
    const auto at = std::upper_bound(siblings.begin(), siblings.end(), position, [this](int a, int b) {
        return CompareTextAscii(FBranches[size_t(a)].Name, FBranches[size_t(b)].Name) < 0;
    });
    siblings.insert(at, position);
}

int TBranchTree::PositionOf(qint32 id) const
{
    // Parent id 0 means the top level and is no branch, so zero and negative ids are never looked
    // up.
    return id <= 0 ? -1 : FIdPositions.value(id, -1);
}

const TBranch* TBranchTree::Find(qint32 id) const
{
    const int position = PositionOf(id);
    return position < 0 ? nullptr : &FBranches[size_t(position)];
}

const std::vector<int>& TBranchTree::ChildPositions(qint32 parentId) const
{
    // One lasting empty list lets the method return a reference even for a parent without
    // children.
    static const std::vector<int> none;
    const auto it = FChildren.constFind(parentId);
    return it == FChildren.cend() ? none : it.value();
}

void TBranchDb::Changed()
{
    // Must follow every change to the branches that was not also made in the tree. FindBranch uses
    // the tree's positions as indexes into FBranches, so an old tree could yield the wrong branch
    // or reach past the end. Holders of a shared tree keep their copy.
    FTree.reset();
    FPlacementMemo.Clear();
}

const TBranchTree& TBranchDb::Index() const
{
    // Building waits until the first lookup, so several changes in a row cost one rebuild at most.
    if (!FTree)
        FTree = std::make_shared<TBranchTree>(FBranches);
    return *FTree;
}

std::shared_ptr<const TBranchTree> TBranchDb::Tree()
{
    // The caller gets a snapshot: later changes make the database use another tree and leave this
    // one alone.
    EnsureLoaded();
    Index();
    return FTree;
}

void TBranchDb::Load()
{
    // Set before reading, so that a failed load is not tried again on each call. The program then
    // goes on with an empty database.
    FLoaded = true;
    FLoadFailed = false;
    FSetAside = false;
    Clear();
    FNextId = 1;
    const QString path = FileName();
    // A missing file is simply an empty database, with no failure noted and nothing to set aside.
    if (!QFileInfo::exists(path))
        return;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("Could not open %1 (%2).").arg(NativePath(path), file.errorString()));
        const QByteArray bytes = file.readAll();
        // readAll returns whatever it got and reports no failure itself, so a partly read file
        // shows only here.
        if (file.error() != QFileDevice::NoError)
            throw EFileError(QStringLiteral("Could not read %1 (%2).").arg(NativePath(path), file.errorString()));
        file.close();
        const JsonValue root = JsonValue::Parse(bytes);
        if (!root.IsObject())
            throw EJsonError(QStringLiteral("The file %1 does not hold a JSON object.").arg(NativePath(path)));
        ReadObject(root);
    } catch (const std::exception& e) {
        // ReadObject may have stored some entries before the error. They are dropped so that a
        // fragment is not taken for the whole database.
        Clear();
        FLoadFailed = true;
        // When the copy fails too, FSetAside stays false, and the next save has to move the
        // unreadable file away before replacing it.
        FSetAside = CopyAside(path);
        WriteLog(QStringLiteral("Branch database: %1 could not be read (%2); %3")
                     .arg(NativePath(path), ExceptionMessage(e),
                          FSetAside ? QStringLiteral("a copy was kept as %1.bad.").arg(NativePath(path))
                                    : QStringLiteral("no copy could be made.")));
    }
}

void TBranchDb::ReadObject(const JsonValue& root)
{
    if (const JsonValue* branches = JArr(root, u"branches"))
        for (int i = 0; i < branches->Count(); ++i) {
            const JsonValue& item = branches->At(i);
            if (!item.IsObject())
                continue;
            const qint32 id = JInt(item, u"id");
            const QString name = TrimText(JStr(item, u"name"));
            // Elements without a positive id or a name are passed over one by one, so one bad
            // entry does not cost the rest of the file.
            if (id <= 0 || name.isEmpty())
                continue;
            auto branch = std::make_unique<TBranch>();
            branch->Id = id;
            branch->ParentId = JInt(item, u"parent_id");
            branch->Name = name;
            // Keeps FNextId above every id read: ids 3 and 7 leave it at 8. It is 64 bits wide, so
            // even the largest 32-bit id can be passed without overflow.
            if (id >= FNextId)
                FNextId = qint64(id) + 1;
            FBranches.push_back(std::move(branch));
        }

    // Past the largest id once every id was given: no branch can be added any more.
    bool numeric = false;
    // The stored number keeps ids of deleted branches from being given out again. With 7 as the
    // largest id, a stored 12 is used, while a stored 5 is ignored because it could lead to
    // repeated ids.
    const qint64 nextId = JStr(root, u"next_id").toLongLong(&numeric);
    // The cap, 2147483648, is the value FNextId reaches after the last 32-bit id was given, and
    // AddBranches refuses to go on from there.
    if (numeric && nextId > FNextId)
        FNextId = std::min<qint64>(nextId, qint64(INT32_MAX) + 1);

    if (const JsonValue* tags = JArr(root, u"asset_branch_tags"))
        for (int i = 0; i < tags->Count(); ++i) {
            const JsonValue& item = tags->At(i);
            if (!item.IsObject())
                continue;
            const QString key = JStr(item, u"asset_key");
            const QString text = TrimText(JStr(item, u"tags"));
            if (!key.isEmpty() && !text.isEmpty())
                FTags.insert(key, text);
        }

    if (const JsonValue* notes = JArr(root, u"asset_notes"))
        for (int i = 0; i < notes->Count(); ++i) {
            const JsonValue& item = notes->At(i);
            if (!item.IsObject())
                continue;
            const QString key = JStr(item, u"asset_key");
            if (key.isEmpty())
                continue;
            TAssetNote note;
            if (const JsonValue* list = JArr(item, u"tags"))
                for (int t = 0; t < list->Count(); ++t) {
                    const QString tag = TrimText(list->At(t).Text());
                    if (!tag.isEmpty())
                        note.Tags.append(tag);
                }
            note.Description = JStr(item, u"description");
            // The description is trimmed only for this test and is stored as read. A note with
            // neither tags nor visible text is not kept.
            if (!note.Tags.isEmpty() || !TrimText(note.Description).isEmpty())
                FNotes.insert(key, note);  // a later element with the key replaces an earlier one
        }

    // Runs after all branches are read, because a parent may come later in the file. A branch
    // whose parent does not exist moves to the top level. The first lookup builds a tree that
    // still holds the uncorrected parent ids, which is why Changed() has to follow the loop.
    for (const auto& branch : FBranches)
        if (branch->ParentId != 0 && !FindBranch(branch->ParentId))
            branch->ParentId = 0;
    Changed();
}

void TBranchDb::HoldSaves()
{
    // From here on, Save only notes that something changed. Holds do not nest: a single SaveHeld
    // ends them.
    FHoldSaves = true;
}

void TBranchDb::SaveHeld()
{
    FHoldSaves = false;
    // Nothing is written when no change asked for a save during the hold. The mark is cleared in
    // the same step, ready for the next hold.
    if (!std::exchange(FSaveHeld, false))
        return;
    // A file that could not be read must be set aside before it is replaced: that is
    // settled here, as a change's own save would.
    if (FLoadFailed && !FSetAside) {
        WriteFile();
        return;
    }
    // Reached only when the load had worked or a copy of the unreadable file exists, so replacing
    // the file loses nothing.
    FLoadFailed = false;
    FSetAside = false;
    // Path and contents are captured now, before the job runs, so later changes to the database
    // cannot mix into this write.
    FWriter.Queue([this, path = FileName(), contents = Contents()] {
        MakeFolderOf(path);
        QString reason;
        if (!SaveFileSafely(path, FileBytes(contents), &reason))
            throw EFileError(QStringLiteral("Could not write %1 (%2).").arg(NativePath(path), reason));
        ++FWriteCount;
    });
}

void TBranchDb::WaitForSaves()
{
    FWriter.Wait();
}

void TBranchDb::Save()
{
    // Each changing method ends here, which lets a hold gather many changes into one write.
    if (FHoldSaves) {
        FSaveHeld = true;
        return;
    }
    WriteFile();
}

TBranchDb::TContents TBranchDb::Contents() const
{
    TContents contents;
    contents.Branches.reserve(FBranches.size());
    // The branches are copied by value, because copied pointers would still lead to objects that
    // the database may change or delete. The maps share their data until one side changes, so
    // copying them is cheap.
    for (const auto& branch : FBranches)
        contents.Branches.push_back(*branch);
    contents.Tags = FTags;
    contents.Notes = FNotes;
    contents.NextId = FNextId;
    return contents;
}

QByteArray TBranchDb::FileBytes(const TContents& contents)
{
    // Works from its argument alone, so a queued job can call it without reading the live
    // database.
    JsonValue root = JsonValue::Object();
    root.Add(QStringLiteral("version"), JsonValue::Number(qint64(1)));
    root.Add(QStringLiteral("next_id"), JsonValue::Number(qint64(contents.NextId)));
    JsonValue branches = JsonValue::Array();
    for (const TBranch& branch : contents.Branches) {
        JsonValue item = JsonValue::Object();
        item.Add(QStringLiteral("id"), JsonValue::Number(qint64(branch.Id)));
        item.Add(QStringLiteral("parent_id"), JsonValue::Number(qint64(branch.ParentId)));
        item.Add(QStringLiteral("name"), JsonValue::String(branch.Name));
        branches.Append(std::move(item));
    }
    root.Add(QStringLiteral("branches"), std::move(branches));
    JsonValue tags = JsonValue::Array();
    // QMap runs in key order, so the same tags and notes come out in the same order at each save.
    for (auto it = contents.Tags.cbegin(); it != contents.Tags.cend(); ++it) {
        JsonValue item = JsonValue::Object();
        item.Add(QStringLiteral("asset_key"), JsonValue::String(it.key()));
        item.Add(QStringLiteral("tags"), JsonValue::String(it.value()));
        tags.Append(std::move(item));
    }
    root.Add(QStringLiteral("asset_branch_tags"), std::move(tags));
    JsonValue notes = JsonValue::Array();
    for (auto it = contents.Notes.cbegin(); it != contents.Notes.cend(); ++it) {
        JsonValue item = JsonValue::Object();
        item.Add(QStringLiteral("asset_key"), JsonValue::String(it.key()));
        JsonValue list = JsonValue::Array();
        for (const QString& tag : it.value().Tags)
            list.Append(JsonValue::String(tag));
        item.Add(QStringLiteral("tags"), std::move(list));
        item.Add(QStringLiteral("description"), JsonValue::String(it.value().Description));
        notes.Append(std::move(item));
    }
    root.Add(QStringLiteral("asset_notes"), std::move(notes));
    // The file starts with the UTF-8 byte order mark.
    return QByteArrayLiteral("\xEF\xBB\xBF") + root.ToIndented(false);
}

void TBranchDb::WriteFile()
{
    const QByteArray bytes = FileBytes(Contents());
    FWriter.WriteNow([&] {
        const QString path = FileName();
        MakeFolderOf(path);
        TSafeSave file(path);
        // The new contents are written in full before the old file is touched, so a failure here
        // leaves the old file in place.
        if (!file.Open() || !file.Write(bytes))
            throw EFileError(QStringLiteral("Could not write %1 (%2).").arg(NativePath(path), file.ErrorString()));

        // The old file could not be read when the database was loaded and no copy of it
        // could be made then: move it aside before it is replaced, or keep it.
        if (FLoadFailed && !FSetAside && QFileInfo::exists(path)) {
            if (!RenameReplacing(path, path + QStringLiteral(".bad"))) {
                // The unreadable file could not be moved, so the new contents are given up rather
                // than written over it.
                file.Cancel();
                throw EFileError(QStringLiteral("The branch database %1 could not be read and could not be set aside "
                                                "as %2, so it was not replaced. Move it away and try again.")
                                     .arg(NativePath(path), NativePath(path + QStringLiteral(".bad"))));
            }
            // Noted before the commit: should that fail, the next try knows that the old file has
            // already been moved and does not repeat the step.
            FSetAside = true;
        }

        if (!file.Commit())
            throw EFileError(QStringLiteral("Could not replace %1 (%2).").arg(NativePath(path), file.ErrorString()));
        // The file on disk now holds this database's own contents, so later saves may replace it
        // directly.
        FLoadFailed = false;
        FSetAside = false;
        ++FWriteCount;
    });
}

TBranch* TBranchDb::FindBranch(qint32 id) const
{
    const int position = Index().PositionOf(id);
    // The pointer leads to the database's own object and stays good until that branch is removed
    // or the database is emptied, even when others are added. Whoever changes a name or parent
    // through it must call Changed().
    return position < 0 ? nullptr : FBranches[size_t(position)].get();
}

bool TBranchDb::BranchInside(const TBranch* branch, qint32 ancestorId) const
{
    // The walk starts at the branch itself, so a branch counts as inside itself, and a null branch
    // is inside nothing. With 5 under 3 under 1, asking for 5 in 1 tests 5, 3 and 1 and gives
    // true. When 2 and 3 are each other's parent, asking for 9 ends after 100 steps with false.
    for (int depth = 0; branch && depth < MaxDepth; ++depth) {
        if (branch->Id == ancestorId)
            return true;
        if (branch->ParentId == 0)
            return false;
        branch = FindBranch(branch->ParentId);
    }
    return false;
}

int TBranchDb::Count()
{
    EnsureLoaded();
    return int(FBranches.size());
}

TBranch* TBranchDb::Find(qint32 AId)
{
    EnsureLoaded();
    return FindBranch(AId);
}

const std::vector<std::unique_ptr<TBranch>>& TBranchDb::Branches()
{
    EnsureLoaded();
    return FBranches;
}

QList<TBranch*> TBranchDb::Children(qint32 AParentId)
{
    EnsureLoaded();
    QList<TBranch*> result;
    // Parent id 0 gives the top-level branches.
    for (const auto& branch : FBranches)
        if (branch->ParentId == AParentId)
            result.append(branch.get());
    std::stable_sort(result.begin(), result.end(), [](const TBranch* a, const TBranch* b) {
        return CompareTextAscii(a->Name, b->Name) < 0;
    });
    return result;
}

QString TBranchDb::PathText(qint32 AId)
{
    EnsureLoaded();
    const TBranch* branch = FindBranch(AId);
    if (!branch)
        return {};
    QStringList names{branch->Name};
    // The walk climbs from the branch to the top and puts each parent in front, giving for example
    // "North > Paris > Lab". An unknown id gives an empty text, and a cycle stops at 100 names.
    while (branch->ParentId != 0 && names.size() < MaxDepth) {
        branch = FindBranch(branch->ParentId);
        if (!branch)
            break;
        names.prepend(branch->Name);
    }
    return names.join(QStringLiteral(" > "));
}

bool TBranchDb::IsInside(qint32 AId, qint32 AAncestorId)
{
    EnsureLoaded();
    return BranchInside(FindBranch(AId), AAncestorId);
}

int TBranchDb::DescendantCount(qint32 AId)
{
    EnsureLoaded();
    int count = 0;
    // The branch itself is left out here because BranchInside counts it as inside itself.
    for (const auto& branch : FBranches)
        if (branch->Id != AId && BranchInside(branch.get(), AId))
            ++count;
    return count;
}

bool TBranchDb::SiblingExists(qint32 AParentId, const QString& AName, qint32 AExceptId)
{
    EnsureLoaded();
    const QString name = TrimText(AName);
    // AExceptId lets a branch that is being renamed pass over its own name. Ids start at 1, so 0
    // leaves no branch out.
    for (const auto& branch : FBranches)
        if (branch->Id != AExceptId && branch->ParentId == AParentId && CompareTextAscii(branch->Name, name) == 0)
            return true;
    return false;
}

int TBranchDb::NameCount(const QString& AName)
{
    EnsureLoaded();
    const QString name = TrimText(AName);
    int count = 0;
    for (const auto& branch : FBranches)
        if (CompareTextAscii(branch->Name, name) == 0)
            ++count;
    return count;
}

QStringList TBranchDb::BranchNames()
{
    EnsureLoaded();
    QStringList names;
    QSet<QString> seen;
    for (const auto& branch : FBranches) {
        // Of names that differ only in case, the first one in the list gives the spelling shown.
        const QString folded = LocaleLower(branch->Name);
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        names.append(branch->Name);
    }
    // Sorts by the rules of the locale, for showing to people, unlike the sibling order in the
    // tree.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

qint32 TBranchDb::AddBranch(qint32 AParentId, const QString& AName)
{
    // A batch of one, so numbering, parent checks and saving are the same for both ways of adding.
    return AddBranches({AParentId}, {AName}).value(0);
}

QList<qint32> TBranchDb::AddBranches(const QList<qint32>& AParents, const QStringList& ANames)
{
    EnsureLoaded();
    // Tested before anything is added, so a batch is added whole or not at all. With FNextId at
    // 2147483647 one name still fits, but two would need 2147483648 and raise.
    if (FNextId + ANames.size() - 1 > INT32_MAX)
        throw Exception(QStringLiteral("No more branches can be added: every branch number has been used."));
    QList<qint32> ids;
    for (qsizetype i = 0; i < ANames.size(); ++i) {
        // A parent list shorter than the names gives 0, the top level, for the rest.
        const qint32 parent = AParents.value(i);
        auto branch = std::make_unique<TBranch>();
        branch->Id = qint32(FNextId++);
        // An unknown parent also puts the branch at the top level. Branches added earlier in the
        // same batch are found, since the tree is extended or dropped after each one.
        branch->ParentId = FindBranch(parent) ? parent : 0;
        branch->Name = TrimText(ANames[i]);
        ids.append(branch->Id);
        FBranches.push_back(std::move(branch));
        FPlacementMemo.Clear();
        // A copy another holder reads stays as it is: the next use makes a new one.
        if (FTree && FTree.use_count() == 1)
            FTree->Append(*FBranches.back());
        else
            FTree.reset();
    }
    Save();
    return ids;
}

void TBranchDb::RenameBranch(qint32 AId, const QString& ANewName)
{
    EnsureLoaded();
    TBranch* branch = FindBranch(AId);
    if (!branch)
        return;
    // ReadObject passes over branches without a name, so the caller has to give one that is not
    // blank.
    branch->Name = TrimText(ANewName);
    // The tree holds a copy of the old name and sorts siblings by it, so it cannot be kept.
    Changed();
    Save();
}

// Marks every branch inside one of the ids before removing any, so that each test
// sees the whole tree whatever the order of the list.
void TBranchDb::RemoveInside(const QList<qint32>& ancestorIds)
{
    std::vector<bool> remove(FBranches.size());
    for (size_t i = 0; i < FBranches.size(); ++i)
        for (const qint32 id : ancestorIds)
            if (BranchInside(FBranches[i].get(), id)) {
                remove[i] = true;
                break;
            }
    // Goes from the end so that each removal shifts only places already handled, and the marks
    // still match the branches left to test.
    for (size_t i = FBranches.size(); i-- > 0;)
        if (remove[i])
            FBranches.erase(FBranches.begin() + qsizetype(i));
    // Comes after the last removal, because the marking above still looks up parents through the
    // old positions. No lookup may happen between the first removal and this call.
    Changed();
}

void TBranchDb::DeleteBranch(qint32 AId)
{
    EnsureLoaded();
    if (!FindBranch(AId))
        return;
    // Takes the branch and everything below it. Tags and notes are stored by asset key and are not
    // touched.
    RemoveInside({AId});
    Save();
}

void TBranchDb::DeleteBranches(const QList<qint32>& AIds)
{
    EnsureLoaded();
    // Ids that match nothing are harmless, but unlike DeleteBranch this saves even when no branch
    // was removed.
    RemoveInside(AIds);
    Save();
}

QString TBranchDb::TagsOf(const QString& AAssetKey)
{
    EnsureLoaded();
    return FTags.value(AAssetKey);
}

void TBranchDb::SetTags(const QString& AAssetKey, const QString& ATags)
{
    EnsureLoaded();
    const QString tags = TrimText(ATags);
    // Blank text removes the entry, so the map holds no empty tags, just as after loading.
    if (tags.isEmpty())
        FTags.remove(AAssetKey);
    else
        FTags.insert(AAssetKey, tags);
    Save();
}

bool TBranchDb::MoveTags(const QString& AFromKey, const QString& AToKey)
{
    EnsureLoaded();
    if (AFromKey == AToKey || !FTags.contains(AFromKey))
        return false;
    const QString moved = FTags.take(AFromKey);
    // Tags already on the target come first: "Lab" there and "VIP" moved give "Lab; VIP". Without
    // an entry on the target, the moved text is stored alone.
    if (!TrimText(moved).isEmpty())
        FTags.insert(AToKey, MergeTagText(FTags.value(AToKey), moved));
    Save();
    return true;
}

QMap<QString, QString> TBranchDb::AllTags()
{
    EnsureLoaded();
    // The caller gets its own copy, which later changes do not reach.
    return FTags;
}

QMap<QString, TAssetNote> TBranchDb::AllNotes()
{
    EnsureLoaded();
    return FNotes;
}

bool TBranchDb::NoteOf(const QString& AAssetKey, TAssetNote& ANote)
{
    EnsureLoaded();
    const auto it = FNotes.constFind(AAssetKey);
    if (it == FNotes.cend()) {
        // Cleared so that the caller does not go on with a note left from an earlier call.
        ANote = TAssetNote();
        return false;
    }
    ANote = it.value();
    return true;
}

void TBranchDb::SetNote(const QString& AAssetKey, const QStringList& ATags, const QString& ADescription)
{
    EnsureLoaded();
    TAssetNote note;
    // Merging with an empty list trims the tags and drops blanks and repeats: {"a ", " A"} becomes
    // "a".
    note.Tags = MergeKeyLists(ATags, {});
    note.Description = TrimText(ADescription);
    if (note.Tags.isEmpty() && note.Description.isEmpty())
        FNotes.remove(AAssetKey);
    else
        FNotes.insert(AAssetKey, note);
    Save();
}

void TBranchDb::RemoveNote(const QString& AAssetKey)
{
    EnsureLoaded();
    // Without a note for the key nothing has changed, so no save is made.
    if (FNotes.remove(AAssetKey) == 0)
        return;
    Save();
}

TBranchDb& BranchDb()
{
    return *Instance();
}

namespace testing {
void ResetBranchDb()
{
    // The new database is made first, then the old one is destroyed, which waits for its queued
    // saves. The new one reads the file at its first use.
    Instance() = std::make_unique<TBranchDb>();
}
}  // namespace testing

}  // namespace pelidor
