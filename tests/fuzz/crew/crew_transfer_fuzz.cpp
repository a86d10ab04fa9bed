// The transfer file "config\UMmutmpT.cfg" as a ship's entry scan reads it: a transfer vessel of
// the crew add-on's class, named for the ship, waits beside it with its "U-Mm" given, and the
// ship runs its entry work once. The first byte gives the ship's seats (1 to 16), the second how
// many of them are taken beforehand, the third the ship's name; the rest is the whole file.
//
// The scan never loses or doubles anyone: the crew aboard stays as it was; a member comes in
// exactly when the transfer vessel and its file go, and then only into a free seat; otherwise the
// transfer vessel and its file wait for the next scan. A whole record that names someone is taken
// whenever a seat is free, whatever the ship is named. Every person is in one place before and
// after.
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

// True when a whole record names a member: the name field's text after "UMmu_" (as the scan
// reads it, 39 characters), the part after its first "-", or all of it, is not empty.
bool names_someone(const std::string& file) {
    if (file.size() < crew::RECORD_SIZE) return false;
    std::string name = file.substr(0, 39);
    name = name.substr(0, name.find('\0'));
    if (name.size() < 5) return false;
    std::string label = name.substr(5, 32);
    const std::size_t dash = label.find('-');
    if (dash != std::string::npos) label = label.substr(dash + 1);
    return !label.empty();
}

// The little-endian int32 at `offset` of the file.
int int32_at(const std::string& r, std::size_t offset) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | static_cast<unsigned char>(r.at(offset + static_cast<std::size_t>(i)));
    return static_cast<int>(u);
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
    const std::string transfer_vessel = transfer_vessel_for(ship_name);
    crewfuzz::Ship& ship = w.set_up_ship(ship_name, seats);
    for (int i = 0; i < taken; ++i) {
        const std::string name = "Member " + std::to_string(i);
        check(ship.crew.add_member(name.c_str(), 30 + i, 60, 70 + i, "Ast") == 1, "a crew before");
    }
    // The transfer vessel as the sending ship leaves it: its seat, then "U-Mm" with the member.
    vek2sim::Vessel& t = w.create(transfer_vessel, "UMmu");
    t.iface->CreateAttachment(true, _V(41, 65, 74), _V(0, 0, 0), _V(0, 0, 0),
                              crew::MEMBER_ATTACHMENT_ID, false);

    const std::vector<Person> before = crewfuzz::roster_of(ship.crew);
    ship.crew.airlock.scan_timer = crew::SCAN_INTERVAL + 1;  // the scan runs now
    const int r = ship.crew.process_entries();
    const std::vector<Person> after = crewfuzz::roster_of(ship.crew);
    const bool vessel_gone = w.world->find(transfer_vessel) == nullptr;
    const bool file_gone = !platform::file_exists(crew::TRANSFER_FILE);
    crewfuzz::check_roster(ship);
    check(r == crew::ENTRY_NONE || r == crew::ENTRY_TRANSFERRED, "a transfer or nothing");
    check((r == crew::ENTRY_TRANSFERRED) == (taken < seats && names_someone(file)),
          "a whole record that names someone comes in when a seat is free");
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
