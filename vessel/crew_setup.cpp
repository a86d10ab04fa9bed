// The crew of a VEK2: its set-up with this vessel's values, and the add-crew dialog's steps.
#include "vessel/crew_setup.h"

#include "vessel/vek2.h"

using namespace vek2_crew;

// In this order, no result checked: a vessel without the crew add-on still flies, and the debug
// line says why it carries no crew.
void VEK2::setup_crew() {
    crew.init(GetHandle());
    const AirlockBox& b = AIRLOCK_BOX;
    crew.define_airlock(AIRLOCK_CLOSED, b.x1, b.x2, b.y1, b.y2, b.z1, b.z2);
    crew.set_eva_placement(EVA_POSITION, EVA_ROTATION);
    crew.set_max_seats(SEATS);
    crew_selected = 0;
    PostHudMessage("%s", WELCOME_TEXT);
    add_crew.reset();
}

void VEK2::add_crew_dialog(int command) {
    if (command == 1) {
        add_crew.start();
        return;
    }
    const crew::AddCrewStep step = add_crew.advance(crew);
    if (step.outcome == crew::AddCrewOutcome::MEMBER_ADDED)
        PostHudMessage("Crew \"%s\" aged %i added to vessel", add_crew.add_crew_name, step.age);
    else if (step.outcome == crew::AddCrewOutcome::MEMBER_REFUSED)
        PostHudMessage("ERROR: Crew not added (vessel full?)");
}
