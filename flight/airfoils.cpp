#include "flight/airfoils.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "host/oapi.h"

static_assert(std::is_same_v<decltype(&VLiftCoeff), AirfoilCoeffFuncEx>);
static_assert(std::is_same_v<decltype(&HLiftCoeff), AirfoilCoeffFuncEx>);

namespace {

constexpr double RAD = 0.017453292519943295;  // pi / 180: table angles are in degrees

// clang-format off
// Vertical airfoil, over the angle of attack.
constexpr double V_ANGLE[]  = {-180, -60,  -30, -2,  15,  20,  25, 60, 180};  // degrees
constexpr double V_LIFT[]   = {   0,   0, -0.4,  0, 0.7, 1.0, 0.8,  0,   0};
constexpr double V_MOMENT[] = {   0,   0,    0,  0,   0,   0,   0,  0,   0};

// Horizontal airfoil, over the flow angle in the horizontal plane.
constexpr double H_ANGLE[]  = {-180, -135, -90,  -45,  45, 90,  135, 180};  // degrees
constexpr double H_LIFT[]   = {   0,  0.3,   0, -0.3, 0.3,  0, -0.3,   0};
// clang-format on

// Drag terms: profile drag, and the parameters handed to the simulator's drag estimates.
constexpr double PROFILE_DRAG = 0.015;
constexpr double V_PROFILE_DRAG_SIN2 = 0.4;  // times sin^2 of the angle of attack
constexpr double INDUCED_ASPECT = 1.5;
constexpr double V_INDUCED_EFFICIENCY = 0.7;
constexpr double H_INDUCED_EFFICIENCY = 0.6;
struct WaveDragParameters {
    double m1, m2, m3, cmax;
};
constexpr WaveDragParameters WAVE = {0.75, 1.0, 1.1, 0.04};

// The tables end at -180 and 180 degrees, the range the simulator gives. Any other angle is taken
// as the nearer end, so that every coefficient is the one there: nothing is extrapolated and no
// look-up runs past the table.
template <std::size_t N>
double within_table(const double (&angle)[N], double a) {
    return std::clamp(a, angle[0] * RAD, angle[N - 1] * RAD);
}

// Piecewise-linear value at angle `a` (radians, within the table). At a breakpoint the lower
// interval applies, which gives that breakpoint's own value.
template <std::size_t N>
double interpolate(const double (&angle)[N], const double (&value)[N], double a) {
    static_assert(N >= 2);
    std::size_t i = 0;
    while (i + 2 < N && a > angle[i + 1] * RAD) ++i;
    const double a0 = angle[i] * RAD;
    const double a1 = angle[i + 1] * RAD;
    const double f = (a - a0) / (a1 - a0);
    return value[i] + (value[i + 1] - value[i]) * f;
}

double wave_drag(double M) {
    return oapiGetWaveDrag(M, WAVE.m1, WAVE.m2, WAVE.m3, WAVE.cmax);
}

}  // namespace

void VLiftCoeff(VESSEL*, double aoa, double M, double, void*, double* cl, double* cm, double* cd) {
    const double a = within_table(V_ANGLE, aoa);
    *cl = interpolate(V_ANGLE, V_LIFT, a);
    *cm = interpolate(V_ANGLE, V_MOMENT, a);
    const double s = std::sin(a);
    const double profile = PROFILE_DRAG + V_PROFILE_DRAG_SIN2 * s * s;
    const double induced = oapiGetInducedDrag(*cl, INDUCED_ASPECT, V_INDUCED_EFFICIENCY);
    *cd = wave_drag(M) + (induced + profile);
}

void HLiftCoeff(VESSEL*, double beta, double M, double, void*, double* cl, double* cm, double* cd) {
    const double a = within_table(H_ANGLE, beta);
    *cl = interpolate(H_ANGLE, H_LIFT, a);
    *cm = 0.0;
    const double induced = oapiGetInducedDrag(*cl, INDUCED_ASPECT, H_INDUCED_EFFICIENCY);
    *cd = wave_drag(M) + (induced + PROFILE_DRAG);
}
