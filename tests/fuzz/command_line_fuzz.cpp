// The command line: the input's lines are the arguments after "vek2sim". Any command line ends
// with exit status 0, 1 or 2. Every run is given the copy of the simulator folder with --root;
// command lines that would name another folder or write a file (--root, --save, --telemetry),
// read one outside the copy (an absolute path or ".."), or take more than a few thousand steps
// (--dt below 0.01 s) are left out, and serve is not linked in.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/platform/platform.h"
#include "sim/app/cli.h"
#include "sim/core/text.h"
#include "sim_host.h"

namespace {

bool left_out(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--root" || a == "--save" || a == "--telemetry" || a == "serve") return true;
        if (!a.empty() && (a[0] == '/' || a[0] == '\\')) return true;
        if (a.find("..") != std::string::npos || a.find(':') != std::string::npos) return true;
        double dt = 0;
        if (a == "--dt" && i + 1 < args.size() && vek2sim::parse_double(args[i + 1], dt) &&
            dt < 0.01)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vek2fuzz::sim_host();  // the sound add-on and the shipped modules stay loaded between runs
    const std::string& folder = vek2fuzz::sim_folder();
    const std::string text = vek2fuzz::input_text(data, size);
    if (text.find('\0') != std::string::npos) return 0;  // no argument holds a NUL
    std::vector<std::string> args = {"vek2sim"};
    for (const std::string& line : vek2sim::split_lines(text)) args.push_back(line);
    if (args.size() > 16 || left_out(args)) return 0;
    if (args.size() > 1 && (args[1] == "run" || args[1] == "inspect")) {
        args.push_back("--root");
        args.push_back(folder);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = vek2sim::main_command(static_cast<int>(args.size()), argv.data());
    if (!platform::set_working_folder(folder)) std::abort();
    if (status < 0 || status > 2) {
        std::fprintf(stderr, "command_line_fuzz: exit status %d\n", status);
        std::abort();
    }
    return 0;
}
