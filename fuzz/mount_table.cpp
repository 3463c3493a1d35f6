// The mount tables (/proc/self/mountinfo and /etc/fstab): any bytes give a list of
// mount points, each an absolute folder without a trailing "/" (except "/" itself).

#include "documents/index/DriveCheck.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

void RequireFolders(const QStringList& points)
{
    for (const QString& p : points)
        fuzz::Require(p.startsWith(u'/') && (p.size() == 1 || !p.endsWith(u'/')), "an absolute folder", p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QStringList mounted = ParseMountInfo(bytes);
    const QStringList known = ParseFstab(bytes);
    RequireFolders(mounted);
    RequireFolders(known);
    const TMountPoints table{mounted, known};
    for (const QString& p : mounted + known)
        fuzz::Require(DriveOfPath(p + QStringLiteral("/x"), table).size() >= p.size(), "the deepest mount point");
    return 0;
}
