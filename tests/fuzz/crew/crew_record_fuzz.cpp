// The crew vessel record "config\UMmutmp.cfg" as the crew add-on's vessel reads it at class
// set-up. The first byte chooses the new vessel's name: the one the record's name field gives
// (blanks as "_"), with a clash number or not, or a name of its own; the rest is the whole file.
//
// Whatever the file holds, the crew vessel carries a member whose numbers are in their ranges and
// whose mesh is a usable name; a record written for the vessel gives each number that is in its
// range and a usable mesh; one written for another vessel gives the default member; and what the
// vessel saves loads back as the same member. Walking into a ship's airlock, it brings that
// member aboard, or stays outside when its name names nobody.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "addons/crew/crew_record.h"
#include "addons/crew/ummu.h"
#include "crew_fuzz_world.h"
#include "sim/core/error.h"
#include "sim/core/place.h"
#include "sim/core/text.h"
#include "sim/formats/scenario_io.h"

namespace {

using crewfuzz::check;

VESSEL* ummu_init(OBJHANDLE h, int fm) {
    return new UMmu(h, fm);
}
void ummu_exit(VESSEL* v) {
    delete static_cast<UMmu*>(v);
}

bool same_member(const ummu::Member& a, const ummu::Member& b) {
    return a.age == b.age && a.pulse == b.pulse && a.weight == b.weight && a.value == b.value &&
           a.eject == b.eject && std::strcmp(a.mesh, b.mesh) == 0;
}

std::int32_t int32_at(const std::string& r, std::size_t offset) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | static_cast<unsigned char>(r[offset + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(u);
}

// The vessel name the record's name field gives, blanks as "_"; empty when the field holds no
// terminator or no text.
std::string record_name(const std::string& record) {
    if (record.size() < ummu::RECORD_SIZE) return {};
    const std::size_t end = record.find('\0');
    if (end == std::string::npos || end >= 40) return {};
    std::string name = record.substr(0, end);
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

// True when a crew vessel's name gives back a member with a name: the label after "UMmu_" (as
// much as the entry reads, "_" as blanks), the name after its first "-", or the whole label. A
// name starting "UMmuT" is a transfer vessel's, for the ship it names, never walked in.
bool names_someone(const std::string& vessel_name) {
    if (vessel_name.size() < 5 || vessel_name.compare(0, 5, "UMmuT") == 0) return false;
    std::string label = vessel_name.substr(0, 39).substr(5, 32);
    const std::size_t dash = label.find('-');
    if (dash != std::string::npos) label = label.substr(dash + 1);
    return !label.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    crewfuzz::Setup& s = crewfuzz::setup(ummu_init, ummu_exit);
    const std::string record(reinterpret_cast<const char*>(data + 1), size - 1);
    s.write(platform::native_path(ummu::RECORD_FILE), record);

    crewfuzz::World w;
    const std::string written = record_name(record);
    std::string name = written;
    const int choice = data[0] % 3;
    if (choice == 1) name += "12";
    // A name the world cannot give (empty, a body's in any letter case, or the copy's or ship's
    // made later) falls back to a name of its own.
    if (choice == 2 || name.empty() || w.world->bodies().named(name) != nullptr || name == "Copy" ||
        name == "Ship")
        name = "UMmu_Someone_Else";
    // Written for the vessel: its name, or its name's start followed by digits only.
    const bool for_this_vessel =
        !written.empty() && name.compare(0, written.size(), written) == 0 &&
        name.find_first_not_of("0123456789", written.size()) == std::string::npos;

    vek2sim::Vessel& v = w.create(name, "UMmu");
    const ummu::Member m = static_cast<UMmu*>(v.iface)->member;  // a copy: the vessel may go
    for (const ummu::NumberField& f : ummu::NUMBER_FIELDS)
        check(m.*f.field >= f.min && m.*f.field <= f.max, "each number in its range");
    check(ummu::valid_mesh(m.mesh), "a usable mesh");
    check(oapiGetEmptyMass(v.handle) == m.weight + 80.0, "the member's weight and the suit");

    const ummu::Member defaults = ummu::default_member();
    if (!for_this_vessel) {
        check(same_member(m, defaults), "a record for another vessel gives the default member");
    } else {
        for (const ummu::NumberField& f : ummu::NUMBER_FIELDS) {
            const std::int32_t n = int32_at(record, f.offset);
            const int want = n >= f.min && n <= f.max ? n : f.fallback;
            check(m.*f.field == want, "a number of the record, or its fallback out of range");
        }
        const std::string mesh = record.substr(40, 40);
        const std::string text = mesh.substr(0, mesh.find('\0'));
        const bool usable = mesh.find('\0') != std::string::npos && ummu::valid_mesh(text.c_str());
        check(std::string(m.mesh) == (usable ? text : std::string(defaults.mesh)),
              "the record's mesh when usable, else the default");
    }

    // Saved and loaded by a vessel for which no record was written, the member comes back.
    const std::string block = saved_block(*w.world, v);
    vek2sim::Vessel& copy = w.create("Copy", "UMmu");
    vek2sim::Error error;
    check(load_vessel_state(*w.world, copy, "fuzz", vek2sim::content_lines(block, "#"), error),
          "the saved block loads");
    check(same_member(static_cast<UMmu*>(copy.iface)->member, m), "the saved member comes back");

    // The crew vessel steps out away from every airlock, then walks into a ship's open airlock:
    // the ship takes the member aboard, with the numbers the vessel carries, exactly when the
    // vessel's name names someone, and the vessel goes; otherwise it stays outside.
    crewfuzz::Ship& ship = w.set_up_ship("Ship", 8);
    vek2sim::Vessel& sr = *w.world->find(ship.GetHandle());
    sr.status = vek2sim::FLYING;
    sr.rpos = _V(2.0e6, 0, 0);
    sr.rvel = sr.vrot = _V(0, 0, 0);
    place(*w.world, v, sr, _V(100, 0, 0));
    w.world->step(1e-6);
    place(*w.world, v, sr, _V(0, 0, 0));
    ship.crew.airlock.scan_timer = crew::SCAN_INTERVAL + 1;  // the scan runs now
    const int r = ship.crew.process_entries();
    const bool gone = w.world->find(name) == nullptr;
    crewfuzz::check_roster(ship);
    check(gone == (r == crew::ENTRY_THROUGH_AIRLOCK), "the vessel goes exactly when taken");
    check(ship.crew.aboard == (gone ? 1 : 0), "who is taken is aboard, once");
    check(gone == names_someone(name), "taken exactly when the name names someone");
    if (gone) {
        const crew::CrewMember& in = ship.crew.roster[0];
        check(in.age == m.age && in.pulse == m.pulse && in.weight == m.weight,
              "aboard with the numbers the vessel carried");
    }
    return 0;
}
