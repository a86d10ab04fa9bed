// The benchmarks of the VEK2 step and its floor (the host calls it makes, alone), single host
// calls, the air density of the bodies with air, the world step, start-up, the crew entry scan, and
// the world of many vessels that look themselves up (whose counts scripts/bench compares to see
// that starting grows near linearly).
//
// Every case runs in a copy of the build's simulator folder, with the stand-in sound and crew
// add-ons loaded as vek2sim loads them and the class VEK2 served by the vessel code linked in,
// so that a case can set the vessel's doors moving. A case is made once per run of the program
// (its world built, its heap made into large pages, its steps taken until steady), and every
// timing of it, repetitions included, times that same case; only its iterations are timed.
//
// Run without arguments (or with Google Benchmark's flags) it times the cases;
// `vek2_bench --count CASE N` runs N iterations of one case with callgrind's counts zeroed before
// them and dumped after them, every thread's work included, so that instructions per iteration
// come out the same however noisy the machine is (scripts/bench does both).
// `vek2_bench --rss N` loads N landed VEK2 and prints the process's peak resident memory;
// `vek2_bench --scenario N landed|flight` prints the scenario that the cases of N vessels load.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VEK2_BENCH_CALLGRIND 1
#endif

#include "crew/crew_data.h"
#include "crew/crew_manager.h"
#include "host/platform/platform.h"
#include "host/sdk.h"
#include "host/sound_client.h"
#include "sim/core/bodies.h"
#include "sim/core/flight_log.h"
#include "sim/core/place.h"
#include "sim/core/world.h"
#include "sim/formats/bodies_table.h"
#include "sim/formats/class_config.h"
#include "sim/formats/scenario.h"
#include "support/temp_folder.h"
#include "vessel/module.h"
#include "vessel/vek2.h"

namespace {

/// Step length of the world-step cases, s: a display's frame.
constexpr double FRAME_DT = 1.0 / 60.0;
/// Step length that the lone VEK2 step is given, s: short enough that the doors, at 0.3 of their
/// stroke per second, are still moving after millions of steps.
constexpr double TINY_DT = 1e-6;
/// The Moon's mean radius (m) and GM (m^3/s^2), as the shipped bodies table gives them.
constexpr double MOON_R = 1737.4e3;
constexpr double MOON_GM = 4.9048695e12;
/// Height of the vessels in flight above the Moon's surface, m.
constexpr double FLIGHT_HEIGHT = 10e3;

void fail(const std::string& what) {
    std::fprintf(stderr, "vek2_bench: %s\n", what.c_str());
    std::exit(2);
}

// The process's simulator folder: a fresh copy of the build's, entered for the whole run, with
// the sound add-on loaded once, before any vessel is made, as vek2sim does.
class BenchFolder {
public:
    BenchFolder() {
        std::error_code ec;
        std::filesystem::copy(VEK2_BENCH_ROOT, folder_.path(),
                              std::filesystem::copy_options::recursive, ec);
        if (ec) fail(std::string("cannot copy the simulator folder: ") + ec.message());
        std::string error;
        sound_ = platform::load_module("modules\\OrbiterSound.dll", &error);
        if (!sound_) fail("the sound add-on does not load: " + error);
        vek2sim::Error bodies_error;
        if (!vek2sim::load_bodies(bodies_, bodies_error)) fail(bodies_error.text());
    }
    ~BenchFolder() { platform::unload_module(sound_); }
    const std::vector<vek2sim::Body>& bodies() const { return bodies_; }

private:
    vek2test::TempFolder folder_;
    platform::ModuleHandle sound_ = nullptr;
    std::vector<vek2sim::Body> bodies_;
};

BenchFolder& bench_folder() {
    static BenchFolder folder;
    return folder;
}

// The heap in large pages, as a long run of vek2sim has it once the system has converted it in
// the background; made here at once, while nothing is timed, and left unmarked, so that the
// system does not convert any more of it while a case is timed.
double large_page_mib = 0;  ///< the process's memory in large pages after the last conversion

void make_large_pages() {
    platform::back_heap_with_large_pages();
    // What the system counts, so that a run with large pages turned off shows none.
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.rfind("AnonHugePages:", 0) == 0)
            large_page_mib = std::atof(line.c_str() + 14) / 1024;
}

