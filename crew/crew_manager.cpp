// The crew manager's set-up and roster: init with the add-on checks, the function-code table, the
// suit mesh choice, the airlock definition, seats, adding and removing members, and the queries.
#include "crew/crew_manager.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crew/crew_data.h"
#include "crew/crew_tables.h"
#include "crew/crew_vessel.h"
#include "crew/text.h"
#include "host/ascii.h"
#include "host/platform/platform.h"

namespace crew {
namespace {

// Seconds of system time that the install warning runs.
constexpr double WARNING_SECONDS = 20.0;

// Characters of the version file's first line that are read.
constexpr int VERSION_LINE_CHARS = 13;

// An ID-configuration file is named MESH-DESCRIPTION-CODE.cfg: the crew vessel's mesh is
// "ummu/" and MESH.
constexpr const char* ID_MESH_PREFIX = "ummu/";
constexpr std::size_t ID_MESH_PART_CHARS = 18;    // at most
constexpr std::size_t ID_DESCRIPTION_CHARS = 24;  // kept; longer ones are cut
constexpr std::size_t ID_CODE_MIN_CHARS = 2;
constexpr std::size_t ID_CODE_MAX_CHARS = 4;
constexpr char ID_SEPARATOR = '-';
constexpr char ID_CODE_END = '.';

void set_entry(CrewIdEntry& e, const char* code, const char* description, const char* mesh) {
    text::copy_field(e.code, code);
    text::copy_field(e.description, description);
    text::copy_field(e.mesh, mesh);
}

// Reads an ID-configuration file name; false when it does not fit the pattern.
bool parse_id_config_name(const char* name, CrewIdEntry& e) {
    const char* first = std::strchr(name, ID_SEPARATOR);
    if (first == nullptr) return false;
    const std::size_t mesh_part = static_cast<std::size_t>(first - name);
    if (mesh_part > ID_MESH_PART_CHARS) return false;
    const char* second = std::strchr(first + 1, ID_SEPARATOR);
    if (second == nullptr) return false;
    const char* end = std::strchr(second + 1, ID_CODE_END);
    if (end == nullptr) return false;
    const std::size_t code_chars = static_cast<std::size_t>(end - (second + 1));
    if (code_chars < ID_CODE_MIN_CHARS || code_chars > ID_CODE_MAX_CHARS) return false;

    std::memset(&e, 0, sizeof e);
    text::copy_field(e.mesh, ID_MESH_PREFIX);
    text::append_cut(e.mesh, sizeof e.mesh, name, std::strlen(ID_MESH_PREFIX) + mesh_part);
    const std::size_t description_chars = static_cast<std::size_t>(second - (first + 1));
    text::copy_cut(
        e.description, sizeof e.description, first + 1,
        description_chars < ID_DESCRIPTION_CHARS ? description_chars : ID_DESCRIPTION_CHARS);
    text::copy_cut(e.code, sizeof e.code, second + 1, code_chars);
    return true;
}

// The decimal number at the start of a text: blanks, a sign, digits, a point, an exponent. No
// number gives 0. Only these characters are handed to strtod, so words such as "nan" or "inf"
// and hexadecimal forms are no number here.
double leading_decimal(const char* s) {
    char number[VERSION_LINE_CHARS + 1] = {};
    std::size_t n = 0, i = 0;
    // Copies the character at s[i] into the number while there is room, and moves on.
    auto take = [&] {
        if (n + 1 < sizeof number) number[n++] = s[i];
        ++i;
    };
    auto digits = [&] {
        const std::size_t start = i;
        while (s[i] >= '0' && s[i] <= '9') take();
        return i - start;
    };
    while (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' ||
           s[i] == '\v')
        ++i;
    if (s[i] == '+' || s[i] == '-') take();
    std::size_t mantissa = digits();
    if (s[i] == '.') {
        take();
        mantissa += digits();
    }
    if (mantissa == 0) return 0.0;
    if (s[i] == 'e' || s[i] == 'E') {
        const std::size_t keep_n = n, keep_i = i;
        take();
        if (s[i] == '+' || s[i] == '-') take();
        if (digits() == 0) n = keep_n, i = keep_i;  // "2e" is the number 2
    }
    number[n] = '\0';
    return std::strtod(number, nullptr);
}

// A version held to the range of a float, so that a huge number in the file stays defined.
float to_version(double v) {
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

}  // namespace

void sanitize_crew_name(char* text) {
    if (text == nullptr) return;
    for (char* c = text; *c != '\0'; ++c)
        if (!ascii::is_alnum(*c)) *c = ' ';
}

// --- Set-up ------------------------------------------------------------------------------------

int CrewManager::init(OBJHANDLE h) {
    if (h == nullptr) return INIT_NO_VESSEL;
    CrewModuleData& m = module_data();
    airlock_slot = m.crew_manager_count;
    airlock.init(h);
    int result = INIT_READY;
    // The add-on is there when its module file can be opened; nothing of it is read.
    if (platform::file_opens(ADDON_MODULE_FILE)) {
        airlock.vessel_iface = oapiGetVesselInterface(h);
        if (airlock.vessel_iface == nullptr) result = INIT_NO_VESSEL;
    } else {
        result = INIT_NO_ADDON;
    }
    addon_outdated = 0;
    if (result != INIT_READY) {
        warn_until = oapiGetSysTime() + WARNING_SECONDS;
        return result;
    }
    warn_until = 0;
    if (addon_version() < REQUIRED_ADDON_VERSION) {
        addon_outdated = 1;
        warn_until = oapiGetSysTime() + WARNING_SECONDS;
    }
    if (m.crew_manager_count == 0) load_id_configs();
    restart(h);
    state_flags = STATE_INITIALISED;
    if (m.crew_manager_count < INT_MAX) ++m.crew_manager_count;
    note_crew_manager_made();
    return INIT_READY;
}

// The manager's start values; the airlock, the warning and the manager's number are init's.
void CrewManager::restart(OBJHANDLE h) {
    std::memset(roster, 0, sizeof roster);
    aboard = 0;
    max_seats = 8;
    crew_weight_total = 0;
    scn_loaded = -1;
    auto_mass = 1;
    airlock_open = 1;
    crew_vessel_value = 100;
    std::memset(eva_mesh_text, 0, sizeof eva_mesh_text);
    text::copy_field(eva_mesh_text, EVA_MESH_FROM_CODE);
    eva_pos = _V(0, 0, 3);
    eva_rot = _V(0, 0, 0);
    eject_pos = _V(0, 0, 0);
    eject_rot = _V(0, 0, 0);
    eject_speed = _V(0, 2, 0);
    empty_text = 0;
    last_eva[0] = '\0';
    last_entered[0] = '\0';
    vessel = h;
}

float CrewManager::addon_version() {
    CrewModuleData& m = module_data();
    if (m.addon_version_cache != 0) return m.addon_version_cache;
    // The first line, of at most VERSION_LINE_CHARS characters: no more of the file is read.
    std::string line;
    if (!platform::read_file_start(ADDON_VERSION_FILE, line, std::size_t{VERSION_LINE_CHARS}))
        return -1.0f;  // not kept: the next call looks again
    const std::size_t end = line.find('\n');
    if (end != std::string::npos) line.resize(end + 1);
    m.addon_version_cache = to_version(leading_decimal(line.c_str()));
    return m.addon_version_cache;
}

void CrewManager::load_id_configs() {
    CrewModuleData& m = module_data();
    std::memset(m.crew_id_table, 0, sizeof m.crew_id_table);
    set_entry(m.crew_id_table[0], PASSENGER_ENTRY.code, PASSENGER_ENTRY.description,
              PASSENGER_ENTRY.mesh);
    m.crew_id_count = 1;
    for (const std::string& name : platform::list_files(ID_CONFIG_PATTERN)) {
        if (m.crew_id_count >= CREW_ID_LOAD_LIMIT) break;
        // A name that does not fit leaves the entry untouched (zero) and is passed over.
        if (parse_id_config_name(name.c_str(), m.crew_id_table[m.crew_id_count])) ++m.crew_id_count;
    }
    if (m.crew_id_count > BUILTINS_UP_TO_COUNT) return;
    for (const CrewIdRow& row : BUILTIN_FUNCTION_CODES)
        set_entry(m.crew_id_table[m.crew_id_count++], row.code, row.description, row.mesh);
}

void CrewManager::select_eva_mesh(const char* code) const {
    char* selected = module_data().eva_mesh_selected;
    text::copy_cut(selected, EVA_MESH_SELECTED_SIZE, DEFAULT_EVA_MESH, EVA_MESH_SELECTED_SIZE);
    if (!ascii::equals_ignoring_case(eva_mesh_text, EVA_MESH_FROM_CODE, sizeof eva_mesh_text)) {
        text::copy_cut(selected, EVA_MESH_SELECTED_SIZE, eva_mesh_text, EVA_MESH_SELECTED_SIZE);
        return;
    }
    if (code == nullptr || code[0] == '\0') return;
    const CrewModuleData& m = module_data();
    const int entries = m.crew_id_count < CREW_ID_SCAN_LIMIT ? m.crew_id_count : CREW_ID_SCAN_LIMIT;
    for (int i = 0; i < entries; ++i) {
        const CrewIdEntry& e = m.crew_id_table[i];
        if (e.mesh[0] == '\0') break;
        // Entry 0 has no code and so never matches; loaded entries come first and win.
        if (e.code[0] != '\0' && ascii::equals_ignoring_case(e.code, code, CREW_ID_CODE_SIZE)) {
            text::copy_cut(selected, EVA_MESH_SELECTED_SIZE, e.mesh, EVA_MESH_SELECTED_SIZE);
            return;
        }
    }
}

int CrewManager::define_airlock(int state, float x1, float x2, float y1, float y2, float z1,
                                float z2) {
    if (!airlock.define(state, x1, x2, y1, y2, z1, z2)) return 0;
    state_flags |= STATE_AIRLOCK_DEFINED;
    airlock_open = state;
    airlock.set_free_seats(max_seats - aboard);
    return 1;
}

int CrewManager::set_eva_placement(const VECTOR3& position, const VECTOR3& rotation) {
    if (!set_up()) return 0;
    eva_pos = position;
    eva_rot = rotation;
    return 1;
}

int CrewManager::set_max_seats(int n) {
    if (!set_up() || aboard > max_seats || n < 1 || n > ROSTER_SIZE) return 0;
    max_seats = n;
    advertise_seats();  // negative while more are aboard than the new limit
    return 1;
}

int CrewManager::set_eva_mesh(const char* text) {
    if (!set_up() || text == nullptr) return 0;
    std::memset(eva_mesh_text, 0, sizeof eva_mesh_text);
    text::copy_cut(eva_mesh_text, sizeof eva_mesh_text, text, EVA_MESH_TEXT_CHARS);
    return 1;
}

// --- Roster ------------------------------------------------------------------------------------

void CrewManager::move_empty_mass(double delta) const {
    if (vessel == nullptr || auto_mass != 1) return;
    oapiSetEmptyMass(vessel, oapiGetEmptyMass(vessel) + delta);
}

void CrewManager::advertise_seats() {
    airlock.set_free_seats(max_seats - aboard);
    airlock.set_reserved(0);
}

int CrewManager::add_member(const char* name, int age, int pulse, int weight, const char* code) {
    // A member without a name could be neither found nor written to the scenario and read back,
    // so an empty name is no name.
    if (!set_up() || aboard >= max_seats || aboard >= ROSTER_SIZE || name == nullptr ||
        name[0] == '\0')
        return 0;
    CrewMember& m = roster[aboard];
    std::memset(&m, 0, sizeof m);
    text::copy_cut(m.name, sizeof m.name, name, NAME_CHARS);
    sanitize_crew_name(m.name);
    text::copy_cut(m.function_code, sizeof m.function_code, code, FUNCTION_CHARS);
    m.age = text::clamp(age, MEMBER_AGE.lo, MEMBER_AGE.hi);
    m.pulse = text::clamp(pulse, MEMBER_PULSE.lo, MEMBER_PULSE.hi);
    m.weight = text::clamp(weight, MEMBER_WEIGHT.lo, MEMBER_WEIGHT.hi);
    move_empty_mass(m.weight);
    crew_weight_total += m.weight;
    ++aboard;
    advertise_seats();
    return 1;
}

int CrewManager::remove_member(const char* name) {
    if (!set_up() || name == nullptr || aboard < 1) return 0;
    const int s = find_member(name);
    if (s < 0) return 0;
    const double weight = roster[s].weight;
    move_empty_mass(-weight);
    crew_weight_total -= weight;
    // The last member fills the gap; the others keep their order. The old last slot keeps its
    // stale contents, out of reach of every query.
    const int last = aboard - 1;
    if (s != last) {
        CrewMember& to = roster[s];
        const CrewMember& from = roster[last];
        std::memcpy(to.name, from.name, sizeof to.name);
        std::memcpy(to.function_code, from.function_code, sizeof to.function_code);
        to.age = from.age;
        to.pulse = from.pulse;
        to.weight = from.weight;
    }
    --aboard;
    advertise_seats();
    return 1;
}

int CrewManager::find_member(const char* name) const {
    if (name == nullptr || text::bounded_length(name, NAME_LOOKUP_LIMIT) >= NAME_LOOKUP_LIMIT)
        return -1;
    for (int s = 0; s < aboard; ++s)
        if (ascii::equals_ignoring_case(roster[s].name, name, NAME_LOOKUP_LIMIT)) return s;
    return -1;
}

// --- Queries -----------------------------------------------------------------------------------

int CrewManager::crew_count() const {
    return set_up() ? aboard : 0;
}

const char* CrewManager::name_by_slot(int slot) const {
    if (!set_up() || slot < 0 || slot >= aboard) return &empty_text;
    return roster[slot].name;
}

int CrewManager::age_by_slot(int slot) const {
    if (!set_up() || slot < 0 || slot >= aboard) return -1;
    return roster[slot].age;
}

const char* CrewManager::function_by_slot(int slot) const {
    if (!set_up() || slot < 0 || slot >= aboard) return &empty_text;
    return roster[slot].function_code;
}

int CrewManager::age_by_name(const char* name) const {
    if (!set_up()) return -1;
    const int s = find_member(name);
    return s < 0 ? -1 : roster[s].age;
}

const char* CrewManager::function_by_name(const char* name) const {
    if (!set_up()) return &empty_text;
    const int s = find_member(name);
    return s < 0 ? &empty_text : roster[s].function_code;
}

const char* CrewManager::last_entered_name() const {
    return last_entered;
}

const char* CrewManager::last_eva_name() const {
    return last_eva;
}

}  // namespace crew
