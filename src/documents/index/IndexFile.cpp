/*
 * Saves a TDocSnapshot to one binary file and reads it back, so a folder walk's result can be used
 * again without a new walk. WriteIndexFile repairs empty root paths, then sends header, version,
 * signature, roots, folders, entries and trailer through TWriter, which puts the new file in place
 * only at Commit. LoadIndexFrom reads the same fields in the same order through TReader and gives
 * up at the first value out of range. Both sides must therefore change together. Entries refer to
 * folders and folders to roots by position, so those orders are part of the format.
 */
#include "documents/index/IndexFile.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "platform/Errors.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelidor {

namespace {

const QByteArray kHeader = QByteArrayLiteral("Pelidor file index");
const QByteArray kTrailer = QByteArrayLiteral("end of file index");
// Raise this whenever a field is added, removed or moved: LoadIndexFrom turns down a file with
// another number before it reads anything that depends on the layout.
constexpr qint32 kVersion = 3;
constexpr qint32 kMaxPlaces = 10000;
constexpr qint32 kMaxFolders = 6000000;
// Must not fall below kMaxIndexEntries in IndexBuilder.h, or a full snapshot would be saved and
// then rejected as damaged on loading.
constexpr qint32 kMaxEntries = 6000000;
constexpr qsizetype kBufferSize = 1 << 20;

// What a save of an earlier run left is removed before the next save; this run's own
// temporary files are removed by the save that made them.
const QDateTime gLoaded = QDateTime::currentDateTimeUtc();

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// ---- writing ---------------------------------------------------------------------

// The index file's bytes, buffered, into the program's safe save of a file (this user's
// alone, as it names the customers' files).
class TWriter {
public:
    explicit TWriter(const QString& target) : FSave(target, 0600)
    {
        if (!FSave.Open())
            throw EFileError(QStringLiteral("Cannot create the file %1: %2.").arg(target, FSave.ErrorString()));
        FBuffer.reserve(kBufferSize);
    }

