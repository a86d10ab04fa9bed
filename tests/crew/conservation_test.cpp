// Nobody lost, nobody doubled: three ships with few seats and eight persons, and a long random
// sequence of EVA, walking back in through any airlock, walking away, ejection, airlocks opened
// and closed, docking, transfer, undocking, steps of the real host (some of them paused), and
// saves of the whole world as a scenario, some of them loaded into a fresh world that goes on.
// The crew vessels are the crew add-on's own, loaded from its module as the simulator loads it.
// After every operation and every step each person is in exactly one place: a ship's roster, a
// crew vessel, or the one pending transfer (its vessel and its file), and has the age, pulse and
// weight that they started with; each ship's empty mass carries the weights of its roster; and
// a world loaded from a save has everyone where the save had them.
//
// ctest runs 3000 operations with a fixed seed. The long mode is the same test with the number
// of operations in VEK2_SOAK_OPERATIONS and, optionally, the seed in VEK2_SOAK_SEED
// (scripts/soak sets both from its command line); it prints what it did, or the first operation
// at which someone was lost or doubled with the command that replays it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crew_fixture.h"
#include "sim/formats/scenario.h"

namespace {

using crewtest::Astronaut;
using crewtest::BOX;

struct Person {
    std::string code, name;
    int age, pulse, weight;
};

// Numbers inside the ranges that every path keeps as they are (the crew vessel record writes an
// age above 120 or a pulse above 140 as a fallback, so such a member would come back changed).
// clang-format off
const Person PEOPLE[] = {
    {"Capt", "Ann Lee", 41, 65,  74},
    {"",     "Bo Ng",   30, 70,  80},
    {"Doc",  "Cy Roe",  55, 58,  66},
    {"Eng",  "Di Fox",  28, 90,  92},
    {"",     "Ed Kim",  67, 61, 101},
    {"Sci",  "Flo Day", 35, 77,  58},
    {"Tech", "Gus Orr", 49, 84,  88},
    {"Vip",  "Hal Ito", 22, 99,  70},
};
// clang-format on

constexpr const char* SHIP_NAMES[] = {"Alpha", "Bravo", "Charlie"};
constexpr int SEATS = 4;
// The EVA place lies outside the box, so that a member who steps out stays out until walked
// back in.
constexpr VECTOR3 EVA_PLACE = _V(0, 0, 15);
// The ships circle the Moon 263 km up, 200 m apart: a million operations take some 24 hours of
// simulation time, in which a ship let fall from rest would have reached the ground.
constexpr double ORBIT_RADIUS = 2.0e6;  // m from the Moon's centre
constexpr double SHIP_SPACING = 200.0;  // m

constexpr unsigned DEFAULT_SEED = 20261222u;
constexpr std::uint64_t DEFAULT_OPERATIONS = 3000;

// The ship's own scenario line: its airlock, 1 open or 0 closed.
constexpr const char* AIRLOCK_KEY = "AIRLOCK";

// A ship of any class with a crew, as a vessel keeps one: its crew is set up at class set-up
// (the airlock box BOX, open; SEATS seats; the EVA place), it runs the entry work every step,
// and its scenario block keeps its airlock state and its crew.
class Ship final : public VESSEL2 {
public:
    Ship(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(crewtest::EMPTY_MASS);
        set_up = crew.init(GetHandle()) == crew::INIT_READY &&
                 crew.define_airlock(1, BOX.x1, BOX.x2, BOX.y1, BOX.y2, BOX.z1, BOX.z2) == 1 &&
                 crew.set_max_seats(SEATS) == 1 &&
                 crew.set_eva_placement(EVA_PLACE, _V(0, 0, 0)) == 1;
    }
    void clbkSaveState(FILEHANDLE scn) override {
        SaveDefaultState(scn);
        oapiWriteScenario_string(scn, AIRLOCK_KEY, crew.airlock_open == 1 ? "1" : "0");
        crew.save_scenario(scn);
    }
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        char* line;
        const std::size_t key = std::strlen(AIRLOCK_KEY);
        while (oapiReadScenario_nextline(scn, line)) {
            if (crew.load_scenario_line(line) == 1) continue;
            if (std::strncmp(line, AIRLOCK_KEY, key) == 0 && line[key] == ' ') {
                set_airlock(std::atoi(line + key + 1) == 1 ? 1 : 0);
                continue;
            }
            ParseScenarioLineEx(line, status);
        }
    }
    void clbkPostStep(double, double, double) override {
        const int r = crew.process_entries();
        if (r != crew::ENTRY_NONE) entries.push_back(r);
    }
    int set_airlock(int open) {
        return crew.define_airlock(open, BOX.x1, BOX.x2, BOX.y1, BOX.y2, BOX.z1, BOX.z2);
    }

