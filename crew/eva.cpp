// EVA and ejection: a member leaves the vessel as a crew vessel of the add-on's class, or while
// docked crosses into the partner as a transfer vessel, and is taken off the roster once that
// vessel exists.
#include <cstring>

#include "crew/crew_data.h"
#include "crew/crew_manager.h"
#include "crew/function_code.h"
#include "crew/text.h"

namespace crew {
namespace {

// A member's label: function code, "-" and name; the name alone without a code. A code that
// holds a "-" or an "_" is written escaped (A%2DB-Ann Lee), so that the member comes back whole
// when the label is read back from the crew vessel's name, whose "_" are blanks; every other
// label is as it always was.
constexpr int LABEL_SIZE = 3 * (FUNCTION_SIZE - 1) + 1 + NAME_SIZE;

void form_label(const CrewMember& m, char (&label)[LABEL_SIZE]) {
    std::size_t n = 0;
    const auto put = [&](char c) {
        if (n + 1 < sizeof label) label[n++] = c;
    };
    function_code::write(m.function_code, ' ', put);
    if (n > 0) put('-');
    label[n] = '\0';
    text::append_cut(label, sizeof label, m.name, LABEL_SIZE - 1);
}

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
    char label[LABEL_SIZE];
    form_label(roster[s], label);
    select_eva_mesh(roster[s].function_code);
    const int r = eva_result(
        airlock.spawn_crew_vessel(label, roster[s].age, crew_vessel_value, roster[s].pulse,
                                  static_cast<int>(roster[s].weight),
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
