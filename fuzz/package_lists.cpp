// The outputs of dpkg-query, flatpak and snap as the scan reads them: any output is read
// without an error, and no package name it gives holds a "/" (the scan builds launcher
// paths from them, which must stay in their folders) or is empty.

#include "apps/AppScan.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

void RequireNames(const QList<TPackage>& packages, const char* tool)
{
    for (const TPackage& p : packages) {
        fuzz::Require(!p.Name.isEmpty(), "a package has a name", QString::fromLatin1(tool));
        fuzz::Require(!p.Name.contains(u'/'), "a package name holds no /", p.Name);
        fuzz::Require(p.Name != QStringLiteral("..") && p.Name != QStringLiteral("."), "a package name is no folder step",
                      p.Name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray output = fuzz::Bytes(data, size);
    RequireNames(ParseDpkgList(output), "dpkg-query");
    RequireNames(ParseFlatpakList(output), "flatpak");
    RequireNames(ParseSnapList(output), "snap");
    return 0;
}
