// The lock that worlds stepped on several threads at once share for their vessels' own code.
#pragma once

#include <atomic>
#include <thread>

namespace vek2sim {

/// A lock held for a short while, a fraction of a microsecond at a time, many times a
/// millisecond: a thread that waits for it spins briefly, then gives its processor away
/// between looks. A sleeping mutex would put every hand-over through the kernel, which costs
/// more than the work it guards.
class ModuleLock {
public:
    void lock() {
        for (unsigned looks = 0;; ++looks) {
            if (!held_.load(std::memory_order_relaxed) &&
                !held_.exchange(true, std::memory_order_acquire))
                return;
            if (looks < SPINS)
                pause();
            else
                std::this_thread::yield();
        }
    }
    bool try_lock() { return !held_.exchange(true, std::memory_order_acquire); }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    /// Looks before a waiting thread starts giving its processor away.
    static constexpr unsigned SPINS = 200;
    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    std::atomic<bool> held_{false};
};

}  // namespace vek2sim
