// An icon theme's index.theme as the program's pictures read it: any text is read without
// an error, and every folder it keeps has a size and a scale above zero, a name, and
// comes once (the lookup measures distances with them and builds paths from them).

#include "apps/AppIcons.h"
#include "fuzz/FuzzSupport.h"

#include <QSet>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TIconTheme theme = ParseIconTheme(fuzz::Bytes(data, size));
    QSet<QString> seen;
    for (const TIconFolder& f : theme.Folders) {
        fuzz::Require(f.Size > 0 && f.Scale > 0, "a folder has a size and a scale", f.Path);
        fuzz::Require(!f.Path.isEmpty(), "a folder has a name", f.Path);
        fuzz::Require(!seen.contains(f.Path), "a folder comes once", f.Path);
        seen.insert(f.Path);
    }
    for (const QString& parent : theme.Inherits)
        fuzz::Require(!parent.isEmpty() && !parent.contains(u','), "a parent theme is one name", parent);
    return 0;
}
