// The simulator's definitions of VESSEL's set-up operations: physical parameters, meshes,
// propellant, thrusters, exhaust, airfoils, control surfaces and animations. Every call is kept
// in the vessel's definition and, when the host's event log is on, recorded with its arguments.
// Thrusters, groups, exhaust streams, animations and their components are checked against the
// vessel's class's records (ClassDefinition) and shared with them while they are the same.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <memory>

#include "host/sdk.h"
#include "sim/core/text.h"
#include "sim/sdk/sdk.h"

using vek2sim::Vessel;

namespace {

// Records a call when the event log is on; `args` puts its arguments into words only then, as
// every vessel makes many of these calls.
template <class Args>
void note(Vessel& v, const char* call, Args args) {
    if (v.world->events().enabled()) v.world->events().record(v.name, call, args());
}

// Meshes and textures are loaded once for all vessels and live as long as the process.
std::map<std::string, std::unique_ptr<vek2sim::MeshRecord>>& mesh_store() {
    static std::map<std::string, std::unique_ptr<vek2sim::MeshRecord>> store;
    return store;
}
std::map<std::string, std::unique_ptr<vek2sim::TextureRecord>>& texture_store() {
    static std::map<std::string, std::unique_ptr<vek2sim::TextureRecord>> store;
    return store;
}

// The records that the vessels of v's class share; null for a vessel without a class.
vek2sim::ClassDefinition* class_definition(const Vessel& v) {
    return v.vclass ? &v.vclass->shared : nullptr;
}

// Figures the same to the bit: a record is shared only where it would read the same in every
// way (0 and -0 differ, a NaN is itself).
bool same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool same(const VECTOR3& a, const VECTOR3& b) {
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}
bool same(const PARTICLESTREAMSPEC& a, const PARTICLESTREAMSPEC& b) {
    return a.flags == b.flags && same(a.srcsize, b.srcsize) && same(a.srcrate, b.srcrate) &&
           same(a.v0, b.v0) && same(a.srcspread, b.srcspread) && same(a.lifetime, b.lifetime) &&
           same(a.growthrate, b.growthrate) && same(a.atmslowdown, b.atmslowdown) &&
           a.ltype == b.ltype && a.levelmap == b.levelmap && same(a.lmin, b.lmin) &&
           same(a.lmax, b.lmax) && a.atmsmap == b.atmsmap && same(a.amin, b.amin) &&
           same(a.amax, b.amax) && a.tex == b.tex;
}

}  // namespace

namespace vek2sim {

int VesselDefinition::index_of(const Propellant* p) const {
    for (size_t i = 0; i < propellants.size(); ++i)
        if (&propellants[i] == p) return static_cast<int>(i);
    return -1;
}

const ThrusterGroup* VesselDefinition::group(THGROUP_TYPE type) const {
    if (type >= THGROUP_MAIN && type <= THGROUP_ATT_BACK) {
        const int index = group_of_type[type];
        return index >= 0 ? &groups[static_cast<size_t>(index)] : nullptr;
    }
    for (const ThrusterGroup& g : groups)
        if (g.type == type) return &g;
    return nullptr;
}

std::vector<const AnimationComponent*> VesselDefinition::components_of(UINT anim) const {
    std::vector<const AnimationComponent*> out;
    for (const AnimationComponent& c : components)
        if (c.anim == anim) out.push_back(&c);
    return out;
}

void VesselDefinition::set_group_level(THGROUP_TYPE type, double level) {
    const ThrusterGroup* g = group(type);
    if (!g) return;
    const double kept = clamp_level(level);
    // A level held by the user is set again every step: a thruster already there is left alone,
    // so that its level is only read.
    for (int i : g->thrusters) {
        double& now = thruster_levels[static_cast<size_t>(i)];
        if (now != kept) {
            now = kept;
            thrust_changed();
        }
    }
}

}  // namespace vek2sim

// --- Physical parameters -----------------------------------------------------------------------

void VESSEL::SetSize(double size) const {
    if (Vessel* v = vek2sim::host_record(host_)) {
        v->def.size = size;
        note(*v, "SetSize", [&] { return vek2sim::format("%g", size); });
    }
}

void VESSEL::SetEmptyMass(double m) const {
    if (Vessel* v = vek2sim::host_record(host_)) {
        v->def.empty_mass = m;
        note(*v, "SetEmptyMass", [&] { return vek2sim::format("%g", m); });
    }
}

void VESSEL::SetPMI(const VECTOR3& pmi) const {
    if (Vessel* v = vek2sim::host_record(host_)) {
        v->def.pmi = pmi;
        note(*v, "SetPMI", [&] { return vek2sim::vector_text(pmi); });
    }
}

