/*
 * Delivers key presses and input box answers to vessel code inside a World::Calling scope, and
 * sweeps the world only after that scope has closed.
 */
#include "sim/core/input.h"

#include "sim/core/text.h"

namespace vek2sim {

int press_key(World& world, unsigned key, bool shift, bool ctrl) {
    // The key indexes kstate below, so one beyond its end is refused.
    if (!world.focus() || key >= OAPI_KEY_STATE_SIZE) return 0;
    char kstate[OAPI_KEY_STATE_SIZE] = {};
    const char held = static_cast<char>(0x80);
    if (shift) kstate[OAPI_KEY_LSHIFT] = held;
    if (ctrl) kstate[OAPI_KEY_LCONTROL] = held;
    kstate[key] = held;
    Vessel* v = world.focus();
    if (world.events().enabled())
        world.events().record(v->name, "clbkConsumeBufferedKey", format("0x%02X down", key));
    int result = 0;
    {
        World::Calling calling(world, v);
        result = v->iface->clbkConsumeBufferedKey(key, true, kstate);
        // The press may have moved the focus or deleted v, whose flag is still read here before
        // the sweep; either way no release follows.
        if (world.focus() == v && !v->deleted) {
            // Shift and ctrl stay held through the release.
            kstate[key] = 0;
            v->iface->clbkConsumeBufferedKey(key, false, kstate);
        }
    }
    world.sweep();
    return result;
}

BoxAnswer answer_input_box(World& world, const std::string& text) {
    BoxAnswer answer;
    {
        World::Calling calling(world, world.find(world.display().input_box.vessel));
        answer = world.display().answer_box(text);
    }
    world.sweep();
    return answer;
}

}  // namespace vek2sim
