// VEK2's class set-up: the whole physical definition handed to the simulator, kept as tables of
// rows in the order of the calls that use them. The code below the tables has no values of its own.
#include "flight/class_caps.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <type_traits>

#include "flight/airfoils.h"
#include "flight/exhaust.h"
#include "host/oapi.h"

namespace flight {
namespace {

// --- Physical parameters --------------------------------------------------------------------

// One field per set-up call, in call order.
struct PhysicalParameters {
    double size;                            // SetSize, m
    double empty_mass;                      // SetEmptyMass, kg; the crew's weight comes on top
    VECTOR3 pmi;                            // SetPMI, m^2
    double cw_z_pos, cw_z_neg, cw_x, cw_y;  // SetCW: forward, backward, lateral, vertical
    VECTOR3 cross_sections;                 // SetCrossSections, m^2
    double friction_lng, friction_lat;      // SetSurfaceFrictionCoeff
    VECTOR3 rot_drag;                       // SetRotDrag
    double wing_aspect;                     // SetWingAspect
    double wing_effectiveness;              // SetWingEffectiveness
    VECTOR3 touchdown[3];                   // SetTouchdownPoints, m
    VECTOR3 camera_offset;                  // SetCameraOffset, m
    bool transponder;                       // EnableTransponder
};

// clang-format off
constexpr PhysicalParameters PHYSICAL = {
    .size = 52.0,
    .empty_mass = 100.0,
    .pmi = _V(743.84, 872.38, 148.19),
    .cw_z_pos = 0.09, .cw_z_neg = 0.09, .cw_x = 2.0, .cw_y = 1.4,
    .cross_sections = _V(710.54, 2159.34, 207.95),
    .friction_lng = 0.0005, .friction_lat = 0.0005,
    .rot_drag = _V(0.1, 0.13, 0.04),
    .wing_aspect = 0.7,
    .wing_effectiveness = 2.5,
    .touchdown = {_V(0, -13.2843, 10), _V(-1.6, -13.2843, -10), _V(1.6, -13.2843, -10)},
    .camera_offset = _V(0, 0, 45.532),
    .transponder = true,
};
// clang-format on

// --- Meshes ---------------------------------------------------------------------------------

struct MeshRow {
    const char* mesh;
    UINT visibility;
    unsigned Vek2Handles::*member;  // where the index that AddMesh returns is kept; null: not kept
};

// Added in this order they get the indices 0, 1, 2. The pad meshes stay hidden until the step
// update shows one of them by the engines-armed switch.
// clang-format off
constexpr MeshRow MESHES[] = {
    {"VEK2E",        MESHVIS_ALWAYS, nullptr},  // the main mesh, index 0
    {"VEK2DPADSON",  MESHVIS_NEVER,  &Vek2Handles::mesh_pads_on},
    {"VEK2DPADSOFF", MESHVIS_NEVER,  &Vek2Handles::mesh_pads_off},
};
// clang-format on

// --- Propellant -----------------------------------------------------------------------------

struct TankRow {
    double max_mass;  // kg
    double mass;      // kg; -1 fills the tank
    double efficiency;
};

constexpr TankRow MAIN_TANK = {60000, -1, 1.0};

// --- Exhaust --------------------------------------------------------------------------------

constexpr const char* EXHAUST_TEXTURE = "Exhaust_ZurOZU";

// Module-wide: one exhaust look for all ten streams of every vessel of the class. Its texture is
// filled by the first vessel's set-up and kept from then on.
PARTICLESTREAMSPEC exhaust_spec = flight::EXHAUST_LOOK;
SURFHANDLE exhaust_tex = nullptr;    // the handle registered for EXHAUST_TEXTURE
bool exhaust_spec_textured = false;  // the first set-up has filled the texture

// The streams come in pairs mirrored across the plane x = 0: each row gives (+x, y, z), and the
// second stream of the pair sits at (-x, y, z).
// clang-format off
constexpr VECTOR3 EXHAUST_PAIRS[] = {
    _V(11,    2.4,   -47.1),
    _V(11,    2.4,   -38.8),
    _V(10,    9.43,    6.366),
    _V( 4,    6.931,   6.366),
    _V(12.38, 2.61,   43.923),
};
// clang-format on

// --- Thrusters and groups -------------------------------------------------------------------

// Every thruster burns from the one tank with these figures.
constexpr double ISP_VACUUM = 5000000;  // m/s
constexpr double ISP_AT_P_REF = 0;      // m/s
constexpr double P_REF = 101400;        // Pa

// The engines, in creation order, each followed by its group of one. All three sit at the
// origin, so none of them gives a torque.
struct EngineRow {
    THRUSTER_HANDLE Vek2Handles::*thruster;
    VECTOR3 pos;
    VECTOR3 dir;        // direction of the force on the vessel
    double max_thrust;  // N, in vacuum
    THGROUP_TYPE group;
    bool exhaust;  // the exhaust streams follow this engine's level
};

// clang-format off
constexpr EngineRow ENGINES[] = {
    {&Vek2Handles::th_main,  _V(0, 0, 0), _V(0, 0,  1), 2000000, THGROUP_MAIN,  true},
    {&Vek2Handles::th_retro, _V(0, 0, 0), _V(0, 0, -1), 2000000, THGROUP_RETRO, false},
    {&Vek2Handles::th_hover, _V(0, 0, 0), _V(0, 1,  0), 1000000, THGROUP_HOVER, false},
};
// clang-format on

struct ThrusterRow {
    VECTOR3 pos;
    VECTOR3 dir;        // direction of the force on the vessel
    double max_thrust;  // N, in vacuum
};

// The attitude thrusters th_rcs[0] to th_rcs[19], in creation order.
// clang-format off
constexpr ThrusterRow RCS[] = {
    /*  0 */ {_V( 6, 0,  10), _V( 0, -1,  0), 750000},
    /*  1 */ {_V( 6, 0,  10), _V( 0,  1,  0), 750000},
    /*  2 */ {_V( 6, 0,  10), _V( 0,  0, -1), 750000},
    /*  3 */ {_V( 6, 0,  10), _V( 0,  0,  1), 750000},
    /*  4 */ {_V( 6, 0,  10), _V(-1,  0,  0), 750000},
    /*  5 */ {_V(-6, 0,  10), _V( 0, -1,  0), 750000},
    /*  6 */ {_V(-6, 0,  10), _V( 0,  1,  0), 750000},
    /*  7 */ {_V(-6, 0,  10), _V( 0,  0, -1), 750000},
    /*  8 */ {_V(-6, 0,  10), _V( 0,  0,  1), 750000},
    /*  9 */ {_V(-6, 0,  10), _V( 1,  0,  0), 750000},
    /* 10 */ {_V( 6, 0, -10), _V( 0, -1,  0), 750000},
    /* 11 */ {_V( 6, 0, -10), _V( 0,  1,  0), 750000},
    /* 12 */ {_V( 6, 0, -10), _V( 0,  0, -1), 750000},
    /* 13 */ {_V( 6, 0, -10), _V( 0,  0,  1), 750000},
    /* 14 */ {_V( 6, 0, -10), _V(-1,  0,  0), 750000},
    /* 15 */ {_V(-6, 0, -10), _V( 0, -1,  0), 750000},
    /* 16 */ {_V(-6, 0, -10), _V( 0,  1,  0), 750000},
    /* 17 */ {_V(-6, 0, -10), _V( 0,  0, -1), 750000},
    /* 18 */ {_V(-6, 0, -10), _V( 0,  0,  1), 750000},
    /* 19 */ {_V(-6, 0, -10), _V( 1,  0,  0), 750000},
};
// clang-format on
static_assert(std::size(RCS) == std::extent_v<decltype(Vek2Handles::th_rcs)>);

// Up to four th_rcs indices, written as a list.
struct Members {
    static constexpr int MAX = 4;
    int index[MAX] = {};
    int count = 0;
    constexpr Members(std::initializer_list<int> list) {
        for (int i : list) index[count++] = i;
    }
};

struct AttitudeGroupRow {
    THGROUP_TYPE type;
    Members members;  // th_rcs indices, in group order
};

// clang-format off
constexpr AttitudeGroupRow ATTITUDE_GROUPS[] = {
    {THGROUP_ATT_PITCHUP,   {1, 6, 10, 15}},
    {THGROUP_ATT_PITCHDOWN, {0, 5, 11, 16}},
    {THGROUP_ATT_YAWRIGHT,  {8, 18, 2, 12}},
    {THGROUP_ATT_YAWLEFT,   {3, 13, 7, 17}},
    {THGROUP_ATT_BANKRIGHT, {0, 6, 10, 16}},
    {THGROUP_ATT_BANKLEFT,  {1, 5, 11, 15}},
    {THGROUP_ATT_RIGHT,     {9, 19}},
    {THGROUP_ATT_LEFT,      {4, 14}},
    {THGROUP_ATT_DOWN,      {0, 5, 10, 15}},
    {THGROUP_ATT_UP,        {1, 6, 11, 16}},
    {THGROUP_ATT_FORWARD,   {3, 8, 13, 18}},
    {THGROUP_ATT_BACK,      {2, 7, 12, 17}},
};
// clang-format on

// --- Airfoils and control surfaces ----------------------------------------------------------

struct AirfoilRow {
    AIRFOIL_ORIENTATION orientation;
    VECTOR3 ref;  // reference point, m
    AirfoilCoeffFuncEx coefficients;
    double chord;   // m
    double area;    // m^2
    double aspect;  // aspect ratio
};

// The vertical airfoil first. Neither has a context, and their handles are not kept.
// clang-format off
constexpr AirfoilRow AIRFOILS[] = {
    {LIFT_VERTICAL,   _V(0, 0, -2.1), VLiftCoeff, 13.6, 113, 2.04},
    {LIFT_HORIZONTAL, _V(0, 0, -17),  HLiftCoeff,  3.0,  25, 1.0},
};
// clang-format on

struct ControlSurfaceRow {
    AIRCTRL_TYPE type;
    double area;  // m^2
    double dcl;
    VECTOR3 ref;  // reference point, m
    int axis;
};

// No control surface moves an animation; the simulator takes all bits set as "none".
constexpr UINT NO_ANIMATION = static_cast<UINT>(-1);

// clang-format off
constexpr ControlSurfaceRow CONTROL_SURFACES[] = {
    {AIRCTRL_ELEVATOR,     10, 0.4, _V(  0, 0, -15), AIRCTRL_AXIS_XPOS},
    {AIRCTRL_RUDDER,        5, 0.2, _V(  0, 2, -15), AIRCTRL_AXIS_YPOS},
    {AIRCTRL_AILERON,      10, 0.5, _V( 15, 0, -15), AIRCTRL_AXIS_XPOS},
    {AIRCTRL_AILERON,      10, 0.5, _V(-15, 0, -15), AIRCTRL_AXIS_XNEG},
    {AIRCTRL_ELEVATORTRIM,  2, 0.3, _V(  0, 0, -15), AIRCTRL_AXIS_XPOS},
    {AIRCTRL_FLAP,         24, 1.5, _V(  0, 0,  -1), AIRCTRL_AXIS_XPOS},
};
// clang-format on

// --- Set-up phases --------------------------------------------------------------------------

void set_physical_parameters(const VESSEL& v) {
    const PhysicalParameters& p = PHYSICAL;
    v.SetSize(p.size);
    v.SetEmptyMass(p.empty_mass);
    v.SetPMI(p.pmi);
    v.SetCW(p.cw_z_pos, p.cw_z_neg, p.cw_x, p.cw_y);
    v.SetCrossSections(p.cross_sections);
    v.SetSurfaceFrictionCoeff(p.friction_lng, p.friction_lat);
    v.SetRotDrag(p.rot_drag);
    v.SetWingAspect(p.wing_aspect);
    v.SetWingEffectiveness(p.wing_effectiveness);
    v.SetTouchdownPoints(p.touchdown[0], p.touchdown[1], p.touchdown[2]);
    v.SetCameraOffset(p.camera_offset);
    v.EnableTransponder(p.transponder);
}

void add_meshes(const VESSEL& v, Vek2Handles& h) {
    for (const MeshRow& m : MESHES) {
        const UINT index = v.AddMesh(oapiLoadMeshGlobal(m.mesh));
        v.SetMeshVisibilityMode(index, m.visibility);
        if (m.member) h.*m.member = index;
    }
}

THRUSTER_HANDLE create_thruster(const VESSEL& v, const Vek2Handles& h, const VECTOR3& pos,
                                const VECTOR3& dir, double max_thrust) {
    return v.CreateThruster(pos, dir, max_thrust, h.ph_main, ISP_VACUUM, ISP_AT_P_REF, P_REF);
}

void add_exhaust_streams(const VESSEL& v, THRUSTER_HANDLE th) {
    for (const VECTOR3& p : EXHAUST_PAIRS) {
        v.AddExhaustStream(th, _V(p.x, p.y, p.z), &exhaust_spec);
        v.AddExhaustStream(th, _V(-p.x, p.y, p.z), &exhaust_spec);
    }
}

void create_engines(const VESSEL& v, Vek2Handles& h) {
    for (const EngineRow& e : ENGINES) {
        THRUSTER_HANDLE& th = h.*e.thruster;
        th = create_thruster(v, h, e.pos, e.dir, e.max_thrust);
        v.CreateThrusterGroup(&th, 1, e.group);
        if (e.exhaust) add_exhaust_streams(v, th);
    }
}

void create_attitude_thrusters(const VESSEL& v, Vek2Handles& h) {
    for (std::size_t i = 0; i < std::size(RCS); ++i)
        h.th_rcs[i] = create_thruster(v, h, RCS[i].pos, RCS[i].dir, RCS[i].max_thrust);
    for (const AttitudeGroupRow& g : ATTITUDE_GROUPS) {
        THRUSTER_HANDLE th[Members::MAX] = {};
        for (int k = 0; k < g.members.count; ++k) th[k] = h.th_rcs[g.members.index[k]];
        v.CreateThrusterGroup(th, g.members.count, g.type);
    }
}

void create_airfoils(const VESSEL& v) {
    for (const AirfoilRow& a : AIRFOILS)
        v.CreateAirfoil3(a.orientation, a.ref, a.coefficients, nullptr, a.chord, a.area, a.aspect);
}

void create_control_surfaces(const VESSEL& v) {
    for (const ControlSurfaceRow& c : CONTROL_SURFACES)
        v.CreateControlSurface(c.type, c.area, c.dcl, c.ref, c.axis, NO_ANIMATION);
}

}  // namespace

// Every value is a constant of the tables above.
void set_class_caps(VESSEL& vessel, Vek2Handles& handles) {
    set_physical_parameters(vessel);
    add_meshes(vessel, handles);
    exhaust_tex = oapiRegisterExhaustTexture(EXHAUST_TEXTURE);
    handles.ph_main =
        vessel.CreatePropellantResource(MAIN_TANK.max_mass, MAIN_TANK.mass, MAIN_TANK.efficiency);
    if (!exhaust_spec_textured) {
        exhaust_spec.tex = exhaust_tex;
        exhaust_spec_textured = true;
    }
    create_engines(vessel, handles);
    create_attitude_thrusters(vessel, handles);
    create_airfoils(vessel);
    create_control_surfaces(vessel);
}

}  // namespace flight
