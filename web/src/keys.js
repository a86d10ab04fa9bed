// The key map: the VEK2's own keys and a crew member's, which go to the focus vessel as key
// presses, and the page's keys for the engines (thrust levels that the simulator holds) and the
// camera. Any other letter or digit is sent to the focus vessel too.

/// The vessel's keys, as its module answers them.
export const VESSEL_KEYS = [
  ["G", "landing gear down or up"],
  ["J", "landing legs out or in (gear down)"],
  ["K", "arm or disarm the engines"],
  ["D", "ramp and airlock open or closed"],
  ["1 / 2", "next / previous crew member"],
  ["E", "selected member out on EVA"],
  ["Esc", "eject the selected member"],
  ["S", "crew aboard and seats free"],
  ["C", "suit mesh for those who leave"],
  ["M", "add a crew member (a form)"],
];

/// A crew member's keys, when the focus is on her (a vessel of the class UMmu): her walk and
/// turn on the ground, her suit's jets. They go to the focus vessel as the vessel's keys do.
export const CREW_KEYS = [
  ["W / S", "walk: a step toward forward / back (1.4 m/s)"],
  ["A / D", "turn: a step toward left / right (45°/s)"],
  ["X", "stand still"],
  ["R", "jets: rise at 1 m/s"],
  ["H", "jets: hover"],
  ["F", "jets: come down at 1 m/s, off once down"],
];

/// Engine keys: a thrust group stepped by `step` (its level held until changed), or held at
/// full while the key is down (`hold`). Matched on KeyboardEvent.key, or on .code for the
/// number pad, whose digits are not the vessel's.
export const ENGINE_KEYS = [
  { keys: ["PageUp"], codes: ["Numpad0"], group: "hover", step: 0.1, label: "Page Up / Num 0", what: "hover engines +10%" },
  { keys: ["PageDown"], codes: ["NumpadDecimal"], group: "hover", step: -0.1, label: "Page Down / Num .", what: "hover engines −10%" },
  { keys: ["=", "+"], codes: ["NumpadAdd"], group: "main", step: 0.1, label: "+ / Num +", what: "main engine +10%" },
  { keys: ["-"], codes: ["NumpadSubtract"], group: "main", step: -0.1, label: "− / Num −", what: "main engine −10%" },
  { keys: ["]"], codes: ["NumpadMultiply"], group: "retro", step: 0.1, label: "] / Num *", what: "retro engines +10%" },
  { keys: ["["], codes: ["NumpadDivide"], group: "retro", step: -0.1, label: "[ / Num /", what: "retro engines −10%" },
  { keys: ["Backspace"], codes: ["NumpadEnter"], group: null, step: 0, label: "Backspace", what: "hover, main and retro off" },
  { keys: ["ArrowUp"], codes: ["Numpad8"], group: "pitchdown", hold: true, label: "↑ / Num 8", what: "pitch down (held)" },
  { keys: ["ArrowDown"], codes: ["Numpad2"], group: "pitchup", hold: true, label: "↓ / Num 2", what: "pitch up (held)" },
  { keys: ["ArrowLeft"], codes: ["Numpad4"], group: "bankleft", hold: true, label: "← / Num 4", what: "bank left (held)" },
  { keys: ["ArrowRight"], codes: ["Numpad6"], group: "bankright", hold: true, label: "→ / Num 6", what: "bank right (held)" },
  { keys: [","], codes: ["Numpad1"], group: "yawleft", hold: true, label: ", / Num 1", what: "yaw left (held)" },
  { keys: ["."], codes: ["Numpad3"], group: "yawright", hold: true, label: ". / Num 3", what: "yaw right (held)" },
];

/// Camera keys (with Shift, so that the arrows stay the attitude keys).
export const CAMERA_KEYS = [
  ["Shift + arrows", "orbit the camera about the focus vessel"],
  ["Shift + Page Up / Down", "camera nearer / farther"],
  ["Home", "camera back to its first view"],
  ["mouse drag, wheel", "orbit, zoom"],
  ["Tab", "the vessel list, Pause and the forms"],
];

/// The engine row that a key event names, or null.
export function engine_key(event) {
  if (event.code && event.code.startsWith("Numpad"))
    return ENGINE_KEYS.find((row) => row.codes.includes(event.code)) || null;
  return ENGINE_KEYS.find((row) => row.keys.includes(event.key)) || null;
}

/// The simulator's name of a key for the focus vessel (A-Z, 0-9, ESC), or null.
export function vessel_key(event) {
  if (event.code && event.code.startsWith("Numpad")) return null;
  if (/^[a-zA-Z0-9]$/.test(event.key)) return event.key.toUpperCase();
  if (event.key === "Escape") return "ESC";
  return null;
}

/// Fills the key map's table body.
export function show_key_map(tbody) {
  const section = (title) => {
    const tr = tbody.insertRow();
    const th = document.createElement("th");
    th.colSpan = 2;
    th.scope = "colgroup";
    th.textContent = title;
    tr.append(th);
  };
  const row = (key, what) => {
    const tr = tbody.insertRow();
    const k = document.createElement("th");
    k.scope = "row";
    const kbd = document.createElement("kbd");
    kbd.textContent = key;
    k.append(kbd);
    tr.append(k);
    tr.insertCell().textContent = what;
  };
  section("The vessel");
  VESSEL_KEYS.forEach(([k, w]) => row(k, w));
  section("A crew member outside");
  CREW_KEYS.forEach(([k, w]) => row(k, w));
  section("Engines and attitude");
  ENGINE_KEYS.forEach((r) => row(r.label, r.what));
  section("View");
  CAMERA_KEYS.forEach(([k, w]) => row(k, w));
}