// A fresh world whose scenario is `text`, its event log off and its flight log going nowhere,
// as a run of vek2sim has it (apart from the log's printing), moving its vessels on `threads`
// threads: one unless a case says otherwise, so that a case's figure is one thread's work.
struct BenchWorld {
    explicit BenchWorld(const std::string& text, unsigned threads = 1)
        : log(nullptr, false), world(log, classes, bench_folder().bodies()) {
        classes.add_builtin_module("VEK1A", ovcInit, ovcExit);
        world.events().enable(false);
        world.set_threads(threads);
        vek2sim::Scenario scenario;
        vek2sim::Error error;
        if (!vek2sim::parse_scenario("bench.scn", text, scenario, error) ||
            !vek2sim::load_scenario(world, scenario, error))
            fail(error.text());
    }
    VEK2& vek2(size_t i) { return *static_cast<VEK2*>(world.vessels().at(i)->iface); }

    // The module-wide crew and sound tables start afresh with every world, as in a new run.
    struct FreshTables {
        FreshTables() {
            crew::detail::reset();
            sound_client_detail::reset();
        }
    } fresh;
    vek2sim::ClassRegistry classes;
    vek2sim::FlightLog log;
    vek2sim::World world;
};

enum class Where { LANDED, FLIGHT };

const char* where_name(Where w) {
    return w == Where::LANDED ? "landed" : "flight";
}

// A scenario of `n` VEK2, engines armed, gear coming down. Landed: on the Moon's equator,
// 0.01 degrees (303 m) apart. In flight: in a circular orbit 10 km up, 1e-4 rad (175 m) apart,
// upright as in the approach scenario.
std::string vek2_scenario(int n, Where where) {
    std::string text;
    char line[160];
    const double r = MOON_R + FLIGHT_HEIGHT;
    const double speed = std::sqrt(MOON_GM / r);
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "vessel VEK2-%d VEK2\n", i + 1);
        text += line;
        if (where == Where::LANDED) {
            std::snprintf(line, sizeof line, "  landed Moon %.6f 0 90\n", 0.01 * i);
        } else {
            const double a = 1e-4 * i;
            std::snprintf(line, sizeof line,
                          "  body Moon\n  pos %.3f 0 %.3f\n  vel %.6f 0 %.6f\n  att 0 0 90\n",
                          r * std::cos(a), r * std::sin(a), -speed * std::sin(a),
                          speed * std::cos(a));
        }
        text += line;
        text += "  GEAR 3 0.9000\n  ENGINESTART 1\nend\n";
    }
    return text;
}

// The thrusters fired in the cases that fire them: main engine, retro, and two attitude groups.
void fire_thrusters(vek2sim::World& world, vek2sim::Vessel& v) {
    for (THGROUP_TYPE g : {THGROUP_MAIN, THGROUP_RETRO, THGROUP_ATT_PITCHUP, THGROUP_ATT_YAWLEFT})
        world.hold_thrust(v, g, 1.0);
}

// One case: made once, then run an iteration at a time. `between` runs when `before_between`
// comes to 0, outside the measured part (start-up drops its world there, the vessels in flight
// are put back into their orbit).
class Runner {
public:
    virtual ~Runner() = default;
    virtual void once() = 0;
    virtual void between() {}
    /// Iterations that may run before `between` is due; 0: due now.
    virtual long before_between() const { return LONG_MAX; }
    /// What, after the run, makes its figures mean less than the case says; empty when nothing.
    virtual std::string check() const { return {}; }
};

// One VEK2 ready for its lone step: thrusters firing, gear out with its exhaust streams on, ramp
// and legs moving.
struct Vek2Alone {
    explicit Vek2Alone(Where where) : sim(vek2_scenario(1, where)), v(sim.vek2(0)) {
        fire_thrusters(sim.world, record());
        // The gear, from 0.9, is out after 4 steps of 0.1 s; its exhaust streams come on next.
        for (int i = 0; i < 10; ++i) sim.world.step(0.1);
        v.ramp_status = DOOR_OPENING;
        v.land_status = DOOR_OPENING;
        make_large_pages();
    }
    vek2sim::Vessel& record() { return *sim.world.vessels()[0]; }
    void step() { v.clbkPostStep(sim.world.time().simt, TINY_DT, sim.world.time().mjd()); }

    BenchWorld sim;
    VEK2& v;
};

