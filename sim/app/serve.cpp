#include "sim/app/serve.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "host/platform/platform.h"
#include "sim/core/animation_eval.h"
#include "sim/core/constants.h"
#include "sim/core/flight_figures.h"
#include "sim/core/physics.h"
#include "sim/formats/scenario.h"
#include "sim/formats/script.h"
#include "sim/core/text.h"
#include "sim/core/world.h"
#include "sim/formats/bodies_table.h"
#include "sim/formats/class_config.h"

namespace vek2sim {

const char* const SERVE_HELP =
    "usage: vek2sim serve [SCENARIO] [--root DIR] [--port N] [--speed X] [--listen ADDR]\n"
    "\n"
    "Flies a scenario at real time and serves it to a browser: the page from ROOT/web, a live\n"
    "stream of every vessel (GET /stream) and the person's input (POST /input). The flight log\n"
    "goes to standard output as with run; Ctrl-C stops.\n"
    "\n"
    "  SCENARIO       a scenario file; a bare name is looked up in ROOT/scenarios/ with .scn\n"
    "                 added. Without one, the demo scenario (without its script).\n"
    "  --root DIR     the simulator folder (default: %s)\n"
    "  --port N       the TCP port, 0 for any free one (default 8765); the address is printed\n"
    "  --speed X      simulation seconds per second of real time, 0.001 to 1000 (default 1)\n"
    "  --listen ADDR  a numeric address to listen on in place of 127.0.0.1 (loopback): only\n"
    "                 then can another machine reach it\n"
    "\n"
    "Exit status: 0 stopped by Ctrl-C or SIGTERM, 2 bad input or a port that is taken (one\n"
    "message on standard error).\n";

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int DEFAULT_PORT = 8765;
/// The range of --speed: at the slowest a step every 50 s of real time, at the fastest 20,000
/// steps a second.
constexpr double MIN_SPEED = 0.001, MAX_SPEED = 1000;
/// The sound add-on that the simulator offers its vessels, as `run` loads it.
constexpr const char* SOUND_ADDON = "modules\\OrbiterSound.dll";
/// The folder of the simulator root whose files are served.
constexpr const char* WEB_FOLDER = "web";
/// The longest input message, bytes; a longer one gets 413 unread.
constexpr size_t MAX_MESSAGE_BYTES = 4096;
/// The longest word or text in a message, bytes.
constexpr size_t MAX_FIELD_BYTES = 255;
/// The largest file served, bytes.
constexpr size_t MAX_FILE_BYTES = size_t{64} << 20;
/// Streams open at once: each holds one of the server's threads for as long as it is open.
constexpr int MAX_STREAMS = 6;
/// The server's threads: the streams, and the requests of the page and its inputs beside them.
constexpr size_t SERVER_THREADS = 12;
/// Snapshots are made at most this often, so a fast run does not flood the streams.
constexpr auto SNAPSHOT_EVERY = std::chrono::milliseconds(50);
/// How long an input waits for the world thread before it is given up (and not carried out).
constexpr auto INPUT_TIMEOUT = std::chrono::seconds(10);

int bad_input(const std::string& message) {
    std::fflush(stdout);  // the flight log's lines so far come first where both streams meet
    std::fprintf(stderr, "vek2sim: %s\n", message.c_str());
    return 2;
}

// --- The command line ---------------------------------------------------------------------------

struct ServeArgs {
    std::string scenario;
    std::string root;  // empty: the default folder
    int port = DEFAULT_PORT;
    double speed = 1;
    std::string listen = "127.0.0.1";
};

bool parse_serve_args(int argc, char** argv, ServeArgs& a, std::string& error) {
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string text;
        auto value = [&](std::string& out) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (arg == "--root") {
            if (!value(a.root)) return false;
        } else if (arg == "--port") {
            long port = -1;
            if (!value(text)) return false;
            if (!parse_int(text, port) || port < 0 || port > 65535) {
                error = "--port \"" + text + "\" is not a port number from 0 to 65535";
                return false;
            }
            a.port = static_cast<int>(port);
        } else if (arg == "--speed") {
            if (!value(text)) return false;
            if (!parse_double(text, a.speed) || !(a.speed >= MIN_SPEED) || a.speed > MAX_SPEED) {
                error = "--speed \"" + text + "\" is not a speed from 0.001 to 1000";
                return false;
            }
        } else if (arg == "--listen") {
            if (!value(a.listen)) return false;
            unsigned char address[sizeof(in6_addr)];
            if (inet_pton(AF_INET, a.listen.c_str(), address) != 1 &&
                inet_pton(AF_INET6, a.listen.c_str(), address) != 1) {
                error = "--listen \"" + a.listen + "\" is not a numeric IPv4 or IPv6 address";
                return false;
            }
        } else if (!take_scenario_arg(arg, a.scenario, error)) {
            return false;
        }
    }
    return true;
}

