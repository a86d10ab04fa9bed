// vek2sim serve, end to end: a server started on a free port in a copy of the simulator folder,
// talked to with httplib's client and stopped by a signal at the end of every test.
#include <gtest/gtest.h>

#ifdef _WIN32

#include "sim_run.h"

// The Windows build has no HTTP server: serve says so, once, as bad input.
TEST(Serve, IsNotAvailableInTheWindowsBuild) {
    const vek2test::SimFolder folder;
    const vek2test::RunResult r = folder.run("serve --root root --port 0");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vek2sim: serve is not available in this build\n");
}

#else

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim_run.h"

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// `n` in hexadecimal, as a chunk's size is written.
std::string format_hex(size_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", n);
    return text;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// A vek2sim child process, its standard output and error going to files of the folder. It
/// never outlives the test: a server still running at the end is killed.
class Child {
public:
    /// `env`: NAME=VALUE settings added to the test's own environment.
    Child(const std::string& folder, const std::vector<std::string>& args, const std::string& name,
          const std::vector<std::string>& env = {})
        : out_(folder + "/" + name + ".out"), err_(folder + "/" + name + ".err") {
        pid_ = fork();
        if (pid_ == 0) {
            for (const std::string& e : env) {
                const size_t eq = e.find('=');
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
            const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int none = open("/dev/null", O_RDONLY);
            dup2(none, 0);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv = {const_cast<char*>(VEK2SIM_PATH)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(VEK2SIM_PATH, argv.data());
            _exit(127);
        }
    }
    ~Child() {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool running() const { return pid_ > 0 && !exited_; }
    pid_t pid() const { return pid_; }
    std::string out() const { return read_text(out_); }
    std::string err() const { return read_text(err_); }

    /// Waits up to `limit` for the process to end: its exit status, or -1 (killed by a signal
    /// or still running; a running one is killed).
    int wait(std::chrono::milliseconds limit) {
        if (exited_) return status_;
        const auto end = Clock::now() + limit;
        int raw = 0;
        while (Clock::now() < end) {
            if (waitpid(pid_, &raw, WNOHANG) == pid_) {
                exited_ = true;
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                return status_;
            }
            std::this_thread::sleep_for(10ms);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        exited_ = true;
        return status_ = -1;
    }
    /// Sends a signal and waits for the exit status.
    int stop(int sig = SIGTERM) {
        if (running()) kill(pid_, sig);
        return wait(15s);
    }

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

/// A server in a copy of the simulator folder, started on a port that the system chose.
class ServeTest : public ::testing::Test {
protected:
    /// Starts `vek2sim serve --root root --port 0 ARGS` (with `env` added to its environment)
    /// and reads the address it printed: its host, port and key.
    void start(const std::vector<std::string>& args = {},
               const std::vector<std::string>& env = {}) {
        std::vector<std::string> all = {"serve", "--root", "root", "--port", "0"};
        all.insert(all.end(), args.begin(), args.end());
        // Files of their own for each server, so that an earlier one's address is never read.
        server_ =
            std::make_unique<Child>(folder_.path(), all, "serve" + std::to_string(++started_), env);
        const std::string marker = "serving http://";
        const auto end = Clock::now() + 30s;
        while (Clock::now() < end && server_->running()) {
            const std::string err = server_->err();
            const size_t at = err.find(marker);
            const size_t line_end = err.find('\n', at);
            if (at != std::string::npos && line_end != std::string::npos) {
                // http://HOST:PORT/[?key=KEY] (Ctrl-C stops)
                const size_t from = at + marker.size();
                const std::string url = err.substr(from, err.find(' ', from) - from);
                const size_t slash = url.find('/'), colon = url.rfind(':', slash);
                printed_host_ = url.substr(0, colon);
                port_ = std::atoi(url.c_str() + colon + 1);
                const size_t key = url.find("?key=");
                key_ = key == std::string::npos ? "" : url.substr(key + 5);
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_GT(port_, 0) << "the server printed no address: " << server_->err();
    }

    /// The server's peak resident memory so far (VmHWM), KiB.
    long peak_kib() const {
        std::ifstream status("/proc/" + std::to_string(server_->pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
        return -1;
    }

    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(10, 0);
        return c;
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    /// Posts an input message; the response's status, 0 without one.
    int post(const std::string& body, std::string* answer = nullptr,
             const std::string& type = "application/json") const {
        auto r = client().Post("/input", body, type.c_str());
        if (answer && r) *answer = r->body;
        return r ? r->status : 0;
    }
    int post(const json& message, std::string* answer = nullptr) const {
        return post(message.dump(), answer);
    }

    json state() const {
        auto r = client().Get("/state");
        return r && r->status == 200 ? json::parse(r->body) : json();
    }

    /// Polls the state until `holds` is true of it or `limit` has passed; the last state.
    json wait_for(const std::function<bool(const json&)>& holds,
                  std::chrono::milliseconds limit = 10s) const {
        const auto end = Clock::now() + limit;
        json s = state();
        while (!holds(s) && Clock::now() < end) {
            std::this_thread::sleep_for(50ms);
            s = state();
        }
        return s;
    }

    /// The flight log's lines whose event (the second word) is one of `events`.
    std::vector<std::string> log_events(const std::vector<std::string>& events) const {
        std::vector<std::string> found;
        std::istringstream log(server_->out());
        for (std::string line; std::getline(log, line);) {
            std::istringstream words(line);
            std::string time, event;
            words >> time >> event;
            if (std::find(events.begin(), events.end(), event) != events.end())
                found.push_back(line);
        }
        return found;
    }

    void TearDown() override {
        if (server_ && server_->running()) {
            EXPECT_EQ(server_->stop(), 0) << server_->err();
        }
    }

    vek2test::SimFolder folder_;
    std::unique_ptr<Child> server_;
    int port_ = 0;
    std::string printed_host_, key_;
    int started_ = 0;
};

TEST_F(ServeTest, ServesThePageAndNothingOutsideItsFolder) {
    // A secret beside the web folder, and links in it that lead out.
    const std::string root = folder_.root();
    std::ofstream(root + "/secret.txt") << "SECRET";
    std::filesystem::create_symlink(root + "/secret.txt", root + "/web/leak.txt");
    std::filesystem::create_directory_symlink(root + "/config", root + "/web/config");
    std::filesystem::create_directory(root + "/web/sub");
    std::ofstream(root + "/web/sub/page.txt") << "inside";
    start();

    auto page = client().Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<title>VEK2"), std::string::npos);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    auto inside = client().Get("/sub/page.txt");
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->status, 200);
    EXPECT_EQ(inside->body, "inside");

    struct Case {
        std::string path;
        int status;
    };
    const Case refused[] = {
        {"/../secret.txt", 403},
        {"/%2e%2e/secret.txt", 403},
        {"/%2E%2E%2Fsecret.txt", 403},
        {"/sub/../../secret.txt", 403},
        {"/./index.html", 403},
        {"//etc/passwd", 403},
        {"/" + root + "/secret.txt", 403},  // an absolute path after the slash
        {"/..%5csecret.txt", 403},
        {"/leak.txt", 403},
        {"/config/bodies.cfg", 403},
        {"/.hidden", 403},
        {"/no-such-file.html", 404},
    };
    for (const Case& c : refused) {
        auto r = client().Get(c.path.c_str());
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, c.status) << c.path;
        EXPECT_EQ(r->body.find("SECRET"), std::string::npos) << c.path;
        EXPECT_EQ(r->body.find("Moon"), std::string::npos) << c.path;  // bodies.cfg
    }
}

TEST_F(ServeTest, RefusesAnotherOriginOrHost) {
    start();
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    };
    const std::string own = "http://" + host();
    const Case cases[] = {
        {"no origin", {}, 200},
        {"its own origin", {{"Origin", own}}, 200},
        {"localhost", {{"Host", "localhost:" + std::to_string(port_)}}, 200},
        {"another origin", {{"Origin", "http://evil.example"}}, 403},
        {"its address on another port", {{"Origin", "http://127.0.0.1:1"}}, 403},
        {"an opaque origin", {{"Origin", "null"}}, 403},
        {"another host (a DNS name rebound here)",
         {{"Host", "evil.example:" + std::to_string(port_)}},
         403},
        {"another site", {{"Sec-Fetch-Site", "cross-site"}}, 403},
        {"a host that is not UTF-8", {{"Host", "\xff"}}, 403},  // quoted in the answer
    };
    for (const Case& c : cases) {
        auto r = client().Get("/", c.headers);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
    }
    // An input from another origin is refused before it is read: the gear stays up.
    auto r = client().Post("/input", {{"Origin", "http://evil.example"}},
                           R"({"command":"key","key":"G"})", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    // A form of another site can post only plain text, which is not an input message.
    EXPECT_EQ(post(R"({"command":"key","key":"G"})", nullptr, "text/plain"), 415);
    EXPECT_EQ(server_->stop(), 0);
    EXPECT_EQ(log_events({"key"}), std::vector<std::string>{});
}

TEST_F(ServeTest, AMalformedMessageGets400AndChangesNothing) {
    start();
    const std::string too_long(300, 'x');
    const char* malformed[] = {
        "not json",
        "[]",
        "{}",
        R"({"command":7})",
        R"({"command":"fly"})",
        R"({"command":"step"})",  // a script command that a person does not send
        R"({"command":"key"})",
        R"({"command":"key","key":"G ctrl"})",
        R"({"command":"key","key":"F1"})",
        R"({"command":"key","key":"G","shift":"yes"})",
        R"({"command":"key","key":"G","alt":true})",
        R"({"command":"thrust","vessel":"VEK2-1","group":"hover","level":1.5})",
        R"({"command":"thrust","vessel":"VEK2-1","group":"hover","level":"0.5"})",
        R"({"command":"thrust","vessel":"VEK2-1","group":"warp","level":0.5})",
        R"({"command":"thrust","vessel":"nobody","group":"hover","level":0.5})",
        R"({"command":"control","vessel":"VEK2-1","surface":"elevator","level":-2})",
        R"({"command":"focus","vessel":"nobody"})",
        R"({"command":"type","text":"Cyd\nRo"})",
        R"({"command":"save","file":"../escaped"})",
        R"({"command":"save","file":"/tmp/escaped"})",
        R"({"command":"save","file":".hidden"})",
        R"({"command":"pause","paused":1})",
        R"({"command":"pause"})",
    };
    std::vector<std::string> bodies(std::begin(malformed), std::end(malformed));
    bodies.push_back(json{{"command", "focus"}, {"vessel", too_long}}.dump());
    bodies.push_back("{\"command\":\"type\",\"text\":\"\xff\"}");  // not UTF-8
    for (const std::string& body : bodies) {
        std::string answer;
        EXPECT_EQ(post(body, &answer), 400) << body;
        EXPECT_TRUE(json::parse(answer, nullptr, false).contains("error"))
            << body << ": " << answer;
    }
    // Answering or cancelling a box that is not open is refused too.
    EXPECT_EQ(post(json{{"command", "type"}, {"text", "Cyd Ro"}}), 409);
    EXPECT_EQ(post(json{{"command", "cancel"}}), 409);
    EXPECT_EQ(post(std::string(5000, ' ')), 413);

    const json s = state();
    ASSERT_FALSE(s.is_null());
    EXPECT_FALSE(s["paused"].get<bool>());
    EXPECT_EQ(s["focus"], "VEK2-1");
    for (const json& v : s["vessels"])
        for (const json& level : v["thrusters"]) EXPECT_EQ(level.get<double>(), 0.0) << v["name"];
    EXPECT_EQ(server_->stop(), 0);
    EXPECT_EQ(log_events({"key", "thrust", "control", "focus", "type", "cancel", "paused"}),
              std::vector<std::string>{});
    for (const char* name : {"escaped.scn", "root/escaped.scn", "root/scenarios/escaped.scn",
                             "root/saves/escaped.scn", "root/saves/.hidden.scn"})
        EXPECT_FALSE(folder_.exists(name)) << name;
}

// The mesh groups that the gear's animation moves, keyed "mesh/group", with their transforms.
std::map<std::string, json> group_transforms(const json& frame) {
    std::map<std::string, json> out;
    for (const json& g : frame["vessels"][0]["groups"])
        out[g["mesh"].dump() + "/" + g["group"].dump()] = json::array({g["R"], g["t"]});
    return out;
}

TEST_F(ServeTest, KeyGMovesTheGearOnTheStream) {
    start();
    // The gear moves 0.3 of its stroke a second: within a second of the press its groups have
    // turned away from where they stood.
    std::string buffer;
    std::map<std::string, json> before, moved;
    bool pressed = false;
    const auto end = Clock::now() + 10s;
    auto c = client();
    auto r = c.Get("/stream", [&](const char* data, size_t n) {
        buffer.append(data, n);
        for (size_t at; (at = buffer.find("\n\n")) != std::string::npos;) {
            const std::string frame = buffer.substr(0, at);
            buffer.erase(0, at + 2);
            if (frame.rfind("data: ", 0) != 0) continue;
            const json j = json::parse(frame.substr(6));
            const auto groups = group_transforms(j);
            if (!pressed) {
                before = groups;
                EXPECT_EQ(post(json{{"command", "key"}, {"key", "g"}}), 200);
                pressed = true;
                continue;
            }
            for (const auto& [name, transform] : groups)
                if (before.count(name) && before[name] != transform) moved[name] = transform;
        }
        return moved.empty() && Clock::now() < end;
    });
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(moved.empty()) << "no group moved within 10 s of the G press";
    EXPECT_EQ(server_->stop(), 0);
    const std::vector<std::string> keys = log_events({"key"});
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_NE(keys[0].find(" key VEK2-1 G"), std::string::npos) << keys[0];
}

// The stream says what the page draws the parts and the panel from: where the vessel is on its
// body, where each thruster sits and pushes, the crew airlock it advertises and the lines its
// module would save, which follow the keys.
TEST_F(ServeTest, TheStreamCarriesTheThrustersTheAirlockAndTheVesselsOwnLines) {
    start();
    const json v = state()["vessels"][0];
    // The demo's VEK2 is landed at longitude 23.47, latitude 0.67.
    EXPECT_NEAR(v["lon"].get<double>(), 23.47, 1e-9);
    EXPECT_NEAR(v["lat"].get<double>(), 0.67, 1e-9);
    // Class set-up: 23 thrusters; the third, the hover engine, at the origin pushing up with
    // 1 MN; the first attitude thruster at (6, 0, 10) pushing down with 750 kN.
    ASSERT_EQ(v["thruster_specs"].size(), 23u);
    EXPECT_EQ(v["thruster_specs"][2], json::parse(R"({"pos":[0,0,0],"dir":[0,1,0],"max":1e6})"));
    EXPECT_EQ(v["thruster_specs"][3],
              json::parse(R"({"pos":[6,0,10],"dir":[0,-1,0],"max":7.5e5})"));
    // The airlock's point "UMmu" carries the box (x1, x2, y1 | y2, z1, z2) = (-7, 4, -5 | 3,
    // -10, 10), closed, and 15 seats less none aboard free.
    ASSERT_EQ(v["attachments"].size(), 1u);
    EXPECT_EQ(v["attachments"][0]["id"], "UMmu");
    EXPECT_EQ(v["attachments"][0]["pos"], json::parse("[-7, 4, -5]"));
    EXPECT_EQ(v["attachments"][0]["dir"], json::parse("[3, -10, 10]"));
    EXPECT_EQ(v["attachments"][0]["rot"], json::parse("[0, 0, 15]"));
    // The module's own lines and no host line: a block without them starts all closed, unarmed.
    EXPECT_EQ(v["lines"], json::parse(R"([{"key":"GEAR","value":"0 0.0000"},
        {"key":"RAMP","value":"0 0.0000"},{"key":"LAND","value":"0 0.0000"},
        {"key":"ENGINESTART","value":"0 "}])"));
    // G: the gear's status is 3, opening, and its position grows by 0.3 a second.
    ASSERT_EQ(post(json{{"command", "key"}, {"key", "G"}}), 200);
    const json s = wait_for([](const json& j) {
        const std::string gear = j["vessels"][0]["lines"][0]["value"];
        return gear.rfind("3 ", 0) == 0 && gear != "3 0.0000";
    });
    EXPECT_EQ(s["vessels"][0]["lines"][0]["value"].get<std::string>().substr(0, 2), "3 ")
        << s["vessels"][0]["lines"];
}

TEST_F(ServeTest, PauseHoldsTheClockWhileInputsStillRun) {
    start();
    ASSERT_EQ(post(json{{"command", "pause"}, {"paused", true}}), 200);
    const double t = state()["t"].get<double>();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(state()["t"].get<double>(), t);
    // Inputs are carried out while paused; the hover group is held at its level.
    ASSERT_EQ(
        post(
            json{{"command", "thrust"}, {"vessel", "VEK2-1"}, {"group", "HOVER"}, {"level", 0.25}}),
        200);
    ASSERT_EQ(post(json{{"command", "pause"}, {"paused", false}}), 200);
    const json s = wait_for([&](const json& j) { return j["t"].get<double>() > t + 0.2; });
    EXPECT_GT(s["t"].get<double>(), t + 0.2);
    bool held = false;
    for (const json& level : s["vessels"][0]["thrusters"])
        held = held || level.get<double>() == 0.25;
    EXPECT_TRUE(held) << s["vessels"][0]["thrusters"];
    // An input box that is cancelled closes.
    ASSERT_EQ(post(json{{"command", "key"}, {"key", "M"}}), 200);
    ASSERT_TRUE(
        wait_for([](const json& j) { return j["inputbox"].is_object(); })["inputbox"].is_object());
    ASSERT_EQ(post(json{{"command", "cancel"}}), 200);
    EXPECT_TRUE(state()["inputbox"].is_null());
    EXPECT_EQ(server_->stop(), 0);
    EXPECT_EQ(log_events({"paused", "resumed", "thrust", "cancel"}).size(), 4u) << server_->out();
}

TEST_F(ServeTest, TheAddCrewAnswersAddAMember) {
    start();
    ASSERT_EQ(post(json{{"command", "key"}, {"key", "M"}}), 200);
    // Each accepted answer opens the next box: name, age, function.
    const char* answers[][2] = {
        {"Enter new crew's name (or escape)", "Cyd Ro"},
        {"Enter crew's age", "35"},
        {"Enter function (Capt,Sec,Vip,Sci,Doc,Tech,Crew,Pax)", "Sci"},
    };
    for (const auto& step : answers) {
        const std::string title = step[0], answer = step[1];
        const json s = wait_for([&](const json& j) {
            return j["inputbox"].is_object() && j["inputbox"]["title"] == title;
        });
        ASSERT_TRUE(s["inputbox"].is_object()) << title << ": " << s["inputbox"];
        EXPECT_EQ(s["inputbox"]["title"], title);
        EXPECT_EQ(s["inputbox"]["vessel"], "VEK2-1");
        ASSERT_EQ(post(json{{"command", "type"}, {"text", answer}}), 200) << title;
    }
    const std::string added = "Crew \"Cyd Ro\" aged 35 added to vessel";
    const json s = wait_for([&](const json& j) { return j["hud"] == added; });
    EXPECT_EQ(s["hud"], added);
    EXPECT_TRUE(s["inputbox"].is_null());
    std::string answer;
    ASSERT_EQ(post(json{{"command", "save"}, {"file", "with-crew"}}, &answer), 200) << answer;
    EXPECT_EQ(json::parse(answer)["file"], "with-crew.scn");
    const std::string saved = read_text(folder_.root() + "/saves/with-crew.scn");
    EXPECT_NE(saved.find("UMMUCREW Sci-Cyd_Ro-35-70-70"), std::string::npos) << saved;
}

TEST_F(ServeTest, StreamsPastSixWaitUntilOneCloses) {
    start();
    // Each stream holds one of the server's threads: six at once, so pages and inputs still
    // have theirs.
    std::atomic<int> open{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 6; ++i)
        readers.emplace_back([&] {
            bool counted = false;
            client().Get("/stream", [&](const char*, size_t) {
                if (!counted) ++open;
                counted = true;
                return !done;
            });
        });
    const auto end = Clock::now() + 10s;
    while (open < 6 && Clock::now() < end) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(open, 6);
    auto seventh = client().Get("/stream");
    ASSERT_TRUE(seventh);
    EXPECT_EQ(seventh->status, 503);
    auto page = client().Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    done = true;
    for (std::thread& t : readers) t.join();
    // A stream that has closed is noticed within a second or so, and its place is free again:
    // a new one gets its first frame (the reader then lets go).
    bool streamed = false;
    while (!streamed && Clock::now() < end + 10s) {
        client().Get("/stream", [&](const char*, size_t) {
            streamed = true;
            return false;
        });
        if (!streamed) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(streamed);
}

TEST_F(ServeTest, SpeedRunsTheClockFaster) {
    start({"--speed", "4"});
    // Four simulation seconds a second: over 1.5 s of real time the clock gains some 6 s
    // (bounds wide enough for a loaded machine).
    const double t0 = state()["t"].get<double>();
    const auto wall0 = Clock::now();
    std::this_thread::sleep_for(1500ms);
    const double t1 = state()["t"].get<double>();
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    EXPECT_GT((t1 - t0) / wall, 2.0);
    EXPECT_LT((t1 - t0) / wall, 4.5);
}

TEST(Serve, BadInputIsOneMessageAndStatusTwo) {
    const vek2test::SimFolder folder;
    // A simulator folder with its demo scenario but no web folder.
    std::filesystem::create_directories(folder.path() + "/bare/scenarios");
    std::filesystem::copy_file(folder.root() + "/scenarios/demo.scn",
                               folder.path() + "/bare/scenarios/demo.scn");
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"serve --root root --port 65536",
         "vek2sim: --port \"65536\" is not a port number from 0 to 65535\n"},
        {"serve --root root --speed 0",
         "vek2sim: --speed \"0\" is not a speed from 0.001 to 1000\n"},
        {"serve --root root --listen localhost",
         "vek2sim: --listen \"localhost\" is not a numeric IPv4 or IPv6 address\n"},
        {"serve --root root --listen 192.0.2.1 --port 0",  // a documentation address: not this
                                                           // machine's
         "vek2sim: cannot listen on 192.0.2.1:0: the address is not one of this machine's\n"},
        {"serve --root root --fly", "vek2sim: unknown option --fly\n"},
        {"serve nosuch --root root", nullptr},
        {"serve --root bare", nullptr},  // no web folder
    };
    for (const Case& c : cases) {
        const vek2test::RunResult r = folder.run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        if (c.message) {
            EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.message) << c.args;
        } else {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
        }
    }
}

TEST_F(ServeTest, ATakenPortEndsASecondServerWithOneMessage) {
    start();
    // The library's default socket options would let the second bind beside the first.
    Child second(folder_.path(), {"serve", "--root", "root", "--port", std::to_string(port_)},
                 "second");
    EXPECT_EQ(second.wait(30s), 2);
    EXPECT_EQ(second.err(), "vek2sim: cannot listen on " + host() + ": the port is taken\n");
    EXPECT_EQ(second.out(), "");
    auto page = client().Get("/");  // the first goes on serving
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
}

TEST_F(ServeTest, ASignalClosesTheStreamAndEndsWithStatusZero) {
    for (int sig : {SIGTERM, SIGINT}) {
        start();
        std::atomic<bool> streamed{false};
        std::thread reader([&] {
            auto c = client();
            c.Get("/stream", [&](const char*, size_t) {
                streamed = true;
                return true;  // reads until the server closes the stream
            });
        });
        const auto end = Clock::now() + 10s;
        while (!streamed && Clock::now() < end) std::this_thread::sleep_for(20ms);
        EXPECT_EQ(server_->stop(sig), 0) << strsignal(sig) << ": " << server_->err();
        reader.join();  // the stream has closed
        EXPECT_TRUE(streamed);
        const std::string err = server_->err();
        EXPECT_EQ(err.find("vek2sim: serving"), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        port_ = 0;
    }
}

// --- The server under attack ----------------------------------------------------------------
// The limits these cases cross are the gate's (sim/app/serve/gate.h): heads of 16 KiB and 100
// header lines, bodies of 4 KiB (chunk framing 4 KiB more), 5 s for a request to come in whole,
// 16 connections from one address and 64 in all.

/// How much the server's peak memory may grow under an attack, KiB: a few megabytes of buffers
/// and answers; under AddressSanitizer its quarantine keeps freed memory (up to 256 MiB) out of
/// use as well. A flood read whole grows it by 64 MiB.
#if defined(__SANITIZE_ADDRESS__)
constexpr long MAX_GROWTH_KIB = 48 * 1024;
#else
constexpr long MAX_GROWTH_KIB = 16 * 1024;
#endif

/// A raw connection to the server, from `source` (a loopback address of this machine), with
/// every wait bounded by `timeout`; -1 when it cannot be made.
int connect_raw(int port, const char* source = nullptr, std::chrono::seconds timeout = 10s) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    timeval tv{static_cast<time_t>(timeout.count()), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (source) {
        inet_pton(AF_INET, source, &addr.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            return -1;
        }
    }
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

/// Sends all of `data` unless the server cuts it off; the bytes sent.
size_t send_all(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    return sent;
}

/// What the server sends until it closes (or the connection's time-out passes).
std::string read_all(int fd) {
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, n);
    return got;
}

/// The status of an HTTP answer's first line, 0 without one.
int status_of(const std::string& answer) {
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

/// A request with `head` lines and `body` as it is sent, to the server's /input.
std::string input_request(const std::string& host, const std::string& head,
                          const std::string& body) {
    return "POST /input HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\n" +
           head + "\r\n" + body;
}

TEST_F(ServeTest, RequestsBeyondTheirLimitsAreRefusedWhateverTheirFraming) {
    start();
    const std::string pause = R"({"command":"pause","paused":true})";
    const std::string big(5000, ' ');  // 5000 > 4096 bytes of body
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"a Content-Length past the limit", input_request(host(), "Content-Length: 5000\r\n", big),
         413},
        {"chunks that add up past the limit",
         input_request(host(), "Transfer-Encoding: chunked\r\n",
                       "9c4\r\n" + big.substr(0, 2500) + "\r\n9c4\r\n" + big.substr(0, 2500) +
                           "\r\n0\r\n\r\n"),
         413},
        {"a chunk size of nine digits",
         input_request(host(), "Transfer-Encoding: chunked\r\n", "100000000\r\n"), 413},
        {"chunk framing past its limit (8193 zero-padded sizes)",
         input_request(host(), "Transfer-Encoding: chunked\r\n", std::string(8193, '0')), 413},
        {"a chunk size that is not a number",
         input_request(host(), "Transfer-Encoding: chunked\r\n", "zz\r\n"), 400},
        {"both Content-Length and chunked",
         input_request(host(), "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"),
         400},
        {"two Content-Lengths",
         input_request(host(), "Content-Length: 4\r\nContent-Length: 5\r\n", "{}  "), 400},
        {"another transfer encoding",
         input_request(host(), "Transfer-Encoding: gzip, chunked\r\n", "0\r\n\r\n"), 501},
        {"an encoded body (a 4 KiB brotli body can unpack to gigabytes)",
         input_request(host(), "Content-Encoding: br\r\nContent-Length: 2\r\n", "{}"), 415},
        {"an expectation other than 100-continue",
         input_request(host(), "Expect: 200-ok\r\nContent-Length: 2\r\n", "{}"), 417},
        {"101 header lines",
         [&] {
             std::string lines;
             for (int i = 0; i < 100; ++i) lines += "X-Line-" + std::to_string(i) + ": 1\r\n";
             return input_request(host(), lines + "Content-Length: 2\r\n", "{}");
         }(),
         431},
        {"a header line past 16 KiB",
         input_request(host(), "X-Long: " + std::string(16 * 1024, 'a') + "\r\n", ""), 431},
        {"a control character in a header",
         input_request(host(), "X-Bell: \a\r\nContent-Length: 2\r\n", "{}"), 400},
    };
    for (const Case& c : cases) {
        const int fd = connect_raw(port_);
        ASSERT_GE(fd, 0) << c.what;
        send_all(fd, c.request);
        const std::string answer = read_all(fd);
        close(fd);
        EXPECT_EQ(status_of(answer), c.status) << c.what << ": " << answer.substr(0, 200);
        EXPECT_NE(answer.find("\"error\""), std::string::npos) << c.what;
    }
    EXPECT_FALSE(state()["paused"].get<bool>());  // nothing of the above was carried out

    // Within the limits, a chunked message (with a trailer) and one that waits for 100
    // Continue are carried out.
    const std::string chunked =
        input_request(host(), "Transfer-Encoding: chunked\r\n",
                      "10\r\n" + pause.substr(0, 16) + "\r\n" + format_hex(pause.size() - 16) +
                          ";ext=1\r\n" + pause.substr(16) + "\r\n0\r\nX-Trailer: 1\r\n\r\n");
    int fd = connect_raw(port_);
    send_all(fd, chunked);
    std::string answer = read_all(fd);
    close(fd);
    EXPECT_EQ(status_of(answer), 200) << answer;
    EXPECT_TRUE(state()["paused"].get<bool>());

    const std::string resume = R"({"command":"pause","paused":false})";
    fd = connect_raw(port_);
    send_all(fd, input_request(host(),
                               "Expect: 100-continue\r\nContent-Length: " +
                                   std::to_string(resume.size()) + "\r\n",
                               ""));
    char buffer[64] = {};
    ASSERT_GT(recv(fd, buffer, sizeof buffer - 1, 0), 0);
    EXPECT_EQ(std::string(buffer), "HTTP/1.1 100 Continue\r\n\r\n");
    send_all(fd, resume);
    answer = read_all(fd);
    close(fd);
    EXPECT_EQ(status_of(answer), 200) << answer;
    EXPECT_FALSE(state()["paused"].get<bool>());
}

TEST_F(ServeTest, FloodsOfBodyOrHeadersAreCutOffAndCostNoMemory) {
    start();
    // The attacks of the issue, at 64 MiB each: a chunked body (which was read whole before it
    // was refused) and endless header lines (which were kept). The server stops reading at its
    // limit and closes; what the client got out is its limit, the lingering 64 KiB and what the
    // two sockets' buffers hold (a few MiB on loopback).
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    const std::string header_lines = [] {
        std::string lines;
        while (lines.size() < 0x10000) lines += "X-Flood: " + std::string(100, 'a') + "\r\n";
        return lines;
    }();
    struct Case {
        const char* what;
        std::string head;
        const std::string& repeated;
    };
    const Case cases[] = {
        {"a chunked body", input_request(host(), "Transfer-Encoding: chunked\r\n", ""), chunk},
        {"header lines", "POST /input HTTP/1.1\r\nHost: " + host() + "\r\n", header_lines},
    };
    const size_t flood = size_t{64} << 20;
    for (const Case& c : cases) {
        const long before = peak_kib();
        const int fd = connect_raw(port_);
        ASSERT_GE(fd, 0);
        size_t sent = send_all(fd, c.head);
        while (sent < flood) {
            const size_t n = send_all(fd, c.repeated);
            sent += n;
            if (n < c.repeated.size()) break;
        }
        close(fd);
        const long after = peak_kib();
        std::printf(
            "[ figures  ] %s: %zu bytes sent before the server closed; VmHWM %ld KiB "
            "before, %ld KiB after\n",
            c.what, sent, before, after);
        EXPECT_LT(sent, size_t{16} << 20) << c.what;
        EXPECT_LT(after - before, MAX_GROWTH_KIB) << c.what;
    }
    EXPECT_FALSE(state().is_null());  // and it goes on serving
}

TEST_F(ServeTest, SlowClientsHoldNoWorkerAndAreCutOffAtTheDeadline) {
    start();
    // The issue's attack: twelve connections that each send a byte of a request now and then
    // held every worker; /state timed out and a stop waited 57 s. Now they hold none, and each
    // is answered 408 once its request has not come in whole within 5 s.
    const long before = peak_kib();
    constexpr int SLOW = 12;
    std::vector<std::thread> slow;
    std::vector<std::string> answers(SLOW);
    std::vector<double> seconds(SLOW);
    for (int i = 0; i < SLOW; ++i)
        slow.emplace_back([&, i] {
            const int fd = connect_raw(port_);
            if (fd < 0) return;
            const std::string request = "GET /state HTTP/1.1\r\nHost: " + host() + "\r\n";
            const auto t0 = Clock::now();
            for (size_t at = 0; Clock::now() - t0 < 15s; ++at) {
                send(fd, request.data() + at % request.size(), 1, MSG_NOSIGNAL);
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 500) > 0) break;  // a byte every half second until answered
            }
            answers[i] = read_all(fd);
            seconds[i] = std::chrono::duration<double>(Clock::now() - t0).count();
            close(fd);
        });
    std::this_thread::sleep_for(1s);
    for (int i = 0; i < 3; ++i) {
        auto r = client().Get("/state");
        ASSERT_TRUE(r) << "the state is not answered beside slow clients";
        EXPECT_EQ(r->status, 200);
    }
    for (std::thread& t : slow) t.join();
    for (int i = 0; i < SLOW; ++i) {
        EXPECT_EQ(status_of(answers[i]), 408) << i << ": " << answers[i];
        EXPECT_LT(seconds[i], 10.0) << i;  // the 5 s deadline, with room for a loaded machine
    }
    std::printf("[ figures  ] %d slow clients: VmHWM %ld KiB before, %ld KiB after\n", SLOW, before,
                peak_kib());
    EXPECT_LT(peak_kib() - before, MAX_GROWTH_KIB);
}

TEST_F(ServeTest, ASignalEndsTheServerWithinASecondWhateverClientsDo) {
    // A file far larger than the sockets' buffers, for a client that asks for it and never
    // reads, beside clients that never finish their requests and a stream.
    {
        std::ofstream big(folder_.root() + "/web/big.bin", std::ios::binary);
        big << std::string(size_t{32} << 20, 'b');
    }
    start();
    std::vector<int> held;
    for (int i = 0; i < 8; ++i) {
        const int fd = connect_raw(port_);
        ASSERT_GE(fd, 0);
        send_all(fd, "GET /state HTTP/1.1\r\nHost: " + host() + "\r\nX-Slow: ");
        held.push_back(fd);
    }
    for (int i = 0; i < 3; ++i) {
        const int fd = connect_raw(port_);
        ASSERT_GE(fd, 0);
        send_all(fd, "GET /big.bin HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
        held.push_back(fd);
    }
    std::atomic<bool> streamed{false};
    std::thread reader([&] {
        client().Get("/stream", [&](const char*, size_t) {
            streamed = true;
            return true;
        });
    });
    const auto end = Clock::now() + 10s;
    while (!streamed && Clock::now() < end) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(streamed);
    std::this_thread::sleep_for(500ms);  // the big answers are being written by now
    const auto t0 = Clock::now();
    kill(server_->pid(), SIGTERM);
    EXPECT_EQ(server_->wait(10s), 0) << server_->err();
    const double took = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf(
        "[ figures  ] stopped in %.3f s beside 8 slow requests, 3 unread answers and a "
        "stream\n",
        took);
    EXPECT_LT(took, 3.0);  // within a second, with room for a loaded machine (it took 57 s)
    reader.join();
    for (int fd : held) close(fd);
}

TEST_F(ServeTest, ConnectionsAreBoundedPerClientAndInAll) {
    start();
    auto refused_at_once = [&](const char* source) {
        const int fd = connect_raw(port_, source, 5s);
        if (fd < 0) return std::string("no connection");
        const std::string answer = read_all(fd);  // sent nothing: the answer comes unasked
        close(fd);
        return answer;
    };
    std::vector<int> open;
    for (int i = 0; i < 16; ++i) open.push_back(connect_raw(port_));
    std::string answer = refused_at_once(nullptr);
    EXPECT_EQ(status_of(answer), 503) << answer;
    EXPECT_NE(answer.find("from this address"), std::string::npos) << answer;

    // 16 more from each of three other loopback addresses make 64; the next, from a fifth
    // address, finds the server full. (Linux routes all of 127.0.0.0/8 to loopback; where a
    // system has 127.0.0.1 alone, this half is skipped.)
    const int probe = connect_raw(port_, "127.0.0.2");
    if (probe < 0) {
        for (int fd : open) close(fd);
        GTEST_SKIP() << "this system has no loopback address beside 127.0.0.1";
    }
    open.push_back(probe);
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4"})
        for (int i = source[8] == '2' ? 1 : 0; i < 16; ++i)
            open.push_back(connect_raw(port_, source));
    answer = refused_at_once("127.0.0.5");
    EXPECT_EQ(status_of(answer), 503) << answer;
    EXPECT_NE(answer.find("too many connections are open\""), std::string::npos) << answer;
    for (int fd : open) {
        EXPECT_GE(fd, 0);
        close(fd);
    }
    // Connections that close free their places.
    json s = wait_for([](const json& j) { return !j.is_null(); });
    EXPECT_FALSE(s.is_null());
}

TEST_F(ServeTest, BeyondLoopbackEveryRequestNeedsTheKey) {
    // All addresses, reached here through loopback: the key is asked for on any of them.
    start({"--listen", "0.0.0.0"});
    const std::string err = server_->err();
    EXPECT_EQ(err.find("vek2sim: warning: listening on 0.0.0.0:" + std::to_string(port_)), 0u)
        << err;
    ASSERT_EQ(key_.size(), 32u) << err;  // 128 bits in hexadecimal
    EXPECT_EQ(key_.find_first_not_of("0123456789abcdef"), std::string::npos) << key_;
    EXPECT_NE(printed_host_, "0.0.0.0");  // an address that a browser can open

    // The address printed works as it is: it opens the page and sets the key's cookie.
    httplib::Client printed(printed_host_, port_);
    printed.set_read_timeout(10, 0);
    auto page = printed.Get(("/?key=" + key_).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    const std::string cookie = "vek2sim_key_" + std::to_string(port_) + "=" + key_;
    EXPECT_EQ(page->get_header_value("Set-Cookie").rfind(cookie + ";", 0), 0u)
        << page->get_header_value("Set-Cookie");
    EXPECT_NE(page->get_header_value("Set-Cookie").find("HttpOnly"), std::string::npos);

    std::string wrong = key_;
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    char name[256] = "";
    gethostname(name, sizeof name - 1);
    struct Case {
        const char* what;
        std::string path;
        httplib::Headers headers;
        int status;
    };
    const std::string port = std::to_string(port_);
    const Case cases[] = {
        {"no key", "/state", {}, 401},
        {"a wrong key of the same length", "/state?key=" + wrong, {}, 401},
        {"the key cut short", "/state?key=" + key_.substr(0, 31), {}, 401},
        {"the key in another port's cookie", "/state", {{"Cookie", "vek2sim_key_1=" + key_}}, 401},
        {"a wrong bearer", "/state", {{"Authorization", "Bearer " + wrong}}, 401},
        {"the key in the query", "/state?key=" + key_, {}, 200},
        {"the cookie among others", "/state", {{"Cookie", "a=1; " + cookie + "; b=2"}}, 200},
        {"a bearer", "/state", {{"Authorization", "Bearer " + key_}}, 200},
        {"the machine's name as the Host",
         "/state",
         {{"Cookie", cookie}, {"Host", std::string(name) + ":" + port}},
         200},
        {"another name as the Host",
         "/state",
         {{"Cookie", cookie}, {"Host", "evil.example:" + port}},
         403},
    };
    for (const Case& c : cases) {
        auto r = client().Get(c.path.c_str(), c.headers);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        EXPECT_EQ(r->body.find(key_), std::string::npos) << c.what;
    }
    // An input without the key is refused and changes nothing.
    EXPECT_EQ(post(json{{"command", "pause"}, {"paused", true}}), 401);
    auto r = client().Post("/input", {{"Cookie", cookie}}, R"({"command":"key","key":"G"})",
                           "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(server_->stop(), 0);
    EXPECT_EQ(log_events({"paused"}), std::vector<std::string>{});
    EXPECT_EQ(log_events({"key"}).size(), 1u);
    // The key is written once, in the address printed, and nowhere else.
    const std::string all = server_->err() + server_->out();
    EXPECT_EQ(all.find(key_), all.rfind(key_)) << all;
}

TEST_F(ServeTest, AKeyFromTheEnvironmentIsAskedForOnLoopbackToo) {
    const std::string key = "given-key_0123456789.~";
    start({}, {"VEK2SIM_KEY=" + key});
    EXPECT_EQ(key_, key);
    auto r = client().Get("/state");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    r = client().Get("/state", {{"Authorization", "Bearer " + key}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(server_->err().find("warning"), std::string::npos);  // loopback still

    // A key that a URL or a cookie cannot carry as it is, or one too short to guess hard, is
    // bad input, and the message does not repeat it.
    for (const char* bad : {"short-key", "has a blank in it ok", "semicolon;0123456789abc"}) {
        Child child(folder_.path(), {"serve", "--root", "root", "--port", "0"}, "badkey",
                    {std::string("VEK2SIM_KEY=") + bad});
        EXPECT_EQ(child.wait(30s), 2) << bad;
        EXPECT_EQ(child.err(),
                  "vek2sim: VEK2SIM_KEY is not a key of 16 to 256 letters, digits, '-', '.', '_' "
                  "and '~'\n")
            << bad;
    }
}

TEST_F(ServeTest, ASaveFromThePageGoesToItsOwnFolderAndNamesNoServerPath) {
    const std::string shipped = read_text(folder_.root() + "/scenarios/demo.scn");
    ASSERT_FALSE(shipped.empty());
    ASSERT_FALSE(folder_.exists("root/saves"));
    start();
    // The issue's save over the shipped demo (and its comments) now lands in saves/, made when
    // missing; the answer names the file within that folder.
    std::string answer;
    ASSERT_EQ(post(json{{"command", "save"}, {"file", "demo"}}, &answer), 200) << answer;
    EXPECT_EQ(json::parse(answer)["file"], "demo.scn");
    EXPECT_EQ(read_text(folder_.root() + "/scenarios/demo.scn"), shipped);
    EXPECT_NE(read_text(folder_.root() + "/saves/demo.scn").find("vessel VEK2-1 VEK2"),
              std::string::npos);

    // Saves that fail tell what failed without the server's folders.
    std::filesystem::create_directory(folder_.root() + "/saves/blocked.scn");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* file;
        const char* names;
    };
    const Case cases[] = {
        {"a folder in the save's place", [] {}, "blocked", "blocked.scn"},
        {"a file in the saves folder's place",
         [&] {
             std::filesystem::remove_all(folder_.root() + "/saves");
             std::ofstream(folder_.root() + "/saves") << "in the way";
         },
         "other", "saves"},
    };
    for (const Case& c : cases) {
        c.arrange();
        ASSERT_EQ(post(json{{"command", "save"}, {"file", c.file}}, &answer), 400) << c.what;
        const std::string error = json::parse(answer)["error"];
        EXPECT_NE(error.find(c.names), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find(folder_.path()), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('/'), std::string::npos) << c.what << ": " << error;
    }
}

// Serve's library in the build's lib/, as vek2sim finds it beside itself.
std::string serve_library() {
    return (std::filesystem::path(VEK2SIM_PATH).parent_path().parent_path() / "lib" /
            "libvek2serve.so")
        .string();
}

// vek2sim copied to FOLDER/bin, where its library should be FOLDER/lib/libvek2serve.so: what is
// in that place ends serve with one message naming it, and status 2 as any start-up failure.
// The help is vek2sim's own and needs no library.
TEST(Serve, WithoutAWholeLibraryItEndsWithOneMessage) {
    const vek2test::SimFolder folder;
    const std::filesystem::path bin = folder.path() + "/bin", lib = folder.path() + "/lib";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(lib);
    std::filesystem::copy_file(VEK2SIM_PATH, bin / "vek2sim");
    const std::string program = (bin / "vek2sim").string();
    const std::string library = (lib / "libvek2serve.so").string();
    const std::string real = read_text(serve_library());
    ASSERT_GT(real.size(), 4096u);

    struct Case {
        const char* name;
        std::function<void()> lay_out;  // puts what the case has in the library's place
        std::string message;            // the whole of standard error
    };
    const std::vector<Case> cases = {
        {"missing", [] {}, "vek2sim: cannot start serve: its library " + library + " is missing\n"},
        {"another module in its place",
         [&] {
             std::filesystem::copy_file(folder.root() + "/modules/UMmu.so", library,
                                        std::filesystem::copy_options::overwrite_existing);
         },
         "vek2sim: cannot start serve: " + library + " has no entry point vek2serve_main\n"},
        {"cut short",
         [&] { std::ofstream(library, std::ios::binary) << real.substr(0, real.size() / 2); },
         ""},  // the platform's words for a cut copy, checked below
    };
    for (const Case& c : cases) {
        c.lay_out();
        const vek2test::ProcessResult r = vek2test::run_process(
            program, {"serve", "--root", "root", "--port", "0"}, folder.path());
        EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
        if (!c.message.empty()) {
            EXPECT_EQ(r.err, c.message) << c.name;
        } else {
            EXPECT_EQ(r.err.rfind("vek2sim: cannot start serve: " + library +
                                      ": the module file "
                                      "is cut short",
                                  0),
                      0u)
                << c.name << ": " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name;
        }
    }
    const vek2test::ProcessResult help = vek2test::run_process(program, {"serve", "--help"}, ".");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: vek2sim serve [SCENARIO]", 0), 0u) << help.out;
}

// Run and inspect map nothing of the web server: neither serve's library nor the HTTP library
// and the TLS and compression libraries it brings. The dynamic loader names every object it
// maps, at start and later, when LD_DEBUG=files asks it to (on standard error).
TEST(Serve, RunAndInspectMapNothingOfTheWebServer) {
    const vek2test::SimFolder folder;
    const char* const server_parts[] = {"libvek2serve", "libcpp-httplib", "libssl",
                                        "libcrypto",    "libbrotli",      "libz.so"};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"run", "--root", "root"},
          std::vector<std::string>{"inspect", "VEK2", "--root", "root"}}) {
        setenv("LD_DEBUG", "files", 1);
        const vek2test::ProcessResult r = vek2test::run_process(VEK2SIM_PATH, args, folder.path());
        unsetenv("LD_DEBUG");
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        // The loader did report: the vessel's module is loaded by name.
        EXPECT_NE(r.err.find("file=" + folder.root() + "/modules/VEK1A.so"), std::string::npos)
            << args[0];
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find("file=");
            if (at == std::string::npos) continue;
            for (const char* part : server_parts)
                EXPECT_EQ(line.find(part, at), std::string::npos) << args[0] << ": " << line;
        }
    }
}

}  // namespace

#endif