// The module's clbkPostStep alone for one VEK2 (host calls included); the ramp and legs turn
// round whenever they reach an end.
class Vek2StepRunner final : public Runner {
public:
    explicit Vek2StepRunner(Where where) : a_(where) {}
    void once() override {
        a_.step();
        VEK2& v = a_.v;
        if (v.ramp_status == DOOR_OPEN) v.ramp_status = DOOR_CLOSING;
        if (v.ramp_status == DOOR_CLOSED) v.ramp_status = DOOR_OPENING;
        if (v.land_status == DOOR_OPEN) v.land_status = DOOR_CLOSING;
        if (v.land_status == DOOR_CLOSED) v.land_status = DOOR_OPENING;
    }

private:
    Vek2Alone a_;
};

// The host calls that one step of a VEK2 makes, with their arguments. They are read from the
// vessel itself rather than copied from its code: what the step sets (animation states, mesh
// visibilities, maximum thrusts) shows in the host's records once every record holds a mark
// before the step, and the thrusters whose levels the pod drive reads are those whose tilt
// states move from a mark when the drive runs once.
struct StepCalls {
    std::vector<std::pair<UINT, double>> animations;  ///< SetAnimation: animation, state
    std::vector<THRUSTER_HANDLE> levels_read;         ///< GetThrusterLevel: thruster
    std::vector<std::pair<UINT, UINT>> meshes;        ///< SetMeshVisibilityMode: mesh, mode
    std::vector<std::pair<THRUSTER_HANDLE, double>> max_thrusts;  ///< SetThrusterMax0: thruster, N
};

StepCalls step_calls(Vek2Alone& a) {
    StepCalls calls;
    VEK2& v = a.v;
    vek2sim::VesselDefinition& def = a.record().def;
    const flight::Vek2Handles& h = v.handles;

    // The pod drive's reads: a tilt at the mark moves up or down when its thruster is read.
    constexpr double TILT_MARK = 0.5;
    const animation::PodTilts tilts = v.tilts;
    const vek2sim::AnimationStates states = def.animation_states;
    animation::PodTilts marked;
    marked.tilt_main = marked.tilt_retro = TILT_MARK;
    for (double& t : marked.tilt_rcs) t = TILT_MARK;
    v.tilts = marked;
    animation::drive_pods(v, {h.th_main, h.th_retro, h.th_rcs}, v.tilts, v.animations);
    if (v.tilts.tilt_main != TILT_MARK) calls.levels_read.push_back(h.th_main);
    if (v.tilts.tilt_retro != TILT_MARK) calls.levels_read.push_back(h.th_retro);
    for (int i = 0; i < animation::RCS_COUNT; ++i)
        if (v.tilts.tilt_rcs[i] != TILT_MARK) calls.levels_read.push_back(h.th_rcs[i]);
    v.tilts = tilts;
    def.animation_states = states;

    // What the step sets: marks no call would write, then one step.
    constexpr UINT MESH_MARK = 0xffffffffu;
    constexpr double THRUST_MARK = -1.0;
    std::vector<UINT> visibilities;
    std::vector<double> max0s;
    for (double& state : def.animation_states) state = std::nan("");
    for (vek2sim::MeshEntry& m : def.meshes) {
        visibilities.push_back(m.visibility);
        m.visibility = MESH_MARK;
    }
    for (double& max0 : def.thruster_max0) {
        max0s.push_back(max0);
        max0 = THRUST_MARK;
    }
    a.step();
    for (size_t i = 0; i < def.animation_states.size(); ++i) {
        if (std::isnan(def.animation_states[i]))
            def.animation_states[i] = states[i];
        else
            calls.animations.emplace_back(static_cast<UINT>(i), def.animation_states[i]);
    }
    for (size_t i = 0; i < def.meshes.size(); ++i) {
        if (def.meshes[i].visibility == MESH_MARK)
            def.meshes[i].visibility = visibilities[i];
        else
            calls.meshes.emplace_back(static_cast<UINT>(i), def.meshes[i].visibility);
    }
    for (size_t i = 0; i < def.thruster_max0.size(); ++i) {
        double& max0 = def.thruster_max0[i];
        if (max0 == THRUST_MARK)
            max0 = max0s[i];
        else
            calls.max_thrusts.emplace_back(def.thruster_handle(i), max0);
    }
    return calls;
}

