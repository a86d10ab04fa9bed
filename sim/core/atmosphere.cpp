#include "sim/core/atmosphere.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vek2sim {

namespace {

// ---- The US Standard Atmosphere 1976 (NOAA-S/T 76-1562) ----
//
// Below 86 km it is worked out from its defining constants: the air in hydrostatic balance, an
// ideal gas of constant molecular weight M0, its molecular-scale temperature TM falling or
// rising linearly with the geopotential height H = r0 h / (r0 + h) in seven layers. In a layer
// of lapse rate L from H_b, T_b, p_b:
//   L = 0:  p = p_b exp(-g0 M0 (H - H_b) / (R* T_b))
//   L != 0: TM = T_b + L (H - H_b),  p = p_b (T_b / TM)^(g0 M0 / (R* L))
// and the density is p M0 / (R* TM), the speed of sound sqrt(gamma R* TM / M0). The kinetic
// temperature is TM times M / M0, which is 1 up to 80 km and falls to 0.999579 at 86 km as the
// oxygen molecules begin to split; that ratio is taken as falling linearly between (the standard
// tabulates it in steps of half a kilometre: the line departs from it by less than the whole
// fall of 4.2e-4, under 0.08 K). Density, pressure and the speed of sound do not depend on it.
constexpr double G0 = 9.80665;            // m/s^2
constexpr double R_STAR = 8314.32;        // J/(kmol K), the gas constant of the standard
constexpr double M0 = 28.9644;            // kg/kmol, the sea-level molecular weight of air
constexpr double R0 = 6356766;            // m, the Earth's radius for the geopotential height
constexpr double GMR = G0 * M0 / R_STAR;  // K/m, 0.0341632
constexpr double AIR_GAMMA = 1.4;
// The air's viscosity by Sutherland's law, mu = BETA T^1.5 / (T + S), Pa s.
constexpr double AIR_BETA = 1.458e-6;             // kg/(s m K^0.5)
constexpr double AIR_S = 110.4;                   // K
constexpr double SEA_LEVEL_TEMPERATURE = 288.15;  // K
constexpr double SEA_LEVEL_PRESSURE = 101325;     // Pa
// The layers: geopotential height of the base, m, and the lapse rate of TM, K/m.
struct LayerRow {
    double base, lapse;
};
constexpr LayerRow LAYER_ROWS[] = {
    {0, -6.5e-3}, {11000, 0},       {20000, 1.0e-3},  {32000, 2.8e-3},
    {47000, 0},   {51000, -2.8e-3}, {71000, -2.0e-3},
};
constexpr int LAYERS = static_cast<int>(std::size(LAYER_ROWS));
// The layers end at 84,852 m geopotential, 86 km geometric; below sea level the first layer goes
// on down to -5 km, as the standard's own table does, and the air of -5 km holds deeper still.
constexpr double US1976_FIT_BASE = 86000;  // m, geometric
constexpr double US1976_LOWEST = -5000;    // m, geometric
constexpr double M_RATIO_FROM = 80000;     // m, geometric: where M / M0 begins to fall
constexpr double M_RATIO_AT_TOP = 0.999579;

// Above 86 km the standard's air is no longer one mixed gas in balance (its molecular weight
// falls from 28.95 to 3.94 by 1,000 km, its temperature climbs toward 1,000 K), so the model
// follows the standard's table (Table I there) instead: the logarithms of pressure and density
// linear in the geometric height between its rows (an exponential fall in each stretch), the
// temperature linear. The row of 86 km is the one that the layers below give, so the air is
// continuous there. Above 1,000 km the air falls on with the scale height of the last stretch,
// its temperature and molecular weight those of 1,000 km, down to 0 far out. The speed of sound
// there is sqrt(gamma p / rho) and the viscosity Sutherland's, both outside what the standard
// defines above 86 km, and of no weight in air so thin.
struct TableRow {
    double height, temperature, pressure, density;  // km, K, Pa, kg/m^3
};
constexpr TableRow TABLE_ROWS[] = {
    // km, K, Pa, kg/m^3
    {90, 186.87, 1.8359e-1, 3.416e-6},    {95, 188.42, 7.5966e-2, 1.393e-6},
    {100, 195.08, 3.2011e-2, 5.604e-7},   {110, 240.00, 7.1042e-3, 9.708e-8},
    {120, 360.00, 2.5382e-3, 2.222e-8},   {130, 469.27, 1.2505e-3, 8.152e-9},
    {140, 559.63, 7.2028e-4, 3.831e-9},   {150, 634.39, 4.5422e-4, 2.076e-9},
    {160, 696.29, 3.0395e-4, 1.233e-9},   {180, 790.07, 1.5271e-4, 5.194e-10},
    {200, 854.56, 8.4736e-5, 2.541e-10},  {250, 941.33, 2.4767e-5, 6.073e-11},
    {300, 976.01, 8.7704e-6, 1.916e-11},  {350, 990.06, 3.4498e-6, 7.014e-12},
    {400, 995.83, 1.4518e-6, 2.803e-12},  {450, 998.22, 6.4468e-7, 1.184e-12},
    {500, 999.24, 3.0236e-7, 5.215e-13},  {600, 999.85, 8.2130e-8, 1.137e-13},
    {700, 999.97, 3.1908e-8, 3.070e-14},  {800, 999.99, 1.7036e-8, 1.136e-14},
    {900, 1000.00, 1.0873e-8, 5.759e-15}, {1000, 1000.00, 7.5138e-9, 3.561e-15},
};
constexpr int POINTS = static_cast<int>(std::size(TABLE_ROWS)) + 1;  // with the 86 km one

// A layer with the temperature and pressure at its base and what its formula needs.
struct Layer {
    double base, lapse, temperature, pressure;
    double power;  // L != 0: g0 M0 / (R* L); L = 0: -g0 M0 / (R* T_b), per metre
};

// A point of the fit above 86 km: geometric height (m), temperature, the logarithms of
// pressure and density, and their slopes and the temperature's up to the next point (per m),
// which is `span` metres up (0 for the last: above it the temperature and p / rho hold).
struct Point {
    double height, temperature, log_pressure, log_density;
    double temperature_slope = 0, log_pressure_slope = 0, log_density_slope = 0, span = 0;
};

struct Us1976 {
    Layer layers[LAYERS];
    double heights[POINTS];  // of the points, for the search
    Point points[POINTS];
};

// The molecular-scale temperature (K) and pressure (Pa) of the layers at geometric `height`
// (below 86 km).
void layered(const Us1976& us, double height, double& tm, double& pressure) {
    height = std::max(height, US1976_LOWEST);
    const double h = R0 * height / (R0 + height);
    int i = 0;
    while (i + 1 < LAYERS && h >= us.layers[i + 1].base) ++i;
    const Layer& l = us.layers[i];
    if (l.lapse == 0) {
        tm = l.temperature;
        pressure = l.pressure * std::exp(l.power * (h - l.base));
    } else {
        tm = l.temperature + l.lapse * (h - l.base);
        pressure = l.pressure * std::pow(l.temperature / tm, l.power);
    }
}

Us1976 make_us1976() {
    Us1976 us{};
    double t = SEA_LEVEL_TEMPERATURE, p = SEA_LEVEL_PRESSURE;
    for (int i = 0; i < LAYERS; ++i) {
        const LayerRow& row = LAYER_ROWS[i];
        Layer& l = us.layers[i];
        l = {row.base, row.lapse, t, p, row.lapse == 0 ? -GMR / t : GMR / row.lapse};
        if (i + 1 < LAYERS) {
            const double top = LAYER_ROWS[i + 1].base;
            if (l.lapse == 0) {
                p *= std::exp(l.power * (top - l.base));
            } else {
                const double t_top = t + l.lapse * (top - l.base);
                p *= std::pow(t / t_top, l.power);
                t = t_top;
            }
        }
    }
    double tm = 0, p86 = 0;
    layered(us, US1976_FIT_BASE, tm, p86);
    us.points[0] = {US1976_FIT_BASE, tm * M_RATIO_AT_TOP, std::log(p86),
                    std::log(p86 * M0 / (R_STAR * tm))};
    for (int i = 1; i < POINTS; ++i) {
        const TableRow& row = TABLE_ROWS[i - 1];
        us.points[i] = {row.height * 1000, row.temperature, std::log(row.pressure),
                        std::log(row.density)};
    }
    for (int i = 0; i + 1 < POINTS; ++i) {
        Point& a = us.points[i];
        const Point& b = us.points[i + 1];
        const double dz = b.height - a.height;
        a.span = dz;
        a.temperature_slope = (b.temperature - a.temperature) / dz;
        a.log_pressure_slope = (b.log_pressure - a.log_pressure) / dz;
        a.log_density_slope = (b.log_density - a.log_density) / dz;
    }
    // Above the last: isothermal, of one molecular weight, falling with the density's last slope.
    Point& last = us.points[POINTS - 1];
    last.temperature_slope = 0;
    last.log_pressure_slope = last.log_density_slope = us.points[POINTS - 2].log_density_slope;
    for (int i = 0; i < POINTS; ++i) us.heights[i] = us.points[i].height;
    return us;
}

// Made as the library loads (nothing reads the air before main), so that no call pays for a
// guard of its own.
const Us1976 US1976_AIR = make_us1976();

// The point of the fit that begins the stretch holding `height` (86 km or more).
const Point& stretch(const Us1976& us, double height) {
    const double* above = std::upper_bound(us.heights, us.heights + POINTS, height);
    return us.points[std::max<std::ptrdiff_t>(above - us.heights - 1, 0)];
}

double sutherland_air(double t) {
    return AIR_BETA * t * std::sqrt(t) / (t + AIR_S);
}

// ---- Mars: the NASA Glenn Research Center's "Mars atmosphere model, metric units" ----
//
// Curve fits to the measurements of the Mars Global Surveyor, h in metres above the datum:
//   h < 7,000 m:  T = -31 - 0.000998 h  (deg C);  from 7,000 m:  T = -23.4 - 0.00222 h
//   p = 0.699 exp(-0.00009 h) kPa;  rho = p / (0.1921 (T + 273.1))
// The two lines of the temperature do not meet: at 7 km it steps down by 0.95 K, and the density
// up by 0.4 %, as in the model. Its second line would pass 0 K near 112 km: the temperature is
// held at 100 K from some 67 km up (about the coldest that the measured entry profiles of the
// mesosphere show), and the density falls on with the pressure. Below the datum the formulas go
// on down to -10 km, below the deepest of Hellas Planitia (some 8 km), and hold there.
constexpr double MARS_KNEE = 7000;      // m
constexpr double MARS_COLDEST = 100;    // K
constexpr double MARS_LOWEST = -10000;  // m
constexpr double MARS_PRESSURE = 699;   // Pa at the datum
constexpr double MARS_DECAY = 0.00009;  // per m: a scale height of 11.1 km
constexpr double MARS_R = 192.1;        // J/(kg K), the model's gas constant (0.1921 kJ/(kg K))
constexpr double MARS_KELVIN = 273.1;   // the model's 0 deg C
// Carbon dioxide: the ratio of its specific heats, 1.289 at 300 K (Cengel and Boles,
// Thermodynamics, Table A-2), and its viscosity by Sutherland's law, mu0 (T / T0)^1.5 (T0 + S) /
// (T + S) with mu0 = 1.370e-5 Pa s at T0 = 273 K and S = 222 K (F. M. White, Viscous Fluid Flow,
// Table 1-2).
constexpr double CO2_GAMMA = 1.29;
constexpr double CO2_MU0 = 1.370e-5;  // Pa s
constexpr double CO2_T0 = 273;        // K
constexpr double CO2_S = 222;         // K

void mars_temperature_pressure(double height, double& t, double& p) {
    height = std::max(height, MARS_LOWEST);
    const double celsius = height < MARS_KNEE ? -31 - 0.000998 * height : -23.4 - 0.00222 * height;
    t = std::max(celsius + MARS_KELVIN, MARS_COLDEST);
    p = MARS_PRESSURE * std::exp(-MARS_DECAY * height);
}

// ---- The exponential air: the density falling by e every scale height from the surface ----
constexpr double EXPONENTIAL_VISCOSITY = 1.8e-5;  // Pa s, air at 15 C

double exponential_density(const Atmosphere& air, double height) {
    if (!(air.density > 0) || !(air.scale_height > 0)) return 0;
    return air.density * std::exp(-std::max(height, 0.0) / air.scale_height);
}

}  // namespace

