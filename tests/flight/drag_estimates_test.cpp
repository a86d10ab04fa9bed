// The simulator's induced-drag and wave-drag estimates that the airfoil functions add to their
// profile drag.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "host/oapi.h"

namespace {

constexpr double PI = std::numbers::pi;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(InducedDrag, IsLiftSquaredOverPiAspectEfficiency) {
    struct Case {
        const char* name;
        double cl, A, e, expected;
    };
    const Case cases[] = {
        {"cl 0.5, A 2, e 0.5", 0.5, 2.0, 0.5, 0.25 / PI},  // pi * 2 * 0.5 = pi
        {"negative lift drags the same", -0.5, 2.0, 0.5, 0.25 / PI},
        {"cl 1.2, A 1.5, e 0.6", 1.2, 1.5, 0.6, 1.44 / (0.9 * PI)},  // 1.6 / pi
        {"no lift, no induced drag", 0.0, 1.5, 0.7, 0.0},
        {"aspect ratio 0", 1.0, 0.0, 0.7, 0.0},
        {"efficiency 0", 1.0, 1.5, 0.0, 0.0},
        {"negative aspect ratio", 1.0, -1.5, 0.7, 0.0},
        {"efficiency not a number", 1.0, 1.5, NaN, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(oapiGetInducedDrag(c.cl, c.A, c.e), c.expected, 1e-15);
    }
}

// The vessel's parameters: M1 0.75, M2 1.0, M3 1.1, cmax 0.04.
double vessel_wave_drag(double M) {
    return oapiGetWaveDrag(M, 0.75, 1.0, 1.1, 0.04);
}

TEST(WaveDrag, RisesSmoothlyHoldsThenFallsAsOneOverMach) {
    struct Case {
        double mach, expected;
    };
    // Rise: t = (M - 0.75) / 0.25, drag 0.04 (3t^2 - 2t^3). Fall: 0.04 * 1.1 / M.
    const Case cases[] = {
        {0.0, 0.0},
        {0.5, 0.0},
        {0.75, 0.0},
        {0.8125, 0.04 * 0.15625},  // t 0.25: 3/16 - 2/64
        {0.875, 0.02},             // t 0.5: half way
        {0.9375, 0.04 * 0.84375},  // t 0.75: 27/16 - 54/64
        {1.0, 0.04},
        {1.05, 0.04},
        {1.1, 0.04},
        {2.2, 0.02},
        {4.4, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Mach " << c.mach);
        EXPECT_NEAR(vessel_wave_drag(c.mach), c.expected, 1e-15);
    }
}

TEST(WaveDrag, StaysWithinZeroAndCmaxWithoutJumps) {
    // The steepest slope is that of the rise, 1.5 cmax / (M2 - M1) = 0.24 per unit of Mach, so a
    // step of 0.001 moves the drag by at most 0.00024.
    double previous = vessel_wave_drag(0.0);
    for (int i = 1; i <= 10000; ++i) {
        const double mach = i * 0.001;
        const double w = vessel_wave_drag(mach);
        ASSERT_GE(w, 0.0) << "Mach " << mach;
        ASSERT_LE(w, 0.04) << "Mach " << mach;
        ASSERT_LE(std::fabs(w - previous), 0.00025) << "Mach " << mach;
        previous = w;
    }
}

TEST(WaveDrag, ParametersOutOfOrderStayWithinZeroAndCmax) {
    struct Case {
        const char* name;
        double M, M1, M2, M3, cmax, expected;
    };
    const Case cases[] = {
        {"M2 equal to M1: a step to cmax", 0.76, 0.75, 0.75, 1.1, 0.04, 0.04},
        {"M3 below M2: falls from M2 on", 2.0, 0.75, 1.0, 0.5, 0.04, 0.01},  // 0.04 * 0.5 / 2
        {"M3 negative: no fall factor", 2.0, 0.75, 1.0, -1.0, 0.04, 0.0},
        {"negative cmax", 1.05, 0.75, 1.0, 1.1, -0.04, 0.0},
        {"negative Mach", -1.0, -2.0, -1.5, -1.2, 0.04, 0.0},
        {"Mach not a number", NaN, 0.75, 1.0, 1.1, 0.04, 0.0},
        {"M1 not a number", 1.05, NaN, 1.0, 1.1, 0.04, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(oapiGetWaveDrag(c.M, c.M1, c.M2, c.M3, c.cmax), c.expected, 1e-15);
    }
}

}  // namespace
