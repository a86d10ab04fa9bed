// The cockpit page: the simulator's stream (GET /stream) drawn as a 3-D view, the HUD and debug
// lines, the flight figures and their plots, the vessel list and the input box as a form; the
// person's keys, thrust and answers go back as input messages (POST /input).
import "uplot/dist/uPlot.min.css";
import "./style.css";
import { CockpitScene } from "./scene.js";
import { Plots } from "./plots.js";
import { engine_key, vessel_key, show_key_map } from "./keys.js";
import { DOORS, door, engines_armed, crew_aboard, airlock, suit, SelectedCrew } from "./parts.js";

const $ = (id) => document.getElementById(id);
const state = {
  frame: null,
  frames: 0,
  box: null,  // the input box the form answers: {vessel, title, initial}
  levels: new Map(),  // "vessel/group" -> level the page asked for
  held: new Set(),  // attitude groups held by a key that is down
  selected: new SelectedCrew(),  // the crew slot each vessel's E acts on
  key_map_of: null,  // the kind of vessel whose keys the key map shows
};

function say(text) {
  $("status").textContent = text;
}

// Inputs go one after another, each once the one before has its answer: sent at once, five
// quick presses of "+" travel on separate connections and the simulator may take them in another
// order, leaving the engine at 40 % rather than 50 %.
let sending = Promise.resolve();
function send(message) {
  const answer = sending.then(() => post(message));
  sending = answer.catch(() => {});
  return answer;
}

async function post(message) {
  try {
    const r = await fetch("/input", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(message),
    });
    const answer = await r.json();
    if (answer.error) say(answer.error);
    return answer;
  } catch (e) {
    say(`the simulator did not answer: ${e.message}`);
    return { error: e.message };
  }
}

// --- Thrust -------------------------------------------------------------------------------------

function set_thrust(group, level) {
  const vessel = state.frame && state.frame.focus;
  if (!vessel) return;
  level = Math.round(Math.min(1, Math.max(0, level)) * 100) / 100;
  state.levels.set(`${vessel}/${group}`, level);
  send({ command: "thrust", vessel, group, level });
  show_levels();
}

function level_of(group) {
  const vessel = state.frame && state.frame.focus;
  return state.levels.get(`${vessel}/${group}`) || 0;
}

// The engine levels that the page holds, for a vessel with engines; a crew member's jets are
// shown with her suit instead.
function show_levels(focus) {
  const engines = focus && focus.class !== "UMmu";
  $("levels").hidden = !engines;
  $("levels").textContent = engines ? ["hover", "main", "retro"]
    .map((g) => `${g} ${Math.round(level_of(g) * 100)}%`).join(", ") : "";
}

// --- Keys ---------------------------------------------------------------------------------------

function typing(event) {
  const t = event.target;
  return t instanceof HTMLInputElement || t instanceof HTMLTextAreaElement ||
    t instanceof HTMLSelectElement;
}

document.addEventListener("keydown", (event) => {
  if (typing(event) || event.altKey || event.metaKey) return;
  if (!window.vek2) return;
  const view = window.vek2.view;
  if (event.shiftKey && event.key.startsWith("Arrow")) {
    const step = 0.08;
    if (event.key === "ArrowLeft") view.turn(step, 0);
    if (event.key === "ArrowRight") view.turn(-step, 0);
    if (event.key === "ArrowUp") view.turn(0, step);
    if (event.key === "ArrowDown") view.turn(0, -step);
    event.preventDefault();
    return;
  }
  if (event.key === "Home" && !event.ctrlKey) {
    view.reset_camera();
    event.preventDefault();
    return;
  }
  if (event.shiftKey && (event.key === "PageUp" || event.key === "PageDown")) {
    view.zoom(event.key === "PageUp" ? 0.85 : 1 / 0.85);
    event.preventDefault();
    return;
  }
  const engine = engine_key(event);
  if (engine && !event.ctrlKey) {
    event.preventDefault();
    if (engine.hold) {
      if (!state.held.has(engine.group)) {
        state.held.add(engine.group);
        set_thrust(engine.group, 1);
      }
    } else if (engine.group === null) {
      for (const g of ["hover", "main", "retro"]) set_thrust(g, 0);
    } else {
      set_thrust(engine.group, level_of(engine.group) + engine.step);
    }
    return;
  }
  const key = vessel_key(event);
  if (!key) return;
  event.preventDefault();
  const focus = state.frame && state.frame.focus;
  if (key === "ESC" && focus) state.selected.ejected(focus);
  send({ command: "key", key, shift: event.shiftKey, ctrl: event.ctrlKey });
});

