// The transfer file "config\UMmutmpT.cfg" as a ship's entry scan reads it: a transfer vessel of
// the crew add-on's class, named for the ship, waits beside it with its "U-Mm" given, and the
// ship runs its entry work once. The first byte gives the ship's seats (1 to 16), the second how
// many of them are taken beforehand, the third the ship's name (its value mod 3) and what the
// "U-Mm" carries (value / 3 even: the age, pulse and weight that the file holds, as a sender
// would have put them; odd: 41, 65, 74); the rest is the whole file.
//
// The scan never loses or doubles anyone: the crew aboard stays as it was; a member comes in
// exactly when the transfer vessel and its file go, and then only into a free seat; otherwise the
// transfer vessel and its file wait for the next scan, and the debug line says so. A record is
// taken whenever a seat is free, whatever the ship is named, exactly when it is one that a sender
// writes for the member on "U-Mm". Every person is in one place before and after.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "addons/crew/ummu.h"
#include "crew/text.h"
#include "crew_fuzz_world.h"

namespace {

using crewfuzz::check;
using crewfuzz::Person;

VESSEL* ummu_init(OBJHANDLE h, int fm) {
    return new UMmu(h, fm);
}
void ummu_exit(VESSEL* v) {
    delete static_cast<UMmu*>(v);
}

// The ship's names: plain, with a blank (a transfer vessel's name carries "_" for it), and longer
// than a transfer vessel's name has room for (the sender cuts it).
constexpr const char* SHIP_NAMES[] = {"Ship", "Big Ship", "The ship whose name is longer than 38"};

// The transfer vessel for a ship as the sender names it: "UMmuT" and the ship's name, cut to 38
// characters, blanks as "_".
std::string transfer_vessel_for(const std::string& ship) {
    std::string name = ("UMmuT" + ship).substr(0, 38);
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

// The little-endian int32 at `offset` of the file.
int int32_at(const std::string& r, std::size_t offset) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | static_cast<unsigned char>(r.at(offset + static_cast<std::size_t>(i)));
    return static_cast<int>(u);
}

// What the transfer vessel's "U-Mm" carries: age, pulse, weight.
struct Carried {
    int age, pulse, weight;
};

// True when the file begins with a whole record that a sender writes for the member `carried`:
// the name field ends within 38 characters and is "UMmu_" and a label whose part after its last
// "-" (or all of it) is not empty; age 0-120, pulse 0-140
// and value 0-4000, the record's limits; 0 at offsets 96 and 100; and the carried numbers, age
// and pulse held to the record's limits (41 and 60 outside them), equal the record's.
bool is_record_of(const std::string& file, const Carried& carried) {
    if (file.size() < crew::RECORD_SIZE) return false;
    const std::size_t end = file.find('\0');
    if (end > 38) return false;
    const std::string name = file.substr(0, end);
    if (name.rfind("UMmu_", 0) != 0) return false;
    std::string label = name.substr(5);
    const std::size_t dash = label.rfind('-');
    if (dash != std::string::npos) label = label.substr(dash + 1);
    if (label.empty()) return false;
    const int age = int32_at(file, 80), pulse = int32_at(file, 84), value = int32_at(file, 88);
    if (age < 0 || age > 120 || pulse < 0 || pulse > 140 || value < 0 || value > 4000 ||
        int32_at(file, 96) != 0 || int32_at(file, 100) != 0)
        return false;
    const int carried_age = carried.age >= 0 && carried.age <= 120 ? carried.age : 41;
    const int carried_pulse = carried.pulse >= 0 && carried.pulse <= 140 ? carried.pulse : 60;
    return carried_age == age && carried_pulse == pulse && carried.weight == int32_at(file, 92);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    crewfuzz::Setup& s = crewfuzz::setup(ummu_init, ummu_exit);
    s.remove(platform::native_path(crew::CREW_RECORD_FILE));
    const std::string file(reinterpret_cast<const char*>(data + 3), size - 3);
    s.write(platform::native_path(crew::TRANSFER_FILE), file);

    crewfuzz::World w;
    const int seats = 1 + data[0] % 16;
    const int taken = data[1] % (seats + 1);
    const std::string ship_name = SHIP_NAMES[data[2] % 3];
    const bool carries_the_files_numbers = (data[2] / 3) % 2 == 0 && file.size() >= 96;
    const Carried carried =
        carries_the_files_numbers
            ? Carried{int32_at(file, 80), int32_at(file, 84), int32_at(file, 92)}
            : Carried{41, 65, 74};
    const std::string transfer_vessel = transfer_vessel_for(ship_name);
    crewfuzz::Ship& ship = w.set_up_ship(ship_name, seats);
    for (int i = 0; i < taken; ++i) {
        const std::string name = "Member " + std::to_string(i);
        check(ship.crew.add_member(name.c_str(), 30 + i, 60, 70 + i, "Ast") == 1, "a crew before");
    }
    // The transfer vessel as the sending ship leaves it: its seat, then "U-Mm" with the member.
    vek2sim::Vessel& t = w.create(transfer_vessel, "UMmu");
    t.iface->CreateAttachment(true, _V(carried.age, carried.pulse, carried.weight), _V(0, 0, 0),
                              _V(0, 0, 0), crew::MEMBER_ATTACHMENT_ID, false);
    oapiDebugString()[0] = '\0';

    const std::vector<Person> before = crewfuzz::roster_of(ship.crew);
    ship.crew.airlock.scan_timer = crew::SCAN_INTERVAL + 1;  // the scan runs now
    const int r = ship.crew.process_entries();
    const std::vector<Person> after = crewfuzz::roster_of(ship.crew);
    const bool vessel_gone = w.world->find(transfer_vessel) == nullptr;
    const bool file_gone = !platform::file_exists(crew::TRANSFER_FILE);
    crewfuzz::check_roster(ship);
    check(r == crew::ENTRY_NONE || r == crew::ENTRY_TRANSFERRED, "a transfer or nothing");
    check((r == crew::ENTRY_TRANSFERRED) == (taken < seats && is_record_of(file, carried)),
          "a sender's record of the member carried comes in when a seat is free");
    // The scan runs only with a seat free; a transfer it has to leave is reported.
    const bool reported = std::string(oapiDebugString()) == crew::TRANSFER_REFUSED_REPORT;
    check(reported == (taken < seats && r != crew::ENTRY_TRANSFERRED),
          "a transfer left by the scan is reported, and only then");
    if (r == crew::ENTRY_TRANSFERRED) {
        check(taken < seats, "a member comes in only into a free seat");
        check(after.size() == before.size() + 1 &&
                  std::vector<Person>(after.begin(), after.end() - 1) == before,
              "one member more, the crew before as it was");
        check(vessel_gone && file_gone, "the transfer vessel and its file go with the member");
        // The member's numbers are the record's, held to the roster's ranges.
        const Person& m = after.back();
        check(m.age == crew::text::clamp(int32_at(file, crew::RECORD_AGE), 1, 140) &&
                  m.pulse == crew::text::clamp(int32_at(file, crew::RECORD_PULSE), 0, 180) &&
                  m.weight == crew::text::clamp(int32_at(file, crew::RECORD_WEIGHT), 5, 300),
              "the record's numbers, held to their ranges");
    } else {
        check(after == before, "nobody comes in, the crew as it was");
        check(!vessel_gone, "a transfer vessel not taken waits outside");
        std::string left;
        check(!file_gone && platform::read_file(crew::TRANSFER_FILE, left) && left == file,
              "its file waits with it, as it was");
    }
    return 0;
}
