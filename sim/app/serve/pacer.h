// The real-time pacing of serve's steps.
#pragma once

#include <chrono>

namespace vek2sim {

// A round takes the steps that are due, at most MAX_STEPS_AT_ONCE, so that inputs and snapshots
// come between rounds; a run that falls behind by more than MAX_LAG (a slow step) goes on from
// the present rather than hurry to catch up.

/// Tells when serve's steps of `dt` seconds of simulation time fall due at `speed` times real
/// time: one every dt / speed seconds of real time.
class Pacer {
public:
    using Clock = std::chrono::steady_clock;
    /// The most steps one round takes.
    static constexpr int MAX_STEPS_AT_ONCE = 100;
    /// How far the run may fall behind and still catch up.
    static constexpr std::chrono::milliseconds MAX_LAG{500};

    /// `dt` in seconds of simulation time, `speed` in simulation seconds per real second; the
    /// first step falls due at `start`.
    Pacer(double dt, double speed, Clock::time_point start);

    /// The step length, seconds of simulation time.
    double dt() const { return dt_; }
    /// Simulation seconds per second of real time.
    double speed() const { return speed_; }

    /// Starts a round at `now`.
    void begin_round(Clock::time_point now);
    /// Whether another step of this round is due at `now`; a step that is due counts as taken.
    bool take_step(Clock::time_point now);
    /// While the world is paused: no step is owed, and steps go on from `now` when it resumes.
    void hold(Clock::time_point now) { next_step_ = now; }
    /// When the next step falls due.
    Clock::time_point next_step() const { return next_step_; }

private:
    double dt_;
    double speed_;
    Clock::duration wall_step_;  // real time between two steps
    Clock::time_point next_step_;
    int steps_in_round_ = 0;
};

}  // namespace vek2sim
