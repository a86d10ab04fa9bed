// The simulated world: bodies, vessels, the input focus, time and the display. The core's chief
// header: core/ holds the world and what it steps, and includes nothing of sim/ above it.
//
// One world is current at a time; the SDK's functions act on it. The world is the executive of a
// run: its step runs the phases below in order, each over every vessel that takes part, and no
// phase reaches into another's state.
//
//   deliver input      the thruster levels that the user holds
//   pre-step           the vessels' clbkPreStep
//   integrate          thrust and propellant, then motion (core/physics.h); docked vessels move
//                      as one body; a vessel that a step leaves out of bounds stops there.
//                      In a large world the vessels and docked sets are moved on a few threads
//                      at once (set_threads); what each move reports (touchdown, lift-off, a
//                      fault) comes back as a value and is logged afterwards in the vessels'
//                      order, so that the log and every figure are the same to the bit whatever
//                      the number of threads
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
#include <vector>

#include "host/sdk.h"
#include "sim/core/bodies.h"
#include "sim/core/display.h"
#include "sim/core/event_log.h"
#include "sim/core/flight_log.h"
#include "sim/core/module_lock.h"
#include "sim/core/physics.h"
#include "sim/core/registry.h"
#include "sim/core/vessel.h"
#include "sim/core/vessel_class.h"

namespace vek2sim {

class WorkerPool;

/// The world's clocks, seconds.
struct SimClock {
    double simt = 0;     ///< simulation time
    double simdt = 0;    ///< length of the last step
    double systime = 0;  ///< system time
    /// The modified Julian date of the simulation time, which starts at J2000 (MJD 51544.5).
    double mjd() const { return 51544.5 + simt / 86400.0; }
};

class World {
public:
    /// A world of `bodies` (at least one; the first is the default) that logs to `log` and makes
    /// vessels of the classes `classes` gives; it is the current world while it lives. The
    /// simulator folder must be the working folder.
    World(FlightLog& log, ClassSource& classes, const std::vector<Body>& bodies);
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    /// Deletes every vessel through its module.
    ~World();

    /// The world that the SDK's functions act on from the calling thread, or null. Each thread
    /// has its own: a world is current on the thread that made it, and on a thread that steps
    /// it under a World::Current.
    static World* current();
    /// Makes a world (or none) the current one of the calling thread until the scope ends, for
    /// a front end that keeps several worlds and reaches each from any thread.
    class Current {
    public:
        explicit Current(World* w);
        ~Current();
        Current(const Current&) = delete;
        Current& operator=(const Current&) = delete;

    private:
        World* previous_;
    };
    /// Takes `lock` (null: none, the start) while the step runs the vessels' own code, from the
    /// pre-step to the events; the motion runs without it. Worlds stepped on several threads at
    /// once share one lock, so that the modules, written for one world on one thread, with
    /// their module-wide tables and the files of the simulator folder, run one at a time.
    void set_module_lock(ModuleLock* lock) { module_lock_ = lock; }

    FlightLog& log() { return log_; }
    EventLog& events() { return events_; }
    const BodyTable& bodies() const { return bodies_; }
    /// The live vessels, in index order.
    const VesselRegistry& vessels() const { return registry_; }
    /// The live vessel with that handle or of that name (exact), or null (a handle that the
    /// world never gave out or of a deleted vessel finds nothing).
    Vessel* find(OBJHANDLE h) const { return registry_.find(h); }
    Vessel* find(const std::string& name) const { return registry_.find(name); }

    /// Makes a vessel: construction through its module, then class set-up. The vessel is
    /// landed at longitude 0, latitude 0, heading 0 on the default body until its state is set.
    /// Null, with the reason in `error`, for a taken name or a class that cannot be made.
    Vessel* create_vessel(const std::string& name, const std::string& class_name, Error& error);
    /// Deletes a vessel: it is undocked from every vessel docked to it, then it is gone from
    /// the world at once (and the log says so), its record and module object at the end of
    /// the current step (at once between steps).
    bool delete_vessel(Vessel& v);
    /// Destroys the vessels deleted since the last step, unless a step runs (its own phase does
    /// it then): for what runs a module's callback between steps (a key, a box, docking).
    void sweep();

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

    const SimClock& time() const { return clock_; }
    /// Sets the simulation time to `simt` seconds (a scenario's start), the bodies turned to it.
    void set_time(double simt);
    /// The touchdowns and lift-offs of the last step as it logged them, each `at` seconds after
    /// the step began (the vessels they name may have been deleted since).
    const std::vector<ContactEvent>& contacts() const { return step_contacts_; }
    /// One time step of `dt` seconds (0 or more) through every phase.
    void step(double dt);
    /// The next pseudo-random number, 0 to 1 (1 excluded); the sequence is the same every run.
    double rand();

