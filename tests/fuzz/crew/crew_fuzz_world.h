// What the crew fuzz targets share: a temporary simulator folder and vessel classes made once for
// the run, a fresh world of the real simulator for every input, a ship class that owns a crew
// manager, and the check that stops the run on a broken invariant.
//
// Every input starts from the same state: the module-wide crew data is zeroed, the world is new
// and the files an input wrote are gone, so that a finding replays from its input alone.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "crew/add_crew_dialog.h"
#include "crew/crew_data.h"
#include "crew/crew_manager.h"
#include "host/ascii.h"
#include "host/platform/platform.h"
#include "host/sdk.h"
#include "sim/core/bodies.h"
#include "sim/core/docking.h"
#include "sim/core/flight_log.h"
#include "sim/core/input.h"
#include "sim/core/place.h"
#include "sim/core/world.h"
#include "sim/formats/bodies_table.h"
#include "sim/formats/class_config.h"
#include "sim/formats/scenario_io.h"
#include "support/temp_folder.h"

namespace crewfuzz {

/// Empty mass that class set-up gives the ship, kg.
constexpr double EMPTY_MASS = 1000.0;
/// The ship's airlock box, m, vessel frame.
constexpr float BOX_X1 = -7, BOX_X2 = 4, BOX_Y1 = -5, BOX_Y2 = 3, BOX_Z1 = -10, BOX_Z2 = 10;

/// Stops the run with `what` when `ok` is false: libFuzzer reports the abort as a finding and
/// keeps the input.
inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "crew fuzz: invariant broken: %s\n", what);
    std::abort();
}

/// A vessel with a crew manager and the add-crew dialog, and nothing else of its own.
class Ship final : public VESSEL2 {
public:
    Ship(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override { SetEmptyMass(EMPTY_MASS); }
    crew::CrewManager crew;
    crew::AddCrewDialog dialog;
};

inline VESSEL* ship_init(OBJHANDLE h, int fm) {
    return new Ship(h, fm);
}
inline void ship_exit(VESSEL* v) {
    delete static_cast<Ship*>(v);
}

/// The simulator folder of the run (the working folder) and its classes: "Ship", and "UMmu"
/// when a target hands the crew add-on's class in.
class Setup {
public:
    Setup(vek2sim::OvcInitFunc ummu_init, vek2sim::OvcExitFunc ummu_exit) {
        folder.write("config/vessels/Ship.cfg", "module = ShipModule\n");
        // The crew add-on is installed, version 2.0: every ship's crew manager sets up.
        folder.write(platform::native_path(crew::ADDON_MODULE_FILE), "module");
        folder.write(platform::native_path(crew::ADDON_VERSION_FILE), "2.0\n");
        classes.add_builtin_module("ShipModule", ship_init, ship_exit);
        if (ummu_init != nullptr) {
            folder.write("config/vessels/UMmu.cfg", "module = UMmuModule\n");
            classes.add_builtin_module("UMmuModule", ummu_init, ummu_exit);
        }
        vek2sim::Error error;
        const bool ok = vek2sim::parse_bodies(
            "bodies.cfg", "body = Moon 1737.4e3 4.9048695e12 0 0 0\n", bodies, error);
        check(ok, "the body table of the fuzz world");
    }
    /// Writes a file below the simulator folder (native relative path).
    void write(const std::string& relative, const std::string& bytes) const {
        folder.write(relative, bytes);
    }
    /// Removes a file or folder below the simulator folder, if there is one.
    void remove(const std::string& relative) const {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(folder.path()) / relative, ec);
    }

    vek2test::TempFolder folder;
    vek2sim::ClassRegistry classes;
    std::vector<vek2sim::Body> bodies;
};

/// The run's one Setup, made on first use; the arguments count only then.
inline Setup& setup(vek2sim::OvcInitFunc ummu_init = nullptr,
                    vek2sim::OvcExitFunc ummu_exit = nullptr) {
    static Setup s(ummu_init, ummu_exit);
    return s;
}

