#include "addons/crew/ummu.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

bool same_key(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i]) return false;
    }
    return true;
}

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

// Reads a line when its key is one of the member's; true for such a key, whether or not its
// value was taken.
bool read_member_line(ummu::Member& m, const char* line) {
    while (is_blank(*line)) ++line;
    const char* value = line;
    while (*value && !is_blank(*value)) ++value;
    const std::string key(line, value);
    while (is_blank(*value)) ++value;

    for (const ummu::NumberField& f : ummu::NUMBER_FIELDS) {
        if (!same_key(key, f.key)) continue;
        parse_int(value, f.min, f.max, m.*f.field);
        return true;
    }
    if (!same_key(key, ummu::MESH_KEY)) return false;
    std::string mesh(value);
    while (!mesh.empty() && is_blank(mesh.back())) mesh.pop_back();
    if (ummu::valid_mesh(mesh.c_str())) std::strcpy(m.mesh, mesh.c_str());
    return true;
}

}  // namespace

UMmu::UMmu(OBJHANDLE hVessel, int flightmodel)
    : VESSEL2(hVessel, flightmodel), member(ummu::default_member()) {}

void UMmu::clbkSetClassCaps(FILEHANDLE) {
    // A missing file, a short one or one written for another vessel leaves the default member.
    std::string bytes;
    if (platform::read_file(ummu::RECORD_FILE, bytes)) ummu::read_record(bytes, GetName(), member);

    SetSize(SIZE);
    SetPMI(PMI);
    SetTouchdownPoints(TOUCHDOWN[0], TOUCHDOWN[1], TOUCHDOWN[2]);
    CreateAttachment(true, SEAT_POS, SEAT_DIR, SEAT_ROT, SEAT_ID, false);
    member_attachment = CreateAttachment(true, ZERO, ZERO, ZERO, MEMBER_ID, false);
    show_member();
}

void UMmu::clbkSaveState(FILEHANDLE scn) {
    SaveDefaultState(scn);
    char value[16];
    for (const ummu::NumberField& f : ummu::NUMBER_FIELDS) {
        std::snprintf(value, sizeof value, "%d", member.*f.field);
        oapiWriteScenario_string(scn, f.key, value);
    }
    oapiWriteScenario_string(scn, ummu::MESH_KEY, member.mesh);
}

void UMmu::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    char* line;
    while (oapiReadScenario_nextline(scn, line)) {
        if (!read_member_line(member, line)) ParseScenarioLineEx(line, status);
    }
    show_member();
}

void UMmu::show_member() {
    SetEmptyMass(member.weight + SUIT_MASS);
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
