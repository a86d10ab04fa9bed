// Nobody lost, nobody doubled: three ships with few seats and eight persons, and a long random
// sequence of EVA, walking back in through any airlock, walking away, ejection, airlocks opened
// and closed, docking, transfer, undocking, steps of the real host (some of them paused), and
// saves of the whole world as a scenario, some of them loaded into a fresh world that goes on.
// Two games share the simulator folder, and with it the crew files: the same three ships, and
// eight other persons with the same codes and numbers; now and then the game in play is saved and
// the other one loaded, often with a transfer under way in one or both. The crew vessels are the
// crew add-on's own, loaded from its module as the simulator loads it. After every operation and
// every step each person of the game in play is in exactly one place: a ship's roster, a crew
// vessel, or the one pending transfer (its vessel, which carries the member's record, and the
// file, which holds it), and has the age, pulse and weight that they started with; nobody of
// the other game appears; each ship's empty mass carries the weights of its roster; and a world
// loaded from a save has everyone where the save had them.
//
// ctest runs 10000 operations with a fixed seed. The long mode is the same test with the number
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
const std::vector<Person> FIRST_GAME = {
    {"Capt", "Ann Lee", 41, 65,  74},
    {"",     "Bo Ng",   30, 70,  80},
    {"Doc",  "Cy Roe",  55, 58,  66},
    {"Eng",  "Di Fox",  28, 90,  92},
    {"",     "Ed Kim",  67, 61, 101},
    {"Sci",  "Flo Day", 35, 77,  58},
    {"Tech", "Gus Orr", 49, 84,  88},
    {"Vip",  "Hal Ito", 22, 99,  70},
};
// The other game in the same folder: the same codes and numbers under other names, so that a
// record of one game's member taken in the other brings in a stranger with the very numbers of
// the transfer vessel's "U-Mm".
const std::vector<Person> SECOND_GAME = {
    {"Capt", "Ann Lea", 41, 65,  74},
    {"",     "Bo Nu",   30, 70,  80},
    {"Doc",  "Cy Rye",  55, 58,  66},
    {"Eng",  "Di Fix",  28, 90,  92},
    {"",     "Ed Kip",  67, 61, 101},
    {"Sci",  "Flo Dey", 35, 77,  58},
    {"Tech", "Gus Oar", 49, 84,  88},
    {"Vip",  "Hal Ita", 22, 99,  70},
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
constexpr std::uint64_t DEFAULT_OPERATIONS = 10000;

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

// The label of a crew vessel's name after "UMmu_": the code before the first "-", the name after
// it, blanks written as "_" (the codes of these persons need no escape).
Person from_vessel_label(std::string label) {
    for (char& c : label)
        if (c == '_') c = ' ';
    Person p{};
    const std::size_t dash = label.find('-');
    p.code = dash == std::string::npos ? "" : label.substr(0, dash);
    p.name = dash == std::string::npos ? label : label.substr(dash + 1);
    return p;
}

// The member of a transfer record's name field, "UMmu_" and the label as it is: the name after
// the last "-".
Person from_record_name(const std::string& field) {
    const std::string label = field.substr(std::min<std::size_t>(5, field.size()));
    Person p{};
    const std::size_t dash = label.rfind('-');
    p.code = dash == std::string::npos ? "" : label.substr(0, dash);
    p.name = dash == std::string::npos ? label : label.substr(dash + 1);
    return p;
}

// The member of a transfer file: its name field and numbers; none for a file of another size.
bool file_member(const std::string& r, Person& p) {
    if (r.size() != 104u) return false;
    p = from_record_name(r.substr(0, r.find('\0')));
    p.age = Astronaut::int32_at(r, 80);
    p.pulse = Astronaut::int32_at(r, 84);
    p.weight = Astronaut::int32_at(r, 92);
    return true;
}

// The member that a transfer vessel's block carries on its line
// "  UMMUTRANSFER AGE PULSE VALUE WEIGHT NAMEFIELD"; false when there is none.
bool carried_member(const std::string& block, Person& p) {
    const std::string key = "  UMMUTRANSFER ";
    const std::size_t at = block.find(key);
    if (at == std::string::npos) return false;
    const std::string line = block.substr(at + key.size(), block.find('\n', at) - at - key.size());
    int value = 0, used = 0;
    if (std::sscanf(line.c_str(), "%d %d %d %d %n", &p.age, &p.pulse, &value, &p.weight, &used) !=
            4 ||
        used == 0)
        return false;
    const Person named = from_record_name(line.substr(static_cast<std::size_t>(used)));
    p.code = named.code;
    p.name = named.name;
    return true;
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
    }
    ~SoakWorld() {
        world.reset();
        crew::detail::reset();
    }

    // Makes the three ships in their orbit in a fresh world, the persons aboard them in turn;
    // "" or what went wrong.
    std::string start(const std::vector<Person>& people) {
        fresh_world();
        for (int i = 0; i < 3; ++i) {
            const std::string made = build(i, /*in_orbit=*/true);
            if (!made.empty()) return made;
        }
        for (std::size_t i = 0; i < people.size(); ++i) {
            const Person& p = people[i];
            if (ships[i % 3]->crew.add_member(p.name.c_str(), p.age, p.pulse, p.weight,
                                              p.code.c_str()) != 1)
                return p.name + " was not taken aboard";
        }
        return "";
    }

    // Saves the world to the scenario `file` as the simulator saves it; "" or what went wrong.
    std::string save(const char* file) {
        std::string reason;
        if (!platform::write_file(file, vek2sim::save_scenario(*world), &reason))
            return "the save failed: " + reason;
        ++saves;
        return "";
    }

    // Makes ship `i` afresh, with nobody aboard: `in_orbit`, in its place in the orbit, 200 m
    // above the one before; else 200 m ahead of another ship, moving with it (in its place in
    // the orbit when there is none). "" or what went wrong.
    std::string build(int i, bool in_orbit) {
        vek2sim::Error error;
        vek2sim::Vessel* v = world->create_vessel(SHIP_NAMES[i], "Ship", error);
        if (v == nullptr) return error.text();
        vek2sim::Vessel* near = nullptr;
        for (const Ship* other : ships)
            if (other != nullptr) near = world->find(other->GetHandle());
        if (!in_orbit && near != nullptr) {
            place(*world, *v, *near, _V(0, 0, SHIP_SPACING));
        } else {
            const double r = ORBIT_RADIUS + SHIP_SPACING * i;
            VESSELSTATUS vs{};
            vs.status = 0;
            vs.rbody = v->body->handle;
            vs.rpos = _V(r, 0, 0);
            vs.rvel = _V(0, 0, std::sqrt(v->body->gm / r));  // circular: v^2 / r = GM / r^2
            apply_status(*world, *v, vs);
        }
        ships[i] = static_cast<Ship*>(v->iface);
        return ships[i]->set_up ? "" : "a ship was not set up";
    }

    // Loads the scenario `file` into a fresh world in place of this one; "" or what went wrong.
    std::string reload(const char* file) {
        std::string text;
        if (!platform::read_file(file, text)) return "the saved scenario cannot be read";
        vek2sim::Scenario scenario;
        vek2sim::Error error;
        if (!vek2sim::parse_scenario(file, text, scenario, error)) return error.text();
        fresh_world();
        if (!vek2sim::load_scenario(*world, scenario, error)) return error.text();
        if (!find_ships()) return "a ship was not set up again";
        ++reloads;
        return "";
    }

    vek2test::TempFolder folder;  // entered first, left last
    vek2sim::ClassRegistry classes;
    std::unique_ptr<vek2sim::FlightLog> log;
    std::unique_ptr<vek2sim::World> world;
    Ship* ships[3] = {};  ///< null for one scrapped
    std::uint64_t saves = 0, reloads = 0;

private:
    void fresh_world() {
        // The old world goes first: a world makes the one current before it current again.
        for (Ship*& ship : ships) ship = nullptr;
        world.reset();
        crew::detail::reset();
        log = std::make_unique<vek2sim::FlightLog>(nullptr, false);
        world = std::make_unique<vek2sim::World>(*log, classes, bodies_);
    }
    // The ships of the world; one that was scrapped is missing.
    bool find_ships() {
        for (int i = 0; i < 3; ++i) {
            vek2sim::Vessel* v = world->find(SHIP_NAMES[i]);
            ships[i] = v != nullptr ? static_cast<Ship*>(v->iface) : nullptr;
            if (ships[i] != nullptr && !ships[i]->set_up) return false;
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

// One of the two games in the folder: its persons, its save file, and where its persons were
// when it was last saved and put aside.
struct Game {
    const std::vector<Person>* people;
    const char* file;
    bool started = false;
    std::vector<std::string> places;
};

class Conservation {
public:
    SoakWorld sim;
    Game games[2] = {{&FIRST_GAME, "first.scn", false, {}},
                     {&SECOND_GAME, "second.scn", false, {}}};
    int playing = 0;  // the game in play
    std::map<int, int> eva_results, entry_results;
    std::uint64_t dockings = 0, undockings = 0;
    // Loads of a save that held a pending transfer, and one that held crew vessels outside.
    std::uint64_t reloads_with_transfer = 0, reloads_with_crew_outside = 0;
    // Ships scrapped, those among them that a transfer vessel was on its way to, and ships built
    // again in their place.
    std::uint64_t scrapped = 0, scrapped_awaited = 0, rebuilt = 0;
    // Changes of the game in play; those where a transfer was under way in a game; and those
    // where the game loaded had one under way and the file held no record of its member (the
    // other game had sent or taken one since).
    std::uint64_t switches = 0, switches_with_transfer = 0, switches_over_another_file = 0;

    const std::vector<Person>& people() const { return *games[playing].people; }

    // Starts the first game; "" or what went wrong.
    std::string start() {
        games[0].started = true;
        return sim.start(people());
    }

    // Every person of the game in play in exactly one place, with their numbers, and each place
    // named in `places` (person by person, in the order of the game's persons); a pending
    // transfer has its vessel, carrying "U-Mm" and the member's record, and the file, which holds
    // that record; there is never more than one; and no file names a person of this game
    // without its transfer vessel. "" or what is wrong.
    std::string check(std::vector<std::string>* places = nullptr) {
        seen_.clear();
        for (Ship* s : sim.ships) {
            if (s == nullptr) continue;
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
        Person in_file{};
        const bool file = file_member(sim.folder.read("config/UMmutmpT.cfg"), in_file);
        for (const auto& v : sim.world->vessels()) {
            if (v->name.rfind("UMmu_", 0) == 0) {
                Person p = from_vessel_label(v->name.substr(5));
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
                const vek2sim::Attachment* a = member_point(*v);
                if (a == nullptr) return "the transfer vessel " + v->name + " carries no U-Mm";
                Person p{};
                if (!carried_member(saved_block(*sim.world, *v), p))
                    return "the transfer vessel " + v->name + " carries no record";
                if (a->pos.x != p.age || a->pos.y != p.pulse || a->pos.z != p.weight)
                    return "the transfer vessel " + v->name + " carries " + key(p) + " on U-Mm " +
                           std::to_string(a->pos.x) + " " + std::to_string(a->pos.y) + " " +
                           std::to_string(a->pos.z);
                if (!file || !same(in_file, p))
                    return "the file of " + v->name + " carrying " + key(p) + " holds " +
                           (file ? key(in_file) : std::string("no record"));
                seen_.push_back({"transfer " + v->name, p});
            }
        }
        if (transfers > 1) return std::to_string(transfers) + " transfers wait";
        if (transfers == 0 && file)
            for (const Person& p : people())
                if (p.name == in_file.name)
                    return "a transfer file of " + p.name + " waits without its vessel";

        if (places) places->clear();
        for (const Person& p : people()) {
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
        if (seen_.size() != people().size()) {
            std::string who;
            for (const Sighting& s : seen_) who += " [" + s.where + ": " + key(s.who) + "]";
            return "someone unknown appeared:" + who;
        }
        return "";
    }

    // Saves the game in play and loads it again into a fresh world; "" or what went wrong.
    std::string save_and_load() {
        std::vector<std::string> before, after;
        std::string failure = check(&before);
        if (failure.empty()) failure = sim.save(games[playing].file);
        bool transfer = false, outside = false;
        for (const std::string& where : before) {
            transfer = transfer || where.rfind("transfer ", 0) == 0;
            outside = outside || where.rfind("crew vessel ", 0) == 0;
        }
        reloads_with_transfer += transfer ? 1 : 0;
        reloads_with_crew_outside += outside ? 1 : 0;
        if (failure.empty()) failure = sim.reload(games[playing].file);
        if (failure.empty()) failure = check(&after);
        if (failure.empty()) failure = moved(before, after);
        return failure;
    }

    // Saves the game in play and puts it aside; the other one is loaded from its save (or
    // started, the first time) and goes on. "" or what went wrong.
    std::string switch_game() {
        Game& leaving = games[playing];
        std::string failure = check(&leaving.places);
        if (failure.empty()) failure = sim.save(leaving.file);
        if (!failure.empty()) return failure;
        bool transfer = under_way(leaving.places);
        playing = 1 - playing;
        Game& coming = games[playing];
        ++switches;
        if (!coming.started) {
            coming.started = true;
            switches_with_transfer += transfer ? 1 : 0;
            return sim.start(people());
        }
        transfer = transfer || under_way(coming.places);
        switches_with_transfer += transfer ? 1 : 0;
        if (under_way(coming.places)) {
            Person in_file{};
            const bool file = file_member(sim.folder.read("config/UMmutmpT.cfg"), in_file);
            bool ours = false;
            for (const Person& p : people()) ours = ours || (file && p.name == in_file.name);
            switches_over_another_file += ours ? 0 : 1;
        }
        std::vector<std::string> after;
        failure = sim.reload(coming.file);
        if (failure.empty()) failure = check(&after);
        if (failure.empty()) failure = moved(coming.places, after);
        return failure;
    }

    // The index of the ship `h`, or -1.
    int ship_index(OBJHANDLE h) const {
        for (int i = 0; i < 3; ++i)
            if (sim.ships[i] != nullptr && sim.ships[i]->GetHandle() == h) return i;
        return -1;
    }

    // Ship `i` is scrapped: everybody aboard is ejected first, so that nobody goes with it; ""
    // or what went wrong. Nothing happens to a ship that is missing or whose crew cannot all
    // get out.
    std::string scrap(int i) {
        Ship* s = i >= 0 ? sim.ships[i] : nullptr;
        if (s == nullptr) return "";
        while (s->crew.crew_count() > 0)
            if (s->crew.eject_member(s->crew.name_by_slot(0)) != crew::EVA_DONE) return "";
        const std::string awaited = std::string("UMmuT") + s->GetName();
        bool waited_for = false;
        for (const auto& v : sim.world->vessels()) waited_for = waited_for || v->name == awaited;
        if (!sim.world->delete_vessel(*sim.world->find(s->GetHandle())))
            return std::string("the host did not delete ") + SHIP_NAMES[i];
        sim.ships[i] = nullptr;
        ++scrapped;
        scrapped_awaited += waited_for ? 1 : 0;
        return "";
    }

    // Counts the entries that the ships took since the last call.
    void count_entries() {
        for (Ship* s : sim.ships) {
            if (s == nullptr) continue;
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
    static bool under_way(const std::vector<std::string>& places) {
        for (const std::string& where : places)
            if (where.rfind("transfer ", 0) == 0) return true;
        return false;
    }
    // "" when everybody is where the save had them, or who moved.
    std::string moved(const std::vector<std::string>& saved,
                      const std::vector<std::string>& loaded) const {
        for (std::size_t k = 0; k < saved.size() && k < loaded.size(); ++k)
            if (saved[k] != loaded[k])
                return people()[k].name + " was saved in the " + saved[k] + " and loaded in the " +
                       loaded[k];
        return saved.size() == loaded.size() ? "" : "the game lost a person over its save";
    }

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
    ASSERT_EQ(w.start(), "");
    ASSERT_EQ(w.check(), "") << "at the start";
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    // mt19937's output is the same on every platform; the modulo keeps the choices so too.
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const auto replay = [&](std::uint64_t i) {
        return "; replay: scripts/soak " + std::to_string(i + 1) + " " + std::to_string(seed);
    };
    for (std::uint64_t i = 0; i < operations; ++i) {
        const std::size_t which = pick(3);
        if (w.sim.ships[which] == nullptr) {
            // A ship scrapped earlier is built again, empty, 200 m ahead of another.
            const std::string when =
                "operation " + std::to_string(i) + " (built " + SHIP_NAMES[which] + " again)";
            ++w.rebuilt;
            ASSERT_EQ(w.sim.build(static_cast<int>(which), /*in_orbit=*/false), "")
                << when << replay(i);
            ASSERT_EQ(w.check(), "") << when << replay(i);
            continue;
        }
        Ship& s = *w.sim.ships[which];
        vek2sim::Vessel& rec = *w.sim.world->find(s.GetHandle());
        std::string op, failure;
        Ship* full_sender = nullptr;  // a sender whose seats are cut for this operation
        int least_steps = 0;
        // Each of the operations 0 to 12 comes 4 times in 60, waiting 5 times, a change of game
        // twice and the scrapping of a ship once.
        const std::size_t kind = pick(60);
        switch (kind < 52 ? kind / 4 : (kind == 56 || kind == 57 ? 13 : (kind == 58 ? 15 : 14))) {
            case 0:
            case 1:
            case 2: {  // EVA, or a transfer while docked at port 0
                const int slot = static_cast<int>(pick(SEATS));
                const int r = s.crew.eva_member(s.crew.name_by_slot(slot));
                ++w.eva_results[r];
                op = "EVA from " + rec.name + " gave " + std::to_string(r);
                // Of the transfers sent, a fifth are saved and loaded at once, before the
                // receiver's scan; a fifth are put aside with their game, while the other game
                // sends or takes its own in the folder; a fifth lose their receiver, which is
                // scrapped (half of those while the sender has no seat free: the seats are cut
                // to those taken until the three steps after, in which the sender looks); and
                // after a fifth the next member aboard tries to cross at once.
                const std::size_t then = r == crew::EVA_TRANSFERRED ? pick(5) : 4;
                if (then == 0) {
                    failure = w.save_and_load();
                    op += ", then saved and loaded";
                } else if (then == 1) {
                    failure = w.switch_game();
                    op += ", then switched to the other game";
                } else if (then == 2) {
                    const int receiver = w.ship_index(s.crew.airlock.docked_partner());
                    if (pick(2) == 0 && s.crew.crew_count() > 0 &&
                        s.crew.set_max_seats(s.crew.crew_count()) == 1)
                        full_sender = &s;
                    failure = w.scrap(receiver);
                    op += ", then its receiver was scrapped";
                    if (full_sender != nullptr) op += " while it had no seat free";
                    least_steps = 3;
                } else if (then == 3 && s.crew.crew_count() > 0) {
                    const int again = s.crew.eva_member(s.crew.name_by_slot(0));
                    ++w.eva_results[again];
                    op += ", then another EVA gave " + std::to_string(again);
                }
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
                const Ship* other = w.sim.ships[pick(3)];
                if (other == nullptr) continue;
                vek2sim::Error error;
                vek2sim::Vessel& b = *w.sim.world->find(other->GetHandle());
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
                failure = w.sim.save(w.games[w.playing].file);
                op = "saved";
                break;
            }
            case 12: {  // saved and loaded into a fresh world, which goes on
                failure = w.save_and_load();
                op = "saved and loaded";
                break;
            }
            case 13: {  // saved and put aside; the other game in the folder goes on
                failure = w.switch_game();
                op = "switched to the other game";
                break;
            }
            case 15: {
                op = "scrapped " + rec.name;
                failure = w.scrap(static_cast<int>(which));
                break;
            }
            default:
                op = "waited";
                break;
        }
        const std::string when = "operation " + std::to_string(i) + " (" + op + ")";
        if (failure.empty()) failure = w.check();
        ASSERT_EQ(failure, "") << when << replay(i);
        // None at times: operations in a row.
        const int steps = std::max(least_steps, static_cast<int>(pick(3)));
        for (int k = 0; k < steps; ++k) {
            const double dt = k < least_steps ? 0.1 : (pick(8) == 0 ? 0.0 : 0.1);
            w.sim.world->step(dt);
            w.count_entries();
            failure = w.check();
            ASSERT_EQ(failure, "")
                << when << ", then a step of " << (dt == 0.0 ? "0" : "0.1") << " s" << replay(i);
        }
        if (full_sender != nullptr && w.sim.ships[which] == full_sender) {
            ASSERT_EQ(full_sender->crew.set_max_seats(SEATS), 1) << when << replay(i);
        }
    }
    const auto n = [](auto count) { return std::to_string(count); };
    std::string said = "soak: " + n(operations) + " operations, seed " + n(seed) + ": ";
    said += n(w.sim.saves) + " saves, " + n(w.sim.reloads) +
            " of them loaded into a fresh world (" + n(w.reloads_with_transfer) +
            " with a transfer pending, " + n(w.reloads_with_crew_outside) +
            " with crew vessels outside); ";
    said += n(w.switches) + " changes between the two games in the folder (" +
            n(w.switches_with_transfer) + " with a transfer under way, " +
            n(w.switches_over_another_file) + " loading one over the other game's transfer file); ";
    said += n(w.eva_results[crew::EVA_DONE]) + " EVAs, " + n(w.eva_results[crew::EVA_TRANSFERRED]) +
            " transfers sent, " + n(w.entry_results[crew::ENTRY_THROUGH_AIRLOCK]) +
            " taken in through an airlock, " + n(w.entry_results[crew::ENTRY_TRANSFERRED]) +
            " by transfer; ";
    said += n(w.dockings) + " dockings, " + n(w.undockings) + " undockings; ";
    said += n(w.scrapped) + " ships scrapped (" + n(w.scrapped_awaited) +
            " with a transfer on its way to them), " + n(w.rebuilt) + " built again; " +
            n(w.entry_results[crew::ENTRY_RETURNED]) + " transfers came back aboard, " +
            n(w.entry_results[crew::ENTRY_RETURNED_OUTSIDE]) + " came back outside; ";
    said += "every person was always in exactly one place with the same age, pulse and weight";
    std::printf("%s\n", said.c_str());
    if (!short_mode) return;
    // The fixed sequence went through every way in and out, often enough to have met the
    // crowded cases too: a docked ship full, a transfer refused while another waits, saves and
    // loads with people in every kind of place, a game loaded with its transfer under way after
    // the other game had written or taken the file, and transfers whose receiver was scrapped
    // coming back aboard and outside.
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
    EXPECT_GE(w.switches, 50u);
    EXPECT_GE(w.switches_with_transfer, 5u);
    EXPECT_GE(w.switches_over_another_file, 2u);
    EXPECT_GE(w.scrapped_awaited, 2u);
    EXPECT_GE(w.entry_results[crew::ENTRY_RETURNED], 1);
    EXPECT_GE(w.entry_results[crew::ENTRY_RETURNED_OUTSIDE], 1);
}

// Runs the world in play for `seconds` in steps of 0.1 s.
void fly(Conservation& w, double seconds) {
    for (int k = 0; k < static_cast<int>(seconds * 10 + 0.5); ++k) {
        w.sim.world->step(0.1);
        w.count_entries();
    }
}

// Alpha (port 0) docks under Bravo (port 1) and sends `name` across.
int send_across(Conservation& w, const char* name) {
    vek2sim::Error error;
    EXPECT_TRUE(dock(*w.sim.world, *w.sim.world->find(std::string("Alpha")), 0,
                     *w.sim.world->find(std::string("Bravo")), 1, error))
        << error;
    return w.sim.ships[0]->crew.eva_member(name);
}

// A game saved with a transfer under way took in whatever record the transfer file held when it
// was loaded again: after another game in the same folder had sent a member of the same numbers,
// that stranger came in and the member sent was lost; after the other game's transfer had been
// taken, the file was gone and the transfer vessel waited for ever. The transfer vessel now
// carries its member's record in its own lines and puts it back into the file.
TEST(CrewConservation, ATransferUnderWayOutlivesASaveWhateverAnotherGameWritesMeanwhile) {
    for (const bool other_waits : {true, false}) {
        const char* other = other_waits ? "the other game's transfer waits" : "it was taken";
        Conservation w;
        ASSERT_EQ(w.start(), "");
        // Ann Lee (41, 65, 74) crosses from Alpha to Bravo, which has a seat free (of its 4, Bo
        // Ng, Ed Kim and Hal Ito hold 3), and the game is saved before Bravo's next scan.
        ASSERT_EQ(send_across(w, "Ann Lee"), crew::EVA_TRANSFERRED) << other;
        ASSERT_EQ(w.check(), "") << other;
        ASSERT_EQ(w.switch_game(), "") << other;

        // The other game sends Ann Lea, of the same numbers, the same way.
        ASSERT_EQ(send_across(w, "Ann Lea"), crew::EVA_TRANSFERRED) << other;
        if (!other_waits) fly(w, 1.0);
        ASSERT_EQ(w.check(), "") << other;
        EXPECT_EQ(w.sim.folder.exists("config/UMmutmpT.cfg"), other_waits) << other;

        // Back to the first game: Ann Lee arrives in Bravo, nobody else.
        ASSERT_EQ(w.switch_game(), "") << other;
        fly(w, 1.0);
        ASSERT_EQ(w.check(), "") << other;
        EXPECT_EQ(crewtest::roster_text(w.sim.ships[1]->crew),
                  "/Bo Ng/30/70/80, /Ed Kim/67/61/101, Vip/Hal Ito/22/99/70, Capt/Ann Lee/41/65/74")
            << other;
        EXPECT_FALSE(w.sim.folder.exists("config/UMmutmpT.cfg")) << other;

        // And the other game's Ann Lea, when hers was still under way, arrives in its Bravo.
        ASSERT_EQ(w.switch_game(), "") << other;
        fly(w, 1.0);
        ASSERT_EQ(w.check(), "") << other;
        EXPECT_EQ(w.sim.ships[1]->crew.age_by_name("Ann Lea"), 41) << other;
    }
}

// A save made with a transfer under way, loaded once, gives the member to the receiver, which
// deletes the file; loaded a second time, the transfer vessel found no file and was never taken,
// and every later transfer answered -7. The transfer vessel now writes its record back.
TEST(CrewConservation, ASaveWithATransferUnderWayLoadsAsOftenAsOneLikes) {
    Conservation w;
    ASSERT_EQ(w.start(), "");
    ASSERT_EQ(send_across(w, "Ann Lee"), crew::EVA_TRANSFERRED);
    ASSERT_EQ(w.sim.save("first.scn"), "");
    for (int load = 1; load <= 2; ++load) {
        ASSERT_EQ(w.sim.reload("first.scn"), "") << load;
        ASSERT_EQ(w.check(), "") << load;
        fly(w, 1.0);
        ASSERT_EQ(w.check(), "") << load;
        EXPECT_EQ(w.sim.ships[1]->crew.age_by_name("Ann Lee"), 41) << load;
        EXPECT_FALSE(w.sim.folder.exists("config/UMmutmpT.cfg")) << load;
        // The way is free for the next transfer, once Bravo, full now, has a fifth seat.
        ASSERT_EQ(w.sim.ships[1]->crew.set_max_seats(5), 1) << load;
        EXPECT_EQ(w.sim.ships[0]->crew.eva_member("Di Fox"), crew::EVA_TRANSFERRED) << load;
    }
}

}  // namespace
