#pragma once
// The zip archive library, opened at its first use rather than with the program: it brings
// a large cryptography library along, whose loading would lengthen every start, while only
// office files (their sheets and thumbnails) are read through it.

#include <zip.h>

#include <memory>

namespace pelidor {

#define PELIDOR_ZIP_FUNCTIONS(X)                                                                            \
    X(open) X(open_from_source) X(discard) X(name_locate) X(get_num_entries) X(get_name) X(fopen_index)     \
    X(fread) X(fclose) X(stat_init) X(stat_index) X(source_buffer_create) X(source_free) X(error_init)       \
    X(error_fini)

struct TZipCalls {
#define PELIDOR_ZIP_SLOT(name) decltype(&::zip_##name) name = nullptr;
    PELIDOR_ZIP_FUNCTIONS(PELIDOR_ZIP_SLOT)
#undef PELIDOR_ZIP_SLOT
};

// The library's functions, loaded once (also with several threads asking); nullptr when
// the library or one of its functions is missing, which reads as an archive that cannot be
// opened.
const TZipCalls* ZipCalls();

struct TZipCloser {
    void operator()(zip_t* archive) const { ZipCalls()->discard(archive); }
};
struct TZipFileCloser {
    void operator()(zip_file_t* file) const { ZipCalls()->fclose(file); }
};
using TZipArchive = std::unique_ptr<zip_t, TZipCloser>;
using TZipFile = std::unique_ptr<zip_file_t, TZipFileCloser>;

}  // namespace pelidor
