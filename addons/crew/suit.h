// The suit's controls: a crew member outside walks and turns on her feet while she stands, and
// rises, hovers and comes down on the small jets of her suit's pack. Keys for the vessel that
// has the focus choose what she does; every step carries it out (UMmu::clbkPreStep).
//
// Walking is a controlled pace, not a push. While the simulator has her landed, each step moves
// her landed place WALK_SPEED x dt along her heading and turns the heading by TURN_RATE x dt:
// her feet hold the ground, so she walks at her pace whatever the ground's friction is, and she
// stays on her touchdown points throughout. A push would have to beat the friction that holds
// her (0.6 of her weight, 165 N for a member of 74 kg in her suit) before she moved at all, then
// balance its sliding part against a speed over the turning ground that the vessel interface
// does not show. Off the ground her legs do nothing: leaving the ground stops her walk and turn.
//
// The jets hold a vertical speed: up at JET_CLIMB, 0 (hover) or down at JET_SINK, through a
// regulator on the vertical speed (below). Their thrust is JET_THRUST_FACTOR times her weight
// on the Moon with a full tank, so on the Moon they lift her at half the Moon's gravity; on the
// Earth or Mars they cannot hold her up.
#pragma once

#include "host/keys.h"

namespace ummu {

/// Walking pace, forward and back, m/s: a person's comfortable pace.
constexpr double WALK_SPEED = 1.4;
/// Rate of a turn on the spot or while walking, rad/s: 45 degrees a second.
constexpr double TURN_RATE = 45.0 * 3.14159265358979323846 / 180.0;

/// The Moon's surface gravity, m/s^2 (GM 4.9048695e12 m^3/s^2 over (1737.4 km)^2 = 1.6249): the
/// weight that the jets are sized for and the hover level the regulator starts from.
constexpr double MOON_GRAVITY = 1.625;
/// The jets' thrust over her weight on the Moon (member, suit and full tank).
constexpr double JET_THRUST_FACTOR = 1.5;
/// The jets' tank, kg of hydrazine, and their specific impulse, m/s (a monopropellant thruster
/// gives about 225 s). A member of 74 kg in a suit of 80 kg weighs 169 kg with it: the jets give
/// 1.5 x 1.625 x 169 = 411.9 N and burn 411.9 / 2200 = 0.187 kg/s at full thrust, which empties
/// the tank in 80 s; hovering on the Moon burns her weight's worth, m g / 2200, and by the
/// rocket equation lasts 2200 / 1.625 x ln(169 / 154) = 126 s, some two minutes.
constexpr double JET_TANK = 15.0;
constexpr double JET_ISP = 2200.0;
/// Vertical speeds that the jets hold rising and coming down, m/s: a step off a stool.
constexpr double JET_CLIMB = 1.0;
constexpr double JET_SINK = 1.0;
/// The regulator closes a gap in the vertical speed in about this many seconds.
constexpr double JET_RESPONSE = 1.0;

/// What the jets do.
enum class Jets { OFF = 0, RISE = 1, HOVER = 2, DOWN = 3 };

/// What a key asks of the suit.
enum class SuitAction { WALK_ON, WALK_BACK, TURN_LEFT, TURN_RIGHT, STOP, RISE, HOVER, DOWN };

/// A key of the suit: its code, its name and what it does, for the keys' help and the handler.
struct SuitKey {
    unsigned key;
    const char* name;
    SuitAction action;
    const char* what;
};

// clang-format off
constexpr SuitKey SUIT_KEYS[] = {
    {OAPI_KEY_W, "W", SuitAction::WALK_ON,    "walk: back > stand > forward"},
    {OAPI_KEY_S, "S", SuitAction::WALK_BACK,  "walk: forward > stand > back"},
    {OAPI_KEY_A, "A", SuitAction::TURN_LEFT,  "turn: right > stop > left"},
    {OAPI_KEY_D, "D", SuitAction::TURN_RIGHT, "turn: left > stop > right"},
    {OAPI_KEY_X, "X", SuitAction::STOP,       "stand still: no walk, no turn"},
    {OAPI_KEY_R, "R", SuitAction::RISE,       "jets: rise at 1 m/s"},
    {OAPI_KEY_H, "H", SuitAction::HOVER,      "jets: hover, holding the height"},
    {OAPI_KEY_F, "F", SuitAction::DOWN,       "jets: come down at 1 m/s, off once she stands"},
};
// clang-format on

/// The suit key of a key code, or null.
const SuitKey* suit_key(unsigned key);
/// The name of the key that asks for `action` ("F").
const char* key_name(SuitAction action);

/// What the member has been told to do.
struct Controls {
    int walk = 0;  ///< 1 forward, 0 standing, -1 back
    int turn = 0;  ///< 1 right (the heading grows), 0 none, -1 left
    Jets jets = Jets::OFF;
};

/// Carries out a key's action. Walking and turning keys act only while she stands (`standing`);
/// each moves its setting one step toward its end (W from back to standing, then forward).
void apply(Controls& c, SuitAction action, bool standing);

/// A place on the ground: longitude, latitude (radians) and heading (radians from north toward
/// east), as a landed vessel's status gives them.
struct GroundPlace {
    double lon = 0, lat = 0, heading = 0;
};

/// Where a walk of `distance` metres (negative: backward) along the ground of radius `radius`
/// ends while the heading turns by `turn` radians: along the great circle of the mean heading,
/// arriving with that circle's heading there plus the second half of the turn. A radius of 0 or
/// less moves nothing and only turns.
GroundPlace walk_step(const GroundPlace& from, double radius, double distance, double turn);

/// The vertical speed that a jets setting holds, m/s (up positive); 0 for OFF.
double held_vertical_speed(Jets jets);

/// The regulator of the jets' level. Its level is the hover level on the Moon for the mass, plus
/// what closes the gap to the held speed in JET_RESPONSE, plus a trim that gathers what the
/// Moon's figure misses (another body's gravity) and brings the gap to 0 without overshoot.
struct JetRegulator {
    double trim = 0;  ///< level, gathered from the gap

    /// The level (0 to 1) for the step of `dt` seconds: `target` and `vs` the held and the
    /// present vertical speed (m/s), `mass` kg, `max_thrust` N.
    double level(double target, double vs, double mass, double max_thrust, double dt);
};

}  // namespace ummu
