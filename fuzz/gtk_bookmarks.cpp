// A GTK bookmarks file (written by any file manager): any bytes give at most the asked
// number of folders, each an absolute path without a trailing "/" (but "/" itself) and
// without "." or ".." steps, each once and each one the check said exists; never a crash.

#include "documents/page/tree/FolderTreeRules.h"
#include "fuzz/FuzzSupport.h"

#include <QSet>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = fuzz::Bytes(data, size);
    int asked = 0;
    const QStringList folders = GtkBookmarkFolders(text, 5, [&](const QString& path) {
        ++asked;
        return path.size() % 3 != 0;  // some exist, some do not
    });
    fuzz::Require(folders.size() <= 5, "at most the asked number", folders.join(u'|'));
    fuzz::Require(QSet<QString>(folders.begin(), folders.end()).size() == folders.size(), "each once",
                  folders.join(u'|'));
    for (const QString& path : folders) {
        fuzz::Require(path.startsWith(u'/'), "absolute paths", path);
        fuzz::Require(path == QStringLiteral("/") || !path.endsWith(u'/'), "no trailing slash", path);
        const QStringList steps = path.split(u'/');
        fuzz::Require(!steps.contains(QStringLiteral(".")) && !steps.contains(QStringLiteral("..")), "no dot steps",
                      path);
        fuzz::Require(path.size() % 3 != 0, "only folders that exist", path);
    }
    fuzz::Require(asked >= folders.size(), "every folder was checked", QString::number(asked));
    return 0;
}
