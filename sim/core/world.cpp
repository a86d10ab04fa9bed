#include "sim/core/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "sim/core/constants.h"
#include "sim/core/physics.h"
#include "sim/formats/scenario_io.h"
#include "sim/core/text.h"
#include "sim/core/vecmath.h"
#include "sim/core/worker_pool.h"

namespace vek2sim {

namespace {

World* g_current = nullptr;

// The log that the motion of the vessels writes to while it runs on several threads: the
// thread's own, or null where the world's log is written at once.
thread_local FlightLog* t_motion_log = nullptr;

// Sets the thread's motion log for a scope.
class MotionLog {
public:
    explicit MotionLog(FlightLog& log) { t_motion_log = &log; }
    ~MotionLog() { t_motion_log = nullptr; }
    MotionLog(const MotionLog&) = delete;
    MotionLog& operator=(const MotionLog&) = delete;
};

// The simulation starts at the epoch J2000 (2000-01-01 12:00).
constexpr double START_MJD = 51544.5;

}  // namespace

World::World(FlightLog& log, ClassRegistry& classes, const std::vector<Body>& bodies)
    : log_(log), classes_(classes) {
    for (const Body& b : bodies) {
        bodies_.push_back(std::make_unique<Body>(b));
        bodies_.back()->handle = new_handle();
    }
    previous_ = g_current;
    g_current = this;
}

World::~World() {
    remove_deleted();
    // Later vessels may hold on to earlier ones; take them down in reverse order. A module that
    // is told its vessel goes may delete others: the order is looked at afresh each time.
    while (!vessels().empty()) {
        const OBJHANDLE last = vessels_.back()->handle;
        destroy(vessels_.back());
        if (Vessel* v = find(last)) remove_live(*v);
    }
    if (g_current == this) g_current = previous_;
}

World* World::current() { return g_current; }

FlightLog& World::log() { return t_motion_log ? *t_motion_log : log_; }

OBJHANDLE World::new_handle() { return reinterpret_cast<OBJHANDLE>(next_handle_++); }

const Body* World::body(const std::string& name) const {
    for (const auto& b : bodies_) {
        if (iequals(b->name, name)) return b.get();
    }
    return nullptr;
}

const Body* World::find_body(OBJHANDLE h) const {
    for (const auto& b : bodies_) {
        if (b->handle == h) return b.get();
    }
    return nullptr;
}

Vessel* World::find(OBJHANDLE h) const {
    const auto it = by_handle_.find(h);
    return it != by_handle_.end() ? it->second : nullptr;
}

Vessel* World::find(const std::string& name) const {
    const auto it = by_name_.find(name);
    return it != by_name_.end() ? it->second : nullptr;
}

size_t World::index_of(const Vessel& v) const {
    compact();
    return find(v.handle) == &v ? v.slot : vessels_.size();
}

void World::add_live(std::unique_ptr<Vessel> v) {
    v->slot = vessels_.size();
    by_name_.emplace(v->name, v.get());
    by_handle_.emplace(v->handle, v.get());
    vessels_.push_back(std::move(v));
}

std::unique_ptr<Vessel> World::remove_live(Vessel& v) {
    std::unique_ptr<Vessel> record = std::move(vessels_[v.slot]);
    ++empty_slots_;
    by_name_.erase(v.name);
    by_handle_.erase(v.handle);
    return record;
}

void World::compact() const {
    // Empty slots at the end go without moving anything (the last vessel deleted, or the world
    // taking its vessels down from the back).
    while (empty_slots_ > 0 && !vessels_.empty() && !vessels_.back()) {
        vessels_.pop_back();
        --empty_slots_;
    }
    if (empty_slots_ == 0) return;
    std::erase(vessels_, nullptr);
    for (size_t i = 0; i < vessels_.size(); ++i) vessels_[i]->slot = i;
    empty_slots_ = 0;
}

Vessel* World::create_vessel(const std::string& name, const std::string& class_name,
                             std::string& error) {
    if (name.empty()) {
        error = "a vessel needs a name";
        return nullptr;
    }
    if (find(name) || body(name)) {
        error = "the name \"" + name + "\" is taken";
        return nullptr;
    }
    const VesselClass* vc = classes_.find(class_name, error);
    if (!vc) return nullptr;

    auto record = std::make_unique<Vessel>();
    record->world = this;
    record->handle = new_handle();
    record->name = name;
    record->vclass = vc;
    record->body = default_body();
    record->def.docks.assign(vc->dock_ports.begin(), vc->dock_ports.end());
    Vessel* v = record.get();
    add_live(std::move(record));
    if (!focus_) focus_ = v;

    events_.record(name, "ovcInit", vc->module->name);
    VESSEL* object = vc->module->init(v->handle, 1);
    if (!object) {
        error = "module \"" + vc->module->name + "\" made no vessel for \"" + name + "\"";
        remove_live(*v);
        if (focus_ == v) focus_ = vessels().empty() ? nullptr : vessels_.front().get();
        return nullptr;
    }
    // Every module of this simulator defines its vessels on the callback table.
    v->iface = static_cast<VESSEL2*>(object);
    log_.event(simt_, "created", name + " " + vc->name);

    ClassConfig cfg;
    events_.record(name, "clbkSetClassCaps");
    Calling calling(*this, v);
    v->iface->clbkSetClassCaps(cfg.handle());
    return v;
}

bool World::load_vessel_state(Vessel& v, const std::string& file, const SourceLines& lines,
                              Error& error, std::vector<DockLine>* pending) {
    ScenarioReader reader(file, lines);
    LoadState state;
    state.vessel = &v;
    state.reader = &reader;
    events_.record(v.name, "clbkLoadStateEx");
    {
        Calling calling(*this, &v);
        v.iface->clbkLoadStateEx(reader.handle(), &state);
    }
    if (state.failed) {
        error = state.error;
        return false;
    }
    if (state.landed && state.free_flight) {
        error = {file, std::max(state.landed_line, state.free_line),
                 "a vessel is either landed or in free flight (pos, vel), not both"};
        return false;
    }
    if (state.body) v.body = state.body;
    if (state.free_flight) {
        v.status = FLYING;
        v.rpos = state.rpos;
        v.rvel = state.rvel;
    } else {
        v.status = LANDED;
        v.longitude = state.longitude;
        v.latitude = state.latitude;
        v.heading = state.heading;
    }
    v.rot = euler_to_matrix(state.arot);
    v.vrot = state.vrot;
    v.kept_lines = std::move(state.kept);
    for (const auto& [index, mass] : state.propellant) v.def.propellants[static_cast<size_t>(index)].mass = mass;
    if (pending) {
        pending->insert(pending->end(), state.docks.begin(), state.docks.end());
        return true;
    }
    return apply_dock_lines(*this, v, state.docks, error);
}

namespace {
// A figure a module handed over that is not a number counts as 0, so that nothing downstream
// (the physics, a saved scenario) meets one.
double finite(double x) { return std::isfinite(x) ? x : 0.0; }
VECTOR3 finite(const VECTOR3& v) { return _V(finite(v.x), finite(v.y), finite(v.z)); }
}  // namespace

void World::apply_status(Vessel& v, const VESSELSTATUS& s) {
    const Body* b = find_body(s.rbody);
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

void World::post_creation(Vessel& v) {
    events_.record(v.name, "clbkPostCreation");
    Calling calling(*this, &v);
    v.iface->clbkPostCreation();
}

bool World::delete_vessel(Vessel& v) {
    if (find(v.handle) != &v) return false;
    for (UINT port = 0; port < v.def.docks.size(); ++port) undock_port(v, port);
    // The modules told of the undocking may have deleted vessels, this one too.
    if (find(v.handle) != &v) return false;
    v.deleted = true;
    // The log shows the deletion when it is asked for; the record goes when the step ends.
    log_.event(simt_, "deleted", v.name);
    deleted_.push_back(remove_live(v));
    if (focus_ == &v) set_focus(vessels().empty() ? nullptr : vessels_.front().get());
    if (!in_step_) remove_deleted();
    return true;
}

std::string World::saved_block(Vessel& v, std::string* error, bool with_kept) {
    ScenarioWriter writer;
    events_.record(v.name, "clbkSaveState");
    Calling calling(*this, &v);
    v.iface->clbkSaveState(writer.handle());
    if (with_kept) write_kept_lines(v, writer);
    if (error) *error = writer.error;
    return writer.text;
}

void World::destroy(std::unique_ptr<Vessel>& v) {
    std::erase_if(held_thrust_, [&](const HeldThrust& h) { return h.vessel == v.get(); });
    display_.forget(v.get());
    if (v->iface) {
        events_.record(v->name, "ovcExit");
        v->vclass->module->exit(v->iface);
        v->iface = nullptr;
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

double World::mjd() const { return START_MJD + simt_ / 86400.0; }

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
    simdt_ = dt;
    const double mjd_before = mjd();
    in_step_ = true;
    // The vessels that take part: those that exist as the step begins.
    ++step_number_;
    step_order_.clear();
    for (auto& v : vessels()) {
        v->step_taken = step_number_;
        step_order_.push_back(v.get());
    }

    deliver_input();
    pre_step(mjd_before);
    integrate(dt);
    post_step(mjd());
    in_step_ = false;
    remove_deleted();
    draw_hud();
    report_events();
    // Once a step rather than once a line: a reader of the log sees each step whole.
    log_.flush();
}

void World::deliver_input() {
    for (const HeldThrust& h : held_thrust_) h.vessel->def.set_group_level(h.group, h.level);
}

void World::pre_step(double mjd) {
    for (Vessel* v : step_order_) {
        if (v->deleted) continue;
        Calling calling(*this, v);
        v->iface->clbkPreStep(simt_, simdt_, mjd);
    }
}

void World::integrate(double dt) {
    step_threads_ = step_order_.empty() ? 1 : threads_ > 0 ? threads_ : automatic_threads(step_order_.size());
    if (step_threads_ == 1) {
        // One thread: each vessel or docked set moves and settles in turn, what it reports going
        // to the log at once. A vessel alone, the common case, is moved here as move_unit and
        // settle_unit would, without their bookkeeping, which would cost it a tenth of what it
        // costs to move.
        StepUnit u;
        for (Vessel* v : step_order_) {
            if (v->deleted || v->step_moved == step_number_) continue;
            if (!has_mate(*v)) {
                gather_forces(*v, dt);
                const FlightState before = flight_state(*v);
                vek2sim::integrate(*v, dt);
                if (const char* fault = state_fault(*v))
                    stop_faulted(*v, before, fault);
                else
                    v->faulted = false;
                continue;
            }
            step_sets_used_ = 0;
            take_unit(*v, u, 0);
            move_unit(u, dt);
            settle_unit(u);
        }
    } else {
        collect_units();
        if (!pool_ || pool_->threads() != step_threads_) {
            pool_.reset();
            pool_ = std::make_unique<WorkerPool>(step_threads_);
            thread_logs_.clear();
            for (unsigned i = 0; i < step_threads_; ++i)
                thread_logs_.push_back(std::make_unique<FlightLog>(nullptr, true));
        }
        // The units move on the threads, each writing what it reports to its thread's log; then,
        // on this thread and in the units' order, each one's lines go to the world's log and its
        // faults are settled, as one thread would have done it.
        pool_->run(step_units_.size(), [&](size_t i, unsigned thread) {
            StepUnit& u = step_units_[i];
            FlightLog& own = *thread_logs_[thread];
            u.log_thread = thread;
            u.log_first = own.captured().size();
            {
                MotionLog scope(own);
                move_unit(u, dt);
            }
            u.log_count = own.captured().size() - u.log_first;
        });
        bool logged = false;
        for (const StepUnit& u : step_units_) {
            if (u.log_count > 0) {
                logged = true;
                const std::vector<std::string>& lines = thread_logs_[u.log_thread]->captured();
                for (size_t k = u.log_first; k < u.log_first + u.log_count; ++k) {
                    // "EVENT ARGS" as the thread's log took it: event names hold no space.
                    const std::string& line = lines[k];
                    const size_t space = line.find(' ');
                    if (space == std::string::npos)
                        log_.event(simt_, line, {});
                    else
                        log_.event(simt_, std::string_view(line).substr(0, space),
                                   std::string_view(line).substr(space + 1));
                }
            }
            settle_unit(u);
        }
        // The threads' logs start empty again; a step that reports nothing leaves them be.
        if (logged)
            for (auto& l : thread_logs_)
                if (!l->captured().empty()) l = std::make_unique<FlightLog>(nullptr, true);
    }
    simt_ += dt;
    systime_ += dt;
}

bool World::has_mate(const Vessel& v) const {
    for (size_t port = 0; port < v.def.docks.size(); ++port)
        if (docked_at(v, port)) return true;
    return false;
}

bool World::take_unit(Vessel& v, StepUnit& u, size_t first) {
    if (v.deleted || v.step_moved == step_number_) return false;
    v.step_moved = step_number_;
    u.first = first;
    u.fault = nullptr;
    u.log_count = 0;
    if (!has_mate(v)) {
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
    collect_set(v, set);
    collect_set(reference_of(set), set);
    for (Vessel* m : set.members) m->step_moved = step_number_;
    if (step_before_.size() < first + set.members.size()) step_before_.resize(first + set.members.size());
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
        step_before_[u.first] = flight_state(v);
        vek2sim::integrate(v, dt);
        u.fault = state_fault(v);
        return;
    }
    // A vessel made during the step moves with its set but brings no thrust to it yet.
    const DockedSet& set = step_sets_[u.set];
    for (size_t i = 0; i < set.members.size(); ++i) {
        Vessel& m = *set.members[i];
        if (m.step_taken == step_number_ && !m.deleted) gather_forces(m, dt);
        step_before_[u.first + i] = flight_state(m);
    }
    integrate_set(set, dt);
    // A fault of one member stops them all, each where it was.
    u.fault = nullptr;
    for (size_t i = 0; i < set.members.size() && !u.fault; ++i) u.fault = state_fault(*set.members[i]);
}

void World::settle_unit(const StepUnit& u) {
    if (u.vessel) {
        if (u.fault)
            stop_faulted(*u.vessel, step_before_[u.first], u.fault);
        else
            u.vessel->faulted = false;
        return;
    }
    const DockedSet& set = step_sets_[u.set];
    for (size_t i = 0; i < set.members.size(); ++i) {
        if (u.fault)
            stop_faulted(*set.members[i], step_before_[u.first + i], u.fault);
        else
            set.members[i]->faulted = false;
    }
}

void World::set_threads(unsigned threads) {
    threads_ = std::min(threads, MAX_THREADS);
}

unsigned World::automatic_threads(size_t vessels) {
    if (vessels < THREADED_VESSELS) return 1;
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp(processors, 1u, AUTOMATIC_THREADS_CAP);
}

void World::stop_faulted(Vessel& v, const FlightState& before, const char* reason) {
    stop_on_fault(v, before, reason);
    // The user's hold on its thrust goes too, or the next step would fault again.
    std::erase_if(held_thrust_, [&](const HeldThrust& h) { return h.vessel == &v; });
}

void World::post_step(double mjd) {
    for (Vessel* v : step_order_) {
        if (v->deleted) continue;
        events_.record(v->name, "clbkPostStep");
        Calling calling(*this, v);
        v->iface->clbkPostStep(simt_, simdt_, mjd);
    }
}

void World::remove_deleted() {
    for (auto& v : deleted_) destroy(v);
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
    display_.report(log_, simt_, focus_, focus_ ? focus_->name : std::string());
}

// --- Input -------------------------------------------------------------------------------------

void World::hold_thrust(Vessel& v, THGROUP_TYPE group, double level) {
    level = clamp_level(level);
    v.def.set_group_level(group, level);
    for (size_t i = 0; i < held_thrust_.size(); ++i) {
        if (held_thrust_[i].vessel == &v && held_thrust_[i].group == group) {
            held_thrust_.erase(held_thrust_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (level > 0) held_thrust_.push_back({&v, group, level});
}

int World::press_key(unsigned key, bool shift, bool ctrl) {
    if (!focus_ || key >= OAPI_KEY_STATE_SIZE) return 0;
    char kstate[OAPI_KEY_STATE_SIZE] = {};
    const char held = static_cast<char>(0x80);
    if (shift) kstate[OAPI_KEY_LSHIFT] = held;
    if (ctrl) kstate[OAPI_KEY_LCONTROL] = held;
    kstate[key] = held;
    Vessel* v = focus_;
    if (events_.enabled()) events_.record(v->name, "clbkConsumeBufferedKey", format("0x%02X down", key));
    int result = 0;
    {
        Calling calling(*this, v);
        result = v->iface->clbkConsumeBufferedKey(key, true, kstate);
        if (focus_ == v && !v->deleted) {
            kstate[key] = 0;
            v->iface->clbkConsumeBufferedKey(key, false, kstate);
        }
    }
    if (!in_step_) remove_deleted();
    return result;
}

void World::place(Vessel& v, const Vessel& ref, const VECTOR3& point) {
    if (docked_together(v, ref)) return;
    const MATRIX3 R = global_rotation(ref);
    const VECTOR3 rel = add(relative_position(ref), mul(R, point));
    v.body = ref.body;
    // A landed ref stands upright: the point's y is its height above ref's origin, whose own
    // height above the ground is ref's touchdown height. A point no higher than v would stand
    // puts v on the ground; a point above that (an airlock up in the hull) puts v there, at rest.
    if (ref.status == LANDED && point.y + touchdown_height(ref) <= touchdown_height(v)) {
        const double r = length(rel);
        v.status = LANDED;
        v.longitude = std::atan2(rel.z, rel.x);
        v.latitude = r > 0 ? std::asin(rel.y / r) : 0.0;
        v.heading = ref.heading;
        v.rvel = v.vrot = _V(0, 0, 0);
    } else {
        // The point of ref's frame moves with ref's velocity and turns with it: v gets its
        // velocity, so that it stays at the point while ref does not thrust.
        v.status = FLYING;
        v.rpos = rel;
        v.rvel = add(relative_velocity(ref), mul(R, cross(angular_velocity(ref), point)));
        v.rot = R;
        v.vrot = angular_velocity(ref);
    }
    // The vessels docked to v go with it.
    DockedSet set;
    collect_set(v, set);
    if (set.members.size() > 1) hold_together(set, 0);
}

// --- Display -----------------------------------------------------------------------------------

void World::open_input_box(const char* title, InputBoxCallback callback, const char* initial,
                           int vislen, void* usrdata) {
    Vessel* opener = calling_ ? calling_ : focus_;
    display_.open_box(title, callback, initial, vislen, usrdata, opener,
                      opener ? opener->name : std::string());
    const InputBox& box = display_.input_box;
    log_.event(simt_, "inputbox", box.vessel.empty() ? box.title : box.vessel + " " + box.title);
}

BoxAnswer World::answer_input_box(const std::string& text) {
    BoxAnswer answer;
    {
        Calling calling(*this, find(display_.input_box.vessel));
        answer = display_.answer_box(text);
    }
    if (!in_step_) remove_deleted();
    return answer;
}

}  // namespace vek2sim
