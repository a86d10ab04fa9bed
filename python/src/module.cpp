// The `vek2._vek2` extension: worlds of the host library that vek2sim flies, opened, stepped,
// commanded and read from Python. A front end like `vek2sim run`: it opens a Session, loads the
// scenario into a World and carries out the script's commands through the script's own table,
// so that the same scenario and commands give the same flight to the bit.
//
// Several worlds may live in one process and be stepped on several threads at once:
//  - each thread reaches the world it works on through World::Current;
//  - the modules' code of every world runs under one lock (World::set_module_lock, and around
//    every operation here that calls into a module), since the modules keep module-wide tables
//    and write files in the simulator folder; the motion of each world runs outside it;
//  - the working folder is the simulator folder while an operation runs and the user's again
//    after it, so every world open at once must share one simulator folder.
// Python's lock is let go while a world steps.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/platform/platform.h"
#include "sim/app/session.h"
#include "sim/core/bodies.h"
#include "sim/core/flight_figures.h"
#include "sim/core/geodesy.h"
#include "sim/core/physics.h"
#include "sim/core/text.h"
#include "sim/core/worker_pool.h"
#include "sim/core/world.h"
#include "sim/formats/scenario.h"
#include "sim/formats/scenario_io.h"
#include "sim/formats/script.h"
#include "sim/formats/telemetry.h"
#include "sim/formats/warnings.h"

namespace py = pybind11;
using namespace vek2sim;

namespace {

/// A failure carried to Python as vek2.Error (bad input) or vek2.CommandError (a command that
/// could not be carried out, an expectation that does not hold).
struct Failure {
    Error error;
    bool command = false;
};

[[noreturn]] void fail(const Error& error, bool command = false) {
    throw Failure{error, command};
}

/// What every world's modules run under, one at a time.
ModuleLock g_module_lock;

/// The simulator folder that the open worlds share, and how many operations are inside it.
struct Folder {
    std::mutex lock;
    std::string root;     // absolute; empty while no world is open
    int worlds = 0;       // open worlds
    int inside = 0;       // operations running in it now
    std::string outside;  // the working folder to go back to when the last one ends
} g_folder;

/// Claims the simulator folder `root` for one more world; refused while worlds of another
/// folder are open, since the process has one working folder.
void claim_folder(const std::string& root) {
    std::lock_guard<std::mutex> hold(g_folder.lock);
    if (g_folder.worlds > 0 && g_folder.root != root)
        fail(Error(root + ": cannot open a world in this simulator folder while " +
                   std::to_string(g_folder.worlds) + " world(s) of " + g_folder.root +
                   " are open: the worlds of one process share one simulator folder"));
    g_folder.root = root;
    ++g_folder.worlds;
}

void release_folder() {
    std::lock_guard<std::mutex> hold(g_folder.lock);
    if (--g_folder.worlds == 0) g_folder.root.clear();
}

/// The simulator folder as the working folder while it lives, the user's one again after the
/// last such scope ends: modules name their files from the working folder.
class Inside {
public:
    /// How a folder that cannot be entered is met.
    enum How {
        MUST,     ///< fails with the reason
        AT_BEST,  ///< goes on where it is (for closing, which must not fail)
    };
    explicit Inside(How how = MUST) {
        std::lock_guard<std::mutex> hold(g_folder.lock);
        if (g_folder.inside++ > 0) return;
        g_folder.outside = platform::working_folder();
        std::string reason;
        if (!platform::set_working_folder(g_folder.root, &reason) && how == MUST) {
            --g_folder.inside;
            fail(Error(g_folder.root + ": cannot enter the simulator folder: " + reason));
        }
    }
    ~Inside() {
        std::lock_guard<std::mutex> hold(g_folder.lock);
        if (--g_folder.inside == 0) platform::set_working_folder(g_folder.outside);
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
};

/// A number as a command's word, written so that it reads back as the same double.
std::string word(double x) {
    return format("%.17g", x);
}

/// A vessel's figures and where it is and how it moves, read at one moment.
struct VesselState {
    std::string name, status, body, line;
    FlightFigures f;
    double longitude = 0, latitude = 0;  // degrees
    double main = 0, retro = 0, hover = 0;
    double position[3] = {}, velocity[3] = {}, angular_velocity[3] = {};
    double attitude[9] = {};
};

py::array_t<double> vector_array(const double (&v)[3]) {
    py::array_t<double> a(3);
    for (int i = 0; i < 3; ++i) a.mutable_at(i) = v[i];
    return a;
}

constexpr double DEGREES = 57.29577951308232;

/// One world and what it was opened with.
class PyWorld {
public:
    PyWorld(const std::string& scenario, const std::string& text, bool from_text,
            const std::string& name, const std::string& root, double dt, bool sound,
            unsigned threads, const std::string& telemetry_path, double every, bool echo) {
        try {
            open(scenario, text, from_text, name, root, dt, sound, threads, telemetry_path, every,
                 echo);
        } catch (...) {
            // What was made so far goes as a closed world's does.
            close();
            throw;
        }
    }

