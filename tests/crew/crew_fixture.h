// A world of the real simulator for the crew tests: a small test vessel class that owns a crew
// manager, a tiny crew vessel class "UMmu", and the crew add-on's files in the temporary
// simulator folder. The module-wide crew tables start afresh with every world.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "crew/add_crew_dialog.h"
#include "crew/crew_data.h"
#include "crew/crew_manager.h"
#include "host/platform/platform.h"
#include "sim/formats/scenario_io.h"
#include "support/sim_world.h"

namespace crewtest {

/// Empty mass that class set-up gives the test vessel, kg.
constexpr double EMPTY_MASS = 1000.0;

/// A vessel of any class with a crew: when asked, it runs the entry work and the add-on check
/// every step, as a vessel does.
class CrewVessel final : public VESSEL2 {
public:
    CrewVessel(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override { SetEmptyMass(EMPTY_MASS); }
    void clbkPostStep(double, double, double) override {
        if (during_step) {
            const auto once = std::move(during_step);
            during_step = nullptr;
            once(*this);
        }
        if (run_entries) {
            const int r = crew.process_entries();
            if (r != crew::ENTRY_NONE) entries.push_back(r);
        }
        if (report_install_warning) crew.show_install_warning("VEK2");
    }
    /// Opens (1) or closes (0) the airlock with the tests' box, as the vessel's ramp key does.
    int set_airlock_state(int state);
    crew::CrewManager crew;
    crew::AddCrewDialog dialog;
    std::function<void(CrewVessel&)> during_step;  ///< run once in the next step's post-step
    bool run_entries = false;                      ///< process_entries every step
    std::vector<int> entries;                      ///< its results other than ENTRY_NONE, in order
    bool report_install_warning = false;
};

/// The id of the attachment that carries a crew vessel's member: (age, pulse, weight).
constexpr const char* MEMBER_ID = "U-Mm";

/// The walking astronaut, as small as the crew system lets it be: a seat attachment to a parent
/// of its own, and when the crew vessel record was written for it (its name field, blanks as
/// "_", is the vessel's name, a clash number aside, or the start of it when the field is full),
/// the member's "U-Mm" after it.
class Astronaut final : public VESSEL2 {
public:
    Astronaut(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        CreateAttachment(true, _V(0, 0, 0), _V(0, -1, 0), _V(0, 0, 1), "Seat", false);
        std::string r;
        if (!platform::read_file("config\\UMmutmp.cfg", r) || r.size() != 104) return;
        std::string written = r.substr(0, r.find('\0'));
        for (char& c : written)
            if (c == ' ') c = '_';
        const std::string name = GetName();
        const bool full = written.size() >= 38;  // a longer name is cut to 38
        if (name.compare(0, written.size(), written) != 0 ||
            (!full && name.find_first_not_of("0123456789", written.size()) != std::string::npos))
            return;
        CreateAttachment(true, _V(int32_at(r, 80), int32_at(r, 84), int32_at(r, 92)), _V(0, 0, 0),
                         _V(0, 0, 0), MEMBER_ID, false);
    }
    void clbkPostCreation() override {
        if (vanish_on_creation) oapiDeleteVessel(GetHandle(), nullptr);
    }
    /// The little-endian int32 at `offset` of a record.
    static std::int32_t int32_at(const std::string& r, std::size_t offset) {
        std::uint32_t u = 0;
        for (int i = 3; i >= 0; --i)
            u = (u << 8) | static_cast<unsigned char>(r.at(offset + static_cast<std::size_t>(i)));
        return static_cast<std::int32_t>(u);
    }
    /// While true, every new crew vessel deletes itself as soon as it is made; made during a
    /// step, it then hands back a handle without an interface.
    static inline bool vanish_on_creation = false;
};

inline VESSEL* crew_vessel_init(OBJHANDLE h, int fm) {
    return new CrewVessel(h, fm);
}
inline void crew_vessel_exit(VESSEL* v) {
    delete static_cast<CrewVessel*>(v);
}
inline VESSEL* astronaut_init(OBJHANDLE h, int fm) {
    return new Astronaut(h, fm);
}
inline void astronaut_exit(VESSEL* v) {
    delete static_cast<Astronaut*>(v);
}

/// The airlock box the tests define, m, vessel frame.
struct Box {
    float x1, x2, y1, y2, z1, z2;
};
constexpr Box BOX = {-7.0f, 4.0f, -5.0f, 3.0f, -10.0f, 10.0f};

inline int CrewVessel::set_airlock_state(int state) {
    return crew.define_airlock(state, BOX.x1, BOX.x2, BOX.y1, BOX.y2, BOX.z1, BOX.z2);
}

/// The test ship's docking ports: 0 on its top, 1 under its bottom, 14 m from its origin, so
/// that port 0 of one ship docked to port 1 of another holds that one upright 28 m above.
constexpr const char* SHIP_DOCK_PORTS =
    "dock = 0 14 0  0 1 0  0 0 1\n"
    "dock = 0 -14 0  0 -1 0  0 0 1\n";

class CrewWorld : public vek2test::SimWorld {
public:
    /// A world with the add-on's module file and, unless `version` is null, its version file
    /// holding `version`; `with_astronaut` registers the class "UMmu".
    explicit CrewWorld(bool with_addon = true, const char* version = "2.0",
                       bool with_astronaut = true) {
        crew::detail::reset();
        add_class("CrewShip", "CrewShipModule", crew_vessel_init, crew_vessel_exit,
                  SHIP_DOCK_PORTS);
        if (with_astronaut) add_class("UMmu", "UMmuStandIn", astronaut_init, astronaut_exit);
        if (with_addon) folder.write(platform::native_path("modules\\UMmu.dll"), "module");
        if (version) folder.write("meshes/UMmu/ver.dtf", std::string(version) + "\n");
    }
    ~CrewWorld() {
        crew::detail::reset();
        Astronaut::vanish_on_creation = false;
    }

