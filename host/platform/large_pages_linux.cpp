// The heap backed with large pages: Linux with glibc's allocator.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>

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

// Marked first, so that the system keeps the span in large pages; then made into them now.
bool make_large_pages(void* at, std::size_t length) {
    if (::madvise(at, length, MADV_HUGEPAGE) != 0) return false;
    return ::madvise(at, length, MADV_COLLAPSE) == 0;
}

}  // namespace

bool back_heap_with_large_pages() {
    void* at = nullptr;
    std::size_t length = 0;
    return large_page_span(at, length) && make_large_pages(at, length);
}

void start_backing_heap_with_large_pages() {
    // Only a heap with large pages to make gets a thread. The thread asks the system and touches
    // no object of the program, so it may still be at work when the program ends.
    void* at = nullptr;
    std::size_t length = 0;
    if (!large_page_span(at, length)) return;
    try {
        std::thread([at, length] { make_large_pages(at, length); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the heap stays in small pages.
    }
}

}  // namespace platform
