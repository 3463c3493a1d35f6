/*
 * Builds the folder tree as plain data and decides what clicks on it mean. TreeTopSources gathers
 * folders and volumes from the machine, BuildTopEntries turns them into a flat list in which a
 * level 1 entry belongs to the group before it, and SetTops folds that list into nodes. When a
 * folder that has not been read is opened, its key goes into the caller's loads list; the caller
 * reads the sub-folders and passes them to SetKids, which may ask for more. The open keys in FOpen
 * outlive the nodes, so they are what reopens folders after a rebuild.
 */
#include "documents/page/tree/FolderTreeRules.h"

#include "platform/Env.h"
#include "platform/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace pelidor {

namespace {

bool IsDir(const QString& path)
{
    // QFileInfo follows symbolic links, so a link to a folder counts as a folder here.
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString LastPart(const QString& path)
{
    const QString name = QFileInfo(NormalFolder(path)).fileName();
    // The root has no last part, so "/" is its own name.
    return name.isEmpty() ? path : name;
}

TTreeEntry FolderEntry(const QString& name, const QString& path, char16_t glyph, int level)
{
    TTreeEntry entry;
    entry.Name = name;
    entry.Path = NormalFolder(path);
    entry.Glyph = glyph;
    entry.Level = level;
    entry.Key = TreePathKey(entry.Path);
    return entry;
}

// Path stays empty, and that is what keeps SetExpanded from asking for a read of a group.
TTreeEntry GroupEntry(const QString& name, const QString& key, char16_t glyph)
{
    TTreeEntry entry;
    entry.Name = name;
    entry.Glyph = glyph;
    entry.Group = true;
    entry.Key = key;
    return entry;
}

std::unique_ptr<TFolderNode> NodeOf(const TTreeEntry& entry, const QString& key, int depth)
{
    auto node = std::make_unique<TFolderNode>();
    node->Name = entry.Name;
    node->Path = entry.Path;
    node->Glyph = entry.Glyph;
    node->Group = entry.Group;
    node->Key = key;
    // Key depends on where the node sits, PathKey on the folder alone: "/data/Work" under Quick
    // access has Key "#quick>/data/work" and PathKey "/data/work".
    node->PathKey = entry.Group ? entry.Key : TreePathKey(entry.Path);
    node->Depth = depth;
    return node;
}

// The pointer is borrowed from the tree: it dies when SetTops runs or when a folder above the node
// is closed or filled again.
TFolderNode* FindIn(const std::vector<std::unique_ptr<TFolderNode>>& nodes, const QString& key)
{
    for (const auto& node : nodes) {
        if (node->Key == key)
            return node.get();
        if (TFolderNode* found = FindIn(node->Kids, key))
            return found;
    }
    return nullptr;
}

void AddRows(const std::vector<std::unique_ptr<TFolderNode>>& nodes, QList<TTreeRow>& rows)
{
    for (const auto& node : nodes) {
        TTreeRow row;
        row.Node = node.get();
        // Loading is tested first because a folder being read has no children yet. An unread
        // folder still gets an arrow, since it may have sub-folders; the arrow goes once a read
        // has found none.
        if (node->Loading)
            row.Arrow = QStringLiteral("\u2026");
        else if (!(node->Loaded && node->Kids.empty()))
            row.Arrow = node->Expanded ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8");
        rows << row;
        if (node->Expanded)
            AddRows(node->Kids, rows);
    }
}

// An absolute path with its "." and ".." steps resolved ("/.." is "/"), so that two
// spellings of one folder compare equal.
QString WithoutDotSteps(const QString& path)
{
    QString clean = QDir::cleanPath(path);
    // Each pass drops one leading "/..": "/../../a" becomes "/../a" and then "/a". Exactly "/.."
    // needs its own case, as mid(3) would leave nothing.
    while (clean == QStringLiteral("/..") || clean.startsWith(QStringLiteral("/../")))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    return clean;
}

}  // namespace

QString TreePathKey(const QString& path)
{
    const QString normal = NormalFolder(path);
    return (normal.isEmpty() ? path : normal).toLower();
}

// ---- the top entries ------------------------------------------------------------------------

QStringList GtkBookmarkFolders(const QByteArray& text, int most, const std::function<bool(const QString&)>& exists)
{
    QStringList out;
    for (const QByteArray& raw : text.split('\n')) {
        if (out.size() >= most)
            break;
        const QByteArray line = raw.trimmed();
        const qsizetype blank = line.indexOf(' ');
        const QUrl url = QUrl::fromEncoded(blank < 0 ? line : line.left(blank), QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
            continue;
        const QString path = WithoutDotSteps(NormalFolder(url.toLocalFile()));
        // The path is compared after its dot steps are resolved, so "/a/../b" and "/b" count as
        // one. The exists call comes last, so that a duplicate costs no look at the disk.
        if (!path.startsWith(QLatin1Char('/')) || out.contains(path) || !exists(path))
            continue;
        out << path;
    }
    return out;
}

bool DriveEntry(const TVolumeEntry& volume, TTreeEntry& entry)
{
    char16_t glyph = kGlyphDisk;
    QString usual;
    switch (volume.Type) {
    case TDriveType::Removable: glyph = kGlyphRemovable; usual = QStringLiteral("USB Drive"); break;
    case TDriveType::Network: glyph = kGlyphNetwork; usual = QStringLiteral("Network Drive"); break;
    case TDriveType::Optical: glyph = kGlyphOptical; usual = QStringLiteral("DVD Drive"); break;
    case TDriveType::Fixed: glyph = kGlyphDisk; usual = QStringLiteral("Local Disk"); break;
    case TDriveType::Other: return false;
    }
    if (volume.Root.isEmpty())
        return false;
    const QString label = volume.Label.trimmed();
    // A removable volume without a label at "/media/stick" reads "USB Drive (/media/stick)". The
    // entry is written just before returning true, so a refused volume leaves the caller's entry
    // as it was.
    entry = FolderEntry((label.isEmpty() ? usual : label) + QStringLiteral(" (") + volume.Root + QLatin1Char(')'),
                        volume.Root, glyph, 1);
    return true;
}

TTreeTopSources TreeTopSources()
{
    TTreeTopSources sources;
    const QByteArray bookmarks = ReadRegularFileStart(Env::ConfigRoot() + QStringLiteral("/gtk-3.0/bookmarks"), 1 << 20);
    sources.Quick = GtkBookmarkFolders(bookmarks, kQuickMost, IsDir);
    for (TRootKind kind : {rkDropbox, rkDropboxBusiness, rkOneDrive, rkOneDriveWork})
        sources.Clouds << TFoundKind{kind, KnownPlacePath(kind)};
    // Cloud and user folders are stored unchecked, even with an empty path; BuildTopEntries drops
    // those that are not folders.
    sources.UserFolders = {
        {QStringLiteral("Desktop"), KnownPlacePath(rkDesktop), kGlyphFolder},
        {QStringLiteral("Documents"), KnownPlacePath(rkDocuments), kGlyphFolder},
        {QStringLiteral("Downloads"), KnownPlacePath(rkDownloads), kGlyphDownloads},
        {QStringLiteral("Music"), UserFolderPath(QStringLiteral("XDG_MUSIC_DIR"), QStringLiteral("Music")), kGlyphFolder},
        {QStringLiteral("Pictures"), UserFolderPath(QStringLiteral("XDG_PICTURES_DIR"), QStringLiteral("Pictures")),
         kGlyphFolder},
        {QStringLiteral("Videos"), UserFolderPath(QStringLiteral("XDG_VIDEOS_DIR"), QStringLiteral("Videos")),
         kGlyphFolder},
    };
    sources.Volumes = VolumeProvider()->Volumes();
    return sources;
}

QList<TTreeEntry> BuildTopEntries(const TTreeTopSources& sources)
{
    QList<TTreeEntry> out;
    if (!sources.Quick.isEmpty()) {
        out << GroupEntry(QStringLiteral("Quick access"), kQuickKey, kGlyphQuick);
        for (const QString& path : sources.Quick)
            out << FolderEntry(LastPart(path), path, kGlyphFolder, 1);
    }
    // Asked for cloud places only, so a bookmarked cloud folder is not listed twice, while a
    // bookmarked user folder also appears under This PC.
    const auto listed = [&out](const QString& path) {
        return std::any_of(out.begin(), out.end(),
                           [&](const TTreeEntry& e) { return !e.Group && e.Path == NormalFolder(path); });
    };
    static const QStringList cloudNames = {QStringLiteral("Dropbox"), QStringLiteral("Dropbox (business)"),
                                           QStringLiteral("OneDrive"), QStringLiteral("OneDrive (work)")};
    for (const TFoundKind& cloud : sources.Clouds) {
        const int which = cloud.Kind == rkDropbox           ? 0
                          : cloud.Kind == rkDropboxBusiness ? 1
                          : cloud.Kind == rkOneDrive        ? 2
                                                            : 3;
        // Level 0 makes the cloud place a top node, which also ends the Quick access group in
        // SetTops.
        if (IsDir(cloud.Path) && !listed(cloud.Path))
            out << FolderEntry(cloudNames[which], cloud.Path, kGlyphCloud, 0);
    }
    out << GroupEntry(QStringLiteral("This PC"), kPcKey, kGlyphPc);
    for (const TTreeUserFolder& folder : sources.UserFolders)
        if (IsDir(folder.Path))
            out << FolderEntry(folder.Name, folder.Path, folder.Glyph, 1);
    QList<TVolumeEntry> volumes = sources.Volumes;
    std::sort(volumes.begin(), volumes.end(),
              [](const TVolumeEntry& a, const TVolumeEntry& b) { return a.Root < b.Root; });
    for (const TVolumeEntry& volume : volumes) {
        TTreeEntry entry;
        if (DriveEntry(volume, entry))
            out << entry;
    }
    return out;
}

QStringList SubFolders(const QString& path)
{
    QStringList out;
    if (path.isEmpty())
        return out;
    // Links are left out, so a link back to a parent folder cannot make the tree endless.
    QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    // The limit applies before sorting: in a folder with more sub-folders than that, the order of
    // the disk decides which are kept. Hidden ones do not count.
    while (it.hasNext() && out.size() < kSubFoldersMost) {
        it.next();
        const QString name = it.fileName();
        if (!name.startsWith(QLatin1Char('.')))
            out << it.filePath();
    }
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).fileName().compare(QFileInfo(b).fileName(), Qt::CaseInsensitive) < 0;
    });
    return out;
}

