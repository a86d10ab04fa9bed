// The heap backed with large pages where the system or the allocator offers none to ask for
// (Windows, and any system without glibc's mallinfo2): nothing is done.
#include "host/platform/platform.h"

namespace platform {

bool back_heap_with_large_pages() {
    return false;
}

bool offer_heap_for_large_pages() {
    return false;
}

}  // namespace platform
