// Moving the vessels on several threads: the pool runs every piece once, under the caller's
// floating-point modes, and hands a task's exception back; a world of a few hundred
// vessels (landed, lifting off, flying with thrust through vacuum and air, a docked pair, one
// touching down, one crashing, one faulting) flown on 1, 2, 3 and 8 threads leaves the same
// log, the same saved scenario and the same state to the bit, with every callback on the
// calling thread; and the automatic setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

#include "host/sdk.h"
#include "sim/core/text.h"
#include "sim/core/worker_pool.h"
#include "sim/formats/scenario.h"
#include "support/sim_world.h"

namespace {

using vek2sim::WorkerPool;

// --- The pool ----------------------------------------------------------------------------------

TEST(WorkerPool, RunsEveryPieceOnceWhateverTheThreadCount) {
    for (unsigned threads : {1u, 2u, 5u}) {
        WorkerPool pool(threads);
        ASSERT_EQ(pool.threads(), threads);
        // Several runs one after another, of sizes that do and do not split evenly.
        for (size_t count : {size_t{1}, size_t{7}, size_t{1000}, size_t{0}, size_t{4099}}) {
            std::vector<std::atomic<int>> runs(count);
            std::atomic<bool> bad_thread{false};
            pool.run(count, [&](size_t piece, unsigned thread) {
                if (thread >= threads) bad_thread = true;
                ++runs[piece];
            });
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i], 1) << threads << " threads, piece " << i << " of " << count;
            EXPECT_FALSE(bad_thread);
        }
    }
}

// Pieces that each wait until one piece runs on every thread, so that every thread takes one.
// Returns false when that did not happen within ten seconds.
template <class Then>
bool one_piece_a_thread(WorkerPool& pool, Then then) {
    std::atomic<unsigned> arrived{0};
    std::atomic<bool> met{true};
    const unsigned n = pool.threads();
    pool.run(n, [&](size_t, unsigned thread) {
        ++arrived;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (arrived < n)
            if (std::chrono::steady_clock::now() > until) {
                met = false;
                break;
            }
        then(thread);
    });
    return met;
}

TEST(WorkerPool, EveryThreadComputesUnderTheCallersRounding) {
    WorkerPool pool(4);
    const int mode = std::fegetround();
    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    volatile double one = 1, three = 3;
    const double here = one / three;
    double there[4] = {};
    const bool met =
        one_piece_a_thread(pool, [&](unsigned thread) { there[thread] = one / three; });
    std::fesetround(mode);
    ASSERT_TRUE(met) << "the pool's threads did not each take a piece";
    // Rounded up, 1/3 is one unit in the last place above the nearest double.
    EXPECT_EQ(here, std::nextafter(1.0 / 3.0, 1.0));
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(std::memcmp(&there[t], &here, sizeof here), 0) << "thread " << t;
}

#if defined(__x86_64__) || defined(_M_X64)
TEST(WorkerPool, EveryThreadFlushesSubnormalsWhenTheCallerDoes) {
    WorkerPool pool(3);
    const unsigned csr = _mm_getcsr();
    _mm_setcsr(csr | 0x8000);  // flush to zero: a result below the smallest normal double is 0
    volatile double tiny = 1e-300, small = 1e-10;
    double there[3] = {1, 1, 1};
    const bool met =
        one_piece_a_thread(pool, [&](unsigned thread) { there[thread] = tiny * small; });
    _mm_setcsr(csr);
    ASSERT_TRUE(met) << "the pool's threads did not each take a piece";
    EXPECT_GT(tiny * small, 0.0) << "1e-310 is a subnormal double when not flushed";
    for (int t = 0; t < 3; ++t) EXPECT_EQ(there[t], 0.0) << "thread " << t;
}
#endif

TEST(WorkerPool, AnExceptionOfATaskComesBackAndThePoolWorksOn) {
    WorkerPool pool(3);
    for (unsigned thrower = 0; thrower < 3; ++thrower) {
        EXPECT_THROW(one_piece_a_thread(pool,
                                        [&](unsigned thread) {
                                            if (thread == thrower)
                                                throw std::runtime_error("piece failed");
                                        }),
                     std::runtime_error)
            << "thrown on thread " << thrower;
        std::atomic<int> done{0};
        pool.run(100, [&](size_t, unsigned) { ++done; });
        EXPECT_EQ(done, 100);
    }
}