void VESSEL::SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const {
    if (Vessel* v = vek2sim::host_record(host_)) {
        v->def.cw[0] = cw_z_pos;
        v->def.cw[1] = cw_z_neg;
        v->def.cw[2] = cw_x;
        v->def.cw[3] = cw_y;
        note(*v, "SetCW",
             [&] { return vek2sim::format("%g, %g, %g, %g", cw_z_pos, cw_z_neg, cw_x, cw_y); });
    }
}

void VESSEL::SetCrossSections(const VECTOR3& cs) const {
    if (Vessel* v = vek2sim::host_record(host_)) {
        v->def.cross_sections = cs;
        note(*v, "SetCrossSections", [&] { return vek2sim::vector_text(cs); });
    }
}

void VESSEL::SetSurfaceFrictionCoeff(double mu_lng, double mu_lat) const {
    if (Vessel* v = vek2sim::host_record(host_)) {
        v->def.friction[0] = mu_lng;
        v->def.friction[1] = mu_lat;
        note(*v, "SetSurfaceFrictionCoeff",
             [&] { return vek2sim::format("%g, %g", mu_lng, mu_lat); });
    }
}

void VESSEL::SetRotDrag(const VECTOR3& rd) const {
    if (Vessel* v = vek2sim::host_record(host_)) {
        v->def.rot_drag = rd;
        note(*v, "SetRotDrag", [&] { return vek2sim::vector_text(rd); });
    }
}

void VESSEL::SetWingAspect(double aspect) const {
    if (Vessel* v = vek2sim::host_record(host_)) {
        v->def.wing_aspect = aspect;
        note(*v, "SetWingAspect", [&] { return vek2sim::format("%g", aspect); });
    }
}

void VESSEL::SetWingEffectiveness(double eff) const {
    if (Vessel* v = vek2sim::host_record(host_)) {
        v->def.wing_effectiveness = eff;
        note(*v, "SetWingEffectiveness", [&] { return vek2sim::format("%g", eff); });
    }
}

void VESSEL::SetTouchdownPoints(const VECTOR3& pt1, const VECTOR3& pt2, const VECTOR3& pt3) const {
    if (Vessel* v = vek2sim::host_record(host_)) {
        v->def.touchdown[0] = pt1;
        v->def.touchdown[1] = pt2;
        v->def.touchdown[2] = pt3;
        note(*v, "SetTouchdownPoints", [&] {
            return vek2sim::vector_text(pt1) + ", " + vek2sim::vector_text(pt2) + ", " +
                   vek2sim::vector_text(pt3);
        });
    }
}

void VESSEL::SetCameraOffset(const VECTOR3& co) const {
    if (Vessel* v = vek2sim::host_record(host_)) {
        v->def.camera_offset = co;
        note(*v, "SetCameraOffset", [&] { return vek2sim::vector_text(co); });
    }
}

void VESSEL::EnableTransponder(bool enable) const {
    if (Vessel* v = vek2sim::host_record(host_)) {
        v->def.transponder = enable;
        note(*v, "EnableTransponder", [&] { return enable ? "true" : "false"; });
    }
}

AIRFOILHANDLE VESSEL::CreateAirfoil3(AIRFOIL_ORIENTATION align, const VECTOR3& ref,
                                     AirfoilCoeffFuncEx cf, void* context, double c, double S,
                                     double A) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) return nullptr;
    v->def.airfoils.push_back({align, ref, cf, context, c, S, A});
    note(*v, "CreateAirfoil3", [&] {
        return vek2sim::format("%d, ", align) + vek2sim::vector_text(ref) +
               vek2sim::format(", %g, %g, %g", c, S, A);
    });
    return reinterpret_cast<AIRFOILHANDLE>(&v->def.airfoils.back());
}

CTRLSURFHANDLE VESSEL::CreateControlSurface(AIRCTRL_TYPE type, double area, double dCl,
                                            const VECTOR3& ref, int axis, UINT anim) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) return nullptr;
    v->def.control_surfaces.push_back({type, area, dCl, ref, axis, anim});
    note(*v, "CreateControlSurface", [&] {
        return vek2sim::format("%d, %g, %g, ", type, area, dCl) + vek2sim::vector_text(ref) +
               vek2sim::format(", %d, %u", axis, anim);
    });
    return reinterpret_cast<CTRLSURFHANDLE>(&v->def.control_surfaces.back());
}

// --- Propellant, thrusters, exhaust ------------------------------------------------------------

