// The step update allocates nothing and opens no file: 1,000 world steps of a vessel whose
// ramp and legs move and whose thrusters fire, counted by a replacement of the global operator
// new and delete (this executable's own) and by the platform layer's count of opened files; the
// world moves its vessels on two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "vek2_fixture.h"

#ifdef _WIN32
#include <malloc.h>
#endif

// --- Counting allocator ----------------------------------------------------------------------
//
// On Windows a replacement of operator new in the executable sees only the executable's own
// allocations, those of the vessel code and the test code linked into it: a DLL (the host
// library, the C++ runtime) keeps the operator new it was linked with. On POSIX the dynamic
// linker binds every library's operator new to this one.

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t size) {
    if (counting) ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}

// The aligned forms: a block from here is released by release_aligned alone. The plain forms
// stay malloc and free on every platform, since a block that a DLL allocated with its own
// operator new may be released by this executable's delete.
void* allocate(std::size_t size, std::size_t alignment) {
    if (counting) ++allocations;
    if (size == 0) size = 1;
    if (alignment < alignof(void*)) alignment = alignof(void*);
#ifdef _WIN32
    return _aligned_malloc(size, alignment);
#else
    void* p = nullptr;
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
#endif
}

void release_aligned(void* p) {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

void* allocate_or_throw(std::size_t size) {
    void* p = allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
    void* p = allocate(size, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

// Every form of new goes through malloc or the platform's aligned allocation and every delete
// through its counterpart, so the sanitizers still see each block from its allocation to its
// release.
void* operator new(std::size_t n) {
    return allocate_or_throw(n);
}
void* operator new[](std::size_t n) {
    return allocate_or_throw(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return allocate_or_throw(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return allocate_or_throw(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release_aligned(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release_aligned(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release_aligned(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release_aligned(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release_aligned(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release_aligned(p);
}

namespace {

// Allocations and opened files between its making and `stop`.
class Counted {
public:
    Counted() : files_(platform::files_opened()) {
        allocations = 0;
        counting = true;
    }
    void stop() {
        counting = false;
        files_ = platform::files_opened() - files_;
    }
    long allocations_made() const { return allocations; }
    long files_opened() const { return files_; }

private:
    long files_;
};

// The counter sees what it is meant to see, with or without the sanitizers.
TEST(StepAllocation, CounterSeesAnAllocation) {
    static std::string* volatile sink;
    Counted c;
    sink = new std::string(100, 'x');
    delete sink;
    c.stop();
    EXPECT_GE(c.allocations_made(), 1);
}

TEST(StepAllocation, ThousandStepsOfMovingDoorsAndFiringThrustersAllocateNothing) {
    vek2test::Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1", {"GEAR 3 0.9000", "ENGINESTART 1"});
    vek2sim::Vessel& host = *sim.world.find("VEK2-1");
    // The vessels move on two threads, as in a large world: handing the work out allocates
    // nothing either.
    sim.world.set_threads(2);
    for (THGROUP_TYPE g : {THGROUP_MAIN, THGROUP_RETRO, THGROUP_ATT_PITCHUP, THGROUP_ATT_YAWLEFT})
        sim.world.hold_thrust(host, g, 1.0);
    // Gear out: 0.9 + 4 x 0.03 reaches 1 on the 4th step, the streams come on the 5th. The
    // attitude thrusters' 3 MN up lift it off the ground within 1.3 s, before the window opens
    // (the log's line of it is the one thing that allocates).
    for (int i = 0; i < 20; ++i) sim.world.step(0.1);
    ASSERT_EQ(v.gear_status, DOOR_OPEN);
    ASSERT_EQ(sim.def(v).streams.size(), 14u);
    v.ramp_status = DOOR_OPENING;
    v.land_status = DOOR_OPENING;
    sim.world.events().enable(false);

    // 0.3 x 0.003 s = 0.0009 a step: the doors are still moving after 1,000 steps.
    const double dt = 0.003;
    Counted c;
    for (int i = 0; i < 600; ++i) sim.world.step(dt);
    v.engine_on = 0;  // the other branch of the switch
    v.ramp_status = DOOR_CLOSING;
    for (int i = 0; i < 400; ++i) sim.world.step(dt);
    c.stop();

    EXPECT_EQ(c.allocations_made(), 0);
    EXPECT_EQ(c.files_opened(), 0);
    EXPECT_EQ(sim.world.step_threads(), 2u);
    // The window did what it claims: ramp up 600 x 0.0009 = 0.54 and down 400 x 0.0009 = 0.36;
    // legs out 1,000 x 0.0009 = 0.9; the retro engine fired throughout.
    EXPECT_EQ(v.ramp_status, DOOR_CLOSING);
    EXPECT_NEAR(v.ramp_proc, 0.18, 1e-9);
    EXPECT_EQ(v.land_status, DOOR_OPENING);
    EXPECT_NEAR(v.land_proc, 0.9, 1e-9);
    EXPECT_EQ(vek2test::Vek2World::level(v.handles.th_retro), 1.0);
    EXPECT_EQ(v.tilts.tilt_retro, 1.0);
    EXPECT_EQ(sim.def(v).streams.size(), 14u);
}

}  // namespace
