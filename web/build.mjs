// Bundles the cockpit page into OUT_DIR: index.html, app.js and app.css (three.js and uPlot
// inside), and the simulator folder's meshes under meshes/ with an index of their names, as the
// server serves only this folder.
// Usage: node build.mjs NPM_DIR OUT_DIR MESHES_DIR
//   NPM_DIR     the folder where `npm ci` installed this package's dependencies
import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const [npmDir, outDir, meshesDir] = process.argv.slice(2).map((p) => p && path.resolve(p));
if (!npmDir || !outDir || !meshesDir) {
  console.error("usage: node build.mjs NPM_DIR OUT_DIR MESHES_DIR");
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const esbuild = createRequire(path.join(npmDir, "package.json"))("esbuild");

// The folder is made whole each time, so no file of an older page is left to be served.
fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });

await esbuild.build({
  entryPoints: { app: path.join(here, "src", "main.js") },
  bundle: true,
  minify: true,
  format: "esm",
  target: "es2020",
  outdir: outDir,
  nodePaths: [path.join(npmDir, "node_modules")],
  logLevel: "warning",
  legalComments: "eof",
});
fs.copyFileSync(path.join(here, "src", "index.html"), path.join(outDir, "index.html"));

// The meshes, and meshes/index.json: every file's host name in lower case (its path below
// meshes/ without ".gltf") to its path, as the host matches mesh names ignoring case.
const index = {};
const copyMeshes = (from, to, prefix) => {
  fs.mkdirSync(to, { recursive: true });
  for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
    if (entry.name.startsWith(".")) continue;
    const source = path.join(from, entry.name);
    if (entry.isDirectory()) {
      copyMeshes(source, path.join(to, entry.name), prefix + entry.name + "/");
    } else if (entry.name.toLowerCase().endsWith(".gltf")) {
      fs.copyFileSync(source, path.join(to, entry.name));
      index[(prefix + entry.name.slice(0, -5)).toLowerCase()] = prefix + entry.name;
    }
  }
};
copyMeshes(meshesDir, path.join(outDir, "meshes"), "");
fs.writeFileSync(path.join(outDir, "meshes", "index.json"), JSON.stringify(index, null, 1) + "\n");
