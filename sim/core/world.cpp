#include "sim/core/world.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "sim/core/docking.h"
#include "sim/core/file_object.h"
#include "sim/core/text.h"
#include "sim/core/vecmath.h"
#include "sim/core/worker_pool.h"

namespace vek2sim {

namespace {

// Each thread's current world: two worlds stepped on two threads each reach their own. (Not in
// the static TLS block: the library's thread-local data is more than a process that loads it
// later, as Python does its extension, has room for there.)
thread_local World* g_current = nullptr;

// A figure a module handed over that is not a number counts as 0, so that nothing downstream
// (the physics, a saved scenario) meets one.
double finite(double x) {
    return std::isfinite(x) ? x : 0.0;
}
VECTOR3 finite(const VECTOR3& v) {
    return _V(finite(v.x), finite(v.y), finite(v.z));
}

// Whether the class of `object` has a clbkPreStep of its own rather than VESSEL2's, which does
// nothing: read from the two objects' tables of virtual functions, where g++ and clang lay them
// out (the Itanium C++ ABI, MinGW's too: a pointer to a virtual member holds one plus the
// entry's offset in the table). Anywhere else, or where the entry is not where that says, every
// class counts as having its own, and is called.
bool overrides_pre_step(const VESSEL2& object) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    struct Plain final : VESSEL2 {
        Plain() : VESSEL2(nullptr, 1) {}
    };
    static const Plain plain;
    const auto member = &VESSEL2::clbkPreStep;
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adjust;
    } layout;
    static_assert(sizeof member == sizeof layout);
    std::memcpy(&layout, &member, sizeof layout);
    if ((layout.ptr & 1) == 0 || layout.adjust != 0) return true;
    const std::size_t entry = (layout.ptr - 1) / sizeof(void*);
    const auto slot = [entry](const void* o) {
        void* const* table;
        std::memcpy(&table, o, sizeof table);
        return table[entry];
    };
    return slot(&object) != slot(&plain);
#else
    (void)object;
    return true;
#endif
}

}  // namespace

World::World(FlightLog& log, ClassSource& classes, const std::vector<Body>& bodies)
    : log_(log), classes_(classes), bodies_(bodies, [this] { return new_handle(); }) {
    previous_ = g_current;
    g_current = this;
    step_contacts_.reserve(64);
}

World::~World() {
    remove_deleted();
    // Later vessels may hold on to earlier ones; take them down in reverse order. A module that
    // is told its vessel goes may delete others: the order is looked at afresh each time.
    while (!registry_.empty()) {
        const OBJHANDLE last = registry_.back()->handle;
        destroy(*registry_.back());
        if (Vessel* v = find(last)) registry_.take(*v);
    }
    if (g_current == this) g_current = previous_;
}

World* World::current() {
    return g_current;
}

World::Current::Current(World* w) : previous_(g_current) {
    g_current = w;
}

World::Current::~Current() {
    g_current = previous_;
}

OBJHANDLE World::new_handle() {
    return reinterpret_cast<OBJHANDLE>(next_handle_++);
}

Vessel* World::create_vessel(const std::string& name, const std::string& class_name, Error& error) {
    if (name.empty()) {
        error = Error("a vessel needs a name");
        return nullptr;
    }
    if (find(name) || bodies_.named(name)) {
        error = Error("the name \"" + name + "\" is taken");
        return nullptr;
    }
    const VesselClass* vc = classes_.load(class_name, error);
    if (!vc) return nullptr;

    auto record = std::make_unique<Vessel>();
    record->world = this;
    record->handle = new_handle();
    record->name = name;
    record->vclass = vc;
    record->body = bodies_.default_body();
    record->def.docks.assign(vc->dock_ports.begin(), vc->dock_ports.end());
    Vessel* v = record.get();
    registry_.add(std::move(record));
    if (!focus_) focus_ = v;

    events_.record(name, "ovcInit", vc->module->name);
    VESSEL* object = vc->module->init(v->handle, 1);
    if (!object) {
        error = Error("module \"" + vc->module->name + "\" made no vessel for \"" + name + "\"");
        registry_.take(*v);
        if (focus_ == v) focus_ = registry_.empty() ? nullptr : registry_.front().get();
        return nullptr;
    }
    // Every module of this simulator defines its vessels on the callback table.
    v->iface = static_cast<VESSEL2*>(object);
    v->pre_step = overrides_pre_step(*v->iface);
    if (log_.wanted()) log_.event(clock_.simt, "created", name + " " + vc->name);

    ClassConfig cfg;
    events_.record(name, "clbkSetClassCaps");
    Calling calling(*this, v);
    v->iface->clbkSetClassCaps(cfg.handle());
    return v;
}

