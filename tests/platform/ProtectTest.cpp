/*
 * Checks the key file and the sealing that rests on it, against real files, modes and owners in a
 * temporary environment. The fixture gathers what Protect logs, so a test can demand exact lines
 * or silence. The helpers rebuild the derived key from the file without Protect's help, which lets
 * one test open a sealed value by itself and another search the process for leftover copies.
 * Protect makes its key on first use, so tests that read the key file call Seal beforehand.
 */
#include "platform/Protect.h"

#include "platform/Files.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelidor;
using namespace pelidor::test;

namespace {

class ProtectTest : public EnvTest {
protected:
    void SetUp() override
    {
        // sodium_init gives 0 the first time and 1 when it has already run, which happens from the
        // second test in one process on; a negative result is the failure.
        ASSERT_GE(sodium_init(), 0);
        Protect::SetLogHook([this](const QString& line) { Log << line; });
    }
    void TearDown() override
    {
        // Both hooks outlive a test unless they are cleared: the log hook holds this fixture's
        // address, and a probe may hold a reference to a list local to the test body.
        Protect::SetLogHook(nullptr);
        SetSyncFolderProbe(nullptr);
    }
    QStringList Log;
};

// 32 bytes of sodium's guarded memory, freed with the object; tests keep keys there so
// that the memory search below can tell their copies from the program's.
struct TGuarded {
    // Pass it by reference: a copy would share the pointer and free the same block twice.
    unsigned char* Bytes = static_cast<unsigned char*>(sodium_malloc(32));
    ~TGuarded() { sodium_free(Bytes); }
};

// The key file's bytes, read past every buffer of Qt.
bool ReadKey(const QString& path, TGuarded& raw)
{
    // The bytes go straight from the kernel into guarded memory. A buffered read could leave a
    // second copy on the heap, which the memory search would then report as the program's.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool read = fd >= 0 && ::read(fd, raw.Bytes, 32) == 32;
    if (fd >= 0)
        ::close(fd);
    return read;
}

// The key a key file gives on this machine for this user: BLAKE2b-256 of
// "<machine id>/<user id>" keyed with the file's bytes.
void DeriveKey(const TGuarded& raw, TGuarded& derived)
{
    QByteArray id;
    // The first file that yields a non-empty id wins, and the second is not opened then. Trimming
    // drops the closing newline, which would otherwise change the hash.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(path));
        if (id.isEmpty() && f.open(QIODevice::ReadOnly))
            id = f.readAll().trimmed();
    }
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    // For machine id "abc" and user 1000 the hashed text is "abc/1000".
    const QByteArray binding = id + '/' + QByteArray::number(qulonglong(getuid()));
    crypto_generichash(derived.Bytes, 32, reinterpret_cast<const unsigned char*>(binding.constData()),
                       size_t(binding.size()), raw.Bytes, 32);
}