// The floor of the VEK2 step: the host calls one step makes, with the same arguments, and
// nothing else. The crew's install warning asks for the debug line on every step, too.
class Vek2FloorRunner final : public Runner {
public:
    explicit Vek2FloorRunner(Where where) : a_(where), calls_(step_calls(a_)) {}
    void once() override {
        const VESSEL& v = a_.v;
        benchmark::DoNotOptimize(oapiDebugString());
        for (THRUSTER_HANDLE th : calls_.levels_read)
            benchmark::DoNotOptimize(v.GetThrusterLevel(th));
        for (const auto& [anim, state] : calls_.animations) v.SetAnimation(anim, state);
        for (const auto& [mesh, mode] : calls_.meshes) v.SetMeshVisibilityMode(mesh, mode);
        for (const auto& [th, thrust] : calls_.max_thrusts) v.SetThrusterMax0(th, thrust);
    }

private:
    Vek2Alone a_;
    StepCalls calls_;
};

/// Calls of one host function in an iteration of a single-call case.
constexpr int CALLS = 100;

enum class HostCall { SET_ANIMATION, GET_THRUSTER_LEVEL, SET_THRUSTER_LEVEL, SET_MESH_VISIBILITY };

const char* host_call_name(HostCall c) {
    switch (c) {
        case HostCall::SET_ANIMATION:
            return "SetAnimation";
        case HostCall::GET_THRUSTER_LEVEL:
            return "GetThrusterLevel";
        case HostCall::SET_THRUSTER_LEVEL:
            return "SetThrusterLevel";
        case HostCall::SET_MESH_VISIBILITY:
            return "SetMeshVisibilityMode";
    }
    return "";
}

// CALLS calls of one host function that a VEK2 step makes, with the arguments of the step's
// first call of it (SetThrusterLevel: the first thruster the pod drive reads, at its own level).
class HostCallRunner final : public Runner {
public:
    explicit HostCallRunner(HostCall call)
        : call_(call), a_(Where::FLIGHT), calls_(step_calls(a_)) {
        if (calls_.animations.empty() || calls_.levels_read.empty() || calls_.meshes.empty())
            fail("the VEK2 step made none of a call the single-call cases make");
    }
    void once() override {
        const VESSEL& v = a_.v;
        const auto [anim, state] = calls_.animations[0];
        const THRUSTER_HANDLE th = calls_.levels_read[0];
        const double level = v.GetThrusterLevel(th);
        const auto [mesh, mode] = calls_.meshes[0];
        switch (call_) {
            case HostCall::SET_ANIMATION:
                for (int i = 0; i < CALLS; ++i) v.SetAnimation(anim, state);
                break;
            case HostCall::GET_THRUSTER_LEVEL:
                for (int i = 0; i < CALLS; ++i) benchmark::DoNotOptimize(v.GetThrusterLevel(th));
                break;
            case HostCall::SET_THRUSTER_LEVEL:
                for (int i = 0; i < CALLS; ++i) v.SetThrusterLevel(th, level);
                break;
            case HostCall::SET_MESH_VISIBILITY:
                for (int i = 0; i < CALLS; ++i) v.SetMeshVisibilityMode(mesh, mode);
                break;
        }
    }

private:
    HostCall call_;
    Vek2Alone a_;
    StepCalls calls_;
};

// CALLS air densities of one of the shipped bodies' air models, at heights spread from the
// ground to 120 km (US 1976: through every layer and into the table above 86 km), as every step
// of a vessel in air asks for one.
class AirDensityRunner final : public Runner {
public:
    explicit AirDensityRunner(const char* body) {
        for (const vek2sim::Body& b : bench_folder().bodies())
            if (b.name == body) body_ = b;
        if (body_.air.model == vek2sim::AirModel::NONE) fail(std::string("no air on ") + body);
    }
    void once() override {
        for (int i = 0; i < CALLS; ++i)
            benchmark::DoNotOptimize(vek2sim::air_density(body_, i * (120e3 / CALLS)));
    }

private:
    vek2sim::Body body_;
};

/// Steps of FRAME_DT after which the vessels in flight start again from their orbit: with their
/// thrusters firing, they would come down within minutes of simulation time.
constexpr long FLIGHT_STEPS = 600;
/// Steps of FRAME_DT taken before a world step is timed, after its heap is made into large pages:
/// 5 s of simulation, for the caches, the branch predictors and the processor's clock to settle.
constexpr int WARM_STEPS = 300;

// Where a vessel was and how it moved, with its propellant: what putting it back restores.
struct Motion {
    const vek2sim::Body* body;
    vek2sim::FlightStatus status;
    double longitude, latitude, heading;
    VECTOR3 rpos, rvel, vrot;
    MATRIX3 rot;
    bool contact;
    double rest_time;
    vek2sim::KeptFrame kept_frame;
    std::vector<double> propellant;

