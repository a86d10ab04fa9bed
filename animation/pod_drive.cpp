// The pod drive: the thruster pods tilt while their thrusters fire. The tilt shows that a
// thruster fires, not how strongly: any level above 0 moves it up at the same rate.
#include <cstddef>
#include <iterator>
#include <utility>

#include "animation/vek2_animations.h"

namespace animation {
namespace {

/// Change of a tilt state per simulation step; the tilt moves 0.15 per step, not per second.
constexpr double TILT_STEP = 0.15;

/// A driving thruster together with its own tilt state: th_main with tilt_main, th_retro with
/// tilt_retro, th_rcs[i] with tilt_rcs[i].
struct Driver {
    enum Engine { MAIN_ENGINE, RETRO_ENGINE, ATTITUDE } engine;
    int rcs_index;
};
constexpr Driver MAIN{Driver::MAIN_ENGINE, 0};
constexpr Driver RETRO{Driver::RETRO_ENGINE, 0};
constexpr Driver RCS(int i) {
    return {Driver::ATTITUDE, i};
}

/// The pod animations k that one tilt state sets: at most ten.
struct PodList {
    int k[10];
    std::size_t count;
    constexpr const int* begin() const { return k; }
    constexpr const int* end() const { return k + count; }
};
template <typename... K>
constexpr PodList pods(K... k) {
    return {{k...}, sizeof...(k)};
}

struct PodDriveRow {
    Driver thruster;  ///< the thruster and the tilt state it moves
    PodList animations;
};

// Which thruster drives which pod animations. th_hover, th_rcs[4], th_rcs[9], th_rcs[14] and
// th_rcs[19] drive none; the 28 pod animations missing here are never set.
// clang-format off
constexpr PodDriveRow POD_DRIVE[] = {
    // thruster  pod animations set
    {MAIN,       pods(0, 4, 8, 12, 16, 34, 38, 42, 46, 50)},
    {RETRO,      pods(1, 5, 9, 13, 17, 35, 39, 43, 47, 51)},
    {RCS(0),     pods(18)},
    {RCS(1),     pods(25)},
    {RCS(2),     pods(21)},
    {RCS(3),     pods(20)},
    {RCS(5),     pods(53)},
    {RCS(6),     pods(59)},
    {RCS(7),     pods(54)},
    {RCS(8),     pods(55)},
    {RCS(10),    pods(2, 32)},
    {RCS(11),    pods(3, 33)},
    {RCS(12),    pods(7)},
    {RCS(13),    pods(6)},
    {RCS(15),    pods(36, 66)},
    {RCS(16),    pods(37, 67)},
    {RCS(17),    pods(41)},
    {RCS(18),    pods(40)},
};
// clang-format on

// Each thruster has one row, and each pod animation at most one thruster.
constexpr bool drive_table_consistent() {
    bool set[POD_ANIMATION_COUNT] = {};
    for (std::size_t i = 0; i < std::size(POD_DRIVE); ++i) {
        const Driver& d = POD_DRIVE[i].thruster;
        if (d.engine == Driver::ATTITUDE && (d.rcs_index < 0 || d.rcs_index >= RCS_COUNT))
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            const Driver& e = POD_DRIVE[j].thruster;
            if (e.engine == d.engine && e.rcs_index == d.rcs_index) return false;
        }
        for (int k : POD_DRIVE[i].animations) {
            if (k < 0 || k >= POD_ANIMATION_COUNT || set[k]) return false;
            set[k] = true;
        }
    }
    return true;
}
static_assert(drive_table_consistent(),
              "attitude thrusters 0 to 19, one row per thruster, one thruster per pod animation");

// The thruster and the tilt state of a driver, chosen while the drive is compiled.
template <Driver D>
THRUSTER_HANDLE thruster_of(const PodThrusters& th) {
    if constexpr (D.engine == Driver::MAIN_ENGINE)
        return th.th_main;
    else if constexpr (D.engine == Driver::RETRO_ENGINE)
        return th.th_retro;
    else
        return th.th_rcs[static_cast<std::size_t>(D.rcs_index)];
}

template <Driver D>
double& tilt_of(PodTilts& t) {
    if constexpr (D.engine == Driver::MAIN_ENGINE)
        return t.tilt_main;
    else if constexpr (D.engine == Driver::RETRO_ENGINE)
        return t.tilt_retro;
    else
        return t.tilt_rcs[D.rcs_index];
}

// One step of a tilt state `t` at thruster level `level`: up while the thruster fires, down
// while its level is exactly 0; any other level (negative, not a number) leaves it where it is.
// The result is kept within 0 to 1.
double next_tilt(double t, double level) {
    if (level > 0)
        t += TILT_STEP;
    else if (level == 0)
        t -= TILT_STEP;
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    return t;
}

// The drive is the table above unrolled while it is compiled: each row's thruster, tilt state
// and pod animations are constants in the code that a step runs, so that a step makes the
// table's host calls, in the table's order, and does little else (it walks no rows or lists and
// picks no thruster or tilt state as it goes).

// Row `Row`'s thruster level moves its tilt state.
template <std::size_t Row>
void update_tilt(VESSEL& vessel, const PodThrusters& thrusters, PodTilts& tilts) {
    constexpr Driver d = POD_DRIVE[Row].thruster;
    double& tilt = tilt_of<d>(tilts);
    tilt = next_tilt(tilt, vessel.GetThrusterLevel(thruster_of<d>(thrusters)));
}

// Row `Row`'s pod animations, in the row's order, each set to `tilt`.
template <std::size_t Row, std::size_t... Pod>
void set_pods(VESSEL& vessel, double tilt, const Vek2Animations& anims,
              std::index_sequence<Pod...>) {
    (vessel.SetAnimation(anims.anim_pod[POD_DRIVE[Row].animations.k[Pod]], tilt), ...);
}

template <std::size_t... Row>
void drive_rows(VESSEL& vessel, const PodThrusters& thrusters, PodTilts& tilts,
                const Vek2Animations& anims, std::index_sequence<Row...>) {
    (update_tilt<Row>(vessel, thrusters, tilts), ...);
    // Every driven pod is set on every step, whether or not its tilt changed.
    (set_pods<Row>(vessel, tilt_of<POD_DRIVE[Row].thruster>(tilts), anims,
                   std::make_index_sequence<POD_DRIVE[Row].animations.count>{}),
     ...);
}

}  // namespace

void drive_pods(VESSEL& vessel, const PodThrusters& thrusters, PodTilts& tilts,
                const Vek2Animations& anims) {
    // A copy of the handles of our own, which no host call can change, so that they are not
    // read again after every call.
    const PodThrusters th = thrusters;
    drive_rows(vessel, th, tilts, anims, std::make_index_sequence<std::size(POD_DRIVE)>{});
}

}  // namespace animation
