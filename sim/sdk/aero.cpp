// The simulator's drag estimates that airfoil coefficient functions add to their profile drag.
#include <algorithm>
#include <numbers>

#include "host/sdk.h"

// Induced drag of a finite wing: cd_i = cl^2 / (pi * A * e), the classical lifting-line result.
// A wing with no span (A * e of 0 or less, or not a number) is given no induced drag rather than
// a division by zero.
double oapiGetInducedDrag(double cl, double A, double e) {
    const double span_factor = A * e;
    if (!(span_factor > 0)) return 0.0;
    return cl * cl / (std::numbers::pi * span_factor);
}

// Wave drag over the Mach number M, a coefficient from 0 to cmax:
//   M <= M1        0                       (subsonic: no shock)
//   M1 < M < M2    cmax * (3t^2 - 2t^3),   t = (M - M1) / (M2 - M1)
//                  a smooth step: it leaves 0 and reaches cmax with zero slope
//   M2 <= M <= M3  cmax                    (transonic drag peak)
//   M > M3         cmax * M3 / M           (supersonic fall, the high-Mach form of the
//                                           1 / sqrt(M^2 - 1) thin-airfoil law, continuous at M3)
// Parameters out of order still give a value within 0 to cmax: with M2 <= M1 the rise is a step
// at M1. A Mach number or cmax of 0 or less gives 0, as does a Mach number, M1 or cmax that is not
// a number.
double oapiGetWaveDrag(double M, double M1, double M2, double M3, double cmax) {
    if (!(cmax > 0) || !(M > 0) || !(M > M1)) return 0.0;
    if (M < M2) {
        const double t = (M - M1) / (M2 - M1);
        return cmax * t * t * (3.0 - 2.0 * t);
    }
    if (M <= M3) return cmax;
    const double fall = M3 / M;
    if (!(fall > 0)) return 0.0;
    return cmax * std::min(fall, 1.0);
}