// "127.0.0.1:8765", "[::1]:8765": an address and port as a URL writes them.
std::string host_port(const std::string& address, int port) {
    const bool v6 = address.find(':') != std::string::npos;
    return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

bool is_loopback(const std::string& address) {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        // An IPv4 loopback address seen through an IPv6 socket.
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

// --- Input messages -----------------------------------------------------------------------------

/// What an input message asks for, read and checked on the server's thread; the world thread
/// only carries it out.
struct Input {
    bool pause = false;  ///< a pause message: `paused` is what it asks for
    bool paused = false;
    ScriptCommand command;  ///< the script command otherwise
};

/// What the answer to an input is.
struct Reply {
    int status = 200;
    std::string body;
};

Reply error_reply(int status, const std::string& message) {
    return {status, json{{"error", message}}.dump(-1, ' ', false, json::error_handler_t::replace)};
}

// How a field of a message becomes a word of its script command.
enum class FieldKind {
    WORD,    // a string of one word
    TEXT,    // a string, the command's free text
    NUMBER,  // a number, written as a word
    FLAG,    // true puts the field's name in as a word; false leaves it out
};

struct MessageField {
    const char* name;
    FieldKind kind;
    bool required;
};

// The messages that are script commands, and their fields in the order of the command's words.
struct MessageRow {
    const char* command;
    std::vector<MessageField> fields;
};

const std::vector<MessageRow>& message_rows() {
    using K = FieldKind;
    static const std::vector<MessageRow> ROWS = {
        {"key", {{"key", K::WORD, true}, {"shift", K::FLAG, false}, {"ctrl", K::FLAG, false}}},
        {"focus", {{"vessel", K::WORD, true}}},
        {"type", {{"text", K::TEXT, true}}},
        {"cancel", {}},
        {"thrust",
         {{"vessel", K::WORD, true}, {"group", K::WORD, true}, {"level", K::NUMBER, true}}},
        {"control",
         {{"vessel", K::WORD, true}, {"surface", K::WORD, true}, {"level", K::NUMBER, true}}},
        {"save", {{"file", K::WORD, true}}},
    };
    return ROWS;
}

const CommandRow* script_row(const std::string& name) {
    const std::optional<CommandId> id = script_command_id(name);
    return id ? &script_command(*id) : nullptr;
}

// A string that can go into a command: no control characters (a line end in a crew name would
// end its line in a saved scenario), not too long.
bool check_string(const std::string& field, const std::string& s, bool one_word,
                  std::string& error) {
    if (s.size() > MAX_FIELD_BYTES) {
        error = "\"" + field + "\" is longer than " + std::to_string(MAX_FIELD_BYTES) + " bytes";
        return false;
    }
    for (unsigned char ch : s) {
        if (ch < 0x20 || ch == 0x7f) {
            error = "\"" + field + "\" holds a control character";
            return false;
        }
        if (one_word && ch == ' ') {
            error = "\"" + field + "\" is not one word";
            return false;
        }
    }
    if (one_word && s.empty()) {
        error = "\"" + field + "\" is empty";
        return false;
    }
    return true;
}

// A file name to save under: letters, digits, "-", "_" and ".", not starting with ".".
bool check_save_name(const std::string& name, std::string& error) {
    bool ok = !name.empty() && name.size() <= 64 && name[0] != '.';
    for (char ch : name)
        ok = ok && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                    (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' || ch == '.');
    if (!ok) error = "\"file\" is not a file name of up to 64 letters, digits, '-', '_' and '.'";
    return ok;
}

// Reads an input message into `in`; false with what is wrong in `error`.
bool read_input(const std::string& body, Input& in, std::string& error) {
    const json j = json::parse(body, nullptr, false);
    if (j.is_discarded()) {
        error = "the message is not JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "the message is not a JSON object";
        return false;
    }
    const auto command = j.find("command");
    if (command == j.end() || !command->is_string()) {
        error = "the message has no \"command\" string";
        return false;
    }
    const std::string name = command->get<std::string>();
    if (name == "pause") {
        const auto paused = j.find("paused");
        if (j.size() != 2 || paused == j.end() || !paused->is_boolean()) {
            error = "\"pause\" takes \"paused\": true or false, and nothing else";
            return false;
        }
        in.pause = true;
        in.paused = paused->get<bool>();
        return true;
    }
    const MessageRow* message = nullptr;
    for (const MessageRow& row : message_rows())
        if (name == row.command) message = &row;
    if (!message) {
        std::string names;
        for (const MessageRow& row : message_rows()) names += std::string(row.command) + ", ";
        error = "unknown command \"" + name + "\" (" + names + "pause)";
        return false;
    }
    for (const auto& item : j.items()) {
        const bool known = item.key() == "command" ||
                           std::any_of(message->fields.begin(), message->fields.end(),
                                       [&](const MessageField& f) { return item.key() == f.name; });
        if (!known) {
            error = "\"" + name + "\" has no field \"" + item.key() + "\"";
            return false;
        }
    }
    std::vector<std::string> words;
    std::string rest;
    for (const MessageField& f : message->fields) {
        const auto value = j.find(f.name);
        if (value == j.end()) {
            if (f.required) {
                error = "\"" + name + "\" needs \"" + f.name + "\"";
                return false;
            }
            continue;
        }
        switch (f.kind) {
            case FieldKind::WORD:
            case FieldKind::TEXT: {
                if (!value->is_string()) {
                    error = "\"" + std::string(f.name) + "\" is not a string";
                    return false;
                }
                const std::string s = value->get<std::string>();
                if (!check_string(f.name, s, f.kind == FieldKind::WORD, error)) return false;
                if (f.kind == FieldKind::WORD) {
                    words.push_back(s);
                } else {
                    rest = trim(s);
                    for (const std::string& w : split_words(rest)) words.push_back(w);
                }
                break;
            }
            case FieldKind::NUMBER:
                if (!value->is_number()) {
                    error = "\"" + std::string(f.name) + "\" is not a number";
                    return false;
                }
                words.push_back(format("%.17g", value->get<double>()));
                break;
            case FieldKind::FLAG:
                if (!value->is_boolean()) {
                    error = "\"" + std::string(f.name) + "\" is not true or false";
                    return false;
                }
                if (value->get<bool>()) words.push_back(f.name);
                break;
        }
    }
    if (script_command_id(name) == CommandId::SAVE) {
        if (!check_save_name(words[0], error)) return false;
        const bool scn =
            words[0].size() > 4 && iequals(words[0].substr(words[0].size() - 4), ".scn");
        words[0] = "scenarios/" + words[0] + (scn ? "" : ".scn");
    }
    // The script command's own reading checks the rest: key names, groups, ranges.
    in.command.row = script_row(name);
    if (!in.command.row) {
        error = "\"" + name + "\" is not a script command";
        return false;
    }
    Error wrong;
    if (!in.command.row->parse(words, rest, in.command, wrong)) {
        error = wrong.message;
        return false;
    }
    return true;
}

// --- Between the world thread and the server's threads -------------------------------------------

/// An input on its way to the world thread and its answer on the way back.
struct Pending {
    Input input;
    bool done = false;
    Reply reply;
};

/// What the world thread and the server's threads share, each access under one mutex.
class Hub {
public:
    // The world thread's side.

    /// Makes `frame` the latest snapshot and wakes the streams.
    void publish(std::string frame) {
        std::lock_guard<std::mutex> lock(mutex_);
        snapshot_ = std::move(frame);
        ++serial_;
        snapshot_changed_.notify_all();
    }
    /// Takes the inputs that have come in, in their order.
    std::deque<std::shared_ptr<Pending>> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(queue_, {});
    }
    /// Answers a taken input.
    void answer(Pending& p, Reply reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        p.reply = std::move(reply);
        p.done = true;
        answered_.notify_all();
    }
    /// Waits until `until` or until an input comes in.
    void wait_for_input(Clock::time_point until) {
        std::unique_lock<std::mutex> lock(mutex_);
        input_came_.wait_until(lock, until, [&] { return !queue_.empty() || stopping_; });
    }
    /// Stops: the streams end, inputs not yet taken are answered 503 and no more are taken.
    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (auto& p : queue_) {
            p->reply = error_reply(503, "the simulator is stopping");
            p->done = true;
        }
        queue_.clear();
        snapshot_changed_.notify_all();
        answered_.notify_all();
        input_came_.notify_all();
    }

    // The server threads' side.

    /// Hands an input to the world thread and waits for its answer. An input that the world
    /// thread has not taken in time is withdrawn, so it is either carried out and answered or
    /// not carried out at all.
    Reply submit(Input input) {
        auto p = std::make_shared<Pending>();
        p->input = std::move(input);
        std::unique_lock<std::mutex> lock(mutex_);
        if (stopping_) return error_reply(503, "the simulator is stopping");
        queue_.push_back(p);
        input_came_.notify_all();
        if (!answered_.wait_for(lock, INPUT_TIMEOUT, [&] { return p->done; })) {
            auto it = std::find(queue_.begin(), queue_.end(), p);
            if (it != queue_.end()) {
                queue_.erase(it);
                return error_reply(503, "the simulator did not take the input in time");
            }
            // Taken: the world thread answers it before it takes anything else.
            answered_.wait(lock, [&] { return p->done; });
        }
        return p->reply;
    }
    /// The latest snapshot.
    std::string latest() {
        std::lock_guard<std::mutex> lock(mutex_);
        return snapshot_;
    }
    /// Opens a stream; false when the simulator stops or too many are open.
    bool open_stream() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || streams_ >= MAX_STREAMS) return false;
        ++streams_;
        return true;
    }
    void close_stream() {
        std::lock_guard<std::mutex> lock(mutex_);
        --streams_;
    }
    /// Waits up to a second for a snapshot newer than the one numbered `seen`: true with it in
    /// `frame` (and `seen` moved on), true with `frame` empty when none came, false when the
    /// simulator stops.
    bool next_snapshot(std::uint64_t& seen, std::string& frame) {
        std::unique_lock<std::mutex> lock(mutex_);
        snapshot_changed_.wait_for(lock, std::chrono::seconds(1),
                                   [&] { return stopping_ || serial_ != seen; });
        if (stopping_) return false;
        frame.clear();
        if (serial_ != seen) {
            frame = snapshot_;
            seen = serial_;
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable snapshot_changed_, input_came_, answered_;
    std::string snapshot_ = "{}";
    std::uint64_t serial_ = 0;
    bool stopping_ = false;
    int streams_ = 0;
    std::deque<std::shared_ptr<Pending>> queue_;
};

// --- The world's side ---------------------------------------------------------------------------

json vector_json(const VECTOR3& v) {
    return json::array({v.x, v.y, v.z});
}

// A matrix as its nine elements, row by row.
json matrix_json(const MATRIX3& m) {
    return json::array({m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33});
}

// One frame of the stream: the world as it stands between two steps.
std::string snapshot(World& world, bool paused, double speed) {
    json vessels = json::array();
    for (const auto& owned : world.vessels()) {
        Vessel& v = *owned;
        if (v.deleted) continue;
        const FlightFigures f = flight_figures(v);
        json meshes = json::array();
        for (const MeshEntry& m : v.def.meshes)
            meshes.push_back({{"name", m.mesh ? json(m.mesh->name) : json(nullptr)},
                              {"offset", vector_json(m.offset)},
                              {"visibility", m.visibility}});
        json groups = json::array();
        for (const auto& [which, a] : group_transforms(v.def))
            groups.push_back(
                {{"mesh", which.first},
                 {"group", which.second == WHOLE_MESH ? json(nullptr) : json(which.second)},
                 {"R", matrix_json(a.R)},
                 {"t", vector_json(a.t)}});
        json thrusters = json::array();
        for (const double level : v.def.thruster_levels) thrusters.push_back(level);
        // Where each exhaust stream leaves and which way its thruster pushes (vessel frame), so
        // a page can draw its flame along -dir, as long as its thruster's level.
        json exhausts = json::array();
        for (const ExhaustStream& e : v.def.streams) {
            const bool known =
                e.thruster >= 0 && e.thruster < static_cast<int>(v.def.thrusters.size());
            exhausts.push_back(
                {{"thruster", known ? json(e.thruster) : json(nullptr)},
                 {"pos", vector_json(e.pos)},
                 {"dir", known ? vector_json(v.def.thrusters[static_cast<size_t>(e.thruster)].dir)
                               : json(nullptr)}});
        }
        json animations = json::array();
        for (const Animation& a : v.def.animations) animations.push_back(a.state);
        json figures = json::object();
        int count = 0;
        const FigureField* fields = figure_fields(count);
        for (int i = 0; i < count; ++i) figures[fields[i].name] = f.*fields[i].value;
        vessels.push_back({{"name", v.name},
                           {"class", v.vclass ? json(v.vclass->name) : json(nullptr)},
                           {"body", v.body ? json(v.body->name) : json(nullptr)},
                           {"body_radius", v.body ? v.body->radius : 0.0},
                           {"status", status_name(f.status)},
                           {"pos", vector_json(relative_position(v))},
                           {"vel", vector_json(relative_velocity(v))},
                           {"rot", matrix_json(global_rotation(v))},
                           {"figures", figures},
                           {"meshes", meshes},
                           {"thrusters", thrusters},
                           {"exhausts", exhausts},
                           {"animations", animations},
                           {"groups", groups}});
    }
    const InputBox& box = world.display().input_box;
    json input_box = nullptr;
    if (box.open)
        input_box = {{"vessel", box.vessel}, {"title", box.title}, {"initial", box.initial}};
    const char* debug = world.display().debug;
    json frame = {{"t", world.time().simt},
                  {"paused", paused},
                  {"speed", speed},
                  {"focus", world.focus() ? json(world.focus()->name) : json(nullptr)},
                  {"hud", world.display().hud_text},
                  {"debug", std::string(debug, strnlen(debug, 256))},
                  {"inputbox", input_box},
                  {"vessels", vessels}};
    // A module's text that is not UTF-8 is shown with replacement characters, not dropped.
    return frame.dump(-1, ' ', false, json::error_handler_t::replace);
}

/// Carries out inputs on the world thread, through the script's own commands.
class InputRunner {
public:
    InputRunner(World& world, const std::string& root) : world_(world) {
        script_.file = "input";
        settings_.start_folder = root;  // saves go under the root
    }

    bool paused() const { return paused_; }

    Reply run(const Input& in) {
        if (in.pause) {
            if (in.paused != paused_)
                world_.log().event(world_.time().simt, in.paused ? "paused" : "resumed", "");
            paused_ = in.paused;
            return {200, R"({"ok":true})"};
        }
        const ScriptCommand& c = in.command;
        const CommandId id = c.id();
        // Without a box the script reports and goes on; a person is told at once instead.
        if ((id == CommandId::TYPE || id == CommandId::CANCEL) && !world_.display().input_box.open)
            return error_reply(409, "no input box is open");
        // What cannot be done now (no such vessel, a file that cannot be written) is refused,
        // and the command has changed nothing.
        ScriptRun run{world_, script_, settings_, 0, {}};
        c.row->run(run, c);
        if (run.failures > 0) return error_reply(400, run.first.message);
        json ok = {{"ok", true}};
        if (id == CommandId::SAVE) ok["file"] = std::get<FileArgs>(c.args).file;
        return {200, ok.dump()};
    }

private:
    World& world_;
    Script script_;
    RunSettings settings_;
    bool paused_ = false;
};

// Set by SIGINT and SIGTERM; the world thread sees it between steps. The signal may arrive on
// any of the server's threads, so it is an atomic (lock-free, and so safe in a handler) rather
// than a sig_atomic_t, which is safe only on the thread it interrupts.
std::atomic<bool> stop_signal{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_stop_signal(int) {
    stop_signal = true;
}

/// The signals that stop the server, for as long as it runs; a second one ends the process
/// the ordinary way.
class StopSignals {
public:
    StopSignals() {
        stop_signal = false;
        struct sigaction sa = {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &sa, &old_int_);
        sigaction(SIGTERM, &sa, &old_term_);
        // A browser that goes away mid-write must not end the simulator.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &old_pipe_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGTERM, &old_term_, nullptr);
        sigaction(SIGPIPE, &old_pipe_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction old_int_ = {};
    struct sigaction old_term_ = {};
    struct sigaction old_pipe_ = {};
};

// Steps the world at `speed` times real time until a stop signal, carrying out the inputs
// between the steps and publishing a snapshot after them.
void fly(World& world, Hub& hub, InputRunner& inputs, double speed) {
    const double dt = DEFAULT_STEP;
    const auto wall_step =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt / speed));
    auto next_step = Clock::now();
    auto last_snapshot = Clock::now() - SNAPSHOT_EVERY;
    bool changed = true;
    while (!stop_signal) {
        // The inputs are answered once the snapshot shows what they did, so that a person (or
        // a test) who has the answer finds the change in the stream and in /state.
        std::vector<std::pair<std::shared_ptr<Pending>, Reply>> answers;
        for (std::shared_ptr<Pending>& p : hub.take()) {
            Reply reply = inputs.run(p->input);
            answers.emplace_back(std::move(p), std::move(reply));
        }
        // What the inputs logged is seen now, also while the world is paused and takes no step.
        if (!answers.empty()) world.log().flush();
        if (!answers.empty()) {
            hub.publish(snapshot(world, inputs.paused(), speed));
            for (auto& [p, reply] : answers) hub.answer(*p, std::move(reply));
        }
        auto now = Clock::now();
        // A slow step lets the run fall behind; it catches up by at most half a second.
        if (now - next_step > std::chrono::milliseconds(500)) next_step = now;
        for (int steps = 0; !inputs.paused() && now >= next_step && steps < 100; ++steps) {
            world.step(dt);
            next_step += wall_step;
            changed = true;
            now = Clock::now();
        }
        if (inputs.paused()) next_step = now;
        // Steps are shown at most every SNAPSHOT_EVERY.
        if (changed && now - last_snapshot >= SNAPSHOT_EVERY) {
            hub.publish(snapshot(world, inputs.paused(), speed));
            last_snapshot = now;
            changed = false;
        }
        auto wake = now + SNAPSHOT_EVERY;
        if (!inputs.paused() && next_step < wake) wake = next_step;
        hub.wait_for_input(wake);
    }
}

// --- The server's side --------------------------------------------------------------------------

const char* content_type(const std::string& path) {
    struct Type {
        const char* extension;
        const char* type;
    };
    static const Type TYPES[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".gltf", "model/gltf+json"},
        {".glb", "model/gltf-binary"},
        {".bin", "application/octet-stream"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".map", "application/json"},
        {".wasm", "application/wasm"},
    };
    for (const Type& t : TYPES) {
        const size_t n = std::strlen(t.extension);
        if (path.size() >= n && iequals(path.substr(path.size() - n), t.extension)) return t.type;
    }
    return "application/octet-stream";
}

/// Where a request path leads in the web folder.
enum class WebPath { FILE, MISSING, REFUSED };

// The file of the web folder `folder` (a canonical path) that a decoded request path names.
// Components that are empty (an absolute path after the first slash), "." or ".." or hidden,
// and names with a backslash or a control character, are refused; so is a file that a link
// takes outside the folder.
WebPath web_file(const std::filesystem::path& folder, const std::string& request,
                 std::string& file) {
    if (request.empty() || request[0] != '/') return WebPath::REFUSED;
    std::string rest = request.substr(1);
    if (rest.empty() || rest.back() == '/') rest += "index.html";
    std::filesystem::path path = folder;
    size_t start = 0;
    while (true) {
        const size_t end = rest.find('/', start);
        const std::string part =
            rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part[0] == '.') return WebPath::REFUSED;
        for (unsigned char ch : part)
            if (ch < 0x20 || ch == 0x7f || ch == '\\') return WebPath::REFUSED;
        path /= part;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    if (ec) return WebPath::MISSING;
    const auto [left, right] =
        std::mismatch(folder.begin(), folder.end(), real.begin(), real.end());
    if (left != folder.end()) return WebPath::REFUSED;
    if (!std::filesystem::is_regular_file(real, ec)) return WebPath::MISSING;
    file = real.string();
    return WebPath::FILE;
}

void text_reply(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    // The message may quote a header, which need not be UTF-8.
    res.set_content(error_reply(status, message).body, "application/json");
}

// The checks every request passes before it is routed: a method the server has, the server's
// own Host, no other Origin and no other site.
bool allowed(const httplib::Request& req, httplib::Response& res) {
    if (req.method != "GET" && req.method != "HEAD" && req.method != "POST") {
        text_reply(res, 405, "only GET, HEAD and POST are served");
        return false;
    }
    // The Host must name the address that the request came in on (or localhost for a loopback
    // one): a page on another site that a DNS name leads here is refused.
    const std::string host = req.get_header_value("Host");
    std::string local = req.local_addr;
    // An IPv4 address that came in on an IPv6 socket (--listen ::) is named as IPv4.
    if (local.rfind("::ffff:", 0) == 0 && local.find('.') != std::string::npos)
        local = local.substr(7);
    std::vector<std::string> hosts = {host_port(local, req.local_port)};
    if (is_loopback(local)) hosts.push_back("localhost:" + std::to_string(req.local_port));
    if (req.local_port == 80) {
        const std::vector<std::string> with_port = hosts;
        for (const std::string& h : with_port) hosts.push_back(h.substr(0, h.rfind(':')));
    }
    if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) {
        text_reply(res, 403, "the request names another host: \"" + host + "\"");
        return false;
    }
    if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + host) {
        text_reply(res, 403, "requests from another origin are refused");
        return false;
    }
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    if (!site.empty() && site != "same-origin" && site != "none") {
        text_reply(res, 403, "requests from another site are refused");
        return false;
    }
    return true;
}

