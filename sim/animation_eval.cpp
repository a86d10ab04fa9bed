/*
 * Works out how far animation has moved each mesh group from its place at rest. component_share
 * turns an animation's state into a fraction of a component's motion, component_transform turns
 * that fraction into a rotation or a shift, and group_transforms composes these for each group. An
 * Affine maps p to R * p + t. Nothing is cached, so each call reads the states in the definition
 * afresh.
 */
#include "sim/animation_eval.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vek2sim {

Affine identity_transform() { return {_M(1, 0, 0, 0, 1, 0, 0, 0, 1), _V(0, 0, 0)}; }

namespace {

MATRIX3 mul(const MATRIX3& a, const MATRIX3& b) {
    MATRIX3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += a.data[i * 3 + k] * b.data[k * 3 + j];
            r.data[i * 3 + j] = s;
        }
    return r;
}

VECTOR3 mul(const MATRIX3& a, const VECTOR3& v) {
    return _V(a.m11 * v.x + a.m12 * v.y + a.m13 * v.z, a.m21 * v.x + a.m22 * v.y + a.m23 * v.z,
              a.m31 * v.x + a.m32 * v.y + a.m33 * v.z);
}

// Rotation by `angle` radians about the unit axis (x, y, z).
MATRIX3 rotation(double x, double y, double z, double angle) {
    double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    return _M(c + x * x * k, x * y * k - z * s, x * z * k + y * s,  //
              y * x * k + z * s, c + y * y * k, y * z * k - x * s,  //
              z * x * k - y * s, z * y * k + x * s, c + z * z * k);
}

}  // namespace

// The inner transform acts first, then the outer one, so swapping the arguments changes the
// result.
Affine compose(const Affine& outer, const Affine& inner) {
    Affine r;
    r.R = mul(outer.R, inner.R);
    VECTOR3 t = mul(outer.R, inner.t);
    r.t = _V(t.x + outer.t.x, t.y + outer.t.y, t.z + outer.t.z);
    return r;
}

VECTOR3 apply(const Affine& a, const VECTOR3& p) {
    VECTOR3 q = mul(a.R, p);
    return _V(q.x + a.t.x, q.y + a.t.y, q.z + a.t.z);
}

double component_share(const AnimationComponent& c, double state) {
    // A range of no width would divide by zero, so it acts as a switch: with both ends at 0.5,
    // state 0.49 gives 0 and 0.5 gives 1.
    if (c.state1 == c.state0) return state >= c.state0 ? 1.0 : 0.0;
    // From 0.2 to 0.6, state 0.3 gives 0.25; states beyond either end are clamped.
    double f = (state - c.state0) / (c.state1 - c.state0);
    return f < 0 ? 0.0 : (f > 1 ? 1.0 : f);
}

Affine component_transform(const VesselDefinition& def, const AnimationComponent& c) {
    double f = component_share(c, def.animations[c.anim].state);
    Affine a = identity_transform();
    switch (c.trans->Type()) {
    case MGROUP_TRANSFORM::ROTATE: {
        const auto& r = *static_cast<const MGROUP_ROTATE*>(c.trans);
        double n = std::sqrt(r.axis.x * r.axis.x + r.axis.y * r.axis.y + r.axis.z * r.axis.z);
        // An axis of zero length has no direction to normalise, so the component moves nothing.
        if (n == 0) break;
        a.R = rotation(r.axis.x / n, r.axis.y / n, r.axis.z / n, static_cast<double>(r.angle) * f);
        // This t keeps the reference point fixed: for ref (1, 0, 0) and a quarter turn about z, R
        // * ref is (0, 1, 0) and t is (1, -1, 0).
        VECTOR3 turned = mul(a.R, r.ref);
        a.t = _V(r.ref.x - turned.x, r.ref.y - turned.y, r.ref.z - turned.z);
        break;
    }
    case MGROUP_TRANSFORM::TRANSLATE: {
        const auto& t = *static_cast<const MGROUP_TRANSLATE*>(c.trans);
        a.t = _V(t.shift.x * f, t.shift.y * f, t.shift.z * f);
        break;
    }
    default:
        break;
    }
    return a;
}

std::map<MeshGroup, Affine> group_transforms(const VesselDefinition& def) {
    // Each group collects the components that list it and their parents, each once, in the
    // order in which they were added (a parent always comes before its children).
    std::map<MeshGroup, std::vector<const AnimationComponent*>> movers;
    for (const AnimationComponent& c : def.components) {
        const Animation& anim = def.animations[c.anim];
        std::vector<const AnimationComponent*> chain;
        // A parent is an index into the same animation's components. Only a negative one ends the
        // walk, so the links must not form a loop.
        for (const AnimationComponent* p = &c; p;
             p = p->parent >= 0 ? anim.components[static_cast<size_t>(p->parent)] : nullptr)
            chain.push_back(p);
        auto collect = [&](UINT group) {
            std::vector<const AnimationComponent*>& list = movers[{c.trans->mesh, group}];
            for (const AnimationComponent* p : chain)
                if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
        };
        if (!c.trans->grp) {
            collect(static_cast<UINT>(-1));
        } else {
            for (UINT g = 0; g < c.trans->ngrp; ++g) collect(c.trans->grp[g]);
        }
    }
    std::map<MeshGroup, Affine> out;
    for (auto& [group, list] : movers) {
        // Chains are gathered child first, and the order of composition matters, so sorting by id
        // puts parents back in front.
        std::sort(list.begin(), list.end(), [&](const AnimationComponent* a, const AnimationComponent* b) {
            return a->id < b->id;
        });
        // A later component acts in the frame that the earlier ones have moved.
        Affine m = identity_transform();
        // The newest component becomes the inner transform: a child turns about its reference
        // point as given at rest, then its parent's shift carries the result along.
        for (const AnimationComponent* c : list) m = compose(m, component_transform(def, *c));
        out[group] = m;
    }
    return out;
}

VECTOR3 animated_point(const VesselDefinition& def, UINT mesh, UINT group, const VECTOR3& p) {
    std::map<MeshGroup, Affine> all = group_transforms(def);
    auto it = all.find({mesh, group});
    // A group without an entry leaves the point as it is. Every call builds the whole map, so for
    // many points call group_transforms once.
    return it == all.end() ? p : apply(it->second, p);
}

}  // namespace vek2sim