// --- A world flown on several threads ----------------------------------------------------------

// A craft of 1,000 kg with a 500 kg tank, principal moments (2, 4, 8) m^2 and touchdown points
// 2 m below its origin: a 5 kN hover engine along +y, specific impulse 3,000 m/s, and a 100 N
// pitch thruster at (1, 0, 0) along +z, both on the tank; a port on top and one below. The
// "Blaster" class has a lift engine of 1e30 N without a tank, whose first step leaves any
// vessel beyond every speed bound. Each callback notes when it runs on another thread than the
// one that made the world.
std::thread::id g_world_thread;
std::atomic<int> g_callbacks_elsewhere{0};

class Craft final : public VESSEL2 {
public:
    Craft(OBJHANDLE h, int fm, double lift) : VESSEL2(h, fm), lift_max_(lift) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(1000);
        SetPMI(_V(2, 4, 8));
        SetTouchdownPoints(_V(0, -2, 1), _V(-1, -2, -1), _V(1, -2, -1));
        PROPELLANT_HANDLE tank = lift_max_ > 1e6 ? nullptr : CreatePropellantResource(500);
        THRUSTER_HANDLE lift = CreateThruster(_V(0, 0, 0), _V(0, 1, 0), lift_max_, tank, 3000);
        CreateThrusterGroup(&lift, 1, THGROUP_HOVER);
        THRUSTER_HANDLE pitch = CreateThruster(_V(1, 0, 0), _V(0, 0, 1), 100, tank, 3000);
        CreateThrusterGroup(&pitch, 1, THGROUP_ATT_PITCHUP);
    }
    void clbkPreStep(double, double, double) override { note_thread(); }
    void clbkPostStep(double, double, double) override { note_thread(); }

private:
    static void note_thread() {
        if (std::this_thread::get_id() != g_world_thread) ++g_callbacks_elsewhere;
    }
    double lift_max_;
};

VESSEL* craft_init(OBJHANDLE h, int fm) {
    return new Craft(h, fm, 5000);
}
VESSEL* blaster_init(OBJHANDLE h, int fm) {
    return new Craft(h, fm, 1e30);
}
void craft_exit(VESSEL* v) {
    delete static_cast<Craft*>(v);
}

const char* const PORTS_CFG = "dock = 0 2 0  0 1 0  0 0 1\ndock = 0 -2 0  0 -1 0  0 0 1\n";

constexpr double MOON_G = vek2test::MOON_GM / (vek2test::MOON_R * vek2test::MOON_R);  // 1.62 m/s^2

// What a flight leaves: the log with its time stamps, the saved scenario, and every vessel's
// state to the bit, each double as its hexadecimal form.
struct Outcome {
    std::vector<std::string> log;
    std::string saved;
    std::string state;
    unsigned step_threads = 0;
    bool still_docked = false;
};

std::string bits(double x) {
    return vek2sim::format("%a ", x);
}
std::string bits(const VECTOR3& v) {
    return bits(v.x) + bits(v.y) + bits(v.z);
}

