// VEK2::clbkPostStep: the step update, a fixed sequence of phases run after every time step.
// The gear, ramp and legs are doors of one kind: a status and a position from 0 (closed,
// retracted) to 1 (open, extended), moved toward the status that a key asked for. The step
// allocates nothing and opens no file.
#include "flight/exhaust.h"
#include "vessel/crew_setup.h"
#include "vessel/vek2.h"

namespace {

/// Every door moves 0.3 of its stroke per second of simulation time: a full stroke takes 3.33 s.
constexpr double DOOR_SPEED = 0.3;

/// Maximum thrust of th_main while the engines are armed, N; unarmed it is 0.
constexpr double ARMED_MAIN_THRUST = 2000000;

// Module-wide: the look of the four streams under the extended gear, the exhaust look of the
// main engine with the simulator's default particle texture.
PARTICLESTREAMSPEC gear_stream_spec = flight::EXHAUST_LOOK;

// Where the gear streams sit, vessel frame, metres; added in this order.
// clang-format off
constexpr VECTOR3 GEAR_STREAM_POSITIONS[] = {
    _V(-13.5, -6, 28),
    _V( 13.5, -6, 28),
    _V(-13.5, -6, 20),
    _V( 13.5, -6, 20),
};
// clang-format on

// One step of a door of status `s` at position `p`; true when the door moved or turned to rest,
// and so its animation is to be set. Statuses below DOOR_CLOSING rest, and their animation is
// left alone; DOOR_CLOSING moves toward 0; every larger status (DOOR_OPENING, or a value above 3
// from a scenario) moves toward 1. The position reaches its end on one step and the status turns
// to rest on the next, so a step of length 0 still gives a door that sits at its end its resting
// status.
bool advance_door(DoorStatus& s, double& p, double dt) {
    if (s < DOOR_CLOSING) return false;
    const double d = DOOR_SPEED * dt;
    if (s == DOOR_CLOSING) {
        if (p > 0)
            p = p - d < 0 ? 0 : p - d;
        else
            s = DOOR_CLOSED;
    } else {
        if (p < 1)
            p = p + d > 1 ? 1 : p + d;
        else
            s = DOOR_OPEN;
    }
    return true;
}

// Crew arrivals: a member who came in through the airlock or across from a docked vessel is
// greeted on the HUD with function, name and age. In both texts the quotes enclose the name. A
// member sent to a vessel that has gone since is back aboard, or outside when no seat was free.
void welcome_arrivals(VEK2& v) {
    const int r = v.crew.process_entries();
    if (r == crew::ENTRY_RETURNED_OUTSIDE) {
        v.PostHudMessage("Transfer failed, docked ship gone - %s is outside, no seat free",
                         v.crew.last_eva_name());
        return;
    }
    if (r != crew::ENTRY_THROUGH_AIRLOCK && r != crew::ENTRY_TRANSFERRED &&
        r != crew::ENTRY_RETURNED)
        return;
    const char* name = v.crew.last_entered_name();
    if (r == crew::ENTRY_THROUGH_AIRLOCK)
        v.PostHudMessage("%s \"%s\" aged %i entered into our ship", v.crew.function_by_name(name),
                         name, v.crew.age_by_name(name));
    else if (r == crew::ENTRY_TRANSFERRED)
        v.PostHudMessage("%s \"%s\" aged %i was transfered to our ship",
                         v.crew.function_by_name(name), name, v.crew.age_by_name(name));
    else
        v.PostHudMessage("Transfer failed, docked ship gone - %s \"%s\" aged %i is back aboard",
                         v.crew.function_by_name(name), name, v.crew.age_by_name(name));
}

// The pods follow th_main, th_retro and the attitude thrusters.
void tilt_pods(VEK2& v) {
    const flight::Vek2Handles& h = v.handles;
    animation::drive_pods(v, {h.th_main, h.th_retro, h.th_rcs}, v.tilts, v.animations);
}

void move_ramp(VEK2& v, double dt) {
    if (advance_door(v.ramp_status, v.ramp_proc, dt))
        v.SetAnimation(v.animations.anim_ramp, v.ramp_proc);
}

// The four streams go on th_main once the gear is fully out, and only once for the vessel's
// life: the simulator adds a stream with every call and offers no way to take one away, so
// they stay when the gear retracts (they follow th_main's level, not the gear).
void add_gear_streams(VEK2& v) {
    if (v.gear_streams_added || v.gear_proc != 1.0) return;
    for (const VECTOR3& pos : GEAR_STREAM_POSITIONS)
        v.AddExhaustStream(v.handles.th_main, pos, &gear_stream_spec);
    v.gear_streams_added = true;
}

// The engines-armed switch, applied on every step: armed shows the pads-on mesh and gives
// th_main its thrust; unarmed shows the pads-off mesh and holds th_main at level 0 and maximum
// thrust 0, so the main engine cannot fire. Any other value touches nothing.
void apply_engine_switch(const VEK2& v) {
    const flight::Vek2Handles& h = v.handles;
    if (v.engine_on == 1) {
        v.SetMeshVisibilityMode(h.mesh_pads_on, MESHVIS_ALWAYS);
        v.SetMeshVisibilityMode(h.mesh_pads_off, MESHVIS_NEVER);
        v.SetThrusterMax0(h.th_main, ARMED_MAIN_THRUST);
    } else if (v.engine_on == 0) {
        v.SetMeshVisibilityMode(h.mesh_pads_on, MESHVIS_NEVER);
        v.SetMeshVisibilityMode(h.mesh_pads_off, MESHVIS_ALWAYS);
        v.SetThrusterGroupLevel(THGROUP_MAIN, 0.0);
        v.SetThrusterLevel(h.th_main, 0.0);
        v.SetThrusterMax0(h.th_main, 0.0);
    }
}

void move_gear(VEK2& v, double dt) {
    if (advance_door(v.gear_status, v.gear_proc, dt))
        v.SetAnimation(v.animations.anim_gear, gear_animation_state(v.gear_proc));
}

// The legs only move while the gear is fully extended; otherwise they halt where they are,
// their status kept, and go on when the gear is out again.
void move_legs(VEK2& v, double dt) {
    if (v.gear_proc >= 1.0 && advance_door(v.land_status, v.land_proc, dt))
        v.SetAnimation(v.animations.anim_land, v.land_proc);
}

}  // namespace

void VEK2::clbkPostStep(double /*simt*/, double simdt, double /*mjd*/) {
    welcome_arrivals(*this);
    crew.show_install_warning(vek2_crew::ADDON_USER_NAME);
    add_crew_dialog(0);
    tilt_pods(*this);
    move_ramp(*this, simdt);
    add_gear_streams(*this);  // sees the gear where the previous step left it
    apply_engine_switch(*this);
    move_gear(*this, simdt);
    move_legs(*this, simdt);  // sees the gear where this step put it
}
