// The heap backed with large pages: Linux with glibc's allocator.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "host/platform/platform.h"

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25  // Linux 6.1 and later: make large pages of what is there, at once
#endif

namespace platform {
namespace {

// The part of the main heap that large pages can back: its whole 2 MiB spans. The allocator grows
// the heap upwards from its start; it ends where the program break is and holds `arena` bytes.
// An allocator that is not glibc's (a sanitizer's, valgrind's) reports no arena, and its memory
// is left alone. False when there are not two such spans.
bool large_page_span(void*& at, std::size_t& length) {
    const struct mallinfo2 info = ::mallinfo2();
    if (info.arena == 0) return false;
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (end == static_cast<std::uintptr_t>(-1) || end < info.arena) return false;
    constexpr std::uintptr_t LARGE = std::uintptr_t{2} << 20;
    const std::uintptr_t first = (end - info.arena + LARGE - 1) & ~(LARGE - 1);
    const std::uintptr_t last = end & ~(LARGE - 1);
    if (last <= first || last - first < 2 * LARGE) return false;
    at = reinterpret_cast<void*>(first);
    length = last - first;
    return true;
}

}  // namespace

bool back_heap_with_large_pages() {
    // The copy is made in this call, whatever the system's setting for large pages on request
    // (except where they are turned off). The span is left unmarked: marked, it would be the
    // system's to convert again later, at a moment nobody chose.
    void* at = nullptr;
    std::size_t length = 0;
    return large_page_span(at, length) && ::madvise(at, length, MADV_COLLAPSE) == 0;
}

bool offer_heap_for_large_pages() {
    // Only the mark: a change of the mapping's flags, some microseconds, no copy. The system's
    // background thread makes the large pages later, a few at a time.
    void* at = nullptr;
    std::size_t length = 0;
    return large_page_span(at, length) && ::madvise(at, length, MADV_HUGEPAGE) == 0;
}

}  // namespace platform