// Addresses in this process's readable memory that hold the 32 bytes, other than the
// needle itself.
std::vector<quintptr> FindInReadableMemory(const unsigned char* needle)
{
    // Takes the list of mapped regions, then reads each readable one through /proc/self/mem, where
    // an address that cannot be read gives an error instead of a crash.
    std::vector<quintptr> hits;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return hits;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    constexpr size_t kChunk = size_t(1) << 20;
    void* chunkMemory = ::mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem < 0 || chunkMemory == MAP_FAILED) {
        ADD_FAILURE() << "cannot read this process's memory";
        return hits;
    }
    auto* chunk = static_cast<unsigned char*>(chunkMemory);
    // Leaves out every 32-byte window that overlaps the needle, not just the exact match: with the
    // needle at 1000, starts 969 to 1031 are skipped. The read buffer is left out as well, since
    // it holds copies made by the search itself.
    const auto skipped = [&](quintptr at) {
        return (at + 32 > quintptr(needle) && at < quintptr(needle) + 32) ||
               (at >= quintptr(chunk) && at < quintptr(chunk) + kChunk);
    };
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The empty last line has fewer than two fields. "[vvar" has no closing bracket, so longer
        // names that begin that way match too.
        if (fields.size() < 2 || !fields[1].startsWith('r') || line.contains("[vvar") || line.contains("[vsyscall]"))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        const quintptr start = range.value(0).toULongLong(nullptr, 16);
        const quintptr end = range.value(1).toULongLong(nullptr, 16);
        // Reservations of a gigabyte and more (a sanitizer's shadow memory) hold no heap
        // or stack of ours and would take hours to read.
        if (end - start >= (quintptr(1) << 30))
            continue;
        // Neighbouring reads share 31 bytes, so a key across a boundary is still seen whole. With
        // chunks of 1048576 bytes, a key at offset 1048560 is cut after 16 bytes, but the next
        // read starts at 1048545 and has it at offset 15. The last start tested in a full chunk is
        // 1048544, so no address is counted twice.
        for (quintptr at = start; at < end; at += kChunk - 31) {
            const ssize_t got = ::pread(mem, chunk, std::min<size_t>(kChunk, end - at), off_t(at));
            for (ssize_t i = 0; i + 32 <= got; ++i)
                if (chunk[i] == needle[0] && std::memcmp(chunk + i, needle, 32) == 0 && !skipped(at + quintptr(i)))
                    hits.push_back(at + quintptr(i));
            sodium_memzero(chunk, kChunk);
            // A failed read gives -1, for which the loop above compares nothing; that or a short
            // read ends the region.
            if (got < ssize_t(kChunk))
                break;
        }
    }
    ::munmap(chunkMemory, kChunk);
    ::close(mem);
    return hits;
}

}  // namespace

TEST_F(ProtectTest, NewKeyAndTheFoldersMadeForItAreSynced)
{
    QStringList synced;
    SetSyncFolderProbe([&synced](const QString& folder) { synced << QDir::cleanPath(folder); });
    const QString folder = QFileInfo(Protect::KeyFilePath()).absolutePath();  // two levels below the data root
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(folder).absolutePath()));

    ASSERT_TRUE(Protect::Available());
    const QString parent = QFileInfo(folder).absolutePath();
    synced.sort();
    // Sorting puts a folder before those inside it, so the expected order runs from the top down.
    // The comparison is exact: a folder synced twice would fail too.
    EXPECT_EQ(synced, QStringList({QFileInfo(parent).absolutePath(), parent, folder}));

    // In a folder that exists only the folder is synced; an existing key is only read.
    synced.clear();
    {
        TempEnv env;
        // The path is asked for again because the new environment has its own; the first one
        // already holds a key.
        const QString made = QFileInfo(Protect::KeyFilePath()).absolutePath();
        QDir().mkpath(made);
        ASSERT_TRUE(Protect::Available());
        EXPECT_EQ(synced, QStringList({made}));
    }
    synced.clear();
    TempEnv env;
    QDir().mkpath(QFileInfo(Protect::KeyFilePath()).absolutePath());
    WriteFileBytes(Protect::KeyFilePath(), QByteArray(32, '\x33'));
    // The mode is set explicitly because the one a new file gets depends on the umask, and a key
    // open to others would be refused.
    ASSERT_EQ(::chmod(QFile::encodeName(Protect::KeyFilePath()).constData(), 0600), 0);
    ASSERT_TRUE(Protect::Available());
    EXPECT_EQ(synced, QStringList());
    EXPECT_TRUE(Log.isEmpty()) << Log.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ProtectTest, KeyFilesOfOthersOpenToOthersOrDamagedAreRefusedLoggedAndKept)
{
    struct Case {
        mode_t Mode;
        uid_t Owner;  // 0: this user
        const char* Reason;
        QByteArray Bytes = QByteArray(32, '\x5A');
    };
    // Each row breaks one rule and keeps the rest. A single bit for others is enough: 0601 lets
    // them execute but neither read nor write, and is refused.
    const Case cases[] = {
        {0640, 0, "other users can read or change it (mode 0640; mode 600 makes it private)"},
        {0604, 0, "other users can read or change it (mode 0604; mode 600 makes it private)"},
        {0620, 0, "other users can read or change it (mode 0620; mode 600 makes it private)"},
        {0601, 0, "other users can read or change it (mode 0601; mode 600 makes it private)"},
        {0600, 4242, "it belongs to another user (user id 4242)"},
        {0600, 0, "it is damaged (5 bytes, where a key has 32)", "short"},
        {0600, 0, "it is damaged (33 bytes, where a key has 32)", QByteArray(33, '\x5A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reason);
        TempEnv env;
        Log.clear();
        const QString path = Protect::KeyFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        WriteFileBytes(path, c.Bytes);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.Mode), 0);
        // Without root only this row is given up; the rows after it still run.
        if (c.Owner != 0 && ::chown(QFile::encodeName(path).constData(), c.Owner, c.Owner) != 0) {
            std::printf("skipped: giving a file to another user needs root\n");
            continue;
        }

        EXPECT_FALSE(Protect::Available());
        EXPECT_TRUE(Protect::Seal("secret").isEmpty());
        EXPECT_EQ(Log, QStringList({QStringLiteral("Protection: the key file %1 is not used, because %2. It is left as it is; "
                                                   "passwords can be neither saved nor opened until it is fixed.")
                                        .arg(path, QLatin1String(c.Reason))}));  // once, not on every use
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.Mode);
        EXPECT_EQ(ReadFileBytes(path), c.Bytes);
        // A key of the wrong length cannot be mended by owner or mode, so those rows end here.
        if (c.Bytes.size() != 32)
            continue;

        // Put right, the same key serves.
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), ::geteuid(), ::getegid()), 0);
        // Reading is all the key needs, so 0400 serves as well. The refusal must not be
        // remembered: the same path works again within the same process.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0400), 0);
        const QByteArray sealed = Protect::Seal("secret");
        EXPECT_EQ(Protect::Open(sealed), QByteArray("secret"));
        EXPECT_EQ(ReadFileBytes(path), c.Bytes);
    }
}