// ---- the open keys ------------------------------------------------------------------------

QStringList ReadOpenKeys(const QString& stored)
{
    QStringList keys;
    // The text "|" splits into two empty parts, which are dropped, so it means no open key,
    // whereas an empty text brings the default.
    for (const QString& part : (stored.isEmpty() ? kTreeOpenDefault : stored).split(QLatin1Char('|'))) {
        const QString key = part.trimmed().toLower();
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
    }
    return keys;
}

QString OpenKeysText(const QStringList& keys)
{
    const QString text = keys.mid(0, kTreeOpenMost).join(QLatin1Char('|'));
    return text.isEmpty() ? QStringLiteral("|") : text;
}

// ---- clicks ---------------------------------------------------------------------------------

TTreeClick TreeClickOf(const TFolderNode& node, double x, bool second)
{
    // At depth 2 the zone ends at 2 * 14 + 20 = 48, so x = 48 still hits the arrow. The arrow is
    // tested before the second click, so a quick second click on it merely toggles.
    const bool arrow = x <= TreeArrowZone(node.Depth);
    if (node.Group || arrow)
        return TTreeClick::Toggle;
    if (second)
        return TTreeClick::ToggleAndSelect;
    return TTreeClick::Pick;
}

// ---- the nodes ------------------------------------------------------------------------------

