// A world of the real simulator for the crew tests: a small test vessel class that owns a crew
// manager, a do-nothing crew vessel class "UMmu", and the crew add-on's files in the temporary
// simulator folder. The module-wide crew tables start afresh with every world.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crew/add_crew_dialog.h"
#include "crew/crew_data.h"
#include "crew/crew_manager.h"
#include "host/platform/platform.h"
#include "sim/scenario_io.h"
#include "support/sim_world.h"

namespace crewtest {

/// Empty mass that class set-up gives the test vessel, kg.
constexpr double EMPTY_MASS = 1000.0;

/// A vessel of any class with a crew: it reports the add-on check every step, as a vessel does.
class CrewVessel final : public VESSEL2 {
public:
    CrewVessel(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override { SetEmptyMass(EMPTY_MASS); }
    void clbkPostStep(double, double, double) override {
        if (report_install_warning) crew.show_install_warning("VEK2");
    }
    crew::CrewManager crew;
    crew::AddCrewDialog dialog;
    bool report_install_warning = false;
};

/// The walking astronaut: a vessel that does nothing.
class Astronaut final : public VESSEL2 {
public:
    Astronaut(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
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

class CrewWorld : public vek2test::SimWorld {
public:
    /// A world with the add-on's module file and, unless `version` is null, its version file
    /// holding `version`; `with_astronaut` registers the class "UMmu".
    explicit CrewWorld(bool with_addon = true, const char* version = "2.0",
                       bool with_astronaut = true) {
        crew::detail::reset();
        add_class("CrewShip", "CrewShipModule", crew_vessel_init, crew_vessel_exit);
        if (with_astronaut) add_class("UMmu", "UMmuStandIn", astronaut_init, astronaut_exit);
        if (with_addon) folder.write(platform::native_path("modules\\UMmu.dll"), "module");
        if (version) folder.write("meshes/UMmu/ver.dtf", std::string(version) + "\n");
    }
    ~CrewWorld() { crew::detail::reset(); }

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