    crew::CrewManager crew;
    bool set_up = false;       ///< every set-up call succeeded
    std::vector<int> entries;  ///< process_entries' results other than ENTRY_NONE, in order
};

VESSEL* ship_init(OBJHANDLE h, int fm) {
    return new Ship(h, fm);
}
void ship_exit(VESSEL* v) {
    delete static_cast<Ship*>(v);
}

// The label of a crew vessel's name or a record's name field after "UMmu_": the code before
// the first "-", the name after it, blanks written as "_" in vessel names.
Person from_label(std::string label) {
    for (char& c : label)
        if (c == '_') c = ' ';
    Person p{};
    const std::size_t dash = label.find('-');
    p.code = dash == std::string::npos ? "" : label.substr(0, dash);
    p.name = dash == std::string::npos ? label : label.substr(dash + 1);
    return p;
}

std::string key(const Person& p) {
    return p.code + "/" + p.name + "/" + std::to_string(p.age) + "/" + std::to_string(p.pulse) +
           "/" + std::to_string(p.weight);
}

// The number after "KEY " at the start of a line of a saved block ("  KEY VALUE"), or -1.
int saved_number(const std::string& block, const char* key) {
    const std::string line = std::string("  ") + key + " ";
    for (std::size_t at = 0; at < block.size(); at = block.find('\n', at) + 1) {
        if (block.compare(at, line.size(), line) == 0)
            return std::atoi(block.c_str() + at + line.size());
        if (block.find('\n', at) == std::string::npos) break;
    }
    return -1;
}

bool same(const Person& a, const Person& b) {
    return a.code == b.code && a.name == b.name && a.age == b.age && a.pulse == b.pulse &&
           a.weight == b.weight;
}

// The vessel's last attachment to a parent when it is "U-Mm", or null.
const vek2sim::Attachment* member_point(const vek2sim::Vessel& v) {
    const vek2sim::Attachment* last = nullptr;
    for (const vek2sim::Attachment& a : v.def.attachments)
        if (a.toparent) last = &a;
    return last != nullptr && last->id == crewtest::MEMBER_ID ? last : nullptr;
}

// The world of the soak in a simulator folder of its own, with the crew add-on's module, class
// configuration and version file copied from the build's simulator folder. The world can be
// saved as a scenario file and loaded from it into a fresh world: the folder and its files stay,
// as on a disk; the world, its log and the module-wide crew tables start afresh, as when the
// simulator starts again.
class SoakWorld {
public:
    SoakWorld() : bodies_(vek2test::SimWorld::shipped_bodies()) {
        for (const char* file :
             {"modules\\UMmu.dll", "config\\vessels\\UMmu.cfg", "meshes\\UMmu\\ver.dtf"}) {
            const std::string native = platform::native_path(file);
            const std::filesystem::path to = std::filesystem::path(folder.path()) / native;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(std::string(VEK2_TEST_ROOT "/") + native, to);
        }
        folder.write("config/vessels/Ship.cfg",
                     std::string("module = ShipModule\n") + crewtest::SHIP_DOCK_PORTS);
        classes.add_builtin_module("ShipModule", ship_init, ship_exit);
        fresh_world();
    }
    ~SoakWorld() {
        world.reset();
        crew::detail::reset();
    }

