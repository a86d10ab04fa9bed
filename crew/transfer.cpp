// Transfer to a docked vessel: what the docked partner advertises on its "UMmu" point, and the
// transfer vessel that the sender makes at the partner's airlock, named "UMmuT" and the
// partner's name, with the member's record in the transfer file. The partner's entry scan picks
// both up.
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

// Characters of a vessel name that are read when the vessels of the simulation are looked at.
constexpr int OBJECT_NAME_SIZE = 95;

bool is_airlock_point(const VESSEL& v, ATTACHMENTHANDLE a) {
    const char* id = a != nullptr ? v.GetAttachmentId(a) : nullptr;
    return id != nullptr && std::strcmp(id, AIRLOCK_ATTACHMENT_ID) == 0;
}

// True while a transfer vessel of any sender for any partner exists. One file carries every
// transfer, so a second transfer made meanwhile would overwrite the record of the first, whose
// member would then be lost and the second one's doubled; and a second transfer vessel for the
// same partner would get a numbered name that no partner accepts.
bool transfer_pending() {
    const int count = static_cast<int>(oapiGetVesselCount());
    const std::size_t prefix = std::strlen(TRANSFER_VESSEL_PREFIX);
    for (int i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(i);
        if (h == nullptr) continue;
        char name[OBJECT_NAME_SIZE] = {};
        oapiGetObjectName(h, name, OBJECT_NAME_SIZE);
        if (std::strncmp(name, TRANSFER_VESSEL_PREFIX, prefix) == 0) return true;
    }
    return false;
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

    char vessel_name[CREW_VESSEL_NAME_SIZE] = {};
    text::copy_field(vessel_name, TRANSFER_VESSEL_PREFIX);
    text::append_cut(vessel_name, sizeof vessel_name, partner_name, RECORD_TEXT_CHARS);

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

}  // namespace crew
