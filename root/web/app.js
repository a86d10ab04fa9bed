// The placeholder cockpit: the HUD line, the debug line, the input box and the state as text,
// from the simulator's stream; keys, the input box's answer and pause go back as input messages.
"use strict";

const $ = (id) => document.getElementById(id);
let paused = false;
let boxOpen = false;

function send(message) {
  return fetch("/input", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(message),
  }).then((r) => r.json()).then((answer) => {
    if (answer.error) $("status").textContent = answer.error;
  });
}

function show(frame) {
  $("status").textContent = `t = ${frame.t.toFixed(2)} s` + (frame.paused ? " (paused)" : "");
  $("hud").textContent = frame.hud;
  $("debug").textContent = frame.debug;
  paused = frame.paused;
  $("pause").textContent = paused ? "Resume" : "Pause";
  const box = frame.inputbox;
  if (box && !boxOpen) {
    $("inputbox-title").textContent = box.title;
    $("answer").value = box.initial;
    $("inputbox").hidden = false;
    $("answer").focus();
  }
  if (!box) $("inputbox").hidden = true;
  boxOpen = !!box;
  const lines = frame.vessels.map((v) => {
    const f = v.figures;
    return `${v.name} (${v.class}) ${v.status} on ${v.body}: alt ${f.alt.toFixed(1)} m, ` +
      `vs ${f.vs.toFixed(2)} m/s, hdg ${f.hdg.toFixed(1)}, prop ${f.prop.toFixed(0)} kg, ` +
      `${v.groups.length} moving groups`;
  });
  $("state").textContent = lines.join("\n");
}

const stream = new EventSource("/stream");
stream.onmessage = (event) => show(JSON.parse(event.data));
stream.onerror = () => { $("status").textContent = "no connection to the simulator"; };

document.addEventListener("keydown", (event) => {
  if (boxOpen) return;  // typing goes into the box
  let key = null;
  if (/^[a-zA-Z0-9]$/.test(event.key)) key = event.key.toUpperCase();
  if (event.key === "Escape") key = "ESC";
  if (!key) return;
  event.preventDefault();
  send({ command: "key", key, shift: event.shiftKey, ctrl: event.ctrlKey });
});

$("inputbox").addEventListener("submit", (event) => {
  event.preventDefault();
  send({ command: "type", text: $("answer").value });
  boxOpen = false;
});
$("cancel").addEventListener("click", () => send({ command: "cancel" }));
$("pause").addEventListener("click", () => send({ command: "pause", paused: !paused }));