    // Makes the three ships in their orbit, the eight persons aboard them in turn; "" or what
    // went wrong.
    std::string start() {
        for (int i = 0; i < 3; ++i) {
            vek2sim::Error error;
            vek2sim::Vessel* v = world->create_vessel(SHIP_NAMES[i], "Ship", error);
            if (v == nullptr) return error.text();
            const double r = ORBIT_RADIUS + SHIP_SPACING * i;
            VESSELSTATUS vs{};
            vs.status = 0;
            vs.rbody = v->body->handle;
            vs.rpos = _V(r, 0, 0);
            vs.rvel = _V(0, 0, std::sqrt(v->body->gm / r));  // circular: v^2 / r = GM / r^2
            apply_status(*world, *v, vs);
        }
        if (!find_ships()) return "a ship was not set up";
        for (int i = 0; i < 8; ++i) {
            const Person& p = PEOPLE[i];
            if (ships[i % 3]->crew.add_member(p.name.c_str(), p.age, p.pulse, p.weight,
                                              p.code.c_str()) != 1)
                return p.name + " was not taken aboard";
        }
        return "";
    }

    // Saves the world to the scenario file as the simulator saves it; "" or what went wrong.
    std::string save() {
        std::string reason;
        if (!platform::write_file(SAVE_FILE, vek2sim::save_scenario(*world), &reason))
            return "the save failed: " + reason;
        ++saves;
        return "";
    }

    // Loads the scenario file into a fresh world in place of this one; "" or what went wrong.
    std::string reload() {
        std::string text;
        if (!platform::read_file(SAVE_FILE, text)) return "the saved scenario cannot be read";
        vek2sim::Scenario scenario;
        vek2sim::Error error;
        if (!vek2sim::parse_scenario(SAVE_FILE, text, scenario, error)) return error.text();
        fresh_world();
        if (!vek2sim::load_scenario(*world, scenario, error)) return error.text();
        if (!find_ships()) return "a ship was not set up again";
        ++reloads;
        return "";
    }

    static constexpr const char* SAVE_FILE = "soak.scn";

    vek2test::TempFolder folder;  // entered first, left last
    vek2sim::ClassRegistry classes;
    std::unique_ptr<vek2sim::FlightLog> log;
    std::unique_ptr<vek2sim::World> world;
    Ship* ships[3] = {};
    std::uint64_t saves = 0, reloads = 0;

private:
    void fresh_world() {
        // The old world goes first: a world makes the one current before it current again.
        world.reset();
        crew::detail::reset();
        log = std::make_unique<vek2sim::FlightLog>(nullptr, false);
        world = std::make_unique<vek2sim::World>(*log, classes, bodies_);
    }
    bool find_ships() {
        for (int i = 0; i < 3; ++i) {
            vek2sim::Vessel* v = world->find(SHIP_NAMES[i]);
            ships[i] = v != nullptr ? static_cast<Ship*>(v->iface) : nullptr;
            if (ships[i] == nullptr || !ships[i]->set_up) return false;
        }
        return true;
    }

    std::vector<vek2sim::Body> bodies_;
};

// Where a person was seen, and as whom.
struct Sighting {
    std::string where;
    Person who;
};

class Conservation {
public:
    SoakWorld sim;
    std::map<int, int> eva_results, entry_results;
    std::uint64_t dockings = 0, undockings = 0;
    // Loads of a save that held a pending transfer, and one that held crew vessels outside.
    std::uint64_t reloads_with_transfer = 0, reloads_with_crew_outside = 0;

