// The mount tables (/proc/self/mountinfo and /etc/fstab): any bytes give a list of
// mount points, each an absolute folder, and the drive of a path is one of them.

#include "documents/index/DriveCheck.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

void RequireFolders(const QStringList& points)
{
    for (const QString& p : points)
        fuzz::Require(p.startsWith(u'/'), "an absolute folder", p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QStringList mounted = ParseMountInfo(bytes);
    const QStringList known = ParseFstab(bytes);
    RequireFolders(mounted);
    RequireFolders(known);
    const TMountPoints table{mounted, known, {}};
    for (const QString& p : mounted + known) {
        const QString drive = DriveOfPath(p + QStringLiteral("/x"), table);
        fuzz::Require(drive.isEmpty() || mounted.contains(drive) || known.contains(drive), "a mount point of the table", drive);
    }
    return 0;
}