PROPELLANT_HANDLE VESSEL::CreatePropellantResource(double maxmass, double mass,
                                                   double efficiency) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) return nullptr;
    // A mass of -1 (any negative mass) fills the tank.
    double m = mass < 0 ? maxmass : std::min(mass, maxmass);
    v->def.propellants.push_back({maxmass, m, efficiency});
    v->def.thrust_changed();
    note(*v, "CreatePropellantResource",
         [&] { return vek2sim::format("%g, %g, %g", maxmass, mass, efficiency); });
    return reinterpret_cast<PROPELLANT_HANDLE>(&v->def.propellants.back());
}

THRUSTER_HANDLE VESSEL::CreateThruster(const VECTOR3& pos, const VECTOR3& dir, double maxth0,
                                       PROPELLANT_HANDLE hp, double isp0, double isp_ref,
                                       double p_ref) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) return nullptr;
    const int tank = v->def.index_of(reinterpret_cast<const vek2sim::Propellant*>(hp));
    const vek2sim::Thruster& t = v->def.thrusters.add(
        class_definition(*v) ? &class_definition(*v)->thrusters : nullptr,
        [&](const vek2sim::Thruster& there) {
            return same(there.isp0, isp0) && there.propellant == tank && same(there.pos, pos) &&
                   same(there.dir, dir) && same(there.isp_ref, isp_ref) && same(there.p_ref, p_ref);
        },
        [&] {
            vek2sim::Thruster made;
            made.isp0 = isp0;
            made.propellant = tank;
            made.pos = pos;
            made.dir = dir;
            made.isp_ref = isp_ref;
            made.p_ref = p_ref;
            return made;
        });
    double& level = v->def.thruster_levels.emplace_back(0.0);
    v->def.thruster_max0.emplace_back(maxth0);
    v->def.thrust_changed();
    note(*v, "CreateThruster", [&] {
        return vek2sim::vector_text(pos) + ", " + vek2sim::vector_text(dir) +
               vek2sim::format(", %g, tank %d, %g, %g, %g", maxth0, t.propellant, isp0, isp_ref,
                               p_ref);
    });
    return reinterpret_cast<THRUSTER_HANDLE>(&level);
}

THGROUP_HANDLE VESSEL::CreateThrusterGroup(THRUSTER_HANDLE* th, int nth, THGROUP_TYPE type) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) return nullptr;
    vek2sim::VesselDefinition& def = v->def;
    // A later group of the same type takes the place of the earlier one, which becomes a group
    // of the user's.
    if (type >= THGROUP_MAIN && type <= THGROUP_ATT_BACK) {
        if (const int old = def.group_of_type[type]; old >= 0)
            def.groups.mutable_at(static_cast<size_t>(old)).type = THGROUP_USER;
    } else if (type != THGROUP_USER) {
        for (size_t i = 0; i < def.groups.size(); ++i)
            if (def.groups[i].type == type) def.groups.mutable_at(i).type = THGROUP_USER;
    }
    // The members, by index, are compared as they are read: no list is made for a group that
    // the class has.
    const vek2sim::ThrusterGroup& g = def.groups.add(
        class_definition(*v) ? &class_definition(*v)->groups : nullptr,
        [&](const vek2sim::ThrusterGroup& there) {
            if (there.type != type) return false;
            size_t n = 0;
            for (int i = 0; th && i < nth; ++i) {
                const int index = def.index_of(th[i]);
                if (index < 0) continue;
                if (n == there.thrusters.size() || there.thrusters[n] != index) return false;
                ++n;
            }
            return n == there.thrusters.size();
        },
        [&] {
            vek2sim::ThrusterGroup made;
            made.type = type;
            for (int i = 0; th && i < nth; ++i) {
                const int index = def.index_of(th[i]);
                if (index >= 0) made.thrusters.push_back(index);
            }
            return made;
        });
    if (type >= THGROUP_MAIN && type <= THGROUP_ATT_BACK)
        def.group_of_type[type] = static_cast<int>(def.groups.size() - 1);
    note(*v, "CreateThrusterGroup", [&] {
        std::string members;
        for (int index : g.thrusters)
            members += vek2sim::format("%s%d", members.empty() ? "" : " ", index);
        return vek2sim::format("%d: ", type) + members;
    });
    return reinterpret_cast<THGROUP_HANDLE>(const_cast<vek2sim::ThrusterGroup*>(&g));
}

