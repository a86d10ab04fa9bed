// The flight log of a run reaches standard output whole however the run ends: it is flushed once
// a world step and at the end, not once a line, and a run that fails loses none of it.
#include <gtest/gtest.h>

#include <string>

#include "sim_run.h"

namespace {

using vek2test::RunResult;
using vek2test::SimFolder;

TEST(RunLog, ARunThatFailsPrintsEveryLine) {
    SimFolder f;
    // Four steps of the default 0.05 s: the print comes at 0.200 s, after the last step.
    const std::string script = "step 3\nstep\nprint VEK2-1\n";
    f.write("pass.script", script);
    f.write("fail.script", script + "expect vessel Ghost\n");
    const RunResult pass = f.run("run --root root --script pass.script");
    ASSERT_EQ(pass.status, 0) << pass.err;
    ASSERT_FALSE(pass.lines().empty());
    EXPECT_EQ(pass.lines().front(), "0.000 created VEK2-1 VEK2");
    EXPECT_EQ(pass.lines().back().rfind("0.200 state VEK2-1 ", 0), 0u) << pass.lines().back();

    struct Case {
        const char* args;
        int status;
    };
    const Case cases[] = {
        {"run --root root --script fail.script", 1},  // an expectation that failed
    };
    for (const Case& c : cases) {
        const RunResult r = f.run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, pass.out) << c.args;
    }
#ifndef _WIN32
    // A save that cannot be written (a device, this one always full, is no file to save to) is
    // found before the first step: exit 2 with no log at all. (A save that fails at the end, a
    // disk filling up during the run, is the fault tests' case.)
    const RunResult full = f.run("run --root root --script pass.script --save /dev/full");
    EXPECT_EQ(full.status, 2) << full.err;
    EXPECT_EQ(full.out, "");
#endif
}

}  // namespace
