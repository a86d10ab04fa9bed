// The airlock record: its start values, its definition and the "UMmu" attachment point that
// advertises it to other vessels, and the making of crew vessels with their record file.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "crew/crew_data.h"
#include "crew/crew_manager.h"
#include "crew/crew_tables.h"
#include "crew/crew_vessel.h"
#include "crew/label.h"
#include "crew/text.h"
#include "host/platform/platform.h"

namespace crew {
namespace {

// Start values of the arriving member's data and of what the record advertises before the
// first roster update.
constexpr int START_ENTERED_WEIGHT = 60;
constexpr int START_ADVERTISED = 1000;

// A vessel turning about its x or y axis sends its crew member off along its own +z axis at this
// many m/s for each rad/s of those two rates.
constexpr double SPIN_SPEED_PER_RATE = 5.0;

// A crew vessel's status as it is made: full propellant, engines off, in free flight.
constexpr double CREW_VESSEL_FUEL = 1.0;
constexpr int STATUS_FREE_FLIGHT = 0;

// A taken crew vessel name gets the first free number from 1 to this; when all are taken the
// last is used, and the simulator refuses it.
constexpr int LAST_CLASH_NUMBER = 399;

// Fills the module-wide record and writes it to the crew vessel record file; false when the file
// could not be written whole. A crew vessel made without its record would take the numbers of
// whoever left before (or the add-on's defaults), so the caller then makes none. The file goes
// through a scratch file, so a failed write leaves the previous record whole, never half of one.
bool write_record(const char* name, const char* mesh, int age, int pulse, int value, int weight,
                  int eject_flag) {
    unsigned char* r = module_data().crew_transfer_record;
    std::memset(r, 0, RECORD_SIZE);
    put_record_text(r + RECORD_NAME, name);
    put_record_text(r + RECORD_MESH, mesh);
    put_record_numbers(r, age, pulse, value, weight, eject_flag);
    const std::string bytes(reinterpret_cast<const char*>(r), RECORD_SIZE);
    return platform::write_file(CREW_RECORD_FILE, bytes);
}

MATRIX3 product(const MATRIX3& a, const MATRIX3& b) {
    MATRIX3 p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += a.data[3 * i + k] * b.data[3 * k + j];
            p.data[3 * i + j] = sum;
        }
    return p;
}

// The new vessel's orientation turned by angles (a, b, c) about its x, then y, then z axis:
// R Rx(a) Ry(b) Rz(c).
MATRIX3 turned(const MATRIX3& r, const VECTOR3& angles) {
    const double ca = std::cos(angles.x), sa = std::sin(angles.x);
    const double cb = std::cos(angles.y), sb = std::sin(angles.y);
    const double cc = std::cos(angles.z), sc = std::sin(angles.z);
    const MATRIX3 rx = _M(1, 0, 0, 0, ca, sa, 0, -sa, ca);
    const MATRIX3 ry = _M(cb, 0, sb, 0, 1, 0, -sb, 0, cb);
    const MATRIX3 rz = _M(cc, sc, 0, -sc, cc, 0, 0, 0, 1);
    return product(product(product(r, rx), ry), rz);
}

// The first free name of n, n1, n2, ... n399, into `name`.
void number_on_clash(char (&name)[CREW_VESSEL_NAME_SIZE]) {
    if (oapiGetObjectByName(name) == nullptr) return;
    char base[CREW_VESSEL_NAME_SIZE];
    std::memcpy(base, name, sizeof base);
    for (int k = 1; k <= LAST_CLASH_NUMBER; ++k) {
        std::snprintf(name, sizeof name, "%.*s%d", CREW_VESSEL_NAME_CHARS, base, k);
        if (oapiGetObjectByName(name) == nullptr) return;
    }
}

}  // namespace

void put_int32(unsigned char* at, int value) {
    const std::uint32_t u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(u >> (8 * i));
}

int get_int32(const unsigned char* at) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | at[i];
    return static_cast<int>(static_cast<std::int32_t>(u));
}

