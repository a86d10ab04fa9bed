// What serve's world thread and its server's threads share: the latest snapshot of the world
// and the queue of inputs on their way to the world thread, each access under one mutex.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "sim/app/serve/input.h"

namespace vek2sim {

/// An input on its way to the world thread and its answer on the way back.
struct Pending {
    Input input;
    bool done = false;
    Reply reply;
};

/// The world thread takes inputs and publishes snapshots; the server's threads submit inputs
/// and read snapshots.
class Hub {
public:
    // The world thread's side.

    /// Makes `frame` the latest snapshot and wakes the streams.
    void publish(std::string frame);
    /// Takes the inputs that have come in, in their order.
    std::deque<std::shared_ptr<Pending>> take();
    /// Answers a taken input.
    void answer(Pending& p, Reply reply);
    /// Waits until `until` or until an input comes in.
    void wait_for_input(std::chrono::steady_clock::time_point until);
    /// Stops: the streams end, inputs not yet taken are answered 503 and no more are taken.
    void stop();

    // The server threads' side.

    /// Hands an input to the world thread and waits for its answer. An input that the world
    /// thread has not taken in time is withdrawn, so it is either carried out and answered or
    /// not carried out at all.
    Reply submit(Input input);
    /// The latest snapshot.
    std::string latest();
    /// Opens a stream; false when the simulator stops or too many are open.
    bool open_stream();
    void close_stream();
    /// Waits up to a second for a snapshot newer than the one numbered `seen`: true with it in
    /// `frame` (and `seen` moved on), true with `frame` empty when none came, false when the
    /// simulator stops.
    bool next_snapshot(std::uint64_t& seen, std::string& frame);

private:
    std::mutex mutex_;
    std::condition_variable snapshot_changed_, input_came_, answered_;
    std::string snapshot_ = "{}";
    std::uint64_t serial_ = 0;
    bool stopping_ = false;
    int streams_ = 0;
    std::deque<std::shared_ptr<Pending>> queue_;
};

}  // namespace vek2sim
