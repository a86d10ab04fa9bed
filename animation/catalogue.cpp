// The rows of the animation catalogue, and the checks that the tables are complete and in order.
#include "animation/catalogue.h"

#include <iterator>

namespace animation {

using enum Motion;

// The tables are aligned by column, as they read.
// clang-format off

// Every pod animation turns the pod about its reference point, in mesh 0 the pod itself and in
// meshes 1 and 2 its pad.
constexpr PodRow POD_ROWS[POD_COUNT] = {
    // pod mesh-0 group pad group reference point                       pod animations
    {P1,   71,          15,       _V(8.091, 1.68, -47.065),             0, 3},
    {P2,   89,          16,       _V(8.179509, 1.759855, -38.6543),     4, 7},
    {P3,   81,          18,       _V(8.755703, 5.471857, 6.380619),     8, 11},
    {P4,   83,          9,        _V(3.745556, 7.45832, 6.381548),      12, 15},
    {P5,   94,          14,       _V(10.55983, 1.405033, 43.67345),     16, 21},
    {P6,   93,          4,        _V(10.67051, -3.156883, 43.67345),    22, 25},
    {P7,   85,          7,        _V(5.451853, -4.697987, -38.63906),   26, 29},
    {P8,   86,          6,        _V(5.461652, -4.707785, -47.07535),   30, 33},
    {P9,   72,          10,       _V(-8.186158, 1.788675, -47.07421),   34, 37},
    {P10,  90,          5,        _V(-8.179509, 1.759855, -38.6543),    38, 41},
    {P11,  82,          17,       _V(-8.755703, 5.471857, 6.380619),    42, 45},
    {P12,  84,          8,        _V(-3.745556, 7.45832, 6.381548),     46, 49},
    {P13,  80,          19,       _V(-10.55983, 1.405033, 43.67345),    50, 55},
    {P14,  92,          0,        _V(-10.67051, -3.156883, 43.67345),   56, 59},
    {P15,  88,          1,        _V(-5.451853, -4.697987, -38.63906),  60, 63},
    {P16,  87,          2,        _V(-5.461652, -4.707785, -47.07535),  64, 67},
};

// anim_pod[4] turns about a point of its own, not P2's; anim_pod[62] turns by -45 degrees where
// every other pod animation turns by 20.
constexpr PodAnimationRow POD_ANIMATION_ROWS[POD_ANIMATION_COUNT] = {
    // k pod  axis           angle own reference point
    {0,  P1,  _V(1, -1, 0),  -20},
    {1,  P1,  _V(1, -1, 0),  +20},
    {2,  P1,  _V(0, 0, 1),   +20},
    {3,  P1,  _V(0, 0, 1),   -20},
    {4,  P2,  _V(1, -1, 0),  -20,  _V(7.97, 1.68, -38.659)},
    {5,  P2,  _V(1, -1, 0),  +20},
    {6,  P2,  _V(1, -1, 0),  -20},
    {7,  P2,  _V(1, -1, 0),  +20},
    {8,  P3,  _V(1, 0, 0),   -20},
    {9,  P3,  _V(1, 0, 0),   +20},
    {10, P3,  _V(0, 1, 0),   +20},
    {11, P3,  _V(0, 1, 0),   -20},
    {12, P4,  _V(1, 0, 0),   -20},
    {13, P4,  _V(1, 0, 0),   +20},
    {14, P4,  _V(0, 1, 0),   +20},
    {15, P4,  _V(0, 1, 0),   -20},
    {16, P5,  _V(1, -1, 0),  -20},
    {17, P5,  _V(1, 0, 0),   +20},
    {18, P5,  _V(0, 0, 1),   +20},
    {19, P5,  _V(1, 0, 0),   +20},
    {20, P5,  _V(1, -1, 0),  -20},
    {21, P5,  _V(1, -1, 0),  +20},
    {22, P6,  _V(1, 0, 0),   -20},
    {23, P6,  _V(1, 0, 0),   +20},
    {24, P6,  _V(0, 0, 1),   -20},
    {25, P6,  _V(0, 0, 1),   -20},
    {26, P7,  _V(1, 1, 0),   +20},
    {27, P7,  _V(1, 0, 0),   -20},
    {28, P7,  _V(0, 1, 0),   +20},
    {29, P7,  _V(0, 1, 0),   -20},
    {30, P8,  _V(1, 1, 0),   +20},
    {31, P8,  _V(1, 0, 0),   +20},
    {32, P8,  _V(0, 0, 1),   +20},
    {33, P8,  _V(0, 0, 1),   -20},
    {34, P9,  _V(1, 1, 0),   -20},
    {35, P9,  _V(1, 1, 0),   +20},
    {36, P9,  _V(0, 0, 1),   -20},
    {37, P9,  _V(0, 0, 1),   +20},
    {38, P10, _V(1, 1, 0),   -20},
    {39, P10, _V(1, 1, 0),   +20},
    {40, P10, _V(0, 1, 0),   -20},
    {41, P10, _V(0, 1, 0),   +20},
    {42, P11, _V(1, 0, 0),   -20},
    {43, P11, _V(1, 0, 0),   +20},
    {44, P11, _V(0, 1, 0),   +20},
    {45, P11, _V(0, 1, 0),   -20},
    {46, P12, _V(1, 0, 0),   -20},
    {47, P12, _V(1, 0, 0),   +20},
    {48, P12, _V(0, 1, 0),   +20},
    {49, P12, _V(0, 1, 0),   -20},
    {50, P13, _V(1, 1, 0),   -20},
    {51, P13, _V(1, 1, 0),   +20},
    {52, P13, _V(0, 0, 1),   -20},
    {53, P13, _V(0, 0, 1),   -20},
    {54, P13, _V(1, 1, 0),   +20},
    {55, P13, _V(1, 1, 0),   -20},
    {56, P14, _V(1, 0, 0),   +20},
    {57, P14, _V(1, 0, 0),   -20},
    {58, P14, _V(0, 0, 1),   +20},
    {59, P14, _V(0, 0, 1),   +20},
    {60, P15, _V(1, -1, 0),  +20},
    {61, P15, _V(1, -1, 0),  -20},
    {62, P15, _V(0, 1, 0),   -45},
    {63, P15, _V(0, 1, 0),   +20},
    {64, P16, _V(1, -1, 0),  +20},
    {65, P16, _V(1, 0, 0),   -20},
    {66, P16, _V(0, 0, 1),   -20},
    {67, P16, _V(0, 0, 1),   +20},
};

// Three legs: A at -x, B at +x, C on the centre line further forward. Each has four hinges, each
// carried by the one before; a 60-degree turn carried by the third hinge; and two slides carried
// by the fourth. Slides act first (0 to 0.1), then the 60-degree turns (0.1 to 0.3), then the
// hinges. Only y and z of a point on an x axis matter, so leg B's hinges after the first keep
// the x of leg A.
constexpr GearRow GEAR_ROWS[GEAR_COMPONENT_COUNT] = {
    // # leg  states    kind       group  reference point or shift             angle     parent
    {1,  'A', 0.3, 1.0, rotate,    {137}, _V(-5.975322, -7.599161, 5.819563),  +90,      NO_PARENT},
    {2,  'A', 0.3, 1.0, rotate,    {135}, _V(-5.975322, -9.723195, 4.267385),  -90,      1},
    {3,  'A', 0.3, 1.0, rotate,    {133}, _V(-5.975322, -11.08663, 4.188457),  -90,      2},
    {4,  'A', 0.3, 1.0, rotate,    {126}, _V(-5.975322, -12.87959, 5.924746),  +90,      3},
    {5,  'A', 0.1, 0.3, rotate,    {138}, _V(-5.975322, -12.12737, 5.270418),  +60,      3},
    {6,  'A', 0.0, 0.1, translate, {121}, _V(0.8, 0, 0),                       NO_ANGLE, 4},
    {7,  'A', 0.0, 0.1, translate, {122}, _V(-0.8, 0, 0),                      NO_ANGLE, 4},
    {8,  'B', 0.3, 0.5, rotate,    {136}, _V(5.975322, -7.599161, 5.819563),   +90,      NO_PARENT},
    {9,  'B', 0.3, 0.5, rotate,    {134}, _V(-5.975322, -9.723195, 4.267385),  -90,      8},
    {10, 'B', 0.3, 0.5, rotate,    {132}, _V(-5.975322, -11.08663, 4.188457),  -90,      9},
    {11, 'B', 0.3, 0.5, rotate,    {125}, _V(-5.975322, -12.87959, 5.924746),  +90,      10},
    {12, 'B', 0.1, 0.3, rotate,    {131}, _V(-5.975322, -12.12737, 5.270418),  +60,      10},
    {13, 'B', 0.0, 0.1, translate, {124}, _V(-0.8, 0, 0),                      NO_ANGLE, 11},
    {14, 'B', 0.0, 0.1, translate, {123}, _V(0.8, 0, 0),                       NO_ANGLE, 11},
    {15, 'C', 0.3, 0.5, rotate,    {130}, _V(0, -7.599161, 19.83),             +90,      NO_PARENT},
    {16, 'C', 0.3, 0.5, rotate,    {129}, _V(0, -9.723195, 18.368),            -90,      15},
    {17, 'C', 0.3, 0.5, rotate,    {128}, _V(0, -11.08663, 18.382),            -90,      16},
    {18, 'C', 0.3, 0.5, rotate,    {118}, _V(0, -12.87959, 20),                +90,      17},
    {19, 'C', 0.1, 0.3, rotate,    {127}, _V(0, -12.12737, 19.389),            +60,      17},
    {20, 'C', 0.0, 0.1, translate, {120}, _V(-0.8, 0, 0),                      NO_ANGLE, 18},
    {21, 'C', 0.0, 0.1, translate, {119}, _V(0.8, 0, 0),                       NO_ANGLE, 18},
};

// Two legs at x = +8 and -8, each shifted out (0 to 0.5) and then turned about a diagonal axis
// (0.5 to 1), the turn carried by the shift on the same mesh; mesh 0 holds the legs, meshes 1
// and 2 their pads.
constexpr LegRow LEG_ROWS[LEG_COMPONENT_COUNT] = {
    // # leg   states    kind       mesh groups         ref. point or shift  axis                    angle     parent
    {1,  "+x", 0.0, 0.5, translate, 0,   {101, 75, 74}, _V(-0.9, -2, 0),     NO_AXIS,                NO_ANGLE, NO_PARENT},
    {2,  "+x", 0.0, 0.5, translate, 1,   {3, 13},       _V(-0.9, -2, 0),     NO_AXIS,                NO_ANGLE, NO_PARENT},
    {3,  "+x", 0.0, 0.5, translate, 2,   {3, 13},       _V(-0.9, -2, 0),     NO_AXIS,                NO_ANGLE, NO_PARENT},
    {4,  "+x", 0.5, 1.0, rotate,    0,   {101, 75, 74}, _V(8, -3.5, 24.5),   _V(-0.707, 0.707, 0),   -90,      1},
    {5,  "+x", 0.5, 1.0, rotate,    1,   {3, 13},       _V(8, -3.5, 24.5),   _V(-0.707, 0.707, 0),   -90,      2},
    {6,  "+x", 0.5, 1.0, rotate,    2,   {3, 13},       _V(8, -3.5, 24.5),   _V(-0.707, 0.707, 0),   -90,      3},
    {7,  "-x", 0.0, 0.5, translate, 0,   {100, 79, 78}, _V(0.9, -2, 0),      NO_AXIS,                NO_ANGLE, NO_PARENT},
    {8,  "-x", 0.0, 0.5, translate, 1,   {11, 12},      _V(0.9, -2, 0),      NO_AXIS,                NO_ANGLE, NO_PARENT},
    {9,  "-x", 0.0, 0.5, translate, 2,   {11, 12},      _V(0.9, -2, 0),      NO_AXIS,                NO_ANGLE, NO_PARENT},
    {10, "-x", 0.5, 1.0, rotate,    0,   {100, 79, 78}, _V(-8, -3.5, 24.5),  _V(-0.707, -0.707, 0),  -90,      7},
    {11, "-x", 0.5, 1.0, rotate,    1,   {11, 12},      _V(-8, -3.5, 24.5),  _V(-0.707, -0.707, 0),  -90,      8},
    {12, "-x", 0.5, 1.0, rotate,    2,   {11, 12},      _V(-8, -3.5, 24.5),  _V(-0.707, -0.707, 0),  -90,      9},
};

// The ramp turns by 85 degrees (0 to 0.8); then its second part slides out (0.8 to 1),
// carried along by the turn.
constexpr RampRow RAMP_ROWS[RAMP_COMPONENT_COUNT] = {
    // # states    kind       groups    ref. point or shift          axis          angle     parent
    {1,  0.0, 0.8, rotate,    {28, 96}, _V(0, -8.147032, 26.54688),  _V(1, 0, 0),  +85,      NO_PARENT},
    {2,  0.8, 1.0, translate, {95},     _V(0, 3.65, 2.5),            NO_AXIS,      NO_ANGLE, 1},
};

// A place among the shared door transforms: the transform of that row of that moving part.
struct DoorSlot {
    MovingPart part;
    int row;
};

// The rows whose transforms fill the shared door transforms, slot by slot.
constexpr DoorSlot DOOR_TRANSFORM_ORDER[DOOR_TRANSFORM_COUNT] = {
    {MovingPart::gear, 1},  {MovingPart::gear, 2},  {MovingPart::gear, 3},  {MovingPart::gear, 4},
    {MovingPart::gear, 5},  {MovingPart::gear, 8},  {MovingPart::gear, 9},  {MovingPart::gear, 10},
    {MovingPart::gear, 11}, {MovingPart::gear, 12}, {MovingPart::gear, 15}, {MovingPart::gear, 16},
    {MovingPart::gear, 17}, {MovingPart::gear, 18}, {MovingPart::gear, 19}, {MovingPart::ramp, 1},
    {MovingPart::legs, 1},  {MovingPart::legs, 4},  {MovingPart::legs, 7},  {MovingPart::legs, 10},
    {MovingPart::legs, 2},  {MovingPart::legs, 5},  {MovingPart::legs, 8},  {MovingPart::legs, 11},
    {MovingPart::legs, 12}, {MovingPart::legs, 6},  {MovingPart::legs, 3},  {MovingPart::legs, 9},
    {MovingPart::gear, 6},  {MovingPart::gear, 7},  {MovingPart::gear, 13}, {MovingPart::gear, 14},
    {MovingPart::gear, 20}, {MovingPart::gear, 21}, {MovingPart::ramp, 2},
};

// clang-format on

// --- Checks of the tables, at compile time ----------------------------------------------------
// A table shorter than its declared size is filled with zero rows, so each check reads the row
// numbers as well as the values that link rows together.

namespace {

constexpr bool pods_in_order() {
    int next_animation = 0;
    for (int p = 0; p < POD_COUNT; ++p) {
        const PodRow& row = POD_ROWS[p];
        if (row.pod != p || row.first_animation != next_animation) return false;
        if (row.last_animation < row.first_animation) return false;
        next_animation = row.last_animation + 1;
    }
    return next_animation == POD_ANIMATION_COUNT;
}

constexpr bool pod_animations_in_order() {
    for (int k = 0; k < POD_ANIMATION_COUNT; ++k) {
        const PodAnimationRow& row = POD_ANIMATION_ROWS[k];
        if (row.k != k) return false;
        const PodRow& pod = POD_ROWS[row.pod];
        if (k < pod.first_animation || k > pod.last_animation) return false;
    }
    return true;
}

// Rows numbered 1, 2, ... and every parent added before its children.
template <typename Row, std::size_t N>
constexpr bool rows_in_order(const Row (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].row != static_cast<int>(i) + 1) return false;
        if (rows[i].parent < NO_PARENT || rows[i].parent >= rows[i].row) return false;
        if (rows[i].groups.count == 0) return false;
    }
    return true;
}