bool World::delete_vessel(Vessel& v) {
    if (find(v.handle) != &v) return false;
    for (UINT port = 0; port < v.def.docks.size(); ++port) undock_port(*this, v, port);
    // The modules told of the undocking may have deleted vessels, this one too.
    if (find(v.handle) != &v) return false;
    v.deleted = true;
    // The log shows the deletion when it is asked for; the record goes when the step ends.
    log_.event(clock_.simt, "deleted", v.name);
    deleted_.push_back(registry_.take(v));
    if (focus_ == &v) set_focus(registry_.empty() ? nullptr : registry_.front().get());
    sweep();
    return true;
}

void World::sweep() {
    if (!in_step_) remove_deleted();
}

void World::destroy(Vessel& v) {
    std::erase_if(held_thrust_, [&](const HeldThrust& h) { return h.vessel == &v; });
    display_.forget(&v);
    if (v.iface) {
        events_.record(v.name, "ovcExit");
        v.vclass->module->exit(v.iface);
        v.iface = nullptr;
    }
}

void World::set_focus(Vessel* v) {
    Vessel* old = focus_;
    if (old == v) return;
    focus_ = v;
    if (old && old->iface && !old->deleted) {
        Calling calling(*this, old);
        old->iface->clbkFocusChanged(false, v ? v->handle : nullptr, old->handle);
    }
    if (v && v->iface) {
        Calling calling(*this, v);
        v->iface->clbkFocusChanged(true, v->handle, old ? old->handle : nullptr);
    }
}

double World::rand() {
    // xorshift64*: fixed seed, so a run repeats exactly.
    rand_state_ ^= rand_state_ >> 12;
    rand_state_ ^= rand_state_ << 25;
    rand_state_ ^= rand_state_ >> 27;
    std::uint64_t r = rand_state_ * 0x2545F4914F6CDD1Dull;
    return static_cast<double>(r >> 11) * (1.0 / 9007199254740992.0);
}

// --- The step and its phases ----------------------------------------------------------------

void World::step(double dt) {
    // A step of no length or of one that is not a number, or endless, moves nothing.
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    clock_.simdt = dt;
    const double mjd_before = clock_.mjd();
    in_step_ = true;
    // The vessels that take part: those that exist as the step begins.
    ++step_number_;
    step_order_.clear();
    step_contacts_.clear();
    for (auto& v : registry_) {
        v->step_taken = step_number_;
        step_order_.push_back(v.get());
    }

    // The vessels' own code runs under the module lock, when there is one; the motion does not.
    std::unique_lock<ModuleLock> modules;
    if (module_lock_) modules = std::unique_lock<ModuleLock>(*module_lock_);
    deliver_input();
    pre_step(mjd_before);
    if (modules) modules.unlock();
    integrate(dt);
    if (module_lock_) modules.lock();
    post_step(clock_.mjd());
    in_step_ = false;
    remove_deleted();
    draw_hud();
    report_events();
    // Once a step rather than once a line: a reader of the log sees each step whole.
    log_.flush();
}

void World::deliver_input() {
    for (HeldThrust& h : held_thrust_) {
        VesselDefinition& d = h.vessel->def;
        if (d.thrust_version == h.version) continue;
        d.set_group_level(h.group, h.level);
        h.version = d.thrust_version;
    }
}

void World::pre_step(double mjd) {
    for (Vessel* v : step_order_) {
        if (v->deleted || !v->pre_step) continue;
        Calling calling(*this, v);
        v->iface->clbkPreStep(clock_.simt, clock_.simdt, mjd);
    }
}

