// define_animations: every animation of the vessel, built from the rows of the catalogue.
#include <array>
#include <iterator>
#include <memory>
#include <vector>

#include "animation/catalogue.h"
#include "animation/vek2_animations.h"

namespace animation {
namespace {

// The host takes transforms and group lists by non-const pointer but only reads them; the
// catalogue's group lists and the shared pod transforms stay constant data of the module.
template <typename T>
T* for_host(const T* p) {
    return const_cast<T*>(p);
}

float angle_of(double degrees) {
    return static_cast<float>(radians(degrees));
}

// The pod transforms, shared read-only by every VEK2 of the loaded module: made at the first
// construction of a VEK2, in the order in which define_animations adds them (animation by
// animation, then mesh by mesh), and destroyed when the module is unloaded.
const std::vector<MGROUP_ROTATE>& pod_transforms() {
    static const std::vector<MGROUP_ROTATE> transforms = [] {
        std::vector<MGROUP_ROTATE> list;
        list.reserve(std::size(POD_ANIMATION_ROWS) * std::size(POD_COMPONENTS));
        for (const PodAnimationRow& anim : POD_ANIMATION_ROWS) {
            const PodRow& pod = POD_ROWS[anim.pod];
            for (const PodComponent& c : POD_COMPONENTS)
                list.emplace_back(c.mesh, for_host(&(pod.*c.group)), POD_GROUP_COUNT,
                                  anim.ref.value_or(pod.ref), anim.axis, angle_of(anim.angle));
        }
        return list;
    }();
    return transforms;
}

// The transform of one row of a gear, legs or ramp table.
template <typename Row>
std::unique_ptr<MGROUP_TRANSFORM> make_transform(const Row& row) {
    UINT* grp = for_host(row.groups.index);
    if (row.kind == Motion::rotate)
        return std::make_unique<MGROUP_ROTATE>(row.mesh, grp, row.groups.count, row.ref_or_shift,
                                               row.axis, angle_of(row.angle));
    return std::make_unique<MGROUP_TRANSLATE>(row.mesh, grp, row.groups.count, row.ref_or_shift);
}

using DoorTransforms = std::array<std::unique_ptr<const MGROUP_TRANSFORM>, DOOR_TRANSFORM_COUNT>;

// The gear, legs and ramp transforms, shared read-only by every VEK2 of the loaded module as the
// pod transforms are (nothing changes them once made; the doors move by their animations'
// states alone): made at the first construction of a VEK2, one for each row of the three tables
// in its door_slot, and destroyed when the module is unloaded.
const DoorTransforms& door_transforms() {
    static const DoorTransforms transforms = [] {
        DoorTransforms made;
        auto fill = [&made](const auto& rows) {
            for (const auto& row : rows)
                made[static_cast<std::size_t>(door_slot(row.part, row.row))] = make_transform(row);
        };
        fill(GEAR_ROWS);
        fill(LEG_ROWS);
        fill(RAMP_ROWS);
        return made;
    }();
    return transforms;
}

// Adds the components of one moving part's table to animation `anim`, in table order, each on
// its row's shared transform.
template <typename Row, std::size_t N>
void add_door_components(const VESSEL& vessel, UINT anim, const Row (&rows)[N]) {
    const DoorTransforms& transforms = door_transforms();
    // Each row's slot, looked up once for all vessels.
    static const std::array<std::size_t, N> slots = [&rows] {
        std::array<std::size_t, N> found{};
        for (std::size_t i = 0; i < N; ++i)
            found[i] = static_cast<std::size_t>(door_slot(Row::part, rows[i].row));
        return found;
    }();
    // Component handles by row number; handle[NO_PARENT] stays null for the rows without one.
    ANIMATIONCOMPONENT_HANDLE handle[N + 1] = {};
    for (std::size_t i = 0; i < N; ++i) {
        const Row& row = rows[i];
        const MGROUP_TRANSFORM* trans = transforms[slots[i]].get();
        handle[row.row] = vessel.AddAnimationComponent(anim, row.state0, row.state1,
                                                       for_host(trans), handle[row.parent]);
    }
}

}  // namespace

void define_animations(VESSEL& vessel, Vek2Animations& anims) {
    const MGROUP_ROTATE* pod = pod_transforms().data();
    for (const PodAnimationRow& row : POD_ANIMATION_ROWS) {
        anims.anim_pod[row.k] = vessel.CreateAnimation(INITIAL_STATE);
        for (std::size_t c = 0; c < std::size(POD_COMPONENTS); ++c, ++pod)
            vessel.AddAnimationComponent(anims.anim_pod[row.k], POD_STATE0, POD_STATE1,
                                         for_host(pod));
    }

    anims.anim_gear = vessel.CreateAnimation(INITIAL_STATE);
    anims.anim_land = vessel.CreateAnimation(INITIAL_STATE);
    add_door_components(vessel, anims.anim_land, LEG_ROWS);
    add_door_components(vessel, anims.anim_gear, GEAR_ROWS);

    anims.anim_ramp = vessel.CreateAnimation(INITIAL_STATE);
    add_door_components(vessel, anims.anim_ramp, RAMP_ROWS);
}

}  // namespace animation
