// Where each part of VEK2 goes. The catalogue gives every moving part's group, its hinge or
// pivot and what carries it; class set-up gives the touchdown points, the thrusters and the
// exhaust streams. The sizes below are only how thick the schematic solids are drawn: thick
// enough, and the moving parts bright enough, to be seen from a camera that takes in the ship.
#include "tools/meshes/vek2_layout.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "animation/catalogue.h"
#include "sim/core/vecmath.h"

namespace meshes {
namespace {

using namespace animation;
using vek2sim::add;
using vek2sim::length;
using vek2sim::scale;
using vek2sim::sub;

// --- How the solids are drawn, m ---------------------------------------------------------------

constexpr double POD_HALF = 0.9;       // a pod's housing reaches this far about its pivot
constexpr double NOZZLE_RADIUS = 0.5;  // a pod's nozzle, ending at its exhaust stream
constexpr double NOZZLE_LENGTH = 1.0;
constexpr double EXHAUST_REACH = 5.0;    // a stream farther than this from every pod has none
constexpr double PAD_MARGIN = 0.1;       // a pod's pad stands this far out of its housing
constexpr double PAD_HALF_LENGTH = 0.3;  // and is a collar this long about the pivot
constexpr double GEAR_BEAM = 1.1;        // gear members' cross-section
constexpr double FOOT_HALF = 1.1;        // a gear foot's half width
constexpr double FOOT_ABOVE_HINGE = 0.3;
constexpr double SLIDE_HALF[3] = {0.1, 0.3, 0.5};
constexpr double BRACE_HALF = 0.5;  // a turn at the end of no chain: a small flap at its hinge
constexpr double LEG_LENGTH = 3.5;  // a landing leg, stowed pointing outward from its hinge
constexpr double LEG_BEAM = 1.0;
constexpr double LEG_FOOT_HALF = 0.9;
constexpr double LEG_FITTING_HALF = 0.5;
constexpr double LEG_PAD_RAISE = 0.35;
constexpr double RAMP_WIDTH = 8.0;
constexpr double RAMP_THICKNESS = 0.3;
constexpr double RAMP_RAIL = 0.3;
constexpr double STRUT = 0.5;     // the struts that hold pods and legs on the hull
constexpr double RCS_HALF = 0.6;  // the block of attitude thrusters at a thruster position
// The hull is the one part no data places: a box between the gear's upper hinges and the top
// pods, narrow enough to leave every pod outside, from behind the middle pods to the ramp,
// and over the ramp a nose that reaches the cockpit (the camera offset).
constexpr double HULL_HALF_WIDTH = 4.5;
constexpr double HULL_AFT = -36.0;
constexpr double HULL_TOP_GAP = 0.1;  // between the hull's top and the top pods' housings

// --- Looks ---------------------------------------------------------------------------------------

const Material HULL = {"hull", {0.62f, 0.64f, 0.68f, 1}};
const Material POD = {"pod", {0.25f, 0.40f, 0.72f, 1}};
const Material GEAR = {"gear", {0.95f, 0.78f, 0.08f, 1}};
const Material LEGS = {"legs", {0.90f, 0.28f, 0.10f, 1}};
const Material RAMP = {"ramp", {0.18f, 0.72f, 0.30f, 1}};
const Material PAD_ON = {"pad lit", {1.0f, 0.55f, 0.10f, 1}, {1.0f, 0.45f, 0.05f}};
const Material PAD_OFF = {"pad dark", {0.20f, 0.20f, 0.22f, 1}};

VECTOR3 with_x(const VECTOR3& p, double x) {
    return _V(x, p.y, p.z);
}
double sign(double v) {
    return v < 0 ? -1.0 : 1.0;
}

// The hull's box as two corners.
struct Box {
    VECTOR3 lo, hi;
    VECTOR3 clamp(const VECTOR3& p) const {
        return _V(std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y),
                  std::clamp(p.z, lo.z, hi.z));
    }
};

double touchdown_plane(const vek2sim::VesselDefinition& def) {
    return std::min({def.touchdown[0].y, def.touchdown[1].y, def.touchdown[2].y});
}

// --- Pods ----------------------------------------------------------------------------------------

// The exhaust stream of each pod, or -1: every stream goes to the nearest pod within reach,
// nearest pairs first, each pod taking one.
std::vector<int> pod_exhausts(const vek2sim::VesselDefinition& def) {
    struct Pair {
        double distance;
        int pod, stream;
    };
    std::vector<Pair> pairs;
    for (int p = 0; p < POD_COUNT; ++p)
        for (std::size_t s = 0; s < def.streams.size(); ++s) {
            const double d = length(sub(def.streams[s].pos, POD_ROWS[p].ref));
            if (d <= EXHAUST_REACH) pairs.push_back({d, p, static_cast<int>(s)});
        }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
    std::vector<int> exhaust(POD_COUNT, -1);
    std::vector<bool> taken(def.streams.size(), false);
    for (const Pair& pr : pairs)
        if (exhaust[pr.pod] < 0 && !taken[pr.stream]) {
            exhaust[pr.pod] = pr.stream;
            taken[pr.stream] = true;
        }
    return exhaust;
}

// A pod: its housing about the pivot, stretched to its exhaust stream, where a nozzle points
// the way the exhaust leaves (against the thrust of the stream's thruster).
void add_pods(Mesh& main, Mesh& pads_on, Mesh& pads_off, const vek2sim::VesselDefinition& def) {
    const std::vector<int> exhaust = pod_exhausts(def);
    const int pod = main.material(POD);
    const int on = pads_on.material(PAD_ON), off = pads_off.material(PAD_OFF);
    const VECTOR3 half = _V(POD_HALF, POD_HALF, POD_HALF);
    for (const PodRow& row : POD_ROWS) {
        const std::string name = "pod P" + std::to_string(row.pod + 1);
        Part& part = main.group(row.main_group, name, pod);
        VECTOR3 lo = sub(row.ref, half), hi = add(row.ref, half);
        if (exhaust[row.pod] >= 0) {
            const vek2sim::ExhaustStream& s = def.streams[exhaust[row.pod]];
            const VECTOR3 thrust = def.thrusters[s.thruster].dir;
            const VECTOR3 inner = add(s.pos, scale(thrust, NOZZLE_LENGTH));
            part.cylinder(inner, s.pos, NOZZLE_RADIUS);
            const VECTOR3 reach = _V(NOZZLE_RADIUS, NOZZLE_RADIUS, NOZZLE_RADIUS);
            for (const VECTOR3& p : {sub(inner, reach), add(inner, reach)}) {
                lo = _V(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi = _V(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            }
        }
        part.box(lo, hi);
        const VECTOR3 collar = _V(POD_HALF + PAD_MARGIN, POD_HALF + PAD_MARGIN, PAD_HALF_LENGTH);
        pads_on.group(row.pad_group, name + " pad", on).box_about(row.ref, collar);
        pads_off.group(row.pad_group, name + " pad", off).box_about(row.ref, collar);
    }
}

// --- Gear ----------------------------------------------------------------------------------------

// Each gear leg is a chain of hinges about x. A turn that carries another turn is the member
// from its hinge to the next; one that carries only slides is the foot, down to the touchdown
// plane; one that carries nothing is a flap at its hinge; a slide is a plate beside the foot it
// rides on, on the side it moves to. A leg's parts all take the x of its first hinge (the x of
// a point on an x axis changes nothing, and the table keeps leg A's x for leg B's hinges).
void add_gear(Mesh& main, double ground) {
    const int look = main.material(GEAR);
    auto row_of = [](int number) -> const GearRow& { return GEAR_ROWS[number - 1]; };
    for (const GearRow& row : GEAR_ROWS) {
        const GearRow* root = &row;
        while (root->parent != NO_PARENT) root = &row_of(root->parent);
        const double x = root->ref_or_shift.x;
        const std::string name = std::string("gear ") + row.leg + " row " + std::to_string(row.row);
        const GearRow* next_turn = nullptr;
        bool carries = false;
        for (const GearRow& child : GEAR_ROWS)
            if (child.parent == row.row) {
                carries = true;
                if (child.kind == Motion::rotate && !next_turn) next_turn = &child;
            }
        for (UINT g = 0; g < row.groups.count; ++g) {
            Part& part = main.group(row.groups.index[g], name, look);
            if (row.kind == Motion::translate) {
                const VECTOR3 hinge = with_x(row_of(row.parent).ref_or_shift, x);
                const VECTOR3 centre = _V(
                    x + sign(row.ref_or_shift.x) * (FOOT_HALF + SLIDE_HALF[0]), hinge.y, hinge.z);
                part.box_about(centre, _V(SLIDE_HALF[0], SLIDE_HALF[1], SLIDE_HALF[2]));
                continue;
            }
            const VECTOR3 hinge = with_x(row.ref_or_shift, x);
            if (next_turn) {
                part.beam(hinge, with_x(next_turn->ref_or_shift, x), GEAR_BEAM);
            } else if (carries) {
                part.box(_V(x - FOOT_HALF, ground, hinge.z - FOOT_HALF),
                         _V(x + FOOT_HALF, hinge.y + FOOT_ABOVE_HINGE, hinge.z + FOOT_HALF));
            } else {
                part.box_about(hinge, _V(BRACE_HALF, BRACE_HALF, BRACE_HALF));
            }
        }
    }
}

// --- Landing legs --------------------------------------------------------------------------------

// A landing leg turns about its hinge after sliding out; stowed it points outward from the
// hinge. Its groups, in the order the table lists them: the leg with its foot, the fitting at
// the hinge, and a brace; its pads cover the leg and the fitting.
void add_legs(Mesh (&mesh)[3]) {
    const int look = mesh[MESH_MAIN].material(LEGS);
    const int pad_look[3] = {look, mesh[MESH_PADS_ON].material(PAD_ON),
                             mesh[MESH_PADS_OFF].material(PAD_OFF)};
    for (const LegRow& row : LEG_ROWS) {
        if (row.kind != Motion::rotate) continue;  // the slide moves the same groups
        const VECTOR3 hinge = row.ref_or_shift;
        const double out = sign(hinge.x);
        const VECTOR3 end = add(hinge, _V(out * LEG_LENGTH, 0, 0));
        static const char* const ROLE[3] = {"", " fitting", " brace"};
        const std::string pad = row.mesh == MESH_MAIN ? "" : " pad";
        Mesh& m = mesh[row.mesh];
        for (UINT g = 0; g < row.groups.count; ++g) {
            const std::string name = std::string("leg ") + row.leg + ROLE[g] + pad;
            Part& part = m.group(row.groups.index[g], name, pad_look[row.mesh]);
            if (row.mesh == MESH_MAIN) {
                if (g == 0) {
                    part.beam(hinge, end, LEG_BEAM);
                    part.box_about(end, _V(LEG_FOOT_HALF, LEG_FOOT_HALF, LEG_FOOT_HALF));
                } else if (g == 1) {
                    part.box_about(hinge, _V(LEG_FITTING_HALF, LEG_FITTING_HALF, LEG_FITTING_HALF));
                } else {
                    part.beam(hinge, add(hinge, _V(out * LEG_LENGTH / 2, 0, -LEG_LENGTH / 2)),
                              LEG_BEAM / 2);
                }
            } else if (g == 0) {
                const VECTOR3 up = _V(0, LEG_PAD_RAISE, 0);
                part.plate(add(hinge, up), add(end, up), _V(0, 0, 1), LEG_BEAM, LEG_BEAM / 4);
            } else {
                const double h = LEG_FITTING_HALF + PAD_MARGIN;
                part.box_about(hinge, _V(h, h / 4, h));
            }
        }
    }
}

// --- Ramp ----------------------------------------------------------------------------------------

// The ramp leans from its hinge along the way its second part slides out, as long as that
// slide: shut, the slide lies on the ramp. The first turn's groups are the ramp and its rails;
// the slide's is the second part, on the ramp's outer face.
void add_ramp(Mesh& main) {
    const int look = main.material(RAMP);
    const RampRow& turn = RAMP_ROWS[0];
    const RampRow& slide = RAMP_ROWS[1];
    const VECTOR3 hinge = turn.ref_or_shift;
    const VECTOR3 across = scale(turn.axis, 1.0 / length(turn.axis));
    const VECTOR3 top = add(hinge, slide.ref_or_shift);
    const VECTOR3 dir = scale(slide.ref_or_shift, 1.0 / length(slide.ref_or_shift));
    const VECTOR3 outer = vek2sim::cross(across, dir);
    for (UINT g = 0; g < turn.groups.count; ++g) {
        Part& part = main.group(turn.groups.index[g], g == 0 ? "ramp" : "ramp rails", look);
        if (g == 0) {
            part.plate(hinge, top, across, RAMP_WIDTH, RAMP_THICKNESS);
        } else {
            for (double side : {-0.5, 0.5}) {
                const VECTOR3 edge = scale(across, side * (RAMP_WIDTH + RAMP_RAIL));
                part.beam(add(hinge, edge), add(top, edge), RAMP_RAIL);
            }
        }
    }
    const VECTOR3 lift = scale(outer, RAMP_THICKNESS);
    for (UINT g = 0; g < slide.groups.count; ++g)
        main.group(slide.groups.index[g], "ramp extension", look)
            .plate(add(hinge, lift), add(top, lift), across, RAMP_WIDTH - 2 * RAMP_RAIL,
                   RAMP_THICKNESS);
}

// --- Hull ----------------------------------------------------------------------------------------

// The hull, in the first group that no animation moves: its body and nose, the struts that
// hold the pods and legs, and a block at every attitude thruster.
void add_hull(Mesh& main, const vek2sim::VesselDefinition& def) {
    UINT free_group = 0;
    while (main.groups.count(free_group)) ++free_group;
    Part& hull = main.group(free_group, "hull", main.material(HULL));

    double top = 1e9;  // under the lowest housing of a pod above the hull
    for (const PodRow& p : POD_ROWS)
        if (std::fabs(p.ref.x) < HULL_HALF_WIDTH)
            top = std::min(top, p.ref.y - POD_HALF - HULL_TOP_GAP);
    double bottom = -1e9;  // the gear's upper hinges hang under it
    for (const GearRow& g : GEAR_ROWS)
        if (g.parent == NO_PARENT) bottom = std::max(bottom, g.ref_or_shift.y);
    const RampRow& ramp = RAMP_ROWS[0];
    const double bay_top = ramp.ref_or_shift.y + RAMP_ROWS[1].ref_or_shift.y;

    const Box body = {_V(-HULL_HALF_WIDTH, bottom, HULL_AFT),
                      _V(HULL_HALF_WIDTH, top, ramp.ref_or_shift.z)};
    const Box nose = {_V(-HULL_HALF_WIDTH, bay_top, ramp.ref_or_shift.z),
                      _V(HULL_HALF_WIDTH, top, def.camera_offset.z)};
    hull.box(body.lo, body.hi);
    hull.box(nose.lo, nose.hi);

    auto strut_to = [&](const VECTOR3& p) {
        const Box& b = p.z > body.hi.z ? nose : body;
        const VECTOR3 foot = b.clamp(p);
        if (length(sub(p, foot)) > POD_HALF) hull.beam(foot, p, STRUT);
    };
    for (const PodRow& p : POD_ROWS) strut_to(p.ref);
    for (const LegRow& l : LEG_ROWS)
        if (l.kind == Motion::rotate && l.mesh == MESH_MAIN) strut_to(l.ref_or_shift);
    for (const vek2sim::Thruster& t : def.thrusters)
        if (length(t.pos) > 0) hull.box_about(t.pos, _V(RCS_HALF, RCS_HALF, RCS_HALF));
}

}  // namespace

std::vector<Mesh> vek2_meshes(const vek2sim::VesselDefinition& vek2) {
    Mesh mesh[3];
    for (UINT i : {MESH_MAIN, MESH_PADS_ON, MESH_PADS_OFF})
        mesh[i].name = vek2.meshes.at(i).mesh ? vek2.meshes.at(i).mesh->name : "";
    add_pods(mesh[MESH_MAIN], mesh[MESH_PADS_ON], mesh[MESH_PADS_OFF], vek2);
    add_gear(mesh[MESH_MAIN], touchdown_plane(vek2));
    add_legs(mesh);
    add_ramp(mesh[MESH_MAIN]);
    add_hull(mesh[MESH_MAIN], vek2);
    return {std::begin(mesh), std::end(mesh)};
}

// --- Crew vessel -------------------------------------------------------------------------------

// A standing figure as tall as twice the vessel's size, feet on its touchdown plane, as far
// apart as its touchdown points: legs, body and arms in the suit's colour (group 0), helmet
// (group 1), backpack at its back (group 2).
Mesh crew_mesh(const vek2sim::VesselDefinition& ummu, const std::string& name, int suit) {
    static const std::array<float, 4> SUITS[] = {
        {0.92f, 0.92f, 0.90f, 1}, {0.20f, 0.35f, 0.80f, 1}, {0.80f, 0.15f, 0.15f, 1},
        {0.10f, 0.10f, 0.12f, 1}, {0.20f, 0.65f, 0.35f, 1}, {0.95f, 0.95f, 0.95f, 1},
        {0.95f, 0.55f, 0.10f, 1}, {0.55f, 0.30f, 0.70f, 1}};
    Mesh m;
    m.name = name;
    const int look = m.material({"suit", SUITS[suit % std::size(SUITS)]});
    const int visor = m.material({"helmet", {0.75f, 0.80f, 0.90f, 1}});
    const int pack = m.material({"backpack", {0.45f, 0.45f, 0.48f, 1}});

    const double feet = touchdown_plane(ummu);
    const double h = 2 * ummu.size;
    double stance = 0;
    for (const VECTOR3& t : ummu.touchdown) stance = std::max(stance, std::fabs(t.x));
    auto at = [&](double share) { return feet + share * h; };

    Part& body = m.group(0, "suit", look);
    for (double side : {-1.0, 1.0}) {
        body.box(_V(side * stance - 0.1, feet, -0.1), _V(side * stance + 0.1, at(0.48), 0.1));
        body.box(_V(side * 0.26, at(0.50), -0.08), _V(side * 0.38, at(0.80), 0.08));
    }
    body.box(_V(-0.25, at(0.45), -0.15), _V(0.25, at(0.82), 0.15));
    m.group(1, "helmet", visor).box(_V(-0.15, at(0.83), -0.15), _V(0.15, at(1.0), 0.15));
    m.group(2, "backpack", pack).box(_V(-0.2, at(0.5), -0.35), _V(0.2, at(0.8), -0.15));
    return m;
}

}  // namespace meshes