    // Every person in exactly one place, with their numbers, and each place named in `places`
    // (person by person, in the order of PEOPLE); a pending transfer has both its vessel,
    // carrying "U-Mm", and its file, and there is never more than one. "" or what is wrong.
    std::string check(std::vector<std::string>* places = nullptr) {
        seen_.clear();
        for (Ship* s : sim.ships) {
            double weights = 0;
            for (int slot = 0; slot < s->crew.crew_count(); ++slot) {
                const crew::CrewMember& m = s->crew.roster[slot];
                weights += m.weight;
                seen_.push_back(
                    {"roster of " + std::string(s->GetName()),
                     {m.function_code, m.name, m.age, m.pulse, static_cast<int>(m.weight)}});
            }
            const double mass = oapiGetEmptyMass(s->GetHandle());
            if (mass != crewtest::EMPTY_MASS + weights)
                return std::string(s->GetName()) + "'s empty mass is " + std::to_string(mass) +
                       " kg for a crew of " + std::to_string(weights) + " kg";
        }
        int transfers = 0;
        for (const auto& v : sim.world->vessels()) {
            if (v->name.rfind("UMmu_", 0) == 0) {
                Person p = from_label(v->name.substr(5));
                if (const vek2sim::Attachment* a = member_point(*v)) {
                    // It offers itself for entry: what a ship would take.
                    p.age = static_cast<int>(a->pos.x);
                    p.pulse = static_cast<int>(a->pos.y);
                    p.weight = static_cast<int>(a->pos.z);
                } else {
                    // Not stepped out yet: the member that a save would keep.
                    const std::string block = saved_block(*sim.world, *v);
                    p.age = saved_number(block, "UMMUAGE");
                    p.pulse = saved_number(block, "UMMUPULSE");
                    p.weight = saved_number(block, "UMMUWEIGHT");
                }
                seen_.push_back({"crew vessel " + v->name, p});
            } else if (v->name.rfind("UMmuT", 0) == 0) {
                ++transfers;
                if (member_point(*v) == nullptr)
                    return "the transfer vessel " + v->name + " carries no U-Mm";
                const std::string r = sim.folder.read("config/UMmutmpT.cfg");
                if (r.size() != 104u)
                    return "the file of " + v->name + " holds " + std::to_string(r.size()) +
                           " bytes";
                Person p = from_label(r.substr(5, r.find('\0') - 5));
                p.age = Astronaut::int32_at(r, 80);
                p.pulse = Astronaut::int32_at(r, 84);
                p.weight = Astronaut::int32_at(r, 92);
                seen_.push_back({"transfer " + v->name, p});
            }
        }
        if (transfers > 1) return std::to_string(transfers) + " transfers wait";
        if (transfers == 0 && sim.folder.exists("config/UMmutmpT.cfg"))
            return "a transfer file waits without its vessel";

        if (places) places->clear();
        for (const Person& p : PEOPLE) {
            const Sighting* found = nullptr;
            int count = 0;
            for (const Sighting& s : seen_) {
                if (s.who.name != p.name) continue;
                ++count;
                found = &s;
            }
            if (count != 1 || !same(found->who, p)) {
                std::string where;
                for (const Sighting& s : seen_)
                    if (s.who.name == p.name) where += " [" + s.where + ": " + key(s.who) + "]";
                return p.name + " (" + key(p) + ") is in" + (count == 0 ? " no place" : where);
            }
            if (places) places->push_back(found->where);
        }
        if (seen_.size() != std::size(PEOPLE)) {
            std::string who;
            for (const Sighting& s : seen_) who += " [" + s.where + ": " + key(s.who) + "]";
            return "someone unknown appeared:" + who;
        }
        return "";
    }

    // Counts the entries that the ships took since the last call.
    void count_entries() {
        for (Ship* s : sim.ships) {
            for (int r : s->entries) ++entry_results[r];
            s->entries.clear();
        }
    }

    std::vector<vek2sim::Vessel*> crew_vessels() const {
        std::vector<vek2sim::Vessel*> out;
        for (const auto& v : sim.world->vessels())
            if (v->name.rfind("UMmu_", 0) == 0) out.push_back(v.get());
        return out;
    }

private:
    std::vector<Sighting> seen_;  // kept between checks, so that its storage is reused
};