    explicit Motion(const vek2sim::Vessel& v)
        : body(v.body),
          status(v.status),
          longitude(v.longitude),
          latitude(v.latitude),
          heading(v.heading),
          rpos(v.rpos),
          rvel(v.rvel),
          vrot(v.vrot),
          rot(v.rot),
          contact(v.contact),
          rest_time(v.rest_time),
          kept_frame(v.kept_frame) {
        for (const vek2sim::Propellant& p : v.def.propellants) propellant.push_back(p.mass);
    }
    // In place, so that nothing is allocated or moved: the world stays as its steps left it.
    void put_back(vek2sim::Vessel& v) const {
        v.body = body;
        v.status = status;
        v.longitude = longitude;
        v.latitude = latitude;
        v.heading = heading;
        v.rpos = rpos;
        v.rvel = rvel;
        v.vrot = vrot;
        v.rot = rot;
        v.contact = contact;
        v.rest_time = rest_time;
        v.kept_frame = kept_frame;
        for (size_t i = 0; i < propellant.size() && i < v.def.propellants.size(); ++i)
            v.def.propellants[i].mass = propellant[i];
    }
};

// The world's step of FRAME_DT for `n` VEK2, their motion on `threads` threads; in flight their
// thrusters fire, and every FLIGHT_STEPS steps the vessels are put back where they were in their
// orbit, so that every step measured is one in flight. The world is built once; the gear is let
// out, the heap made into large pages and WARM_STEPS steps taken before any step is measured.
class WorldStepRunner final : public Runner {
public:
    WorldStepRunner(int n, Where where, unsigned threads = 1)
        : where_(where), threads_(threads), sim_(vek2_scenario(n, where), threads) {
        vek2sim::World& world = sim_.world;
        if (where_ == Where::FLIGHT)
            for (const auto& v : world.vessels()) fire_thrusters(world, *v);
        // Past the gear's last stroke, so that the steps measured are the steady ones.
        for (int i = 0; i < 30; ++i) world.step(FRAME_DT);
        if (where_ == Where::FLIGHT)
            for (const auto& v : world.vessels()) orbit_.emplace_back(*v);
        make_large_pages();
        for (int i = 0; i < WARM_STEPS; ++i) world.step(FRAME_DT);
        between();
    }
    void once() override {
        sim_.world.step(FRAME_DT);
        ++steps_;
    }
    long before_between() const override {
        return where_ == Where::FLIGHT ? FLIGHT_STEPS - steps_ : LONG_MAX;
    }
    void between() override {
        const auto& vessels = sim_.world.vessels();
        for (size_t i = 0; i < orbit_.size() && i < vessels.size(); ++i)
            orbit_[i].put_back(*vessels[i]);
        steps_ = 0;
    }
    // Vessels that ran out of propellant or came down no longer do what the case claims, nor
    // does a world that moved its vessels on another number of threads.
    std::string check() const override {
        std::string problems;
        if (where_ == Where::FLIGHT) {
            int dry = 0, down = 0;
            for (const auto& v : sim_.world.vessels()) {
                if (v->def.propellants.empty() || v->def.propellants[0].mass <= 0) ++dry;
                if (v->status != vek2sim::FLYING) ++down;
            }
            if (dry != 0 || down != 0)
                problems =
                    std::to_string(dry) + " out of propellant, " + std::to_string(down) + " down";
        }
        if (sim_.world.step_threads() != threads_)
            problems += (problems.empty() ? "" : ", ") + std::string("moved on ") +
                        std::to_string(sim_.world.step_threads()) + " threads";
        return problems;
    }

private:
    Where where_;
    unsigned threads_;
    BenchWorld sim_;
    std::vector<Motion> orbit_;
    long steps_ = 0;
};

// A scenario of `n` landed VEK2 read and loaded into a fresh world (the text is made once), as
// a fresh run of vek2sim loads it: its heap is not made into large pages.
class StartupRunner final : public Runner {
public:
    explicit StartupRunner(int n) : text_(vek2_scenario(n, Where::LANDED)) {}
    void once() override { sim_ = std::make_unique<BenchWorld>(text_); }
    void between() override { sim_.reset(); }
    long before_between() const override { return sim_ ? 0 : 1; }

private:
    std::string text_;
    std::unique_ptr<BenchWorld> sim_;
};

/// VEK2 and crew vessels in the entry-scan case.
constexpr int SCAN_SHIPS = 10;
constexpr int SCAN_WALKERS = 10;

