// The cockpit page in a real browser: vek2sim serve on a free port in a copy of the simulator
// folder, the page opened in headless Chromium by Playwright at 1280 x 800, and the page checked
// as a person uses it: the view is drawn, the key map fits beside it, G and J move the gear and
// the legs (in the scene and in the side panel), the add-crew form adds a member, D opens the
// ramp, E sends her out, and she comes down on her jets, walks off and back and rises into the
// airlock by her own keys; then the main, hover and attitude engines each light their flames.
// Pictures of the first view, the gear and legs down, the ramp open, the member outside and
// the hover are written on the way.
//
// Usage: node cockpit_test.mjs VEK2SIM ROOT NPM_DIR [PICTURES_DIR]
//   ROOT          the built simulator folder (copied, never served as it is)
//   NPM_DIR       where npm ci installed playwright-core
//   PICTURES_DIR  where the pictures go (first-load.png, gear-down.png, ramp-open.png,
//                 eva.png, hover.png); none are written without it
// The browser is VEK2_CHROMIUM, or chromium (or chromium-browser) found on PATH.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const [vek2sim, root, npm_dir, pictures] = process.argv.slice(2);
if (!vek2sim || !root || !npm_dir) {
  console.error("usage: node cockpit_test.mjs VEK2SIM ROOT NPM_DIR [PICTURES_DIR]");
  process.exit(2);
}
const { chromium } = createRequire(path.join(path.resolve(npm_dir), "package.json"))("playwright-core");

function find_browser() {
  if (process.env.VEK2_CHROMIUM) return process.env.VEK2_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {}
    }
  }
  return null;
}

let passed = 0, failed = 0;
function check(ok, what, detail = "") {
  if (ok) {
    passed += 1;
    console.log(`ok - ${what}`);
  } else {
    failed += 1;
    console.log(`FAILED - ${what}${detail ? `: ${detail}` : ""}`);
  }
  return ok;
}
const near = (a, b, tolerance) => Math.abs(a - b) <= tolerance;

// How long the page may take to show what it should show at once (a few frames): the bound
// only matters on a machine loaded by other work, where a software-drawn frame is slow.
const WAIT = 15;  // s
// How long a stroke of the gear, legs or ramp may take to show as done: 1 / 0.3 per second =
// 3.33 s of simulation time, and WAIT.
const STROKE = 3.4 + WAIT;  // s

// Polls `probe` (an async function) until it gives a truthy value or `seconds` pass.
async function until(probe, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await probe();
    if (value || Date.now() > end) return value;
    await new Promise((r) => setTimeout(r, 100));
  }
}

// --- The server ---------------------------------------------------------------------------------

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vek2-cockpit-"));
const copy = path.join(scratch, "root");
fs.cpSync(root, copy, { recursive: true });
const server = spawn(vek2sim, ["serve", "--root", copy, "--port", "0"],
  { cwd: scratch, stdio: ["ignore", "pipe", "pipe"] });
let server_out = "", server_err = "";
server.stdout.on("data", (d) => { server_out += d; });
server.stderr.on("data", (d) => { server_err += d; });
const server_exit = new Promise((resolve) => server.on("exit", (code, signal) => resolve({ code, signal })));

