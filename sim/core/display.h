// The display: what the simulator shows its user besides the flight itself. The HUD text that
// the focus vessel draws, the debug line, and the one input box that can be open; and what the
// flight log has last been told of them.
#pragma once

#include <string>

#include "host/types.h"

namespace vek2sim {

class FlightLog;
struct Vessel;

/// The one input box that the display can hold open: what oapiOpenInputBox was given.
struct InputBox {
    bool open = false;
    std::string title;
    InputBoxCallback callback = nullptr;  ///< null: any text is taken and the box closes
    void* usrdata = nullptr;
    std::string initial;             ///< the text the box starts with
    int vislen = 20;                 ///< visible width, characters
    std::string vessel;              ///< the vessel whose callback opened it, or empty
    const Vessel* opener = nullptr;  ///< that vessel: the box closes when it goes
    unsigned serial = 0;             ///< counts openings, so an answer closes only its own box
};

/// What typing into the input box came to.
enum class BoxAnswer {
    NO_BOX,    ///< no box was open
    ACCEPTED,  ///< the callback took the text; the box closed
    REFUSED,   ///< the callback refused the text; the box stays open
};

struct Display {
    /// The HUD surface while a vessel draws on it (1024 x 768): the texts drawn, joined with
    /// " | ".
    struct HudSurface {
        bool drawing = false;
        std::string text;
    } hud;
    std::string hud_text;  ///< what the focus vessel's HUD drew in the last step
    char debug[256] = {};  ///< the debug line
    InputBox input_box;

    // What the flight log was last told.
    std::string reported_debug;
    std::string reported_hud;
    const Vessel* reported_hud_vessel = nullptr;

    /// The device context that the HUD surface hands to clbkDrawHUD.
    HDC hud_dc() { return reinterpret_cast<HDC>(&hud); }
    /// Starts drawing the HUD: the surface is empty.
    void begin_hud();
    /// Text drawn on the HUD surface; false when `hdc` is not the surface being drawn.
    bool text_out(HDC hdc, const char* str, int len);
    /// Ends drawing: the surface's text becomes the HUD text.
    void end_hud();

    /// Opens the input box, in place of one that is open.
    void open_box(const char* title, InputBoxCallback callback, const char* initial, int vislen,
                  void* usrdata, const Vessel* opener, const std::string& opener_name);
    /// Closes the input box without an answer.
    void close_box();
    /// Gives the open box the text `text`, as the user typing it and pressing Enter; the box
    /// closes when its callback accepts the text (unless the callback opened another box).
    BoxAnswer answer_box(const std::string& text);
    /// Forgets a vessel that goes: its box closes, its HUD is no longer the one reported.
    void forget(const Vessel* v);

    /// Prints the events that changed since the last report: `debug` when the debug line
    /// changed, `hud` when the focus vessel's HUD text changed or the focus moved to a vessel
    /// that shows text ("(cleared)" when it stopped showing). Each text is logged as shown()
    /// gives it: escaped, cut to MAX_SHOWN_CHARS.
    void report(FlightLog& log, double simt, const Vessel* focus, const std::string& focus_name);
};

}  // namespace vek2sim
