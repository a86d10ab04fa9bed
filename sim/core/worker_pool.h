// A small pool of threads for work that splits into pieces that share nothing: a run hands the
// pieces 0 to count - 1 out among the pool's threads and the calling thread, and returns when
// every piece is done. The threads start with the pool and sleep between runs; a run starts no
// thread and allocates nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace vek2sim {

/// The most threads a world moves its vessels on.
inline constexpr unsigned MAX_THREADS = 64;
/// Below this many vessels the automatic setting moves them on one thread: a small world would
/// spend more on handing the work out than it saves.
inline constexpr std::size_t THREADED_VESSELS = 64;
/// The most threads the automatic setting takes.
inline constexpr unsigned AUTOMATIC_THREADS_CAP = 4;
/// What the automatic setting takes for `vessels` vessels: 1 below THREADED_VESSELS, else the
/// processors there are, at most AUTOMATIC_THREADS_CAP.
unsigned automatic_threads(std::size_t vessels);

class WorkerPool {
public:
    /// A pool of `threads` threads in all, the caller's among them: threads - 1 are started here
    /// (none for 0 or 1, when a run is the caller's alone).
    explicit WorkerPool(unsigned threads);
    /// Lets the threads finish and joins them.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// The threads a run uses, the caller's included.
    unsigned threads() const { return static_cast<unsigned>(helpers_.size()) + 1; }

    // Pieces are handed out in runs of consecutive pieces as the threads come free, so which
    // thread takes a piece differs from run to run. Every thread computes under the caller's
    // rounding and, on x86, its flushing of subnormal numbers.

    /// Calls task(piece, thread) for every piece 0 to count - 1 over the threads (`thread` 0 is
    /// the caller's) and returns when all are done. An exception of a task is thrown here once
    /// the others are done. Not to be called from a task.
    template <class Task>
    void run(std::size_t count, Task&& task) {
        using T = std::remove_reference_t<Task>;
        run_pieces(
            count,
            [](void* t, std::size_t piece, unsigned thread) {
                (*static_cast<T*>(t))(piece, thread);
            },
            static_cast<void*>(&task));
    }

private:
    using PieceFn = void (*)(void*, std::size_t, unsigned);
    void run_pieces(std::size_t count, PieceFn fn, void* task);
    // Takes runs of pieces until none are left; false when a task threw.
    void take_pieces(unsigned thread);
    void helper(unsigned thread);
    void take_modes();
    void apply_modes() const;

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    // Under mutex_: the run's number, whether helpers may still join it (until the caller has
    // run out of pieces), the helpers at its pieces, the first exception, the end.
    std::uint64_t generation_ = 0;
    bool open_ = false;
    unsigned busy_ = 0;
    std::exception_ptr error_;
    bool stopping_ = false;
    // The run: set by its caller before the helpers wake, read by them after.
    PieceFn fn_ = nullptr;
    void* task_ = nullptr;
    std::size_t count_ = 0, chunk_ = 1;
    // The caller's floating-point modes: the rounding, and on x86 the SSE control bits (rounding,
    // flushing of subnormal numbers, exception masks), which a thread does not inherit on every
    // platform.
    int rounding_ = 0;
    unsigned sse_control_ = 0;
    std::atomic<std::size_t> next_{0};
};

}  // namespace vek2sim