let browser = null;
async function finish() {
  if (browser) await browser.close().catch(() => {});
  if (server.exitCode === null) server.kill("SIGTERM");
  const killer = setTimeout(() => server.kill("SIGKILL"), 10000);
  const exit = await server_exit;
  clearTimeout(killer);
  check(exit.code === 0, "the server stops on SIGTERM with status 0", JSON.stringify(exit));
  fs.rmSync(scratch, { recursive: true, force: true });
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

// Where `v` is in the frame of `ship`, m: the difference of their positions turned back by the
// ship's rotation (rot takes the ship's frame to global axes, row by row).
function in_frame_of(ship, v) {
  const d = [0, 1, 2].map((i) => v.pos[i] - ship.pos[i]);
  const R = ship.rot;
  return [0, 1, 2].map((i) => R[i] * d[0] + R[3 + i] * d[1] + R[6 + i] * d[2]);
}

try {
  const address = await until(() => {
    const m = /serving (http:\/\/[^ ]+\/)/.exec(server_err);
    return m ? m[1] : server.exitCode !== null ? "exited" : null;
  }, 30);
  if (!check(address && address !== "exited", "vek2sim serve starts", server_err)) throw new Error("no server");

  // --- The page -------------------------------------------------------------------------------
  const executable = find_browser();
  if (!check(executable, "a Chromium to drive (VEK2_CHROMIUM or chromium on PATH)")) throw new Error("no browser");
  browser = await chromium.launch({
    executablePath: executable,
    // WebGL on the software renderer, as a headless machine has no GPU; no calls home.
    args: ["--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic"],
  });
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const problems = [];
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("console", (m) => { if (m.type() === "error") problems.push(`console: ${m.text()}`); });
  await page.goto(address);

  const frame = () => page.evaluate(() => window.vek2.state.frame);
  const vessel = async (name) => ((await frame()) || { vessels: [] }).vessels.find((v) => v.name === name);
  const text = async (selector) => (await page.textContent(selector).catch(() => "")) || "";
  const shows = async (selector, pattern) => until(async () => pattern.test(await text(selector)), STROKE);
  const picture = async (name) => {
    if (!pictures) return;
    fs.mkdirSync(pictures, { recursive: true });
    await page.waitForTimeout(400);  // a few frames after the last change
    await page.screenshot({ path: path.join(pictures, `${name}.png`) });
    console.log(`picture: ${path.join(pictures, `${name}.png`)}`);
  };
  const press = async (key) => {
    await page.focus("#view");
    await page.keyboard.press(key);
  };

  const gear = () => page.evaluate(() => {
    const groups = window.vek2 && window.vek2.view.group_matrices("VEK2-1", 0);
    return groups && groups.filter((g) => g.part && g.part.startsWith("gear"));
  });
  const before = await until(gear, 4 * WAIT);
  check(before && before.length > 0, "the VEK2's main mesh loads with its gear groups",
    JSON.stringify(before));

  // The view is drawn: the picture is not one colour (the hull, the ground and the sky). The
  // first frames after the meshes load may not show all of it yet, on a busy machine.
  const count_colours = () => page.evaluate(() => {
    const gl = document.querySelector("#view canvas");
    const c = document.createElement("canvas");
    c.width = 160;
    c.height = 96;
    const g = c.getContext("2d");
    g.drawImage(gl, 0, 0, c.width, c.height);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < px.length; i += 4) seen.add((px[i] >> 3) << 10 | (px[i + 1] >> 3) << 5 | px[i + 2] >> 3);
    return seen.size;
  });
  let colours = 0;
  await until(async () => (colours = await count_colours()) >= 8, WAIT);
  check(colours >= 8, "the 3-D view is drawn (its pixels vary)", `${colours} colours`);
  await shows("#part-gear", /closed 0 %/);
  await picture("first-load");

  // The key map lies beside the view and shows the focus vessel's keys; at 1280 x 800 it fits
  // without scrolling, and it folds to a strip that gives the view its room.
  const layout = () => page.evaluate(() => {
    const map = document.getElementById("keymap");
    return { fits: map.scrollHeight <= map.clientHeight, map: map.getBoundingClientRect().width,
             view: document.getElementById("view").getBoundingClientRect().width,
             keys: document.getElementById("keys").textContent };
  });
  const unfolded = await layout();
  check(unfolded.fits && /landing gear/.test(unfolded.keys) && !/walk/.test(unfolded.keys),
    "the key map fits beside the view with the VEK2's keys", JSON.stringify(unfolded));
  await page.click("#keys-toggle");
  const folded = await layout();
  check(folded.map < 50 && folded.view - unfolded.view > 200, "the key map folds to a strip",
    JSON.stringify({ unfolded, folded }));
  await page.click("#keys-toggle");

  // The camera orbits the focus vessel: Shift and an arrow turn it, and so does a drag.
  const camera = () => page.evaluate(() => window.vek2.view.camera.position.toArray());
  const moved_from = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) > 1;
  await page.waitForTimeout(200);
  const start_camera = await camera();
  await page.focus("#view");
  for (let i = 0; i < 5; ++i) await page.keyboard.press("Shift+ArrowLeft");
  const keyed = await until(async () => moved_from(await camera(), start_camera), WAIT);
  check(keyed, "Shift and an arrow orbit the camera about the focus vessel");
  const keyed_camera = await camera();
  await page.mouse.move(600, 400);
  await page.mouse.down();
  await page.mouse.move(500, 350, { steps: 5 });
  await page.mouse.up();
  const dragged = await until(async () => moved_from(await camera(), keyed_camera), WAIT);
  check(dragged, "a drag orbits the camera");
  await press("Home");
  const home = await until(async () => !moved_from(await camera(), start_camera), WAIT);
  check(home, "Home puts the camera back to its first view");

  // G lowers the gear: the panel names its status and position as the vessel saves them, and
  // its groups move down in the page's scene. Folded up, the feet sit some 7 m above where
  // they stand when the gear is down; a group's matrix holds its move up in element 13.
  await press("g");
  check(await shows("#part-gear", /^opening \d+ %$/), "G: the panel shows the gear opening",
    await text("#part-gear"));
  const lowered = await until(async () => {
    const now = await gear();
    return now && now.some((g, i) => before[i].matrix[13] - g.matrix[13] > 1);
  }, WAIT);
  check(lowered, "G lowers the gear's mesh groups in the page's scene");
  check(await shows("#part-gear", /^open 100 %$/), "the gear is down: open 100 %", await text("#part-gear"));
  // J moves the legs, now that the gear is fully down.
  await press("j");
  check(await shows("#part-legs", /^open 100 %$/), "J: the legs are out: open 100 %", await text("#part-legs"));
  await picture("gear-down");

  // The HUD line over the view shows what the vessel posts: S posts the crew count.
  await press("s");
  const hud = await until(async () => /souls aboard ship VEK2-1/.test(await text("#hud")), WAIT);
  check(hud, "the HUD line shows the message that S posts", await text("#hud"));

  // M opens the add-crew dialog: each of its boxes is answered in the form.
  const add_crew = async (answers) => {
    await press("m");
    for (const answer of answers) {
      const shown = await until(async () => {
        if (!(await page.isVisible("#inputbox"))) return false;
        const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
        return focused === "answer" && (await page.inputValue("#answer")) === "";
      }, WAIT);
      if (!check(shown, `the add-crew form asks, its field focused (for "${answer}")`,
        await text("#answer-label"))) break;
      await page.keyboard.type(answer);
      await page.keyboard.press("Enter");
      await until(async () => !(await page.inputValue("#answer")), WAIT);  // the next box, or none
    }
    return until(async () => !(await page.isVisible("#inputbox")), WAIT);
  };
  check(await add_crew(["Jo Page", "37", "Sci"]), "the form closes after the last answer");
  const saved = await page.evaluate(() =>
    window.vek2.send({ command: "save", file: "cockpit-test" }));
  const scenario = path.join(copy, "saves", "cockpit-test.scn");
  const scn = fs.existsSync(scenario) ? fs.readFileSync(scenario, "utf8") : "";
  check(/UMMUCREW \S*Jo_Page-37/i.test(scn), "the member the form added is aboard (in the saved scenario)",
    JSON.stringify(saved) + "\n" + scn);
  // The panel lists her in slot 0, selected, and one of the 15 seats taken: 14 free.
  const aboard = await until(async () => /Jo Page, 37/.test(await text("#crew")) &&
    (await text("#part-seats")) === "14", WAIT);
  check(aboard && (await text("#part-crew")) === "1" &&
    await page.getAttribute("#crew li", "aria-current") === "true",
    "the panel shows her aboard and selected, 14 seats free",
    `${await text("#crew")} / ${await text("#part-seats")}`);
  // A second member in slot 1: 1 selects her (the HUD line says "Slot 1 ..."), 2 goes back to
  // slot 0, who goes out on E.
  await add_crew(["Al Bo", "50", "Eng"]);
  const selected = () => page.evaluate(() =>
    [...document.querySelectorAll("#crew li")].map((li) => li.getAttribute("aria-current")).join());
  await until(async () => (await selected()) === "true,false", WAIT);
  await press("1");
  const second = await until(async () => (await selected()) === "false,true", WAIT);
  check(second && /^Slot 1 /.test(await text("#hud")), "1 selects the member in slot 1",
    `${await selected()}: ${await text("#hud")}`);
  await press("2");
  const first = await until(async () => (await selected()) === "true,false", WAIT);
  check(first && (await text("#part-seats")) === "13", "2 selects slot 0 again; 13 seats free",
    `${await selected()}, ${await text("#part-seats")}`);

  // D opens the ramp, and the airlock with it.
  await press("d");
  check(await shows("#part-airlock", /^open$/), "D opens the airlock at once", await text("#part-airlock"));
  check(await shows("#part-ramp", /^open 100 %$/), "the ramp is down: open 100 %", await text("#part-ramp"));
  await picture("ramp-open");

  // E: she goes out, a vessel of her own with a label over her in the ship's view. Clicking it
  // gives her the focus, and F at once brings her down on her jets: she appears 14.46 m above
  // the ground and falls with the jets off.
  const member = "UMmu_Sci-Jo_Page";
  const label = `#labels button[data-name="${member}"]`;
  await press("e");
  const out = await until(async () => (await vessel(member)) && (await page.isVisible(label)), WAIT);
  check(out && (await text("#part-crew")) === "1", "E: she is out, with her label in the ship's view");
  await page.$eval(label, (b) => b.click());  // she falls: a label that moves, clicked at once
  const focused = await until(async () => ((await frame()).focus === member), WAIT);
  await press("f");
  check(focused, "clicking her label gives her the focus");
  // The camera follows her: 2.5 of her radius (at least 2 m) from her, not the ship's 130 m.
  const follows = await until(async () => Math.hypot(...await camera()) < 10, WAIT);
  check(follows, "the camera follows her", JSON.stringify(await camera()));
  const her_keys = await text("#keys");
  check(/walk/.test(her_keys) && !/main engine/.test(her_keys) && await page.isHidden("#levels"),
    "the key map and the panel are hers: her keys, no engine levels", her_keys);
  check(await shows("#part-jets", /^coming down$/), "her panel shows her jets coming down",
    await text("#part-jets"));
  // Her figure is a person's size: twice her class's size of 0.9 m.
  const bounds = await page.evaluate((name) => window.vek2.view.mesh_bounds(name), member);
  const height = bounds ? bounds.max[1] - bounds.min[1] : 0;
  check(near(height, 1.8, 0.01), "her figure stands 1.8 m tall", height);
  // 13.56 m down at some 1 m/s: she stands within some 20 s of simulation time.
  const standing = await until(async () => /^standing, jets off$/.test(await text("#hud")), 25 + WAIT);
  check(standing, "she comes down and stands, jets off", await text("#hud"));

  // From the ship's view she stands under the hull, her label over her.
  await page.click('#vessels button[data-name="VEK2-1"]');
  await until(async () => ((await frame()).focus === "VEK2-1"), WAIT);
  await press("Home");
  check(await until(() => page.isVisible(label), WAIT), "from the ship's view her label shows where she is");
  await picture("eva");
  await page.click(label);
  await until(async () => ((await frame()).focus === member), WAIT);

  // She walks forward out from under the box, whose front face is 10 m ahead of the ship's
  // centre; stops 2 m beyond it; turns right until she faces back (the ship's heading + 180°:
  // 45°/s, some 4 s) and walks back under the box (the EVA place is 1 m behind the centre).
  const ship_of = async () => vessel("VEK2-1");
  const where = async () => {
    const [s, v] = [await ship_of(), await vessel(member)];
    return s && v ? { at: in_frame_of(s, v), hdg: v.figures.hdg, back: (s.figures.hdg + 180) % 360 } : null;
  };
  await press("w");
  const beyond = await until(async () => (await where()).at[2] > 12, 20 + WAIT);
  await press("x");
  check(beyond, "W walks her out beyond the front of the airlock box", JSON.stringify(await where()));
  await press("d");
  const turned = await until(async () => {
    const w = await where();
    return Math.abs(((w.hdg - w.back + 540) % 360) - 180) < 6;
  }, 8 + WAIT);
  await press("x");
  check(turned, "D turns her to face back toward the ship", JSON.stringify(await where()));
  await press("w");
  const under = await until(async () => (await where()).at[2] < -1, 20 + WAIT);
  await press("x");
  const below = await where();
  // Under the box: x from -7 to 4 m and z from -10 to 10 m in the ship's frame.
  check(under && below.at[0] > -7 && below.at[0] < 4, "she walks back under the airlock box",
    JSON.stringify(below));
  // R: she rises at 1 m/s; her centre is in the box 7.4 m up, some 8 s, and the next scan
  // (four a second) takes her in.
  await press("r");
  const in_again = await until(async () => !(await vessel(member)), 15 + WAIT);
  check(in_again, "R: she rises into the open airlock and her vessel is gone");
  const back_aboard = await until(async () => {
    const s = await ship_of();
    return s && s.lines.some((l) => l.key === "UMMUCREW" && /^Sci-Jo_Page-37-/.test(l.value)) &&
      (await text("#part-crew")) === "2";
  }, WAIT);
  check(back_aboard, "she is aboard again: in the ship's own lines and its panel",
    JSON.stringify((await ship_of()).lines));

  // The engine keys: K arms the engines, then "+" five times holds the main engine at 50 %.
  // Its ten exhaust streams, and the four more it has while the gear is fully down, each show a
  // flame of 0.5 x 15 m.
  await press("k");
  check(await shows("#part-engines", /^armed$/), "K arms the engines", await text("#part-engines"));
  for (let i = 0; i < 5; ++i) await press("+");
  const flames = () => page.evaluate(() => window.vek2.view.lit_flames("VEK2-1"));
  const main = (f) => f.count === 14 && f.flames.every((x) => x.thruster === 0 && near(x.length, 7.5, 0.01));
  await until(async () => main(await flames()), WAIT);
  check(main(await flames()), "+ holds the main engine at 50 %: 14 flames of 7.5 m",
    JSON.stringify(await flames()));
  for (let i = 0; i < 5; ++i) await press("-");

  // Page Up three times holds the hover engine at 30 %: 300 kN against the Moon's pull on some
  // 60 t (1.62 m/s2 x 60 t = 97 kN) lifts the VEK2 at about 3.4 m/s2. Its flame leaves the
  // hull's underside under the thruster at the origin (the hull ends at the gear's upper
  // hinges, y = -7.599161) and points down, 15 m x cbrt(1 MN / 2 MN) x 0.3 = 3.572 m long.
  const altitude = async () => parseFloat(await text("#figure-alt"));
  const above = async () => parseFloat(await text("#figure-agl"));
  const ground = await altitude();
  check(await above() === 0, "standing, its gear is 0 m above the ground", await above());
  for (let i = 0; i < 3; ++i) await press("PageUp");
  const hover = (f) => f.count === 1 && f.flames[0].thruster === 2 &&
    near(f.flames[0].length, 3.572, 0.001) && near(f.flames[0].pos[1], -7.599161, 1e-4) &&
    near(f.flames[0].dir[1], -1, 1e-9);
  await until(async () => hover(await flames()), WAIT);
  check(hover(await flames()), "Page Up: the hover engine's flame under the hull, 3.572 m down",
    JSON.stringify(await flames()));
  const climbed = await until(async () => (await altitude()) > ground + 1, WAIT);
  check(climbed, "Page Up lifts the VEK2 on its hover engines", `${ground} m to ${await altitude()} m`);
  check(await above() > 0.9, "the height above the ground climbs with it", await above());
  const plot = () => page.evaluate(() => {
    const p = window.vek2.plots;
    return { samples: p.t.length, highest: Math.max(...p.values[0]) };
  });
  const risen = (p) => p.samples > 10 && p.highest > ground + 1;
  await until(async () => risen(await plot()), WAIT);  // it samples four times a second
  const plotted = await plot();
  check(risen(plotted), "the altitude plot holds the climb", JSON.stringify(plotted));
  // The picture from a little under the ship, where the flame shows.
  for (let i = 0; i < 3; ++i) await press("Shift+ArrowDown");
  await picture("hover");
  await press("Home");

  // An attitude key held fires its group: the up arrow pitches down on the attitude thrusters
  // 0, 5, 11 and 16 (thrusters 3, 8, 14 and 19 after main, retro and hover) of 750 kN each:
  // flames of 15 m x cbrt(0.75 MN / 2 MN) = 15 x 0.7211 = 10.82 m.
  await page.focus("#view");
  await page.keyboard.down("ArrowUp");
  const pitch = (f) => {
    const rcs = f.flames.filter((x) => x.thruster > 2);
    return rcs.map((x) => x.thruster).sort((a, b) => a - b).join() === "3,8,14,19" &&
      rcs.every((x) => near(x.length, 10.82, 0.01));
  };
  await until(async () => pitch(await flames()), WAIT);
  const pitched = await flames();
  await page.keyboard.up("ArrowUp");
  check(pitch(pitched), "the up arrow held lights the four pitch-down thrusters' flames",
    JSON.stringify(pitched.flames.filter((x) => x.thruster > 2)));

  await press("Backspace");
  const dark = await until(() => page.evaluate(() => window.vek2.view.lit_flames("VEK2-1").count === 0), WAIT);
  check(dark, "Backspace puts the flames out");
  check(problems.length === 0, "the page reports no errors", problems.join("\n"));
} catch (e) {
  check(false, "the test ran to its end", e.stack || String(e));
  if (server_out) console.log(server_out.split("\n").slice(-20).join("\n"));
}
await finish();