// The crew entry scan of every one of SCAN_SHIPS landed VEK2 with their ramps, and so their
// airlocks, open, among SCAN_WALKERS crew vessels (class "UMmu" with their member's "U-Mm"), each
// standing 30 m beside a ship, outside its airlock: every scan walks all 20 vessels and finds
// nobody. The scan timer is set past its interval before each scan, so that each one scans.
class EntryScanRunner final : public Runner {
public:
    EntryScanRunner() : sim_(scenario()) {
        for (int i = 0; i < SCAN_SHIPS; ++i) {
            VEK2& v = sim_.vek2(static_cast<size_t>(i));
            if (v.crew.airlock.state != 1) fail("the entry-scan ships' airlocks are not open");
            ships_.push_back(&v);
        }
        for (int i = 0; i < SCAN_WALKERS; ++i) {
            vek2sim::Vessel& w = *sim_.world.vessels().at(static_cast<size_t>(SCAN_SHIPS + i));
            w.iface->CreateAttachment(true, _V(41, 65, 74), _V(0, 0, 0), _V(0, 0, 0), "U-Mm",
                                      false);
            place(sim_.world, w, *sim_.world.find(ships_[static_cast<size_t>(i)]->GetHandle()),
                  _V(30, 0, 0));
        }
        sim_.world.step(FRAME_DT);
        make_large_pages();
    }
    void once() override {
        for (VEK2* v : ships_) {
            v->crew.airlock.scan_timer = 1.0;
            if (v->crew.airlock.scan_for_crew() != crew::SCAN_NONE) fail("a scan found someone");
        }
    }

private:
    static std::string scenario() {
        std::string text;
        char line[128];
        for (int i = 0; i < SCAN_SHIPS; ++i) {
            std::snprintf(line, sizeof line,
                          "vessel VEK2-%d VEK2\n  landed Moon %.2f 0 90\n  RAMP 1 1.0000\nend\n",
                          i + 1, 0.01 * i);
            text += line;
        }
        for (int i = 0; i < SCAN_WALKERS; ++i) {
            std::snprintf(line, sizeof line,
                          "vessel UMmu_Walker%d UMmu\n  landed Moon %.2f 0.01 0\nend\n", i + 1,
                          0.01 * i);
            text += line;
        }
        return text;
    }

    BenchWorld sim_;
    std::vector<VEK2*> ships_;
};

// A vessel that, once complete, looks itself up the ways a module does (by name, by interface,
// by index, and the focus), and deletes itself in a step once marked.
class Probe final : public VESSEL2 {
public:
    Probe(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}

    void clbkPostCreation() override {
        const OBJHANDLE self = GetHandle();
        char name[64];
        oapiGetObjectName(self, name, sizeof name);
        const int count = static_cast<int>(oapiGetVesselCount());
        if (oapiGetObjectByName(name) != self || oapiGetVesselInterface(self) != this ||
            oapiGetVesselByIndex(count - 1) == nullptr || oapiGetFocusObject() == nullptr)
            fail(std::string("vessel ") + name + " does not find itself");
    }
    void clbkPostStep(double, double, double) override {
        if (doomed) oapiDeleteVessel(GetHandle());
    }

    bool doomed = false;
};

VESSEL* probe_init(OBJHANDLE h, int fm) {
    return new Probe(h, fm);
}
void probe_exit(VESSEL* v) {
    delete static_cast<Probe*>(v);
}

// A world of `n` Probe vessels started from a scenario (the text made in the iteration), every
// other one marked and gone in the first step, the world saved, stepped once more and dropped:
// the look-ups by name and handle, the deletions and the save are where a walk over every
// vessel, once per vessel, would make the count grow with the square of the vessels.
class LookupLoadRunner final : public Runner {
public:
    explicit LookupLoadRunner(int n) : n_(n) {
        std::ofstream cfg("config/vessels/Probe.cfg", std::ios::binary);
        cfg << "module = ProbeModule\n";
        if (!cfg.flush()) fail("cannot write config/vessels/Probe.cfg");
    }
    void once() override {
        vek2sim::ClassRegistry classes;
        vek2sim::FlightLog log(nullptr, false);
        vek2sim::World world(log, classes, bench_folder().bodies());
        classes.add_builtin_module("ProbeModule", probe_init, probe_exit);
        world.events().enable(false);
        std::string text;
        for (int i = 0; i < n_; ++i) text += "vessel V" + std::to_string(i) + " Probe\nend\n";
        text += "focus V" + std::to_string(n_ - 1) + "\n";
        vek2sim::Scenario scenario;
        vek2sim::Error error;
        if (!vek2sim::parse_scenario("many.scn", text, scenario, error) ||
            !vek2sim::load_scenario(world, scenario, error))
            fail(error.text());
        for (size_t i = 0; i < world.vessels().size(); i += 2)
            static_cast<Probe*>(world.vessels()[i]->iface)->doomed = true;
        world.step(0.1);
        const std::string saved = vek2sim::save_scenario(world);
        world.step(0.1);
        // n / 2 left: the even-numbered vessels, 0, 2, ..., deleted themselves.
        if (static_cast<int>(world.vessels().size()) != n_ / 2 || saved.empty())
            fail("the lookup_load world did not end with half its vessels and a saved scenario");
    }

private:
    int n_;
};

