// VEK2::clbkConsumeBufferedKey: the eleven keys of the focus vessel. A key changes a status, the
// engines-armed switch or the crew, and posts its message; the step update does the moving.
#include <iterator>

#include "host/sound_client.h"
#include "vessel/crew_setup.h"
#include "vessel/sound_slots.h"
#include "vessel/vek2.h"

namespace {

using namespace vek2_crew;

// How the gear and legs sounds play: once, at full volume, at the wave's own frequency.
constexpr int PART_SOUND_LOOP = 0;
constexpr int PART_SOUND_VOLUME = 255;
constexpr int PART_SOUND_FREQUENCY = 0;

// Shift or Control is held when the key-state byte of either Shift or either Control key has
// its top bit set. Alt is not looked at.
constexpr unsigned MODIFIER_KEYS[] = {OAPI_KEY_LSHIFT, OAPI_KEY_RSHIFT, OAPI_KEY_LCONTROL,
                                      OAPI_KEY_RCONTROL};
constexpr unsigned char KEY_DOWN_BIT = 0x80;

bool modifier_held(const char* kstate) {
    if (kstate == nullptr) return false;
    for (unsigned k : MODIFIER_KEYS)
        if (static_cast<unsigned char>(kstate[k]) & KEY_DOWN_BIT) return true;
    return false;
}

// A closed or closing part starts to open; any other status (open, opening, or a value outside
// 0 to 3 from a scenario) starts to close. The position is kept, so a press in mid-stroke
// reverses the part from where it is.
void toggle(DoorStatus& s) {
    s = s == DOOR_CLOSED || s == DOOR_CLOSING ? DOOR_OPENING : DOOR_CLOSING;
}

// Plays a wave from its start, stopping it first when it still plays.
void play_part_sound(int sound_id, int slot) {
    if (IsPlaying(sound_id, slot)) StopVesselWave(sound_id, slot);
    PlayVesselWave(sound_id, slot, PART_SOUND_LOOP, PART_SOUND_VOLUME, PART_SOUND_FREQUENCY);
}

// The answers to an EVA that failed, by its result; the selection is kept.
struct EvaError {
    int result;
    const char* text;
};
// clang-format off
constexpr EvaError EVA_ERRORS[] = {
    {crew::EVA_NOBODY,                 "Error, no one on board, unable to EVA"},
    {crew::EVA_AIRLOCK_CLOSED,         "Error, airlock is closed, unable to EVA"},
    {crew::EVA_PARTNER_AIRLOCK_CLOSED, "Error, docked ship's airlock is closed, unable to transfer"},
    {crew::EVA_PARTNER_FULL,           "Error, docked ship is already full transfer failed"},
    {crew::EVA_NO_SUCH_MEMBER,         "Error, no crew by this name in ship"},
    {crew::EVA_PARTNER_NO_AIRLOCK,     "Error, docked ship do not use UMmu 2.0, ask author to add it"},
    {crew::EVA_FAILED,                 "Misc error with UMMU install it again"},
    // Every transfer passes through one file: a second waits until the first is picked up.
    {crew::EVA_TRANSFER_PENDING,       "Error, another transfer is still under way, unable to transfer"},
};
// clang-format on

// --- The keys' actions; each returns what clbkConsumeBufferedKey returns ---------------------

// E: the selected member leaves on EVA, or crosses to the docked vessel.
int eva_selected(VEK2& v) {
    const int r = v.crew.eva_member(v.crew.name_by_slot(v.crew_selected));
    if (r == crew::EVA_TRANSFERRED || r == crew::EVA_DONE) {
        if (r == crew::EVA_TRANSFERRED)
            v.PostHudMessage("Transfer to docked ship Ok - %s transfered", v.crew.last_eva_name());
        else
            v.PostHudMessage("EVA OK - %s left the ship", v.crew.last_eva_name());
        v.crew_selected = 0;
        return 1;
    }
    for (const EvaError& e : EVA_ERRORS)
        if (e.result == r) v.PostHudMessage("%s", e.text);
    return 1;
}

// 1 and 2: the next or previous crew slot, without wrapping round. The two messages differ in
// the blanks after the slot number.
int select_next(VEK2& v) {
    const int count = v.crew.crew_count();
    if (count == 0) {
        v.PostHudMessage("Sorry no one aboard unable to select");
        return 1;
    }
    if (v.crew_selected < count - 1) ++v.crew_selected;
    const int s = v.crew_selected;
    v.PostHudMessage(
        "Slot %i  %s \"%s\" aged %i Selected for EVA or Transfer, please press \"E\" to EVA", s,
        v.crew.function_by_slot(s), v.crew.name_by_slot(s), v.crew.age_by_slot(s));
    return 1;
}

int select_previous(VEK2& v) {
    if (v.crew.crew_count() == 0) {
        v.PostHudMessage("Sorry no one aboard unable to select");
        return 1;
    }
    if (v.crew_selected > 0) --v.crew_selected;
    const int s = v.crew_selected;
    v.PostHudMessage(
        "Slot %i %s \"%s\" aged %i Selected for EVA or Transfer, please press \"E\" to EVA", s,
        v.crew.function_by_slot(s), v.crew.name_by_slot(s), v.crew.age_by_slot(s));
    return 1;
}

// S: who is aboard; the free seats are counted from the vessel's seats.
int crew_info(VEK2& v) {
    const int aboard = v.crew.crew_count();
    v.PostHudMessage("%i souls aboard ship %s, %i seats available", aboard, v.GetName(),
                     SEATS - aboard);
    return 1;
}

// Escape: the selected member is ejected; the selection goes back to slot 0 whatever happens.
int eject_selected(VEK2& v) {
    if (v.crew.eject_member(v.crew.name_by_slot(v.crew_selected)) == crew::EVA_DONE)
        v.PostHudMessage("%s EJECTED", v.crew.last_eva_name());
    v.crew_selected = 0;
    return 1;
}

// C: every member leaves in the suit mesh from now on.
int suit_mesh(VEK2& v) {
    v.crew.set_eva_mesh(SUIT_MESH);
    v.PostHudMessage("Mesh changed");
    return 1;
}

// M: the add-crew dialog starts; its first box opens on the next step.
int start_add_crew(VEK2& v) {
    v.add_crew_dialog(1);
    return 0;
}

// D: the ramp, and with it the airlock, which opens or closes at once while the ramp moves.
int toggle_ramp(VEK2& v) {
    toggle(v.ramp_status);
    const int state = v.ramp_status == DOOR_OPENING ? AIRLOCK_OPEN : AIRLOCK_CLOSED;
    const AirlockBox& b = AIRLOCK_BOX;
    v.crew.define_airlock(state, b.x1, b.x2, b.y1, b.y2, b.z1, b.z2);
    return 0;
}

// G: the landing gear, with its sound.
int toggle_gear(VEK2& v) {
    toggle(v.gear_status);
    play_part_sound(v.sound_id, vek2_sound::SLOT_GEAR);
    return 0;
}

// J: the landing legs, which move only while the gear is fully out, with the legs' sound.
int toggle_legs(VEK2& v) {
    toggle(v.land_status);
    play_part_sound(v.sound_id, vek2_sound::SLOT_LAND);
    return 0;
}

// K: the engines-armed switch arms from 0 and disarms from any other value.
int toggle_engines(VEK2& v) {
    v.engine_on = v.engine_on == 0 ? 1 : 0;
    return 0;
}

struct KeyRow {
    unsigned key;
    bool plain_only;  // does nothing, and leaves the key to the simulator, with Shift or Control
    int (*action)(VEK2&);
};

// clang-format off
constexpr KeyRow KEYS[] = {
    {OAPI_KEY_E,      true,  eva_selected},
    {OAPI_KEY_1,      true,  select_next},
    {OAPI_KEY_2,      true,  select_previous},
    {OAPI_KEY_S,      false, crew_info},
    {OAPI_KEY_ESCAPE, true,  eject_selected},
    {OAPI_KEY_C,      false, suit_mesh},
    {OAPI_KEY_M,      true,  start_add_crew},
    {OAPI_KEY_D,      true,  toggle_ramp},
    {OAPI_KEY_G,      false, toggle_gear},
    {OAPI_KEY_J,      false, toggle_legs},
    {OAPI_KEY_K,      false, toggle_engines},
};
// clang-format on

}  // namespace

int VEK2::clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) {
    if (!down) return 0;
    for (const KeyRow& row : KEYS) {
        if (row.key != key) continue;
        if (row.plain_only && modifier_held(kstate)) return 0;
        return row.action(*this);
    }
    return 0;
}