document.addEventListener("keyup", (event) => {
  const engine = engine_key(event);
  if (engine && engine.hold && state.held.delete(engine.group)) set_thrust(engine.group, 0);
});

// A key held while the page loses the keyboard would hold its thrust for ever.
window.addEventListener("blur", () => {
  for (const g of state.held) set_thrust(g, 0);
  state.held.clear();
});

// --- The input box ------------------------------------------------------------------------------

function show_box(box) {
  const form = $("inputbox");
  const same = state.box && box && state.box.vessel === box.vessel &&
    state.box.title === box.title;
  if (!box) {
    if (state.box) {
      form.hidden = true;
      state.box = null;
      if (form.contains(document.activeElement)) $("view").focus();
    }
    return;
  }
  if (same) return;
  state.box = box;
  $("inputbox-title").textContent = box.vessel;
  $("answer-label").textContent = box.title;
  $("answer").value = box.initial || "";
  form.hidden = false;
  $("answer").focus();
}

$("inputbox").addEventListener("submit", async (event) => {
  event.preventDefault();
  const answered = state.box;
  if (!answered) return;
  const answer = await send({ command: "type", text: $("answer").value });
  // The next box of a dialog may have the same title: it is shown afresh when it opens. One
  // that the stream has shown already, before this answer came back, is left as it is, with
  // whatever has been typed into it.
  if (!answer.error && state.box === answered) state.box = { ...answered, title: null };
});
$("cancel").addEventListener("click", () => send({ command: "cancel" }));
$("inputbox").addEventListener("keydown", (event) => {
  if (event.key === "Escape") {
    event.preventDefault();
    send({ command: "cancel" });
  }
});

// --- The frame ----------------------------------------------------------------------------------

function show_vessels(frame) {
  const list = $("vessels");
  const names = frame.vessels.map((v) => v.name);
  const shown = [...list.children].map((li) => li.dataset.name);
  if (names.join("\n") !== shown.join("\n")) {
    const had_focus = list.contains(document.activeElement) && document.activeElement.dataset.name;
    list.replaceChildren(...frame.vessels.map((v) => {
      const li = document.createElement("li");
      li.dataset.name = v.name;
      const b = document.createElement("button");
      b.type = "button";
      b.dataset.name = v.name;
      b.textContent = `${v.name} (${v.class})`;
      b.addEventListener("click", () => send({ command: "focus", vessel: v.name }));
      li.append(b);
      return li;
    }));
    if (had_focus) list.querySelector(`button[data-name="${CSS.escape(had_focus)}"]`)?.focus();
  }
  for (const b of list.querySelectorAll("button")) {
    const focused = b.dataset.name === frame.focus;
    b.setAttribute("aria-pressed", focused ? "true" : "false");
  }
}

const FIGURES = [
  ["alt", "altitude", "m", 1], ["agl", "above the ground", "m", 2],
  ["vs", "vertical speed", "m/s", 2], ["hs", "ground speed", "m/s", 2],
  ["pitch", "pitch", "°", 1], ["bank", "bank", "°", 1], ["hdg", "heading", "°", 1],
  ["mass", "mass", "kg", 0], ["prop", "propellant", "kg", 1],
];

function show_figures(v) {
  const dl = $("figures");
  if (!dl.children.length) {
    for (const [field, label] of FIGURES) {
      const dt = document.createElement("dt");
      dt.textContent = label;
      const dd = document.createElement("dd");
      dd.id = `figure-${field}`;
      dl.append(dt, dd);
    }
  }
  for (const [field, , unit, decimals] of FIGURES)
    $(`figure-${field}`).textContent = v ? `${v.figures[field].toFixed(decimals)} ${unit}` : "";
}

