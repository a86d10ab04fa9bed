// The cockpit page in a real browser: vek2sim serve on a free port in a copy of the simulator
// folder, the page opened in headless Chromium by Playwright, and the page checked as a person
// uses it: the view is drawn, G moves the gear's mesh groups in the page's scene, the HUD line
// shows what the vessel posts, and the add-crew form adds a member.
//
// Usage: node cockpit_test.mjs VEK2SIM ROOT NPM_DIR [SCREENSHOT.png]
//   ROOT     the built simulator folder (copied, never served as it is)
//   NPM_DIR  where npm ci installed playwright-core
// The browser is VEK2_CHROMIUM, or chromium (or chromium-browser) found on PATH.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const [vek2sim, root, npm_dir, screenshot] = process.argv.slice(2);
if (!vek2sim || !root || !npm_dir) {
  console.error("usage: node cockpit_test.mjs VEK2SIM ROOT NPM_DIR [SCREENSHOT.png]");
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

// How long the page may take to show what it should show at once (a few frames): the bound
// only matters on a machine loaded by other work, where a software-drawn frame is slow.
const WAIT = 15;  // s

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
  const page = await browser.newPage({ viewport: { width: 1280, height: 760 } });
  const problems = [];
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("console", (m) => { if (m.type() === "error") problems.push(`console: ${m.text()}`); });
  await page.goto(address);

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
  await page.mouse.move(400, 400);
  await page.mouse.down();
  await page.mouse.move(300, 350, { steps: 5 });
  await page.mouse.up();
  const dragged = await until(async () => moved_from(await camera(), keyed_camera), WAIT);
  check(dragged, "a drag orbits the camera");

  // G lowers the gear: its groups move down in the page's scene within a few seconds. Folded
  // up, the feet sit some 7 m above where they stand when the gear is down; a group's matrix
  // holds its move up in element 13.
  await page.focus("#view");
  await page.keyboard.press("g");
  const lowered = await until(async () => {
    const now = await gear();
    return now && now.some((g, i) => before[i].matrix[13] - g.matrix[13] > 1);
  }, WAIT);
  check(lowered, "G lowers the gear's mesh groups in the page's scene");

  // The HUD line over the view shows what the vessel posts: S posts the crew count.
  await page.keyboard.press("s");
  const hud = await until(async () => {
    const text = await page.textContent("#hud");
    return /souls aboard ship VEK2-1/.test(text) && text;
  }, WAIT);
  check(hud, "the HUD line shows the message that S posts", await page.textContent("#hud"));

  // M opens the add-crew dialog: each of its boxes is answered in the form.
  await page.keyboard.press("m");
  for (const answer of ["Jo Page", "37", "Sci"]) {
    const shown = await until(async () => {
      if (!(await page.isVisible("#inputbox"))) return false;
      const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
      return focused === "answer" && (await page.inputValue("#answer")) === "";
    }, WAIT);
    if (!check(shown, `the add-crew form asks, its field focused (for "${answer}")`,
      await page.textContent("#answer-label").catch(() => ""))) break;
    await page.keyboard.type(answer);
    await page.keyboard.press("Enter");
    await until(async () => !(await page.inputValue("#answer")), WAIT);  // the next box, or none
  }
  const closed = await until(async () => !(await page.isVisible("#inputbox")), WAIT);
  check(closed, "the form closes after the last answer");
  const saved = await page.evaluate(() =>
    window.vek2.send({ command: "save", file: "cockpit-test" }));
  const scenario = path.join(copy, "saves", "cockpit-test.scn");
  const text = fs.existsSync(scenario) ? fs.readFileSync(scenario, "utf8") : "";
  check(/UMMUCREW \S*Jo_Page-37/i.test(text), "the member the form added is aboard (in the saved scenario)",
    JSON.stringify(saved) + "\n" + text);

  // The engine keys: K arms the engines, then "+" five times holds the main engine at 50 %;
  // the vessel's exhaust streams follow the main engine, so its flames show at half length.
  await page.keyboard.press("k");
  for (let i = 0; i < 5; ++i) await page.keyboard.press("+");
  const flames = () => page.evaluate(() => window.vek2.view.lit_flames("VEK2-1"));
  const half = (f) => f.count > 0 && Math.abs(f.longest - 15 * 0.5) < 0.01;
  await until(async () => half(await flames()), WAIT);
  const lit = await flames();
  check(half(lit),
    "+ holds the main engine at 50 % and its flames show at half their full 15 m", JSON.stringify(lit));

  // Page Up three times holds the hover engines at 30 %: 300 kN against the Moon's pull on
  // some 60 t (1.62 m/s2 x 60 t = 97 kN) lifts the VEK2 at about 3.4 m/s2, so within a few
  // seconds the page's altitude figure and its plot have risen by more than a metre.
  const altitude = async () => parseFloat(await page.textContent("#figure-alt"));
  const above = async () => parseFloat(await page.textContent("#figure-agl"));
  const ground = await altitude();
  check(await above() === 0, "standing, its gear is 0 m above the ground", await above());
  for (let i = 0; i < 3; ++i) await page.keyboard.press("PageUp");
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
  check(risen(plotted),
    "the altitude plot holds the climb", JSON.stringify(plotted));

  // Home puts the camera back where it started, for the picture too.
  await page.keyboard.press("Home");
  const home = await until(async () => !moved_from(await camera(), start_camera), WAIT);
  check(home, "Home puts the camera back to its first view");
  if (screenshot) {
    await page.screenshot({ path: screenshot });
    console.log(`screenshot: ${screenshot}`);
  }

  await page.keyboard.press("Backspace");
  const out = await until(() => page.evaluate(() => window.vek2.view.lit_flames("VEK2-1").count === 0), WAIT);
  check(out, "Backspace puts the flames out");
  check(problems.length === 0, "the page reports no errors", problems.join("\n"));
} catch (e) {
  check(false, "the test ran to its end", e.stack || String(e));
  if (server_out) console.log(server_out.split("\n").slice(-20).join("\n"));
}
await finish();
