// The command line of vek2sim. The app room's chief header: app/ holds the front ends (run,
// inspect, serve and the session they open) and may include every room of sim/ below it.
//
//
//   vek2sim run [SCENARIO] [--root DIR] [--script FILE] [--dt SECONDS] [--save FILE] [--no-sound]
//               [--telemetry FILE [--every SECONDS]] [--threads N]
//   vek2sim inspect CLASS [--root DIR]
//
// Exit status: 0 done; 1 an expectation of the script failed or one of its commands could not be
// carried out when it ran; 2 bad input (found before the first step) or an output file that
// cannot be written.
#pragma once

#include <string>

namespace vek2sim {

/// Runs the command line; returns the exit status.
int main_command(int argc, char** argv);

}  // namespace vek2sim
