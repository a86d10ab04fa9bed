// The simulated world: bodies, vessels, the input focus, time and the display.
//
// One world is current at a time; the SDK's functions act on it. The world is the executive of a
// run: its step runs the phases below in order, each over every vessel that takes part, and no
// phase reaches into another's state.
//
//   deliver input      the thruster levels that the user holds
//   pre-step           the vessels' clbkPreStep
//   integrate          thrust and propellant, then motion (sim/physics.h); docked vessels move
//                      as one body; a vessel that a step leaves out of bounds stops there.
//                      In a large world the vessels and docked sets are moved on a few threads
//                      at once (set_threads); what the motion reports (touchdown, lift-off, a
//                      fault) is logged afterwards in the vessels' order, so that the log and
//                      every figure are the same to the bit whatever the number of threads
//   post-step          the vessels' clbkPostStep
//   remove deleted     vessels deleted during the step are destroyed
//   draw the HUD       the focus vessel's clbkDrawHUD on the display's HUD surface
//   report events      the debug line and the HUD text, when they changed
//
// Vessels created during a step take part from the next step on; vessels deleted during a step
// are skipped from then on and destroyed in its "remove deleted" phase.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/sdk.h"
#include "sim/core/bodies.h"
#include "sim/formats/class_config.h"
#include "sim/core/display.h"
#include "sim/core/error.h"
#include "sim/core/event_log.h"
#include "sim/core/flight_log.h"
#include "sim/core/physics.h"
#include "sim/core/text.h"
#include "sim/core/vessel_def.h"

namespace vek2sim {

class World;
class WorkerPool;
struct DockLine;

/// Whether a vessel stands on its body or flies; the values are VESSELSTATUS's `status`.
enum FlightStatus { FLYING = 0, LANDED = 1 };

/// The simulator's record of one vessel: what the host holds for it.
struct Vessel {
    World* world = nullptr;
    OBJHANDLE handle = nullptr;
    std::string name;
    const VesselClass* vclass = nullptr;
    VESSEL2* iface = nullptr;  ///< the module's object, from ovcInit

    // Where the vessel is. Landed: on `body` at longitude, latitude (radians) with heading
    // (radians from north toward east). Flying: position and velocity relative to `body` in
    // global axes (m, m/s), orientation as the rotation from the vessel frame to the global
    // frame, angular velocity about the vessel's axes (rad/s).
    const Body* body = nullptr;
    FlightStatus status = LANDED;
    double longitude = 0, latitude = 0, heading = 0;
    VECTOR3 rpos{}, rvel{}, vrot{};
    MATRIX3 rot = _M(1, 0, 0, 0, 1, 0, 0, 0, 1);

    VECTOR3 force{}, torque{};  ///< thrust of the last step, vessel frame (N, N m)
    KeptFrame kept_frame;       ///< its stance and landed place, kept by the physics

    VesselDefinition def;  ///< what the module defined
    /// Lines of its scenario block that neither its module nor the host took, in the block's
    /// order; a save writes them back at the end of its block, so that a load and a save lose
    /// nothing (the crew lines of a vessel whose crew add-on is missing).
    std::vector<std::string> kept_lines;

    bool deleted = false;  ///< deleted during this step; gone at its end
    bool faulted = false;  ///< its last step was taken back by a fault (stop_on_fault)
    size_t slot = 0;       ///< where the world keeps it among its vessels (the world's business)
    // The number of the last step it took part in, and of the last one in which it was moved
    // (alone or with its docked set): the world's business.
    std::uint64_t step_taken = 0, step_moved = 0;
};

class World {
public:
    /// A world of the bodies `bodies` (at least one, the first the default; load_bodies reads
    /// the simulator's table) that writes its events to `log` and makes vessels of the classes
    /// in `classes`; it becomes the current world until it goes, when the world that was
    /// current before returns. The simulator folder must be the working folder.
    World(FlightLog& log, ClassRegistry& classes, const std::vector<Body>& bodies);
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    /// Deletes every vessel through its module.
    ~World();

    /// The world that the SDK's functions act on, or null.
    static World* current();

    /// The flight log. While the vessels move on several threads, what a thread logs is kept
    /// aside and logged in the vessels' order once they all have moved.
    FlightLog& log();
    EventLog& events() { return events_; }
    ClassRegistry& classes() { return classes_; }

    // --- Bodies ----------------------------------------------------------------------------
    /// The body of that name (ASCII case ignored), or null.
    const Body* body(const std::string& name) const;
    /// The body a vessel is put on when nothing else is said: the table's first (the Moon).
    const Body* default_body() const { return bodies_.front().get(); }
    /// The body with that handle, or null.
    const Body* find_body(OBJHANDLE h) const;