PSTREAM_HANDLE VESSEL::AddExhaustStream(THRUSTER_HANDLE th, const VECTOR3& pos,
                                        PARTICLESTREAMSPEC* pss) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) return nullptr;
    vek2sim::ExhaustStream s;
    s.thruster = v->def.index_of(th);
    s.pos = pos;
    if (pss) {
        s.look = *pss;
        s.has_look = true;
    }
    const vek2sim::ExhaustStream& kept = v->def.streams.add(
        class_definition(*v) ? &class_definition(*v)->streams : nullptr,
        [&](const vek2sim::ExhaustStream& there) {
            return there.thruster == s.thruster && same(there.pos, s.pos) &&
                   there.has_look == s.has_look && same(there.look, s.look);
        },
        [&] { return s; });
    note(*v, "AddExhaustStream",
         [&] { return vek2sim::format("%d, ", s.thruster) + vek2sim::vector_text(pos); });
    return reinterpret_cast<PSTREAM_HANDLE>(const_cast<vek2sim::ExhaustStream*>(&kept));
}

double VESSEL::GetThrusterLevel(THRUSTER_HANDLE th) const {
    return th ? vek2sim::VesselDefinition::level_of(th) : 0.0;
}

namespace {

// The vessel whose thruster a handle names, looked for among all the world's vessels: for a
// handle that a module hands another vessel than its own.
Vessel* owner_of_thruster(THRUSTER_HANDLE th) {
    const vek2sim::World* w = vek2sim::World::current();
    if (!w) return nullptr;
    for (const auto& v : w->vessels())
        if (v->def.index_of(th) >= 0) return v.get();
    return nullptr;
}

}  // namespace

void VESSEL::SetThrusterLevel(THRUSTER_HANDLE th, double level) const {
    if (!th) return;
    double& now = vek2sim::VesselDefinition::level_of(th);
    const double kept = vek2sim::clamp_level(level);
    if (now == kept) return;
    now = kept;
    // The handle may be another vessel's: the change counts for the vessel whose level it is.
    if (Vessel* v = vek2sim::host_record(host_); v && v->def.index_of(th) >= 0)
        v->def.thrust_changed();
    else if (Vessel* owner = owner_of_thruster(th))
        owner->def.thrust_changed();
}

void VESSEL::SetThrusterGroupLevel(THGROUP_TYPE thgt, double level) const {
    if (Vessel* v = vek2sim::host_record(host_)) v->def.set_group_level(thgt, level);
}

void VESSEL::SetThrusterMax0(THRUSTER_HANDLE th, double maxth0) const {
    Vessel* v = vek2sim::host_record(host_);
    const int i = v ? v->def.index_of(th) : -1;
    if (i >= 0) v->def.set_thruster_max0(static_cast<size_t>(i), maxth0);
}

// --- Meshes ------------------------------------------------------------------------------------

MESHHANDLE oapiLoadMeshGlobal(const char* fname) {
    if (!fname) return nullptr;
    auto& store = mesh_store();
    auto& entry = store[fname];
    if (!entry) {
        entry = std::make_unique<vek2sim::MeshRecord>();
        entry->name = fname;
    }
    if (vek2sim::World* w = vek2sim::World::current())
        w->events().record("", "oapiLoadMeshGlobal", fname);
    return reinterpret_cast<MESHHANDLE>(entry.get());
}

SURFHANDLE oapiRegisterExhaustTexture(const char* name) {
    if (!name) return nullptr;
    auto& store = texture_store();
    auto& entry = store[name];
    if (!entry) {
        entry = std::make_unique<vek2sim::TextureRecord>();
        entry->name = name;
    }
    if (vek2sim::World* w = vek2sim::World::current())
        w->events().record("", "oapiRegisterExhaustTexture", name);
    return reinterpret_cast<SURFHANDLE>(entry.get());
}

UINT VESSEL::AddMesh(MESHHANDLE hMesh, const VECTOR3* ofs) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) return 0;
    vek2sim::MeshEntry m;
    m.mesh = reinterpret_cast<const vek2sim::MeshRecord*>(hMesh);
    if (ofs) m.offset = *ofs;
    v->def.meshes.push_back(m);
    note(*v, "AddMesh", [&] { return m.mesh ? m.mesh->name : std::string("(null)"); });
    return static_cast<UINT>(v->def.meshes.size() - 1);
}

bool VESSEL::SetMeshVisibilityMode(UINT idx, UINT mode) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v || idx >= v->def.meshes.size()) return false;
    v->def.meshes[idx].visibility = mode;
    note(*v, "SetMeshVisibilityMode", [&] { return vek2sim::format("%u, %u", idx, mode); });
    return true;
}

// --- Animations --------------------------------------------------------------------------------