void World::integrate(double dt) {
    // The bodies turn to where they stand at the step's end before anything moves: a landed
    // vessel, and whatever it holds, is then read where it stands when the step is over.
    bodies_.set_time(clock_.simt + dt);
    step_threads_ = step_order_.empty() ? 1
                    : threads_ > 0      ? threads_
                                        : automatic_threads(step_order_.size());
    // Each unit (a vessel alone or a docked set) is moved by move_unit, which touches only its
    // own vessels and its entry, and settled by settle_unit, which logs what the move reported
    // and stops what faulted, in the units' order on this thread: the log and every figure are
    // the same on any number of threads. One thread moves and settles each unit in turn.
    if (step_threads_ == 1) {
        StepUnit u;
        for (Vessel* v : step_order_) {
            step_sets_used_ = 0;
            if (!take_unit(*v, u, 0)) continue;
            move_unit(u, dt);
            settle_unit(u);
        }
    } else {
        // Worker threads only read the bodies: the ones the vessels are on are worked out first.
        for (const Vessel* v : step_order_)
            if (v->body) fresh_spin(*v->body);
        collect_units();
        if (!pool_ || pool_->threads() != step_threads_) {
            pool_.reset();
            pool_ = std::make_unique<WorkerPool>(step_threads_);
        }
        pool_->run(step_units_.size(), [&](size_t i, unsigned) { move_unit(step_units_[i], dt); });
        for (const StepUnit& u : step_units_) settle_unit(u);
    }
    clock_.simt += dt;
    clock_.systime += dt;
}

bool World::take_unit(Vessel& v, StepUnit& u, size_t first) {
    if (v.deleted || v.step_moved == step_number_) return false;
    v.step_moved = step_number_;
    u.first = first;
    u.motion.count = 0;
    u.fault = nullptr;
    if (!has_mate(*this, v)) {
        u.vessel = &v;
        if (step_before_.size() <= first) step_before_.resize(first + 1);
        return true;
    }
    // A docked set moves as one body, from its landed member when it has one; what the set
    // holds is found before anything moves, as the motion changes no member's place in it.
    u.vessel = nullptr;
    if (step_sets_used_ == step_sets_.size()) step_sets_.emplace_back();
    u.set = step_sets_used_++;
    DockedSet& set = step_sets_[u.set];
    collect_docked_set(*this, v, set);
    collect_docked_set(*this, reference_of(set), set);
    for (Vessel* m : set.members) m->step_moved = step_number_;
    if (step_before_.size() < first + set.members.size())
        step_before_.resize(first + set.members.size());
    return true;
}

void World::collect_units() {
    step_units_.clear();
    step_sets_used_ = 0;
    size_t states = 0;
    StepUnit u;
    for (Vessel* v : step_order_) {
        if (!take_unit(*v, u, states)) continue;
        states += u.vessel ? 1 : step_sets_[u.set].members.size();
        step_units_.push_back(u);
    }
}

void World::move_unit(StepUnit& u, double dt) {
    if (u.vessel) {
        Vessel& v = *u.vessel;
        gather_forces(v, dt);
        // A coasting vessel, and a landed one that nothing pushes, are as they were where their
        // move faults; any other keeps its state before the move, for the world only where the
        // move faults.
        const bool still =
            v.status == LANDED && !(dot(v.force, v.force) > 0) && !(dot(v.torque, v.torque) > 0);
        bool as_before = true;
        if (coast_alone(v, dt, u.fault)) {
            u.motion.count = 0;
        } else if (still) {
            vek2sim::integrate(v, dt, u.motion);
            u.fault = state_fault(v);
        } else {
            const FlightState before = flight_state(v);
            vek2sim::integrate(v, dt, u.motion);
            u.fault = state_fault(v);
            if (u.fault) step_before_[u.first] = before;
            as_before = false;
        }
        if (u.fault && as_before) step_before_[u.first] = flight_state(v);
        if (!u.fault && v.faulted) v.faulted = false;
        return;
    }
    // A vessel made during the step moves with its set but brings no thrust to it yet.
    const DockedSet& set = step_sets_[u.set];
    for (size_t i = 0; i < set.members.size(); ++i) {
        Vessel& m = *set.members[i];
        if (m.step_taken == step_number_ && !m.deleted) gather_forces(m, dt);
        step_before_[u.first + i] = flight_state(m);
    }
    integrate_set(set, dt, u.motion);
    // A fault of one member stops them all, each where it was.
    u.fault = nullptr;
    for (size_t i = 0; i < set.members.size() && !u.fault; ++i)
        u.fault = state_fault(*set.members[i]);
    if (!u.fault)
        for (Vessel* m : set.members) m->faulted = false;
}

