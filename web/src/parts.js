// What a vessel's own lines say of its moving parts and its crew. The stream carries, for every
// vessel, the lines its module would save now (`lines`: key and value) and its attachment
// points; their meaning is the module's, and this is the one place of the page that reads them:
//
//   VEK2   GEAR, LAND, RAMP "STATUS POSITION" (0 closed, 1 open, 2 closing, 3 opening; 0 to 1),
//          ENGINESTART "N" (1 armed, 0 not), one UMMUCREW "CODE-NAME-AGE-PULSE-WEIGHT" a member
//          (blanks as "_"); its airlock advertises itself on the attachment point "UMmu" (its
//          rotation vector: open 1 or closed 0, a reserved number, the free seats).
//   UMmu   UMMUJETS (0 off, 1 rising, 2 hovering, 3 coming down), UMMUWALK (1 forward, -1 back),
//          UMMUTURN (1 right, -1 left).
//
// The crew member selected for EVA is saved nowhere: the vessel says it on its HUD line when 1
// or 2 selects one ("Slot 2 ..."), and sets it back to slot 0 after an EVA, a transfer and any
// ejection. SelectedCrew follows those messages.

/// The moving parts with a status and a position, in the order the panel lists them.
export const DOORS = [
  { key: "GEAR", name: "gear" },
  { key: "LAND", name: "legs" },
  { key: "RAMP", name: "ramp" },
];

const DOOR_STATUS = ["closed", "open", "closing", "opening"];
const JETS = ["off", "rising", "hovering", "coming down"];

/// The values of every line of `v` whose key is `key` (ASCII case ignored), in their order.
export function line_values(v, key) {
  const k = key.toUpperCase();
  return (v.lines || []).filter((l) => l.key.toUpperCase() === k).map((l) => l.value);
}

function first_value(v, key) {
  const values = line_values(v, key);
  return values.length ? values[0] : null;
}

/// A door's line "STATUS POSITION" as {status (its name, or "status N" for a value the vessel
/// gives no name), position (0 to 1, or null)}, or null without the line.
export function door(v, key) {
  const value = first_value(v, key);
  if (value === null) return null;
  const [s, p] = value.trim().split(/\s+/);
  const code = Number.parseInt(s, 10);
  const position = Number.parseFloat(p);
  return {
    status: Number.isInteger(code) && DOOR_STATUS[code] ? DOOR_STATUS[code] : `status ${s}`,
    position: Number.isFinite(position) ? position : null,
  };
}

/// The engines-armed switch: true, false, or null (no line, or a value that is neither).
export function engines_armed(v) {
  const value = first_value(v, "ENGINESTART");
  const n = value === null ? NaN : Number.parseInt(value, 10);
  return n === 1 ? true : n === 0 ? false : null;
}

/// The members aboard, in their slots' order: {code, name, age}.
export function crew_aboard(v) {
  return line_values(v, "UMMUCREW").map((value) => {
    // CODE-NAME-AGE-PULSE-WEIGHT, or CODE--NAME-... for a code that needed escapes; a name
    // holds no "-".
    const fields = value.trim().split("-");
    const n = fields.length;
    const code = fields[0].replace(/%([0-9A-F]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16)));
    return {
      code,
      name: (fields[n - 4] || "").replace(/_/g, " "),
      age: Number.parseInt(fields[n - 3], 10),
    };
  });
}

/// The crew airlock that the vessel advertises: {open, free_seats}, or null when it has none.
export function airlock(v) {
  const a = (v.attachments || []).find((p) => p.id === "UMmu" && !p.to_parent);
  return a ? { open: a.rot[0] === 1, free_seats: Math.round(a.rot[2]) } : null;
}

/// A crew member's suit outside: {jets, walk, turn} in words, or null for another vessel.
export function suit(v) {
  const jets = first_value(v, "UMMUJETS");
  if (jets === null) return null;
  const n = (key) => Number.parseInt(first_value(v, key), 10) || 0;
  const walk = n("UMMUWALK"), turn = n("UMMUTURN");
  return {
    jets: JETS[Number.parseInt(jets, 10)] || `jets ${jets}`,
    walk: walk > 0 ? "forward" : walk < 0 ? "back" : "standing",
    turn: turn > 0 ? "right" : turn < 0 ? "left" : "none",
  };
}

/// The crew slot that each vessel's E and Escape act on, as the vessel's HUD line has said it.
export class SelectedCrew {
  constructor() {
    this.slots = new Map();  // vessel name -> slot
    this.hud = null;
  }

  /// Takes a frame: the focus vessel's HUD line, when it changed.
  see(frame) {
    if (frame.hud === this.hud) return;
    this.hud = frame.hud;
    const name = frame.focus;
    if (!name || !frame.hud) return;
    const slot = /^Slot (\d+) /.exec(frame.hud);
    if (slot) this.slots.set(name, Number(slot[1]));
    else if (/^EVA OK - |^Transfer to docked ship Ok| EJECTED$/.test(frame.hud)) this.slots.set(name, 0);
  }

  /// Escape was sent to `vessel`: it selects slot 0 again whatever came of it.
  ejected(vessel) {
    this.slots.set(vessel, 0);
  }

  /// The slot selected on `vessel` (0 until the vessel says otherwise).
  of(vessel) {
    return this.slots.get(vessel) || 0;
  }
}
