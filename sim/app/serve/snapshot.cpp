#include "sim/app/serve/snapshot.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/app/vessel_json.h"
#include "sim/formats/scenario_io.h"

namespace vek2sim {

namespace {

using json = nlohmann::json;

/// Builds a JSON value through the calls of JsonWriter (sim/formats/json.h), so that the
/// writers of sim/app/vessel_json.h fill it. Its objects keep their keys sorted, and a key given
/// twice keeps the later value.
class JsonBuilder {
public:
    JsonBuilder& begin_object() {
        open(json::object());
        return *this;
    }
    JsonBuilder& end_object() {
        open_.pop_back();
        return *this;
    }
    JsonBuilder& begin_array() {
        open(json::array());
        return *this;
    }
    JsonBuilder& end_array() {
        open_.pop_back();
        return *this;
    }
    /// The key of the next value inside an object.
    JsonBuilder& key(const std::string& k) {
        key_ = k;
        return *this;
    }
    JsonBuilder& value(const std::string& s) { return put(s); }
    JsonBuilder& value(const char* s) { return put(std::string(s ? s : "")); }
    JsonBuilder& value(double d) { return put(d); }
    JsonBuilder& value(int i) { return put(i); }
    JsonBuilder& value(unsigned i) { return put(i); }
    JsonBuilder& value(bool b) { return put(b); }
    JsonBuilder& null() { return put(nullptr); }
    JsonBuilder& value(const VECTOR3& v) { return put(json::array({v.x, v.y, v.z})); }

    /// The value built.
    json take() { return std::move(root_); }

private:
    JsonBuilder& put(json v) {
        place(std::move(v));
        return *this;
    }
    // Puts `v` where the next value goes: the root, the end of the open array or the key of
    // the open object. The open containers are ancestors of one another, so adding to the
    // innermost moves none of them.
    json* place(json v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        json& top = *open_.back();
        if (top.is_object()) return &(top[key_] = std::move(v));
        top.push_back(std::move(v));
        return &top.back();
    }
    void open(json container) { open_.push_back(place(std::move(container))); }

    json root_;
    std::vector<json*> open_;
    std::string key_;
};

}  // namespace

std::string snapshot(World& world, bool paused, double speed) {
    JsonBuilder vessels;
    vessels.begin_array();
    for (const auto& owned : world.vessels()) {
        Vessel& v = *owned;
        if (v.deleted) continue;
        write_vessel_state(vessels, v, own_lines(world, v));
    }
    vessels.end_array();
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
                  {"vessels", vessels.take()}};
    return frame.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace vek2sim