    /// A crew vessel after class set-up, its manager not yet initialised.
    CrewVessel& ship(const std::string& name) {
        return *static_cast<CrewVessel*>(create(name, "CrewShip").iface);
    }

    /// A crew vessel whose manager is set up: init, the airlock defined with BOX in `state`,
    /// `seats` seats.
    CrewVessel& set_up_ship(const std::string& name, int state = 1, int seats = 15) {
        CrewVessel& v = ship(name);
        EXPECT_EQ(v.crew.init(v.GetHandle()), crew::INIT_READY);
        EXPECT_EQ(v.crew.define_airlock(state, BOX.x1, BOX.x2, BOX.y1, BOX.y2, BOX.z1, BOX.z2), 1);
        EXPECT_EQ(v.crew.set_max_seats(seats), 1);
        return v;
    }

    /// A ship whose manager is set up, flying at `pos` (m from the default body's centre) with its
    /// axes along the global ones, so places in its frame are exact; it runs the entry work every
    /// step, its scan timer and its look for transfers to bring back starting at 0.
    CrewVessel& flying_ship(const std::string& name, VECTOR3 pos, int state = 1, int seats = 15) {
        CrewVessel& v = set_up_ship(name, state, seats);
        vek2sim::Vessel& r = record(v);
        r.status = vek2sim::FLYING;
        r.rpos = pos;
        r.rvel = _V(0, 0, 0);
        r.vrot = _V(0, 0, 0);
        r.rot = _M(1, 0, 0, 0, 1, 0, 0, 0, 1);
        v.run_entries = true;
        v.crew.airlock.scan_timer = 0;
        v.crew.airlock.orphan_timer = 0;
        return v;
    }

    /// A crew vessel of the class "UMmu" named `name`, with its seat and then, unless
    /// `member_id` is null, a last attachment to a parent of that id carrying (age, pulse,
    /// weight); put at `point` of `ref`'s frame (m).
    vek2sim::Vessel& walker(const std::string& name, const VESSEL& ref, VECTOR3 point, int age = 41,
                            int pulse = 65, int weight = 74, const char* member_id = MEMBER_ID) {
        vek2sim::Vessel& w = create(name, "UMmu");
        if (member_id != nullptr)
            w.iface->CreateAttachment(true, _V(age, pulse, weight), _V(0, 0, 0), _V(0, 0, 0),
                                      member_id, false);
        vek2sim::place(world, w, record(ref), point);
        return w;
    }

    /// Docks port `port_a` of `a` to port `port_b` of `b` (b moves to a); fails the test when
    /// the host refuses.
    void dock(const VESSEL& a, UINT port_a, const VESSEL& b, UINT port_b) {
        vek2sim::Error error;
        EXPECT_TRUE(vek2sim::dock(world, record(a), port_a, record(b), port_b, error)) << error;
    }

    /// Steps of `dt` seconds (0.1 by default) until `seconds` of simulation time have passed.
    void run(double seconds, double dt = 0.1) {
        for (double t = 0; t < seconds - 1e-9; t += dt) world.step(dt);
    }

    /// The host's record of a vessel.
    vek2sim::Vessel& record(const VESSEL& v) { return *world.find(v.GetHandle()); }

    /// The vessel's empty mass as the host holds it, kg.
    static double empty_mass(const VESSEL& v) { return oapiGetEmptyMass(v.GetHandle()); }

    /// The lines that the manager's save writes.
    static std::string saved(const crew::CrewManager& crew) {
        vek2sim::ScenarioWriter writer;
        crew.save_scenario(writer.handle());
        return writer.text;
    }
};

/// The advertisement that the vessel's "UMmu" attachment point for children carries; fails the
/// test unless there is exactly one.
inline const vek2sim::Attachment* airlock_attachment(const vek2sim::Vessel& v) {
    const vek2sim::Attachment* found = nullptr;
    int count = 0;
    for (const vek2sim::Attachment& a : v.def.attachments)
        if (a.id == "UMmu" && !a.toparent) found = &a, ++count;
    EXPECT_EQ(count, 1) << v.name << " has " << count << " \"UMmu\" points";
    return found;
}

/// `prefix`, the number `n` and `suffix` joined. Appended one after the other: g++ 12 at -O3
/// warns falsely about a literal added in front of a number's text.
inline std::string numbered(const std::string& prefix, int n, const std::string& suffix = "") {
    std::string out = prefix;
    out += std::to_string(n);
    out += suffix;
    return out;
}

/// The manager's roster as "CODE/NAME/AGE/PULSE/WEIGHT" entries, slot 0 first.
inline std::string roster_text(const crew::CrewManager& crew) {
    std::string out;
    for (int s = 0; s < crew.aboard; ++s) {
        const crew::CrewMember& m = crew.roster[s];
        if (!out.empty()) out += ", ";
        out += std::string(m.function_code) + "/" + m.name + "/" + std::to_string(m.age) + "/" +
               std::to_string(m.pulse) + "/" + std::to_string(static_cast<int>(m.weight));
    }
    return out;
}

}  // namespace crewtest
