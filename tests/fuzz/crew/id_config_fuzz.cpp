// The function-code table from the names of the ID-configuration files: each line of the input
// names one file, made (empty) in the simulator's "config\UMMUIdConfig" folder before the first
// crew manager sets up and reads the folder. Names that no file system holds ("/", "." or "..",
// more than 255 bytes, a NUL) are left out.
//
// Every entry the table gains comes from one of the files whose name fits MESH-DESCRIPTION-CODE
// ending in ".cfg", with its parts as the name gives them; the others are passed over. The suit
// mesh chosen for any code is the first entry's of that code, or the plain suit.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "crew/crew_tables.h"
#include "crew_fuzz_world.h"
#include "host/ascii.h"

namespace {

using crewfuzz::check;

constexpr const char* FOLDER = "config/UMMUIdConfig/";
constexpr std::size_t MAX_FILES = 64;  // enough to pass the 14 entries the built-in codes need

bool lower_ends_with(const std::string& s, const std::string& end) {
    if (s.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i)
        if (ascii::to_lower(s[s.size() - end.size() + i]) != end[i]) return false;
    return true;
}

// The entry that a file name gives, as "code/description/mesh", or empty when it gives none:
// MESH (up to 18 characters) "-" DESCRIPTION (kept to 24) "-" CODE (2 to 4) ".", anything after.
std::string entry_of(const std::string& name) {
    const std::size_t first = name.find('-');
    if (first == std::string::npos || first > 18) return {};
    const std::size_t second = name.find('-', first + 1);
    if (second == std::string::npos) return {};
    const std::size_t end = name.find('.', second + 1);
    if (end == std::string::npos) return {};
    const std::size_t code = end - second - 1;
    if (code < 2 || code > 4) return {};
    const std::string description = name.substr(first + 1, second - first - 1).substr(0, 24);
    return name.substr(second + 1, code) + "/" + description + "/ummu/" + name.substr(0, first);
}

std::string entry_text(const crew::CrewIdEntry& e) {
    return std::string(e.code) + "/" + e.description + "/" + e.mesh;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    crewfuzz::Setup& s = crewfuzz::setup();
    s.remove(FOLDER);
    std::multiset<std::string> expected;  // what the usable files give
    std::set<std::string> made;
    for (const std::string& name : crewfuzz::split(data, size, '\n')) {
        if (made.size() >= MAX_FILES) break;
        if (name.empty() || name.size() > 255 || name == "." || name == ".." ||
            name.find_first_of(std::string("/\0", 2)) != std::string::npos || made.count(name))
            continue;
        s.write(FOLDER + name, "");
        if (!crewfuzz::setup().folder.exists(FOLDER + name)) continue;
        made.insert(name);
        if (lower_ends_with(name, ".cfg") && !entry_of(name).empty())
            expected.insert(entry_of(name));
    }

    crewfuzz::World w;
    crewfuzz::Ship& ship = w.set_up_ship("Ship", 8);
    const crew::CrewModuleData& m = crew::module_data();
    const int loaded = static_cast<int>(expected.size());
    const int count = 1 + loaded + (1 + loaded <= crew::BUILTINS_UP_TO_COUNT ? 16 : 0);
    check(m.crew_id_count == count, "one entry per usable file, the built-in codes below 14");

    std::multiset<std::string> got;
    for (int i = 0; i < m.crew_id_count; ++i) {
        const crew::CrewIdEntry& e = m.crew_id_table[i];
        check(crewfuzz::terminated(e.code) && crewfuzz::terminated(e.description) &&
                  crewfuzz::terminated(e.mesh),
              "entry texts terminated");
        if (i >= 1 && i <= loaded) got.insert(entry_text(e));
    }
    check(got == expected, "the loaded entries are those the file names give");

    // Each code, as a file gave it or as a name of the input spells it, chooses the first entry
    // of that code (letter case ignored) or the plain suit.
    std::vector<std::string> codes;
    for (int i = 0; i < m.crew_id_count; ++i) codes.push_back(m.crew_id_table[i].code);
    for (const std::string& name : made) codes.push_back(name.substr(0, 8));
    for (const std::string& code : codes) {
        ship.crew.select_eva_mesh(code.c_str());
        check(crewfuzz::terminated(m.eva_mesh_selected), "the chosen mesh terminated");
        std::string mesh = crew::DEFAULT_EVA_MESH;
        for (int i = 1; i < m.crew_id_count && !code.empty(); ++i)
            if (ascii::equals_ignoring_case(m.crew_id_table[i].code, code.c_str(),
                                            crew::CREW_ID_CODE_SIZE)) {
                mesh = m.crew_id_table[i].mesh;
                break;
            }
        check(mesh == m.eva_mesh_selected, "the mesh of the code's first entry");
    }
    s.remove(FOLDER);
    return 0;
}