void put_record_text(unsigned char* at, const char* text) {
    char field[RECORD_TEXT_SIZE] = {};
    text::copy_cut(field, sizeof field, text, RECORD_TEXT_CHARS);
    std::memcpy(at, field, sizeof field);
}

void put_record_numbers(unsigned char* record, int age, int pulse, int value, int weight,
                        int eject_flag) {
    put_int32(record + RECORD_AGE, age);
    put_int32(record + RECORD_PULSE, pulse);
    put_int32(record + RECORD_VALUE, value);
    put_int32(record + RECORD_WEIGHT, weight);
    put_int32(record + RECORD_UNUSED, 0);
    put_int32(record + RECORD_EJECT, eject_flag);
}

int cut_to_int(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

OBJHANDLE create_crew_vessel(char (&name)[CREW_VESSEL_NAME_SIZE], const VESSELSTATUS& vs,
                             const VECTOR3* rotation) {
    for (char* c = name; *c != '\0'; ++c)
        if (*c == ' ') *c = '_';
    number_on_clash(name);
    OBJHANDLE h = oapiCreateVessel(name, CREW_VESSEL_CLASS, vs);
    if (h != nullptr && rotation != nullptr) {
        if (VESSEL* made = oapiGetVesselInterface(h)) {
            MATRIX3 r;
            made->GetRotationMatrix(r);
            made->SetRotationMatrix(turned(r, *rotation));
        }
    }
    return h;
}

void CrewAirlock::init(OBJHANDLE h) {
    dock_port = 0;
    entered_vessel = nullptr;
    vessel_iface = nullptr;
    scan_timer = oapiRand();
    vessel = h;
    attachment = nullptr;
    no_transfer = 0;
    defined = 0;
    state = 0;
    x1 = x2 = y1 = y2 = z1 = z2 = 0;
    std::memset(entered_name, 0, sizeof entered_name);
    entered_age = 0;
    entered_pulse = 0;
    entered_weight = START_ENTERED_WEIGHT;
    reserved = START_ADVERTISED;
    free_seats = START_ADVERTISED;
    eject_flag = 0;
    transfer_refused = 0;
    orphan_timer = scan_timer;
}

int CrewAirlock::define(int new_state, float bx1, float bx2, float by1, float by2, float bz1,
                        float bz2) {
    // Written so that a box with a NaN corner is refused too.
    const bool ordered = bx1 <= bx2 && by1 <= by2 && bz1 <= bz2;
    if (!ordered || (new_state != 0 && new_state != 1) || vessel_iface == nullptr) return 0;
    state = new_state;
    defined = 1;
    x1 = bx1, x2 = bx2, y1 = by1, y2 = by2, z1 = bz1, z2 = bz2;
    if (attachment == nullptr) {
        // The three vectors carry the airlock, not an attachment: box corners and then the
        // state, the reserved value and the free seats.
        attachment = vessel_iface->CreateAttachment(false, _V(x1, x2, y1), _V(y2, z1, z2),
                                                    _V(state, reserved, free_seats),
                                                    AIRLOCK_ATTACHMENT_ID, false);
    } else {
        write_advertisement();
    }
    return 1;
}

void CrewAirlock::write_advertisement() const {
    if (attachment == nullptr || vessel_iface == nullptr) return;
    vessel_iface->SetAttachmentParams(attachment, _V(x1, x2, y1), _V(y2, z1, z2),
                                      _V(state, reserved, free_seats));
}

void CrewAirlock::set_free_seats(int n) {
    if (attachment == nullptr || vessel_iface == nullptr) return;
    free_seats = n;
    write_advertisement();
}

void CrewAirlock::set_reserved(int n) {
    if (attachment == nullptr || vessel_iface == nullptr) return;
    reserved = n;
    write_advertisement();
}

OBJHANDLE CrewAirlock::docked_partner() const {
    // A port number that does not fit the simulator's unsigned one names no port.
    if (vessel_iface == nullptr || dock_port < 0) return nullptr;
    DOCKHANDLE port = vessel_iface->GetDockHandle(static_cast<UINT>(dock_port));
    return port == nullptr ? nullptr : vessel_iface->GetDockStatus(port);
}

int CrewAirlock::spawn_crew_vessel(const char* code, const char* name, int age, int value,
                                   int pulse, int weight, const char* mesh, const VECTOR3* position,
                                   const VECTOR3* rotation, const VECTOR3* velocity) {
    age = RECORD_AGE_LIMIT.apply(age);
    value = RECORD_VALUE_LIMIT.apply(value);
    pulse = RECORD_PULSE_LIMIT.apply(pulse);
    if (vessel_iface == nullptr) return SPAWN_NO_INTERFACE;
    const VESSEL& own = *vessel_iface;
    if (no_transfer == 0 && own.DockCount() > 0) {
        if (OBJHANDLE partner = docked_partner())
            return spawn_transfer_vessel(partner, code, name, age, value, pulse, weight, rotation);
    }

    VECTOR3 spin_rates;
    own.GetAngularVel(spin_rates);
    const double spin = SPIN_SPEED_PER_RATE * (std::fabs(spin_rates.x) + std::fabs(spin_rates.y));
    VESSELSTATUS vs;
    std::memset(&vs, 0, sizeof vs);
    own.GetStatus(vs);
    vs.fuel = CREW_VESSEL_FUEL;
    vs.eng_main = 0;
    vs.eng_hovr = 0;
    VECTOR3 push = _V(0, 0, spin);
    if (velocity != nullptr)
        push = _V(push.x + velocity->x, push.y + velocity->y, push.z + velocity->z);
    VECTOR3 push_global;
    own.GlobalRot(push, push_global);
    vs.rvel = _V(vs.rvel.x + push_global.x, vs.rvel.y + push_global.y, vs.rvel.z + push_global.z);
    own.Local2Rel(position != nullptr ? *position : _V(0, 0, 0), vs.rpos);
    vs.status = STATUS_FREE_FLIGHT;
    return make_crew_vessel(vs, code, name, age, value, pulse, weight, mesh, rotation);
}

int CrewAirlock::spawn_crew_vessel_at(const VESSEL& where, const char* code, const char* name,
                                      int age, int value, int pulse, int weight, const char* mesh) {
    VESSELSTATUS vs;
    std::memset(&vs, 0, sizeof vs);
    where.GetStatus(vs);
    vs.fuel = CREW_VESSEL_FUEL;
    vs.eng_main = 0;
    vs.eng_hovr = 0;
    vs.status = STATUS_FREE_FLIGHT;
    return make_crew_vessel(vs, code, name, RECORD_AGE_LIMIT.apply(age),
                            RECORD_VALUE_LIMIT.apply(value), RECORD_PULSE_LIMIT.apply(pulse),
                            weight, mesh, nullptr);
}

// The crew vessel's name, its record, and the vessel in status `vs`.
int CrewAirlock::make_crew_vessel(VESSELSTATUS& vs, const char* code, const char* name, int age,
                                  int value, int pulse, int weight, const char* mesh,
                                  const VECTOR3* rotation) {
    char label[label::VESSEL_LABEL_SIZE];
    label::for_vessel_name(code, name, label);
    char vessel_name[CREW_VESSEL_NAME_SIZE] = {};
    text::copy_field(vessel_name, CREW_VESSEL_PREFIX);
    text::append_cut(vessel_name, sizeof vessel_name, label, CREW_VESSEL_NAME_CHARS);
    // A record that cannot be written, like a crew vessel that the simulator did not make, is a
    // failure: the member must stay aboard. The record's name field keeps the first 38
    // characters of a longer name.
    if (!write_record(vessel_name, mesh, age, pulse, value, weight, eject_flag))
        return SPAWN_NOT_MADE;
    return create_crew_vessel(vessel_name, vs, rotation) == nullptr ? SPAWN_NOT_MADE
                                                                    : SPAWN_OUTSIDE;
}

}  // namespace crew