UINT VESSEL::CreateAnimation(double initial_state) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) return 0;
    vek2sim::VesselDefinition& def = v->def;
    // A later vessel of the class making what its first one made: the class's animation.
    const vek2sim::Animation* there = def.animations.next_in_class();
    if (there && same(there->default_state, initial_state)) {
        def.animations.take_next();
        def.animation_states.push_back(initial_state);
        return static_cast<UINT>(def.animations.size() - 1);
    }
    vek2sim::ClassDefinition* shared = class_definition(*v);
    // As many states as the class's vessels have animations: one array from the first.
    if (def.animation_states.empty() && shared)
        def.animation_states.reserve(shared->animations.size());
    def.animations.add(
        shared ? &shared->animations : nullptr,
        [&](const vek2sim::Animation& there) { return same(there.default_state, initial_state); },
        [&] { return vek2sim::Animation{initial_state}; });
    def.animation_states.push_back(initial_state);
    return static_cast<UINT>(def.animations.size() - 1);
}

namespace {

ANIMATIONCOMPONENT_HANDLE component_handle(const vek2sim::AnimationComponent& c) {
    return reinterpret_cast<ANIMATIONCOMPONENT_HANDLE>(
        const_cast<vek2sim::AnimationComponent*>(&c));
}

// AddAnimationComponent for every call that its short path does not take.
[[gnu::noinline]] ANIMATIONCOMPONENT_HANDLE add_component(Vessel& v, UINT anim, double state0,
                                                          double state1, MGROUP_TRANSFORM* trans,
                                                          ANIMATIONCOMPONENT_HANDLE parent) {
    if (anim >= v.def.animations.size() || !trans) return nullptr;
    vek2sim::VesselDefinition& def = v.def;
    // A parent counts only when it is one of this vessel's components of the same animation.
    int parent_id = -1;
    if (parent) {
        const size_t p =
            def.components.index_of(reinterpret_cast<const vek2sim::AnimationComponent*>(parent));
        if (p != decltype(def.components)::NONE && def.components[p].anim == anim)
            parent_id = static_cast<int>(p);
    }
    // The same transform (the module's own object, read at every evaluation), states and
    // parent as the class's component at this place: the class's component.
    const vek2sim::AnimationComponent& c = def.components.add(
        class_definition(v) ? &class_definition(v)->components : nullptr,
        [&](const vek2sim::AnimationComponent& there) {
            return there.trans == trans && there.anim == anim && there.parent_id == parent_id &&
                   same(there.state0, state0) && same(there.state1, state1);
        },
        [&] {
            vek2sim::AnimationComponent made;
            made.id = static_cast<int>(def.components.size());
            made.anim = anim;
            // Its place in its animation: one after the animation's last component so far.
            for (size_t i = def.components.size(); i-- > 0;) {
                if (def.components[i].anim == anim) {
                    made.index = def.components[i].index + 1;
                    break;
                }
            }
            made.state0 = state0;
            made.state1 = state1;
            made.trans = trans;
            made.parent_id = parent_id;
            if (parent_id >= 0) made.parent = def.components[static_cast<size_t>(parent_id)].index;
            return made;
        });
    return component_handle(c);
}

}  // namespace

ANIMATIONCOMPONENT_HANDLE VESSEL::AddAnimationComponent(UINT anim, double state0, double state1,
                                                        MGROUP_TRANSFORM* trans,
                                                        ANIMATIONCOMPONENT_HANDLE parent) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) return nullptr;
    // A later vessel of the class setting up what its first one did (most calls a vessel
    // makes): the class's component at this place when it has the same transform, animation
    // and states, and its parent is given as the class's component that is its parent, which
    // the vessel shares, as it shares every component before this one.
    vek2sim::VesselDefinition& def = v->def;
    const vek2sim::AnimationComponent* there = def.components.next_in_class();
    if (there && there->trans == trans && there->anim == anim && anim < def.animations.size() &&
        same(there->state0, state0) && same(there->state1, state1)) {
        const bool same_parent =
            there->parent_id < 0
                ? parent == nullptr
                : parent == component_handle(def.components[static_cast<size_t>(there->parent_id)]);
        if (same_parent) return component_handle(def.components.take_next());
    }
    return add_component(*v, anim, state0, state1, trans, parent);
}

bool VESSEL::SetAnimation(UINT anim, double state) const {
    Vessel* v = vek2sim::host_record(host_);
    return v && v->def.animation_states.set(anim, state);
}

// --- Empty mass --------------------------------------------------------------------------------

double oapiGetEmptyMass(OBJHANDLE hVessel) {
    Vessel* v = vek2sim::vessel_of(hVessel);
    return v ? v->def.empty_mass : 0.0;
}

void oapiSetEmptyMass(OBJHANDLE hVessel, double mass) {
    if (Vessel* v = vek2sim::vessel_of(hVessel)) v->def.empty_mass = mass;
}
