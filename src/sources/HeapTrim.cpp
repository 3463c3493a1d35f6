#include "sources/HeapTrim.h"

#include <cstdlib>  // the C library's own macros, __GLIBC__ among them
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pelidor {

void ReleaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace pelidor
