// The tests' child process helper, with vek2sim as the child: it names a command it does not know
// in quotes on the first line of its message, and two scenarios given to "run" likewise, so what
// it prints shows each argument as it arrived.
#include "support/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

using vek2test::ProcessResult;
using vek2test::run_process;

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(Process, EachArgumentArrivesAsGiven) {
    const vek2test::TempFolder folder;
    // Blanks, quotes and backslashes are what a Windows command line must quote and escape; on
    // POSIX they pass untouched. A backslash escapes only where a quote follows it.
    const std::vector<std::string> arguments = {
        "plain",       "two words",  "",        "tab\there", "quote\"inside", "\"quoted\"",
        "back\\slash", "trailing\\", "two\\\\", "\\\"",      "a\\\\\"b c",    "C:\\a b\\",
    };
    for (const std::string& arg : arguments) {
        const ProcessResult r = run_process(VEK2SIM_PATH, {arg}, folder.path());
        EXPECT_EQ(r.status, 2) << arg << ": " << r.failure;
        // The tab is a control character, which messages show as \x09.
        std::string shown = arg;
        if (const size_t tab = shown.find('\t'); tab != std::string::npos)
            shown.replace(tab, 1, "\\x09");
        EXPECT_EQ(first_line(r.err), "vek2sim: unknown command \"" + shown + "\"") << arg;
    }
    // Where one argument ends and the next begins, a trailing backslash included.
    const ProcessResult r =
        run_process(VEK2SIM_PATH, {"run", "one\\", "two words", "--root", "root"}, folder.path());
    EXPECT_EQ(first_line(r.err),
              "vek2sim: more than one scenario given (\"one\\\" and \"two words\")");
}

TEST(Process, StatusAndEachStreamAreKeptApart) {
    const vek2test::TempFolder folder;
    const ProcessResult help = run_process(VEK2SIM_PATH, {"--help"}, folder.path());
    EXPECT_EQ(help.status, 0) << help.failure;
    EXPECT_EQ(help.out.rfind("usage: vek2sim run", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    const ProcessResult bad = run_process(VEK2SIM_PATH, {"fly"}, folder.path());
    EXPECT_EQ(bad.status, 2) << bad.failure;
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err.rfind("vek2sim: unknown command \"fly\"\n", 0), 0u) << bad.err;
    EXPECT_EQ(bad.failure, "");
}

TEST(Process, AChildThatCannotStartHasNoStatusButAReason) {
    const vek2test::TempFolder folder;
    struct Case {
        const char* what;
        std::string program;
        std::string folder;
    };
    const Case cases[] = {
        {"no such program", folder.path() + "/no-such-program", folder.path()},
        {"no such folder", VEK2SIM_PATH, folder.path() + "/no-such-folder"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = run_process(c.program, {"--help"}, c.folder);
        EXPECT_EQ(r.status, -1) << c.what;
        EXPECT_NE(r.failure, "") << c.what;
        EXPECT_EQ(r.out, "") << c.what;
    }
}

}  // namespace