// 300 craft and a blaster, flown for 10 s in steps of 0.05 s on `threads` threads:
//   L0 to L119  landed on the Moon's equator 0.01 degrees apart; the even ones hold their hover
//               engine at full (5 kN against a weight of 1,500 x 1.62 = 2,430 N: they lift off),
//               the odd ones at 0.3 (1.5 kN: they stay);
//   O0 to O149  in a circular orbit 10 km up, 1e-4 rad apart, hover at 0.2 and pitch at 0.5;
//   A0 to A19   3,000 m above the Earth at 300 m/s, hover at 0.1, flying through the air;
//   D1, D2      docked, port 0 to port 1, in the orbit, D1's hover at 0.5;
//   F           at the north pole 1 m above where it would stand (standing height 2 m), coming
//               down at 0.5 m/s: it touches down at sqrt(0.5^2 + 2 x 1.62 x 1) = 1.9 m/s;
//   C           50 m up, coming down at 20 m/s: it crashes;
//   B           the blaster in the orbit, its engine at full: its first step faults.
Outcome fly(unsigned threads) {
    vek2test::SimWorld sim;
    sim.add_class("Craft", "CraftModule", craft_init, craft_exit, PORTS_CFG);
    sim.add_class("Blaster", "BlasterModule", blaster_init, craft_exit);
    sim.world.set_threads(threads);
    g_world_thread = std::this_thread::get_id();

    const double r = vek2test::MOON_R + 10e3, speed = std::sqrt(vek2test::MOON_GM / r);
    auto orbit = [&](const std::string& name, const char* cls, double a) {
        return vek2sim::format(
            "vessel %s %s\n  body Moon\n  pos %.3f 0 %.3f\n  vel %.6f 0 %.6f\n  att 0 0 90\nend\n",
            name.c_str(), cls, r * std::cos(a), r * std::sin(a), -speed * std::sin(a),
            speed * std::cos(a));
    };
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += vek2sim::format("vessel L%d Craft\n  landed Moon %.2f 0 0\nend\n", i, 0.01 * i);
    for (int i = 0; i < 150; ++i) text += orbit(vek2sim::format("O%d", i), "Craft", 1e-4 * i);
    const vek2sim::Body& earth = *sim.world.bodies().named("Earth");
    for (int i = 0; i < 20; ++i)
        text += vek2sim::format(
            "vessel A%d Craft\n  body Earth\n  pos 0 %.1f %.1f\n  vel 0 0 300\nend\n", i,
            earth.radius + 3000, 200.0 * i);
    text += orbit("D1", "Craft", 0.1) + orbit("D2", "Craft", 0.1);
    text += vek2sim::format("vessel F Craft\n  pos 0 %.3f 0\n  vel 0 -0.5 0\nend\n",
                            vek2test::MOON_R + 3);
    text += vek2sim::format("vessel C Craft\n  pos 0 0 %.3f\n  vel 0 0 -20\nend\n",
                            vek2test::MOON_R + 50);
    text += orbit("B", "Blaster", 0.2);
    vek2sim::Scenario scn;
    vek2sim::Error error;
    EXPECT_TRUE(vek2sim::parse_scenario("t.scn", text, scn, error)) << error.text();
    EXPECT_TRUE(vek2sim::load_scenario(sim.world, scn, error)) << error.text();
    vek2sim::Error reason;
    EXPECT_TRUE(dock(sim.world, *sim.world.find("D1"), 0, *sim.world.find("D2"), 1, reason))
        << reason;

    for (const auto& v : sim.world.vessels()) {
        const std::string& n = v->name;
        if (n[0] == 'L')
            sim.world.hold_thrust(*v, THGROUP_HOVER, (std::stoi(n.substr(1)) % 2 == 0) ? 1.0 : 0.3);
        if (n[0] == 'O') {
            sim.world.hold_thrust(*v, THGROUP_HOVER, 0.2);
            sim.world.hold_thrust(*v, THGROUP_ATT_PITCHUP, 0.5);
        }
        if (n[0] == 'A') sim.world.hold_thrust(*v, THGROUP_HOVER, 0.1);
    }
    sim.world.hold_thrust(*sim.world.find("D1"), THGROUP_HOVER, 0.5);
    sim.world.hold_thrust(*sim.world.find("B"), THGROUP_HOVER, 1.0);

    g_callbacks_elsewhere = 0;
    for (int i = 0; i < 200; ++i) sim.world.step(0.05);
    EXPECT_EQ(g_callbacks_elsewhere, 0)
        << "callbacks ran off the world's thread on " << threads << " threads";

    Outcome out;
    out.log = sim.log.captured_lines();
    out.saved = vek2sim::save_scenario(sim.world);
    for (const auto& v : sim.world.vessels()) {
        out.state += v->name + (v->status == vek2sim::LANDED ? " landed " : " flying ") +
                     bits(v->longitude) + bits(v->latitude) + bits(v->heading) + bits(v->rpos) +
                     bits(v->rvel) + bits(v->vrot);
        for (double x : v->rot.data) out.state += bits(x);
        for (const auto& p : v->def.propellants) out.state += bits(p.mass);
        out.state += bits(v->force) + bits(v->torque) + (v->faulted ? "faulted\n" : "\n");
    }
    out.step_threads = sim.world.step_threads();
    out.still_docked = docked_at(sim.world, *sim.world.find("D1"), 0) == sim.world.find("D2");
    return out;
}