    // Small fields collect in the buffer. A piece of 1 MiB or more goes straight to the file, but
    // only after the flush above it, so the bytes keep their order.
    void Bytes(const char* data, size_t size)
    {
        if (FBuffer.size() + size > size_t(kBufferSize))
            Flush();
        if (size >= size_t(kBufferSize)) {
            WriteAll(data, size);
            return;
        }
        FBuffer.append(data, size);
    }
    template <class T>
    void Plain(T value)
    {
        // Numbers are stored exactly as they lie in memory and TReader copies them back the same
        // way, so the format is fixed to little-endian.
        static_assert(std::endian::native == std::endian::little);
        Bytes(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void Bool(bool value) { Plain<quint8>(value ? 1 : 0); }
    // Writes the length in 7-bit groups, lowest first, with the high bit set on each byte but the
    // last, then the bytes themselves. A length of 300 becomes 0xAC 0x02: 300 & 0x7F is 44, plus
    // 0x80, then 300 >> 7 is 2. An empty text is the single byte 0.
    void Text(std::string_view utf8)
    {
        // Ten bytes hold any 64-bit length, as 64 bits need at most ten groups of seven.
        char prefix[10];
        size_t n = 0;
        quint64 length = utf8.size();
        do {
            quint8 b = quint8(length & 0x7F);
            length >>= 7;
            if (length)
                b |= 0x80;
            prefix[n++] = char(b);
        } while (length);
        Bytes(prefix, n);
        Bytes(utf8.data(), utf8.size());
    }
    void Text(const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        Text(std::string_view(utf8.constData(), size_t(utf8.size())));
    }
    // Puts the file in place of the old one.
    void Commit()
    {
        Flush();
        if (!FSave.Commit())
            throw EFileError(QStringLiteral("Cannot replace the file %1: %2.").arg(FSave.Path(), FSave.ErrorString()));
    }

private:
    void Flush()
    {
        WriteAll(FBuffer.data(), FBuffer.size());
        FBuffer.clear();
    }
    void WriteAll(const char* data, size_t size)
    {
        if (!FSave.Write(data, size))
            throw EFileError(QStringLiteral("Cannot write the file %1: %2.").arg(FSave.Path(), FSave.ErrorString()));
    }

    TSafeSave FSave;
    std::string FBuffer;
};

// ---- reading ---------------------------------------------------------------------

// The file breaks a rule of the layout.
struct TDamaged {};

// Reads the file through a buffer that moves and may grow, so a pointer or view from Take or Text
// holds only until the next read. Broken text lengths throw TDamaged; system errors and a file
// that ends inside a field throw EFileError.
class TReader {
public:
    explicit TReader(const QString& path) : FPath(path)
    {
        FFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (FFd < 0)
            throw EFileError(QStringLiteral("Cannot open the file %1: %2.").arg(path, ErrnoText()));
        struct stat st {};
        // The destructor does not run when a constructor throws, so the descriptor has to be
        // closed here.
        if (::fstat(FFd, &st) != 0) {
            ::close(FFd);
            throw EFileError(QStringLiteral("Cannot read the file %1: %2.").arg(path, ErrnoText()));
        }
        FLeft = qint64(st.st_size);
        // A small file gets a buffer of its own size, and an empty one still gets one byte.
        FBuffer.resize(size_t(std::min<qint64>(kBufferSize, std::max<qint64>(FLeft, 1))));
    }
    ~TReader() { ::close(FFd); }

    // The next n bytes, valid until the next read.
    const char* Take(size_t n)
    {
        if (FEnd - FPos < n)
            Fill(n);
        const char* at = FBuffer.data() + FPos;
        FPos += n;
        return at;
    }
    template <class T>
    T Plain()
    {
        T value;
        // Copied rather than cast, because a number may start at any offset in the buffer.
        std::memcpy(&value, Take(sizeof value), sizeof value);
        return value;
    }
    bool Bool() { return Plain<quint8>() != 0; }
    // A length longer than five 7-bit bytes, or than the bytes left, is damage.
    std::string_view Text()
    {
        quint64 length = 0;
        for (int i = 0;; ++i) {
            if (i == 5)
                throw TDamaged();
            const quint8 b = Plain<quint8>();
            length |= quint64(b & 0x7F) << (7 * i);
            if (!(b & 0x80))
                break;
        }
        // Checked before Take, so a corrupt length cannot make Fill enlarge the buffer beyond what
        // the file could supply.
        if (length > quint64(Remaining()))
            throw TDamaged();
        return {Take(size_t(length)), size_t(length)};
    }
    QString QText()
    {
        const std::string_view v = Text();
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    }

    // Counts the unread bytes in the buffer as well as those still in the file, so the result does
    // not depend on where the last Fill stopped.
    qint64 Remaining() const { return qint64(FEnd - FPos) + FLeft; }

private:
    // Makes at least n bytes available at FPos. The unread rest moves to the front, the buffer
    // grows if one field is larger than it, and reading goes on until n bytes are there, since
    // read may return fewer than asked.
    void Fill(size_t n)
    {
        if (qint64(n) > Remaining())
            throw EFileError(QStringLiteral("The file %1 ends inside a field.").arg(FPath));
        const size_t have = FEnd - FPos;
        std::memmove(FBuffer.data(), FBuffer.data() + FPos, have);
        FPos = 0;
        FEnd = have;
        if (FBuffer.size() < n)
            FBuffer.resize(n);
        while (FEnd < n) {
            const size_t want = size_t(std::min<qint64>(qint64(FBuffer.size() - FEnd), FLeft));
            const ssize_t got = ::read(FFd, FBuffer.data() + FEnd, want);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw EFileError(QStringLiteral("Cannot read the file %1: %2.").arg(FPath, ErrnoText()));
            // The size was taken at opening, so this is reached when the file has become shorter
            // since then.
            if (got == 0)
                throw EFileError(QStringLiteral("The file %1 ends inside a field.").arg(FPath));
            FEnd += size_t(got);
            FLeft -= got;
        }
    }

    QString FPath;
    int FFd = -1;
    std::vector<char> FBuffer;
    size_t FPos = 0;
    size_t FEnd = 0;
    qint64 FLeft = 0;  // bytes of the file not yet in the buffer
};

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an empty text. "/" gives
// itself, so a loop that climbs with this needs its own end.
QString ParentFolder(const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : folder.left(slash);
}

}  // namespace

QString IndexFilePath()
{
    return LocalDataFolder() + QStringLiteral("/file-index.dat");
}

// Tells whether a saved index fits the current settings. Both lists are sorted and the letters A
// to Z in ids lowered, so order and ASCII case of the places do not matter: ids "B" and "a" with
// ".pdf" and ".doc" give "a,b|.doc .pdf". The extensions are taken as they come.
QString IndexSignature(const QList<TDocRoot>& places, const QStringList& extensions)
{
    QStringList ids;
    for (const TDocRoot& place : places) {
        QString id = place.Id;
        for (QChar& c : id)
            if (c >= u'A' && c <= u'Z')
                c = QChar(char16_t(c.unicode() + 32));
        ids.append(id);
    }
    QStringList exts = extensions;
    std::sort(ids.begin(), ids.end());
    std::sort(exts.begin(), exts.end());
    return ids.join(u',') + u'|' + exts.join(u' ');
}

// SaveIndex holds this lock during the write, while WriteIndexFile and the loading functions do
// not take it. The mutex is not recursive, so a caller that already holds it must use
// WriteIndexFile.
std::mutex& IndexLock()
{
    static std::mutex lock;
    return lock;
}

// Gives the same bytes as TWriter::Text, length prefix included; the two must stay alike.
QByteArray EncodeIndexText(const QString& text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    quint64 length = quint64(utf8.size());
    do {
        quint8 b = quint8(length & 0x7F);
        length >>= 7;
        if (length)
            b |= 0x80;
        out.append(char(b));
    } while (length);
    return out + utf8;
}

// Fills in empty root paths in the caller's snapshot before writing, which is why it is not const.
// A std::exception on the way is logged and goes no further, so the caller is not told that the
// save failed.
void WriteIndexFile(TDocSnapshot& snapshot, const QList<TDocRoot>& places, const QStringList& extensions, bool force)
{
    const QString path = IndexFilePath();
    try {
        FixRootPaths(snapshot, places);
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            throw EFileError(QStringLiteral("Cannot create the folder %1.").arg(folder));
        RemoveSaveLeftovers(folder, {QFileInfo(path).fileName()}, gLoaded);
        bool stopped = false;
        TWriter w(path);
        w.Text(std::string_view(kHeader.constData(), size_t(kHeader.size())));
        w.Plain<qint32>(kVersion);
        w.Text(IndexSignature(places, extensions));
        w.Plain<double>(snapshot.BuiltAt);
        w.Plain<double>(snapshot.Seconds);
        w.Bool(snapshot.Truncated);
        w.Bool(snapshot.Partial);
        w.Plain<qint32>(qint32(snapshot.Roots.size()));
        for (const TFoundRoot& r : snapshot.Roots) {
            w.Text(r.Id);
            w.Text(r.Name);
            // The path goes through EncodeFileName, not through UTF-8 like Id and Name, and
            // LoadIndexFrom undoes it with DecodeFileName.
            const QByteArray rootPath = EncodeFileName(r.Path);
            w.Text(std::string_view(rootPath.constData(), size_t(rootPath.size())));
            w.Plain<qint32>(r.Files);
        }
        w.Plain<qint32>(snapshot.DirCount);
        for (qint32 d = 0; d < snapshot.DirCount; ++d) {
            w.Text(snapshot.DirBytes(d));
            w.Plain<qint32>(snapshot.DirRoot[size_t(d)]);
        }
        w.Plain<qint32>(snapshot.Count);
        for (qint32 i = 0; i < snapshot.Count; ++i) {
            // Looks for a shutdown once per 4096 entries, the first included, to keep the check
            // cheap. With force the save runs to its end even then.
            if (i % 4096 == 0 && !force && ShuttingDown()) {
                stopped = true;
                break;
            }
            const TDocEntry& e = snapshot.Entries[size_t(i)];
            w.Text(snapshot.NameBytes(e));
            w.Plain<qint32>(e.Dir);
            w.Plain<double>(e.Modified);
            w.Plain<qint64>(e.Size);
        }
        if (!stopped)
            w.Text(std::string_view(kTrailer.constData(), size_t(kTrailer.size())));
        if (!stopped)  // a stopped save leaves the old file; the writer removes its own
            w.Commit();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Documents: could not save the file list: %1: %2").arg(ExceptionClassName(e), ExceptionMessage(e)));
    }
}

void SaveIndex(TDocSnapshot& snapshot, const QList<TDocRoot>& places, const QStringList& extensions, bool force)
{
    std::lock_guard guard(IndexLock());
    WriteIndexFile(snapshot, places, extensions, force);
}

std::unique_ptr<TDocSnapshot> LoadIndex(const QString& signature, bool& damaged)
{
    return LoadIndexFrom(IndexFilePath(), signature, damaged);
}

// Returns null with damaged false when there is no file, when it is of another kind, version or
// signature, or when the program is shutting down. Null with damaged true means the file is ours
// but breaks a rule. An EFileError is not caught here and reaches the caller.
std::unique_ptr<TDocSnapshot> LoadIndexFrom(const QString& path, const QString& signature, bool& damaged)
{
    damaged = false;
    if (!QFileInfo::exists(path))
        return nullptr;
    TReader r(path);
    try {
        // The view is compared at once, before the next read can move the buffer. The version
        // comes before the signature, so nothing further is read from a layout this code does not
        // know.
        const std::string_view header = r.Text();
        if (header != std::string_view(kHeader.constData(), size_t(kHeader.size())))
            return nullptr;
        if (r.Plain<qint32>() != kVersion)
            return nullptr;
        if (r.QText() != signature)
            return nullptr;
    } catch (const TDamaged&) {
        return nullptr;  // not ours
    }
    // From here on the file is known to be ours, so each early return counts as damage unless it
    // resets the flag. Only the shutdown exit and the complete load do so.
    damaged = true;
    try {
        auto s = std::make_unique<TDocSnapshot>();
        s->BuiltAt = r.Plain<double>();
        s->Seconds = r.Plain<double>();
        s->Truncated = r.Bool();
        s->Partial = r.Bool();
        const qint32 places = r.Plain<qint32>();
        if (places < 0 || places > kMaxPlaces)
            return nullptr;
        for (qint32 i = 0; i < places; ++i) {
            TFoundRoot root;
            root.Id = r.QText();
            root.Name = r.QText();
            root.Path = DecodeFileName(r.Text());
            root.Files = r.Plain<qint32>();
            s->Roots.append(root);
        }
        const qint32 folders = r.Plain<qint32>();
        if (folders < 0 || folders > kMaxFolders)
            return nullptr;
        for (qint32 d = 0; d < folders; ++d) {
            const std::string dir(r.Text());  // the next read may move the buffer
            const qint32 root = r.Plain<qint32>();
            // Keeps each folder's root a valid position in Roots; the check of dir below does the
            // same for entries and folders.
            if (root < 0 || root >= places)
                return nullptr;
            s->AddDirBytes(dir, root);
        }
        const qint32 entries = r.Plain<qint32>();
        if (entries < 0 || entries > kMaxEntries)
            return nullptr;
        // An entry takes at least 21 bytes: a count larger than the file allows reserves no more.
        s->Entries.reserve(size_t(std::min<qint64>(entries, r.Remaining() / 21)));
        std::string name;
        for (qint32 i = 0; i < entries; ++i) {
            if (i % 4096 == 0 && ShuttingDown()) {
                damaged = false;
                return nullptr;
            }
            name.assign(r.Text());  // the next reads may move the buffer
            if (name.size() > size_t(kMaxNameBytes))
                return nullptr;
            const qint32 dir = r.Plain<qint32>();
            const double modified = r.Plain<double>();
            const qint64 size = r.Plain<qint64>();
            // A time that is no number would leave the search's order of matches undefined.
            if (dir < 0 || dir >= folders || !std::isfinite(modified))
                return nullptr;
            if (!s->AddEntry(name, dir, modified, size))
                return nullptr;
        }
        // The trailer shows that the counts led exactly to the end of the data; without it the
        // snapshot is dropped, even though each entry passed its checks.
        if (r.Text() != std::string_view(kTrailer.constData(), size_t(kTrailer.size())))
            return nullptr;
        s->Trim();
        s->FromCache = true;
        damaged = false;
        return s;
    } catch (const TDamaged&) {
        return nullptr;
    }
}

void FixRootPaths(TDocSnapshot& snapshot, const QList<TDocRoot>& places)
{
    FixRootPaths(snapshot.Roots, snapshot, places);
}

// Gives each root without a path one worked out from its folders; roots that have a path, or no
// folders, stay as they are. The position in roots is compared with DirRoot, so the list must have
// the same order as the snapshot's own Roots.
void FixRootPaths(QList<TFoundRoot>& roots, const TDocSnapshot& snapshot, const QList<TDocRoot>& places)
{
    for (qint32 i = 0; i < roots.size(); ++i) {
        TFoundRoot& place = roots[i];
        if (!place.Path.isEmpty())
            continue;
        QString first, common, rel;
        bool any = false;
        for (qint32 d = 0; d < snapshot.DirCount; ++d) {
            if (snapshot.DirRoot[size_t(d)] != i)
                continue;
            const QString g = snapshot.Dir(d);
            if (!any) {
                any = true;
                first = g;
                common = NormalFolder(g);
                continue;
            }
            // Climbs from the first folder until the current one lies under common: "/a/b/c" and
            // then "/a/b/d" leave "/a/b". At "/" the text is emptied instead of climbing, because
            // ParentFolder("/") is "/" again and the loop would not end.
            while (!common.isEmpty() && !RelPathUnder(g, common, rel))
                common = common.size() <= 1 ? QString() : ParentFolder(common);
        }
        if (!any)
            continue;
        const QString remembered = FolderPathOf(place.Id);
        const TDocRoot* profile = nullptr;
        for (const TDocRoot& p : places)
            if (p.Id.compare(place.Id, Qt::CaseInsensitive) == 0) {
                profile = &p;
                break;
            }
        // The choices go from most to least certain: the path that belongs to the id, if the first
        // folder lies under it; for a removable place, its SubPath on the drive where the first
        // folder is; else the common parent. If none fits, the path stays empty.
        QString drive;
        if (!remembered.isEmpty() && RelPathUnder(first, remembered, rel))
            place.Path = remembered;
        else if (profile && profile->Kind == rkRemovable && !(drive = DriveOf(first)).isEmpty())
            place.Path = JoinSub(drive, profile->SubPath);
        else if (!common.isEmpty())
            place.Path = common;
        if (!place.Path.isEmpty())
            WriteLog(QStringLiteral("Documents: %1 had files but no place; using %2.").arg(place.Name, place.Path));
    }
}

}  // namespace pelidor
