// Linux backend, the static command's look-up of global symbols. A static
// executable has no symbol table to search and loads no library, not even
// a preloaded one, so no name is ever found; musl's own answer formats an
// error text into its own heap, whose set-up costs four system calls and
// their pages at the first trace record of a launch.
#include <dlfcn.h>

extern "C" void *dlsym(void * /*module*/, const char * /*name*/) {
    return nullptr;
}