    // --- Vessels ---------------------------------------------------------------------------
    /// Makes a vessel: construction through its module, then class set-up. The vessel is
    /// landed at longitude 0, latitude 0, heading 0 on the default body until its state is set.
    /// Null, with the reason in `error`, for a taken name or a class that cannot be made.
    Vessel* create_vessel(const std::string& name, const std::string& class_name,
                          std::string& error);
    /// Reads a vessel's scenario block through its module (clbkLoadStateEx) and applies the
    /// simulator's own lines; false with the line at fault in `error`. The block's docking
    /// lines go to `pending`, to be applied once every vessel of the scenario exists
    /// (apply_dock_lines); without `pending` they are applied at once, to the vessels there are.
    bool load_vessel_state(Vessel& v, const std::string& file, const SourceLines& lines,
                           Error& error, std::vector<DockLine>* pending = nullptr);
    /// Applies a status (as oapiCreateVessel and clbkSetStateEx give it): where the vessel is,
    /// how it moves, its first tank's level and its engine levels.
    void apply_status(Vessel& v, const VESSELSTATUS& status);
    /// Tells the vessel's module that the vessel is complete (clbkPostCreation).
    void post_creation(Vessel& v);
    /// Deletes a vessel: it is undocked from every vessel docked to it, then it is gone from
    /// the world at once (and the log says so), its record and module object at the end of
    /// the current step (at once between steps).
    bool delete_vessel(Vessel& v);
    /// The vessel's scenario block as its module would save it now (clbkSaveState): its lines,
    /// each as "  KEY VALUE" with a line end, then the lines kept from its loading (kept_lines)
    /// unless `with_kept` is false. `error`, when given, receives why the simulator's own lines
    /// were not written (a state that would not load again), or nothing.
    std::string saved_block(Vessel& v, std::string* error = nullptr, bool with_kept = true);

    /// The live vessel with that handle, or null (a handle that the world never gave out or
    /// of a deleted vessel finds nothing).
    Vessel* find(OBJHANDLE h) const;
    /// The live vessel of that name (exact), or null.
    Vessel* find(const std::string& name) const;
    /// The live vessels in index order. A vessel deleted while the list is walked leaves its
    /// entry empty (null) until the list is asked for again.
    const std::vector<std::unique_ptr<Vessel>>& vessels() const {
        compact();
        return vessels_;
    }
    /// The place of `v` among the live vessels (oapiGetVesselByIndex), or the number of live
    /// vessels when it is not one of them.
    size_t index_of(const Vessel& v) const;

    /// The vessel that has the input focus, or null when there is none.
    Vessel* focus() const { return focus_; }
    /// Gives `v` the input focus (null: none), calling the focus callbacks of both vessels.
    void set_focus(Vessel* v);
    /// The vessel whose callback the world is running now, or null between callbacks.
    Vessel* calling_vessel() const { return calling_; }
    /// Marks `v` as the vessel whose callback runs until the scope ends, so that what the
    /// callback opens (an input box) is put down to it.
    class Calling {
    public:
        Calling(World& w, Vessel* v) : world_(w), previous_(w.calling_) { w.calling_ = v; }
        ~Calling() { world_.calling_ = previous_; }
        Calling(const Calling&) = delete;
        Calling& operator=(const Calling&) = delete;

    private:
        World& world_;
        Vessel* previous_;
    };

    // --- Time ------------------------------------------------------------------------------
    double simt() const { return simt_; }      ///< simulation time, seconds
    double simdt() const { return simdt_; }    ///< length of the last step, seconds
    double systime() const { return systime_; }///< system time, seconds
    double mjd() const;                        ///< modified Julian date of the simulation time
    /// One time step of `dt` seconds (0 or more) through every phase.
    void step(double dt);
    /// The next pseudo-random number, 0 to 1 (1 excluded); the sequence is the same every run.
    double rand();

    // --- Threads ----------------------------------------------------------------------------
    /// The most threads a world moves its vessels on.
    static constexpr unsigned MAX_THREADS = 64;
    /// Below this many vessels the automatic setting moves them on one thread: a small world
    /// would spend more on handing the work out than it saves.
    static constexpr size_t THREADED_VESSELS = 64;
    /// The most threads the automatic setting takes.
    static constexpr unsigned AUTOMATIC_THREADS_CAP = 4;
    /// How many threads the integration of a step uses: `threads` (1 to MAX_THREADS, more is
    /// taken as MAX_THREADS), or with 0 (the setting a world starts with) automatic_threads for
    /// the vessels of the step. The vessels' callbacks run on the calling thread in any case, and
    /// every result is the same whatever the setting. The threads start with the first step that
    /// needs them and stay until the setting changes or the world goes.
    void set_threads(unsigned threads);
    unsigned threads() const { return threads_; }
    /// The threads that the last step's integration ran on (1 before the first step).
    unsigned step_threads() const { return step_threads_; }
    /// What the automatic setting takes for `vessels` vessels: 1 below THREADED_VESSELS, else
    /// the processors there are, at most AUTOMATIC_THREADS_CAP.
    static unsigned automatic_threads(size_t vessels);

