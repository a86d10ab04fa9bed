// Crew entry: every 0.25 s of simulation time while the airlock is open, the scan looks through
// the vessels of the simulation for a crew vessel standing strictly inside the airlock box, or
// for a transfer vessel that a docked vessel sent to this one; the per-step entry work deletes
// what it found and adds the member to the roster.
//
// A crew vessel gives the member back by its name ("UMmu_" and the label, blanks written as
// "_") and by its last attachment to a parent, "U-Mm" (age, pulse, weight); a transfer vessel,
// named "UMmuT" and this vessel's name, by the record in the transfer file. The transfer vessel
// names only its addressee; the member it carries is on its "U-Mm" (age, pulse, weight), like any
// crew vessel's, so a record is taken only when it is one that a sender writes and carries those
// same numbers.
#include <cstdio>
#include <cstring>
#include <string>

#include "crew/crew_data.h"
#include "crew/crew_manager.h"
#include "crew/crew_tables.h"
#include "crew/crew_vessel.h"
#include "crew/label.h"
#include "crew/text.h"
#include "host/platform/platform.h"

namespace crew {
namespace {

// Attachments to a parent that a crew vessel has at least: the add-on's own and "U-Mm" last.
constexpr DWORD CREW_VESSEL_ATTACHMENTS = 2;
// The debug line's size, characters with the terminator.
constexpr std::size_t DEBUG_LINE_SIZE = 256;

// The member that an arriving name gives back: a crew vessel's name (its "_" turned into blanks)
// or a transfer record's name field, each "UMmu_" and the label in that text's form.
label::Member arrival_of(const char* entered_name, bool from_record) {
    const std::size_t prefix = std::strlen(CREW_VESSEL_PREFIX);
    if (text::bounded_length(entered_name, prefix) < prefix) return {};
    return from_record ? label::from_record(entered_name + prefix)
                       : label::from_vessel_name(entered_name + prefix);
}

// A name that gives back nobody the roster could take: the vessel is left where it is, since
// deleting it would lose the person.
bool names_a_member(const char* entered_name, bool from_record) {
    return arrival_of(entered_name, from_record).name[0] != '\0';
}

// The characters of two vessel names are the same when equal, or when one is "_" and the other
// a blank: a transfer vessel's name carries "_" for every blank of the partner's name.
bool same_name_character(char a, char b) {
    const auto blank = [](char c) { return c == ' ' ? '_' : c; };
    return blank(a) == blank(b);
}

// The member that a crew or transfer vessel carries on its last attachment to a parent, "U-Mm":
// (age, pulse, weight) cut toward zero. False when that attachment is missing or another one.
bool carried_member(const VESSEL& v, int& age, int& pulse, int& weight) {
    const DWORD n = v.AttachmentCount(true);
    ATTACHMENTHANDLE a = n > 0 ? v.GetAttachmentHandle(true, n - 1) : nullptr;
    const char* id = a != nullptr ? v.GetAttachmentId(a) : nullptr;
    if (id == nullptr || std::strcmp(id, MEMBER_ATTACHMENT_ID) != 0) return false;
    VECTOR3 member, unused_dir, unused_rot;
    v.GetAttachmentParams(a, member, unused_dir, unused_rot);
    age = cut_to_int(member.x);
    pulse = cut_to_int(member.y);
    weight = cut_to_int(member.z);
    return true;
}

}  // namespace

// True when the 104 bytes are the record that a sender wrote for the member `transfer_vessel`
// carries. Every sender writes "UMmu_" and the label, ended within the 38 characters of the
// field; age, pulse and value within their record limits; 0 in the two last fields (a transfer is
// no ejection); and the same age, pulse and weight on the transfer vessel's "U-Mm", though a
// sender may have put the age and pulse there before limiting them for the record. Random bytes
// fail the fixed fields; a record of someone else fails the numbers, unless that person shares
// all three of them, which the transfer vessel cannot tell apart.
bool record_of(const unsigned char* bytes, const VESSEL& transfer_vessel) {
    const char* name = reinterpret_cast<const char*>(bytes + RECORD_NAME);
    const std::size_t prefix = std::strlen(CREW_VESSEL_PREFIX);
    if (std::memchr(name, '\0', RECORD_TEXT_CHARS + 1) == nullptr ||
        std::strncmp(name, CREW_VESSEL_PREFIX, prefix) != 0 || !names_a_member(name, true))
        return false;
    const int age = get_int32(bytes + RECORD_AGE);
    const int pulse = get_int32(bytes + RECORD_PULSE);
    if (!RECORD_AGE_LIMIT.range.holds(age) || !RECORD_PULSE_LIMIT.range.holds(pulse) ||
        !RECORD_VALUE_LIMIT.range.holds(get_int32(bytes + RECORD_VALUE)) ||
        get_int32(bytes + RECORD_UNUSED) != 0 || get_int32(bytes + RECORD_EJECT) != 0)
        return false;
    int carried_age = 0, carried_pulse = 0, carried_weight = 0;
    return carried_member(transfer_vessel, carried_age, carried_pulse, carried_weight) &&
           RECORD_AGE_LIMIT.apply(carried_age) == age &&
           RECORD_PULSE_LIMIT.apply(carried_pulse) == pulse &&
           carried_weight == get_int32(bytes + RECORD_WEIGHT);
}

bool names_vessel(const char* addressee, const char* vessel_name) {
    if (addressee == nullptr || vessel_name == nullptr) return false;
    // The sender cuts the whole transfer vessel name to 38 characters, so a long name arrives
    // as its start: those characters must match, and the addressee must have been cut there.
    const std::size_t room = RECORD_TEXT_CHARS - std::strlen(TRANSFER_VESSEL_PREFIX);
    std::size_t i = 0;
    for (; i < room; ++i) {
        if (addressee[i] == '\0' || vessel_name[i] == '\0') return addressee[i] == vessel_name[i];
        if (!same_name_character(addressee[i], vessel_name[i])) return false;
    }
    return addressee[i] == '\0';
}

bool read_transfer_file(std::string& bytes) {
    return platform::read_file_start(TRANSFER_FILE, bytes, RECORD_SIZE) &&
           bytes.size() == RECORD_SIZE;
}

bool CrewAirlock::meant_for_this_vessel(const char* addressee) const {
    return names_vessel(addressee, vessel_iface->GetName());
}

bool CrewAirlock::take_transfer_record(const VESSEL& transfer_vessel) {
    // A record that cannot be read whole would bring in stale data from the buffer, and one that
    // is not the member's would bring in somebody else: the transfer vessel and its file are left
    // as they are, and the next scan tries again. Only the record's own bytes are read, whatever
    // the file holds after them.
    std::string read;
    if (!read_transfer_file(read)) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(read.data());
    if (!record_of(bytes, transfer_vessel)) return false;
    std::memcpy(module_data().crew_transfer_record, bytes, RECORD_SIZE);
    platform::delete_file(TRANSFER_FILE);
    text::copy_cut(entered_name, sizeof entered_name,
                   reinterpret_cast<const char*>(bytes + RECORD_NAME), RECORD_TEXT_SIZE - 1);
    entered_age = get_int32(bytes + RECORD_AGE);
    entered_pulse = get_int32(bytes + RECORD_PULSE);
    entered_weight = get_int32(bytes + RECORD_WEIGHT);
    return true;
}

// A transfer vessel that waits for this vessel with no record to take stays for the next scan,
// but not silently: the debug line says so once, as the crew system reports its other failures
// there, and is cleared when the transfer is taken or the transfer vessel has gone. Only a text
// that is still this one's is cleared; nothing of the file is shown.
void CrewAirlock::report_refused_transfer(bool refused_now) {
    if ((transfer_refused != 0) == refused_now) return;
    transfer_refused = refused_now ? 1 : 0;
    char* line = oapiDebugString();
    if (line == nullptr) return;
    if (refused_now)
        text::copy_cut(line, DEBUG_LINE_SIZE, TRANSFER_REFUSED_REPORT, DEBUG_LINE_SIZE - 1);
    else if (std::strcmp(line, TRANSFER_REFUSED_REPORT) == 0)
        line[0] = '\0';
}

int CrewAirlock::scan_for_crew() {
    scan_timer += oapiGetSimStep();
    if (scan_timer <= SCAN_INTERVAL) return SCAN_NONE;
    scan_timer = 0;
    if (state != 1) return SCAN_NONE;
    if (vessel_iface == nullptr || vessel == nullptr) return SCAN_NO_INTERFACE;
    entered_vessel = nullptr;
    // A crew vessel taken in while every seat is taken would be deleted and its member refused:
    // while no seat is free the scan takes nobody, and crew and transfer vessels wait outside.
    if (free_seats <= 0) return SCAN_NONE;

    const std::size_t class_prefix = std::strlen(CREW_CLASS_PREFIX);
    const std::size_t transfer_prefix = std::strlen(TRANSFER_VESSEL_PREFIX);
    const int count = static_cast<int>(oapiGetVesselCount());
    // Whether this scan met a transfer vessel for this vessel and had to leave it. A scan that
    // ends early (a crew vessel taken) may not have got to it, so only a scan that went through
    // every vessel says that it has gone.
    bool refused = false;
    for (int index = 0; index < count; ++index) {
        OBJHANDLE h = oapiGetVesselByIndex(index);
        if (h == nullptr || h == vessel) continue;
        const VESSEL* v = oapiGetVesselInterface(h);
        if (v == nullptr) continue;
        const char* class_name = v->GetClassName();
        if (class_name == nullptr || std::strncmp(class_name, CREW_CLASS_PREFIX, class_prefix) != 0)
            continue;
        const DWORD n = v->AttachmentCount(true);
        if (n < CREW_VESSEL_ATTACHMENTS) continue;
        char object_name[OBJECT_NAME_SIZE] = {};
        oapiGetObjectName(h, object_name, OBJECT_NAME_SIZE);

        if (std::strncmp(object_name, TRANSFER_VESSEL_PREFIX, transfer_prefix) == 0) {
            // A transfer vessel for another vessel is that vessel's, or finds its way back
            // (bring_back_transfers); the scan goes on past it.
            if (!meant_for_this_vessel(object_name + transfer_prefix)) continue;
            if (!take_transfer_record(*v)) {
                refused = true;
                continue;
            }
            report_refused_transfer(false);
            entered_vessel = h;
            return SCAN_TRANSFER;
        }

        if (!carried_member(*v, entered_age, entered_pulse, entered_weight)) continue;
        text::copy_field(entered_name, v->GetName());
        for (char* c = entered_name; *c != '\0'; ++c)
            if (*c == '_') *c = ' ';
        if (!names_a_member(entered_name, false)) continue;

        VECTOR3 g0, g1, own_local, other_local;
        oapiGetGlobalPos(vessel, &g0);
        oapiGetGlobalPos(h, &g1);
        vessel_iface->Global2Local(g0, own_local);
        vessel_iface->Global2Local(g1, other_local);
        const VECTOR3 d = _V(other_local.x - own_local.x, other_local.y - own_local.y,
                             other_local.z - own_local.z);
        // Strictly inside: a crew vessel on a face of the box is outside.
        if (x1 < d.x && d.x < x2 && y1 < d.y && d.y < y2 && z1 < d.z && d.z < z2) {
            if (refused) report_refused_transfer(true);
            entered_vessel = h;
            return SCAN_CREW_VESSEL;
        }
    }
    report_refused_transfer(refused);
    return SCAN_NONE;
}

int CrewManager::process_entries() {
    if (!set_up()) return ENTRY_NOT_SET_UP;
    // Transfers whose receiver has gone come back, whatever the airlock.
    const int back = bring_back_transfers();
    if (back != ENTRY_NONE) return back;
    if (airlock_open == 0) return ENTRY_NONE;  // the scan timer stands still too
    const int r = airlock.scan_for_crew();
    if (r <= 0) return ENTRY_NONE;
    const label::Member a = arrival_of(airlock.entered_name, r == SCAN_TRANSFER);
    // Who walks in takes the controls, before the crew vessel that had them goes.
    if (r == SCAN_CREW_VESSEL) oapiSetFocusObject(vessel);
    oapiDeleteVessel(airlock.entered_vessel, nullptr);
    airlock.entered_vessel = nullptr;
    // The name as the roster keeps it, cleaned, so that the queries by this name find the member.
    text::copy_field(last_entered, a.name);
    sanitize_crew_name(last_entered);
    add_member(a.name, airlock.entered_age, airlock.entered_pulse, airlock.entered_weight, a.code);
    return r;
}

}  // namespace crew
