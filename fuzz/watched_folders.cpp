// The watched folders of the Documents page (watched-folders.txt): any bytes give at
// most 100 lines without line breaks, and what the page writes of them reads back the
// same; never a crash.

#include "documents/page/reading/DocsReadingRules.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = ParseWatchedFolders(fuzz::Bytes(data, size));
    fuzz::Require(lines.size() <= kMaxWatchedFolders, "at most 100 lines", QString::number(lines.size()));
    for (const QString& line : lines)
        fuzz::Require(!line.contains(u'\r') && !line.contains(u'\n'), "a line without a line break", line);
    // Text that is not valid UTF-16 is made valid by the first write; from then on a
    // written list reads back as it was.
    const QStringList written = ParseWatchedFolders(WatchedFoldersBytes(lines));
    fuzz::Require(written.size() == lines.size(), "as many lines read back as written",
                  QString::number(written.size()));
    fuzz::Require(ParseWatchedFolders(WatchedFoldersBytes(written)) == written, "a written list reads back",
                  written.join(u'|'));
    QStringList moved = written;
    if (PutWatchedFirst(moved, QStringLiteral("/srv/fuzz")))
        fuzz::Require(moved.size() <= kMaxWatchedFolders && moved.first() == QStringLiteral("/srv/fuzz"),
                      "the folder first, at most 100 lines", QString::number(moved.size()));
    return 0;
}
