#include "sim/core/display.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sim/core/flight_log.h"
#include "sim/core/text.h"

namespace vek2sim {

void Display::begin_hud() {
    hud.text.clear();
    hud.drawing = true;
}

bool Display::text_out(HDC hdc, const char* str, int len) {
    if (!hud.drawing || hdc != hud_dc() || !str || len < 0) return false;
    size_t n = strnlen(str, static_cast<size_t>(len));
    if (!hud.text.empty()) hud.text += " | ";
    hud.text.append(str, n);
    return true;
}

void Display::end_hud() {
    hud.drawing = false;
    // The drawn text becomes the shown one; the buffer of the one shown before is drawn into
    // next, so that neither is copied nor made anew.
    hud_text.swap(hud.text);
}

void Display::open_box(const char* title, InputBoxCallback callback, const char* initial,
                       int vislen, void* usrdata, const Vessel* opener,
                       const std::string& opener_name) {
    const unsigned serial = input_box.serial + 1;
    input_box = InputBox{};
    input_box.open = true;
    input_box.title = title ? title : "";
    input_box.callback = callback;
    input_box.usrdata = usrdata;
    input_box.initial = initial ? initial : "";
    input_box.vislen = vislen;
    input_box.vessel = opener_name;
    input_box.opener = opener;
    input_box.serial = serial;
}

void Display::close_box() {
    const unsigned serial = input_box.serial;
    input_box = InputBox{};
    input_box.serial = serial;
}

BoxAnswer Display::answer_box(const std::string& text) {
    if (!input_box.open) return BoxAnswer::NO_BOX;
    const InputBox box = input_box;
    bool accepted = true;
    if (box.callback) {
        // The callback gets a buffer of its own, as long as the text and at least as long as the
        // debug line, that it may write into.
        std::vector<char> buffer(std::max(text.size() + 1, sizeof debug), '\0');
        std::memcpy(buffer.data(), text.data(), text.size());
        accepted = box.callback(&input_box, buffer.data(), box.usrdata);
    }
    // The callback may have opened the next box already: that one stays.
    if (accepted && input_box.open && input_box.serial == box.serial) close_box();
    return accepted ? BoxAnswer::ACCEPTED : BoxAnswer::REFUSED;
}

void Display::forget(const Vessel* v) {
    if (input_box.open && input_box.opener == v) close_box();
    if (reported_hud_vessel == v) reported_hud_vessel = nullptr;
}

void Display::report(FlightLog& log, double simt, const Vessel* focus,
                     const std::string& focus_name) {
    // What a module draws may hold what came from outside (a crew member's name, typed text):
    // the log shows it cut to MAX_SHOWN_CHARS and escaped, while the display keeps it whole.
    if (std::strncmp(debug, reported_debug.c_str(), sizeof debug) != 0) {
        reported_debug.assign(debug, strnlen(debug, sizeof debug));
        log.event(simt, "debug", shown(reported_debug));
    }
    if (hud_text != reported_hud || (focus != reported_hud_vessel && !hud_text.empty())) {
        // A line that stops showing reads "(cleared)", so that it does not look like a line cut
        // short.
        if (focus)
            log.event(simt, "hud",
                      focus_name + " " + (hud_text.empty() ? "(cleared)" : shown(hud_text)));
        reported_hud = hud_text;
        reported_hud_vessel = focus;
    }
}

}  // namespace vek2sim
