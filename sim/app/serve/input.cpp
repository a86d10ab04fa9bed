#include "sim/app/serve/input.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "sim/core/text.h"

namespace vek2sim {

namespace {

using json = nlohmann::json;

/// The longest word or text in a message, bytes.
constexpr size_t MAX_FIELD_BYTES = 255;
/// The folder of the simulator root that the page's saves go to, away from its scenarios.
constexpr const char* SAVES_FOLDER = "saves";

// `message` with the server's folders taken out of the paths in it: a person is told the name
// of a file within its folder, and never where the server keeps it.
std::string without_folders(std::string message, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        for (size_t at; !folder.empty() && (at = message.find(folder)) != std::string::npos;)
            message.erase(at, folder.size());
    return message;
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
bool check_string(const std::string& field, const std::string& s, bool one_word, Error& error) {
    if (s.size() > MAX_FIELD_BYTES) {
        error =
            Error("\"" + field + "\" is longer than " + std::to_string(MAX_FIELD_BYTES) + " bytes");
        return false;
    }
    for (unsigned char ch : s) {
        if (ch < 0x20 || ch == 0x7f) {
            error = Error("\"" + field + "\" holds a control character");
            return false;
        }
        if (one_word && ch == ' ') {
            error = Error("\"" + field + "\" is not one word");
            return false;
        }
    }
    if (one_word && s.empty()) {
        error = Error("\"" + field + "\" is empty");
        return false;
    }
    return true;
}

// A file name to save under: letters, digits, "-", "_" and ".", not starting with ".".
bool check_save_name(const std::string& name, Error& error) {
    bool ok = !name.empty() && name.size() <= 64 && name[0] != '.';
    for (char ch : name)
        ok = ok && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                    (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' || ch == '.');
    if (!ok)
        error = Error("\"file\" is not a file name of up to 64 letters, digits, '-', '_' and '.'");
    return ok;
}

}  // namespace

bool read_input(const std::string& body, Input& in, Error& error) {
    const json j = json::parse(body, nullptr, false);
    if (j.is_discarded()) {
        error = Error("the message is not JSON");
        return false;
    }
    if (!j.is_object()) {
        error = Error("the message is not a JSON object");
        return false;
    }
    const auto command = j.find("command");
    if (command == j.end() || !command->is_string()) {
        error = Error("the message has no \"command\" string");
        return false;
    }
    const std::string name = command->get<std::string>();
    if (name == "pause") {
        const auto paused = j.find("paused");
        if (j.size() != 2 || paused == j.end() || !paused->is_boolean()) {
            error = Error("\"pause\" takes \"paused\": true or false, and nothing else");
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
        error = Error("unknown command \"" + name + "\" (" + names + "pause)");
        return false;
    }
    for (const auto& item : j.items()) {
        const bool known = item.key() == "command" ||
                           std::any_of(message->fields.begin(), message->fields.end(),
                                       [&](const MessageField& f) { return item.key() == f.name; });
        if (!known) {
            error = Error("\"" + name + "\" has no field \"" + item.key() + "\"");
            return false;
        }
    }
    std::vector<std::string> words;
    std::string rest;
    for (const MessageField& f : message->fields) {
        const auto value = j.find(f.name);
        if (value == j.end()) {
            if (f.required) {
                error = Error("\"" + name + "\" needs \"" + f.name + "\"");
                return false;
            }
            continue;
        }
        switch (f.kind) {
            case FieldKind::WORD:
            case FieldKind::TEXT: {
                if (!value->is_string()) {
                    error = Error("\"" + std::string(f.name) + "\" is not a string");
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
                    error = Error("\"" + std::string(f.name) + "\" is not a number");
                    return false;
                }
                words.push_back(format("%.17g", value->get<double>()));
                break;
            case FieldKind::FLAG:
                if (!value->is_boolean()) {
                    error = Error("\"" + std::string(f.name) + "\" is not true or false");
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
        if (!scn) words[0] += ".scn";
    }
    // The script command's own reading checks the rest: key names, groups, ranges.
    in.command.row = script_row(name);
    if (!in.command.row) {
        error = Error("\"" + name + "\" is not a script command");
        return false;
    }
    Error refused;
    if (!in.command.row->parse(words, rest, in.command, refused)) {
        error = Error(refused.message);
        return false;
    }
    return true;
}

Reply error_reply(int status, const std::string& message) {
    return {status, json{{"error", message}}.dump(-1, ' ', false, json::error_handler_t::replace)};
}

InputRunner::InputRunner(World& world, const std::string& root)
    : world_(world), saves_(root + "/" + SAVES_FOLDER), root_(root) {
    script_.file = "input";
    settings_.start_folder = saves_;  // a save's file is named within the saves folder
}

Reply InputRunner::run(const Input& in) {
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
    if (id == CommandId::SAVE) {
        // Made when missing (a folder that is there already is left as it is).
        std::error_code ec;
        std::filesystem::create_directory(saves_, ec);
        if (ec)
            return error_reply(
                400, std::string("cannot make the folder ") + SAVES_FOLDER + ": " + ec.message());
    }
    // What cannot be done now is refused, and the command has changed nothing. The log on
    // standard error names the whole path; the answer only the file within its folder.
    ScriptRun run{world_, script_, settings_, 0, {}};
    c.row->run(run, c);
    if (run.failures > 0)
        return error_reply(
            400, without_folders(run.first.message, {saves_ + "/", root_ + "/", saves_, root_}));
    json ok = {{"ok", true}};
    if (id == CommandId::SAVE) ok["file"] = std::get<FileArgs>(c.args).file;
    return {200, ok.dump()};
}

}  // namespace vek2sim
