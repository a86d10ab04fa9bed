// EVA and ejection: a member leaves the vessel as a crew vessel of the add-on's class, or while
// docked crosses into the partner as a transfer vessel, and is taken off the roster once that
// vessel exists.
#include <cstring>

#include "crew/crew_data.h"
#include "crew/crew_manager.h"
#include "crew/text.h"

namespace crew {
namespace {

// What the leaving operations make of the crew vessel's result.
int eva_result(int spawned) {
    switch (spawned) {
        case SPAWN_OUTSIDE:
            return EVA_DONE;
        case SPAWN_TRANSFER:
            return EVA_TRANSFERRED;
        case SPAWN_PARTNER_AIRLOCK_CLOSED:
            return EVA_PARTNER_AIRLOCK_CLOSED;
        case SPAWN_PARTNER_NO_AIRLOCK:
            return EVA_PARTNER_NO_AIRLOCK;
        case SPAWN_TRANSFER_PENDING:
            return EVA_TRANSFER_PENDING;
        default:
            return EVA_FAILED;
    }
}

}  // namespace

// The member of slot `s` leaves as a crew vessel made at `position` and `rotation` (moving at
// `velocity` in the vessel frame, or none), or as a transfer vessel; once it exists the member
// is taken off the roster.
int CrewManager::send_member_out(int s, const VECTOR3& position, const VECTOR3& rotation,
                                 const VECTOR3* velocity) {
    // The name may point into the roster, which removing the member rewrites: keep a copy.
    char member_name[NAME_SIZE];
    std::memcpy(member_name, roster[s].name, sizeof member_name);
    const CrewMember& m = roster[s];
    select_eva_mesh(m.function_code);
    const int r = eva_result(airlock.spawn_crew_vessel(
        m.function_code, m.name, m.age, crew_vessel_value, m.pulse, static_cast<int>(m.weight),
        module_data().eva_mesh_selected, &position, &rotation, velocity));
    if (r == EVA_DONE || r == EVA_TRANSFERRED) {
        text::copy_field(last_eva, member_name);
        remove_member(member_name);
    }
    return r;
}

int CrewManager::eva_member(const char* name) {
    if (!set_up()) return EVA_FAILED;
    if (name == nullptr || text::bounded_length(name, NAME_LOOKUP_LIMIT) >= NAME_LOOKUP_LIMIT)
        return EVA_NO_SUCH_MEMBER;
    if (aboard < 1) return EVA_NOBODY;
    last_eva[0] = '\0';
    if (airlock_open == 0) return EVA_AIRLOCK_CLOSED;
    if (airlock.docked_partner() != nullptr) {
        // Docked: the member crosses over, if the partner has a crew airlock with a free seat.
        const int seats = airlock.docked_free_seats(airlock.dock_port);
        if (seats == 0) return EVA_PARTNER_FULL;
        if (seats < 0) return EVA_PARTNER_NO_AIRLOCK;
    }
    const int s = find_member(name);
    if (s < 0) return EVA_NO_SUCH_MEMBER;
    return send_member_out(s, eva_pos, eva_rot, nullptr);
}

int CrewManager::eject_member(const char* name) {
    if (!set_up()) return EVA_FAILED;
    if (name == nullptr || text::bounded_length(name, NAME_LOOKUP_LIMIT) >= NAME_LOOKUP_LIMIT)
        return EVA_NO_SUCH_MEMBER;
    if (aboard < 1) return EVA_NOBODY;
    last_eva[0] = '\0';
    const int s = find_member(name);
    if (s < 0) return EVA_NO_SUCH_MEMBER;
    // The ejection ignores the airlock and any docked partner, and says so in the record.
    airlock.no_transfer = 1;
    airlock.eject_flag = 1;
    const int r = send_member_out(s, eject_pos, eject_rot, &eject_speed);
    airlock.eject_flag = 0;
    airlock.no_transfer = 0;
    return r;
}

}  // namespace crew
