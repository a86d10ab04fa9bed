// The coefficient functions of the vessel's two airfoils, in the form the simulator calls back
// (AirfoilCoeffFuncEx). Both are pure: they use neither the vessel, the Reynolds number nor the
// context, and keep no state.
#pragma once

#include "host/types.h"

/// Vertical airfoil at angle of attack `aoa` (radians, -pi to pi) and Mach `M`: lift `*cl` from
/// the lift table, moment `*cm` (always 0), drag `*cd` = wave + induced + 0.015 + 0.4 sin^2(aoa).
void VLiftCoeff(VESSEL* v, double aoa, double M, double Re, void* context, double* cl, double* cm,
                double* cd);

/// Horizontal airfoil at flow angle `beta` in the horizontal plane (radians, -pi to pi) and Mach
/// `M`: side-force `*cl` from the lift table, moment `*cm` 0, drag `*cd` = wave + induced + 0.015.
void HLiftCoeff(VESSEL* v, double beta, double M, double Re, void* context, double* cl, double* cm,
                double* cd);
