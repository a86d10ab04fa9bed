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

#include <fcntl.h>
#include <httplib.h>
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
    Child(const std::string& folder, const std::vector<std::string>& args, const std::string& name)
        : out_(folder + "/" + name + ".out"), err_(folder + "/" + name + ".err") {
        pid_ = fork();
        if (pid_ == 0) {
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
    /// Starts `vek2sim serve --root root --port 0 ARGS` and reads the port it printed.
    void start(const std::vector<std::string>& args = {}) {
        std::vector<std::string> all = {"serve", "--root", "root", "--port", "0"};
        all.insert(all.end(), args.begin(), args.end());
        // Files of their own for each server, so that an earlier one's address is never read.
        server_ =
            std::make_unique<Child>(folder_.path(), all, "serve" + std::to_string(++started_));
        const std::string marker = "serving http://127.0.0.1:";
        const auto end = Clock::now() + 30s;
        while (Clock::now() < end && server_->running()) {
            const std::string err = server_->err();
            const size_t at = err.find(marker);
            if (at != std::string::npos && err.find('/', at + marker.size()) != std::string::npos) {
                port_ = std::atoi(err.c_str() + at + marker.size());
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_GT(port_, 0) << "the server printed no address: " << server_->err();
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
                             "root/scenarios/.hidden.scn"})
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
    EXPECT_EQ(json::parse(answer)["file"], "scenarios/with-crew.scn");
    const std::string saved = read_text(folder_.root() + "/scenarios/with-crew.scn");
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

}  // namespace

#endif