// A positive whole number from the environment variable `name`, or `fallback` when it is not
// set; false for any other text.
bool number_from_environment(const char* name, std::uint64_t fallback, std::uint64_t& out) {
    const char* text = std::getenv(name);
    out = fallback;
    if (text == nullptr || text[0] == '\0') return true;
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || errno == ERANGE || n == 0) return false;
    out = n;
    return true;
}

TEST(CrewConservation, EveryPersonIsAlwaysInExactlyOnePlace) {
    std::uint64_t operations = 0, seed = 0;
    ASSERT_TRUE(number_from_environment("VEK2_SOAK_OPERATIONS", DEFAULT_OPERATIONS, operations))
        << "VEK2_SOAK_OPERATIONS is not a positive whole number";
    ASSERT_TRUE(number_from_environment("VEK2_SOAK_SEED", DEFAULT_SEED, seed) && seed <= UINT32_MAX)
        << "VEK2_SOAK_SEED is not a whole number from 1 to " << UINT32_MAX;
    const bool short_mode = operations == DEFAULT_OPERATIONS && seed == DEFAULT_SEED;

    Conservation w;
    ASSERT_EQ(w.sim.start(), "");
    ASSERT_EQ(w.check(), "") << "at the start";
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    // mt19937's output is the same on every platform; the modulo keeps the choices so too.
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const auto replay = [&](std::uint64_t i) {
        return "; replay: scripts/soak " + std::to_string(i + 1) + " " + std::to_string(seed);
    };
    std::vector<std::string> before, after;

    for (std::uint64_t i = 0; i < operations; ++i) {
        Ship& s = *w.sim.ships[pick(3)];
        vek2sim::Vessel& rec = *w.sim.world->find(s.GetHandle());
        std::string op, failure;
        switch (pick(14)) {
            case 0:
            case 1:
            case 2: {  // EVA, or a transfer while docked at port 0
                const int slot = static_cast<int>(pick(SEATS));
                const int r = s.crew.eva_member(s.crew.name_by_slot(slot));
                ++w.eva_results[r];
                op = "EVA from " + rec.name + " gave " + std::to_string(r);
                break;
            }
            case 3: {
                const int r = s.crew.eject_member(s.crew.name_by_slot(0));
                op = "ejection from " + rec.name + " gave " + std::to_string(r);
                break;
            }
            case 4:
            case 5: {  // walk a crew vessel into the box (within 1 m of its centre)
                const auto walkers = w.crew_vessels();
                if (walkers.empty()) continue;
                vek2sim::Vessel& c = *walkers[pick(walkers.size())];
                const VECTOR3 at = _V(-1.5 + (pick(21) - 10.0) / 10, -1 + (pick(21) - 10.0) / 10,
                                      (pick(21) - 10.0) / 10);
                place(*w.sim.world, c, rec, at);
                op = "walked " + c.name + " into " + rec.name;
                break;
            }
            case 6: {  // walk a crew vessel away
                const auto walkers = w.crew_vessels();
                if (walkers.empty()) continue;
                vek2sim::Vessel& c = *walkers[pick(walkers.size())];
                place(*w.sim.world, c, rec, _V(0, 0, 60));
                op = "walked " + c.name + " away";
                break;
            }
            case 7: {
                const int open = s.crew.airlock_open == 1 ? 0 : 1;
                EXPECT_EQ(s.set_airlock(open), 1);
                op = std::string(open ? "opened " : "closed ") + rec.name;
                break;
            }
            case 8:
            case 9: {  // dock this ship's port 0 to another's port 1
                Ship& other = *w.sim.ships[pick(3)];
                vek2sim::Error error;
                vek2sim::Vessel& b = *w.sim.world->find(other.GetHandle());
                if (dock(*w.sim.world, rec, 0, b, 1, error)) ++w.dockings;
                op = "docked " + rec.name + " to " + b.name;
                break;
            }
            case 10: {
                const UINT port = static_cast<UINT>(pick(2));
                if (undock(*w.sim.world, rec, port)) ++w.undockings;
                op = "undocked " + rec.name + " port " + std::to_string(port);
                break;
            }
            case 11: {  // saved, and the world goes on
                failure = w.sim.save();
                op = "saved";
                break;
            }
            case 12: {  // saved and loaded into a fresh world, which goes on
                failure = w.check(&before);
                if (failure.empty()) failure = w.sim.save();
                bool transfer = false, outside = false;
                for (const std::string& where : before) {
                    transfer = transfer || where.rfind("transfer ", 0) == 0;
                    outside = outside || where.rfind("crew vessel ", 0) == 0;
                }
                w.reloads_with_transfer += transfer ? 1 : 0;
                w.reloads_with_crew_outside += outside ? 1 : 0;
                if (failure.empty()) failure = w.sim.reload();
                if (failure.empty()) failure = w.check(&after);
                if (failure.empty() && before != after) {
                    for (std::size_t k = 0; k < before.size(); ++k)
                        if (before[k] != after[k])
                            failure = PEOPLE[k].name + " was saved in the " + before[k] +
                                      " and loaded in the " + after[k];
                }
                op = "saved and loaded";
                break;
            }
            default:
                op = "waited";
                break;
        }
        const std::string when = "operation " + std::to_string(i) + " (" + op + ")";
        if (failure.empty()) failure = w.check();
        ASSERT_EQ(failure, "") << when << replay(i);
        const int steps = static_cast<int>(pick(3));  // none at times: operations in a row
        for (int k = 0; k < steps; ++k) {
            const double dt = pick(8) == 0 ? 0.0 : 0.1;
            w.sim.world->step(dt);
            w.count_entries();
            failure = w.check();
            ASSERT_EQ(failure, "")
                << when << ", then a step of " << (dt == 0.0 ? "0" : "0.1") << " s" << replay(i);
        }
    }
    const auto n = [](auto count) { return std::to_string(count); };
    std::printf(
        "%s\n",
        ("soak: " + n(operations) + " operations, seed " + n(seed) + ": " + n(w.sim.saves) +
         " saves, " + n(w.sim.reloads) + " of them loaded into a fresh world (" +
         n(w.reloads_with_transfer) + " with a transfer pending, " +
         n(w.reloads_with_crew_outside) + " with crew vessels outside); " +
         n(w.eva_results[crew::EVA_DONE]) + " EVAs, " + n(w.eva_results[crew::EVA_TRANSFERRED]) +
         " transfers sent, " + n(w.entry_results[crew::ENTRY_THROUGH_AIRLOCK]) +
         " taken in through an airlock, " + n(w.entry_results[crew::ENTRY_TRANSFERRED]) +
         " by transfer; " + n(w.dockings) + " dockings, " + n(w.undockings) +
         " undockings; every person was always in exactly one place with the same age, "
         "pulse and weight")
            .c_str());
    if (!short_mode) return;
    // The fixed sequence went through every way in and out, often enough to have met the
    // crowded cases too: a docked ship full, a transfer refused while another waits, and saves
    // and loads with people in every kind of place.
    EXPECT_GE(w.eva_results[crew::EVA_DONE], 50);
    EXPECT_GE(w.eva_results[crew::EVA_TRANSFERRED], 10);
    EXPECT_GE(w.eva_results[crew::EVA_PARTNER_FULL], 1);
    EXPECT_GE(w.eva_results[crew::EVA_TRANSFER_PENDING], 1);
    EXPECT_GE(w.entry_results[crew::ENTRY_THROUGH_AIRLOCK], 100);
    EXPECT_GE(w.entry_results[crew::ENTRY_TRANSFERRED], 10);
    EXPECT_GE(w.dockings, 50u);
    EXPECT_GE(w.undockings, 50u);
    EXPECT_GE(w.sim.reloads, 100u);
    EXPECT_GE(w.reloads_with_transfer, 5u);
    EXPECT_GE(w.reloads_with_crew_outside, 50u);
}

}  // namespace
