/*
 * Works out where animations have put mesh groups, straight from the definition's present states,
 * with nothing cached between calls. group_transforms gathers the components acting on each group,
 * component_transform turns each into a rotation or shift scaled by component_share, and compose
 * folds them into one Affine. animated_point builds that whole map for a single point, so for many
 * points it is cheaper to call group_transforms once and apply its entries.
 */
#include "sim/core/animation_eval.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/core/vecmath.h"

namespace vek2sim {

Affine identity_transform() {
    return {identity_matrix(), _V(0, 0, 0)};
}

Affine compose(const Affine& outer, const Affine& inner) {
    Affine r;
    r.R = mul(outer.R, inner.R);
    // Expanding outer(inner(p)) gives Ro Ri p + Ro ti + to, so inner's shift is turned by outer
    // before outer's own is added.
    r.t = add(mul(outer.R, inner.t), outer.t);
    return r;
}

VECTOR3 apply(const Affine& a, const VECTOR3& p) {
    return add(mul(a.R, p), a.t);
}

double component_share(const AnimationComponent& c, double state) {
    // An empty range would divide by zero below, so it acts as a switch: with both ends at 0.5,
    // state 0.49 gives 0 and 0.5 gives 1.
    if (c.state1 == c.state0) return state >= c.state0 ? 1.0 : 0.0;
    double f = (state - c.state0) / (c.state1 - c.state0);
    return f < 0 ? 0.0 : (f > 1 ? 1.0 : f);
}

Affine component_transform(const VesselDefinition& def, const AnimationComponent& c) {
    double f = component_share(c, def.animation_state(c.anim));
    Affine a = identity_transform();
    switch (c.trans->Type()) {
        case MGROUP_TRANSFORM::ROTATE: {
            const auto& r = *static_cast<const MGROUP_ROTATE*>(c.trans);
            double n = length(r.axis);
            if (n == 0) break;
            a.R = rotation(r.axis.x / n, r.axis.y / n, r.axis.z / n,
                           static_cast<double>(r.angle) * f);
            // Keeps the reference point fixed: ref + R (p - ref) is R p + (ref - R ref), so a.R
            // must be set first.
            a.t = sub(r.ref, mul(a.R, r.ref));
            break;
        }
        case MGROUP_TRANSFORM::TRANSLATE: {
            const auto& t = *static_cast<const MGROUP_TRANSLATE*>(c.trans);
            a.t = scale(t.shift, f);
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
        std::vector<const AnimationComponent*> chain;
        for (const AnimationComponent* p = &c; p;
             p = p->parent_id >= 0 ? &def.components[static_cast<size_t>(p->parent_id)] : nullptr)
            chain.push_back(p);
        auto collect = [&](UINT group) {
            std::vector<const AnimationComponent*>& list = movers[{c.trans->mesh, group}];
            for (const AnimationComponent* p : chain)
                if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
        };
        if (!c.trans->grp) {
            collect(WHOLE_MESH);
        } else {
            for (UINT g = 0; g < c.trans->ngrp; ++g) collect(c.trans->grp[g]);
        }
    }
    std::map<MeshGroup, Affine> out;
    for (auto& [group, list] : movers) {
        // Chains were gathered child first, so a child of id 3 and its parent of id 1 stand as 3,
        // 1 until sorted.
        std::sort(list.begin(), list.end(),
                  [&](const AnimationComponent* a, const AnimationComponent* b) {
                      return a->id < b->id;
                  });
        // A later component acts in the frame that the earlier ones have moved.
        Affine m = identity_transform();
        // The newest component lands innermost and meets the point first, so its reference point
        // and axis are read in unmoved coordinates.
        for (const AnimationComponent* c : list) m = compose(m, component_transform(def, *c));
        out[group] = m;
    }
    return out;
}

VECTOR3 animated_point(const VesselDefinition& def, UINT mesh, UINT group, const VECTOR3& p) {
    std::map<MeshGroup, Affine> all = group_transforms(def);
    auto it = all.find({mesh, group});
    return it == all.end() ? p : apply(it->second, p);
}

}  // namespace vek2sim
