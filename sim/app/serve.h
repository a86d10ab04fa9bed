// vek2sim serve: flies a scenario at real time (or faster or slower) and serves it to a browser.
//
//   vek2sim serve [SCENARIO] [--root DIR] [--port N] [--speed X] [--listen ADDR]
//   VEK2SIM_KEY=KEY in the environment: the access key (below)
//
// One thread steps the world; the HTTP server's threads never touch it. They hand the person's
// inputs to the world through a queue that the world thread takes between steps, and the live
// stream reads a snapshot of the world that the world thread makes between steps.
//
// What it serves, on 127.0.0.1 unless --listen names another address:
//   GET  /...      the files of ROOT/web (a path ending in "/" names its index.html); no path
//                  leaves the folder: "..", ".", empty and hidden components and links that
//                  lead out of it are refused
//   GET  /stream   server-sent events, one `data:` line of JSON a frame: time, pause, focus,
//                  HUD line, debug line, open input box, and for every vessel its pose, flight
//                  figures, thruster levels and the transform of every mesh group its
//                  animations move
//   GET  /state    the latest of those frames, once
//   POST /input    one JSON object a request (Content-Type: application/json):
//                  {"command": "key", "key": "G", "shift": false, "ctrl": false}
//                  {"command": "focus", "vessel": NAME}
//                  {"command": "type", "text": TEXT}     {"command": "cancel"}
//                  {"command": "thrust", "vessel": NAME, "group": GROUP, "level": 0 to 1}
//                  {"command": "control", "vessel": NAME, "surface": SURFACE, "level": -1 to 1}
//                  {"command": "save", "file": NAME}     into ROOT/saves, ".scn" added;
//                  the answer names the file within that folder
//                  {"command": "pause", "paused": true or false}
//                  The script commands of the same names check and carry them out. A message
//                  that is not one of these gets 400 and changes nothing; `type` or `cancel`
//                  without an open input box gets 409.
// A request whose Host is not the address it came in on (or localhost on a loopback address,
// or this machine's name beyond loopback), or whose Origin is another, gets 403. On an address
// beyond loopback, or when VEK2SIM_KEY is set, every request must carry the access key (drawn
// at random unless VEK2SIM_KEY gives it), else 401: the one address printed at start holds it
// (?key=), and sets a cookie that the page's later requests carry. Every connection passes the
// gate (serve/gate.h), which bounds its request's size and time and the connections open.
// SIGINT and SIGTERM close the streams and end the process with status 0 within a second; a
// port that is taken ends it with status 2 and one message.
#pragma once

#include <string>

namespace vek2sim {

/// The help text of "serve"; %s is the default simulator folder.
extern const char* const SERVE_HELP;

/// Runs "vek2sim serve ..." (`argv[1]` is "serve") with `default_root` as the simulator folder
/// when none is given; returns the exit status: 0 stopped by a signal, 2 bad input or a port
/// that cannot be listened on.
int serve(int argc, char** argv, const std::string& default_root);

}  // namespace vek2sim