    // --- Input ----------------------------------------------------------------------------
    /// A buffered key press for the focus vessel (the key goes down, then up); the module's
    /// answer to the press, 0 when there is no focus vessel.
    int press_key(unsigned key, bool shift, bool ctrl);
    /// Holds a thruster group of `v` at `level` (0 to 1) from now on, as a control held by the
    /// user: it is set again at the start of every step until another level is given; level 0
    /// sets 0 once and lets go.
    void hold_thrust(Vessel& v, THGROUP_TYPE group, double level);
    /// Puts `v` at `point` (metres) in the vessel frame of `ref`, moving with `ref`: in free
    /// flight with the velocity of that point of ref's frame, ref's orientation and angular
    /// velocity. Beside a landed `ref`, a point no higher above the ground than `v` stands on
    /// its touchdown points lands `v` on the ground under (or over) it, facing ref's heading; a
    /// point higher up puts `v` there at rest, from where it falls. The vessels docked to `v`
    /// go with it; nothing moves when `ref` is one of them (docked_together).
    void place(Vessel& v, const Vessel& ref, const VECTOR3& point);

    // --- Docking ---------------------------------------------------------------------------
    /// Docks port `port_a` of `a` to port `port_b` of `b`: b, with the vessels docked to it, is
    /// moved so that the two ports meet (at one point, b's approach direction opposite a's,
    /// the rotation references alike) and moves with a from then on, as one body; both ports
    /// record their partner, the log says `docked A PORTA B PORTB` and both modules are told
    /// (clbkDockEvent, a's first). False, with the reason in `error`, for a deleted vessel, a
    /// vessel docked to itself or to one it is already docked with, a port out of range or one
    /// in use.
    bool dock(Vessel& a, UINT port_a, Vessel& b, UINT port_b, std::string& error);
    /// Undocks what is docked at port `port_a` of `a`: both ports are freed, the log says
    /// `undocked A PORTA B PORTB`, both modules are told (clbkDockEvent with no mate), and the
    /// two fly on separately with the velocity they had. False when nothing is docked there.
    bool undock(Vessel& a, UINT port_a);
    /// The docked set of `v`: v first, then every vessel docked to it directly or through
    /// others, with their poses in v's frame. A port counts as docked when its mate's port
    /// names it back.
    DockedSet docked_set(Vessel& v) const;
    /// The vessel docked at port `port` of `v`, or null when the port is free, out of range or
    /// its mate's port does not name it back.
    Vessel* docked_at(const Vessel& v, size_t port) const;
    /// True when `a` and `b` are one vessel or belong to one docked set.
    bool docked_together(Vessel& a, const Vessel& b) const;

    // --- Display ---------------------------------------------------------------------------
    /// Opens the input box (one at a time: a box that is open gives way to the new one) and
    /// prints an `inputbox VESSEL TITLE` event, VESSEL being the vessel whose callback opened it
    /// (the focus vessel when none runs).
    void open_input_box(const char* title, InputBoxCallback callback, const char* initial,
                        int vislen, void* usrdata);
    /// The input box; `open` is false when none is open.
    const InputBox& input_box() const { return display_.input_box; }
    /// Answers the open input box with `text` through its callback, as the vessel that opened
    /// it; vessels that the callback deleted are removed afterwards.
    BoxAnswer answer_input_box(const std::string& text);
    /// Closes the input box without an answer.
    void close_input_box() { display_.close_box(); }

    /// The 256-character debug line.
    char* debug_line() { return display_.debug; }
    /// The text that the focus vessel's HUD drew in the last step.
    const std::string& hud_text() const { return display_.hud_text; }
    /// Text drawn with TextOut on the HUD surface that is being drawn.
    bool hud_text_out(HDC hdc, const char* str, int len) { return display_.text_out(hdc, str, len); }
    /// Prints the events that changed since the last call: the debug line and the HUD text.
    void report_events();

private:
    OBJHANDLE new_handle();
    // Adds a live vessel at the end of the index order, and takes one out, leaving its slot
    // empty; the look-ups by name and by handle follow at once.
    void add_live(std::unique_ptr<Vessel> v);
    std::unique_ptr<Vessel> remove_live(Vessel& v);
    // Closes the empty slots, so that the vessels after them move up in the index order.
    void compact() const;