void set_routes(httplib::Server& server, const std::shared_ptr<Hub>& hub,
                const std::filesystem::path& web) {
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
        res.set_header("Cache-Control", "no-store");
        return allowed(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                 : httplib::Server::HandlerResponse::Handled;
    });
    server.Post("/input", [hub](const httplib::Request& req, httplib::Response& res) {
        // A form of another site cannot send JSON without asking first, and is not answered.
        const std::string type = req.get_header_value("Content-Type");
        if (type.rfind("application/json", 0) != 0) {
            text_reply(res, 415, "input messages are JSON (Content-Type: application/json)");
            return;
        }
        Input in;
        std::string error;
        const Reply reply =
            read_input(req.body, in, error) ? hub->submit(std::move(in)) : error_reply(400, error);
        res.status = reply.status;
        res.set_content(reply.body, "application/json");
    });
    server.Get("/state", [hub](const httplib::Request&, httplib::Response& res) {
        res.set_content(hub->latest(), "application/json");
    });
    server.Get("/stream", [hub](const httplib::Request&, httplib::Response& res) {
        if (!hub->open_stream()) {
            text_reply(res, 503, "no more streams can be opened");
            return;
        }
        auto seen = std::make_shared<std::uint64_t>(0);
        res.set_chunked_content_provider(
            "text/event-stream",
            [hub, seen](size_t, httplib::DataSink& sink) {
                std::string frame;
                if (!hub->next_snapshot(*seen, frame)) return false;
                // A comment line when nothing changed: a browser that has gone is noticed.
                const std::string text =
                    frame.empty() ? std::string(":\n\n") : "data: " + frame + "\n\n";
                return sink.write(text.data(), text.size());
            },
            [hub](bool) { hub->close_stream(); });
    });
    server.Get("/.*", [web](const httplib::Request& req, httplib::Response& res) {
        std::string file, data, reason;
        switch (web_file(web, req.path, file)) {
            case WebPath::REFUSED:
                return text_reply(res, 403, "only the files of the web folder are served");
            case WebPath::MISSING:
                return text_reply(res, 404, "no such file");
            case WebPath::FILE:
                break;
        }
        if (!platform::read_file(file.c_str(), data, MAX_FILE_BYTES, &reason))
            return text_reply(res, 404, "the file cannot be read");
        res.set_content(std::move(data), content_type(file));
    });
}