/// A case: its name, how many vessels an iteration covers (in the single host-call cases: how
/// many calls it makes), the simulation seconds an iteration advances (0: none), and how it is
/// made.
struct Case {
    std::string name;
    int vessels;
    double sim_seconds;
    std::function<std::unique_ptr<Runner>()> make;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    for (Where w : {Where::LANDED, Where::FLIGHT})
        out.push_back({std::string("vek2_step/") + where_name(w), 1, 0,
                       [w] { return std::make_unique<Vek2StepRunner>(w); }});
    for (Where w : {Where::LANDED, Where::FLIGHT})
        out.push_back({std::string("vek2_floor/") + where_name(w), 1, 0,
                       [w] { return std::make_unique<Vek2FloorRunner>(w); }});
    for (HostCall h : {HostCall::SET_ANIMATION, HostCall::GET_THRUSTER_LEVEL,
                       HostCall::SET_THRUSTER_LEVEL, HostCall::SET_MESH_VISIBILITY})
        out.push_back({std::string("host_call/") + host_call_name(h), CALLS, 0,
                       [h] { return std::make_unique<HostCallRunner>(h); }});
    for (const char* body : {"Earth", "Mars"})
        out.push_back({std::string("air_density/") + body, CALLS, 0,
                       [body] { return std::make_unique<AirDensityRunner>(body); }});
    for (Where w : {Where::LANDED, Where::FLIGHT})
        for (int n : {1, 10, 100, 1000})
            out.push_back({std::string("world_step/") + where_name(w) + "/" + std::to_string(n), n,
                           FRAME_DT, [n, w] { return std::make_unique<WorldStepRunner>(n, w); }});
    // The world step of 1,000 VEK2 in flight with their motion on several threads: its time
    // against world_step/flight/1000's in the same run is the speed-up. Under callgrind, which
    // runs one thread at a time, the count is the work of every thread.
    for (unsigned t : {2u, 4u, 8u})
        out.push_back({"world_step/flight/1000/threads_" + std::to_string(t), 1000, FRAME_DT,
                       [t] { return std::make_unique<WorldStepRunner>(1000, Where::FLIGHT, t); }});
    for (int n : {1, 100, 1000, 10000})
        out.push_back({"startup/" + std::to_string(n), n, 0,
                       [n] { return std::make_unique<StartupRunner>(n); }});
    out.push_back({"entry_scan/" + std::to_string(SCAN_SHIPS + SCAN_WALKERS), SCAN_SHIPS, 0,
                   [] { return std::make_unique<EntryScanRunner>(); }});
    // scripts/bench --scaling compares the instructions per vessel of these two.
    for (int n : {500, 4000})
        out.push_back({"lookup_load/" + std::to_string(n), n, 0,
                       [n] { return std::make_unique<LookupLoadRunner>(n); }});
    return out;
}

/// What the dumps of the measured parts are called in callgrind's files ("desc: Trigger: Client
/// Request: ..."), so that a reader can tell them from the dump at the program's end.
constexpr const char* COUNTED = "vek2_bench measured";

// The part that callgrind counts: `iterations` iterations of the case, in runs between which
// `between` is due. Each run's counts, every thread's, are zeroed before it and dumped after
// it; the loop's own few instructions an iteration are in them.
extern "C" __attribute__((noinline)) void vek2_bench_counted(Runner& r, long iterations) {
#ifdef VEK2_BENCH_CALLGRIND
    while (iterations > 0) {
        const long run = std::min(iterations, r.before_between());
        CALLGRIND_ZERO_STATS;
        for (long i = 0; i < run; ++i) r.once();
        CALLGRIND_DUMP_STATS_AT(COUNTED);
        iterations -= run;
        if (r.before_between() == 0) r.between();
    }
#else
    (void)r;
    (void)iterations;
#endif
}

