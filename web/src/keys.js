// The key map: the VEK2's own keys and a crew member's, which go to the focus vessel as key
// presses, and the page's keys for the engines (thrust levels that the simulator holds) and the
// camera. Any other letter or digit is sent to the focus vessel too. The map shows the keys of
// the focus vessel's kind.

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
  ["W / S", "walk a step toward forward / back (1.4 m/s)"],
  ["A / D", "turn a step toward left / right (45°/s)"],
  ["X", "stand still"],
  ["R", "jets: rise at 1 m/s"],
  ["H", "jets: hover"],
  ["F", "jets: come down at 1 m/s, off once down"],
];

/// Engine keys: a thrust group stepped by `step` (its level held until changed), or held at
/// full while the key is down (`hold`). Matched on KeyboardEvent.key, or on .code for the
/// number pad, whose digits are not the vessel's.
export const ENGINE_KEYS = [
  { keys: ["PageUp"], codes: ["Numpad0"], group: "hover", step: 0.1, label: "Page Up", what: "hover engines +10%" },
  { keys: ["PageDown"], codes: ["NumpadDecimal"], group: "hover", step: -0.1, label: "Page Down", what: "hover engines −10%" },
  { keys: ["=", "+"], codes: ["NumpadAdd"], group: "main", step: 0.1, label: "+", what: "main engine +10%" },
  { keys: ["-"], codes: ["NumpadSubtract"], group: "main", step: -0.1, label: "−", what: "main engine −10%" },
  { keys: ["]"], codes: ["NumpadMultiply"], group: "retro", step: 0.1, label: "]", what: "retro engines +10%" },
  { keys: ["["], codes: ["NumpadDivide"], group: "retro", step: -0.1, label: "[", what: "retro engines −10%" },
  { keys: ["Backspace"], codes: ["NumpadEnter"], group: null, step: 0, label: "Backspace", what: "hover, main and retro off" },
  { keys: ["ArrowUp"], codes: ["Numpad8"], group: "pitchdown", hold: true, label: "↑", what: "pitch down (held)" },
  { keys: ["ArrowDown"], codes: ["Numpad2"], group: "pitchup", hold: true, label: "↓", what: "pitch up (held)" },
  { keys: ["ArrowLeft"], codes: ["Numpad4"], group: "bankleft", hold: true, label: "←", what: "bank left (held)" },
  { keys: ["ArrowRight"], codes: ["Numpad6"], group: "bankright", hold: true, label: "→", what: "bank right (held)" },
  { keys: [","], codes: ["Numpad1"], group: "yawleft", hold: true, label: ",", what: "yaw left (held)" },
  { keys: ["."], codes: ["Numpad3"], group: "yawright", hold: true, label: ".", what: "yaw right (held)" },
];

/// The number pad's keys for the engine rows, in their order, as the key map's note names them.
export function number_pad_note(rows) {
  const name = (code) => code.replace("Numpad", "").replace("Decimal", ".").replace("Add", "+")
    .replace("Subtract", "−").replace("Multiply", "*").replace("Divide", "/");
  return `The number pad does the same: ${rows.map((r) => `${name(r.codes[0])} for ${r.label}`).join(", ")}.`;
}

/// Camera keys (with Shift, so that the arrows stay the attitude keys).
export const CAMERA_KEYS = [
  ["Shift + arrows", "orbit the camera about the focus"],
  ["Shift + Page Up / Page Down", "camera nearer, farther"],
  ["Home", "camera back to its first view"],
  ["drag / wheel", "orbit, zoom"],
  ["Tab", "the vessel list, Pause, the forms"],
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

/// The key map of a kind of vessel: "VEK2", "UMmu" (a crew member outside) or any other class
/// (its engines only), as sections {title, rows: [[key, what], ...], note}.
export function key_sections(kind) {
  const engines = { title: "Engines and attitude", rows: ENGINE_KEYS.map((r) => [r.label, r.what]),
                    note: number_pad_note(ENGINE_KEYS) };
  const view = { title: "View", rows: CAMERA_KEYS };
  if (kind === "VEK2") return [{ title: "The VEK2", rows: VESSEL_KEYS }, engines, view];
  if (kind === "UMmu") {
    // While her jets are off their thrust is the user's, on the hover keys.
    const hand = ENGINE_KEYS.filter((r) => r.group === "hover" || r.group === null);
    const jets = hand.map((r) => [r.label, r.what.replace("hover engines", "jets' thrust")
      .replace("hover, main and retro off", "jets' thrust off")]);
    return [{ title: "A crew member outside", rows: CREW_KEYS },
            { title: "Her jets' thrust, while they are off", rows: jets, note: number_pad_note(hand) },
            view];
  }
  return [engines, view];
}

/// Fills the key map's table body with the keys of `kind`.
export function show_key_map(tbody, kind) {
  tbody.replaceChildren();
  const section = (title) => {
    const tr = tbody.insertRow();
    const th = document.createElement("th");
    th.colSpan = 2;
    th.scope = "colgroup";
    th.textContent = title;
    tr.append(th);
  };
  // A key of several parts ("Shift + arrows", "1 / 2") is a box for each part, and the line
  // may break between them, so that the column of keys stays narrow.
  const row = (key, what) => {
    const tr = tbody.insertRow();
    const k = document.createElement("th");
    k.scope = "row";
    for (const part of key.split(/( \+ | \/ |, )/)) {
      if (/^( \+ | \/ |, )$/.test(part)) {
        k.append(part);
      } else if (part) {
        const kbd = document.createElement("kbd");
        kbd.textContent = part;
        k.append(kbd);
      }
    }
    tr.append(k);
    tr.insertCell().textContent = what;
  };
  for (const { title, rows, note } of key_sections(kind)) {
    section(title);
    rows.forEach(([k, w]) => row(k, w));
    if (note) {
      const cell = tbody.insertRow().insertCell();
      cell.colSpan = 2;
      cell.className = "note";
      cell.textContent = note;
    }
  }
}