    ~PyWorld() { close(); }
    PyWorld(const PyWorld&) = delete;
    PyWorld& operator=(const PyWorld&) = delete;

private:
    void open(const std::string& scenario, const std::string& text, bool from_text,
              const std::string& name, const std::string& root, double dt, bool sound,
              unsigned threads, const std::string& telemetry_path, double every, bool echo) {
        if (!(dt > 0) || dt > MAX_STEP_LENGTH)
            fail(Error(format("dt %g: the step length must be above 0 and at most %g s", dt,
                              MAX_STEP_LENGTH)));
        if (threads > MAX_THREADS)
            fail(Error(format("threads %u: at most %u", threads, MAX_THREADS)));
        settings_.dt = dt;
        session_ = std::make_unique<Session>(root, root, Session::Root::ABSOLUTE);
        settings_.start_folder = session_->start();
        Error error;
        // Every input is read before anything is loaded, as vek2sim run reads it.
        if (from_text) {
            if (!parse_scenario(name, text, scenario_, error)) fail(error);
        } else {
            if (!session_->read_scenario(scenario, error)) fail(error);
            scenario_ = session_->scenario();
        }
        if (!telemetry_path.empty() && !telemetry_.open(telemetry_path, every))
            fail(Error(telemetry_path + ": cannot write the telemetry: " + telemetry_.failure()));

        claim_folder(session_->root());
        claimed_ = true;
        std::lock_guard<ModuleLock> modules(g_module_lock);
        Inside inside;
        if (!session_->enter(error)) fail(error);
        WarningHold warnings;
        if (sound) {
            session_->load_sound();
            if (!session_->sound_warning().empty()) warn(session_->sound_warning());
        }
        log_ = std::make_unique<FlightLog>(echo ? stdout : nullptr, true);
        {
            World::Current none(nullptr);
            world_ = std::make_unique<World>(*log_, session_->classes(), session_->bodies());
        }
        world_->set_threads(threads);
        World::Current current(world_.get());
        if (!load_scenario(*world_, scenario_, error)) {
            world_.reset();
            fail(error);
        }
        // Only a module's code makes vessels while a world flies, so a world whose vessels
        // the simulator makes from their class files alone never runs one, and steps free.
        for (const auto& v : world_->vessels())
            if (!v->vclass->file) world_->set_module_lock(&g_module_lock);
        warnings.release();
        if (telemetry_.failure().empty() && !telemetry_path.empty()) {
            settings_.telemetry = &telemetry_;
            telemetry_.sample(*world_);
        }
    }

public:
    /// Deletes every vessel through its module and lets the folder go; a closed world refuses
    /// every operation. Never fails: what cannot be entered is closed from where it stands.
    void close() {
        std::lock_guard<std::mutex> busy(busy_);
        if (claimed_) {
            // The modules go from the folder they were loaded in, one at a time with the
            // others' code.
            std::lock_guard<ModuleLock> modules(g_module_lock);
            Inside inside(Inside::AT_BEST);
            if (world_) {
                World::Current current(world_.get());
                world_.reset();
            }
            session_.reset();
        }
        world_.reset();
        telemetry_.close();
        log_.reset();
        session_.reset();  // one that never entered its folder loaded nothing
        if (claimed_) release_folder();
        claimed_ = false;
    }

