// The desktop's recently used list (recently-used.xbel) and Office's recent-file items:
// any bytes give bookmarks with absolute local paths, and an item either fails or gives
// a path without surrounding blanks; never a crash.

#include "documents/index/RecentFiles.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    for (const TRecentLink& link : ParseRecentList(bytes))
        fuzz::Require(link.Path.startsWith(u'/'), "a local absolute path", link.Path);
    QString path;
    double time = 0;
    if (ParseMruItem(QString::fromUtf8(bytes), path, time))
        fuzz::Require(!path.isEmpty() && path == path.trimmed(), "a trimmed path", path);
    (void)OneDriveLocalPath(QString::fromUtf8(bytes));
    return 0;
}