AirState us1976_air(double height) {
    const Us1976& us = US1976_AIR;
    AirState air;
    if (!(height >= US1976_FIT_BASE)) {
        double tm = 0;
        layered(us, height, tm, air.pressure);
        const double ratio = height <= M_RATIO_FROM
                                 ? 1.0
                                 : 1 - (1 - M_RATIO_AT_TOP) * (height - M_RATIO_FROM) /
                                           (US1976_FIT_BASE - M_RATIO_FROM);
        air.temperature = tm * ratio;
        air.density = air.pressure * M0 / (R_STAR * tm);
        air.sound_speed = std::sqrt(AIR_GAMMA * R_STAR * tm / M0);
    } else {
        const Point& a = stretch(us, height);
        const double dz = height - a.height, within = std::min(dz, a.span);
        air.temperature = a.temperature + a.temperature_slope * within;
        air.density = std::exp(a.log_density + a.log_density_slope * dz);
        air.pressure = std::exp(a.log_pressure + a.log_pressure_slope * dz);
        // p / rho from the logarithms, so that it stays finite where both have fallen to 0.
        const double log_ratio =
            a.log_pressure - a.log_density + (a.log_pressure_slope - a.log_density_slope) * within;
        air.sound_speed = std::sqrt(AIR_GAMMA * std::exp(log_ratio));
    }
    air.viscosity = sutherland_air(air.temperature);
    return air;
}