    bool closed() const { return !world_; }

    /// Runs a command of the script's table on its words; steps run with Python's lock let go
    /// and the modules' lock taken by the step itself, every other command under that lock.
    void command(const std::string& name, const std::vector<std::string>& words,
                 const std::string& rest = std::string()) {
        ScriptCommand c;
        Error error;
        if (!parse_command(name, words, rest, c, error)) fail(error);
        run(c);
    }

    /// `steps` steps of `dt` seconds (below 0: the world's step length), in slices between
    /// which Python may hear a keyboard interrupt.
    void step(long steps, double dt) {
        if (steps < 0)
            fail(Error(format("step count %ld: not a whole number of 0 or more", steps)));
        std::vector<std::string> words;
        constexpr long SLICE = 2000;
        for (long done = 0; done < steps || (steps == 0 && done == 0);) {
            const long n = std::min(SLICE, steps - done);
            words = {std::to_string(n)};
            if (dt >= 0) words.push_back(word(dt));
            command("step", words);
            done += n;
            if (steps == 0) break;
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        }
    }

    /// Steps of the world's step length until `seconds` of simulation time have passed.
    void wait(double seconds) { command("wait", {word(seconds)}); }

    /// Runs a whole script text as vek2sim run does; the failures of its commands (each with the
    /// script's file and the command's line), in order. A script that is not well formed is
    /// bad input: nothing runs.
    std::vector<Error> run_script_text(const std::string& file, const std::string& text) {
        Script script;
        Error error;
        if (!parse_script(file, text, script, error)) fail(error);
        if (!check_run_length(script, settings_.dt, error)) fail(error);
        std::vector<Error> failures;
        for (const ScriptCommand& c : script.commands) {
            ScriptRun one{*checked(), script, settings_, 0, {}, false};
            {
                py::gil_scoped_release free;
                std::lock_guard<std::mutex> busy(busy_);
                in_world([&] { c.row->run(one, c); }, !steps_itself(c));
            }
            if (one.failures) failures.push_back(one.first);
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        }
        return failures;
    }

    VesselState state(const std::string& name) {
        std::lock_guard<std::mutex> busy(busy_);
        VesselState s;
        in_world(
            [&] {
                Vessel& v = vessel(name);
                s.name = v.name;
                s.f = flight_figures(v);
                s.status = status_name(s.f.status);
                s.line = state_text(v, s.f);
                s.main = v.def.group_level(THGROUP_MAIN);
                s.retro = v.def.group_level(THGROUP_RETRO);
                s.hover = v.def.group_level(THGROUP_HOVER);
                if (!v.body) return;
                s.body = v.body->name;
                const VECTOR3 p = relative_position(v), u = relative_velocity(v),
                              w = angular_velocity(v);
                const MATRIX3 R = global_rotation(v);
                const Geodetic g = geodetic(*v.body, to_body_axes(*v.body, p));
                s.longitude = g.lon * DEGREES;
                s.latitude = g.lat * DEGREES;
                const double vs[3][3] = {{p.x, p.y, p.z}, {u.x, u.y, u.z}, {w.x, w.y, w.z}};
                for (int i = 0; i < 3; ++i) {
                    s.position[i] = vs[0][i];
                    s.velocity[i] = vs[1][i];
                    s.angular_velocity[i] = vs[2][i];
                }
                const double m[9] = {R.m11, R.m12, R.m13, R.m21, R.m22, R.m23, R.m31, R.m32, R.m33};
                for (int i = 0; i < 9; ++i) s.attitude[i] = m[i];
            },
            false);
        return s;
    }

    std::string hud() {
        std::lock_guard<std::mutex> busy(busy_);
        return checked()->display().hud_text;
    }

    std::string debug() {
        std::lock_guard<std::mutex> busy(busy_);
        return std::string(checked()->display().debug);
    }