int count(const std::string& name, long iterations) {
#ifndef VEK2_BENCH_CALLGRIND
    (void)name;
    (void)iterations;
    fail("built without valgrind's callgrind.h: no counting");
    return 2;
#else
    for (const Case& c : cases()) {
        if (c.name != name) continue;
        bench_folder();
        std::unique_ptr<Runner> r = c.make();
        // A first iteration outside the count: caches of the host and the module filled.
        r->once();
        if (r->before_between() == 0) r->between();
        // Instrumented from here on (for every thread), but counted only in the dumps above.
        CALLGRIND_START_INSTRUMENTATION;
        vek2_bench_counted(*r, iterations);
        CALLGRIND_STOP_INSTRUMENTATION;
        std::printf("%s %d %ld\n", c.name.c_str(), c.vessels, iterations);
        return 0;
    }
    fail("no case " + name);
    return 2;
#endif
}

// The process's peak resident memory after a scenario of `n` landed VEK2 is loaded and stepped
// past the gear's stroke (its heap left in small pages, as a fresh run has it), in KiB. The
// caller takes it again with n = 0 for what the program and an empty world hold.
int rss(long n) {
    bench_folder();
    {
        BenchWorld sim(vek2_scenario(static_cast<int>(n), Where::LANDED));
        for (int i = 0; i < 30; ++i) sim.world.step(FRAME_DT);
        if (static_cast<long>(sim.world.vessels().size()) != n) fail("not every vessel loaded");
    }
    struct rusage usage {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) fail("getrusage failed");
    std::printf("rss %ld %ld\n", n, usage.ru_maxrss);  // ru_maxrss: KiB on Linux
    return 0;
}

// The case being timed, kept from one timing of it to the next (Google Benchmark calls a case's
// function again for each trial and repetition), so that its world is built once.
struct Current {
    std::string name;
    std::unique_ptr<Runner> runner;
} current;

Runner& runner_for(const Case& c) {
    if (current.name != c.name || !current.runner) {
        current.runner.reset();  // the last case's world goes before this one's is built
        current.runner = c.make();
        current.name = c.name;
    }
    return *current.runner;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Case& c : cases()) std::printf("%s %d\n", c.name.c_str(), c.vessels);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--count") == 0) {
        if (argc != 4 || std::atol(argv[3]) < 1) fail("usage: vek2_bench --count CASE ITERATIONS");
        return count(argv[2], std::atol(argv[3]));
    }
    if (argc >= 2 && std::strcmp(argv[1], "--rss") == 0) {
        if (argc != 3 || std::atol(argv[2]) < 0) fail("usage: vek2_bench --rss VESSELS");
        return rss(std::atol(argv[2]));
    }
    if (argc >= 2 && std::strcmp(argv[1], "--scenario") == 0) {
        const bool landed = argc == 4 && std::strcmp(argv[3], "landed") == 0;
        if (argc != 4 || std::atol(argv[2]) < 1 || (!landed && std::strcmp(argv[3], "flight") != 0))
            fail("usage: vek2_bench --scenario VESSELS landed|flight");
        std::fputs(vek2_scenario(static_cast<int>(std::atol(argv[2])),
                                 landed ? Where::LANDED : Where::FLIGHT)
                       .c_str(),
                   stdout);
        return 0;
    }
    for (const Case& c : cases()) {
        benchmark::RegisterBenchmark(
            c.name.c_str(),
            [c](benchmark::State& state) {
                bench_folder();
                Runner& r = runner_for(c);
                for (auto _ : state) {
                    r.once();
                    if (r.before_between() == 0) {
                        state.PauseTiming();
                        r.between();
                        state.ResumeTiming();
                    }
                }
                state.SetLabel(r.check());
                state.counters["vessels"] = c.vessels;
                state.counters["large_pages_mib"] = large_page_mib;
                // Seconds per vessel: the iteration's time over its vessels.
                state.counters["per_vessel"] =
                    benchmark::Counter(c.vessels, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
                // Simulation seconds per second of wall time; 0 where an iteration advances no time
                // (every case carries every counter, as the CSV output wants).
                state.counters["x_real_time"] = benchmark::Counter(
                    c.sim_seconds, benchmark::Counter::kIsIterationInvariantRate);
            })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    current.runner.reset();  // before the simulator folder goes
    benchmark::Shutdown();
    return 0;
}
