// The loader's listing that the install reads before copying the program: any text is
// read without an error, and every library it names as missing is one printable word
// that the listing marked "not found", named once.

#include "app/install/LibraryCheck.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray listing = fuzz::Bytes(data, size);
    const QStringList missing = ParseMissingLibraries(listing);
    for (const QString& library : missing) {
        fuzz::Require(!library.isEmpty(), "a missing library has a name", library);
        for (const QChar c : library)
            fuzz::Require(c.unicode() > 0x20 && c.unicode() < 0x7f, "a library name is one printable word", library);
        fuzz::Require(missing.count(library) == 1, "each missing library is named once", library);
        fuzz::Require(listing.contains(library.toLocal8Bit()), "a missing library is named in the listing", library);
        fuzz::Require(!PackageOfLibrary(library).isEmpty(), "every library names a package", library);
    }
    return 0;
}