    std::vector<std::string> vessels() {
        std::lock_guard<std::mutex> busy(busy_);
        std::vector<std::string> names;
        for (const auto& v : checked()->vessels()) names.push_back(v->name);
        return names;
    }

    std::string focus() {
        std::lock_guard<std::mutex> busy(busy_);
        Vessel* v = checked()->focus();
        return v ? v->name : std::string();
    }

    double time() {
        std::lock_guard<std::mutex> busy(busy_);
        return checked()->time().simt;
    }

    double dt() const { return settings_.dt; }

    /// The crew aboard `name` as its UMMUCREW lines give them ("Capt-Ann_Lee-41-65-74"): the
    /// host knows a crew only through what the vessel saves.
    std::vector<std::string> crew(const std::string& name) {
        std::lock_guard<std::mutex> busy(busy_);
        std::vector<std::string> members;
        in_world([&] {
            Vessel& v = vessel(name);
            for (const auto& [line, number] :
                 content_lines(saved_block(*world_, v, nullptr, false), "")) {
                const std::vector<std::string> w = split_words(line);
                if (w.size() >= 2 && iequals(w[0], "UMMUCREW")) members.push_back(w[1]);
            }
        });
        return members;
    }

    /// The event lines since the last call, each "<time> <event> <args>".
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> busy(busy_);
        checked();
        return log_->take_lines();
    }

    /// The world as a scenario text.
    std::string save() {
        std::lock_guard<std::mutex> busy(busy_);
        std::string text;
        Error refused;
        in_world([&] {
            if (!save_scenario(*world_, text, refused))
                fail(Error("cannot save the scenario: " + refused.text()), true);
        });
        return text;
    }

    /// Hands the telemetry rows written so far to its file; false when there is no telemetry.
    bool flush_telemetry() {
        std::lock_guard<std::mutex> busy(busy_);
        if (!settings_.telemetry) return false;
        telemetry_.flush();
        if (!telemetry_.failure().empty())
            fail(Error("cannot write the telemetry: " + telemetry_.failure()), true);
        return true;
    }

private:
    World* checked() {
        if (!world_) fail(Error("the world is closed"));
        return world_.get();
    }

    Vessel& vessel(const std::string& name) {
        Vessel* v = world_->find(name);
        if (!v) fail(Error("no vessel \"" + shown(name) + "\""), true);
        return *v;
    }

    static bool steps_itself(const ScriptCommand& c) {
        return c.id() == CommandId::STEP || c.id() == CommandId::WAIT;
    }

    /// Runs `work` with the world current in the simulator folder, under the modules' lock
    /// when it runs a module's code outside a step (a step takes the lock itself).
    template <class Work>
    void in_world(Work&& work, bool runs_modules = true) {
        World* w = checked();
        Inside inside;
        World::Current current(w);
        if (!runs_modules) {
            work();
        } else {
            std::lock_guard<ModuleLock> modules(g_module_lock);
            work();
        }
    }

    void run(const ScriptCommand& c) {
        Error failure;
        bool done = false;
        {
            std::unique_ptr<py::gil_scoped_release> free;
            if (steps_itself(c)) free = std::make_unique<py::gil_scoped_release>();
            std::lock_guard<std::mutex> busy(busy_);
            in_world([&] { done = run_command(*world_, c, settings_, failure); }, !steps_itself(c));
        }
        if (!done) fail(failure, true);
    }

    std::unique_ptr<Session> session_;
    Scenario scenario_;
    RunSettings settings_;
    Telemetry telemetry_;
    std::unique_ptr<FlightLog> log_;
    std::unique_ptr<World> world_;
    bool claimed_ = false;
    std::mutex busy_;  // one operation at a time on this world
};

}  // namespace

