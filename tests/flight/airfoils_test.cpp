// The airfoil coefficient functions: lift from the tables, zero moment, and drag as profile drag
// plus the simulator's induced and wave drag.
#include "flight/airfoils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <numbers>

#include "host/oapi.h"

namespace {

constexpr double PI = std::numbers::pi;
constexpr double RAD = PI / 180;

struct Coefficients {
    double cl, cm, cd;
};

Coefficients evaluate(AirfoilCoeffFuncEx f, double angle, double mach, double re = 1e7,
                      void* context = nullptr) {
    Coefficients c{};
    f(nullptr, angle, mach, re, context, &c.cl, &c.cm, &c.cd);
    return c;
}

// 0.015 + 0.4 sin^2(a), the vertical airfoil's profile drag.
double v_profile(double degrees) {
    const double s = std::sin(degrees * RAD);
    return 0.015 + 0.4 * s * s;
}

// An angle with the lift coefficient and profile drag read off the tables by hand.
struct AngleCase {
    double degrees;
    double cl;
    double profile;
};

// clang-format off
const AngleCase V_CASES[] = {
    {   0,    0.7 * 2 / 17,   0.015},              // -2..15: f = 2/17
    {  -2,    0.0,            v_profile(-2)},      // a breakpoint gives its own value
    {  15,    0.7,            v_profile(15)},      // lower interval, f = 1
    {  17.5,  0.85,           v_profile(17.5)},    // 0.7 + 0.3 * 1/2
    {  20,    1.0,            v_profile(20)},      // the peak
    {  22.5,  0.9,            v_profile(22.5)},    // 1.0 - 0.2 * 1/2
    {  42.5,  0.4,            v_profile(42.5)},    // 0.8 - 0.8 * 1/2
    {  90,    0.0,            0.015 + 0.4},        // 60..180 is flat at 0
    { -15,   -0.4 * 13 / 28,  v_profile(-15)},     // -30..-2: -0.4 + 0.4 * 15/28
    { -30,   -0.4,            v_profile(-30)},     // the trough
    { -45,   -0.2,            0.015 + 0.4 * 0.5},  // -60..-30: f = 1/2; sin^2 = 1/2
    { -90,    0.0,            0.015 + 0.4},
    {-180,    0.0,            0.015},
    { 180,    0.0,            0.015},
};

// The horizontal airfoil has a flat profile drag of 0.015.
const AngleCase H_CASES[] = {
    {    0,    0.0,       0.015},  // midpoint of -0.3 and 0.3
    {   10,    1.0 / 15,  0.015},  // -45..45: -0.3 + 0.6 * 55/90
    {   45,    0.3,       0.015},
    {  -45,   -0.3,       0.015},
    {   90,    0.0,       0.015},
    {  -90,    0.0,       0.015},
    {  135,   -0.3,       0.015},
    { -135,    0.3,       0.015},
    {  157.5, -0.15,      0.015},  // 135..180: -0.3 + 0.3 * 1/2
    { -112.5,  0.15,      0.015},  // -135..-90: 0.3 - 0.3 * 1/2
    {  180,    0.0,       0.015},
    { -180,    0.0,       0.015},
};
// clang-format on

struct Airfoil {
    const char* name;
    AirfoilCoeffFuncEx f;
    double induced_efficiency;
    const AngleCase* cases;
    std::size_t count;
};

const Airfoil AIRFOILS[] = {
    {"VLiftCoeff", VLiftCoeff, 0.7, V_CASES, std::size(V_CASES)},
    {"HLiftCoeff", HLiftCoeff, 0.6, H_CASES, std::size(H_CASES)},
};

// Lift and moment from the table; the drag less the simulator's wave drag and induced drag (of
// the expected lift, aspect ratio 1.5) leaves the profile drag, at subsonic, transonic and
// supersonic speed.
TEST(AirfoilCoefficients, TableLiftZeroMomentAndProfileDrag) {
    for (const Airfoil& airfoil : AIRFOILS) {
        for (std::size_t i = 0; i < airfoil.count; ++i) {
            const AngleCase& c = airfoil.cases[i];
            for (double mach : {0.0, 0.875, 2.2}) {
                SCOPED_TRACE(testing::Message()
                             << airfoil.name << " at " << c.degrees << " deg, Mach " << mach);
                const Coefficients got = evaluate(airfoil.f, c.degrees * RAD, mach);
                EXPECT_NEAR(got.cl, c.cl, 1e-12);
                EXPECT_EQ(got.cm, 0.0);
                const double wave = oapiGetWaveDrag(mach, 0.75, 1.0, 1.1, 0.04);
                const double induced = oapiGetInducedDrag(c.cl, 1.5, airfoil.induced_efficiency);
                EXPECT_NEAR(got.cd - wave - induced, c.profile, 1e-12);
            }
        }
    }
}

// Whole drag coefficients by hand, with the simulator's estimates worked out as well:
// induced cl^2 / (pi * 1.5 * e); wave 0 up to Mach 0.75, 0.04 from Mach 1.0 to 1.1, then
// 0.04 * 1.1 / M.
TEST(AirfoilCoefficients, DragByHand) {
    struct Case {
        const char* name;
        AirfoilCoeffFuncEx f;
        double degrees, mach, cd;
    };
    const double cl0 = 0.7 * 2 / 17;
    const Case cases[] = {
        {"vertical, 0 deg, Mach 0", VLiftCoeff, 0, 0.0, 0.015 + cl0 * cl0 / (PI * 1.5 * 0.7)},
        {"vertical, 90 deg, Mach 1.05", VLiftCoeff, 90, 1.05, 0.04 + 0.415},
        {"vertical, -45 deg, Mach 2.2", VLiftCoeff, -45, 2.2,
         0.02 + 0.04 / (PI * 1.05) + 0.215},  // cl -0.2: 0.04 / (pi * 1.05)
        {"horizontal, 45 deg, Mach 0", HLiftCoeff, 45, 0.0, 0.015 + 0.09 / (PI * 1.5 * 0.6)},
        {"horizontal, 0 deg, Mach 2.2", HLiftCoeff, 0, 2.2, 0.02 + 0.015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(evaluate(c.f, c.degrees * RAD, c.mach).cd, c.cd, 1e-12);
    }
}

// The simulator never gives an angle beyond -pi to pi; such an angle gets every coefficient of
// the nearer end of the table. Carrying on the last interval would give the horizontal airfoil
// cl = -0.3 + 0.3 * 55/45 = 0.0667 at 190 deg, and the look-up would run past the table.
TEST(AirfoilCoefficients, AngleBeyondTheTableTakesTheNearerEnd) {
    struct Case {
        double angle, end;
    };
    const Case cases[] = {
        {190 * RAD, PI}, {-190 * RAD, -PI}, {4 * PI, PI}, {-1e9, -PI}, {1e300, PI},
    };
    for (const Airfoil& airfoil : AIRFOILS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << airfoil.name << " at " << c.angle << " rad");
            const Coefficients got = evaluate(airfoil.f, c.angle, 0.9);
            const Coefficients end = evaluate(airfoil.f, c.end, 0.9);
            EXPECT_EQ(got.cl, end.cl);
            EXPECT_EQ(got.cm, end.cm);
            EXPECT_EQ(got.cd, end.cd);
            EXPECT_EQ(got.cl, 0.0);  // both tables end at 0
        }
    }
}

// Neither function reads the vessel (null here), the Reynolds number or the context, and the
// moment is 0 at every angle.
TEST(AirfoilCoefficients, PureAndMomentFreeAtEveryAngle) {
    int context = 0;
    for (const Airfoil& airfoil : AIRFOILS) {
        for (int degrees = -180; degrees <= 180; ++degrees) {
            SCOPED_TRACE(testing::Message() << airfoil.name << " at " << degrees << " deg");
            const Coefficients a = evaluate(airfoil.f, degrees * RAD, 0.9, 1e7, nullptr);
            const Coefficients b = evaluate(airfoil.f, degrees * RAD, 0.9, 0.0, &context);
            EXPECT_EQ(a.cm, 0.0);
            EXPECT_EQ(a.cl, b.cl);
            EXPECT_EQ(a.cm, b.cm);
            EXPECT_EQ(a.cd, b.cd);
        }
    }
    EXPECT_EQ(context, 0);
}

}  // namespace
