#include "addons/crew/ummu.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "host/ascii.h"
#include "host/platform/platform.h"

namespace {

// A person 1.8 m tall, standing, with the vessel's origin at mid-height.
constexpr double SIZE = 0.9;  // mean radius, m: half the height
// A solid cylinder 1.8 m tall of radius 0.3 m standing on its axis (y), per unit mass:
// about y r^2 / 2 = 0.045 m^2; about x and z (3 r^2 + h^2) / 12 = (0.27 + 3.24) / 12 = 0.2925 m^2.
constexpr VECTOR3 PMI = _V(0.2925, 0.045, 0.2925);
// The feet, 0.9 m below the origin: the toes ahead, the heels behind to the left and right.
constexpr VECTOR3 TOUCHDOWN[3] = {_V(0, -0.9, 0.15), _V(-0.15, -0.9, -0.15), _V(0.15, -0.9, -0.15)};
// A surface suit with its life-support pack, kg, carried on top of the member's weight.
constexpr double SUIT_MASS = 80.0;
// Friction of the boots on the ground, along and across: dry sand, whose grains hold at about
// 30 degrees (tan 31 = 0.6). It stops her when she comes down moving, so that she stands again.
constexpr double BOOT_FRICTION = 0.6;
// The jets push up through her centre of mass, which the origin stands for: they turn her not.
constexpr VECTOR3 JETS_POS = _V(0, 0, 0);
constexpr VECTOR3 JETS_DIR = _V(0, 1, 0);
// How far her origin stands above the ground: the depth of her feet.
constexpr double FEET_DEPTH = 0.9;
// Where the HUD line is drawn: at this x, at y = LINE_HEIGHT x (HUD height div ROWS), the hint
// one line lower.
constexpr int HUD_X = 5;
constexpr int HUD_LINE_HEIGHT = 20;
constexpr int HUD_ROWS = 60;
// The scenario lines of the controls: key, lowest and highest value.
constexpr const char* WALK_KEY = "UMMUWALK";
constexpr const char* TURN_KEY = "UMMUTURN";
constexpr const char* JETS_KEY = "UMMUJETS";

// The member's own attachment point for a parent: a seat under the hips, the person facing
// forward. It comes first, so that "U-Mm" is the last one.
constexpr const char* SEAT_ID = "UMmuSeat";
constexpr VECTOR3 SEAT_POS = _V(0, 0, 0);
constexpr VECTOR3 SEAT_DIR = _V(0, -1, 0);
constexpr VECTOR3 SEAT_ROT = _V(0, 0, 1);
// The attachment point that carries the member: position (age, pulse, weight), the other two
// vectors 0.
constexpr const char* MEMBER_ID = "U-Mm";
constexpr VECTOR3 ZERO = _V(0, 0, 0);
// Whether the vessel has stepped out, in its scenario lines: 1 or 0.
constexpr const char* STEPPED_OUT_KEY = "UMMUSTEPPEDOUT";

// The attachment point for children through which a ship advertises its crew airlock.
constexpr const char* AIRLOCK_ID = "UMmu";
// A transfer vessel's name starts so (letter case significant), then names the ship it is for.
constexpr const char* TRANSFER_PREFIX = "UMmuT";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// A whole decimal number and nothing else but blanks around it.
bool parse_int(const char* text, int min, int max, int& out) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE) return false;
    while (is_blank(*end)) ++end;
    if (*end != 0 || n < min || n > max) return false;
    out = static_cast<int>(n);
    return true;
}

// Splits a line into its key and the value after it.
void split_line(const char* line, std::string& key, const char*& value) {
    while (is_blank(*line)) ++line;
    value = line;
    while (*value && !is_blank(*value)) ++value;
    key.assign(line, value);
    while (is_blank(*value)) ++value;
}

// Reads a whole number from a line with the key `key`; true for such a key, whether or not its
// value was taken.
bool read_int_line(const char* line, const char* key, int min, int max, int& out) {
    std::string k;
    const char* value = nullptr;
    split_line(line, k, value);
    if (!ascii::equals_ignoring_case(k, key)) return false;
    parse_int(value, min, max, out);
    return true;
}

// Reads a line when its key is one of the member's; true for such a key, whether or not its
// value was taken.
bool read_member_line(ummu::Member& m, const char* line) {
    std::string key;
    const char* value = nullptr;
    split_line(line, key, value);

    for (const ummu::NumberField& f : ummu::NUMBER_FIELDS) {
        if (!ascii::equals_ignoring_case(key, f.key)) continue;
        parse_int(value, f.min, f.max, m.*f.field);
        return true;
    }
    if (!ascii::equals_ignoring_case(key, ummu::MESH_KEY)) return false;
    std::string mesh(value);
    while (!mesh.empty() && is_blank(mesh.back())) mesh.pop_back();
    if (ummu::valid_mesh(mesh.c_str())) std::strcpy(m.mesh, mesh.c_str());
    return true;
}