double us1976_density(double height) {
    const Us1976& us = US1976_AIR;
    if (!(height >= US1976_FIT_BASE)) {
        double tm = 0, p = 0;
        layered(us, height, tm, p);
        return p * M0 / (R_STAR * tm);
    }
    const Point& a = stretch(us, height);
    return std::exp(a.log_density + a.log_density_slope * (height - a.height));
}

AirState mars_air(double height) {
    AirState air;
    mars_temperature_pressure(height, air.temperature, air.pressure);
    air.density = air.pressure / (MARS_R * air.temperature);
    air.sound_speed = std::sqrt(CO2_GAMMA * MARS_R * air.temperature);
    const double t = air.temperature;
    air.viscosity = CO2_MU0 * std::pow(t / CO2_T0, 1.5) * (CO2_T0 + CO2_S) / (t + CO2_S);
    return air;
}

double mars_density(double height) {
    double t = 0, p = 0;
    mars_temperature_pressure(height, t, p);
    return p / (MARS_R * t);
}

AirState air_at(const Body& body, double height) {
    switch (body.air.model) {
        case AirModel::NONE:
            return {};
        case AirModel::EXPONENTIAL: {
            AirState air;
            air.density = exponential_density(body.air, height);
            if (air.density > 0) {
                air.sound_speed = body.air.sound_speed;
                air.viscosity = EXPONENTIAL_VISCOSITY;
            }
            return air;
        }
        case AirModel::US1976:
            return us1976_air(height);
        case AirModel::MARS:
            return mars_air(height);
    }
    return {};
}

double air_density(const Body& body, double height) {
    switch (body.air.model) {
        case AirModel::NONE:
            return 0;
        case AirModel::EXPONENTIAL:
            return exponential_density(body.air, height);
        case AirModel::US1976:
            return us1976_density(height);
        case AirModel::MARS:
            return mars_density(height);
    }
    return 0;
}

}  // namespace vek2sim
