// The add-crew dialog: three of the simulator's input boxes in a row (name, age, function), then
// the member is added to a crew manager. The owner starts it (a key), advances it on every step
// and posts the message for what advance reports; the boxes' callback stores the typed texts.
#pragma once

#include "crew/crew_manager.h"

namespace crew {

constexpr int ADD_CREW_TEXT_SIZE = 40;       ///< each typed text's field, with the terminator
constexpr int ADD_CREW_TEXT_MIN_CHARS = 2;   ///< shorter texts are refused by the box
constexpr int ADD_CREW_TEXT_MAX_CHARS = 38;  ///< longer texts are refused by the box

/// The dialog's states; a box opens on the step after the previous text was accepted.
enum AddCrewState : unsigned char {
    ADD_CREW_IDLE = 0,
    ADD_CREW_START_REQUESTED = 1,  ///< the name box opens on the next step
    ADD_CREW_WAIT_NAME = 2,
    ADD_CREW_NAME_GIVEN = 3,  ///< the age box opens on the next step
    ADD_CREW_WAIT_AGE = 4,
    ADD_CREW_AGE_GIVEN = 5,  ///< the function box opens on the next step
    ADD_CREW_WAIT_FUNCTION = 6,
    ADD_CREW_FUNCTION_GIVEN = 7,  ///< the member is added on the next step
};

/// What one advance did.
enum class AddCrewOutcome {
    NOTHING,  ///< idle, or waiting for a box
    NAME_BOX_OPENED,
    AGE_BOX_OPENED,
    FUNCTION_BOX_OPENED,
    MEMBER_ADDED,    ///< post: Crew "<add_crew_name>" aged <age> added to vessel
    MEMBER_REFUSED,  ///< post: ERROR: Crew not added (vessel full?)
};

/// An advance's outcome, with the age (years, 5 to 100) given to add_member when the dialog
/// ended.
struct AddCrewStep {
    AddCrewOutcome outcome = AddCrewOutcome::NOTHING;
    int age = 0;
};

/// The dialog block; the boxes' callback gets its address. Owned by value by the vessel, so the
/// address stays valid while a box is open.
class AddCrewDialog {
public:
    /// Clears the block and asks for the name box on the next advance; a dialog under way is
    /// dropped.
    void start();
    /// Clears the block and leaves the dialog idle (class set-up).
    void reset();
    /// Moves the dialog on by one step: opens the next box, or adds the member to `crew` with
    /// pulse 70 and weight 70 kg once all three texts are in.
    AddCrewStep advance(CrewManager& crew);

    unsigned char add_crew_state = ADD_CREW_IDLE;     ///< AddCrewState
    char add_crew_name[ADD_CREW_TEXT_SIZE] = {};      ///< the name as typed
    char add_crew_age[ADD_CREW_TEXT_SIZE] = {};       ///< the age as typed
    char add_crew_function[ADD_CREW_TEXT_SIZE] = {};  ///< the function as typed
};

/// The input boxes' callback: stores `text` into the dialog block `usrdata` for the box that
/// waits. False (the text is refused, the box stays open) for fewer than 2 or more than 38
/// characters; `id` is not used.
bool add_crew_input(void* id, char* text, void* usrdata);

}  // namespace crew