// The moving parts, the engines-armed switch and the crew of a VEK2, or a crew member's suit, as
// their own lines say them (parts.js); nothing for a vessel of another kind.
function show_parts(v) {
  const rows = [];
  let crew = [];
  if (v) {
    const percent = (p) => (p === null ? "" : ` ${Math.round(p * 100)} %`);
    for (const d of DOORS) {
      const part = door(v, d.key);
      if (part) rows.push([d.name, `${part.status}${percent(part.position)}`, `part-${d.name}`]);
    }
    const lock = airlock(v);
    if (lock) rows.push(["airlock", lock.open ? "open" : "closed", "part-airlock"]);
    const armed = engines_armed(v);
    if (rows.length) {
      rows.push(["engines", armed === null ? "switch neither way" : armed ? "armed" : "not armed",
        "part-engines"]);
      crew = crew_aboard(v);
      rows.push(["crew aboard", String(crew.length), "part-crew"]);
      if (lock) rows.push(["seats free", String(lock.free_seats), "part-seats"]);
    }
    const s = suit(v);
    if (s) {
      const jets = v.thrusters.length ? Math.round(v.thrusters[0] * 100) : 0;
      rows.push(["jets", s.jets, "part-jets"], ["jets' thrust", `${jets} %`, "part-jets-level"],
        ["propellant", `${v.figures.prop.toFixed(1)} kg`, "part-propellant"],
        ["walk", s.walk, "part-walk"], ["turn", s.turn, "part-turn"]);
    }
  }
  $("parts-section").hidden = rows.length === 0;
  $("parts-title").textContent = v && rows.length ? v.name : "Vessel";
  const dl = $("parts");
  const shown = [...dl.querySelectorAll("dd")].map((dd) => dd.id).join(" ");
  if (shown !== rows.map((r) => r[2]).join(" ")) {
    dl.replaceChildren(...rows.flatMap(([label, , id]) => {
      const dt = document.createElement("dt");
      dt.textContent = label;
      const dd = document.createElement("dd");
      dd.id = id;
      return [dt, dd];
    }));
  }
  for (const [, text, id] of rows) $(id).textContent = text;
  const selected = v ? state.selected.of(v.name) : 0;
  const items = crew.map((m, slot) => {
    const li = document.createElement("li");
    li.textContent = `${m.code ? m.code + " " : ""}${m.name}, ${m.age}`;
    li.setAttribute("aria-current", slot === selected ? "true" : "false");
    return li;
  });
  const list = $("crew");
  const text = (li) => li.textContent + li.getAttribute("aria-current");
  if (items.map(text).join("\n") !== [...list.children].map(text).join("\n"))
    list.replaceChildren(...items);
}

// The key map shows the focus vessel's keys.
function show_keys(focus) {
  const kind = focus ? focus.class : null;
  if (kind !== state.key_map_of) {
    state.key_map_of = kind;
    show_key_map($("keys").tBodies[0], kind);
  }
  $("keys-kind").textContent = focus ? `for ${focus.name} (${focus.class})` : "";
}

let plots = null;

function show(frame) {
  state.frame = frame;
  state.frames += 1;
  const focus = frame.vessels.find((v) => v.name === frame.focus);
  say(`t = ${frame.t.toFixed(1)} s${frame.paused ? " (paused)" : ""}` +
    (frame.speed !== 1 ? `, ${frame.speed}× real time` : "") +
    (focus ? `, ${focus.name} ${focus.status} on ${focus.body}` : ""));
  $("hud").textContent = frame.hud;
  $("debug").textContent = frame.debug;
  $("pause").textContent = frame.paused ? "Resume" : "Pause";
  $("pause").setAttribute("aria-pressed", frame.paused ? "true" : "false");
  show_box(frame.inputbox);
  state.selected.see(frame);
  show_vessels(frame);
  show_figures(focus);
  show_levels(focus);
  show_parts(focus);
  show_keys(focus);
  window.vek2.view.update(frame);
  plots.update(frame);
}

async function start() {
  show_key_map($("keys").tBodies[0], null);
  $("keys-toggle").addEventListener("click", () => {
    const folded = $("keymap").classList.toggle("folded");
    $("keys-toggle").setAttribute("aria-expanded", folded ? "false" : "true");
  });
  let index = {};
  try {
    index = await (await fetch("meshes/index.json")).json();
  } catch (e) {
    say(`no mesh index: ${e.message}`);
  }
  // The host's mesh name "ummu\\ummup" is the file meshes/UMmu/ummup.gltf, matched ignoring case.
  const mesh_url = (name) => {
    const file = index[name.replace(/\\/g, "/").toLowerCase()];
    return file ? `meshes/${file}` : null;
  };
  const view = new CockpitScene($("view"), mesh_url,
    (name) => send({ command: "focus", vessel: name }));
  plots = new Plots($("plots"));
  window.vek2 = { view, scene: view.scene, state, send, plots };
  $("pause").addEventListener("click", () =>
    send({ command: "pause", paused: !(state.frame && state.frame.paused) }));

  const stream = new EventSource("stream");
  stream.onmessage = (event) => show(JSON.parse(event.data));
  stream.onerror = () => say("no connection to the simulator (retrying)");
  const draw = () => {
    view.render();
    requestAnimationFrame(draw);
  };
  requestAnimationFrame(draw);
  $("view").focus();
}

start();