void World::settle_unit(const StepUnit& u) {
    const MotionReport& m = u.motion;
    for (size_t i = 0; i < m.count; ++i) {
        const ContactEvent& e = m.events[i];
        const double t = clock_.simt + e.at;
        if (e.kind == ContactEvent::LIFTOFF) {
            log_.event(t, "liftoff", e.vessel->name);
        } else {
            log_.event(t, e.speed > CRASH_SPEED ? "crash" : "touchdown",
                       format("%s %.2f", e.vessel->name.c_str(), e.speed));
        }
        step_contacts_.push_back(e);
    }
    // A move that did not fault cleared its vessels' faults itself.
    if (!u.fault) return;
    if (u.vessel) {
        stop_faulted(*u.vessel, step_before_[u.first], u.fault);
        return;
    }
    const DockedSet& set = step_sets_[u.set];
    for (size_t i = 0; i < set.members.size(); ++i)
        stop_faulted(*set.members[i], step_before_[u.first + i], u.fault);
}

void World::set_time(double simt) {
    clock_.simt = std::isfinite(simt) && simt >= 0 ? simt : 0.0;
    bodies_.set_time(clock_.simt);
}

void World::set_threads(unsigned threads) {
    threads_ = std::min(threads, MAX_THREADS);
}

void World::stop_faulted(Vessel& v, const FlightState& before, const char* reason) {
    if (!v.faulted) log_.event(clock_.simt, "fault", v.name + " " + reason);
    stop_on_fault(v, before);
    // The user's hold on its thrust goes too, or the next step would fault again.
    std::erase_if(held_thrust_, [&](const HeldThrust& h) { return h.vessel == &v; });
}

void World::post_step(double mjd) {
    for (Vessel* v : step_order_) {
        if (v->deleted) continue;
        events_.record(v->name, "clbkPostStep");
        Calling calling(*this, v);
        v->iface->clbkPostStep(clock_.simt, clock_.simdt, mjd);
    }
}

void World::remove_deleted() {
    for (auto& v : deleted_) destroy(*v);
    deleted_.clear();
}

void World::draw_hud() {
    display_.begin_hud();
    if (focus_ && focus_->iface) {
        // The HUD is drawn on a 1024 x 768 surface.
        HUDPAINTSPEC hps{1024, 768, 512, 384, 1024.0 / 40.0, 6};
        Calling calling(*this, focus_);
        focus_->iface->clbkDrawHUD(focus_->status == LANDED ? HUD_SURFACE : HUD_ORBIT, &hps,
                                   display_.hud_dc());
    }
    display_.end_hud();
}

void World::report_events() {
    display_.report(log_, clock_.simt, focus_, focus_ ? focus_->name : std::string());
}

void World::hold_thrust(Vessel& v, THGROUP_TYPE group, double level) {
    level = clamp_level(level);
    v.def.set_group_level(group, level);
    for (size_t i = 0; i < held_thrust_.size(); ++i) {
        if (held_thrust_[i].vessel == &v && held_thrust_[i].group == group) {
            held_thrust_.erase(held_thrust_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (level > 0) held_thrust_.push_back({&v, group, level, v.def.thrust_version});
}

// --- Over the world's public interface -------------------------------------------------------

void apply_status(World& world, Vessel& v, const VESSELSTATUS& s) {
    const Body* b = world.bodies().of(s.rbody);
    if (b) v.body = b;
    v.status = s.status == 1 ? LANDED : FLYING;
    v.rpos = finite(s.rpos);
    v.rvel = finite(s.rvel);
    v.rot = euler_to_matrix(finite(s.arot));
    v.vrot = finite(s.vrot);
    if (v.status == LANDED) {
        v.longitude = finite(s.vdata[0].x);
        v.latitude = std::clamp(finite(s.vdata[0].y), -PI / 2, PI / 2);
        v.heading = finite(s.vdata[0].z);
    }
    // The first tank's level and the engine levels (main positive, retro negative).
    if (!v.def.propellants.empty()) {
        Propellant& tank = v.def.propellants.front();
        tank.mass = clamp_level(s.fuel) * tank.max_mass;
    }
    v.def.set_group_level(THGROUP_MAIN, s.eng_main);
    v.def.set_group_level(THGROUP_RETRO, -s.eng_main);
    v.def.set_group_level(THGROUP_HOVER, s.eng_hovr);
}

void post_creation(World& world, Vessel& v) {
    world.events().record(v.name, "clbkPostCreation");
    World::Calling calling(world, &v);
    v.iface->clbkPostCreation();
}

}  // namespace vek2sim
