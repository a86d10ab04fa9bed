// serve's real-time pacing: when steps fall due, on a clock the test sets by hand.
#include "sim/app/serve/pacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using vek2sim::Pacer;
using namespace std::chrono_literals;

const Pacer::Clock::time_point T0{};

// The steps one round takes at `now`.
int round_at(Pacer& p, Pacer::Clock::time_point now) {
    p.begin_round(now);
    int steps = 0;
    while (p.take_step(now)) ++steps;
    return steps;
}

TEST(Pacer, StepsFallDueEveryStepLengthOverSpeed) {
    struct Case {
        const char* name;
        double dt, speed;
        std::chrono::milliseconds later;
        int steps;
    };
    const Case cases[] = {
        // 0.05 s / 1 = 50 ms a step: due at 0, 50, 100 ms; by 120 ms three steps.
        {"real time", 0.05, 1, 120ms, 3},
        // 0.05 s / 2 = 25 ms: due at 0, 25, ..., 100 ms; by 110 ms five steps.
        {"twice as fast", 0.05, 2, 110ms, 5},
        // 0.05 s / 0.5 = 100 ms: due at 0, 100, 200 ms; by 250 ms three steps.
        {"half as fast", 0.05, 0.5, 250ms, 3},
        // 0.05 s / 0.001 = 50 s: only the first step in 499 ms.
        {"slowest", 0.05, 0.001, 499ms, 1},
    };
    for (const Case& c : cases) {
        Pacer p(c.dt, c.speed, T0);
        EXPECT_EQ(round_at(p, T0 + c.later), c.steps) << c.name;
        EXPECT_DOUBLE_EQ(p.speed(), c.speed) << c.name;
    }
}

TEST(Pacer, RoundsAddUpToTheStepsDue) {
    // 50 ms a step: 1 step at 0 ms, 2 more (50, 100) at 120 ms, 2 more (150, 200) at 210 ms.
    Pacer p(0.05, 1, T0);
    EXPECT_EQ(round_at(p, T0), 1);
    EXPECT_EQ(round_at(p, T0 + 120ms), 2);
    EXPECT_EQ(round_at(p, T0 + 210ms), 2);
    EXPECT_EQ(p.next_step(), T0 + 250ms);
}

TEST(Pacer, ARoundTakesAtMostAHundredSteps) {
    // At 1000 times real time a step is due every 50 us: 400 ms behind is 8001 steps owed,
    // taken 100 a round.
    Pacer p(0.05, 1000, T0);
    EXPECT_EQ(round_at(p, T0 + 400ms), Pacer::MAX_STEPS_AT_ONCE);
    EXPECT_EQ(round_at(p, T0 + 400ms), Pacer::MAX_STEPS_AT_ONCE);
}

TEST(Pacer, ARunFarBehindGoesOnFromNowRatherThanCatchUp) {
    // Half a second behind still catches up: steps due at 0, 50, ..., 500 ms are 11.
    Pacer close(0.05, 1, T0);
    EXPECT_EQ(round_at(close, T0 + 500ms), 11);
    // Two seconds behind (a slow step) owes nothing: one step now, the next 50 ms later.
    Pacer far(0.05, 1, T0);
    EXPECT_EQ(round_at(far, T0 + 2s), 1);
    EXPECT_EQ(far.next_step(), T0 + 2s + 50ms);
}

TEST(Pacer, APauseOwesNoSteps) {
    // Paused from 0 to 300 ms: on resuming one step is due, not the six of the pause.
    Pacer p(0.05, 1, T0);
    EXPECT_EQ(round_at(p, T0), 1);
    p.hold(T0 + 300ms);
    EXPECT_EQ(round_at(p, T0 + 300ms), 1);
    EXPECT_EQ(round_at(p, T0 + 340ms), 0);
}

}  // namespace