constexpr std::size_t row_count(MovingPart part) {
    return part == MovingPart::gear   ? std::size(GEAR_ROWS)
           : part == MovingPart::legs ? std::size(LEG_ROWS)
                                      : std::size(RAMP_ROWS);
}

// Every row of the three tables has exactly one slot; as the slots are as many as the rows,
// none is left over.
constexpr bool door_slots_complete() {
    if (row_count(MovingPart::gear) + row_count(MovingPart::legs) + row_count(MovingPart::ramp) !=
        std::size(DOOR_TRANSFORM_ORDER))
        return false;
    for (std::size_t i = 0; i < std::size(DOOR_TRANSFORM_ORDER); ++i) {
        const DoorSlot& s = DOOR_TRANSFORM_ORDER[i];
        if (s.row < 1 || static_cast<std::size_t>(s.row) > row_count(s.part)) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (DOOR_TRANSFORM_ORDER[j].part == s.part && DOOR_TRANSFORM_ORDER[j].row == s.row)
                return false;
    }
    return true;
}

static_assert(pods_in_order(), "pods numbered P1 to P16, their animations covering 0 to 67");
static_assert(pod_animations_in_order(), "pod animations in the order of k, each on its pod");
static_assert(rows_in_order(GEAR_ROWS) && rows_in_order(LEG_ROWS) && rows_in_order(RAMP_ROWS),
              "door rows numbered from 1, parents before children");
static_assert(door_slots_complete(), "every door row has exactly one transform slot");

}  // namespace

int door_slot(MovingPart part, int row) {
    for (std::size_t i = 0; i < std::size(DOOR_TRANSFORM_ORDER); ++i)
        if (DOOR_TRANSFORM_ORDER[i].part == part && DOOR_TRANSFORM_ORDER[i].row == row)
            return static_cast<int>(i);
    return -1;
}

}  // namespace animation