    /// How many threads move the vessels: 1 to MAX_THREADS, or 0 (the start) for automatic_threads
    /// of the step's vessels. Callbacks run on the caller's thread whatever the setting, and
    /// every result is the same; the threads start with the first step that needs them.
    void set_threads(unsigned threads);
    unsigned threads() const { return threads_; }
    /// The threads that the last step's integration ran on (1 before the first step).
    unsigned step_threads() const { return step_threads_; }

    /// Holds a thruster group of `v` at `level` (0 to 1) from now on, as a control held by the
    /// user: it is set again at the start of every step until another level is given; level 0
    /// sets 0 once and lets go.
    void hold_thrust(Vessel& v, THGROUP_TYPE group, double level);

    /// What the user sees besides the flight: the HUD text, the debug line, the input box.
    Display& display() { return display_; }
    const Display& display() const { return display_; }
    /// Prints the display's events that changed since the last call: the debug line and the
    /// HUD text (the step does at its end).
    void report_events();

private:
    OBJHANDLE new_handle();

    // The phases of a step, in their order.
    void deliver_input();
    void pre_step(double mjd);
    void integrate(double dt);
    void post_step(double mjd);
    void remove_deleted();
    void draw_hud();
    // What moves as one in the integration: a vessel alone or a docked set, and what its move
    // reported (a lift-off, a touchdown, a fault).
    struct StepUnit {
        Vessel* vessel = nullptr;  // alone; null for a docked set
        size_t set = 0;            // the set in step_sets_, when vessel is null
        size_t first = 0;          // its members' states before the move, from step_before_[first]
        MotionReport motion;
        const char* fault = nullptr;
    };
    // What moves with `v` this step (v alone or its docked set) into `u`, its members' states
    // before the move to go from step_before_[first] on; false when v does not move of its own
    // this step (deleted, or moved with a docked set already).
    bool take_unit(Vessel& v, StepUnit& u, size_t first);
    // Finds what moves as one this step, in the vessels' order, into step_units_.
    void collect_units();
    // Moves one unit: the thrust of each member taking part, then the motion; touches nothing
    // but the unit's own vessels and its entry, so units move on any thread.
    void move_unit(StepUnit& u, double dt);
    // Logs what the unit's move reported and stops its vessels when the move faulted; on the
    // world's thread, in the units' order.
    void settle_unit(const StepUnit& u);
    // A vessel whose step left it out of bounds stops (stop_on_fault), the log says so once,
    // and the user lets go of its thrust.
    void stop_faulted(Vessel& v, const FlightState& before, const char* reason);

    void destroy(Vessel& v);

    FlightLog& log_;
    ClassSource& classes_;
    World* previous_ = nullptr;
    EventLog events_;
    std::uintptr_t next_handle_ = 1;
    BodyTable bodies_;
    VesselRegistry registry_;
    std::vector<std::unique_ptr<Vessel>> deleted_;
    // What a step works through, kept from step to step so that a step allocates nothing: the
    // vessels that take part in it, what moves as one, the docked sets among them (only the
    // first step_sets_used_ belong to this step), and every member's state before its move.
    std::vector<Vessel*> step_order_;
    std::vector<StepUnit> step_units_;
    std::vector<ContactEvent> step_contacts_;
    std::vector<DockedSet> step_sets_;
    size_t step_sets_used_ = 0;
    std::vector<FlightState> step_before_;
    std::uint64_t step_number_ = 0;
    // The threads: the setting, the pool (made when a step first needs more than one thread)
    // and the count the last step used.
    unsigned threads_ = 0;
    unsigned step_threads_ = 1;
    ModuleLock* module_lock_ = nullptr;
    std::unique_ptr<WorkerPool> pool_;
    // A group level the user holds, set again only once anything of the vessel's thrust has
    // changed since it was last set (`version`, the definition's thrust_version then).
    struct HeldThrust {
        Vessel* vessel;
        THGROUP_TYPE group;
        double level;
        std::uint64_t version;
    };
    std::vector<HeldThrust> held_thrust_;
    Vessel* focus_ = nullptr;
    Vessel* calling_ = nullptr;
    Display display_;
    SimClock clock_;
    std::uint64_t rand_state_ = 0x9E3779B97F4A7C15ull;
    bool in_step_ = false;
};

/// Applies a status (as oapiCreateVessel and clbkSetStateEx give it): where the vessel is,
/// how it moves, its first tank's level and its engine levels.
void apply_status(World& world, Vessel& v, const VESSELSTATUS& status);
/// Tells the vessel's module that the vessel is complete (clbkPostCreation).
void post_creation(World& world, Vessel& v);

}  // namespace vek2sim