/// A fresh world for one input, with the module-wide crew data zeroed before and after.
class World {
public:
    World() : log(nullptr, false) {
        crew::detail::reset();
        world = std::make_unique<vek2sim::World>(log, setup().classes, setup().bodies);
    }
    ~World() {
        world.reset();
        crew::detail::reset();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// A new vessel of that class; stops the run when the simulator makes none.
    vek2sim::Vessel& create(const std::string& name, const std::string& class_name) {
        vek2sim::Error error;
        vek2sim::Vessel* v = world->create_vessel(name, class_name, error);
        if (v == nullptr) std::fprintf(stderr, "crew fuzz: %s\n", error.text().c_str());
        check(v != nullptr, "the fuzz world makes its vessel");
        return *v;
    }

    /// A ship whose manager is set up: init, the airlock defined open with the box, `seats`
    /// seats (1 to 100).
    Ship& set_up_ship(const std::string& name, int seats) {
        Ship& s = *static_cast<Ship*>(create(name, "Ship").iface);
        check(s.crew.init(s.GetHandle()) == crew::INIT_READY, "the ship's crew init");
        check(s.crew.define_airlock(1, BOX_X1, BOX_X2, BOX_Y1, BOX_Y2, BOX_Z1, BOX_Z2) == 1,
              "the ship's airlock");
        check(s.crew.set_max_seats(seats) == 1, "the ship's seats");
        return s;
    }

    vek2sim::FlightLog log;
    std::unique_ptr<vek2sim::World> world;
};

/// One member as the roster holds it, for comparisons.
struct Person {
    std::string name, code;
    int age, pulse;
    double weight;
    bool operator==(const Person&) const = default;
};

/// The roster of a manager, slot 0 first.
inline std::vector<Person> roster_of(const crew::CrewManager& c) {
    std::vector<Person> out;
    for (int s = 0; s < c.aboard; ++s) {
        const crew::CrewMember& m = c.roster[s];
        out.push_back({m.name, m.function_code, m.age, m.pulse, m.weight});
    }
    return out;
}

/// The crew as it reads back from its saved lines: a blank of a function code is written as "_",
/// as in every value of the line, and read back as "_".
inline std::vector<Person> as_read_back(std::vector<Person> crew) {
    for (Person& p : crew)
        for (char& c : p.code)
            if (c == ' ') c = '_';
    return crew;
}

/// True when a text field holds its terminator.
template <std::size_t N>
bool terminated(const char (&field)[N]) {
    return std::memchr(field, '\0', N) != nullptr;
}

/// Every roster's invariants: members within the seats, names of 1 to 25 letters, digits and
/// blanks, codes of at most 4, numbers in add_member's ranges, their weight summed on the empty
/// mass, the airlock advertising the free seats.
inline void check_roster(const Ship& ship) {
    const crew::CrewManager& c = ship.crew;
    check(c.aboard >= 0 && c.aboard <= c.max_seats && c.aboard <= crew::ROSTER_SIZE,
          "the roster within its seats");
    double total = 0;
    for (int s = 0; s < c.aboard; ++s) {
        const crew::CrewMember& m = c.roster[s];
        check(terminated(m.name) && terminated(m.function_code), "member texts terminated");
        const std::size_t n = std::strlen(m.name);
        check(n >= 1 && n <= static_cast<std::size_t>(crew::NAME_CHARS), "a name of 1 to 25");
        for (std::size_t i = 0; i < n; ++i)
            check(m.name[i] == ' ' || ascii::is_alnum(m.name[i]),
                  "a name of letters, digits and blanks");
        check(std::strlen(m.function_code) <= static_cast<std::size_t>(crew::FUNCTION_CHARS),
              "a code of at most 4");
        check(m.age >= 1 && m.age <= 140, "an age of 1 to 140");
        check(m.pulse >= 0 && m.pulse <= 180, "a pulse of 0 to 180");
        check(m.weight >= 5 && m.weight <= 300, "a weight of 5 to 300 kg");
        total += m.weight;
    }
    check(c.crew_weight_total == total, "the weight total is the sum aboard");
    check(std::fabs(oapiGetEmptyMass(ship.GetHandle()) - (EMPTY_MASS + total)) < 1e-6,
          "the crew's weight rides on the empty mass");
    check(c.airlock.free_seats == c.max_seats - c.aboard, "the airlock advertises the free seats");
}

/// Splits `data` into texts at each byte `separator`.
inline std::vector<std::string> split(const std::uint8_t* data, std::size_t size, char separator) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == separator)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

}  // namespace crewfuzz