    // The phases of a step, in their order.
    void deliver_input();
    void pre_step(double mjd);
    void integrate(double dt);
    void post_step(double mjd);
    void remove_deleted();
    void draw_hud();
    // A vessel whose step left it out of bounds stops (stop_on_fault), and the user lets go of
    // its thrust.
    void stop_faulted(Vessel& v, const FlightState& before, const char* reason);
    // What moves as one in the integration: a vessel alone or a docked set, with what its move
    // found (a fault, the log lines it left with its thread's log).
    struct StepUnit {
        Vessel* vessel = nullptr;  // alone; null for a docked set
        size_t set = 0;            // the set in step_sets_, when vessel is null
        size_t first = 0;          // its members' states before the move, from step_before_[first]
        const char* fault = nullptr;
        unsigned log_thread = 0;
        size_t log_first = 0, log_count = 0;
    };
    // True when a vessel is docked to `v`.
    bool has_mate(const Vessel& v) const;
    // What moves with `v` this step (v alone or its docked set) into `u`, its members' states
    // before the move to go from step_before_[first] on; false when v does not move of its own
    // this step (deleted, or moved with a docked set already).
    bool take_unit(Vessel& v, StepUnit& u, size_t first);
    // Finds what moves as one this step, in the vessels' order, into step_units_.
    void collect_units();
    // Moves one unit: the thrust of each member taking part, then the motion; touches nothing
    // but the unit's own vessels and its entry.
    void move_unit(StepUnit& u, double dt);
    // Stops the unit's vessels when its move faulted.
    void settle_unit(const StepUnit& u);

    void destroy(std::unique_ptr<Vessel>& v);
    // Frees a port and its mate's and tells both modules; deleted vessels stay for the caller.
    bool undock_port(Vessel& a, UINT port_a);
    // The docked set of `v` into `out`, whose storage is reused.
    void collect_set(Vessel& v, DockedSet& out) const;
    // The set's reference: its first landed member, else its first member.
    static Vessel& reference_of(const DockedSet& set);

    FlightLog& log_;
    ClassRegistry& classes_;
    World* previous_ = nullptr;
    EventLog events_;
    std::vector<std::unique_ptr<Body>> bodies_;
    // The live vessels in index order. A deleted vessel leaves an empty slot that is closed the
    // next time the order is asked for, so that deleting many vessels (all in one step, say)
    // moves the others up once, not once for each.
    mutable std::vector<std::unique_ptr<Vessel>> vessels_;
    mutable size_t empty_slots_ = 0;
    // The live vessels by name and by handle, so that a look-up does not walk every vessel
    // (a scenario of thousands of vessels would take quadratic time to start).
    std::unordered_map<std::string, Vessel*> by_name_;
    std::unordered_map<OBJHANDLE, Vessel*> by_handle_;
    std::vector<std::unique_ptr<Vessel>> deleted_;
    // What a step works through, kept from step to step so that a step allocates nothing: the
    // vessels that take part in it, what moves as one, the docked sets among them (only the
    // first step_sets_used_ belong to this step), and every member's state before its move.
    std::vector<Vessel*> step_order_;
    std::vector<StepUnit> step_units_;
    std::vector<DockedSet> step_sets_;
    size_t step_sets_used_ = 0;
    std::vector<FlightState> step_before_;
    std::uint64_t step_number_ = 0;
    // The threads: the setting, the pool (made when a step first needs more than one thread),
    // one log per thread for what the motion reports, and the count the last step used.
    unsigned threads_ = 0;
    unsigned step_threads_ = 1;
    std::unique_ptr<WorkerPool> pool_;
    std::vector<std::unique_ptr<FlightLog>> thread_logs_;
    struct HeldThrust {
        Vessel* vessel;
        THGROUP_TYPE group;
        double level;
    };
    std::vector<HeldThrust> held_thrust_;
    Vessel* focus_ = nullptr;
    Vessel* calling_ = nullptr;
    Display display_;
    std::uintptr_t next_handle_ = 1;
    double simt_ = 0, simdt_ = 0, systime_ = 0;
    std::uint64_t rand_state_ = 0x9E3779B97F4A7C15ull;
    bool in_step_ = false;
};

/// The host record behind an SDK handle, or null; for the SDK's definitions.
inline Vessel* vessel_of(OBJHANDLE h) {
    World* w = World::current();
    return w ? w->find(h) : nullptr;
}

}  // namespace vek2sim
