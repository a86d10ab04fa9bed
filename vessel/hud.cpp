// The HUD message line: one text that replaces the previous one and shows for 15 seconds of
// simulation time, counted down only while the HUD is drawn.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vessel/vek2.h"

namespace {

/// Seconds of simulation time that a message shows while the HUD is drawn.
constexpr double HUD_MESSAGE_SECONDS = 15.0;

/// The line is drawn at this x, in pixels, and at y = LINE_HEIGHT x (HUD height div ROWS).
constexpr int HUD_MESSAGE_X = 5;
constexpr int HUD_LINE_HEIGHT = 20;
constexpr int HUD_ROWS = 60;

}  // namespace

void VEK2::PostHudMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text after 255 characters and always ends it.
    if (std::vsnprintf(hud_message, sizeof hud_message, format, args) < 0) hud_message[0] = '\0';
    va_end(args);
    hud_message_time = HUD_MESSAGE_SECONDS;
}

void VEK2::clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC) {
    VESSEL2::clbkDrawHUD(mode, hps, hDC);
    if (!(hud_message_time > 0)) return;
    // Integer division: a HUD less than 60 pixels high gets the line at the top.
    const int y = HUD_LINE_HEIGHT * ((hps ? hps->H : 0) / HUD_ROWS);
    TextOut(hDC, HUD_MESSAGE_X, y, hud_message, static_cast<int>(std::strlen(hud_message)));
    // The frame in which the time reaches 0 still shows the message; the next one does not.
    hud_message_time -= oapiGetSimStep();
    if (hud_message_time < 0) hud_message_time = 0;
}
