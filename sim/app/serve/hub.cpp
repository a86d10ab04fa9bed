/*
 * Carries inputs from the server's threads to the world thread and snapshots back to the streams,
 * with one mutex over all shared state. submit() queues an input and blocks until answer() marks
 * it done, while take() hands over the whole queue at once. publish() replaces the single stored
 * snapshot and raises a serial number, by which each stream in next_snapshot() tells whether it
 * has something new. stop() wakes every waiter.
 */
#include "sim/app/serve/hub.h"

#include <algorithm>
#include <utility>

namespace vek2sim {

namespace {

/// Streams open at once: each holds one of the server's threads for as long as it is open.
constexpr int MAX_STREAMS = 6;
/// How long an input waits for the world thread before it is given up (and not carried out).
constexpr auto INPUT_TIMEOUT = std::chrono::seconds(10);

}  // namespace

void Hub::publish(std::string frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    snapshot_ = std::move(frame);
    ++serial_;
    snapshot_changed_.notify_all();
}

std::deque<std::shared_ptr<Pending>> Hub::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(queue_, {});
}

// Each input from take() must end here, even after stop(), since its submitter then waits without
// a time limit.
void Hub::answer(Pending& p, Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    p.reply = std::move(reply);
    p.done = true;
    answered_.notify_all();
}

void Hub::wait_for_input(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(mutex_);
    input_came_.wait_until(lock, until, [&] { return !queue_.empty() || stopping_; });
}

void Hub::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Only inputs still queued are answered here; those already taken are left to answer().
    for (auto& p : queue_) {
        p->reply = error_reply(503, "the simulator is stopping");
        p->done = true;
    }
    queue_.clear();
    snapshot_changed_.notify_all();
    answered_.notify_all();
    input_came_.notify_all();
}

Reply Hub::submit(Input input) {
    auto p = std::make_shared<Pending>();
    p->input = std::move(input);
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_) return error_reply(503, "the simulator is stopping");
    queue_.push_back(p);
    input_came_.notify_all();
    if (!answered_.wait_for(lock, INPUT_TIMEOUT, [&] { return p->done; })) {
        // Still in the queue means not taken; erasing it under the lock ensures that a refused
        // input is never carried out later.
        auto it = std::find(queue_.begin(), queue_.end(), p);
        if (it != queue_.end()) {
            queue_.erase(it);
            return error_reply(503, "the simulator did not take the input in time");
        }
        // Taken: the world thread answers it before it takes anything else.
        answered_.wait(lock, [&] { return p->done; });
    }
    return p->reply;
}

std::string Hub::latest() {
    std::lock_guard<std::mutex> lock(mutex_);
    return snapshot_;
}

bool Hub::open_stream() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || streams_ >= MAX_STREAMS) return false;
    ++streams_;
    return true;
}

void Hub::close_stream() {
    std::lock_guard<std::mutex> lock(mutex_);
    --streams_;
}

// Only the newest snapshot is kept: with `seen` 3 and the serial at 5, the caller gets the fifth
// and skips the fourth. After a second without change it returns true with `frame` empty.
bool Hub::next_snapshot(std::uint64_t& seen, std::string& frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    snapshot_changed_.wait_for(lock, std::chrono::seconds(1),
                               [&] { return stopping_ || serial_ != seen; });
    if (stopping_) return false;
    frame.clear();
    if (serial_ != seen) {
        frame = snapshot_;
        seen = serial_;
    }
    return true;
}

}  // namespace vek2sim
