// The bodies' air against its published tables and the closed forms of its models: the US
// Standard Atmosphere 1976, the NASA Glenn Research Center's Mars model, the exponential air.
#include "sim/core/atmosphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sim/core/bodies.h"

namespace {

using vek2sim::AirModel;
using vek2sim::AirState;
using vek2sim::Body;

Body body_of(AirModel model) {
    Body b;
    b.name = "B";
    b.radius = 6371e3;
    b.gm = 3.986004418e14;
    b.air.model = model;
    return b;
}

// Each figure of `air` within `relative` of the expected one; an expected 0 is not checked.
void expect_air(const AirState& air, const AirState& want, double relative,
                const std::string& where) {
    const struct {
        const char* name;
        double got, want;
    } figures[] = {{"temperature", air.temperature, want.temperature},
                   {"pressure", air.pressure, want.pressure},
                   {"density", air.density, want.density},
                   {"sound speed", air.sound_speed, want.sound_speed},
                   {"viscosity", air.viscosity, want.viscosity}};
    for (const auto& f : figures) {
        if (f.want != 0) {
            EXPECT_NEAR(f.got, f.want, relative * f.want) << f.name << " at " << where;
        }
    }
}

// The US Standard Atmosphere 1976 (NOAA-S/T 76-1562), Table I, at geometric heights: kinetic
// temperature (K), pressure (Pa), density (kg/m^3), speed of sound (m/s), viscosity (Pa s); 0
// where the row is not checked. Its figures have five or six digits, so within 1e-4 (the
// temperature, of six digits, within 5e-6). 11 km lies just below the first layer's top
// (11,019 m geometric), 47 to 51 km geopotential is the isothermal 270.65 K; at 86 km the
// kinetic temperature is the molecular-scale 186.946 K times M / M0 = 0.999579.
struct Row {
    double height;
    AirState air;
};
const Row US1976_TABLE[] = {
    {-5000, {320.676, 1.7776e5, 1.9311, 0, 0}},
    {0, {288.150, 1.01325e5, 1.2250, 340.29, 1.7894e-5}},
    {5000, {255.676, 5.4048e4, 7.3643e-1, 320.55, 1.6282e-5}},
    {10000, {223.252, 2.6500e4, 4.1351e-1, 299.53, 1.4577e-5}},
    {11000, {216.774, 2.2700e4, 3.6480e-1, 0, 0}},
    {20000, {216.650, 5.5293e3, 8.8910e-2, 295.07, 1.4216e-5}},
    {30000, {226.509, 1.1970e3, 1.8410e-2, 301.71, 1.4753e-5}},
    {32000, {228.490, 8.8906e2, 1.3555e-2, 0, 0}},
    {40000, {250.350, 2.8714e2, 3.9957e-3, 317.19, 1.6009e-5}},
    {50000, {270.650, 7.9779e1, 1.0269e-3, 329.80, 1.7037e-5}},
    {60000, {247.021, 2.1958e1, 3.0968e-4, 315.07, 1.5837e-5}},
    {70000, {219.585, 5.2209e0, 8.2829e-5, 297.06, 1.4377e-5}},
    {80000, {198.639, 1.0524e0, 1.8458e-5, 282.54, 1.3208e-5}},
    {86000, {186.867, 3.7338e-1, 6.958e-6, 274.10, 0}},
    // Above 86 km, where the model follows the table.
    {100e3, {195.08, 3.2011e-2, 5.604e-7, 0, 0}},
    {200e3, {854.56, 8.4736e-5, 2.541e-10, 0, 0}},
    {400e3, {995.83, 1.4518e-6, 2.803e-12, 0, 0}},
    {1000e3, {1000.0, 7.5138e-9, 3.561e-15, 0, 0}},
};

TEST(Us1976, GivesTheStandardsTable) {
    const Body earth = body_of(AirModel::US1976);
    for (const Row& row : US1976_TABLE) {
        const AirState air = vek2sim::air_at(earth, row.height);
        const std::string where = std::to_string(row.height) + " m";
        expect_air(air,
                   {0, row.air.pressure, row.air.density, row.air.sound_speed, row.air.viscosity},
                   1e-4, where);
        EXPECT_NEAR(air.temperature, row.air.temperature, 5e-6 * row.air.temperature) << where;
        EXPECT_DOUBLE_EQ(vek2sim::air_density(earth, row.height), air.density) << where;
    }
}

// The layers' bases (the standard's Table 4): geopotential height H (m), molecular-scale
// temperature (K) and pressure (Pa), at the geometric height z = r0 H / (r0 - H), r0 =
// 6,356,766 m. There the air is the base's, and a millimetre below and above it is the same to
// 1e-6 in every figure: no step from one layer to the next.
TEST(Us1976, TheLayersMeetAtTheirBases) {
    const struct {
        double geopotential, temperature, pressure;
    } bases[] = {{11000, 216.65, 22632.06},  {20000, 216.65, 5474.889}, {32000, 228.65, 868.0187},
                 {47000, 270.65, 110.9063},  {51000, 270.65, 66.93887}, {71000, 214.65, 3.956420},
                 {84852, 186.946, 0.3733836}};
    const double r0 = 6356766;
    for (const auto& b : bases) {
        const double z = r0 * b.geopotential / (r0 - b.geopotential);
        const std::string where = std::to_string(b.geopotential) + " m geopotential";
        const AirState at = vek2sim::us1976_air(z);
        EXPECT_NEAR(at.pressure, b.pressure, 1e-6 * b.pressure) << where;
        // Up to 80 km the kinetic temperature is the molecular-scale one.
        if (z < 80e3) {
            EXPECT_NEAR(at.temperature, b.temperature, 1e-6 * b.temperature) << where;
        }
        expect_air(vek2sim::us1976_air(z - 1e-3), at, 1e-6, where + ", below");
        expect_air(vek2sim::us1976_air(z + 1e-3), at, 1e-6, where + ", above");
    }
    // Where the table takes over from the layers, 86 km.
    const AirState at = vek2sim::us1976_air(86000);
    expect_air(vek2sim::us1976_air(86000 - 1e-3), at, 1e-6, "86 km, below");
    expect_air(vek2sim::us1976_air(86000 + 1e-3), at, 1e-6, "86 km, above");
}

TEST(Us1976, TheAirThinsOutToNothingFarOut) {
    // Falling all the way up, the fast density the same as the whole state's.
    double last = INFINITY;
    for (double h = 0; h <= 2000e3; h += 250) {
        const double rho = vek2sim::us1976_density(h);
        ASSERT_LT(rho, last) << h << " m";
        ASSERT_DOUBLE_EQ(rho, vek2sim::us1976_air(h).density) << h << " m";
        last = rho;
    }
    // Far out both density and pressure are 0 and the speed of sound stays that of 1,000 km's
    // air, sqrt(1.4 p / rho) = sqrt(1.4 x 7.5138e-9 / 3.561e-15) = 1,718.7 m/s.
    for (double h : {1e9, 1e300, double(INFINITY)}) {
        const AirState air = vek2sim::us1976_air(h);
        EXPECT_EQ(air.density, 0.0) << h;
        EXPECT_EQ(air.pressure, 0.0) << h;
        EXPECT_EQ(vek2sim::us1976_density(h), 0.0) << h;
        EXPECT_NEAR(air.sound_speed, 1718.7, 0.1) << h;
        EXPECT_NEAR(air.temperature, 1000, 1e-9) << h;
    }
}

TEST(Us1976, DeepBelowSeaLevelTheAirOfMinusFiveKilometresHolds) {
    const AirState floor = vek2sim::us1976_air(-5000);
    for (double h : {-5000.001, -8000.0, -6371e3}) {
        expect_air(vek2sim::us1976_air(h), floor, 1e-12, std::to_string(h) + " m");
        EXPECT_DOUBLE_EQ(vek2sim::us1976_density(h), floor.density) << h;
    }
}

// The NASA Glenn Research Center's Mars model by hand: T = -31 - 0.000998 h deg C below 7 km,
// -23.4 - 0.00222 h from there, held at 100 K; p = 699 exp(-0.00009 h) Pa; rho = p / (192.1 T)
// with T in K (deg C + 273.1); sound sqrt(1.29 x 192.1 T); CO2's viscosity 1.370e-5 (T / 273)^1.5
// x (273 + 222) / (T + 222) Pa s. Below -10 km the air of -10 km.
AirState mars(double t, double height) {
    const double held = std::fmax(height, -10000);
    const double p = 699 * std::exp(-0.00009 * held);
    return {t, p, p / (192.1 * t), std::sqrt(1.29 * 192.1 * t),
            1.370e-5 * std::pow(t / 273, 1.5) * (273 + 222) / (t + 222)};
}

TEST(MarsAir, FollowsTheGlennModel) {
    const Body mars_body = body_of(AirModel::MARS);
    const struct {
        double height;
        AirState air;
    } cases[] = {
        {0, mars(-31 + 273.1, 0)},                                   // 242.1 K, 0.015030 kg/m^3
        {6999.99, mars(-31 - 0.000998 * 6999.99 + 273.1, 6999.99)},  // 235.114 K
        {7000, mars(-23.4 - 0.00222 * 7000 + 273.1, 7000)},          // 234.16 K: the model's step
        {20e3, mars(-23.4 - 0.00222 * 20e3 + 273.1, 20e3)},          // 205.3 K, 115.54 Pa
        {100e3, mars(100, 100e3)},  // the formula's 27.7 K held at 100 K: 4.4906e-6 kg/m^3
        {-10e3, mars(-31 + 9.98 + 273.1, -10e3)},  // 252.08 K, 1,719.3 Pa
        {-12e3, mars(-31 + 9.98 + 273.1, -12e3)},  // held at -10 km's
    };
    for (const auto& c : cases) {
        const std::string where = std::to_string(c.height) + " m";
        expect_air(vek2sim::air_at(mars_body, c.height), c.air, 1e-12, where);
        EXPECT_NEAR(vek2sim::air_density(mars_body, c.height), c.air.density, 1e-12 * c.air.density)
            << where;
    }
    EXPECT_EQ(vek2sim::mars_density(1e9), 0.0);
}

TEST(ExponentialAir, FallsByEEveryScaleHeightAboveTheSurface) {
    Body b = body_of(AirModel::EXPONENTIAL);
    b.air.density = 1.225;
    b.air.scale_height = 8500;
    b.air.sound_speed = 340.3;
    // 1.225 kg/m^3 at the surface and below it, 1.225 / e one scale height up; sound and
    // viscosity (air at 15 C) the same throughout; no temperature or pressure.
    const struct {
        double height, density;
    } cases[] = {
        {-100, 1.225}, {0, 1.225}, {8500, 1.225 / std::exp(1.0)}, {17000, 1.225 / std::exp(2.0)}};
    for (const auto& c : cases) {
        const AirState air = vek2sim::air_at(b, c.height);
        EXPECT_NEAR(air.density, c.density, 1e-12) << c.height;
        EXPECT_EQ(vek2sim::air_density(b, c.height), air.density) << c.height;
        EXPECT_EQ(air.sound_speed, 340.3);
        EXPECT_EQ(air.viscosity, 1.8e-5);
        EXPECT_EQ(air.temperature, 0.0);
    }
}

TEST(NoAir, IsNothingAtAnyHeight) {
    const Body moon = body_of(AirModel::NONE);
    for (double h : {-1e3, 0.0, 1e3}) {
        const AirState air = vek2sim::air_at(moon, h);
        EXPECT_EQ(air.density + air.pressure + air.temperature + air.sound_speed + air.viscosity,
                  0.0);
        EXPECT_EQ(vek2sim::air_density(moon, h), 0.0);
    }
}

}  // namespace
