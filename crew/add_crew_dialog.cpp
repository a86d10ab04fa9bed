// The add-crew dialog's state machine and the callback of its three input boxes.
#include "crew/add_crew_dialog.h"

#include <cstring>

#include "crew/text.h"

namespace crew {
namespace {

// Runs a dialog as a hand-over between a polled step and a callback, which share one block and its
// state. `advance` acts on the request and "given" states: it moves to a wait state and opens a
// box. `add_crew_input` acts on the wait states: it stores the text and moves to the next "given"
// state. After the third text, `advance` adds the member and goes idle.
constexpr const char* NAME_TITLE = "Enter new crew's name (or escape)";
constexpr const char* AGE_TITLE = "Enter crew's age";
constexpr const char* FUNCTION_TITLE = "Enter function (Capt,Sec,Vip,Sci,Doc,Tech,Crew,Pax)";
// Sets the visible width only; the callback accepts up to 38 characters.
constexpr int BOX_VISIBLE_CHARS = 30;

// Every member added this way has these figures; the typed age is held to its range.
constexpr int ADDED_PULSE = 70;
constexpr int ADDED_WEIGHT = 70;  // kg
constexpr int ADDED_AGE_MIN = 5;
constexpr int ADDED_AGE_MAX = 100;

void open_box(const char* title, AddCrewDialog& block) {
    oapiOpenInputBox(title, add_crew_input, nullptr, BOX_VISIBLE_CHARS, &block);
}

}  // namespace

void AddCrewDialog::reset() {
    add_crew_state = ADD_CREW_IDLE;
    std::memset(add_crew_name, 0, sizeof add_crew_name);
    std::memset(add_crew_age, 0, sizeof add_crew_age);
    std::memset(add_crew_function, 0, sizeof add_crew_function);
}

void AddCrewDialog::start() {
    reset();
    // Must follow `reset`, which sets the state to idle and would wipe out the request.
    add_crew_state = ADD_CREW_START_REQUESTED;
}

AddCrewStep AddCrewDialog::advance(CrewManager& crew) {
    AddCrewStep step;
    switch (add_crew_state) {
        case ADD_CREW_START_REQUESTED:
            // Set before the box opens, so that a text delivered at once would already find its
            // wait state.
            add_crew_state = ADD_CREW_WAIT_NAME;
            open_box(NAME_TITLE, *this);
            step.outcome = AddCrewOutcome::NAME_BOX_OPENED;
            break;
        case ADD_CREW_NAME_GIVEN:
            add_crew_state = ADD_CREW_WAIT_AGE;
            open_box(AGE_TITLE, *this);
            step.outcome = AddCrewOutcome::AGE_BOX_OPENED;
            break;
        case ADD_CREW_AGE_GIVEN:
            add_crew_state = ADD_CREW_WAIT_FUNCTION;
            open_box(FUNCTION_TITLE, *this);
            step.outcome = AddCrewOutcome::FUNCTION_BOX_OPENED;
            break;
        case ADD_CREW_FUNCTION_GIVEN: {
            // Idle is set before the outcome is known, so a refused member also ends the dialog
            // and nothing is retried on the next step.
            add_crew_state = ADD_CREW_IDLE;
            int age = text::leading_int(add_crew_age, sizeof add_crew_age, true);
            if (age > ADDED_AGE_MAX)
                age = ADDED_AGE_MAX;
            else if (age < ADDED_AGE_MIN)
                age = ADDED_AGE_MIN;
            // Reports the age after the limits, also when the member is refused: a parsed 120
            // gives 100, a parsed 3 gives 5.
            step.age = age;
            // The typed texts stay in the block until the next start.
            step.outcome = crew.add_member(add_crew_name, age, ADDED_PULSE, ADDED_WEIGHT,
                                           add_crew_function) == 1
                               ? AddCrewOutcome::MEMBER_ADDED
                               : AddCrewOutcome::MEMBER_REFUSED;
            break;
        }
        default:  // idle, or a box is waiting for its text
            break;
    }
    return step;
}

bool add_crew_input(void* /*id*/, char* text, void* usrdata) {
    if (text == nullptr || usrdata == nullptr) return false;
    // Counting to 39, one past the longest accepted text, is enough to tell that a text is too
    // long.
    const std::size_t length = text::bounded_length(text, ADD_CREW_TEXT_MAX_CHARS + 1);
    if (length < ADD_CREW_TEXT_MIN_CHARS || length > ADD_CREW_TEXT_MAX_CHARS) return false;
    auto& block = *static_cast<AddCrewDialog*>(usrdata);
    switch (block.add_crew_state) {
        case ADD_CREW_WAIT_NAME:
            text::copy_field(block.add_crew_name, text);
            block.add_crew_state = ADD_CREW_NAME_GIVEN;
            break;
        case ADD_CREW_WAIT_AGE:
            text::copy_field(block.add_crew_age, text);
            block.add_crew_state = ADD_CREW_AGE_GIVEN;
            break;
        case ADD_CREW_WAIT_FUNCTION:
            text::copy_field(block.add_crew_function, text);
            block.add_crew_state = ADD_CREW_FUNCTION_GIVEN;
            break;
        // No box is awaited, as after a `reset`: the text is dropped, yet the call still returns
        // true.
        default:
            break;
    }
    return true;
}

}  // namespace crew