// True when `self` stands strictly inside an airlock box that another vessel advertises: the
// point taken in that vessel's frame the way its entry scan takes it, the box (x1, x2, y1) in
// the advertisement's position and (y2, z1, z2) in its direction.
bool in_an_airlock(OBJHANDLE self) {
    VECTOR3 g1;
    oapiGetGlobalPos(self, &g1);
    const DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (!h || h == self) continue;
        const VESSEL* ship = oapiGetVesselInterface(h);
        if (!ship) continue;
        VECTOR3 g0, l0, l1;
        oapiGetGlobalPos(h, &g0);
        ship->Global2Local(g0, l0);
        ship->Global2Local(g1, l1);
        const VECTOR3 d = _V(l1.x - l0.x, l1.y - l0.y, l1.z - l0.z);
        const DWORD points = ship->AttachmentCount(false);
        for (DWORD k = 0; k < points; ++k) {
            ATTACHMENTHANDLE a = ship->GetAttachmentHandle(false, k);
            const char* id = a ? ship->GetAttachmentId(a) : nullptr;
            if (!id || std::strcmp(id, AIRLOCK_ID) != 0) continue;
            VECTOR3 p, q, state;
            ship->GetAttachmentParams(a, p, q, state);
            if (p.x < d.x && d.x < p.y && p.z < d.y && d.y < q.x && q.y < d.z && d.z < q.z)
                return true;
        }
    }
    return false;
}

// The vessel's last attachment point for a parent when its id is "U-Mm", else null.
ATTACHMENTHANDLE last_member_point(const VESSEL& v) {
    const DWORD n = v.AttachmentCount(true);
    ATTACHMENTHANDLE a = n ? v.GetAttachmentHandle(true, n - 1) : nullptr;
    const char* id = a ? v.GetAttachmentId(a) : nullptr;
    return id && std::strcmp(id, MEMBER_ID) == 0 ? a : nullptr;
}

// Takes the numbers that a sending ship put on "U-Mm" (age, pulse, weight), each cut toward
// zero as a ship reads it, as the member's where they are in range.
void take_numbers(ummu::Member& m, const VECTOR3& carried) {
    const std::pair<int ummu::Member::*, double> numbers[] = {
        {&ummu::Member::age, carried.x},
        {&ummu::Member::pulse, carried.y},
        {&ummu::Member::weight, carried.z},
    };
    for (const auto& [field, x] : numbers) {
        const double n = std::trunc(x);
        for (const ummu::NumberField& f : ummu::NUMBER_FIELDS)
            if (f.field == field && n >= f.min && n <= f.max) m.*field = static_cast<int>(n);
    }
}

bool is_transfer_vessel(const char* name) {
    return name && std::strncmp(name, TRANSFER_PREFIX, std::strlen(TRANSFER_PREFIX)) == 0;
}

double length(const VECTOR3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Speed up along the line from the body's centre, m/s: the ground's own motion as the body turns
// lies across that line and adds nothing. 0 while landed.
double vertical_speed(const VESSELSTATUS& vs) {
    const double r = length(vs.rpos);
    if (vs.status == 1 || !(r > 0)) return 0;
    return (vs.rvel.x * vs.rpos.x + vs.rvel.y * vs.rpos.y + vs.rvel.z * vs.rpos.z) / r;
}

// What she does on her feet, for the HUD.
std::string motion_text(const ummu::Controls& c, bool standing) {
    if (!standing) return "in the air";
    std::string text;
    if (c.walk != 0) text = c.walk > 0 ? "walking forward" : "walking back";
    if (c.turn != 0) {
        if (!text.empty()) text += ", ";
        text += c.turn > 0 ? "turning right" : "turning left";
    }
    return text.empty() ? "standing" : text;
}

// What the jets do, for the HUD: `level` their level, `propellant` kg left.
std::string jets_text(ummu::Jets jets, double level, double propellant) {
    if (!(propellant > 0)) return "jets empty";
    char text[64];
    switch (jets) {
        case ummu::Jets::RISE:
            std::snprintf(text, sizeof text, "jets rising %.1f m/s", ummu::JET_CLIMB);
            break;
        case ummu::Jets::HOVER:
            std::snprintf(text, sizeof text, "jets hovering");
            break;
        case ummu::Jets::DOWN:
            std::snprintf(text, sizeof text, "jets coming down %.1f m/s", ummu::JET_SINK);
            break;
        case ummu::Jets::OFF:
            // The hover group is the simulator user's while the jets are off: a level held
            // there (the cockpit's Page Up, a script's thrust) shows as it is.
            if (!(level > 0)) return "jets off";
            std::snprintf(text, sizeof text, "jets at %.0f %%", level * 100);
            break;
    }
    // Whole kilograms, rounded up: the line changes once a kilogram, and shows 0 only empty.
    char left[32];
    std::snprintf(left, sizeof left, ", %.0f kg left", std::ceil(propellant));
    return std::string(text) + left;
}

}  // namespace

