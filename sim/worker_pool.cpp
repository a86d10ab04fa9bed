#include "sim/worker_pool.h"

#include <algorithm>
#include <cfenv>
#include <utility>

#if defined(__x86_64__) || defined(_M_X64) || (defined(__i386__) && defined(__SSE2__))
#include <xmmintrin.h>
#define VEK2_SSE_CONTROL 1
#endif

namespace vek2sim {

WorkerPool::WorkerPool(unsigned threads) {
    const unsigned helpers = threads > 1 ? threads - 1 : 0;
    helpers_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) helpers_.emplace_back([this, i] { helper(i + 1); });
}

WorkerPool::~WorkerPool() {
    stopping_.store(true, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

namespace {

// A breath between two looks at a counter that another thread is about to change.
inline void pause() {
#ifdef VEK2_SSE_CONTROL
    _mm_pause();
#endif
}

// How many looks the caller takes at the busy threads before it sleeps: some tens of
// microseconds.
constexpr int SPINS = 2000;

}  // namespace

void WorkerPool::run_pieces(std::size_t count, PieceFn fn, void* task) {
    if (count == 0) return;
    fn_ = fn;
    task_ = task;
    count_ = count;
    // Some eight runs of pieces a thread: small enough that a thread that drew slow pieces
    // does not hold the others up long, large enough that the threads seldom meet at the counter.
    chunk_ = std::max<std::size_t>(1, count / (8 * std::size_t{threads()}));
    next_.store(0, std::memory_order_relaxed);
    if (helpers_.empty()) {
        take_pieces(0);
        return;
    }
    take_modes();
    error_ = nullptr;
    busy_.store(static_cast<std::uint32_t>(helpers_.size()), std::memory_order_relaxed);
    // What the run is, written above, reaches each helper with the new run's number.
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    std::exception_ptr own;
    try {
        take_pieces(0);
    } catch (...) {
        own = std::current_exception();
        // The others stop taking pieces.
        next_.store(count_, std::memory_order_relaxed);
    }
    // What the helpers' tasks wrote is seen here once their count is down to 0.
    for (int spin = 0;; ++spin) {
        const std::uint32_t busy = busy_.load(std::memory_order_acquire);
        if (busy == 0) break;
        if (spin < SPINS)
            pause();
        else
            busy_.wait(busy, std::memory_order_acquire);
    }
    if (own) std::rethrow_exception(own);
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WorkerPool::helper(unsigned thread) {
    std::uint32_t seen = 0;
    for (;;) {
        generation_.wait(seen, std::memory_order_acquire);
        const std::uint32_t now = generation_.load(std::memory_order_acquire);
        if (stopping_.load(std::memory_order_relaxed)) return;
        if (now == seen) continue;
        seen = now;
        apply_modes();
        try {
            take_pieces(thread);
        } catch (...) {
            next_.store(count_, std::memory_order_relaxed);
            std::lock_guard lock(error_mutex_);
            if (!error_) error_ = std::current_exception();
        }
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) busy_.notify_one();
    }
}

#ifdef VEK2_SSE_CONTROL
// The status flags of the SSE control and status register, which belong to each thread's own
// computation and are not handed on.
constexpr unsigned SSE_FLAGS = 0x3F;
#endif

void WorkerPool::take_modes() {
    rounding_ = std::fegetround();
#ifdef VEK2_SSE_CONTROL
    sse_control_ = _mm_getcsr() & ~SSE_FLAGS;
#endif
}

void WorkerPool::apply_modes() const {
    if (std::fegetround() != rounding_) std::fesetround(rounding_);
#ifdef VEK2_SSE_CONTROL
    const unsigned now = _mm_getcsr();
    if ((now & ~SSE_FLAGS) != sse_control_) _mm_setcsr(sse_control_ | (now & SSE_FLAGS));
#endif
}

void WorkerPool::take_pieces(unsigned thread) {
    for (;;) {
        const std::size_t first = next_.fetch_add(chunk_, std::memory_order_relaxed);
        if (first >= count_) return;
        const std::size_t end = std::min(count_, first + chunk_);
        for (std::size_t piece = first; piece < end; ++piece) fn_(task_, piece, thread);
    }
}

}  // namespace vek2sim