void TFolderTreeState::SetTops(const QList<TTreeEntry>& entries, QStringList& loads)
{
    // Frees every node, so pointers taken earlier from Find or Rows must not be used afterwards.
    FTops.clear();
    TFolderNode* group = nullptr;
    for (const TTreeEntry& entry : entries) {
        if (entry.Level == 1 && group) {
            group->Kids.push_back(NodeOf(entry, group->Key + QLatin1Char('>') + entry.Key, 1));
            continue;
        }
        FTops.push_back(NodeOf(entry, entry.Key, 0));
        group = entry.Group ? FTops.back().get() : nullptr;
        // A group's children come from the entries, so it counts as read from the start.
        if (group)
            group->Loaded = true;
    }
    // Runs once all nodes stand. A group's children are reopened even when the group is closed;
    // deeper folders follow in SetKids as their parents are read.
    for (const auto& top : FTops) {
        if (IsOpen(top->Key))
            SetExpanded(*top, true, loads);
        if (top->Group)
            for (const auto& kid : top->Kids)
                if (IsOpen(kid->Key))
                    SetExpanded(*kid, true, loads);
    }
}

void TFolderTreeState::SetExpanded(TFolderNode& node, bool open, QStringList& loads)
{
    node.Expanded = open;
    if (open) {
        if (!FOpen.contains(node.Key))
            FOpen << node.Key;
        // The Loading test keeps a folder that is closed and reopened during a read from being
        // asked for twice.
        if (!node.Loaded && !node.Loading && !node.Path.isEmpty()) {
            node.Loading = true;
            loads << node.Key;
        }
        return;
    }
    // Just this node's key goes. The keys of open folders below it stay, so they open again when
    // it does.
    FOpen.removeAll(node.Key);
    if (!node.Group) {
        node.Loaded = false;
        node.Kids.clear();
    }
}

bool TFolderTreeState::SetKids(const QString& key, const QStringList& folders, QStringList& loads)
{
    TFolderNode* node = Find(key);
    // An answer for a node that is gone or no longer waiting is dropped, and false tells that
    // nothing changed.
    if (!node || !node->Loading)
        return false;
    node->Loading = false;
    node->Loaded = true;
    node->Kids.clear();
    for (const QString& folder : folders) {
        TTreeEntry entry = FolderEntry(LastPart(folder), folder, kGlyphFolder, 0);
        // A child adds its lower-case name, not its path: "Work" under "/data" gets "/data>work".
        // The keys must stay lower case, because ReadOpenKeys lowers the stored ones.
        node->Kids.push_back(NodeOf(entry, node->Key + QLatin1Char('>') + entry.Name.toLower(), node->Depth + 1));
    }
    for (const auto& kid : node->Kids)
        if (IsOpen(kid->Key))
            SetExpanded(*kid, true, loads);
    return true;
}

TFolderNode* TFolderTreeState::Find(const QString& key) const
{
    return FindIn(FTops, key);
}

QList<TTreeRow> TFolderTreeState::Rows() const
{
    QList<TTreeRow> rows;
    AddRows(FTops, rows);
    return rows;
}

}  // namespace pelidor