// The block of vessel `name` in a saved scenario.
std::string block_of(const std::string& saved, const std::string& name) {
    const size_t start = saved.find("vessel " + name + " ");
    if (start == std::string::npos) return {};
    return saved.substr(start, saved.find("\nend\n", start) - start);
}

// Where two texts or logs first differ, or empty when they are the same: the line of each.
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
        if (x != y)
            return "line " + std::to_string(i + 1) + ": \"" + x + "\" against \"" + y + "\"";
    }
    return {};
}
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

size_t count_with(const std::vector<std::string>& lines, const std::string& part) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(part) != std::string::npos;
    return n;
}

TEST(ThreadedWorld, AFlightIsTheSameToTheBitOnAnyNumberOfThreads) {
    const Outcome one = fly(1);
    ASSERT_EQ(one.step_threads, 1u);
    // The flight does what it is there for: every kind of line that the motion writes, in a
    // world that the threads split among themselves.
    EXPECT_EQ(count_with(one.log, " liftoff L"), 60u);
    EXPECT_EQ(count_with(one.log, " touchdown F "), 1u);
    EXPECT_GE(count_with(one.log, " crash C "), 1u);  // it may bounce and crash again
    EXPECT_EQ(count_with(one.log, " fault B state out of range"), 1u);
    EXPECT_TRUE(one.still_docked);
    EXPECT_NE(block_of(one.saved, "F").find("\n  landed Moon "), std::string::npos);
    EXPECT_NE(block_of(one.saved, "D1").find("\n  dock 0 D2 1"), std::string::npos);
    // Some of the odd landed craft stay: 1.5 kN is below their weight of 1,500 x 1.62 N.
    ASSERT_LT(0.3 * 5000, 1500 * MOON_G);
    EXPECT_NE(block_of(one.saved, "L1").find("\n  landed Moon "), std::string::npos);
    EXPECT_EQ(block_of(one.saved, "L0").find("\n  landed Moon "), std::string::npos);

    for (unsigned threads : {2u, 3u, 8u}) {
        const Outcome many = fly(threads);
        EXPECT_EQ(many.step_threads, threads);
        EXPECT_EQ(first_difference(many.log, one.log), "")
            << "the log on " << threads << " threads";
        EXPECT_EQ(first_difference(lines_of(many.saved), lines_of(one.saved)), "")
            << "the saved scenario on " << threads << " threads";
        EXPECT_EQ(first_difference(lines_of(many.state), lines_of(one.state)), "")
            << "the state on " << threads << " threads";
    }
}

TEST(ThreadedWorld, TheAutomaticSettingTakesOneThreadForASmallWorld) {
    using vek2sim::World;
    EXPECT_EQ(vek2sim::automatic_threads(1), 1u);
    EXPECT_EQ(vek2sim::automatic_threads(vek2sim::THREADED_VESSELS - 1), 1u);
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const unsigned large = std::min(processors, vek2sim::AUTOMATIC_THREADS_CAP);
    EXPECT_EQ(vek2sim::automatic_threads(vek2sim::THREADED_VESSELS), large);
    EXPECT_EQ(vek2sim::automatic_threads(100000), large);

    // A world starts automatic; a setting above the most is taken as the most; 0 is automatic
    // again.
    vek2test::SimWorld sim;
    sim.add_class("Craft", "CraftModule", craft_init, craft_exit);
    EXPECT_EQ(sim.world.threads(), 0u);
    for (size_t i = 0; i < vek2sim::THREADED_VESSELS - 1; ++i)
        sim.create(vek2sim::format("V%zu", i), "Craft");
    sim.world.step(0.1);
    EXPECT_EQ(sim.world.step_threads(), 1u);
    sim.create("Last", "Craft");
    sim.world.step(0.1);
    EXPECT_EQ(sim.world.step_threads(), large);
    sim.world.set_threads(1000);
    EXPECT_EQ(sim.world.threads(), vek2sim::MAX_THREADS);
    sim.world.set_threads(2);
    sim.world.step(0.1);
    EXPECT_EQ(sim.world.step_threads(), 2u);
    sim.world.set_threads(0);
    sim.world.step(0.1);
    EXPECT_EQ(sim.world.step_threads(), large);
}

}  // namespace
