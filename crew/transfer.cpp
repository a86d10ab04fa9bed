// Transfer to a docked vessel: what the docked partner advertises on its "UMmu" point, and the
// transfer vessel that the sender makes at the partner's airlock, named "UMmuT" and the
// partner's name, with the member's record in the transfer file. The partner's entry scan picks
// both up.
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "crew/crew_data.h"
#include "crew/crew_manager.h"
#include "crew/crew_vessel.h"
#include "crew/label.h"
#include "crew/text.h"
#include "host/platform/platform.h"

namespace crew {
namespace {

// The transfer vessel's status as it is made: full propellant, engines off, in free flight.
constexpr double TRANSFER_VESSEL_FUEL = 1.0;
constexpr int STATUS_FREE_FLIGHT = 0;

bool is_airlock_point(const VESSEL& v, ATTACHMENTHANDLE a) {
    const char* id = a != nullptr ? v.GetAttachmentId(a) : nullptr;
    return id != nullptr && std::strcmp(id, AIRLOCK_ATTACHMENT_ID) == 0;
}

// One walk over the vessels, once each SCAN_INTERVAL, tells every VEK2 that looks meanwhile
// whether the simulation holds a transfer vessel at all; without one, which is nearly always,
// there is nothing to bring back, and a thousand ships looking every SCAN_INTERVAL would otherwise
// walk a thousand vessels each. The walk is taken again in the next interval, or sooner once the
// vessel count, the first vessel or the crew managers made so far change (a new one may be in
// another simulation that reuses an address). A transfer vessel made in an interval in which
// another vessel went, so that the count stayed, is seen in the next one. Kept per thread: a
// simulation's callbacks run on the thread that steps it.
std::atomic<unsigned long long> g_managers_made{0};

struct TransferSurvey {
    unsigned long long managers_made = 0;
    double interval = -1;  ///< the number of the SCAN_INTERVAL it was taken in
    int count = -1;
    OBJHANDLE first = nullptr;
    const VESSEL* first_iface = nullptr;
    bool any = true;  ///< a transfer vessel was seen
};
thread_local TransferSurvey t_survey;

// A vessel's name, at most OBJECT_NAME_SIZE - 1 characters.
struct ObjectName {
    char text[OBJECT_NAME_SIZE] = {};
    explicit ObjectName(OBJHANDLE h) { oapiGetObjectName(h, text, OBJECT_NAME_SIZE); }
};

// True while a transfer waits to be picked up, or to be brought back: a transfer vessel whose
// member's record is in the transfer file. One file carries every transfer, so a second
// transfer made meanwhile would overwrite that record, and its member would then be lost and
// the second one's doubled; a second transfer vessel for the same partner would also get a
// numbered name that no partner accepts. A transfer vessel without its record in the file (one
// of another crew add-on whose file has gone) can bring nobody anywhere and holds up nothing.
bool transfer_pending() {
    std::string file;
    bool read = false, have = false;
    const int count = static_cast<int>(oapiGetVesselCount());
    for (int i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(i);
        const VESSEL* v = h != nullptr ? oapiGetVesselInterface(h) : nullptr;
        if (v == nullptr || !is_transfer_vessel(*v, ObjectName(h).text)) continue;
        if (!read) have = read_transfer_file(file), read = true;
        if (have && record_of(reinterpret_cast<const unsigned char*>(file.data()), *v)) return true;
    }
    return false;
}

// True when some vessel of the simulation is the one that `addressee` is meant for.
bool addressee_exists(const char* addressee) {
    const int count = static_cast<int>(oapiGetVesselCount());
    for (int i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(i);
        if (h != nullptr && names_vessel(addressee, ObjectName(h).text)) return true;
    }
    return false;
}

// True when the sender field of a record names `vessel_name`, which the sender wrote cut to 38
// characters.
bool sender_is(const char* field, const char* vessel_name) {
    char cut[RECORD_TEXT_CHARS + 1] = {};
    text::copy_field(cut, vessel_name);
    return field[0] != '\0' && std::strcmp(field, cut) == 0;
}

// True when some vessel of the simulation is the sender that the record's field names.
bool sender_exists(const char* field) {
    const int count = static_cast<int>(oapiGetVesselCount());
    for (int i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(i);
        if (h != nullptr && sender_is(field, ObjectName(h).text)) return true;
    }
    return false;
}

// The member of a transfer record: code and name from its name field, the numbers after it.
struct Returning {
    label::Member who;
    int age, pulse, value, weight;
};

Returning returning(const unsigned char* r) {
    char field[RECORD_TEXT_SIZE] = {};
    text::copy_cut(field, sizeof field, reinterpret_cast<const char*>(r + RECORD_NAME),
                   RECORD_TEXT_CHARS);
    const std::size_t prefix = std::strlen(CREW_VESSEL_PREFIX);
    return {label::from_record(field + prefix), get_int32(r + RECORD_AGE),
            get_int32(r + RECORD_PULSE), get_int32(r + RECORD_VALUE), get_int32(r + RECORD_WEIGHT)};
}

// The transfer is over: its vessel and its file go.
void end_transfer(OBJHANDLE transfer_vessel) {
    platform::delete_file(TRANSFER_FILE);
    oapiDeleteVessel(transfer_vessel, nullptr);
}

}  // namespace

int CrewAirlock::docked_free_seats(int port) const {
    if (attachment == nullptr || vessel_iface == nullptr || port < 0) return -1;
    DOCKHANDLE dock = vessel_iface->GetDockHandle(static_cast<UINT>(port));
    OBJHANDLE partner = dock != nullptr ? vessel_iface->GetDockStatus(dock) : nullptr;
    const VESSEL* v = partner != nullptr ? oapiGetVesselInterface(partner) : nullptr;
    if (v == nullptr) return -1;
    const DWORD n = v->AttachmentCount(false);
    for (DWORD i = 0; i < n; ++i) {
        ATTACHMENTHANDLE a = v->GetAttachmentHandle(false, i);
        if (!is_airlock_point(*v, a)) continue;
        VECTOR3 pos, dir, rot;
        v->GetAttachmentParams(a, pos, dir, rot);
        return cut_to_int(rot.z);
    }
    return -1;
}

int CrewAirlock::spawn_transfer_vessel(OBJHANDLE partner, const char* code, const char* name,
                                       int age, int value, int pulse, int weight,
                                       const VECTOR3* rotation) {
    const VESSEL* v = oapiGetVesselInterface(partner);
    if (v == nullptr) return SPAWN_NO_INTERFACE;
    const DWORD n = v->AttachmentCount(false);
    if (n == 0) return SPAWN_PARTNER_NO_AIRLOCK;
    // The first "UMmu" point that advertises an open airlock; its box says where to go.
    VECTOR3 box_a{}, box_b{}, advert{};
    bool open_found = false, closed_seen = false;
    for (DWORD i = 0; i < n && !open_found; ++i) {
        ATTACHMENTHANDLE a = v->GetAttachmentHandle(false, i);
        if (!is_airlock_point(*v, a)) continue;
        v->GetAttachmentParams(a, box_a, box_b, advert);
        if (advert.x != 0) {
            open_found = true;
        } else {
            closed_seen = true;
        }
    }
    if (!open_found) return closed_seen ? SPAWN_PARTNER_AIRLOCK_CLOSED : SPAWN_PARTNER_NO_AIRLOCK;
    if (transfer_pending()) return SPAWN_TRANSFER_PENDING;

    char partner_name[RECORD_TEXT_CHARS + 1] = {};
    text::copy_field(partner_name, v->GetName());
    char vessel_name[CREW_VESSEL_NAME_SIZE] = {};
    text::copy_field(vessel_name, TRANSFER_VESSEL_PREFIX);
    text::append_cut(vessel_name, sizeof vessel_name, partner_name, RECORD_TEXT_CHARS);
    // A transfer vessel for this partner that waits without its record still holds the name,
    // and a numbered one would never be taken.
    char as_made[CREW_VESSEL_NAME_SIZE];
    std::memcpy(as_made, vessel_name, sizeof as_made);
    for (char* c = as_made; *c != '\0'; ++c)
        if (*c == ' ') *c = '_';
    if (oapiGetObjectByName(as_made) != nullptr) return SPAWN_TRANSFER_PENDING;

    VESSELSTATUS vs;
    std::memset(&vs, 0, sizeof vs);
    v->GetStatus(vs);
    vs.fuel = TRANSFER_VESSEL_FUEL;
    vs.eng_main = 0;
    vs.eng_hovr = 0;
    // The centre of the partner's box: position (x1, x2, y1), direction (y2, z1, z2).
    const VECTOR3 centre =
        _V((box_a.x + box_a.y) / 2, (box_a.z + box_b.x) / 2, (box_b.y + box_b.z) / 2);
    v->Local2Rel(centre, vs.rpos);  // the velocity stays the partner's
    vs.status = STATUS_FREE_FLIGHT;

    // The record: "UMmu_" and the label as it is (a binary field carries every byte of a code);
    // the sender's name in the mesh field, which a receiver does not read, so that a transfer
    // whose receiver has gone finds its way back; then the numbers.
    unsigned char* r = module_data().crew_transfer_record;
    char label[label::RECORD_LABEL_SIZE];
    label::for_record(code, name, label);
    char record_name[CREW_VESSEL_NAME_SIZE] = {};
    text::copy_field(record_name, CREW_VESSEL_PREFIX);
    text::append_cut(record_name, sizeof record_name, label, RECORD_TEXT_CHARS);
    put_record_text(r + RECORD_NAME, record_name);
    put_record_text(r + RECORD_SENDER, vessel_iface->GetName());
    put_record_numbers(r, age, pulse, value, weight, 0);
    // Without its record the partner would take whatever its own buffer holds for the member,
    // so a transfer whose file cannot be written is not made and the member stays aboard.
    const std::string bytes(reinterpret_cast<const char*>(r), RECORD_SIZE);
    if (!platform::write_file(TRANSFER_FILE, bytes)) return SPAWN_NOT_MADE;

    OBJHANDLE h = create_crew_vessel(vessel_name, vs, rotation);
    VESSEL* w = h != nullptr ? oapiGetVesselInterface(h) : nullptr;
    if (w == nullptr) {
        // The member stays aboard, so the transfer vessel and its record go: left behind, they
        // would bring the member into the partner a second time.
        if (h != nullptr) oapiDeleteVessel(h, nullptr);
        platform::delete_file(TRANSFER_FILE);
        return SPAWN_TRANSFER_NO_INTERFACE;
    }
    w->CreateAttachment(true, _V(age, pulse, weight), _V(0, 0, 0), _V(0, 0, 0),
                        MEMBER_ATTACHMENT_ID, false);
    return SPAWN_TRANSFER;
}

bool is_transfer_vessel(const VESSEL& v, const char* name) {
    const char* class_name = v.GetClassName();
    return name != nullptr && class_name != nullptr &&
           std::strncmp(class_name, CREW_CLASS_PREFIX, std::strlen(CREW_CLASS_PREFIX)) == 0 &&
           v.AttachmentCount(true) >= 2 &&
           std::strncmp(name, TRANSFER_VESSEL_PREFIX, std::strlen(TRANSFER_VESSEL_PREFIX)) == 0;
}

void note_crew_manager_made() {
    g_managers_made.fetch_add(1, std::memory_order_relaxed);
}

bool any_transfer_vessel(int count) {
    TransferSurvey& s = t_survey;
    const OBJHANDLE first = count > 0 ? oapiGetVesselByIndex(0) : nullptr;
    const VESSEL* first_iface = first != nullptr ? oapiGetVesselInterface(first) : nullptr;
    const unsigned long long made = g_managers_made.load(std::memory_order_relaxed);
    const double interval = std::floor(oapiGetSimTime() / SCAN_INTERVAL);
    if (s.managers_made == made && s.interval == interval && s.count == count && s.first == first &&
        s.first_iface == first_iface)
        return s.any;
    s = {made, interval, count, first, first_iface, false};
    const std::size_t prefix = std::strlen(CREW_CLASS_PREFIX);
    for (int i = 0; i < count && !s.any; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(i);
        const VESSEL* v = h != nullptr ? oapiGetVesselInterface(h) : nullptr;
        const char* class_name = v != nullptr ? v->GetClassName() : nullptr;
        // The class first: it rules out all but the crew vessels without copying a name.
        if (class_name == nullptr || std::strncmp(class_name, CREW_CLASS_PREFIX, prefix) != 0)
            continue;
        const ObjectName name(h);
        s.any = is_transfer_vessel(*v, name.text);
    }
    return s.any;
}

int CrewManager::bring_back_transfers() {
    airlock.orphan_timer += oapiGetSimStep();
    if (airlock.orphan_timer <= SCAN_INTERVAL) return ENTRY_NONE;
    airlock.orphan_timer = 0;
    if (airlock.vessel_iface == nullptr) return ENTRY_NONE;
    const char* own_name = airlock.vessel_iface->GetName();
    const std::size_t prefix = std::strlen(TRANSFER_VESSEL_PREFIX);
    std::string file;
    bool read = false, have = false;
    const int count = static_cast<int>(oapiGetVesselCount());
    if (!any_transfer_vessel(count)) return ENTRY_NONE;
    for (int i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(i);
        const VESSEL* v = h != nullptr && h != vessel ? oapiGetVesselInterface(h) : nullptr;
        const ObjectName name(h);
        if (v == nullptr || !is_transfer_vessel(*v, name.text) ||
            addressee_exists(name.text + prefix))
            continue;
        // Only the record tells who is in it: without it the transfer vessel waits where it is.
        if (!read) have = read_transfer_file(file), read = true;
        const auto* record = reinterpret_cast<const unsigned char*>(file.data());
        if (!have || !record_of(record, *v)) continue;
        char sender[RECORD_TEXT_SIZE] = {};
        text::copy_cut(sender, sizeof sender, reinterpret_cast<const char*>(record + RECORD_SENDER),
                       RECORD_TEXT_SIZE - 1);
        if (own_name != nullptr && sender_is(sender, own_name)) return take_back(h, record);
        // The sender brings its own back; with the sender gone, whoever looks first does.
        if (sender_exists(sender)) continue;
        set_down(h, *v, record);
        return ENTRY_NONE;
    }
    return ENTRY_NONE;
}

int CrewManager::take_back(OBJHANDLE transfer_vessel, const unsigned char* record) {
    const Returning r = returning(record);
    if (aboard < max_seats && aboard < ROSTER_SIZE) {
        if (add_member(r.who.name, r.age, r.pulse, r.weight, r.who.code) != 1) return ENTRY_NONE;
        text::copy_field(last_entered, r.who.name);
        sanitize_crew_name(last_entered);
        end_transfer(transfer_vessel);
        return ENTRY_RETURNED;
    }
    // No seat free: the member steps out beside this vessel, as on EVA but whatever the airlock
    // and any docked partner. Should the crew vessel not be made, the next look tries again.
    select_eva_mesh(r.who.code);
    airlock.no_transfer = 1;
    const int made =
        airlock.spawn_crew_vessel(r.who.code, r.who.name, r.age, r.value, r.pulse, r.weight,
                                  module_data().eva_mesh_selected, &eva_pos, &eva_rot, nullptr);
    airlock.no_transfer = 0;
    if (made != SPAWN_OUTSIDE) return ENTRY_NONE;
    text::copy_field(last_eva, r.who.name);
    end_transfer(transfer_vessel);
    return ENTRY_RETURNED_OUTSIDE;
}

void CrewManager::set_down(OBJHANDLE transfer_vessel, const VESSEL& where,
                           const unsigned char* record) {
    const Returning r = returning(record);
    select_eva_mesh(r.who.code);
    if (airlock.spawn_crew_vessel_at(where, r.who.code, r.who.name, r.age, r.value, r.pulse,
                                     r.weight, module_data().eva_mesh_selected) == SPAWN_OUTSIDE)
        end_transfer(transfer_vessel);
}

}  // namespace crew