TEST_F(ProtectTest, SealedValuesOpenWithTheKeyOfTheFileAndThisMachine)
{
    const QByteArray sealed = Protect::Seal("pässword");
    ASSERT_FALSE(sealed.isEmpty());
    TGuarded raw, derived;
    ASSERT_TRUE(ReadKey(Protect::KeyFilePath(), raw));
    DeriveKey(raw, derived);
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.constData());
    // A sealed value is one leading byte, the nonce, then the authentication tag with the
    // encrypted text. "pässword" is 9 bytes in UTF-8, so the whole is 1 + 24 + 16 + 9 = 50 bytes
    // and the plain text 50 - 41 = 9.
    QByteArray plain(sealed.size() - 1 - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    ASSERT_EQ(crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), bytes + 1 + crypto_secretbox_NONCEBYTES,
                                         size_t(sealed.size()) - 1 - crypto_secretbox_NONCEBYTES, bytes + 1, derived.Bytes),
              0);
    EXPECT_EQ(plain, QByteArray("pässword"));
}

TEST_F(ProtectTest, NoReadableCopyOfTheKeyStaysInMemory)
{
    // Sealing and opening come before the search so that the key has been loaded and used both
    // ways.
    const QByteArray sealed = Protect::Seal("secret");
    ASSERT_EQ(Protect::Open(sealed), QByteArray("secret"));
    TGuarded raw, derived;
    ASSERT_TRUE(ReadKey(Protect::KeyFilePath(), raw));
    DeriveKey(raw, derived);

    EXPECT_TRUE(FindInReadableMemory(raw.Bytes).empty()) << "the key file's bytes";
    EXPECT_TRUE(FindInReadableMemory(derived.Bytes).empty()) << "the derived key";

    // The search does find a plain copy.
    std::vector<unsigned char> copy(derived.Bytes, derived.Bytes + 32);
    // Without this check an empty result above could also mean that the search sees nothing.
    const std::vector<quintptr> hits = FindInReadableMemory(derived.Bytes);
    EXPECT_NE(std::find(hits.begin(), hits.end(), quintptr(copy.data())), hits.end());
    // Freed heap memory keeps its contents, so the copy is wiped before the vector goes.
    sodium_memzero(copy.data(), copy.size());
}
