// The desktop's program database: a desktop entry and an associations file
// (mimeapps.list, mimeinfo.cache) of any bytes. The program word of an Exec line
// without quotes holds no blank; every listed id is trimmed, not empty and holds no ";".

#include "documents/open/DesktopEntries.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = fuzz::SplitInput(data, size, 2);
    const TDesktopEntry entry = ParseDesktopEntry(parts[0]);
    const QString word = ExecProgramWord(entry.Exec);
    if (!entry.Exec.contains(u'"'))
        fuzz::Require(!word.contains(u' ') && !word.contains(u'\t'), "an unquoted program word is one word", word);
    for (const char* group : {"Default Applications", "Added Associations", "Removed Associations", "MIME Cache"}) {
        const QHash<QString, QStringList> lists = ParseAssociations(parts[1], QString::fromLatin1(group));
        for (auto it = lists.cbegin(); it != lists.cend(); ++it)
            for (const QString& id : it.value())
                fuzz::Require(!id.isEmpty() && id == TrimText(id) && !id.contains(u';'), "a clean id", id);
    }
    return 0;
}
