#include "sim/app/serve/loop.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "sim/app/serve/snapshot.h"

namespace vek2sim {

namespace {

using Clock = Pacer::Clock;

/// Snapshots are made at most this often, so a fast run does not flood the streams.
constexpr auto SNAPSHOT_EVERY = std::chrono::milliseconds(50);

// Set by SIGINT and SIGTERM; the world thread sees it between steps. The signal may arrive on
// any of the server's threads, so it is an atomic (lock-free, and so safe in a handler) rather
// than a sig_atomic_t, which is safe only on the thread it interrupts.
std::atomic<bool> stop_signal{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_stop_signal(int) {
    stop_signal = true;
}

}  // namespace

StopSignals::StopSignals() {
    stop_signal = false;
    struct sigaction sa = {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &sa, &old_int_);
    sigaction(SIGTERM, &sa, &old_term_);
    // A browser that goes away mid-write must not end the simulator.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old_pipe_);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
    sigaction(SIGPIPE, &old_pipe_, nullptr);
}

void fly(World& world, Hub& hub, InputRunner& inputs, Pacer& pacer) {
    auto last_snapshot = Clock::now() - SNAPSHOT_EVERY;
    bool changed = true;
    while (!stop_signal) {
        // The inputs are answered once the snapshot shows what they did, so that a person (or
        // a test) who has the answer finds the change in the stream and in /state.
        std::vector<std::pair<std::shared_ptr<Pending>, Reply>> answers;
        for (std::shared_ptr<Pending>& p : hub.take()) {
            Reply reply = inputs.run(p->input);
            answers.emplace_back(std::move(p), std::move(reply));
        }
        // What the inputs logged is seen now, also while the world is paused and takes no step.
        if (!answers.empty()) world.log().flush();
        if (!answers.empty()) {
            hub.publish(snapshot(world, inputs.paused(), pacer.speed()));
            for (auto& [p, reply] : answers) hub.answer(*p, std::move(reply));
        }
        auto now = Clock::now();
        pacer.begin_round(now);
        while (!inputs.paused() && pacer.take_step(now)) {
            world.step(pacer.dt());
            changed = true;
            now = Clock::now();
        }
        if (inputs.paused()) pacer.hold(now);
        // Steps are shown at most every SNAPSHOT_EVERY.
        if (changed && now - last_snapshot >= SNAPSHOT_EVERY) {
            hub.publish(snapshot(world, inputs.paused(), pacer.speed()));
            last_snapshot = now;
            changed = false;
        }
        auto wake = now + SNAPSHOT_EVERY;
        if (!inputs.paused() && pacer.next_step() < wake) wake = pacer.next_step();
        hub.wait_for_input(wake);
    }
}

}  // namespace vek2sim
