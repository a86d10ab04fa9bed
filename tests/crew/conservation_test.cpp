// Nobody lost, nobody doubled: three ships with few seats and eight persons, and a long random
// sequence (fixed seed) of EVA, walking back in through any airlock, walking away, ejection,
// airlocks opened and closed, docking, transfer, undocking and steps of the real host, some of
// them paused. After every operation and every step each person is in exactly one place: a
// ship's roster, a crew vessel, or the one pending transfer (its vessel and its file), and has
// the age, pulse and weight that they started with.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crew_fixture.h"

namespace {

using crewtest::Astronaut;
using crewtest::CrewVessel;
using crewtest::CrewWorld;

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

// What was found where, as CODE/NAME/AGE/PULSE/WEIGHT, with the place.
struct Sighting {
    std::string where;
    Person who;
};

std::string key(const Person& p) {
    return p.code + "/" + p.name + "/" + std::to_string(p.age) + "/" + std::to_string(p.pulse) +
           "/" + std::to_string(p.weight);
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

class Conservation {
public:
    Conservation() {
        const char* names[] = {"Alpha", "Bravo", "Charlie"};
        for (int i = 0; i < 3; ++i) {
            CrewVessel& s = sim.flying_ship(names[i], _V(2.0e6 + 200.0 * i, 0, 0), 1, SEATS);
            // The EVA place lies outside the box, so that a member who steps out stays out
            // until walked back in.
            EXPECT_EQ(s.crew.set_eva_placement(_V(0, 0, 15), _V(0, 0, 0)), 1);
            ships.push_back(&s);
        }
        for (int i = 0; i < 8; ++i) {
            const Person& p = PEOPLE[i];
            EXPECT_EQ(ships[static_cast<std::size_t>(i % 3)]->crew.add_member(
                          p.name.c_str(), p.age, p.pulse, p.weight, p.code.c_str()),
                      1);
        }
    }

    static constexpr int SEATS = 4;
    CrewWorld sim;
    std::vector<CrewVessel*> ships;
    std::map<int, int> eva_results, entry_results;
    int dockings = 0, undockings = 0;

    // Every person in exactly one place, with their numbers; a pending transfer has both its
    // vessel and its file, and there is never more than one.
    void check(const std::string& when) {
        std::vector<Sighting> seen;
        for (CrewVessel* s : ships)
            for (int slot = 0; slot < s->crew.crew_count(); ++slot) {
                const crew::CrewMember& m = s->crew.roster[slot];
                seen.push_back(
                    {"roster of " + std::string(s->GetName()),
                     {m.function_code, m.name, m.age, m.pulse, static_cast<int>(m.weight)}});
            }
        int transfers = 0;
        for (const auto& v : sim.world.vessels()) {
            if (v->name.rfind("UMmu_", 0) == 0) {
                Person p = from_label(v->name.substr(5));
                const vek2sim::Attachment* member = nullptr;
                for (const vek2sim::Attachment& a : v->def.attachments)
                    if (a.toparent) member = &a;
                ASSERT_NE(member, nullptr) << when << ": " << v->name;
                ASSERT_EQ(member->id, "U-Mm") << when << ": " << v->name;
                p.age = static_cast<int>(member->pos.x);
                p.pulse = static_cast<int>(member->pos.y);
                p.weight = static_cast<int>(member->pos.z);
                seen.push_back({"crew vessel " + v->name, p});
            } else if (v->name.rfind("UMmuT", 0) == 0) {
                ++transfers;
                const std::string r = sim.folder.read("config/UMmutmpT.cfg");
                ASSERT_EQ(r.size(), 104u) << when << ": the file of " << v->name;
                Person p = from_label(r.substr(5, r.find('\0') - 5));
                p.age = Astronaut::int32_at(r, 80);
                p.pulse = Astronaut::int32_at(r, 84);
                p.weight = Astronaut::int32_at(r, 92);
                seen.push_back({"transfer " + v->name, p});
            }
        }
        ASSERT_LE(transfers, 1) << when;
        if (transfers == 0) {
            ASSERT_FALSE(sim.folder.exists("config/UMmutmpT.cfg")) << when;
        }

        for (const Person& p : PEOPLE) {
            std::string places;
            int count = 0;
            for (const Sighting& s : seen) {
                if (s.who.name != p.name) continue;
                ++count;
                places += " [" + s.where + ": " + key(s.who) + "]";
                EXPECT_EQ(key(s.who), key(p)) << when << ": " << s.where;
            }
            ASSERT_EQ(count, 1) << when << ": " << p.name << " is in" << places;
        }
        ASSERT_EQ(seen.size(), std::size(PEOPLE)) << when << ": someone unknown appeared";
    }

    void step(double dt, const std::string& when) {
        sim.world.step(dt);
        for (CrewVessel* s : ships) {
            for (int r : s->entries) ++entry_results[r];
            s->entries.clear();
        }
        check(when + ", then a step of " + std::to_string(dt) + " s");
    }

    std::vector<vek2sim::Vessel*> crew_vessels() {
        std::vector<vek2sim::Vessel*> out;
        for (const auto& v : sim.world.vessels())
            if (v->name.rfind("UMmu_", 0) == 0) out.push_back(v.get());
        return out;
    }
};

TEST(CrewConservation, EveryPersonIsAlwaysInExactlyOnePlace) {
    Conservation w;
    w.check("at the start");
    std::mt19937 random(20261222u);
    // mt19937's output is the same on every platform; the modulo keeps the choices so too.
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };

    for (int i = 0; i < 3000; ++i) {
        CrewVessel& s = *w.ships[pick(3)];
        vek2sim::Vessel& rec = w.sim.record(s);
        std::string op;
        switch (pick(12)) {
            case 0:
            case 1:
            case 2: {  // EVA, or a transfer while docked at port 0
                const int slot = static_cast<int>(pick(Conservation::SEATS));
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
                w.sim.world.place(c, rec, at);
                op = "walked " + c.name + " into " + rec.name;
                break;
            }
            case 6: {  // walk a crew vessel away
                const auto walkers = w.crew_vessels();
                if (walkers.empty()) continue;
                vek2sim::Vessel& c = *walkers[pick(walkers.size())];
                w.sim.world.place(c, rec, _V(0, 0, 60));
                op = "walked " + c.name + " away";
                break;
            }
            case 7: {
                const int open = s.crew.airlock_open == 1 ? 0 : 1;
                EXPECT_EQ(s.crew.define_airlock(open, -7, 4, -5, 3, -10, 10), 1);
                op = std::string(open ? "opened " : "closed ") + rec.name;
                break;
            }
            case 8:
            case 9: {  // dock this ship's port 0 to another's port 1
                CrewVessel& other = *w.ships[pick(3)];
                std::string error;
                if (w.sim.world.dock(rec, 0, w.sim.record(other), 1, error)) ++w.dockings;
                op = "docked " + rec.name + " to " + std::string(other.GetName());
                break;
            }
            case 10: {
                const UINT port = static_cast<UINT>(pick(2));
                if (w.sim.world.undock(rec, port)) ++w.undockings;
                op = "undocked " + rec.name + " port " + std::to_string(port);
                break;
            }
            default:
                op = "waited";
                break;
        }
        const std::string when = "operation " + std::to_string(i) + " (" + op + ")";
        w.check(when);
        if (::testing::Test::HasFatalFailure()) return;
        const int steps = static_cast<int>(pick(3));  // none at times: operations in a row
        for (int k = 0; k < steps; ++k) {
            w.step(pick(8) == 0 ? 0.0 : 0.1, when);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    // The sequence went through every way in and out, often enough to have met the crowded
    // cases too: a docked ship full, a transfer refused while another waits.
    EXPECT_GE(w.eva_results[crew::EVA_DONE], 50);
    EXPECT_GE(w.eva_results[crew::EVA_TRANSFERRED], 10);
    EXPECT_GE(w.eva_results[crew::EVA_PARTNER_FULL], 1);
    EXPECT_GE(w.eva_results[crew::EVA_TRANSFER_PENDING], 1);
    EXPECT_GE(w.entry_results[crew::ENTRY_THROUGH_AIRLOCK], 100);
    EXPECT_GE(w.entry_results[crew::ENTRY_TRANSFERRED], 10);
    EXPECT_GE(w.dockings, 50);
    EXPECT_GE(w.undockings, 50);
}

}  // namespace