UMmu::UMmu(OBJHANDLE hVessel, int flightmodel)
    : VESSEL2(hVessel, flightmodel), member(ummu::default_member()) {}

void UMmu::clbkSetClassCaps(FILEHANDLE) {
    // A missing file, a short one or one written for another vessel leaves the default member.
    std::string bytes;
    // Only the record's bytes are read, however long the file (or what it names) is.
    if (platform::read_file_start(ummu::RECORD_FILE, bytes, ummu::RECORD_SIZE))
        ummu::read_record(bytes, GetName(), member);
    if (is_transfer_vessel(GetName())) transfer.take_file();

    SetSize(SIZE);
    SetPMI(PMI);
    SetTouchdownPoints(TOUCHDOWN[0], TOUCHDOWN[1], TOUCHDOWN[2]);
    SetSurfaceFrictionCoeff(BOOT_FRICTION, BOOT_FRICTION);
    // The jets: one thruster for the pack's nozzles, the hover group, a tank of their own that
    // comes full. Their thrust follows the member (show_member).
    PROPELLANT_HANDLE tank = CreatePropellantResource(ummu::JET_TANK);
    th_jets = CreateThruster(JETS_POS, JETS_DIR, jet_thrust(), tank, ummu::JET_ISP);
    CreateThrusterGroup(&th_jets, 1, THGROUP_HOVER);
    CreateAttachment(true, SEAT_POS, SEAT_DIR, SEAT_ROT, SEAT_ID, false);
    show_member();
}

void UMmu::clbkSaveState(FILEHANDLE scn) {
    // Saved right after a sending ship gave it "U-Mm", before its next step, it is saved as
    // stepped out all the same.
    take_given_member();
    SaveDefaultState(scn);
    char value[16];
    for (const ummu::NumberField& f : ummu::NUMBER_FIELDS) {
        std::snprintf(value, sizeof value, "%d", member.*f.field);
        oapiWriteScenario_string(scn, f.key, value);
    }
    oapiWriteScenario_string(scn, ummu::MESH_KEY, member.mesh);
    oapiWriteScenario_string(scn, STEPPED_OUT_KEY, stepped_out ? "1" : "0");
    const std::pair<const char*, int> moves[] = {
        {WALK_KEY, controls.walk},
        {TURN_KEY, controls.turn},
        {JETS_KEY, static_cast<int>(controls.jets)},
    };
    for (const auto& [key, n] : moves) {
        std::snprintf(value, sizeof value, "%d", n);
        oapiWriteScenario_string(scn, key, value);
    }
    transfer.save(scn);
}

void UMmu::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    int out = 0;
    char* line;
    while (oapiReadScenario_nextline(scn, line)) {
        if (read_member_line(member, line)) continue;
        if (read_int_line(line, STEPPED_OUT_KEY, 0, 1, out)) continue;
        if (read_int_line(line, WALK_KEY, -1, 1, controls.walk)) continue;
        if (read_int_line(line, TURN_KEY, -1, 1, controls.turn)) continue;
        int jets = static_cast<int>(controls.jets);
        if (read_int_line(line, JETS_KEY, 0, 3, jets)) {
            controls.jets = static_cast<ummu::Jets>(jets);
            continue;
        }
        if (transfer.read_line(line)) continue;
        ParseScenarioLineEx(line, status);
    }
    transfer.keep_file();
    // A vessel that had stepped out offers itself again at once, wherever it stands; a transfer
    // vessel so comes back with its "U-Mm", the sender's numbers now the member's.
    if (out == 1 && !stepped_out) step_out();
    show_member();
}

void UMmu::clbkPostStep(double, double, double) {
    // The step that set her down ends the jets' work at once, not a step later.
    if (standing()) jets_off_on_the_ground();
    transfer.keep_file();
    if (stepped_out || take_given_member()) return;
    if (is_transfer_vessel(GetName()) || in_an_airlock(GetHandle())) return;
    step_out();
    show_member();
}

