/*
 * Paces steps by one due time, which begin_round resets after a long lag and take_step advances.
 */
#include "sim/app/serve/pacer.h"

namespace vek2sim {

Pacer::Pacer(double dt, double speed, Clock::time_point start)
    : dt_(dt),
      speed_(speed),
      wall_step_(
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt / speed))),
      next_step_(start) {}

void Pacer::begin_round(Clock::time_point now) {
    if (now - next_step_ > MAX_LAG) next_step_ = now;
    steps_in_round_ = 0;
}

bool Pacer::take_step(Clock::time_point now) {
    if (steps_in_round_ >= MAX_STEPS_AT_ONCE || now < next_step_) return false;
    ++steps_in_round_;
    // Counts from the due time, not `now`, so lateness does not add up: 20 ms steps, one taken 5
    // ms late, next due in 15 ms.
    next_step_ += wall_step_;
    return true;
}

}  // namespace vek2sim
