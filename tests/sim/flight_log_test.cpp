// The flight log hands its lines to its stream once a world step, not once a line.
#include "sim/core/flight_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim/core/world.h"
#include "sim/formats/class_config.h"
#include "support/sim_world.h"
#include "support/temp_folder.h"

namespace {

// A file with a buffer larger than all the lines written: what is read back from it by name is
// what the log flushed. The MinGW build's C runtime (run under wine) writes such a file through
// at each call, so there the file does not show the flushes.
#ifndef _WIN32
TEST(FlightLog, IsFlushedOnceAStepAndWhenItGoesAway_OnPosixSystems) {
    vek2test::TempFolder folder;
    const std::string path = folder.path() + "/log.txt";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    static char buffer[1 << 16];
    ASSERT_EQ(std::setvbuf(out, buffer, _IOFBF, sizeof buffer), 0);
    {
        vek2sim::ClassRegistry classes;
        vek2sim::FlightLog log(out);
        vek2sim::World world(log, classes, vek2test::SimWorld::shipped_bodies());
        log.event(0, "one", "");
        log.event(0, "two", "A");
        EXPECT_EQ(folder.read("log.txt"), "") << "flushed after a line";
        world.step(0.1);
        EXPECT_EQ(folder.read("log.txt"), "0.000 one\n0.000 two A\n");
        log.event(0.1, "three", "");
        EXPECT_EQ(folder.read("log.txt"), "0.000 one\n0.000 two A\n");
    }
    EXPECT_EQ(folder.read("log.txt"), "0.000 one\n0.000 two A\n0.100 three\n");
    std::fclose(out);
}
#endif

}  // namespace