PYBIND11_MODULE(_vek2, m) {
    m.doc() = "The host library's worlds, for the vek2 package (use vek2.World).";
    m.attr("MAX_STEP_LENGTH") = MAX_STEP_LENGTH;
    m.attr("TELEMETRY_HEADER") = Telemetry::HEADER;

    // Failures reach Python as the package's own classes, made in Python (vek2.errors).
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const Failure& f) {
            py::module_ errors = py::module_::import("vek2.errors");
            py::object type = errors.attr(f.command ? "CommandError" : "Error");
            py::object e = type(f.error.message, f.error.file, f.error.line);
            PyErr_SetObject(type.ptr(), e.ptr());
        }
    });

    py::class_<VesselState>(m, "VesselState")
        .def_readonly("name", &VesselState::name)
        .def_readonly("status", &VesselState::status)
        .def_readonly("body", &VesselState::body)
        .def_readonly("line", &VesselState::line)
        .def_property_readonly("alt", [](const VesselState& s) { return s.f.alt; })
        .def_property_readonly("agl", [](const VesselState& s) { return s.f.agl; })
        .def_property_readonly("vs", [](const VesselState& s) { return s.f.vs; })
        .def_property_readonly("hs", [](const VesselState& s) { return s.f.hs; })
        .def_property_readonly("pitch", [](const VesselState& s) { return s.f.pitch; })
        .def_property_readonly("bank", [](const VesselState& s) { return s.f.bank; })
        .def_property_readonly("hdg", [](const VesselState& s) { return s.f.hdg; })
        .def_property_readonly("mass", [](const VesselState& s) { return s.f.mass; })
        .def_property_readonly("prop", [](const VesselState& s) { return s.f.prop; })
        .def_property_readonly("rho", [](const VesselState& s) { return s.f.rho; })
        .def_property_readonly("mach", [](const VesselState& s) { return s.f.mach; })
        .def_readonly("longitude", &VesselState::longitude)
        .def_readonly("latitude", &VesselState::latitude)
        .def_readonly("main", &VesselState::main)
        .def_readonly("retro", &VesselState::retro)
        .def_readonly("hover", &VesselState::hover)
        .def_property_readonly("position",
                               [](const VesselState& s) { return vector_array(s.position); })
        .def_property_readonly("velocity",
                               [](const VesselState& s) { return vector_array(s.velocity); })
        .def_property_readonly(
            "angular_velocity",
            [](const VesselState& s) { return vector_array(s.angular_velocity); })
        .def_property_readonly("attitude",
                               [](const VesselState& s) {
                                   py::array_t<double> a({3, 3});
                                   for (int i = 0; i < 9; ++i) a.mutable_data()[i] = s.attitude[i];
                                   return a;
                               })
        .def("__repr__", [](const VesselState& s) { return "<VesselState " + s.line + ">"; });

    py::class_<Error>(m, "Failure")
        .def_readonly("file", &Error::file)
        .def_readonly("line", &Error::line)
        .def_readonly("message", &Error::message)
        .def("__str__", &Error::text);

    py::class_<PyWorld>(m, "World")
        .def(py::init<const std::string&, const std::string&, bool, const std::string&,
                      const std::string&, double, bool, unsigned, const std::string&, double,
                      bool>(),
             py::arg("scenario"), py::arg("text"), py::arg("from_text"), py::arg("name"),
             py::arg("root"), py::arg("dt"), py::arg("sound"), py::arg("threads"),
             py::arg("telemetry_path"), py::arg("every"), py::arg("echo"))
        .def("close", &PyWorld::close)
        .def_property_readonly("closed", &PyWorld::closed)
        .def("command", &PyWorld::command, py::arg("name"), py::arg("words"),
             py::arg("rest") = std::string())
        .def("step", &PyWorld::step, py::arg("steps"), py::arg("dt"))
        .def("wait", &PyWorld::wait, py::arg("seconds"))
        .def("run_script_text", &PyWorld::run_script_text, py::arg("file"), py::arg("text"))
        .def("state", &PyWorld::state, py::arg("vessel"))
        .def("hud", &PyWorld::hud)
        .def("debug", &PyWorld::debug)
        .def("vessels", &PyWorld::vessels)
        .def("focus", &PyWorld::focus)
        .def("time", &PyWorld::time)
        .def_property_readonly("dt", &PyWorld::dt)
        .def("crew", &PyWorld::crew, py::arg("vessel"))
        .def("events", &PyWorld::events)
        .def("save", &PyWorld::save)
        .def("flush_telemetry", &PyWorld::flush_telemetry);
}
