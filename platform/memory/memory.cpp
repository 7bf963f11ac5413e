// Sets up mimalloc, which the build links in place of the C library's malloc, for how this
// project's programs use memory.
#include <mimalloc.h>

namespace {

// Memory comes from the system in huge pages where the kernel gives them (transparent huge pages,
// asked for per mapping). A process that reads a project file touches megabytes of fresh memory at
// once, and faulting it in a 4 KB page at a time made a first read several times slower than
// every later one; a huge page is one fault for 512 of them.
//
// This runs before any library starts (a program's pre-initialisers run first), so that the
// allocator's first memory, which a small program's whole read fits in, is taken that way too.
// Other threads' first memory keeps small pages: in huge pages, every thread of a pool that
// allocated at all held 2 MB more, which took a read on eight threads past ten times its file.
//
// Segments the allocator is done with still go back to the system (no reserved range of its own
// keeps them): later reads then clear some pages again, but a read's peak stays what it holds at
// once, not all it ever touched.
void setUpAllocator(int, char**, char**) {
    mi_option_enable(mi_option_large_os_pages);
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const kSetUpAllocator)(int, char**, char**) = &setUpAllocator;

} // namespace
