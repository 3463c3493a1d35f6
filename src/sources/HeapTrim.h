#pragma once
// Large computer lists are read, prepared and dropped on worker threads; the C library
// keeps the freed pages for later. ReleaseFreeMemory gives them back to the system once
// such a piece of work is done, so that the resident memory follows what is kept.

namespace pelidor {

// Any thread; does nothing where the C library offers no way.
void ReleaseFreeMemory();

}  // namespace pelidor