// Binds the server to the address and port; false with the one message to print.
bool bind_server(httplib::Server& server, const std::string& address, int& port,
                 std::string& error) {
    // The library's own socket options share a port with any other server that asks (they
    // set SO_REUSEPORT): a second simulator would bind beside the first and take half of its
    // requests. Only SO_REUSEADDR, so that a port just let go can be taken again at once.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    errno = 0;
    bool bound = false;
    if (port == 0) {
        const int got = server.bind_to_any_port(address);
        bound = got > 0;
        if (bound) port = got;
    } else {
        bound = server.bind_to_port(address, port);
    }
    if (bound) return true;
    const int why = errno;
    const std::string where = host_port(address, port);
    if (why == EADDRINUSE)
        error = "cannot listen on " + where + ": the port is taken";
    else if (why == EADDRNOTAVAIL)
        error = "cannot listen on " + where + ": the address is not one of this machine's";
    else
        error = "cannot listen on " + where +
                (why ? std::string(": ") + std::strerror(why) : std::string());
    return false;
}

}  // namespace

int serve(int argc, char** argv, const std::string& default_root) {
    ServeArgs args;
    std::string message;
    if (!parse_serve_args(argc, argv, args, message))
        return bad_input(message +
                         "\nusage: vek2sim serve [SCENARIO] [--root DIR] [--port N] [--speed X] "
                         "[--listen ADDR]");
    // From here a signal stops the server cleanly, even while the scenario is loading.
    const StopSignals signals;

    const std::string start = platform::working_folder();
    const std::string root =
        platform::absolute_path(args.root.empty() ? default_root : from_start(start, args.root));
    const std::string scenario_path = args.scenario.empty()
                                          ? root + "/scenarios/demo.scn"
                                          : scenario_file(root, start, args.scenario);
    Scenario scenario;
    Error error;
    if (!read_scenario(scenario_path, scenario, error)) return bad_input(error.text());
    std::error_code ec;
    const std::filesystem::path web =
        std::filesystem::canonical(std::filesystem::path(root) / WEB_FOLDER, ec);
    if (ec || !std::filesystem::is_directory(web, ec))
        return bad_input(root + "/" + WEB_FOLDER + ": no folder of pages to serve");

    // The port is taken before anything loads, so that a port in use is the one message.
    auto hub = std::make_shared<Hub>();
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(SERVER_THREADS); };
    server.set_payload_max_length(MAX_MESSAGE_BYTES);
    server.set_keep_alive_timeout(1);  // an idle browser connection does not hold up a stop
    server.set_read_timeout(3);
    set_routes(server, hub, web);
    int port = args.port;
    if (!bind_server(server, args.listen, port, message)) return bad_input(message);

    if (!platform::set_working_folder(root)) return bad_input(root + ": cannot enter the folder");
    std::vector<Body> bodies;
    if (!load_bodies(bodies, error)) return bad_input(error.text());
    platform::ModuleHandle sound = nullptr;
    std::string sound_warning;
    {
        std::string reason;
        sound = platform::load_module(SOUND_ADDON, &reason);
        if (!sound)
            sound_warning = "vek2sim: warning: no sound: " + platform::native_path(SOUND_ADDON) +
                            " does not load: " + reason + "\n";
    }
    int status = 0;
    {
        ClassRegistry classes;
        FlightLog log(stdout);
        World world(log, classes, bodies);
        Error error;
        if (!load_scenario(world, scenario, error)) {
            status = bad_input(error.text());
        } else {
            log.flush();  // the scenario's lines before the messages, where both streams meet
            std::fputs(sound_warning.c_str(), stderr);
            InputRunner inputs(world, root);
            hub->publish(snapshot(world, false, args.speed));
            std::thread listener([&server] { server.listen_after_bind(); });
            std::fprintf(stderr, "vek2sim: serving http://%s/ (Ctrl-C stops)\n",
                         host_port(args.listen, port).c_str());
            std::fflush(stderr);
            fly(world, *hub, inputs, args.speed);
            // The streams end, the inputs still queued are refused, then the server's threads.
            hub->stop();
            server.stop();
            listener.join();
        }
    }
    if (sound) platform::unload_module(sound);
    return status;
}

}  // namespace vek2sim
