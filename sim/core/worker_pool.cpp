#include "sim/core/worker_pool.h"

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
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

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
    {
        std::lock_guard lock(mutex_);
        error_ = nullptr;
        open_ = true;
        ++generation_;
    }
    wake_.notify_all();
    std::exception_ptr own;
    try {
        take_pieces(0);
    } catch (...) {
        own = std::current_exception();
        // The others stop taking pieces.
        next_.store(count_, std::memory_order_relaxed);
    }
    // Every piece is taken: a helper that has not joined the run yet (on a busy machine it may
    // not even have woken) is not waited for, only those still at their pieces.
    std::unique_lock lock(mutex_);
    open_ = false;
    finished_.wait(lock, [this] { return busy_ == 0; });
    if (own) std::rethrow_exception(own);
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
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

void WorkerPool::helper(unsigned thread) {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            // A run whose pieces were all taken before this helper woke goes on without it.
            if (!open_) continue;
            ++busy_;
        }
        apply_modes();
        std::exception_ptr error;
        try {
            take_pieces(thread);
        } catch (...) {
            error = std::current_exception();
            next_.store(count_, std::memory_order_relaxed);
        }
        bool last = false;
        {
            std::lock_guard lock(mutex_);
            if (error && !error_) error_ = error;
            last = --busy_ == 0 && !open_;
        }
        if (last) finished_.notify_one();
    }
}

unsigned automatic_threads(std::size_t vessels) {
    if (vessels < THREADED_VESSELS) return 1;
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp(processors, 1u, AUTOMATIC_THREADS_CAP);
}

}  // namespace vek2sim