void UMmu::clbkPreStep(double, double simdt, double) {
    VESSELSTATUS vs;
    GetStatus(vs);
    const bool on_feet = vs.status == 1;
    if (!on_feet) controls.walk = controls.turn = 0;
    if (on_feet && (controls.walk != 0 || controls.turn != 0) && simdt > 0) {
        // Her landed place moves under her feet: the simulator lays her down there at once.
        const ummu::GroundPlace from{vs.vdata[0].x, vs.vdata[0].y, vs.vdata[0].z};
        const ummu::GroundPlace to = ummu::walk_step(from, length(vs.rpos) - FEET_DEPTH,
                                                     controls.walk * ummu::WALK_SPEED * simdt,
                                                     controls.turn * ummu::TURN_RATE * simdt);
        vs.vdata[0] = _V(to.lon, to.lat, to.heading);
        VESSEL2::clbkSetStateEx(&vs);
    }

    if (on_feet) jets_off_on_the_ground();
    // Coming down, she stops sinking only where the ground holds her: after half a second of it
    // (a bounce, before she stands) the jets go off, or they would go on pushing her about.
    const bool held_up = controls.jets == ummu::Jets::DOWN && vertical_speed(vs) > -0.1;
    held_up_time = held_up ? held_up_time + simdt : 0;
    if (held_up_time >= 0.5) {
        jets_off_on_the_ground();
        held_up_time = 0;
    }
    if (controls.jets == ummu::Jets::OFF) {
        regulator = {};
        return;
    }
    const double mass = oapiGetEmptyMass(GetHandle()) + vs.fuel * ummu::JET_TANK;
    SetThrusterLevel(th_jets, regulator.level(ummu::held_vertical_speed(controls.jets),
                                              vertical_speed(vs), mass, jet_thrust(), simdt));
}

int UMmu::clbkConsumeBufferedKey(DWORD key, bool down, char*) {
    const ummu::SuitKey* k = ummu::suit_key(key);
    if (!k) return 0;
    if (down) ummu::apply(controls, k->action, standing());
    return 1;
}

void UMmu::clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC) {
    VESSEL2::clbkDrawHUD(mode, hps, hDC);
    VESSELSTATUS vs;
    GetStatus(vs);
    const bool on_feet = vs.status == 1;
    const double propellant = vs.fuel * ummu::JET_TANK;
    const double level = GetThrusterLevel(th_jets);
    const std::string line =
        motion_text(controls, on_feet) + ", " + jets_text(controls.jets, level, propellant);
    const int y = HUD_LINE_HEIGHT * ((hps ? hps->H : 0) / HUD_ROWS);
    TextOut(hDC, HUD_X, y, line.c_str(), static_cast<int>(line.size()));
    // Falling with the jets off and propellant to spare: what would bring her down softly.
    if (!on_feet && controls.jets == ummu::Jets::OFF && !(level > 0) && propellant > 0) {
        const std::string hint = std::string("jets: press ") +
                                 ummu::key_name(ummu::SuitAction::DOWN) + " to come down slowly";
        TextOut(hDC, HUD_X, y + HUD_LINE_HEIGHT, hint.c_str(), static_cast<int>(hint.size()));
    }
}

void UMmu::jets_off_on_the_ground() {
    // Holding a height or coming down ends once she stands; rising goes on.
    if (controls.jets != ummu::Jets::HOVER && controls.jets != ummu::Jets::DOWN) return;
    controls.jets = ummu::Jets::OFF;
    SetThrusterLevel(th_jets, 0);
}

double UMmu::jet_thrust() const {
    return ummu::JET_THRUST_FACTOR * ummu::MOON_GRAVITY *
           (member.weight + SUIT_MASS + ummu::JET_TANK);
}

bool UMmu::standing() const {
    VESSELSTATUS vs;
    GetStatus(vs);
    return vs.status == 1;
}

bool UMmu::take_given_member() {
    ATTACHMENTHANDLE given = stepped_out ? nullptr : last_member_point(*this);
    if (!given) return false;
    // A sending ship gave this vessel its "U-Mm": the vessel is taken at once, and the numbers
    // are kept as the member's, so that a saved vessel names the person it carries.
    VECTOR3 carried, dir, rot;
    GetAttachmentParams(given, carried, dir, rot);
    take_numbers(member, carried);
    transfer.confirm(carried);
    stepped_out = true;
    show_member();
    return true;
}

void UMmu::step_out() {
    stepped_out = true;
    member_attachment = CreateAttachment(true, ZERO, ZERO, ZERO, MEMBER_ID, false);
}

void UMmu::show_member() {
    SetEmptyMass(member.weight + SUIT_MASS);
    if (th_jets) SetThrusterMax0(th_jets, jet_thrust());
    if (member_attachment) {
        const VECTOR3 carried = _V(member.age, member.pulse, member.weight);
        SetAttachmentParams(member_attachment, carried, ZERO, ZERO);
    }
    if (std::strcmp(mesh_shown, member.mesh) == 0) return;
    // A mesh cannot be taken back: the one shown so far is hidden and the member's added.
    if (mesh_shown[0]) SetMeshVisibilityMode(mesh_index, MESHVIS_NEVER);
    mesh_index = AddMesh(oapiLoadMeshGlobal(member.mesh));
    std::strcpy(mesh_shown, member.mesh);
}
