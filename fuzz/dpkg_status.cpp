// dpkg's status file as the installed-program scan reads it: any file is read without an
// error, no package name it gives holds a "/" (the scan looks programs up by these names)
// or is empty, no version spans lines, and a file laid over itself as an update changes
// nothing (a record replaces only the one of its own package and architecture).

#include "apps/AppScan.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray status = fuzz::Bytes(data, size);
    const QList<TPackage> packages = ParseDpkgStatus(status);
    for (const TPackage& p : packages) {
        fuzz::Require(!p.Name.isEmpty(), "a package has a name");
        fuzz::Require(!p.Name.contains(u'/'), "a package name holds no /", p.Name);
        fuzz::Require(p.Name != QStringLiteral("..") && p.Name != QStringLiteral("."), "a package name is no folder step",
                      p.Name);
        fuzz::Require(!p.Version.contains(u'\n'), "a version is one line", p.Version);
    }
    fuzz::Require(ParseDpkgStatus(status, {status}) == packages, "a file laid over itself changes nothing");
    return 0;
}
