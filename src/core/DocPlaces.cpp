/*
 * Answers where document folders can live on a Linux machine: which volumes are mounted, where the
 * cloud and desktop folders are, and how a path or disk becomes a TDocRoot that can be found
 * again. Volume data comes from one exchangeable provider; the functions that ask about drives
 * take a fresh list from it and search that list, so nothing is cached between calls. Helpers
 * return pointers into the list, which therefore has to stay alive in the calling function.
 * RootFromPath and RootFromDisk record an identity by label and serial, and DiskMatches later
 * tests volumes against it. Both sides must choose between label and serial by the same rule.
 */
#include "core/DocPlaces.h"

#include "core/Basics.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStringConverter>
#include <QStringDecoder>
#include <algorithm>
#include <mutex>

namespace pelidor {

namespace {

// The system's tables and the launchers' small files; a mount table of several thousand
// mounts still fits.
constexpr qint64 kMaxPlaceFile = 4 * 1024 * 1024;

// Follows links, so a link to a folder counts as a folder.
bool IsFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QByteArray ReadSmallFile(const QString& path)
{
    return ReadRegularFile(path, kMaxPlaceFile);
}

// ---- the system's volumes ------------------------------------------------------

// Undoes the octal escapes of /proc/self/mountinfo ("\040" for a blank).
QString MountText(const QByteArray& field)
{
    // Works on bytes and decodes once at the end, so a character of several UTF-8 bytes stays
    // whole. "My\040Disk" becomes "My Disk", as octal 040 is 32. A backslash without three octal
    // digits after it is kept as it stands.
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char c : digits)
                ok = ok && c >= '0' && c <= '7';
            if (ok) {
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

// Undoes the "\xHH" escapes of the names in /dev/disk/by-label.
QString UdevText(const QString& name)
{
    // "My\x20Disk" becomes "My Disk". An accented letter arrives as several escapes, such as
    // "\xc3\xa9", so the bytes are joined before they are decoded as UTF-8.
    const QByteArray in = QFile::encodeName(name);
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int value = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

// Accepts upper-case digits only, so the caller raises the case first. An empty text is not hex.
bool IsHexText(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return !text.isEmpty();
}

// The serial other systems show for a volume, from the file system's UUID text.
QString SerialOfUuid(const QString& uuid)
{
    // "abcd-1234" gives "ABCD1234" and "01D2A3B4C5D6E7F8" gives "C5D6E7F8". Any other UUID keeps
    // all its digits without the dashes, and an empty one stays empty. The case is made uniform
    // here, so stored and current serials have the same form.
    const QString upper = uuid.toUpper();
    if (upper.size() == 9 && upper[4] == QLatin1Char('-')) {  // FAT, exFAT: "ABCD-1234"
        const QString digits = upper.left(4) + upper.mid(5);
        if (IsHexText(digits))
            return digits;
    }
    if (upper.size() == 16 && IsHexText(upper))  // NTFS: the low 32 bits are the serial
        return upper.right(8);
    QString bare = upper;
    bare.remove(QLatin1Char('-'));
    return bare;
}

// Keeps nothing but its three path prefixes; each Volumes call reads the system's files again, so
// a disk plugged in since the last call shows up.
class SystemVolumeProvider final : public IVolumeProvider {
public:
    SystemVolumeProvider(QString procRoot, QString devRoot, QString sysRoot)
        : FProc(std::move(procRoot)), FDev(std::move(devRoot)), FSys(std::move(sysRoot))
    {
    }

    QList<TVolumeEntry> Volumes() const override
    {
        // Both maps use the kernel's device name as key, the same name DeviceName gives for a
        // mount's source, which is how a mount gets its label and UUID.
        const QHash<QString, QString> uuids = LinksByDevice(QStringLiteral("/disk/by-uuid"));
        const QHash<QString, QString> labels = LinksByDevice(QStringLiteral("/disk/by-label"));

        QMap<QString, TVolumeEntry> byRoot;  // a later mount on the same point hides the earlier one
        const QByteArray info = ReadSmallFile(FProc + QStringLiteral("/self/mountinfo"));
        for (const QByteArray& line : info.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            // The number of optional fields before the "-" varies, so type and source are counted
            // from it. In "36 35 8:17 / /media/STICK rw shared:1 - vfat /dev/sdb1 rw" the dash is
            // field 7, the type field 8 and the source field 9. Splitting at blanks works because
            // blanks inside a field are escaped. Short lines, among them the empty last one, are
            // skipped.
            const qsizetype dash = fields.indexOf(QByteArray("-"));
            if (dash < 6 || dash + 2 >= fields.size())
                continue;
            if (fields[3] != "/")  // a bind mount of a folder, not a whole volume
                continue;
            const QString root = NormalFolder(MountText(fields[4]));
            const QString fsType = QString::fromUtf8(fields[dash + 1]);
            const QString source = MountText(fields[dash + 2]);

            TVolumeEntry entry;
            entry.Root = root;
            entry.System = root == QLatin1String("/");
            const QString device = DeviceName(source);
            // Tested before the device: a network source is no path below /dev and would otherwise
            // end up as Other.
            if (IsNetworkType(fsType)) {
                entry.Type = TDriveType::Network;
            } else if (device.isEmpty()) {
                entry.Type = TDriveType::Other;
            } else {
                const bool discFs = fsType == QLatin1String("iso9660") || fsType == QLatin1String("udf");
                // The file system counts as well as the device, and this test comes before the one
                // for loop devices: an ISO image mounted through loop0 is Optical, while another
                // file system on loop0 is Other.
                if (device.startsWith(QLatin1String("sr")) || discFs)
                    entry.Type = TDriveType::Optical;
                else if (device.startsWith(QLatin1String("loop")) || device.startsWith(QLatin1String("ram"))
                         || device.startsWith(QLatin1String("zram")))
                    entry.Type = TDriveType::Other;
                else
                    entry.Type = IsRemovableDevice(device) ? TDriveType::Removable : TDriveType::Fixed;
                // Only volumes on a device get a label and serial; for network and other mounts
                // both stay empty, so DiskMatches cannot recognise them.
                entry.Label = TrimText(labels.value(device));
                entry.Serial = SerialOfUuid(uuids.value(device));
            }
            byRoot.insert(root, entry);
        }
        return byRoot.values();
    }

private:
    // Compares the whole type text, including the "fuse." prefix. A FUSE type not listed here
    // whose source is no device ends up as Other.
    static bool IsNetworkType(const QString& type)
    {
        static const QSet<QString> kNetwork = {
            QStringLiteral("nfs"),  QStringLiteral("nfs4"),       QStringLiteral("cifs"),
            QStringLiteral("smb3"), QStringLiteral("smbfs"),      QStringLiteral("9p"),
            QStringLiteral("afs"),  QStringLiteral("ceph"),       QStringLiteral("fuse.sshfs"),
            QStringLiteral("davfs"), QStringLiteral("fuse.davfs"), QStringLiteral("glusterfs"),
            // The desktop's file manager mounts its SMB, SFTP and WebDAV shares under one
            // gvfs mount in the user's runtime folder; rclone mounts cloud and remote folders.
            QStringLiteral("fuse.gvfsd-fuse"), QStringLiteral("fuse.rclone"),
        };
        return kNetwork.contains(type);
    }

    // The kernel's name of a block device given by path ("/dev/sdb1" -> "sdb1",
    // "/dev/mapper/data" -> "dm-0"); empty for a source that is not a device.
    QString DeviceName(const QString& source) const
    {
        if (!source.startsWith(QLatin1String("/dev/")))
            return {};
        // mid(4) keeps the slash: "/dev/sdb1" leaves "/sdb1", which is put behind FDev. Resolving
        // links matters because the maps of LinksByDevice are keyed by the final device, not by an
        // alias such as a mapper name.
        const QString path = FDev + source.mid(4);
        const QFileInfo info(path);
        if (!info.exists())
            return {};
        const QString canonical = info.canonicalFilePath();
        return QFileInfo(canonical.isEmpty() ? path : canonical).fileName();
    }

    // The links of a /dev/disk folder by the kernel name of the device they point at.
    QHash<QString, QString> LinksByDevice(const QString& folder) const
    {
        QHash<QString, QString> out;
        const QDir dir(FDev + folder);
        // The links lead to device nodes, which Qt lists only with QDir::System. Links are sorted
        // by name, so when two point at one device the first name is kept; a dangling link has no
        // canonical path and is passed over.
        for (const QFileInfo& link : dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString target = link.canonicalFilePath();
            if (target.isEmpty())
                continue;
            const QString device = QFileInfo(target).fileName();
            if (!out.contains(device))
                out.insert(device, UdevText(link.fileName()));
        }
        return out;
    }

    // "removable" of the device, or of its disk when the device is a partition.
    bool IsRemovableDevice(const QString& device) const
    {
        // A partition has no "removable" file of its own. /sys/class/block/sdb1 resolves to a
        // folder ".../sdb/sdb1" that holds a "partition" file, so its parent ".../sdb" is asked. A
        // device that does not resolve counts as not removable, and Volumes then calls it Fixed.
        const QString base = FSys + QStringLiteral("/class/block/") + device;
        QString folder = QFileInfo(base).canonicalFilePath();
        if (folder.isEmpty())
            return false;
        if (QFileInfo::exists(folder + QStringLiteral("/partition")))
            folder = QFileInfo(folder).path();
        return ReadSmallFile(folder + QStringLiteral("/removable")).trimmed() == "1";
    }

    // Prefixes for paths that begin with a slash; other folders can stand in for the real ones.
    QString FProc, FDev, FSys;
};

// Guards the pointer, not the provider: Volumes runs outside this lock and may be called from
// several threads at once.
std::mutex gProviderLock;
std::shared_ptr<IVolumeProvider> gProvider;

// The caller must keep the returned list in a variable while it uses pointers from VolumeOfPath,
// ReadableVolume or Drives.
QList<TVolumeEntry> Snapshot()
{
    return VolumeProvider()->Volumes();
}

// The types that count as a disk with an identity of its own; Network and Other do not.
bool IsDriveType(TDriveType type)
{
    return type == TDriveType::Fixed || type == TDriveType::Removable || type == TDriveType::Optical;
}

// The character after the root must be a slash, so "/media/ab" is not under "/media/a". The root
// "/" needs its own case, because it already ends in the slash that the general test looks for
// behind it.
bool IsUnder(const QString& path, const QString& root)
{
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == root || (path.size() > root.size() && path.startsWith(root) && path[root.size()] == QLatin1Char('/'));
}

// The volume that holds the path: the longest mount point above it.
const TVolumeEntry* VolumeOfPath(const QList<TVolumeEntry>& volumes, const QString& path)
{
    // For "/media/STICK/Docs" both "/" and "/media/STICK" match, and the longer one wins. The
    // comparison is on the text: links in the path are not resolved. Null when no mount point lies
    // above the path, as with an empty path.
    const QString p = NormalFolder(path);
    const TVolumeEntry* best = nullptr;
    for (const TVolumeEntry& v : volumes) {
        if (!v.Root.isEmpty() && IsUnder(p, v.Root) && (!best || v.Root.size() > best->Root.size()))
            best = &v;
    }
    return best;
}

// The volume is chosen first and its type checked afterwards. A path on a network mount therefore
// gives null and does not fall back to the disk that holds the mount point.
const TVolumeEntry* ReadableVolume(const QList<TVolumeEntry>& volumes, const QString& path)
{
    const TVolumeEntry* v = VolumeOfPath(volumes, path);
    return v && IsDriveType(v->Type) ? v : nullptr;
}

// Sorted by mount point, which makes "the first match" in the callers the same on each call for
// the same disks.
QList<const TVolumeEntry*> Drives(const QList<TVolumeEntry>& volumes)
{
    QList<const TVolumeEntry*> out;
    for (const TVolumeEntry& v : volumes) {
        if (IsDriveType(v.Type) && !v.Root.isEmpty())
            out.append(&v);
    }
    std::sort(out.begin(), out.end(), [](const TVolumeEntry* a, const TVolumeEntry* b) { return a->Root < b->Root; });
    return out;
}

// The label decides by default. The serial takes over when the root asks for it or when the label
// is too common to tell disks apart, and then a different label does not matter. Without a label,
// and without a serial to use, nothing matches.
bool DiskMatches(const TVolumeEntry* volume, const TDocRoot& root)
{
    if (!volume)
        return false;
    if (!root.VolumeSerial.isEmpty() && (root.BySerial || IsGenericDiscLabel(root.VolumeLabel)))
        return SameTextAscii(volume->Serial, root.VolumeSerial);
    if (!root.VolumeLabel.isEmpty())
        return SameTextAscii(volume->Label, root.VolumeLabel);
    return false;
}

// ---- places ------------------------------------------------------------------------

QString HomeText()
{
    return TrimText(Env::HomeFolder());
}

// A folder of the user-dirs.dirs file ("XDG_DOCUMENTS_DIR" and the like); the usual
// folder below the home folder when the file does not name it; empty when it is
// switched off (set to the home folder itself).
QString XdgUserFolder(const QString& key, const QString& usualName)
{
    const QString home = HomeText();
    if (home.isEmpty())
        return {};
    QString value;
    const QString text = DecodeFileText(ReadSmallFile(Env::ConfigRoot() + QStringLiteral("/user-dirs.dirs")));
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = TrimText(rawLine);
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first line that names the key decides, even if its value turns out unusable.
        if (eq <= 0 || TrimText(QStringView(line).left(eq)) != key)
            continue;
        value = TrimText(QStringView(line).mid(eq + 1));
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // "$HOME/Papers" becomes the home folder plus "/Papers": the cut is 5 characters for
        // "$HOME" and 7 for "${HOME}". A value that is still relative is cleared and so falls back
        // to the usual name.
        if (value.startsWith(QLatin1String("$HOME")))
            value = home + value.mid(5);
        else if (value.startsWith(QLatin1String("${HOME}")))
            value = home + value.mid(7);
        else if (!value.startsWith(QLatin1Char('/')))
            value.clear();
        break;
    }
    if (value.isEmpty())
        value = home + QLatin1Char('/') + usualName;
    value = NormalFolder(value);
    // Both sides are normalised, so "$HOME/" is recognised as the home folder too.
    if (value == NormalFolder(home))
        return {};
    return value;
}

// account is the member of info.json to read. A file that is missing, broken or names a folder
// that does not exist leads on to the fallback, which applies to the personal account alone.
QString DropboxFolder(const QString& account)
{
    const QString home = HomeText();
    if (home.isEmpty())
        return {};
    const QString info = home + QStringLiteral("/.dropbox/info.json");
    if (QFileInfo::exists(info)) {
        QString path;
        try {
            const JsonValue root = JsonValue::Parse(DecodeFileText(ReadSmallFile(info)));
            if (const JsonValue* entry = JObj(root, account)) {
                const JsonValue* p = entry->Find(u"path");
                if (p && p->IsString())
                    path = p->Text();
            }
        } catch (const std::exception&) {
            path.clear();
        }
        if (IsFolder(path))
            return path;
    }
    if (account == QLatin1String("personal")) {
        const QString fallback = home + QStringLiteral("/Dropbox");
        if (IsFolder(fallback))
            return fallback;
    }
    return {};
}

// The folder names below the home folder are tried only when none of the variables is set; one
// that is set shows that the accounts are described there.
bool NoOneDriveVariables()
{
    return EnvText("OneDriveConsumer").isEmpty() && EnvText("OneDrive").isEmpty()
           && EnvText("OneDriveCommercial").isEmpty();
}

QString OneDrivePersonal()
{
    QString path = EnvText("OneDriveConsumer");
    if (path.isEmpty()) {
        // OneDrive can repeat the work account's folder. When it equals OneDriveCommercial it is
        // not taken, so that one folder does not appear as both the personal and the work place.
        const QString any = EnvText("OneDrive");
        if (any != EnvText("OneDriveCommercial"))
            path = any;
    }
    if (path.isEmpty() && NoOneDriveVariables() && !HomeText().isEmpty())
        path = HomeText() + QStringLiteral("/OneDrive");
    // Not checked for existence here; KnownPlacePath does that for all kinds.
    return path;
}

QString OneDriveWork()
{
    QString path = EnvText("OneDriveCommercial");
    if (path.isEmpty() && NoOneDriveVariables() && !HomeText().isEmpty()) {
        // The clients here name a work account's folder "OneDrive - <organisation>".
        const QDir home(HomeText());
        // With several work accounts the first folder by name is taken.
        const QStringList names = home.entryList({QStringLiteral("OneDrive - *")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                 QDir::Name);
        if (!names.isEmpty())
            path = home.filePath(names.first());
    }
    return path;
}

}  // namespace

// ---- provider ------------------------------------------------------------------------

std::shared_ptr<IVolumeProvider> NewSystemVolumeProvider(const QString& procRoot, const QString& devRoot,
                                                         const QString& sysRoot)
{
    return std::make_shared<SystemVolumeProvider>(procRoot, devRoot, sysRoot);
}

std::shared_ptr<IVolumeProvider> VolumeProvider()
{
    // The system provider is made on first use, under the lock, so that two threads cannot create
    // two. The shared pointer returned keeps a provider alive for its user even if it is replaced
    // meanwhile.
    std::lock_guard guard(gProviderLock);
    if (!gProvider)
        gProvider = NewSystemVolumeProvider();
    return gProvider;
}

// A null pointer brings the system provider back, as the next VolumeProvider call creates one.
void SetVolumeProvider(std::shared_ptr<IVolumeProvider> provider)
{
    std::lock_guard guard(gProviderLock);
    gProvider = std::move(provider);
}

// ---- texts and paths ---------------------------------------------------------------

QString RootKindName(TRootKind kind)
{
    switch (kind) {
    case rkFolder: return QStringLiteral("Folder");
    case rkDropbox: return QStringLiteral("Dropbox");
    case rkDropboxBusiness: return QStringLiteral("Dropbox Business");
    case rkOneDrive: return QStringLiteral("OneDrive");
    case rkOneDriveWork: return QStringLiteral("OneDrive for work");
    case rkDocuments: return QStringLiteral("Documents");
    case rkDesktop: return QStringLiteral("Desktop");
    case rkDownloads: return QStringLiteral("Downloads");
    case rkRemovable: return QStringLiteral("USB or external drive");
    }
    return {};
}

// Trimmed, so a variable holding nothing but blanks counts as not set.
QString EnvText(const char* name)
{
    return TrimText(Env::Variable(name));
}

// Changes the text only: "/media/STICK//" gives "/media/STICK", and "/" stays. Dots, links and
// letter case are left alone, so two spellings of one folder can still differ.
QString NormalFolder(const QString& path)
{
    QString p = TrimText(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// True with an empty rel means the folder itself. The slash added to the base keeps
// "/home/u/Documents" from counting as below "/home/u/Doc"; a match gives the rest without a
// leading slash, which is the form JoinSub expects.
bool RelPathUnder(const QString& path, const QString& base, QString& rel)
{
    rel.clear();
    const QString p = NormalFolder(path);
    QString b = NormalFolder(base);
    if (p.isEmpty() || b.isEmpty())
        return false;
    if (p == b)
        return true;
    if (!b.endsWith(QLatin1Char('/')))
        b += QLatin1Char('/');
    if (p.size() > b.size() && p.startsWith(b)) {
        rel = p.mid(b.size());
        return true;
    }
    return false;
}

// An empty sub returns the base unchanged, so a root at the very top of a place needs no special
// case. An empty base would give a path starting at "/", so callers with a place or drive that may
// be missing test it first.
QString JoinSub(const QString& base, const QString& sub)
{
    if (sub.isEmpty())
        return base;
    if (base.endsWith(QLatin1Char('/')))
        return base + sub;
    return base + QLatin1Char('/') + sub;
}

QString DecodeFileText(const QByteArray& bytes)
{
    // Recognises an encoding by its byte-order mark. UTF-16 and UTF-32 go through the decoder;
    // text without a mark is read as UTF-8.
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
    if (encoding && *encoding != QStringConverter::Utf8) {
        QStringDecoder decoder(*encoding);
        return decoder(bytes);
    }
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    return QString::fromUtf8(view);
}

// ---- places --------------------------------------------------------------------------

QString KnownPlacePath(TRootKind kind)
{
    // Stays empty for the two kinds without a fixed place, and IsFolder then turns that into the
    // same empty answer as a place that does not exist.
    QString path;
    switch (kind) {
    case rkDropbox: path = DropboxFolder(QStringLiteral("personal")); break;
    case rkDropboxBusiness: path = DropboxFolder(QStringLiteral("business")); break;
    case rkOneDrive: path = OneDrivePersonal(); break;
    case rkOneDriveWork: path = OneDriveWork(); break;
    case rkDocuments: path = XdgUserFolder(QStringLiteral("XDG_DOCUMENTS_DIR"), QStringLiteral("Documents")); break;
    case rkDesktop: path = XdgUserFolder(QStringLiteral("XDG_DESKTOP_DIR"), QStringLiteral("Desktop")); break;
    case rkDownloads: path = XdgUserFolder(QStringLiteral("XDG_DOWNLOAD_DIR"), QStringLiteral("Downloads")); break;
    case rkFolder:
    case rkRemovable: break;
    }
    if (!IsFolder(path))
        return {};
    return NormalFolder(path);
}

// The same look-up for keys of user-dirs.dirs that have no TRootKind.
QString UserFolderPath(const QString& key, const QString& usualName)
{
    const QString path = XdgUserFolder(key, usualName);
    return IsFolder(path) ? path : QString();
}

QList<TFoundKind> FindKnownPlaces()
{
    QList<TFoundKind> out;
    for (TRootKind kind : {rkDropbox, rkDropboxBusiness, rkOneDrive, rkOneDriveWork, rkDocuments, rkDesktop, rkDownloads}) {
        const QString path = KnownPlacePath(kind);
        if (!path.isEmpty())
            out.append(TFoundKind{kind, path});
    }
    return out;
}

// ---- drives --------------------------------------------------------------------------

QString DriveOf(const QString& path)
{
    // Accepts a volume of any type, so network mounts have an answer here although VolumeInfo
    // refuses them.
    const QList<TVolumeEntry> volumes = Snapshot();
    const TVolumeEntry* v = VolumeOfPath(volumes, path);
    return v ? v->Root : QString();
}

bool VolumeInfo(const QString& path, QString& label, QString& serial)
{
    const QList<TVolumeEntry> volumes = Snapshot();
    const TVolumeEntry* v = ReadableVolume(volumes, path);
    // On failure label and serial keep what the caller had in them.
    if (!v)
        return false;
    label = TrimText(v->Label);
    serial = v->Serial;
    return true;
}

QString VolumeLabelOf(const QString& path)
{
    QString label, serial;
    return VolumeInfo(path, label, serial) ? label : QString();
}

// "ABCD1234" is shown as "ABCD-1234". A serial of another length, such as a whole UUID, is shown
// as stored.
QString VolumeSerialText(const QString& serial)
{
    if (serial.size() == 8)
        return serial.left(4) + QLatin1Char('-') + serial.mid(4);
    return serial;
}

bool IsGenericDiscLabel(const QString& label)
{
    static const QSet<QString> kGeneric = {
        QStringLiteral("DVD_VIDEO"),   QStringLiteral("DVD"),         QStringLiteral("DVDVIDEO"),
        QStringLiteral("DVD_ROM"),     QStringLiteral("DVDROM"),      QStringLiteral("BD_VIDEO"),
        QStringLiteral("BDROM"),       QStringLiteral("BD_ROM"),      QStringLiteral("BLURAY"),
        QStringLiteral("VIDEO_TS"),    QStringLiteral("CDROM"),       QStringLiteral("CD_ROM"),
        QStringLiteral("CD"),          QStringLiteral("AUDIO CD"),    QStringLiteral("AUDIO_CD"),
        QStringLiteral("AUDIOCD"),     QStringLiteral("NEW VOLUME"),  QStringLiteral("NOVY SVAZEK"),
        QStringLiteral("NO NAME"),     QStringLiteral("NONAME"),      QStringLiteral("UNTITLED"),
        QStringLiteral("USB"),         QStringLiteral("USB DRIVE"),   QStringLiteral("USB DISK"),
        QStringLiteral("REMOVABLE DISK"), QStringLiteral("DISK"),     QStringLiteral("VOLUME"),
        QStringLiteral("BACKUP"),      QStringLiteral("DATA"),        QStringLiteral("EOS_DIGITAL"),
    };
    // The table holds upper-case names without accents, so the label is folded and then raised:
    // "Nový svazek" becomes "NOVY SVAZEK". The whole label must match, so "DATA 2" is not generic,
    // while an empty label is.
    const QString folded = FoldText(TrimText(label)).toUpper();
    return folded.isEmpty() || kGeneric.contains(folded);
}

QString FindDriveByLabel(const QString& label)
{
    const QString wanted = TrimText(label);
    // Without this test an empty label would match the first volume that has none.
    if (wanted.isEmpty())
        return {};
    const QList<TVolumeEntry> volumes = Snapshot();
    for (const TVolumeEntry* v : Drives(volumes)) {
        // When two disks share the label, the one whose mount point sorts first is returned.
        if (SameTextAscii(TrimText(v->Label), wanted))
            return v->Root;
    }
    return {};
}

bool IsRemovableOrOptical(const QString& path)
{
    const QList<TVolumeEntry> volumes = Snapshot();
    const TVolumeEntry* v = VolumeOfPath(volumes, path);
    return v && (v->Type == TDriveType::Removable || v->Type == TDriveType::Optical);
}

bool IsOpticalDrive(const QString& path)
{
    const QList<TVolumeEntry> volumes = Snapshot();
    const TVolumeEntry* v = VolumeOfPath(volumes, path);
    return v && v->Type == TDriveType::Optical;
}

// Includes the system volume, which ListDisks leaves out.
QStringList ListDrives()
{
    const QList<TVolumeEntry> volumes = Snapshot();
    QStringList out;
    for (const TVolumeEntry* v : Drives(volumes))
        out.append(v->Root);
    return out;
}

QList<TDiskInfo> ListDisks()
{
    const QList<TVolumeEntry> volumes = Snapshot();
    QList<TDiskInfo> out;
    for (const TVolumeEntry* v : Drives(volumes)) {
        // The volume mounted at "/" is no disk to be picked as a document root.
        if (v->System)
            continue;
        TDiskInfo disk;
        disk.Drive = v->Root;
        disk.VolumeLabel = TrimText(v->Label);
        disk.Serial = v->Serial;
        disk.Optical = v->Type == TDriveType::Optical;
        disk.Removable = v->Type == TDriveType::Removable;
        disk.Generic = IsGenericDiscLabel(disk.VolumeLabel);
        out.append(disk);
    }
    return out;
}

// ---- roots ---------------------------------------------------------------------------

TDocRoot RootFromDisk(const TDiskInfo& disk)
{
    // Each call makes a new id, so the same disk passed twice gives two different roots.
    TDocRoot root;
    root.Id = NewGuidText();
    root.Kind = rkRemovable;
    root.FullPath = disk.Drive;
    root.VolumeLabel = disk.VolumeLabel;
    root.VolumeSerial = disk.Serial;
    // A generic label cannot identify the disk, so the serial is made the deciding mark from the
    // start.
    root.BySerial = disk.Generic;
    root.Optical = disk.Optical;
    root.Marked = false;
    if (!disk.VolumeLabel.isEmpty())
        root.Name = disk.VolumeLabel;
    else
        root.Name = (disk.Optical ? QStringLiteral("Disc ") : QStringLiteral("Disk ")) + VolumeSerialText(disk.Serial);
    return root;
}

bool DiskMatchesRoot(const QString& drive, const TDocRoot& root)
{
    const QList<TVolumeEntry> volumes = Snapshot();
    return DiskMatches(ReadableVolume(volumes, drive), root);
}

// Prefers the disk whose serial also fits and settles for the first with the right label. With two
// disks labelled "PHOTOS", the one with the stored serial is returned even if the other sorts
// first; if neither has that serial, the first is taken.
QString FindDriveOfRoot(const TDocRoot& root)
{
    const QList<TVolumeEntry> volumes = Snapshot();
    QString byLabel;
    for (const TVolumeEntry* v : Drives(volumes)) {
        if (!DiskMatches(v, root))
            continue;
        if (root.VolumeSerial.isEmpty() || SameTextAscii(v->Serial, root.VolumeSerial))
            return v->Root;
        if (byLabel.isEmpty())
            byLabel = v->Root;
    }
    return byLabel;
}

QString DiskRootText(const TDocRoot& root)
{
    const QChar q = QLatin1Char('"');
    // The same condition as in DiskMatches, so the text shows the mark by which the disk is really
    // recognised. Keep the two in step.
    if (!root.VolumeSerial.isEmpty() && (root.BySerial || IsGenericDiscLabel(root.VolumeLabel))) {
        return QStringLiteral("\"%1\" (label %2, serial %3)")
            .arg(root.Name, root.VolumeLabel.isEmpty() ? QStringLiteral("none") : root.VolumeLabel,
                 VolumeSerialText(root.VolumeSerial));
    }
    if (!root.VolumeLabel.isEmpty())
        return q + root.VolumeLabel + q;
    return q + root.Name + q;
}

TDocRoot RootFromPath(const QString& path)
{
    const QString p = NormalFolder(path);
    const QList<TVolumeEntry> volumes = Snapshot();
    // Null on a network mount, so such a root gets no label or serial. holder below is the same
    // look-up without the limit on types.
    const TVolumeEntry* volume = ReadableVolume(volumes, p);

    TDocRoot root;
    root.Id = NewGuidText();
    root.Kind = rkFolder;
    root.FullPath = p;
    if (volume) {
        root.VolumeLabel = TrimText(volume->Label);
        root.VolumeSerial = volume->Serial;
    }
    const TVolumeEntry* holder = VolumeOfPath(volumes, p);
    const bool isDriveRoot = holder && holder->Root == p;
    // "/home/u/Tax" is named "Tax". A mount point leaves the name empty here, so that a known
    // place or the volume label can supply it further down.
    if (!isDriveRoot && p != QLatin1String("/"))
        root.Name = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);

    bool placed = false;
    // The first place above the path wins, so the cloud folders stand before the desktop ones. If
    // the documents folder lies at "Documents" inside OneDrive, the root becomes OneDrive with
    // SubPath "Documents", which can be found on a computer where the two are arranged
    // differently.
    for (TRootKind kind : {rkDropboxBusiness, rkDropbox, rkOneDriveWork, rkOneDrive, rkDocuments, rkDesktop, rkDownloads}) {
        const QString place = KnownPlacePath(kind);
        QString rel;
        if (place.isEmpty() || !RelPathUnder(p, place, rel))
            continue;
        root.Kind = kind;
        root.SubPath = rel;
        if (rel.isEmpty())
            root.Name = RootKindName(kind);
        placed = true;
        break;
    }

    // A known place on a removable disk keeps its place kind; the disk's identity is used only for
    // paths outside all known places.
    if (!placed && holder && (holder->Type == TDriveType::Removable || holder->Type == TDriveType::Optical)) {
        QString rel;
        // The result needs no test: holder was chosen because its mount point lies above p. At the
        // mount point itself rel is empty.
        RelPathUnder(p, holder->Root, rel);
        root.Kind = rkRemovable;
        root.SubPath = rel;
        root.Optical = holder->Type == TDriveType::Optical;
        root.BySerial = IsGenericDiscLabel(root.VolumeLabel);
    }

    // Reached with an empty name by a mount point that is no known place; it takes the volume's
    // label, or the path when there is none.
    if (root.Name.isEmpty())
        root.Name = root.VolumeLabel.isEmpty() ? p : root.VolumeLabel;
    return root;
}

}  // namespace pelidor
